// The two column headers: the skinned header's gradient, title placement and height scale, and
// the owner-drawn header's cells (pressed offset, pictures beside the title) and column fitting.
#include <gtest/gtest.h>

#include "../../platform/gdi/GdiTestSupport.h"
#include "ControlTestSupport.h"
#include "ReUse/Control/SkinListEx/HeaderCtrlCl.h"
#include "ReUse/Control/TreeList/NewHeaderCtrl.h"

using controltest::PixelAt;

namespace {

// The box of the pixels in [x0, x1) x [y0, y1) that differ from `back`; empty when none.
CRect InkBox(HWND hwnd, CRect area, COLORREF back) {
  // The box starts inside out, so the first differing pixel sets all four edges. Right and bottom
  // are one past the last such pixel: a single pixel at (5, 3) gives (5, 3)-(6, 4). A left edge
  // still at INT_MAX means that nothing was found.
  CRect box(INT_MAX, INT_MAX, INT_MIN, INT_MIN);
  for (int y = area.top; y < area.bottom; ++y)
    for (int x = area.left; x < area.right; ++x)
      if (PixelAt(hwnd, x, y) != back) {
        box.left = std::min<LONG>(box.left, x);
        box.top = std::min<LONG>(box.top, y);
        box.right = std::max<LONG>(box.right, x + 1);
        box.bottom = std::max<LONG>(box.bottom, y + 1);
      }
  return box.left == INT_MAX ? CRect() : box;
}

CRect CanvasInk(const Canvas& c, CRect area, COLORREF back) {
  // The same search as InkBox, but over a canvas in memory, for drawing that never reaches a
  // window.
  CRect box(INT_MAX, INT_MAX, INT_MIN, INT_MIN);
  for (int y = area.top; y < area.bottom; ++y)
    for (int x = area.left; x < area.right; ++x)
      if (c.At(x, y) != back) {
        box.left = std::min<LONG>(box.left, x);
        box.top = std::min<LONG>(box.top, y);
        box.right = std::max<LONG>(box.right, x + 1);
        box.bottom = std::max<LONG>(box.bottom, y + 1);
      }
  return box.left == INT_MAX ? CRect() : box;
}

void AddColumn(CHeaderCtrl& h, int width, int fmt, const char* text) {
  HDITEM item{};
  item.mask = HDI_WIDTH | HDI_FORMAT | HDI_TEXT;
  item.cxy = width;
  item.fmt = fmt;
  item.pszText = const_cast<char*>(text);
  // Inserting at the current count appends the column, so the columns stand in the order of the
  // calls.
  h.InsertItem(h.GetItemCount(), &item);
}

using SkinHeaderTest = controltest::ControlTest;

TEST_F(SkinHeaderTest, TheGradientDarkensPerLineAndStopsAtZero) {
  CHeaderCtrlCl header;
  Canvas canvas(4, 40);
  CDC dc;
  // The CDC only borrows the canvas's device context. It must be detached at the end, or its
  // destructor would delete a context the canvas still uses.
  dc.Attach(canvas.dc);
  header.DrawGradient(&dc, 0, 0, 4, 35);
  struct Case {
    int line;
    COLORREF colour;
  } cases[] = {{0, RGB(171, 199, 235)}, {5, RGB(131, 159, 195)}, {21, RGB(3, 31, 67)}, {22, RGB(0, 23, 59)},
               {25, RGB(0, 0, 35)},     {30, RGB(0, 0, 0)},      {35, RGB(0, 0, 0)}};
  for (const Case& c : cases) EXPECT_EQ(canvas.At(2, c.line), c.colour) << c.line;

  // Step 0 is a flat fill; the line at y = bottom is painted too.
  canvas.Fill(RGB(255, 255, 255));
  header.m_gradientRed = header.m_gradientGreen = header.m_gradientBlue = 180;
  header.m_gradientStep = 0;
  header.DrawGradient(&dc, 0, 0, 4, 5);
  for (int y = 0; y <= 5; ++y) EXPECT_EQ(canvas.At(1, y), RGB(180, 180, 180)) << y;
  // Row 6 keeps the white of the fill, so the painting ends exactly at the bottom line.
  EXPECT_EQ(canvas.At(1, 6), RGB(255, 255, 255));
  dc.Detach();
}

TEST_F(SkinHeaderTest, TitlesFollowTheirAlignmentCodes) {
  CHeaderCtrlCl header;
  ASSERT_TRUE(header.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 280, 24), &parent, 5));
  // A flat grey background lets InkBox take every pixel of another colour as part of a title.
  header.m_gradientRed = header.m_gradientGreen = header.m_gradientBlue = 180;
  header.m_gradientStep = 0;
  const char* codes = "012x";
  for (int i = 0; i < 4; ++i) {
    // The header item gets an empty text, so the letters found below can only come from m_titles.
    AddColumn(header, 70, HDF_LEFT, "");
    header.m_titles.Add("MM");
  }
  // One character for each column, in order: 0 is left, 1 is centre and 2 is right.
  header.m_alignCodes = codes;
  header.Invalidate();
  driver.PumpUntilIdle();
  const COLORREF flat = RGB(180, 180, 180);
  CRect left = InkBox(header.m_hWnd, CRect(0, 0, 70, 24), flat);
  CRect centre = InkBox(header.m_hWnd, CRect(70, 0, 140, 24), flat);
  CRect right = InkBox(header.m_hWnd, CRect(140, 0, 210, 24), flat);
  CRect other = InkBox(header.m_hWnd, CRect(210, 0, 280, 24), flat);
  ASSERT_FALSE(left.IsRectEmpty());
  // The ranges leave room for the blank space a font keeps beside its letters: the ink begins 3 to
  // 5 pixels inside the column's left edge and, below, ends as far from the right edge.
  EXPECT_GE(left.left, 3);
  EXPECT_LE(left.left, 5);
  EXPECT_LE(right.right, 140 + 70 - 3);
  EXPECT_GE(right.right, 140 + 70 - 5);
  // The middle is taken relative to the second column, which starts at x = 70; half of its 70
  // pixels is 35.
  int mid = (centre.left + centre.right) / 2 - 70;
  EXPECT_NEAR(mid, 35, 2);
  EXPECT_EQ(other.left - 210, centre.left - 70);  // any other code centres
  // The title starts 2 pixels below the cell's top, not centred.
  EXPECT_GE(left.top, 2);
  EXPECT_LT(left.top, 8);
  // The strip right of the last column is the gradient too.
  EXPECT_EQ(PixelAt(parent.m_hWnd, 279, 10), flat);
  user::TestDriver::SavePng(header.m_hWnd, true, controltest::PicturePath("skin_header.png"));
}

TEST_F(SkinHeaderTest, TheHeightScaleStretchesTheLayout) {
  CHeaderCtrlCl plain, scaled;
  ASSERT_TRUE(plain.Create(WS_CHILD, CRect(0, 0, 100, 20), &parent, 6));
  ASSERT_TRUE(scaled.Create(WS_CHILD, CRect(0, 0, 100, 20), &parent, 7));
  scaled.m_heightScale = 1.5f;
  // Asks the header to lay itself out in a 100 x 100 area. It returns the height the header wants
  // and, through top, where the area left below it begins.
  auto layout = [](CHeaderCtrl& h, int* top) {
    RECT area{0, 0, 100, 100};
    WINDOWPOS pos{};
    HDLAYOUT l{&area, &pos};
    h.Layout(&l);
    *top = area.top;
    return pos.cy;
  };
  int plainTop = 0, scaledTop = 0;
  // The plain header's height serves as the measure, so the test does not depend on the font in
  // use.
  int h = layout(plain, &plainTop);
  ASSERT_GT(h, 0);
  EXPECT_EQ(plainTop, h);
  // The cast cuts off the fraction: a plain height of 17 would scale to 25.5 and give 25.
  EXPECT_EQ(layout(scaled, &scaledTop), static_cast<int>(h * 1.5f));
  EXPECT_EQ(scaledTop, static_cast<int>(h * 1.5f));
}

// ---- The owner-drawn header ----

class NewHeaderTest : public controltest::ControlTest {
 protected:
  void SetUp() override {
    ControlTest::SetUp();
    ASSERT_TRUE(header.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 300, 24), &parent, 8));
    // Without a gradient step the cell's background is one colour, the one Draw compares every
    // pixel with.
    header.m_gradientStep = 0;
    images.Create(8, 8, ILC_COLOR32, 1, 1);
    CBitmap red;
    CDC display, mem;
    display.CreateDC("DISPLAY", nullptr, nullptr, nullptr);
    // The bitmap is made from the display's context because a new memory context holds a
    // monochrome bitmap, and one compatible with it could not store red.
    red.CreateCompatibleBitmap(&display, 8, 8);
    mem.CreateCompatibleDC(&display);
    CBitmap* old = mem.SelectObject(&red);
    mem.FillSolidRect(0, 0, 8, 8, RGB(255, 0, 0));
    // The bitmap must be out of the context before the image list can copy from it.
    mem.SelectObject(old);
    // Black is the mask colour, so the red square stays fully opaque. Its index 0 is the one the
    // tests pass to SetItemImage.
    ASSERT_EQ(images.Add(&red, RGB(0, 0, 0)), 0);
  }
  // Draws cell `index` into a canvas as the header would, pressed or not.
  CRect Draw(int index, UINT state, Canvas* canvas) {
    // DrawItem is called directly, without a message from a window. The cell fills the whole
    // canvas from (0, 0) whichever column is asked for, so the results of different cells can be
    // compared.
    DRAWITEMSTRUCT dis{};
    dis.CtlType = ODT_HEADER;
    dis.itemID = static_cast<UINT>(index);
    dis.itemState = state;
    dis.hDC = canvas->dc;
    dis.rcItem = RECT{0, 0, canvas->w, canvas->h};
    header.DrawItem(&dis);
    return CanvasInk(*canvas, CRect(0, 0, canvas->w, canvas->h), RGB(171, 199, 235));
  }
  CNewHeaderCtrl header;
  CImageList images;
};

TEST_F(NewHeaderTest, APressedCellMovesItsTitle) {
  AddColumn(header, 100, HDF_LEFT, "Name");
  Canvas up(100, 24), down(100, 24);
  CRect a = Draw(0, 0, &up);
  CRect b = Draw(0, ODS_SELECTED, &down);
  ASSERT_FALSE(a.IsRectEmpty());
  EXPECT_EQ(b.left - a.left, 1);
  EXPECT_GE(b.top - a.top, 1);  // the text is centred in a cell 2 pixels shorter
  EXPECT_LE(b.top - a.top, 2);
  // Any other state draws like a released cell.
  Canvas focus(100, 24);
  // The state has to be ODS_SELECTED alone to count as pressed; with the focus bit added, the
  // title stands where it does in a released cell.
  EXPECT_EQ(Draw(0, ODS_SELECTED | ODS_FOCUS, &focus), a);
}

TEST_F(NewHeaderTest, PicturesStandBesideTheTitle) {
  AddColumn(header, 120, HDF_RIGHT, "Size");
  AddColumn(header, 120, HDF_LEFT, "Name");
  AddColumn(header, 120, HDF_LEFT, "Kind");
  header.SetImageList(&images);
  header.SetItemImage(0, 0);
  header.SetItemImage(1, 0);
  header.SetItemImage(2, -1);
  EXPECT_EQ(header.GetItemImage(1), 0);
  EXPECT_EQ(header.GetItemImage(2), -1);
  // There is no column 7, and asking for its picture gives -1, the same as a column without one.
  EXPECT_EQ(header.GetItemImage(7), -1);
  HDITEM item{};
  item.mask = HDI_FORMAT;
  header.GetItem(1, &item);
  // AddColumn did not pass HDF_OWNERDRAW, so the header must have added it itself.
  EXPECT_TRUE(item.fmt & HDF_OWNERDRAW);

  // Only pure red counts, so the title's pixels are not taken for the picture.
  auto redBox = [](const Canvas& c) {
    CRect box(INT_MAX, INT_MAX, INT_MIN, INT_MIN);
    for (int y = 0; y < c.h; ++y)
      for (int x = 0; x < c.w; ++x)
        if (c.At(x, y) == RGB(255, 0, 0))
          box.UnionRect(box.left == INT_MAX ? CRect(x, y, x + 1, y + 1) : box, CRect(x, y, x + 1, y + 1));
    return box.left == INT_MAX ? CRect() : box;
  };
  // Right-aligned: the picture at the left margin, the title right of it.
  Canvas right(120, 24);
  Draw(0, 0, &right);
  CRect pic = redBox(right);
  ASSERT_FALSE(pic.IsRectEmpty());
  EXPECT_LT(pic.left, 20);
  // The search starts at the picture's right edge, since the picture differs from the background
  // too and would count as ink.
  CRect text = CanvasInk(right, CRect(pic.right, 0, 120, 24), RGB(171, 199, 235));
  EXPECT_GT(text.left, pic.right);
  // Left-aligned: the title first, the picture near the right edge.
  Canvas left(120, 24);
  Draw(1, 0, &left);
  pic = redBox(left);
  ASSERT_FALSE(pic.IsRectEmpty());
  EXPECT_GT(pic.left, 80);
  // Only the first 60 pixels are searched, which keeps the picture, found beyond 80, out of the
  // title's box.
  CRect title = CanvasInk(left, CRect(0, 0, 60, 24), RGB(171, 199, 235));
  EXPECT_LT(title.left, 15);
  // Picture -1: none.
  Canvas none(120, 24);
  Draw(2, 0, &none);
  EXPECT_TRUE(redBox(none).IsRectEmpty());
}

TEST_F(NewHeaderTest, FitToParentStretchesInProportion) {
  CWnd host;
  ASSERT_TRUE(host.CreateEx(0, AfxRegisterWndClass(0), "", WS_CHILD | WS_VISIBLE, CRect(0, 0, 400, 100), &parent, 9));
  CNewHeaderCtrl fit;
  ASSERT_TRUE(fit.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 400, 24), &host, 10));
  // Columns of 100 and 300 already fill the 400-pixel host and stay. Two of 100 share it equally
  // and become 200 each. With column 1 excepted at 100, the other 300 pixels are divided 50 to
  // 100, which gives 100 and 200. Without m_bAutoFit nothing changes, and widths that add up to 0
  // have no proportion to keep and stay 0.
  struct Case {
    BOOL autoFit;
    int except, exceptWidth;
    std::vector<int> before, after;
  } cases[] = {
      {TRUE, -1, 0, {100, 300}, {100, 300}},  {TRUE, -1, 0, {100, 100}, {200, 200}},
      {FALSE, -1, 0, {100, 100}, {100, 100}}, {TRUE, 1, 100, {50, 100, 100}, {100, 100, 200}},
      {TRUE, -1, 0, {0, 0}, {0, 0}},  // nothing to share out
  };
  for (const Case& c : cases) {
    while (fit.GetItemCount()) fit.DeleteItem(0);
    // The columns of the case before were deleted first, so each case starts from its own widths
    // alone.
    for (int w : c.before) AddColumn(fit, w, HDF_LEFT, "c");
    fit.m_bAutoFit = c.autoFit;
    fit.FitToParent(c.except, c.exceptWidth);
    for (size_t i = 0; i < c.after.size(); ++i) {
      HDITEM item{};
      item.mask = HDI_WIDTH;
      fit.GetItem(static_cast<int>(i), &item);
      EXPECT_EQ(item.cxy, c.after[i]) << i;
    }
  }
}

}  // namespace
