/*
 * Lists the cursor effects of a project, one row per record of cursorList with the same index, and
 * lets the user add, delete and edit them. Commands and double clicks lead to methods that change
 * the record list, save it and adjust the rows. The settings dialog is a member, and its values
 * are copied into the record once it is confirmed. The rows are rebuilt when the panel is shown
 * with m_bReload set.
 */
#include "Montaro/Annotation/CursorEffectDlg.h"

#include "Montaro/Annotation/CursorEffectFields.h"
#include "platform/mfc/CDataExchange.h"

namespace {

enum : UINT {
  ID_CURSOR_ADD = 33057,
  ID_CURSOR_EDIT = 33060,
  ID_CURSOR_DEL = 33130,
  ID_CURSOR_DEL_ALL = 33059,
  ID_CURSOR_PROPERTIES = 33129,
  IDC_BTN_ADD = 6538,
  IDC_BTN_DEL = 6539,
  IDC_BTN_PROPERTIES = 1095,
};

}  // namespace

BEGIN_MESSAGE_MAP(CCursorEffectDlg, CAnnotationPanelDlg)
ON_NOTIFY(NM_CLICK, IDC_CURSOR_LIST, OnClickList)
ON_NOTIFY(NM_DBLCLK, IDC_CURSOR_LIST, OnDblClickList)
ON_WM_SHOWWINDOW()
END_MESSAGE_MAP()

CCursorEffectDlg::CCursorEffectDlg(CWnd* pParent)
    : CAnnotationPanelDlg(IDD_CURSOR_EFFECT, pParent, 195, 179, TRUE, &m_list) {}

void CCursorEffectDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_CURSOR_LIST, m_list);
  DDX_Control(pDX, IDC_BTN_ADD, m_btnAdd);
  DDX_Control(pDX, IDC_BTN_DEL, m_btnDel);
}

BOOL CCursorEffectDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  // The list calls need the window that CDialog::OnInitDialog attaches to m_list through the data
  // exchange.
  m_list.InitSkinScrollBars();
  m_list.SetExtendedStyle(m_list.GetExtendedStyle() | LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
  m_list.InsertColumn(0, LoadStringText(114), LVCFMT_LEFT, 120);
  m_list.InsertColumn(1, LoadStringText(116), LVCFMT_LEFT, 500);
  m_list.SetRedraw(TRUE);
  return TRUE;
}

// Takes what follows the last dot of the clip's file name: "a.b.mp4" gives "mp4". A missing
// manager or a name without a dot gives an empty text.
CString CCursorEffectDlg::ClipExtensionAt(CQorProjManager* manager, int64_t time) {
  if (!manager) return CString();
  const CString name = manager->GetClipFileNameAtTime(time);
  const int dot = name.ReverseFind('.');
  return dot < 0 ? CString() : name.Mid(dot + 1);
}

void CCursorEffectDlg::InsertRow(int row, const CursorRecord& cursor) {
  CString start;
  start.Format("%.2f", static_cast<double>(cursor.start) / 1000.0);
  // The row is limited to the current row count, so index 5 in a list of 3 rows is appended as row
  // 3. The second column uses the index InsertItem returns, which is where the row really is.
  const int at = m_list.InsertItem(std::min(row, m_list.GetItemCount()), start);
  m_list.SetItemText(at, 1, ClipExtensionAt(m_pProjManager, cursor.start));
}

void CCursorEffectDlg::SaveList() {
  if (m_pProjManager)
    m_pProjManager->SaveCursorRecords(m_strCursorListPath, m_strSecondPath, m_pProjManager->cursorList);
}

void CCursorEffectDlg::OnAdd() {
  if (!m_pProjManager) return;
  CursorRecord cursor;
  cursor.values16[0] = 16;
  cursor.values16[1] = 16;
  // The position is read once, so that the insertion and the row shown for it use the same time.
  const int64_t position = m_pProjManager->position;
  const int index =
      m_pProjManager->InsertCursorRecord(CString(), CString(), &m_pProjManager->cursorList, position, &cursor);
  if (index < 0) return;
  // InsertRow reads the start from the record it is given, so this local one has to carry the
  // position before the row is built.
  cursor.start = position;
  InsertRow(index, cursor);
  SaveList();
  m_pProjManager->NotifyPositionChanged();
}

void CCursorEffectDlg::OnDel() {
  const int row = FirstSelectedRow(m_list);
  // The message also covers a missing project manager and a row that has no record behind it.
  if (row < 0 || !m_pProjManager || row >= m_pProjManager->cursorList.GetSize()) {
    ShowSelectItemMessage();
    return;
  }
  m_pProjManager->cursorList.RemoveAt(row);
  SaveList();
  m_list.DeleteItem(row);
  m_pProjManager->NotifyPositionChanged();
}

void CCursorEffectDlg::OnDelAll() {
  if (!m_pProjManager) return;
  while (m_list.GetItemCount() > 0) {
    // There may be fewer records than rows, so the record list is checked on each pass while the
    // rows set the number of passes.
    if (m_pProjManager->cursorList.GetSize() > 0) m_pProjManager->cursorList.RemoveAt(0);
    m_list.DeleteItem(0);
  }
  // Records without a row (the list was not rebuilt since a project was opened) go as well.
  m_pProjManager->cursorList.RemoveAll();
  SaveList();
  m_pProjManager->NotifyPositionChanged();
}

void CCursorEffectDlg::OnProperties() {
  const int row = FirstSelectedRow(m_list);
  if (row < 0) {
    ShowSelectItemMessage();
    return;
  }
  EditCursorRecord(row);
}

void CCursorEffectDlg::EditCursorRecord(int row) {
  // Cancelling leaves the record as it was. The row is checked only after the dialog has closed,
  // right before the reference into the list is taken, so the check holds for the list as it then
  // is.
  if (m_dlgSetting.DoModal() != IDOK) return;
  if (!m_pProjManager || row < 0 || row >= m_pProjManager->cursorList.GetSize()) return;
  CursorRecord& cursor = m_pProjManager->cursorList[row];
  const CCursorSettingDlg& s = m_dlgSetting;
  // Only a bitmap picture reaches the record; the record shares it with the dialog.
  cursor.cursorImage = s.m_bitmap;
  // One size serves as both width and height: a decoration size of 24 fills both values here and
  // the last two of the mark. The left and right click marks are built in the same way from their
  // own sizes.
  cursor.values16[0] = s.m_nDecorationSize;
  cursor.values16[1] = s.m_nDecorationSize;
  cursorfields::SetMark(cursor, cursorfields::kDecoration,
                        {s.m_nDecorationShape, s.m_clrDecoration, s.m_nDecorationSize, s.m_nDecorationSize});
  cursorfields::SetTransparency(cursor, s.m_nTransparency);
  cursorfields::SetMark(cursor, cursorfields::kLeftClick,
                        {s.m_nLeftShape, s.m_clrLeftClick, s.m_nLeftSize, s.m_nLeftSize});
  cursorfields::SetMark(cursor, cursorfields::kRightClick,
                        {s.m_nRightShape, s.m_clrRightClick, s.m_nRightSize, s.m_nRightSize});
  SaveList();
}

// Rebuilds the rows in record order, which restores the match between row and record index.
// Without a project manager the list ends up empty.
void CCursorEffectDlg::RefreshList() {
  m_list.DeleteAllItems();
  if (!m_pProjManager) return;
  for (INT_PTR i = 0; i < m_pProjManager->cursorList.GetSize(); ++i)
    InsertRow(static_cast<int>(i), m_pProjManager->cursorList[i]);
}

BOOL CCursorEffectDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  switch (LOWORD(wParam)) {
    case ID_CURSOR_ADD:
    case IDC_BTN_ADD: OnAdd(); break;
    case ID_CURSOR_DEL:
    case IDC_BTN_DEL: OnDel(); break;
    // Deleting all has a single command ID, while adding, deleting and the properties can also
    // come from a button.
    case ID_CURSOR_DEL_ALL: OnDelAll(); break;
    case ID_CURSOR_EDIT:
    case ID_CURSOR_PROPERTIES:
    case IDC_BTN_PROPERTIES: OnProperties(); break;
    default: break;
  }
  return CDialog::OnCommand(wParam, lParam);
}

void CCursorEffectDlg::OnClickList(NMHDR*, LRESULT* pResult) {
  if (pResult) *pResult = 0;
}

void CCursorEffectDlg::OnDblClickList(NMHDR*, LRESULT* pResult) {
  if (pResult) *pResult = 0;
  // OnProperties makes its own check, so a double click with no selected row shows the selection
  // message.
  OnProperties();
}

void CCursorEffectDlg::OnShowWindow(BOOL bShow, UINT nStatus) {
  CDialog::OnShowWindow(bShow, nStatus);
  // The flag is cleared only after a rebuild, so a request made while the panel is hidden waits
  // for the next show.
  if (bShow && m_bReload) {
    RefreshList();
    m_bReload = 0;
  }
}
