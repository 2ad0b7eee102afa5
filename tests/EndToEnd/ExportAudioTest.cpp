// File > Export audio as a user runs it: an export that cannot be made says why and makes no file.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "Montaro/Shell/QorEditorDlg.h"
#include "ReUse/HulTimeline/ProjectRecords.h"
#include "tests/EndToEnd/kit/Editor.h"
#include "tests/EndToEnd/kit/Media.h"
#include "tests/EndToEnd/kit/ProgramCopy.h"

namespace {

namespace fs = std::filesystem;

// A project without sound, and a folder that cannot be written: the reason is shown, and no file
// is made.
TEST(EndToEndExportAudio, AnExportThatCannotBeMadeSaysWhyAndMakesNoFile) {
  e2e::MediaMaker maker(e2e::ProgramCopyRoot() + "/UserFiles");
  const std::string tone = maker.Wav("tone.wav", 0.5, 660);
  ASSERT_FALSE(tone.empty()) << maker.LastLog();
  e2e::Editor editor;
  ASSERT_TRUE(editor.Running());

  const std::string silent = e2e::ProgramCopyRoot() + "/UserFiles/silent.mp3";
  EXPECT_EQ(editor.ExportAudio(silent), "The project has no sound to export.");
  EXPECT_FALSE(fs::exists(silent));

  editor.ImportIntoClipBin({tone});
  editor.SelectTrack(kTrackAudio);
  editor.AddToTimeline(0);
  // /proc takes no files, whoever the user is.
  const std::string unwritable = "/proc/exported.mp3";
  EXPECT_EQ(editor.ExportAudio(unwritable), "The sound could not be saved as " + unwritable + ".");
  EXPECT_FALSE(fs::exists(unwritable));
}

}  // namespace
