// Clipping, rounding, dither, the byte packers and mu-law.
#include "MadPlayer/AudioDataManager.h"
#include "MadPlayer/PcmPack.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// One input to QuantizeRound with the result and the statistics it must leave behind, starting
// from zeroed statistics.
struct RoundCase {
  unsigned bits;
  mad_fixed_t sample;
  int32_t expected;
  uint32_t clipped;
  // Distance past the full-scale limit in mad_fixed_t units, measured after the rounding half step
  // is added.
  mad_fixed_t peakClipping;
  // Magnitude after the half step is added and the value clamped, not that of the raw input.
  mad_fixed_t peakSample;
};

class RoundTest : public testing::TestWithParam<RoundCase> {};

TEST_P(RoundTest, QuantisesAndKeepsStatistics) {
  const RoundCase& c = GetParam();
  AudioStats stats{};
  EXPECT_EQ(QuantizeRound(c.bits, c.sample, &stats), c.expected);
  EXPECT_EQ(stats.clippedSamples, c.clipped);
  EXPECT_EQ(stats.peakClipping, c.peakClipping);
  EXPECT_EQ(stats.peakSample, c.peakSample);
}

// Half a step is 0x1000 at 16 bits, 0x100000 at 8 and 0x10 at 24, which explains the peaks. For
// 1.0 at 16 bits, 0x10000000 + 0x1000 lies 4097 above the limit 0x0FFFFFFF. The two extreme inputs
// need care with overflow: 0x7FFFFFFF plus the half step no longer fits 32 bits, yet the excess
// must come out as 0x70001000.
INSTANTIATE_TEST_SUITE_P(
    Cases, RoundTest,
    testing::Values(RoundCase{16, 0x08000000, 16384, 0, 0, 0x08001000},           // 0.5
                    RoundCase{16, 0x10000000, 32767, 1, 4097, 0x0FFFFFFF},        // 1.0 clips
                    RoundCase{16, 0x18000000, 32767, 1, 0x08001001, 0x0FFFFFFF},  // 1.5
                    RoundCase{16, -0x10000000, -32768, 0, 0, 0x0FFFF000},         // -1.0 does not clip
                    RoundCase{8, 0x08000000, 64, 0, 0, 0x08100000},               // 0.5 at 8 bits
                    RoundCase{24, 0x08000000, 4194304, 0, 0, 0x08000010},         // 0.5 at 24 bits
                    RoundCase{16, 0x7FFFFFFF, 32767, 1, 0x70001000, 0x0FFFFFFF},  // libmad's largest value
                    RoundCase{16, static_cast<mad_fixed_t>(0x80000000), -32768, 1, 0x6FFFF000, 0x10000000}));

// Pins the exact output sequence, so a change to the generator or to the error feedback shows up
// even when the average level stays right.
TEST(PcmPack, DitherOfSilenceFromZeroStateFollowsTheGenerator) {
  DitherState state{};
  AudioStats stats{};
  const int32_t expected[8] = {1, -1, 1, -1, 0, 0, 0, 1};
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(QuantizeDither(16, 0, &state, &stats), expected[i]) << "sample " << i;
    if (i == 0) {
      // The first output was 1 for an input of 0, so the error is 0 - 8192, one whole 16-bit step.
      EXPECT_EQ(state.error[0], -8192);
      EXPECT_EQ(state.random, 1013904223u);
    }
  }
}

TEST(PcmPack, DitherClampsTheShapedSampleWhenClipping) {
  DitherState state{};
  AudioStats stats{};
  EXPECT_EQ(QuantizeDither(16, 0x7FFFFFFF, &state, &stats), 32767);
  EXPECT_EQ(stats.clippedSamples, 1u);
  // The error fed back is that of the clamped sample, not of libmad's overshoot.
  EXPECT_GT(state.error[0], -(1 << 13));
  // 1 << 13 is one 16-bit step. The input is almost 8.0, so an error taken from the unclamped
  // value would be far outside these bounds and would spoil the samples that follow.
  EXPECT_LT(state.error[0], 1 << 13);
}

TEST(PcmPack, DitherAveragesToTheTrueLevel) {
  // 100.25 steps of 16-bit output: rounding always gives 100, dither averages to the level.
  const mad_fixed_t sample = static_cast<mad_fixed_t>(100.25 * (1 << 13));
  DitherState state{};
  AudioStats stats{};
  double sum = 0;
  const int count = 8192;
  for (int i = 0; i < count; ++i) {
    // The same state is passed to each call; the carried error is what pulls the average towards
    // the level.
    const int32_t value = QuantizeDither(16, sample, &state, &stats);
    EXPECT_LE(std::abs(value - 100), 4) << i;
    sum += value;
  }
  // Plain rounding would miss by 0.25, so a tolerance of 0.05 tells the two apart.
  EXPECT_NEAR(sum / count, 100.25, 0.05);
  EXPECT_EQ(stats.clippedSamples, 0u);
}

TEST(PcmPack, LayoutsOfOneSample) {
  const mad_fixed_t half = 0x08000000;
  const mad_fixed_t zero = 0;
  AudioStats stats{};
  // The expected bytes also give the expected return value, which is a byte count. 0.5 is 0x4000
  // at 16 bits, so the little-endian form is 00 40, while unsigned 8-bit output puts silence at
  // 0x80.
  struct Layout {
    PcmPackFn pack;
    mad_fixed_t sample;
    std::vector<unsigned char> bytes;
  };
  const Layout layouts[] = {
      {PackPcmU8, zero, {0x80}},
      {PackPcmS8, half, {0x40}},
      {PackPcmS16LE, half, {0x00, 0x40}},
      {PackPcmS16BE, half, {0x40, 0x00}},
      {PackPcmS24LE, half, {0x00, 0x00, 0x40}},
      {PackPcmS24BE, half, {0x40, 0x00, 0x00}},
      {PackPcmS32LE, half, {0x00, 0x00, 0x00, 0x40}},
      {PackPcmS32BE, half, {0x40, 0x00, 0x00, 0x00}},
      {PackPcmMuLaw, half, {0x8F}},
  };
  for (const Layout& layout : layouts) {
    // The 0xEE filler makes a write beyond the sample visible in the byte right after it.
    unsigned char out[8] = {0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE};
    EXPECT_EQ(layout.pack(out, 1, &layout.sample, nullptr, Round, &stats), layout.bytes.size());
    EXPECT_EQ(std::vector<unsigned char>(out, out + layout.bytes.size()), layout.bytes);
    EXPECT_EQ(out[layout.bytes.size()], 0xEE) << "wrote past the sample";
  }
}

TEST(PcmPack, StereoInterleavesAndCountsBothChannels) {
  const mad_fixed_t left[2] = {0x08000000, 0};
  const mad_fixed_t right[2] = {-0x08000000, 0x04000000};
  unsigned char out[8];
  AudioStats stats{};
  // The count of 2 is per channel: 2 samples * 2 channels * 2 bytes = 8. In order, the values are
  // 0x4000, 0xC000, 0 and 0x2000.
  EXPECT_EQ(PackPcmS16LE(out, 2, left, right, Round, &stats), 8u);
  const unsigned char expected[8] = {0x00, 0x40, 0x00, 0xC0, 0x00, 0x00, 0x00, 0x20};
  EXPECT_EQ(0, std::memcmp(out, expected, 8));
}

TEST(PcmPack, UnknownModeWritesNothing) {
  const mad_fixed_t sample = 0x08000000;
  unsigned char out[4] = {0xAA, 0xAA, 0xAA, 0xAA};
  AudioStats stats{};
  for (PcmPackFn pack : {PackPcmU8, PackPcmS16LE, PackPcmS24BE, PackPcmS32LE, PackPcmMuLaw}) {
    // A mode the packers do not know must give a length of 0, so a caller that goes by the length
    // sends nothing on.
    EXPECT_EQ(pack(out, 1, &sample, nullptr, static_cast<AudioMode>(2), &stats), 0u);
    EXPECT_EQ(out[0], 0xAA);
  }
}

TEST(PcmPack, MuLawCodes) {
  struct Case {
    mad_fixed_t sample;
    unsigned char code;
  };
  // The top bit carries the sign, set for positive input: 0.5 is 0x8F and -0.5 is 0x0F.
  for (const Case& c : {Case{0, 0xFF}, Case{kPcmFullScaleMax, 0x80}, Case{kPcmFullScaleMin, 0x00},
                        Case{0x08000000, 0x8F}, Case{-0x08000000, 0x0F}}) {
    EXPECT_EQ(MuLawEncode(c.sample), c.code) << c.sample;
  }
  EXPECT_EQ(MuLawDecode(0xFF), 0);
  // The loudest code decodes to 32124 on the 16-bit scale (32124 * 8192 = 0x0FAF8000), a little
  // below full scale.
  EXPECT_EQ(MuLawDecode(0x80), 0x0FAF8000);
  EXPECT_EQ(MuLawDecode(0x00), -0x0FAF8000);
}

TEST(PcmPack, MuLawRoundTripIsMonotonic) {
  mad_fixed_t previous = MuLawDecode(MuLawEncode(kPcmFullScaleMin));
  for (mad_fixed_t s = kPcmFullScaleMin; s < kPcmFullScaleMax - 0x100000; s += 0x100000) {
    const mad_fixed_t decoded = MuLawDecode(MuLawEncode(s));
    // Neighbouring samples may share one of the 256 codes, so equal values are allowed.
    EXPECT_GE(decoded, previous);
    previous = decoded;
  }
}

TEST(PcmPack, MuLawDitherFeedsBackItsError) {
  DitherState state{};
  AudioStats stats{};
  const unsigned char code = MuLawDither(0x00123456, &state, &stats);
  // The state began at zero, so the error is simply the input less the level that the code stands
  // for.
  EXPECT_EQ(state.error[0], 0x00123456 - MuLawDecode(code));
}

TEST(PcmPack, ClassFormPacksLikeTheFunctions) {
  std::vector<mad_fixed_t> samples(64);
  // A ramp from -0.5 up to just under 0.5, so both signs are packed and nothing clips.
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<mad_fixed_t>(i * 0x00400000) - 0x08000000;
  unsigned char a[64 * 4], b[64 * 4];
  AudioStats statsA{}, statsB{};
  EXPECT_EQ(PackPcmS24LE(a, 64, samples.data(), nullptr, Round, &statsA),
            CAudioDataManager::PackPcmS24LE(b, 64, samples.data(), nullptr, Round, &statsB));
  // Only three bytes a sample are written; the rest of both buffers is uninitialised and must not
  // be compared.
  EXPECT_EQ(0, std::memcmp(a, b, 64 * 3));
  EXPECT_EQ(statsA.peakSample, statsB.peakSample);
  EXPECT_EQ(CAudioDataManager().Prepare(), 0);
}

TEST(PcmPack, NullStatisticsAreAllowed) {
  // 1.5 clips, so the code that would count the clipping also runs without statistics. The result
  // is 32767, stored as FF 7F.
  const mad_fixed_t sample = 0x18000000;
  unsigned char out[2];
  EXPECT_EQ(PackPcmS16LE(out, 1, &sample, nullptr, Dither, nullptr), 2u);
  EXPECT_EQ(out[0], 0xFF);
  EXPECT_EQ(out[1], 0x7F);
}

}  // namespace
