// The SDL screen on a real X display under window managers that keep iconified windows (an Xvfb and a
// manager of the test's own, tests/EndToEnd/Display/XDisplay.h), minimising as a user does it through
// the manager and bringing a window back as a taskbar or a pager asks: a window the manager keeps
// iconified stays on the display whatever the program changes of it meanwhile (its title, its
// taskbar listing, its owner), so that the user can bring it back; and a dialog that the manager
// iconifies with its owner, whatever order the manager reports them in, comes back with its owner,
// shown on the display; and a focused page hidden, which the manager answers by focusing a window
// of its own choice (at once, or late while it is busy), leaves the activation and the focus to the
// page's owner, while the user's own choice meanwhile stands (another program's window, which the
// program never takes the focus from; another window of the program, picked on the taskbar or
// clicked). The user's clicks go through the server (XTest). Each case runs in a process of its
// own (the screen of a process is chosen once), once under each manager.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/user/TestDriver.h"
#include "platform/user/XManager.h"
#include "tests/EndToEnd/Display/XDisplay.h"
#include "tests/EndToEnd/kit/Waits.h"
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
#include <X11/extensions/XTest.h>
// clang-format on

namespace {

using usertest::MakeTop;

// The X window that SDL has given the keyboard focus to, 0 when none.
unsigned long SdlFocus() {
  SDL_Window* w = SDL_GetKeyboardFocus();
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  return w && SDL_GetWindowWMInfo(w, &info) && info.subsystem == SDL_SYSWM_X11 ? info.info.x11.window : 0;
}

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

  // What a user's click at a point of a shown X window does: the pointer moved there, the left
  // button pressed and let go, through the server.
  void ClickAsAUser(unsigned long xid, int x, int y) {
    int rx = 0, ry = 0;
    Window child = 0;
    XTranslateCoordinates(x_, xid, DefaultRootWindow(x_), x, y, &rx, &ry, &child);
    XTestFakeMotionEvent(x_, -1, rx, ry, CurrentTime);
    XTestFakeButtonEvent(x_, 1, True, CurrentTime);
    XTestFakeButtonEvent(x_, 1, False, CurrentTime);
    XSync(x_, False);
  }

  // From now on the test hears the program's requests to the manager to activate one of its
  // windows (sent to the root window, which the test's connection watches).
  void HearRequests() {
    XSelectInput(x_, DefaultRootWindow(x_), SubstructureNotifyMask);
    XSync(x_, False);
    Requested();
  }
  // The X windows the program asked the manager to activate since the last look.
  std::vector<unsigned long> Requested() {
    TakenByTheServer();
    XSync(x_, False);
    std::vector<unsigned long> asked;
    const Atom active = XInternAtom(x_, "_NET_ACTIVE_WINDOW", False);
    while (XPending(x_)) {
      XEvent e;
      XNextEvent(x_, &e);
      // An application's request (a pager's says 2).
      if (e.type == ClientMessage && e.xclient.message_type == active && e.xclient.data.l[0] == 1)
        asked.push_back(e.xclient.window);
    }
    return asked;
  }
  // Once the server has taken every request the program sent so far (a round trip on the program's
  // own connection).
  static void TakenByTheServer() {
    if (Display* program = ProgramsConnection()) XSync(program, False);
  }
  // SDL's connection to the display, the program's.
  static Display* ProgramsConnection() {
    for (Uint32 id = 1; id < 1000; ++id) {
      SDL_Window* w = SDL_GetWindowFromID(id);
      SDL_SysWMinfo info;
      SDL_VERSION(&info.version);
      if (w && SDL_GetWindowWMInfo(w, &info) && info.subsystem == SDL_SYSWM_X11) return info.info.x11.display;
    }
    return nullptr;
  }

  // Longer than the program waits for the manager's answer to a focus request (a second).
  static constexpr std::chrono::milliseconds kLongerThanAnAnswer{1500};

  // Shows the windows and hides the focused page with the manager held; `waited`: until the
  // program's request for the play has had its time.
  void HidePageWhileTheManagerIsBusy(bool waited) {
    WNDCLASS wc{};
    wc.lpfnWndProc = DefWindowProc;
    wc.lpszClassName = "ManagedWindowsChoicePage";
    RegisterClass(&wc);
    const HWND main = MakeTop(RECT{100, 100, 700, 500}, WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU, 0, nullptr,
                              nullptr, "The program");
    w_.play = MakeTop(RECT{200, 150, 600, 450}, WS_POPUP | WS_VISIBLE | WS_CAPTION, 0, nullptr, main, "The play");
    w_.another = MakeTop(RECT{800, 100, 1200, 500}, WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU, 0, nullptr,
                         nullptr, "Another window of the program");
    const HWND page = MakeTop(RECT{250, 200, 550, 400}, WS_POPUP | WS_VISIBLE | WS_CAPTION, 0,
                              "ManagedWindowsChoicePage", w_.play, "A page");
    w_.playXid = Shown(w_.play);
    w_.anotherXid = Shown(w_.another);
    const unsigned long pageXid = Shown(page);
    ASSERT_TRUE(Shown(main) && w_.playXid && pageXid && w_.anotherXid) << "the windows do not show";
    // A window of the test's own, by which it knows when the manager has taken in what it was sent.
    marker_ = display_->ShowAnotherProgramsWindow(0x3070A0, RECT{1300, 600, 1500, 800});
    ASSERT_TRUE(marker_) << "the test's own window does not show";
    ASSERT_TRUE(display_->WaitForTheManager(marker_));
    driver_.PumpUntilIdle();
    // The user works in the page.
    ClickAsAUser(pageXid, 20, 20);
    ASSERT_TRUE(PumpUntil([&] {
      return GetActiveWindow() == page && display_->HoldsFocus(pageXid) && SdlFocus() == pageXid;
    })) << "the page does not take the focus";
    ASSERT_TRUE(display_->WaitForTheManager(marker_));
    driver_.PumpUntilIdle();

    ASSERT_TRUE(display_->HoldManager(true));
    ShowWindow(page, SW_HIDE);
    ASSERT_EQ(GetActiveWindow(), w_.play);
    ASSERT_TRUE(PumpUntil([&] { return SdlFocus() == 0; })) << "the focus stayed in the page";
    const auto answerAwaited = std::chrono::steady_clock::now() + kLongerThanAnAnswer;
    if (waited) PumpUntil([&] { return std::chrono::steady_clock::now() >= answerAwaited; });
    HearRequests();
  }

  // The busy manager focuses the window chosen; the program takes it in. The choice stood: the
  // window is the active one, and the program asked for no other.
  void FocusTheChoice() {
    XSetInputFocus(x_, w_.anotherXid, RevertToParent, CurrentTime);
    XSync(x_, False);
    ExpectTheChoiceStood();
  }
  void ExpectTheChoiceStood() {
    EXPECT_TRUE(PumpUntil([&] { return SdlFocus() == w_.anotherXid; })) << "the window chosen did not take the focus";
    driver_.PumpUntilIdle();
    EXPECT_EQ(GetActiveWindow(), w_.another) << "active: " << (GetActiveWindow() == w_.play ? "the play" : "another");
    const std::vector<unsigned long> asked = Requested();
    EXPECT_EQ(std::count(asked.begin(), asked.end(), w_.playXid), 0) << "the program asked for the play's focus back";
  }

  struct {
    HWND play = nullptr, another = nullptr;
    unsigned long playXid = 0, anotherXid = 0;
  } w_;

  TempFolder logs_;
  std::unique_ptr<e2e::XDisplay> display_;
  Display* x_ = nullptr;
  user::TestDriver driver_;
  unsigned long marker_ = 0;  // a window of the test's own (HidePageWhileTheManagerIsBusy)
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
  // display takes its window away and the manager focuses the main window (the test's own
  // connection puts the focus there, as the manager does: a pager's request would be the user's).
  bool refocused = false;
  pagegoes::onHidden = [&] {
    if (!PumpUntil([&] { return !Viewable(pageXid); })) return;
    XSetInputFocus(x_, mainXid, RevertToParent, CurrentTime);
    XSync(x_, False);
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

// A focused page hidden as the program moves on to the play (the page belongs to the main window,
// whom the manager focuses as it takes the page's going in: it refuses the program's request for
// the play, made before that focus, as xfwm4 does), and the user going to another program's window
// before the program asks again: the program never takes the focus from that window, whether the
// program was busy as the user went there (the display's events not read yet as it would ask
// again) or the manager was (the user's choice not carried out yet as the program asks again).
TEST_P(ManagedWindows, ARequestMadeAgainNeverTakesTheFocusFromAnotherProgram) {
  WNDCLASS wc{};
  wc.lpfnWndProc = DefWindowProc;
  wc.lpszClassName = "ManagedWindowsAgainPage";
  RegisterClass(&wc);
  const HWND main = MakeTop(RECT{100, 100, 900, 700}, WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU, 0, nullptr,
                            nullptr, "The program");
  const HWND play = MakeTop(RECT{150, 150, 450, 450}, WS_POPUP | WS_VISIBLE | WS_CAPTION, 0, nullptr, main, "The play");
  const HWND page = MakeTop(RECT{500, 200, 800, 400}, WS_POPUP | WS_VISIBLE | WS_CAPTION, 0, "ManagedWindowsAgainPage",
                            main, "A page");
  const unsigned long mainXid = Shown(main), playXid = Shown(play), pageXid = Shown(page);
  ASSERT_TRUE(mainXid && playXid && pageXid) << "the windows do not show";
  const unsigned long elsewhere = display_->ShowAnotherProgramsWindow(0x3070A0, RECT{1000, 600, 1400, 900});
  ASSERT_TRUE(elsewhere) << "the other program's window does not show";

  for (const bool managerBusy : {false, true}) {
    SCOPED_TRACE(managerBusy ? "the manager busy" : "the program busy");
    // The user works in the page.
    ShowWindow(page, SW_SHOW);
    ASSERT_TRUE(Shown(page));
    ASSERT_TRUE(display_->WaitForTheManager(elsewhere));
    driver_.PumpUntilIdle();
    ClickAsAUser(pageXid, 20, 20);
    ASSERT_TRUE(PumpUntil([&] { return GetActiveWindow() == page && display_->HoldsFocus(pageXid); }))
        << "the page does not take the focus";
    driver_.PumpUntilIdle();
    ASSERT_TRUE(display_->WaitForTheManager(elsewhere));

    ShowWindow(page, SW_HIDE);
    SetActiveWindow(play);
    ASSERT_TRUE(PumpUntil([&] { return SdlFocus() == mainXid || SdlFocus() == playXid; }))
        << "the manager focused none of the program's windows";
    const auto answerAwaited = std::chrono::steady_clock::now() + kLongerThanAnAnswer;
    // Either keeps busy for longer than the program waits for the manager's answer.
    if (managerBusy) {
      ASSERT_TRUE(display_->HoldManager(true));
      display_->ChooseOnTheTaskbar(elsewhere);
      PumpUntil([&] { return std::chrono::steady_clock::now() >= answerAwaited; });
      display_->HoldManager(false);
    } else {
      // The program takes none of the display's events meanwhile.
      display_->ChooseOnTheTaskbar(elsewhere);
      ASSERT_TRUE(e2e::WaitFor([&] { return display_->HoldsFocus(elsewhere); })) << "the user did not get there";
      std::this_thread::sleep_until(answerAwaited);
      driver_.PumpUntilIdle();
    }
    TakenByTheServer();
    ASSERT_TRUE(display_->WaitForTheManager(elsewhere)) << "the manager did not take in its requests";
    driver_.PumpUntilIdle();
    EXPECT_TRUE(display_->HoldsFocus(elsewhere)) << "the program took the focus from the other program's window";
    // Whatever was asked has had its time before the next row.
    PumpUntil([&] { return std::chrono::steady_clock::now() >= answerAwaited + kLongerThanAnAnswer; });
  }
}

// A page of the play, focused, hidden while the manager is busy (held still): the program asks for
// the focus for the page's owner, which the manager takes in only once it is let go, and the server
// leaves the focus on none of the program's windows. The user then chooses another window of the
// program, whom the busy manager focuses (the test's own connection plays the manager's part); the
// choice stands: that window becomes the active one, and the program asks for no other.
namespace choice {
int tipPresses = 0;
LRESULT CALLBACK TipProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_LBUTTONDOWN) ++tipPresses;
  return DefWindowProc(hwnd, msg, wp, lp);
}
}  // namespace choice

// Picked on the taskbar: the program hears the taskbar's request to the manager.
TEST_P(ManagedWindows, TheUsersChoiceOnTheTaskbarStandsWhileTheManagerIsBusy) {
  HidePageWhileTheManagerIsBusy(false);
  if (HasFatalFailure()) return;
  display_->ChooseOnTheTaskbar(w_.anotherXid);
  FocusTheChoice();
}

// Clicked: a manager focuses the window clicked before it passes the press on (here with its
// release), and the program's request for the play has had its time.
TEST_P(ManagedWindows, TheUsersClickStandsWhileTheManagerIsBusy) {
  HidePageWhileTheManagerIsBusy(true);
  if (HasFatalFailure()) return;
  int rx = 0, ry = 0;
  Window child = 0;
  XTranslateCoordinates(x_, w_.anotherXid, DefaultRootWindow(x_), 50, 50, &rx, &ry, &child);
  XSetInputFocus(x_, w_.anotherXid, RevertToParent, CurrentTime);
  const unsigned long time = display_->ServerTime();
  for (const int type : {ButtonPress, ButtonRelease}) {
    XEvent e{};
    e.xbutton.type = type;
    e.xbutton.display = x_;
    e.xbutton.window = w_.anotherXid;
    e.xbutton.root = DefaultRootWindow(x_);
    e.xbutton.time = time;
    e.xbutton.x = 50;
    e.xbutton.y = 50;
    e.xbutton.x_root = rx;
    e.xbutton.y_root = ry;
    e.xbutton.state = type == ButtonRelease ? Button1Mask : 0;
    e.xbutton.button = Button1;
    e.xbutton.same_screen = True;
    XSendEvent(x_, w_.anotherXid, False, type == ButtonPress ? ButtonPressMask : ButtonReleaseMask, &e);
  }
  XSync(x_, False);
  ExpectTheChoiceStood();
}

// Focused after the user pressed a button in a window of the program (a tip, which no manager
// holds while it is busy): what the display focuses after the user's press is the user's choice,
// and the program's request for the play has had its time.
TEST_P(ManagedWindows, AFocusAfterTheUsersPressIsTheUsersChoice) {
  WNDCLASS tc{};
  tc.lpfnWndProc = choice::TipProc;
  tc.lpszClassName = "ManagedWindowsChoiceTip";
  RegisterClass(&tc);
  const HWND tip = MakeTop(RECT{800, 600, 900, 640}, WS_POPUP | WS_VISIBLE, WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW,
                           "ManagedWindowsChoiceTip", nullptr, "");
  const unsigned long tipXid = Shown(tip);
  ASSERT_TRUE(tipXid) << "the tip does not show";
  HidePageWhileTheManagerIsBusy(true);
  if (HasFatalFailure()) return;
  ClickAsAUser(tipXid, 10, 10);
  ASSERT_TRUE(PumpUntil([&] { return choice::tipPresses > 0; })) << "the press did not reach the tip";
  driver_.PumpUntilIdle();
  FocusTheChoice();
}

INSTANTIATE_TEST_SUITE_P(, ManagedWindows, ::testing::Values("openbox", "metacity", "icewm", "xfwm4"),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace
