// CPlaySurveyDlg: the quiz and survey page shown over the video while a project or a recording
// plays. It shows the item's title and one question at a time with an answer control per answer
// (radio buttons, check boxes or text boxes), records the viewer's answers into the item's
// questions, and has three painted page buttons: "Prev question", "Next question" and
// "Commit anwser", which hides the page and resumes the play that the quiz paused.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>

#include "ReUse/HulTimeline/AnnotationRecords.h"
#include "platform/base/Collections.h"
#include "platform/mfc/CDialog.h"
#include "platform/mfc/Controls.h"

#define IDD_PLAYSURVEY 252
#define IDS_PREV_QUESTION 135
#define IDS_NEXT_QUESTION 136
#define IDS_COMMIT_ANSWER 137
#define TIMER_HOVER_TRACK 200
// The ids of the answer controls: 15001 + the answer's index, on every page.
#define IDC_SURVEY_ANSWER_FIRST 15001

struct SurveyQuestion;

class CPlaySurveyDlg : public CDialog {
 public:
  explicit CPlaySurveyDlg(CWnd* pParent = nullptr);
  ~CPlaySurveyDlg() override;

  // One answer control of the page shown.
  struct AnswerControl {
    int question = 0;
    int8_t kind = 0;  // 0 single choice, 1 multiple choice, 2 free text
    int id = 0;
    CRect rect;
    CWnd* control = nullptr;  // a CButton or a CEdit, owned by the page
  };

  CArray<AnswerControl> m_arrControls;
  int m_nMargin = 20;
  CRect m_rcContent;
  int m_nTextY = 0;
  int m_nPageButtons = 3;
  CRect m_rcPageButtons[3];
  CStringArray m_arrPageButtonText;
  COLORREF m_crBackTop = 0x727272;
  COLORREF m_crBackBottom = 0x727272;
  // The item shown: a copy of the record that shares its questions, so the answers reach the
  // record's owner while the owner's list may move its records.
  SurveyRecord* m_pSurvey = nullptr;
  int m_nQuestion = -1;
  CPoint m_ptLastCursor{-1, -1};
  int m_nHoverTimer = -1;
  // How often "Commit anwser" was pressed; a player that waits for the page watches it.
  std::atomic<int> m_nCommits{0};
  // What "Commit anwser" calls to let the play go on: the resume of the play the quiz paused, given
  // with the item (empty: nothing waits for the page).
  std::function<void()> m_resume;

  // Shows the page of the item (null: none); keeps the question index when it lies within the
  // item's questions, else starts at the first.
  void ShowSurvey(const SurveyRecord* survey);
  void EnableChildWindows(BOOL enable);
  // Stores the state of the answer controls into the question's answer slots.
  void SaveAnswers();
  // Cuts one line into parts of about `width` pixels at the average character width: k parts of
  // equal byte counts, the last taking the rest; a cut never falls inside a character.
  static void SplitLineParts(const CString& line, int averageWidth, int width, CStringArray* parts);
  // Draws the text wrapped into the rectangle's width from the running offset *y on.
  void DrawWrappedText(CDC* pDC, const CString& text, int* y, CRect rect);
  // The question shown, null when none.
  SurveyQuestion* CurrentQuestion();
  int LineHeight();

 protected:
  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  afx_msg void OnPaint();
  afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
  afx_msg void OnMouseMove(UINT nFlags, CPoint point);
  afx_msg void OnTimer(UINT_PTR nIDEvent);
  afx_msg void OnShowWindow(BOOL bShow, UINT nStatus);
  afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
  DECLARE_MESSAGE_MAP()

 private:
  void BuildPage();
  void DestroyControls();
  int HitPageButton(CPoint p) const;
  SurveyRecord m_survey;
};
