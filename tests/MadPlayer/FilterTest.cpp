// Frame filters, Replay Gain values and the resampler.
#include "MadPlayer/Filter.h"
#include "MadPlayer/MadplayPlayer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Shared by Stop and Count and never reset by them, so a test that reads it has to set it to zero
// before it runs a chain.
int g_calls = 0;
int Stop(void*, struct mad_frame*) {
  ++g_calls;
  return MAD_FLOW_STOP;
}
int Count(void*, struct mad_frame*) {
  ++g_calls;
  return MAD_FLOW_CONTINUE;
}

// Fills each of the 36 slots and 32 subbands of a channel with one value, so a test can read any
// cell and know what went in. The frame is never decoded, and libmad allocates the overlap buffer
// only while decoding layer III, so returning it by value without mad_frame_finish leaks nothing.
struct mad_frame StereoFrame(mad_fixed_t left, mad_fixed_t right) {
  struct mad_frame frame;
  mad_frame_init(&frame);
  frame.header.layer = MAD_LAYER_III;
  frame.header.mode = MAD_MODE_STEREO;
  frame.header.samplerate = 44100;
  // 36 slots of 32 samples make 1152 samples, about 26 ms at 44100 Hz. The fade tests depend on
  // this length agreeing with the slot count.
  mad_timer_set(&frame.header.duration, 0, 1152, 44100);
  for (int s = 0; s < 36; ++s)
    for (int sb = 0; sb < 32; ++sb) {
      frame.sbsample[0][s][sb] = left;
      frame.sbsample[1][s][sb] = right;
    }
  return frame;
}

TEST(Filter, ChainStopsAtTheFirstResultOtherThanContinue) {
  g_calls = 0;
  // The third argument is the rest of the chain, so the node made last runs first. The run order
  // is Count, Stop, Count: the first two raise g_calls to 2, and the Count made here is never
  // reached.
  FilterNode* chain = FilterNew(Count, nullptr, nullptr);
  chain = FilterNew(Stop, nullptr, chain);
  chain = FilterNew(Count, nullptr, chain);
  struct mad_frame frame = StereoFrame(0, 0);
  EXPECT_EQ(FilterRun(chain, &frame), MAD_FLOW_STOP);
  EXPECT_EQ(g_calls, 2);
  FilterFreeChain(chain);

  // This node lives on the stack, so a chain may mix it with allocated nodes, and FilterFreeChain
  // must not release its memory.
  FilterNode fixed;
  FilterInit(&fixed, Count, nullptr, nullptr);
  EXPECT_EQ(fixed.flags, 0);
  FilterNode* head = FilterNew(Count, nullptr, &fixed);
  FilterFreeChain(head);  // frees the allocated node, unlinks the other
  EXPECT_EQ(fixed.next, nullptr);
}

TEST(Filter, GainScalesEverySubbandSample) {
  struct mad_frame frame = StereoFrame(0x04000000, -0x02000000);
  // libmad's fixed point has 28 fraction bits and MAD_F_ONE is 0x10000000, so this is 0.5. The
  // left sample 0x04000000 (0.25) becomes 0x02000000, and the negative right sample halves the
  // same way.
  mad_fixed_t half = 0x08000000;
  EXPECT_EQ(GainFilter(&half, &frame), 0);
  // The last slot and subband of one channel and the first of the other show that the loops reach
  // both ends.
  EXPECT_EQ(frame.sbsample[0][35][31], 0x02000000);
  EXPECT_EQ(frame.sbsample[1][0][0], -0x01000000);

  // Unity gain has to give back even the tiny value 3, which a multiply that drops low bits before
  // multiplying would turn into 0.
  mad_fixed_t one = MAD_F_ONE;
  struct mad_frame untouched = StereoFrame(0x04000000, 3);
  EXPECT_EQ(GainFilter(&one, &untouched), 0);
  EXPECT_EQ(untouched.sbsample[1][5][5], 3);
}

TEST(Filter, MonoMixesTowardZeroAndMarksTheFrame) {
  // The sum is -1, and -1 / 2 truncates to 0. A right shift would give -1, and so would halving
  // each channel first, as 1 + -2.
  struct mad_frame frame = StereoFrame(3, -4);
  EXPECT_EQ(MonoFilter(nullptr, &frame), 0);
  EXPECT_EQ(frame.sbsample[0][0][0], 0);
  EXPECT_EQ(frame.header.mode, MAD_MODE_SINGLE_CHANNEL);

  // A frame already marked as single channel keeps its left sample. Mixing in the unused right one
  // would give (5 + 9) / 2 = 7.
  struct mad_frame single = StereoFrame(5, 9);
  single.header.mode = MAD_MODE_SINGLE_CHANNEL;
  EXPECT_EQ(MonoFilter(nullptr, &single), 0);
  EXPECT_EQ(single.sbsample[0][0][0], 5);
}

TEST(Filter, FadeInStartsSilentAndRisesPerSlot) {
  MadplayPlayer player;
  MadplayPlayerInit(&player);
  mad_timer_set(&player.fadeIn, 5, 0, 0);
  struct mad_frame frame = StereoFrame(MAD_F_ONE / 2, MAD_F_ONE / 2);
  EXPECT_EQ(FadeInFilter(&player, &frame), 0);
  // Five seconds hold 5 * 44100 / 32 = 6890 whole slots, so the gain grows by MAD_F_ONE / 6890 =
  // 38960 per slot. Slot 0 is multiplied by zero, slot 1 by one step and slot 35 by 35 steps, with
  // the same factor for both channels and all subbands of a slot.
  const mad_fixed_t step = MAD_F_ONE / 6890;
  EXPECT_EQ(frame.sbsample[0][0][0], 0);
  EXPECT_EQ(frame.sbsample[1][1][7], FixedMul(MAD_F_ONE / 2, step));
  EXPECT_EQ(frame.sbsample[0][35][0], FixedMul(MAD_F_ONE / 2, 35 * step));

  // After the fade nothing changes.
  mad_timer_set(&player.stats.playTimer, 6, 0, 0);
  // The play timer is now at 6 s, past the 5 s fade, so the filter must pass samples through
  // unscaled.
  struct mad_frame later = StereoFrame(123, 456);
  EXPECT_EQ(FadeInFilter(&player, &later), 0);
  EXPECT_EQ(later.sbsample[0][10][10], 123);
}

TEST(Filter, FadeInEndingInsideAFrameLeavesTheRest) {
  MadplayPlayer player;
  MadplayPlayerInit(&player);
  // The fade ends half way through the frame: 576 of its 1152 samples.
  mad_timer_set(&player.fadeIn, 0, 1152 * 3 / 2, 44100);
  // One frame has been played, which leaves 1728 - 1152 = 576 samples of fade, or 18 slots. Slot
  // 17 is the last one scaled, at 53 of 54 steps (about 981 of 1000), and slot 18 is the first at
  // full level.
  mad_timer_set(&player.stats.playTimer, 0, 1152, 44100);
  struct mad_frame frame = StereoFrame(1000, 1000);
  EXPECT_EQ(FadeInFilter(&player, &frame), 0);
  EXPECT_LT(frame.sbsample[0][17][0], 1000);
  EXPECT_EQ(frame.sbsample[0][18][0], 1000);
}

TEST(Filter, FadeShorterThanOneSlotIsNoFade) {
  MadplayPlayer player;
  MadplayPlayerInit(&player);
  // Ten samples are less than one 32-sample slot, so the fade has zero whole slots. It has to be
  // skipped: there is no slot count to divide by, and slot 0 would otherwise be silenced.
  mad_timer_set(&player.fadeIn, 0, 10, 44100);
  struct mad_frame frame = StereoFrame(1000, 1000);
  EXPECT_EQ(FadeInFilter(&player, &frame), 0);
  EXPECT_EQ(frame.sbsample[0][0][0], 1000);
}

TEST(Filter, StoredReplayGain) {
  struct Case {
    unsigned char bytes[2];
    int32_t name;
    int32_t originator;
    int16_t adjustment;
    const char* originatorName;
  };
  // The 16 bits are 3 for the name, 3 for the originator, 1 for the sign and 9 for the size.
  // 0x2C0C splits into 001, 011, 0 and 12; 0x2E0C differs only in the sign bit and gives -12. The
  // sign is separate, not two's complement, so 0x5FFF is -511. Originator 0 has no name and yields
  // null.
  const Case cases[] = {{{0x2C, 0x0C}, 1, 3, 12, "automatic"},
                        {{0x2E, 0x0C}, 1, 3, -12, "automatic"},
                        {{0x44, 0x05}, 2, 1, 5, "preset"},
                        {{0x00, 0x00}, 0, 0, 0, nullptr},
                        {{0x5F, 0xFF}, 2, 7, -511, "other"}};
  for (const Case& c : cases) {
    struct mad_bitptr ptr;
    mad_bit_init(&ptr, c.bytes);
    ReplayGain gain;
    ReplayGainParse(&gain, &ptr);
    EXPECT_EQ(gain.name, c.name);
    EXPECT_EQ(gain.originator, c.originator);
    EXPECT_EQ(gain.adjustment, c.adjustment);
    if (c.originatorName == nullptr) {
      EXPECT_EQ(ReplayGainOriginatorName(&gain), nullptr);
    } else {
      EXPECT_STREQ(ReplayGainOriginatorName(&gain), c.originatorName);
    }
  }
}

TEST(Filter, ResampleRatios) {
  struct Case {
    unsigned from;
    unsigned to;
    int result;
  };
  // The rates may differ by a factor of at most 6 either way. 48000 to 8000 is exactly 6 and
  // passes, while 7999 or 48001 on the far side goes just beyond it. A zero rate is refused as
  // well.
  for (const Case& c : {Case{48000, 8000, 0}, Case{48000, 7999, -1}, Case{44100, 0, -1}, Case{44100, 48000, 0},
                        Case{8000, 48000, 0}, Case{8000, 48001, -1}, Case{44100, 44100, 0}}) {
    ResampleState state;
    EXPECT_EQ(ResampleInit(&state, c.from, c.to), c.result) << c.from << " to " << c.to;
  }
}

TEST(Filter, ResampleEqualRatesCopies) {
  ResampleState state;
  ASSERT_EQ(ResampleInit(&state, 44100, 44100), 0);
  std::vector<mad_fixed_t> in(1152), out(1152);
  for (size_t i = 0; i < in.size(); ++i) in[i] = static_cast<mad_fixed_t>(i * 1000);
  EXPECT_EQ(ResampleBlock(&state, 1152, in.data(), out.data()), 1152u);
  EXPECT_EQ(in, out);
}

TEST(Filter, ResampleHalvingTakesEverySecondSample) {
  ResampleState state;
  ASSERT_EQ(ResampleInit(&state, 44100, 22050), 0);
  // 6912 is 6 * 1152, the most one block can grow to at the largest accepted ratio.
  std::vector<mad_fixed_t> in(1152), out(6912);
  for (size_t i = 0; i < in.size(); ++i) in[i] = static_cast<mad_fixed_t>(i * 1000);
  // Output i sits at input position 2 * i. After 576 outputs the position is 1152, which is sample
  // 0 of the next block, so the second call has to start there without a gap or a repeat.
  ASSERT_EQ(ResampleBlock(&state, 1152, in.data(), out.data()), 576u);
  for (size_t i = 0; i < 576; ++i) ASSERT_EQ(out[i], in[2 * i]) << i;
  // The next block goes on at its own first sample.
  ASSERT_EQ(ResampleBlock(&state, 1152, in.data(), out.data()), 576u);
  EXPECT_EQ(out[0], in[0]);
}

TEST(Filter, ResampleKeepsTheRateOverManyBlocks) {
  struct Case {
    unsigned from;
    unsigned to;
  };
  for (const Case& c :
       {Case{44100, 48000}, Case{48000, 44100}, Case{22050, 44100}, Case{8000, 48000}, Case{32000, 11025}}) {
    ResampleState state;
    ASSERT_EQ(ResampleInit(&state, c.from, c.to), 0);
    // The state carries the fractional position and the border sample from one call to the next,
    // so one ResampleState serves all 40 blocks of a rate pair.
    std::vector<mad_fixed_t> in(1152), out(kMadplayResampleCapacity);
    // A ramp: interpolated samples of a continuous ramp lie on the ramp, across block borders too.
    uint64_t produced = 0;
    const int blocks = 40;
    // Starts below the ramp's first value, 0, so the first output passes the comparison.
    mad_fixed_t lastOut = -1;
    for (int b = 0; b < blocks; ++b) {
      for (size_t i = 0; i < in.size(); ++i) in[i] = static_cast<mad_fixed_t>((b * 1152 + i) * 64);
      const unsigned n = ResampleBlock(&state, 1152, in.data(), out.data());
      ASSERT_LE(n, kMadplayResampleCapacity);
      for (unsigned i = 0; i < n; ++i) {
        // A value that falls back means that the position or the neighbouring sample was lost at a
        // block border.
        ASSERT_GE(out[i], lastOut) << c.from << "->" << c.to << " block " << b << " sample " << i;
        lastOut = out[i];
      }
      produced += n;
    }
    // Up to one input step of output positions may still wait for the next block.
    const double expected = 1152.0 * blocks * c.to / c.from;
    // For 44100 to 48000, 46080 input samples should give about 50155 outputs, with about 2.09
    // allowed either way. An error in the step would add up over the 40 blocks and exceed that.
    EXPECT_NEAR(static_cast<double>(produced), expected, 1.0 + static_cast<double>(c.to) / c.from)
        << c.from << "->" << c.to;
  }
}

TEST(Filter, FixedMulTruncatesTowardMinusInfinity) {
  EXPECT_EQ(FixedMul(MAD_F_ONE, MAD_F_ONE), MAD_F_ONE);
  EXPECT_EQ(FixedMul(0x08000000, 0x08000000), 0x04000000);
  // The exact product is a tiny negative fraction. An arithmetic right shift by 28 rounds it down
  // to -1, where a division would give 0, so small negative samples never reach zero by
  // multiplying.
  EXPECT_EQ(FixedMul(-1, 1), -1);
  EXPECT_EQ(FixedMul(1, 1), 0);
}

}  // namespace
