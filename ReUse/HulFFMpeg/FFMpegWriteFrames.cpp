// Encoding of pictures and sound that the caller makes itself: a short sample input is decoded
// and filtered until every output stream has one frame, kept as the stream's template (format,
// size, sample layout); each caller-made picture or block of audio bytes is put into its stream's
// template and encoded.
#include <cstring>

#include "ReUse/HulFFMpeg/DLLManager.h"
#include "ReUse/HulFFMpeg/FFMpeg.h"

extern "C" {
#include <libavfilter/buffersink.h>
#include <libavutil/imgutils.h>
}

namespace {

constexpr int kMaxWriteStreams = 16;

// True when nothing more can come to the stream: it is finished, or every input has ended.
bool StreamCanGetNoMore(FFmpegToolGlobals* G, OutputStream* ost) {
  if (ost->finished) return true;
  for (int i = 0; i < G->nb_input_files; i++) {
    if (!G->input_files[i]->eof_reached) return false;
  }
  return true;
}

}  // namespace

int CFFMpeg::reap_filters_prime() {
  struct Priming {
    bool& flag;
    explicit Priming(bool& f) : flag(f) { flag = true; }
    ~Priming() { flag = false; }
  } priming(m_priming);
  FFmpegToolGlobals* G = m_globals;
  int ret = 0;
  for (int i = 0; i < G->nb_output_streams && i < kMaxWriteStreams; i++) {
    OutputStream* ost = G->output_streams[i];
    OutputFile* of = G->output_files[ost->file_index];
    FFCALL(av_frame_free)(&m_writeFrames[i]);
    AVFrame* frame = FFCALL(av_frame_alloc)();
    if (!frame) return AVERROR(ENOMEM);
    bool have = false;
    while (!have) {
      transcode_step_for_stream(i);
      if (!ost->filter || !ost->filter->filter) break;
      AVFilterContext* sink = ost->filter->filter;
      for (;;) {
        FFCALL(av_frame_unref)(frame);
        ret = FFCALL(av_buffersink_get_frame_flags)(sink, frame, AV_BUFFERSINK_FLAG_NO_REQUEST);
        if (ret == AVERROR(EAGAIN) || ret == AVERROR_EOF) break;
        if (ret < 0) {
          char buf[256];
          FFCALL(av_strerror)(ret, buf, sizeof(buf));
          fflog(nullptr, AV_LOG_WARNING, "Error in av_buffersink_get_buffer_ref(): %s\n", buf);
          FFCALL(av_frame_free)(&frame);
          return ret;
        }
        if (frame->pts != AV_NOPTS_VALUE) {
          frame->pts =
              FFCALL(av_rescale_q)(frame->pts, FFCALL(av_buffersink_get_time_base)(sink), ost->enc_ctx->time_base) -
              FFCALL(av_rescale_q)(of->start_time, AV_TIME_BASE_Q, ost->enc_ctx->time_base);
          if (of->start_time && frame->pts < 0) continue;  // before the start: take the next one
        }
        if (FFCALL(av_buffersink_get_type)(sink) == AVMEDIA_TYPE_AUDIO && frame->nb_samples == 0) break;
        have = true;
        break;
      }
      // A stream whose input ends before it gave a frame stays without a template.
      if (!have && StreamCanGetNoMore(G, ost)) break;
    }
    // A picture template is made in the colours its encoder encodes in.
    if (have && ost->enc_ctx && ost->enc_ctx->codec_type == AVMEDIA_TYPE_VIDEO) TakeEncoderColours(frame, ost->enc_ctx);
    if (have)
      m_writeFrames[i] = frame;
    else
      FFCALL(av_frame_free)(&frame);
  }
  return ret;
}

namespace {

// How the caller's audio bytes map onto the template: a chunk is one encoder frame, its first
// `half` bytes for plane 0 and, for two-plane formats, the next `half` for plane 1.
struct AudioLayout {
  int nb_samples = 0;
  int half = 0;
  int chunk = 0;
  bool two_planes = false;
};

bool TemplateAudioLayout(const AVFrame* frame, const AVCodecContext* enc, AudioLayout* out) {
  const AVSampleFormat fmt = static_cast<AVSampleFormat>(frame->format);
  const int bps = FFCALL(av_get_bytes_per_sample)(fmt);
  const int channels = frame->ch_layout.nb_channels;
  const bool planar = FFCALL(av_sample_fmt_is_planar)(fmt);
  const int planes = planar ? channels : 1;
  // Only one- and two-plane templates can take the caller's byte layout.
  if (bps <= 0 || channels <= 0 || planes > 2 || !frame->data[0] || (planes == 2 && !frame->data[1])) return false;
  out->nb_samples = enc->frame_size > 0 ? enc->frame_size : frame->nb_samples;
  if (out->nb_samples <= 0) return false;
  out->two_planes = planes == 2;
  out->half = out->nb_samples * bps * (planar ? 1 : channels);
  out->chunk = out->two_planes ? 2 * out->half : out->half;
  return true;
}

// Gives the template a buffer of `nb_samples` when its own is smaller (its properties stay).
bool EnsureAudioBuffer(AVFrame* frame, int nb_samples) {
  if (frame->nb_samples >= nb_samples) return true;
  AVFrame* fresh = FFCALL(av_frame_alloc)();
  if (!fresh) return false;
  fresh->format = frame->format;
  fresh->sample_rate = frame->sample_rate;
  fresh->nb_samples = nb_samples;
  fresh->pts = frame->pts;
  if (FFCALL(av_channel_layout_copy)(&fresh->ch_layout, &frame->ch_layout) < 0 ||
      FFCALL(av_frame_get_buffer)(fresh, 0) < 0) {
    FFCALL(av_frame_free)(&fresh);
    return false;
  }
  FFCALL(av_frame_unref)(frame);
  FFCALL(av_frame_move_ref)(frame, fresh);
  FFCALL(av_frame_free)(&fresh);
  return true;
}

}  // namespace

int CFFMpeg::WriteStreamFrame(uint8_t* planes[8], int strides[8], int streamIndex, int kind) {
  FFmpegToolGlobals* G = m_globals;
  if (streamIndex < 0 || streamIndex >= kMaxWriteStreams || streamIndex >= G->nb_output_streams ||
      !m_writeFrames[streamIndex] || !planes || !strides)
    return AVERROR(EINVAL);
  OutputStream* ost = G->output_streams[streamIndex];
  AVFormatContext* oc = G->output_files[ost->file_index]->ctx;
  AVFrame* frame = m_writeFrames[streamIndex];
  const bool audio = ost->enc_ctx && ost->enc_ctx->codec_type == AVMEDIA_TYPE_AUDIO;

  if (kind == 0) {
    if (audio || !planes[0]) return AVERROR(EINVAL);
    // The picture is copied into the template's own buffer: an encoder that keeps frames must not
    // read the caller's memory after the call.
    if (FFCALL(av_frame_make_writable)(frame) < 0) return AVERROR(ENOMEM);
    const uint8_t* src[4] = {planes[0], planes[1], planes[2], planes[3]};
    int src_linesize[4] = {strides[0], strides[1], strides[2], strides[3]};
    FFCALL(av_image_copy)(frame->data, frame->linesize, src, src_linesize, static_cast<AVPixelFormat>(frame->format),
                          frame->width, frame->height);
    EncodeTemplatePicture(streamIndex);
    return 0;
  } else if (kind == 1) {
    AudioLayout layout;
    if (!audio || !TemplateAudioLayout(frame, ost->enc_ctx, &layout)) return AVERROR(EINVAL);
    m_pendingAudioStream = streamIndex;
    const uint8_t* in = planes[0];
    int in_size = strides[0];
    if (!in || in_size < 0) in_size = 0;

    uint8_t* joined = nullptr;
    const uint8_t* bytes = in;
    int total = in_size;
    if (m_pendingAudioSize > 0) {
      total = m_pendingAudioSize + in_size;
      joined = static_cast<uint8_t*>(FFCALL(av_malloc)(total > 0 ? total : 1));
      if (!joined) return AVERROR(ENOMEM);
      memcpy(joined, m_pendingAudio, m_pendingAudioSize);
      if (in_size) memcpy(joined + m_pendingAudioSize, in, in_size);
      FFCALL(av_freep)(&m_pendingAudio);
      m_pendingAudioSize = 0;
      bytes = joined;
    }
    int offset = 0;
    int result = 0;
    try {
      while (offset < total) {
        int remaining = total - offset;
        if (remaining < layout.chunk) {
          FFCALL(av_freep)(&m_pendingAudio);
          m_pendingAudio = static_cast<uint8_t*>(FFCALL(av_malloc)(remaining));
          if (!m_pendingAudio) {
            result = AVERROR(ENOMEM);
            break;
          }
          memcpy(m_pendingAudio, bytes + offset, remaining);
          m_pendingAudioSize = remaining;
          break;
        }
        if (!EnsureAudioBuffer(frame, layout.nb_samples) || FFCALL(av_frame_make_writable)(frame) < 0) {
          result = AVERROR(ENOMEM);
          break;
        }
        frame->nb_samples = layout.nb_samples;
        memcpy(frame->data[0], bytes + offset, layout.half);
        if (layout.two_planes) memcpy(frame->data[1], bytes + offset + layout.half, layout.half);
        int64_t clock = frame->pts < 0 ? 0 : frame->pts;
        frame->pts = clock;
        do_audio_out(oc, ost, frame);
        frame->pts = clock + layout.nb_samples;
        offset += layout.chunk;
      }
    } catch (...) {
      FFCALL(av_free)(joined);
      throw;
    }
    FFCALL(av_free)(joined);
    ost->sync_opts = frame->pts;
    return result;
  } else {
    return AVERROR(EINVAL);
  }
  ost->sync_opts = frame->pts;
  return 0;
}

void CFFMpeg::EncodeTemplatePicture(int streamIndex) {
  OutputStream* ost = m_globals->output_streams[streamIndex];
  AVFormatContext* oc = m_globals->output_files[ost->file_index]->ctx;
  AVFrame* frame = m_writeFrames[streamIndex];
  const int64_t next = frame->pts < 0 ? 0 : frame->pts;
  frame->pts = next;
  do_video_out(oc, ost, frame);
  frame->pts = next + 1;
  ost->sync_opts = frame->pts;
}

namespace {

// A picture stream of the open output with its template.
bool PictureTemplate(FFmpegToolGlobals* G, AVFrame* const* templates, int streamIndex) {
  if (streamIndex < 0 || streamIndex >= kMaxWriteStreams || streamIndex >= G->nb_output_streams ||
      !templates[streamIndex])
    return false;
  OutputStream* ost = G->output_streams[streamIndex];
  const AVFrame* frame = templates[streamIndex];
  return ost && ost->enc_ctx && ost->enc_ctx->codec_type == AVMEDIA_TYPE_VIDEO && frame->width > 0 &&
         frame->height > 0 && frame->format >= 0;
}

}  // namespace

AVFrame* CFFMpeg::WritableTemplatePicture(int streamIndex) {
  if (!FFmpegBound() || !PictureTemplate(m_globals, m_writeFrames, streamIndex)) return nullptr;
  AVFrame* frame = m_writeFrames[streamIndex];
  if (FFCALL(av_frame_is_writable)(frame)) return frame;
  // An encoder still holds the last picture: the template takes a new buffer, whose content the
  // caller writes whole (no copy of the old one).
  AVFrame* fresh = FFCALL(av_frame_alloc)();
  if (!fresh) return nullptr;
  fresh->format = frame->format;
  fresh->width = frame->width;
  fresh->height = frame->height;
  if (FFCALL(av_frame_get_buffer)(fresh, 0) < 0 || FFCALL(av_frame_copy_props)(fresh, frame) < 0) {
    FFCALL(av_frame_free)(&fresh);
    return nullptr;
  }
  FFCALL(av_frame_unref)(frame);
  FFCALL(av_frame_move_ref)(frame, fresh);
  FFCALL(av_frame_free)(&fresh);
  return frame;
}

int CFFMpeg::WriteTemplatePicture(int streamIndex) {
  if (!FFmpegBound() || !PictureTemplate(m_globals, m_writeFrames, streamIndex)) return AVERROR(EINVAL);
  return Guarded(true, [&] {
    EncodeTemplatePicture(streamIndex);
    return 0;
  });
}

int CFFMpeg::FlushPendingAudio() {
  const int index = m_pendingAudioStream;
  if (m_pendingAudioSize <= 0 || index < 0 || index >= kMaxWriteStreams || index >= m_globals->nb_output_streams ||
      !m_writeFrames[index])
    return 0;
  OutputStream* ost = m_globals->output_streams[index];
  AudioLayout layout;
  if (!ost->enc_ctx || !TemplateAudioLayout(m_writeFrames[index], ost->enc_ctx, &layout)) return AVERROR(EINVAL);
  uint8_t* padded = static_cast<uint8_t*>(FFCALL(av_mallocz)(layout.chunk));
  if (!padded) return AVERROR(ENOMEM);
  memcpy(padded, m_pendingAudio, FFMIN(m_pendingAudioSize, layout.chunk));
  FFCALL(av_freep)(&m_pendingAudio);
  m_pendingAudioSize = 0;
  uint8_t* planes[8] = {padded};
  int strides[8] = {layout.chunk};
  int ret;
  try {
    ret = WriteStreamFrame(planes, strides, index, 1);
  } catch (...) {
    FFCALL(av_free)(padded);
    throw;
  }
  FFCALL(av_free)(padded);
  return ret;
}
