// The real programs, as the build assembles them, end on SIGTERM and SIGINT (a desktop session that
// ends, Ctrl+C in a terminal) as if the user had closed them: each runs as a process of its own in
// the run's program folder, gets the signal, and ends in time with exit status 0, leaving nothing
// behind that its own exit would have removed.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "Montaro/App/QorEditor.h"
#include "platform/user/EndSignals.h"
#include "tests/EndToEnd/kit/Editor.h"
#include "tests/EndToEnd/kit/Media.h"
#include "tests/EndToEnd/kit/ProgramCopy.h"
#include "tests/EndToEnd/kit/Waits.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

// A program of the build placed in the run's program folder under another name.
std::string PlaceRealProgram(const std::string& builtRelative, const std::string& placeRelative) {
  return e2e::PlaceRealProgram(MONTARO_PROGRAM_DIR, builtRelative, placeRelative);
}

// The program started headless with its output in `log`; its process id, or -1.
pid_t Start(const std::vector<std::string>& argv, const std::string& log) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) env.emplace_back(*e);
  env.push_back("MONTARO_HEADLESS=1");
  env.push_back("SDL_AUDIODRIVER=dummy");
  // The program's own leak report at exit (font and desktop library caches) is no part of this
  // test; its ending is.
  env.push_back("ASAN_OPTIONS=detect_leaks=0");
  std::vector<char*> args, envp;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&files, STDOUT_FILENO, STDERR_FILENO);
  pid_t pid = -1;
  const int failed = posix_spawn(&pid, args[0], &files, nullptr, args.data(), envp.data());
  posix_spawn_file_actions_destroy(&files);
  return failed ? -1 : pid;
}

// Waits for the program's end; its wait status, or -1 (and the program killed) when it did not end
// within `limit`.
int WaitForEnd(pid_t pid, std::chrono::seconds limit) {
  int status = 0;
  pid_t ended = 0;
  e2e::WaitFor([&] { return (ended = waitpid(pid, &status, WNOHANG)) != 0; }, limit, std::chrono::milliseconds(20));
  if (ended == pid) return status;
  kill(pid, SIGKILL);
  waitpid(pid, &status, 0);
  return -1;
}

std::vector<std::string> Entries(const fs::path& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const fs::directory_entry& e : fs::directory_iterator(folder, ec)) names.push_back(e.path().filename());
  return names;
}

// The project folders of new projects made since `before` was taken (the program folder may hold
// folders of earlier sessions, which are none of this run's).
std::vector<std::string> NewUntitledFolders(const fs::path& projects, const std::vector<std::string>& before) {
  std::vector<std::string> made;
  for (const std::string& name : Entries(projects))
    if (name.rfind("Untitled", 0) == 0 && std::find(before.begin(), before.end(), name) == before.end())
      made.push_back(name);
  return made;
}

// The clip bin has listed its samples: the item list of a project lies in its folder.
bool ClipBinListed(const fs::path& projects, const std::vector<std::string>& before) {
  for (const std::string& name : NewUntitledFolders(projects, before))
    if (fs::exists(projects / name / (name + ".clx"))) return true;
  return false;
}

// The clip bin's samples, which the run's copy leaves out, for the editor's start as it comes
// (its clip bin loads them and writes its item list at the end of the start); gone at the end.
class ShippedSamples {
 public:
  explicit ShippedSamples(const fs::path& root) : place_(root / "Datas/samples") {
    std::error_code ec;
    fs::copy(fs::path(MONTARO_PROGRAM_DIR) / "Datas/samples", place_, fs::copy_options::recursive, ec);
  }
  ~ShippedSamples() {
    std::error_code ec;
    fs::remove_all(place_, ec);
  }

 private:
  fs::path place_;
};

std::string ReadLog(const std::string& log) {
  std::string text;
  if (FILE* f = std::fopen(log.c_str(), "rb")) {
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
    std::fclose(f);
  }
  return text.size() > 4000 ? text.substr(text.size() - 4000) : text;
}

// The limit for a program's end after the signal: far beyond an ending's real length, a bound
// against a program that does not end.
constexpr std::chrono::seconds kEndLimit{90};

// Once the program is `up`, sends it `sig` and looks at how it ended: within the limit, by
// itself, with exit status 0. A program that did not come up is ended at once.
::testing::AssertionResult EndsCleanlyOnSignal(pid_t pid, bool up, int sig, const std::string& log) {
  if (!up) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return ::testing::AssertionFailure() << "the program did not come up\n" << ReadLog(log);
  }
  if (kill(pid, sig) != 0) return ::testing::AssertionFailure() << "no signal could be sent";
  const int status = WaitForEnd(pid, kEndLimit);
  if (status == -1) return ::testing::AssertionFailure() << "it did not end on signal " << sig << "\n" << ReadLog(log);
  if (!WIFEXITED(status))
    return ::testing::AssertionFailure() << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0) << "\n"
                                         << ReadLog(log);
  if (WEXITSTATUS(status) != 0)
    return ::testing::AssertionFailure() << "exit status " << WEXITSTATUS(status) << "\n" << ReadLog(log);
  return ::testing::AssertionSuccess();
}

class EndSignalTest : public ::testing::TestWithParam<int> {};

TEST_P(EndSignalTest, TheEditorEndsAsAfterItsExitAndLeavesNoUntitledFolderBehind) {
  const int sig = GetParam();
  const fs::path root = e2e::ProgramCopyRoot();
  ASSERT_FALSE(root.empty());
  const std::string editor = PlaceRealProgram("montaro", "montaro-real");
  ASSERT_FALSE(editor.empty());
  const ShippedSamples samples(root);
  const std::string log = (root / "editor-signal.log").string();
  const std::vector<std::string> before = Entries(root / "Proj"), workBefore = Entries(root / "Temp");
  const pid_t pid = Start({editor}, log);
  ASSERT_GT(pid, 0);
  // Up and idle in its window: the clip bin, the last to start, has listed the samples.
  const bool up = e2e::WaitFor([&] { return ClipBinListed(root / "Proj", before); }, e2e::kStepLimit);
  ASSERT_TRUE(EndsCleanlyOnSignal(pid, up, sig, log));
  // What the editor's exit removes: its work folder, and the project folders never saved into.
  for (const std::string& name : Entries(root / "Temp"))
    EXPECT_NE(std::find(workBefore.begin(), workBefore.end(), name), workBefore.end()) << name << " stayed in Temp";
  EXPECT_TRUE(NewUntitledFolders(root / "Proj", before).empty());
}

INSTANTIATE_TEST_SUITE_P(Signals, EndSignalTest, ::testing::Values(SIGTERM, SIGINT));

TEST(EndSignal, ThePlayerEndsWhilePlayingAndKeepsItsFolders) {
  const fs::path root = e2e::ProgramCopyRoot();
  ASSERT_FALSE(root.empty());
  e2e::MediaMaker media((root / "UserFiles").string());
  const std::string file = media.Video("long clip.mp4", e2e::VideoSpec{.seconds = 30});
  ASSERT_FALSE(file.empty()) << media.LastLog();
  const std::string player = PlaceRealProgram("lumivo/lumivo", "lumivo/lumivo-real");
  ASSERT_FALSE(player.empty());
  const std::string log = (root / "player-signal.log").string();
  // A player run by hand from the program folder leaves its project folder there, and the copy
  // would seem up before the player has started.
  std::error_code ec;
  fs::remove_all(root / "lumivo/Proj", ec);
  const pid_t pid = Start({player, file}, log);
  ASSERT_GT(pid, 0);
  // Up: the player's project folder is made as its main window is built.
  const bool up = e2e::WaitFor([&] { return fs::exists(root / "lumivo/Proj/Untitled"); }, e2e::kStepLimit);
  ASSERT_TRUE(EndsCleanlyOnSignal(pid, up, SIGTERM, log));
  // The player keeps its folders, as its own exit does; nothing of the play is left in Temp.
  EXPECT_TRUE(fs::exists(root / "lumivo/Proj/Untitled"));
  EXPECT_TRUE(Entries(root / "lumivo/Temp").empty());
}

TEST(EndSignal, AnExportUnderWayStopsCleanlyWhenTheSessionEnds) {
  const fs::path root = e2e::ProgramCopyRoot();
  ASSERT_FALSE(root.empty());
  e2e::MediaMaker media((root / "UserFiles").string());
  // The kit holds the production at its first frame until the session ends.
  const std::string video = media.Video("long take.mp4", e2e::VideoSpec{.seconds = 10, .moving = true});
  ASSERT_FALSE(video.empty()) << media.LastLog();
  const std::vector<std::string> before = Entries(root / "Proj");
  e2e::Editor editor;
  ASSERT_TRUE(editor.Running());
  const std::string work = editor.OnUi([&] { return std::string(editor.App().m_strTempPath); });
  // The editor's thread ends its loops on the signal, as the program's entry sets it up.
  ASSERT_TRUE(editor.OnUi([] { return user::EndLoopsOnSignals(); }));
  editor.ImportIntoClipBin({video});
  editor.AddToTimeline(0);
  const e2e::ExportResult out =
      editor.Export(e2e::ExportChoice{.name = "cut short", .stop = e2e::ExportChoice::Stop::kSignalWhileProducing});
  ASSERT_TRUE(out.stopped) << "the export was not under way when the session ended";
  EXPECT_FALSE(editor.Running());
  // The unfinished output and what the production kept beside it are gone, as after a Stop.
  const fs::path output(out.outputPath);
  for (const std::string& name : Entries(output.parent_path()))
    EXPECT_NE(name.rfind(output.stem().string(), 0), 0u) << name << " stayed in " << output.parent_path();
  // And what the editor's exit removes. The export wrote the project file for its production, so
  // the project's folder stays, as after Exit; nothing else does.
  EXPECT_FALSE(fs::exists(work)) << work;
  for (const std::string& name : NewUntitledFolders(root / "Proj", before))
    EXPECT_TRUE(fs::exists(root / "Proj" / name / (name + ".umproj"))) << name;
}

}  // namespace
