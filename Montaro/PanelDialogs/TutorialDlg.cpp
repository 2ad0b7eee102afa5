/*
 * Builds the dialog on its template, with data exchange and both closing paths handled by the base
 * class.
 */
#include "Montaro/PanelDialogs/TutorialDlg.h"

#include "platform/mfc/CDataExchange.h"

CTutorialDlg::CTutorialDlg(CWnd* pParent) : CDialog(IDD_TUTORIALDLG, pParent) {}

void CTutorialDlg::DoDataExchange(CDataExchange* pDX) { CDialog::DoDataExchange(pDX); }

void CTutorialDlg::OnOK() { CDialog::OnOK(); }

void CTutorialDlg::OnCancel() { CDialog::OnCancel(); }
