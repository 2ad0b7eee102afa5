// CListCtrl: the list view in report mode. Its rows, when LVS_OWNERDRAWFIXED, reach DrawItem
// through reflection; the other reflected messages go to the message map as usual.
#pragma once

#include "platform/base/Collections.h"
#include "platform/mfc/CHeaderCtrl.h"
#include "platform/mfc/CImageList.h"
#include "platform/mfc/CWnd.h"

// Rows, texts and selection live in the control, not in this object, so each getter asks the
// window anew and the window must exist. Most functions are one LVM_ message with the row or
// column in wParam and a structure or value in lParam.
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
  // Leave `width` and `subItem` at -1 to let the control decide them.
  int InsertColumn(int col, LPCTSTR heading, int format = LVCFMT_LEFT, int width = -1, int subItem = -1);
  BOOL DeleteColumn(int col) { return static_cast<BOOL>(SendMessage(LVM_DELETECOLUMN, static_cast<WPARAM>(col))); }
  BOOL GetColumn(int col, LVCOLUMN* column) const {
    return static_cast<BOOL>(SendMessage(LVM_GETCOLUMN, static_cast<WPARAM>(col), reinterpret_cast<LPARAM>(column)));
  }
  BOOL SetColumn(int col, const LVCOLUMN* column) {
    return static_cast<BOOL>(SendMessage(LVM_SETCOLUMN, static_cast<WPARAM>(col), reinterpret_cast<LPARAM>(column)));
  }
  int GetColumnWidth(int col) const {
    return static_cast<int>(SendMessage(LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(col)));
  }
  BOOL SetColumnWidth(int col, int width) {
    // The width travels in the low 16 bits of lParam, so larger values do not get through.
    return static_cast<BOOL>(SendMessage(LVM_SETCOLUMNWIDTH, static_cast<WPARAM>(col), MAKELPARAM(width, 0)));
  }
  // Fetch it again when needed instead of keeping the pointer: it is tied to the calling thread
  // and to the current header window.
  CHeaderCtrl* GetHeaderCtrl() const;

  // ---- Items ----
  int GetItemCount() const { return static_cast<int>(SendMessage(LVM_GETITEMCOUNT)); }
  // Returns the index the row really got, or -1. Use that index for later calls, since a sorted
  // list may place the row elsewhere than asked.
  int InsertItem(const LVITEM* item) {
    return static_cast<int>(SendMessage(LVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(item)));
  }
  // The zeros are only placeholders, because the mask names nothing but the text.
  int InsertItem(int item, LPCTSTR text) { return InsertItem(LVIF_TEXT, item, text, 0, 0, 0, 0); }
  int InsertItem(int item, LPCTSTR text, int image) {
    return InsertItem(LVIF_TEXT | LVIF_IMAGE, item, text, 0, 0, image, 0);
  }
  int InsertItem(UINT mask, int item, LPCTSTR text, UINT state, UINT stateMask, int image, LPARAM lParam);
  BOOL DeleteItem(int item) { return static_cast<BOOL>(SendMessage(LVM_DELETEITEM, static_cast<WPARAM>(item))); }
  BOOL DeleteAllItems() { return static_cast<BOOL>(SendMessage(LVM_DELETEALLITEMS)); }
  // The caller sets the mask, iItem and iSubItem first; to read text it must also supply pszText
  // and cchTextMax.
  BOOL GetItem(LVITEM* item) const {
    return static_cast<BOOL>(SendMessage(LVM_GETITEM, 0, reinterpret_cast<LPARAM>(item)));
  }
  BOOL SetItem(const LVITEM* item) {
    return static_cast<BOOL>(SendMessage(LVM_SETITEM, 0, reinterpret_cast<LPARAM>(item)));
  }
  BOOL SetItem(int item, int subItem, UINT mask, LPCTSTR text, int image, UINT state, UINT stateMask, LPARAM lParam);
  CString GetItemText(int item, int subItem) const;
  // `max` counts the terminating zero, so at most max - 1 characters of text arrive.
  int GetItemText(int item, int subItem, LPTSTR text, int max) const;
  BOOL SetItemText(int item, int subItem, LPCTSTR text);
  DWORD_PTR GetItemData(int item) const;
  BOOL SetItemData(int item, DWORD_PTR data) {
    // LVIF_PARAM alone is in the mask, so the null text and the zeros do not touch the rest of the
    // row.
    return SetItem(item, 0, LVIF_PARAM, nullptr, 0, 0, 0, static_cast<LPARAM>(data));
  }
  // Returns only the state bits that are named in `mask`.
  UINT GetItemState(int item, UINT mask) const {
    return static_cast<UINT>(SendMessage(LVM_GETITEMSTATE, static_cast<WPARAM>(item), static_cast<LPARAM>(mask)));
  }
  BOOL SetItemState(int item, UINT state, UINT mask);
  // The check box of a row (LVS_EX_CHECKBOXES): state picture 2 is checked, 1 unchecked.
  BOOL GetCheck(int item) const { return (GetItemState(item, LVIS_STATEIMAGEMASK) >> 12) == 2; }
  BOOL SetCheck(int item, BOOL check = TRUE) {
    // The state picture number sits in bits 12 to 15: checked is 2 << 12 = 0x2000 and unchecked 1
    // << 12 = 0x1000. GetCheck shifts it back by 12. The mask keeps the selection and focus bits
    // as they are.
    return SetItemState(item, INDEXTOSTATEIMAGEMASK(check ? 2 : 1), LVIS_STATEIMAGEMASK);
  }
  // Only `state` and `stateMask` of the structure count here; the row comes from `item`.
  BOOL SetItemState(int item, LVITEM* lvItem) {
    return static_cast<BOOL>(
        SendMessage(LVM_SETITEMSTATE, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(lvItem)));
  }
  // The search starts after `item`, so -1 includes row 0 and passing the last result continues
  // from there. Returns -1 when no further row matches.
  int GetNextItem(int item, int flags) const {
    return static_cast<int>(SendMessage(LVM_GETNEXTITEM, static_cast<WPARAM>(item), MAKELPARAM(flags, 0)));
  }
  UINT GetSelectedCount() const { return static_cast<UINT>(SendMessage(LVM_GETSELECTEDCOUNT)); }
  // The selected rows one after another: the position is the row + 1, null after the last.
  POSITION GetFirstSelectedItemPosition() const;
  // `pos` must not be null on entry; test it before each call, as in while (pos) { int row =
  // GetNextSelectedItem(pos); }.
  int GetNextSelectedItem(POSITION& pos) const;
  // The search begins after `start`, and the default of -1 covers the list from its first row.
  int FindItem(LVFINDINFO* find, int start = -1) const {
    return static_cast<int>(SendMessage(LVM_FINDITEM, static_cast<WPARAM>(start), reinterpret_cast<LPARAM>(find)));
  }
  // `compare` receives the lParam values of two rows, not their indexes, so the item data must
  // identify the row before sorting. `data` is handed to it unchanged as the third argument. Row
  // indexes kept from before the sort no longer fit.
  BOOL SortItems(PFNLVCOMPARE compare, DWORD_PTR data) {
    return static_cast<BOOL>(SendMessage(LVM_SORTITEMS, static_cast<WPARAM>(data), reinterpret_cast<LPARAM>(compare)));
  }

  // ---- Geometry and scrolling ----
  BOOL GetItemRect(int item, LPRECT rect, UINT code) const;
  // `rect` is input as well as output: its old contents are overwritten with the question before
  // the answer arrives.
  BOOL GetSubItemRect(int item, int subItem, int code, CRect& rect) const;
  int HitTest(LVHITTESTINFO* info) const {
    return static_cast<int>(SendMessage(LVM_HITTEST, 0, reinterpret_cast<LPARAM>(info)));
  }
  int HitTest(CPoint point, UINT* flags = nullptr) const;
  // Unlike HitTest this also fills in `info->iSubItem`, the column under the point.
  int SubItemHitTest(LVHITTESTINFO* info) {
    return static_cast<int>(SendMessage(LVM_SUBITEMHITTEST, 0, reinterpret_cast<LPARAM>(info)));
  }
  // With `partialOk` set, a row that is partly visible already does not cause scrolling.
  BOOL EnsureVisible(int item, BOOL partialOk) {
    return static_cast<BOOL>(SendMessage(LVM_ENSUREVISIBLE, static_cast<WPARAM>(item), partialOk));
  }
  // The amounts are relative and in pixels, not a target position.
  BOOL Scroll(CSize size) { return static_cast<BOOL>(SendMessage(LVM_SCROLL, static_cast<WPARAM>(size.cx), size.cy)); }
  int GetTopIndex() const { return static_cast<int>(SendMessage(LVM_GETTOPINDEX)); }
  int GetCountPerPage() const { return static_cast<int>(SendMessage(LVM_GETCOUNTPERPAGE)); }
  // `last` is included in the range. The rows are only marked for repainting, which happens with
  // the next WM_PAINT.
  BOOL RedrawItems(int first, int last) {
    return static_cast<BOOL>(SendMessage(LVM_REDRAWITEMS, static_cast<WPARAM>(first), last));
  }
  BOOL Update(int item) { return static_cast<BOOL>(SendMessage(LVM_UPDATE, static_cast<WPARAM>(item))); }

  // ---- Styles, colours and pictures ----
  DWORD GetExtendedStyle() const { return static_cast<DWORD>(SendMessage(LVM_GETEXTENDEDLISTVIEWSTYLE)); }
  // The zero in wParam means that the whole extended style is replaced: bits missing from `style`
  // are switched off. To add one, pass GetExtendedStyle() | LVS_EX_CHECKBOXES. The previous style
  // is returned.
  DWORD SetExtendedStyle(DWORD style) {
    return static_cast<DWORD>(SendMessage(LVM_SETEXTENDEDLISTVIEWSTYLE, 0, static_cast<LPARAM>(style)));
  }
  COLORREF GetBkColor() const { return static_cast<COLORREF>(SendMessage(LVM_GETBKCOLOR)); }
  BOOL SetBkColor(COLORREF color) { return static_cast<BOOL>(SendMessage(LVM_SETBKCOLOR, 0, color)); }
  COLORREF GetTextColor() const { return static_cast<COLORREF>(SendMessage(LVM_GETTEXTCOLOR)); }
  BOOL SetTextColor(COLORREF color) { return static_cast<BOOL>(SendMessage(LVM_SETTEXTCOLOR, 0, color)); }
  COLORREF GetTextBkColor() const { return static_cast<COLORREF>(SendMessage(LVM_GETTEXTBKCOLOR)); }
  // CLR_NONE as the colour lets the background show through behind the text.
  BOOL SetTextBkColor(COLORREF color) { return static_cast<BOOL>(SendMessage(LVM_SETTEXTBKCOLOR, 0, color)); }
  CImageList* GetImageList(int which) const {
    return CImageList::FromHandle(
        reinterpret_cast<HIMAGELIST>(SendMessage(LVM_GETIMAGELIST, static_cast<WPARAM>(which))));
  }
  // `which` is one of the LVSIL_ values below. The earlier list comes back as a temporary object,
  // or null if there was none.
  CImageList* SetImageList(CImageList* list, int which);

  // The empty body draws nothing, so a list with LVS_OWNERDRAWFIXED needs an override.
  virtual void DrawItem(LPDRAWITEMSTRUCT) {}
  // Left as it is, the structure keeps the values it arrived with; override it to set itemHeight.
  virtual void MeasureItem(LPMEASUREITEMSTRUCT) {}
  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
};

// Choose among the image lists a list view can hold: large icons, small icons (the ones report
// mode shows) and state pictures such as check boxes.
#define LVSIL_NORMAL 0
#define LVSIL_SMALL 1
#define LVSIL_STATE 2
