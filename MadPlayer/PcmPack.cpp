/*
 * Turns libmad's fixed-point samples into interleaved PCM or mu-law bytes for an output buffer.
 * Each linear packer is a thin choice of precision, byte width and byte writer around one shared
 * loop, which sends every sample through rounding or dithering; both clip and update the peak and
 * clipping statistics on the way. The packers in the pcm namespace dither with state handed in by
 * the caller, while the PackPcm ones use a global pair, one per channel. Mu-law has its own loop
 * and carries its quantising error without random noise.
 */
#include "MadPlayer/PcmPack.h"

#include <algorithm>
#include <climits>

// These carry the quantising error and random value from one block to the next, so successive
// blocks of a stream continue the same noise shaping. The global packers share them whatever the
// sample format.
DitherState g_ditherLeft;
DitherState g_ditherRight;

namespace {

// Values are carried in 64 bits until they are clipped: a shaped or rounded sample near libmad's
// own limit of +-8.0 would overflow 32 bits.
void ClipWide(int64_t& sample, AudioStats* stats, int64_t* shaped) {
  // Without statistics the peak starts at zero, so every sample, whatever its size, still reaches
  // the range checks below.
  AudioStats unused{};
  if (stats == nullptr) stats = &unused;
  // The running peak doubles as a filter: it is stored only after clipping, so a sample inside
  // plus or minus the peak is already in range and skips the full-scale test.
  if (sample >= stats->peakSample) {
    if (sample > kPcmFullScaleMax) {
      ++stats->clippedSamples;
      // The overshoot is capped because the statistics field is narrower than the 64-bit sample.
      const int64_t excess = std::min<int64_t>(sample - kPcmFullScaleMax, INT32_MAX);
      if (excess > stats->peakClipping) stats->peakClipping = static_cast<mad_fixed_t>(excess);
      sample = kPcmFullScaleMax;
      // The unquantised value is limited too; otherwise the overshoot would enter the dither error
      // and be fed into the following samples.
      if (shaped != nullptr && *shaped > kPcmFullScaleMax) *shaped = kPcmFullScaleMax;
    }
    stats->peakSample = static_cast<mad_fixed_t>(sample);
  } else if (sample < -static_cast<int64_t>(stats->peakSample)) {
    if (sample < kPcmFullScaleMin) {
      ++stats->clippedSamples;
      const int64_t excess = std::min<int64_t>(kPcmFullScaleMin - sample, INT32_MAX);
      if (excess > stats->peakClipping) stats->peakClipping = static_cast<mad_fixed_t>(excess);
      sample = kPcmFullScaleMin;
      if (shaped != nullptr && *shaped < kPcmFullScaleMin) *shaped = kPcmFullScaleMin;
    }
    // The peak is kept as a magnitude, so both polarities share one field.
    stats->peakSample = static_cast<mad_fixed_t>(-sample);
  }
}

int32_t RoundWide(unsigned bits, int64_t sample, AudioStats* stats) {
  // Adds half an output step before the shift drops the low bits. With 16 bits a step is 8192 and
  // the half is 4096: 12288 becomes 16384 and yields 2. Clipping comes afterwards, since this
  // addition can itself push a sample past full scale.
  sample += int64_t{1} << (28 - bits);
  ClipWide(sample, stats, nullptr);
  return static_cast<int32_t>(sample >> (29 - bits));
}

int32_t DitherWide(unsigned bits, int64_t sample, DitherState* state, AudioStats* stats) {
  // Samples have 28 fraction bits and a sign, so this many low bits are dropped: 13 for 16-bit
  // output, giving a mask of 8191.
  const unsigned scalebits = 29 - bits;
  const int64_t mask = (int64_t{1} << scalebits) - 1;

  // Noise shaping: errors of earlier samples are fed back. The history must shift in this order,
  // the oldest slot taking the middle one before that is overwritten with half the latest error.
  sample += int64_t{state->error[0]} - state->error[1] + state->error[2];
  state->error[2] = state->error[1];
  state->error[1] = state->error[0] / 2;

  int64_t output = sample + (int64_t{1} << (28 - bits));
  const uint32_t r = DitherRandom(state->random);
  // The difference of two successive random values gives noise centred on zero, less than one step
  // either way. Keeping the new value lets the next sample subtract it again.
  output += (int64_t{r} & mask) - (int64_t{state->random} & mask);
  state->random = r;

  ClipWide(output, stats, &sample);
  output &= ~mask;
  // The error is measured against the shaped sample, before rounding bias and noise. From a zeroed
  // state at 16 bits, 10000 plus 4096 plus noise 4959 is 19055, which masks to 16384: the result
  // is 2 and the error carried on is -6384.
  state->error[0] = static_cast<mad_fixed_t>(std::clamp<int64_t>(sample - output, INT32_MIN, INT32_MAX));
  return static_cast<int32_t>(output >> scalebits);
}

// One linear layout: quantiser precision, bytes per sample and the byte writer.
template <unsigned Bits, unsigned Bytes, typename Store>
uint32_t PackLinear(unsigned char* out, uint32_t count, const mad_fixed_t* left, const mad_fixed_t* right,
                    AudioMode mode, AudioStats* stats, DitherState* ditherLeft, DitherState* ditherRight, Store store) {
  // Any other mode writes nothing and reports zero bytes.
  if (mode != Round && mode != Dither) return 0;
  const uint32_t channels = right != nullptr ? 2 : 1;
  for (uint32_t i = 0; i < count; ++i) {
    store(out, pcm::Quantize(Bits, left[i], mode, ditherLeft, stats));
    out += Bytes;
    // A null right channel means mono; otherwise the samples alternate left, right.
    if (right != nullptr) {
      store(out, pcm::Quantize(Bits, right[i], mode, ditherRight, stats));
      out += Bytes;
    }
  }
  // Returns bytes, not samples: 1152 stereo samples at 16 bits give 4608.
  return count * channels * Bytes;
}

// Flipping the top bit moves signed values to unsigned ones centred on 128: -128 becomes 0, 0
// becomes 128 and 127 becomes 255.
inline void StoreU8(unsigned char* p, int32_t s) { p[0] = static_cast<unsigned char>((s ^ 0x80) & 0xFF); }
inline void StoreS8(unsigned char* p, int32_t s) { p[0] = static_cast<unsigned char>(s & 0xFF); }
inline void StoreS16LE(unsigned char* p, int32_t s) {
  p[0] = static_cast<unsigned char>(s & 0xFF);
  p[1] = static_cast<unsigned char>((s >> 8) & 0xFF);
}
inline void StoreS16BE(unsigned char* p, int32_t s) {
  p[0] = static_cast<unsigned char>((s >> 8) & 0xFF);
  p[1] = static_cast<unsigned char>(s & 0xFF);
}
inline void StoreS24LE(unsigned char* p, int32_t s) {
  p[0] = static_cast<unsigned char>(s & 0xFF);
  p[1] = static_cast<unsigned char>((s >> 8) & 0xFF);
  p[2] = static_cast<unsigned char>((s >> 16) & 0xFF);
}
inline void StoreS24BE(unsigned char* p, int32_t s) {
  p[0] = static_cast<unsigned char>((s >> 16) & 0xFF);
  p[1] = static_cast<unsigned char>((s >> 8) & 0xFF);
  p[2] = static_cast<unsigned char>(s & 0xFF);
}
// The 24-bit value fills the upper three bytes and the lowest is zero, so the 32-bit formats carry
// 24 bits of precision at full 32-bit scale.
inline void StoreS32LE(unsigned char* p, int32_t s) {
  p[0] = 0;
  StoreS24LE(p + 1, s);
}
inline void StoreS32BE(unsigned char* p, int32_t s) {
  StoreS24BE(p, s);
  p[3] = 0;
}

}  // namespace

void ClipSample(mad_fixed_t& sample, AudioStats* stats) {
  int64_t wide = sample;
  ClipWide(wide, stats, nullptr);
  sample = static_cast<mad_fixed_t>(wide);
}

int32_t QuantizeRound(unsigned bits, mad_fixed_t sample, AudioStats* stats) { return RoundWide(bits, sample, stats); }

int32_t QuantizeDither(unsigned bits, mad_fixed_t sample, DitherState* state, AudioStats* stats) {
  return DitherWide(bits, sample, state, stats);
}

// A linear congruential step; unsigned overflow supplies the modulo 2^32.
uint32_t DitherRandom(uint32_t state) { return state * 1664525u + 1013904223u; }

// The bias 0x108000 is 33 in units of 2^15 and guarantees that bit 20 or a higher one is set. The
// highest set bit picks the segment and the four bits below it the mantissa; the result is stored
// inverted, with the top bit set for non-negative input. Zero gives 0xFF. 0x08000000 becomes
// 0x08108000, segment 7, mantissa 0, code 0x70, stored as 0x8F.
unsigned char MuLawEncode(mad_fixed_t sample) {
  int64_t magnitude;
  unsigned sign;
  if (sample < 0) {
    magnitude = 0x108000 - int64_t{sample};
    sign = 0x7F;
  } else {
    magnitude = int64_t{sample} + 0x108000;
    sign = 0xFF;
  }
  unsigned code;
  // Biased magnitudes from here up have no segment of their own and take the largest code.
  if (magnitude >= 0x10000000) {
    code = 0x7F;
  } else {
    int segment = 7;
    while (segment > 0 && (magnitude & (int64_t{1} << (segment + 20))) == 0) --segment;
    code = static_cast<unsigned>(segment << 4) | static_cast<unsigned>((magnitude >> (segment + 16)) & 0x0F);
  }
  return static_cast<unsigned char>((code ^ sign) & 0xFF);
}

mad_fixed_t MuLawDecode(unsigned char code) {
  const unsigned b = ~code & 0xFFu;
  const unsigned exponent = (b >> 4) & 0x07;
  const unsigned mantissa = b & 0x0F;
  // Restores the leading one (0x20) and adds half a mantissa step (0x01), so the result lies
  // mid-interval, then removes the bias. For 0x8F this is 33 * 128 - 33 = 4191, or 0x082F8000
  // after scaling.
  int32_t magnitude = static_cast<int32_t>((((mantissa << 1) | 0x21) << exponent) - 0x21);
  if (b & 0x80) magnitude = -magnitude;
  // Multiplies because the value may be negative, where a left shift was undefined before C++20.
  return magnitude * (1 << 15);
}

unsigned char MuLawRound(mad_fixed_t sample, AudioStats* stats) {
  ClipSample(sample, stats);
  return MuLawEncode(sample);
}

unsigned char MuLawDither(mad_fixed_t sample, DitherState* state, AudioStats* stats) {
  // Only the first error slot is used here: what the previous code missed is added to this sample.
  int64_t wide = int64_t{sample} + state->error[0];
  ClipWide(wide, stats, nullptr);
  const unsigned char code = MuLawEncode(static_cast<mad_fixed_t>(wide));
  // Decoding the code just made gives the value a listener will get. The error is taken after
  // clipping, so overshoot is not carried forward.
  state->error[0] = static_cast<mad_fixed_t>(wide - MuLawDecode(code));
  return code;
}

namespace pcm {

// Every mode other than Dither rounds, and the state is then left untouched; callers filter out
// unsupported modes first.
int32_t Quantize(unsigned bits, mad_fixed_t sample, AudioMode mode, DitherState* state, AudioStats* stats) {
  return mode == Dither ? DitherWide(bits, sample, state, stats) : RoundWide(bits, sample, stats);
}

// The dither argument must point to two states, left then right. Callers with their own pair keep
// their error history apart from the global one.
uint32_t PackU8(unsigned char* out, uint32_t count, const mad_fixed_t* left, const mad_fixed_t* right, AudioMode mode,
                AudioStats* stats, DitherState* dither) {
  return PackLinear<8, 1>(out, count, left, right, mode, stats, &dither[0], &dither[1], StoreU8);
}
uint32_t PackS16LE(unsigned char* out, uint32_t count, const mad_fixed_t* left, const mad_fixed_t* right,
                   AudioMode mode, AudioStats* stats, DitherState* dither) {
  return PackLinear<16, 2>(out, count, left, right, mode, stats, &dither[0], &dither[1], StoreS16LE);
}
uint32_t PackS24LE(unsigned char* out, uint32_t count, const mad_fixed_t* left, const mad_fixed_t* right,
                   AudioMode mode, AudioStats* stats, DitherState* dither) {
  return PackLinear<24, 3>(out, count, left, right, mode, stats, &dither[0], &dither[1], StoreS24LE);
}
uint32_t PackS32LE(unsigned char* out, uint32_t count, const mad_fixed_t* left, const mad_fixed_t* right,
                   AudioMode mode, AudioStats* stats, DitherState* dither) {
  return PackLinear<24, 4>(out, count, left, right, mode, stats, &dither[0], &dither[1], StoreS32LE);
}

}  // namespace pcm

uint32_t PackPcmU8(unsigned char* out, uint32_t count, const mad_fixed_t* left, const mad_fixed_t* right,
                   AudioMode mode, AudioStats* stats) {
  return PackLinear<8, 1>(out, count, left, right, mode, stats, &g_ditherLeft, &g_ditherRight, StoreU8);
}
uint32_t PackPcmS8(unsigned char* out, uint32_t count, const mad_fixed_t* left, const mad_fixed_t* right,
                   AudioMode mode, AudioStats* stats) {
  return PackLinear<8, 1>(out, count, left, right, mode, stats, &g_ditherLeft, &g_ditherRight, StoreS8);
}
uint32_t PackPcmS16LE(unsigned char* out, uint32_t count, const mad_fixed_t* left, const mad_fixed_t* right,
                      AudioMode mode, AudioStats* stats) {
  return PackLinear<16, 2>(out, count, left, right, mode, stats, &g_ditherLeft, &g_ditherRight, StoreS16LE);
}
uint32_t PackPcmS16BE(unsigned char* out, uint32_t count, const mad_fixed_t* left, const mad_fixed_t* right,
                      AudioMode mode, AudioStats* stats) {
  return PackLinear<16, 2>(out, count, left, right, mode, stats, &g_ditherLeft, &g_ditherRight, StoreS16BE);
}
uint32_t PackPcmS24LE(unsigned char* out, uint32_t count, const mad_fixed_t* left, const mad_fixed_t* right,
                      AudioMode mode, AudioStats* stats) {
  return PackLinear<24, 3>(out, count, left, right, mode, stats, &g_ditherLeft, &g_ditherRight, StoreS24LE);
}
uint32_t PackPcmS24BE(unsigned char* out, uint32_t count, const mad_fixed_t* left, const mad_fixed_t* right,
                      AudioMode mode, AudioStats* stats) {
  return PackLinear<24, 3>(out, count, left, right, mode, stats, &g_ditherLeft, &g_ditherRight, StoreS24BE);
}
uint32_t PackPcmS32LE(unsigned char* out, uint32_t count, const mad_fixed_t* left, const mad_fixed_t* right,
                      AudioMode mode, AudioStats* stats) {
  return PackLinear<24, 4>(out, count, left, right, mode, stats, &g_ditherLeft, &g_ditherRight, StoreS32LE);
}
uint32_t PackPcmS32BE(unsigned char* out, uint32_t count, const mad_fixed_t* left, const mad_fixed_t* right,
                      AudioMode mode, AudioStats* stats) {
  return PackLinear<24, 4>(out, count, left, right, mode, stats, &g_ditherLeft, &g_ditherRight, StoreS32BE);
}

// One byte per sample, so the returned size is simply the sample count times the channels.
// Dithering shares the error slots of the linear packers.
uint32_t PackPcmMuLaw(unsigned char* out, uint32_t count, const mad_fixed_t* left, const mad_fixed_t* right,
                      AudioMode mode, AudioStats* stats) {
  if (mode != Round && mode != Dither) return 0;
  const uint32_t channels = right != nullptr ? 2 : 1;
  for (uint32_t i = 0; i < count; ++i) {
    *out++ = mode == Dither ? MuLawDither(left[i], &g_ditherLeft, stats) : MuLawRound(left[i], stats);
    if (right != nullptr)
      *out++ = mode == Dither ? MuLawDither(right[i], &g_ditherRight, stats) : MuLawRound(right[i], stats);
  }
  return count * channels;
}
