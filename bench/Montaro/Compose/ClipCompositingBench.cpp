// Compositing a 1280 x 720 clip frame into a 1920 x 1080 frame, turned a quarter, against a plain
// GDI+ DrawImage of the same frame into the same place, both measured in the same run:
// - with a mask (the mask step: the clip and the mask stretched, blended by the grey key);
// - at 50% opacity (the tinted form: white key colour at level 50, so the clip is drawn at half
//   opacity through a colour matrix).
// Each reports ratio_vs_drawimage, the compositing time over the plain draw's time, and, for
// scale, ratio_vs_turned_drawimage against a plain draw under the same quarter turn.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>

#include <benchmark/benchmark.h>

#include "Montaro/Compose/ClipCompositing.h"
#include "ReUse/HulTimeline/ByteLayout.h"

using namespace Gdiplus;

namespace {

constexpr INT kFrameWidth = 1920, kFrameHeight = 1080, kClipWidth = 1280, kClipHeight = 720;
const RECT kDest{320, 180, 320 + kClipWidth, 180 + kClipHeight};

// A decoded video frame: opaque 32-bit pixels with some variety.
std::unique_ptr<Bitmap> VideoFrame() {
  auto frame = std::make_unique<Bitmap>(kClipWidth, kClipHeight, PixelFormat32bppRGB);
  BitmapData data{};
  Rect all(0, 0, kClipWidth, kClipHeight);
  frame->LockBits(&all, ImageLockModeWrite, PixelFormat32bppRGB, &data);
  for (INT y = 0; y < kClipHeight; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(static_cast<BYTE*>(data.Scan0) + static_cast<ptrdiff_t>(y) * data.Stride);
    for (INT x = 0; x < kClipWidth; ++x)
      row[x] = 0xFF000000u | ((x * 255 / kClipWidth) << 16) | ((y * 255 / kClipHeight) << 8) | ((x ^ y) & 0xFF);
  }
  frame->UnlockBits(&data);
  return frame;
}

// The circle mask as the program ships it: white inside, black outside, 160 x 120.
Bitmap* CircleMask() {
  auto* mask = new Bitmap(160, 120, PixelFormat32bppARGB);
  Graphics g(mask);
  g.Clear(Color(255, 0, 0, 0));
  SolidBrush white(Color(255, 255, 255, 255));
  g.FillEllipse(&white, 26, 6, 108, 108);
  return mask;
}

using Step = void (*)(Graphics*, Bitmap*, Bitmap*, ClipOverlaySettings*, CPtrArray*);

void Run(benchmark::State& state, Step composite) {
  Bitmap frame(kFrameWidth, kFrameHeight, PixelFormat32bppRGB);
  auto clip = VideoFrame();
  CPtrArray masks;
  masks.Add(nullptr);
  masks.Add(CircleMask());
  ClipOverlaySettings settings;
  layout::PutI32(settings.compositing, ClipCompositingLayout::quarterTurns, 1);

  double composed = 0, plain = 0, turned = 0;
  const Rect dest(kDest.left, kDest.top, kClipWidth, kClipHeight);
  for (auto _ : state) {
    Graphics g(&frame);
    auto t0 = std::chrono::steady_clock::now();
    composite(&g, &frame, clip.get(), &settings, &masks);
    auto t1 = std::chrono::steady_clock::now();
    g.DrawImage(clip.get(), dest);
    auto t2 = std::chrono::steady_clock::now();
    Matrix turn;
    turn.RotateAt(90, PointF(kDest.left + kClipWidth / 2.0f, kDest.top + kClipHeight / 2.0f));
    g.SetTransform(&turn);
    g.DrawImage(clip.get(), dest);
    g.ResetTransform();
    auto t3 = std::chrono::steady_clock::now();
    composed += std::chrono::duration<double>(t1 - t0).count();
    plain += std::chrono::duration<double>(t2 - t1).count();
    turned += std::chrono::duration<double>(t3 - t2).count();
    state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
  }
  delete static_cast<Bitmap*>(masks[1]);
  state.counters["composite_ms"] = benchmark::Counter(composed * 1000, benchmark::Counter::kAvgIterations);
  state.counters["drawimage_ms"] = benchmark::Counter(plain * 1000, benchmark::Counter::kAvgIterations);
  state.counters["ratio_vs_drawimage"] = plain > 0 ? composed / plain : 0;
  state.counters["ratio_vs_turned_drawimage"] = turned > 0 ? composed / turned : 0;
}

void BM_TurnedMaskedClip(benchmark::State& state) {
  Run(state, [](Graphics* g, Bitmap* frame, Bitmap* clip, ClipOverlaySettings* settings, CPtrArray* masks) {
    settings->maskReference = 1;
    CompositeClipFrame(g, &kDest, clip, settings, masks, frame);
  });
}
BENCHMARK(BM_TurnedMaskedClip)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_TurnedHalfOpaqueClip(benchmark::State& state) {
  Run(state, [](Graphics* g, Bitmap*, Bitmap* clip, ClipOverlaySettings* settings, CPtrArray*) {
    layout::PutU32(settings->compositing, ClipCompositingLayout::keyColour, 0xFFFFFF);
    layout::PutI8(settings->compositing, ClipCompositingLayout::keyLevel, 50);
    CompositeClipFrameTinted(g, &kDest, clip, settings->compositing);
  });
}
BENCHMARK(BM_TurnedHalfOpaqueClip)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Adjusting the colours of a 1920 x 1080 frame in place, against the least any adjustment must do:
// one pass over the locked pixels through a 256-entry table of the same brightness and contrast
// arithmetic. ratio_vs_table_pass is the adjustment's time over that pass's time.
void RunAdjustment(benchmark::State& state, ColorAdjustment adjustment) {
  std::unique_ptr<Bitmap> frame(new Bitmap(kFrameWidth, kFrameHeight, PixelFormat32bppARGB));
  {
    Graphics g(frame.get());
    auto clip = VideoFrame();
    g.DrawImage(clip.get(), Rect(0, 0, kFrameWidth, kFrameHeight));
  }
  BYTE table[256];
  for (int v = 0; v < 256; ++v) {
    const int mapped =
        static_cast<int>((v - 128) * (100 + adjustment.contrast) / 100.0 + 128 + adjustment.brightness + 0.5);
    table[v] = static_cast<BYTE>(std::clamp(mapped, 0, 255));
  }
  double adjusted = 0, baseline = 0;
  for (auto _ : state) {
    Bitmap* picture = frame.get();
    auto t0 = std::chrono::steady_clock::now();
    AdjustFrameColors(nullptr, nullptr, &picture, &adjustment);
    auto t1 = std::chrono::steady_clock::now();
    BitmapData data{};
    Rect all(0, 0, kFrameWidth, kFrameHeight);
    frame->LockBits(&all, ImageLockModeRead | ImageLockModeWrite, PixelFormat32bppARGB, &data);
    for (INT y = 0; y < kFrameHeight; ++y) {
      BYTE* row = static_cast<BYTE*>(data.Scan0) + static_cast<ptrdiff_t>(y) * data.Stride;
      for (INT x = 0; x < kFrameWidth * 4; x += 4) {
        row[x] = table[row[x]];
        row[x + 1] = table[row[x + 1]];
        row[x + 2] = table[row[x + 2]];
      }
    }
    frame->UnlockBits(&data);
    auto t2 = std::chrono::steady_clock::now();
    adjusted += std::chrono::duration<double>(t1 - t0).count();
    baseline += std::chrono::duration<double>(t2 - t1).count();
    state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
  }
  state.counters["adjust_ms"] = benchmark::Counter(adjusted * 1000, benchmark::Counter::kAvgIterations);
  state.counters["table_pass_ms"] = benchmark::Counter(baseline * 1000, benchmark::Counter::kAvgIterations);
  state.counters["ratio_vs_table_pass"] = baseline > 0 ? adjusted / baseline : 0;
}

void BM_AdjustBrightnessContrast(benchmark::State& state) { RunAdjustment(state, {20, 30, 0, 0}); }
BENCHMARK(BM_AdjustBrightnessContrast)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_AdjustAllFour(benchmark::State& state) { RunAdjustment(state, {20, 30, 40, -50}); }
BENCHMARK(BM_AdjustAllFour)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
