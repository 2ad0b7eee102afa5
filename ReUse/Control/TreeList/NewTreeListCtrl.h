// CNewTreeListCtrl: a tree control with columns. Every item carries a TreeListItem record (its
// lParam) holding the texts of all its columns joined by an apostrophe, a text colour, a bold flag,
// a picture index, a sort priority and the owner's data. The control paints every visible row
// itself over a grey gradient: column 0 at the tree's indentation, the other columns in the cells
// of its CHeaderCtrlCl header, a picture from the owner's image table just left of the row, and a
// highlight bar across all columns for the selected row. The tree-list frame (CTLFrame) creates
// it, its header and its scroll bars.
#pragma once

#include <unordered_set>

#include "ReUse/Control/SkinListEx/HeaderCtrlCl.h"
#include "platform/gdiplus/gdiplus.h"
#include "platform/mfc/CTreeCtrl.h"

struct TreeListItem {
  TreeListItem();

  CString m_strItem;  // the column texts joined by m_chSeparator; piece n is column n
  DWORD m_dwData = 0;
  char m_chSeparator = '\'';
  BOOL m_bBold = FALSE;
  COLORREF m_crText;
  BOOL m_bHasChildren = FALSE;
  int m_nPriority = 1000;  // a higher value sorts first
  BOOL m_bParentAligned = FALSE;
  int m_nImage = -1;  // index into the owner's image table

  CString GetSubstring(int n) const;
  void SetSubstring(int n, const CString& text);
  CString GetItemText() const { return GetSubstring(0); }
  void SetItemText(const CString& text) { SetSubstring(0, text); }
  CString GetItemString() const { return m_strItem; }
};

struct TreeListSortInfo {
  int column;
  BOOL ascending;
  BOOL foldersFirst;
};

class CNewTreeListCtrl : public CTreeCtrl {
  DECLARE_DYNAMIC(CNewTreeListCtrl)

 public:
  CNewTreeListCtrl() = default;
  ~CNewTreeListCtrl() override;

  int m_nColumns = 0;
  int m_nColumnsWidth = 0;
  int m_nInserted = 0;                       // items inserted by the three insert operations; never decreased
  Gdiplus::Image* m_pImgCollapse = nullptr;  // not drawn by the control
  Gdiplus::Image* m_pImgExpand = nullptr;
  int m_nImages = 0;
  Gdiplus::Image** m_ppImages = nullptr;  // the owner's row pictures; not owned
  CHeaderCtrlCl m_wndHeader;
  CFont m_font;
  CImageList m_imgHeader;
  int m_nOffset = 0;  // horizontal drawing offset, 0 or negative
  Gdiplus::Color m_clrBkTop{255, 220, 220, 220};
  Gdiplus::Color m_clrBkBottom{255, 180, 180, 180};
  BOOL m_bFoldersFirst = TRUE;

  // ---- Columns ----
  int InsertColumn(int nCol, LPCTSTR heading, int nFormat = LVCFMT_LEFT, int nWidth = -1, int nSubItem = -1);
  int GetColumnWidth(int nCol);
  int GetColumnAlign(int nCol);
  void RecalcColumnsWidth();
  int GetColumnsNum() const { return m_nColumns; }
  int GetColumnsWidth() const { return m_nColumnsWidth; }
  void SetHeaderGradient(int r, int g, int b, int nStep);

  // ---- Items ----
  HTREEITEM InsertItem(LPCTSTR text, int nImage = -1, HTREEITEM hParent = TVI_ROOT, HTREEITEM hInsertAfter = TVI_LAST);
  HTREEITEM InsertItemWithImages(LPCTSTR text, int nImage, int nSelectedImage, HTREEITEM hParent = TVI_ROOT,
                                 HTREEITEM hInsertAfter = TVI_LAST);
  HTREEITEM InsertItemEx(UINT nMask, LPCTSTR text, int nImage, int nSelectedImage, UINT nState, UINT nStateMask,
                         DWORD dwData, HTREEITEM hParent, HTREEITEM hInsertAfter);
  BOOL DeleteItem(HTREEITEM hItem);
  BOOL DeleteAllItems();
  HTREEITEM CopyItem(HTREEITEM hItem, HTREEITEM hParent, HTREEITEM hInsertAfter);
  HTREEITEM MoveItem(HTREEITEM hItem, HTREEITEM hParent, HTREEITEM hInsertAfter);
  BOOL SetItemText(HTREEITEM hItem, int nCol, LPCTSTR text);
  CString GetItemText(HTREEITEM hItem, int nCol = 0);
  BOOL SetItemData(HTREEITEM hItem, DWORD dwData);
  DWORD GetItemData(HTREEITEM hItem);
  BOOL SetItemColor(HTREEITEM hItem, COLORREF colour, BOOL bRedraw);
  BOOL SetItemBold(HTREEITEM hItem, BOOL bBold, BOOL bRedraw);
  BOOL GetItemBold(HTREEITEM hItem);
  BOOL SetItemPriority(HTREEITEM hItem, int nPriority);
  int GetItemPriority(HTREEITEM hItem);
  BOOL SetItemParentAligned(HTREEITEM hItem, BOOL bAligned, BOOL bRedraw);
  BOOL GetItemParentAligned(HTREEITEM hItem);
  BOOL Expand(HTREEITEM hItem, UINT nCode);
  HTREEITEM FindItem(CString text, int nCol, HTREEITEM hStart, DWORD dwData);
  HTREEITEM GetFolderItem(HTREEITEM hItem);
  BOOL SortItems(int nCol, BOOL bAscending, HTREEITEM hParent);
  int GetInsertedCount() const { return m_nInserted; }
  void FillBackground();
  void ToggleItem(HTREEITEM hItem);
  // The record of an item; null for an item inserted past this control.
  TreeListItem* GetRecord(HTREEITEM hItem) const;
  static int CALLBACK CompareItems(LPARAM a, LPARAM b, LPARAM info);

  // ---- Positions ----
  HTREEITEM GetChildItemByIndex(HTREEITEM hParent, int n);
  HTREEITEM GetRootChildByIndex(int n);
  int GetChildIndex(HTREEITEM hParent, HTREEITEM hChild);
  int GetItemIndex(HTREEITEM hItem);
  int GetSelectedIndex();
  CString GetRootChildText(int n, int nCol);
  BOOL DeleteRootChild(int n);

  void DrawItemText(CDC* pDC, CString text, CRect rect, int nWidth, int nAlign);

 protected:
  TreeListItem* NewRecord(LPCTSTR text);
  void FreeRecords(HTREEITEM hItem);
  void FreeAllRecords();
  void MarkParent(HTREEITEM hParent);
  BOOL StoreRecord(HTREEITEM hItem, TreeListItem* rec, BOOL bRedraw);
  bool ReadLeaf(HTREEITEM hItem, TVITEM* look);
  HTREEITEM InsertCopy(const TreeListItem& record, const TVITEM& look, HTREEITEM hParent, HTREEITEM hInsertAfter);
  void NotifyFrame();
  CWnd* FrameParent();
  void FillGradient(CDC* dc, const CRect& rect);

  afx_msg void OnPaint();
  afx_msg int OnCreate(LPCREATESTRUCT cs);
  afx_msg void OnLButtonDown(UINT flags, CPoint point);
  afx_msg void OnLButtonDblClk(UINT flags, CPoint point);
  afx_msg void OnLButtonUp(UINT flags, CPoint point);
  afx_msg void OnDestroy();
  DECLARE_MESSAGE_MAP()

 private:
  std::unordered_set<TreeListItem*> m_records;  // every record this control made and still owns
};
