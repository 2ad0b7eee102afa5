/*
 * Turns encoded image bytes into a reference-counted picture that GDI can draw. OleLoadPicture
 * copies the bytes out of the caller's stream, has GDI+ decode them and passes the resulting
 * HBITMAP to a BitmapPicture, which owns it until the last Release. Render converts the HIMETRIC
 * source rectangle back to pixels and stretches that part onto the target.
 */
#include "ReUse/ImageWorks/OlePicture.h"

#include <atomic>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "platform/gdiplus/gdiplus.h"

const IID IID_IPicture = {0x7BF80980, 0xBF32, 0x101A, {0x8B, 0xBB, 0x00, 0xAA, 0x00, 0x30, 0x0C, 0xAB}};

namespace {

constexpr int64_t kHimetricPerInch = 2540;
constexpr int64_t kPixelsPerInch = 96;

LONG PixelsToHimetric(int pixels) {
  // Adding half the divisor rounds to the nearest unit: 96 pixels give 2540, and 1 pixel gives
  // 2588 / 96 = 26.
  return static_cast<LONG>((pixels * kHimetricPerInch + kPixelsPerInch / 2) / kPixelsPerInch);
}

// A picture held as a GDI bitmap of its pixels.
class BitmapPicture final : public IPicture {
 public:
  BitmapPicture(HBITMAP bitmap, int width, int height) : bitmap_(bitmap), width_(width), height_(height) {}

  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    // The count is kept in a local because refs_ no longer exists after the delete.
    ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }
  HRESULT get_Width(OLE_XSIZE_HIMETRIC* width) override {
    if (!width) return E_INVALIDARG;
    *width = PixelsToHimetric(width_);
    return S_OK;
  }
  HRESULT get_Height(OLE_YSIZE_HIMETRIC* height) override {
    if (!height) return E_INVALIDARG;
    *height = PixelsToHimetric(height_);
    return S_OK;
  }
  HRESULT Render(HDC dc, LONG x, LONG y, LONG cx, LONG cy, OLE_XPOS_HIMETRIC xSrc, OLE_YPOS_HIMETRIC ySrc,
                 OLE_XSIZE_HIMETRIC cxSrc, OLE_YSIZE_HIMETRIC cySrc, const RECT*) override {
    const int64_t hmWidth = PixelsToHimetric(width_), hmHeight = PixelsToHimetric(height_);
    // Also protects the divisions by hmWidth and hmHeight below.
    if (!dc || hmWidth <= 0 || hmHeight <= 0) return E_INVALIDARG;
    // HIMETRIC runs upward from the bottom of the picture; pixel rows run downward from its top.
    auto column = [&](int64_t hm) { return static_cast<int>(hm * width_ / hmWidth); };
    // For a picture 96 pixels high, ySrc 2540 with cySrc -2540 maps to row 0 and an end row of 96:
    // the whole picture, upright.
    auto row = [&](int64_t hm) { return static_cast<int>((hmHeight - hm) * height_ / hmHeight); };
    const int64_t x1 = static_cast<int64_t>(xSrc) + cxSrc, y1 = static_cast<int64_t>(ySrc) + cySrc;
    const int sx = column(xSrc), sy = row(ySrc);
    HDC mem = CreateCompatibleDC(dc);
    if (!mem) return E_FAIL;
    HGDIOBJ old = SelectObject(mem, bitmap_);
    // The extent is the difference of two mapped edges, not a mapped length, so neighbouring
    // source parts share their border pixel position without gaps.
    BOOL ok = StretchBlt(dc, x, y, cx, cy, mem, sx, sy, column(x1) - sx, row(y1) - sy, SRCCOPY);
    // The bitmap must leave the memory context, since GDI does not delete a bitmap that is still
    // selected into one.
    SelectObject(mem, old);
    DeleteDC(mem);
    return ok ? S_OK : E_FAIL;
  }

 private:
  // Private, so outside code can end the object only through Release.
  ~BitmapPicture() override { DeleteObject(bitmap_); }

  // Starts at 1, the reference that OleLoadPicture's caller receives.
  std::atomic<ULONG> refs_{1};
  HBITMAP bitmap_;
  int width_, height_;
};

}  // namespace

HRESULT OleLoadPicture(IStream* stream, LONG size, BOOL, const IID& riid, void** out) {
  if (!out) return E_INVALIDARG;
  *out = nullptr;
  if (!stream) return E_INVALIDARG;
  if (std::memcmp(&riid, &IID_IPicture, sizeof(IID)) != 0) return E_NOINTERFACE;

  // The bytes from the stream's position: the given count, or the rest.
  ULONGLONG total = 0, position = 0;
  LARGE_INTEGER none{};
  // Seeking by 0 from the current position reports that position without moving it.
  if (FAILED(stream->GetSize(&total)) || FAILED(stream->Seek(none, STREAM_SEEK_CUR, &position))) return E_FAIL;
  ULONGLONG want = total > position ? total - position : 0;
  if (size > 0 && static_cast<ULONGLONG>(size) < want) want = static_cast<ULONGLONG>(size);
  // Read takes a 32-bit count, so a larger remainder is refused rather than cut short.
  if (want == 0 || want > 0xFFFFFFFFull) return E_FAIL;
  std::vector<BYTE> bytes;
  try {
    bytes.resize(static_cast<size_t>(want));
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  ULONG read = 0;
  if (FAILED(stream->Read(bytes.data(), static_cast<ULONG>(want), &read)) || read == 0) return E_FAIL;

  // Uses the count actually read, so a short read passes on no filler bytes.
  IStream* copy = SHCreateMemStream(bytes.data(), read);
  if (!copy) return E_OUTOFMEMORY;
  std::unique_ptr<Gdiplus::Bitmap> image(Gdiplus::Bitmap::FromStream(copy));
  copy->Release();
  if (!image || image->GetLastStatus() != Gdiplus::Ok || image->GetWidth() == 0 || image->GetHeight() == 0)
    return E_FAIL;
  HBITMAP bitmap = nullptr;
  if (image->GetHBITMAP(Gdiplus::Color(255, 0, 0, 0), &bitmap) != Gdiplus::Ok || !bitmap) return E_FAIL;
  IPicture* picture = new (std::nothrow)
      BitmapPicture(bitmap, static_cast<int>(image->GetWidth()), static_cast<int>(image->GetHeight()));
  if (!picture) {
    // No picture object took over the bitmap, so it is freed here.
    DeleteObject(bitmap);
    return E_OUTOFMEMORY;
  }
  *out = picture;
  return S_OK;
}
