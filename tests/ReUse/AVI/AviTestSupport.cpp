#include "AviTestSupport.h"

#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

void PatternColour(int x, int y, int seed, uint8_t* b, uint8_t* g, uint8_t* r) {
  // Flat 4 x 4 blocks, so a block coder keeps the colours.
  int bx = x / 4, by = y / 4;
  *b = uint8_t((bx * 40 + seed * 16) & 0xF8);
  *g = uint8_t((by * 56 + seed * 8) & 0xF8);
  *r = uint8_t(((bx + by) * 24 + 64) & 0xF8);
}

HBITMAP MakeDib(int width, int height, int bits, int seed, void** pixelsOut) {
  BITMAPINFO bmi{};
  bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bmi.bmiHeader.biWidth = width;
  bmi.bmiHeader.biHeight = height;
  bmi.bmiHeader.biPlanes = 1;
  bmi.bmiHeader.biBitCount = WORD(bits);
  bmi.bmiHeader.biCompression = BI_RGB;
  void* pixels = nullptr;
  HBITMAP bitmap = CreateDIBSection(nullptr, &bmi, DIB_RGB_COLORS, &pixels, nullptr, 0);
  if (!bitmap) return nullptr;
  int stride = ((width * bits + 31) / 32) * 4;
  for (int y = 0; y < height; ++y) {
    uint8_t* row = static_cast<uint8_t*>(pixels) + size_t(height - 1 - y) * stride;
    for (int x = 0; x < width; ++x) {
      uint8_t b, g, r;
      PatternColour(x, y, seed, &b, &g, &r);
      uint8_t* p = row + x * (bits / 8);
      p[0] = b;
      p[1] = g;
      p[2] = r;
      if (bits == 32) p[3] = 255;
    }
  }
  if (pixelsOut) *pixelsOut = pixels;
  return bitmap;
}

std::string MakeWav(int rate, int channels, int frames) {
  std::string wav(44 + size_t(frames) * channels * 2, '\0');
  auto put32 = [&](size_t at, uint32_t v) { std::memcpy(&wav[at], &v, 4); };
  auto put16 = [&](size_t at, uint16_t v) { std::memcpy(&wav[at], &v, 2); };
  std::memcpy(&wav[0], "RIFF", 4);
  put32(4, uint32_t(wav.size() - 8));
  std::memcpy(&wav[8], "WAVEfmt ", 8);
  put32(16, 16);
  put16(20, 1);
  put16(22, uint16_t(channels));
  put32(24, uint32_t(rate));
  put32(28, uint32_t(rate * channels * 2));
  put16(32, uint16_t(channels * 2));
  put16(34, 16);
  std::memcpy(&wav[36], "data", 4);
  put32(40, uint32_t(frames * channels * 2));
  for (int i = 0; i < frames * channels; ++i) put16(44 + size_t(i) * 2, uint16_t((i * 37) & 0x3FFF));
  return wav;
}

std::vector<ProbedStream> ProbeWithLibav(const std::string& path) {
  std::vector<ProbedStream> out;
  AVFormatContext* fmt = nullptr;
  if (avformat_open_input(&fmt, path.c_str(), nullptr, nullptr) < 0) return out;
  if (avformat_find_stream_info(fmt, nullptr) < 0) {
    avformat_close_input(&fmt);
    return out;
  }
  std::vector<AVCodecContext*> decoders(fmt->nb_streams, nullptr);
  for (unsigned i = 0; i < fmt->nb_streams; ++i) {
    AVStream* st = fmt->streams[i];
    ProbedStream p;
    p.codec = avcodec_get_name(st->codecpar->codec_id);
    p.width = st->codecpar->width;
    p.height = st->codecpar->height;
    p.sampleRate = st->codecpar->sample_rate;
    p.channels = st->codecpar->ch_layout.nb_channels;
    p.frameRate = st->avg_frame_rate.den ? av_q2d(st->avg_frame_rate) : 0;
    out.push_back(p);
    const AVCodec* codec = avcodec_find_decoder(st->codecpar->codec_id);
    if (!codec) continue;
    decoders[i] = avcodec_alloc_context3(codec);
    avcodec_parameters_to_context(decoders[i], st->codecpar);
    if (avcodec_open2(decoders[i], codec, nullptr) < 0) avcodec_free_context(&decoders[i]);
  }
  AVPacket* packet = av_packet_alloc();
  AVFrame* frame = av_frame_alloc();
  auto drain = [&](unsigned i) {
    while (avcodec_receive_frame(decoders[i], frame) >= 0) {
      ProbedStream& p = out[i];
      if (fmt->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO) {
        if (p.decodedFrames == 0) {
          p.firstFrameRgb.assign(size_t(frame->width) * frame->height * 3, 0);
          SwsContext* sws = sws_getContext(frame->width, frame->height, AVPixelFormat(frame->format), frame->width,
                                           frame->height, AV_PIX_FMT_RGB24, SWS_POINT, nullptr, nullptr, nullptr);
          uint8_t* dst[4] = {p.firstFrameRgb.data()};
          int lines[4] = {frame->width * 3};
          sws_scale(sws, frame->data, frame->linesize, 0, frame->height, dst, lines);
          sws_freeContext(sws);
        }
        ++p.decodedFrames;
      } else {
        p.decodedFrames += frame->nb_samples;
      }
    }
  };
  while (av_read_frame(fmt, packet) >= 0) {
    unsigned i = unsigned(packet->stream_index);
    ++out[i].packets;
    if (packet->flags & AV_PKT_FLAG_KEY) ++out[i].keyPackets;
    if (decoders[i] && avcodec_send_packet(decoders[i], packet) >= 0) drain(i);
    av_packet_unref(packet);
  }
  for (unsigned i = 0; i < decoders.size(); ++i) {
    if (!decoders[i]) continue;
    avcodec_send_packet(decoders[i], nullptr);
    drain(i);
    avcodec_free_context(&decoders[i]);
  }
  av_frame_free(&frame);
  av_packet_free(&packet);
  avformat_close_input(&fmt);
  return out;
}
