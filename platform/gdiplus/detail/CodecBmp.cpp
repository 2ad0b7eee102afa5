// BMP files: our own reader and writer. Reads uncompressed 1, 4, 8, 16, 24 and 32-bit pictures
// (with or without bit-field masks) under the core and the later info headers; writes 1/4/8-bit
// indexed, 24-bit and 32-bit pictures, bottom-up. Every field is checked against the file's size.
#include <cstring>

#include "platform/gdiplus/detail/Codecs.h"
#include "platform/gdiplus/detail/Pixels.h"

namespace Gdiplus::detail {
namespace {

uint16_t U16(const BYTE* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t U32(const BYTE* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
void Put16(std::vector<BYTE>* o, uint32_t v) {
  o->push_back(static_cast<BYTE>(v));
  o->push_back(static_cast<BYTE>(v >> 8));
}
void Put32(std::vector<BYTE>* o, uint32_t v) {
  Put16(o, v & 0xffff);
  Put16(o, v >> 16);
}

constexpr uint32_t kBiRgb = 0, kBiBitfields = 3, kBiAlphaBitfields = 6;
constexpr size_t kFileHeaderSize = 14;

// Extracts a channel with its mask and scales it to 8 bits.
struct Channel {
  uint32_t mask = 0;
  int shift = 0;
  int bits = 0;
  explicit Channel(uint32_t m = 0) : mask(m) {
    if (!m) return;
    while (!((m >> shift) & 1)) ++shift;
    while (shift + bits < 32 && ((m >> (shift + bits)) & 1)) ++bits;
  }
  BYTE Get(uint32_t v) const {
    if (!mask || bits == 0) return 0;
    uint32_t c = (v & mask) >> shift;
    if (bits >= 8) return static_cast<BYTE>(c >> (bits - 8));
    uint32_t max = (1u << bits) - 1;
    return static_cast<BYTE>(c * 255 / max);
  }
};

}  // namespace

std::unique_ptr<PixelStore> DecodeBmp(const BYTE* data, size_t size, Status* status) {
  *status = OutOfMemory;
  if (size < kFileHeaderSize + 12) return nullptr;
  uint32_t offBits = U32(data + 10);
  const BYTE* info = data + kFileHeaderSize;
  uint32_t infoSize = U32(info);
  if (infoSize < 12 || kFileHeaderSize + infoSize > size) return nullptr;
  int64_t width, height;
  int bitCount;
  uint32_t compression = kBiRgb, colorsUsed = 0;
  uint32_t masks[4] = {0, 0, 0, 0};
  bool core = infoSize == 12;
  if (core) {
    width = U16(info + 4);
    height = static_cast<int16_t>(U16(info + 6));
    bitCount = U16(info + 10);
  } else {
    if (infoSize < 40) return nullptr;
    width = static_cast<int32_t>(U32(info + 4));
    height = static_cast<int32_t>(U32(info + 8));
    bitCount = U16(info + 14);
    compression = U32(info + 16);
    colorsUsed = U32(info + 32);
    if (compression == kBiBitfields || compression == kBiAlphaBitfields) {
      // Masks follow a 40-byte header, or sit inside the later headers.
      size_t maskCount = compression == kBiAlphaBitfields ? 4 : 3;
      if (infoSize >= 52) maskCount = infoSize >= 56 ? 4 : 3;
      const BYTE* m = info + 40;
      if (static_cast<size_t>(m - data) + maskCount * 4 > size) return nullptr;
      for (size_t i = 0; i < maskCount; ++i) masks[i] = U32(m + i * 4);
    }
  }
  bool topDown = height < 0;
  if (topDown) height = -height;
  if (width <= 0 || height <= 0 || width > 65535 || height > 65535) return nullptr;
  if (compression != kBiRgb && compression != kBiBitfields && compression != kBiAlphaBitfields) {
    *status = UnknownImageFormat;  // run-length and embedded JPEG/PNG data are not read
    return nullptr;
  }
  if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 16 && bitCount != 24 && bitCount != 32)
    return nullptr;
  if (compression != kBiRgb && bitCount != 16 && bitCount != 32) return nullptr;

  INT w = static_cast<INT>(width), h = static_cast<INT>(height);
  uint64_t rowBytes = ((static_cast<uint64_t>(w) * static_cast<uint64_t>(bitCount) + 31) / 32) * 4;
  if (offBits > size || rowBytes * static_cast<uint64_t>(h) > size - offBits) return nullptr;

  PixelFormat format;
  switch (bitCount) {
    case 1: format = PixelFormat1bppIndexed; break;
    case 4: format = PixelFormat4bppIndexed; break;
    case 8: format = PixelFormat8bppIndexed; break;
    case 24: format = PixelFormat24bppRGB; break;
    default: format = PixelFormat32bppRGB; break;
  }
  bool hasAlpha = false;
  if (bitCount == 16 || bitCount == 32) {
    if (compression == kBiRgb) {
      masks[0] = bitCount == 16 ? 0x7C00 : 0x00FF0000;
      masks[1] = bitCount == 16 ? 0x03E0 : 0x0000FF00;
      masks[2] = bitCount == 16 ? 0x001F : 0x000000FF;
      masks[3] = 0;
    }
    hasAlpha = masks[3] != 0;
    if (hasAlpha) format = PixelFormat32bppARGB;
  }
  auto store = NewStore(w, h, format);
  if (!store) return nullptr;

  if (bitCount <= 8) {
    size_t entries = colorsUsed ? colorsUsed : (1u << bitCount);
    entries = std::min<size_t>(entries, 1u << bitCount);
    size_t entrySize = core ? 3 : 4;
    size_t palOffset = kFileHeaderSize + infoSize;
    if (palOffset + entries * entrySize > size) return nullptr;
    store->palette.resize(1u << bitCount, 0xFF000000u);
    for (size_t i = 0; i < entries; ++i) {
      const BYTE* p = data + palOffset + i * entrySize;
      store->palette[i] = Color::MakeARGB(255, p[2], p[1], p[0]);
    }
  }
  Channel r(masks[0]), g(masks[1]), b(masks[2]), a(masks[3]);
  for (INT y = 0; y < h; ++y) {
    const BYTE* src = data + offBits + rowBytes * static_cast<uint64_t>(topDown ? y : h - 1 - y);
    BYTE* dst = store->Row(y);
    if (bitCount <= 8 || bitCount == 24) {
      std::memcpy(dst, src, static_cast<size_t>((static_cast<uint64_t>(w) * static_cast<uint64_t>(bitCount) + 7) / 8));
    } else {
      uint32_t* d = reinterpret_cast<uint32_t*>(dst);
      for (INT x = 0; x < w; ++x) {
        uint32_t v = bitCount == 16 ? U16(src + x * 2) : U32(src + x * 4);
        BYTE alpha = hasAlpha ? a.Get(v) : 255;
        d[x] = Color::MakeARGB(alpha, r.Get(v), g.Get(v), b.Get(v));
      }
    }
  }
  store->opaqueKnown = !hasAlpha;
  store->rawFormat = ImageFormatBMP;
  *status = Ok;
  return store;
}

Status EncodeBmp(const PixelStore& store, std::vector<BYTE>* out) {
  const INT w = store.width, h = store.height;
  int bitCount;
  PixelFormat rowFormat;
  switch (store.format) {
    case PixelFormat1bppIndexed:
      bitCount = 1;
      rowFormat = store.format;
      break;
    case PixelFormat4bppIndexed:
      bitCount = 4;
      rowFormat = store.format;
      break;
    case PixelFormat8bppIndexed:
      bitCount = 8;
      rowFormat = store.format;
      break;
    case PixelFormat24bppRGB:
    case PixelFormat16bppRGB555:
    case PixelFormat16bppRGB565:
    case PixelFormat16bppGrayScale:
      bitCount = 24;
      rowFormat = PixelFormat24bppRGB;
      break;
    default:
      bitCount = 32;
      rowFormat = PixelFormat32bppARGB;
      break;
  }
  uint64_t rowBytes = ((static_cast<uint64_t>(w) * static_cast<uint64_t>(bitCount) + 31) / 32) * 4;
  uint32_t paletteEntries = bitCount <= 8 ? (1u << bitCount) : 0;
  uint32_t offBits = static_cast<uint32_t>(kFileHeaderSize + 40 + paletteEntries * 4);
  uint64_t total = offBits + rowBytes * static_cast<uint64_t>(h);
  if (total > 0xFFFFFFFFull) return ValueOverflow;
  out->clear();
  out->reserve(static_cast<size_t>(total));
  out->push_back('B');
  out->push_back('M');
  Put32(out, static_cast<uint32_t>(total));
  Put32(out, 0);
  Put32(out, offBits);
  Put32(out, 40);
  Put32(out, static_cast<uint32_t>(w));
  Put32(out, static_cast<uint32_t>(h));
  Put16(out, 1);
  Put16(out, static_cast<uint32_t>(bitCount));
  Put32(out, kBiRgb);
  Put32(out, static_cast<uint32_t>(rowBytes * static_cast<uint64_t>(h)));
  Put32(out, 3780);  // 96 dots per inch
  Put32(out, 3780);
  Put32(out, paletteEntries);
  Put32(out, 0);
  for (uint32_t i = 0; i < paletteEntries; ++i) {
    ARGB c = i < store.palette.size() ? store.palette[i] : 0xFF000000u;
    out->push_back(static_cast<BYTE>(c));
    out->push_back(static_cast<BYTE>(c >> 8));
    out->push_back(static_cast<BYTE>(c >> 16));
    out->push_back(0);
  }
  std::vector<BYTE> row(static_cast<size_t>(rowBytes), 0);
  for (INT y = h - 1; y >= 0; --y) {
    std::fill(row.begin(), row.end(), 0);
    ConvertBlock(store.Row(y), 0, store.format, store.palette, 0, row.data(), 0, rowFormat, store.palette, 0, w, 1);
    out->insert(out->end(), row.begin(), row.end());
  }
  return Ok;
}

}  // namespace Gdiplus::detail
