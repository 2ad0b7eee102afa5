// What the GDI+ layer needs of the GDI module besides a DC's pixel store: reading a GDI bitmap's
// pixels and making a 32-bit GDI bitmap from pixels.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/base/WinTypes.h"

namespace Gdiplus::detail {

struct PixelStore;

// The bitmap's pixels as a new 32bppRGB store (indexed bitmaps resolved through their colour
// table, or `palette` when they have none); null for an invalid handle.
std::unique_ptr<PixelStore> ReadHBitmap(HBITMAP bitmap, HPALETTE palette);

// A new top-down 32-bit GDI bitmap holding the pixels (B,G,R,X bytes, `width` pixels a row, no
// padding); null when it cannot be made. The caller deletes it with DeleteObject.
HBITMAP MakeHBitmap(int32_t width, int32_t height, const uint32_t* pixels);

}  // namespace Gdiplus::detail
