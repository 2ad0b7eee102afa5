// A picture as the recording container stores frames: 24-bit pixels (blue, green, red bytes),
// rows top-down, each row padded to a multiple of 4 bytes.
#pragma once

#include <cstring>
#include <vector>

#include "platform/base/base.h"

struct QorPicture {
  int width = 0;
  int height = 0;
  int stride = 0;  // bytes of one row
  std::vector<BYTE> pixels;

  static int StrideFor(int width) { return (width * 3 + 3) & ~3; }

  // A black picture of the given size.
  static QorPicture Make(int width, int height) {
    QorPicture p;
    p.width = width;
    p.height = height;
    p.stride = StrideFor(width);
    p.pixels.assign(static_cast<size_t>(p.stride) * static_cast<size_t>(height), 0);
    return p;
  }

  // Converts 32-bit xRGB pixels (blue, green, red, unused bytes; rows top-down) to this form.
  static QorPicture FromBgrx32(const BYTE* pixels32, int width, int height, int stride32) {
    QorPicture p;
    p.AssignBgrx32(pixels32, width, height, stride32);
    return p;
  }

  // The same into this picture, reusing its memory.
  void AssignBgrx32(const BYTE* pixels32, int w, int h, int stride32) {
    width = w;
    height = h;
    stride = StrideFor(w);
    pixels.resize(static_cast<size_t>(stride) * static_cast<size_t>(h));
    for (int y = 0; y < h; ++y) {
      const BYTE* s = pixels32 + static_cast<size_t>(y) * static_cast<size_t>(stride32);
      BYTE* d = pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(stride);
      for (int x = 0; x < w; ++x, s += 4, d += 3) {
        d[0] = s[0];
        d[1] = s[1];
        d[2] = s[2];
      }
      std::memset(d, 0, static_cast<size_t>(stride - w * 3));
    }
  }

  BYTE* Pixel(int x, int y) { return pixels.data() + static_cast<size_t>(y) * stride + static_cast<size_t>(x) * 3; }
  const BYTE* Pixel(int x, int y) const {
    return pixels.data() + static_cast<size_t>(y) * stride + static_cast<size_t>(x) * 3;
  }
  bool operator==(const QorPicture& o) const {
    return width == o.width && height == o.height && stride == o.stride && pixels == o.pixels;
  }
};
