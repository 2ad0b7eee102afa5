// CQorSkin: the skin that every skinned window of the editor reads at each paint (colours, the
// caption geometry and icon, the product title) and the drawing it shares: the dialog background,
// the caption band, the colouring of static controls and the help page. The application object
// holds it (it derives from it); the last CQorSkin constructed is the one SkinApp() returns, and
// until one exists SkinApp() gives a skin with the default values.
#pragma once

#include "platform/base/CString.h"
#include "platform/base/Geometry.h"
#include "platform/gdiplus/gdiplus.h"
#include "platform/mfc/CDC.h"
#include "platform/mfc/CWnd.h"

class CHelpTipDlg;

class CQorSkin {
 public:
  CQorSkin();
  virtual ~CQorSkin();
  CQorSkin(const CQorSkin&) = delete;
  CQorSkin& operator=(const CQorSkin&) = delete;

  CString m_strProductTitle;
  COLORREF m_clrCaptionText = 0xFFFFFF;
  CRect m_rcCaptionText{30, 1, 241, 33};
  COLORREF m_clrCaption = 0x7A7A7A;
  Gdiplus::Image* m_pImgCaptionIcon = nullptr;  // owned by whoever sets it
  Gdiplus::Color m_clrDialogBack{255, 180, 180, 180};
  COLORREF m_clrStaticText = 0xFFFFFF;
  // The program's online help page, opened by the "?" button of skinned dialogs.
  CString m_strHelpPage = "https://www.corvalt.com/montaro/help/";

  // Fills the window's whole client rectangle with m_clrDialogBack.
  void FillDialogBackground(CWnd* pWnd, CDC* pDC);
  // The caption band (shaded down from m_clrCaption, bottom at m_rcCaptionText.bottom + 1) and
  // its title text in m_clrCaptionText.
  void DrawSkinCaption(CString text, CRect* pBand, CDC* pDC);
  // Only the title text, in m_clrCaptionText on what lies under it.
  void DrawCaptionText(const CString& text, CDC* pDC);
  // Static controls: transparent background, m_clrStaticText and the hollow brush; other kinds
  // keep the default brush.
  static HBRUSH OnCtlColorSkin(HBRUSH* pDefault, CDC* pDC, UINT nCtlColor);
  // Opens m_strHelpPage in the user's web browser.
  virtual void OpenHelpPage(CWnd* pWnd);
  // The shared hover-tip window of the application, null when it holds none.
  virtual CHelpTipDlg* GetHelpTip() { return nullptr; }
};

// The skin of the running application.
CQorSkin& SkinApp();
