// The production driver's other roads: a project of own recordings written without encoding
// again (its frames compared with the sources'), and a rectangle of a device context kept as a
// bitmap and as a .bmp file.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ReUse/HulTimeline/AVProducer.h"
#include "tests/ReUse/QorMan/QorTestSupport.h"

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

// Two recordings at 10 frames a second, the first of pictures that change a little (a key frame
// and its changes), the second of wholly different pictures (each a key frame); the project plays
// the first from its start and then a part of the second from its middle. The output holds those
// frames as the sources hold them, with the sound of both parts.
TEST_F(OwnRecordingsTrim, TheOutputHoldsTheClipsFramesAsTheSourcesHoldThem) {
  std::vector<QorPicture> first, second;
  for (int i = 0; i < 20; ++i) first.push_back(qortest::ScreenFrame(W, H, i));
  for (int i = 0; i < 15; ++i) second.push_back(qortest::FlashFrame(W, H, i + 1));
  const CString a = Path("a.dqz"), b = Path("b.dqz");
  ASSERT_EQ(qortest::WriteRecording(a, first, 10.0f, 2.0), 1);
  ASSERT_EQ(qortest::WriteRecording(b, second, 10.0f, 1.5), 1);
  // 0 to 1000 ms of the first: frames 0 to 10; 500 to 1200 ms of the second: frames 5 to 12.
  AddClip(a, 0, 0, 1000);
  AddClip(b, 1000, 500, 700);
  std::vector<QorPicture> expected(first.begin(), first.begin() + 11);
  expected.insert(expected.end(), second.begin() + 5, second.begin() + 13);

  const CString out = Path("out.dqz");
  qortest::WriteFile(out, {'o', 'l', 'd'});
  g_progressPercent = 0;
  ASSERT_EQ(producer_.TrimOwnRecordings(out), 1) << producer_.Failure().GetString();
  EXPECT_EQ(g_progressPercent.load(), 100);
  const std::vector<QorPicture> decoded = qortest::DecodeAll(out);
  ASSERT_EQ(decoded.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_TRUE(decoded[i] == expected[i]) << i;
  AudioStreamInfo audio = QorZeroRecord<AudioStreamInfo>();
  const std::vector<BYTE> bytes = qortest::ReadFile(out);
  ASSERT_GT(bytes.size(), 1996u);
  QorReadRecord(bytes.data() + 1928, &audio);
  EXPECT_NEAR(audio.durationSeconds, 1.7, 0.05);
  EXPECT_GT(audio.dataSize, 0);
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

}  // namespace
