/*
 * Moves pixels between GDI bitmaps and this layer's own memory, always as top-down 32-bit rows.
 * ReadHBitmap lets GDI convert any source depth into a new store, while MakeHBitmap copies
 * finished pixels into a new DIB section. Both describe the layout through TopDown32.
 */
#include "platform/gdiplus/detail/GdiBridge.h"

#include <cstring>

#include "platform/gdi/WinGdi.h"
#include "platform/gdiplus/Image.h"

namespace Gdiplus::detail {
namespace {

BITMAPINFO TopDown32(int32_t width, int32_t height) {
  BITMAPINFO bmi{};
  bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bmi.bmiHeader.biWidth = width;
  // A negative height is how GDI marks rows that run from the top down.
  bmi.bmiHeader.biHeight = -height;
  bmi.bmiHeader.biPlanes = 1;
  bmi.bmiHeader.biBitCount = 32;
  bmi.bmiHeader.biCompression = BI_RGB;
  return bmi;
}

}  // namespace

std::unique_ptr<PixelStore> ReadHBitmap(HBITMAP bitmap, HPALETTE) {
  if (!bitmap) return nullptr;
  BITMAP info{};
  if (GetObject(bitmap, sizeof(info), &info) == 0 || info.bmWidth <= 0 || info.bmHeight == 0) return nullptr;
  // The height may come negative, so its absolute value is used.
  int32_t w = info.bmWidth, h = info.bmHeight < 0 ? -info.bmHeight : info.bmHeight;
  auto store = NewStore(w, h, PixelFormat32bppRGB);
  if (!store) return nullptr;
  // GDI converts every bitmap (colour tables included) to 32-bit rows for us.
  BITMAPINFO bmi = TopDown32(w, h);
  HDC dc = CreateCompatibleDC(nullptr);
  int lines = GetDIBits(dc, bitmap, 0, static_cast<UINT>(h), store->scan0, &bmi, DIB_RGB_COLORS);
  DeleteDC(dc);
  // Fewer lines than asked for count as failure, so a partly filled store is not returned.
  if (lines != h) return nullptr;
  return store;
}

HBITMAP MakeHBitmap(int32_t width, int32_t height, const uint32_t* pixels) {
  if (width <= 0 || height <= 0 || !pixels) return nullptr;
  BITMAPINFO bmi = TopDown32(width, height);
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(nullptr, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!bitmap || !bits) {
    if (bitmap) DeleteObject(bitmap);
    return nullptr;
  }
  // One copy is enough because 32-bit rows need no padding to reach GDI's four-byte row alignment.
  std::memcpy(bits, pixels, static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
  return bitmap;
}

}  // namespace Gdiplus::detail
