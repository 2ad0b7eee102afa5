// The object canvas and the crop canvas: percent positions turned into pixels and back, handles,
// moves and resizes written through the owner's pointers with the parent told, nested objects,
// rotation on a rotatable canvas only, and the crop canvas's layout.
#include <gtest/gtest.h>

#include <vector>

#include "ClipConfigTestApp.h"
#include "Montaro/ClipConfig/CropImageConfigDlg.h"
#include "Montaro/ClipConfig/GraphicDesignerBaseDlg.h"
#include "tests/support/UserTestSupport.h"

namespace {

// A popup that holds a canvas and keeps the canvas messages it gets.
class CanvasParent : public CDialog {
 public:
  CanvasParent() : CDialog(360) {}
  struct Change {
    WPARAM index;
    StoredRectF* rect;
    StoredRectF value;
  };
  std::vector<Change> changes;

 protected:
  afx_msg LRESULT OnChanged(WPARAM w, LPARAM l) {
    auto* r = reinterpret_cast<StoredRectF*>(l);
    changes.push_back({w, r, *r});
    return 0;
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CanvasParent, CDialog)
ON_MESSAGE(UM_CANVAS_OBJECT_CHANGED, OnChanged)
END_MESSAGE_MAP()

// The plain canvas with the mouse mapped and its selection drawn on paint.
class TestCanvas : public CGraphicDesignerBaseDlg {
 public:
  TestCanvas() : CGraphicDesignerBaseDlg(IDD_CROPIMAGECONFIGDLG, nullptr) {}

 protected:
  afx_msg void OnPaint() {
    CPaintDC dc(this);
    DrawAllFrames(&dc);
    DrawSelection(&dc);
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(TestCanvas, CGraphicDesignerBaseDlg)
ON_WM_PAINT()
ON_WM_MOUSEMOVE()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
END_MESSAGE_MAP()

class ObjectCanvasTest : public usertest::UserTest {
 protected:
  CanvasParent parent;
  TestCanvas canvas;
  void SetUp() override {
    usertest::UserTest::SetUp();
    ASSERT_TRUE(parent.Create(360));
    parent.MoveWindow(0, 0, 400, 300);
    ASSERT_TRUE(canvas.Create(IDD_CROPIMAGECONFIGDLG, &parent));
    canvas.MoveWindow(0, 0, 300, 200);
    canvas.m_rcCanvas = CRect(0, 0, 200, 100);
    parent.ShowWindow(SW_SHOW);
    canvas.ShowWindow(SW_SHOW);
  }
  void TearDown() override {
    canvas.DestroyWindow();
    parent.DestroyWindow();
    usertest::UserTest::TearDown();
  }
  void Repaint() {
    canvas.Invalidate();
    driver.PumpUntilIdle();
  }
  void Drag(CPoint from, CPoint to) {
    driver.MouseDown(canvas.m_hWnd, from);
    driver.MouseMove(canvas.m_hWnd, to);
    driver.MouseUp(canvas.m_hWnd, to);
    driver.PumpUntilIdle();
  }
};

}  // namespace

TEST_F(ObjectCanvasTest, PercentRectanglesBecomePixelsOfTheCanvas) {
  struct Case {
    StoredRectF in;
    CRect canvas;
    CRect expected;
  } cases[] = {
      {{10, 20, 50, 25}, {0, 0, 200, 100}, {20, 20, 120, 45}},
      {{0, 0, 0, 0}, {0, 0, 200, 100}, {0, 0, 200, 100}},         // no area: the whole canvas
      {{5, 5, 0, 10}, {10, 20, 210, 120}, {20, 25, 220, 125}},    // no width: 100 x 100 percent from X, Y
      {{-10, 50, 30, 60}, {0, 0, 200, 100}, {-20, 50, 40, 110}},  // may lie outside the canvas
      {{33.3f, 0, 33.3f, 10}, {0, 0, 10, 10}, {3, 0, 6, 1}},      // truncated toward zero
  };
  for (auto& c : cases) {
    StoredRectF r = c.in;
    canvas.m_arrRects.RemoveAll();
    canvas.m_arrRects.Add(&r);
    canvas.m_rcCanvas = c.canvas;
    EXPECT_EQ(canvas.ObjectPixelRect(0), c.expected) << c.in.X << "," << c.in.Y;
  }
  EXPECT_EQ(canvas.ObjectPixelRect(1), CRect());  // outside the list
}

TEST_F(ObjectCanvasTest, HandlesAndTheEdgesTheyMove) {
  CRect h[8];
  canvas.MakeHandles(CRect(10, 20, 111, 61), h);
  EXPECT_EQ(h[0], CRect(7, 17, 15, 25));
  EXPECT_EQ(h[1], CRect(57, 17, 65, 25));  // left + 50 (half of 101, truncated)
  EXPECT_EQ(h[4], CRect(108, 37, 116, 45));
  EXPECT_EQ(h[7], CRect(108, 58, 116, 66));
  for (int i = 0; i < 8; ++i) canvas.m_rcHandles[i] = h[i];
  const int masks[8] = {0x11, 0x10, 0x110, 0x1, 0x100, 0x1001, 0x1000, 0x1100};
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(canvas.HitHandleMask(h[i].CenterPoint()), masks[i]) << i;
    EXPECT_EQ(canvas.m_nHitMask, masks[i]);
  }
  EXPECT_EQ(canvas.HitHandleMask(CPoint(60, 40)), -1);
  EXPECT_EQ(canvas.m_nHitMask, 0);
}

TEST_F(ObjectCanvasTest, MovesAndResizesAreWrittenBackAndTheParentIsTold) {
  StoredRectF r{10, 20, 50, 40};  // pixels (20,20)-(120,60)
  canvas.m_arrRects.Add(&r);
  Repaint();
  ASSERT_EQ(canvas.m_rcFrame, CRect(20, 20, 120, 60));

  // A press on a handle without moving rewrites the rectangle from the tracked frame.
  driver.MouseDown(canvas.m_hWnd, canvas.m_rcHandles[7].CenterPoint());
  driver.MouseUp(canvas.m_hWnd, canvas.m_rcHandles[7].CenterPoint());
  driver.PumpUntilIdle();
  ASSERT_EQ(parent.changes.size(), 1u);
  EXPECT_EQ(parent.changes[0].index, 0u);
  EXPECT_EQ(parent.changes[0].rect, &r);
  EXPECT_FLOAT_EQ(r.X, 10);
  EXPECT_FLOAT_EQ(r.Width, 50);
  EXPECT_TRUE(canvas.m_bModified);
  canvas.m_bModified = FALSE;

  // Moving the whole frame by 20, 10 pixels.
  Drag(CPoint(70, 40), CPoint(90, 50));
  ASSERT_EQ(parent.changes.size(), 2u);
  EXPECT_FLOAT_EQ(r.X, 20);
  EXPECT_FLOAT_EQ(r.Y, 30);
  EXPECT_FLOAT_EQ(r.Width, 50);
  EXPECT_FLOAT_EQ(r.Height, 40);
  EXPECT_FLOAT_EQ(parent.changes[1].value.X, 20);

  // The left edge dragged past the right edge leaves a negative width.
  Repaint();
  ASSERT_EQ(canvas.m_rcFrame, CRect(40, 30, 140, 70));
  Drag(canvas.m_rcHandles[3].CenterPoint(), canvas.m_rcHandles[3].CenterPoint() + CPoint(150, 0));
  EXPECT_FLOAT_EQ(r.X, 95);
  EXPECT_FLOAT_EQ(r.Width, -25);
  EXPECT_FLOAT_EQ(r.Y, 30);
}

TEST_F(ObjectCanvasTest, TheInnerOfNestedObjectsWinsWhicheverComesFirst) {
  StoredRectF outer{0, 0, 100, 100}, inner{40, 40, 20, 20};
  for (const bool innerFirst : {true, false}) {
    canvas.m_arrRects.RemoveAll();
    canvas.m_arrRects.Add(innerFirst ? &inner : &outer);
    canvas.m_arrRects.Add(innerFirst ? &outer : &inner);
    canvas.m_nSelected = -1;
    driver.MouseDown(canvas.m_hWnd, CPoint(100, 50));
    driver.MouseUp(canvas.m_hWnd, CPoint(100, 50));
    driver.PumpUntilIdle();
    EXPECT_EQ(canvas.m_nSelected, innerFirst ? 0 : 1);
    // Outside the inner one the outer is taken.
    driver.MouseDown(canvas.m_hWnd, CPoint(10, 10));
    driver.MouseUp(canvas.m_hWnd, CPoint(10, 10));
    driver.PumpUntilIdle();
    EXPECT_EQ(canvas.m_nSelected, innerFirst ? 1 : 0);
  }
  // A disabled canvas ignores presses.
  canvas.m_bEnabled = FALSE;
  driver.MouseDown(canvas.m_hWnd, CPoint(100, 50));
  driver.MouseUp(canvas.m_hWnd, CPoint(100, 50));
  driver.PumpUntilIdle();
  EXPECT_EQ(canvas.m_nSelected, 0);
}

TEST_F(ObjectCanvasTest, TurningAnglesAndTheRotateHandleAnchor) {
  struct AngleCase {
    double dx, dy;
    int expected;
  } angles[] = {{1, 1, 45}, {-1, 1, 135}, {-1, -1, 225}, {1, -1, 315}, {1, 0, 360}, {0, 1, 90}, {0, -1, 270}};
  for (const auto& c : angles)
    EXPECT_EQ(CGraphicDesignerBaseDlg::CornerAngle(c.dx, c.dy), c.expected) << c.dx << "," << c.dy;

  POINT p[4];
  CGraphicDesignerBaseDlg::TurnCorners(CRect(0, 0, 20, 20), CPoint(10, 10), 90, p);
  // A quarter turn clockwise: the top-left corner goes to the top-right.
  EXPECT_NEAR(p[0].x, 20, 1);
  EXPECT_NEAR(p[0].y, 0, 1);
  EXPECT_TRUE(canvas.HitTestRotated(CPoint(10, 10), CRect(0, 0, 20, 20), CPoint(10, 10), 45));
  EXPECT_FALSE(canvas.HitTestRotated(CPoint(1, 1), CRect(0, 0, 20, 20), CPoint(10, 10), 45));

  CPoint anchor;
  canvas.GetRotateHandleAnchor(&anchor, CRect(0, 0, 40, 20), CPoint(20, 10), 0);
  EXPECT_EQ(anchor, CPoint(50, 0));
  canvas.GetRotateHandleAnchor(&anchor, CRect(0, 0, 40, 20), CPoint(20, 10), 60);
  // Turned by 60 degrees the top-right corner lies right of all others, between them in height.
  CGraphicDesignerBaseDlg::TurnCorners(CRect(0, 0, 40, 20), CPoint(20, 10), 60, p);
  EXPECT_NEAR(p[1].x, 38, 1);
  EXPECT_NEAR(p[1].y, 22, 1);
  EXPECT_EQ(anchor, CPoint(p[1].x + 10, p[1].y));
}

TEST_F(ObjectCanvasTest, RotationOnlyOnARotatableCanvas) {
  StoredRectF r{20, 20, 20, 40};  // a square of 40 x 40 pixels: (40,20)-(80,60)
  int angle = 0;
  Gdiplus::Bitmap handle(20, 20, Gdiplus::PixelFormat32bppARGB);
  canvas.m_arrRects.Add(&r);
  canvas.m_arrAngles.Add(&angle);
  canvas.m_pRotateImage = &handle;

  // Not rotatable: no rotate handle, and nothing turns.
  Repaint();
  EXPECT_TRUE(canvas.m_rcRotateHandle.IsRectEmpty());

  canvas.m_bRotatable = TRUE;
  Repaint();
  ASSERT_EQ(canvas.m_rcFrame, CRect(40, 20, 80, 60));
  EXPECT_EQ(canvas.m_rcRotateHandle, CRect(95, 15, 115, 35));
  // Released straight right of the centre: 0 less the diagonal's 45, wrapped.
  Drag(canvas.m_rcRotateHandle.CenterPoint(), CPoint(150, 40));
  EXPECT_EQ(angle, 315);
  EXPECT_FALSE(canvas.m_bRotating);
  EXPECT_EQ(canvas.m_nSelected, 0);
}

TEST_F(ObjectCanvasTest, TheCropCanvasLaysOutItsCaptionAndKeepsPercentOnResize) {
  canvas.ShowWindow(SW_HIDE);
  CCropImageConfigDlg crop(&parent);
  StoredRectF r{10, 10, 80, 80};
  crop.m_arrRects.Add(&r);
  ASSERT_TRUE(crop.Create(IDD_CROPIMAGECONFIGDLG, &parent));
  EXPECT_STREQ(crop.m_strCaption, "Crop:");
  crop.MoveWindow(0, 0, 220, 160);
  crop.ShowWindow(SW_SHOW);
  driver.PumpUntilIdle();
  EXPECT_EQ(crop.m_rcCaption, CRect(0, 10, 100, 40));
  EXPECT_EQ(crop.m_rcCanvas, CRect(10, 40, 210, 150));
  EXPECT_EQ(crop.m_rcFrame, CRect(30, 51, 190, 139));
  // Without a picture: the grey background and the frame.
  EXPECT_EQ(ClientPixel(crop.m_hWnd, 100, 100), RGB(114, 114, 114));

  crop.MoveWindow(0, 0, 420, 260);
  driver.PumpUntilIdle();
  EXPECT_EQ(crop.m_rcCanvas, CRect(10, 40, 410, 250));
  EXPECT_EQ(crop.m_rcFrame, crop.ObjectPixelRect(0));
  EXPECT_EQ(crop.m_rcFrame, CRect(50, 61, 370, 229));

  // Dragged partly off the picture, the percent values leave 0..100.
  driver.MouseDown(crop.m_hWnd, CPoint(200, 150));
  driver.MouseMove(crop.m_hWnd, CPoint(100, 150));
  driver.MouseUp(crop.m_hWnd, CPoint(100, 150));
  driver.PumpUntilIdle();
  EXPECT_FLOAT_EQ(r.X, -15);
  EXPECT_FALSE(crop.m_bModified);  // repainted and cleared
  ASSERT_FALSE(parent.changes.empty());
  EXPECT_EQ(parent.changes.back().rect, &r);
  crop.DestroyWindow();
}
