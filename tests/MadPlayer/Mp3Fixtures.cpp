/*
 * Makes test input in memory and measures the audio that comes back. Tones go through libmp3lame
 * and ID3v2 tags through libid3tag, each ending as a byte vector, so Concat can join tag, frames
 * and trailer in file order before WriteFile stores them. Id3v2Size gives the offset from which
 * ScanFrames can walk the frames behind a leading tag. ReadWav yields interleaved samples, which
 * EstimateFrequency and Rms examine one channel at a time.
 */
#include "Mp3Fixtures.h"

#include <id3tag.h>
#include <lame/lame.h>
#include <stdlib.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace mp3fixture {

std::vector<unsigned char> EncodeTone(const ToneOptions& tone) {
  lame_global_flags* lame = lame_init();
  lame_set_in_samplerate(lame, tone.sampleRate);
  lame_set_out_samplerate(lame, tone.sampleRate);
  lame_set_num_channels(lame, tone.channels);
  lame_set_mode(lame, tone.channels == 1 ? MONO : JOINT_STEREO);
  // LAME must add no ID3 tags of its own: the output then starts with an MPEG frame, which the
  // Info tag step at the end relies on.
  lame_set_write_id3tag_automatic(lame, 0);
  lame_set_bWriteVbrTag(lame, tone.infoTag ? 1 : 0);
  lame_set_error_protection(lame, tone.errorProtection ? 1 : 0);
  lame_set_disable_reservoir(lame, tone.reservoir ? 0 : 1);
  lame_set_quality(lame, 7);
  lame_set_findReplayGain(lame, 1);
  if (tone.vbr) {
    lame_set_VBR(lame, vbr_default);
    lame_set_VBR_quality(lame, 4);
  } else {
    lame_set_VBR(lame, vbr_off);
    lame_set_brate(lame, tone.bitrate);
  }
  // The settings take effect here, so each lame_set call has to come before it.
  lame_init_params(lame);

  const int total = static_cast<int>(tone.seconds * tone.sampleRate);
  std::vector<short> left(static_cast<size_t>(total)), right(static_cast<size_t>(total));
  for (int i = 0; i < total; ++i) {
    const double t = static_cast<double>(i) / tone.sampleRate;
    // An amplitude of 0.5 peaks near 16383; above 1.0 the value would no longer fit a short.
    left[static_cast<size_t>(i)] = static_cast<short>(32767 * tone.amplitude * std::sin(2 * M_PI * tone.frequency * t));
    right[static_cast<size_t>(i)] =
        static_cast<short>(32767 * tone.amplitude * std::sin(2 * M_PI * tone.frequency * 1.5 * t));
  }

  std::vector<unsigned char> out;
  std::vector<unsigned char> chunk(1 << 16);
  const int block = 4096;
  for (int done = 0; done < total; done += block) {
    const int n = std::min(block, total - done);
    const int written = lame_encode_buffer(lame, left.data() + done, tone.channels == 2 ? right.data() + done : nullptr,
                                           n, chunk.data(), static_cast<int>(chunk.size()));
    if (written > 0) out.insert(out.end(), chunk.begin(), chunk.begin() + written);
  }
  const int flushed = lame_encode_flush(lame, chunk.data(), static_cast<int>(chunk.size()));
  if (flushed > 0) out.insert(out.end(), chunk.begin(), chunk.begin() + flushed);
  // With the tag enabled LAME puts a placeholder frame first. Its totals are known only after the
  // flush, so the finished frame is fetched now, while the encoder is still open, and copied over
  // the placeholder.
  if (tone.infoTag) {
    const size_t tagSize = lame_get_lametag_frame(lame, chunk.data(), chunk.size());
    if (tagSize > 0 && tagSize <= out.size()) std::memcpy(out.data(), chunk.data(), tagSize);
  }
  lame_close(lame);
  return out;
}

// Measures the tag with a null buffer before the real render, because id3_tag_render is not told
// how large its buffer is.
std::vector<unsigned char> MakeId3v2(const std::vector<std::pair<std::string, std::string>>& frames, size_t padTo) {
  struct id3_tag* tag = id3_tag_new();
  for (const auto& [id, text] : frames) {
    struct id3_frame* frame = id3_frame_new(id.c_str());
    id3_ucs4_t* ucs4 = id3_latin1_ucs4duplicate(reinterpret_cast<const id3_latin1_t*>(text.c_str()));
    id3_field_settextencoding(id3_frame_field(frame, 0), ID3_FIELD_TEXTENCODING_ISO_8859_1);
    id3_field_setstrings(id3_frame_field(frame, 1), 1, &ucs4);
    std::free(ucs4);
    // From here the tag owns the frame, and id3_tag_delete frees both.
    id3_tag_attachframe(tag, frame);
  }
  // The zero clears these three options, so the text stays as plain bytes in the rendered tag.
  id3_tag_options(tag, ID3_TAG_OPTION_COMPRESSION | ID3_TAG_OPTION_CRC | ID3_TAG_OPTION_UNSYNCHRONISATION, 0);
  const id3_length_t needed = id3_tag_render(tag, nullptr);
  if (padTo > needed) id3_tag_setlength(tag, padTo);
  std::vector<unsigned char> bytes(std::max<size_t>(id3_tag_render(tag, nullptr), padTo));
  const id3_length_t length = id3_tag_render(tag, bytes.data());
  bytes.resize(length);
  id3_tag_delete(tag);
  return bytes;
}

std::vector<unsigned char> MakeId3v1(const std::string& title) {
  std::vector<unsigned char> tag(128, 0);
  std::memcpy(tag.data(), "TAG", 3);
  // Longer titles are cut at 30 bytes, shorter ones keep the zero fill, and one of exactly 30 has
  // no terminator.
  std::memcpy(tag.data() + 3, title.data(), std::min<size_t>(title.size(), 30));
  tag[127] = 12;  // genre
  return tag;
}

std::vector<unsigned char> Concat(std::initializer_list<std::vector<unsigned char>> parts) {
  std::vector<unsigned char> out;
  for (const auto& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

TempFolder::TempFolder() {
  char pattern[] = "/tmp/madplayer-test-XXXXXX";
  const char* made = mkdtemp(pattern);
  path_ = made != nullptr ? made : "/tmp";
}

TempFolder::~TempFolder() {
  std::error_code ignored;
  // The fallback directory is shared with the whole system and must not be deleted. The error_code
  // overload keeps a failed removal from throwing out of the destructor.
  if (path_ != "/tmp") std::filesystem::remove_all(path_, ignored);
}

bool WriteFile(const std::string& path, const std::vector<unsigned char>& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  const bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // fclose comes first so that the file is closed even after a short write; it also reports data
  // that could not be flushed.
  return std::fclose(f) == 0 && ok;
}

std::vector<unsigned char> ReadFile(const std::string& path) {
  std::vector<unsigned char> bytes;
  FILE* f = std::fopen(path.c_str(), "rb");
  // A file that cannot be opened gives the same result as an empty one.
  if (f == nullptr) return bytes;
  unsigned char buffer[65536];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes.insert(bytes.end(), buffer, buffer + n);
  std::fclose(f);
  return bytes;
}

size_t Id3v2Size(const std::vector<unsigned char>& bytes) {
  if (bytes.size() < 10 || std::memcmp(bytes.data(), "ID3", 3) != 0) return 0;
  // Each size byte carries 7 bits: 0, 0, 2, 1 means 2 * 128 + 1 = 257, and the 10-byte header
  // makes it 267. Flag 0x10 marks a footer of 10 more bytes.
  const size_t size = (static_cast<size_t>(bytes[6]) << 21) | (static_cast<size_t>(bytes[7]) << 14) |
                      (static_cast<size_t>(bytes[8]) << 7) | bytes[9];
  return 10 + size + ((bytes[5] & 0x10) ? 10 : 0);
}

// Does not search for a sync: the walk ends at the first bytes that are no usable header, such as
// an ID3v1 tag, so `start` must be the exact offset of a frame.
std::vector<FrameInfo> ScanFrames(const std::vector<unsigned char>& bytes, size_t start) {
  static const int kBitrates[2][16] = {
      {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0},  // MPEG-1 layer III
      {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0}};     // MPEG-2/2.5 layer III
  static const int kRates[3] = {44100, 48000, 32000};
  std::vector<FrameInfo> frames;
  size_t pos = start;
  while (pos + 4 <= bytes.size()) {
    const unsigned char* h = bytes.data() + pos;
    if (h[0] != 0xFF || (h[1] & 0xE0) != 0xE0) break;
    const int version = (h[1] >> 3) & 3;  // 3 MPEG-1, 2 MPEG-2, 0 MPEG-2.5
    const int layer = (h[1] >> 1) & 3;    // 1 layer III
    const int bitrateIndex = h[2] >> 4;
    const int rateIndex = (h[2] >> 2) & 3;
    const int padding = (h[2] >> 1) & 1;
    // Bitrate index 0 (free format) gives no length to step by, and rate index 3 would read past
    // the end of kRates.
    if (layer != 1 || version == 1 || bitrateIndex == 0 || bitrateIndex == 15 || rateIndex == 3) break;
    const bool mpeg1 = version == 3;
    int rate = kRates[rateIndex];
    if (version == 2) rate /= 2;
    if (version == 0) rate /= 4;
    const int bitrate = kBitrates[mpeg1 ? 0 : 1][bitrateIndex] * 1000;
    // 128 kbps at 44100 Hz gives 144 * 128000 / 44100 = 417 bytes after integer division, 418 with
    // padding.
    const size_t length = static_cast<size_t>((mpeg1 ? 144 : 72) * bitrate / rate + padding);
    if (pos + length > bytes.size()) break;
    frames.push_back({pos, length});
    pos += length;
  }
  return frames;
}

// Reads the format from fixed offsets, so it fits files whose samples start at byte 44; chunks are
// not searched for.
Wav ReadWav(const std::string& path) {
  Wav wav;
  const std::vector<unsigned char> bytes = ReadFile(path);
  if (bytes.size() < 44 || std::memcmp(bytes.data(), "RIFF", 4) != 0 || std::memcmp(bytes.data() + 8, "WAVE", 4) != 0)
    return wav;
  auto le16 = [&](size_t at) { return static_cast<int>(bytes[at] | (bytes[at + 1] << 8)); };
  auto le32 = [&](size_t at) {
    return static_cast<uint32_t>(bytes[at] | (bytes[at + 1] << 8) | (bytes[at + 2] << 16) |
                                 (static_cast<uint32_t>(bytes[at + 3]) << 24));
  };
  wav.channels = le16(22);
  wav.sampleRate = static_cast<int>(le32(24));
  wav.bits = le16(34);
  const uint32_t dataSize = le32(40);
  if (wav.bits == 16) {
    // A data size beyond the end of the file is cut to the bytes present, and an odd last byte is
    // dropped.
    const size_t count = std::min<size_t>(dataSize, bytes.size() - 44) / 2;
    wav.samples.resize(count);
    for (size_t i = 0; i < count; ++i) wav.samples[i] = static_cast<int16_t>(le16(44 + 2 * i));
  }
  // Other sample widths also count as ok but leave `samples` empty.
  wav.ok = true;
  return wav;
}

double EstimateFrequency(const std::vector<int16_t>& samples, int channels, int channel, int sampleRate) {
  // Rising crossings with hysteresis, so that dither noise in quiet parts counts nothing.
  const int threshold = 1000;
  const size_t frames = samples.size() / static_cast<size_t>(channels);
  long first = -1, last = -1;
  int crossings = 0;
  bool low = false;
  for (size_t i = 0; i < frames; ++i) {
    const int16_t v = samples[i * channels + channel];
    if (v < -threshold) {
      low = true;
    } else if (v > threshold && low) {
      low = false;
      // The first crossing only starts the measurement: 11 crossings over 441 frames are 10
      // periods, and at 44100 Hz that is 10 * 44100 / 441 = 1000 Hz.
      if (first < 0) {
        first = static_cast<long>(i);
      } else {
        ++crossings;
      }
      last = static_cast<long>(i);
    }
  }
  // Fewer than two crossings span no period, and `last - first` would be zero.
  if (crossings == 0) return 0;
  return static_cast<double>(crossings) * sampleRate / static_cast<double>(last - first);
}

double Rms(const std::vector<int16_t>& samples, int channels, int channel) {
  const size_t frames = samples.size() / static_cast<size_t>(channels);
  if (frames == 0) return 0;
  double sum = 0;
  for (size_t i = 0; i < frames; ++i) {
    const double v = samples[i * channels + channel] / 32768.0;
    sum += v * v;
  }
  return std::sqrt(sum / static_cast<double>(frames));
}

}  // namespace mp3fixture
