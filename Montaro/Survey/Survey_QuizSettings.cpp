/*
 * Edits the settings of a quiz in a modal dialog. DoDataExchange moves the texts, the numbering
 * index and the two flags between controls and members, and OnOK adds the action after a wrong
 * answer, which that exchange leaves out.
 */
#include "Montaro/Survey/Survey_QuizSettings.h"

#include "Montaro/Annotation/AnnotationShared.h"
#include "platform/mfc/CDataExchange.h"

CSurvey_QuizSettings::CSurvey_QuizSettings(CWnd* pParent) : CBaseSkinDlg(IDD_QUIZ_SETTINGS, pParent) {}

void CSurvey_QuizSettings::DoDataExchange(CDataExchange* pDX) {
  CBaseSkinDlg::DoDataExchange(pDX);
  DDX_Control(pDX, IDOK, m_btnOK);
  DDX_Control(pDX, IDCANCEL, m_btnCancel);
  DDX_Text(pDX, IDC_QUIZ_NAME, m_strName);
  DDX_CBIndex(pDX, IDC_QUIZ_NUMBERING, m_nNumbering);
  DDX_Check(pDX, IDC_QUIZ_SCORE, m_bInScore);
  DDX_Check(pDX, IDC_QUIZ_SHOW_FEEDBACK, m_bShowFeedback);
  DDX_Text(pDX, IDC_QUIZ_RIGHT_TEXT, m_strRightText);
  DDX_Text(pDX, IDC_QUIZ_WRONG_TEXT, m_strWrongText);
  // The frame time passes as plain text; its format is not checked here.
  DDX_Text(pDX, IDC_QUIZ_FRAME_TIME, m_strFrameTime);
  DDX_Text(pDX, IDC_QUIZ_FEEDBACK, m_strFeedback);
}

BOOL CSurvey_QuizSettings::OnInitDialog() {
  m_strTitle = LoadStringText(166);
  CBaseSkinDlg::OnInitDialog();
  CheckDlgButton(IDC_QUIZ_DEFAULT, BST_CHECKED);
  CheckDlgButton(IDC_QUIZ_CONTINUE, BST_CHECKED);
  return TRUE;
}

void CSurvey_QuizSettings::OnOK() {
  // Taken from the buttons first, since CDialog::OnOK then transfers the other fields and ends the
  // dialog.
  if (IsDlgButtonChecked(IDC_QUIZ_CONTINUE))
    m_nEndAction = 0;
  else if (IsDlgButtonChecked(IDC_QUIZ_GO_TO_FRAME))
    m_nEndAction = 1;
  CDialog::OnOK();
}
