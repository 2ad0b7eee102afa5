// The two ways the effects reach the image kits:
// - the filter pass: the whole frame as a 32-bit filter-kit image, one filter object applied, the
//   result drawn back over the frame at (0, 0);
// - the bitmap-handle pass: part of the frame (or the frame itself) as a GDI bitmap on an opaque
//   white ground, loaded into a CxImageManager, changed by kit operations, and drawn back into a
//   rectangle of the frame.
// Failures (a copy, image or handle that cannot be made) end the pass silently.
#pragma once

#include <functional>

#include "Montaro/VideoEffect/FrameAccess.h"
#include "platform/gdiplus/gdiplus.h"
#include "platform/imaging/ImageEffect.h"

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
// frame that is not 32-bit ARGB or a kernel whose sums leave 32 bits.
bool DirectFilterPass(Gdiplus::Bitmap** frame, const RECT* area, const long kernel[9], long divisor, long offset);

// The filter pass of a ripple on a 32-bit ARGB frame whose every pixel is opaque, without its
// copies: the frame read once as the ripple's source and the result written straight over it,
// the pixels the drawing back of the pass gives (an opaque picture drawn at its own size). False,
// with nothing done, for any other frame.
bool DirectRipplePass(Gdiplus::Bitmap* frame, const FCEffectRipple& filter);

// Runs the operation on a CxImageManager loaded from the `source` rectangle of the frame (the
// frame's own pixels when that is the whole frame, else a copy) and draws the result stretched
// into `dest`, first filling `dest` with opaque black when asked. False when no bitmap handle of
// the source could be made.
bool HandlePass(Gdiplus::Bitmap* frame, const Gdiplus::Rect& source, const Gdiplus::Rect& dest,
                const std::function<void(CxImageManager&)>& operation, bool blackFirst = false);

}  // namespace fx
