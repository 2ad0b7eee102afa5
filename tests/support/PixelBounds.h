// Where something shows in a window's pixels (as the test driver reads them, 0xRRGGBB each): the
// smallest rectangle of an area that holds every pixel of the colour a test looks for.
#pragma once

#include <algorithm>
#include <climits>
#include <cstdint>
#include <vector>

#include "platform/base/WinTypes.h"

namespace usertest {

// `match` takes red, green and blue (0 to 255); an empty rectangle when no pixel matches.
template <typename Match>
RECT PixelBounds(const std::vector<uint32_t>& pixels, int width, int height, const RECT& area, Match match) {
  RECT found{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
  for (int y = std::max<int>(area.top, 0); y < std::min<int>(area.bottom, height); ++y)
    for (int x = std::max<int>(area.left, 0); x < std::min<int>(area.right, width); ++x) {
      const uint32_t v = pixels[static_cast<size_t>(y) * width + x];
      if (!match(static_cast<int>((v >> 16) & 0xFF), static_cast<int>((v >> 8) & 0xFF), static_cast<int>(v & 0xFF)))
        continue;
      found = RECT{std::min<LONG>(found.left, x), std::min<LONG>(found.top, y), std::max<LONG>(found.right, x + 1),
                   std::max<LONG>(found.bottom, y + 1)};
    }
  return found.left == INT_MAX ? RECT{} : found;
}

}  // namespace usertest
