// CSelectDirectionDlg: a borderless 3 x 3 grid of squares that pops up under a button and gives
// back the index of the square clicked (row x 3 + column). The caller sets m_rcPosition's left and
// top to the screen point of the window's top-left corner and m_nSelected to the current value,
// runs DoModal and takes m_nSelected on IDOK. A click anywhere ends it with IDOK (outside the
// squares the value stays); Esc ends it with IDCANCEL.
#pragma once

#include "platform/mfc/CDialog.h"

#define IDD_SELECT_DIRECTION 276

class CSelectDirectionDlg : public CDialog {
 public:
  explicit CSelectDirectionDlg(CWnd* pParent = nullptr);
  ~CSelectDirectionDlg() override = default;

  CRect m_rcCells[9];                          // the nine squares, row after row
  int m_nSelected = 0;                         // caller and result: the selected index 0-8
  CRect m_rcPosition = CRect(0, 0, 100, 100);  // caller: left/top = screen top-left of the window

  BOOL OnInitDialog() override;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  void OnOK() override {}
  void OnCancel() override;
  afx_msg void OnPaint();
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  DECLARE_MESSAGE_MAP()
};

// Runs the picker with its top-left corner at the screen point, starting at *index (0-8); TRUE on
// Ok with *index the square chosen (unchanged after a click outside the squares).
BOOL ChooseDirection(CPoint topLeft, int* index);
