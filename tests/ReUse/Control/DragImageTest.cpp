// The drag picture that follows the mouse over every window, and the test whether it was dropped
// on one of the program's lists.
#include <gtest/gtest.h>

#include "ControlTestSupport.h"
#include "ReUse/Control/ControlHelper/ControlHelper.h"
#include "platform/mfc/Controls.h"

namespace {

// The parent stands at (100, 100) on the screen: the list covers (110, 110)-(250, 200), the
// button (260, 110)-(390, 160).
class DragImageTest : public controltest::ControlTest {
 protected:
  void SetUp() override {
    ControlTest::SetUp();
    ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT, CRect(10, 10, 150, 100), &parent, 710));
    ASSERT_TRUE(button.Create("Drop", WS_CHILD | WS_VISIBLE, CRect(160, 10, 290, 60), &parent, 711));
    ASSERT_TRUE(source.Create("STATIC", "", WS_CHILD | WS_VISIBLE, CRect(10, 110, 150, 190), &parent, 712));
  }
  void TearDown() override {
    if (CControlHelper::IsDraggingImage()) CControlHelper::EndDragImage(POINT{0, 0});
    ::ReleaseCapture();
    g_pDragWnd = nullptr;
    ControlTest::TearDown();
  }
  // A list made with new with one picture, as the drag takes it over.
  static CImageList* NewPictures() {
    auto* images = new CImageList;
    images->Create(16, 16, ILC_COLOR32, 1, 1);
    images->SetImageCount(1);
    return images;
  }
  CListCtrl list;
  CButton button;
  CWnd source;
};

TEST_F(DragImageTest, EndingWithoutADragChangesNothing) {
  CWnd* marker = &button;
  g_pDragWnd = marker;
  EXPECT_FALSE(CControlHelper::IsDraggingImage());
  EXPECT_FALSE(CControlHelper::EndDragImage(POINT{150, 150}));
  EXPECT_EQ(g_pDragWnd, marker);
  EXPECT_EQ(g_pDragImages, nullptr);
  // Moving without a drag does nothing either.
  CControlHelper::MoveDragImage(POINT{150, 150});
  EXPECT_EQ(g_pDragWnd, marker);
}

TEST_F(DragImageTest, ThePictureFollowsTheMouseAndTheDropFindsTheList) {
  CImageList* images = NewPictures();
  CControlHelper::BeginDragImage(&source, images, 150, 250);
  EXPECT_TRUE(CControlHelper::IsDraggingImage());
  EXPECT_EQ(g_pDragWnd, &source);
  EXPECT_EQ(g_pDragImages, images);
  EXPECT_EQ(::GetCapture(), parent.m_hWnd);  // the capture goes to the source's parent
  POINT at{}, hot{};
  EXPECT_NE(ImageList_GetDragImage(&at, &hot), nullptr);

  CControlHelper::MoveDragImage(POINT{150, 150});
  EXPECT_EQ(g_pDragWnd->m_hWnd, list.m_hWnd);
  CControlHelper::MoveDragImage(POINT{300, 130});
  EXPECT_EQ(g_pDragWnd->m_hWnd, button.m_hWnd);

  EXPECT_TRUE(CControlHelper::EndDragImage(POINT{150, 150}));
  EXPECT_FALSE(CControlHelper::IsDraggingImage());
  EXPECT_EQ(g_pDragImages, nullptr);
  EXPECT_EQ(::GetCapture(), nullptr);
  EXPECT_EQ(ImageList_GetDragImage(&at, &hot), nullptr);
}

TEST_F(DragImageTest, DropsBesideAListAreRefused) {
  // Over a button, over the parent itself, and over no window of the program.
  for (POINT drop : {POINT{300, 130}, POINT{350, 250}, POINT{900, 700}}) {
    CControlHelper::BeginDragImage(&source, NewPictures(), drop.x, drop.y);
    EXPECT_FALSE(CControlHelper::EndDragImage(drop)) << drop.x << "," << drop.y;
    EXPECT_FALSE(CControlHelper::IsDraggingImage());
  }
}

TEST_F(DragImageTest, ResettingClearsOnlyTheFlag) {
  CImageList* images = NewPictures();
  CControlHelper::BeginDragImage(&source, images, 150, 250);
  CControlHelper::ResetDragImage();
  EXPECT_FALSE(CControlHelper::IsDraggingImage());
  EXPECT_EQ(g_pDragImages, images);
  EXPECT_EQ(::GetCapture(), parent.m_hWnd);
  // The drag is over for the helpers: a drop reports nothing, the picture stays the caller's.
  EXPECT_FALSE(CControlHelper::EndDragImage(POINT{150, 150}));
  ImageList_EndDrag();
  delete images;
  g_pDragImages = nullptr;
}

}  // namespace
