// CAudioDataManager: the PCM packers and per-sample operations in class form, with a dither pair
// of their own. Every member is static.
#pragma once

#include "MadPlayer/PcmPack.h"

// Because the packers are static, their addresses are plain function pointers that fit PcmPackFn;
// as ordinary members they could not be given to WaveOutQueue.
class CAudioDataManager {
 public:
  virtual ~CAudioDataManager() = default;

  static void ClipSample(mad_fixed_t& sample, AudioStats* stats);
  static int32_t QuantizeRound(unsigned bits, mad_fixed_t sample, AudioStats* stats);
  // Takes the dither state from the caller and does not touch s_dither, so a caller can keep a
  // separate sequence for each channel.
  static int32_t QuantizeDither(unsigned bits, mad_fixed_t sample, DitherState* state, AudioStats* stats);
  static uint32_t DitherRandom(uint32_t state);
  static unsigned char MuLawEncode(mad_fixed_t sample);
  static mad_fixed_t MuLawDecode(unsigned char code);

  static uint32_t PackPcmU8(unsigned char* out, uint32_t count, const mad_fixed_t* left, const mad_fixed_t* right,
                            AudioMode mode, AudioStats* stats);
  static uint32_t PackPcmS16LE(unsigned char* out, uint32_t count, const mad_fixed_t* left, const mad_fixed_t* right,
                               AudioMode mode, AudioStats* stats);
  static uint32_t PackPcmS24LE(unsigned char* out, uint32_t count, const mad_fixed_t* left, const mad_fixed_t* right,
                               AudioMode mode, AudioStats* stats);
  static uint32_t PackPcmS32LE(unsigned char* out, uint32_t count, const mad_fixed_t* left, const mad_fixed_t* right,
                               AudioMode mode, AudioStats* stats);

  // Nothing to prepare: always 0.
  int Prepare() { return 0; }

 private:
  // One pair for the whole program, shared by the four packers and whoever calls them; two streams
  // packed through this class at the same time would share it too.
  static DitherState s_dither[2];
};
