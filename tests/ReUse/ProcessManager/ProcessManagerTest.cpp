// Starting programs without a shell, finding and ending them by executable name, and the waits
// that pump the calling thread's messages below WM_USER.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <thread>

#include "ReUse/ProcessManager.h"
#include "platform/user/WinUser.h"
#include "tests/support/TempFolder.h"

namespace {

// A copy of the system's sleep program under a name of its own ("Sleeper<pid>-<n>.exe"), so the
// process search finds only what the test started.
class Sleeper {
 public:
  Sleeper(const TempFolder& dir, int n) {
    name_ = "Sleeper" + std::to_string(getpid()) + "-" + std::to_string(n) + ".exe";
    path_ = dir / name_;
    std::filesystem::copy_file(std::filesystem::exists("/bin/sleep") ? "/bin/sleep" : "/usr/bin/sleep", path_);
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all);
  }
  ~Sleeper() { CProcessManager::KillProcessesByName(name_.c_str()); }
  const std::string& name() const { return name_; }
  const std::string& path() const { return path_; }
  CString Command(const std::string& args) const { return CString(("\"" + path_ + "\" " + args).c_str()); }

 private:
  std::string name_, path_;
};

// Waits (up to 5 s) until a process of the name runs.
bool Appears(const std::string& name) {
  for (int i = 0; i < 1000; ++i) {
    if (CProcessManager::IsProcessRunning(name.c_str())) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

TEST(ProcessManager, StartsFindsCountsAndEndsProcessesByName) {
  TempFolder dir;
  Sleeper sleeper(dir, 1);
  EXPECT_EQ(CProcessManager::FindProcessIdByName(sleeper.name().c_str()), 0u);
  ASSERT_TRUE(CProcessManager::RunCommandLine(sleeper.Command("30"), FALSE));
  ASSERT_TRUE(Appears(sleeper.name()));
  struct Case {
    std::string asked;
    bool found;
  } cases[] = {
      {sleeper.name(), true},
      {Lower(sleeper.name()), true},                                 // case does not matter
      {sleeper.name().substr(0, sleeper.name().size() - 4), false},  // the extension does
      {"", false},
      {std::string(300, 'a'), false},
  };
  for (const Case& k : cases) EXPECT_EQ(CProcessManager::FindProcessIdByName(k.asked.c_str()) != 0, k.found) << k.asked;
  EXPECT_EQ(CProcessManager::FindProcessId(sleeper.name().c_str()),
            CProcessManager::FindProcessIdByName(sleeper.name().c_str()));
  EXPECT_EQ(CProcessManager::IsAnotherInstanceRunning(sleeper.name().c_str()), 0);
  ASSERT_TRUE(CProcessManager::RunCommandLine(sleeper.Command("30"), TRUE));
  for (int i = 0; i < 1000 && !CProcessManager::IsAnotherInstanceRunning(sleeper.name().c_str()); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(CProcessManager::IsAnotherInstanceRunning(sleeper.name().c_str()), 1);
  // Both end, and the search then finds none.
  EXPECT_EQ(CProcessManager::KillProcessesByName(sleeper.name().c_str()), 0);
  EXPECT_EQ(CProcessManager::WaitForProcessExit(sleeper.name().c_str(), 0), 1);
  EXPECT_FALSE(CProcessManager::IsProcessRunning(sleeper.name().c_str()));
  CProcessManager::TerminateProcessById(0);  // does nothing
}

TEST(ProcessManager, CommandLinesNeverGoThroughAShell) {
  TempFolder dir;
  Sleeper sleeper(dir, 2);
  std::string marker = dir / "made-by-a-shell";
  // The shell's words are arguments of the program here: sleep refuses them and ends.
  ASSERT_TRUE(
      CProcessManager::RunCommandLine(sleeper.Command("0 ; touch " + marker + " $(touch " + marker + ")"), FALSE));
  EXPECT_EQ(CProcessManager::WaitForProcessExit(sleeper.name().c_str(), 5000), 1);
  EXPECT_FALSE(std::filesystem::exists(marker));
  EXPECT_FALSE(CProcessManager::RunCommandLine(CString((dir / "no-such-program").c_str()), FALSE));
  EXPECT_FALSE(CProcessManager::RunCommandLine(CString(""), FALSE));
}

// A program that writes its arguments into a file beside it.
std::string MakeRecorder(const TempFolder& dir, const std::string& name) {
  std::string out = dir / (name + ".args");
  std::string path = dir.Write(name, "#!/bin/sh\necho \"$@\" > '" + out + "'\n");
  std::filesystem::permissions(path, std::filesystem::perms::owner_all);
  return path;
}

std::string WaitForText(const std::string& path) {
  for (int i = 0; i < 1000; ++i) {
    if (std::filesystem::exists(path) && std::filesystem::file_size(path) > 0) return TempFolder::Read(path);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return "";
}

TEST(ProcessManager, RunProgramReportsOnlyItsFirstAttempt) {
  TempFolder dir;
  std::string bare = MakeRecorder(dir, "bare.exe"), withArgs = MakeRecorder(dir, "with args.exe");
  // A bare program path starts by the first attempt.
  EXPECT_TRUE(CProcessManager::RunProgram(bare.c_str(), "", FALSE));
  EXPECT_EQ(WaitForText(bare + ".args"), "\n");
  // With arguments the first attempt fails; the program still starts, by the fall-backs, with
  // its arguments split by the quoting rules.
  EXPECT_FALSE(CProcessManager::RunProgram(withArgs.c_str(), "30 \"a b\"", FALSE));
  EXPECT_EQ(WaitForText(withArgs + ".args"), "30 a b\n");
  // A text too long for the joined buffer starts nothing.
  EXPECT_FALSE(CProcessManager::RunProgram(bare.c_str(), std::string(1100, 'x').c_str(), FALSE));
  EXPECT_FALSE(CProcessManager::RunProgram(nullptr, nullptr, FALSE));
}

// A document goes to the desktop opener; a path that would read as one of the opener's options
// never reaches it.
TEST(ProcessManager, TheDesktopOpenerGetsNoOptionFromAPath) {
  TempFolder dir;
  const std::string log = dir / "opened.txt";
  {
    std::ofstream script(dir / "xdg-open");
    script << "#!/bin/sh\nprintf '%s\\n' \"$@\" >> \"" << log << "\"\n";
  }
  std::filesystem::permissions(dir / "xdg-open", std::filesystem::perms::owner_all);
  const char* old = std::getenv("PATH");
  const std::string oldPath = old ? old : "";
  setenv("PATH", (dir.path() + ":" + oldPath).c_str(), 1);
  EXPECT_FALSE(CProcessManager::RunProgram("--help", "", FALSE));
  EXPECT_FALSE(CProcessManager::RunProgram("-x.txt", "", FALSE));
  CProcessManager::RunProgram("notes.txt", "", FALSE);
  EXPECT_EQ(WaitForText(log), "notes.txt\n");
  setenv("PATH", oldPath.c_str(), 1);
}

LRESULT CALLBACK Counting(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_COMMAND || m == WM_USER + 1) {
    ++*reinterpret_cast<int*>(GetWindowLongPtr(h, GWLP_USERDATA));
    return 0;
  }
  return DefWindowProc(h, m, w, l);
}

TEST(ProcessManager, WaitsPumpOneMessageBelowWmUserPerTurn) {
  WNDCLASS wc{};
  wc.lpfnWndProc = Counting;
  wc.lpszClassName = "ProcessWaitCounter";
  RegisterClass(&wc);
  HWND w = CreateWindowEx(0, "ProcessWaitCounter", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(w, nullptr);
  int handled = 0;
  SetWindowLongPtr(w, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&handled));
  for (int i = 0; i < 5; ++i) PostMessage(w, WM_COMMAND, 0, 0);
  PostMessage(w, WM_USER + 1, 0, 0);
  // With the flag set: one turn, one message.
  EXPECT_EQ(CProcessManager::PumpMessagesFor(TRUE, 1000), 1);
  EXPECT_EQ(handled, 1);
  // 100 ms: turns at 0, 50 and 100, one message each, then 0.
  EXPECT_EQ(CProcessManager::PumpMessagesFor(FALSE, 100), 0);
  EXPECT_EQ(handled, 4);
  // A file that is not there: one check only with no limit.
  TempFolder dir;
  std::string file = dir / "out.bin";
  EXPECT_EQ(CProcessManager::WaitForFileSize(file.c_str(), 1, 0), 0);
  EXPECT_EQ(handled, 5);
  dir.Write("out.bin", std::string(10, 'x'));
  EXPECT_EQ(CProcessManager::WaitForFileSize(file.c_str(), 10, 0), 1);
  EXPECT_EQ(CProcessManager::WaitForFileSize(file.c_str(), 11, 50), 0);
  // A process that stays: the limit ends the wait.
  EXPECT_EQ(CProcessManager::WaitForProcessExit("no-such-process.exe", 100), 1);
  // The private message is still queued.
  MSG msg;
  EXPECT_TRUE(PeekMessage(&msg, w, WM_USER + 1, WM_USER + 1, PM_REMOVE));
  EXPECT_EQ(handled, 5);
  // A handle: pumping while it is not signalled.
  HANDLE event = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  std::thread setter([event] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    SetEvent(event);
  });
  EXPECT_EQ(CProcessManager::WaitForHandle(event), 1);
  setter.join();
  CloseHandle(event);
  DestroyWindow(w);
}

TEST(ProcessManager, AWindowThatDoesNotAnswerGivesItsProcess) {
  EXPECT_EQ(CProcessManager::GetHungWindowProcessId(CString("No window has this title"), 50), 0u);
  // A window of a thread that sits in a long wait without pumping.
  std::promise<HWND> made;
  std::promise<void> release;
  std::thread owner([&] {
    HWND h = CreateWindowEx(0, "Static", "Busy window", WS_POPUP | WS_VISIBLE, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                            nullptr);
    made.set_value(h);
    release.get_future().wait();
    DestroyWindow(h);
  });
  HWND busy = made.get_future().get();
  ASSERT_NE(busy, nullptr);
  EXPECT_EQ(CProcessManager::GetHungWindowProcessId(CString("Busy window"), 50), GetCurrentProcessId());
  release.set_value();
  owner.join();
  // A window that answers.
  HWND answering =
      CreateWindowEx(0, "Static", "Answering window", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(CProcessManager::GetHungWindowProcessId(CString("Answering window"), 50), 0u);
  DestroyWindow(answering);
}

TEST(ProcessManager, ModulePaths) {
  EXPECT_EQ(CProcessManager::GetModulePath("no-such-module.so"), "");
  CString self = CProcessManager::GetModulePath(nullptr);
  EXPECT_TRUE(std::filesystem::exists(static_cast<const char*>(self)));
}

}  // namespace
