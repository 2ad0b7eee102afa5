/*
 * Edits one answer in a modal dialog: its text plus a default or a personal feedback. The strings
 * travel through DoDataExchange, while the feedback choice is set and read by hand from two
 * buttons. Each click on them goes through OnCommand to EnableFeedback, which keeps the boxes and
 * members in step until OnOK collects the result.
 */
#include "Montaro/Survey/Survey_AnwserItemInfoDlg.h"

#include "Montaro/Annotation/AnnotationShared.h"
#include "platform/mfc/CDataExchange.h"

CSurvey_AnwserItemInfoDlg::CSurvey_AnwserItemInfoDlg(CWnd* pParent) : CBaseSkinDlg(IDD_SURVEY_ANSWER, pParent) {}

void CSurvey_AnwserItemInfoDlg::DoDataExchange(CDataExchange* pDX) {
  CBaseSkinDlg::DoDataExchange(pDX);
  DDX_Control(pDX, IDOK, m_btnOK);
  DDX_Control(pDX, IDCANCEL, m_btnCancel);
  DDX_Text(pDX, IDC_ANSWER_TEXT, m_strAnswer);
  DDX_Text(pDX, IDC_ANSWER_FEEDBACK, m_strFeedback);
  DDX_Text(pDX, IDC_ANSWER_DETAIL, m_strDetail);
}

BOOL CSurvey_AnwserItemInfoDlg::OnInitDialog() {
  m_strTitle = LoadStringText(165);
  CBaseSkinDlg::OnInitDialog();
  CheckDlgButton(m_bDefaultFeedback ? IDC_ANSWER_DEFAULT_FEEDBACK : IDC_ANSWER_PERSONAL_FEEDBACK, BST_CHECKED);
  EnableFeedback(!m_bDefaultFeedback);
  return TRUE;
}

// Both the boxes and the members are emptied, so neither can bring the old text back in a later
// data exchange. The members change at once, before OK, and switching back to personal feedback
// starts with empty boxes.
void CSurvey_AnwserItemInfoDlg::EnableFeedback(BOOL personal) {
  for (int id : {IDC_ANSWER_FEEDBACK, IDC_ANSWER_DETAIL}) {
    CWnd* edit = GetDlgItem(id);
    if (!edit) continue;
    edit->EnableWindow(personal);
    if (!personal) edit->SetWindowText("");
  }
  if (!personal) {
    m_strFeedback.Empty();
    m_strDetail.Empty();
  }
}

BOOL CSurvey_AnwserItemInfoDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (HIWORD(wParam) == BN_CLICKED) {
    if (LOWORD(wParam) == IDC_ANSWER_DEFAULT_FEEDBACK) {
      EnableFeedback(FALSE);
      return TRUE;
    }
    if (LOWORD(wParam) == IDC_ANSWER_PERSONAL_FEEDBACK) {
      EnableFeedback(TRUE);
      return TRUE;
    }
  }
  return CBaseSkinDlg::OnCommand(wParam, lParam);
}

void CSurvey_AnwserItemInfoDlg::OnOK() {
  // Read by hand because DoDataExchange does not carry this choice. If the exchange below fails,
  // the dialog stays open with the flag already updated.
  m_bDefaultFeedback = IsDlgButtonChecked(IDC_ANSWER_DEFAULT_FEEDBACK) ? TRUE : FALSE;
  if (!UpdateData(TRUE)) return;
  if (m_bDefaultFeedback) {
    m_strFeedback.Empty();
    m_strDetail.Empty();
  }
  EndDialog(IDOK);
}
