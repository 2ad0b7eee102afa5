// The writer half of the recording data manager: captured frames written into a recording that the
// decoder reads back, their capture times drawn as the time stamp, the queued cursor samples,
// continuing a finished recording, the refusals, and the library's "QorRecord" event.
#include <ctime>

#include "QorTestSupport.h"
#include "ReUse/QorMan/QorOverlay.h"

namespace qortest {
namespace {

// Records generated pictures through CQorFileDataManager and checks the finished files with
// CQorDecoder, DecodeAll or raw byte reads. The order matters: fill recordSettings, call
// BeginRecording, hand bitmaps to WriteFrame, finish with Close or by destroying the manager, and
// only then open the result. A new recording does not appear under its path before that finish.
// The refusal cases run the same steps and compare file bytes to show that nothing changed. The
// event test stands apart and needs no recording.
constexpr int W = 160;
constexpr int H = 120;

class RecordingWriterTest : public TempFolderTest {
 protected:
  // Writes the pictures as captured bitmaps; each bitmap is taken and cleared.
  void WriteAll(CQorFileDataManager& m, const std::vector<QorPicture>& pictures) {
    // An ASSERT in a helper returns from the helper alone, so callers wrap WriteAll in
    // ASSERT_NO_FATAL_FAILURE to end the test as well.
    for (const QorPicture& p : pictures) {
      HBITMAP b = QorPictureToBitmap(p);
      ASSERT_NE(b, nullptr);
      EXPECT_EQ(m.WriteFrame(&b), 1);
      EXPECT_EQ(b, nullptr);
    }
  }
  // ScreenFrame depends only on size and frame number, so the pictures can be compared with
  // decoded ones later. Frames(40, 3) gives numbers 40, 41 and 42.
  std::vector<QorPicture> Frames(int first, int count) {
    std::vector<QorPicture> frames;
    for (int i = first; i < first + count; ++i) frames.push_back(ScreenFrame(W, H, i));
    return frames;
  }
};

TEST_F(RecordingWriterTest, CapturedFramesBecomeARecordingTheDecoderReads) {
  const CString path = Path("capture.dqz");
  std::vector<QorPicture> frames = Frames(0, 30);
  frames[12] = FlashFrame(W, H, 3);  // a change of the whole picture: a new whole frame
  CQorFileDataManager m;
  m.recordSettings = MakeSettings(path, W, H, 10.0f);
  m.recordSettings.headerText = "captured";
  ASSERT_EQ(m.BeginRecording(), 1);
  ASSERT_NO_FATAL_FAILURE(WriteAll(m, frames));
  // A frame of another size is not recorded, and its bitmap is still taken.
  HBITMAP other = QorPictureToBitmap(ScreenFrame(W / 2, H, 0));
  // The half-width bitmap is refused with 0, so the count stays at 30 and the duration at 30 *
  // 1000 / 10 = 3000 ms.
  EXPECT_EQ(m.WriteFrame(&other), 0);
  EXPECT_EQ(other, nullptr);
  EXPECT_EQ(m.GetWrittenFrameCount(), 30);
  EXPECT_FALSE(CFileManager::FileExists(path)) << "the recording is put in place when it is finished";
  ASSERT_EQ(m.Close(), 1);
  EXPECT_FALSE(CFileManager::FileExists(path + ".saving"));

  const std::vector<QorPicture> decoded = DecodeAll(path);
  ASSERT_EQ(decoded.size(), frames.size());
  for (size_t i = 0; i < frames.size(); ++i) EXPECT_TRUE(decoded[i] == frames[i]) << "frame " << i;

  CQorDecoder d;
  d.path = path;
  d.PrepareOpen();
  ASSERT_EQ(d.Open(), 1);
  EXPECT_STREQ(d.header.headerText, "captured");
  EXPECT_EQ(d.header.durationMs, 3000);
  EXPECT_EQ(d.video.frameCount, 30);
  EXPECT_EQ(d.video.durationMs, 3000);
  EXPECT_EQ(d.header.audioStreamCount, 0);
  // Frame records: no capture time; the first frame and the flash are whole, the others refer to
  // a whole frame before them.
  const std::vector<BYTE> file = ReadFile(path);
  const std::vector<int32_t>& table = d.GetFrameTable();
  for (int i = 0; i < 30; ++i) {
    // Table entries count from kQorDataStart, not from the start of the file. In a frame record
    // the int32 at byte 0 is the capture time, and the int32 at byte 5 is the number of the whole
    // frame it builds on, or -1 when it is whole itself.
    const size_t at = static_cast<size_t>(kQorDataStart + table[static_cast<size_t>(i)]);
    EXPECT_EQ(Int32At(file, at), 0) << i;
    const int32_t key = Int32At(file, at + 5);
    if (i == 0 || i == 12) {
      EXPECT_EQ(key, -1) << i;
    }
    EXPECT_LT(key, i) << i;
  }
  EXPECT_EQ(Int32At(file, static_cast<size_t>(kQorDataStart + table[1]) + 5), 0);
  // Opening it for its audio finds no audio.
  CQorFileDataManager reader;
  EXPECT_EQ(reader.Open(path), 1);
  BYTE* pcm = nullptr;
  int bytes = 0;
  int64_t info = 0;
  EXPECT_EQ(reader.ReadAudioPcm(1, -1, 0, 1000, &pcm, &bytes, &info), -1);
}

TEST_F(RecordingWriterTest, CaptureTimesAreStampedInThePlaceAndColourOfTheSettings) {
  const CString path = Path("stamped.dqv");
  TimestampOverlaySettings stamp = QorZeroRecord<TimestampOverlaySettings>();
  stamp.left = 0;
  stamp.top = 0;
  stamp.width = 100;
  // The height is a percentage of the picture: 30 on 240 rows gives 240 * 30 / 100 = 72, the bound
  // of the pixel loops below.
  stamp.height = 30;
  stamp.colour = RGB(255, 0, 0);
  // Wide enough for the time text on one line of the stamp's 32-pixel font.
  const int w = 480, h = 240;
  std::vector<QorPicture> frames;
  for (int i = 0; i < 4; ++i) frames.push_back(ScreenFrame(w, h, i));
  CQorFileDataManager m;
  m.recordSettings = MakeSettings(path, w, h, 5.0f);
  m.recordSettings.timestampFlag = 1;
  m.timestampOverlay = &stamp;
  // Stored capture times are whole seconds, so taking the clock before and after the recording,
  // with both ends allowed, brackets them even when a second passes midway.
  const int32_t before = static_cast<int32_t>(std::time(nullptr));
  ASSERT_EQ(m.BeginRecording(), 1);
  ASSERT_NO_FATAL_FAILURE(WriteAll(m, frames));
  ASSERT_EQ(m.Close(), 1);
  const int32_t after = static_cast<int32_t>(std::time(nullptr));

  CQorDecoder d;
  d.path = path;
  d.PrepareOpen();
  ASSERT_EQ(d.Open(), 1);
  EXPECT_EQ(d.stamp.width, 100);
  EXPECT_EQ(d.stamp.colour, static_cast<int32_t>(RGB(255, 0, 0)));
  const std::vector<BYTE> file = ReadFile(path);
  for (int i = 0; i < 4; ++i) {
    const int32_t time = Int32At(file, static_cast<size_t>(kQorDataStart + d.GetFrameTable()[static_cast<size_t>(i)]));
    EXPECT_GE(time, before);
    EXPECT_LE(time, after);
  }
  // The decoded frames carry the stamp: red text in the top part, the picture unchanged below.
  const std::vector<QorPicture> decoded = DecodeAll(path);
  ASSERT_EQ(decoded.size(), 4u);
  int red = 0;
  for (int y = 0; y < h * 30 / 100; ++y)
    for (int x = 0; x < w; ++x) {
      const BYTE* p = decoded[0].Pixel(x, y);
      // Bytes are blue, green, red. The generated picture has no pixel that passes: its background
      // red is 90, the rectangles have red 30, and the white cursor fails the green and blue
      // limits. What is counted comes from the stamp.
      red += p[2] > 200 && p[1] < 60 && p[0] < 60 ? 1 : 0;
    }
  EXPECT_GT(red, 20) << "the capture time is drawn";
  for (int y = h * 30 / 100 + 4; y < h; ++y)
    for (int x = 0; x < w; ++x)
      ASSERT_EQ(std::memcmp(decoded[0].Pixel(x, y), frames[0].Pixel(x, y), 3), 0) << x << "," << y;
}

TEST_F(RecordingWriterTest, QueuedCursorSamplesAndClicksGoWithTheFrames) {
  const CString path = Path("cursor.dqz");
  CQorFileDataManager m;
  m.recordSettings = MakeSettings(path, W, H, 10.0f);
  m.recordSettings.cursorOption = 1;
  m.recordSettings.cursorImageOption = 1;
  ASSERT_EQ(m.BeginRecording(), 1);
  const int32_t sample[4] = {2, 500, 250, 1};
  // Both are queued before any frame and go with the next one written, frame 0. They serve one
  // frame only, so frame 1 must come out with no cursor and the click value 255.
  m.QueueCursor(sample);
  m.QueueClick(3);
  ASSERT_NO_FATAL_FAILURE(WriteAll(m, Frames(0, 2)));
  ASSERT_EQ(m.Close(), 1);

  CQorDecoder d;
  d.path = path;
  d.PrepareOpen();
  ASSERT_EQ(d.Open(), 1);
  EXPECT_EQ(d.video.cursorFlag, 1);
  EXPECT_EQ(d.video.cursorImageFlag, 1);
  ASSERT_EQ(d.GetFrameCount(), 2);
  std::unique_ptr<QorPicture> p;
  ASSERT_EQ(d.Seek(0, 1), 0);
  d.GetFrame(0, &p, 0);
  // These fields describe the frame fetched last, so they are checked before the next Seek and
  // GetFrame.
  EXPECT_EQ(d.lastTail16[0] & 0xFF, 2);
  EXPECT_EQ(d.lastTail16[1], 500);
  EXPECT_EQ(d.lastTail16[2], 250);
  EXPECT_EQ(d.lastTail16[3] & 0xFF, 1);
  EXPECT_EQ(d.lastTail1, 3);
  ASSERT_EQ(d.Seek(1, 1), 0);
  d.GetFrame(0, &p, 0);
  EXPECT_EQ(d.lastTail16[1], 0) << "nothing queued: no cursor";
  EXPECT_EQ(d.lastTail1, 255);
  CArray<QorImage> a, b;
  CArray<RecordingCursor> records;
  EXPECT_EQ(LoadCursorTrack(path, Path("t.dat"), &a, &b, &records), 1);
  EXPECT_EQ(records.GetSize(), 1);
}

TEST_F(RecordingWriterTest, AFinishedRecordingIsContinued) {
  const CString path = Path("continued.dqz");
  const std::vector<QorPicture> first = Frames(0, 5), second = Frames(40, 3);
  TimestampOverlaySettings stamp = QorZeroRecord<TimestampOverlaySettings>();
  stamp.colour = 0x123456;
  {
    CQorFileDataManager m;
    m.recordSettings = MakeSettings(path, W, H, 10.0f);
    m.timestampOverlay = &stamp;
    ASSERT_EQ(m.BeginRecording(), 1);
    ASSERT_NO_FATAL_FAILURE(WriteAll(m, first));
  }  // finished when the manager goes
  // Read after the first manager is gone, since the file is complete only then. appendToFile
  // carries this length, and BeginRecording refuses a file of another size, as the next test
  // shows.
  const int64_t size = static_cast<int64_t>(ReadFile(path).size());
  CQorFileDataManager m;
  // No timestampOverlay is set here, so the stamp colour checked at the end can only come from
  // what the first manager wrote.
  m.recordSettings = MakeSettings(path, W, H, 10.0f);
  m.recordSettings.appendToFile = static_cast<int>(size);
  ASSERT_EQ(m.BeginRecording(), 1);
  EXPECT_EQ(m.GetWrittenFrameCount(), 5);
  ASSERT_NO_FATAL_FAILURE(WriteAll(m, second));
  ASSERT_EQ(m.Close(), 1);

  std::vector<QorPicture> all = first;
  all.insert(all.end(), second.begin(), second.end());
  const std::vector<QorPicture> decoded = DecodeAll(path);
  ASSERT_EQ(decoded.size(), all.size());
  for (size_t i = 0; i < all.size(); ++i) EXPECT_TRUE(decoded[i] == all[i]) << "frame " << i;
  CQorDecoder d;
  d.path = path;
  d.PrepareOpen();
  ASSERT_EQ(d.Open(), 1);
  // 5 + 3 = 8 frames at 10 per second give 800 ms.
  EXPECT_EQ(d.video.durationMs, 800);
  EXPECT_EQ(d.stamp.colour, 0x123456) << "the settings section is kept";
}

TEST_F(RecordingWriterTest, WhatCannotBeContinuedIsLeftAsItWas) {
  const CString plain = Path("plain.dqz"), withSound = Path("sound.dqz");
  ASSERT_EQ(WriteRecording(plain, Frames(0, 3), 10.0f), 1);
  ASSERT_EQ(WriteRecording(withSound, Frames(0, 3), 10.0f, 1.0), 1);
  const std::vector<BYTE> plainBytes = ReadFile(plain), soundBytes = ReadFile(withSound);
  // Apart from the missing file, each case departs from a valid continuation in one point, so a
  // refusal can be traced to it.
  struct Case {
    const char* name;
    CString path;
    int size, width;
  } cases[] = {
      {"another size than the file's", plain, static_cast<int>(plainBytes.size()) + 1, W},
      {"another picture size", plain, static_cast<int>(plainBytes.size()), W + 8},
      {"a recording with sound", withSound, static_cast<int>(soundBytes.size()), W},
      {"a missing file", Path("missing.dqz"), 5000, W},
  };
  for (const Case& c : cases) {
    CQorFileDataManager m;
    m.recordSettings = MakeSettings(c.path, c.width, H, 10.0f);
    m.recordSettings.appendToFile = c.size;
    // After a refusal WriteFrame returns 0 but still takes the bitmap, so the caller has nothing
    // to free, and Close returns 1 with nothing to finish.
    EXPECT_EQ(m.BeginRecording(), 0) << c.name;
    HBITMAP b = QorPictureToBitmap(ScreenFrame(c.width, H, 0));
    EXPECT_EQ(m.WriteFrame(&b), 0) << c.name;
    EXPECT_EQ(b, nullptr);
    EXPECT_EQ(m.Close(), 1);
  }
  EXPECT_EQ(ReadFile(plain), plainBytes);
  EXPECT_EQ(ReadFile(withSound), soundBytes);
  EXPECT_FALSE(CFileManager::FileExists(Path("missing.dqz")));
  // No path or no picture size: nothing begins.
  CQorFileDataManager m;
  EXPECT_EQ(m.BeginRecording(), 0);
  m.recordSettings = MakeSettings(Path("zero.dqz"), 0, H, 10.0f);
  EXPECT_EQ(m.BeginRecording(), 0);
  EXPECT_FALSE(CFileManager::FileExists(Path("zero.dqz.saving")));
}

TEST(QorRecordEvent, TheLibraryKeepsTheEventByName) {
  ASSERT_NE(QorRecordEvent(), nullptr);
  EXPECT_EQ(WaitForSingleObject(QorRecordEvent(), 0), static_cast<DWORD>(WAIT_TIMEOUT)) << "not signalled";
  // Creating an event under a name in use gives a handle to the existing object and sets
  // ERROR_ALREADY_EXISTS, which is read before another Windows call can replace it.
  HANDLE again = CreateEventA(nullptr, FALSE, FALSE, "QorRecord");
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  // Auto-reset: one wait takes a signal.
  SetEvent(again);
  // The signal was set through the second handle and is seen through the library's, so both refer
  // to one object. This wait consumes it and the next one times out.
  EXPECT_EQ(WaitForSingleObject(QorRecordEvent(), 0), static_cast<DWORD>(WAIT_OBJECT_0));
  EXPECT_EQ(WaitForSingleObject(QorRecordEvent(), 0), static_cast<DWORD>(WAIT_TIMEOUT));
  CloseHandle(again);
}

}  // namespace
}  // namespace qortest
