// How a decoded picture is turned, and at what proportions it is shown, as its file says. A file may
// give a picture stream a sample aspect ratio (a PAL camera's 720 x 576 samples make a 16:9 picture)
// and a display matrix (libavutil/display.h): a phone stores a recording made upright lying down, with
// the quarter turn that shows it upright. The turns followed here are the quarter turns and the
// mirrors, where the matrix takes the picture's axes onto the shown picture's axes; any other
// matrix shows the picture as it is stored. Also the size a shown picture is fitted to within a
// bound (a list of files keeps its pictures no larger than the screen). Plain functions without
// FFmpeg calls, for the media layer and the player library alike: each reaches the FFmpeg
// libraries its own way and hands the matrix and its angle in.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

struct PictureTurn {
  // Where one step right (x) and one step down (y) of the stored picture go on the shown picture,
  // each a unit step along one of its axes: (xx, xy) for a step right, (yx, yy) for a step down.
  int xx = 1, xy = 0, yx = 0, yy = 1;

  bool IsNone() const { return xx == 1 && yy == 1; }
  // A quarter turn: the shown picture is as wide as the stored one is high.
  bool SwapsSides() const { return xx == 0; }
  int ShownWidth(int width, int height) const { return SwapsSides() ? height : width; }
  int ShownHeight(int width, int height) const { return SwapsSides() ? width : height; }
  // Mirrored left to right (before it is turned).
  bool Mirrored() const { return xx * yy - xy * yx < 0; }
  // The turn clockwise on the screen, after the mirror: 0, 90, 180 or 270 degrees.
  int ClockwiseDegrees() const {
    const int x = Mirrored() ? -xx : xx, y = Mirrored() ? -xy : xy;  // where the turn alone takes a step right
    return x > 0 ? 0 : y > 0 ? 90 : x < 0 ? 180 : 270;
  }
  bool operator==(const PictureTurn&) const = default;
};

// The size a picture stored `width` x `height` is shown at: as wide as its samples make it (a
// sample aspect ratio `sarNum`:`sarDen` above 1 widens it, one below 1 makes it higher; the stored
// pixels are all kept), then turned. A ratio that is not above 0, or that lies beyond 1:16 and 16:1
// (no camera makes such samples: a damaged file), leaves the proportions as stored; so does one
// that would make a side longer than kMaxShownSide.
constexpr int kMaxShownSide = 16384;
inline void ShownPictureSize(int width, int height, int sarNum, int sarDen, const PictureTurn& turn, int* shownWidth,
                             int* shownHeight) {
  double w = width, h = height;
  if (sarNum > 0 && sarDen > 0 && sarNum != sarDen && width > 0 && height > 0) {
    const double ratio = static_cast<double>(sarNum) / sarDen;
    if (ratio >= 1.0 / 16 && ratio <= 16) {
      const double sw = ratio > 1 ? std::round(w * ratio) : w, sh = ratio < 1 ? std::round(h / ratio) : h;
      if (sw <= kMaxShownSide && sh <= kMaxShownSide) w = sw, h = sh;
    }
  }
  *shownWidth = turn.ShownWidth(static_cast<int>(w), static_cast<int>(h));
  *shownHeight = turn.ShownHeight(static_cast<int>(w), static_cast<int>(h));
}

// The turn of a display matrix: nine values as libavutil keeps them (16.16 fixed point, a point
// (p, q) of the stored picture shown at (a p + c q + x, b p + d q + y) for the matrix a b u / c d v /
// x y w) and `ccwDegrees`, the matrix's angle as av_display_rotation_get gives it. None for a null
// matrix, a singular one (angle NaN), an angle that is no quarter turn or axes that do not meet.
inline PictureTurn PictureTurnOfMatrix(const int32_t* matrix, double ccwDegrees) {
  if (!matrix || std::isnan(ccwDegrees) || std::fabs(std::remainder(ccwDegrees, 90.0)) > 1.0) return {};
  const auto sign = [](int32_t v) { return v > 0 ? 1 : v < 0 ? -1 : 0; };
  const auto mag = [](int32_t v) { return std::fabs(static_cast<double>(v)); };
  const int32_t a = matrix[0], b = matrix[1], c = matrix[3], d = matrix[4];
  PictureTurn t;
  t.xx = mag(a) >= mag(b) ? sign(a) : 0;
  t.xy = mag(a) >= mag(b) ? 0 : sign(b);
  t.yx = mag(d) >= mag(c) ? 0 : sign(c);
  t.yy = mag(d) >= mag(c) ? sign(d) : 0;
  // Each axis goes onto one axis of the shown picture, the two onto different ones.
  const bool xOnX = t.xx != 0, yOnY = t.yy != 0;
  if ((t.xx | t.xy) == 0 || (t.yx | t.yy) == 0 || xOnX != yOnY) return {};
  return t;
}

// The turn of a photo's orientation entry (EXIF tag 0x0112; GDI+ PropertyTagOrientation), which
// names where the stored picture's first row and first column are shown: 1 as stored, 2 mirrored
// left to right, 3 turned 180 degrees, 4 mirrored top to bottom, 5 mirrored along the diagonal
// from the top left (transposed), 6 turned 90 degrees clockwise, 7 mirrored along the other
// diagonal (transverse), 8 turned 270 degrees clockwise. None for any other value.
inline PictureTurn PictureTurnOfOrientation(int orientation) {
  // Each as xx, xy, yx, yy, for the entries 1 to 8.
  static const PictureTurn kTurns[8] = {{1, 0, 0, 1}, {-1, 0, 0, 1}, {-1, 0, 0, -1}, {1, 0, 0, -1},
                                        {0, 1, 1, 0}, {0, 1, -1, 0}, {0, -1, -1, 0}, {0, -1, 1, 0}};
  return orientation >= 1 && orientation <= 8 ? kTurns[orientation - 1] : PictureTurn{};
}

// The size of a `width` x `height` picture fitted into a `maxWidth` x `maxHeight` box at its own
// proportions (each side at least 1): the picture's own size when it fits, or when the box has a
// side of 0 or less (no bound); a picture is never enlarged.
struct PictureSize {
  int width = 0, height = 0;
  bool operator==(const PictureSize&) const = default;
};
inline PictureSize FittedPictureSize(int width, int height, int maxWidth, int maxHeight) {
  if (width <= 0 || height <= 0 || maxWidth <= 0 || maxHeight <= 0 || (width <= maxWidth && height <= maxHeight))
    return {width, height};
  const auto scaled = [](int side, int to, int from) {
    const int64_t s = (static_cast<int64_t>(side) * to + from / 2) / from;
    return static_cast<int>(s < 1 ? 1 : s);
  };
  // The side that meets the box first is the box's; the other keeps the proportions.
  if (static_cast<int64_t>(width) * maxHeight >= static_cast<int64_t>(height) * maxWidth)
    return {maxWidth, scaled(height, maxWidth, width)};
  return {scaled(width, maxHeight, height), maxHeight};
}

// Copies the `width` x `height` picture of `Bytes`-byte pixels at `src` (rows `srcStride` bytes
// apart) turned into `dst`, which holds the shown picture (ShownWidth x ShownHeight, rows
// `dstStride` bytes apart).
template <int Bytes = 4>
inline void TurnPixels(const uint8_t* src, int srcStride, int width, int height, const PictureTurn& turn, uint8_t* dst,
                       int dstStride) {
  if (!src || !dst || width <= 0 || height <= 0) return;
  const int shownW = turn.ShownWidth(width, height), shownH = turn.ShownHeight(width, height);
  // The shown point of a stored one is (xx x + yx y + offX, xy x + yy y + offY); the stored point
  // of a shown one follows from the transposed steps.
  const int offX = (turn.xx < 0 ? width - 1 : 0) + (turn.yx < 0 ? height - 1 : 0);
  const int offY = (turn.xy < 0 ? width - 1 : 0) + (turn.yy < 0 ? height - 1 : 0);
  const std::ptrdiff_t step =
      static_cast<std::ptrdiff_t>(turn.yx) * srcStride + static_cast<std::ptrdiff_t>(turn.xx) * Bytes;
  for (int y = 0; y < shownH; ++y) {
    const int sx = turn.xx * (0 - offX) + turn.xy * (y - offY);
    const int sy = turn.yx * (0 - offX) + turn.yy * (y - offY);
    const uint8_t* in = src + static_cast<std::ptrdiff_t>(sy) * srcStride + static_cast<std::ptrdiff_t>(sx) * Bytes;
    uint8_t* out = dst + static_cast<std::ptrdiff_t>(y) * dstStride;
    for (int x = 0; x < shownW; ++x, in += step, out += Bytes) std::memcpy(out, in, Bytes);
  }
}
