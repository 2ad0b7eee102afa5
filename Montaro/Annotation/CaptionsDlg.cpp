/*
 * Keeps the caption records of the project manager and the rows of m_list in step: row i shows
 * record i, and a row number serves directly as an index into captionList. Menu and button
 * commands arrive in OnCommand, which hands each to a method that changes the records and then the
 * matching rows. Times are held in milliseconds and shown as seconds, and a negative start means
 * that the caption has no start time. The rows are first built when the panel is shown, so the
 * list can hold records that have no row yet. Code that walks both therefore has to check both
 * counts.
 */
#include "Montaro/Annotation/CaptionsDlg.h"

#include <cstdlib>

#include "Montaro/Annotation/AnnotationShared.h"
#include "Montaro/Annotation/CaptionFiles.h"
#include "Montaro/Annotation/CaptionStyleFields.h"
#include "Montaro/Annotation/Captions_BatchSettingTime.h"
#include "Montaro/Annotation/TextEffectDlg.h"
#include "Montaro/App/QorEditor.h"
#include "ReUse/DateTimeManager.h"
#include "platform/gdi/gdi.h"
#include "platform/mfc/CDataExchange.h"
#include "platform/mfc/CMenu.h"

namespace {

// OnCommand pairs the ID_ commands with the IDC_BTN_ buttons, so both forms of a command reach the
// same method. Setting the duration has an ID_ command only. The numbers have to agree with the
// menu and dialog resources.
enum : UINT {
  ID_CAPTION_ADD = 33109,
  ID_CAPTION_ADD_IN_ORDER = 33110,
  ID_CAPTION_EDIT = 33113,
  ID_CAPTION_DEL = 33111,
  ID_CAPTION_DEL_ALL = 33112,
  ID_CAPTION_REMOVE_START = 33114,
  ID_CAPTION_REMOVE_ALL_STARTS = 33115,
  ID_CAPTION_SET_START = 33116,
  ID_CAPTION_SET_DURATION = 33172,
  ID_CAPTION_BATCH_TIME = 33117,
  ID_CAPTION_IMPORT = 33107,
  ID_CAPTION_EXPORT = 33036,
  ID_CAPTION_DISPLAY = 33120,
  IDC_BTN_ADD = 6571,
  IDC_BTN_DEL = 6572,
  IDC_BTN_EDIT = 6573,
  IDC_BTN_SETTINGS = 6574,
  IDC_BTN_IMPORT = 6575,
  IDC_BTN_EXPORT = 6576,
  IDC_BTN_ADD_IN_ORDER = 1102,
  IDC_BTN_DEL_ALL = 1103,
  IDC_BTN_SET_START = 1104,
  IDC_BTN_BATCH_TIME = 1105,
  IDC_BTN_REMOVE_START = 1038,
  IDC_BTN_REMOVE_ALL_STARTS = 1041,
};

constexpr int kTextTrack = 5;
// Seven days in milliseconds (7 * 24 * 3600 * 1000), the end time a batch retiming uses when none
// was entered.
constexpr int64_t kSevenDays = 604800000;

// Gives an empty text for a negative start, so a removed start time shows as a blank cell. Zero is
// a real start and is formatted; 1500 is passed on as 1.5 seconds.
CString StartText(int64_t start) {
  return start < 0 ? CString() : CDateTimeManager::FormatSeconds(static_cast<double>(start) / 1000.0);
}

}  // namespace

BEGIN_MESSAGE_MAP(CCaptionsDlg, CAnnotationPanelDlg)
ON_WM_SHOWWINDOW()
ON_NOTIFY(NM_CLICK, IDC_CAPTION_LIST, OnClickList)
ON_NOTIFY(NM_DBLCLK, IDC_CAPTION_LIST, OnDblClickList)
ON_NOTIFY(NM_RCLICK, IDC_CAPTION_LIST, OnRClickList)
END_MESSAGE_MAP()

CCaptionsDlg::CCaptionsDlg(CWnd* pParent) : CAnnotationPanelDlg(IDD_CAPTIONS, pParent, 189, 212, FALSE, &m_list) {}

void CCaptionsDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_CAPTION_LIST, m_list);
  DDX_Check(pDX, 6578, m_bRecordFromMicrophone);
  DDX_Text(pDX, IDC_CAPTION_INLINE_EDIT, m_strInlineText);
}

BOOL CCaptionsDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  // Everything from here on needs the list's window, which m_list gets from the data exchange
  // inside CDialog::OnInitDialog. The column order is fixed by the row code: 0 start, 1 duration,
  // 2 text.
  m_list.InitSkinScrollBars();
  m_list.SetExtendedStyle(m_list.GetExtendedStyle() | LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
  m_list.InsertColumn(0, LoadStringText(114), LVCFMT_LEFT, 120);
  m_list.InsertColumn(1, LoadStringText(181), LVCFMT_LEFT, 120);
  m_list.InsertColumn(2, LoadStringText(122), LVCFMT_LEFT, 500);
  return TRUE;
}

// Writes the whole list, not a single record, so callers change captionList first and save
// afterwards. Without a project manager it does nothing.
void CCaptionsDlg::SaveList() {
  if (m_pProjManager) m_pProjManager->SaveCaptionRecords(m_strCaptionListPath, m_pProjManager->captionList);
}

void CCaptionsDlg::RefreshPreview() {
  if (!m_pProjManager) return;
  // The held frame is dropped before the position is announced, so that a handler of the
  // notification does not find a picture from before the caption change.
  m_pProjManager->positionFrame.reset();
  m_pProjManager->NotifyPositionChanged();
}

void CCaptionsDlg::SetRowTimes(int row, const CaptionRecord& record) {
  m_list.SetItemText(row, 0, StartText(record.start));
  m_list.SetItemText(row, 1, CDateTimeManager::FormatSeconds(static_cast<double>(record.duration) / 1000.0));
}

void CCaptionsDlg::AddCaptionRow(const CaptionRecord& record) {
  const int row = m_list.InsertItem(m_list.GetItemCount(), StartText(record.start));
  SetRowTimes(row, record);
  m_list.SetItemText(row, 2, record.text);
}

// A result of 0 or more guarantees both a project manager and a record at that index. Callers rely
// on this and use m_pProjManager without a test of their own. A row that has no record counts as
// no selection.
int CCaptionsDlg::SelectedRowOrMessage() {
  const int row = FirstSelectedRow(m_list);
  if (row < 0 || !m_pProjManager || row >= m_pProjManager->captionList.GetSize()) {
    ShowSelectItemMessage();
    return -1;
  }
  return row;
}

void CCaptionsDlg::AddCaption() {
  if (!m_pProjManager) return;
  // Captions need a text track in the timeline; without one the user gets a message and nothing is
  // added.
  if (m_pProjManager->FindLastTrackOfKind(kTextTrack) < 0) {
    AfxMessageBox(225);
    return;
  }
  CArray<CaptionRecord>& list = m_pProjManager->captionList;
  CaptionRecord record;
  if (!list.IsEmpty()) {
    // A new caption takes the style, position and duration of the last one, with an animation
    // block of its own, so that a later animation choice changes one caption only.
    record = list[list.GetSize() - 1];
    // Copying the record copies only the shared pointer, so the motion state itself has to be
    // cloned here.
    if (record.motionState) record.motionState = std::make_shared<CaptionMotionState>(*record.motionState);
  } else {
    // Defaults for the first caption of a project: white outline and text, the system's default
    // device font and four seconds of duration. Later captions inherit these through the copy
    // above, including any changes made to the last record in the list.
    captionfields::SetOutlineColor(record, RGB(255, 255, 255));
    captionfields::SetTextColor(record, RGB(255, 255, 255));
    record.duration = 4000;
    LOGFONT font{};
    ::GetObject(::GetStockObject(DEVICE_DEFAULT_FONT), sizeof font, &font);
    captionfields::SetFont(record, font);
    record.position = StoredRectF{10, 80, 80, 10};
  }
  record.start = m_pProjManager->position;
  CQorEditorApp* app = EditorApp();
  // The text is never inherited: it is the product title when the application has one, otherwise a
  // string resource.
  record.text = app && !app->m_strProductTitle.IsEmpty() ? app->m_strProductTitle : LoadStringText(215);
  // The returned index is where the record landed in the list, and the row has to go to the same
  // place. A negative index means that nothing was inserted, so neither rows nor file are touched.
  const int index = m_pProjManager->InsertCaptionRecord(m_strCaptionListPath, &list, m_pProjManager->position, &record);
  if (index < 0) return;
  // With 3 rows, index 1 gets a single new row between the others, while index 3 or more rebuilds
  // all rows. An insertion at the very end takes the rebuilding path too.
  if (index >= m_list.GetItemCount()) {
    // The list was loaded from the caption file first: the rows follow the whole list again.
    m_list.DeleteAllItems();
    for (const CaptionRecord& c : list) AddCaptionRow(c);
  } else {
    m_list.InsertItem(index, StartText(list[index].start));
    SetRowTimes(index, list[index]);
    m_list.SetItemText(index, 2, list[index].text);
  }
  SaveList();
  m_pProjManager->BroadcastMessage(UM_TIMELINE_REDRAW, 0, 0);
}

void CCaptionsDlg::AddCaptionInOrder() {
  if (!m_pProjManager) return;
  ProjectRecord* project = m_pProjManager->GetCurrentProject();
  const int64_t end = project ? project->duration : 0;
  if (m_pProjManager->position >= end) {
    AfxMessageBox(124);
    return;
  }
  // The position moves before AddCaption runs, because AddCaption takes the start from it. With a
  // project of 12000 ms, position 10000 becomes 12000 rather than 14000, and the next call stops
  // at the check above. The step stays at 4000 ms whatever duration the new caption inherits.
  m_pProjManager->position = std::min(m_pProjManager->position + 4000, end);
  AddCaption();
}

void CCaptionsDlg::DeleteCaption() {
  const int row = SelectedRowOrMessage();
  if (row < 0) return;
  // Record and row are removed at the same index; leaving either out would shift every later row
  // against its record.
  m_pProjManager->captionList.RemoveAt(row);
  SaveList();
  m_list.DeleteItem(row);
  RefreshPreview();
}

void CCaptionsDlg::DeleteAllCaptions() {
  if (!m_pProjManager) return;
  m_pProjManager->captionList.RemoveAll();
  SaveList();
  m_list.DeleteAllItems();
}

void CCaptionsDlg::SetStartTime() {
  const int row = SelectedRowOrMessage();
  if (row < 0) return;
  CaptionRecord& record = m_pProjManager->captionList[row];
  record.start = m_pProjManager->position;
  m_list.SetItemText(row, 0, StartText(record.start));
}

void CCaptionsDlg::RemoveStartTime() {
  const int row = SelectedRowOrMessage();
  if (row < 0) return;
  // -1 is the mark for no start time; the caption stays in the list with its text and duration.
  m_pProjManager->captionList[row].start = -1;
  SaveList();
  m_list.SetItemText(row, 0, "");
}

void CCaptionsDlg::RemoveAllStartTimes() {
  if (!m_pProjManager) return;
  CArray<CaptionRecord>& list = m_pProjManager->captionList;
  for (INT_PTR i = 0; i < list.GetSize(); ++i) {
    list[i].start = -1;
    // Every record loses its start, but only those that already have a row have a cell to clear.
    if (i < m_list.GetItemCount()) m_list.SetItemText(static_cast<int>(i), 0, "");
  }
  SaveList();
}

// Offers the duration of the first selected caption as the initial value and gives the chosen one
// to all selected captions. A choice of 2.5 seconds is stored as 2500; fractions of a millisecond
// are cut off. Cancelling the picker changes nothing.
void CCaptionsDlg::SetDuration() {
  const int first = SelectedRowOrMessage();
  if (first < 0) return;
  double seconds = static_cast<double>(m_pProjManager->captionList[first].duration) / 1000.0;
  if (!Pickers().chooseDuration(this, &seconds)) return;
  const int64_t duration = static_cast<int64_t>(seconds * 1000);
  POSITION pos = m_list.GetFirstSelectedItemPosition();
  while (pos) {
    const int row = m_list.GetNextSelectedItem(pos);
    // Selected rows beyond the end of the record list are passed over, since SelectedRowOrMessage
    // has checked the first one only.
    if (row < 0 || row >= m_pProjManager->captionList.GetSize()) continue;
    m_pProjManager->captionList[row].duration = duration;
    SaveList();
    SetRowTimes(row, m_pProjManager->captionList[row]);
  }
}

void CCaptionsDlg::EditCaptionStyle(int row) {
  if (!m_pProjManager || row < 0 || row >= m_pProjManager->captionList.GetSize()) return;
  CTextEffectDlg dlg(this);
  dlg.m_pProjManager = m_pProjManager;
  // The dialog works on a pointer into the array itself. The list must not grow or shrink while
  // the dialog is open, because CArray may then move its elements and leave the pointer dangling.
  dlg.m_pCaption = &m_pProjManager->captionList[row];
  dlg.m_pStylePresets = m_pStylePresets;
  dlg.m_pAnimationPresets = m_pAnimationPresets;
  if (dlg.DoModal() != IDOK) return;
  SaveList();
  m_pProjManager->BroadcastMessage(UM_TIMELINE_REDRAW, 0, 0);
  m_list.SetItemText(row, 2, dlg.m_strText);
}

void CCaptionsDlg::BatchSetTime() {
  if (!m_pProjManager) return;
  CCaptions_BatchSettingTime dlg(this, this);
  if (dlg.DoModal() != IDOK) return;
  int first = 0;
  // Starting from the selected caption needs a selection; without one the user gets the message
  // and no caption is changed.
  if (dlg.m_nStartCaption == 1) {
    first = SelectedRowOrMessage();
    if (first < 0) return;
  }
  // Both fields are seconds as text: "1.5" gives 1500. Text that does not begin with a number
  // counts as 0, which for the end time means the seven-day limit.
  const int64_t step = static_cast<int64_t>(std::atof(dlg.m_strStep) * 1000);
  int64_t end = static_cast<int64_t>(std::atof(dlg.m_strEndTime) * 1000);
  if (end == 0) end = kSevenDays;
  CArray<CaptionRecord>& list = m_pProjManager->captionList;
  const int rows = std::min(m_list.GetItemCount(), static_cast<int>(list.GetSize()));
  for (int i = first; i < rows; ++i) {
    // The end caption is a row index and is itself still included: 3 lets row 3 through and stops
    // at row 4. Index 0 sets no limit.
    if (dlg.m_nEndCaption > 0 && i > dlg.m_nEndCaption) break;
    // The changes are made on a copy that is stored only after the checks below. A caption that
    // would break a limit therefore keeps its old times, and the loop ends there with the earlier
    // captions already changed.
    CaptionRecord record = list[i];
    const int64_t t = dlg.m_nStartTime == 1 ? m_pProjManager->position : record.start;
    if (dlg.m_nMode == 0) {
      record.start = t + step;
    } else if (dlg.m_nMode == 1) {
      // Increasing moves the start and lengthens the caption by the same step: with 500, a start
      // of 2000 and duration of 4000 become 2500 and 4500. Only this mode looks at the end time.
      record.start += step;
      record.duration += step;
      if (record.start > end) break;
    } else {
      record.start -= step;
      record.duration -= step;
      if (record.start < 0) break;
    }
    list[i] = record;
    SetRowTimes(i, record);
  }
  SaveList();
}

void CCaptionsDlg::ImportCaptions() {
  if (!m_pProjManager) return;
  CString path;
  if (!Pickers().chooseOpenFile(this, kCaptionImportFilter, &path)) return;
  CArray<CaptionRecord>& list = m_pProjManager->captionList;
  // The old size marks where the imported captions begin, as the import adds to the end of the
  // list. With 5 captions held and 3 imported, rows are added for records 5 to 7.
  const INT_PTR first = list.GetSize();
  ImportCaptionFile(m_pProjManager, path, &list);
  for (INT_PTR i = first; i < list.GetSize(); ++i) AddCaptionRow(list[i]);
  SaveList();
}

void CCaptionsDlg::ExportCaptions() {
  if (!m_pProjManager) return;
  CString path;
  if (!Pickers().chooseSaveFile(nullptr, kCaptionExportFilter, &path)) return;
  CaptionExportFailure failure = kCaptionExportNone;
  if (ExportCaptionFile(m_pProjManager, path, m_pProjManager->captionList, &failure)) return;
  // The general reason stands unless the export named a more exact one. The path is appended to
  // the message, so these strings have to read well with a path after them.
  UINT reason = IDS_CAPTIONS_NOT_WRITTEN;
  switch (failure) {
    case kCaptionExportUnknownKind: reason = IDS_CAPTIONS_UNKNOWN_KIND; break;
    case kCaptionExportNoStartTimes: reason = IDS_CAPTIONS_NO_START_TIMES; break;
    case kCaptionExportNoText: reason = IDS_CAPTIONS_NO_TEXT; break;
    default: break;
  }
  AfxMessageBox(LoadStringText(reason) + path, MB_OK | MB_ICONERROR);
}

// Works without a message when nothing is selected, unlike the menu commands. UpdateData has to
// run before the text is used, since m_strInlineText holds the edit's content only after that
// exchange.
void CCaptionsDlg::CommitInlineText() {
  const int row = FirstSelectedRow(m_list);
  if (row < 0 || !m_pProjManager || row >= m_pProjManager->captionList.GetSize()) return;
  UpdateData(TRUE);
  m_pProjManager->captionList[row].text = m_strInlineText;
  SaveList();
  m_list.SetItemText(row, 2, m_strInlineText);
  RefreshPreview();
}

BOOL CCaptionsDlg::PreTranslateMessage(MSG* pMsg) {
  // Reacts to the release of Enter, which comes once per press however long the key is held, and
  // only when the edit has the message. The message is still passed on to the dialog.
  if (pMsg && pMsg->message == WM_KEYUP && pMsg->wParam == VK_RETURN) {
    CWnd* edit = GetDlgItem(IDC_CAPTION_INLINE_EDIT);
    if (edit && pMsg->hwnd == edit->GetSafeHwnd()) CommitInlineText();
  }
  return CDialog::PreTranslateMessage(pMsg);
}

BOOL CCaptionsDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  switch (LOWORD(wParam)) {
    case ID_CAPTION_ADD:
    case IDC_BTN_ADD: AddCaption(); break;
    case ID_CAPTION_ADD_IN_ORDER:
    case IDC_BTN_ADD_IN_ORDER: AddCaptionInOrder(); break;
    case ID_CAPTION_EDIT:
    case IDC_BTN_EDIT:
    case ID_CAPTION_DISPLAY:
    case IDC_BTN_SETTINGS:
      // The display settings commands share this case with editing: both open the text-effect
      // editor for the selected caption.
      if (const int row = SelectedRowOrMessage(); row >= 0) EditCaptionStyle(row);
      break;
    case ID_CAPTION_DEL:
    case IDC_BTN_DEL: DeleteCaption(); break;
    case ID_CAPTION_DEL_ALL:
    case IDC_BTN_DEL_ALL: DeleteAllCaptions(); break;
    case ID_CAPTION_REMOVE_START:
    case IDC_BTN_REMOVE_START: RemoveStartTime(); break;
    case ID_CAPTION_REMOVE_ALL_STARTS:
    case IDC_BTN_REMOVE_ALL_STARTS: RemoveAllStartTimes(); break;
    case ID_CAPTION_SET_START:
    case IDC_BTN_SET_START: SetStartTime(); break;
    case ID_CAPTION_SET_DURATION: SetDuration(); break;
    case ID_CAPTION_BATCH_TIME:
    case IDC_BTN_BATCH_TIME: BatchSetTime(); break;
    case ID_CAPTION_IMPORT:
    case IDC_BTN_IMPORT: ImportCaptions(); break;
    case ID_CAPTION_EXPORT:
    case IDC_BTN_EXPORT: ExportCaptions(); break;
    default: break;
  }
  // Handled commands are passed on as well, so a message map entry for one of these IDs would run
  // in addition to the method called above.
  return CWnd::OnCommand(wParam, lParam);
}

// ---- List ----

void CCaptionsDlg::OnClickList(NMHDR*, LRESULT* pResult) {
  if (pResult) *pResult = 0;
}

void CCaptionsDlg::OnDblClickList(NMHDR*, LRESULT* pResult) {
  if (pResult) *pResult = 0;
  const int row = FirstSelectedRow(m_list);
  // A double click with no row selected is ignored without a message; EditCaptionStyle checks the
  // upper bound.
  if (row >= 0) EditCaptionStyle(row);
}

void CCaptionsDlg::OnRClickList(NMHDR*, LRESULT* pResult) {
  if (pResult) *pResult = 0;
  CMenu menu;
  if (!menu.LoadMenu(212)) return;
  CMenu* popup = menu.GetSubMenu(0);
  if (!popup) return;
  CPoint cursor;
  ::GetCursorPos(&cursor);
  // The panel owns the popup, so a chosen item comes back as a command to OnCommand. The submenu
  // belongs to the local menu object, which is destroyed on return, after the tracking has ended.
  popup->TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, cursor.x, cursor.y, this);
}

void CCaptionsDlg::RefreshList() {
  m_list.DeleteAllItems();
  if (m_pProjManager)
    for (const CaptionRecord& record : m_pProjManager->captionList) AddCaptionRow(record);
}

void CCaptionsDlg::OnShowWindow(BOOL bShow, UINT nStatus) {
  CDialog::OnShowWindow(bShow, nStatus);
  if (!bShow || !m_bFirstShow) return;
  RefreshList();
  // Later shows keep the rows as they are until the flag is set again.
  m_bFirstShow = 0;
}
