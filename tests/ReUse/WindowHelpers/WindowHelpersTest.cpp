// The foundation helpers that stand on the window layer: the hand cursor, the rounded window
// shape and the bitmap clipboard helpers.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "ReUse/GdiDrawing.h"
#include "ReUse/GdiplusDrawing.h"
#include "ReUse/SystemInfo.h"
#include "platform/mfc/CWnd.h"
#include "platform/user/WinUser.h"

namespace {

TEST(WindowHelpers, TheHandCursorIsTheSystemOne) {
  HCURSOR hand = CSystemInfo::LoadHandCursor();
  ASSERT_NE(hand, nullptr);
  // System cursors are shared, so loading the same one twice gives the same handle and comparing
  // handles is enough.
  EXPECT_EQ(hand, LoadCursor(nullptr, IDC_HAND));
  EXPECT_NE(hand, LoadCursor(nullptr, IDC_ARROW));
}

TEST(WindowHelpers, ARoundWindowRegionCutsTheCorners) {
  CWnd wnd;
  ASSERT_TRUE(
      wnd.CreateEx(0, AfxRegisterWndClass(0), "Round", WS_POPUP | WS_VISIBLE, CRect(10, 10, 110, 70), nullptr, 0));
  CGdiplusDrawing::SetRoundWindowRegion(&wnd);
  // GetWindowRgn fills a region that already exists, so an empty one is made first.
  HRGN rgn = CreateRectRgn(0, 0, 0, 0);
  ASSERT_EQ(GetWindowRgn(wnd.m_hWnd, rgn), COMPLEXREGION);
  // Points count from the window's own corner, not the screen's: the 100 by 60 window spans 0..99
  // and 0..59. The pair {0, 30} and {1, 30} pins the left edge, where column 0 is cut off even at
  // mid-height.
  struct Case {
    int x, y;
    bool inside;
  } cases[] = {{50, 30, true}, {0, 0, false}, {99, 59, false}, {1, 30, true},
               {0, 30, false}, {50, 1, true}, {99, 0, false}};
  for (const Case& k : cases) EXPECT_EQ(PtInRegion(rgn, k.x, k.y) != FALSE, k.inside) << k.x << "," << k.y;
  DeleteObject(rgn);
  CGdiplusDrawing::SetRoundWindowRegion(nullptr);  // nothing to shape
  wnd.DestroyWindow();
}

// Makes a w by h bitmap of colour c with one red pixel at (5, 5) as a landmark. In a 4 by 4 bitmap
// that pixel falls outside and is clipped. The caller owns the result.
HBITMAP Filled(int w, int h, COLORREF c) {
  HDC screen = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
  HDC mem = CreateCompatibleDC(screen);
  HBITMAP bm = CreateCompatibleBitmap(screen, w, h);
  HGDIOBJ old = SelectObject(mem, bm);
  RECT r{0, 0, w, h};
  HBRUSH b = CreateSolidBrush(c);
  FillRect(mem, &r, b);
  DeleteObject(b);
  SetPixel(mem, 5, 5, RGB(255, 0, 0));
  // The bitmap must leave this context before it can be selected into another, as PixelOf does.
  SelectObject(mem, old);
  DeleteDC(mem);
  DeleteDC(screen);
  return bm;
}

// Reads one pixel through a temporary memory context, so bm must not be selected into another
// context at the time.
COLORREF PixelOf(HBITMAP bm, int x, int y) {
  HDC mem = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(mem, bm);
  COLORREF c = GetPixel(mem, x, y);
  SelectObject(mem, old);
  DeleteDC(mem);
  return c;
}

TEST(WindowHelpers, CaptureToClipboardCopiesPartOfABitmapAndLeavesTheResultToTheCaller) {
  CBitmap source;
  source.Attach(Filled(40, 30, RGB(0, 0, 255)));
  // Starts on the red landmark, so (5, 5) of the source becomes (0, 0) of the copy, and the size
  // is 25 - 5 = 20 by 15 - 5 = 10.
  RECT r{5, 5, 25, 15};
  HBITMAP part = CGdiDrawing::CaptureToClipboard(&source, &r, TRUE);
  ASSERT_NE(part, nullptr);
  BITMAP bm{};
  GetObject(part, sizeof bm, &bm);
  EXPECT_EQ(bm.bmWidth, 20);
  EXPECT_EQ(bm.bmHeight, 10);
  EXPECT_EQ(PixelOf(part, 0, 0), RGB(255, 0, 0));
  EXPECT_EQ(PixelOf(part, 1, 1), RGB(0, 0, 255));
  // The clipboard holds its own copy: deleting the result leaves it intact.
  DeleteObject(part);
  ASSERT_TRUE(OpenClipboard(nullptr));
  HBITMAP held = static_cast<HBITMAP>(GetClipboardData(CF_BITMAP));
  ASSERT_NE(held, nullptr);
  EXPECT_EQ(PixelOf(held, 0, 0), RGB(255, 0, 0));
  CloseClipboard();
  // No bitmap: a blank picture of the rectangle's size; an empty rectangle: none.
  HBITMAP blank = CGdiDrawing::CaptureToClipboard(nullptr, &r, TRUE);
  ASSERT_NE(blank, nullptr);
  DeleteObject(blank);
  // No width: 5 - 5 = 0, though the height is 4.
  RECT empty{5, 5, 5, 9};
  EXPECT_EQ(CGdiDrawing::CaptureToClipboard(&source, &empty, TRUE), nullptr);
  EXPECT_EQ(CGdiDrawing::CaptureToClipboard(&source, nullptr, TRUE), nullptr);
}

TEST(WindowHelpers, PutBitmapOnClipboardNeedsTheClipboard) {
  HBITMAP bm = Filled(4, 4, RGB(1, 2, 3));
  EXPECT_EQ(CGdiDrawing::PutBitmapOnClipboard(bm), 1);
  ASSERT_TRUE(OpenClipboard(nullptr));
  // The clipboard holds the very handle that was passed in, not a copy, so this test does not
  // delete bm.
  EXPECT_EQ(GetClipboardData(CF_BITMAP), bm);
  CloseClipboard();
  // Held open by another thread: 0, and the bitmap stays the caller's.
  std::atomic<bool> opened{false}, release{false};
  // The flags fix the order: opened tells that the other thread has made its OpenClipboard call,
  // and release keeps it from closing until the refused call is done.
  std::thread blocker([&] {
    OpenClipboard(nullptr);
    opened = true;
    while (!release) std::this_thread::yield();
    CloseClipboard();
  });
  while (!opened) std::this_thread::yield();
  HBITMAP mine = Filled(4, 4, RGB(7, 8, 9));
  EXPECT_EQ(CGdiDrawing::PutBitmapOnClipboard(mine), 0);
  // Must come before join(), or the blocker would spin for ever and the test would hang.
  release = true;
  blocker.join();
  DeleteObject(mine);
}

}  // namespace
