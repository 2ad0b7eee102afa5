// CHeaderCtrl and CListCtrl: the MFC classes of the header control and the report list view,
// thin members over the HDM_ and LVM_ messages. Owner-drawn items come back to the control's own
// DrawItem and MeasureItem through reflection.
#pragma once

#include <memory>

#include "platform/base/CString.h"
#include "platform/base/Collections.h"
#include "platform/mfc/CWnd.h"
#include "platform/user/CommCtrlLists.h"

// Only pointers to it are needed here, so users of this header do not pull in the image list.
class CImageList;

// The members keep no copy of the items: each call asks the window, so a window must be attached
// first, by Create or by the list's GetHeaderCtrl.
class CHeaderCtrl : public CWnd {
  DECLARE_DYNAMIC(CHeaderCtrl)

 public:
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return CWnd::Create(WC_HEADER, nullptr, style, rect, parent, id);
  }
  int GetItemCount() const { return static_cast<int>(SendMessage(HDM_GETITEMCOUNT)); }
  // Returns the index of the new item, or -1 on failure.
  int InsertItem(int pos, HDITEM* item) {
    return static_cast<int>(SendMessage(HDM_INSERTITEM, static_cast<WPARAM>(pos), reinterpret_cast<LPARAM>(item)));
  }
  BOOL DeleteItem(int pos) { return static_cast<BOOL>(SendMessage(HDM_DELETEITEM, static_cast<WPARAM>(pos))); }
  BOOL GetItem(int pos, HDITEM* item) const {
    // The caller sets the mask first; the control fills just the fields it names.
    return static_cast<BOOL>(SendMessage(HDM_GETITEM, static_cast<WPARAM>(pos), reinterpret_cast<LPARAM>(item)));
  }
  BOOL SetItem(int pos, HDITEM* item) {
    return static_cast<BOOL>(SendMessage(HDM_SETITEM, static_cast<WPARAM>(pos), reinterpret_cast<LPARAM>(item)));
  }
  BOOL GetItemRect(int pos, LPRECT rect) const {
    return static_cast<BOOL>(SendMessage(HDM_GETITEMRECT, static_cast<WPARAM>(pos), reinterpret_cast<LPARAM>(rect)));
  }
  // The caller supplies both the rectangle and the WINDOWPOS that the structure points to; the
  // control writes the header's place and the remaining area into them.
  BOOL Layout(HDLAYOUT* layout) { return static_cast<BOOL>(SendMessage(HDM_LAYOUT, 0, reinterpret_cast<LPARAM>(layout))); }

  // Does nothing unless overridden; the structure is that of the message being handled and should
  // not be kept after the call.
  virtual void DrawItem(LPDRAWITEMSTRUCT) {}
  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
};

// Indices start at 0. Items, columns and colours live in the control, and the only state of its
// own is the view that stands in for the header.
class CListCtrl : public CWnd {
  DECLARE_DYNAMIC(CListCtrl)

 public:
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return CWnd::Create(WC_LISTVIEW, nullptr, style, rect, parent, id);
  }

  // ---- Columns ----
  int InsertColumn(int col, const LVCOLUMN* column) {
    return static_cast<int>(SendMessage(LVM_INSERTCOLUMN, static_cast<WPARAM>(col), reinterpret_cast<LPARAM>(column)));
  }
  // A width or subItem of -1 leaves that field out of the request.
  int InsertColumn(int col, LPCTSTR heading, int format = LVCFMT_LEFT, int width = -1, int subItem = -1);
  BOOL DeleteColumn(int col) { return static_cast<BOOL>(SendMessage(LVM_DELETECOLUMN, static_cast<WPARAM>(col))); }
  BOOL GetColumn(int col, LVCOLUMN* column) const {
    return static_cast<BOOL>(SendMessage(LVM_GETCOLUMN, static_cast<WPARAM>(col), reinterpret_cast<LPARAM>(column)));
  }
  BOOL SetColumn(int col, const LVCOLUMN* column) {
    return static_cast<BOOL>(SendMessage(LVM_SETCOLUMN, static_cast<WPARAM>(col), reinterpret_cast<LPARAM>(column)));
  }
  int GetColumnWidth(int col) const { return static_cast<int>(SendMessage(LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(col))); }
  // The width travels in the low word, so only 16 bits of it get through; the automatic widths -1
  // and -2 arrive as 0xFFFF and 0xFFFE.
  BOOL SetColumnWidth(int col, int width) {
    return static_cast<BOOL>(SendMessage(LVM_SETCOLUMNWIDTH, static_cast<WPARAM>(col), MAKELPARAM(width, 0)));
  }
  CHeaderCtrl* GetHeaderCtrl() const;

  // ---- Items ----
  int GetItemCount() const { return static_cast<int>(SendMessage(LVM_GETITEMCOUNT)); }
  // The position is taken from iItem, hence the 0 in wParam. The returned index can differ from
  // it, for instance in a sorted list, and is -1 on failure.
  int InsertItem(const LVITEM* item) { return static_cast<int>(SendMessage(LVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(item))); }
  int InsertItem(int item, LPCTSTR text);
  int InsertItem(int item, LPCTSTR text, int image);
  // Later items move up by one, so a loop that removes several should run from the last index
  // down.
  BOOL DeleteItem(int item) { return static_cast<BOOL>(SendMessage(LVM_DELETEITEM, static_cast<WPARAM>(item))); }
  BOOL DeleteAllItems() { return static_cast<BOOL>(SendMessage(LVM_DELETEALLITEMS)); }
  // The caller sets mask, iItem and iSubItem, and for text also a buffer with its size; only the
  // fields in the mask are filled.
  BOOL GetItem(LVITEM* item) const { return static_cast<BOOL>(SendMessage(LVM_GETITEM, 0, reinterpret_cast<LPARAM>(item))); }
  BOOL SetItem(const LVITEM* item) { return static_cast<BOOL>(SendMessage(LVM_SETITEM, 0, reinterpret_cast<LPARAM>(item))); }
  CString GetItemText(int item, int subItem) const;
  int GetItemText(int item, int subItem, LPTSTR text, int max) const;
  BOOL SetItemText(int item, int subItem, LPCTSTR text);
  DWORD_PTR GetItemData(int item) const;
  BOOL SetItemData(int item, DWORD_PTR data);
  // Only the state bits named in mask come back.
  UINT GetItemState(int item, UINT mask) const {
    return static_cast<UINT>(SendMessage(LVM_GETITEMSTATE, static_cast<WPARAM>(item), static_cast<LPARAM>(mask)));
  }
  BOOL SetItemState(int item, UINT state, UINT mask);
  // The control reads state and stateMask; bits outside stateMask keep their value.
  BOOL SetItemState(int item, LVITEM* item_) {
    return static_cast<BOOL>(SendMessage(LVM_SETITEMSTATE, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(item_)));
  }
  // The search starts after the given item, so -1 begins with item 0; the result is -1 when
  // nothing matches.
  int GetNextItem(int item, int flags) const {
    return static_cast<int>(SendMessage(LVM_GETNEXTITEM, static_cast<WPARAM>(item), MAKELPARAM(flags, 0)));
  }
  UINT GetSelectedCount() const { return static_cast<UINT>(SendMessage(LVM_GETSELECTEDCOUNT)); }
  // Start of a walk over the selection: pass the position to GetNextSelectedItem until it becomes
  // null. Null here means nothing is selected.
  POSITION GetFirstSelectedItemPosition() const;
  int GetNextSelectedItem(POSITION& pos) const;
  // The start item itself is not examined; -1 searches from the beginning. Returns -1 when nothing
  // is found.
  int FindItem(LVFINDINFO* info, int start = -1) const {
    return static_cast<int>(SendMessage(LVM_FINDITEM, static_cast<WPARAM>(start), reinterpret_cast<LPARAM>(info)));
  }
  BOOL GetCheck(int item) const;
  BOOL SetCheck(int item, BOOL check = TRUE);

  // ---- Geometry and scrolling ----
  BOOL GetItemRect(int item, LPRECT rect, UINT code) const;
  BOOL GetSubItemRect(int item, int subItem, int code, CRect& rect) const;
  // With partialOK set, an item that shows only in part counts as visible and causes no scrolling.
  BOOL EnsureVisible(int item, BOOL partialOK) {
    return static_cast<BOOL>(SendMessage(LVM_ENSUREVISIBLE, static_cast<WPARAM>(item), partialOK));
  }
  // The amounts are relative to the present scroll position.
  BOOL Scroll(CSize size) { return static_cast<BOOL>(SendMessage(LVM_SCROLL, static_cast<WPARAM>(size.cx), size.cy)); }
  int GetTopIndex() const { return static_cast<int>(SendMessage(LVM_GETTOPINDEX)); }
  // Counts only rows that fit completely, so code that walks the visible rows has to allow for one
  // more, cut off at the bottom.
  int GetCountPerPage() const { return static_cast<int>(SendMessage(LVM_GETCOUNTPERPAGE)); }
  // The caller sets pt in client coordinates; the index is also stored in the structure, and -1
  // means no item there.
  int HitTest(LVHITTESTINFO* info) const { return static_cast<int>(SendMessage(LVM_HITTEST, 0, reinterpret_cast<LPARAM>(info))); }
  // Also fills iSubItem, which a hit on a report cell needs.
  int SubItemHitTest(LVHITTESTINFO* info) {
    return static_cast<int>(SendMessage(LVM_SUBITEMHITTEST, 0, reinterpret_cast<LPARAM>(info)));
  }

  // ---- Looks ----
  COLORREF GetBkColor() const { return static_cast<COLORREF>(SendMessage(LVM_GETBKCOLOR)); }
  BOOL SetBkColor(COLORREF c) { return static_cast<BOOL>(SendMessage(LVM_SETBKCOLOR, 0, static_cast<LPARAM>(c))); }
  COLORREF GetTextColor() const { return static_cast<COLORREF>(SendMessage(LVM_GETTEXTCOLOR)); }
  BOOL SetTextColor(COLORREF c) { return static_cast<BOOL>(SendMessage(LVM_SETTEXTCOLOR, 0, static_cast<LPARAM>(c))); }
  DWORD GetExtendedStyle() const { return static_cast<DWORD>(SendMessage(LVM_GETEXTENDEDLISTVIEWSTYLE)); }
  // The 0 in wParam applies the call to every extended style, so bits missing from style are
  // switched off. To add one, combine it with GetExtendedStyle.
  DWORD SetExtendedStyle(DWORD style) {
    return static_cast<DWORD>(SendMessage(LVM_SETEXTENDEDLISTVIEWSTYLE, 0, static_cast<LPARAM>(style)));
  }
  // The cast holds because SetImageList hands the control the address of the CImageList as its
  // handle.
  CImageList* GetImageList(int kind) const {
    return reinterpret_cast<CImageList*>(SendMessage(LVM_GETIMAGELIST, static_cast<WPARAM>(kind)));
  }
  CImageList* SetImageList(CImageList* list, int kind);
  // The compare function gets the lParam values of two items, not their indices, and then data;
  // the items need meaningful data set beforehand.
  BOOL SortItems(PFNLVCOMPARE compare, DWORD_PTR data) {
    return static_cast<BOOL>(SendMessage(LVM_SORTITEMS, data, reinterpret_cast<LPARAM>(compare)));
  }

  virtual void DrawItem(LPDRAWITEMSTRUCT) {}
  // Left empty, the height in the structure stays as it came.
  virtual void MeasureItem(LPMEASUREITEMSTRUCT) {}
  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

 private:
  // Stands for a header window that no header object of the program holds.
  struct HeaderView : CHeaderCtrl {
    // The header window belongs to the list view, so the handle is cleared before the base
    // destructor could act on it.
    ~HeaderView() override { m_hWnd = nullptr; }
  };
  // Made on first use inside the const GetHeaderCtrl, hence mutable.
  mutable std::unique_ptr<HeaderView> m_headerView;
};

#ifndef LVSIL_NORMAL
// The kind argument of GetImageList and SetImageList; the one test above decides for all three
// names.
#define LVSIL_NORMAL 0
#define LVSIL_SMALL 1
#define LVSIL_STATE 2
#endif

// Flat scroll bars: a list's own bars, which the skinned lists disable and cover with their own.
inline BOOL InitializeFlatSB(HWND) { return TRUE; }
// No separate flat bars exist here, so the request goes to the window's ordinary ones.
inline BOOL FlatSB_EnableScrollBar(HWND hwnd, int bar, UINT arrows) {
  return ::EnableScrollBar(hwnd, static_cast<UINT>(bar), arrows);
}
