// CColorDialog: the colour chooser that the custom box of the colour popup opens. A small modal
// dialog with the red, green and blue values (0 to 255) of the colour and OK / Cancel; IDOK makes
// the entered colour the result. The window's class is the dialog class and its title "Color".
#pragma once

#include "platform/mfc/CDialog.h"
#include "platform/res/ResourceTypes.h"

#define CC_RGBINIT 0x00000001
#define CC_FULLOPEN 0x00000002
#define CC_ANYCOLOR 0x00000100

class CColorDialog : public CDialog {
 public:
  static constexpr int kIdRed = 701;
  static constexpr int kIdGreen = 702;
  static constexpr int kIdBlue = 703;

  explicit CColorDialog(COLORREF initial = 0, DWORD flags = 0, CWnd* parent = nullptr);
  INT_PTR DoModal() override;
  COLORREF GetColor() const { return m_color; }

  DWORD m_dwFlags;

 protected:
  BOOL OnInitDialog() override;
  void OnOK() override;

 private:
  COLORREF m_color;
  res::DialogTemplate m_template;
};
