// The two ways the effects reach the image kits:
// - the filter pass: the whole frame as a 32-bit filter-kit image, one filter object applied, the
//   result drawn back over the frame at (0, 0);
// - the bitmap-handle pass: part of the frame (or the frame itself) as a GDI bitmap on an opaque
//   white ground, loaded into a CxImageManager, changed by kit operations, and drawn back into a
//   rectangle of the frame.
// Failures (a copy, image or handle that cannot be made) end the pass silently.
#pragma once

#include <functional>
#include <memory>

#include "Montaro/VideoEffect/FrameAccess.h"
#include "platform/gdiplus/gdiplus.h"
#include "platform/imaging/ImageEffect.h"
#include "platform/imaging/Parallel.h"

class CxImageManager;

namespace fx {

// The frame as a 32-bit filter-kit image; false when it cannot be made.
bool ToKitImage(Gdiplus::Bitmap* bitmap, FCObjImage* image);
// Draws the kit image over the frame at (0, 0) at its own size, first filling the frame's
// rectangle with opaque black when asked.
void DrawKitImage(Gdiplus::Bitmap* frame, const FCObjImage& image, bool blackFirst);
// Applies the filter to the whole frame and draws the result over it.
void FilterPass(Gdiplus::Bitmap* frame, FCImageEffect& filter, bool blackFirst = false);
// The filter pass over the caller's frame with a filter made of the arguments; nothing without a
// frame.
template <typename Filter, typename... Args>
void RunFilter(Gdiplus::Bitmap** frame, Args... args) {
  if (Gdiplus::Bitmap* f = FrameOf(frame)) {
    Filter filter(args...);
    FilterPass(f, filter);
  }
}

// The bitmap-handle pass over the area that runs the image object's Filter with a 3 x 3 kernel,
// done straight on the frame's pixels, split over the cores: the same pixels with none of the
// pass's copies. True when done (nothing to do for an empty area); false, with nothing done, for a
// frame that is neither 32-bit ARGB nor 24-bit RGB, or a kernel whose sums leave 32 bits.
bool DirectFilterPass(Gdiplus::Bitmap** frame, const RECT* area, const long kernel[9], long divisor, long offset);

// The filter pass of a ripple on a 32-bit ARGB frame whose every pixel is opaque, without its
// copies: the frame read once as the ripple's source and the result written straight over it,
// the pixels the drawing back of the pass gives (an opaque picture drawn at its own size). False,
// with nothing done, for any other frame.
bool DirectRipplePass(Gdiplus::Bitmap* frame, const FCEffectRipple& filter);

// The filter pass of a zoom blur (black first) on a 32-bit ARGB or 24-bit RGB frame, without the
// kit image and its drawing: the frame's pixels copied once as the blur's source and each pixel
// written straight over the frame as the drawing of the kit's result over opaque black gives it. False, with
// nothing done, for a frame of another format.
bool DirectZoomBlurPass(Gdiplus::Bitmap* frame, const FCEffectBlurZoom& filter);

// Runs the operation on a CxImageManager loaded from the `source` rectangle of the frame (the
// frame's own pixels when that is the whole frame, else a copy) and draws the result stretched
// into `dest`, first filling `dest` with opaque black when asked. False when no bitmap handle of
// the source could be made.
bool HandlePass(Gdiplus::Bitmap* frame, const Gdiplus::Rect& source, const Gdiplus::Rect& dest,
                const std::function<void(CxImageManager&)>& operation, bool blackFirst = false);

// The fast form of a bitmap-handle pass over one rectangle (source and dest the same) whose kit
// operations change each pixel on its own: the effect reads each pixel as the pass loads it
// (OverWhite) and writes the changed pixel opaque, in place, the rows shared over the cores. The
// drawing back of an opaque picture at its own size copies it, so the pixels come out as the pass
// makes them.
//
// The area of a 32-bit ARGB or 24-bit RGB frame locked for the fast form (a 24-bit frame's pixels
// as opaque ARGB words, written back at 24 bits as the pass's drawing of an opaque picture over
// it gives them); null (nothing locked) for a frame of another format, which takes the pass
// itself.
std::unique_ptr<PixelLock> LockForFastPass(Gdiplus::Bitmap* frame, const Gdiplus::Rect& area);
// True when every pixel of the locked area is opaque (rows on the cores).
bool AllOpaque(PixelLock& lock);
// A frame pixel (straight ARGB) as the pass loads it: composed over opaque white, as 0x00RRGGBB.
inline uint32_t OverWhite(uint32_t p) {
  const uint32_t a = p >> 24;
  if (a == 255) return p & 0x00FFFFFFu;
  auto mix = [a](uint32_t c) { return (c * a + 255 * (255 - a) + 127) / 255; };
  return mix((p >> 16) & 0xFF) << 16 | mix((p >> 8) & 0xFF) << 8 | mix(p & 0xFF);
}
// The fast form for kit operations that map each pixel on its own: every pixel of the locked area
// becomes the opaque `map` of it as the pass loads it (0x00RRGGBB in, 0x00RRGGBB out), rows on the
// cores.
template <class Map>
void MapAreaPixels(PixelLock& lock, const Map& map) {
  imaging::ParallelRows(lock.height(), [&](int begin, int end) {
    for (int y = begin; y < end; ++y) {
      uint32_t* row = lock.Row(y);
      for (int x = 0; x < lock.width(); ++x) row[x] = 0xFF000000u | map(OverWhite(row[x]));
    }
  });
}

// The kit's light change (CxImage::Light) in the fast form over the locked area: each channel
// through the kit's level table for the brightness and contrast.
void MapLight(PixelLock& lock, long brightness, long contrast);

}  // namespace fx
