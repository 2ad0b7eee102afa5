/*
 * Ties device-context objects to GDI handles and carries out the drawing helpers that need more
 * than a single forwarded call. A handle enters an object by creation, by Attach or through the
 * per-thread map behind FromHandle, and m_bOwnsDC records whether the destructor must delete it.
 * The window-bound kinds obtain their DC in the constructor, attach it unowned, and detach it in
 * the destructor before giving it back to the window.
 */
#include "platform/mfc/CDC.h"

#include "platform/mfc/AfxState.h"
#include "platform/mfc/CWnd.h"

IMPLEMENT_DYNCREATE(CDC, CObject)

CDC::~CDC() {
  if (m_bOwnsDC && m_hDC) ::DeleteDC(m_hDC);
}

BOOL CDC::DrawIcon(int x, int y, HICON icon) { return ::DrawIcon(m_hDC, x, y, icon); }

// Returns the thread's wrapper for the handle, making one on first use. The map owns the wrapper,
// so callers must not delete it or keep it beyond a purge of the temporary maps.
CDC* CDC::FromHandle(HDC hdc) {
  if (!hdc) return nullptr;
  AfxThreadState& s = AfxState();
  auto it = s.tempDCs.find(hdc);
  if (it != s.tempDCs.end()) return it->second.get();
  // Purging comes before the new wrapper is made, so the pointer about to be returned cannot be
  // caught by it.
  if (s.tempDCs.size() >= 256) AfxPurgeTempMaps(false);
  auto dc = std::make_unique<CDC>(hdc);
  CDC* raw = dc.get();
  s.tempDCs.emplace(hdc, std::move(dc));
  return raw;
}

// Refuses a null handle, and refuses to replace one already held, which would otherwise be lost
// without being deleted or released.
BOOL CDC::Attach(HDC hdc) {
  if (!hdc || m_hDC) return FALSE;
  m_hDC = m_hAttribDC = hdc;
  m_bOwnsDC = false;
  return TRUE;
}

HDC CDC::Detach() {
  HDC h = m_hDC;
  m_hDC = m_hAttribDC = nullptr;
  m_bOwnsDC = false;
  return h;
}

CWnd* CDC::GetWindow() const { return CWnd::FromHandle(::WindowFromDC(m_hDC)); }

// The object must be empty. State changes only after GDI succeeds, so a failed call leaves the
// object empty and ready for another try.
BOOL CDC::CreateCompatibleDC(CDC* dc) {
  if (m_hDC) return FALSE;
  HDC h = ::CreateCompatibleDC(dc ? dc->m_hDC : nullptr);
  if (!h) return FALSE;
  m_hDC = m_hAttribDC = h;
  m_bOwnsDC = true;
  return TRUE;
}

BOOL CDC::CreateDC(LPCTSTR driver, LPCTSTR device, LPCTSTR output, const void* init) {
  if (m_hDC) return FALSE;
  HDC h = ::CreateDC(driver, device, output, init);
  if (!h) return FALSE;
  m_hDC = m_hAttribDC = h;
  m_bOwnsDC = true;
  return TRUE;
}

BOOL CDC::DeleteDC() {
  if (!m_hDC) return FALSE;
  // Detach clears the handle and the ownership flag first, so the destructor finds nothing to
  // delete a second time. The handle is deleted even if it was attached rather than created here.
  return ::DeleteDC(Detach());
}

// Returns the pen that was selected before, which the caller should select back before destroying
// its own. A null argument leaves the selection alone and returns null.
CPen* CDC::SelectObject(CPen* pen) {
  return pen ? static_cast<CPen*>(CGdiObject::FromHandle(::SelectObject(m_hDC, pen->m_hObject))) : nullptr;
}
CBrush* CDC::SelectObject(CBrush* brush) {
  return brush ? static_cast<CBrush*>(CGdiObject::FromHandle(::SelectObject(m_hDC, brush->m_hObject))) : nullptr;
}
CFont* CDC::SelectObject(CFont* font) {
  return font ? static_cast<CFont*>(CGdiObject::FromHandle(::SelectObject(m_hDC, font->m_hObject))) : nullptr;
}
CBitmap* CDC::SelectObject(CBitmap* bitmap) {
  return bitmap ? static_cast<CBitmap*>(CGdiObject::FromHandle(::SelectObject(m_hDC, bitmap->m_hObject))) : nullptr;
}
int CDC::SelectObject(CRgn* rgn) {
  // For a region, GDI returns a complexity code such as SIMPLEREGION instead of a handle, so the
  // result is converted to a number and not wrapped.
  return rgn ? static_cast<int>(reinterpret_cast<intptr_t>(::SelectObject(m_hDC, rgn->m_hObject))) : 0;
}
CGdiObject* CDC::SelectObject(CGdiObject* object) {
  return object ? CGdiObject::FromHandle(::SelectObject(m_hDC, object->m_hObject)) : nullptr;
}
CGdiObject* CDC::SelectStockObject(int index) {
  return CGdiObject::FromHandle(::SelectObject(m_hDC, ::GetStockObject(index)));
}
CPalette* CDC::SelectPalette(CPalette* palette, BOOL forceBackground) {
  return CPalette::FromHandle(
      ::SelectPalette(m_hDC, palette ? static_cast<HPALETTE>(palette->m_hObject) : nullptr, forceBackground));
}
CPen* CDC::GetCurrentPen() const { return CPen::FromHandle(static_cast<HPEN>(::GetCurrentObject(m_hDC, OBJ_PEN))); }
CBrush* CDC::GetCurrentBrush() const {
  return CBrush::FromHandle(static_cast<HBRUSH>(::GetCurrentObject(m_hDC, OBJ_BRUSH)));
}
CFont* CDC::GetCurrentFont() const {
  return CFont::FromHandle(static_cast<HFONT>(::GetCurrentObject(m_hDC, OBJ_FONT)));
}
CBitmap* CDC::GetCurrentBitmap() const {
  return CBitmap::FromHandle(static_cast<HBITMAP>(::GetCurrentObject(m_hDC, OBJ_BITMAP)));
}

CPoint CDC::SetViewportOrg(int x, int y) {
  // Zeroed first, so a failed call yields (0, 0) rather than stray values; the other origin and
  // position methods do the same.
  POINT old{};
  ::SetViewportOrgEx(m_hDC, x, y, &old);
  return old;
}
CPoint CDC::GetViewportOrg() const {
  POINT p{};
  ::GetViewportOrgEx(m_hDC, &p);
  return p;
}
CPoint CDC::OffsetViewportOrg(int dx, int dy) {
  POINT old{};
  ::OffsetViewportOrgEx(m_hDC, dx, dy, &old);
  return old;
}
CPoint CDC::SetWindowOrg(int x, int y) {
  POINT old{};
  ::SetWindowOrgEx(m_hDC, x, y, &old);
  return old;
}
CPoint CDC::GetWindowOrg() const {
  POINT p{};
  ::GetWindowOrgEx(m_hDC, &p);
  return p;
}

CPoint CDC::MoveTo(int x, int y) {
  POINT old{};
  ::MoveToEx(m_hDC, x, y, &old);
  return old;
}

CPoint CDC::GetCurrentPosition() const {
  POINT p{};
  ::GetCurrentPositionEx(m_hDC, &p);
  return p;
}

void CDC::FillSolidRect(LPCRECT rect, COLORREF color) {
  if (!rect) return;
  // As MFC does: an opaque text-out of nothing paints the rectangle in the background colour.
  COLORREF old = ::SetBkColor(m_hDC, color);
  ::ExtTextOut(m_hDC, 0, 0, ETO_OPAQUE, rect, nullptr, 0, nullptr);
  ::SetBkColor(m_hDC, old);
}

void CDC::FillSolidRect(int x, int y, int cx, int cy, COLORREF color) {
  RECT r{x, y, x + cx, y + cy};
  FillSolidRect(&r, color);
}

void CDC::Draw3dRect(LPCRECT rect, COLORREF topLeft, COLORREF bottomRight) {
  if (rect) Draw3dRect(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, topLeft, bottomRight);
}

// The right and bottom edges use a size of -1 to reach back inside the box. With x = 10 and cx =
// 20, the right edge runs from 30 back to 29 and so lies on column 29, while the top edge covers
// columns 10 to 28. The top-right and bottom-left corners therefore take the bottomRight colour.
void CDC::Draw3dRect(int x, int y, int cx, int cy, COLORREF topLeft, COLORREF bottomRight) {
  FillSolidRect(x, y, cx - 1, 1, topLeft);
  FillSolidRect(x, y, 1, cy - 1, topLeft);
  FillSolidRect(x + cx, y, -1, cy, bottomRight);
  FillSolidRect(x, y + cy, cx, -1, bottomRight);
}

CSize CDC::GetTextExtent(LPCTSTR text, int count) const {
  SIZE s{};
  // A null text or a count of zero or less gives a size of (0, 0), so -1 does not stand for a
  // null-terminated string here.
  if (text && count > 0) ::GetTextExtentPoint32(m_hDC, text, count, &s);
  return s;
}

CPaintDC::CPaintDC(CWnd* wnd) : m_hWnd(wnd ? wnd->m_hWnd : nullptr) {
  HDC dc = ::BeginPaint(m_hWnd, &m_ps);
  if (dc) Attach(dc);
}

CPaintDC::~CPaintDC() {
  // Empties the base object first; the DC belongs to the paint cycle and is given up by EndPaint,
  // not by DeleteDC.
  Detach();
  if (m_hWnd) ::EndPaint(m_hWnd, &m_ps);
}

CClientDC::CClientDC(CWnd* wnd) : m_hWnd(wnd ? wnd->m_hWnd : nullptr) {
  // With a null window this asks GetDC for the DC of the whole screen.
  HDC dc = ::GetDC(m_hWnd);
  if (dc) Attach(dc);
}

CClientDC::~CClientDC() {
  // The handle is taken out before release, so the base destructor, which runs afterwards, sees an
  // empty object.
  HDC dc = Detach();
  if (dc) ::ReleaseDC(m_hWnd, dc);
}

CWindowDC::CWindowDC(CWnd* wnd) : m_hWnd(wnd ? wnd->m_hWnd : nullptr) {
  HDC dc = ::GetWindowDC(m_hWnd);
  if (dc) Attach(dc);
}

CWindowDC::~CWindowDC() {
  HDC dc = Detach();
  if (dc) ::ReleaseDC(m_hWnd, dc);
}
