// CImgCenterDib: one device-independent bitmap in a single memory block (info header, colour
// table, pixel rows bottom-up), a GDI palette made from its colour table, stretched drawing onto a
// device context, and ".bmp" files.
//
// File layout: "BM", file size 0, two reserved 0, pixel offset 54 + 4 x entries, the 40-byte
// header (size 40, width, height, 1 plane, the bit count, no compression, image size 0, both
// resolutions 0, colours used and important = entries), the colour table and the rows. Entries
// are 2, 16 or 256 for 1, 4 and 8 bits and 0 for 16, 24 and 32.
//
// Reading checks what the layout leaves open: a 40-byte header of positive width and height, a
// known bit count and no compression, and a block long enough for the full colour table and every
// row; anything else is a read error. Writing replaces the file as one step (a temporary file renamed over it).
#pragma once

#include <memory>

#include "platform/base/Geometry.h"
#include "platform/gdi/WinGdi.h"
#include "platform/mfc/CDC.h"

class CImgCenterDib {
 public:
  // Empty without pixels; otherwise built as by Create.
  CImgCenterDib(int width = 0, int height = 0, int bitsPerPixel = 0, const RGBQUAD* table = nullptr,
                const void* pixels = nullptr);
  virtual ~CImgCenterDib();
  CImgCenterDib(const CImgCenterDib&) = delete;
  CImgCenterDib& operator=(const CImgCenterDib&) = delete;

  // A new block of the size and depth with the table (zeros when null) and height x stride bytes
  // of pixels; FALSE (and empty) for null pixels, a size of 0 or below or an unknown depth.
  BOOL Create(int width, int height, int bitsPerPixel, const RGBQUAD* table, const void* pixels);
  BOOL Draw(CDC* dc, int x, int y, int width, int height);
  // FALSE without a message when the file does not open; FALSE after "Read error" for a damaged
  // file (the object is then empty).
  BOOL Read(const char* path);
  // FALSE without a message when there is nothing to write or the file cannot be made; FALSE after
  // "write error" when writing fails.
  BOOL Write(const char* path);
  int NumColors(int bitsPerPixel);
  void MakePalette();
  void Empty();
  CSize GetSize();

  static int Stride(int width, int bitsPerPixel) { return ((bitsPerPixel * width + 31) / 32) * 4; }
  // Where "Read error" and "write error" are shown: a message box once the window layer provides
  // one; standard error until then. Replaceable so that callers and tests see the texts.
  static void (*s_showMessage)(const char* text);

  BYTE* m_pixels = nullptr;
  RGBQUAD* m_colorTable = nullptr;
  int m_bitsPerPixel = 0;
  std::unique_ptr<BYTE[]> m_block;
  size_t m_blockSize = 0;
  HPALETTE m_palette = nullptr;
  int m_colorEntries = 0;
  int m_width = 0, m_height = 0;
  BITMAPINFOHEADER* m_header = nullptr;
};
