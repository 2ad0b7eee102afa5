// The clipboard of the process: one opener at a time, data owned by the clipboard once set, and
// CF_DIB made from CF_BITMAP (and the other way) when asked for.
#include <cstring>
#include <map>
#include <mutex>

#include "platform/base/GlobalMemory.h"
#include "platform/gdi/WinGdi.h"
#include "platform/user/Internal.h"

namespace user {

namespace {

struct ClipboardState {
  std::mutex m;
  bool open = false;
  DWORD openThread = 0;
  HWND openWindow = nullptr;
  HWND owner = nullptr;
  std::map<UINT, HANDLE> data;
};

ClipboardState& C() {
  static ClipboardState* c = new ClipboardState();
  return *c;
}

void Free(UINT format, HANDLE h) {
  if (!h) return;
  if (format == CF_BITMAP || format == CF_PALETTE)
    DeleteObject(static_cast<HGDIOBJ>(h));
  else
    GlobalFree(h);
}

bool OpenedHere(ClipboardState& c) { return c.open && c.openThread == CurrentThreadId(); }

// A packed DIB (BITMAPINFOHEADER, then 32-bit rows bottom-up) of a bitmap.
HGLOBAL DibFromBitmap(HBITMAP bmp) {
  BITMAP bm{};
  if (!GetObject(bmp, sizeof bm, &bm) || bm.bmWidth <= 0 || bm.bmHeight <= 0) return nullptr;
  BITMAPINFOHEADER bih{};
  bih.biSize = sizeof bih;
  bih.biWidth = bm.bmWidth;
  bih.biHeight = bm.bmHeight;
  bih.biPlanes = 1;
  bih.biBitCount = 32;
  bih.biCompression = BI_RGB;
  size_t bytes = static_cast<size_t>(bm.bmWidth) * static_cast<size_t>(bm.bmHeight) * 4;
  bih.biSizeImage = static_cast<DWORD>(bytes);
  HGLOBAL g = GlobalAlloc(GMEM_MOVEABLE, sizeof bih + bytes);
  if (!g) return nullptr;
  auto* p = static_cast<BYTE*>(GlobalLock(g));
  std::memcpy(p, &bih, sizeof bih);
  HDC dc = CreateCompatibleDC(nullptr);
  BITMAPINFO bi{};
  bi.bmiHeader = bih;
  int rows = GetDIBits(dc, bmp, 0, static_cast<UINT>(bm.bmHeight), p + sizeof bih, &bi, DIB_RGB_COLORS);
  DeleteDC(dc);
  GlobalUnlock(g);
  if (rows <= 0) {
    GlobalFree(g);
    return nullptr;
  }
  return g;
}

HBITMAP BitmapFromDib(HGLOBAL g) {
  size_t size = GlobalSize(g);
  if (size < sizeof(BITMAPINFOHEADER)) return nullptr;
  auto* p = static_cast<const BYTE*>(GlobalLock(g));
  if (!p) return nullptr;
  BITMAPINFOHEADER bih;
  std::memcpy(&bih, p, sizeof bih);
  HBITMAP out = nullptr;
  int64_t w = bih.biWidth, h = bih.biHeight < 0 ? -static_cast<int64_t>(bih.biHeight) : bih.biHeight;
  size_t palette =
      bih.biBitCount <= 8 ? static_cast<size_t>(bih.biClrUsed ? bih.biClrUsed : (1u << bih.biBitCount)) * 4 : 0;
  size_t stride = static_cast<size_t>(((w * bih.biBitCount + 31) / 32) * 4);
  bool sane = bih.biSize >= sizeof bih && w > 0 && h > 0 && w <= 32768 && h <= 32768 && bih.biPlanes == 1 &&
              (bih.biBitCount == 1 || bih.biBitCount == 4 || bih.biBitCount == 8 || bih.biBitCount == 16 ||
               bih.biBitCount == 24 || bih.biBitCount == 32) &&
              bih.biCompression == BI_RGB;
  size_t header = bih.biSize + palette;
  if (sane && header <= size && stride * static_cast<size_t>(h) <= size - header) {
    std::vector<BYTE> info(header);
    std::memcpy(info.data(), p, header);
    HDC screen = GetDC(nullptr);
    out = CreateCompatibleBitmap(screen, static_cast<int>(w), static_cast<int>(h));
    if (out)
      SetDIBits(screen, out, 0, static_cast<UINT>(h), p + header, reinterpret_cast<BITMAPINFO*>(info.data()),
                DIB_RGB_COLORS);
    ReleaseDC(nullptr, screen);
  }
  GlobalUnlock(g);
  return out;
}

}  // namespace

}  // namespace user

using namespace user;

BOOL OpenClipboard(HWND owner) {
  ClipboardState& c = C();
  std::lock_guard<std::mutex> l(c.m);
  if (c.open && c.openThread != CurrentThreadId()) return FALSE;
  c.open = true;
  c.openThread = CurrentThreadId();
  c.openWindow = owner;
  return TRUE;
}

BOOL CloseClipboard() {
  ClipboardState& c = C();
  std::lock_guard<std::mutex> l(c.m);
  if (!OpenedHere(c)) return FALSE;
  c.open = false;
  c.openThread = 0;
  c.openWindow = nullptr;
  return TRUE;
}

BOOL EmptyClipboard() {
  ClipboardState& c = C();
  std::map<UINT, HANDLE> old;
  {
    std::lock_guard<std::mutex> l(c.m);
    if (!OpenedHere(c)) return FALSE;
    old.swap(c.data);
    c.owner = c.openWindow;
  }
  for (auto& [format, h] : old) Free(format, h);
  return TRUE;
}

HANDLE SetClipboardData(UINT format, HANDLE data) {
  ClipboardState& c = C();
  HANDLE replaced = nullptr;
  {
    std::lock_guard<std::mutex> l(c.m);
    if (!OpenedHere(c) || !data) return nullptr;
    auto it = c.data.find(format);
    if (it != c.data.end() && it->second != data) replaced = it->second;
    c.data[format] = data;
  }
  Free(format, replaced);
  return data;
}

HANDLE GetClipboardData(UINT format) {
  ClipboardState& c = C();
  std::unique_lock<std::mutex> l(c.m);
  if (!OpenedHere(c)) return nullptr;
  auto it = c.data.find(format);
  if (it != c.data.end()) return it->second;
  HANDLE made = nullptr;
  if (format == CF_DIB) {
    auto b = c.data.find(CF_BITMAP);
    if (b == c.data.end()) return nullptr;
    HBITMAP bmp = static_cast<HBITMAP>(b->second);
    l.unlock();
    made = DibFromBitmap(bmp);
  } else if (format == CF_BITMAP) {
    auto d = c.data.find(CF_DIB);
    if (d == c.data.end()) return nullptr;
    HGLOBAL dib = d->second;
    l.unlock();
    made = BitmapFromDib(dib);
  } else {
    return nullptr;
  }
  if (!made) return nullptr;
  l.lock();
  if (!OpenedHere(c)) {
    l.unlock();
    Free(format, made);
    return nullptr;
  }
  c.data[format] = made;  // the clipboard keeps what it made
  return made;
}

BOOL IsClipboardFormatAvailable(UINT format) {
  ClipboardState& c = C();
  std::lock_guard<std::mutex> l(c.m);
  if (c.data.count(format)) return TRUE;
  if (format == CF_DIB) return c.data.count(CF_BITMAP) ? TRUE : FALSE;
  if (format == CF_BITMAP) return c.data.count(CF_DIB) ? TRUE : FALSE;
  return FALSE;
}

int CountClipboardFormats() {
  ClipboardState& c = C();
  std::lock_guard<std::mutex> l(c.m);
  int n = static_cast<int>(c.data.size());
  if (c.data.count(CF_BITMAP) && !c.data.count(CF_DIB)) ++n;
  if (c.data.count(CF_DIB) && !c.data.count(CF_BITMAP)) ++n;
  return n;
}

HWND GetClipboardOwner() {
  ClipboardState& c = C();
  std::lock_guard<std::mutex> l(c.m);
  return IsWindow(c.owner) ? c.owner : nullptr;
}

HWND GetOpenClipboardWindow() {
  ClipboardState& c = C();
  std::lock_guard<std::mutex> l(c.m);
  return c.open ? c.openWindow : nullptr;
}
