// Generated media for the media-information tests: made by the system's own FFmpeg program from
// lavfi sources, in a temporary folder.
#pragma once

#include <string>
#include <vector>

#include "ReUse/MediaManager/MediaManager.h"
#include "ReUse/MediaManager/MediaManagerInternal.h"

inline const char* ToolFolder() { return MONTARO_PROGRAM_DIR; }

// Runs the program with the arguments; true when it ended with the output file there.
inline bool MakeMedia(const std::string& folder, std::vector<std::string> args, const std::string& output) {
  args.insert(args.begin(), std::string(ToolFolder()) + "/ffmpeg");
  args.push_back(output);
  RunToolAndWait(args, folder + "/make-report.txt", 60000);
  FILE* f = std::fopen(output.c_str(), "rb");
  if (f) std::fclose(f);
  return f != nullptr;
}

// A test picture of width x height at `rate` fps with a 440 Hz tone, `seconds` long, as MPEG-4 and
// 16-bit PCM (mono, 44.1 kHz) in AVI.
inline bool MakeVideoWithSound(const std::string& folder, const std::string& output, int seconds, int width = 64,
                               int height = 48, int rate = 10) {
  std::string size = std::to_string(width) + "x" + std::to_string(height);
  return MakeMedia(folder,
                   {"-f", "lavfi", "-i",
                    "testsrc=size=" + size + ":rate=" + std::to_string(rate) + ":duration=" + std::to_string(seconds),
                    "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=" + std::to_string(seconds),
                    "-vcodec", "mpeg4", "-acodec", "pcm_s16le"},
                   output);
}

// A tone of `seconds` as a 16-bit mono 44.1 kHz WAV file.
inline bool MakeTone(const std::string& folder, const std::string& output, int seconds, int frequency = 440) {
  return MakeMedia(
      folder,
      {"-f", "lavfi", "-i",
       "sine=frequency=" + std::to_string(frequency) + ":sample_rate=44100:duration=" + std::to_string(seconds),
       "-acodec", "pcm_s16le"},
      output);
}
