// CHeaderCtrlCl: the column header of the skinned list and of the tree-list. It paints every cell
// and the strip right of the last column with a vertical colour gradient and draws the titles
// itself, from m_titles and m_alignCodes ('0' left, '1' centre, '2' right), which its owner fills
// with one entry per column. It can stretch its height by m_heightScale at layout time.
#pragma once

#include "platform/base/Collections.h"
#include "platform/mfc/CHeaderCtrl.h"

class CHeaderCtrlCl : public CHeaderCtrl {
  DECLARE_DYNAMIC(CHeaderCtrlCl)

 public:
  CHeaderCtrlCl() = default;
  ~CHeaderCtrlCl() override = default;

  CStringArray m_titles;
  CString m_alignCodes;
  int m_gradientRed = 171;
  int m_gradientGreen = 199;
  int m_gradientBlue = 235;
  int m_gradientStep = 8;  // subtracted from each component per line, floored at 0
  float m_heightScale = 1.0f;
  COLORREF m_textColor = 0;

  // Fills the rectangle with the gradient, one line per y from top to bottom, both included.
  void DrawGradient(CDC* pDC, int left, int top, int right, int bottom);
  void DrawItem(LPDRAWITEMSTRUCT) override {}

 protected:
  afx_msg void OnPaint();
  afx_msg BOOL OnEraseBkgnd(CDC* dc);
  afx_msg LRESULT OnLayout(WPARAM wParam, LPARAM lParam);
  DECLARE_MESSAGE_MAP()
};
