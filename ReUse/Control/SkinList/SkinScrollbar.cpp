/*
 * Paints a scroll bar and turns mouse input into scroll steps. A press records which part was hit
 * and starts a timer or a thumb drag; the timer repeats the step, and the release can make one
 * more. An arrow or page step changes m_nPos, sends the message and then has UpdateThumbPosition
 * read the position back from the buddy, so the buddy has the last word. A drag step sends a
 * message too but places the thumb by the pointer instead. Painting goes through Draw, which uses
 * the m_nThumbPos that these paths leave behind.
 */
#include "ReUse/Control/SkinList/SkinScrollbar.h"

#include <algorithm>

#include "ReUse/GdiDrawing.h"
#include "ReUse/GdiplusDrawing.h"
#include "ReUse/SystemInfo.h"

namespace {

// The two ids must differ, since OnTimer tells the waiting phase from the repeating phase by id
// alone.
constexpr UINT_PTR kArmTimer = 2;     // first delay of a held press
constexpr UINT_PTR kRepeatTimer = 1;  // one step per tick while held
constexpr UINT kArmDelay = 250;
constexpr UINT kRepeatDelay = 50;

}  // namespace

IMPLEMENT_DYNAMIC(CSkinScrollbarBase, CStatic)
IMPLEMENT_DYNAMIC(CSkinHorizontalScrollbar, CSkinScrollbarBase)
IMPLEMENT_DYNAMIC(CSkinVerticleScrollbar, CSkinScrollbarBase)

BEGIN_MESSAGE_MAP(CSkinScrollbarBase, CStatic)
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_WM_MOUSEMOVE()
ON_WM_TIMER()
ON_WM_SETCURSOR()
END_MESSAGE_MAP()

CSkinScrollbarBase::CSkinScrollbarBase(bool vertical) : m_bCornerGap(vertical ? TRUE : FALSE), m_vertical(vertical) {
  // The vertical bar starts with the corner gap and the horizontal one without it; owners can
  // change m_bCornerGap later, which shifts the forward arrow and the hit tests.
  m_hCursor = CSystemInfo::LoadHandCursor();
}

int CSkinScrollbarBase::Length() const {
  // The client area is asked for only once the window exists, so the geometry helpers can be
  // called before creation.
  CRect r;
  if (m_hWnd) GetClientRect(&r);
  return m_vertical ? r.Height() : r.Width();
}

int CSkinScrollbarBase::TrackLength() const {
  // This is the distance the thumb's near edge can travel. A vertical bar 200 long with arrows,
  // thumb and thickness of 12 and a corner gap gives 200 - 24 - 12 - 12 = 152, so the near edge
  // runs from 12 to 164.
  return Length() - 2 * m_nArrowSize - m_nThumbSize - (m_bCornerGap ? m_nThickness : 0);
}

bool CSkinScrollbarBase::InCornerSquare(CPoint p) const {
  if (!m_vertical || !m_bCornerGap) return false;
  CRect r;
  GetClientRect(&r);
  // The far edge is exclusive: with a client height of 200 and a thickness of 12 the square covers
  // y 188 to 199.
  return p.y >= r.bottom - m_nThickness && p.y < r.bottom && p.x >= 0 && p.x < r.right;
}

int CSkinScrollbarBase::BuddyLimit() const {
  // Zero also stands for having no buddy, so Draw checks m_pBuddy itself before it takes zero as
  // nothing to scroll.
  return m_pBuddy ? m_pBuddy->GetScrollLimit(m_vertical ? SB_VERT : SB_HORZ) : 0;
}

void CSkinScrollbarBase::SendStep(int code) {
  // The horizontal SB_ names used by the shared steps have the same values as their vertical
  // counterparts, so one code serves both messages.
  UINT message = m_vertical ? WM_VSCROLL : WM_HSCROLL;
  WPARAM wParam = MAKEWPARAM(code, 0);
  if (m_pBuddy && m_pBuddy->m_hWnd) {
    // SendMessage returns only after the buddy has handled the step, which is why the caller can
    // read the new scroll position straight afterwards.
    m_pBuddy->SendMessage(message, wParam, 0);
    if (!m_vertical) ::SendMessage(::GetParent(m_hWnd), UM_SKINSCROLL_CHANGED, 0, 0);
  }
  // lParam is 0, so the parent cannot tell from the message which bar sent it.
  if (m_bNotifyParent) ::SendMessage(::GetParent(m_hWnd), message, wParam, 0);
}

void CSkinScrollbarBase::UpdateThumbPosition() {
  int old = m_nThumbPos;
  if (m_pBuddy && m_pBuddy->m_hWnd) {
    int bar = m_vertical ? SB_VERT : SB_HORZ;
    // The buddy's values replace the bar's own; without a buddy window the owner's m_nPos and
    // m_nLimit are used as they stand.
    m_nPos = m_pBuddy->GetScrollPos(bar);
    m_nLimit = m_pBuddy->GetScrollLimit(bar);
  }
  int offset = 0;
  // Positions run from 0 to m_nLimit - 1, and a limit of 1 or less would divide by zero or less,
  // so the thumb then rests against the back arrow. With a track length of 152, limit 101 and
  // position 10, a step is 1.52 pixels, the offset is 15 and the thumb lands at 27.
  if (m_nLimit - 1 > 0) {
    m_dPixelsPerStep = static_cast<double>(TrackLength()) / (m_nLimit - 1);
    offset = static_cast<int>(m_nPos * m_dPixelsPerStep);
  }
  m_nThumbPos = m_nArrowSize + offset;
  LimitThumbPosition();
  // The horizontal bar repaints only when its thumb really moved; the vertical bar repaints on
  // each call.
  if (m_vertical || m_nThumbPos != old) Draw();
}

void CSkinScrollbarBase::LimitThumbPosition() {
  int farEnd = Length() - (m_vertical && m_bCornerGap ? m_nThickness : 0);
  // The far end is limited first and the near end last, so on a bar too short for its parts the
  // thumb stays against the back arrow.
  if (m_nThumbPos + m_nThumbSize + m_nArrowSize >= farEnd) m_nThumbPos = farEnd - m_nArrowSize - m_nThumbSize;
  if (m_nThumbPos < m_nArrowSize) m_nThumbPos = m_nArrowSize;
}

void CSkinScrollbarBase::MoveThumbTo(int pointer) {
  // Taking off the grab offset keeps the thumb under the spot where it was seized instead of
  // jumping to the pointer.
  m_nThumbPos = pointer - m_nGrabOffset;
  LimitThumbPosition();
  Draw();
}

// ---- Steps ----

void CSkinScrollbarBase::LineBack() {
  if (m_nPos == 0) return;
  m_nPos = std::max(m_nPos - 1, 0);
  // m_nPos is changed before the message goes out, so an owner without a buddy reads the new
  // position inside its handler.
  SendStep(SB_LINELEFT);
  UpdateThumbPosition();
}

void CSkinScrollbarBase::LineForward() {
  if (m_nPos == m_nLimit - 1) return;
  // Held to the last position, and never below the first when there is nothing to scroll.
  m_nPos = std::max(std::min(m_nPos + 1, m_nLimit - 1), 0);
  SendStep(SB_LINERIGHT);
  UpdateThumbPosition();
}

void CSkinScrollbarBase::PageBack() {
  if (m_nPos == 0) return;
  m_nPos = std::max(m_nPos - m_nPage, 0);
  SendStep(SB_PAGELEFT);
  UpdateThumbPosition();
}

void CSkinScrollbarBase::PageForward() {
  if (m_nPos == m_nLimit - 1) return;
  // The last page is cut short at the end: limit 101, page 20 and position 95 give 100, not 115.
  m_nPos = std::max(std::min(m_nPos + m_nPage, m_nLimit - 1), 0);
  SendStep(SB_PAGERIGHT);
  UpdateThumbPosition();
}

void CSkinScrollbarBase::DragBack(int pointer) {
  if (m_nPos == 0) return;
  m_nPos = std::max(m_nPos - 1, 0);
  SendStep(SB_LINELEFT);
  // The position is not read back from the buddy here; the thumb follows the pointer while m_nPos
  // counts the steps.
  MoveThumbTo(pointer);
}

void CSkinScrollbarBase::DragForward(int pointer) {
  if (m_nPos == m_nLimit - 1) return;
  m_nPos = std::max(std::min(m_nPos + 1, m_nLimit - 1), 0);
  SendStep(SB_LINERIGHT);
  MoveThumbTo(pointer);
}

// The vertical bar steps by lines within whole pages: the line that reaches the start of the last
// (partial) page jumps to the limit.
void CSkinVerticleScrollbar::LineForward() {
  if (m_nPos == m_nLimit - 1) return;
  if (m_nPage > 0) {
    // Content shorter than one page has nowhere to go, so no message is sent.
    if (m_nLimit - m_nPage < 0) return;
    int rest = m_nLimit % m_nPage;
    // This is the start of the last page. With limit 25 and page 10 it is 20, so a step from 19
    // jumps to 25; with limit 30 and page 10 it is also 20. With a page of 0 this block is skipped
    // and only the message goes out.
    int last = rest > 0 ? m_nLimit - rest : m_nLimit - m_nPage;
    ++m_nPos;
    if (m_nPos >= last) m_nPos = m_nLimit;
  }
  SendStep(SB_LINEDOWN);
  UpdateThumbPosition();
}

void CSkinVerticleScrollbar::DragForward(int pointer) {
  if (m_nPage > 0) {
    int rest = m_nLimit % m_nPage;
    // A drag stops one line before the point where LineForward would jump to the limit: limit 25
    // or 30 with page 10 both give 19.
    int last = rest == 0 ? m_nLimit - m_nPage - 1 : m_nLimit - rest - 1;
    // At or past the last line of a drag nothing moves (never backwards).
    if (m_nPos >= last) return;
    m_nPos = std::min(m_nPos + 1, last);
  }
  SendStep(SB_LINEDOWN);
  MoveThumbTo(pointer);
}

// ---- Mouse ----

void CSkinScrollbarBase::OnLButtonDown(UINT flags, CPoint point) {
  m_bThumbPressed = 0;
  if (InCornerSquare(point)) return;
  // Capture brings the release here even when the pointer has left the bar, so the timers and
  // flags are cleared.
  SetCapture();
  int along = Along(point);
  // The thumb is tested before the arrows and the track, and the track tests below rely on it
  // being ruled out already.
  if (along >= m_nThumbPos && along < m_nThumbPos + ThumbHitLength()) {
    m_nGrabOffset = along - m_nThumbPos;
    m_nLastMouse = along;
    m_bThumbPressed = 1;
  } else {
    int forward = ForwardArrowStart();
    if (along >= forward && along < forward + m_nArrowSize)
      m_bLineForwardPressed = 1;
    else if (along < m_nArrowSize)
      m_bLineBackPressed = 1;
    else if (along < m_nThumbPos)
      m_bPageBackPressed = 1;
    else
      m_bPageForwardPressed = 1;
    // The press itself makes no step. A short click is served by OnLButtonUp, a long one by the
    // timers.
    SetTimer(kArmTimer, kArmDelay, nullptr);
  }
  CStatic::OnLButtonDown(flags, point);
}

void CSkinScrollbarBase::OnTimer(UINT_PTR id) {
  if (id == kArmTimer) {
    if (m_bLineForwardPressed || m_bLineBackPressed || m_bPageBackPressed || m_bPageForwardPressed) {
      KillTimer(kArmTimer);
      m_bRepeating = TRUE;
      SetTimer(kRepeatTimer, kRepeatDelay, nullptr);
    }
  } else if (id == kRepeatTimer) {
    // The pointer is not looked at while repeating, so a held page press goes on until the release
    // or until the step methods find the end.
    if (m_bLineForwardPressed)
      LineForward();
    else if (m_bLineBackPressed)
      LineBack();
    else if (m_bPageBackPressed)
      PageBack();
    else if (m_bPageForwardPressed)
      PageForward();
  }
  CStatic::OnTimer(id);
}

void CSkinScrollbarBase::OnMouseMove(UINT flags, CPoint point) {
  if (!m_bThumbPressed) {
    CStatic::OnMouseMove(flags, point);
    return;
  }
  if (!m_vertical) m_bDragging = 1;
  int along = Along(point);
  // One line per move event, however far the pointer went.
  if (along > m_nLastMouse && along < Length())
    DragForward(along);
  else if (along < m_nLastMouse && along > 0)
    DragBack(along);
  // This is updated even when no step was made, so the direction is judged from the previous move
  // event and not from the press.
  m_nLastMouse = along;
  // The stored position is centred on the pointer, for example 54 for a pointer at 60 and a length
  // of 12. Nothing is drawn here, so it shows at the next Draw.
  m_nThumbPos = along - ThumbHitLength() / 2;
  LimitThumbPosition();
  if (!m_vertical) InvalidateBuddy();
}

void CSkinScrollbarBase::OnLButtonUp(UINT flags, CPoint point) {
  // Both timers stop before the final step, so no repeat tick can follow the release.
  KillTimer(kRepeatTimer);
  KillTimer(kArmTimer);
  m_bRepeating = FALSE;
  ::ReleaseCapture();
  if (!InCornerSquare(point)) {
    int along = Along(point);
    int forward = ForwardArrowStart();
    if (along < m_nArrowSize) {
      // The horizontal bar steps for a release on the arrow wherever the press began; the vertical
      // bar also wants the press to have begun on that arrow.
      if (m_nThumbPos > m_nArrowSize && (!m_vertical || m_bLineBackPressed)) LineBack();
    } else if (along >= forward && along < forward + m_nArrowSize) {
      if (m_vertical ? m_bLineForwardPressed != 0 : along > m_nThumbPos + m_nArrowSize) LineForward();
    } else if (along >= m_nThumbPos && along < m_nThumbPos + ThumbHitLength()) {
      // on the thumb: no step
    } else if (!m_bThumbPressed) {
      // Only a press that was not on the thumb may page, so a drag released over the track does
      // not jump. The side is judged against the thumb's present position, which repeating may
      // have moved.
      if (m_vertical) {
        if (along > m_nThumbPos)
          PageForward();
        else
          PageBack();
      } else if (along > m_nThumbPos + m_nArrowSize) {
        PageForward();
      } else if (m_nThumbPos > m_nArrowSize) {
        PageBack();
      }
    }
  }
  // The flags are cleared only now because the vertical arrow tests above still read them.
  m_bLineForwardPressed = m_bLineBackPressed = m_bPageBackPressed = m_bPageForwardPressed = 0;
  m_bThumbPressed = 0;
  m_bDragging = 0;
  InvalidateBuddy();
  CStatic::OnLButtonUp(flags, point);
}

BOOL CSkinScrollbarBase::OnSetCursor(CWnd*, UINT, UINT) {
  if (!m_hCursor) return FALSE;
  ::SetCursor(m_hCursor);
  // TRUE ends the cursor handling, so the default processing does not put its own cursor back.
  return TRUE;
}

void CSkinScrollbarBase::InvalidateBuddy() {
  // The buddy's rectangle is invalidated in its parent, in the parent's client coordinates, so the
  // parent repaints the area the buddy covers.
  if (!m_pBuddy || !m_pBuddy->m_hWnd) return;
  CRect r;
  m_pBuddy->GetWindowRect(&r);
  HWND parent = ::GetParent(m_pBuddy->m_hWnd);
  ::MapWindowPoints(nullptr, parent, reinterpret_cast<LPPOINT>(&r), 2);
  ::InvalidateRect(parent, &r, TRUE);
}

// ---- Painting ----

void CSkinScrollbarBase::OnPaint() {
  // Draw paints through its own client context, yet this object is needed: it validates the update
  // region, without which WM_PAINT would keep arriving.
  CPaintDC dc(this);
  Draw();
}

// TRUE reports the background as done, which avoids a flash of plain background before Draw.
BOOL CSkinScrollbarBase::OnEraseBkgnd(CDC*) { return TRUE; }

namespace {

// The shaded fill: lightest along the bar's centre line, 3 darker per pixel toward its edges.
void ShadedFill(CDC* dc, CRect box, COLORREF color, bool vertical) {
  CGdiDrawing::DrawShadedRect(dc, &box, vertical ? 4 : 6, GetRValue(color), GetBValue(color), GetGValue(color), 3);
}

}  // namespace

// A box filled with its image, or shaded with a chevron when `arrow` names one: 1 left or up,
// 2 right or down, 0 none.
void CSkinScrollbarBase::DrawBox(CDC* dc, Gdiplus::Graphics& g, Gdiplus::Image* image, CRect box, COLORREF color,
                                 int arrow) {
  // An image replaces both the shading and the chevron.
  if (image) {
    CGdiplusDrawing::DrawImageOnDC(dc->m_hDC, image, box.left, box.top, box.Width(), box.Height());
    return;
  }
  ShadedFill(dc, box, color, m_vertical);
  if (!arrow) return;
  int w = box.Width(), h = box.Height();
  Gdiplus::Pen pen(Gdiplus::Color(255, GetRValue(m_crArrowLine), GetGValue(m_crArrowLine), GetBValue(m_crArrowLine)),
                   1);
  Gdiplus::Point p[3];
  // The middle point is the tip. A 12 by 12 box at the origin gives (9,3), (3,6), (9,9) for left
  // and (3,9), (6,3), (9,9) for up.
  if (!m_vertical && arrow == 1) {
    p[0] = {box.right - w / 4, box.top + h / 4};
    p[1] = {box.left + w / 4, box.top + h / 2};
    p[2] = {box.right - w / 4, box.bottom - h / 4};
  } else if (!m_vertical) {
    p[0] = {box.left + w / 4, box.top + h / 4};
    p[1] = {box.right - w / 4, box.top + h / 2};
    p[2] = {box.left + w / 4, box.bottom - h / 4};
  } else if (arrow == 1) {
    p[0] = {box.left + w / 4, box.bottom - h / 4};
    p[1] = {box.left + w / 2, box.top + h / 4};
    p[2] = {box.right - w / 4, box.bottom - h / 4};
  } else {
    p[0] = {box.left + w / 4, box.top + h / 4};
    p[1] = {box.left + w / 2, box.bottom - h / 4};
    p[2] = {box.right - w / 4, box.top + h / 4};
  }
  g.DrawLine(&pen, p[0], p[1]);
  g.DrawLine(&pen, p[1], p[2]);
}

void CSkinScrollbarBase::Draw() {
  if (!m_hWnd) return;
  // A client context allows drawing at any moment, so steps and drags show at once without waiting
  // for WM_PAINT.
  CClientDC dc(this);
  CRect client;
  GetClientRect(&client);
  int W = client.Width(), H = client.Height();
  Gdiplus::Graphics g(dc.m_hDC);
  Gdiplus::Pen border(m_borderColor, 1);
  g.DrawRectangle(&border, 0, 0, W, H);

  // Back arrow.
  CRect back = m_vertical ? CRect(0, 0, m_nThickness, m_nArrowSize) : CRect(0, 0, m_nArrowSize, m_nThickness);
  DrawBox(&dc, g, m_pImgLineBack, back, m_crArrowBox, 1);

  // Track.
  CRect track;
  if (m_vertical) {
    // The track runs on beneath the forward arrow, so the arrow has to be drawn after it.
    track = CRect(0, m_nArrowSize, m_nThickness, m_nArrowSize + H - m_nThickness - 1);
  } else {
    int len = W - m_nArrowSize - 1 + (m_bCornerGap ? 0 : m_nArrowSize);
    track = CRect(m_nArrowSize, 0, m_nArrowSize + len, m_nThickness);
  }
  if (m_pImgTrack) {
    CGdiplusDrawing::DrawImageOnDC(dc.m_hDC, m_pImgTrack, track.left, track.top, track.Width(), track.Height());
  } else if (m_bShadedTrack) {
    ShadedFill(&dc, track, m_crTrack, m_vertical);
  } else {
    Gdiplus::SolidBrush brush(Gdiplus::Color(255, GetRValue(m_crTrack), GetGValue(m_crTrack), GetBValue(m_crTrack)));
    g.FillRectangle(&brush, track.left, track.top, track.Width(), track.Height());
  }

  // Forward arrow.
  CRect forward;
  if (m_vertical) {
    // This matches ForwardArrowStart, so the painted vertical arrow and its hit area coincide.
    int y = H - m_nArrowSize - (m_bCornerGap ? m_nThickness : 0);
    forward = CRect(0, y, m_nThickness, y + m_nArrowSize);
  } else {
    int x = W - m_nArrowSize - 1;
    forward = CRect(x, 0, x + m_nArrowSize, m_nThickness);
  }
  DrawBox(&dc, g, m_pImgLineForward, forward, m_crArrowBox, 2);

  // Thumb, unless the buddy has nothing to scroll.
  if (!m_pBuddy || BuddyLimit() != 0) {
    // The thumb comes last because it lies on top of the track.
    CRect thumb = m_vertical ? CRect(0, m_nThumbPos, m_nThickness, m_nThumbPos + m_nThumbSize)
                             : CRect(m_nThumbPos, 0, m_nThumbPos + m_nThumbSize, m_nThickness);
    DrawBox(&dc, g, m_pImgThumb, thumb, m_crThumb, 0);
  }
}
