// The row wave and the curtain (column) wave work out the shift of each row or column once before
// the first pixel, and the displacements' read along a whole row or column mixes two pixels rather
// than four. Each must give exactly the pixels of the filter that worked the shift out at every
// pixel and mixed four, kept here as the reference; the ripple and the tile reflection read
// between rows and columns as well.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "ImagingTestSupport.h"
#include "platform/imaging/ColorMath.h"
#include "platform/imaging/ImageEffect.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// ---- The reference filters: the shift worked out at every pixel, and every read mixing four
// pixels, as they were ----

void ReferenceSample(const FCObjImage& source, double x, double y, BYTE* out) {
  const int w = source.Width(), h = source.Height();
  // A point that rounding has pushed a hair past the edge still counts as inside, up to 1e-9 of a
  // pixel. The test is written as a negated "inside", so a NaN coordinate fails it too and takes
  // the outside colour, white with alpha 0, instead of reaching the int conversion below.
  constexpr double kSlack = 1e-9;
  if (!(x >= -kSlack && y >= -kSlack && x <= w - 1 + kSlack && y <= h - 1 + kSlack)) {
    out[0] = out[1] = out[2] = 255;
    out[3] = 0;
    return;
  }
  x = std::clamp(x, 0.0, double(w - 1));
  y = std::clamp(y, 0.0, double(h - 1));
  const int x0 = int(x), y0 = int(y);
  // On the last column or row the second neighbour is the first one again, so the read stays
  // within the picture and a 1x1 source mixes its single pixel with itself.
  const int x1 = std::min(x0 + 1, w - 1), y1 = std::min(y0 + 1, h - 1);
  const double fx = x - x0, fy = y - y0;
  const BYTE* p00 = source.GetBits(x0, y0);
  const BYTE* p10 = source.GetBits(x1, y0);
  const BYTE* p01 = source.GetBits(x0, y1);
  const BYTE* p11 = source.GetBits(x1, y1);
  for (int c = 0; c < 4; ++c) {
    const double top = p00[c] + (p10[c] - p00[c]) * fx;
    const double bottom = p01[c] + (p11[c] - p01[c]) * fx;
    out[c] = imaging::Clamp8(int(top + (bottom - top) * fy + 0.5));
  }
}

// Shifts row y sideways by an amount that depends on y alone and wraps round the width. Both
// parameters are raised to at least 1, which keeps the division and the remainder by the
// wavelength defined.
class ReferenceWave : public FCEffectDisplace {
 public:
  ReferenceWave(int wavelength, int amplitude, bool sine)
      : m_wavelength(std::max(wavelength, 1)), m_amplitude(std::max(amplitude, 1)), m_sine(sine) {}
  void ProcessPixel(FCObjImage& img, int x, int y, BYTE* pixel) override {
    double shift;
    if (m_sine) {
      shift = m_amplitude * std::sin(2 * kPi * y / m_wavelength);
    } else {
      // A triangle wave: the fraction of the period is stretched to -2..2, folded by fabs and
      // lowered to -1..1. With wavelength 20 and amplitude 20, row 0 gives 20, row 5 gives 0 and
      // row 10 gives -20.
      shift = std::floor((std::fabs(double(y % m_wavelength) / m_wavelength * 4 - 2) - 1) * m_amplitude);
    }
    const int w = img.Width();
    // Adding w keeps moderate left shifts positive: x = 3, shift = -10, w = 320 reads column 313.
    // fmod keeps the sign of its first argument, so a larger negative shift can stay below zero
    // and is clamped to column 0. Results between w - 1 and w are clamped as well, so the last
    // column is not mixed with the first.
    const double sx = std::clamp(std::fmod(x + w + shift, double(w)), 0.0, double(w - 1));
    ReferenceSample(m_source, sx, y, pixel);
  }

 private:
  int m_wavelength, m_amplitude;
  bool m_sine;
};

class ReferenceColumnWave : public FCEffectDisplace {
 public:
  ReferenceColumnWave(int swing, int frequency)
      : m_swing(std::clamp(swing, 0, 100)), m_frequency(std::max(frequency, 0)) {}
  // Clears the top rows of m_source, the picture ProcessPixel reads from, so reads landing there
  // give zero in all four channels.
  void OnBeforeProcess(FCObjImage& img) override {
    FCEffectDisplace::OnBeforeProcess(img);
    // At full swing the amplitude is three quarters of the height. A swing of 20 on 181 rows gives
    // 27.15, so 27 rows are cleared.
    m_amplitude = double(img.Height()) * m_swing * 75 / 100 / 100;
    const int cleared = std::min(int(m_amplitude), m_source.Height());
    for (int y = 0; y < cleared; ++y) std::memset(m_source.GetBits(y), 0, size_t(m_source.GetPitch()));
  }
  void ProcessPixel(FCObjImage& img, int x, int y, BYTE* pixel) override {
    // The shift runs from 0 to the amplitude, so the read lies between y and y + amplitude; below
    // the last row ReferenceSample returns transparent white. At frequency 20 the angle covers 2
    // pi across the width, one whole wave.
    const double shift = (1 - std::cos(x * (m_frequency * kPi / 10) / img.Width())) * m_amplitude / 2;
    ReferenceSample(m_source, x, y + m_amplitude - shift, pixel);
  }

 private:
  int m_swing, m_frequency;
  double m_amplitude = 0;
};

class ReferenceRipple : public FCEffectDisplace {
 public:
  ReferenceRipple(int wavelength, int amplitude, double phase)
      : m_wavelength(2 * std::max(wavelength, 1)), m_amplitude(std::max(amplitude, 1)), m_phase(phase) {}
  void ProcessPixel(FCObjImage& img, int x, int y, BYTE* pixel) override {
    const double w = img.Width(), h = img.Height();
    // Stretches the shorter axis so that the rings follow the picture's proportions. At 320x181 ky
    // is about 1.77, which takes the 90.5 rows above the centre to 160, the same as half the
    // width.
    const double kx = w < h ? h / w : 1, ky = w > h ? w / h : 1;
    const double dx = (x - w / 2) * kx, dy = (y - h / 2) * ky;
    const double r = std::sqrt(dx * dx + dy * dy);
    // The same offset is added to both stretched axes, then the stretch is divided out again.
    // Clamping the result makes reads beyond the border repeat the edge pixels rather than return
    // transparent white.
    const double t = m_amplitude * std::sin(2 * kPi * r / m_wavelength + m_phase);
    ReferenceSample(m_source, std::clamp((t + dx) / kx + w / 2, 0.0, w - 1),
                    std::clamp((t + dy) / ky + h / 2, 0.0, h - 1), pixel);
  }

 private:
  int m_wavelength, m_amplitude;
  double m_phase;
};

class ReferenceTileReflection : public FCEffectDisplace {
 public:
  ReferenceTileReflection(int squareSize, int curvature, int angle) : m_size(std::clamp(squareSize, 2, 200)) {
    curvature = std::clamp(curvature, -20, 20);
    // Zero curvature is replaced by 1, so the filter bends the picture at least slightly; the
    // scaled value lies between -1 and 1.
    if (curvature == 0) curvature = 1;
    m_curvature = curvature / 20.0;
    const double rad = std::clamp(angle, -45, 45) * kPi / 180;
    m_cos = std::cos(rad);
    m_sin = std::sin(rad);
  }
  void ProcessPixel(FCObjImage& img, int x, int y, BYTE* pixel) override {
    const double cx = img.Width() / 2.0, cy = img.Height() / 2.0, half = m_size / 2.0;
    const double dx = x - cx, dy = y - cy;
    const double u = dx * m_cos + dy * m_sin, v = -dx * m_sin + dy * m_cos;
    // Centre of the tile that holds the point, in the turned axes. floor keeps tiles the same size
    // left of the centre: with size 20, u = -3 falls in tile -1, whose centre is -10.
    const double tu = std::floor(u / m_size) * m_size + half, tv = std::floor(v / m_size) * m_size + half;
    const double ou = u - tu, ov = v - tv;
    // The scale is 1 at a tile's corners and 1 - m_curvature / 2 at its centre, so curvature 20
    // halves small offsets from the centre.
    const double f = 1 - m_curvature / 2 * (1 - (ou * ou + ov * ov) / (2 * half * half));
    const double su = tu + ou * f, sv = tv + ov * f;
    const double sx = su * m_cos - sv * m_sin + cx, sy = su * m_sin + sv * m_cos + cy;
    ReferenceSample(m_source, std::clamp(sx, 0.0, double(img.Width() - 1)),
                    std::clamp(sy, 0.0, double(img.Height() - 1)), pixel);
  }

 private:
  int m_size;
  double m_curvature, m_cos = 1, m_sin = 0;
};

// The multipliers differ by channel and direction, so a read from a wrong neighbour or a wrong mix
// is likely to show. Alpha varies too, within 128 to 255.
FCObjImage Picture(int w, int h) {
  return MakeObj(w, h, [](int x, int y) {
    return Rgb((x * 37 + y * 11) & 255, (x * 5 + y * 53) & 255, (x * y * 7 + 3) & 255, 128 + ((x * 3 + y) & 127));
  });
}

// Compares all four bytes, alpha included, and names the first differing pixel in row order. An
// empty result means the pictures are equal.
std::string FirstDifference(const FCObjImage& a, const FCObjImage& b) {
  if (a.Width() != b.Width() || a.Height() != b.Height()) return "sizes differ";
  for (int y = 0; y < a.Height(); ++y) {
    for (int x = 0; x < a.Width(); ++x) {
      if (std::memcmp(a.GetBits(x, y), b.GetBits(x, y), 4) != 0)
        return "pixel " + std::to_string(x) + "," + std::to_string(y);
    }
  }
  return "";
}

const int kSizes[][2] = {{1, 1}, {2, 5}, {67, 45}, {320, 181}};

}  // namespace

TEST(WaveTables, RowWaveGivesThePixelsOfItsReference) {
  // The negative pair is raised to 1 and 1, and the huge amplitudes give shifts far beyond the
  // width, which exercise the wrap and the clamp.
  const int cases[][3] = {{30, 10, 1}, {20, 20, 1}, {20, 20, 0},           {1, 1, 1},         {1, 1, 0},
                          {7, 300, 0}, {-5, -5, 1}, {1000000, 1000000, 1}, {3, 2147483647, 0}};
  for (const auto& c : cases) {
    for (const auto& size : kSizes) {
      FCObjImage fast = Picture(size[0], size[1]), slow = Picture(size[0], size[1]);
      FCEffectWave a(c[0], c[1], c[2] != 0);
      ReferenceWave b(c[0], c[1], c[2] != 0);
      fast.ApplyEffect(a);
      slow.ApplyEffect(b);
      EXPECT_EQ(FirstDifference(fast, slow), "")
          << c[0] << " " << c[1] << " " << c[2] << " on " << size[0] << "x" << size[1];
    }
  }
}

TEST(WaveTables, CurtainWaveGivesThePixelsOfItsReference) {
  // Swing 0 leaves pixels where they are, frequency 0 moves all columns alike, and the negative
  // pair becomes 0 and 0.
  const int cases[][2] = {{20, 20}, {0, 20}, {100, 0}, {100, 1000000}, {-3, -3}, {55, 7}};
  for (const auto& c : cases) {
    for (const auto& size : kSizes) {
      FCObjImage fast = Picture(size[0], size[1]), slow = Picture(size[0], size[1]);
      FCEffectColumnWave a(c[0], c[1]);
      ReferenceColumnWave b(c[0], c[1]);
      fast.ApplyEffect(a);
      slow.ApplyEffect(b);
      EXPECT_EQ(FirstDifference(fast, slow), "") << c[0] << " " << c[1] << " on " << size[0] << "x" << size[1];
    }
  }
}

// One filter applied to pictures of two sizes in turn works out its shifts for each.
TEST(WaveTables, AFilterUsedTwiceFollowsThePictureSize) {
  // The filters live outside the loop on purpose. The second picture has more rows and fewer
  // columns than the first, so shifts kept from the first would not fit it.
  FCEffectWave wave(13, 9, true);
  FCEffectColumnWave curtain(40, 13);
  ReferenceWave waveRef(13, 9, true);
  ReferenceColumnWave curtainRef(40, 13);
  for (const auto& size : {std::pair{90, 30}, std::pair{31, 77}}) {
    FCObjImage fast = Picture(size.first, size.second), slow = Picture(size.first, size.second);
    fast.ApplyEffect(wave);
    fast.ApplyEffect(curtain);
    slow.ApplyEffect(waveRef);
    slow.ApplyEffect(curtainRef);
    EXPECT_EQ(FirstDifference(fast, slow), "") << size.first << "x" << size.second;
  }
}

// The other displacements read between rows and columns as well as on them.
TEST(WaveTables, RippleAndTileReflectionGiveThePixelsOfTheirReferences) {
  struct Case {
    const char* name;
    // Factories rather than objects, so each picture gets a new filter and nothing carries over
    // between sizes.
    std::function<std::unique_ptr<FCImageEffect>()> fast, slow;
  };
  const Case cases[] = {
      {"ripple", [] { return std::make_unique<FCEffectRipple>(10, 20, 0.0); },
       [] { return std::make_unique<ReferenceRipple>(10, 20, 0.0); }},
      {"ripple with phase", [] { return std::make_unique<FCEffectRipple>(20, 20, 0.01); },
       [] { return std::make_unique<ReferenceRipple>(20, 20, 0.01); }},
      {"tile", [] { return std::make_unique<FCEffectTileReflection>(20, 20, 45); },
       [] { return std::make_unique<ReferenceTileReflection>(20, 20, 45); }},
      {"square tile", [] { return std::make_unique<FCEffectTileReflection>(8, 5, 0); },
       [] { return std::make_unique<ReferenceTileReflection>(8, 5, 0); }},
  };
  for (const Case& c : cases) {
    for (const auto& size : kSizes) {
      FCObjImage a = Picture(size[0], size[1]), b = Picture(size[0], size[1]);
      // The temporary pointer lives until the end of the statement, so the filter outlasts its
      // use.
      a.ApplyEffect(*c.fast());
      b.ApplyEffect(*c.slow());
      EXPECT_EQ(FirstDifference(a, b), "") << c.name << " on " << size[0] << "x" << size[1];
    }
  }
}
