// CBaseSkinDlg: the base of every skinned dialog. It turns a caption-less template into a flat
// grey window with its own caption band (product title and icon), a 2-pixel frame, three title-bar
// buttons at the top right (minimise "-", help "?", close "x"), a filled band along the bottom and
// dragging by the caption band. Derived dialogs change a handler by overriding its virtual function.
#pragma once

#include "Montaro/Skin/xSkinButton_Montaro.h"
#include "platform/mfc/CDialog.h"

#define IDC_SKIN_MINIMIZE 61001
#define IDC_SKIN_CLOSE 61002
#define IDC_SKIN_HELP 61003

class CBaseSkinDlg : public CDialog {
 public:
  CBaseSkinDlg(UINT nIDTemplate, CWnd* pParent);
  ~CBaseSkinDlg() override;

  CxSkinButton_Montaro m_btnMinimize;
  CxSkinButton_Montaro m_btnClose;
  CxSkinButton_Montaro m_btnHelp;
  CRect m_rcTitle;
  CString m_strTitle;
  BOOL m_bNoCaption = FALSE;
  CRect m_rcBottomBand;
  BOOL m_bShowBottomBand = TRUE;
  int m_nBandMargin1 = 20;
  int m_nBandMargin2 = 20;

  BOOL OnInitDialog() override;
  virtual void DrawSkin(CDC* pDC);
  virtual void OnPaint();
  virtual HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
  virtual LRESULT OnNcHitTest(CPoint point);
  virtual void OnBnClickedMinimize();
  virtual void OnBnClickedQuestionMark();
  virtual void OnBnClickedClose();
  afx_msg void OnSize(UINT nType, int cx, int cy);

  // The frame and bottom-band colour: the background less 40 in red, green and blue.
  static Gdiplus::Color FrameColor();

 protected:
  DECLARE_MESSAGE_MAP()

 private:
  void UpdateTitleRect();
  void PlaceTitleButtons(BOOL move);
};
