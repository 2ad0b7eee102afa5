// The SDL screen on a real X display under window managers that keep iconified windows (an Xvfb and a
// manager of the test's own, tests/EndToEnd/Display/XDisplay.h), minimising as a user does it through
// the manager and bringing a window back as a taskbar or a pager asks: a window the manager keeps
// iconified stays on the display whatever the program changes of it meanwhile (its title, its
// taskbar listing, its owner), so that the user can bring it back; and a dialog that the manager
// iconifies with its owner, whatever order the manager reports them in, comes back with its owner,
// shown on the display; and a focused page hidden, which the manager answers by focusing a window
// of its own choice (at once, or late while it is busy), leaves the activation and the focus to the
// page's owner. Each case runs in a process of its
// own (the screen of a process is chosen once), once under each manager.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/user/TestDriver.h"
#include "platform/user/XManager.h"
#include "tests/EndToEnd/Display/XDisplay.h"
#include "tests/support/MessagePump.h"
#include "tests/support/TempFolder.h"
#include "tests/support/UserTestSupport.h"

#include <SDL.h>
#include <SDL_syswm.h>

// Xlib's names (None, Bool, Status ...) are macros: its headers come after every other.
// clang-format off
#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
// clang-format on

namespace {

using usertest::MakeTop;

class ManagedWindows : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    // The screen of the process is the first case's.
    static bool used = false;
    if (used) GTEST_SKIP() << "one case runs in a process (ctest runs each in its own)";
    used = true;
    display_ = std::make_unique<e2e::XDisplay>(GetParam(), logs_.path());
    ASSERT_TRUE(display_->Up()) << display_->Problem();
    setenv("DISPLAY", display_->Name().c_str(), 1);
    setenv("MONTARO_HEADLESS", "0", 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    x_ = XOpenDisplay(display_->Name().c_str());
    ASSERT_TRUE(x_) << "no connection of the test's own to " << display_->Name();
    e2e::OwnConnection(x_);
  }

  void TearDown() override {
    std::vector<HWND> all;
    for (HWND h = GetTopWindow(nullptr); h; h = GetWindow(h, GW_HWNDNEXT)) all.push_back(h);
    for (HWND h : all) DestroyWindow(h);
    driver_.PumpUntilIdle();
    for (const std::string& error : e2e::ProgramErrors())
      ADD_FAILURE() << "A request of the program's to the X display failed (the program would end): " << error;
    if (display_ && display_->Up()) {
      EXPECT_TRUE(display_->ManagerRuns()) << "the window manager ended";
    }
    if (x_) {
      e2e::LeaveConnection(x_);
      XCloseDisplay(x_);
    }
    display_.reset();
  }

  // Handles this thread's messages (the screen's events among them) until `done` holds, within a
  // bound against hangs (a manager answers in a moment).
  static bool PumpUntil(const std::function<bool()>& done) { return testkit::PumpUntil(done, 60000); }

  // The X window that shows a top-level window, once it is viewable.
  unsigned long Shown(HWND hwnd) {
    unsigned long xid = 0;
    PumpUntil([&] {
      xid = user::TestDriver::DisplayWindowOf(hwnd);
      return xid && Viewable(xid);
    });
    return xid;
  }
  bool Viewable(unsigned long xid) {
    XWindowAttributes a{};
    return XGetWindowAttributes(x_, xid, &a) && a.map_state == IsViewable;
  }
  // The manager keeps the window iconified (ICCCM's WM_STATE).
  bool Iconified(unsigned long xid) {
    const Atom state = XInternAtom(x_, "WM_STATE", False);
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    bool iconic = false;
    if (XGetWindowProperty(x_, xid, state, 0, 2, False, state, &type, &format, &items, &after, &data) == Success &&
        data) {
      iconic = format == 32 && items >= 1 && reinterpret_cast<const unsigned long*>(data)[0] == IconicState;
      XFree(data);
    }
    return iconic;
  }
  // What a user does with the window's minimise button in the manager's frame.
  void MinimiseAsAUser(unsigned long xid) {
    user::xmanager::AskTheManager(x_, xid, "WM_CHANGE_STATE", {IconicState});
    XSync(x_, False);
  }

  TempFolder logs_;
  std::unique_ptr<e2e::XDisplay> display_;
  Display* x_ = nullptr;
  user::TestDriver driver_;
};

// A window that the manager keeps iconified, its title, taskbar listing or owner changed meanwhile by
// the program: it stays the same window on the display, iconified, and a pager brings it back.
TEST_P(ManagedWindows, AnIconifiedWindowStaysWithTheManagerWhateverTheProgramChangesOfIt) {
  const struct {
    const char* name;
    void (*change)(HWND main, HWND other);
  } cases[] = {
      {"its title taken away", [](HWND main, HWND) { SetWindowText(main, ""); }},
      {"made a tool window",
       [](HWND main, HWND) { SetWindowLong(main, GWL_EXSTYLE, GetWindowLong(main, GWL_EXSTYLE) | WS_EX_TOOLWINDOW); }},
      {"given an owner",
       [](HWND main, HWND other) { SetWindowLongPtr(main, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(other)); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const HWND other =
        MakeTop(RECT{700, 500, 1000, 700}, WS_POPUP | WS_VISIBLE | WS_CAPTION, 0, nullptr, nullptr, "Another window");
    const HWND main =
        MakeTop(RECT{100, 100, 600, 400}, WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, 0, nullptr,
                nullptr, "The program");
    const unsigned long xid = Shown(main);
    ASSERT_TRUE(xid) << "the window does not show";
    ASSERT_TRUE(Shown(other));
    MinimiseAsAUser(xid);
    ASSERT_TRUE(PumpUntil([&] { return IsIconic(main) && Iconified(xid); })) << "the manager did not iconify it";

    c.change(main, other);
    driver_.PumpUntilIdle();
    EXPECT_EQ(user::TestDriver::DisplayWindowOf(main), xid) << "the display window went";
    EXPECT_TRUE(Iconified(xid)) << "the manager no longer keeps it iconified";

    display_->ActivateAsAPager(xid);
    EXPECT_TRUE(PumpUntil([&] { return !IsIconic(main); })) << "the pager did not bring it back";
    EXPECT_TRUE(PumpUntil([&] {
      const unsigned long now = user::TestDriver::DisplayWindowOf(main);
      return now && Viewable(now);
    })) << "it does not show on the display";
    DestroyWindow(main);
    DestroyWindow(other);
    driver_.PumpUntilIdle();
  }
}

// A dialog owned by the main window, and the main window iconified by the user through the manager,
// which iconifies the dialog with it and reports both in its own order: the user brings the main
// window back, and the dialog comes back with it, not minimised, shown on the display.
TEST_P(ManagedWindows, ADialogIconifiedWithItsOwnerComesBackWithIt) {
  const HWND main = MakeTop(RECT{100, 100, 700, 500}, WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX,
                            0, nullptr, nullptr, "The program");
  const HWND dialog =
      MakeTop(RECT{200, 200, 500, 350}, WS_POPUP | WS_VISIBLE | WS_CAPTION, 0, nullptr, main, "A dialog");
  const unsigned long xid = Shown(main);
  ASSERT_TRUE(xid) << "the main window does not show";
  ASSERT_TRUE(Shown(dialog)) << "the dialog does not show";
  SetActiveWindow(dialog);
  driver_.PumpUntilIdle();

  MinimiseAsAUser(xid);
  ASSERT_TRUE(PumpUntil([&] { return IsIconic(main) && !IsWindowVisible(dialog); }))
      << "minimised " << IsIconic(main) << ", the dialog shown " << IsWindowVisible(dialog);
  driver_.PumpUntilIdle();
  EXPECT_FALSE(IsIconic(dialog)) << "the dialog is minimised on its own";

  display_->ActivateAsAPager(xid);
  EXPECT_TRUE(PumpUntil([&] { return !IsIconic(main) && IsWindowVisible(dialog); }))
      << "minimised " << IsIconic(main) << ", the dialog shown " << IsWindowVisible(dialog);
  EXPECT_FALSE(IsIconic(dialog)) << "the dialog came back minimised";
  EXPECT_TRUE(PumpUntil([&] {
    const unsigned long shown = user::TestDriver::DisplayWindowOf(dialog);
    return shown && Viewable(shown);
  })) << "the dialog does not show on the display";
}

// A page over a window of the program, active and focused, hidden: the manager focuses a window of
// its own choice at once (xfwm4 the main window beneath), before the program has moved its
// activation on to the page's owner. That focus is the manager's, not the user's: the owner becomes
// the active window, and the display's focus follows it there.
namespace pagegoes {
std::function<void()> onHidden;
LRESULT CALLBACK PageProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_WINDOWPOSCHANGED && (reinterpret_cast<const WINDOWPOS*>(lp)->flags & SWP_HIDEWINDOW) && onHidden) {
    std::function<void()> f = std::move(onHidden);
    onHidden = nullptr;
    f();
  }
  return DefWindowProc(hwnd, msg, wp, lp);
}
}  // namespace pagegoes

// The X window that SDL has given the keyboard focus to, 0 when none.
unsigned long SdlFocus() {
  SDL_Window* w = SDL_GetKeyboardFocus();
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  return w && SDL_GetWindowWMInfo(w, &info) && info.subsystem == SDL_SYSWM_X11 ? info.info.x11.window : 0;
}

TEST_P(ManagedWindows, TheManagersRefocusAfterAFocusedPageWentLeavesTheActivationToThePagesOwner) {
  WNDCLASS wc{};
  wc.lpfnWndProc = pagegoes::PageProc;
  wc.lpszClassName = "ManagedWindowsPage";
  RegisterClass(&wc);
  const HWND main = MakeTop(RECT{100, 100, 900, 700}, WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU, 0, nullptr,
                            nullptr, "The program");
  const HWND play = MakeTop(RECT{200, 150, 800, 600}, WS_POPUP | WS_VISIBLE | WS_CAPTION, 0, nullptr, main, "The play");
  const HWND page =
      MakeTop(RECT{300, 250, 700, 500}, WS_POPUP | WS_VISIBLE | WS_CAPTION, 0, "ManagedWindowsPage", play, "A page");
  const unsigned long mainXid = Shown(main), playXid = Shown(play), pageXid = Shown(page);
  ASSERT_TRUE(mainXid && playXid && pageXid) << "the windows do not show";
  SetActiveWindow(page);
  ASSERT_TRUE(PumpUntil([&] { return display_->HoldsFocus(pageXid); })) << "the page does not take the focus";

  // While the page is told that it is hidden (before the program moves its activation on), the
  // display takes its window away and the manager focuses the main window.
  bool refocused = false;
  pagegoes::onHidden = [&] {
    if (!PumpUntil([&] { return !Viewable(pageXid); })) return;
    display_->ActivateAsAPager(mainXid);
    refocused = PumpUntil([&] { return SdlFocus() == mainXid; });
    driver_.PumpUntilIdle();
  };
  ShowWindow(page, SW_HIDE);
  ASSERT_TRUE(refocused) << "the manager did not focus the main window";
  driver_.PumpUntilIdle();
  EXPECT_EQ(GetActiveWindow(), play) << "active: " << (GetActiveWindow() == main ? "the main window" : "another");
  EXPECT_TRUE(PumpUntil([&] { return display_->HoldsFocus(playXid); })) << "the display's focus is not on the play";
}

// The same page hidden while the manager is busy (held still): the program's request to focus the
// page's owner goes unanswered for longer than the program waits for an answer, and only then does
// the display's focus fall on the main window (as a busy xfwm4 puts it there, after the request, as
// it takes in the page's going; here the test's own connection puts it). That focus is not the
// user's either: the program asks again, the owner stays the active window, and the display's focus
// ends there (xfwm4 refuses the first request, older than its own focus).
TEST_P(ManagedWindows, AFocusedPageHiddenWhileTheManagerIsBusyLeavesTheFocusWithThePagesOwner) {
  WNDCLASS wc{};
  wc.lpfnWndProc = DefWindowProc;
  wc.lpszClassName = "ManagedWindowsBusyPage";
  RegisterClass(&wc);
  const HWND main = MakeTop(RECT{100, 100, 900, 700}, WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU, 0, nullptr,
                            nullptr, "The program");
  const HWND play = MakeTop(RECT{200, 150, 800, 600}, WS_POPUP | WS_VISIBLE | WS_CAPTION, 0, nullptr, main, "The play");
  const HWND page = MakeTop(RECT{300, 250, 700, 500}, WS_POPUP | WS_VISIBLE | WS_CAPTION, 0, "ManagedWindowsBusyPage",
                            play, "A page");
  const unsigned long mainXid = Shown(main), playXid = Shown(play), pageXid = Shown(page);
  ASSERT_TRUE(mainXid && playXid && pageXid) << "the windows do not show";
  SetActiveWindow(page);
  ASSERT_TRUE(PumpUntil([&] { return display_->HoldsFocus(pageXid); })) << "the page does not take the focus";
  driver_.PumpUntilIdle();

  ASSERT_TRUE(display_->HoldManager(true));
  ShowWindow(page, SW_HIDE);
  ASSERT_EQ(GetActiveWindow(), play);
  // Longer than the program waits for the manager's answer.
  const auto hidden = std::chrono::steady_clock::now();
  PumpUntil([&] { return std::chrono::steady_clock::now() - hidden >= std::chrono::seconds(2); });
  if (!display_->HoldsFocus(mainXid)) {
    XSetInputFocus(x_, mainXid, RevertToParent, CurrentTime);
    XSync(x_, False);
  }
  EXPECT_TRUE(PumpUntil([&] { return SdlFocus() == mainXid; })) << "the main window did not take the focus";
  driver_.PumpUntilIdle();
  display_->HoldManager(false);
  EXPECT_TRUE(PumpUntil([&] { return display_->HoldsFocus(playXid) && SdlFocus() == playXid; }))
      << "the display's focus is not on the play";
  driver_.PumpUntilIdle();
  EXPECT_EQ(GetActiveWindow(), play) << "active: " << (GetActiveWindow() == main ? "the main window" : "another");
  EXPECT_TRUE(display_->HoldsFocus(playXid)) << "the display's focus went from the play";
}

INSTANTIATE_TEST_SUITE_P(, ManagedWindows, ::testing::Values("openbox", "metacity", "icewm", "xfwm4"),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace
