// Reading and writing device-independent rows (1, 4, 8, 16, 24 and 32 bits per pixel) as 32-bit
// xRGB pixels.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/gdi/WinGdi.h"

namespace gdi {

struct DibFormat {
  int64_t width = 0, height = 0;  // height always positive
  bool topDown = false;
  int bpp = 32;
  int64_t stride = 0;
  DWORD masks[3] = {0, 0, 0};
  std::vector<RGBQUAD> colors;

  // Checks a BITMAPINFO (uncompressed or bit-field rows only); `forRead` takes its colour table.
  bool Parse(const BITMAPINFO* bmi, UINT usage, bool forRead);
  void ReadRow(const BYTE* src, DWORD* out, int count) const;
  void WriteRow(const DWORD* in, BYTE* dst, int count) const;
};

// The colour table GetDIBits hands out for a depth of 8 bits or fewer.
std::vector<RGBQUAD> DefaultColorTable(int bpp);

struct BitmapObj;
std::shared_ptr<BitmapObj> NewDdb(int w, int h, bool mono);

}  // namespace gdi
