// Damaged copies of media files, made from whole files the tests generate: an FLV whose MP3 sound
// changes its format in the middle (the way a bit-flipped file does), copies with bits flipped at
// places a seed chooses, and an AVI whose pictures are blank bytes.
#pragma once

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace damaged {

inline std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

inline bool WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

// The offsets of the MP3 frame headers that open the FLV's audio tags (tag type 8, a flag byte,
// then the frame's sync word).
inline std::vector<size_t> FlvMp3Headers(const std::vector<uint8_t>& flv) {
  std::vector<size_t> heads;
  size_t pos = 13;  // behind the file header and the first previous-tag size
  while (pos + 11 <= flv.size()) {
    const size_t size = size_t(flv[pos + 1]) << 16 | size_t(flv[pos + 2]) << 8 | flv[pos + 3];
    const size_t data = pos + 11;
    if (data + size > flv.size()) break;
    if (flv[pos] == 8 && size > 5 && flv[data + 1] == 0xFF && (flv[data + 2] & 0xE0) == 0xE0) heads.push_back(data + 1);
    pos = data + size + 4;
  }
  return heads;
}

// A copy of an FLV with MP3 sound in which a run of frames in the middle turns to one channel,
// and a later run to another sample rate, before the sound goes back to its own format. False
// when the file holds too few MP3 frames for that.
inline bool WriteFlvWithSoundFormatChanges(const std::string& flv, const std::string& out) {
  std::vector<uint8_t> bytes = ReadBytes(flv);
  const std::vector<size_t> heads = FlvMp3Headers(bytes);
  if (heads.size() < 12) return false;
  const size_t third = heads.size() / 3;
  for (size_t k = third; k < third + 3; ++k) bytes[heads[k] + 3] |= 0xC0;  // channel mode: single channel
  for (size_t k = 2 * third; k < 2 * third + 3; ++k)
    bytes[heads[k] + 2] = uint8_t((bytes[heads[k] + 2] & ~0x0C) | 0x04);  // sample rate index 1
  return WriteBytes(out, bytes);
}

// A copy with `flips` bits flipped at places the seed chooses, the first `keep` bytes left alone.
inline bool WriteBitFlippedCopy(const std::string& in, const std::string& out, uint32_t seed, int flips,
                                size_t keep = 0) {
  std::vector<uint8_t> bytes = ReadBytes(in);
  if (bytes.size() <= keep) return false;
  std::mt19937 random(seed);
  std::uniform_int_distribution<size_t> where(keep, bytes.size() - 1);
  std::uniform_int_distribution<int> bit(0, 7);
  for (int i = 0; i < flips; ++i) bytes[where(random)] ^= uint8_t(1u << bit(random));
  return WriteBytes(out, bytes);
}

// A copy of an AVI whose picture chunks ("##dc", "##db" in its movi list) hold zeros instead of
// their pictures: the file keeps its streams, times and index, and no picture of it decodes. False
// when the file holds no movi list.
inline bool WriteAviWithBlankPictures(const std::string& avi, const std::string& out) {
  std::vector<uint8_t> bytes = ReadBytes(avi);
  const auto le32 = [&](size_t at) {
    return size_t(bytes[at]) | size_t(bytes[at + 1]) << 8 | size_t(bytes[at + 2]) << 16 | size_t(bytes[at + 3]) << 24;
  };
  const auto is = [&](size_t at, const char* id) { return std::equal(id, id + 4, bytes.begin() + long(at)); };
  for (size_t pos = 12; pos + 12 <= bytes.size(); pos += 8 + ((le32(pos + 4) + 1) & ~size_t(1))) {
    if (!is(pos, "LIST") || !is(pos + 8, "movi")) continue;
    const size_t end = std::min(bytes.size(), pos + 8 + le32(pos + 4));
    for (size_t chunk = pos + 12; chunk + 8 <= end; chunk += 8 + ((le32(chunk + 4) + 1) & ~size_t(1))) {
      const bool picture = bytes[chunk + 2] == 'd' && (bytes[chunk + 3] == 'c' || bytes[chunk + 3] == 'b');
      if (picture) std::fill_n(bytes.begin() + long(chunk + 8), std::min(le32(chunk + 4), end - chunk - 8), uint8_t(0));
    }
    return WriteBytes(out, bytes);
  }
  return false;
}

}  // namespace damaged
