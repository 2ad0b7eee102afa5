// What the effect routines share to reach a frame: the frame behind the caller's pointer, the area
// held to the frame, whole-frame copies, a lock of the frame's pixels as straight ARGB words, the
// C library generator in the 0..32767 range the effects rely on, and conversions that saturate
// instead of overflowing on hostile parameter values.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/base/base.h"
#include "platform/gdiplus/gdiplus.h"

class CDC;

namespace fx {

// The frame bitmap behind the caller's pointer; null when there is none or it has no pixels.
Gdiplus::Bitmap* FrameOf(Gdiplus::Bitmap** frame);
int WidthOf(Gdiplus::Image* image);
int HeightOf(Gdiplus::Image* image);

// The area as (x, y, width, height), held to the frame of W x H; empty when nothing of it lies
// inside (or the area is null).
Gdiplus::Rect ClipArea(const RECT* area, int W, int H);
// The area as (x, y, width, height), not held to anything.
Gdiplus::Rect AreaRect(const RECT* area);
// Overwrites the caller's area with the whole frame (0, 0, W, H).
void SetWholeFrame(RECT* area, int W, int H);

// A copy of (x, y, w, h) of the bitmap in its own pixel format; null when it cannot be made.
std::unique_ptr<Gdiplus::Bitmap> CopyRect(Gdiplus::Bitmap* bitmap, const Gdiplus::Rect& rect);
std::unique_ptr<Gdiplus::Bitmap> CopyFrame(Gdiplus::Bitmap* bitmap);
// CopyFrame into memory kept from call to call on the calling thread: the copy's pixels last until
// the next call on that thread, so it must not outlive the caller's use. Fresh memory of a
// frame's size is mapped page by page as it is first written, which costs more than the copy.
// A frame of another format than 32-bit ARGB gets a CopyFrame of its own.
std::unique_ptr<Gdiplus::Bitmap> CopyFrameToScratch(Gdiplus::Bitmap* bitmap);

// The pixels of a rectangle of a bitmap as straight 32-bit ARGB words, written back when the lock
// ends if it was opened for writing. Rows and columns count from the rectangle's corner. A 24-bit
// bitmap's pixels are converted both ways on the cores (opaque words; the alpha dropped on the way
// back), as its own lock in that format would convert them on one thread.
class PixelLock {
 public:
  PixelLock(Gdiplus::Bitmap* bitmap, const Gdiplus::Rect& rect, bool write);
  ~PixelLock();
  PixelLock(const PixelLock&) = delete;
  PixelLock& operator=(const PixelLock&) = delete;

  bool ok() const { return ok_; }
  int width() const { return rect_.Width; }
  int height() const { return rect_.Height; }
  uint32_t* Row(int y) {
    return reinterpret_cast<uint32_t*>(static_cast<BYTE*>(data_.Scan0) + static_cast<ptrdiff_t>(y) * data_.Stride);
  }
  uint32_t& At(int x, int y) { return Row(y)[x]; }
  // Bytes from one row to the next.
  ptrdiff_t stride() const { return data_.Stride; }

 private:
  Gdiplus::Bitmap* bitmap_;
  Gdiplus::Rect rect_;
  Gdiplus::BitmapData data_{};
  bool ok_ = false;
  bool write_ = false;
  // A 24-bit bitmap's own lock and its pixels converted.
  Gdiplus::BitmapData native_{};
  std::unique_ptr<uint32_t[]> converted_;
};

// The frame's rows locked for reading and writing in its own format, for drawing in bands on the
// cores: a 32-bit ARGB or 24-bit RGB frame only (false, nothing locked, for another or when the
// lock fails).
bool LockRows(Gdiplus::Bitmap* frame, Gdiplus::BitmapData& data);
// A picture over `height` of the locked rows from `top`, in the frame's format.
Gdiplus::Bitmap RowsOf(const Gdiplus::BitmapData& data, int top, int height);
// Writes `width` 32-bit RGB words as 24-bit RGB pixels (blue, green, red bytes).
void WordsToRgb24(const uint32_t* words, BYTE* out, int width);

// Runs a routine that draws over a 24-bit frame on a 32-bit ARGB copy of it instead, the frame's
// rows converted to opaque words and back on the cores: drawing on a 24-bit frame converts the
// frame (and each 24-bit picture drawn) on one thread for every drawing call, where opaque words
// are drawn on as they are. Any other frame goes to the routine as it is.
void OnWordsOf24Bit(CDC* dc, RECT* area, Gdiplus::Bitmap** frame, void* params,
                    void (*routine)(CDC*, RECT*, Gdiplus::Bitmap**, void*));
template <void (*Routine)(CDC*, RECT*, Gdiplus::Bitmap**, void*)>
void DrawnOnWords(CDC* dc, RECT* area, Gdiplus::Bitmap** frame, void* params) {
  OnWordsOf24Bit(dc, area, frame, params, Routine);
}

// One draw of the C library generator in 0..32767.
int Rand15();

// Truncation towards zero that saturates at the int range; NaN gives 0.
int TruncInt(double v);
// The value held to 0..255.
inline BYTE ClampByte(int64_t v) { return static_cast<BYTE>(v < 0 ? 0 : (v > 255 ? 255 : v)); }
inline BYTE ClampByte(double v) { return static_cast<BYTE>(v < 0 ? 0 : (v > 255 ? 255 : v)); }

inline uint32_t MakeArgb(uint32_t a, uint32_t r, uint32_t g, uint32_t b) {
  return (a << 24) | (r << 16) | (g << 8) | b;
}
inline uint32_t Alpha(uint32_t p) { return p >> 24; }
inline uint32_t Red(uint32_t p) { return (p >> 16) & 0xFF; }
inline uint32_t Green(uint32_t p) { return (p >> 8) & 0xFF; }
inline uint32_t Blue(uint32_t p) { return p & 0xFF; }
// An ARGB colour from a GDI colour reference (red in the low byte) and an alpha.
inline uint32_t ArgbFromColorRef(uint32_t colorRef, uint32_t alpha) {
  return MakeArgb(alpha & 0xFF, colorRef & 0xFF, (colorRef >> 8) & 0xFF, (colorRef >> 16) & 0xFF);
}

// Draws a picture over the whole frame (0, 0, W, H) through an alpha scale of the colour matrix.
void DrawImageWithAlpha(Gdiplus::Graphics& g, Gdiplus::Image* image, const Gdiplus::Rect& dest, float alpha);

}  // namespace fx
