/*
 * Creates the dialog from its template and leaves data exchange, OK and Cancel to the base class.
 */
#include "Montaro/PanelDialogs/ClipPropertyDlg.h"

#include "platform/mfc/CDataExchange.h"

CClipPropertyDlg::CClipPropertyDlg(CWnd* pParent) : CDialog(IDD_CLIPPROPERTYDLG, pParent) {}

void CClipPropertyDlg::DoDataExchange(CDataExchange* pDX) { CDialog::DoDataExchange(pDX); }

void CClipPropertyDlg::OnOK() { CDialog::OnOK(); }

void CClipPropertyDlg::OnCancel() { CDialog::OnCancel(); }
