// The engine as a pull decoder: one media file is opened as the only input, then the next frame
// of a chosen stream is taken as a picture, or the file's audio is converted window by window and
// handed out as PCM bytes.
#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "ReUse/HulFFMpeg/DLLManager.h"
#include "ReUse/HulFFMpeg/FFMpeg.h"
#include "platform/gdi/gdi.h"
#include "platform/gdiplus/gdiplus.h"

extern "C" {
#include <libavutil/intreadwrite.h>
#include <libavutil/time.h>
}

namespace {

bool FrameHolds(const AVFrame* f) { return f && (f->buf[0] || f->data[0]); }

// Whether the first packet of stream `index` read from where the input stands is a key picture:
// 1 it is, 0 it is not, -1 none came (the end of the file, or too many packets of other streams).
int FirstPacketIsKey(AVFormatContext* ic, int index) {
  AVPacket* pkt = FFCALL(av_packet_alloc)();
  if (!pkt) return -1;
  int key = -1;
  for (int read = 0; read < 4096 && FFCALL(av_read_frame)(ic, pkt) >= 0; ++read) {
    const bool ours = pkt->stream_index == index;
    if (ours) key = (pkt->flags & AV_PKT_FLAG_KEY) ? 1 : 0;
    FFCALL(av_packet_unref)(pkt);
    if (ours) break;
  }
  FFCALL(av_packet_free)(&pkt);
  return key;
}

// Moves the input to `ts` (the file's own microseconds). A file without an index of its pictures
// (a transport or program stream) lands on whatever packet lies at the time, and a picture decoder
// fed from there gives nothing until the next key picture, which may be the end of the file: so
// where the first picture packet after the landing is not a key picture, the landing steps back,
// twice as far each time, down to the file's start, and the catch-up decodes on from there.
void SeekToKeyPicture(AVFormatContext* ic, int pictureIndex, int64_t ts) {
  const int64_t first = ic->start_time != AV_NOPTS_VALUE ? ic->start_time : 0;
  int64_t at = ts, back = AV_TIME_BASE;
  for (;;) {
    FFCALL(avformat_seek_file)(ic, -1, INT64_MIN, at, INT64_MAX, 0);
    if (pictureIndex < 0) return;
    if (at <= first || FirstPacketIsKey(ic, pictureIndex) != 0) break;
    at = std::max(first, at - back);
    back *= 2;
  }
  FFCALL(avformat_seek_file)(ic, -1, INT64_MIN, at, INT64_MAX, 0);
}

}  // namespace

int CFFMpeg::OpenForDecoding(const char* path) {
  g_currentCmdUtils = &m_cmdUtils;
  if (!FFmpegBound() || !path) return AVERROR(EINVAL);
  FreeRunState();  // an engine holds one decoding input at a time
  m_opt.ResetOptions(m_globals);
  FFCALL(av_log_set_callback)(log_callback_report);
  m_seekTargetUs = AV_NOPTS_VALUE;
  m_frameTimeMs = -1;
  m_frameTimeUs = AV_NOPTS_VALUE;
  char* args[] = {const_cast<char*>("-i"), const_cast<char*>(path)};
  const int ret = SetUpRun(2, args, 0, kSetUpDecodeAll);
  // The first picture is looked for from the file's start.
  if (ret >= 0) LookForFirstPicture();
  return ret;
}

int CFFMpeg::CloseDecoders() {
  if (FFmpegBound()) {
    for (int i = 0; i < m_globals->nb_input_streams; i++) {
      InputStream* ist = m_globals->input_streams[i];
      if (ist && ist->decoding_needed && ist->dec_ctx) FFCALL(avcodec_close)(ist->dec_ctx);
    }
    if (m_frame) FFCALL(av_frame_unref)(m_frame);
  }
  // The input file and an audio conversion's output are closed too, so nothing stays open.
  exit_program();
  m_windowBytes.clear();
  m_windowBytes.shrink_to_fit();
  m_scaleCache.Reset();
  m_sizedScaleCache.Reset();
  return -1;
}

int CFFMpeg::GetStreamType(int streamIndex) {
  if (m_globals->nb_input_files < 1 || !m_globals->input_files[0]) return -1;
  AVFormatContext* ic = m_globals->input_files[0]->ctx;
  if (!ic || streamIndex < 0 || streamIndex >= static_cast<int>(ic->nb_streams)) return -1;
  return ic->streams[streamIndex]->codecpar->codec_type;
}

double CFFMpeg::StreamFrameRate(int streamIndex) {
  if (GetStreamType(streamIndex) < 0) return 0;
  const AVStream* st = m_globals->input_files[0]->ctx->streams[streamIndex];
  double rate = st->avg_frame_rate.den > 0 ? static_cast<double>(st->avg_frame_rate.num) / st->avg_frame_rate.den : 0;
  if (rate < 0.000001 && st->r_frame_rate.den > 0)
    rate = static_cast<double>(st->r_frame_rate.num) / st->r_frame_rate.den;
  return rate;
}

int CFFMpeg::NextStreamFrame(AVFrame* frame, int streamIndex) {
  FFmpegToolGlobals* G = m_globals;
  if (streamIndex < 0 || streamIndex >= G->nb_input_streams || !G->input_streams[streamIndex]) return AVERROR(EINVAL);
  InputStream* ist = G->input_streams[streamIndex];
  InputFile* ifile = G->input_files[ist->file_index];
  const AVMediaType type = ist->dec_ctx->codec_type;
  const bool frames = type == AVMEDIA_TYPE_VIDEO || type == AVMEDIA_TYPE_AUDIO;
  if (!ist->decoding_needed || !FFCALL(avcodec_is_open)(ist->dec_ctx)) return AVERROR(EINVAL);

  for (;;) {
    int got = 0;
    if (streamIndex < static_cast<int>(m_heldFrames.size()) && FrameHolds(m_heldFrames[streamIndex])) {
      // The first picture at the seek target, kept by the catch-up decoding.
      FFCALL(av_frame_move_ref)(frame, m_heldFrames[streamIndex]);
      got = 1;
    } else if (frames) {
      // What the decoder already holds comes first; a new packet is read only when it has nothing.
      int ret = type == AVMEDIA_TYPE_VIDEO ? decode_video_into(ist, nullptr, &got, frame)
                                           : decode_audio_into(ist, nullptr, &got, frame);
      if (ret < 0) return ret;
    }
    if (!got && ifile->eof_reached) {
      if (!frames) return 0;
      // The end of the file: the pictures the decoder still holds back are drained one by one.
      int ret = output_packet_into(ist, nullptr, frame);
      if (ret < 0) return ret;
      if (!FrameHolds(frame)) return 0;
      got = 1;
    }
    if (!got) {
      int ret = process_input_stream(ist->file_index, streamIndex, frame);
      while (ret == AVERROR(EAGAIN) && !m_stop.load()) {
        FFCALL(av_usleep)(10000);
        ret = process_input_stream(ist->file_index, streamIndex, frame);
      }
      if (ret == AVERROR_EOF) continue;
      if (ret < 0) return ret;
      if (!frames) return 1;  // one packet of a subtitle or data stream was handled
      if (!FrameHolds(frame)) continue;
    }

    int64_t ts = frame->best_effort_timestamp != AV_NOPTS_VALUE ? frame->best_effort_timestamp : frame->pts;
    int64_t us = ts == AV_NOPTS_VALUE ? AV_NOPTS_VALUE : FFCALL(av_rescale_q)(ts, ist->st->time_base, AV_TIME_BASE_Q);
    if (m_seekTargetUs != AV_NOPTS_VALUE && us != AV_NOPTS_VALUE && us < m_seekTargetUs - kSeekToleranceUs) {
      FFCALL(av_frame_unref)(frame);  // before the seek target
      continue;
    }
    m_frameTimeMs = us == AV_NOPTS_VALUE ? -1 : us / 1000;
    m_frameTimeUs = us;
    if (type == AVMEDIA_TYPE_VIDEO && (frame->width <= 0 || frame->height <= 0)) {
      frame->format = ist->dec_ctx->pix_fmt;
      frame->width = ist->dec_ctx->width;
      frame->height = ist->dec_ctx->height;
    }
    if (type == AVMEDIA_TYPE_VIDEO) {
      m_firstPictureLook.on = false;  // the first picture past the point sought has come
      // A picture that does not say its colours has those its stream declares.
      const PictureColours colours = DeclaredColours(frame, ist->dec_ctx);
      frame->colorspace = static_cast<AVColorSpace>(colours.matrix);
      frame->color_range = static_cast<AVColorRange>(colours.range);
    }
    return 1;
  }
}

int CFFMpeg::DecodeVideoFrame(AVFrame* frame, int streamIndex) {
  if (!FFmpegBound() || !frame) return AVERROR(EINVAL);
  g_currentCmdUtils = &m_cmdUtils;
  int ret = Guarded(false, [&] { return NextStreamFrame(frame, streamIndex); });
  return ret == AVERROR_EOF ? 0 : ret;
}

int CFFMpeg::GetFrameBitmap(Gdiplus::Bitmap** out, int streamIndex, int* skipBlack, int width, int height,
                            bool within) {
  if (out) *out = nullptr;
  if (!out || !FFmpegBound()) return AVERROR(EINVAL);
  if (!m_frame && !(m_frame = FFCALL(av_frame_alloc)())) return AVERROR(ENOMEM);
  // With skipping on, the picture given is the first that is not all black, but the call stands
  // for one frame of the stream all the same: when black pictures were passed over, reading goes
  // back to the frame after the first one this call read, so a caller that counts its calls stays
  // in time and a black intro or fade keeps its place. When nothing but black follows up to the
  // end, the first black picture is given (with its own time) instead of none, since no picture
  // means the end of the clip to the callers.
  std::unique_ptr<Gdiplus::Bitmap> firstBlack;
  // The pictures are given as the file says they are shown (a phone's upright recording, stored
  // lying down, upright; a photo by its orientation entry) unless they are asked for as stored; a
  // size asked for is the picture's as given.
  int64_t firstBlackMs = -1, firstBlackUs = AV_NOPTS_VALUE;
  int64_t resumeUs = AV_NOPTS_VALUE;  // time of the second frame this call read
  int read = 0;
  for (;;) {
    FFCALL(av_frame_unref)(m_frame);
    int ret = DecodeVideoFrame(m_frame, streamIndex);
    if (ret <= 0) {
      if (!firstBlack) return ret;
      *out = firstBlack.release();
      ResumeAfterSkipping(read, resumeUs);
      m_frameTimeMs = firstBlackMs;
      m_frameTimeUs = firstBlackUs;
      return 1;
    }
    if (++read == 2) resumeUs = m_frameTimeUs;
    // Whether the picture is black is told from the frame, so a picture asked for at another size
    // is converted once, straight to that size; black pictures after the first are not converted.
    const bool black = skipBlack && IsBlackFrame(m_frame, &m_scaleCache);
    if (black && firstBlack) continue;
    const PictureTurn turn = HandedOutTurn(streamIndex, m_frame);
    const int shownW = turn.ShownWidth(m_frame->width, m_frame->height);
    const int shownH = turn.ShownHeight(m_frame->width, m_frame->height);
    PictureSize size{width, height};
    if (within) size = FittedPictureSize(shownW, shownH, width, height);
    const bool ownSize = (size.width <= 0 || size.width == shownW) && (size.height <= 0 || size.height == shownH);
    Gdiplus::Bitmap* bitmap = nullptr;
    if (FrameToSizedBitmap(m_frame, size.width, size.height, &bitmap, ownSize ? &m_scaleCache : &m_sizedScaleCache,
                           turn) < 0 ||
        !bitmap)
      return ret;
    // The frame stays in the record until the next decode, for the reader's frame facts.
    if (!black) {
      *out = bitmap;
      const int64_t ms = m_frameTimeMs, us = m_frameTimeUs;
      ResumeAfterSkipping(read, resumeUs);
      m_frameTimeMs = ms;
      m_frameTimeUs = us;
      return ret;
    }
    firstBlack.reset(bitmap);
    firstBlackMs = m_frameTimeMs;
    firstBlackUs = m_frameTimeUs;
  }
}

void CFFMpeg::ResumeAfterSkipping(int framesRead, int64_t resumeUs) {
  // One frame read: nothing was passed over. Without a time for the second frame there is no
  // place to go back to, and the pictures passed over stay behind.
  if (framesRead < 2 || resumeUs == AV_NOPTS_VALUE) return;
  SeekInput(resumeUs / 1000.0);
}

int CFFMpeg::GetFrameHBitmap(HBITMAP* out, int streamIndex) {
  if (out) *out = nullptr;
  if (!out || !FFmpegBound()) return AVERROR(EINVAL);
  if (!m_frame && !(m_frame = FFCALL(av_frame_alloc)())) return AVERROR(ENOMEM);
  FFCALL(av_frame_unref)(m_frame);
  int ret = DecodeVideoFrame(m_frame, streamIndex);
  if (ret > 0) FrameToHBitmap(m_frame, out, HandedOutTurn(streamIndex, m_frame));
  return ret;
}

PictureTurn CFFMpeg::StreamTurn(int streamIndex) {
  const FFmpegToolGlobals* G = m_globals;
  if (!FFmpegBound() || streamIndex < 0 || streamIndex >= G->nb_input_streams || !G->input_streams[streamIndex])
    return {};
  return StreamPictureTurn(G->input_streams[streamIndex]->st);
}

PictureTurn CFFMpeg::HandedOutTurn(int streamIndex, const AVFrame* frame) {
  return m_picturesAsStored ? PictureTurn{} : ShownTurn(StreamTurn(streamIndex), frame);
}

bool CFFMpeg::StoredPictureSize(int streamIndex, int* width, int* height) {
  const FFmpegToolGlobals* G = m_globals;
  if (!FFmpegBound() || streamIndex < 0 || streamIndex >= G->nb_input_streams || !G->input_streams[streamIndex])
    return false;
  const AVCodecContext* decoder = G->input_streams[streamIndex]->dec_ctx;
  if (!decoder || decoder->codec_type != AVMEDIA_TYPE_VIDEO) return false;
  if (width) *width = decoder->width;
  if (height) *height = decoder->height;
  return true;
}

bool CFFMpeg::ShownPictureSize(int streamIndex, int* width, int* height) {
  int w = 0, h = 0;
  if (!StoredPictureSize(streamIndex, &w, &h)) return false;
  const InputStream* ist = m_globals->input_streams[streamIndex];
  const InputFile* file = ist->file_index >= 0 && ist->file_index < m_globals->nb_input_files
                              ? m_globals->input_files[ist->file_index]
                              : nullptr;
  const AVRational sar = FFCALL(av_guess_sample_aspect_ratio)(file ? file->ctx : nullptr, ist->st, nullptr);
  const PictureTurn turn = m_picturesAsStored ? PictureTurn{} : StreamTurn(streamIndex);
  ::ShownPictureSize(w, h, sar.num, sar.den, turn, width, height);
  return true;
}

int CFFMpeg::SeekInput(double ms) {
  FFmpegToolGlobals* G = m_globals;
  if (!FFmpegBound() || G->nb_input_files < 1 || !G->input_files[0]) return -1;
  g_currentCmdUtils = &m_cmdUtils;
  InputFile* ifile = G->input_files[0];
  AVFormatContext* ic = ifile->ctx;
  int64_t ts = static_cast<int64_t>(ms * 1000);
  if (ts <= 0) {
    // Nothing read yet: already at the start.
    bool started = ifile->eof_reached;
    for (int i = 0; i < G->nb_input_streams && !started; i++) started = G->input_streams[i]->saw_first_ts;
    if (!started) return 1;
    ts = 0;
  }
  if (ic->start_time != AV_NOPTS_VALUE && ic->start_time != 0) ts += ic->start_time;
  int pictureIndex = -1;
  for (int i = 0; i < G->nb_input_streams && pictureIndex < 0; i++) {
    const InputStream* ist = G->input_streams[i];
    if (ist->decoding_needed && ist->file_index == 0 && ist->st->codecpar->codec_type == AVMEDIA_TYPE_VIDEO)
      pictureIndex = ist->st->index;
  }
  SeekToKeyPicture(ic, pictureIndex, ts);

  // Decoders forget what they held from before; the predictions start again from the new packets.
  for (int i = 0; i < G->nb_input_streams; i++) {
    InputStream* ist = G->input_streams[i];
    if (ist->decoding_needed && ist->dec_ctx && FFCALL(avcodec_is_open)(ist->dec_ctx))
      FFCALL(avcodec_flush_buffers)(ist->dec_ctx);
    ist->packet_pending = 0;
    ist->saw_first_ts = 0;
    ist->next_dts = ist->next_pts = AV_NOPTS_VALUE;
  }
  ifile->eof_reached = 0;
  for (AVFrame*& f : m_heldFrames) FFCALL(av_frame_free)(&f);
  m_heldFrames.assign(G->nb_input_streams, nullptr);

  // The input's own time scale counts from the file's start (its offset removes the start time).
  m_seekTargetUs = ts + ifile->ts_offset;
  // A conversion's sound goes on from the target; what a decoding engine feeds goes nowhere.
  m_soundFromUs = m_soundCutUs = ts;
  // The first picture is looked for from where the seek landed.
  LookForFirstPicture();
  Guarded(false, [&] { return seek_catch_up(m_seekTargetUs); });
  return 1;
}

int CFFMpeg::DecodeAudioToWav(const char* input, const char* output, int sampleRate, int channels, int soundStream) {
  g_currentCmdUtils = &m_cmdUtils;
  if (!FFmpegBound() || !input || !output) return AVERROR(EINVAL);
  FreeRunState();
  m_opt.ResetOptions(m_globals);
  setvbuf(stderr, nullptr, _IONBF, 0);
  FFCALL(av_log_set_callback)(log_callback_report);
  FFCALL(av_log_set_flags)(AV_LOG_SKIP_REPEATED);
  FFCALL(av_log_set_level)(AV_LOG_DEBUG);
  m_globals->debug_ts = 1;
  m_seekTargetUs = AV_NOPTS_VALUE;
  m_windowBytes.clear();

  std::vector<std::string> words = {"-y", "-i", input};
  if (sampleRate > 0) {
    words.push_back("-ar");
    words.push_back(std::to_string(sampleRate));
  }
  if (channels > 0) {
    words.push_back("-ac");
    words.push_back(std::to_string(channels));
  }
  words.push_back(output);
  std::vector<char*> args;
  for (std::string& w : words) args.push_back(w.data());
  // Only the streams that feed the output are decoded (the set-up marks them): the sound stream
  // asked for, else the file's default one. The sound is given from the file's start.
  m_soundChoice = std::max(soundStream, -1);
  const int ret = SetUpRun(static_cast<int>(args.size()), args.data(), 2, 0);
  m_soundChoice = kToolsSoundChoice;
  if (ret >= 0 && m_globals->nb_input_files > 0) {
    const AVFormatContext* ic = m_globals->input_files[0]->ctx;
    m_soundFromUs = ic->start_time != AV_NOPTS_VALUE ? ic->start_time : 0;
  }
  return ret;
}

int CFFMpeg::ReadAudioChunk(int, int, int64_t windowUs, int, uint8_t** buffer, int* size, int64_t* durationMs) {
  if (buffer) *buffer = nullptr;
  if (size) *size = 0;
  if (durationMs) *durationMs = 0;
  FFmpegToolGlobals* G = m_globals;
  if (!FFmpegBound() || G->nb_output_files < 1 || G->nb_output_streams < 1) return AVERROR(EINVAL);
  g_currentCmdUtils = &m_cmdUtils;
  m_producedTicks = 0;
  m_windowUs = windowUs;
  m_windowDone = 0;
  m_windowBytes.clear();
  m_windowCapture = true;

  int ret = Guarded(false, [&] {
    int step = 0;
    while (!received_sigterm.load() && !Cancelled()) {
      step = transcode_step_window();
      if (received_sigterm.load() || Cancelled() || step == AVERROR_EOF) m_windowDone = 1;
      if (m_windowDone) {
        // The encoder is flushed at the end of the audio only: later windows still encode.
        if (step == AVERROR_EOF) flush_encoders();
        break;
      }
      if (step >= 0) {
        print_report(0, 0, FFCALL(av_gettime_relative)());
      } else if (step != AVERROR(EAGAIN)) {
        fflog(nullptr, AV_LOG_ERROR, "Error while filtering.\n");
        break;
      }
    }
    return step;
  });
  m_windowCapture = false;
  // A cancelled conversion hands out nothing more.
  if (Cancelled()) ret = AVERROR_EXIT;

  // A failed step hands out nothing: the caller sees the error, not a window cut short.
  if (ret < 0 && ret != AVERROR_EOF && ret != AVERROR(EAGAIN)) {
    m_windowBytes.clear();
    return ret;
  }
  if (m_producedTicks <= 0 || m_windowBytes.empty()) return ret;
  const AVRational tb = G->output_streams[0]->st->time_base;
  const int64_t ms = FFCALL(av_rescale_q)(m_producedTicks, tb, AVRational{1, 1000});
  uint8_t* out = new (std::nothrow) uint8_t[m_windowBytes.size()];
  if (!out) return AVERROR(ENOMEM);
  memcpy(out, m_windowBytes.data(), m_windowBytes.size());
  if (buffer)
    *buffer = out;
  else
    delete[] out;
  if (size) *size = static_cast<int>(m_windowBytes.size());
  if (durationMs) *durationMs = ms;
  m_audioDeliveredMs += ms;
  m_windowBytes.clear();
  return ret;
}

int64_t CFFMpeg::SoundEndMs(int streamIndex) {
  FFmpegToolGlobals* G = m_globals;
  if (!FFmpegBound() || G->nb_input_files < 1 || !G->input_files[0] || !G->input_files[0]->ctx) return -1;
  AVFormatContext* ic = G->input_files[0]->ctx;
  if (streamIndex < 0 || streamIndex >= static_cast<int>(ic->nb_streams)) return -1;
  const AVStream* st = ic->streams[streamIndex];
  const int rate = st->codecpar->sample_rate;
  if (st->codecpar->codec_type != AVMEDIA_TYPE_AUDIO || rate <= 0 || ic->duration == AV_NOPTS_VALUE ||
      ic->duration <= 0)
    return -1;
  const int64_t fileStart = ic->start_time != AV_NOPTS_VALUE ? ic->start_time : 0;
  // The last few seconds are read, packets only: a packet ends its duration after its time, less
  // the samples its side data tells the decoder to drop at the end.
  constexpr int64_t kTailUs = 3 * AV_TIME_BASE;
  const int64_t target = std::max(fileStart, fileStart + ic->duration - kTailUs);
  if (FFCALL(avformat_seek_file)(ic, -1, INT64_MIN, target, target, 0) < 0) return -1;
  AVPacket* pkt = FFCALL(av_packet_alloc)();
  if (!pkt) return -1;
  int64_t endUs = AV_NOPTS_VALUE;
  // A bound against a damaged file whose packets never end.
  for (int read = 0; read < 1000000 && !Cancelled() && FFCALL(av_read_frame)(ic, pkt) >= 0; ++read) {
    if (pkt->stream_index == streamIndex && pkt->pts != AV_NOPTS_VALUE && pkt->duration > 0) {
      int64_t end = pkt->pts + pkt->duration;
      size_t size = 0;
      const uint8_t* skip = FFCALL(av_packet_get_side_data)(pkt, AV_PKT_DATA_SKIP_SAMPLES, &size);
      if (skip && size >= 8) {
        const uint32_t dropped = AV_RL32(skip + 4);
        end -= FFCALL(av_rescale_q)(dropped, AVRational{1, rate}, st->time_base);
      }
      const int64_t us = FFCALL(av_rescale_q)(end, st->time_base, AV_TIME_BASE_Q);
      if (endUs == AV_NOPTS_VALUE || us > endUs) endUs = us;
    }
    FFCALL(av_packet_unref)(pkt);
  }
  FFCALL(av_packet_free)(&pkt);
  if (endUs == AV_NOPTS_VALUE || endUs <= fileStart) return -1;
  return (endUs - fileStart) / 1000;
}
