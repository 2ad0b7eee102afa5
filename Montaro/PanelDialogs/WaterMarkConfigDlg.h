// CWaterMarkConfigDlg: the controls of a picture watermark (image, emboss, transparency, zoom,
// position, moving rates). Its values belong to section "WaterMarkConfig" of "prodconfig.dat";
// the dialog itself neither reads nor writes them.
#pragma once

#include "Montaro/Skin/BaseSkinDlg.h"

#define IDD_WATERMARKCONFIG 233
#define IDS_WATERMARKCONFIG 170

class CWaterMarkConfigDlg : public CBaseSkinDlg {
 public:
  explicit CWaterMarkConfigDlg(CWnd* pParent = nullptr);
  ~CWaterMarkConfigDlg() override = default;

  CString m_strImageFile;
  int m_nUseEmboss = 0;
  CString m_strDepth;
  int m_nUseTransparentColor = 0;
  CString m_strTransparency;
  int m_nZoomImage = 0;
  int m_nKeepAspect = 0;
  int m_nSmoothScaling = 0;
  CxSkinButton_Montaro m_btnPlace[9];  // "LU" ... "RD"

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
};
