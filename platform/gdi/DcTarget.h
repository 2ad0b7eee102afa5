// The seam between the GDI module and its users that draw into the same pixels (GDI+, the window
// layer). A device context draws into one 32-bit pixel store: the bitmap selected into a memory
// DC, or the backing store of a window. Pixels are B,G,R,X bytes (xRGB in a little-endian DWORD),
// rows top-down, `stride` bytes apart. The stride is negative for a bottom-up 32-bit DIB section
// (`bits` is then its top row, the last row in memory).
#pragma once

#include <vector>

#include "platform/base/WinTypes.h"

namespace gdi {

struct DcTarget {
  BYTE* bits = nullptr;  // top-left pixel of the store
  int width = 0;
  int height = 0;
  int stride = 0;  // bytes per row
  // Device coordinates of logical (0,0): the window origin of a child drawn into its top-level
  // store, plus SetViewportOrgEx / SetWindowOrgEx offsets.
  POINT origin{0, 0};
  // The effective clip in device pixels (store coordinates), as a list of disjoint rectangles;
  // empty with clipped == false means "no clip" (the whole store).
  bool clipped = false;
  std::vector<RECT> clip;
};

// Fills `out` with the current pixel store, origin and clip of `dc`. FALSE for an invalid DC or a
// DC with no store (a memory DC with only the stock 1x1 bitmap still has one).
BOOL GetDcTarget(HDC dc, DcTarget* out);
// After drawing into the pixels of GetDcTarget: a DIB section of fewer than 32 bits per pixel is
// drawn through a 32-bit mirror, which this writes back into the section's own bits (nothing to do
// for every other store).
void CommitDcTarget(HDC dc);
}  // namespace gdi

namespace gdi {
// For the window layer: a DC that draws into a store its caller owns (a window's backing store),
// with the target's origin and clip. The store must outlive the DC; freed with DeleteDC.
HDC CreateDcForStore(const DcTarget& target);
}  // namespace gdi
