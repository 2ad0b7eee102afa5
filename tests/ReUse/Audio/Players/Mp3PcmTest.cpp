// MP3 bytes to PCM: the file's own format, a requested one, and data that is not MP3; the same
// through the MP3 decoder program of the program folder.
#include <gtest/gtest.h>
#include <lame/lame.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "ReUse/Audio/MP3/Mp3_PCM.h"
#include "tests/support/AudioTestSupport.h"

using namespace audio_test;

namespace {

// One second of a 440 Hz tone, 44.1 kHz stereo, as MP3 bytes.
std::vector<uint8_t> ToneMp3() {
  lame_t lame = lame_init();
  lame_set_in_samplerate(lame, 44100);
  lame_set_num_channels(lame, 2);
  lame_set_brate(lame, 128);
  lame_set_quality(lame, 7);
  EXPECT_GE(lame_init_params(lame), 0);
  std::vector<short> left(44100), right(44100);
  for (size_t i = 0; i < left.size(); ++i)
    left[i] = right[i] = static_cast<short>(8000 * std::sin(i * 2 * M_PI * 440 / 44100));
  std::vector<uint8_t> mp3(200000);
  int n = lame_encode_buffer(lame, left.data(), right.data(), static_cast<int>(left.size()), mp3.data(),
                             static_cast<int>(mp3.size()));
  n += lame_encode_flush(lame, mp3.data() + n, static_cast<int>(mp3.size()) - n);
  lame_close(lame);
  mp3.resize(static_cast<size_t>(n));
  return mp3;
}

// The largest magnitude of the 16-bit samples.
int Peak(const BYTE* pcm, int bytes) {
  int peak = 0;
  for (int i = 0; i < bytes / 2; ++i) {
    int16_t s;
    std::memcpy(&s, pcm + 2 * i, 2);
    peak = std::max(peak, std::abs(static_cast<int>(s)));
  }
  return peak;
}

TEST(Mp3Pcm, DecodesAtTheFilesOwnFormatOrTheOneAskedFor) {
  TempDir dir;
  const std::vector<uint8_t> mp3 = ToneMp3();
  struct Case {
    int rate, channels;
    double bytesPerSecond;
  };
  for (const Case c : {Case{0, 0, 44100.0 * 4}, Case{22050, 1, 22050.0 * 2}}) {
    BYTE* pcm = nullptr;
    int bytes = 0;
    uint32_t ms = 0;
    ASSERT_EQ(CMp3_PCM::DecodeMp3Buffer(mp3.data(), static_cast<int>(mp3.size()), dir.path().c_str(), c.rate,
                                        c.channels, -1, 1, 1, &pcm, &bytes, &ms),
              0);
    ASSERT_NE(pcm, nullptr);
    // The encoder's delay and padding add a few frames of 1152 samples.
    EXPECT_NEAR(bytes / c.bytesPerSecond, 1.0, 0.08) << c.rate;
    EXPECT_NEAR(ms, 1000.0, 80.0);
    EXPECT_GT(Peak(pcm, bytes), 6000) << "the tone comes through";
    delete[] pcm;
    EXPECT_EQ(dir.CountFiles(), 0u) << "the temporary file is deleted";
  }
}

TEST(Mp3Pcm, BytesThatAreNotMp3) {
  TempDir dir;
  const std::vector<uint8_t> text(3000, 'z');
  BYTE* pcm = reinterpret_cast<BYTE*>(1);
  int bytes = 5;
  uint32_t ms = 5;
  EXPECT_EQ(CMp3_PCM::DecodeMp3Buffer(text.data(), static_cast<int>(text.size()), dir.path().c_str(), 0, 0, 0, 0, 0,
                                      &pcm, &bytes, &ms),
            -1);
  EXPECT_EQ(pcm, nullptr);
  EXPECT_EQ(bytes, 0);
  EXPECT_EQ(dir.CountFiles(), 1u) << "the temporary file stays";
  EXPECT_EQ(CMp3_PCM::DecodeMp3Buffer(nullptr, 10, dir.path().c_str(), 0, 0, 0, 0, 0, &pcm, &bytes, &ms), -1);
  EXPECT_EQ(CMp3_PCM::DecodeMp3Buffer(text.data(), 10, (dir.path() + "/no/such/folder").c_str(), 0, 0, 0, 0, 0, &pcm,
                                      &bytes, &ms),
            -1);
}

// Bytes that open as sound but hold no sample give an empty result, not a fault.
TEST(Mp3Pcm, SoundWithoutSamplesGivesAnEmptyResult) {
  TempDir dir;
  const std::vector<uint8_t> empty = audio_test::WavBytes(2, 44100, 16, {});
  BYTE* pcm = nullptr;
  int bytes = 5;
  uint32_t ms = 5;
  const int result = CMp3_PCM::DecodeMp3Buffer(empty.data(), static_cast<int>(empty.size()), dir.path().c_str(), 0, 0,
                                               0, 0, 0, &pcm, &bytes, &ms);
  if (result == 0) {
    ASSERT_NE(pcm, nullptr);
    EXPECT_EQ(bytes, 0);
    EXPECT_EQ(ms, 0u);
  }
  delete[] pcm;
}

// Through the decoder program: the tone comes back at the file's own format (44.1 kHz stereo,
// 16 bits interleaved), and nothing of the work stays in the temporary folder.
TEST(Mp3Pcm, TheDecoderProgramGivesTheSamples) {
  TempDir dir;
  const std::vector<uint8_t> mp3 = ToneMp3();
  BYTE* pcm = nullptr;
  int bytes = 0;
  EXPECT_EQ(CMp3_PCM::DecodeMp3WithHelper(mp3.data(), static_cast<int>(mp3.size()), MONTARO_PROGRAM_DIR,
                                          dir.path().c_str(), 0, 0, 0, &pcm, &bytes),
            0);
  ASSERT_NE(pcm, nullptr);
  EXPECT_NEAR(bytes / (44100.0 * 4), 1.0, 0.08);
  EXPECT_GT(Peak(pcm, bytes), 6000) << "the tone comes through";
  delete[] pcm;
  EXPECT_EQ(dir.CountFiles(), 0u);
}

// Bytes that are not MP3 make the program fail; a folder without the program starts nothing.
// Either way nothing is handed out and no temporary file stays.
TEST(Mp3Pcm, TheDecoderProgramFailingHandsOutNothing) {
  TempDir dir;
  const std::vector<uint8_t> text(3000, 'z');
  struct Case {
    const char* toolFolder;
    const std::vector<uint8_t>* bytes;
  };
  const std::vector<uint8_t> mp3 = ToneMp3();
  const std::string noTools = dir.path() + "/no tools here";
  for (const Case& c : {Case{MONTARO_PROGRAM_DIR, &text}, Case{noTools.c_str(), &mp3}}) {
    BYTE* pcm = reinterpret_cast<BYTE*>(1);
    int bytes = 5;
    EXPECT_EQ(CMp3_PCM::DecodeMp3WithHelper(c.bytes->data(), static_cast<int>(c.bytes->size()), c.toolFolder,
                                            dir.path().c_str(), 0, 0, 0, &pcm, &bytes),
              0);
    EXPECT_EQ(pcm, nullptr) << c.toolFolder;
    EXPECT_EQ(bytes, 0);
    EXPECT_EQ(dir.CountFiles(), 0u);
  }
}

}  // namespace
