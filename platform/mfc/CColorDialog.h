// CColorDialog: the colour chooser. A non-zero initial colour is shown first (CC_RGBINIT); the
// sixteen custom colours are kept for the whole program (GetSavedCustomColors).
#pragma once

#include "platform/mfc/CCommonDialog.h"

class CColorDialog : public CCommonDialog {
  DECLARE_DYNAMIC(CColorDialog)

 public:
  explicit CColorDialog(COLORREF initial = 0, DWORD flags = 0, CWnd* parent = nullptr);
  INT_PTR DoModal() override;
  COLORREF GetColor() const { return m_cc.rgbResult; }
  static COLORREF* GetSavedCustomColors();

  CHOOSECOLOR m_cc{};
};
