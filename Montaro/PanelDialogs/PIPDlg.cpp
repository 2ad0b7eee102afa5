/*
 * Creates the dialog from its template; data exchange, OK and Cancel follow the base class.
 */
#include "Montaro/PanelDialogs/PIPDlg.h"

#include "platform/mfc/CDataExchange.h"

CPIPDlg::CPIPDlg(CWnd* pParent) : CDialog(IDD_PIPDLG, pParent) {}

void CPIPDlg::DoDataExchange(CDataExchange* pDX) { CDialog::DoDataExchange(pDX); }

void CPIPDlg::OnOK() { CDialog::OnOK(); }

void CPIPDlg::OnCancel() { CDialog::OnCancel(); }
