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

#include "ReUse/HulFFMpeg/PictureColours.h"
#include "ReUse/HulFFMpeg/PictureTurn.h"
#include "ReUse/VideoSurface/VideoSurface.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/display.h>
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

std::unique_ptr<videosurface::Writer> MakeWindowSurface(int windowId, int width, int height) {
  auto surface = std::make_unique<videosurface::Writer>();
  if (!surface->Create(videosurface::SurfaceName(getpid(), windowId), std::min(width, videosurface::kMaxSide),
                       std::min(height, videosurface::kMaxSide)))
    return nullptr;
  return surface;
}

void KestrumPlayer::Join() {
  stop = true;
  if (thread.joinable()) thread.join();
}

namespace {

// The picture converters and the picture format and colours each was made for.
struct PictureFormat {
  int width = 0, height = 0, format = -1;
  PictureColours colours;
  bool operator==(const PictureFormat&) const = default;
};

// A converter of pictures of the frame's size and format into w x h pictures of `to`, reading them in
// the colours given (those the pictures declare); null when it cannot be made.
SwsContext* PictureConverter(const AVFrame* f, const PictureColours& colours, int w, int h, AVPixelFormat to) {
  SwsContext* c = KCALL(sws_getContext)(f->width, f->height, AVPixelFormat(f->format), w, h, to, SWS_BILINEAR, nullptr,
                                        nullptr, nullptr);
  const ScalerColourCalls calls{KCALL(sws_getColorspaceDetails), KCALL(sws_setColorspaceDetails),
                                KCALL(sws_getCoefficients)};
  if (c && !SetScalerColours(c, colours, {}, calls)) {
    KCALL(sws_freeContext)(c);
    c = nullptr;
  }
  return c;
}

// One play of one file, from its opening to its end: the decoders, the sound device, the picture
// outputs and the clock. The player's own fields carry the commands in (stop, pause, seek) and the
// state out.
class PlaySession {
 public:
  explicit PlaySession(KestrumPlayer& player) : p_(player) {}
  ~PlaySession();
  void Play();

 private:
  bool Open();
  bool OpenDevice(int rate, int channels);
  bool ConverterFor(AVFrame* f);
  void ReadDisplayMatrix();
  void ReadShownSize();
  void OpenPictureOutputs();
  void OpenHostSurface(int w, int h);
  void AllocatePictures();
  int64_t Now() const;
  void Report(int64_t positionUs);
  // The time the sound has come to, short of the length the file tells (the end reports that).
  void ReportSoundTime();
  bool HoldWhilePaused();
  bool WaitForPictureTime(int64_t at);
  int64_t PictureTime(AVFrame* f);
  void ToHostSurface(AVFrame* f, const PictureFormat& from);
  void ToOwnWindow(AVFrame* f, const PictureFormat& from);
  void KeepCurrent(AVFrame* f);
  void Show(AVFrame* f);
  void QueueSound(AVFrame* f);
  void Drain(Decoder& d);
  void SeekTo(int64_t target);
  bool PlayOutEnd();
  void DecodePacket();
  void Close();

  KestrumPlayer& p_;
  AVFormatContext* fmt_ = nullptr;
  Decoder video_, audio_;
  SDL_AudioDeviceID device_ = 0;
  int deviceRate_ = 0, deviceChannels_ = 0;
  int bytesPerSecond_ = 0;
  // The sound converter and the format it was made for: a stream whose sound format changes (a
  // damaged file can) gets a converter made for the new one.
  SwrContext* swr_ = nullptr;
  int swrRate_ = 0, swrFormat_ = -1;
  AVChannelLayout swrLayout_{};
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  SwsContext* sws_ = nullptr;
  // The host window's picture surface, with the picture fitted whole in it at its shown proportions
  // (the surface takes pictures of that size).
  std::unique_ptr<videosurface::Writer> surface_;
  SwsContext* toSurface_ = nullptr;
  AVFrame* fitted_ = nullptr;
  videosurface::Placement onSurface_;
  std::vector<uint32_t> surfacePixels_;
  // How the pictures are turned to be shown, from the display matrix of the picture stream (a
  // phone's upright recording is stored lying down); the matrix itself goes with the frame kept
  // for the host.
  PictureTurn turn_;
  int32_t matrix_[9] = {};
  bool hasMatrix_ = false;
  AVPacket* packet_ = nullptr;
  AVFrame* frame_ = nullptr;
  // The picture for the own window's texture, in 32 bits.
  AVFrame* windowPicture_ = nullptr;
  bool windowPictureReady_ = false;
  PictureFormat swsFrom_, toSurfaceFrom_;
  // The play ends with an error: what cannot be opened or decoded is never guessed at.
  int32_t error_ = 0;
  // The clock: microseconds of the file at `baseUs_` plus the time played since `started_`.
  Clock::time_point started_ = Clock::now();
  int64_t baseUs_ = 0;
  int64_t skipUntilUs_ = -1;    // after a seek: what lies before the target is decoded, not played
  int64_t lastPictureUs_ = -1;  // the time of the last picture decoded; -1: none since the start or a seek
  int64_t reportedUs_ = -1;     // the furthest time reported since the start or the last move
  Clock::time_point lastProgress_ = Clock::now() - std::chrono::seconds(1);
  // Frames decoded and packets the decoders refused, so that a file of which nothing decodes ends
  // with an error rather than as a silent, empty play.
  int64_t decodedFrames_ = 0, refusedPackets_ = 0;
};

// The file and its decoders (those the host did not disable); false when it cannot be played.
bool PlaySession::Open() {
  bool ok = KCALL(avformat_open_input)(&fmt_, p_.path.c_str(), nullptr, nullptr) >= 0 &&
            KCALL(avformat_find_stream_info)(fmt_, nullptr) >= 0;
  if (!ok) {
    error_ = kPlayerErrorOpen;
    return false;
  }
  p_.durationUs = fmt_->duration > 0 ? fmt_->duration : 0;
  if (!p_.Bool("GetDisableVideo"))
    video_.Open(fmt_, KCALL(av_find_best_stream)(fmt_, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0));
  if (!p_.Bool("GetDisableAudio"))
    audio_.Open(fmt_, KCALL(av_find_best_stream)(fmt_, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0));
  if (!video_.ctx && !audio_.ctx) {
    error_ = kPlayerErrorDecode;
    return false;
  }
  if (video_.ctx) ReadDisplayMatrix();
  return true;
}

// The picture's size as it is shown: its samples' proportions (the stream's sample aspect ratio,
// else the decoder's) and its turn.
void PlaySession::ReadShownSize() {
  AVStream* st = fmt_->streams[video_.stream];
  auto guess = KCALL(av_guess_sample_aspect_ratio);
  const AVRational sar = guess ? guess(fmt_, st, nullptr) : video_.ctx->sample_aspect_ratio;
  int w = 0, h = 0;
  ShownPictureSize(video_.ctx->width, video_.ctx->height, sar.num, sar.den, turn_, &w, &h);
  p_.frameWidth = w;
  p_.frameHeight = h;
}

void PlaySession::ReadDisplayMatrix() {
  auto sideData = KCALL(av_stream_get_side_data);
  auto angleOf = KCALL(av_display_rotation_get);
  size_t size = 0;
  const uint8_t* data =
      sideData && angleOf ? sideData(fmt_->streams[video_.stream], AV_PKT_DATA_DISPLAYMATRIX, &size) : nullptr;
  if (!data || size < sizeof matrix_) return;
  std::memcpy(matrix_, data, sizeof matrix_);
  hasMatrix_ = true;
  turn_ = PictureTurnOfMatrix(matrix_, angleOf(matrix_));
}

// The sound device, opened for the first sound format the play meets (16-bit, at most two
// channels); false when there is none to be had.
bool PlaySession::OpenDevice(int rate, int channels) {
  if (device_) return true;
  if (rate <= 0 || rate > 768000 || channels <= 0) return false;
  SDL_AudioSpec want{}, have{};
  want.freq = rate;
  want.format = AUDIO_S16SYS;
  want.channels = Uint8(std::min(channels, 2));
  want.samples = 1024;
  auto open = KCALL(SDL_OpenAudioDevice);  // no sound without the host's SDL
  device_ = open ? open(nullptr, 0, &want, &have, 0) : 0;
  if (!device_) return false;
  if (have.freq <= 0 || have.channels <= 0 || have.channels > 2) {
    KCALL(SDL_CloseAudioDevice)(device_);
    device_ = 0;
    return false;
  }
  deviceRate_ = have.freq;
  deviceChannels_ = have.channels;
  bytesPerSecond_ = deviceRate_ * deviceChannels_ * 2;
  KCALL(SDL_PauseAudioDevice)(device_, 0);
  return true;
}

// Makes the converter for the frame's sound format when it has none for it yet; false when the
// format cannot be converted.
bool PlaySession::ConverterFor(AVFrame* f) {
  const bool same = swr_ && f->sample_rate == swrRate_ && f->format == swrFormat_ &&
                    KCALL(av_channel_layout_compare)(&f->ch_layout, &swrLayout_) == 0;
  if (same) return true;
  if (swr_) KCALL(swr_free)(&swr_);
  KCALL(av_channel_layout_uninit)(&swrLayout_);
  swrRate_ = 0;
  swrFormat_ = -1;
  if (f->sample_rate <= 0 || f->ch_layout.nb_channels <= 0 || f->format < 0 || f->nb_samples < 0) return false;
  AVChannelLayout out{};
  KCALL(av_channel_layout_default)(&out, deviceChannels_);
  if (KCALL(swr_alloc_set_opts2)(&swr_, &out, AV_SAMPLE_FMT_S16, deviceRate_, &f->ch_layout, AVSampleFormat(f->format),
                                 f->sample_rate, 0, nullptr) < 0 ||
      KCALL(swr_init)(swr_) < 0) {
    if (swr_) KCALL(swr_free)(&swr_);
    return false;
  }
  swrRate_ = f->sample_rate;
  swrFormat_ = f->format;
  KCALL(av_channel_layout_copy)(&swrLayout_, &f->ch_layout);
  return true;
}

// The host window's picture surface (the one the start made, else one of the picture's size), with
// a picture to fit the frames into: the shown picture whole in the surface, at its proportions; none
// when either cannot be made.
void PlaySession::OpenHostSurface(int w, int h) {
  if (!surface_) surface_ = MakeWindowSurface(p_.windowId, w, h);
  if (surface_ && (fitted_ = KCALL(av_frame_alloc)()) != nullptr) {
    // The picture is scaled to the fitted size before its turn, then turned onto the surface.
    onSurface_ = videosurface::FitInto(surface_->Width(), surface_->Height(), p_.frameWidth, p_.frameHeight);
    fitted_->format = AV_PIX_FMT_BGRA;
    fitted_->width = turn_.SwapsSides() ? onSurface_.height : onSurface_.width;
    fitted_->height = turn_.SwapsSides() ? onSurface_.width : onSurface_.height;
    if (KCALL(av_frame_get_buffer)(fitted_, 0) < 0) KCALL(av_frame_free)(&fitted_);
  }
  if (!fitted_ && surface_) {
    surface_->MarkEnded();
    surface_.reset();
  }
}

// Where pictures go: the host's window when it named one, else an SDL window of their own.
void PlaySession::OpenPictureOutputs() {
  ReadShownSize();
  int w = p_.areaWidth > 0 ? p_.areaWidth : p_.frameWidth.load(),
      h = p_.areaHeight > 0 ? p_.areaHeight : p_.frameHeight.load();
  if (p_.windowId >= 0) OpenHostSurface(w, h);
  auto create = KCALL(SDL_CreateWindow);  // no pictures shown without the host's SDL
  window_ = create && !surface_ ? create("Lumivo", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, w, h, 0) : nullptr;
  if (window_) renderer_ = KCALL(SDL_CreateRenderer)(window_, -1, SDL_RENDERER_SOFTWARE);
  if (renderer_)
    texture_ = KCALL(SDL_CreateTexture)(renderer_, SDL_PIXELFORMAT_BGRA32, SDL_TEXTUREACCESS_STREAMING,
                                        video_.ctx->width, video_.ctx->height);
}

void PlaySession::AllocatePictures() {
  packet_ = KCALL(av_packet_alloc)();
  frame_ = KCALL(av_frame_alloc)();
  windowPicture_ = KCALL(av_frame_alloc)();
  if (windowPicture_ && video_.ctx && video_.ctx->width > 0 && video_.ctx->height > 0) {
    windowPicture_->format = AV_PIX_FMT_BGRA;
    windowPicture_->width = video_.ctx->width;
    windowPicture_->height = video_.ctx->height;
    windowPictureReady_ = KCALL(av_frame_get_buffer)(windowPicture_, 0) >= 0;
  }
}

int64_t PlaySession::Now() const {
  return baseUs_ + std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - started_).count();
}

// Reports the play's time to the host. Pictures and sound both report it, so a late picture may
// come after the sound has told a later time: the time reported never goes back, but by a move.
void PlaySession::Report(int64_t positionUs) {
  positionUs = std::max(positionUs, reportedUs_);
  reportedUs_ = positionUs;
  p_.positionUs = positionUs;
  if (p_.progress) p_.progress(p_.durationUs, positionUs, p_.owner);
  lastProgress_ = Clock::now();
}

// Waits while paused; true when the play must leave its step (stop or seek).
bool PlaySession::HoldWhilePaused() {
  if (!p_.paused) return false;
  if (device_) KCALL(SDL_PauseAudioDevice)(device_, 1);
  int64_t at = Now();
  p_.state = kPlayStatePaused;
  while (p_.paused && !p_.stop && p_.seekTargetUs < 0) Sleep(5);
  p_.state = kPlayStatePlaying;
  baseUs_ = at;
  started_ = Clock::now();
  if (device_) KCALL(SDL_PauseAudioDevice)(device_, 0);
  return p_.stop || p_.seekTargetUs >= 0;
}

// Waits for a picture's time; false when the picture is not to be shown (stop, seek, pause left).
bool PlaySession::WaitForPictureTime(int64_t at) {
  while (!p_.stop && p_.seekTargetUs < 0 && at > Now()) {
    if (HoldWhilePaused()) return false;
    Sleep(2);
  }
  return !(p_.stop || p_.seekTargetUs >= 0);
}

void PlaySession::ToHostSurface(AVFrame* f, const PictureFormat& from) {
  if (!toSurface_) {
    toSurface_ = PictureConverter(f, from.colours, fitted_->width, fitted_->height, AV_PIX_FMT_BGRA);
    toSurfaceFrom_ = from;
  }
  if (!toSurface_ || KCALL(av_frame_make_writable)(fitted_) < 0) return;
  KCALL(sws_scale)(toSurface_, f->data, f->linesize, 0, f->height, fitted_->data, fitted_->linesize);
  const size_t row = size_t(onSurface_.width);
  surfacePixels_.resize(row * size_t(onSurface_.height));
  if (turn_.IsNone()) {
    for (int y = 0; y < fitted_->height; ++y)
      std::memcpy(&surfacePixels_[size_t(y) * row], fitted_->data[0] + size_t(y) * size_t(fitted_->linesize[0]),
                  row * 4);
  } else {
    TurnPixels(fitted_->data[0], fitted_->linesize[0], fitted_->width, fitted_->height, turn_,
               reinterpret_cast<uint8_t*>(surfacePixels_.data()), int(row * 4));
  }
  surface_->Publish(surfacePixels_.data(), onSurface_.width, onSurface_.height);
}

void PlaySession::ToOwnWindow(AVFrame* f, const PictureFormat& from) {
  if (!sws_) {
    sws_ = PictureConverter(f, from.colours, windowPicture_->width, windowPicture_->height, AV_PIX_FMT_BGRA);
    swsFrom_ = from;
  }
  if (!sws_ || KCALL(av_frame_make_writable)(windowPicture_) < 0) return;
  KCALL(sws_scale)(sws_, f->data, f->linesize, 0, f->height, windowPicture_->data, windowPicture_->linesize);
  KCALL(SDL_UpdateTexture)(texture_, nullptr, windowPicture_->data[0], windowPicture_->linesize[0]);
  // The shown picture whole in the window, at its proportions, on black: the stored picture is drawn
  // mirrored and turned about the middle of that place, at its own proportions before the turn.
  int ww = 0, wh = 0;
  KCALL(SDL_GetRendererOutputSize)(renderer_, &ww, &wh);
  const videosurface::Placement shown = videosurface::FitInto(ww, wh, p_.frameWidth, p_.frameHeight);
  const int cx = shown.x + shown.width / 2, cy = shown.y + shown.height / 2;
  const SDL_Rect to = turn_.SwapsSides()
                          ? SDL_Rect{cx - shown.height / 2, cy - shown.width / 2, shown.height, shown.width}
                          : SDL_Rect{shown.x, shown.y, shown.width, shown.height};
  KCALL(SDL_SetRenderDrawColor)(renderer_, 0, 0, 0, 255);
  KCALL(SDL_RenderClear)(renderer_);
  KCALL(SDL_RenderCopyEx)(renderer_, texture_, nullptr, &to, turn_.ClockwiseDegrees(), nullptr,
                          turn_.Mirrored() ? SDL_FLIP_HORIZONTAL : SDL_FLIP_NONE);
  KCALL(SDL_RenderPresent)(renderer_);
}

// Keeps the picture shown as the host's current frame, with the stream's display matrix, so that
// the host shows a copy of it turned as the play shows it.
void PlaySession::KeepCurrent(AVFrame* f) {
  AVFrame* copy = KCALL(av_frame_clone)(f);
  if (copy && hasMatrix_) {
    KCALL(av_frame_remove_side_data)(copy, AV_FRAME_DATA_DISPLAYMATRIX);
    if (AVFrameSideData* side = KCALL(av_frame_new_side_data)(copy, AV_FRAME_DATA_DISPLAYMATRIX, sizeof matrix_))
      std::memcpy(side->data, matrix_, sizeof matrix_);
  }
  std::lock_guard<std::mutex> g(p_.lock);
  if (p_.current) KCALL(av_frame_free)(&p_.current);
  p_.current = copy;
}

// The time of a picture: its own, else (a bare stream tells none) a frame's length after the
// picture before it, so that such a stream plays at its frame rate rather than all at once.
int64_t PlaySession::PictureTime(AVFrame* f) {
  AVStream* st = fmt_->streams[video_.stream];
  const int64_t pts = f->best_effort_timestamp;
  int64_t at;
  if (pts != AV_NOPTS_VALUE) {
    at = KCALL(av_rescale_q)(pts, st->time_base, AVRational{1, 1000000});
    if (fmt_->start_time != AV_NOPTS_VALUE) at -= fmt_->start_time;
  } else if (lastPictureUs_ >= 0) {
    const AVRational rate = KCALL(av_guess_frame_rate)(fmt_, st, f);
    constexpr int64_t kFallbackFrameUs = 40000;
    int64_t frameUs = rate.num > 0 && rate.den > 0 ? int64_t(1000000) * rate.den / rate.num : kFallbackFrameUs;
    if (frameUs <= 0 || frameUs > 1000000) frameUs = kFallbackFrameUs;
    at = lastPictureUs_ + frameUs;
  } else {
    at = baseUs_;  // the first picture since the start or a move
  }
  lastPictureUs_ = at;
  return at;
}

void PlaySession::Show(AVFrame* f) {
  const int64_t at = PictureTime(f);
  if (at < skipUntilUs_) return;
  // A picture whose time lies past the file's end (or, in a file of unknown length, a minute
  // ahead of the clock) has a damaged time: it is passed over rather than waited for.
  constexpr int64_t kEndSlackUs = 1000000, kMaxLeadUs = 60000000;
  if (p_.durationUs > 0 ? at > p_.durationUs + kEndSlackUs : at > Now() + kMaxLeadUs) return;
  if (!WaitForPictureTime(at)) return;
  // A picture of another size, format or colours than the last one gets converters made for it.
  const PictureFormat from{f->width, f->height, f->format, DeclaredColours(f, video_.ctx)};
  if (f->width <= 0 || f->height <= 0 || f->format < 0) return;
  if (toSurface_ && !(toSurfaceFrom_ == from)) {
    KCALL(sws_freeContext)(toSurface_);
    toSurface_ = nullptr;
  }
  if (sws_ && !(swsFrom_ == from)) {
    KCALL(sws_freeContext)(sws_);
    sws_ = nullptr;
  }
  if (surface_ && fitted_) ToHostSurface(f, from);
  if (texture_ && windowPictureReady_) ToOwnWindow(f, from);
  KeepCurrent(f);
  Report(std::max<int64_t>(at, 0));
}

void PlaySession::QueueSound(AVFrame* f) {
  // A frame that names no sound format is a damaged one, passed over.
  if (f->nb_samples <= 0 || f->sample_rate <= 0 || f->ch_layout.nb_channels <= 0 || f->format < 0) return;
  if (!OpenDevice(f->sample_rate, f->ch_layout.nb_channels)) return;  // no sound device: no sound
  if (!ConverterFor(f)) {
    error_ = kPlayerErrorDecode;
    p_.stop = true;
    return;
  }
  if (skipUntilUs_ >= 0 && f->best_effort_timestamp != AV_NOPTS_VALUE) {
    int64_t at =
        KCALL(av_rescale_q)(f->best_effort_timestamp, fmt_->streams[audio_.stream]->time_base, AVRational{1, 1000000});
    if (fmt_->start_time != AV_NOPTS_VALUE) at -= fmt_->start_time;
    if (at < skipUntilUs_) return;
  }
  int outSamples = KCALL(swr_get_out_samples)(swr_, f->nb_samples);
  if (outSamples <= 0) return;
  const size_t frameBytes = size_t(deviceChannels_) * 2;
  std::vector<uint8_t> pcm(size_t(outSamples) * frameBytes);
  uint8_t* out[1] = {pcm.data()};
  int got = KCALL(swr_convert)(swr_, out, outSamples, const_cast<const uint8_t**>(f->extended_data), f->nb_samples);
  if (got <= 0) return;
  const size_t bytes = std::min(size_t(got), size_t(outSamples)) * frameBytes;
  int volume = p_.Bool("GetMute") ? 0 : p_.Int("GetAudioVolume", 100);
  if (volume != 100) {
    auto* s = reinterpret_cast<int16_t*>(pcm.data());
    for (size_t i = 0; i < bytes / 2; ++i) s[i] = int16_t(std::clamp(int(s[i]) * volume / 100, -32768, 32767));
  }
  KCALL(SDL_QueueAudio)(device_, pcm.data(), Uint32(bytes));
  // Sound runs at most half a second ahead.
  while (!p_.stop && p_.seekTargetUs < 0 && bytesPerSecond_ > 0 &&
         KCALL(SDL_GetQueuedAudioSize)(device_) > Uint32(bytesPerSecond_ / 2)) {
    if (HoldWhilePaused()) return;
    Sleep(5);
  }
  // The sound reports the time whenever no picture has for a while: in a file of sound alone, and
  // once a file's pictures have ended while its sound plays on. It stays short of the length the
  // file tells: the end itself is reported when the play has come to it (a host stops a play whose
  // time has reached its length).
  if (Clock::now() - lastProgress_ > std::chrono::milliseconds(100)) ReportSoundTime();
}

void PlaySession::ReportSoundTime() { Report(p_.durationUs > 0 ? std::min(Now(), p_.durationUs - 1000) : Now()); }

// Takes every frame the decoder has ready to the screen or the sound device.
void PlaySession::Drain(Decoder& d) {
  while (!p_.stop && p_.seekTargetUs < 0) {
    const int got = KCALL(avcodec_receive_frame)(d.ctx, frame_);
    if (got == AVERROR(EAGAIN) || got == AVERROR_EOF) break;
    if (got < 0) {
      // A damaged frame is passed over; anything else the decoder cannot go on from.
      if (got == AVERROR_INVALIDDATA) break;
      error_ = kPlayerErrorDecode;
      p_.stop = true;
      break;
    }
    ++decodedFrames_;
    if (&d == &video_)
      Show(frame_);
    else
      QueueSound(frame_);
    KCALL(av_frame_unref)(frame_);
  }
}

void PlaySession::SeekTo(int64_t target) {
  int64_t ts = target + (fmt_->start_time != AV_NOPTS_VALUE ? fmt_->start_time : 0);
  KCALL(avformat_seek_file)(fmt_, -1, INT64_MIN, ts, ts, 0);
  for (Decoder* d : {&video_, &audio_})
    if (d->ctx) KCALL(avcodec_flush_buffers)(d->ctx);
  if (device_) KCALL(SDL_ClearQueuedAudio)(device_);
  baseUs_ = target;
  skipUntilUs_ = target;
  lastPictureUs_ = -1;
  started_ = Clock::now();
  p_.seeking = false;
  reportedUs_ = -1;
  Report(target);
}

// At the end of the file: the decoders give what they hold, the queued sound plays out. False
// when a seek came meanwhile and the play goes on.
bool PlaySession::PlayOutEnd() {
  for (Decoder* d : {&video_, &audio_}) {
    if (!d->ctx) continue;
    KCALL(avcodec_send_packet)(d->ctx, nullptr);
    Drain(*d);
  }
  if (p_.seekTargetUs >= 0) return false;
  // The sound decoded last runs up to half a second ahead: its time goes on being reported while
  // it plays out, once more when it has (the end's own report, the length, comes after).
  bool playedOut = false;
  while (!p_.stop && p_.seekTargetUs < 0 && device_) {
    if (KCALL(SDL_GetQueuedAudioSize)(device_) == 0) {
      playedOut = true;
      break;
    }
    if (HoldWhilePaused()) break;
    if (Clock::now() - lastProgress_ > std::chrono::milliseconds(100)) ReportSoundTime();
    Sleep(5);
  }
  if (playedOut && !p_.stop && p_.seekTargetUs < 0 && !p_.paused) ReportSoundTime();
  return p_.seekTargetUs < 0;
}

// Gives the packet read to its decoder and plays what comes out.
void PlaySession::DecodePacket() {
  Decoder* d = packet_->stream_index == video_.stream   ? &video_
               : packet_->stream_index == audio_.stream ? &audio_
                                                        : nullptr;
  if (!d) return;
  const int sent = KCALL(avcodec_send_packet)(d->ctx, packet_);
  if (sent >= 0 || sent == AVERROR(EAGAIN)) {
    Drain(*d);
  } else if (sent == AVERROR_INVALIDDATA) {
    ++refusedPackets_;  // a damaged packet: the play goes on with the next
  } else if (sent != AVERROR_EOF) {
    error_ = kPlayerErrorDecode;
    p_.stop = true;
  }
}

void PlaySession::Play() {
  p_.lastError = 0;
  // The surface the start made for the host's window; it is told the end with the play's.
  surface_ = std::move(p_.surface);
  bool ok = Open();
  if (ok && audio_.ctx) OpenDevice(audio_.ctx->sample_rate, audio_.ctx->ch_layout.nb_channels);
  if (ok && video_.ctx) OpenPictureOutputs();
  AllocatePictures();
  p_.state = ok ? kPlayStatePlaying : kPlayStateEnded;
  started_ = Clock::now();
  lastProgress_ = Clock::now() - std::chrono::seconds(1);
  bool atEnd = !ok;
  while (!p_.stop && !atEnd) {
    int64_t target = p_.seekTargetUs.exchange(-1);
    if (target >= 0) SeekTo(target);
    if (HoldWhilePaused()) continue;
    if (KCALL(av_read_frame)(fmt_, packet_) < 0) {
      atEnd = PlayOutEnd();
      continue;
    }
    DecodePacket();
    KCALL(av_packet_unref)(packet_);
  }
  if (ok && !error_ && decodedFrames_ == 0 && refusedPackets_ > 0) error_ = kPlayerErrorDecode;
  bool stopped = p_.stop && !error_;
  // At the end the time stands at the file's length, or where the play came in a file whose length
  // is not known.
  if (!stopped && ok && !error_) Report(p_.durationUs > 0 ? p_.durationUs.load() : p_.positionUs.load());
  p_.lastError = error_;
  p_.state = kPlayStateEnded;
  Close();
  if (p_.event) p_.event(stopped ? kPlayerEventStopped : kPlayerEventEnded, p_.owner);
}

void PlaySession::Close() {
  if (device_) KCALL(SDL_CloseAudioDevice)(device_);
  device_ = 0;
  if (swr_) KCALL(swr_free)(&swr_);
  KCALL(av_channel_layout_uninit)(&swrLayout_);
  if (sws_) KCALL(sws_freeContext)(sws_);
  sws_ = nullptr;
  if (toSurface_) KCALL(sws_freeContext)(toSurface_);
  toSurface_ = nullptr;
  if (fitted_) KCALL(av_frame_free)(&fitted_);
  if (surface_) surface_->MarkEnded();
  surface_.reset();
  if (texture_) KCALL(SDL_DestroyTexture)(texture_);
  texture_ = nullptr;
  if (renderer_) KCALL(SDL_DestroyRenderer)(renderer_);
  renderer_ = nullptr;
  if (window_) KCALL(SDL_DestroyWindow)(window_);
  window_ = nullptr;
  if (windowPicture_) KCALL(av_frame_free)(&windowPicture_);
  if (frame_) KCALL(av_frame_free)(&frame_);
  if (packet_) KCALL(av_packet_free)(&packet_);
  if (fmt_) KCALL(avformat_close_input)(&fmt_);
}

PlaySession::~PlaySession() { Close(); }

}  // namespace

void KestrumPlayer::Run() {
  PlaySession session(*this);
  session.Play();
}
