// Block transfers against the plain work they stand for, measured in the same run:
//   BitBlt SRCCOPY of a 1920x1080 store     vs  memcpy of the same bytes
//   StretchBlt 1280x720 -> 1920x1080        vs  a nearest-pixel scaling loop over the same pixels
// The "ratio" counter of each GDI case is its time divided by its baseline's.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "platform/gdi/gdi.h"

namespace {

struct Store {
  HDC dc;
  HBITMAP bm;
  HGDIOBJ old;
  DWORD* bits;
  Store(int w, int h) {
    BITMAPINFO bmi{};
    bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bmi.bmiHeader.biWidth = w;
    bmi.bmiHeader.biHeight = -h;
    bmi.bmiHeader.biPlanes = 1;
    bmi.bmiHeader.biBitCount = 32;
    void* p = nullptr;
    bm = CreateDIBSection(nullptr, &bmi, DIB_RGB_COLORS, &p, nullptr, 0);
    bits = static_cast<DWORD*>(p);
    for (int i = 0; i < w * h; ++i) bits[i] = DWORD(i * 2654435761u);
    dc = CreateCompatibleDC(nullptr);
    old = SelectObject(dc, bm);
  }
  ~Store() {
    SelectObject(dc, old);
    DeleteObject(bm);
    DeleteDC(dc);
  }
};

template <class F>
double SecondsPer(F f, int reps) {
  auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < reps; ++i) f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() / reps;
}

void BM_BitBltCopy1080p(benchmark::State& state) {
  Store src(1920, 1080), dst(1920, 1080);
  const size_t bytes = size_t(1920) * 1080 * 4;
  double gdi = 0, base = 0;
  for (auto _ : state) {
    gdi += SecondsPer([&] { BitBlt(dst.dc, 0, 0, 1920, 1080, src.dc, 0, 0, SRCCOPY); }, 5);
    base += SecondsPer([&] { std::memcpy(dst.bits, src.bits, bytes); }, 5);
    benchmark::DoNotOptimize(dst.bits[12345]);
  }
  state.counters["ratio"] = gdi / base;
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}
BENCHMARK(BM_BitBltCopy1080p)->Unit(benchmark::kMillisecond);

void BM_StretchBlt720To1080(benchmark::State& state) {
  Store src(1280, 720), dst(1920, 1080);
  SetStretchBltMode(dst.dc, COLORONCOLOR);
  std::vector<int> cols(1920);
  for (int x = 0; x < 1920; ++x) cols[size_t(x)] = int((2 * x + 1) * 1280 / (2 * 1920));
  double gdi = 0, base = 0;
  for (auto _ : state) {
    gdi += SecondsPer([&] { StretchBlt(dst.dc, 0, 0, 1920, 1080, src.dc, 0, 0, 1280, 720, SRCCOPY); }, 5);
    base += SecondsPer(
        [&] {
          for (int y = 0; y < 1080; ++y) {
            const DWORD* s = src.bits + size_t((2 * y + 1) * 720 / (2 * 1080)) * 1280;
            DWORD* d = dst.bits + size_t(y) * 1920;
            for (int x = 0; x < 1920; ++x) d[x] = s[cols[size_t(x)]];
          }
        },
        5);
    benchmark::DoNotOptimize(dst.bits[12345]);
  }
  state.counters["ratio"] = gdi / base;
}
BENCHMARK(BM_StretchBlt720To1080)->Unit(benchmark::kMillisecond);

}  // namespace
