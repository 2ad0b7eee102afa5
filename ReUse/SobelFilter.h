// CSobelFilter: turns a 24-bit pixel buffer into an edge picture with the Sobel operator, either
// dark edges on white or the edge strength blended half and half with the picture.
#pragma once

#include <vector>

#include "platform/base/base.h"

// One colour channel: width * height 8-bit values, row by row.
struct SobelPlane {
  int height = 0;
  int width = 0;
  std::vector<BYTE> pixels;
};

class CSobelFilter {
 public:
  CSobelFilter() = default;
  virtual ~CSobelFilter() = default;

  // false: dark edges on white (255 - strength); true: strength * 0.5 + source * 0.5.
  bool m_blend = false;

  // Filters the buffer in place (3 bytes a pixel, rows packed without padding), each byte of a
  // pixel as its own channel. Nothing happens for a null buffer or a size below 1.
  void Apply(int width, int height, BYTE* pixels) const;

  // Fills the destination (its size set here) from the source plane. Border pixels have
  // strength 0. A source whose pixel count does not match its size gives an empty plane.
  void FilterPlane(const SobelPlane& source, SobelPlane& destination) const;
};
