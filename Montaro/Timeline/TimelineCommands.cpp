// The timeline window's command switch, its right-button menus, the removal of the selected clip
// or item, splitting at the position or at a marker's time, and the property editors opened by a
// double click.
#include <algorithm>

#include "Montaro/App/QorEditor.h"
#include "Montaro/Timeline/TimelineDlg.h"
#include "ReUse/FileManager.h"
#include "ReUse/Guid.h"
#include "ReUse/HulTimeline/QorProjManager.h"

// Turns menu commands, right-button and double-click input and the Delete key into edits of the
// project that the manager holds. Row r of the window stands for track r - 2, so the removal and
// split code turns away rows below 2 before it subtracts. The selection is kept twice, as m_curRow
// and m_curClip here and as the current indices in the manager, and an edit that changes the
// selected clip has to set both. Rectangles to repaint are worked out before the item is deleted,
// because they are derived from it. Other windows learn of an edit through the manager's
// notifications.
BOOL CTimelineDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  // The whole wParam is compared, so a menu command matches because its high word is zero; the
  // same id sent by an accelerator has 1 there and falls to the default.
  switch (wParam) {
    case ID_REMOVE_FROM_TIMELINE: OnRemoveFromTimeline(); break;
    case ID_SPLIT_CLIP: OnSplit(0); break;
    case ID_CROP_CLIP: OnCrop(); break;
    case ID_EDIT_AUDIO: OpenItemProperties(); break;
    case ID_ADD_TRACK: OnAddTrack(); break;
    case ID_DEL_TRACK: OnDelTrack(); break;
    case ID_RENAME_TRACK: OnRenameTrack(); break;
    case ID_LOCK_TRACK: OnLockTrack(); break;
    case ID_SELECT_ALL_IN_TRACK: OnSelectAllInTrack(); break;
    case ID_TRACK_UP: OnTrackUp(); break;
    case ID_TRACK_DOWN: OnTrackDown(); break;
    default: break;  // cut, copy, paste, media library and the audio points do nothing here
  }
  // Handled commands go on to the base class as well, which is also the way a button click reaches
  // the message map.
  return CWnd::OnCommand(wParam, lParam);
}

void CTimelineDlg::OnRButtonDown(UINT flags, CPoint point) {
  m_rButtonDown = TRUE;
  HitTestAtPoint(point.x, point.y);
  CDialog::OnRButtonDown(flags, point);
}

void CTimelineDlg::OnRButtonUp(UINT flags, CPoint point) {
  m_rButtonDown = FALSE;
  // The areas below are cut off at the bottoms of rows 0 and 1, so both must exist. The header
  // area starts under the toolbar and therefore takes in the ruler's header cell; the track area
  // starts under the ruler.
  if (m_rows.GetSize() >= 2) {
    CRect header = m_headerRect;
    header.top = m_rows[0].rect.bottom;
    if (header.PtInRect(point)) {
      ShowTrackMenu(point.x, point.y);
      return;
    }
    // A pending copy takes precedence over the edit menu, and clearing the flag lets the next
    // right click open the menu again.
    if (m_copying) {
      DropClipAt(point.x, point.y, TRUE);
      m_copying = FALSE;
      return;
    }
    CRect area = m_trackArea;
    area.top = m_rows[1].rect.bottom;
    if (area.PtInRect(point)) {
      // The menu needs screen coordinates, while the base class call at the end still needs the
      // client point, hence the copy.
      CPoint screen = point;
      ClientToScreen(&screen);
      TrackPopupMenu(screen.x, screen.y, IDR_MENU_COMMON_EDIT);
    }
  }
  CDialog::OnRButtonUp(flags, point);
}

void CTimelineDlg::OnLButtonDblClk(UINT flags, CPoint point) {
  // The second press of two quick clicks comes as this message: on a toolbar button it is a press
  // like the first, and the release runs the button again.
  m_pressedToolButton = ToolButtonAt(point.x, point.y);
  if (m_rows.GetSize() >= 2) {
    CRect area = m_trackArea;
    area.top = m_rows[1].rect.bottom;
    // The properties opened are those of the current selection; the point merely decides whether
    // the click counts.
    if (area.PtInRect(point)) OpenItemProperties();
    if (m_transitionRect.PtInRect(point) && m_pProjManager) m_pProjManager->NotifyItemSelected(-1);
  }
  CDialog::OnLButtonDblClk(flags, point);
}

BOOL CTimelineDlg::PreTranslateMessage(MSG* msg) {
  // Acting on the release means that a held key, which repeats WM_KEYDOWN, removes one item and
  // not a whole series. The message still travels on to the dialog.
  if (msg && msg->message == WM_KEYUP && msg->wParam == VK_DELETE) RemoveSelectedItem();
  return CDialog::PreTranslateMessage(msg);
}

void CTimelineDlg::OnRemoveFromTimeline() {
  RemoveSelectedItem();
  // Row 2 is track 0. The message goes out for that row whether or not something was removed.
  if (m_curRow == 2 && m_pProjManager) m_pProjManager->BroadcastMessage(UM_TIMELINE_CLIPS_CHANGED, 0, 0);
}

// Tries the selected effect first, then a clip, then a marker, cursor or survey item, and stops at
// the first that applies.
void CTimelineDlg::RemoveSelectedItem() {
  if (!m_pProjManager) return;
  if (DeleteSelectedEffect()) return;
  if (m_curRow < 2 || m_curRow >= m_rows.GetSize() || m_pProjManager->currentClip < 0) return;
  const int kind = m_rows[m_curRow].kind;
  if (kind == kTrackVideo || kind == kTrackAudio) {
    // The effect is still selected but could not be deleted above; without this return the key
    // would take the clip instead.
    if (m_effectSelected) return;
    if (m_pProjManager->currentClip >= m_pProjManager->GetClipCount(m_curRow - 2)) return;
    // Must come before DeleteClip, since the rectangle is looked up from the current clip. It is
    // stretched to the right edge so that whatever follows the clip is repainted too.
    CRect r = GetCurrentClipRect(m_curRow);
    r.InflateRect(5, 5, 0, 5);
    r.right = m_trackArea.right + 5;
    m_pProjManager->DeleteClip(m_curRow - 2, m_pProjManager->currentClip);
    m_pProjManager->UpdateDuration();
    UpdateContentWidth();
    UpdateHScrollRange();
    // The selection moves to the clip before: an index of 3 becomes 2, and 0 becomes -1, which
    // means no clip.
    m_curClip = m_pProjManager->currentClip - 1;
    m_pProjManager->currentClip = m_curClip;
    MarkCurrentClip();
    InvalidateRect(&r, TRUE);
    // r.left is the old left edge less the 5 pixels added above, so a clip drawn at 300 gives 295.
    m_playheadDragPt.x = r.left;
    OnRulerClick(m_playheadDragPt.x, m_playheadDragPt.y);
    m_pProjManager->NotifyPositionChanged();
    m_pProjManager->BroadcastMessage(UM_FRAME_EDITOR_REDRAW, 0, 0);
    return;
  }
  switch (kind) {
    case kTrackMarker:
      if (m_pProjManager->currentMarker >= 0 && m_pProjManager->currentMarker < m_pProjManager->markerList.GetSize()) {
        m_pProjManager->markerList.RemoveAt(m_pProjManager->currentMarker);
        m_pProjManager->SaveMarkerRecords(m_pProjManager->markerListPath, m_pProjManager->markerList);
        m_pProjManager->currentMarker = -1;
      }
      break;
    case kTrackCursor: {
      // A reference, so that setting it to -1 below clears the index inside the manager.
      int& cursor = m_pProjManager->CurrentCursorItem();
      if (cursor >= 0 && cursor < m_pProjManager->cursorList.GetSize()) {
        m_pProjManager->cursorList.RemoveAt(cursor);
        m_pProjManager->SaveCursorRecords(m_pProjManager->cursorListPath, m_tempDir, m_pProjManager->cursorList);
        cursor = -1;
      }
      break;
    }
    case kTrackSurvey: {
      int& survey = m_pProjManager->currentSurveyItem;
      if (survey >= 0 && survey < m_pProjManager->surveyList.GetSize()) {
        m_pProjManager->surveyList.RemoveAt(survey);
        m_pProjManager->Services()->SaveSurveyData(m_pProjManager->surveyDataPath, m_pProjManager->surveyList);
        survey = -1;
      }
      break;
    }
    default: break;  // captions, special effects and callouts are removed by their panels
  }
  m_pProjManager->SaveProject();
  CRect row = ShiftedRow(m_curRow);
  InvalidateRect(&row, TRUE);
  // With currentClip at -1 a second Delete ends at the check near the top until something is
  // selected again.
  m_curClip = -1;
  m_pProjManager->currentClip = -1;
}

// Returns 1 when an effect was deleted, which tells RemoveSelectedItem to stop, and 0 when there
// is none to delete. The effects hang on the current track through effectListIndex; an index
// outside the lists means that the track has none.
int CTimelineDlg::DeleteSelectedEffect() {
  if (!m_pProjManager) return 0;
  int& entry = m_pProjManager->CurrentEffectEntry();
  if (entry < 0) return 0;
  TrackRecord* track = m_pProjManager->GetCurrentTrack();
  if (!track) return 0;
  const int list = track->effectListIndex;
  if (list < 0 || list >= m_pProjManager->effectLists.GetSize()) return 0;
  EffectList& effects = m_pProjManager->effectLists[list];
  if (entry >= effects.count()) return 0;
  // Measured before the deletion, as the entry's start and duration are needed. TimeToX and the
  // stored row leave out scrolling, so both offsets are added at the end.
  CRect bar;
  if (m_curRow >= 2 && m_curRow < m_rows.GetSize()) {
    const EffectEntry& e = effects.entries[static_cast<size_t>(entry)];
    const CRect& row = m_rows[m_curRow].rect;
    bar.left = TimeToX(e.start);
    bar.right = std::min<LONG>(bar.left + SpanWidth(e.duration), m_trackArea.right);
    bar.top = row.bottom - 15;
    bar.bottom = row.bottom;
    bar.OffsetRect(m_hScrollPos, m_vScrollPos);
  }
  m_pProjManager->DeleteEffectEntry(entry, &effects);
  // Clears the manager's own index through the reference; left as it was, it could name another
  // effect for the next Delete.
  entry = -1;
  bar.top -= 10;
  InvalidateRect(&bar, TRUE);
  m_pProjManager->NotifyPositionChanged();
  return 1;
}

// Splits the current track at the play position; currentClip just proves that something is
// selected. With broadcast 1 a split on track 0 is also announced, while the menu command passes
// 0.
void CTimelineDlg::OnSplit(int broadcast) {
  if (m_curRow <= 1 || m_curRow >= m_rows.GetSize() || !m_pProjManager) return;
  if (m_pProjManager->currentClip < 0) {
    ShowMessage(IDS_SELECT_AN_ITEM);
    return;
  }
  const int kind = m_rows[m_curRow].kind;
  if (kind == kTrackVideo || kind == kTrackAudio) {
    int first = -1;
    if (m_pProjManager->SplitClipAtTime(m_pProjManager->currentTrack, &first, m_pProjManager->position)) {
      // The second part follows the first and becomes current: if clip 4 was cut, clip 5 is
      // selected.
      m_curClip = first + 1;
      m_pProjManager->currentClip = m_curClip;
      MarkCurrentClip();
    }
  }
  if (broadcast == 1 && m_curRow == 2) m_pProjManager->BroadcastMessage(UM_TIMELINE_CLIPS_CHANGED, 0, 0);
}

LRESULT CTimelineDlg::OnSplitAtTime(WPARAM wParam, LPARAM lParam) {
  // Going through uint32_t keeps times from 0x80000000 up positive instead of sign-extending them.
  // A negative lParam asks for all tracks, otherwise it is the track index.
  const int64_t time = static_cast<int64_t>(static_cast<uint32_t>(wParam));
  if (static_cast<int>(lParam) < 0) return SplitAllTracksAtTime(time);
  return SplitTrackAtTime(static_cast<int>(lParam), time);
}

// Returns 1 if a clip was cut and 0 if not. Track 0 is announced in both cases.
int CTimelineDlg::SplitTrackAtTime(int track, int64_t time) {
  if (!m_pProjManager) return 0;
  int first = -1;
  const BOOL split = m_pProjManager->SplitClipAtTime(track, &first, time) != nullptr;
  if (split) MarkCurrentClip();
  if (track == 0) m_pProjManager->BroadcastMessage(UM_TIMELINE_CLIPS_CHANGED, 0, 0);
  if (split && track + 2 < m_rows.GetSize()) {
    CRect r = ShiftedRow(track + 2);
    InvalidateRect(&r, TRUE);
  }
  return split;
}

// Cuts the video and audio tracks at one time and returns how many were cut; tracks with nothing
// to split there are not counted. The loop also ends at the last row, as each cut repaints row i +
// 2.
int CTimelineDlg::SplitAllTracksAtTime(int64_t time) {
  if (!m_pProjManager) return 0;
  ProjectRecord* project = m_pProjManager->GetCurrentProject();
  if (!project) return 0;
  int count = 0;
  for (int i = 0; i < static_cast<int>(project->tracks.size()) && i + 2 < m_rows.GetSize(); ++i) {
    const int kind = m_rows[i + 2].kind;
    if (kind != kTrackVideo && kind != kTrackAudio) continue;
    int first = -1;
    if (ClipRecord* second = m_pProjManager->SplitClipAtTime(i, &first, time)) {
      ++count;
      CClientDC dc(this);
      InsertSplitBox(i + 2, &dc, first, second);
      CRect r = ShiftedRow(i + 2);
      InvalidateRect(&r, TRUE);
    }
  }
  return count;
}

void CTimelineDlg::InsertSplitBox(int row, CDC*, int index, ClipRecord*) {
  // Rows keep no clip boxes; a split shows through the repaint of the row.
  if (row < 0 || row >= m_rows.GetSize() || index < 0 || index >= m_rows[row].boxCount) return;
}

void CTimelineDlg::OpenItemProperties() {
  if (m_curRow < 1 || m_curRow >= m_rows.GetSize() || !m_pProjManager) return;
  // 6 is reported for a selected effect, otherwise the media kind of the clip. The value matters
  // just in the last branch below, since video and audio rows open their own dialogs.
  int kind = 6;
  if (!m_effectSelected) {
    TrackRecord* track = m_pProjManager->GetCurrentTrack();
    if (m_pProjManager->currentClip < 0 || !track || m_curClip < 0 || m_curClip >= track->clipCount()) return;
    kind = track->clips[static_cast<size_t>(m_curClip)].mediaKind;
  }
  const int rowKind = m_rows[m_curRow].kind;
  if (rowKind == kTrackVideo && !m_effectSelected) {
    ClipRecord* clip = m_pProjManager->GetCurrentClip();
    if (!clip) return;
    m_pProjManager->clipEditFlag = 1;
    RunClipVideoConfigDialog(m_pProjManager, clip->overlay.get(), clip->videoConfig.get(),
                             m_pProjManager->currentTrack > 0);
    // Set again so that the flag is 1 when the position notification runs, whatever the dialog did
    // to it.
    m_pProjManager->clipEditFlag = 1;
    m_pProjManager->NotifyPositionChanged();
  } else if (rowKind == kTrackAudio) {
    ClipRecord* clip = m_pProjManager->GetCurrentClip();
    if (!clip) return;
    RunClipAudioEditDialog(clip->audioSettings.get());
  } else {
    m_pProjManager->NotifyItemSelected(kind);
  }
}

void CTimelineDlg::OnCrop() {
  CString guid = CGuid::NewGuidText();
  guid.Remove('-');
  const CString unused = m_tempDir + "/" + guid;
  (void)unused;
}
