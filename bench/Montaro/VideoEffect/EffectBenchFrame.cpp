/*
 * Supplies the effect benchmarks with synthetic source frames, one shared effect manager and the
 * timing of single steps. Source frames are built on first use and kept, and each effect run works
 * on its own clone, so runs start from equal pixels. A Stopwatch starts when constructed, and Stop
 * adds the elapsed wall and CPU time to a StepTiming, which ReportTiming then turns into counters.
 */
#include "EffectBenchFrame.h"

#include <algorithm>
#include <cmath>
#include <ctime>

#include "Montaro/VideoEffect/EffectTable.h"

namespace effectbench {

namespace {

// CPU time of all threads of the process together, so it can exceed the wall time when an effect
// works in parallel.
double ProcessCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// The source's alpha for a see-through frame: clear in the corners, opaque over most of the
// frame, a soft edge between.
uint32_t SeeThroughAlpha(int x, int y) {
  const double dx = (x - kWidth / 2.0) / (kWidth / 2.0), dy = (y - kHeight / 2.0) / (kHeight / 2.0);
  const double d = std::sqrt(dx * dx + dy * dy);
  // Distance 1.0 is the ellipse touching the frame's edges, and the corners lie at about 1.41. In
  // the soft edge, 1.05 gives 0.05 / 0.1 * 255, about 127.
  return d <= 1.0 ? 255 : d >= 1.1 ? 0 : uint32_t((1.1 - d) / 0.1 * 255);
}

Gdiplus::Bitmap* MakeSource(FrameKind kind) {
  auto* f = new Gdiplus::Bitmap(kWidth, kHeight, Gdiplus::PixelFormat32bppARGB);
  Gdiplus::BitmapData data{};
  Gdiplus::Rect all(0, 0, kWidth, kHeight);
  f->LockBits(&all, Gdiplus::ImageLockModeWrite, Gdiplus::PixelFormat32bppARGB, &data);
  for (int y = 0; y < kHeight; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(data.Scan0) + y * data.Stride);
    for (int x = 0; x < kWidth; ++x) {
      row[x] = SourcePixel(x, y);
      if (kind == FrameKind::kSeeThrough) row[x] = (row[x] & 0x00FFFFFFu) | SeeThroughAlpha(x, y) << 24;
    }
  }
  f->UnlockBits(&data);
  if (kind != FrameKind::kRgb24) return f;
  Gdiplus::Bitmap* rgb = f->Clone(all, Gdiplus::PixelFormat24bppRGB);
  delete f;
  return rgb;
}

// The kind's value is the index, so it must stay within 0 to 2. The cache keeps ownership: callers
// clone the frame and must not draw on it or delete it.
Gdiplus::Bitmap* SourceFrame(FrameKind kind) {
  static Gdiplus::Bitmap* frames[3] = {};
  Gdiplus::Bitmap*& f = frames[int(kind)];
  if (!f) f = MakeSource(kind);
  return f;
}

}  // namespace

CVideoEffectManager& Manager() {
  static CVideoEffectManager* manager = [] {
    auto* m = new CVideoEffectManager;
    m->LoadShippedData(MONTARO_PROGRAM_DIR);
    return m;
  }();
  return *manager;
}

// Depends on the position alone, so every run sees the same picture. For example (70, 50) gives
// red 20, green 14 and blue 1: 0xFF140E01.
uint32_t SourcePixel(int x, int y) {
  const uint32_t r = (x / 7 + y / 5) & 0xFF, g = ((x ^ y) >> 3) & 0xFF, b = ((x * y) >> 11) & 0xFF;
  return 0xFF000000u | r << 16 | g << 8 | b;
}

const char* KindName(FrameKind kind) {
  switch (kind) {
    case FrameKind::kOpaque: return "opaque 32-bit frames";
    case FrameKind::kSeeThrough: return "frames with see-through pixels";
    case FrameKind::kRgb24: return "24-bit frames";
  }
  return "";
}

std::unique_ptr<Gdiplus::Bitmap> CopyOfSource(FrameKind kind) {
  Gdiplus::Bitmap* source = SourceFrame(kind);
  return std::unique_ptr<Gdiplus::Bitmap>(
      source->Clone(Gdiplus::Rect(0, 0, kWidth, kHeight), source->GetPixelFormat()));
}

Stopwatch::Stopwatch() : m_wall(std::chrono::steady_clock::now()), m_cpuSeconds(ProcessCpuSeconds()) {}

void Stopwatch::Stop(StepTiming& timing, int64_t frames) const {
  const auto wall = std::chrono::steady_clock::now() - m_wall;
  timing.cpuSeconds += ProcessCpuSeconds() - m_cpuSeconds;
  timing.wall += wall;
  timing.runs += frames;
  // A span over several frames has no time for a single one, so it counts towards the sums but not
  // the best.
  if (frames == 1) timing.best = std::min<std::chrono::duration<double>>(timing.best, wall);
}

EffectRun::EffectRun(int id, FrameKind kind) : m_id(id), m_kind(kind), m_defaults(Manager().CreateDefaultParams(id)) {}

std::unique_ptr<Gdiplus::Bitmap> EffectRun::Apply(StepTiming& timing, benchmark::State* state) const {
  if (state) state->PauseTiming();
  std::unique_ptr<Gdiplus::Bitmap> frame = CopyOfSource(m_kind);
  // A fresh copy for each run, so whatever the effect writes into its parameters cannot reach the
  // next run.
  std::vector<uint8_t> block = m_defaults;
  RECT area = {kWidth / 10, kHeight / 10, kWidth * 9 / 10, kHeight * 9 / 10};
  Gdiplus::Bitmap* local = frame.get();
  if (state) state->ResumeTiming();
  const Stopwatch watch;
  Manager().ApplyEffect(m_id, nullptr, &area, &local, block.empty() ? nullptr : block.data());
  watch.Stop(timing);
  return frame;
}

std::string EffectRun::Name() const {
  const EffectDesc* d = FindEffect(m_id);
  return d ? d->routineName : "";
}

void TimeCopy(StepTiming& timing) {
  const Stopwatch watch;
  std::unique_ptr<Gdiplus::Bitmap> copy = CopyOfSource();
  benchmark::DoNotOptimize(copy.get());
  // Stopped before the copy goes out of scope, which keeps its release out of the time.
  watch.Stop(timing);
}

void ReportTiming(benchmark::State& state, const std::string& prefix, const StepTiming& timing) {
  state.counters[prefix + "_ms"] = timing.MeanMs();
  state.counters["best_" + prefix + "_ms"] = timing.BestMs();
  state.counters[prefix + "_cpu_ms"] = timing.CpuMs();
}

}  // namespace effectbench
