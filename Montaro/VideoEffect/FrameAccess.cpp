/*
 * Turns a caller's bitmap pointer and area into checked sizes, rectangles, copies and locked pixel
 * rows. Copying and converting follow one pattern: lock the bitmap on the calling thread, let
 * ParallelRows split the rows into bands, then unlock once the bands are done. 24-bit pixels pass
 * through ConvertBlock to 32-bit words and back, either inside PixelLock or around a whole routine
 * in OnWordsOf24Bit. Two buffers are kept per thread, so a bitmap laid over one of them is good
 * only until that buffer is used again.
 */
#include "Montaro/VideoEffect/FrameAccess.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "platform/gdiplus/detail/Pixels.h"
#include "platform/imaging/Parallel.h"

using namespace Gdiplus;

namespace fx {

Bitmap* FrameOf(Bitmap** frame) {
  if (!frame || !*frame) return nullptr;
  Bitmap* f = *frame;
  if (!f->Store() || f->GetWidth() == 0 || f->GetHeight() == 0) return nullptr;
  return f;
}

int WidthOf(Image* image) { return image ? static_cast<int>(image->GetWidth()) : 0; }
int HeightOf(Image* image) { return image ? static_cast<int>(image->GetHeight()) : 0; }

Rect AreaRect(const RECT* area) {
  if (!area) return Rect();
  // Widened to 64 bits before subtracting, because a caller's corners can lie further apart than
  // an int holds: left -1 and right 2147483647 give 2147483648, which is then held to INT_MAX. A
  // reversed area keeps its negative size.
  int64_t w = int64_t{area->right} - area->left, h = int64_t{area->bottom} - area->top;
  return Rect(area->left, area->top, static_cast<INT>(std::clamp<int64_t>(w, INT_MIN, INT_MAX)),
              static_cast<INT>(std::clamp<int64_t>(h, INT_MIN, INT_MAX)));
}

Rect ClipArea(const RECT* area, int W, int H) {
  if (!area) return Rect();
  int left = std::max<int>(area->left, 0), top = std::max<int>(area->top, 0);
  // On a 100 x 80 frame, an area of (-10, 5, 50, 200) becomes left 0, top 5, right 50, bottom 80,
  // so the result is x 0, y 5, width 50, height 75. An area wholly outside ends with right <= left
  // or bottom <= top and comes back empty.
  int right = std::min<int>(area->right, W), bottom = std::min<int>(area->bottom, H);
  if (right <= left || bottom <= top) return Rect();
  return Rect(left, top, right - left, bottom - top);
}

void SetWholeFrame(RECT* area, int W, int H) {
  if (!area) return;
  area->left = 0;
  area->top = 0;
  area->right = W;
  area->bottom = H;
}

std::unique_ptr<Bitmap> CopyRect(Bitmap* bitmap, const Rect& rect) {
  if (!bitmap || rect.Width <= 0 || rect.Height <= 0) return nullptr;
  std::unique_ptr<Bitmap> copy(bitmap->Clone(rect, bitmap->GetPixelFormat()));
  if (copy && copy->GetLastStatus() != Ok) copy.reset();
  return copy;
}

std::unique_ptr<Bitmap> CopyFrame(Bitmap* bitmap) {
  if (!bitmap) return nullptr;
  return CopyRect(bitmap, Rect(0, 0, WidthOf(bitmap), HeightOf(bitmap)));
}

std::unique_ptr<Bitmap> CopyFrameToScratch(Bitmap* bitmap) {
  if (!bitmap || bitmap->GetPixelFormat() != PixelFormat32bppARGB) return CopyFrame(bitmap);
  const int w = WidthOf(bitmap), h = HeightOf(bitmap);
  if (w <= 0 || h <= 0) return nullptr;
  thread_local std::vector<uint32_t> pixels;
  try {
    pixels.resize(size_t(w) * size_t(h));
  } catch (const std::bad_alloc&) {
    return CopyFrame(bitmap);
  }
  Rect all(0, 0, w, h);
  BitmapData data{};
  if (bitmap->LockBits(&all, ImageLockModeRead, PixelFormat32bppARGB, &data) != Ok) return nullptr;
  // The pointer is taken here because a thread_local named inside the lambda would mean the worker
  // thread's own, empty vector.
  uint32_t* const to = pixels.data();  // this thread's, written by the rows' threads
  imaging::ParallelRows(h, [&](int begin, int end) {
    for (int y = begin; y < end; ++y) {
      // Copied row by row since the source's stride may differ from the packed w * 4 of the copy.
      std::memcpy(to + ptrdiff_t(y) * w, static_cast<const BYTE*>(data.Scan0) + ptrdiff_t(y) * data.Stride,
                  size_t(w) * 4);
    }
  });
  bitmap->UnlockBits(&data);
  // The bitmap is laid over the kept buffer and does not own it; destroying the copy leaves the
  // memory for the next call.
  auto copy = std::make_unique<Bitmap>(w, h, w * 4, PixelFormat32bppARGB, reinterpret_cast<BYTE*>(to));
  if (copy->GetLastStatus() != Ok) return nullptr;
  return copy;
}

namespace {

// Converts the rows of a w x h block between two layouts, rows on the cores.
void ConvertRows(const BitmapData& from, PixelFormat fromFormat, const BitmapData& to, PixelFormat toFormat) {
  // Neither layout converted here is indexed, so an empty palette is passed for both sides.
  const std::vector<ARGB> none;
  imaging::ParallelRows(int(from.Height), [&](int begin, int end) {
    detail::ConvertBlock(static_cast<const BYTE*>(from.Scan0) + ptrdiff_t(begin) * from.Stride, from.Stride, fromFormat,
                         none, 0, static_cast<BYTE*>(to.Scan0) + ptrdiff_t(begin) * to.Stride, to.Stride, toFormat,
                         none, 0, INT(from.Width), end - begin);
  });
}

}  // namespace

PixelLock::PixelLock(Bitmap* bitmap, const Rect& rect, bool write) : bitmap_(bitmap), rect_(rect), write_(write) {
  if (!bitmap || rect.Width <= 0 || rect.Height <= 0) return;
  UINT mode = ImageLockModeRead | (write ? ImageLockModeWrite : 0);
  if (bitmap->GetPixelFormat() != PixelFormat24bppRGB) {
    ok_ = bitmap->LockBits(&rect_, mode, PixelFormat32bppARGB, &data_) == Ok;
    return;
  }
  // Allocated before locking, so a failed allocation returns with nothing locked. On either
  // failure ok_ stays false and the destructor does nothing.
  converted_.reset(new (std::nothrow) uint32_t[size_t(rect.Width) * size_t(rect.Height)]);
  if (!converted_ || bitmap->LockBits(&rect_, mode, PixelFormat24bppRGB, &native_) != Ok) return;
  // Starts from the native lock's description, then points it at the packed words: for a width of
  // 100 the stride becomes 400 bytes, whatever the padding of the 24-bit rows.
  data_ = native_;
  data_.Stride = rect.Width * 4;
  data_.PixelFormat = PixelFormat32bppARGB;
  data_.Scan0 = converted_.get();
  // Filled for write locks too, so that pixels the caller never touches go back with their own
  // colours.
  ConvertRows(native_, PixelFormat24bppRGB, data_, PixelFormat32bppARGB);
  ok_ = true;
}

PixelLock::~PixelLock() {
  if (!ok_) return;
  // A null converted_ means the bitmap was locked directly as ARGB, and unlocking alone finishes
  // the job.
  if (!converted_) {
    bitmap_->UnlockBits(&data_);
    return;
  }
  // Must come before UnlockBits, as native_.Scan0 is valid only while the lock is held.
  if (write_) ConvertRows(data_, PixelFormat32bppARGB, native_, PixelFormat24bppRGB);
  bitmap_->UnlockBits(&native_);
}

bool LockRows(Bitmap* frame, BitmapData& data) {
  const PixelFormat format = frame->GetPixelFormat();
  if (format != PixelFormat32bppARGB && format != PixelFormat24bppRGB) return false;
  Rect all(0, 0, WidthOf(frame), HeightOf(frame));
  if (frame->LockBits(&all, ImageLockModeRead | ImageLockModeWrite, format, &data) != Ok) return false;
  // Only top-down rows are accepted. Any other stride is unlocked again before returning false, so
  // a caller unlocks only after true.
  if (data.Stride > 0) return true;
  frame->UnlockBits(&data);
  return false;
}

// The bitmap borrows the locked rows, so it must be finished with before the frame is unlocked.
// The caller keeps top and height within the locked rows; nothing is checked here. With a stride
// of 300, top 10 starts 3000 bytes in.
Bitmap RowsOf(const BitmapData& data, int top, int height) {
  return Bitmap(INT(data.Width), height, data.Stride, data.PixelFormat,
                static_cast<BYTE*>(data.Scan0) + ptrdiff_t(top) * data.Stride);
}

void OnWordsOf24Bit(CDC* dc, RECT* area, Gdiplus::Bitmap** frame, void* params,
                    void (*routine)(CDC*, RECT*, Gdiplus::Bitmap**, void*)) {
  // Each early way out below runs the routine on the caller's own frame, so running short of
  // memory or failing to lock costs speed but not the effect.
  Gdiplus::Bitmap* f = FrameOf(frame);
  if (!f || f->GetPixelFormat() != Gdiplus::PixelFormat24bppRGB) {
    routine(dc, area, frame, params);
    return;
  }
  const int w = WidthOf(f), h = HeightOf(f);
  thread_local std::vector<uint32_t> words;
  Gdiplus::Rect all(0, 0, w, h);
  Gdiplus::BitmapData data{};
  try {
    words.resize(size_t(w) * size_t(h));
  } catch (const std::bad_alloc&) {
    routine(dc, area, frame, params);
    return;
  }
  if (f->LockBits(&all, Gdiplus::ImageLockModeRead | Gdiplus::ImageLockModeWrite, Gdiplus::PixelFormat24bppRGB,
                  &data) != Gdiplus::Ok) {
    routine(dc, area, frame, params);
    return;
  }
  auto* const rgb = static_cast<BYTE*>(data.Scan0);
  auto* const pixels = reinterpret_cast<BYTE*>(words.data());  // this thread's, written by the rows' threads
  const std::vector<Gdiplus::ARGB> none;
  imaging::ParallelRows(h, [&](int begin, int end) {
    Gdiplus::detail::ConvertBlock(rgb + ptrdiff_t(begin) * data.Stride, data.Stride, Gdiplus::PixelFormat24bppRGB, none,
                                  0, pixels + ptrdiff_t(begin) * w * 4, w * 4, Gdiplus::PixelFormat32bppARGB, none, 0,
                                  w, end - begin);
  });
  {
    // The routine must draw into the bitmap it is given: `drawn` is a local pointer, so replacing
    // it would not reach the caller's frame. The block ends the copy's life before its words are
    // read back, and the frame stays locked throughout.
    Gdiplus::Bitmap copy(w, h, w * 4, Gdiplus::PixelFormat32bppARGB, pixels);
    Gdiplus::Bitmap* drawn = &copy;
    routine(dc, area, &drawn, params);
  }
  imaging::ParallelRows(h, [&](int begin, int end) {
    Gdiplus::detail::ConvertBlock(pixels + ptrdiff_t(begin) * w * 4, w * 4, Gdiplus::PixelFormat32bppARGB, none, 0,
                                  rgb + ptrdiff_t(begin) * data.Stride, data.Stride, Gdiplus::PixelFormat24bppRGB, none,
                                  0, w, end - begin);
  });
  f->UnlockBits(&data);
}

void WordsToRgb24(const uint32_t* words, BYTE* out, int width) {
  // Read as 32bppRGB, so the top byte of each word is ignored and does not blend. `out` needs
  // exactly width * 3 bytes, with no row padding, as a single row is converted.
  static const std::vector<ARGB> none;
  detail::ConvertBlock(reinterpret_cast<const BYTE*>(words), width * 4, PixelFormat32bppRGB, none, 0, out, width * 3,
                       PixelFormat24bppRGB, none, 0, width, 1);
}

// RAND_MAX is at least 32767; where it is larger, the remainder keeps the range the same. The
// generator's state is shared by the whole program.
int Rand15() { return std::rand() % 32768; }

int TruncInt(double v) {
  // NaN fails both comparisons below and would reach the cast, which is undefined for it, as for
  // values outside int. In range, 2.9 gives 2 and -2.9 gives -2.
  if (std::isnan(v)) return 0;
  if (v >= 2147483647.0) return INT_MAX;
  if (v <= -2147483648.0) return INT_MIN;
  return static_cast<int>(v);
}

void DrawImageWithAlpha(Graphics& g, Image* image, const Rect& dest, float alpha) {
  if (!image) return;
  // Only the alpha entry differs from the identity, so colours stay and each pixel's alpha is
  // multiplied: with alpha 0.5, 200 becomes 100.
  ColorMatrix m = {{{1, 0, 0, 0, 0}, {0, 1, 0, 0, 0}, {0, 0, 1, 0, 0}, {0, 0, 0, alpha, 0}, {0, 0, 0, 0, 1}}};
  ImageAttributes attributes;
  attributes.SetColorMatrix(&m, ColorMatrixFlagsDefault, ColorAdjustTypeDefault);
  g.DrawImage(image, dest, 0, 0, WidthOf(image), HeightOf(image), UnitPixel, &attributes);
  attributes.ClearColorMatrix();
}

}  // namespace fx
