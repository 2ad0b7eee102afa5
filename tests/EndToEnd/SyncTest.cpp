// Sound in step with the picture: a clip with a white flash and a tone burst at the same instant
// among black and silence, put on the timeline twice back to back, exports with each flash and its
// tone within one frame of each other, at the clip's own instant and across the join.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Montaro/Shell/QorEditorDlg.h"
#include "tests/EndToEnd/kit/Editor.h"
#include "tests/EndToEnd/kit/Media.h"
#include "tests/EndToEnd/kit/ProgramCopy.h"
#include "tests/support/LibavProbe.h"

namespace {

constexpr double kClip = 3.0, kFlashAt = 2.0, kFrame = 1.0 / 25;

// The times at which the picture turns bright (a frame brighter than mid-grey after a dark one).
std::vector<double> FlashTimes(const std::vector<FrameLevel>& frames) {
  std::vector<double> times;
  bool bright = false;
  for (const FrameLevel& f : frames) {
    if (f.level > 128 && !bright) times.push_back(f.time);
    bright = f.level > 128;
  }
  return times;
}

TEST(EndToEndSync, EachFlashAndItsToneStayWithinAFrameAcrossAJoin) {
  e2e::MediaMaker maker(e2e::ProgramCopyRoot() + "/UserFiles");
  const std::string clip = maker.FlashVideo("flash.mp4", kClip, kFlashAt);
  ASSERT_FALSE(clip.empty()) << maker.LastLog();
  // The clip itself has its flash and tone together.
  const std::vector<double> own = FlashTimes(ReadFrameLevels(clip));
  ASSERT_EQ(own.size(), 1u);
  const PcmSound ownSound = ReadSound(clip);
  EXPECT_NEAR(own[0], kFlashAt, kFrame / 2);
  EXPECT_NEAR(ownSound.FirstLoud(0.3f), kFlashAt, 0.01);

  e2e::Editor editor;
  ASSERT_TRUE(editor.Running());
  editor.ImportIntoClipBin({clip});
  editor.AddToTimeline(0);
  editor.MenuCommand(ID_GOTO_END);
  editor.AddToTimeline(0);
  ASSERT_NEAR(static_cast<double>(editor.ProjectDuration()), 2 * kClip * 1000, 150.0);

  e2e::ExportChoice choice{.format = ".mp4", .name = "sync", .resolution = "320*240", .frameRate = "25 fps"};
  const e2e::ExportResult out = editor.Export(choice);
  ASSERT_TRUE(out.Made()) << out.outputPath << ": " << out.status << " / " << out.boxText;

  const std::vector<double> flashes = FlashTimes(ReadFrameLevels(out.outputPath));
  const PcmSound sound = ReadSound(out.outputPath);
  ASSERT_GT(sound.sampleRate, 0);
  ASSERT_EQ(flashes.size(), 2u) << ::testing::PrintToString(flashes);
  for (int k = 0; k < 2; ++k) {
    SCOPED_TRACE(k == 0 ? "the first clip" : "across the join");
    const double at = k * kClip + kFlashAt;
    const double tone = sound.FirstLoud(0.3f, at - 0.5 - sound.startSeconds);
    ASSERT_GT(tone, 0) << "no tone near " << at << " s";
    EXPECT_NEAR(flashes[k], at, kFrame + 0.01) << "the flash is not where the clip has it";
    EXPECT_NEAR(tone, at, kFrame + 0.01) << "the tone is not where the clip has it";
    EXPECT_LE(std::fabs(flashes[k] - tone), kFrame + 0.001) << "flash " << flashes[k] << " s, tone " << tone << " s";
  }
}

}  // namespace
