#include "Montaro/Panels/ClipBinPictures.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "ReUse/MediaManager/MediaKind.h"
#include "ReUse/MediaManager/MediaManager.h"
#include "platform/gdiplus/gdiplus.h"

SIZE ClipBinPictureBound(int screenW, int screenH, int cols, int rows) {
  const int side = kClipBinVideoPictureSide;
  // Never below a video's picture, whatever the screen says.
  return SIZE{std::max(side, screenW / std::max(cols, 1)), std::max(side, screenH / std::max(rows, 1))};
}

Gdiplus::Bitmap* ClipBinVideoPicture(const CString& path) {
  constexpr int kSide = kClipBinVideoPictureSide;
  // Made within the side as the decoded picture is converted: a frame of a large video (a 4K
  // phone video, a file whose samples make it 16384 pixels high) is never made at its own size.
  std::unique_ptr<Gdiplus::Bitmap> frame(GetShownPictureAtTime(path, 0, kSide, kSide));
  if (!frame || frame->GetWidth() == 0 || frame->GetHeight() == 0) return nullptr;
  const double w = frame->GetWidth(), h = frame->GetHeight();
  const double scale = std::min(kSide / w, kSide / h);
  const int width = std::max(1, static_cast<int>(std::lround(w * scale)));
  const int height = std::max(1, static_cast<int>(std::lround(h * scale)));
  if (static_cast<int>(w) == width && static_cast<int>(h) == height) return frame.release();
  // A video smaller than the side is shown at it, as every video's picture is.
  Gdiplus::Image* thumbnail = frame->GetThumbnailImage(width, height);
  auto* bitmap = dynamic_cast<Gdiplus::Bitmap*>(thumbnail);
  if (!bitmap) delete thumbnail;
  return bitmap;
}

Gdiplus::Bitmap* ClipBinStillPicture(const CString& path, SIZE bound) {
  return LoadPictureFile(path, static_cast<int>(bound.cx), static_cast<int>(bound.cy));
}
