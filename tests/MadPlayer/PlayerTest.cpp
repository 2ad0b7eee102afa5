// The player core decoding files to a WAVE file: length, tone, channel choice, start and stop
// times, resampling, tags in the stream, the buffer player and damaged input.
#include "MadPlayer/Madplay.h"

#include "Mp3Fixtures.h"
#include "tests/support/AllocationWatch.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace mp3fixture;

// Decodes generated MP3 data through the real player into a WAVE file and compares that file with
// what the encoder put in. WriteTone encodes a tone to a file; Decode turns options and file names
// into a command line, sets up, runs and finishes a player, and only then reads the output. It
// returns the run's result, samples, statistics and final player state together as a Decoded.
// Expected lengths come from ScanFrames, which also counts the encoder's information frame, hence
// the recurring subtraction of one. The last test feeds the player memory buffers instead of
// files.
struct Decoded {
  int result = -1;
  Wav wav;
  MadplayStats stats{};
  MadplayPlayer player{};
};

// Runs the player over `files` with the options, writing through `module` (a WAVE file by default).
Decoded Decode(const TempFolder& folder, std::vector<std::string> files, std::vector<const char*> options,
               AudioModuleFn module = audio_wave, bool withTags = true) {
  // Gives each run its own output name, so a test can hold several decodes without one writing
  // over another.
  static int counter = 0;
  const std::string out = folder.Path("out" + std::to_string(++counter) + ".wav");
  std::vector<const char*> argv = {"progfile", "-q"};
  argv.insert(argv.end(), options.begin(), options.end());
  for (const std::string& file : files) argv.push_back(file.c_str());
  Decoded decoded;
  MadplayPlayer& player = decoded.player;
  MadplaySetup(static_cast<int>(argv.size()), argv.data(), &player);
  player.input.fd = 0;
  player.output.mode = PlayerModePlay;
  player.output.command = module;
  player.output.path = out.c_str();
  // The names are the tail of the command line: with {"progfile", "-q", "-m", "a.mp3"} and one
  // file, just "a.mp3".
  std::vector<const char*> names(argv.end() - static_cast<long>(files.size()), argv.end());
  decoded.result = withTags ? MadplayPlayerRun(&player, static_cast<int>(names.size()), names.data())
                            : MadplayPlayerRunNoTags(&player, static_cast<int>(names.size()), names.data());
  MadplayPlayerFinish(&player);
  decoded.stats = player.stats;
  // `out` ends with this function while the player is returned inside `decoded`, so the pointer
  // must not go along.
  player.output.path = nullptr;
  decoded.wav = ReadWav(out);
  return decoded;
}

std::string WriteTone(const TempFolder& folder, const std::string& name, const ToneOptions& tone,
                      const std::vector<unsigned char>& before = {}, const std::vector<unsigned char>& after = {}) {
  const std::string path = folder.Path(name);
  // `before` and `after` are raw bytes put around the audio, such as tags.
  WriteFile(path, Concat({before, EncodeTone(tone), after}));
  return path;
}

// Counts sample frames, one sample for each channel, not MPEG frames. A Wav without channels gives
// 0 instead of a division by zero.
size_t Frames(const Wav& wav) { return wav.channels > 0 ? wav.samples.size() / static_cast<size_t>(wav.channels) : 0; }

TEST(Player, DecodesAStereoToneToPcm) {
  TempFolder folder;
  ToneOptions tone;
  tone.seconds = 2.0;
  const std::string mp3 = WriteTone(folder, "tone.mp3", tone);
  const Decoded d = Decode(folder, {mp3}, {});
  ASSERT_EQ(d.result, 0);
  ASSERT_TRUE(d.wav.ok);
  EXPECT_EQ(d.wav.channels, 2);
  EXPECT_EQ(d.wav.sampleRate, 44100);
  EXPECT_EQ(d.wav.bits, 16);
  // Every audio frame is played (the encoder adds its delay and padding); the information frame
  // is not.
  const size_t audioFrames = ScanFrames(ReadFile(mp3), 0).size() - 1;
  EXPECT_EQ(Frames(d.wav), audioFrames * 1152);
  EXPECT_EQ(d.stats.playFramecount, audioFrames);
  // The 0.1 s allowance, nearly four frames, covers the encoder's delay and padding, which are
  // played as well.
  EXPECT_NEAR(Frames(d.wav) / 44100.0, 2.0, 0.1);
  EXPECT_NEAR(EstimateFrequency(d.wav.samples, 2, 0, 44100), 1000.0, 10.0);
  EXPECT_NEAR(EstimateFrequency(d.wav.samples, 2, 1, 44100), 1500.0, 15.0);
  // A sine of amplitude 0.5 has an RMS of 0.5 / sqrt(2), about 0.354, so this also shows that a
  // plain run leaves the level alone.
  EXPECT_NEAR(Rms(d.wav.samples, 2, 0), 0.5 / std::sqrt(2.0), 0.05);
  // The tag gave the play time.
  EXPECT_NEAR(mad_timer_count(d.stats.totalTime, MAD_UNITS_MILLISECONDS), audioFrames * 1152 * 1000.0 / 44100, 1.0);
}

TEST(Player, DecodesMonoVariableBitRate) {
  TempFolder folder;
  ToneOptions tone;
  tone.channels = 1;
  tone.vbr = true;
  tone.sampleRate = 22050;
  tone.frequency = 440;
  const std::string mp3 = WriteTone(folder, "mono.mp3", tone);
  const Decoded d = Decode(folder, {mp3}, {});
  ASSERT_EQ(d.result, 0);
  EXPECT_EQ(d.wav.channels, 1);
  EXPECT_EQ(d.wav.sampleRate, 22050);
  // The encoder's delay and padding weigh twice as much time here as at 44100 Hz, so the tolerance
  // is wider than in the stereo test.
  EXPECT_NEAR(Frames(d.wav) / 22050.0, 2.0, 0.15);
  EXPECT_NEAR(EstimateFrequency(d.wav.samples, 1, 0, 22050), 440.0, 5.0);
}

TEST(Player, ChannelChoices) {
  TempFolder folder;
  ToneOptions stereo;
  stereo.seconds = 1.0;
  const std::string stereoFile = WriteTone(folder, "stereo.mp3", stereo);
  ToneOptions mono = stereo;
  mono.channels = 1;
  const std::string monoFile = WriteTone(folder, "mono.mp3", mono);

  struct Case {
    std::string file;
    const char* option;
    int channels;
    double frequency;  // of the first output channel; 0 when both tones are mixed
  };
  // The stereo file has 1000 Hz on the left and 1500 Hz on the right, so the first output
  // channel's frequency tells which side was chosen. A mono file has no second channel to pick:
  // "-2" still gives its only tone.
  const Case cases[] = {{stereoFile, "-1", 1, 1000.0}, {stereoFile, "-2", 1, 1500.0}, {stereoFile, "-m", 1, 0.0},
                        {stereoFile, "-S", 2, 1000.0}, {monoFile, "-S", 2, 1000.0},   {monoFile, "-2", 1, 1000.0}};
  for (const Case& c : cases) {
    // "-d" switches dithering off, so the exact comparison of the two channels below is not
    // disturbed by added noise.
    const Decoded d = Decode(folder, {c.file}, {c.option, "-d"});
    ASSERT_EQ(d.result, 0) << c.option;
    EXPECT_EQ(d.wav.channels, c.channels) << c.option;
    if (c.frequency > 0) {
      EXPECT_NEAR(EstimateFrequency(d.wav.samples, c.channels, 0, 44100), c.frequency, c.frequency / 100) << c.option;
    }
    if (c.file == monoFile && c.channels == 2) {
      // Forced stereo from a mono file must carry the same sample on both sides.
      for (size_t i = 0; i + 1 < d.wav.samples.size(); i += 2) ASSERT_EQ(d.wav.samples[i], d.wav.samples[i + 1]);
    }
  }
}

TEST(Player, StartTimeSkipsWholeFrames) {
  TempFolder folder;
  ToneOptions tone;
  tone.seconds = 1.0;
  tone.reservoir = false;  // every frame decodes by itself
  const std::string mp3 = WriteTone(folder, "tone.mp3", tone);
  const size_t audioFrames = ScanFrames(ReadFile(mp3), 0).size() - 1;

  // A time inside the third frame: frames one and two are skipped, the third is the first played.
  const Decoded d = Decode(folder, {mp3}, {"-s", "2500/44100"});
  ASSERT_EQ(d.result, 0);
  EXPECT_EQ(d.stats.playFramecount, audioFrames - 2);
  EXPECT_EQ(Frames(d.wav), (audioFrames - 2) * 1152);

  // A time exactly at the end of frame two lets frame two pass.
  const Decoded exact = Decode(folder, {mp3}, {"-s", "2304/44100"});
  EXPECT_EQ(exact.stats.playFramecount, audioFrames - 1);
}

TEST(Player, StopTimeEndsAtTheFirstHeaderPastIt) {
  TempFolder folder;
  ToneOptions tone;
  tone.seconds = 3.0;
  const std::string mp3 = WriteTone(folder, "tone.mp3", tone);
  // The stop time counts from the start time, so this plays from second 1 to second 2. The timer
  // checked below includes the skipped second and therefore reaches 2000 ms.
  const Decoded d = Decode(folder, {mp3}, {"-s", "1", "-t", "1"});
  ASSERT_EQ(d.result, 0);
  const double played = Frames(d.wav) / 44100.0;
  // Start and stop fall on frame borders, not on exact samples, hence a tolerance of three frames,
  // about 78 ms.
  EXPECT_NEAR(played, 1.0, 3 * 1152.0 / 44100);
  EXPECT_GE(mad_timer_count(d.stats.globalTimer, MAD_UNITS_MILLISECONDS), 2000);
}

TEST(Player, NegativeStartPlaysSilenceFirst) {
  TempFolder folder;
  ToneOptions tone;
  tone.seconds = 1.0;
  const std::string mp3 = WriteTone(folder, "tone.mp3", tone);
  const Decoded plain = Decode(folder, {mp3}, {});
  const Decoded d = Decode(folder, {mp3}, {"-s", "-0.5", "-d"});
  ASSERT_EQ(d.result, 0);
  // Half a second at 44100 Hz is 22050 sample frames, or 44100 stereo samples. Dithering is off so
  // that the silence can be compared with exact zeros.
  EXPECT_EQ(Frames(d.wav), Frames(plain.wav) + 22050);
  for (size_t i = 0; i < 22050 * 2; ++i) ASSERT_EQ(d.wav.samples[i], 0) << i;
  EXPECT_NEAR(
      EstimateFrequency(std::vector<int16_t>(d.wav.samples.begin() + 22050 * 2, d.wav.samples.end()), 2, 0, 44100),
      1000.0, 10.0);
}

// An output that only accepts a fixed rate.
uint32_t g_forcedRate = 0;
// Changes the rate before audio_wave sees the request, so the file is written at the forced rate
// and the player finds a granted rate other than the one it asked for. The rate is a global
// because a module receives nothing but the control; set it before each Decode.
int FixedRateWave(AudioControl* control) {
  if (control->command == AudioCommandConfig) control->config.speed = g_forcedRate;
  return audio_wave(control);
}

TEST(Player, ResamplesWhenTheOutputGrantsAnotherRate) {
  TempFolder folder;
  ToneOptions tone;
  tone.seconds = 1.0;
  const std::string mp3 = WriteTone(folder, "tone.mp3", tone);
  const Decoded plain = Decode(folder, {mp3}, {});

  g_forcedRate = 48000;
  const Decoded resampled = Decode(folder, {mp3}, {}, FixedRateWave);
  ASSERT_EQ(resampled.result, 0);
  EXPECT_EQ(resampled.wav.sampleRate, 48000);
  // The number of sample frames must grow by 48000 / 44100, while the tone below stays at 1000 Hz.
  // Both together show that the samples were converted, not just labelled with another rate.
  EXPECT_NEAR(static_cast<double>(Frames(resampled.wav)), Frames(plain.wav) * 48000.0 / 44100, 8.0);
  EXPECT_NEAR(EstimateFrequency(resampled.wav.samples, 2, 0, 48000), 1000.0, 10.0);

  // Less than 2 percent away: the samples go out as decoded.
  g_forcedRate = 44500;
  // 44500 / 44100 is about 1.009, a difference of 0.9 percent. The WAVE header states the new rate
  // while the number of sample frames stays that of the plain run.
  const Decoded near = Decode(folder, {mp3}, {}, FixedRateWave);
  ASSERT_EQ(near.result, 0);
  EXPECT_EQ(near.wav.sampleRate, 44500);
  EXPECT_EQ(Frames(near.wav), Frames(plain.wav));

  // A rate more than six times the decoded one is refused.
  g_forcedRate = 44100 * 7;
  const Decoded refused = Decode(folder, {mp3}, {}, FixedRateWave);
  EXPECT_EQ(refused.result, -1);
}

TEST(Player, RequestedRateAndHalfRate) {
  TempFolder folder;
  ToneOptions tone;
  tone.seconds = 1.0;
  const std::string mp3 = WriteTone(folder, "tone.mp3", tone);
  // The option's value may carry a unit: "22.05 kHz" is 22050 Hz.
  const Decoded requested = Decode(folder, {mp3}, {"-R", "22.05 kHz"});
  ASSERT_EQ(requested.result, 0);
  EXPECT_EQ(requested.wav.sampleRate, 22050);
  EXPECT_NEAR(EstimateFrequency(requested.wav.samples, 2, 0, 22050), 1000.0, 10.0);

  // Halves 44100 to 22050 without a requested rate. The tone must again keep its 1000 Hz at the
  // new rate.
  const Decoded half = Decode(folder, {mp3}, {"--downsample"});
  ASSERT_EQ(half.result, 0);
  EXPECT_EQ(half.wav.sampleRate, 22050);
  EXPECT_NEAR(EstimateFrequency(half.wav.samples, 2, 0, 22050), 1000.0, 10.0);
}

TEST(Player, GainFadeAndBitDepth) {
  TempFolder folder;
  ToneOptions tone;
  tone.seconds = 1.0;
  const std::string mp3 = WriteTone(folder, "tone.mp3", tone);
  const Decoded plain = Decode(folder, {mp3}, {});
  // -6.0206 dB is 20 * log10(0.5), so the RMS must halve.
  const Decoded quieter = Decode(folder, {mp3}, {"-a", "-6.0206 dB"});
  ASSERT_EQ(quieter.result, 0);
  EXPECT_NEAR(Rms(quieter.wav.samples, 2, 0), Rms(plain.wav.samples, 2, 0) / 2, 0.01);

  const Decoded faded = Decode(folder, {mp3}, {"--fade-in=0.5"});
  ASSERT_EQ(faded.result, 0);
  // The fade lasts 22050 sample frames. This window lies between about 9 and 27 percent of it, and
  // the late one starts at 30000, after its end. The factor 2 turns sample frames into stereo
  // indexes.
  const std::vector<int16_t> early(faded.wav.samples.begin() + 2 * 2000, faded.wav.samples.begin() + 2 * 6000);
  const std::vector<int16_t> late(faded.wav.samples.begin() + 2 * 30000, faded.wav.samples.begin() + 2 * 34000);
  EXPECT_LT(Rms(early, 2, 0), Rms(late, 2, 0) / 3);

  const Decoded eight = Decode(folder, {mp3}, {"-b", "8", "-d"});
  ASSERT_EQ(eight.result, 0);
  EXPECT_EQ(eight.wav.bits, 8);
}

TEST(Player, TagsInTheStreamAreSkippedAndCounted) {
  TempFolder folder;
  ToneOptions tone;
  tone.seconds = 1.0;
  const std::vector<unsigned char> v2 = MakeId3v2({{"TIT2", "Tone"}, {"TPE1", "Test"}}, 4096);
  const std::vector<unsigned char> v1 = MakeId3v1("Tone");
  const std::vector<unsigned char> audio = EncodeTone(tone);
  const std::string mp3 = folder.Path("tagged.mp3");
  WriteFile(mp3, Concat({v2, audio, v1}));
  // Neither the tags nor the information frame count towards totalBytes, so its length is taken
  // off the encoded size below.
  const size_t infoFrame = ScanFrames(audio, 0)[0].length;
  const size_t audioFrames = ScanFrames(audio, 0).size() - 1;

  // Both entry points must skip the tags, whether or not the player reads them.
  for (bool withTags : {true, false}) {
    const Decoded d = Decode(folder, {mp3}, {}, audio_wave, withTags);
    ASSERT_EQ(d.result, 0);
    EXPECT_EQ(Frames(d.wav), audioFrames * 1152) << withTags;
    EXPECT_EQ(d.stats.totalBytes, audio.size() - infoFrame) << withTags;
  }
}

TEST(Player, TwoEntriesAndRepeat) {
  TempFolder folder;
  ToneOptions tone;
  tone.seconds = 0.5;
  const std::string mp3 = WriteTone(folder, "tone.mp3", tone);
  const Decoded once = Decode(folder, {mp3}, {});
  const Decoded twice = Decode(folder, {mp3, mp3}, {});
  ASSERT_EQ(twice.result, 0);
  // Encoder delay and padding are kept for every entry, so lengths multiply exactly.
  EXPECT_EQ(Frames(twice.wav), 2 * Frames(once.wav));
  const Decoded repeated = Decode(folder, {mp3}, {"--repeat=3"});
  ASSERT_EQ(repeated.result, 0);
  EXPECT_EQ(Frames(repeated.wav), 3 * Frames(once.wav));

  // A missing entry fails and is taken out; the others still play.
  const Decoded missing = Decode(folder, {folder.Path("missing.mp3"), mp3}, {});
  // One failed entry makes the whole run return -1, even though the other one was played.
  EXPECT_EQ(missing.result, -1);
  EXPECT_EQ(Frames(missing.wav), Frames(once.wav));
}

TEST(Player, ShowTagsOnlyPlaysNothing) {
  TempFolder folder;
  ToneOptions tone;
  tone.seconds = 0.5;
  const std::string mp3 = WriteTone(folder, "tone.mp3", tone, MakeId3v2({{"TIT2", "Tone"}}));
  const Decoded d = Decode(folder, {mp3}, {"-T"});
  EXPECT_EQ(d.result, 0);
  // Frames also gives 0 if the run left no readable output.
  EXPECT_EQ(Frames(d.wav), 0u);
  EXPECT_EQ(d.stats.playFramecount, 0u);
}

TEST(Player, ReplayGainFromTheLameTag) {
  TempFolder folder;
  ToneOptions tone;
  tone.seconds = 1.0;
  const std::string mp3 = WriteTone(folder, "tone.mp3", tone);
  const Decoded d = Decode(folder, {mp3}, {"-G"});
  ASSERT_EQ(d.result, 0);
  // The encoder measured the tone; the radio value became the volume adjustment.
  FrameTag tag = d.player.input.tag;
  // The encoder decides whether a gain is stored. Without a radio entry that has an originator,
  // the comparisons below would have nothing to compare with, so the test fails with a clear
  // message.
  if (!(tag.flags & TagFlagLame) || tag.lame.replayGain[0].name != 1 || tag.lame.replayGain[0].originator == 0)
    FAIL() << "the encoder stored no radio gain";
  EXPECT_DOUBLE_EQ(d.player.output.volumeAdjust, tag.lame.replayGain[0].adjustment / 10.0);
  EXPECT_TRUE(d.player.output.replayGain & ReplayGainApplied);
  // No attenuation was asked for, and a plain run keeps the encoded level, so these 6 dB come with
  // "-G".
  EXPECT_DOUBLE_EQ(d.player.output.attenuation, 6.0);
}

TEST(Player, TagsClaimingMoreThanTheFileAreNotAllocatedWhole) {
  TempFolder folder;
  ToneOptions tone;
  tone.seconds = 0.5;
  const std::vector<unsigned char> audio = EncodeTone(tone);
  // ID3v2 headers and footers that claim 256 MB, in files of some kilobytes.
  const std::vector<unsigned char> header = {'I', 'D', '3', 4, 0, 0, 0x7F, 0x7F, 0x7F, 0x7F};
  // A footer is a header's mirror at the end of a tag, for readers that search from the end of the
  // file.
  const std::vector<unsigned char> footer = {'3', 'D', 'I', 4, 0, 0x10, 0x7F, 0x7F, 0x7F, 0x7F};
  // The claim is met at the front, at the very end, and 128 bytes before the end, where an ID3v1
  // tag follows it.
  for (const auto& [name, bytes] :
       {std::pair{"header", Concat({header, audio})}, std::pair{"footer", Concat({audio, footer})},
        std::pair{"footer before ID3v1", Concat({audio, footer, MakeId3v1("x")})}}) {
    const std::string path = folder.Path("claims.mp3");
    WriteFile(path, bytes);
    // Created after the file is written and anew for each case, so only this decode is measured.
    // The decoded half second itself takes about 88 KB, far below the limit.
    allocation_watch::LargestAllocation largest;
    const Decoded d = Decode(folder, {path}, {});
    EXPECT_EQ(d.result, 0) << name;
    EXPECT_LT(largest.Bytes(), size_t(4) << 20) << name;
  }
}

TEST(Player, DamagedInputEndsCleanly) {
  TempFolder folder;
  ToneOptions tone;
  tone.seconds = 1.0;
  const std::vector<unsigned char> audio = EncodeTone(tone);

  std::vector<unsigned char> noise(50000);
  // A fixed seed makes the noise the same on each run, so a failure can be repeated.
  unsigned state = 12345;
  for (unsigned char& b : noise) {
    state = state * 1103515245 + 12345;
    // Takes bits 16 to 23, because the lowest bits of such a generator repeat after short periods.
    b = static_cast<unsigned char>(state >> 16);
  }
  // The odd 77 bytes move the cut away from the exact half, to end the data inside a frame rather
  // than on a border.
  std::vector<unsigned char> truncated(audio.begin(), audio.begin() + static_cast<long>(audio.size() / 2 + 77));
  std::vector<unsigned char> holed = audio;
  for (size_t i = audio.size() / 3; i < audio.size() / 3 + 3000; ++i) holed[i] = noise[i % noise.size()];
  // Each byte could begin a frame sync, but an all-ones header has a forbidden bit rate index, so
  // no frame can start here.
  std::vector<unsigned char> syncs(20000, 0xFF);
  const std::vector<unsigned char> emptyTag = {'I', 'D', '3', 4, 0, 0, 0x7F, 0x7F, 0x7F, 0x7F};

  struct Case {
    const char* name;
    std::vector<unsigned char> bytes;
    // A lower bound for the audio that must survive. It is 0 where the input holds no complete
    // frame, or where the claimed tag size may swallow all the audio.
    size_t minFrames;
  };
  const Case cases[] = {
      {"noise", noise, 0},
      {"empty", {}, 0},
      {"truncated", truncated, 10},
      {"holed", holed, 20},
      {"syncs", syncs, 0},
      {"tag larger than the file", Concat({emptyTag, audio}), 0},
      {"header only", {0xFF, 0xFB, 0x90, 0x64}, 0},
  };
  for (const Case& c : cases) {
    const std::string path = folder.Path("damaged.mp3");
    WriteFile(path, c.bytes);
    const Decoded d = Decode(folder, {path}, {});
    // Damaged or empty data does not fail the run, unlike a missing file, which gives -1.
    EXPECT_EQ(d.result, 0) << c.name;
    EXPECT_GE(Frames(d.wav), c.minFrames * 1152) << c.name;
    // Damage must not add audio: the bound is the frame count of the intact tone.
    EXPECT_LE(Frames(d.wav), (ScanFrames(audio, 0).size()) * 1152) << c.name;
  }
}

TEST(Player, BufferPlayerContinuesFramesAcrossBuffers) {
  TempFolder folder;
  ToneOptions tone;
  tone.seconds = 1.0;
  const std::vector<unsigned char> audio = EncodeTone(tone);
  const std::string out = folder.Path("buffers.wav");

  auto* player = static_cast<MadplayPlayer*>(std::calloc(1, sizeof(MadplayPlayer)));
  const char* argv[] = {"progfile", "-q", "-s", "00:00:00"};
  MadplaySetup(4, argv, player);
  player->output.command = audio_wave;
  player->output.path = out.c_str();
  ASSERT_EQ(MadplayStartBufferPlayer(player, 0, nullptr), 0);
  // Buffers of odd sizes cut frames anywhere.
  for (size_t done = 0; done < audio.size();) {
    // Sizes run from 1000 to 1776 bytes, except for the last rest: first 1000, then 1000 + 1000 %
    // 777 = 1223, then 1669.
    const size_t n = std::min<size_t>(audio.size() - done, 1000 + done % 777);
    // The player gets a pointer into `audio`, which must therefore outlive the loop and keep its
    // storage.
    player->input.data = const_cast<unsigned char*>(audio.data() + done);
    player->input.length = static_cast<uint32_t>(n);
    EXPECT_EQ(MadplayPlayBufferStep(player), 0);
    done += n;
  }
  // The last buffer belongs to `audio`, not to the player, so the pointer is cleared before the
  // release.
  player->input.data = nullptr;
  MadplayReleaseBufferPlayer(player);
  // The release leaves the structure itself to the caller, who allocated it with calloc.
  std::free(player);

  const Wav wav = ReadWav(out);
  ASSERT_TRUE(wav.ok);
  const size_t frames = ScanFrames(audio, 0).size();
  // Every frame but the information frame (played as silence here) and the last, which waits
  // for bytes that never come.
  EXPECT_GE(Frames(wav), (frames - 2) * 1152);
  EXPECT_LE(Frames(wav), frames * 1152);
  EXPECT_NEAR(EstimateFrequency(wav.samples, 2, 0, 44100), 1000.0, 10.0);
}

}  // namespace
