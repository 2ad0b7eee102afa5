// A single file in the editor's clip bin is shown at its own display proportions, as the FFmpeg
// libraries say it is (its size, its samples' ratio, its turn): the bin's picture of a PAL
// camcorder's video of 16:9 is as wide as 16:9, and the bin's preview shows a phone's standing
// video standing, whole and centred on black in the preview's video area. A video whose samples
// make it far larger shown than stored gets its picture in the bin without a picture of its shown
// size being made.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/user/TestDriver.h"
#include "tests/EndToEnd/kit/Editor.h"
#include "tests/EndToEnd/kit/Looks.h"
#include "tests/EndToEnd/kit/Media.h"
#include "tests/EndToEnd/kit/ProgramCopy.h"
#include "tests/EndToEnd/kit/Waits.h"
#include "tests/support/AllocationWatch.h"
#include "tests/support/LibavProbe.h"

namespace {

std::string UserFiles() { return e2e::ProgramCopyRoot() + "/UserFiles"; }

TEST(EndToEndShownProportions, TheBinsPictureOfAPalVideoHasItsDisplayProportions) {
  e2e::MediaMaker maker(UserFiles());
  // Stored 720 x 576, its samples 64:45: shown 16:9.
  const std::string file =
      maker.PatternVideo("camcorder pal.mp4", 1, e2e::QuarterSquares(), 720, 576, 10, {"-aspect", "16:9"});
  ASSERT_FALSE(file.empty()) << maker.LastLog();
  const MediaFacts facts = ReadMediaFacts(file);
  ASSERT_TRUE(facts.opened);
  ASSERT_NEAR(facts.ShownAspect(), 16.0 / 9, 0.01) << "the file's samples are " << facts.sampleAspect;

  e2e::Editor editor;
  ASSERT_TRUE(editor.Running());
  editor.ImportIntoClipBin({file});
  ASSERT_EQ(editor.ClipBinFiles(), std::vector<std::string>{file}) << "the file was refused";
  // The picture the bin's cell shows whole: at most 60 pixels on a side, of the shown proportions.
  const SIZE picture = editor.ClipBinPicture(0);
  ASSERT_GT(picture.cy, 0);
  EXPECT_EQ(picture.cx, 60);
  EXPECT_NEAR(static_cast<double>(picture.cx) / picture.cy, facts.ShownAspect(), 0.06)
      << picture.cx << " x " << picture.cy;
  const std::vector<uint32_t> quarters = e2e::QuarterColours(editor.ClipBinPicturePixels(0), picture.cx, picture.cy);
  EXPECT_TRUE(e2e::ColoursNear(quarters, {e2e::kQuarterRed, e2e::kQuarterGreen, e2e::kQuarterBlue, e2e::kQuarterWhite}))
      << e2e::ColourText(quarters);
  editor.SavePicture(editor.MainWindow(), "bin pal picture.png");
}

// An H.264 file stored 16384 x 1024 whose samples are 1:16 (shown square, 16384 x 16384 pixels):
// its picture in the bin is 60 x 60 with its quarters in place, and the import makes no picture of
// the size it is shown at (a gigabyte in 32 bits), nor one as large as its stored size in 32 bits:
// nothing it allocates comes near either.
TEST(EndToEndShownProportions, AVideoShownSixteenTimesHigherThanStoredTakesNoPictureOfThatSizeIntoTheBin) {
  e2e::MediaMaker maker(UserFiles());
  const std::string file =
      maker.PatternVideo("tall samples.mp4", 1, e2e::QuarterSquares(), 16384, 1024, 10, {"-aspect", "1:1"});
  ASSERT_FALSE(file.empty()) << maker.LastLog();
  const MediaFacts facts = ReadMediaFacts(file);
  ASSERT_TRUE(facts.opened);
  ASSERT_EQ(facts.width, 16384);
  ASSERT_EQ(facts.height, 1024);
  ASSERT_NEAR(facts.ShownAspect(), 1.0, 0.01) << "the file's samples are " << facts.sampleAspect;

  e2e::Editor editor;
  ASSERT_TRUE(editor.Running());
  size_t largest = 0;
  {
    allocation_watch::LargestAllocation watch;
    editor.ImportIntoClipBin({file});
    largest = watch.Bytes();
  }
  ASSERT_EQ(editor.ClipBinFiles(), std::vector<std::string>{file}) << "the file was refused";
  const SIZE picture = editor.ClipBinPicture(0);
  EXPECT_EQ(picture.cx, 60);
  EXPECT_EQ(picture.cy, 60);
  const std::vector<uint32_t> quarters = e2e::QuarterColours(editor.ClipBinPicturePixels(0), picture.cx, picture.cy);
  EXPECT_TRUE(e2e::ColoursNear(quarters, {e2e::kQuarterRed, e2e::kQuarterGreen, e2e::kQuarterBlue, e2e::kQuarterWhite}))
      << e2e::ColourText(quarters);
  constexpr size_t kStoredPicture = size_t{16384} * 1024 * 4;
  EXPECT_LT(largest, kStoredPicture) << "the import allocated " << largest << " bytes at once";
  editor.SavePicture(editor.MainWindow(), "bin tall samples picture.png");
}

TEST(EndToEndShownProportions, TheBinsPreviewShowsAStandingVideoStandingWholeInItsArea) {
  e2e::MediaMaker maker(UserFiles());
  const std::string file = maker.PatternVideo("phone portrait.mp4", 2, e2e::QuarterSquares(), 360, 640, 10);
  ASSERT_FALSE(file.empty()) << maker.LastLog();
  const MediaFacts facts = ReadMediaFacts(file);
  ASSERT_TRUE(facts.opened);
  const double aspect = facts.ShownAspect();

  e2e::Editor editor;
  ASSERT_TRUE(editor.Running());
  editor.ImportIntoClipBin({file});
  ASSERT_EQ(editor.ClipBinFiles(), std::vector<std::string>{file}) << "the file was refused";
  bool whole = false;
  e2e::PictureBox box;
  RECT area{};
  const e2e::BinPreview preview = editor.PreviewInClipBin(0, [&](HWND play) {
    area = editor.BinPreviewVideoArea();
    const int aw = area.right - area.left, ah = area.bottom - area.top;
    whole = e2e::WaitFor(
        [&] {
          int w = 0, h = 0;
          const std::vector<uint32_t> px = user::TestDriver::ReadPixels(play, true, &w, &h);
          if (area.right > w || area.bottom > h || aw <= 0 || ah <= 0) return false;
          std::vector<uint32_t> video;
          for (int y = area.top; y < area.bottom; ++y)
            for (int x = area.left; x < area.right; ++x) video.push_back(px[static_cast<size_t>(y) * w + x]);
          box = e2e::LitBox(video, aw, ah);
          return e2e::IsWholeAndCentred(box, aw, ah, aspect);
        },
        e2e::kStepLimit, e2e::kUiLookPace);
    editor.SavePicture(play, "bin preview standing.png");
  });
  ASSERT_TRUE(preview.shown);
  EXPECT_TRUE(whole) << "the preview shows " << e2e::BoxText(box, area.right - area.left, area.bottom - area.top)
                     << "; the video's proportions are " << aspect;
}

}  // namespace
