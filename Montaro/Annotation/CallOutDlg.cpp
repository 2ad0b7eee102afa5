/*
 * Keeps the project's calloutList, the rows of m_list and the other editor windows in step. Row i
 * stands for record i, so a selected row indexes the record directly, and every insertion or
 * removal has to be made in both places. OnCommand receives the menu commands and hidden buttons,
 * looks up the selected record when the command needs one, and passes it to the method that does
 * the work. Changes are announced through the project manager's broadcasts: a timeline redraw
 * after adding, deleting or editing content, a frame editor redraw after a style command. Clicking
 * a row moves the project position to that callout's start.
 */
#include "Montaro/Annotation/CallOutDlg.h"

#include <cstdlib>

#include "Montaro/Annotation/CalloutFields.h"
#include "Montaro/Annotation/CalloutProperty.h"
#include "Montaro/Annotation/CalloutText.h"
#include "Montaro/Annotation/Callout_SelShapeDlg.h"
#include "Montaro/App/QorEditor.h"
#include "ReUse/Control/ControlHelper/ControlHelper.h"
#include "platform/mfc/CDataExchange.h"
#include "platform/mfc/CMenu.h"

using namespace calloutfields;

namespace {

// Columns of the callout shape table, as the shipped shape file and the project model hold them:
// the name, the shape id, the path data.
constexpr int kShapeIdColumn = 1;
constexpr int kShapePrefixColumn = 0;
constexpr int kShapePathColumn = 2;

// Commands of the callouts menu.
enum : UINT {
  ID_CALLOUT_ADD = 33131,
  ID_CALLOUT_DEL = 33132,
  ID_CALLOUT_DEL_ALL = 33139,
  ID_CALLOUT_SELECT_SHAPE = 33133,
  ID_CALLOUT_PROPERTIES = 33138,
  ID_BORDER_NONE = 33077,
  ID_BORDER_COLOR = 33076,
  ID_BORDER_WIDTH_1 = 33091,
  ID_BORDER_WIDTH_16 = 33106,
  ID_FILL_NONE = 33079,
  ID_FILL_COLOR = 33080,
  ID_FILL_GRADIENT = 33081,
  ID_FILL_IMAGE = 33188,
  ID_STYLE_3D = 33083,
  ID_STYLE_INNER_LIGHT = 33086,
  ID_TRANSPARENCY = 33176,
  ID_FLIP_HORIZONTAL = 33177,
  ID_FLIP_VERTICAL = 33178,
  // Hidden buttons of the page.
  IDC_BTN_ADD = 6512,
  IDC_BTN_DEL = 6513,
  IDC_BTN_SHOW_LIST = 6514,
  IDC_BTN_BORDER = 6516,
  IDC_BTN_FILLING = 6517,
  IDC_BTN_EFFECT = 6518,
  IDC_BTN_SHAPES = 6519,
  IDC_BTN_PROPERTIES = 1080,
  IDC_BTN_SPECIAL = 1083,
};

CString Seconds(int64_t ms) {
  CString s;
  // Times are held in milliseconds: 1500 becomes "1.500".
  s.Format("%.3f", static_cast<double>(ms) / 1000.0);
  return s;
}

// Whether a command works on the selected callout.
bool NeedsSelection(UINT id) {
  switch (id) {
    case ID_CALLOUT_SELECT_SHAPE:
    case ID_CALLOUT_PROPERTIES:
    case IDC_BTN_SHAPES:
    case IDC_BTN_BORDER:
    case IDC_BTN_FILLING:
    case IDC_BTN_PROPERTIES:
    case ID_BORDER_NONE:
    case ID_BORDER_COLOR:
    case ID_FILL_NONE:
    case ID_FILL_COLOR: return true;
    // Covers the remaining menu commands, such as border width 33091 or flip 33177. The hidden
    // button ids lie far below 33000, so 6513 gives false here, and DeleteCallout checks the row
    // itself.
    default: return id > 33000 && id != ID_CALLOUT_ADD;
  }
}

}  // namespace

// Messages without an entry here pass on to the CAnnotationPanelDlg map, which is how this page
// gets its painting, layout and menu button.
BEGIN_MESSAGE_MAP(CCallOutDlg, CAnnotationPanelDlg)
ON_NOTIFY(NM_CLICK, IDC_CALLOUT_LIST, OnClickList)
ON_NOTIFY(NM_DBLCLK, IDC_CALLOUT_LIST, OnDblClickList)
ON_WM_SHOWWINDOW()
ON_MESSAGE(UM_FRAME_EDITOR_ITEM_SELECTED, OnFrameEditorItemSelected)
END_MESSAGE_MAP()

CCallOutDlg::CCallOutDlg(CWnd* pParent) : CAnnotationPanelDlg(IDD_CALLOUTS, pParent, 190, 260, FALSE, &m_list) {}

void CCallOutDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_CALLOUT_LIST, m_list);
}

BOOL CCallOutDlg::OnInitDialog() {
  // Has to run first: it triggers DoDataExchange, which attaches m_list to its control, and the
  // calls on m_list below need that window.
  CDialog::OnInitDialog();
  // Registration happens only here, so a project manager assigned after the window exists would
  // not get this window's handle.
  if (m_pProjManager) m_pProjManager->AddNotifyWindow(m_hWnd);
  m_list.InitSkinScrollBars();
  m_list.SetExtendedStyle(m_list.GetExtendedStyle() | LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
  // The column order must match SetRowTexts: name, start, duration, text.
  m_list.InsertColumn(0, LoadStringText(102), LVCFMT_LEFT, 100);
  m_list.InsertColumn(1, LoadStringText(114) + LoadStringText(235), LVCFMT_LEFT, 100);
  m_list.InsertColumn(2, LoadStringText(181) + LoadStringText(235), LVCFMT_LEFT, 100);
  m_list.InsertColumn(3, LoadStringText(115), LVCFMT_LEFT, 400);
  return TRUE;
}

// The shape table is stored by column: each entry of tableA is a string array, and one shape has
// the same index in all of them. Returns null without a project manager or when the table has too
// few columns, and callers still check the row against each array's own size.
CStringArray* CCallOutDlg::ShapeColumn(int column) {
  if (!m_pProjManager || m_pProjManager->tableA.GetSize() <= column) return nullptr;
  return static_cast<CStringArray*>(m_pProjManager->tableA.GetAt(column));
}

void CCallOutDlg::Broadcast(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (m_pProjManager) m_pProjManager->BroadcastMessage(msg, wParam, lParam);
}

void CCallOutDlg::SaveList() {
  if (m_pProjManager) m_pProjManager->SaveCalloutRecords(m_strCalloutListPath, m_pProjManager->calloutList);
}

void CCallOutDlg::SetRowTexts(int row, const CalloutRecord& record) {
  m_list.SetItemText(row, 0, record.name);
  m_list.SetItemText(row, 1, Seconds(record.start));
  m_list.SetItemText(row, 2, Seconds(record.duration));
  m_list.SetItemText(row, 3, record.text);
}

// Rebuilds the rows from the records in list order, which sets up the match between row and record
// index that the other methods rely on. Without a project manager the list is left empty.
void CCallOutDlg::RefreshList() {
  m_list.DeleteAllItems();
  if (!m_pProjManager) return;
  for (INT_PTR i = 0; i < m_pProjManager->calloutList.GetSize(); ++i) {
    const CalloutRecord& record = m_pProjManager->calloutList[i];
    m_list.InsertItem(static_cast<int>(i), record.name);
    SetRowTexts(static_cast<int>(i), record);
  }
}

// The result points into calloutList itself, so edits through it change the project directly. Do
// not keep it across an insertion or removal, which can move or destroy the record.
CalloutRecord* CCallOutDlg::GetSelectedCallout() {
  const int row = FirstSelectedRow(m_list);
  if (row < 0 || !m_pProjManager || row >= m_pProjManager->calloutList.GetSize()) {
    ShowSelectItemMessage();
    return nullptr;
  }
  return &m_pProjManager->calloutList[row];
}

// Finds the shape's row by id, takes the name prefix from the same row, and numbers the new
// callout from the existing ones with the same start and shape. With the prefix Box, Box1 and Box2
// at that time lead to Box3, and no match leads to Box1.
CString CCallOutDlg::GenerateCalloutName(const CString& shapeId, int64_t time) {
  CStringArray* ids = ShapeColumn(kShapeIdColumn);
  CStringArray* prefixes = ShapeColumn(kShapePrefixColumn);
  if (!ids || !prefixes || !m_pProjManager) return CString();
  int row = -1;
  for (INT_PTR i = 0; i < ids->GetSize(); ++i)
    if (ids->GetAt(i) == shapeId) {
      row = static_cast<int>(i);
      break;
    }
  if (row < 0 || row >= prefixes->GetSize()) return CString();
  const CString prefix = prefixes->GetAt(row);
  int highest = 0;
  for (const CalloutRecord& record : m_pProjManager->calloutList) {
    // Relies on the records being ordered by start: the first later one ends the search.
    if (record.start > time) break;
    if (record.start != time || record.ShapeIdText().CompareNoCase(shapeId) != 0) continue;
    CString number = record.name;
    if (!prefix.IsEmpty()) number.Replace(prefix, "");
    const int n = std::atoi(number);
    if (n < highest) break;
    highest = n;
  }
  CString name;
  name.Format("%s%d", prefix.GetString(), highest + 1);
  return name;
}

void CCallOutDlg::AddCallout() {
  if (!m_pProjManager) return;
  const int64_t position = m_pProjManager->position;
  CalloutRecord record;
  SetNoFill(record, 1);
  record.start = position;
  record.duration = 1000;
  CStringArray* ids = ShapeColumn(kShapeIdColumn);
  CStringArray* paths = ShapeColumn(kShapePathColumn);
  // m_nShapeIndex is the shape last picked in SelectShape, or row 0 before that. An index outside
  // the table leaves the record's shape id as constructed.
  if (ids && m_nShapeIndex >= 0 && m_nShapeIndex < ids->GetSize())
    record.SetShapeId(ids->GetAt(m_nShapeIndex).Left(36));
  // The name depends on the shape id, so it is generated after SetShapeId, and before the
  // insertion so that the new record is not counted itself.
  record.name = GenerateCalloutName(record.ShapeIdText(), position);
  if (paths && m_nShapeIndex >= 0 && m_nShapeIndex < paths->GetSize()) record.shapePath = paths->GetAt(m_nShapeIndex);
  const int index =
      m_pProjManager->InsertCalloutRecord(m_strCalloutListPath, &m_pProjManager->calloutList, position, &record);
  // A negative index means nothing was inserted, so no row may be added either, or rows and
  // records would no longer match.
  if (index < 0) return;
  m_list.InsertItem(index, record.name);
  m_list.SetItemText(index, 1, Seconds(position));
  // The text of the 1000 ms set above.
  m_list.SetItemText(index, 2, "1.000");
  Broadcast(UM_TIMELINE_REDRAW, 0, 0);
}

void CCallOutDlg::DeleteCallout() {
  const int row = FirstSelectedRow(m_list);
  if (row < 0 || !m_pProjManager || row >= m_pProjManager->calloutList.GetSize()) {
    ShowSelectItemMessage();
    return;
  }
  m_pProjManager->calloutList.RemoveAt(row);
  SaveList();
  m_list.DeleteItem(row);
  // Drops an index that has fallen off the end: with three rows and current row 2, deleting the
  // last leaves two rows, so it becomes -1.
  if (m_nCurrentRow >= m_list.GetItemCount()) m_nCurrentRow = -1;
  Broadcast(UM_TIMELINE_REDRAW, 0, 0);
}

void CCallOutDlg::DeleteAllCallouts() {
  if (!m_pProjManager || m_pProjManager->calloutList.IsEmpty()) return;
  if (AfxMessageBox(232, MB_YESNO) == IDNO) return;
  m_pProjManager->calloutList.RemoveAll();
  SaveList();
  m_list.DeleteAllItems();
  m_nCurrentRow = -1;
  Broadcast(UM_TIMELINE_REDRAW, 0, 0);
}

void CCallOutDlg::SelectShape(CalloutRecord* record) {
  if (!record || !m_pProjManager) return;
  CCallout_SelShapeDlg dlg(this);
  dlg.m_pShapeTable = &m_pProjManager->tableA;
  if (dlg.DoModal() != IDOK) return;
  CStringArray* ids = ShapeColumn(kShapeIdColumn);
  CStringArray* paths = ShapeColumn(kShapePathColumn);
  // A result outside the table changes nothing, neither the record nor the shape that the next
  // AddCallout will use.
  if (!ids || dlg.m_nResult < 0 || dlg.m_nResult >= ids->GetSize()) return;
  m_nShapeIndex = dlg.m_nResult;
  if (paths && m_nShapeIndex < paths->GetSize()) record->shapePath = paths->GetAt(m_nShapeIndex);
  record->SetShapeId(ids->GetAt(m_nShapeIndex).Left(36));
  // The new shape may need a text or a picture, so the content dialogs follow at once; that call
  // also saves the list and redraws the timeline.
  EditCalloutContent(record);
  Invalidate(TRUE);
}

// Asks first for what the shape itself needs, a text with its font or a picture file, and then
// opens the property dialog for every shape. Cancelling the first dialog does not skip the second.
void CCallOutDlg::EditCalloutContent(CalloutRecord* record) {
  if (!record) return;
  const CString shape = record->ShapeIdText();
  if (shape == kCalloutTextShapeId) {
    CCalloutText dlg(this);
    dlg.m_strText = record->text;
    dlg.m_font = *calloutfields::Font(*record);
    if (dlg.DoModal() == IDOK) {
      record->text = dlg.m_strText;
      calloutfields::SetFont(*record, dlg.m_font);
    }
  } else if (shape == kCalloutPictureShapeId) {
    CString path;
    if (Pickers().chooseOpenFile(this, kBitmapFilter, &path)) record->picturePath = path;
  }
  EditCalloutProperties(record);
  // EditCalloutProperties saves only when accepted, so this call keeps a text, font or picture
  // chosen above even if the property dialog was cancelled.
  SaveList();
  Broadcast(UM_TIMELINE_REDRAW, 0, 0);
}

// Copies the record into the dialog and writes the fields back only on OK, so cancelling leaves
// the record as it was. The caller must pass a record of calloutList, because SaveList writes that
// list and not the argument.
void CCallOutDlg::EditCalloutProperties(CalloutRecord* record) {
  if (!record) return;
  CCalloutProperty dlg(this);
  dlg.m_strName = record->name;
  dlg.m_strX.Format("%-.1f", record->position.X);
  dlg.m_strY.Format("%-.1f", record->position.Y);
  dlg.m_strWidth.Format("%-.1f", record->position.Width);
  dlg.m_strHeight.Format("%-.1f", record->position.Height);
  // The dialog works in whole seconds, so the cast cuts off any fraction.
  dlg.m_nShowDuration = static_cast<int>(record->durationSeconds);
  dlg.m_nFadeOut = static_cast<int>(FadeOutSeconds(*record));
  dlg.m_clrText = record->textColour;
  if (!record->text.IsEmpty()) dlg.m_strText = record->text;
  dlg.m_font = *calloutfields::Font(*record);
  if (!record->picturePath.IsEmpty()) dlg.m_strImage = record->picturePath;
  dlg.m_bFlashHot = FlashHot(*record);
  if (dlg.DoModal() != IDOK) return;
  record->name = dlg.m_strName;
  record->position.X = static_cast<float>(std::atof(dlg.m_strX));
  record->position.Y = static_cast<float>(std::atof(dlg.m_strY));
  record->position.Width = static_cast<float>(std::atof(dlg.m_strWidth));
  record->position.Height = static_cast<float>(std::atof(dlg.m_strHeight));
  record->durationSeconds = static_cast<float>(dlg.m_nShowDuration);
  // The duration is held twice, in seconds and in milliseconds, and both must change together: 3
  // gives 3.0 and 3000.
  record->duration = static_cast<int64_t>(dlg.m_nShowDuration) * 1000;
  SetFadeOutSeconds(*record, static_cast<float>(dlg.m_nFadeOut));
  record->textColour = dlg.m_clrText;
  if (!dlg.m_strText.IsEmpty()) {
    record->text = dlg.m_strText;
    // The font is stored only along with a text; clearing the text leaves the record's font as it
    // was.
    calloutfields::SetFont(*record, dlg.m_font);
  } else {
    record->text.Empty();
  }
  record->picturePath = dlg.m_strImage;
  SetFlashHot(*record, dlg.m_bFlashHot);
  SetHotPauseAtEnd(*record, dlg.m_dlgHotspot.m_bPauseAtEnd);
  SetHotAction(*record, dlg.m_dlgHotspot.m_nAction);
  // With action 0 the record keeps its previous target.
  if (dlg.m_dlgHotspot.m_nAction > 0) SetHotTarget(*record, dlg.m_dlgHotspot.m_strTarget);
  SaveList();
  Invalidate(TRUE);
  if (m_nCurrentRow >= 0 && m_nCurrentRow < m_list.GetItemCount()) {
    // The start column is left alone because this dialog does not change the start.
    m_list.SetItemText(m_nCurrentRow, 0, record->name);
    m_list.SetItemText(m_nCurrentRow, 2, Seconds(record->duration));
    m_list.SetItemText(m_nCurrentRow, 3, record->text);
  }
}

// Handles the menu commands that alter one style field, and returns FALSE for an id that is none
// of them so that OnCommand broadcasts nothing. A cancelled picker leaves the record unchanged but
// still returns TRUE, which only costs a redraw.
BOOL CCallOutDlg::ApplyStyleCommand(UINT id, CalloutRecord* record) {
  if (id == ID_BORDER_NONE) {
    // This command is a toggle, whereas choosing no fill below always sets the flag.
    SetNoBorder(*record, NoBorder(*record) ? 0 : 1);
  } else if (id == ID_BORDER_COLOR) {
    COLORREF colour = BorderColor(*record);
    if (Pickers().chooseColor(this, &colour)) SetBorderColor(*record, colour);
  } else if (id >= ID_BORDER_WIDTH_1 && id <= ID_BORDER_WIDTH_16) {
    SetNoBorder(*record, 0);
    // The ids run in step with the widths: 33091 gives 1 and 33106 gives 16. The border is
    // switched on first so that a chosen width shows.
    SetBorderWidth(*record, static_cast<int8_t>(id - 33090));
  } else if (id == ID_FILL_NONE) {
    SetNoFill(*record, 1);
  } else if (id == ID_FILL_COLOR) {
    COLORREF colour = FillColor(*record);
    if (Pickers().chooseColor(this, &colour)) {
      // A colour has effect only if the no-fill flag is cleared and the fill kind matches: 0 for
      // one colour here, 2 for the gradient below. All are set only after the picker accepts.
      SetNoFill(*record, 0);
      SetFillKind(*record, 0);
      SetFillColor(*record, colour);
    }
  } else if (id == ID_FILL_GRADIENT) {
    COLORREF first = FillColor(*record), second = FillColor2(*record);
    int type = GradientType(*record);
    if (Pickers().chooseGradient(this, &first, &second, &type)) {
      SetNoFill(*record, 0);
      SetFillKind(*record, 2);
      SetGradientType(*record, type);
      SetFillColor(*record, first);
      SetFillColor2(*record, second);
    }
  } else if (id == ID_FILL_IMAGE) {
    CString path;
    if (Pickers().chooseOpenFile(this, kBitmapFilter, &path)) record->picturePath = path;
  } else if (id >= ID_STYLE_3D && id <= ID_STYLE_INNER_LIGHT) {
    // The styles store nothing; the frame editor only redraws.
  } else if (id == ID_TRANSPARENCY) {
    int value = Transparency(*record);
    // The picker's range of 0 to 100 fits in an int8_t, whose largest value is 127.
    if (Pickers().chooseTransparency(this, &value)) SetTransparency(*record, static_cast<int8_t>(value));
  } else if (id == ID_FLIP_HORIZONTAL) {
    // Any non-zero value counts as flipped, so the flag is normalised to 0 or 1.
    record->pictureFlipX = record->pictureFlipX ? 0 : 1;
  } else if (id == ID_FLIP_VERTICAL) {
    record->pictureFlipY = record->pictureFlipY ? 0 : 1;
  } else {
    return FALSE;
  }
  return TRUE;
}

void CCallOutDlg::OpenStyleMenu(UINT buttonId, UINT menuId, CalloutRecord* record) {
  CWnd* button = GetDlgItem(static_cast<int>(buttonId));
  CRect r;
  if (button) button->GetWindowRect(&r);
  CMenu menu;
  if (!menu.LoadMenu(menuId)) return;
  CMenu* popup = menu.GetSubMenu(0);
  if (!popup) return;
  // Menu 198 belongs to the border button and 199 to the filling button; each shows the current
  // "none" state as a check mark. Menu 204 for effects has none.
  if (menuId == 198 && NoBorder(*record)) popup->CheckMenuItem(ID_BORDER_NONE, MF_BYCOMMAND | MF_CHECKED);
  if (menuId == 199 && NoFill(*record)) popup->CheckMenuItem(ID_FILL_NONE, MF_BYCOMMAND | MF_CHECKED);
  // Without TPM_RETURNCMD the choice comes back to this window as WM_COMMAND, so it goes through
  // OnCommand, which looks up the selected record again and applies the style.
  popup->TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, r.right, r.bottom, this);
  Broadcast(UM_FRAME_EDITOR_REDRAW, 0, reinterpret_cast<LPARAM>(PixelRect(*record)));
}

BOOL CCallOutDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  const UINT id = LOWORD(wParam);
  // An empty list has no selected row, so without this exit the lookup below would show the
  // select-item message.
  if (id == ID_CALLOUT_DEL_ALL && (!m_pProjManager || m_pProjManager->calloutList.IsEmpty()))
    return CDialog::OnCommand(wParam, lParam);
  CalloutRecord* record = nullptr;
  if (NeedsSelection(id)) {
    record = GetSelectedCallout();
    if (!record) return CDialog::OnCommand(wParam, lParam);
  }
  switch (id) {
    case ID_CALLOUT_ADD:
    case IDC_BTN_ADD: AddCallout(); break;
    case ID_CALLOUT_DEL:
    // Deleting makes record stale, so nothing after the switch may use it.
    case IDC_BTN_DEL: DeleteCallout(); break;
    case ID_CALLOUT_DEL_ALL: DeleteAllCallouts(); break;
    case ID_CALLOUT_SELECT_SHAPE:
    case IDC_BTN_SHAPES: SelectShape(record); break;
    case ID_CALLOUT_PROPERTIES:
    case IDC_BTN_PROPERTIES: EditCalloutProperties(record); break;
    case IDC_BTN_BORDER: OpenStyleMenu(id, 198, record); break;
    case IDC_BTN_FILLING: OpenStyleMenu(id, 199, record); break;
    case IDC_BTN_EFFECT:
      // NeedsSelection does not list this button, so the record is looked up here.
      if ((record = GetSelectedCallout())) OpenStyleMenu(id, 204, record);
      break;
    case IDC_BTN_SHOW_LIST:
    case IDC_BTN_SPECIAL: break;
    default:
      if (record && ApplyStyleCommand(id, record))
        Broadcast(UM_FRAME_EDITOR_REDRAW, 0, reinterpret_cast<LPARAM>(PixelRect(*record)));
      break;
  }
  return CDialog::OnCommand(wParam, lParam);
}

// ---- List ----

void CCallOutDlg::OnClickList(NMHDR*, LRESULT* pResult) {
  if (pResult) *pResult = 0;
  // A click on empty space can leave no selection, which makes the current row -1 and ends the
  // handler.
  m_nCurrentRow = FirstSelectedRow(m_list);
  if (m_nCurrentRow < 0 || !m_pProjManager || m_nCurrentRow >= m_pProjManager->calloutList.GetSize()) return;
  Broadcast(UM_EDIT_ITEM_SELECTED, static_cast<WPARAM>(m_nCurrentRow), 0);
  const int64_t start = m_pProjManager->calloutList[m_nCurrentRow].start;
  // Listeners are notified only when the position really changes, so clicking a callout that
  // starts at the current position causes no seek.
  if (start != m_pProjManager->position) {
    m_pProjManager->position = start;
    m_pProjManager->NotifyPositionChanged();
  }
}

void CCallOutDlg::OnDblClickList(NMHDR*, LRESULT* pResult) {
  if (pResult) *pResult = 0;
  const int row = FirstSelectedRow(m_list);
  if (row < 0 || !m_pProjManager || row >= m_pProjManager->calloutList.GetSize()) return;
  // Set before editing, because EditCalloutProperties rewrites the texts of m_nCurrentRow.
  m_nCurrentRow = row;
  EditCalloutContent(&m_pProjManager->calloutList[row]);
}

LRESULT CCallOutDlg::OnFrameEditorItemSelected(WPARAM, LPARAM lParam) {
  CQorEditorApp* app = EditorApp();
  // lParam is the row to select. It is ignored while another task page is active or when the row
  // does not exist, for example before the first show has filled the list.
  if (app && app->m_nTaskPage == 5 && lParam >= 0 && lParam < m_list.GetItemCount())
    CControlHelper::SelectListItem(static_cast<int>(lParam), &m_list);
  return 0;
}

void CCallOutDlg::OnShowWindow(BOOL bShow, UINT nStatus) {
  CDialog::OnShowWindow(bShow, nStatus);
  // The list is filled once, when the page first appears. After that the commands update single
  // rows, so a caller that replaces the records must call RefreshList or set m_bFirstShow again.
  if (bShow && m_bFirstShow) {
    RefreshList();
    m_bFirstShow = 0;
  }
}
