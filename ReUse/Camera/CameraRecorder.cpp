#include "ReUse/Camera/CameraRecorder.h"

#include <sys/stat.h>

CCameraRecorder::CCameraRecorder() = default;
CCameraRecorder::~CCameraRecorder() = default;

int CCameraRecorder::FrameRateOfMode(int mode) { return mode == 0 ? 25 : mode == 1 ? 15 : 5; }

std::string CCameraRecorder::VideoDevicePath(int index) { return "/dev/video" + std::to_string(index); }

std::vector<std::string> CCameraRecorder::BuildCaptureArguments(const RecordSettings* s) {
  // Each name is one word as it stands: blanks or quotes in a device name or path change nothing.
  std::vector<std::string> words{"-r", std::to_string(FrameRateOfMode(s->cameraQuality)),
                                 "-f", "v4l2",
                                 "-s", std::to_string(s->captureWidth) + "x" + std::to_string(s->captureHeight),
                                 "-i", VideoDevicePath(s->videoDevice)};
  if (s->recordAudio) {
    std::string device(s->audioDevice);
    std::string format = "alsa";
    if (device.rfind("pulse:", 0) == 0) {
      format = "pulse";
      device = device.substr(6);
    }
    if (device.empty()) device = "default";
    for (const std::string& w : {std::string("-f"), format, std::string("-ac"), std::to_string(s->channels),
                                 std::string("-ar"), std::to_string(s->sampleRate), std::string("-i"), device})
      words.push_back(w);
  }
  words.push_back("-pix_fmt");
  words.push_back("yuv420p");
  words.push_back(std::string(s->outputPath));
  return words;
}

int CCameraRecorder::StartRecording(const RecordSettings* settings) {
  m_lastError.Empty();
  if (!settings) return 0;
  std::string device = VideoDevicePath(settings->videoDevice);
  struct stat st {};
  if (stat(device.c_str(), &st) != 0 || !S_ISCHR(st.st_mode)) {
    m_lastError.Format("No camera was found: the video capture device %s does not exist.", device.c_str());
    return 0;
  }
  std::vector<std::string> words = BuildCaptureArguments(settings);
  std::vector<char*> argv;
  for (auto& w : words) argv.push_back(w.data());
  m_engine.m_stop = 0;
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
