// Photos as phones and cameras write them: the picture stored as the sensor lay, with an EXIF block
// whose orientation entry (tag 0x0112 of its first directory) says how it is turned or mirrored to
// be shown. These add such a block to a picture file made by other means: an APP1 segment right
// after a JPEG's start (where phones put it), an eXIf chunk after a PNG's header, an EXIF chunk in
// an extended WebP; and they set the entry a TIFF file carries. The block holds what a phone's
// does around the entry (maker, model, resolution, a link to the camera's own directory), in
// either byte order.
#pragma once

#include <cstdint>
#include <string>

namespace exifphoto {

namespace detail {

inline void Put16(std::string* out, uint32_t v, bool big) {
  if (big) {
    out->push_back(char((v >> 8) & 0xFF));
    out->push_back(char(v & 0xFF));
  } else {
    out->push_back(char(v & 0xFF));
    out->push_back(char((v >> 8) & 0xFF));
  }
}

inline void Put32(std::string* out, uint32_t v, bool big) {
  if (big) {
    Put16(out, v >> 16, true);
    Put16(out, v & 0xFFFF, true);
  } else {
    Put16(out, v & 0xFFFF, false);
    Put16(out, v >> 16, false);
  }
}

inline void PutBig32(std::string* out, uint32_t v) { Put32(out, v, true); }

inline uint32_t Crc32(const std::string& bytes) {
  uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char c : bytes) {
    crc ^= c;
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

}  // namespace detail

// The TIFF-shaped body of an EXIF block whose first directory gives `orientation` (1 to 8; any
// other number is written as it is, as a damaged or odd file has it).
inline std::string OrientationBlock(int orientation, bool bigEndian = false) {
  using detail::Put16;
  using detail::Put32;
  const bool b = bigEndian;
  const std::string make = "Phone Maker", model = "Camera 12 Pro";  // each with its closing zero
  // Directory 0 at offset 8: seven entries, then the offset of the next directory (none).
  constexpr uint32_t kEntries = 7, kDirectory = 8;
  const uint32_t data = kDirectory + 2 + kEntries * 12 + 4;  // the values that do not fit in an entry
  const uint32_t makeAt = data, modelAt = makeAt + uint32_t(make.size() + 1);
  const uint32_t xResAt = modelAt + uint32_t(model.size() + 1), yResAt = xResAt + 8, exifAt = yResAt + 8;
  std::string out = b ? "MM" : "II";
  Put16(&out, 42, b);
  Put32(&out, kDirectory, b);
  Put16(&out, kEntries, b);
  auto entry = [&](uint32_t tag, uint32_t type, uint32_t count, uint32_t value, bool shortValue) {
    Put16(&out, tag, b);
    Put16(&out, type, b);
    Put32(&out, count, b);
    if (shortValue) {
      Put16(&out, value, b);  // a SHORT sits at the start of the field
      Put16(&out, 0, b);
    } else {
      Put32(&out, value, b);
    }
  };
  entry(0x010F, 2, uint32_t(make.size() + 1), makeAt, false);    // Make (ASCII)
  entry(0x0110, 2, uint32_t(model.size() + 1), modelAt, false);  // Model
  entry(0x0112, 3, 1, uint32_t(orientation) & 0xFFFF, true);     // Orientation (SHORT)
  entry(0x011A, 5, 1, xResAt, false);                            // XResolution (RATIONAL)
  entry(0x011B, 5, 1, yResAt, false);                            // YResolution
  entry(0x0128, 3, 1, 2, true);                                  // ResolutionUnit: inches
  entry(0x8769, 4, 1, exifAt, false);                            // the camera's own directory
  Put32(&out, 0, b);
  out += make + '\0';
  out += model + '\0';
  for (int k = 0; k < 2; ++k) {  // 72 / 1
    Put32(&out, 72, b);
    Put32(&out, 1, b);
  }
  // The camera's directory: its version, in the entry itself.
  Put16(&out, 1, b);
  Put16(&out, 0x9000, b);
  Put16(&out, 7, b);  // UNDEFINED
  Put32(&out, 4, b);
  out += "0232";
  Put32(&out, 0, b);
  return out;
}

// The JPEG file with an EXIF APP1 segment right after its start; empty when `jpeg` does not start
// as a JPEG file does.
inline std::string JpegWithOrientation(const std::string& jpeg, int orientation, bool bigEndian = false) {
  if (jpeg.size() < 4 || uint8_t(jpeg[0]) != 0xFF || uint8_t(jpeg[1]) != 0xD8) return {};
  const std::string body = std::string("Exif\0\0", 6) + OrientationBlock(orientation, bigEndian);
  std::string segment = "\xFF\xE1";
  detail::Put16(&segment, uint32_t(body.size() + 2), true);
  return jpeg.substr(0, 2) + segment + body + jpeg.substr(2);
}

// The PNG file with an eXIf chunk right after its header chunk; empty when `png` does not start
// as a PNG file does.
inline std::string PngWithOrientation(const std::string& png, int orientation, bool bigEndian = false) {
  constexpr size_t kAfterHeader = 8 + 8 + 13 + 4;  // signature, then the header chunk
  if (png.size() < kAfterHeader || png.compare(1, 3, "PNG") != 0 || png.compare(12, 4, "IHDR") != 0) return {};
  const std::string typed = "eXIf" + OrientationBlock(orientation, bigEndian);
  std::string chunk;
  detail::PutBig32(&chunk, uint32_t(typed.size() - 4));
  chunk += typed;
  detail::PutBig32(&chunk, detail::Crc32(typed));
  return png.substr(0, kAfterHeader) + chunk + png.substr(kAfterHeader);
}

// The simple WebP file (one VP8 or VP8L picture of `width` x `height`) made extended, with an
// EXIF chunk after its picture; empty when `webp` is no simple WebP file.
inline std::string WebpWithOrientation(const std::string& webp, int width, int height, int orientation,
                                       bool bigEndian = false) {
  if (webp.size() < 20 || webp.compare(0, 4, "RIFF") != 0 || webp.compare(8, 4, "WEBP") != 0 ||
      webp.compare(12, 3, "VP8") != 0)
    return {};
  auto chunk = [](const std::string& tag, const std::string& data) {
    std::string c = tag;
    detail::Put32(&c, uint32_t(data.size()), false);
    c += data;
    if (data.size() % 2) c.push_back('\0');
    return c;
  };
  std::string header(1, char(0x08));  // the flags: an EXIF chunk follows
  header.append(3, '\0');
  for (int side : {width - 1, height - 1}) {  // 24 bits each
    header.push_back(char(side & 0xFF));
    header.push_back(char((side >> 8) & 0xFF));
    header.push_back(char((side >> 16) & 0xFF));
  }
  const std::string body =
      "WEBP" + chunk("VP8X", header) + webp.substr(12) + chunk("EXIF", OrientationBlock(orientation, bigEndian));
  std::string out = "RIFF";
  detail::Put32(&out, uint32_t(body.size()), false);
  return out + body;
}

// The TIFF file with the orientation entry of its first directory set to `orientation`; empty when
// the file has no such entry to set.
inline std::string TiffWithOrientation(std::string tiff, int orientation) {
  if (tiff.size() < 8) return {};
  const bool big = tiff.compare(0, 2, "MM") == 0;
  if (!big && tiff.compare(0, 2, "II") != 0) return {};
  auto read16 = [&](size_t at) -> uint32_t {
    const uint32_t a = uint8_t(tiff[at]), c = uint8_t(tiff[at + 1]);
    return big ? (a << 8) | c : a | (c << 8);
  };
  auto read32 = [&](size_t at) -> uint32_t {
    return big ? (read16(at) << 16) | read16(at + 2) : read16(at) | (read16(at + 2) << 16);
  };
  const size_t directory = read32(4);
  if (directory + 2 > tiff.size()) return {};
  const size_t entries = read16(directory);
  for (size_t i = 0; i < entries && directory + 2 + (i + 1) * 12 <= tiff.size(); ++i) {
    const size_t entry = directory + 2 + i * 12;
    if (read16(entry) != 0x0112) continue;
    std::string value;
    detail::Put16(&value, uint32_t(orientation), big);
    tiff.replace(entry + 8, 2, value);
    return tiff;
  }
  return {};
}

}  // namespace exifphoto
