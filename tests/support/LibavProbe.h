// What libavformat and libavcodec make of a file: the streams, packets and decoded frames, so
// tests can check the files the system writes with the libraries themselves.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

struct ProbedStream {
  std::string codec;
  std::string type;  // "video", "audio", ...
  int width = 0, height = 0;
  int sampleRate = 0, channels = 0;
  int packets = 0;
  int keyPackets = 0;
  int decodedFrames = 0;  // video: frames decoded; audio: samples per channel decoded
  double frameRate = 0;
  std::vector<uint8_t> firstFrameRgb;  // video: the first decoded frame as RGB24, top-down, in its declared colours
  int64_t bytes = 0;                   // the packets' payload bytes
  double seconds = 0;                  // from the first packet's time to the end of the last one
  // A digest of each packet's payload, in file order: two files whose streams hold the same coded
  // pictures have the same list.
  std::vector<uint64_t> packetDigests;
  // Payload bits per second over the stream's time; 0 without a time.
  double BitsPerSecond() const { return seconds > 0 ? static_cast<double>(bytes) * 8 / seconds : 0; }
};
// Empty when the file does not open.
std::vector<ProbedStream> ProbeWithLibav(const std::string& path);

// What a user checks of a media file: its length, its pictures and its sound, as libavformat and
// libavcodec read them (every stream decoded from the start).
struct MediaFacts {
  bool opened = false;
  std::string format;     // the container's short name
  double duration = 0;    // seconds, as the container gives it (0 when it gives none)
  bool hasVideo = false;  // a video stream that is not a still attached picture
  std::string videoCodec;
  int width = 0, height = 0;
  // The picture stream's display matrix (how players turn its pictures to show them): whether it
  // has one, and its angle as av_display_rotation_get gives it (degrees counterclockwise; a phone's
  // upright recording, shown turned 90 degrees clockwise, has -90).
  bool hasDisplayMatrix = false;
  double displayRotation = 0;
  // The colours the picture stream declares: its matrix, primaries, transfer and range
  // (AVColorSpace, AVColorPrimaries, AVColorTransferCharacteristic, AVColorRange; 2, 2, 2 and 0
  // where it declares none).
  int colourMatrix = 2, colourPrimaries = 2, colourTransfer = 2, colourRange = 0;
  // The picture's sample aspect ratio as the libraries take it (0: none told, square samples).
  double sampleAspect = 0;
  // The proportions (width / height) the pictures are shown at: their samples' and a quarter turn
  // of the display matrix; 0 without a picture.
  double ShownAspect() const;
  double frameRate = 0;     // the stream's average rate
  int videoFrames = 0;      // frames decoded
  double videoSeconds = 0;  // from the first frame's time to the end of the last one
  bool hasAudio = false;
  std::string audioCodec;
  int sampleRate = 0, channels = 0;
  int64_t audioSamples = 0;  // samples per channel decoded
  double AudioSeconds() const { return sampleRate > 0 ? static_cast<double>(audioSamples) / sampleRate : 0; }
};
MediaFacts ReadMediaFacts(const std::string& path);

// The picture a player shows at `seconds`: the last frame whose time is at or before it (the
// first frame for earlier times), in the matrix and range it declares. Empty when the file has no
// video or does not open.
struct RgbPicture {
  int width = 0, height = 0;
  double time = -1;          // the frame's own time, seconds
  std::vector<uint8_t> rgb;  // RGB24, rows top-down
  bool empty() const { return rgb.empty(); }
  // Red, green and blue at a pixel (0 outside the picture).
  uint32_t At(int x, int y) const;
  // The mean of each colour over a rectangle, as 0xRRGGBB.
  uint32_t Mean(int x0, int y0, int x1, int y1) const;
};
RgbPicture ReadPictureAt(const std::string& path, double seconds);

// Every decoded frame's own time (seconds) and the mean of its red, green and blue (0 to 255) over
// the whole picture, in decoding order.
struct FrameLevel {
  double time = 0;
  double level = 0;
};
std::vector<FrameLevel> ReadFrameLevels(const std::string& path);

// The first audio stream decoded whole into interleaved floats (-1..1).
struct PcmSound {
  int sampleRate = 0, channels = 0;
  double startSeconds = 0;  // the time of the first sample, as the stream gives it
  std::vector<float> samples;
  double Seconds() const { return sampleRate > 0 && channels > 0 ? double(samples.size()) / channels / sampleRate : 0; }
  // The loudest sample and the root mean square over [from, to) seconds, every channel.
  float Peak(double from, double to) const;
  double Rms(double from, double to) const;
  // The longest run of samples below `level` in [from, to) seconds, in seconds.
  double LongestQuiet(float level, double from, double to) const;
  // The time (stream time, startSeconds added) of the first sample at or after `from` seconds
  // (counted from the first sample) whose size reaches `level`; -1 when none does.
  double FirstLoud(float level, double from = 0) const;
};
PcmSound ReadSound(const std::string& path);

// The largest difference of the red, green and blue of two 0xRRGGBB colours.
inline int ColourDistance(uint32_t a, uint32_t b) {
  int most = 0;
  for (int shift : {16, 8, 0}) {
    const int d = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
    most = std::max(most, d < 0 ? -d : d);
  }
  return most;
}
