// Readers of icon (.ico), cursor (.cur) and animated cursor (.ani) files, and of PNG and BMP
// pictures taken as icons.
//
// An .ico or .cur file: a 6-byte header (0, type 1 icon or 2 cursor, picture count) and one
// 16-byte entry per picture (width, height, colours, 0, then planes and bits per pixel for icons
// or the hot spot's x and y for cursors, the picture's byte count and its offset). A picture is a
// PNG image or a device-independent bitmap whose header gives twice the height: the colour rows
// (1, 4, 8, 24 or 32 bits, bottom-up) followed by the 1-bit AND mask rows.
//
// An .ani file: RIFF "ACON" with an "anih" header (frames, steps, width, height, bit count,
// planes, default rate in jiffies, flags; flag 1: the frames are icon or cursor files), a LIST
// "fram" of "icon" chunks, and optional "rate" (jiffies per step) and "seq " (frame per step)
// chunks.
#include "platform/user/IconFile.h"

#include <png.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/base/LittleEndian.h"

namespace user {

namespace {

// 64 MiB, checked in ReadIconFile before any parsing.
constexpr size_t kMaxFileBytes = 64u << 20;
constexpr int kMaxAniFrames = 1024;
constexpr int kMaxAniSteps = 4096;
// The side aimed for when the caller gives 0. It steers which picture of a directory is chosen and
// does not cause scaling.
constexpr int kDefaultSide = 32;

uint32_t U32(const uint8_t* p) { return static_cast<uint32_t>(ReadLE32(p)); }

// Takes 64 bits so that unsigned 32-bit PNG sides and negated DIB heights can be tested before
// they are narrowed to int. Passing this test also bounds the pixel buffers allocated afterwards.
bool SideOk(int64_t side) { return side > 0 && side <= kMaxIconSide; }

// Alpha 255 where the mask is clear, 0 where it is set: the picture as straight-alpha pixels.
void AlphaFromMask(IconFrame* f) {
  // The colour bits are kept and the old top byte is replaced: 0x00FF8040 becomes 0xFF FF8040
  // written as one word where the mask is clear, and stays 0x00FF8040 where it is set.
  for (size_t i = 0; i < f->argb.size(); ++i) f->argb[i] = (f->argb[i] & 0xFFFFFFu) | (f->mask[i] ? 0u : 0xFF000000u);
}

bool DecodePng(const uint8_t* data, size_t size, IconFrame* out) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, data, size)) return false;
  // The sides are tested between reading the header and decoding, so an oversized picture is
  // refused before memory is allocated for it. The image must be freed on this way out because the
  // read was begun but not finished.
  if (!SideOk(image.width) || !SideOk(image.height)) {
    png_image_free(&image);
    return false;
  }
  image.format = PNG_FORMAT_BGRA;
  IconFrame f;
  f.width = static_cast<int>(image.width);
  f.height = static_cast<int>(image.height);
  // One 32-bit word holds the four bytes of a BGRA pixel, and the stride of 0 passed below tells
  // libpng that the rows are tightly packed.
  f.argb.assign(static_cast<size_t>(f.width) * static_cast<size_t>(f.height), 0);
  // BGRA bytes read as little-endian words are 0xAARRGGBB.
  if (!png_image_finish_read(&image, nullptr, f.argb.data(), 0, nullptr)) {
    png_image_free(&image);
    return false;
  }
  for (uint32_t& p : f.argb) {
    const uint8_t* b = reinterpret_cast<const uint8_t*>(&p);
    // Building the word from its bytes gives the same value on any host byte order: bytes 10, 20,
    // 30, FF (hex) become 0xFF302010. On a little-endian machine nothing changes.
    p = static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) | (static_cast<uint32_t>(b[2]) << 16) |
        (static_cast<uint32_t>(b[3]) << 24);
  }
  f.mask.resize(f.argb.size());
  // Just the fully transparent pixels are masked out; a pixel with alpha 1 keeps a clear mask and
  // relies on its alpha.
  for (size_t i = 0; i < f.argb.size(); ++i) f.mask[i] = (f.argb[i] >> 24) == 0 ? 1 : 0;
  f.hasAlpha = true;
  *out = std::move(f);
  return true;
}

// The pixel at x of a DIB row of `bpp` bits with its colour table.
bool RowPixel(const uint8_t* row, int x, int bpp, const std::vector<uint32_t>& palette, uint32_t* out) {
  uint32_t index = 0;
  switch (bpp) {
    // The leftmost pixel sits in the highest bits. At 1 bit, x = 10 is bit 5 of byte 1; at 4 bits,
    // x = 5 is the low half of byte 2. The caller has already made sure that the row lies inside
    // the data.
    case 1: index = (row[x >> 3] >> (7 - (x & 7))) & 1u; break;
    case 4: index = (row[x >> 1] >> ((x & 1) ? 0 : 4)) & 0xFu; break;
    case 8: index = row[x]; break;
    case 24:
      *out = static_cast<uint32_t>(row[3 * x]) | (static_cast<uint32_t>(row[3 * x + 1]) << 8) |
             (static_cast<uint32_t>(row[3 * x + 2]) << 16);
      return true;
    case 32: *out = U32(row + 4 * x); return true;
    default: return false;
  }
  // A colour table may be shorter than the depth allows, so an index can point past it; that fails
  // the whole picture.
  if (index >= palette.size()) return false;
  *out = palette[index];
  return true;
}

// A device-independent bitmap: header, colour table, colour rows (at `rowsOffset` when it is not
// 0, else right after the colour table) and, when `withMask` (pictures of .ico and .cur files,
// whose header counts both halves), the AND mask rows.
bool DecodeDib(const uint8_t* data, size_t size, bool withMask, size_t rowsOffset, IconFrame* out) {
  if (size < 40) return false;
  const uint32_t headerSize = U32(data);
  const int64_t width = ReadLE32(data + 4);
  int64_t height = ReadLE32(data + 8);
  const int bpp = ReadLE16(data + 14);
  const uint32_t compression = U32(data + 16);
  uint32_t used = U32(data + 32);
  // Longer headers are accepted, their extra fields being skipped through headerSize. Compressed
  // rows are refused, and the headerSize bound keeps the later size - pos from wrapping.
  if (headerSize < 40 || headerSize > size || compression != 0) return false;
  bool topDown = false;
  if (withMask) {
    // A stored height of 64 means 32 colour rows and 32 mask rows. A negative height stays
    // negative here and is refused by SideOk; top-down rows are taken just without a mask.
    height /= 2;
  } else if (height < 0) {
    topDown = true;
    height = -height;
  }
  if (!SideOk(width) || !SideOk(height)) return false;
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24 && bpp != 32) return false;
  // A count of 0, or one too large for the depth, means the full table, for example 16 colours at
  // 4 bits. Above 8 bits the count is ignored and no table is read.
  if (bpp <= 8 && (used == 0 || used > (1u << bpp))) used = 1u << bpp;
  if (bpp > 8) used = 0;
  size_t pos = headerSize;
  if (used * 4u > size - pos) return false;
  std::vector<uint32_t> palette(used);
  for (uint32_t i = 0; i < used; ++i) palette[i] = U32(data + pos + 4 * i) & 0xFFFFFFu;
  pos += used * 4u;
  if (rowsOffset) {
    // The offset counts from the start of the DIB header and may leave a gap after the colour
    // table, but must not point back into it.
    if (rowsOffset < pos || rowsOffset > size) return false;
    pos = rowsOffset;
  }
  const int w = static_cast<int>(width), h = static_cast<int>(height);
  // Rows are padded to whole 4-byte units: 5 pixels at 24 bits are 120 bits, which round up to 16
  // bytes. The mask rows follow the same rule at 1 bit, so 33 pixels take 8 bytes.
  const size_t stride = ((static_cast<size_t>(w) * static_cast<size_t>(bpp) + 31) / 32) * 4;
  const size_t maskStride = ((static_cast<size_t>(w) + 31) / 32) * 4;
  // Checked once for all the rows, which lets the loops below index the data without further
  // tests.
  if (stride * static_cast<size_t>(h) > size - pos) return false;
  IconFrame f;
  f.width = w;
  f.height = h;
  f.argb.assign(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
  f.mask.assign(f.argb.size(), 0);
  bool anyAlpha = false;
  for (int y = 0; y < h; ++y) {
    // Output rows run from the top, so for a bottom-up bitmap output row 0 comes from the last
    // stored row.
    const uint8_t* row = data + pos + stride * static_cast<size_t>(topDown ? y : h - 1 - y);
    for (int x = 0; x < w; ++x) {
      uint32_t p = 0;
      if (!RowPixel(row, x, bpp, palette, &p)) return false;
      // Many 32-bit pictures leave the fourth byte at 0 throughout. One nonzero value is enough to
      // take that byte as alpha; otherwise the mask decides, as at lower depths.
      if (bpp == 32 && (p >> 24)) anyAlpha = true;
      f.argb[static_cast<size_t>(y) * w + x] = p;
    }
  }
  pos += stride * static_cast<size_t>(h);
  const bool maskPresent = withMask && maskStride * static_cast<size_t>(h) <= size - pos;
  // A missing or cut-off mask is tolerated just when alpha can stand in for it.
  if (withMask && !maskPresent && !(bpp == 32 && anyAlpha)) return false;
  if (maskPresent) {
    for (int y = 0; y < h; ++y) {
      const uint8_t* row = data + pos + maskStride * static_cast<size_t>(h - 1 - y);
      for (int x = 0; x < w; ++x) f.mask[static_cast<size_t>(y) * w + x] = (row[x >> 3] >> (7 - (x & 7))) & 1u;
    }
  }
  if (bpp == 32 && anyAlpha) {
    f.hasAlpha = true;
    if (!maskPresent)
      for (size_t i = 0; i < f.argb.size(); ++i) f.mask[i] = (f.argb[i] >> 24) == 0 ? 1 : 0;
  } else {
    // Without usable alpha, transparency comes from the mask. When no mask was asked for, it is
    // still all zero and the picture becomes opaque.
    AlphaFromMask(&f);
  }
  *out = std::move(f);
  return true;
}

bool IsPng(const uint8_t* data, size_t size) {
  static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  return size >= 8 && std::memcmp(data, kSignature, 8) == 0;
}

// Width, height and bit depth of an entry's picture, from its own header.
bool EntryShape(const uint8_t* data, size_t size, int* w, int* h, int* bpp) {
  if (IsPng(data, size)) {
    // 24 bytes cover the signature, the first chunk's length and type, and the big-endian width
    // and height at offsets 16 and 20.
    if (size < 24) return false;
    auto be32 = [](const uint8_t* p) { return (static_cast<int64_t>(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3]; };
    const int64_t pw = be32(data + 16), ph = be32(data + 20);
    if (!SideOk(pw) || !SideOk(ph)) return false;
    *w = static_cast<int>(pw);
    *h = static_cast<int>(ph);
    *bpp = 32;
    return true;
  }
  if (size < 40) return false;
  // Halved for the same reason as in DecodeDib: the header counts colour and mask rows together.
  const int64_t dw = ReadLE32(data + 4), dh = ReadLE32(data + 8) / 2;
  if (!SideOk(dw) || !SideOk(dh)) return false;
  *w = static_cast<int>(dw);
  *h = static_cast<int>(dh);
  *bpp = ReadLE16(data + 14);
  return true;
}

// Chooses the picture closest to the wanted size, decodes it and appends exactly one frame on
// success. If the chosen picture does not decode, the read fails; no other entry is tried.
bool ReadDirectory(const uint8_t* data, size_t size, int cx, int cy, IconPicture* out) {
  if (size < 6 || ReadLE16(data) != 0) return false;
  const int type = ReadLE16(data + 2), count = ReadLE16(data + 4);
  if ((type != 1 && type != 2) || count == 0 || 6 + 16 * static_cast<size_t>(count) > size) return false;
  const int wantW = cx > 0 ? cx : kDefaultSide, wantH = cy > 0 ? cy : kDefaultSide;
  int best = -1, bestScore = 0, bestBpp = 0;
  for (int i = 0; i < count; ++i) {
    const uint8_t* e = data + 6 + 16 * static_cast<size_t>(i);
    const uint32_t bytes = U32(e + 8), offset = U32(e + 12);
    // Subtracting after the offset test avoids a sum that could wrap. A bad entry is skipped
    // rather than failing the file, so the remaining ones can still be chosen.
    if (offset > size || bytes > size - offset) continue;
    int w = 0, h = 0, bpp = 0;
    // The shape comes from the picture, not from the entry, whose single byte per side cannot hold
    // 256.
    if (!EntryShape(data + offset, bytes, &w, &h, &bpp)) continue;
    const int score = std::abs(w - wantW) + std::abs(h - wantH);
    // The lowest total difference in sides wins, then the greater depth, then the earlier entry.
    // For a wanted 32 x 32, pictures of 16 x 16 and 48 x 48 both score 32, so the deeper one is
    // taken.
    if (best < 0 || score < bestScore || (score == bestScore && bpp > bestBpp)) {
      best = i;
      bestScore = score;
      bestBpp = bpp;
    }
  }
  if (best < 0) return false;
  const uint8_t* e = data + 6 + 16 * static_cast<size_t>(best);
  const uint8_t* picture = data + U32(e + 12);
  const size_t bytes = U32(e + 8);
  IconFrame f;
  if (!(IsPng(picture, bytes) ? DecodePng(picture, bytes, &f) : DecodeDib(picture, bytes, true, 0, &f))) return false;
  if (type == 2) {
    // A hot spot outside the picture is pulled back to its last column or row.
    f.hotspot.x = std::min<LONG>(ReadLE16(e + 4), f.width - 1);
    f.hotspot.y = std::min<LONG>(ReadLE16(e + 6), f.height - 1);
  } else {
    f.hotspot = POINT{f.width / 2, f.height / 2};
  }
  out->cursor = type == 2;
  out->frames.push_back(std::move(f));
  return true;
}

bool ReadBmp(const uint8_t* data, size_t size, IconPicture* out) {
  if (size < 14 + 40 || data[0] != 'B' || data[1] != 'M') return false;
  const uint32_t bitsOffset = U32(data + 10);
  // 14 bytes of file header and at least 40 of DIB header come before the rows. The offset passed
  // on is therefore at least 40 and cannot be mistaken for DecodeDib's 0, which means no offset
  // given.
  if (bitsOffset < 14 + 40 || bitsOffset > size) return false;
  IconFrame f;
  if (!DecodeDib(data + 14, size - 14, false, bitsOffset - 14, &f)) return false;
  // DecodeDib may have taken a 32-bit file's fourth byte as alpha and derived a mask from it. Both
  // are discarded, so a BMP comes out opaque.
  f.mask.assign(f.argb.size(), 0);
  f.hasAlpha = false;
  AlphaFromMask(&f);
  f.hotspot = POINT{f.width / 2, f.height / 2};
  out->frames.push_back(std::move(f));
  return true;
}

bool ReadPng(const uint8_t* data, size_t size, IconPicture* out) {
  IconFrame f;
  if (!DecodePng(data, size, &f)) return false;
  f.hotspot = POINT{f.width / 2, f.height / 2};
  out->frames.push_back(std::move(f));
  return true;
}

// The chunks of a RIFF list body: calls `visit(id, data, size)` for each; false when a chunk
// runs past the end.
template <class Visit>
bool WalkChunks(const uint8_t* data, size_t size, Visit visit) {
  size_t pos = 0;
  while (pos + 8 <= size) {
    const uint8_t* id = data + pos;
    const uint32_t length = U32(data + pos + 4);
    if (length > size - pos - 8) return false;
    if (!visit(id, data + pos + 8, static_cast<size_t>(length))) return false;
    // Chunks start at even offsets, so an odd length is followed by a padding byte: length 5
    // advances by 8 + 5 + 1 = 14. Fewer than 8 bytes left at the end are ignored.
    pos += 8 + static_cast<size_t>(length) + (length & 1u);
  }
  return true;
}

bool ReadAni(const uint8_t* data, size_t size, int cx, int cy, IconPicture* out) {
  if (size < 12 || std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "ACON", 4) != 0) return false;
  // The RIFF size counts from the "ACON" tag, hence the 4 subtracted for the walk. A declared size
  // beyond the file is cut to what is there.
  const size_t riffSize = std::min<size_t>(U32(data + 4), size - 8);
  if (riffSize < 4) return false;
  bool haveHeader = false;
  uint32_t frameCount = 0, stepCount = 0, rate = 0, flags = 0;
  std::vector<std::pair<const uint8_t*, size_t>> icons;
  std::vector<uint32_t> rates, sequence;
  auto readWords = [](const uint8_t* p, size_t n, std::vector<uint32_t>* words) {
    // Refuses a partial word, and limits the count before the vector grows.
    if (n % 4 != 0 || n / 4 > static_cast<size_t>(kMaxAniSteps)) return false;
    words->resize(n / 4);
    for (size_t i = 0; i < n / 4; ++i) (*words)[i] = U32(p + 4 * i);
    return true;
  };
  // Chunks may come in any order, so this pass just collects them; counts are compared once all
  // have been seen. The entries in icons point into the caller's data and are not copies.
  bool ok = WalkChunks(data + 12, riffSize - 4, [&](const uint8_t* id, const uint8_t* body, size_t n) {
    if (std::memcmp(id, "anih", 4) == 0) {
      if (n < 36 || U32(body) < 36) return false;
      frameCount = U32(body + 4);
      stepCount = U32(body + 8);
      rate = U32(body + 28);
      flags = U32(body + 32);
      haveHeader = true;
    } else if (std::memcmp(id, "rate", 4) == 0) {
      return readWords(body, n, &rates);
    } else if (std::memcmp(id, "seq ", 4) == 0) {
      return readWords(body, n, &sequence);
    } else if (std::memcmp(id, "LIST", 4) == 0 && n >= 4 && std::memcmp(body, "fram", 4) == 0) {
      return WalkChunks(body + 4, n - 4, [&](const uint8_t* sub, const uint8_t* icon, size_t length) {
        if (std::memcmp(sub, "icon", 4) == 0) {
          if (icons.size() >= static_cast<size_t>(kMaxAniFrames)) return false;
          icons.emplace_back(icon, length);
        }
        return true;
      });
    }
    return true;
  });
  // Only frames that are icon or cursor files are read.
  if (!ok || !haveHeader || !(flags & 1u) || icons.empty()) return false;
  // The header may use fewer frames than the file holds, but a larger count is cut to those found.
  // An unusable step count falls back to one step per frame.
  if (frameCount == 0 || frameCount > icons.size()) frameCount = static_cast<uint32_t>(icons.size());
  if (stepCount == 0 || stepCount > static_cast<uint32_t>(kMaxAniSteps)) stepCount = frameCount;
  IconPicture picture;
  picture.cursor = true;
  for (uint32_t i = 0; i < frameCount; ++i) {
    IconPicture one;
    // One unreadable frame fails the whole animation, since leaving it out would shift the frame
    // numbers that the steps refer to.
    if (!ReadDirectory(icons[i].first, icons[i].second, cx, cy, &one)) return false;
    picture.frames.push_back(std::move(one.frames.front()));
  }
  if (!sequence.empty()) {
    // Surplus entries are ignored, but there must be one for each step, and each must name a frame
    // that was read.
    if (sequence.size() < stepCount) return false;
    for (uint32_t i = 0; i < stepCount; ++i) {
      if (sequence[i] >= frameCount) return false;
      picture.steps.push_back(static_cast<int>(sequence[i]));
    }
  } else if (stepCount != frameCount) {
    // Without a sequence the frames repeat in order: 3 frames and 5 steps give 0, 1, 2, 0, 1. When
    // the counts agree, steps stays empty and FrameAt uses the step as the frame index.
    for (uint32_t i = 0; i < stepCount; ++i) picture.steps.push_back(static_cast<int>(i % frameCount));
  }
  if (!rates.empty()) {
    if (rates.size() < stepCount) return false;
    for (uint32_t i = 0; i < stepCount; ++i)
      picture.rates.push_back(static_cast<int>(std::min<uint32_t>(rates[i], 600)));
  }
  // Rates are capped at 600 jiffies, or 10 seconds, which also keeps the multiplication in StepMs
  // within int.
  picture.defaultRate = static_cast<int>(std::min<uint32_t>(rate, 600));
  *out = std::move(picture);
  return true;
}

}  // namespace

const IconFrame* IconPicture::FrameAt(int step) const {
  // The lower bound of 1 lets step 0 through whatever StepCount returns, so a still picture can be
  // asked for its frame. The index is checked again below, giving null for an empty picture.
  if (step < 0 || step >= std::max(StepCount(), 1)) return nullptr;
  const int index = steps.empty() ? step : steps[static_cast<size_t>(step)];
  if (index < 0 || index >= static_cast<int>(frames.size())) return nullptr;
  return &frames[static_cast<size_t>(index)];
}

int IconPicture::StepMs(int step) const {
  if (!Animated() || step < 0 || step >= StepCount()) return 0;
  const int jiffies = rates.empty() ? defaultRate : rates[static_cast<size_t>(step)];
  // A jiffy is 1/60 second, and the division rounds down: 10 jiffies are 166 ms. A rate of 0
  // counts as 1 jiffy, or 16 ms, so that an animated step does not get a zero delay.
  return std::max(jiffies, 1) * 1000 / 60;
}

// Takes the nearest stored pixel, rounding down, without blending. From 48 to 32 pixels, output
// column 3 reads column 4 and column 31 reads column 46. Colour and mask are taken from the same
// place, so they stay matched.
IconFrame ScaleFrame(const IconFrame& frame, int w, int h) {
  if (w == frame.width && h == frame.height) return frame;
  IconFrame out;
  out.width = w;
  out.height = h;
  out.hasAlpha = frame.hasAlpha;
  out.argb.resize(static_cast<size_t>(w) * static_cast<size_t>(h));
  out.mask.resize(out.argb.size());
  for (int y = 0; y < h; ++y) {
    const int sy = static_cast<int>(static_cast<int64_t>(y) * frame.height / h);
    for (int x = 0; x < w; ++x) {
      const int sx = static_cast<int>(static_cast<int64_t>(x) * frame.width / w);
      const size_t from = static_cast<size_t>(sy) * frame.width + sx, to = static_cast<size_t>(y) * w + x;
      out.argb[to] = frame.argb[from];
      out.mask[to] = frame.mask[from];
    }
  }
  // The hot spot moves by the same ratio: 24 in a 48-pixel picture becomes 16 at 32 pixels.
  out.hotspot.x = static_cast<LONG>(static_cast<int64_t>(frame.hotspot.x) * w / std::max(frame.width, 1));
  out.hotspot.y = static_cast<LONG>(static_cast<int64_t>(frame.hotspot.y) * h / std::max(frame.height, 1));
  return out;
}

bool ReadIconFile(const uint8_t* data, size_t size, int cx, int cy, bool scale, IconPicture* out) {
  if (!data || !out || size > kMaxFileBytes || cx < 0 || cy < 0 || cx > kMaxIconSide || cy > kMaxIconSide) return false;
  // Everything is built in a local picture, so the caller's one is left untouched when reading
  // fails.
  IconPicture picture;
  bool ok = false;
  // The type is told from the leading bytes, not from a file name. Icon and cursor files have no
  // text signature, so they come last and ReadDirectory checks their header.
  if (size >= 4 && std::memcmp(data, "RIFF", 4) == 0)
    ok = ReadAni(data, size, cx, cy, &picture);
  else if (IsPng(data, size))
    ok = ReadPng(data, size, &picture);
  else if (size >= 2 && data[0] == 'B' && data[1] == 'M')
    ok = ReadBmp(data, size, &picture);
  else
    ok = ReadDirectory(data, size, cx, cy, &picture);
  if (!ok || picture.frames.empty()) return false;
  if (scale) {
    for (IconFrame& f : picture.frames) {
      // A side given as 0 keeps the frame's own, and each side is handled separately: cx = 32 with
      // cy = 0 changes just the width.
      const int w = cx > 0 ? cx : f.width, h = cy > 0 ? cy : f.height;
      f = ScaleFrame(f, w, h);
    }
  }
  *out = std::move(picture);
  return true;
}

}  // namespace user
