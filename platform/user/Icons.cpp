// Icons and cursors: the table of pictures behind icon handles, their making from bitmaps and
// files, their bitmaps handed back, and drawing. A handle is a tagged index into the table, so a
// destroyed one is simply not found; the pictures themselves are shared and never change, so a
// picture that the screen shows stays valid after its handle is destroyed.
#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>

#include "platform/gdi/WinGdi.h"
#include "platform/res/Resources.h"
#include "platform/user/DibCanvas.h"
#include "platform/user/IconFile.h"
#include "platform/user/WinIcons.h"
#include "platform/user/WinUser.h"

namespace user {

namespace {

// The tag sits above a 16-bit table index: index 5 gives 0x00D20005. Image lists use another tag
// (0x00D10000), so a list handle passed as an icon is turned down before the table is searched.
constexpr uintptr_t kIconTag = 0x00D20000;
constexpr uintptr_t kIndexMask = 0xFFFF;
constexpr std::streamsize kMaxIconFileBytes = 64 << 20;

// The mutex guards both the map and `next`. `next` runs from 1 to 0xFFFF, so index 0 is not handed
// out; the pictures are const and shared, and a reader needs the lock only to find one.
struct IconTable {
  std::mutex mutex;
  std::map<uintptr_t, std::shared_ptr<const IconPicture>> icons;
  uintptr_t next = 1;
};

IconTable& Table() {
  static auto* table = new IconTable();  // handles may be destroyed during exit
  return *table;
}

// The height limit is twice the width limit because the mask of a monochrome icon stacks the AND
// and XOR halves in one bitmap: a 1024 x 1024 picture comes as 1024 x 2048.
bool ReadBitmap(HBITMAP bitmap, int* width, int* height, int* bitsPixel, std::vector<uint32_t>* out) {
  return ReadBitmapPixels(bitmap, kMaxIconSide, 2 * kMaxIconSide, width, height, bitsPixel, out);
}

// A 32-bit top-down DIB section holding the pixels (alpha bytes included).
HBITMAP MakeColorBitmap(int w, int h, const std::vector<uint32_t>& pixels) {
  BITMAPINFO bmi = TopDownDib32(w, h);
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(nullptr, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!bitmap) return nullptr;
  std::copy(pixels.begin(), pixels.end(), static_cast<uint32_t*>(bits));
  GdiFlush();
  return bitmap;
}

// A monochrome bitmap: white where the bit is set.
HBITMAP MakeMaskBitmap(int w, int h, const std::vector<uint8_t>& mask) {
  // CreateBitmap wants each row padded to 16 bits: w = 17 gives (17 + 15) / 16 = 2 words, a stride
  // of 4 bytes.
  const size_t stride = ((static_cast<size_t>(w) + 15) / 16) * 2;
  std::vector<BYTE> bits(stride * static_cast<size_t>(h), 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (mask[static_cast<size_t>(y) * w + x]) bits[stride * y + x / 8] |= static_cast<BYTE>(0x80 >> (x % 8));
  return CreateBitmap(w, h, 1, 1, bits.data());
}

// An empty result stands for failure: a file that cannot be opened, is empty or too large, or is
// read only in part.
std::vector<uint8_t> ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  in.seekg(0, std::ios::end);
  const std::streamsize size = in.tellg();
  if (size <= 0 || size > kMaxIconFileBytes) return {};
  in.seekg(0);
  std::vector<uint8_t> bytes(static_cast<size_t>(size));
  if (!in.read(reinterpret_cast<char*>(bytes.data()), size)) return {};
  return bytes;
}

// Draws a frame already at its drawing size.
BOOL DrawFrame(HDC dc, int x, int y, const IconFrame& f, UINT flags) {
  const int w = f.width, h = f.height;
  DibCanvas color(w, h);
  if (!color.ok()) return FALSE;
  // Alpha blending serves only the full drawing. With DI_MASK or DI_IMAGE alone, a picture with
  // alpha goes through the raster operations below, like one without.
  if (f.hasAlpha && (flags & DI_NORMAL) == DI_NORMAL) {
    // Premultiplied, as AlphaBlend takes it.
    for (int yy = 0; yy < h; ++yy)
      for (int xx = 0; xx < w; ++xx) {
        const uint32_t p = f.argb[static_cast<size_t>(yy) * w + xx], a = p >> 24;
        uint32_t out = a << 24;
        // Scales each colour byte by alpha, rounded to nearest: a byte of 200 at alpha 128 gives
        // (200 * 128 + 127) / 255 = 100. No byte can come out above alpha, as premultiplied pixels
        // require.
        for (int shift = 0; shift < 24; shift += 8) out |= ((((p >> shift) & 0xFF) * a + 127) / 255) << shift;
        color.at(xx, yy) = out;
      }
    color.Flush();
    BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    return AlphaBlend(dc, x, y, w, h, color.dc(), 0, 0, w, h, blend);
  }
  BOOL ok = TRUE;
  if (flags & DI_MASK) {
    DibCanvas mask(w, h);
    if (!mask.ok()) return FALSE;
    for (int yy = 0; yy < h; ++yy)
      for (int xx = 0; xx < w; ++xx) mask.at(xx, yy) = f.mask[static_cast<size_t>(yy) * w + xx] ? 0xFFFFFFu : 0u;
    mask.Flush();
    // With both parts drawn, the mask is ANDed in first: white keeps the screen, black clears it
    // for the picture. Alone, the mask is copied as a black and white picture.
    ok = BitBlt(dc, x, y, w, h, mask.dc(), 0, 0, (flags & DI_IMAGE) ? SRCAND : SRCCOPY);
  }
  if (flags & DI_IMAGE) {
    for (int yy = 0; yy < h; ++yy)
      for (int xx = 0; xx < w; ++xx) color.at(xx, yy) = f.argb[static_cast<size_t>(yy) * w + xx] & 0xFFFFFFu;
    color.Flush();
    // XOR puts the colour on the pixels that the mask cleared. Where the mask kept the screen,
    // black leaves it as it is and white inverts it, so the colour under the mask matters too.
    ok = BitBlt(dc, x, y, w, h, color.dc(), 0, 0, (flags & DI_MASK) ? SRCINVERT : SRCCOPY) && ok;
  }
  return ok;
}

}  // namespace

// Takes the picture over and makes it immutable. A picture without frames must be refused here, as
// GetIconInfo and GetIconSize use the first frame without a check.
HICON AddIconPicture(IconPicture picture) {
  if (picture.frames.empty()) return nullptr;
  auto shared = std::make_shared<const IconPicture>(std::move(picture));
  IconTable& t = Table();
  std::lock_guard<std::mutex> l(t.mutex);
  // Starts at `next` rather than at the lowest free index, so a freed handle value comes back only
  // after the counter has gone round. 0xFFFF tries look at each index once.
  for (uintptr_t tries = 0; tries < kIndexMask; ++tries) {
    const uintptr_t i = t.next;
    t.next = t.next % kIndexMask + 1;
    if (t.icons.count(i)) continue;
    t.icons[i] = std::move(shared);
    return reinterpret_cast<HICON>(kIconTag | i);
  }
  return nullptr;
}

std::shared_ptr<const IconPicture> IconPictureOf(HICON icon) {
  const uintptr_t v = reinterpret_cast<uintptr_t>(icon);
  if ((v & ~kIndexMask) != kIconTag) return nullptr;
  IconTable& t = Table();
  std::lock_guard<std::mutex> l(t.mutex);
  auto it = t.icons.find(v & kIndexMask);
  return it == t.icons.end() ? nullptr : it->second;
}

HICON LoadIconPictureFile(const std::string& path, bool cursor, int cx, int cy, UINT flags) {
  if (cx < 0 || cy < 0 || cx > kMaxIconSide || cy > kMaxIconSide) return nullptr;
  const std::vector<uint8_t> bytes = ReadFileBytes(path);
  if (bytes.empty()) return nullptr;
  // Each side left at 0 gets the system size by itself. Without the flag, 0 x 0 reaches the reader
  // with scaling off, so the picture keeps the size it has in the file.
  if (flags & LR_DEFAULTSIZE) {
    const int side = GetSystemMetrics(cursor ? SM_CXCURSOR : SM_CXICON);
    if (!cx) cx = side;
    if (!cy) cy = side;
  }
  IconPicture picture;
  if (!ReadIconFile(bytes.data(), bytes.size(), cx, cy, cx > 0 || cy > 0, &picture)) return nullptr;
  if (cursor != picture.cursor) {
    // An icon file taken as a cursor points with its centre; a cursor file taken as an icon has
    // no hot spot of its own.
    picture.cursor = cursor;
    if (!cursor)
      for (IconFrame& f : picture.frames) f.hotspot = POINT{f.width / 2, f.height / 2};
  }
  return AddIconPicture(std::move(picture));
}

}  // namespace user

using namespace user;

HICON CreateIconIndirect(PICONINFO info) {
  if (!info || !info->hbmMask) return nullptr;
  int mw = 0, mh = 0, mbpp = 0;
  std::vector<uint32_t> mask;
  if (!ReadBitmap(info->hbmMask, &mw, &mh, &mbpp, &mask)) return nullptr;
  IconFrame f;
  if (info->hbmColor) {
    int cw = 0, ch = 0, cbpp = 0;
    std::vector<uint32_t> color;
    if (!ReadBitmap(info->hbmColor, &cw, &ch, &cbpp, &color) || cw != mw || ch != mh || ch > kMaxIconSide)
      return nullptr;
    f.width = cw;
    f.height = ch;
    f.argb = std::move(color);
    // A 32-bit bitmap whose alpha bytes are all 0 counts as one without alpha; taken at its word
    // it would draw as nothing.
    f.hasAlpha = cbpp == 32 && std::any_of(f.argb.begin(), f.argb.end(), [](uint32_t p) { return (p >> 24) != 0; });
    f.mask.resize(f.argb.size());
    for (size_t i = 0; i < f.mask.size(); ++i) f.mask[i] = (mask[i] & 0xFFFFFFu) ? 1 : 0;
  } else {
    // A monochrome picture: the AND mask above, the XOR rows below.
    if (mh % 2) return nullptr;
    f.width = mw;
    f.height = mh / 2;
    // For a bitmap of 32 x 64 the half is 1024 pixels: entries 0 to 1023 are the AND mask, 1024 to
    // 2047 the XOR picture.
    const size_t half = static_cast<size_t>(f.width) * static_cast<size_t>(f.height);
    f.mask.resize(half);
    f.argb.resize(half);
    for (size_t i = 0; i < half; ++i) {
      f.mask[i] = (mask[i] & 0xFFFFFFu) ? 1 : 0;
      f.argb[i] = (mask[half + i] & 0xFFFFFFu) ? 0xFFFFFFu : 0u;
    }
  }
  // Gives masked pixels alpha 0 and the others 255, while the colour under the mask stays for the
  // XOR in DrawFrame.
  if (!f.hasAlpha)
    for (size_t i = 0; i < f.argb.size(); ++i) f.argb[i] = (f.argb[i] & 0xFFFFFFu) | (f.mask[i] ? 0u : 0xFF000000u);
  IconPicture picture;
  picture.cursor = !info->fIcon;
  // An icon's hot spot is its centre, whatever the caller passed. A cursor's is held inside the
  // picture: 40 in a width of 32 becomes 31.
  if (info->fIcon)
    f.hotspot = POINT{f.width / 2, f.height / 2};
  else
    f.hotspot = POINT{static_cast<LONG>(std::min<DWORD>(info->xHotspot, static_cast<DWORD>(f.width - 1))),
                      static_cast<LONG>(std::min<DWORD>(info->yHotspot, static_cast<DWORD>(f.height - 1)))};
  picture.frames.push_back(std::move(f));
  return AddIconPicture(std::move(picture));
}

BOOL GetIconInfo(HICON icon, PICONINFO info) {
  auto picture = IconPictureOf(icon);
  if (!picture || !info) return FALSE;
  const IconFrame& f = *picture->FrameAt(0);
  std::vector<uint32_t> color(f.argb);
  // Alpha bytes go back to 0, so that CreateIconIndirect, given this bitmap again, finds no alpha
  // in it and works from the mask as before.
  if (!f.hasAlpha)
    for (uint32_t& p : color) p &= 0xFFFFFFu;
  HBITMAP mask = MakeMaskBitmap(f.width, f.height, f.mask);
  HBITMAP colorBitmap = MakeColorBitmap(f.width, f.height, color);
  // Either both bitmaps are handed out or neither, and `info` is untouched on failure. On success
  // the caller owns them.
  if (!mask || !colorBitmap) {
    if (mask) DeleteObject(mask);
    if (colorBitmap) DeleteObject(colorBitmap);
    return FALSE;
  }
  info->fIcon = picture->cursor ? FALSE : TRUE;
  info->xHotspot = static_cast<DWORD>(f.hotspot.x);
  info->yHotspot = static_cast<DWORD>(f.hotspot.y);
  info->hbmMask = mask;
  info->hbmColor = colorBitmap;
  return TRUE;
}

HICON CopyIcon(HICON icon) {
  auto picture = IconPictureOf(icon);
  return picture ? AddIconPicture(*picture) : nullptr;
}

BOOL DestroyIcon(HICON icon) {
  // The check comes before the lock because IconPictureOf takes the same mutex, which is not
  // recursive.
  if (!IconPictureOf(icon)) return FALSE;
  IconTable& t = Table();
  std::lock_guard<std::mutex> l(t.mutex);
  t.icons.erase(reinterpret_cast<uintptr_t>(icon) & kIndexMask);
  return TRUE;
}

BOOL DestroyCursor(HCURSOR cursor) { return DestroyIcon(cursor); }

BOOL GetIconSize(HICON icon, int* cx, int* cy) {
  auto picture = IconPictureOf(icon);
  if (!picture || !cx || !cy) return FALSE;
  *cx = picture->frames.front().width;
  *cy = picture->frames.front().height;
  return TRUE;
}

BOOL DrawIconEx(HDC dc, int x, int y, HICON icon, int cx, int cy, UINT step, HBRUSH flickerFree, UINT flags) {
  auto picture = IconPictureOf(icon);
  if (!picture || !dc || cx < 0 || cy < 0 || !(flags & DI_NORMAL)) return FALSE;
  // `step` counts only for animated pictures; a still one ignores it. Past the last step FrameAt
  // gives null and nothing is drawn.
  const IconFrame* f = picture->Animated() ? picture->FrameAt(static_cast<int>(step)) : picture->FrameAt(0);
  if (!f) return FALSE;
  const int side = GetSystemMetrics(picture->cursor ? SM_CXCURSOR : SM_CXICON);
  const int w = cx ? cx : (flags & DI_DEFAULTSIZE) ? side : f->width;
  const int h = cy ? cy : (flags & DI_DEFAULTSIZE) ? side : f->height;
  if (w > 2 * kMaxIconSide || h > 2 * kMaxIconSide) return FALSE;
  if (flickerFree) {
    RECT area{x, y, x + w, y + h};
    FillRect(dc, &area, flickerFree);
  }
  return DrawFrame(dc, x, y, ScaleFrame(*f, w, h), flags);
}

// Both sources end in a file path: a file name is used as given, a resource number is looked up
// for its entry's path. A number with LR_LOADFROMFILE, or a name without it, fails.
HANDLE LoadImage(HINSTANCE instance, LPCSTR name, UINT type, int cx, int cy, UINT flags) {
  if (!name || (type != IMAGE_ICON && type != IMAGE_CURSOR)) return nullptr;
  std::string path;
  if (flags & LR_LOADFROMFILE) {
    if (IS_INTRESOURCE(name)) return nullptr;
    path = name;
  } else {
    if (!IS_INTRESOURCE(name)) return nullptr;  // images are known by number only
    const res::ImageEntry* entry =
        res::FindImage(instance ? instance : res::BuiltinModule(), LOWORD(reinterpret_cast<uintptr_t>(name)),
                       type == IMAGE_ICON ? res::ImageKind::Icon : res::ImageKind::Cursor);
    if (!entry) return nullptr;
    path = entry->path;
  }
  return LoadIconPictureFile(path, type == IMAGE_CURSOR, cx, cy, flags);
}

HICON LoadIcon(HINSTANCE instance, LPCSTR name) {
  // The system's icons are not provided.
  if (!instance && IS_INTRESOURCE(name)) {
    const uintptr_t id = reinterpret_cast<uintptr_t>(name);
    if (id >= 32512 && id <= 32517) return nullptr;
  }
  return static_cast<HICON>(LoadImage(instance, name, IMAGE_ICON, 0, 0, LR_DEFAULTSIZE));
}

HCURSOR LoadCursorFromFile(LPCSTR path) {
  if (!path || IS_INTRESOURCE(path)) return nullptr;
  return LoadIconPictureFile(path, true, 0, 0, LR_DEFAULTSIZE);
}
