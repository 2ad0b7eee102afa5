// Small helpers for the pixel tests of the GDI+ layer.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cwchar>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/gdiplus/gdiplus.h"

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
