// The sound-device output through waveOut (the device plays into nothing in real time here).
#include "MadPlayer/AudioOutput.h"
#include "MadPlayer/AudioPlayer_win32.h"
#include "MadPlayer/WaveOutQueue.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

int Command(AudioModuleFn module, AudioCommand command) {
  AudioControl control;
  AudioControlInit(&control, command);
  return module(&control);
}

// Returns the precision the device was opened with, read from the control after the module has
// changed it.
uint32_t ConfigBits(uint32_t channels, uint32_t rate, uint32_t precision, int* result) {
  AudioControl control;
  AudioControlInit(&control, AudioCommandConfig);
  control.config.channels = channels;
  control.config.speed = rate;
  control.config.precision = precision;
  *result = audio_win32(&control);
  return control.config.precision;
}

// The two sample vectors are shared by all calls and hold 6912 samples, so a larger count would
// make the module read past their end.
int PlayBlock(uint32_t samples) {
  static std::vector<mad_fixed_t> left(6912, 0x01000000), right(6912, -0x01000000);
  AudioControl control;
  AudioControlInit(&control, AudioCommandPlay);
  control.play.nsamples = samples;
  control.play.samples[0] = left.data();
  control.play.samples[1] = right.data();
  return audio_win32(&control);
}

TEST(AudioWin32, PrecisionIsRoundedToWholeBytes) {
  ASSERT_EQ(Command(audio_win32, AudioCommandInit), 0);
  struct Case {
    uint32_t asked;
    uint32_t opened;
  };
  for (const Case& c : {Case{0, 16}, Case{7, 16}, Case{12, 8}, Case{20, 16}, Case{24, 24}, Case{40, 32}}) {
    // Starting at -1 keeps an unwritten result from passing as success.
    int result = -1;
    EXPECT_EQ(ConfigBits(2, 44100, c.asked, &result), c.opened) << c.asked;
    EXPECT_EQ(result, 0);
  }
  EXPECT_EQ(Command(audio_win32, AudioCommandFinish), 0);
}

TEST(AudioWin32, ABufferIsQueuedOnceItHoldsAboutOneSecond) {
  ASSERT_EQ(Command(audio_win32, AudioCommandInit), 0);
  int result = -1;
  ConfigBits(2, 44100, 16, &result);
  ASSERT_EQ(result, 0);
  // The queue outlives a single test and its byte count may already be above zero, so the checks
  // compare against this starting value.
  const unsigned long long before = AudioWin32Queue().bytesWritten();
  // 1152 stereo 16-bit samples are 4608 bytes: the buffer goes out when its fill passes
  // 176400 - 27648 = 148752 bytes, at the 33rd block.
  for (int i = 0; i < 32; ++i) ASSERT_EQ(PlayBlock(1152), 0);
  // 32 blocks are 147456 bytes, still under the threshold; the 33rd brings the fill to 152064. The
  // 27648 bytes kept free are the size of PlayBlock's largest block, 6912 samples of 4 bytes.
  EXPECT_EQ(AudioWin32Queue().bytesWritten(), before);
  ASSERT_EQ(PlayBlock(1152), 0);
  EXPECT_EQ(AudioWin32Queue().bytesWritten(), before + 33 * 4608);

  // A pause, then play resumes the device.
  AudioControl stop;
  AudioControlInit(&stop, AudioCommandStop);
  stop.stop.flush = 0;
  EXPECT_EQ(audio_win32(&stop), 0);
  EXPECT_EQ(PlayBlock(1152), 0);
  // A flushing stop drops what is queued.
  stop.stop.flush = 1;
  EXPECT_EQ(audio_win32(&stop), 0);
  EXPECT_EQ(Command(audio_win32, AudioCommandFinish), 0);
}

TEST(AudioWin32, LargeRatesAndBlocksFitTheBuffers) {
  ASSERT_EQ(Command(audio_win32, AudioCommandInit), 0);
  int result = -1;
  // One second is 65535 * 2 * 4 = 524280 bytes and a block 6912 * 8 = 55296. Twenty blocks make
  // 1105920 bytes, a little over two seconds, so the run goes past what a one-second buffer holds.
  ConfigBits(2, 65535, 32, &result);
  ASSERT_EQ(result, 0);
  for (int i = 0; i < 20; ++i) ASSERT_EQ(PlayBlock(6912), 0);
  AudioControl stop;
  AudioControlInit(&stop, AudioCommandStop);
  stop.stop.flush = 1;
  EXPECT_EQ(audio_win32(&stop), 0);
  EXPECT_EQ(Command(audio_win32, AudioCommandFinish), 0);
}

TEST(AudioWin32, FinishWithoutConfigAndPlayWithoutDevice) {
  ASSERT_EQ(Command(audio_win32, AudioCommandInit), 0);
  // Init opens no device; Config does. Play in between fails with an error text, and Finish still
  // succeeds.
  EXPECT_EQ(PlayBlock(10), -1);
  EXPECT_NE(g_audioError, nullptr);
  EXPECT_EQ(Command(audio_win32, AudioCommandFinish), 0);
  int result = 0;
  ASSERT_EQ(Command(audio_win32, AudioCommandInit), 0);
  // Zero channels is a format that cannot be opened, and Finish has to cope with that state as
  // well.
  ConfigBits(0, 44100, 16, &result);
  EXPECT_EQ(result, -1);
  EXPECT_NE(g_audioError, nullptr);
  EXPECT_EQ(Command(audio_win32, AudioCommandFinish), 0);
}

TEST(AudioWin32, ClassForm) {
  CAudioPlayer_win32 player;
  // The constructor publishes the object through the global pointer.
  EXPECT_EQ(g_audioPlayerWin32, &player);
  AudioControl control;
  AudioControlInit(&control, AudioCommandInit);
  ASSERT_EQ(player.Command(&control), 0);
  AudioControlInit(&control, AudioCommandConfig);
  control.config.channels = 2;
  control.config.speed = 44100;
  control.config.precision = 12;
  // The module function rounds 12 bits down to 8, but the class refuses them. The same control
  // then succeeds once the precision is a whole number of bytes.
  EXPECT_EQ(player.Command(&control), -1);  // only whole bytes
  control.config.precision = 16;
  EXPECT_EQ(player.Command(&control), 0);
  std::vector<mad_fixed_t> samples(1152, 0x02000000);
  AudioControlInit(&control, AudioCommandPlay);
  control.play.nsamples = 1152;
  control.play.samples[0] = samples.data();
  control.play.samples[1] = samples.data();
  EXPECT_EQ(player.Command(&control), 0);
  EXPECT_EQ(player.Close(), 0);
  // Closing twice is allowed, and so is a Finish after the device is already closed.
  EXPECT_EQ(player.Close(), 0);
  AudioControlInit(&control, AudioCommandFinish);
  EXPECT_EQ(player.Command(&control), 0);
}

}  // namespace
