// CSurvey_AnwserItemInfoDlg: one answer of a question: its text and either the default feedback
// or a personal feedback with a detail text. The caller sets the values, runs the dialog modally
// and reads them after IDOK; with the default feedback the feedback and detail are empty.
#pragma once

#include "Montaro/Skin/BaseSkinDlg.h"

#define IDD_SURVEY_ANSWER 161
#define IDC_ANSWER_TEXT 6702
#define IDC_ANSWER_DEFAULT_FEEDBACK 6703
#define IDC_ANSWER_PERSONAL_FEEDBACK 1022
#define IDC_ANSWER_FEEDBACK 6704
#define IDC_ANSWER_DETAIL 6705

class CSurvey_AnwserItemInfoDlg : public CBaseSkinDlg {
 public:
  explicit CSurvey_AnwserItemInfoDlg(CWnd* pParent = nullptr);
  ~CSurvey_AnwserItemInfoDlg() override = default;

  CxSkinButton_Montaro m_btnOK;
  CxSkinButton_Montaro m_btnCancel;
  CString m_strAnswer;
  BOOL m_bDefaultFeedback = TRUE;
  CString m_strFeedback;
  CString m_strDetail;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  // The feedback and detail boxes: usable with personal feedback; emptied for the default one.
  void EnableFeedback(BOOL personal);
};
