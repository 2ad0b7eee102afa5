/*
 * Carries the language index between m_nLanguage and the combo box by dialog data exchange, and
 * paints the skin background itself in OnPaint. OK reads the selection back before the dialog
 * closes.
 */
#include "Montaro/Skin/LangSelDlg.h"

#include "platform/mfc/CDataExchange.h"

BEGIN_MESSAGE_MAP(CLangSelDlg, CBaseSkinDlg)
ON_WM_PAINT()
END_MESSAGE_MAP()

CLangSelDlg::CLangSelDlg(CWnd* pParent) : CBaseSkinDlg(IDD_LANGSEL, pParent) {}

void CLangSelDlg::DoDataExchange(CDataExchange* pDX) {
  CBaseSkinDlg::DoDataExchange(pDX);
  DDX_Control(pDX, IDOK, m_btnOK);
  DDX_CBIndex(pDX, IDC_LANGUAGE, m_nLanguage);
}

BOOL CLangSelDlg::OnInitDialog() {
  CBaseSkinDlg::OnInitDialog();
  return TRUE;
}

void CLangSelDlg::OnPaint() {
  CPaintDC dc(this);
  CBaseSkinDlg::DrawSkin(&dc);
}

void CLangSelDlg::OnOK() {
  UpdateData(TRUE);
  CDialog::OnOK();
}
