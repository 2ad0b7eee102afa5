// A picture read reduced to the size it is kept at (Bitmap::FromFileReduced): a JPEG is decoded at
// 1/2, 1/4 or 1/8 of each side, the most that still leaves it as large as it shows fitted into the
// box, with the box laid the other way for a photo turned a quarter; other formats, and a box with
// a side of 0, read the picture whole. Damaged files fail with a status, as FromFile's do.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "Helpers.h"
#include "platform/gdiplus/MemStream.h"
#include "tests/support/ExifPhoto.h"
#include "tests/support/Quarters.h"

using namespace Gdiplus;

namespace {

constexpr int kW = 640, kH = 480;

std::string QuarterFile(const wchar_t* mime) { return gptest::QuarterFile(mime, kW, kH); }

std::unique_ptr<Bitmap> ReadReduced(const gptest::TempDir& dir, const std::string& bytes, UINT width, UINT height) {
  std::ofstream(dir.File("picture"), std::ios::binary | std::ios::trunc) << bytes;
  return std::unique_ptr<Bitmap>(Bitmap::FromFileReduced(dir.WFile("picture").c_str(), width, height));
}

const std::vector<uint32_t> kStored = {quarters::kRed, quarters::kGreen, quarters::kBlue, quarters::kWhite};

}  // namespace

TEST(ReducedRead, AJpegIsDecodedAsSmallAsItIsKept) {
  gptest::TempDir dir;
  const struct {
    int orientation;
    UINT boxW, boxH;    // the box of the picture as shown
    INT width, height;  // the picture read, as stored
  } cases[] = {
      {1, 0, 0, 640, 480},        // no box: whole
      {1, 640, 0, 640, 480},      // a box with a side of 0: whole
      {1, 1920, 1080, 640, 480},  // it fits: whole
      {1, 640, 480, 640, 480},    // just fits
      {1, 639, 480, 640, 480},    // shown a pixel smaller: a half would be too small
      {1, 320, 240, 320, 240},    // a half
      {1, 319, 239, 320, 240},    // a little below a half, still a half
      {1, 160, 120, 160, 120},    // a quarter
      {1, 100, 100, 160, 120},    // fitted 100 x 75: a quarter covers it, an eighth does not
      {1, 60, 60, 80, 60},        // an eighth
      {1, 1, 1, 80, 60},          // never below an eighth
      {1, 480, 160, 320, 240},    // fitted 213 x 160: a half
      // Turned a quarter, the photo is shown 480 x 640: the box lies the other way on it.
      {6, 480, 160, 160, 120},  // fitted 120 x 160: a quarter
      {8, 480, 160, 160, 120},
      {5, 240, 320, 320, 240},  // fitted 240 x 320: a half
      {6, 640, 480, 640, 480},  // fitted 360 x 480: a half would be too small
      {3, 480, 160, 320, 240},  // turned half round: as stored
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("orientation " + std::to_string(c.orientation) + ", box " + std::to_string(c.boxW) + " x " +
                 std::to_string(c.boxH));
    const std::string bytes = exifphoto::JpegWithOrientation(QuarterFile(L"image/jpeg"), c.orientation);
    std::unique_ptr<Bitmap> b = ReadReduced(dir, bytes, c.boxW, c.boxH);
    ASSERT_TRUE(b && b->GetLastStatus() == Ok);
    EXPECT_EQ(static_cast<INT>(b->GetWidth()), c.width);
    EXPECT_EQ(static_cast<INT>(b->GetHeight()), c.height);
    // As stored, with the entry that says how it is shown.
    EXPECT_EQ(quarters::Quarters(b.get()), kStored);
    const UINT size = b->GetPropertyItemSize(PropertyTagOrientation);
    ASSERT_EQ(size, sizeof(PropertyItem) + sizeof(WORD));
    std::vector<uint64_t> buffer(8);
    auto* item = reinterpret_cast<PropertyItem*>(buffer.data());
    ASSERT_EQ(b->GetPropertyItem(PropertyTagOrientation, size, item), Ok);
    EXPECT_EQ(*static_cast<const WORD*>(item->value), c.orientation);
    EXPECT_EQ(b->GetPixelFormat(), PixelFormat24bppRGB);
  }
}

TEST(ReducedRead, OtherFormatsAreReadWhole) {
  gptest::TempDir dir;
  for (const wchar_t* mime : {L"image/png", L"image/bmp", L"image/tiff", L"image/gif"}) {
    std::unique_ptr<Bitmap> b = ReadReduced(dir, QuarterFile(mime), 80, 60);
    ASSERT_TRUE(b && b->GetLastStatus() == Ok);
    EXPECT_EQ(b->GetWidth(), UINT(kW));
    EXPECT_EQ(b->GetHeight(), UINT(kH));
    EXPECT_EQ(quarters::Quarters(b.get()), kStored);
  }
}

// Missing, cut, damaged, empty and oversized pictures fail with a status and no picture, whatever
// the box.
TEST(ReducedRead, BadFilesFailWithAStatus) {
  gptest::TempDir dir;
  std::unique_ptr<Bitmap> missing(Bitmap::FromFileReduced(dir.WFile("none.jpg").c_str(), 80, 60));
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing->GetLastStatus(), FileNotFound);
  EXPECT_EQ(missing->GetWidth(), 0u);
  std::unique_ptr<Bitmap> unnamed(Bitmap::FromFileReduced(nullptr, 80, 60));
  ASSERT_TRUE(unnamed);
  EXPECT_EQ(unnamed->GetLastStatus(), InvalidParameter);

  const std::string jpeg = exifphoto::JpegWithOrientation(QuarterFile(L"image/jpeg"), 6);
  // The frame header (SOF0): its height and width follow the marker, length and precision.
  const size_t frame = jpeg.find("\xFF\xC0");
  ASSERT_NE(frame, std::string::npos);
  auto withSize = [&](int width, int height) {
    std::string b = jpeg;
    b[frame + 5] = char(height >> 8), b[frame + 6] = char(height & 0xFF);
    b[frame + 7] = char(width >> 8), b[frame + 8] = char(width & 0xFF);
    return b;
  };
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"cut in its header", jpeg.substr(0, frame + 4)},
      {"no picture after its headers", jpeg.substr(0, jpeg.find("\xFF\xDA"))},
      {"zero wide", withSize(0, kH)},
      {"zero high", withSize(kW, 0)},
      {"claiming 65000 x 65000", withSize(65000, 65000)},
      {"not a picture", std::string("\xFF\xD8\xFF\xE0") + " and then text"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (UINT box : {0u, 80u, 1000u}) {
      std::unique_ptr<Bitmap> b = ReadReduced(dir, c.bytes, box, box);
      ASSERT_TRUE(b);
      EXPECT_NE(b->GetLastStatus(), Ok) << box;
      EXPECT_EQ(b->GetWidth(), 0u);
    }
  }
}
