// The first picture of a video past the point sought (its start, or a time in it), as the clip bin,
// Lumivo's list, thumbnails, the frame calls and a clip's own reader take it: a picture that never
// comes is looked for over a bounded stretch of the file only, while pictures that come late (after
// a long run of black ones, deep in a long group of pictures, of a 4K file) still come.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "MediaFixtures.h"
#include "ReUse/HulFFMpeg/MediaReader.h"
#include "platform/gdiplus/gdiplus.h"
#include "tests/support/ProcessReads.h"
#include "tests/support/TempFolder.h"

namespace {

class FirstPictureTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { LoadMediaLibraries(ToolFolder()); }
  TempFolder dir;
};

// The picture a clip's reader gives first from `timeMs`, as the timeline's decoder of a clip takes
// it (the libraries' own choice of decoder threads, no black picture passed over).
Gdiplus::Bitmap* ClipReaderPicture(const std::string& path, int64_t timeMs, int64_t* pictureMs = nullptr) {
  CMediaReader reader;
  reader.Init("");
  if (!reader.Open(path.c_str())) return nullptr;
  reader.Seek(static_cast<double>(timeMs));
  Gdiplus::Bitmap* picture = nullptr;
  reader.GetFrame(std::max(reader.FirstVideoStream(), 0), &picture, nullptr);
  if (pictureMs) *pictureMs = reader.GetFrameTime();
  reader.Close();
  return picture;
}

struct Road {
  const char* name;
  std::function<Gdiplus::Bitmap*(const std::string& path)> take;
};

const Road kRoads[] = {
    {"the clip bin's picture", [](const std::string& p) { return GetShownPictureAtTime(p.c_str(), 0); }},
    {"a list's picture within the screen",
     [](const std::string& p) { return GetShownPictureAtTime(p.c_str(), 0, 1920, 1080); }},
    {"the first picture", [](const std::string& p) { return GetPictureAtTime(p.c_str(), 0); }},
    {"a thumbnail", [](const std::string& p) { return GetThumbnailAtTime(p.c_str(), 0, 0); }},
    {"the frame at the start", [](const std::string& p) { return GetFrameAtTime(p.c_str(), nullptr, 0, 0); }},
    {"the frame a minute in", [](const std::string& p) { return GetFrameAtTime(p.c_str(), nullptr, 0, 60000); }},
    {"a clip's reader at its start", [](const std::string& p) { return ClipReaderPicture(p, 0); }},
    {"a clip's reader a minute in", [](const std::string& p) { return ClipReaderPicture(p, 60000); }},
};

// A video whose pictures never decode (a damaged recording, its picture bytes gone; four minutes,
// 6000 pictures) gives no first picture on any road, as a file that cannot be read, and the look
// for it reads a bounded stretch of the file past the point sought, not the file to its end: so
// the clip bin, Lumivo's list and a clip dropped on the timeline come at once, however long the
// file.
TEST_F(FirstPictureTest, AVideoWhosePicturesNeverDecodeGivesNoneFromABoundedRead) {
  for (const BlankPicturesCase& c : kBlankPicturesCases) {
    SCOPED_TRACE(c.name);
    const std::string path = MakeAviWithBlankPictures(dir.path(), c.name, c.codec, 128, 96, 25, 240, 3);
    ASSERT_FALSE(path.empty()) << "the damaged file was not made, or a picture of it decodes";
    const int64_t size = static_cast<int64_t>(std::filesystem::file_size(path));
    for (const Road& road : kRoads) {
      SCOPED_TRACE(road.name);
      const int64_t before = BytesReadSoFar();
      ASSERT_GE(before, 0);
      std::unique_ptr<Gdiplus::Bitmap> picture(road.take(path));
      const int64_t read = BytesReadSoFar() - before;
      EXPECT_EQ(picture, nullptr);
      EXPECT_LT(read, size / 3) << "the look for the picture read " << read << " bytes of " << size;
    }
  }
}

// Whether the middle of the picture is the colour (each of red, green and blue within a few levels).
bool MiddleIs(Gdiplus::Bitmap* picture, uint32_t rgb) {
  Gdiplus::Color colour;
  if (!picture || picture->GetPixel(picture->GetWidth() / 2, picture->GetHeight() / 2, &colour) != Gdiplus::Ok)
    return false;
  const int want[] = {int(rgb >> 16 & 0xFF), int(rgb >> 8 & 0xFF), int(rgb & 0xFF)};
  const int got[] = {colour.GetR(), colour.GetG(), colour.GetB()};
  for (int i = 0; i < 3; ++i)
    if (std::abs(want[i] - got[i]) > 12) return false;
  return true;
}

// Pictures that come out long past the point sought still come, however far the bound of the look
// for a picture that never comes: the first that is not black after a minute of black ones (1500
// pictures), the picture 100 s into a group of pictures that one key picture starts (the 2500
// before it decoded on the way), and the first picture of a 4K HEVC file through a clip's reader,
// whose decoder holds pictures back on its threads.
TEST_F(FirstPictureTest, PicturesLongPastThePointSoughtStillCome) {
  constexpr uint32_t kBlue = 0x2060C0;
  const std::string black = dir / "black minute.avi";
  ASSERT_TRUE(MakeMedia(dir.path(),
                        {"-f", "lavfi", "-i", "color=c=black:size=64x48:rate=25:duration=60", "-f", "lavfi", "-i",
                         "color=c=0x2060C0:size=64x48:rate=25:duration=2", "-filter_complex",
                         "[0][1]concat=n=2:v=1:a=0", "-vcodec", "mpeg4", "-q:v", "2"},
                        black));
  for (const Road& road : {kRoads[0], kRoads[1], kRoads[2], kRoads[4]}) {
    std::unique_ptr<Gdiplus::Bitmap> picture(road.take(black));
    EXPECT_TRUE(MiddleIs(picture.get(), kBlue)) << road.name;
  }

  const std::string group = dir / "one group.avi";
  ASSERT_TRUE(MakeMedia(dir.path(),
                        {"-f", "lavfi", "-i", "testsrc=size=64x48:rate=25:duration=120", "-vcodec", "mpeg4", "-g",
                         "3000", "-strict", "experimental", "-bf", "0", "-q:v", "2"},
                        group));
  int64_t pictureMs = -1;
  std::unique_ptr<Gdiplus::Bitmap> deep(ClipReaderPicture(group, 100000, &pictureMs));
  ASSERT_NE(deep, nullptr) << "the picture 100 s into the group of pictures";
  EXPECT_NEAR(static_cast<double>(pictureMs), 100000, 40);
  std::unique_ptr<Gdiplus::Bitmap> frame(GetFrameAtTime(group.c_str(), nullptr, 0, 100000));
  EXPECT_NE(frame, nullptr) << "the frame 100 s into the group of pictures";

  const std::string hevc = dir / "4k.mp4";
  ASSERT_TRUE(MakeMedia(dir.path(),
                        {"-f", "lavfi", "-i", "testsrc=size=3840x2160:rate=30:duration=0.6", "-c:v", "libx265",
                         "-preset", "ultrafast", "-pix_fmt", "yuv420p"},
                        hevc));
  std::unique_ptr<Gdiplus::Bitmap> first(ClipReaderPicture(hevc, 0));
  ASSERT_NE(first, nullptr) << "the 4K HEVC file's first picture";
  EXPECT_EQ(first->GetWidth(), 3840u);
  EXPECT_EQ(first->GetHeight(), 2160u);
}

}  // namespace
