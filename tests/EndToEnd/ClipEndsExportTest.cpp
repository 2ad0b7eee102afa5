// The end of an export: two clips of plain colours back to back are exported, and every frame of
// the output, read back, shows the picture of the clip playing at its time, up to the last frame of
// the second clip (no black end, whatever the clips' lengths). A table of clip lengths and rates.
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "ReUse/HulTimeline/AVPlayer.h"
#include "tests/EndToEnd/kit/Editor.h"
#include "tests/EndToEnd/kit/Media.h"
#include "tests/EndToEnd/kit/ProgramCopy.h"
#include "tests/support/LibavProbe.h"

namespace {

struct ClipPair {
  const char* name;
  double first, second;  // seconds
  int fps;               // of the clips and of the export
  int toneHz;            // 0: silent clips
};

void PrintTo(const ClipPair& c, std::ostream* os) { *os << c.name; }

class ClipEnds : public ::testing::TestWithParam<ClipPair> {};

TEST_P(ClipEnds, EveryFrameOfTheExportShowsItsClipUpToTheEnd) {
  const ClipPair c = GetParam();
  e2e::MediaMaker maker(e2e::ProgramCopyRoot() + "/UserFiles");
  // A light clip, then a middle grey one: far apart, and both far from black.
  const std::string a = maker.Video(
      "first.mp4",
      e2e::VideoSpec{
          .seconds = c.first, .width = 160, .height = 120, .fps = c.fps, .colour = "0xE0E0E0", .toneHz = c.toneHz});
  ASSERT_FALSE(a.empty()) << maker.LastLog();
  const std::string b = maker.Video(
      "second.mp4",
      e2e::VideoSpec{
          .seconds = c.second, .width = 160, .height = 120, .fps = c.fps, .colour = "0x708090", .toneHz = c.toneHz});
  ASSERT_FALSE(b.empty()) << maker.LastLog();
  const std::vector<FrameLevel> ownA = ReadFrameLevels(a), ownB = ReadFrameLevels(b);
  ASSERT_FALSE(ownA.empty() || ownB.empty());
  const double levelA = ownA[0].level, levelB = ownB[0].level;

  e2e::Editor editor;
  ASSERT_TRUE(editor.Running());
  editor.AddBackToBack({a, b});
  int64_t boundaryMs = -1;
  for (const e2e::TimelineTrack& track : editor.Timeline())
    if (track.kind == kTrackVideo && track.clips.size() == 2) boundaryMs = track.clips[1].start;
  ASSERT_GT(boundaryMs, 0) << "The two clips are not on the video track";
  const double boundary = boundaryMs / 1000.0, total = editor.ProjectDuration() / 1000.0;
  ASSERT_NEAR(total, c.first + c.second, 0.15);

  const std::string rate = std::to_string(c.fps) + " fps";
  const e2e::ExportResult out =
      editor.Export(e2e::ExportChoice{.format = ".mp4", .name = c.name, .resolution = "320*240", .frameRate = rate});
  ASSERT_TRUE(out.Made()) << out.outputPath << ": " << out.status << " / " << out.boxText;

  // Each frame shows the first clip before the boundary and the second after it (a frame's time
  // either side of it may show either); none is black, and the frames run to the project's end.
  const std::vector<FrameLevel> frames = ReadFrameLevels(out.outputPath);
  const double frame = 1.0 / c.fps;
  ASSERT_GE(static_cast<double>(frames.size()), std::floor(total * c.fps) - 1) << "frames missing";
  EXPECT_GE(frames.back().time, total - 1.5 * frame) << "the export ends early";
  int showingSecond = 0;
  for (const FrameLevel& f : frames) {
    const bool first = f.time<boundary - frame / 2, second = f.time> boundary + frame / 2;
    const double expected = first ? levelA : levelB;
    if (first || second) {
      EXPECT_NEAR(f.level, expected, 12) << "the frame at " << f.time << " s (" << (first ? "first" : "second")
                                         << " clip)";
    } else {
      EXPECT_TRUE(std::abs(f.level - levelA) <= 12 || std::abs(f.level - levelB) <= 12)
          << "the frame at " << f.time << " s, at the boundary: " << f.level;
    }
    showingSecond += second && std::abs(f.level - levelB) <= 12;
  }
  // The second clip's frames, its last ones included, are all there.
  EXPECT_GE(showingSecond, static_cast<int>(std::floor((total - boundary) * c.fps)) - 2);
  const RgbPicture last = ReadPictureAt(out.outputPath, total);
  ASSERT_FALSE(last.empty());
  EXPECT_LE(ColourDistance(last.Mean(0, 0, last.width, last.height), 0x708090), 30)
      << std::hex << "the last frame: " << last.Mean(0, 0, last.width, last.height);
}

INSTANTIATE_TEST_SUITE_P(EndToEndExport, ClipEnds,
                         ::testing::Values(ClipPair{"ThreeAndThreeAt10", 3, 3, 10, 0},
                                           ClipPair{"FiveAndThreeAt10", 5, 3, 10, 440},
                                           ClipPair{"TwoHalfAndOneFifthAt10", 2.5, 1.2, 10, 0},
                                           ClipPair{"TwoHalfAndOneFifthAt25", 2.5, 1.2, 25, 0},
                                           ClipPair{"ThreeAndThreeAt25", 3, 3, 25, 0}),
                         [](const ::testing::TestParamInfo<ClipPair>& info) { return std::string(info.param.name); });

}  // namespace
