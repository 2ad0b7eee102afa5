#include "Montaro/Skin/RenameDlg.h"

#include "platform/mfc/CDataExchange.h"
#include "platform/mfc/CWinApp.h"
#include "platform/res/Resources.h"

CRenameDlg::CRenameDlg(CWnd* pParent) : CBaseSkinDlg(IDD_RENAME, pParent) {}

void CRenameDlg::DoDataExchange(CDataExchange* pDX) {
  CBaseSkinDlg::DoDataExchange(pDX);
  DDX_Control(pDX, IDOK, m_btnOK);
  DDX_Control(pDX, IDCANCEL, m_btnCancel);
  DDX_Text(pDX, IDC_NEW_NAME, m_strNewName);
  DDX_Text(pDX, IDC_OLD_NAME, m_strOldName);
}

BOOL CRenameDlg::OnInitDialog() {
  if (const std::string* title = res::FindString(AfxGetResourceHandle(), IDS_RENAME)) m_strTitle = title->c_str();
  CBaseSkinDlg::OnInitDialog();
  return TRUE;
}

void CRenameDlg::OnOK() {
  UpdateData(TRUE);
  m_strNewName.Trim();
  if (m_strNewName.IsEmpty()) {
    AfxMessageBox(IDS_NO_DATA_FOR_FIELD, MB_OK);
    return;
  }
  // The dialog's own OK takes the fields back once more: the edit gets the trimmed name first, so
  // that the caller receives it without the white space.
  UpdateData(FALSE);
  CDialog::OnOK();
}

void CRenameDlg::OnCancel() { CDialog::OnCancel(); }
