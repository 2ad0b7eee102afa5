// Recording through waveIn into a WAV file, failing cleanly without a device, and mixer lines.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "ReUse/Audio/ADMixerManager.h"
#include "ReUse/Audio/AudioManager.h"
#include "tests/support/AudioTestSupport.h"

using namespace audio_test;

namespace {

// The file is polled while the recording runs, so the stop comes only once the 44-byte header and
// two blocks are on disk. The header fields are checked against a fresh read made after the stop,
// because more blocks may arrive in between.
TEST(Record, BlocksGoToOneWavFile) {
  TempDir dir;
  const std::string path = dir.File("rec.wav");
  CAudioManager audio;
  // Success is answered with the address of the manager itself, not with 1 as StartRecording does.
  // The target has to be set before the start.
  ASSERT_EQ(audio.SetRecordTarget(path.c_str(), 0, 0, TRUE, nullptr), &audio);
  ASSERT_EQ(audio.StartRecording(2, 44100, 16), 1);
  EXPECT_TRUE(audio.IsRecording());
  EXPECT_EQ(audio.StartRecording(2, 44100, 16), -1) << "one recording at a time";
  // Two 16384-byte blocks are about 186 ms of 44.1 kHz stereo.
  ASSERT_TRUE(WaitUntil([&] { return ReadFile(path).size() >= 44u + 2u * 16384u; }));
  EXPECT_EQ(audio.StopRecording(), 1);
  EXPECT_FALSE(audio.IsRecording());
  const std::vector<uint8_t> bytes = ReadFile(path);
  ASSERT_GE(bytes.size(), 44u + 32768u);
  EXPECT_EQ(std::memcmp(bytes.data(), "RIFF", 4), 0);
  EXPECT_EQ(Get16(bytes, 22), 2u);
  EXPECT_EQ(Get32(bytes, 24), 44100u);
  // One header, whose sizes cover every recorded byte behind it.
  EXPECT_EQ(Get32(bytes, 40), bytes.size() - 44u);
  EXPECT_EQ(Get32(bytes, 4), bytes.size() - 8u);
  // The samples are silence, so a second header written along with a later block would show up as
  // another "RIFF" behind byte 44.
  EXPECT_EQ(std::string(bytes.begin() + 44, bytes.end()).find("RIFF"), std::string::npos);
  for (size_t i = 44; i < bytes.size(); ++i) ASSERT_EQ(bytes[i], 0) << "the dummy device records silence";
  // A stop with nothing left to stop still counts as success.
  EXPECT_EQ(audio.StopRecording(), 1);
}

// The handles of the process open on the path.
int OpenHandlesOn(const std::string& path) {
  int n = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    // A descriptor can vanish between listing and reading. With the error code, read_symlink then
    // returns an empty path, which matches nothing, instead of throwing. The links hold absolute
    // paths, so the argument must be absolute too.
    std::error_code ec;
    if (std::filesystem::read_symlink(entry.path(), ec) == path) ++n;
  }
  return n;
}

// Stopping while blocks arrive: the device is closed (every pending block written) before the file
// is, so the file is whole and nothing of it stays open once the stop returns.
TEST(Record, StopClosesTheFileAfterTheLastBlock) {
  TempDir dir;
  for (int round = 0; round < 8; ++round) {
    const std::string path = dir.File("rec" + std::to_string(round) + ".wav");
    CAudioManager audio;
    audio.SetRecordTarget(path.c_str(), 0, 0, TRUE, nullptr);
    ASSERT_EQ(audio.StartRecording(2, 44100, 16), 1);
    // The remainder varies the moment of the stop between one, two and three blocks. Round 4 waits
    // for 44 + 16384 * 2 = 32812 bytes.
    ASSERT_TRUE(WaitUntil([&] { return ReadFile(path).size() >= 44u + 16384u * (1 + round % 3); }));
    EXPECT_EQ(audio.StopRecording(), 1);
    // Checked while audio is still alive, so it is StopRecording that must have closed the file,
    // not the destructor.
    EXPECT_EQ(OpenHandlesOn(path), 0) << round;
    const std::vector<uint8_t> bytes = ReadFile(path);
    ASSERT_GE(bytes.size(), 44u) << round;
    EXPECT_EQ(Get32(bytes, 40), bytes.size() - 44u) << round;
    EXPECT_EQ((bytes.size() - 44u) % 4, 0u) << round;  // whole sample frames
    // Nothing is written after the stop.
    EXPECT_EQ(ReadFile(path), bytes) << round;
  }
}

TEST(Record, NothingToStopAndNoDevice) {
  CAudioManager audio;
  EXPECT_EQ(audio.StopRecording(), 1);
  // With no recorder open CloseRecorder answers 0, while StopRecording answers 1 in the same
  // state.
  EXPECT_EQ(audio.CloseRecorder(), 0);
  TempDir dir;
  audio.SetRecordTarget(dir.File("none.wav").c_str(), 0, 0, TRUE, nullptr);
  {
    // The braces end the life of this object before the later checks, so the 12-bit start at the
    // end runs without it.
    NoAudioDriver none;
    EXPECT_EQ(audio.OpenRecorder(2, 44100, 16), -1);
    EXPECT_EQ(audio.StartRecording(2, 44100, 16), -1);
  }
  EXPECT_FALSE(audio.IsRecording());
  EXPECT_EQ(audio.StopRecording(), 1);
  // A start that fails must not leave an empty file or a lone header behind.
  EXPECT_EQ(dir.CountFiles(), 0u);
  // A format the device cannot take fails the same way.
  EXPECT_EQ(audio.StartRecording(2, 44100, 12), -1);
}

TEST(Record, WithoutWritingToFileNothingIsWritten) {
  TempDir dir;
  CAudioManager audio;
  audio.SetRecordTarget(dir.File("rec.wav").c_str(), 0, 0, FALSE, nullptr);
  ASSERT_EQ(audio.StartRecording(1, 16000, 16), 1);
  // There is no file to poll here, so the test can only let some recording time pass.
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  EXPECT_EQ(audio.StopRecording(), 1);
  EXPECT_EQ(dir.CountFiles(), 0u);
}

TEST(MixerLines, RecordingLineVolume) {
  const DWORD recordingLine = 1;
  // The volume is set here by device number and read back below through an opened mixer handle;
  // both ways must reach the same line.
  ASSERT_EQ(CAudioManager::SetMixerLineVolume(0, recordingLine, 30000), MMSYSERR_NOERROR);
  HMIXER mixer = nullptr;
  ASSERT_EQ(mixerOpen(&mixer, 0, 0, 0, MIXER_OBJECTF_MIXER), MMSYSERR_NOERROR);
  auto object = reinterpret_cast<HMIXEROBJ>(mixer);
  EXPECT_EQ(CAudioManager::GetLineVolume(object, recordingLine), 30000);
  // 0x12345 does not fit into 16 bits: the call still succeeds and the upper part is dropped,
  // leaving 0x2345, which is 9029.
  EXPECT_EQ(CAudioManager::SetLineVolume(object, recordingLine, 0x12345), MMSYSERR_NOERROR);
  EXPECT_EQ(CAudioManager::GetLineVolume(object, recordingLine), 0x2345) << "the low 16 bits";
  EXPECT_EQ(CAudioManager::SetLineVolume(object, 77, 1), MIXERR_INVALLINE);
  EXPECT_EQ(CAudioManager::SetMixerLineVolume(3, recordingLine, 1), MMSYSERR_BADDEVICEID);

  CAudioManager audio;
  ::testing::internal::CaptureStdout();
  audio.DumpRecordingLines(0);
  const std::string printed = ::testing::internal::GetCapturedStdout();
  EXPECT_NE(printed.find("\r\nMicrophone [Mic]: 1003\r\n"), std::string::npos) << printed;
  EXPECT_NE(printed.find("\r\nLine In [Line In]: 1002\r\n"), std::string::npos) << printed;
  EXPECT_EQ(CAudioManager::GetLineVolume(object, recordingLine), 0x2345 + 4096);
  CAudioManager::SetLineVolume(object, recordingLine, 65535);
  mixerClose(mixer);
}

TEST(MasterVolume, PercentOfTheControlRange) {
  CADMixerManager m;
  ASSERT_EQ(m.Initialize(), 1);
  ASSERT_EQ(m.OpenMixer(0), 1);
  ASSERT_EQ(m.FindMasterVolume(), 1);
  EXPECT_EQ(m.GetMinimum(), 0u);
  EXPECT_EQ(m.GetMaximum(), 65535u);
  EXPECT_EQ(m.GetLineName(), CString("Master Volume"));
  // The raw value is the percentage of 65535 with the fraction cut off, not rounded: 50% is
  // 32767.5 and becomes 32767, 33% is 21626.55 and becomes 21626.
  const struct {
    int percent;
    int raw;
  } cases[] = {{50, 32767}, {0, 0}, {100, 65535}, {33, 21626}};
  for (const auto& c : cases) {
    ASSERT_EQ(m.SetVolumePercent(c.percent), 1);
    // -1 lies outside the control range, so a GetVolume that leaves the variable untouched cannot
    // pass, not even in the 0% case.
    int value = -1;
    ASSERT_EQ(m.GetVolume(&value), 1);
    EXPECT_EQ(value, c.raw) << c.percent << "%";
  }
  ASSERT_EQ(m.SetVolume(1234), 1);
  int value = 0;
  m.GetVolume(&value);
  EXPECT_EQ(value, 1234);
  m.SetVolume(65535);
  CStringArray names;
  // The answer is 0 although one name is added, so the number of devices has to be taken from the
  // array.
  EXPECT_EQ(m.EnumDevices(&names), 0);
  ASSERT_EQ(names.GetSize(), 1);
  EXPECT_EQ(names[0], CString("Montaro Mixer"));
  EXPECT_EQ(m.CloseMixer(), 1);
  EXPECT_EQ(m.CloseMixer(), 1);
}

TEST(MasterVolume, NoMixerOpenAnswersZero) {
  for (int index : {-1, 1}) {  // 1 is the device count
    CADMixerManager m;
    m.Initialize();
    // OpenMixer answers 1 even for an index without a device. Callers learn from IsOpen, or from
    // the 0 of the later calls, that there is no mixer.
    EXPECT_EQ(m.OpenMixer(index), 1);
    EXPECT_FALSE(m.IsOpen());
    EXPECT_EQ(m.FindMasterVolume(), 0);
    EXPECT_EQ(m.SetVolumePercent(50), 0);
    int value = 0;
    EXPECT_EQ(m.GetVolume(&value), 0);
  }
}

}  // namespace
