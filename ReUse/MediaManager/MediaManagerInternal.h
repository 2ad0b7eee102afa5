// Pieces shared by the media-information sources.
#pragma once

#include <string>
#include <vector>

#include "platform/base/base.h"

// True for the system's own recordings (".dqz", ".dqv", ".exe" in any case).
bool IsRecordingPath(const CString& path);
bool RunToolAndWait(const std::vector<std::string>& argv, const std::string& report, DWORD limitMs);
