// The PCM play queue: chunk-driven and hook-driven refills through the dummy device, channel
// interleaving at block boundaries, pause, resume and stop, slots and their mutexes.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <vector>

#include "ReUse/Audio/ADMixerManager.h"
#include "ReUse/Audio/AudioManager.h"
#include "platform/base/Error.h"
#include "platform/base/Handle.h"
#include "platform/base/Sync.h"
#include "tests/support/AudioTestSupport.h"

using audio_test::WaitUntil;

namespace {

// A 16-bit sample no other (frame, channel) pair of the test shares, never 0.
int16_t Mark(uint32_t frame, int channel) { return static_cast<int16_t>(1 + (frame % 16000) * 2 + channel); }

PcmBuffer Format(int channels, int rate) {
  PcmBuffer f{};
  f.channels = channels;
  f.bitsPerSample = 16;
  f.sampleRate = rate;
  return f;
}

// A chunk whose planes hold Mark(first + i, c); the plane array belongs to the test.
struct Chunk {
  PcmBuffer record{};
  std::vector<BYTE*> planes;
  Chunk(int channels, int rate, uint32_t frames, uint32_t first = 0) {
    record = Format(channels, rate);
    planes.resize(static_cast<size_t>(channels));
    for (int c = 0; c < channels; ++c) {
      planes[static_cast<size_t>(c)] = new BYTE[frames * 2];
      for (uint32_t i = 0; i < frames; ++i) {
        const int16_t s = Mark(first + i, c);
        std::memcpy(planes[static_cast<size_t>(c)] + 2 * i, &s, 2);
      }
    }
    record.frameCount = frames;
    record.dataBytes = frames * 2 * static_cast<uint32_t>(channels);
    record.channelData = planes.data();
  }
};

std::vector<BYTE> Interleaved(int channels, uint32_t frames, uint32_t first = 0) {
  return audio_test::Samples16(frames, channels,
                               [&](size_t i, int c) { return Mark(first + static_cast<uint32_t>(i), c); });
}

class PlaybackTest : public ::testing::Test {
 protected:
  audio_test::PlayedAudio played;
};

// Chunks of 25000 frames play as blocks of 10240, 10240 and 4520 frames, then silence.
TEST_F(PlaybackTest, ChunkDrivenBlocksInterleaveThePlanes) {
  for (int channels : {2, 1}) {
    played.Clear();
    CAudioManager player;
    Chunk chunk(channels, 48000, 25000);
    ASSERT_EQ(player.Open(&chunk.record), 1);
    player.QueuePcmBuffer(&chunk.record);
    const size_t expected = 25000u * 2u * static_cast<size_t>(channels);
    ASSERT_TRUE(WaitUntil([&] { return played.Size() >= expected + 4520u * 2u * static_cast<size_t>(channels); }));
    const std::vector<BYTE> out = played.Copy();
    EXPECT_EQ(std::vector<BYTE>(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(expected)),
              Interleaved(channels, 25000))
        << channels << " channels";
    for (size_t i = expected; i < out.size(); ++i) ASSERT_EQ(out[i], 0) << "silence after the chunk";
    EXPECT_EQ(player.Close(), 1);
    EXPECT_EQ(player.Close(), 1);  // the second close returns at once
    EXPECT_EQ(player.IsOpen(), 0);
  }
}

// The play window's volume slider at 50: what the queue plays comes out at half level.
TEST_F(PlaybackTest, MasterVolumeScalesWhatPlays) {
  CADMixerManager mixer;
  mixer.Initialize();
  ASSERT_EQ(mixer.OpenMixer(0), 1);
  ASSERT_EQ(mixer.FindMasterVolume(), 1);
  ASSERT_EQ(mixer.SetVolumePercent(50), 1);
  mixer.CloseMixer();
  {
    CAudioManager player;
    Chunk chunk(2, 48000, 4800);
    ASSERT_EQ(player.Open(&chunk.record), 1);
    player.QueuePcmBuffer(&chunk.record);
    ASSERT_TRUE(WaitUntil([&] { return played.Size() >= 4800u * 4u; }));
    player.Close();
  }
  const std::vector<BYTE> out = played.Copy();
  const std::vector<BYTE> full = Interleaved(2, 4800);
  for (size_t i = 0; i < full.size(); i += 2) {
    int16_t in, got;
    std::memcpy(&in, full.data() + i, 2);
    std::memcpy(&got, out.data() + i, 2);
    // 32767 of 65535: a gain of 32767 / 65536, just under one half.
    ASSERT_EQ(got, static_cast<int16_t>(in * 32767 / 65536)) << "sample " << i / 2;
  }
  audio_test::SetMasterVolume(65535);
}

struct HookScript {
  std::vector<int> answers;  // frames to supply (0: nothing yet, negative: the end)
  std::atomic<size_t> calls{0};
  uint32_t nextFrame = 0;
  std::vector<BYTE*> planes;
  static int Refill(PcmBuffer* head, void* user) {
    auto* s = static_cast<HookScript*>(user);
    const size_t call = s->calls++;
    EXPECT_EQ(head->readPos, 0u);
    EXPECT_EQ(head->frameCount, 0u);
    const int answer = call < s->answers.size() ? s->answers[call] : -1;
    if (answer <= 0) return answer;
    // The planes of the last refill go with the chunk's own: the hook frees and replaces them.
    for (auto* p : s->planes) delete[] p;
    s->planes.assign(static_cast<size_t>(head->channels), nullptr);
    for (int c = 0; c < head->channels; ++c) {
      s->planes[static_cast<size_t>(c)] = new BYTE[static_cast<size_t>(answer) * 2];
      for (int i = 0; i < answer; ++i) {
        const int16_t v = Mark(s->nextFrame + static_cast<uint32_t>(i), c);
        std::memcpy(s->planes[static_cast<size_t>(c)] + 2 * i, &v, 2);
      }
    }
    s->nextFrame += static_cast<uint32_t>(answer);
    head->channelData = s->planes.data();
    head->frameCount = static_cast<uint32_t>(answer);
    return answer;
  }
};

TEST_F(PlaybackTest, RefillHookSuppliesSilenceAndTheEnd) {
  HookScript script;
  script.answers = {3000, 0, 12000, 0, 500, -1};
  {
    CAudioManager player;
    PcmBuffer f = Format(2, 48000);
    ASSERT_EQ(player.Open(&f), 1);
    player.SetRefillHook(&HookScript::Refill, &script);
    player.StartPlayback();
    ASSERT_GE(player.GetSlot(), 0);
    ASSERT_TRUE(WaitUntil([&] { return script.calls.load() >= 6; }));
    // Once the hook reports the end no buffer is written again: the device goes quiet.
    EXPECT_TRUE(audio_test::WaitUntilQuiet(played));
    const size_t quiet = played.Size();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(played.Size(), quiet);
    EXPECT_EQ(player.Close(), 1);
    // The queue freed the hook's last planes with the head chunk.
    script.planes.clear();
  }
  // What played, silence dropped, is every supplied frame in order.
  std::vector<BYTE> audio;
  const std::vector<BYTE> out = played.Copy();
  for (size_t i = 0; i + 4 <= out.size(); i += 4)
    if (out[i] || out[i + 1] || out[i + 2] || out[i + 3])
      audio.insert(audio.end(), out.begin() + i, out.begin() + i + 4);
  EXPECT_EQ(audio, Interleaved(2, 15500));
}

TEST_F(PlaybackTest, PauseHoldsTheFrameAndResumeContinuesFromIt) {
  HookScript script;
  script.answers = {30000};
  CAudioManager player;
  PcmBuffer f = Format(2, 48000);
  ASSERT_EQ(player.Open(&f), 1);
  player.SetRefillHook(&HookScript::Refill, &script);
  player.StartPlayback();
  ASSERT_TRUE(WaitUntil([&] { return played.Size() > 0; }));
  player.Pause(20);
  // The buffers in the device play out; then nothing more arrives while paused.
  EXPECT_TRUE(audio_test::WaitUntilQuiet(played));
  const size_t held = played.Size();
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(played.Size(), held);
  EXPECT_LT(held, 30000u * 4u);
  player.Resume();
  ASSERT_TRUE(WaitUntil([&] { return played.Size() >= 30000u * 4u; }));
  const std::vector<BYTE> out = played.Copy();
  std::vector<BYTE> audio;
  for (size_t i = 0; i + 4 <= out.size(); i += 4)
    if (out[i] || out[i + 1] || out[i + 2] || out[i + 3])
      audio.insert(audio.end(), out.begin() + i, out.begin() + i + 4);
  audio.resize(std::min(audio.size(), size_t{30000 * 4}));
  EXPECT_EQ(audio, Interleaved(2, 30000)) << "no frame lost or repeated across the pause";
  EXPECT_EQ(player.Close(), 1);
  script.planes.clear();
}

TEST_F(PlaybackTest, StopWhilePausedDoesNotHang) {
  HookScript script;
  script.answers = {40000};
  CAudioManager player;
  PcmBuffer f = Format(1, 48000);
  ASSERT_EQ(player.Open(&f), 1);
  player.SetRefillHook(&HookScript::Refill, &script);
  player.StartPlayback();
  ASSERT_TRUE(WaitUntil([&] { return played.Size() > 0; }));
  player.Pause(100);
  EXPECT_TRUE(audio_test::WaitUntilQuiet(played));  // paused for good: the device has gone quiet
  EXPECT_EQ(player.RequestStop(), 1);
  EXPECT_EQ(player.Close(), 1);
  script.planes.clear();
}

TEST(Playback, NeedsMoreDataCountsTheQueue) {
  CAudioManager player;  // never opened: the chunks only queue
  std::vector<Chunk> chunks;
  chunks.reserve(3);
  EXPECT_EQ(player.NeedsMoreData(), 1);
  const int expected[] = {1, 1, 0};
  for (int n = 0; n < 3; ++n) {
    chunks.emplace_back(2, 44100, 10);
    player.QueuePcmBuffer(&chunks.back().record);
    EXPECT_EQ(player.NeedsMoreData(), expected[n]) << n + 1 << " chunks";
  }
  player.ResetQueue();  // frees the chunks' planes
  EXPECT_EQ(player.NeedsMoreData(), 1);
}

// Whether a named mutex lives in the process (opening it by name finds it).
bool MutexExists(const char* name) {
  HANDLE h = CreateMutexA(nullptr, FALSE, name);
  const bool existed = GetLastError() == ERROR_ALREADY_EXISTS;
  CloseHandle(h);
  return existed;
}

TEST(Playback, PlayersTakeSlotsWithNamedMutexes) {
  PcmBuffer f = Format(2, 44100);
  auto first = std::make_unique<CAudioManager>();
  auto second = std::make_unique<CAudioManager>();
  ASSERT_EQ(first->Open(&f), 1);
  ASSERT_EQ(second->Open(&f), 1);
  first->StartPlayback();
  second->StartPlayback();
  EXPECT_EQ(first->GetSlot(), 0);
  EXPECT_EQ(second->GetSlot(), 1);
  EXPECT_TRUE(MutexExists("ADPL1"));
  EXPECT_TRUE(MutexExists("ADPL2"));
  EXPECT_FALSE(MutexExists("ADPL3"));
  first->Close();
  EXPECT_FALSE(MutexExists("ADPL1")) << "the slot's mutex goes with the close";
  EXPECT_EQ(CAudioManager::FindFreeSlot(), 2) << "a closed player keeps its slot";
  first.reset();
  EXPECT_EQ(CAudioManager::FindFreeSlot(), 0);
  auto third = std::make_unique<CAudioManager>();
  ASSERT_EQ(third->Open(&f), 1);
  third->StartPlayback();
  EXPECT_EQ(third->GetSlot(), 0);
}

TEST(Playback, AllSlotsTakenRefusesToStart) {
  PcmBuffer f = Format(2, 44100);
  std::vector<Chunk> chunks;  // their plane arrays live as long as the players
  chunks.reserve(kAudioPlayerSlots);
  std::vector<std::unique_ptr<CAudioManager>> players;
  for (int i = 0; i < kAudioPlayerSlots; ++i) {
    players.push_back(std::make_unique<CAudioManager>());
    chunks.emplace_back(2, 44100, 4);
    players.back()->QueuePcmBuffer(&chunks.back().record);  // takes a slot without a device
    ASSERT_EQ(players.back()->GetSlot(), i);
  }
  EXPECT_EQ(CAudioManager::FindFreeSlot(), -1);
  CAudioManager late;
  ASSERT_EQ(late.Open(&f), 1);
  late.StartPlayback();
  EXPECT_EQ(late.GetSlot(), -1);
  EXPECT_EQ(late.Close(), 1);
  players.clear();
}

TEST(Playback, OpenRulesAndRepeatedCycles) {
  CAudioManager player;
  PcmBuffer eight = Format(2, 44100);
  eight.bitsPerSample = 8;
  EXPECT_EQ(player.Open(&eight), 0);
  PcmBuffer six = Format(6, 44100);
  EXPECT_EQ(player.Open(&six), 0);
  EXPECT_EQ(player.Close(), 1);  // never opened
  PcmBuffer f = Format(2, 44100);
  for (int cycle = 0; cycle < 3; ++cycle) {  // each open-close cycle starts afresh
    ASSERT_EQ(player.Open(&f), 1);
    Chunk c(2, 44100, 100);
    player.QueuePcmBuffer(&c.record);
    EXPECT_EQ(player.Close(), 1);
  }
  ASSERT_EQ(player.Open(&f), 1);
  ASSERT_EQ(player.Open(&f), 1);  // a second open replaces the first device
  EXPECT_EQ(player.Close(), 1);
}

TEST(Playback, FreePcmBufferWalksTheChain) {
  auto* second = new PcmBuffer(Format(1, 8000));
  BYTE* secondPlanes[1] = {new BYTE[4]};
  second->channelData = secondPlanes;
  PcmBuffer first = Format(1, 8000);
  BYTE* firstPlanes[1] = {new BYTE[4]};
  first.channelData = firstPlanes;
  first.next = second;
  EXPECT_EQ(CAudioManager::FreePcmBuffer(&first, TRUE), 1);
  EXPECT_EQ(firstPlanes[0], nullptr);
  EXPECT_EQ(first.next, nullptr);
  EXPECT_EQ(CAudioManager::FreePcmBuffer(nullptr, TRUE), 0);
  PcmBuffer bare = Format(1, 8000);
  EXPECT_EQ(CAudioManager::FreePcmBuffer(&bare, TRUE), 0);
  // A chunk without samples (a file that could not be read) still frees the chunks after it.
  auto* after = new PcmBuffer(Format(1, 8000));
  BYTE* afterPlanes[1] = {new BYTE[4]};
  after->channelData = afterPlanes;
  bare.next = after;
  EXPECT_EQ(CAudioManager::FreePcmBuffer(&bare, TRUE), 0);
  EXPECT_EQ(bare.next, nullptr);
  EXPECT_EQ(afterPlanes[0], nullptr);
}

}  // namespace
