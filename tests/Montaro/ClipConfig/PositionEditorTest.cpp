// The position editor over the preview: which items it collects for the current task page, moving
// and rotating callouts in the project's records, telling the panels of a new selection, and
// hiding during playback.
#include <gtest/gtest.h>

#include <vector>

#include "ClipConfigTestApp.h"
#include "Montaro/ClipConfig/EditPos_Item_TimelineFrameDlg.h"
#include "ReUse/HulTimeline/QorModelServices.h"
#include "tests/support/UserTestSupport.h"

namespace {

// The editor with the task page and rotate-handle picture a test chooses.
class TestEditor : public CEditPos_Item_TimelineFrameDlg {
 public:
  using CEditPos_Item_TimelineFrameDlg::CEditPos_Item_TimelineFrameDlg;
  int page = 0;
  Gdiplus::Image* rotateImage = nullptr;

 protected:
  int CurrentTaskPage() override { return page; }
  Gdiplus::Image* RotateHandleImage() override { return rotateImage; }
};

// A window registered with the project manager that keeps the selections broadcast.
class Listener : public CDialog {
 public:
  Listener() : CDialog(360) {}
  std::vector<LPARAM> selected;

 protected:
  afx_msg LRESULT OnSelected(WPARAM, LPARAM l) {
    selected.push_back(l);
    return 0;
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(Listener, CDialog)
ON_MESSAGE(UM_FRAME_EDITOR_ITEM_SELECTED, OnSelected)
END_MESSAGE_MAP()

class PositionEditorTest : public usertest::UserTest {
 protected:
  CQorProjManager manager;
  CProjPlayer player;
  CDialog host{360};
  TestEditor editor;
  Gdiplus::Bitmap handle{20, 20, Gdiplus::PixelFormat32bppARGB};

  void SetUp() override {
    usertest::UserTest::SetUp();
    SetGdiplusModelDeleters();  // the composed frames are freed as the program frees them
    // A project of a main video track and a caption track, with one caption at the position.
    ProjectRecord& project = manager.projectList.projects.emplace_back();
    project.tracks.resize(2);
    project.tracks[0].kind = kTrackVideo;
    project.tracks[1].kind = kTrackText;
    CaptionRecord caption{};
    caption.start = 1200;
    caption.duration = 1000;
    caption.position = {0, 80, 100, 20};
    manager.captionList.Add(caption);
    // Two callouts active from 1000 ms, a third one later.
    AddCallout(1000, 2000, {10, 10, 20, 20});
    AddCallout(1000, 2000, {50, 40, 30, 30});
    AddCallout(5000, 1000, {0, 0, 50, 50});
    manager.position = 1500;
    manager.SetMessageSender(
        [](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT { return ::SendMessage(w, m, wp, lp); });
    manager.stoppedFlag = 1;
    ASSERT_TRUE(host.Create(360));
    host.MoveWindow(0, 0, 500, 400);
    host.ShowWindow(SW_SHOW);
    editor.m_pProjManager = &manager;
    editor.m_pPlayer = &player;
    editor.rotateImage = &handle;
    ASSERT_TRUE(editor.Create(IDD_EDITPOS_ITEM_TIMELINEFRAMEDLG, &host));
    editor.MoveWindow(0, 0, 400, 300);
    editor.ShowWindow(SW_SHOW);
    driver.PumpUntilIdle();
  }
  void TearDown() override {
    editor.DestroyWindow();
    host.DestroyWindow();
    usertest::UserTest::TearDown();
  }
  void AddCallout(int64_t start, int64_t duration, StoredRectF position) {
    CalloutRecord c{};
    c.start = start;
    c.duration = duration;
    c.position = position;
    manager.calloutList.Add(c);
  }
  void Press(CPoint p) {
    driver.MouseDown(editor.m_hWnd, p);
    driver.MouseUp(editor.m_hWnd, p);
    driver.PumpUntilIdle();
  }
};

}  // namespace

TEST_F(PositionEditorTest, TheTaskPageChoosesTheItemsAndWhetherTheyTurn) {
  EXPECT_EQ(player.projectManager, &manager);
  EXPECT_EQ(editor.m_rcCanvas, CRect(0, 0, 400, 300));
  struct Case {
    int page;
    int objects;
    BOOL rotatable;
    bool rotateImage;
  } cases[] = {{5, 2, TRUE, true}, {3, 1, FALSE, false}, {0, 0, FALSE, false}};
  for (const Case& c : cases) {
    editor.page = c.page;
    editor.SendMessage(UM_POSITION_CHANGED, 0, 0);
    EXPECT_EQ(editor.m_arrRects.GetSize(), c.objects) << c.page;
    EXPECT_EQ(editor.m_arrAngles.GetSize(), c.rotatable ? c.objects : 0) << c.page;
    EXPECT_EQ(editor.m_bRotatable, c.rotatable);
    EXPECT_EQ(editor.m_pRotateImage != nullptr, c.rotateImage);
  }
  // The lists point into the project's callouts.
  editor.page = 5;
  editor.SendMessage(UM_TIMELINE_REDRAW, 0, 0);
  ASSERT_EQ(editor.m_arrRects.GetSize(), 2);
  EXPECT_EQ(editor.m_arrRects[1], &manager.calloutList[1].position);
  EXPECT_EQ(editor.m_arrAngles[1], &manager.calloutList[1].rotation);
  // While the preview plays nothing is collected.
  manager.stoppedFlag = 0;
  manager.position = 5500;
  editor.SendMessage(UM_TIMELINE_REDRAW, 0, 0);
  EXPECT_EQ(editor.m_arrRects.GetSize(), 2);
}

TEST_F(PositionEditorTest, DraggingACalloutMovesItsRecordAndANewSelectionIsBroadcast) {
  Listener listener;
  ASSERT_TRUE(listener.Create(360));
  manager.AddNotifyWindow(listener.m_hWnd);
  editor.page = 5;
  editor.SendMessage(UM_POSITION_CHANGED, 0, 0);
  editor.Invalidate();
  driver.PumpUntilIdle();
  // The second callout lies at (200,120)-(320,210).
  EXPECT_EQ(editor.ObjectPixelRect(1), CRect(200, 120, 320, 210));
  driver.MouseDown(editor.m_hWnd, CPoint(250, 150));
  driver.MouseMove(editor.m_hWnd, CPoint(290, 180));
  driver.MouseUp(editor.m_hWnd, CPoint(290, 180));
  driver.PumpUntilIdle();
  EXPECT_EQ(editor.m_nSelected, 1);
  EXPECT_FLOAT_EQ(manager.calloutList[1].position.X, 60);
  EXPECT_FLOAT_EQ(manager.calloutList[1].position.Y, 50);
  EXPECT_FLOAT_EQ(manager.calloutList[1].position.Width, 30);
  ASSERT_EQ(listener.selected.size(), 1u);
  EXPECT_EQ(listener.selected[0], 1);
  // Pressing the already selected item tells nobody.
  Press(CPoint(270, 170));
  EXPECT_EQ(listener.selected.size(), 1u);
  // Pressing where no item lies selects nothing new.
  Press(CPoint(390, 10));
  EXPECT_EQ(editor.m_nSelected, 1);
  EXPECT_EQ(listener.selected.size(), 1u);

  // The rotate handle turns the selected callout: released straight below the centre of its
  // 120 x 90 frame stores 90 less the diagonal's 36.
  editor.Invalidate();
  driver.PumpUntilIdle();
  ASSERT_FALSE(editor.m_rcRotateHandle.IsRectEmpty());
  const CPoint centre = editor.m_rcFrame.CenterPoint();
  driver.MouseDown(editor.m_hWnd, editor.m_rcRotateHandle.CenterPoint());
  driver.MouseMove(editor.m_hWnd, CPoint(centre.x, centre.y + 60));
  driver.MouseUp(editor.m_hWnd, CPoint(centre.x, centre.y + 60));
  driver.PumpUntilIdle();
  EXPECT_EQ(manager.calloutList[1].rotation, 90 - 36);
  listener.DestroyWindow();
}

TEST_F(PositionEditorTest, PlaybackHidesTheEditorAndStoppingShowsIt) {
  struct Case {
    WPARAM clock;
    bool visible;
  } cases[] = {{0, false}, {2, true}, {0, false}, {1, true}};
  for (const Case& c : cases) {
    editor.SendMessage(UM_PLAY_CLOCK, c.clock, 0);
    EXPECT_EQ(editor.IsWindowVisible() != FALSE, c.visible) << c.clock;
  }
  // A position change while stopped shows it again.
  editor.SendMessage(UM_PLAY_CLOCK, 0, 0);
  editor.SendMessage(UM_POSITION_CHANGED, 0, 0);
  EXPECT_TRUE(editor.IsWindowVisible());
}

TEST_F(PositionEditorTest, ShowCalloutAtMovesThePositionToTheCalloutsStart) {
  editor.page = 5;
  editor.ShowCalloutAt(2);
  EXPECT_EQ(editor.m_nCalloutIndex, 2);
  EXPECT_EQ(manager.position, 5000);
  EXPECT_EQ(editor.m_nSelected, -1);
  EXPECT_EQ(editor.m_arrRects.GetSize(), 1);
  editor.ShowCalloutAt(7);  // no such callout: nothing moves
  EXPECT_EQ(manager.position, 5000);
  // Selection from the panels.
  editor.SendMessage(UM_EDIT_ITEM_SELECTED, 0, 0);
  EXPECT_EQ(editor.m_nSelected, 0);
  EXPECT_EQ(editor.m_rcFrame, CRect(0, 0, 200, 150));
}
