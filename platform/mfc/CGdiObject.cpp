/*
 * Keeps the handle rules that the GDI wrapper classes share. A Create function makes a raw GDI
 * handle and passes it to Attach, which takes it only into an empty object; DeleteObject and the
 * destructor give it up through Detach. A handle from elsewhere goes through FromHandle, which
 * asks GDI for its kind and finds or makes a wrapper of that class in the thread's map. An object
 * that holds a handle must be emptied before it is used to create another.
 */
#include "platform/mfc/CGdiObject.h"

#include <cstring>

#include "platform/mfc/AfxState.h"
#include "platform/mfc/CDC.h"
#include "platform/res/DialogUnits.h"

IMPLEMENT_DYNCREATE(CGdiObject, CObject)

CGdiObject::~CGdiObject() { DeleteObject(); }

template <class T>
T* CGdiObject::TempFor(HGDIOBJ object) {
  if (!object) return nullptr;
  AfxThreadState& s = AfxState();
  auto it = s.tempObjects.find(object);
  if (it != s.tempObjects.end()) return static_cast<T*>(it->second.get());
  // The purge runs before the new object is made and stored, so this call cannot hit the object
  // about to be returned. The map owns that object through a unique_ptr, so callers must not
  // delete it.
  if (s.tempObjects.size() >= 256) AfxPurgeTempMaps(false);
  auto o = std::make_unique<T>();
  o->m_hObject = object;
  T* raw = o.get();
  s.tempObjects.emplace(object, std::move(o));
  return raw;
}

CGdiObject* CGdiObject::FromHandle(HGDIOBJ object) {
  // The temporary object is of the kind the handle is, so that it can be used as one.
  switch (::GetObjectType(object)) {
    case OBJ_PEN:
    case OBJ_EXTPEN: return TempFor<CPen>(object);
    case OBJ_BRUSH: return TempFor<CBrush>(object);
    case OBJ_FONT: return TempFor<CFont>(object);
    case OBJ_BITMAP: return TempFor<CBitmap>(object);
    case OBJ_REGION: return TempFor<CRgn>(object);
    case OBJ_PAL: return TempFor<CPalette>(object);
    // A null handle ends here too, and TempFor turns it into a null pointer.
    default: return TempFor<CGdiObject>(object);
  }
}

// The downcasts in this group have no check of their own: they rely on the switch above having
// chosen the class that matches the handle.
CPen* CPen::FromHandle(HPEN pen) { return static_cast<CPen*>(CGdiObject::FromHandle(pen)); }
CBrush* CBrush::FromHandle(HBRUSH brush) { return static_cast<CBrush*>(CGdiObject::FromHandle(brush)); }
CFont* CFont::FromHandle(HFONT font) { return static_cast<CFont*>(CGdiObject::FromHandle(font)); }
CBitmap* CBitmap::FromHandle(HBITMAP bitmap) { return static_cast<CBitmap*>(CGdiObject::FromHandle(bitmap)); }
CRgn* CRgn::FromHandle(HRGN rgn) { return static_cast<CRgn*>(CGdiObject::FromHandle(rgn)); }
CPalette* CPalette::FromHandle(HPALETTE palette) { return static_cast<CPalette*>(CGdiObject::FromHandle(palette)); }

BOOL CGdiObject::Attach(HGDIOBJ object) {
  if (!object || m_hObject) return FALSE;
  m_hObject = object;
  return TRUE;
}

HGDIOBJ CGdiObject::Detach() {
  HGDIOBJ h = m_hObject;
  m_hObject = nullptr;
  return h;
}

BOOL CGdiObject::DeleteObject() {
  if (!m_hObject) return FALSE;
  // Detach clears the member before the handle is deleted, so a second call, or the destructor
  // after an explicit call, finds nothing left to delete.
  return ::DeleteObject(Detach());
}

int CGdiObject::GetObject(int count, LPVOID buffer) const { return ::GetObject(m_hObject, count, buffer); }

UINT CGdiObject::GetObjectType() const { return static_cast<UINT>(::GetObjectType(m_hObject)); }

BOOL CGdiObject::CreateStockObject(int index) { return Attach(::GetStockObject(index)); }

BOOL CBrush::CreatePatternBrush(CBitmap* bitmap) {
  return bitmap ? Attach(::CreatePatternBrush(static_cast<HBITMAP>(bitmap->m_hObject))) : FALSE;
}

BOOL CFont::CreateFont(int height, int width, int escapement, int orientation, int weight, BYTE italic, BYTE underline,
                       BYTE strikeOut, BYTE charSet, BYTE outPrecision, BYTE clipPrecision, BYTE quality,
                       BYTE pitchAndFamily, LPCTSTR faceName) {
  return Attach(::CreateFont(height, width, escapement, orientation, weight, italic, underline, strikeOut, charSet,
                             outPrecision, clipPrecision, quality, pitchAndFamily, faceName));
}

BOOL CFont::CreatePointFont(int pointSize, LPCTSTR faceName, CDC* dc) {
  LOGFONT lf{};
  lf.lfCharSet = DEFAULT_CHARSET;
  lf.lfHeight = pointSize;
  // Copies at most one character less than the array holds; the last one stays zero from `lf{}`,
  // so a long name is cut but still terminated.
  if (faceName) std::strncpy(lf.lfFaceName, faceName, sizeof lf.lfFaceName - 1);
  return CreatePointFontIndirect(&lf, dc);
}

BOOL CFont::CreatePointFontIndirect(const LOGFONT* logFont, CDC*) {
  if (!logFont) return FALSE;
  LOGFONT lf = *logFont;
  // lfHeight holds tenths of a point; the screen has 96 pixels to the inch.
  int tenths = lf.lfHeight;
  // 720 is 72 points to the inch times ten, and adding 360 rounds to the nearest pixel: 90 tenths
  // give (8640 + 360) / 720 = 12, stored as -12. The minus sign asks for character height instead
  // of cell height.
  lf.lfHeight = -((tenths * 96 + 360) / 720);
  return CreateFontIndirect(&lf);
}

BOOL CBitmap::CreateCompatibleBitmap(CDC* dc, int width, int height) {
  return Attach(::CreateCompatibleBitmap(dc ? dc->m_hDC : nullptr, width, height));
}

CSize CBitmap::GetBitmapDimension() const {
  BITMAP bm{};
  // A failed read, as with an empty object, gives a default CSize.
  if (!GetBitmap(&bm)) return CSize();
  return CSize(bm.bmWidth, bm.bmHeight);
}

// PathToRegion needs a closed path in the DC and uses it up.
BOOL CRgn::CreateFromPath(CDC* dc) { return dc ? Attach(::PathToRegion(dc->m_hDC)) : FALSE; }
