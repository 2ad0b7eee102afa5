// The production driver's other roads: a project of own recordings written without encoding
// again (its frames compared with the sources'), a rectangle of a device context kept as a bitmap
// and as a .bmp file, and a plain AVI file of the project.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "EngineFixture.h"
#include "ProductionFixture.h"
#include "ReUse/AVI/AVIFileManager.h"
#include "ReUse/HulTimeline/AVProducer.h"
#include "ReUse/HulTimeline/QorModelServices.h"
#include "tests/ReUse/QorMan/QorTestSupport.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/TempFolder.h"

namespace {

namespace fs = std::filesystem;

constexpr int W = 32;
constexpr int H = 24;

class OwnRecordingsTrim : public qortest::TempFolderTest {
 protected:
  // A clip of the recording on the project's video track.
  void AddClip(const CString& source, int64_t start, int64_t inPoint, int64_t length) {
    ClipRecord clip;
    clip.start = start;
    clip.inPoint = inPoint;
    clip.sourceLength = clip.timelineLength = length;
    clip.mediaKind = kMediaVideo;
    clip.SetSourcePath(source.GetString());
    pm_.projectList.projects[0].tracks[0].clips.push_back(clip);
  }
  void SetUp() override {
    qortest::TempFolderTest::SetUp();
    pm_.projectList.projects.emplace_back();
    pm_.currentProject = 0;
    TrackRecord video;
    video.kind = kTrackVideo;
    pm_.projectList.projects[0].tracks.push_back(video);
    producer_.projectManager = &pm_;
    producer_.tempFolder = CString(dir_.string().c_str());
  }
  CQorProjManager pm_;
  CAVProducer producer_;
};

// The sound of a recording: its first audio stream's record and bytes.
struct RecordingSound {
  AudioStreamInfo info = QorZeroRecord<AudioStreamInfo>();
  std::vector<BYTE> bytes;
};
RecordingSound SoundOf(const CString& path) {
  RecordingSound sound;
  const std::vector<BYTE> file = qortest::ReadFile(path);
  if (file.size() < 1996) return sound;
  VideoStreamInfo video = QorZeroRecord<VideoStreamInfo>();
  QorReadRecord(file.data() + 1828, &video);
  QorReadRecord(file.data() + 1928, &sound.info);
  const size_t at = 1996 + static_cast<size_t>(std::max(video.dataSize, 0));
  const size_t size = static_cast<size_t>(std::max(sound.info.dataSize, 0));
  if (at + size <= file.size()) sound.bytes.assign(file.begin() + at, file.begin() + at + size);
  return sound;
}

// The stream's bytes of [fromMs, fromMs + lengthMs): a recording's sound runs evenly over its
// duration (in whole milliseconds), so a time maps to the bytes in proportion.
std::vector<BYTE> SoundBytes(const RecordingSound& sound, int64_t fromMs, int64_t lengthMs) {
  const auto durationMs = static_cast<int64_t>(static_cast<double>(sound.info.durationSeconds) * 1000);
  if (durationMs <= 0) return {};
  const auto size = static_cast<double>(sound.bytes.size());
  const auto from = static_cast<size_t>(size * static_cast<double>(fromMs) / static_cast<double>(durationMs));
  const auto count = static_cast<size_t>(size * static_cast<double>(lengthMs) / static_cast<double>(durationMs));
  if (from + count > sound.bytes.size()) return {};
  return std::vector<BYTE>(sound.bytes.begin() + from, sound.bytes.begin() + from + count);
}

// Two recordings at 10 frames a second, the first of pictures that change a little (a key frame
// and its changes), the second of wholly different pictures (each a key frame); the project plays
// the first from its start and then a part of the second from its middle. The output holds the
// frames and the sound of each clip's range, the range's end excluded for both: the pictures last
// as long as the sound.
TEST_F(OwnRecordingsTrim, TheOutputHoldsTheClipsFramesAsTheSourcesHoldThem) {
  std::vector<QorPicture> first, second;
  for (int i = 0; i < 20; ++i) first.push_back(qortest::ScreenFrame(W, H, i));
  for (int i = 0; i < 15; ++i) second.push_back(qortest::FlashFrame(W, H, i + 1));
  const CString a = Path("a.dqz"), b = Path("b.dqz");
  ASSERT_EQ(qortest::WriteRecording(a, first, 10.0f, 2.0), 1);
  ASSERT_EQ(qortest::WriteRecording(b, second, 10.0f, 1.5), 1);
  // 0 to 1000 ms of the first: frames 0 to 9; 500 to 1200 ms of the second: frames 5 to 11.
  AddClip(a, 0, 0, 1000);
  AddClip(b, 1000, 500, 700);
  std::vector<QorPicture> expected(first.begin(), first.begin() + 10);
  expected.insert(expected.end(), second.begin() + 5, second.begin() + 12);

  const CString out = Path("out.dqz");
  qortest::WriteFile(out, {'o', 'l', 'd'});
  g_progressPercent = 0;
  ASSERT_EQ(producer_.TrimOwnRecordings(out), 1) << producer_.Failure().GetString();
  EXPECT_EQ(g_progressPercent.load(), 100);
  const std::vector<QorPicture> decoded = qortest::DecodeAll(out);
  ASSERT_EQ(decoded.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_TRUE(decoded[i] == expected[i]) << i;
  const std::vector<BYTE> bytes = qortest::ReadFile(out);
  ASSERT_GT(bytes.size(), 1996u);
  VideoStreamInfo video = QorZeroRecord<VideoStreamInfo>();
  QorReadRecord(bytes.data() + 1828, &video);
  EXPECT_EQ(video.startMs, 0);
  EXPECT_EQ(video.durationMs, 1700);
  // The sound: the first source's bytes of 0 to 1000 ms, then the second's of 500 to 1200 ms.
  const RecordingSound sound = SoundOf(out);
  EXPECT_NEAR(sound.info.durationSeconds, 1.7, 0.001);
  std::vector<BYTE> expectedSound = SoundBytes(SoundOf(a), 0, 1000);
  const std::vector<BYTE> secondPart = SoundBytes(SoundOf(b), 500, 700);
  ASSERT_FALSE(expectedSound.empty());
  ASSERT_FALSE(secondPart.empty());
  expectedSound.insert(expectedSound.end(), secondPart.begin(), secondPart.end());
  EXPECT_TRUE(sound.bytes == expectedSound) << sound.bytes.size() << " bytes, " << expectedSound.size() << " expected";
}

// A clip of anything but an own recording cannot be copied: nothing is written, and a file the
// user had under the chosen name stays.
TEST_F(OwnRecordingsTrim, AnyOtherClipWritesNothing) {
  ASSERT_EQ(qortest::WriteRecording(Path("a.dqz"), {qortest::ScreenFrame(W, H, 0)}, 10.0f), 1);
  const CString out = Path("out.dqz");
  const struct {
    const char* second;
    const char* failure;
  } kCases[] = {
      {"b.mp4", "Only recordings can be joined without encoding again."},
      {"missing.dqz", "A recording could not be written into the output."},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.second);
    pm_.projectList.projects[0].tracks[0].clips.clear();
    AddClip(Path("a.dqz"), 0, 0, 100);
    AddClip(Path(c.second), 100, 0, 100);
    qortest::WriteFile(out, {'o', 'l', 'd'});
    EXPECT_EQ(producer_.TrimOwnRecordings(out), 0);
    EXPECT_STREQ(producer_.Failure().GetString(), c.failure);
    EXPECT_EQ(qortest::ReadFile(out), (std::vector<BYTE>{'o', 'l', 'd'}));
  }
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 2);
}

// A rectangle of a device context becomes a bitmap of that part alone, and a bitmap a .bmp file
// at the display's depth.
TEST(ProducerPictures, ARectangleOfTheDcBecomesABitmapAndABmpFile) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = 40;
  info.bmiHeader.biHeight = 30;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP picture = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  ASSERT_NE(picture, nullptr);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, picture);
  const RECT left{0, 0, 20, 30}, right{20, 0, 40, 30};
  HBRUSH red = CreateSolidBrush(RGB(200, 0, 0)), blue = CreateSolidBrush(RGB(0, 0, 200));
  FillRect(dc, &left, red);
  FillRect(dc, &right, blue);

  const RECT empty{10, 10, 10, 20};
  EXPECT_EQ(CAVProducer::CopyDCRect(dc, &empty), nullptr);
  const RECT part{15, 5, 35, 25};
  HBITMAP copy = CAVProducer::CopyDCRect(dc, &part);
  ASSERT_NE(copy, nullptr);
  BITMAP bm{};
  ASSERT_TRUE(GetObject(copy, sizeof bm, &bm));
  EXPECT_EQ(bm.bmWidth, 20);
  EXPECT_EQ(bm.bmHeight, 20);
  HDC view = CreateCompatibleDC(nullptr);
  HGDIOBJ oldView = SelectObject(view, copy);
  EXPECT_EQ(GetPixel(view, 2, 10), RGB(200, 0, 0));
  EXPECT_EQ(GetPixel(view, 17, 10), RGB(0, 0, 200));
  SelectObject(view, oldView);
  DeleteDC(view);

  const fs::path dir = fs::temp_directory_path() / ("producer_bmp_" + std::to_string(getpid()));
  fs::create_directories(dir);
  const std::string file = (dir / "part.bmp").string();
  EXPECT_EQ(CAVProducer::SaveBitmapFile(copy, file.c_str()), 1);
  const std::vector<BYTE> bytes = qortest::ReadFile(file.c_str());
  // 24 bits a pixel: rows of 60 bytes, bottom-up.
  ASSERT_EQ(bytes.size(), 54u + 60u * 20u);
  EXPECT_EQ(bytes[0], 'B');
  EXPECT_EQ(bytes[1], 'M');
  EXPECT_EQ(qortest::Int32At(bytes, 22), 20);
  EXPECT_EQ(bytes[28], 24);
  EXPECT_EQ(bytes[54 + 2], 200);       // the first pixel's red
  EXPECT_EQ(bytes[54 + 17 * 3], 200);  // a blue pixel's blue
  EXPECT_EQ(CAVProducer::SaveBitmapFile(copy, (dir / "missing" / "part.bmp").string().c_str()), 0);
  fs::remove_all(dir);

  DeleteObject(copy);
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(picture);
  DeleteObject(red);
  DeleteObject(blue);
}

// The bytes of each frame of an AVI file's video, as the file holds them; empty when the file
// cannot be read.
std::vector<LONG> AviFrameBytes(const std::string& path) {
  std::vector<LONG> sizes;
  AVIFileInit();
  PAVIFILE file = nullptr;
  if (AVIFileOpen(&file, path.c_str(), OF_READ, nullptr) == AVIERR_OK) {
    PAVISTREAM video = nullptr;
    if (AVIFileGetStream(file, &video, streamtypeVIDEO, 0) == AVIERR_OK) {
      for (LONG f = 0; f < AVIStreamLength(video); ++f) {
        LONG bytes = 0;
        if (AVIStreamRead(video, f, 1, nullptr, 0, &bytes, nullptr) != AVIERR_OK) break;
        sizes.push_back(bytes);
      }
      AVIStreamRelease(video);
    }
    AVIFileRelease(file);
  }
  AVIFileExit();
  return sizes;
}

// The AVI files in the folder, whole or still being written.
std::vector<fs::path> AviFilesIn(const std::string& folder) {
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(folder))
    if (entry.path().filename().string().find(".avi") != std::string::npos) files.push_back(entry.path());
  return files;
}

class AviProduction : public ::testing::Test {
 protected:
  void SetUp() override {
    SetGdiplusModelDeleters();
    // A picture long enough that no AVI of these tests reaches its end.
    enginetest::MakePictureProject(&pm_, 0xFF2060C0, "", 20000);
    producer_.projectManager = &pm_;
    producer_.tempFolder = work_.path().c_str();
  }
  void TearDown() override {
    producer_.player.Stop();
    g_stopPlayback = 0;
  }
  // Starts the AVI production and waits until its play has ended (the clock lets go of the frame
  // callback once it has called it for the end).
  void Produce() {
    ASSERT_EQ(producer_.StartAviProduction(&enginetest::SettingsFor(work_ / "unused.mp4")), 1)
        << producer_.Failure().GetString();
    ASSERT_TRUE(testkit::PumpUntil([&] { return producer_.player.engine.frameHook.load() == nullptr; }));
    producer_.player.Stop();
    EXPECT_FALSE(producer_.AviStarted());
  }
  const TempFolder work_;
  CQorProjManager pm_;
  CAVProducer producer_;
};

// The file ends at the frame that takes what the writer has written into it above the limit: the
// frames as Microsoft Video 1 made them count, not their pixels (a 1280 x 720 frame's pixels
// alone would pass the limit at once).
TEST_F(AviProduction, TheFileEndsOnceWhatTheWriterWroteExceedsTheLimit) {
  producer_.aviLimitBytes = 200000;
  g_playProgress = 0;
  ASSERT_NO_FATAL_FAILURE(Produce());
  EXPECT_FALSE(producer_.Failed()) << producer_.Failure().GetString();
  EXPECT_EQ(g_playProgress.load(), 100);
  EXPECT_EQ(g_stopPlayback.load(), 1);
  const std::vector<LONG> frames = AviFrameBytes(producer_.aviPath.GetString());
  ASSERT_GE(frames.size(), 2u);
  EXPECT_LT(frames.size(), 500u);  // the play did not reach its end
  int64_t before = 0;
  for (size_t i = 0; i + 1 < frames.size(); ++i) before += frames[i];
  EXPECT_LE(before, producer_.aviLimitBytes);
  EXPECT_GT(before + frames.back(), producer_.aviLimitBytes);
}

// A production with nothing to play does not start, and leaves no file.
TEST_F(AviProduction, NothingToPlayDoesNotStart) {
  ProjectRecord& project = pm_.projectList.projects[0];
  project.tracks.clear();
  project.duration = 0;
  EXPECT_EQ(producer_.StartAviProduction(&enginetest::SettingsFor(work_ / "unused.mp4")), 0);
  EXPECT_STREQ(producer_.Failure().GetString(), "There is nothing to play.");
  EXPECT_FALSE(producer_.AviStarted());
  EXPECT_TRUE(AviFilesIn(work_.path()).empty());
}

// A frame the file does not take (the disk is full) ends the production with its reason: the play
// stops and the unfinished file is removed.
TEST_F(AviProduction, AFrameTheFileDoesNotTakeFailsTheProduction) {
  g_playProgress = 0;
  {
    const FileSizeLimit full(150000);
    ASSERT_NO_FATAL_FAILURE(Produce());
  }
  EXPECT_TRUE(producer_.Failed());
  EXPECT_STREQ(producer_.Failure().GetString(), "A picture could not be written to the AVI file.");
  EXPECT_EQ(g_playProgress.load(), 100);
  EXPECT_EQ(g_stopPlayback.load(), 1);
  EXPECT_TRUE(AviFilesIn(work_.path()).empty());
}

}  // namespace
