// Throughput of the media reader and the media writer against the libraries used directly, in the
// same run:
// - decoding: a generated 4-second 1920x1080 H.264 clip (libx264, 25 fps) and a 1-second
//   3840x2160 one decoded to 32-bit BGRA pictures, through CMediaReader::GetFrame (a new bitmap per
//   frame, each checked to have the clip's size) and directly (decode with automatic threads,
//   sws_scale into one reused BGRA buffer); goal: reader at least 0.9 of direct;
// - encoding: 50 BGRA pictures encoded with MPEG-4 into AVI, through CMediaWriter::AddFrame (on
//   a sample of that format) and directly (sws_scale to 4:2:0, encode, mux); goal: writer at
//   least 0.9 of direct.
// Figures of each line: "fps" of the reader or writer and "direct_fps" of the libraries, measured
// in alternating rounds; "vs_direct", the median of the rounds' ratios; "peak_rss_MiB" and
// "direct_peak_rss_MiB", the peak memory of a child process that does the job once.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "ReUse/HulFFMpeg/DLLManager.h"
#include "ReUse/HulFFMpeg/FFMpeg.h"
#include "ReUse/HulFFMpeg/MediaReader.h"
#include "ReUse/HulFFMpeg/MediaWriter.h"
#include "bench/support/BenchRun.h"
#include "platform/gdiplus/gdiplus.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavdevice/avdevice.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

namespace {

constexpr int kW = 1920, kH = 1080;
constexpr int kEncodeFrames = 50;

std::string TempPath(const char* name) { return "/tmp/montaro-mediabench-" + std::to_string(getpid()) + name; }

bool RunTool(std::vector<std::string> words) {
  CFFMpeg engine;
  engine.m_opt.ResetOptions(engine.m_globals);
  std::vector<char*> argv;
  for (auto& w : words) argv.push_back(w.data());
  return engine.main(static_cast<int>(argv.size()), argv.data()) == 0;
}

std::vector<uint8_t> Picture(int n) {
  std::vector<uint8_t> p(static_cast<size_t>(kW) * kH * 4);
  for (int y = 0; y < kH; y++)
    for (int x = 0; x < kW; x++) {
      uint8_t* px = &p[(static_cast<size_t>(y) * kW + x) * 4];
      px[0] = static_cast<uint8_t>(x + n);
      px[1] = static_cast<uint8_t>(y * 2);
      px[2] = static_cast<uint8_t>((x ^ y) + 3 * n);
      px[3] = 255;
    }
  return p;
}

// Binds the libraries and makes the clips, the sample and the pictures once.
struct Fixtures {
  std::string clip = TempPath("-clip.mp4");
  std::string clip4k = TempPath("-clip4k.mp4");
  std::string sample = TempPath("-sample.avi");
  bool ok = false;
  std::vector<uint8_t> pictures[2];
  Fixtures() {
    InitFFmpeg(benchrun::ProgramFolder().c_str());
    ok = RunTool({"-y", "-f", "lavfi", "-i", "testsrc=size=1920x1080:rate=25:duration=4", "-c:v", "libx264", "-preset",
                  "veryfast", "-pix_fmt", "yuv420p", clip}) &&
         RunTool({"-y", "-f", "lavfi", "-i", "testsrc=size=3840x2160:rate=25:duration=1", "-c:v", "libx264", "-preset",
                  "ultrafast", "-pix_fmt", "yuv420p", clip4k}) &&
         RunTool({"-y", "-f", "lavfi", "-i", "testsrc=size=1920x1080:rate=25:duration=1", "-c:v", "mpeg4", sample});
    FFCALL(av_log_set_level)(AV_LOG_ERROR);
    pictures[0] = Picture(0);
    pictures[1] = Picture(1);
  }
  ~Fixtures() {
    unlink(clip.c_str());
    unlink(clip4k.c_str());
    unlink(sample.c_str());
  }
};
Fixtures& Fix() {
  static Fixtures f;
  return f;
}

// ---- decoding ----
int DecodeDirect(const std::string& path) {
  AVFormatContext* ic = nullptr;
  if (FFCALL(avformat_open_input)(&ic, path.c_str(), nullptr, nullptr) < 0) return -1;
  int frames = -1;
  AVCodecContext* dec = nullptr;
  SwsContext* sws = nullptr;
  AVFrame* frame = FFCALL(av_frame_alloc)();
  AVPacket* pkt = FFCALL(av_packet_alloc)();
  uint8_t* bgra[4] = {nullptr};
  int bgraStride[4] = {0};
  do {
    if (FFCALL(avformat_find_stream_info)(ic, nullptr) < 0) break;
    int si = FFCALL(av_find_best_stream)(ic, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (si < 0) break;
    const AVCodec* codec = FFCALL(avcodec_find_decoder)(ic->streams[si]->codecpar->codec_id);
    dec = FFCALL(avcodec_alloc_context3)(codec);
    FFCALL(avcodec_parameters_to_context)(dec, ic->streams[si]->codecpar);
    AVDictionary* opts = nullptr;
    FFCALL(av_dict_set)(&opts, "threads", "auto", 0);
    int opened = FFCALL(avcodec_open2)(dec, codec, &opts);
    FFCALL(av_dict_free)(&opts);
    if (opened < 0) break;
    if (FFCALL(av_image_alloc)(bgra, bgraStride, dec->width, dec->height, AV_PIX_FMT_BGRA, 1) < 0) break;
    frames = 0;
    auto take = [&]() {
      while (FFCALL(avcodec_receive_frame)(dec, frame) >= 0) {
        sws = FFCALL(sws_getCachedContext)(sws, frame->width, frame->height, static_cast<AVPixelFormat>(frame->format),
                                           frame->width, frame->height, AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr,
                                           nullptr);
        FFCALL(sws_scale)(sws, frame->data, frame->linesize, 0, frame->height, bgra, bgraStride);
        frames++;
        FFCALL(av_frame_unref)(frame);
      }
    };
    while (FFCALL(av_read_frame)(ic, pkt) >= 0) {
      if (pkt->stream_index == si) {
        FFCALL(avcodec_send_packet)(dec, pkt);
        take();
      }
      FFCALL(av_packet_unref)(pkt);
    }
    FFCALL(avcodec_send_packet)(dec, nullptr);
    take();
  } while (false);
  FFCALL(av_freep)(&bgra[0]);
  FFCALL(sws_freeContext)(sws);
  FFCALL(av_packet_free)(&pkt);
  FFCALL(av_frame_free)(&frame);
  FFCALL(avcodec_free_context)(&dec);
  FFCALL(avformat_close_input)(&ic);
  return frames;
}

// Every picture must come at the clip's size (`width` x `height`).
int DecodeReader(const std::string& path, unsigned width, unsigned height) {
  CMediaReader reader;
  reader.Init("");
  if (!reader.Open(path.c_str())) return -1;
  int frames = 0;
  for (;;) {
    Gdiplus::Bitmap* b = nullptr;
    reader.GetFrame(0, &b, nullptr);
    if (!b) break;
    const bool sized = b->GetWidth() == width && b->GetHeight() == height;
    delete b;
    if (!sized) return -1;
    frames++;
  }
  reader.Close();
  return frames;
}
int DecodeDirectHd() { return DecodeDirect(Fix().clip); }
int DecodeReaderHd() { return DecodeReader(Fix().clip, kW, kH); }
int DecodeDirect4k() { return DecodeDirect(Fix().clip4k); }
int DecodeReader4k() { return DecodeReader(Fix().clip4k, 3840, 2160); }

// ---- encoding ----
int EncodeDirect() {
  const std::string out = TempPath("-direct.avi");
  AVFormatContext* oc = nullptr;
  if (FFCALL(avformat_alloc_output_context2)(&oc, nullptr, nullptr, out.c_str()) < 0) return -1;
  int frames = -1;
  AVCodecContext* enc = nullptr;
  SwsContext* sws = nullptr;
  AVFrame* yuv = FFCALL(av_frame_alloc)();
  AVPacket* pkt = FFCALL(av_packet_alloc)();
  do {
    const AVCodec* codec = FFCALL(avcodec_find_encoder)(AV_CODEC_ID_MPEG4);
    AVStream* st = FFCALL(avformat_new_stream)(oc, nullptr);
    enc = FFCALL(avcodec_alloc_context3)(codec);
    enc->width = kW;
    enc->height = kH;
    enc->pix_fmt = AV_PIX_FMT_YUV420P;
    enc->time_base = AVRational{1, 25};
    enc->framerate = AVRational{25, 1};
    enc->flags |= AV_CODEC_FLAG_QSCALE;
    enc->global_quality = 0;
    if (oc->oformat->flags & AVFMT_GLOBALHEADER) enc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    AVDictionary* opts = nullptr;
    FFCALL(av_dict_set)(&opts, "threads", "auto", 0);
    int opened = FFCALL(avcodec_open2)(enc, codec, &opts);
    FFCALL(av_dict_free)(&opts);
    if (opened < 0) break;
    FFCALL(avcodec_parameters_from_context)(st->codecpar, enc);
    st->time_base = enc->time_base;
    if (FFCALL(avio_open)(&oc->pb, out.c_str(), AVIO_FLAG_WRITE) < 0) break;
    if (FFCALL(avformat_write_header)(oc, nullptr) < 0) break;
    yuv->format = AV_PIX_FMT_YUV420P;
    yuv->width = kW;
    yuv->height = kH;
    FFCALL(av_frame_get_buffer)(yuv, 32);
    sws = FFCALL(sws_getContext)(kW, kH, AV_PIX_FMT_BGRA, kW, kH, AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr, nullptr,
                                 nullptr);
    auto drain = [&]() {
      while (FFCALL(avcodec_receive_packet)(enc, pkt) >= 0) {
        FFCALL(av_packet_rescale_ts)(pkt, enc->time_base, st->time_base);
        pkt->stream_index = st->index;
        FFCALL(av_interleaved_write_frame)(oc, pkt);
      }
    };
    frames = 0;
    for (int n = 0; n < kEncodeFrames; n++) {
      const uint8_t* src[4] = {Fix().pictures[n % 2].data(), nullptr, nullptr, nullptr};
      int srcStride[4] = {kW * 4, 0, 0, 0};
      FFCALL(av_frame_make_writable)(yuv);
      FFCALL(sws_scale)(sws, src, srcStride, 0, kH, yuv->data, yuv->linesize);
      yuv->pts = n;
      FFCALL(avcodec_send_frame)(enc, yuv);
      drain();
      frames++;
    }
    FFCALL(avcodec_send_frame)(enc, nullptr);
    drain();
    FFCALL(av_write_trailer)(oc);
  } while (false);
  if (oc->pb) FFCALL(avio_closep)(&oc->pb);
  FFCALL(sws_freeContext)(sws);
  FFCALL(av_packet_free)(&pkt);
  FFCALL(av_frame_free)(&yuv);
  FFCALL(avcodec_free_context)(&enc);
  FFCALL(avformat_free_context)(oc);
  unlink(out.c_str());
  return frames;
}

int EncodeWriter() {
  const std::string out = TempPath("-writer.avi");
  CMediaWriter writer;
  writer.Init("");
  snprintf(writer.m_sampleInputPath, sizeof(writer.m_sampleInputPath), "%s", Fix().sample.c_str());
  EncoderParams params{};
  if (writer.OpenTranscode(&params, out.c_str()) != 0) return -1;
  int frames = 0;
  for (int n = 0; n < kEncodeFrames; n++) {
    if (writer.AddFrame(Fix().pictures[n % 2].data(), kW, kH, kW * 4, 0, 0) != 0) return -1;
    frames++;
  }
  int done = writer.FinishTranscode();
  unlink(out.c_str());
  return done == 1 ? frames : -1;
}

double PeakMemoryOf(int (*job)()) {
  pid_t pid = fork();
  if (pid == 0) _exit(job() > 0 ? 0 : 1);
  int status = 0;
  struct rusage ru {};
  if (pid < 0 || wait4(pid, &status, 0, &ru) != pid || !WIFEXITED(status) || WEXITSTATUS(status)) return -1;
  return ru.ru_maxrss / 1024.0;
}

// The machine is shared: the library line and the wrapper line run in alternating rounds of one
// benchmark, so both see the same load; the ratio is the median of the rounds' ratios.
void MeasurePair(benchmark::State& state, int (*direct)(), int (*wrapped)()) {
  if (!Fix().ok) {
    state.SkipWithError("the fixtures could not be made");
    return;
  }
  benchrun::PairedRounds rounds;
  int64_t frames = 0;
  for (auto _ : state) {
    int nd = 0, nw = 0;
    const auto outcome = rounds.Run([&] { return (nd = direct()) > 0; }, [&] { return (nw = wrapped()) > 0; });
    if (outcome != benchrun::PairedRounds::kDone || nd != nw) {
      state.SkipWithError("the job failed");
      return;
    }
    frames += nd;
  }
  state.counters["direct_fps"] = static_cast<double>(frames) / rounds.BaselineSeconds();
  state.counters["fps"] = static_cast<double>(frames) / rounds.JobSeconds();
  // frames per second of the wrapper over those of the libraries
  state.counters["vs_direct"] = rounds.MedianRatio();
  state.counters["direct_peak_rss_MiB"] = PeakMemoryOf(direct);
  state.counters["peak_rss_MiB"] = PeakMemoryOf(wrapped);
}

void DecodeLine(benchmark::State& s) { MeasurePair(s, DecodeDirectHd, DecodeReaderHd); }
void Decode4kLine(benchmark::State& s) { MeasurePair(s, DecodeDirect4k, DecodeReader4k); }
void EncodeLine(benchmark::State& s) { MeasurePair(s, EncodeDirect, EncodeWriter); }

}  // namespace

BENCHMARK(DecodeLine)->Name("Decode/MediaReaderVsDirect")->Iterations(7)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(Decode4kLine)
    ->Name("Decode4K/MediaReaderVsDirect")
    ->Iterations(5)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(EncodeLine)->Name("Encode/MediaWriterVsDirect")->Iterations(7)->UseRealTime()->Unit(benchmark::kMillisecond);
