/*
 * Builds damaged media by loading a whole source into memory, changing a few bytes or the length
 * there, and writing the result to a second path. An unreadable source arrives as an empty buffer,
 * which the size checks turn into an empty answer before anything is written. The noise and empty
 * files need no source, and the blank-picture video is left to the damaged helper.
 */
#include "tests/EndToEnd/kit/BadMedia.h"

#include <fstream>
#include <iterator>
#include <vector>

#include "tests/support/DamagedMedia.h"
#include "tests/support/PngChunks.h"

namespace e2e {

namespace {

std::vector<unsigned char> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string WriteBytes(const std::string& path, const std::vector<unsigned char>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // Closing flushes the buffer, so the test of the stream below also catches a write that fails
  // only then.
  out.close();
  return out ? path : std::string();
}

void PutBigEndian(unsigned char* at, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) at[i] = static_cast<unsigned char>(value >> (8 * (bytes - 1 - i)));
}

}  // namespace

std::string CutCopy(const std::string& source, const std::string& path, double share) {
  std::vector<unsigned char> bytes = ReadBytes(source);
  if (bytes.empty()) return "";
  // The fraction is dropped: 1001 bytes at 0.5 leave 500.
  bytes.resize(static_cast<size_t>(static_cast<double>(bytes.size()) * share));
  return WriteBytes(path, bytes);
}

std::string EmptyFile(const std::string& path) { return WriteBytes(path, {}); }

std::string NoiseFile(const std::string& path, size_t bytes) {
  std::vector<unsigned char> noise(bytes);
  uint32_t state = 0x9E3779B9u;
  for (unsigned char& b : noise) {
    state = state * 1664525u + 1013904223u;
    // The top byte is taken because the low bits of such a generator repeat after short periods.
    b = static_cast<unsigned char>(state >> 24);
  }
  return WriteBytes(path, noise);
}

std::string PngClaiming(const std::string& png, const std::string& path, uint32_t width, uint32_t height) {
  std::vector<unsigned char> bytes = ReadBytes(png);
  // The signature (8 bytes), then the IHDR chunk: length, "IHDR", width, height, 5 more bytes, CRC.
  if (bytes.size() < 33 || std::string(bytes.begin() + 12, bytes.begin() + 16) != "IHDR") return "";
  PutBigEndian(&bytes[16], width, 4);
  PutBigEndian(&bytes[20], height, 4);
  // Must follow both size writes: the sum covers the 4 type bytes and 13 data bytes, 12 to 28.
  PutBigEndian(&bytes[29], pngchunks::Crc32(&bytes[12], 17), 4);
  return WriteBytes(path, bytes);
}

std::string JpegClaiming(const std::string& jpeg, const std::string& path, uint16_t width, uint16_t height) {
  std::vector<unsigned char> bytes = ReadBytes(jpeg);
  // The markers after the start of the image, each with its length, up to the frame header (SOF0):
  // length, precision, height, width.
  size_t at = 2;
  while (at + 9 < bytes.size() && bytes[at] == 0xFF) {
    const unsigned char marker = bytes[at + 1];
    if (marker == 0xC0) {
      PutBigEndian(&bytes[at + 5], height, 2);
      PutBigEndian(&bytes[at + 7], width, 2);
      return WriteBytes(path, bytes);
    }
    // The length counts its own two bytes but not the marker's: at 2 with length 16, the next
    // marker is at 20.
    at += 2 + ((static_cast<size_t>(bytes[at + 2]) << 8) | bytes[at + 3]);
  }
  return "";
}

std::string BlankPicturesCopy(const std::string& avi, const std::string& path) {
  return damaged::WriteAviWithBlankPictures(avi, path) ? path : "";
}

}  // namespace e2e
