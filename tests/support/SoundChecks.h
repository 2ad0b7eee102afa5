// What a test hears in 16-bit PCM: the quiet stretches of a sound, the pitch of a tone over a span,
// and the longest run of silent samples, so tests can tell that sound is present and continuous
// and which tone plays where.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace soundcheck {

// The first channel of interleaved 16-bit samples.
inline std::vector<int16_t> FirstChannel(const uint8_t* pcm, size_t bytes, int channels) {
  std::vector<int16_t> out;
  const size_t frameBytes = static_cast<size_t>(channels) * 2;
  out.reserve(bytes / frameBytes);
  for (size_t i = 0; i + frameBytes <= bytes; i += frameBytes) {
    int16_t s;
    std::memcpy(&s, pcm + i, 2);
    out.push_back(s);
  }
  return out;
}

// Root mean square of samples [from, to).
inline double Rms(const std::vector<int16_t>& s, size_t from, size_t to) {
  if (to > s.size()) to = s.size();
  if (from >= to) return 0;
  double sum = 0;
  for (size_t i = from; i < to; ++i) sum += static_cast<double>(s[i]) * s[i];
  return std::sqrt(sum / static_cast<double>(to - from));
}

// The start times (ms) of the blocks of `blockMs` within [fromMs, toMs) whose level is below
// `level`: where the sound is missing.
inline std::vector<int> QuietBlocks(const std::vector<int16_t>& s, int rate, int fromMs, int toMs, int blockMs,
                                    double level) {
  std::vector<int> quiet;
  for (int ms = fromMs; ms + blockMs <= toMs; ms += blockMs) {
    const size_t a = static_cast<size_t>(static_cast<int64_t>(ms) * rate / 1000);
    const size_t b = static_cast<size_t>(static_cast<int64_t>(ms + blockMs) * rate / 1000);
    if (Rms(s, a, b) < level) quiet.push_back(ms);
  }
  return quiet;
}

// The frequency (Hz) of a tone over [fromMs, toMs), from its sign changes.
inline double ToneFrequency(const std::vector<int16_t>& s, int rate, int fromMs, int toMs) {
  size_t a = static_cast<size_t>(static_cast<int64_t>(fromMs) * rate / 1000);
  size_t b = static_cast<size_t>(static_cast<int64_t>(toMs) * rate / 1000);
  if (b > s.size()) b = s.size();
  if (a + 1 >= b) return 0;
  int changes = 0;
  for (size_t i = a + 1; i < b; ++i)
    if ((s[i - 1] < 0) != (s[i] < 0)) ++changes;
  return changes / 2.0 / ((b - a) / static_cast<double>(rate));
}

// The longest run of consecutive samples within `quiet` of zero, in [from, to).
inline size_t LongestSilence(const std::vector<int16_t>& s, size_t from, size_t to, int quiet = 8) {
  if (to > s.size()) to = s.size();
  size_t longest = 0, run = 0;
  for (size_t i = from; i < to; ++i) {
    run = std::abs(static_cast<int>(s[i])) <= quiet ? run + 1 : 0;
    if (run > longest) longest = run;
  }
  return longest;
}

}  // namespace soundcheck
