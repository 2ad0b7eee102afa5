#include "Montaro/VideoEffect/ImageKitPass.h"

#include <array>
#include <atomic>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "Montaro/Render/xImageManager.h"
#include "Montaro/VideoEffect/FrameAccess.h"
#include "platform/gdiplus/detail/Pixels.h"
#include "platform/imaging/ColorMath.h"
#include "platform/imaging/Convolve.h"
#include "platform/imaging/Parallel.h"

using namespace Gdiplus;

namespace fx {

bool ToKitImage(Bitmap* bitmap, FCObjImage* image) {
  return bitmap && image && image->FromBitmap(bitmap) && image->ConvertTo32Bit();
}

namespace {

// DrawKitImage for a 32-bit image the size of a 32-bit ARGB frame: the frame's rows are split
// into bands over the cores and each band is drawn as its own picture straight from the image's
// rows, with no copy of either. Drawing at a whole-pixel place neither scales nor mixes
// neighbours, so every pixel comes out as one drawing of the whole picture gives it. False when
// the frame or image is of another kind (nothing drawn).
bool DrawKitImageInBands(Bitmap* frame, const FCObjImage& image, bool blackFirst) {
  const int w = image.Width(), h = image.Height();
  if (!image.IsValidImage() || image.ColorBits() != 32 || frame->GetPixelFormat() != PixelFormat32bppARGB ||
      w != WidthOf(frame) || h != HeightOf(frame))
    return false;
  Rect all(0, 0, w, h);
  BitmapData data{};
  if (frame->LockBits(&all, ImageLockModeRead | ImageLockModeWrite, PixelFormat32bppARGB, &data) != Ok) return false;
  if (data.Stride <= 0) {
    frame->UnlockBits(&data);
    return false;
  }
  imaging::ParallelRows(h, [&](int begin, int end) {
    const int rows = end - begin;
    Bitmap band(w, rows, data.Stride, PixelFormat32bppARGB,
                static_cast<BYTE*>(data.Scan0) + ptrdiff_t(begin) * data.Stride);
    Bitmap result(w, rows, image.GetPitch(), PixelFormat32bppARGB, const_cast<BYTE*>(image.GetBits(begin)));
    if (band.GetLastStatus() != Ok || result.GetLastStatus() != Ok) return;
    Graphics g(&band);
    if (blackFirst) {
      SolidBrush black(Color(0xFF000000));
      g.FillRectangle(&black, 0, 0, w, rows);
    }
    g.DrawImage(&result, 0, 0, w, rows);
  });
  frame->UnlockBits(&data);
  return true;
}

// DrawKitImage for a 32-bit image the size of a 24-bit frame, when each pixel's drawing replaces
// the frame's pixel: the image is opaque, or the frame is filled with opaque black first (a
// see-through pixel then comes out opaque, its colour premultiplied by its alpha, as the drawing
// over black gives it). The image's rows are written straight into the frame's, converted to 24
// bits, rows on the cores. False when the frame or image is of another kind, or a see-through pixel
// would be mixed with the frame's (nothing drawn).
bool CopyKitImageTo24Bits(Bitmap* frame, const FCObjImage& image, bool blackFirst) {
  const int w = image.Width(), h = image.Height();
  if (!image.IsValidImage() || image.ColorBits() != 32 || frame->GetPixelFormat() != PixelFormat24bppRGB ||
      w != WidthOf(frame) || h != HeightOf(frame))
    return false;
  if (!blackFirst) {
    std::atomic<bool> opaque{true};
    imaging::ParallelRows(h, [&](int begin, int end) {
      for (int y = begin; y < end && opaque.load(std::memory_order_relaxed); ++y) {
        const BYTE* p = image.GetBits(y);
        uint8_t all = 255;
        for (int x = 0; x < w; ++x) all &= p[4 * x + 3];
        if (all != 255) opaque = false;
      }
    });
    if (!opaque) return false;
  }
  // The frame locked in its own format and the words converted to it on the cores, as a lock of it
  // as ARGB words converts them when it ends.
  Rect all(0, 0, w, h);
  BitmapData data{};
  if (frame->LockBits(&all, ImageLockModeWrite, PixelFormat24bppRGB, &data) != Ok) return false;
  const std::vector<ARGB> none;
  imaging::ParallelRows(h, [&](int begin, int end) {
    std::vector<uint32_t> words(blackFirst ? size_t(w) : 0);
    for (int y = begin; y < end; ++y) {
      const BYTE* from = image.GetBits(y);
      if (blackFirst) {
        // Only over black do see-through pixels remain here: their colour over black.
        Gdiplus::detail::PremultiplyRow(reinterpret_cast<const uint32_t*>(from), words.data(), w);
        from = reinterpret_cast<const BYTE*>(words.data());
      }
      Gdiplus::detail::ConvertBlock(from, w * 4, PixelFormat32bppARGB, none, 0,
                                    static_cast<BYTE*>(data.Scan0) + ptrdiff_t(y) * data.Stride, data.Stride,
                                    PixelFormat24bppRGB, none, 0, w, 1);
    }
  });
  frame->UnlockBits(&data);
  return true;
}

}  // namespace

void DrawKitImage(Bitmap* frame, const FCObjImage& image, bool blackFirst) {
  if (!frame || DrawKitImageInBands(frame, image, blackFirst) || CopyKitImageTo24Bits(frame, image, blackFirst)) return;
  std::unique_ptr<Bitmap> result(image.ToBitmap());
  if (!result) return;
  Graphics g(frame);
  if (blackFirst) {
    SolidBrush black(Color(0xFF000000));
    g.FillRectangle(&black, 0, 0, WidthOf(frame), HeightOf(frame));
  }
  g.DrawImage(result.get(), 0, 0, WidthOf(result.get()), HeightOf(result.get()));
}

void FilterPass(Bitmap* frame, FCImageEffect& filter, bool blackFirst) {
  FCObjImage image;
  if (!ToKitImage(frame, &image)) return;
  image.ApplyEffect(filter);
  DrawKitImage(frame, image, blackFirst);
}

bool DirectFilterPass(Bitmap** frame, const RECT* area, const long kernel[9], long divisor, long offset) {
  Bitmap* f = FrameOf(frame);
  if (!f) return true;
  const Rect r = ClipArea(area, WidthOf(f), HeightOf(f));
  if (r.Width <= 0 || r.Height <= 0) return true;
  if (f->GetPixelFormat() == PixelFormat24bppRGB) {
    // The area as opaque words, converted both ways on the cores: a 24-bit frame's handle is its
    // pixels as they are, and the opaque result drawn back is them at 24 bits.
    PixelLock lock(f, r, true);
    if (!lock.ok()) return false;
    return imaging::ConvolveOverWhite3x3(reinterpret_cast<uint8_t*>(lock.Row(0)), r.Width, r.Height, lock.stride(),
                                         kernel, divisor, offset);
  }
  if (f->GetPixelFormat() != PixelFormat32bppARGB) return false;
  Rect locked = r;
  BitmapData data{};
  if (f->LockBits(&locked, ImageLockModeRead | ImageLockModeWrite, PixelFormat32bppARGB, &data) != Ok) return false;
  const bool done = imaging::ConvolveOverWhite3x3(static_cast<uint8_t*>(data.Scan0), r.Width, r.Height, data.Stride,
                                                  kernel, divisor, offset);
  f->UnlockBits(&data);
  return done;
}

bool DirectRipplePass(Bitmap* frame, const FCEffectRipple& filter) {
  if (!frame || frame->GetPixelFormat() != PixelFormat32bppARGB) return false;
  FCObjImage source;
  if (!source.FromBitmap(frame)) return false;
  std::atomic<bool> opaque{true};
  imaging::ParallelRows(source.Height(), [&](int begin, int end) {
    uint8_t all = 255;
    for (int y = begin; y < end; ++y) {
      const BYTE* p = source.GetBits(y);
      for (int x = 0; x < source.Width(); ++x) all &= p[4 * x + 3];
    }
    if (all != 255) opaque = false;
  });
  if (!opaque) return false;
  Rect all(0, 0, source.Width(), source.Height());
  BitmapData data{};
  if (frame->LockBits(&all, ImageLockModeWrite, PixelFormat32bppARGB, &data) != Ok) return false;
  filter.Ripple(source, static_cast<BYTE*>(data.Scan0), data.Stride);
  frame->UnlockBits(&data);
  return true;
}

bool DirectZoomBlurPass(Bitmap* frame, const FCEffectBlurZoom& filter) {
  if (!frame) return false;
  const PixelFormat format = frame->GetPixelFormat();
  if (format != PixelFormat32bppARGB && format != PixelFormat24bppRGB) return false;
  const int w = WidthOf(frame), h = HeightOf(frame);
  // The blur's source: the frame's pixels as the kit image holds them (straight ARGB, a 24-bit
  // frame's opaque), copied into memory kept from call to call on this thread.
  thread_local std::vector<uint32_t> source;
  try {
    source.resize(size_t(w) * size_t(h));
  } catch (const std::bad_alloc&) {
    return false;
  }
  PixelLock lock(frame, Rect(0, 0, w, h), true);
  if (!lock.ok()) return false;
  uint32_t* const copy = source.data();  // this thread's, written by the rows' threads
  std::atomic<bool> opaque{true};
  imaging::ParallelRows(h, [&](int begin, int end) {
    uint32_t all = 0xFF000000u;
    for (int y = begin; y < end; ++y) {
      const uint32_t* row = lock.Row(y);
      uint32_t* to = copy + ptrdiff_t(y) * w;
      for (int x = 0; x < w; ++x) all &= to[x] = row[x];
    }
    if (all != 0xFF000000u) opaque = false;
  });
  filter.Render(reinterpret_cast<const BYTE*>(copy), ptrdiff_t(w) * 4, w, h, reinterpret_cast<BYTE*>(lock.Row(0)),
                lock.stride(), true, opaque);
  return true;
}

bool HandlePass(Bitmap* frame, const Rect& source, const Rect& dest,
                const std::function<void(CxImageManager&)>& operation, bool blackFirst) {
  if (!frame || source.Width <= 0 || source.Height <= 0) return false;
  const bool whole =
      source.X == 0 && source.Y == 0 && source.Width == WidthOf(frame) && source.Height == HeightOf(frame);
  std::unique_ptr<Bitmap> copy;
  if (!whole) {
    copy = CopyRect(frame, source);
    if (!copy) return false;
  }
  HBITMAP loaded = nullptr;
  (whole ? frame : copy.get())->GetHBITMAP(Color(0xFFFFFFFF), &loaded);
  if (blackFirst) {
    Graphics g(frame);
    SolidBrush black(Color(0xFF000000));
    g.FillRectangle(&black, dest);
  }
  if (!loaded) return false;
  HBITMAP changed = nullptr;
  {
    CxImageManager manager;
    if (manager.CreateFromHBITMAP(&loaded)) {
      operation(manager);
      changed = manager.ToHBITMAP(nullptr, FALSE);
    }
  }
  if (changed) {
    std::unique_ptr<Bitmap> result(
        Bitmap::FromHBITMAP(changed, static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE))));
    if (result && result->GetLastStatus() == Ok) {
      Graphics g(frame);
      g.DrawImage(result.get(), dest);
    }
    DeleteObject(changed);
  }
  DeleteObject(loaded);
  return true;
}

bool AllOpaque(PixelLock& lock) {
  std::atomic<bool> opaque{true};
  imaging::ParallelRows(lock.height(), [&](int begin, int end) {
    for (int y = begin; y < end && opaque.load(std::memory_order_relaxed); ++y) {
      const uint32_t* row = lock.Row(y);
      uint32_t all = 0xFF000000u;
      for (int x = 0; x < lock.width(); ++x) all &= row[x];
      if (all != 0xFF000000u) opaque = false;
    }
  });
  return opaque;
}

void MapLight(PixelLock& lock, long brightness, long contrast) {
  std::array<uint32_t, 256> level{};
  const double gain = double(contrast + 100) * 0.01;
  for (int v = 0; v < 256; ++v) level[size_t(v)] = imaging::Clamp8(double(brightness) + 128 + gain * (v - 128) + 0.5);
  MapAreaPixels(lock, [&level](uint32_t c) {
    return level[(c >> 16) & 0xFF] << 16 | level[(c >> 8) & 0xFF] << 8 | level[c & 0xFF];
  });
}

std::unique_ptr<PixelLock> LockForFastPass(Bitmap* frame, const Rect& area) {
  if (!frame || area.Width <= 0 || area.Height <= 0) return nullptr;
  const PixelFormat format = frame->GetPixelFormat();
  if (format != PixelFormat32bppARGB && format != PixelFormat24bppRGB) return nullptr;
  auto lock = std::make_unique<PixelLock>(frame, area, true);
  if (!lock->ok()) return nullptr;
  return lock;
}

}  // namespace fx
