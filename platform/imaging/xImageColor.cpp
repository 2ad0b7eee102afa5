// CxImage colour operations: level tables, colour spaces, thresholds and histograms.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "platform/imaging/ColorMath.h"
#include "platform/imaging/xImageInternal.h"

using imaging::Clamp8;
using imaging::Grey;

namespace {

using Table = std::array<BYTE, 256>;

// One table per channel lets callers share a table or vary it by channel. The RGBQUAD fields are
// filled in the order blue, green, red, so the tables appear reversed against the parameter list.
RGBQUAD ThroughTables(RGBQUAD c, const Table& r, const Table& g, const Table& b) {
  return RGBQUAD{b[c.rgbBlue], g[c.rgbGreen], r[c.rgbRed], 0};
}

// The level range [lo, hi] that holds all but `cut` samples at each end of a histogram.
bool LevelRange(const long* hist, double total, double threshold, int* lo, int* hi) {
  // An empty histogram, for example when no pixel is selected, has no range, and callers then
  // leave the levels as they are.
  if (total <= 0) return false;
  // With 1000 samples and a threshold of 0.01 the cut is 10, so lo becomes the first level whose
  // running count passes 10, and hi is found the same way from the top.
  const double cut = total * threshold;
  double sum = 0;
  *lo = 0;
  for (int i = 0; i < 256; ++i) {
    sum += double(hist[i]);
    // The comparison is strict, so with a cut of 0 the search still skips empty levels and stops
    // at the first one in use.
    if (sum > cut) {
      *lo = i;
      break;
    }
  }
  sum = 0;
  *hi = 255;
  for (int i = 255; i >= 0; --i) {
    sum += double(hist[i]);
    if (sum > cut) {
      *hi = i;
      break;
    }
  }
  // A single remaining level counts as failure, because StretchTable divides by hi - lo.
  return *hi > *lo;
}

// Maps lo to 0 and hi to 255 in a straight line and clamps what lies outside. With lo 50 and hi
// 200, level 125 gives 127.5 and rounds to 128, while level 40 gives -17 and becomes 0. The caller
// must ensure that hi is above lo.
Table StretchTable(int lo, int hi) {
  Table t{};
  for (int v = 0; v < 256; ++v) t[size_t(v)] = Clamp8(int(std::lround((v - lo) * 255.0 / (hi - lo))));
  return t;
}

}  // namespace

bool CxImage::Negative() {
  return MapColors([](RGBQUAD c) {
    return RGBQUAD{BYTE(255 - c.rgbBlue), BYTE(255 - c.rgbGreen), BYTE(255 - c.rgbRed), 0};
  });
}

// With a selection the colours are changed through MapColors and the image keeps its form. Without
// one the picture is rebuilt at 8 bits, where the grey level itself is the pixel's index.
bool CxImage::GrayScale() {
  if (!IsValid()) return false;
  if (!m_selection.empty()) {
    return MapColors([](RGBQUAD c) {
      const BYTE g = Grey(c.rgbRed, c.rgbGreen, c.rgbBlue);
      return RGBQUAD{g, g, g, 0};
    });
  }
  CxImage out;
  if (!out.Create(m_width, m_height, 8)) return false;
  for (DWORD y = 0; y < m_height; ++y) {
    BYTE* dst = out.Row(long(y));
    for (DWORD x = 0; x < m_width; ++x) {
      const RGBQUAD c = RawColor(long(x), long(y));
      dst[x] = Grey(c.rgbRed, c.rgbGreen, c.rgbBlue);
    }
  }
  // The transparent and background colours are turned into grey levels too, since those levels are
  // the indices in the new image.
  if (IsTransparent()) {
    const RGBQUAD t = GetTransColor();
    out.SetTransIndex(Grey(t.rgbRed, t.rgbGreen, t.rgbBlue));
  }
  if (m_bkgndIndex >= 0 || m_bkgndColorSet) {
    const RGBQUAD b = GetOutsideColor();
    out.SetBkgndIndex(Grey(b.rgbRed, b.rgbGreen, b.rgbBlue));
  }
  // Alpha that lives in the palette would be lost with the old palette, so it is spread into a
  // plane with one value per pixel. An existing alpha plane takes precedence and is simply handed
  // over.
  if (m_alpha.empty() && m_alphaPalette && m_colors) {
    if (out.AlphaCreate()) {
      for (DWORD y = 0; y < m_height; ++y) {
        for (DWORD x = 0; x < m_width; ++x)
          out.m_alpha[size_t(y) * m_width + x] = RawColor(long(x), long(y)).rgbReserved;
      }
    }
  } else {
    out.m_alpha.swap(m_alpha);
  }
  Transfer(out);
  return true;
}

// Contrast scales the distance from the middle level 128, then brightness shifts the result. With
// contrast 50 the gain is 1.5, so level 228 becomes 278 before clamping and level 28 becomes -22.
// Contrast -100 flattens every level to 128 plus brightness.
bool CxImage::Light(long brightness, long contrast) {
  Table t{};
  const double gain = double(contrast + 100) * 0.01;
  for (int v = 0; v < 256; ++v) {
    t[size_t(v)] = Clamp8(double(brightness) + 128 + gain * (v - 128) + 0.5);
  }
  return MapColors([&t](RGBQUAD c) { return ThroughTables(c, t, t, t); });
}

bool CxImage::Noise(long level) {
  // Many pixels can share one palette entry, so the image goes to true colour before random
  // amounts are added.
  if (!MakeTrueColor()) return false;
  return MapColors([level](RGBQUAD c) {
    // Each channel takes its own draw, so the noise is coloured. With level 20 a draw of 0 gives
    // -10 and a draw of 32767 gives +10.
    const double r = c.rgbRed + std::trunc((imaging::Rand15() / 32767.0 - 0.5) * double(level));
    const double g = c.rgbGreen + std::trunc((imaging::Rand15() / 32767.0 - 0.5) * double(level));
    const double b = c.rgbBlue + std::trunc((imaging::Rand15() / 32767.0 - 0.5) * double(level));
    return RGBQUAD{Clamp8(b), Clamp8(g), Clamp8(r), 0};
  });
}

// Hue and saturation are replaced while the third component of the pixel is kept, then the result
// is mixed with the old colour. With a blend of 0.25, an old value of 200 and a coloured value of
// 100 give 175.
bool CxImage::Colorize(BYTE hue, BYTE saturation, float blend) {
  const double k = std::clamp(double(blend), 0.0, 1.0);
  return MapColors([hue, saturation, k](RGBQUAD c) {
    imaging::Hsl hsl = imaging::RgbToHsl(c.rgbRed, c.rgbGreen, c.rgbBlue);
    hsl.h = hue;
    hsl.s = saturation;
    int r, g, b;
    imaging::HslToRgb(hsl, &r, &g, &b);
    return RGBQUAD{Clamp8(int(b * k + c.rgbBlue * (1 - k) + 0.5)), Clamp8(int(g * k + c.rgbGreen * (1 - k) + 0.5)),
                   Clamp8(int(r * k + c.rgbRed * (1 - k) + 0.5)), 0};
  });
}

bool CxImage::Solarize(BYTE level, bool linkedChannels) {
  return MapColors([level, linkedChannels](RGBQUAD c) {
    if (linkedChannels) {
      // Linked channels are inverted together or not at all, judged by the pixel's grey, which
      // keeps them in step.
      if (Grey(c.rgbRed, c.rgbGreen, c.rgbBlue) > level) {
        return RGBQUAD{BYTE(255 - c.rgbBlue), BYTE(255 - c.rgbGreen), BYTE(255 - c.rgbRed), 0};
      }
      return c;
    }
    // Unlinked channels are judged one by one: at level 128 the colour 200, 100, 50 becomes 55,
    // 100, 50. A value equal to the level stays.
    auto one = [level](BYTE v) { return v > level ? BYTE(255 - v) : v; };
    return RGBQUAD{one(c.rgbBlue), one(c.rgbGreen), one(c.rgbRed), 0};
  });
}

bool CxImage::ShiftRGB(long red, long green, long blue) {
  // A shift of 255 already drives any channel to its limit, so clamping changes no result and
  // keeps the later sum within int.
  red = std::clamp(red, -255L, 255L);
  green = std::clamp(green, -255L, 255L);
  blue = std::clamp(blue, -255L, 255L);
  return MapColors([=](RGBQUAD c) {
    return RGBQUAD{Clamp8(int(c.rgbBlue + blue)), Clamp8(int(c.rgbGreen + green)), Clamp8(int(c.rgbRed + red)), 0};
  });
}

bool CxImage::GammaRGB(float red, float green, float blue) {
  // Written as a negated comparison so that NaN is refused along with zero and negative values,
  // before the division by gamma.
  if (!(red > 0) || !(green > 0) || !(blue > 0)) return false;
  auto make = [](float gamma) {
    Table t{};
    // Levels are scaled to 0..1, raised to 1 / gamma and scaled back, so 0 and 255 stay fixed.
    // With gamma 2, level 64 becomes 128; a gamma above 1 brightens the middle levels.
    for (int v = 0; v < 256; ++v) t[size_t(v)] = Clamp8(int(std::lround(255.0 * std::pow(v / 255.0, 1.0 / gamma))));
    return t;
  };
  const Table r = make(red), g = make(green), b = make(blue);
  return MapColors([&](RGBQUAD c) { return ThroughTables(c, r, g, b); });
}

bool CxImage::Gamma(float gamma) { return GammaRGB(gamma, gamma, gamma); }

// Colour space 1 adds the amount to the saturation, while 2 treats it as a percentage change of
// the distance from 128. Any other value fails without touching the image.
bool CxImage::Saturate(long saturation, long colorSpace) {
  // The bound keeps the integer sum in the first branch far from overflow.
  saturation = std::clamp(saturation, -1000000L, 1000000L);
  if (colorSpace == 1) {
    return MapColors([saturation](RGBQUAD c) {
      imaging::Hsl hsl = imaging::RgbToHsl(c.rgbRed, c.rgbGreen, c.rgbBlue);
      hsl.s = Clamp8(int(hsl.s + saturation));
      int r, g, b;
      imaging::HslToRgb(hsl, &r, &g, &b);
      return RGBQUAD{BYTE(b), BYTE(g), BYTE(r), 0};
    });
  }
  if (colorSpace == 2) {
    // An amount of 50 gives a gain of 1.5, so a u of 148 moves to 158. An amount of -100 gives 0
    // and pulls u and v to 128.
    const double gain = (100.0 + double(saturation)) / 100.0;
    return MapColors([gain](RGBQUAD c) {
      imaging::Yuv yuv = imaging::RgbToYuv(c.rgbRed, c.rgbGreen, c.rgbBlue);
      yuv.u = Clamp8(int(std::lround((yuv.u - 128) * gain + 128)));
      yuv.v = Clamp8(int(std::lround((yuv.v - 128) * gain + 128)));
      int r, g, b;
      imaging::YuvToRgb(yuv, &r, &g, &b);
      return RGBQUAD{BYTE(b), BYTE(g), BYTE(r), 0};
    });
  }
  return false;
}

// Codes are 0 for RGB, 1 for HSL and 2 for YUV. Conversions run to or from RGB only, so going
// between 1 and 2 takes two calls; a direct request returns false.
bool CxImage::ConvertColorSpace(long dstColorSpace, long srcColorSpace) {
  if (!IsValid()) return false;
  if (dstColorSpace == srcColorSpace && dstColorSpace >= 0 && dstColorSpace <= 2) return true;
  if (srcColorSpace == 0 && dstColorSpace == 1) {
    return MapColors([](RGBQUAD c) {
      const imaging::Hsl hsl = imaging::RgbToHsl(c.rgbRed, c.rgbGreen, c.rgbBlue);
      // The components are stored in reading order across red, green and blue, so h sits in rgbRed
      // and l in rgbBlue. The way back and Histogram rely on the same layout.
      return RGBQUAD{BYTE(hsl.l), BYTE(hsl.s), BYTE(hsl.h), 0};
    });
  }
  if (srcColorSpace == 1 && dstColorSpace == 0) {
    return MapColors([](RGBQUAD c) {
      int r, g, b;
      imaging::HslToRgb(imaging::Hsl{c.rgbRed, c.rgbGreen, c.rgbBlue}, &r, &g, &b);
      return RGBQUAD{BYTE(b), BYTE(g), BYTE(r), 0};
    });
  }
  if (srcColorSpace == 0 && dstColorSpace == 2) {
    return MapColors([](RGBQUAD c) {
      const imaging::Yuv yuv = imaging::RgbToYuv(c.rgbRed, c.rgbGreen, c.rgbBlue);
      return RGBQUAD{BYTE(yuv.v), BYTE(yuv.u), BYTE(yuv.y), 0};
    });
  }
  if (srcColorSpace == 2 && dstColorSpace == 0) {
    return MapColors([](RGBQUAD c) {
      int r, g, b;
      imaging::YuvToRgb(imaging::Yuv{c.rgbRed, c.rgbGreen, c.rgbBlue}, &r, &g, &b);
      return RGBQUAD{BYTE(b), BYTE(g), BYTE(r), 0};
    });
  }
  return false;
}

// Turns the whole picture into 1 bit, whatever the selection. Pixels brighter than the level get
// index 1 and a pixel equal to it keeps index 0.
bool CxImage::Threshold(BYTE level) {
  if (!IsValid()) return false;
  CxImage out;
  if (!out.Create(m_width, m_height, 1)) return false;
  for (DWORD y = 0; y < m_height; ++y) {
    for (DWORD x = 0; x < m_width; ++x) {
      const RGBQUAD c = RawColor(long(x), long(y));
      if (Grey(c.rgbRed, c.rgbGreen, c.rgbBlue) > level) out.RawSetIndex(long(x), long(y), 1);
    }
  }
  // The planes are moved only after Create has succeeded, so a failure leaves this image complete.
  out.m_alpha.swap(m_alpha);
  out.m_selection.swap(m_selection);
  Transfer(out);
  return true;
}

// Paints over the selected pixels on one side of the level: those below it when direction is true,
// those above it otherwise. A pixel equal to the level is kept in both cases.
bool CxImage::Threshold2(BYTE level, bool direction, RGBQUAD background, bool setAlpha) {
  if (!MakeTrueColor()) return false;
  if (setAlpha && !AlphaCreate()) return false;
  for (DWORD y = 0; y < m_height; ++y) {
    BYTE* p = Row(long(y));
    // The pointer advances in the loop header so that it stays in step when an unselected pixel is
    // skipped.
    for (DWORD x = 0; x < m_width; ++x, p += 3) {
      if (!SelectionIsInside(long(x), long(y))) continue;
      const int g = Grey(p[2], p[1], p[0]);
      if (direction ? g < level : g > level) {
        p[0] = background.rgbBlue;
        p[1] = background.rgbGreen;
        p[2] = background.rgbRed;
        if (setAlpha) m_alpha[size_t(y) * m_width + x] = 0;
      }
    }
  }
  return true;
}

// Each box gets its own limit, mixed from the level of the whole picture and the level of the box.
// A balance of 1 uses only the global level and 0 only the local one.
bool CxImage::AdaptiveThreshold(long method, long boxSize, const CxImage* /*contrastMask*/, long bias,
                                float globalLocalBalance) {
  if (!IsValid() || boxSize < 1) return false;
  const double balance = std::clamp(double(globalLocalBalance), 0.0, 1.0);
  std::vector<BYTE> grey;
  try {
    grey.resize(size_t(m_width) * m_height);
  } catch (const std::bad_alloc&) {
    return false;
  }
  for (DWORD y = 0; y < m_height; ++y) {
    for (DWORD x = 0; x < m_width; ++x) {
      const RGBQUAD c = RawColor(long(x), long(y));
      grey[size_t(y) * m_width + x] = Grey(c.rgbRed, c.rgbGreen, c.rgbBlue);
    }
  }
  // The mean, or with method 1 the median, of the grey values of a box.
  auto level = [&](DWORD x0, DWORD y0, DWORD x1, DWORD y1) {
    long hist[256] = {};
    double sum = 0, n = 0;
    for (DWORD y = y0; y < y1; ++y) {
      for (DWORD x = x0; x < x1; ++x) {
        const BYTE g = grey[size_t(y) * m_width + x];
        ++hist[g];
        sum += g;
        ++n;
      }
    }
    if (method != 1) return sum / n;
    double acc = 0;
    for (int i = 0; i < 256; ++i) {
      acc += double(hist[i]);
      // Stops at the first level that covers half the samples, which is the lower median for an
      // even count: 10, 20, 30, 40 gives 20.
      if (acc * 2 >= n) return double(i);
    }
    return 255.0;
  };
  const double global = level(0, 0, m_width, m_height);
  CxImage out;
  if (!out.Create(m_width, m_height, 1)) return false;
  const DWORD box = DWORD(boxSize);
  for (DWORD by = 0; by < m_height; by += box) {
    for (DWORD bx = 0; bx < m_width; bx += box) {
      // Boxes at the right and upper ends are cut to the picture, so they may hold fewer pixels
      // but at least one.
      const DWORD x1 = std::min(m_width, bx + box), y1 = std::min(m_height, by + box);
      // With balance 0.25, a global level of 120, a local level of 80 and a bias of 5, the limit
      // is 30 + 60 + 5 = 95.
      const double t = balance * global + (1 - balance) * level(bx, by, x1, y1) + double(bias);
      for (DWORD y = by; y < y1; ++y) {
        for (DWORD x = bx; x < x1; ++x) {
          if (grey[size_t(y) * m_width + x] > t) out.RawSetIndex(long(x), long(y), 1);
        }
      }
    }
  }
  out.m_alpha.swap(m_alpha);
  out.m_selection.swap(m_selection);
  Transfer(out);
  return true;
}

bool CxImage::RedEyeRemove(float strength) {
  const double s = std::clamp(double(strength), 0.0, 1.0);
  return MapColors([s](RGBQUAD c) {
    // Only pixels whose red exceeds both other channels are changed, so grey pixels pass through.
    if (c.rgbRed > c.rgbGreen && c.rgbRed > c.rgbBlue) {
      const double mean = (c.rgbGreen + c.rgbBlue) / 2.0;
      // Red moves towards the mean of green and blue by the given strength. Red 200 with green 60
      // and blue 40 has a mean of 50, so strength 0.5 gives 125.
      c.rgbRed = Clamp8(int(std::lround(c.rgbRed - s * (c.rgbRed - mean))));
    }
    return c;
  });
}

// Counts selected pixels only and returns the largest count in any requested array. Null arrays
// are skipped, others must hold 256 entries. An invalid image returns 0 before the arrays are
// cleared.
long CxImage::Histogram(long* red, long* green, long* blue, long* gray, long colorSpace) const {
  if (!IsValid()) return 0;
  for (long* h : {red, green, blue, gray}) {
    if (h) std::memset(h, 0, 256 * sizeof(long));
  }
  for (DWORD y = 0; y < m_height; ++y) {
    for (DWORD x = 0; x < m_width; ++x) {
      if (!SelectionIsInside(long(x), long(y))) continue;
      RGBQUAD c = RawColor(long(x), long(y));
      // The grey is taken before the colour is converted, so the gray array counts RGB grey in
      // every colour space.
      const BYTE g = Grey(c.rgbRed, c.rgbGreen, c.rgbBlue);
      if (colorSpace == 1) {
        const imaging::Hsl hsl = imaging::RgbToHsl(c.rgbRed, c.rgbGreen, c.rgbBlue);
        c = RGBQUAD{BYTE(hsl.l), BYTE(hsl.s), BYTE(hsl.h), 0};
      } else if (colorSpace == 2) {
        const imaging::Yuv yuv = imaging::RgbToYuv(c.rgbRed, c.rgbGreen, c.rgbBlue);
        c = RGBQUAD{BYTE(yuv.v), BYTE(yuv.u), BYTE(yuv.y), 0};
      }
      if (red) ++red[c.rgbRed];
      if (green) ++green[c.rgbGreen];
      if (blue) ++blue[c.rgbBlue];
      if (gray) ++gray[g];
    }
  }
  long most = 0;
  for (const long* h : {red, green, blue, gray}) {
    if (!h) continue;
    for (int i = 0; i < 256; ++i) most = std::max(most, h[i]);
  }
  return most;
}

// Method 0 stretches y alone, method 1 applies one table to all three channels, and method 2 gives
// each channel its own table, which can shift the colours. With no usable range, methods 0 and 1
// report success and change nothing.
bool CxImage::HistogramStretch(long method, double threshold) {
  if (!IsValid() || method < 0 || method > 2) return false;
  // Staying below one half keeps the parts cut from the two ends from covering the whole
  // histogram.
  const double t = std::clamp(threshold, 0.0, 0.49);
  long r[256], g[256], b[256];
  Histogram(r, g, b);
  double total = 0;
  // Every selected pixel adds one to the red array, so its sum is the number of pixels counted.
  for (int i = 0; i < 256; ++i) total += double(r[i]);
  if (method == 0) {
    long y[256], u[256], v[256];
    Histogram(y, u, v, nullptr, 2);
    int lo, hi;
    if (!LevelRange(y, total, t, &lo, &hi)) return true;
    const Table s = StretchTable(lo, hi);
    return MapColors([&s](RGBQUAD c) {
      imaging::Yuv yuv = imaging::RgbToYuv(c.rgbRed, c.rgbGreen, c.rgbBlue);
      yuv.y = s[size_t(yuv.y)];
      int rr, gg, bb;
      imaging::YuvToRgb(yuv, &rr, &gg, &bb);
      return RGBQUAD{BYTE(bb), BYTE(gg), BYTE(rr), 0};
    });
  }
  if (method == 1) {
    long all[256];
    for (int i = 0; i < 256; ++i) all[i] = r[i] + g[i] + b[i];
    int lo, hi;
    // The merged histogram holds three samples per pixel, so the total must be tripled for the cut
    // to stay in proportion.
    if (!LevelRange(all, total * 3, t, &lo, &hi)) return true;
    const Table s = StretchTable(lo, hi);
    return MapColors([&s](RGBQUAD c) { return ThroughTables(c, s, s, s); });
  }
  Table tr{}, tg{}, tb{};
  int lo, hi;
  // Each table starts as the identity, so a channel without a usable range passes through
  // unchanged while the others are stretched.
  for (int i = 0; i < 256; ++i) tr[size_t(i)] = tg[size_t(i)] = tb[size_t(i)] = BYTE(i);
  if (LevelRange(r, total, t, &lo, &hi)) tr = StretchTable(lo, hi);
  if (LevelRange(g, total, t, &lo, &hi)) tg = StretchTable(lo, hi);
  if (LevelRange(b, total, t, &lo, &hi)) tb = StretchTable(lo, hi);
  return MapColors([&](RGBQUAD c) { return ThroughTables(c, tr, tg, tb); });
}

bool CxImage::HistogramEqualize() {
  if (!IsValid()) return false;
  long grey[256];
  Histogram(nullptr, nullptr, nullptr, grey);
  Table t{};
  // When no table can be made the image is left as it is, and that counts as success.
  if (!imaging::EqualizeTable(grey, t.data())) return true;
  return MapColors([&t](RGBQUAD c) {
    imaging::Yuv yuv = imaging::RgbToYuv(c.rgbRed, c.rgbGreen, c.rgbBlue);
    yuv.y = t[size_t(yuv.y)];
    int r, g, b;
    imaging::YuvToRgb(yuv, &r, &g, &b);
    return RGBQUAD{BYTE(b), BYTE(g), BYTE(r), 0};
  });
}

bool CxImage::HistogramNormalize() { return HistogramStretch(1, 0.01); }

namespace {

// The highest channel value of the selected pixels.
int HighestLevel(const CxImage& img) {
  long r[256], g[256], b[256];
  img.Histogram(r, g, b);
  // Level 0 is not tested, so the result is 0 both for an all-black picture and for an empty
  // selection.
  for (int i = 255; i > 0; --i) {
    if (r[i] || g[i] || b[i]) return i;
  }
  return 0;
}

}  // namespace

bool CxImage::HistogramLog() {
  if (!IsValid()) return false;
  const int m = HighestLevel(*this);
  // A highest level of 0 would make the divisor log1p(0), which is 0.
  if (m == 0) return true;
  Table t{};
  // The highest level maps to 255 and dark levels are lifted strongly: with m at 100, level 9
  // becomes 127.
  for (int v = 0; v < 256; ++v) t[size_t(v)] = Clamp8(int(std::lround(255.0 * std::log1p(v) / std::log1p(m))));
  return MapColors([&t](RGBQUAD c) { return ThroughTables(c, t, t, t); });
}

bool CxImage::HistogramRoot() {
  if (!IsValid()) return false;
  const int m = HighestLevel(*this);
  if (m == 0) return true;
  Table t{};
  // Same scheme as HistogramLog with a gentler curve: with m at 100, level 25 becomes 128.
  for (int v = 0; v < 256; ++v) t[size_t(v)] = Clamp8(int(std::lround(255.0 * std::sqrt(double(v) / m))));
  return MapColors([&t](RGBQUAD c) { return ThroughTables(c, t, t, t); });
}
