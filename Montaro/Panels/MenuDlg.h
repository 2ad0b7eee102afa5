// CMenuDlg: a pop-up menu drawn as a column of rounded, gradient-filled items on a gradient
// background. The caller fills m_arrItemTexts and m_arrItemCommands (one command per item), sets
// m_hTargetWnd, runs it modally and gives it the mouse capture; a click on an item sends
// WM_COMMAND (the item's command, lParam 0) to m_hTargetWnd and ends it with IDOK; a click outside
// the window ends it with IDCANCEL.
#pragma once

#include "platform/base/Collections.h"
#include "platform/gdiplus/gdiplus.h"
#include "platform/mfc/CDialog.h"

#define IDD_MENU_DLG 298

class CMenuDlg : public CDialog {
 public:
  explicit CMenuDlg(CWnd* pParent = nullptr);
  ~CMenuDlg() override = default;

  CStringArray m_arrItemTexts;
  CUIntArray m_arrItemCommands;  // one command id per item
  Gdiplus::Color m_clrItemTop = Gdiplus::Color(255, 185, 235, 235);
  Gdiplus::Color m_clrItemBottom = Gdiplus::Color(255, 105, 155, 155);
  Gdiplus::Color m_clrBackTop = Gdiplus::Color(255, 114, 114, 114);
  Gdiplus::Color m_clrBackBottom = Gdiplus::Color(255, 200, 200, 200);
  HWND m_hTargetWnd = nullptr;  // receives the chosen command
  CArray<CRect> m_arrItemRects;
  CRect m_rcMenu;   // the whole menu
  CRect m_rcItems;  // the area of the items

  BOOL OnInitDialog() override;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  void OnOK() override {}
  void OnCancel() override { CDialog::OnCancel(); }
  afx_msg void OnPaint();
  afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  DECLARE_MESSAGE_MAP()
};
