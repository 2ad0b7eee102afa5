// The composed screen: one screen-sized pixel store made from the top-level windows' stores in
// z-order (layered windows blended with their constant alpha and colour key, window regions
// respected, the desktop colour beneath). GDI's "DISPLAY" DC and screen captures read it; it is
// updated for the area that changed whenever a window paints, moves, appears or goes.
#include <algorithm>
#include <mutex>

#include "platform/gdi/DcTarget.h"
#include "platform/gdi/Screen.h"
#include "platform/gdi/WinGdi.h"
#include "platform/user/IconFile.h"
#include "platform/user/Internal.h"
#include "platform/user/Screen.h"

namespace user {

namespace {

struct ScreenStore {
  std::once_flag made;
  std::vector<uint32_t> pixels;
  int width = 0;
  int height = 0;
};

ScreenStore& Store() {
  static auto* s = new ScreenStore();  // GDI keeps a pointer to its pixels for the process
  return *s;
}

uint32_t PixelOf(COLORREF c) {
  return (static_cast<uint32_t>(GetRValue(c)) << 16) | (static_cast<uint32_t>(GetGValue(c)) << 8) | GetBValue(c);
}

uint32_t Blend(uint32_t src, uint32_t dst, unsigned a) {
  uint32_t out = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    unsigned s = (src >> shift) & 0xFF, d = (dst >> shift) & 0xFF;
    out |= static_cast<uint32_t>((s * a + d * (255 - a) + 127) / 255) << shift;
  }
  return out;
}

BOOL LocateCursor(POINT* pos) { return GetCursorPos(pos); }

// The current cursor with its picture's top-left corner at (x, y): a picture of the program's
// own as it is, the system cursors as the arrow, black-edged and white-filled. Takes the state
// lock to read the cursor, and the pixels' lock in each drawing call: a caller may hold the state
// lock, never the pixels' lock (that order: platform/gdi/DcTarget.h).
BOOL PaintCursor(HDC dc, int x, int y) {
  if (HCURSOR own = GetCursor(); IconPictureOf(own)) return DrawIconEx(dc, x, y, own, 0, 0, 0, nullptr, DI_NORMAL);
  static const POINT arrow[] = {{0, 0}, {0, 16}, {4, 12}, {7, 19}, {9, 18}, {6, 11}, {11, 11}};
  POINT pts[7];
  for (int i = 0; i < 7; ++i) pts[i] = POINT{x + arrow[i].x, y + arrow[i].y};
  HGDIOBJ oldPen = SelectObject(dc, GetStockObject(BLACK_PEN));
  HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(WHITE_BRUSH));
  BOOL ok = Polygon(dc, pts, 7);
  SelectObject(dc, oldPen);
  SelectObject(dc, oldBrush);
  return ok;
}

// Lock held: draws one top-level window into `area` of the screen store.
void ComposeWindow(ScreenStore& st, Wnd* w, const RECT& area) {
  if (!w->surface || !(w->style & WS_VISIBLE) || (w->style & WS_MINIMIZE)) return;
  const Surface& s = *w->surface;
  DrawWindowOnScreen(PlaceOnScreen(w), s.Data(), s.width, s.height, st.pixels.data(), st.width, st.height, area);
}

}  // namespace

WindowOnScreen PlaceOnScreen(const Wnd* w) {
  WindowOnScreen at;
  at.rect = w->rect;
  at.shape = w->hasShape ? w->shape : Region(RECT{0, 0, w->rect.right - w->rect.left, w->rect.bottom - w->rect.top});
  at.shape.Offset(w->rect.left, w->rect.top);
  const bool layered = (w->exStyle & WS_EX_LAYERED) != 0;
  at.alpha = (layered && (w->layeredFlags & LWA_ALPHA)) ? w->alpha : 255;
  at.keyed = layered && (w->layeredFlags & LWA_COLORKEY);
  at.key = PixelOf(w->colorKey);
  return at;
}

void DrawWindowOnScreen(const WindowOnScreen& at, const uint32_t* pixels, int width, int height, uint32_t* screen,
                        int screenWidth, int screenHeight, const RECT& area) {
  const RECT& wr = at.rect;
  RECT r = RectIntersect(RectIntersect(wr, area), RECT{0, 0, screenWidth, screenHeight});
  if (RectEmpty(r)) return;
  Region part(r);
  part.Intersect(at.shape);
  for (const RECT& rect : part.Rects()) {
    for (int y = rect.top; y < rect.bottom; ++y) {
      int sy = y - wr.top;
      if (sy < 0 || sy >= height) continue;
      const uint32_t* src = pixels + static_cast<size_t>(sy) * width;
      uint32_t* dst = screen + static_cast<size_t>(y) * screenWidth;
      int x0 = std::max<int>(rect.left, wr.left), x1 = std::min<int>(rect.right, wr.left + width);
      if (at.alpha == 255 && !at.keyed) {
        std::copy(src + (x0 - wr.left), src + (x1 - wr.left), dst + x0);
        continue;
      }
      for (int x = x0; x < x1; ++x) {
        uint32_t p = src[x - wr.left] & 0xFFFFFF;
        if (at.keyed && p == at.key) continue;
        dst[x] = at.alpha == 255 ? p : Blend(p, dst[x], at.alpha);
      }
    }
  }
}

void EnsureScreenStore() {
  ScreenStore& st = Store();
  std::call_once(st.made, [&] {
    SIZE size = GetScreen().Size();
    st.width = std::max<int>(size.cx, 1);
    st.height = std::max<int>(size.cy, 1);
    st.pixels.assign(static_cast<size_t>(st.width) * st.height, PixelOf(GetSysColor(COLOR_BACKGROUND)));
    gdi::DcTarget t;
    t.bits = reinterpret_cast<BYTE*>(st.pixels.data());
    t.width = st.width;
    t.height = st.height;
    t.stride = st.width * 4;
    gdi::SetScreenStore(t);
    gdi::SetCursorSource(LocateCursor, PaintCursor);
  });
}

void ComposeScreen(const RECT& screenArea) {
  EnsureScreenStore();
  ScreenStore& st = Store();
  RECT area = RectIntersect(screenArea, RECT{0, 0, st.width, st.height});
  if (RectEmpty(area)) return;
  uint32_t background = PixelOf(GetSysColor(COLOR_BACKGROUND));
  // The windows' stores are read and the screen's written while other threads may draw into them.
  auto l = LockState();
  std::lock_guard<std::recursive_mutex> pixels(gdi::SharedPixelsMutex());
  for (int y = area.top; y < area.bottom; ++y)
    std::fill_n(st.pixels.data() + static_cast<size_t>(y) * st.width + area.left, area.right - area.left, background);
  const auto& tops = Desktop()->children;
  for (auto it = tops.rbegin(); it != tops.rend(); ++it)
    if (Wnd* w = Find(*it)) ComposeWindow(st, w, area);
}

void StoreChanged(HWND top, const RECT& screenArea) {
  ComposeScreen(screenArea);
  GetScreen().Present(top);
}

}  // namespace user
