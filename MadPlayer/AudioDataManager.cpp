/*
 * Gives the free functions and pcm packers of PcmPack.h a class form by forwarding each call
 * unchanged. The per-sample members keep no state here; QuantizeDither works on the state its
 * caller passes. The four Pack members add the class's s_dither pair as the last argument, which
 * is what separates them from the free packers of the same names. CAudioPlayer_win32 hands these
 * members to its queue.
 */
#include "MadPlayer/AudioDataManager.h"

DitherState CAudioDataManager::s_dither[2];

// The leading :: is required here and in the forwards below: without it the name would find the
// member itself and recurse without end.
void CAudioDataManager::ClipSample(mad_fixed_t& sample, AudioStats* stats) { ::ClipSample(sample, stats); }

int32_t CAudioDataManager::QuantizeRound(unsigned bits, mad_fixed_t sample, AudioStats* stats) {
  return ::QuantizeRound(bits, sample, stats);
}

int32_t CAudioDataManager::QuantizeDither(unsigned bits, mad_fixed_t sample, DitherState* state, AudioStats* stats) {
  return ::QuantizeDither(bits, sample, state, stats);
}

uint32_t CAudioDataManager::DitherRandom(uint32_t state) { return ::DitherRandom(state); }

unsigned char CAudioDataManager::MuLawEncode(mad_fixed_t sample) { return ::MuLawEncode(sample); }

mad_fixed_t CAudioDataManager::MuLawDecode(unsigned char code) { return ::MuLawDecode(code); }

uint32_t CAudioDataManager::PackPcmU8(unsigned char* out, uint32_t count, const mad_fixed_t* left,
                                      const mad_fixed_t* right, AudioMode mode, AudioStats* stats) {
  return pcm::PackU8(out, count, left, right, mode, stats, s_dither);
}

uint32_t CAudioDataManager::PackPcmS16LE(unsigned char* out, uint32_t count, const mad_fixed_t* left,
                                         const mad_fixed_t* right, AudioMode mode, AudioStats* stats) {
  return pcm::PackS16LE(out, count, left, right, mode, stats, s_dither);
}

uint32_t CAudioDataManager::PackPcmS24LE(unsigned char* out, uint32_t count, const mad_fixed_t* left,
                                         const mad_fixed_t* right, AudioMode mode, AudioStats* stats) {
  return pcm::PackS24LE(out, count, left, right, mode, stats, s_dither);
}

uint32_t CAudioDataManager::PackPcmS32LE(unsigned char* out, uint32_t count, const mad_fixed_t* left,
                                         const mad_fixed_t* right, AudioMode mode, AudioStats* stats) {
  return pcm::PackS32LE(out, count, left, right, mode, stats, s_dither);
}
