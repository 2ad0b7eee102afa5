// The row wave and the curtain (column) wave work out the shift of each row or column once before
// the first pixel. Each must give exactly the pixels of the filter that worked it out at every
// pixel, kept here as the reference.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>

#include "ImagingTestSupport.h"
#include "platform/imaging/ImageEffect.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// ---- The reference filters: the shift worked out at every pixel, as it was ----

class ReferenceWave : public FCEffectDisplace {
 public:
  ReferenceWave(int wavelength, int amplitude, bool sine)
      : m_wavelength(std::max(wavelength, 1)), m_amplitude(std::max(amplitude, 1)), m_sine(sine) {}
  void ProcessPixel(FCObjImage& img, int x, int y, BYTE* pixel) override {
    double shift;
    if (m_sine) {
      shift = m_amplitude * std::sin(2 * kPi * y / m_wavelength);
    } else {
      shift = std::floor((std::fabs(double(y % m_wavelength) / m_wavelength * 4 - 2) - 1) * m_amplitude);
    }
    const int w = img.Width();
    const double sx = std::clamp(std::fmod(x + w + shift, double(w)), 0.0, double(w - 1));
    Sample(sx, y, pixel);
  }

 private:
  int m_wavelength, m_amplitude;
  bool m_sine;
};

class ReferenceColumnWave : public FCEffectDisplace {
 public:
  ReferenceColumnWave(int swing, int frequency)
      : m_swing(std::clamp(swing, 0, 100)), m_frequency(std::max(frequency, 0)) {}
  void OnBeforeProcess(FCObjImage& img) override {
    FCEffectDisplace::OnBeforeProcess(img);
    m_amplitude = double(img.Height()) * m_swing * 75 / 100 / 100;
    const int cleared = std::min(int(m_amplitude), m_source.Height());
    for (int y = 0; y < cleared; ++y) std::memset(m_source.GetBits(y), 0, size_t(m_source.GetPitch()));
  }
  void ProcessPixel(FCObjImage& img, int x, int y, BYTE* pixel) override {
    const double shift = (1 - std::cos(x * (m_frequency * kPi / 10) / img.Width())) * m_amplitude / 2;
    Sample(x, y + m_amplitude - shift, pixel);
  }

 private:
  int m_swing, m_frequency;
  double m_amplitude = 0;
};

FCObjImage Picture(int w, int h) {
  return MakeObj(w, h, [](int x, int y) {
    return Rgb((x * 37 + y * 11) & 255, (x * 5 + y * 53) & 255, (x * y * 7 + 3) & 255, 128 + ((x * 3 + y) & 127));
  });
}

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
