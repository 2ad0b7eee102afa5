/*
 * Drives CImgCenterDib from pixel bytes in memory to a BMP file, back into an object, and onto a
 * device context. The fixture swaps the class's static message callback for one that appends to a
 * list, so a test can tell a reported failure from a silent one. Written files are checked at
 * fixed BMP offsets as well as through Read, so a mistake that Write and Read share would still
 * show.
 */
#include "ReUse/ImageWorks/ImgCenterDib.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/base/LittleEndian.h"
#include "platform/gdi/gdi.h"
#include "tests/support/TempFolder.h"

namespace {

// The list is built on first use and outlives each test, so SetUp has to clear it.
std::vector<std::string>& Messages() {
  static std::vector<std::string> messages;
  return messages;
}

// A plain function, because s_showMessage is a bare function pointer and cannot carry state; that
// is why the list is reached through Messages().
void Capture(const char* text) { Messages().push_back(text); }

class ImgCenterDib : public ::testing::Test {
 protected:
  // The callback is static and so shared by all objects of the class: the old one is kept here and
  // put back in TearDown, or later tests would go on writing to this list.
  void SetUp() override {
    Messages().clear();
    saved_ = CImgCenterDib::s_showMessage;
    CImgCenterDib::s_showMessage = Capture;
  }
  void TearDown() override { CImgCenterDib::s_showMessage = saved_; }
  TempFolder dir_;
  void (*saved_)(const char*) = nullptr;
};

// Reads four bytes from offset `at` without checking the length, so the file's size has to be
// asserted first.
int32_t Le(const std::string& s, size_t at) { return ReadLE32(reinterpret_cast<const uint8_t*>(s.data() + at)); }

}  // namespace

TEST_F(ImgCenterDib, StridesAndColourCounts) {
  // Rows are padded to whole 32-bit words: 3 pixels of 24 bits are 72 bits, rounded up to 96, or
  // 12 bytes; 33 pixels of 1 bit spill into a second word, giving 8.
  EXPECT_EQ(CImgCenterDib::Stride(3, 1), 4);
  EXPECT_EQ(CImgCenterDib::Stride(3, 24), 12);
  EXPECT_EQ(CImgCenterDib::Stride(33, 1), 8);
  CImgCenterDib dib;
  EXPECT_EQ(dib.NumColors(1), 2);
  EXPECT_EQ(dib.NumColors(4), 16);
  EXPECT_EQ(dib.NumColors(8), 256);
  EXPECT_EQ(dib.NumColors(24), 0);
  // An unknown depth gives 0 just as 24 bits does, so the count alone cannot reject it; Create is
  // tried with depth 7 below.
  EXPECT_EQ(dib.NumColors(7), 0);
  EXPECT_EQ(dib.GetSize().cx, 0);
  const BYTE pixels[8] = {0x80, 0, 0, 0, 0x40, 0, 0, 0};
  CImgCenterDib one(3, 2, 1, nullptr, pixels);
  // 40 bytes of header, 2 colour entries of 4 bytes, and 2 rows of 4 bytes.
  EXPECT_EQ(one.m_blockSize, 40u + 8 + 8);
  EXPECT_NE(one.m_palette, nullptr);
  EXPECT_EQ(one.GetSize().cx, 3);
  EXPECT_EQ(one.GetSize().cy, 2);
  // The object held a picture until now: a Create that fails drops the old block too.
  EXPECT_FALSE(one.Create(3, 2, 24, nullptr, nullptr));
  EXPECT_EQ(one.m_block, nullptr);
  EXPECT_FALSE(one.Create(3, 2, 7, nullptr, pixels));
  EXPECT_FALSE(one.Create(0, 2, 8, nullptr, pixels));
}

TEST_F(ImgCenterDib, WriteAndReadBackEveryDepth) {
  for (int bpp : {1, 4, 8, 24, 32}) {
    const int w = 5, h = 3;
    std::vector<BYTE> pixels(size_t(CImgCenterDib::Stride(w, bpp) * h));
    // The values wrap at 256 and start from the depth, so the padding bytes are filled as well and
    // must survive the round trip.
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = BYTE(i * 37 + bpp);
    std::vector<RGBQUAD> table(256);
    for (int i = 0; i < 256; ++i) table[size_t(i)] = RGBQUAD{BYTE(i), BYTE(255 - i), BYTE(i / 2), 0};
    CImgCenterDib dib(w, h, bpp, table.data(), pixels.data());
    const std::string path = dir_ / ("pic" + std::to_string(bpp) + ".bmp");
    ASSERT_TRUE(dib.Write(path.c_str())) << bpp;

    const std::string file = TempFolder::Read(path);
    const int entries = dib.NumColors(bpp);
    // 54 is the 14-byte file header plus the 40-byte info header. At 8 bits that makes 54 + 1024 +
    // 3 rows of 8 bytes = 1102.
    ASSERT_EQ(file.size(), 54 + 4 * size_t(entries) + pixels.size());
    EXPECT_EQ(file.substr(0, 2), "BM");
    EXPECT_EQ(Le(file, 2), 0);  // file size field
    EXPECT_EQ(Le(file, 10), 54 + 4 * entries);
    EXPECT_EQ(Le(file, 14), 40);
    // Offsets 32 and 36 of the info header are the colours used and the colours important.
    EXPECT_EQ(Le(file, 14 + 32), entries);
    EXPECT_EQ(Le(file, 14 + 36), entries);

    CImgCenterDib back;
    ASSERT_TRUE(back.Read(path.c_str())) << bpp;
    EXPECT_EQ(back.m_width, w);
    EXPECT_EQ(back.m_height, h);
    EXPECT_EQ(back.m_bitsPerPixel, bpp);
    EXPECT_EQ(back.m_colorEntries, entries);
    EXPECT_EQ(std::memcmp(back.m_header, dib.m_header, 40), 0);
    EXPECT_EQ(std::memcmp(back.m_pixels, pixels.data(), pixels.size()), 0);
    if (entries) {
      EXPECT_EQ(std::memcmp(back.m_colorTable, table.data(), 4 * size_t(entries)), 0);
      EXPECT_NE(back.m_palette, nullptr);
    }
  }
  EXPECT_TRUE(Messages().empty());
}

TEST_F(ImgCenterDib, DamagedFilesAreReadErrorsAndLeaveTheObjectEmpty) {
  const BYTE pixels[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  CImgCenterDib good(3, 1, 24, nullptr, pixels);
  const std::string path = dir_ / "good.bmp";
  ASSERT_TRUE(good.Write(path.c_str()));
  const std::string file = TempFolder::Read(path);
  // Overwrites one little-endian 32-bit field in a copy of the good file, which is 54 + 12 = 66
  // bytes long.
  auto patched = [&](size_t at, int32_t v) {
    std::string s = file;
    WriteLE32(reinterpret_cast<uint8_t*>(&s[at]), v);
    return s;
  };
  struct Case {
    const char* name;
    std::string bytes;
  };
  // Offset 26 holds two 16-bit fields, planes in the low half and depth in the high half, so
  // 0x00080001 means 1 plane at 8 bits; the 12 bytes after the headers are then far too few for a
  // table of 1024.
  const Case cases[] = {
      {"empty", ""},
      {"short header", file.substr(0, 10)},
      {"not BM", "XM" + file.substr(2)},
      {"truncated rows", file.substr(0, file.size() - 1)},
      {"no info header", file.substr(0, 30)},
      {"zero width", patched(18, 0)},
      {"negative height", patched(22, -1)},
      {"huge width", patched(18, 0x7FFFFFFF)},
      {"unknown depth", patched(26, 0x00070001)},
      {"8-bit without its table", patched(26, 0x00080001)},
      // Headers that would put the table or the rows elsewhere than the layout.
      {"larger header", patched(14, 124)},
      {"run-length rows", patched(30, BI_RLE8)},
      {"bit-field masks", patched(30, BI_BITFIELDS)},
  };
  for (const Case& c : cases) {
    Messages().clear();
    // Starts with a picture loaded, so the null block below shows that Read emptied the object.
    CImgCenterDib dib(3, 1, 24, nullptr, pixels);
    const std::string p = dir_.Write("bad.bmp", c.bytes);
    EXPECT_FALSE(dib.Read(p.c_str())) << c.name;
    EXPECT_EQ(dib.m_block, nullptr) << c.name;
    EXPECT_EQ(dib.GetSize().cx, 0) << c.name;
    EXPECT_EQ(Messages(), std::vector<std::string>{"Read error"}) << c.name;
  }
  Messages().clear();
  CImgCenterDib missing(3, 1, 24, nullptr, pixels);
  EXPECT_FALSE(missing.Read((dir_ / "missing.bmp").c_str()));
  EXPECT_NE(missing.m_block, nullptr);  // a file that does not open changes nothing
  EXPECT_TRUE(Messages().empty());
}

TEST_F(ImgCenterDib, WriteReplacesTheFileAndFailsQuietlyWhereNoFileCanBeMade) {
  const BYTE pixels[4] = {0xAA, 0, 0, 0};
  CImgCenterDib dib(2, 1, 8, nullptr, pixels);
  // The old file is longer than the new one (5000 bytes against 1082), so a leftover tail would
  // show in the size.
  const std::string path = dir_.Write("old.bmp", std::string(5000, 'z'));
  ASSERT_TRUE(dib.Write(path.c_str()));
  EXPECT_EQ(TempFolder::Read(path).size(), 54u + 1024 + 4);
  EXPECT_FALSE(dib.Write((dir_ / "no/such/folder/a.bmp").c_str()));
  CImgCenterDib empty;
  EXPECT_FALSE(empty.Write((dir_ / "empty.bmp").c_str()));
  EXPECT_TRUE(Messages().empty());
}

TEST_F(ImgCenterDib, DrawStretchesOntoADeviceContext) {
  // A 2 x 2 bitmap, rows bottom-up: bottom row red, blue; top row green, white.
  const BYTE pixels[16] = {0, 0, 255, 255, 0, 0, 0, 0, 0, 255, 0, 255, 255, 255, 0, 0};
  // Colour bytes run blue, green, red, and each row's 6 bytes are padded to 8.
  CImgCenterDib dib(2, 2, 24, nullptr, pixels);
  BITMAPINFO bmi{};
  bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bmi.bmiHeader.biWidth = 4;
  // A negative height makes the target top-down, so px[0] is its top-left pixel and px[12] starts
  // the last row.
  bmi.bmiHeader.biHeight = -4;
  bmi.bmiHeader.biPlanes = 1;
  bmi.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP target = CreateDIBSection(nullptr, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0);
  HDC hdc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(hdc, target);
  CDC dc(hdc);
  ASSERT_TRUE(dib.Draw(&dc, 0, 0, 4, 4));
  auto* px = static_cast<DWORD*>(bits);
  EXPECT_EQ(px[0] & 0xFFFFFF, 0x00FF00u);   // top-left: green
  EXPECT_EQ(px[3] & 0xFFFFFF, 0xFFFFFFu);   // top-right: white
  EXPECT_EQ(px[12] & 0xFFFFFF, 0xFF0000u);  // bottom-left: red
  EXPECT_EQ(px[15] & 0xFFFFFF, 0x0000FFu);  // bottom-right: blue
  CImgCenterDib empty;
  EXPECT_FALSE(empty.Draw(&dc, 0, 0, 4, 4));
  EXPECT_FALSE(dib.Draw(nullptr, 0, 0, 4, 4));
  // The bitmap must be deselected before it is deleted, since GDI does not delete one still
  // selected into a device context.
  SelectObject(hdc, old);
  DeleteDC(hdc);
  DeleteObject(target);
}
