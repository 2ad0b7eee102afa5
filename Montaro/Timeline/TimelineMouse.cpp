// The timeline window's left-button and mouse-move handling: hit tests, selection into the project
// manager's current indices, play-head and mark drags, the move, copy and resize drags with their
// inverted frame, and the hover feedback.
#include <algorithm>

#include "Montaro/App/QorEditor.h"
#include "Montaro/Timeline/TimelineDlg.h"
#include "ReUse/GdiDrawing.h"
#include "ReUse/HulTimeline/QorProjManager.h"

namespace {

// The cast gives null when the running application object is of another class, so TrackHover tests
// the pointer before it touches the help tip.
CQorEditorApp* EditorApp() { return dynamic_cast<CQorEditorApp*>(AfxGetApp()); }

void InflateAll(CRect* r, int d) { r->InflateRect(d, d, d, d); }

}  // namespace

// Row rectangles are stored without the scroll, and m_vScrollPos is zero or negative. A row stored
// at 300 to 340 with a scroll of -100 is therefore hit from 200 up to, but not including, 240. The
// lowest matching index wins; -1 means no row.
int CTimelineDlg::RowAtPoint(int x, int y) {
  const CPoint p(x, y);
  for (INT_PTR i = 0; i < m_rows.GetSize(); ++i) {
    CRect r = m_rows[i].rect;
    r.OffsetRect(0, m_vScrollPos);
    if (r.PtInRect(p)) return static_cast<int>(i);
  }
  return -1;
}

// Returns an index into the list that belongs to the row's kind: clips for video and audio, item
// bars for the other handled kinds. With mode 6 a video row answers with an effect entry first and
// falls back to a clip, and the number alone does not tell which it was. `out` may be null and is
// written only on a hit.
int CTimelineDlg::HitTestItem(int row, int x, int y, CRect* out, int mode) {
  if (row < 2 || row >= m_rows.GetSize() || !m_pProjManager) return -1;
  TrackRecord* track = RowTrack(row);
  if (!track) return -1;
  const CPoint p(x, y);
  const TimelineRowRecord& rec = m_rows[row];
  const int rulerBottom = m_rows[1].rect.bottom;
  // Cuts a clip down to the visible track area below the ruler, so the part scrolled under the
  // ruler cannot be hit. A clip wholly outside ends up with its left beyond its right, or its top
  // beyond its bottom, and PtInRect finds no point in such a rectangle.
  auto limited = [&](CRect rc) {
    rc.top = std::max<LONG>(rc.top, rulerBottom + 1);
    rc.left = std::max<LONG>(rc.left, m_trackArea.left);
    rc.right = std::min<LONG>(rc.right, m_trackArea.right);
    rc.bottom = std::min<LONG>(rc.bottom, m_trackArea.bottom);
    return rc;
  };
  switch (rec.kind) {
    case kTrackVideo: {
      if (mode == 6) {
        const int bar = EffectBarAt(row, x, y, out);
        if (bar >= 0) return bar;
      }
      // The loop runs on after a match, so of overlapping video clips the one with the highest
      // index is reported. The audio branch below stops at the first.
      int found = -1;
      for (int j = 0; j < track->clipCount(); ++j) {
        const CRect rc = limited(GetClipRect(&rec, &track->clips[static_cast<size_t>(j)]));
        if (rc.PtInRect(p)) {
          found = j;
          if (out) *out = rc;
        }
      }
      return found;
    }
    case kTrackAudio:
      for (int j = 0; j < track->clipCount(); ++j) {
        const CRect rc = limited(GetClipRect(&rec, &track->clips[static_cast<size_t>(j)]));
        if (rc.PtInRect(p)) {
          if (out) *out = rc;
          return j;
        }
      }
      return -1;
    case kTrackText:
    case kTrackCallout:
    case kTrackCursor:
    case kTrackSurvey: {
      if (rec.kind == kTrackCallout && m_pProjManager->calloutList.IsEmpty() && track->clipCount() > 0) return -1;
      CArray<CRect> bars;
      BuildItemBars(rec.kind, &rec, &bars);
      for (INT_PTR i = 0; i < bars.GetSize(); ++i) {
        CRect r = bars[i];
        // The bars come from BuildItemBars without the vertical scroll, so it is added here; the
        // clip rectangles above are compared with the point without such a shift.
        r.OffsetRect(0, m_vScrollPos);
        if (r.PtInRect(p)) {
          if (out) *out = r;
          return static_cast<int>(i);
        }
      }
      return -1;
    }
    default: return -1;
  }
}

// Effect bars occupy the lowest 15 pixels of a row. With a row bottom of 200 and a vertical scroll
// of -40, a bar covers 145 up to 160. An effect list index outside the project's lists means the
// track has no effects to hit.
int CTimelineDlg::EffectBarAt(int row, int x, int y, CRect* out) {
  TrackRecord* track = RowTrack(row);
  if (!track || row >= m_rows.GetSize()) return -1;
  const int list = track->effectListIndex;
  if (list < 0 || list >= m_pProjManager->effectLists.GetSize()) return -1;
  const EffectList& effects = m_pProjManager->effectLists[list];
  const CRect& r = m_rows[row].rect;
  for (int k = 0; k < effects.count(); ++k) {
    const EffectEntry& e = effects.entries[static_cast<size_t>(k)];
    CRect bar;
    bar.left = TimeToX(e.start) + m_hScrollPos;
    bar.right = std::min<LONG>(bar.left + SpanWidth(e.duration), m_trackArea.right);
    bar.top = r.bottom - 15 + m_vScrollPos;
    bar.bottom = r.bottom + m_vScrollPos;
    if (bar.PtInRect(CPoint(x, y))) {
      if (out) *out = bar;
      return k;
    }
  }
  return -1;
}

// Records what lies under a press in m_hitRow, m_hitItem, m_hitEffect and m_hitRect.
// CheckDragStart later decides from these whether a drag may begin, and DrawDragFrame takes the
// moving frame from m_hitRect.
void CTimelineDlg::HitTestAtPoint(int x, int y) {
  m_hitRow = RowAtPoint(x, y);
  // Rows 0 and 1 are not track rows, so there is no item to look for. The item and effect fields
  // keep the -1 that FinishDrag gave them at the last release.
  if (m_hitRow <= 1) return;
  TrackRecord* track = RowTrack(m_hitRow);
  if (!track) {
    m_hitItem = -1;
    return;
  }
  // An effect bar of a video row goes to m_hitEffect, a clip to m_hitItem, so that the drop
  // and stretch code never takes a clip's index for an effect entry's.
  m_hitEffect = -1;
  m_hitItem = -1;
  if (track->kind == kTrackVideo) {
    m_hitEffect = EffectBarAt(m_hitRow, x, y, &m_hitRect);
    if (m_hitEffect >= 0) return;
  }
  m_hitItem = HitTestItem(m_hitRow, x, y, &m_hitRect, 0);
}

int CTimelineDlg::BoxAtPoint(int row, int x, int y) {
  (void)x;
  (void)y;
  // Rows keep no clip boxes, so no box is ever under a point.
  if (row < 2 || row >= m_rows.GetSize()) return -1;
  return -1;
}

// DrawMarkerDot is called for the rectangle it returns, with no device context to paint on, so the
// hit test and the painting share one geometry. Where dots overlap, the lowest index wins.
int CTimelineDlg::MarkerAtPoint(int x, int y) {
  if (!m_pProjManager) return -1;
  for (INT_PTR i = 0; i < m_pProjManager->markerList.GetSize(); ++i)
    if (DrawMarkerDot(nullptr, static_cast<int>(i)).PtInRect(CPoint(x, y))) return static_cast<int>(i);
  return -1;
}

BOOL CTimelineDlg::SelectMarkerAt(int x, int y) {
  const int i = MarkerAtPoint(x, y);
  if (i < 0) return FALSE;
  // The index is stored before the broadcasts, so a receiver that reads currentMarker while
  // handling them finds the new marker.
  m_pProjManager->currentMarker = i;
  m_pProjManager->BroadcastMessage(UM_SHOW_TASK_PAGE, 0, 2);
  m_pProjManager->BroadcastMessage(UM_MARKER_SELECTED, static_cast<WPARAM>(i), 0);
  return TRUE;
}

// The point (-1, -1) stands for no mark; a negative time, as ClearMarkedSpan leaves it, leads
// there. The product is formed in 64 bits because width times milliseconds soon exceeds an int.
// With a content width of 1200 and a duration of 120000, time 30000 lies 300 pixels right of the
// track area's left edge.
CPoint CTimelineDlg::MarkPointFromTime(BOOL start) {
  const int64_t time = start ? m_marks.startTime : m_marks.endTime;
  if (!m_pProjManager || !m_pProjManager->GetCurrentClip() || time < 0 || m_duration <= 0) return CPoint(-1, -1);
  return CPoint(m_trackArea.left + static_cast<int>(static_cast<int64_t>(m_contentWidth) * time / m_duration),
                m_trackArea.top + 2);
}

// Stores the press for the later steps: the toolbar button for OnLButtonUp, the point for the
// frame offset in DrawDragFrame. The play head is tested first, then the start mark, then the end
// mark, so where their handles overlap the earlier one takes the drag.
void CTimelineDlg::OnLButtonDown(UINT flags, CPoint point) {
  m_lButtonDown = TRUE;
  m_downPt = point;
  m_pressedToolButton = ToolButtonAt(point.x, point.y);
  HitTestAtPoint(point.x, point.y);
  m_downTime = XToTime(point.x);
  if (m_headRect.PtInRect(point)) {
    m_draggingPlayhead = TRUE;
  } else if (m_startMarkRect.PtInRect(point)) {
    m_draggingStartMark = TRUE;
    m_startMarkGrabbed = TRUE;
  } else if (m_endMarkRect.PtInRect(point)) {
    m_draggingEndMark = TRUE;
    m_endMarkGrabbed = TRUE;
  } else {
    // A press on a marker ends here: the track selection stays as it is and the base class handler
    // is not called.
    if (m_pProjManager && SelectMarkerAt(point.x, point.y)) return;
    SelectAtPoint(&point);
  }
  CDialog::OnLButtonDown(flags, point);
}

// The track row (2 and on) whose header or track area holds the point; -1 for none.
int CTimelineDlg::TrackRowAt(CPoint p) {
  for (INT_PTR i = 2; i < m_rows.GetSize(); ++i) {
    const CRect r = ShiftedRow(static_cast<int>(i));
    const CRect header(m_headerRect.left, r.top, m_trackArea.left, r.bottom);
    const CRect area(m_trackArea.left, r.top, m_trackArea.right, r.bottom);
    if (header.PtInRect(p) || area.PtInRect(p)) return static_cast<int>(i);
  }
  return -1;
}

void CTimelineDlg::InvalidateRowHeader(int row) {
  const CRect r = ShiftedRow(row);
  CRect header(m_headerRect.left, r.top, m_trackArea.left, r.bottom);
  InvalidateRect(&header, TRUE);
}

// The bar of the video track's effects under the point, selected; -1 for none.
int CTimelineDlg::SelectEffectBarAt(const TimelineRowRecord& row, const TrackRecord* track, CPoint p) {
  const int list = track->effectListIndex;
  // Effects belong to video rows, and a list index outside effectLists means none, so both cases
  // leave before the list is read.
  if (row.kind != kTrackVideo || list < 0 || list >= m_pProjManager->effectLists.GetSize()) return -1;
  const EffectList& effects = m_pProjManager->effectLists[list];
  for (int k = 0; k < effects.count(); ++k) {
    CRect bar = EffectBarRect(row, effects.entries[static_cast<size_t>(k)]);
    if (bar.PtInRect(p)) {
      m_effectSelected = TRUE;
      InvalidateRect(&bar, TRUE);
      m_selRect = bar;
      return k;
    }
  }
  return -1;
}

void CTimelineDlg::ClearMarkedSpan() {
  // An empty rectangle means no span is shown. Otherwise it is invalidated before it is emptied,
  // since afterwards the area to repaint would be lost.
  if (m_marks.rect.IsRectEmpty()) return;
  InvalidateRect(&m_marks.rect, TRUE);
  m_marks.rect.SetRectEmpty();
  m_marks.row = m_marks.clip = -1;
  m_marks.startTime = m_marks.endTime = -1;
}

// The transition arrow (of a video clip) or else the clip under the point, selected.
void CTimelineDlg::SelectClipAt(const TimelineRowRecord& row, TrackRecord* track, CPoint p, int* clipHit,
                                int* transitionHit) {
  m_transitionRect.SetRectEmpty();
  // The first match ends the search. A clip's transition arrow is tested before its body, so an
  // arrow lying on its own clip can still be picked, but the body of an earlier clip goes before a
  // later clip's arrow. Neither output is written without a hit, so the caller must preset both to
  // -1.
  for (int j = 0; j < track->clipCount(); ++j) {
    ClipRecord* clip = &track->clips[static_cast<size_t>(j)];
    const CRect rc = GetClipRect(&row, clip);
    if (row.kind == kTrackVideo && clip->transition) {
      CRect arrow = TransitionArrowRect(rc, clip);
      if (arrow.PtInRect(p)) {
        InvalidateRect(&m_transitionRect, TRUE);
        m_transitionRect = arrow;
        *transitionHit = j;
        InvalidateRect(&arrow, TRUE);
        m_selRect = arrow;
        return;
      }
    }
    if (rc.PtInRect(p)) {
      // Both indices are set before MarkCurrentClip, which works on the current clip.
      m_pProjManager->currentClip = j;
      m_curClip = j;
      *clipHit = j;
      CRect r = rc;
      InvalidateRect(&r, TRUE);
      m_selRect = rc;
      MarkCurrentClip();
      return;
    }
  }
}

// The item bar of a kind (captions, callouts, cursor items, survey items) under the point,
// selected; where bars overlap the first wins, or the last with `lastWins`. -1 for none.
int CTimelineDlg::SelectItemBarAt(int kind, const TimelineRowRecord& row, CPoint p, bool lastWins) {
  CArray<CRect> bars;
  BuildItemBars(kind, &row, &bars);
  int hit = -1;
  for (INT_PTR i = 0; i < bars.GetSize(); ++i) {
    CRect r = bars[i];
    r.OffsetRect(0, m_vScrollPos);
    if (r.PtInRect(p)) {
      hit = static_cast<int>(i);
      if (!lastWins) break;
    }
  }
  if (hit >= 0) {
    CRect r = bars[hit];
    r.OffsetRect(0, m_vScrollPos);
    InvalidateRect(&r, TRUE);
    m_selRect = r;
  }
  return hit;
}

// Turns a press into the project manager's current indices. The row is settled first, because
// GetCurrentTrack depends on currentTrack; then effects, clips with their transitions, and item
// bars are tried in that order. A press outside the track rows leaves the current row and indices
// unchanged.
void CTimelineDlg::SelectAtPoint(CPoint* point) {
  if (!m_pProjManager || m_rows.GetSize() < 2) return;
  const CPoint p = *point;
  if (!m_selRect.IsRectEmpty()) {
    CRect r = m_selRect;
    InflateAll(&r, 5);
    InvalidateRect(&r, TRUE);
  }
  const int hitRow = TrackRowAt(p);
  const int oldRow = m_curRow;
  if (oldRow >= 2 && oldRow < m_rows.GetSize() && oldRow != hitRow) InvalidateRowHeader(oldRow);
  if (hitRow < 0) return;
  m_curRow = hitRow;
  // The first two rows are not tracks, so row 2 is track 0 and row 5 is track 3.
  m_pProjManager->currentTrack = hitRow - 2;
  InvalidateRowHeader(hitRow);
  // The notice goes out after currentTrack is set and only on a change of row, so repeated presses
  // within one track do not announce it again.
  if (m_curRow != oldRow) m_pProjManager->NotifyTrackChanged();

  m_effectSelected = FALSE;
  TrackRecord* track = m_pProjManager->GetCurrentTrack();
  if (!track) return;
  const TimelineRowRecord& row = m_rows[m_curRow];
  int clipHit = -1, transitionHit = -1, captionHit = -1, calloutHit = -1, cursorHit = -1, surveyHit = -1;
  const int effectHit = SelectEffectBarAt(row, track, p);
  ClearMarkedSpan();
  if (effectHit < 0) SelectClipAt(row, track, p, &clipHit, &transitionHit);
  // Over no effect, clip or transition: the first kind of item bar under the point.
  if (effectHit < 0 && clipHit < 0 && transitionHit < 0) {
    captionHit = SelectItemBarAt(kTrackText, row, p, false);
    if (captionHit < 0) calloutHit = SelectItemBarAt(kTrackCallout, row, p, false);
    if (captionHit < 0 && calloutHit < 0) cursorHit = SelectItemBarAt(kTrackCursor, row, p, true);
    if (captionHit < 0 && calloutHit < 0 && cursorHit < 0) surveyHit = SelectItemBarAt(kTrackSurvey, row, p, false);
  }
  // The indices are written together, and those without a hit become -1. As a later kind is tried
  // only when the earlier ones failed, at most one of them is non-negative, and no selection from
  // an earlier press survives beside the new one.
  m_pProjManager->currentClip = clipHit;
  m_curClip = clipHit;
  m_pProjManager->SelectedTransition() = transitionHit;
  m_pProjManager->CurrentEffectEntry() = effectHit;
  m_pProjManager->CurrentCaption() = captionHit;
  m_pProjManager->CurrentCallout() = calloutHit;
  m_pProjManager->CurrentCursorItem() = cursorHit;
  m_pProjManager->currentSurveyItem = surveyHit;
}

// Moves at or beyond the right edge of the track area are ignored, for drags too. CheckDragStart
// must come before DrawDragFrame, which reads the flags it sets.
void CTimelineDlg::OnMouseMove(UINT flags, CPoint point) {
  if (point.x >= m_trackArea.right) return;
  TrackHover(point.x, point.y);
  DragPlayheadLine(point.x, point.y);
  CheckDragStart(point.x, point.y);
  DrawDragFrame(point.x);
  // While the button is held the cursor stays as it is; the choice of shape below is for a free
  // pointer.
  if (m_lButtonDown) return;
  if (m_selRect.PtInRect(point)) {
    if (m_selHasHandle && HandleSquare(m_selRect).PtInRect(point))
      ::SetCursor(m_cursorSizeWE);
    else
      ::SetCursor(m_cursorMove);
  } else {
    ::SetCursor(m_cursorArrow);
  }
  CDialog::OnMouseMove(flags, point);
}

void CTimelineDlg::TrackHover(int x, int y) {
  const CPoint previous = m_hoverPt;
  m_hoverPt = CPoint(x, y);
  CQorEditorApp* app = EditorApp();
  // A negative m_hoverTimer means no timer runs. The timer is needed because mouse moves stop
  // arriving once the pointer has left the window; OnTimer then polls the cursor, takes the
  // highlight off and hides the tip.
  auto armTimer = [&] {
    if (m_hoverTimer < 0) m_hoverTimer = static_cast<int>(SetTimer(TIMER_HOVER_TRACK, 80, nullptr));
  };
  for (INT_PTR i = 1; i < m_toolButtons.GetSize(); ++i) {
    const CRect& b = m_toolButtons[i];
    const bool inside = b.PtInRect(m_hoverPt), wasInside = b.PtInRect(previous);
    if (inside) armTimer();
    // Repaint and tip are tied to crossing the button's edge, so moving about inside it neither
    // flickers nor restarts the tip.
    if (inside != wasInside) {
      InvalidateRect(&b, TRUE);
      if (inside && app && app->m_dlgHelpTip.GetSafeHwnd() && i < m_toolTips.GetSize()) {
        CPoint at(b.left, b.bottom + 1);
        ClientToScreen(&at);
        app->m_dlgHelpTip.SetTipText(m_toolTips[i]);
        app->m_dlgHelpTip.ShowTipAt(at.x, at.y, 2000, this);
      }
    }
  }
  const CRect cell = RulerHeaderCell();
  const bool inCell = cell.PtInRect(m_hoverPt), wasInCell = cell.PtInRect(previous);
  if (inCell) armTimer();
  if (inCell != wasInCell) InvalidateRect(&cell, TRUE);
  const int marker = MarkerAtPoint(x, y);
  if (marker >= 0 && m_rows.GetSize() >= 2) {
    if (app && app->m_dlgHelpTip.GetSafeHwnd()) {
      CPoint at(x, m_rows[1].rect.bottom);
      ClientToScreen(&at);
      app->m_dlgHelpTip.SetTipText(m_pProjManager->markerList[marker].name);
      app->m_dlgHelpTip.ShowTipAt(at.x, at.y, 2000, this);
    }
    armTimer();
  }
}

// Has two modes. During a drag of the play head or a mark it moves the real play-head line, held
// within the track area. Otherwise it shows a guide line under a pointer on the ruler, and
// m_playheadDragPt equal to (0, 0) means that no guide is on the screen.
void CTimelineDlg::DragPlayheadLine(int x, int y) {
  if (m_rows.GetSize() < 2) return;
  if (m_draggingPlayhead || m_draggingStartMark || m_draggingEndMark) {
    if (m_clientRect.PtInRect(CPoint(x, y))) {
      m_playheadDragPt = CPoint(std::clamp<int>(x, m_trackArea.left, m_trackArea.right), y);
      MovePlayheadLine(m_playheadDragPt.x, m_playheadDragPt.y);
      ShowPositionTip(x, y);
    }
    return;
  }
  const int top = m_rows[1].rect.bottom + 1, bottom = m_trackArea.bottom - 2;
  CClientDC dc(this);
  HGDIOBJ oldPen = dc.SelectObject(m_playheadDragPen);
  // R2_NOT inverts the pixels, so drawing the same line a second time removes it. The old guide
  // must be erased with the same x and ends before a new one is drawn.
  const int oldRop = dc.SetROP2(R2_NOT);
  if (m_playheadDragPt != CPoint(0, 0) && m_playheadDragPt.x != m_playheadPt.x) {
    dc.MoveTo(m_playheadDragPt.x, top);
    dc.LineTo(m_playheadDragPt.x, bottom);
    m_playheadDragPt = CPoint(0, 0);
  }
  if (m_rows[1].rect.PtInRect(CPoint(x, y)) && !m_lButtonDown) {
    const int lx = std::clamp<int>(x, m_trackArea.left, m_trackArea.right);
    // On the play head's own column no guide is drawn, as the inversion would disturb the head's
    // line; the erase above skips that column for the same reason.
    if (x != m_playheadPt.x) {
      dc.MoveTo(lx, top);
      dc.LineTo(lx, bottom);
      if (m_playheadTimer < 0) m_playheadTimer = static_cast<int>(SetTimer(TIMER_RULER_GUIDE, 100, nullptr));
    }
    m_playheadDragPt = CPoint(lx, y);
    ShowPositionTip(x, y);
  }
  dc.SetROP2(oldRop);
  dc.SelectObject(oldPen);
}

// A drag begins in two steps. The first move after a press on an item starts a 150 ms timer, and
// OnTimer sets m_moving if the button is still down then, so a quick click with a slight tremor
// moves nothing. With the right button held instead, copying starts at once.
void CTimelineDlg::CheckDragStart(int x, int y) {
  const CPoint p(x, y);
  if (m_lButtonDown && !m_moving && (m_hitItem >= 0 || m_hitEffect >= 0) && m_hitRow >= 2 && m_dragTimer < 0) {
    if (HandleSquare(m_hitRect).PtInRect(p)) m_resizing = TRUE;
    if (m_hitRect.PtInRect(p)) {
      m_dragFrame.SetRectEmpty();
      m_dragTimer = static_cast<int>(SetTimer(TIMER_DRAG_START, 150, nullptr));
    }
  } else if (!m_lButtonDown && m_rButtonDown) {
    m_copying = TRUE;
  }
}

// Raster operation R2_NOTXORPEN restores the pixels when the same outline is drawn twice. The
// previous frame is therefore drawn again to erase it, then the new one is drawn and kept in
// m_dragFrame for the next call or for FinishDrag.
void CTimelineDlg::DrawDragFrame(int x) {
  if (!m_moving && !m_copying && !m_resizing) return;
  CClientDC dc(this);
  dc.IntersectClipRect(&m_trackArea);
  const int oldRop = dc.SetROP2(R2_NOTXORPEN);
  HPEN pen = ::CreatePen(PS_DASH, 2, 0xFF0000);
  HGDIOBJ oldPen = dc.SelectObject(pen);
  if (!m_dragFrame.IsRectEmpty()) {
    CRect old = m_dragFrame;
    CGdiDrawing::DrawRectOutline(&dc, &old);
  }
  CRect frame;
  if (m_resizing) {
    // Resizing moves just the right edge to the pointer. A move shifts the whole item sideways:
    // pressed at 300 on an item from 250 to 350, a pointer at 340 gives a frame from 290 to 390.
    frame = m_selRect;
    frame.right = x;
  } else {
    frame = m_hitRect;
    frame.OffsetRect(x - m_downPt.x, 0);
  }
  CGdiDrawing::DrawRectOutline(&dc, &frame);
  m_dragFrame = frame;
  // The pen has to leave the device context before it is deleted, since GDI does not delete a
  // selected object properly.
  dc.SelectObject(oldPen);
  ::DeleteObject(pen);
  dc.SetROP2(oldRop);
}

// Runs at each left-button release but changes the position only for a point on the ruler or at
// the end of a play-head drag. The x is clamped first, so a head dropped beside the track area
// lands at its edge.
void CTimelineDlg::OnRulerClick(int x, int y) {
  if (!m_pProjManager || m_rows.GetSize() < 2) return;
  const CPoint p(x, y);
  if (!m_clientRect.PtInRect(p)) return;
  const int lx = std::clamp<int>(x, m_trackArea.left, m_trackArea.right);
  if (m_rows[1].rect.PtInRect(p) || m_draggingPlayhead) {
    int64_t position = XToTime(lx);
    const int64_t duration = m_pProjManager->GetDuration();
    // A point past the end becomes one unit beyond the duration: with a duration of 60000, a click
    // at 70000 gives 60001.
    if (position > duration) position = duration + 1;
    if (position != m_pProjManager->position) {
      m_pProjManager->position = position;
      m_pProjManager->NotifyPositionChanged();
    }
  }
  ShowPositionTip(lx, y);
}

void CTimelineDlg::FinishDrag(int x, int y) {
  if (m_moving || m_copying || m_resizing) {
    if (!m_dragFrame.IsRectEmpty()) {
      {
        // The frame is drawn once more to erase it, so pen, raster operation and clipping must
        // match DrawDragFrame. The inner block releases the device context before the drop code
        // changes the tracks.
        CClientDC dc(this);
        dc.IntersectClipRect(&m_trackArea);
        const int oldRop = dc.SetROP2(R2_NOTXORPEN);
        HPEN pen = ::CreatePen(PS_DASH, 2, 0xFF0000);
        HGDIOBJ oldPen = dc.SelectObject(pen);
        CRect old = m_dragFrame;
        CGdiDrawing::DrawRectOutline(&dc, &old);
        dc.SelectObject(oldPen);
        ::DeleteObject(pen);
        dc.SetROP2(oldRop);
      }
      if (m_moving && m_resizing) {
        m_clipRow = m_curRow;
        m_clipClip = m_curClip;
        DragItemEdge(x, m_playheadPt.y, m_clipRow);
        MarkCurrentClip();
        if (m_pProjManager) m_pProjManager->NotifyPositionChanged();
      } else {
        // Copy and move share this path; m_pasteRange tells them apart. DragItemMove gets the
        // first chance, and DropDraggedClip runs if it reports that it did not handle the drop.
        m_pasteRange = m_copying ? 1 : 0;
        m_clipRow = m_curRow;
        m_clipClip = m_curClip;
        if (!DragItemMove(x, y, m_clipRow)) DropDraggedClip(x, y);
      }
      // Pushed after the edit, once per drag that had drawn a frame; a plain click has no frame
      // and adds no undo step.
      if (m_pProjManager) m_pProjManager->PushUndo();
    }
  }
  // The reset also runs when nothing was dragged, so the next press starts without old flags or
  // hits.
  m_moving = m_resizing = m_copying = FALSE;
  m_dragFrame.SetRectEmpty();
  m_hitRect.SetRectEmpty();
  m_hitRow = m_hitItem = -1;
  m_hitEffect = -1;  // an effect hit must not outlive its press
  m_downTime = 0;
}

void CTimelineDlg::OnLButtonUp(UINT flags, CPoint point) {
  m_lButtonDown = FALSE;
  // A toolbar button runs for a press and a release on it, never for a drag that ends over it.
  const int pressed = m_pressedToolButton;
  m_pressedToolButton = -1;
  if (pressed >= 0 && ToolButtonAt(point.x, point.y) == pressed && !m_moving && !m_copying && !m_resizing)
    OnToolbarClick(point.x, point.y);
  // OnRulerClick reads m_draggingPlayhead and the toolbar test above reads the move, copy and
  // resize flags, so FinishDrag and the clearing of the drag flags must stay after them.
  OnRulerClick(point.x, point.y);
  FinishDrag(point.x, point.y);
  ::SetCursor(m_cursorArrow);
  m_draggingStartMark = m_draggingPlayhead = m_draggingEndMark = FALSE;
  CDialog::OnLButtonUp(flags, point);
}
