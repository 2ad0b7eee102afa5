// CSurveyItemInfoDlg: the questions of a survey or quiz and the answers of the current question.
// The opener gives it the project manager, the survey file path, the record, the question to edit
// (-1 starts a new one), the panel's tree-list and the record's row; the dialog edits the record's
// questions in place, keeps the question rows of the tree in step and writes the survey file on
// Save, on an answer edit and when it is closed with Cancel or Esc.
#pragma once

#include "Montaro/Skin/BaseSkinDlg.h"
#include "platform/mfc/CListCtrl.h"
#include "platform/mfc/CTreeCtrl.h"

#define IDD_SURVEY_ITEMS 160
#define IDC_ITEMS_NAME 6691
#define IDC_ITEMS_QUESTION 6692
#define IDC_ITEMS_ANSWERS 6693
#define IDC_ITEMS_NEW_QUESTION 6689
#define IDC_ITEMS_SAVE 6690
#define IDC_ITEMS_ADD 6694
#define IDC_ITEMS_DEL 6695
#define IDC_ITEMS_EDIT 6696
#define IDC_ITEMS_UP 6697
#define IDC_ITEMS_DOWN 6698
#define IDC_ITEMS_STYLE 6699

class CQorProjManager;
class CNewTreeListCtrl;
struct SurveyRecord;
struct SurveyQuestion;

class CSurveyItemInfoDlg : public CBaseSkinDlg {
 public:
  explicit CSurveyItemInfoDlg(CWnd* pParent = nullptr);
  ~CSurveyItemInfoDlg() override = default;

  // A question holds at most this many answers (the stored count is a signed byte).
  static constexpr int kMaxAnswers = 127;

  // Given by the opener.
  CQorProjManager* m_pProjManager = nullptr;
  CString m_strSurveyFile;
  SurveyRecord* m_pSurvey = nullptr;
  int m_nQuestion = -1;  // the current question; -1 starts a new one
  CNewTreeListCtrl* m_pTree = nullptr;
  HTREEITEM m_hRecordRow = nullptr;
  HTREEITEM m_hQuestionRow = nullptr;  // the current question's row

  CString m_strName;
  CString m_strQuestion;
  CListCtrl m_listAnswers;
  CxSkinButton_Montaro m_buttons[9];  // 6689, 6690, 6694 to 6699
  CxSkinButton_Montaro m_btnCancel;

  // Starts a new question unless the record's last one still has no text, which then is the
  // current one.
  void OnNewQuestion();
  void OnSave();
  void OnStyleAndFeedback();
  void OnAddAnswer();
  void OnDeleteAnswer();
  void OnEditAnswer();
  void OnMoveAnswer(int step);
  // Writes the survey file from the project manager's list.
  void SaveSurveyFile();

  BOOL PreTranslateMessage(MSG* pMsg) override;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  void OnOK() override { EndDialog(IDOK); }
  void OnCancel() override;

 private:
  SurveyQuestion* CurrentQuestion();
  // Shows the text in the current question's tree row.
  void ShowQuestionInTree(const CString& text);
  int SelectedAnswer();
};
