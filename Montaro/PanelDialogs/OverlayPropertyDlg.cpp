/*
 * Passes data exchange and Cancel to the base class; OK does nothing, so it leaves the dialog
 * open.
 */
#include "Montaro/PanelDialogs/OverlayPropertyDlg.h"

#include "platform/mfc/CDataExchange.h"

COverlayPropertyDlg::COverlayPropertyDlg(CWnd* pParent) : CDialog(IDD_OVERLAYPROPERTYDLG, pParent) {}

void COverlayPropertyDlg::DoDataExchange(CDataExchange* pDX) { CDialog::DoDataExchange(pDX); }

void COverlayPropertyDlg::OnCancel() { CDialog::OnCancel(); }
