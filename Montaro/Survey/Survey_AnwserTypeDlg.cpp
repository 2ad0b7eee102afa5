/*
 * Asks for a question type with a set of buttons and hands it back as a small number. The choice
 * starts at the selection type on each opening, whatever m_nType holds, and is stored only in
 * OnOK.
 */
#include "Montaro/Survey/Survey_AnwserTypeDlg.h"

#include "Montaro/Annotation/AnnotationShared.h"
#include "platform/mfc/CDataExchange.h"

CSurvey_AnwserTypeDlg::CSurvey_AnwserTypeDlg(CWnd* pParent) : CBaseSkinDlg(IDD_SURVEY_ANSWER_TYPE, pParent) {}

void CSurvey_AnwserTypeDlg::DoDataExchange(CDataExchange* pDX) {
  CBaseSkinDlg::DoDataExchange(pDX);
  DDX_Control(pDX, IDOK, m_btnOK);
  DDX_Control(pDX, IDCANCEL, m_btnCancel);
}

BOOL CSurvey_AnwserTypeDlg::OnInitDialog() {
  m_strTitle = LoadStringText(164);
  CBaseSkinDlg::OnInitDialog();
  CheckDlgButton(IDC_TYPE_SELECTION, BST_CHECKED);
  return TRUE;
}

void CSurvey_AnwserTypeDlg::OnOK() {
  // The first checked button wins; with none checked m_nType keeps its earlier value. It is stored
  // before the base call, which closes the dialog.
  if (IsDlgButtonChecked(IDC_TYPE_SELECTION))
    m_nType = 0;
  else if (IsDlgButtonChecked(IDC_TYPE_FILLING))
    m_nType = 1;
  else if (IsDlgButtonChecked(IDC_TYPE_SIMPLE))
    m_nType = 2;
  CDialog::OnOK();
}
