// The windows that the panels open but that other parts of the editor build: the media preview
// window, the voice recorder and the camera recorder. Each is reached through one hook here; the
// editor sets the hooks when those windows exist. An unset hook does nothing (the recorders then
// answer IDCANCEL).
#pragma once

#include <functional>

#include "platform/base/base.h"

class CPreviewMediaDlg;

struct PanelSeams {
  // Sets the preview window's file, program and temporary folders, resets it and shows it.
  std::function<void(CPreviewMediaDlg*, const CString& path, const CString& appFolder, const CString& tempFolder)>
      showPreview;
  // Runs the voice recorder modally into the file (path controls hidden, recording through the
  // engine); returns its result.
  std::function<int(const CString& recordFile)> recordVoice;
  // Runs the camera recorder modally; on IDOK *recordedFile holds the recorded file.
  std::function<int(CString* recordedFile)> recordCamera;
};

PanelSeams& GetPanelSeams();
