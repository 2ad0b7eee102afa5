// Gdiplus::Image and Gdiplus::Bitmap: pictures in memory, their pixel formats, palettes, locked
// bits, codecs and transforms. A 32bppARGB bitmap holds straight (not premultiplied) alpha, as in
// GDI+; the drawing code converts at the Cairo border.
//
// Pictures loaded from files or streams are always made as Bitmap objects, so Image pointers that
// the factory functions return may be used as Bitmap pointers.
#pragma once

#include <memory>
#include <vector>

#include "platform/gdi/WinGdi.h"
#include "platform/gdiplus/GdiplusTypes.h"
#include "platform/gdiplus/MemStream.h"

namespace Gdiplus {

class Graphics;

namespace detail {
// Lets go of a picture's own pixels (see NewStore): large ones are kept a while for the next
// picture of the same size.
struct FreePixels {
  size_t bytes = 0;
  void operator()(BYTE* pixels) const;
};

// The pixels of a picture. Rows are `stride` bytes apart (negative for bottom-up caller buffers),
// `scan0` is the top row. `owned` holds the pixels unless the caller supplied the buffer.
struct PixelStore {
  INT width = 0;
  INT height = 0;
  PixelFormat format = PixelFormatUndefined;
  INT stride = 0;
  BYTE* scan0 = nullptr;
  std::unique_ptr<BYTE[], FreePixels> owned;
  std::vector<ARGB> palette;
  UINT paletteFlags = 0;
  // Every pixel is known to be opaque (only ever set for pixels this store owns, since a caller
  // may write its own buffer at any time). A cache: checks that find it so may set it.
  mutable bool opaqueKnown = false;
  REAL dpiX = 96, dpiY = 96;
  GUID rawFormat = ImageFormatMemoryBMP;
  // The orientation entry of the file the picture was read from (PropertyTagOrientation, 1 to 8);
  // 0 without one. The pixels are as stored.
  WORD orientation = 0;
  // The one lock that LockBits hands out.
  bool locked = false;
  bool lockDirect = false;  // the lock hands out the store's own rows
  Rect lockRect;
  UINT lockFlags = 0;
  PixelFormat lockFormat = 0;
  std::unique_ptr<BYTE[]> lockBuffer;
  void* lockScan0 = nullptr;
  INT lockStride = 0;

  BYTE* Row(INT y) const { return scan0 + static_cast<ptrdiff_t>(y) * stride; }
  bool OwnsPixels() const { return owned != nullptr; }
};

// A new store of that size and format with zeroed pixels, or null when the size or format is not
// usable or memory runs out. Without `clear` the pixels are left unset, for a caller that writes
// every one of them before the picture is used.
std::unique_ptr<PixelStore> NewStore(INT width, INT height, PixelFormat format, bool clear = true);
// The row stride GDI+ uses for a format: whole 32-bit words.
INT StrideFor(INT width, PixelFormat format);
bool SupportedFormat(PixelFormat format);
}  // namespace detail

class Image {
 public:
  Image(const WCHAR* filename, BOOL useEmbeddedColorManagement = FALSE);
  Image(IStream* stream, BOOL useEmbeddedColorManagement = FALSE);
  virtual ~Image();
  Image(const Image&) = delete;
  Image& operator=(const Image&) = delete;

  // Both give a Bitmap (as an Image pointer) that the caller deletes; null only when memory runs
  // out. A picture that could not be read reports its failure through GetLastStatus.
  static Image* FromFile(const WCHAR* filename, BOOL useEmbeddedColorManagement = FALSE);
  static Image* FromStream(IStream* stream, BOOL useEmbeddedColorManagement = FALSE);

  virtual Image* Clone();
  UINT GetWidth();
  UINT GetHeight();
  PixelFormat GetPixelFormat();
  ImageType GetType() const;
  UINT GetFlags();
  REAL GetHorizontalResolution();
  REAL GetVerticalResolution();
  Status GetRawFormat(GUID* format);
  Status GetBounds(RectF* srcRect, Unit* srcUnit);
  Status GetPhysicalDimension(SizeF* size);
  INT GetPaletteSize();
  Status GetPalette(ColorPalette* palette, INT size);
  Status SetPalette(const ColorPalette* palette);
  UINT GetFrameCount(const GUID* dimensionID);
  Status SelectActiveFrame(const GUID* dimensionID, UINT frameIndex);
  // A new picture of that size (the caller deletes it); 0 for width and height gives a default
  // thumbnail size.
  Image* GetThumbnailImage(UINT thumbWidth, UINT thumbHeight, GetThumbnailImageAbort callback = nullptr,
                           VOID* callbackData = nullptr);
  Status RotateFlip(RotateFlipType rotateFlipType);
  // The property items of the file the picture was read from. The one kept is the orientation
  // entry of a photo (PropertyTagOrientation, a SHORT of 1 to 8, from JPEG and PNG EXIF blocks and
  // TIFF files); as in GDI+, the pixels stay as stored and turning them is the caller's. The size
  // is that of the item with its value (0, and PropertyNotFound, without one); GetPropertyItem
  // fills a buffer of at least that size.
  UINT GetPropertyItemSize(PROPID propId);
  Status GetPropertyItem(PROPID propId, UINT propSize, PropertyItem* buffer);
  Status Save(const WCHAR* filename, const CLSID* clsidEncoder, const EncoderParameters* encoderParams = nullptr);
  Status Save(IStream* stream, const CLSID* clsidEncoder, const EncoderParameters* encoderParams = nullptr);
  Status GetLastStatus() const;

  // For the drawing code: the pixels, or null for a picture that failed.
  detail::PixelStore* Store() const { return store_.get(); }

 protected:
  Image() = default;
  explicit Image(std::unique_ptr<detail::PixelStore> store, Status status = Ok);
  // The picture of the bytes; a codec that can reduces it as DecodeImage's `cover` says.
  void LoadFromBytes(const BYTE* data, size_t size, Size cover = Size());
  // The picture of the file, as LoadFromBytes reads it.
  void LoadFromFile(const WCHAR* filename, Size cover = Size());
  Status SetStatus(Status s) const { return last_ = s; }
  std::unique_ptr<detail::PixelStore> store_;
  mutable Status last_ = Ok;
};

class Bitmap : public Image {
 public:
  Bitmap(const WCHAR* filename, BOOL useIcm = FALSE);
  Bitmap(IStream* stream, BOOL useIcm = FALSE);
  Bitmap(INT width, INT height, PixelFormat format = PixelFormat32bppARGB);
  // Over the caller's pixels, which must outlive the bitmap; a null scan0 makes an owned buffer.
  Bitmap(INT width, INT height, INT stride, PixelFormat format, BYTE* scan0);
  Bitmap(INT width, INT height, Graphics* target);
  Bitmap(HBITMAP hbm, HPALETTE hpal);
  // A copy of device-independent pixels described by the header (1, 4, 8, 16, 24 or 32 bits,
  // uncompressed or with bit-field masks; bottom-up unless the height is negative).
  Bitmap(const BITMAPINFO* info, VOID* bits);

  static Bitmap* FromFile(const WCHAR* filename, BOOL useIcm = FALSE);
  static Bitmap* FromStream(IStream* stream, BOOL useIcm = FALSE);
  // Not in GDI+ (a Windows program reads a photo reduced through the scaling decoders of WIC): the
  // picture of a file read at a reduced size where its codec can reduce it as it decodes, as
  // FromFile reads it otherwise. A JPEG is reduced to 1/2, 1/4 or 1/8 of each side (rounded up),
  // the most that still leaves the picture as large as it is shown fitted into a `width` x `height`
  // box at its own proportions; the other formats are read whole. The box is that of the picture
  // as shown: for an orientation entry of 5 to 8 (a quarter turn) its sides lie the other way on
  // the stored picture. A box with a side of 0 reads the picture whole. The property items are
  // those of the file; the pixels are as stored.
  static Bitmap* FromFileReduced(const WCHAR* filename, UINT width, UINT height);
  static Bitmap* FromHBITMAP(HBITMAP hbm, HPALETTE hpal);
  static Bitmap* FromBITMAPINFO(const BITMAPINFO* info, VOID* bits);

  using Image::Clone;
  Bitmap* Clone(const Rect& rect, PixelFormat format);
  Bitmap* Clone(INT x, INT y, INT width, INT height, PixelFormat format) {
    return Clone(Rect(x, y, width, height), format);
  }
  Bitmap* Clone(const RectF& rect, PixelFormat format);
  Bitmap* Clone(REAL x, REAL y, REAL width, REAL height, PixelFormat format) {
    return Clone(RectF(x, y, width, height), format);
  }

  // The pixels of `rect` in `format` (converted when it is not the bitmap's own); 32bppARGB rows
  // hold straight alpha. One lock at a time; UnlockBits writes ImageLockModeWrite locks back.
  Status LockBits(const Rect* rect, UINT flags, PixelFormat format, BitmapData* lockedBitmapData);
  Status UnlockBits(BitmapData* lockedBitmapData);
  Status GetPixel(INT x, INT y, Color* color);
  Status SetPixel(INT x, INT y, const Color& color);
  Status SetResolution(REAL xdpi, REAL ydpi);
  // A new 32-bit GDI bitmap of the picture composed over the background colour.
  Status GetHBITMAP(const Color& colorBackground, HBITMAP* hbmReturn);

 protected:
  friend class Image;
  explicit Bitmap(std::unique_ptr<detail::PixelStore> store, Status status = Ok) : Image(std::move(store), status) {}
};

}  // namespace Gdiplus
