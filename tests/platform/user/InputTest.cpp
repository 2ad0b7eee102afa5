// Input: mouse messages and their coordinates, capture, double clicks, tracking, the wheel,
// cursors, moving by the caption, focus and activation, disabled windows, keys and the dialog
// keyboard interface.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/user/Input.h"
#include "platform/user/Screen.h"
#include "tests/support/UserTestSupport.h"

using namespace usertest;
using namespace std::chrono_literals;

namespace {

class Input : public UserTest {
 protected:
  std::vector<Rec> Mouse(HWND h) {
    std::vector<Rec> out;
    for (const Rec& r : Recorder::Get().Log())
      if (r.hwnd == h && ((r.msg >= WM_MOUSEFIRST && r.msg <= WM_MOUSELAST) ||
                          (r.msg >= WM_NCMOUSEMOVE && r.msg <= WM_NCMBUTTONDBLCLK)))
        out.push_back(r);
    return out;
  }
};

TEST_F(Input, ClicksArriveInClientCoordinatesWithKeyFlags) {
  HWND top = MakeTop(RECT{100, 100, 300, 200});
  HWND child = MakeChild(top, RECT{10, 10, 60, 40}, 1);
  driver.PumpUntilIdle();
  Recorder::Get().Clear();
  driver.Click(child, POINT{20, 15});
  driver.PumpUntilIdle();
  auto mouse = Mouse(child);
  ASSERT_EQ(mouse.size(), 3u);
  EXPECT_EQ(mouse[0].msg, static_cast<UINT>(WM_MOUSEMOVE));
  EXPECT_EQ(mouse[1].msg, static_cast<UINT>(WM_LBUTTONDOWN));
  EXPECT_EQ(mouse[1].wParam, static_cast<WPARAM>(MK_LBUTTON));
  EXPECT_EQ(GET_X_LPARAM(mouse[1].lParam), 20);
  EXPECT_EQ(GET_Y_LPARAM(mouse[1].lParam), 15);
  EXPECT_EQ(mouse[2].msg, static_cast<UINT>(WM_LBUTTONUP));
  EXPECT_EQ(mouse[2].wParam, 0u);
  // Before each mouse message: the hit test (screen coordinates) and the cursor question.
  auto hits = Recorder::Get().Records(child, WM_NCHITTEST);
  ASSERT_FALSE(hits.empty());
  EXPECT_EQ(GET_X_LPARAM(hits[0].lParam), 100 + 10 + 20);
  auto cursors = Recorder::Get().Records(child, WM_SETCURSOR);
  ASSERT_EQ(cursors.size(), 3u);
  EXPECT_EQ(LOWORD(cursors[1].lParam), HTCLIENT);
  EXPECT_EQ(HIWORD(cursors[1].lParam), WM_LBUTTONDOWN);
  EXPECT_TRUE(Mouse(top).empty());
  // The parent hears the cursor question first (the default handling asks it).
  EXPECT_EQ(Recorder::Get().Records(top, WM_SETCURSOR).size(), 3u);
  EXPECT_EQ(GetCursor(), LoadCursor(nullptr, IDC_ARROW));  // the class cursor

  Recorder::Get().Clear();
  driver.Click(child, POINT{5, 5}, WM_RBUTTONDOWN);
  driver.PumpUntilIdle();
  auto right = Mouse(child);
  ASSERT_EQ(right.size(), 3u);
  EXPECT_EQ(right[1].msg, static_cast<UINT>(WM_RBUTTONDOWN));
  EXPECT_EQ(right[1].wParam, static_cast<WPARAM>(MK_RBUTTON));
  // The right button's release asks for a context menu, which a child passes to its parent.
  EXPECT_EQ(Recorder::Get().Records(child, WM_CONTEXTMENU).size(), 1u);
  EXPECT_EQ(Recorder::Get().Records(top, WM_CONTEXTMENU).size(), 1u);
}

TEST_F(Input, ShiftAndControlShowInTheKeyFlags) {
  HWND top = MakeTop(RECT{100, 100, 300, 200});
  driver.PumpUntilIdle();
  driver.KeyDown(VK_CONTROL);
  driver.Click(top, POINT{5, 5});
  driver.KeyUp(VK_CONTROL);
  driver.PumpUntilIdle();
  auto downs = Recorder::Get().Records(top, WM_LBUTTONDOWN);
  ASSERT_EQ(downs.size(), 1u);
  EXPECT_EQ(downs[0].wParam, static_cast<WPARAM>(MK_LBUTTON | MK_CONTROL));
}

TEST_F(Input, TheCaptureOwnerGetsTheMouseEverywhere) {
  HWND a = MakeTop(RECT{0, 0, 100, 100});
  HWND b = MakeTop(RECT{200, 0, 300, 100});
  Recorder::Get().SetHandler([&](HWND hwnd, UINT msg, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (hwnd == a && msg == WM_LBUTTONDOWN) SetCapture(a);
    if (hwnd == a && msg == WM_LBUTTONUP) ReleaseCapture();
    return std::nullopt;
  });
  driver.PumpUntilIdle();
  Recorder::Get().Clear();
  driver.MouseMove(a, POINT{50, 50});
  driver.MouseDown(a, POINT{50, 50});
  driver.PumpUntilIdle();
  EXPECT_EQ(GetCapture(), a);
  driver.MouseMove(nullptr, POINT{250, 50});  // over b
  driver.PumpUntilIdle();
  driver.MouseMove(nullptr, POINT{-30, 150});  // off every window
  driver.PumpUntilIdle();
  EXPECT_TRUE(Mouse(b).empty());
  auto moves = Recorder::Get().Records(a, WM_MOUSEMOVE);
  ASSERT_EQ(moves.size(), 3u);
  EXPECT_EQ(GET_X_LPARAM(moves[1].lParam), 250);
  EXPECT_EQ(GET_X_LPARAM(moves[2].lParam), -30);  // client coordinates, negative outside
  EXPECT_EQ(GET_Y_LPARAM(moves[2].lParam), 150);
  EXPECT_EQ(moves[1].wParam, static_cast<WPARAM>(MK_LBUTTON));
  driver.MouseUp(nullptr, POINT{250, 50});
  driver.PumpUntilIdle();
  EXPECT_EQ(Recorder::Get().Records(a, WM_LBUTTONUP).size(), 1u);  // released outside, still to a
  EXPECT_EQ(GetCapture(), nullptr);
  auto changed = Recorder::Get().Records(a, WM_CAPTURECHANGED);
  ASSERT_EQ(changed.size(), 1u);
  EXPECT_EQ(changed[0].lParam, 0);
  driver.MouseMove(nullptr, POINT{260, 50});
  driver.PumpUntilIdle();
  EXPECT_EQ(Recorder::Get().Records(b, WM_MOUSEMOVE).size(), 1u);  // free again

  // Taking the capture away tells the old owner who has it now.
  SetCapture(a);
  Recorder::Get().Clear();
  EXPECT_EQ(SetCapture(b), a);
  auto lost = Recorder::Get().Records(a, WM_CAPTURECHANGED);
  ASSERT_EQ(lost.size(), 1u);
  EXPECT_EQ(reinterpret_cast<HWND>(lost[0].lParam), b);
  ReleaseCapture();
}

TEST_F(Input, DoubleClicks) {
  struct Case {
    const char* name;
    bool dblClass;
    DWORD gap;
    int dx;
    UINT secondButton;
    UINT expected;
  } cases[] = {
      {"quick and still", true, 100, 0, WM_LBUTTONDOWN, WM_LBUTTONDBLCLK},
      {"right button", true, 100, 0, WM_RBUTTONDOWN, WM_RBUTTONDOWN},
      {"at the time limit", true, 500, 0, WM_LBUTTONDOWN, WM_LBUTTONDBLCLK},
      {"too slow", true, 501, 0, WM_LBUTTONDOWN, WM_LBUTTONDOWN},
      {"moved two pixels", true, 100, 2, WM_LBUTTONDOWN, WM_LBUTTONDBLCLK},
      {"moved three pixels", true, 100, 3, WM_LBUTTONDOWN, WM_LBUTTONDOWN},
      {"class without CS_DBLCLKS", false, 100, 0, WM_LBUTTONDOWN, WM_LBUTTONDOWN},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HWND h = MakeTop(RECT{100, 100, 300, 300}, WS_POPUP | WS_VISIBLE, 0, c.dblClass ? RecDblClass() : RecClass());
    driver.PumpUntilIdle();
    driver.AdvanceTime(1000);
    driver.Click(h, POINT{50, 50});
    driver.AdvanceTime(c.gap);
    POINT second{50 + c.dx, 50};
    driver.Click(h, second, c.secondButton);
    driver.PumpUntilIdle();
    std::vector<UINT> downs;
    for (const Rec& r : Mouse(h))
      if (r.msg != WM_MOUSEMOVE && r.msg != WM_LBUTTONUP && r.msg != WM_RBUTTONUP) downs.push_back(r.msg);
    ASSERT_EQ(downs.size(), 2u);
    EXPECT_EQ(downs[0], static_cast<UINT>(WM_LBUTTONDOWN));
    EXPECT_EQ(downs[1], c.expected);
    DestroyWindow(h);
    Recorder::Get().Clear();
  }
  // A third quick click starts again.
  HWND h = MakeTop(RECT{100, 100, 300, 300}, WS_POPUP | WS_VISIBLE, 0, RecDblClass());
  driver.PumpUntilIdle();
  driver.AdvanceTime(1000);
  driver.DoubleClick(h, POINT{10, 10});
  driver.AdvanceTime(50);
  driver.Click(h, POINT{10, 10});
  driver.PumpUntilIdle();
  EXPECT_EQ(Recorder::Get().Messages(h, {WM_LBUTTONDOWN, WM_LBUTTONDBLCLK}),
            (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONDBLCLK, WM_LBUTTONDOWN}));
}

TEST_F(Input, ADoubleClickOnTheCaptionMaximises) {
  HWND h = MakeTop(RECT{100, 100, 500, 400}, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  driver.PumpUntilIdle();
  driver.AdvanceTime(1000);
  driver.DoubleClick(nullptr, POINT{200, 100 + 4 + 5});
  driver.PumpUntilIdle();
  EXPECT_TRUE(Contains(Recorder::Get().Messages(h), WM_NCLBUTTONDBLCLK));
  EXPECT_TRUE(IsZoomed(h));
}

TEST_F(Input, MouseLeaveWhenTheCursorGoes) {
  HWND a = MakeTop(RECT{0, 0, 100, 100});
  HWND child = MakeChild(a, RECT{60, 60, 90, 90}, 1);
  driver.PumpUntilIdle();
  driver.MouseMove(a, POINT{10, 10});
  driver.PumpUntilIdle();
  TRACKMOUSEEVENT tme{sizeof tme, TME_LEAVE, a, 0};
  ASSERT_TRUE(TrackMouseEvent(&tme));
  TRACKMOUSEEVENT query{sizeof query, TME_QUERY, nullptr, 0};
  TrackMouseEvent(&query);
  EXPECT_EQ(query.hwndTrack, a);
  EXPECT_TRUE(query.dwFlags & TME_LEAVE);
  Recorder::Get().Clear();
  driver.MouseMove(a, POINT{20, 20});  // still inside
  driver.PumpUntilIdle();
  EXPECT_FALSE(Contains(Recorder::Get().Messages(a), WM_MOUSELEAVE));
  driver.MouseMove(nullptr, POINT{500, 500});
  driver.PumpUntilIdle();
  driver.MouseMove(nullptr, POINT{510, 500});
  driver.PumpUntilIdle();
  EXPECT_EQ(Recorder::Get().Records(a, WM_MOUSELEAVE).size(), 1u);  // once: the tracking ended

  // Moving onto a child leaves the parent.
  driver.MouseMove(a, POINT{10, 10});
  driver.PumpUntilIdle();
  TrackMouseEvent(&tme);
  Recorder::Get().Clear();
  driver.MouseMove(child, POINT{5, 5});
  driver.PumpUntilIdle();
  EXPECT_EQ(Recorder::Get().Records(a, WM_MOUSELEAVE).size(), 1u);

  // Tracking while the cursor is elsewhere reports the leave at once.
  Recorder::Get().Clear();
  driver.MouseMove(nullptr, POINT{500, 500});
  driver.PumpUntilIdle();
  EXPECT_TRUE(TrackMouseEvent(&tme));
  driver.PumpUntilIdle();
  EXPECT_EQ(Recorder::Get().Records(a, WM_MOUSELEAVE).size(), 1u);

  // Cancelled tracking stays silent.
  driver.MouseMove(a, POINT{10, 10});
  driver.PumpUntilIdle();
  TrackMouseEvent(&tme);
  TRACKMOUSEEVENT cancel{sizeof cancel, TME_LEAVE | TME_CANCEL, a, 0};
  TrackMouseEvent(&cancel);
  Recorder::Get().Clear();
  driver.MouseMove(nullptr, POINT{500, 500});
  driver.PumpUntilIdle();
  EXPECT_FALSE(Contains(Recorder::Get().Messages(a), WM_MOUSELEAVE));
}

TEST_F(Input, MouseHoverAfterTheCursorRests) {
  HWND a = MakeTop(RECT{0, 0, 100, 100});
  driver.PumpUntilIdle();
  driver.MouseMove(a, POINT{30, 40});
  driver.PumpUntilIdle();
  // The bitmap slider's tracking: hover and leave, with a hover time of 1 ms.
  TRACKMOUSEEVENT tme{sizeof tme, TME_HOVER | TME_LEAVE, a, 1};
  driver.UseManualTimers();
  ASSERT_TRUE(TrackMouseEvent(&tme));
  driver.PumpUntilIdle();
  EXPECT_TRUE(Recorder::Get().Records(a, WM_MOUSEHOVER).empty());  // not before the hover time
  driver.AdvanceTimers(1);
  auto hovers = Recorder::Get().Records(a, WM_MOUSEHOVER);
  ASSERT_EQ(hovers.size(), 1u);
  EXPECT_EQ(GET_X_LPARAM(hovers[0].lParam), 30);
  EXPECT_EQ(GET_Y_LPARAM(hovers[0].lParam), 40);
  // The leave tracking goes on after the hover.
  driver.MouseMove(nullptr, POINT{500, 500});
  driver.PumpUntilIdle();
  EXPECT_EQ(Recorder::Get().Records(a, WM_MOUSELEAVE).size(), 1u);
}

TEST_F(Input, TheWheelGoesToTheFocusAndBubblesUp) {
  HWND top = MakeTop(RECT{0, 0, 300, 300});
  HWND list = MakeChild(top, RECT{10, 10, 100, 100}, 1);
  HWND other = MakeChild(top, RECT{150, 10, 250, 100}, 2);
  SetFocus(list);
  driver.PumpUntilIdle();
  Recorder::Get().Clear();
  driver.Wheel(other, POINT{5, 5}, -WHEEL_DELTA);  // over another child: still to the focus
  driver.PumpUntilIdle();
  auto wheels = Recorder::Get().Records(list, WM_MOUSEWHEEL);
  ASSERT_EQ(wheels.size(), 1u);
  EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(wheels[0].wParam), -WHEEL_DELTA);
  EXPECT_EQ(GET_X_LPARAM(wheels[0].lParam), 150 + 5);  // screen coordinates
  EXPECT_TRUE(Recorder::Get().Records(other, WM_MOUSEWHEEL).empty());
  EXPECT_EQ(Recorder::Get().Records(top, WM_MOUSEWHEEL).size(), 1u);  // passed up by default
  // A window that swallows it stops it there.
  Recorder::Get().SetHandler([&](HWND hwnd, UINT msg, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (hwnd == list && msg == WM_MOUSEWHEEL) return TRUE;
    return std::nullopt;
  });
  Recorder::Get().Clear();
  driver.Wheel(list, POINT{5, 5}, WHEEL_DELTA);
  driver.PumpUntilIdle();
  EXPECT_TRUE(Recorder::Get().Records(top, WM_MOUSEWHEEL).empty());
}

TEST_F(Input, AWindowCanSetItsOwnCursor) {
  HWND top = MakeTop(RECT{0, 0, 300, 300});
  HWND link = MakeChild(top, RECT{10, 10, 100, 30}, 1);
  HCURSOR hand = LoadCursor(nullptr, IDC_HAND);
  ASSERT_TRUE(hand);
  EXPECT_NE(hand, LoadCursor(nullptr, IDC_ARROW));
  EXPECT_EQ(LoadCursor(nullptr, IDC_SIZEWE), LoadCursor(nullptr, IDC_SIZEWE));
  EXPECT_EQ(LoadCursor(nullptr, MAKEINTRESOURCE(1)), nullptr);
  Recorder::Get().SetHandler([&](HWND hwnd, UINT msg, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (hwnd == link && msg == WM_SETCURSOR) {
      SetCursor(hand);
      return TRUE;
    }
    return std::nullopt;
  });
  driver.MouseMove(link, POINT{5, 5});
  driver.PumpUntilIdle();
  EXPECT_EQ(GetCursor(), hand);
  driver.MouseMove(top, POINT{200, 200});
  driver.PumpUntilIdle();
  EXPECT_EQ(GetCursor(), LoadCursor(nullptr, IDC_ARROW));
}

TEST_F(Input, DraggingByTheCaptionMovesTheWindow) {
  HWND dlg = MakeTop(RECT{100, 100, 400, 300});
  HWND button = MakeChild(dlg, RECT{250, 2, 266, 18}, 61002);
  std::vector<HWND> captureDuringMove;
  // The skinned dialogs' caption test: client points above y 34 are the caption.
  Recorder::Get().SetHandler([&](HWND hwnd, UINT msg, WPARAM, LPARAM lParam) -> std::optional<LRESULT> {
    if (hwnd == dlg && msg == WM_NCHITTEST) {
      POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      ScreenToClient(dlg, &p);
      LRESULT def = DefWindowProc(hwnd, msg, 0, lParam);
      return (def == HTCLIENT && p.y < 34) ? HTCAPTION : def;
    }
    if (hwnd == dlg && msg == WM_MOVE) captureDuringMove.push_back(GetCapture());
    return std::nullopt;
  });
  driver.PumpUntilIdle();
  Recorder::Get().Clear();
  driver.MouseMove(dlg, POINT{50, 10});
  driver.MouseDown(dlg, POINT{50, 10});
  driver.PumpUntilIdle();
  driver.MouseMove(nullptr, POINT{100 + 50 + 30, 100 + 10 + 40});
  driver.PumpUntilIdle();
  driver.MouseUp(nullptr, POINT{100 + 50 + 30, 100 + 10 + 40});
  driver.PumpUntilIdle();
  RECT r;
  GetWindowRect(dlg, &r);
  EXPECT_EQ(r.left, 130);
  EXPECT_EQ(r.top, 140);
  auto msgs = Recorder::Get().Messages(
      dlg, {WM_NCLBUTTONDOWN, WM_SYSCOMMAND, WM_ENTERSIZEMOVE, WM_MOVE, WM_EXITSIZEMOVE, WM_MOUSEMOVE, WM_LBUTTONUP});
  EXPECT_EQ(msgs, (std::vector<UINT>{WM_NCLBUTTONDOWN, WM_SYSCOMMAND, WM_ENTERSIZEMOVE, WM_MOVE, WM_EXITSIZEMOVE}));
  auto sys = Recorder::Get().Records(dlg, WM_SYSCOMMAND);
  EXPECT_EQ(sys[0].wParam & 0xFFF0, static_cast<WPARAM>(SC_MOVE));
  ASSERT_FALSE(captureDuringMove.empty());
  EXPECT_EQ(captureDuringMove[0], dlg);
  EXPECT_EQ(GetCapture(), nullptr);
  // The title-bar buttons in the caption band still take their clicks.
  Recorder::Get().Clear();
  driver.Click(button, POINT{5, 5});
  driver.PumpUntilIdle();
  EXPECT_EQ(Recorder::Get().Records(button, WM_LBUTTONDOWN).size(), 1u);
  GetWindowRect(dlg, &r);
  EXPECT_EQ(r.left, 130);
}

TEST_F(Input, FocusAndActivationMessages) {
  HWND a = MakeTop(RECT{0, 0, 100, 100});
  HWND aChild = MakeChild(a, RECT{10, 10, 50, 50}, 1);
  HWND b = MakeTop(RECT{200, 0, 300, 100});
  SetActiveWindow(a);
  SetFocus(aChild);
  driver.PumpUntilIdle();
  Recorder::Get().Clear();
  driver.Click(b, POINT{10, 10});
  driver.PumpUntilIdle();
  std::vector<std::pair<HWND, UINT>> seen;
  for (const Rec& r : Recorder::Get().Log())
    if (r.msg == WM_NCACTIVATE || r.msg == WM_ACTIVATE || r.msg == WM_SETFOCUS || r.msg == WM_KILLFOCUS ||
        r.msg == WM_MOUSEACTIVATE || r.msg == WM_LBUTTONDOWN)
      seen.emplace_back(r.hwnd, r.msg);
  std::vector<std::pair<HWND, UINT>> expected{{b, WM_MOUSEACTIVATE},  {a, WM_NCACTIVATE}, {a, WM_ACTIVATE},
                                              {aChild, WM_KILLFOCUS}, {b, WM_NCACTIVATE}, {b, WM_ACTIVATE},
                                              {b, WM_SETFOCUS},       {b, WM_LBUTTONDOWN}};
  EXPECT_EQ(seen, expected);
  auto act = Recorder::Get().Records(b, WM_ACTIVATE);
  EXPECT_EQ(LOWORD(act[0].wParam), WA_CLICKACTIVE);
  EXPECT_EQ(reinterpret_cast<HWND>(act[0].lParam), a);
  auto deact = Recorder::Get().Records(a, WM_ACTIVATE);
  EXPECT_EQ(LOWORD(deact[0].wParam), WA_INACTIVE);
  EXPECT_EQ(reinterpret_cast<HWND>(deact[0].lParam), b);
  EXPECT_EQ(GetActiveWindow(), b);
  EXPECT_EQ(GetForegroundWindow(), b);
  EXPECT_EQ(GetFocus(), b);
  EXPECT_EQ(GetTopWindow(nullptr), b);  // activation raises

  // Focus on a child of an inactive window activates that window first.
  Recorder::Get().Clear();
  EXPECT_EQ(SetFocus(aChild), b);
  EXPECT_EQ(GetActiveWindow(), a);
  EXPECT_EQ(GetFocus(), aChild);
  auto sets = Recorder::Get().Records(aChild, WM_SETFOCUS);
  ASSERT_EQ(sets.size(), 1u);
  EXPECT_EQ(reinterpret_cast<HWND>(sets[0].wParam), a);
  EXPECT_EQ(Recorder::Get().Records(b, WM_ACTIVATE).size(), 1u);
  EXPECT_TRUE(SetForegroundWindow(b));
  EXPECT_EQ(GetActiveWindow(), b);
  // Destroying the active window hands activation on.
  DestroyWindow(b);
  EXPECT_EQ(GetActiveWindow(), a);
}

// The display's focus moving between the program's windows, as a display without a window manager
// moves it when a menu's window comes and goes: a window that never activates (a menu) does not
// become the active one, and a window that does keeps the windows it owns above it on the screen.
TEST_F(Input, TheDisplaysFocusKeepsMenusInactiveAndOwnedWindowsAboveTheirOwner) {
  HWND owner = MakeTop(RECT{0, 0, 400, 300});
  HWND other = MakeTop(RECT{500, 0, 700, 200});
  HWND menu = MakeTop(RECT{20, 20, 120, 140}, WS_POPUP | WS_VISIBLE,
                      WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, nullptr, owner);
  SetActiveWindow(owner);
  driver.PumpUntilIdle();
  const auto above = [](HWND upper, HWND lower) {
    const std::vector<HWND> stack = user::HeadlessStacking();
    const auto u = std::find(stack.begin(), stack.end(), upper), l = std::find(stack.begin(), stack.end(), lower);
    return u != stack.end() && l != stack.end() && u < l;
  };
  EXPECT_TRUE(above(menu, owner));

  // The focus on the menu's window: the owner stays active.
  user::ScreenActivatedWindow(menu);
  driver.PumpUntilIdle();
  EXPECT_EQ(GetActiveWindow(), owner);
  EXPECT_TRUE(above(menu, owner));

  // Another window active, then the owner again: its menu is raised with it and stays above it.
  user::ScreenActivatedWindow(other);
  driver.PumpUntilIdle();
  ASSERT_EQ(GetActiveWindow(), other);
  user::ScreenActivatedWindow(owner);
  driver.PumpUntilIdle();
  EXPECT_EQ(GetActiveWindow(), owner);
  EXPECT_TRUE(above(menu, owner));
  EXPECT_TRUE(above(owner, other));
}

// The display's focus on a window the program has hidden since, reported late (a busy machine reads
// the focus a manager gave a dialog as it was shown after the dialog went): the window stays hidden
// and inactive, and the activation stays where the hide left it. (Activating it would also send it
// messages: a window of a thread that no longer takes them would hold the caller.)
TEST_F(Input, TheDisplaysLateFocusOnAHiddenWindowLeavesTheActivationAlone) {
  HWND owner = MakeTop(RECT{0, 0, 400, 300});
  HWND page = MakeTop(RECT{20, 20, 220, 140}, WS_POPUP | WS_VISIBLE, 0, nullptr, owner);
  SetActiveWindow(page);
  driver.PumpUntilIdle();
  ASSERT_EQ(GetActiveWindow(), page);
  ShowWindow(page, SW_HIDE);
  driver.PumpUntilIdle();
  ASSERT_EQ(GetActiveWindow(), owner);
  Recorder::Get().Clear();
  user::ScreenActivatedWindow(page);
  driver.PumpUntilIdle();
  EXPECT_EQ(GetActiveWindow(), owner);
  EXPECT_FALSE(IsWindowVisible(page));
  EXPECT_TRUE(Recorder::Get().Records(page, WM_ACTIVATE).empty());
}

// The active window belongs to a thread that takes no messages for now (a play composing its
// pictures, which owns the quiz page): another window is activated, and the caller goes on at once;
// the window that lost the activation hears of it when its thread takes its messages again.
TEST_F(Input, AWindowOfABusyThreadLosesTheActivationWithoutHoldingTheCaller) {
  HWND mine = MakeTop(RECT{0, 0, 300, 200});
  // Made hidden, so that its making activates nothing while this thread waits for it.
  WindowThread other([] { return MakeTop(RECT{400, 0, 600, 200}, WS_POPUP); });
  const HWND theirs = other.hwnd();
  ShowWindow(theirs, SW_SHOWNA);
  user::ScreenActivatedWindow(theirs);
  ASSERT_EQ(GetActiveWindow(), theirs);
  SendMessage(theirs, WM_NULL, 0, 0);
  ThreadHold hold(other);
  Recorder::Get().Clear();
  user::ScreenActivatedWindow(mine);
  EXPECT_EQ(GetActiveWindow(), mine);
  EXPECT_TRUE(hold.Release()) << "the activation waited for the thread that took no messages";
  // Its thread free again, the window hears that it lost the activation.
  SendMessage(theirs, WM_NULL, 0, 0);
  const std::vector<Rec> lost = Recorder::Get().Records(theirs, WM_ACTIVATE);
  ASSERT_EQ(lost.size(), 1u);
  EXPECT_EQ(LOWORD(lost[0].wParam), WA_INACTIVE);
}

// The display focuses a page of another thread (the quiz page of a play) whose thread takes no
// messages (the play composing its pictures): the activation does not wait for that thread, whether
// the page stays shown or its own thread hides it while the activation is made (after it was seen
// shown: here as the window that loses the activation hears of it). A page hidden so does not keep
// the activation, and its thread, free again, takes nothing back from what it hears late; a page
// that stays shown takes the focus then.
TEST_F(Input, TheDisplaysFocusOnAWindowOfABusyThreadDoesNotHoldTheCaller) {
  const struct {
    const char* name;
    bool hiddenMeanwhile;
  } cases[] = {{"the page stays shown", false}, {"its thread hides the page meanwhile", true}};
  constexpr UINT kHide = WM_USER + 78;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HWND mine = MakeTop(RECT{0, 0, 300, 200});
    WindowThread other([mine] { return MakeTop(RECT{20, 20, 220, 140}, WS_POPUP, 0, nullptr, mine); });
    const HWND page = other.hwnd();
    ShowWindow(page, SW_SHOWNA);
    SetActiveWindow(mine);
    driver.PumpUntilIdle();
    ASSERT_EQ(GetActiveWindow(), mine);
    ASSERT_EQ(GetFocus(), mine);
    std::unique_ptr<ThreadHold> hold;
    bool armed = c.hiddenMeanwhile;
    Recorder::Get().SetHandler([&](HWND h, UINT msg, WPARAM wParam, LPARAM) -> std::optional<LRESULT> {
      if (h == page && msg == kHide) {
        ShowWindow(page, SW_HIDE);
        return 0;
      }
      if (h == mine && msg == WM_NCACTIVATE && !wParam && armed) {
        armed = false;
        SendMessage(page, kHide, 0, 0);
        hold = std::make_unique<ThreadHold>(other);
      }
      return std::nullopt;
    });
    if (!c.hiddenMeanwhile) hold = std::make_unique<ThreadHold>(other);
    user::ScreenActivatedWindow(page);
    ASSERT_TRUE(hold);
    const HWND active = GetActiveWindow(), focus = GetFocus();
    EXPECT_TRUE(hold->Release()) << "the activation waited for the thread that took no messages";
    EXPECT_EQ(active, c.hiddenMeanwhile ? mine : page);
    EXPECT_EQ(IsWindowVisible(page) != FALSE, !c.hiddenMeanwhile);
    if (c.hiddenMeanwhile) {
      EXPECT_EQ(focus, mine);
    }
    // Its thread free again, the page hears what it missed.
    SendMessage(page, WM_NULL, 0, 0);
    driver.PumpUntilIdle();
    EXPECT_EQ(GetActiveWindow(), c.hiddenMeanwhile ? mine : page);
    EXPECT_EQ(GetFocus(), c.hiddenMeanwhile ? mine : page);
    Recorder::Get().SetHandler(nullptr);
    other.Stop();
    DestroyWindow(mine);
  }
}

// A window of another thread is given the activation back while it still hears, on its own thread,
// that it lost it: its thread takes its messages inside its WM_NCACTIVATE (here through a message
// it sends to this thread, whose window activates it again), and hears there that it is active.
// Once its WM_NCACTIVATE is through it is not told after all that it is inactive: the last
// WM_ACTIVATE it heard says active, as it is.
TEST_F(Input, AWindowActivatedAgainWhileItHearsItLostTheActivationIsNotToldItIsInactive) {
  constexpr UINT kActivateMine = WM_USER + 81, kActivatePage = WM_USER + 82;
  HWND mine = MakeTop(RECT{0, 0, 300, 200});
  WindowThread other([mine] { return MakeTop(RECT{20, 20, 220, 140}, WS_POPUP, 0, nullptr, mine); });
  const HWND page = other.hwnd();
  ShowWindow(page, SW_SHOWNA);
  std::atomic<bool> armed{false};
  Recorder::Get().SetHandler([&](HWND h, UINT msg, WPARAM wParam, LPARAM) -> std::optional<LRESULT> {
    if (h == page && msg == kActivateMine) {
      SetActiveWindow(mine);
      return 0;
    }
    if (h == mine && msg == kActivatePage) {
      SetActiveWindow(page);
      return 0;
    }
    if (h == page && msg == WM_NCACTIVATE && !wParam && armed.exchange(false)) {
      SendMessage(mine, kActivatePage, 0, 0);
      MSG m;
      PeekMessage(&m, nullptr, 0, 0, PM_NOREMOVE);  // takes what was sent to this thread meanwhile
    }
    return std::nullopt;
  });
  SetActiveWindow(page);
  SendMessage(page, WM_NULL, 0, 0);
  ASSERT_EQ(GetActiveWindow(), page);
  Recorder::Get().Clear();

  // The page's own thread activates `mine`; the page hears at once that it lost the activation.
  armed = true;
  SendMessage(page, kActivateMine, 0, 0);
  SendMessage(page, WM_NULL, 0, 0);
  driver.PumpUntilIdle();
  EXPECT_FALSE(armed) << "the page did not hear that it lost the activation";
  EXPECT_EQ(GetActiveWindow(), page);
  EXPECT_EQ(GetFocus(), page);
  const std::vector<Rec> heard = Recorder::Get().Records(page, WM_ACTIVATE);
  ASSERT_FALSE(heard.empty());
  EXPECT_NE(LOWORD(heard.back().wParam), WA_INACTIVE) << "the active page was last told that it is inactive";
  Recorder::Get().SetHandler(nullptr);
  other.Stop();
  DestroyWindow(mine);
}

TEST_F(Input, DisabledWindowsGetNoInput) {
  HWND owner = MakeTop(RECT{0, 0, 300, 300});
  HWND control = MakeChild(owner, RECT{10, 10, 60, 60}, 1, WS_CHILD | WS_VISIBLE | WS_DISABLED);
  driver.PumpUntilIdle();
  Recorder::Get().Clear();
  driver.Click(control, POINT{5, 5});
  driver.PumpUntilIdle();
  EXPECT_TRUE(Mouse(control).empty());
  EXPECT_EQ(Recorder::Get().Records(owner, WM_LBUTTONDOWN).size(), 1u);  // its parent takes it

  // A modal dialog disables its owner: clicks on the owner bring the dialog forward instead.
  HWND dialog = MakeTop(RECT{400, 0, 500, 100}, WS_POPUP | WS_VISIBLE, 0, nullptr, owner);
  EnableWindow(owner, FALSE);
  SetActiveWindow(dialog);
  HWND third = MakeTop(RECT{600, 0, 700, 100});
  driver.PumpUntilIdle();
  EXPECT_EQ(GetActiveWindow(), third);
  Recorder::Get().Clear();
  driver.Click(owner, POINT{100, 100});
  driver.KeyDown('A');
  driver.KeyUp('A');
  driver.PumpUntilIdle();
  EXPECT_TRUE(Mouse(owner).empty());
  EXPECT_FALSE(Contains(Recorder::Get().Messages(owner), WM_KEYDOWN));
  EXPECT_EQ(GetActiveWindow(), dialog);
  auto cursor = Recorder::Get().Records(owner, WM_SETCURSOR);
  ASSERT_FALSE(cursor.empty());
  EXPECT_EQ(static_cast<SHORT>(LOWORD(cursor[0].lParam)), HTERROR);
}

TEST_F(Input, TransparentHitTestsAndClickThroughWindowsPassThePointOn) {
  HWND top = MakeTop(RECT{0, 0, 300, 300});
  HWND label = MakeChild(top, RECT{10, 10, 100, 30}, 1);
  Recorder::Get().SetHandler([&](HWND hwnd, UINT msg, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (hwnd == label && msg == WM_NCHITTEST) return HTTRANSPARENT;  // a static text's answer
    return std::nullopt;
  });
  driver.PumpUntilIdle();
  Recorder::Get().Clear();
  driver.Click(label, POINT{5, 5});
  driver.PumpUntilIdle();
  EXPECT_TRUE(Mouse(label).empty());
  auto downs = Recorder::Get().Records(top, WM_LBUTTONDOWN);
  ASSERT_EQ(downs.size(), 1u);
  EXPECT_EQ(GET_X_LPARAM(downs[0].lParam), 15);

  // The hover tip: layered and transparent, it never takes the mouse.
  HWND tip = MakeTop(RECT{0, 0, 300, 300}, WS_POPUP | WS_VISIBLE, WS_EX_LAYERED | WS_EX_TRANSPARENT | WS_EX_TOPMOST);
  SetLayeredWindowAttributes(tip, 0, 115, LWA_ALPHA);
  driver.PumpUntilIdle();
  Recorder::Get().Clear();
  driver.Click(top, POINT{200, 200});
  driver.PumpUntilIdle();
  EXPECT_TRUE(Mouse(tip).empty());
  EXPECT_EQ(Recorder::Get().Records(top, WM_LBUTTONDOWN).size(), 1u);
  EXPECT_EQ(WindowFromPoint(POINT{200, 200}), top);
}

// A press with no move before it, as the very first input a new window gets (the pointer already
// rested where the window came up), reaches the button under it: shown active, shown without
// activation, and with a pop-up that answers "transparent" lying over the button (a hover tip).
TEST_F(Input, APressAsTheFirstInputOfANewWindowReachesItsButton) {
  struct Case {
    const char* name;
    bool activate;
    bool tipOver;
  };
  for (const Case& c :
       {Case{"active", true, false}, Case{"not activated", false, false}, Case{"under a tip", true, true}}) {
    SCOPED_TRACE(c.name);
    HWND top = MakeTop(RECT{200, 150, 500, 350}, WS_POPUP);
    HWND button = MakeChild(top, RECT{20, 20, 120, 50}, 7, WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, "BUTTON");
    ShowWindow(top, c.activate ? SW_SHOW : SW_SHOWNOACTIVATE);
    HWND tip = nullptr;
    if (c.tipOver) {
      tip = MakeTop(RECT{215, 160, 330, 190}, WS_POPUP | WS_VISIBLE, WS_EX_TOOLWINDOW);
      Recorder::Get().SetHandler([tip](HWND hwnd, UINT msg, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (hwnd == tip && msg == WM_NCHITTEST) return HTTRANSPARENT;
        return std::nullopt;
      });
      ASSERT_EQ(WindowFromPoint(user::TestDriver::ToScreen(button, POINT{50, 15})), tip);
    }
    driver.PumpUntilIdle();
    Recorder::Get().Clear();
    driver.AdvanceTime(1000);
    driver.MouseDown(button, POINT{50, 15});
    driver.MouseUp(button, POINT{50, 15});
    driver.PumpUntilIdle();
    int clicked = 0;
    for (const Rec& r : Recorder::Get().Records(top, WM_COMMAND))
      if (LOWORD(r.wParam) == 7 && HIWORD(r.wParam) == BN_CLICKED) ++clicked;
    EXPECT_EQ(clicked, 1);
    EXPECT_TRUE(!tip || Mouse(tip).empty());
    Recorder::Get().SetHandler(nullptr);
    if (tip) DestroyWindow(tip);
    DestroyWindow(top);
    driver.PumpUntilIdle();
  }
}

TEST_F(Input, KeysAndCharacters) {
  HWND top = MakeTop(RECT{0, 0, 300, 300});
  HWND edit = MakeChild(top, RECT{10, 10, 100, 30}, 1);
  SetFocus(edit);
  SHORT shiftInB = 0;
  Recorder::Get().SetHandler([&](HWND hwnd, UINT msg, WPARAM wParam, LPARAM) -> std::optional<LRESULT> {
    if (hwnd == edit && msg == WM_CHAR && wParam == 'B') shiftInB = GetKeyState(VK_SHIFT);
    return std::nullopt;
  });
  driver.PumpUntilIdle();
  Recorder::Get().Clear();
  driver.Type("aB1\xC3\xA9");
  driver.PumpUntilIdle();
  std::vector<WPARAM> chars;
  for (const Rec& r : Recorder::Get().Records(edit, WM_CHAR)) chars.push_back(r.wParam);
  EXPECT_EQ(chars, (std::vector<WPARAM>{'a', 'B', '1', 0xC3, 0xA9}));
  EXPECT_LT(shiftInB, 0);
  EXPECT_GE(GetKeyState(VK_SHIFT), 0);
  auto downs = Recorder::Get().Records(edit, WM_KEYDOWN);
  ASSERT_GE(downs.size(), 1u);
  EXPECT_EQ(downs[0].wParam, static_cast<WPARAM>('A'));
  EXPECT_EQ(downs[0].lParam & 0xFFFF, 1);         // repeat count
  EXPECT_EQ((downs[0].lParam >> 16) & 0xFF, 30);  // scan code of A
  auto ups = Recorder::Get().Records(edit, WM_KEYUP);
  ASSERT_GE(ups.size(), 1u);
  EXPECT_TRUE(static_cast<DWORD>(ups[0].lParam) & 0x80000000u);  // transition: released
  EXPECT_TRUE(ups[0].lParam & 0x40000000);                       // it was down

  // Enter, Escape and Backspace type their control characters.
  Recorder::Get().Clear();
  driver.Press(VK_RETURN);
  driver.Press(VK_BACK);
  driver.PumpUntilIdle();
  chars.clear();
  for (const Rec& r : Recorder::Get().Records(edit, WM_CHAR)) chars.push_back(r.wParam);
  EXPECT_EQ(chars, (std::vector<WPARAM>{'\r', '\b'}));

  // GetAsyncKeyState is the keyboard now; GetKeyState follows the messages taken.
  driver.KeyDown(VK_CONTROL);
  EXPECT_LT(GetAsyncKeyState(VK_CONTROL), 0);
  driver.PumpUntilIdle();
  EXPECT_LT(GetKeyState(VK_CONTROL), 0);
  driver.KeyUp(VK_CONTROL);
  driver.PumpUntilIdle();
}

TEST_F(Input, AltF4ClosesTheWindow) {
  HWND top = MakeTop(RECT{0, 0, 300, 300});
  SetFocus(top);
  driver.PumpUntilIdle();
  Recorder::Get().Clear();
  driver.KeyDown(VK_MENU);
  driver.Press(VK_F4);
  driver.KeyUp(VK_MENU);
  driver.PumpUntilIdle();
  auto sys = Recorder::Get().Records(top, WM_SYSKEYDOWN);
  ASSERT_FALSE(sys.empty());
  EXPECT_TRUE(Contains(Recorder::Get().Messages(top), WM_CLOSE));
  EXPECT_FALSE(IsWindow(top));
}

TEST_F(Input, KeysWithoutAFocusGoToTheActiveWindowAsSystemKeys) {
  HWND top = MakeTop(RECT{0, 0, 300, 300});
  driver.PumpUntilIdle();
  SetFocus(nullptr);
  Recorder::Get().Clear();
  driver.Press('Q');
  driver.PumpUntilIdle();
  EXPECT_EQ(Recorder::Get().Messages(top, {WM_KEYDOWN, WM_SYSKEYDOWN, WM_SYSKEYUP}),
            (std::vector<UINT>{WM_SYSKEYDOWN, WM_SYSKEYUP}));
}

TEST_F(Input, SetCursorPosMovesTheMouse) {
  HWND top = MakeTop(RECT{100, 100, 300, 300});
  driver.PumpUntilIdle();
  Recorder::Get().Clear();
  SetCursorPos(150, 160);
  driver.PumpUntilIdle();
  POINT p;
  GetCursorPos(&p);
  EXPECT_EQ(p.x, 150);
  EXPECT_EQ(p.y, 160);
  auto moves = Recorder::Get().Records(top, WM_MOUSEMOVE);
  ASSERT_EQ(moves.size(), 1u);
  EXPECT_EQ(GET_X_LPARAM(moves[0].lParam), 50);
}

// ---- The dialog keyboard interface -------------------------------------------------------------

void PumpDialog(HWND dialog) {
  MSG m;
  while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE))
    if (!IsDialogMessage(dialog, &m)) {
      TranslateMessage(&m);
      DispatchMessage(&m);
    }
}

TEST_F(Input, DialogKeysMoveTheFocusAndPressButtons) {
  HWND dlg = MakeTop(RECT{0, 0, 400, 300});
  HWND edit = MakeChild(dlg, RECT{10, 10, 100, 30}, 100, WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_GROUP);
  HWND radio1 = MakeChild(dlg, RECT{10, 40, 100, 60}, 101, WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_GROUP);
  HWND radio2 = MakeChild(dlg, RECT{10, 70, 100, 90}, 102, WS_CHILD | WS_VISIBLE);
  HWND hidden = MakeChild(dlg, RECT{10, 100, 100, 120}, 103, WS_CHILD | WS_TABSTOP);
  HWND ok = MakeChild(dlg, RECT{10, 130, 100, 150}, IDOK, WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_GROUP);
  LRESULT defId = 0;
  Recorder::Get().SetHandler([&](HWND hwnd, UINT msg, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (hwnd == dlg && msg == DM_GETDEFID) return defId;
    return std::nullopt;
  });
  (void)hidden;
  SetFocus(edit);
  PumpDialog(dlg);
  driver.Press(VK_TAB);
  PumpDialog(dlg);
  EXPECT_EQ(GetFocus(), radio1);
  driver.Press(VK_TAB);
  PumpDialog(dlg);
  EXPECT_EQ(GetFocus(), ok);  // the hidden control is skipped
  driver.Press(VK_TAB);
  PumpDialog(dlg);
  EXPECT_EQ(GetFocus(), edit);  // round again
  driver.KeyDown(VK_SHIFT);
  driver.Press(VK_TAB);
  driver.KeyUp(VK_SHIFT);
  PumpDialog(dlg);
  EXPECT_EQ(GetFocus(), ok);
  SetFocus(radio1);
  driver.Press(VK_DOWN);
  PumpDialog(dlg);
  EXPECT_EQ(GetFocus(), radio2);  // arrows stay in the group
  driver.Press(VK_DOWN);
  PumpDialog(dlg);
  EXPECT_EQ(GetFocus(), radio1);

  SetFocus(edit);
  Recorder::Get().Clear();
  driver.Press(VK_RETURN);
  PumpDialog(dlg);
  auto cmds = Recorder::Get().Records(dlg, WM_COMMAND);
  ASSERT_EQ(cmds.size(), 1u);
  EXPECT_EQ(LOWORD(cmds[0].wParam), IDOK);
  EXPECT_EQ(reinterpret_cast<HWND>(cmds[0].lParam), ok);
  EXPECT_TRUE(Recorder::Get().Records(edit, WM_CHAR).empty());
  defId = MAKELONG(101, DC_HASDEFID);
  Recorder::Get().Clear();
  driver.Press(VK_RETURN);
  PumpDialog(dlg);
  cmds = Recorder::Get().Records(dlg, WM_COMMAND);
  ASSERT_EQ(cmds.size(), 1u);
  EXPECT_EQ(LOWORD(cmds[0].wParam), 101);
  Recorder::Get().Clear();
  driver.Press(VK_ESCAPE);
  PumpDialog(dlg);
  cmds = Recorder::Get().Records(dlg, WM_COMMAND);
  ASSERT_EQ(cmds.size(), 1u);
  EXPECT_EQ(LOWORD(cmds[0].wParam), IDCANCEL);
  // A control that wants every key keeps Enter.
  Recorder::Get().SetHandler([&](HWND hwnd, UINT msg, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (hwnd == edit && msg == WM_GETDLGCODE) return DLGC_WANTALLKEYS;
    return std::nullopt;
  });
  Recorder::Get().Clear();
  driver.Press(VK_RETURN);
  PumpDialog(dlg);
  EXPECT_TRUE(Recorder::Get().Records(dlg, WM_COMMAND).empty());
  EXPECT_EQ(Recorder::Get().Records(edit, WM_KEYDOWN).size(), 1u);
  EXPECT_EQ(GetNextDlgTabItem(dlg, edit, FALSE), radio1);
  EXPECT_EQ(GetNextDlgGroupItem(dlg, radio2, TRUE), radio1);
}

}  // namespace
