// CAnnotationPanelDlg: what every annotation task page shares: the panel background, the menu
// button at the top-left corner with its hover tip and popup menu, the list laid out below the
// button, and the skinned popup menu's owner-drawn items.
#pragma once

#include "Montaro/Annotation/AnnotationShared.h"
#include "ReUse/Control/SkinListEx/SkinListCtrlEx.h"
#include "platform/mfc/CDialog.h"

class CAnnotationPanelDlg : public CDialog {
 public:
  ~CAnnotationPanelDlg() override = default;

  CPanelMenuButton m_menuButton;

 protected:
  // The list is laid out from 20 pixels left, 10 below the menu button, to 20 from the right and
  // bottom; null for a page without one.
  CAnnotationPanelDlg(UINT nIDTemplate, CWnd* pParent, UINT tipStringId, UINT menuId, BOOL menuAtRight,
                      CSkinListCtrlEx* pList)
      : CDialog(nIDTemplate, pParent), m_menuButton(tipStringId, menuId, menuAtRight), m_pPanelList(pList) {}

  afx_msg void OnPaint();
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnMouseMove(UINT nFlags, CPoint point);
  afx_msg void OnTimer(UINT_PTR nIDEvent);
  afx_msg void OnDrawItem(int nIDCtl, LPDRAWITEMSTRUCT lpDIS);
  afx_msg void OnMeasureItem(int nIDCtl, LPMEASUREITEMSTRUCT lpMIS);
  DECLARE_MESSAGE_MAP()

 private:
  CSkinListCtrlEx* m_pPanelList;
};
