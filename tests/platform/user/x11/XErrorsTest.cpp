// The SDL screen on a real X display (an Xvfb of the test's own, with no window manager when the
// program starts, as on a desktop whose manager starts just after the programs): the windows'
// owners as a manager that starts later reads them; a request of the program's that fails: one
// that a window manager taking a window over makes fail is expected and goes unreported, one that
// nobody expected is written once and the program goes on; and the program's end touches the
// display no more (a display that does not answer does not hold it).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/user/Screen.h"
#include "platform/user/TestDriver.h"
#include "platform/user/WinUser.h"
#include "platform/user/XManager.h"
#include "tests/support/XServer.h"

// Xlib's names (None, Bool, Status ...) are macros: its headers come after every other.
// clang-format off
#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
// clang-format on

namespace {

// The process's X server, started by its first case and ended with the process; the program's
// screen (chosen once in a process) shows on it. A program started by a case uses that case's.
const std::string& Server() {
  const auto use = [](const std::string& name) {
    if (name.empty()) return;
    setenv("DISPLAY", name.c_str(), 1);
    setenv("MONTARO_HEADLESS", "0", 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
  };
  if (std::getenv("MONTARO_X11_ENDING")) {
    static const std::string given = [&] {
      const std::string name = std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "";
      use(name);
      return name;
    }();
    return given;
  }
  // Ended with the process.
  static testkit::XServer* server = [&] {
    auto* s = new testkit::XServer(1024, 768,
                                   (std::filesystem::temp_directory_path() / "montaro-x11-errors-xvfb.log").string());
    use(s->Name());
    return s;
  }();
  return server->Name();
}

LRESULT CALLBACK Plain(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProc(h, m, w, l); }

HWND MakeShownWindow(const char* title, int x) {
  static const bool registered = [] {
    WNDCLASS wc{};
    wc.lpfnWndProc = Plain;
    wc.lpszClassName = "XErrorsTest";
    return RegisterClass(&wc) != 0;
  }();
  if (!registered) return nullptr;
  return CreateWindowEx(0, "XErrorsTest", title, WS_POPUP | WS_VISIBLE, x, 20, 200, 120, nullptr, nullptr, nullptr,
                        nullptr);
}

std::string Lines(const std::vector<std::string>& lines) {
  std::string all;
  for (const std::string& l : lines) all += "\n  " + l;
  return all;
}

bool Viewable(Display* d, unsigned long window) {
  XWindowAttributes a{};
  return XGetWindowAttributes(d, window, &a) && a.map_state == IsViewable;
}

// The states a window carries for a manager (_NET_WM_STATE), by name.
std::vector<std::string> StatesOf(Display* d, unsigned long window) {
  std::vector<std::string> names;
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(d, window, XInternAtom(d, "_NET_WM_STATE", False), 0, 64, False, XA_ATOM, &type, &format,
                         &count, &after, &data) == Success &&
      data) {
    for (unsigned long i = 0; format == 32 && i < count; ++i)
      if (char* name = XGetAtomName(d, reinterpret_cast<Atom*>(data)[i])) {
        names.emplace_back(name);
        XFree(name);
      }
    XFree(data);
  }
  return names;
}

bool Has(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// The window a window belongs to for a manager (WM_TRANSIENT_FOR); 0 when none.
Window OwnerFor(Display* d, unsigned long window) {
  Window owner = 0;
  return XGetTransientForHint(d, window, &owner) ? owner : 0;
}

// Made while no manager runs, a window of its own belongs to no other window, and an owned one to
// its owner, as a manager that starts later reads them: SDL, which found no manager as it started,
// makes each window transient for the root window (a window of the whole program, which a manager
// keeps above the others and leaves out of its taskbar). What the program tells of a shown window
// meanwhile (it covers the screen, it has no taskbar entry) the window carries for that manager.
TEST(XWindows, AManagerThatStartsLaterReadsWhomEachWindowBelongsTo) {
  ASSERT_FALSE(Server().empty()) << "no X server";
  ASSERT_STREQ(user::GetScreen().Name(), "sdl");
  user::TestDriver driver;
  const HWND main = MakeShownWindow("Main", 20);
  ASSERT_NE(main, nullptr);
  const HWND owned = CreateWindowEx(0, "XErrorsTest", "Owned", WS_POPUP | WS_VISIBLE, 60, 60, 100, 80, main, nullptr,
                                    nullptr, nullptr);
  ASSERT_NE(owned, nullptr);
  ASSERT_TRUE(driver.PumpUntilIdle());
  Display* manager = XOpenDisplay(Server().c_str());
  ASSERT_NE(manager, nullptr);
  const unsigned long mainShown = user::TestDriver::DisplayWindowOf(main),
                      ownedShown = user::TestDriver::DisplayWindowOf(owned);
  ASSERT_TRUE(mainShown && ownedShown);
  EXPECT_EQ(OwnerFor(manager, mainShown), 0u)
      << "the main window belongs to the window " << OwnerFor(manager, mainShown) << " (the root window is "
      << DefaultRootWindow(manager) << ")";
  EXPECT_EQ(OwnerFor(manager, ownedShown), mainShown);

  // The main window comes to cover the screen, and loses its title (an entry without a name).
  MoveWindow(main, 0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN), TRUE);
  SetWindowText(main, "");
  ASSERT_TRUE(driver.PumpUntilIdle());
  const std::vector<std::string> states = StatesOf(manager, mainShown);
  EXPECT_TRUE(Has(states, "_NET_WM_STATE_FULLSCREEN") && Has(states, "_NET_WM_STATE_SKIP_TASKBAR"))
      << "the main window's states: " << ::testing::PrintToString(states);
  XCloseDisplay(manager);
  DestroyWindow(owned);
  DestroyWindow(main);
  driver.PumpUntilIdle();
}

// A window that a manager starting just then takes over: hidden, then put in a frame of the
// manager's that is not shown yet, and shown by the program there. SDL, which found no manager when
// it started, gives each window it shows the focus itself, and that request fails on a window that
// is mapped but not viewable. The failure is expected: nothing is reported, the program goes on,
// and the window shows once the manager shows its frame.
TEST(XErrors, AFocusRequestThatFailsWhileAManagerTakesTheWindowOverIsExpected) {
  ASSERT_FALSE(Server().empty()) << "no X server";
  ASSERT_STREQ(user::GetScreen().Name(), "sdl");
  user::TestDriver driver;
  const HWND window = MakeShownWindow("Taken over", 20);
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(driver.PumpUntilIdle());
  const unsigned long shown = user::TestDriver::DisplayWindowOf(window);
  ASSERT_NE(shown, 0u);
  ShowWindow(window, SW_HIDE);
  ASSERT_TRUE(driver.PumpUntilIdle());

  Display* manager = XOpenDisplay(Server().c_str());
  ASSERT_NE(manager, nullptr);
  user::xmanager::ExpectErrorsOn(manager, true);
  const Window frame = XCreateSimpleWindow(manager, DefaultRootWindow(manager), 20, 20, 200, 120, 0, 0, 0);
  XReparentWindow(manager, shown, frame, 0, 0);
  XSync(manager, False);

  const std::vector<std::string> before = user::xmanager::UnexpectedErrors();
  ShowWindow(window, SW_SHOW);
  ASSERT_TRUE(driver.PumpUntilIdle());
  EXPECT_EQ(user::xmanager::UnexpectedErrors(), before)
      << "failures reported:" << Lines(user::xmanager::UnexpectedErrors());
  EXPECT_TRUE(IsWindowVisible(window));

  // The manager shows its frame: the window shows, and the program answers.
  XMapWindow(manager, frame);
  XSync(manager, False);
  EXPECT_TRUE(Viewable(manager, shown));
  const HWND next = MakeShownWindow("Next", 300);
  ASSERT_NE(next, nullptr);
  ASSERT_TRUE(driver.PumpUntilIdle());
  const unsigned long nextShown = user::TestDriver::DisplayWindowOf(next);
  EXPECT_TRUE(nextShown && Viewable(manager, nextShown)) << "a window made afterwards does not show";
  EXPECT_EQ(user::xmanager::UnexpectedErrors(), before)
      << "failures reported:" << Lines(user::xmanager::UnexpectedErrors());

  DestroyWindow(next);
  DestroyWindow(window);
  driver.PumpUntilIdle();
  user::xmanager::ExpectErrorsOn(manager, false);
  XCloseDisplay(manager);
}

// A request that fails where nobody expected it (another connection of the process, here: the
// handler is the process's) is written to stderr once for its kind and kept, and the program goes
// on; Xlib's own answer would have ended it.
TEST(XErrors, AFailureNobodyExpectedIsWrittenOnceAndTheProgramGoesOn) {
  ASSERT_FALSE(Server().empty()) << "no X server";
  ASSERT_STREQ(user::GetScreen().Name(), "sdl");
  Display* other = XOpenDisplay(Server().c_str());
  ASSERT_NE(other, nullptr);
  const size_t before = user::xmanager::UnexpectedErrors().size();
  ::testing::internal::CaptureStderr();
  // A window that is not there (an id of the root's resource base that was never made).
  const Window gone = DefaultRootWindow(other) + 0x777;
  for (int i = 0; i < 3; ++i) {
    XRaiseWindow(other, gone);
    XSync(other, False);
  }
  const std::string said = ::testing::internal::GetCapturedStderr();
  const std::vector<std::string> kept = user::xmanager::UnexpectedErrors();
  ASSERT_EQ(kept.size(), before + 3) << Lines(kept);
  EXPECT_NE(kept.back().find("BadWindow"), std::string::npos) << kept.back();
  EXPECT_NE(kept.back().find("X_ConfigureWindow"), std::string::npos) << kept.back();
  size_t lines = 0;
  for (char c : said) lines += c == '\n';
  EXPECT_EQ(lines, 1u) << "stderr: " << said;
  EXPECT_NE(said.find("BadWindow"), std::string::npos) << said;

  // The program goes on: its windows still show.
  user::TestDriver driver;
  const HWND window = MakeShownWindow("After", 40);
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(driver.PumpUntilIdle());
  const unsigned long shown = user::TestDriver::DisplayWindowOf(window);
  EXPECT_TRUE(shown && Viewable(other, shown));
  DestroyWindow(window);
  driver.PumpUntilIdle();
  XCloseDisplay(other);
}

// Run as a program of its own by the next case: shows a window, says so on stdout, waits for a
// byte on stdin, then ends the program with its window still shown.
TEST(XErrors, ShowsAWindowAndEndsTheProgram) {
  if (!std::getenv("MONTARO_X11_ENDING")) GTEST_SKIP() << "run by EndsWithoutWaitingOnTheDisplay";
  ASSERT_FALSE(Server().empty());
  user::TestDriver driver;
  const HWND window = MakeShownWindow("Ending", 60);
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(driver.PumpUntilIdle());
  ASSERT_NE(user::TestDriver::DisplayWindowOf(window), 0u);
  std::printf("shown\n");
  std::fflush(stdout);
  char byte = 0;
  if (read(0, &byte, 1) != 1) _exit(4);
  std::exit(3);
}

// The program ends (exit) while the display answers nothing (the server is grabbed by another
// client): it ends all the same, for nothing of its end waits on the display; its windows go with
// its connection.
TEST(XErrors, EndsWithoutWaitingOnTheDisplay) {
  if (std::getenv("MONTARO_X11_ENDING")) GTEST_SKIP();
  ASSERT_FALSE(Server().empty()) << "no X server";
  int toChild[2], fromChild[2];
  ASSERT_EQ(pipe2(toChild, O_CLOEXEC), 0);
  ASSERT_EQ(pipe2(fromChild, O_CLOEXEC), 0);
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    dup2(toChild[0], 0);
    dup2(fromChild[1], 1);
    setenv("MONTARO_X11_ENDING", "1", 1);
    // What the program leaves at its end is not the point here.
    const std::string asan = std::getenv("ASAN_OPTIONS") ? std::getenv("ASAN_OPTIONS") : "";
    setenv("ASAN_OPTIONS", (asan + (asan.empty() ? "" : ":") + "detect_leaks=0").c_str(), 1);
    execl(self.c_str(), self.c_str(), "--gtest_filter=XErrors.ShowsAWindowAndEndsTheProgram", nullptr);
    _exit(127);
  }
  close(toChild[0]);
  close(fromChild[1]);
  std::string said;
  char c = 0;
  while (said.find("shown\n") == std::string::npos && read(fromChild[0], &c, 1) == 1) said += c;
  ASSERT_NE(said.find("shown\n"), std::string::npos) << "the program did not show its window: " << said;

  Display* other = XOpenDisplay(Server().c_str());
  ASSERT_NE(other, nullptr);
  XGrabServer(other);
  XSync(other, False);
  ASSERT_EQ(write(toChild[1], "x", 1), 1);
  int status = 0;
  const bool ended = testkit::WaitEnded(child, std::chrono::seconds(20), &status);
  XUngrabServer(other);
  XCloseDisplay(other);
  if (!ended) {
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
  }
  close(toChild[1]);
  close(fromChild[0]);
  ASSERT_TRUE(ended) << "the program's end waited on the display that answered nothing";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 3) << "wait status " << status;
}

}  // namespace
