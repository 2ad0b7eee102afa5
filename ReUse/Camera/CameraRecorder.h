// CCameraRecorder: records a camera, with a microphone when asked, into a media file through the
// in-process FFmpeg engine. The camera is the video4linux device /dev/video<index>; the sound
// input an ALSA device ("pulse:<name>" takes a PulseAudio source instead).
#pragma once

#include <string>
#include <vector>

#include "ReUse/HulFFMpeg/FFMpeg.h"
#include "ReUse/QorMan/RecordSettings.h"
#include "platform/base/base.h"

class CCameraRecorder {
 public:
  CCameraRecorder();
  virtual ~CCameraRecorder();

  // Runs the capture on the calling thread until the engine's run ends (StopRecording from
  // another thread, or a failure). 1 when the run ended normally; 0 when there is no camera or
  // the run failed, with the reason in GetLastErrorText().
  int StartRecording(const RecordSettings* settings);
  // Ends a running capture at the engine's next step; 1.
  int StopRecording();
  const CString& GetLastErrorText() const { return m_lastError; }
  // Set-up and release of the capture devices around recordings. The engine opens and closes the
  // devices itself at each run, so there is nothing to do here; both return 1.
  int InitRecorder() { return 1; }
  int ReleaseRecorder() { return 1; }

  // The engine's argument words of a capture (no program name in front).
  static std::vector<std::string> BuildCaptureArguments(const RecordSettings* settings);
  // 25, 15 or 5 frames per second by the quality mode.
  static int FrameRateOfMode(int mode);
  static std::string VideoDevicePath(int index);

  CFFMpeg m_engine;

 private:
  CString m_lastError;
};
