// Thumbnails of generated files through GetThumbnailAtTime (open, seek, decode the first picture,
// 60 x 60 picture, close) against the baseline of the same run: each file opened with libavformat
// and its first picture decoded directly (no conversion at all). Two sets of files: 100 small ones
// (320x240 MPEG-4 in AVI, 2 seconds each) and 12 HD ones (1280x720 H.264 in MP4, 1 second each).
// Goal: thumbnails at least 0.8 of the direct rate.
// Figures of each line: "files_per_s" of the thumbnails and "direct_files_per_s" of the baseline,
// measured in alternating rounds; "vs_direct", the median of the rounds' ratios of wall time, and
// "vs_direct_cpu", the same of the process's processor time (both jobs run on one thread, so this
// one holds when other work loads the machine).
#include <benchmark/benchmark.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "ReUse/HulFFMpeg/DLLManager.h"
#include "ReUse/HulFFMpeg/FFMpeg.h"
#include "ReUse/MediaManager/MediaManager.h"
#include "bench/support/BenchRun.h"
#include "platform/gdiplus/gdiplus.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace {

struct FileSet {
  const char* name;
  int count;
  std::vector<std::string> words;  // the tool's words before the output file
  const char* ext;
};
const FileSet kSets[] = {
    {"small_mpeg4",
     100,
     {"-y", "-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=2", "-vcodec", "mpeg4"},
     ".avi"},
    {"hd_h264",
     12,
     {"-y", "-f", "lavfi", "-i", "testsrc=size=1280x720:rate=25:duration=1", "-vcodec", "libx264", "-preset",
      "veryfast", "-pix_fmt", "yuv420p"},
     ".mp4"},
};
constexpr int kSetCount = sizeof(kSets) / sizeof(kSets[0]);

struct Fixtures {
  std::vector<std::string> files[kSetCount];
  Fixtures() {
    LoadMediaLibraries(benchrun::ProgramFolder().c_str());
    FFCALL(av_log_set_level)(AV_LOG_ERROR);
    av_log_set_level(AV_LOG_ERROR);
    for (int set = 0; set < kSetCount; ++set) {
      for (int i = 0; i < kSets[set].count; ++i) {
        std::string path = "/tmp/montaro-thumbbench-" + std::to_string(getpid()) + "-" + std::to_string(set) + "-" +
                           std::to_string(i) + kSets[set].ext;
        std::vector<std::string> words = kSets[set].words;
        words.push_back(path);
        std::vector<char*> argv;
        for (auto& w : words) argv.push_back(w.data());
        CFFMpeg engine;
        engine.m_opt.ResetOptions(engine.m_globals);
        if (engine.main(int(argv.size()), argv.data()) == 0) files[set].push_back(path);
      }
    }
  }
  ~Fixtures() {
    for (auto& set : files)
      for (auto& f : set) unlink(f.c_str());
  }
};

Fixtures& Get() {
  static Fixtures f;
  return f;
}

int ThumbnailsOfAll(const std::vector<std::string>& files) {
  int made = 0;
  for (auto& f : files) {
    Gdiplus::Bitmap* thumb = GetThumbnailAtTime(f.c_str(), 0, 0);
    made += thumb != nullptr;
    delete thumb;
  }
  return made;
}

int DirectFramesOfAll(const std::vector<std::string>& files) {
  int made = 0;
  AVFrame* frame = av_frame_alloc();
  AVPacket* packet = av_packet_alloc();
  for (auto& f : files) {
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
      if (!got && avcodec_send_packet(ctx, nullptr) >= 0) got = avcodec_receive_frame(ctx, frame) >= 0;
      made += got;
    }
    avcodec_free_context(&ctx);
    avformat_close_input(&fmt);
  }
  av_packet_free(&packet);
  av_frame_free(&frame);
  return made;
}

struct Timing {
  double wall = 0, cpu = 0;
  int made = 0;
};

double ProcessCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

Timing Measure(int (*job)(const std::vector<std::string>&), const std::vector<std::string>& files) {
  Timing t;
  const double cpu0 = ProcessCpuSeconds();
  const auto t0 = std::chrono::steady_clock::now();
  t.made = job(files);
  t.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  t.cpu = ProcessCpuSeconds() - cpu0;
  return t;
}

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// The machine may be shared: the thumbnail job and the direct job run in alternating order in each
// round, so both see the same load.
void Thumbnails(benchmark::State& state) {
  const std::vector<std::string>& files = Get().files[state.range(0)];
  if (files.size() != size_t(kSets[state.range(0)].count)) {
    state.SkipWithError("the files could not be made");
    return;
  }
  std::vector<double> wallRatios, cpuRatios;
  double thumbWall = 0, directWall = 0;
  int round = 0;
  for (auto _ : state) {
    Timing direct, thumbs;
    if (round++ % 2 == 0) {
      direct = Measure(DirectFramesOfAll, files);
      thumbs = Measure(ThumbnailsOfAll, files);
    } else {
      thumbs = Measure(ThumbnailsOfAll, files);
      direct = Measure(DirectFramesOfAll, files);
    }
    if (thumbs.made != int(files.size()) || direct.made != int(files.size())) {
      state.SkipWithError("a picture was missing");
      return;
    }
    state.SetIterationTime(thumbs.wall);
    thumbWall += thumbs.wall;
    directWall += direct.wall;
    wallRatios.push_back(direct.wall / thumbs.wall);
    cpuRatios.push_back(direct.cpu / thumbs.cpu);
  }
  const double n = double(files.size()) * double(state.iterations());
  state.counters["files_per_s"] = n / thumbWall;
  state.counters["direct_files_per_s"] = n / directWall;
  state.counters["vs_direct"] = Median(wallRatios);
  state.counters["vs_direct_cpu"] = Median(cpuRatios);
  state.SetLabel(kSets[state.range(0)].name);
}
BENCHMARK(Thumbnails)->Arg(0)->Arg(1)->UseManualTime()->Iterations(11)->Unit(benchmark::kMillisecond);

}  // namespace
