// Bitmaps, DIB sections and the conversions between device-independent rows and 32-bit stores.
#include <algorithm>
#include <cstring>
#include <new>
#include <unordered_map>

#include "platform/gdi/Dib.h"
#include "platform/gdi/GdiObjects.h"

namespace gdi {

namespace {

// Both limits are needed, since 65536 x 65536 passes the side limit yet has 2^32 pixels. The
// widest bitmap allowed, 65536 pixels, may be at most 4096 rows high.
constexpr int64_t kMaxPixels = int64_t(1) << 28;  // 1 GiB of 32-bit pixels
constexpr int kMaxSide = 1 << 16;

bool SizeOk(int w, int h) { return w > 0 && h > 0 && w <= kMaxSide && h <= kMaxSide && int64_t(w) * h <= kMaxPixels; }

// Position of the mask's lowest set bit, 5 for 0x07E0. The zero test is required because the loop
// would not end on an empty mask.
int Shift(DWORD mask) {
  if (!mask) return 0;
  int s = 0;
  while (!(mask & 1)) {
    mask >>= 1;
    ++s;
  }
  return s;
}

int Bits(DWORD mask) {
  int n = 0;
  for (; mask; mask >>= 1) n += mask & 1;
  return n;
}

// Scales one masked channel to 0..255. Channels of 8 or more bits keep their top 8; narrower ones
// are scaled with rounding, so full intensity reaches 255. With mask 0x7C00 a field value of 16
// gives (16 * 255 + 15) / 31 = 132, and 31 gives 255.
BYTE Expand(DWORD v, DWORD mask) {
  if (!mask) return 0;
  int bits = Bits(mask);
  DWORD x = (v & mask) >> Shift(mask);
  if (bits >= 8) return BYTE(x >> (bits - 8));
  return BYTE((x * 255 + ((1u << bits) - 1) / 2) / ((1u << bits) - 1));
}

}  // namespace

// Validates a DIB header and derives the row format that ReadRow and WriteRow work from. With
// forRead the colour table is loaded too; without it colors stays empty and the caller supplies
// it, as GetDIBits does. After a false return some fields may already be overwritten, so the
// object must not be used.
bool DibFormat::Parse(const BITMAPINFO* bmi, UINT usage, bool forRead) {
  if (!bmi) return false;
  // Headers inside file images may sit at any address.
  BITMAPINFOHEADER h;
  std::memcpy(&h, bmi, sizeof(h));
  if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biSize > 1024) return false;
  if (h.biPlanes != 1 && h.biPlanes != 0) return false;
  width = h.biWidth;
  // Negated in 64 bits because the most negative biHeight has no positive 32-bit counterpart; the
  // range check below then rejects it.
  height = h.biHeight < 0 ? -int64_t(h.biHeight) : h.biHeight;
  topDown = h.biHeight < 0;
  bpp = h.biBitCount;
  if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) return false;
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) return false;
  const BYTE* after = reinterpret_cast<const BYTE*>(bmi) + h.biSize;
  masks[0] = masks[1] = masks[2] = 0;
  if (h.biCompression == BI_BITFIELDS) {
    if (bpp != 16 && bpp != 32) return false;
    // Headers of 52 bytes or more carry the masks at offset 40. A plain 40-byte header is followed
    // by them instead.
    if (h.biSize >= 52) {  // masks inside a larger header
      std::memcpy(masks, reinterpret_cast<const BYTE*>(bmi) + 40, sizeof(masks));
    } else {
      std::memcpy(masks, after, sizeof(masks));
      after += sizeof(masks);
    }
  } else if (h.biCompression == BI_RGB) {
    // Uncompressed 16-bit rows are 5-5-5. For uncompressed 32-bit rows the masks stay zero, which
    // ReadRow takes as the signal to copy pixels unchanged.
    if (bpp == 16) {
      masks[0] = 0x7C00;
      masks[1] = 0x03E0;
      masks[2] = 0x001F;
    }
  } else {
    return false;  // compressed rows are not drawn
  }
  colors.clear();
  if (bpp <= 8) {
    // A biClrUsed of zero means a full table. Larger counts are cut to 2^bpp, the number of
    // indices a pixel can express.
    size_t n = h.biClrUsed ? std::min<size_t>(h.biClrUsed, size_t(1) << bpp) : (size_t(1) << bpp);
    if (forRead) {
      const RGBQUAD* table = reinterpret_cast<const RGBQUAD*>(after);
      // Here the table holds 16-bit palette indices, not RGBQUADs, so entries are two bytes apart
      // and each is resolved to a colour now. Pixels keep blue in the low byte, matching RGBQUAD's
      // blue, green, red order.
      if (usage == DIB_PAL_COLORS) {
        (void)table;
        for (size_t i = 0; i < n; ++i) {
          WORD index;
          std::memcpy(&index, after + 2 * i, sizeof(index));
          DWORD p = ColorToPixel(PALETTEINDEX(index));
          colors.push_back(RGBQUAD{BYTE(p), BYTE(p >> 8), BYTE(p >> 16), 0});
        }
      } else {
        colors.assign(table, table + n);
      }
    }
  }
  // Rows are padded to 32 bits: 3 pixels at 24 bpp are 72 bits, so (72 + 31) / 32 = 3 units, or 12
  // bytes.
  stride = ((int64_t(width) * bpp + 31) / 32) * 4;
  return true;
}

// Decodes count pixels into 0x00RRGGBB values. Only unmasked 32-bit rows keep their top byte,
// which may hold alpha; the other layouts leave it zero.
void DibFormat::ReadRow(const BYTE* src, DWORD* out, int count) const {
  switch (bpp) {
    case 32:
      if (!masks[0]) {
        std::memcpy(out, src, size_t(count) * 4);
      } else {
        for (int x = 0; x < count; ++x) {
          DWORD v;
          std::memcpy(&v, src + 4 * x, 4);
          out[x] = (DWORD(Expand(v, masks[0])) << 16) | (DWORD(Expand(v, masks[1])) << 8) | Expand(v, masks[2]);
        }
      }
      break;
    case 24:
      for (int x = 0; x < count; ++x)
        out[x] = DWORD(src[3 * x]) | (DWORD(src[3 * x + 1]) << 8) | (DWORD(src[3 * x + 2]) << 16);
      break;
    case 16:
      for (int x = 0; x < count; ++x) {
        DWORD v = DWORD(src[2 * x]) | (DWORD(src[2 * x + 1]) << 8);
        out[x] = (DWORD(Expand(v, masks[0])) << 16) | (DWORD(Expand(v, masks[1])) << 8) | Expand(v, masks[2]);
      }
      break;
    default: {
      int per = 8 / bpp;
      DWORD maskv = (1u << bpp) - 1;
      for (int x = 0; x < count; ++x) {
        BYTE b = src[x / per];
        // The leftmost pixel sits in the highest bits. At 4 bpp pixel 0 is shifted down by 4 and
        // pixel 1 by 0.
        DWORD idx = (b >> (8 - bpp * (x % per + 1))) & maskv;
        if (idx < colors.size()) {
          const RGBQUAD& q = colors[idx];
          out[x] = DWORD(q.rgbBlue) | (DWORD(q.rgbGreen) << 8) | (DWORD(q.rgbRed) << 16);
        } else {
          // An index beyond a short colour table reads as black.
          out[x] = 0;
        }
      }
    }
  }
}

// Finds the table entry with the smallest squared RGB distance. The largest possible distance, 3 *
// 255 * 255 = 195075, is below the starting bestD, so a non-empty table always yields a real
// match. Ties go to the lowest index, and an empty table gives 0.
int NearestIndex(const std::vector<RGBQUAD>& table, DWORD px) {
  int r = (px >> 16) & 0xFF, g = (px >> 8) & 0xFF, b = px & 0xFF;
  int best = 0, bestD = 1 << 30;
  for (size_t i = 0; i < table.size(); ++i) {
    int dr = r - table[i].rgbRed, dg = g - table[i].rgbGreen, db = b - table[i].rgbBlue;
    int d = dr * dr + dg * dg + db * db;
    if (d < bestD) {
      bestD = d;
      best = int(i);
      if (!d) break;
    }
  }
  return best;
}

void DibFormat::WriteRow(const DWORD* in, BYTE* dst, int count) const {
  switch (bpp) {
    case 32: std::memcpy(dst, in, size_t(count) * 4); break;
    case 24:
      for (int x = 0; x < count; ++x) {
        dst[3 * x] = BYTE(in[x]);
        dst[3 * x + 1] = BYTE(in[x] >> 8);
        dst[3 * x + 2] = BYTE(in[x] >> 16);
      }
      break;
    case 16:
      for (int x = 0; x < count; ++x) {
        DWORD p = in[x];
        // Keeps the top five bits of each channel: 0xFF8040 becomes 31, 16 and 8, packed as
        // 0x7E08.
        WORD v = WORD((((p >> 19) & 0x1F) << 10) | (((p >> 11) & 0x1F) << 5) | ((p >> 3) & 0x1F));
        dst[2 * x] = BYTE(v);
        dst[2 * x + 1] = BYTE(v >> 8);
      }
      break;
    default: {
      int per = 8 / bpp;
      // The table search runs once per distinct colour in the row. The top byte is masked off
      // below so that pixels differing only there share an entry.
      std::unordered_map<DWORD, int> cache;
      for (int x = 0; x < count; ++x) {
        DWORD p = in[x] & 0xFFFFFF;
        auto it = cache.find(p);
        int idx = it != cache.end() ? it->second : (cache[p] = NearestIndex(colors, p));
        int sh = 8 - bpp * (x % per + 1);
        BYTE& b = dst[x / per];
        // Replaces only this pixel's bits, leaving its neighbours in the byte intact. At 4 bpp,
        // writing index 5 at x = 1 turns 0xA0 into 0xA5.
        b = BYTE((b & ~(((1 << bpp) - 1) << sh)) | (idx << sh));
      }
    }
  }
}

// Standard colours for bitmaps without a table of their own; depths other than 1, 4 and 8 give an
// empty one. Entries are listed blue first, so {0, 0, 128} is dark red.
std::vector<RGBQUAD> DefaultColorTable(int bpp) {
  std::vector<RGBQUAD> t;
  if (bpp == 1) {
    t = {{0, 0, 0, 0}, {255, 255, 255, 0}};
  } else if (bpp == 4) {
    static const BYTE k[16][3] = {{0, 0, 0},       {0, 0, 128},   {0, 128, 0},   {0, 128, 128},
                                  {128, 0, 0},     {128, 0, 128}, {128, 128, 0}, {128, 128, 128},
                                  {192, 192, 192}, {0, 0, 255},   {0, 255, 0},   {0, 255, 255},
                                  {255, 0, 0},     {255, 0, 255}, {255, 255, 0}, {255, 255, 255}};
    for (const auto& c : k) t.push_back({c[0], c[1], c[2], 0});
  } else if (bpp == 8) {
    // A 6 x 6 x 6 colour cube in steps of 51 takes indices 0 to 215, with index = 36r + 6g + b.
    for (int r = 0; r < 6; ++r)
      for (int g = 0; g < 6; ++g)
        for (int b = 0; b < 6; ++b) t.push_back({BYTE(b * 51), BYTE(g * 51), BYTE(r * 51), 0});
    // The remaining 40 entries are greys from 6 to 248; black and white are already in the cube.
    for (int i = 0; i < 40; ++i) {
      BYTE v = BYTE((i + 1) * 255 / 41);
      t.push_back({v, v, v, 0});
    }
  }
  return t;
}

namespace {

// The row format of a DIB section's own bits.
DibFormat SectionFormat(const BitmapObj& b) {
  DibFormat f;
  f.width = b.width;
  f.height = b.height;
  f.bpp = b.bpp;
  f.colors = b.colors;
  std::memcpy(f.masks, b.masks, sizeof(f.masks));
  // CreateDIBSection stores masks only for BI_BITFIELDS, so an uncompressed 16-bit section arrives
  // here without any and needs the 5-5-5 defaults.
  if (b.bpp == 16 && !b.masks[0]) {
    f.masks[0] = 0x7C00;
    f.masks[1] = 0x03E0;
    f.masks[2] = 0x001F;
  }
  return f;
}

}  // namespace

// Refreshes the 32-bit store from the section's own bits, picking up what the program wrote there
// directly. The store is top-down, so rows of a bottom-up section are flipped. Call it only for a
// mirrored bitmap, since CreateDIBSection allocates pixels for no other section. The lock keeps
// Import and Export from overlapping.
void BitmapObj::Import() {
  std::lock_guard<std::mutex> lock(syncMutex);
  DibFormat f = SectionFormat(*this);
  int stride = DibStride();
  for (int y = 0; y < height; ++y) {
    int row = topDown ? y : height - 1 - y;
    f.ReadRow(dibBits + size_t(row) * stride, pixels.data() + size_t(y) * width, width);
  }
}

// The reverse of Import: encodes the store back into the section's bits after drawing. It
// overwrites each row, so direct writes made since the last Import are lost; callers therefore
// import first, change the store, then export.
void BitmapObj::Export() {
  std::lock_guard<std::mutex> lock(syncMutex);
  DibFormat f = SectionFormat(*this);
  int stride = DibStride();
  for (int y = 0; y < height; ++y) {
    int row = topDown ? y : height - 1 - y;
    f.WriteRow(pixels.data() + size_t(y) * width, dibBits + size_t(row) * stride, width);
  }
}

// Makes an unregistered, black bitmap, or null for a bad size or failed allocation. Even a
// monochrome one stores 32 bits per pixel; bpp is only the depth reported to callers.
std::shared_ptr<BitmapObj> NewDdb(int w, int h, bool mono) {
  if (!SizeOk(w, h)) return nullptr;
  try {
    auto b = std::make_shared<BitmapObj>();
    b->width = w;
    b->height = h;
    b->mono = mono;
    b->bpp = mono ? 1 : 32;
    b->pixels.assign(size_t(w) * h, 0);
    return b;
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

}  // namespace gdi

using namespace gdi;

// The result is monochrome when a memory DC has a monochrome bitmap selected. A zero width or
// height gives a 1 x 1 monochrome bitmap, while a negative one fails.
HBITMAP CreateCompatibleBitmap(HDC hdc, int w, int h) {
  auto dc = LookupDc(hdc);
  if (!dc || w < 0 || h < 0) return nullptr;
  bool mono = dc->kind == DcObj::kMemory && dc->st.bitmap && dc->st.bitmap->mono;
  if (w == 0 || h == 0) {
    w = h = 1;
    mono = true;
  }
  auto b = NewDdb(w, h, mono);
  return b ? static_cast<HBITMAP>(Register(b)) : nullptr;
}

// The requested depth only describes the layout of bits: the bitmap itself becomes monochrome for
// 1 bpp and 32-bit for the rest. Negative sizes are refused by NewDdb.
HBITMAP CreateBitmap(int w, int h, UINT planes, UINT bpp, const void* bits) {
  if (planes != 1 || (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32)) return nullptr;
  if (w == 0 || h == 0) {
    w = h = 1;
    bpp = 1;
  }
  auto b = NewDdb(w, h, bpp == 1);
  if (!b) return nullptr;
  if (bits) {
    // Rows of a bitmap's own bits are word-aligned.
    int stride = ((w * int(bpp) + 15) / 16) * 2;
    DibFormat f;
    f.width = w;
    f.height = h;
    f.bpp = int(bpp);
    f.colors = DefaultColorTable(int(bpp));
    // These 16-bit rows are read as 5-6-5, unlike the 5-5-5 default of DIBs.
    if (bpp == 16) {
      f.masks[0] = 0xF800;
      f.masks[1] = 0x07E0;
      f.masks[2] = 0x001F;
    }
    const BYTE* src = static_cast<const BYTE*>(bits);
    for (int y = 0; y < h; ++y) f.ReadRow(src + size_t(y) * stride, b->pixels.data() + size_t(y) * w, w);
    if (b->mono)
      for (auto& p : b->pixels) p = MonoColor(p);
  }
  return static_cast<HBITMAP>(Register(b));
}

// The row size is recomputed from width and depth; bmWidthBytes is not consulted.
HBITMAP CreateBitmapIndirect(const BITMAP* bm) {
  if (!bm) return nullptr;
  return CreateBitmap(bm->bmWidth, bm->bmHeight, bm->bmPlanes, bm->bmBitsPixel, bm->bmBits);
}

// Creates a bitmap whose bits the program can write directly. The pointer handed back belongs to
// the bitmap's dibStorage, so it must not be freed or used after the bitmap is gone. It is nulled
// first, so the early failures leave no stale address.
HBITMAP CreateDIBSection(HDC hdc, const BITMAPINFO* bmi, UINT usage, void** bits, HANDLE section, DWORD) {
  if (bits) *bits = nullptr;
  if (section) return nullptr;  // file-mapping sections are not supported
  if (usage == DIB_PAL_COLORS && !LookupDc(hdc)) return nullptr;
  DibFormat f;
  if (!f.Parse(bmi, usage, true)) return nullptr;
  if (!SizeOk(int(f.width), int(f.height))) return nullptr;
  // 32-bit sections are drawn in place, so only the xRGB layout is accepted for them.
  if (f.bpp == 32 && f.masks[0] && (f.masks[0] != 0xFF0000 || f.masks[1] != 0xFF00 || f.masks[2] != 0xFF))
    return nullptr;
  try {
    auto b = std::make_shared<BitmapObj>();
    b->dib = true;
    b->width = int(f.width);
    b->height = int(f.height);
    b->bpp = f.bpp;
    b->topDown = f.topDown;
    b->colors = f.colors;
    // Pads a short table with black so that each index a pixel can hold has an entry.
    if (f.bpp <= 8 && b->colors.size() < (size_t(1) << f.bpp))
      b->colors.resize(size_t(1) << f.bpp, RGBQUAD{0, 0, 0, 0});
    if (bmi->bmiHeader.biCompression == BI_BITFIELDS) std::memcpy(b->masks, f.masks, sizeof(b->masks));
    b->dibSize = size_t(f.stride) * f.height;
    b->dibStorage.reset(new BYTE[b->dibSize]());
    b->dibBits = b->dibStorage.get();
    // A mirrored section is drawn in a separate 32-bit store that Import and Export keep in step
    // with dibBits.
    if (b->Mirrored()) b->pixels.assign(size_t(b->width) * b->height, 0);
    if (bits) *bits = b->dibBits;
    return static_cast<HBITMAP>(Register(b));
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

namespace {

// Copies DIB rows into a bitmap: `first` is the first DIB row (DIB order) held by `bits`.
int PutDibRows(BitmapObj& bm, const DibFormat& f, UINT first, UINT lines, const BYTE* bits) {
  // Importing first preserves the rows this call does not touch, because Export later rewrites the
  // whole section.
  if (bm.Mirrored()) bm.Import();
  Surface s = bm.View();
  int w = std::min<int>(bm.width, int(f.width));
  int done = 0;
  std::vector<DWORD> row(size_t(f.width));
  for (UINT i = 0; i < lines; ++i) {
    int64_t dibRow = int64_t(first) + i;
    if (dibRow >= f.height) break;
    // Bottom-up row 0 is the lowest line: with height 10, DIB row 2 lands on y = 7. Rows outside
    // the bitmap are skipped instead of ending the loop, since later bottom-up rows may still fall
    // inside.
    int y = f.topDown ? int(dibRow) : int(f.height - 1 - dibRow);
    if (y < 0 || y >= bm.height) continue;
    f.ReadRow(bits + size_t(i) * f.stride, row.data(), int(f.width));
    DWORD* dst = s.Row(y);
    for (int x = 0; x < w; ++x)
      dst[x] = bm.mono ? MonoColor(row[x]) : (row[x] & 0xFFFFFF) | (f.bpp == 32 ? row[x] & 0xFF000000u : 0);
    ++done;
  }
  if (bm.Mirrored()) bm.Export();
  return done;
}

}  // namespace

// Returns the number of rows stored, or 0 on a bad handle, null bits or unusable header.
int SetDIBits(HDC, HBITMAP hbm, UINT start, UINT lines, const void* bits, const BITMAPINFO* bmi, UINT usage) {
  auto bm = LookupAs<BitmapObj>(hbm, OBJ_BITMAP);
  DibFormat f;
  if (!bm || !bits || !f.Parse(bmi, usage, true)) return 0;
  return PutDibRows(*bm, f, start, lines, static_cast<const BYTE*>(bits));
}

// The size comes from header but the pixel format from bmi, so the two may differ; PutDibRows
// clips to the smaller. Without CBM_INIT the bitmap stays black. Registration comes last, so a
// failed initialisation simply releases the bitmap.
HBITMAP CreateDIBitmap(HDC hdc, const BITMAPINFOHEADER* header, DWORD init, const void* bits, const BITMAPINFO* bmi,
                       UINT usage) {
  if (!header || !LookupDc(hdc)) return nullptr;
  int w = header->biWidth, h = header->biHeight < 0 ? -header->biHeight : header->biHeight;
  auto bm = NewDdb(w, h, false);
  if (!bm) return nullptr;
  if (init & CBM_INIT) {
    DibFormat f;
    if (!bits || !f.Parse(bmi, usage, true)) return nullptr;
    PutDibRows(*bm, f, 0, UINT(f.height), static_cast<const BYTE*>(bits));
  }
  return static_cast<HBITMAP>(Register(bm));
}

// Works in three ways: null bits with a zero biBitCount fills in the header, null bits with a
// depth set fills in the image size and colour table or masks, and otherwise rows are converted as
// well. The header is written through a reference into the caller's bmi.
int GetDIBits(HDC hdc, HBITMAP hbm, UINT start, UINT lines, LPVOID bits, LPBITMAPINFO bmi, UINT usage) {
  auto bm = LookupAs<BitmapObj>(hbm, OBJ_BITMAP);
  if (!bm || !bmi || !LookupDc(hdc)) return 0;
  BITMAPINFOHEADER& h = bmi->bmiHeader;
  if (h.biSize < sizeof(BITMAPINFOHEADER)) return 0;
  if (!bits && h.biBitCount == 0) {
    // Only the format is asked for.
    h.biWidth = bm->width;
    h.biHeight = bm->dib && bm->topDown ? -bm->height : bm->height;
    h.biPlanes = 1;
    h.biBitCount = WORD(bm->bpp);
    h.biCompression = BI_RGB;
    h.biSizeImage = DWORD(((bm->width * bm->bpp + 31) / 32) * 4 * bm->height);
    h.biClrUsed = 0;
    h.biClrImportant = 0;
    return 1;
  }
  DibFormat f;
  if (!f.Parse(bmi, usage, false)) return 0;
  h.biSizeImage = DWORD(f.stride * f.height);
  if (f.bpp <= 8) {
    // A section's own table is used only when the depths match, as its indices mean nothing at
    // another depth. The full table is written, so at 8 bpp the caller needs room for 1024 bytes
    // after the header.
    f.colors = (bm->dib && !bm->colors.empty() && bm->bpp == f.bpp) ? bm->colors : DefaultColorTable(f.bpp);
    RGBQUAD* table = reinterpret_cast<RGBQUAD*>(reinterpret_cast<BYTE*>(bmi) + h.biSize);
    std::memcpy(table, f.colors.data(), f.colors.size() * sizeof(RGBQUAD));
  } else if (h.biCompression == BI_BITFIELDS) {
    DWORD* m = reinterpret_cast<DWORD*>(reinterpret_cast<BYTE*>(bmi) + h.biSize);
    if (f.bpp == 32) {
      m[0] = 0xFF0000;
      m[1] = 0xFF00;
      m[2] = 0xFF;
    } else {
      m[0] = 0xF800;
      m[1] = 0x07E0;
      m[2] = 0x001F;
    }
    // WriteRow packs 16-bit pixels as 5-5-5, which would contradict the masks just stored.
    if (f.bpp == 16) {
      return 0;  // 5-6-5 rows are not written
    }
  }
  if (!bits) return 1;
  if (bm->Mirrored()) bm->Import();
  Surface s = bm->View();
  int w = std::min<int>(bm->width, int(f.width));
  std::vector<DWORD> row(size_t(f.width), 0);
  int done = 0;
  BYTE* out = static_cast<BYTE*>(bits);
  for (UINT i = 0; i < lines; ++i) {
    int64_t dibRow = int64_t(start) + i;
    if (dibRow >= f.height) break;
    int y = f.topDown ? int(dibRow) : int(f.height - 1 - dibRow);
    // Lines below the bitmap are neither written nor counted.
    if (y >= bm->height) continue;
    std::fill(row.begin(), row.end(), 0);
    const DWORD* src = s.Row(y);
    for (int x = 0; x < w; ++x) row[x] = src[x];
    BYTE* dst = out + size_t(i) * f.stride;
    // WriteRow sets only pixel bits, so the padding at the row's end has to be cleared here.
    std::memset(dst, 0, size_t(f.stride));
    f.WriteRow(row.data(), dst, int(f.width));
    ++done;
  }
  return done;
}

// With null bits it returns the size needed. Otherwise it copies word-aligned rows from the top
// and may cut the last one: with a stride of 8 and size 20 it copies 8, 8 and 4 bytes.
LONG GetBitmapBits(HBITMAP hbm, LONG size, LPVOID bits) {
  auto bm = LookupAs<BitmapObj>(hbm, OBJ_BITMAP);
  if (!bm || size < 0) return 0;
  int stride = ((bm->width * bm->bpp + 15) / 16) * 2;
  LONG total = LONG(int64_t(stride) * bm->height);
  if (!bits) return total;
  if (bm->Mirrored()) bm->Import();
  DibFormat f;
  f.width = bm->width;
  f.bpp = bm->bpp;
  f.colors = DefaultColorTable(bm->bpp);
  Surface s = bm->View();
  LONG done = 0;
  std::vector<BYTE> row(static_cast<size_t>(stride));
  for (int y = 0; y < bm->height && done < size; ++y) {
    std::fill(row.begin(), row.end(), 0);
    f.WriteRow(s.Row(y), row.data(), bm->width);
    LONG n = std::min<LONG>(stride, size - done);
    std::memcpy(static_cast<BYTE*>(bits) + done, row.data(), size_t(n));
    done += n;
  }
  return done;
}

// Accepts whole rows only, unlike GetBitmapBits: with a stride of 8 and size 20 it stores two rows
// and returns 16. Rows not supplied keep their contents, which is why a mirrored section is
// imported before the export at the end.
LONG SetBitmapBits(HBITMAP hbm, DWORD size, const void* bits) {
  auto bm = LookupAs<BitmapObj>(hbm, OBJ_BITMAP);
  if (!bm || !bits) return 0;
  int stride = ((bm->width * bm->bpp + 15) / 16) * 2;
  if (bm->Mirrored()) bm->Import();
  DibFormat f;
  f.width = bm->width;
  f.bpp = bm->bpp;
  f.colors = DefaultColorTable(bm->bpp);
  Surface s = bm->View();
  LONG done = 0;
  for (int y = 0; y < bm->height && DWORD(done + stride) <= size; ++y) {
    f.ReadRow(static_cast<const BYTE*>(bits) + done, s.Row(y), bm->width);
    if (bm->mono)
      for (int x = 0; x < bm->width; ++x) s.Row(y)[x] = MonoColor(s.Row(y)[x]);
    done += stride;
  }
  if (bm->Mirrored()) bm->Export();
  return done;
}
