// CDC and its window-bound kinds CPaintDC, CClientDC and CWindowDC: the MFC device-context object
// over an HDC. A CDC made with CreateCompatibleDC or CreateDC deletes its DC when destroyed; one
// given a handle (the constructor, Attach, FromHandle) leaves the handle to its owner.
#pragma once

#include "platform/base/CString.h"
#include "platform/base/Geometry.h"
#include "platform/gdi/WinGdi.h"
#include "platform/mfc/CGdiObject.h"
#include "platform/mfc/CObject.h"

class CWnd;

// Most methods pass m_hDC straight to the GDI function of the same name, with no test for an empty
// object, so a DC must be attached or created before drawing. Results and failure values are then
// those of GDI.
class CDC : public CObject {
  DECLARE_DYNCREATE(CDC)

 public:
  CDC() = default;
  // Borrows the handle: m_bOwnsDC stays false, so the destructor will not delete it.
  explicit CDC(HDC hdc) : m_hDC(hdc), m_hAttribDC(hdc) {}
  ~CDC() override;
  // Copying is barred because two objects owning one handle would both delete it.
  CDC(const CDC&) = delete;
  CDC& operator=(const CDC&) = delete;

  HDC m_hDC = nullptr;
  // Set and cleared together with m_hDC. The methods here draw and query through m_hDC, so
  // changing this one alone does not redirect them.
  HDC m_hAttribDC = nullptr;

  HDC GetSafeHdc() const { return m_hDC; }
  // Lets a CDC be passed where an HDC is expected; an empty object converts to a null handle.
  operator HDC() const { return m_hDC; }  // NOLINT: as in MFC
  static CDC* FromHandle(HDC hdc);
  BOOL Attach(HDC hdc);
  // Hands the handle to the caller and forgets ownership. If the DC was created by this object,
  // the caller must now delete it.
  HDC Detach();
  CWnd* GetWindow() const;

  // A null dc gives a memory DC compatible with the screen. A new memory DC holds a 1 by 1
  // monochrome bitmap, so select a bitmap of the needed size before drawing.
  BOOL CreateCompatibleDC(CDC* dc);
  BOOL CreateDC(LPCTSTR driver, LPCTSTR device, LPCTSTR output, const void* init);
  BOOL DeleteDC();
  int SaveDC() { return ::SaveDC(m_hDC); }
  // Takes the number returned by SaveDC, or a negative count relative to the current state: -1
  // undoes the latest save. States saved after the restored one are discarded.
  BOOL RestoreDC(int saved) { return ::RestoreDC(m_hDC, saved); }
  int GetDeviceCaps(int index) const { return ::GetDeviceCaps(m_hDC, index); }

  // ---- Objects ----
  CPen* SelectObject(CPen* pen);
  CBrush* SelectObject(CBrush* brush);
  CFont* SelectObject(CFont* font);
  CBitmap* SelectObject(CBitmap* bitmap);
  int SelectObject(CRgn* rgn);
  CGdiObject* SelectObject(CGdiObject* object);
  // Works on raw handles and returns the previous one unwrapped, so no temporary object is made.
  // Select that handle back before deleting the object passed in.
  HGDIOBJ SelectObject(HGDIOBJ object) { return ::SelectObject(m_hDC, object); }
  CGdiObject* SelectStockObject(int index);
  CPalette* SelectPalette(CPalette* palette, BOOL forceBackground);
  // Maps the palette chosen with SelectPalette onto the device, so it must follow that call.
  // Returns the number of entries remapped, or GDI_ERROR.
  UINT RealizePalette() { return ::RealizePalette(m_hDC); }
  CPen* GetCurrentPen() const;
  CBrush* GetCurrentBrush() const;
  CFont* GetCurrentFont() const;
  CBitmap* GetCurrentBitmap() const;

  // ---- Attributes ----
  COLORREF SetTextColor(COLORREF c) { return ::SetTextColor(m_hDC, c); }
  COLORREF GetTextColor() const { return ::GetTextColor(m_hDC); }
  COLORREF SetBkColor(COLORREF c) { return ::SetBkColor(m_hDC, c); }
  COLORREF GetBkColor() const { return ::GetBkColor(m_hDC); }
  int SetBkMode(int mode) { return ::SetBkMode(m_hDC, mode); }
  int GetBkMode() const { return ::GetBkMode(m_hDC); }
  int SetROP2(int rop) { return ::SetROP2(m_hDC, rop); }
  int GetROP2() const { return ::GetROP2(m_hDC); }
  int SetStretchBltMode(int mode) { return ::SetStretchBltMode(m_hDC, mode); }
  int SetPolyFillMode(int mode) { return ::SetPolyFillMode(m_hDC, mode); }
  UINT SetTextAlign(UINT align) { return ::SetTextAlign(m_hDC, align); }
  UINT GetTextAlign() const { return ::GetTextAlign(m_hDC); }
  int SetTextCharacterExtra(int extra) { return ::SetTextCharacterExtra(m_hDC, extra); }
  int SetMapMode(int mode) { return ::SetMapMode(m_hDC, mode); }
  int GetMapMode() const { return ::GetMapMode(m_hDC); }
  CPoint SetViewportOrg(int x, int y);
  CPoint SetViewportOrg(POINT p) { return SetViewportOrg(p.x, p.y); }
  CPoint GetViewportOrg() const;
  CPoint OffsetViewportOrg(int dx, int dy);
  CPoint SetWindowOrg(int x, int y);
  CPoint SetWindowOrg(POINT p) { return SetWindowOrg(p.x, p.y); }
  CPoint GetWindowOrg() const;
  // Converts in place, overwriting the caller's points according to the current mapping mode and
  // origins.
  void LPtoDP(LPPOINT points, int count = 1) const { ::LPtoDP(m_hDC, points, count); }
  // A RECT is laid out as two POINTs, left-top then right-bottom, hence the cast and the count of
  // 2.
  void LPtoDP(LPRECT rect) const { ::LPtoDP(m_hDC, reinterpret_cast<LPPOINT>(rect), 2); }
  void DPtoLP(LPPOINT points, int count = 1) const { ::DPtoLP(m_hDC, points, count); }
  void DPtoLP(LPRECT rect) const { ::DPtoLP(m_hDC, reinterpret_cast<LPPOINT>(rect), 2); }

  // ---- Clipping ----
  int SelectClipRgn(CRgn* rgn) { return ::SelectClipRgn(m_hDC, rgn ? static_cast<HRGN>(rgn->m_hObject) : nullptr); }
  // A null region is accepted by GDI only with RGN_COPY, where it removes the clipping; other
  // modes need a region.
  int SelectClipRgn(CRgn* rgn, int mode) {
    return ::ExtSelectClipRgn(m_hDC, rgn ? static_cast<HRGN>(rgn->m_hObject) : nullptr, mode);
  }
  int IntersectClipRect(int l, int t, int r, int b) { return ::IntersectClipRect(m_hDC, l, t, r, b); }
  // The rectangle is dereferenced without a test, so it must not be null; the same goes for the
  // other overloads that unpack a rectangle into its four sides.
  int IntersectClipRect(LPCRECT r) { return IntersectClipRect(r->left, r->top, r->right, r->bottom); }
  int ExcludeClipRect(int l, int t, int r, int b) { return ::ExcludeClipRect(m_hDC, l, t, r, b); }
  int ExcludeClipRect(LPCRECT r) { return ExcludeClipRect(r->left, r->top, r->right, r->bottom); }
  int GetClipBox(LPRECT rect) const { return ::GetClipBox(m_hDC, rect); }
  BOOL PtVisible(int x, int y) const { return ::PtVisible(m_hDC, x, y); }
  BOOL RectVisible(LPCRECT rect) const { return ::RectVisible(m_hDC, rect); }

  // ---- Lines and figures ----
  CPoint MoveTo(int x, int y);
  CPoint MoveTo(POINT p) { return MoveTo(p.x, p.y); }
  // Draws up to but not including the end point and then makes it the current position. From (0,
  // 0), LineTo(5, 0) with a one-pixel pen sets pixels 0 to 4, and the next LineTo starts at 5.
  BOOL LineTo(int x, int y) { return ::LineTo(m_hDC, x, y); }
  BOOL LineTo(POINT p) { return LineTo(p.x, p.y); }
  CPoint GetCurrentPosition() const;
  BOOL Polyline(const POINT* points, int count) { return ::Polyline(m_hDC, points, count); }
  BOOL Polygon(const POINT* points, int count) { return ::Polygon(m_hDC, points, count); }
  // The count must be one more than a multiple of three: a start point, then two control points
  // and an end point per curve, so 4, 7, 10 and so on.
  BOOL PolyBezier(const POINT* points, int count) { return ::PolyBezier(m_hDC, points, static_cast<DWORD>(count)); }
  // Right and bottom are exclusive: in pixel units, 0, 0, 10, 10 covers pixels 0 to 9 each way.
  // The outline uses the current pen and the inside the current brush.
  BOOL Rectangle(int l, int t, int r, int b) { return ::Rectangle(m_hDC, l, t, r, b); }
  BOOL Rectangle(LPCRECT r) { return Rectangle(r->left, r->top, r->right, r->bottom); }
  // w and h are the full width and height of the ellipse that rounds the corners, not its radii.
  BOOL RoundRect(int l, int t, int r, int b, int w, int h) { return ::RoundRect(m_hDC, l, t, r, b, w, h); }
  BOOL RoundRect(LPCRECT r, POINT p) { return RoundRect(r->left, r->top, r->right, r->bottom, p.x, p.y); }
  BOOL Ellipse(int l, int t, int r, int b) { return ::Ellipse(m_hDC, l, t, r, b); }
  BOOL Ellipse(LPCRECT r) { return Ellipse(r->left, r->top, r->right, r->bottom); }
  // The last two points only give directions from the centre of the bounding rectangle, so they
  // need not lie on the ellipse. The curve runs between them in the DC's arc direction,
  // counterclockwise by default.
  BOOL Arc(int l, int t, int r, int b, int x3, int y3, int x4, int y4) {
    return ::Arc(m_hDC, l, t, r, b, x3, y3, x4, y4);
  }
  BOOL Arc(LPCRECT r, POINT s, POINT e) { return Arc(r->left, r->top, r->right, r->bottom, s.x, s.y, e.x, e.y); }
  BOOL Pie(int l, int t, int r, int b, int x3, int y3, int x4, int y4) {
    return ::Pie(m_hDC, l, t, r, b, x3, y3, x4, y4);
  }
  BOOL Pie(LPCRECT r, POINT s, POINT e) { return Pie(r->left, r->top, r->right, r->bottom, s.x, s.y, e.x, e.y); }
  BOOL Chord(int l, int t, int r, int b, int x3, int y3, int x4, int y4) {
    return ::Chord(m_hDC, l, t, r, b, x3, y3, x4, y4);
  }
  COLORREF SetPixel(int x, int y, COLORREF c) { return ::SetPixel(m_hDC, x, y, c); }
  COLORREF SetPixel(POINT p, COLORREF c) { return SetPixel(p.x, p.y, c); }
  // Cheaper than SetPixel, because it reports only success and not the colour actually painted.
  BOOL SetPixelV(int x, int y, COLORREF c) { return ::SetPixelV(m_hDC, x, y, c); }
  // Gives CLR_INVALID for a point outside the clipping region, so test for that before using the
  // value as a colour.
  COLORREF GetPixel(int x, int y) const { return ::GetPixel(m_hDC, x, y); }
  COLORREF GetPixel(POINT p) const { return GetPixel(p.x, p.y); }

  // ---- Fills ----
  void FillRect(LPCRECT rect, CBrush* brush) {
    if (rect && brush) ::FillRect(m_hDC, rect, static_cast<HBRUSH>(brush->m_hObject));
  }
  // The border is one logical unit wide and is drawn with the brush, not the pen. A null rectangle
  // or brush draws nothing.
  void FrameRect(LPCRECT rect, CBrush* brush) {
    if (rect && brush) ::FrameRect(m_hDC, rect, static_cast<HBRUSH>(brush->m_hObject));
  }
  // Inverting the same rectangle twice restores the original pixels.
  void InvertRect(LPCRECT rect) { ::InvertRect(m_hDC, rect); }
  void FillSolidRect(LPCRECT rect, COLORREF color);
  void FillSolidRect(int x, int y, int cx, int cy, COLORREF color);
  void Draw3dRect(LPCRECT rect, COLORREF topLeft, COLORREF bottomRight);
  void Draw3dRect(int x, int y, int cx, int cy, COLORREF topLeft, COLORREF bottomRight);
  // The rectangle is not const because BF_ADJUST in flags shrinks it to the area inside the edge.
  BOOL DrawEdge(LPRECT rect, UINT edge, UINT flags) { return ::DrawEdge(m_hDC, rect, edge, flags); }
  // Drawn by XOR, so a second call with the same rectangle erases the focus mark.
  void DrawFocusRect(LPCRECT rect) { ::DrawFocusRect(m_hDC, rect); }
  // A null region or brush gives FALSE without calling GDI. The && also reduces the result to 0 or
  // 1.
  BOOL FillRgn(CRgn* rgn, CBrush* brush) {
    return rgn && brush && ::FillRgn(m_hDC, static_cast<HRGN>(rgn->m_hObject), static_cast<HBRUSH>(brush->m_hObject));
  }
  // w is the thickness of the vertical sides and h that of the horizontal ones.
  BOOL FrameRgn(CRgn* rgn, CBrush* brush, int w, int h) {
    return rgn && brush &&
           ::FrameRgn(m_hDC, static_cast<HRGN>(rgn->m_hObject), static_cast<HBRUSH>(brush->m_hObject), w, h);
  }
  BOOL PaintRgn(CRgn* rgn) { return rgn && ::PaintRgn(m_hDC, static_cast<HRGN>(rgn->m_hObject)); }
  BOOL InvertRgn(CRgn* rgn) { return rgn && ::InvertRgn(m_hDC, static_cast<HRGN>(rgn->m_hObject)); }

  // ---- Paths ----
  BOOL BeginPath() { return ::BeginPath(m_hDC); }
  // Closes the bracket opened by BeginPath and selects the path into the DC. Stroking, filling and
  // clipping need this done first, and each of them uses the path up.
  BOOL EndPath() { return ::EndPath(m_hDC); }
  BOOL AbortPath() { return ::AbortPath(m_hDC); }
  BOOL StrokePath() { return ::StrokePath(m_hDC); }
  // Open figures are closed before filling, and the current polygon fill mode decides which areas
  // count as inside.
  BOOL FillPath() { return ::FillPath(m_hDC); }
  BOOL StrokeAndFillPath() { return ::StrokeAndFillPath(m_hDC); }
  BOOL CloseFigure() { return ::CloseFigure(m_hDC); }
  BOOL SelectClipPath(int mode) { return ::SelectClipPath(m_hDC, mode); }

  // ---- Blits ----
  BOOL BitBlt(int x, int y, int w, int h, CDC* src, int sx, int sy, DWORD rop) {
    return ::BitBlt(m_hDC, x, y, w, h, src ? src->m_hDC : nullptr, sx, sy, rop);
  }
  // A null source passes a null DC, which suits only raster operations that read no source, such
  // as PATCOPY or BLACKNESS. Differing sizes scale the image by the mode given to
  // SetStretchBltMode, and sizes of opposite sign mirror it.
  BOOL StretchBlt(int x, int y, int w, int h, CDC* src, int sx, int sy, int sw, int sh, DWORD rop) {
    return ::StretchBlt(m_hDC, x, y, w, h, src ? src->m_hDC : nullptr, sx, sy, sw, sh, rop);
  }
  BOOL PatBlt(int x, int y, int w, int h, DWORD rop) { return ::PatBlt(m_hDC, x, y, w, h, rop); }
  // The icon at the system icon size.
  BOOL DrawIcon(int x, int y, HICON icon);
  BOOL DrawIcon(POINT p, HICON icon) { return DrawIcon(p.x, p.y, icon); }
  // With AC_SRC_ALPHA in blend, the source bitmap must hold colours already multiplied by their
  // alpha.
  BOOL AlphaBlend(int x, int y, int w, int h, CDC* src, int sx, int sy, int sw, int sh, BLENDFUNCTION blend) {
    return ::AlphaBlend(m_hDC, x, y, w, h, src ? src->m_hDC : nullptr, sx, sy, sw, sh, blend);
  }
  // Source pixels equal to the transparent colour are left out, so what is beneath them stays
  // visible.
  BOOL TransparentBlt(int x, int y, int w, int h, CDC* src, int sx, int sy, int sw, int sh, UINT transparent) {
    return ::TransparentBlt(m_hDC, x, y, w, h, src ? src->m_hDC : nullptr, sx, sy, sw, sh, transparent);
  }

  // ---- Text ----
  BOOL TextOut(int x, int y, LPCTSTR text, int count) { return ::TextOut(m_hDC, x, y, text, count); }
  BOOL TextOut(int x, int y, const CString& text) { return TextOut(x, y, text, text.GetLength()); }
  // widths, when not null, gives the advance from each character cell to the next and needs an
  // entry per character; null uses the font's own spacing.
  BOOL ExtTextOut(int x, int y, UINT options, LPCRECT rect, LPCTSTR text, UINT count, LPINT widths) {
    return ::ExtTextOut(m_hDC, x, y, options, rect, text, count, widths);
  }
  BOOL ExtTextOut(int x, int y, UINT options, LPCRECT rect, const CString& text, LPINT widths) {
    return ExtTextOut(x, y, options, rect, text, static_cast<UINT>(text.GetLength()), widths);
  }
  // A count of -1 means the text is null-terminated. With DT_CALCRECT nothing is drawn and rect is
  // resized to fit the text, which is why it is not const.
  int DrawText(LPCTSTR text, int count, LPRECT rect, UINT format) {
    return ::DrawText(m_hDC, text, count, rect, format);
  }
  int DrawText(const CString& text, LPRECT rect, UINT format) { return DrawText(text, text.GetLength(), rect, format); }
  CSize GetTextExtent(LPCTSTR text, int count) const;
  CSize GetTextExtent(const CString& text) const { return GetTextExtent(text, text.GetLength()); }
  // Gives the same result as GetTextExtent, measured on m_hDC.
  CSize GetOutputTextExtent(const CString& text) const { return GetTextExtent(text); }
  BOOL GetTextMetrics(LPTEXTMETRIC metrics) const { return ::GetTextMetrics(m_hDC, metrics); }
  int GetTextFace(int count, LPTSTR face) const { return ::GetTextFace(m_hDC, count, face); }

 private:
  // Set only after a successful creation and cleared by Attach and Detach, so it is never true
  // while the handle is null.
  bool m_bOwnsDC = false;  // made by CreateCompatibleDC / CreateDC: deleted with the object
};

// The DC of a WM_PAINT: BeginPaint at construction, EndPaint at destruction.
class CPaintDC : public CDC {
 public:
  explicit CPaintDC(CWnd* wnd);
  ~CPaintDC() override;
  // Filled by BeginPaint and needed again by EndPaint, so leave it unchanged; rcPaint in it bounds
  // the area to repaint.
  PAINTSTRUCT m_ps{};

 protected:
  // Keeps the window handle rather than the CWnd pointer, so the destructor does not depend on the
  // CWnd object still existing.
  HWND m_hWnd = nullptr;
};

// The client-area DC of a window (GetDC), released at destruction.
class CClientDC : public CDC {
 public:
  explicit CClientDC(CWnd* wnd);
  ~CClientDC() override;

 protected:
  // ReleaseDC must be given the same window that GetDC was, so this must not change during the
  // object's life.
  HWND m_hWnd = nullptr;
};

// The whole-window DC of a window (GetWindowDC), released at destruction.
class CWindowDC : public CDC {
 public:
  // Covers the frame, caption and menu too, with the origin at the window's top-left corner
  // instead of the client area's.
  explicit CWindowDC(CWnd* wnd);
  ~CWindowDC() override;

 protected:
  HWND m_hWnd = nullptr;
};
