// Photos as a phone takes them, for the benches that take them into a list or a bin: JPEGs of 4032
// x 3024 (12 megapixels, 4:2:0, about 4 MB each, a test picture with sensor-like noise, every one
// another second of it), stored lying down with the EXIF orientation entry 6 that shows them
// standing; the baseline both benches measure against, each photo decoded whole by the FFmpeg
// libraries (the file's one packet through the MJPEG decoder), as the FFmpeg program does; and the
// rounds both run, taking the photos against that baseline, with the figures they report.
#pragma once

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "ReUse/HulFFMpeg/DLLManager.h"
#include "ReUse/HulFFMpeg/FFMpeg.h"
#include "ReUse/MediaManager/MediaKind.h"
#include "ReUse/MediaManager/MediaManager.h"
#include "bench/support/BenchRun.h"
#include "platform/gdiplus/gdiplus.h"
#include "tests/support/ExifPhoto.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace phonephotos {

constexpr int kStoredW = 4032, kStoredH = 3024;

// Runs the in-process FFmpeg engine with the words (the program's name left out); true when it
// ended well.
inline bool RunEngine(std::vector<std::string> words) {
  words.insert(words.begin(), "-y");
  std::vector<char*> argv;
  for (auto& w : words) argv.push_back(w.data());
  CFFMpeg engine;
  engine.m_opt.ResetOptions(engine.m_globals);
  return engine.main(int(argv.size()), argv.data()) == 0;
}

// `count` photos made in the folder ("IMG_0001.JPG", ...), with the media libraries bound from the
// bench program's folder; their paths, none when one could not be made.
inline std::vector<std::string> MakePhotos(const std::string& folder, int count) {
  LoadMediaLibraries(benchrun::ProgramFolder().c_str());
  FFCALL(av_log_set_level)(AV_LOG_ERROR);
  av_log_set_level(AV_LOG_ERROR);
  if (!RunEngine({"-f", "lavfi", "-i",
                  "testsrc2=size=" + std::to_string(kStoredW) + "x" + std::to_string(kStoredH) +
                      ":rate=1,noise=alls=14:allf=t",
                  "-frames:v", std::to_string(count), "-pix_fmt", "yuvj420p", "-q:v", "3", folder + "/stored%02d.jpg"}))
    return {};
  std::vector<std::string> photos;
  for (int i = 1; i <= count; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "/stored%02d.jpg", i);
    std::ifstream in(folder + name, std::ios::binary);
    const std::string photo = exifphoto::JpegWithOrientation(
        std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()), 6);
    if (photo.empty()) return {};
    std::snprintf(name, sizeof name, "/IMG_%04d.JPG", i);
    std::ofstream out(folder + name, std::ios::binary | std::ios::trunc);
    out << photo;
    if (!out.flush()) return {};
    photos.push_back(folder + name);
  }
  return photos;
}

// The baseline: each photo decoded whole by the libraries.
inline bool DecodeAll(const std::vector<std::string>& photos) {
  AVFrame* frame = av_frame_alloc();
  AVPacket* packet = av_packet_alloc();
  int decoded = 0;
  for (const std::string& f : photos) {
    AVFormatContext* fmt = nullptr;
    if (avformat_open_input(&fmt, f.c_str(), nullptr, nullptr) < 0) continue;
    const AVCodec* codec = fmt->nb_streams > 0 ? avcodec_find_decoder(fmt->streams[0]->codecpar->codec_id) : nullptr;
    AVCodecContext* ctx = codec ? avcodec_alloc_context3(codec) : nullptr;
    if (ctx && avcodec_parameters_to_context(ctx, fmt->streams[0]->codecpar) >= 0 &&
        avcodec_open2(ctx, codec, nullptr) >= 0 && av_read_frame(fmt, packet) >= 0) {
      if (avcodec_send_packet(ctx, packet) >= 0 && avcodec_receive_frame(ctx, frame) >= 0 && frame->width == kStoredW &&
          frame->height == kStoredH)
        ++decoded;
      av_packet_unref(packet);
      av_frame_unref(frame);
    }
    avcodec_free_context(&ctx);
    avformat_close_input(&fmt);
  }
  av_packet_free(&packet);
  av_frame_free(&frame);
  return decoded == int(photos.size());
}

// The photos taken into a list or a bin: each photo's picture, held until the list goes.
struct Taken {
  std::vector<std::unique_ptr<Gdiplus::Bitmap>> pictures;
  double probeSeconds = 0, pictureSeconds = 0;
  bool ok = true;
};

// What a list or a bin does for each photo: the look at what the file holds, then the picture it
// keeps (`pictureOf`, a new bitmap of a path), which must stand as the phone was held.
template <class PictureOf>
void TakeAll(const std::vector<std::string>& photos, PictureOf&& pictureOf, Taken* taken) {
  using Clock = std::chrono::steady_clock;
  for (const std::string& f : photos) {
    const auto t0 = Clock::now();
    int look = kFileNotLooked;
    const int kind = GetFileMediaKind(f.c_str(), &look);
    const auto t1 = Clock::now();
    std::unique_ptr<Gdiplus::Bitmap> picture(pictureOf(f.c_str()));
    const auto t2 = Clock::now();
    taken->probeSeconds += std::chrono::duration<double>(t1 - t0).count();
    taken->pictureSeconds += std::chrono::duration<double>(t2 - t1).count();
    taken->ok = taken->ok && kind == kFileHoldsPicture && picture && picture->GetWidth() < picture->GetHeight();
    taken->pictures.push_back(std::move(picture));
  }
}

inline double ProcessCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

inline double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

inline size_t HeapInUse() {
  const struct mallinfo2 m = mallinfo2();
  return m.uordblks + m.hblkhd;
}

// Takes the photos (TakeAll with `pictureOf`) against the baseline in alternating rounds, one per
// iteration of the state, and reports: "ms_per_photo" of taking them and "decode_ms_per_photo" of
// the baseline; "vs_decode", the median of the rounds' ratios (decode time / time taken), and
// "vs_decode_cpu", the same of the process's processor time; "probe_ms" and "picture_ms", the parts
// of a photo's time; "<held>_MB", the pixels a held picture keeps, and "held_MB_per_<held>", the
// process's heap grown per picture with all of them held, measured once before the rounds. False
// (the state skipped with the reason) when a round failed.
template <class PictureOf>
bool TakeInRounds(benchmark::State& state, const std::vector<std::string>& photos, PictureOf&& pictureOf,
                  const std::string& held) {
  double pictureBytes = 0, heldBytes = 0;
  {
    const size_t before = HeapInUse();
    Taken taken;
    TakeAll(photos, pictureOf, &taken);
    heldBytes = double(HeapInUse()) - double(before);
    for (const auto& p : taken.pictures) {
      if (!p) continue;
      Gdiplus::Bitmap* b = p.get();
      pictureBytes +=
          double(b->GetHeight()) * double(b->GetWidth()) * Gdiplus::GetPixelFormatSize(b->GetPixelFormat()) / 8;
    }
  }
  benchrun::PairedRounds rounds;
  double probe = 0, picture = 0;
  std::vector<double> cpuRatios;
  for (auto _ : state) {
    Taken taken;
    double decodeCpu = 0, takeCpu = 0;
    const auto outcome = rounds.Run(
        [&] {
          const double cpu0 = ProcessCpuSeconds();
          const bool ok = DecodeAll(photos);
          decodeCpu = ProcessCpuSeconds() - cpu0;
          return ok;
        },
        [&] {
          const double cpu0 = ProcessCpuSeconds();
          TakeAll(photos, pictureOf, &taken);
          takeCpu = ProcessCpuSeconds() - cpu0;
          return taken.ok;
        });
    if (outcome != benchrun::PairedRounds::kDone) {
      state.SkipWithError(outcome == benchrun::PairedRounds::kBaselineFailed ? "a photo did not decode"
                                                                             : "a photo was not taken upright");
      return false;
    }
    state.SetIterationTime(rounds.JobSeconds() / double(rounds.Done()));
    cpuRatios.push_back(decodeCpu / takeCpu);
    probe += taken.probeSeconds;
    picture += taken.pictureSeconds;
  }
  const double n = double(photos.size()) * double(rounds.Done());
  constexpr double kMB = 1024.0 * 1024.0;
  state.counters["ms_per_photo"] = 1000 * rounds.JobSeconds() / n;
  state.counters["decode_ms_per_photo"] = 1000 * rounds.BaselineSeconds() / n;
  state.counters["vs_decode"] = rounds.MedianRatio();
  state.counters["vs_decode_cpu"] = Median(cpuRatios);
  state.counters["probe_ms"] = 1000 * probe / n;
  state.counters["picture_ms"] = 1000 * picture / n;
  state.counters[held + "_MB"] = pictureBytes / double(photos.size()) / kMB;
  state.counters["held_MB_per_" + held] = heldBytes / double(photos.size()) / kMB;
  return true;
}

}  // namespace phonephotos
