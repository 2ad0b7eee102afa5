// Picture transition steps over 1920x1080 pictures against a plain blend of the two pictures in
// the same run. Each iteration draws one step of a 100-step transition (the steps cycle through
// the whole transition, so a code's figure is its average step) onto a target DC that shows the
// outgoing picture, then blends the two pictures half and half with a plain loop over their
// pixels into a buffer of the same size.
//
// Figure: "vs_blend", the step's time divided by the blend's (1.0 = as fast as the blend).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "GdiTestSupport.h"
#include "ReUse/ImageWorks/ImageTransition.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kWidth = 1920, kHeight = 1080, kSteps = 100;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// A target DC (a memory DC on a top-down 32-bit DIB) showing the outgoing picture, and the
// incoming picture.
struct Scene {
  Canvas target{kWidth, kHeight};
  std::vector<uint32_t> outgoing, incoming;
  std::unique_ptr<Gdiplus::Bitmap> picture;

  Scene() : outgoing(size_t(kWidth) * kHeight), incoming(size_t(kWidth) * kHeight) {
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        outgoing[size_t(y) * kWidth + x] =
            0xFF000000u | uint32_t((x * 7) & 0xFF) << 16 | uint32_t((y * 3) & 0xFF) << 8 | 0x40;
        incoming[size_t(y) * kWidth + x] =
            0xFF000000u | 0x200000u | uint32_t((x + y) & 0xFF) << 8 | uint32_t((x * y) & 0xFF);
      }
    picture = std::make_unique<Gdiplus::Bitmap>(kWidth, kHeight, kWidth * 4, Gdiplus::PixelFormat32bppARGB,
                                                reinterpret_cast<BYTE*>(incoming.data()));
  }
  void ShowOutgoing() { std::memcpy(target.bits, outgoing.data(), outgoing.size() * 4); }
};

// The baseline: both pictures blended half and half, channel by channel.
void PlainBlend(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b, std::vector<uint32_t>* out) {
  for (size_t i = 0; i < a.size(); ++i) {
    const uint32_t p = a[i], q = b[i];
    uint32_t r = 0;
    for (int shift = 0; shift < 32; shift += 8) {
      const uint32_t c = (((p >> shift) & 0xFF) * 128 + ((q >> shift) & 0xFF) * 127 + 127) / 255;
      r |= c << shift;
    }
    (*out)[i] = r;
  }
}

void BM_TransitionStep(benchmark::State& state) {
  const int code = static_cast<int>(state.range(0));
  static Scene scene;
  std::vector<uint32_t> blended(scene.outgoing.size());
  CImageSpecial engine;
  HDC dc = scene.target.dc;
  const RECT rect{0, 0, kWidth, kHeight};
  engine.SetTarget(&dc, scene.picture.get(), &rect);
  engine.SetTransition(2, code, 10);
  {
    std::lock_guard<std::mutex> lock(g_dissolveLock);
    ReleaseBlockDissolve();
  }
  double ours = 0, baseline = 0;
  unsigned step = 0;
  for (auto _ : state) {
    scene.ShowOutgoing();
    auto t0 = Clock::now();
    engine.RenderStep(kSteps, step);
    DeleteObject(engine.resultBitmap);
    auto t1 = Clock::now();
    PlainBlend(scene.outgoing, scene.incoming, &blended);
    auto t2 = Clock::now();
    benchmark::DoNotOptimize(blended.data());
    ours += Seconds(t1 - t0);
    baseline += Seconds(t2 - t1);
    state.SetIterationTime(Seconds(t1 - t0));
    step = (step + 1) % kSteps;
  }
  state.counters["vs_blend"] = ours / baseline;
}
BENCHMARK(BM_TransitionStep)
    ->ArgName("code")
    ->Arg(1)
    ->Arg(5)
    ->Arg(7)
    ->Arg(9)
    ->Arg(16)
    ->Arg(22)
    ->Arg(28)
    ->Arg(33)
    ->Arg(35)
    ->Arg(43)
    ->Iterations(kSteps)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
