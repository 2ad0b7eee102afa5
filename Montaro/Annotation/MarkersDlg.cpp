/*
 * Lists the project's markers and turns menu and button commands into changes of the project
 * manager's marker list. Row i of the control stands for markerList[i], so code that adds, removes
 * or edits a marker must keep both in step. Deleting and editing change the record, save the list
 * and then touch the row; adding only asks the manager, and the row is inserted when
 * UM_MARKER_ADDED arrives. Splitting changes no marker: it broadcasts the marker's time and a
 * track number.
 */
#include "Montaro/Annotation/MarkersDlg.h"

#include "Montaro/Annotation/MarkerProperty.h"
#include "Montaro/App/QorEditor.h"
#include "ReUse/Control/ControlHelper/ControlHelper.h"
#include "platform/mfc/CDataExchange.h"

namespace {

enum : UINT {
  ID_MARKER_ADD = 33109,
  ID_MARKER_DEL = 33111,
  ID_MARKER_DEL_ALL = 33112,
  ID_SPLIT_CURRENT_BY_SELECTED = 33145,
  ID_SPLIT_CURRENT_BY_ALL = 33146,
  ID_SPLIT_ALL_BY_SELECTED = 33170,
  ID_SPLIT_ALL_BY_ALL = 33171,
  ID_MARKER_PROPERTIES = 33050,
  // The five IDs from here to IDC_BTN_SPLIT_ALL must stay consecutive, because DoDataExchange
  // attaches button i to IDC_BTN_ADD + i, from 6725 to 6729.
  IDC_BTN_ADD = 6725,
  IDC_BTN_DEL = 6726,
  IDC_BTN_DEL_ALL = 6727,
  IDC_BTN_SPLIT_VIDEO = 6728,
  IDC_BTN_SPLIT_ALL = 6729,
  IDC_BTN_PROPERTIES = 1100,
};

}  // namespace

BEGIN_MESSAGE_MAP(CMarkersDlg, CAnnotationPanelDlg)
ON_NOTIFY(NM_CLICK, IDC_MARKER_LIST, OnClickList)
ON_NOTIFY(NM_DBLCLK, IDC_MARKER_LIST, OnDblClickList)
ON_WM_SHOWWINDOW()
ON_MESSAGE(UM_MARKER_ADDED, OnMarkerAdded)
ON_MESSAGE(UM_MARKER_LIST_CHANGED, OnMarkerListChanged)
ON_MESSAGE(UM_MARKER_NO_OP, OnMarkerNoOp)
ON_MESSAGE(UM_MARKER_SELECTED, OnMarkerSelected)
END_MESSAGE_MAP()

CMarkersDlg::CMarkersDlg(CWnd* pParent) : CAnnotationPanelDlg(IDD_MARKERS, pParent, 193, 261, TRUE, &m_list) {}

void CMarkersDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_MARKER_LIST, m_list);
  for (int i = 0; i < 5; ++i) DDX_Control(pDX, IDC_BTN_ADD + i, m_buttons[i]);
}

BOOL CMarkersDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  m_list.InitSkinScrollBars();
  m_list.SetExtendedStyle(m_list.GetExtendedStyle() | LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
  m_list.InsertColumn(0, LoadStringText(102), LVCFMT_LEFT, 200);
  m_list.InsertColumn(1, LoadStringText(114), LVCFMT_LEFT, 100);
  m_list.InsertColumn(2, LoadStringText(121), LVCFMT_LEFT, 100);
  m_list.SetRedraw(TRUE);
  // Registers this window for the manager's messages, so the manager must be set before the dialog
  // is created.
  if (m_pProjManager) m_pProjManager->AddNotifyWindow(m_hWnd);
  return TRUE;
}

void CMarkersDlg::SaveList() {
  if (m_pProjManager) m_pProjManager->SaveMarkerRecords(m_strMarkerListPath, m_pProjManager->markerList);
}

// Ignores a row outside the list, such as a current marker of -1, so the message handlers can pass
// on indexes unchecked.
void CMarkersDlg::SelectRow(int row) {
  if (row >= 0 && row < m_list.GetItemCount()) CControlHelper::SelectListItem(row, &m_list);
}

void CMarkersDlg::OnAdd() {
  if (m_pProjManager) m_pProjManager->AddMarker();
}

void CMarkersDlg::OnDel() {
  const int row = FirstSelectedRow(m_list);
  // The row is also checked against the manager's list, since RemoveAt works on that list and not
  // on the control. With several rows selected, only the first is deleted.
  if (row < 0 || !m_pProjManager || row >= m_pProjManager->markerList.GetSize()) {
    ShowSelectItemMessage();
    return;
  }
  m_pProjManager->markerList.RemoveAt(row);
  SaveList();
  m_pProjManager->currentMarker -= 1;
  m_list.DeleteItem(row);
}

void CMarkersDlg::OnDelAll() {
  if (!m_pProjManager) return;
  m_pProjManager->markerList.RemoveAll();
  SaveList();
  m_list.DeleteAllItems();
}

// Splits the current track at the selected markers. The "split all" commands pass -1 in place of a
// track number.
void CMarkersDlg::OnSplitTheVideoAtTheMarker() {
  SplitAtSelectedMarkers(m_pProjManager ? m_pProjManager->currentTrack : -1);
}

// Works on the current track too, but at every marker in the list, selected or not.
void CMarkersDlg::OnSplitAllVideosAtTheMarker() {
  SplitAtAllMarkers(m_pProjManager ? m_pProjManager->currentTrack : -1);
}

void CMarkersDlg::SplitAtSelectedMarkers(int track) {
  // GetNextSelectedItem returns the row at pos and moves pos on to the next selected one, or to
  // null after the last.
  POSITION pos = m_list.GetFirstSelectedItemPosition();
  if (!pos) {
    ShowSelectItemMessage();
    return;
  }
  while (pos) SplitAtMarker(m_list.GetNextSelectedItem(pos), track);
}

// Returns the number of markers it went through, 0 without a manager. The count is taken once;
// SplitAtMarker checks each index again, in case the list gets shorter during the broadcasts.
int CMarkersDlg::SplitAtAllMarkers(int track) {
  if (!m_pProjManager) return 0;
  const int count = static_cast<int>(m_pProjManager->markerList.GetSize());
  for (int i = 0; i < count; ++i) SplitAtMarker(i, track);
  return count;
}

// Returns 1 for a bad index as well as after a broadcast, so the result does not tell whether a
// split was requested.
int CMarkersDlg::SplitAtMarker(int index, int track) {
  if (!m_pProjManager || index < 0 || index >= m_pProjManager->markerList.GetSize()) return 1;
  // The start is in milliseconds and travels as an unsigned 32-bit value, enough for about 49
  // days.
  const int64_t time = m_pProjManager->markerList[index].start;
  m_pProjManager->BroadcastMessage(UM_SPLIT_AT_TIME, static_cast<WPARAM>(static_cast<uint32_t>(time)),
                                   static_cast<LPARAM>(track));
  return 1;
}

void CMarkersDlg::OnProperties() {
  const int row = FirstSelectedRow(m_list);
  if (row < 0) {
    ShowSelectItemMessage();
    return;
  }
  EditMarker(row);
}

void CMarkersDlg::EditMarker(int index) {
  if (!m_pProjManager || index < 0 || index >= m_pProjManager->markerList.GetSize()) return;
  // The dialog's result goes into a copy that is stored only after OK, so a cancelled edit changes
  // neither the list nor the file. The time column needs no update, as the start cannot be edited
  // here.
  MarkerRecord marker = m_pProjManager->markerList[index];
  CMarkerProperty dlg;
  if (!marker.name.IsEmpty()) dlg.m_strName = marker.name;
  if (!marker.memo.IsEmpty()) dlg.m_strMemo = marker.memo;
  if (dlg.DoModal() != IDOK) return;
  marker.name = dlg.m_strName;
  marker.memo = dlg.m_strMemo;
  m_pProjManager->markerList.SetAt(index, marker);
  SaveList();
  m_list.SetItemText(index, 0, marker.name);
  m_list.SetItemText(index, 2, marker.memo);
}

// Goes to the first selected row, not to the manager's currentMarker. The position must be set
// before the notice, so that those notified read the new one.
void CMarkersDlg::GoToCurrentMarker() {
  const int row = FirstSelectedRow(m_list);
  if (row < 0 || !m_pProjManager || row >= m_pProjManager->markerList.GetSize()) {
    ShowSelectItemMessage();
    return;
  }
  m_pProjManager->position = m_pProjManager->markerList[row].start;
  m_pProjManager->NotifyPositionChanged();
}

// Rebuilds all rows from the manager's list and returns their number; the selection is lost.
// Without a manager the list ends up empty.
int CMarkersDlg::RefreshList() {
  m_list.DeleteAllItems();
  if (!m_pProjManager) return 0;
  const int count = static_cast<int>(m_pProjManager->markerList.GetSize());
  for (int i = 0; i < count; ++i) {
    const MarkerRecord& marker = m_pProjManager->markerList[i];
    m_list.InsertItem(i, marker.name);
    CString time;
    // Milliseconds are shown as seconds with two decimals: 12340 becomes "12.34".
    time.Format("%.2f", static_cast<double>(marker.start) / 1000.0);
    m_list.SetItemText(i, 1, time);
    m_list.SetItemText(i, 2, marker.memo);
  }
  return count;
}

BOOL CMarkersDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  // Menu items and buttons share their handlers. After the switch the command still goes on to
  // CDialog, handled or not.
  switch (LOWORD(wParam)) {
    case ID_MARKER_ADD:
    case IDC_BTN_ADD: OnAdd(); break;
    case ID_MARKER_DEL:
    case IDC_BTN_DEL: OnDel(); break;
    case ID_MARKER_DEL_ALL:
    case IDC_BTN_DEL_ALL: OnDelAll(); break;
    case ID_SPLIT_CURRENT_BY_SELECTED:
    case IDC_BTN_SPLIT_VIDEO: OnSplitTheVideoAtTheMarker(); break;
    case ID_SPLIT_CURRENT_BY_ALL:
    case IDC_BTN_SPLIT_ALL: OnSplitAllVideosAtTheMarker(); break;
    case ID_SPLIT_ALL_BY_SELECTED: SplitAtSelectedMarkers(-1); break;
    case ID_SPLIT_ALL_BY_ALL: SplitAtAllMarkers(-1); break;
    case ID_MARKER_PROPERTIES:
    case IDC_BTN_PROPERTIES: OnProperties(); break;
    default: break;
  }
  return CDialog::OnCommand(wParam, lParam);
}

// ---- List and the project manager's messages ----

void CMarkersDlg::OnClickList(NMHDR*, LRESULT* pResult) {
  if (pResult) *pResult = 0;
  const int row = FirstSelectedRow(m_list);
  if (row < 0 || !m_pProjManager) return;
  // Set before the broadcast, so receivers already find the new current marker. If the message
  // comes back to this window, OnMarkerSelected just selects the same row again.
  m_pProjManager->currentMarker = row;
  m_pProjManager->BroadcastMessage(UM_MARKER_SELECTED, static_cast<WPARAM>(row), 0);
}

void CMarkersDlg::OnDblClickList(NMHDR*, LRESULT* pResult) {
  if (pResult) *pResult = 0;
  const int row = FirstSelectedRow(m_list);
  if (row >= 0) EditMarker(row);
}

LRESULT CMarkersDlg::OnMarkerAdded(WPARAM wParam, LPARAM) {
  const int index = static_cast<int>(wParam);
  if (!m_pProjManager || index < 0 || index >= m_pProjManager->markerList.GetSize()) return 1;
  // Inserting at the marker's own index keeps rows and records aligned. The index is capped at the
  // row count: index 5 with 3 rows gives row 3.
  const int row = m_list.InsertItem(std::min(index, m_list.GetItemCount()), m_pProjManager->markerList[index].name);
  CString time;
  // The time comes from the manager's current position, not from the record, and has three
  // decimals: 12340 becomes "12.340".
  time.Format("%-.3f", static_cast<double>(m_pProjManager->position) / 1000.0);
  m_list.SetItemText(row, 1, time);
  SelectRow(row);
  return 1;
}

// Moves the selection to the current marker; the rows are not rebuilt.
LRESULT CMarkersDlg::OnMarkerListChanged(WPARAM, LPARAM) {
  if (m_pProjManager) SelectRow(m_pProjManager->currentMarker);
  return 1;
}

LRESULT CMarkersDlg::OnMarkerNoOp(WPARAM, LPARAM) { return 1; }

LRESULT CMarkersDlg::OnMarkerSelected(WPARAM wParam, LPARAM) {
  SelectRow(static_cast<int>(wParam));
  return 1;
}

void CMarkersDlg::OnShowWindow(BOOL bShow, UINT nStatus) {
  CDialog::OnShowWindow(bShow, nStatus);
  // Refilling waits until the panel is shown. The flag is then cleared, so showing the panel again
  // keeps the rows and the selection.
  if (bShow && m_bReload) {
    RefreshList();
    m_bReload = 0;
  }
}
