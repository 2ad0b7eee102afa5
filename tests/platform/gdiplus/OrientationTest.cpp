// A photo's orientation entry (EXIF tag 0x0112), as phones write it into JPEG files and other
// programs into PNG and TIFF files: handed over as the picture's property item, the pixels left as
// stored (GDI+ leaves turning them to the caller); damaged entries give none, and never a crash.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "Helpers.h"
#include "platform/gdiplus/MemStream.h"
#include "platform/gdiplus/detail/ExifOrientation.h"
#include "tests/support/AllocationWatch.h"
#include "tests/support/ExifPhoto.h"
#include "tests/support/Quarters.h"

using namespace Gdiplus;

using gptest::EncoderFor;

namespace {

constexpr int kW = 32, kH = 24;

std::string QuarterFile(const wchar_t* mime) { return gptest::QuarterFile(mime, kW, kH); }

std::unique_ptr<Bitmap> FromBytes(const std::string& bytes) {
  IStream* stream = SHCreateMemStream(reinterpret_cast<const BYTE*>(bytes.data()), static_cast<UINT>(bytes.size()));
  std::unique_ptr<Bitmap> bitmap(Bitmap::FromStream(stream));
  stream->Release();
  return bitmap;
}

// The orientation entry of the picture as its property item; 0 without one.
int OrientationOf(Bitmap* b) {
  const UINT size = b->GetPropertyItemSize(PropertyTagOrientation);
  if (size == 0) return 0;
  EXPECT_EQ(size, sizeof(PropertyItem) + sizeof(WORD));
  std::vector<uint64_t> buffer((size + 7) / 8);
  auto* item = reinterpret_cast<PropertyItem*>(buffer.data());
  EXPECT_EQ(b->GetPropertyItem(PropertyTagOrientation, size, item), Ok);
  EXPECT_EQ(item->id, PropertyTagOrientation);
  EXPECT_EQ(item->type, PropertyTagTypeShort);
  EXPECT_EQ(item->length, sizeof(WORD));
  return *static_cast<const WORD*>(item->value);
}

const std::vector<uint32_t> kStored = {quarters::kRed, quarters::kGreen, quarters::kBlue, quarters::kWhite};

struct Shape {
  const char* name;
  std::string (*make)(int orientation);
};

std::string Jpeg(int o) { return exifphoto::JpegWithOrientation(QuarterFile(L"image/jpeg"), o); }
std::string JpegBigEndian(int o) { return exifphoto::JpegWithOrientation(QuarterFile(L"image/jpeg"), o, true); }
std::string Png(int o) { return exifphoto::PngWithOrientation(QuarterFile(L"image/png"), o); }
std::string Tiff(int o) { return exifphoto::TiffWithOrientation(QuarterFile(L"image/tiff"), o); }

}  // namespace

// Every entry of every kind of file: the entry as the property item, the picture as stored, from a
// stream and from a file alike.
TEST(Orientation, TheEntryIsHandedOverAndThePixelsStayAsStored) {
  gptest::TempDir dir;
  const Shape shapes[] = {{"jpeg", Jpeg}, {"jpeg big-endian", JpegBigEndian}, {"png", Png}, {"tiff", Tiff}};
  for (const Shape& shape : shapes) {
    for (int o = 1; o <= 8; ++o) {
      SCOPED_TRACE(std::string(shape.name) + " " + std::to_string(o));
      const std::string bytes = shape.make(o);
      ASSERT_FALSE(bytes.empty());
      std::unique_ptr<Bitmap> fromStream = FromBytes(bytes);
      ASSERT_TRUE(fromStream && fromStream->GetLastStatus() == Ok);
      EXPECT_EQ(OrientationOf(fromStream.get()), o);
      EXPECT_EQ(fromStream->GetWidth(), UINT(kW));
      EXPECT_EQ(fromStream->GetHeight(), UINT(kH));
      EXPECT_EQ(quarters::Quarters(fromStream.get()), kStored);
      // A copy keeps the entry.
      std::unique_ptr<Image> copy(fromStream->Clone());
      ASSERT_TRUE(copy);
      EXPECT_EQ(OrientationOf(static_cast<Bitmap*>(copy.get())), o);

      std::ofstream(dir.File("photo"), std::ios::binary) << bytes;
      std::unique_ptr<Bitmap> fromFile(Bitmap::FromFile(dir.WFile("photo").c_str()));
      ASSERT_TRUE(fromFile && fromFile->GetLastStatus() == Ok);
      EXPECT_EQ(OrientationOf(fromFile.get()), o);
      EXPECT_EQ(quarters::Quarters(fromFile.get()), kStored);
    }
  }
}

TEST(Orientation, APictureWithoutAnEntryHasNoSuchProperty) {
  for (const wchar_t* mime : {L"image/jpeg", L"image/png", L"image/bmp", L"image/gif"}) {
    std::unique_ptr<Bitmap> b = FromBytes(QuarterFile(mime));
    ASSERT_TRUE(b && b->GetLastStatus() == Ok);
    EXPECT_EQ(b->GetPropertyItemSize(PropertyTagOrientation), 0u);
    EXPECT_EQ(b->GetLastStatus(), PropertyNotFound);
    PropertyItem item{};
    EXPECT_EQ(b->GetPropertyItem(PropertyTagOrientation, sizeof item + 2, &item), PropertyNotFound);
  }
  // The TIFF writer says the picture is as stored.
  std::unique_ptr<Bitmap> tiff = FromBytes(QuarterFile(L"image/tiff"));
  ASSERT_TRUE(tiff);
  EXPECT_EQ(OrientationOf(tiff.get()), 1);
  // An entry that is there, asked for with too small a buffer or under another tag.
  std::unique_ptr<Bitmap> photo = FromBytes(Jpeg(6));
  ASSERT_TRUE(photo);
  std::vector<uint64_t> buffer(8);
  auto* item = reinterpret_cast<PropertyItem*>(buffer.data());
  EXPECT_EQ(photo->GetPropertyItem(PropertyTagOrientation, sizeof(PropertyItem), item), InvalidParameter);
  EXPECT_EQ(photo->GetPropertyItem(0x010F, 64, item), PropertyNotFound);
  EXPECT_EQ(photo->GetPropertyItemSize(0x010F), 0u);
}

// A TIFF file that libtiff reads through its general interface (grey, not RGB) is read as stored
// too, whatever its entry says: that interface would otherwise turn some of them itself.
TEST(Orientation, AGreyTiffIsReadAsStoredWithItsEntry) {
  // 4 x 2 grey pixels: each row a darker left half and a lighter right half, the bottom row darker.
  const BYTE pixels[8] = {0x20, 0x20, 0x60, 0x60, 0x10, 0x10, 0x50, 0x50};
  for (int o = 1; o <= 8; ++o) {
    SCOPED_TRACE(o);
    std::string t = "II";
    exifphoto::detail::Put16(&t, 42, false);
    exifphoto::detail::Put32(&t, 8, false);
    const struct {
      uint32_t tag, type, value;
    } entries[] = {{256, 3, 4}, {257, 3, 2}, {258, 3, 8}, {259, 3, 1}, {262, 3, 1},
                   {273, 4, 0}, {274, 3, 0}, {277, 3, 1}, {278, 3, 2}, {279, 4, sizeof pixels}};
    const uint32_t n = sizeof entries / sizeof entries[0];
    const uint32_t pixelsAt = 8 + 2 + n * 12 + 4;
    exifphoto::detail::Put16(&t, n, false);
    for (const auto& e : entries) {
      exifphoto::detail::Put16(&t, e.tag, false);
      exifphoto::detail::Put16(&t, e.type, false);
      exifphoto::detail::Put32(&t, 1, false);
      const uint32_t value = e.tag == 273 ? pixelsAt : e.tag == 274 ? uint32_t(o) : e.value;
      if (e.type == 3) {
        exifphoto::detail::Put16(&t, value, false);
        exifphoto::detail::Put16(&t, 0, false);
      } else {
        exifphoto::detail::Put32(&t, value, false);
      }
    }
    exifphoto::detail::Put32(&t, 0, false);
    t.append(reinterpret_cast<const char*>(pixels), sizeof pixels);
    std::unique_ptr<Bitmap> b = FromBytes(t);
    ASSERT_TRUE(b && b->GetLastStatus() == Ok);
    EXPECT_EQ(OrientationOf(b.get()), o);
    ASSERT_EQ(b->GetWidth(), 4u);
    EXPECT_TRUE(gptest::Near(gptest::Px(*b, 0, 0), 0xFF202020));
    EXPECT_TRUE(gptest::Near(gptest::Px(*b, 3, 0), 0xFF606060));
    EXPECT_TRUE(gptest::Near(gptest::Px(*b, 0, 1), 0xFF101010));
    EXPECT_TRUE(gptest::Near(gptest::Px(*b, 3, 1), 0xFF505050));
  }
}

// Entries as damaged or odd files have them: the picture loads all the same, without an entry.
TEST(Orientation, DamagedOrOddEntriesGiveNone) {
  const std::string good = exifphoto::OrientationBlock(6);
  auto withValue = [&](int value) { return exifphoto::OrientationBlock(value); };
  // Where the orientation entry lies in the block: the third of seven entries.
  constexpr size_t kEntry = 8 + 2 + 2 * 12;
  auto patched = [&](size_t at, std::initializer_list<uint8_t> bytes) {
    std::string b = good;
    size_t i = at;
    for (uint8_t v : bytes) b[i++] = char(v);
    return b;
  };
  struct Case {
    const char* what;
    std::string block;
    int entry = 0;  // what is read of it
  } cases[] = {
      {"value 0", withValue(0)},
      {"value 9", withValue(9)},
      {"value 0xFFFF", withValue(0xFFFF)},
      {"a LONG instead of a SHORT", patched(kEntry + 2, {4, 0})},
      {"no values", patched(kEntry + 4, {0, 0, 0, 0})},
      {"no byte order", patched(0, {'X', 'Y'})},
      {"not 42", patched(2, {43, 0})},
      {"the directory past the end", patched(4, {0xF0, 0xFF, 0xFF, 0x7F})},
      {"the directory at the very end", patched(4, {uint8_t(good.size() - 1), 0, 0, 0})},
      {"no entries", patched(8, {0, 0})},
      {"empty", ""},
      // The entries the block holds are read, and no further.
      {"more entries than the block holds", patched(8, {0xFF, 0xFF}), 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Gdiplus::detail::TiffOrientation(reinterpret_cast<const BYTE*>(c.block.data()), c.block.size()), c.entry);
    // As a phone's JPEG would carry it: the picture loads, with no entry.
    const std::string jpeg = QuarterFile(L"image/jpeg");
    const std::string body = std::string("Exif\0\0", 6) + c.block;
    std::string file = jpeg.substr(0, 2) + "\xFF\xE1";
    exifphoto::detail::Put16(&file, uint32_t(body.size() + 2), true);
    file += body + jpeg.substr(2);
    std::unique_ptr<Bitmap> b = FromBytes(file);
    ASSERT_TRUE(b && b->GetLastStatus() == Ok);
    EXPECT_EQ(OrientationOf(b.get()), c.entry);
  }
  // A block cut anywhere gives the entry only when the entry itself is inside what is left.
  for (size_t cut = 0; cut <= good.size(); ++cut) {
    const std::vector<BYTE> part(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(cut));
    const WORD got = Gdiplus::detail::TiffOrientation(part.empty() ? nullptr : part.data(), part.size());
    EXPECT_EQ(got, cut >= kEntry + 12 ? 6 : 0) << cut;
  }
  // The mark of an EXIF segment, and a PNG whose chunks run past its end.
  const std::string segment = std::string("Exif\0\0", 6) + good;
  EXPECT_EQ(Gdiplus::detail::ExifSegmentOrientation(reinterpret_cast<const BYTE*>(segment.data()), segment.size()), 6);
  EXPECT_EQ(Gdiplus::detail::ExifSegmentOrientation(reinterpret_cast<const BYTE*>(good.data()), good.size()), 0);
  std::string png = Png(6);
  EXPECT_EQ(Gdiplus::detail::PngOrientation(reinterpret_cast<const BYTE*>(png.data()), png.size()), 6);
  png[33] = char(0x7F);  // the eXIf chunk's length
  EXPECT_EQ(Gdiplus::detail::PngOrientation(reinterpret_cast<const BYTE*>(png.data()), png.size()), 0);
  for (size_t cut = 0; cut < 60; ++cut)
    EXPECT_EQ(Gdiplus::detail::PngOrientation(reinterpret_cast<const BYTE*>(png.data()), cut), 0) << cut;
}

// A PNG file whose EXIF chunk claims far more than the file holds is damaged: it is refused without
// making room for what it claims.
TEST(Orientation, APngChunkLongerThanTheFileIsRefusedWithoutRoomForIt) {
  std::string png = Png(6);
  const char huge[4] = {0x10, 0, 0, 0};  // 256 MB
  png.replace(33, 4, huge, 4);
  allocation_watch::LargestAllocation largest;
  std::unique_ptr<Bitmap> b = FromBytes(png);
  ASSERT_TRUE(b);
  EXPECT_NE(b->GetLastStatus(), Ok);
  EXPECT_LT(largest.Bytes(), size_t{1} << 20);
}
