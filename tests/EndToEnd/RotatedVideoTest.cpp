// A video whose file says how its pictures are turned to be shown (a phone stores a recording made
// upright lying down, with a display rotation of 90 degrees), through the real editor: the clip
// bin's picture, the clip's size, the preview, the exported file and the exported frame all show it
// as any player shows it, and a saved project reopens so; a project saved before pictures were
// turned looks as it did when it was saved.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "Montaro/Shell/QorEditorDlg.h"
#include "ReUse/HulTimeline/QorProjManager.h"
#include "tests/EndToEnd/kit/Editor.h"
#include "tests/EndToEnd/kit/Looks.h"
#include "tests/EndToEnd/kit/Media.h"
#include "tests/EndToEnd/kit/ProgramCopy.h"
#include "tests/support/LibavProbe.h"

namespace {

std::string UserFiles() { return e2e::ProgramCopyRoot() + "/UserFiles"; }

// The stored picture: red top left, green top right, blue bottom left, white bottom right.
constexpr uint32_t kRed = e2e::kQuarterRed, kGreen = e2e::kQuarterGreen, kBlue = e2e::kQuarterBlue,
                   kWhite = e2e::kQuarterWhite;
constexpr int kStoredWidth = 320, kStoredHeight = 180;

struct RotationCase {
  int clockwise;  // the display rotation the file gives
  const char* file;
  int width, height;            // the picture as shown
  std::vector<uint32_t> shown;  // its quarters as shown: top left, top right, bottom left, bottom right
};

// How a case is named in the list of cases.
void PrintTo(const RotationCase& c, std::ostream* out) { *out << "rotated " << c.clockwise; }

const RotationCase kCases[] = {
    // A quarter turn clockwise: the stored left side comes on top.
    {90, "phone upright.mov", kStoredHeight, kStoredWidth, {kBlue, kRed, kWhite, kGreen}},
    {180, "phone upside down.mp4", kStoredWidth, kStoredHeight, {kWhite, kBlue, kGreen, kRed}},
};

// The quarters of the preview's video area as it shows on the screen.
std::vector<uint32_t> PreviewQuarters(e2e::Editor& editor) {
  int w = 0, h = 0;
  const std::vector<uint32_t> video = editor.PreviewVideoPixels(&w, &h);
  return e2e::QuarterColours(video, w, h);
}
std::pair<int, int> ProjectSize(e2e::Editor& editor) {
  return editor.OnUi([&] {
    const ProjectRecord* p = editor.Main().m_projManager.GetCurrentProject();
    return std::make_pair(p ? p->videoInfo.width : 0, p ? p->videoInfo.height : 0);
  });
}
// Waits until the preview shows the quarters at the play position; what it showed last.
std::vector<uint32_t> PreviewShows(e2e::Editor& editor, const std::vector<uint32_t>& expected) {
  std::vector<uint32_t> seen;
  e2e::WaitFor([&] { return e2e::ColoursNear(seen = PreviewQuarters(editor), expected); }, e2e::kStepLimit,
               e2e::kUiLookPace);
  return seen;
}

class EndToEndRotatedVideo : public ::testing::TestWithParam<RotationCase> {
 protected:
  void WorkOnTheClip(e2e::Editor& editor, const RotationCase& c, const std::string& file);
};

TEST_P(EndToEndRotatedVideo, TheVideoIsShownEditedAndExportedAsItsFileSays) {
  const RotationCase& c = GetParam();
  e2e::MediaMaker maker(UserFiles());
  const std::string file = maker.PatternVideo(c.file, 3, e2e::QuarterSquares(), kStoredWidth, kStoredHeight, 10,
                                              {"-metadata:s:v", "rotate=" + std::to_string(c.clockwise)});
  ASSERT_FALSE(file.empty()) << maker.LastLog();
  // The file is as a phone writes it: stored lying, with the display matrix of the turn.
  const MediaFacts facts = ReadMediaFacts(file);
  ASSERT_TRUE(facts.hasDisplayMatrix);
  ASSERT_NEAR(std::remainder(facts.displayRotation + c.clockwise, 360.0), 0, 0.01) << facts.displayRotation;
  ASSERT_EQ(facts.width, kStoredWidth);
  ASSERT_TRUE(e2e::ColoursNear(e2e::QuarterColours(ReadPictureAt(file, 1.0)), {kRed, kGreen, kBlue, kWhite}));

  std::string project;
  {
    e2e::Editor editor;
    ASSERT_TRUE(editor.Running());
    WorkOnTheClip(editor, c, file);
    if (HasFatalFailure()) return;
    const std::string said = editor.SaveProject();
    EXPECT_NE(said.find("aved"), std::string::npos) << said;
    project = editor.ProjectFile();
  }
  // Reopened in a new start of the editor, the project keeps the clip's size and shows it upright.
  e2e::Editor editor;
  ASSERT_TRUE(editor.Running());
  editor.OpenProject(project);
  EXPECT_EQ(ProjectSize(editor), std::make_pair(c.width, c.height));
  editor.SetPlayPosition(1500);
  const std::vector<uint32_t> reopened = PreviewShows(editor, c.shown);
  EXPECT_TRUE(e2e::ColoursNear(reopened, c.shown)) << e2e::ColourText(reopened) << "in the reopened project's preview";
}

// The user's work on the clip in the editor: the bin, the timeline, the preview, an exported frame
// and an exported video.
void EndToEndRotatedVideo::WorkOnTheClip(e2e::Editor& editor, const RotationCase& c, const std::string& file) {
  editor.ImportIntoClipBin({file});
  ASSERT_EQ(editor.ClipBinFiles(), std::vector<std::string>{file}) << "the file was refused";
  // The bin's picture has the shown picture's shape and shows it upright.
  const SIZE picture = editor.ClipBinPicture(0);
  ASSERT_GT(picture.cx, 0);
  EXPECT_EQ(picture.cx < picture.cy, c.width < c.height) << picture.cx << " x " << picture.cy;
  const std::vector<uint32_t> binQuarters =
      e2e::QuarterColours(editor.ClipBinPicturePixels(0), static_cast<int>(picture.cx), static_cast<int>(picture.cy));
  EXPECT_TRUE(e2e::ColoursNear(binQuarters, c.shown)) << e2e::ColourText(binQuarters) << "in the bin";

  // The clip is as wide and as high as it is shown: the project takes its size.
  editor.AddToTimeline(0);
  EXPECT_EQ(ProjectSize(editor), std::make_pair(c.width, c.height));

  // The preview shows it upright where the position stands.
  editor.SetPlayPosition(1000);
  const std::vector<uint32_t> preview = PreviewShows(editor, c.shown);
  EXPECT_TRUE(e2e::ColoursNear(preview, c.shown)) << e2e::ColourText(preview) << "in the preview";
  editor.SavePicture(editor.MainWindow(), "rotated " + std::to_string(c.clockwise) + ".png");

  // The frame exported at the position is of the shown size, upright.
  const std::string framePath = UserFiles() + "/frames/rotated " + std::to_string(c.clockwise) + ".png";
  int frameWidth = 0, frameHeight = 0;
  const std::vector<uint32_t> framePixels = editor.ExportFrame(framePath, &frameWidth, &frameHeight);
  ASSERT_FALSE(framePixels.empty()) << framePath;
  EXPECT_EQ(frameWidth, c.width);
  EXPECT_EQ(frameHeight, c.height);
  const std::vector<uint32_t> frameQuarters = e2e::QuarterColours(framePixels, frameWidth, frameHeight);
  EXPECT_TRUE(e2e::ColoursNear(frameQuarters, c.shown)) << e2e::ColourText(frameQuarters) << "in the exported frame";

  // The exported video's pictures are upright (the picture fills the chosen size).
  const e2e::ExportResult out =
      editor.Export(e2e::ExportChoice{.format = ".mp4",
                                      .name = "rotated " + std::to_string(c.clockwise) + " export",
                                      .resolution = "320*240",
                                      .frameRate = "10 fps"});
  ASSERT_TRUE(out.Made()) << out.outputPath << ": " << out.status << " / " << out.boxText;
  const MediaFacts exported = ReadMediaFacts(out.outputPath);
  ASSERT_TRUE(exported.opened);
  EXPECT_NEAR(exported.duration, 3.0, 0.3);
  for (double at : {0.5, 1.5, 2.5}) {
    const std::vector<uint32_t> q = e2e::QuarterColours(ReadPictureAt(out.outputPath, at));
    EXPECT_TRUE(e2e::ColoursNear(q, c.shown)) << e2e::ColourText(q) << "in the export at " << at << " s";
  }
}

// ---- A project saved before pictures were turned ----

// Rewrites the editor's saved project of three clips of the phone video as a project saved before
// pictures were turned has it: the clips and the project at the stored (lying) size, the second
// clip cropped to its left half, the third turned upside down by its own rotation. The project
// model reads and writes the records, without media.
void WriteAsSavedBeforeTurning(const std::string& projectFile) {
  CQorProjManager model;
  ASSERT_EQ(model.LoadProject(projectFile.c_str()), 1);
  ProjectRecord* project = model.GetCurrentProject();
  ASSERT_NE(project, nullptr);
  project->videoInfo.width = kStoredWidth;
  project->videoInfo.height = kStoredHeight;
  const auto video = std::find_if(project->tracks.begin(), project->tracks.end(),
                                  [](const TrackRecord& t) { return t.kind == kTrackVideo; });
  ASSERT_NE(video, project->tracks.end());
  std::vector<ClipRecord>& clips = video->clips;
  ASSERT_EQ(clips.size(), 3u);
  for (ClipRecord& clip : clips) {
    ASSERT_EQ(clip.streamInfo.size(), VideoStreamInfoLayout::kSize);
    ASSERT_TRUE(clip.videoConfig);
    // Recorded now as shown, upright.
    ASSERT_EQ(layout::GetI32(clip.streamInfo.data(), VideoStreamInfoLayout::width), kStoredHeight);
    layout::PutI32(clip.streamInfo.data(), VideoStreamInfoLayout::width, kStoredWidth);
    layout::PutI32(clip.streamInfo.data(), VideoStreamInfoLayout::height, kStoredHeight);
  }
  clips[1].videoConfig->crop = StoredRectF{0, 0, 50, 100};
  clips[2].videoConfig->rotation = 180;
  ASSERT_EQ(model.WriteProjectFile(projectFile.c_str()), 1);
}

// A phone's upright video in a project saved before the editor turned pictures as their file says:
// the project recorded the clips lying, at the stored size. Reopened, it looks as it did when it
// was saved, in the preview and in an export: the pictures lying (not the upright picture stretched
// into the lying frame), the crop cutting the same area, the clip's own rotation turning it once;
// and saved again and reopened, it still does.
TEST(EndToEndSavedBeforeTurning, TheProjectLooksAsItDidWhenItWasSaved) {
  e2e::MediaMaker maker(UserFiles());
  const std::string file = maker.PatternVideo("phone upright.mov", 2, e2e::QuarterSquares(), kStoredWidth,
                                              kStoredHeight, 10, {"-metadata:s:v", "rotate=90"});
  ASSERT_FALSE(file.empty()) << maker.LastLog();
  std::string project;
  {
    e2e::Editor editor;
    ASSERT_TRUE(editor.Running());
    editor.ImportIntoClipBin({file});
    ASSERT_EQ(editor.ClipBinFiles(), std::vector<std::string>{file}) << "the file was refused";
    for (int k = 0; k < 3; ++k) {
      if (k > 0) editor.MenuCommand(ID_GOTO_END);
      editor.AddToTimeline(0);
    }
    const std::string said = editor.SaveProject();
    EXPECT_NE(said.find("aved"), std::string::npos) << said;
    project = editor.ProjectFile();
  }
  WriteAsSavedBeforeTurning(project);
  if (HasFatalFailure()) return;

  // What the project showed when it was saved, in the middle of each clip.
  struct Look {
    int64_t at;
    std::vector<uint32_t> quarters;
    const char* what;
  };
  const Look looks[] = {{1000, {kRed, kGreen, kBlue, kWhite}, "the clip"},
                        {3000, {kRed, kRed, kBlue, kBlue}, "the cropped clip"},
                        {5000, {kWhite, kBlue, kGreen, kRed}, "the clip turned by its rotation"}};
  const auto previewLooksAsSaved = [&](e2e::Editor& editor, const char* when) {
    EXPECT_EQ(ProjectSize(editor), std::make_pair(kStoredWidth, kStoredHeight)) << when;
    for (const Look& look : looks) {
      editor.SetPlayPosition(look.at);
      const std::vector<uint32_t> seen = PreviewShows(editor, look.quarters);
      EXPECT_TRUE(e2e::ColoursNear(seen, look.quarters))
          << e2e::ColourText(seen) << "in the preview of " << look.what << " " << when;
    }
  };
  {
    e2e::Editor editor;
    ASSERT_TRUE(editor.Running());
    editor.OpenProject(project);
    previewLooksAsSaved(editor, "reopened");
    const e2e::ExportResult out = editor.Export(e2e::ExportChoice{
        .format = ".mp4", .name = "saved before turning", .resolution = "320*240", .frameRate = "10 fps"});
    ASSERT_TRUE(out.Made()) << out.outputPath << ": " << out.status << " / " << out.boxText;
    for (const Look& look : looks) {
      const std::vector<uint32_t> q = e2e::QuarterColours(ReadPictureAt(out.outputPath, look.at / 1000.0));
      EXPECT_TRUE(e2e::ColoursNear(q, look.quarters)) << e2e::ColourText(q) << "in the export of " << look.what;
    }
    const std::string said = editor.SaveProject();
    EXPECT_NE(said.find("aved"), std::string::npos) << said;
  }
  e2e::Editor editor;
  ASSERT_TRUE(editor.Running());
  editor.OpenProject(project);
  previewLooksAsSaved(editor, "saved again and reopened");
}

INSTANTIATE_TEST_SUITE_P(Table, EndToEndRotatedVideo, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<RotationCase>& info) {
                           return "Rotated" + std::to_string(info.param.clockwise);
                         });

}  // namespace
