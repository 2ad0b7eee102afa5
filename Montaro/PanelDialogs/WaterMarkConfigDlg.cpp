/*
 * Ties the watermark controls to the dialog's members through MFC data exchange, which copies text
 * and check states in either direction.
 */
#include "Montaro/PanelDialogs/WaterMarkConfigDlg.h"

#include "platform/mfc/CDataExchange.h"

CWaterMarkConfigDlg::CWaterMarkConfigDlg(CWnd* pParent) : CBaseSkinDlg(IDD_WATERMARKCONFIG, pParent) {}

void CWaterMarkConfigDlg::DoDataExchange(CDataExchange* pDX) {
  CBaseSkinDlg::DoDataExchange(pDX);
  DDX_Text(pDX, 7060, m_strImageFile);
  DDX_Check(pDX, 7062, m_nUseEmboss);
  DDX_Check(pDX, 7064, m_nUseTransparentColor);
  DDX_Check(pDX, 7066, m_nZoomImage);
  DDX_Check(pDX, 7067, m_nKeepAspect);
  DDX_Check(pDX, 7068, m_nSmoothScaling);
  DDX_Text(pDX, 7078, m_strDepth);
  DDX_Text(pDX, 7079, m_strTransparency);
  // Needs nine consecutive ids: i = 8 attaches 7077, just below the depth field's 7078.
  for (int i = 0; i < 9; ++i) DDX_Control(pDX, 7069 + i, m_btnPlace[i]);
}

BOOL CWaterMarkConfigDlg::OnInitDialog() {
  // Loaded first, so the title is already set when the base class initialises.
  m_strTitle.LoadString(IDS_WATERMARKCONFIG);
  CBaseSkinDlg::OnInitDialog();
  return TRUE;
}
