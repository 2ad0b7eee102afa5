/*
 * Edits the name, numbering and feedback of a survey, or of a question when the name is locked.
 * The feedback flag drives the feedback box: OnInitDialog and each click on the flag run
 * OnShowFeedbackClicked, which brings controls and members into the same state.
 */
#include "Montaro/Survey/Survey_SurveySettingsDlg.h"

#include "Montaro/Annotation/AnnotationShared.h"
#include "platform/mfc/CDataExchange.h"

CSurvey_SurveySettingsDlg::CSurvey_SurveySettingsDlg(CWnd* pParent) : CBaseSkinDlg(IDD_SURVEY_SETTINGS, pParent) {}

void CSurvey_SurveySettingsDlg::DoDataExchange(CDataExchange* pDX) {
  CBaseSkinDlg::DoDataExchange(pDX);
  DDX_Control(pDX, IDOK, m_btnOK);
  DDX_Control(pDX, IDCANCEL, m_btnCancel);
  DDX_Text(pDX, IDC_SURVEY_NAME, m_strName);
  DDX_Text(pDX, IDC_SURVEY_FEEDBACK, m_strFeedback);
  DDX_Check(pDX, IDC_SURVEY_SHOW_FEEDBACK, m_bShowFeedback);
  DDX_CBIndex(pDX, IDC_SURVEY_NUMBERING, m_nNumbering);
}

BOOL CSurvey_SurveySettingsDlg::OnInitDialog() {
  m_strTitle = LoadStringText(167);
  CBaseSkinDlg::OnInitDialog();
  if (CWnd* name = GetDlgItem(IDC_SURVEY_NAME)) name->EnableWindow(m_bNameEditable);
  if (m_bShowFeedback) CheckDlgButton(IDC_SURVEY_DEFAULT, BST_CHECKED);
  // The members must reach the controls first, because OnShowFeedbackClicked begins by reading the
  // controls back and would otherwise overwrite the caller's values.
  UpdateData(FALSE);
  OnShowFeedbackClicked();
  return TRUE;
}

BOOL CSurvey_SurveySettingsDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (LOWORD(wParam) == IDC_SURVEY_SHOW_FEEDBACK && HIWORD(wParam) == BN_CLICKED) {
    OnShowFeedbackClicked();
    return TRUE;
  }
  return CBaseSkinDlg::OnCommand(wParam, lParam);
}

void CSurvey_SurveySettingsDlg::OnShowFeedbackClicked() {
  // Reading every control first keeps a name or numbering just entered from being undone by the
  // UpdateData(FALSE) at the end. That last call also clears the box: with "Thanks" typed and the
  // flag cleared, member and box both end up empty.
  UpdateData(TRUE);
  CWnd* feedback = GetDlgItem(IDC_SURVEY_FEEDBACK);
  if (m_bShowFeedback) {
    if (feedback) feedback->EnableWindow(TRUE);
  } else {
    if (feedback) feedback->EnableWindow(FALSE);
    m_strFeedback.Empty();
  }
  UpdateData(FALSE);
}
