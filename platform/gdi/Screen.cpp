/*
 * Holds the process-wide description of the screen's pixels and the two cursor callbacks. Until a
 * usable store is supplied, drawing goes to a zero-filled surface of default size that is created
 * on demand. One mutex guards the shared state, and the callbacks are run outside it.
 */
#include "platform/gdi/Screen.h"

#include <mutex>
#include <vector>

#include "platform/gdi/GdiObjects.h"

namespace gdi {

namespace {

struct ScreenState {
  std::mutex mu;
  DcTarget supplied;       // from the window layer
  std::vector<DWORD> own;  // the stand-in surface, made on first use
  CursorLocator locate = nullptr;
  CursorPainter paint = nullptr;
};

ScreenState& State() {
  // Created once, on first use, and never destroyed, so it can still be used while static objects
  // are torn down at exit.
  static ScreenState* s = new ScreenState;
  return *s;
}

}  // namespace

void SetScreenStore(const DcTarget& screen) {
  ScreenState& s = State();
  std::lock_guard<std::mutex> lock(s.mu);
  s.supplied = screen;
}

bool ScreenSurface(Surface* out) {
  ScreenState& s = State();
  std::lock_guard<std::mutex> lock(s.mu);
  if (s.supplied.bits && s.supplied.width > 0 && s.supplied.height > 0) {
    out->bits = s.supplied.bits;
    out->width = s.supplied.width;
    out->height = s.supplied.height;
    out->stride = s.supplied.stride;
    out->mono = false;
    return true;
  }
  // Allocated once and not resized later, so pointers handed out earlier stay valid.
  if (s.own.empty()) s.own.assign(size_t(kDefaultScreenWidth) * kDefaultScreenHeight, 0);
  out->bits = reinterpret_cast<BYTE*>(s.own.data());
  out->width = kDefaultScreenWidth;
  out->height = kDefaultScreenHeight;
  // The stride counts bytes, four for each pixel.
  out->stride = kDefaultScreenWidth * 4;
  out->mono = false;
  return true;
}

int ScreenWidth() {
  ScreenState& s = State();
  std::lock_guard<std::mutex> lock(s.mu);
  return s.supplied.bits ? s.supplied.width : kDefaultScreenWidth;
}

int ScreenHeight() {
  ScreenState& s = State();
  std::lock_guard<std::mutex> lock(s.mu);
  return s.supplied.bits ? s.supplied.height : kDefaultScreenHeight;
}

void SetCursorSource(CursorLocator locate, CursorPainter paint) {
  ScreenState& s = State();
  std::lock_guard<std::mutex> lock(s.mu);
  s.locate = locate;
  s.paint = paint;
}

BOOL GetScreenCursorPos(POINT* pos) {
  // The pointer is copied under the lock and called after its release. std::mutex is not
  // recursive, so a callback that asks for the screen size would otherwise deadlock.
  CursorLocator f;
  {
    ScreenState& s = State();
    std::lock_guard<std::mutex> lock(s.mu);
    f = s.locate;
  }
  return (f && pos) ? f(pos) : FALSE;
}

BOOL PaintScreenCursor(HDC dc, int x, int y) {
  // Called without the lock for the same reason; with no painter set the result is FALSE.
  CursorPainter f;
  {
    ScreenState& s = State();
    std::lock_guard<std::mutex> lock(s.mu);
    f = s.paint;
  }
  return f ? f(dc, x, y) : FALSE;
}

}  // namespace gdi
