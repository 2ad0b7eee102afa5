// CHelpTipDlg: the small pale-yellow tip window shown next to the cursor with one line of help
// text; it hides itself when its delay has passed. Users call SetTipText, then ShowTipAt with a
// screen position, a delay and the window whose item it tells of, and HideTip when the cursor leaves
// the item that asked for it. The tip is owned by that window's top-level window: it stands above
// it and under the dialogs and message boxes shown after it, and never takes the activation.
// The one tip a program shares outlives every window that showed it: a window that ends with the
// tip standing with it (owned by it, or by a window it owns in turn) first hands the tip back to
// the window the tip was made for, hidden, as what it told of goes. Only the end of that window
// takes the tip with it.
#pragma once

#include "platform/gdiplus/gdiplus.h"
#include "platform/mfc/CDialog.h"

#define IDD_HELPTIP 187
#define TIMER_TIP_HIDE 1

class CHelpTipDlg : public CDialog {
 public:
  explicit CHelpTipDlg(CWnd* pParent = nullptr);
  ~CHelpTipDlg() override;

  CString m_strTipText;
  Gdiplus::Color m_clrTipBack{255, 255, 255, 155};
  Gdiplus::Color m_clrTipText{255, 77, 197, 255};
  CRect m_rcText{0, 0, 0, 0};
  int m_nTimer = -1;

  void SetColors(Gdiplus::Color back, Gdiplus::Color text) {
    m_clrTipBack = back;
    m_clrTipText = text;
  }
  void SetTipText(CString text);
  // Shows the tip at the screen point for the delay, above `about`'s top-level window (null: above
  // the window that owns it already).
  void ShowTipAt(int x, int y, UINT nElapseMs, CWnd* about = nullptr);
  void HideTip();
  // Hands the tip to the top-level window of `window` (null: leaves it as it is). Owned by it, the
  // tip stands just above it: in the topmost band with a topmost window (the full-screen play
  // window), out of that band again with one that is not, and under the windows shown over it.
  void StandWith(HWND window);

 protected:
  BOOL OnInitDialog() override;
  afx_msg void OnPaint();
  afx_msg void OnTimer(UINT_PTR nIDEvent);
  afx_msg LRESULT OnNcHitTest(CPoint point);
  afx_msg void OnDestroy();
  DECLARE_MESSAGE_MAP()

 private:
  // Told of each window of the tip's thread that is about to be destroyed, before the windows it
  // owns are destroyed with it.
  static LRESULT CALLBACK WindowEndingHook(int code, WPARAM wParam, LPARAM lParam);
  void OnWindowEnding(HWND ending);
  void ListenForWindowEnds(bool listen);

  HWND m_hHome = nullptr;  // the window the tip was made for, which takes it along when it ends
  bool m_bListening = false;
};
