/*
 * Computes the overlap of rectangles and carries areas between the module's Region and GDI's HRGN,
 * one rectangle at a time in both directions.
 */
#include "platform/user/Region.h"

#include <algorithm>
#include <vector>

#include "platform/gdi/WinGdi.h"

namespace user {

RECT RectIntersect(const RECT& a, const RECT& b) {
  RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
  // Rectangles that only touch share no pixel: 0..10 and 10..20 give all zeros.
  if (RectEmpty(r)) return RECT{0, 0, 0, 0};
  return r;
}

Region Region::FromHrgn(HRGN rgn) {
  // The null buffer asks only for the size.
  DWORD size = GetRegionData(rgn, 0, nullptr);
  if (size < sizeof(RGNDATAHEADER)) return Region();
  std::vector<BYTE> buffer(size);
  auto* data = reinterpret_cast<RGNDATA*>(buffer.data());
  if (GetRegionData(rgn, size, data) == 0) return Region();
  DWORD count = std::min<DWORD>(data->rdh.nCount, (size - sizeof(RGNDATAHEADER)) / sizeof(RECT));
  const RECT* rects = reinterpret_cast<const RECT*>(data->Buffer);
  Region out;
  for (DWORD i = 0; i < count; ++i) out.Union(rects[i]);
  return out;
}

BOOL Region::CopyTo(HRGN rgn) const {
  // Emptied first, because the loop only adds to it.
  if (!SetRectRgn(rgn, 0, 0, 0, 0)) return FALSE;
  for (const RECT& r : Rects()) {
    HRGN one = CreateRectRgnIndirect(&r);
    CombineRgn(rgn, rgn, one, RGN_OR);
    DeleteObject(one);
  }
  return TRUE;
}

}  // namespace user
