// The window drawing of the picture transitions: a window of its own with a margin, a picture read
// through the OLE picture loader, the same step routines into the window's client area, and the
// random order table.
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <new>
#include <vector>

#include "ReUse/ImageWorks/ImageTransition.h"
#include "ReUse/ImageWorks/ImageTransitionGeometry.h"
#include "platform/res/Resources.h"
#include "platform/user/WinUser.h"

using namespace image_special;

// CreateSystemPalette stores here the same handle it returns, so the global and the caller share
// one GDI object; deleting it through either leaves the other stale.
HPALETTE g_systemPalette = nullptr;

namespace {

constexpr int kReadChunk = 4096;
// One HIMETRIC unit is 0.01 mm and an inch is 25.4 mm.
constexpr int64_t kHimetricPerInch = 2540;

// The screen's pixels per inch (96 when there is no screen DC).
int ScreenPixelsPerInch() {
  HDC screen = GetDC(nullptr);
  if (!screen) return 96;
  const int dpi = GetDeviceCaps(screen, LOGPIXELSX);
  ReleaseDC(nullptr, screen);
  return dpi > 0 ? dpi : 96;
}

}  // namespace

// A null handle is refused and leaves the earlier window in place.
int CImageSpecial::SetWindow(HWND hwnd) {
  if (!hwnd) return 0;
  window = hwnd;
  return 1;
}

// The result tells whether the picture was loaded, not whether the first step was drawn. Margin,
// extra and the counters are set before the checks, so they change even when 0 is returned.
int CImageSpecial::OpenSlide(const SlideRecord* source, int marginPixels, int extraValue) {
  status = 0;
  margin = marginPixels;
  extra = extraValue;
  stepCount = 0;
  holdTicks = 0;
  if (!CopySlideRecord(source, &slide)) return 0;
  if (!slide.name || !slide.name[0]) return 0;
  if (!LoadPictureFromFile(slide.name)) return 0;
  // Done before the first step, so that step already finds the table filled. A transitionLength of
  // 0 leaves the table as it was.
  FillRandomOrder(slide.transitionLength);
  NextTransitionStepInWindow();
  return 1;
}

int CImageSpecial::RenderStepToWindow(unsigned total, unsigned step) {
  if (!window || !IsWindow(window)) return 0;
  RECT client{};
  GetClientRect(window, &client);
  Frame whole;
  if (!Measure(client, &whole)) return 0;
  // The bitmap covers the whole client area, not just this inner rectangle, so the same
  // coordinates serve both DCs. An 800 by 600 client with margin 20 gives 20,20 to 780,580.
  const RECT area{client.left + margin, client.top + margin, client.right - margin, client.bottom - margin};
  Frame inner;
  if (!Measure(area, &inner)) return 0;

  HDC dc = GetDC(window);
  if (!dc) return 0;
  HDC memory = CreateCompatibleDC(dc);
  // Made from the window's DC: a new memory DC holds a monochrome bitmap, and one compatible with
  // that would lose the colours.
  HBITMAP bitmap = memory ? CreateCompatibleBitmap(dc, whole.W, whole.H) : nullptr;
  if (!bitmap) {
    if (memory) DeleteDC(memory);
    ReleaseDC(window, dc);
    return 0;
  }
  HGDIOBJ old = SelectObject(memory, bitmap);
  SetBkMode(memory, TRANSPARENT);
  SetBkMode(dc, TRANSPARENT);

  // Set only after the last early return, so the reset at the end is always reached.
  inWindow_ = true;
  sourceWidth_ = whole.W;
  sourceHeight_ = whole.H;
  DrawPictureInWindowRect(memory, &area, slide.fitMode);

  if (slide.transitionCode == 44) {
    // The colour-matrix fade has no window form: a random drawn code takes its place.
    srand(static_cast<unsigned>(time(nullptr)) + static_cast<unsigned>(rand()));
    // Gives 1 to 43, never 44 again. The code is written back into the slide, so later steps carry
    // on with the same transition instead of drawing a new one each time.
    slide.transitionCode = rand() % 43 + 1;
  }
  const int code = slide.transitionCode;
  // A total of 0 goes straight to the final copy. A code outside 1 to 43 shows nothing until that
  // copy.
  if (step < total) {
    if (code >= 1 && code <= 43) DispatchStep(dc, memory, &area, code, total, step);
  } else {
    BitBlt(dc, area.left, area.top, inner.W, inner.H, memory, area.left, area.top, SRCCOPY);
  }

  // The old bitmap goes back first, because GDI cannot delete a bitmap still selected into a DC.
  SelectObject(memory, old);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(window, dc);
  inWindow_ = false;
  return 1;
}

int CImageSpecial::NextTransitionStepInWindow() { return RunPreviewStep(true); }

int CImageSpecial::StepWindowTimedHold() {
  holdForever = FALSE;
  return NextTransitionStepInWindow();
}

int CImageSpecial::StepWindowHoldForever() {
  holdForever = TRUE;
  return NextTransitionStepInWindow();
}

// Leaves holdForever as the last timed or endless call set it.
int CImageSpecial::StepWindow() { return NextTransitionStepInWindow(); }

int CImageSpecial::DrawPictureInWindowRect(HDC dc, const RECT* rect, int fitMode) {
  SIZE size{};
  if (!dc || !rect || !GetPicturePixelSize(dc, &size) || size.cx <= 0 || size.cy <= 0) return 0;
  return PlacePicture(dc, *rect, fitMode, size.cx, size.cy, [&](const RECT& d) { DrawIPicture(dc, &d); });
}

int CImageSpecial::LoadPictureFromResource(UINT id) {
  status = 0;
  HINSTANCE module = AfxGetResourceHandle();
  const res::ImageEntry* entry = res::FindImage(module, id, res::ImageKind::Png);
  // The PNG wins when an id exists in both kinds.
  if (!entry) entry = res::FindImage(module, id, res::ImageKind::Bitmap);
  if (!entry) return 0;
  return LoadPictureFromFile(entry->path.c_str());
}

int CImageSpecial::LoadPictureFromFile(const char* path) {
  status = 0;
  if (!path || !path[0]) return 0;
  CFile file;
  if (!file.Open(path, CFile::modeRead | CFile::shareDenyWrite)) return 0;
  return LoadPictureFromFileObject(&file);
}

// Reads from the file's current position, not its start, and moves that position on.
int CImageSpecial::LoadPictureFromFileObject(CFile* file) {
  status = 0;
  if (!file) return 0;
  // Never more than the file holds behind its position.
  const ULONGLONG length = file->GetLength(), position = file->GetPosition();
  const ULONGLONG left = length > position ? length - position : 0;
  // The upper limit keeps the length within the UINT that LoadPictureFromArchive takes.
  if (left == 0 || left > UINT_MAX) return 0;
  std::vector<BYTE> bytes;
  try {
    bytes.resize(static_cast<size_t>(left));
  } catch (const std::bad_alloc&) {
    return 0;
  }
  size_t got = 0;
  while (got < bytes.size()) {
    // 10000 bytes are read as 4096, 4096 and 1808.
    const UINT want = static_cast<UINT>(std::min<size_t>(kReadChunk, bytes.size() - got));
    const UINT read = file->Read(bytes.data() + got, want);
    // A file that ends early is not an error here: the bytes already read are passed on.
    if (read == 0) break;
    got += read;
  }
  if (got == 0) return 0;
  return LoadPictureFromArchive(bytes.data(), static_cast<UINT>(got));
}

int CImageSpecial::LoadPictureFromArchive(const BYTE* data, UINT size) {
  status = 0;
  if (!data || size == 0) return 0;
  // The stream keeps its own copy of the bytes, so the caller's buffer need not outlive this call.
  IStream* stream = SHCreateMemStream(data, size);
  if (!stream) return 0;
  const int loaded = LoadPictureFromStream(stream);
  stream->Release();
  return loaded;
}

int CImageSpecial::LoadPictureFromStream(IStream* stream) {
  status = 0;
  // The old picture goes before the new one is decoded, so a failed decode leaves none. Failures
  // earlier in the loading chain never get here and keep the old picture.
  ReleasePicture();
  if (!stream) return 0;
  void* picture = nullptr;
  if (FAILED(OleLoadPicture(stream, 0, FALSE, IID_IPicture, &picture)) || !picture) {
    loadedPicture = nullptr;
    return 0;
  }
  // This reference is owned by the object until ReleasePicture gives it back.
  loadedPicture = static_cast<IPicture*>(picture);
  return 1;
}

void CImageSpecial::ReleasePicture() {
  if (loadedPicture) loadedPicture->Release();
  loadedPicture = nullptr;
}

BOOL CImageSpecial::GetPictureHimetricSize(SIZE* size) {
  if (!size || !loadedPicture) return FALSE;
  OLE_XSIZE_HIMETRIC w = 0;
  OLE_YSIZE_HIMETRIC h = 0;
  if (FAILED(loadedPicture->get_Width(&w)) || FAILED(loadedPicture->get_Height(&h))) return FALSE;
  size->cx = w;
  size->cy = h;
  return TRUE;
}

BOOL CImageSpecial::GetPicturePixelSize(HDC dc, SIZE* size) {
  SIZE himetric{};
  if (!size || !GetPictureHimetricSize(&himetric)) return FALSE;
  int dpiX = dc ? GetDeviceCaps(dc, LOGPIXELSX) : 0, dpiY = dc ? GetDeviceCaps(dc, LOGPIXELSY) : 0;
  if (dpiX <= 0) dpiX = ScreenPixelsPerInch();
  if (dpiY <= 0) dpiY = ScreenPixelsPerInch();
  // Adding half an inch's units rounds to the nearest pixel: 5000 units at 96 dpi give 481270 /
  // 2540 = 189, where plain division gives 188. The product is 64-bit because a large picture
  // would overflow 32 bits.
  size->cx = static_cast<LONG>((int64_t(himetric.cx) * dpiX + kHimetricPerInch / 2) / kHimetricPerInch);
  size->cy = static_cast<LONG>((int64_t(himetric.cy) * dpiY + kHimetricPerInch / 2) / kHimetricPerInch);
  return TRUE;
}

int CImageSpecial::DrawIPicture(HDC dc, const RECT* rect) {
  SIZE pixels{}, himetric{};
  if (!dc || !rect || !GetPicturePixelSize(dc, &pixels) || pixels.cx == 0 || pixels.cy == 0) return 0;
  if (!GetPictureHimetricSize(&himetric)) return 0;
  // HIMETRIC y runs upwards from the bottom edge, so the source starts at the full height and has
  // a negative height; otherwise the picture would come out upside down.
  const HRESULT hr = loadedPicture->Render(dc, rect->left, rect->top, rect->right - rect->left,
                                           rect->bottom - rect->top, 0, himetric.cy, himetric.cx, -himetric.cy, rect);
  return SUCCEEDED(hr) ? 1 : 0;
}

void CImageSpecial::FillRandomOrder(int flag) {
  if (!flag) return;
  constexpr int kCount = 400;
  // -1 marks a free slot, which no stored value can equal since they start at 0.
  std::fill(std::begin(order), std::end(order), -1);
  srand(static_cast<unsigned>(time(nullptr)));
  for (int i = 0; i < kCount; ++i) {
    int slot = rand() % kCount;
    // A taken slot is swapped for the first free one, so each number from 0 to 399 lands exactly
    // once. If 0 went to slot 7 and 1 draws 7 too, 1 goes to slot 0.
    if (order[slot] != -1)
      slot = static_cast<int>(std::find(std::begin(order), std::end(order), -1) - std::begin(order));
    order[slot] = i;
  }
}

HPALETTE CreateSystemPalette() {
  HDC screen = GetDC(nullptr);
  // Stands when there is no screen DC and leads to 256 entries; a 4-bit screen gives 16.
  int bits = 8;
  if (screen) {
    bits = GetDeviceCaps(screen, BITSPIXEL) * GetDeviceCaps(screen, PLANES);
    ReleaseDC(nullptr, screen);
  }
  // A logical palette holds at most 256 colours, whatever the screen's depth.
  const int entries = bits >= 1 && bits < 8 ? 1 << bits : 256;
  std::vector<BYTE> storage(sizeof(LOGPALETTE) + sizeof(PALETTEENTRY) * static_cast<size_t>(entries));
  auto* palette = reinterpret_cast<LOGPALETTE*>(storage.data());
  palette->palVersion = 0x300;
  palette->palNumEntries = static_cast<WORD>(entries);
  // The stock palette has fewer than 256 colours; entries it does not supply stay zero from the
  // vector, which is black.
  GetPaletteEntries(static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE)), 0, static_cast<UINT>(entries),
                    palette->palPalEntry);
  g_systemPalette = CreatePalette(palette);
  return g_systemPalette;
}
