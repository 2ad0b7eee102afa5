// Our effects against libavfilter's filters for the same operation on the same 1920 x 1080 frame,
// in the same run, each also against a plain copy of the frame. Each benchmark reports:
//   ratio_to_lavfi  our effect time / libavfilter's time for one frame
//   ratio_to_copy   our effect time / copy time
//   effect_ms, lavfi_ms  the times per frame themselves
//   best_ratio_to_lavfi, best_effect_ms, best_lavfi_ms  the same from the fastest run of each: on
//                  a machine loaded by other work these show the routines' own cost, where the
//                  means also show the time spent waiting for a core
//   effect_cpu_ms, lavfi_cpu_ms, cpu_ratio_to_lavfi  processor time of the whole process (every
//                  thread) per frame: the work each does, whatever share of the cores the machine
//                  gave it
// libavfilter runs its filter graph with one thread per core on the frame as planar G, B, R, A
// (the layout its filters work in; our frame is interleaved B, G, R, A), fed through a buffer
// source and read from a buffer sink, so its times include the graph's own frame handling as ours
// include the effect routine's.
//
// Pairs: the Gaussian blur with gblur at the same sigma; the edge sketch (a 3 x 3 convolution)
// with convolution and the same kernel; the ripple with displace fed maps of the same size. None
// of our 107 routines is a box blur: boxblur is run against the Gaussian blur of the same reach.
// libavfilter has no zoom blur: dblur (a blur along one direction, the nearest operation) is run
// against the zoom blur.
#ifndef __STDC_CONSTANT_MACROS
#define __STDC_CONSTANT_MACROS  // the FFmpeg headers ask for it in C++
#endif
extern "C" {
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/frame.h>
}

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "EffectBenchFrame.h"
#include "platform/imaging/Parallel.h"

namespace {

using namespace effectbench;

struct FrameFree {
  void operator()(AVFrame* f) const { av_frame_free(&f); }
};
using FramePtr = std::unique_ptr<AVFrame, FrameFree>;

// A planar G, B, R, A frame: the source picture, or (for the displacement maps) every plane
// filled by `plane(x, y)`.
FramePtr PlanarFrame(uint8_t (*plane)(int x, int y, int channel)) {
  FramePtr f(av_frame_alloc());
  f->format = AV_PIX_FMT_GBRAP;
  f->width = kWidth;
  f->height = kHeight;
  if (av_frame_get_buffer(f.get(), 0) < 0) return nullptr;
  // gbrap planes: G, B, R, A; channels of the source pixel: B 0, G 1, R 2, A 3.
  const int channelOfPlane[4] = {1, 0, 2, 3};
  for (int p = 0; p < 4; ++p) {
    for (int y = 0; y < kHeight; ++y) {
      uint8_t* row = f->data[p] + ptrdiff_t(y) * f->linesize[p];
      for (int x = 0; x < kWidth; ++x) row[x] = plane(x, y, channelOfPlane[p]);
    }
  }
  return f;
}

uint8_t SourceChannel(int x, int y, int channel) { return uint8_t(SourcePixel(x, y) >> (8 * channel)); }

// A ripple's displacement: the same offset along both axes, 128 meaning none.
uint8_t RippleMap(int x, int y, int) {
  const double dx = x - kWidth / 2.0, dy = (y - kHeight / 2.0) * kWidth / kHeight;
  return uint8_t(128 + std::lround(20 * std::sin(2 * M_PI * std::sqrt(dx * dx + dy * dy) / 20)));
}

struct GraphFree {
  void operator()(AVFilterGraph* g) const { avfilter_graph_free(&g); }
};

// A configured graph of `sources` buffer sources src0.. feeding `chain`, read by one sink.
class LavfiGraph {
 public:
  LavfiGraph(int sources, const std::string& chain) : m_graph(avfilter_graph_alloc()) {
    m_graph->nb_threads = imaging::ParallelWorkers();
    std::string text;
    std::string labels;
    for (int i = 0; i < sources; ++i) {
      text += "buffer@src" + std::to_string(i) + "=video_size=" + std::to_string(kWidth) + "x" +
              std::to_string(kHeight) + ":pix_fmt=gbrap:time_base=1/25:pixel_aspect=1/1[s" + std::to_string(i) + "];";
      labels += "[s" + std::to_string(i) + "]";
    }
    text += labels + chain + ",buffersink@out";
    AVFilterInOut *in = nullptr, *out = nullptr;
    const bool parsed = avfilter_graph_parse2(m_graph.get(), text.c_str(), &in, &out) >= 0;
    avfilter_inout_free(&in);
    avfilter_inout_free(&out);
    if (!parsed || avfilter_graph_config(m_graph.get(), nullptr) < 0) return;
    for (int i = 0; i < sources; ++i) {
      m_sources.push_back(avfilter_graph_get_filter(m_graph.get(), ("buffer@src" + std::to_string(i)).c_str()));
    }
    m_sink = avfilter_graph_get_filter(m_graph.get(), "buffersink@out");
  }

  bool Valid() const { return m_sink != nullptr; }

  // Feeds one frame to every source and takes every frame the sink has; returns how many.
  int Push(const std::vector<AVFrame*>& frames) {
    for (size_t i = 0; i < m_sources.size(); ++i) {
      frames[i]->pts = m_pts;
      if (av_buffersrc_add_frame_flags(m_sources[i], frames[i], AV_BUFFERSRC_FLAG_KEEP_REF) < 0) return -1;
    }
    ++m_pts;
    int taken = 0;
    FramePtr out(av_frame_alloc());
    while (av_buffersink_get_frame(m_sink, out.get()) >= 0) {
      benchmark::DoNotOptimize(out->data[0]);
      av_frame_unref(out.get());
      ++taken;
    }
    return taken;
  }

 private:
  std::unique_ptr<AVFilterGraph, GraphFree> m_graph;
  std::vector<AVFilterContext*> m_sources;
  AVFilterContext* m_sink = nullptr;
  int64_t m_pts = 0;
};

void EffectAgainstLavfi(benchmark::State& state, int id, int sources, const std::string& chain) {
  const EffectRun run(id);
  static FramePtr source = PlanarFrame(SourceChannel);
  static FramePtr ripple = PlanarFrame(RippleMap);
  LavfiGraph graph(sources, chain);
  if (!source || !ripple || !graph.Valid()) {
    state.SkipWithError("the libavfilter graph could not be made");
    return;
  }
  const std::vector<AVFrame*> inputs = {source.get(), ripple.get(), ripple.get()};
  graph.Push(inputs);  // the graph's first frame sets it up
  StepTiming effect, lavfi, copy;
  for (auto _ : state) {
    std::unique_ptr<Gdiplus::Bitmap> frame = run.Apply(effect, &state);
    const Stopwatch watch;
    const int taken = graph.Push(inputs);
    if (taken < 0) {
      state.SkipWithError("libavfilter refused a frame");
      return;
    }
    watch.Stop(lavfi, taken);
    TimeCopy(copy);
    state.PauseTiming();
    frame.reset();
    state.ResumeTiming();
  }
  ReportTiming(state, "effect", effect);
  ReportTiming(state, "lavfi", lavfi);
  state.counters["ratio_to_lavfi"] = effect.MeanMs() / lavfi.MeanMs();
  state.counters["ratio_to_copy"] = effect.wall / copy.wall;
  state.counters["best_ratio_to_lavfi"] = effect.best / lavfi.best;
  state.counters["cpu_ratio_to_lavfi"] = lavfi.CpuMs() > 0 ? effect.CpuMs() / lavfi.CpuMs() : 0;
  state.SetLabel(run.Name() + " vs " + chain);
}

// The sigma of our Gaussian blur of radius r: its weight at r is 1/255 of the centre's.
std::string Sigma(int radius) { return std::to_string(radius / std::sqrt(2 * std::log(255.0))); }

const std::string kEdgeKernel = "'-1 -1 -1 -1 8 -1 -1 -1 -1'";

const bool kRegistered = [] {
  struct Pair {
    const char* name;
    int id, sources;
    std::string chain;
  };
  const Pair pairs[] = {
      {"gaussian_blur", 51, 1, "gblur=sigma=" + Sigma(32)},
      {"box_blur_vs_gaussian", 51, 1, "boxblur=luma_radius=32:luma_power=1"},
      {"convolution", 49, 1,
       "convolution=0m=" + kEdgeKernel + ":1m=" + kEdgeKernel + ":2m=" + kEdgeKernel + ":0rdiv=1:1rdiv=1:2rdiv=1"},
      {"displacement", 89, 3, "displace"},
      {"zoom_blur_vs_directional", 69, 1, "dblur=angle=45:radius=10"},
  };
  for (const Pair& p : pairs) {
    benchmark::RegisterBenchmark((std::string("BM_VsLavfi/") + p.name).c_str(), EffectAgainstLavfi, p.id, p.sources,
                                 p.chain)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(10);
  }
  return true;
}();

}  // namespace
