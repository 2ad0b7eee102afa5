/*
 * Remuxes a file: packets are copied without decoding and a chapter list is attached to the output
 * before its header is written. One flag, ok, carries failure through the steps, so each later
 * step is skipped once one has failed and the cleanup at the end runs either way.
 */
#include "tests/support/LibavChapters.h"

extern "C" {
#include <libavformat/avformat.h>
}

bool CopyWithChapters(const std::string& source, const std::string& output, const std::vector<Chapter>& chapters) {
  AVFormatContext* in = nullptr;
  if (avformat_open_input(&in, source.c_str(), nullptr, nullptr) < 0) return false;
  AVFormatContext* out = nullptr;
  bool ok = avformat_find_stream_info(in, nullptr) >= 0 &&
            avformat_alloc_output_context2(&out, nullptr, nullptr, output.c_str()) >= 0;
  for (unsigned i = 0; ok && i < in->nb_streams; ++i) {
    AVStream* st = avformat_new_stream(out, nullptr);
    ok = st && avcodec_parameters_copy(st->codecpar, in->streams[i]->codecpar) >= 0;
    if (ok) {
      // A tag of 0 lets the output's muxer choose its own; the source container's tag may not be
      // valid there.
      st->codecpar->codec_tag = 0;
      st->time_base = in->streams[i]->time_base;
    }
  }
  // The chapters are the output context's own: its freeing frees them.
  if (ok && !chapters.empty()) {
    out->chapters = static_cast<AVChapter**>(av_calloc(chapters.size(), sizeof(AVChapter*)));
    ok = out->chapters != nullptr;
  }
  for (size_t k = 0; ok && k < chapters.size(); ++k) {
    auto* c = static_cast<AVChapter*>(av_mallocz(sizeof(AVChapter)));
    if (!c) {
      ok = false;
      break;
    }
    // The entry is attached and counted before it is filled, so a later failed allocation leaves
    // only counted entries for the context to free.
    out->chapters[out->nb_chapters++] = c;
    c->id = static_cast<int64_t>(k);
    c->time_base = AVRational{1, 1000};
    // Times are in milliseconds, cut toward zero: 1.5 s becomes 1500.
    c->start = static_cast<int64_t>(chapters[k].start * 1000);
    c->end = static_cast<int64_t>(chapters[k].end * 1000);
    av_dict_set(&c->metadata, "title", chapters[k].title.c_str(), 0);
  }
  if (ok && !(out->oformat->flags & AVFMT_NOFILE)) ok = avio_open(&out->pb, output.c_str(), AVIO_FLAG_WRITE) >= 0;
  ok = ok && avformat_write_header(out, nullptr) >= 0;
  AVPacket* pkt = ok ? av_packet_alloc() : nullptr;
  while (pkt && av_read_frame(in, pkt) >= 0) {
    const AVStream* from = in->streams[pkt->stream_index];
    // Writing the header may change a stream's time base, so the output's value is read here and
    // not assumed equal to the source's.
    av_packet_rescale_ts(pkt, from->time_base, out->streams[pkt->stream_index]->time_base);
    pkt->pos = -1;
    if (av_interleaved_write_frame(out, pkt) < 0) ok = false;
    av_packet_unref(pkt);
  }
  av_packet_free(&pkt);
  if (ok) ok = av_write_trailer(out) >= 0;
  if (out && out->pb && !(out->oformat->flags & AVFMT_NOFILE)) avio_closep(&out->pb);
  avformat_free_context(out);
  avformat_close_input(&in);
  return ok;
}
