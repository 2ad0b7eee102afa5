/*
 * Opens a media file with libavformat, copies the parameters of its streams, then reads it to the
 * end to count packets and measure time spans. Packets are only demuxed, not decoded, so the
 * counts describe what the container stores. The result owns its data and stays valid after the
 * file is closed.
 */
#include "MediaProbe.h"

#include <algorithm>

#include "ReUse/HulFFMpeg/DLLManager.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

int ProbedFile::Count(AVMediaType type) const {
  return static_cast<int>(
      std::count_if(streams.begin(), streams.end(), [&](const ProbedStream& s) { return s.type == type; }));
}

const ProbedStream& ProbedFile::First(AVMediaType type) const {
  // Static, so that the reference returned for a missing type stays valid after the call.
  static const ProbedStream none;
  for (const auto& s : streams) {
    if (s.type == type) return s;
  }
  return none;
}

ProbedFile ProbeMedia(const std::string& path) {
  ProbedFile info;
  AVFormatContext* ic = nullptr;
  // A failed open frees the context itself, so there is nothing to close here; after a success
  // each way out must close it.
  if (FFCALL(avformat_open_input)(&ic, path.c_str(), nullptr, nullptr) < 0) return info;
  if (FFCALL(avformat_find_stream_info)(ic, nullptr) < 0) {
    FFCALL(avformat_close_input)(&ic);
    return info;
  }
  info.opened = true;
  info.format = ic->iformat->name;
  // The container duration is in microseconds: 2000000 becomes 2.0 seconds.
  if (ic->duration != AV_NOPTS_VALUE) info.duration = ic->duration / 1e6;
  std::vector<int64_t> first(ic->nb_streams, AV_NOPTS_VALUE), last(ic->nb_streams, AV_NOPTS_VALUE);
  for (unsigned i = 0; i < ic->nb_streams; i++) {
    const AVCodecParameters* par = ic->streams[i]->codecpar;
    ProbedStream s;
    s.type = par->codec_type;
    s.codec = FFCALL(avcodec_get_name)(par->codec_id);
    s.width = par->width;
    s.height = par->height;
    s.sample_rate = par->sample_rate;
    s.channels = par->ch_layout.nb_channels;
    info.streams.push_back(s);
  }
  AVPacket* pkt = FFCALL(av_packet_alloc)();
  while (FFCALL(av_read_frame)(ic, pkt) >= 0) {
    unsigned idx = static_cast<unsigned>(pkt->stream_index);
    if (idx < ic->nb_streams) {
      info.streams[idx].packets++;
      int64_t ts = pkt->pts != AV_NOPTS_VALUE ? pkt->pts : pkt->dts;
      if (ts != AV_NOPTS_VALUE) {
        // Packets come in decoding order, so with reordered pictures the first one read need not
        // be the earliest; hence a minimum here and a maximum for the end.
        if (first[idx] == AV_NOPTS_VALUE || ts < first[idx]) first[idx] = ts;
        // A packet without a duration ends where it starts, which makes the measured span up to
        // one packet short.
        int64_t end = ts + (pkt->duration > 0 ? pkt->duration : 0);
        if (last[idx] == AV_NOPTS_VALUE || end > last[idx]) last[idx] = end;
      }
    }
    FFCALL(av_packet_unref)(pkt);
  }
  FFCALL(av_packet_free)(&pkt);
  for (unsigned i = 0; i < ic->nb_streams; i++) {
    // Timestamps count in units of the stream's own time base, so seconds are worked out per
    // stream.
    AVRational tb = ic->streams[i]->time_base;
    if (first[i] != AV_NOPTS_VALUE) info.streams[i].start = first[i] * av_q2d(tb);
    if (last[i] != AV_NOPTS_VALUE) info.streams[i].end = last[i] * av_q2d(tb);
  }
  FFCALL(avformat_close_input)(&ic);
  return info;
}
