/*
 * Records the picked output kind in m_nKind through the button handlers, while painting and
 * control colours go to the skin base.
 */
#include "Montaro/Output/Output_Sel.h"

#include "platform/mfc/CDC.h"

BEGIN_MESSAGE_MAP(COutput_Sel, CBaseSkinDlg)
ON_BN_CLICKED(IDC_SEL_FILE, OnFile)
ON_BN_CLICKED(IDC_SEL_DEVICE, OnDevice)
ON_BN_CLICKED(IDC_SEL_UPLOAD, OnUpload)
ON_BN_CLICKED(IDC_SEL_DISK, OnDisk)
END_MESSAGE_MAP()

COutput_Sel::COutput_Sel(CWnd* pParent) : CBaseSkinDlg(IDD_OUTPUT_SEL, pParent) { m_bNoCaption = TRUE; }

BOOL COutput_Sel::OnInitDialog() {
  CBaseSkinDlg::OnInitDialog();
  // Checking a button by code sends no click, so this must match m_nKind's starting value 0.
  CheckDlgButton(IDC_SEL_FILE, BST_CHECKED);
  return TRUE;
}

void COutput_Sel::OnPaint() {
  CPaintDC dc(this);
  DrawSkin(&dc);
}

HBRUSH COutput_Sel::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor) {
  return CBaseSkinDlg::OnCtlColor(pDC, pWnd, nCtlColor);
}
