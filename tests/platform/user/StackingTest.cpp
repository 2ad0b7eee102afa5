// The stacking of the top-level windows, in the window layer's z-order and on the screen: a topmost
// window stays above the others, whatever is made, shown, raised or activated after it; an owned
// window stands above its owner, and the windows a topmost window owns are topmost. A display
// without a window manager stacks its windows only as they are raised (the headless screen keeps
// that stacking, HeadlessStacking): the screen brings it into line with the layer's z-order.
#include <algorithm>
#include <map>
#include <vector>

#include "platform/gdi/WinGdi.h"
#include "platform/user/Input.h"
#include "platform/user/Screen.h"
#include "tests/support/UserTestSupport.h"

using namespace usertest;

namespace {

class Stacking : public UserTest {
 protected:
  // Each window paints its whole client area in its own colour.
  void SetUp() override {
    UserTest::SetUp();
    Recorder::Get().SetHandler([this](HWND hwnd, UINT msg, WPARAM, LPARAM) -> std::optional<LRESULT> {
      const auto it = colours_.find(hwnd);
      if (it == colours_.end()) return std::nullopt;
      if (msg == WM_ERASEBKGND) return 1;
      if (msg != WM_PAINT) return std::nullopt;
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      RECT client;
      GetClientRect(hwnd, &client);
      HBRUSH brush = CreateSolidBrush(it->second);
      FillRect(dc, &client, brush);
      DeleteObject(brush);
      EndPaint(hwnd, &ps);
      return 0;
    });
  }
  void Paint(HWND hwnd, COLORREF colour) {
    colours_[hwnd] = colour;
    InvalidateRect(hwnd, nullptr, TRUE);
  }
  // `upper` stands above `lower` on the screen.
  static bool Above(HWND upper, HWND lower) {
    const std::vector<HWND> stack = user::HeadlessStacking();
    const auto u = std::find(stack.begin(), stack.end(), upper), l = std::find(stack.begin(), stack.end(), lower);
    return u != stack.end() && l != stack.end() && u < l;
  }
  // The share of the screen that shows `colour`.
  static double ScreenShare(COLORREF colour) {
    int w = 0, h = 0;
    const std::vector<uint32_t> screen = user::TestDriver::ReadScreen(&w, &h);
    if (screen.empty()) return 0;
    const uint32_t pixel = (static_cast<uint32_t>(GetRValue(colour)) << 16) |
                           (static_cast<uint32_t>(GetGValue(colour)) << 8) | GetBValue(colour);
    return static_cast<double>(std::count(screen.begin(), screen.end(), pixel)) / static_cast<double>(screen.size());
  }

 private:
  std::map<HWND, COLORREF> colours_;
};

// A play window goes full screen as the program's does: a child of the main window taken out of
// it, spread over the screen and made topmost. Then the main window's hover tip (a pop-up it owns)
// shows, which activates it, and hides, which activates the main window again; the display's focus
// goes to the main window; another window is made. The play window covers the screen throughout.
TEST_F(Stacking, ATopmostWindowStaysAboveWhatIsShownOrActivatedAfterIt) {
  const COLORREF grey = RGB(0xD4, 0xD0, 0xC8), red = RGB(200, 0, 0), yellow = RGB(255, 255, 0);
  HWND main = MakeTop(RECT{0, 0, 800, 600});
  HWND play = MakeChild(main, RECT{300, 50, 780, 500}, 1);
  HWND tip = MakeTop(RECT{500, 520, 600, 540}, WS_POPUP, 0, nullptr, main);
  Paint(main, grey);
  Paint(play, red);
  Paint(tip, yellow);
  SetActiveWindow(main);
  driver.PumpUntilIdle();

  const int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
  SetParent(play, nullptr);
  MoveWindow(play, 0, 0, sw, sh, TRUE);
  SetWindowPos(play, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  driver.PumpUntilIdle();
  ASSERT_EQ(GetActiveWindow(), play);
  EXPECT_TRUE(Above(play, main));
  EXPECT_EQ(ScreenShare(red), 1.0);

  // The tip shows (and is activated), then hides (and the main window is activated).
  ShowWindow(tip, SW_SHOW);
  driver.PumpUntilIdle();
  EXPECT_EQ(GetActiveWindow(), tip);
  EXPECT_TRUE(Above(play, tip));
  EXPECT_EQ(ScreenShare(red), 1.0);
  ShowWindow(tip, SW_HIDE);
  driver.PumpUntilIdle();
  EXPECT_EQ(GetActiveWindow(), main);
  EXPECT_TRUE(Above(play, main));
  EXPECT_EQ(ScreenShare(red), 1.0) << "the main window shows over the topmost window";

  // The display's focus on the main window, and a window made after the topmost one.
  user::ScreenActivatedWindow(main);
  HWND other = MakeTop(RECT{100, 100, 300, 300});
  Paint(other, yellow);
  driver.PumpUntilIdle();
  EXPECT_TRUE(Above(play, main));
  EXPECT_TRUE(Above(play, other));
  EXPECT_EQ(ScreenShare(red), 1.0);

  // A topmost window shown later stands above the first.
  HWND upper = MakeTop(RECT{10, 10, 50, 50}, WS_POPUP | WS_VISIBLE, WS_EX_TOPMOST | WS_EX_TOOLWINDOW);
  Paint(upper, yellow);
  driver.PumpUntilIdle();
  EXPECT_TRUE(Above(upper, play));
  DestroyWindow(upper);

  // No longer topmost, the play window goes under the main window once that is activated.
  SetWindowPos(play, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  SetActiveWindow(other);
  SetActiveWindow(main);
  driver.PumpUntilIdle();
  EXPECT_TRUE(Above(main, play));
  EXPECT_GT(ScreenShare(grey), 0.0);

  // Back in the main window as its child again.
  SetParent(play, main);
  MoveWindow(play, 300, 50, 480, 450, TRUE);
  driver.PumpUntilIdle();
  const std::vector<HWND> stack = user::HeadlessStacking();
  EXPECT_EQ(std::find(stack.begin(), stack.end(), play), stack.end());
  EXPECT_TRUE(IsWindowVisible(play));
}

// A page owned by a full-screen topmost window (a quiz over a play) is topmost itself and shows over
// it, whether it was made before or after its owner went topmost; so does a window owned by that page
// (a message box over the quiz). Activating the owner keeps them above it. Once the owner is no
// longer topmost, neither are they, and they still stand above it.
TEST_F(Stacking, OwnedWindowsStandAboveTheirOwnerAndATopmostOwnersAreTopmost) {
  const COLORREF grey = RGB(0xD4, 0xD0, 0xC8), red = RGB(200, 0, 0), blue = RGB(0, 0, 200), green = RGB(0, 160, 0);
  const int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
  HWND main = MakeTop(RECT{0, 0, 800, 600});
  HWND play = MakeTop(RECT{0, 0, sw, sh});
  HWND early = MakeTop(RECT{100, 100, 300, 200}, WS_POPUP, 0, nullptr, play);  // made before full screen
  Paint(main, grey);
  Paint(play, red);
  Paint(early, green);
  SetWindowPos(play, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  const auto topmost = [](HWND h) { return (GetWindowLong(h, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0; };
  EXPECT_TRUE(topmost(early)) << "a window owned by a topmost window is topmost";
  HWND page = MakeTop(RECT{400, 300, 700, 500}, WS_POPUP | WS_CAPTION, 0, nullptr, play);
  Paint(page, blue);
  EXPECT_TRUE(topmost(page));
  ShowWindow(page, SW_SHOW);
  ShowWindow(early, SW_SHOWNA);
  driver.PumpUntilIdle();
  EXPECT_TRUE(Above(page, play)) << "the page stands under its full-screen owner";
  EXPECT_TRUE(Above(early, play));
  EXPECT_GT(ScreenShare(blue), 0.0) << "the page does not show over the full-screen window";
  EXPECT_GT(ScreenShare(green), 0.0);

  // The owner activated (a click on the play) and raised: its pages stay above it.
  SetActiveWindow(play);
  BringWindowToTop(play);
  driver.PumpUntilIdle();
  EXPECT_TRUE(Above(page, play));
  EXPECT_TRUE(Above(early, play));
  EXPECT_GT(ScreenShare(blue), 0.0);

  // A message box's window owned by the page: topmost, above the page.
  HWND box = MakeTop(RECT{450, 350, 650, 450}, WS_POPUP | WS_VISIBLE, 0, nullptr, page);
  Paint(box, grey);
  driver.PumpUntilIdle();
  EXPECT_TRUE(topmost(box));
  EXPECT_TRUE(Above(box, page));
  DestroyWindow(box);

  // No longer topmost: neither are the windows it owns, which stay above it; the main window
  // activated comes over them all.
  SetWindowPos(play, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  driver.PumpUntilIdle();
  EXPECT_FALSE(topmost(play));
  EXPECT_FALSE(topmost(page));
  EXPECT_FALSE(topmost(early));
  EXPECT_TRUE(Above(page, play));
  SetActiveWindow(main);
  driver.PumpUntilIdle();
  EXPECT_TRUE(Above(main, page));
  EXPECT_EQ(ScreenShare(blue), 0.0);

  // A page made topmost on its own stays so, and its owner with it is not pulled along; made not
  // topmost, it takes its topmost owner out of the topmost band too, so that it is never below it.
  SetWindowPos(page, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  EXPECT_TRUE(topmost(page));
  EXPECT_FALSE(topmost(play));
  SetWindowPos(play, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  SetWindowPos(page, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  driver.PumpUntilIdle();
  EXPECT_FALSE(topmost(play));
  EXPECT_TRUE(Above(page, play));
  DestroyWindow(page);
  DestroyWindow(early);
  DestroyWindow(play);
  DestroyWindow(main);
}

// The windows of one case of minimising a main window: a dialog it owns, a tip the dialog owns, a
// page it owns that is hidden, and a window of its own that nobody owns.
struct Family {
  HWND other, main, dialog, tip, page;
};

// The WM_SHOWWINDOW messages a window heard, as (shown, lParam) pairs.
std::vector<std::pair<bool, LPARAM>> ShowMessages(HWND hwnd) {
  std::vector<std::pair<bool, LPARAM>> out;
  for (const Rec& r : Recorder::Get().Records(hwnd, WM_SHOWWINDOW)) out.emplace_back(r.wParam != 0, r.lParam);
  return out;
}

// The headless screen's stacking without the windows not in `keep`.
std::vector<HWND> StackingOf(const std::vector<HWND>& keep) {
  std::vector<HWND> out;
  for (HWND h : user::HeadlessStacking())
    if (std::find(keep.begin(), keep.end(), h) != keep.end()) out.push_back(h);
  return out;
}

void Minimise(HWND h) { ShowWindow(h, SW_MINIMIZE); }
// The screen reports the dialog the main window owns minimised, then the main window.
void MinimiseDialogFirst(HWND main) {
  user::ScreenMinimizedWindow(GetWindow(main, GW_ENABLEDPOPUP));
  user::ScreenMinimizedWindow(main);
}
void Restore(HWND h) { ShowWindow(h, SW_RESTORE); }

// A main window minimised hides the windows it owns, and the windows they own, as Windows hides a
// minimised window's pop-ups (WM_SHOWWINDOW with SW_PARENTCLOSING); restored, it shows again those
// it hid (SW_PARENTOPENING), at their places above it, without giving them the activation. What the
// program does with them meanwhile has the last word. A window nobody owns is left alone. The owner
// of a modal dialog, disabled, cannot take the activation back: the dialog takes it.
TEST_F(Stacking, OwnedWindowsHideWhileTheirOwnerIsMinimisedAndComeBackWithIt) {
  enum { kDialog = 1, kTip = 2, kPage = 4 };
  struct Case {
    const char* name;
    void (*minimise)(HWND main);
    void (*meanwhile)(const Family&);  // what the program (or the screen) does while it is minimised
    void (*restore)(HWND main);
    bool dialogActive;  // the dialog, not the main window, is active when the main window is minimised
    bool modal;         // the main window is disabled under the dialog, as a modal dialog has it
    int shownWhileMinimised;
    int shownAfter;
    int broughtBack;  // the windows the restore shows again (SW_PARENTOPENING)
  };
  const Case cases[] = {
      {"ShowWindow", Minimise, nullptr, Restore, false, false, 0, kDialog | kTip, kDialog | kTip},
      {"the active dialog", Minimise, nullptr, Restore, true, false, 0, kDialog | kTip, kDialog | kTip},
      {"the screen's own minimise and restore, the manager reporting the dialog minimised too",
       user::ScreenMinimizedWindow, [](const Family& f) { user::ScreenMinimizedWindow(f.dialog); },
       user::ScreenRestoredWindow, true, false, 0, kDialog | kTip, kDialog | kTip},
      {"a modal dialog, through the screen", user::ScreenMinimizedWindow, nullptr, user::ScreenRestoredWindow, true,
       true, 0, kDialog | kTip, kDialog | kTip},
      // A manager that iconifies a window's transients with it may report them minimised first.
      {"the manager reporting the dialog minimised before its owner", MinimiseDialogFirst, nullptr,
       user::ScreenRestoredWindow, true, false, 0, kDialog | kTip, kDialog | kTip},
      {"the manager reporting a modal dialog minimised before its owner", MinimiseDialogFirst, nullptr,
       user::ScreenRestoredWindow, true, true, 0, kDialog | kTip, kDialog | kTip},
      {"the system menu's commands", [](HWND h) { SendMessage(h, WM_SYSCOMMAND, SC_MINIMIZE, 0); }, nullptr,
       [](HWND h) { SendMessage(h, WM_SYSCOMMAND, SC_RESTORE, 0); }, false, false, 0, kDialog | kTip, kDialog | kTip},
      {"shown maximised", Minimise, nullptr, [](HWND h) { ShowWindow(h, SW_SHOWMAXIMIZED); }, false, false, 0,
       kDialog | kTip, kDialog | kTip},
      {"a placement shown normal", Minimise, nullptr,
       [](HWND h) {
         WINDOWPLACEMENT wp{};
         wp.length = sizeof wp;
         GetWindowPlacement(h, &wp);
         wp.showCmd = SW_SHOWNORMAL;
         SetWindowPlacement(h, &wp);
       },
       false, false, 0, kDialog | kTip, kDialog | kTip},
      {"the dialog hidden by the program", Minimise, [](const Family& f) { ShowWindow(f.dialog, SW_HIDE); }, Restore,
       false, false, 0, 0, 0},
      {"the dialog hidden by the program's SetWindowPos", Minimise,
       [](const Family& f) {
         SetWindowPos(f.dialog, nullptr, 0, 0, 0, 0,
                      SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
       },
       Restore, false, false, 0, 0, 0},
      {"the tip hidden by the program", Minimise, [](const Family& f) { ShowWindow(f.tip, SW_HIDE); }, Restore, false,
       false, 0, kDialog, kDialog},
      {"the page shown by the program", Minimise, [](const Family& f) { ShowWindow(f.page, SW_SHOWNA); }, Restore,
       false, false, kPage, kDialog | kTip | kPage, kDialog | kTip},
      {"the dialog shown by the program", Minimise, [](const Family& f) { ShowWindow(f.dialog, SW_SHOWNA); }, Restore,
       false, false, kDialog, kDialog | kTip, kTip},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Family f{};
    f.other = MakeTop(RECT{600, 400, 900, 700}, WS_POPUP | WS_VISIBLE | WS_CAPTION);
    f.main = MakeTop(RECT{0, 0, 800, 600}, WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX);
    f.dialog = MakeTop(RECT{100, 100, 400, 300}, WS_POPUP | WS_VISIBLE | WS_CAPTION, 0, nullptr, f.main);
    f.tip = MakeTop(RECT{150, 310, 250, 330}, WS_POPUP | WS_VISIBLE, WS_EX_NOACTIVATE, nullptr, f.dialog);
    f.page = MakeTop(RECT{420, 100, 700, 300}, WS_POPUP | WS_CAPTION, 0, nullptr, f.main);
    SetActiveWindow(c.dialogActive ? f.dialog : f.main);
    if (c.modal) EnableWindow(f.main, FALSE);
    driver.PumpUntilIdle();
    const std::vector<HWND> before = user::HeadlessStacking();
    ASSERT_EQ(before, (std::vector<HWND>{f.tip, f.dialog, f.main, f.other}));
    Recorder::Get().Clear();

    c.minimise(f.main);
    driver.PumpUntilIdle();
    ASSERT_TRUE(IsIconic(f.main));
    EXPECT_FALSE(IsWindowVisible(f.dialog));
    EXPECT_FALSE(IsWindowVisible(f.tip));
    EXPECT_TRUE(IsWindowVisible(f.other));
    const std::vector<std::pair<bool, LPARAM>> closing{{false, SW_PARENTCLOSING}};
    EXPECT_EQ(ShowMessages(f.dialog), closing);
    EXPECT_EQ(ShowMessages(f.tip), closing);
    EXPECT_TRUE(ShowMessages(f.page).empty());
    EXPECT_TRUE(ShowMessages(f.other).empty());
    const HWND active = GetActiveWindow();
    EXPECT_TRUE(active != f.dialog && active != f.tip && active != f.main) << "a hidden window keeps the activation";
    EXPECT_EQ(user::HeadlessStacking(), std::vector<HWND>{f.other});

    if (c.meanwhile) c.meanwhile(f);
    driver.PumpUntilIdle();
    EXPECT_EQ(IsWindowVisible(f.dialog) != FALSE, (c.shownWhileMinimised & kDialog) != 0);
    EXPECT_FALSE(IsIconic(f.dialog));
    EXPECT_EQ(IsWindowVisible(f.tip) != FALSE, (c.shownWhileMinimised & kTip) != 0);
    EXPECT_EQ(IsWindowVisible(f.page) != FALSE, (c.shownWhileMinimised & kPage) != 0);
    Recorder::Get().Clear();

    c.restore(f.main);
    driver.PumpUntilIdle();
    EXPECT_FALSE(IsIconic(f.main));
    EXPECT_FALSE(IsIconic(f.dialog)) << "the dialog came back minimised";
    const HWND activeAfter = c.modal ? f.dialog : f.main;
    EXPECT_EQ(GetActiveWindow(), activeAfter) << "the restored owner is active";
    const std::pair<HWND, int> owned[] = {{f.dialog, kDialog}, {f.tip, kTip}, {f.page, kPage}};
    std::vector<HWND> shown{f.main, f.other};
    for (const auto& [h, bit] : owned) {
      EXPECT_EQ(IsWindowVisible(h) != FALSE, (c.shownAfter & bit) != 0) << bit;
      if (c.shownAfter & bit) shown.push_back(h);
      std::vector<std::pair<bool, LPARAM>> opening;
      if (c.broughtBack & bit) opening.emplace_back(true, SW_PARENTOPENING);
      EXPECT_EQ(ShowMessages(h), opening) << bit;
      if (h == activeAfter) continue;
      for (const Rec& r : Recorder::Get().Records(h, WM_ACTIVATE))
        EXPECT_EQ(LOWORD(r.wParam), WA_INACTIVE) << "a window brought back takes the activation";
    }
    EXPECT_TRUE(ShowMessages(f.other).empty());
    // In their places: the main window over the other one, what it owns above it.
    std::vector<HWND> expected;
    for (HWND h : before)
      if (std::find(shown.begin(), shown.end(), h) != shown.end()) expected.push_back(h);
    EXPECT_EQ(StackingOf(expected), expected);
    if (c.shownAfter & kPage) {
      EXPECT_TRUE(Above(f.page, f.main));
    }

    for (HWND h : {f.tip, f.dialog, f.page, f.main, f.other}) DestroyWindow(h);
  }
}

// Runs the calling thread's messages that are ready, without waiting for other threads.
void PumpOwn() {
  MSG m;
  while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&m);
    DispatchMessage(&m);
  }
}

// A window of another thread that a minimised window owns (the quiz page of a play, whose thread
// takes no messages while the play composes its pictures) is hidden with its owner and comes back
// with it without the caller waiting for that thread: the layer, and so the screen, has it hidden
// and shown again at once, and the page hears WM_SHOWWINDOW with SW_PARENTCLOSING and
// SW_PARENTOPENING when its thread takes its messages again. An active page gives up the activation.
TEST_F(Stacking, AWindowOfABusyThreadHidesAndComesBackWithItsOwnerWithoutHoldingIt) {
  const struct {
    const char* name;
    void (*minimise)(HWND main);
    void (*restore)(HWND main);
    bool pageActive;
  } cases[] = {
      {"ShowWindow", Minimise, Restore, false},
      {"the screen's own minimise and restore, the page active", user::ScreenMinimizedWindow,
       user::ScreenRestoredWindow, true},
      {"the system menu's commands", [](HWND h) { SendMessage(h, WM_SYSCOMMAND, SC_MINIMIZE, 0); },
       [](HWND h) { SendMessage(h, WM_SYSCOMMAND, SC_RESTORE, 0); }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HWND other = MakeTop(RECT{600, 400, 900, 700}, WS_POPUP | WS_VISIBLE | WS_CAPTION);
    HWND main = MakeTop(RECT{0, 0, 800, 600}, WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX);
    WindowThread pages([main] { return MakeTop(RECT{100, 100, 400, 300}, WS_POPUP | WS_CAPTION, 0, nullptr, main); });
    const HWND page = pages.hwnd();
    ShowWindow(page, SW_SHOWNA);
    SetActiveWindow(c.pageActive ? page : main);
    SendMessage(page, WM_NULL, 0, 0);  // it has heard of its activation
    driver.PumpUntilIdle();
    ASSERT_EQ(user::HeadlessStacking(), (std::vector<HWND>{page, main, other}));
    Recorder::Get().Clear();
    {
      ThreadHold hold(pages);
      c.minimise(main);
      PumpOwn();
      EXPECT_TRUE(IsIconic(main));
      EXPECT_FALSE(IsWindowVisible(page));
      EXPECT_EQ(user::HeadlessStacking(), std::vector<HWND>{other});
      EXPECT_NE(GetActiveWindow(), page) << "a hidden page keeps the activation";
      c.restore(main);
      PumpOwn();
      EXPECT_FALSE(IsIconic(main));
      EXPECT_TRUE(IsWindowVisible(page));
      EXPECT_EQ(StackingOf({page, main, other}), (std::vector<HWND>{page, main, other}));
      EXPECT_EQ(GetActiveWindow(), main);
      EXPECT_TRUE(hold.Release()) << "the minimise or the restore waited for the page's thread";
    }
    SendMessage(page, WM_NULL, 0, 0);
    driver.PumpUntilIdle();
    const std::vector<std::pair<bool, LPARAM>> heard{{false, SW_PARENTCLOSING}, {true, SW_PARENTOPENING}};
    EXPECT_EQ(ShowMessages(page), heard);
    EXPECT_TRUE(IsWindowVisible(page));
    EXPECT_EQ(GetActiveWindow(), main);
    pages.Stop();
    DestroyWindow(main);
    DestroyWindow(other);
  }
}

// The windows a minimised main window hid keep waiting to come back through what the program does
// with them and their owners meanwhile: a dialog given another owner comes back at once under a
// shown one, or with the restore of a minimised one (not with its old owner's); a main window the
// program places hidden brings them back when it shows again; a tip whose dialog the program hid
// comes back when the program shows the dialog again. Each comes back above its owner, as it hears
// (SW_PARENTOPENING).
TEST_F(Stacking, WindowsHiddenWithTheirOwnerKeepWaitingThroughWhatTheProgramDoesMeanwhile) {
  struct Windows {
    HWND other, main, dialog, tip;
  };
  enum { kDialog = 1, kTip = 2 };
  const struct {
    const char* name;
    void (*meanwhile)(const Windows&);  // with the main window minimised
    void (*after)(const Windows&);      // what should bring them back
    int shownMeanwhile;
    bool dialogBroughtBack;  // by the layer (SW_PARENTOPENING), not by the program's own hand
    bool ownedByOther;       // the dialog's owner at the end
  } cases[] = {
      {"the dialog given a shown owner",
       [](const Windows& w) { SetWindowLongPtr(w.dialog, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(w.other)); },
       nullptr, kDialog | kTip, true, true},
      {"the dialog given an owner minimised too",
       [](const Windows& w) {
         ShowWindow(w.other, SW_MINIMIZE);
         SetWindowLongPtr(w.dialog, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(w.other));
       },
       [](const Windows& w) {
         ShowWindow(w.main, SW_RESTORE);
         EXPECT_FALSE(IsWindowVisible(w.dialog)) << "the dialog came back with its old owner";
         ShowWindow(w.other, SW_RESTORE);
       },
       0, true, true},
      {"the main window placed hidden, then shown",
       [](const Windows& w) {
         WINDOWPLACEMENT wp{};
         wp.length = sizeof wp;
         GetWindowPlacement(w.main, &wp);
         wp.showCmd = SW_HIDE;
         SetWindowPlacement(w.main, &wp);
       },
       [](const Windows& w) { ShowWindow(w.main, SW_SHOW); }, 0, true, false},
      {"the dialog hidden by the program, shown after the restore",
       [](const Windows& w) { ShowWindow(w.dialog, SW_HIDE); },
       [](const Windows& w) {
         ShowWindow(w.main, SW_RESTORE);
         EXPECT_FALSE(IsWindowVisible(w.tip)) << "the tip came back without its dialog";
         ShowWindow(w.dialog, SW_SHOWNA);
       },
       0, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Windows w{};
    w.other = MakeTop(RECT{600, 400, 900, 700}, WS_POPUP | WS_VISIBLE | WS_CAPTION);
    w.main = MakeTop(RECT{0, 0, 800, 600}, WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX);
    w.dialog = MakeTop(RECT{100, 100, 400, 300}, WS_POPUP | WS_VISIBLE | WS_CAPTION, 0, nullptr, w.main);
    w.tip = MakeTop(RECT{150, 310, 250, 330}, WS_POPUP | WS_VISIBLE, WS_EX_NOACTIVATE, nullptr, w.dialog);
    SetActiveWindow(w.main);
    driver.PumpUntilIdle();
    Recorder::Get().Clear();
    ShowWindow(w.main, SW_MINIMIZE);
    ASSERT_FALSE(IsWindowVisible(w.dialog));
    ASSERT_FALSE(IsWindowVisible(w.tip));

    c.meanwhile(w);
    driver.PumpUntilIdle();
    EXPECT_EQ(IsWindowVisible(w.dialog) != FALSE, (c.shownMeanwhile & kDialog) != 0);
    EXPECT_EQ(IsWindowVisible(w.tip) != FALSE, (c.shownMeanwhile & kTip) != 0);
    if (c.after) c.after(w);
    driver.PumpUntilIdle();
    EXPECT_TRUE(IsWindowVisible(w.dialog));
    EXPECT_TRUE(IsWindowVisible(w.tip));
    const std::vector<std::pair<bool, LPARAM>> closing{{false, SW_PARENTCLOSING}};
    const std::vector<std::pair<bool, LPARAM>> broughtBack{{false, SW_PARENTCLOSING}, {true, SW_PARENTOPENING}};
    EXPECT_EQ(ShowMessages(w.tip), broughtBack);
    if (c.dialogBroughtBack) {
      EXPECT_EQ(ShowMessages(w.dialog), broughtBack);
    }
    const HWND owner = c.ownedByOther ? w.other : w.main;
    EXPECT_EQ(GetWindow(w.dialog, GW_OWNER), owner);
    EXPECT_EQ(StackingOf({w.tip, w.dialog, owner}), (std::vector<HWND>{w.tip, w.dialog, owner}));
    for (HWND h : {w.tip, w.dialog, w.main, w.other}) DestroyWindow(h);
  }
}

// A dialog minimised on its own hides its tip; with the main window minimised and restored, the
// dialog comes back minimised and its tip waits for the dialog's own restore.
TEST_F(Stacking, AWindowBelowAnOwnerStillMinimisedWaitsForThatOwner) {
  HWND main = MakeTop(RECT{0, 0, 800, 600}, WS_POPUP | WS_VISIBLE | WS_CAPTION);
  HWND dialog = MakeTop(RECT{100, 100, 400, 300}, WS_POPUP | WS_VISIBLE | WS_CAPTION, 0, nullptr, main);
  HWND tip = MakeTop(RECT{150, 310, 250, 330}, WS_POPUP | WS_VISIBLE, WS_EX_NOACTIVATE, nullptr, dialog);
  ShowWindow(dialog, SW_MINIMIZE);
  EXPECT_FALSE(IsWindowVisible(tip));
  ShowWindow(main, SW_MINIMIZE);
  EXPECT_FALSE(IsWindowVisible(dialog));
  ShowWindow(main, SW_RESTORE);
  EXPECT_TRUE(IsWindowVisible(dialog));
  EXPECT_TRUE(IsIconic(dialog));
  EXPECT_FALSE(IsWindowVisible(tip));
  ShowWindow(dialog, SW_RESTORE);
  EXPECT_TRUE(IsWindowVisible(tip));
  driver.PumpUntilIdle();
  EXPECT_EQ(user::HeadlessStacking(), (std::vector<HWND>{tip, dialog, main}));
  for (HWND h : {tip, dialog, main}) DestroyWindow(h);
}

}  // namespace
