// The ten costliest video effects applied with their default blocks to a 1920 x 1080 frame, each
// timed in alternation with a plain copy of the same frame (a clone of the whole bitmap), the
// baseline measured in the same run. Each benchmark reports:
//   ratio_to_copy  effect time / copy time
//   effect_ms, copy_ms  the times per frame themselves
//   best_ratio, best_effect_ms, best_copy_ms  the same from the fastest run of each: on a machine
//                  loaded by other work these show the routine's own cost, where the means also
//                  show the time spent waiting for a core
//   effect_cpu_ms, copy_cpu_ms, cpu_ratio  processor time of the whole process (every thread)
//                  per frame: the work done, whatever share of the cores the machine gave it
// Every effect runs on a fresh copy of the source frame, made outside the timed part.
//
// With VIDEOEFFECT_SURVEY=1 in the environment, BM_AllEffects/<id> times all 107 effects the same
// way, which is how the ten were chosen.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>

#include "Montaro/VideoEffect/EffectTable.h"
#include "Montaro/VideoEffect/VideoEffectManager.h"
#include "platform/gdiplus/gdiplus.h"

namespace {

constexpr int kWidth = 1920, kHeight = 1080;

double ProcessCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

CVideoEffectManager& Manager() {
  static CVideoEffectManager* manager = [] {
    auto* m = new CVideoEffectManager;
    m->LoadShippedData(MONTARO_PROGRAM_DIR);
    return m;
  }();
  return *manager;
}

// A frame with gradients and edges, like a picture of a screen or a scene.
Gdiplus::Bitmap* SourceFrame() {
  static Gdiplus::Bitmap* frame = [] {
    auto* f = new Gdiplus::Bitmap(kWidth, kHeight, Gdiplus::PixelFormat32bppARGB);
    Gdiplus::BitmapData data{};
    Gdiplus::Rect all(0, 0, kWidth, kHeight);
    f->LockBits(&all, Gdiplus::ImageLockModeWrite, Gdiplus::PixelFormat32bppARGB, &data);
    for (int y = 0; y < kHeight; ++y) {
      auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(data.Scan0) + y * data.Stride);
      for (int x = 0; x < kWidth; ++x) {
        uint32_t r = (x / 7 + y / 5) & 0xFF, g = ((x ^ y) >> 3) & 0xFF, b = ((x * y) >> 11) & 0xFF;
        row[x] = 0xFF000000u | r << 16 | g << 8 | b;
      }
    }
    f->UnlockBits(&data);
    return f;
  }();
  return frame;
}

std::unique_ptr<Gdiplus::Bitmap> CopyOfSource() {
  return std::unique_ptr<Gdiplus::Bitmap>(
      SourceFrame()->Clone(Gdiplus::Rect(0, 0, kWidth, kHeight), Gdiplus::PixelFormat32bppARGB));
}

void EffectAgainstCopy(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  const int id = static_cast<int>(state.range(0));
  CVideoEffectManager& m = Manager();
  const std::vector<uint8_t> defaults = m.CreateDefaultParams(id);
  std::chrono::duration<double> effectTime{0}, copyTime{0};
  std::chrono::duration<double> bestEffect{1e9}, bestCopy{1e9};
  double effectCpu = 0, copyCpu = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::unique_ptr<Gdiplus::Bitmap> frame = CopyOfSource();
    std::vector<uint8_t> block = defaults;
    RECT area = {kWidth / 10, kHeight / 10, kWidth * 9 / 10, kHeight * 9 / 10};
    Gdiplus::Bitmap* local = frame.get();
    state.ResumeTiming();
    const double c0 = ProcessCpuSeconds();
    auto t0 = Clock::now();
    m.ApplyEffect(id, nullptr, &area, &local, block.empty() ? nullptr : block.data());
    auto t1 = Clock::now();
    const double c1 = ProcessCpuSeconds();
    std::unique_ptr<Gdiplus::Bitmap> copy = CopyOfSource();
    auto t2 = Clock::now();
    const double c2 = ProcessCpuSeconds();
    effectCpu += c1 - c0;
    copyCpu += c2 - c1;
    benchmark::DoNotOptimize(copy.get());
    effectTime += t1 - t0;
    copyTime += t2 - t1;
    bestEffect = std::min<std::chrono::duration<double>>(bestEffect, t1 - t0);
    bestCopy = std::min<std::chrono::duration<double>>(bestCopy, t2 - t1);
    state.PauseTiming();
    copy.reset();
    frame.reset();
    state.ResumeTiming();
  }
  state.counters["ratio_to_copy"] = effectTime / copyTime;
  state.counters["effect_ms"] = effectTime.count() / double(state.iterations()) * 1000;
  state.counters["copy_ms"] = copyTime.count() / double(state.iterations()) * 1000;
  state.counters["best_ratio"] = bestEffect / bestCopy;
  state.counters["best_effect_ms"] = bestEffect.count() * 1000;
  state.counters["best_copy_ms"] = bestCopy.count() * 1000;
  state.counters["effect_cpu_ms"] = effectCpu / double(state.iterations()) * 1000;
  state.counters["copy_cpu_ms"] = copyCpu / double(state.iterations()) * 1000;
  state.counters["cpu_ratio"] = copyCpu > 0 ? effectCpu / copyCpu : 0;
  const EffectDesc* d = FindEffect(id);
  state.SetLabel(d ? d->routineName : "");
}

// The ten costliest with their default blocks, as the survey of all effects found them.
const int kCostliest[] = {84, 9, 10, 8, 51, 105, 69, 89, 103, 7};

void CostliestArgs(benchmark::internal::Benchmark* b) {
  for (int id : kCostliest) b->Arg(id);
}
BENCHMARK(EffectAgainstCopy)->Name("BM_Costliest")->Apply(CostliestArgs)->Unit(benchmark::kMillisecond)->Iterations(10);

const bool kSurvey = [] {
  if (!std::getenv("VIDEOEFFECT_SURVEY")) return false;
  auto* b = benchmark::RegisterBenchmark("BM_AllEffects", EffectAgainstCopy);
  for (int id = 0; id < kEffectCount; ++id) b->Arg(id);
  b->Unit(benchmark::kMillisecond)->Iterations(2);
  return true;
}();

}  // namespace
