// The editor's windows that only tell: the help tip, the progress window and the timeline's position
// tip. None takes the activation from the window the user works in, shown or clicked. The progress
// window stands above every window (topmost); the tips carry no topmost flag: owned by the
// top-level window of the window they tell of (the main window, a dialog), they stand above it and
// under the dialogs and message boxes shown after them. The position tip stands at the timeline's
// cursor: it is not shown while the main window is minimised, it is back at the cursor after the
// restore, and it goes with the timeline as a window manager moves or resizes the main window.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "EditorTestApp.h"
#include "Montaro/Panels/TimelinePosTipDlg.h"
#include "Montaro/Skin/HelpTipDlg.h"
#include "Montaro/Skin/ProgressDlg.h"
#include "Montaro/Skin/RenameDlg.h"
#include "Montaro/Timeline/TimelineSeams.h"
#include "TempFolder.h"
#include "TimelineFixture.h"
#include "platform/user/Screen.h"
#include "tests/support/ModalDriver.h"
#include "tests/support/UserTestSupport.h"

// A rectangle as a failed check names it.
static void PrintTo(const CRect& r, std::ostream* os) {
  *os << "(" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << ")";
}

namespace {

// Whether `upper` stands above `lower` in a stacking of the screen (top first), both shown.
bool Above(const std::vector<HWND>& stack, HWND upper, HWND lower) {
  const auto u = std::find(stack.begin(), stack.end(), upper), l = std::find(stack.begin(), stack.end(), lower);
  return u != stack.end() && l != stack.end() && u < l;
}

// The position tip's window: the first dialog window the main window owns.
HWND PositionTipOf(HWND main) {
  for (HWND h = ::FindWindowEx(nullptr, nullptr, "#32770", nullptr); h;
       h = ::FindWindowEx(nullptr, h, "#32770", nullptr))
    if (::GetWindow(h, GW_OWNER) == main) return h;
  return nullptr;
}

class TipWindowsTest : public usertest::UserTest {
 protected:
  TempFolder folder;
  EditorTestApp app{folder.path()};
};

// What the windows that only tell are shown for: the main window and a child of it (the timeline).
struct Shown {
  CWnd& main;
  CWnd& child;
  EditorTestApp& app;
  CTimelinePosTip& posTip;
};

struct TipCase {
  const char* name;
  std::function<HWND(Shown&)> show;  // shows the window (again); its handle
  bool topmost;                      // above every window, or with its owner only
};

const TipCase kTips[] = {
    {"the help tip",
     [](Shown& s) {
       if (!s.app.m_dlgHelpTip.GetSafeHwnd()) s.app.m_dlgHelpTip.Create(IDD_HELPTIP, &s.main);
       s.app.m_dlgHelpTip.SetTipText("Play");
       s.app.m_dlgHelpTip.ShowTipAt(100, 100, 2000, &s.child);
       return s.app.m_dlgHelpTip.GetSafeHwnd();
     },
     false},
    {"the progress window",
     [](Shown& s) {
       s.app.m_dlgProgress.m_strStatus = "Loading ...";
       s.app.ShowProgressDlg(TRUE, FALSE, TRUE);
       return s.app.m_dlgProgress.GetSafeHwnd();
     },
     true},
    {"the position tip",
     [](Shown& s) {
       s.posTip.Show(&s.child, CRect(100, 100, 170, 113), "0:0:1.5");
       return PositionTipOf(s.main.m_hWnd);
     },
     false},
};

// A window shown after the tip, in a modal loop of its own, as the export wizard or a question is.
// The test's modal driver closes it with Enter.
struct LaterCase {
  const char* name;
  std::function<void(HWND main)> run;
};

const LaterCase kLater[] = {
    {"a dialog",
     [](HWND main) {
       CDialog dialog(IDD_RENAME, CWnd::FromHandle(main));
       dialog.DoModal();
     }},
    {"a message box", [](HWND main) { ::MessageBox(main, "The export is done.", "Export", MB_OK); }},
};

// Asks the test's main window to show the tip again (from the modal driver's thread, while the later
// window is up, as a play moves the position tip meanwhile).
constexpr UINT kShowAgain = WM_APP + 1;

TEST_F(TipWindowsTest, ATipLeavesTheActivationWithTheMainWindowAndStandsAboveItsOwnerUnderTheWindowsShownAfter) {
  // The help tip's own time to go stands still.
  driver.UseManualTimers();
  for (const TipCase& c : kTips)
    for (const LaterCase& later : kLater) {
      SCOPED_TRACE(std::string(c.name) + ", then " + later.name);
      CWnd main, child;
      main.Attach(usertest::MakeTop(RECT{0, 0, 600, 400}));
      child.Attach(usertest::MakeChild(main.m_hWnd, RECT{0, 200, 600, 400}, 1));
      ::SetActiveWindow(main.m_hWnd);
      driver.PumpUntilIdle();
      ASSERT_EQ(::GetActiveWindow(), main.m_hWnd);
      CTimelinePosTip posTip;
      Shown shown{main, child, app, posTip};

      const HWND tip = c.show(shown);
      driver.PumpUntilIdle();
      ASSERT_NE(tip, nullptr);
      EXPECT_TRUE(::IsWindowVisible(tip));
      EXPECT_EQ(::GetActiveWindow(), main.m_hWnd) << "shown, the tip took the activation";
      EXPECT_EQ(::GetForegroundWindow(), main.m_hWnd);
      EXPECT_EQ((::GetWindowLong(tip, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0, c.topmost);
      EXPECT_TRUE(Above(user::HeadlessStacking(), tip, main.m_hWnd))
          << "the screen shows the tip under the main window";

      RECT r{};
      ::GetClientRect(tip, &r);
      driver.Click(tip, POINT{r.right / 2, r.bottom / 2});
      driver.PumpUntilIdle();
      EXPECT_EQ(::GetActiveWindow(), main.m_hWnd) << "clicked, the tip took the activation";

      // The later window comes up; the tip is shown again while it is up.
      usertest::Recorder::Get().SetHandler([&](HWND h, UINT msg, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (h != main.m_hWnd || msg != kShowAgain) return std::nullopt;
        c.show(shown);
        return 0;
      });
      HWND box = nullptr, foreground = nullptr;
      std::vector<HWND> shownAfter, shownAgain;
      {
        usertest::ModalDriver drive("#32770", nullptr, [&](HWND h) {
          box = h;
          // The screen stacks a window once the layer has shown it: this thread may see it shown
          // before that.
          usertest::WaitUntil([&] {
            shownAfter = user::HeadlessStacking();
            return std::find(shownAfter.begin(), shownAfter.end(), h) != shownAfter.end();
          });
          ::SendMessage(main.m_hWnd, kShowAgain, 0, 0);
          shownAgain = user::HeadlessStacking();
          foreground = ::GetForegroundWindow();
          usertest::Press(VK_RETURN);
        });
        later.run(main.m_hWnd);
      }
      usertest::Recorder::Get().SetHandler(nullptr);
      ASSERT_NE(box, nullptr) << "no window came up";
      EXPECT_EQ(foreground, box) << "shown again, the tip took the activation from " << later.name;
      for (const std::vector<HWND>* stack : {&shownAfter, &shownAgain}) {
        SCOPED_TRACE(stack == &shownAfter ? "the window shown after the tip" : "the tip shown again");
        EXPECT_TRUE(Above(*stack, tip, main.m_hWnd)) << "the screen shows the tip under the main window";
        if (c.topmost) {
          EXPECT_TRUE(Above(*stack, tip, box)) << "the screen shows the window under " << later.name;
        } else {
          EXPECT_TRUE(Above(*stack, box, tip)) << "the screen shows the tip over " << later.name;
        }
      }

      posTip.Destroy();
      if (app.m_dlgHelpTip.GetSafeHwnd()) app.m_dlgHelpTip.DestroyWindow();
      if (app.m_dlgProgress.GetSafeHwnd()) app.m_dlgProgress.DestroyWindow();
      child.Detach();
      main.DestroyWindow();
      driver.PumpUntilIdle();
    }
}

// The help tip stands above the window whose item it tells of, whichever that is: a window shown
// over the main window (a dialog), or a topmost one (the grid picker, the full-screen play window),
// with which it stands in the topmost band. Shown for an item of the main window again, it stands
// with the main window, under the other window and out of the topmost band.
TEST_F(TipWindowsTest, TheHelpTipStandsAboveTheWindowWhoseItemItTellsOf) {
  driver.UseManualTimers();  // the tip's own time to go stands still
  const struct {
    const char* name;
    DWORD exStyle;
  } cases[] = {{"a window shown over the main window", 0}, {"a topmost window", WS_EX_TOPMOST}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CWnd main, mainItem, other, otherItem;
    main.Attach(usertest::MakeTop(RECT{0, 0, 600, 400}));
    mainItem.Attach(usertest::MakeChild(main.m_hWnd, RECT{0, 200, 600, 400}, 1));
    other.Attach(usertest::MakeTop(RECT{50, 50, 400, 300}, WS_POPUP | WS_VISIBLE, c.exStyle, nullptr, main.m_hWnd));
    otherItem.Attach(usertest::MakeChild(other.m_hWnd, RECT{0, 0, 100, 30}, 1));
    CHelpTipDlg& tip = app.m_dlgHelpTip;
    ASSERT_TRUE(tip.Create(IDD_HELPTIP, &main));
    driver.PumpUntilIdle();

    tip.SetTipText("Next page");
    tip.ShowTipAt(60, 90, 2000, &otherItem);
    driver.PumpUntilIdle();
    EXPECT_EQ(::GetWindow(tip.m_hWnd, GW_OWNER), other.m_hWnd);
    EXPECT_EQ((tip.GetExStyle() & WS_EX_TOPMOST) != 0, c.exStyle == WS_EX_TOPMOST);
    EXPECT_TRUE(Above(user::HeadlessStacking(), tip.m_hWnd, other.m_hWnd))
        << "the screen shows the tip under the window it tells of";

    tip.SetTipText("Play");
    tip.ShowTipAt(100, 250, 2000, &mainItem);
    driver.PumpUntilIdle();
    EXPECT_EQ(::GetWindow(tip.m_hWnd, GW_OWNER), main.m_hWnd);
    EXPECT_FALSE(tip.GetExStyle() & WS_EX_TOPMOST);
    const std::vector<HWND> stack = user::HeadlessStacking();
    EXPECT_TRUE(Above(stack, tip.m_hWnd, main.m_hWnd)) << "the screen shows the tip under the main window";
    EXPECT_TRUE(Above(stack, other.m_hWnd, tip.m_hWnd)) << "the screen shows the tip over " << c.name;

    tip.DestroyWindow();
    otherItem.Detach();
    other.DestroyWindow();
    mainItem.Detach();
    main.DestroyWindow();
    driver.PumpUntilIdle();
  }
}

// ---- The position tip with the main window ----

class PositionTipWithTheMainWindowTest;

// What becomes of the main window while the tip is up (or before it is first shown).
struct FollowCase {
  const char* name;
  bool upBefore;  // the tip is up at the first play position before the main window changes
  void (*change)(PositionTipWithTheMainWindowTest&);
  bool secondPosition;  // the play moved on to the second position meanwhile
};

void PrintTo(const FollowCase& c, std::ostream* os) { *os << c.name; }

// The timeline in a main window that lays it out along its bottom edge at every size and leaves it
// in place while minimised, as the editor's main window does.
class PositionTipWithTheMainWindowTest : public timelinetest::TimelineTest,
                                         public ::testing::WithParamInterface<FollowCase> {
 public:
  static constexpr int kMainWidth = kWidth;
  static constexpr int kTimelineHeight = 300;
  static constexpr int64_t kFirst = 30000, kSecond = 75000;  // two play positions on the first page

  HWND main = nullptr;

  // Minimised, the play moves on to the second position; then restored.
  void MinimiseWhileThePlayMovesOn(bool upBefore) {
    ::ShowWindow(main, SW_MINIMIZE);
    driver.PumpUntilIdle();
    ASSERT_TRUE(::IsIconic(main));
    MoveTo(kSecond);
    // (A tip up before is the window layer's to hide while its owner is minimised.)
    if (!upBefore) {
      EXPECT_FALSE(Look().up) << "shown on the desktop while the main window is minimised";
    }
    ::ShowWindow(main, SW_RESTORE);
  }

 protected:
  // What the position tip shows: whether it is up, its place on the timeline (in the timeline's
  // client coordinates) and its text.
  struct TipLook {
    bool up = false;
    CRect place;
    std::string text;
  };

  void TearDown() override {
    usertest::Recorder::Get().SetHandler(nullptr);
    timelinetest::TimelineTest::TearDown();
  }
  void OpenInTheMainWindow() {
    MakeProject({kTrackVideo});
    Track(0).clips.push_back(timelinetest::MakeClip(0, 120000, kMediaVideo, "/m/clip.avi"));
    main = usertest::MakeTop(RECT{100, 80, 100 + kMainWidth, 80 + 500});
    usertest::Recorder::Get().SetHandler([this](HWND h, UINT msg, WPARAM type, LPARAM) -> std::optional<LRESULT> {
      if (h == main && msg == WM_SIZE && type != SIZE_MINIMIZED && tl.GetSafeHwnd()) LayOut();
      return std::nullopt;
    });
    tl.m_pProjManager = &pm;
    tl.m_appDir = CString(folder.path().c_str());
    tl.m_tempDir = tl.m_appDir + "/Temp";
    ASSERT_TRUE(tl.Create(IDD_TIMELINE, CWnd::FromHandle(main)));
    LayOut();
    tl.ShowWindow(SW_SHOW);
    ::SetActiveWindow(main);
    driver.PumpUntilIdle();
  }
  void LayOut() {
    RECT c{};
    ::GetClientRect(main, &c);
    tl.MoveWindow(0, c.bottom - kTimelineHeight, c.right, kTimelineHeight, TRUE);
  }
  // The play position moves to `ms`, as a play or a seek moves it.
  void MoveTo(int64_t ms) {
    pm.position = ms;
    pm.NotifyPositionChanged();
    driver.PumpUntilIdle();
  }
  TipLook Look() {
    TipLook look;
    const HWND tip = PositionTipOf(main);
    if (!tip) return look;
    look.up = ::IsWindowVisible(tip);
    ::GetWindowRect(tip, &look.place);
    tl.ScreenToClient(&look.place);
    if (auto* dlg = dynamic_cast<CTimelinePosTipDlg*>(CWnd::FromHandlePermanent(tip)))
      look.text = std::string(dlg->m_strText);
    return look;
  }
};

using Follow = PositionTipWithTheMainWindowTest;

const FollowCase kFollowCases[] = {
    {"MovedByTheWindowManager", true,
     [](Follow& t) { ::SetWindowPos(t.main, nullptr, 160, 130, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE); },
     false},
    {"MadeTallerByTheWindowManager", true,
     [](Follow& t) {
       ::SetWindowPos(t.main, nullptr, 0, 0, Follow::kMainWidth, 620, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
     },
     false},
    {"MovedAndResizedAtOnceFromItsTopLeftCorner", true,
     [](Follow& t) { ::SetWindowPos(t.main, nullptr, 40, 20, Follow::kMainWidth, 560, SWP_NOZORDER | SWP_NOACTIVATE); },
     false},
    {"MinimisedWhileThePlayMovesTheTipOnThenRestored", true, [](Follow& t) { t.MinimiseWhileThePlayMovesOn(true); },
     true},
    {"MinimisedBeforeTheTipIsFirstShownThenRestored", false, [](Follow& t) { t.MinimiseWhileThePlayMovesOn(false); },
     true},
};

TEST_P(PositionTipWithTheMainWindowTest, TheTipStandsAtTheTimelinesCursor) {
  const FollowCase& c = GetParam();
  OpenInTheMainWindow();
  TipLook before;
  if (c.upBefore) {
    MoveTo(kFirst);
    before = Look();
    ASSERT_TRUE(before.up);
  }

  c.change(*this);
  driver.PumpUntilIdle();
  const TipLook after = Look();
  EXPECT_TRUE(after.up) << "the tip is not up";
  if (c.upBefore && !c.secondPosition) {
    EXPECT_EQ(after.place, before.place) << "the tip left its place on the timeline";
    EXPECT_EQ(after.text, before.text);
  }
  // Where the timeline puts the tip for the position now, the main window as it is.
  MoveTo(c.secondPosition ? kSecond : kFirst);
  const TipLook shownNow = Look();
  EXPECT_EQ(after.place, shownNow.place) << "the tip is not at the timeline's cursor";
  EXPECT_EQ(after.text, shownNow.text);
}

INSTANTIATE_TEST_SUITE_P(TheMainWindow, PositionTipWithTheMainWindowTest, ::testing::ValuesIn(kFollowCases),
                         [](const ::testing::TestParamInfo<FollowCase>& info) { return std::string(info.param.name); });

}  // namespace
