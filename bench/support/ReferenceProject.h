// The reference project of the export and preview benchmarks, made at bench time with the
// in-process tool: two H.264 clips with AAC sound (a test pattern and a tone each), joined on the
// timeline by a one-second cross fade, with one caption over the whole project.
//
//   clip A: [0, length/2) of the timeline, the first length/2 of its source (the source runs one
//           second longer, as the tool's fade needs);
//   clip B: [length/2, length), the start of its source; its sound on the audio track beside;
//   the cross fade: the last second of clip A, into clip B.
//
// The tool's own version of the same composition (ToolCommand) reads the same files in one
// filter graph: the fade with xfade, the caption as an overlay picture (the caption drawn into a
// BGRA picture by the bench), the sound with acrossfade, encoded with the same encoders.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "bench/support/BenchRun.h"

class CQorProjManager;

namespace refproject {

struct Options {
  int width = 1920;
  int height = 1080;
  int frameRate = 30;
  int64_t lengthMs = 10000;  // even number of seconds, at least 4
  int sampleRate = 44100;
};

struct Media {
  bool ok = false;
  Options options;
  std::string folder;
  std::string clipA, clipB;
  std::string caption;  // raw BGRA bytes of the caption picture, captionWidth x captionHeight
  int captionWidth = 0, captionHeight = 0;
  std::string sample;  // "sample.mp4" of the producer's tool folder
};

// Runs the tool `program` (the program folder's `ffmpeg`) as a child process with the words,
// quietly; true when it ended with 0. Its peak resident memory goes to *peakRss and its processor
// time (user and system, all its threads) in seconds to *cpuSeconds when given.
bool RunTool(const std::string& program, const std::vector<std::string>& words, size_t* peakRss = nullptr,
             double* cpuSeconds = nullptr);

// Makes the clips, the caption picture and the producer's sample in `folder` (created) with the
// tool `program`.
Media MakeMedia(const std::string& program, const std::string& folder, const Options& options);

// What the reference benches share, made once by the first use: a scratch folder named after the
// bench (removed at the end), FFmpeg's libraries loaded from the program folder, the editor's
// engine services installed, and the media made there with the program folder's `ffmpeg`. With
// `dummySound`, SDL's dummy audio driver plays the sound unless the environment names another.
struct Fixture {
  explicit Fixture(const std::string& name, bool dummySound = false);
  // The program folder's `ffmpeg`.
  static std::string Tool();

  benchrun::ScratchFolder folder;
  Media media;
};

// Builds the project in `pm` (its first and current project) over the media; the model services
// and the playback renderers (InstallEngineServices) must be installed by the caller.
void BuildProject(CQorProjManager* pm, const Media& media);

// The tool's words making the same composition into `output` with the encoders named (video
// "libx264", audio "aac") and extra encoder words (e.g. {"-preset", "veryfast"}).
std::vector<std::string> ToolCommand(const Media& media, const std::string& output,
                                     const std::vector<std::string>& encoderWords);

}  // namespace refproject
