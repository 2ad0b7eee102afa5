// The GDI object classes: CGdiObject and CPen, CBrush, CFont, CBitmap, CRgn, CPalette. An object
// deletes the GDI object it holds when it is destroyed (DeleteObject); FromHandle gives a
// temporary object of the calling thread that leaves the handle alone.
#pragma once

#include "platform/base/Geometry.h"
#include "platform/gdi/WinGdi.h"
#include "platform/mfc/CObject.h"
#include "platform/user/WinUser.h"

class CDC;

// Holds at most one handle, and a null m_hObject means empty. The Create functions of the derived
// classes hand their new handle to Attach, so they return FALSE both when GDI fails and when the
// object is already in use.
class CGdiObject : public CObject {
  DECLARE_DYNCREATE(CGdiObject)

 public:
  CGdiObject() = default;
  ~CGdiObject() override;
  // Copying is ruled out because two objects with the same handle would both delete it.
  CGdiObject(const CGdiObject&) = delete;
  CGdiObject& operator=(const CGdiObject&) = delete;

  // Public, so it can be set directly, but that skips the check in Attach: a handle already held
  // would be overwritten without being deleted.
  HGDIOBJ m_hObject = nullptr;

  operator HGDIOBJ() const { return m_hObject; }  // NOLINT: as in MFC
  HGDIOBJ GetSafeHandle() const { return m_hObject; }
  static CGdiObject* FromHandle(HGDIOBJ object);
  BOOL Attach(HGDIOBJ object);
  // Ownership passes to the caller, who must delete the returned handle or attach it elsewhere;
  // the object is empty afterwards.
  HGDIOBJ Detach();
  BOOL DeleteObject();
  int GetObject(int count, LPVOID buffer) const;
  UINT GetObjectType() const;
  BOOL CreateStockObject(int index);
  BOOL UnrealizeObject() { return m_hObject != nullptr; }

 protected:
  // A temporary object of this thread's map: it never deletes its handle.
  template <class T>
  static T* TempFor(HGDIOBJ object);
};

class CPen : public CGdiObject {
 public:
  CPen() = default;
  // A constructor cannot return the result of CreatePen, so test the handle afterwards: it stays
  // null when creation failed.
  CPen(int style, int width, COLORREF color) { CreatePen(style, width, color); }
  static CPen* FromHandle(HPEN pen);
  operator HPEN() const { return static_cast<HPEN>(m_hObject); }  // NOLINT
  BOOL CreatePen(int style, int width, COLORREF color) { return Attach(::CreatePen(style, width, color)); }
  BOOL CreatePenIndirect(const LOGPEN* logPen) { return Attach(::CreatePenIndirect(logPen)); }
  // Returns what GetObject returns: the number of bytes written, or 0 on failure.
  int GetLogPen(LOGPEN* logPen) const { return GetObject(sizeof(LOGPEN), logPen); }
};

class CBrush : public CGdiObject {
 public:
  CBrush() = default;
  // Explicit, because COLORREF is a plain number and any integer could otherwise turn into a brush
  // unnoticed.
  explicit CBrush(COLORREF color) { CreateSolidBrush(color); }
  CBrush(int hatch, COLORREF color) { CreateHatchBrush(hatch, color); }
  static CBrush* FromHandle(HBRUSH brush);
  operator HBRUSH() const { return static_cast<HBRUSH>(m_hObject); }  // NOLINT
  BOOL CreateSolidBrush(COLORREF color) { return Attach(::CreateSolidBrush(color)); }
  BOOL CreateHatchBrush(int hatch, COLORREF color) { return Attach(::CreateHatchBrush(hatch, color)); }
  // The word `class` in the parameter declares CBitmap on the spot, since its definition comes
  // further down.
  BOOL CreatePatternBrush(class CBitmap* bitmap);
  BOOL CreateBrushIndirect(const LOGBRUSH* logBrush) { return Attach(::CreateBrushIndirect(logBrush)); }
  // Reads the system colour once and makes a brush of its own from it. The brush can therefore be
  // deleted like any other, but it does not follow a later change of the system colour.
  BOOL CreateSysColorBrush(int index) { return Attach(::CreateSolidBrush(::GetSysColor(index))); }
  int GetLogBrush(LOGBRUSH* logBrush) const { return GetObject(sizeof(LOGBRUSH), logBrush); }
};

class CFont : public CGdiObject {
 public:
  static CFont* FromHandle(HFONT font);
  operator HFONT() const { return static_cast<HFONT>(m_hObject); }  // NOLINT
  BOOL CreateFontIndirect(const LOGFONT* logFont) { return Attach(::CreateFontIndirect(logFont)); }
  BOOL CreateFont(int height, int width, int escapement, int orientation, int weight, BYTE italic, BYTE underline,
                  BYTE strikeOut, BYTE charSet, BYTE outPrecision, BYTE clipPrecision, BYTE quality,
                  BYTE pitchAndFamily, LPCTSTR faceName);
  // A font of `pointSize` tenths of a point on the screen (or on `dc`).
  BOOL CreatePointFont(int pointSize, LPCTSTR faceName, CDC* dc = nullptr);
  // Here lfHeight is in tenths of a point, not in logical units as for CreateFontIndirect: 120
  // means 12 points. The caller's structure is copied, not changed.
  BOOL CreatePointFontIndirect(const LOGFONT* logFont, CDC* dc = nullptr);
  int GetLogFont(LOGFONT* logFont) const { return GetObject(sizeof(LOGFONT), logFont); }
};

class CBitmap : public CGdiObject {
 public:
  static CBitmap* FromHandle(HBITMAP bitmap);
  operator HBITMAP() const { return static_cast<HBITMAP>(m_hObject); }  // NOLINT
  BOOL CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits) {
    return Attach(::CreateBitmap(width, height, planes, bitsPerPixel, bits));
  }
  BOOL CreateBitmapIndirect(LPBITMAP bitmap) { return Attach(::CreateBitmapIndirect(bitmap)); }
  BOOL CreateCompatibleBitmap(CDC* dc, int width, int height);
  int GetBitmap(BITMAP* bitmap) const { return GetObject(sizeof(BITMAP), bitmap); }
  // The width and height in pixels, read from the BITMAP description of the held handle.
  CSize GetBitmapDimension() const;
  // `count` is the size of the buffer in bytes, not a number of pixels.
  DWORD GetBitmapBits(DWORD count, LPVOID bits) const {
    return static_cast<DWORD>(::GetBitmapBits(static_cast<HBITMAP>(m_hObject), static_cast<LONG>(count), bits));
  }
  DWORD SetBitmapBits(DWORD count, const void* bits) {
    return static_cast<DWORD>(::SetBitmapBits(static_cast<HBITMAP>(m_hObject), count, bits));
  }
};

// The Create functions make a new region and need an empty object. CombineRgn, CopyRgn, OffsetRgn
// and SetRectRgn change the region already held, so they need an object that has one.
class CRgn : public CGdiObject {
 public:
  static CRgn* FromHandle(HRGN rgn);
  operator HRGN() const { return static_cast<HRGN>(m_hObject); }  // NOLINT
  BOOL CreateRectRgn(int x1, int y1, int x2, int y2) { return Attach(::CreateRectRgn(x1, y1, x2, y2)); }
  BOOL CreateRectRgnIndirect(LPCRECT rect) { return Attach(::CreateRectRgnIndirect(rect)); }
  BOOL CreateEllipticRgn(int x1, int y1, int x2, int y2) { return Attach(::CreateEllipticRgn(x1, y1, x2, y2)); }
  BOOL CreateEllipticRgnIndirect(LPCRECT rect) { return Attach(::CreateEllipticRgnIndirect(rect)); }
  BOOL CreateRoundRectRgn(int x1, int y1, int x2, int y2, int w, int h) {
    return Attach(::CreateRoundRectRgn(x1, y1, x2, y2, w, h));
  }
  // `mode` is the fill rule, ALTERNATE or WINDING, which decides what counts as inside when the
  // outline crosses itself.
  BOOL CreatePolygonRgn(const POINT* points, int count, int mode) {
    return Attach(::CreatePolygonRgn(points, count, mode));
  }
  BOOL CreateFromPath(CDC* dc);
  // The result replaces the contents of this region, whose handle stays the same. The return value
  // is the kind of region that came out (NULLREGION, SIMPLEREGION, COMPLEXREGION) or ERROR, so an
  // empty result is not a failure.
  int CombineRgn(const CRgn* a, const CRgn* b, int mode) {
    return ::CombineRgn(static_cast<HRGN>(m_hObject), a ? static_cast<HRGN>(a->m_hObject) : nullptr,
                        b ? static_cast<HRGN>(b->m_hObject) : nullptr, mode);
  }
  // RGN_COPY uses only the first source, which is why the second may be null. The target must
  // exist first, for example from CreateRectRgn(0, 0, 0, 0).
  int CopyRgn(const CRgn* source) { return CombineRgn(source, nullptr, RGN_COPY); }
  // A null `other` compares as not equal.
  BOOL EqualRgn(const CRgn* other) const {
    return other && ::EqualRgn(static_cast<HRGN>(m_hObject), static_cast<HRGN>(other->m_hObject));
  }
  int OffsetRgn(int x, int y) { return ::OffsetRgn(static_cast<HRGN>(m_hObject), x, y); }
  int OffsetRgn(POINT p) { return OffsetRgn(p.x, p.y); }
  int GetRgnBox(LPRECT rect) const { return ::GetRgnBox(static_cast<HRGN>(m_hObject), rect); }
  BOOL PtInRegion(int x, int y) const { return ::PtInRegion(static_cast<HRGN>(m_hObject), x, y); }
  BOOL PtInRegion(POINT p) const { return PtInRegion(p.x, p.y); }
  BOOL RectInRegion(LPCRECT rect) const { return ::RectInRegion(static_cast<HRGN>(m_hObject), rect); }
  void SetRectRgn(int x1, int y1, int x2, int y2) { ::SetRectRgn(static_cast<HRGN>(m_hObject), x1, y1, x2, y2); }
  // Reads through `r` without a test, so it must not be null.
  void SetRectRgn(LPCRECT r) { SetRectRgn(r->left, r->top, r->right, r->bottom); }
};

class CPalette : public CGdiObject {
 public:
  static CPalette* FromHandle(HPALETTE palette);
  operator HPALETTE() const { return static_cast<HPALETTE>(m_hObject); }  // NOLINT
  BOOL CreatePalette(const LOGPALETTE* logPalette) { return Attach(::CreatePalette(logPalette)); }
  UINT GetPaletteEntries(UINT start, UINT count, PALETTEENTRY* entries) const {
    return ::GetPaletteEntries(static_cast<HPALETTE>(m_hObject), start, count, entries);
  }
  // With a null buffer GetPaletteEntries copies nothing and returns the number of entries in the
  // palette.
  int GetEntryCount() const { return static_cast<int>(GetPaletteEntries(0, 0, nullptr)); }
};
