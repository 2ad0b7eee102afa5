// Media handed over by the side panels becomes clips on the timeline (with an audio track for the
// sound of a video when needed), the commands of the "Track man" menu, and the resets the main
// window calls when a project is created, opened or closed.
#include <algorithm>
#include <cstring>

#include "Montaro/App/QorEditor.h"
#include "Montaro/Timeline/TimelineDlg.h"
#include "Montaro/Timeline/TrackManDlg.h"
#include "ReUse/FileManager.h"
#include "ReUse/HulTimeline/MediaProbe.h"
#include "ReUse/HulTimeline/QorProjManager.h"

namespace {

// Whether the file's default sound lasts: the stream of its first sound description says so.
bool SoundLasts(const ProbedMedia& probed) {
  for (const ClipRecord& description : probed.descriptions) {
    if (description.mediaKind != kMediaAudio) continue;
    if (description.streamInfo.size() != AudioStreamInfoLayout::kSize) return false;
    return static_cast<int64_t>(DecodeAudioStreamInfo(description.streamInfo.data()).durationSeconds * 1000.0) > 0;
  }
  return false;
}

}  // namespace

LRESULT CTimelineDlg::OnAddMediaToTimeline(WPARAM wParam, LPARAM) {
  if (!m_pProjManager) return 0;
  const int kind = static_cast<int>(wParam);
  const CString path = m_pTransfer && m_pTransfer->path ? CString(m_pTransfer->path) : CString();
  // With no row current (after "Del track") there is no kind to check against.
  auto currentKind = [this]() -> int {
    return m_curRow >= 0 && m_curRow < m_rows.GetSize() ? m_rows[m_curRow].kind : -1;
  };
  // The file is looked into once: what it holds decides, and the descriptions found are placed.
  const bool importing = m_pTransfer && m_pTransfer->kind == 1 && !path.IsEmpty();
  ProbedMedia probed;
  if (importing || kind == 2) probed = m_pProjManager->ProbeMediaFile(path);
  if (importing && !probed.readable) {
    // Nothing of it can be placed: the user is told why, as the clip bin tells of such a file.
    delete[] m_pTransfer->path;
    m_pTransfer->path = nullptr;
    m_pTransfer->length = 0;
    CString text;
    text.LoadString(IDS_MEDIA_CANNOT_READ);
    ShowMessageText(text + path);
    return 0;
  }
  bool sound = false;
  for (const ClipRecord& description : probed.descriptions) sound = sound || description.mediaKind == kMediaAudio;
  if (kind == 2) {
    if (!sound && currentKind() == kTrackAudio) {
      ShowMessage(IDS_WRONG_MEDIA_TYPE);
      return 0;
    }
  } else if (currentKind() >= 0 && currentKind() != kind) {
    ShowMessage(IDS_WRONG_MEDIA_TYPE);
    return 0;
  }

  if (m_pTransfer && m_pTransfer->kind == 1) {
    const int transferKind = m_pTransfer->kind;
    delete[] m_pTransfer->path;
    m_pTransfer->path = nullptr;
    m_pTransfer->length = 0;
    if (m_curRow < 2) m_curRow = 2;
    AddMediaToCurrentRow(transferKind, path, &probed);
    if (m_curClip < 0) m_curClip = m_pProjManager->currentClip = 0;
    MarkCurrentClip();
    if (m_curRow == 2) m_pProjManager->BroadcastMessage(UM_TIMELINE_CLIPS_CHANGED, 0, 0);

    if (kind == 2 && SoundLasts(probed) && currentKind() != kTrackAudio) {
      int row = m_curRow;
      const int clip = m_curClip;
      int t = m_pProjManager->FindTrackByKind(kTrackAudio);
      ProjectRecord* project = m_pProjManager->GetCurrentProject();
      if (t < 0 && project) {
        // A new audio track right below the last video track (at the end when there is none), so
        // no video track moves; the row that was current keeps naming the same track.
        const int lastVideoRow = FindLastRowOfKind(kTrackVideo);
        t = lastVideoRow >= 2 ? lastVideoRow - 1 : static_cast<int>(project->tracks.size());
        t = std::clamp(t, 0, static_cast<int>(project->tracks.size()));
        if (TrackRecord* added = m_pProjManager->InsertTrack(t, kTrackAudio, project)) {
          CString name;
          name.Format("Track%d", t + 1);
          added->SetTrackName(name);
        }
        AddTrackRow(t, project);
        UpdateVScrollRange();
        Invalidate(TRUE);
        if (row >= t + 2) ++row;
      }
      if (t >= 0) {
        m_pProjManager->currentTrack = t;
        m_pProjManager->currentClip = 0;
        m_curRow = t + 2;
        m_curClip = 0;
        AddMediaToCurrentRow(1, path, &probed);
        m_curRow = row;
        m_curClip = clip;
        m_pProjManager->currentTrack = m_curRow - 2;
        m_pProjManager->currentClip = m_curClip;
      }
    }
    // The clips placed are a step of the history like any other edit of the timeline, so Undo
    // takes back the next edit without taking these along.
    m_pProjManager->PushUndo();
  }
  m_pProjManager->SaveProject();
  if (m_curRow >= 0 && m_curRow < m_rows.GetSize()) {
    CRect r = ShiftedRow(m_curRow);
    InvalidateRect(&r, TRUE);
  }
  m_pProjManager->NotifyPositionChanged();
  return 0;
}

int CTimelineDlg::AddMediaToCurrentRow(int transferKind, CString path, const ProbedMedia* probed) {
  if (!m_pProjManager) return 1;
  CQorEditorApp* app = dynamic_cast<CQorEditorApp*>(AfxGetApp());
  m_pProjManager->ImportMediaFile(transferKind, path, app ? app->m_strTempPath : m_tempDir,
                                  app ? app->m_strAppPath : m_appDir, probed);
  m_curClip = m_pProjManager->currentClip;
  ClipRecord* clip = m_pProjManager->GetClip(m_pProjManager->currentTrack, std::max(m_curClip, 0));
  m_pProjManager->UpdateDuration();
  UpdateContentWidth();
  UpdateHScrollRange();
  if (m_curRow < 2 || m_curRow >= m_rows.GetSize()) return 1;
  const int kind = m_rows[m_curRow].kind;
  if (kind != kTrackVideo && kind != kTrackAudio) return 1;
  ProjectRecord* project = m_pProjManager->GetCurrentProject();
  if (project && kind == kTrackVideo && m_curRow == 2 && m_pProjManager->GetClipCount(0) == 1) {
    if (clip && clip->streamInfo.size() >= VideoStreamInfoLayout::kSize) {
      project->videoInfo = DecodeVideoStreamInfo(clip->streamInfo.data());
    } else {
      project->videoInfo.width = 1024;
      project->videoInfo.height = 768;
      project->videoInfo.frameRate = 15.0f;
    }
  } else if (project && kind == kTrackAudio && m_curRow - 2 == m_pProjManager->FindTrackByKind(kTrackAudio) &&
             m_pProjManager->GetClipCount(m_curRow - 2) == 1) {
    if (clip && clip->streamInfo.size() == AudioStreamInfoLayout::kSize)
      project->audioInfo = DecodeAudioStreamInfo(clip->streamInfo.data());
  }
  UpdateRowWidths();
  CRect r = ShiftedRow(m_curRow);
  r.left = m_headerRect.right;
  r.right = m_trackArea.right;
  InvalidateRect(&r, TRUE);
  return 1;
}

void CTimelineDlg::RemoveTrackRows() {
  if (m_rows.GetSize() > 2) m_rows.RemoveAt(2, m_rows.GetSize() - 2);
  m_rowsHeight = 0;
}

void CTimelineDlg::ResetEditState() {
  m_zoomLevel = 10;
  m_zoom = 1.0f;
  m_projectIndex = 0;
  m_curRow = 0;
  m_trackSpanStart = m_trackSpanEnd = -1;
  m_startMarkRect.SetRectEmpty();
  m_headRect.SetRectEmpty();
  m_endMarkRect.SetRectEmpty();
  m_playheadDragPt = CPoint(0, 0);
  m_playheadPt = CPoint(0, 0);
  m_lButtonDown = m_rButtonDown = FALSE;
  m_draggingStartMark = m_draggingPlayhead = m_draggingEndMark = FALSE;
  m_startMarkGrabbed = m_endMarkGrabbed = FALSE;
}

void CTimelineDlg::RepaintFromRulerRow() {
  if (m_rows.GetSize() < 2) return;
  CRect r = m_clientRect;
  r.top = m_rows[1].rect.top;
  r.bottom = m_rows[1].rect.bottom;
  InvalidateRect(&r, TRUE);
}

void CTimelineDlg::ShowTrackMenu(int x, int y) {
  CPoint p(x, y);
  ClientToScreen(&p);
  TrackPopupMenu(p.x, p.y, IDR_MENU_TRACK_MAN);
}

void CTimelineDlg::TrackPopupMenu(int x, int y, UINT menuId) {
  if (CQorEditorApp* app = dynamic_cast<CQorEditorApp*>(AfxGetApp())) app->TrackSkinPopupMenu(x, y, menuId, this);
}

void CTimelineDlg::ShowMessage(UINT stringId) { AfxMessageBox(stringId, MB_OK); }

void CTimelineDlg::ShowMessageText(const CString& text) { AfxMessageBox(text, MB_OK); }

BOOL CTimelineDlg::RunTrackDialog(ProjectRecord* project, int* type, CString* name, int* insertIndex) {
  CTrackManDlg dialog(nullptr);
  dialog.m_pTracks = project->tracks.empty() ? nullptr : project->tracks.data();
  dialog.m_nTracks = static_cast<int>(project->tracks.size());
  if (dialog.DoModal() == IDCANCEL) return FALSE;
  *type = dialog.m_nTrackType;
  *name = dialog.m_strTrackName;
  *insertIndex = dialog.m_nInsertIndex;
  return TRUE;
}

void CTimelineDlg::OnAddTrack() {
  if (!m_pProjManager) return;
  ProjectRecord* project = m_pProjManager->GetCurrentProject();
  if (!project) return;
  int type = 0, index = 0;
  CString name;
  if (!RunTrackDialog(project, &type, &name, &index)) return;
  int kind = kTrackVideo;
  switch (type) {
    case 1: kind = kTrackAudio; break;
    case 2: kind = kTrackText; break;
    case 3: kind = kTrackCursor; break;
    default: break;
  }
  index = std::clamp(index, 0, static_cast<int>(project->tracks.size()));
  if (TrackRecord* track = m_pProjManager->InsertTrack(index, static_cast<int8_t>(kind), project))
    track->SetTrackName(name);
  AddTrackRow(index, project);
  UpdateVScrollRange();
  Invalidate(TRUE);
}

void CTimelineDlg::OnDelTrack() {
  if (m_curRow < 2 || m_curRow >= m_rows.GetSize() || !m_pProjManager) return;
  m_pProjManager->RemoveTrack(m_curRow - 2, m_pProjManager->GetCurrentProject());
  const TimelineRowRecord removed = m_rows[m_curRow];
  const int h = removed.rect.Height();
  m_rows.RemoveAt(m_curRow);
  for (INT_PTR i = m_curRow; i < m_rows.GetSize(); ++i) {
    m_rows[i].rect.top -= h;
    m_rows[i].rect.bottom -= h;
  }
  m_rowsHeight -= h;
  m_curRow = -1;
  m_pProjManager->currentTrack = -1;
  UpdateVScrollRange();
  UpdateHScrollRange();
  CRect r = m_trackArea;
  r.left = 0;
  r.top = removed.rect.top + m_vScrollPos;
  InvalidateRect(&r, TRUE);
}

void CTimelineDlg::OnRenameTrack() {}

void CTimelineDlg::OnLockTrack() {
  if (m_curRow < 2 || !m_hWnd) return;
  CClientDC dc(this);
  DrawLockHatch(&dc);
}

void CTimelineDlg::DrawLockHatch(CDC* dc) {
  if (m_rows.GetSize() < 2) return;
  const CRect a(m_trackArea.left, m_rows[1].rect.bottom + 1, m_trackArea.right, m_trackArea.bottom);
  if (a.IsRectEmpty()) return;
  const int saved = dc->SaveDC();
  dc->IntersectClipRect(&a);
  HGDIOBJ old = dc->SelectObject(m_blackPen);
  // Lines at 45 degrees, 5 pixels apart, from the top edge down to the left, until the whole area
  // (also the part right of the last line that starts on the top edge) is covered.
  for (int x = a.left; x <= a.right + a.Height(); x += 5) {
    dc->MoveTo(x, a.top);
    dc->LineTo(x - a.Height() - 1, a.bottom + 1);
  }
  dc->SelectObject(old);
  dc->RestoreDC(saved);
}

void CTimelineDlg::OnSelectAllInTrack() {
  if (m_curRow < 2 || m_curRow >= m_rows.GetSize() || !m_pProjManager) return;
  m_trackSpanStart = m_trackSpanEnd = -1;
  const TimelineRowRecord& row = m_rows[m_curRow];
  if (row.boxCount <= 0) return;
  TrackRecord* track = m_pProjManager->GetCurrentTrack();
  if (!track || track->clips.empty() || row.boxCount > track->clipCount()) return;
  m_trackSpanStart = track->clips[0].start;
  const ClipRecord& last = track->clips[static_cast<size_t>(row.boxCount - 1)];
  m_trackSpanEnd = last.start + last.timelineLength;
  CClientDC dc(this);
  DrawTrackSelection(&dc, row.rect);
}

void CTimelineDlg::DrawTrackSelection(CDC*, CRect) {}

void CTimelineDlg::ExchangeTracks(int upper, int current) {
  ProjectRecord* project = m_pProjManager ? m_pProjManager->GetCurrentProject() : nullptr;
  if (!project || upper < 2 || upper + 1 >= m_rows.GetSize() || upper - 1 >= static_cast<int>(project->tracks.size()))
    return;
  // The records change places; each place keeps its rectangle, so the rows show the new order at
  // once.
  std::swap(m_rows[upper], m_rows[upper + 1]);
  std::swap(m_rows[upper].rect, m_rows[upper + 1].rect);
  std::swap(project->tracks[static_cast<size_t>(upper - 2)], project->tracks[static_cast<size_t>(upper - 1)]);
  m_curRow = current;
  m_pProjManager->currentTrack = m_curRow - 2;
  CRect r = m_trackArea;
  r.left = 0;
  r.top = m_rows[1].rect.bottom;
  InvalidateRect(&r, TRUE);
}

void CTimelineDlg::OnTrackUp() {
  if (m_curRow < 3 || m_curRow >= m_rows.GetSize()) return;
  ExchangeTracks(m_curRow - 1, m_curRow - 1);
}

void CTimelineDlg::OnTrackDown() {
  if (m_curRow <= 1 || m_curRow + 1 >= m_rows.GetSize()) return;
  ExchangeTracks(m_curRow, m_curRow + 1);
}
