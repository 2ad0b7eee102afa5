// What the video effect benchmarks share: the 1920 x 1080 source frame, the effect manager with the
// shipped data, and the timing of one step (wall time, its best, and processor time of the whole
// process).
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Montaro/VideoEffect/VideoEffectManager.h"
#include "platform/gdiplus/gdiplus.h"

namespace effectbench {

constexpr int kWidth = 1920, kHeight = 1080;

// The time one frame may take at 30 frames a second.
constexpr double kFrameBudgetMs = 33.0;

// The manager with the program's shipped data loaded (pictures some effects draw with).
CVideoEffectManager& Manager();

// The source frame, a pixel at a time (0xAARRGGBB): gradients and edges, like a picture of a screen
// or a scene.
uint32_t SourcePixel(int x, int y);

// The frames the editor hands the effects: a video frame (opaque 32-bit ARGB), a frame with
// see-through pixels (a turned clip's clear corners, a picture with an alpha channel: here the
// source with clear corners and a soft edge) and a 24-bit frame (a JPEG picture, an own recording).
enum class FrameKind { kOpaque, kSeeThrough, kRgb24 };
const char* KindName(FrameKind kind);

// A fresh copy of the source frame of that kind (a clone of the whole bitmap).
std::unique_ptr<Gdiplus::Bitmap> CopyOfSource(FrameKind kind = FrameKind::kOpaque);

// Wall time and processor time of every thread in the process, summed over the runs of one step,
// with the fastest run's wall time.
struct StepTiming {
  std::chrono::duration<double> wall{0}, best{1e9};
  double cpuSeconds = 0;
  int64_t runs = 0;

  double MeanMs() const { return runs ? wall.count() / double(runs) * 1000 : 0; }
  double BestMs() const { return runs ? best.count() * 1000 : 0; }
  double CpuMs() const { return runs ? cpuSeconds / double(runs) * 1000 : 0; }
};

// Times one step: started when made, added to a StepTiming by Stop with the number of frames the
// step made (a step that made none adds its time but no run, and only a step of one frame counts
// for the best).
class Stopwatch {
 public:
  Stopwatch();
  void Stop(StepTiming& timing, int64_t frames = 1) const;

 private:
  std::chrono::steady_clock::time_point m_wall;
  double m_cpuSeconds;
};

// An effect with its default block, applied to a fresh copy of the source frame over the area
// that leaves a tenth of the frame on each side.
class EffectRun {
 public:
  explicit EffectRun(int id, FrameKind kind = FrameKind::kOpaque);

  // Applies the effect once, timing only the effect routine into `timing`, and returns the changed
  // frame; the frame is copied outside the timed part (with `state`'s timer paused, where given).
  // A caller timing a copy as its baseline keeps the frame until then, so that the copy takes
  // fresh memory as it did beside the effect's frame.
  std::unique_ptr<Gdiplus::Bitmap> Apply(StepTiming& timing, benchmark::State* state = nullptr) const;

  // The routine's name in the effect table.
  std::string Name() const;

 private:
  int m_id;
  FrameKind m_kind;
  std::vector<uint8_t> m_defaults;
};

// Times one copy of the source frame (the baseline of the same run) into `timing`.
void TimeCopy(StepTiming& timing);

// Reports `timing` as <prefix>_ms, best_<prefix>_ms and <prefix>_cpu_ms.
void ReportTiming(benchmark::State& state, const std::string& prefix, const StepTiming& timing);

}  // namespace effectbench
