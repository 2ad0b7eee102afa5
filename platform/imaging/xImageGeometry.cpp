// CxImage geometry: mirrors, turns, crops, margins, resampling, skew, circle transforms and the
// outline trace.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/imaging/ColorMath.h"
#include "platform/imaging/xImageInternal.h"

using imaging::Clamp8;
using imaging::TruncTolerant;

namespace {

constexpr double kPi = 3.14159265358979323846;
// Longest side accepted for a result, which also bounds the sums of sizes computed in this file.
constexpr long kMaxSide = 1L << 16;
constexpr RGBQUAD kTransparentWhite{255, 255, 255, 0};

// Reach of each interpolation kernel in pixels, and its weight at distance t.
int KernelSupport(InterpolationMethod m) {
  switch (m) {
    case IM_BILINEAR:
    case IM_HERMITE: return 1;
    case IM_BSPLINE:
    case IM_BICUBIC:
    case IM_BICUBIC2: return 2;
    case IM_LANCZOS: return 3;
    // Zero marks both nearest neighbour and unknown values; KnownInterpolation tells them apart.
    default: return 0;
  }
}

double Sinc(double x) {
  // The limit at 0 is 1; the test avoids dividing zero by zero.
  if (std::fabs(x) < 1e-9) return 1;
  x *= kPi;
  return std::sin(x) / x;
}

double KernelWeight(InterpolationMethod m, double t) {
  t = std::fabs(t);
  switch (m) {
    case IM_BILINEAR: return t < 1 ? 1 - t : 0;
    case IM_HERMITE: return t < 1 ? (2 * t - 3) * t * t + 1 : 0;
    case IM_BSPLINE:
      if (t < 1) return (4 - 6 * t * t + 3 * t * t * t) / 6;
      if (t < 2) return (2 - t) * (2 - t) * (2 - t) / 6;
      return 0;
    case IM_BICUBIC: {
      // With this parameter the cubic passes through the samples: the weight is 1 at distance 0
      // and 0 at distances 1 and 2.
      const double a = -0.5;
      if (t <= 1) return ((a + 2) * t - (a + 3)) * t * t + 1;
      if (t < 2) return ((a * t - 5 * a) * t + 8 * a) * t - 4 * a;
      return 0;
    }
    case IM_BICUBIC2: {
      // The Mitchell-Netravali values. The curve smooths slightly, since the weight at distance 0
      // is 8/9 and not 1.
      const double b = 1.0 / 3, c = 1.0 / 3;
      if (t < 1) return ((12 - 9 * b - 6 * c) * t * t * t + (-18 + 12 * b + 6 * c) * t * t + (6 - 2 * b)) / 6;
      if (t < 2) {
        return ((-b - 6 * c) * t * t * t + (6 * b + 30 * c) * t * t + (-12 * b - 48 * c) * t + (8 * b + 24 * c)) / 6;
      }
      return 0;
    }
    // A sinc narrowed by a second sinc three times as wide, which brings it to zero at distance 3.
    case IM_LANCZOS: return t < 3 ? Sinc(t) * Sinc(t / 3) : 0;
    default: return t < 0.5 ? 1 : 0;
  }
}

bool KnownInterpolation(InterpolationMethod m) { return m == IM_NEAREST_NEIGHBOUR || KernelSupport(m) > 0; }
// Relies on the overflow values being consecutive from OM_COLOR to OM_MIRROR.
bool KnownOverflow(OverflowMethod m) { return m >= OM_COLOR && m <= OM_MIRROR; }

// The C++ remainder takes the sign of v, so a negative one is moved up: with n at 10, -1 gives 9.
long Wrap(long v, long n) {
  const long m = v % n;
  return m < 0 ? m + n : m;
}

// The picture and its mirror image form a period of 2n, and the edge pixel appears twice: with n
// at 10, -1 gives 0 and 10 gives 9.
long Reflect(long v, long n) {
  const long m = Wrap(v, 2 * n);
  return m >= n ? 2 * n - 1 - m : m;
}

}  // namespace

// Both images must have the same depth, and for palette images the same palette, because the raw
// index is copied. Alpha is written only if this image has a plane.
void CxImage::CopyPixel(const CxImage& src, long sx, long sy, long x, long y) {
  if (m_bpp == 24) {
    std::memcpy(Row(y) + 3 * x, src.Row(sy) + 3 * sx, 3);
  } else {
    RawSetIndex(x, y, src.RawIndex(sx, sy));
  }
  if (!m_alpha.empty()) m_alpha[size_t(y) * m_width + x] = src.AlphaGet(sx, sy);
}

// Takes the alpha from rgbReserved, so a caller must set that field to a meaningful value when an
// alpha plane exists.
void CxImage::PutColor(long x, long y, RGBQUAD c) {
  RawSetColor(x, y, c);
  if (!m_alpha.empty()) m_alpha[size_t(y) * m_width + x] = c.rgbReserved;
}

// Inside the picture the stored colour is returned. Outside, the overflow method maps the position
// back in or supplies a fixed colour.
RGBQUAD CxImage::OverflowColor(long x, long y, OverflowMethod overflow, RGBQUAD replacement) const {
  if (IsInside(x, y)) return RawColor(x, y);
  const long w = long(m_width), h = long(m_height);
  switch (overflow) {
    case OM_WRAP: return RawColor(Wrap(x, w), Wrap(y, h));
    case OM_REPEAT: return RawColor(std::clamp(x, 0L, w - 1), std::clamp(y, 0L, h - 1));
    case OM_MIRROR: return RawColor(Reflect(x, w), Reflect(y, h));
    case OM_TRANSPARENT: return kTransparentWhite;
    default: return replacement;
  }
}

// Interpolates at a fractional position, rows counted from the bottom, with whole numbers at pixel
// centres. The weights of columns and rows are computed separately and multiplied.
RGBQUAD CxImage::Sample(double x, double y, InterpolationMethod interpolation, OverflowMethod overflow,
                        RGBQUAD replacement) const {
  const int support = KernelSupport(interpolation);
  if (support == 0) return OverflowColor(long(std::floor(x + 0.5)), long(std::floor(y + 0.5)), overflow, replacement);
  const long x0 = long(std::floor(x)), y0 = long(std::floor(y));
  // Six entries suffice for the widest kernel, whose support of 3 needs three taps on each side.
  double wx[6], wy[6], sx = 0, sy = 0;
  for (int i = 0; i < 2 * support; ++i) {
    // The taps run from x0 - support + 1 to x0 + support. At x = 3.25 with support 2 these are
    // columns 2, 3, 4 and 5.
    wx[i] = KernelWeight(interpolation, x - double(x0 - support + 1 + i));
    wy[i] = KernelWeight(interpolation, y - double(y0 - support + 1 + i));
    sx += wx[i];
    sy += wy[i];
  }
  double acc[4] = {0, 0, 0, 0};
  for (int j = 0; j < 2 * support; ++j) {
    if (wy[j] == 0) continue;
    for (int i = 0; i < 2 * support; ++i) {
      if (wx[i] == 0) continue;
      const RGBQUAD c = OverflowColor(x0 - support + 1 + i, y0 - support + 1 + j, overflow, replacement);
      const double w = wx[i] * wy[j];
      acc[0] += w * c.rgbBlue;
      acc[1] += w * c.rgbGreen;
      acc[2] += w * c.rgbRed;
      acc[3] += w * c.rgbReserved;
    }
  }
  // Dividing by the weight sums keeps an even area at its exact level for kernels whose sampled
  // weights do not add up to 1.
  const double norm = (sx != 0 && sy != 0) ? 1.0 / (sx * sy) : 1.0;
  return RGBQUAD{Clamp8(int(std::lround(acc[0] * norm))), Clamp8(int(std::lround(acc[1] * norm))),
                 Clamp8(int(std::lround(acc[2] * norm))), Clamp8(int(std::lround(acc[3] * norm)))};
}

// ---- Mirrors and turns ----

bool CxImage::Mirror(bool mirrorSelection, bool mirrorAlpha) {
  if (!IsValid()) return false;
  CxImage out;
  if (!out.Copy(*this, true, false, false)) return false;
  const long w = long(m_width);
  for (long y = 0; y < long(m_height); ++y) {
    for (long x = 0; x < w; ++x) {
      if (m_bpp == 24) {
        std::memcpy(out.Row(y) + 3 * x, Row(y) + 3 * (w - 1 - x), 3);
      } else {
        out.RawSetIndex(x, y, RawIndex(w - 1 - x, y));
      }
    }
  }
  auto mirrorPlane = [&](std::vector<BYTE>& plane) {
    if (plane.empty()) return;
    for (DWORD y = 0; y < m_height; ++y)
      std::reverse(plane.begin() + long(y * m_width), plane.begin() + long((y + 1) * m_width));
  };
  if (mirrorAlpha) mirrorPlane(m_alpha);
  if (mirrorSelection) mirrorPlane(m_selection);
  // The planes were reversed in this image and are now moved to the result, so that Transfer
  // brings them back.
  out.m_alpha.swap(m_alpha);
  out.m_selection.swap(m_selection);
  Transfer(out);
  return true;
}

bool CxImage::Flip(bool flipSelection, bool flipAlpha) {
  if (!IsValid()) return false;
  std::vector<BYTE> tmp(m_stride);
  // Rows are exchanged in pairs from both ends, so with an odd height the middle row stays where
  // it is.
  for (DWORD y = 0; y < m_height / 2; ++y) {
    BYTE* a = Row(long(y));
    BYTE* b = Row(long(m_height - 1 - y));
    std::memcpy(tmp.data(), a, m_stride);
    std::memcpy(a, b, m_stride);
    std::memcpy(b, tmp.data(), m_stride);
  }
  auto flipPlane = [&](std::vector<BYTE>& plane) {
    if (plane.empty()) return;
    for (DWORD y = 0; y < m_height / 2; ++y) {
      std::swap_ranges(plane.begin() + long(y * m_width), plane.begin() + long((y + 1) * m_width),
                       plane.begin() + long((m_height - 1 - y) * m_width));
    }
  };
  if (flipAlpha) flipPlane(m_alpha);
  if (flipSelection) flipPlane(m_selection);
  return true;
}

bool CxImage::RotateLeft(CxImage* dest) { return RotateQuarter(true, dest); }
bool CxImage::RotateRight(CxImage* dest) { return RotateQuarter(false, dest); }

// Width and height change places while depth and palette stay, so no colour is altered. An alpha
// plane turns with the pixels.
bool CxImage::RotateQuarter(bool left, CxImage* dest) {
  if (!IsValid()) return false;
  CxImage out;
  if (!out.Create(m_height, m_width, m_bpp)) return false;
  if (m_colors) out.SetPalette(GetPalette(), m_colors);
  if (!m_alpha.empty() && !out.AlphaCreate()) return false;
  // Rows count from the bottom. Counter-clockwise on screen new (x, y) is old (y, H - 1 - x);
  // clockwise it is old (W - 1 - y, x).
  for (long y = 0; y < long(out.m_height); ++y) {
    for (long x = 0; x < long(out.m_width); ++x) {
      if (left) {
        // In a picture 3 high, the new pixel (0, 0) comes from old row 2, so the top left corner
        // lands at the bottom left.
        out.CopyPixel(*this, y, long(m_height) - 1 - x, x, y);
      } else {
        out.CopyPixel(*this, long(m_width) - 1 - y, x, x, y);
      }
    }
  }
  out.CopyAttributes(*this);
  return Deliver(out, dest);
}

// Turns the picture about its centre by working backwards: for each target pixel the source
// position is computed and sampled, which leaves no holes. A positive angle is clockwise.
bool CxImage::Rotate2(float angle, InterpolationMethod interpolation, OverflowMethod overflow,
                      const RGBQUAD* replacement, bool optimizeRightAngles, bool keepOriginalSize) {
  if (!IsValid() || !KnownInterpolation(interpolation) || !KnownOverflow(overflow) || !std::isfinite(angle))
    return false;
  double turns = std::fmod(double(angle), 360.0);
  // fmod keeps the sign of the angle, so -90 becomes 270 here.
  if (turns < 0) turns += 360.0;
  // Quarter turns are done by moving pixels, without sampling. They change the size, so they are
  // not used when the original size must be kept.
  if (optimizeRightAngles && !keepOriginalSize) {
    const double q = turns / 90.0;
    if (std::fabs(q - std::round(q)) < 1e-6) {
      // The remainder matters for angles just under 360, where the rounded quotient is 4 and must
      // count as no turn.
      switch (int(std::round(q)) % 4) {
        case 0: return true;
        case 1: return RotateRight();
        case 2: return Mirror(false, true) && Flip(false, true);
        default: return RotateLeft();
      }
    }
  }
  if (!MakeTrueColor()) return false;
  const double rad = turns * kPi / 180.0, c = std::cos(rad), s = std::sin(rad);
  long nw = long(m_width), nh = long(m_height);
  if (!keepOriginalSize) {
    // The new size is the box around the turned picture. The small subtraction absorbs rounding: a
    // picture 100 by 50 turned by 90 degrees should be 50 wide, yet a tiny leftover in the cosine
    // could lift it to 51.
    nw = long(std::ceil(std::fabs(m_width * c) + std::fabs(m_height * s) - 1e-6));
    nh = long(std::ceil(std::fabs(m_width * s) + std::fabs(m_height * c) - 1e-6));
    nw = std::clamp(nw, 1L, kMaxSide);
    nh = std::clamp(nh, 1L, kMaxSide);
  }
  // The caller's colour comes first, then the image's background if that was asked for, then
  // opaque black for OM_COLOR. Otherwise transparent white remains.
  RGBQUAD fill = kTransparentWhite;
  if (replacement) {
    fill = *replacement;
  } else if (overflow == OM_BACKGROUND && (m_bkgndColorSet || m_bkgndIndex >= 0)) {
    fill = GetOutsideColor();
  } else if (overflow == OM_COLOR) {
    fill = RGBQUAD{0, 0, 0, 255};
  }
  CxImage out;
  if (!out.Create(DWORD(nw), DWORD(nh), 24)) return false;
  // Transparent overflow needs an alpha plane even if the source had none, or the corners would
  // show as plain white.
  if ((!m_alpha.empty() || overflow == OM_TRANSPARENT) && !out.AlphaCreate()) return false;
  // Centres lie at half of size minus one, so pixel positions are symmetric about them.
  const double scx = (double(m_width) - 1) / 2, scy = (double(m_height) - 1) / 2;
  const double dcx = (double(nw) - 1) / 2, dcy = (double(nh) - 1) / 2;
  for (long y = 0; y < nh; ++y) {
    // Screen coordinates run downwards; a positive angle turns clockwise on screen.
    const double ty = (double(nh) - 1 - y) - dcy;
    for (long x = 0; x < nw; ++x) {
      const double tx = x - dcx;
      // This is the inverse turn. At 90 degrees it gives sx = ty + scx, so the top of the result
      // is read from the left side of the source.
      const double sx = c * tx + s * ty + scx;
      const double syDown = -s * tx + c * ty + scy;
      // Sample counts rows from the bottom, so the downward position is turned over first.
      out.PutColor(x, y, Sample(sx, double(m_height) - 1 - syDown, interpolation, overflow, fill));
    }
  }
  out.CopyAttributes(*this);
  Transfer(out);
  return true;
}

// ---- Crop and margins ----

bool CxImage::Crop(long left, long top, long right, long bottom, CxImage* dest) {
  if (!IsValid()) return false;
  left = std::max(left, 0L);
  top = std::max(top, 0L);
  right = std::min(right, long(m_width));
  bottom = std::min(bottom, long(m_height));
  if (right <= left || bottom <= top) return false;
  const long nw = right - left, nh = bottom - top;
  CxImage out;
  if (!out.Create(DWORD(nw), DWORD(nh), m_bpp)) return false;
  if (m_colors) out.SetPalette(GetPalette(), m_colors);
  if (!m_alpha.empty() && !out.AlphaCreate()) return false;
  if (!m_selection.empty() && !out.SelectionCreate()) return false;
  for (long y = 0; y < nh; ++y) {
    // With a height of 100 and bottom at 80, the lowest row of the result is stored row 20.
    const long sy = long(m_height) - bottom + y;  // kit rows count from the bottom
    for (long x = 0; x < nw; ++x) {
      out.CopyPixel(*this, left + x, sy, x, y);
      if (!m_selection.empty()) out.m_selection[size_t(y) * nw + x] = m_selection[size_t(sy) * m_width + left + x];
    }
  }
  out.CopyAttributes(*this);
  return Deliver(out, dest);
}

bool CxImage::Expand(long left, long top, long right, long bottom, RGBQUAD canvasColor, CxImage* dest) {
  if (!IsValid() || left < 0 || top < 0 || right < 0 || bottom < 0) return false;
  // Each margin is checked before the sums are formed, so that these cannot overflow.
  if (left > kMaxSide || top > kMaxSide || right > kMaxSide || bottom > kMaxSide) return false;
  const long nw = long(m_width) + left + right, nh = long(m_height) + top + bottom;
  if (nw > kMaxSide || nh > kMaxSide) return false;
  CxImage out;
  if (!out.Create(DWORD(nw), DWORD(nh), m_bpp)) return false;
  if (m_colors) out.SetPalette(GetPalette(), m_colors);
  if (!m_alpha.empty() && !out.AlphaCreate()) return false;
  RGBQUAD canvas = canvasColor;
  // The canvas is opaque whatever the caller left in rgbReserved.
  canvas.rgbReserved = 255;
  // The whole area is filled first and the picture is then copied over it.
  for (long y = 0; y < nh; ++y) {
    for (long x = 0; x < nw; ++x) out.PutColor(x, y, canvas);
  }
  for (long y = 0; y < long(m_height); ++y) {
    // Rows count from the bottom, so it is the bottom margin that shifts the picture upwards.
    for (long x = 0; x < long(m_width); ++x) out.CopyPixel(*this, x, y, x + left, y + bottom);
  }
  out.CopyAttributes(*this);
  return Deliver(out, dest);
}

// ---- Resampling ----

bool CxImage::Resample(long newWidth, long newHeight, int mode, CxImage* dest) {
  switch (mode) {
    case 0: return Resample2(newWidth, newHeight, IM_NEAREST_NEIGHBOUR, OM_REPEAT, dest);
    case 1: return Resample2(newWidth, newHeight, IM_BILINEAR, OM_REPEAT, dest);
    case 2: return Resample2(newWidth, newHeight, IM_BICUBIC, OM_REPEAT, dest);
    default: return false;
  }
}

// Nearest neighbour keeps depth and palette. The other methods go to true colour and filter the
// two directions separately, which costs the sum and not the product of the kernel widths.
bool CxImage::Resample2(long newWidth, long newHeight, InterpolationMethod interpolation, OverflowMethod overflow,
                        CxImage* dest, bool disableAveraging) {
  if (!IsValid() || newWidth < 1 || newHeight < 1 || newWidth > kMaxSide || newHeight > kMaxSide) return false;
  if (!KnownInterpolation(interpolation) || !KnownOverflow(overflow)) return false;
  if (dest) {
    CxImage work(*this);
    if (!work.Resample2(newWidth, newHeight, interpolation, overflow, nullptr, disableAveraging)) return false;
    dest->Transfer(work);
    return true;
  }
  // Source pixels per target pixel: above 1 when shrinking, below 1 when enlarging.
  const double xs = double(m_width) / newWidth, ys = double(m_height) / newHeight;
  CxImage out;
  if (interpolation == IM_NEAREST_NEIGHBOUR) {
    if (!out.Create(DWORD(newWidth), DWORD(newHeight), m_bpp)) return false;
    if (m_colors) out.SetPalette(GetPalette(), m_colors);
    if (!m_alpha.empty() && !out.AlphaCreate()) return false;
    for (long y = 0; y < newHeight; ++y) {
      // The centre of the target pixel picks the source row: going from 4 rows to 2 uses rows 1
      // and 3. The minimum protects against rounding past the last row.
      const long sy = std::min(long((y + 0.5) * ys), long(m_height) - 1);
      for (long x = 0; x < newWidth; ++x)
        out.CopyPixel(*this, std::min(long((x + 0.5) * xs), long(m_width) - 1), sy, x, y);
    }
  } else {
    if (!MakeTrueColor()) return false;
    const RGBQUAD fill = m_bkgndColorSet ? m_bkgndColor : kTransparentWhite;
    // Weights of one direction: for each target position, (source index or -1 outside, weight).
    struct Contribution {
      std::vector<std::pair<long, double>> taps;
      double total = 0;
    };
    auto contributions = [&](long n, long srcN, double scale) {
      std::vector<Contribution> list(static_cast<size_t>(n));
      // When shrinking, the kernel is stretched by the scale so that every source pixel
      // contributes. Without averaging it keeps its width and skips pixels at strong reductions.
      const double widen = (!disableAveraging && scale > 1) ? scale : 1;
      const double reach = KernelSupport(interpolation) * widen;
      for (long i = 0; i < n; ++i) {
        // Aligns pixel centres and not corners. Halving gives target 0 the centre 0.5; bilinear
        // then takes sources -1, 0, 1 and 2 with weights 0.25, 0.75, 0.75 and 0.25, a total of 2.
        const double centre = (i + 0.5) * scale - 0.5;
        for (long k = long(std::floor(centre - reach)) + 1; k <= long(std::ceil(centre + reach)); ++k) {
          const double w = KernelWeight(interpolation, (centre - k) / widen);
          if (w == 0) continue;
          long s = k;
          if (s < 0 || s >= srcN) {
            switch (overflow) {
              case OM_WRAP: s = Wrap(s, srcN); break;
              case OM_REPEAT: s = std::clamp(s, 0L, srcN - 1); break;
              case OM_MIRROR: s = Reflect(s, srcN); break;
              // The remaining methods use a fixed colour, marked by -1 and filled in by both
              // passes.
              default: s = -1; break;
            }
          }
          list[size_t(i)].taps.emplace_back(s, w);
          list[size_t(i)].total += w;
        }
      }
      return list;
    };
    const auto cx = contributions(newWidth, long(m_width), xs);
    const auto cy = contributions(newHeight, long(m_height), ys);
    // Rows first into a float picture of the new width, then the columns.
    std::vector<float> mid;
    try {
      // Holds new width by old height with four channels. Floats keep fractions and overshoot
      // between the passes, so rounding and clamping happen once at the end.
      mid.resize(size_t(newWidth) * m_height * 4);
    } catch (const std::bad_alloc&) {
      return false;
    }
    for (long y = 0; y < long(m_height); ++y) {
      for (long x = 0; x < newWidth; ++x) {
        double acc[4] = {0, 0, 0, 0};
        for (const auto& [s, w] : cx[size_t(x)].taps) {
          const RGBQUAD c = s < 0 ? (overflow == OM_TRANSPARENT ? kTransparentWhite : fill) : RawColor(s, y);
          acc[0] += w * c.rgbBlue;
          acc[1] += w * c.rgbGreen;
          acc[2] += w * c.rgbRed;
          acc[3] += w * c.rgbReserved;
        }
        // Dividing by the total removes the extra weight of a widened kernel.
        const double norm = cx[size_t(x)].total != 0 ? 1 / cx[size_t(x)].total : 1;
        float* m = &mid[(size_t(y) * newWidth + x) * 4];
        for (int c = 0; c < 4; ++c) m[c] = float(acc[c] * norm);
      }
    }
    if (!out.Create(DWORD(newWidth), DWORD(newHeight), 24)) return false;
    if ((!m_alpha.empty() || overflow == OM_TRANSPARENT) && !out.AlphaCreate()) return false;
    const RGBQUAD outside = overflow == OM_TRANSPARENT ? kTransparentWhite : fill;
    for (long y = 0; y < newHeight; ++y) {
      for (long x = 0; x < newWidth; ++x) {
        double acc[4] = {0, 0, 0, 0};
        for (const auto& [s, w] : cy[size_t(y)].taps) {
          if (s < 0) {
            acc[0] += w * outside.rgbBlue;
            acc[1] += w * outside.rgbGreen;
            acc[2] += w * outside.rgbRed;
            acc[3] += w * outside.rgbReserved;
            continue;
          }
          const float* m = &mid[(size_t(s) * newWidth + x) * 4];
          for (int c = 0; c < 4; ++c) acc[c] += w * m[c];
        }
        const double norm = cy[size_t(y)].total != 0 ? 1 / cy[size_t(y)].total : 1;
        out.PutColor(x, y,
                     RGBQUAD{Clamp8(int(std::lround(acc[0] * norm))), Clamp8(int(std::lround(acc[1] * norm))),
                             Clamp8(int(std::lround(acc[2] * norm))), Clamp8(int(std::lround(acc[3] * norm)))});
      }
    }
  }
  out.CopyAttributes(*this);
  Transfer(out);
  return true;
}

// Shrinks by averaging the block of source pixels under each target pixel, alpha included.
// Enlarging in either direction is refused.
bool CxImage::QIShrink(long newWidth, long newHeight, CxImage* dest) {
  if (!IsValid() || newWidth < 1 || newHeight < 1 || newWidth > long(m_width) || newHeight > long(m_height))
    return false;
  if (dest) {
    CxImage work(*this);
    if (!work.QIShrink(newWidth, newHeight, nullptr)) return false;
    dest->Transfer(work);
    return true;
  }
  CxImage out;
  if (!out.Create(DWORD(newWidth), DWORD(newHeight), 24)) return false;
  if (!m_alpha.empty() && !out.AlphaCreate()) return false;
  for (long y = 0; y < newHeight; ++y) {
    // The end of one block is the start of the next, so each source row is used once: 5 rows to 2
    // give rows 0-1 and 2-4. The maximum guarantees at least one row.
    const long y0 = y * long(m_height) / newHeight, y1 = std::max(y0 + 1, (y + 1) * long(m_height) / newHeight);
    for (long x = 0; x < newWidth; ++x) {
      const long x0 = x * long(m_width) / newWidth, x1 = std::max(x0 + 1, (x + 1) * long(m_width) / newWidth);
      long acc[4] = {0, 0, 0, 0}, n = 0;
      for (long sy = y0; sy < y1; ++sy) {
        for (long sx = x0; sx < x1; ++sx, ++n) {
          const RGBQUAD c = RawColor(sx, sy);
          acc[0] += c.rgbBlue;
          acc[1] += c.rgbGreen;
          acc[2] += c.rgbRed;
          acc[3] += c.rgbReserved;
        }
      }
      // Adding half the count before the division rounds to the nearest value.
      out.PutColor(x, y,
                   RGBQUAD{BYTE((acc[0] + n / 2) / n), BYTE((acc[1] + n / 2) / n), BYTE((acc[2] + n / 2) / n),
                           BYTE((acc[3] + n / 2) / n)});
    }
  }
  Transfer(out);
  return true;
}

// ---- Distortions ----

bool CxImage::Skew(float xgain, float ygain, long xpivot, long ypivot, bool interpolate) {
  if (!IsValid() || !std::isfinite(xgain) || !std::isfinite(ygain)) return false;
  if (interpolate && !MakeTrueColor()) return false;
  CxImage before(*this);
  if (!before.IsValid()) return false;
  for (long y = 0; y < long(m_height); ++y) {
    for (long x = 0; x < long(m_width); ++x) {
      // With xgain 0.5 a row 10 above the pivot reads 5 pixels further to the right.
      const double sx = x + double(xgain) * (double(y) - double(ypivot));
      const double sy = y + double(ygain) * (double(x) - double(xpivot));
      // Tested before the conversion to long, which is undefined for values out of range. The
      // negated form also catches NaN.
      const bool far = !(std::fabs(sx) < 1e9 && std::fabs(sy) < 1e9);  // far outside the picture
      if (interpolate) {
        PutColor(x, y, far ? kTransparentWhite : before.Sample(sx, sy, IM_BILINEAR, OM_TRANSPARENT, kTransparentWhite));
        continue;
      }
      if (far) {
        PutColor(x, y, before.GetOutsideColor());
        continue;
      }
      const long ix = long(sx), iy = long(sy);
      if (before.IsInside(ix, iy)) {
        CopyPixel(before, ix, iy, x, y);
      } else if (m_colors && m_bkgndIndex < 0) {
        CopyPixel(before, 0, 0, x, y);
      } else {
        PutColor(x, y, before.GetOutsideColor());
      }
    }
  }
  KeepUnselected(before);
  return true;
}

// Applies one of five distortions, chosen by type 0 to 4, to pixels closer to the centre than the
// radius. For each one a source position is computed and read from a copy.
bool CxImage::CircleTransform(int type, long rmax, float koeff) {
  if (!IsValid() || type < 0 || type > 4 || !std::isfinite(koeff)) return false;
  CxImage before(*this);
  if (!before.IsValid()) return false;
  const long w = long(m_width), h = long(m_height);
  const long xm = w / 2, ym = h / 2;
  // Without a positive rmax the distance from the centre to a corner is used.
  const long radius = rmax > 0 ? rmax : long(std::sqrt(double(xm) * xm + double(ym) * ym));
  // k divides the distance in type 2, so 0 is replaced by 1.
  const double k = koeff == 0 ? 1.0 : double(koeff);
  for (long y = 0; y < h; ++y) {
    for (long x = 0; x < w; ++x) {
      const double dx = double(xm - x), dy = double(ym - y);
      const double r = std::sqrt(dx * dx + dy * dy);
      // This position lies outside the picture, so pixels at or beyond the radius fall through to
      // the filling below.
      long u = -1, v = -1;
      if (r < double(radius)) {
        const double phi = std::atan2(dy, dx);
        double rr = r, angle = phi;
        switch (type) {
          // Reads nearer to the centre, which enlarges the middle: with radius 100, distance 50
          // reads at 25.
          case 0: rr = r * r / double(radius); break;
          // Reads farther out, which compresses the middle: with radius 100, distance 50 reads at
          // about 70.7.
          case 1: rr = std::sqrt(double(radius) * r); break;
          // The angle grows with the distance, which makes a swirl; a larger k makes it weaker.
          case 2: angle = phi + r / k; break;
          default: break;
        }
        if (type <= 2) {
          u = xm + TruncTolerant(rr * std::cos(angle));
          v = ym - TruncTolerant(rr * std::sin(angle));
        } else if (type == 3) {
          // The angle selects the column and the distance selects the row, so the picture is
          // wrapped around the centre.
          u = std::labs(long(TruncTolerant(phi * double(w) / (2 * kPi))));
          v = std::labs(long(TruncTolerant(double(h) * r / double(radius))));
        } else {
          // Shifts each strip of 32 columns by -16 to +15: column 40 reads column 32.
          u = x + (x % 32) - 16;
          v = y;
        }
      }
      if (before.IsInside(u, v)) {
        CopyPixel(before, u, v, x, y);
      } else if (m_bkgndIndex >= 0 || m_bkgndColorSet) {
        PutColor(x, y, before.GetOutsideColor());
      } else {
        CopyPixel(before, 0, 0, x, y);  // the first stored pixel
      }
    }
  }
  KeepUnselected(before);
  return true;
}

// Walks around a region of the target colour and paints its border pixels with the trace colour.
// Returns false when no pixel has that colour.
bool CxImage::Trace(RGBQUAD target, RGBQUAD trace) {
  if (!IsValid()) return false;
  // Tests read this copy, so pixels already painted still count as part of the region.
  const CxImage before(*this);
  if (!before.IsValid()) return false;
  auto isTarget = [&](long x, long y) {
    if (!before.IsInside(x, y)) return false;
    const RGBQUAD c = before.RawColor(x, y);
    return c.rgbRed == target.rgbRed && c.rgbGreen == target.rgbGreen && c.rgbBlue == target.rgbBlue;
  };
  long sx = -1, sy = -1;
  // The scan runs from the bottom row upwards and from left to right, so the pixel to the left of
  // the first hit cannot be a target. The walk depends on this.
  for (long y = 0; y < long(m_height) && sx < 0; ++y) {
    for (long x = 0; x < long(m_width); ++x) {
      if (isTarget(x, y)) {
        sx = x;
        sy = y;
        break;
      }
    }
  }
  if (sx < 0) return false;
  // The eight neighbours clockwise on screen, rows counted from the bottom.
  static constexpr int kDx[8] = {1, 1, 0, -1, -1, -1, 0, 1};
  // With rows counted upwards, a step of -1 goes down on screen, which makes increasing indices
  // turn clockwise.
  static constexpr int kDy[8] = {0, -1, -1, -1, 0, 1, 1, 1};
  auto directionOf = [](long dx, long dy) {
    for (int i = 0; i < 8; ++i) {
      if (kDx[i] == dx && kDy[i] == dy) return i;
    }
    return 0;
  };
  long px = sx, py = sy;
  int back = 4;  // the pixel to the left of the first one is outside the region
  PutColor(px, py, trace);
  // Each position can be entered with four values of back, because that is always a horizontal or
  // vertical direction. This bounds the number of different states and guarantees an end.
  const uint64_t maxSteps = 4ull * m_width * m_height + 8;
  for (uint64_t step = 0; step < maxSteps; ++step) {
    int found = -1;
    // The search starts just after a neighbour known to lie outside and turns clockwise, so the
    // first hit is the next border pixel.
    for (int i = 1; i <= 8; ++i) {
      const int d = (back + i) % 8;
      if (isTarget(px + kDx[d], py + kDy[d])) {
        found = d;
        break;
      }
    }
    if (found < 0) break;  // a single pixel
    // The neighbour before the hit is not a target, either because it was just tested or because
    // it is back itself.
    const int prev = (found + 7) % 8;
    const long nx = px + kDx[found], ny = py + kDy[found];
    // Expresses that outside pixel as seen from the new position. Moving right from a pixel with
    // the outside above right makes it direction 6, straight above.
    back = directionOf(px + kDx[prev] - nx, py + kDy[prev] - ny);
    px = nx;
    py = ny;
    // Reaching the first pixel again ends the walk; it was painted before the loop.
    if (px == sx && py == sy) break;
    PutColor(px, py, trace);
  }
  return true;
}
