// CxImage storage: creation, copies, the colour table, pixels, alpha, selection and the exchange
// with GDI bitmap handles.
#include "platform/imaging/xImage.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "platform/imaging/ColorMath.h"
#include "platform/imaging/xImageInternal.h"

namespace {

// Keeps a picture as one block laid out like a packed DIB (header, colour table, pixel rows), with
// alpha and selection as separate planes of one byte per pixel. The public pixel calls check
// validity and coordinates and then use the Raw helpers, which check neither. Work that replaces
// the whole picture is built in a local image and moved in by Transfer, so a failure on the way
// leaves the old picture in place. Create is the exception, since it empties the image first. An
// empty plane has a meaning of its own: opaque for alpha, everything selected for selection.
constexpr uint64_t kMaxPixels = uint64_t(1) << 28;
// Together the two limits keep the size sums in Create within 32 bits: 65536 x 4096 pixels of 24
// bits take 805306368 bytes. A side of 65536 is still accepted.
constexpr DWORD kMaxSide = 1u << 16;

// The 16 standard colours of a 4-bit display.
constexpr BYTE kStd16[16][3] = {{0, 0, 0},       {128, 0, 0},   {0, 128, 0},   {128, 128, 0},
                                {0, 0, 128},     {128, 0, 128}, {0, 128, 128}, {192, 192, 192},
                                {128, 128, 128}, {255, 0, 0},   {0, 255, 0},   {255, 255, 0},
                                {0, 0, 255},     {255, 0, 255}, {0, 255, 255}, {255, 255, 255}};

}  // namespace

CxImage& CxImage::operator=(const CxImage& src) {
  if (this != &src) Copy(src);
  return *this;
}

// Returns the first pixel byte, or null with the image left empty, because the old picture is
// dropped before the arguments are checked. A new picture has all pixel bytes zero, no alpha or
// selection plane and, up to 8 bits, a grey table.
void* CxImage::Create(DWORD width, DWORD height, DWORD bpp) {
  Destroy();
  if (width == 0 || height == 0 || width > kMaxSide || height > kMaxSide) return nullptr;
  if (uint64_t(width) * height > kMaxPixels) return nullptr;
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24) return nullptr;
  const DWORD colors = bpp <= 8 ? (1u << bpp) : 0;
  // Rows are padded to a multiple of 4 bytes, as DIBs require: 5 pixels of 24 bits are 120 bits,
  // (120 + 31) / 32 = 4 words, so 16 bytes for 15 bytes of colour.
  const DWORD stride = ((width * bpp + 31) / 32) * 4;
  const size_t offset = sizeof(BITMAPINFOHEADER) + size_t(colors) * sizeof(RGBQUAD);
  try {
    m_dib.assign(offset + size_t(stride) * height, 0);
  } catch (const std::bad_alloc&) {
    m_dib.clear();
    return nullptr;
  }
  m_width = width;
  m_height = height;
  m_bpp = WORD(bpp);
  m_stride = stride;
  m_colors = colors;
  m_bitsOffset = offset;
  BITMAPINFOHEADER* h = Header();
  h->biSize = sizeof(BITMAPINFOHEADER);
  h->biWidth = LONG(width);
  // A positive height marks the rows as bottom-up, so row 0, and y = 0 in the pixel calls, is the
  // lowest line of the picture.
  h->biHeight = LONG(height);
  h->biPlanes = 1;
  h->biBitCount = WORD(bpp);
  h->biCompression = BI_RGB;
  h->biSizeImage = stride * height;
  h->biClrUsed = colors;
  h->biClrImportant = 0;
  // Must come after m_colors is set, because GetPalette returns null while it is 0.
  if (colors) SetGrayPalette();
  return m_dib.data() + m_bitsOffset;
}

bool CxImage::Destroy() {
  m_dib.clear();
  m_alpha.clear();
  m_selection.clear();
  m_width = m_height = m_stride = m_colors = 0;
  m_bpp = 0;
  m_bitsOffset = 0;
  m_transIndex = -1;
  m_transColorSet = false;
  m_bkgndIndex = -1;
  m_bkgndColorSet = false;
  m_alphaPalette = false;
  return true;
}

// Everything that can run out of memory is done on local vectors, and the swaps after it cannot
// fail, so a false return leaves this image as it was. Without copyPixels the result keeps the
// size, header and colour table of the source but its pixel bytes are zero.
bool CxImage::Copy(const CxImage& src, bool copyPixels, bool copySelection, bool copyAlpha) {
  if (this == &src) return true;
  try {
    std::vector<BYTE> dib = src.m_dib;
    if (!copyPixels && !dib.empty()) std::fill(dib.begin() + long(src.m_bitsOffset), dib.end(), BYTE(0));
    std::vector<BYTE> alpha = copyAlpha ? src.m_alpha : std::vector<BYTE>();
    std::vector<BYTE> selection = copySelection ? src.m_selection : std::vector<BYTE>();
    m_dib.swap(dib);
    m_alpha.swap(alpha);
    m_selection.swap(selection);
  } catch (const std::bad_alloc&) {
    return false;
  }
  m_width = src.m_width;
  m_height = src.m_height;
  m_stride = src.m_stride;
  m_colors = src.m_colors;
  m_bpp = src.m_bpp;
  m_bitsOffset = src.m_bitsOffset;
  CopyAttributes(src);
  return true;
}

void CxImage::CopyAttributes(const CxImage& from) {
  m_transIndex = from.m_transIndex;
  m_transColor = from.m_transColor;
  m_transColorSet = from.m_transColorSet;
  m_bkgndIndex = from.m_bkgndIndex;
  m_bkgndColor = from.m_bkgndColor;
  m_bkgndColorSet = from.m_bkgndColorSet;
  m_alphaPalette = from.m_alphaPalette;
}

// Moves the picture without copying pixels: this image's old content is dropped first, the buffers
// change hands, and the source ends up empty. Pointers into the old buffers of this image must not
// be used afterwards.
void CxImage::Transfer(CxImage& from) {
  if (this == &from) return;
  Destroy();
  std::swap(m_dib, from.m_dib);
  std::swap(m_alpha, from.m_alpha);
  std::swap(m_selection, from.m_selection);
  m_width = from.m_width;
  m_height = from.m_height;
  m_stride = from.m_stride;
  m_colors = from.m_colors;
  m_bpp = from.m_bpp;
  m_bitsOffset = from.m_bitsOffset;
  CopyAttributes(from);
  from.Destroy();
}

BYTE* CxImage::GetBits(DWORD row) { return IsValid() && row < m_height ? Row(long(row)) : nullptr; }
const BYTE* CxImage::GetBits(DWORD row) const { return IsValid() && row < m_height ? Row(long(row)) : nullptr; }

// ---- Colour table ----

RGBQUAD* CxImage::GetPalette() {
  // The table sits directly behind the header inside m_dib, so the pointer lasts only until the
  // image is created anew, destroyed or transferred. It is null for 24-bit and empty images.
  return m_colors ? reinterpret_cast<RGBQUAD*>(m_dib.data() + sizeof(BITMAPINFOHEADER)) : nullptr;
}

RGBQUAD CxImage::GetPaletteColor(BYTE index) const {
  if (!m_colors || index >= m_colors) return RGBQUAD{0, 0, 0, 0};
  RGBQUAD c;
  std::memcpy(&c, m_dib.data() + sizeof(BITMAPINFOHEADER) + size_t(index) * sizeof(RGBQUAD), sizeof(c));
  return c;
}

bool CxImage::SetPalette(const RGBQUAD* palette, DWORD count) {
  if (!m_colors || !palette) return false;
  RGBQUAD* table = GetPalette();
  const DWORD n = std::min(count, m_colors);
  std::memcpy(table, palette, n * sizeof(RGBQUAD));
  // Entries the caller did not supply turn black instead of keeping old colours: 10 colours given
  // to a 16-colour image clear entries 10 to 15.
  for (DWORD i = n; i < m_colors; ++i) table[i] = RGBQUAD{0, 0, 0, 0};
  return true;
}

void CxImage::SetGrayPalette() {
  RGBQUAD* table = GetPalette();
  if (!table) return;
  for (DWORD i = 0; i < m_colors; ++i) {
    // Spreads the entries evenly from 0 to 255: with 16 colours the step is 17, so entry 5 is 85.
    // Create gives a table at least 2 entries, so the divisor is not 0.
    const BYTE v = BYTE(i * 255 / (m_colors - 1));
    table[i] = RGBQUAD{v, v, v, 0};
  }
}

void CxImage::SetStdPalette() {
  RGBQUAD* table = GetPalette();
  if (!table) return;
  if (m_colors == 2) {
    table[0] = RGBQUAD{0, 0, 0, 0};
    table[1] = RGBQUAD{255, 255, 255, 0};
  } else if (m_colors == 16) {
    // kStd16 lists red, green, blue while RGBQUAD starts with blue, hence the reversed subscripts.
    for (int i = 0; i < 16; ++i) table[i] = RGBQUAD{kStd16[i][2], kStd16[i][1], kStd16[i][0], 0};
  } else {
    // 3 bits of red, 3 of green, 2 of blue.
    for (DWORD i = 0; i < 256; ++i) {
      // Blue is in the lowest two bits, green in the next three, red in the top three, each scaled
      // to 0..255. Index 227 (binary 11100011) gives blue 255, green 0, red 255. The loop relies
      // on 256 being the only other table size Create makes.
      table[i] = RGBQUAD{BYTE((i & 3) * 255 / 3), BYTE(((i >> 2) & 7) * 255 / 7), BYTE((i >> 5) * 255 / 7), 0};
    }
  }
}

namespace imaging {

// Compares squared distances in red, green and blue, unweighted. On a tie the lowest index wins,
// and an empty table gives 0. In the 16-step grey table, (100, 100, 100) is 12 away from entry 6
// (102) and 675 away from entry 5 (85), so 6 is returned.
BYTE NearestEntry(const RGBQUAD* table, DWORD count, int r, int g, int b) {
  long best = -1;
  BYTE index = 0;
  for (DWORD i = 0; i < count; ++i) {
    const long dr = long(table[i].rgbRed) - r, dg = long(table[i].rgbGreen) - g, db = long(table[i].rgbBlue) - b;
    const long d = dr * dr + dg * dg + db * db;
    if (best < 0 || d < best) {
      best = d;
      index = BYTE(i);
      if (d == 0) break;
    }
  }
  return index;
}

}  // namespace imaging

BYTE CxImage::GetNearestIndex(RGBQUAD c) const {
  if (!m_colors) return 0;
  return imaging::NearestEntry(reinterpret_cast<const RGBQUAD*>(m_dib.data() + sizeof(BITMAPINFOHEADER)), m_colors,
                               c.rgbRed, c.rgbGreen, c.rgbBlue);
}

// True only for a 256-entry table where entry i is the grey i, so that an index can be read as a
// brightness. A 16-step grey ramp fails, since its entry 1 is 17.
bool CxImage::IsGrayScale() const {
  if (!m_colors) return false;
  for (DWORD i = 0; i < m_colors; ++i) {
    const RGBQUAD p = GetPaletteColor(BYTE(i));
    if (p.rgbBlue != i || p.rgbGreen != i || p.rgbRed != i) return false;
  }
  return m_colors == 256;
}

// ---- Pixels ----

BYTE CxImage::RawIndex(long x, long y) const {
  // The caller guarantees that (x, y) is inside. The leftmost pixel is in the highest bits of a
  // byte: at 4 bits x = 5 is the low half of byte 2, at 1 bit x = 10 is byte 1 shifted right by 5.
  const BYTE* row = Row(y);
  switch (m_bpp) {
    case 8: return row[x];
    case 4: return BYTE((row[x >> 1] >> ((x & 1) ? 0 : 4)) & 0x0F);
    case 1: return BYTE((row[x >> 3] >> (7 - (x & 7))) & 1);
    default: return 0;
  }
}

void CxImage::RawSetIndex(long x, long y, BYTE index) {
  // Mirrors the bit order of RawIndex. Below 8 bits the byte is shared with neighbours, so only
  // this pixel's bits are replaced and surplus high bits of the index are cut off.
  BYTE* row = Row(y);
  switch (m_bpp) {
    case 8: row[x] = index; break;
    case 4: {
      BYTE& b = row[x >> 1];
      if (x & 1) {
        b = BYTE((b & 0xF0) | (index & 0x0F));
      } else {
        b = BYTE((b & 0x0F) | ((index & 0x0F) << 4));
      }
      break;
    }
    case 1: {
      BYTE& b = row[x >> 3];
      const BYTE mask = BYTE(0x80 >> (x & 7));
      b = (index & 1) ? BYTE(b | mask) : BYTE(b & ~mask);
      break;
    }
    default: break;
  }
}

// Alpha comes from the first source present: the alpha plane, then the table's reserved byte if
// m_alphaPalette is set, else 255. The plane has no row padding, so it is indexed by m_width and
// not by the stride.
RGBQUAD CxImage::RawColor(long x, long y) const {
  RGBQUAD c;
  if (m_bpp == 24) {
    const BYTE* p = Row(y) + 3 * x;
    c = RGBQUAD{p[0], p[1], p[2], 255};
  } else {
    c = GetPaletteColor(RawIndex(x, y));
    if (!m_alphaPalette) c.rgbReserved = 255;
  }
  if (!m_alpha.empty()) c.rgbReserved = m_alpha[size_t(y) * m_width + x];
  return c;
}

void CxImage::RawSetColor(long x, long y, RGBQUAD c) {
  if (m_bpp == 24) {
    BYTE* p = Row(y) + 3 * x;
    p[0] = c.rgbBlue;
    p[1] = c.rgbGreen;
    p[2] = c.rgbRed;
  } else {
    // An indexed image can only take the closest colour it already has, and the whole table may be
    // searched for each pixel. The alpha of c is not stored at any depth.
    RawSetIndex(x, y, GetNearestIndex(c));
  }
}

// The colour that stands for pixels beyond the edge: the background index first, then the
// background colour, and with neither set the pixel at (0, 0).
RGBQUAD CxImage::GetOutsideColor() const {
  if (!IsValid()) return RGBQUAD{0, 0, 0, 0};
  if (m_bkgndIndex >= 0 && m_colors) return GetPaletteColor(BYTE(m_bkgndIndex));
  if (m_bkgndColorSet) return m_bkgndColor;
  return RawColor(0, 0);
}

RGBQUAD CxImage::GetPixelColor(long x, long y, bool getAlpha) const {
  if (!IsValid()) return RGBQUAD{0, 0, 0, 0};
  RGBQUAD c = IsInside(x, y) ? RawColor(x, y) : GetOutsideColor();
  if (!getAlpha) c.rgbReserved = 0;
  return c;
}

BYTE CxImage::GetPixelIndex(long x, long y) const {
  if (!IsValid() || !m_colors) return 0;
  if (!IsInside(x, y)) return m_bkgndIndex >= 0 ? BYTE(m_bkgndIndex) : RawIndex(0, 0);
  return RawIndex(x, y);
}

void CxImage::SetPixelColor(long x, long y, RGBQUAD color, bool setAlpha) {
  if (!IsValid() || !IsInside(x, y)) return;
  RawSetColor(x, y, color);
  if (setAlpha) {
    // The first alpha written creates the plane, with every other pixel opaque. If memory for it
    // is missing, the colour stays set and the alpha is dropped.
    if (m_alpha.empty() && !AlphaCreate()) return;
    m_alpha[size_t(y) * m_width + x] = color.rgbReserved;
  }
}

void CxImage::SetPixelColor(long x, long y, COLORREF color) {
  SetPixelColor(x, y, RGBQUAD{GetBValue(color), GetGValue(color), GetRValue(color), 0}, false);
}

void CxImage::SetPixelIndex(long x, long y, BYTE index) {
  if (!IsValid() || !m_colors || !IsInside(x, y)) return;
  RawSetIndex(x, y, index);
}

RGBQUAD CxImage::GetTransColor() const {
  if (m_transIndex >= 0 && m_colors) return GetPaletteColor(BYTE(m_transIndex));
  return m_transColor;
}

// ---- Alpha ----

bool CxImage::AlphaCreate() {
  if (!IsValid()) return false;
  // An existing plane is kept with its values, so this can be called before any alpha write; a new
  // one starts opaque and leaves the look of the picture unchanged.
  if (!m_alpha.empty()) return true;
  try {
    m_alpha.assign(size_t(m_width) * m_height, 255);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

BYTE CxImage::AlphaGet(long x, long y) const {
  if (m_alpha.empty() || !IsInside(x, y)) return 255;
  return m_alpha[size_t(y) * m_width + x];
}

void CxImage::AlphaSet(long x, long y, BYTE level) {
  // Does not create the plane: without an earlier AlphaCreate the level is ignored.
  if (m_alpha.empty() || !IsInside(x, y)) return;
  m_alpha[size_t(y) * m_width + x] = level;
}

void CxImage::AlphaSet(BYTE level) {
  if (!m_alpha.empty()) std::fill(m_alpha.begin(), m_alpha.end(), level);
}

// ---- Selection ----

bool CxImage::SelectionCreate() {
  if (!IsValid()) return false;
  try {
    // Unlike AlphaCreate this also resets an existing plane. All zeros means nothing is selected,
    // whereas no plane at all means everything is.
    m_selection.assign(size_t(m_width) * m_height, 0);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

bool CxImage::SelectionDelete() {
  m_selection.clear();
  return true;
}

BYTE CxImage::SelectionGet(long x, long y) const {
  if (!IsInside(x, y)) return 0;
  if (m_selection.empty()) return 255;
  return m_selection[size_t(y) * m_width + x];
}

bool CxImage::SelectionGetMask(CxImage& dest) const {
  if (!IsValid() || m_selection.empty()) return false;
  CxImage mask;
  if (!mask.Create(m_width, m_height, 8)) return false;
  for (DWORD y = 0; y < m_height; ++y) {
    // Copied row by row because the mask's rows are padded to 4 bytes and the plane's are not. The
    // grey table from Create makes each index show as its selection level.
    std::memcpy(mask.Row(long(y)), m_selection.data() + size_t(y) * m_width, m_width);
  }
  dest.Transfer(mask);
  return true;
}

bool CxImage::SelectionSet(const CxImage& from) {
  if (!IsValid() || !from.IsValid() || from.m_width != m_width || from.m_height != m_height) return false;
  if (!SelectionCreate()) return false;
  for (DWORD y = 0; y < m_height; ++y) {
    for (DWORD x = 0; x < m_width; ++x) {
      const RGBQUAD c = from.RawColor(long(x), long(y));
      // The grey level of the source pixel becomes the selection strength, so black leaves a pixel
      // unselected and grey tones select it partly.
      m_selection[size_t(y) * m_width + x] = imaging::Grey(c.rgbRed, c.rgbGreen, c.rgbBlue);
    }
  }
  return true;
}

// Called on the changed image with its state before the change: 255 keeps the new pixel, 0 brings
// the old one back, and values between mix the two. Does nothing without a selection or when the
// sizes differ.
void CxImage::KeepUnselected(const CxImage& before) {
  if (m_selection.empty() || !before.IsValid() || before.m_width != m_width || before.m_height != m_height) return;
  // Indices cannot be mixed, so with equal indexed depths the old index is either taken whole
  // (strength below 128) or not at all. This brings back the old colour only where both tables
  // agree.
  const bool sameIndexed = m_colors && before.m_bpp == m_bpp;
  for (DWORD y = 0; y < m_height; ++y) {
    for (DWORD x = 0; x < m_width; ++x) {
      const int s = m_selection[size_t(y) * m_width + x];
      if (s == 255) continue;
      const long lx = long(x), ly = long(y);
      if (sameIndexed) {
        if (s < 128) RawSetIndex(lx, ly, before.RawIndex(lx, ly));
      } else if (s == 0) {
        RawSetColor(lx, ly, before.RawColor(lx, ly));
      } else {
        const RGBQUAD n = RawColor(lx, ly), o = before.RawColor(lx, ly);
        // Weighted by the strength: new 200, old 100 and s = 51 give (200 * 51 + 100 * 204) / 255
        // = 120.
        RawSetColor(lx, ly,
                    RGBQUAD{BYTE((n.rgbBlue * s + o.rgbBlue * (255 - s)) / 255),
                            BYTE((n.rgbGreen * s + o.rgbGreen * (255 - s)) / 255),
                            BYTE((n.rgbRed * s + o.rgbRed * (255 - s)) / 255), 0});
      }
      if (!m_alpha.empty()) {
        // Alpha is mixed by strength even where indices were switched whole; an earlier image
        // without an alpha plane counts as opaque.
        const int na = m_alpha[size_t(y) * m_width + x], oa = before.AlphaGet(lx, ly);
        m_alpha[size_t(y) * m_width + x] = BYTE((na * s + oa * (255 - s)) / 255);
      }
    }
  }
}

// Hands a finished result to dest, or into this image when dest is null. The result is empty
// afterwards.
bool CxImage::Deliver(CxImage& result, CxImage* dest) {
  if (dest) {
    dest->Transfer(result);
  } else {
    Transfer(result);
  }
  return true;
}

bool CxImage::MakeTrueColor() {
  if (!IsValid()) return false;
  if (m_bpp == 24) return true;
  CxImage out;
  if (!out.Create(m_width, m_height, 24)) return false;
  for (DWORD y = 0; y < m_height; ++y) {
    BYTE* dst = out.Row(long(y));
    for (DWORD x = 0; x < m_width; ++x) {
      const RGBQUAD c = GetPaletteColor(RawIndex(long(x), long(y)));
      dst[3 * x] = c.rgbBlue;
      dst[3 * x + 1] = c.rgbGreen;
      dst[3 * x + 2] = c.rgbRed;
    }
  }
  // A 24-bit image has no table, so an index is resolved to its colour here, while this image
  // still holds the table. As in GetTransColor, the index takes precedence over a stored colour.
  if (m_transIndex >= 0) {
    out.SetTransColor(GetPaletteColor(BYTE(m_transIndex)));
  } else if (m_transColorSet) {
    out.SetTransColor(m_transColor);
  }
  if (m_bkgndIndex >= 0) {
    out.SetBkgndColor(GetPaletteColor(BYTE(m_bkgndIndex)));
  } else if (m_bkgndColorSet) {
    out.SetBkgndColor(m_bkgndColor);
  }
  if (!m_alpha.empty()) {
    // The planes do not depend on the colour depth, so they are moved over instead of copied. This
    // is done only after Create has succeeded, since this image loses them here.
    out.m_alpha.swap(m_alpha);
  } else if (m_alphaPalette && out.AlphaCreate()) {
    // Table alpha becomes the alpha plane.
    for (DWORD y = 0; y < m_height; ++y) {
      for (DWORD x = 0; x < m_width; ++x) {
        out.m_alpha[size_t(y) * m_width + x] = GetPaletteColor(RawIndex(long(x), long(y))).rgbReserved;
      }
    }
  }
  out.m_selection.swap(m_selection);
  Transfer(out);
  return true;
}

// ---- Bitmap handles ----

bool CxImage::CreateFromHBITMAP(HBITMAP bitmap, HPALETTE palette, bool transparency) {
  BITMAP bm{};
  if (!bitmap || !GetObject(bitmap, sizeof(bm), &bm)) return false;
  const DWORD width = DWORD(bm.bmWidth), height = DWORD(bm.bmHeight < 0 ? -bm.bmHeight : bm.bmHeight);
  const int depth = bm.bmBitsPixel;
  // Depths between the supported ones are rounded up, and anything above 8 bits is read as 24, so
  // a 16-bit bitmap becomes true colour.
  const DWORD bpp = depth <= 1 ? 1 : depth <= 4 ? 4 : depth <= 8 ? 8 : 24;
  const bool withAlpha = transparency && depth == 32;
  CxImage img;
  if (!img.Create(width, height, bpp)) return false;

  HDC dc = CreateCompatibleDC(nullptr);
  if (!dc) return false;
  // GetDIBits writes the colour table behind the header, so there is room for the largest one, 256
  // entries.
  std::vector<BYTE> info(sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD), 0);
  auto* bmi = reinterpret_cast<BITMAPINFO*>(info.data());
  bmi->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bmi->bmiHeader.biWidth = LONG(width);
  bmi->bmiHeader.biHeight = LONG(height);
  bmi->bmiHeader.biPlanes = 1;
  bmi->bmiHeader.biBitCount = WORD(withAlpha ? 32 : bpp);
  bmi->bmiHeader.biCompression = BI_RGB;
  int lines = 0;
  std::vector<BYTE> wide;
  try {
    if (withAlpha) {
      // Rows of 32 bits are a multiple of 4 bytes already, so this buffer needs no padding. Colour
      // and alpha are split into img below, which has no 32-bit format.
      wide.resize(size_t(width) * 4 * height);
      lines = GetDIBits(dc, bitmap, 0, height, wide.data(), bmi, DIB_RGB_COLORS);
    } else {
      // Reads straight into the new image, whose rows have the same padding and bottom-up order
      // that GetDIBits produces for this header.
      lines = GetDIBits(dc, bitmap, 0, height, img.Row(0), bmi, DIB_RGB_COLORS);
    }
  } catch (const std::bad_alloc&) {
    lines = 0;
  }
  DeleteDC(dc);
  if (lines != int(height)) return false;

  if (withAlpha) {
    if (!img.AlphaCreate()) return false;
    for (DWORD y = 0; y < height; ++y) {
      const BYTE* src = wide.data() + size_t(y) * width * 4;
      BYTE* dst = img.Row(long(y));
      for (DWORD x = 0; x < width; ++x) {
        dst[3 * x] = src[4 * x];
        dst[3 * x + 1] = src[4 * x + 1];
        dst[3 * x + 2] = src[4 * x + 2];
        img.m_alpha[size_t(y) * width + x] = src[4 * x + 3];
      }
    }
  }
  if (bpp <= 8) {
    // A palette passed in takes the place of the table GetDIBits reported. Entries it does not
    // cover keep the grey values from Create.
    if (palette) {
      PALETTEENTRY entries[256];
      const UINT n = GetPaletteEntries(palette, 0, img.m_colors, entries);
      RGBQUAD* table = img.GetPalette();
      for (UINT i = 0; i < n && i < img.m_colors; ++i) {
        table[i] = RGBQUAD{entries[i].peBlue, entries[i].peGreen, entries[i].peRed, 0};
      }
    } else {
      img.SetPalette(bmi->bmiColors, img.m_colors);
    }
  }
  Transfer(img);
  return true;
}

// The caller owns the returned bitmap and keeps ownership of dc; only a device context made here
// is deleted. Null is returned for an empty image. The transparency flag has an effect only when
// there is an alpha plane.
HBITMAP CxImage::MakeBitmap(HDC dc, bool transparency) const {
  if (!IsValid()) return nullptr;
  HDC work = dc ? dc : CreateCompatibleDC(nullptr);
  if (!work) return nullptr;
  HBITMAP out = nullptr;
  if (transparency && !m_alpha.empty()) {
    BITMAPINFO bmi{};
    bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bmi.bmiHeader.biWidth = LONG(m_width);
    bmi.bmiHeader.biHeight = LONG(m_height);
    bmi.bmiHeader.biPlanes = 1;
    bmi.bmiHeader.biBitCount = 32;
    bmi.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    out = CreateDIBSection(work, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (out && bits) {
      BYTE* p = static_cast<BYTE*>(bits);
      for (DWORD y = 0; y < m_height; ++y) {
        for (DWORD x = 0; x < m_width; ++x, p += 4) {
          const RGBQUAD c = RawColor(long(x), long(y));
          const int a = c.rgbReserved;
          // Colours are stored multiplied by alpha, the form GDI's AlphaBlend expects: 200 at
          // alpha 128 becomes 100. The pointer p can run on from row to row because 32-bit rows
          // have no padding, and both images are bottom-up.
          p[0] = BYTE(c.rgbBlue * a / 255);
          p[1] = BYTE(c.rgbGreen * a / 255);
          p[2] = BYTE(c.rgbRed * a / 255);
          p[3] = BYTE(a);
        }
      }
    }
  } else {
    // m_dib already has the layout of a packed DIB, so its start serves both as the header and as
    // the BITMAPINFO with the colour table.
    out =
        CreateDIBitmap(work, reinterpret_cast<const BITMAPINFOHEADER*>(m_dib.data()), CBM_INIT,
                       m_dib.data() + m_bitsOffset, reinterpret_cast<const BITMAPINFO*>(m_dib.data()), DIB_RGB_COLORS);
  }
  if (!dc) DeleteDC(work);
  return out;
}
