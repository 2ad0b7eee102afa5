// A photo as a phone takes it, through the real editor: a portrait picture stored lying down
// (1024 x 768) with the orientation entry that says it is shown upright (768 x 1024), as every photo
// viewer shows it. The clip bin's picture, the properties box, the preview, the exported frame and
// the exported video show it upright, and a saved project reopens so. A WebP photo, which the
// picture codecs do not read, has its size in the properties box.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/EndToEnd/kit/Editor.h"
#include "tests/EndToEnd/kit/Looks.h"
#include "tests/EndToEnd/kit/Media.h"
#include "tests/EndToEnd/kit/ProgramCopy.h"
#include "tests/EndToEnd/kit/Waits.h"
#include "tests/support/LibavProbe.h"

namespace {

std::string UserFiles() { return e2e::ProgramCopyRoot() + "/UserFiles"; }

constexpr int kStoredWidth = 1024, kStoredHeight = 768;
// The stored picture (red, green / blue, white) turned a quarter clockwise, as the phone was held:
// the stored left side comes on top.
const std::vector<uint32_t> kUpright = {e2e::kQuarterBlue, e2e::kQuarterRed, e2e::kQuarterWhite, e2e::kQuarterGreen};

// What a picture shows of the photo: the quarters of its part that is not black (a still fills the
// project's frame, stretched; where it keeps its proportions, black lies around it).
struct PhotoLook {
  std::vector<uint32_t> quarters;
};
PhotoLook LookAt(const std::vector<uint32_t>& pixels, int width, int height) {
  int w = 0, h = 0;
  const std::vector<uint32_t> part = e2e::LitPart(pixels, width, height, &w, &h);
  return PhotoLook{e2e::QuarterColours(part, w, h)};
}

PhotoLook PreviewLook(e2e::Editor& editor) {
  int w = 0, h = 0;
  const std::vector<uint32_t> video = editor.PreviewVideoPixels(&w, &h);
  return LookAt(video, w, h);
}

// Waits until the preview shows the photo upright; what it showed last.
PhotoLook PreviewShowsUpright(e2e::Editor& editor) {
  PhotoLook seen;
  e2e::WaitFor([&] { return e2e::ColoursNear((seen = PreviewLook(editor)).quarters, kUpright); }, e2e::kStepLimit,
               e2e::kUiLookPace);
  return seen;
}

PhotoLook LookAtVideo(const std::string& path, double seconds) {
  const RgbPicture p = ReadPictureAt(path, seconds);
  std::vector<uint32_t> pixels;
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) pixels.push_back(p.At(x, y));
  return LookAt(pixels, p.width, p.height);
}

bool Has(const std::vector<std::string>& lines, const std::string& line) {
  for (const std::string& l : lines)
    if (l == line) return true;
  return false;
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& l : lines) text += l + " | ";
  return text;
}

TEST(EndToEndPhonePhoto, APortraitPhotoIsUprightFromTheBinToTheExportAndTheReopenedProject) {
  e2e::MediaMaker maker(UserFiles());
  const std::string photo = maker.Photo("IMG_0042.JPG", kStoredWidth, kStoredHeight, 6);
  ASSERT_FALSE(photo.empty()) << maker.LastLog();
  // The file is as the phone wrote it: stored lying down.
  const MediaFacts facts = ReadMediaFacts(photo);
  ASSERT_TRUE(facts.opened);
  ASSERT_EQ(facts.width, kStoredWidth);
  ASSERT_EQ(facts.height, kStoredHeight);

  std::string project;
  {
    e2e::Editor editor;
    ASSERT_TRUE(editor.Running());
    editor.ImportIntoClipBin({photo});
    ASSERT_EQ(editor.ClipBinFiles(), std::vector<std::string>{photo}) << "the photo was refused";
    // The bin's picture stands upright.
    const SIZE picture = editor.ClipBinPicture(0);
    ASSERT_GT(picture.cx, 0);
    EXPECT_LT(picture.cx, picture.cy) << picture.cx << " x " << picture.cy;
    const std::vector<uint32_t> bin =
        e2e::QuarterColours(editor.ClipBinPicturePixels(0), int(picture.cx), int(picture.cy));
    EXPECT_TRUE(e2e::ColoursNear(bin, kUpright)) << e2e::ColourText(bin) << "in the bin";
    // The properties box gives the size as the photo is shown.
    const std::vector<std::string> properties = editor.ClipBinProperties(0);
    EXPECT_TRUE(Has(properties, "Width: 768") && Has(properties, "Height: 1024")) << Joined(properties);

    // On the timeline: the preview shows it upright.
    editor.AddToTimeline(0);
    editor.SetPlayPosition(1000);
    const PhotoLook preview = PreviewShowsUpright(editor);
    EXPECT_TRUE(e2e::ColoursNear(preview.quarters, kUpright)) << e2e::ColourText(preview.quarters) << "in the preview";
    editor.SavePicture(editor.MainWindow(), "phone photo.png");

    // The frame exported at the position.
    int frameWidth = 0, frameHeight = 0;
    const std::vector<uint32_t> framePixels =
        editor.ExportFrame(UserFiles() + "/frames/phone photo frame.png", &frameWidth, &frameHeight);
    const PhotoLook frame = LookAt(framePixels, frameWidth, frameHeight);
    EXPECT_TRUE(e2e::ColoursNear(frame.quarters, kUpright)) << e2e::ColourText(frame.quarters) << "in the frame";

    // The exported video.
    const e2e::ExportResult out = editor.Export(e2e::ExportChoice{.format = ".mp4", .name = "phone photo export"});
    ASSERT_TRUE(out.Made()) << out.outputPath << ": " << out.status << " / " << out.boxText;
    for (double at : {0.5, 4.0}) {
      const PhotoLook exported = LookAtVideo(out.outputPath, at);
      EXPECT_TRUE(e2e::ColoursNear(exported.quarters, kUpright))
          << e2e::ColourText(exported.quarters) << "in the export at " << at << " s";
    }
    const std::string said = editor.SaveProject();
    EXPECT_NE(said.find("aved"), std::string::npos) << said;
    project = editor.ProjectFile();
  }
  // Reopened in a new start of the editor, the photo is upright still.
  e2e::Editor editor;
  ASSERT_TRUE(editor.Running());
  editor.OpenProject(project);
  editor.SetPlayPosition(2000);
  const PhotoLook reopened = PreviewShowsUpright(editor);
  EXPECT_TRUE(e2e::ColoursNear(reopened.quarters, kUpright))
      << e2e::ColourText(reopened.quarters) << "in the reopened project's preview";
}

TEST(EndToEndPhonePhoto, AWebpPhotoHasItsSizeInThePropertiesBox) {
  e2e::MediaMaker maker(UserFiles());
  const std::string webp = maker.Still("holiday.webp", 400, 300, "0x3080C0", {"-c:v", "libwebp"});
  ASSERT_FALSE(webp.empty()) << maker.LastLog();
  e2e::Editor editor;
  ASSERT_TRUE(editor.Running());
  editor.ImportIntoClipBin({webp});
  ASSERT_EQ(editor.ClipBinFiles(), std::vector<std::string>{webp}) << "the photo was refused";
  const std::vector<std::string> properties = editor.ClipBinProperties(0);
  EXPECT_TRUE(Has(properties, "Width: 400") && Has(properties, "Height: 300")) << Joined(properties);
}

}  // namespace
