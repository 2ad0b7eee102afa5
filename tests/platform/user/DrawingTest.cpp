// Drawing into windows: DCs outside WM_PAINT (the XOR play-head), BeginPaint's clip and erase,
// children and siblings clipped out, window regions, the non-client frame and the composed screen;
// a thread drawing into a window while the window's own thread paints it and composes the screen.
#include <atomic>
#include <chrono>
#include <thread>

#include "GdiTestSupport.h"
#include "platform/gdi/WinGdi.h"
#include "tests/support/UserTestSupport.h"

using namespace usertest;

namespace {

class Drawing : public UserTest {
 protected:
  // The client pixel of a window, as COLORREF.
  static COLORREF At(HWND hwnd, int x, int y) {
    int w = 0, h = 0;
    auto px = user::TestDriver::ReadPixels(hwnd, true, &w, &h);
    if (x < 0 || y < 0 || x >= w || y >= h) return CLR_INVALID;
    uint32_t p = px[static_cast<size_t>(y) * w + x];
    return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
  }
  static void FillClient(HWND hwnd, COLORREF c) {
    HDC dc = GetDC(hwnd);
    RECT r;
    GetClientRect(hwnd, &r);
    HBRUSH b = CreateSolidBrush(c);
    FillRect(dc, &r, b);
    DeleteObject(b);
    ReleaseDC(hwnd, dc);
  }
};

constexpr COLORREF kRed = RGB(200, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 200);
constexpr COLORREF kGreen = RGB(0, 160, 0);

TEST_F(Drawing, AnXorLineDrawnOutsidePaintIsErasedByDrawingItAgain) {
  HWND top = MakeTop(RECT{100, 100, 500, 300});
  HWND timeline = MakeChild(top, RECT{0, 0, 400, 200}, 1);
  driver.PumpUntilIdle();
  FillClient(timeline, RGB(10, 20, 30));
  auto before = user::TestDriver::ReadPixels(timeline, true, nullptr, nullptr);
  auto playHead = [&](int x) {
    HDC dc = GetDC(timeline);
    int old = SetROP2(dc, R2_NOT);
    MoveToEx(dc, x, 0, nullptr);
    LineTo(dc, x, 200);
    SetROP2(dc, old);
    ReleaseDC(timeline, dc);
  };
  playHead(50);
  EXPECT_EQ(At(timeline, 50, 10), RGB(255 - 10, 255 - 20, 255 - 30));
  EXPECT_EQ(At(timeline, 51, 10), RGB(10, 20, 30));
  playHead(50);
  EXPECT_EQ(user::TestDriver::ReadPixels(timeline, true, nullptr, nullptr), before);
  // The composed screen shows it too.
  HDC screen = GetDC(nullptr);
  EXPECT_EQ(GetPixel(screen, 100 + 50, 100 + 10), RGB(10, 20, 30));
  playHead(50);
  EXPECT_EQ(GetPixel(screen, 100 + 50, 100 + 10), RGB(245, 235, 225));
  EXPECT_EQ(ReleaseDC(nullptr, screen), 1);
  EXPECT_EQ(ReleaseDC(nullptr, screen), 0);  // not twice
}

TEST_F(Drawing, ChildrenAreClippedOutUnderClipChildren) {
  for (DWORD clip : {0ul, static_cast<unsigned long>(WS_CLIPCHILDREN)}) {
    SCOPED_TRACE(clip);
    HWND top = MakeTop(RECT{0, 0, 200, 200}, WS_POPUP | WS_VISIBLE | clip);
    HWND child = MakeChild(top, RECT{50, 50, 100, 100}, 1);
    driver.PumpUntilIdle();
    FillClient(child, kBlue);
    FillClient(top, kRed);
    EXPECT_EQ(At(top, 10, 10), kRed);
    EXPECT_EQ(At(child, 10, 10), clip ? kBlue : kRed);
    DestroyWindow(top);
  }
}

TEST_F(Drawing, SiblingsAboveAreClippedOutUnderClipSiblings) {
  HWND top = MakeTop(RECT{0, 0, 200, 200});
  HWND upper = MakeChild(top, RECT{0, 0, 100, 100}, 1, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS);
  HWND lower = MakeChild(top, RECT{50, 50, 150, 150}, 2, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS);
  driver.PumpUntilIdle();
  FillClient(upper, kBlue);
  FillClient(lower, kGreen);
  EXPECT_EQ(At(upper, 75, 75), kBlue);   // the overlap stays the upper window's
  EXPECT_EQ(At(lower, 75, 75), kGreen);  // the rest of the lower one is drawn
  // Without the style the lower window draws over its sibling.
  SetWindowLong(lower, GWL_STYLE, GetWindowLong(lower, GWL_STYLE) & ~WS_CLIPSIBLINGS);
  FillClient(lower, kGreen);
  EXPECT_EQ(At(upper, 75, 75), kGreen);
}

TEST_F(Drawing, AWindowRegionShapesPaintingAndHitTesting) {
  HWND top = MakeTop(RECT{0, 0, 200, 200});
  HWND button = MakeChild(top, RECT{20, 20, 80, 80}, 1);
  driver.PumpUntilIdle();
  FillClient(top, kRed);
  HRGN shape = CreateEllipticRgn(0, 0, 60, 60);
  ASSERT_EQ(SetWindowRgn(button, shape, TRUE), 1);
  HRGN back = CreateRectRgn(0, 0, 0, 0);
  EXPECT_EQ(GetWindowRgn(button, back), COMPLEXREGION);
  EXPECT_TRUE(EqualRgn(back, shape));
  DeleteObject(shape);  // the caller's handle stays the caller's
  FillClient(button, kBlue);
  EXPECT_EQ(At(button, 30, 30), kBlue);
  EXPECT_EQ(At(button, 1, 1), kRed);  // a corner outside the ellipse
  EXPECT_EQ(WindowFromPoint(POINT{20 + 30, 20 + 30}), button);
  EXPECT_EQ(WindowFromPoint(POINT{20 + 1, 20 + 1}), top);
  Recorder::Get().Clear();
  driver.Click(nullptr, POINT{21, 21});
  driver.PumpUntilIdle();
  EXPECT_TRUE(Recorder::Get().Records(button, WM_LBUTTONDOWN).empty());
  EXPECT_EQ(Recorder::Get().Records(top, WM_LBUTTONDOWN).size(), 1u);
  SetWindowRgn(button, nullptr, TRUE);
  EXPECT_EQ(GetWindowRgn(button, back), ERROR);
  EXPECT_EQ(WindowFromPoint(POINT{21, 21}), button);
  DeleteObject(back);
}

TEST_F(Drawing, BeginPaintClipsToTheUpdateRegionAndErases) {
  HBRUSH background = CreateSolidBrush(kGreen);
  WNDCLASS wc{};
  wc.lpfnWndProc = [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
    Recorder::Get().Add(Rec{h, m, w, l});
    if (m == WM_PAINT) {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(h, &ps);
      Recorder::Get().Add(
          Rec{h, WM_USER + 100, static_cast<WPARAM>(ps.fErase), MAKELPARAM(ps.rcPaint.left, ps.rcPaint.right)});
      RECT all{0, 0, 1000, 1000};
      FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
      EndPaint(h, &ps);
      return 0;
    }
    return DefWindowProc(h, m, w, l);
  };
  wc.lpszClassName = "PaintBrushClass";
  wc.hbrBackground = background;
  RegisterClass(&wc);
  HWND h = CreateWindowEx(0, "PaintBrushClass", "", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, nullptr, nullptr, nullptr,
                          nullptr);
  driver.PumpUntilIdle();
  EXPECT_EQ(At(h, 50, 50), RGB(0, 0, 0));
  FillClient(h, kRed);
  Recorder::Get().Clear();
  RECT part{10, 10, 30, 30};
  InvalidateRect(h, &part, TRUE);
  driver.PumpUntilIdle();
  EXPECT_EQ(At(h, 20, 20), RGB(0, 0, 0));  // painted
  EXPECT_EQ(At(h, 50, 50), kRed);          // outside the update region: untouched
  auto order = Recorder::Get().Messages(h, {WM_PAINT, WM_ERASEBKGND, WM_USER + 100});
  EXPECT_EQ(order, (std::vector<UINT>{WM_PAINT, WM_ERASEBKGND, WM_USER + 100}));
  auto info = Recorder::Get().Records(h, WM_USER + 100);
  EXPECT_EQ(info[0].wParam, static_cast<WPARAM>(FALSE));  // the class brush erased it
  EXPECT_EQ(LOWORD(info[0].lParam), 10);
  EXPECT_EQ(HIWORD(info[0].lParam), 30);
  // Without erasing the background the paint is told to do it.
  Recorder::Get().Clear();
  InvalidateRect(h, &part, FALSE);
  driver.PumpUntilIdle();
  EXPECT_TRUE(Recorder::Get().Records(h, WM_ERASEBKGND).empty());
  DestroyWindow(h);
  DeleteObject(background);
}

TEST_F(Drawing, TheEraseFlagTellsWhenNobodyErased) {
  HWND h = MakeTop(RECT{0, 0, 100, 100});  // a class without a background brush
  bool erase = false;
  Recorder::Get().SetHandler([&](HWND hwnd, UINT msg, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (hwnd == h && msg == WM_PAINT) {
      PAINTSTRUCT ps;
      BeginPaint(hwnd, &ps);
      erase = ps.fErase != FALSE;
      EndPaint(hwnd, &ps);
      return 0;
    }
    return std::nullopt;
  });
  InvalidateRect(h, nullptr, TRUE);
  driver.PumpUntilIdle();
  EXPECT_TRUE(erase);
}

TEST_F(Drawing, RedrawWindowFlags) {
  HWND h = MakeTop(RECT{0, 0, 100, 100});
  HWND child = MakeChild(h, RECT{0, 0, 50, 50}, 1);
  driver.PumpUntilIdle();
  Recorder::Get().Clear();
  RedrawWindow(h, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  EXPECT_EQ(Recorder::Get().Records(h, WM_PAINT).size(), 1u);  // at once, no pumping
  EXPECT_EQ(Recorder::Get().Records(child, WM_PAINT).size(), 1u);
  Recorder::Get().Clear();
  HRGN round = CreateEllipticRgn(0, 0, 80, 80);
  InvalidateRgn(h, round, TRUE);
  HRGN got = CreateRectRgn(0, 0, 0, 0);
  EXPECT_EQ(GetUpdateRgn(h, got, FALSE), COMPLEXREGION);
  HRGN clientPart = CreateRectRgn(0, 0, 0, 0);
  CombineRgn(clientPart, round, nullptr, RGN_COPY);
  EXPECT_TRUE(EqualRgn(got, clientPart));
  RedrawWindow(h, nullptr, nullptr, RDW_ERASENOW);
  EXPECT_EQ(Recorder::Get().Records(h, WM_ERASEBKGND).size(), 1u);
  EXPECT_TRUE(Recorder::Get().Records(h, WM_PAINT).empty());
  ValidateRgn(h, round);
  EXPECT_EQ(GetUpdateRgn(h, got, FALSE), NULLREGION);
  RedrawWindow(h, nullptr, nullptr, RDW_INTERNALPAINT);
  driver.PumpUntilIdle();
  EXPECT_EQ(Recorder::Get().Records(h, WM_PAINT).size(), 1u);
  for (HRGN r : {round, got, clientPart}) DeleteObject(r);
}

TEST_F(Drawing, TheFrameAndCaptionArePaintedOutsideTheClientArea) {
  HWND h = MakeTop(RECT{100, 100, 300, 200}, WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, nullptr, nullptr, "Caption");
  driver.PumpUntilIdle();
  EXPECT_TRUE(Contains(Recorder::Get().Messages(h), WM_NCPAINT));
  int w = 0, hgt = 0;
  auto px = user::TestDriver::ReadPixels(h, false, &w, &hgt);
  ASSERT_EQ(w, 200);
  // A caption pixel left of the title text: the active caption colour.
  uint32_t p = px[static_cast<size_t>(4 + 2) * w + 2 + 4];
  COLORREF active = GetSysColor(COLOR_ACTIVECAPTION);
  EXPECT_EQ(RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF), active);
  // Deactivated: the inactive colour.
  HWND other = MakeTop(RECT{500, 500, 600, 600});
  driver.PumpUntilIdle();
  px = user::TestDriver::ReadPixels(h, false, &w, &hgt);
  p = px[static_cast<size_t>(4 + 2) * w + 2 + 4];
  EXPECT_EQ(RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF), GetSysColor(COLOR_INACTIVECAPTION));
  (void)other;
}

TEST_F(Drawing, TheScreenIsComposedFromTheWindowsInZOrder) {
  HWND a = MakeTop(RECT{0, 0, 100, 100});
  HWND b = MakeTop(RECT{50, 50, 150, 150});
  driver.PumpUntilIdle();
  FillClient(a, kRed);
  FillClient(b, kBlue);
  HDC screen = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
  EXPECT_EQ(GetPixel(screen, 10, 10), kRed);
  EXPECT_EQ(GetPixel(screen, 75, 75), kBlue);  // b is above
  EXPECT_EQ(GetPixel(screen, 140, 140), kBlue);
  EXPECT_EQ(GetPixel(screen, 300, 300), GetSysColor(COLOR_BACKGROUND));
  SetActiveWindow(a);  // raised
  EXPECT_EQ(GetPixel(screen, 75, 75), kRed);
  ShowWindow(a, SW_HIDE);
  EXPECT_EQ(GetPixel(screen, 75, 75), kBlue);
  EXPECT_EQ(GetPixel(screen, 10, 10), GetSysColor(COLOR_BACKGROUND));
  // A layered window is blended with its constant alpha.
  HWND tip = MakeTop(RECT{50, 50, 150, 150}, WS_POPUP | WS_VISIBLE, WS_EX_LAYERED | WS_EX_TOPMOST);
  FillClient(tip, RGB(0, 0, 0));
  SetLayeredWindowAttributes(tip, 0, 128, LWA_ALPHA);
  COLORREF mixed = GetPixel(screen, 75, 75);
  EXPECT_EQ(GetRValue(mixed), 0);
  EXPECT_NEAR(GetBValue(mixed), 200 * 127 / 255, 1);
  DestroyWindow(tip);
  EXPECT_EQ(GetPixel(screen, 75, 75), kBlue);
  MoveWindow(b, 300, 300, 100, 100, TRUE);
  EXPECT_EQ(GetPixel(screen, 75, 75), GetSysColor(COLOR_BACKGROUND));
  EXPECT_EQ(GetPixel(screen, 310, 310), kBlue);  // the store moved with the window
  DeleteDC(screen);
}

TEST_F(Drawing, ADcHeldWhileItsWindowGrowsOrGoesStaysSafe) {
  HWND h = MakeTop(RECT{0, 0, 100, 100});
  driver.PumpUntilIdle();
  HDC dc = GetDC(h);
  MoveWindow(h, 0, 0, 400, 400, TRUE);  // a new store
  RECT r{0, 0, 100, 100};
  FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));  // into the old one
  EXPECT_EQ(ReleaseDC(h, dc), 1);
  HDC dc2 = GetDC(h);
  DestroyWindow(h);
  FillRect(dc2, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  EXPECT_EQ(ReleaseDC(h, dc2), 1);
  EXPECT_EQ(GetDC(h), nullptr);
}

// A player's thread draws its pictures through a DC the window handed it (kept for the whole play,
// as the preview does), and through DCs of its own, while the window's thread paints over the same
// pixels, copies its store to the screen as each of its DCs ends, and reads the window and the
// screen back. Every picture lands whole, and the last one reaches the screen.
TEST_F(Drawing, AnotherThreadDrawsIntoAWindowWhileItsOwnThreadPaintsAndComposes) {
  HWND top = MakeTop(RECT{0, 0, 160, 120});
  HWND video = MakeChild(top, RECT{0, 0, 160, 90}, 1);
  driver.PumpUntilIdle();
  constexpr int kFrames = 120;
  const auto frameColor = [](int i) { return RGB(i % 200, 255 - i % 200, 80); };
  HDC kept = GetDC(video);
  ASSERT_NE(kept, nullptr);
  std::atomic<bool> done{false};
  std::thread player([&] {
    Canvas picture(32, 18);  // the frames are composed in a memory DC, as the preview does
    for (int i = 0; i < kFrames; ++i) {
      COLORREF c = frameColor(i);
      picture.Fill(c);
      if (i % 3 == 2) {
        HDC own = GetDC(video);  // composed to the screen as it ends
        HBRUSH b = CreateSolidBrush(c);
        RECT r{0, 0, 160, 90};
        FillRect(own, &r, b);
        DeleteObject(b);
        ReleaseDC(video, own);
      } else {
        StretchBlt(kept, 0, 0, 160, 90, picture.dc, 0, 0, 32, 18, SRCCOPY);
      }
    }
    done = true;
  });
  HDC screen = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  int rounds = 0;
  while ((!done || rounds < 3) && std::chrono::steady_clock::now() < deadline) {
    ++rounds;
    // The strip below the picture painted (and composed) by WM_PAINT, then a frame drawn across
    // the picture (the top window does not clip its child) and the strip filled, composed to the
    // screen as the DC ends.
    RECT strip{0, 90, 160, 120};
    InvalidateRect(top, &strip, TRUE);
    UpdateWindow(top);
    HDC dc = GetDC(top);
    HBRUSH edge = CreateSolidBrush(kGreen);
    RECT r{0, 0, 160, 120};
    FrameRect(dc, &r, edge);
    FillRect(dc, &strip, edge);
    DeleteObject(edge);
    ReleaseDC(top, dc);
    (void)user::TestDriver::ReadPixels(video, true, nullptr, nullptr);
    (void)GetPixel(screen, 80, 45);
  }
  player.join();
  ASSERT_TRUE(done.load());
  const COLORREF last = frameColor(kFrames - 1);
  EXPECT_EQ(At(video, 80, 45), last);
  EXPECT_EQ(At(top, 80, 100), kGreen);
  EXPECT_EQ(ReleaseDC(video, kept), 1);  // what the kept DC drew reaches the screen
  EXPECT_EQ(GetPixel(screen, 80, 45), last);
  EXPECT_EQ(GetPixel(screen, 80, 100), kGreen);
  DeleteDC(screen);
}

TEST_F(Drawing, GetDCExClipsToAGivenRegion) {
  HWND h = MakeTop(RECT{0, 0, 100, 100});
  driver.PumpUntilIdle();
  FillClient(h, kRed);
  HRGN left = CreateRectRgn(0, 0, 50, 100);
  HBRUSH blue = CreateSolidBrush(kBlue);
  RECT all{0, 0, 100, 100};
  HDC dc = GetDCEx(h, left, DCX_INTERSECTRGN);
  FillRect(dc, &all, blue);
  ReleaseDC(h, dc);
  EXPECT_EQ(At(h, 10, 10), kBlue);
  EXPECT_EQ(At(h, 90, 10), kRed);
  dc = GetDCEx(h, left, DCX_EXCLUDERGN);
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  ReleaseDC(h, dc);
  EXPECT_EQ(At(h, 10, 10), kBlue);
  EXPECT_EQ(At(h, 90, 10), RGB(0, 0, 0));
  EXPECT_EQ(WindowFromDC(dc), nullptr);  // released
  dc = GetWindowDC(h);
  EXPECT_EQ(WindowFromDC(dc), h);
  ReleaseDC(h, dc);
  DeleteObject(blue);
  DeleteObject(left);
}

TEST_F(Drawing, HiddenWindowsDrawNothing) {
  HWND top = MakeTop(RECT{0, 0, 100, 100});
  HWND child = MakeChild(top, RECT{0, 0, 50, 50}, 1, WS_CHILD);
  driver.PumpUntilIdle();
  FillClient(top, kRed);
  FillClient(child, kBlue);
  EXPECT_EQ(At(top, 10, 10), kRed);
}

TEST_F(Drawing, DefaultControlColoursAndSystemBrushes) {
  HWND h = MakeTop(RECT{0, 0, 100, 100});
  HDC dc = GetDC(h);
  HBRUSH b = reinterpret_cast<HBRUSH>(DefWindowProc(h, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc), 0));
  EXPECT_EQ(b, GetSysColorBrush(COLOR_3DFACE));
  EXPECT_EQ(GetBkColor(dc), GetSysColor(COLOR_3DFACE));
  EXPECT_EQ(reinterpret_cast<HBRUSH>(DefWindowProc(h, WM_CTLCOLOREDIT, reinterpret_cast<WPARAM>(dc), 0)),
            GetSysColorBrush(COLOR_WINDOW));
  LOGBRUSH lb{};
  ASSERT_TRUE(GetObject(GetSysColorBrush(COLOR_HIGHLIGHT), sizeof lb, &lb));
  EXPECT_EQ(lb.lbColor, GetSysColor(COLOR_HIGHLIGHT));
  EXPECT_EQ(GetSysColorBrush(99), nullptr);
  ReleaseDC(h, dc);
}

}  // namespace
