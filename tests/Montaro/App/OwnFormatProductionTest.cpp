// Production into the system's own recording format of projects made the way the editor makes
// them (a new project from a file, read through the editor's model services), read back with the
// recording decoder: the frame count, the pictures and the sound of a clip made by the engine's
// command line, and the capture times of a recording drawn into what is made from it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "MediaFixtures.h"
#include "Montaro/App/EngineServices.h"
#include "ReUse/HulTimeline/AVProducer.h"
#include "ReUse/HulTimeline/QorModelServices.h"
#include "ReUse/HulTimeline/QorProjManager.h"
#include "ReUse/QorMan/Common/QorFileDataManager.h"
#include "ReUse/QorMan/QorDecoder.h"
#include "ReUse/QorMan/QorOverlay.h"
#include "TestSupport.h"
#include "platform/gdiplus/gdiplus.h"
#include "platform/user/WinUser.h"
#include "tests/support/MessagePump.h"

namespace {

class OwnFormatProduction : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallEngineServices();
    manager.SetServices(EditorModelServices());
    manager.SetMessageSender([](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return 0; });
    manager.projectFolder = CString(dir.path().c_str());
    manager.decoderTempFolder = CString(dir.path().c_str());
  }
  void TearDown() override {
    producer.player.Stop();
    manager.ClearProject();
  }

  // Produces the current project into `output` at the size and rate, stereo 44.1 kHz, and waits
  // for the end of the production.
  void Produce(const std::string& output, int width, int height, float fps) {
    OutputSettings settings;
    settings.frameRate = fps;
    settings.width = width;
    settings.height = height;
    settings.sampleRate = 44100;
    settings.channels = 2;
    std::snprintf(settings.outputPath, sizeof settings.outputPath, "%s", output.c_str());
    producer.projectManager = &manager;
    producer.toolFolder = CString(dir.path().c_str());
    producer.tempFolder = CString(dir.path().c_str());
    ASSERT_EQ(producer.StartProduction(&settings), 1);
    testkit::PumpUntil([&] { return !producer.IsProducing(); }, 60000);
    ASSERT_FALSE(producer.IsProducing());
    producer.player.Stop();
  }

  // Every frame of a recording, decoded.
  static std::vector<QorPicture> Frames(CQorDecoder& d) {
    std::vector<QorPicture> frames;
    for (int i = 0; d.Seek(i, 1) == 0; ++i) {
      std::unique_ptr<QorPicture> p;
      d.GetFrame(0, &p, 0);
      frames.push_back(p ? *p : QorPicture());
    }
    return frames;
  }

  TempDir dir;
  CQorProjManager manager;
  CAVProducer producer;
};

TEST_F(OwnFormatProduction, AClipWithSoundBecomesARecordingWithItsFramesAndSound) {
  // One second of a grey ramp whose brightness counts the frames, with a 440 Hz tone.
  const std::string clip = dir.File("ramp and tone.mkv");
  ASSERT_TRUE(RunTool({"-f", "lavfi", "-i", "nullsrc=s=64x48:r=25:d=1,format=yuv420p,geq=lum=40+4*N:cb=128:cr=128",
                       "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=1", "-ac", "2", "-c:v",
                       "mpeg4", "-qscale:v", "2", "-c:a", "pcm_s16le", "-shortest", clip}));
  ASSERT_EQ(manager.NewProjectFromFile(CString(clip.c_str())), 1);
  const std::string output = dir.File("made.dqz");
  ASSERT_NO_FATAL_FAILURE(Produce(output, 64, 48, 25.0f));

  CQorDecoder d;
  d.path = CString(output.c_str());
  d.tempFolder = CString(dir.path().c_str());
  d.PrepareOpen();
  ASSERT_EQ(d.Open(), 1);
  EXPECT_EQ(d.video.width, 64);
  EXPECT_EQ(d.video.height, 48);
  EXPECT_FLOAT_EQ(d.video.frameRate, 25.0f);
  // The frames of the clip's second, in order.
  const std::vector<QorPicture> frames = Frames(d);
  EXPECT_GE(frames.size(), 24u);
  EXPECT_LE(frames.size(), 27u);
  std::vector<int> numbers;
  for (const QorPicture& p : frames) {
    std::unique_ptr<Gdiplus::Bitmap> b(QorPictureToGdiplusBitmap(p));
    ASSERT_TRUE(b);
    numbers.push_back(RampFrameNumber(b.get()));
  }
  ASSERT_FALSE(numbers.empty());
  EXPECT_LE(numbers.front(), 1);
  EXPECT_GE(numbers.back(), 22);
  for (size_t i = 1; i < numbers.size(); ++i) EXPECT_GE(numbers[i], numbers[i - 1]) << "frame " << i;
  // The sound: one audio stream whose PCM carries the tone for about the second.
  EXPECT_EQ(d.header.audioStreamCount, 1);
  EXPECT_GT(d.audioInfo.dataSize, 0);
  BYTE* pcm = nullptr;
  int bytes = 0;
  int64_t ms = 0;
  d.ReadAudio(1, 1000, &pcm, &bytes, &ms);
  ASSERT_NE(pcm, nullptr);
  std::unique_ptr<BYTE[]> owned(pcm);
  EXPECT_GT(bytes, 44100 * 4 / 2) << "at least half a second of sound";
  int peak = 0;
  for (int i = 0; i + 1 < bytes; i += 2)
    peak = std::max(peak, std::abs(static_cast<int>(static_cast<int16_t>(pcm[i] | pcm[i + 1] << 8))));
  EXPECT_GT(peak, 1500) << "the tone comes through";
  d.Close();
}

// A recording whose frames carry their capture times shows them, in the place and colour of its
// time-stamp settings, in every frame made from it.
TEST_F(OwnFormatProduction, TheCaptureTimesOfARecordingShowInWhatIsMadeOfIt) {
  const int w = 480, h = 120;
  const std::string recording = dir.File("captured.dqz");
  TimestampOverlaySettings stamp = QorZeroRecord<TimestampOverlaySettings>();
  stamp.width = 100;
  stamp.height = 50;
  stamp.colour = static_cast<int32_t>(RGB(255, 0, 0));
  {
    CQorFileDataManager writer;
    writer.recordSettings.outputPath = CString(recording.c_str());
    writer.recordSettings.width = w;
    writer.recordSettings.height = h;
    writer.recordSettings.frameRate = 10;
    writer.recordSettings.timestampFlag = 1;
    writer.timestampOverlay = &stamp;
    ASSERT_EQ(writer.BeginRecording(), 1);
    for (int i = 0; i < 10; ++i) {
      QorPicture picture = QorPicture::Make(w, h);
      for (size_t b = 0; b < picture.pixels.size(); b += 3) {
        picture.pixels[b] = 160;  // blue
        picture.pixels[b + 1] = static_cast<BYTE>(60 + 5 * i);
        picture.pixels[b + 2] = 40;
      }
      HBITMAP bitmap = QorPictureToBitmap(picture);
      ASSERT_EQ(writer.WriteFrame(&bitmap), 1);
    }
    ASSERT_EQ(writer.Close(), 1);
  }
  ASSERT_EQ(manager.NewProjectFromRecording(CString(recording.c_str())), 1);
  const std::string output = dir.File("made from capture.dqz");
  ASSERT_NO_FATAL_FAILURE(Produce(output, w, h, 10.0f));

  CQorDecoder d;
  d.path = CString(output.c_str());
  d.PrepareOpen();
  ASSERT_EQ(d.Open(), 1);
  const std::vector<QorPicture> frames = Frames(d);
  ASSERT_GE(frames.size(), 8u);
  for (size_t i = 0; i < frames.size(); ++i) {
    int red = 0, below = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const BYTE* p = frames[i].Pixel(x, y);
        const bool isRed = p[2] > 180 && p[1] < 80 && p[0] < 80;
        (y < h / 2 ? red : below) += isRed ? 1 : 0;
      }
    EXPECT_GT(red, 30) << "frame " << i << ": the capture time is drawn";
    EXPECT_EQ(below, 0) << "frame " << i << ": only inside the stamp's place";
  }
  d.Close();
}

}  // namespace
