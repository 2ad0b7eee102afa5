// The play loop: demux, decode, sound queued to an SDL audio device, pictures shown at their times
// in the host's window (through that window's picture surface) or, without one, in an SDL window
// of their own; progress and end reported through the host's callbacks.
#include "tools/kestrum/KestrumPlayer.h"

#include <SDL2/SDL.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <vector>

#include "ReUse/VideoSurface/VideoSurface.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

std::atomic<PlayerProcLookup> g_lookup{nullptr};

namespace {

KestrumPlayer g_players[kPlayerSlots];

using Clock = std::chrono::steady_clock;

void Sleep(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

struct Decoder {
  int stream = -1;
  AVCodecContext* ctx = nullptr;
  bool Open(AVFormatContext* fmt, int index) {
    if (index < 0) return false;
    const AVCodec* codec = KCALL(avcodec_find_decoder)(fmt->streams[index]->codecpar->codec_id);
    if (!codec) return false;
    ctx = KCALL(avcodec_alloc_context3)(codec);
    if (!ctx || KCALL(avcodec_parameters_to_context)(ctx, fmt->streams[index]->codecpar) < 0 ||
        KCALL(avcodec_open2)(ctx, codec, nullptr) < 0) {
      KCALL(avcodec_free_context)(&ctx);
      return false;
    }
    stream = index;
    return true;
  }
  ~Decoder() {
    if (ctx) KCALL(avcodec_free_context)(&ctx);
  }
};

}  // namespace

KestrumPlayer* AllPlayers() { return g_players; }

KestrumPlayer* PlayerOf(int32_t handle) {
  return handle >= 0 && handle < kPlayerSlots && g_players[handle].reserved ? &g_players[handle] : nullptr;
}

void KestrumPlayer::Join() {
  stop = true;
  if (thread.joinable()) thread.join();
}

void KestrumPlayer::Run() {
  AVFormatContext* fmt = nullptr;
  bool ok = KCALL(avformat_open_input)(&fmt, path.c_str(), nullptr, nullptr) >= 0 &&
            KCALL(avformat_find_stream_info)(fmt, nullptr) >= 0;
  Decoder video, audio;
  SDL_AudioDeviceID device = 0;
  int deviceRate = 0, deviceChannels = 0;
  // The sound converter and the format it was made for: a stream whose sound format changes (a
  // damaged file can) gets a converter made for the new one.
  SwrContext* swr = nullptr;
  int swrRate = 0, swrFormat = -1;
  AVChannelLayout swrLayout{};
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* texture = nullptr;
  SwsContext* sws = nullptr;
  // The host window's picture surface, with the picture fitted to it.
  std::unique_ptr<videosurface::Writer> surface;
  SwsContext* toSurface = nullptr;
  AVFrame* fitted = nullptr;
  std::vector<uint32_t> surfacePixels;
  int bytesPerSecond = 0;
  lastError = 0;
  // The play ends with an error: what cannot be opened or decoded is never guessed at.
  int32_t error = 0;
  if (!ok) error = kPlayerErrorOpen;
  if (ok) {
    durationUs = fmt->duration > 0 ? fmt->duration : 0;
    if (!Bool("GetDisableVideo"))
      video.Open(fmt, KCALL(av_find_best_stream)(fmt, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0));
    if (!Bool("GetDisableAudio"))
      audio.Open(fmt, KCALL(av_find_best_stream)(fmt, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0));
    ok = video.ctx || audio.ctx;
    if (!ok) error = kPlayerErrorDecode;
  }
  // The sound device, opened for the first sound format the play meets (16-bit, at most two
  // channels); false when there is none to be had.
  auto openDevice = [&](int rate, int channels) {
    if (device) return true;
    if (rate <= 0 || rate > 768000 || channels <= 0) return false;
    SDL_AudioSpec want{}, have{};
    want.freq = rate;
    want.format = AUDIO_S16SYS;
    want.channels = Uint8(std::min(channels, 2));
    want.samples = 1024;
    auto open = KCALL(SDL_OpenAudioDevice);  // no sound without the host's SDL
    device = open ? open(nullptr, 0, &want, &have, 0) : 0;
    if (!device) return false;
    if (have.freq <= 0 || have.channels <= 0 || have.channels > 2) {
      KCALL(SDL_CloseAudioDevice)(device);
      device = 0;
      return false;
    }
    deviceRate = have.freq;
    deviceChannels = have.channels;
    bytesPerSecond = deviceRate * deviceChannels * 2;
    KCALL(SDL_PauseAudioDevice)(device, 0);
    return true;
  };
  // Makes the converter for the frame's sound format when it has none for it yet; false when the
  // format cannot be converted.
  auto converterFor = [&](AVFrame* f) {
    const bool same = swr && f->sample_rate == swrRate && f->format == swrFormat &&
                      KCALL(av_channel_layout_compare)(&f->ch_layout, &swrLayout) == 0;
    if (same) return true;
    if (swr) KCALL(swr_free)(&swr);
    KCALL(av_channel_layout_uninit)(&swrLayout);
    swrRate = 0;
    swrFormat = -1;
    if (f->sample_rate <= 0 || f->ch_layout.nb_channels <= 0 || f->format < 0 || f->nb_samples < 0) return false;
    AVChannelLayout out{};
    KCALL(av_channel_layout_default)(&out, deviceChannels);
    if (KCALL(swr_alloc_set_opts2)(&swr, &out, AV_SAMPLE_FMT_S16, deviceRate, &f->ch_layout, AVSampleFormat(f->format),
                                   f->sample_rate, 0, nullptr) < 0 ||
        KCALL(swr_init)(swr) < 0) {
      if (swr) KCALL(swr_free)(&swr);
      return false;
    }
    swrRate = f->sample_rate;
    swrFormat = f->format;
    KCALL(av_channel_layout_copy)(&swrLayout, &f->ch_layout);
    return true;
  };
  if (ok && audio.ctx) openDevice(audio.ctx->sample_rate, audio.ctx->ch_layout.nb_channels);
  if (ok && video.ctx) {
    frameWidth = video.ctx->width;
    frameHeight = video.ctx->height;
    int w = areaWidth > 0 ? areaWidth : video.ctx->width, h = areaHeight > 0 ? areaHeight : video.ctx->height;
    if (windowId >= 0) {
      surface = std::make_unique<videosurface::Writer>();
      if (surface->Create(videosurface::SurfaceName(getpid(), windowId), std::min(w, videosurface::kMaxSide),
                          std::min(h, videosurface::kMaxSide)) &&
          (fitted = KCALL(av_frame_alloc)()) != nullptr) {
        fitted->format = AV_PIX_FMT_BGRA;
        fitted->width = surface->Width();
        fitted->height = surface->Height();
        if (KCALL(av_frame_get_buffer)(fitted, 0) < 0) KCALL(av_frame_free)(&fitted);
      }
      if (!fitted) surface.reset();
    }
    auto create = KCALL(SDL_CreateWindow);  // no pictures shown without the host's SDL
    window = create && !surface ? create("Lumivo", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, w, h, 0) : nullptr;
    if (window) renderer = KCALL(SDL_CreateRenderer)(window, -1, SDL_RENDERER_SOFTWARE);
    if (renderer)
      texture = KCALL(SDL_CreateTexture)(renderer, SDL_PIXELFORMAT_IYUV, SDL_TEXTUREACCESS_STREAMING, video.ctx->width,
                                         video.ctx->height);
  }
  AVPacket* packet = KCALL(av_packet_alloc)();
  AVFrame* frame = KCALL(av_frame_alloc)();
  AVFrame* yuv = KCALL(av_frame_alloc)();
  bool yuvReady = false;
  if (yuv && video.ctx && video.ctx->width > 0 && video.ctx->height > 0) {
    yuv->format = AV_PIX_FMT_YUV420P;
    yuv->width = video.ctx->width;
    yuv->height = video.ctx->height;
    yuvReady = KCALL(av_frame_get_buffer)(yuv, 0) >= 0;
  }
  // The picture converters and the picture format each was made for.
  struct PictureFormat {
    int width = 0, height = 0, format = -1;
    bool operator==(const PictureFormat&) const = default;
  };
  PictureFormat swsFrom, toSurfaceFrom;
  state = ok ? kPlayStatePlaying : kPlayStateEnded;

  // The clock: microseconds of the file at `base` plus the time played since.
  Clock::time_point started = Clock::now();
  int64_t baseUs = 0;
  int64_t skipUntilUs = -1;  // after a seek: what lies before the target is decoded, not played
  auto now = [&] {
    return baseUs + std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - started).count();
  };
  Clock::time_point lastProgress = Clock::now() - std::chrono::seconds(1);
  auto report = [&](int64_t positionUsNow) {
    positionUs = positionUsNow;
    if (progress) progress(durationUs, positionUsNow, owner);
    lastProgress = Clock::now();
  };
  // Waits while paused; true when the play must leave its step (stop or seek).
  auto holdWhilePaused = [&] {
    if (!paused) return false;
    if (device) KCALL(SDL_PauseAudioDevice)(device, 1);
    int64_t at = now();
    state = kPlayStatePaused;
    while (paused && !stop && seekTargetUs < 0) Sleep(5);
    state = kPlayStatePlaying;
    baseUs = at;
    started = Clock::now();
    if (device) KCALL(SDL_PauseAudioDevice)(device, 0);
    return stop || seekTargetUs >= 0;
  };
  auto show = [&](AVFrame* f) {
    int64_t pts = f->best_effort_timestamp;
    AVStream* st = fmt->streams[video.stream];
    int64_t at = pts == AV_NOPTS_VALUE ? now() : KCALL(av_rescale_q)(pts, st->time_base, AVRational{1, 1000000});
    if (fmt->start_time != AV_NOPTS_VALUE) at -= fmt->start_time;
    if (at < skipUntilUs) return;
    // A picture whose time lies past the file's end (or, in a file of unknown length, a minute
    // ahead of the clock) has a damaged time: it is passed over rather than waited for.
    constexpr int64_t kEndSlackUs = 1000000, kMaxLeadUs = 60000000;
    if (durationUs > 0 ? at > durationUs + kEndSlackUs : at > now() + kMaxLeadUs) return;
    while (!stop && seekTargetUs < 0 && at > now()) {
      if (holdWhilePaused()) return;
      Sleep(2);
    }
    if (stop || seekTargetUs >= 0) return;
    // A picture of another size or format than the last one gets converters made for it.
    const PictureFormat from{f->width, f->height, f->format};
    if (f->width <= 0 || f->height <= 0 || f->format < 0) return;
    if (toSurface && !(toSurfaceFrom == from)) {
      KCALL(sws_freeContext)(toSurface);
      toSurface = nullptr;
    }
    if (sws && !(swsFrom == from)) {
      KCALL(sws_freeContext)(sws);
      sws = nullptr;
    }
    if (surface && fitted) {
      if (!toSurface) {
        toSurface = KCALL(sws_getContext)(f->width, f->height, AVPixelFormat(f->format), fitted->width, fitted->height,
                                          AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr);
        toSurfaceFrom = from;
      }
      if (toSurface && KCALL(av_frame_make_writable)(fitted) >= 0) {
        KCALL(sws_scale)(toSurface, f->data, f->linesize, 0, f->height, fitted->data, fitted->linesize);
        const size_t row = size_t(fitted->width);
        surfacePixels.resize(row * size_t(fitted->height));
        for (int y = 0; y < fitted->height; ++y)
          std::memcpy(&surfacePixels[size_t(y) * row], fitted->data[0] + size_t(y) * size_t(fitted->linesize[0]),
                      row * 4);
        surface->Publish(surfacePixels.data());
      }
    }
    if (texture && yuvReady) {
      if (!sws) {
        sws = KCALL(sws_getContext)(f->width, f->height, AVPixelFormat(f->format), yuv->width, yuv->height,
                                    AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr, nullptr, nullptr);
        swsFrom = from;
      }
      if (sws && KCALL(av_frame_make_writable)(yuv) >= 0) {
        KCALL(sws_scale)(sws, f->data, f->linesize, 0, f->height, yuv->data, yuv->linesize);
        KCALL(SDL_UpdateYUVTexture)(texture, nullptr, yuv->data[0], yuv->linesize[0], yuv->data[1], yuv->linesize[1],
                                    yuv->data[2], yuv->linesize[2]);
        KCALL(SDL_RenderCopy)(renderer, texture, nullptr, nullptr);
        KCALL(SDL_RenderPresent)(renderer);
      }
    }
    {
      std::lock_guard<std::mutex> g(lock);
      if (current) KCALL(av_frame_free)(&current);
      current = KCALL(av_frame_clone)(f);
    }
    report(std::max<int64_t>(at, 0));
  };
  auto queueSound = [&](AVFrame* f) {
    // A frame that names no sound format is a damaged one, passed over.
    if (f->nb_samples <= 0 || f->sample_rate <= 0 || f->ch_layout.nb_channels <= 0 || f->format < 0) return;
    if (!openDevice(f->sample_rate, f->ch_layout.nb_channels)) return;  // no sound device: no sound
    if (!converterFor(f)) {
      error = kPlayerErrorDecode;
      stop = true;
      return;
    }
    if (skipUntilUs >= 0 && f->best_effort_timestamp != AV_NOPTS_VALUE) {
      int64_t at =
          KCALL(av_rescale_q)(f->best_effort_timestamp, fmt->streams[audio.stream]->time_base, AVRational{1, 1000000});
      if (fmt->start_time != AV_NOPTS_VALUE) at -= fmt->start_time;
      if (at < skipUntilUs) return;
    }
    int outSamples = KCALL(swr_get_out_samples)(swr, f->nb_samples);
    if (outSamples <= 0) return;
    const size_t frameBytes = size_t(deviceChannels) * 2;
    std::vector<uint8_t> pcm(size_t(outSamples) * frameBytes);
    uint8_t* out[1] = {pcm.data()};
    int got = KCALL(swr_convert)(swr, out, outSamples, const_cast<const uint8_t**>(f->extended_data), f->nb_samples);
    if (got <= 0) return;
    const size_t bytes = std::min(size_t(got), size_t(outSamples)) * frameBytes;
    int volume = Bool("GetMute") ? 0 : Int("GetAudioVolume", 100);
    if (volume != 100) {
      auto* s = reinterpret_cast<int16_t*>(pcm.data());
      for (size_t i = 0; i < bytes / 2; ++i) s[i] = int16_t(std::clamp(int(s[i]) * volume / 100, -32768, 32767));
    }
    KCALL(SDL_QueueAudio)(device, pcm.data(), Uint32(bytes));
    // Sound runs at most half a second ahead.
    while (!stop && seekTargetUs < 0 && bytesPerSecond > 0 &&
           KCALL(SDL_GetQueuedAudioSize)(device) > Uint32(bytesPerSecond / 2)) {
      if (holdWhilePaused()) return;
      Sleep(5);
    }
    if (!video.ctx && Clock::now() - lastProgress > std::chrono::milliseconds(100)) report(now());
  };
  // Frames decoded and packets the decoders refused, so that a file of which nothing decodes ends
  // with an error rather than as a silent, empty play.
  int64_t decodedFrames = 0, refusedPackets = 0;
  auto drain = [&](Decoder& d) {
    while (!stop && seekTargetUs < 0) {
      const int got = KCALL(avcodec_receive_frame)(d.ctx, frame);
      if (got == AVERROR(EAGAIN) || got == AVERROR_EOF) break;
      if (got < 0) {
        // A damaged frame is passed over; anything else the decoder cannot go on from.
        if (got == AVERROR_INVALIDDATA) break;
        error = kPlayerErrorDecode;
        stop = true;
        break;
      }
      ++decodedFrames;
      if (&d == &video)
        show(frame);
      else
        queueSound(frame);
      KCALL(av_frame_unref)(frame);
    }
  };
  bool atEnd = !ok;
  while (!stop && !atEnd) {
    int64_t target = seekTargetUs.exchange(-1);
    if (target >= 0) {
      int64_t ts = target + (fmt->start_time != AV_NOPTS_VALUE ? fmt->start_time : 0);
      KCALL(avformat_seek_file)(fmt, -1, INT64_MIN, ts, ts, 0);
      for (Decoder* d : {&video, &audio})
        if (d->ctx) KCALL(avcodec_flush_buffers)(d->ctx);
      if (device) KCALL(SDL_ClearQueuedAudio)(device);
      baseUs = target;
      skipUntilUs = target;
      started = Clock::now();
      seeking = false;
      report(target);
    }
    if (holdWhilePaused()) continue;
    if (KCALL(av_read_frame)(fmt, packet) < 0) {
      for (Decoder* d : {&video, &audio}) {
        if (!d->ctx) continue;
        KCALL(avcodec_send_packet)(d->ctx, nullptr);
        drain(*d);
      }
      if (seekTargetUs >= 0) continue;
      // The end: the queued sound plays out first.
      while (!stop && seekTargetUs < 0 && device && KCALL(SDL_GetQueuedAudioSize)(device) > 0) {
        if (holdWhilePaused()) break;
        Sleep(5);
      }
      if (seekTargetUs >= 0) continue;
      atEnd = true;
      break;
    }
    Decoder* d = packet->stream_index == video.stream   ? &video
                 : packet->stream_index == audio.stream ? &audio
                                                        : nullptr;
    if (d) {
      const int sent = KCALL(avcodec_send_packet)(d->ctx, packet);
      if (sent >= 0 || sent == AVERROR(EAGAIN)) {
        drain(*d);
      } else if (sent == AVERROR_INVALIDDATA) {
        ++refusedPackets;  // a damaged packet: the play goes on with the next
      } else if (sent != AVERROR_EOF) {
        error = kPlayerErrorDecode;
        stop = true;
      }
    }
    KCALL(av_packet_unref)(packet);
  }
  if (ok && !error && decodedFrames == 0 && refusedPackets > 0) error = kPlayerErrorDecode;
  bool stopped = stop && !error;
  if (!stopped && ok && !error) report(durationUs);
  lastError = error;
  state = kPlayStateEnded;
  if (device) KCALL(SDL_CloseAudioDevice)(device);
  if (swr) KCALL(swr_free)(&swr);
  KCALL(av_channel_layout_uninit)(&swrLayout);
  if (sws) KCALL(sws_freeContext)(sws);
  if (toSurface) KCALL(sws_freeContext)(toSurface);
  if (fitted) KCALL(av_frame_free)(&fitted);
  if (surface) surface->MarkEnded();
  surface.reset();
  if (texture) KCALL(SDL_DestroyTexture)(texture);
  if (renderer) KCALL(SDL_DestroyRenderer)(renderer);
  if (window) KCALL(SDL_DestroyWindow)(window);
  KCALL(av_frame_free)(&yuv);
  KCALL(av_frame_free)(&frame);
  KCALL(av_packet_free)(&packet);
  if (fmt) KCALL(avformat_close_input)(&fmt);
  if (event) event(stopped ? kPlayerEventStopped : kPlayerEventEnded, owner);
}
