// The timeline's own toolbar and zoom slider, the start and end marks of a time range, the edit
// clipboard, and what a finished drag does: move or copy a clip, paste a range, place the single
// clip of a track freely, and move or stretch annotation items and effect bars.
#include <algorithm>

#include "Montaro/App/QorEditor.h"
#include "Montaro/Timeline/TimelineDlg.h"
#include "ReUse/GdiDrawing.h"
#include "ReUse/GdiplusDrawing.h"
#include "ReUse/HulTimeline/QorProjManager.h"

namespace {

// The PNG resources of the toolbar buttons 1 to 13 (button 0 is the ruler row's header cell).
constexpr UINT kButtonImages[14] = {0, 299, 304, 303, 302, 340, 341, 343, 310, 307, 305, 301, 312, 311};

}  // namespace

// Each old image is deleted before its slot is filled again, so a repeated call leaks nothing. A
// resource that fails to load leaves its slot null, which DrawToolButtonImage takes as nothing to
// draw.
void CTimelineDlg::LoadToolbarImages() {
  for (int i = 1; i < 14; ++i) {
    delete m_toolImages[i];
    m_toolImages[i] = nullptr;
    Gdiplus::Bitmap* image = nullptr;
    if (CGdiplusDrawing::LoadImageFromResource(kButtonImages[i], "png", &image)) m_toolImages[i] = image;
  }
}

// Places 14 square buttons from left to right and the zoom slider between buttons 12 and 13. In a
// row 40 pixels high the side is 40 - 12 = 28: button 0 covers x 6 to 34, the next place would be
// 40, and the group gap after button 0 moves button 1 to 46.
void CTimelineDlg::LayoutToolbar(CRect row) {
  m_toolButtons.RemoveAll();
  const int g = 3;
  const int h = row.Height() - 4 * g;
  int x = 2 * g;
  // Button 0 gets a rectangle too, so that an index in m_toolButtons equals the button number,
  // though drawing and hit testing start at 1.
  for (int i = 0; i < 14; ++i) {
    m_toolButtons.Add(CRect(x, row.top + g, x + h, row.top + g + h));
    x += h + 2 * g;
    if (i == 0 || i == 5 || i == 7 || i == 9 || i == 10) x += 2 * g;
    if (i == 11) x += 100 * g;
    if (i == 12) {
      const int top = row.top + row.Height() / 2 - 5;
      m_zoomSliderRect = CRect(x + 2 * g, top, x + 2 * g + 100, top + 10);
      // Skips the slider's 100 pixels and the 6 before it, which leaves 6 pixels between its right
      // end and button 13.
      x += 100 + 4 * g;
    }
  }
}

void CTimelineDlg::DrawToolButtonImage(CDC* dc, int button) {
  if (button < 0 || button >= 30 || !m_toolImages[button] || button >= m_toolButtons.GetSize()) return;
  const CRect& b = m_toolButtons[button];
  Gdiplus::Graphics g(dc->GetSafeHdc());
  g.DrawImage(m_toolImages[button], b.left + 4, b.top + 4, b.Width() - 8, b.Height() - 8);
}

void CTimelineDlg::DrawToolbar(CDC* dc) {
  for (INT_PTR i = 1; i < m_toolButtons.GetSize(); ++i) {
    const CRect& b = m_toolButtons[i];
    // The saved state is restored after each button; otherwise the rounded clip regions would
    // intersect and the following buttons would not be painted.
    const int saved = dc->SaveDC();
    CRgn rgn;
    rgn.CreateRoundRectRgn(b.left, b.top + 1, b.right, b.bottom, 6, 6);
    dc->SelectClipRgn(&rgn, RGN_AND);
    if (b.PtInRect(m_hoverPt)) {
      Gdiplus::Graphics g(dc->GetSafeHdc());
      Gdiplus::LinearGradientBrush brush(Gdiplus::Rect(b.left, b.top, b.Width(), b.Height()),
                                         Gdiplus::Color(255, 80, 80, 80), Gdiplus::Color(255, 200, 200, 200),
                                         Gdiplus::LinearGradientModeVertical);
      g.FillRectangle(&brush, b.left, b.top, b.Width(), b.Height());
    }
    DrawToolButtonImage(dc, static_cast<int>(i));
    dc->RestoreDC(saved);
  }
  // Until LayoutToolbar has run there is no slider to draw, and a gradient brush cannot be built
  // on an empty rectangle.
  if (m_zoomSliderRect.IsRectEmpty()) return;
  Gdiplus::Graphics g(dc->GetSafeHdc());
  const CRect& s = m_zoomSliderRect;
  Gdiplus::LinearGradientBrush track(Gdiplus::Rect(s.left, s.top, s.Width(), s.Height()),
                                     Gdiplus::Color(255, 80, 80, 80), Gdiplus::Color(255, 104, 104, 104),
                                     Gdiplus::LinearGradientModeVertical);
  g.FillRectangle(&track, s.left, s.top, s.Width(), s.Height());
  // With the slider 100 pixels wide each level is 5 pixels: level 10 puts the knob at 50. Level 19
  // would put it at 95, so it is held at 90 to keep its 10 pixels inside the track.
  int knob = s.left + static_cast<int>(s.Width() / 20.0 * m_zoomLevel);
  if (knob + 10 > s.right) knob = s.right - 10;
  Gdiplus::SolidBrush black(Gdiplus::Color(255, 0, 0, 0));
  g.FillEllipse(&black, knob, s.top + s.Height() / 2 - 5, 10, 10);
}

// Turns a slider level into the zoom factor, with level 10 as the neutral 1.0. Below it the factor
// is 1/n divided by 5, so level 9 gives 0.1 and level 1 gives 0.02; above it the factor is n times
// 5, so level 11 gives 10 and level 19 gives 50. Levels out of range are clamped, so the two zoom
// buttons may step past the ends.
void CTimelineDlg::ApplyZoomLevel(int level) {
  m_zoomLevel = std::clamp(level, 1, 19);
  const int n = std::abs(m_zoomLevel - 10) + 1;
  if (m_zoomLevel <= 10) {
    m_zoom = 1.0f / n;
    if (m_zoom < 1.0f) m_zoom /= 5.0f;
  } else {
    m_zoom = n * 5.0f;
  }
  ApplyZoom();
}

// Button 0 is tested through the ruler row's header cell, not through its rectangle in
// m_toolButtons. The result is -1 when the point is on no button.
int CTimelineDlg::ToolButtonAt(int x, int y) {
  const CPoint p(x, y);
  for (INT_PTR i = 1; i < m_toolButtons.GetSize(); ++i)
    if (m_toolButtons[i].PtInRect(p)) return static_cast<int>(i);
  return RulerHeaderCell().PtInRect(p) ? 0 : -1;
}

void CTimelineDlg::OnToolbarClick(int x, int y) {
  const int button = ToolButtonAt(x, y);
  if (button < 0) return;
  CQorEditorApp* app = dynamic_cast<CQorEditorApp*>(AfxGetApp());
  if (app) app->m_dlgHelpTip.HideTip();
  CQorProjManager* pm = m_pProjManager;
  switch (button) {
    case 0: {
      const CRect cell = RulerHeaderCell();
      ShowTrackMenu(cell.left, cell.bottom + 1);
      break;
    }
    // Remembers the part between the marks as the source of a later drop. With m_pasteRange at 0,
    // DropDraggedClip moves that clip instead of inserting a range.
    case 1:
      SplitAtMarks();
      m_clipRow = m_curRow;
      m_clipClip = m_curClip;
      m_pasteRange = 0;
      break;
    case 2: {
      if (!pm) break;
      TrackRecord* track = pm->GetCurrentTrack();
      if (!track) break;
      // An empty track is removed itself. With a current clip, only the part between the marks
      // goes: SplitAtMarks first makes it the current clip, and when it refuses the selection
      // nothing is removed.
      if (track->clips.empty()) {
        OnDelTrack();
      } else if (pm->currentClip <= -1) {
        OnRemoveFromTimeline();
      } else if (SplitAtMarks()) {
        OnRemoveFromTimeline();
      }
      break;
    }
    // Only remembers which clip the marks lie on and leaves the timeline unchanged; the marked
    // times are read from m_marks when the range is pasted.
    case 3:
      m_clipRow = m_marks.row;
      m_clipClip = m_marks.clip;
      m_pasteRange = 1;
      break;
    case 4: DropDraggedClip(m_playheadPt.x, m_playheadPt.y); break;
    case 5:
      OnSplit(0);
      MarkCurrentClip();
      break;
    case 6: SetStartMark(); break;
    case 7: SetEndMark(); break;
    case 8:
    case 9:
      if (!pm) break;
      if (button == 8)
        pm->Undo();
      else
        pm->Redo();
      // Undo and redo can change the number and order of tracks, so the track rows are dropped and
      // built again from the project.
      RemoveTrackRows();
      RebuildRows();
      Invalidate(TRUE);
      break;
    case 10:
      if (!pm) break;
      pm->BroadcastMessage(UM_SHOW_TASK_PAGE, 0, 2);
      pm->AddMarker();
      break;
    case 11: OpenItemProperties(); break;
    case 12: ApplyZoomLevel(m_zoomLevel - 1); break;
    case 13: ApplyZoomLevel(m_zoomLevel + 1); break;
    default: break;
  }
  // Redo stores none: a snapshot after it would empty the redo list (a second redo would find
  // nothing) and the next undo would only come back to the state shown.
  if (pm && (button == 0 || button == 2 || button == 4 || button == 5 || button == 6 || button == 7)) {
    // Deleting with no current track changes nothing and stores no snapshot.
    if (!(button == 2 && !pm->GetCurrentTrack())) pm->PushUndo();
  }
}

// TRUE also guarantees that m_pProjManager is set and has a current clip, which SetStartMark,
// SetEndMark and SplitAtMarks rely on without testing again. Rows 0 and 1 are not tracks; track n
// is shown in row n + 2.
BOOL CTimelineDlg::CheckClipSelected() {
  if (m_curRow >= 2 && m_pProjManager) {
    const ClipRecord* clip = m_pProjManager->GetCurrentClip();
    if (clip && (clip->mediaKind == kMediaVideo || clip->mediaKind == kMediaAudio || clip->mediaKind == kMediaImage))
      return TRUE;
  }
  ShowMessage(IDS_SELECT_VIDEO_AUDIO);
  return FALSE;
}

// Sets both marks to the ends of the current clip: a clip that starts at 2000 with length 3000
// gives 2000 and 5000. Unlike CheckClipSelected it stays silent when there is no suitable clip, so
// it can follow any edit.
void CTimelineDlg::MarkCurrentClip() {
  if (!m_pProjManager) return;
  const ClipRecord* clip = m_pProjManager->GetCurrentClip();
  if (!clip || (clip->mediaKind != kMediaVideo && clip->mediaKind != kMediaAudio && clip->mediaKind != kMediaImage))
    return;
  m_marks.startTime = clip->start;
  m_marks.endTime = clip->start + clip->timelineLength;
  m_marks.row = m_curRow;
  m_marks.clip = m_curClip;
  // The points are derived from the times, so both times must be stored before this.
  m_marks.startPt = MarkPointFromTime(TRUE);
  m_marks.endPt = MarkPointFromTime(FALSE);
  if (!m_hWnd) return;
  InvalidateRect(&m_startMarkRect, TRUE);
  InvalidateRect(&m_endMarkRect, TRUE);
  CClientDC dc(this);
  DrawMark(&dc, TRUE);
  DrawMark(&dc, FALSE);
  m_selRect = GetCurrentClipRect(m_curRow);
  InvalidateRect(&m_marks.rect, TRUE);
  DrawMarksRange(&dc, FALSE);
}

void CTimelineDlg::SetStartMark() {
  if (!CheckClipSelected()) return;
  m_marks.startTime = m_pProjManager->position;
  m_marks.startPt = m_playheadPt;
  // The row and clip are kept so that SetEndMark can refuse an end mark on another clip.
  m_marks.row = m_curRow;
  m_marks.clip = m_curClip;
  if (!m_hWnd) return;
  InvalidateRect(&m_startMarkRect, TRUE);
  CClientDC dc(this);
  DrawMark(&dc, TRUE);
  InvalidateRect(&m_marks.rect, TRUE);
  DrawMarksRange(&dc, FALSE);
}

void CTimelineDlg::SetEndMark() {
  if (!CheckClipSelected()) return;
  // A negative start time means that no start mark is set.
  if (m_marks.startTime < 0) {
    ShowMessage(IDS_SET_START_MARK);
    return;
  }
  if (m_marks.row != m_curRow || m_marks.clip != m_curClip) {
    ShowMessage(IDS_MARKS_SAME_MEDIA);
    return;
  }
  // The order of the two marks is not checked here; SplitAtMarks and PasteRange each ignore an end
  // that does not lie after the start.
  m_marks.endTime = m_pProjManager->position;
  m_marks.endPt = m_playheadPt;
  if (!m_hWnd) return;
  InvalidateRect(&m_endMarkRect, TRUE);
  CClientDC dc(this);
  DrawMark(&dc, FALSE);
  InvalidateRect(&m_marks.rect, TRUE);
  DrawMarksRange(&dc, FALSE);
}

// Cuts the current clip at the marks that fall strictly inside it. For a clip from 0 to 10000 with
// marks at 3000 and 7000, the first split makes 3000 to 10000 current and the second leaves 3000
// to 7000 current. A mark on or outside the clip's ends makes no split, and the result is still
// TRUE.
BOOL CTimelineDlg::SplitAtMarks() {
  if (!CheckClipSelected()) return FALSE;
  const ClipRecord* clip = m_pProjManager->GetCurrentClip();
  // The times are copied first, because the splits change the clips that the pointer leads into.
  const int64_t s = clip->start, e = clip->start + clip->timelineLength;
  const int64_t start = m_marks.startTime, end = m_marks.endTime;
  // Afterwards the part between the marks is the current clip, whichever splits were made.
  if (start > s && start < e) {
    m_pProjManager->position = start;
    m_pProjManager->NotifyPositionChanged();
    OnSplit(0);  // the part from the start mark on becomes current
  }
  if (end >= 0 && end < e && end > std::max(start, s)) {
    m_pProjManager->position = end;
    m_pProjManager->NotifyPositionChanged();
    // OnSplit makes the later part current when it splits, so a changed index shows that the split
    // took place.
    const int part = m_curClip;
    OnSplit(0);
    if (m_curClip != part) {  // split: the part before the end mark stays current
      m_curClip = part;
      m_pProjManager->currentClip = part;
      MarkCurrentClip();
    }
  }
  return TRUE;
}

void CTimelineDlg::DrawSelectionBand(CDC* dc) {
  if (m_rows.GetSize() < 2) return;
  // The minimum and maximum let the end mark lie left of the start mark.
  CRect r(std::min(m_startMarkPt.x, m_endMarkPt.x), m_rows[1].rect.bottom + 1, std::max(m_startMarkPt.x, m_endMarkPt.x),
          m_trackArea.bottom);
  const int saved = dc->SaveDC();
  dc->IntersectClipRect(&r);
  CGdiDrawing::FillRectAlpha(dc, &r, 0x00FF00, 80);
  dc->RestoreDC(saved);
}

// Finishes a drop or a paste on the current row in one of three ways: insert the marked range,
// shift the only clip of the source track in time, or move the remembered clip to the index found.
void CTimelineDlg::DropDraggedClip(int x, int y) {
  if (!m_pProjManager) return;
  const int d = m_curRow;
  int i = HitTestItem(d, x, y, nullptr, 0);
  if (i < 0) {
    const int count = d >= 0 && d < m_rows.GetSize() ? m_rows[d].boxCount : 0;
    // Away from any clip the last index is taken: 3 boxes give 2, and 0 or 1 box gives 0.
    i = count - 1 < 1 ? 0 : count - 1;
  }
  if (m_pasteRange == 1) {
    PasteRange(m_clipRow, m_clipClip, m_marks.startTime, m_marks.endTime, d, i);
  } else if (m_clipRow >= 2 && m_pProjManager->GetClipCount(m_clipRow - 2) == 1) {
    ClipRecord* clip = m_pProjManager->GetClip(m_clipRow - 2, 0);
    const int64_t t = XToTime(x);
    // Keeps the distance between the pointer and the clip's start. Pressed at 4000 on a clip that
    // starts at 1000 and dropped at 6000, the clip starts at 3000. Without a press time it starts
    // at the drop point.
    int64_t start = m_downTime <= 0 ? t : clip->start + t - m_downTime;
    if (start < 0) start = 0;
    clip->start = start;
    m_pProjManager->UpdateDuration();
    UpdateContentWidth();
    MarkCurrentClip();
    if (m_clipRow < m_rows.GetSize()) {
      CRect r = ShiftedRow(m_clipRow);
      InvalidateRect(&r, TRUE);
    }
  } else {
    MoveClipTo(m_clipRow, m_clipClip, d, i, FALSE);
  }
  if (d == 2) m_pProjManager->BroadcastMessage(UM_TIMELINE_CLIPS_CHANGED, 0, 0);
  // A range is pasted once; the next drop moves the remembered clip unless the range is chosen
  // again.
  m_pasteRange = 0;
}

void CTimelineDlg::DropClipAt(int x, int y, BOOL copy) {
  if (m_clipRow < 2 || m_clipClip < 0) return;
  const int r = RowAtPoint(x, y);
  int i = BoxAtPoint(r, x, y);
  if (i < 0) {
    const int count = r >= 0 && r < m_rows.GetSize() ? m_rows[r].boxCount : 0;
    i = count - 1 < 1 ? 0 : count - 1;
  }
  MoveClipTo(m_clipRow, m_clipClip, r, i, copy);
}

void CTimelineDlg::MoveClipTo(int srcRow, int srcClip, int dstRow, int i, BOOL copy) {
  if (!m_pProjManager || srcRow < 2 || srcClip < 0 || dstRow < 2) return;
  if (i < 0) i = 0;
  // Moving a clip onto its own place changes nothing, but copying it there is a real edit.
  if (!copy && srcRow == dstRow && srcClip == i) return;
  m_pProjManager->MoveClip(srcRow - 2, srcClip, dstRow - 2, i, copy);
  m_pProjManager->UpdateDuration();
  UpdateContentWidth();
  if (srcRow < m_rows.GetSize()) {
    CRect r = ShiftedRow(srcRow);
    // Repainted up to the right edge of the track area, since clips behind the changed place can
    // shift as well.
    r.right = m_trackArea.right;
    InvalidateRect(&r, TRUE);
  }
  if (dstRow < m_rows.GetSize()) {
    CRect r = ShiftedRow(dstRow);
    r.right = m_trackArea.right;
    InvalidateRect(&r, TRUE);
  }
  // The manager's current track and clip are set from the timeline's selection before
  // MarkCurrentClip, which reads the clip from the manager.
  m_pProjManager->currentTrack = m_curRow - 2;
  m_pProjManager->currentClip = m_curClip;
  MarkCurrentClip();
}

void CTimelineDlg::PasteRange(int srcRow, int srcClip, int64_t start, int64_t end, int dstRow, int i) {
  if (!m_pProjManager || srcRow < 2 || srcClip < 0 || dstRow < 2) return;
  if (i < 0) {
    const int count = dstRow < m_rows.GetSize() ? m_rows[dstRow].boxCount : 0;
    i = count - 1 < 1 ? 0 : count - 1;
  }
  if (start < 0 || end <= start) return;  // no marked range to paste
  ClipRecord* c = m_pProjManager->InsertClipSegment(srcRow - 2, srcClip, start, end, dstRow - 2, i);
  m_pProjManager->UpdateDuration();
  UpdateContentWidth();
  if (c && dstRow < m_rows.GetSize() && m_rows[dstRow].kind == kTrackVideo) m_pProjManager->RefreshClipThumbnail(c);
  MarkCurrentClip();
  if (dstRow < m_rows.GetSize()) {
    CRect r = ShiftedRow(dstRow);
    r.right = m_trackArea.right;
    InvalidateRect(&r, TRUE);
  }
}

namespace {
// The narrowest bar a drag leaves: wide enough to press on it beside its 6-pixel handle.
constexpr int kNarrowestBar = 12;
}  // namespace

// Keeps a bar wide enough to grab at the present zoom. If 12 pixels stand for 600, the narrowest
// length is 601: a length of 200, or a negative one from an edge dragged left of the start,
// becomes 601, while 2000 stays.
int64_t CTimelineDlg::HeldItemLength(int64_t length) const {
  const int64_t narrowest = std::max<int64_t>(XToTime(m_trackArea.left + m_hScrollPos + kNarrowestBar) + 1, 1);
  return std::max(length, narrowest);
}

// Keeps at least the narrowest bar inside the displayed duration. With 10000 shown and a narrowest
// length of 601 the last start is 9399, so 12000 becomes 9399 and -50 becomes 0. The lower bound
// of 0 for last keeps the clamp range valid in a very short project.
int64_t CTimelineDlg::HeldItemStart(int64_t start) const {
  const int64_t shown = m_pProjManager ? m_pProjManager->GetDisplayDuration() : m_duration;
  const int64_t last = std::max<int64_t>(shown - HeldItemLength(0), 0);
  return std::clamp<int64_t>(start, 0, last);
}

BOOL CTimelineDlg::DragItemMove(int x, int, int row) {
  if (!m_pProjManager || row < 2 || row >= m_rows.GetSize() || (m_hitItem < 0 && m_hitEffect < 0)) return FALSE;
  int64_t t = XToTime(x);
  if (m_pProjManager->position > m_pProjManager->GetDuration()) t = m_pProjManager->GetDuration();
  // Shifts the stored start by the distance dragged: 1000, pressed at 1500 and now at 2500,
  // becomes 2000. The shift is added to the stored value, so a second call with the same
  // m_downTime would add it again.
  auto moved = [&](int64_t start) { return HeldItemStart(m_downTime <= 0 ? t : start + t - m_downTime); };
  const int kind = m_rows[row].kind;
  switch (kind) {
    case kTrackVideo: {
      // On a video row only effect bars are moved here; FALSE tells the caller that a clip was not
      // handled.
      if (m_hitEffect < 0) return FALSE;
      TrackRecord* track = RowTrack(row);
      const int list = track ? track->effectListIndex : -1;
      if (list >= 0 && list < m_pProjManager->effectLists.GetSize() &&
          m_hitEffect < m_pProjManager->effectLists[list].count()) {
        EffectEntry& e = m_pProjManager->effectLists[list].entries[static_cast<size_t>(m_hitEffect)];
        e.start = moved(e.start);
      }
      break;
    }
    case kTrackText:
      if (m_hitItem < m_pProjManager->captionList.GetSize())
        m_pProjManager->captionList[m_hitItem].start = moved(m_pProjManager->captionList[m_hitItem].start);
      break;
    case kTrackCallout:
      if (m_hitItem < m_pProjManager->calloutList.GetSize())
        m_pProjManager->calloutList[m_hitItem].start = moved(m_pProjManager->calloutList[m_hitItem].start);
      break;
    case kTrackCursor:
      if (m_hitItem < m_pProjManager->cursorList.GetSize())
        m_pProjManager->cursorList[m_hitItem].start = moved(m_pProjManager->cursorList[m_hitItem].start);
      break;
    case kTrackSurvey:
      if (m_hitItem < m_pProjManager->surveyList.GetSize())
        m_pProjManager->surveyList[m_hitItem].start = moved(m_pProjManager->surveyList[m_hitItem].start);
      break;
    default: return FALSE;
  }
  CRect r = ShiftedRow(row);
  InvalidateRect(&r, TRUE);
  return TRUE;
}

// Moves the right edge of the hit item to the pointer. The start stays, and HeldItemLength keeps
// the bar from collapsing when the pointer passes it.
void CTimelineDlg::DragItemEdge(int x, int, int row) {
  if (!m_pProjManager || row < 2 || row >= m_rows.GetSize() || (m_hitItem < 0 && m_hitEffect < 0)) return;
  int64_t t = XToTime(x);
  if (m_pProjManager->position > m_pProjManager->GetDuration()) t = m_pProjManager->GetDuration();
  const int kind = m_rows[row].kind;
  switch (kind) {
    case kTrackVideo: {
      TrackRecord* track = RowTrack(row);
      if (m_hitEffect >= 0) {
        const int list = track ? track->effectListIndex : -1;
        if (list >= 0 && list < m_pProjManager->effectLists.GetSize() &&
            m_hitEffect < m_pProjManager->effectLists[list].count()) {
          EffectEntry& e = m_pProjManager->effectLists[list].entries[static_cast<size_t>(m_hitEffect)];
          e.duration = HeldItemLength(t - e.start);
        }
      } else if (m_pProjManager->SetImageClipEnd(row - 2, m_hitItem, t)) {
        // A changed clip end can change the length of the whole project, so the duration is
        // updated before the widths and the scroll range that depend on it.
        m_pProjManager->UpdateDuration();
        UpdateContentWidth();
        UpdateRowWidths();
        OnTrackItemsChanged(0, 0);
        UpdateHScrollRange();
      }
      break;
    }
    case kTrackText:
      if (m_hitItem < m_pProjManager->captionList.GetSize())
        m_pProjManager->captionList[m_hitItem].duration =
            HeldItemLength(t - m_pProjManager->captionList[m_hitItem].start);
      break;
    case kTrackCallout:
      if (m_hitItem < m_pProjManager->calloutList.GetSize())
        m_pProjManager->calloutList[m_hitItem].duration =
            HeldItemLength(t - m_pProjManager->calloutList[m_hitItem].start);
      break;
    case kTrackCursor:
      // A cursor item's right edge is the start of the next one, so the drag moves that start
      // instead of a duration. The last item has no follower and its edge stays.
      if (m_hitItem + 1 < m_pProjManager->cursorList.GetSize())
        m_pProjManager->cursorList[m_hitItem + 1].start = HeldItemStart(t);
      break;
    default: break;
  }
  CRect r = ShiftedRow(row);
  InvalidateRect(&r, TRUE);
}
