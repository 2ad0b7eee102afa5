// MP3 fixtures made by the tests themselves: sine tones encoded with libmp3lame, ID3v2 tags made
// with libid3tag, ID3v1 trailers, a WAV reader and a plain frame-header scanner, all in a
// temporary folder of the test.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace mp3fixture {

struct ToneOptions {
  int sampleRate = 44100;
  int channels = 2;
  double seconds = 2.0;
  double frequency = 1000.0;  // of the left channel; the right plays 1.5 times as high
  double amplitude = 0.5;
  int bitrate = 128;    // kbps for constant bit rate
  bool vbr = false;     // variable bit rate instead
  bool infoTag = true;  // the Xing/Info frame with the LAME extension first
  bool errorProtection = false;
  bool reservoir = true;
};

// The MP3 bytes of a tone.
std::vector<unsigned char> EncodeTone(const ToneOptions& tone);

// An ID3v2 tag with the given text frames ({"TIT2", "Title"}, ...) and, when `padTo` is above its
// size, padding up to that many bytes.
std::vector<unsigned char> MakeId3v2(const std::vector<std::pair<std::string, std::string>>& frames, size_t padTo = 0);
// A 128-byte ID3v1 tag ("TAG", title, ...).
std::vector<unsigned char> MakeId3v1(const std::string& title);

std::vector<unsigned char> Concat(std::initializer_list<std::vector<unsigned char>> parts);

// A fresh temporary folder, removed with the object.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  std::string Path(const std::string& name) const { return path_ + "/" + name; }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

bool WriteFile(const std::string& path, const std::vector<unsigned char>& bytes);
std::vector<unsigned char> ReadFile(const std::string& path);

// One MPEG audio frame header found by walking the file from its first sync.
struct FrameInfo {
  size_t offset;
  size_t length;
};
// Walks consecutive frame headers starting at `start` (MPEG-1/2/2.5 layer III only).
std::vector<FrameInfo> ScanFrames(const std::vector<unsigned char>& bytes, size_t start);
// Size of the ID3v2 tag at the start (0 when none).
size_t Id3v2Size(const std::vector<unsigned char>& bytes);

struct Wav {
  int channels = 0;
  int sampleRate = 0;
  int bits = 0;
  std::vector<int16_t> samples;  // interleaved (16-bit files)
  bool ok = false;
};
Wav ReadWav(const std::string& path);

// Frequency of one channel of interleaved samples, from its rising zero crossings.
double EstimateFrequency(const std::vector<int16_t>& samples, int channels, int channel, int sampleRate);
// Root mean square of one channel, as a fraction of full scale.
double Rms(const std::vector<int16_t>& samples, int channels, int channel);

}  // namespace mp3fixture
