// The picture-in-picture, partial-transparency and blur pages: the sub-page list and its
// selection, the partial-transparency preview with its colour key and placement, the eyedropper
// picture it offers, and the blur page's split.
#include <gtest/gtest.h>

#include "ClipConfigTestApp.h"
#include "Montaro/ClipConfig/OverlayPages.h"
#include "Montaro/ClipConfig/SelectColorDlg.h"
#include "tests/support/UserTestSupport.h"

namespace {

// These tests create each overlay page as a child of a visible host dialog, size it, pump messages
// until layout and painting are done, and then check rectangles, visibility and pixels. SetUp
// fills the shared maker slot with plain static windows, so pages that ask for parameter children
// get one without the real controls. The host must exist before a page is created, and each test
// destroys its page before TearDown destroys the host and clears the slot.
class OverlayPagesTest : public usertest::UserTest {
 protected:
  CDialog host{360};
  void SetUp() override {
    usertest::UserTest::SetUp();
    // Parameter children stand in as plain child windows.
    EffectParamChildMakerSlot() = [](CWnd* parent, const EffectParamChildItems&) {
      auto child = std::make_unique<CWnd>();
      child->Create("Static", "", WS_CHILD, CRect(0, 0, 10, 10), parent, 4001);
      return child;
    };
    ASSERT_TRUE(host.Create(360));
    host.MoveWindow(0, 0, 600, 500);
    // IsWindowVisible is true only if all parents are visible too, so without this the sub-page
    // checks would fail even for the chosen page.
    host.ShowWindow(SW_SHOW);
  }
  void TearDown() override {
    host.DestroyWindow();
    EffectParamChildMakerSlot() = nullptr;
    usertest::UserTest::TearDown();
  }
};

// The caller owns the returned bitmap. The Graphics object ends with this function, so drawing is
// finished before anyone reads the picture.
Gdiplus::Bitmap* Solid(int w, int h, Gdiplus::Color c) {
  auto* b = new Gdiplus::Bitmap(w, h, Gdiplus::PixelFormat32bppARGB);
  Gdiplus::Graphics g(b);
  Gdiplus::SolidBrush brush(c);
  g.FillRectangle(&brush, 0, 0, w, h);
  return b;
}

}  // namespace

TEST_F(OverlayPagesTest, TheSubPageListShowsOnePageAtATime) {
  CPIPEffectDlg pip(&host);
  ASSERT_TRUE(pip.Create(IDD_PIPEFFECTDLG, &host));
  pip.MoveWindow(0, 0, 500, 300);
  pip.ShowWindow(SW_SHOW);
  driver.PumpUntilIdle();
  ASSERT_EQ(pip.m_arrPages.GetSize(), 4);
  EXPECT_STREQ(pip.m_arrPageNames[0], "Part-Transparent");
  EXPECT_STREQ(pip.m_arrPageNames[3], "Rotate");
  EXPECT_EQ(pip.m_rcList, CRect(5, 5, 150, 295));
  // Fixes the third item's place, since the click below aims at the centre of this rectangle.
  EXPECT_EQ(pip.m_arrItemRects[2], CRect(15, 100, 135, 120));
  CRect page;
  pip.m_dlgPartsTransparent.GetWindowRect(&page);
  // GetWindowRect gives screen coordinates; they are turned into the page's client coordinates so
  // that the result does not depend on where the host stands.
  pip.ScreenToClient(&page);
  EXPECT_EQ(page, CRect(150, 0, 500, 300));
  auto visible = [&](int i) { return static_cast<CWnd*>(pip.m_arrPages[i])->IsWindowVisible() != FALSE; };
  EXPECT_TRUE(visible(0));
  EXPECT_FALSE(visible(2));
  driver.Click(pip.m_hWnd, pip.m_arrItemRects[2].CenterPoint());
  driver.PumpUntilIdle();
  EXPECT_EQ(pip.m_nCurPage, 2);
  EXPECT_FALSE(visible(0));
  EXPECT_TRUE(visible(2));
  // The page left behind is disabled as well as hidden.
  EXPECT_FALSE(static_cast<CWnd*>(pip.m_arrPages[0])->IsWindowEnabled());
  // The current item again, or a press between items, changes nothing.
  driver.Click(pip.m_hWnd, pip.m_arrItemRects[2].CenterPoint());
  driver.Click(pip.m_hWnd, CPoint(70, 50));
  driver.PumpUntilIdle();
  EXPECT_EQ(pip.m_nCurPage, 2);
  EXPECT_TRUE(visible(2));
  pip.DestroyWindow();
}

TEST_F(OverlayPagesTest, ThePartialTransparencyPreviewCutsOutTheKeyColourRange) {
  std::unique_ptr<Gdiplus::Bitmap> back(Solid(40, 40, Gdiplus::Color(255, 0, 0, 255)));
  // The clip's frame: left half near white, right half mid grey.
  std::unique_ptr<Gdiplus::Bitmap> clip(new Gdiplus::Bitmap(40, 40, Gdiplus::PixelFormat32bppARGB));
  {
    // The inner block ends the Graphics object before the page draws from this bitmap.
    Gdiplus::Graphics g(clip.get());
    Gdiplus::SolidBrush white(Gdiplus::Color(255, 250, 246, 255));
    Gdiplus::SolidBrush grey(Gdiplus::Color(255, 128, 128, 128));
    g.FillRectangle(&white, 0, 0, 20, 40);
    g.FillRectangle(&grey, 20, 0, 20, 40);
  }
  // With a white key, level 10 covers channels from 245 to 255, so 250, 246 and 255 all fall
  // inside and the left half is cut out. Level 3 starts at 252, so that half stays. The grey at
  // 128 is outside both ranges and must show in each case.
  struct Case {
    int level;
    bool hasPlacement;
    StoredRectF placement;
    COLORREF leftHalf;  // what shows in the left half of the clip rectangle
  } cases[] = {
      {0, false, {}, RGB(250, 246, 255)},            // level 0: drawn plainly, 20/20/60/60
      {10, true, {10, 10, 50, 50}, RGB(0, 0, 255)},  // white +- 10 cut out: the blue background shows
      {10, true, {0, 0, 0, 0}, RGB(0, 0, 255)},      // no area: 30/30/30/30
      {3, false, {}, RGB(250, 246, 255)},            // 246 lies outside white less 3
  };
  for (const Case& c : cases) {
    CPartsTransparentDlg page(&host);
    int level = c.level;
    COLORREF key = RGB(255, 255, 255);
    StoredRectF placement = c.placement;
    // The page gets pointers to these locals, set before Create so that they are in place for the
    // first layout and paint. DestroyWindow at the end of the loop body removes the window while
    // they still exist.
    page.m_pKeyLevel = &level;
    page.m_pKeyColor = &key;
    page.m_pPlacement = c.hasPlacement ? &placement : nullptr;
    page.m_pBackground = back.get();
    page.m_pClipFrame = clip.get();
    ASSERT_TRUE(page.Create(IDD_PARTSTRANSPARENTDLG, &host));
    page.MoveWindow(0, 0, 300, 300);
    page.ShowWindow(SW_SHOW);
    driver.PumpUntilIdle();
    EXPECT_EQ(page.m_rcParams, CRect(0, 0, 300, 100));
    // The preview is a centred square: from 105 to the bottom at 300 leaves 195 pixels, and (300 -
    // 195) / 2 truncates to 52, giving 52 to 247.
    EXPECT_EQ(page.m_rcPreview, CRect(52, 105, 247, 300));
    // A missing placement and an empty one have different defaults: a null pointer gives
    // 20/20/60/60, a rectangle without area 30/30/30/30.
    const StoredRectF expected =
        !c.hasPlacement ? StoredRectF{20, 20, 60, 60} : (placement.IsEmpty() ? StoredRectF{30, 30, 30, 30} : placement);
    const CRect r = page.ClipRect();
    // Percentages are of the 195 pixel square and are truncated: X 20 gives 52 + 39 = 91 and width
    // 60 gives 117; X 10 gives 71.5, so 71.
    EXPECT_EQ(r.left, static_cast<int>(52 + 195.0 * expected.X / 100)) << c.level;
    EXPECT_EQ(r.Width(), static_cast<int>(195.0 * expected.Width / 100));
    // Samples at a quarter and three quarters of the width, well away from the seam in the middle,
    // where scaling could mix the two colours.
    const COLORREF left = ClientPixel(page.m_hWnd, r.left + r.Width() / 4, r.CenterPoint().y);
    const COLORREF right = ClientPixel(page.m_hWnd, r.left + r.Width() * 3 / 4, r.CenterPoint().y);
    EXPECT_EQ(left, c.leftHalf) << c.level << " " << std::hex << left;
    EXPECT_EQ(right, RGB(128, 128, 128));
    // The eyedropper of the colour dialog is offered the clip's frame.
    Gdiplus::Image* offered = nullptr;
    // The page answers through the pointer passed in LPARAM and returns 1; the picture offered is
    // the caller's own bitmap, not a copy.
    EXPECT_EQ(page.SendMessage(UM_QUERY_PICK_COLOR, 0, reinterpret_cast<LPARAM>(&offered)), 1);
    EXPECT_EQ(offered, clip.get());
    EXPECT_EQ(page.SendMessage(UM_EFFECT_PARAM_CHANGED, UM_EFFECT_PARAM_APPLIED, 0), 1);
    page.DestroyWindow();
  }
}

TEST_F(OverlayPagesTest, TheBlurPageSplitsMasksAboveTheAreaSliders) {
  CBlurDlg blur(&host);
  ASSERT_TRUE(blur.Create(IDD_BLURDLG, &host));
  // Sizing alone must lay out the children, as this page is never shown. Of the 400 pixels in
  // height the masks take the upper 280 and the sliders the remaining 120, both at full width with
  // no gap.
  blur.MoveWindow(0, 0, 400, 400);
  driver.PumpUntilIdle();
  CRect masks;
  blur.m_dlgMasks.GetWindowRect(&masks);
  blur.ScreenToClient(&masks);
  EXPECT_EQ(masks, CRect(0, 0, 400, 280));
  ASSERT_NE(blur.m_dlgParams, nullptr);
  CRect params;
  blur.m_dlgParams->GetWindowRect(&params);
  blur.ScreenToClient(&params);
  EXPECT_EQ(params, CRect(0, 280, 400, 400));
  EXPECT_EQ(blur.m_dlgMasks.m_clrBackTop.GetValue(), Gdiplus::Color(255, 114, 114, 114).GetValue());
  blur.DestroyWindow();
}
