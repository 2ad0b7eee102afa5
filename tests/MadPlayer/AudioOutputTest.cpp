// The output modules: choice by path, and the files they write.
#include "MadPlayer/AudioOutput.h"

#include "Mp3Fixtures.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using mp3fixture::ReadFile;
using mp3fixture::TempFolder;

// The top byte is cast before its shift because a promoted byte of 0x80 or more, moved up 24 bits,
// would reach the sign bit of an int. These four readers check no bounds, so callers assert the
// file size before they read. Bytes 44 AC 00 00 read as 0xAC44, which is 44100.
uint32_t Le32(const std::vector<unsigned char>& b, size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}
uint32_t Be32(const std::vector<unsigned char>& b, size_t at) {
  return (static_cast<uint32_t>(b[at]) << 24) | (b[at + 1] << 16) | (b[at + 2] << 8) | b[at + 3];
}
uint16_t Le16(const std::vector<unsigned char>& b, size_t at) {
  return static_cast<uint16_t>(b[at] | (b[at + 1] << 8));
}
uint16_t Be16(const std::vector<unsigned char>& b, size_t at) {
  return static_cast<uint16_t>((b[at] << 8) | b[at + 1]);
}

// Suits commands that need no arguments. The control is local, so whatever a module writes back
// into it is lost here; Config returns it instead.
int Send(AudioModuleFn module, AudioCommand command) {
  AudioControl control;
  AudioControlInit(&control, command);
  return module(&control);
}

int Init(AudioModuleFn module, const std::string& path) {
  AudioControl control;
  AudioControlInit(&control, AudioCommandInit);
  control.init.path = path.c_str();
  return module(&control);
}

// A module writes the format it accepted over the one asked for, in the same control. The control
// is therefore returned after the call, and the module's own return value goes out through result.
AudioControl Config(AudioModuleFn module, uint32_t channels, uint32_t speed, uint32_t precision, int* result) {
  AudioControl control;
  AudioControlInit(&control, AudioCommandConfig);
  control.config.channels = channels;
  control.config.speed = speed;
  control.config.precision = precision;
  *result = module(&control);
  return control;
}

// A null right means mono. The sample count comes from left alone, so right must hold at least as
// many samples. Rounding replaces the default dithering, which lets the tests compare exact output
// bytes.
int Play(AudioModuleFn module, const std::vector<mad_fixed_t>& left, const std::vector<mad_fixed_t>* right,
         AudioStats* stats = nullptr) {
  AudioControl control;
  AudioControlInit(&control, AudioCommandPlay);
  control.play.nsamples = static_cast<uint32_t>(left.size());
  control.play.samples[0] = left.data();
  control.play.samples[1] = right != nullptr ? right->data() : nullptr;
  control.play.mode = Round;
  control.play.stats = stats;
  return module(&control);
}

// A known prefix picks the module and is cut off the path, as "WAV:out" leaves "out"; an extension
// picks it and leaves the path whole. Case does not matter for either. An unknown prefix gives no
// module even when the extension is known, as in "avi:x.wav", and a drive letter counts as such a
// prefix.
TEST(AudioOutput, SelectsTheModuleOfAPath) {
  struct Case {
    const char* path;
    AudioModuleFn expected;
    const char* rest;  // the path afterwards
  };
  const Case cases[] = {
      {"WAV:out", audio_wave, "out"},
      {"x.WaV", audio_wave, "x.WaV"},
      {"x.wave", nullptr, "x.wave"},
      {"/dev/dsp", audio_win32, "/dev/dsp"},
      {"/dev/null", audio_null, "/dev/null"},
      {"au", nullptr, "au"},
      {"C:\\music\\a.wav", nullptr, "C:\\music\\a.wav"},
      {"cdda:x", audio_cdda, "x"},
      {"a.cdr", audio_cdda, "a.cdr"},
      {"aiff:x", audio_aiff, "x"},
      {"b.aif", audio_aiff, "b.aif"},
      {"snd:x", audio_snd, "x"},
      {"b.au", audio_snd, "b.au"},
      {"pcm:x", audio_raw, "x"},
      {"b.bin", audio_raw, "b.bin"},
      {"b.out", audio_raw, "b.out"},
      {"hex:x", audio_hex, "x"},
      {"b.txt", audio_hex, "b.txt"},
      {"nul:x", audio_null, "x"},
      {"NULL:x", audio_null, "x"},
      {"avi:x.wav", nullptr, "avi:x.wav"},
      {"noextension", nullptr, "noextension"},
  };
  for (const Case& c : cases) {
    // The selection moves the pointer it is given, so it works on a copy and c.path stays whole
    // for the messages.
    const char* path = c.path;
    EXPECT_EQ(SelectAudioOutput(&path), c.expected) << c.path;
    EXPECT_STREQ(path, c.rest) << c.path;
  }
  // With no path at all the sound device is the choice.
  EXPECT_EQ(SelectAudioOutput(nullptr), audio_win32);
}

TEST(AudioOutput, ControlDefaults) {
  AudioControl control;
  // Filling the control with a nonzero pattern first makes a field that the initialiser leaves
  // alone show up, instead of passing because the memory happened to be zero.
  std::memset(&control, 0x5A, sizeof control);
  AudioControlInit(&control, AudioCommandPlay);
  EXPECT_EQ(control.command, AudioCommandPlay);
  EXPECT_EQ(control.play.nsamples, 0u);
  EXPECT_EQ(control.play.samples[0], nullptr);
  EXPECT_EQ(control.play.samples[1], nullptr);
  EXPECT_EQ(control.play.mode, Dither);
  EXPECT_EQ(control.play.stats, nullptr);
}

TEST(AudioOutput, WaveOfThreeMonoBytesIsPadded) {
  TempFolder folder;
  const std::string path = folder.Path("three.wav");
  ASSERT_EQ(Init(audio_wave, path), 0);
  int result = 0;
  Config(audio_wave, 1, 8000, 8, &result);
  ASSERT_EQ(result, 0);
  // Samples are fixed point with 28 fraction bits, so 0x08000000 is one half. Eight-bit WAVE data
  // is unsigned around 0x80: 0 becomes 0x80, one half 0xC0 and minus one half 0x40.
  ASSERT_EQ(Play(audio_wave, {0, 0x08000000, -0x08000000}, nullptr), 0);
  ASSERT_EQ(Send(audio_wave, AudioCommandFinish), 0);

  const std::vector<unsigned char> file = ReadFile(path);
  // 44 header bytes, 3 data bytes and one pad byte, since RIFF chunks are padded to an even
  // length. The RIFF size is 48 - 8 = 40 and counts the pad, while the data chunk's own size stays
  // 3.
  ASSERT_EQ(file.size(), 48u);
  EXPECT_EQ(0, std::memcmp(file.data(), "RIFF", 4));
  EXPECT_EQ(Le32(file, 4), 40u);
  EXPECT_EQ(0, std::memcmp(file.data() + 8, "WAVEfmt ", 8));
  EXPECT_EQ(Le32(file, 16), 16u);
  EXPECT_EQ(Le16(file, 20), 1);
  EXPECT_EQ(Le16(file, 22), 1);
  EXPECT_EQ(Le32(file, 24), 8000u);
  EXPECT_EQ(Le32(file, 28), 8000u);
  EXPECT_EQ(Le16(file, 32), 1);
  EXPECT_EQ(Le16(file, 34), 8);
  EXPECT_EQ(0, std::memcmp(file.data() + 36, "data", 4));
  EXPECT_EQ(Le32(file, 40), 3u);
  EXPECT_EQ(file[44], 0x80);
  EXPECT_EQ(file[45], 0xC0);
  EXPECT_EQ(file[46], 0x40);
  EXPECT_EQ(file[47], 0x00);
}

TEST(AudioOutput, WaveKeepsItsFirstFormat) {
  TempFolder folder;
  const std::string path = folder.Path("format.wav");
  ASSERT_EQ(Init(audio_wave, path), 0);
  int result = 0;
  Config(audio_wave, 2, 44100, 12, &result);
  ASSERT_EQ(result, 0);
  // The second request succeeds but changes nothing: the module overwrites it with the format
  // already in force, so a caller has to read the control back rather than rely on the zero
  // result.
  const AudioControl second = Config(audio_wave, 1, 22050, 24, &result);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(second.config.channels, 2u);
  EXPECT_EQ(second.config.speed, 44100u);
  EXPECT_EQ(second.config.precision, 12u);
  ASSERT_EQ(Send(audio_wave, AudioCommandFinish), 0);
  const std::vector<unsigned char> file = ReadFile(path);
  ASSERT_EQ(file.size(), 44u);
  EXPECT_EQ(Le16(file, 32), 4);  // 12 bits in 2-byte containers
  EXPECT_EQ(Le16(file, 34), 12);
}

// With no format given, the headers carry the defaults, 44100 Hz stereo, and a data length of
// zero. The modules take turns on one path, so the exact size checks also show that each Init
// starts the file afresh.
TEST(AudioOutput, FinishWithoutConfigStillWritesAHeader) {
  TempFolder folder;
  for (AudioModuleFn module : {audio_wave, audio_aiff, audio_snd}) {
    const std::string path = folder.Path("empty");
    ASSERT_EQ(Init(module, path), 0);
    ASSERT_EQ(Send(module, AudioCommandFinish), 0);
    const std::vector<unsigned char> file = ReadFile(path);
    if (module == audio_wave) {
      ASSERT_EQ(file.size(), 44u);
      EXPECT_EQ(Le16(file, 22), 2);
      EXPECT_EQ(Le32(file, 24), 44100u);
      EXPECT_EQ(Le32(file, 40), 0u);
      // An empty WAVE file still counts the rest of its header: 44 - 8 = 36.
      EXPECT_EQ(Le32(file, 4), 36u);
    } else if (module == audio_aiff) {
      ASSERT_EQ(file.size(), 54u);
      EXPECT_EQ(Be16(file, 20), 2);
      EXPECT_EQ(Be32(file, 22), 0u);
      EXPECT_EQ(Be16(file, 26), 16);
    } else {
      ASSERT_EQ(file.size(), 24u);
      EXPECT_EQ(Be32(file, 0), 0x2E736E64u);
      EXPECT_EQ(Be32(file, 8), 0u);
      EXPECT_EQ(Be32(file, 16), 44100u);
      EXPECT_EQ(Be32(file, 20), 2u);
    }
  }
}

TEST(AudioOutput, AiffSizesAndRate) {
  TempFolder folder;
  const std::string path = folder.Path("tone.aiff");
  ASSERT_EQ(Init(audio_aiff, path), 0);
  int result = 0;
  Config(audio_aiff, 2, 44100, 16, &result);
  ASSERT_EQ(result, 0);
  std::vector<mad_fixed_t> left(1152, 0x01000000), right(1152, -0x01000000);
  ASSERT_EQ(Play(audio_aiff, left, &right), 0);
  ASSERT_EQ(Send(audio_aiff, AudioCommandFinish), 0);

  const std::vector<unsigned char> file = ReadFile(path);
  // 1152 samples in 2 channels of 2 bytes are 4608 bytes after a 54-byte header. The FORM size
  // leaves out its own 8 bytes, 4662 - 8 = 4654, and the SSND size adds its offset and block size
  // fields, 4608 + 8 = 4616.
  ASSERT_EQ(file.size(), 54u + 4608u);
  EXPECT_EQ(0, std::memcmp(file.data(), "FORM", 4));
  EXPECT_EQ(Be32(file, 4), 4654u);
  EXPECT_EQ(0, std::memcmp(file.data() + 8, "AIFFCOMM", 8));
  EXPECT_EQ(Be32(file, 16), 18u);
  EXPECT_EQ(Be16(file, 20), 2);
  EXPECT_EQ(Be32(file, 22), 1152u);
  EXPECT_EQ(Be16(file, 26), 16);
  const unsigned char rate[10] = {0x40, 0x0E, 0xAC, 0x44, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(0, std::memcmp(file.data() + 28, rate, 10));
  EXPECT_EQ(0, std::memcmp(file.data() + 38, "SSND", 4));
  EXPECT_EQ(Be32(file, 42), 4616u);
  EXPECT_EQ(Be32(file, 46), 0u);
  EXPECT_EQ(Be32(file, 50), 0u);
  // One sixteenth of 32768 is 2048, or 0x0800.
  EXPECT_EQ(Be16(file, 54), 0x0800);  // big-endian 16-bit of 1/16
}

// The format is a 15-bit exponent biased by 16383, then a 64-bit mantissa whose leading one is
// stored. For 8000 the highest power of two is 4096, so the exponent is 16383 + 12 = 0x400B, and
// 8000 shifted until its top bit is set starts with 0xFA. Zero has no leading one and is all zero
// bytes.
TEST(AudioOutput, Extended80) {
  struct Case {
    uint32_t value;
    std::vector<unsigned char> bytes;
  };
  for (const Case& c :
       {Case{44100, {0x40, 0x0E, 0xAC, 0x44, 0, 0, 0, 0, 0, 0}}, Case{0, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        Case{1, {0x3F, 0xFF, 0x80, 0, 0, 0, 0, 0, 0, 0}}, Case{8000, {0x40, 0x0B, 0xFA, 0, 0, 0, 0, 0, 0, 0}}}) {
    unsigned char out[10];
    WriteExtended80(out, c.value);
    EXPECT_EQ(std::vector<unsigned char>(out, out + 10), c.bytes) << c.value;
  }
}

TEST(AudioOutput, CddaPadsToAWholeSector) {
  TempFolder folder;
  const std::string path = folder.Path("disc.cdr");
  ASSERT_EQ(Init(audio_cdda, path), 0);
  int result = 0;
  // Whatever is asked, the module answers with the one format of an audio CD, so the mono 8-bit
  // request comes back as 44100 Hz 16-bit stereo.
  const AudioControl accepted = Config(audio_cdda, 1, 22050, 8, &result);
  EXPECT_EQ(accepted.config.channels, 2u);
  EXPECT_EQ(accepted.config.speed, 44100u);
  EXPECT_EQ(accepted.config.precision, 16u);
  std::vector<mad_fixed_t> left(600, 0x08000000), right(600, 0);
  ASSERT_EQ(Play(audio_cdda, left, &right), 0);
  // The refused block must leave no data behind; the file size below would show it.
  EXPECT_EQ(Play(audio_cdda, left, nullptr), -1);  // CD audio is stereo
  ASSERT_EQ(Send(audio_cdda, AudioCommandFinish), 0);
  const std::vector<unsigned char> file = ReadFile(path);
  // A sector holds 2352 bytes, or 588 stereo 16-bit samples. 600 samples need two sectors, 1176
  // samples, so Finish adds 576 samples of silence.
  ASSERT_EQ(file.size(), (600u + 576u) * 4u);
  EXPECT_EQ(file[0], 0x40);  // big-endian
  EXPECT_EQ(file[1], 0x00);
  for (size_t i = 600 * 4; i < file.size(); ++i) ASSERT_EQ(file[i], 0) << i;
}

TEST(AudioOutput, HexLinesFollowThePrecision) {
  TempFolder folder;
  const std::string path = folder.Path("samples.hex");
  ASSERT_EQ(Init(audio_hex, path), 0);
  int result = 0;
  const AudioControl accepted = Config(audio_hex, 1, 8000, 16, &result);
  EXPECT_EQ(accepted.config.precision, 16u);
  // -1/32768 rounds to -1 at 16 bits.
  ASSERT_EQ(Play(audio_hex, {0, -(1 << 13)}, nullptr), 0);
  ASSERT_EQ(Send(audio_hex, AudioCommandFinish), 0);
  const std::vector<unsigned char> file = ReadFile(path);
  EXPECT_EQ(std::string(file.begin(), file.end()), "# 1 channel, 8000 Hz, 16-bit samples\n0000\nFFFF\n");

  // A hex digit holds 4 bits, so a precision is cut down to a multiple of four: 13 gives 12. The
  // values 0, 3 and 40 fall outside what the module takes and give 24.
  for (const auto& [asked, given] : std::vector<std::pair<uint32_t, uint32_t>>{{0, 24}, {3, 24}, {13, 12}, {40, 24}}) {
    ASSERT_EQ(Init(audio_hex, path), 0);
    EXPECT_EQ(Config(audio_hex, 2, 8000, asked, &result).config.precision, given) << asked;
    ASSERT_EQ(Send(audio_hex, AudioCommandFinish), 0);
  }
}

TEST(AudioOutput, RawPrecisionAndBytes) {
  TempFolder folder;
  const std::string path = folder.Path("samples.raw");
  struct Case {
    uint32_t asked;
    uint32_t given;
    size_t bytesPerSample;
  };
  // Precision is cut down to whole bytes, so 20 gives 16. Below 8 bits the module falls back to
  // 16, and above 32 it stops at 32, unlike the hex module, which answers 40 with 24.
  for (const Case& c :
       {Case{0, 16, 2}, Case{7, 16, 2}, Case{8, 8, 1}, Case{20, 16, 2}, Case{24, 24, 3}, Case{40, 32, 4}}) {
    ASSERT_EQ(Init(audio_raw, path), 0);
    int result = 0;
    EXPECT_EQ(Config(audio_raw, 2, 44100, c.asked, &result).config.precision, c.given);
    // A block larger than the module's own buffer is written in pieces.
    std::vector<mad_fixed_t> left(10000, 0x04000000), right(10000, -0x04000000);
    ASSERT_EQ(Play(audio_raw, left, &right), 0);
    ASSERT_EQ(Send(audio_raw, AudioCommandFinish), 0);
    // There is no header, so the size is samples times channels times bytes: at 24 bits 10000 * 2
    // * 3 = 60000.
    EXPECT_EQ(ReadFile(path).size(), 10000u * 2 * c.bytesPerSample) << c.asked;
  }
}

TEST(AudioOutput, SunAudioHeaderAndData) {
  TempFolder folder;
  const std::string path = folder.Path("tone.au");
  ASSERT_EQ(Init(audio_snd, path), 0);
  int result = 0;
  const AudioControl accepted = Config(audio_snd, 1, 8000, 16, &result);
  // The module writes 8-bit samples even when 16 bits are asked for.
  EXPECT_EQ(accepted.config.precision, 8u);
  ASSERT_EQ(Play(audio_snd, {0, 0x08000000, -0x08000000}, nullptr), 0);
  ASSERT_EQ(Send(audio_snd, AudioCommandFinish), 0);
  const std::vector<unsigned char> file = ReadFile(path);
  // 24 header bytes and one byte per sample; unlike WAVE, an odd length gets no pad byte.
  ASSERT_EQ(file.size(), 27u);
  EXPECT_EQ(Be32(file, 0), 0x2E736E64u);
  EXPECT_EQ(Be32(file, 4), 24u);
  EXPECT_EQ(Be32(file, 8), 3u);
  EXPECT_EQ(Be32(file, 12), 1u);
  EXPECT_EQ(Be32(file, 16), 8000u);
  EXPECT_EQ(Be32(file, 20), 1u);
}

// Peaks are kept as magnitudes, so the negative sample sets the peak. Full scale is 0x10000000,
// and 0x15000000 lies 0x05000000 above it. Two samples exceed full scale, yet the clipped count
// stays 0. The module needs no Init or Config before Play.
TEST(AudioOutput, NullKeepsPeaksWithoutCounting) {
  AudioStats stats{};
  ASSERT_EQ(Play(audio_null, {0x01000000, 0x14000000, -0x15000000}, nullptr, &stats), 0);
  EXPECT_EQ(stats.clippedSamples, 0u);
  EXPECT_EQ(stats.peakSample, 0x15000000);
  EXPECT_EQ(stats.peakClipping, 0x05000000);
}

TEST(AudioOutput, FileThatCannotBeOpened) {
  for (AudioModuleFn module : {audio_wave, audio_aiff, audio_snd, audio_raw, audio_hex, audio_cdda}) {
    // The folder is missing, so the file cannot be created, and the failure must come from Init
    // rather than from a later Play.
    EXPECT_EQ(Init(module, "/nonexistent-folder/out"), -1);
    EXPECT_STREQ(g_audioError, ":");
  }
}

TEST(AudioOutput, WriteFailureIsReported) {
  // /dev/full accepts the open and fails every write.
  int result = 0;
  // Systems without this device skip the test, since there is no other way here to get an open
  // that works and a write that fails.
  if (Init(audio_raw, "/dev/full") != 0) GTEST_SKIP() << "no /dev/full";
  Config(audio_raw, 1, 8000, 16, &result);
  // Buffered output fails when it reaches the device, not when it is handed over. The block is
  // therefore large, 8192 * 2 = 16384 bytes, so that the failure shows in Play itself.
  std::vector<mad_fixed_t> samples(8192, 0);
  EXPECT_EQ(Play(audio_raw, samples, nullptr), -1);
  EXPECT_STREQ(g_audioError, ":fwrite");
  Send(audio_raw, AudioCommandFinish);
}

}  // namespace
