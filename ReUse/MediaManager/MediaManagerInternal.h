// Pieces shared by the media-information sources.
#pragma once

#include <string>
#include <vector>

#include "platform/base/base.h"

// True for the system's own recordings (".dqz", ".dqv", ".exe" in any case).
bool IsRecordingPath(const CString& path);
// Runs a program with its output in the report until it ends; one that writes nothing (report or
// output) for `stallMs` is stopped and reported in its report. True when it ran to its end.
bool RunToolAndWait(const std::vector<std::string>& argv, const std::string& report, DWORD stallMs);
