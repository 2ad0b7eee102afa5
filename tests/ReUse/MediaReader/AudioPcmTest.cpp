#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "MediaFixtures.h"
#include "ReUse/HulFFMpeg/DLLManager.h"
#include "ReUse/HulFFMpeg/MediaReader.h"
#include "TestSupport.h"

namespace {

struct Window {
  int result;
  std::vector<int16_t> samples;
  int64_t ms;
};

Window ReadWindow(CMediaReader& reader, int64_t us) {
  uint8_t* buffer = nullptr;
  int size = -1;
  int64_t ms = -1;
  Window w;
  w.result = reader.ReadAudioPcm(0, -1, us, 1, &buffer, &size, &ms);
  w.ms = ms;
  EXPECT_EQ(size % 2, 0);
  if (buffer) {
    w.samples.assign(reinterpret_cast<int16_t*>(buffer), reinterpret_cast<int16_t*>(buffer) + size / 2);
    delete[] buffer;
  } else {
    EXPECT_EQ(size, 0);
  }
  return w;
}

// Reads windows until the end; returns the samples of all of them.
std::vector<int16_t> ReadAll(CMediaReader& reader, int64_t windowUs, int64_t* totalMs, int* windows) {
  std::vector<int16_t> all;
  *totalMs = 0;
  *windows = 0;
  for (int i = 0; i < 1000; i++) {
    Window w = ReadWindow(reader, windowUs);
    if (w.samples.empty()) {
      EXPECT_EQ(w.result, AVERROR_EOF);
      break;
    }
    EXPECT_TRUE(w.result == 0 || w.result == AVERROR_EOF) << w.result;
    all.insert(all.end(), w.samples.begin(), w.samples.end());
    *totalMs += w.ms;
    ++*windows;
  }
  // Once ended, it stays ended.
  Window after = ReadWindow(reader, windowUs);
  EXPECT_TRUE(after.samples.empty());
  EXPECT_EQ(after.result, AVERROR_EOF);
  return all;
}

// Counts the upward zero crossings of one channel.
int Crossings(const std::vector<int16_t>& s, int channels, int channel) {
  int n = 0;
  for (size_t i = channels + channel; i < s.size(); i += channels) {
    if (s[i - channels] < 0 && s[i] >= 0) n++;
  }
  return n;
}

struct PcmCase {
  const char* name;
  int inRate, inChannels;
  int outRate, outChannels;  // 0: the input's
  int64_t windowUs;
};

class AudioPcmTest : public ::testing::TestWithParam<PcmCase> {};

TEST_P(AudioPcmTest, WindowsCarryTheWholeSoundInTheAskedFormat) {
  const PcmCase& c = GetParam();
  TempDir dir;
  const std::string source = dir.File("tone.wav");
  ASSERT_TRUE(MakeTone(source, 1.0, c.inRate, c.inChannels));
  CMediaReader reader;
  reader.Init("");
  ASSERT_EQ(reader.DecodeAudioToWav(source.c_str(), nullptr, c.outRate, c.outChannels, -1), 1);
  const int rate = c.outRate > 0 ? c.outRate : c.inRate;
  const int channels = c.outChannels > 0 ? c.outChannels : c.inChannels;

  int64_t totalMs = 0;
  int windows = 0;
  std::vector<int16_t> all = ReadAll(reader, c.windowUs, &totalMs, &windows);
  const double seconds = static_cast<double>(all.size()) / channels / rate;
  EXPECT_NEAR(seconds, 1.0, 0.03);
  EXPECT_NEAR(static_cast<double>(totalMs), 1000, 30);
  EXPECT_GE(windows, static_cast<int>(1000000 / c.windowUs) - 1);
  // A 440 Hz tone: about 440 crossings a second on every channel, at the right loudness.
  for (int ch = 0; ch < channels; ch++) EXPECT_NEAR(Crossings(all, channels, ch), 440, 6) << ch;
  int peak = 0;
  for (int16_t v : all) peak = std::max(peak, std::abs(static_cast<int>(v)));
  EXPECT_GT(peak, 2000);
  reader.CloseAndDeleteAudio();
}

INSTANTIATE_TEST_SUITE_P(Table, AudioPcmTest,
                         ::testing::Values(PcmCase{"KeepFormat", 44100, 1, 0, 0, 200000},
                                           PcmCase{"MonoToStereoHalfRate", 44100, 1, 22050, 2, 250000},
                                           PcmCase{"StereoToMonoResampled", 48000, 2, 44100, 1, 100000},
                                           PcmCase{"WindowLongerThanSound", 8000, 1, 16000, 2, 5000000}),
                         [](const auto& info) { return std::string(info.param.name); });

// A file with a picture and two sound tracks: the first (mono, 440 Hz) is the file's default one,
// the second (stereo, 1250 Hz) has more channels. The conversion takes the track asked for, and
// the default one when asked for none or for a stream without sound.
TEST(AudioPcmTest, TheSoundStreamAskedForIsConverted) {
  TempDir dir;
  const std::string source = dir.File("two tracks.mp4");
  ASSERT_TRUE(RunTool({"-f",   "lavfi", "-i",      "color=c=blue:size=64x48:rate=25:duration=1",
                       "-f",   "lavfi", "-i",      "sine=frequency=440:sample_rate=44100:duration=1",
                       "-f",   "lavfi", "-i",      "sine=frequency=1250:sample_rate=44100:duration=1",
                       "-map", "0:v",   "-map",    "1:a",
                       "-map", "2:a",   "-ac:a:1", "2",
                       "-c:v", "mpeg4", "-c:a",    "aac",
                       source}));
  const struct {
    int stream;
    int crossings;
  } cases[] = {{1, 440}, {2, 1250}, {-1, 440}, {0, 440}, {7, 440}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stream);
    CMediaReader reader;
    reader.Init("");
    ASSERT_EQ(reader.DecodeAudioToWav(source.c_str(), nullptr, 44100, 1, c.stream), 1);
    int64_t ms = 0;
    int windows = 0;
    const std::vector<int16_t> all = ReadAll(reader, 250000, &ms, &windows);
    EXPECT_NEAR(all.size() / 44100.0, 1.0, 0.05);
    EXPECT_NEAR(Crossings(all, 1, 0) / (all.size() / 44100.0), c.crossings, 0.03 * c.crossings);
    reader.CloseAndDeleteAudio();
  }
}

TEST(AudioPcmTest, SeekThenReadGivesTheRest) {
  TempDir dir;
  const std::string source = dir.File("tone.wav");
  ASSERT_TRUE(MakeTone(source, 2.0, 16000, 1));
  CMediaReader reader;
  reader.Init("");
  ASSERT_EQ(reader.DecodeAudioToWav(source.c_str(), nullptr, 16000, 1, -1), 1);
  EXPECT_EQ(reader.Seek(1500), 1);
  int64_t ms = 0;
  int windows = 0;
  std::vector<int16_t> all = ReadAll(reader, 200000, &ms, &windows);
  EXPECT_NEAR(all.size() / 16000.0, 0.5, 0.05);
  reader.CloseAndDeleteAudio();
}

// A clip trimmed to start inside a file plays its sound from its in-point: after a seek the
// first sound given is the file's sound at the target, not what lies before it (compressed sound,
// whose blocks do not start at the target, with a picture beside it and alone).
TEST(AudioPcmTest, AfterASeekTheSoundStartsAtTheTarget) {
  TempDir dir;
  constexpr double kToneAt = 1.5, kLength = 3.0;
  const std::string tone = "aevalsrc=exprs='if(gte(t," + std::to_string(kToneAt) +
                           "),0.5*sin(2*PI*1000*t),0)':s=44100:d=" + std::to_string(kLength);
  const struct {
    const char* name;
    std::vector<std::string> words;
    double within;  // seconds: the demuxer's times after a seek into an MP3 are good to about a frame
  } cases[] = {
      {"tone.mp4",
       {"-f", "lavfi", "-i", "color=c=black:size=64x48:rate=25:duration=3", "-f", "lavfi", "-i", tone, "-c:v",
        "libx264", "-g", "250", "-pix_fmt", "yuv420p", "-c:a", "aac"},
       0.005},
      {"tone.mp3", {"-f", "lavfi", "-i", tone, "-c:a", "libmp3lame", "-b:a", "128k"}, 1152 / 44100.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> words = c.words;
    words.push_back(dir.File(c.name));
    ASSERT_TRUE(RunTool(words));
    // The file's sound read whole, and from the target on.
    std::vector<int16_t> sound[2];
    for (int seek = 0; seek < 2; ++seek) {
      CMediaReader reader;
      reader.Init("");
      ASSERT_EQ(reader.DecodeAudioToWav(dir.File(c.name).c_str(), nullptr, 44100, 1, -1), 1);
      if (seek) {
        EXPECT_EQ(reader.Seek(kToneAt * 1000), 1);
      }
      int64_t ms = 0;
      int windows = 0;
      sound[seek] = ReadAll(reader, 200000, &ms, &windows);
      reader.CloseAndDeleteAudio();
    }
    const auto firstLoud = [](const std::vector<int16_t>& s) {
      size_t loud = 0;
      while (loud < s.size() && std::abs(s[loud]) < 4000) ++loud;
      return loud / 44100.0;
    };
    // Where the file's own sound has its tone (its encoder may have moved it a little).
    const double toneAt = firstLoud(sound[0]);
    ASSERT_NEAR(toneAt, kToneAt, 0.03);
    EXPECT_NEAR(firstLoud(sound[1]), toneAt - kToneAt, c.within)
        << "the sound after the seek is not the file's from there";
    EXPECT_NEAR(sound[1].size() / 44100.0, sound[0].size() / 44100.0 - kToneAt, 0.01);
  }
}

TEST(AudioPcmTest, SoundOfAVideoFile) {
  TempDir dir;
  const std::string path = dir.File("both.mkv");
  ASSERT_TRUE(RunTool({"-f", "lavfi", "-i", "nullsrc=s=32x24:r=25:d=1", "-f", "lavfi", "-i",
                       "sine=frequency=440:sample_rate=8000:duration=1", "-c:v", "ffv1", "-c:a", "pcm_s16le", path}));
  CMediaReader reader;
  reader.Init("");
  ASSERT_EQ(reader.DecodeAudioToWav(path.c_str(), nullptr, 8000, 1, -1), 1);
  int64_t ms = 0;
  int windows = 0;
  std::vector<int16_t> all = ReadAll(reader, 300000, &ms, &windows);
  EXPECT_NEAR(all.size() / 8000.0, 1.0, 0.03);
  reader.CloseAndDeleteAudio();
}

TEST(AudioPcmTest, ConversionsThatCannotBeSetUp) {
  TempDir dir;
  const std::string video = dir.File("silent.mkv");
  ASSERT_TRUE(RunTool({"-f", "lavfi", "-i", "nullsrc=s=32x24:r=25:d=0.2", "-c:v", "ffv1", video}));
  WriteFile(dir.File("junk.mp3"), std::string(3000, '\x11'));
  for (const std::string& path : {dir.File("missing.wav"), dir.File("junk.mp3"), video}) {
    SCOPED_TRACE(path);
    CMediaReader reader;
    reader.Init("");
    EXPECT_EQ(reader.DecodeAudioToWav(path.c_str(), nullptr, 44100, 2, -1), 0);
    uint8_t* buffer = reinterpret_cast<uint8_t*>(1);
    int size = 5;
    int64_t ms = 5;
    EXPECT_LT(reader.ReadAudioPcm(0, -1, 100000, 1, &buffer, &size, &ms), 0);
    EXPECT_EQ(buffer, nullptr);
    EXPECT_EQ(size, 0);
    reader.CloseAndDeleteAudio();
  }
}

// Cut or damaged sound files give what can be decoded, then the end; never more than the sound.
TEST(AudioPcmTest, DamagedAndTruncatedFiles) {
  TempDir dir;
  const std::string good = dir.File("good.mp2");
  ASSERT_TRUE(MakeTone(good, 1.0, 16000, 1, {"-c:a", "mp2"}));
  const std::string bytes = ReadFile(good);
  std::string flipped = bytes;
  for (size_t i = bytes.size() / 4; i < bytes.size() / 2; i += 5) flipped[i] = static_cast<char>(flipped[i] ^ 0x3C);
  struct Damage {
    const char* name;
    std::string data;
    double maxSeconds;
  };
  const std::vector<Damage> cases = {{"half", bytes.substr(0, bytes.size() / 2), 0.6},
                                     {"flipped", flipped, 1.1},
                                     {"first frame only", bytes.substr(0, 300), 0.1},
                                     {"last byte gone", bytes.substr(0, bytes.size() - 1), 1.1}};
  for (const Damage& d : cases) {
    SCOPED_TRACE(d.name);
    const std::string path = dir.File("damaged.mp2");
    WriteFile(path, d.data);
    CMediaReader reader;
    reader.Init("");
    if (reader.DecodeAudioToWav(path.c_str(), nullptr, 16000, 1, -1) != 1) continue;
    int64_t ms = 0;
    int windows = 0;
    std::vector<int16_t> all = ReadAll(reader, 100000, &ms, &windows);
    EXPECT_LE(all.size() / 16000.0, d.maxSeconds);
    reader.CloseAndDeleteAudio();
  }
}

// Readers started together each keep their own temporary file, and closing removes it.
TEST(AudioPcmTest, TemporaryFilesOfReadersStartedTogether) {
  TempDir dir;
  const std::string source = dir.File("tone.wav");
  ASSERT_TRUE(MakeTone(source, 0.3, 8000, 1));
  const int before = OpenFileCount();
  {
    CMediaReader a, b;
    a.Init("");
    b.Init("");
    ASSERT_EQ(a.DecodeAudioToWav(source.c_str(), nullptr, 0, 0, -1), 1);
    ASSERT_EQ(b.DecodeAudioToWav(source.c_str(), nullptr, 0, 0, -1), 1);
    EXPECT_STRNE(a.m_wavPath, b.m_wavPath);
    EXPECT_TRUE(FileExists(a.m_wavPath));
    EXPECT_TRUE(FileExists(b.m_wavPath));
    int64_t ms = 0;
    int windows = 0;
    EXPECT_NEAR(ReadAll(a, 100000, &ms, &windows).size(), 2400u, 60);
    EXPECT_NEAR(ReadAll(b, 100000, &ms, &windows).size(), 2400u, 60);
    a.CloseAndDeleteAudio();
    EXPECT_FALSE(FileExists(a.m_wavPath));
    EXPECT_TRUE(FileExists(b.m_wavPath));
    b.CloseAndDeleteAudio();
    EXPECT_FALSE(FileExists(b.m_wavPath));
  }
  EXPECT_EQ(OpenFileCount(), before);
}

// A conversion whose flag is set from another thread ends where it is: the set-up gives up and
// leaves no file; a seek or a window under way returns at once, and no sound comes after.
TEST(AudioPcmTest, ACancelledConversionEndsAtOnceAndLeavesNoFile) {
  TempDir dir;
  const std::string source = dir.File("long.aac");
  ASSERT_TRUE(MakeLongAdts(dir.path(), source, 400));  // over an hour
  {
    std::atomic<int> cancel{1};
    CMediaReader reader;
    reader.Init("");
    reader.SetCancelFlag(&cancel);
    EXPECT_EQ(reader.DecodeAudioToWav(source.c_str(), nullptr, 44100, 2, -1), 0);
    EXPECT_FALSE(FileExists(reader.m_wavPath));
  }
  enum Work { kSeekFarIn, kOneWindowOfTheWhole };
  for (Work work : {kSeekFarIn, kOneWindowOfTheWhole}) {
    SCOPED_TRACE(work);
    std::atomic<int> cancel{0};
    CMediaReader reader;
    reader.Init("");
    reader.SetCancelFlag(&cancel);
    ASSERT_EQ(reader.DecodeAudioToWav(source.c_str(), nullptr, 44100, 2, -1), 1);
    ASSERT_TRUE(FileExists(reader.m_wavPath));
    std::atomic<bool> started{false}, done{false};
    std::thread worker([&] {
      started = true;
      // The seek walks the file (an ADTS stream has no index) and decodes up to the time; the
      // window would hold the whole sound, more than 600 MB at this rate.
      if (work == kSeekFarIn)
        reader.Seek(3990000.0);
      else
        ReadWindow(reader, 4000LL * 1000000);
      done = true;
    });
    while (!started) std::this_thread::yield();
    cancel = 1;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_TRUE(done.load());
    worker.join();
    const Window after = ReadWindow(reader, 500000);
    EXPECT_TRUE(after.samples.empty());
    EXPECT_EQ(after.result, AVERROR_EXIT);
    reader.CloseAndDeleteAudio();
    EXPECT_FALSE(FileExists(reader.m_wavPath));
  }
}

// A flag that is never set changes nothing: the sound comes sample for sample as without one.
TEST(AudioPcmTest, AConversionWhoseFlagIsNotSetGivesEverySample) {
  TempDir dir;
  const std::string source = dir.File("tone.m4a");
  ASSERT_TRUE(MakeTone(source, 2.5, 22050, 1));
  std::vector<int16_t> sound[2];
  for (int withFlag = 0; withFlag < 2; ++withFlag) {
    std::atomic<int> cancel{0};
    CMediaReader reader;
    reader.Init("");
    if (withFlag) reader.SetCancelFlag(&cancel);
    ASSERT_EQ(reader.DecodeAudioToWav(source.c_str(), nullptr, 44100, 2, -1), 1);
    reader.Seek(700);
    int64_t ms = 0;
    int windows = 0;
    sound[withFlag] = ReadAll(reader, 300000, &ms, &windows);
    reader.CloseAndDeleteAudio();
  }
  EXPECT_GT(sound[0].size(), 44100u * 2 * 17 / 10);
  EXPECT_EQ(sound[1], sound[0]);
}

}  // namespace
