// Thumbnails of 100 generated files (320x240 MPEG-4 in AVI, 2 seconds each) through
// GetThumbnailAtTime (open, seek, decode the first picture to a bitmap, 60 x 60 reduction, close)
// against the baseline of the same run: each file opened with libavformat and its first picture
// decoded directly. The figure "files_per_s" of each line; "vs_direct" of the thumbnail line is
// its rate divided by the direct rate (the median of alternating rounds).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "ReUse/HulFFMpeg/DLLManager.h"
#include "ReUse/HulFFMpeg/FFMpeg.h"
#include "ReUse/MediaManager/MediaManager.h"
#include "platform/gdiplus/gdiplus.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace {

constexpr int kFiles = 100;

struct Fixtures {
  std::vector<std::string> files;
  Fixtures() {
    char exe[4096] = {0};
    ssize_t n = readlink("/proc/self/exe", exe, sizeof(exe) - 1);
    std::string dir(exe, n > 0 ? static_cast<size_t>(n) : 0);
    LoadMediaLibraries(dir.substr(0, dir.find_last_of('/')).c_str());
    FFCALL(av_log_set_level)(AV_LOG_ERROR);
    av_log_set_level(AV_LOG_ERROR);
    for (int i = 0; i < kFiles; ++i) {
      std::string path = "/tmp/montaro-thumbbench-" + std::to_string(getpid()) + "-" + std::to_string(i) + ".avi";
      std::vector<std::string> words{"-y",      "-f",    "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=2",
                                     "-vcodec", "mpeg4", path};
      std::vector<char*> argv;
      for (auto& w : words) argv.push_back(w.data());
      CFFMpeg engine;
      engine.m_opt.ResetOptions(engine.m_globals);
      if (engine.main(int(argv.size()), argv.data()) == 0) files.push_back(path);
    }
  }
  ~Fixtures() {
    for (auto& f : files) unlink(f.c_str());
  }
};

Fixtures& Get() {
  static Fixtures f;
  return f;
}

int ThumbnailsOfAll() {
  int made = 0;
  for (auto& f : Get().files) {
    Gdiplus::Bitmap* thumb = GetThumbnailAtTime(f.c_str(), 0, 0);
    made += thumb != nullptr;
    delete thumb;
  }
  return made;
}

int DirectFramesOfAll() {
  int made = 0;
  AVFrame* frame = av_frame_alloc();
  AVPacket* packet = av_packet_alloc();
  for (auto& f : Get().files) {
    AVFormatContext* fmt = nullptr;
    if (avformat_open_input(&fmt, f.c_str(), nullptr, nullptr) < 0) continue;
    avformat_find_stream_info(fmt, nullptr);
    int s = av_find_best_stream(fmt, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    const AVCodec* codec = s >= 0 ? avcodec_find_decoder(fmt->streams[s]->codecpar->codec_id) : nullptr;
    AVCodecContext* ctx = codec ? avcodec_alloc_context3(codec) : nullptr;
    if (ctx && avcodec_parameters_to_context(ctx, fmt->streams[s]->codecpar) >= 0 &&
        avcodec_open2(ctx, codec, nullptr) >= 0) {
      bool got = false;
      while (!got && av_read_frame(fmt, packet) >= 0) {
        if (packet->stream_index == s && avcodec_send_packet(ctx, packet) >= 0)
          got = avcodec_receive_frame(ctx, frame) >= 0;
        av_packet_unref(packet);
      }
      made += got;
    }
    avcodec_free_context(&ctx);
    avformat_close_input(&fmt);
  }
  av_packet_free(&packet);
  av_frame_free(&frame);
  return made;
}

double Seconds(int (*job)()) {
  auto t0 = std::chrono::steady_clock::now();
  benchmark::DoNotOptimize(job());
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void Thumbnails(benchmark::State& state) {
  Get();
  std::vector<double> ratios;
  double total = 0;
  for (auto _ : state) {
    double direct = Seconds(DirectFramesOfAll);
    double thumbs = Seconds(ThumbnailsOfAll);
    state.SetIterationTime(thumbs);
    total += thumbs;
    ratios.push_back(direct / thumbs);
  }
  std::sort(ratios.begin(), ratios.end());
  state.counters["files_per_s"] = double(Get().files.size()) * double(state.iterations()) / total;
  state.counters["vs_direct"] = ratios.empty() ? 0 : ratios[ratios.size() / 2];
}
BENCHMARK(Thumbnails)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

void Direct(benchmark::State& state) {
  Get();
  double total = 0;
  for (auto _ : state) {
    double t = Seconds(DirectFramesOfAll);
    state.SetIterationTime(t);
    total += t;
  }
  state.counters["files_per_s"] = double(Get().files.size()) * double(state.iterations()) / total;
}
BENCHMARK(Direct)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace
