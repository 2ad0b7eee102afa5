// CSurvey_SurveySettingsDlg: a survey's name, answer numbering, "Show feedback after all
// questions" flag and feedback text; with the name not editable it edits a question's style and
// feedback. The caller sets the values, runs the dialog modally and reads them after IDOK; the
// feedback is empty whenever the flag is off.
#pragma once

#include "Montaro/Skin/BaseSkinDlg.h"

#define IDD_SURVEY_SETTINGS 159
#define IDC_SURVEY_NAME 1115
#define IDC_SURVEY_NUMBERING 1116
#define IDC_SURVEY_SHOW_FEEDBACK 1117
#define IDC_SURVEY_FEEDBACK 1118
#define IDC_SURVEY_DEFAULT 1113

class CSurvey_SurveySettingsDlg : public CBaseSkinDlg {
 public:
  explicit CSurvey_SurveySettingsDlg(CWnd* pParent = nullptr);
  ~CSurvey_SurveySettingsDlg() override = default;

  CxSkinButton_Montaro m_btnOK;
  CxSkinButton_Montaro m_btnCancel;
  CString m_strName;
  CString m_strFeedback;
  BOOL m_bShowFeedback = FALSE;
  int m_nNumbering = 0;  // 0-6, the entries of the numbering box
  BOOL m_bNameEditable = TRUE;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnOK() override { CDialog::OnOK(); }
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  // The feedback box is usable only with the flag set; clearing the flag empties it.
  void OnShowFeedbackClicked();
};
