/*
 * Finds the orientation entry in TIFF, JPEG and PNG metadata without decoding the picture. The
 * JPEG and PNG readers only strip their own wrapping, the Exif mark or the chunk structure, and
 * pass the block inside to TiffOrientation. That function walks the first directory in the block's
 * own byte order. Anything malformed or absent gives 0.
 */
#include "platform/gdiplus/detail/ExifOrientation.h"

#include <algorithm>
#include <cstring>

#include "platform/gdiplus/detail/Codecs.h"

namespace Gdiplus::detail {
namespace {

constexpr WORD kOrientationTag = 0x0112;
constexpr WORD kShortType = 3;
constexpr size_t kEntrySize = 12;  // tag, type, count and a four-byte value or offset

}  // namespace

WORD TiffOrientation(const BYTE* data, size_t size) {
  // Eight bytes hold the byte order mark, the number 42 and the directory offset, so the header
  // reads below need no checks of their own. It also keeps size - 2 from wrapping.
  if (!data || size < 8) return 0;
  const bool little = data[0] == 'I' && data[1] == 'I';
  if (!little && !(data[0] == 'M' && data[1] == 'M')) return 0;
  auto read16 = [&](size_t at) -> WORD {
    return little ? WORD(data[at] | (data[at + 1] << 8)) : WORD((data[at] << 8) | data[at + 1]);
  };
  auto read32 = [&](size_t at) -> uint32_t {
    return little ? uint32_t(read16(at)) | (uint32_t(read16(at + 2)) << 16)
                  : (uint32_t(read16(at)) << 16) | uint32_t(read16(at + 2));
  };
  if (read16(2) != 42) return 0;
  const size_t directory = read32(4);
  // The two-byte entry count must fit at the offset.
  if (directory > size - 2) return 0;
  // The entries the directory claims, but never more than the block holds.
  const size_t room = (size - directory - 2) / kEntrySize;
  // In a 40-byte block with the directory at 8, (40 - 8 - 2) / 12 leaves room for 2 entries, even
  // if the count claims 500.
  const size_t entries = std::min<size_t>(read16(directory), room);
  for (size_t i = 0; i < entries; ++i) {
    const size_t entry = directory + 2 + i * kEntrySize;
    if (read16(entry) != kOrientationTag) continue;
    // The first entry with the tag decides: a wrong type or a zero count ends the search with 0.
    if (read16(entry + 2) != kShortType || read32(entry + 4) < 1) return 0;
    const WORD value = read16(entry + 8);  // a SHORT sits at the start of the value field
    return value >= 1 && value <= 8 ? value : 0;
  }
  return 0;
}

WORD ExifSegmentOrientation(const BYTE* data, size_t size) {
  static const BYTE kMark[6] = {'E', 'x', 'i', 'f', 0, 0};
  if (!data || size < sizeof kMark || std::memcmp(data, kMark, sizeof kMark) != 0) return 0;
  return TiffOrientation(data + sizeof kMark, size - sizeof kMark);
}

WORD PngOrientation(const BYTE* data, size_t size) {
  static const BYTE kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  if (!data || size < sizeof kSignature || std::memcmp(data, kSignature, sizeof kSignature) != 0) return 0;
  size_t at = sizeof kSignature;
  const BYTE *type = nullptr, *body = nullptr;
  size_t length = 0;
  while (NextPngChunk(data, size, &at, &type, &body, &length)) {
    // The first eXIf chunk settles the answer, even when its block holds no valid entry.
    if (std::memcmp(type, "eXIf", 4) == 0) return TiffOrientation(body, length);
    if (std::memcmp(type, "IEND", 4) == 0) return 0;
  }
  return 0;
}

}  // namespace Gdiplus::detail
