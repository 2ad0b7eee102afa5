// Pictures through the image layer (PNG, JPEG, GIF, TIFF and BMP by their signature), as the
// program loads them from files and streams: the decoded bitmap's pixels read, copied into a GDI
// bitmap, reduced to a 60 x 60 thumbnail as the clip bin does, drawn, and saved again as PNG.
#include <memory>

#include "ReUse/GdiplusDrawing.h"
#include "fuzz/FuzzSupport.h"
#include "platform/gdi/gdi.h"
#include "platform/gdiplus/MemStream.h"
#include "platform/gdiplus/gdiplus.h"

using namespace Gdiplus;

namespace {

void Use(Bitmap* bitmap) {
  if (bitmap->GetLastStatus() != Ok) return;
  const UINT width = bitmap->GetWidth(), height = bitmap->GetHeight();
  if (width == 0 || height == 0) return;
  Color pixel;
  bitmap->GetPixel(0, 0, &pixel);
  bitmap->GetPixel(INT(width - 1), INT(height - 1), &pixel);
  BitmapData locked;
  Rect all(0, 0, INT(width), INT(height));
  if (bitmap->LockBits(&all, ImageLockModeRead, PixelFormat32bppARGB, &locked) == Ok) bitmap->UnlockBits(&locked);
  HBITMAP handle = nullptr;
  if (bitmap->GetHBITMAP(Color(255, 255, 255, 255), &handle) == Ok && handle) DeleteObject(handle);
  std::unique_ptr<Image> thumbnail(bitmap->GetThumbnailImage(60, 60));
  Bitmap canvas(64, 64, PixelFormat32bppARGB);
  {
    Graphics g(&canvas);
    g.DrawImage(bitmap, 0, 0, 64, 64);
  }
  IStream* out = SHCreateMemStream(nullptr, 0);
  const CLSID png = CGdiplusDrawing::GetEncoderClsidForMime("image/png");
  if (out) bitmap->Save(out, &png);
  if (out) out->Release();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  IStream* stream = SHCreateMemStream(data, UINT(size));
  if (!stream) return 0;
  {
    std::unique_ptr<Bitmap> bitmap(Bitmap::FromStream(stream));
    if (bitmap) Use(bitmap.get());
  }
  stream->Release();
  // The file reader of the drawing helpers.
  std::unique_ptr<Image> image(CGdiplusDrawing::LoadImageFile(fuzz::WriteScratchFile("picture.dat", data, size)));
  return 0;
}
