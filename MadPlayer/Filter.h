// Processing between libmad's decoder and the output: frame filters that change a decoded frame
// in the subband domain before synthesis (gain, mix to mono, fade-in), kept in a chain; the
// Replay Gain value with its 16-bit stored form; and a linear-interpolation resampler for the
// synthesised PCM.
#pragma once

#include <mad.h>

#include <cstdint>

typedef int (*FilterFn)(void* data, struct mad_frame* frame);

struct FilterNode {
  int flags;  // bit 0: allocated by FilterNew, so FilterFreeChain frees it
  FilterFn func;
  void* data;
  FilterNode* next;
};

void FilterInit(FilterNode* node, FilterFn func, void* data, FilterNode* next);
// A new node in front of the chain `next`; null when memory is exhausted.
FilterNode* FilterNew(FilterFn func, void* data, FilterNode* next);
// Frees the allocated nodes of the chain; the others are only unlinked.
void FilterFreeChain(FilterNode* first);
// Runs the chain in order and returns the first flow value other than 0 (the nodes behind it do
// not run), or 0.
int FilterRun(FilterNode* first, struct mad_frame* frame);

// data: pointer to a mad_fixed_t gain; every subband sample is multiplied by it.
int GainFilter(void* data, struct mad_frame* frame);
// Mixes two channels into one and marks the frame single channel.
int MonoFilter(void* data, struct mad_frame* frame);
// data: the player record; ramps the frame from silence during the player's fade-in.
int FadeInFilter(void* data, struct mad_frame* frame);

// (a x b) >> 28 with a 64-bit product, shifted arithmetically.
mad_fixed_t FixedMul(mad_fixed_t a, mad_fixed_t b);

struct ReplayGain {
  int32_t name;        // 0 not set, 1 radio, 2 audiophile
  int32_t originator;  // 0 not set, 1 preset, 2 user, 3 automatic, other values other
  int16_t adjustment;  // tenths of a dB
};

// Reads one stored Replay Gain: name (3 bits), originator (3), sign (1, 1 = negative) and
// magnitude (9, tenths of a dB), most significant first.
void ReplayGainParse(ReplayGain* gain, struct mad_bitptr* ptr);
// Null for originator 0, "preset", "user", "automatic", or "other".
const char* ReplayGainOriginatorName(const ReplayGain* gain);

struct ResampleState {
  mad_fixed_t ratio;  // old rate / new rate
  mad_fixed_t step;   // input position of the next output sample; negative carries a position
                      // between the previous block's last sample and the next block's first
  mad_fixed_t last;   // last input sample of the previous block
};

// 0, or -1 when the new rate is 0, the ratio is not in (0, 6.0], or the new rate is more than six
// times the old (the player's buffer holds six times a frame).
int ResampleInit(ResampleState* state, unsigned oldRate, unsigned newRate);
// Resamples `count` input samples; returns the number of output samples written.
unsigned ResampleBlock(ResampleState* state, unsigned count, const mad_fixed_t* input, mad_fixed_t* output);
