// Programs of one program folder keep each other's work: each works in a work folder of its own
// under the folder's Temp and removes only its own at its end, so that another editor that starts
// and exits meanwhile neither breaks an export under way nor takes the new project of this one;
// what a crashed program left goes at the next start, a running program's stays; and the player an
// export started keeps its work folder while the editor that started it exits.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "Montaro/App/QorEditor.h"
#include "Montaro/Shell/QorEditorDlg.h"
#include "tests/EndToEnd/kit/Editor.h"
#include "tests/EndToEnd/kit/Media.h"
#include "tests/EndToEnd/kit/OtherEditor.h"
#include "tests/EndToEnd/kit/ProgramCopy.h"
#include "tests/EndToEnd/kit/Projects.h"
#include "tests/EndToEnd/kit/Waits.h"
#include "tests/support/LibavProbe.h"
#include "tests/support/TempFolder.h"
#include "tests/support/XServer.h"

namespace fs = std::filesystem;

namespace {

std::string WorkFolderOf(e2e::Editor& editor) {
  return editor.OnUi([&] { return std::string(editor.App().m_strTempPath); });
}

// A clip of `seconds` imported and put on the timeline.
void PutClipOnTheTimeline(e2e::Editor& editor, const std::string& name, double seconds) {
  e2e::MediaMaker media(e2e::ProgramCopyRoot() + "/UserFiles");
  e2e::BuildVideoProject(editor, media, name, seconds);
}

// The export is whole: made, and its picture and length read back from the file.
void ExpectWhole(const e2e::ExportResult& out, double seconds) {
  ASSERT_TRUE(out.Made()) << out.outputPath << ": " << out.status << " / " << out.boxText;
  const MediaFacts facts = ReadMediaFacts(out.outputPath);
  EXPECT_TRUE(facts.opened && facts.hasVideo) << out.outputPath;
  EXPECT_NEAR(facts.duration, seconds, 0.5) << out.outputPath;
}

// An export runs while another editor of the program folder starts and is closed with Exit (the
// production held meanwhile): the export is whole, and so are a second export and a sound export
// after it.
TEST(EndToEndWorkFolders, ExportsAreWholeWhileAnotherEditorOfTheFolderStartsAndExits) {
  if (e2e::OtherEditor::IsThisOne()) return e2e::OtherEditor::Run();
  e2e::Editor editor;
  ASSERT_TRUE(editor.Running());
  ASSERT_NO_FATAL_FAILURE(PutClipOnTheTimeline(editor, "clip.mp4", 3));
  const std::string own = WorkFolderOf(editor);

  std::string others;
  const auto anotherStartsAndExits = [&] {
    e2e::OtherEditor other;
    ASSERT_TRUE(other.WaitUp()) << other.Log();
    others = other.WorkFolder();
    EXPECT_TRUE(other.Exit()) << other.Log();
  };
  const e2e::ExportResult out =
      editor.Export(e2e::ExportChoice{.name = "while another ends", .whileProducing = anotherStartsAndExits});
  ASSERT_NO_FATAL_FAILURE(ExpectWhole(out, 3));
  // Each had a folder of its own; the other's went with it.
  EXPECT_FALSE(others.empty());
  EXPECT_NE(others, own);
  EXPECT_FALSE(fs::exists(others)) << others;
  EXPECT_TRUE(fs::is_directory(own)) << own;

  ASSERT_NO_FATAL_FAILURE(ExpectWhole(editor.Export(e2e::ExportChoice{.name = "after another ended"}), 3));
  const std::string sound = e2e::ProgramCopyRoot() + "/UserFiles/after another ended.mp3";
  EXPECT_EQ(editor.ExportAudio(sound), "");
  const MediaFacts facts = ReadMediaFacts(sound);
  EXPECT_TRUE(facts.opened) << sound;
  EXPECT_NEAR(facts.duration, 3, 0.5) << sound;
}

// Another editor of the program folder, started and closed with Exit while the project of this one
// is new and its folder still empty (New was pressed, nothing imported yet), leaves that folder:
// this editor imports into it and saves it.
TEST(EndToEndWorkFolders, AnotherEditorsExitLeavesTheFolderOfThisEditorsNewProject) {
  if (e2e::OtherEditor::IsThisOne()) return e2e::OtherEditor::Run();
  e2e::Editor editor;
  ASSERT_TRUE(editor.Running());
  editor.NewProject();
  const std::string project = editor.OnUi([&] { return std::string(editor.Main().m_strProjectFolder); });
  ASSERT_TRUE(fs::is_directory(project));
  ASSERT_TRUE(fs::is_empty(project)) << "the new project's folder holds " << fs::directory_iterator(project)->path();
  {
    e2e::OtherEditor other;
    ASSERT_TRUE(other.WaitUp()) << other.Log();
    ASSERT_TRUE(other.Exit()) << other.Log();
  }
  EXPECT_TRUE(fs::is_directory(project)) << "the other editor's Exit took this one's project folder";
  ASSERT_NO_FATAL_FAILURE(PutClipOnTheTimeline(editor, "clip.mp4", 2));
  EXPECT_EQ(editor.ShowingBox().Text(), "");
  const std::string said = editor.SaveProject();
  EXPECT_NE(said.find("Saved"), std::string::npos) << said;
  EXPECT_TRUE(fs::exists(editor.ProjectFile())) << editor.ProjectFile();
}

// The folders in `temp` named after the process `pid` (its work folders).
std::vector<std::string> WorkFoldersOf(const fs::path& temp, pid_t pid) {
  std::vector<std::string> found;
  std::error_code ec;
  for (const fs::directory_entry& e : fs::directory_iterator(temp, ec))
    if (e.path().filename().string().rfind(std::to_string(pid) + "-", 0) == 0) found.push_back(e.path().string());
  return found;
}

// The project folders in the program folder.
std::vector<std::string> ProjectFolders(const fs::path& root) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const fs::directory_entry& e : fs::directory_iterator(root / "Proj", ec))
    if (e.is_directory()) names.push_back(e.path().filename().string());
  return names;
}

// Whether the real editor of process `pid`, started when the project folders were `before`, has come
// up and is idle in its window: its work folder made, and its clip bin, the last to start, has
// written its (empty) list into the folder of its new project. Waited for; false when it did not
// come up.
bool WaitUpAndIdle(const fs::path& root, pid_t pid, const std::vector<std::string>& before) {
  return e2e::WaitFor([&] {
    if (WorkFoldersOf(root / "Temp", pid).size() != 1) return false;
    for (const std::string& name : ProjectFolders(root))
      if (std::find(before.begin(), before.end(), name) == before.end() &&
          fs::exists(root / "Proj" / name / (name + ".clx")))
        return true;
    return false;
  });
}

// The real editor of the run's program folder, started as a program of its own; its process id.
pid_t StartRealEditor(const std::string& program, const std::string& log) {
  return testkit::StartChild(
      {program},
      testkit::EnvironmentWith({"MONTARO_HEADLESS=1", "SDL_AUDIODRIVER=dummy", "ASAN_OPTIONS=detect_leaks=0"}), log);
}

// An editor that crashed (its process killed) leaves its work folder; the next editor to start
// removes it, and leaves the work folder of an editor that runs. The editor that runs works on
// whole, and its Exit takes the crashed one's empty project folder too.
TEST(EndToEndWorkFolders, ACrashedEditorsWorkFolderGoesAtTheNextStartAndARunningOnesStays) {
  const fs::path root = e2e::ProgramCopyRoot();
  ASSERT_FALSE(root.empty());
  const std::string program = e2e::PlaceRealProgram(MONTARO_PROGRAM_DIR, "montaro", "montaro-real");
  ASSERT_FALSE(program.empty());
  std::optional<e2e::Editor> running(std::in_place);
  ASSERT_TRUE(running->Running());
  const std::string own = WorkFolderOf(*running);
  std::ofstream(own + "/running.tmp") << "the running editor's";

  // The crash: the editor is killed once it is up and idle (its clip bin has written its list).
  const std::string crashLog = (root / "crashed editor.log").string();
  const std::vector<std::string> beforeCrash = ProjectFolders(root);
  const pid_t crashed = StartRealEditor(program, crashLog);
  ASSERT_GT(crashed, 0);
  const bool up = WaitUpAndIdle(root, crashed, beforeCrash);
  kill(crashed, SIGKILL);
  int status = 0;
  ASSERT_TRUE(testkit::WaitEnded(crashed, e2e::kStepLimit, &status));
  ASSERT_TRUE(up) << TempFolder::Read(crashLog);
  ASSERT_TRUE(WIFSIGNALED(status));
  const std::vector<std::string> left = WorkFoldersOf(root / "Temp", crashed);
  ASSERT_EQ(left.size(), 1u);
  std::ofstream(left[0] + "/left.tmp") << "left by the crash";

  // The next start: once its own work folder is there, what the crash left is gone.
  const std::string nextLog = (root / "next editor.log").string();
  const std::vector<std::string> beforeNext = ProjectFolders(root);
  const pid_t next = StartRealEditor(program, nextLog);
  ASSERT_GT(next, 0);
  EXPECT_TRUE(WaitUpAndIdle(root, next, beforeNext)) << TempFolder::Read(nextLog);
  EXPECT_FALSE(fs::exists(left[0])) << left[0];
  EXPECT_EQ(TempFolder::Read(own + "/running.tmp"), "the running editor's");
  // Ended from outside, it takes its own work folder along and nothing else.
  kill(next, SIGTERM);
  ASSERT_TRUE(testkit::WaitEnded(next, e2e::kStepLimit, &status)) << TempFolder::Read(nextLog);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << TempFolder::Read(nextLog);
  EXPECT_TRUE(WorkFoldersOf(root / "Temp", next).empty());
  EXPECT_EQ(TempFolder::Read(own + "/running.tmp"), "the running editor's");

  // The running editor works on: an export is whole.
  ASSERT_NO_FATAL_FAILURE(PutClipOnTheTimeline(*running, "clip.mp4", 2));
  ASSERT_NO_FATAL_FAILURE(ExpectWhole(running->Export(e2e::ExportChoice{.name = "after a crash"}), 2));
  // Its Exit removes its work folder.
  running.reset();
  EXPECT_FALSE(fs::exists(own)) << own;
}

// The player that the editor's offer to play an export started plays on while the editor exits,
// and keeps its work folder (in these runs the player's own end-to-end test program, whose case
// holds its play until the editor has ended, then looks at its work folder and plays to the end).
TEST(EndToEndWorkFolders, ThePlayerAnExportStartedKeepsItsWorkFolderWhileTheEditorExits) {
  const fs::path root = e2e::ProgramCopyRoot();
  ASSERT_FALSE(root.empty());
  const fs::path report = root / "lumivo-report.xml", playing = root / "lumivo-playing", ended = root / "editor-ended";
  setenv("GTEST_OUTPUT", ("xml:" + report.string()).c_str(), 1);
  setenv("GTEST_FILTER", "EndToEndLumivo.PlaysOnAndKeepsItsWorkFolderWhileTheEditorThatStartedItExits", 1);
  setenv("MONTARO_E2E_LUMIVO_PLAYING", playing.c_str(), 1);
  setenv("MONTARO_E2E_EDITOR_ENDED", ended.c_str(), 1);
  {
    e2e::Editor editor;
    ASSERT_TRUE(editor.Running());
    ASSERT_NO_FATAL_FAILURE(PutClipOnTheTimeline(editor, "to play.mp4", 3));
    const e2e::ExportResult out = editor.Export(e2e::ExportChoice{.name = "played"}, true);
    ASSERT_TRUE(out.Made()) << out.outputPath << ": " << out.status << " / " << out.boxText;
    ASSERT_TRUE(e2e::WaitFor([&] { return fs::exists(playing); }, e2e::kLongLimit)) << "The player did not play";
  }
  for (const char* name : {"GTEST_OUTPUT", "GTEST_FILTER", "MONTARO_E2E_LUMIVO_PLAYING", "MONTARO_E2E_EDITOR_ENDED"})
    unsetenv(name);
  // The editor has exited: the player looks at its work folder and plays to the end.
  std::ofstream(ended) << "ended";
  const std::string text = e2e::PassedPlayerReport(report);
  EXPECT_NE(text.find("keptWorkFolder"), std::string::npos) << text;
}

}  // namespace
