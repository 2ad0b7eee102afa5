// CImageFrameManager cuts a picture to the opening of a frame picture by editing the picture's
// alpha channel: what lies outside the frame and under its border becomes transparent.
#pragma once

#include "platform/gdiplus/gdiplus.h"

class CImageFrameManager {
 public:
  virtual ~CImageFrameManager() = default;

  // Writes the pixel back with the given alpha and its own red, green and blue.
  static Gdiplus::Status SetPixelAlpha(Gdiplus::Bitmap* bitmap, int x, int y, int alpha);
  // The picture has the frame's size. A frame pixel is solid when its alpha is 128 or more. Each
  // column is walked from the top and from the bottom, each row from the left and from the right:
  // until the walk meets a solid pixel it is outside the frame, then on the frame's border; both
  // make the picture's pixel transparent; the first pixel that is not solid after a solid one ends
  // the walk. *out receives the rectangle within the margins of the outside parts (left, top,
  // width, height). The third argument is not used.
  static void MaskPictureByFrame(Gdiplus::Bitmap* picture, Gdiplus::Bitmap* frame, void* unused, Gdiplus::Rect* out);
};
