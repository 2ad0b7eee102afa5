// Media as cameras, phones and other programs write them, through the real editor: a file with a
// timecode, chapter or attachment stream, sound that starts after or before the picture, a
// variable frame rate, sound longer than the picture. Each imports with its picture and length,
// previews with its picture and sound, and exports with the project's length and its flash and
// tone within a frame of each other where the file has them. Damaged copies of them are refused
// with the message and the good ones still export.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "Montaro/Shell/QorEditorDlg.h"
#include "tests/EndToEnd/kit/BadMedia.h"
#include "tests/EndToEnd/kit/Editor.h"
#include "tests/EndToEnd/kit/Looks.h"
#include "tests/EndToEnd/kit/MediaShapes.h"
#include "tests/EndToEnd/kit/ProgramCopy.h"
#include "tests/support/LibavProbe.h"

namespace {

using e2e::ExpectFlashesWithTheirTones;
using e2e::FlashTimes;
using e2e::ShareNear;

constexpr double kFrame = 1.0 / 25;

std::string UserFiles() { return e2e::ProgramCopyRoot() + "/UserFiles"; }

// The file's length as a player takes it: its container's, else its streams' own.
double Length(const std::string& path) {
  const MediaFacts facts = ReadMediaFacts(path);
  return std::max({facts.duration, facts.videoSeconds, facts.AudioSeconds()});
}

// The time of the file's own flash from the file's start (its earliest stream), as a clip of it
// counts its time: a file whose first stream starts late keeps its flash a little after the time
// it was drawn at.
double OwnFlashFromStart(const std::string& file) {
  const std::vector<FrameLevel> frames = ReadFrameLevels(file);
  const std::vector<double> own = FlashTimes(frames);
  const PcmSound sound = ReadSound(file);
  double start = frames.empty() ? 0 : frames.front().time;
  if (sound.sampleRate > 0) start = std::min(start, sound.startSeconds);
  return own.empty() ? -1 : own.front() - start;
}

class EndToEndMediaShapes : public ::testing::TestWithParam<size_t> {};

TEST_P(EndToEndMediaShapes, ImportsPreviewsAndExportsWithPictureAndSoundInStep) {
  e2e::MediaMaker maker(UserFiles());
  const e2e::MediaShapeCase shape = e2e::MediaShapes()[GetParam()];
  const std::string file = e2e::MakeMediaShape(maker, shape);
  ASSERT_FALSE(file.empty()) << maker.LastLog();
  const double length = Length(file);
  // The file is as its shape says: its own flash and tone lie together (on the file's clock).
  const std::vector<double> own = FlashTimes(ReadFrameLevels(file));
  ASSERT_EQ(own.size(), 1u);
  ASSERT_NEAR(ReadSound(file).FirstLoud(0.3f), own[0], kFrame);

  e2e::Editor editor;
  ASSERT_TRUE(editor.Running());
  editor.ImportIntoClipBin({file});
  ASSERT_EQ(editor.ClipBinFiles(), std::vector<std::string>{file}) << "the file was refused";
  const SIZE picture = editor.ClipBinPicture(0);
  EXPECT_GT(picture.cx, 0) << "the bin shows no picture of the file";
  EXPECT_GT(picture.cy, 0);
  editor.AddToTimeline(0);
  const int64_t duration = editor.ProjectDuration();
  EXPECT_NEAR(static_cast<double>(duration), length * 1000, 150.0) << "the clip's length is not the file's";

  // The preview shows the picture where the position stands, and plays with sound.
  editor.SetPlayPosition(500);
  EXPECT_TRUE(e2e::WaitFor([&] { return ShareNear(editor.PreviewPixels(), e2e::kShapeColour) > 0.2; }, e2e::kStepLimit,
                           e2e::kUiLookPace))
      << "the preview does not show the file's picture";
  editor.PlayFromStart();
  bool started = false;
  double soundMs = 0;
  EXPECT_TRUE(e2e::WaitFor(
      [&] {
        const e2e::PreviewLook look = editor.LookAtPreview();
        started = started || look.playing;
        soundMs = std::max(soundMs, look.soundMs);
        return started && !look.playing;
      },
      e2e::kLongLimit, e2e::kUiLookPace))
      << "the preview did not play to its end";
  EXPECT_GT(soundMs, 0) << "the preview played no sound";

  const std::string name = std::filesystem::path(file).stem().string();
  const e2e::ExportResult out = editor.Export(
      e2e::ExportChoice{.format = ".mp4", .name = name + " export", .resolution = "320*240", .frameRate = "25 fps"});
  ASSERT_TRUE(out.Made()) << out.outputPath << ": " << out.status << " / " << out.boxText;
  const MediaFacts facts = ReadMediaFacts(out.outputPath);
  ASSERT_TRUE(facts.opened);
  EXPECT_NEAR(facts.duration, duration / 1000.0, 0.25) << "the export is not the project's length";
  ExpectFlashesWithTheirTones(out.outputPath, {OwnFlashFromStart(file)});
  editor.SavePicture(editor.MainWindow(), "shape " + name + ".png");
}

std::vector<size_t> EditableShapes() {
  std::vector<size_t> indexes;
  const std::vector<e2e::MediaShapeCase> shapes = e2e::MediaShapes();
  for (size_t i = 0; i < shapes.size(); ++i)
    if (shapes[i].editable) indexes.push_back(i);
  return indexes;
}

INSTANTIATE_TEST_SUITE_P(Table, EndToEndMediaShapes, ::testing::ValuesIn(EditableShapes()),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                           return e2e::MediaShapeTestName(info.param);
                         });

// Damaged copies of every shape (each cut short, as a broken copy leaves it) imported with the
// good files: what cannot be read is refused with the message, what can be read is taken, and the
// good files put back to back export, each flash and its tone where the project has them.
TEST(EndToEndMediaShapesDamaged, DamagedCopiesAreRefusedWithTheMessageAndTheOthersExport) {
  e2e::MediaMaker maker(UserFiles());
  std::vector<std::string> good, paths;
  struct Cut {
    std::string path;
    bool readable;  // the libraries read a picture from what is left
  };
  std::vector<Cut> cuts;
  for (const e2e::MediaShapeCase& shape : e2e::MediaShapes()) {
    if (!shape.editable) continue;
    const std::string file = e2e::MakeMediaShape(maker, shape);
    ASSERT_FALSE(file.empty()) << maker.LastLog();
    good.push_back(file);
    const std::string cut = e2e::CutCopy(file, UserFiles() + "/cut " + shape.name, 0.4);
    ASSERT_FALSE(cut.empty());
    cuts.push_back({cut, ReadMediaFacts(cut).videoFrames > 0});
  }
  paths = good;
  for (const Cut& c : cuts) paths.push_back(c.path);

  e2e::Editor editor;
  ASSERT_TRUE(editor.Running());
  editor.StartImportIntoClipBin(paths);
  editor.WaitClipBinLoaded();
  std::string said;
  if (std::any_of(cuts.begin(), cuts.end(), [](const Cut& c) { return !c.readable; })) {
    const e2e::Box box = editor.WaitForBox(std::chrono::seconds(30));
    ASSERT_NE(box.hwnd, nullptr) << "no message names the damaged files";
    said = box.Text();
    editor.Answer(box, true);
  }
  const std::vector<std::string> bin = editor.ClipBinFiles();
  const auto inBin = [&](const std::string& p) { return std::find(bin.begin(), bin.end(), p) != bin.end(); };
  for (const std::string& g : good) EXPECT_TRUE(inBin(g)) << g;
  for (const Cut& c : cuts) {
    const std::string name = std::filesystem::path(c.path).filename().string();
    EXPECT_EQ(inBin(c.path), c.readable) << name;
    EXPECT_EQ(said.find(name) != std::string::npos, !c.readable) << name << " / the box said: " << said;
  }

  // The good files back to back.
  std::vector<double> at;
  int64_t start = 0;
  for (size_t i = 0; i < good.size(); ++i) {
    if (i > 0) editor.MenuCommand(ID_GOTO_END);
    editor.AddToTimeline(static_cast<int>(std::find(bin.begin(), bin.end(), good[i]) - bin.begin()));
    at.push_back(start / 1000.0 + OwnFlashFromStart(good[i]));
    start = editor.ProjectDuration();
  }
  const int64_t duration = editor.ProjectDuration();
  const e2e::ExportResult out = editor.Export(e2e::ExportChoice{
      .format = ".mp4", .name = "shapes after damage", .resolution = "320*240", .frameRate = "25 fps"});
  ASSERT_TRUE(out.Made()) << out.outputPath << ": " << out.status << " / " << out.boxText;
  const MediaFacts facts = ReadMediaFacts(out.outputPath);
  ASSERT_TRUE(facts.opened);
  EXPECT_NEAR(facts.duration, duration / 1000.0, 0.4);
  ExpectFlashesWithTheirTones(out.outputPath, at);
}

}  // namespace
