// CSurveyDlg: the surveys and quizzes panel: a tree-list with one row per survey or quiz of the
// project (its name and start time) and one row under it per question, a menu button with the
// "Survey/Quiz man" menu and Up/Down buttons. It edits the project manager's survey list through
// the survey dialogs and rewrites the survey file after each change.
//
// The task panel host builds it and gives it the project manager; the main window sets the survey
// file path and, after opening a project, the refresh flag. The host shows none of its pages as
// this panel, so the panel's window is made only by code that asks for it.
#pragma once

#include "Montaro/Annotation/AnnotationPanelDlg.h"
#include "Montaro/Skin/xSkinButton_Montaro.h"
#include "ReUse/Control/TreeList/TLFrame.h"

#define IDD_SURVEY 140
#define IDC_SURVEY_TREE 1070
#define IDC_SURVEY_UP 6580
#define IDC_SURVEY_DOWN 6581
#define IDC_SURVEY_ADD_QUESTION 6587

class CQorProjManager;
struct SurveyRecord;

// The panel's tree-list frame. Its rows stand for the list's entries by position, so a click on
// a column title leaves the rows in list order instead of sorting them.
class CSurveyTreeFrame : public CTLFrame {
 protected:
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
};

class CSurveyDlg : public CAnnotationPanelDlg {
 public:
  explicit CSurveyDlg(CWnd* pParent = nullptr);
  ~CSurveyDlg() override = default;

  CQorProjManager* m_pProjManager = nullptr;
  CString m_strSurveyFile;  // the project's ".sqz" file
  int m_bRefresh = 1;       // fill the tree the next time the panel is shown
  CSurveyTreeFrame m_tree;
  CxSkinButton_Montaro m_btnUp;
  CxSkinButton_Montaro m_btnDown;

  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  void OnOK() override {}
  void OnCancel() override {}

  void OnAddSurvey();
  void OnAddQuiz();
  void OnAddQuestion();
  void OnEdit();
  void OnDelete();
  void OnDeleteAll();
  void OnMoveUp();
  void OnMoveDown();
  // One row per record of the list, in order, with a row per question under it.
  void FillTree();

  // The row of a record, the row of one of its questions; null when missing.
  HTREEITEM RecordRow(int record);
  HTREEITEM QuestionRow(int record, int question);
  // Inserts a row of this panel with its column-0 text.
  HTREEITEM InsertRow(const CString& text, HTREEITEM parent, HTREEITEM after);
  // The text of the start-time column: seconds with two decimals.
  static CString StartTimeText(int64_t startMs);

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg void OnShowWindow(BOOL bShow, UINT nStatus);
  DECLARE_MESSAGE_MAP()

 private:
  CNewTreeListCtrl& Tree() { return m_tree.m_tree; }
  // The selected row as a record and a question index (-1 for a record row); FALSE when no row
  // that stands for an entry is selected.
  BOOL SelectedEntry(int* record, int* question);
  void AddRecord(int kind);
  // The Up/Down column 15 pixels from the right edge, the tree below the menu button.
  void Layout(int cx, int cy);
  // Fills a record's row and its question rows from the record.
  void FillRecordRow(HTREEITEM row, const SurveyRecord& record);
  // Drops the record's last question while it has no text, with its row.
  void DropEmptyLastQuestion(int record);
  // The question dialog on a record's question (-1: a new one); then an empty last question goes.
  void RunQuestionDialog(int record, int question);
  void Move(int step);
  void SaveSurveyFile();
};
