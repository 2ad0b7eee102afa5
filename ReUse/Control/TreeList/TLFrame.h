// CTLFrame: the window that makes a tree-list panel element. It takes over a placeholder control
// of a dialog, creates inside it the column header (id 370) and the tree (id 373), gives the tree
// a vertical and a horizontal skinned scroll bar, keeps them in place when resized, sorts the tree
// when a column title is clicked, shifts the header and the drawing when columns are narrowed, and
// passes the tree's notifications and double-clicks on to the panel.
#pragma once

#include "ReUse/Control/SkinList/SkinScrollbar.h"
#include "ReUse/Control/TreeList/NewTreeListCtrl.h"

// An image list to load: bitmap resource, width of one image, grow count, mask colour, list type.
struct TreeListImageDesc {
  int bitmapId = 0;
  int imageWidth = 0;
  int grow = 0;
  COLORREF mask = 0;
  int listType = 0;
};

class CTLFrame : public CWnd {
  DECLARE_DYNAMIC(CTLFrame)

 public:
  static constexpr UINT kHeaderId = 370;
  static constexpr UINT kTreeId = 373;

  CTLFrame() = default;
  ~CTLFrame() override = default;

  CNewTreeListCtrl m_tree;
  CSkinVerticleScrollbar m_vertScroll;
  CSkinHorizontalScrollbar m_horzScroll;
  CImageList m_imgTree;
  TreeListImageDesc m_headerImages;
  TreeListImageDesc m_treeImages;

  void AttachToDlgItem(UINT nID, CWnd* pParent, LPCRECT rect);
  BOOL SubclassDlgItem(UINT nID, CWnd* pParent);
  void Initialize();
  void PositionScrollBars(BOOL bFull);
  void SortTree(int nCol, BOOL bAscending, HTREEITEM hItem);
  void OnTreeChanged() {}
  BOOL HasVerticalRange();
  static ATOM RegisterWindowClass();
  static void LoadImages(CImageList& list, const TreeListImageDesc& desc);

 protected:
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  afx_msg void OnHScroll(UINT code, UINT pos, CScrollBar* bar);
  afx_msg void OnSize(UINT type, int cx, int cy);
  afx_msg void OnMove(int x, int y);
  afx_msg void OnLButtonDblClk(UINT flags, CPoint point);
  DECLARE_MESSAGE_MAP()
};
