// The camera recorder's argument words and its failure without a camera.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "ReUse/Camera/CameraRecorder.h"
#include "ReUse/HulFFMpeg/DLLManager.h"

namespace {

using Words = std::vector<std::string>;

// One row of the table: the settings to fill in and the words expected from them, in their exact
// order.
struct ArgumentCase {
  int quality, device, width, height, recordAudio, channels, rate;
  const char* audioDevice;
  const char* output;
  Words expected;
};

TEST(CameraRecorderTest, ArgumentWords) {
  // Quality 0 gives 25 frames a second, 1 gives 15 and the unlisted 7 gives 5. The audio words
  // appear only when recordAudio is set. A "pulse:" prefix picks the pulse input and is cut from
  // the name, other names go to alsa, and an empty name becomes "default". Spaces, quotes and
  // shell signs stay inside their one word, without added quoting.
  const ArgumentCase cases[] = {
      {0,
       0,
       640,
       480,
       0,
       0,
       0,
       "",
       "/tmp/a.mp4",
       {"-r", "25", "-f", "v4l2", "-s", "640x480", "-i", "/dev/video0", "-pix_fmt", "yuv420p", "/tmp/a.mp4"}},
      {1,
       2,
       320,
       240,
       1,
       2,
       44100,
       "hw:1,0",
       "/tmp/b.avi",
       {"-r", "15", "-f", "v4l2", "-s", "320x240", "-i", "/dev/video2", "-f", "alsa", "-ac", "2", "-ar", "44100", "-i",
        "hw:1,0", "-pix_fmt", "yuv420p", "/tmp/b.avi"}},
      {7,
       0,
       160,
       120,
       1,
       1,
       22050,
       "pulse:USB Mic \"front\"",
       "/tmp/my clip; $(x).mp4",
       {"-r", "5", "-f", "v4l2", "-s", "160x120", "-i", "/dev/video0", "-f", "pulse", "-ac", "1", "-ar", "22050", "-i",
        "USB Mic \"front\"", "-pix_fmt", "yuv420p", "/tmp/my clip; $(x).mp4"}},
      {0,
       0,
       640,
       480,
       1,
       2,
       48000,
       "",
       "o.mp4",
       {"-r", "25", "-f", "v4l2", "-s", "640x480", "-i", "/dev/video0", "-f", "alsa", "-ac", "2", "-ar", "48000", "-i",
        "default", "-pix_fmt", "yuv420p", "o.mp4"}},
  };
  // Settings are built anew for each row, so no value carries over from the row before.
  for (const ArgumentCase& c : cases) {
    RecordSettings s;
    s.cameraQuality = c.quality;
    s.videoDevice = c.device;
    s.captureWidth = c.width;
    s.captureHeight = c.height;
    s.recordAudio = c.recordAudio;
    s.channels = c.channels;
    s.sampleRate = c.rate;
    s.audioDevice = c.audioDevice;
    s.outputPath = c.output;
    EXPECT_EQ(CCameraRecorder::BuildCaptureArguments(&s), c.expected) << c.output;
  }
}

TEST(CameraRecorderTest, WithoutACameraTheRecordingFailsWithAClearMessage) {
  CCameraRecorder recorder;
  RecordSettings s;
  // The test needs a device number that the machine does not have; the number comes back in the
  // message checked below.
  s.videoDevice = 97;
  s.captureWidth = 640;
  s.captureHeight = 480;
  s.outputPath = "/tmp/never-written.mp4";
  // The device set-up and release around a recording have nothing to do and change nothing.
  EXPECT_EQ(recorder.InitRecorder(), 1);
  EXPECT_EQ(recorder.StartRecording(&s), 0);
  EXPECT_EQ(recorder.ReleaseRecorder(), 1);
  EXPECT_EQ(recorder.GetLastErrorText(), "No camera was found: the video capture device /dev/video97 does not exist.");
  // Null settings are refused with 0, and a stop with nothing running still answers 1.
  EXPECT_EQ(recorder.StartRecording(nullptr), 0);
  EXPECT_EQ(recorder.StopRecording(), 1);
}

// A stop asked after the recording was made ready but before it has started (its worker not yet
// in the engine) ends it as soon as it starts: the camera here is a generated picture that never
// ends by itself.
TEST(CameraRecorderTest, AStopAskedBeforeTheRecordingStartsEndsIt) {
  // The engine has to be bound before the recording, since this test really runs one.
  InitFFmpeg("");
  ASSERT_TRUE(FFmpegBound());
  // The input hook is static and so shared by all recorders. Setting present to true lets the
  // start go on without a real device, and the words name a generated 64x48 picture in place of
  // the camera.
  CCameraRecorder::SetCameraInput([](int, int, int) {
    CCameraRecorder::CameraInput camera;
    camera.words = {"-f", "lavfi", "-i", "testsrc=size=64x48:rate=25"};
    camera.present = true;
    camera.name = "test picture";
    return camera;
  });
  // The process id keeps test runs at the same time from writing to the same file.
  const std::string out =
      (std::filesystem::temp_directory_path() / ("camera-stop-" + std::to_string(getpid()) + ".mp4")).string();
  RecordSettings s;
  s.outputPath = out.c_str();
  CCameraRecorder recorder;
  // The order of these three calls is the point of the test. The stop falls between prepare and
  // start, so the start has to honour a request made earlier; if it cleared the request, the
  // endless picture would keep the recording going. A recording ended this way still counts as a
  // success and returns 1.
  recorder.PrepareRecording();
  EXPECT_EQ(recorder.StopRecording(), 1);
  EXPECT_EQ(recorder.StartRecording(&s), 1) << recorder.GetLastErrorText().GetString();
  // The hook would otherwise stay in force for the tests that run after this one.
  CCameraRecorder::SetCameraInput(nullptr);
  std::filesystem::remove(out);
}

}  // namespace
