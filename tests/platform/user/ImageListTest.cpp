// Image lists: pictures cut from bitmaps with a mask colour or a mask bitmap, drawing with the
// ILD_ styles, icons, bad handles and sizes, and the drag image that follows the mouse.
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "platform/gdi/WinGdi.h"
#include "platform/user/CommCtrl.h"
#include "tests/support/UserTestSupport.h"

using namespace usertest;

namespace {

constexpr COLORREF kKey = RGB(255, 0, 255);

// A 32-bit bitmap `n` pictures of 8 x 8 wide: picture i is a square of colour `colors[i]` from
// (2, 2) to (6, 6) on the key colour.
HBITMAP MakeStrip(const std::vector<COLORREF>& colors, int side = 8) {
  int n = static_cast<int>(colors.size());
  HDC screen = GetDC(nullptr);
  HBITMAP bm = CreateCompatibleBitmap(screen, side * n, side);
  ReleaseDC(nullptr, screen);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, bm);
  HBRUSH key = CreateSolidBrush(kKey);
  RECT all{0, 0, side * n, side};
  FillRect(dc, &all, key);
  DeleteObject(key);
  for (int i = 0; i < n; ++i) {
    HBRUSH b = CreateSolidBrush(colors[static_cast<size_t>(i)]);
    RECT r{i * side + 2, 2, i * side + 6, 6};
    FillRect(dc, &r, b);
    DeleteObject(b);
  }
  SelectObject(dc, old);
  DeleteDC(dc);
  return bm;
}

// A memory DC on a 16 x 16 bitmap filled with `back`.
struct Target {
  explicit Target(COLORREF back) {
    HDC screen = GetDC(nullptr);
    bm = CreateCompatibleBitmap(screen, 16, 16);
    ReleaseDC(nullptr, screen);
    dc = CreateCompatibleDC(nullptr);
    old = SelectObject(dc, bm);
    HBRUSH b = CreateSolidBrush(back);
    RECT r{0, 0, 16, 16};
    FillRect(dc, &r, b);
    DeleteObject(b);
  }
  ~Target() {
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(bm);
  }
  COLORREF At(int x, int y) const { return GetPixel(dc, x, y); }
  HBITMAP bm;
  HDC dc;
  HGDIOBJ old;
};

class ImageLists : public UserTest {};

}  // namespace

TEST_F(ImageLists, PicturesFromBitmapsWithMaskColour) {
  HIMAGELIST list = ImageList_Create(8, 8, ILC_COLOR32 | ILC_MASK, 4, 4);
  ASSERT_TRUE(list);
  HBITMAP strip = MakeStrip({RGB(255, 0, 0), RGB(0, 128, 0), RGB(0, 0, 255)});
  EXPECT_EQ(ImageList_AddMasked(list, strip, kKey), 0);
  EXPECT_EQ(ImageList_AddMasked(list, strip, kKey), 3);
  EXPECT_EQ(ImageList_GetImageCount(list), 6);
  int cx = 0, cy = 0;
  EXPECT_TRUE(ImageList_GetIconSize(list, &cx, &cy));
  EXPECT_EQ(cx, 8);
  EXPECT_EQ(cy, 8);
  // A bitmap smaller than one picture adds nothing.
  HBITMAP tiny = MakeStrip({RGB(1, 2, 3)}, 4);
  EXPECT_EQ(ImageList_AddMasked(list, tiny, kKey), -1);
  EXPECT_EQ(ImageList_GetImageCount(list), 6);
  EXPECT_TRUE(ImageList_Remove(list, 0));
  EXPECT_EQ(ImageList_GetImageCount(list), 5);
  EXPECT_FALSE(ImageList_Remove(list, 5));
  EXPECT_TRUE(ImageList_RemoveAll(list));
  EXPECT_EQ(ImageList_GetImageCount(list), 0);
  EXPECT_TRUE(ImageList_Destroy(list));
  // A destroyed list is no list.
  EXPECT_FALSE(ImageList_Destroy(list));
  EXPECT_EQ(ImageList_AddMasked(list, strip, kKey), -1);
  EXPECT_EQ(ImageList_GetImageCount(list), 0);
  EXPECT_FALSE(ImageList_Draw(list, 0, nullptr, 0, 0, ILD_NORMAL));
  EXPECT_FALSE(ImageList_Create(0, 8, ILC_COLOR32, 1, 1));
  EXPECT_FALSE(ImageList_Create(8, 100000, ILC_COLOR32, 1, 1));
  DeleteObject(strip);
  DeleteObject(tiny);
}

TEST_F(ImageLists, DrawStyles) {
  HIMAGELIST list = ImageList_Create(8, 8, ILC_COLOR32 | ILC_MASK, 1, 1);
  HBITMAP strip = MakeStrip({RGB(200, 0, 0), RGB(0, 0, 0)});
  ASSERT_EQ(ImageList_AddMasked(list, strip, kKey), 0);
  const COLORREF back = RGB(10, 200, 10);
  const COLORREF sel = GetSysColor(COLOR_HIGHLIGHT);
  auto mix = [&](COLORREF c, int pct) {
    auto m = [&](int a, int b) { return (a * (100 - pct) + b * pct) / 100; };
    return RGB(m(GetRValue(c), GetRValue(sel)), m(GetGValue(c), GetGValue(sel)), m(GetBValue(c), GetBValue(sel)));
  };
  struct Case {
    UINT style;
    COLORREF listBack;  // the list's background colour
    COLORREF inside;    // a pixel of the square
    COLORREF outside;   // a masked pixel
  } cases[] = {
      {ILD_TRANSPARENT, CLR_NONE, RGB(200, 0, 0), back},
      {ILD_NORMAL, CLR_NONE, RGB(200, 0, 0), back},  // no background colour: transparent
      {ILD_NORMAL, RGB(0, 0, 90), RGB(200, 0, 0), RGB(0, 0, 90)},
      {ILD_TRANSPARENT, RGB(0, 0, 90), RGB(200, 0, 0), back},
      {ILD_TRANSPARENT | ILD_BLEND50, CLR_NONE, mix(RGB(200, 0, 0), 50), back},
      {ILD_TRANSPARENT | ILD_BLEND25, CLR_NONE, mix(RGB(200, 0, 0), 25), back},
      {ILD_MASK, CLR_NONE, RGB(0, 0, 0), RGB(255, 255, 255)},
  };
  for (const Case& k : cases) {
    Target t(back);
    ImageList_SetBkColor(list, k.listBack);
    ASSERT_TRUE(ImageList_Draw(list, 0, t.dc, 4, 4, k.style));
    EXPECT_EQ(t.At(4 + 3, 4 + 3), k.inside) << "style " << k.style;
    EXPECT_EQ(t.At(4 + 0, 4 + 0), k.outside) << "style " << k.style;
    EXPECT_EQ(t.At(13, 13), back) << "outside the picture, style " << k.style;
  }
  // A black square is drawn black over the mask, not lost to it.
  Target t(back);
  ImageList_SetBkColor(list, CLR_NONE);
  ImageList_Draw(list, 1, t.dc, 0, 0, ILD_TRANSPARENT);
  EXPECT_EQ(t.At(3, 3), RGB(0, 0, 0));
  EXPECT_EQ(t.At(7, 7), back);
  // DrawEx limits the drawn part and takes its own blend colour.
  Target u(back);
  ImageList_DrawEx(list, 0, u.dc, 0, 0, 3, 3, CLR_NONE, RGB(0, 0, 200), ILD_BLEND50);
  EXPECT_EQ(u.At(2, 2), RGB(100, 0, 100));
  EXPECT_EQ(u.At(3, 3), back);
  EXPECT_FALSE(ImageList_Draw(list, 2, u.dc, 0, 0, ILD_NORMAL));
  ImageList_Destroy(list);
  DeleteObject(strip);
}

TEST_F(ImageLists, MaskBitmapAndIcons) {
  HIMAGELIST list = ImageList_Create(8, 8, ILC_COLOR32 | ILC_MASK, 1, 1);
  HBITMAP image = MakeStrip({RGB(0, 0, 255)});
  // The mask bitmap: white (transparent) everywhere but the left half.
  HDC screen = GetDC(nullptr);
  HBITMAP mask = CreateCompatibleBitmap(screen, 8, 8);
  ReleaseDC(nullptr, screen);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, mask);
  RECT all{0, 0, 8, 8}, left{0, 0, 4, 8};
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  FillRect(dc, &left, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  SelectObject(dc, old);
  DeleteDC(dc);
  ASSERT_EQ(ImageList_Add(list, image, mask), 0);
  Target t(RGB(9, 9, 9));
  ImageList_Draw(list, 0, t.dc, 0, 0, ILD_TRANSPARENT);
  EXPECT_EQ(t.At(3, 3), RGB(0, 0, 255));
  EXPECT_EQ(t.At(1, 1), kKey);  // inside the mask's black half: the bitmap's own pixel
  EXPECT_EQ(t.At(5, 5), RGB(9, 9, 9));
  // An icon of picture 0, added back and drawn.
  HICON icon = ImageList_GetIcon(list, 0, ILD_NORMAL);
  ASSERT_TRUE(icon);
  int cx = 0, cy = 0;
  EXPECT_TRUE(GetIconSize(icon, &cx, &cy));
  EXPECT_EQ(cx, 8);
  EXPECT_EQ(ImageList_AddIcon(list, icon), 1);
  Target u(RGB(9, 9, 9));
  EXPECT_TRUE(DrawIconEx(u.dc, 0, 0, icon, 0, 0, 0, nullptr, DI_NORMAL));
  EXPECT_EQ(u.At(3, 3), RGB(0, 0, 255));
  EXPECT_EQ(u.At(5, 5), RGB(9, 9, 9));
  EXPECT_TRUE(DestroyIcon(icon));
  EXPECT_FALSE(DestroyIcon(icon));
  EXPECT_EQ(ImageList_AddIcon(list, icon), -1);
  EXPECT_FALSE(ImageList_GetIcon(list, 7, 0));
  // A duplicate is a list of its own.
  HIMAGELIST copy = ImageList_Duplicate(list);
  ASSERT_TRUE(copy);
  ImageList_Destroy(list);
  EXPECT_EQ(ImageList_GetImageCount(copy), 2);
  ImageList_Destroy(copy);
  DeleteObject(image);
  DeleteObject(mask);
}

TEST_F(ImageLists, DragImageFollowsTheMouse) {
  HWND top = MakeTop(RECT{100, 100, 300, 260});
  HIMAGELIST list = ImageList_Create(8, 8, ILC_COLOR32 | ILC_MASK, 1, 1);
  HBITMAP strip = MakeStrip({RGB(0, 0, 255), RGB(255, 0, 0)});
  ImageList_AddMasked(list, strip, kKey);
  // A picture of the styles: normal, blended 25 and 50 percent, the mask.
  HDC dc = GetDC(top);
  const UINT styles[] = {ILD_TRANSPARENT, ILD_TRANSPARENT | ILD_BLEND25, ILD_TRANSPARENT | ILD_BLEND50, ILD_MASK};
  for (int i = 0; i < 4; ++i)
    for (int p = 0; p < 2; ++p) ImageList_Draw(list, p, dc, 10 + 12 * i, 10 + 12 * p, styles[i]);
  ReleaseDC(top, dc);
  auto dir = std::filesystem::temp_directory_path() / "montaro_lists_pictures";
  std::filesystem::create_directories(dir);
  EXPECT_TRUE(user::TestDriver::SavePng(top, false, (dir / "image_list_styles.png").string()));
  ASSERT_TRUE(ImageList_BeginDrag(list, 1, 3, 4));
  // The list may go: the drag holds its own copy.
  ImageList_Destroy(list);
  POINT pt{}, hot{};
  HIMAGELIST dragged = ImageList_GetDragImage(&pt, &hot);
  ASSERT_TRUE(dragged);
  EXPECT_EQ(ImageList_GetImageCount(dragged), 1);
  EXPECT_EQ(hot.x, 3);
  HWND shown = FindWindow("MontaroDragImage", nullptr);
  ASSERT_TRUE(shown);
  EXPECT_FALSE(IsWindowVisible(shown));
  // Over the desktop the position is a screen point; over a window, a point of its window area.
  ASSERT_TRUE(ImageList_DragEnter(GetDesktopWindow(), 150, 120));
  driver.PumpUntilIdle();
  RECT r;
  GetWindowRect(shown, &r);
  EXPECT_TRUE(IsWindowVisible(shown));
  EXPECT_EQ(r.left, 147);
  EXPECT_EQ(r.top, 116);
  ImageList_DragMove(180, 140);
  driver.PumpUntilIdle();
  GetWindowRect(shown, &r);
  EXPECT_EQ(r.left, 177);
  EXPECT_EQ(r.top, 136);
  // The drag window shows the picture, shaped to its unmasked pixels.
  int w = 0, h = 0;
  auto px = user::TestDriver::ReadPixels(shown, false, &w, &h);
  ASSERT_EQ(w, 8);
  EXPECT_EQ(px[static_cast<size_t>(3 * w + 3)] & 0xFFFFFF, 0xFF0000u);
  HRGN shape = CreateRectRgn(0, 0, 0, 0);
  ASSERT_NE(GetWindowRgn(shown, shape), ERROR);
  EXPECT_TRUE(PtInRegion(shape, 3, 3));
  EXPECT_FALSE(PtInRegion(shape, 0, 0));
  DeleteObject(shape);
  // Hidden while the window under the point is looked up, as callers do.
  ImageList_DragShowNolock(FALSE);
  EXPECT_FALSE(IsWindowVisible(shown));
  EXPECT_EQ(WindowFromPoint(POINT{180, 140}), top);
  ImageList_DragShowNolock(TRUE);
  EXPECT_TRUE(IsWindowVisible(shown));
  ImageList_DragEnter(top, 10, 10);
  GetWindowRect(shown, &r);
  EXPECT_EQ(r.left, 107);
  ImageList_DragLeave(top);
  EXPECT_FALSE(IsWindowVisible(shown));
  ImageList_EndDrag();
  EXPECT_FALSE(IsWindow(shown));
  EXPECT_FALSE(ImageList_GetDragImage(nullptr, nullptr));
  EXPECT_FALSE(ImageList_DragMove(1, 1));
  EXPECT_EQ(ImageList_GetImageCount(dragged), 0);  // the drag's copy went with it
  DeleteObject(strip);
}
