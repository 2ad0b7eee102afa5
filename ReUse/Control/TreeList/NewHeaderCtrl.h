// CNewHeaderCtrl: a column header of the tree-list family that owner-draws its cells: a vertical
// colour gradient, the title with an end ellipsis and an optional picture per column from an image
// list. With m_bAutoFit it can stretch its columns to fill its parent's width.
#pragma once

#include "platform/base/Collections.h"
#include "platform/mfc/CHeaderCtrl.h"
#include "platform/mfc/CImageList.h"

class CNewHeaderCtrl : public CHeaderCtrl {
  DECLARE_DYNAMIC(CNewHeaderCtrl)

 public:
  CNewHeaderCtrl() = default;
  ~CNewHeaderCtrl() override = default;

  CImageList* m_pImageList = nullptr;    // not owned
  CMap<int, int, int, int> m_mapImages;  // picture index per column
  BOOL m_bAutoFit = FALSE;
  int m_gradientRed = 171;
  int m_gradientGreen = 199;
  int m_gradientBlue = 235;
  int m_gradientStep = 8;
  COLORREF m_textColor = 0;

  CImageList* SetImageList(CImageList* list) {
    CImageList* old = m_pImageList;
    m_pImageList = list;
    return old;
  }
  int GetItemImage(int nItem);
  void SetItemImage(int nItem, int nImage);
  void FitToParent(int nExcept, int nExceptWidth);
  void DrawItem(LPDRAWITEMSTRUCT dis) override;

 protected:
  afx_msg void OnPaint();
  DECLARE_MESSAGE_MAP()
};
