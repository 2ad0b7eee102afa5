// Mixing two 10-minute 44.1 kHz stereo 16-bit PCM streams with CAudioManager::MixPcmBuffers,
// against a plain loop that adds the samples with saturation, measured in the same run.
//
// BM_MixVsPlainLoop times both in alternation and reports:
//   ratio_to_plain_loop  MixPcmBuffers time / plain saturating-add loop time
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <random>
#include <vector>

#include "ReUse/Audio/AudioManager.h"

namespace {

constexpr size_t kSamples = size_t{10} * 60 * 44100 * 2;  // ten minutes of stereo
constexpr int kBytes = static_cast<int>(kSamples * 2);

struct Streams {
  std::vector<int16_t> a, b;
};

// Two program-like streams: tones under noise, with quiet and loud passages.
Streams& GetStreams() {
  static Streams s = [] {
    Streams t;
    t.a.resize(kSamples);
    t.b.resize(kSamples);
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> noise(-2000, 2000);
    for (size_t i = 0; i < kSamples; ++i) {
      const double level = (i / 441000) % 2 ? 12000.0 : 3000.0;
      t.a[i] = static_cast<int16_t>(level * ((i / 50) % 2 ? 1 : -1) + noise(rng));
      t.b[i] = static_cast<int16_t>(level * 0.7 * ((i / 73) % 2 ? 1 : -1) + noise(rng));
    }
    return t;
  }();
  return s;
}

int64_t MixOnce() {
  Streams& s = GetStreams();
  const BYTE* buffers[2] = {reinterpret_cast<const BYTE*>(s.a.data()), reinterpret_cast<const BYTE*>(s.b.data())};
  const int lengths[2] = {kBytes, kBytes};
  int outLength = 0;
  BYTE* out = nullptr;
  CAudioManager::MixPcmBuffers(2, buffers, lengths, nullptr, 16, &outLength, &out);
  const int64_t check = out[outLength / 2];
  delete[] out;
  return check;
}

int64_t PlainOnce() {
  Streams& s = GetStreams();
  auto* out = new int16_t[kSamples]();
  for (size_t i = 0; i < kSamples; ++i)
    out[i] = static_cast<int16_t>(std::clamp(static_cast<int>(s.a[i]) + static_cast<int>(s.b[i]), -32768, 32767));
  const int64_t check = out[kSamples / 2];
  delete[] out;
  return check;
}

void BM_MixPcmBuffers(benchmark::State& state) {
  GetStreams();  // made before the clock starts
  for (auto _ : state) benchmark::DoNotOptimize(MixOnce());
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kBytes * 2);
}
BENCHMARK(BM_MixPcmBuffers)->Unit(benchmark::kMillisecond);

void BM_PlainSaturatingAdd(benchmark::State& state) {
  GetStreams();  // made before the clock starts
  for (auto _ : state) benchmark::DoNotOptimize(PlainOnce());
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kBytes * 2);
}
BENCHMARK(BM_PlainSaturatingAdd)->Unit(benchmark::kMillisecond);

void BM_MixVsPlainLoop(benchmark::State& state) {
  GetStreams();  // made before the clock starts
  using Clock = std::chrono::steady_clock;
  double mix = 0, plain = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    benchmark::DoNotOptimize(MixOnce());
    auto t1 = Clock::now();
    benchmark::DoNotOptimize(PlainOnce());
    auto t2 = Clock::now();
    mix += std::chrono::duration<double>(t1 - t0).count();
    plain += std::chrono::duration<double>(t2 - t1).count();
  }
  state.counters["ratio_to_plain_loop"] = plain > 0 ? mix / plain : 0;
}
BENCHMARK(BM_MixVsPlainLoop)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
