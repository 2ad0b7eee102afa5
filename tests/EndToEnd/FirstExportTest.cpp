// A new user's first export: start the editor, import a video with sound, add it to the timeline,
// Create, File, MP4, Start; the file the wizard promised is there, as long as the project.
#include <gtest/gtest.h>

#include "tests/EndToEnd/kit/Editor.h"
#include "tests/EndToEnd/kit/Media.h"
#include "tests/EndToEnd/kit/ProgramCopy.h"
#include "tests/support/LibavProbe.h"

namespace {

TEST(EndToEndFirstExport, ImportAddAndExportAnMp4) {
  e2e::MediaMaker media(e2e::ProgramCopyRoot() + "/UserFiles");
  const std::string video = media.Video("first clip.mp4", e2e::VideoSpec{.seconds = 2});
  ASSERT_FALSE(video.empty()) << media.LastLog();

  e2e::Editor editor;
  ASSERT_TRUE(editor.Running());
  editor.ImportIntoClipBin({video});
  ASSERT_EQ(editor.ClipBinFiles(), std::vector<std::string>{video});
  editor.AddToTimeline(0);
  const int64_t duration = editor.ProjectDuration();
  EXPECT_NEAR(static_cast<double>(duration), 2000.0, 100.0);

  const e2e::ExportResult out = editor.Export(e2e::ExportChoice{.format = ".mp4", .name = "first"});
  EXPECT_TRUE(out.Made()) << out.outputPath << ": " << out.status << " / " << out.boxText;
  const MediaFacts facts = ReadMediaFacts(out.outputPath);
  ASSERT_TRUE(facts.opened) << out.outputPath;
  EXPECT_TRUE(facts.hasVideo);
  EXPECT_NEAR(facts.duration, duration / 1000.0, 0.3);
  editor.SavePicture(editor.MainWindow(), "first-export-main.png");
}

}  // namespace
