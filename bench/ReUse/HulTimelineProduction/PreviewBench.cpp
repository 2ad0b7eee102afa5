// The reference project (bench/support/ReferenceProject.h) played in the preview player in real
// time, into a picture of the play window's size and of the project's own size, with the editor's
// renderers and SDL's dummy audio driver (which takes the sound at its real pace). Figures of the
// play: "late_frames", the ticks whose frame was not composed before the next tick, and
// "underruns", the refills of the audio output that found no mixed sound waiting (both 0 is the
// goal); "compose_ms" and "compose_max_ms", the mean and longest composition of a frame, and
// "vs_budget", the mean against the frame's time at 30 fps (33.3 ms; at most 1 is the goal);
// "compose_cpu_max_ms", the longest processor time of one composition (its own cost: on a busy
// machine the wall-clock figures above also hold the time the thread waited for a processor), and
// "cpu_max_vs_budget", that against the frame's time.
// Preview/TransitionStep: one step of the reference project's dissolve at 1080p as the preview
// draws it (a composed picture and the next clip's picture, the memory pictures kept from step to
// step), the time of a step; "/fresh" makes every picture anew at every step, as a production does;
// "/inplace" draws the step straight on the composed picture, as the preview does where it can
// (its composed picture is then the one drawn on).
// Preview/TransitionStep/gallery/<1 kept, 2 in place>/<index>: the same for other transitions of
// the gallery (the index of the transition list: 0-3 edge wipes, 4 blinds, 6 block dissolve, 8
// diagonal wipe, 15 sweep, 21 zoom box, 26 shape clip, 32 ellipse, 34 slide, 42 cross fade, 43
// colour fade).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>

#include "Montaro/App/EngineServices.h"
#include "ReUse/HulTimeline/FrameOps.h"
#include "ReUse/HulTimeline/ProjPlayer.h"
#include "bench/support/ReferenceProject.h"

namespace {

refproject::Fixture& Fix() {
  static refproject::Fixture f("previewbench", /*dummySound=*/true);
  return f;
}
std::string Folder() { return Fix().folder.Path(); }

void PreviewReference(benchmark::State& state) {
  if (!Fix().media.ok) {
    state.SkipWithError("the reference media could not be made");
    return;
  }
  const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
  int64_t late = 0, underruns = 0, frames = 0, micros = 0, longest = 0, longestCpu = 0;
  for (auto _ : state) {
    CQorProjManager pm;
    pm.SetServices(EditorModelServices());
    refproject::BuildProject(&pm, Fix().media);
    HDC screen = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
    HBITMAP picture = CreateCompatibleBitmap(screen, w, h);
    HDC target = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(target, picture);
    const CRect rect(0, 0, w, h);
    {
      CProjPlayer player;
      player.projectManager = &pm;
      player.tempFolder = Folder().c_str();
      player.toolFolder = Folder().c_str();
      player.Play(target, &rect, nullptr);
      // The clock stops the play at its end.
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
      while (player.EngineStarted() && !g_stopPlayback && std::chrono::steady_clock::now() < deadline) usleep(5000);
      player.Stop();
      late += player.engine.lateFrames;
      underruns += player.engine.soundUnderruns;
      frames += player.engine.composedFrames;
      micros += player.engine.composeMicros;
      longest = std::max<int64_t>(longest, player.engine.composeMaxMicros);
      longestCpu = std::max<int64_t>(longestCpu, player.engine.composeMaxCpuMicros);
      if (!player.EngineStarted() || player.engine.composedFrames == 0) {
        state.SkipWithError("the play did not start");
        break;
      }
    }
    SelectObject(target, old);
    DeleteDC(target);
    DeleteObject(picture);
    DeleteDC(screen);
  }
  const double budgetMs = 1000.0 / Fix().media.options.frameRate;
  const double meanMs = frames ? static_cast<double>(micros) / 1000.0 / static_cast<double>(frames) : 0;
  state.counters["late_frames"] = static_cast<double>(late);
  state.counters["underruns"] = static_cast<double>(underruns);
  state.counters["frames"] = static_cast<double>(frames);
  state.counters["compose_ms"] = meanMs;
  state.counters["compose_max_ms"] = static_cast<double>(longest) / 1000.0;
  state.counters["compose_cpu_max_ms"] = static_cast<double>(longestCpu) / 1000.0;
  state.counters["cpu_max_vs_budget"] = static_cast<double>(longestCpu) / 1000.0 / budgetMs;
  state.counters["vs_budget"] = meanMs / budgetMs;
}

// A step drawn with the kept memory pictures the preview has (the engine's result picture kept
// too where the transition step takes one).
template <typename Kept>
void DrawStep(Gdiplus::Graphics* g, HDC dc, Gdiplus::Bitmap* composed, const RECT& r, int64_t elapsed,
              const TransitionRecord& t, Gdiplus::Bitmap* incoming, Kept* surface, Kept* result) {
  if constexpr (requires { frameops::DrawTransitionStep(g, dc, composed, r, elapsed, t, incoming, surface, result); })
    frameops::DrawTransitionStep(g, dc, composed, r, elapsed, t, incoming, surface, result);
  else
    frameops::DrawTransitionStep(g, dc, composed, r, elapsed, t, incoming, surface);
}

void PreviewTransitionStep(benchmark::State& state) {
  constexpr int kW = 1920, kH = 1080;
  const bool kept = state.range(0) != 0, inPlace = state.range(0) == 2;
  const int index = state.range(1) >= 0 ? static_cast<int>(state.range(1)) : 42;
  Fix();  // the editor's renderers
  auto picture = [&](int shift) {
    auto b = std::make_unique<Gdiplus::Bitmap>(kW, kH, Gdiplus::PixelFormat32bppRGB);
    Gdiplus::Graphics g(b.get());
    for (int y = 0; y < kH; y += 60)
      for (int x = 0; x < kW; x += 60) {
        Gdiplus::SolidBrush brush(Gdiplus::Color(255, (x + shift) & 0xFF, (y * 3 + shift) & 0xFF, (x + y) & 0xFF));
        g.FillRectangle(&brush, x, y, 60, 60);
      }
    return b;
  };
  const auto composed = picture(0);
  const auto incoming = picture(90);
  TransitionRecord t;
  t.start = 0;
  t.duration = 1000;
  t.transitionIndex = index;  // 42: the cross fade, the reference project's dissolve
  // The composed picture is of the screen's depth, as the play window's (a memory DC's own picture
  // is monochrome).
  HDC screen = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP target = CreateCompatibleBitmap(screen, kW, kH);
  HGDIOBJ old = SelectObject(dc, target);
  frameops::KeptPicture surface, result;
  int64_t steps = 0;
  for (auto _ : state) {
    Gdiplus::Graphics g(dc);
    const int64_t elapsed = (steps * 33) % 1000;
    if (inPlace)
      frameops::DrawTransitionStepInPlace(&g, dc, RECT{0, 0, kW, kH}, elapsed, t, incoming.get(), &result);
    else
      DrawStep(&g, dc, composed.get(), RECT{0, 0, kW, kH}, elapsed, t, incoming.get(), kept ? &surface : nullptr,
               kept ? &result : nullptr);
    ++steps;
  }
  SelectObject(dc, old);
  DeleteObject(target);
  DeleteDC(dc);
  DeleteDC(screen);
}

}  // namespace

BENCHMARK(PreviewTransitionStep)
    ->Name("Preview/TransitionStep/fresh")
    ->Args({0, -1})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(PreviewTransitionStep)
    ->Name("Preview/TransitionStep/kept")
    ->Args({1, -1})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(PreviewTransitionStep)
    ->Name("Preview/TransitionStep/inplace")
    ->Args({2, -1})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(PreviewTransitionStep)
    ->Name("Preview/TransitionStep/gallery")
    ->ArgsProduct({{1, 2}, {0, 4, 6, 8, 15, 21, 26, 32, 34, 42, 43}})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

BENCHMARK(PreviewReference)
    ->Name("Preview/Reference")
    ->Args({640, 360})
    ->Args({1920, 1080})
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);
