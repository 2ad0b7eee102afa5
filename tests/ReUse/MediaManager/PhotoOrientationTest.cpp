// Photos whose file says how they are turned to be shown (a phone stores a picture taken upright
// lying down, with an EXIF orientation entry): their picture as any photo viewer shows it, as wide
// and as high as it is shown, whichever way the file is read, for every entry and every picture
// format that carries one.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "MediaFixtures.h"
#include "ReUse/MediaManager/MediaKind.h"
#include "platform/gdiplus/gdiplus.h"
#include "tests/support/ExifPhoto.h"
#include "tests/support/Quarters.h"
#include "tests/support/TempFolder.h"

namespace {

using namespace quarters;
using BitmapPtr = std::unique_ptr<Gdiplus::Bitmap>;

constexpr int kStoredW = 96, kStoredH = 64;

// The quarters of the stored picture (red, green / blue, white) as each entry shows them.
const std::vector<uint32_t> kShown[9] = {
    {},
    {kRed, kGreen, kBlue, kWhite},  // 1 as stored
    {kGreen, kRed, kWhite, kBlue},  // 2 mirrored left to right
    {kWhite, kBlue, kGreen, kRed},  // 3 turned half round
    {kBlue, kWhite, kRed, kGreen},  // 4 mirrored top to bottom
    {kRed, kBlue, kGreen, kWhite},  // 5 transposed
    {kBlue, kRed, kWhite, kGreen},  // 6 a quarter clockwise: the phone held upright
    {kWhite, kGreen, kBlue, kRed},  // 7 transverse
    {kGreen, kWhite, kRed, kBlue},  // 8 a quarter counterclockwise
};

enum Format { kJpeg, kJpegBigEndian, kWebp, kPng, kTiff };
const char* const kFormatNames[] = {"Jpeg", "JpegBigEndian", "Webp", "Png", "Tiff"};

// The stored pictures, made once: by the FFmpeg program as cameras and other programs write them
// (JPEG, WebP, PNG), TIFF by the picture codecs (whose files carry the orientation entry to set).
class PhotoOrientationTest : public ::testing::TestWithParam<std::tuple<Format, int>> {
 protected:
  static void SetUpTestSuite() {
    LoadMediaLibraries(ToolFolder());
    s_dir = new TempFolder;
    const std::string quarters =
        "color=c=red:s=96x64,drawbox=x=48:y=0:w=48:h=32:color=lime:t=fill,drawbox=x=0:y=32:w=48:h=32:color=blue:t="
        "fill,drawbox=x=48:y=32:w=48:h=32:color=white:t=fill";
    const struct {
      const char* name;
      std::vector<std::string> codec;
    } made[] = {{"stored.jpg", {"-pix_fmt", "yuvj420p"}}, {"stored.webp", {"-c:v", "libwebp"}}, {"stored.png", {}}};
    for (const auto& m : made) {
      std::vector<std::string> args{"-f", "lavfi", "-i", quarters, "-frames:v", "1"};
      args.insert(args.end(), m.codec.begin(), m.codec.end());
      ASSERT_TRUE(MakeMedia(s_dir->path(), args, *s_dir / m.name)) << m.name;
    }
    BitmapPtr stored(Gdiplus::Bitmap::FromFile(CString((*s_dir / "stored.png").c_str()).ToWide().c_str()));
    ASSERT_TRUE(stored && stored->GetLastStatus() == Gdiplus::Ok);
    const CLSID tiff = {0x557cf405, 0x1a04, 0x11d3, {0x9a, 0x73, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e}};
    ASSERT_EQ(stored->Save(CString((*s_dir / "stored.tif").c_str()).ToWide().c_str(), &tiff), Gdiplus::Ok);
  }
  static void TearDownTestSuite() {
    delete s_dir;
    s_dir = nullptr;
  }

  // The photo of the case: the stored picture with the entry, as its format carries it.
  std::string Photo(Format format, int orientation) {
    auto stored = [](const char* name) { return TempFolder::Read(*s_dir / name); };
    std::string bytes, name;
    switch (format) {
      case kJpeg:
      case kJpegBigEndian:
        bytes = exifphoto::JpegWithOrientation(stored("stored.jpg"), orientation, format == kJpegBigEndian);
        name = "photo.jpg";
        break;
      case kWebp:
        bytes = exifphoto::WebpWithOrientation(stored("stored.webp"), kStoredW, kStoredH, orientation);
        name = "photo.webp";
        break;
      case kPng:
        bytes = exifphoto::PngWithOrientation(stored("stored.png"), orientation);
        name = "photo.png";
        break;
      case kTiff:
        bytes = exifphoto::TiffWithOrientation(stored("stored.tif"), orientation);
        name = "photo.tif";
        break;
    }
    EXPECT_FALSE(bytes.empty());
    return dir.Write(name, bytes);
  }

  static TempFolder* s_dir;
  TempFolder dir;
};
TempFolder* PhotoOrientationTest::s_dir = nullptr;

TEST_P(PhotoOrientationTest, ThePhotoIsShownAsItsFileSays) {
  const auto [format, orientation] = GetParam();
  const std::string path = Photo(format, orientation);
  const bool sideways = orientation >= 5;
  const int shownW = sideways ? kStoredH : kStoredW, shownH = sideways ? kStoredW : kStoredH;

  // As a still clip, the clip bin and the properties box read it.
  BitmapPtr picture(LoadPictureFile(path.c_str()));
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->GetLastStatus(), Gdiplus::Ok);  // what callers test a picture by
  EXPECT_EQ(static_cast<int>(picture->GetWidth()), shownW);
  EXPECT_EQ(static_cast<int>(picture->GetHeight()), shownH);
  EXPECT_EQ(Quarters(picture.get()), kShown[orientation]);

  // Through the media libraries, whose decoders hand the entry over with the picture (JPEG as a
  // display matrix, WebP among the picture's facts): frames, thumbnails and the size.
  if (format == kPng || format == kTiff) return;
  BitmapPtr first(GetPictureAtTime(path.c_str(), 0));
  ASSERT_TRUE(first);
  EXPECT_EQ(static_cast<int>(first->GetWidth()), shownW);
  EXPECT_EQ(static_cast<int>(first->GetHeight()), shownH);
  EXPECT_EQ(Quarters(first.get()), kShown[orientation]);
  BitmapPtr frame(GetFrameAtTime(path.c_str(), nullptr, 0, 0));
  ASSERT_TRUE(frame);
  EXPECT_EQ(static_cast<int>(frame->GetWidth()), shownW);
  EXPECT_EQ(Quarters(frame.get()), kShown[orientation]);
  BitmapPtr thumbnail(GetThumbnailAtTime(path.c_str(), 0, 0));
  ASSERT_TRUE(thumbnail);
  EXPECT_EQ(thumbnail->GetWidth(), 60u);
  EXPECT_EQ(Quarters(thumbnail.get()), kShown[orientation]);
  MediaClipInfo clip;
  CArray<AudioStreamInfo> audio;
  CArray<VideoStreamInfo> video;
  GetMediaInfo(path.c_str(), &clip, &audio, &video);
  ASSERT_EQ(video.GetSize(), 1);
  EXPECT_EQ(video[0].width, shownW);
  EXPECT_EQ(video[0].height, shownH);
}

// Kept within a bound, as a list of files keeps its pictures: the photo is read reduced where its
// codec can (a JPEG to a quarter here), then turned and reduced in one copy to the size it shows
// within the bound, upright as any photo viewer shows it. Within a bound it fits, it keeps its size.
TEST_P(PhotoOrientationTest, WithinABoundThePhotoIsKeptReducedAndShownAsItsFileSays) {
  const auto [format, orientation] = GetParam();
  const std::string path = Photo(format, orientation);
  const bool sideways = orientation >= 5;
  // 96 x 64 fitted within 20 x 20.
  const int keptW = sideways ? 13 : 20, keptH = sideways ? 20 : 13;
  BitmapPtr kept(LoadPictureFile(path.c_str(), 20, 20));
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->GetLastStatus(), Gdiplus::Ok);
  EXPECT_EQ(static_cast<int>(kept->GetWidth()), keptW);
  EXPECT_EQ(static_cast<int>(kept->GetHeight()), keptH);
  EXPECT_EQ(Quarters(kept.get()), kShown[orientation]);
  BitmapPtr whole(LoadPictureFile(path.c_str(), 1920, 1080));
  ASSERT_TRUE(whole);
  EXPECT_EQ(static_cast<int>(whole->GetWidth()), sideways ? kStoredH : kStoredW);
  EXPECT_EQ(static_cast<int>(whole->GetHeight()), sideways ? kStoredW : kStoredH);
  EXPECT_EQ(Quarters(whole.get()), kShown[orientation]);
}

// Pictures without an entry (as most programs write them) load as they are stored, and as pictures
// that read well: a caller tests the loaded picture's status.
TEST_F(PhotoOrientationTest, APictureWithoutAnEntryLoadsAsStored) {
  for (const char* name : {"stored.jpg", "stored.png", "stored.webp"}) {
    SCOPED_TRACE(name);
    BitmapPtr picture(LoadPictureFile((*s_dir / name).c_str()));
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->GetLastStatus(), Gdiplus::Ok);
    EXPECT_EQ(static_cast<int>(picture->GetWidth()), kStoredW);
    EXPECT_EQ(static_cast<int>(picture->GetHeight()), kStoredH);
    EXPECT_EQ(Quarters(picture.get()), kShown[1]);
  }
}

INSTANTIATE_TEST_SUITE_P(Entries, PhotoOrientationTest,
                         ::testing::Combine(::testing::Values(kJpeg, kJpegBigEndian, kWebp, kPng, kTiff),
                                            ::testing::Range(1, 9)),
                         [](const ::testing::TestParamInfo<std::tuple<Format, int>>& info) {
                           return std::string(kFormatNames[std::get<0>(info.param)]) + "Orientation" +
                                  std::to_string(std::get<1>(info.param));
                         });

}  // namespace
