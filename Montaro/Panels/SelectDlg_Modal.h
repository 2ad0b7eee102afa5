// CSelectDlg_Modal: the grid picker as a pop-up (template 360) that an owner shows next to the
// control that opened it, with the mouse capture, as a drop-down list. A press on a cell sends
// UM_GRID_ITEM_SELECTED to m_hNotifyWnd; a press outside hides it. Labels fill the whole cell
// (label mode 4: wrapped and left-aligned).
#pragma once

#include "Montaro/Panels/SelectDlg.h"

class CSelectDlg_Modal : public CSelectGridBase {
 public:
  explicit CSelectDlg_Modal(CWnd* pParent = nullptr);
  ~CSelectDlg_Modal() override = default;

  HWND m_hNotifyWnd = nullptr;  // receives UM_GRID_ITEM_SELECTED; null = none

 protected:
  void InitItemCount() override;
  void DrawCells(CDC* pDC) override;
  HWND NotifyWindow() override { return m_hNotifyWnd; }
};
