/*
 * Builds test input whose content can be computed again: DIB sections painted from PatternColour,
 * and a WAV image assembled field by field. Because MakeDib takes each pixel from PatternColour, a
 * test can ask for the expected colour of one pixel, or build a second DIB with the same seed and
 * compare the memory.
 */
#include "AviTestSupport.h"

#include <cstring>

void PatternColour(int x, int y, int seed, uint8_t* b, uint8_t* g, uint8_t* r) {
  // Flat 4 x 4 blocks, so a block coder keeps the colours.
  int bx = x / 4, by = y / 4;
  *b = uint8_t((bx * 40 + seed * 16) & 0xF8);
  *g = uint8_t((by * 56 + seed * 8) & 0xF8);
  *r = uint8_t(((bx + by) * 24 + 64) & 0xF8);
}

HBITMAP MakeDib(int width, int height, int bits, int seed, void** pixelsOut) {
  BITMAPINFO bmi{};
  bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bmi.bmiHeader.biWidth = width;
  bmi.bmiHeader.biHeight = height;
  bmi.bmiHeader.biPlanes = 1;
  bmi.bmiHeader.biBitCount = WORD(bits);
  bmi.bmiHeader.biCompression = BI_RGB;
  void* pixels = nullptr;
  HBITMAP bitmap = CreateDIBSection(nullptr, &bmi, DIB_RGB_COLORS, &pixels, nullptr, 0);
  if (!bitmap) return nullptr;
  // DIB rows are padded to a multiple of 4 bytes: 5 pixels of 24 bits are 120 bits, which gives 16
  // bytes and not 15.
  int stride = ((width * bits + 31) / 32) * 4;
  for (int y = 0; y < height; ++y) {
    // A positive biHeight stores the bottom row first, so picture row 0 is the last one in memory.
    uint8_t* row = static_cast<uint8_t*>(pixels) + size_t(height - 1 - y) * stride;
    for (int x = 0; x < width; ++x) {
      uint8_t b, g, r;
      PatternColour(x, y, seed, &b, &g, &r);
      uint8_t* p = row + x * (bits / 8);
      p[0] = b;
      p[1] = g;
      p[2] = r;
      if (bits == 32) p[3] = 255;
    }
  }
  if (pixelsOut) *pixelsOut = pixels;
  return bitmap;
}

std::string MakeWav(int rate, int channels, int frames) {
  std::string wav(44 + size_t(frames) * channels * 2, '\0');
  auto put32 = [&](size_t at, uint32_t v) { std::memcpy(&wav[at], &v, 4); };
  auto put16 = [&](size_t at, uint16_t v) { std::memcpy(&wav[at], &v, 2); };
  std::memcpy(&wav[0], "RIFF", 4);
  put32(4, uint32_t(wav.size() - 8));
  std::memcpy(&wav[8], "WAVEfmt ", 8);
  put32(16, 16);
  put16(20, 1);
  put16(22, uint16_t(channels));
  put32(24, uint32_t(rate));
  put32(28, uint32_t(rate * channels * 2));
  put16(32, uint16_t(channels * 2));
  put16(34, 16);
  std::memcpy(&wav[36], "data", 4);
  put32(40, uint32_t(frames * channels * 2));
  for (int i = 0; i < frames * channels; ++i) put16(44 + size_t(i) * 2, uint16_t((i * 37) & 0x3FFF));
  return wav;
}
