// The output side of a run: filtered frames are taken from the buffer sinks and encoded, decoded
// subtitles encoded, copied packets re-timed, and every packet handed through the stream's
// bitstream filters to the muxer of its output file.
#include <cinttypes>
#include <cmath>
#include <cstring>

#include "ReUse/HulFFMpeg/DLLManager.h"
#include "ReUse/HulFFMpeg/FFMpeg.h"

extern "C" {
#include <libavfilter/buffersink.h>
#include <libavutil/intreadwrite.h>
#include <libavutil/mathematics.h>
}

namespace {

constexpr int kSubtitleOutSize = 1024 * 1024;

// The packet lives as long as its holder, so a return or a passing exception frees it. Keep one
// holder per packet: a copy would free the same packet twice.
struct PacketHolder {
  AVPacket* pkt;
  PacketHolder() : pkt(FFCALL(av_packet_alloc)()) {
    if (!pkt) exit_run(1);
  }
  ~PacketHolder() { FFCALL(av_packet_free)(&pkt); }
};

// libavutil gives null for a type it does not know; the fallback keeps a null out of the log's %s.
const char* MediaName(enum AVMediaType type) {
  const char* n = FFCALL(av_get_media_type_string)(type);
  return n ? n : "unknown";
}

// The encoder's figures of a packet: quality, picture type and the error sums of the planes.
void KeepQualityStats(OutputStream* ost, const AVPacket* pkt) {
  size_t size = 0;
  const uint8_t* sd = FFCALL(av_packet_get_side_data)(pkt, AV_PKT_DATA_QUALITY_STATS, &size);
  // Four bytes of quality and one of picture type are the least that can be read; a shorter block
  // leaves the figures of the packet before in place.
  if (!sd || size < 5) return;
  ost->has_coded_frame = 1;
  ost->coded_quality = static_cast<int>(AV_RL32(sd));
  ost->coded_pict_type = sd[4];
  int nb_errors = size >= 6 ? sd[5] : 0;
  // The error sums are 64-bit values from byte 8 on, and the block must be long enough for each.
  // With nb_errors 3 and size 32, slots 0 to 2 come from bytes 8, 16 and 24, and slot 3 becomes 0.
  for (int i = 0; i < 4; i++)
    ost->coded_error[i] = (i < nb_errors && size >= 8 + 8 * static_cast<size_t>(i + 1)) ? AV_RL64(sd + 8 + 8 * i) : 0;
}

}  // namespace

// Returns 0, and closes the stream as a side effect, once the time since first_pts reaches the
// file's limit; INT64_MAX means no limit. With a 1/25 time base, first_pts 0 and a limit of 2 s,
// sync_opts 49 (1.96 s) still passes and 50 (exactly 2 s) closes the stream.
int CFFMpeg::check_recording_time(OutputStream* ost) {
  OutputFile* of = m_globals->output_files[ost->file_index];
  if (of->recording_time != INT64_MAX && FFCALL(av_compare_ts)(ost->sync_opts - ost->first_pts, ost->enc_ctx->time_base,
                                                               of->recording_time, AV_TIME_BASE_Q) >= 0) {
    close_output_stream(ost);
    return 0;
  }
  return 1;
}

void CFFMpeg::close_output_stream(OutputStream* ost) {
  OutputFile* of = m_globals->output_files[ost->file_index];
  ost->finished = 1;
  // With `shortest` set, the length of the stream that ends first becomes the limit of the whole
  // file, so the other streams stop at their next check_recording_time. At a 1/48000 time base,
  // 96000 ticks lower the limit to 2000000 microseconds. FFMIN keeps a limit that is already
  // tighter.
  if (of->shortest) {
    int64_t end = FFCALL(av_rescale_q)(ost->sync_opts - ost->first_pts, ost->enc_ctx->time_base, AV_TIME_BASE_Q);
    of->recording_time = FFMIN(of->recording_time, end);
  }
}

int CFFMpeg::check_output_constraints(InputStream* ist, OutputStream* ost) {
  OutputFile* of = m_globals->output_files[ost->file_index];
  // source_index counts the streams of all inputs in one row: where a file's ist_index is 2, its
  // stream 1 is number 3.
  int ist_index = m_globals->input_files[ist->file_index]->ist_index + ist->st->index;
  if (ost->source_index != ist_index) return 0;
  if (of->start_time && ist->pts < of->start_time) return 0;
  return 1;
}

void CFFMpeg::write_frame(AVFormatContext* s, AVPacket* pkt, OutputStream* ost) { WriteFrame(s, pkt, ost, false); }

void CFFMpeg::write_frame_window(AVFormatContext* s, AVPacket* pkt, OutputStream* ost) {
  WriteFrame(s, pkt, ost, true);
}

// Settles timestamps and the packet count before the bitstream filters see the packet. `window`
// does not decide where the bytes go, which is up to m_windowCapture; it is passed on to
// MuxPacket, where it leaves a pts below its dts alone.
void CFFMpeg::WriteFrame(AVFormatContext* s, AVPacket* pkt, OutputStream* ost, bool window) {
  FFmpegToolGlobals* G = m_globals;
  AVCodecContext* enc = ost->enc_ctx;
  const bool video = enc->codec_type == AVMEDIA_TYPE_VIDEO, audio = enc->codec_type == AVMEDIA_TYPE_AUDIO;

  // Without timestamps the packet also passes by the clipping below, and last_mux_dts keeps its
  // value.
  if ((video && G->video_sync_method == VSYNC_DROP) || (audio && G->audio_sync_method < 0))
    pkt->pts = pkt->dts = AV_NOPTS_VALUE;

  if ((audio || video) && pkt->dts != AV_NOPTS_VALUE && ost->last_mux_dts != AV_NOPTS_VALUE && ost->last_mux_dts) {
    // A muxer needs rising dts; one flagged AVFMT_TS_NONSTRICT also takes equal ones. After a dts
    // of 100 the lowest allowed is 101, or 100 for such a muxer. A packet with pts and dts 99 then
    // becomes 101/101, and one with pts 105 and dts 99 becomes 105/101.
    int64_t max = ost->last_mux_dts + !(s->oformat->flags & AVFMT_TS_NONSTRICT);
    if (max > pkt->dts) {
      // The condition covers the whole `||`: video is logged as a warning whatever the gap, audio
      // only when it is off by more than 2 ticks.
      int loglevel = max - pkt->dts > 2 || video ? AV_LOG_WARNING : AV_LOG_DEBUG;
      fflog(s, loglevel, "st:%d PTS: %" PRIX64 " DTS: %" PRIX64 " < %" PRIX64 " invalid, clipping\n", pkt->stream_index,
            static_cast<uint64_t>(pkt->pts), static_cast<uint64_t>(pkt->dts), static_cast<uint64_t>(max));
      // The pts is raised only where it was not below the dts. An unset pts is the smallest 64-bit
      // value, so it fails this test and stays unset.
      if (pkt->pts >= pkt->dts) pkt->pts = FFMAX(pkt->pts, max);
      pkt->dts = max;
    }
  }

  // Encoded video is counted by the video encoding step.
  if (!(video && enc->codec)) {
    if (ost->frame_number >= ost->max_frames) {
      FFCALL(av_packet_unref)(pkt);
      return;
    }
    // do_streamcopy reads a count of 0 as "nothing written yet", so its checks on the first packet
    // end here.
    ost->frame_number++;
  }
  MuxPacket(s, pkt, ost, 0, window);
}

// Each level of the recursion runs one bitstream filter and hands what comes out to the next
// index; with two filters a packet goes through indexes 0 and 1 and is muxed at 2. A filter may
// give no packet, one or several for a packet sent.
void CFFMpeg::MuxPacket(AVFormatContext* s, AVPacket* pkt, OutputStream* ost, int bsf_index, bool window) {
  FFmpegToolGlobals* G = m_globals;
  if (bsf_index < ost->nb_bitstream_filters) {
    AVBSFContext* bsf = ost->bsf_ctx[bsf_index];
    auto report = [&](int err) {
      fflog(nullptr, AV_LOG_ERROR, "Failed to open bitstream filter %s for stream %d with codec %s", bsf->filter->name,
            pkt->stream_index, ost->enc_ctx->codec ? ost->enc_ctx->codec->name : "copy");
      print_error("", err);
      if (G->exit_on_error) exit_run(1);
    };
    // A successful send takes over the reference it is given, so a second one is sent and `pkt`
    // stays whole for the way around a failing filter.
    PacketHolder copy;
    int ret = FFCALL(av_packet_ref)(copy.pkt, pkt);
    if (ret >= 0) ret = FFCALL(av_bsf_send_packet)(bsf, copy.pkt);
    if (ret < 0) {
      // The packet goes on without this filter's change.
      report(ret);
      MuxPacket(s, pkt, ost, bsf_index + 1, window);
      return;
    }
    FFCALL(av_packet_unref)(pkt);
    // The same holder receives each result; the deeper call has given up the packet's data by the
    // time it returns, so the holder is empty for the next one.
    while ((ret = FFCALL(av_bsf_receive_packet)(bsf, copy.pkt)) >= 0)
      MuxPacket(s, copy.pkt, ost, bsf_index + 1, window);
    // EAGAIN says that the filter wants more input and EOF that it has ended; both are the normal
    // way out of the loop.
    if (ret != AVERROR(EAGAIN) && ret != AVERROR_EOF) report(ret);
    return;
  }

  pkt->stream_index = ost->index;
  if (G->debug_ts) {
    fflog(nullptr, AV_LOG_INFO, "muxer <- type:%s pkt_pts:%s pkt_pts_time:%s pkt_dts:%s pkt_dts_time:%s size:%d\n",
          MediaName(ost->st->codecpar->codec_type), ts2str(pkt->pts).c_str(),
          ts2timestr(pkt->pts, ost->st->time_base).c_str(), ts2str(pkt->dts).c_str(),
          ts2timestr(pkt->dts, ost->st->time_base).c_str(), pkt->size);
  }
  // Muxers refuse a pts below its dts, so pts 10 with dts 12 goes out as 12/12.
  if (!window && pkt->pts != AV_NOPTS_VALUE && pkt->dts != AV_NOPTS_VALUE && pkt->pts < pkt->dts) pkt->pts = pkt->dts;

  // Read now because both branches below empty the packet, and the window's count needs it
  // afterwards.
  const int64_t duration = pkt->duration;
  if (pkt->dts != AV_NOPTS_VALUE) ost->last_mux_dts = pkt->dts;
  int64_t start = pkt->pts != AV_NOPTS_VALUE ? pkt->pts : pkt->dts;
  if (start != AV_NOPTS_VALUE) {
    // mux_pts is the furthest end reached, not the latest: pictures may leave the encoder out of
    // display order. After a packet from 40 to 50, one from 20 to 30 leaves it at 50.
    int64_t end = start + (duration > 0 ? duration : 0);
    if (ost->mux_pts == AV_NOPTS_VALUE || end > ost->mux_pts) ost->mux_pts = end;
  }
  int ret;
  if (m_windowCapture && ost->st->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) {
    // A window of the audio conversion: the bytes go to the reader, which hands them out.
    if (pkt->size > 0) m_windowBytes.insert(m_windowBytes.end(), pkt->data, pkt->data + pkt->size);
    FFCALL(av_packet_unref)(pkt);
    ret = 0;
    // Ticks are in the stream's time base and start from 0 in each ReadAudioChunk call. A window
    // ends on a whole packet: at 1/48000 with 1024 ticks a packet, 46 packets make 981333
    // microseconds, so a window of 1000000 is done with the 47th, at about 1002667. m_windowDone
    // ends the reader's loop, while packets the encoder has ready are still added.
    m_producedTicks += duration;
    double elapsed = static_cast<double>(m_producedTicks * 1000000 * ost->st->time_base.num) / ost->st->time_base.den;
    if (m_windowUs <= elapsed) m_windowDone = 1;
  } else {
    // The tap must come before the write, which takes the packet over and leaves it blank.
    if (m_packetTap) m_packetTap(s, pkt);
    ret = FFCALL(av_interleaved_write_frame)(s, pkt);
  }
  if (ret < 0) {
    print_error("av_interleaved_write_frame()", ret);
    exit_run(1);
  }
}

// Takes packets until the encoder asks for more input (EAGAIN) or is fully drained (EOF). Returns
// the size of the last packet, or 0 when the encoder gave none. `failure` is the caller's text for
// the log.
int CFFMpeg::ReceivePackets(AVFormatContext* s, OutputStream* ost, bool window, bool flushing, const char* failure) {
  FFmpegToolGlobals* G = m_globals;
  AVCodecContext* enc = ost->enc_ctx;
  const bool video = enc->codec_type == AVMEDIA_TYPE_VIDEO;
  PacketHolder holder;
  AVPacket* pkt = holder.pkt;
  int frame_size = 0;
  for (;;) {
    int ret = FFCALL(avcodec_receive_packet)(enc, pkt);
    if (ret == AVERROR(EAGAIN) || ret == AVERROR_EOF) break;
    if (ret < 0) {
      fflog(nullptr, AV_LOG_FATAL, "%s", failure);
      exit_run(1);
    }
    KeepQualityStats(ost, pkt);
    // An encoder without delay answers with the picture just sent, whose pts is still sync_opts
    // because do_video_out raises it only after this call. It has to be set before the rescaling,
    // as it is in encoder ticks.
    if (video && !flushing && pkt->pts == AV_NOPTS_VALUE && !(enc->codec->capabilities & AV_CODEC_CAP_DELAY))
      pkt->pts = ost->sync_opts;
    // Each encoded picture lasts one tick of the encoder's time base (one frame).
    if (video && pkt->duration <= 0) pkt->duration = 1;
    // Encoder ticks above this line, stream ticks below: from 1/25 to 1/90000, pts 3 becomes 10800
    // and a duration of 1 becomes 3600.
    FFCALL(av_packet_rescale_ts)(pkt, enc->time_base, ost->st->time_base);
    if (G->debug_ts && !flushing) {
      fflog(nullptr, AV_LOG_INFO, "encoder -> type:%s pkt_pts:%s pkt_pts_time:%s pkt_dts:%s pkt_dts_time:%s\n",
            video ? "video" : "audio", ts2str(pkt->pts).c_str(), ts2timestr(pkt->pts, ost->st->time_base).c_str(),
            ts2str(pkt->dts).c_str(), ts2timestr(pkt->dts, ost->st->time_base).c_str());
    }
    // Kept before the write, which empties the packet.
    frame_size = pkt->size;
    if (video)
      m_runStats.video_size += pkt->size;
    else
      m_runStats.audio_size += pkt->size;
    if (ost->logfile && enc->stats_out) fprintf(ost->logfile, "%s", enc->stats_out);
    if (window)
      write_frame_window(s, pkt, ost);
    else
      write_frame(s, pkt, ost);
    FFCALL(av_packet_unref)(pkt);
    // While flushing, each packet gets its own line of statistics; otherwise do_video_out writes
    // one line for a whole call.
    if (flushing && video && G->vstats_filename) do_video_stats(ost, frame_size);
  }
  return frame_size;
}

void CFFMpeg::do_audio_out(AVFormatContext* s, OutputStream* ost, AVFrame* frame) { DoAudioOut(s, ost, frame, false); }

void CFFMpeg::do_audio_out_window(AVFormatContext* s, OutputStream* ost, AVFrame* frame) {
  DoAudioOut(s, ost, frame, true);
}

void CFFMpeg::DoAudioOut(AVFormatContext* s, OutputStream* ost, AVFrame* frame, bool window) {
  AVCodecContext* enc = ost->enc_ctx;
  if (!check_recording_time(ost)) return;
  // A frame without a time follows straight on from the one before, since sync_opts holds the tick
  // where that one ended. A frame at 2048 with 1024 samples moves it to 3072.
  if (frame->pts == AV_NOPTS_VALUE || m_globals->audio_sync_method < 0) frame->pts = ost->sync_opts;
  ost->sync_opts = frame->pts + frame->nb_samples;

  update_benchmark(nullptr);
  // Any refusal is fatal, EAGAIN included: ReceivePackets empties the encoder after each send, so
  // it has room for the next frame.
  if (FFCALL(avcodec_send_frame)(enc, frame) < 0) {
    fflog(nullptr, AV_LOG_FATAL, "Audio encoding failed (avcodec_encode_audio2)\n");
    exit_run(1);
  }
  update_benchmark("encode_audio %d.%d", ost->file_index, ost->index);
  ReceivePackets(s, ost, window, false, "Audio encoding failed (avcodec_encode_audio2)\n");
}

// sync_opts is the next free slot of the output, in encoder ticks. The picture's time is compared
// with it to decide whether the picture is dropped, encoded once or repeated, and each encoded
// copy then takes one slot.
void CFFMpeg::do_video_out(AVFormatContext* s, OutputStream* ost, AVFrame* in_picture) {
  FFmpegToolGlobals* G = m_globals;
  AVCodecContext* enc = ost->enc_ctx;
  InputStream* ist =
      ost->source_index >= 0 && ost->source_index < G->nb_input_streams ? G->input_streams[ost->source_index] : nullptr;
  // The length of one output frame in encoder ticks: at 25 frames a second it is 1 for a 1/25 time
  // base and 2 for 1/50. It stays 0 if the source, its start time or the frame rate is missing.
  double duration = 0;
  if (ist && ist->st->start_time != AV_NOPTS_VALUE && ost->frame_rate.num)
    duration = 1 / (av_q2d(ost->frame_rate) * av_q2d(enc->time_base));

  double sync_ipts = static_cast<double>(in_picture->pts);
  // How far the picture's end lies past the next free slot. A picture exactly on time, with a
  // duration of 1, gives 1.
  double delta = sync_ipts - ost->sync_opts + duration;
  int64_t nb_frames = 1;

  int format_video_sync = G->video_sync_method;
  if (format_video_sync == VSYNC_AUTO) {
    if (s->oformat->flags & AVFMT_VARIABLE_FPS)
      format_video_sync = (s->oformat->flags & AVFMT_NOTIMESTAMPS) ? VSYNC_PASSTHROUGH : VSYNC_VFR;
    else
      format_video_sync = VSYNC_CFR;
  }
  switch (format_video_sync) {
    case VSYNC_CFR:
      // Constant rate fills gaps with repeats. With duration 1 and slot 10 free, a picture at 12
      // gives delta 3 and is encoded three times, for slots 10, 11 and 12; one at 7 gives -2 and
      // is dropped; one at 8 gives -1 and still takes slot 10.
      if (delta < -1.1)
        nb_frames = 0;
      else if (delta > 1.1)
        nb_frames = static_cast<int64_t>(static_cast<float>(delta) + 0.5);
      break;
    case VSYNC_VFR:
      // Variable rate leaves a gap as it is: with slot 10 free and duration 1, a picture at 15
      // moves the slot to 15 and is encoded once. One at 8 gives -1 and is dropped.
      if (delta <= -0.6)
        nb_frames = 0;
      else if (delta > 0.6)
        ost->sync_opts = static_cast<int64_t>(sync_ipts + 0.5);
      break;
    default:  // passthrough and drop
      ost->sync_opts = static_cast<int64_t>(sync_ipts + 0.5);
      break;
  }
  // No more copies than max_frames still allows; once the limit is used up, the picture counts as
  // dropped.
  nb_frames = FFMIN(nb_frames, ost->max_frames - ost->frame_number);
  if (nb_frames <= 0) {
    m_runStats.nb_frames_drop++;
    fflog(nullptr, AV_LOG_VERBOSE, "*** drop!\n");
    return;
  }
  if (nb_frames > 1) {
    // A jump in time this large is not filled with copies, and the picture itself is left out too.
    // With a threshold of 10, up to 300 copies are accepted.
    if (nb_frames > G->dts_error_threshold * 30) {
      fflog(nullptr, AV_LOG_ERROR, "%d frame duplication too large, skipping\n", static_cast<int>(nb_frames - 1));
      m_runStats.nb_frames_drop++;
      return;
    }
    m_runStats.nb_frames_dup += static_cast<int>(nb_frames - 1);
    fflog(nullptr, AV_LOG_VERBOSE, "*** %d dup!\n", static_cast<int>(nb_frames - 1));
  }

  int frame_size = 0;
  for (int64_t i = 0; i < nb_frames; i++) {
    // Each copy gets its own slot as its time, and the limit is checked per copy, so a run of
    // repeats can end partway.
    in_picture->pts = ost->sync_opts;
    if (!check_recording_time(ost)) return;

    if (enc->flags & (AV_CODEC_FLAG_INTERLACED_DCT | AV_CODEC_FLAG_INTERLACED_ME)) {
      if (ost->top_field_first >= 0) in_picture->top_field_first = !!ost->top_field_first;
    }
    if (in_picture->interlaced_frame) {
      if (enc->codec->id == AV_CODEC_ID_MJPEG)
        enc->field_order = in_picture->top_field_first ? AV_FIELD_TT : AV_FIELD_BB;
      else
        enc->field_order = in_picture->top_field_first ? AV_FIELD_TB : AV_FIELD_BT;
    } else {
      enc->field_order = AV_FIELD_PROGRESSIVE;
    }
    in_picture->quality = enc->global_quality;
    // The type left by the decoder, or by a forced copy in the pass before, would be taken as a
    // request; NONE lets the encoder choose.
    in_picture->pict_type = AV_PICTURE_TYPE_NONE;

    double pts_time = in_picture->pts != AV_NOPTS_VALUE ? in_picture->pts * av_q2d(enc->time_base) : NAN;
    bool forced = false;
    // The times are used up in order, at most one per picture. With 50 and 51 listed and a first
    // picture at 60, both it and the picture after it are forced. The expression is evaluated only
    // when the list did not force this picture.
    if (ost->forced_kf_index < ost->forced_kf_count && in_picture->pts >= ost->forced_kf_pts[ost->forced_kf_index]) {
      ost->forced_kf_index++;
      forced = true;
    } else if (ost->forced_keyframes_pexpr) {
      double* c = ost->forced_keyframes_expr_const_values;  // N, N_FORCED, PREV_FORCED_N, PREV_FORCED_T, T
      c[4] = pts_time;
      double res = FFCALL(av_expr_eval)(ost->forced_keyframes_pexpr, c, nullptr);
      char line[1024];
      snprintf(line, sizeof(line),
               "force_key_frame: n:%f n_forced:%f prev_forced_n:%f t:%f prev_forced_t:%f -> res:%f\n", c[0], c[1], c[2],
               c[4], c[3], res);
      fflog(nullptr, AV_LOG_DEBUG, "%s", line);
      // A result that is not a number forces nothing. The counters are updated after the
      // evaluation, so an expression sees the state before this picture: gte(t,n_forced*5) forces
      // at 0 s, n_forced becomes 1, and the next comes at 5 s.
      if (res && !std::isnan(res)) {
        forced = true;
        c[2] = c[0];
        c[3] = c[4];
        c[1] += 1;
      }
      c[0] += 1;
    }
    if (forced) {
      in_picture->pict_type = AV_PICTURE_TYPE_I;
      fflog(nullptr, AV_LOG_DEBUG, "Forced keyframe at time %f\n", pts_time);
    }

    update_benchmark(nullptr);
    if (FFCALL(avcodec_send_frame)(enc, in_picture) < 0) {
      fflog(nullptr, AV_LOG_FATAL, "Video encoding failed\n");
      exit_run(1);
    }
    update_benchmark("encode_video %d.%d", ost->file_index, ost->index);
    int size = ReceivePackets(s, ost, false, false, "Video encoding failed\n");
    // An encoder that holds pictures back gives size 0; the last real size is kept for the
    // statistics.
    if (size) frame_size = size;
    ost->sync_opts++;
    ost->frame_number++;
  }
  if (G->vstats_filename && frame_size) do_video_stats(ost, frame_size);
}

void CFFMpeg::do_subtitle_out(AVFormatContext* s, OutputStream* ost, InputStream*, AVSubtitle* sub) {
  FFmpegToolGlobals* G = m_globals;
  AVCodecContext* enc = ost->enc_ctx;
  if (sub->pts == AV_NOPTS_VALUE) {
    fflog(nullptr, AV_LOG_ERROR, "Subtitle packets must have a pts\n");
    if (G->exit_on_error) exit_run(1);
    return;
  }
  // Allocated at the first subtitle and used again for those that follow.
  if (!m_runStats.subtitle_out &&
      !(m_runStats.subtitle_out = static_cast<uint8_t*>(FFCALL(av_malloc)(kSubtitleOutSize)))) {
    fflog(nullptr, AV_LOG_FATAL, "Failed to allocate subtitle_out\n");
    exit_run(1);
  }
  // A DVB subtitle takes two packets, one that draws and one that clears; other formats carry
  // their duration in a single packet.
  const int nb = enc->codec_id == AV_CODEC_ID_DVB_SUBTITLE ? 2 : 1;
  const int64_t pts = sub->pts - G->output_files[ost->file_index]->start_time;
  const unsigned num_rects = sub->num_rects;
  for (int i = 0; i < nb; i++) {
    ost->sync_opts = FFCALL(av_rescale_q)(pts, AV_TIME_BASE_Q, enc->time_base);
    if (!check_recording_time(ost)) break;
    // The display offset moves into the pts and the end becomes a length: start 500 ms and end
    // 3500 ms give a pts half a second later and a length of 3000 ms.
    sub->pts = pts + FFCALL(av_rescale_q)(sub->start_display_time, AVRational{1, 1000}, AV_TIME_BASE_Q);
    sub->end_display_time -= sub->start_display_time;
    sub->start_display_time = 0;
    if (i == 1) sub->num_rects = 0;  // the second packet clears the screen
    int size = FFCALL(avcodec_encode_subtitle)(enc, m_runStats.subtitle_out, kSubtitleOutSize, sub);
    if (size < 0) {
      sub->num_rects = num_rects;
      fflog(nullptr, AV_LOG_FATAL, "Subtitle encoding failed\n");
      exit_run(1);
    }
    PacketHolder holder;
    AVPacket* pkt = holder.pkt;
    // The packet only points into the shared buffer and does not own it. FFmpeg copies such data
    // when it has to keep it, so the next subtitle can use the buffer again.
    pkt->data = m_runStats.subtitle_out;
    pkt->size = size;
    pkt->pts = FFCALL(av_rescale_q)(sub->pts, AV_TIME_BASE_Q, ost->st->time_base);
    pkt->duration = FFCALL(av_rescale_q)(sub->end_display_time, AVRational{1, 1000}, ost->st->time_base);
    // 90 ticks make a millisecond on a 90 kHz clock. With pts 1 s, start 0 and end 3000 ms, the
    // drawing packet stays at 90000 and the clearing one lands at 360000, which is 4 s.
    if (enc->codec_id == AV_CODEC_ID_DVB_SUBTITLE)
      pkt->pts += 90 * (i == 0 ? sub->start_display_time : sub->end_display_time);
    pkt->dts = pkt->pts;
    m_runStats.subtitle_size += size;
    try {
      write_frame(s, pkt, ost);
    } catch (...) {
      // The clearing pass set the count to 0; without the true count the caller could not free the
      // rectangles after a failure.
      sub->num_rects = num_rects;
      throw;
    }
  }
  sub->num_rects = num_rects;  // the rectangles stay the caller's to free
}

int CFFMpeg::reap_filters() { return ReapFilters(false); }

int CFFMpeg::reap_filters_window() { return ReapFilters(true); }

// Empties the sinks of all output streams into their encoders. Both public forms end here and
// differ only in the flag handed on with audio.
int CFFMpeg::ReapFilters(bool window) {
  // While the templates of caller-fed streams are taken, nothing of the sample is encoded.
  if (m_priming) return 0;
  FFmpegToolGlobals* G = m_globals;
  for (int i = 0; i < G->nb_output_streams; i++) {
    OutputStream* ost = G->output_streams[i];
    // A copied stream has no encoder and a stream without a filter has no sink, so there is
    // nothing to take.
    if (!ost->filter || !ost->filter->filter || !ost->enc_ctx->codec) continue;
    OutputFile* of = G->output_files[ost->file_index];
    AVCodecContext* enc = ost->enc_ctx;
    AVFilterContext* sink = ost->filter->filter;
    if (!ost->filtered_frame && !(ost->filtered_frame = FFCALL(av_frame_alloc)())) return AVERROR(ENOMEM);
    AVFrame* filtered_frame = ost->filtered_frame;

    for (;;) {
      // NO_REQUEST takes only frames already waiting in the sink and does not make the graph ask
      // its sources for more.
      int ret = FFCALL(av_buffersink_get_frame_flags)(sink, filtered_frame, AV_BUFFERSINK_FLAG_NO_REQUEST);
      if (ret < 0) {
        if (ret != AVERROR(EAGAIN) && ret != AVERROR_EOF) {
          char buf[256];
          FFCALL(av_strerror)(ret, buf, sizeof(buf));
          fflog(nullptr, AV_LOG_WARNING, "Error in av_buffersink_get_buffer_ref(): %s\n", buf);
        }
        break;
      }
      int64_t frame_pts = AV_NOPTS_VALUE;
      if (filtered_frame->pts != AV_NOPTS_VALUE) {
        // Sink time becomes encoder time counted from the output's start: pts 2000 at 1/1000 with
        // a start of 1 s gives 50 - 25 = 25 at 1/25. Below, frames before a start that was asked
        // for are discarded.
        frame_pts =
            FFCALL(av_rescale_q)(filtered_frame->pts, FFCALL(av_buffersink_get_time_base)(sink), enc->time_base) -
            FFCALL(av_rescale_q)(of->start_time, AV_TIME_BASE_Q, enc->time_base);
        filtered_frame->pts = frame_pts;
        if (of->start_time && frame_pts < 0) {
          FFCALL(av_frame_unref)(filtered_frame);
          continue;
        }
      }
      switch (FFCALL(av_buffersink_get_type)(sink)) {
        case AVMEDIA_TYPE_VIDEO:
          filtered_frame->pts = frame_pts;
          if (!ost->frame_aspect_ratio) enc->sample_aspect_ratio = filtered_frame->sample_aspect_ratio;
          do_video_out(of->ctx, ost, filtered_frame);
          break;
        case AVMEDIA_TYPE_AUDIO:
          filtered_frame->pts = frame_pts;
          // Such an encoder cannot change its channel count midway; the frame is reported and left
          // out, and the loop goes on.
          if (!(enc->codec->capabilities & AV_CODEC_CAP_PARAM_CHANGE) &&
              enc->ch_layout.nb_channels != filtered_frame->ch_layout.nb_channels) {
            fflog(nullptr, AV_LOG_ERROR,
                  "Audio filter graph output is not normalized and encoder does not support parameter changes\n");
            break;
          }
          DoAudioOut(of->ctx, ost, filtered_frame, window);
          break;
        default: break;
      }
      // The frame is used again for the next take, so its data must be released first.
      FFCALL(av_frame_unref)(filtered_frame);
    }
  }
  return 0;
}

void CFFMpeg::flush_encoders() {
  FFmpegToolGlobals* G = m_globals;
  for (int i = 0; i < G->nb_output_streams; i++) {
    OutputStream* ost = G->output_streams[i];
    AVCodecContext* enc = ost->enc_ctx;
    if (!ost->encoding_needed || !enc || !enc->codec) continue;
    // Encoders with a frame size of 0 or 1, such as PCM, hold no samples back.
    if (enc->codec_type == AVMEDIA_TYPE_AUDIO && enc->frame_size <= 1) continue;
    const char* desc;
    switch (enc->codec_type) {
      case AVMEDIA_TYPE_AUDIO: desc = "Audio"; break;
      case AVMEDIA_TYPE_VIDEO: desc = "Video"; break;
      default: continue;
    }
    AVFormatContext* os = G->output_files[ost->file_index]->ctx;
    update_benchmark(nullptr);
    // A null frame tells the encoder that the input has ended. EOF in answer means it was flushed
    // before, which is no error.
    int ret = FFCALL(avcodec_send_frame)(enc, nullptr);
    update_benchmark("flush %s %d.%d", desc, ost->file_index, ost->index);
    char failure[64];
    snprintf(failure, sizeof(failure), "%s encoding failed\n", desc);
    if (ret < 0 && ret != AVERROR_EOF) {
      fflog(nullptr, AV_LOG_FATAL, "%s", failure);
      exit_run(1);
    }
    // The window flag is off, yet within ReadAudioChunk the last sound still reaches its bytes,
    // because MuxPacket goes by m_windowCapture.
    ReceivePackets(os, ost, false, true, failure);
  }
}

void CFFMpeg::do_streamcopy(InputStream* ist, OutputStream* ost, const AVPacket* pkt) {
  OutputFile* of = m_globals->output_files[ost->file_index];
  const int64_t ost_tb_start_time = FFCALL(av_rescale_q)(of->start_time, AV_TIME_BASE_Q, ost->st->time_base);
  // A copy has to begin with a key packet, since those after it cannot be decoded without one,
  // unless copy_initial_nonkeyframes allows it.
  if (!ost->frame_number && !(pkt->flags & AV_PKT_FLAG_KEY) && !ost->copy_initial_nonkeyframes) return;
  if (!ost->frame_number && ist->pts < of->start_time && !ost->copy_prior_start) return;
  // Input times still include the start: with a start of 10 s and a length of 5 s, copying ends at
  // 15 s.
  if (of->recording_time != INT64_MAX && ist->pts >= of->recording_time + of->start_time) {
    close_output_stream(ost);
    return;
  }
  switch (ost->st->codecpar->codec_type) {
    case AVMEDIA_TYPE_AUDIO: m_runStats.audio_size += pkt->size; break;
    case AVMEDIA_TYPE_VIDEO:
      m_runStats.video_size += pkt->size;
      ost->sync_opts++;
      break;
    case AVMEDIA_TYPE_SUBTITLE: m_runStats.subtitle_size += pkt->size; break;
    default: break;
  }

  PacketHolder holder;
  AVPacket* opkt = holder.pkt;
  // The data is shared with the input packet, and only the copy's times are changed, as other
  // outputs may take the same packet.
  if (FFCALL(av_packet_ref)(opkt, pkt) < 0) exit_run(1);
  opkt->pts = pkt->pts != AV_NOPTS_VALUE
                  ? FFCALL(av_rescale_q)(pkt->pts, ist->st->time_base, ost->st->time_base) - ost_tb_start_time
                  : AV_NOPTS_VALUE;
  // For a packet without a dts, the input stream's running dts stands in; it is in microseconds,
  // hence the other time base.
  opkt->dts = pkt->dts == AV_NOPTS_VALUE ? FFCALL(av_rescale_q)(ist->dts, AV_TIME_BASE_Q, ost->st->time_base)
                                         : FFCALL(av_rescale_q)(pkt->dts, ist->st->time_base, ost->st->time_base);
  opkt->dts -= ost_tb_start_time;
  if (ost->st->codecpar->codec_type == AVMEDIA_TYPE_AUDIO && pkt->dts != AV_NOPTS_VALUE &&
      ist->dec_ctx->sample_rate > 0) {
    int duration = FFCALL(av_get_audio_frame_duration)(ist->dec_ctx, pkt->size);
    if (!duration) duration = ist->dec_ctx->frame_size;
    // Rescaling each coarse time alone would make the spacing uneven, so av_rescale_delta carries
    // a sample count from packet to packet. Frames of 1024 samples at 44100 Hz, stamped 0, 23, 46
    // and 70 ms, come out at 0, 1024, 2048 and 3072 for a 1/44100 output, not at 0, 1014, 2029 and
    // 3087.
    opkt->dts = opkt->pts =
        FFCALL(av_rescale_delta)(ist->st->time_base, pkt->dts, AVRational{1, ist->dec_ctx->sample_rate}, duration,
                                 &ist->filter_in_rescale_delta_last, ost->st->time_base) -
        ost_tb_start_time;
  }
  opkt->duration = FFCALL(av_rescale_q)(pkt->duration, ist->st->time_base, ost->st->time_base);
  opkt->flags = pkt->flags;
  write_frame(of->ctx, opkt, ost);
}
