#include "tests/support/LibavProbe.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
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
    const char* type = av_get_media_type_string(st->codecpar->codec_type);
    p.type = type ? type : "";
    p.width = st->codecpar->width;
    p.height = st->codecpar->height;
    p.sampleRate = st->codecpar->sample_rate;
    p.channels = st->codecpar->ch_layout.nb_channels;
    p.frameRate = st->avg_frame_rate.den ? av_q2d(st->avg_frame_rate) : 0;
    out.push_back(p);
    // Pictures and sound are decoded; other streams (subtitles, navigation data) only counted.
    const AVMediaType kind = st->codecpar->codec_type;
    if (kind != AVMEDIA_TYPE_VIDEO && kind != AVMEDIA_TYPE_AUDIO) continue;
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
