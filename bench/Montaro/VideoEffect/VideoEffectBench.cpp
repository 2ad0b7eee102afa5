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
// BM_FrameBudget/<kind> runs every one of the 107 effects once per iteration on frames of one kind
// (0 opaque 32-bit frames as video gives them, 1 frames with see-through pixels as a turned clip
// or a picture with an alpha channel gives them, 2 24-bit frames as JPEG pictures and the own
// recordings give them) and counts those whose fastest run exceeds a frame's time at 30 frames a
// second (33 ms):
//   over_budget    how many effects exceed it (the goal is 0)
//   slowest_ms, slowest_id  the costliest effect's fastest run and its id
//   slowest_cpu_ms  its processor time per frame
//   all_ms         the fastest runs of all effects added up
//   best_copy_ms   a copy of the frame, the baseline of the same run
// and lists the effects over the budget in its label. With VIDEOEFFECT_TABLE=1 in the environment
// it also prints each effect's fastest run and processor time per frame to standard error.
//
// With VIDEOEFFECT_SURVEY=1 in the environment, BM_AllEffects/<id> times all 107 effects the same
// way as the ten, which is how the ten were chosen (=2 on frames with see-through pixels, =3 on
// 24-bit frames).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "EffectBenchFrame.h"
#include "Montaro/VideoEffect/EffectTable.h"

namespace {

using namespace effectbench;

void EffectAgainstCopyOn(benchmark::State& state, FrameKind kind) {
  const EffectRun run(static_cast<int>(state.range(0)), kind);
  StepTiming effect, copy;
  for (auto _ : state) {
    std::unique_ptr<Gdiplus::Bitmap> frame = run.Apply(effect, &state);
    TimeCopy(copy);
    state.PauseTiming();
    frame.reset();
    state.ResumeTiming();
  }
  ReportTiming(state, "effect", effect);
  ReportTiming(state, "copy", copy);
  state.counters["ratio_to_copy"] = effect.wall / copy.wall;
  state.counters["best_ratio"] = effect.best / copy.best;
  state.counters["cpu_ratio"] = copy.cpuSeconds > 0 ? effect.cpuSeconds / copy.cpuSeconds : 0;
  state.SetLabel(run.Name());
}

void EffectAgainstCopy(benchmark::State& state) { EffectAgainstCopyOn(state, FrameKind::kOpaque); }

// The ten costliest with their default blocks, as the survey of all effects found them.
const int kCostliest[] = {84, 9, 10, 8, 51, 105, 69, 89, 103, 7};

void CostliestArgs(benchmark::internal::Benchmark* b) {
  for (int id : kCostliest) b->Arg(id);
}
BENCHMARK(EffectAgainstCopy)->Name("BM_Costliest")->Apply(CostliestArgs)->Unit(benchmark::kMillisecond)->Iterations(10);

void FrameBudget(benchmark::State& state) {
  const auto kind = static_cast<FrameKind>(state.range(0));
  std::vector<EffectRun> runs;
  for (int id = 0; id < kEffectCount; ++id) runs.emplace_back(id, kind);
  std::vector<StepTiming> timings(runs.size());
  StepTiming copy;
  for (auto _ : state) {
    for (size_t i = 0; i < runs.size(); ++i) runs[i].Apply(timings[i]);
    TimeCopy(copy);
  }
  int over = 0;
  size_t slowest = 0;
  double all = 0;
  std::string label;
  for (size_t i = 0; i < runs.size(); ++i) {
    const double ms = timings[i].BestMs();
    all += ms;
    if (ms > timings[slowest].BestMs()) slowest = i;
    if (ms <= kFrameBudgetMs) continue;
    ++over;
    char item[96];
    std::snprintf(item, sizeof item, "%s%zu %s %.1f ms", label.empty() ? "over: " : ", ", i, runs[i].Name().c_str(),
                  ms);
    label += item;
  }
  if (const char* table = std::getenv("VIDEOEFFECT_TABLE"); table && *table == '1') {
    for (size_t i = 0; i < runs.size(); ++i)
      std::fprintf(stderr, "%d %3zu %-28s %7.1f ms  cpu %7.1f ms\n", int(kind), i, runs[i].Name().c_str(),
                   timings[i].BestMs(), timings[i].CpuMs());
  }
  state.counters["over_budget"] = over;
  state.counters["slowest_ms"] = timings[slowest].BestMs();
  state.counters["slowest_id"] = double(slowest);
  state.counters["slowest_cpu_ms"] = timings[slowest].CpuMs();
  state.counters["all_ms"] = all;
  state.counters["best_copy_ms"] = copy.BestMs();
  state.SetLabel(std::string(KindName(kind)) + ": " +
                 (label.empty() ? "every effect within " + std::to_string(int(kFrameBudgetMs)) + " ms" : label));
}
BENCHMARK(FrameBudget)
    ->Name("BM_FrameBudget")
    ->Arg(int(FrameKind::kOpaque))
    ->Arg(int(FrameKind::kSeeThrough))
    ->Arg(int(FrameKind::kRgb24))
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

const bool kSurvey = [] {
  const char* survey = std::getenv("VIDEOEFFECT_SURVEY");
  if (!survey) return false;
  const auto kind = static_cast<FrameKind>(std::clamp(std::atoi(survey) - 1, 0, 2));
  auto* b = benchmark::RegisterBenchmark("BM_AllEffects", EffectAgainstCopyOn, kind);
  for (int id = 0; id < kEffectCount; ++id) b->Arg(id);
  b->Unit(benchmark::kMillisecond)->Iterations(2);
  return true;
}();

}  // namespace
