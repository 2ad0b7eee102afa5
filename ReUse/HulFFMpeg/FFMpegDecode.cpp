// The input side of a run: packets are read from the input files, their timestamps corrected and
// predicted, and decoded into pictures, sound blocks and subtitles that go on to the filter
// graphs (or, for stream copy, straight to the muxers).
#include <algorithm>
#include <cinttypes>
#include <cstring>
#include <string>

#include "ReUse/HulFFMpeg/DLLManager.h"
#include "ReUse/HulFFMpeg/FFMpeg.h"
#include "ReUse/HulFFMpeg/FFmpeg_filter.h"
#include "ReUse/HulFFMpeg/FrameBufferPool.h"

extern "C" {
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/channel_layout.h>
#include <libavutil/pixdesc.h>
}

namespace {

// Owns one packet for the length of a scope, so that early returns and exceptions free it too.
// Don't copy it: both copies would free the same packet.
struct PacketHolder {
  AVPacket* pkt;
  PacketHolder() : pkt(FFCALL(av_packet_alloc)()) {
    if (!pkt) exit_run(1);
  }
  ~PacketHolder() { FFCALL(av_packet_free)(&pkt); }
};

// A result of 0 means a layout that has no native mask (unspecified or custom order). Two such
// layouts compare equal here, so callers compare the channel count as well.
uint64_t LayoutMask(const AVChannelLayout& l) { return l.order == AV_CHANNEL_ORDER_NATIVE ? l.u.mask : 0; }

// A mask of 0x3 gives "stereo". A mask of 0 gives an empty text, so the message in decode_audio
// then shows the channel count alone.
std::string LayoutText(uint64_t mask, int channels) {
  char buf[64] = "";
  AVChannelLayout l{};
  if (mask)
    FFCALL(av_channel_layout_from_mask)(&l, mask);
  else
    FFCALL(av_channel_layout_default)(&l, channels);
  if (mask) FFCALL(av_channel_layout_describe)(&l, buf, sizeof(buf));
  FFCALL(av_channel_layout_uninit)(&l);
  return buf;
}

// Duration of one picture in microseconds from the decoder's time base (0 when it has none).
int64_t TickDuration(InputStream* ist) {
  AVCodecContext* dec = ist->dec_ctx;
  if (!dec->time_base.num || !dec->time_base.den) return 0;
  AVCodecParserContext* parser = FFCALL(av_stream_get_parser)(ist->st);
  // The parser's repeat_pict says how much longer than one time base unit this picture lasts.
  // Without a parser the codec's fixed count of ticks per picture is used.
  int ticks = parser ? parser->repeat_pict + 1 : dec->ticks_per_frame;
  // With a time base of 1/50 and 2 ticks per picture this is 1000000 * 1 * 2 / 50 = 40000 µs, or
  // 25 pictures a second. The 64-bit cast comes first so that the product can't overflow an int.
  return (static_cast<int64_t>(AV_TIME_BASE) * dec->time_base.num * ticks) / dec->time_base.den;
}

// How far the look for the first picture past the point sought reads without a picture coming out
// of a decoder before it takes the picture for absent (a damaged file whose pictures never decode
// would otherwise be read to its end). The count starts again at every picture a decoder gives, so
// only a stretch without any picture is bounded: a seek's catching up through a long group of
// pictures (a screen recording's key picture every few seconds or minutes, every picture between
// decoded on the way) is not.
// In packets of the picture streams: a decoder gives its first picture after the pictures it
// holds back to reorder them (16 at most) and one for each of its frame threads (16 at most), and
// after a file's start that falls between key pictures (a transport stream cut anywhere), only at
// the next key picture: a screen recorder's every 10 s at 60 frames a second is 600 packets. 1024
// leaves room for both; it is 17 s of a file at 60 frames a second, 41 s at 25.
constexpr int kPicturePacketsLooked = 1024;
// In bytes, which also bound a stretch of other streams' packets or of bytes the demuxer passes
// over: the pictures held back by 16 frame threads of 4K pictures coded whole at the richest rates
// (about 6 MB each) come to about 100 MB, and a group of 600 pictures of a 4K HEVC file at 100
// Mbit/s to 125 MB; 256 MB leaves room for both.
constexpr int64_t kPictureBytesLooked = int64_t{256} << 20;

// Without an I/O context the count stays 0. The difference taken in FirstPictureOverdue is then 0
// too, and only the packet limit can end the look.
int64_t BytesReadOf(const InputFile* ifile) {
  return ifile && ifile->ctx && ifile->ctx->pb ? ifile->ctx->pb->bytes_read : 0;
}

}  // namespace

int CFFMpeg::get_input_packet(InputFile* f, AVPacket* pkt) { return FFCALL(av_read_frame)(f->ctx, pkt); }

// Arms the limit that FirstPictureOverdue checks, starting from the bytes already read. It is
// armed only if file 0 has a video stream that is being decoded; with sound alone no picture would
// ever restart the count, and the byte limit would cut the file short.
void CFFMpeg::LookForFirstPicture() {
  FFmpegToolGlobals* G = m_globals;
  m_firstPictureLook = {};
  if (G->nb_input_files < 1 || !G->input_files[0]) return;
  for (int i = 0; i < G->nb_input_streams && !m_firstPictureLook.on; i++) {
    const InputStream* ist = G->input_streams[i];
    m_firstPictureLook.on = ist && ist->file_index == 0 && ist->decoding_needed && ist->dec_ctx &&
                            ist->dec_ctx->codec_type == AVMEDIA_TYPE_VIDEO;
  }
  m_firstPictureLook.fromBytes = BytesReadOf(G->input_files[0]);
}

// Restarts both counts from here. decode_video_into and decode_video_seek call it for each picture
// they get; decode_video does not, so a look left armed is not fed by the normal filter path.
void CFFMpeg::PictureCame(const InputStream* ist) {
  if (!m_firstPictureLook.on) return;
  m_firstPictureLook.packets = 0;
  m_firstPictureLook.fromBytes = BytesReadOf(m_globals->input_files[ist->file_index]);
}

// Called for each packet read, before it is decoded. With the limit at 1024, the 1025th picture
// packet in a row without a picture gives true. The callers then act as if the file had ended.
bool CFFMpeg::FirstPictureOverdue(InputFile* ifile, const AVPacket* pkt) {
  FirstPictureLook& look = m_firstPictureLook;
  if (!look.on) return false;
  const int index = ifile->ist_index + pkt->stream_index;
  // A stream that turned up after the file was opened has no InputStream. Its packets count only
  // through the bytes read.
  const InputStream* ist = pkt->stream_index < ifile->nb_streams && index < m_globals->nb_input_streams
                               ? m_globals->input_streams[index]
                               : nullptr;
  if (ist && ist->decoding_needed && ist->dec_ctx && ist->dec_ctx->codec_type == AVMEDIA_TYPE_VIDEO) ++look.packets;
  const int64_t bytes = BytesReadOf(ifile) - look.fromBytes;
  if (look.packets <= kPicturePacketsLooked && bytes <= kPictureBytesLooked) return false;
  // The look switches itself off, so true is given once; later calls return false until
  // LookForFirstPicture arms it again.
  look.on = false;
  fflog(ifile->ctx, AV_LOG_WARNING,
        "No picture came out within %d picture packets or %" PRId64 " bytes: the pictures end here\n", look.packets,
        bytes);
  return true;
}

int CFFMpeg::got_eagain() {
  for (int i = 0; i < m_globals->nb_output_streams; i++) {
    if (m_globals->output_streams[i]->unavailable) return 1;
  }
  return 0;
}

// AcceptPacket calls this for each packet that arrives: new input may serve a file or an output
// that had nothing a moment ago.
void CFFMpeg::reset_eagain() {
  for (int i = 0; i < m_globals->nb_input_files; i++) m_globals->input_files[i]->eagain = 0;
  for (int i = 0; i < m_globals->nb_output_streams; i++) m_globals->output_streams[i]->unavailable = 0;
}

// nb_streams_warn is a high mark rather than a list. After a packet of new stream 5 the mark is 6,
// so stream 5 is reported once and a later new stream 4 is not reported at all.
void CFFMpeg::report_new_stream(int input_index, AVPacket* pkt) {
  InputFile* file = m_globals->input_files[input_index];
  if (pkt->stream_index < file->nb_streams_warn) return;
  AVStream* st = file->ctx->streams[pkt->stream_index];
  const char* type = FFCALL(av_get_media_type_string)(st->codecpar->codec_type);
  fflog(file->ctx, AV_LOG_WARNING, "New %s stream %d:%d at pos:%" PRIX64 " and DTS:%ss\n", type ? type : "unknown",
        input_index, pkt->stream_index, static_cast<uint64_t>(pkt->pos), ts2timestr(pkt->dts, st->time_base).c_str());
  file->nb_streams_warn = pkt->stream_index + 1;
}

// Opens the decoder where one is needed and clears the time predictions. On failure it returns a
// negative code. The text in error is filled for a missing decoder or a failed open, but not when
// memory for the pool runs out.
int CFFMpeg::init_input_stream(int ist_index, char* error, int error_len) {
  InputStream* ist = m_globals->input_streams[ist_index];
  if (ist->decoding_needed) {
    const AVCodec* codec = ist->dec;
    if (!codec) {
      snprintf(error, error_len, "Decoder (codec %s) not found for input stream #%d:%d",
               FFCALL(avcodec_get_name)(ist->st->codecpar->codec_id), ist->file_index, ist->st->index);
      return AVERROR(EINVAL);
    }
    // Direct rendering lets the decoder write into buffers supplied by the caller. It is left off
    // when pictures are to be deinterlaced.
    ist->dr1 = (codec->capabilities & AV_CODEC_CAP_DR1) && !m_globals->do_deinterlace;
    if (codec->type == AVMEDIA_TYPE_VIDEO && ist->dr1) {
      // The pool is made once and kept if the stream is opened again.
      if (!ist->buffer_pool && !(ist->buffer_pool = create_buffer_pool())) return AVERROR(ENOMEM);
      // The callback and its pool must be in place before avcodec_open2, because frame threads get
      // their copies of the context there.
      ist->dec_ctx->get_buffer2 = codec_get_buffer;
      ist->dec_ctx->opaque = ist->buffer_pool;
      // The pool is locked: decoder threads may take pictures from it directly.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
      ist->dec_ctx->thread_safe_callbacks = 1;
#pragma GCC diagnostic pop
    }
    // Tells the decoder the unit of the packet timestamps. decode_audio depends on it when it
    // reads frame->pts in the stream's time base.
    ist->dec_ctx->pkt_timebase = ist->st->time_base;
    // A thread count given in the stream's own options wins. Otherwise a positive m_decoderThreads
    // is used, and 0 or less leaves the choice to the decoder.
    if (!FFCALL(av_dict_get)(ist->opts, "threads", nullptr, 0)) {
      const std::string threads = m_decoderThreads > 0 ? std::to_string(m_decoderThreads) : "auto";
      FFCALL(av_dict_set)(&ist->opts, "threads", threads.c_str(), 0);
    }
    int ret = FFCALL(avcodec_open2)(ist->dec_ctx, codec, &ist->opts);
    if (ret < 0) {
      if (ret == AVERROR_EXPERIMENTAL) abort_codec_experimental(codec, 0);
      snprintf(error, error_len, "Error while opening decoder for input stream #%d:%d", ist->file_index,
               ist->st->index);
      return ret;
    }
    // avcodec_open2 takes the options it knows out of the dictionary, so whatever is still there
    // was not recognised by the decoder.
    assert_avoptions(ist->opts);
  }
  // No value means that nothing is predicted yet. OutputPacket starts both from the first dts and
  // pts, and PreparePacket skips its jump check until then.
  ist->next_pts = AV_NOPTS_VALUE;
  ist->next_dts = AV_NOPTS_VALUE;
  ist->is_start = 1;
  return 0;
}

// One step of the send and receive exchange: it sends the packet at most once successfully and
// takes at most one frame. *pending stays 1 until the decoder has accepted the packet, so the
// caller repeats the call with the same packet while it is set. A return of 0 with *got_output at
// 0 means that no frame is ready, not that something failed.
int CFFMpeg::DecodeStep(AVCodecContext* dec, AVPacket* pkt, AVFrame* frame, int* got_output, int* pending) {
  *got_output = 0;
  if (pkt && *pending) {
    // An empty packet stands for the end of the stream. Sending null puts the decoder into
    // draining, where it gives out the pictures it held back.
    int ret = FFCALL(avcodec_send_packet)(dec, pkt->size ? pkt : nullptr);
    if (ret == AVERROR(EAGAIN)) {
      // The decoder still holds input: what it has ready is taken first, and taking makes room.
      ret = FFCALL(avcodec_receive_frame)(dec, frame);
      if (ret >= 0) {
        *got_output = 1;
        // The packet has not been accepted yet, so *pending is left at 1 and the next call sends
        // it again.
        return 0;
      }
      if (ret != AVERROR(EAGAIN) && ret != AVERROR_EOF) return ret;
      // Nothing was ready after all, so the send is tried once more. If it is refused again,
      // *pending stays set and OutputPacket drops the packet instead of looping for ever.
      ret = FFCALL(avcodec_send_packet)(dec, pkt->size ? pkt : nullptr);
    }
    if (ret != AVERROR(EAGAIN)) {
      *pending = 0;
      // A decoder that was already told of the end answers with end of file: nothing to send.
      if (ret < 0 && ret != AVERROR_EOF) return ret;
    }
  }
  int ret = FFCALL(avcodec_receive_frame)(dec, frame);
  // EAGAIN asks for more input and EOF says that the drain is complete. Both are the normal end of
  // taking frames, so the caller sees success without output.
  if (ret == AVERROR(EAGAIN) || ret == AVERROR_EOF) return 0;
  if (ret < 0) return ret;
  *got_output = 1;
  return 0;
}

// Hands one frame to each filter input fed by the stream. KEEP_REF leaves the caller's reference
// alone, so the same frame can go to several graphs and must still be unreferenced by the caller.
// A null frame marks the end of the stream, and a failure there is never fatal.
void CFFMpeg::FeedFilters(InputStream* ist, AVFrame* frame, bool fatal) {
  for (int i = 0; i < ist->nb_filters; i++) {
    int ret = FFCALL(av_buffersrc_add_frame_flags)(ist->filters[i]->filter, frame,
                                                   AV_BUFFERSRC_FLAG_PUSH | AV_BUFFERSRC_FLAG_KEEP_REF);
    if (ret < 0 && fatal && frame) {
      fflog(nullptr, AV_LOG_FATAL, "Failed to inject frame into filter network\n");
      exit_run(1);
    }
  }
}

// Called when the decoded format has changed. Graphs that don't contain the stream are left alone,
// and so are all of them when the stream's reinit_filters is 0. A failed configuration ends the
// run.
void CFFMpeg::ReconfigureGraphsOf(InputStream* ist, bool set_audio_frame_size) {
  FFmpegToolGlobals* G = m_globals;
  for (int i = 0; i < G->nb_filtergraphs; i++) {
    FilterGraph* fg = G->filtergraphs[i];
    if (!ist_in_filtergraph(fg, ist) || !ist->reinit_filters) continue;
    if (configure_filtergraph(fg, G) < 0) {
      fflog(nullptr, AV_LOG_FATAL, "Error reinitializing filters!\n");
      exit_run(1);
    }
    if (!set_audio_frame_size) continue;
    for (int j = 0; j < fg->nb_outputs; j++) {
      OutputStream* ost = fg->outputs[j]->ost;
      // An encoder without variable frame size takes blocks of a fixed length, such as 1024
      // samples for AAC. The sink has to be told that length again after the graph is configured,
      // or it would hand over blocks of whatever size the filters produce.
      if (ost && ost->enc && ost->enc->type == AVMEDIA_TYPE_AUDIO && fg->outputs[j]->filter &&
          !(ost->enc->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE))
        FFCALL(av_buffersink_set_frame_size)(fg->outputs[j]->filter, ost->enc_ctx->frame_size);
    }
  }
}

// Takes one block of sound from the decoder and brings it to the filters. The order matters: the
// layout is settled first, then the graphs are configured for a changed format, then the timestamp
// is fixed, and only then is the block cut or preceded by silence. OutputPacket calls it again
// until the decoder has nothing left.
int CFFMpeg::decode_audio(InputStream* ist, AVPacket* pkt, int* got_output, int eof) {
  AVCodecContext* avctx = ist->dec_ctx;
  if (!ist->decoded_frame && !(ist->decoded_frame = FFCALL(av_frame_alloc)())) return AVERROR(ENOMEM);
  AVFrame* frame = ist->decoded_frame;

  update_benchmark(nullptr);
  int ret = DecodeStep(avctx, pkt, frame, got_output, &ist->packet_pending);
  update_benchmark("decode_audio %d.%d", ist->file_index, ist->st->index);

  // This must come before the predictions below, which divide by the sample rate.
  if (ret >= 0 && avctx->sample_rate <= 0) {
    fflog(avctx, AV_LOG_ERROR, "Sample rate %d invalid\n", avctx->sample_rate);
    ret = AVERROR_INVALIDDATA;
  }
  if (!*got_output || ret < 0) {
    // During the drain, a step without output means that the decoder is empty, so the graphs are
    // told that the stream has ended.
    if (eof) FeedFilters(ist, nullptr, false);
    if (*got_output) FFCALL(av_frame_unref)(frame);
    return ret;
  }

  // Moves the predictions on by the length of the block: 1024 samples at 48000 Hz add 21333 µs. If
  // the frame has a timestamp of its own, it replaces both values below.
  ist->next_pts += (static_cast<int64_t>(AV_TIME_BASE) * frame->nb_samples) / avctx->sample_rate;
  ist->next_dts += (static_cast<int64_t>(AV_TIME_BASE) * frame->nb_samples) / avctx->sample_rate;
  rate_emu_sleep(ist);

  // A frame without a layout of its own has the decoder's.
  if (frame->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC &&
      frame->ch_layout.nb_channels == avctx->ch_layout.nb_channels &&
      avctx->ch_layout.order != AV_CHANNEL_ORDER_UNSPEC) {
    FFCALL(av_channel_layout_uninit)(&frame->ch_layout);
    FFCALL(av_channel_layout_copy)(&frame->ch_layout, &avctx->ch_layout);
  }
  // Any difference from the format last seen makes the graphs be configured again. The channel
  // count is compared besides the mask because the mask is 0 for a layout without native order.
  bool changed = ist->resample_sample_fmt != frame->format || ist->resample_channels != avctx->ch_layout.nb_channels ||
                 ist->resample_channel_layout != LayoutMask(frame->ch_layout) ||
                 ist->resample_sample_rate != frame->sample_rate;
  if (changed) {
    if (!CFFmpeg_opt::guess_input_channel_layout(ist)) {
      fflog(nullptr, AV_LOG_FATAL, "Unable to find default channel layout for Input Stream #%d.%d\n", ist->file_index,
            ist->st->index);
      exit_run(1);
    }
    FFCALL(av_channel_layout_uninit)(&frame->ch_layout);
    FFCALL(av_channel_layout_copy)(&frame->ch_layout, &avctx->ch_layout);
    const char* old_fmt = FFCALL(av_get_sample_fmt_name)(static_cast<AVSampleFormat>(ist->resample_sample_fmt));
    const char* new_fmt = FFCALL(av_get_sample_fmt_name)(static_cast<AVSampleFormat>(frame->format));
    uint64_t new_mask = LayoutMask(frame->ch_layout);
    fflog(nullptr, AV_LOG_INFO,
          "Input stream #%d:%d frame changed from rate:%d fmt:%s ch:%d chl:%s to rate:%d fmt:%s ch:%d chl:%s\n",
          ist->file_index, ist->st->index, ist->resample_sample_rate, old_fmt ? old_fmt : "none",
          ist->resample_channels, LayoutText(ist->resample_channel_layout, ist->resample_channels).c_str(),
          frame->sample_rate, new_fmt ? new_fmt : "none", avctx->ch_layout.nb_channels,
          LayoutText(new_mask, avctx->ch_layout.nb_channels).c_str());
    // The new format is remembered, so the next block of the same kind compares equal and the
    // graphs are not configured again for each block.
    ist->resample_sample_fmt = frame->format;
    ist->resample_sample_rate = frame->sample_rate;
    ist->resample_channel_layout = new_mask;
    ist->resample_channels = avctx->ch_layout.nb_channels;
    ReconfigureGraphsOf(ist, true);
  }

  // The decoder gives its frames the time base of the stream's packets.
  AVRational decoded_frame_tb;
  // A negative time counts as no time, and the prediction is used in its place.
  if (frame->pts < 0) frame->pts = AV_NOPTS_VALUE;
  if (frame->pts != AV_NOPTS_VALUE) {
    ist->dts = ist->next_dts = ist->pts = ist->next_pts =
        FFCALL(av_rescale_q)(frame->pts, ist->st->time_base, AV_TIME_BASE_Q);
    decoded_frame_tb = ist->st->time_base;
  } else {
    // OutputPacket set ist->dts to the predicted time before this call. It is in microseconds, so
    // the time base changes with it.
    frame->pts = ist->dts;
    decoded_frame_tb = AV_TIME_BASE_Q;
  }
  // After a seek the sound starts at the target: what was decoded on the way there is not played.
  if (!CutSoundBeforeSeekTarget(ist, frame, decoded_frame_tb)) {
    // This return leaves m_soundFromUs set, so a gap before the sound is measured from the first
    // block that is kept, not from one that is thrown away.
    FFCALL(av_frame_unref)(frame);
    return ret;
  }
  // A sound that starts later than the file (or the seek target) is preceded by silence.
  PadSoundBeforeFirstBlock(ist, frame, decoded_frame_tb);
  if (frame->pts != AV_NOPTS_VALUE) {
    AVRational sr{1, avctx->sample_rate};
    // Converts to a count of samples while following the running end of the previous block. In a
    // file with millisecond times, blocks of 1024 samples at 48000 Hz start at 0 and 21 ms. Plain
    // rescaling would put the second at sample 1008, overlapping the first by 16; here it gets
    // 1024. A real jump in time is still followed.
    frame->pts = FFCALL(av_rescale_delta)(decoded_frame_tb, frame->pts, sr, frame->nb_samples,
                                          &ist->filter_in_rescale_delta_last, sr);
  }
  FeedFilters(ist, frame, false);
  FFCALL(av_frame_unref)(frame);
  return ret;
}

// Returns true if the frame is to be played, whole or shortened, and false if it is to be dropped.
// m_soundCutUs counts from the file's own clock, so ts_offset, which PreparePacket added to the
// timestamps, is taken off before comparing.
bool CFFMpeg::CutSoundBeforeSeekTarget(InputStream* ist, AVFrame* frame, AVRational tb) {
  if (m_soundCutUs == AV_NOPTS_VALUE || frame->pts == AV_NOPTS_VALUE || frame->sample_rate <= 0) return true;
  const int64_t offset = m_globals->input_files[ist->file_index]->ts_offset;
  const int64_t startUs = FFCALL(av_rescale_q)(frame->pts, tb, AV_TIME_BASE_Q) - offset;
  if (startUs >= m_soundCutUs) return true;
  // With the target at 1000000 µs and a block of 1024 samples at 48000 Hz starting at 990000 µs,
  // skip is 480 and 544 samples are kept.
  const int64_t skip = FFCALL(av_rescale)(m_soundCutUs - startUs, frame->sample_rate, AV_TIME_BASE);
  // The block starts less than half a sample early, which rounds to nothing, so it is played
  // whole.
  if (skip <= 0) return true;
  if (skip >= frame->nb_samples) return false;
  // The block is cut at the target, to the sample.
  AVFrame* rest = FFCALL(av_frame_alloc)();
  // When no memory is left, the block is dropped, so that no sound from before the target is
  // heard.
  if (!rest) return false;
  const int keep = frame->nb_samples - static_cast<int>(skip);
  // Format, rate, sample count and layout have to be set before av_frame_get_buffer, which works
  // out the size of the buffer from them.
  rest->format = frame->format;
  rest->sample_rate = frame->sample_rate;
  rest->nb_samples = keep;
  bool ok = FFCALL(av_channel_layout_copy)(&rest->ch_layout, &frame->ch_layout) >= 0 &&
            FFCALL(av_frame_get_buffer)(rest, 0) >= 0 && FFCALL(av_frame_copy_props)(rest, frame) >= 0;
  if (ok) {
    FFCALL(av_samples_copy)(rest->extended_data, frame->extended_data, 0, static_cast<int>(skip), keep,
                            frame->ch_layout.nb_channels, static_cast<AVSampleFormat>(frame->format));
    // Set after av_frame_copy_props, which brings over the timestamp of the whole block. In the
    // example of 480 samples skipped the start moves on by 10 ms.
    rest->pts = frame->pts + FFCALL(av_rescale_q)(skip, AVRational{1, frame->sample_rate}, tb);
    // The old data is released first, because av_frame_move_ref expects an empty destination and
    // would otherwise leak it. Afterwards rest is an empty shell, and freeing it does not touch
    // the kept samples.
    FFCALL(av_frame_unref)(frame);
    FFCALL(av_frame_move_ref)(frame, rest);
  }
  FFCALL(av_frame_free)(&rest);
  return ok;
}

// Fills the time between m_soundFromUs and the first block with silence, so that the sound keeps
// its distance to the picture. The frame itself is not changed; decode_audio feeds it right after
// the silence.
void CFFMpeg::PadSoundBeforeFirstBlock(InputStream* ist, const AVFrame* frame, AVRational tb) {
  if (m_soundFromUs == AV_NOPTS_VALUE) return;
  const int64_t from = m_soundFromUs;
  // Cleared before any of the checks below, so the gap is considered once, for the first block
  // that gets here, even if no silence is made for it.
  m_soundFromUs = AV_NOPTS_VALUE;
  if (frame->pts == AV_NOPTS_VALUE || frame->sample_rate <= 0) return;
  const AVRational sr{1, frame->sample_rate};
  const int64_t offset = m_globals->input_files[ist->file_index]->ts_offset;
  // The missing time in samples: a block at 500000 µs, with the start wanted at 0, lacks 22050
  // samples at 44100 Hz. A block that begins before the start gives a negative number, which the
  // next test turns away as well.
  const int64_t missing =
      FFCALL(av_rescale_q)(FFCALL(av_rescale_q)(frame->pts, tb, AV_TIME_BASE_Q) - offset - from, AV_TIME_BASE_Q, sr);
  // Less than a millisecond is no gap; more than an hour is no sound of this file's.
  if (missing * 1000 < frame->sample_rate || missing > 3600LL * frame->sample_rate) return;
  AVFrame* silence = FFCALL(av_frame_alloc)();
  if (!silence) return;
  // The offset is added back because the filters work with shifted timestamps, as the real blocks
  // do.
  const int64_t first = FFCALL(av_rescale_q)(from + offset, AV_TIME_BASE_Q, sr);
  // A gap of 2.5 s at 48000 Hz is 120000 samples, fed as blocks of 48000, 48000 and 24000.
  for (int64_t done = 0; done < missing;) {
    // In blocks of at most a second, so that a long gap takes no large buffer.
    const int n = static_cast<int>(std::min<int64_t>(missing - done, frame->sample_rate));
    // The fields are filled in anew on each turn because av_frame_unref resets them together with
    // the buffer.
    silence->format = frame->format;
    silence->sample_rate = frame->sample_rate;
    silence->nb_samples = n;
    if (FFCALL(av_channel_layout_copy)(&silence->ch_layout, &frame->ch_layout) < 0 ||
        FFCALL(av_frame_get_buffer)(silence, 0) < 0)
      break;
    FFCALL(av_samples_set_silence)(silence->extended_data, 0, n, frame->ch_layout.nb_channels,
                                   static_cast<AVSampleFormat>(frame->format));
    // Already in units of one sample, which is also the unit decode_audio converts the real blocks
    // to before feeding them.
    silence->pts = first + done;
    FeedFilters(ist, silence, false);
    FFCALL(av_frame_unref)(silence);
    done += n;
  }
  FFCALL(av_frame_free)(&silence);
}

// Takes one picture from the decoder and brings it to the filters: timestamp, optional
// pre-processing, a check for a changed size or format, then the feed. decoded_frame belongs to
// the stream and is reused, so each way out after a picture has come releases its data.
int CFFMpeg::decode_video(InputStream* ist, AVPacket* pkt, int* got_output, int eof) {
  FFmpegToolGlobals* G = m_globals;
  if (!ist->decoded_frame && !(ist->decoded_frame = FFCALL(av_frame_alloc)())) return AVERROR(ENOMEM);
  AVFrame* decoded_frame = ist->decoded_frame;
  update_benchmark(nullptr);
  int ret = DecodeStep(ist->dec_ctx, pkt, decoded_frame, got_output, &ist->packet_pending);
  update_benchmark("decode_video %d.%d", ist->file_index, ist->st->index);

  if (!*got_output || ret < 0) {
    if (eof) FeedFilters(ist, nullptr, false);
    return ret;
  }

  // A value of 0 or 1 overrides the field order found by the decoder; a negative one leaves it.
  if (ist->top_field_first >= 0) decoded_frame->top_field_first = ist->top_field_first;
  int64_t best_effort_timestamp = decoded_frame->best_effort_timestamp;
  // The best effort time is libavcodec's own estimate from the pts and dts it has seen, which
  // helps with files whose pts are missing or broken. OutputPacket adds the duration of the
  // picture to next_pts afterwards.
  if (best_effort_timestamp != AV_NOPTS_VALUE) {
    decoded_frame->pts = best_effort_timestamp;
    ist->next_pts = ist->pts = FFCALL(av_rescale_q)(best_effort_timestamp, ist->st->time_base, AV_TIME_BASE_Q);
  }
  if (G->debug_ts) {
    fflog(nullptr, AV_LOG_INFO,
          "decoder -> ist_index:%d type:video frame_pts:%s frame_pts_time:%s best_effort_ts:%" PRIX64
          " best_effort_ts_time:%s keyframe:%d frame_type:%d \n",
          ist->st->index, ts2str(decoded_frame->pts).c_str(),
          ts2timestr(decoded_frame->pts, ist->st->time_base).c_str(), static_cast<uint64_t>(best_effort_timestamp),
          ts2timestr(best_effort_timestamp, ist->st->time_base).c_str(), decoded_frame->key_frame,
          decoded_frame->pict_type);
  }

  // Null means that the decoded picture is used as it is. Otherwise the new picture belongs to
  // this method and is freed below, while frame only points at one of the two.
  AVFrame* deinterlaced = pre_process_video_frame(ist, decoded_frame);
  AVFrame* frame = deinterlaced ? deinterlaced : decoded_frame;
  rate_emu_sleep(ist);
  // The aspect ratio of the container wins over the one in the coded pictures when it is set.
  if (ist->st->sample_aspect_ratio.num) frame->sample_aspect_ratio = ist->st->sample_aspect_ratio;

  // The decoder's picture is compared, not the processed one, so only a change in the stream
  // itself has the graphs configured again.
  if (ist->resample_width != decoded_frame->width || ist->resample_height != decoded_frame->height ||
      ist->resample_pix_fmt != decoded_frame->format) {
    const char* old_fmt = FFCALL(av_get_pix_fmt_name)(static_cast<AVPixelFormat>(ist->resample_pix_fmt));
    const char* new_fmt = FFCALL(av_get_pix_fmt_name)(static_cast<AVPixelFormat>(decoded_frame->format));
    fflog(nullptr, AV_LOG_INFO, "Input stream #%d:%d frame changed from size:%dx%d fmt:%s to size:%dx%d fmt:%s\n",
          ist->file_index, ist->st->index, ist->resample_width, ist->resample_height, old_fmt ? old_fmt : "none",
          decoded_frame->width, decoded_frame->height, new_fmt ? new_fmt : "none");
    ist->resample_width = decoded_frame->width;
    ist->resample_height = decoded_frame->height;
    ist->resample_pix_fmt = decoded_frame->format;
    // Should the configuration throw, both pictures are released before the exception goes on. The
    // stream's frame would otherwise keep its buffer, and the processed picture would leak.
    try {
      ReconfigureGraphsOf(ist, false);
    } catch (...) {
      FFCALL(av_frame_free)(&deinterlaced);
      FFCALL(av_frame_unref)(decoded_frame);
      throw;
    }
  }
  if (!frame->sample_aspect_ratio.num) frame->sample_aspect_ratio = ist->st->sample_aspect_ratio;

  try {
    // Unlike sound, a picture that the filters refuse ends the run.
    FeedFilters(ist, frame, true);
  } catch (...) {
    FFCALL(av_frame_free)(&deinterlaced);
    FFCALL(av_frame_unref)(decoded_frame);
    throw;
  }
  FFCALL(av_frame_free)(&deinterlaced);
  FFCALL(av_frame_unref)(decoded_frame);
  return ret;
}

// Decodes one subtitle and hands it to the encoders directly, without the filter graph;
// sub2video_update gets it as well. The older decoding call takes the whole packet at once, so
// DecodeStep and packet_pending play no part here.
int CFFMpeg::transcode_subtitles(InputStream* ist, AVPacket* pkt, int* got_output, int eof) {
  FFmpegToolGlobals* G = m_globals;
  // Stands in for a null packet: the subtitle decoder is drained with an empty packet.
  PacketHolder empty;
  AVSubtitle subtitle;
  memset(&subtitle, 0, sizeof(subtitle));
  int ret = FFCALL(avcodec_decode_subtitle2)(ist->dec_ctx, &subtitle, got_output, pkt ? pkt : empty.pkt);
  if (ret < 0 || !*got_output) {
    if (eof) sub2video_flush(ist);
    return ret;
  }

  // With this option each subtitle is held back until the next one arrives, because only then is
  // it known when it must go.
  if (ist->fix_sub_duration) {
    if (ist->prev_sub.got_output) {
      // If the held subtitle starts at 1 s and should show for 5000 ms, and the next starts at 3
      // s, end is 2000 and the held one is cut to 2000 ms.
      int end = static_cast<int>(FFCALL(av_rescale)(subtitle.pts - ist->prev_sub.subtitle.pts, 1000, AV_TIME_BASE));
      // The cast makes a negative end a very large number, so a subtitle with an earlier time than
      // the held one doesn't shorten it.
      if (static_cast<uint32_t>(end) < ist->prev_sub.subtitle.end_display_time) {
        fflog(ist->dec_ctx, AV_LOG_DEBUG, "Subtitle duration reduced from %d to %d\n",
              ist->prev_sub.subtitle.end_display_time, end);
        ist->prev_sub.subtitle.end_display_time = end;
      }
    }
    // The new subtitle goes into store and the held one comes out in its place, together with its
    // result and its output flag.
    std::swap(*got_output, ist->prev_sub.got_output);
    std::swap(ret, ist->prev_sub.ret);
    std::swap(subtitle, ist->prev_sub.subtitle);
  }

  sub2video_update(ist, &subtitle);
  // A subtitle without rectangles shows nothing and is not sent to the encoders.
  if (subtitle.num_rects) {
    rate_emu_sleep(ist);
    for (int i = 0; i < G->nb_output_streams; i++) {
      OutputStream* ost = G->output_streams[i];
      if (!check_output_constraints(ist, ost) || !ost->encoding_needed) continue;
      try {
        do_subtitle_out(G->output_files[ost->file_index]->ctx, ost, ist, &subtitle);
      } catch (...) {
        FFCALL(avsubtitle_free)(&subtitle);
        throw;
      }
    }
  }
  FFCALL(avsubtitle_free)(&subtitle);
  return ret;
}

// The normal path, and the only one of the three modes in which the packet is also copied to the
// outputs that don't encode.
int CFFMpeg::output_packet(InputStream* ist, const AVPacket* pkt) {
  return OutputPacket(ist, pkt, kDecodeToFilters, nullptr);
}

// Stops after one picture or block of sound; what else the decoder holds waits for the next call.
int CFFMpeg::output_packet_into(InputStream* ist, const AVPacket* pkt, AVFrame* frame) {
  return OutputPacket(ist, pkt, kDecodeInto, frame);
}

// Pictures on the way are decoded and dropped, except the first one at the target. Sound still
// goes through decode_audio to the filters, where the part before the target is cut off.
int CFFMpeg::output_packet_seek(InputStream* ist, const AVPacket* pkt) {
  return OutputPacket(ist, pkt, kDecodeSeek, nullptr);
}

// The common path behind the three calls above. It starts or corrects the predicted times, runs
// the decoder until the packet is used up, moves the predictions on and, in the filter mode,
// copies the packet to the outputs that don't encode. A null packet drains the decoder at the end
// of the stream.
int CFFMpeg::OutputPacket(InputStream* ist, const AVPacket* pkt, DecodeMode mode, AVFrame* into) {
  FFmpegToolGlobals* G = m_globals;
  const enum AVMediaType type = ist->dec_ctx->codec_type;

  if (!ist->saw_first_ts) {
    // The decoding clock starts early by the pictures the decoder holds back for reordering. With
    // 2 of them at 25 pictures a second it starts at -80000 µs, so that the first picture can come
    // out at 0.
    ist->dts = ist->st->avg_frame_rate.num
                   ? static_cast<int64_t>(-ist->dec_ctx->has_b_frames * AV_TIME_BASE / av_q2d(ist->st->avg_frame_rate))
                   : 0;
    ist->pts = 0;
    // A copied stream has no decoder to give times later, so its clock starts from the packet
    // itself.
    if (pkt && pkt->pts != AV_NOPTS_VALUE && !ist->decoding_needed) {
      ist->dts += FFCALL(av_rescale_q)(pkt->pts, ist->st->time_base, AV_TIME_BASE_Q);
      ist->pts = ist->dts;
    }
    ist->saw_first_ts = 1;
  }
  if (ist->next_dts == AV_NOPTS_VALUE) ist->next_dts = ist->dts;
  if (ist->next_pts == AV_NOPTS_VALUE) ist->next_pts = ist->pts;

  PacketHolder work;
  AVPacket* avpkt = work.pkt;
  if (pkt) {
    // A second reference to the same data. Its dts can be rewritten below while the caller's
    // packet keeps its own values for do_streamcopy.
    if (FFCALL(av_packet_ref)(avpkt, pkt) < 0) return AVERROR(ENOMEM);
    if (pkt->dts != AV_NOPTS_VALUE) {
      ist->next_dts = ist->dts = FFCALL(av_rescale_q)(pkt->dts, ist->st->time_base, AV_TIME_BASE_Q);
      // For decoded video the packet's dts says nothing of which picture comes out next, so
      // next_pts is left to the pictures themselves.
      if (type != AVMEDIA_TYPE_VIDEO || !ist->decoding_needed) ist->next_pts = ist->pts = ist->dts;
    }
  }

  // A packet is sent once and its frames taken one by one; at the end of the stream (no packet)
  // the decoder is drained until it gives nothing more.
  const int eof = !pkt;
  bool first = true;
  int got_output = 0;
  // An empty packet in mid-stream is not sent, since DecodeStep would take it for the end and
  // start draining. At the end of the stream the empty packet is meant in just that way.
  ist->packet_pending = ist->decoding_needed && (eof || avpkt->size > 0);
  // The predicted dts goes into the packet, so that the decoder gets a decoding time even where
  // the file gave none.
  if (type == AVMEDIA_TYPE_VIDEO && avpkt->size)
    avpkt->dts = FFCALL(av_rescale_q)(ist->next_dts, AV_TIME_BASE_Q, ist->st->time_base);
  while (ist->decoding_needed && (first ? ist->packet_pending : (got_output || ist->packet_pending))) {
    // Once the packet has been accepted, null is passed and DecodeStep only takes frames.
    AVPacket* send = ist->packet_pending ? avpkt : nullptr;
    int ret;
    // Each turn starts at the predicted time; the decoding method overwrites it if the frame has a
    // time of its own.
    ist->pts = ist->next_pts;
    ist->dts = ist->next_dts;
    switch (type) {
      case AVMEDIA_TYPE_AUDIO:
        ret = mode == kDecodeInto ? decode_audio_into(ist, send, &got_output, into)
                                  : decode_audio(ist, send, &got_output, eof);
        break;
      case AVMEDIA_TYPE_VIDEO: {
        ret = mode == kDecodeInto   ? decode_video_into(ist, send, &got_output, into)
              : mode == kDecodeSeek ? decode_video_seek(ist, send, &got_output)
                                    : decode_video(ist, send, &got_output, eof);
        // The duration in the packet comes first. Without one, the length is worked out from the
        // decoder's time base and may be 0.
        int64_t duration = avpkt->duration ? FFCALL(av_rescale_q)(avpkt->duration, ist->st->time_base, AV_TIME_BASE_Q)
                                           : TickDuration(ist);
        // The packet (or one call of the drain) moves the decoding time on; more pictures of the
        // same packet only move the picture time.
        if (first || eof) {
          // With no duration known there is nothing to predict from. The next call starts again
          // from ist->dts, or from the packet's own dts if it has one.
          if (ist->dts != AV_NOPTS_VALUE && duration)
            ist->next_dts += duration;
          else
            ist->next_dts = AV_NOPTS_VALUE;
        }
        if (got_output) ist->next_pts += duration;
        break;
      }
      case AVMEDIA_TYPE_SUBTITLE:
        ret = transcode_subtitles(ist, avpkt, &got_output, eof);
        ist->packet_pending = 0;
        if (!eof) got_output = 0;  // one subtitle per packet
        break;
      default: return -1;
    }
    if (ret < 0) {
      ist->packet_pending = 0;
      return ret;
    }
    if (!got_output && ist->packet_pending) ist->packet_pending = 0;  // refused with nothing to take: dropped
    first = false;
    // The caller's frame holds one picture: the decoder keeps what else it has for the next call.
    if (mode == kDecodeInto && got_output) break;
  }

  // No decoder runs for a copied stream, so its clock is advanced here from the length of a sound
  // frame or of a picture. Otherwise the jump check in PreparePacket would compare with a clock
  // that stands still.
  if (!ist->decoding_needed) {
    rate_emu_sleep(ist);
    ist->dts = ist->next_dts;
    switch (type) {
      case AVMEDIA_TYPE_AUDIO:
        if (ist->dec_ctx->sample_rate > 0)
          ist->next_dts += (static_cast<int64_t>(AV_TIME_BASE) * ist->dec_ctx->frame_size) / ist->dec_ctx->sample_rate;
        break;
      case AVMEDIA_TYPE_VIDEO:
        if (pkt && pkt->duration)
          ist->next_dts += FFCALL(av_rescale_q)(pkt->duration, ist->st->time_base, AV_TIME_BASE_Q);
        else
          ist->next_dts += TickDuration(ist);
        break;
      default: break;
    }
    ist->pts = ist->dts;
    ist->next_pts = ist->next_dts;
  }

  // The caller's packet is passed on, with the timestamps PreparePacket gave it and not the dts
  // predicted above.
  if (pkt && mode == kDecodeToFilters) {
    for (int i = 0; i < G->nb_output_streams; i++) {
      OutputStream* ost = G->output_streams[i];
      if (!check_output_constraints(ist, ost) || ost->encoding_needed) continue;
      do_streamcopy(ist, ost, pkt);
    }
  }
  return 0;
}

// Reads and handles one packet of a file. EAGAIN is returned both when there is no data yet and
// when the file has ended; the eagain and eof_reached flags of the file tell the two apart. A
// packet that isn't wanted, or one that fails to decode, still gives 0.
int CFFMpeg::process_input(int file_index) {
  FFmpegToolGlobals* G = m_globals;
  InputFile* ifile = G->input_files[file_index];
  PacketHolder holder;
  AVPacket* pkt = holder.pkt;

  int ret = get_input_packet(ifile, pkt);
  if (ret == AVERROR(EAGAIN)) {
    ifile->eagain = 1;
    return ret;
  }
  if (ret < 0) {
    // A read error that isn't fatal is printed and then treated like the end of the file.
    if (ReadFailed(ifile, ret)) exit_run(1);
    EndOfInputFile(ifile, kDecodeToFilters);
    return AVERROR(EAGAIN);
  }

  InputStream* ist = AcceptPacket(file_index, pkt);
  if (!ist) return 0;
  ret = output_packet(ist, pkt);
  if (ret < 0) {
    ReportDecodeError(ist, ret);
    if (G->exit_on_error) exit_run(1);
  }
  return 0;
}

// True means that the caller has to stop. The end of the file is no error, and other errors stop
// the run only with exit_on_error set.
bool CFFMpeg::ReadFailed(InputFile* ifile, int err) {
  if (err == AVERROR_EOF) return false;
  print_error(ifile->ctx->url, err);
  return m_globals->exit_on_error != 0;
}

void CFFMpeg::ReportDecodeError(InputStream* ist, int err) {
  char buf[128];
  FFCALL(av_strerror)(err, buf, sizeof(buf));
  fflog(nullptr, AV_LOG_ERROR, "Error while decoding stream #%d:%d: %s\n", ist->file_index, ist->st->index, buf);
}

// Marks the file as ended, drains its decoders and closes the outputs that can't learn of the end
// in another way.
void CFFMpeg::EndOfInputFile(InputFile* ifile, DecodeMode drain) {
  FFmpegToolGlobals* G = m_globals;
  ifile->eof_reached = 1;
  for (int i = 0; i < ifile->nb_streams; i++) {
    InputStream* ist = G->input_streams[ifile->ist_index + i];
    // In the kDecodeInto mode there is no caller's frame at this point for a drained picture to go
    // to, so the decoders are not drained.
    if (ist->decoding_needed && drain != kDecodeInto) OutputPacket(ist, nullptr, drain, nullptr);
    for (int j = 0; j < G->nb_output_streams; j++) {
      OutputStream* ost = G->output_streams[j];
      // Copied and subtitle streams pass through no filter graph that could report the end, so
      // they are closed here.
      if (ost->source_index == ifile->ist_index + i &&
          (ost->stream_copy || (ost->enc && ost->enc->type == AVMEDIA_TYPE_SUBTITLE)))
        close_output_stream(ost);
    }
  }
}

// Sorts out packets that nobody uses and corrects the timestamps of the rest. Null means the
// packet is to be ignored. In either case it still belongs to the caller.
InputStream* CFFMpeg::AcceptPacket(int file_index, AVPacket* pkt) {
  FFmpegToolGlobals* G = m_globals;
  InputFile* ifile = G->input_files[file_index];
  AVFormatContext* is = ifile->ctx;
  reset_eagain();
  if (G->do_pkt_dump && pkt->stream_index >= 0 && pkt->stream_index < static_cast<int>(is->nb_streams))
    FFCALL(av_pkt_dump_log2)(nullptr, AV_LOG_DEBUG, pkt, G->do_hex_dump, is->streams[pkt->stream_index]);
  // The demuxer can find new streams while reading. They have no entry in input_streams, and the
  // index below would reach into the streams of the next file.
  if (pkt->stream_index >= ifile->nb_streams) {
    report_new_stream(file_index, pkt);
    return nullptr;
  }
  // The streams of all files lie in one array. If those of a file start at 3, its stream 1 is
  // entry 4.
  InputStream* ist = G->input_streams[ifile->ist_index + pkt->stream_index];
  if (ist->discard) return nullptr;
  PreparePacket(ifile, ist, pkt);
  return ist;
}

// Puts the packet's times on the clock of the run, in a fixed order: undo a counter wrap, shift by
// the file's offset, scale, then compare with the prediction. The comparison only makes sense once
// the other three are done.
void CFFMpeg::PreparePacket(InputFile* ifile, InputStream* ist, AVPacket* pkt) {
  FFmpegToolGlobals* G = m_globals;
  AVFormatContext* is = ifile->ctx;
  if (G->debug_ts) {
    const char* type = FFCALL(av_get_media_type_string)(ist->dec_ctx->codec_type);
    fflog(nullptr, AV_LOG_INFO,
          "demuxer -> ist_index:%d type:%s next_dts:%s next_dts_time:%s next_pts:%s next_pts_time:%s pkt_pts:%s "
          "pkt_pts_time:%s pkt_dts:%s pkt_dts_time:%s off:%s off_time:%s\n",
          ifile->ist_index + pkt->stream_index, type ? type : "unknown", ts2str(ist->next_dts).c_str(),
          ts2timestr(ist->next_dts, AV_TIME_BASE_Q).c_str(), ts2str(ist->next_pts).c_str(),
          ts2timestr(ist->next_pts, AV_TIME_BASE_Q).c_str(), ts2str(pkt->pts).c_str(),
          ts2timestr(pkt->pts, ist->st->time_base).c_str(), ts2str(pkt->dts).c_str(),
          ts2timestr(pkt->dts, ist->st->time_base).c_str(), ts2str(ifile->ts_offset).c_str(),
          ts2timestr(ifile->ts_offset, AV_TIME_BASE_Q).c_str());
  }

  // Streams with 64-bit timestamps can't wrap and skip this block.
  if (!ist->wrap_correction_done && is->start_time != AV_NOPTS_VALUE && ist->st->pts_wrap_bits < 64) {
    // Done only before the first prediction and while the offset is still the plain start time.
    // The file's start time may come from a stream that is not used, so it is worked out again
    // from the streams in use.
    if (ist->next_dts == AV_NOPTS_VALUE && ifile->ts_offset == -is->start_time &&
        (is->iformat->flags & AVFMT_TS_DISCONT)) {
      int64_t new_start_time = INT64_MAX;
      for (unsigned i = 0; i < is->nb_streams; i++) {
        AVStream* st = is->streams[i];
        if (st->discard == AVDISCARD_ALL || st->start_time == AV_NOPTS_VALUE) continue;
        new_start_time = FFMIN(new_start_time, FFCALL(av_rescale_q)(st->start_time, st->time_base, AV_TIME_BASE_Q));
      }
      if (new_start_time > is->start_time) {
        fflog(is, AV_LOG_VERBOSE, "Correcting start time by %" PRIX64 "\n",
              static_cast<uint64_t>(new_start_time - is->start_time));
        ifile->ts_offset = -new_start_time;
      }
    }
    int64_t stime = FFCALL(av_rescale_q)(is->start_time, AV_TIME_BASE_Q, ist->st->time_base);
    int64_t stime2 = stime + (1ULL << ist->st->pts_wrap_bits);
    ist->wrap_correction_done = 1;
    // A time more than half the counter's range past the start is taken as one from before it.
    // With 33 bits and a start of 1000, a dts of 8589934000 becomes 8589934000 - 8589934592 =
    // -592.
    if (stime2 > stime && pkt->dts != AV_NOPTS_VALUE && pkt->dts > stime + (1LL << (ist->st->pts_wrap_bits - 1))) {
      pkt->dts -= 1ULL << ist->st->pts_wrap_bits;
      // The check stays on for the next packet after a correction. The first packet that needs
      // none ends it.
      ist->wrap_correction_done = 0;
    }
    if (stime2 > stime && pkt->pts != AV_NOPTS_VALUE && pkt->pts > stime + (1LL << (ist->st->pts_wrap_bits - 1))) {
      pkt->pts -= 1ULL << ist->st->pts_wrap_bits;
      ist->wrap_correction_done = 0;
    }
  }

  if (pkt->dts != AV_NOPTS_VALUE)
    pkt->dts += FFCALL(av_rescale_q)(ifile->ts_offset, AV_TIME_BASE_Q, ist->st->time_base);
  if (pkt->pts != AV_NOPTS_VALUE)
    pkt->pts += FFCALL(av_rescale_q)(ifile->ts_offset, AV_TIME_BASE_Q, ist->st->time_base);
  // Scaled after the shift, so that stretching is done from the start of the run's clock and does
  // not move the start itself.
  if (pkt->pts != AV_NOPTS_VALUE) pkt->pts = static_cast<int64_t>(pkt->pts * ist->ts_scale);
  if (pkt->dts != AV_NOPTS_VALUE) pkt->dts = static_cast<int64_t>(pkt->dts * ist->ts_scale);

  // With copy_ts the file's own times are kept as they are, jumps included.
  if (pkt->dts != AV_NOPTS_VALUE && ist->next_dts != AV_NOPTS_VALUE && !G->copy_ts) {
    int64_t pkt_dts = FFCALL(av_rescale_q)(pkt->dts, ist->st->time_base, AV_TIME_BASE_Q);
    int64_t delta = pkt_dts - ist->next_dts;
    const bool subtitle = ist->dec_ctx->codec_type == AVMEDIA_TYPE_SUBTITLE;
    if (is->iformat->flags & AVFMT_TS_DISCONT) {
      // In formats that allow jumps, such as MPEG-TS, a large difference from the prediction is
      // taken out of the file's offset. With a threshold of 10 s, a prediction of 5 s and a packet
      // at 65 s, the offset drops by 60 s and the packet is moved back to 5 s. Subtitles may lie
      // far apart, so a step forward is normal for them.
      if (delta < -1LL * G->dts_delta_threshold * AV_TIME_BASE ||
          (delta > 1LL * G->dts_delta_threshold * AV_TIME_BASE && !subtitle) || pkt_dts + 1 < ist->pts) {
        // The offset belongs to the file, so its other streams follow the same jump with their
        // next packets.
        ifile->ts_offset -= delta;
        fflog(nullptr, AV_LOG_DEBUG, "timestamp discontinuity %" PRIX64 ", new offset= %" PRIX64 "\n",
              static_cast<uint64_t>(delta), static_cast<uint64_t>(ifile->ts_offset));
        pkt->dts -= FFCALL(av_rescale_q)(delta, AV_TIME_BASE_Q, ist->st->time_base);
        if (pkt->pts != AV_NOPTS_VALUE) pkt->pts -= FFCALL(av_rescale_q)(delta, AV_TIME_BASE_Q, ist->st->time_base);
      }
    } else {
      // In other formats a far-off time is taken for damage and removed, not followed.
      // OutputPacket then goes on with the predicted time.
      if (delta < -1LL * G->dts_error_threshold * AV_TIME_BASE ||
          (delta > 1LL * G->dts_error_threshold * AV_TIME_BASE && !subtitle)) {
        fflog(nullptr, AV_LOG_WARNING, "DTS %" PRIX64 ", next:%" PRIX64 " st:%d invalid dropping\n",
              static_cast<uint64_t>(pkt->dts), static_cast<uint64_t>(ist->next_dts), pkt->stream_index);
        pkt->dts = AV_NOPTS_VALUE;
      }
      if (pkt->pts != AV_NOPTS_VALUE) {
        int64_t pkt_pts = FFCALL(av_rescale_q)(pkt->pts, ist->st->time_base, AV_TIME_BASE_Q);
        // The pts is held against the predicted dts too, since the two lie close together compared
        // with the threshold.
        delta = pkt_pts - ist->next_dts;
        if (delta < -1LL * G->dts_error_threshold * AV_TIME_BASE ||
            (delta > 1LL * G->dts_error_threshold * AV_TIME_BASE && !subtitle)) {
          fflog(nullptr, AV_LOG_WARNING, "PTS %" PRIX64 ", next:%" PRIX64 " invalid dropping st:%d\n",
                static_cast<uint64_t>(pkt->pts), static_cast<uint64_t>(ist->next_dts), pkt->stream_index);
          pkt->pts = AV_NOPTS_VALUE;
        }
      }
    }
  }

  if (G->debug_ts) {
    const char* type = FFCALL(av_get_media_type_string)(ist->dec_ctx->codec_type);
    fflog(nullptr, AV_LOG_INFO,
          "demuxer+ffmpeg -> ist_index:%d type:%s pkt_pts:%s pkt_pts_time:%s pkt_dts:%s pkt_dts_time:%s off:%s "
          "off_time:%s\n",
          ifile->ist_index + pkt->stream_index, type ? type : "unknown", ts2str(pkt->pts).c_str(),
          ts2timestr(pkt->pts, ist->st->time_base).c_str(), ts2str(pkt->dts).c_str(),
          ts2timestr(pkt->dts, ist->st->time_base).c_str(), ts2str(ifile->ts_offset).c_str(),
          ts2timestr(ifile->ts_offset, AV_TIME_BASE_Q).c_str());
  }

  // Comes last so that it gets the corrected pts, which is AV_NOPTS_VALUE if it was dropped above.
  sub2video_heartbeat(ist, pkt->pts);
}

// ---------------------------------------------------------------------------------------------
// Decoding one chosen stream into the caller's frame, and catching up after a seek.

int CFFMpeg::decode_video_into(InputStream* ist, AVPacket* pkt, int* got_output, AVFrame* frame) {
  *got_output = 0;
  if (!frame) return AVERROR(ENOMEM);
  int ret = DecodeStep(ist->dec_ctx, pkt, frame, got_output, &ist->packet_pending);
  if (!*got_output || ret < 0) return ret;
  // Tells the look for the first picture that the decoder is giving pictures, so its counts start
  // again.
  PictureCame(ist);
  if (ist->top_field_first >= 0) frame->top_field_first = ist->top_field_first;
  if (frame->best_effort_timestamp != AV_NOPTS_VALUE) {
    frame->pts = frame->best_effort_timestamp;
    ist->next_pts = ist->pts = FFCALL(av_rescale_q)(frame->pts, ist->st->time_base, AV_TIME_BASE_Q);
  }
  // Here the container's aspect ratio only fills in for a missing one, whereas in decode_video it
  // takes precedence.
  if (!frame->sample_aspect_ratio.num) frame->sample_aspect_ratio = ist->st->sample_aspect_ratio;
  return ret;
}

// The block goes to the caller as the decoder gave it. Silence, cutting at the seek target and
// conversion of the timestamp are left out; only the predictions move on.
int CFFMpeg::decode_audio_into(InputStream* ist, AVPacket* pkt, int* got_output, AVFrame* frame) {
  *got_output = 0;
  if (!frame) return AVERROR(ENOMEM);
  AVCodecContext* avctx = ist->dec_ctx;
  int ret = DecodeStep(avctx, pkt, frame, got_output, &ist->packet_pending);
  if (ret >= 0 && avctx->sample_rate <= 0) {
    fflog(avctx, AV_LOG_ERROR, "Sample rate %d invalid\n", avctx->sample_rate);
    ret = AVERROR_INVALIDDATA;
  }
  if (!*got_output || ret < 0) {
    // With an invalid sample rate a block may have come out all the same. It is released, so the
    // caller never holds a frame together with an error.
    if (*got_output) FFCALL(av_frame_unref)(frame);
    *got_output = 0;
    return ret;
  }
  ist->next_pts += (static_cast<int64_t>(AV_TIME_BASE) * frame->nb_samples) / avctx->sample_rate;
  ist->next_dts += (static_cast<int64_t>(AV_TIME_BASE) * frame->nb_samples) / avctx->sample_rate;
  return ret;
}

// Decodes on the way to a seek target without feeding the filters. The pictures have to be
// decoded, because later ones refer to them, but only the first one at the target is kept.
int CFFMpeg::decode_video_seek(InputStream* ist, AVPacket* pkt, int* got_output) {
  if (!ist->decoded_frame && !(ist->decoded_frame = FFCALL(av_frame_alloc)())) return AVERROR(ENOMEM);
  AVFrame* frame = ist->decoded_frame;
  int ret = DecodeStep(ist->dec_ctx, pkt, frame, got_output, &ist->packet_pending);
  if (*got_output && ret >= 0) {
    PictureCame(ist);
    if (ist->top_field_first >= 0) frame->top_field_first = ist->top_field_first;
    if (frame->best_effort_timestamp != AV_NOPTS_VALUE) {
      frame->pts = frame->best_effort_timestamp;
      ist->next_pts = ist->pts = FFCALL(av_rescale_q)(frame->best_effort_timestamp, ist->st->time_base, AV_TIME_BASE_Q);
    }
    // The first picture at the target is kept for the next frame request instead of being lost.
    const size_t index = m_globals->input_files[ist->file_index]->ist_index + ist->st->index;
    // A picture slightly before the target, within kSeekToleranceUs, counts as being at it, so
    // that rounding between time bases doesn't skip the right one. An occupied place is left
    // alone, so the earliest match stays.
    if (m_seekTargetUs != AV_NOPTS_VALUE && frame->best_effort_timestamp != AV_NOPTS_VALUE &&
        ist->pts >= m_seekTargetUs - kSeekToleranceUs && index < m_heldFrames.size() && !m_heldFrames[index]) {
      m_heldFrames[index] = FFCALL(av_frame_alloc)();
      // The data moves over without a copy and leaves frame empty, so the unref below does not
      // touch the kept picture.
      if (m_heldFrames[index]) FFCALL(av_frame_move_ref)(m_heldFrames[index], frame);
    }
  }
  FFCALL(av_frame_unref)(frame);
  return ret;
}

// Reads on until a packet of the chosen stream comes, and decodes it into the caller's frame.
// stream_index counts over all files, not within this one. A result of 0 doesn't promise a
// picture, since a decoder may need several packets before the first one; the caller has to look
// at the frame.
int CFFMpeg::process_input_stream(int file_index, int stream_index, AVFrame* frame) {
  FFmpegToolGlobals* G = m_globals;
  if (file_index < 0 || file_index >= G->nb_input_files) return AVERROR(EINVAL);
  InputFile* ifile = G->input_files[file_index];
  PacketHolder holder;
  AVPacket* pkt = holder.pkt;

  int ret;
  for (;;) {
    ret = get_input_packet(ifile, pkt);
    if (ret < 0) break;
    if (FirstPictureOverdue(ifile, pkt)) {
      FFCALL(av_packet_unref)(pkt);
      // From here on it is handled like the real end of the file: ReadFailed lets it pass and
      // EndOfInputFile marks the file.
      ret = AVERROR_EOF;
      break;
    }
    if (ifile->ist_index + pkt->stream_index == stream_index) break;
    FFCALL(av_packet_unref)(pkt);  // a packet of another stream is passed over
  }
  if (ret == AVERROR(EAGAIN)) {
    ifile->eagain = 1;
    return ret;
  }
  if (ret < 0) {
    if (ReadFailed(ifile, ret)) return -1;
    EndOfInputFile(ifile, kDecodeInto);
    return ret;
  }

  InputStream* ist = AcceptPacket(file_index, pkt);
  if (!ist) return 0;
  ret = output_packet_into(ist, pkt, frame);
  if (ret < 0) {
    ReportDecodeError(ist, ret);
    if (G->exit_on_error) exit_run(1);
  }
  return 0;
}

// Reads and decodes file 0 after a seek until a stream reaches target. That is in microseconds on
// the same clock as ist->pts, with ts_offset included. It returns 0 when the target is reached,
// EAGAIN when the file ends first and AVERROR_EXIT when cancelled.
int CFFMpeg::seek_catch_up(int64_t target) {
  FFmpegToolGlobals* G = m_globals;
  if (G->nb_input_files < 1) return AVERROR(EINVAL);
  InputFile* ifile = G->input_files[0];
  PacketHolder holder;
  AVPacket* pkt = holder.pkt;
  for (;;) {
    // Checked for each packet, because the way from the last key picture to the target can be
    // long.
    if (Cancelled()) return AVERROR_EXIT;
    int ret = get_input_packet(ifile, pkt);
    if (ret >= 0 && FirstPictureOverdue(ifile, pkt)) {
      FFCALL(av_packet_unref)(pkt);
      ret = AVERROR_EOF;
    }
    if (ret < 0) {
      if (ReadFailed(ifile, ret)) return ret;
      EndOfInputFile(ifile, kDecodeSeek);
      return AVERROR(EAGAIN);
    }
    InputStream* ist = AcceptPacket(0, pkt);
    if (!ist) {
      // A packet of a stream that is not decoded (a timecode or chapter track) says nothing of
      // where the decoded streams are.
      FFCALL(av_packet_unref)(pkt);
      continue;
    }
    ret = output_packet_seek(ist, pkt);
    if (ret < 0) {
      ReportDecodeError(ist, ret);
      // A decoding error ends the catch-up here, even without exit_on_error, while process_input
      // would go on with the next packet.
      return ret;
    }
    // Both clocks have to be there. The decoding time runs ahead of the pictures that come out, so
    // stopping on next_dts alone could end the search while the decoder still holds pictures from
    // before the target.
    if (ist->next_dts >= target && ist->pts >= target) return 0;
    FFCALL(av_packet_unref)(pkt);
  }
}
