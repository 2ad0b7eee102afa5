/*
 * Creates the dialog from its template and adds no data bindings of its own.
 */
#include "Montaro/PanelDialogs/QorSliderCtrlDlg.h"

#include "platform/mfc/CDataExchange.h"

CQorSliderCtrlDlg::CQorSliderCtrlDlg(CWnd* pParent) : CDialog(IDD_QORSLIDERCTRLDLG, pParent) {}

void CQorSliderCtrlDlg::DoDataExchange(CDataExchange* pDX) { CDialog::DoDataExchange(pDX); }
