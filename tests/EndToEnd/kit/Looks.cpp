#include "tests/EndToEnd/kit/Looks.h"

#include <gtest/gtest.h>

#include <cmath>

namespace e2e {

namespace {

constexpr double kFrame = 1.0 / 25;

}  // namespace

double ShareNear(const std::vector<uint32_t>& pixels, uint32_t colour) {
  if (pixels.empty()) return 0;
  size_t n = 0;
  for (uint32_t px : pixels) n += ColourDistance(px & 0xFFFFFF, colour) <= 30;
  return static_cast<double>(n) / static_cast<double>(pixels.size());
}

std::vector<double> FlashTimes(const std::vector<FrameLevel>& frames) {
  std::vector<double> times;
  bool bright = false;
  for (const FrameLevel& f : frames) {
    if (f.level > 128 && !bright) times.push_back(f.time);
    bright = f.level > 128;
  }
  return times;
}

void ExpectFlashesWithTheirTones(const std::string& file, const std::vector<double>& at) {
  const std::vector<double> flashes = FlashTimes(ReadFrameLevels(file));
  const PcmSound sound = ReadSound(file);
  ASSERT_GT(sound.sampleRate, 0) << "the file has no sound";
  ASSERT_EQ(flashes.size(), at.size()) << ::testing::PrintToString(flashes);
  for (size_t k = 0; k < at.size(); ++k) {
    SCOPED_TRACE("flash " + std::to_string(k));
    const double tone = sound.FirstLoud(0.3f, at[k] - 0.5 - sound.startSeconds);
    ASSERT_GT(tone, 0) << "no tone near " << at[k] << " s";
    EXPECT_NEAR(flashes[k], at[k], kFrame + 0.01) << "the flash is not where the project has it";
    EXPECT_NEAR(tone, at[k], kFrame + 0.01) << "the tone is not where the project has it";
    EXPECT_LE(std::fabs(flashes[k] - tone), kFrame + 0.001) << "flash " << flashes[k] << " s, tone " << tone << " s";
  }
}

}  // namespace e2e
