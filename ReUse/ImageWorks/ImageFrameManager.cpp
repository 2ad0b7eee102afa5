/*
 * Clears a picture's alpha along inward walks over a frame image and reports the margins they
 * find. The frame is first reduced to a map of solid pixels; the column walks, then the row walks,
 * consult that map and write to the picture through SetPixelAlpha. The deepest outside position
 * met from each side becomes that side of the result.
 */
#include "ReUse/ImageWorks/ImageFrameManager.h"

#include <algorithm>
#include <vector>

using namespace Gdiplus;

Status CImageFrameManager::SetPixelAlpha(Bitmap* bitmap, int x, int y, int alpha) {
  if (!bitmap) return InvalidParameter;
  Color c;
  Status s = bitmap->GetPixel(x, y, &c);
  if (s != Ok) return s;
  // The clamp comes before the narrowing to a byte, which would otherwise wrap 256 to 0.
  return bitmap->SetPixel(x, y, Color(static_cast<BYTE>(std::clamp(alpha, 0, 255)), c.GetR(), c.GetG(), c.GetB()));
}

void CImageFrameManager::MaskPictureByFrame(Bitmap* picture, Bitmap* frame, void*, Rect* out) {
  if (!picture || !frame) return;
  const int w = static_cast<int>(frame->GetWidth()), h = static_cast<int>(frame->GetHeight());
  if (w <= 0 || h <= 0) return;
  // Which frame pixels are solid, read once.
  std::vector<bool> solid(static_cast<size_t>(w) * static_cast<size_t>(h));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      Color c;
      // A pixel that cannot be read counts as not solid.
      solid[static_cast<size_t>(y) * w + x] = frame->GetPixel(x, y, &c) == Ok && c.GetA() >= 128;
    }
  auto isSolid = [&](int x, int y) { return solid[static_cast<size_t>(y) * w + x]; };
  int left = 0, top = 0, right = w, bottom = h;

  // One walk from (x, y) by (dx, dy): returns the last outside position, or -1 without one.
  auto walk = [&](int x, int y, int dx, int dy) {
    bool metSolid = false;
    int lastOutside = -1;
    for (; x >= 0 && x < w && y >= 0 && y < h; x += dx, y += dy) {
      if (isSolid(x, y)) {
        metSolid = true;
      } else if (metSolid) {
        break;
      } else {
        lastOutside = dx ? x : y;
      }
      // The break above skips this write: with solid pixels at 3 to 5, a walk from 0 clears 0 to
      // 5, stops at 6 and returns 2.
      SetPixelAlpha(picture, x, y, 0);
    }
    return lastOutside;
  };
  for (int x = 0; x < w; ++x) {
    const int fromTop = walk(x, 0, 0, 1);
    if (fromTop >= 0) top = std::max(top, fromTop);
    const int fromBottom = walk(x, h - 1, 0, -1);
    if (fromBottom >= 0) bottom = std::min(bottom, fromBottom);
  }
  for (int y = 0; y < h; ++y) {
    const int fromLeft = walk(0, y, 1, 0);
    if (fromLeft >= 0) left = std::max(left, fromLeft);
    const int fromRight = walk(w - 1, y, -1, 0);
    if (fromRight >= 0) right = std::min(right, fromRight);
  }
  if (out) *out = Rect(left, top, right - left, bottom - top);
}
