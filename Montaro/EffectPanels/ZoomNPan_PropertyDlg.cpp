/*
 * Carries the rate and tilt texts between the controls and the members as plain, unchecked
 * strings.
 */
#include "Montaro/EffectPanels/ZoomNPan_PropertyDlg.h"

#include "platform/mfc/CDataExchange.h"

void CZoomNPan_PropertyDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Text(pDX, IDC_ZOOM_RATE, m_strRate);
  DDX_Text(pDX, IDC_ZOOM_TILT, m_strTilt);
}

void CZoomNPan_PropertyDlg::OnOK() {
  UpdateData(TRUE);
  CDialog::OnOK();
}
