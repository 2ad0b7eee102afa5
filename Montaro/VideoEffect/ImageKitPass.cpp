#include "Montaro/VideoEffect/ImageKitPass.h"

#include <memory>

#include "Montaro/Render/xImageManager.h"
#include "Montaro/VideoEffect/FrameAccess.h"

using namespace Gdiplus;

namespace fx {

bool ToKitImage(Bitmap* bitmap, FCObjImage* image) {
  return bitmap && image && image->FromBitmap(bitmap) && image->ConvertTo32Bit();
}

void DrawKitImage(Bitmap* frame, const FCObjImage& image, bool blackFirst) {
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

}  // namespace fx
