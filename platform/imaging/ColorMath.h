// Colour arithmetic shared by the two image kits: clamping, the grey value, and the HSL and YUV
// colour spaces with every component held as 0..255.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace imaging {

inline uint8_t Clamp8(int v) { return uint8_t(v < 0 ? 0 : (v > 255 ? 255 : v)); }
inline uint8_t Clamp8(double v) { return uint8_t(v < 0 ? 0 : (v > 255 ? 255 : int(v))); }

// The grey value of both kits: (306 r + 601 g + 117 b) >> 10.
inline uint8_t Grey(int r, int g, int b) { return uint8_t((306 * r + 601 * g + 117 * b) >> 10); }

// The C library generator in the range 0..32767, as every effect of the program draws from it.
inline int Rand15() { return std::rand() % 32768; }

// Truncation that does not lose a whole unit to rounding error (2.9999999999 counts as 3), kept
// within +-2^30 (far outside any picture).
inline int TruncTolerant(double v) {
  constexpr double kLimit = 1 << 30;
  if (!(v > -kLimit)) return -(1 << 30);
  if (!(v < kLimit)) return 1 << 30;
  const double r = std::round(v);
  if (std::fabs(v - r) < 1e-9) return int(r);
  return int(v);
}

// std::lround for values well inside the int range, without the library call: the whole part
// and the exact remainder decide, halves going away from zero.
inline int RoundHalfAway(double v) {
  const int whole = int(v);
  const double rest = v - double(whole);
  return whole + (rest >= 0.5 ? 1 : 0) - (rest <= -0.5 ? 1 : 0);
}

// The HSL conversions round with RoundHalfAway (their values lie within 0..510).
struct Hsl {
  int h, s, l;  // 0..255 each; hue 255 is a full turn
};

inline Hsl RgbToHsl(int r, int g, int b) {
  const int mx = std::max({r, g, b}), mn = std::min({r, g, b});
  Hsl out{0, 0, int(RoundHalfAway((mx + mn) / 2.0))};
  if (mx == mn) return out;
  const double d = mx - mn;
  const double s = (mx + mn) <= 255 ? d / (mx + mn) : d / (510 - mx - mn);
  double h;
  if (mx == r) {
    h = (g - b) / d;
  } else if (mx == g) {
    h = 2 + (b - r) / d;
  } else {
    h = 4 + (r - g) / d;
  }
  h /= 6;
  if (h < 0) h += 1;
  out.h = int(RoundHalfAway(h * 255)) % 256;
  out.s = int(RoundHalfAway(s * 255));
  return out;
}

inline double HueToChannel(double p, double q, double t) {
  if (t < 0) t += 1;
  if (t > 1) t -= 1;
  if (t < 1.0 / 6) return p + (q - p) * 6 * t;
  if (t < 0.5) return q;
  if (t < 2.0 / 3) return p + (q - p) * (2.0 / 3 - t) * 6;
  return p;
}

inline void HslToRgb(Hsl c, int* r, int* g, int* b) {
  const double l = c.l / 255.0, s = c.s / 255.0, h = c.h / 255.0;
  if (c.s == 0) {
    *r = *g = *b = Clamp8(int(RoundHalfAway(l * 255)));
    return;
  }
  const double q = l < 0.5 ? l * (1 + s) : l + s - l * s;
  const double p = 2 * l - q;
  *r = Clamp8(int(RoundHalfAway(HueToChannel(p, q, h + 1.0 / 3) * 255)));
  *g = Clamp8(int(RoundHalfAway(HueToChannel(p, q, h) * 255)));
  *b = Clamp8(int(RoundHalfAway(HueToChannel(p, q, h - 1.0 / 3) * 255)));
}

// The equalisation's table of a grey histogram: each level spread over 0..255 by its share of the
// cumulative count between the first filled level's count and the total. False (no table) when
// nothing is there to spread.
template <class Count>
bool EqualizeTable(const Count* histogram, uint8_t table[256]) {
  double cumulative[256];
  double sum = 0;
  for (int i = 0; i < 256; ++i) {
    sum += double(histogram[i]);
    cumulative[i] = sum;
  }
  double low = -1;
  for (int i = 0; i < 256; ++i) {
    if (cumulative[i] > 0) {
      low = cumulative[i];
      break;
    }
  }
  const double high = cumulative[255];
  if (low < 0 || high == low) return false;
  for (int i = 0; i < 256; ++i) {
    table[i] = Clamp8(int(std::lround(std::max(0.0, cumulative[i] - low) * 255.0 / (high - low))));
  }
  return true;
}

struct Yuv {
  int y, u, v;  // U and V centred on 128
};

// Channels in 0..255 keep every value here far inside the int range.
inline Yuv RgbToYuv(int r, int g, int b) {
  const double y = 0.299 * r + 0.587 * g + 0.114 * b;
  return Yuv{Clamp8(RoundHalfAway(y)), Clamp8(RoundHalfAway((b - y) * 0.565 + 128)),
             Clamp8(RoundHalfAway((r - y) * 0.713 + 128))};
}

inline void YuvToRgb(Yuv c, int* r, int* g, int* b) {
  const double u = c.u - 128.0, v = c.v - 128.0;
  *r = Clamp8(RoundHalfAway(c.y + 1.403 * v));
  *g = Clamp8(RoundHalfAway(c.y - 0.344 * u - 0.714 * v));
  *b = Clamp8(RoundHalfAway(c.y + 1.770 * u));
}

}  // namespace imaging
