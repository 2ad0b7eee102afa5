// The editor's windows that only tell: the help tip, the progress window and the timeline's position
// tip. Each shows above the others (topmost), leaves the activation with the window the user works
// in, and a click on it does not take the activation either.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "EditorTestApp.h"
#include "Montaro/Skin/HelpTipDlg.h"
#include "Montaro/Skin/ProgressDlg.h"
#include "Montaro/Timeline/TimelineSeams.h"
#include "TempFolder.h"
#include "platform/user/Screen.h"
#include "tests/support/UserTestSupport.h"

namespace {

class TipWindowsTest : public usertest::UserTest {
 protected:
  TempFolder folder;
  EditorTestApp app{folder.path()};
};

// What the tip windows are shown for: the main window and a child of it (the timeline).
struct Shown {
  CWnd& main;
  CWnd& child;
  EditorTestApp& app;
  CTimelinePosTip& posTip;
};

// The dialog window the main window owns that is up.
HWND OwnedDialogOf(HWND main) {
  for (HWND h = ::FindWindowEx(nullptr, nullptr, "#32770", nullptr); h;
       h = ::FindWindowEx(nullptr, h, "#32770", nullptr))
    if (::GetWindow(h, GW_OWNER) == main && ::IsWindowVisible(h)) return h;
  return nullptr;
}

struct TipCase {
  const char* name;
  std::function<HWND(Shown&)> show;  // shows the tip; its window
};

const TipCase kTips[] = {
    {"the help tip",
     [](Shown& s) {
       if (!s.app.m_dlgHelpTip.GetSafeHwnd()) s.app.m_dlgHelpTip.Create(IDD_HELPTIP, &s.main);
       s.app.m_dlgHelpTip.SetTipText("Play");
       s.app.m_dlgHelpTip.ShowTipAt(100, 100, 2000);
       return s.app.m_dlgHelpTip.GetSafeHwnd();
     }},
    {"the progress window",
     [](Shown& s) {
       s.app.m_dlgProgress.m_strStatus = "Loading ...";
       s.app.ShowProgressDlg(TRUE, FALSE, TRUE);
       return s.app.m_dlgProgress.GetSafeHwnd();
     }},
    {"the position tip",
     [](Shown& s) {
       s.posTip.Show(&s.child, CRect(100, 100, 170, 113), "0:0:1.5");
       return OwnedDialogOf(s.main.m_hWnd);
     }},
};

TEST_F(TipWindowsTest, ATipShownOrClickedStandsAboveAndLeavesTheActivationWithTheMainWindow) {
  for (const TipCase& c : kTips) {
    SCOPED_TRACE(c.name);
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
    EXPECT_TRUE(::GetWindowLong(tip, GWL_EXSTYLE) & WS_EX_TOPMOST);
    const std::vector<HWND> stack = user::HeadlessStacking();
    const auto tipAt = std::find(stack.begin(), stack.end(), tip),
               mainAt = std::find(stack.begin(), stack.end(), main.m_hWnd);
    EXPECT_TRUE(tipAt != stack.end() && tipAt < mainAt) << "the screen shows the tip under the main window";

    RECT r{};
    ::GetClientRect(tip, &r);
    driver.Click(tip, POINT{r.right / 2, r.bottom / 2});
    driver.PumpUntilIdle();
    EXPECT_EQ(::GetActiveWindow(), main.m_hWnd) << "clicked, the tip took the activation";

    posTip.Destroy();
    if (app.m_dlgHelpTip.GetSafeHwnd()) app.m_dlgHelpTip.DestroyWindow();
    if (app.m_dlgProgress.GetSafeHwnd()) app.m_dlgProgress.DestroyWindow();
    child.Detach();
    main.DestroyWindow();
    driver.PumpUntilIdle();
  }
}

}  // namespace
