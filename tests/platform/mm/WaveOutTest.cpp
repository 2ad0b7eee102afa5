// waveOut over SDL's dummy driver: formats, callbacks and their thread, header rules, order of the
// played bytes, pause, reset, volume and the absence of an audio system.
#include <gtest/gtest.h>

#include <mutex>
#include <thread>
#include <vector>

#include "platform/mm/MmHooks.h"
#include "platform/mm/MmSystem.h"
#include "tests/support/AudioTestSupport.h"

using audio_test::WaitUntil;

namespace {

// Derives the two dependent fields so that a format starts out consistent: 2 channels at 44100 Hz
// and 16 bits give a block of 2 * 16 / 8 = 4 bytes and 176400 bytes a second. Tests that want a
// contradictory format change one field afterwards.
WAVEFORMATEX Pcm(int channels, int rate, int bits) {
  WAVEFORMATEX f{};
  f.wFormatTag = WAVE_FORMAT_PCM;
  f.nChannels = static_cast<WORD>(channels);
  f.nSamplesPerSec = static_cast<DWORD>(rate);
  f.wBitsPerSample = static_cast<WORD>(bits);
  f.nBlockAlign = static_cast<WORD>(channels * bits / 8);
  f.nAvgBytesPerSec = f.nSamplesPerSec * f.nBlockAlign;
  return f;
}

// What a device's callback and the output monitor saw.
struct Recorder {
  std::mutex lock;
  // One entry per callback: the message and its first parameter, which for WOM_DONE is the address
  // of the returned header. It grows in step with threads, so the same index in both describes the
  // same call.
  std::vector<std::pair<UINT, DWORD_PTR>> messages;
  std::vector<std::thread::id> threads;
  std::vector<BYTE> played;

  // Runs on the device's thread, so it takes the lock before touching the vectors. The instance
  // value is the Recorder address that OpenDevice passed to waveOutOpen.
  static void Callback(HANDLE, UINT msg, DWORD_PTR instance, DWORD_PTR p1, DWORD_PTR) {
    auto* r = reinterpret_cast<Recorder*>(instance);
    std::lock_guard<std::mutex> g(r->lock);
    r->messages.emplace_back(msg, p1);
    r->threads.push_back(std::this_thread::get_id());
  }
  // Appends the bytes handed to the output in the order they come, so played can be compared
  // directly with the buffers a test wrote.
  static void Monitor(HWAVEOUT, const BYTE* bytes, DWORD count, void* user) {
    auto* r = static_cast<Recorder*>(user);
    std::lock_guard<std::mutex> g(r->lock);
    r->played.insert(r->played.end(), bytes, bytes + count);
  }
  // Takes the lock because tests poll this through WaitUntil while the device's thread may be
  // appending.
  size_t Count(UINT msg) {
    std::lock_guard<std::mutex> g(lock);
    size_t n = 0;
    for (auto& m : messages) n += m.first == msg ? 1 : 0;
    return n;
  }
  size_t PlayedBytes() {
    std::lock_guard<std::mutex> g(lock);
    return played.size();
  }
};

class WaveOutTest : public ::testing::Test {
 protected:
  // The monitor is in place before a test opens a device, so the first bytes are caught as well.
  // TearDown takes it out while rec still exists, since the fixture's members are destroyed after
  // it.
  void SetUp() override { mmSetOutputMonitor(&Recorder::Monitor, &rec); }
  void TearDown() override { mmSetOutputMonitor(nullptr, nullptr); }

  HWAVEOUT OpenDevice(const WAVEFORMATEX& f) {
    HWAVEOUT h = nullptr;
    // EXPECT is used because ASSERT cannot return from a function that yields a value. Callers
    // check the handle for null where they cannot go on without it.
    EXPECT_EQ(waveOutOpen(&h, WAVE_MAPPER, &f, reinterpret_cast<DWORD_PTR>(&Recorder::Callback),
                          reinterpret_cast<DWORD_PTR>(&rec), CALLBACK_FUNCTION),
              MMSYSERR_NOERROR);
    return h;
  }

  // Its address goes to both the monitor and the device callback, so a device opened through
  // OpenDevice has to be closed before the fixture goes away.
  Recorder rec;
};

TEST(WaveOutFormat, QueryAcceptsPcmAndRefusesTheRest) {
  struct Case {
    WAVEFORMATEX format;
    MMRESULT expected;
  };
  WAVEFORMATEX badTag = Pcm(2, 44100, 16);
  // Just the tag differs from a format accepted in the table below, so a refusal can come from
  // nothing else.
  badTag.wFormatTag = 3;
  WAVEFORMATEX badAlign = Pcm(2, 44100, 16);
  // Two 16-bit channels need a block of 4 bytes, so 2 contradicts the other fields.
  badAlign.nBlockAlign = 2;
  const Case cases[] = {
      {Pcm(1, 8000, 8), MMSYSERR_NOERROR},    {Pcm(2, 44100, 16), MMSYSERR_NOERROR},
      {Pcm(2, 48000, 24), MMSYSERR_NOERROR},  {Pcm(6, 96000, 32), MMSYSERR_NOERROR},
      {Pcm(2, 44100, 12), WAVERR_BADFORMAT},  {Pcm(0, 44100, 16), WAVERR_BADFORMAT},
      {Pcm(9, 44100, 16), WAVERR_BADFORMAT},  {Pcm(2, 0, 16), WAVERR_BADFORMAT},
      {Pcm(2, 500000, 16), WAVERR_BADFORMAT}, {badTag, WAVERR_BADFORMAT},
      {badAlign, WAVERR_BADFORMAT},
  };
  for (const Case& c : cases) {
    // A query opens nothing, which is why no place for a handle is needed. The streamed text names
    // the failing format, as the loop shares one line for all the cases.
    EXPECT_EQ(waveOutOpen(nullptr, WAVE_MAPPER, &c.format, 0, 0, WAVE_FORMAT_QUERY), c.expected)
        << c.format.nChannels << " ch " << c.format.nSamplesPerSec << " Hz " << c.format.wBitsPerSample << " bits";
  }
  // A missing format is a bad parameter, which is kept apart from a format that was read and
  // refused.
  EXPECT_EQ(waveOutOpen(nullptr, WAVE_MAPPER, nullptr, 0, 0, WAVE_FORMAT_QUERY), MMSYSERR_INVALPARAM);
  WAVEFORMATEX f = Pcm(2, 44100, 16);
  HWAVEOUT h = nullptr;
  // With a valid format, the answer depends on the callback kind or the device number: an event
  // callback is an invalid flag, a window callback is not supported, and device 57 does not exist.
  EXPECT_EQ(waveOutOpen(&h, 0, &f, 0, 0, CALLBACK_EVENT), MMSYSERR_INVALFLAG);
  EXPECT_EQ(waveOutOpen(&h, 0, &f, 1, 0, CALLBACK_WINDOW), MMSYSERR_NOTSUPPORTED);  // no window module here
  EXPECT_EQ(waveOutOpen(&h, 57, &f, 0, 0, CALLBACK_NULL), MMSYSERR_BADDEVICEID);
  EXPECT_GE(waveOutGetNumDevs(), 1u);
}

TEST_F(WaveOutTest, BuffersPlayInOrderAndCallbacksComeFromOneOtherThread) {
  const WAVEFORMATEX f = Pcm(2, 48000, 16);
  HWAVEOUT h = OpenDevice(f);
  ASSERT_NE(h, nullptr);
  // Sized up front, so the vectors do not move once a header points into one of them.
  std::vector<std::vector<BYTE>> data(3);
  WAVEHDR headers[3] = {};
  std::vector<BYTE> expected;
  for (int i = 0; i < 3; ++i) {
    // The buffers hold 1000, 1500 and 2000 frames with separate value ranges: 1 to 2000, 3001 to
    // 5000 and 6001 to 8000. No sample is zero, so swapped buffers, a lost piece or inserted
    // silence would all show in the final comparison.
    data[i] = audio_test::Samples16(1000 + 500 * i, 2, [i](size_t n, int c) {
      return static_cast<int16_t>(1 + i * 3000 + static_cast<int>(n % 1000) * 2 + c);
    });
    expected.insert(expected.end(), data[i].begin(), data[i].end());
    headers[i].lpData = reinterpret_cast<LPSTR>(data[i].data());
    headers[i].dwBufferLength = static_cast<DWORD>(data[i].size());
    ASSERT_EQ(waveOutPrepareHeader(h, &headers[i], sizeof(WAVEHDR)), MMSYSERR_NOERROR);
    ASSERT_EQ(waveOutWrite(h, &headers[i], sizeof(WAVEHDR)), MMSYSERR_NOERROR);
  }
  // The count is polled because the buffers finish on the device's thread. The headers and their
  // data must stay alive until then.
  ASSERT_TRUE(WaitUntil([&] { return rec.Count(WOM_DONE) == 3; }));
  MMTIME t{};
  t.wType = TIME_SAMPLES;
  EXPECT_EQ(waveOutGetPosition(h, &t, sizeof(t)), MMSYSERR_NOERROR);
  // A sample position counts frames, not the values of each channel: the three buffers give 4500,
  // although they hold 9000 16-bit values.
  EXPECT_EQ(t.u.sample, 1000u + 1500u + 2000u);
  for (auto& header : headers) {
    EXPECT_TRUE(header.dwFlags & WHDR_DONE);
    EXPECT_EQ(waveOutUnprepareHeader(h, &header, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
  }
  // Closing comes before the direct reads of rec below, because WOM_CLOSE is the last message
  // expected and the checks take no lock.
  ASSERT_EQ(waveOutClose(h), MMSYSERR_NOERROR);

  // Opening and closing are reported too: one WOM_OPEN, three WOM_DONE in the order of writing,
  // then one WOM_CLOSE.
  ASSERT_EQ(rec.messages.size(), 5u);
  EXPECT_EQ(rec.messages[0].first, static_cast<UINT>(WOM_OPEN));
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(rec.messages[1 + i].first, static_cast<UINT>(WOM_DONE));
    EXPECT_EQ(rec.messages[1 + i].second, reinterpret_cast<DWORD_PTR>(&headers[i]));
  }
  EXPECT_EQ(rec.messages[4].first, static_cast<UINT>(WOM_CLOSE));
  // The rule covers WOM_OPEN and WOM_CLOSE as well: they too must arrive on the device's thread,
  // although the test's own thread made the calls that cause them.
  for (auto& id : rec.threads) {
    EXPECT_EQ(id, rec.threads[0]);
    EXPECT_NE(id, std::this_thread::get_id());
  }
  // Exact equality also means that the monitor is given no filler before, between or after the
  // buffers.
  EXPECT_EQ(rec.played, expected);
}

TEST_F(WaveOutTest, HeaderRulesAndResetHandBackEveryBuffer) {
  const WAVEFORMATEX f = Pcm(1, 8000, 16);
  HWAVEOUT h = OpenDevice(f);
  ASSERT_NE(h, nullptr);
  ASSERT_EQ(waveOutPause(h), MMSYSERR_NOERROR);  // nothing plays: every buffer stays queued
  // One second of sound: 8000 samples of 2 bytes. Both headers share it, as the queue tracks
  // headers and not the memory they point to.
  std::vector<BYTE> data(16000);
  WAVEHDR a{}, b{};
  a.lpData = b.lpData = reinterpret_cast<LPSTR>(data.data());
  a.dwBufferLength = b.dwBufferLength = static_cast<DWORD>(data.size());
  // The order of calls is prepare, write, wait for the return, unprepare. Writing before preparing
  // is refused, and so is a structure size smaller than WAVEHDR.
  EXPECT_EQ(waveOutWrite(h, &a, sizeof(WAVEHDR)), WAVERR_UNPREPARED);
  EXPECT_EQ(waveOutPrepareHeader(h, &a, 4), MMSYSERR_INVALPARAM);
  ASSERT_EQ(waveOutPrepareHeader(h, &a, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
  ASSERT_EQ(waveOutPrepareHeader(h, &b, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
  ASSERT_EQ(waveOutWrite(h, &a, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
  ASSERT_EQ(waveOutWrite(h, &b, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
  // While a header is queued it can be neither written again nor unprepared, and the device cannot
  // be closed. The refused close leaves the handle usable, as the reset below relies on it.
  EXPECT_EQ(waveOutWrite(h, &a, sizeof(WAVEHDR)), WAVERR_STILLPLAYING);
  EXPECT_EQ(waveOutUnprepareHeader(h, &a, sizeof(WAVEHDR)), WAVERR_STILLPLAYING);
  EXPECT_EQ(waveOutClose(h), WAVERR_STILLPLAYING);
  EXPECT_TRUE(a.dwFlags & WHDR_INQUEUE);

  // Reset hands queued headers back even on a paused device. The flags are checked with no wait,
  // so they must be up to date when the call returns.
  ASSERT_EQ(waveOutReset(h), MMSYSERR_NOERROR);
  EXPECT_FALSE(a.dwFlags & WHDR_INQUEUE);
  EXPECT_TRUE((a.dwFlags & WHDR_DONE) && (b.dwFlags & WHDR_DONE));
  EXPECT_EQ(waveOutUnprepareHeader(h, &a, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
  EXPECT_EQ(waveOutUnprepareHeader(h, &b, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
  ASSERT_EQ(waveOutClose(h), MMSYSERR_NOERROR);
  EXPECT_EQ(rec.Count(WOM_DONE), 2u);  // delivered before the close returned
  // Reset drops the queued data instead of playing it out, so the monitor saw nothing of the two
  // seconds written.
  EXPECT_EQ(rec.PlayedBytes(), 0u);

  // A closed handle is unknown from then on.
  EXPECT_EQ(waveOutWrite(h, &a, sizeof(WAVEHDR)), MMSYSERR_INVALHANDLE);
  EXPECT_EQ(waveOutReset(h), MMSYSERR_INVALHANDLE);
  EXPECT_EQ(waveOutClose(h), MMSYSERR_INVALHANDLE);
}

TEST_F(WaveOutTest, EmptyHeaderComesBackAndPauseHoldsThePosition) {
  const WAVEFORMATEX f = Pcm(2, 44100, 16);
  HWAVEOUT h = OpenDevice(f);
  ASSERT_NE(h, nullptr);
  WAVEHDR empty{};
  std::vector<BYTE> silence(4);
  // The header points at real memory but keeps a length of 0. It must still come back with
  // WOM_DONE, or a client counting its buffers would wait forever.
  empty.lpData = reinterpret_cast<LPSTR>(silence.data());
  ASSERT_EQ(waveOutPrepareHeader(h, &empty, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
  ASSERT_EQ(waveOutWrite(h, &empty, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
  // Waiting here, before the pause, fixes the count at 1, so that any further WOM_DONE during the
  // pause would stand out.
  ASSERT_TRUE(WaitUntil([&] { return rec.Count(WOM_DONE) == 1; }));

  ASSERT_EQ(waveOutPause(h), MMSYSERR_NOERROR);
  // 4410 frames at 44100 Hz last 100 ms and take 17640 bytes. The samples run from 1 to 4410, so a
  // gap or a repeat at the restart would be visible.
  std::vector<BYTE> data = audio_test::Samples16(4410, 2, [](size_t i, int) { return static_cast<int16_t>(i + 1); });
  WAVEHDR full{};
  full.lpData = reinterpret_cast<LPSTR>(data.data());
  full.dwBufferLength = static_cast<DWORD>(data.size());
  ASSERT_EQ(waveOutPrepareHeader(h, &full, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
  ASSERT_EQ(waveOutWrite(h, &full, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
  // Longer than the 100 ms the buffer lasts, so a pause that failed to hold would have moved the
  // position by now.
  std::this_thread::sleep_for(std::chrono::milliseconds(120));
  MMTIME t{};
  t.wType = TIME_BYTES;
  waveOutGetPosition(h, &t, sizeof(t));
  EXPECT_EQ(t.u.cb, 0u);
  EXPECT_EQ(rec.Count(WOM_DONE), 1u);

  ASSERT_EQ(waveOutRestart(h), MMSYSERR_NOERROR);
  ASSERT_TRUE(WaitUntil([&] { return rec.Count(WOM_DONE) == 2; }));
  t.wType = TIME_MS;
  waveOutGetPosition(h, &t, sizeof(t));
  // 4410 * 1000 / 44100 = 100. The empty header added nothing to the position.
  EXPECT_EQ(t.u.ms, 100u);
  t.wType = 0x40;  // an unknown kind answers in bytes
  waveOutGetPosition(h, &t, sizeof(t));
  // The call rewrites wType to say which unit it really used, so a client has to look at it before
  // reading the union.
  EXPECT_EQ(t.wType, TIME_BYTES);
  EXPECT_EQ(t.u.cb, data.size());
  EXPECT_EQ(rec.played, data);
  waveOutUnprepareHeader(h, &full, sizeof(WAVEHDR));
  waveOutUnprepareHeader(h, &empty, sizeof(WAVEHDR));
  EXPECT_EQ(waveOutClose(h), MMSYSERR_NOERROR);
}

// Device volume and the mixer's master volume scale what is played.
TEST_F(WaveOutTest, VolumeScalesTheSamples) {
  struct Case {
    // The low word is the left channel and the high word the right, as the case 0xFFFF0000 shows
    // by silencing the left one.
    DWORD deviceVolume;
    DWORD master;
    int16_t in;
    int16_t left;
    int16_t right;
  };
  // Full scale is 65535, so 32768 is a hair over one half: 16000 * 32768 / 65535 is about 8000.1
  // and gives 8000. Device and master volume multiply, which makes the last case a quarter: -16000
  // becomes -4000.
  const Case cases[] = {
      {0xFFFFFFFF, 65535, 16000, 16000, 16000},  // unchanged
      {0x80008000, 65535, 16000, 8000, 8000},    // half on both channels
      {0xFFFF0000, 65535, -16000, 0, -16000},    // left muted
      {0xFFFFFFFF, 32768, 16000, 8000, 8000},    // half master volume
      {0x80008000, 32768, -16000, -4000, -4000},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(audio_test::SetMasterVolume(c.master), MMSYSERR_NOERROR);
    // Cleared while no device is open, so no callback competes for the vectors. The fresh message
    // list lets each case wait for a WOM_DONE count of 1.
    rec.played.clear();
    rec.messages.clear();
    const WAVEFORMATEX f = Pcm(2, 48000, 16);
    HWAVEOUT h = OpenDevice(f);
    ASSERT_EQ(waveOutSetVolume(h, c.deviceVolume), MMSYSERR_NOERROR);
    DWORD back = 0;
    EXPECT_EQ(waveOutGetVolume(h, &back), MMSYSERR_NOERROR);
    EXPECT_EQ(back, c.deviceVolume);
    std::vector<BYTE> data = audio_test::Samples16(480, 2, [&](size_t, int) { return c.in; });
    WAVEHDR header{};
    header.lpData = reinterpret_cast<LPSTR>(data.data());
    header.dwBufferLength = static_cast<DWORD>(data.size());
    waveOutPrepareHeader(h, &header, sizeof(WAVEHDR));
    waveOutWrite(h, &header, sizeof(WAVEHDR));
    ASSERT_TRUE(WaitUntil([&] { return rec.Count(WOM_DONE) == 1; }));
    ASSERT_EQ(rec.played.size(), data.size());
    // Offsets 0 and 2 are the left and right samples of the first frame.
    EXPECT_EQ(static_cast<int16_t>(audio_test::Get16(rec.played, 0)), c.left);
    EXPECT_EQ(static_cast<int16_t>(audio_test::Get16(rec.played, 2)), c.right);
    // Scaling has to work on a copy: a client that writes the same buffer again would otherwise
    // hear it at half volume, then a quarter, and so on.
    EXPECT_EQ(data, audio_test::Samples16(480, 2, [&](size_t, int) { return c.in; }))
        << "the client's buffer is untouched";
    waveOutUnprepareHeader(h, &header, sizeof(WAVEHDR));
    waveOutClose(h);
  }
  // The master volume is set without a device handle and so is not tied to the devices closed
  // above. Full scale is put back for the tests that follow.
  audio_test::SetMasterVolume(65535);
}

TEST_F(WaveOutTest, TwentyFourBitAndEightBitPlay) {
  for (int bits : {8, 24}) {
    rec.played.clear();
    rec.messages.clear();
    const WAVEFORMATEX f = Pcm(1, 8000, bits);
    HWAVEOUT h = OpenDevice(f);
    ASSERT_NE(h, nullptr);
    // 800 samples, or 100 ms: 800 bytes at 8 bits and 2400 bytes at 24 bits.
    std::vector<BYTE> data(static_cast<size_t>(800 * bits / 8));
    // As 7 is odd, the steps pass through all 256 byte values before repeating; index 37, for
    // instance, gives 259 and so 3. Equality with played then rules out a detour through 16 bits,
    // which would lose the low byte of 24-bit samples.
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<BYTE>(i * 7);
    WAVEHDR header{};
    header.lpData = reinterpret_cast<LPSTR>(data.data());
    header.dwBufferLength = static_cast<DWORD>(data.size());
    waveOutPrepareHeader(h, &header, sizeof(WAVEHDR));
    waveOutWrite(h, &header, sizeof(WAVEHDR));
    ASSERT_TRUE(WaitUntil([&] { return rec.Count(WOM_DONE) == 1; }));
    EXPECT_EQ(rec.played, data) << bits << " bits";
    waveOutUnprepareHeader(h, &header, sizeof(WAVEHDR));
    EXPECT_EQ(waveOutClose(h), MMSYSERR_NOERROR);
  }
}

// A device closed from its own callback ends without waiting for itself.
TEST(WaveOutClose, FromItsOwnCallback) {
  struct State {
    std::atomic<int> closed{0};
    // Starts at a value other than MMSYSERR_NOERROR, so a close that was never tried cannot pass
    // for a successful one. Both members are atomic because the callback's thread writes them and
    // the test reads them.
    std::atomic<MMRESULT> result{99};
  } state;
  auto callback = [](HANDLE device, UINT msg, DWORD_PTR instance, DWORD_PTR, DWORD_PTR) {
    auto* s = reinterpret_cast<State*>(instance);
    // The header must already count as finished when WOM_DONE is delivered, or this close would
    // answer WAVERR_STILLPLAYING.
    if (msg == WOM_DONE) s->result = waveOutClose(static_cast<HWAVEOUT>(device));
    if (msg == WOM_CLOSE) s->closed = 1;
  };
  const WAVEFORMATEX f = Pcm(1, 8000, 16);
  HWAVEOUT h = nullptr;
  // The unary plus turns the lambda, which captures nothing, into a plain function pointer that
  // can be cast. The state therefore travels through the instance value.
  ASSERT_EQ(waveOutOpen(&h, WAVE_MAPPER, &f, reinterpret_cast<DWORD_PTR>(+callback),
                        reinterpret_cast<DWORD_PTR>(&state), CALLBACK_FUNCTION),
            MMSYSERR_NOERROR);
  std::vector<BYTE> data(160);
  WAVEHDR header{};
  header.lpData = reinterpret_cast<LPSTR>(data.data());
  header.dwBufferLength = static_cast<DWORD>(data.size());
  waveOutPrepareHeader(h, &header, sizeof(WAVEHDR));
  waveOutWrite(h, &header, sizeof(WAVEHDR));
  ASSERT_TRUE(WaitUntil([&] { return state.closed.load() == 1; }));
  EXPECT_EQ(state.result.load(), MMSYSERR_NOERROR);
  EXPECT_EQ(waveOutClose(h), MMSYSERR_INVALHANDLE);
}

TEST(WaveOutNoDriver, EveryOpenFailsCleanly) {
  // The guard takes the audio system away for as long as it lives, so it is created before the
  // first call.
  audio_test::NoAudioDriver none;
  EXPECT_EQ(waveOutGetNumDevs(), 0u);
  EXPECT_EQ(waveInGetNumDevs(), 0u);
  const WAVEFORMATEX f = Pcm(2, 44100, 16);
  HWAVEOUT out = nullptr;
  // The format and flags are acceptable, so the missing driver is the sole reason to fail. The
  // handle must stay null, both for output and for input.
  EXPECT_EQ(waveOutOpen(&out, WAVE_MAPPER, &f, 0, 0, CALLBACK_NULL), MMSYSERR_NODRIVER);
  EXPECT_EQ(out, nullptr);
  HWAVEIN in = nullptr;
  EXPECT_EQ(waveInOpen(&in, WAVE_MAPPER, &f, 0, 0, CALLBACK_NULL), MMSYSERR_NODRIVER);
  EXPECT_EQ(in, nullptr);
}

TEST(WaveOutErrorText, KnownAndUnknownCodes) {
  char text[MAXERRORLENGTH];
  EXPECT_EQ(waveOutGetErrorText(MMSYSERR_NODRIVER, text, sizeof(text)), MMSYSERR_NOERROR);
  EXPECT_STRNE(text, "");
  EXPECT_EQ(waveOutGetErrorText(12345, text, sizeof(text)), MMSYSERR_BADERRNUM);
  // Too small for the message: the call still succeeds, with three characters and the terminator.
  char tiny[4];
  EXPECT_EQ(waveOutGetErrorText(WAVERR_BADFORMAT, tiny, sizeof(tiny)), MMSYSERR_NOERROR);
  EXPECT_EQ(std::strlen(tiny), 3u);
}

}  // namespace
