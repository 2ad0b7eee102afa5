/*
 * Reads media files back through the FFmpeg libraries so that tests can check streams, pictures
 * and sound. ProbeWithLibav makes one pass over all packets, counting, hashing and decoding them
 * together. The other readers go through OpenMedia, which holds the demuxer and its decoders and
 * hands the frames of one stream to a callback. Decoded pictures become RGB24 in PictureToRgb and
 * sound becomes interleaved floats in SampleAt, and the measuring methods work on those stored
 * results without the file. A file that does not open gives an empty or default result, not an
 * error.
 */
#include "tests/support/LibavProbe.h"

#include <algorithm>
#include <cmath>
#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/display.h>
#include <libswscale/swscale.h>
}

namespace {

// A decoded picture as RGB24 rows (`rgb`, width x 3 bytes a row), read as players read it: in the
// matrix and range it declares. What it leaves unsaid is read as the libraries read a picture by
// default (BT.601; the range of its pixel format).
void PictureToRgb(const AVFrame* f, uint8_t* rgb) {
  // Both sides have the same size, so only the pixel format and colours are converted. When no
  // scaler can be made, the caller's buffer keeps what it held, which is zeros for the callers
  // here.
  SwsContext* sws = sws_getContext(f->width, f->height, AVPixelFormat(f->format), f->width, f->height, AV_PIX_FMT_RGB24,
                                   SWS_POINT, nullptr, nullptr, nullptr);
  if (!sws) return;
  int *from = nullptr, *to = nullptr;
  int fromRange = 0, toRange = 0, brightness = 0, contrast = 0, saturation = 0;
  if (sws_getColorspaceDetails(sws, &from, &fromRange, &to, &toRange, &brightness, &contrast, &saturation) >= 0) {
    int matrix[4], rgbSide[4];
    // The tables are copied so that a matrix can be replaced without writing through the scaler's
    // own pointers.
    std::copy(from, from + 4, matrix);
    std::copy(to, to + 4, rgbSide);
    // The scaler numbers these matrices as the frame does.
    switch (f->colorspace) {
      case AVCOL_SPC_BT709:
      case AVCOL_SPC_BT470BG:
      case AVCOL_SPC_SMPTE170M:
      case AVCOL_SPC_BT2020_NCL:
        std::copy(sws_getCoefficients(f->colorspace), sws_getCoefficients(f->colorspace) + 4, matrix);
        break;
      default: break;
    }
    // 1 means full range and 0 limited range. An undeclared range matches neither test and keeps
    // the scaler's default.
    if (f->color_range == AVCOL_RANGE_JPEG) fromRange = 1;
    if (f->color_range == AVCOL_RANGE_MPEG) fromRange = 0;
    sws_setColorspaceDetails(sws, matrix, fromRange, rgbSide, toRange, brightness, contrast, saturation);
  }
  uint8_t* dst[4] = {rgb};
  int lines[4] = {f->width * 3};
  sws_scale(sws, f->data, f->linesize, 0, f->height, dst, lines);
  sws_freeContext(sws);
}

}  // namespace

// Results are indexed by stream number, as are the decoders and the time arrays. A stream without
// a usable decoder still gets its packets, bytes, digests and duration; only its decoded count
// stays untouched.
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
    // The denominator is 0 when the rate is unknown, and av_q2d would divide by it.
    p.frameRate = st->avg_frame_rate.den ? av_q2d(st->avg_frame_rate) : 0;
    // Added before the checks below can skip the stream, so that out[i] stays the entry of stream
    // i.
    out.push_back(p);
    // Pictures and sound are decoded; other streams (subtitles, navigation data) only counted.
    const AVMediaType kind = st->codecpar->codec_type;
    if (kind != AVMEDIA_TYPE_VIDEO && kind != AVMEDIA_TYPE_AUDIO) continue;
    const AVCodec* codec = avcodec_find_decoder(st->codecpar->codec_id);
    if (!codec) continue;
    decoders[i] = avcodec_alloc_context3(codec);
    avcodec_parameters_to_context(decoders[i], st->codecpar);
    // Freeing also sets the pointer to null, which is how the later loops know to leave this
    // stream's decoder out.
    if (avcodec_open2(decoders[i], codec, nullptr) < 0) avcodec_free_context(&decoders[i]);
  }
  AVPacket* packet = av_packet_alloc();
  AVFrame* frame = av_frame_alloc();
  // Takes every frame the decoder has ready, since one packet may yield none or several. Video
  // counts pictures, while sound counts samples per channel: an audio frame of 1024 samples adds
  // 1024, whatever its channels.
  auto drain = [&](unsigned i) {
    while (avcodec_receive_frame(decoders[i], frame) >= 0) {
      ProbedStream& p = out[i];
      if (fmt->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO) {
        // Only the first picture is converted; the count must go up after this test.
        if (p.decodedFrames == 0) {
          p.firstFrameRgb.assign(size_t(frame->width) * frame->height * 3, 0);
          PictureToRgb(frame, p.firstFrameRgb.data());
        }
        ++p.decodedFrames;
      } else {
        p.decodedFrames += frame->nb_samples;
      }
    }
  };
  std::vector<int64_t> firstTime(fmt->nb_streams, AV_NOPTS_VALUE), endTime(fmt->nb_streams, AV_NOPTS_VALUE);
  while (av_read_frame(fmt, packet) >= 0) {
    unsigned i = unsigned(packet->stream_index);
    ++out[i].packets;
    if (packet->flags & AV_PKT_FLAG_KEY) ++out[i].keyPackets;
    out[i].bytes += packet->size;
    // FNV-1a over the payload.
    uint64_t digest = 1469598103934665603ull;
    // Each packet starts from the same seed, so equal payloads give equal digests wherever they
    // stand in the file. The unsigned product wraps by definition.
    for (int b = 0; b < packet->size; ++b) digest = (digest ^ packet->data[b]) * 1099511628211ull;
    out[i].packetDigests.push_back(digest);
    const int64_t at = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
    if (at != AV_NOPTS_VALUE) {
      // Packets come in decoding order, so with reordered pictures the times may run 0, 3, 1, 2.
      // The smallest start and largest end are kept instead of the first and last seen.
      if (firstTime[i] == AV_NOPTS_VALUE || at < firstTime[i]) firstTime[i] = at;
      const int64_t end = at + std::max<int64_t>(packet->duration, 0);
      if (endTime[i] == AV_NOPTS_VALUE || end > endTime[i]) endTime[i] = end;
    }
    if (decoders[i] && avcodec_send_packet(decoders[i], packet) >= 0) drain(i);
    av_packet_unref(packet);
  }
  for (unsigned i = 0; i < decoders.size(); ++i) {
    if (!decoders[i]) continue;
    // A null packet tells the decoder that the input has ended, which releases the frames it held
    // back for reordering or delay.
    avcodec_send_packet(decoders[i], nullptr);
    drain(i);
    avcodec_free_context(&decoders[i]);
  }
  for (unsigned i = 0; i < fmt->nb_streams; ++i)
    if (firstTime[i] != AV_NOPTS_VALUE && endTime[i] > firstTime[i])
      out[i].seconds = static_cast<double>(endTime[i] - firstTime[i]) * av_q2d(fmt->streams[i]->time_base);
  av_frame_free(&frame);
  av_packet_free(&packet);
  avformat_close_input(&fmt);
  return out;
}

// ---- What a user checks ----

namespace {

// An opened file with a decoder for each stream that has one.
struct OpenMedia {
  AVFormatContext* fmt = nullptr;
  // One entry per stream, null where no decoder was found or it did not open. Empty when the file
  // could not be read.
  std::vector<AVCodecContext*> decoders;
  explicit OpenMedia(const std::string& path) {
    if (avformat_open_input(&fmt, path.c_str(), nullptr, nullptr) < 0) {
      fmt = nullptr;
      return;
    }
    if (avformat_find_stream_info(fmt, nullptr) < 0) {
      avformat_close_input(&fmt);
      return;
    }
    decoders.assign(fmt->nb_streams, nullptr);
    for (unsigned i = 0; i < fmt->nb_streams; ++i) {
      const AVCodec* codec = avcodec_find_decoder(fmt->streams[i]->codecpar->codec_id);
      if (!codec) continue;
      decoders[i] = avcodec_alloc_context3(codec);
      avcodec_parameters_to_context(decoders[i], fmt->streams[i]->codecpar);
      if (avcodec_open2(decoders[i], codec, nullptr) < 0) avcodec_free_context(&decoders[i]);
    }
  }
  ~OpenMedia() {
    for (AVCodecContext*& d : decoders) avcodec_free_context(&d);
    if (fmt) avformat_close_input(&fmt);
  }
  OpenMedia(const OpenMedia&) = delete;
  OpenMedia& operator=(const OpenMedia&) = delete;

  // The first stream of the type; a video stream that is a still attached picture is no video.
  int Stream(AVMediaType type) const {
    // An unopened file answers like a file without such a stream, so callers can cover both cases
    // by testing for a negative index.
    if (!fmt) return -1;
    for (unsigned i = 0; i < fmt->nb_streams; ++i) {
      const AVStream* st = fmt->streams[i];
      if (st->codecpar->codec_type != type) continue;
      if (type == AVMEDIA_TYPE_VIDEO && (st->disposition & AV_DISPOSITION_ATTACHED_PIC)) continue;
      return static_cast<int>(i);
    }
    return -1;
  }

  // Decodes every packet of the stream in file order, handing each frame on.
  template <class Visit>
  void Decode(int stream, Visit visit) {
    if (stream < 0 || !decoders[stream]) return;
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    bool more = true;
    const auto drain = [&] {
      while (more && avcodec_receive_frame(decoders[stream], frame) >= 0) more = visit(frame);
    };
    while (more && av_read_frame(fmt, packet) >= 0) {
      if (packet->stream_index == stream && avcodec_send_packet(decoders[stream], packet) >= 0) drain();
      av_packet_unref(packet);
    }
    // The held-back frames are asked for only if the callback still wants more.
    if (more) {
      avcodec_send_packet(decoders[stream], nullptr);
      drain();
    }
    av_frame_free(&frame);
    av_packet_free(&packet);
  }

  // Turns stream ticks into seconds: 1024 ticks at a time base of 1/12800 are 0.08 s. A missing
  // timestamp gives 0, the same as a real time of zero.
  double Seconds(int stream, int64_t ts) const {
    return ts == AV_NOPTS_VALUE ? 0 : static_cast<double>(ts) * av_q2d(fmt->streams[stream]->time_base);
  }
};

}  // namespace

// The width to height ratio as displayed, with the pixel shape and rotation applied. 720x576 with
// pixels of 16:15 gives 720 * 16/15 / 576 = 1.333. An unknown pixel shape counts as square, and a
// picture without a size gives 0.
double MediaFacts::ShownAspect() const {
  if (width <= 0 || height <= 0) return 0;
  const double aspect = width * (sampleAspect > 0 ? sampleAspect : 1.0) / height;
  // The remainder folds half turns away: 180 becomes 0 and keeps the ratio, while 90 and 270 both
  // end 90 from zero and swap the sides. So 1920x1080 turned by 90 gives 0.5625.
  const bool quarter = hasDisplayMatrix && std::fabs(std::remainder(displayRotation, 180.0)) > 45;
  return quarter ? 1 / aspect : aspect;
}

// Video and sound are read in two passes, each with its own OpenMedia, because the first Decode
// uses up the file. The inner block closes the first before the second opens.
MediaFacts ReadMediaFacts(const std::string& path) {
  MediaFacts facts;
  {
    OpenMedia media(path);
    if (!media.fmt) return facts;
    facts.opened = true;
    facts.format = media.fmt->iformat ? media.fmt->iformat->name : "";
    facts.duration = media.fmt->duration > 0 ? static_cast<double>(media.fmt->duration) / AV_TIME_BASE : 0;
    const int video = media.Stream(AVMEDIA_TYPE_VIDEO);
    if (video >= 0) {
      const AVStream* st = media.fmt->streams[video];
      facts.hasVideo = true;
      facts.videoCodec = avcodec_get_name(st->codecpar->codec_id);
      facts.width = st->codecpar->width;
      facts.height = st->codecpar->height;
      facts.colourMatrix = st->codecpar->color_space;
      facts.colourPrimaries = st->codecpar->color_primaries;
      facts.colourTransfer = st->codecpar->color_trc;
      facts.colourRange = st->codecpar->color_range;
      size_t matrixSize = 0;
      const uint8_t* matrix = av_stream_get_side_data(st, AV_PKT_DATA_DISPLAYMATRIX, &matrixSize);
      if (matrix && matrixSize >= 9 * sizeof(int32_t)) {
        int32_t values[9];
        // Copied out because the side data is a plain byte pointer, while the rotation call needs
        // 32-bit integers.
        std::memcpy(values, matrix, sizeof values);
        facts.hasDisplayMatrix = true;
        facts.displayRotation = av_display_rotation_get(values);
      }
      const AVRational sar = av_guess_sample_aspect_ratio(media.fmt, const_cast<AVStream*>(st), nullptr);
      facts.sampleAspect = sar.num > 0 && sar.den > 0 ? av_q2d(sar) : 0;
      facts.frameRate = st->avg_frame_rate.den ? av_q2d(st->avg_frame_rate) : 0;
      double first = -1, end = 0;
      media.Decode(video, [&](AVFrame* f) {
        const double t = media.Seconds(video, f->best_effort_timestamp);
        // A frame without a duration of its own is taken to last one period of the average rate.
        // That way the last picture counts too: 25 frames at 25 fps start at 0 to 0.96 s and give
        // 1 s, not 0.96.
        const double length = f->pkt_duration > 0 ? media.Seconds(video, f->pkt_duration)
                                                  : (facts.frameRate > 0 ? 1.0 / facts.frameRate : 0);
        if (first < 0) first = t;
        end = std::max(end, t + length);
        ++facts.videoFrames;
        return true;
      });
      facts.videoSeconds = first < 0 ? 0 : end - first;
    }
  }
  OpenMedia media(path);
  const int audio = media.Stream(AVMEDIA_TYPE_AUDIO);
  if (audio >= 0) {
    const AVStream* st = media.fmt->streams[audio];
    facts.hasAudio = true;
    facts.audioCodec = avcodec_get_name(st->codecpar->codec_id);
    facts.sampleRate = st->codecpar->sample_rate;
    facts.channels = st->codecpar->ch_layout.nb_channels;
    media.Decode(audio, [&](AVFrame* f) {
      facts.audioSamples += f->nb_samples;
      return true;
    });
  }
  return facts;
}

// The pixel as 0xRRGGBB. A place outside the picture gives 0, which is also what a black pixel
// gives.
uint32_t RgbPicture::At(int x, int y) const {
  if (x < 0 || y < 0 || x >= width || y >= height) return 0;
  const uint8_t* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
  return (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
}

uint32_t RgbPicture::Mean(int x0, int y0, int x1, int y1) const {
  double sum[3] = {0, 0, 0};
  int n = 0;
  for (int y = std::max(0, y0); y < std::min(height, y1); ++y)
    for (int x = std::max(0, x0); x < std::min(width, x1); ++x) {
      const uint8_t* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
      for (int c = 0; c < 3; ++c) sum[c] += p[c];
      ++n;
    }
  if (n == 0) return 0;
  return (uint32_t(sum[0] / n + 0.5) << 16) | (uint32_t(sum[1] / n + 0.5) << 8) | uint32_t(sum[2] / n + 0.5);
}

// Gives the picture on show at `seconds`, decoding from the start of the file without seeking.
// With frames at 0, 0.04 and 0.08, asking for 0.05 gives the one at 0.04. A time before the first
// frame gives the first, and one past the end gives the last.
RgbPicture ReadPictureAt(const std::string& path, double seconds) {
  RgbPicture picture;
  OpenMedia media(path);
  const int video = media.Stream(AVMEDIA_TYPE_VIDEO);
  if (video < 0) return picture;
  media.Decode(video, [&](AVFrame* f) {
    const double t = media.Seconds(video, f->best_effort_timestamp);
    // Frames come in time order; the one before `seconds` is kept until a later one passes it.
    if (!picture.empty() && t > seconds + 1e-6) return false;
    picture.width = f->width;
    picture.height = f->height;
    picture.time = t;
    picture.rgb.assign(static_cast<size_t>(f->width) * f->height * 3, 0);
    PictureToRgb(f, picture.rgb.data());
    return t <= seconds;
  });
  return picture;
}

// The level is the mean of all red, green and blue bytes of a frame, from 0 for black to 255 for
// white, without weighting the channels by brightness.
std::vector<FrameLevel> ReadFrameLevels(const std::string& path) {
  std::vector<FrameLevel> levels;
  OpenMedia media(path);
  const int video = media.Stream(AVMEDIA_TYPE_VIDEO);
  if (video < 0) return levels;
  std::vector<uint8_t> rgb;
  media.Decode(video, [&](AVFrame* f) {
    rgb.assign(static_cast<size_t>(f->width) * f->height * 3, 0);
    PictureToRgb(f, rgb.data());
    double sum = 0;
    for (uint8_t v : rgb) sum += v;
    levels.push_back(FrameLevel{media.Seconds(video, f->best_effort_timestamp), rgb.empty() ? 0 : sum / rgb.size()});
    return true;
  });
  return levels;
}

namespace {
// One sample as a float, with integer formats scaled so that full scale is about 1: 16384 in 16
// bits gives 0.5. A format not listed reads as silence.
float SampleAt(const AVFrame* f, int channel, int i) {
  const auto fmt = static_cast<AVSampleFormat>(f->format);
  const bool planar = av_sample_fmt_is_planar(fmt);
  const int channels = f->ch_layout.nb_channels;
  const uint8_t* base = planar ? f->extended_data[channel] : f->extended_data[0];
  // Planar sound has one plane per channel, while packed sound interleaves them in the first:
  // sample 3 of channel 1 in stereo is at 3 * 2 + 1 = 7.
  const size_t at = planar ? size_t(i) : size_t(i) * channels + channel;
  switch (av_get_packed_sample_fmt(fmt)) {
    // Unsigned 8-bit sound has its silence at 128, so that is taken off first: 192 gives 0.5.
    case AV_SAMPLE_FMT_U8: return (base[at] - 128) / 128.0f;
    case AV_SAMPLE_FMT_S16: return reinterpret_cast<const int16_t*>(base)[at] / 32768.0f;
    case AV_SAMPLE_FMT_S32: return static_cast<float>(reinterpret_cast<const int32_t*>(base)[at] / 2147483648.0);
    case AV_SAMPLE_FMT_FLT: return reinterpret_cast<const float*>(base)[at];
    case AV_SAMPLE_FMT_DBL: return static_cast<float>(reinterpret_cast<const double*>(base)[at]);
    default: return 0;
  }
}
}  // namespace

PcmSound ReadSound(const std::string& path) {
  PcmSound sound;
  OpenMedia media(path);
  const int audio = media.Stream(AVMEDIA_TYPE_AUDIO);
  if (audio < 0) return sound;
  sound.sampleRate = media.fmt->streams[audio]->codecpar->sample_rate;
  sound.channels = media.fmt->streams[audio]->codecpar->ch_layout.nb_channels;
  bool first = true;
  media.Decode(audio, [&](AVFrame* f) {
    const int channels = f->ch_layout.nb_channels;
    // Samples are stored interleaved with one fixed channel count, so a frame with another count
    // is left out; it would shift the channels of all that follow.
    if (channels != sound.channels) return true;
    if (first) sound.startSeconds = media.Seconds(audio, f->best_effort_timestamp);
    first = false;
    for (int i = 0; i < f->nb_samples; ++i)
      for (int c = 0; c < channels; ++c) sound.samples.push_back(SampleAt(f, c, i));
    return true;
  });
  return sound;
}

namespace {
// Turns a time span into indexes of the interleaved samples, the end excluded. Times count from
// the first stored sample, not from startSeconds. At 44100 Hz in stereo, 0.5 to 1 s gives 44100 to
// 88200. Both ends are held inside the sound, and whole frames are counted before multiplying, so
// each index falls on a frame's first channel.
std::pair<size_t, size_t> SampleRange(const PcmSound& s, double from, double to) {
  const size_t frames = s.channels > 0 ? s.samples.size() / s.channels : 0;
  const auto at = [&](double t) { return std::min(frames, static_cast<size_t>(std::max(0.0, t) * s.sampleRate)); };
  return {at(from) * s.channels, at(to) * s.channels};
}
}  // namespace

float PcmSound::Peak(double from, double to) const {
  const auto [a, b] = SampleRange(*this, from, to);
  float peak = 0;
  for (size_t i = a; i < b; ++i) peak = std::max(peak, std::fabs(samples[i]));
  return peak;
}

// The time of the first sample in any channel that reaches `level`, or -1 when none does. The
// result includes startSeconds, though `from` counts from the first sample: frame 48000 at 48000
// Hz with a start of 0.02 gives 1.02.
double PcmSound::FirstLoud(float level, double from) const {
  const auto [a, b] = SampleRange(*this, from, Seconds());
  for (size_t i = a; i < b; ++i)
    if (std::fabs(samples[i]) >= level) return startSeconds + static_cast<double>(i / channels) / sampleRate;
  return -1;
}

// All channels go into one mean, so a stereo sound with one silent channel measures lower than its
// loud channel alone.
double PcmSound::Rms(double from, double to) const {
  const auto [a, b] = SampleRange(*this, from, to);
  if (b <= a) return 0;
  double sum = 0;
  for (size_t i = a; i < b; ++i) sum += double(samples[i]) * samples[i];
  return std::sqrt(sum / double(b - a));
}

// The longest unbroken stretch in which every channel stays below `level`, in seconds. One loud
// channel ends the run. Runs are counted in frames, so 4410 of them at 44100 Hz give 0.1 s.
double PcmSound::LongestQuiet(float level, double from, double to) const {
  const auto [a, b] = SampleRange(*this, from, to);
  size_t run = 0, longest = 0;
  for (size_t i = a; i + channels <= b; i += channels) {
    bool quiet = true;
    for (int c = 0; c < channels; ++c) quiet = quiet && std::fabs(samples[i + c]) < level;
    run = quiet ? run + 1 : 0;
    longest = std::max(longest, run);
  }
  return sampleRate > 0 ? double(longest) / sampleRate : 0;
}
