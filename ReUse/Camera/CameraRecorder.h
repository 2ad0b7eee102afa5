// CCameraRecorder: records a camera, with a microphone when asked, into a media file through the
// in-process FFmpeg engine. The camera is the video4linux device /dev/video<index>; the sound
// input an ALSA device ("pulse:<name>" takes a PulseAudio source instead).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "ReUse/HulFFMpeg/FFMpeg.h"
#include "ReUse/QorMan/RecordSettings.h"
#include "platform/base/base.h"

class CCameraRecorder {
 public:
  CCameraRecorder();
  virtual ~CCameraRecorder();

  // Makes ready for a new recording: a stop asked of an earlier one is forgotten. Called before
  // the thread that runs StartRecording starts, so that a StopRecording that comes any time after
  // it ends that recording, even one asked before StartRecording has begun.
  void PrepareRecording() { m_engine.m_stop = 0; }
  // Runs the capture on the calling thread until the engine's run ends (StopRecording from
  // another thread, or a failure). 1 when the run ended normally; 0 when there is no camera or
  // the run failed, with the reason in GetLastErrorText().
  int StartRecording(const RecordSettings* settings);
  // Ends the recording at the engine's next step, whether it runs or is still starting; 1.
  int StopRecording();
  const CString& GetLastErrorText() const { return m_lastError; }
  // Set-up and release of the capture devices around recordings. The engine opens and closes the
  // devices itself at each run, so there is nothing to do here; both return 1.
  int InitRecorder() { return 1; }
  int ReleaseRecorder() { return 1; }

  // The engine's words of a camera's picture input, and whether the camera is there (`name` names
  // it in messages).
  struct CameraInput {
    std::vector<std::string> words;
    bool present = false;
    std::string name;
  };
  using CameraInputFn = std::function<CameraInput(int index, int width, int height)>;
  // Where the cameras are read from: by default the video4linux devices; another capture source
  // (a generated picture, for one) may be installed in their place. Null restores the devices.
  static void SetCameraInput(CameraInputFn input);
  static CameraInput InputOfCamera(int index, int width, int height);

  // The engine's argument words of a capture (no program name in front).
  static std::vector<std::string> BuildCaptureArguments(const RecordSettings* settings);
  // 25, 15 or 5 frames per second by the quality mode.
  static int FrameRateOfMode(int mode);
  static std::string VideoDevicePath(int index);

  CFFMpeg m_engine;

 private:
  static std::vector<std::string> CaptureWords(const RecordSettings* settings, const CameraInput& camera);
  CString m_lastError;
};
