// The timeline window's set-up, geometry, rows and time mapping, and its message map.
#include "Montaro/Timeline/TimelineDlg.h"

#include <cmath>
#include <cstring>

#include "ReUse/EncryptAppDataManager.h"
#include "ReUse/HulTimeline/AVPlayer.h"
#include "ReUse/HulTimeline/QorProjManager.h"

// Lays out the window, keeps the list of rows and converts between times and pixels for the
// painting and mouse code. OnInitDialog computes the areas first, then adds the toolbar and ruler
// rows, then the project's tracks, and creates the scroll bars last; the order matters because a
// row is placed under the one above it. Later size changes run RecalcLayout, which stretches the
// existing rows. Track rows are stored without scrolling, and the offsets are added when a
// rectangle is handed out, so stored and shifted rectangles must not be mixed.
BEGIN_MESSAGE_MAP(CTimelineDlg, CDialog)
ON_WM_PAINT()
ON_WM_SIZE()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_WM_MOUSEMOVE()
ON_WM_LBUTTONDBLCLK()
ON_WM_RBUTTONDOWN()
ON_WM_RBUTTONUP()
ON_WM_TIMER()
ON_WM_HSCROLL()
ON_WM_VSCROLL()
ON_WM_DRAWITEM()
ON_WM_MEASUREITEM()
ON_BN_CLICKED(1057, OnButton1057)
ON_MESSAGE(UM_TIMELINE_REDRAW, OnTimelineRedraw)
ON_MESSAGE(UM_ADD_MEDIA_TO_TIMELINE, OnAddMediaToTimeline)
ON_MESSAGE(UM_POSITION_CHANGED, OnPositionChanged)
ON_MESSAGE(UM_TRACK_ITEMS_CHANGED, OnTrackItemsChanged)
ON_MESSAGE(UM_PLAY_CLOCK, OnPlayClock)
ON_MESSAGE(UM_MARKER_ADDED, OnMarkerAdded)
ON_MESSAGE(UM_MARKER_LIST_CHANGED, OnMarkerListChanged)
ON_MESSAGE(UM_MARKER_NO_OP, OnMarkerNoOp)
ON_MESSAGE(UM_MARKER_SELECTED, OnMarkerSelected)
ON_MESSAGE(UM_EFFECT_PAGE_LAYOUT, OnEffectPageLayout)
ON_MESSAGE(UM_SPLIT_AT_TIME, OnSplitAtTime)
ON_MESSAGE(UM_POSITION_TIP_FOLLOW, OnPositionTipFollow)
END_MESSAGE_MAP()

CTimelineDlg::CTimelineDlg(CWnd* pParent) : CDialog(IDD_TIMELINE, pParent) {
  m_tickPen = ::CreatePen(PS_SOLID, 1, 0x666666);
  m_rulerLinePen = ::CreatePen(PS_SOLID, 1, 0xE6E6E6);
  m_rulerFont.CreateFont(8, 8, 0, 0, 400, 0, 0, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                         DEFAULT_QUALITY, FF_SWISS, "MS Serif");
  m_playheadDragPen = ::CreatePen(PS_SOLID, 1, 0x1C1C08);
  // GDI colours hold red in the low byte, so 0xFFC8C8 is blue 255, green 200, red 200: a light
  // blue.
  m_playheadPen = ::CreatePen(PS_SOLID, 1, 0xFFC8C8);
  m_blackPen = ::CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
  // System cursors are shared, which is why the destructor does not release them.
  m_cursorMove = ::LoadCursor(nullptr, IDC_SIZEALL);
  m_cursorArrow = ::LoadCursor(nullptr, IDC_ARROW);
  m_cursorSizeWE = ::LoadCursor(nullptr, IDC_SIZEWE);
}

CTimelineDlg::~CTimelineDlg() {
  m_posTip.Destroy();
  // Has to happen before DestroyWindow below, which clears m_hWnd; the manager would otherwise
  // keep a dead handle in its list.
  if (m_pProjManager && m_hWnd) m_pProjManager->RemoveNotifyWindow(m_hWnd);
  for (Gdiplus::Image*& image : m_toolImages) {
    delete image;
    image = nullptr;
  }
  // The ruler font is missing here because CFont deletes its own handle.
  for (HPEN pen : {m_tickPen, m_rulerLinePen, m_playheadDragPen, m_playheadPen, m_blackPen})
    if (pen) ::DeleteObject(pen);
  if (m_hWnd) DestroyWindow();
}

// ---- Set-up and layout ----

BOOL CTimelineDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  m_cursorMove = ::LoadCursor(nullptr, IDC_SIZEALL);
  m_cursorArrow = ::LoadCursor(nullptr, IDC_ARROW);
  m_cursorSizeWE = ::LoadCursor(nullptr, IDC_SIZEWE);
  LoadToolbarImages();
  // Runs while m_rows is still empty; it supplies the band, header and track areas from which the
  // two fixed rows are built.
  RecalcLayout();

  TimelineRowRecord toolbar;
  toolbar.kind = 0;
  // With the default row height of 40 the toolbar covers y 10 to 50, the ruler 50 to 90, and the
  // first track starts at 90.
  toolbar.rect = CRect(m_headerRect.right, m_topBandRect.bottom, m_topBandRect.right,
                       m_topBandRect.bottom + static_cast<int>(m_rowHeight));
  m_rows.Add(toolbar);
  TimelineRowRecord ruler;
  ruler.kind = 1;
  // The ruler stops short of the vertical scroll bar, and track rows inherit this right edge
  // through AddTrackRow.
  ruler.rect = CRect(toolbar.rect.left, toolbar.rect.bottom, m_topBandRect.right - m_vScrollWidth,
                     toolbar.rect.bottom + static_cast<int>(m_rowHeight));
  m_rows.Add(ruler);
  m_vScrollRect = CRect(m_trackArea.right, ruler.rect.top, m_topBandRect.right, m_trackArea.bottom);
  if (m_toolButtons.IsEmpty()) LayoutToolbar(m_rows[0].rect);

  // The rows of the project the manager holds. (The record is not cleared: when the owner made a
  // project before the window, clearing it would lose that project.)
  if (m_pProjManager) {
    if (ProjectRecord* project = m_pProjManager->GetCurrentProject()) BuildRows(project);
    // Broadcasts can arrive from here on, when the rows are already in place.
    m_pProjManager->AddNotifyWindow(m_hWnd);
  }
  CreateScrollBars();
  GetClientRect(&m_clientRect);
  CEncryptAppDataManager::ReadLines(m_appDir + "/Datas/tips/tmltips.dat", "\r\n", &m_toolTips);
  return TRUE;
}

void CTimelineDlg::RecalcLayout() {
  GetClientRect(&m_clientRect);
  const CRect oldTop = m_topBandRect;
  const CRect oldVScroll = m_vScrollRect;
  m_topBandRect = m_clientRect;
  m_topBandRect.top = 0;
  m_topBandRect.bottom = 10;
  m_headerRect = m_clientRect;
  m_headerRect.top = 10;
  m_headerRect.right = 118;
  m_trackArea = m_headerRect;
  m_trackArea.left = 118;
  m_trackArea.right = m_clientRect.right - m_vScrollWidth;
  m_trackArea.bottom = m_clientRect.bottom - 16;
  // Rows grow by the change of the right edge: from a width of 800 to 1000 each right side moves
  // by 200. The band's bottom is fixed at 10, so dy is 0 after the first call, and on that call
  // there are no rows yet.
  const int dx = m_topBandRect.right - oldTop.right;
  const int dy = m_topBandRect.bottom - oldTop.bottom;
  for (INT_PTR i = 0; i < m_rows.GetSize(); ++i) {
    m_rows[i].rect.right += dx;
    m_rows[i].rect.bottom += dy;
  }
  if (!m_rows.IsEmpty()) {
    m_vScrollRect = CRect(m_trackArea.right, m_rows[1 < m_rows.GetSize() ? 1 : 0].rect.top, m_topBandRect.right,
                          m_trackArea.bottom);
    if (m_toolButtons.IsEmpty()) LayoutToolbar(m_rows[0].rect);
  }
  if (m_vScrollBar.GetSafeHwnd()) LayoutScrollBars(FALSE);
  // The track area shows 120 seconds at zoom 1: a width of 1200 gives 10 pixels per second.
  m_pixelsPerSecond = static_cast<float>(m_trackArea.Width() * 1.0 / 120.0);
  // The axis keeps spanning 120 seconds at zoom 1 in the new width.
  if (m_rows.GetSize() >= 2) {
    UpdateContentWidth();
    UpdateHScrollRange();
  }
  UpdateRowWidths();
  // The bar's former place is repainted, as the new layout may no longer cover it.
  if (m_hWnd) InvalidateRect(&oldVScroll, TRUE);
}

void CTimelineDlg::OnSize(UINT type, int cx, int cy) {
  CDialog::OnSize(type, cx, cy);
  // WM_SIZE can arrive while the window is still being created; the scroll bar's handle shows that
  // OnInitDialog has got past the rows.
  if (m_vScrollBar.GetSafeHwnd()) RecalcLayout();
}

// ---- Rows ----

void CTimelineDlg::RebuildRows() {
  if (!m_pProjManager) return;
  if (ProjectRecord* project = m_pProjManager->GetCurrentProject()) BuildRows(project);
}

// Adds a row per track and removes none. Track rows of an earlier build must be gone before the
// call, or the new ones are inserted in front of them.
void CTimelineDlg::BuildRows(ProjectRecord* project) {
  if (!m_pProjManager || !project) return;
  m_pProjManager->UpdateDuration();
  // Refreshed before the widths and rows, because the time mapping divides by it.
  m_duration = m_pProjManager->GetDisplayDuration();
  UpdateContentWidth();
  for (int i = 0; i < static_cast<int>(project->tracks.size()); ++i) AddTrackRow(i, project);
  UpdateRowWidths();
  UpdateHScrollRange();
  UpdateVScrollRange();
}

// Inserts the row of one track and moves the rows after it down. TRUE comes back even when the
// arguments are refused, so the result does not tell whether a row was added.
BOOL CTimelineDlg::AddTrackRow(int track, ProjectRecord* project) {
  if (m_rows.GetSize() < 2 || !project || track < 0 || track >= static_cast<int>(project->tracks.size())) return TRUE;
  TimelineRowRecord record;
  const TrackRecord& t = project->tracks[static_cast<size_t>(track)];
  std::memcpy(record.trackId, t.trackId, sizeof(record.trackId));
  record.kind = t.kind;
  int index = track + 2;
  // A track beyond the end is appended: track 5 with 3 rows present lands at index 3.
  if (index > m_rows.GetSize()) index = static_cast<int>(m_rows.GetSize());
  if (index == m_rows.GetSize())
    m_rows.Add(record);
  else
    m_rows.InsertAt(index, record);
  // Taken after the insertion; the list may have moved its elements, and index - 1 is the row
  // directly above.
  const CRect above = m_rows[index - 1].rect;
  const int height = static_cast<int>(m_rowHeight);
  for (INT_PTR j = index + 1; j < m_rows.GetSize(); ++j) {
    m_rows[j].rect.top += height;
    m_rows[j].rect.bottom += height;
  }
  m_rows[index].rect = CRect(above.left, above.bottom, above.right, above.bottom + height);
  m_rowsHeight += height;
  return TRUE;
}

int CTimelineDlg::FindLastRowOfKind(int8_t kind) {
  int found = -1;
  for (INT_PTR i = 0; i < m_rows.GetSize(); ++i)
    if (m_rows[i].kind == kind) found = static_cast<int>(i);
  return found;
}

// ---- Time mapping ----

int CTimelineDlg::TimeToX(int64_t t) const {
  // A duration of 0 counts as 1 to avoid dividing by zero. For example, 30000 of 120000 ms on a
  // width of 1200 is 300; at zoom 2 with the left edge at 118 this gives x 718.
  const double d = m_duration > 0 ? static_cast<double>(m_duration) : 1.0;
  const float f = static_cast<float>(static_cast<double>(t) / d * static_cast<double>(m_timelineWidth));
  return static_cast<int>(static_cast<float>(m_trackArea.left) + f * m_zoom);
}

// Truncated apart from the start, so start plus width can fall a pixel short of TimeToX of the
// end: 118.6 and 0.6 give 118 + 0, while the end at 119.2 gives 119.
int CTimelineDlg::SpanWidth(int64_t span) const {
  const double d = m_duration > 0 ? static_cast<double>(m_duration) : 1.0;
  const float f = static_cast<float>(static_cast<double>(span) / d * static_cast<double>(m_timelineWidth));
  return static_cast<int>(f * m_zoom);
}

int64_t CTimelineDlg::XToTime(int x) const {
  if (m_timelineWidth <= 0 || m_zoom <= 0) return 0;
  // Undoes scroll, left edge and zoom in turn: x 618 with a scroll of -100 is 600, and at zoom 2
  // it is 300, or 30000 ms in the example of TimeToX. A point left of the axis start gives a
  // negative time; callers must allow for that.
  const double u = (x - m_trackArea.left - m_hScrollPos) * 1.0 / m_zoom;
  return static_cast<int64_t>(u / static_cast<double>(m_timelineWidth) * static_cast<double>(m_duration));
}

// Gives client coordinates with both scroll offsets included, leaving 2 pixels free at the top of
// the row. A null row or clip yields an empty rectangle.
CRect CTimelineDlg::GetClipRect(const TimelineRowRecord* row, const ClipRecord* clip) {
  if (!row || !clip) return CRect();
  CRect rc;
  rc.top = row->rect.top + 2;
  rc.bottom = row->rect.bottom;
  rc.left = TimeToX(clip->start);
  rc.right = rc.left + SpanWidth(clip->timelineLength);
  rc.OffsetRect(m_hScrollPos, m_vScrollPos);
  return rc;
}

// Joins the given row with the manager's current clip, so the row has to be the one of that clip's
// track; another row would give the right x but the wrong y.
CRect CTimelineDlg::GetCurrentClipRect(int row) {
  if (!m_pProjManager || row < 0 || row >= m_rows.GetSize()) return CRect();
  return GetClipRect(&m_rows[row], m_pProjManager->GetCurrentClip());
}

TrackRecord* CTimelineDlg::RowTrack(int row) {
  if (!m_pProjManager || row < 2) return nullptr;
  return m_pProjManager->GetTrack(row - 2);
}

CRect CTimelineDlg::ShiftedRow(int row) const {
  if (row < 0 || row >= m_rows.GetSize()) return CRect();
  CRect r = m_rows[row].rect;
  // The toolbar and the ruler stay in place when the tracks scroll.
  if (row >= 2) r.OffsetRect(0, m_vScrollPos);
  return r;
}

// A square of 6 pixels at the right edge, centred vertically: top 92 and bottom 130 give 108 to
// 114.
CRect CTimelineDlg::HandleSquare(const CRect& rc) {
  const int top = static_cast<int>((rc.top + rc.bottom) / 2.0 - 3.0);
  return CRect(rc.right - 6, top, rc.right, top + 6);
}

CRect CTimelineDlg::RulerHeaderCell() {
  if (m_rows.GetSize() < 2) return CRect();
  const CRect& r = m_rows[1].rect;
  return CRect(m_headerRect.left, r.top, r.left - 5, r.bottom);
}

LRESULT CTimelineDlg::OnTimelineRedraw(WPARAM, LPARAM) {
  // The track area starts at y 10, so toolbar and ruler are repainted too, but not the header
  // column on the left.
  InvalidateRect(&m_trackArea, TRUE);
  return 1;
}
