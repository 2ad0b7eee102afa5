// Throughput of a whole transcode through CFFMpeg::main against the same work written directly
// with the libraries, in the same run: a generated 10-second 1920x1080 clip at 25 fps (the test
// picture source, read through libavformat in both), scaled from RGB to 4:2:0 with the bicubic
// scaler and encoded with libx264 (preset ultrafast) into an MP4 file.
//
// Figures: "fps" for each; "throughput_vs_direct" on the engine's line is its frames per second
// divided by the direct path's (goal: at least 0.9); "peak_rss_MiB" is the peak memory of a child
// process that does the job once.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "ReUse/HulFFMpeg/DLLManager.h"
#include "ReUse/HulFFMpeg/FFMpeg.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavdevice/avdevice.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

namespace {

constexpr int kFrames = 250;
const char* const kSource = "testsrc=size=1920x1080:rate=25:duration=10";

void Bind() {
  static bool done = [] {
    char exe[4096] = {0};
    ssize_t n = readlink("/proc/self/exe", exe, sizeof(exe) - 1);
    std::string dir(exe, n > 0 ? static_cast<size_t>(n) : 0);
    dir = dir.substr(0, dir.find_last_of('/'));
    InitFFmpeg(dir.c_str());
    FFCALL(avdevice_register_all)();
    return true;
  }();
  (void)done;
}

std::string OutputPath(const char* name) {
  return std::string("/tmp/montaro-bench-") + std::to_string(getpid()) + name;
}

bool RunEngine(const std::string& out) {
  CFFMpeg engine;
  engine.m_opt.ResetOptions(engine.m_globals);
  std::vector<std::string> words{"-y",      "-f",      "lavfi",     "-i",       kSource,   "-c:v",
                                 "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", out};
  std::vector<char*> argv;
  for (auto& w : words) argv.push_back(w.data());
  return engine.main(static_cast<int>(argv.size()), argv.data()) == 0;
}

// The same job without the engine: demux, decode, scale, encode, mux.
bool RunDirect(const std::string& out) {
  FFCALL(av_log_set_level)(AV_LOG_ERROR);
  AVFormatContext* ic = nullptr;
  if (FFCALL(avformat_open_input)(&ic, kSource, FFCALL(av_find_input_format)("lavfi"), nullptr) < 0) return false;
  bool ok = false;
  AVCodecContext* dec = nullptr;
  AVCodecContext* enc = nullptr;
  AVFormatContext* oc = nullptr;
  SwsContext* sws = nullptr;
  AVFrame* in = FFCALL(av_frame_alloc)();
  AVFrame* yuv = FFCALL(av_frame_alloc)();
  AVPacket* pkt = FFCALL(av_packet_alloc)();
  do {
    if (FFCALL(avformat_find_stream_info)(ic, nullptr) < 0) break;
    AVStream* ist = ic->streams[0];
    const AVCodec* dcodec = FFCALL(avcodec_find_decoder)(ist->codecpar->codec_id);
    dec = FFCALL(avcodec_alloc_context3)(dcodec);
    FFCALL(avcodec_parameters_to_context)(dec, ist->codecpar);
    if (FFCALL(avcodec_open2)(dec, dcodec, nullptr) < 0) break;

    const AVCodec* ecodec = FFCALL(avcodec_find_encoder_by_name)("libx264");
    enc = FFCALL(avcodec_alloc_context3)(ecodec);
    enc->width = dec->width;
    enc->height = dec->height;
    enc->pix_fmt = AV_PIX_FMT_YUV420P;
    enc->time_base = AVRational{1, 25};
    enc->framerate = AVRational{25, 1};
    enc->sample_aspect_ratio = AVRational{1, 1};
    FFCALL(av_opt_set)(enc->priv_data, "preset", "ultrafast", 0);
    if (FFCALL(avformat_alloc_output_context2)(&oc, nullptr, nullptr, out.c_str()) < 0) break;
    if (oc->oformat->flags & AVFMT_GLOBALHEADER) enc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (FFCALL(avcodec_open2)(enc, ecodec, nullptr) < 0) break;
    AVStream* ost = FFCALL(avformat_new_stream)(oc, nullptr);
    FFCALL(avcodec_parameters_from_context)(ost->codecpar, enc);
    ost->time_base = enc->time_base;
    if (FFCALL(avio_open)(&oc->pb, out.c_str(), AVIO_FLAG_WRITE) < 0) break;
    if (FFCALL(avformat_write_header)(oc, nullptr) < 0) break;

    sws = FFCALL(sws_getContext)(dec->width, dec->height, dec->pix_fmt, enc->width, enc->height, enc->pix_fmt,
                                 SWS_BICUBIC, nullptr, nullptr, nullptr);
    yuv->format = enc->pix_fmt;
    yuv->width = enc->width;
    yuv->height = enc->height;
    if (!sws || FFCALL(av_frame_get_buffer)(yuv, 0) < 0) break;

    auto drain = [&]() {
      while (FFCALL(avcodec_receive_packet)(enc, pkt) >= 0) {
        FFCALL(av_packet_rescale_ts)(pkt, enc->time_base, ost->time_base);
        pkt->stream_index = 0;
        FFCALL(av_interleaved_write_frame)(oc, pkt);
      }
    };
    int64_t next_pts = 0;
    auto encode = [&]() {
      while (FFCALL(avcodec_receive_frame)(dec, in) >= 0) {
        FFCALL(av_frame_make_writable)(yuv);
        FFCALL(sws_scale)(sws, in->data, in->linesize, 0, in->height, yuv->data, yuv->linesize);
        yuv->pts = next_pts++;
        FFCALL(avcodec_send_frame)(enc, yuv);
        drain();
        FFCALL(av_frame_unref)(in);
      }
    };
    while (FFCALL(av_read_frame)(ic, pkt) >= 0) {
      if (pkt->stream_index == 0) FFCALL(avcodec_send_packet)(dec, pkt);
      FFCALL(av_packet_unref)(pkt);
      encode();
    }
    FFCALL(avcodec_send_packet)(dec, nullptr);
    encode();
    FFCALL(avcodec_send_frame)(enc, nullptr);
    drain();
    FFCALL(av_write_trailer)(oc);
    ok = next_pts == kFrames;
  } while (false);
  FFCALL(sws_freeContext)(sws);
  FFCALL(av_packet_free)(&pkt);
  FFCALL(av_frame_free)(&in);
  FFCALL(av_frame_free)(&yuv);
  FFCALL(avcodec_free_context)(&dec);
  FFCALL(avcodec_free_context)(&enc);
  if (oc) {
    if (oc->pb) FFCALL(avio_closep)(&oc->pb);
    FFCALL(avformat_free_context)(oc);
  }
  FFCALL(avformat_close_input)(&ic);
  return ok;
}

// Peak resident memory, in MiB, of a child process that runs `job` once.
double PeakMemoryOf(bool (*job)(const std::string&), const std::string& out) {
  pid_t pid = fork();
  if (pid == 0) _exit(job(out) ? 0 : 1);
  int status = 0;
  struct rusage ru {};
  if (pid < 0 || wait4(pid, &status, 0, &ru) != pid || !WIFEXITED(status) || WEXITSTATUS(status)) return -1;
  return ru.ru_maxrss / 1024.0;
}

double g_directFps = 0;  // measured by the Direct line of the same run

void Measure(benchmark::State& state, bool (*job)(const std::string&), const char* name, bool is_engine) {
  Bind();
  std::string out = OutputPath(name);
  double seconds = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    if (!job(out)) state.SkipWithError("the transcode failed");
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  }
  double fps = seconds > 0 ? kFrames * static_cast<double>(state.iterations()) / seconds : 0;
  state.counters["fps"] = fps;
  if (is_engine) {
    if (g_directFps > 0) state.counters["throughput_vs_direct"] = fps / g_directFps;
  } else {
    g_directFps = fps;
  }
  state.counters["peak_rss_MiB"] = PeakMemoryOf(job, out);
  unlink(out.c_str());
}

void Direct(benchmark::State& state) { Measure(state, RunDirect, "-direct.mp4", false); }
void Engine(benchmark::State& state) { Measure(state, RunEngine, "-engine.mp4", true); }

}  // namespace

// Direct first: the engine's line divides by its figure.
BENCHMARK(Direct)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(Engine)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);
