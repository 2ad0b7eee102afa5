// Small pictures for the image-kit tests.
#pragma once

#include <cstdlib>
#include <functional>

#include "platform/imaging/ObjImage.h"
#include "platform/imaging/xImage.h"

inline RGBQUAD Rgb(int r, int g, int b, int a = 255) { return RGBQUAD{BYTE(b), BYTE(g), BYTE(r), BYTE(a)}; }

inline bool SameRgb(RGBQUAD a, RGBQUAD b) {
  return a.rgbRed == b.rgbRed && a.rgbGreen == b.rgbGreen && a.rgbBlue == b.rgbBlue;
}

inline bool NearRgb(RGBQUAD a, RGBQUAD b, int tolerance) {
  return std::abs(a.rgbRed - b.rgbRed) <= tolerance && std::abs(a.rgbGreen - b.rgbGreen) <= tolerance &&
         std::abs(a.rgbBlue - b.rgbBlue) <= tolerance;
}

// A 24-bit kit image whose pixel (x, y), y counted from the bottom row, is f(x, y).
inline CxImage MakeImage(int w, int h, const std::function<RGBQUAD(int, int)>& f) {
  CxImage img(DWORD(w), DWORD(h), 24);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) img.SetPixelColor(x, y, f(x, y));
  }
  return img;
}

inline CxImage Flat(int w, int h, RGBQUAD c) {
  return MakeImage(w, h, [c](int, int) { return c; });
}

// A picture where every pixel differs from its neighbours.
inline CxImage Pattern(int w, int h) {
  return MakeImage(
      w, h, [](int x, int y) { return Rgb((x * 37 + y * 11) & 255, (x * 5 + y * 53) & 255, (x * y * 7 + 3) & 255); });
}

inline bool SamePixels(const CxImage& a, const CxImage& b) {
  if (a.GetWidth() != b.GetWidth() || a.GetHeight() != b.GetHeight()) return false;
  for (long y = 0; y < long(a.GetHeight()); ++y) {
    for (long x = 0; x < long(a.GetWidth()); ++x) {
      if (!SameRgb(a.GetPixelColor(x, y), b.GetPixelColor(x, y))) return false;
    }
  }
  return true;
}

// A 32-bit filter-kit image whose pixel (x, y), y counted from the top, is f(x, y).
inline FCObjImage MakeObj(int w, int h, const std::function<RGBQUAD(int, int)>& f) {
  FCObjImage img;
  img.Create(w, h, 32);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const RGBQUAD c = f(x, y);
      BYTE* p = img.GetBits(x, y);
      p[0] = c.rgbBlue;
      p[1] = c.rgbGreen;
      p[2] = c.rgbRed;
      p[3] = c.rgbReserved;
    }
  }
  return img;
}

inline RGBQUAD ObjPixel(const FCObjImage& img, int x, int y) {
  const BYTE* p = img.GetBits(x, y);
  return RGBQUAD{p[0], p[1], p[2], p[3]};
}
