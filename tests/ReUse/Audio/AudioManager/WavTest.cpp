// WAV files of the audio engine: loading canonical, 18-byte-format and LIST layouts, damaged
// headers, writing headers and blocks, round trips, segments, volume, and PCM mixing.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "ReUse/Audio/AudioManager.h"
#include "tests/support/AudioTestSupport.h"

using namespace audio_test;

namespace {

// Frees what a loader put into a record.
struct Loaded {
  // Zeroed, so channelData stays null until a loader fills it and the destructor has nothing to
  // free after a refused file.
  PcmBuffer record{};
  // The record owns one array per channel plus the table that points to them. The channel count
  // must equal the number of planes really allocated, so a test that loads interleaved data sets
  // it to 1 before the record goes out of scope.
  ~Loaded() {
    if (!record.channelData) return;
    const int planes = record.channels;
    for (int c = 0; c < planes; ++c) delete[] record.channelData[c];
    delete[] record.channelData;
  }
};

// The left channel rises by 3 per frame and the right falls by 1, so swapped channels or a wrong
// starting offset change the values. Frame 2 holds 6 and -2. Even 3000 frames stay within 16 bits,
// as the last left sample is 8997.
std::vector<uint8_t> Stereo(size_t frames) {
  return Samples16(frames, 2, [](size_t i, int c) { return static_cast<int16_t>(c ? -static_cast<int>(i) : i * 3); });
}

class WavTest : public ::testing::Test {
 protected:
  TempDir dir;
  CAudioManager audio;
};

TEST_F(WavTest, CanonicalStereoFileLoadsIntoPlanes) {
  const std::string path = dir.File("a.wav");
  WriteFile(path, WavBytes(2, 44100, 16, Stereo(1000)));
  Loaded l;
  ASSERT_EQ(audio.LoadWavFile(path.c_str(), &l.record), 1);
  EXPECT_EQ(l.record.channels, 2);
  EXPECT_EQ(l.record.bitsPerSample, 16);
  EXPECT_EQ(l.record.sampleRate, 44100);
  EXPECT_EQ(l.record.frameCount, 1000u);
  // This counts both channels: 1000 frames * 2 channels * 2 bytes. One plane holds only 2000 of
  // these bytes.
  EXPECT_EQ(l.record.dataBytes, 4000u);
  for (uint32_t i = 0; i < 1000; ++i) {
    // The planes are byte arrays, so the samples are copied out rather than read through a cast
    // pointer.
    int16_t left, right;
    std::memcpy(&left, l.record.channelData[0] + 2 * i, 2);
    std::memcpy(&right, l.record.channelData[1] + 2 * i, 2);
    ASSERT_EQ(left, static_cast<int16_t>(i * 3));
    ASSERT_EQ(right, static_cast<int16_t>(-static_cast<int>(i)));
  }
  // Each plane has room for twice its samples; the second half is zero.
  for (uint32_t i = 2000; i < 4000; ++i) ASSERT_EQ(l.record.channelData[0][i], 0);
}

TEST_F(WavTest, EighteenByteFormatAndListLayouts) {
  const std::vector<uint8_t> data = Stereo(100);
  // "fmt " of 18 bytes, "data" at 38: samples from 46.
  std::vector<uint8_t> b;
  PutId(b, "RIFF");
  // The RIFF size leaves out its own id and size field, 8 bytes in all: a 46-byte header gives 38
  // plus the data.
  Put32(b, static_cast<uint32_t>(38 + data.size()));
  PutId(b, "WAVE");
  PutFormat(b, 2, 22050, 16, true);
  PutId(b, "data");
  Put32(b, static_cast<uint32_t>(data.size()));
  b.insert(b.end(), data.begin(), data.end());
  WriteFile(dir.File("fmt18.wav"), b);
  Loaded a;
  ASSERT_EQ(audio.LoadWavFile(dir.File("fmt18.wav").c_str(), &a.record), 1);
  EXPECT_EQ(a.record.frameCount, 100u);
  EXPECT_EQ(a.record.sampleRate, 22050);
  // The first two left samples are 0 and 3 in little-endian order. A loader that assumed a 44-byte
  // header would start two bytes early and find 0 as the second left sample.
  EXPECT_EQ(std::memcmp(a.record.channelData[0], "\0\0\3\0", 4), 0);

  // "fmt " of 18 bytes and a 26-byte "LIST" chunk: size at 76, samples from 80.
  std::vector<uint8_t> l;
  PutId(l, "RIFF");
  Put32(l, static_cast<uint32_t>(72 + data.size()));
  PutId(l, "WAVE");
  PutFormat(l, 2, 22050, 16, true);
  PutId(l, "LIST");
  // The format chunk ends at 12 + 8 + 18 = 38. This chunk adds 8 + 26 bytes, so "data" stands at
  // 72 and its size at 76.
  Put32(l, 26);
  l.insert(l.end(), 26, 'i');
  PutId(l, "data");
  Put32(l, static_cast<uint32_t>(data.size()));
  // Confirms the layout built here before the loader is judged by it.
  ASSERT_EQ(l.size(), 80u);
  l.insert(l.end(), data.begin(), data.end());
  WriteFile(dir.File("list.wav"), l);
  Loaded c;
  ASSERT_EQ(audio.LoadWavFile(dir.File("list.wav").c_str(), &c.record), 1);
  EXPECT_EQ(c.record.frameCount, 100u);
  int16_t second;
  std::memcpy(&second, c.record.channelData[0] + 2, 2);
  EXPECT_EQ(second, 3);
}

// Each case changes a fresh 4044-byte file in place: 44 header bytes and 1000 frames of 4 bytes. A
// wrong RIFF size or a broken format is refused, but a data size that is too large is only cut
// down to the bytes present.
TEST_F(WavTest, DamagedFilesAreRefusedOrReadUpToTheirEnd) {
  struct Case {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> damage;
    int result;
    uint32_t frames;  // when loaded
  };
  const Case cases[] = {
      {"intact", [](std::vector<uint8_t>&) {}, 1, 1000},
      {"RIFF size beyond the file", [](std::vector<uint8_t>& b) { b[4] += 1; }, 0, 0},
      {"not RIFF", [](std::vector<uint8_t>& b) { b[0] = 'X'; }, 0, 0},
      {"not WAVE", [](std::vector<uint8_t>& b) { b[8] = 'X'; }, 0, 0},
      {"no fmt chunk", [](std::vector<uint8_t>& b) { b[12] = 'X'; }, 0, 0},
      {"12 bits", [](std::vector<uint8_t>& b) { b[34] = 12; }, 0, 0},
      {"no channels", [](std::vector<uint8_t>& b) { b[22] = 0; }, 0, 0},
      {"data size far beyond the file", [](std::vector<uint8_t>& b) { b[40] = b[41] = b[42] = 0xFF, b[43] = 0x7F; }, 1,
       1000},
      {"truncated samples",
       [](std::vector<uint8_t>& b) {
         // 1001 sample bytes hold 250 whole frames, and the odd byte is dropped. The data size in
         // the header still says 4000.
         b.resize(44 + 1001);
         // The RIFF size must follow the cut to 1037, or the file would be refused for that size
         // before its samples matter. Two bytes are enough because the upper two are already zero.
         b[4] = static_cast<uint8_t>(b.size() - 8), b[5] = static_cast<uint8_t>((b.size() - 8) >> 8);
       },
       1, 250},
      {"header cut short",
       [](std::vector<uint8_t>& b) {
         b.resize(30);
         // 30 - 8 = 22 keeps the RIFF size consistent, so the refusal comes from the format chunk
         // that breaks off at byte 30.
         b[4] = 22, b[5] = 0;
       },
       0, 0},
      {"empty", [](std::vector<uint8_t>& b) { b.clear(); }, 0, 0},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bytes = WavBytes(2, 44100, 16, Stereo(1000));
    c.damage(bytes);
    const std::string path = dir.File("damaged.wav");
    WriteFile(path, bytes);
    // Declared inside the loop so that the planes of one case are freed before the next one loads.
    Loaded plain, interleaved;
    EXPECT_EQ(audio.LoadWavFile(path.c_str(), &plain.record), c.result) << c.what;
    EXPECT_EQ(audio.LoadWavFileInterleaved(path.c_str(), &interleaved.record), c.result) << c.what;
    if (c.result) {
      EXPECT_EQ(plain.record.frameCount, c.frames) << c.what;
      // Both loaders must settle on the same whole frames: the truncated case gives 250 * 4 = 1000
      // bytes, neither the 1001 in the file nor the 4000 in its header.
      EXPECT_EQ(interleaved.record.dataBytes, c.frames * 4) << c.what;
      interleaved.record.channels = 1;  // one interleaved plane to free
    }
  }
  Loaded missing;
  EXPECT_EQ(audio.LoadWavFile(dir.File("missing.wav").c_str(), &missing.record), 0);
  EXPECT_EQ(missing.record.channelData, nullptr);
}

TEST_F(WavTest, HeaderForCdQualityStereo) {
  PcmBuffer f{};
  f.channels = 2;
  f.bitsPerSample = 16;
  f.sampleRate = 44100;
  f.frameCount = 44100;
  const std::string path = dir.File("h.wav");
  // Only the header is written, yet its sizes are worked out from frameCount: 44100 frames * 4
  // bytes = 176400 bytes of data, and 36 more for the RIFF size.
  audio.WriteWavHeader(path.c_str(), &f);
  const std::vector<uint8_t> h = ReadFile(path);
  ASSERT_EQ(h.size(), 44u);
  EXPECT_EQ(std::memcmp(h.data(), "RIFF", 4), 0);
  EXPECT_EQ(Get32(h, 4), 176436u);
  EXPECT_EQ(std::memcmp(h.data() + 8, "WAVEfmt ", 8), 0);
  EXPECT_EQ(Get32(h, 16), 16u);
  EXPECT_EQ(Get16(h, 20), 1u);
  EXPECT_EQ(Get16(h, 22), 2u);
  EXPECT_EQ(Get32(h, 24), 44100u);
  EXPECT_EQ(Get32(h, 28), 176400u);
  EXPECT_EQ(Get16(h, 32), 4u);
  EXPECT_EQ(Get16(h, 34), 16u);
  EXPECT_EQ(std::memcmp(h.data() + 36, "data", 4), 0);
  EXPECT_EQ(Get32(h, 40), 176400u);
}

// Blocks appended one after another: the header is written once and its sizes follow the data,
// so the file reads back whole.
TEST_F(WavTest, AppendedBlocksReadBackWhole) {
  const std::string path = dir.File("blocks.wav");
  Loaded source;
  WriteFile(dir.File("src.wav"), WavBytes(2, 32000, 16, Stereo(3000)));
  ASSERT_EQ(audio.LoadWavFile(dir.File("src.wav").c_str(), &source.record), 1);
  // A shallow copy that shares the planes of source. It is a plain PcmBuffer and not a Loaded, so
  // the planes are freed only once.
  PcmBuffer first = source.record;
  first.frameCount = 1000;
  PcmBuffer second = source.record;
  second.frameCount = 2000;
  // 2000 bytes into each plane is 1000 samples of 16 bits, exactly where the first block ends.
  std::vector<BYTE*> shifted = {source.record.channelData[0] + 2000, source.record.channelData[1] + 2000};
  second.channelData = shifted.data();
  HANDLE file = nullptr;
  EXPECT_EQ(audio.AppendWavData(&file, path.c_str(), &first), 1);
  // No handle stays behind after the first block, so the second call has to find the file by its
  // path and continue it.
  EXPECT_EQ(file, nullptr);
  // The count stands at the 44 bytes of the header; the 4000 sample bytes of the first block are
  // not part of it.
  EXPECT_EQ(audio.GetRecordedByteCount(), 44u);
  EXPECT_EQ(audio.AppendWavData(&file, path.c_str(), &second), 1);
  const std::vector<uint8_t> bytes = ReadFile(path);
  ASSERT_EQ(bytes.size(), 44u + 12000u);
  EXPECT_EQ(std::memcmp(bytes.data() + 36, "data", 4), 0);
  // 4000 bytes from the first block and 8000 from the second. The header written with the first
  // block must have been updated by the second.
  EXPECT_EQ(Get32(bytes, 40), 12000u);
  EXPECT_EQ(Get32(bytes, 4), 12036u);
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 44, bytes.end()), Stereo(3000));

  Loaded back;
  ASSERT_EQ(audio.LoadWavFileInterleaved(path.c_str(), &back.record), 1);
  back.record.channels = 1;
  EXPECT_EQ(back.record.frameCount, 3000u);
  EXPECT_EQ(std::vector<uint8_t>(back.record.channelData[0], back.record.channelData[0] + 12000), Stereo(3000));
}

TEST_F(WavTest, SplitChannelsTable) {
  struct Case {
    int channels, bits;
  };
  // The sizes run from one to four bytes per sample, including three. For 2 channels of 16 bits,
  // frame 1 of channel 1 begins at interleaved byte (1 * 2 + 1) * 2 = 6 and must land at byte 2 of
  // plane 1.
  for (const Case c : {Case{1, 8}, Case{2, 8}, Case{2, 16}, Case{3, 24}, Case{2, 32}}) {
    const uint32_t frames = 7;
    const int b = c.bits / 8;
    std::vector<char> interleaved(static_cast<size_t>(frames * c.channels * b));
    // The largest case has 7 * 3 * 3 = 63 bytes, so the values 1 to 63 are all different and never
    // zero, and a misplaced or unwritten byte is noticed.
    for (size_t i = 0; i < interleaved.size(); ++i) interleaved[i] = static_cast<char>(i + 1);
    Loaded l;
    l.record.channels = c.channels;
    l.record.bitsPerSample = c.bits;
    l.record.frameCount = frames;
    // Channels, bits and frame count must be set before this call, which allocates the planes that
    // the record then frees.
    audio.SplitChannels(&l.record, interleaved.data());
    for (uint32_t j = 0; j < frames; ++j)
      for (int ch = 0; ch < c.channels; ++ch)
        for (int k = 0; k < b; ++k)
          ASSERT_EQ(l.record.channelData[ch][j * b + k], static_cast<BYTE>(interleaved[(j * c.channels + ch) * b + k]))
              << c.channels << " x " << c.bits;
  }
}

// Where buffers overlap, two samples are either summed or the one of larger magnitude is kept with
// its sign. Past the end of the shorter buffer the longer one passes through unchanged, so the
// output is as long as the longest input.
TEST(PcmMix, SampleRuleAndLengths) {
  struct Case {
    const char* what;
    int bits;
    std::vector<std::vector<uint8_t>> buffers;
    std::vector<uint8_t> expected;
  };
  auto s16 = [](std::initializer_list<int16_t> v) {
    std::vector<uint8_t> b;
    for (int16_t x : v) Put16(b, static_cast<uint16_t>(x));
    return b;
  };
  const Case cases[] = {
      {"two silent samples", 16, {s16({0}), s16({0})}, s16({0})},
      {"the louder sample wins", 16, {s16({20000}), s16({-30000})}, s16({-30000})},
      {"the louder first stays", 16, {s16({-30000}), s16({20000})}, s16({-30000})},
      {"quiet samples are summed", 16, {s16({1000}), s16({-300})}, s16({700})},
      {"three buffers", 16, {s16({100}), s16({200}), s16({300})}, s16({600})},
      {"8-bit silence", 8, {{128}, {128}}, {166}},
      {"8-bit held at full scale", 8, {{255}, {255}}, {255}},
      {"a longer second buffer keeps its tail", 16, {s16({100}), s16({100, 5000, -7})}, s16({200, 5000, -7})},
      {"a longer first buffer keeps its tail", 16, {s16({100, 9, 9}), s16({100})}, s16({200, 9, 9})},
      {"24 bits are not mixed", 24, {{1, 2, 3}, {4, 5, 6}}, {1, 2, 3}},
  };
  for (const Case& c : cases) {
    std::vector<const BYTE*> pointers;
    std::vector<int> lengths;
    // The reference matters: the pointers collected here must point into the case itself, as the
    // data of a copy would be gone before the mix.
    for (auto& b : c.buffers) {
      pointers.push_back(b.data());
      // Lengths are counted in bytes, not samples; outLength is in bytes as well.
      lengths.push_back(static_cast<int>(b.size()));
    }
    int outLength = -1;
    BYTE* out = nullptr;
    ASSERT_EQ(CAudioManager::MixPcmBuffers(static_cast<int>(c.buffers.size()), pointers.data(), lengths.data(), nullptr,
                                           c.bits, &outLength, &out),
              1);
    EXPECT_EQ(std::vector<uint8_t>(out, out + outLength), c.expected) << c.what;
    // The mixer allocates the output and the caller has to free it.
    delete[] out;
  }
}

TEST(PcmMix, PlanesMixChannelByChannel) {
  // Each plane is a single little-endian 16-bit sample. Left gives 10 + 30 = 40 and right 20 + 40
  // = 60, while mixing left with right would give 50.
  const uint8_t l1[] = {10, 0}, r1[] = {20, 0}, l2[] = {30, 0}, r2[] = {40, 0};
  const BYTE* set1[] = {l1, r1};
  const BYTE* set2[] = {l2, r2};
  const BYTE* const* sets[] = {set1, set2};
  const int lengths[] = {2, 2};
  const int counts[] = {2, 2};
  int outLength = 0;
  BYTE** planes = nullptr;
  ASSERT_EQ(CAudioManager::MixPcmPlanes(2, sets, lengths, counts, 16, &outLength, &planes), 1);
  // The length is that of one plane in bytes, not the total of both.
  EXPECT_EQ(outLength, 2);
  EXPECT_EQ(planes[0][0], 40);
  EXPECT_EQ(planes[1][0], 60);
  // The caller owns each plane and the table, and frees the table last because the planes are
  // reached through it.
  delete[] planes[0];
  delete[] planes[1];
  delete[] planes;
}

TEST_F(WavTest, SegmentsInfoExtractionAndVolume) {
  const std::string path = dir.File("second.wav");
  // Every sample equals its own frame number, so a value read later tells which frame it came
  // from.
  WriteFile(path, WavBytes(1, 8000, 16, Samples16(8000, 1, [](size_t i, int) { return static_cast<int16_t>(i); })));
  const std::string part = dir.File("part.wav");
  // The second time is an end, not a length: 0.25 s to 0.5 s at 8000 Hz is frames 2000 to 4000,
  // which is 4000 bytes and starts with the value 2000.
  ASSERT_EQ(audio.SaveWavSegment(path.c_str(), part.c_str(), 0.25f, 0.5f), 1);
  std::vector<uint8_t> bytes = ReadFile(part);
  ASSERT_EQ(bytes.size(), 44u + 4000u);
  EXPECT_EQ(Get32(bytes, 40), 4000u);
  EXPECT_EQ(Get16(bytes, 44), 2000u);
  // The file lasts one second, so a segment that starts at 1.5 s is refused.
  EXPECT_EQ(audio.SaveWavSegment(path.c_str(), part.c_str(), 1.5f, 2.0f), 0);
  // An end past the file is held at its last frame: 0.75 s to 1 s again gives 2000 frames.
  ASSERT_EQ(audio.SaveWavSegment(path.c_str(), part.c_str(), 0.75f, 9.0f), 1);
  EXPECT_EQ(ReadFile(part).size(), 44u + 4000u);

  PcmBuffer info{};
  // Success is 0 here and failure -1, unlike the loaders, which answer 1 and 0.
  EXPECT_EQ(audio.ReadWavInfo(path.c_str(), &info), 0);
  EXPECT_EQ(info.frameCount, 8000u);
  EXPECT_EQ(info.sampleRate, 8000);
  EXPECT_EQ(audio.ReadWavInfo(dir.File("none.wav").c_str(), &info), -1);

  const std::string raw = dir.File("raw.pcm");
  PcmBuffer extracted{};
  ASSERT_EQ(audio.ExtractPcmData(path.c_str(), raw.c_str(), &extracted), 1);
  // Only the samples are written: 8000 frames of 2 bytes, without the 44 header bytes.
  EXPECT_EQ(ReadFile(raw).size(), 16000u);
  EXPECT_EQ(extracted.frameCount, 8000u);

  const std::string quiet = dir.File("quiet.wav");
  ASSERT_EQ(audio.ScaleWavVolume(path.c_str(), quiet.c_str(), 0.5f), 1);
  bytes = ReadFile(quiet);
  EXPECT_EQ(static_cast<int16_t>(Get16(bytes, 44 + 2 * 7000)), 3500);
  const std::string loud = dir.File("loud.wav");
  ASSERT_EQ(audio.ScaleWavVolume(path.c_str(), loud.c_str(), 8.0f), 1);
  bytes = ReadFile(loud);
  // 7000 * 8 = 56000 does not fit into 16 bits and is held at 32767 instead of wrapping to a
  // negative value; frame 100 stays in range at 800.
  EXPECT_EQ(static_cast<int16_t>(Get16(bytes, 44 + 2 * 7000)), 32767) << "held at full scale";
  EXPECT_EQ(static_cast<int16_t>(Get16(bytes, 44 + 2 * 100)), 800);
}

TEST_F(WavTest, PlayWavFilePlaysAndCloses) {
  const std::string path = dir.File("play.wav");
  WriteFile(path, WavBytes(2, 48000, 16, Stereo(2000)));
  EXPECT_EQ(audio.PlayWavFile(path.c_str()), 1);
  EXPECT_EQ(audio.IsOpen(), 1);
  EXPECT_EQ(audio.Close(), 1);
  // A missing file is answered with 1 too, so only IsOpen shows whether a device was opened.
  EXPECT_EQ(audio.PlayWavFile(dir.File("missing.wav").c_str()), 1);
  EXPECT_EQ(audio.IsOpen(), 0);
}

}  // namespace
