// FFmpeg demuxing, decoding and resampling behind CAudioFileDecoder.
#include "platform/mm/AudioFileDecoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <cstring>
#include <vector>

struct CAudioFileDecoder::State {
  AVFormatContext* format = nullptr;
  AVCodecContext* codec = nullptr;
  SwrContext* swr = nullptr;
  // What the resampler takes: a stream may change its channels, rate or sample format on the way
  // (a damaged or joined file), and each change needs a resampler of its own.
  AVChannelLayout inLayout{};
  AVSampleFormat inFormat = AV_SAMPLE_FMT_NONE;
  int inRate = 0;
  AVPacket* packet = nullptr;
  AVFrame* frame = nullptr;
  int stream = -1;
  bool inputDone = false;        // no more packets
  bool decoderDone = false;      // decoder drained
  bool swrDone = false;          // resampler drained
  std::vector<int16_t> pending;  // converted samples not yet read
  size_t pendingRead = 0;        // samples of pending already handed out

  ~State() {
    av_frame_free(&frame);
    av_packet_free(&packet);
    swr_free(&swr);
    av_channel_layout_uninit(&inLayout);
    avcodec_free_context(&codec);
    avformat_close_input(&format);
  }
};

namespace {

// The layout of a channel count or layout as the resampler takes it (a default order for an
// unspecified one); false for one without channels.
bool UsableLayout(const AVChannelLayout& given, AVChannelLayout* out) {
  if (given.nb_channels <= 0) return false;
  if (given.order == AV_CHANNEL_ORDER_UNSPEC) {
    av_channel_layout_default(out, given.nb_channels);
    return true;
  }
  return av_channel_layout_copy(out, &given) >= 0;
}

// (Re)makes the resampler from the input format to 16-bit samples at the output rate and count.
bool MakeResampler(SwrContext** swr, AVChannelLayout* inLayout, AVSampleFormat* inFormat, int* inRate,
                   const AVChannelLayout& layout, AVSampleFormat format, int rate, int outRate, int outChannels) {
  swr_free(swr);
  av_channel_layout_uninit(inLayout);
  *inFormat = AV_SAMPLE_FMT_NONE;
  *inRate = 0;
  if (rate <= 0 || format == AV_SAMPLE_FMT_NONE || !UsableLayout(layout, inLayout)) return false;
  AVChannelLayout outLayout;
  av_channel_layout_default(&outLayout, outChannels);
  const int made = swr_alloc_set_opts2(swr, &outLayout, AV_SAMPLE_FMT_S16, outRate, inLayout, format, rate, 0, nullptr);
  av_channel_layout_uninit(&outLayout);
  if (made < 0 || swr_init(*swr) < 0) {
    swr_free(swr);
    return false;
  }
  *inFormat = format;
  *inRate = rate;
  return true;
}

}  // namespace

CAudioFileDecoder::CAudioFileDecoder() = default;
CAudioFileDecoder::~CAudioFileDecoder() = default;

bool CAudioFileDecoder::IsOpen() const { return state_ != nullptr; }

void CAudioFileDecoder::Close() {
  state_.reset();
  rate_ = channels_ = 0;
  durationMs_ = -1;
}

bool CAudioFileDecoder::Open(const char* path, int rate, int channels) {
  Close();
  if (!path || !*path) return false;
  auto s = std::make_unique<State>();
  if (avformat_open_input(&s->format, path, nullptr, nullptr) < 0) return false;
  if (avformat_find_stream_info(s->format, nullptr) < 0) return false;
  const AVCodec* decoder = nullptr;
  s->stream = av_find_best_stream(s->format, AVMEDIA_TYPE_AUDIO, -1, -1, &decoder, 0);
  if (s->stream < 0 || !decoder) return false;
  s->codec = avcodec_alloc_context3(decoder);
  if (!s->codec) return false;
  if (avcodec_parameters_to_context(s->codec, s->format->streams[s->stream]->codecpar) < 0) return false;
  if (avcodec_open2(s->codec, decoder, nullptr) < 0) return false;
  if (s->codec->sample_rate <= 0 || s->codec->ch_layout.nb_channels <= 0) return false;

  int outRate = rate > 0 ? rate : s->codec->sample_rate;
  int outChannels = channels > 0 ? channels : s->codec->ch_layout.nb_channels;
  if (outChannels > 8) outChannels = 2;
  outRate = std::clamp(outRate, 1000, 384000);

  if (!MakeResampler(&s->swr, &s->inLayout, &s->inFormat, &s->inRate, s->codec->ch_layout, s->codec->sample_fmt,
                     s->codec->sample_rate, outRate, outChannels))
    return false;
  s->packet = av_packet_alloc();
  s->frame = av_frame_alloc();
  if (!s->packet || !s->frame) return false;

  durationMs_ = s->format->duration > 0 ? s->format->duration / (AV_TIME_BASE / 1000) : -1;
  path_ = path;
  askedRate_ = rate;
  askedChannels_ = channels;
  rate_ = outRate;
  channels_ = outChannels;
  state_ = std::move(s);
  return true;
}

// Decodes until at least wantedFrames frames wait in `pending` or the stream has ended.
bool CAudioFileDecoder::Fill(int wantedFrames) {
  State& s = *state_;
  const size_t wanted = static_cast<size_t>(wantedFrames) * static_cast<size_t>(channels_);
  auto convert = [&](const uint8_t** input, int inSamples) {
    const int room = swr_get_out_samples(s.swr, inSamples);
    if (room <= 0) return 0;
    const size_t old = s.pending.size();
    s.pending.resize(old + static_cast<size_t>(room) * static_cast<size_t>(channels_));
    uint8_t* outPlane = reinterpret_cast<uint8_t*>(s.pending.data() + old);
    const int got = swr_convert(s.swr, &outPlane, room, input, inSamples);
    s.pending.resize(old + static_cast<size_t>(std::max(got, 0)) * static_cast<size_t>(channels_));
    return got;
  };
  while (s.pending.size() - s.pendingRead < wanted && !s.swrDone) {
    if (s.decoderDone) {
      if (!s.swr || convert(nullptr, 0) <= 0) s.swrDone = true;
      continue;
    }
    const int r = avcodec_receive_frame(s.codec, s.frame);
    if (r == 0) {
      const AVSampleFormat format = AVSampleFormat(s.frame->format);
      const bool sameInput = format == s.inFormat && s.frame->sample_rate == s.inRate &&
                             (s.frame->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC
                                  ? s.frame->ch_layout.nb_channels == s.inLayout.nb_channels
                                  : av_channel_layout_compare(&s.frame->ch_layout, &s.inLayout) == 0);
      // A frame of another format gets a resampler of its own, once the old one has given what it
      // holds; a frame that cannot be converted ends the stream.
      if (!sameInput) {
        if (s.swr) convert(nullptr, 0);
        if (!MakeResampler(&s.swr, &s.inLayout, &s.inFormat, &s.inRate, s.frame->ch_layout, format,
                           s.frame->sample_rate, rate_, channels_)) {
          s.decoderDone = s.swrDone = true;
          av_frame_unref(s.frame);
          continue;
        }
      }
      convert(const_cast<const uint8_t**>(s.frame->extended_data), s.frame->nb_samples);
      av_frame_unref(s.frame);
      continue;
    }
    if (r == AVERROR_EOF) {
      s.decoderDone = true;
      continue;
    }
    if (r != AVERROR(EAGAIN)) {  // a damaged stream ends here
      s.decoderDone = true;
      continue;
    }
    if (s.inputDone) {
      avcodec_send_packet(s.codec, nullptr);
      continue;
    }
    const int read = av_read_frame(s.format, s.packet);
    if (read < 0) {
      s.inputDone = true;
      avcodec_send_packet(s.codec, nullptr);
      continue;
    }
    if (s.packet->stream_index == s.stream) {
      const int sent = avcodec_send_packet(s.codec, s.packet);
      (void)sent;  // a packet the decoder refuses is skipped
    }
    av_packet_unref(s.packet);
  }
  return true;
}

int CAudioFileDecoder::Read(int16_t* out, int maxFrames) {
  if (!state_ || !out || maxFrames <= 0) return 0;
  Fill(maxFrames);
  State& s = *state_;
  const size_t available = (s.pending.size() - s.pendingRead) / static_cast<size_t>(channels_);
  const size_t frames = std::min<size_t>(available, static_cast<size_t>(maxFrames));
  const size_t samples = frames * static_cast<size_t>(channels_);
  // At the end nothing is pending (and an untouched buffer has no storage to copy from).
  if (samples == 0) return 0;
  std::memcpy(out, s.pending.data() + s.pendingRead, samples * sizeof(int16_t));
  s.pendingRead += samples;
  if (s.pendingRead == s.pending.size()) {
    s.pending.clear();
    s.pendingRead = 0;
  } else if (s.pendingRead > (1u << 16)) {
    s.pending.erase(s.pending.begin(), s.pending.begin() + static_cast<std::ptrdiff_t>(s.pendingRead));
    s.pendingRead = 0;
  }
  return static_cast<int>(frames);
}

bool CAudioFileDecoder::Seek(int64_t ms) {
  if (!state_) return false;
  const std::string path = path_;
  if (!Open(path.c_str(), askedRate_, askedChannels_)) return false;
  int64_t skip = std::max<int64_t>(ms, 0) * rate_ / 1000;
  std::vector<int16_t> scrap(4096 * static_cast<size_t>(channels_));
  while (skip > 0) {
    const int n = Read(scrap.data(), static_cast<int>(std::min<int64_t>(skip, 4096)));
    if (n <= 0) break;
    skip -= n;
  }
  return true;
}
