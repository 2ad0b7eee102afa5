// Photos as a phone takes them, for the benches that take them into a list or a bin: JPEGs of 4032
// x 3024 (12 megapixels, 4:2:0, about 4 MB each, a test picture with sensor-like noise, every one
// another second of it), stored lying down with the EXIF orientation entry 6 that shows them
// standing; and the baseline both benches measure against, each photo decoded whole by the FFmpeg
// libraries (the file's one packet through the MJPEG decoder), as the FFmpeg program does.
#pragma once

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ReUse/HulFFMpeg/DLLManager.h"
#include "ReUse/HulFFMpeg/FFMpeg.h"
#include "ReUse/MediaManager/MediaManager.h"
#include "bench/support/BenchRun.h"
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

}  // namespace phonephotos
