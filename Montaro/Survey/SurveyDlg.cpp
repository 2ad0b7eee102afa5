/*
 * Keeps the panel's tree in step with the project manager's surveyList: top-level row n stands for
 * record n, and its child row m for question m. A command first resolves the selection through
 * SelectedEntry, then changes the list and the matching rows together. Settings travel through
 * SurveyItemSettings, a plain copy, so a cancelled dialog changes nothing, while question dialogs
 * work directly on the record. Rows are found by position alone, so any change of order must reach
 * both the list and the tree.
 */
#include "Montaro/Survey/SurveyDlg.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "Montaro/Annotation/AnnotationShared.h"
#include "Montaro/Survey/SurveyBlocks.h"
#include "Montaro/Survey/SurveyItemInfoDlg.h"
#include "Montaro/Survey/Survey_AnwserTypeDlg.h"
#include "Montaro/Survey/Survey_QuizSettings.h"
#include "Montaro/Survey/Survey_SurveySettingsDlg.h"
#include "ReUse/HulTimeline/QorProjManager.h"
#include "platform/base/FileSystem.h"
#include "platform/mfc/CDataExchange.h"
#include "platform/mfc/CWinApp.h"

namespace {

// The commands of menu 264.
enum : UINT {
  ID_SURVEY_ADD_SURVEY = 33154,
  ID_SURVEY_ADD_QUIZ = 33155,
  ID_SURVEY_ADD_QUESTION = 33156,
  ID_SURVEY_EDIT = 33113,
  ID_SURVEY_DEL = 33111,
  ID_SURVEY_DEL_ALL = 33112,
  ID_SURVEY_UP = 33160,
  ID_SURVEY_DOWN = 33161,
};

constexpr int kMargin = 15;
// The rows keep their column texts apart with a control character, so that names and questions
// may hold apostrophes (the tree-list's usual separator).
constexpr char kColumnSeparator = '\x1f';

// The values the survey and quiz settings dialogs share with a record.
struct SurveyItemSettings {
  CString name;
  int numbering = 0;
  BOOL showFeedback = FALSE;
  CString feedback;
};

// Runs a settings dialog (they name their values alike) on the values; TRUE on OK.
template <class SettingsDialog>
BOOL RunSettings(SettingsDialog& dlg, SurveyItemSettings* values) {
  dlg.m_strName = values->name;
  dlg.m_nNumbering = values->numbering;
  dlg.m_bShowFeedback = values->showFeedback;
  dlg.m_strFeedback = values->feedback;
  // The values are written back only after OK; on any other result the caller's copy stays as it
  // was.
  if (dlg.DoModal() != IDOK) return FALSE;
  *values = {dlg.m_strName, dlg.m_nNumbering, dlg.m_bShowFeedback, dlg.m_strFeedback};
  return TRUE;
}

// Runs the settings dialog of a survey (kind 0) or a quiz (kind 1) on the values; TRUE on OK.
BOOL RunSettingsDialog(CWnd* parent, int kind, SurveyItemSettings* values) {
  if (kind == 1) {
    CSurvey_QuizSettings dlg(parent);
    return RunSettings(dlg, values);
  }
  CSurvey_SurveySettingsDlg dlg(parent);
  return RunSettings(dlg, values);
}

// Creates the content when the record has none. A negative numbering, such as -1 for no choice, is
// stored as 0.
void StoreSettings(const SurveyItemSettings& values, SurveyRecord* record) {
  if (!record->content) record->content = std::make_shared<SurveyContent>();
  record->content->name = TextBlock(values.name);
  record->content->feedback = TextBlock(values.feedback);
  record->setNumbering(static_cast<int8_t>(values.numbering < 0 ? 0 : values.numbering));
  record->setShowFeedbackAfterAll(values.showFeedback ? 1 : 0);
}

// The reverse of StoreSettings. A record without content gives an empty name and feedback, but its
// numbering and feedback flag are still read.
SurveyItemSettings SettingsOf(const SurveyRecord& record) {
  SurveyItemSettings values;
  if (record.content) {
    values.name = BlockText(record.content->name);
    values.feedback = BlockText(record.content->feedback);
  }
  values.numbering = record.numbering();
  values.showFeedback = record.showFeedbackAfterAll() ? TRUE : FALSE;
  return values;
}

}  // namespace

// Sends a click on a column title past CTLFrame straight to CWnd and leaves other notifications to
// CTLFrame. Sorted rows would make RecordRow and SelectedEntry pair a row with the wrong record.
BOOL CSurveyTreeFrame::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
  auto* nm = reinterpret_cast<NMHDR*>(lParam);
  if (nm && wParam == kHeaderId && nm->code == HDN_ITEMCLICK) return CWnd::OnNotify(wParam, lParam, result);
  return CTLFrame::OnNotify(wParam, lParam, result);
}

BEGIN_MESSAGE_MAP(CSurveyDlg, CAnnotationPanelDlg)
ON_WM_SIZE()
ON_WM_SHOWWINDOW()
END_MESSAGE_MAP()

CSurveyDlg::CSurveyDlg(CWnd* pParent) : CAnnotationPanelDlg(IDD_SURVEY, pParent, 194, 264, FALSE, nullptr) {}

void CSurveyDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_SURVEY_UP, m_btnUp);
  DDX_Control(pDX, IDC_SURVEY_DOWN, m_btnDown);
}

BOOL CSurveyDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  m_tree.AttachToDlgItem(IDC_SURVEY_TREE, this, nullptr);
  Tree().InsertColumn(0, LoadStringText(102), LVCFMT_LEFT, 280);
  Tree().InsertColumn(1, LoadStringText(114), LVCFMT_LEFT, 140);
  CRect client;
  GetClientRect(&client);
  // The menu button is placed first because Layout measures the top of the tree and of the buttons
  // from its rectangle.
  m_menuButton.Place(client);
  Layout(client.Width(), client.Height());
  return TRUE;
}

void CSurveyDlg::OnSize(UINT nType, int cx, int cy) {
  CAnnotationPanelDlg::OnSize(nType, cx, cy);
  Layout(cx, cy);
}

void CSurveyDlg::Layout(int cx, int cy) {
  // Size messages can arrive before the controls are attached. They are ignored here, and
  // OnInitDialog calls Layout once everything exists.
  if (!m_btnUp.GetSafeHwnd() || !m_btnDown.GetSafeHwnd() || !m_tree.GetSafeHwnd()) return;
  CRect up, down;
  m_btnUp.GetWindowRect(&up);
  m_btnDown.GetWindowRect(&down);
  // With cx = 500 and a button 40 wide, the column starts at 500 - 15 - 40 = 445; the tree then
  // ends at 430 and is 415 wide.
  const int column = cx - kMargin - up.Width();
  const int top = m_menuButton.m_rect.bottom + 10;
  m_btnUp.MoveWindow(column, top, up.Width(), up.Height());
  m_btnDown.MoveWindow(column, top + up.Height() + 6, down.Width(), down.Height());
  const int right = column - kMargin;
  // The lower bound of 0 keeps the tree's size from going negative in a panel smaller than its
  // margins.
  m_tree.MoveWindow(kMargin, top, std::max(0, right - kMargin), std::max(0, cy - kMargin - top));
}

void CSurveyDlg::OnShowWindow(BOOL bShow, UINT nStatus) {
  CDialog::OnShowWindow(bShow, nStatus);
  // The tree is filled on showing only when the flag is set, and the flag is then cleared. Code
  // that replaces the list while the panel is hidden must set it again, or old rows remain.
  if (bShow && m_bRefresh) {
    FillTree();
    m_bRefresh = 0;
  }
}

BOOL CSurveyDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  switch (LOWORD(wParam)) {
    case ID_SURVEY_ADD_SURVEY: OnAddSurvey(); break;
    case ID_SURVEY_ADD_QUIZ: OnAddQuiz(); break;
    case ID_SURVEY_ADD_QUESTION: OnAddQuestion(); break;
    case ID_SURVEY_EDIT: OnEdit(); break;
    case ID_SURVEY_DEL: OnDelete(); break;
    case ID_SURVEY_DEL_ALL: OnDeleteAll(); break;
    case ID_SURVEY_UP:
    case IDC_SURVEY_UP: OnMoveUp(); break;
    case ID_SURVEY_DOWN:
    case IDC_SURVEY_DOWN: OnMoveDown(); break;
    case IDC_SURVEY_TREE:
      if (Tree().GetSafeHwnd() && Tree().GetSelectedItem())
        if (CWnd* add = GetDlgItem(IDC_SURVEY_ADD_QUESTION)) add->EnableWindow(TRUE);
      break;
    default: break;
  }
  return CDialog::OnCommand(wParam, lParam);
}

// ---- Rows ----

CString CSurveyDlg::StartTimeText(int64_t startMs) {
  CString text;
  // A start of 1500 ms is shown as "1.50".
  text.Format("%.2f", static_cast<double>(startMs) / 1000.0);
  return text;
}

// Relies on the top-level rows having the same order as surveyList; an insertion, deletion or swap
// made in only one of the two breaks every later lookup.
HTREEITEM CSurveyDlg::RecordRow(int record) {
  return Tree().GetSafeHwnd() ? Tree().GetChildItemByIndex(TVI_ROOT, record) : nullptr;
}

HTREEITEM CSurveyDlg::QuestionRow(int record, int question) {
  HTREEITEM row = RecordRow(record);
  return row ? Tree().GetChildItemByIndex(row, question) : nullptr;
}

// Turns the selection into indexes and checks them against the list. The second question of the
// third record gives record 2 and question 1; the record's own row gives question -1. When it
// returns TRUE with a question index, the record has content and the question exists, which
// OnDelete and Move rely on when they use content without a test.
BOOL CSurveyDlg::SelectedEntry(int* record, int* question) {
  if (!m_pProjManager || !Tree().GetSafeHwnd()) return FALSE;
  HTREEITEM row = Tree().GetSelectedItem();
  if (!row) return FALSE;
  HTREEITEM parent = Tree().GetParentItem(row);
  *record = Tree().GetChildIndex(TVI_ROOT, parent ? parent : row);
  *question = parent ? Tree().GetChildIndex(parent, row) : -1;
  if (*record < 0 || *record >= m_pProjManager->surveyList.GetSize()) return FALSE;
  if (*question < 0) return TRUE;
  const SurveyRecord& entry = m_pProjManager->surveyList[*record];
  return entry.content && *question < static_cast<int>(entry.content->questions.size());
}

HTREEITEM CSurveyDlg::InsertRow(const CString& text, HTREEITEM parent, HTREEITEM after) {
  // The row is inserted empty so that its separator can be set before any text goes in; otherwise
  // an apostrophe in a name would split it into columns.
  HTREEITEM row = Tree().InsertItem("", -1, parent, after);
  if (TreeListItem* item = Tree().GetRecord(row)) item->m_chSeparator = kColumnSeparator;
  Tree().SetItemText(row, 0, text);
  return row;
}

// Removes the old question rows before adding the current ones, so it serves both a new row and an
// existing one whose record has changed, as in Move.
void CSurveyDlg::FillRecordRow(HTREEITEM row, const SurveyRecord& record) {
  if (!row) return;
  Tree().SetItemText(row, 0, record.content ? BlockText(record.content->name) : CString());
  Tree().SetItemText(row, 1, StartTimeText(record.start));
  while (HTREEITEM child = Tree().GetChildItem(row)) Tree().DeleteItem(child);
  if (!record.content) return;
  for (const SurveyQuestion& question : record.content->questions) InsertRow(BlockText(question.text), row, TVI_LAST);
  Tree().Expand(row, TVE_EXPAND);
}

void CSurveyDlg::FillTree() {
  if (!Tree().GetSafeHwnd()) return;
  Tree().DeleteAllItems();
  if (!m_pProjManager) return;
  for (INT_PTR i = 0; i < m_pProjManager->surveyList.GetSize(); ++i) {
    const SurveyRecord& record = m_pProjManager->surveyList[i];
    FillRecordRow(InsertRow(CString(), TVI_ROOT, TVI_LAST), record);
  }
}

void CSurveyDlg::SaveSurveyFile() {
  if (m_pProjManager) m_pProjManager->Services()->SaveSurveyData(m_strSurveyFile, m_pProjManager->surveyList);
}

// ---- Commands ----

void CSurveyDlg::OnAddSurvey() { AddRecord(0); }

void CSurveyDlg::OnAddQuiz() { AddRecord(1); }

// Asks for the question type, then for the settings; cancelling either dialog leaves the list
// untouched. Kind 0 is a survey and kind 1 a quiz.
void CSurveyDlg::AddRecord(int kind) {
  if (!m_pProjManager) return;
  CSurvey_AnwserTypeDlg type(this);
  if (type.DoModal() != IDOK) return;
  SurveyItemSettings values;
  if (!RunSettingsDialog(this, kind, &values)) return;

  SurveyRecord record;
  // The new record starts at the project's current position, and that start is also handed to
  // InsertSurveyRecord.
  record.start = m_pProjManager->position;
  record.setKind(kind);
  record.setQuestionType(type.m_nType);
  record.content = std::make_shared<SurveyContent>();
  StoreSettings(values, &record);
  const int index =
      m_pProjManager->InsertSurveyRecord(m_strSurveyFile, &m_pProjManager->surveyList, record.start, &record);
  // A negative index means there is no inserted record to save or show.
  if (index < 0) return;
  SaveSurveyFile();

  if (Tree().GetSafeHwnd()) {
    // The row takes the record's place in the list: index 0 goes first, index 2 goes after row 1.
    // If the preceding row is missing, the new one goes last.
    HTREEITEM after = index == 0 ? TVI_FIRST : RecordRow(index - 1);
    FillRecordRow(InsertRow(values.name, TVI_ROOT, after ? after : TVI_LAST), m_pProjManager->surveyList[index]);
  }
  m_pProjManager->NotifyPositionChanged();
}

// Cleans up after the question dialog, which adds a blank question before the user has typed
// anything. Only the last question is looked at, and one with text stays.
void CSurveyDlg::DropEmptyLastQuestion(int record) {
  if (!m_pProjManager || record < 0 || record >= m_pProjManager->surveyList.GetSize()) return;
  SurveyRecord& entry = m_pProjManager->surveyList[record];
  if (!entry.content || entry.content->questions.empty() || !entry.content->questions.back().text.empty()) return;
  const int last = static_cast<int>(entry.content->questions.size()) - 1;
  entry.content->questions.pop_back();
  // The tree still has the row after pop_back, so the old last index finds it.
  if (HTREEITEM row = QuestionRow(record, last)) Tree().DeleteItem(row);
}

void CSurveyDlg::OnAddQuestion() {
  int record = -1, question = -1;
  if (!SelectedEntry(&record, &question)) {
    ShowSelectItemMessage();
    return;
  }
  // A selected question row works as well as a record row: the new question goes to the record
  // that owns it.
  RunQuestionDialog(record, -1);
}

// Expects a valid record index. The dialog gets a pointer to the list's own element, so its edits
// take effect at once, and the list must not be resized while the dialog is open.
void CSurveyDlg::RunQuestionDialog(int record, int question) {
  CSurveyItemInfoDlg dlg(this);
  dlg.m_pProjManager = m_pProjManager;
  dlg.m_strSurveyFile = m_strSurveyFile;
  dlg.m_pSurvey = &m_pProjManager->surveyList[record];
  dlg.m_nQuestion = question;
  dlg.m_pTree = &Tree();
  dlg.m_hRecordRow = RecordRow(record);
  dlg.DoModal();
  DropEmptyLastQuestion(record);
}

void CSurveyDlg::OnEdit() {
  int record = -1, question = -1;
  if (!SelectedEntry(&record, &question)) {
    ShowSelectItemMessage();
    return;
  }
  // A record row opens the settings of its survey or quiz; a question row goes on to the question
  // dialog below.
  if (question < 0) {
    SurveyItemSettings values = SettingsOf(m_pProjManager->surveyList[record]);
    if (!RunSettingsDialog(this, m_pProjManager->surveyList[record].kind() == 1 ? 1 : 0, &values)) return;
    // The index is checked again because messages are still handled while a modal dialog is open,
    // and the list may have become shorter.
    if (record >= m_pProjManager->surveyList.GetSize()) return;
    StoreSettings(values, &m_pProjManager->surveyList[record]);
    SaveSurveyFile();
    if (HTREEITEM row = RecordRow(record)) Tree().SetItemText(row, 0, values.name);
    return;
  }
  RunQuestionDialog(record, question);
}

void CSurveyDlg::OnDelete() {
  int record = -1, question = -1;
  if (!SelectedEntry(&record, &question)) {
    ShowSelectItemMessage();
    return;
  }
  if (AfxMessageBox(131, MB_YESNO) == IDNO) return;
  // The message box also lets messages through, so the index is tested again before it is used.
  if (record >= m_pProjManager->surveyList.GetSize()) return;
  if (question < 0) {
    if (HTREEITEM row = RecordRow(record)) Tree().DeleteItem(row);  // with its question rows
    m_pProjManager->surveyList.RemoveAt(record);
    // The timeline's selected survey item stays the same item.
    int& current = m_pProjManager->currentSurveyItem;
    // Example: with item 3 selected, deleting record 1 makes the selection 2, deleting record 3
    // makes it -1, and deleting record 5 leaves it at 3.
    if (current == record)
      current = -1;
    else if (current > record)
      --current;
  } else {
    auto& questions = m_pProjManager->surveyList[record].content->questions;
    if (question >= static_cast<int>(questions.size())) return;
    questions.erase(questions.begin() + question);
    if (HTREEITEM row = QuestionRow(record, question)) Tree().DeleteItem(row);
  }
  SaveSurveyFile();
  m_pProjManager->NotifyPositionChanged();
}

// Empties the list and deletes the survey file instead of writing an empty one. An empty path or a
// file that does not exist is passed over.
void CSurveyDlg::OnDeleteAll() {
  if (!m_pProjManager) return;
  m_pProjManager->surveyList.RemoveAll();
  // With no records left no index is valid, so the timeline's selection is cleared too.
  m_pProjManager->currentSurveyItem = -1;
  if (!m_strSurveyFile.IsEmpty() && ::GetFileAttributes(m_strSurveyFile) != INVALID_FILE_ATTRIBUTES)
    ::DeleteFile(m_strSurveyFile);
  if (Tree().GetSafeHwnd()) Tree().DeleteAllItems();
  m_pProjManager->NotifyPositionChanged();
}

void CSurveyDlg::OnMoveUp() { Move(-1); }

void CSurveyDlg::OnMoveDown() { Move(1); }

// Swaps the selected entry with its neighbour, step being -1 for up and 1 for down. The first
// entry cannot go up nor the last down, and a question stays within its own record.
void CSurveyDlg::Move(int step) {
  int record = -1, question = -1;
  if (!SelectedEntry(&record, &question)) {
    ShowSelectItemMessage();
    return;
  }
  CArray<SurveyRecord>& list = m_pProjManager->surveyList;
  if (question < 0) {
    const int other = record + step;
    if (other < 0 || other >= list.GetSize()) return;
    std::swap(list[record], list[other]);
    // Both rows show their new records whole: name, start time and questions.
    FillRecordRow(RecordRow(record), list[record]);
    FillRecordRow(RecordRow(other), list[other]);
    // The selection follows the moved record, so repeated presses keep moving the same one.
    Tree().SelectItem(RecordRow(other));
    return;
  }
  auto& questions = list[record].content->questions;
  const int other = question + step;
  if (other < 0 || other >= static_cast<int>(questions.size())) return;
  std::swap(questions[static_cast<size_t>(question)], questions[static_cast<size_t>(other)]);
  HTREEITEM row = QuestionRow(record, question), otherRow = QuestionRow(record, other);
  // A question row shows only its text, so exchanging the two texts is enough. The first is copied
  // before the next line overwrites it.
  const CString text = Tree().GetItemText(row, 0);
  Tree().SetItemText(row, 0, Tree().GetItemText(otherRow, 0));
  Tree().SetItemText(otherRow, 0, text);
  Tree().SelectItem(otherRow);
}
