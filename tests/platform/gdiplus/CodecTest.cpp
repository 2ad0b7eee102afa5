/*
 * Tests saving and loading pictures through the image encoders and decoders, by file and by
 * stream. Most tests make a picture, pick an encoder by its MIME type, save, load the result as a
 * new Bitmap and compare status, size and pixels with the source. Others damage or replace the
 * saved bytes and expect a status in place of a picture. ReadAll and WriteAll give those tests the
 * raw file contents.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <vector>

#include "Helpers.h"

using namespace Gdiplus;
using gptest::EncoderFor;
using gptest::Near;
using gptest::Px;

namespace {

// A picture with a gradient, a translucent corner and a hard edge.
std::unique_ptr<Bitmap> Sample(bool alpha) {
  // The factors keep each channel within a byte: 15 * 16 = 240 and 11 * 20 = 220. Blue jumps from
  // 40 to 220 at x = 8, which is the hard edge. With 192 pixels there can be no more than 192
  // colours.
  auto b = std::make_unique<Bitmap>(16, 12, PixelFormat32bppARGB);
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 16; ++x) b->SetPixel(x, y, Color(255, BYTE(x * 16), BYTE(y * 20), BYTE(x < 8 ? 40 : 220)));
  if (alpha) b->SetPixel(0, 0, Color(100, 200, 10, 10));
  return b;
}

std::vector<BYTE> ReadAll(const std::string& path) {
  // Binary mode and the unformatted iterators keep every byte, including those that look like line
  // ends or spaces. A file that cannot be opened gives an empty vector.
  std::ifstream in(path, std::ios::binary);
  return std::vector<BYTE>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteAll(const std::string& path, const std::vector<BYTE>& bytes) {
  // Opening replaces an existing file's contents, and the stream's destructor flushes and closes
  // it, so the file is complete when the function returns.
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

TEST(Codecs, EncoderListInGdiplusOrder) {
  UINT n = 0, size = 0;
  ASSERT_EQ(GetImageEncodersSize(&n, &size), Ok);
  ASSERT_EQ(n, 5u);
  // The size covers the codec records and the strings their pointers refer to, so the block is
  // allocated by that size and not by n records, and it must stay alive while codecs is read.
  std::vector<BYTE> block(size);
  auto* codecs = reinterpret_cast<ImageCodecInfo*>(block.data());
  ASSERT_EQ(GetImageEncoders(n, size, codecs), Ok);
  const wchar_t* mimes[5] = {L"image/bmp", L"image/jpeg", L"image/gif", L"image/tiff", L"image/png"};
  for (UINT i = 0; i < n; ++i) EXPECT_STREQ(codecs[i].MimeType, mimes[i]);
  // The well-known class id of the PNG encoder.
  EXPECT_EQ(codecs[4].Clsid.Data1, 0x557cf406u);
  // The size has to be the one reported; one byte less is refused.
  EXPECT_EQ(GetImageEncoders(n, size - 1, codecs), InvalidParameter);
}

TEST(Codecs, RoundTripsThroughFiles) {
  gptest::TempDir dir;
  // A tolerance of 0 demands exact colours and is used for all but JPEG. keepsAlpha decides
  // whether the sample gets its translucent corner, and loaded is the pixel format expected after
  // reading the file back.
  struct Case {
    const wchar_t* mime;
    const char* name;
    int tolerance;
    bool keepsAlpha;
    PixelFormat loaded;
  } cases[] = {
      {L"image/png", "a.png", 0, true, PixelFormat32bppARGB},
      {L"image/bmp", "a.bmp", 0, true, PixelFormat32bppRGB},
      {L"image/tiff", "a.tif", 0, true, PixelFormat32bppARGB},
      {L"image/gif", "a.gif", 0, false, PixelFormat8bppIndexed},
      {L"image/jpeg", "a.jpg", 40, false, PixelFormat24bppRGB},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // GIF keeps 256 colours exactly; the sample has fewer.
    auto src = Sample(c.keepsAlpha);
    CLSID clsid = EncoderFor(c.mime);
    ASSERT_EQ(src->Save(dir.WFile(c.name).c_str(), &clsid), Ok);
    Bitmap back(dir.WFile(c.name).c_str());
    ASSERT_EQ(back.GetLastStatus(), Ok);
    ASSERT_EQ(back.GetWidth(), 16u);
    ASSERT_EQ(back.GetHeight(), 12u);
    // BMP is left out here and in the alpha check below, so for it only the size and the sampled
    // colours are compared.
    if (std::string(c.name) != "a.bmp") {
      EXPECT_EQ(back.GetPixelFormat(), c.loaded);
    }
    // Away from the hard edge at x = 8, which JPEG's colour subsampling softens.
    for (int y = 0; y < 12; y += 3)
      for (int x : {1, 4, 11, 14}) EXPECT_TRUE(Near(Px(back, x, y), Px(*src, x, y), c.tolerance)) << x << "," << y;
    // The loop above never samples (0, 0), so the translucent corner needs this check of its own.
    if (c.keepsAlpha && std::string(c.name) != "a.bmp") {
      EXPECT_EQ(Px(back, 0, 0), Color::MakeARGB(100, 200, 10, 10));
    }
  }
}

TEST(Codecs, JpegQualityParameterChangesTheSize) {
  gptest::TempDir dir;
  auto src = std::make_unique<Bitmap>(64, 64, PixelFormat24bppRGB);
  // The pattern changes sharply from pixel to pixel, which leaves JPEG much detail to keep or
  // drop, so quality has a clear effect on the file size.
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) src->SetPixel(x, y, Color(255, BYTE(x * 4 ^ y * 3), BYTE(y * 4), BYTE((x * y) & 255)));
  CLSID jpeg = EncoderFor(L"image/jpeg");
  auto save = [&](ULONG quality, const char* name) {
    EncoderParameters params;
    params.Count = 1;
    params.Parameter[0].Guid = EncoderQuality;
    params.Parameter[0].Type = EncoderParameterValueTypeLong;
    params.Parameter[0].NumberOfValues = 1;
    // Value is only a pointer to the lambda's argument, so quality must stay alive until Save
    // returns.
    params.Parameter[0].Value = &quality;
    EXPECT_EQ(src->Save(dir.WFile(name).c_str(), &jpeg, &params), Ok);
    return ReadAll(dir.File(name)).size();
  };
  // The two saves use different names, so it does not matter which argument is evaluated first.
  EXPECT_LT(save(10, "low.jpg"), save(95, "high.jpg"));
}

TEST(Codecs, StreamsLoadAndSave) {
  auto src = Sample(true);
  IStream* out = SHCreateMemStream(nullptr, 0);
  CLSID png = EncoderFor(L"image/png");
  ASSERT_EQ(src->Save(out, &png), Ok);
  // The stream is passed on as Save left it, with no Seek by the caller in between.
  std::unique_ptr<Image> back(Image::FromStream(out));
  // The test gives up its reference before it reads any pixel, so the picture must itself keep
  // whatever it still needs from the stream.
  out->Release();
  ASSERT_EQ(back->GetLastStatus(), Ok);
  EXPECT_EQ(back->GetWidth(), 16u);
  EXPECT_EQ(Px(*static_cast<Bitmap*>(back.get()), 0, 0), Color::MakeARGB(100, 200, 10, 10));
}

TEST(Codecs, MissingAndDamagedFilesFailWithAStatus) {
  gptest::TempDir dir;
  Bitmap missing(dir.WFile("none.png").c_str());
  EXPECT_EQ(missing.GetLastStatus(), FileNotFound);
  EXPECT_EQ(missing.GetWidth(), 0u);

  auto src = Sample(false);
  struct Case {
    const wchar_t* mime;
    const char* name;
  } cases[] = {{L"image/png", "d.png"},
               {L"image/jpeg", "d.jpg"},
               {L"image/gif", "d.gif"},
               {L"image/tiff", "d.tif"},
               {L"image/bmp", "d.bmp"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CLSID clsid = EncoderFor(c.mime);
    ASSERT_EQ(src->Save(dir.WFile(c.name).c_str(), &clsid), Ok);
    std::vector<BYTE> bytes = ReadAll(dir.File(c.name));
    // Cut short.
    std::vector<BYTE> cut(bytes.begin(), bytes.begin() + std::min<size_t>(bytes.size(), 30));
    // The name has no extension, so the format can be told only from the bytes. Thirty bytes end
    // inside the headers of a PNG (8 + 25) and of a BMP (14 + 40).
    WriteAll(dir.File("cut"), cut);
    Bitmap shortFile(dir.WFile("cut").c_str());
    EXPECT_NE(shortFile.GetLastStatus(), Ok);
    // A header claiming a huge picture.
    std::vector<BYTE> big = bytes;
    // PNG stores the width from byte 16 with the high byte first, and BMP from byte 18 with the
    // low byte first, so bytes 16 and 21 are the top ones. The width of 16 becomes 0x7f000010,
    // over two thousand million.
    if (std::string(c.name) == "d.png") big[16] = 0x7f;                // width
    // These are the high bytes of two 16-bit values, so 16x12 becomes 65296x65292.
    if (std::string(c.name) == "d.gif") big[7] = 0xff, big[9] = 0xff;  // screen size
    if (std::string(c.name) == "d.bmp") big[21] = 0x7f;                // width
    // JPEG and TIFF have no field changed above; their bytes would still load, so they skip this
    // check.
    if (std::string(c.name) == "d.png" || std::string(c.name) == "d.gif" || std::string(c.name) == "d.bmp") {
      WriteAll(dir.File("big"), big);
      Bitmap bigFile(dir.WFile("big").c_str());
      EXPECT_NE(bigFile.GetLastStatus(), Ok);
    }
  }
  WriteAll(dir.File("text.png"), std::vector<BYTE>{'h', 'e', 'l', 'l', 'o'});
  Bitmap text(dir.WFile("text.png").c_str());
  // The name ends in .png but the contents match no format, and the contents decide.
  EXPECT_EQ(text.GetLastStatus(), UnknownImageFormat);
}

TEST(Codecs, AFileSpelledWithOtherCapitalsLoads) {
  gptest::TempDir dir;
  auto src = Sample(false);
  CLSID clsid = EncoderFor(L"image/png");
  ASSERT_EQ(src->Save(dir.WFile("Picture.PNG").c_str(), &clsid), Ok);
  // The name differs from the saved one only in case. On a file system that tells capitals apart,
  // an exact lookup would not find it.
  Bitmap loaded(dir.WFile("picture.png").c_str());
  ASSERT_EQ(loaded.GetLastStatus(), Ok);
  EXPECT_EQ(loaded.GetWidth(), 16u);
}

TEST(Codecs, SavingKeepsTheOldFileWhenItFails) {
  gptest::TempDir dir;
  auto src = Sample(false);
  CLSID png = EncoderFor(L"image/png");
  std::wstring noFolder = dir.WFile("no/such/folder.png");
  EXPECT_NE(src->Save(noFolder.c_str(), &png), Ok);
  CLSID unknown{};
  WriteAll(dir.File("keep.png"), {1, 2, 3});
  EXPECT_EQ(src->Save(dir.WFile("keep.png").c_str(), &unknown), UnknownImageFormat);
  // The id of the encoder is refused before the target is opened for writing; otherwise the three
  // old bytes would be gone.
  EXPECT_EQ(ReadAll(dir.File("keep.png")).size(), 3u);
}

TEST(Codecs, IndexedBmpAndGifKeepTheirPalette) {
  gptest::TempDir dir;
  Bitmap idx(5, 3, PixelFormat8bppIndexed);
  BitmapData data;
  Rect all(0, 0, 5, 3);
  ASSERT_EQ(idx.LockBits(&all, ImageLockModeWrite, PixelFormat8bppIndexed, &data), Ok);
  // Every pixel gets its own index, 0 to 14. Rows are stepped by Stride because 5 bytes are padded
  // to a whole number of 32-bit words.
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) static_cast<BYTE*>(data.Scan0)[y * data.Stride + x] = BYTE(x + y * 5);
  idx.UnlockBits(&data);
  for (const wchar_t* mime : {L"image/bmp", L"image/gif"}) {
    CLSID clsid = EncoderFor(mime);
    ASSERT_EQ(idx.Save(dir.WFile("i").c_str(), &clsid), Ok);
    // Both formats are saved under one name, and back is destroyed at the end of each turn, before
    // the next save writes over the file.
    Bitmap back(dir.WFile("i").c_str());
    ASSERT_EQ(back.GetLastStatus(), Ok);
    EXPECT_EQ(back.GetPixelFormat(), PixelFormat8bppIndexed);
    // The last row uses indexes 10 to 14. Comparing colours and not indexes allows a codec to
    // reorder the palette.
    for (int x = 0; x < 5; ++x) EXPECT_EQ(Px(back, x, 2), Px(idx, x, 2));
  }
}

TEST(Codecs, DamagedBytesNeverCrash) {
  // Every codec's output with bytes overwritten at spread-out places: each load either fails
  // with a status or gives a picture of some size, and never reads out of bounds.
  auto src = Sample(true);
  for (const wchar_t* mime : {L"image/png", L"image/jpeg", L"image/gif", L"image/tiff", L"image/bmp"}) {
    IStream* out = SHCreateMemStream(nullptr, 0);
    CLSID clsid = EncoderFor(mime);
    ASSERT_EQ(src->Save(out, &clsid), Ok);
    ULONGLONG size = 0;
    out->GetSize(&size);
    std::vector<BYTE> bytes(static_cast<size_t>(size));
    LARGE_INTEGER zero;
    zero.QuadPart = 0;
    // Saving has moved the stream's position, so it goes back to the start before the bytes are
    // read.
    out->Seek(zero, STREAM_SEEK_SET, nullptr);
    out->Read(bytes.data(), static_cast<ULONG>(size), nullptr);
    out->Release();
    // A fixed seed, set again for each codec, makes the same damage on every run, so a failure can
    // be repeated. The unsigned arithmetic wraps by definition.
    uint32_t seed = 12345;
    for (int round = 0; round < 60; ++round) {
      std::vector<BYTE> damaged = bytes;
      // One to four bytes are overwritten, depending on the round: round 0 changes one, round 3
      // four.
      for (int k = 0; k < 1 + round % 4; ++k) {
        seed = seed * 1103515245u + 12345u;
        // The lowest bits of such a generator repeat after a few steps, so they are shifted out
        // before choosing a place.
        size_t at = (seed >> 8) % damaged.size();
        damaged[at] = static_cast<BYTE>(seed >> 3);
      }
      // Every tenth round, from round 9 to round 59, also loses the second half of the data.
      if (round % 10 == 9) damaged.resize(damaged.size() / 2);
      IStream* in = SHCreateMemStream(damaged.data(), static_cast<UINT>(damaged.size()));
      Bitmap b(in);
      in->Release();
      if (b.GetLastStatus() == Ok) {
        EXPECT_GT(b.GetWidth(), 0u);
        Color c;
        // Damage may leave a loadable picture with other colours, so the pixel is read but its
        // value is not compared.
        b.GetPixel(0, 0, &c);
      }
    }
  }
}
