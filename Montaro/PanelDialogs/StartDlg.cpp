/*
 * Creates the dialog from its template and forwards data exchange, OK and Cancel to the base.
 */
#include "Montaro/PanelDialogs/StartDlg.h"

#include "platform/mfc/CDataExchange.h"

CStartDlg::CStartDlg(CWnd* pParent) : CDialog(IDD_STARTDLG, pParent) {}

void CStartDlg::DoDataExchange(CDataExchange* pDX) { CDialog::DoDataExchange(pDX); }

void CStartDlg::OnOK() { CDialog::OnOK(); }

void CStartDlg::OnCancel() { CDialog::OnCancel(); }
