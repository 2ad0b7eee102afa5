// The circle transforms and the skew of the bitmap-handle kit, worked straight on the frame's
// pixels over the cores. Each gives the pixels that the bitmap-handle pass gives for the same kit
// operation (the rectangle laid over opaque white, changed by the kit, drawn back opaque), without
// the handle, the kit image and the drawing in between:
// - the picture is the rectangle's pixels laid over white (an opaque pixel kept as it is, any
//   other mixed with white by its alpha, rounded), with rows counted from the bottom as the kit
//   counts them;
// - each pixel of the result reads the picture where the kit operation reads it (the arithmetic
//   is the kit's, listed with CxImage::CircleTransform and CxImage::Skew), and a read outside the
//   picture takes its first stored pixel (the bottom left one), as the kit does for an image
//   with no background colour;
// - every pixel of the result is opaque.
// The places a circle transform reads (square roots, sines and arc tangents per pixel) are worked
// out once per picture size and transform and kept for the frames that follow; each frame is then
// one read per pixel.
#pragma once

#include <cstdint>

#include "platform/gdiplus/gdiplus.h"

namespace fx {

// The kit's circle transform of the given type (0 pinch, 1 punch, 2 twist, 3 cylinder) over the
// rectangle of the frame, drawn back into that rectangle. False (the frame as it was) when the
// type is another, the factor is not finite, the rectangle is empty or lies outside the frame, or
// its pixels cannot be reached.
bool CircleTransformRect(Gdiplus::Bitmap* frame, const Gdiplus::Rect& rect, int type, long rmax, float koeff);

// The same over the whole frame, the result drawn stretched into `dest` (which may reach outside
// the frame) as the bitmap-handle pass draws it.
bool CircleTransformInto(Gdiplus::Bitmap* frame, const Gdiplus::Rect& dest, int type, long rmax, float koeff);

// The kit's skew over the rectangle of the frame, drawn back into it: pixel (x, y) of the picture
// (y from the bottom) reads (x + gx (y - py), y + gy (x - px)), bilinear with white outside the
// picture when interpolating, else truncated. The rectangle is filled with black through the
// drawing layer first, as the kit's pass fills it (the fill reaches the pixels around it). False as
// for CircleTransformRect.
bool SkewRect(Gdiplus::Bitmap* frame, const Gdiplus::Rect& rect, float gx, float gy, long px, long py,
              bool interpolate);

}  // namespace fx
