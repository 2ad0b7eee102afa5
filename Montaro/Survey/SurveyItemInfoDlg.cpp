/*
 * Edits the questions and answers of one survey record in place. m_nQuestion names the question
 * being edited, CurrentQuestion looks it up afresh for each command, and row n of the answer list
 * stands for answer n. Changes go into the record in memory first and the question's text is
 * copied to its row in the panel's tree. OnSave then writes the whole survey list to the file, and
 * closing the dialog goes through it too.
 */
#include "Montaro/Survey/SurveyItemInfoDlg.h"

#include <utility>

#include "Montaro/Annotation/AnnotationShared.h"
#include "Montaro/Survey/SurveyBlocks.h"
#include "Montaro/Survey/Survey_AnwserItemInfoDlg.h"
#include "Montaro/Survey/Survey_SurveySettingsDlg.h"
#include "ReUse/Control/TreeList/NewTreeListCtrl.h"
#include "ReUse/HulTimeline/QorProjManager.h"
#include "platform/mfc/CDataExchange.h"
#include "platform/mfc/CWinApp.h"

namespace {

constexpr size_t kMaxAnswerFeedback = 127;  // an answer's feedback has a one-byte length
constexpr int kButtonIds[9] = {IDC_ITEMS_NEW_QUESTION, IDC_ITEMS_SAVE,  IDC_ITEMS_ADD,
                               IDC_ITEMS_DEL,          IDC_ITEMS_EDIT,  IDC_ITEMS_UP,
                               IDC_ITEMS_DOWN,         IDC_ITEMS_STYLE, 0};

}  // namespace

CSurveyItemInfoDlg::CSurveyItemInfoDlg(CWnd* pParent) : CBaseSkinDlg(IDD_SURVEY_ITEMS, pParent) {}

void CSurveyItemInfoDlg::DoDataExchange(CDataExchange* pDX) {
  CBaseSkinDlg::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_ITEMS_ANSWERS, m_listAnswers);
  // The loop ends at the closing zero of kButtonIds, so eight buttons are attached.
  for (int i = 0; i < 9 && kButtonIds[i]; ++i) DDX_Control(pDX, kButtonIds[i], m_buttons[i]);
  DDX_Control(pDX, IDCANCEL, m_btnCancel);
  DDX_Text(pDX, IDC_ITEMS_NAME, m_strName);
  DDX_Text(pDX, IDC_ITEMS_QUESTION, m_strQuestion);
}

BOOL CSurveyItemInfoDlg::OnInitDialog() {
  m_strTitle = LoadStringText(168);
  CBaseSkinDlg::OnInitDialog();
  m_listAnswers.SetExtendedStyle(m_listAnswers.GetExtendedStyle() | LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
  m_listAnswers.InsertColumn(0, "", LVCFMT_LEFT, 300);
  if (m_pSurvey && m_pSurvey->content) m_strName = BlockText(m_pSurvey->content->name);
  UpdateData(FALSE);

  // A simple-answer survey has no answers to list: the dialog ends just above the list.
  if (m_pSurvey && m_pSurvey->questionType() == 2) {
    CRect window, list;
    GetWindowRect(&window);
    m_listAnswers.GetWindowRect(&list);
    // Example: a window top at 100 and a list top at 300 give a height of 300 - 5 - 100 = 195.
    SetWindowPos(nullptr, 0, 0, window.Width(), list.top - 5 - window.top, SWP_NOMOVE | SWP_NOZORDER);
  }

  // A negative index from the caller asks for a new question; otherwise the existing one is
  // loaded, its answers in stored order.
  if (m_nQuestion < 0) {
    OnNewQuestion();
  } else if (SurveyQuestion* question = CurrentQuestion()) {
    m_strQuestion = BlockText(question->text);
    UpdateData(FALSE);
    for (size_t i = 0; i < question->answers.size(); ++i)
      m_listAnswers.InsertItem(static_cast<int>(i), BlockText(question->answers[i].text));
    if (m_pTree) m_hQuestionRow = m_pTree->GetChildItemByIndex(m_hRecordRow, m_nQuestion);
  }
  return TRUE;
}

// Returns null when there is no survey, no content or no such question. The pointer leads into the
// vector, so it is good only until questions are added or removed; fetch it again after a modal
// dialog.
SurveyQuestion* CSurveyItemInfoDlg::CurrentQuestion() {
  if (!m_pSurvey || !m_pSurvey->content || m_nQuestion < 0) return nullptr;
  auto& questions = m_pSurvey->content->questions;
  return m_nQuestion < static_cast<int>(questions.size()) ? &questions[static_cast<size_t>(m_nQuestion)] : nullptr;
}

void CSurveyItemInfoDlg::ShowQuestionInTree(const CString& text) {
  if (m_pTree && m_hQuestionRow) m_pTree->SetItemText(m_hQuestionRow, 0, text);
}

// Gives -1 unless the selected row matches a stored answer. A result of 0 or more therefore also
// means that CurrentQuestion is not null, which OnEditAnswer and OnMoveAnswer depend on.
int CSurveyItemInfoDlg::SelectedAnswer() {
  const int row = FirstSelectedRow(m_listAnswers);
  const SurveyQuestion* question = CurrentQuestion();
  if (!question || row < 0 || row >= static_cast<int>(question->answers.size())) return -1;
  return row;
}

void CSurveyItemInfoDlg::SaveSurveyFile() {
  if (m_pProjManager) m_pProjManager->Services()->SaveSurveyData(m_strSurveyFile, m_pProjManager->surveyList);
}

// Reuses a last question that has no text, so pressing the button twice does not pile up blank
// ones. Otherwise it appends a question and, when the panel's tree is at hand, a row for it.
void CSurveyItemInfoDlg::OnNewQuestion() {
  m_strQuestion.Empty();
  UpdateData(FALSE);
  m_listAnswers.DeleteAllItems();
  if (!m_pSurvey) return;
  if (!m_pSurvey->content) m_pSurvey->content = std::make_shared<SurveyContent>();
  auto& questions = m_pSurvey->content->questions;
  if (!questions.empty() && questions.back().text.empty()) {
    // The last question is still empty: it is the new one.
    m_nQuestion = static_cast<int>(questions.size()) - 1;
    if (m_pTree) m_hQuestionRow = m_pTree->GetChildItemByIndex(m_hRecordRow, m_nQuestion);
    return;
  }
  questions.emplace_back();
  // With two questions already stored, the new one gets index 2.
  m_nQuestion = static_cast<int>(questions.size()) - 1;
  if (m_pTree && m_hRecordRow) {
    m_hQuestionRow = m_pTree->InsertItem("", -1, m_hRecordRow, TVI_LAST);
    // The row keeps the separator of its record's row, which the panel chose.
    TreeListItem* row = m_pTree->GetRecord(m_hQuestionRow);
    TreeListItem* parent = m_pTree->GetRecord(m_hRecordRow);
    if (row && parent) row->m_chSeparator = parent->m_chSeparator;
    m_pTree->Expand(m_hRecordRow, TVE_EXPAND);
  }
}

// Copies the question's text into the record and the tree at each key release in its edit box, so
// the panel follows the typing. An empty box is not copied here; only OnSave stores an empty text.
// The message still goes on to the base class.
BOOL CSurveyItemInfoDlg::PreTranslateMessage(MSG* pMsg) {
  if (pMsg && pMsg->message == WM_KEYUP) {
    CWnd* edit = GetDlgItem(IDC_ITEMS_QUESTION);
    if (edit && pMsg->hwnd == edit->GetSafeHwnd()) {
      CString text;
      edit->GetWindowText(text);
      SurveyQuestion* question = CurrentQuestion();
      if (question && !text.IsEmpty()) {
        question->text = TextBlock(text);
        ShowQuestionInTree(text);
      }
    }
  }
  return CBaseSkinDlg::PreTranslateMessage(pMsg);
}

void CSurveyItemInfoDlg::OnSave() {
  UpdateData(TRUE);
  if (SurveyQuestion* question = CurrentQuestion()) {
    question->text = TextBlock(m_strQuestion);
    ShowQuestionInTree(m_strQuestion);
  }
  SaveSurveyFile();
}

void CSurveyItemInfoDlg::OnCancel() {
  // Closing the dialog saves, so there is no way to leave it and discard the edits.
  OnSave();
  CBaseSkinDlg::OnCancel();
}

void CSurveyItemInfoDlg::OnStyleAndFeedback() {
  SurveyQuestion* question = CurrentQuestion();
  if (!question) return;
  CSurvey_SurveySettingsDlg dlg(this);
  dlg.m_bNameEditable = FALSE;
  dlg.m_strName = m_strName;
  dlg.m_strFeedback = BlockText(question->feedback);
  dlg.m_bShowFeedback = question->feedback.empty() ? FALSE : TRUE;
  dlg.m_nNumbering = question->numbering();
  if (dlg.DoModal() != IDOK) return;
  // The question is looked up again because the pointer taken before the modal dialog may no
  // longer be good.
  question = CurrentQuestion();
  if (!question) return;
  // A negative numbering is stored as 0, as in the survey settings.
  question->setNumbering(static_cast<int8_t>(dlg.m_nNumbering < 0 ? 0 : dlg.m_nNumbering));
  question->setShowFeedbackAfterAll(dlg.m_bShowFeedback ? 1 : 0);
  question->feedback = TextBlock(dlg.m_strFeedback);
}

void CSurveyItemInfoDlg::OnAddAnswer() {
  SurveyQuestion* question = CurrentQuestion();
  // The limit is tested before the dialog opens, so the user never fills in an answer that cannot
  // be added.
  if (!question || static_cast<int>(question->answers.size()) >= kMaxAnswers) return;
  CSurvey_AnwserItemInfoDlg dlg(this);
  if (dlg.DoModal() != IDOK) return;
  question = CurrentQuestion();
  if (!question) return;
  SurveyAnswer answer;
  answer.text = TextBlock(dlg.m_strAnswer);
  // With the default feedback both blocks stay empty; OnEditAnswer reads an empty feedback block
  // as that choice.
  if (!dlg.m_bDefaultFeedback) {
    // The cut falls between characters: if a two-byte character occupies bytes 126 and 127,
    // counted from 0, it is dropped whole and 126 bytes remain.
    answer.feedback = TextBlock(dlg.m_strFeedback, kMaxAnswerFeedback);
    answer.detail = TextBlock(dlg.m_strDetail);
  }
  question->answers.push_back(std::move(answer));
  // The results of the playback quiz page follow the answers one for one.
  if (!question->results.empty()) question->results.resize(question->answers.size());
  m_listAnswers.InsertItem(m_listAnswers.GetItemCount(), dlg.m_strAnswer);
}

void CSurveyItemInfoDlg::OnDeleteAnswer() {
  const int row = SelectedAnswer();
  if (row < 0) {
    ShowSelectItemMessage();
    return;
  }
  if (AfxMessageBox(131, MB_YESNO) == IDNO) return;
  SurveyQuestion* question = CurrentQuestion();
  if (!question || row >= static_cast<int>(question->answers.size())) return;
  question->answers.erase(question->answers.begin() + row);
  // The results may be empty or fewer than the answers, so one is removed only if it exists at
  // this index. Leaving it would pair the later results with the wrong answers.
  if (row < static_cast<int>(question->results.size())) question->results.erase(question->results.begin() + row);
  m_listAnswers.DeleteItem(row);
}

void CSurveyItemInfoDlg::OnEditAnswer() {
  const int row = SelectedAnswer();
  if (row < 0) {
    ShowSelectItemMessage();
    return;
  }
  CSurvey_AnwserItemInfoDlg dlg(this);
  {
    // The reference lives only in this block, so it cannot be used after the modal dialog, when
    // the answers may have changed.
    const SurveyAnswer& answer = CurrentQuestion()->answers[static_cast<size_t>(row)];
    dlg.m_strAnswer = BlockText(answer.text);
    dlg.m_bDefaultFeedback = answer.feedback.empty() ? TRUE : FALSE;
    if (!dlg.m_bDefaultFeedback) {
      dlg.m_strFeedback = BlockText(answer.feedback);
      dlg.m_strDetail = BlockText(answer.detail);
    }
  }
  if (dlg.DoModal() != IDOK) return;
  SurveyQuestion* question = CurrentQuestion();
  if (!question || row >= static_cast<int>(question->answers.size())) return;
  SurveyAnswer& answer = question->answers[static_cast<size_t>(row)];
  answer.text = TextBlock(dlg.m_strAnswer);
  // Choosing the default feedback clears both the feedback and the detail stored before.
  answer.feedback = dlg.m_bDefaultFeedback ? SurveyBlock() : TextBlock(dlg.m_strFeedback, kMaxAnswerFeedback);
  answer.detail = dlg.m_bDefaultFeedback ? SurveyBlock() : TextBlock(dlg.m_strDetail);
  m_listAnswers.SetItemText(row, 0, dlg.m_strAnswer);
  // An edited answer is written to the file at once; adding, deleting or moving one waits for the
  // next save or for the dialog to close.
  OnSave();
}

void CSurveyItemInfoDlg::OnMoveAnswer(int step) {
  const int row = SelectedAnswer();
  if (row < 0) {
    ShowSelectItemMessage();
    return;
  }
  SurveyQuestion* question = CurrentQuestion();
  const int other = row + step;
  if (other < 0 || other >= static_cast<int>(question->answers.size())) return;
  std::swap(question->answers[static_cast<size_t>(row)], question->answers[static_cast<size_t>(other)]);
  // The results are swapped along with the answers, but only when both entries exist, since the
  // results may be fewer.
  if (row < static_cast<int>(question->results.size()) && other < static_cast<int>(question->results.size()))
    std::swap(question->results[static_cast<size_t>(row)], question->results[static_cast<size_t>(other)]);
  const CString rowText = m_listAnswers.GetItemText(row, 0);
  m_listAnswers.SetItemText(row, 0, m_listAnswers.GetItemText(other, 0));
  m_listAnswers.SetItemText(other, 0, rowText);
  // The selection follows the moved answer.
  m_listAnswers.SetItemState(row, 0, LVIS_SELECTED | LVIS_FOCUSED);
  m_listAnswers.SetItemState(other, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
}

BOOL CSurveyItemInfoDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  // Only clicks are handled here; other notifications from the same controls go to the base class.
  if (HIWORD(wParam) == BN_CLICKED) {
    switch (LOWORD(wParam)) {
      case IDC_ITEMS_NEW_QUESTION: OnNewQuestion(); return TRUE;
      case IDC_ITEMS_SAVE: OnSave(); return TRUE;
      case IDC_ITEMS_STYLE: OnStyleAndFeedback(); return TRUE;
      case IDC_ITEMS_ADD: OnAddAnswer(); return TRUE;
      case IDC_ITEMS_DEL: OnDeleteAnswer(); return TRUE;
      case IDC_ITEMS_EDIT: OnEditAnswer(); return TRUE;
      case IDC_ITEMS_UP: OnMoveAnswer(-1); return TRUE;
      case IDC_ITEMS_DOWN: OnMoveAnswer(1); return TRUE;
      default: break;
    }
  }
  return CBaseSkinDlg::OnCommand(wParam, lParam);
}
