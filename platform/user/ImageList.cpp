// Image lists, the icons made from their pictures, and the drag image. A list handle is a tagged
// index into the table of this module, so a destroyed one is simply not found; icons live in the
// icon table (Icons.cpp).
// Pictures are kept as xRGB pixels with a mask (true: transparent) and drawn through two raster
// operations (the mask ANDed in, the picture ORed over it), so that they land on any DC.
#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/gdi/WinGdi.h"
#include "platform/user/CommCtrl.h"
#include "platform/user/Controls.h"
#include "platform/user/DibCanvas.h"
#include "platform/user/IconFile.h"

namespace user {

namespace {

// Handles carry this tag above a 16-bit index, so index 3 gives 0x00D10003. Icon handles use
// another tag (0x00D20000), and neither table answers to the other's handles.
constexpr uintptr_t kListTag = 0x00D10000;
constexpr uintptr_t kIndexMask = 0xFFFF;
constexpr int kMaxSide = 4096;       // pictures larger than this are refused
constexpr int kMaxPictures = 65536;  // and lists longer than this

// Both vectors hold cx * cy entries of the owning list, with a row stride of cx. Code that indexes
// them relies on this and does not check.
struct Picture {
  std::vector<uint32_t> pixels;  // xRGB, rows top-down
  std::vector<uint8_t> clear;    // 1 where the picture is transparent
};

struct List {
  int cx = 0, cy = 0;
  UINT flags = 0;
  COLORREF back = CLR_NONE;
  std::vector<Picture> pictures;
};

struct Tables {
  std::mutex mutex;
  std::map<uintptr_t, std::shared_ptr<List>> lists;
  uintptr_t nextList = 1;
};

Tables& T() {
  static Tables t;
  return t;
}

// Gives a free index from 1 to 0xFFFF and moves `next` past it, or 0 when each one is taken; 0 is
// therefore never a valid index. The caller must hold the table's mutex.
template <class Map>
uintptr_t NextFree(Map& map, uintptr_t& next) {
  for (uintptr_t tries = 0; tries < kIndexMask; ++tries) {
    uintptr_t i = next;
    next = next % kIndexMask + 1;
    if (!map.count(i)) return i;
  }
  return 0;
}

// The caller's reference keeps the list alive even if its handle is destroyed meanwhile. Takes the
// mutex itself, so it must not be called with the mutex held.
std::shared_ptr<List> ListOf(HIMAGELIST h) {
  uintptr_t v = reinterpret_cast<uintptr_t>(h);
  if ((v & ~kIndexMask) != kListTag) return nullptr;
  std::lock_guard<std::mutex> l(T().mutex);
  auto it = T().lists.find(v & kIndexMask);
  return it == T().lists.end() ? nullptr : it->second;
}

HIMAGELIST AddList(std::shared_ptr<List> list) {
  std::lock_guard<std::mutex> l(T().mutex);
  uintptr_t i = NextFree(T().lists, T().nextList);
  if (!i) return nullptr;
  T().lists[i] = std::move(list);
  return reinterpret_cast<HIMAGELIST>(kListTag | i);
}

// The pixels of a bitmap as xRGB rows, top-down; empty when it cannot be read.
std::vector<uint32_t> ReadBitmap(HBITMAP bitmap, int* width, int* height) {
  std::vector<uint32_t> pixels;
  int depth = 0;
  if (!ReadBitmapPixels(bitmap, 65536, kMaxSide, width, height, &depth, &pixels)) return {};
  for (uint32_t& p : pixels) p &= 0xFFFFFF;
  return pixels;
}

// Swaps the byte order: a COLORREF has red in the low byte, a pixel has blue there. Pure red,
// 0x0000FF, becomes 0xFF0000.
uint32_t ToPixel(COLORREF c) { return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c); }

// Cuts `image` (and the optional mask source) into pictures of the list's size.
std::vector<Picture> Cut(const List& list, HBITMAP image, HBITMAP mask, const COLORREF* key) {
  int w = 0, h = 0;
  std::vector<uint32_t> pixels = ReadBitmap(image, &w, &h);
  // The image may be taller than the list's pictures, but only its top rows are used.
  if (pixels.empty() || w < list.cx || h < list.cy) return {};
  int mw = 0, mh = 0;
  std::vector<uint32_t> maskPixels;
  if (mask) {
    maskPixels = ReadBitmap(mask, &mw, &mh);
    if (maskPixels.empty() || mw < w || mh < list.cy) return {};
  }
  std::vector<Picture> out;
  // Only whole pictures are taken: an image 100 wide cut at 32 gives three, from x = 0, 32 and 64,
  // and the last 4 columns are dropped.
  for (int x0 = 0; x0 + list.cx <= w; x0 += list.cx) {
    Picture p;
    p.pixels.resize(static_cast<size_t>(list.cx) * static_cast<size_t>(list.cy));
    p.clear.resize(p.pixels.size());
    for (int y = 0; y < list.cy; ++y)
      for (int x = 0; x < list.cx; ++x) {
        size_t i = static_cast<size_t>(y * list.cx + x);
        uint32_t c = pixels[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x0 + x)];
        bool clear = false;
        // A colour key wins over a mask, and must match exactly; with neither, the picture is
        // opaque throughout.
        if (key)
          clear = c == ToPixel(*key);
        else if (mask)
          clear = (maskPixels[static_cast<size_t>(y) * static_cast<size_t>(mw) + static_cast<size_t>(x0 + x)] &
                   0xFFFFFF) != 0;
        p.pixels[i] = c;
        p.clear[i] = clear ? 1 : 0;
      }
    out.push_back(std::move(p));
  }
  return out;
}

// All or nothing: no picture is added when the limit would be passed. An empty vector, which is
// how Cut reports failure, also gives -1; otherwise the result is the index of the first new
// picture.
int Append(List& list, std::vector<Picture> pictures) {
  if (pictures.empty() || list.pictures.size() + pictures.size() > static_cast<size_t>(kMaxPictures)) return -1;
  int first = static_cast<int>(list.pictures.size());
  for (Picture& p : pictures) list.pictures.push_back(std::move(p));
  return first;
}

using Canvas = DibCanvas;

BOOL DrawPicture(const Picture& p, int cx, int cy, HDC dc, int x, int y, int dx, int dy, COLORREF back, COLORREF fore,
                 UINT style) {
  // dx and dy cut the picture from its top-left corner; 0 or less takes the full side, and a
  // larger value is held to it. Pixels are still indexed by cx, not w, since the rows keep their
  // full stride.
  int w = dx > 0 ? std::min(dx, cx) : cx;
  int h = dy > 0 ? std::min(dy, cy) : cy;
  if (w <= 0 || h <= 0) return FALSE;
  Canvas image(w, h);
  if (!image.ok()) return FALSE;
  const int percent = (style & ILD_BLEND50) ? 50 : (style & ILD_BLEND25) ? 25 : 0;
  const uint32_t blend = ToPixel(fore == CLR_DEFAULT || fore == CLR_NONE ? GetSysColor(COLOR_HIGHLIGHT) : fore);
  auto mix = [&](uint32_t c) {
    if (!percent) return c;
    uint32_t out = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
      int a = static_cast<int>((c >> shift) & 0xFF), b = static_cast<int>((blend >> shift) & 0xFF);
      // At 25 percent a byte of 200 blended with 100 gives (200 * 75 + 100 * 25) / 100 = 175.
      out |= static_cast<uint32_t>((a * (100 - percent) + b * percent) / 100) << shift;
    }
    return out;
  };
  bool transparent = (style & ILD_TRANSPARENT) || back == CLR_NONE;
  if (style & ILD_MASK) {
    for (int yy = 0; yy < h; ++yy)
      for (int xx = 0; xx < w; ++xx) image.at(xx, yy) = p.clear[static_cast<size_t>(yy * cx + xx)] ? 0xFFFFFF : 0;
    image.Flush();
    return BitBlt(dc, x, y, w, h, image.dc(), 0, 0, SRCCOPY);
  }
  if (!transparent) {
    uint32_t fill = ToPixel(back);
    for (int yy = 0; yy < h; ++yy)
      for (int xx = 0; xx < w; ++xx) {
        size_t i = static_cast<size_t>(yy * cx + xx);
        image.at(xx, yy) = p.clear[i] ? fill : mix(p.pixels[i]);
      }
    image.Flush();
    return BitBlt(dc, x, y, w, h, image.dc(), 0, 0, SRCCOPY);
  }
  Canvas mask(w, h);
  if (!mask.ok()) return FALSE;
  for (int yy = 0; yy < h; ++yy)
    for (int xx = 0; xx < w; ++xx) {
      size_t i = static_cast<size_t>(yy * cx + xx);
      mask.at(xx, yy) = p.clear[i] ? 0xFFFFFF : 0;
      // The two go together: an opaque pixel is black in the mask, so the AND clears the target
      // and the OR sets the colour; a clear one is white in the mask and black in the image, so
      // neither step changes the target. Colour left under a clear pixel would be ORed onto the
      // screen.
      image.at(xx, yy) = p.clear[i] ? 0 : mix(p.pixels[i]);
    }
  mask.Flush();
  image.Flush();
  BitBlt(dc, x, y, w, h, mask.dc(), 0, 0, SRCAND);
  return BitBlt(dc, x, y, w, h, image.dc(), 0, 0, SRCPAINT);
}

// ---- The drag image ---------------------------------------------------------------------------

constexpr char kDragClass[] = "MontaroDragImage";

// The one drag that can run at a time; `list` is null when there is none. The window shows only
// while both `entered` and `shown` are set.
struct Drag {
  std::mutex mutex;
  HIMAGELIST list = nullptr;  // a copy of the dragged picture, owned by the drag
  POINT hotspot{};
  POINT pos{};  // the last position, in `lock`'s window coordinates
  HWND lock = nullptr;
  HWND window = nullptr;  // shows the picture
  bool entered = false;
  bool shown = false;
};

Drag& D() {
  static Drag d;
  return d;
}

LRESULT CALLBACK DragWindowProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    // HTTRANSPARENT hands the mouse to a window of the same thread below, so the picture does not
    // come between the pointer and its target.
    case WM_NCHITTEST: return HTTRANSPARENT;
    case WM_MOUSEACTIVATE: return MA_NOACTIVATE;
    case WM_ERASEBKGND: return 1;
    case WM_PAINT:
    case WM_PRINTCLIENT:
      return PaintMessage(h, msg, wParam, [](HDC dc) {
        HIMAGELIST list;
        {
          // Only the handle is read under the lock. If the drag has ended meanwhile it is null or
          // destroyed, and ImageList_Draw then draws nothing.
          std::lock_guard<std::mutex> l(D().mutex);
          list = D().list;
        }
        ImageList_Draw(list, 0, dc, 0, 0, ILD_NORMAL);
      });
    default: return DefWindowProc(h, msg, wParam, lParam);
  }
}

void EnsureDragClass() {
  static std::once_flag once;
  std::call_once(once, [] {
    WNDCLASSEX wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = DragWindowProc;
    wc.lpszClassName = kDragClass;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    RegisterClassEx(&wc);
  });
}

// Places the drag window at the drag position (hot spot taken off) and shows or hides it.
void PlaceDragWindow() {
  HWND window;
  POINT at;
  bool show;
  {
    std::lock_guard<std::mutex> l(D().mutex);
    window = D().window;
    show = D().entered && D().shown;
    at = D().pos;
    RECT lockRect{};
    // `pos` counts from the corner of the lock window's whole rectangle, frame included; without
    // such a window it is a screen position. With the window at x = 100, a position of 30 and a
    // hot spot of 8, the picture starts at 122.
    if (D().lock) GetWindowRect(D().lock, &lockRect);
    at.x += lockRect.left - D().hotspot.x;
    at.y += lockRect.top - D().hotspot.y;
  }
  if (!window) return;
  SetWindowPos(window, HWND_TOPMOST, at.x, at.y, 0, 0,
               SWP_NOSIZE | SWP_NOACTIVATE | (show ? SWP_SHOWWINDOW : SWP_HIDEWINDOW));
  // Paints at once instead of waiting for the message queue. Painting takes the drag's mutex, so
  // the block above must have released it.
  if (show) UpdateWindow(window);
}

}  // namespace

}  // namespace user

using namespace user;

HIMAGELIST ImageList_Create(int cx, int cy, UINT flags, int initial, int) {
  if (cx <= 0 || cy <= 0 || cx > kMaxSide || cy > kMaxSide) return nullptr;
  auto list = std::make_shared<List>();
  list->cx = cx;
  list->cy = cy;
  list->flags = flags;
  // Only sets memory aside, for at most 256 entries; the list still starts with no pictures.
  if (initial > 0) list->pictures.reserve(static_cast<size_t>(std::min(initial, 256)));
  return AddList(std::move(list));
}

BOOL ImageList_Destroy(HIMAGELIST h) {
  if (!ListOf(h)) return FALSE;
  std::lock_guard<std::mutex> l(T().mutex);
  T().lists.erase(reinterpret_cast<uintptr_t>(h) & kIndexMask);
  return TRUE;
}

int ImageList_GetImageCount(HIMAGELIST h) {
  auto list = ListOf(h);
  return list ? static_cast<int>(list->pictures.size()) : 0;
}

BOOL ImageList_SetImageCount(HIMAGELIST h, UINT count) {
  auto list = ListOf(h);
  if (!list || count > static_cast<UINT>(kMaxPictures)) return FALSE;
  Picture blank;
  blank.pixels.assign(static_cast<size_t>(list->cx) * static_cast<size_t>(list->cy), 0);
  blank.clear.assign(blank.pixels.size(), 1);
  // Shrinking drops pictures from the end; growing adds wholly transparent ones.
  list->pictures.resize(count, blank);
  return TRUE;
}

BOOL ImageList_GetIconSize(HIMAGELIST h, int* cx, int* cy) {
  auto list = ListOf(h);
  if (!list || !cx || !cy) return FALSE;
  *cx = list->cx;
  *cy = list->cy;
  return TRUE;
}

BOOL ImageList_SetIconSize(HIMAGELIST h, int cx, int cy) {
  auto list = ListOf(h);
  if (!list || cx <= 0 || cy <= 0 || cx > kMaxSide || cy > kMaxSide) return FALSE;
  list->cx = cx;
  list->cy = cy;
  // The stored pictures have the old size and would be read with the wrong stride, or past their
  // end, under the new one.
  list->pictures.clear();
  return TRUE;
}

BOOL ImageList_GetImageInfo(HIMAGELIST h, int index, IMAGEINFO* info) {
  auto list = ListOf(h);
  if (!list || !info || index < 0 || index >= static_cast<int>(list->pictures.size())) return FALSE;
  *info = IMAGEINFO{};
  // Gives the place the picture would have in one horizontal strip: index 2 in a list 16 wide
  // covers x from 32 to 48.
  info->rcImage = RECT{index * list->cx, 0, (index + 1) * list->cx, list->cy};
  return TRUE;
}

COLORREF ImageList_SetBkColor(HIMAGELIST h, COLORREF color) {
  auto list = ListOf(h);
  if (!list) return CLR_NONE;
  COLORREF old = list->back;
  list->back = color;
  return old;
}

COLORREF ImageList_GetBkColor(HIMAGELIST h) {
  auto list = ListOf(h);
  return list ? list->back : CLR_NONE;
}

int ImageList_Add(HIMAGELIST h, HBITMAP image, HBITMAP mask) {
  auto list = ListOf(h);
  if (!list) return -1;
  // A mask counts only in a list made with ILC_MASK; otherwise it is ignored and the pictures are
  // opaque.
  return Append(*list, Cut(*list, image, (list->flags & ILC_MASK) ? mask : nullptr, nullptr));
}

int ImageList_AddMasked(HIMAGELIST h, HBITMAP image, COLORREF mask) {
  auto list = ListOf(h);
  if (!list) return -1;
  // CLR_NONE means no key. The key works without ILC_MASK too, since each picture stores its own
  // mask.
  return Append(*list, Cut(*list, image, nullptr, mask == CLR_NONE ? nullptr : &mask));
}

BOOL ImageList_Replace(HIMAGELIST h, int index, HBITMAP image, HBITMAP mask) {
  auto list = ListOf(h);
  if (!list || index < 0 || index >= static_cast<int>(list->pictures.size())) return FALSE;
  auto pictures = Cut(*list, image, (list->flags & ILC_MASK) ? mask : nullptr, nullptr);
  if (pictures.empty()) return FALSE;
  list->pictures[static_cast<size_t>(index)] = std::move(pictures.front());
  return TRUE;
}

BOOL ImageList_Remove(HIMAGELIST h, int index) {
  auto list = ListOf(h);
  if (!list) return FALSE;
  if (index == -1) {
    list->pictures.clear();
    return TRUE;
  }
  if (index < 0 || index >= static_cast<int>(list->pictures.size())) return FALSE;
  // Later pictures move down by one, so indices that callers hold past this one change their
  // meaning.
  list->pictures.erase(list->pictures.begin() + index);
  return TRUE;
}

HIMAGELIST ImageList_Duplicate(HIMAGELIST h) {
  auto list = ListOf(h);
  return list ? AddList(std::make_shared<List>(*list)) : nullptr;
}

BOOL ImageList_DrawEx(HIMAGELIST h, int index, HDC dc, int x, int y, int dx, int dy, COLORREF background,
                      COLORREF foreground, UINT style) {
  auto list = ListOf(h);
  if (!list || !dc || index < 0 || index >= static_cast<int>(list->pictures.size())) return FALSE;
  // CLR_DEFAULT takes the list's own colour, and if that is CLR_NONE the picture is drawn
  // transparently.
  COLORREF back = background == CLR_DEFAULT ? list->back : background;
  return DrawPicture(list->pictures[static_cast<size_t>(index)], list->cx, list->cy, dc, x, y, dx, dy, back, foreground,
                     style);
}

BOOL ImageList_Draw(HIMAGELIST h, int index, HDC dc, int x, int y, UINT style) {
  return ImageList_DrawEx(h, index, dc, x, y, 0, 0, CLR_DEFAULT, CLR_DEFAULT, style);
}

// The icon holds its own pixels, so it stays as it is when the list changes or goes. hasAlpha is
// left false, so it is drawn through the mask.
HICON ImageList_GetIcon(HIMAGELIST h, int index, UINT) {
  auto list = ListOf(h);
  if (!list || index < 0 || index >= static_cast<int>(list->pictures.size())) return nullptr;
  const Picture& p = list->pictures[static_cast<size_t>(index)];
  IconFrame f;
  f.width = list->cx;
  f.height = list->cy;
  f.hotspot = POINT{list->cx / 2, list->cy / 2};
  f.argb.resize(p.pixels.size());
  f.mask = p.clear;
  // Clear pixels are black, so that the picture drawn through its mask leaves them alone.
  for (size_t i = 0; i < p.pixels.size(); ++i) f.argb[i] = p.clear[i] ? 0u : (0xFF000000u | (p.pixels[i] & 0xFFFFFFu));
  IconPicture icon;
  icon.frames.push_back(std::move(f));
  return AddIconPicture(std::move(icon));
}

int ImageList_ReplaceIcon(HIMAGELIST h, int index, HICON hicon) {
  auto list = ListOf(h);
  auto icon = IconPictureOf(hicon);
  if (!list || !icon || index < -1 || index >= static_cast<int>(list->pictures.size())) return -1;
  const IconFrame& f = icon->frames.front();
  // A picture of another size is cut or padded (transparent) to the list's size; pixels that are
  // not opaque enough count as transparent.
  Picture p;
  p.pixels.assign(static_cast<size_t>(list->cx) * static_cast<size_t>(list->cy), 0);
  p.clear.assign(p.pixels.size(), 1);
  for (int y = 0; y < std::min(list->cy, f.height); ++y)
    for (int x = 0; x < std::min(list->cx, f.width); ++x) {
      size_t to = static_cast<size_t>(y * list->cx + x), from = static_cast<size_t>(y * f.width + x);
      // Partial alpha is lost: a value of 127 makes the pixel clear, 128 makes it fully opaque.
      // Without alpha the AND mask decides.
      const bool clear = f.hasAlpha ? (f.argb[from] >> 24) < 128 : f.mask[from] != 0;
      p.pixels[to] = clear ? 0u : (f.argb[from] & 0xFFFFFFu);
      p.clear[to] = clear ? 1 : 0;
    }
  if (index == -1) {
    if (list->pictures.size() >= static_cast<size_t>(kMaxPictures)) return -1;
    list->pictures.push_back(std::move(p));
    return static_cast<int>(list->pictures.size()) - 1;
  }
  list->pictures[static_cast<size_t>(index)] = std::move(p);
  return index;
}

BOOL ImageList_BeginDrag(HIMAGELIST h, int index, int dxHotspot, int dyHotspot) {
  auto list = ListOf(h);
  if (!list || index < 0 || index >= static_cast<int>(list->pictures.size())) return FALSE;
  // Ends a running drag first, since there is one drag state. `list` was looked up before this and
  // holds a reference, so it stays usable even if `h` is the old drag's own list.
  ImageList_EndDrag();
  auto copy = std::make_shared<List>();
  copy->cx = list->cx;
  copy->cy = list->cy;
  copy->flags = list->flags;
  copy->pictures.push_back(list->pictures[static_cast<size_t>(index)]);
  HIMAGELIST dragged = AddList(std::move(copy));
  if (!dragged) return FALSE;
  EnsureDragClass();
  HWND window = CreateWindowEx(WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE | WS_EX_TRANSPARENT, kDragClass, "",
                               WS_POPUP | WS_DISABLED, 0, 0, list->cx, list->cy, nullptr, nullptr, nullptr, nullptr);
  // Only the picture's own pixels show.
  HRGN shape = CreateRectRgn(0, 0, 0, 0);
  const Picture& p = list->pictures[static_cast<size_t>(index)];
  // Builds the shape from runs of opaque pixels, row by row. Opaque pixels at x = 3 to 6 give a
  // rectangle from 3 to 7, as the right and bottom edges of a region lie outside it.
  for (int y = 0; y < list->cy; ++y)
    for (int x = 0; x < list->cx;) {
      if (p.clear[static_cast<size_t>(y * list->cx + x)]) {
        ++x;
        continue;
      }
      int start = x;
      while (x < list->cx && !p.clear[static_cast<size_t>(y * list->cx + x)]) ++x;
      HRGN run = CreateRectRgn(start, y, x, y + 1);
      CombineRgn(shape, shape, run, RGN_OR);
      DeleteObject(run);
    }
  // SetWindowRgn hands the region over to the system, so it is deleted here only when there is no
  // window.
  if (window)
    SetWindowRgn(window, shape, FALSE);
  else
    DeleteObject(shape);
  // Locked only now, as ImageList_EndDrag above takes the same mutex. With both flags off the
  // window stays hidden until ImageList_DragEnter.
  std::lock_guard<std::mutex> l(D().mutex);
  D().list = dragged;
  D().hotspot = POINT{dxHotspot, dyHotspot};
  D().window = window;
  D().entered = D().shown = false;
  return TRUE;
}

BOOL ImageList_DragEnter(HWND lock, int x, int y) {
  {
    std::lock_guard<std::mutex> l(D().mutex);
    if (!D().list) return FALSE;
    D().lock = lock;
    D().pos = POINT{x, y};
    D().entered = D().shown = true;
  }
  PlaceDragWindow();
  return TRUE;
}

BOOL ImageList_DragMove(int x, int y) {
  {
    std::lock_guard<std::mutex> l(D().mutex);
    if (!D().list) return FALSE;
    D().pos = POINT{x, y};
  }
  PlaceDragWindow();
  return TRUE;
}

BOOL ImageList_DragShowNolock(BOOL show) {
  {
    std::lock_guard<std::mutex> l(D().mutex);
    if (!D().list) return FALSE;
    D().shown = show != FALSE;
  }
  PlaceDragWindow();
  return TRUE;
}

BOOL ImageList_DragLeave(HWND) {
  {
    std::lock_guard<std::mutex> l(D().mutex);
    if (!D().list) return FALSE;
    // The picture and its window are kept, so that ImageList_DragEnter can show them again over
    // another window.
    D().entered = false;
  }
  PlaceDragWindow();
  return TRUE;
}

// Without a drag there is nothing to destroy, so ImageList_BeginDrag can call it each time. The
// state is emptied under the lock, and window and list are destroyed after it, since DestroyWindow
// sends messages to the drag window.
void ImageList_EndDrag() {
  HWND window;
  HIMAGELIST list;
  {
    std::lock_guard<std::mutex> l(D().mutex);
    window = D().window;
    list = D().list;
    D().window = nullptr;
    D().list = nullptr;
    D().lock = nullptr;
    D().entered = D().shown = false;
  }
  if (window) DestroyWindow(window);
  if (list) ImageList_Destroy(list);
}

HIMAGELIST ImageList_GetDragImage(POINT* pt, POINT* hotspot) {
  std::lock_guard<std::mutex> l(D().mutex);
  if (pt) *pt = D().pos;
  if (hotspot) *hotspot = D().hotspot;
  // Still owned by the drag: the caller must not destroy it, and ImageList_EndDrag makes it
  // invalid. Null when no drag runs, while the points above then give the last values.
  return D().list;
}
