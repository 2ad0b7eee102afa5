// MP3 encoding and decoding through libmp3lame: tones in, frames out, tones back.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

#include "ReUse/Audio/MP3/Encode/Mp3Manager.h"

namespace fs = std::filesystem;

namespace {

// Interleaved stereo 16-bit tone: frequency hz on the left, 2 * hz on the right.
std::vector<short> Tone(int rate, int frames, double hz) {
  std::vector<short> pcm(static_cast<size_t>(frames) * 2);
  for (int i = 0; i < frames; ++i) {
    pcm[2 * i] = static_cast<short>(12000 * std::sin(2 * M_PI * hz * i / rate));
    pcm[2 * i + 1] = static_cast<short>(12000 * std::sin(2 * M_PI * 2 * hz * i / rate));
  }
  return pcm;
}

std::vector<BYTE> ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::vector<BYTE>(std::istreambuf_iterator<char>(in), {});
}

// Sign changes per second of a channel, about twice its frequency.
double CrossingsPerSecond(const short* s, size_t n, int rate) {
  int changes = 0;
  for (size_t i = 1; i < n; ++i) changes += (s[i - 1] < 0) != (s[i] < 0);
  return changes * static_cast<double>(rate) / static_cast<double>(n);
}

class Mp3ManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("mp3test-" + std::to_string(getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

TEST_F(Mp3ManagerTest, EncodesToneAndDecodesItBack) {
  const int rate = 44100;
  const auto pcm = Tone(rate, rate, 440.0);
  const fs::path mp3 = dir_ / "tone.mp3";
  {
    CMp3Manager m;
    ASSERT_NE(m.OpenEncoder(mp3.c_str(), 128, rate, 0), 0);
    // Blocks of 4608 bytes, the size the recording encoder is fed with.
    const auto* bytes = reinterpret_cast<const BYTE*>(pcm.data());
    const size_t total = pcm.size() * 2;
    for (size_t at = 0; at < total; at += 4608)
      ASSERT_EQ(m.EncodeBuffer(bytes + at, static_cast<UINT>(std::min<size_t>(4608, total - at))), 1);
    EXPECT_EQ(m.CloseOutput(), 1);
    EXPECT_FALSE(m.IsOutputOpen());
  }
  const auto data = ReadAll(mp3);
  ASSERT_GT(data.size(), 15000u);  // about 128 kbit for one second
  EXPECT_LT(data.size(), 18500u);
  EXPECT_EQ(data[0], 0xFF);
  EXPECT_EQ(data[1] & 0xE0, 0xE0);
  // Private bit, copyright and original bits are set in every frame header.
  EXPECT_EQ(data[2] & 0x01, 0x01);
  EXPECT_EQ(data[3] & 0x0C, 0x0C);

  CMp3Manager d;
  ASSERT_EQ(d.OpenDecoder(""), 1);
  short* left = nullptr;
  short* right = nullptr;
  int samples = 0;
  EXPECT_EQ(d.DecodeChunk(data.data(), static_cast<int>(data.size()), &left, &right, &samples), 1);
  d.CloseDecoder();
  // Every input sample comes back (the flush ends the last frame), plus the coder's delay.
  ASSERT_GE(samples, rate);
  EXPECT_LT(samples, rate + 4 * 1152);
  EXPECT_NEAR(CrossingsPerSecond(left + 2000, 40000, rate), 880.0, 15.0);
  EXPECT_NEAR(CrossingsPerSecond(right + 2000, 40000, rate), 1760.0, 25.0);
  delete[] left;
  delete[] right;
}

TEST_F(Mp3ManagerTest, CloseOutputFlushesAShortTail) {
  // Fewer samples than one frame: without the flush the file would hold nothing.
  const auto pcm = Tone(44100, 1000, 1000.0);
  const fs::path mp3 = dir_ / "short.mp3";
  CMp3Manager m;
  ASSERT_NE(m.OpenEncoder(mp3.c_str(), 128, 44100, 0), 0);
  ASSERT_EQ(m.EncodeBuffer(reinterpret_cast<const BYTE*>(pcm.data()), static_cast<UINT>(pcm.size() * 2)), 1);
  m.CloseOutput();
  const auto data = ReadAll(mp3);
  ASSERT_GT(data.size(), 0u);
  CMp3Manager d;
  ASSERT_EQ(d.OpenDecoder(""), 1);
  short *l = nullptr, *r = nullptr;
  int n = 0;
  d.DecodeChunk(data.data(), static_cast<int>(data.size()), &l, &r, &n);
  EXPECT_GE(n, 1000);
  delete[] l;
  delete[] r;
}

TEST_F(Mp3ManagerTest, InitStreamChoosesTheMpegVersionByBitrate) {
  ASSERT_EQ(LoadLameEncoder(""), 1);
  const struct {
    UINT bitrate;
    UINT rate;
    DWORD version;
  } cases[] = {{32, 22050, 0}, {40, 44100, 1}, {128, 44100, 1}};
  for (const auto& c : cases) {
    CLameMp3 lame;
    EXPECT_EQ(lame.InitStream(c.bitrate, c.rate, 0), 1) << c.bitrate;
    EXPECT_EQ(lame.GetConfig().mpegVersion, c.version) << c.bitrate;
    EXPECT_EQ(lame.GetConfig().bitrate, c.bitrate);
    EXPECT_EQ(lame.GetConfig().sampleRate, c.rate);
  }
}

TEST_F(Mp3ManagerTest, TheLibraryIsLoadedOncePerProcess) {
  ASSERT_EQ(LoadLameEncoder(""), 1);
  EXPECT_TRUE(g_lameEncLoaded);
  EXPECT_EQ(LoadLameEncoder("/nonexistent/folder"), 1);
}

TEST_F(Mp3ManagerTest, NothingIsWrittenWithoutAnOutput) {
  CMp3Manager m;
  const auto pcm = Tone(44100, 2304, 440.0);
  EXPECT_EQ(m.EncodeBuffer(reinterpret_cast<const BYTE*>(pcm.data()), 4608), 0);  // no stream
  ASSERT_NE(m.OpenEncoder(nullptr, 128, 44100, 0), 0);                            // stream, no file
  EXPECT_EQ(m.EncodeBuffer(reinterpret_cast<const BYTE*>(pcm.data()), 4608), 0);
  // An output that cannot be opened is reported and leaves none.
  EXPECT_EQ(m.OpenEncoder((dir_ / "missing" / "x.mp3").c_str(), 128, 44100, 0), 0);
  EXPECT_FALSE(m.IsOutputOpen());
  EXPECT_EQ(m.CloseOutput(), 1);
}

TEST_F(Mp3ManagerTest, EncodeFileConvertsRawPcm) {
  const auto pcm = Tone(44100, 44100 / 2, 440.0);
  const fs::path raw = dir_ / "in.pcm";
  {
    std::ofstream out(raw, std::ios::binary);
    out.write(reinterpret_cast<const char*>(pcm.data()), static_cast<std::streamsize>(pcm.size() * 2));
  }
  CMp3Manager m;
  ASSERT_NE(m.OpenEncoder(nullptr, 128, 44100, 0), 0);
  EXPECT_EQ(m.EncodeFile(raw.c_str(), (dir_ / "out.mp3").c_str()), 1);
  const auto data = ReadAll(dir_ / "out.mp3");
  EXPECT_GT(data.size(), 7000u);
  EXPECT_EQ(m.EncodeFile((dir_ / "absent.pcm").c_str(), (dir_ / "o2.mp3").c_str()), 0);
}

TEST_F(Mp3ManagerTest, DecodingGarbageGivesNoSamples) {
  CMp3Manager d;
  ASSERT_EQ(d.OpenDecoder(""), 1);
  std::vector<BYTE> junk(5000);
  for (size_t i = 0; i < junk.size(); ++i) junk[i] = static_cast<BYTE>(i * 7 + 3);
  short *l = nullptr, *r = nullptr;
  int n = 123;
  EXPECT_EQ(d.DecodeChunk(junk.data(), static_cast<int>(junk.size()), &l, &r, &n), 1);
  EXPECT_LE(n, 0);
  ASSERT_NE(l, nullptr);
  delete[] l;
  delete[] r;
  // Without a decoder nothing is decoded.
  CMp3Manager none;
  none.DecodeChunk(junk.data(), 10, &l, &r, &n);
  EXPECT_EQ(n, 0);
  delete[] l;
  delete[] r;
}

}  // namespace
