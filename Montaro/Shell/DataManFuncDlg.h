// CDataManFuncDlg: the dropdown list under the task panel's header. One entry per task page, named
// from "DataManFunc.dat" of the program folder; a release on an entry tells the host which page to
// show and closes the list. While open it holds the mouse capture and the keyboard focus, so a
// click of any button anywhere else, Escape, or another window taking the mouse closes it. The
// host creates it on the first click on its header and afterwards hides and shows it.
#pragma once

#include "Montaro/Common/EditorMessages.h"
#include "platform/base/Collections.h"
#include "platform/gdiplus/gdiplus.h"
#include "platform/mfc/CDialog.h"

#define IDD_DATAMANFUNC 189

class CDataManFuncDlg : public CDialog {
 public:
  static constexpr int kEntries = 7;

  explicit CDataManFuncDlg(CWnd* pParent = nullptr);
  ~CDataManFuncDlg() override = default;

  // Fills the entry names from the program folder's "DataManFunc.dat", one line each.
  void LoadItems();

  CArray<CRect, CRect&> m_rcItems;
  CRect m_rcClose{0, 0, 0, 0};
  CRect m_rcWindow{0, 0, 0, 0};
  CRect m_rcList{0, 0, 0, 0};
  Gdiplus::Color m_clrItemTop{255, 185, 235, 235};
  Gdiplus::Color m_clrItemBottom{255, 105, 155, 155};
  Gdiplus::Color m_clrHotTop{255, 224, 255, 255};
  Gdiplus::Color m_clrHotBottom{255, 115, 250, 115};
  Gdiplus::Color m_clrBackTop{255, 172, 168, 168};
  Gdiplus::Color m_clrBackBottom{255, 94, 91, 91};
  CRect m_rcHot{0, 0, 0, 0};
  int m_nSelected = -1;
  HWND m_hNotifyWnd = nullptr;
  CStringArray m_arrNames;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnOK() override {}
  // Escape and every way of closing the list without a choice: the capture goes with it.
  void OnCancel() override;

  afx_msg void OnPaint();
  afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnRButtonUp(UINT nFlags, CPoint point);
  afx_msg void OnMButtonUp(UINT nFlags, CPoint point);
  afx_msg void OnMouseMove(UINT nFlags, CPoint point);
  afx_msg void OnActivate(UINT nState, CWnd* pWndOther, BOOL bMinimized);
  afx_msg void OnCaptureChanged(CWnd* pWnd);
  DECLARE_MESSAGE_MAP()

 private:
  // A click outside the client area closes the list, whichever button it was.
  bool CloseOnClickOutside(CPoint point);
};
