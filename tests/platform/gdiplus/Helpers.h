// Small helpers for the pixel tests of the GDI+ layer.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cwchar>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/gdiplus/MemStream.h"
#include "platform/gdiplus/gdiplus.h"
#include "tests/support/Quarters.h"

namespace gptest {

// The class id of the layer's encoder of a MIME type (L"image/png").
inline CLSID EncoderFor(const wchar_t* mime) {
  using namespace Gdiplus;
  UINT n = 0, size = 0;
  GetImageEncodersSize(&n, &size);
  std::vector<BYTE> block(size);
  auto* codecs = reinterpret_cast<ImageCodecInfo*>(block.data());
  GetImageEncoders(n, size, codecs);
  for (UINT i = 0; i < n; ++i)
    if (std::wcscmp(codecs[i].MimeType, mime) == 0) return codecs[i].Clsid;
  ADD_FAILURE() << "no encoder";
  return CLSID{};
}

// The four-quarter picture (red, green / blue, white; tests/support/Quarters.h) of `width` x
// `height` saved in the format of `mime`, as the bytes of its file.
inline std::string QuarterFile(const wchar_t* mime, int width, int height) {
  using namespace Gdiplus;
  Bitmap picture(width, height, PixelFormat32bppARGB);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const uint32_t q = y < height / 2 ? (x < width / 2 ? quarters::kRed : quarters::kGreen)
                                        : (x < width / 2 ? quarters::kBlue : quarters::kWhite);
      picture.SetPixel(x, y, Color(255, BYTE(q >> 16), BYTE(q >> 8), BYTE(q)));
    }
  IStream* stream = SHCreateMemStream(nullptr, 0);
  const CLSID encoder = EncoderFor(mime);
  EXPECT_EQ(picture.Save(stream, &encoder), Ok);
  ULONGLONG size = 0;
  stream->GetSize(&size);
  std::string bytes(static_cast<size_t>(size), '\0');
  LARGE_INTEGER zero{};
  stream->Seek(zero, STREAM_SEEK_SET, nullptr);
  ULONG read = 0;
  stream->Read(bytes.data(), static_cast<ULONG>(bytes.size()), &read);
  stream->Release();
  return bytes;
}

inline Gdiplus::ARGB Px(Gdiplus::Bitmap& b, int x, int y) {
  Gdiplus::Color c;
  EXPECT_EQ(b.GetPixel(x, y, &c), Gdiplus::Ok) << x << "," << y;
  return c.GetValue();
}

// Every channel within `tol` of the expected colour.
inline ::testing::AssertionResult Near(Gdiplus::ARGB got, Gdiplus::ARGB want, int tol = 2) {
  for (int shift = 0; shift < 32; shift += 8) {
    int a = (got >> shift) & 0xff, b = (want >> shift) & 0xff;
    if (std::abs(a - b) > tol) {
      char buf[64];
      snprintf(buf, sizeof buf, "got %08X want %08X", got, want);
      return ::testing::AssertionFailure() << buf;
    }
  }
  return ::testing::AssertionSuccess();
}

// A folder of its own for the files a test makes, removed afterwards.
class TempDir {
 public:
  TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "gdiplus-test-XXXXXX").string();
    path_ = mkdtemp(tmpl.data()) ? tmpl : std::string();
  }
  ~TempDir() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  std::string File(const std::string& name) const { return path_ + "/" + name; }
  std::wstring WFile(const std::string& name) const {
    std::string s = File(name);
    return std::wstring(s.begin(), s.end());
  }

 private:
  std::string path_;
};

}  // namespace gptest
