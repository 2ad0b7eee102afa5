// Frame-sized work of the GDI+ layer, each timed against a baseline measured in the same run:
// the counter "ratio" is (time of the GDI+ call) / (time of the baseline), both per iteration.
//   DrawImageOneToOne  1:1 DrawImage of an opaque 1920x1080 frame   vs memcpy of the same bytes
//   ...CallerBuffer    the same frame over a caller's buffer, whose opacity is checked every time
//   DrawImageScaled    1280x720 -> 1920x1080, bilinear               vs the same scale with Cairo
//   OpacityPass        colour-matrix alpha 0.5 over 1920x1080         vs paint_with_alpha with Cairo
//   LockBitsTo24       LockBits 32bppARGB -> 24bppRGB of 1920x1080    vs memcpy of the source bytes
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/gdiplus/gdiplus.h"

using namespace Gdiplus;

namespace {

using Clock = std::chrono::steady_clock;

std::unique_ptr<Bitmap> Frame(int w, int h) {
  auto b = std::make_unique<Bitmap>(w, h, PixelFormat32bppARGB);
  BitmapData d;
  Rect all(0, 0, w, h);
  b->LockBits(&all, ImageLockModeWrite, PixelFormat32bppARGB, &d);
  for (int y = 0; y < h; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(static_cast<BYTE*>(d.Scan0) + y * d.Stride);
    for (int x = 0; x < w; ++x) row[x] = Color::MakeARGB(255, BYTE(x), BYTE(y), BYTE(x ^ y));
  }
  b->UnlockBits(&d);
  return b;
}

// A Cairo surface holding the same pixels as the frame (Cairo skips work on surfaces it knows to
// be clear, so baselines need real content).
cairo_surface_t* SurfaceLike(Bitmap& frame, cairo_format_t format) {
  int w = int(frame.GetWidth()), h = int(frame.GetHeight());
  cairo_surface_t* s = cairo_image_surface_create(format, w, h);
  cairo_surface_flush(s);
  BitmapData d;
  Rect all(0, 0, w, h);
  frame.LockBits(&all, ImageLockModeRead, PixelFormat32bppARGB, &d);
  for (int y = 0; y < h; ++y)
    std::memcpy(cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s),
                static_cast<BYTE*>(d.Scan0) + y * d.Stride, size_t(w) * 4);
  frame.UnlockBits(&d);
  cairo_surface_mark_dirty(s);
  return s;
}

// Runs `op` and `baseline` alternately; reports op time and the ratio.
template <typename Op, typename Base>
void Compare(benchmark::State& state, Op op, Base baseline) {
  double opTotal = 0, baseTotal = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    op();
    auto t1 = Clock::now();
    baseline();
    auto t2 = Clock::now();
    double o = std::chrono::duration<double>(t1 - t0).count();
    opTotal += o;
    baseTotal += std::chrono::duration<double>(t2 - t1).count();
    state.SetIterationTime(o);
  }
  state.counters["baseline_ms"] = benchmark::Counter(baseTotal * 1000 / state.iterations());
  state.counters["ratio"] = benchmark::Counter(baseTotal > 0 ? opTotal / baseTotal : 0);
}

void DrawImageOneToOne(benchmark::State& state) {
  auto src = Frame(1920, 1080);
  Bitmap dst(1920, 1080, PixelFormat32bppARGB);
  Graphics g(&dst);
  g.Clear(Color(255, 0, 0, 0));
  std::vector<BYTE> a(1920 * 1080 * 4, 1), b(1920 * 1080 * 4);
  Compare(
      state, [&] { g.DrawImage(src.get(), 0, 0, 1920, 1080); },
      [&] {
        std::memcpy(b.data(), a.data(), a.size());
        benchmark::ClobberMemory();
      });
}

void DrawImageOneToOneCallerBuffer(benchmark::State& state) {
  auto owned = Frame(1920, 1080);
  std::vector<BYTE> pixels(1920 * 1080 * 4);
  BitmapData d;
  d.Scan0 = pixels.data();
  d.Stride = 1920 * 4;
  Rect all(0, 0, 1920, 1080);
  owned->LockBits(&all, ImageLockModeRead | ImageLockModeUserInputBuf, PixelFormat32bppARGB, &d);
  owned->UnlockBits(&d);
  Bitmap src(1920, 1080, 1920 * 4, PixelFormat32bppARGB, pixels.data());
  Bitmap dst(1920, 1080, PixelFormat32bppARGB);
  Graphics g(&dst);
  g.Clear(Color(255, 0, 0, 0));
  std::vector<BYTE> a(1920 * 1080 * 4, 1), b(1920 * 1080 * 4);
  Compare(
      state, [&] { g.DrawImage(&src, 0, 0, 1920, 1080); },
      [&] {
        std::memcpy(b.data(), a.data(), a.size());
        benchmark::ClobberMemory();
      });
}

void DrawImageScaled(benchmark::State& state) {
  auto src = Frame(1280, 720);
  Bitmap dst(1920, 1080, PixelFormat32bppARGB);
  Graphics g(&dst);
  g.Clear(Color(255, 0, 0, 0));
  g.SetInterpolationMode(InterpolationModeBilinear);
  cairo_surface_t* cs = SurfaceLike(*src, CAIRO_FORMAT_ARGB32);
  cairo_surface_t* cd = SurfaceLike(dst, CAIRO_FORMAT_ARGB32);
  Compare(
      state, [&] { g.DrawImage(src.get(), Rect(0, 0, 1920, 1080), 0, 0, 1280, 720, UnitPixel); },
      [&] {
        cairo_t* cr = cairo_create(cd);
        cairo_scale(cr, 1.5, 1.5);
        cairo_set_source_surface(cr, cs, 0, 0);
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BILINEAR);
        cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
        cairo_rectangle(cr, 0, 0, 1280, 720);
        cairo_fill(cr);
        cairo_destroy(cr);
        cairo_surface_flush(cd);
      });
  cairo_surface_destroy(cs);
  cairo_surface_destroy(cd);
}

void OpacityPass(benchmark::State& state) {
  auto src = Frame(1920, 1080);
  Bitmap dst(1920, 1080, PixelFormat32bppARGB);
  Graphics g(&dst);
  g.Clear(Color(255, 0, 0, 0));
  ColorMatrix m = {{{1, 0, 0, 0, 0}, {0, 1, 0, 0, 0}, {0, 0, 1, 0, 0}, {0, 0, 0, 0.5f, 0}, {0, 0, 0, 0, 1}}};
  ImageAttributes attr;
  attr.SetColorMatrix(&m);
  cairo_surface_t* cs = SurfaceLike(*src, CAIRO_FORMAT_ARGB32);
  cairo_surface_t* cd = SurfaceLike(dst, CAIRO_FORMAT_ARGB32);
  Compare(
      state, [&] { g.DrawImage(src.get(), Rect(0, 0, 1920, 1080), 0, 0, 1920, 1080, UnitPixel, &attr); },
      [&] {
        cairo_t* cr = cairo_create(cd);
        cairo_set_source_surface(cr, cs, 0, 0);
        cairo_paint_with_alpha(cr, 0.5);
        cairo_destroy(cr);
        cairo_surface_flush(cd);
      });
  cairo_surface_destroy(cs);
  cairo_surface_destroy(cd);
}

void LockBitsTo24(benchmark::State& state) {
  auto src = Frame(1920, 1080);
  std::vector<BYTE> out(static_cast<size_t>(((1920 * 24 + 31) / 32) * 4) * 1080);
  std::vector<BYTE> a(1920 * 1080 * 4, 1), b(1920 * 1080 * 4);
  Rect all(0, 0, 1920, 1080);
  Compare(
      state,
      [&] {
        BitmapData d;
        d.Scan0 = out.data();
        d.Stride = ((1920 * 24 + 31) / 32) * 4;
        src->LockBits(&all, ImageLockModeRead | ImageLockModeUserInputBuf, PixelFormat24bppRGB, &d);
        src->UnlockBits(&d);
        benchmark::ClobberMemory();
      },
      [&] {
        std::memcpy(b.data(), a.data(), a.size());
        benchmark::ClobberMemory();
      });
}

}  // namespace

BENCHMARK(DrawImageOneToOne)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(DrawImageOneToOneCallerBuffer)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(DrawImageScaled)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(OpacityPass)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(LockBitsTo24)->UseManualTime()->Unit(benchmark::kMillisecond);
