#include "Montaro/Panels/SearchParamDlg.h"

#include "platform/mfc/CDataExchange.h"

BEGIN_MESSAGE_MAP(CSearchParamDlg, CBaseSkinDlg)
END_MESSAGE_MAP()

CSearchParamDlg::CSearchParamDlg(CWnd* pParent) : CBaseSkinDlg(IDD_SEARCH_PARAM, pParent) {}

void CSearchParamDlg::DoDataExchange(CDataExchange* pDX) {
  CBaseSkinDlg::DoDataExchange(pDX);
  DDX_Control(pDX, IDCANCEL, m_btnCancel);
  DDX_Control(pDX, IDOK, m_btnOk);
  DDX_Text(pDX, IDC_SEARCH_PARAM_NAME, m_strName);
}

void CSearchParamDlg::OnOK() {
  UpdateData(TRUE);
  m_strName.TrimLeft();
  m_strName.TrimRight();
  // The edit takes the trimmed text, so that the closing exchange keeps it.
  UpdateData(FALSE);
  CDialog::OnOK();
}
