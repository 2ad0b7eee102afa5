// CSurvey_QuizSettings: a quiz's name, answer numbering, score flag, texts for a right and a wrong
// answer, what follows a wrong answer (go on, or go to a frame time), "Show feedback after all
// questions" flag and feedback. The caller sets the values, runs the dialog modally and reads them
// after IDOK. A quiz record keeps only the name, numbering, feedback flag and feedback.
#pragma once

#include <cstdint>

#include "Montaro/Skin/BaseSkinDlg.h"

#define IDD_QUIZ_SETTINGS 157
#define IDC_QUIZ_NAME 6667
#define IDC_QUIZ_NUMBERING 6668
#define IDC_QUIZ_SCORE 6669
#define IDC_QUIZ_RIGHT_TEXT 6670
#define IDC_QUIZ_WRONG_TEXT 6671
#define IDC_QUIZ_CONTINUE 1021
#define IDC_QUIZ_GO_TO_FRAME 6672
#define IDC_QUIZ_FRAME_TIME 6673
#define IDC_QUIZ_SHOW_FEEDBACK 1122
#define IDC_QUIZ_FEEDBACK 6677
#define IDC_QUIZ_DEFAULT 6678

class CSurvey_QuizSettings : public CBaseSkinDlg {
 public:
  explicit CSurvey_QuizSettings(CWnd* pParent = nullptr);
  ~CSurvey_QuizSettings() override = default;

  CxSkinButton_Montaro m_btnOK;
  CxSkinButton_Montaro m_btnCancel;
  CString m_strName;
  int m_nNumbering = 0;  // 0-6, the entries of the numbering box
  BOOL m_bInScore = FALSE;
  BOOL m_bShowFeedback = FALSE;
  CString m_strRightText;
  CString m_strWrongText;
  int8_t m_nEndAction = 0;  // 0 go on after a wrong answer, 1 go to the frame time
  CString m_strFrameTime;   // "HH:MM:SS;MS"
  CString m_strFeedback;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnOK() override;
};
