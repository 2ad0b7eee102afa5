// The sample mix rule of the audio engine: how one PCM sample is mixed into another, shared by
// CAudioManager::MixPcmBuffers and CWavPlayer::MixFrom.
#pragma once

#include <cmath>
#include <cstdint>

// 8 bits (unsigned): the halved sum times log10(20), truncated; a result above 255 is held at
// 255 rather than wrapped.
inline uint8_t MixSample8(uint8_t a, uint8_t b) {
  static const float kGain = std::log10(20.0f);
  const int v = static_cast<int>(static_cast<float>((a + b) >> 1) * kGain);
  return static_cast<uint8_t>(v > 255 ? 255 : v);
}

// 16 bits: each sample is read as an unsigned word u and placed at v = (u - 32768) / 32768, so
// |v| = 1 - |s| / 32768 for a signed sample s. When |v_a x v_b| > 1/4 (two quiet samples, whose
// sum always fits) they are summed; otherwise the sample of larger magnitude wins. Worked in
// integers: |d_a x d_b| > 2^28 with d = u - 32768.
inline int16_t MixSample16(int16_t a, int16_t b) {
  const int64_t da = static_cast<int64_t>(static_cast<uint16_t>(a)) - 32768;
  const int64_t db = static_cast<int64_t>(static_cast<uint16_t>(b)) - 32768;
  const int64_t product = da * db;
  if ((product < 0 ? -product : product) > (int64_t{1} << 28))
    return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint16_t>(a) + static_cast<uint16_t>(b)));
  return (da < 0 ? -da : da) > (db < 0 ? -db : db) ? b : a;
}
