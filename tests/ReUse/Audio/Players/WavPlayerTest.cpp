// The WAV file player: loading (joined data chunks, damaged files), saving, playing, and mixing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "ReUse/Audio/WavPlayer.h"
#include "tests/support/AudioTestSupport.h"

using namespace audio_test;

namespace {

// Lends a copy of bytes to a player as its data (C heap, which the player frees).
void Give(CWavPlayer& p, const std::vector<uint8_t>& bytes, uint16_t channels, uint32_t rate, uint16_t bits) {
  WavFormatChunk f{};
  std::memcpy(f.id, "fmt ", 4);
  f.size = 16;
  f.formatTag = 1;
  f.channels = channels;
  f.sampleRate = rate;
  f.bitsPerSample = bits;
  // One frame holds a sample for each channel: 2 channels of 16 bits give 2 * 16 / 8 = 4 bytes.
  // The byte rate on the next line is built from this value, so it has to be set first; at 44100
  // Hz it comes to 176400.
  f.blockAlign = static_cast<uint16_t>(channels * bits / 8);
  f.avgBytesPerSec = rate * f.blockAlign;
  p.SetFormatChunk(&f);
  auto* data = static_cast<BYTE*>(std::malloc(bytes.size()));
  std::memcpy(data, bytes.data(), bytes.size());
  p.SetData(data);
  p.SetDataSize(static_cast<uint32_t>(bytes.size()));
}

TEST(WavPlayer, MixOverTheShorterLength) {
  CWavPlayer a, b;
  // 1000 stereo frames of 16-bit samples make 4000 bytes, and the 600 frames of the second sound
  // make 2400. The mix is expected to keep the longer length of a.
  const auto first = Samples16(1000, 2, [](size_t i, int) { return static_cast<int16_t>(100 + i % 50); });
  const auto second = Samples16(600, 2, [](size_t, int) { return static_cast<int16_t>(7); });
  Give(a, first, 2, 44100, 16);
  Give(b, second, 2, 44100, 16);
  ASSERT_EQ(a.MixFrom(&b), 1);
  ASSERT_EQ(a.GetDataSize(), 4000u);
  // k counts single samples and k / 2 the frame they belong to. The second sound covers 600 * 2 =
  // 1200 samples: sample 1199 is in frame 599 and gives 100 + 49 + 7 = 156, while sample 1200 is
  // in frame 600 and stays at 100.
  for (size_t k = 0; k < 2000; ++k) {
    const int16_t expected =
        k < 1200 ? static_cast<int16_t>(100 + (k / 2) % 50 + 7) : static_cast<int16_t>(100 + (k / 2) % 50);
    int16_t got;
    std::memcpy(&got, a.GetData() + 2 * k, 2);
    ASSERT_EQ(got, expected) << "sample " << k;
  }
  EXPECT_EQ(std::memcmp(b.GetData(), second.data(), second.size()), 0) << "the other stays as it was";
}

TEST(WavPlayer, MixRefusesDifferentFormats) {
  struct Case {
    uint16_t channels;
    uint32_t rate;
    uint16_t bits;
  };
  // Each case differs from 2 channels, 44100 Hz and 16 bits in exactly one value, so a comparison
  // dropped from MixFrom shows up in its own case.
  for (const Case c : {Case{2, 22050, 16}, Case{1, 44100, 16}, Case{2, 44100, 8}}) {
    CWavPlayer a, b;
    // 40 bytes are a whole number of frames in these formats (4 or 2 bytes a frame), so only the
    // format can be the reason for the refusal.
    const std::vector<uint8_t> bytes(40, 3);
    Give(a, bytes, 2, 44100, 16);
    Give(b, bytes, c.channels, c.rate, c.bits);
    EXPECT_EQ(a.MixFrom(&b), 0);
    EXPECT_EQ(std::vector<uint8_t>(a.GetData(), a.GetData() + 40), bytes);
  }
  // A player without format or data, and no player at all, are refused with 0 as well.
  CWavPlayer empty, full;
  Give(full, std::vector<uint8_t>(4, 1), 1, 8000, 16);
  EXPECT_EQ(full.MixFrom(&empty), 0);
  EXPECT_EQ(full.MixFrom(nullptr), 0);
}

TEST(WavPlayer, LendAndTakeBack) {
  std::vector<uint8_t> mine(8, 9);
  {
    CWavPlayer holder;
    holder.SetData(mine.data());
    holder.SetDataSize(8);
    EXPECT_TRUE(holder.HasData());
    // The vector owns these bytes, but the player frees the data it still holds when it goes. The
    // pointer has to be taken back before the scope ends, and the test relies on SetData letting
    // go of the old pointer without freeing it.
    holder.SetData(nullptr);
    holder.SetDataSize(0);
  }
  EXPECT_EQ(mine, std::vector<uint8_t>(8, 9));
}

std::vector<uint8_t> TwoDataChunks() {
  std::vector<uint8_t> b;
  PutId(b, "RIFF");
  // A placeholder for the RIFF size, which is filled in at the end once the length is known.
  Put32(b, 0);
  PutId(b, "WAVE");
  PutFormat(b, 1, 8000, 16);
  PutId(b, "data");
  Put32(b, 1000);
  // The values wrap at 256, so the last byte of this chunk is 999 - 768 = 231.
  for (int i = 0; i < 1000; ++i) b.push_back(static_cast<uint8_t>(i));
  PutId(b, "LIST");
  Put32(b, 4);
  PutId(b, "abcd");
  PutId(b, "data");
  Put32(b, 500);
  for (int i = 0; i < 500; ++i) b.push_back(static_cast<uint8_t>(200 + i));
  // The RIFF size leaves out the first 8 bytes, the id and the size field itself.
  const uint32_t riff = static_cast<uint32_t>(b.size() - 8);
  std::memcpy(b.data() + 4, &riff, 4);
  return b;
}

TEST(WavPlayer, DataChunksJoinInFileOrder) {
  TempDir dir;
  WriteFile(dir.File("two.wav"), TwoDataChunks());
  CWavPlayer p;
  ASSERT_EQ(p.LoadFile(dir.File("two.wav").c_str()), 1);
  ASSERT_EQ(p.GetDataSize(), 1500u);
  // Index 999 is the end of the first chunk and 1000 the start of the second, so the LIST bytes
  // between them must not get into the samples. The last byte is 200 + 499 = 699, which wraps to
  // 187.
  EXPECT_EQ(p.GetData()[999], static_cast<BYTE>(999));
  EXPECT_EQ(p.GetData()[1000], 200);
  EXPECT_EQ(p.GetData()[1499], static_cast<BYTE>(699));
  EXPECT_EQ(p.GetChannels(), 1);
  EXPECT_EQ(p.GetSampleRate(), 8000u);
  EXPECT_TRUE(p.IsStopped());

  // Saved and loaded again, the samples come back as one chunk.
  ASSERT_EQ(p.SaveFile(dir.File("saved.wav").c_str()), 1);
  const std::vector<uint8_t> saved = ReadFile(dir.File("saved.wav"));
  // The header takes 12 bytes for RIFF and WAVE, 24 for the format chunk and 8 for the head of the
  // data chunk. The RIFF size at offset 4 is therefore 44 - 8 = 36 plus the samples, and the data
  // size stands at offset 40.
  ASSERT_EQ(saved.size(), 44u + 1500u);
  EXPECT_EQ(Get32(saved, 4), 36u + 1500u);
  EXPECT_EQ(Get32(saved, 40), 1500u);
  CWavPlayer again;
  ASSERT_EQ(again.LoadFile(dir.File("saved.wav").c_str()), 1);
  EXPECT_EQ(std::vector<uint8_t>(again.GetData(), again.GetData() + 1500),
            std::vector<uint8_t>(p.GetData(), p.GetData() + 1500));
}

TEST(WavPlayer, DamagedFiles) {
  TempDir dir;
  struct Case {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> damage;
    int result;
    uint32_t bytes;
  };
  // The damage goes by offsets in the 44-byte header: 8 is the WAVE id, 12 the "fmt " id, 20 the
  // format tag and 40 the data size. A data size larger than the file is cut to the bytes really
  // there, 400 or 150, and still loads; damage to the header makes the load fail with no data.
  const Case cases[] = {
      {"not WAVE", [](std::vector<uint8_t>& b) { b[8] = 'X'; }, 0, 0},
      {"not PCM", [](std::vector<uint8_t>& b) { b[20] = 3; }, 0, 0},
      {"no fmt", [](std::vector<uint8_t>& b) { b[12] = 'X'; }, 0, 0},
      {"huge data chunk", [](std::vector<uint8_t>& b) { b[40] = b[41] = b[42] = b[43] = 0xFF; }, 1, 400},
      {"cut in the samples", [](std::vector<uint8_t>& b) { b.resize(44 + 150); }, 1, 150},
      {"cut in the header", [](std::vector<uint8_t>& b) { b.resize(20); }, 0, 0},
  };
  for (const Case& c : cases) {
    // A fresh file for each case keeps the damages from adding up.
    std::vector<uint8_t> bytes = WavBytes(1, 8000, 16, std::vector<uint8_t>(400, 5));
    c.damage(bytes);
    WriteFile(dir.File("d.wav"), bytes);
    CWavPlayer p;
    EXPECT_EQ(p.LoadFile(dir.File("d.wav").c_str()), c.result) << c.what;
    EXPECT_EQ(p.GetDataSize(), c.bytes) << c.what;
  }
  CWavPlayer p;
  EXPECT_EQ(p.LoadFile(dir.File("missing.wav").c_str()), 0);

  // An 18-byte "fmt " chunk is passed over to the data behind it.
  std::vector<uint8_t> b;
  PutId(b, "RIFF");
  // 38 is 4 for WAVE, 8 + 18 for the format chunk and 8 for the head of the data chunk; the 4
  // sample bytes come on top.
  Put32(b, 38 + 4);
  PutId(b, "WAVE");
  PutFormat(b, 1, 8000, 16, true);
  PutId(b, "data");
  Put32(b, 4);
  // Stored low byte first, this gives the bytes 1, 2, 3, 4, so a first sample byte of 1 proves
  // that the data starts at the right place.
  Put32(b, 0x04030201);
  WriteFile(dir.File("fmt18.wav"), b);
  ASSERT_EQ(p.LoadFile(dir.File("fmt18.wav").c_str()), 1);
  ASSERT_EQ(p.GetDataSize(), 4u);
  EXPECT_EQ(p.GetData()[0], 1);
}

TEST(WavPlayer, EightBitMonoPlaysPauseAndStop) {
  TempDir dir;
  std::vector<uint8_t> samples(4000);
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<uint8_t>(i % 200 + 20);
  WriteFile(dir.File("u8.wav"), WavBytes(1, 8000, 8, samples));
  // Declared outside the player's scope, because the record is still read after the player is
  // gone.
  PlayedAudio played;
  {
    CWavPlayer p;
    ASSERT_EQ(p.LoadFile(dir.File("u8.wav").c_str()), 1);
    EXPECT_EQ(p.GetBitsPerSample(), 8);
    ASSERT_EQ(p.Play(), 1);
    EXPECT_FALSE(p.IsStopped());
    EXPECT_EQ(p.Pause(), 1);
    EXPECT_EQ(p.Play(), 1);  // restarts
    // In 8-bit mono a sample is one byte, so the count of bytes played can be compared with the
    // 4000 samples directly.
    ASSERT_TRUE(WaitUntil([&] { return played.Size() >= samples.size(); }));
    EXPECT_FALSE(p.IsStopped()) << "the end of the buffer does not stop the player";
    EXPECT_EQ(p.Stop(), 1);
    EXPECT_TRUE(p.IsStopped());
    EXPECT_EQ(p.Stop(), 1);
  }
  // Equality asks for exactly one pass over the samples, so nothing played before the restart may
  // remain in the record.
  EXPECT_EQ(played.Copy(), samples) << "8-bit mono reaches the device as it is";
}

}  // namespace
