// CTransparencyDlg: picks a transparency percentage (0..100) on a bitmap slider, with a preview
// square whose inner square fades as the value grows. Openers set m_nTransparency, run DoModal and
// read it back on Ok.
#pragma once

#include <memory>

#include "Montaro/Skin/BaseSkinDlg.h"
#include "ReUse/Control/Slider/BitmapSlider/BitItem.h"
#include "ReUse/Control/Slider/BitmapSlider/BitSlider.h"

#define IDD_TRANSPARENCYDLG 367
#define IDC_TRANSPARENCY_SLIDER 1244

class CTransparencyDlg : public CBaseSkinDlg {
 public:
  explicit CTransparencyDlg(CWnd* pParent = nullptr);
  ~CTransparencyDlg() override;

  CxSkinButton_Montaro m_btnOk;
  CxSkinButton_Montaro m_btnCancel;
  CBitSlider m_sldTransparency;
  int m_nTransparency = 0;  // opener and result, percent
  std::unique_ptr<CBitItem> m_pThumbItem;
  std::unique_ptr<CBitItem> m_pChannelItem;
  std::unique_ptr<CBitItem> m_pChannelFillItem;

  BOOL OnInitDialog() override;
  void OnPaint() override;

  // The preview square (100 x 100 at the slider's left edge, 15 pixels below its top).
  CRect PreviewRect();

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  void OnOK() override;
  afx_msg LRESULT OnSliderPosChanged(WPARAM wParam, LPARAM lParam);
  DECLARE_MESSAGE_MAP()
};
