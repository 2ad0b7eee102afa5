// The clipboard: one opener at a time, data owned by the clipboard once set, and the forms made from
// each other when asked for: the text forms (CF_TEXT and CF_OEMTEXT, both UTF-8 here, and
// CF_UNICODETEXT) and CF_DIB from CF_BITMAP (and the other way).
//
// Its text is shared with the display's other programs through the screen (Screen.h): what the
// program sets is offered to them, and once another program has taken the display's clipboard, the
// program's own data answers nothing and the text forms are that program's text, read once in an
// opening and freed when the clipboard is closed. Pictures stay within the program.
#include <climits>
#include <cstring>
#include <cwchar>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>

#include "platform/base/CodePage.h"
#include "platform/base/GlobalMemory.h"
#include "platform/gdi/WinGdi.h"
#include "platform/user/Internal.h"
#include "platform/user/Screen.h"

namespace user {

namespace {

struct ClipboardState {
  std::mutex m;
  bool open = false;
  DWORD openThread = 0;
  HWND openWindow = nullptr;
  HWND owner = nullptr;
  std::map<UINT, HANDLE> data;  // what the program set
  std::map<UINT, HANDLE> made;  // the forms made from it when asked for, which go with it
  // Another program's text, read once in an opening, and the forms made of it.
  bool othersRead = false;
  std::optional<std::string> others;
  std::map<UINT, HANDLE> fromOthers;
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

void FreeAll(std::map<UINT, HANDLE>& handles) {
  for (auto& [format, h] : handles) Free(format, h);
  handles.clear();
}

constexpr UINT kTextForms[] = {CF_TEXT, CF_UNICODETEXT, CF_OEMTEXT};
bool IsTextForm(UINT format) { return format == CF_TEXT || format == CF_UNICODETEXT || format == CF_OEMTEXT; }

// The text of a block of a text form, as UTF-8: up to its first zero, a byte that is no UTF-8 taken
// as Latin-1.
std::string TextOfBlock(UINT format, HANDLE h) {
  std::string text;
  const size_t size = GlobalSize(h);
  const void* p = GlobalLock(h);
  if (!p) return text;
  if (format == CF_UNICODETEXT) {
    const auto* wide = static_cast<const WCHAR*>(p);
    const size_t length = wcsnlen(wide, size / sizeof(WCHAR));
    if (length > 0 && length <= INT_MAX) {
      const int n = static_cast<int>(length);
      text.resize(static_cast<size_t>(WideCharToMultiByte(CP_UTF8, 0, wide, n, nullptr, 0, nullptr, nullptr)));
      if (!text.empty())
        WideCharToMultiByte(CP_UTF8, 0, wide, n, text.data(), static_cast<int>(text.size()), nullptr, nullptr);
    }
  } else {
    const auto* bytes = static_cast<const char*>(p);
    text = BytesAsUtf8(std::string_view(bytes, strnlen(bytes, size)));
  }
  GlobalUnlock(h);
  return text;
}

// A block of a text form holding `text` (UTF-8), zero-terminated; null when it cannot be made.
HGLOBAL BlockOfText(UINT format, const std::string& text) {
  if (text.size() >= INT_MAX) return nullptr;
  const void* from = text.c_str();
  size_t bytes = text.size() + 1;
  std::wstring wide;
  if (format == CF_UNICODETEXT) {
    if (!text.empty()) {
      const int n = static_cast<int>(text.size());
      wide.resize(static_cast<size_t>(MultiByteToWideChar(CP_UTF8, 0, text.data(), n, nullptr, 0)));
      if (!wide.empty()) MultiByteToWideChar(CP_UTF8, 0, text.data(), n, wide.data(), static_cast<int>(wide.size()));
    }
    from = wide.c_str();
    bytes = (wide.size() + 1) * sizeof(WCHAR);
  }
  HGLOBAL g = GlobalAlloc(GMEM_MOVEABLE, bytes);
  if (!g) return nullptr;
  std::memcpy(GlobalLock(g), from, bytes);
  GlobalUnlock(g);
  return g;
}

// True when another program has the display's clipboard: it took it since the program's last
// offer, or the program never offered anything. The program's own data answers nothing then.
bool OthersHold(Screen& screen) { return screen.SharesClipboard() && !screen.HoldsClipboard(); }

// Lets go what was read of another program's text.
void ForgetOthers(ClipboardState& c, std::map<UINT, HANDLE>* toFree) {
  for (auto& entry : c.fromOthers) toFree->insert(entry);
  c.fromOthers.clear();
  c.others.reset();
  c.othersRead = false;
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
  std::map<UINT, HANDLE> read;
  {
    std::lock_guard<std::mutex> l(c.m);
    if (!OpenedHere(c)) return FALSE;
    c.open = false;
    c.openThread = 0;
    c.openWindow = nullptr;
    ForgetOthers(c, &read);
  }
  FreeAll(read);
  return TRUE;
}

BOOL EmptyClipboard() {
  ClipboardState& c = C();
  Screen& screen = GetScreen();
  std::map<UINT, HANDLE> old, made, read;
  {
    std::lock_guard<std::mutex> l(c.m);
    if (!OpenedHere(c)) return FALSE;
    old.swap(c.data);
    made.swap(c.made);
    ForgetOthers(c, &read);
    c.owner = c.openWindow;
  }
  FreeAll(old);
  FreeAll(made);
  FreeAll(read);
  // The program holds the display's clipboard from now on, with nothing for other programs yet.
  if (screen.SharesClipboard()) screen.OfferClipboard(std::nullopt);
  return TRUE;
}

HANDLE SetClipboardData(UINT format, HANDLE data) {
  ClipboardState& c = C();
  Screen& screen = GetScreen();
  // Data set while another program holds the display's clipboard starts the program's clipboard
  // anew: what it held before that program took it is gone, as that program's emptying takes it.
  const bool othersHeld = OthersHold(screen);
  std::map<UINT, HANDLE> old, made;
  std::optional<std::string> offer;
  {
    std::lock_guard<std::mutex> l(c.m);
    if (!OpenedHere(c) || !data) return nullptr;
    if (othersHeld) old.swap(c.data);
    auto it = c.data.find(format);
    if (it != c.data.end() && it->second != data) old.emplace(format, it->second);
    c.data[format] = data;
    made.swap(c.made);  // made from what was there before
    if (IsTextForm(format) && screen.SharesClipboard()) offer = TextOfBlock(format, data);
  }
  FreeAll(made);
  for (auto& [f, h] : old)
    if (h != data) Free(f, h);
  if (offer) {
    screen.OfferClipboard(std::move(offer));
  } else if (othersHeld && screen.SharesClipboard()) {
    screen.OfferClipboard(std::nullopt);
  }
  return data;
}

HANDLE GetClipboardData(UINT format) {
  ClipboardState& c = C();
  Screen& screen = GetScreen();
  if (OthersHold(screen)) {
    if (!IsTextForm(format)) return nullptr;
    std::unique_lock<std::mutex> l(c.m);
    if (!OpenedHere(c)) return nullptr;
    if (auto it = c.fromOthers.find(format); it != c.fromOthers.end()) return it->second;
    if (!c.othersRead) {
      // Asked of the holder without the lock: its answer may take a while.
      l.unlock();
      std::optional<std::string> text = screen.OthersText();
      l.lock();
      if (!OpenedHere(c)) return nullptr;
      if (!c.othersRead) {
        c.othersRead = true;
        c.others = std::move(text);
      }
    }
    if (!c.others) return nullptr;
    HGLOBAL g = BlockOfText(format, *c.others);
    if (g) c.fromOthers[format] = g;
    return g;
  }
  std::unique_lock<std::mutex> l(c.m);
  if (!OpenedHere(c)) return nullptr;
  if (auto it = c.data.find(format); it != c.data.end()) return it->second;
  if (auto it = c.made.find(format); it != c.made.end()) return it->second;
  HANDLE made = nullptr;
  if (IsTextForm(format)) {
    for (UINT from : kTextForms) {
      auto t = c.data.find(from);
      if (t == c.data.end()) continue;
      made = BlockOfText(format, TextOfBlock(from, t->second));
      break;
    }
    if (made) c.made[format] = made;
    return made;
  }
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
  c.made[format] = made;  // the clipboard keeps what it made
  return made;
}

BOOL IsClipboardFormatAvailable(UINT format) {
  ClipboardState& c = C();
  Screen& screen = GetScreen();
  if (OthersHold(screen)) return IsTextForm(format) && screen.OthersOfferText() ? TRUE : FALSE;
  std::lock_guard<std::mutex> l(c.m);
  if (c.data.count(format)) return TRUE;
  if (IsTextForm(format)) {
    for (UINT from : kTextForms)
      if (c.data.count(from)) return TRUE;
    return FALSE;
  }
  if (format == CF_DIB) return c.data.count(CF_BITMAP) ? TRUE : FALSE;
  if (format == CF_BITMAP) return c.data.count(CF_DIB) ? TRUE : FALSE;
  return FALSE;
}

int CountClipboardFormats() {
  ClipboardState& c = C();
  Screen& screen = GetScreen();
  if (OthersHold(screen)) return screen.OthersOfferText() ? static_cast<int>(std::size(kTextForms)) : 0;
  std::lock_guard<std::mutex> l(c.m);
  std::set<UINT> formats;
  for (const auto& [format, h] : c.data) {
    formats.insert(format);
    if (IsTextForm(format)) formats.insert(std::begin(kTextForms), std::end(kTextForms));
    if (format == CF_BITMAP || format == CF_DIB) formats.insert({CF_BITMAP, CF_DIB});
  }
  return static_cast<int>(formats.size());
}

HWND GetClipboardOwner() {
  ClipboardState& c = C();
  Screen& screen = GetScreen();
  if (OthersHold(screen)) return nullptr;  // another program's window
  std::lock_guard<std::mutex> l(c.m);
  return IsWindow(c.owner) ? c.owner : nullptr;
}

HWND GetOpenClipboardWindow() {
  ClipboardState& c = C();
  std::lock_guard<std::mutex> l(c.m);
  return c.open ? c.openWindow : nullptr;
}
