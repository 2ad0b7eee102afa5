// The chunks of PNG files, for tests that need a PNG shaped as some other program writes it: the
// chunk check sum, a chunk put into a file, and a one-frame animated PNG (APNG) made of a still.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace pngchunks {

// The PNG chunk check sum (CRC-32 of the chunk's type and data).
inline uint32_t Crc32(const unsigned char* data, size_t size) {
  uint32_t crc = 0xFFFFFFFFu;
  for (size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return crc ^ 0xFFFFFFFFu;
}

inline std::string BigEndian(uint32_t value, int bytes) {
  std::string out;
  for (int i = bytes - 1; i >= 0; --i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
  return out;
}

// A whole chunk: length, type, data, check sum.
inline std::string Chunk(const std::string& type, const std::string& data) {
  const std::string typed = type + data;
  return BigEndian(static_cast<uint32_t>(data.size()), 4) + typed +
         BigEndian(Crc32(reinterpret_cast<const unsigned char*>(typed.data()), typed.size()), 4);
}

// The PNG with `chunk` put in before its first chunk of type `before`; empty when it has none.
inline std::string WithChunkBefore(const std::string& png, const std::string& chunk, const std::string& before) {
  for (size_t at = 8; at + 12 <= png.size();) {
    const uint32_t length = (uint32_t(uint8_t(png[at])) << 24) | (uint32_t(uint8_t(png[at + 1])) << 16) |
                            (uint32_t(uint8_t(png[at + 2])) << 8) | uint32_t(uint8_t(png[at + 3]));
    if (png.compare(at + 4, 4, before) == 0) return png.substr(0, at) + chunk + png.substr(at);
    at += 12 + length;
  }
  return "";
}

// An animated PNG of one frame made of the still `png`, as animation programs write it: an
// animation control chunk that says one frame (played for ever), and a frame control chunk over
// the whole picture before its data. Empty when `png` is no PNG with its header first.
inline std::string OneFrameApng(const std::string& png) {
  if (png.size() < 33 || png.compare(12, 4, "IHDR") != 0) return "";
  const std::string width = png.substr(16, 4), height = png.substr(20, 4);
  const std::string animation = Chunk("acTL", BigEndian(1, 4) + BigEndian(0, 4));
  // Sequence 0, the picture's size at (0, 0), a delay of 1/10 s, no disposal, no blending.
  const std::string frame = Chunk("fcTL", BigEndian(0, 4) + width + height + BigEndian(0, 4) + BigEndian(0, 4) +
                                              BigEndian(1, 2) + BigEndian(10, 2) + std::string(2, '\0'));
  return WithChunkBefore(png, animation + frame, "IDAT");
}

}  // namespace pngchunks
