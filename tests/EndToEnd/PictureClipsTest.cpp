// Pictures a user puts on the timeline: a PNG whose border is transparent, placed after a video,
// shows black around its opaque part in the preview at a position in it, as the export shows it,
// and never the picture of the clip before it.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "Montaro/Shell/MainChildren.h"
#include "Montaro/Shell/QorEditorDlg.h"
#include "tests/EndToEnd/kit/Editor.h"
#include "tests/EndToEnd/kit/Looks.h"
#include "tests/EndToEnd/kit/Media.h"
#include "tests/EndToEnd/kit/ProgramCopy.h"
#include "tests/EndToEnd/kit/Waits.h"
#include "tests/support/LibavProbe.h"

namespace {

using e2e::ShareNear;

constexpr uint32_t kVideoColour = 0x2060C0, kBoxColour = 0xE02020;

TEST(EndToEndPictureClips, APicturesTransparentPartsShowBlackInThePreviewAsInTheExport) {
  e2e::MediaMaker maker(e2e::ProgramCopyRoot() + "/UserFiles");
  const std::string video = maker.Video(
      "before the picture.mp4",
      e2e::VideoSpec{.seconds = 2, .width = 160, .height = 120, .fps = 10, .colour = "0x2060C0", .toneHz = 0});
  ASSERT_FALSE(video.empty()) << maker.LastLog();
  const std::string picture = maker.PngWithTransparentBorder("cut out.png", 160, 120, "0xE02020");
  ASSERT_FALSE(picture.empty()) << maker.LastLog();

  e2e::Editor editor;
  ASSERT_TRUE(editor.Running());
  editor.AddBackToBack({video, picture});
  ASSERT_NEAR(static_cast<double>(editor.ProjectDuration()), 7000.0, 150.0);  // a picture lasts 5 s

  // At a position in the video the preview shows the video's colour.
  editor.SetPlayPosition(1000);
  EXPECT_TRUE(e2e::WaitFor([&] { return ShareNear(editor.PreviewPixels(), kVideoColour) > 0.2; }, e2e::kStepLimit,
                           e2e::kUiLookPace))
      << "the video is not shown at 1 s";
  // At a position in the picture: its box, and black where it is transparent; nothing of the video.
  editor.SetPlayPosition(4000);
  EXPECT_TRUE(e2e::WaitFor([&] { return ShareNear(editor.PreviewPixels(), kBoxColour) > 0.05; }, e2e::kStepLimit,
                           e2e::kUiLookPace))
      << "the picture is not shown at 4 s";
  const std::vector<uint32_t> still = editor.PreviewPixels();
  editor.SavePicture(editor.MainWindow(), "transparent-picture-preview.png");
  EXPECT_LT(ShareNear(still, kVideoColour), 0.005) << "the video shows through the picture's transparent parts";
  EXPECT_GT(ShareNear(still, 0x000000), 3 * ShareNear(still, kBoxColour) / 2)
      << "the transparent border (three quarters of the picture) is not black";

  const e2e::ExportResult out = editor.Export(e2e::ExportChoice{.format = ".mp4", .name = "transparent picture"});
  ASSERT_TRUE(out.Made()) << out.outputPath << ": " << out.status << " / " << out.boxText;
  const RgbPicture frame = ReadPictureAt(out.outputPath, 4.0);
  ASSERT_FALSE(frame.empty());
  EXPECT_LE(ColourDistance(frame.Mean(0, 0, frame.width / 8, frame.height / 8), 0x000000), 20);
  EXPECT_LE(
      ColourDistance(frame.Mean(3 * frame.width / 8, 3 * frame.height / 8, 5 * frame.width / 8, 5 * frame.height / 8),
                     kBoxColour),
      40);
}

}  // namespace

// A transition other than a wipe at the end of a picture: a circle opening onto the video after it.
// Inside the transition the export shows the video within the circle, more of it as the circle
// grows, and the picture around it; the picture itself is opaque (a PNG without alpha).
TEST(EndToEndPictureClips, ACircleOutOfAPictureOpensOntoTheNextClip) {
  e2e::MediaMaker maker(e2e::ProgramCopyRoot() + "/UserFiles");
  const std::string picture = maker.Png("plain picture.png", 160, 120, "0xE02020");
  ASSERT_FALSE(picture.empty()) << maker.LastLog();
  const std::string video = maker.Video(
      "after the picture.mp4",
      e2e::VideoSpec{.seconds = 3, .width = 160, .height = 120, .fps = 10, .colour = "0x2060C0", .toneHz = 0});
  ASSERT_FALSE(video.empty()) << maker.LastLog();
  e2e::Editor editor;
  ASSERT_TRUE(editor.Running());
  editor.AddBackToBack({picture, video});
  ASSERT_NEAR(static_cast<double>(editor.ProjectDuration()), 8000.0, 150.0);
  editor.SetTransition(0, "Circle Out");
  const auto [start, duration] = editor.Transitions()[0];
  ASSERT_GT(duration, 0) << "No transition was set";
  EXPECT_NEAR(static_cast<double>(start + duration), 5000.0, 150.0);

  const e2e::ExportResult out = editor.Export(e2e::ExportChoice{.format = ".mp4", .name = "circle out"});
  ASSERT_TRUE(out.Made()) << out.outputPath << ": " << out.status << " / " << out.boxText;
  auto share = [&](double part, uint32_t colour) {
    const RgbPicture p = ReadPictureAt(out.outputPath, (start + part * duration) / 1000.0);
    std::vector<uint32_t> pixels;
    for (int y = 0; y < p.height; ++y)
      for (int x = 0; x < p.width; ++x) pixels.push_back(p.At(x, y));
    return ShareNear(pixels, colour);
  };
  EXPECT_GT(share(0.05, kBoxColour), 0.8);
  // The circle has covered the whole picture a while before the transition's end.
  const double early = share(0.2, kVideoColour), middle = share(0.45, kVideoColour);
  EXPECT_GT(early, 0.02) << "no circle of the next clip early in the transition";
  EXPECT_GT(middle, early + 0.1) << "the circle does not grow";
  EXPECT_GT(share(0.45, kBoxColour), 0.1) << "the picture does not stay around the circle";
  EXPECT_GT(share(0.95, kVideoColour), 0.95);
}
