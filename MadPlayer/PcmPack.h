// Turning libmad's fixed-point samples into the integer bytes that a file or a sound device takes:
// clipping to full scale with statistics, quantisation by rounding or by noise-shaped triangular
// dither, the byte packers for every PCM layout the output modules write, and G.711 mu-law.
// Pure integer arithmetic on caller buffers.
#pragma once

#include <mad.h>

#include <cstdint>

// How a block is quantised. A packer given any other value writes nothing and returns 0.
enum AudioMode : int {
  Round = 0,
  Dither = 1,
};

// Clipping statistics of one player, filled by the packers.
struct AudioStats {
  uint32_t clippedSamples;   // samples that had to be clipped
  mad_fixed_t peakClipping;  // largest amount by which a clipped value lay beyond full scale
  mad_fixed_t peakSample;    // largest absolute value seen, after clipping
};

// Noise-shaping and random state of one channel's dither.
struct DitherState {
  mad_fixed_t error[3];  // last quantisation error and two older, halved ones
  uint32_t random;       // last value of the generator
};

// The dither records every packer of this module uses: left (or only) channel and right channel.
// They start at zero and are never reset, so the noise continues across blocks and files.
extern DitherState g_ditherLeft;
extern DitherState g_ditherRight;

// Full scale: -1.0 up to one step below 1.0.
constexpr mad_fixed_t kPcmFullScaleMin = -MAD_F_ONE;
constexpr mad_fixed_t kPcmFullScaleMax = MAD_F_ONE - 1;

// Output bytes, samples per channel, left samples, right samples (null for one channel), mode,
// statistics (may be null). Returns count x channels x bytes per sample.
typedef uint32_t (*PcmPackFn)(unsigned char* out, uint32_t count, const mad_fixed_t* left, const mad_fixed_t* right,
                              AudioMode mode, AudioStats* stats);

// Clips the sample to full scale and keeps the statistics.
void ClipSample(mad_fixed_t& sample, AudioStats* stats);
// The signed integer of `bits` bits (4 to 24) nearest to the sample.
int32_t QuantizeRound(unsigned bits, mad_fixed_t sample, AudioStats* stats);
// The same with noise shaping and triangular dither from the channel's state.
int32_t QuantizeDither(unsigned bits, mad_fixed_t sample, DitherState* state, AudioStats* stats);
// The dither generator: state x 1664525 + 1013904223, modulo 2^32.
uint32_t DitherRandom(uint32_t state);

// G.711 mu-law of a sample already within full scale, and back.
unsigned char MuLawEncode(mad_fixed_t sample);
mad_fixed_t MuLawDecode(unsigned char code);
unsigned char MuLawRound(mad_fixed_t sample, AudioStats* stats);
unsigned char MuLawDither(mad_fixed_t sample, DitherState* state, AudioStats* stats);

uint32_t PackPcmU8(unsigned char* out, uint32_t count, const mad_fixed_t* left, const mad_fixed_t* right,
                   AudioMode mode, AudioStats* stats);
uint32_t PackPcmS8(unsigned char* out, uint32_t count, const mad_fixed_t* left, const mad_fixed_t* right,
                   AudioMode mode, AudioStats* stats);
uint32_t PackPcmS16LE(unsigned char* out, uint32_t count, const mad_fixed_t* left, const mad_fixed_t* right,
                      AudioMode mode, AudioStats* stats);
uint32_t PackPcmS16BE(unsigned char* out, uint32_t count, const mad_fixed_t* left, const mad_fixed_t* right,
                      AudioMode mode, AudioStats* stats);
uint32_t PackPcmS24LE(unsigned char* out, uint32_t count, const mad_fixed_t* left, const mad_fixed_t* right,
                      AudioMode mode, AudioStats* stats);
uint32_t PackPcmS24BE(unsigned char* out, uint32_t count, const mad_fixed_t* left, const mad_fixed_t* right,
                      AudioMode mode, AudioStats* stats);
// 32-bit containers hold a 24-bit value in their upper three bytes; the lowest byte is 0.
uint32_t PackPcmS32LE(unsigned char* out, uint32_t count, const mad_fixed_t* left, const mad_fixed_t* right,
                      AudioMode mode, AudioStats* stats);
uint32_t PackPcmS32BE(unsigned char* out, uint32_t count, const mad_fixed_t* left, const mad_fixed_t* right,
                      AudioMode mode, AudioStats* stats);
uint32_t PackPcmMuLaw(unsigned char* out, uint32_t count, const mad_fixed_t* left, const mad_fixed_t* right,
                      AudioMode mode, AudioStats* stats);

// The same operations on dither records that the caller owns (the packers above use the two
// process-wide records; the hexadecimal output and the class form keep pairs of their own).
namespace pcm {
int32_t Quantize(unsigned bits, mad_fixed_t sample, AudioMode mode, DitherState* state, AudioStats* stats);
uint32_t PackU8(unsigned char* out, uint32_t count, const mad_fixed_t* left, const mad_fixed_t* right, AudioMode mode,
                AudioStats* stats, DitherState* dither);
uint32_t PackS16LE(unsigned char* out, uint32_t count, const mad_fixed_t* left, const mad_fixed_t* right,
                   AudioMode mode, AudioStats* stats, DitherState* dither);
uint32_t PackS24LE(unsigned char* out, uint32_t count, const mad_fixed_t* left, const mad_fixed_t* right,
                   AudioMode mode, AudioStats* stats, DitherState* dither);
uint32_t PackS32LE(unsigned char* out, uint32_t count, const mad_fixed_t* left, const mad_fixed_t* right,
                   AudioMode mode, AudioStats* stats, DitherState* dither);
}  // namespace pcm
