// 32-bit top-down pixels of the window layer's pictures: the DIB header that describes them, a
// bitmap's pixels read that way, and a DIB section selected into a memory DC of its own whose
// pixels are written directly before they are blitted onto a target. Internal to the module.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/gdi/WinGdi.h"

namespace user {

// The header of a 32-bit top-down, uncompressed DIB of w x h.
inline BITMAPINFO TopDownDib32(int w, int h) {
  BITMAPINFO bmi{};
  bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bmi.bmiHeader.biWidth = w;
  bmi.bmiHeader.biHeight = -h;
  bmi.bmiHeader.biPlanes = 1;
  bmi.bmiHeader.biBitCount = 32;
  bmi.bmiHeader.biCompression = BI_RGB;
  return bmi;
}

// The pixels of a bitmap as 32-bit rows, top-down, with the alpha bytes it holds, and its depth in
// *bitsPixel; false when it cannot be read or is wider than maxWidth or higher than maxHeight.
inline bool ReadBitmapPixels(HBITMAP bitmap, int maxWidth, int maxHeight, int* width, int* height, int* bitsPixel,
                             std::vector<uint32_t>* out) {
  BITMAP bm{};
  if (!bitmap || !GetObject(bitmap, sizeof bm, &bm) || bm.bmWidth <= 0 || bm.bmHeight <= 0 || bm.bmWidth > maxWidth ||
      bm.bmHeight > maxHeight)
    return false;
  BITMAPINFO bmi = TopDownDib32(bm.bmWidth, bm.bmHeight);
  out->assign(static_cast<size_t>(bm.bmWidth) * static_cast<size_t>(bm.bmHeight), 0);
  HDC dc = CreateCompatibleDC(nullptr);
  const int lines = GetDIBits(dc, bitmap, 0, static_cast<UINT>(bm.bmHeight), out->data(), &bmi, DIB_RGB_COLORS);
  DeleteDC(dc);
  if (lines != bm.bmHeight) return false;
  *width = bm.bmWidth;
  *height = bm.bmHeight;
  *bitsPixel = bm.bmBitsPixel * bm.bmPlanes;
  return true;
}

class DibCanvas {
 public:
  DibCanvas(int w, int h) : w_(w) {
    BITMAPINFO bmi = TopDownDib32(w, h);
    dc_ = CreateCompatibleDC(nullptr);
    void* bits = nullptr;
    bitmap_ = CreateDIBSection(dc_, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0);
    bits_ = static_cast<uint32_t*>(bits);
    if (bitmap_) old_ = SelectObject(dc_, bitmap_);
  }
  ~DibCanvas() {
    if (bitmap_) {
      SelectObject(dc_, old_);
      DeleteObject(bitmap_);
    }
    DeleteDC(dc_);
  }
  DibCanvas(const DibCanvas&) = delete;
  DibCanvas& operator=(const DibCanvas&) = delete;

  bool ok() const { return bits_ != nullptr; }
  uint32_t& at(int x, int y) {
    return bits_[static_cast<size_t>(y) * static_cast<size_t>(w_) + static_cast<size_t>(x)];
  }
  HDC dc() const { return dc_; }
  // Call after writing pixels, before the canvas is drawn.
  void Flush() { GdiFlush(); }

 private:
  int w_;
  HDC dc_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ old_ = nullptr;
  uint32_t* bits_ = nullptr;
};

}  // namespace user
