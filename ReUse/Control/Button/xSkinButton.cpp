/*
 * An owner-drawn push button, check box or radio button that paints itself from state colours,
 * GDI+ images or a bitmap for the disabled state. PreSubclassWindow derives the kind from the
 * window style; from then on the check state lives in m_bChecked and is set and read through
 * BM_SETCHECK and BM_GETCHECK. The mouse handlers keep m_bHover and m_bLButtonDown and ask for
 * repaints, and DrawItem picks the look from these and the item state. The skin setters load the
 * pictures and, given a mask, cut the window to its shape.
 */
#include "ReUse/Control/Button/xSkinButton.h"

#include <algorithm>
#include <vector>

#include "ReUse/Control/Support/BitmapResource.h"
#include "ReUse/GdiDrawing.h"
#include "ReUse/GdiplusDrawing.h"
#include "ReUse/SystemInfo.h"
#include "platform/base/CodePage.h"

// An owner-draw button keeps no check state of its own, so BM_SETCHECK and BM_GETCHECK are
// answered here; CButton's SetCheck and GetCheck arrive by the same route.
BEGIN_MESSAGE_MAP(CxSkinButton, CButton)
ON_WM_ERASEBKGND()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_WM_MOUSEMOVE()
ON_WM_LBUTTONDBLCLK()
ON_WM_KILLFOCUS()
ON_WM_KEYDOWN()
ON_WM_SETCURSOR()
ON_MESSAGE(WM_MOUSELEAVE, OnMouseLeave)
ON_MESSAGE(UM_SKINBUTTON_UNCHECK, OnRadioUncheck)
ON_MESSAGE(BM_SETCHECK, OnBmSetCheck)
ON_MESSAGE(BM_GETCHECK, OnBmGetCheck)
END_MESSAGE_MAP()

CxSkinButton::CxSkinButton() : m_hCursor(CSystemInfo::LoadHandCursor()), m_clrText(::GetSysColor(COLOR_BTNTEXT)) {}

CxSkinButton::~CxSkinButton() {
  // This is the button's own region; the window was given a separate copy.
  if (m_hRgn) ::DeleteObject(m_hRgn);
  DeleteImages();
}

void CxSkinButton::DeleteImages() {
  delete m_pImgNormal;
  delete m_pImgDown;
  delete m_pImgOver;
  m_pImgNormal = m_pImgDown = m_pImgOver = nullptr;
}

void CxSkinButton::PreSubclassWindow() {
  UINT style = GetButtonStyle();
  // The style has to be read before BS_OWNERDRAW is added, because that value (11) would itself
  // pass this test: 11 & 3 is 3. BS_AUTOCHECKBOX (3) becomes kind 2. BS_AUTORADIOBUTTON (9) gives
  // 9 & 3 = 1, so it falls to the second test and becomes kind 4. A plain push button is kind 0.
  if ((style & 3) == 3)
    m_nKind = 2;
  else if ((style & 9) == 9)
    m_nKind = 4;
  else
    m_nKind = 0;
  ModifyStyle(0, BS_OWNERDRAW);
  CButton::PreSubclassWindow();
}

// Only stores the colours; they show at the next paint, which Refresh can ask for.
void CxSkinButton::SetStateColors(COLORREF normal, COLORREF pressed, COLORREF hover, COLORREF disabled,
                                  COLORREF fifth) {
  m_clrNormal = normal;
  m_clrPressed = pressed;
  m_clrHover = hover;
  m_clrDisabled = disabled;
  m_clrExtra = fifth;
}

COLORREF CxSkinButton::SetTextColor(COLORREF color) {
  COLORREF old = m_clrText;
  m_clrText = color;
  return old;
}

// Sets the state directly, whatever the kind, and does not uncheck the other buttons of a radio
// group as BM_SETCHECK does.
void CxSkinButton::SetChecked(BOOL checked) {
  m_bChecked = checked;
  if (m_hWnd) Invalidate();
}

void CxSkinButton::Refresh() {
  if (m_hWnd) Invalidate(TRUE);
}

void CxSkinButton::SetToolTipText(CString text) {
  // The tooltip needs a window to attach to, so a text set before the button exists is dropped.
  if (!m_hWnd) return;
  if (!m_tooltip.GetSafeHwnd()) {
    m_tooltip.Create(this);
    m_tooltip.AddTool(this, text);
    m_tooltip.Activate(TRUE);
  } else {
    m_tooltip.UpdateTipText(text, this);
  }
}

// The tooltip control follows the mouse only through messages passed to it, so the handlers
// rebuild each one here. Nothing happens until SetToolTipText has created the control.
void CxSkinButton::RelayEvent(UINT message, WPARAM wParam, LPARAM lParam) {
  if (!m_tooltip.GetSafeHwnd()) return;
  MSG msg{};
  msg.hwnd = m_hWnd;
  msg.message = message;
  msg.wParam = wParam;
  msg.lParam = lParam;
  msg.time = 0;
  msg.pt.x = LOWORD(lParam);
  msg.pt.y = HIWORD(lParam);
  m_tooltip.RelayEvent(&msg);
}

void CxSkinButton::SetSkin(UINT normal, UINT down, UINT over, UINT disabled, UINT focus, UINT mask, short drawMode,
                           short border, short margin) {
  // Each CBitmap has to let go of its old handle before another can be loaded into it. An id of 0
  // therefore leaves that picture empty.
  for (CBitmap* b : {&m_bmpNormal, &m_bmpDown, &m_bmpDisabled, &m_bmpMask, &m_bmpOver, &m_bmpFocus}) b->DeleteObject();
  if (normal) LoadBitmapResource(m_bmpNormal, normal);
  if (down) LoadBitmapResource(m_bmpDown, down);
  if (over) LoadBitmapResource(m_bmpOver, over);
  if (focus) LoadBitmapResource(m_bmpFocus, focus);
  if (disabled)
    LoadBitmapResource(m_bmpDisabled, disabled);
  else if (normal)
    LoadBitmapResource(m_bmpDisabled, normal);
  // Mode 0 draws a bitmap at its own size, 1 stretches it to the button and 2 tiles it. Values
  // outside are pulled in, so 5 becomes 2.
  m_nDrawMode = static_cast<short>(std::clamp<int>(drawMode, 0, 2));
  m_bBorder = border;
  m_nFocusMargin = margin < 0 ? 0 : margin;
  // Comes last because ApplyMaskRegion reads m_nDrawMode, which must already hold the new value.
  if (mask && LoadBitmapResource(m_bmpMask, mask)) ApplyMaskRegion();
}

void CxSkinButton::ApplyMaskRegion() {
  if (m_hRgn) ::DeleteObject(m_hRgn);
  // White pixels of the mask fall outside the region, which agrees with DrawBitmap, where white
  // lets the background show.
  m_hRgn = CreateRgnFromBitmap(m_bmpMask, 0xFFFFFF);
  // Without a window the region is only kept, not applied.
  if (!m_hWnd || !m_hRgn) return;
  // The window keeps its own copy of the region; ours is deleted with the button.
  HRGN copy = ::CreateRectRgn(0, 0, 0, 0);
  ::CombineRgn(copy, m_hRgn, nullptr, RGN_COPY);
  SetWindowRgn(copy, TRUE);
  // Unscaled bitmaps need a button of their own size, so in mode 0 the window takes the mask's
  // size.
  if (m_nDrawMode == 0)
    SetWindowPos(nullptr, 0, 0, GetBitmapWidth(m_bmpMask), GetBitmapHeight(m_bmpMask), SWP_NOZORDER | SWP_NOMOVE);
}

void CxSkinButton::SetSkinImagesW(const WCHAR* normal, const WCHAR* down, const WCHAR* over, UINT disabled, UINT focus,
                                  UINT mask, short drawMode, short border, short margin) {
  // The previous images are the button's own (it loaded them), so they go before new ones come.
  auto load = [](Gdiplus::Image*& slot, const WCHAR* file) {
    // A null name keeps the image already loaded in that slot.
    if (!file) return;
    delete slot;
    slot = Gdiplus::Image::FromFile(file);
    // FromFile can return an object for a file it could not read, so the status decides. With the
    // slot back at null, DrawItem falls back to another image or a colour fill.
    if (slot && slot->GetLastStatus() != Gdiplus::Ok) {
      delete slot;
      slot = nullptr;
    }
  };
  load(m_pImgNormal, normal);
  load(m_pImgDown, down);
  load(m_pImgOver, over);
  // Unlike the images, these three are dropped on each call, even when the new id is 0. The normal
  // picture does not stand in for a missing disabled one here; that state is then filled with
  // m_clrDisabled.
  for (CBitmap* b : {&m_bmpDisabled, &m_bmpFocus, &m_bmpMask}) b->DeleteObject();
  if (focus) LoadBitmapResource(m_bmpFocus, focus);
  if (disabled) LoadBitmapResource(m_bmpDisabled, disabled);
  m_nDrawMode = static_cast<short>(std::clamp<int>(drawMode, 0, 2));
  m_bBorder = border;
  m_nFocusMargin = margin < 0 ? 0 : margin;
  if (mask && LoadBitmapResource(m_bmpMask, mask)) ApplyMaskRegion();
}

void CxSkinButton::SetSkinImages(const char* normal, const char* down, const char* over, UINT disabled, UINT focus,
                                 UINT mask, short drawMode, short border, short margin) {
  auto widen = [](const char* text, std::vector<WCHAR>& out) -> const WCHAR* {
    if (!text) return nullptr;
    // A length of -1 makes the count include the terminating null: "abc" needs 4.
    int n = ::MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
    if (n <= 0) return nullptr;
    out.assign(static_cast<size_t>(n), 0);
    ::MultiByteToWideChar(CP_ACP, 0, text, -1, out.data(), n);
    return out.data();
  };
  // One buffer for each name, since the pointers widen returns lead into them and must all be
  // valid during the call below.
  std::vector<WCHAR> a, b, c;
  SetSkinImagesW(widen(normal, a), widen(down, b), widen(over, c), disabled, focus, mask, drawMode, border, margin);
}

// Builds a region from the pixels that differ from the transparent colour; the caller owns it.
// Every row is split into runs of such pixels, each run becomes a rectangle one pixel high, and
// the rectangles are joined. A null or unreadable bitmap gives null, while a wholly transparent
// one gives an empty region.
HRGN CxSkinButton::CreateRgnFromBitmap(HBITMAP bitmap, COLORREF transparent) {
  if (!bitmap) return nullptr;
  BITMAP bm{};
  if (!::GetObject(bitmap, sizeof(bm), &bm) || bm.bmWidth <= 0 || bm.bmHeight <= 0) return nullptr;
  HDC screen = ::GetDC(m_hWnd);
  HDC mem = ::CreateCompatibleDC(screen);
  ::ReleaseDC(m_hWnd, screen);
  HGDIOBJ old = ::SelectObject(mem, bitmap);
  std::vector<RECT> rects;
  for (int y = bm.bmHeight - 1; y >= 0; --y) {
    int x = 0;
    while (x < bm.bmWidth) {
      while (x < bm.bmWidth && ::GetPixel(mem, x, y) == transparent) ++x;
      // The row ended in transparent pixels, so there is no run left to record.
      if (x >= bm.bmWidth) break;
      int start = x;
      while (x < bm.bmWidth && ::GetPixel(mem, x, y) != transparent) ++x;
      if (rects.size() == rects.capacity()) rects.reserve(rects.size() + 40);
      // Right and bottom are exclusive: in row 7, solid pixels 3 to 5 leave start = 3 and x = 6,
      // giving {3, 7, 6, 8}.
      rects.push_back(RECT{start, y, x, y + 1});
    }
  }
  ::SelectObject(mem, old);
  ::DeleteDC(mem);
  // CombineRgn needs an existing region as its target, so the union starts from an empty one.
  HRGN region = ::CreateRectRgn(0, 0, 0, 0);
  for (const RECT& r : rects) {
    HRGN part = ::CreateRectRgn(r.left, r.top, r.right, r.bottom);
    ::CombineRgn(region, region, part, RGN_OR);
    ::DeleteObject(part);
  }
  return region;
}

void CxSkinButton::ReleasePress() {
  // Capture held by another window is left alone.
  if (::GetCapture() == m_hWnd) ::ReleaseCapture();
  m_bLButtonDown = FALSE;
}

// Returns -1 for a null handle or one that is not a bitmap, which callers can tell from a real
// size.
int CxSkinButton::GetBitmapWidth(HBITMAP bitmap) {
  BITMAP bm{};
  return bitmap && ::GetObject(bitmap, sizeof(bm), &bm) ? bm.bmWidth : -1;
}

int CxSkinButton::GetBitmapHeight(HBITMAP bitmap) {
  BITMAP bm{};
  return bitmap && ::GetObject(bitmap, sizeof(bm), &bm) ? bm.bmHeight : -1;
}

void CxSkinButton::DrawImage(CDC* dc, Gdiplus::Image* image, RECT rect) {
  if (!image) return;
  Gdiplus::Graphics g(dc->GetSafeHdc());
  // The whole source image is scaled to the rectangle, whatever its proportions.
  g.DrawImage(image, Gdiplus::Rect(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top), 0, 0,
              static_cast<INT>(image->GetWidth()), static_cast<INT>(image->GetHeight()), Gdiplus::UnitPixel);
}

void CxSkinButton::FillWithBitmap(CDC* dc, HBITMAP bitmap, RECT rect) {
  int w = GetBitmapWidth(bitmap), h = GetBitmapHeight(bitmap);
  // Also protects the loops below, whose steps are w and h and would not advance with a size of
  // zero or less.
  if (w <= 0 || h <= 0) return;
  CDC mem;
  mem.CreateCompatibleDC(dc);
  HGDIOBJ old = ::SelectObject(mem.GetSafeHdc(), bitmap);
  // Tiles start at the top left and the last ones are cut at the edge: a 100-pixel width with
  // 40-pixel tiles is covered by 40, 40 and 20.
  for (int y = rect.top; y < rect.bottom; y += h)
    for (int x = rect.left; x < rect.right; x += w)
      dc->BitBlt(x, y, std::min(w, static_cast<int>(rect.right) - x), std::min(h, static_cast<int>(rect.bottom) - y),
                 &mem, 0, 0, SRCCOPY);
  ::SelectObject(mem.GetSafeHdc(), old);
}

void CxSkinButton::DrawBitmap(CDC* dc, HBITMAP bitmap, RECT rect, int drawMode) {
  if (drawMode == 2) {
    FillWithBitmap(dc, bitmap, rect);
    return;
  }
  if (!bitmap) return;
  int cx = rect.right - rect.left, cy = rect.bottom - rect.top;
  int bw = GetBitmapWidth(bitmap), bh = GetBitmapHeight(bitmap);
  CDC src;
  src.CreateCompatibleDC(dc);
  HGDIOBJ oldSrc = ::SelectObject(src.GetSafeHdc(), bitmap);
  // Copies at the bitmap's own size in mode 0 and stretches otherwise; the direct copy and both
  // XOR steps share it, so they cover the same pixels.
  auto put = [&](CDC* target, int x, int y, CDC* from, DWORD rop) {
    if (drawMode == 0)
      target->BitBlt(x, y, cx, cy, from, 0, 0, rop);
    else
      target->StretchBlt(x, y, cx, cy, from, 0, 0, bw, bh, rop);
  };
  if (!m_bmpMask.GetSafeHandle()) {
    put(dc, rect.left, rect.top, &src, SRCCOPY);
  } else {
    // The background under the button, the bitmap XOR, the mask AND, the bitmap XOR again: the
    // mask's white pixels leave the background showing.
    CDC work, maskDc;
    work.CreateCompatibleDC(dc);
    maskDc.CreateCompatibleDC(dc);
    CBitmap off;
    // Made compatible with dc, not with work: a new memory DC holds a monochrome bitmap, and one
    // made to match it would lose the colours.
    off.CreateCompatibleBitmap(dc, cx, cy);
    HGDIOBJ oldWork = ::SelectObject(work.GetSafeHdc(), off.m_hObject);
    HGDIOBJ oldMask = ::SelectObject(maskDc.GetSafeHdc(), m_bmpMask.m_hObject);
    work.BitBlt(0, 0, cx, cy, dc, rect.left, rect.top, SRCCOPY);
    // Take background 0x3C and bitmap 0x55. The XOR gives 0x69; a white mask pixel keeps it and
    // the second XOR returns 0x3C, the background. A black one clears it to 0 and the second XOR
    // gives 0x55, the bitmap.
    put(&work, 0, 0, &src, SRCINVERT);
    // The stretched mask is read with the bitmap's width and height, so mask and bitmap must be
    // equally large to line up.
    if (drawMode == 0)
      work.BitBlt(0, 0, cx, cy, &maskDc, 0, 0, SRCAND);
    else
      work.StretchBlt(0, 0, cx, cy, &maskDc, 0, 0, bw, bh, SRCAND);
    put(&work, 0, 0, &src, SRCINVERT);
    // The button receives only the finished picture, so the steps in between never show.
    dc->BitBlt(rect.left, rect.top, cx, cy, &work, 0, 0, SRCCOPY);
    ::SelectObject(maskDc.GetSafeHdc(), oldMask);
    ::SelectObject(work.GetSafeHdc(), oldWork);
  }
  ::SelectObject(src.GetSafeHdc(), oldSrc);
}

void CxSkinButton::FillState(CDC* dc, const CRect& r, COLORREF color) {
  if (m_bShadedFill) {
    // DrawShadedRect is handed a copy because r is const here.
    CRect copy = r;
    CGdiDrawing::DrawShadedRect(dc, &copy, 2, GetRValue(color), GetBValue(color), GetGValue(color), 3);
  } else {
    dc->FillSolidRect(&r, color);
  }
}

bool CxSkinButton::CursorOverSelf() const {
  POINT p;
  if (!::GetCursorPos(&p)) return false;
  // WindowFromPoint respects window regions, so a point cut away by the mask does not count as
  // over the button.
  return ::WindowFromPoint(p) == m_hWnd;
}

void CxSkinButton::DrawItem(LPDRAWITEMSTRUCT dis) {
  // While pressed, the pushed look follows the cursor; the state change repaints the button.
  if (m_bLButtonDown && ::GetCapture() == m_hWnd) {
    POINT p;
    if (::GetCursorPos(&p)) {
      bool over = ::WindowFromPoint(p) == m_hWnd;
      bool pushed = (GetState() & BST_PUSHED) != 0;
      if (over && !pushed) {
        SetState(TRUE);
        return;
      }
      if (!over && pushed) {
        SetState(FALSE);
        return;
      }
    }
  }
  CDC* dc = CDC::FromHandle(dis->hDC);
  CRect r = dis->rcItem;
  CRect t = r;
  // Keeps the text clear of the focus rectangle: a margin of 3 leaves 5 pixels on each side.
  t.left += m_nFocusMargin + 2;
  t.right -= m_nFocusMargin + 2;
  CString text;
  GetWindowText(text);

  int saved = dc->SaveDC();
  CRgn clip;
  // Everything painted from here on, the glyph included, is cut to the rounded corners.
  clip.CreateRoundRectRgn(r.left, r.top, r.right, r.bottom, 5, 5);
  dc->SelectClipRgn(&clip);
  dc->SetBkMode(TRANSPARENT);

  const UINT state = dis->itemState;
  bool textDrawn = false;
  // Disabled is tested first, so it wins over pressed, checked, hover and focus.
  if (state & ODS_DISABLED) {
    if (!m_bmpDisabled.GetSafeHandle())
      FillState(dc, r, m_clrDisabled);
    else
      DrawBitmap(dc, m_bmpDisabled, r, m_nDrawMode);
    if (m_bBorder) dc->DrawEdge(&r, EDGE_RAISED, BF_RECT);
    // The text is drawn twice for an engraved look: a highlight copy in place, then a grey one a
    // pixel up and to the left. textDrawn then keeps the ordinary text and the focus rectangle
    // from being added.
    dc->SetTextColor(::GetSysColor(COLOR_3DHILIGHT));
    dc->DrawText(text, &t, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
    CRect t2 = t;
    t2.OffsetRect(-1, -1);
    dc->SetTextColor(::GetSysColor(COLOR_GRAYTEXT));
    dc->DrawText(text, &t2, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
    textDrawn = true;
  } else if ((state & ODS_SELECTED) || m_bChecked) {
    // Pressed and checked share one look, so a checked button does not show hover.
    if (m_pImgDown)
      DrawImage(dc, m_pImgDown, r);
    else
      FillState(dc, r, m_clrPressed);
    // Shifts the text by a pixel so that it seems to move in with the button.
    t.OffsetRect(1, 1);
    if (m_bBorder) dc->DrawEdge(&r, EDGE_SUNKEN, BF_RECT);
  } else {
    if (m_pImgNormal) {
      // Hover goes before focus, and a focused button without hover borrows the pressed image.
      // Where the wanted image is missing, the normal one is used.
      if (m_bHover && m_pImgOver)
        DrawImage(dc, m_pImgOver, r);
      else if ((state & ODS_FOCUS) && m_pImgDown)
        DrawImage(dc, m_pImgDown, r);
      else
        DrawImage(dc, m_pImgNormal, r);
    } else {
      FillState(dc, r, m_clrNormal);
      if (m_bHover)
        FillState(dc, r, m_clrHover);
      else if (state & ODS_FOCUS)
        FillState(dc, r, m_clrPressed);
    }
    if (m_bBorder) dc->DrawEdge(&r, EDGE_RAISED, BF_RECT);
  }
  if (!textDrawn) {
    if ((state & ODS_FOCUS) && m_nFocusMargin > 0) {
      r.DeflateRect(m_nFocusMargin, m_nFocusMargin);
      dc->DrawFocusRect(&r);
    }
    dc->SetTextColor(m_clrText);
    // Bit 0x20 of m_nTextAlign selects left alignment; without it the text is centred.
    UINT format = DT_SINGLELINE | DT_VCENTER | ((m_nTextAlign & 0x20) ? DT_LEFT : DT_CENTER);
    dc->DrawText(text, &t, format);
  }
  if (m_bDropArrow) {
    // In a rectangle from (0, 0) to (100, 20), x is 82 and y is 10, so the triangle has its
    // corners at (82, 8), (90, 8) and (86, 16), pointing down.
    int x = r.right - 18, y = r.top + r.Height() / 2;
    POINT pts[3] = {{x, y - 2}, {x + 8, y - 2}, {x + 4, y + 6}};
    CRgn tri;
    tri.CreatePolygonRgn(pts, 3, ALTERNATE);
    CBrush brush(RGB(55, 74, 244));
    dc->FillRgn(&tri, &brush);
  }
  if (m_pIcon) {
    Gdiplus::Graphics g(dc->GetSafeHdc());
    // The icon's box is as wide as the button is high, and centred: a 100 by 30 button puts it 35
    // pixels from the left, 30 wide and 28 high.
    g.DrawImage(m_pIcon, Gdiplus::Rect(r.left + (r.Width() - r.Height()) / 2, r.top + 1, r.Height(), r.Height() - 2));
  }
  DrawGlyph(dc, r);
  // Brings back the clipping, text colour and background mode that the DC arrived with, so all
  // drawing has to come before it.
  dc->RestoreDC(saved);
  dc->SelectClipRgn(nullptr);
}

// Draws the small sign chosen by m_nGlyph, scaled to the rectangle: 1 two overlapping frames, 2 a
// cross, 3 a line near the bottom, 4 a frame, 6 to 9 arrows to the left, right, up and down, 10
// and 11 bent arrows. 13 is a filled shape; other values draw nothing.
void CxSkinButton::DrawGlyph(CDC* dc, const CRect& r) {
  const int l = r.left, t = r.top, rt = r.right, b = r.bottom, W = r.Width(), H = r.Height();
  if (m_nGlyph == 13) {
    Gdiplus::Graphics g(dc->GetSafeHdc());
    Gdiplus::SolidBrush brush(Gdiplus::Color(0xFFD3D3D3));
    // A 6 by 6 box that ends 4 pixels before the right edge, centred in height: with right = 100,
    // top = 0 and H = 20 it starts at (90, 7).
    Gdiplus::Rect box(rt - 4 - 6, t + H / 2 - 3, 6, 6);
    CGdiplusDrawing::FillShape(&g, &brush, Gdiplus::FillModeAlternate, &box, 7);
    return;
  }
  // Leaves before any pen is selected, so there is nothing to put back.
  if (m_nGlyph < 1 || m_nGlyph > 11 || m_nGlyph == 5) return;
  CPen pen(m_nPenStyle, m_nPenWidth, m_clrPen);
  CPen* oldPen = dc->SelectObject(&pen);
  CBrush* oldBrush = static_cast<CBrush*>(dc->SelectStockObject(NULL_BRUSH));
  auto line = [&](int x1, int y1, int x2, int y2) {
    dc->MoveTo(x1, y1);
    dc->LineTo(x2, y2);
  };
  // LineTo leaves out its end pixel. Each side starts where the one before ended, so all four
  // corners are still drawn.
  auto outline = [&](int x1, int y1, int x2, int y2) {
    line(x1, y1, x2, y1);
    line(x2, y1, x2, y2);
    line(x2, y2, x1, y2);
    line(x1, y2, x1, y1);
  };
  switch (m_nGlyph) {
    case 1:
      outline(l + W / 3, t + 3, rt - 3, b - (b - t - 3) / 2);
      outline(l + 3, t + H / 2 - 1, rt - (rt - l - 3) / 2, b - 3);
      break;
    case 2: {
      CRect in = r;
      in.DeflateRect(4, 4);
      line(in.left, in.top, in.right, in.bottom);
      line(in.right, in.top, in.left, in.bottom);
      break;
    }
    case 3: line(l + 4, b - 4, rt - 4, b - 4); break;
    case 4: outline(l + 3, t + 3, rt - 3, b - 3); break;
    case 6:
    case 7: {
      // The shaft spans the middle half: at W = 40 it runs from 10 pixels inside the left edge to
      // 10 inside the right. The head's strokes reach 6 pixels back and 3 to each side.
      int y = t + H / 2, x1 = l + W / 4, x2 = rt - W / 4;
      line(x1, y, x2, y);
      if (m_nGlyph == 6) {
        line(x1, y, x1 + 6, y - 3);
        line(x1, y, x1 + 6, y + 3);
      } else {
        line(x2, y, x2 - 6, y - 3);
        line(x2, y, x2 - 6, y + 3);
      }
      break;
    }
    case 8:
    case 9: {
      int x = l + W / 2, y1 = t + W / 4, y2 = b - W / 4;
      line(x, y1, x, y2);
      if (m_nGlyph == 8) {
        line(x, y1, x - 3, y1 + 6);
        line(x, y1, x + 3, y1 + 6);
      } else {
        line(x, y2, x - 3, y2 - 6);
        line(x, y2, x + 3, y2 - 6);
      }
      break;
    }
    case 10:
    case 11: {
      CRect in = r;
      // Both bent arrows run up one side and then along the top, 10 from the left with its head at
      // the right end, 11 mirrored.
      in.DeflateRect(8, 8);
      if (m_nGlyph == 10) {
        line(in.left, in.bottom, in.left, in.top);
        line(in.left, in.top, in.right, in.top);
        line(in.right, in.top, in.right - 6, in.top - 3);
        line(in.right, in.top, in.right - 6, in.top + 3);
      } else {
        line(in.right, in.bottom, in.right, in.top);
        line(in.right, in.top, in.left, in.top);
        line(in.left, in.top, in.left + 6, in.top - 3);
        line(in.left, in.top, in.left + 6, in.top + 3);
      }
      break;
    }
    default: break;
  }
  // The old objects go back before pen is destroyed at the end of the method, as GDI cannot delete
  // a pen that is still selected.
  dc->SelectObject(oldBrush);
  dc->SelectObject(oldPen);
}

// TRUE reports the background as erased, so it is not filled before DrawItem paints, which would
// flicker.
BOOL CxSkinButton::OnEraseBkgnd(CDC*) { return TRUE; }

void CxSkinButton::OnLButtonDown(UINT, CPoint) {
  const MSG* msg = GetCurrentMessage();
  RelayEvent(WM_LBUTTONDOWN, msg->wParam, msg->lParam);
  if (m_bHover) {
    // Withdraws the pending leave notice, as pressing ends the hover look; the next move without a
    // press asks for it again.
    TRACKMOUSEEVENT tme{sizeof(TRACKMOUSEEVENT), TME_CANCEL | TME_LEAVE, m_hWnd, 0};
    if (::TrackMouseEvent(&tme)) m_bHover = FALSE;
  }
  // The base handling runs first and takes the mouse capture, which the press logic in OnMouseMove
  // and DrawItem tests together with m_bLButtonDown.
  Default();
  m_bLButtonDown = TRUE;
}

void CxSkinButton::OnMouseMove(UINT, CPoint) {
  const MSG* msg = GetCurrentMessage();
  RelayEvent(WM_MOUSEMOVE, msg->wParam, msg->lParam);
  if (m_bLButtonDown && ::GetCapture() == m_hWnd) {
    bool over = CursorOverSelf();
    bool pushed = (GetState() & BST_PUSHED) != 0;
    // Acts only when the cursor crosses the button's edge, so moves inside or outside cause no
    // repaint.
    if (over != pushed) {
      SetState(over);
      Invalidate();
    }
  } else if (!m_bHover) {
    // Windows sends WM_MOUSELEAVE once for each request. m_bHover therefore also records that a
    // request is pending, and is set only when the request succeeded.
    TRACKMOUSEEVENT tme{sizeof(TRACKMOUSEEVENT), TME_LEAVE, m_hWnd, 0};
    if (::TrackMouseEvent(&tme)) {
      m_bHover = TRUE;
      Invalidate();
    }
  }
  Default();
}

LRESULT CxSkinButton::OnMouseLeave(WPARAM, LPARAM) {
  m_bHover = FALSE;
  Invalidate(TRUE);
  return 0;
}

void CxSkinButton::OnLButtonUp(UINT, CPoint point) {
  const MSG* msg = GetCurrentMessage();
  // Copied before SetCheck, which sends this window another message while this one is still being
  // handled.
  WPARAM wParam = msg->wParam;
  LPARAM lParam = msg->lParam;
  if (m_nKind == 2 || m_nKind == 4) {
    CPoint screen = point;
    ClientToScreen(&screen);
    // Letting go outside the button changes nothing. A check box flips, while a radio button can
    // only be switched on. This comes before the base handling below, which notifies the parent of
    // the click, so the parent already reads the new state.
    if (::WindowFromPoint(screen) == m_hWnd) SetCheck(m_nKind == 2 ? !m_bChecked : 1);
  }
  RelayEvent(WM_LBUTTONUP, wParam, lParam);
  m_bLButtonDown = FALSE;
  DefWindowProc(WM_LBUTTONUP, wParam, lParam);
}

void CxSkinButton::OnLButtonDblClk(UINT flags, CPoint point) {
  // The second press of a double click is treated as an ordinary press, so quick clicks all count.
  SendMessage(WM_LBUTTONDOWN, flags, MAKELPARAM(point.x, point.y));
}

void CxSkinButton::OnKillFocus(CWnd*) {
  // Losing the focus in mid-press ends the press, but only if the capture is this button's own.
  if (::GetCapture() == m_hWnd) {
    ::ReleaseCapture();
    m_bLButtonDown = FALSE;
  }
  Default();
}

void CxSkinButton::OnKeyDown(UINT ch, UINT, UINT) {
  // The space bar follows the same rule as the mouse: it flips a check box and only switches a
  // radio button on.
  if ((m_nKind == 2 || m_nKind == 4) && ch == VK_SPACE) SetCheck(m_nKind == 2 ? !m_bChecked : 1);
  Default();
}

BOOL CxSkinButton::OnSetCursor(CWnd*, UINT, UINT) {
  // FALSE leaves the choice of cursor to the default handling.
  if (!m_hCursor) return FALSE;
  ::SetCursor(m_hCursor);
  return TRUE;
}

LRESULT CxSkinButton::OnBmSetCheck(WPARAM wParam, LPARAM) {
  m_bChecked = wParam != 0;
  // A push button cannot be checked this way, whatever the message asks.
  if (m_nKind == 0) m_bChecked = FALSE;
  if (m_nKind == 4 && m_bChecked) {
    CWnd* dialog = GetParent();
    if (dialog) {
      HWND start = m_hWnd;
      HWND item = ::GetNextDlgGroupItem(dialog->m_hWnd, start, FALSE);
      // GetNextDlgGroupItem wraps around within the group, so the walk ends on returning to this
      // button. In a group of A, B and C, checking B tells C and then A to uncheck. The notices
      // are posted, so the others change only after this message is done.
      while (item && item != start) {
        ::PostMessage(item, UM_SKINBUTTON_UNCHECK, 0, 0);
        item = ::GetNextDlgGroupItem(dialog->m_hWnd, item, FALSE);
      }
    }
  }
  Invalidate();
  return 0;
}

LRESULT CxSkinButton::OnRadioUncheck(WPARAM, LPARAM) {
  // Clears the flag without BM_SETCHECK, and repaints only if it was set, since the notice also
  // reaches buttons that were not checked.
  if (m_bChecked) {
    m_bChecked = FALSE;
    Invalidate();
  }
  return 0;
}

LRESULT CxSkinButton::OnBmGetCheck(WPARAM, LPARAM) { return m_bChecked; }
