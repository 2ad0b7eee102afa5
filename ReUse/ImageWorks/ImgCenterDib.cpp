/*
 * Keeps one uncompressed bitmap in a heap block laid out like a BMP file without its 14-byte file
 * header. Create fills the block from memory and Read from a file; both call Empty first, then aim
 * m_header, m_colorTable and m_pixels into the new block and make a palette when the depth has a
 * colour table. Draw and Write work from those pointers and return FALSE while no block is held.
 * The pointers own nothing and are valid only as long as m_block is.
 */
#include "ReUse/ImageWorks/ImgCenterDib.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "platform/base/CFile.h"
#include "platform/base/Error.h"
#include "platform/base/FileSystem.h"
#include "platform/base/LittleEndian.h"

namespace {

// At this limit and 32 bits, Stride multiplies 32 by 65536, about two million, which an int holds
// easily. Width times height does not fit, so row totals are computed in size_t or uint64_t.
constexpr int kMaxSide = 1 << 16;
// Bounds what Read loads, and so keeps its cast of the size to UINT lossless.
constexpr uint64_t kMaxBlock = uint64_t(1) << 30;

void ShowOnStandardError(const char* text) { std::fprintf(stderr, "%s\n", text); }

bool KnownDepth(int bpp) { return bpp == 1 || bpp == 4 || bpp == 8 || bpp == 16 || bpp == 24 || bpp == 32; }

}  // namespace

void (*CImgCenterDib::s_showMessage)(const char* text) = ShowOnStandardError;

CImgCenterDib::CImgCenterDib(int width, int height, int bitsPerPixel, const RGBQUAD* table, const void* pixels) {
  // The result is dropped here; refused arguments show afterwards as a GetSize of 0 by 0.
  if (pixels) Create(width, height, bitsPerPixel, table, pixels);
}

CImgCenterDib::~CImgCenterDib() { Empty(); }

int CImgCenterDib::NumColors(int bitsPerPixel) {
  switch (bitsPerPixel) {
    case 1: return 2;
    case 4: return 16;
    case 8: return 256;
    default: return 0;  // 16, 24 and 32 bits have no table; other depths are not bitmaps
  }
}

void CImgCenterDib::Empty() {
  // The block frees itself, but the palette is a GDI handle and needs DeleteObject. Every member
  // returns to its initial value, so a repeated call changes nothing.
  m_block.reset();
  m_blockSize = 0;
  m_pixels = nullptr;
  m_colorTable = nullptr;
  m_header = nullptr;
  m_bitsPerPixel = m_colorEntries = m_width = m_height = 0;
  if (m_palette) DeleteObject(m_palette);
  m_palette = nullptr;
}

BOOL CImgCenterDib::Create(int width, int height, int bitsPerPixel, const RGBQUAD* table, const void* pixels) {
  // The old picture goes before the arguments are checked, so a refused call also leaves the
  // object empty. For the same reason table and pixels must not point into this object's own
  // block.
  Empty();
  if (!pixels || width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide || !KnownDepth(bitsPerPixel))
    return FALSE;
  const int entries = NumColors(bitsPerPixel);
  // Rows are padded to four bytes: 3 pixels at 24 bits are 72 bits, (72 + 31) / 32 = 3 units, so
  // 12 bytes for 9 bytes of colour.
  const size_t rows = size_t(Stride(width, bitsPerPixel)) * size_t(height);
  const size_t size = sizeof(BITMAPINFOHEADER) + 4 * size_t(entries) + rows;
  // The trailing () zeroes the block, which gives the header fields not set below, and the colours
  // of a null table, their value 0.
  m_block.reset(new (std::nothrow) BYTE[size]());
  if (!m_block) return FALSE;
  m_blockSize = size;
  m_header = reinterpret_cast<BITMAPINFOHEADER*>(m_block.get());
  m_header->biSize = sizeof(BITMAPINFOHEADER);
  m_header->biWidth = width;
  m_header->biHeight = height;
  m_header->biPlanes = 1;
  m_header->biBitCount = WORD(bitsPerPixel);
  m_header->biCompression = BI_RGB;
  m_header->biClrUsed = DWORD(entries);
  m_header->biClrImportant = DWORD(entries);
  m_width = width;
  m_height = height;
  m_bitsPerPixel = bitsPerPixel;
  m_colorEntries = entries;
  if (entries) {
    m_colorTable = reinterpret_cast<RGBQUAD*>(m_block.get() + sizeof(BITMAPINFOHEADER));
    if (table) std::memcpy(m_colorTable, table, 4 * size_t(entries));
    MakePalette();
  }
  m_pixels = m_block.get() + sizeof(BITMAPINFOHEADER) + 4 * size_t(entries);
  std::memcpy(m_pixels, pixels, rows);
  return TRUE;
}

void CImgCenterDib::MakePalette() {
  if (!m_colorTable || m_colorEntries <= 0) return;
  if (m_palette) DeleteObject(m_palette);
  m_palette = nullptr;
  // LOGPALETTE already contains one entry, so this buffer has room for one more than is used.
  std::vector<BYTE> memory(sizeof(LOGPALETTE) + sizeof(PALETTEENTRY) * size_t(m_colorEntries));
  auto* lp = reinterpret_cast<LOGPALETTE*>(memory.data());
  lp->palVersion = 0x300;
  lp->palNumEntries = WORD(m_colorEntries);
  for (int i = 0; i < m_colorEntries; ++i) {
    // Channels are copied by name because RGBQUAD stores blue first and PALETTEENTRY red first.
    lp->palPalEntry[i] = PALETTEENTRY{m_colorTable[i].rgbRed, m_colorTable[i].rgbGreen, m_colorTable[i].rgbBlue, 0};
  }
  m_palette = CreatePalette(lp);
}

CSize CImgCenterDib::GetSize() { return m_block ? CSize(m_width, m_height) : CSize(0, 0); }

BOOL CImgCenterDib::Draw(CDC* dc, int x, int y, int width, int height) {
  if (!m_block || !dc || !dc->GetSafeHdc()) return FALSE;
  HDC hdc = dc->GetSafeHdc();
  HPALETTE old = m_palette ? SelectPalette(hdc, m_palette, TRUE) : nullptr;
  SetStretchBltMode(hdc, COLORONCOLOR);
  // The header can pass as a BITMAPINFO because the colour table follows it directly in the block.
  StretchDIBits(hdc, x, y, width, height, 0, 0, m_width, m_height, m_pixels,
                reinterpret_cast<const BITMAPINFO*>(m_header), DIB_RGB_COLORS, SRCCOPY);
  // Putting the old palette back also releases m_palette from the caller's context before Empty
  // can delete it.
  if (old) SelectPalette(hdc, old, TRUE);
  return TRUE;
}

BOOL CImgCenterDib::Read(const char* path) {
  CFile file;
  if (!path || !file.Open(path, CFile::modeRead | CFile::shareDenyWrite)) return FALSE;
  // Comes after the open, so a file that does not open leaves the present picture untouched.
  Empty();
  auto failure = [&] {
    Empty();
    s_showMessage("Read error");
    return FALSE;
  };
  BYTE fileHeader[14];
  // Only the two letters of the file header are used; the rows are located from the depth, not
  // from the stored pixel offset.
  if (file.Read(fileHeader, 14) != 14 || fileHeader[0] != 'B' || fileHeader[1] != 'M') return failure();
  const ULONGLONG length = file.GetLength();
  // The lower bound must be tested before the subtraction, which is unsigned and would wrap. It
  // also ensures that the 40 bytes copied into h exist.
  if (length == ULONGLONG(-1) || length < 14 + sizeof(BITMAPINFOHEADER) || length - 14 > kMaxBlock) return failure();
  const size_t size = size_t(length - 14);
  std::unique_ptr<BYTE[]> block(new (std::nothrow) BYTE[size]);
  if (!block || file.Read(block.get(), UINT(size)) != size) return failure();

  BITMAPINFOHEADER h;
  std::memcpy(&h, block.get(), sizeof(h));
  const int bpp = h.biBitCount;
  // Runs before Stride is called, so its int arithmetic sees only bounded values. Rows stored
  // top-down, marked by a negative height, are refused here too.
  if (h.biWidth <= 0 || h.biHeight <= 0 || h.biWidth > kMaxSide || h.biHeight > kMaxSide || !KnownDepth(bpp))
    return failure();
  // The table and the rows follow a 40-byte header, and the rows are plain: a larger header or
  // compressed rows would have the table and the pixels read from the wrong bytes.
  if (h.biSize != sizeof(BITMAPINFOHEADER) || h.biCompression != BI_RGB) return failure();
  const int entries = NumColors(bpp);
  // Needs 64 bits: 65536 by 65536 at 32 bits is 2^34 bytes of rows. A block longer than this is
  // accepted and kept whole.
  const uint64_t need =
      sizeof(BITMAPINFOHEADER) + 4 * uint64_t(entries) + uint64_t(Stride(h.biWidth, bpp)) * uint64_t(h.biHeight);
  if (need > size) return failure();

  // Members are filled only after every check has passed, so no pointer is ever set into a
  // rejected block.
  m_block = std::move(block);
  m_blockSize = size;
  m_header = reinterpret_cast<BITMAPINFOHEADER*>(m_block.get());
  m_width = h.biWidth;
  m_height = h.biHeight;
  m_bitsPerPixel = bpp;
  m_colorEntries = entries;
  if (entries) {
    m_colorTable = reinterpret_cast<RGBQUAD*>(m_block.get() + sizeof(BITMAPINFOHEADER));
    MakePalette();
  }
  m_pixels = m_block.get() + sizeof(BITMAPINFOHEADER) + 4 * size_t(entries);
  return TRUE;
}

BOOL CImgCenterDib::Write(const char* path) {
  if (!path || !m_block) return FALSE;
  const size_t table = 4 * size_t(m_colorEntries);
  // Counted from the dimensions rather than m_blockSize, so surplus bytes that Read kept behind
  // the rows are not written.
  const size_t rows = size_t(Stride(m_width, m_bitsPerPixel)) * size_t(m_height);
  std::vector<BYTE> bytes;
  try {
    // The zero fill supplies the file size and reserved fields, which are not set below.
    bytes.assign(14 + sizeof(BITMAPINFOHEADER) + table + rows, 0);
  } catch (const std::bad_alloc&) {
    s_showMessage("write error");
    return FALSE;
  }
  bytes[0] = 'B';
  bytes[1] = 'M';
  // With 8 bits the table takes 1024 bytes and the offset is 1078; with 24 bits it is 54.
  WriteLE32(&bytes[10], int32_t(54 + table));
  BYTE* header = &bytes[14];
  std::memcpy(header, m_header, sizeof(BITMAPINFOHEADER));  // as held
  if (table) std::memcpy(header + 40, m_colorTable, table);
  std::memcpy(header + 40 + table, m_pixels, rows);
  if (ReplaceFileContents(path, bytes.data(), bytes.size())) return TRUE;
  // A file that cannot be made fails quietly; a write that breaks off is reported.
  const DWORD error = GetLastError();
  if (error != ERROR_PATH_NOT_FOUND && error != ERROR_FILE_NOT_FOUND && error != ERROR_ACCESS_DENIED)
    s_showMessage("write error");
  return FALSE;
}
