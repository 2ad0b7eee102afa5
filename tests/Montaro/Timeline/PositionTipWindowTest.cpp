// The timeline's position tip as a window: made on first use as a popup of its owner, moved to
// each rectangle with the text shown, and gone after Destroy.
#include <gtest/gtest.h>

#include "EditorTestApp.h"
#include "Montaro/Panels/TimelinePosTipDlg.h"
#include "Montaro/Timeline/TimelineSeams.h"
#include "TempFolder.h"
#include "tests/support/UserTestSupport.h"

namespace {

class PositionTipWindowTest : public usertest::UserTest {
 protected:
  TempFolder folder;
  EditorTestApp app{folder.path()};
};

// The visible tip windows: popups of the owner whose class is the dialog class.
HWND FindTip(HWND owner) {
  for (HWND h = ::FindWindowEx(nullptr, nullptr, "#32770", nullptr); h;
       h = ::FindWindowEx(nullptr, h, "#32770", nullptr))
    if (::GetWindow(h, GW_OWNER) == owner || ::GetParent(h) == owner) return h;
  return nullptr;
}

TEST_F(PositionTipWindowTest, ShowMakesMovesAndDestroyRemovesTheTipWindow) {
  CWnd owner;
  owner.Attach(usertest::MakeTop(RECT{0, 0, 400, 200}));
  CTimelinePosTip tip;
  tip.Show(nullptr, CRect(0, 0, 70, 20), "no owner");  // without an owner no window is made
  EXPECT_EQ(FindTip(owner.m_hWnd), nullptr);
  EXPECT_EQ(std::string(tip.m_text), "no owner");

  tip.Show(&owner, CRect(100, 50, 170, 70), "0:0:1.5");
  HWND h = FindTip(owner.m_hWnd);
  ASSERT_NE(h, nullptr);
  EXPECT_TRUE(::IsWindowVisible(h));
  CRect r;
  ::GetWindowRect(h, &r);
  EXPECT_EQ(r, CRect(100, 50, 170, 70));
  auto* dlg = static_cast<CTimelinePosTipDlg*>(CWnd::FromHandlePermanent(h));
  ASSERT_NE(dlg, nullptr);
  EXPECT_EQ(std::string(dlg->m_strText), "0:0:1.5");

  tip.Show(&owner, CRect(300, 50, 370, 70), "0:0:9.0");  // the same window, moved
  EXPECT_EQ(FindTip(owner.m_hWnd), h);
  ::GetWindowRect(h, &r);
  EXPECT_EQ(r.left, 300);
  EXPECT_EQ(std::string(dlg->m_strText), "0:0:9.0");

  tip.Destroy();
  EXPECT_FALSE(::IsWindow(h));
  EXPECT_FALSE(tip.m_shown);
  tip.Destroy();  // twice is harmless
  owner.DestroyWindow();
}

}  // namespace
