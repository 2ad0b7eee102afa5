// The frame difference coder on 1920 x 1080 frames at 24 bits per pixel with a few small changed
// areas (16 blocks, 20 sub-blocks, as the recording encoder calls it), against plain memcmp of
// the same buffers measured in the same run.
//
// BM_DiffVsMemcmp times both in alternation and reports:
//   ratio_to_full_memcmp  coder time / memcmp over the whole frame (two equal frames)
//   ratio_to_memcmp       coder time / memcmp(reference, current), which stops at the first change
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <random>
#include <vector>

#include "ReUse/GdiDrawing.h"

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kTotal = kWidth * kHeight * 3;

struct Frames {
  std::vector<BYTE> reference;
  std::vector<BYTE> referenceCopy;
  std::vector<BYTE> current;
  std::vector<BYTE> out;
};

// A screen-like key frame and the next frame with a few small areas changed (a moving cursor, a
// blinking caret, a clock, a progress bar).
Frames& GetFrames() {
  static Frames frames = [] {
    Frames f;
    std::mt19937 rng(2024);
    f.reference.resize(kTotal);
    for (auto& b : f.reference) b = static_cast<BYTE>(rng());
    f.referenceCopy = f.reference;
    f.current = f.reference;
    struct Area {
      int x, y, w, h;
    } areas[] = {{400, 300, 32, 32}, {1200, 700, 2, 20}, {1800, 1050, 60, 16}, {100, 900, 300, 8}};
    for (const Area& a : areas) {
      for (int y = a.y; y < a.y + a.h; ++y) {
        for (int x = a.x; x < a.x + a.w; ++x) {
          for (int c = 0; c < 3; ++c) f.current[(static_cast<size_t>(y) * kWidth + x) * 3 + c] ^= 0x5A;
        }
      }
    }
    f.out.resize(kTotal);
    return f;
  }();
  return frames;
}

int Diff(Frames& f) {
  int length = 0;
  int ok = CGdiDrawing::DiffFrameBuffers(kTotal, f.reference.data(), f.current.data(), 16, 20, f.out.data(), &length,
                                         kTotal);
  return ok ? length : -1;
}

void BM_DiffFrameBuffers(benchmark::State& state) {
  Frames& f = GetFrames();
  for (auto _ : state) benchmark::DoNotOptimize(Diff(f));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kTotal);
}
BENCHMARK(BM_DiffFrameBuffers)->Unit(benchmark::kMicrosecond);

void BM_MemcmpWholeFrame(benchmark::State& state) {
  const Frames& f = GetFrames();
  for (auto _ : state) {
    benchmark::DoNotOptimize(std::memcmp(f.reference.data(), f.referenceCopy.data(), kTotal));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kTotal);
}
BENCHMARK(BM_MemcmpWholeFrame)->Unit(benchmark::kMicrosecond);

void BM_DiffVsMemcmp(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  Frames& f = GetFrames();
  std::chrono::duration<double> diffTime{0}, fullTime{0}, firstTime{0};
  for (auto _ : state) {
    auto t0 = Clock::now();
    benchmark::DoNotOptimize(Diff(f));
    auto t1 = Clock::now();
    benchmark::DoNotOptimize(std::memcmp(f.reference.data(), f.referenceCopy.data(), kTotal));
    auto t2 = Clock::now();
    benchmark::DoNotOptimize(std::memcmp(f.reference.data(), f.current.data(), kTotal));
    auto t3 = Clock::now();
    diffTime += t1 - t0;
    fullTime += t2 - t1;
    firstTime += t3 - t2;
  }
  state.counters["ratio_to_full_memcmp"] = diffTime / fullTime;
  state.counters["ratio_to_memcmp"] = diffTime / firstTime;
  state.counters["list_bytes"] = Diff(f);
}
BENCHMARK(BM_DiffVsMemcmp)->Unit(benchmark::kMicrosecond);

}  // namespace
