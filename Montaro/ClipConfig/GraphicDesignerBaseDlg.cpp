/*
 * Turns mouse drags on a canvas into edits of percent rectangles and whole-degree angles held
 * elsewhere. DrawSelection sets the frame, handles and angle that the hit tests read, so these go
 * by what was last drawn. OnLButtonDown starts a move, resize or rotation, OnMouseMove redraws the
 * live frame in an inverting pen mode, and OnLButtonUp converts the result back through the stored
 * pointers. Until the release the stored values stay untouched.
 */
#include "Montaro/ClipConfig/GraphicDesignerBaseDlg.h"

#include <cmath>

#include "ReUse/GdiDrawing.h"
#include "ReUse/RegionManager.h"
#include "platform/mfc/CGdiObject.h"

namespace {

constexpr double kPi = 3.1415926;

// The edges each handle moves.
constexpr int kHandleMask[8] = {0x10 | 0x1, 0x10, 0x10 | 0x100, 0x1, 0x100, 0x1000 | 0x1, 0x1000, 0x1000 | 0x100};

// A point turned exactly by angle degrees about the centre (clockwise on the screen).
POINT Turn(double x, double y, double cx, double cy, int angle) {
  // Screen y grows downwards, so a positive angle turns clockwise: (10, 0) about the origin by 90
  // degrees lands on (0, 10), below it. Results are rounded, not truncated as in TurnCorners.
  const double a = angle * kPi / 180.0;
  const double c = std::cos(a), s = std::sin(a);
  const double dx = x - cx, dy = y - cy;
  return POINT{static_cast<LONG>(std::lround(cx + dx * c - dy * s)),
               static_cast<LONG>(std::lround(cy + dx * s + dy * c))};
}

// Outlines the rectangle turned by angle about centre with the DC's current pen and raster
// operation (the platform has no world transforms, so the corners are turned here).
void OutlineTurned(CDC* pDC, const CRect& r, double cx, double cy, int angle) {
  if (angle == 0) {
    CRect copy = r;
    CGdiDrawing::DrawRectOutline(pDC, &copy);
    return;
  }
  const POINT p[4] = {Turn(r.left, r.top, cx, cy, angle), Turn(r.right, r.top, cx, cy, angle),
                      Turn(r.right, r.bottom, cx, cy, angle), Turn(r.left, r.bottom, cx, cy, angle)};
  // The modulo closes the outline back to the first corner. LineTo leaves out its end point, so in
  // an inverting pen mode a corner shared by two sides is not inverted twice.
  for (int i = 0; i < 4; ++i) {
    pDC->MoveTo(p[i]);
    pDC->LineTo(p[(i + 1) % 4]);
  }
}

double Trunc(double v) { return std::trunc(v); }

}  // namespace

CGraphicDesignerBaseDlg::CGraphicDesignerBaseDlg(UINT nIDTemplate, CWnd* pParent) : CDialog(nIDTemplate, pParent) {
  // A virtual call inside a constructor runs this class's version, so a derived override of
  // ResetSelection does not take part here.
  ResetSelection();
}

// Clears the drag state but keeps the object and angle arrays. It also empties m_rcCanvas and
// drops the rotate image and the rotatable flag, so these have to be set after a reset, not
// before. Index 0 becomes the selection whether or not an object exists; users of the index check
// the range.
void CGraphicDesignerBaseDlg::ResetSelection() {
  m_nSelected = 0;
  m_nHitMask = 0;
  m_bTracking = FALSE;
  m_bModified = FALSE;
  m_bRotatable = FALSE;
  m_bRotating = FALSE;
  m_nAngle = 0;
  m_nDragAngle = 0;
  m_pRotateImage = nullptr;
  m_bEnabled = TRUE;
  m_rcLastDrawn.SetRectEmpty();
  m_rcRotateShown.SetRectEmpty();
  m_rcRotateHandle.SetRectEmpty();
  m_rcFrame.SetRectEmpty();
  m_rcCanvas.SetRectEmpty();
}

CRect CGraphicDesignerBaseDlg::ObjectPixelRect(int index) const {
  if (index < 0 || index >= ObjectCount() || !m_arrRects[index]) return CRect();
  StoredRectF r = *m_arrRects[index];
  if (r.IsEmpty()) {
    r.Width = 100;
    r.Height = 100;
  }
  // Percent to pixels, with each edge truncated by itself: a canvas at left 10, 200 wide, with X
  // 25 and Width 50 gives left 60 and right 160. OnLButtonUp does the reverse.
  const double W = m_rcCanvas.Width(), H = m_rcCanvas.Height();
  return CRect(static_cast<int>(Trunc(m_rcCanvas.left + W * r.X / 100)),
               static_cast<int>(Trunc(m_rcCanvas.top + H * r.Y / 100)),
               static_cast<int>(Trunc(m_rcCanvas.left + W * (r.X + r.Width) / 100)),
               static_cast<int>(Trunc(m_rcCanvas.top + H * (r.Y + r.Height) / 100)));
}

int CGraphicDesignerBaseDlg::ObjectAngle(int index) const {
  if (!m_bRotatable || index < 0 || index >= m_arrAngles.GetSize() || !m_arrAngles[index]) return 0;
  return *m_arrAngles[index];
}

// The arctangent only covers -90 to 90, so the signs of dx and dy choose the quadrant. For (-10,
// 10) it gives -45, which becomes 180 - 45 = 135; for (10, -10) it becomes 360 - 45 = 315.
// Straight right yields 360 rather than 0, which callers bring back into range.
int CGraphicDesignerBaseDlg::CornerAngle(double dx, double dy) {
  int a = 0;
  if (dx != 0)
    a = static_cast<int>(std::atan(dy / dx) * 180 / kPi);
  else if (dy != 0)
    a = dy > 0 ? 90 : -90;
  if (dx <= 0 && dy > 0)
    a = 180 - std::abs(a);
  else if (dx <= 0 && dy < 0)
    a = std::abs(a) + 180;
  else if (dx > 0 && dy <= 0)
    a = 360 - std::abs(a);
  return a;
}

void CGraphicDesignerBaseDlg::TurnCorners(CRect rect, CPoint centre, int angle, POINT out[4]) {
  const POINT corners[4] = {
      {rect.left, rect.top}, {rect.right, rect.top}, {rect.right, rect.bottom}, {rect.left, rect.bottom}};
  // Takes each corner as a distance and a whole-degree direction, adds the angle and converts
  // back. An offset of (30, 40) has length 50 and direction 53; turned by 90 about (100, 100) it
  // points to 143 and lands on (60, 130). Dropping the fraction of a degree can shift a corner
  // slightly even at angle 0, so GetRotateHandleAnchor and HitZone treat 0 separately.
  for (int i = 0; i < 4; ++i) {
    const double dx = corners[i].x - centre.x, dy = corners[i].y - centre.y;
    const double r = std::sqrt(dx * dx + dy * dy);
    int t = angle + CornerAngle(dx, dy);
    if (t > 359) t -= 360;
    const double rad = t * kPi / 180;
    out[i].x = static_cast<LONG>(Trunc(centre.x + r * std::cos(rad)));
    out[i].y = static_cast<LONG>(Trunc(centre.y + r * std::sin(rad)));
  }
}

BOOL CGraphicDesignerBaseDlg::HitTestRotated(CPoint point, CRect rect, CPoint centre, int angle, POINT* corners) {
  POINT p[4];
  TurnCorners(rect, centre, angle, p);
  if (corners)
    for (int i = 0; i < 4; ++i) corners[i] = p[i];
  // The CRgn object frees the region when it leaves scope. If the region cannot be made, the point
  // counts as outside.
  CRgn rgn;
  if (!rgn.CreatePolygonRgn(p, 4, ALTERNATE)) return FALSE;
  return rgn.PtInRegion(point);
}

void CGraphicDesignerBaseDlg::GetRotateHandleAnchor(CPoint* anchor, CRect frame, CPoint centre, int angle) {
  if (!anchor) return;
  if (angle == 0) {
    *anchor = CPoint(frame.right + 10, frame.top);
    return;
  }
  POINT p[4];
  TurnCorners(frame, centre, angle, p);
  const POINT c = p[1];
  *anchor = c;
  // Finds on which sides the turned top-right corner is outermost, so that the handle is pushed
  // away from the frame. Equal coordinates still count as outermost; if the corner is outermost on
  // neither side of an axis, that coordinate stays as it is.
  bool minX = true, maxX = true, minY = true, maxY = true;
  for (int i : {0, 2, 3}) {
    if (c.x > p[i].x) minX = false;
    if (c.x < p[i].x) maxX = false;
    if (c.y > p[i].y) minY = false;
    if (c.y < p[i].y) maxY = false;
  }
  // The shift is 30 one way and 10 the other because DrawSelection's box runs from 5 to 25 right
  // of the anchor. A leftmost corner at x = 100 gives anchor 70 and a box from 75 to 95, clear of
  // the frame.
  if (minX)
    anchor->x = c.x - 30;
  else if (maxX)
    anchor->x = c.x + 10;
  if (minY)
    anchor->y = c.y - 30;
  else if (maxY)
    anchor->y = c.y + 10;
}

// The order is top row, middle left and right, then bottom row, and must match kHandleMask, which
// is indexed the same way. Each box is 8 pixels wide: an anchor at 100 gives 97 to 105.
void CGraphicDesignerBaseDlg::MakeHandles(CRect frame, CRect handles[8]) {
  const int w2 = frame.Width() / 2, h2 = frame.Height() / 2;
  const POINT anchors[8] = {{frame.left, frame.top},         {frame.left + w2, frame.top},  {frame.right, frame.top},
                            {frame.left, frame.top + h2},    {frame.right, frame.top + h2}, {frame.left, frame.bottom},
                            {frame.left + w2, frame.bottom}, {frame.right, frame.bottom}};
  for (int i = 0; i < 8; ++i)
    handles[i] = CRect(anchors[i].x - 3, anchors[i].y - 3, anchors[i].x + 5, anchors[i].y + 5);
}

// Returns -1 on a miss but leaves m_nHitMask at 0, which OnMouseMove takes as moving the whole
// frame. Where the handles of a small frame overlap, the lowest index wins.
int CGraphicDesignerBaseDlg::HitHandleMask(CPoint point) {
  for (int i = 0; i < 8; ++i) {
    if (m_rcHandles[i].PtInRect(point)) {
      m_nHitMask = kHandleMask[i];
      return m_nHitMask;
    }
  }
  m_nHitMask = 0;
  return -1;
}

// Also fills the caller's handle array with the unturned boxes; the angle affects only the
// drawing. Passing m_rcHandles therefore changes what can be hit, while a local array suits
// drawings made only to erase.
void CGraphicDesignerBaseDlg::DrawFrame(CRect frame, CRect handles[8], int angle, CDC* pDC) {
  if (!pDC) return;
  const int turn = m_bRotatable ? angle : 0;
  const double cx = (frame.left + frame.right) / 2.0, cy = (frame.top + frame.bottom) / 2.0;
  CPen dashed(PS_DASH, 1, 0xFF0000);
  CPen* old = pDC->SelectObject(&dashed);
  CBrush* oldBrush = static_cast<CBrush*>(pDC->SelectStockObject(NULL_BRUSH));
  OutlineTurned(pDC, frame, cx, cy, turn);
  MakeHandles(frame, handles);
  CPen solid(PS_SOLID, 1, 0xFF0000);
  pDC->SelectObject(&solid);
  for (int i = 0; i < 8; ++i) OutlineTurned(pDC, handles[i], cx, cy, turn);
  // The DC's own pen goes back in before the two local pens are destroyed, since GDI does not
  // delete an object that is still selected.
  pDC->SelectObject(old);
  pDC->SelectObject(oldBrush);
}

void CGraphicDesignerBaseDlg::DrawAllFrames(CDC* pDC) {
  if (!pDC) return;
  CPen dashed(PS_DASH, 1, 0x0000FF);
  CPen* old = pDC->SelectObject(&dashed);
  CBrush* oldBrush = static_cast<CBrush*>(pDC->SelectStockObject(NULL_BRUSH));
  // Each object is turned about its own centre. Nothing is stored, so the current frame and
  // handles stay as they were.
  for (int i = 0; i < ObjectCount(); ++i) {
    const CRect r = ObjectPixelRect(i);
    OutlineTurned(pDC, r, (r.left + r.right) / 2.0, (r.top + r.bottom) / 2.0, ObjectAngle(i));
  }
  pDC->SelectObject(old);
  pDC->SelectObject(oldBrush);
}

void CGraphicDesignerBaseDlg::DrawSelection(CDC* pDC) {
  if (!pDC || m_nSelected < 0 || m_nSelected >= ObjectCount()) return;
  const CRect r = ObjectPixelRect(m_nSelected);
  int angle = 0;
  if (m_bRotatable) {
    m_nAngle = ObjectAngle(m_nSelected);
    angle = m_nAngle;
  }
  DrawFrame(r, m_rcHandles, angle, pDC);
  // From here on the hit tests and drags work on this rectangle, not on the stored percent values.
  m_rcFrame = r;
  if (m_bRotatable && m_pRotateImage) {
    CPoint anchor;
    GetRotateHandleAnchor(&anchor, r, r.CenterPoint(), angle);
    // The anchor already follows the turned corner, so the 20 x 20 box itself stays upright and a
    // plain PtInRect is enough to test it.
    m_rcRotateHandle = CRect(anchor.x + 5, anchor.y - 5, anchor.x + 25, anchor.y + 15);
    Gdiplus::Graphics g(pDC->GetSafeHdc());
    g.DrawImage(m_pRotateImage, m_rcRotateHandle.left, m_rcRotateHandle.top, 20, 20);
  }
}

void CGraphicDesignerBaseDlg::ChangeSelection(int oldIndex, int newIndex) {
  CDC* dc = GetDC();
  if (!dc) return;
  // R2_NOT inverts the pixels under the lines, so drawing the same frame a second time restores
  // them.
  const int rop = dc->SetROP2(R2_NOT);
  CRect handles[8];
  if (oldIndex >= 0 && !m_rcLastDrawn.IsRectEmpty()) {
    DrawFrame(ObjectPixelRect(oldIndex), handles, m_bRotatable ? m_nDragAngle : 0, dc);
    m_rcLastDrawn.SetRectEmpty();
  }
  if (newIndex >= 0 && newIndex < ObjectCount()) {
    const CRect r = ObjectPixelRect(newIndex);
    const int angle = ObjectAngle(newIndex);
    DrawFrame(r, handles, angle, dc);
    // The new frame becomes the one a following drag changes. m_nSelected is left to the caller.
    m_rcFrame = r;
    m_rcLastDrawn = r;
    m_nAngle = angle;
  }
  dc->SetROP2(rop);
  ReleaseDC(dc);
}

BOOL CGraphicDesignerBaseDlg::HitZone(CPoint point, const CRect& zone) {
  // The zone is turned about the centre of the frame, not its own, because DrawFrame places the
  // handles that way.
  if (m_bRotatable && m_nAngle > 0) return HitTestRotated(point, zone, m_rcFrame.CenterPoint(), m_nAngle);
  return zone.PtInRect(point);
}

void CGraphicDesignerBaseDlg::OnMouseMove(UINT nFlags, CPoint point) {
  if (!m_bEnabled) return;
  if (m_bTracking) {
    // Movement is measured from the previous mouse message, not from the press, so m_ptLast has to
    // be updated on every step.
    const int dx = point.x - m_ptLast.x, dy = point.y - m_ptLast.y;
    if (m_nHitMask == 0) {
      m_rcFrame.OffsetRect(dx, dy);
    } else {
      // A corner handle carries two bits: mask 0x11 with a movement of (5, -3) shifts left by 5
      // and top by -3, while right and bottom stay.
      if (m_nHitMask & 0x10) m_rcFrame.top += dy;
      if (m_nHitMask & 0x1) m_rcFrame.left += dx;
      if (m_nHitMask & 0x100) m_rcFrame.right += dx;
      if (m_nHitMask & 0x1000) m_rcFrame.bottom += dy;
    }
    CDC* dc = GetDC();
    if (dc) {
      // In this mode a second identical drawing restores the screen, so the previous frame is
      // drawn again before the new one. An empty m_rcLastDrawn means there is nothing to erase
      // yet.
      const int rop = dc->SetROP2(R2_NOTXORPEN);
      CRect handles[8];
      if (!m_rcLastDrawn.IsRectEmpty()) DrawFrame(m_rcLastDrawn, handles, m_bRotatable ? m_nDragAngle : 0, dc);
      DrawFrame(m_rcFrame, m_rcHandles, m_bRotatable ? m_nAngle : 0, dc);
      dc->SetROP2(rop);
      ReleaseDC(dc);
    }
    m_rcLastDrawn = m_rcFrame;
    m_ptLast = point;
    return;
  }
  if (m_bRotating) {
    CDC* dc = GetDC();
    if (dc) {
      const int rop = dc->SetROP2(R2_NOTXORPEN);
      CRect handles[8];
      // While rotating, the frame rectangle stays fixed; m_nDragAngle remembers the angle last
      // drawn for the erasing pass, and a non-empty m_rcRotateShown tells that such a drawing is
      // on screen.
      if (!m_rcRotateShown.IsRectEmpty()) DrawFrame(m_rcFrame, handles, m_nDragAngle, dc);
      const CPoint c = m_rcFrame.CenterPoint();
      const double dx = point.x - c.x, dy = point.y - c.y;
      int live = 0;
      if (dx != 0)
        live = static_cast<int>(std::atan(dy / dx) * 180 / kPi);
      else if (dy != 0)
        live = dy > 0 ? 90 : -90;
      DrawFrame(m_rcFrame, m_rcHandles, live, dc);
      m_nDragAngle = live;
      dc->SetROP2(rop);
      ReleaseDC(dc);
    }
    m_rcRotateShown = m_rcRotateHandle;
    return;
  }
  // The cursor that tells what a press here would do.
  LPCSTR cursor = nullptr;
  // Handles are tried before the frame because they overlap its edge; opposite handles share a
  // cursor.
  if (HitZone(point, m_rcHandles[0]) || HitZone(point, m_rcHandles[7]))
    cursor = IDC_SIZENWSE;
  else if (HitZone(point, m_rcHandles[1]) || HitZone(point, m_rcHandles[6]))
    cursor = IDC_SIZENS;
  else if (HitZone(point, m_rcHandles[2]) || HitZone(point, m_rcHandles[5]))
    cursor = IDC_SIZENESW;
  else if (HitZone(point, m_rcHandles[3]) || HitZone(point, m_rcHandles[4]))
    cursor = IDC_SIZEWE;
  else if (HitZone(point, m_rcFrame))
    cursor = IDC_SIZEALL;
  if (cursor) ::SetCursor(::LoadCursor(nullptr, cursor));
  (void)nFlags;
}

void CGraphicDesignerBaseDlg::OnLButtonDown(UINT nFlags, CPoint point) {
  (void)nFlags;
  if (!m_bEnabled) return;
  m_bTracking = FALSE;
  m_ptLast = point;
  // Handles come before objects, so a handle lying over another object still resizes the
  // selection. The capture keeps the drag alive when the mouse leaves the window.
  if (HitHandleMask(point) != -1) {
    SetCapture();
    m_bTracking = TRUE;
    return;
  }
  int chosen = -1;
  CRect best = m_rcCanvas;
  // Candidates are compared in index order with the best one so far, starting from the canvas, so
  // a later object can replace an earlier one.
  for (int i = 0; i < ObjectCount(); ++i) {
    const CRect r = ObjectPixelRect(i);
    if (!r.PtInRect(point)) continue;
    if (CRegionManager::IsRectInside(&r, &best) || !CRegionManager::IsRectInside(&best, &r)) {
      chosen = i;
      best = r;
      SetCapture();
      m_bTracking = TRUE;
    }
  }
  // Has to run while m_nSelected still holds the old index, because both frames are redrawn.
  if (chosen != -1 && chosen != m_nSelected) ChangeSelection(m_nSelected, chosen);
  if (m_bRotatable && m_rcRotateHandle.PtInRect(point)) {
    m_bRotating = TRUE;
  } else if (chosen != -1) {
    m_nSelected = chosen;
  }
}

void CGraphicDesignerBaseDlg::OnLButtonUp(UINT nFlags, CPoint point) {
  (void)nFlags;
  ::ReleaseCapture();
  if (!m_bEnabled) return;
  bool onHandle = false;
  for (const CRect& h : m_rcHandles)
    if (h.PtInRect(point)) onHandle = true;
  if ((onHandle || m_bTracking) && m_nSelected >= 0 && m_nSelected < ObjectCount() && m_arrRects[m_nSelected]) {
    StoredRectF* r = m_arrRects[m_nSelected];
    const double W = m_rcCanvas.Width(), H = m_rcCanvas.Height();
    // An empty canvas would mean dividing by zero. Otherwise a frame at 60 on a canvas at left 10,
    // 200 wide, is stored as (60 - 10) * 100 / 200 = 25 percent.
    if (W != 0 && H != 0) {
      r->X = static_cast<float>((m_rcFrame.left - m_rcCanvas.left) * 100.0 / W);
      r->Width = static_cast<float>(m_rcFrame.Width() * 100.0 / W);
      r->Y = static_cast<float>((m_rcFrame.top - m_rcCanvas.top) * 100.0 / H);
      r->Height = static_cast<float>(m_rcFrame.Height() * 100.0 / H);
      // SendMessage waits for the parent, which therefore sees the new rectangle while the drag
      // flags below are still set.
      if (HWND parent = ::GetParent(m_hWnd))
        ::SendMessage(parent, UM_CANVAS_OBJECT_CHANGED, static_cast<WPARAM>(m_nSelected), reinterpret_cast<LPARAM>(r));
    }
  }
  if (m_bTracking) m_bModified = TRUE;
  m_nHitMask = 0;
  m_bTracking = FALSE;
  m_rcLastDrawn.SetRectEmpty();
  if (m_bRotatable && m_bRotating) {
    const CPoint c((m_rcFrame.left + m_rcFrame.right) / 2, (m_rcFrame.top + m_rcFrame.bottom) / 2);
    int a = CornerAngle(point.x - c.x, point.y - c.y);
    if (a >= 360) a -= 360;
    const int b = CornerAngle(m_rcFrame.Width(), m_rcFrame.Height());
    // Adding 360 first keeps the difference from going negative: a = 30 and b = 45 give 390 - 45 =
    // 345. The stored angle ends up in 0..359.
    if (a < b) a += 360;
    a -= b;
    if (a < 0) a += 360;
    if (a >= 360) a -= 360;
    if (m_nSelected >= 0 && m_nSelected < m_arrAngles.GetSize() && m_arrAngles[m_nSelected])
      *m_arrAngles[m_nSelected] = a;
    m_rcRotateShown.SetRectEmpty();
    m_bRotating = FALSE;
    const int w2 = m_rcFrame.Width() / 2, h2 = m_rcFrame.Height() / 2;
    // Half the diagonal is the farthest a corner reaches at any angle, and the extra 50 takes in
    // the rotate handle. A 60 x 80 frame gives 50 + 50, so 100 pixels to each side of the centre.
    const int half = static_cast<int>(std::sqrt(static_cast<double>(w2) * w2 + static_cast<double>(h2) * h2)) + 50;
    CRect area(c.x - half, c.y - half, c.x + half, c.y + half);
    InvalidateRect(&area, TRUE);
  }
}

HRGN CGraphicDesignerBaseDlg::CreateRotatedOutline(CRect rect, CPoint centre, int angle) {
  POINT p[4];
  TurnCorners(rect, centre, angle, p);
  // Without a DC only the drawing is skipped; the region is still built, from the same corners
  // that HitTestRotated uses.
  if (CDC* dc = GetDC()) {
    Gdiplus::Graphics g(dc->GetSafeHdc());
    Gdiplus::Pen green(Gdiplus::Color(255, 0, 255, 0), 1);
    for (int i = 0; i < 4; ++i)
      g.DrawLine(&green, static_cast<int>(p[i].x), static_cast<int>(p[i].y), static_cast<int>(p[(i + 1) % 4].x),
                 static_cast<int>(p[(i + 1) % 4].y));
    ReleaseDC(dc);
  }
  return ::CreatePolygonRgn(p, 4, ALTERNATE);
}

void CGraphicDesignerBaseDlg::DrawRotateMark(CDC* pDC, CRect rect, int angle) {
  if (!pDC) return;
  const CPoint c = rect.CenterPoint();
  const double dx = rect.right - c.x, dy = rect.top - c.y;
  const double r = std::sqrt(dx * dx + dy * dy);
  const double rad = angle * kPi / 180;
  // Subtracting the sine makes the angle run anticlockwise from straight right, unlike the object
  // angles. For a 60 x 80 rectangle at the origin the radius is 50, so angle 0 gives (80, 40) and
  // a mark from (85, 35) to (105, 55).
  const int x = static_cast<int>(c.x + r * std::cos(rad)), y = static_cast<int>(c.y - r * std::sin(rad));
  CPen dotted(PS_DOT, 1, 0xBDBABD);
  CPen* old = pDC->SelectObject(&dotted);
  CRect mark(x + 5, y - 5, x + 25, y + 15);
  CGdiDrawing::DrawRectOutline(pDC, &mark);
  pDC->SelectObject(old);
}
