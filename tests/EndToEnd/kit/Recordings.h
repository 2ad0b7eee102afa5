// The system's own recordings (".dqz") read back with the system's own reader, as the end-to-end
// tests check an export in that format.
#pragma once

#include <string>

namespace e2e {

struct RecordingFacts {
  bool opened = false;
  int width = 0, height = 0;
  double frameRate = 0;
  int frames = 0;
  double seconds = 0;     // the video stream's duration
  bool hasAudio = false;  // an audio stream with data
  double audioSeconds = 0;
};
RecordingFacts ReadRecordingFacts(const std::string& path);

}  // namespace e2e
