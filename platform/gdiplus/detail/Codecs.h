// The picture codecs of the GDI+ layer: PNG, JPEG, GIF (first frame), TIFF (first page) and BMP.
// Decoders take the whole file in memory; encoders write into a byte vector.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <memory>
#include <vector>

#include "platform/gdiplus/Image.h"

namespace Gdiplus::detail {

// A decoded picture, or null with *status telling why (UnknownImageFormat for data that no codec
// recognises, OutOfMemory for damaged data or sizes out of proportion to the file). A `cover` box
// (both sides above 0) lets a codec that can decode at a reduced scale do so (Bitmap::FromFileReduced).
std::unique_ptr<PixelStore> DecodeImage(const BYTE* data, size_t size, Status* status, Size cover = Size());

// Encodes with the encoder of that class id; UnknownImageFormat for an unknown id.
Status EncodeImage(const PixelStore& store, const CLSID& encoder, const EncoderParameters* params,
                   std::vector<BYTE>* out);

// Per-format codecs.
std::unique_ptr<PixelStore> DecodePng(const BYTE* data, size_t size, Status* status);
std::unique_ptr<PixelStore> DecodeJpeg(const BYTE* data, size_t size, Status* status, Size cover = Size());
std::unique_ptr<PixelStore> DecodeGif(const BYTE* data, size_t size, Status* status);
std::unique_ptr<PixelStore> DecodeTiff(const BYTE* data, size_t size, Status* status);
std::unique_ptr<PixelStore> DecodeBmp(const BYTE* data, size_t size, Status* status);
Status EncodePng(const PixelStore& store, std::vector<BYTE>* out);
Status EncodeJpeg(const PixelStore& store, int quality, std::vector<BYTE>* out);
Status EncodeGif(const PixelStore& store, std::vector<BYTE>* out);
Status EncodeTiff(const PixelStore& store, std::vector<BYTE>* out);
Status EncodeBmp(const PixelStore& store, std::vector<BYTE>* out);

// The chunk of a PNG file at *at (the first one at 8, after the signature): its type (4 bytes) and
// data, and *at moved on to the next chunk. False at the end of the bytes, or for a chunk that
// runs past them (a damaged file).
bool NextPngChunk(const BYTE* data, size_t size, size_t* at, const BYTE** type, const BYTE** body, size_t* length);

// How much a picture of `width` x `height` (as stored, its orientation entry 1 to 8 or 0) may be
// reduced and still cover what it shows fitted into a `cover` box, as Bitmap::FromFileReduced
// says: the largest of `denominators` (each a power of two, largest first) that leaves the
// picture at least that large; 1 when none does or the box is empty.
int CoveringDenominator(INT width, INT height, WORD orientation, Size cover, std::initializer_list<int> denominators);

// Whether a decoded size is in proportion to the file it comes from: no compressed format packs
// more than `ratio` output bytes into one input byte, so larger claims are damaged or hostile.
bool PlausibleSize(INT width, INT height, INT bytesPerPixel, size_t fileSize, size_t ratio);

// The picture's rows as straight-alpha BGRA (B,G,R,A bytes), top-down, 4·width bytes apart.
std::vector<BYTE> ToBgra(const PixelStore& store);

}  // namespace Gdiplus::detail
