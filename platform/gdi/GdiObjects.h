// Inside the GDI module: the objects behind the handles, the handle table and the device
// context state. Not for callers outside platform/gdi.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/gdi/DcTarget.h"
#include "platform/gdi/Raster.h"
#include "platform/gdi/Region.h"
#include "platform/gdi/SystemColors.h"
#include "platform/gdi/WinGdi.h"

namespace gdi {

struct GdiObj {
  explicit GdiObj(int t) : type(t) {}
  virtual ~GdiObj() = default;
  int type;            // OBJ_*
  bool stock = false;  // stock objects are never deleted
  int selected = 0;    // how many device contexts have it selected
  int selectedBy = 0;  // for bitmaps: the id of the one memory DC holding it
};

struct PaletteObj : GdiObj {
  PaletteObj() : GdiObj(OBJ_PAL) {}
  std::vector<PALETTEENTRY> entries;
};

// A bitmap: a DDB (32-bit, or monochrome) or a DIB section. Every bitmap is drawn through a
// 32-bit store: the section's own bits for a 32-bit DIB section, else `pixels` (for DIB sections
// of other depths a mirror of the section's bits, refreshed before and written back after each
// operation).
struct BitmapObj : GdiObj {
  BitmapObj() : GdiObj(OBJ_BITMAP) {}
  int width = 0, height = 0;
  int bpp = 32;  // depth as GetObject reports it
  bool mono = false;
  bool dib = false;
  bool topDown = true;  // DIB sections only
  std::vector<DWORD> pixels;
  BYTE* dibBits = nullptr;  // DIB section bits (owned through dibStorage)
  std::unique_ptr<BYTE[]> dibStorage;
  size_t dibSize = 0;
  std::vector<RGBQUAD> colors;  // colour table of a DIB section of 8 bits or fewer
  DWORD masks[3] = {0, 0, 0};
  std::mutex syncMutex;

  int DibStride() const { return ((width * bpp + 31) / 32) * 4; }
  bool Mirrored() const { return dib && bpp != 32; }
  Surface View();
  // Refreshes the 32-bit mirror from the section's bits / writes it back.
  void Import();
  void Export();
};

struct PenObj : GdiObj {
  PenObj() : GdiObj(OBJ_PEN) {}
  int style = PS_SOLID;  // PS_* style (low bits)
  DWORD fullStyle = 0;   // with end cap, join and type bits
  int width = 1;
  COLORREF color = 0;
  bool ext = false;
  bool dcPen = false;  // the stock DC_PEN: colour comes from the DC
  std::vector<DWORD> userStyle;
};

struct BrushObj : GdiObj {
  BrushObj() : GdiObj(OBJ_BRUSH) {}
  int style = BS_SOLID;
  COLORREF color = 0;
  int hatch = 0;
  bool dcBrush = false;  // the stock DC_BRUSH
  // BS_PATTERN: the pattern's pixels; a monochrome pattern takes the DC's text and background
  // colours when it is used.
  std::vector<DWORD> pattern;
  int pw = 0, ph = 0;
  bool monoPattern = false;
};

struct FontData;  // the text side (Text.cpp)
struct FontObj : GdiObj {
  FontObj() : GdiObj(OBJ_FONT) {}
  LOGFONT lf{};
  std::shared_ptr<FontData> data;
};

struct RegionObj : GdiObj {
  RegionObj() : GdiObj(OBJ_REGION) {}
  Region rgn;
};

struct PathFigure {
  Figure pts;  // device coordinates
  bool closed = false;
};

struct DcState {
  std::shared_ptr<PenObj> pen;
  std::shared_ptr<BrushObj> brush;
  std::shared_ptr<FontObj> font;
  std::shared_ptr<BitmapObj> bitmap;
  std::shared_ptr<PaletteObj> palette;
  HGDIOBJ hPen = nullptr, hBrush = nullptr, hFont = nullptr, hBitmap = nullptr, hPalette = nullptr;
  COLORREF textColor = 0;
  COLORREF bkColor = 0xFFFFFF;
  int bkMode = OPAQUE;
  int rop2 = R2_COPYPEN;
  int polyFill = ALTERNATE;
  int stretchMode = BLACKONWHITE;
  UINT textAlign = 0;
  int arcDir = AD_COUNTERCLOCKWISE;
  int mapMode = MM_TEXT;
  int graphicsMode = GM_COMPATIBLE;
  int charExtra = 0;
  POINT vpOrg{0, 0}, winOrg{0, 0}, brushOrg{0, 0}, cur{0, 0};
  COLORREF dcBrushColor = 0xFFFFFF, dcPenColor = 0;
  bool hasClip = false;
  Region clip;        // device coordinates of this DC
  int pathState = 0;  // 0 none, 1 being recorded, 2 closed and ready
  std::vector<PathFigure> path;
};

struct DcObj : GdiObj {
  enum Kind { kMemory, kDisplay, kStore };
  explicit DcObj(Kind k) : GdiObj(k == kMemory ? OBJ_MEMDC : OBJ_DC), kind(k) {}
  Kind kind;
  int id = 0;
  DcState st;
  std::vector<DcState> saved;
  DcTarget target;  // kStore: the caller's store, origin and visible area
  // kStore: how many times drawing has reached the store (read by the window layer, which shows
  // what DCs kept out drew)
  std::atomic<uint64_t> storeUses{0};
};

// ---- Handle table ----
HGDIOBJ Register(std::shared_ptr<GdiObj> obj);
std::shared_ptr<GdiObj> Lookup(HGDIOBJ h);
template <class T>
std::shared_ptr<T> LookupAs(HGDIOBJ h, int type) {
  auto o = Lookup(h);
  if (!o || o->type != type) return nullptr;
  return std::static_pointer_cast<T>(o);
}
std::shared_ptr<DcObj> LookupDc(HDC h);
// Removes the handle; FALSE when it is invalid. Stock objects stay.
bool Unregister(HGDIOBJ h);
std::mutex& TableMutex();

// ---- DC helpers shared by the drawing files ----
// The DC's 32-bit store; false when it has none.
bool DcSurface(DcObj& dc, Surface* s);
// Writes back a mirrored DIB section after drawing.
void DcCommit(DcObj& dc);
// Store position of the DC's device (0,0).
POINT DcBase(const DcObj& dc);
// Logical to store coordinates.
inline POINT ToStore(const DcObj& dc, int x, int y) {
  POINT b = DcBase(dc);
  return POINT{b.x + dc.st.vpOrg.x + (x - dc.st.winOrg.x), b.y + dc.st.vpOrg.y + (y - dc.st.winOrg.y)};
}
// Offset from logical to device coordinates (device = logical + offset).
inline POINT LogicalToDeviceOffset(const DcObj& dc) {
  return POINT{dc.st.vpOrg.x - dc.st.winOrg.x, dc.st.vpOrg.y - dc.st.winOrg.y};
}
// The area a drawing call may touch, in store coordinates.
Region DcClip(DcObj& dc, const Surface& s);
// Current colour conversions.
DWORD ColorToPixel(COLORREF c);
COLORREF PixelToColor(DWORD p);
// Paints a region (store coordinates) with the DC's current brush (or `brush`) through `rop2`.
void FillWithBrush(DcObj& dc, const Surface& s, const Region& area, const BrushObj* brush, int rop2);
// The stock objects, made on first use.
std::shared_ptr<GdiObj> StockObject(int index, HGDIOBJ* handle);

// The screen surface (Screen.cpp).
bool ScreenSurface(Surface* s);

}  // namespace gdi

namespace gdi {
// Text helpers shared by TextOut and DrawText (Text.cpp).
int TextWidth(DcObj& dc, const std::string& text);
void DcTextMetrics(DcObj& dc, int* height, int* ascent, int* aveWidth);
// Draws one line with the DC's alignment ignored, top-left at logical (x, y), clipped to
// `storeClip` (store coordinates) when given.
BOOL DrawTextLine(HDC hdc, int x, int y, const std::string& text, const RECT* storeClip);
size_t LiveObjectCount();
}  // namespace gdi
