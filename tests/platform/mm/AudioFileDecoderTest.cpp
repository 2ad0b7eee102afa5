// Decoding audio files to 16-bit PCM at a chosen rate and channel count.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "platform/mm/AudioFileDecoder.h"
#include "tests/MadPlayer/Mp3Fixtures.h"
#include "tests/support/AudioTestSupport.h"

namespace {

std::vector<int16_t> DecodeAll(CAudioFileDecoder& d) {
  std::vector<int16_t> all;
  std::vector<int16_t> block(1000 * static_cast<size_t>(d.Channels()));
  for (;;) {
    const int n = d.Read(block.data(), 1000);
    if (n <= 0) break;
    all.insert(all.end(), block.begin(), block.begin() + n * d.Channels());
  }
  return all;
}

TEST(AudioFileDecoder, FormatConversions) {
  audio_test::TempDir dir;
  struct Case {
    int channels, rate, bits;  // the file
    int askRate, askChannels;  // the request
    int outRate, outChannels;  // what comes out
  };
  const Case cases[] = {
      {2, 44100, 16, 0, 0, 44100, 2},      // the file's own
      {1, 22050, 16, 44100, 2, 44100, 2},  // up-sampled, mono to stereo
      {2, 48000, 16, 24000, 1, 24000, 1},  // down-sampled, stereo to mono
      {1, 8000, 8, 0, 0, 8000, 1},         // 8-bit widened
      {2, 44100, 24, 0, 0, 44100, 2},      // 24-bit narrowed
  };
  for (const Case& c : cases) {
    const size_t frames = static_cast<size_t>(c.rate) / 2;  // half a second
    std::vector<uint8_t> data(frames * static_cast<size_t>(c.channels * c.bits / 8), c.bits == 8 ? 128 : 0);
    const std::string path = dir.File("in.wav");
    audio_test::WriteFile(path, audio_test::WavBytes(c.channels, c.rate, c.bits, data));
    CAudioFileDecoder d;
    ASSERT_TRUE(d.Open(path.c_str(), c.askRate, c.askChannels)) << c.rate << " Hz " << c.bits << " bits";
    EXPECT_EQ(d.SampleRate(), c.outRate);
    EXPECT_EQ(d.Channels(), c.outChannels);
    EXPECT_NEAR(static_cast<double>(d.DurationMs()), 500.0, 2.0);
    const std::vector<int16_t> all = DecodeAll(d);
    const double seconds = static_cast<double>(all.size()) / c.outChannels / c.outRate;
    EXPECT_NEAR(seconds, 0.5, 0.01);
    for (int16_t s : all) ASSERT_EQ(s, 0) << "silence stays silence";
  }
}

TEST(AudioFileDecoder, SamplesAndPositionsAreExact) {
  audio_test::TempDir dir;
  const std::string path = dir.File("ramp.wav");
  const size_t frames = 44100;
  audio_test::WriteFile(path, audio_test::WavBytes(2, 44100, 16, audio_test::Samples16(frames, 2, [](size_t i, int c) {
                                                     return static_cast<int16_t>((i % 30000) * (c ? -1 : 1));
                                                   })));
  CAudioFileDecoder d;
  ASSERT_TRUE(d.Open(path.c_str()));
  const std::vector<int16_t> all = DecodeAll(d);
  ASSERT_EQ(all.size(), frames * 2);
  for (size_t i = 0; i < frames; i += 997) {
    EXPECT_EQ(all[2 * i], static_cast<int16_t>(i % 30000));
    EXPECT_EQ(all[2 * i + 1], static_cast<int16_t>(-static_cast<int>(i % 30000)));
  }
  ASSERT_TRUE(d.Seek(500));
  int16_t first[2];
  ASSERT_EQ(d.Read(first, 1), 1);
  EXPECT_EQ(first[0], static_cast<int16_t>(22050));
  EXPECT_EQ(d.Read(first, 0), 0);
}

TEST(AudioFileDecoder, EightBitSamplesWiden) {
  audio_test::TempDir dir;
  const std::string path = dir.File("u8.wav");
  audio_test::WriteFile(path, audio_test::WavBytes(1, 8000, 8, {128, 200, 0, 255}));
  CAudioFileDecoder d;
  ASSERT_TRUE(d.Open(path.c_str()));
  const std::vector<int16_t> all = DecodeAll(d);
  EXPECT_EQ(all, (std::vector<int16_t>{0, 72 * 256, -32768, 127 * 256}));
}

TEST(AudioFileDecoder, RefusesWhatHoldsNoAudio) {
  audio_test::TempDir dir;
  const std::string text = dir.File("notes.txt");
  audio_test::WriteFile(text, std::vector<uint8_t>(300, 'x'));
  CAudioFileDecoder d;
  EXPECT_FALSE(d.Open(text.c_str()));
  EXPECT_FALSE(d.Open(dir.File("missing.wav").c_str()));
  EXPECT_FALSE(d.Open(nullptr));
  EXPECT_FALSE(d.IsOpen());
  int16_t s;
  EXPECT_EQ(d.Read(&s, 1), 0);
  std::vector<uint8_t> cut = audio_test::WavBytes(2, 44100, 16, std::vector<uint8_t>(4000, 1));
  cut.resize(20);  // a header cut short
  audio_test::WriteFile(dir.File("cut.wav"), cut);
  EXPECT_FALSE(d.Open(dir.File("cut.wav").c_str()));
}

// A file whose audio stream holds no sample (a WAV with an empty data chunk, an MP3 whose frames
// are all damaged) reads as its end at once.
TEST(AudioFileDecoder, AStreamWithoutSamplesReadsAsItsEnd) {
  audio_test::TempDir dir;
  const std::string empty = dir.File("empty.wav");
  audio_test::WriteFile(empty, audio_test::WavBytes(2, 44100, 16, {}));
  CAudioFileDecoder d;
  if (d.Open(empty.c_str())) {
    int16_t samples[64];
    EXPECT_EQ(d.Read(samples, 32), 0);
    EXPECT_EQ(d.Read(samples, 32), 0);
    EXPECT_TRUE(d.Seek(0));
    EXPECT_EQ(d.Read(samples, 32), 0);
  }
}

// Joined or damaged MP3 files change their channels, rate or sample format from one frame to the
// next: every part is converted to the format asked for, none is read with another's layout.
TEST(AudioFileDecoder, AStreamThatChangesItsFormatOnTheWayIsConvertedThroughout) {
  audio_test::TempDir dir;
  mp3fixture::ToneOptions first;
  first.channels = 1;
  first.sampleRate = 22050;
  first.seconds = 0.5;
  first.infoTag = false;
  mp3fixture::ToneOptions second = first;
  second.channels = 2;
  second.sampleRate = 44100;
  const std::string path = dir.File("joined.mp3");
  for (const auto& [a, b] : {std::pair{first, second}, std::pair{second, first}}) {
    mp3fixture::WriteFile(path, mp3fixture::Concat({mp3fixture::EncodeTone(a), mp3fixture::EncodeTone(b)}));
    CAudioFileDecoder d;
    ASSERT_TRUE(d.Open(path.c_str(), 44100, 2));
    const std::vector<int16_t> all = DecodeAll(d);
    const double seconds = static_cast<double>(all.size()) / 2 / 44100;
    // Both halves, each with its encoder's delay and padding of some milliseconds.
    EXPECT_GT(seconds, 0.98) << a.channels << " then " << b.channels << " channels";
    EXPECT_LT(seconds, 1.2) << a.channels << " then " << b.channels << " channels";
  }
}

}  // namespace
