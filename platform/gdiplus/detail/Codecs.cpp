/*
 * Chooses a picture decoder by the first bytes of the data and an encoder by class id, and
 * describes the built-in codecs to callers that list them. DecodeImage and EncodeImage only
 * dispatch; the per-format functions do the work, helped by the size check, the BGRA conversion
 * and the reduction choice defined here. Listing takes two calls: one for the count and byte size,
 * then one that fills a block of exactly that size. Encoders and decoders share one constant
 * table, so both lists differ only in their flags.
 */
#include "platform/gdiplus/detail/Codecs.h"

#include <cstdint>
#include <cstring>
#include <utility>

#include "platform/gdiplus/detail/Pixels.h"

namespace Gdiplus::detail {

// Bounds the decoded size by the file size before a decoder allocates. With 100 bytes and a ratio
// of 10 the limit is 66536 bytes: 128 x 128 at 4 bytes (65536) passes, 129 x 129 (66564) does not.
bool PlausibleSize(INT width, INT height, INT bytesPerPixel, size_t fileSize, size_t ratio) {
  if (width <= 0 || height <= 0 || width > 65535 || height > 65535) return false;
  // 64-bit arithmetic is needed: 65535 x 65535 pixels of 4 bytes come to about 17 billion, too
  // much for 32 bits.
  uint64_t bytes = static_cast<uint64_t>(width) * static_cast<uint64_t>(height) * static_cast<uint64_t>(bytesPerPixel);
  // A small allowance lets tiny files hold small pictures of one colour.
  return bytes <= static_cast<uint64_t>(fileSize) * ratio + 65536;
}

// Relies on 32bppARGB lying in memory as B, G, R, A. The destination palette is empty because the
// target format is not indexed, and ConvertBlock undoes premultiplied alpha on the way.
std::vector<BYTE> ToBgra(const PixelStore& s) {
  std::vector<BYTE> out(static_cast<size_t>(s.width) * static_cast<size_t>(s.height) * 4);
  ConvertBlock(s.scan0, s.stride, s.format, s.palette, 0, out.data(), s.width * 4, PixelFormat32bppARGB, {}, 0, s.width,
               s.height);
  return out;
}

// For a 4000 x 3000 picture, a 1000 x 1000 box and the choices 8, 4, 2: 8 * 1000 exceeds both
// sides, 4 * 1000 equals the width, so 4 is returned and the picture shrinks to 1000 x 750. That
// is just its size when fitted into the box.
int CoveringDenominator(INT width, INT height, WORD orientation, Size cover, std::initializer_list<int> denominators) {
  if (width <= 0 || height <= 0 || cover.Width <= 0 || cover.Height <= 0) return 1;
  // The box is the shown picture's: a quarter turn lays its sides the other way on the stored one.
  if (orientation >= 5 && orientation <= 8) std::swap(cover.Width, cover.Height);
  // Fitted into the box, the picture is scaled by min(1, box width / width, box height / height);
  // reduced by d it still covers that while 1 / d is not below it, that is while d times one side
  // of the box is within the picture's side (each reduced side is rounded up, never down).
  for (const int d : denominators) {
    // One side is enough, as the tighter side decides the fit. The first match wins, so the list
    // must run from largest to smallest. The products are 64-bit so that a large box cannot
    // overflow.
    if (static_cast<int64_t>(d) * cover.Width <= width || static_cast<int64_t>(d) * cover.Height <= height) return d;
  }
  return 1;
}

// Goes by content alone, not by a file name. The cover box reaches only the JPEG decoder; the
// other formats come back at full size.
std::unique_ptr<PixelStore> DecodeImage(const BYTE* data, size_t size, Status* status, Size cover) {
  *status = UnknownImageFormat;
  // Four bytes are the least the comparisons below read without a length check of their own; the
  // PNG test needs eight and checks for them itself.
  if (!data || size < 4) return nullptr;
  if (size >= 8 && std::memcmp(data, "\x89PNG\r\n\x1a\n", 8) == 0) return DecodePng(data, size, status);
  if (data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF) return DecodeJpeg(data, size, status, cover);
  if (std::memcmp(data, "GIF8", 4) == 0) return DecodeGif(data, size, status);
  // The two TIFF byte orders: II stores the number 42 low byte first, MM high byte first.
  if (std::memcmp(data, "II*\0", 4) == 0 || std::memcmp(data, "MM\0*", 4) == 0) return DecodeTiff(data, size, status);
  if (data[0] == 'B' && data[1] == 'M') return DecodeBmp(data, size, status);
  return nullptr;
}

namespace {
// The encoders' class ids, in the order GDI+ lists them.
constexpr CLSID kBmpEncoder = {0x557cf400, 0x1a04, 0x11d3, {0x9a, 0x73, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e}};
constexpr CLSID kJpegEncoder = {0x557cf401, 0x1a04, 0x11d3, {0x9a, 0x73, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e}};
constexpr CLSID kGifEncoder = {0x557cf402, 0x1a04, 0x11d3, {0x9a, 0x73, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e}};
constexpr CLSID kTiffEncoder = {0x557cf405, 0x1a04, 0x11d3, {0x9a, 0x73, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e}};
constexpr CLSID kPngEncoder = {0x557cf406, 0x1a04, 0x11d3, {0x9a, 0x73, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e}};

struct CodecEntry {
  const CLSID* clsid;
  const GUID* format;
  const wchar_t* name;
  const wchar_t* description;
  const wchar_t* extensions;
  const wchar_t* mime;
};

// DescriptionBytes and FillDescriptions both walk this table, so a new row shows up in the lists
// by itself. Saving in that format also needs a branch in EncodeImage.
const CodecEntry kCodecs[] = {
    {&kBmpEncoder, &ImageFormatBMP, L"Built-in BMP Codec", L"BMP", L"*.BMP;*.DIB;*.RLE", L"image/bmp"},
    {&kJpegEncoder, &ImageFormatJPEG, L"Built-in JPEG Codec", L"JPEG", L"*.JPG;*.JPEG;*.JPE;*.JFIF", L"image/jpeg"},
    {&kGifEncoder, &ImageFormatGIF, L"Built-in GIF Codec", L"GIF", L"*.GIF", L"image/gif"},
    {&kTiffEncoder, &ImageFormatTIFF, L"Built-in TIFF Codec", L"TIFF", L"*.TIF;*.TIFF", L"image/tiff"},
    {&kPngEncoder, &ImageFormatPNG, L"Built-in PNG Codec", L"PNG", L"*.PNG", L"image/png"},
};
constexpr UINT kCodecCount = sizeof(kCodecs) / sizeof(kCodecs[0]);

// Counts the terminator too, so L"BMP" takes four characters and an empty text still takes one.
size_t WideBytes(const wchar_t* s) { return (std::wcslen(s) + 1) * sizeof(WCHAR); }

// Must add up exactly the texts that FillDescriptions writes, including the empty DLL name;
// otherwise the copies would not fit the block.
UINT DescriptionBytes() {
  size_t total = kCodecCount * sizeof(ImageCodecInfo);
  for (const CodecEntry& c : kCodecs)
    total +=
        WideBytes(c.name) + WideBytes(L"") + WideBytes(c.description) + WideBytes(c.extensions) + WideBytes(c.mime);
  return static_cast<UINT>(total);
}

// The records first, then the texts they point at, all in the caller's block.
Status FillDescriptions(UINT num, UINT size, ImageCodecInfo* codecs, DWORD flags) {
  // The size must match exactly, not merely suffice, so callers pass back the numbers from the
  // size query unchanged.
  if (!codecs || num != kCodecCount || size != DescriptionBytes()) return InvalidParameter;
  BYTE* text = reinterpret_cast<BYTE*>(codecs) + kCodecCount * sizeof(ImageCodecInfo);
  // Copies one text with its terminator, moves the write position past it and returns the address
  // of the copy. The pointers in the records therefore live only as long as the caller's block.
  auto put = [&text](const wchar_t* s) {
    size_t n = WideBytes(s);
    std::memcpy(text, s, n);
    const WCHAR* at = reinterpret_cast<const WCHAR*>(text);
    text += n;
    return at;
  };
  for (UINT i = 0; i < kCodecCount; ++i) {
    ImageCodecInfo& info = codecs[i];
    info.Clsid = *kCodecs[i].clsid;
    info.FormatID = *kCodecs[i].format;
    info.CodecName = put(kCodecs[i].name);
    info.DllName = put(L"");
    info.FormatDescription = put(kCodecs[i].description);
    info.FilenameExtension = put(kCodecs[i].extensions);
    info.MimeType = put(kCodecs[i].mime);
    info.Flags = flags;
    info.Version = 1;
    info.SigCount = 0;
    info.SigSize = 0;
    info.SigPattern = nullptr;
    info.SigMask = nullptr;
  }
  return Ok;
}

// Starts from 75 and lets the last matching entry win. An entry counts only with the quality GUID,
// type Long, at least one value and a non-null pointer; its first value is capped, so 250 becomes
// 100.
int JpegQuality(const EncoderParameters* params) {
  int quality = 75;
  if (!params) return quality;
  for (UINT i = 0; i < params->Count; ++i) {
    const EncoderParameter& p = params->Parameter[i];
    if (IsEqualGUID(p.Guid, EncoderQuality) && p.NumberOfValues >= 1 && p.Value &&
        p.Type == EncoderParameterValueTypeLong)
      quality = static_cast<int>(std::min<ULONG>(100, *static_cast<const ULONG*>(p.Value)));
  }
  return quality;
}
}  // namespace

Status EncodeImage(const PixelStore& store, const CLSID& encoder, const EncoderParameters* params,
                   std::vector<BYTE>* out) {
  // Empty pictures are refused here, before an encoder is chosen.
  if (!store.scan0 || store.width <= 0 || store.height <= 0) return InvalidParameter;
  if (IsEqualGUID(encoder, kPngEncoder)) return EncodePng(store, out);
  // JPEG is the one format for which the parameters are looked at; for the others they are
  // ignored.
  if (IsEqualGUID(encoder, kJpegEncoder)) return EncodeJpeg(store, JpegQuality(params), out);
  if (IsEqualGUID(encoder, kGifEncoder)) return EncodeGif(store, out);
  if (IsEqualGUID(encoder, kTiffEncoder)) return EncodeTiff(store, out);
  if (IsEqualGUID(encoder, kBmpEncoder)) return EncodeBmp(store, out);
  return UnknownImageFormat;
}

}  // namespace Gdiplus::detail

namespace Gdiplus {

Status GetImageEncodersSize(UINT* numEncoders, UINT* size) {
  if (!numEncoders || !size) return InvalidParameter;
  *numEncoders = detail::kCodecCount;
  *size = detail::DescriptionBytes();
  return Ok;
}

Status GetImageEncoders(UINT numEncoders, UINT size, ImageCodecInfo* encoders) {
  return detail::FillDescriptions(numEncoders, size, encoders,
                                  ImageCodecFlagsEncoder | ImageCodecFlagsSupportBitmap | ImageCodecFlagsBuiltin);
}

// The table is shared, so the count and byte size are the same for decoders.
Status GetImageDecodersSize(UINT* numDecoders, UINT* size) { return GetImageEncodersSize(numDecoders, size); }

Status GetImageDecoders(UINT numDecoders, UINT size, ImageCodecInfo* decoders) {
  return detail::FillDescriptions(numDecoders, size, decoders,
                                  ImageCodecFlagsDecoder | ImageCodecFlagsSupportBitmap | ImageCodecFlagsBuiltin);
}

}  // namespace Gdiplus
