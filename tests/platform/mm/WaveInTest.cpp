// waveIn over SDL's dummy capture (which records silence in real time).
#include <gtest/gtest.h>

#include <mutex>
#include <vector>

#include "platform/mm/MmSystem.h"
#include "tests/support/AudioTestSupport.h"

using audio_test::WaitUntil;

namespace {

// Records from a waveIn device into three buffers and checks when and in what state they come
// back. The device reports to Callback, which appends each message to a list that the tests poll
// through Count, both under the same mutex. A buffer is prepared, then queued, and belongs to the
// device until its WIM_DATA message arrives.
struct Capture {
  std::mutex lock;
  std::vector<std::pair<UINT, WAVEHDR*>> messages;
  // The instance value is the Capture pointer given to waveInOpen. The second entry is a buffer
  // header only for WIM_DATA; open and close messages carry none.
  static void Callback(HANDLE, UINT msg, DWORD_PTR instance, DWORD_PTR p1, DWORD_PTR) {
    auto* c = reinterpret_cast<Capture*>(instance);
    std::lock_guard<std::mutex> g(c->lock);
    c->messages.emplace_back(msg, reinterpret_cast<WAVEHDR*>(p1));
  }
  size_t Count(UINT msg) {
    std::lock_guard<std::mutex> g(lock);
    size_t n = 0;
    for (auto& m : messages) n += m.first == msg ? 1 : 0;
    return n;
  }
};

WAVEFORMATEX Mono16(int rate) {
  WAVEFORMATEX f{};
  f.wFormatTag = WAVE_FORMAT_PCM;
  f.nChannels = 1;
  f.nSamplesPerSec = static_cast<DWORD>(rate);
  f.wBitsPerSample = 16;
  // One channel of 2 bytes makes a 2-byte frame, so 8000 Hz gives 16000 bytes a second.
  f.nBlockAlign = 2;
  f.nAvgBytesPerSec = f.nSamplesPerSec * 2;
  return f;
}

class WaveInTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const WAVEFORMATEX f = Mono16(8000);
    ASSERT_EQ(waveInOpen(&device, WAVE_MAPPER, &f, reinterpret_cast<DWORD_PTR>(&Capture::Callback),
                         reinterpret_cast<DWORD_PTR>(&capture), CALLBACK_FUNCTION),
              MMSYSERR_NOERROR);
    for (int i = 0; i < 3; ++i) {
      // The 0xAB fill differs from silence, so zeros found later must have been recorded.
      data[i].assign(1600, 0xAB);  // 100 ms each
      headers[i].lpData = reinterpret_cast<LPSTR>(data[i].data());
      headers[i].dwBufferLength = 1600;
      ASSERT_EQ(waveInPrepareHeader(device, &headers[i], sizeof(WAVEHDR)), MMSYSERR_NOERROR);
    }
  }
  void TearDown() override {
    if (!device) return;
    // The order matters: reset hands back queued buffers, a queued header cannot be unprepared,
    // and close is refused while buffers are queued.
    waveInReset(device);
    for (auto& h : headers) waveInUnprepareHeader(device, &h, sizeof(WAVEHDR));
    EXPECT_EQ(waveInClose(device), MMSYSERR_NOERROR);
  }

  Capture capture;
  HWAVEIN device = nullptr;
  std::vector<BYTE> data[3];
  WAVEHDR headers[3]{};
};

TEST_F(WaveInTest, FullBuffersComeBackInOrder) {
  for (auto& h : headers) ASSERT_EQ(waveInAddBuffer(device, &h, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
  ASSERT_EQ(waveInStart(device), MMSYSERR_NOERROR);
  ASSERT_TRUE(WaitUntil([&] { return capture.Count(WIM_DATA) == 3; }));
  ASSERT_EQ(capture.messages.front().first, static_cast<UINT>(WIM_OPEN));
  for (int i = 0; i < 3; ++i) {
    // Index 0 holds the open message, so buffer i is at 1 + i.
    EXPECT_EQ(capture.messages[1 + i].second, &headers[i]);
    EXPECT_EQ(headers[i].dwBytesRecorded, 1600u);
    EXPECT_TRUE(headers[i].dwFlags & WHDR_DONE);
    EXPECT_EQ(data[i], std::vector<BYTE>(1600, 0)) << "the dummy device records silence";
  }
  MMTIME t{};
  t.wType = TIME_BYTES;
  ASSERT_EQ(waveInGetPosition(device, &t, sizeof(t)), MMSYSERR_NOERROR);
  // Three buffers of 1600 bytes make 4800; the position may be higher because the device is still
  // running.
  EXPECT_GE(t.u.cb, 4800u);
}

TEST_F(WaveInTest, StopHandsBackThePartBufferAndResetTheRest) {
  for (auto& h : headers) ASSERT_EQ(waveInAddBuffer(device, &h, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
  // The first buffer is already queued, so the device must not take it twice.
  EXPECT_EQ(waveInAddBuffer(device, &headers[0], sizeof(WAVEHDR)), WAVERR_STILLPLAYING);
  ASSERT_EQ(waveInStart(device), MMSYSERR_NOERROR);
  // The header is the device's while it is queued: its filling shows in the position, read under
  // the device's lock, not in the header's own count, which the capture thread is writing.
  ASSERT_TRUE(WaitUntil([&] {
    MMTIME t{};
    t.wType = TIME_BYTES;
    return waveInGetPosition(device, &t, sizeof(t)) == MMSYSERR_NOERROR && t.u.cb > 0;
  }));
  ASSERT_EQ(waveInStop(device), MMSYSERR_NOERROR);
  ASSERT_TRUE(WaitUntil([&] { return capture.Count(WIM_DATA) >= 1; }));
  const size_t returned = capture.Count(WIM_DATA);
  EXPECT_LT(returned, 3u);  // the empty buffers stay queued
  // The refused close leaves the device open, which the reset below relies on.
  EXPECT_EQ(waveInClose(device), WAVERR_STILLPLAYING);
  ASSERT_EQ(waveInReset(device), MMSYSERR_NOERROR);
  ASSERT_TRUE(WaitUntil([&] { return capture.Count(WIM_DATA) == 3; }));
  for (auto& h : headers) EXPECT_FALSE(h.dwFlags & WHDR_INQUEUE);
}

TEST_F(WaveInTest, UnpreparedBufferIsRefused) {
  WAVEHDR loose{};
  std::vector<BYTE> bytes(100);
  loose.lpData = reinterpret_cast<LPSTR>(bytes.data());
  loose.dwBufferLength = 100;
  // The header has valid data and length but never went through waveInPrepareHeader, which alone
  // causes the refusal.
  EXPECT_EQ(waveInAddBuffer(device, &loose, sizeof(WAVEHDR)), WAVERR_UNPREPARED);
  // The same unprepared header with a null device reports the handle, so that is checked first.
  EXPECT_EQ(waveInAddBuffer(nullptr, &loose, sizeof(WAVEHDR)), MMSYSERR_INVALHANDLE);
  EXPECT_GE(waveInGetNumDevs(), 1u);
}

}  // namespace
