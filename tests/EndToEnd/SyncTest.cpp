// Sound in step with the picture: a clip with a white flash and a tone burst at the same instant
// among black and silence, put on the timeline twice back to back, exports with each flash and its
// tone within one frame of each other, at the clip's own instant and across the join.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Montaro/Shell/QorEditorDlg.h"
#include "tests/EndToEnd/kit/Editor.h"
#include "tests/EndToEnd/kit/Looks.h"
#include "tests/EndToEnd/kit/Media.h"
#include "tests/EndToEnd/kit/ProgramCopy.h"
#include "tests/support/LibavProbe.h"

namespace {

constexpr double kClip = 3.0, kFlashAt = 2.0, kFrame = 1.0 / 25;

TEST(EndToEndSync, EachFlashAndItsToneStayWithinAFrameAcrossAJoin) {
  e2e::MediaMaker maker(e2e::ProgramCopyRoot() + "/UserFiles");
  const std::string clip = maker.FlashVideo("flash.mp4", kClip, kFlashAt);
  ASSERT_FALSE(clip.empty()) << maker.LastLog();
  // The clip itself has its flash and tone together.
  const std::vector<double> own = e2e::FlashTimes(ReadFrameLevels(clip));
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

  e2e::ExpectFlashesWithTheirTones(out.outputPath, {kFlashAt, kClip + kFlashAt});
}

}  // namespace
