// The zoom-and-pan page as the host's page 4: handed the host's project manager, timeline and the
// editor's effect manager before its window is made, shown by a special-effect selection on the
// timeline, and answering the main window's zoom commands.
#include <gtest/gtest.h>

#include "Montaro/App/PlaybackRenderers.h"
#include "Montaro/EffectPanels/ZoomNPanDlg.h"
#include "Montaro/Shell/DataManDlg.h"
#include "Montaro/Shell/DataManPanels.h"
#include "Montaro/Shell/MainChildren.h"
#include "ReUse/HulTimeline/QorProjManager.h"
#include "ShellTestApp.h"
#include "TempFolder.h"
#include "tests/support/UserTestSupport.h"

namespace {

class ZoomPageHostTest : public usertest::UserTest {
 protected:
  TempFolder folder;
  CQorProjManager proj;
  HWND frame = nullptr;
  HWND timeline = nullptr;

  void SetUp() override {
    usertest::UserTest::SetUp();
    theTestApp.m_strAppPath = folder.path().c_str();
    proj.SetMessageSender([](HWND w, UINT m, WPARAM wp, LPARAM lp) { return ::SendMessage(w, m, wp, lp); });
    frame = usertest::MakeTop(RECT{10, 10, 330, 530});
    timeline = usertest::MakeTop(RECT{0, 0, 40, 40}, WS_POPUP);
  }
};

TEST_F(ZoomPageHostTest, PageFourIsTheZoomPageWithTheHostsInputs) {
  CDataManDlg host;
  CWnd timelineWnd;
  timelineWnd.Attach(timeline);
  host.m_strAppPath = folder.path().c_str();
  host.m_pProjManager = &proj;
  host.m_pTimelineWnd = &timelineWnd;
  auto* zoom = dynamic_cast<CZoomNPanDlg*>(host.m_pPanels->Page(kPageZoom));
  ASSERT_NE(zoom, nullptr);
  EXPECT_EQ(host.m_pPages[kPageZoom], zoom);
  ASSERT_TRUE(host.Create(IDD_DATAMAN, CWnd::FromHandle(frame)));
  host.MoveWindow(0, 0, 300, 500, TRUE);
  host.ShowWindow(SW_SHOW);
  driver.PumpUntilIdle();
  EXPECT_EQ(zoom->m_pProjManager, &proj);
  EXPECT_EQ(zoom->m_hTimelineWnd, timeline);
  EXPECT_EQ(zoom->m_pVideoEffects, &EditorVideoEffects());
  EXPECT_EQ(zoom->GetSafeHwnd(), nullptr);  // made when first shown
  // A special-effect item selected on the timeline shows the page with the parameters in place
  // of the gallery: the host shows the page before the page hears of the selection, also when it
  // comes back to the page from another one.
  for (int round = 0; round < 2; ++round) {
    host.ShowPage(kPageClipBin, FALSE);
    proj.BroadcastMessage(UM_TIMELINE_ITEM_SELECTED, 6, 0);
    driver.PumpUntilIdle();
    EXPECT_EQ(host.m_nCurPage, kPageZoom);
    ASSERT_NE(zoom->GetSafeHwnd(), nullptr);
    EXPECT_TRUE(::IsWindowVisible(zoom->m_hWnd));
    EXPECT_FALSE(zoom->m_dlgGallery.GetStyle() & WS_VISIBLE) << round;
    EXPECT_TRUE(zoom->m_dlgParam.GetStyle() & WS_VISIBLE) << round;
  }
  host.DestroyWindow();
  timelineWnd.Detach();
}

}  // namespace
