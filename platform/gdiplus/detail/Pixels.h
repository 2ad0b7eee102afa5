// Pixel format conversions of the GDI+ layer. Every format converts through straight-alpha ARGB
// rows; the frequent pairs have direct loops.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/gdiplus/GdiplusTypes.h"

namespace Gdiplus::detail {

struct PixelStore;

// Reads `count` pixels of a row, starting at pixel x0, as straight-alpha ARGB.
void RowToArgb(const BYTE* row, PixelFormat format, INT x0, INT count, const std::vector<ARGB>& palette, ARGB* out);
// Writes `count` straight-alpha ARGB pixels into a row, starting at pixel x0. Indexed formats
// take the nearest palette entry.
void RowFromArgb(const ARGB* in, INT count, PixelFormat format, INT x0, BYTE* row, const std::vector<ARGB>& palette);

// Copies a w x h block between two pixel layouts, converting the format.
void ConvertBlock(const BYTE* src, INT srcStride, PixelFormat srcFormat, const std::vector<ARGB>& srcPalette, INT srcX,
                  BYTE* dst, INT dstStride, PixelFormat dstFormat, const std::vector<ARGB>& dstPalette, INT dstX, INT w,
                  INT h);

// Straight alpha <-> premultiplied (Cairo's ARGB32 layout), in place or between buffers.
void PremultiplyRow(const uint32_t* in, uint32_t* out, INT count);
void UnpremultiplyRow(const uint32_t* in, uint32_t* out, INT count);
// True when every pixel of the block of 32-bit pixels has alpha 255.
bool BlockOpaque(const BYTE* scan0, INT stride, INT x, INT y, INT w, INT h);

// True when the store's pixels in the rectangle are all opaque (formats without alpha always are).
bool StoreOpaque(const PixelStore& store, INT x, INT y, INT w, INT h);

// The palette a new indexed bitmap starts with: the halftone cube for 8 bits, the 16 VGA colours
// for 4 bits, black and white for 1 bit.
std::vector<ARGB> DefaultPalette(PixelFormat format);

}  // namespace Gdiplus::detail
