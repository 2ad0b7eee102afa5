// How the timeline window follows the rest of the program and keeps its time axis scrolled: the
// handlers of the broadcasts (position, playback clock, redraws, markers), the two skinned scroll
// bars and their arithmetic, content width and scroll ranges, the window's timers, the skinned
// menu items and the position tip.
#include <algorithm>

#include "Montaro/App/QorEditor.h"
#include "Montaro/Timeline/TimelineDlg.h"
#include "ReUse/DateTimeManager.h"
#include "ReUse/HulTimeline/QorProjManager.h"

namespace {

// The lowest scroll offset: the start of the last page that still holds content of the given
// extent (0 when it fits on one page).
int LastPageStart(int extent, int page) { return page > 0 && extent > page ? -((extent - 1) / page) * page : 0; }

}  // namespace

// m_contentWidth is the width at zoom 1; the scroll code needs the width as shown, cut to whole
// pixels.
int CTimelineDlg::ZoomedContentWidth() const { return static_cast<int>(m_contentWidth * m_zoom); }

// Derives the time axis from the duration in milliseconds: at 10 pixels per second, 120000 ms give
// 1200 pixels. The ruler row is stretched to match; UpdateRowWidths does the other rows.
int64_t CTimelineDlg::UpdateContentWidth() {
  if (m_pProjManager) m_duration = m_pProjManager->GetDisplayDuration();
  // An empty project gets two minutes of axis, which also keeps the later divisions by m_duration
  // away from zero.
  if (m_duration <= 0) m_duration = 120000;
  m_timelineWidth = static_cast<int64_t>(m_pixelsPerSecond * (m_duration / 1000.0));
  if (m_timelineWidth <= 0) m_timelineWidth = m_trackArea.Width();
  m_contentWidth = static_cast<int>(m_timelineWidth);
  if (m_rows.GetSize() > 1) m_rows[1].rect.right = m_rows[1].rect.left + m_contentWidth;
  return m_timelineWidth;
}

// Uses m_contentWidth, so UpdateContentWidth has to run first when the duration or scale changes.
void CTimelineDlg::UpdateRowWidths() {
  for (INT_PTR i = 1; i < m_rows.GetSize(); ++i) {
    m_rows[i].rect.right = m_rows[i].rect.left + m_contentWidth;
    // The ruler row reaches at least the right edge of the track area, so with short content the
    // ruler can still be clicked and hovered along its whole visible length.
    if (i == 1) m_rows[i].rect.right = std::max<LONG>(m_rows[i].rect.right, m_trackArea.right);
  }
}

// The bar counts in line steps, not pixels, so pixel widths are divided by m_hLineStep. The thumb
// returns to 0 here, while m_hScrollPos is left to the caller.
void CTimelineDlg::UpdateHScrollRange() {
  const int w = m_trackArea.Width();
  const int content = ZoomedContentWidth();
  if (w > 0 && w < content) {
    int a = content - w;
    // Rounds the overflow up to whole pages, in line with LastPageStart. With a page of 1000 and
    // content of 2500, the overflow of 1500 becomes 2000; at a step of 20 the limit is 101.
    if (a % w >= 1) a = (a / w + 1) * w;
    m_hScrollBar.m_nLimit = static_cast<int>(a / m_hLineStep + 1);
  }
  m_hScrollBar.m_nPos = 0;
  m_hScrollBar.m_nPage = static_cast<int>(w / m_hLineStep);
  if (m_hScrollBar.GetSafeHwnd()) m_hScrollBar.UpdateThumbPosition();
}

void CTimelineDlg::UpdateVScrollRange() {
  if (m_rows.GetSize() < 2) return;
  // The rows scroll between the ruler's bottom and the bottom of the track area, so this height is
  // the vertical page.
  const int d = m_trackArea.bottom - m_rows[1].rect.bottom;
  m_vScrollBar.m_nLimit = static_cast<int>(m_rowsHeight / m_vLineStep + 1);
  m_vScrollBar.m_nPos = 0;
  m_vScrollBar.m_nPage = static_cast<int>(d / m_vLineStep);
  if (m_vScrollBar.GetSafeHwnd()) m_vScrollBar.UpdateThumbPosition();
}

void CTimelineDlg::ApplyZoom() {
  CRect slider = m_zoomSliderRect;
  slider.InflateRect(5, 0, 5, 0);
  InvalidateRect(&slider, TRUE);
  // Must come before UpdateHScrollRange, which divides by it. A base step of 20 at zoom 2 becomes
  // 10; m_zoom must not be zero.
  m_hLineStep = m_hLineStepBase / m_zoom;
  UpdateHScrollRange();
  // The view keeps its offset only while it still lies inside the new width.
  const int w = m_trackArea.Width(), content = ZoomedContentWidth();
  // Offsets run from 0 down to the start of the last page. With a page of 1000, content of 2500
  // allows down to -2000, while content of exactly 2000 allows -1000, so no empty page follows.
  m_hScrollPos = std::clamp(m_hScrollPos, LastPageStart(content, w), 0);
  if (m_rows.GetSize() >= 2) {
    CRect r(m_trackArea.left, m_rows[1].rect.top, m_trackArea.right, m_clientRect.bottom);
    InvalidateRect(&r, TRUE);
  }
}

// Both bars are created with an empty rectangle and get their place from LayoutScrollBars. That
// needs the ruler row, so with fewer than two rows they keep zero size until a later layout.
void CTimelineDlg::CreateScrollBars() {
  CSkinScrollbarBase* bars[2] = {&m_vScrollBar, &m_hScrollBar};
  for (CSkinScrollbarBase* bar : bars) {
    bar->m_crThumb = 0x282828;
    bar->m_crArrowBox = 0x646464;
    bar->Create("", WS_CHILD | WS_VISIBLE | WS_GROUP | SS_NOTIFY, CRect(0, 0, 0, 0), this, 0xFFFF);
    bar->m_bNotifyParent = 1;
    bar->m_pBuddy = nullptr;
  }
  LayoutScrollBars(FALSE);
}

// The vertical bar starts one pixel below the ruler, at the right edge of the track area, and
// `full` makes it 12 pixels longer. The horizontal bar lies along the bottom edge.
void CTimelineDlg::LayoutScrollBars(BOOL full) {
  if (m_rows.GetSize() < 2) return;
  const int L = m_trackArea.left, R = m_trackArea.right, B = m_trackArea.bottom;
  const int T = m_rows[1].rect.bottom + 1;
  if (m_vScrollBar.GetSafeHwnd())
    m_vScrollBar.SetWindowPos(nullptr, R, T, 12, (full ? B + 26 : B + 14) - T, SWP_NOZORDER);
  if (m_hScrollBar.GetSafeHwnd()) m_hScrollBar.SetWindowPos(nullptr, L, B, R - L, 12, SWP_NOZORDER);
}

// Offset and thumb are kept separately and have to be reset together, or the bar would show
// another place than the view.
void CTimelineDlg::ResetHScroll() {
  m_hScrollPos = 0;
  m_hScrollBar.m_nPos = 0;
  if (m_hScrollBar.GetSafeHwnd()) m_hScrollBar.UpdateThumbPosition();
  if (m_rows.GetSize() >= 2) {
    CRect r = m_trackArea;
    r.top = m_rows[1].rect.top;
    InvalidateRect(&r, TRUE);
  }
}

// m_hScrollPos is zero or negative, so scrolling right subtracts. Content that fits the page
// leaves nothing to do.
void CTimelineDlg::OnHScroll(UINT code, UINT pos, CScrollBar* bar) {
  const int w = m_trackArea.Width();
  const int content = ZoomedContentWidth();
  if (w <= 0 || content <= w) return;
  int p = m_hScrollPos;
  switch (code) {
    case SB_LINELEFT: p = static_cast<int>(p + m_hLineStep); break;
    case SB_LINERIGHT: p = static_cast<int>(p - m_hLineStep); break;
    case SB_PAGELEFT: p += w; break;
    case SB_PAGERIGHT: p -= w; break;
    case SB_THUMBPOSITION:
    // The thumb position counts line steps: position 50 at a step of 20 gives an offset of -1000.
    case SB_THUMBTRACK: p = static_cast<int>(-static_cast<int>(pos) * m_hLineStep); break;
    case SB_LEFT: p = 0; break;
    case SB_RIGHT: p = LastPageStart(content, w); break;
    default: break;
  }
  m_hScrollPos = std::clamp(p, LastPageStart(content, w), 0);
  if (m_rows.GetSize() >= 2) {
    CRect r(m_trackArea.left, m_rows[1].rect.top, m_trackArea.right, m_trackArea.bottom);
    InvalidateRect(&r, TRUE);
  }
  MovePlayheadLine(m_playheadDragPt.x + m_hScrollPos, m_trackArea.top - 15);
  CWnd::OnHScroll(code, pos, bar);
}

void CTimelineDlg::OnVScroll(UINT code, UINT pos, CScrollBar* bar) {
  if (m_rows.GetSize() < 2) return;
  const int d = m_trackArea.bottom - m_rows[1].rect.bottom;
  const int H = m_rowsHeight;
  // Rows that fit the visible height need no scrolling; when both heights are equal, the clamp
  // below still yields 0.
  if (d <= 0 || H < d) return;
  int p = m_vScrollPos;
  switch (code) {
    case SB_LINEUP: p = static_cast<int>(p + m_vLineStep); break;
    case SB_LINEDOWN: p = static_cast<int>(p - m_vLineStep); break;
    case SB_PAGEUP: p += d; break;
    case SB_PAGEDOWN: p -= d; break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: p = static_cast<int>(-static_cast<int>(pos) * m_vLineStep); break;
    case SB_TOP: p = 0; break;
    case SB_BOTTOM: p = LastPageStart(H, d); break;
    default: break;
  }
  m_vScrollPos = std::clamp(p, LastPageStart(H, d), 0);
  CRect r = m_trackArea;
  // The area from x 0 is repainted because the track headers left of the track area scroll with
  // their rows; the ruler above stays untouched.
  r.left = 0;
  r.top = m_rows[1].rect.bottom;
  InvalidateRect(&r, TRUE);
  CWnd::OnVScroll(code, pos, bar);
}

// Moves the view and the play head to the project's position. A positive lParam also repaints the
// track area and stores the new head point.
LRESULT CTimelineDlg::OnPositionChanged(WPARAM, LPARAM lParam) {
  if (!m_pProjManager || m_rows.GetSize() < 2 || m_duration <= 0) return 1;
  const int64_t p = m_pProjManager->position;
  int x = static_cast<int>(static_cast<double>(static_cast<int64_t>(m_contentWidth) * p) / m_duration);
  x = static_cast<int>(x * m_zoom);
  const int w = m_trackArea.Width();
  if (w <= 0) return 1;
  // Scrolls by whole pages, so the head stays visible without the view sliding along. With x at
  // 2300 and a page of 1000, the offset is -2000 and the head stands 300 pixels into the track
  // area.
  m_hScrollPos = -(x - x % w);
  const int old = m_hScrollBar.m_nPos;
  if (m_contentWidth > 0)
    m_hScrollBar.m_nPos = static_cast<int>(static_cast<double>(x) / m_contentWidth * m_hScrollBar.m_nLimit);
  // The thumb is redrawn only when the position falls on another page of the bar, which saves
  // repaints during small steps.
  if (m_hScrollBar.m_nPage > 0 && old / m_hScrollBar.m_nPage != m_hScrollBar.m_nPos / m_hScrollBar.m_nPage &&
      m_hScrollBar.GetSafeHwnd())
    m_hScrollBar.UpdateThumbPosition();
  const CPoint pt(m_trackArea.left + x % w, m_trackArea.top - 15);
  // During a play-head drag the line already follows the mouse, so just the point is recorded.
  if (m_draggingPlayhead) {
    m_playheadPt = pt;
    return 1;
  }
  if (lParam > 0) {
    CRect r = m_trackArea;
    r.top = m_rows[1].rect.top;
    InvalidateRect(&r, TRUE);
  }
  MovePlayheadLine(pt.x, pt.y);
  ShowPositionTip(pt.x, pt.y);
  if (lParam > 0) m_playheadPt = pt;
  CClientDC dc(this);
  DrawMark(&dc, TRUE);
  DrawMark(&dc, FALSE);
  return 1;
}

// With wParam 0, lParam is the running playback position; with 2, the position, the head and the
// scroll go back to the start. Other values are handed back as the result.
LRESULT CTimelineDlg::OnPlayClock(WPARAM wParam, LPARAM lParam) {
  const int w = m_trackArea.Width();
  if (wParam == 0) {
    if (m_pProjManager) m_pProjManager->position = static_cast<int64_t>(lParam);
    if (m_duration <= 0 || w <= 0) return 1;
    const int64_t u = static_cast<int64_t>(lParam) * m_timelineWidth / m_duration;
    const int x = m_trackArea.left + static_cast<int>(static_cast<int64_t>(u * m_zoom) % w);
    // The head's x is taken within the page, so it jumps back when playback crosses a page end:
    // with a page of 1000, 990 is followed by 1010 % 1000 = 10. That drop is the signal to turn
    // the page.
    if (x < m_playheadPt.x) m_hScrollBar.PageRight();
    MovePlayheadLine(x, m_trackArea.top - 30);
    return 1;
  }
  if (wParam == 2) {
    if (m_pProjManager) m_pProjManager->position = 0;
    MovePlayheadLine(m_trackArea.left, m_trackArea.top - 30);
    ResetHScroll();
    return 1;
  }
  return static_cast<LRESULT>(wParam);
}

LRESULT CTimelineDlg::OnTrackItemsChanged(WPARAM, LPARAM) {
  if (m_curRow < 0 || m_curRow >= m_rows.GetSize() || m_rows.GetSize() < 2) return 0;
  const CRect& row = m_rows[m_curRow].rect;
  // The current row is cut to the space between the ruler and the bottom of the track area, so a
  // half-scrolled row does not cause the ruler to repaint.
  CRect r(m_trackArea.left, std::max<LONG>(m_rows[1].rect.bottom, row.top + m_vScrollPos), m_trackArea.right,
          std::min<LONG>(m_trackArea.bottom, row.bottom + m_vScrollPos));
  InvalidateRect(&r, TRUE);
  return 1;
}

LRESULT CTimelineDlg::OnEffectPageLayout(WPARAM wParam, LPARAM lParam) { return OnTrackItemsChanged(wParam, lParam); }

LRESULT CTimelineDlg::OnMarkerAdded(WPARAM wParam, LPARAM) {
  // m_markerRect is the dot that OnMarkerSelected drew last; invalidating it lets that dot be
  // painted anew.
  if (!m_markerRect.IsRectEmpty()) InvalidateRect(&m_markerRect, TRUE);
  CClientDC dc(this);
  DrawMarkerDot(&dc, static_cast<int>(wParam));
  return 1;
}

LRESULT CTimelineDlg::OnMarkerSelected(WPARAM wParam, LPARAM) {
  if (!m_markerRect.IsRectEmpty()) InvalidateRect(&m_markerRect, TRUE);
  CClientDC dc(this);
  const CRect dot = DrawMarkerDot(&dc, static_cast<int>(wParam));
  // An empty rectangle is not stored, so the last dot drawn stays known for later repaints.
  if (!dot.IsRectEmpty()) m_markerRect = dot;
  return 1;
}

LRESULT CTimelineDlg::OnMarkerListChanged(WPARAM, LPARAM) {
  if (!m_markerRect.IsRectEmpty()) InvalidateRect(&m_markerRect, TRUE);
  return 1;
}

LRESULT CTimelineDlg::OnMarkerNoOp(WPARAM, LPARAM) { return 1; }

// Turns a client x back into a time by undoing scroll and zoom. With the track area at 100, x 400,
// scroll -1000, zoom 2, width 2400 and duration 120000, 1300 / 2 / 2400 * 120000 gives 32500 ms.
// The last two characters of the formatted text are dropped.
CString CTimelineDlg::PositionTipText(int x) {
  int64_t t = 0;
  if (m_zoom > 0 && m_timelineWidth > 0)
    t = static_cast<int64_t>((x - m_trackArea.left - m_hScrollPos) / m_zoom / static_cast<double>(m_timelineWidth) *
                             static_cast<double>(m_duration));
  CString text = CDateTimeManager::FormatSeconds(t / 1000.0);
  if (text.GetLength() >= 2) text = text.Left(text.GetLength() - 2);
  return text;
}

void CTimelineDlg::ShowPositionTip(int x, int) {
  // The tip is a window of its own placed by screen coordinates: while the timeline is not on the
  // screen yet (the main window still being laid out at start-up) it would be left behind where
  // the timeline stood then, over whatever shows there later.
  if (m_rows.GetSize() < 2 || !m_hWnd || !IsWindowVisible()) return;
  CRect r = m_rows[1].rect;
  ClientToScreen(&r);
  r.top = r.top + r.Height() / 2 + 5;
  r.bottom -= 2;
  CPoint left(x, 0);
  ClientToScreen(&left);
  CPoint edge(m_trackArea.right, 0);
  ClientToScreen(&edge);
  r.left = left.x;
  r.right = r.left + 70;
  // The tip is 70 pixels wide and is pushed left at the track area's right edge: with the edge at
  // 1000 and the pointer at 960, it covers 930 to 1000.
  if (r.right > edge.x) {
    r.right = edge.x;
    r.left = r.right - 70;
  }
  m_posTipX = x;
  m_posTip.Show(this, r, PositionTipText(x));
}

// m_posTipX is a client coordinate, so showing the tip again works out its screen place from where
// the window stands now.
LRESULT CTimelineDlg::OnPositionTipFollow(WPARAM, LPARAM) {
  m_posTip.FollowTaken();
  if (m_posTip.m_shown) ShowPositionTip(m_posTipX, 0);
  return 1;
}

void CTimelineDlg::OnTimer(UINT_PTR id) {
  if (id == TIMER_HOVER_TRACK) {
    // The cursor is asked for directly, because a pointer outside the window sends no mouse moves
    // here.
    CPoint p;
    ::GetCursorPos(&p);
    ScreenToClient(&p);
    const CPoint previous = m_hoverPt;
    m_hoverPt = p;
    bool wasOver = false;
    for (INT_PTR i = 1; i < m_toolButtons.GetSize(); ++i) {
      const CRect& b = m_toolButtons[i];
      if (b.PtInRect(previous) != b.PtInRect(p)) InvalidateRect(&b, TRUE);
      if (b.PtInRect(previous)) wasOver = true;
    }
    const CRect cell = RulerHeaderCell();
    if (cell.PtInRect(previous) != cell.PtInRect(p)) InvalidateRect(&cell, TRUE);
    if (cell.PtInRect(previous)) wasOver = true;
    // The test looks at the previous point, so the tick that sees the pointer leave repaints the
    // button, and the next one stops the timer and hides the tip. Setting m_hoverTimer to -1 lets
    // TrackHover start it again.
    if (!wasOver && MarkerAtPoint(p.x, p.y) < 0) {
      KillTimer(TIMER_HOVER_TRACK);
      m_hoverTimer = -1;
      if (CQorEditorApp* app = dynamic_cast<CQorEditorApp*>(AfxGetApp())) app->m_dlgHelpTip.HideTip();
    }
  } else if (id == TIMER_RULER_GUIDE) {
    CPoint p;
    ::GetCursorPos(&p);
    ScreenToClient(&p);
    if (!m_trackArea.PtInRect(p) && m_rows.GetSize() >= 2) {
      KillTimer(TIMER_RULER_GUIDE);
      m_playheadTimer = -1;
      // Removes the guide by inverting it once more, with the same ends DragPlayheadLine used. A
      // guide on the play head's column was not drawn and must not be inverted.
      if (m_playheadDragPt != CPoint(0, 0) && m_playheadDragPt.x != m_playheadPt.x) {
        CClientDC dc(this);
        HGDIOBJ oldPen = dc.SelectObject(m_playheadDragPen);
        const int oldRop = dc.SetROP2(R2_NOT);
        const int x = std::clamp<int>(m_playheadDragPt.x, m_trackArea.left, m_trackArea.right);
        dc.MoveTo(x, m_rows[1].rect.bottom + 1);
        dc.LineTo(x, m_trackArea.bottom - 2);
        dc.SetROP2(oldRop);
        dc.SelectObject(oldPen);
        m_playheadDragPt = CPoint(0, 0);
      }
    }
  } else if (id == TIMER_DRAG_START) {
    // Runs once per press. A button still down makes it a drag; a button already released was a
    // click, so a resize prepared by CheckDragStart is dropped as well.
    if (m_lButtonDown) {
      m_moving = TRUE;
    } else {
      m_moving = FALSE;
      m_resizing = FALSE;
    }
    KillTimer(TIMER_DRAG_START);
    m_dragTimer = -1;
  }
  CDialog::OnTimer(id);
}

void CTimelineDlg::OnDrawItem(int id, LPDRAWITEMSTRUCT dis) {
  if (CQorEditorApp* app = dynamic_cast<CQorEditorApp*>(AfxGetApp())) app->DrawSkinMenuItem(id, dis);
  CDialog::OnDrawItem(id, dis);
}

void CTimelineDlg::OnMeasureItem(int id, LPMEASUREITEMSTRUCT mis) {
  if (CQorEditorApp* app = dynamic_cast<CQorEditorApp*>(AfxGetApp())) app->MeasureSkinMenuItem(id, mis);
  CDialog::OnMeasureItem(id, mis);
}
