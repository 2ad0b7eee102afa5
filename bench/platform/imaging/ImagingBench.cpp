// The image kits' two heaviest filters over a 1920x1080 frame against plain reference loops of the
// same arithmetic, measured in the same run:
//   CxImage::Filter with a 5x5 kernel        vs  a loop clamping every tap's coordinates
//   FCEffectGaussianBlur of radius 32          vs  the same two fixed-point passes tap by tap
// The "ratio" counter of each case is the kit's time divided by its reference's; both results are
// compared once and the case fails when they differ.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/imaging/Blur.h"
#include "platform/imaging/ImageEffect.h"
#include "platform/imaging/xImage.h"

namespace {

constexpr int kW = 1920, kH = 1080;

template <class F>
double Seconds(F f) {
  auto t0 = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

BYTE Noise(size_t i) { return BYTE((i * 2654435761u) >> 13); }

// ---- 5x5 convolution ----

const long kKernel[25] = {1, 4, 6, 4, 1, 4, 16, 24, 16, 4, 6, 24, 36, 24, 6, 4, 16, 24, 16, 4, 1, 4, 6, 4, 1};

// The arithmetic of CxImage::Filter written plainly: every tap clamps its coordinates.
void ReferenceFilter(const std::vector<BYTE>& src, std::vector<BYTE>& dst, int stride) {
  for (int y = 0; y < kH; ++y) {
    for (int x = 0; x < kW; ++x) {
      long sum[3] = {0, 0, 0};
      for (int ky = 0; ky < 5; ++ky) {
        for (int kx = 0; kx < 5; ++kx) {
          const int sy = std::clamp(y + 2 - ky, 0, kH - 1), sx = std::clamp(x + kx - 2, 0, kW - 1);
          const BYTE* p = &src[size_t(sy) * stride + size_t(sx) * 3];
          for (int c = 0; c < 3; ++c) sum[c] += kKernel[ky * 5 + kx] * p[c];
        }
      }
      for (int c = 0; c < 3; ++c)
        dst[size_t(y) * stride + size_t(x) * 3 + c] = BYTE(std::clamp(sum[c] / 256, 0L, 255L));
    }
  }
}

void BM_Convolution5x5_1080p(benchmark::State& state) {
  CxImage frame(kW, kH, 24);
  const int stride = int(frame.GetEffWidth());
  for (int y = 0; y < kH; ++y) {
    BYTE* row = frame.GetBits(DWORD(y));
    for (int i = 0; i < kW * 3; ++i) row[i] = Noise(size_t(y) * stride + size_t(i));
  }
  std::vector<BYTE> src(static_cast<BYTE*>(frame.GetBits(0)),
                        static_cast<BYTE*>(frame.GetBits(0)) + size_t(stride) * kH);
  std::vector<BYTE> ref(src.size());
  CxImage work;
  double kit = 0, base = 0;
  for (auto _ : state) {
    work = frame;
    kit += Seconds([&] { work.Filter(kKernel, 5, 256, 0); });
    base += Seconds([&] { ReferenceFilter(src, ref, stride); });
    benchmark::DoNotOptimize(ref[12345]);
  }
  if (std::memcmp(work.GetBits(0), ref.data(), ref.size()) != 0) state.SkipWithError("results differ");
  state.counters["ratio"] = kit / base;
}
BENCHMARK(BM_Convolution5x5_1080p)->Unit(benchmark::kMillisecond)->Iterations(3);

// ---- Gaussian blur ----

constexpr int kRadius = 32;

// The blur's two fixed-point passes written plainly, tap by tap, columns walked pixel by pixel.
void ReferenceBlur(std::vector<BYTE>& px, const std::vector<int32_t>& w) {
  std::vector<uint16_t> mid(px.size());
  for (int y = 0; y < kH; ++y) {
    for (int x = 0; x < kW; ++x) {
      for (int c = 0; c < 4; ++c) {
        int32_t sum = 0;
        for (int k = -kRadius; k <= kRadius; ++k) {
          sum += w[size_t(k + kRadius)] * px[(size_t(y) * kW + size_t(std::clamp(x + k, 0, kW - 1))) * 4 + c];
        }
        mid[(size_t(y) * kW + x) * 4 + c] = uint16_t((sum + 32) >> 6);
      }
    }
  }
  for (int x = 0; x < kW; ++x) {
    for (int y = 0; y < kH; ++y) {
      for (int c = 0; c < 4; ++c) {
        int32_t sum = 0;
        for (int k = -kRadius; k <= kRadius; ++k) {
          sum += w[size_t(k + kRadius)] * mid[(size_t(std::clamp(y + k, 0, kH - 1)) * kW + x) * 4 + c];
        }
        px[(size_t(y) * kW + x) * 4 + c] = BYTE(std::min<int32_t>(255, (sum + (1 << 21)) >> 22));
      }
    }
  }
}

void BM_GaussianBlur1080p(benchmark::State& state) {
  FCObjImage frame;
  frame.Create(kW, kH, 32);
  BYTE* bits = frame.GetBits(0);
  for (size_t i = 0; i < size_t(kW) * kH * 4; ++i) bits[i] = Noise(i);
  const std::vector<int32_t> weights = imaging::GaussianWeights(kRadius / std::sqrt(2 * std::log(255.0)), kRadius);
  std::vector<BYTE> ref;
  FCObjImage work;
  double kit = 0, base = 0;
  for (auto _ : state) {
    work = frame;
    FCEffectGaussianBlur blur(kRadius);
    kit += Seconds([&] { work.ApplyEffect(blur); });
    ref.assign(frame.GetBits(0), frame.GetBits(0) + size_t(kW) * kH * 4);
    base += Seconds([&] { ReferenceBlur(ref, weights); });
    benchmark::DoNotOptimize(ref[12345]);
  }
  if (std::memcmp(work.GetBits(0), ref.data(), ref.size()) != 0) state.SkipWithError("results differ");
  state.counters["ratio"] = kit / base;
}
BENCHMARK(BM_GaussianBlur1080p)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
