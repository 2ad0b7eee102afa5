// A video shown and exported in its own colours, through the real editor: colour bars whose file
// declares BT.709 (as phones, cameras and screen recorders write HD video) show in the clip bin's
// picture, in the bin's preview, in the preview of the project, in an exported frame and in an
// exported video the colours the FFmpeg libraries read in that matrix; a full-range BT.601 clip and
// a clip that declares nothing look as they always did. The exported video says in which colours it
// was encoded, so that players show it as the editor did; an export to a file that cannot say so
// (an AVI file) is encoded as players read a file that says nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/EndToEnd/kit/ColourBars.h"
#include "tests/EndToEnd/kit/Editor.h"
#include "tests/EndToEnd/kit/Looks.h"
#include "tests/EndToEnd/kit/Media.h"
#include "tests/EndToEnd/kit/ProgramCopy.h"
#include "tests/support/LibavProbe.h"

extern "C" {
#include <libavutil/pixfmt.h>
}

namespace {

std::string UserFiles() { return e2e::ProgramCopyRoot() + "/UserFiles"; }

class EndToEndPictureColours : public ::testing::TestWithParam<size_t> {};

TEST_P(EndToEndPictureColours, TheVideoIsShownAndExportedInItsOwnColours) {
  const e2e::ColourBarsCase c = e2e::ColourBarsCases()[GetParam()];
  e2e::MediaMaker maker(UserFiles());
  const std::string file = e2e::MakeColourBars(maker, c);
  ASSERT_FALSE(file.empty()) << maker.LastLog();
  const MediaFacts facts = ReadMediaFacts(file);
  ASSERT_EQ(facts.colourMatrix, c.matrix);
  ASSERT_EQ(facts.colourRange, c.range);
  // The bars as the libraries read them in the colours the file declares.
  const std::vector<e2e::Bar> bars = e2e::BarsOf(ReadPictureAt(file, 1.0));
  ASSERT_GE(bars.size(), 7u);
  const std::vector<uint32_t> colours = e2e::ColoursOf(bars);
  const auto near = [&](const std::vector<uint32_t>& seen) { return e2e::ColoursNear(seen, colours, e2e::kBarsSlack); };
  const std::string expected = e2e::ColourText(colours) + "in the file";

  e2e::Editor editor;
  ASSERT_TRUE(editor.Running());
  editor.ImportIntoClipBin({file});
  ASSERT_EQ(editor.ClipBinFiles(), std::vector<std::string>{file}) << "the file was refused";
  const SIZE picture = editor.ClipBinPicture(0);
  const std::vector<uint32_t> bin = e2e::ColoursAtBars(editor.ClipBinPicturePixels(0), picture.cx, picture.cy, bars);
  EXPECT_TRUE(near(bin)) << e2e::ColourText(bin) << "in the bin, " << expected;

  std::vector<uint32_t> popup;
  const e2e::BinPreview preview = editor.PreviewInClipBin(0, [&](HWND) {
    popup = e2e::WaitForBars([&](int* w, int* h) { return editor.BinPreviewVideoPixels(w, h); }, bars, colours);
  });
  ASSERT_TRUE(preview.shown);
  EXPECT_TRUE(near(popup)) << e2e::ColourText(popup) << "in the bin's preview, " << expected;

  editor.AddToTimeline(0);
  editor.SetPlayPosition(1000);
  const std::vector<uint32_t> shown =
      e2e::WaitForBars([&](int* w, int* h) { return editor.PreviewVideoPixels(w, h); }, bars, colours);
  EXPECT_TRUE(near(shown)) << e2e::ColourText(shown) << "in the preview, " << expected;
  editor.SavePicture(editor.MainWindow(), "colours " + e2e::ColourBarsTestName(GetParam()) + ".png");

  const std::string framePath = UserFiles() + "/frames/" + e2e::ColourBarsTestName(GetParam()) + ".png";
  int frameWidth = 0, frameHeight = 0;
  const std::vector<uint32_t> framePixels = editor.ExportFrame(framePath, &frameWidth, &frameHeight);
  ASSERT_FALSE(framePixels.empty()) << framePath;
  const std::vector<uint32_t> frame = e2e::ColoursAtBars(framePixels, frameWidth, frameHeight, bars);
  EXPECT_TRUE(near(frame)) << e2e::ColourText(frame) << "in the exported frame, " << expected;

  // An HD export is encoded in BT.709, a smaller one in BT.601; either says so, of its primaries
  // and transfer too.
  const e2e::ExportResult out = editor.Export(e2e::ExportChoice{.format = ".mp4",
                                                                .name = e2e::ColourBarsTestName(GetParam()) + " export",
                                                                .resolution = c.hd ? "1280*720" : "320*240",
                                                                .frameRate = "10 fps"});
  ASSERT_TRUE(out.Made()) << out.outputPath << ": " << out.status << " / " << out.boxText;
  const MediaFacts exported = ReadMediaFacts(out.outputPath);
  ASSERT_TRUE(exported.hasVideo);
  EXPECT_EQ(exported.colourMatrix, c.hd ? AVCOL_SPC_BT709 : AVCOL_SPC_SMPTE170M);
  EXPECT_EQ(exported.colourPrimaries, c.hd ? AVCOL_PRI_BT709 : AVCOL_PRI_SMPTE170M);
  EXPECT_EQ(exported.colourTransfer, c.hd ? AVCOL_TRC_BT709 : AVCOL_TRC_SMPTE170M);
  EXPECT_EQ(exported.colourRange, AVCOL_RANGE_MPEG);
  for (const double at : {0.5, 1.5}) {
    const std::vector<uint32_t> seen = e2e::ColoursAtBars(ReadPictureAt(out.outputPath, at), bars);
    EXPECT_TRUE(near(seen)) << e2e::ColourText(seen) << "in the export at " << at << " s, " << expected;
  }
}

// The HD bars exported to AVI at 1024 x 768 with the format's own encoder, MPEG-4 part 2: neither
// that stream nor the AVI file can say in which matrix the pictures are, so players read them in
// BT.601, and the export is encoded so: it shows the colours of the source, as an MP4 export does.
TEST(EndToEndExportColours, AnAviExportOfHdVideoShowsItsColours) {
  const e2e::ColourBarsCase c = e2e::ColourBarsCases()[0];
  ASSERT_TRUE(c.hd);
  ASSERT_EQ(c.matrix, AVCOL_SPC_BT709);
  e2e::MediaMaker maker(UserFiles());
  const std::string file = e2e::MakeColourBars(maker, c);
  ASSERT_FALSE(file.empty()) << maker.LastLog();
  const std::vector<e2e::Bar> bars = e2e::BarsOf(ReadPictureAt(file, 1.0));
  ASSERT_GE(bars.size(), 7u);
  const std::vector<uint32_t> colours = e2e::ColoursOf(bars);

  e2e::Editor editor;
  ASSERT_TRUE(editor.Running());
  editor.ImportIntoClipBin({file});
  ASSERT_EQ(editor.ClipBinFiles(), std::vector<std::string>{file}) << "the file was refused";
  editor.AddToTimeline(0);
  const e2e::ExportResult out = editor.Export(
      e2e::ExportChoice{.format = ".avi", .name = "hd bars", .resolution = "1024*768", .frameRate = "10 fps"});
  ASSERT_TRUE(out.Made()) << out.outputPath << ": " << out.status << " / " << out.boxText;
  const MediaFacts exported = ReadMediaFacts(out.outputPath);
  ASSERT_TRUE(exported.hasVideo);
  EXPECT_EQ(exported.format, "avi");
  EXPECT_EQ(exported.videoCodec, "mpeg4");
  EXPECT_EQ(exported.width, 1024);
  EXPECT_EQ(exported.height, 768);
  EXPECT_EQ(exported.colourMatrix, AVCOL_SPC_UNSPECIFIED);
  for (const double at : {0.5, 1.5}) {
    const std::vector<uint32_t> seen = e2e::ColoursAtBars(ReadPictureAt(out.outputPath, at), bars);
    EXPECT_TRUE(e2e::ColoursNear(seen, colours, e2e::kBarsSlack))
        << e2e::ColourText(seen) << "in the export at " << at << " s, " << e2e::ColourText(colours) << "in the file";
  }
}

INSTANTIATE_TEST_SUITE_P(Table, EndToEndPictureColours, ::testing::Range<size_t>(0, e2e::ColourBarsCases().size()),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                           return e2e::ColourBarsTestName(info.param);
                         });

}  // namespace
