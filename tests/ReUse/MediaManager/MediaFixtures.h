// Generated media for the media-information tests: made by the system's own FFmpeg program from
// lavfi sources, in a temporary folder.
#pragma once

#include <string>
#include <vector>

#include "ReUse/MediaManager/MediaManager.h"
#include "ReUse/MediaManager/MediaManagerInternal.h"
#include "tests/support/DamagedMedia.h"
#include "tests/support/LibavProbe.h"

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

// The damaged recordings' picture codecs: one of moving pictures (MPEG-4) and one of stills (Motion
// JPEG), each named after what it is.
struct BlankPicturesCase {
  const char* name;
  const char* codec;
};
inline constexpr BlankPicturesCase kBlankPicturesCases[] = {{"damaged recording.avi", "mpeg4"},
                                                            {"damaged motion jpeg.avi", "mjpeg"}};

// A recording whose pictures never decode (damaged: its picture bytes blank, its streams, times and
// index whole): a test picture of width x height at `rate` fps in `codec` (at the quality
// `quality`) with an 8 kHz tone in 8-bit PCM, `seconds` long, in AVI, named `name` in the folder.
// Its path; empty when it could not be made or a picture of it decodes.
inline std::string MakeAviWithBlankPictures(const std::string& folder, const std::string& name,
                                            const std::string& codec, int width, int height, int rate, int seconds,
                                            int quality) {
  const std::string whole = folder + "/whole " + name, path = folder + "/" + name;
  const std::string size = std::to_string(width) + "x" + std::to_string(height), length = std::to_string(seconds);
  if (!MakeMedia(folder,
                 {"-f", "lavfi", "-i", "testsrc=size=" + size + ":rate=" + std::to_string(rate) + ":duration=" + length,
                  "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=8000:duration=" + length, "-vcodec", codec,
                  "-q:v", std::to_string(quality), "-acodec", "pcm_u8"},
                 whole) ||
      !damaged::WriteAviWithBlankPictures(whole, path))
    return "";
  const MediaFacts facts = ReadMediaFacts(path);
  return facts.hasVideo && facts.videoFrames == 0 ? path : "";
}
