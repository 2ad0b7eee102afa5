#include "Montaro/Panels/DurationDlg.h"

#include <cmath>

#include "platform/mfc/CDataExchange.h"
#include "platform/mfc/CWinApp.h"

BEGIN_MESSAGE_MAP(CDurationDlg, CBaseSkinDlg)
END_MESSAGE_MAP()

CDurationDlg::CDurationDlg(CWnd* pParent) : CBaseSkinDlg(IDD_DURATION, pParent) {}

void CDurationDlg::DoDataExchange(CDataExchange* pDX) {
  CBaseSkinDlg::DoDataExchange(pDX);
  DDX_Control(pDX, IDOK, m_btnOk);
  DDX_Control(pDX, IDCANCEL, m_btnCancel);
  DDX_Text(pDX, IDC_DURATION_VALUE, m_fDuration);
}

BOOL CDurationDlg::OnInitDialog() {
  m_strTitle.LoadString(IDS_DURATION_TITLE);
  CBaseSkinDlg::OnInitDialog();
  return TRUE;
}

void CDurationDlg::OnOK() {
  // A text that is not a number is reported by the exchange, which leaves the value as it was;
  // the box then stays open for a number.
  if (!UpdateData(TRUE)) return;
  // An endless value ("inf") is refused like a too small one.
  if (std::isfinite(m_fDuration) && static_cast<double>(m_fDuration) >= 0.0001) {
    CDialog::OnOK();
    return;
  }
  AfxMessageBox(IDS_INVALID_DURATION, 0);
}
