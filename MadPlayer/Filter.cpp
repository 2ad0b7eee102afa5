/*
 * Changes decoded frames between libmad's decoder and its synthesis, reads Replay Gain fields, and
 * resamples PCM by linear interpolation. The filters share one signature and work on the frame in
 * place, so each one in a chain sees what those before it did, including a changed channel mode.
 * Samples, gains and resampling positions are libmad fixed-point numbers with 28 fraction bits, so
 * products are formed in 64 bits. The resampler carries its position and last sample from block to
 * block, and ResampleInit must set its state before the first block.
 */
#include "MadPlayer/Filter.h"

#include "MadPlayer/MadplayPlayer.h"

#include <cstdlib>

void FilterInit(FilterNode* node, FilterFn func, void* data, FilterNode* next) {
  node->flags = 0;
  node->func = func;
  node->data = data;
  node->next = next;
}

FilterNode* FilterNew(FilterFn func, void* data, FilterNode* next) {
  auto* node = static_cast<FilterNode*>(std::malloc(sizeof(FilterNode)));
  if (node == nullptr) return nullptr;
  FilterInit(node, func, data, next);
  // Set after FilterInit, which clears the flags; without this bit FilterFreeChain would leave the
  // node allocated.
  node->flags |= 0x1;
  return node;
}

void FilterFreeChain(FilterNode* first) {
  while (first != nullptr) {
    // Read before the node is freed, since its link is gone afterwards.
    FilterNode* next = first->next;
    if (first->flags & 0x1) {
      std::free(first);
    } else {
      first->next = nullptr;
    }
    first = next;
  }
}

int FilterRun(FilterNode* first, struct mad_frame* frame) {
  for (FilterNode* node = first; node != nullptr; node = node->next) {
    const int result = node->func(node->data, frame);
    if (result != 0) return result;
  }
  return 0;
}

mad_fixed_t FixedMul(mad_fixed_t a, mad_fixed_t b) {
  // With 28 fraction bits, 0.5 x 0.5 is 0x08000000 x 0x08000000 = 2^54, and the shift brings it to
  // 2^26 = 0x04000000, which is 0.25.
  return static_cast<mad_fixed_t>((static_cast<int64_t>(a) * b) >> MAD_F_FRACBITS);
}

int GainFilter(void* data, struct mad_frame* frame) {
  const mad_fixed_t gain = *static_cast<const mad_fixed_t*>(data);
  if (gain == MAD_F_ONE) return 0;
  const unsigned channels = MAD_NCHANNELS(&frame->header);
  const unsigned slots = MAD_NSBSAMPLES(&frame->header);
  for (unsigned ch = 0; ch < channels; ++ch)
    for (unsigned s = 0; s < slots; ++s)
      for (unsigned sb = 0; sb < 32; ++sb) frame->sbsample[ch][s][sb] = FixedMul(frame->sbsample[ch][s][sb], gain);
  return 0;
}

int MonoFilter(void*, struct mad_frame* frame) {
  if (frame->header.mode == MAD_MODE_SINGLE_CHANNEL) return 0;
  const unsigned slots = MAD_NSBSAMPLES(&frame->header);
  for (unsigned s = 0; s < slots; ++s)
    for (unsigned sb = 0; sb < 32; ++sb)
      frame->sbsample[0][s][sb] =
          static_cast<mad_fixed_t>((static_cast<int64_t>(frame->sbsample[0][s][sb]) + frame->sbsample[1][s][sb]) / 2);
  // From here on MAD_NCHANNELS gives 1, so later filters and the synthesis leave the second
  // channel's samples alone.
  frame->header.mode = MAD_MODE_SINGLE_CHANNEL;
  return 0;
}

int FadeInFilter(void* data, struct mad_frame* frame) {
  const MadplayPlayer* player = static_cast<const MadplayPlayer*>(data);
  const mad_timer_t played = player->stats.playTimer;
  const mad_timer_t fade = player->fadeIn;
  if (mad_timer_compare(played, fade) >= 0) return 0;

  // The values of libmad's hertz units equal the rates themselves, so counting a timer in these
  // units gives a number of samples.
  const auto units = static_cast<enum mad_units>(frame->header.samplerate);
  const signed long fadeCount = mad_timer_count(fade, units);
  // A fade shorter than one slot of 32 samples is no fade.
  if (fadeCount / 32 <= 0) return 0;

  unsigned slots = MAD_NSBSAMPLES(&frame->header);
  mad_timer_t frameEnd = played;
  mad_timer_add(&frameEnd, frame->header.duration);
  // The fade ends inside this frame, so only the slots before its end are scaled. With 288 of 1152
  // samples left and 36 slots, the part is 288/1152 and 9 slots are ramped; the rest keep full
  // level.
  if (mad_timer_compare(fade, frameEnd) < 0) {
    mad_timer_t rest = fade;
    mad_timer_t negPlayed = played;
    mad_timer_negate(&negPlayed);
    mad_timer_add(&rest, negPlayed);
    const signed long durationCount = mad_timer_count(frame->header.duration, units);
    if (durationCount > 0) {
      mad_timer_t part;
      mad_timer_set(&part, 0, static_cast<unsigned long>(mad_timer_count(rest, units)),
                    static_cast<unsigned long>(durationCount));
      slots = static_cast<unsigned>(mad_timer_fraction(part, slots));
    }
  }

  mad_timer_t ratio;
  // The starting gain is the share of the fade already played, which is below 1 because of the
  // early return above. One second into a four-second fade at 44100 Hz gives 44100/176400, a gain
  // of 0x04000000. The step is then 0x10000000 / 5512 = 48700 per slot.
  mad_timer_set(&ratio, 0, static_cast<unsigned long>(mad_timer_count(played, units)),
                static_cast<unsigned long>(fadeCount));
  mad_fixed_t gain = static_cast<mad_fixed_t>(mad_timer_fraction(ratio, MAD_F_ONE));
  const mad_fixed_t step = MAD_F_ONE / static_cast<mad_fixed_t>(fadeCount / 32);

  const unsigned channels = MAD_NCHANNELS(&frame->header);
  for (unsigned s = 0; s < slots; ++s) {
    for (unsigned ch = 0; ch < channels; ++ch)
      for (unsigned sb = 0; sb < 32; ++sb) frame->sbsample[ch][s][sb] = FixedMul(frame->sbsample[ch][s][sb], gain);
    gain += step;
  }
  return 0;
}

void ReplayGainParse(ReplayGain* gain, struct mad_bitptr* ptr) {
  gain->name = static_cast<int32_t>(mad_bit_read(ptr, 3));
  gain->originator = static_cast<int32_t>(mad_bit_read(ptr, 3));
  // The value is stored as sign and magnitude, not two's complement: sign 1 with magnitude 30
  // gives -30, which is -3.0 dB.
  const int negative = static_cast<int>(mad_bit_read(ptr, 1));
  const int magnitude = static_cast<int>(mad_bit_read(ptr, 9));
  gain->adjustment = static_cast<int16_t>(negative ? -magnitude : magnitude);
}

const char* ReplayGainOriginatorName(const ReplayGain* gain) {
  switch (gain->originator) {
    case 0: return nullptr;
    case 1: return "preset";
    case 2: return "user";
    case 3: return "automatic";
    default: return "other";
  }
}

int ResampleInit(ResampleState* state, unsigned oldRate, unsigned newRate) {
  if (newRate == 0) return -1;
  // Checked on the whole rates, before any fixed-point rounding. An old rate of 0 is refused here
  // too, because any new rate exceeds 0.
  if (static_cast<uint64_t>(newRate) > uint64_t{6} * oldRate) return -1;
  const mad_fixed_t ratio = mad_f_div(static_cast<mad_fixed_t>(oldRate), static_cast<mad_fixed_t>(newRate));
  if (ratio <= 0 || ratio > 0x60000000) return -1;
  state->ratio = ratio;
  state->step = 0;
  state->last = 0;
  return 0;
}

namespace {

// A position within 0x80 of a whole sample becomes that sample.
inline int64_t Snap(int64_t step) {
  // The mask keeps all fraction bits but the lowest eight. 0x0FFFFFC0 + 0x80 is 0x10000040, whose
  // masked bits are 0, so the position becomes 0x10000000, exactly one sample. This keeps the
  // rounding in the ratio from leaving a tiny distance to a whole sample.
  if (((step + 0x80) & 0x0FFFFF00) == 0) return (step + 0x80) & ~int64_t{0x0FFFFFFF};
  return step;
}

// a + (b - a) x fraction, with the difference taken in 64 bits.
inline mad_fixed_t Interpolate(mad_fixed_t a, mad_fixed_t b, int64_t fraction) {
  if (fraction == 0) return a;
  return static_cast<mad_fixed_t>(a + (((static_cast<int64_t>(b) - a) * fraction) >> MAD_F_FRACBITS));
}

}  // namespace

unsigned ResampleBlock(ResampleState* state, unsigned count, const mad_fixed_t* input, mad_fixed_t* output) {
  if (state->ratio == MAD_F_ONE) {
    for (unsigned i = 0; i < count; ++i) output[i] = input[i];
    return count;
  }
  if (count == 0) return 0;

  const int64_t one = MAD_F_ONE;
  int64_t step = state->step;
  mad_fixed_t* out = output;

  if (step < 0) {
    // Only the fraction matters here, as the whole part pointed at the previous block's last
    // sample. At ratio 0.5 a two-sample block leaves -1.0, so this block starts with that last
    // sample itself and then the midpoint to input[0].
    step = (-step) & 0x0FFFFFFF;
    while (step < one) {
      *out++ = Interpolate(state->last, input[0], step);
      step = Snap(step + state->ratio);
    }
    // Positions were counted from the previous block's last sample; from here on they count from
    // input[0].
    step -= one;
  }

  const mad_fixed_t* cur = input;
  const mad_fixed_t* end = input + count;
  // Both neighbours, cur[0] and cur[1], must lie inside the block after the advance, so the loop
  // stops one sample early.
  while (end - cur > (step >> MAD_F_FRACBITS) + 1) {
    cur += step >> MAD_F_FRACBITS;
    step &= 0x0FFFFFFF;
    *out++ = Interpolate(cur[0], cur[1], step);
    step = Snap(step + state->ratio);
  }

  if (end - cur == (step >> MAD_F_FRACBITS) + 1) {
    // The next output lies at or after the final sample but before the next block's first, so that
    // sample is kept and the negative position marks the case.
    state->last = end[-1];
    state->step = static_cast<mad_fixed_t>(-step);
  } else {
    // The position is past this block, and the samples to skip carry over as a positive value. At
    // ratio 3.0 a block of 3 samples ends at position 3, leaving 0, the next block's first sample.
    state->step = static_cast<mad_fixed_t>(step - (static_cast<int64_t>(end - cur) << MAD_F_FRACBITS));
  }
  return static_cast<unsigned>(out - output);
}
