// Calls through the binding against the same calls made directly. Each benchmark does the same
// work (one av_rescale_q per iteration); compare the binding's times with the "Direct" baseline
// of the same run: FFCALL keeps the resolved address per call site, "LookupEveryCall" resolves
// the name through the lookup at every call.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <string>

#include "ReUse/HulFFMpeg/DLLManager.h"

extern "C" {
#include <libavutil/mathematics.h>
}

namespace {

void Bind() {
  static bool done = [] {
    char exe[4096] = {0};
    ssize_t n = readlink("/proc/self/exe", exe, sizeof(exe) - 1);
    std::string dir(exe, n > 0 ? static_cast<size_t>(n) : 0);
    dir = dir.substr(0, dir.find_last_of('/'));
    InitFFmpeg(dir.c_str());
    return true;
  }();
  (void)done;
}

const AVRational kFrom{1, 90000};
const AVRational kTo{1, 1000};

void Direct(benchmark::State& state) {
  int64_t v = 0;
  for (auto _ : state) {
    v = av_rescale_q(v + 90000, kFrom, kTo);
    benchmark::DoNotOptimize(v);
  }
}
BENCHMARK(Direct);

void Binding(benchmark::State& state) {
  Bind();
  int64_t v = 0;
  for (auto _ : state) {
    v = FFCALL(av_rescale_q)(v + 90000, kFrom, kTo);
    benchmark::DoNotOptimize(v);
  }
}
BENCHMARK(Binding);

void LookupEveryCall(benchmark::State& state) {
  Bind();
  int64_t v = 0;
  for (auto _ : state) {
    auto fn = reinterpret_cast<decltype(&av_rescale_q)>(g_getFFmpegProc("av_rescale_q"));
    v = fn(v + 90000, kFrom, kTo);
    benchmark::DoNotOptimize(v);
  }
}
BENCHMARK(LookupEveryCall);

}  // namespace
