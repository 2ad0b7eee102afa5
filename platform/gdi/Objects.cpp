// The handle table, stock objects, device contexts and their attributes, pens, brushes and
// palettes.
#include <strings.h>
#include <atomic>
#include <cstring>

#include "platform/gdi/GdiObjects.h"
#include "platform/gdi/Screen.h"

namespace gdi {

namespace {

// One place in the handle table. `gen` goes up each time the slot's object is unregistered, and a
// handle carries the value it was made with, so an old handle does not reach a newer object that
// reuses the slot.
struct Slot {
  std::shared_ptr<GdiObj> obj;
  uint32_t gen = 0;
};

// Slots are never removed from the vector, since handles hold their index; a vacated one goes to
// freeList for the next Register.
struct Table {
  std::mutex mu;
  std::vector<Slot> slots;
  std::vector<uint32_t> freeList;
};

Table& GetTable() {
  static Table* t = new Table;  // lives for the whole process: handles may be used at exit
  return *t;
}

// Handle values start well above the small numbers that stand for system colour brushes.
constexpr uint32_t kHandleBase = 0x10000;

// Packs the generation into the upper 32 bits and the slot into the lower ones, which needs 64-bit
// pointers. Slot 3 of generation 2 becomes 0x0000000200010003.
HGDIOBJ Encode(uint32_t slot, uint32_t gen) {
  return reinterpret_cast<HGDIOBJ>((uintptr_t(gen) << 32) | uintptr_t(slot + kHandleBase));
}

// The reverse of Encode. It rejects null and the small numbers below kHandleBase but does not look
// at the table, so callers still have to check the slot's bounds and generation under the lock. On
// false the outputs are not written.
bool Decode(HGDIOBJ h, uint32_t* slot, uint32_t* gen) {
  uintptr_t v = reinterpret_cast<uintptr_t>(h);
  uint32_t s = uint32_t(v & 0xFFFFFFFFu);
  if (s < kHandleBase) return false;
  *slot = s - kHandleBase;
  *gen = uint32_t(v >> 32);
  return true;
}

// Starts at 1 because a bitmap's selectedBy uses 0 for "in no device context".
std::atomic<int> g_nextDcId{1};

}  // namespace

// The same mutex guards the slots and the `selected` and `selectedBy` fields of the objects. It is
// not recursive: code that holds it must not call Register, Lookup, Unregister or LiveObjectCount,
// or it deadlocks.
std::mutex& TableMutex() { return GetTable().mu; }

// The table keeps one shared reference, which Unregister gives up. A reused slot already has its
// raised generation, so the new handle differs from those given out for it before.
HGDIOBJ Register(std::shared_ptr<GdiObj> obj) {
  Table& t = GetTable();
  std::lock_guard<std::mutex> lock(t.mu);
  uint32_t slot;
  if (!t.freeList.empty()) {
    slot = t.freeList.back();
    t.freeList.pop_back();
  } else {
    slot = uint32_t(t.slots.size());
    t.slots.push_back({});
  }
  t.slots[slot].obj = std::move(obj);
  return Encode(slot, t.slots[slot].gen);
}

// Returns a shared reference, so the object outlives a concurrent Unregister for as long as the
// caller keeps the pointer. The lock covers the look-up alone, not the later use of the object's
// fields.
std::shared_ptr<GdiObj> Lookup(HGDIOBJ h) {
  uint32_t slot, gen;
  if (!Decode(h, &slot, &gen)) return nullptr;
  Table& t = GetTable();
  std::lock_guard<std::mutex> lock(t.mu);
  if (slot >= t.slots.size() || t.slots[slot].gen != gen) return nullptr;
  return t.slots[slot].obj;
}

std::shared_ptr<DcObj> LookupDc(HDC h) {
  auto o = Lookup(h);
  // A DcObj registers under either of two types, depending on its kind, which is why LookupAs with
  // its single type does not serve here.
  if (!o || (o->type != OBJ_DC && o->type != OBJ_MEMDC)) return nullptr;
  return std::static_pointer_cast<DcObj>(o);
}

// Gives up the table's reference and makes the handle invalid at once; the object itself goes when
// its last holder lets go. For a stock object it reports success and changes nothing. It does not
// look at `selected`: that check belongs to DeleteObject.
bool Unregister(HGDIOBJ h) {
  uint32_t slot, gen;
  if (!Decode(h, &slot, &gen)) return false;
  // Declared before the lock guard and therefore destroyed after it, so a destructor run from here
  // does not hold up the table.
  std::shared_ptr<GdiObj> doomed;  // released outside the lock
  Table& t = GetTable();
  std::lock_guard<std::mutex> lock(t.mu);
  if (slot >= t.slots.size() || t.slots[slot].gen != gen || !t.slots[slot].obj) return false;
  if (t.slots[slot].obj->stock) return true;
  doomed = std::move(t.slots[slot].obj);
  // Raised before the slot is offered for reuse: copies of the old handle now fail the generation
  // check in Lookup.
  t.slots[slot].gen++;
  t.freeList.push_back(slot);
  return true;
}

// Counts registered objects, device contexts included. An object already unregistered but still
// referenced somewhere is not counted.
size_t LiveObjectCount() {
  Table& t = GetTable();
  std::lock_guard<std::mutex> lock(t.mu);
  size_t n = 0;
  for (const auto& s : t.slots)
    if (s.obj && !s.obj->stock) ++n;
  return n;
}

// ---- Colours ----

DWORD ColorToPixel(COLORREF c) {
  if ((c >> 24) == 1) {  // PALETTEINDEX: the default palette's entry
    static const COLORREF kSystem[20] = {0x000000, 0x000080, 0x008000, 0x008080, 0x800000, 0x800080, 0x808000,
                                         0xC0C0C0, 0xC0DCC0, 0xF0CAA6, 0xF0FBFF, 0xA4A0A0, 0x808080, 0x0000FF,
                                         0x00FF00, 0x00FFFF, 0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF};
    // The low 16 bits are the index, and one beyond the twenty entries gives black. Index 9 gives
    // 0xF0CAA6, which the return below turns into the pixel 0xA6CAF0.
    unsigned i = c & 0xFFFF;
    c = i < 20 ? kSystem[i] : 0;
  }
  // A COLORREF has red in its lowest byte and a pixel has blue there, so the outer two bytes
  // change places. The top byte is dropped, whatever flag it held.
  return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}

// The same exchange of red and blue as in ColorToPixel, which undoes itself when applied twice.
// The pixel's top byte does not reach the colour.
COLORREF PixelToColor(DWORD p) { return ((p & 0xFF) << 16) | (p & 0xFF00) | ((p >> 16) & 0xFF); }

// ---- Stock objects ----

std::shared_ptr<GdiObj> StockObject(int index, HGDIOBJ* handle) {
  // Everything is built and registered in one go by the first caller, while other threads wait in
  // call_once. Registering takes the table mutex, so a call that may be the first must not be made
  // with that mutex held.
  static std::once_flag once;
  static std::shared_ptr<GdiObj> objs[20];
  static HGDIOBJ handles[20];
  std::call_once(once, [] {
    auto brush = [](COLORREF c, int style) {
      auto b = std::make_shared<BrushObj>();
      b->color = c;
      b->style = style;
      return b;
    };
    auto pen = [](COLORREF c, int style) {
      auto p = std::make_shared<PenObj>();
      p->color = c;
      p->style = style;
      return p;
    };
    auto font = [](int height, const char* face, int pitch) {
      auto f = std::make_shared<FontObj>();
      f->lf.lfHeight = height;
      f->lf.lfWeight = FW_NORMAL;
      f->lf.lfPitchAndFamily = BYTE(pitch);
      // `lf` starts zeroed and at most LF_FACESIZE - 1 characters are copied, so the name stays
      // terminated even when it is cut.
      std::strncpy(f->lf.lfFaceName, face, LF_FACESIZE - 1);
      return f;
    };
    objs[WHITE_BRUSH] = brush(0xFFFFFF, BS_SOLID);
    objs[LTGRAY_BRUSH] = brush(0xC0C0C0, BS_SOLID);
    objs[GRAY_BRUSH] = brush(0x808080, BS_SOLID);
    objs[DKGRAY_BRUSH] = brush(0x404040, BS_SOLID);
    objs[BLACK_BRUSH] = brush(0x000000, BS_SOLID);
    objs[NULL_BRUSH] = brush(0, BS_NULL);
    objs[WHITE_PEN] = pen(0xFFFFFF, PS_SOLID);
    objs[BLACK_PEN] = pen(0x000000, PS_SOLID);
    objs[NULL_PEN] = pen(0, PS_NULL);
    objs[OEM_FIXED_FONT] = font(12, "Courier New", FIXED_PITCH);
    objs[ANSI_FIXED_FONT] = font(12, "Courier New", FIXED_PITCH);
    objs[ANSI_VAR_FONT] = font(12, "MS Sans Serif", VARIABLE_PITCH);
    objs[SYSTEM_FONT] = font(16, "System", VARIABLE_PITCH);
    objs[DEVICE_DEFAULT_FONT] = font(16, "System", VARIABLE_PITCH);
    objs[SYSTEM_FIXED_FONT] = font(15, "Fixedsys", FIXED_PITCH);
    // In a LOGFONT a negative height asks for the character height, while the positive ones above
    // ask for the height of the whole cell.
    objs[DEFAULT_GUI_FONT] = font(-11, "MS Shell Dlg", VARIABLE_PITCH);
    auto pal = std::make_shared<PaletteObj>();
    // The same twenty colours in the same order as kSystem in ColorToPixel, written here as red,
    // green, blue. Change both together, or a palette index draws another colour than
    // GetPaletteEntries reports.
    static const BYTE kRgb[20][3] = {{0, 0, 0},       {128, 0, 0},     {0, 128, 0},     {128, 128, 0},
                                     {0, 0, 128},     {128, 0, 128},   {0, 128, 128},   {192, 192, 192},
                                     {192, 220, 192}, {166, 202, 240}, {255, 251, 240}, {160, 160, 164},
                                     {128, 128, 128}, {255, 0, 0},     {0, 255, 0},     {255, 255, 0},
                                     {0, 0, 255},     {255, 0, 255},   {0, 255, 255},   {255, 255, 255}};
    for (const auto& e : kRgb) pal->entries.push_back({e[0], e[1], e[2], 0});
    objs[DEFAULT_PALETTE] = pal;
    auto dcb = brush(0xFFFFFF, BS_SOLID);
    // The flag marks the brush whose colour is taken from each DC's dcBrushColor, so one shared
    // object serves DCs with different colours.
    dcb->dcBrush = true;
    objs[DC_BRUSH] = dcb;
    auto dcp = pen(0, PS_SOLID);
    dcp->dcPen = true;
    objs[DC_PEN] = dcp;
    // `stock` is set before Register, so the object is already protected from deletion when its
    // handle comes into being. An index without an object is skipped and keeps a null entry.
    for (int i = 0; i < 20; ++i) {
      if (!objs[i]) continue;
      objs[i]->stock = true;
      handles[i] = Register(objs[i]);
    }
  });
  // Covers both an index out of range and one that has no object. `handle` is left untouched then,
  // so callers that pass it must look at the result first.
  if (index < 0 || index >= 20 || !objs[index]) return nullptr;
  if (handle) *handle = handles[index];
  return objs[index];
}

// The one-pixel monochrome bitmap that a new memory DC holds.
static std::shared_ptr<BitmapObj> StockBitmap(HGDIOBJ* handle) {
  // Shared by the memory DCs: because it is marked stock, SelectObject lets several of them hold
  // it at once, unlike an ordinary bitmap. `handle` must not be null.
  static std::once_flag once;
  static std::shared_ptr<BitmapObj> bm;
  static HGDIOBJ h;
  std::call_once(once, [] {
    bm = std::make_shared<BitmapObj>();
    bm->width = bm->height = 1;
    bm->bpp = 1;
    bm->mono = true;
    // One 32-bit entry although the depth is 1: monochrome bitmaps are drawn through a 32-bit
    // store as well.
    bm->pixels.assign(1, 0);
    bm->stock = true;
    h = Register(bm);
  });
  *handle = h;
  return bm;
}

// ---- Bitmap stores ----

Surface BitmapObj::View() {
  // The surface points into the bitmap's own memory and takes no reference, so the bitmap must
  // outlive it. For a mirrored section it shows `pixels` as they are; Import has to run first if
  // the section's bits may have changed.
  Surface s;
  s.width = width;
  s.height = height;
  s.mono = mono;
  if (dib && bpp == 32) {
    int stride = width * 4;
    if (topDown) {
      s.bits = dibBits;
      s.stride = stride;
    } else {
      // A bottom-up section stores its last row first, so the view starts at the end and steps
      // backwards. With width 2 and height 3 the stride is 8: row 0 is at byte 16, row 1 at 8 and
      // row 2 at 0.
      s.bits = dibBits + size_t(stride) * (height - 1);
      s.stride = -stride;
    }
  } else {
    // DDBs and DIB sections of other depths than 32 land here, with rows packed at four bytes a
    // pixel and the top row first.
    s.bits = reinterpret_cast<BYTE*>(pixels.data());
    s.stride = ptrdiff_t(width) * 4;
  }
  return s;
}

// ---- Device contexts ----

namespace {

// Fills in objects and handles but leaves the `selected` counts alone; MakeDc adds them afterwards
// with AcquireSelections. The objects and their handles must be set in pairs, since SelectObject
// returns the handle as the old selection.
void InitState(DcState& st) {
  HGDIOBJ h;
  st.pen = std::static_pointer_cast<PenObj>(StockObject(BLACK_PEN, &h));
  st.hPen = h;
  st.brush = std::static_pointer_cast<BrushObj>(StockObject(WHITE_BRUSH, &h));
  st.hBrush = h;
  st.font = std::static_pointer_cast<FontObj>(StockObject(SYSTEM_FONT, &h));
  st.hFont = h;
  st.palette = std::static_pointer_cast<PaletteObj>(StockObject(DEFAULT_PALETTE, &h));
  st.hPalette = h;
}

// Swaps a selected object and moves the counts under one lock. Choosing the same object again
// takes one off and puts it back. The caller updates the matching handle field itself.
template <class T>
void Reselect(std::shared_ptr<T>& slot, const std::shared_ptr<T>& obj) {
  std::lock_guard<std::mutex> lock(TableMutex());
  if (slot) slot->selected--;
  slot = obj;
  if (slot) slot->selected++;
}

// Takes the DC's current objects off the counts but leaves the pointers in place. The caller must
// then replace the state or discard the DC; a second call would count the same objects down twice.
// Entries in `saved` have no share in the counts.
void ReleaseSelections(DcObj& dc) {
  std::lock_guard<std::mutex> lock(TableMutex());
  for (GdiObj* o : {static_cast<GdiObj*>(dc.st.pen.get()), static_cast<GdiObj*>(dc.st.brush.get()),
                    static_cast<GdiObj*>(dc.st.font.get()), static_cast<GdiObj*>(dc.st.bitmap.get()),
                    static_cast<GdiObj*>(dc.st.palette.get())}) {
    if (o) {
      o->selected--;
      // The owner's id is cleared once no DC holds the bitmap, which matters for the stock bitmap
      // with its many holders.
      if (o == dc.st.bitmap.get() && o->selected == 0) o->selectedBy = 0;
    }
  }
}

// The counterpart of ReleaseSelections, to be called once for each state that becomes current.
void AcquireSelections(DcObj& dc) {
  std::lock_guard<std::mutex> lock(TableMutex());
  for (GdiObj* o : {static_cast<GdiObj*>(dc.st.pen.get()), static_cast<GdiObj*>(dc.st.brush.get()),
                    static_cast<GdiObj*>(dc.st.font.get()), static_cast<GdiObj*>(dc.st.bitmap.get()),
                    static_cast<GdiObj*>(dc.st.palette.get())}) {
    if (o) o->selected++;
  }
  if (dc.st.bitmap) dc.st.bitmap->selectedBy = dc.id;
}

// Builds a DC in a fixed order: the id must exist before AcquireSelections writes it into the
// bitmap, and Register comes last so that no other thread can find a half-made DC.
HDC MakeDc(DcObj::Kind kind, const DcTarget* target) {
  auto dc = std::make_shared<DcObj>(kind);
  dc->id = g_nextDcId++;
  InitState(dc->st);
  // Display and store DCs keep a null bitmap, as they draw straight into the screen or the
  // caller's store.
  if (kind == DcObj::kMemory) {
    HGDIOBJ h;
    dc->st.bitmap = StockBitmap(&h);
    dc->st.hBitmap = h;
  }
  // The description is copied, but the pixels it points to remain the caller's and must stay valid
  // while the DC is drawn with.
  if (target) dc->target = *target;
  AcquireSelections(*dc);
  return static_cast<HDC>(Register(dc));
}

}  // namespace

// First step of a drawing operation; DcCommit is the last. For store and display DCs `s->held`
// keeps the shared-pixels mutex locked, so the lock lasts as long as the surface or a copy of that
// member does, even when the function returns false.
bool DcSurface(DcObj& dc, Surface* s) {
  switch (dc.kind) {
    case DcObj::kMemory: {
      if (!dc.st.bitmap) return false;
      // A program can write to a section's bits directly between two calls, so the mirror is
      // refreshed before every use. Without this the next DcCommit would overwrite those writes
      // with older pixels.
      if (dc.st.bitmap->Mirrored()) dc.st.bitmap->Import();
      *s = dc.st.bitmap->View();
      return s->bits != nullptr;
    }
    case DcObj::kStore: {
      // Counted once the pixels are held: the window layer copies a store whose count it sees
      // moved, and that copy then waits for this drawing to end rather than showing the pixels
      // from before it (with nothing to show them again once the drawing is done).
      s->held = HoldSharedPixels();
      ++dc.storeUses;
      s->bits = dc.target.bits;
      s->width = dc.target.width;
      s->height = dc.target.height;
      s->stride = dc.target.stride;
      s->mono = false;
      return s->bits != nullptr && s->width > 0 && s->height > 0;
    }
    // The hold comes first, so the screen's surface is looked up and used under the same lock.
    case DcObj::kDisplay: s->held = HoldSharedPixels(); return ScreenSurface(s);
  }
  return false;
}

// Recursive because one thread may hold the surfaces of two DCs together, for example to copy from
// one to the other. With a plain mutex the second hold would wait for the first for ever.
std::recursive_mutex& SharedPixelsMutex() {
  static auto* m = new std::recursive_mutex();  // drawn with until the process ends
  return *m;
}

// Wraps the lock in a shared pointer whose deleter unlocks instead of freeing. Copies share a
// single hold, and the last one to go releases it; that must happen on the thread that called
// this, as the mutex belongs to it.
std::shared_ptr<void> HoldSharedPixels() {
  std::recursive_mutex& m = SharedPixelsMutex();
  m.lock();
  return std::shared_ptr<void>(&m, [](void* p) { static_cast<std::recursive_mutex*>(p)->unlock(); });
}

// Needed for mirrored DIB sections, where drawing has gone to the mirror. For the others it does
// nothing, since their surface is the real store.
void DcCommit(DcObj& dc) {
  if (dc.kind == DcObj::kMemory && dc.st.bitmap && dc.st.bitmap->Mirrored()) dc.st.bitmap->Export();
}

POINT DcBase(const DcObj& dc) { return dc.kind == DcObj::kStore ? dc.target.origin : POINT{0, 0}; }

// Narrows the area in steps: the whole surface, then the visible rectangles of a store DC, then
// the clip region set on the DC. Each step intersects with what is left, so the result never
// reaches beyond the surface.
Region DcClip(DcObj& dc, const Surface& s) {
  Region r(RECT{0, 0, s.width, s.height});
  if (dc.kind == DcObj::kStore && dc.target.clipped) {
    Region::Builder b;
    Region vis;
    // The rectangles are joined before they cut the area. A target marked as clipped with an empty
    // list therefore leaves nothing to draw on, rather than everything.
    for (const RECT& rc : dc.target.clip) vis = Region::Combine(vis, Region(rc), Region::kOr);
    r = Region::Combine(r, vis, Region::kAnd);
  }
  if (dc.st.hasClip) {
    // Works on a copy, as the DC's own clip must stay in device coordinates. With the store origin
    // at (10, 20), a clip of (0, 0)-(5, 5) becomes (10, 20)-(15, 25).
    Region c = dc.st.clip;
    POINT b = DcBase(dc);
    c.Offset(b.x, b.y);
    r = Region::Combine(r, c, Region::kAnd);
  }
  return r;
}

// Lets outside code draw into a DC's pixels itself. It calls DcSurface, so a mirrored section is
// refreshed and a store use is counted; CommitDcTarget has to follow the drawing to write the
// mirror back.
BOOL GetDcTarget(HDC hdc, DcTarget* out) {
  auto dc = LookupDc(hdc);
  if (!dc || !out) return FALSE;
  Surface s;
  if (!DcSurface(*dc, &s)) return FALSE;
  out->bits = s.bits;
  out->width = s.width;
  out->height = s.height;
  out->stride = int(s.stride);
  // Passes the lock on to the caller: for store and display DCs other threads that want these
  // pixels wait until `out->held` is let go.
  out->held = s.held;
  POINT b = DcBase(*dc);
  // The store position of logical (0, 0), so the caller adds its logical coordinates and need not
  // know about the viewport and window origins.
  out->origin = POINT{b.x + dc->st.vpOrg.x - dc->st.winOrg.x, b.y + dc->st.vpOrg.y - dc->st.winOrg.y};
  // The flag tells two empty lists apart: false means the whole surface may be drawn on, true
  // means that nothing is visible.
  bool clipped = dc->st.hasClip || (dc->kind == DcObj::kStore && dc->target.clipped);
  out->clipped = clipped;
  out->clip.clear();
  if (clipped) out->clip = DcClip(*dc, s).Rects();
  return TRUE;
}

void CommitDcTarget(HDC hdc) {
  auto dc = LookupDc(hdc);
  if (dc) DcCommit(*dc);
}

// An invalid handle gives 0, the same as a DC whose store has not been drawn on.
uint64_t StoreUses(HDC hdc) {
  auto dc = LookupDc(hdc);
  return dc ? dc->storeUses.load() : 0;
}

HDC CreateDcForStore(const DcTarget& target) {
  // The stride may be negative for a store whose rows run upwards, so its size is what counts: a
  // width of 100 needs at least 400 bytes a row.
  if (!target.bits || target.width <= 0 || target.height <= 0 || std::abs(target.stride) < target.width * 4)
    return nullptr;
  return MakeDc(DcObj::kStore, &target);
}

}  // namespace gdi

using namespace gdi;

// A null `hdc` is accepted. A given one is checked but nothing is taken over from it: the new DC
// starts with default attributes and the one-pixel monochrome bitmap, and needs a bitmap selected
// before larger drawing.
HDC CreateCompatibleDC(HDC hdc) {
  if (hdc && !LookupDc(hdc)) return nullptr;
  return MakeDc(DcObj::kMemory, nullptr);
}

HDC CreateDC(LPCSTR driver, LPCSTR device, LPCSTR, const void*) {
  // `device` is looked at when `driver` is null; a driver of another name fails even if the device
  // is "DISPLAY".
  const char* name = driver ? driver : device;
  if (!name || strcasecmp(name, "DISPLAY") != 0) return nullptr;
  return MakeDc(DcObj::kDisplay, nullptr);
}

// The counts are released first so that objects the DC held can be deleted afterwards. The local
// reference keeps the DC alive until the return, even though its handle is already gone.
BOOL DeleteDC(HDC hdc) {
  auto dc = LookupDc(hdc);
  if (!dc) return FALSE;
  ReleaseSelections(*dc);
  Unregister(hdc);
  return TRUE;
}

int SaveDC(HDC hdc) {
  auto dc = LookupDc(hdc);
  if (!dc) return 0;
  // Copies the whole state, clip region and path included. The shared pointers keep the objects
  // alive, but the `selected` counts still stand for the current state alone. The returned level
  // starts at 1.
  dc->saved.push_back(dc->st);
  return int(dc->saved.size());
}

BOOL RestoreDC(HDC hdc, int level) {
  auto dc = LookupDc(hdc);
  if (!dc) return FALSE;
  int n = int(dc->saved.size());
  // Negative levels count back from the newest: with three states saved, -1 means level 3 and -3
  // means level 1, while -4 becomes 0 and is refused by the next line.
  if (level < 0) level = n + 1 + level;
  if (level < 1 || level > n) return FALSE;
  // A bitmap of the saved state that another DC has taken since cannot come back.
  const auto& target = dc->saved[level - 1];
  if (target.bitmap && target.bitmap != dc->st.bitmap && target.bitmap->selected > 0) return FALSE;
  // The order matters. The old objects are released while `st` still names them, the state is
  // copied before the resize destroys `target`, which refers into `saved`, and the new objects are
  // counted last. The restored level and those above it are dropped.
  ReleaseSelections(*dc);
  dc->st = target;
  dc->saved.resize(level - 1);
  AcquireSelections(*dc);
  return TRUE;
}

int GetDeviceCaps(HDC hdc, int index) {
  auto dc = LookupDc(hdc);
  if (!dc) return 0;
  switch (index) {
    case TECHNOLOGY: return DT_RASDISPLAY;
    case HORZRES:
    case DESKTOPHORZRES: return ScreenWidth();
    case VERTRES:
    case DESKTOPVERTRES: return ScreenHeight();
    // Multiplied before it is divided, to keep the precision in whole numbers: 1920 pixels give
    // 508 mm.
    case HORZSIZE: return ScreenWidth() * 254 / 960;  // millimetres at 96 pixels per inch
    case VERTSIZE: return ScreenHeight() * 254 / 960;
    case BITSPIXEL: return 32;  // the device's depth, whatever bitmap a memory DC holds
    case PLANES: return 1;
    case NUMCOLORS: return -1;
    case NUMBRUSHES:
    case NUMPENS: return -1;
    case RASTERCAPS: return RC_BITBLT | RC_STRETCHBLT;
    case LOGPIXELSX:
    case LOGPIXELSY: return 96;
    case SIZEPALETTE:
    case NUMRESERVED: return 0;
    case COLORRES: return 24;
    default: return 0;
  }
}

DWORD GetObjectType(HGDIOBJ h) {
  auto o = Lookup(h);
  return o ? DWORD(o->type) : 0;
}

HGDIOBJ GetStockObject(int index) {
  HGDIOBJ h = nullptr;
  if (!StockObject(index, &h)) return nullptr;
  return h;
}

// Puts an object into the DC by its type and returns the handle it replaces, which the caller
// normally selects again later. Null means failure and leaves the DC unchanged. Palettes fall to
// the default case; they go through SelectPalette.
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ h) {
  auto dc = LookupDc(hdc);
  auto o = Lookup(h);
  if (!dc || !o) return nullptr;
  DcState& st = dc->st;
  HGDIOBJ old = nullptr;
  switch (o->type) {
    case OBJ_PEN:
    case OBJ_EXTPEN:
      old = st.hPen;
      Reselect(st.pen, std::static_pointer_cast<PenObj>(o));
      st.hPen = h;
      return old;
    case OBJ_BRUSH:
      old = st.hBrush;
      Reselect(st.brush, std::static_pointer_cast<BrushObj>(o));
      st.hBrush = h;
      return old;
    case OBJ_FONT:
      old = st.hFont;
      Reselect(st.font, std::static_pointer_cast<FontObj>(o));
      st.hFont = h;
      return old;
    case OBJ_BITMAP: {
      // The other kinds draw into a fixed store and have no bitmap to exchange.
      if (dc->kind != DcObj::kMemory) return nullptr;
      auto bm = std::static_pointer_cast<BitmapObj>(o);
      {
        // The test and the change of the counts share one lock; otherwise two threads could both
        // find the bitmap free and select it into two DCs. Reselect is not used, as it would take
        // the same mutex and does not keep selectedBy.
        std::lock_guard<std::mutex> lock(TableMutex());
        if (bm != st.bitmap && !bm->stock && bm->selected > 0) return nullptr;  // held by another DC
        // When the same bitmap is selected again, the count drops and rises by one and selectedBy
        // ends up with this DC's id.
        if (st.bitmap) {
          st.bitmap->selected--;
          if (st.bitmap->selected <= 0) st.bitmap->selectedBy = 0;
        }
        bm->selected++;
        bm->selectedBy = dc->id;
      }
      old = st.hBitmap;
      st.bitmap = bm;
      st.hBitmap = h;
      return old;
    }
    case OBJ_REGION: {
      // Selecting a region sets the clip to a copy of it.
      int r = SelectClipRgn(hdc, static_cast<HRGN>(h));
      // This is the region's complexity code dressed as a handle, not the previous object, and
      // must not be passed back to SelectObject.
      return reinterpret_cast<HGDIOBJ>(intptr_t(r == ERROR ? 0 : r));
    }
    default: return nullptr;
  }
}

// Device contexts are turned away, as DeleteDC must also release their selections. Stock objects
// report success and stay, so a program may delete whatever handle it was given.
BOOL DeleteObject(HGDIOBJ h) {
  auto o = Lookup(h);
  if (!o) return FALSE;
  if (o->type == OBJ_DC || o->type == OBJ_MEMDC) return FALSE;
  if (o->stock) return TRUE;
  {
    // The inner block ends the lock before Unregister, which takes the same mutex and would
    // otherwise deadlock.
    std::lock_guard<std::mutex> lock(TableMutex());
    if (o->selected > 0) return FALSE;  // still selected into a device context
  }
  return Unregister(h) ? TRUE : FALSE;
}

HGDIOBJ GetCurrentObject(HDC hdc, UINT type) {
  auto dc = LookupDc(hdc);
  if (!dc) return nullptr;
  switch (type) {
    case OBJ_PEN:
    case OBJ_EXTPEN: return dc->st.hPen;
    case OBJ_BRUSH: return dc->st.hBrush;
    case OBJ_FONT: return dc->st.hFont;
    case OBJ_BITMAP: return dc->st.hBitmap;
    case OBJ_PAL: return dc->st.hPalette;
    default: return nullptr;
  }
}

// Describes an object in the structure for its type and returns the bytes written. With a null
// `out` it returns the size to provide, and 0 stands for a bad handle, an unhandled type or a
// buffer that is too small.
int GetObject(HGDIOBJ h, int size, LPVOID out) {
  auto o = Lookup(h);
  if (!o) return 0;
  switch (o->type) {
    case OBJ_PEN: {
      auto p = std::static_pointer_cast<PenObj>(o);
      if (p->ext) {
        int need = int(sizeof(EXTLOGPEN) - sizeof(DWORD) + sizeof(DWORD) * std::max<size_t>(1, p->userStyle.size()));
        if (!out) return need;
        if (size < int(sizeof(EXTLOGPEN))) return 0;
        EXTLOGPEN e{};
        e.elpPenStyle = p->fullStyle;
        e.elpWidth = DWORD(p->width);
        e.elpBrushStyle = BS_SOLID;
        e.elpColor = p->color;
        e.elpNumEntries = DWORD(p->userStyle.size());
        if (!p->userStyle.empty()) e.elpStyleEntry[0] = p->userStyle[0];
        std::memcpy(out, &e, sizeof(e));
        return int(sizeof(e));
      }
      if (!out) return int(sizeof(LOGPEN));
      if (size < int(sizeof(LOGPEN))) return 0;
      // A LOGPEN carries its width in the x of a point; y is unused and set to 0.
      LOGPEN lp{UINT(p->style), POINT{p->width, 0}, p->color};
      std::memcpy(out, &lp, sizeof(lp));
      return int(sizeof(lp));
    }
    case OBJ_BRUSH: {
      auto b = std::static_pointer_cast<BrushObj>(o);
      if (!out) return int(sizeof(LOGBRUSH));
      if (size < int(sizeof(LOGBRUSH))) return 0;
      LOGBRUSH lb{UINT(b->style), b->color, ULONG_PTR(b->hatch)};
      std::memcpy(out, &lb, sizeof(lb));
      return int(sizeof(lb));
    }
    case OBJ_FONT: {
      auto f = std::static_pointer_cast<FontObj>(o);
      if (!out) return int(sizeof(LOGFONT));
      // Fonts accept a short buffer and fill it with the first `size` bytes; the other structures
      // need their full size.
      int n = std::min<int>(size, sizeof(LOGFONT));
      if (n <= 0) return 0;
      std::memcpy(out, &f->lf, size_t(n));
      return n;
    }
    case OBJ_BITMAP: {
      auto b = std::static_pointer_cast<BitmapObj>(o);
      BITMAP bm{};
      bm.bmType = 0;
      bm.bmWidth = b->width;
      bm.bmHeight = b->height;
      bm.bmPlanes = 1;
      bm.bmBitsPixel = WORD(b->bpp);
      // Rows of a DIB section are padded to 4 bytes, those of a DDB to 2: a monochrome row of 10
      // pixels takes 4 bytes in the first case and 2 in the second.
      bm.bmWidthBytes = b->dib ? b->DibStride() : ((b->width * b->bpp + 15) / 16) * 2;
      bm.bmBits = b->dib ? b->dibBits : nullptr;
      if (!out) return int(b->dib ? sizeof(DIBSECTION) : sizeof(BITMAP));
      // A section with a buffer too small for DIBSECTION goes on to the plain BITMAP below, where
      // bmBits still gives access to the pixels.
      if (b->dib && size >= int(sizeof(DIBSECTION))) {
        DIBSECTION ds{};
        ds.dsBm = bm;
        ds.dsBmih.biSize = sizeof(BITMAPINFOHEADER);
        ds.dsBmih.biWidth = b->width;
        // The sign carries the row order: negative for top-down, positive for bottom-up.
        ds.dsBmih.biHeight = b->topDown ? -b->height : b->height;
        ds.dsBmih.biPlanes = 1;
        ds.dsBmih.biBitCount = WORD(b->bpp);
        ds.dsBmih.biCompression = b->masks[0] ? BI_BITFIELDS : BI_RGB;
        ds.dsBmih.biSizeImage = DWORD(b->dibSize);
        ds.dsBmih.biClrUsed = DWORD(b->colors.size());
        std::memcpy(ds.dsBitfields, b->masks, sizeof(ds.dsBitfields));
        std::memcpy(out, &ds, sizeof(ds));
        return int(sizeof(ds));
      }
      if (size < int(sizeof(BITMAP))) return 0;
      std::memcpy(out, &bm, sizeof(bm));
      return int(sizeof(bm));
    }
    case OBJ_PAL: {
      auto p = std::static_pointer_cast<PaletteObj>(o);
      // A palette gives just its number of entries as a WORD; the colours come from
      // GetPaletteEntries.
      if (!out || size < int(sizeof(WORD))) return out ? 0 : int(sizeof(WORD));
      WORD n = WORD(p->entries.size());
      std::memcpy(out, &n, sizeof(n));
      return int(sizeof(WORD));
    }
    default: return 0;
  }
}

// Kept in the DC whichever brush is selected, so it can be set before the stock DC_BRUSH is. The
// value goes in unchecked, and CLR_INVALID reports a bad handle.
COLORREF SetDCBrushColor(HDC hdc, COLORREF c) {
  auto dc = LookupDc(hdc);
  if (!dc) return CLR_INVALID;
  COLORREF old = dc->st.dcBrushColor;
  dc->st.dcBrushColor = c;
  return old;
}
COLORREF SetDCPenColor(HDC hdc, COLORREF c) {
  auto dc = LookupDc(hdc);
  if (!dc) return CLR_INVALID;
  COLORREF old = dc->st.dcPenColor;
  dc->st.dcPenColor = c;
  return old;
}
COLORREF GetDCBrushColor(HDC hdc) {
  auto dc = LookupDc(hdc);
  return dc ? dc->st.dcBrushColor : CLR_INVALID;
}
COLORREF GetDCPenColor(HDC hdc) {
  auto dc = LookupDc(hdc);
  return dc ? dc->st.dcPenColor : CLR_INVALID;
}

// ---- Pens and brushes ----

HPEN CreatePen(int style, int width, COLORREF color) {
  if (style < PS_SOLID || style > PS_INSIDEFRAME) return nullptr;
  auto p = std::make_shared<PenObj>();
  p->style = style;
  // Keeps the style as requested. `style` may still change below: a PS_DASH pen of width 3 ends up
  // with a solid `style` and PS_DASH here.
  p->fullStyle = DWORD(style);
  // Negative widths become 0 instead of failing.
  p->width = width < 0 ? 0 : width;
  // Wide pens are always solid.
  if (p->width > 1 && style >= PS_DASH && style <= PS_DASHDOTDOT) p->style = PS_SOLID;
  p->color = color;
  return static_cast<HPEN>(Register(p));
}

HPEN CreatePenIndirect(const LOGPEN* lp) {
  if (!lp) return nullptr;
  // The width is taken from x alone. Range checks and the rule for wide pens are those of
  // CreatePen.
  return CreatePen(int(lp->lopnStyle), lp->lopnWidth.x, lp->lopnColor);
}

HPEN ExtCreatePen(DWORD style, DWORD width, const LOGBRUSH* brush, DWORD count, const DWORD* styles) {
  if (!brush) return nullptr;
  int s = int(style & PS_STYLE_MASK);
  // A pen that is not geometric is cosmetic, and the checks below hold the two apart: cosmetic
  // pens must have width 1, and PS_ALTERNATE is for them alone.
  bool geometric = (style & PS_TYPE_MASK) == PS_GEOMETRIC;
  if (s > PS_ALTERNATE) return nullptr;
  if (!geometric && width != 1) return nullptr;
  if (s == PS_ALTERNATE && geometric) return nullptr;
  if (s == PS_USERSTYLE) {
    // A user style needs between 1 and 16 lengths; with another style, passing a count or an array
    // is an error.
    if (!styles || count == 0 || count > 16) return nullptr;
  } else if (count != 0 || styles) {
    return nullptr;
  }
  if (width > 0x10000) return nullptr;
  auto p = std::make_shared<PenObj>();
  p->ext = true;
  // Replaces the type set by the constructor. The object remains a PenObj, so SelectObject can
  // treat both types with the same cast, but LookupAs with OBJ_PEN does not find it.
  p->type = OBJ_EXTPEN;
  // A null brush leaves nothing to paint with, so the pen becomes a null pen, whatever its line
  // style. fullStyle still reports the style asked for.
  p->style = brush->lbStyle == BS_NULL ? PS_NULL : s;
  p->fullStyle = style;
  p->width = int(width);
  p->color = brush->lbColor;
  // Copied, so the caller's array may go after the call.
  if (s == PS_USERSTYLE) p->userStyle.assign(styles, styles + count);
  return static_cast<HPEN>(Register(p));
}

// Leaves `style` at BrushObj's default, BS_SOLID.
HBRUSH CreateSolidBrush(COLORREF color) {
  auto b = std::make_shared<BrushObj>();
  b->color = color;
  return static_cast<HBRUSH>(Register(b));
}

HBRUSH CreateHatchBrush(int hatch, COLORREF color) {
  if (hatch < HS_HORIZONTAL || hatch > HS_DIAGCROSS) return nullptr;
  auto b = std::make_shared<BrushObj>();
  b->style = BS_HATCHED;
  b->hatch = hatch;
  b->color = color;
  return static_cast<HBRUSH>(Register(b));
}

// Copies the bitmap's pixels into the brush, so the bitmap may be redrawn or deleted afterwards
// without changing the pattern.
HBRUSH CreatePatternBrush(HBITMAP hbm) {
  auto bm = LookupAs<BitmapObj>(hbm, OBJ_BITMAP);
  if (!bm || bm->width <= 0 || bm->height <= 0) return nullptr;
  auto b = std::make_shared<BrushObj>();
  b->style = BS_PATTERN;
  // Same need as in DcSurface: the mirror may be older than the section's bits.
  if (bm->Mirrored()) bm->Import();
  Surface s = bm->View();
  b->pw = bm->width;
  b->ph = bm->height;
  // For a monochrome bitmap the colours are not settled here; they come from the DC when the brush
  // is used.
  b->monoPattern = bm->mono;
  b->pattern.resize(size_t(b->pw) * b->ph);
  for (int y = 0; y < b->ph; ++y)
    for (int x = 0; x < b->pw; ++x) b->pattern[size_t(y) * b->pw + x] = s.Row(y)[x];
  return static_cast<HBRUSH>(Register(b));
}

HBRUSH CreateBrushIndirect(const LOGBRUSH* lb) {
  if (!lb) return nullptr;
  switch (lb->lbStyle) {
    case BS_SOLID: return CreateSolidBrush(lb->lbColor);
    case BS_HATCHED: return CreateHatchBrush(int(lb->lbHatch), lb->lbColor);
    // Hands out the shared stock brush, not a new object. Deleting it as if it were new does no
    // harm, as DeleteObject leaves stock objects in place.
    case BS_NULL: return static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
    // For a pattern, lbHatch holds the bitmap's handle instead of a hatch number.
    case BS_PATTERN: return CreatePatternBrush(reinterpret_cast<HBITMAP>(lb->lbHatch));
    default: return nullptr;
  }
}

BOOL SetBrushOrgEx(HDC hdc, int x, int y, LPPOINT old) {
  auto dc = LookupDc(hdc);
  if (!dc) return FALSE;
  // Read before the new origin is stored, so that the caller can put the old one back.
  if (old) *old = dc->st.brushOrg;
  dc->st.brushOrg = POINT{x, y};
  return TRUE;
}

BOOL GetBrushOrgEx(HDC hdc, LPPOINT org) {
  auto dc = LookupDc(hdc);
  if (!dc || !org) return FALSE;
  *org = dc->st.brushOrg;
  return TRUE;
}

// ---- Palettes ----

HPALETTE CreatePalette(const LOGPALETTE* lp) {
  if (!lp || lp->palNumEntries == 0 || lp->palVersion != 0x300) return nullptr;
  auto p = std::make_shared<PaletteObj>();
  // LOGPALETTE declares its entry array at the end of the structure, and palNumEntries says how
  // many follow in memory; the caller must really provide that many.
  p->entries.assign(lp->palPalEntry, lp->palPalEntry + lp->palNumEntries);
  return static_cast<HPALETTE>(Register(p));
}

// The unnamed third argument, which asks for a background palette, has no effect. Both the DC and
// the palette are checked before anything changes.
HPALETTE SelectPalette(HDC hdc, HPALETTE pal, BOOL) {
  auto dc = LookupDc(hdc);
  auto p = LookupAs<PaletteObj>(pal, OBJ_PAL);
  if (!dc || !p) return nullptr;
  HGDIOBJ old = dc->st.hPalette;
  Reselect(dc->st.palette, p);
  dc->st.hPalette = pal;
  return static_cast<HPALETTE>(old);
}

UINT RealizePalette(HDC hdc) {
  // A true-colour device maps no palette entries.
  return LookupDc(hdc) ? 0 : GDI_ERROR;
}

UINT GetPaletteEntries(HPALETTE pal, UINT start, UINT count, PALETTEENTRY* entries) {
  auto p = LookupAs<PaletteObj>(pal, OBJ_PAL);
  if (!p) return 0;
  UINT n = UINT(p->entries.size());
  if (!entries) return n;
  // Tested before the subtraction below, which is unsigned and would wrap to a huge number. Of 20
  // entries, start 18 with count 5 yields 2.
  if (start >= n) return 0;
  UINT c = std::min(count, n - start);
  std::memcpy(entries, p->entries.data() + start, c * sizeof(PALETTEENTRY));
  return c;
}

// ---- Attributes ----

#define GDI_ATTR(setName, getName, field, type, fail) \
  type setName(HDC hdc, type v) {                     \
    auto dc = LookupDc(hdc);                          \
    if (!dc) return fail;                             \
    type old = dc->st.field;                          \
    dc->st.field = v;                                 \
    return old;                                       \
  }                                                   \
  type getName(HDC hdc) {                             \
    auto dc = LookupDc(hdc);                          \
    return dc ? dc->st.field : fail;                  \
  }

// These setters store values unchecked, and setter and getter share one failure value. For the
// character extra that is the lowest int, because 0 and small negative numbers are ordinary
// settings.
GDI_ATTR(SetTextColor, GetTextColor, textColor, COLORREF, CLR_INVALID)
GDI_ATTR(SetBkColor, GetBkColor, bkColor, COLORREF, CLR_INVALID)
GDI_ATTR(SetTextAlign, GetTextAlign, textAlign, UINT, GDI_ERROR)
GDI_ATTR(SetTextCharacterExtra, GetTextCharacterExtra, charExtra, int, int(0x80000000))
#undef GDI_ATTR

#define GDI_MODE(setName, getName, field, lo, hi) \
  int setName(HDC hdc, int v) {                   \
    auto dc = LookupDc(hdc);                      \
    if (!dc || v < lo || v > hi) return 0;        \
    int old = dc->st.field;                       \
    dc->st.field = v;                             \
    return old;                                   \
  }                                               \
  int getName(HDC hdc) {                          \
    auto dc = LookupDc(hdc);                      \
    return dc ? dc->st.field : 0;                 \
  }

GDI_MODE(SetBkMode, GetBkMode, bkMode, TRANSPARENT, OPAQUE)
GDI_MODE(SetROP2, GetROP2, rop2, R2_BLACK, R2_WHITE)
GDI_MODE(SetPolyFillMode, GetPolyFillMode, polyFill, ALTERNATE, WINDING)
GDI_MODE(SetStretchBltMode, GetStretchBltMode, stretchMode, BLACKONWHITE, HALFTONE)
GDI_MODE(SetArcDirection, GetArcDirection, arcDir, AD_COUNTERCLOCKWISE, AD_CLOCKWISE)
#undef GDI_MODE

int SetMapMode(HDC hdc, int mode) {
  auto dc = LookupDc(hdc);
  // Only MM_TEXT (one logical unit = one pixel) is supported.
  if (!dc || mode != MM_TEXT) return 0;
  int old = dc->st.mapMode;
  dc->st.mapMode = mode;
  return old;
}

int GetMapMode(HDC hdc) {
  auto dc = LookupDc(hdc);
  return dc ? dc->st.mapMode : 0;
}

int SetGraphicsMode(HDC hdc, int mode) {
  auto dc = LookupDc(hdc);
  if (!dc || (mode != GM_COMPATIBLE && mode != GM_ADVANCED)) return 0;
  int old = dc->st.graphicsMode;
  dc->st.graphicsMode = mode;
  return old;
}

// ---- Coordinates ----

static BOOL SetOrg(HDC hdc, POINT DcState::*field, int x, int y, LPPOINT old, bool relative) {
  auto dc = LookupDc(hdc);
  if (!dc) return FALSE;
  // The member pointer picks the viewport or the window origin, so the four setters below share
  // this body. `old` receives the value from before the change, for absolute and relative moves
  // alike.
  POINT& p = dc->st.*field;
  if (old) *old = p;
  if (relative) {
    p.x += x;
    p.y += y;
  } else {
    p = POINT{x, y};
  }
  return TRUE;
}

BOOL SetViewportOrgEx(HDC hdc, int x, int y, LPPOINT old) { return SetOrg(hdc, &DcState::vpOrg, x, y, old, false); }
BOOL OffsetViewportOrgEx(HDC hdc, int dx, int dy, LPPOINT old) {
  return SetOrg(hdc, &DcState::vpOrg, dx, dy, old, true);
}
// The window origin is subtracted where the viewport origin is added: setting it to (10, 0) moves
// drawing 10 pixels left, while a viewport origin of (10, 0) moves it right.
BOOL SetWindowOrgEx(HDC hdc, int x, int y, LPPOINT old) { return SetOrg(hdc, &DcState::winOrg, x, y, old, false); }
BOOL OffsetWindowOrgEx(HDC hdc, int dx, int dy, LPPOINT old) {
  return SetOrg(hdc, &DcState::winOrg, dx, dy, old, true);
}
BOOL GetViewportOrgEx(HDC hdc, LPPOINT org) {
  auto dc = LookupDc(hdc);
  if (!dc || !org) return FALSE;
  *org = dc->st.vpOrg;
  return TRUE;
}
BOOL GetWindowOrgEx(HDC hdc, LPPOINT org) {
  auto dc = LookupDc(hdc);
  if (!dc || !org) return FALSE;
  *org = dc->st.winOrg;
  return TRUE;
}

// Converts in place, and accepts null points when the count is 0. With viewport origin (5, 5) and
// window origin (2, 0), logical (10, 10) becomes (13, 15). A store DC's own origin is not
// included; ToStore adds that.
BOOL LPtoDP(HDC hdc, LPPOINT pts, int count) {
  auto dc = LookupDc(hdc);
  if (!dc || (!pts && count > 0) || count < 0) return FALSE;
  POINT o = LogicalToDeviceOffset(*dc);
  for (int i = 0; i < count; ++i) {
    pts[i].x += o.x;
    pts[i].y += o.y;
  }
  return TRUE;
}

// Subtracts the offset that LPtoDP adds, so the two undo each other while the origins stay the
// same.
BOOL DPtoLP(HDC hdc, LPPOINT pts, int count) {
  auto dc = LookupDc(hdc);
  if (!dc || (!pts && count > 0) || count < 0) return FALSE;
  POINT o = LogicalToDeviceOffset(*dc);
  for (int i = 0; i < count; ++i) {
    pts[i].x -= o.x;
    pts[i].y -= o.y;
  }
  return TRUE;
}

COLORREF GetNearestColor(HDC hdc, COLORREF color) {
  auto dc = LookupDc(hdc);
  if (!dc) return CLR_INVALID;
  // The trip to a pixel and back resolves a palette index to its colour and clears the top byte;
  // other colours come back unchanged from a 32-bit target.
  DWORD p = ColorToPixel(color);
  // With a monochrome bitmap selected the colour first goes through MonoColor, so the answer
  // depends on what the memory DC holds at the moment.
  if (dc->kind == DcObj::kMemory && dc->st.bitmap && dc->st.bitmap->mono) p = MonoColor(p);
  return PixelToColor(p);
}

BOOL GdiFlush() { return TRUE; }
