// Icon (.ico), cursor (.cur) and animated cursor (.ani) files made byte by byte in tests, from
// pictures given as rows of 0xAARRGGBB pixels, to be read back by the window layer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace iconfiles {

struct Picture {
  int width = 0, height = 0;
  std::vector<uint32_t> argb;  // rows top-down
  std::vector<uint8_t> mask;   // 1 where the AND mask is set; empty: set where alpha is 0
  int bitsPerPixel = 32;       // 32, 24, 4 or 1 (4 and 1 take `palette`)
  std::vector<uint32_t> palette;
  int hotX = 0, hotY = 0;  // cursors
  std::string png;         // when not empty, the entry's bytes are this PNG file instead
};

inline void Put16(std::string* out, uint32_t v) {
  out->push_back(static_cast<char>(v & 0xFF));
  out->push_back(static_cast<char>((v >> 8) & 0xFF));
}
inline void Put32(std::string* out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

// A square picture filled with one colour.
inline Picture Solid(int side, uint32_t argb) {
  Picture p;
  p.width = p.height = side;
  p.argb.assign(static_cast<size_t>(side) * side, argb);
  return p;
}

// The bitmap of one entry: header (twice the height), colour table, colour rows and AND mask,
// rows bottom-up.
inline std::string EntryBytes(const Picture& p) {
  if (!p.png.empty()) return p.png;
  std::string out;
  const int bpp = p.bitsPerPixel;
  Put32(&out, 40);
  Put32(&out, static_cast<uint32_t>(p.width));
  Put32(&out, static_cast<uint32_t>(2 * p.height));
  Put16(&out, 1);
  Put16(&out, static_cast<uint32_t>(bpp));
  for (int i = 0; i < 4; ++i) Put32(&out, 0);  // compression, image size, resolutions
  Put32(&out, bpp <= 8 ? static_cast<uint32_t>(p.palette.size()) : 0);
  Put32(&out, 0);
  if (bpp <= 8)
    for (uint32_t c : p.palette) Put32(&out, c & 0xFFFFFF);
  const size_t stride = ((static_cast<size_t>(p.width) * bpp + 31) / 32) * 4;
  for (int y = p.height - 1; y >= 0; --y) {
    std::string row(stride, '\0');
    for (int x = 0; x < p.width; ++x) {
      const uint32_t c = p.argb[static_cast<size_t>(y) * p.width + x];
      switch (bpp) {
        case 32:
          for (int k = 0; k < 4; ++k) row[4 * x + k] = static_cast<char>((c >> (8 * k)) & 0xFF);
          break;
        case 24:
          for (int k = 0; k < 3; ++k) row[3 * x + k] = static_cast<char>((c >> (8 * k)) & 0xFF);
          break;
        case 4: row[x / 2] = static_cast<char>(row[x / 2] | ((c & 0xF) << ((x & 1) ? 0 : 4))); break;
        case 1: row[x / 8] = static_cast<char>(row[x / 8] | ((c & 1) << (7 - x % 8))); break;
      }
    }
    out += row;
  }
  const size_t maskStride = ((static_cast<size_t>(p.width) + 31) / 32) * 4;
  for (int y = p.height - 1; y >= 0; --y) {
    std::string row(maskStride, '\0');
    for (int x = 0; x < p.width; ++x) {
      const size_t i = static_cast<size_t>(y) * p.width + x;
      const bool set = p.mask.empty() ? (p.argb[i] >> 24) == 0 : p.mask[i] != 0;
      if (set) row[x / 8] = static_cast<char>(row[x / 8] | (0x80 >> (x % 8)));
    }
    out += row;
  }
  return out;
}

// An .ico (cursor false) or .cur file of the pictures.
inline std::string Directory(const std::vector<Picture>& pictures, bool cursor) {
  std::string out;
  Put16(&out, 0);
  Put16(&out, cursor ? 2 : 1);
  Put16(&out, static_cast<uint32_t>(pictures.size()));
  std::vector<std::string> blobs;
  for (const Picture& p : pictures) blobs.push_back(EntryBytes(p));
  uint32_t offset = static_cast<uint32_t>(6 + 16 * pictures.size());
  for (size_t i = 0; i < pictures.size(); ++i) {
    const Picture& p = pictures[i];
    out.push_back(static_cast<char>(p.width >= 256 ? 0 : p.width));
    out.push_back(static_cast<char>(p.height >= 256 ? 0 : p.height));
    out.push_back(0);
    out.push_back(0);
    Put16(&out, cursor ? static_cast<uint32_t>(p.hotX) : 1);
    Put16(&out, cursor ? static_cast<uint32_t>(p.hotY) : static_cast<uint32_t>(p.bitsPerPixel));
    Put32(&out, static_cast<uint32_t>(blobs[i].size()));
    Put32(&out, offset);
    offset += static_cast<uint32_t>(blobs[i].size());
  }
  for (const std::string& b : blobs) out += b;
  return out;
}

inline std::string Chunk(const char* id, const std::string& body) {
  std::string out(id, 4);
  Put32(&out, static_cast<uint32_t>(body.size()));
  out += body;
  if (body.size() % 2) out.push_back('\0');
  return out;
}

// An .ani file: each frame a one-picture cursor file; `rates` (jiffies per step) and `sequence`
// (frame per step) are written when not empty.
inline std::string Animated(const std::vector<Picture>& frames, uint32_t defaultRate,
                            const std::vector<uint32_t>& rates, const std::vector<uint32_t>& sequence) {
  const uint32_t steps = static_cast<uint32_t>(sequence.empty() ? frames.size() : sequence.size());
  std::string header;
  Put32(&header, 36);
  Put32(&header, static_cast<uint32_t>(frames.size()));
  Put32(&header, steps);
  for (int i = 0; i < 4; ++i) Put32(&header, 0);  // width, height, bit count, planes
  Put32(&header, defaultRate);
  Put32(&header, 1);  // the frames are icon or cursor files
  std::string list = "fram";
  for (const Picture& f : frames) list += Chunk("icon", Directory({f}, true));
  std::string body = "ACON" + Chunk("anih", header);
  if (!rates.empty()) {
    std::string r;
    for (uint32_t v : rates) Put32(&r, v);
    body += Chunk("rate", r);
  }
  if (!sequence.empty()) {
    std::string s;
    for (uint32_t v : sequence) Put32(&s, v);
    body += Chunk("seq ", s);
  }
  body += Chunk("LIST", list);
  return Chunk("RIFF", body);
}

}  // namespace iconfiles
