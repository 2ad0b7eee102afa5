/*
 * Turns a RecordSettings into FFmpeg argument words and runs the in-process engine with them on
 * the calling thread. The picture input comes from InputOfCamera, which asks the installed source
 * or else looks at the video4linux device; CaptureWords sets the frame rate before it and the
 * sound input and output path behind it. StartRecording blocks until the engine returns, so
 * StopRecording works from another thread by raising the engine's stop flag.
 */
#include "ReUse/Camera/CameraRecorder.h"

#include <sys/stat.h>

CCameraRecorder::CCameraRecorder() = default;
CCameraRecorder::~CCameraRecorder() = default;

int CCameraRecorder::FrameRateOfMode(int mode) { return mode == 0 ? 25 : mode == 1 ? 15 : 5; }

std::string CCameraRecorder::VideoDevicePath(int index) { return "/dev/video" + std::to_string(index); }

namespace {
// One source shared by all recorders. As a local static it is built at the first call, so it can
// be installed at any point of program start.
CCameraRecorder::CameraInputFn& InstalledInput() {
  static CCameraRecorder::CameraInputFn input;
  return input;
}
}  // namespace

void CCameraRecorder::SetCameraInput(CameraInputFn input) { InstalledInput() = std::move(input); }

CCameraRecorder::CameraInput CCameraRecorder::InputOfCamera(int index, int width, int height) {
  if (InstalledInput()) return InstalledInput()(index, width, height);
  CameraInput camera;
  camera.name = VideoDevicePath(index);
  camera.words = {"-f", "v4l2", "-s", std::to_string(width) + "x" + std::to_string(height), "-i", camera.name};
  struct stat st {};
  // A plain file or directory under that name does not count as a camera; the node must be a
  // character device.
  camera.present = stat(camera.name.c_str(), &st) == 0 && S_ISCHR(st.st_mode);
  return camera;
}

std::vector<std::string> CCameraRecorder::BuildCaptureArguments(const RecordSettings* s) {
  return CaptureWords(s, InputOfCamera(s->videoDevice, s->captureWidth, s->captureHeight));
}

std::vector<std::string> CCameraRecorder::CaptureWords(const RecordSettings* s, const CameraInput& camera) {
  // Each name is one word as it stands: blanks or quotes in a device name or path change nothing.
  std::vector<std::string> words{"-r", std::to_string(FrameRateOfMode(s->cameraQuality))};
  // FFmpeg applies options to the next file named, so the rate in front of these words belongs to
  // the camera input, not to the output.
  for (const std::string& w : camera.words) words.push_back(w);
  if (s->recordAudio) {
    std::string device(s->audioDevice);
    std::string format = "alsa";
    // rfind from position 0 tests the prefix only. "pulse:mic" gives format pulse and device
    // "mic"; "pulse:" alone leaves an empty name, which becomes "default".
    if (device.rfind("pulse:", 0) == 0) {
      format = "pulse";
      device = device.substr(6);
    }
    if (device.empty()) device = "default";
    for (const std::string& w : {std::string("-f"), format, std::string("-ac"), std::to_string(s->channels),
                                 std::string("-ar"), std::to_string(s->sampleRate), std::string("-i"), device})
      words.push_back(w);
  }
  // Placed after the last input, the pixel format applies to the output file, whose path has to
  // close the list.
  words.push_back("-pix_fmt");
  words.push_back("yuv420p");
  words.push_back(std::string(s->outputPath));
  return words;
}

int CCameraRecorder::StartRecording(const RecordSettings* settings) {
  m_lastError.Empty();
  if (!settings) return 0;
  const CameraInput camera = InputOfCamera(settings->videoDevice, settings->captureWidth, settings->captureHeight);
  const std::string& device = camera.name;
  if (!camera.present) {
    m_lastError.Format("No camera was found: the video capture device %s does not exist.", device.c_str());
    return 0;
  }
  std::vector<std::string> words = CaptureWords(settings, camera);
  std::vector<char*> argv;
  // The pointers lead into the strings of words, which must stay alive and unchanged until the
  // engine's main returns.
  for (auto& w : words) argv.push_back(w.data());
  // The stop flag is left as it is: a stop asked since PrepareRecording ends this run at once.
  m_engine.m_opt.ResetOptions(m_engine.m_globals);
  if (m_engine.main(int(argv.size()), argv.data()) != 0) {
    m_lastError.Format("The camera recording could not be made from %s.", device.c_str());
    return 0;
  }
  return 1;
}

int CCameraRecorder::StopRecording() {
  m_engine.m_stop = 1;
  return 1;
}
