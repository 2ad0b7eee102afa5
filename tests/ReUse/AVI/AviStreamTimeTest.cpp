// Sample numbers and times of AVI streams, also for a damaged header whose scale takes the time
// far past what a LONG holds.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

#include "AviTestSupport.h"
#include "tests/support/TempFolder.h"

namespace {

// A file of five frames at 25 frames per second.
std::string WriteFrames(const TempFolder& dir) {
  const std::string path = dir / "frames.avi";
  AviWriter* writer = OpenAviWriter(path.c_str(), 40, nullptr);
  HBITMAP dib = MakeDib(8, 6, 24, 1);
  for (int i = 0; i < 5; ++i) AddAviWriterFrame(writer, dib);
  DeleteObject(dib);
  CloseAviWriter(writer);
  return path;
}

struct OpenStream {
  explicit OpenStream(const std::string& path) {
    AVIFileInit();
    if (AVIFileOpen(&file, path.c_str(), OF_READ, nullptr) == AVIERR_OK)
      AVIFileGetStream(file, &stream, streamtypeVIDEO, 0);
  }
  ~OpenStream() {
    if (stream) AVIStreamRelease(stream);
    if (file) AVIFileRelease(file);
    AVIFileExit();
  }
  PAVIFILE file = nullptr;
  PAVISTREAM stream = nullptr;
};

}  // namespace

TEST(AviStreamTimeTest, SamplesAndMillisecondsConvertBothWays) {
  TempFolder dir;
  OpenStream s(WriteFrames(dir));
  ASSERT_NE(s.stream, nullptr);
  EXPECT_EQ(AVIStreamLength(s.stream), 5);
  EXPECT_EQ(AVIStreamSampleToTime(s.stream, 5), 200);
  EXPECT_EQ(AVIStreamTimeToSample(s.stream, 200), 5);
  EXPECT_EQ(AVIStreamTimeToSample(s.stream, INT_MAX), INT_MAX / 40);
}

TEST(AviStreamTimeTest, AHugeScaleGivesTheFarthestTimeInsteadOfOverflowing) {
  TempFolder dir;
  std::string bytes = TempFolder::Read(WriteFrames(dir));
  const size_t strh = bytes.find("strh");
  ASSERT_NE(strh, std::string::npos);
  const uint32_t scale = 0xFFFFFFFFu;
  std::memcpy(&bytes[strh + 8 + 20], &scale, 4);  // dwScale of the stream header
  OpenStream s(dir.Write("damaged.avi", bytes));
  ASSERT_NE(s.stream, nullptr);
  EXPECT_EQ(AVIStreamSampleToTime(s.stream, INT_MAX), INT_MAX);
  EXPECT_EQ(AVIStreamSampleToTime(s.stream, -INT_MAX), INT_MIN);
  EXPECT_EQ(AVIStreamSampleToTime(s.stream, 0), 0);
}
