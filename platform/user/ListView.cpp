// The list view (SysListView32) in report mode: columns held by its header child, items with
// sub-item texts, image, lParam and state, single or extended selection and a focused item,
// rows drawn by the list itself (with NM_CUSTOMDRAW) or by the owner (LVS_OWNERDRAWFIXED with
// WM_MEASUREITEM for the row height and WM_DRAWITEM per row), check boxes, grid lines, and
// scrolling by rows (vertical) and pixels (horizontal) through the standard scroll bars, the
// wheel, the arrow keys and WM_VSCROLL/WM_HSCROLL sent from outside.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/user/Controls.h"
#include "platform/user/ListControls.h"

namespace user {

namespace {

// The child ID of the header, handed to CreateWindowEx in OnCreate through the menu argument,
// which carries the ID for a child window.
constexpr int kHeaderId = 0;
constexpr int kCheckBox = 13;
// Horizontal room in a cell. DrawRowDefault splits it into halves around the text, and
// SetColumnWidth adds it twice to the widest text.
constexpr int kCellPad = 6;
constexpr int kWheelRows = 3;

// One row. It has no notion of columns: texts are matched to the header's columns by index alone,
// so InsertColumn and DeleteColumn must shift them along with the header.
struct Item {
  std::vector<std::string> texts;  // per sub-item; missing ones are empty
  int image = -1;
  LPARAM lParam = 0;
  // LVIS_ bits. The low ones hold focus and selection; the LVIS_STATEIMAGEMASK bits hold the check
  // box, with image 1 for unchecked and 2 for checked. Changes to focus and selection go through
  // SetState, which keeps the single focus and sends the notifications.
  UINT state = 0;
};

// What one list view window remembers. Column data is left out on purpose: widths, formats and
// titles live in the header child and are asked for by message, so there is no second copy to keep
// in step. Row positions follow from top, xOffset and rowHeight.
struct ListState : ControlState {
  HWND header = nullptr;
  std::vector<Item> items;
  DWORD exStyle = 0;
  int top = 0;        // first visible row
  int xOffset = 0;    // horizontal scroll in pixels
  int rowHeight = 0;  // 0 until measured
  int anchor = -1;    // the start of a shift-range selection
  // Set by ButtonDown and compared in OnButtonUp, which then puts it back to -1.
  int clicked = -1;   // the row pressed with the left button, for NM_CLICK
  int clickedSub = -1;
  // CLR_DEFAULT means that no colour was set; Resolve then picks a system colour at the time of
  // drawing, so a change of the system colours is followed.
  COLORREF back = CLR_DEFAULT, text = CLR_DEFAULT, textBack = CLR_DEFAULT;
  // Indexed by the wParam of LVM_SETIMAGELIST, 0 to 2. The handles are held, not destroyed, here.
  HANDLE imageLists[3] = {};
};

std::shared_ptr<ListState> StateOf(HWND h) { return WindowDataOf<ListState>(h, &Wnd::control); }

DWORD Style(HWND h) { return WindowStyle(h); }
bool OwnerDraw(HWND h) { return (Style(h) & LVS_OWNERDRAWFIXED) != 0; }

int ColumnCount(const ListState& st) { return static_cast<int>(SendMessage(st.header, HDM_GETITEMCOUNT, 0, 0)); }

// A failed query, such as one for a column that does not exist, counts as width 0, so sums over
// columns stay correct.
int ColumnWidth(const ListState& st, int col) {
  HDITEMA hd{};
  hd.mask = HDI_WIDTH;
  return SendMessage(st.header, HDM_GETITEMA, static_cast<WPARAM>(col), reinterpret_cast<LPARAM>(&hd)) ? hd.cxy : 0;
}

int ColumnFormat(const ListState& st, int col) {
  HDITEMA hd{};
  hd.mask = HDI_FORMAT;
  SendMessage(st.header, HDM_GETITEMA, static_cast<WPARAM>(col), reinterpret_cast<LPARAM>(&hd));
  return hd.fmt & HDF_JUSTIFYMASK;
}

int TotalWidth(const ListState& st) {
  int w = 0;
  for (int c = 0, n = ColumnCount(st); c < n; ++c) w += ColumnWidth(st, c);
  return w;
}

// The height comes from the header's window rectangle, so the header has to be placed before the
// row area is worked out. Without a header the rows start at 0.
int HeaderBottom(HWND h, const ListState& st) {
  if (Style(h) & LVS_NOCOLUMNHEADER) return 0;
  RECT r;
  GetWindowRect(st.header, &r);
  return r.bottom - r.top;
}

// Measures once and then answers from st.rowHeight. To have the height measured again, set
// st.rowHeight to 0, as OnSetFont and SetExtendedStyle do.
int RowHeight(HWND h, ListState& st) {
  if (st.rowHeight > 0) return st.rowHeight;
  TextMeasure tm(DrawingFont(st.font));
  // The font's height plus 2, but with check boxes at least 16 (13 + 3), so that a small font does
  // not clip the box.
  int height = std::max(tm.Height() + 2, (st.exStyle & LVS_EX_CHECKBOXES) ? kCheckBox + 3 : 0);
  if (OwnerDraw(h)) {
    HWND parent = NotifyTarget(h);
    MEASUREITEMSTRUCT mis{};
    mis.CtlType = ODT_LISTVIEW;
    mis.CtlID = static_cast<UINT>(GetDlgCtrlID(h));
    // The owner gets the list's own height as a starting value; if it leaves the field alone, or
    // there is no parent, that height stands.
    mis.itemHeight = static_cast<UINT>(height);
    if (parent) SendMessage(parent, WM_MEASUREITEM, mis.CtlID, reinterpret_cast<LPARAM>(&mis));
    height = static_cast<int>(mis.itemHeight);
  }
  // At least 1, because PerPage, HitTest, Paint and ScrollBy divide by the row height, and because
  // 0 would read as not yet measured.
  st.rowHeight = std::max(1, height);
  return st.rowHeight;
}

// The client area below the header. Top is held to the bottom edge, so a window shorter than its
// header gives an empty area, not a negative height.
RECT ListArea(HWND h, const ListState& st) {
  RECT rc;
  GetClientRect(h, &rc);
  rc.top = std::min<LONG>(rc.bottom, HeaderBottom(h, st));
  return rc;
}

// Counts whole rows: an area 100 high with rows of 16 gives 6, and the partly visible seventh does
// not count. The result can be 0, so callers that step by pages raise it to at least 1.
int PerPage(HWND h, ListState& st) {
  RECT a = ListArea(h, st);
  return std::max(0, static_cast<int>(a.bottom - a.top) / RowHeight(h, st));
}

// The largest first row that still leaves the page filled. With 100 items and 10 per page it is
// 90; with fewer items than a page it is 0. The inner limit of 1 keeps the last item reachable
// when not even one whole row fits.
int MaxTop(HWND h, ListState& st) {
  return std::max(0, static_cast<int>(st.items.size()) - std::max(1, PerPage(h, st)));
}

void UpdateScrollBars(HWND h, ListState& st) {
  SCROLLINFO si{};
  si.cbSize = sizeof si;
  si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
  si.nMin = 0;
  // A scroll bar's maximum is inclusive and its last position is nMax - nPage + 1. For 100 items
  // and a page of 10 that is 99 - 10 + 1 = 90, the same as MaxTop.
  si.nMax = std::max(0, static_cast<int>(st.items.size()) - 1);
  si.nPage = static_cast<UINT>(std::max(1, PerPage(h, st)));
  si.nPos = st.top;
  SetScrollInfo(h, SB_VERT, &si, TRUE);
  RECT rc;
  GetClientRect(h, &rc);
  // The same arithmetic in pixels: columns 500 wide in a client 300 wide give 499 - 300 + 1 = 200,
  // which matches the limit in ScrollPixelsTo.
  si.nMax = std::max(0, TotalWidth(st) - 1);
  si.nPage = static_cast<UINT>(std::max<LONG>(1, rc.right));
  si.nPos = st.xOffset;
  SetScrollInfo(h, SB_HORZ, &si, TRUE);
}

// Scrolls the header sideways by giving it a layout rectangle that starts left of the client area.
// The header answers with the position and height it wants, and those are applied here.
void PlaceHeader(HWND h, ListState& st) {
  RECT rc;
  GetClientRect(h, &rc);
  rc.left -= st.xOffset;
  // Stretches the header past its last column so that it still covers the client's right edge when
  // scrolled. With a client of 300, columns of 500 and an offset of 50, the rectangle runs from
  // -50 to 750.
  rc.right = std::max<LONG>(rc.right, rc.left + TotalWidth(st) + rc.right);
  WINDOWPOS wp{};
  HDLAYOUT layout{&rc, &wp};
  SendMessage(st.header, HDM_LAYOUT, 0, reinterpret_cast<LPARAM>(&layout));
  bool hidden = (Style(h) & LVS_NOCOLUMNHEADER) != 0;
  SetWindowPos(st.header, nullptr, wp.x, wp.y, wp.cx, hidden ? 0 : wp.cy,
               SWP_NOZORDER | SWP_NOACTIVATE | (hidden ? SWP_HIDEWINDOW : SWP_SHOWWINDOW));
}

// Brings everything derived back in line after a change of size, font, columns, items or style.
// The header goes first, as MaxTop depends on the area it leaves; the scroll bars go last, as they
// show the clamped positions. It does not repaint: callers invalidate where they need to.
void Layout(HWND h, ListState& st) {
  PlaceHeader(h, st);
  st.top = std::clamp(st.top, 0, MaxTop(h, st));
  RECT rc;
  GetClientRect(h, &rc);
  st.xOffset = std::clamp(st.xOffset, 0, std::max(0, TotalWidth(st) - static_cast<int>(rc.right)));
  UpdateScrollBars(h, st);
}

// The whole row in client coordinates (it may lie outside the client area).
RECT RowRect(HWND h, ListState& st, int row) {
  RECT a = ListArea(h, st);
  // Rows above the first visible one get a position above the area: with top 5 and rows of 16, row
  // 3 starts 32 pixels above it.
  int y = static_cast<int>(a.top) + (row - st.top) * RowHeight(h, st);
  return RECT{-st.xOffset, y, -st.xOffset + TotalWidth(st), y + RowHeight(h, st)};
}

// Adds up the widths of the columns before this one, so the rectangle follows the header and the
// horizontal scroll. Each call sends a message per column.
RECT CellRect(HWND h, ListState& st, int row, int col) {
  RECT r = RowRect(h, st, row);
  int x = r.left;
  for (int c = 0; c < col; ++c) x += ColumnWidth(st, c);
  return RECT{x, r.top, x + ColumnWidth(st, col), r.bottom};
}

// Three pixels in from the cell's left edge and centred vertically. For a cell from 0 to 16 the
// box runs from 1 to 14, since (16 - 13) / 2 is 1. DrawRowDefault and HitTest both use it, so what
// is drawn and what is clickable agree.
RECT CheckRect(const RECT& cell) {
  int y = (cell.top + cell.bottom - kCheckBox) / 2;
  return RECT{cell.left + 3, y, cell.left + 3 + kCheckBox, y + kCheckBox};
}

// The first cell without its check box, starting 18 pixels in (3 + 13 + 2) when check boxes are
// on. The selection colour and the focus rectangle keep to it when the list is not full-row.
RECT LabelRect(HWND h, ListState& st, int row) {
  RECT r = CellRect(h, st, row, 0);
  if (st.exStyle & LVS_EX_CHECKBOXES) r.left = CheckRect(r).right + 2;
  return r;
}

void InvalidateRow(HWND h, ListState& st, int row) {
  // Row -1 stands for no row in this code, and is passed over.
  if (row < 0) return;
  RECT r = RowRect(h, st, row);
  RECT rc;
  GetClientRect(h, &rc);
  // The full client width, not just the columns, since Paint also fills the space right of the
  // last column.
  r.left = 0;
  r.right = rc.right;
  InvalidateRect(h, &r, TRUE);
}

// ---- Notifications -----------------------------------------------------------------------------

LRESULT SendNotify(HWND h, NMHDR* hdr, UINT code) {
  HWND parent = NotifyTarget(h);
  // The 0 returned without a parent reads as consent to LVN_ITEMCHANGING and as default drawing
  // for NM_CUSTOMDRAW, so a list with nobody listening still works.
  if (!parent) return 0;
  *hdr = NMHDR{h, static_cast<UINT_PTR>(GetDlgCtrlID(h)), code};
  return SendMessage(parent, WM_NOTIFY, hdr->idFrom, reinterpret_cast<LPARAM>(hdr));
}

void NotifyItem(HWND h, ListState& st, UINT code, int item, UINT oldState, UINT newState, UINT changed) {
  NMLISTVIEW nm{};
  nm.iItem = item;
  nm.uOldState = oldState;
  nm.uNewState = newState;
  nm.uChanged = changed;
  // The lParam is looked up here, so the item must still be in the list when this is called. For
  // -1, or an index past the end, it stays 0.
  if (item >= 0 && static_cast<size_t>(item) < st.items.size()) nm.lParam = st.items[static_cast<size_t>(item)].lParam;
  SendNotify(h, &nm.hdr, code);
}

// The notification for clicks and double clicks. An item of -1 is valid and tells the parent that
// no row was hit.
void NotifyActivate(HWND h, ListState& st, UINT code, int item, int sub, POINT p) {
  NMITEMACTIVATE nm{};
  nm.iItem = item;
  nm.iSubItem = sub;
  nm.ptAction = p;
  if (item >= 0 && static_cast<size_t>(item) < st.items.size()) nm.lParam = st.items[static_cast<size_t>(item)].lParam;
  // GetKeyState returns a negative value while the key is held down.
  if (GetKeyState(VK_CONTROL) < 0) nm.uKeyFlags |= 0x0004;
  if (GetKeyState(VK_SHIFT) < 0) nm.uKeyFlags |= 0x0002;
  SendNotify(h, &nm.hdr, code);
}

// ---- State changes -----------------------------------------------------------------------------

// Changes the masked state bits of one item, keeping one focused item and, for LVS_SINGLESEL,
// one selected item; every change is announced with LVN_ITEMCHANGED.
void SetState(HWND h, ListState& st, int row, UINT state, UINT mask) {
  // Out-of-range rows are ignored, so callers may pass a row that was not found.
  if (row < 0 || static_cast<size_t>(row) >= st.items.size()) return;
  Item& it = st.items[static_cast<size_t>(row)];
  // Bits outside the mask keep their value. With focus (1) and selection (2) set, state 0 and mask
  // 1 give (3 & ~1) | 0 = 2: the focus goes and the selection stays.
  UINT next = (it.state & ~mask) | (state & mask);
  // An unchanged state sends nothing, which lets callers loop over whole lists without flooding
  // the parent.
  if (next == it.state) return;
  // The previous holder loses the focus through a nested call, so the parent hears of that first.
  // The nesting ends after one level, because a call that only clears bits never enters these
  // loops.
  if ((next & LVIS_FOCUSED) && !(it.state & LVIS_FOCUSED))
    for (size_t i = 0; i < st.items.size(); ++i)
      if (static_cast<int>(i) != row && (st.items[i].state & LVIS_FOCUSED))
        SetState(h, st, static_cast<int>(i), 0, LVIS_FOCUSED);
  if ((next & LVIS_SELECTED) && !(it.state & LVIS_SELECTED) && (Style(h) & LVS_SINGLESEL))
    for (size_t i = 0; i < st.items.size(); ++i)
      if (static_cast<int>(i) != row && (st.items[i].state & LVIS_SELECTED))
        SetState(h, st, static_cast<int>(i), 0, LVIS_SELECTED);
  UINT old = it.state;
  NMLISTVIEW ask{};
  ask.iItem = row;
  ask.uOldState = old;
  ask.uNewState = next;
  ask.uChanged = LVIF_STATE;
  ask.lParam = it.lParam;
  // The parent may refuse: a nonzero answer leaves this item's state as it was, with no repaint
  // and no LVN_ITEMCHANGED.
  if (SendNotify(h, &ask.hdr, LVN_ITEMCHANGING)) return;
  it.state = next;
  InvalidateRow(h, st, row);
  NotifyItem(h, st, LVN_ITEMCHANGED, row, old, next, LVIF_STATE);
}

// The other rows are deselected first, then the row gets selection and focus in one step, so the
// parent hears of one change for it, not two. The anchor is left to the caller.
void SelectOnly(HWND h, ListState& st, int row) {
  for (size_t i = 0; i < st.items.size(); ++i)
    if (static_cast<int>(i) != row && (st.items[i].state & LVIS_SELECTED))
      SetState(h, st, static_cast<int>(i), 0, LVIS_SELECTED);
  SetState(h, st, row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
}

// Finds the focus by looking through the items, as no index is stored that inserting or sorting
// could make stale. Gives -1 when no item has it.
int FocusedRow(const ListState& st) {
  for (size_t i = 0; i < st.items.size(); ++i)
    if (st.items[i].state & LVIS_FOCUSED) return static_cast<int>(i);
  return -1;
}

// ---- Scrolling ---------------------------------------------------------------------------------

void ScrollRowsTo(HWND h, ListState& st, int top) {
  // The one place that limits the vertical position, so callers can pass a target beyond either
  // end. Reaching the present position again costs no repaint.
  top = std::clamp(top, 0, MaxTop(h, st));
  if (top == st.top) return;
  st.top = top;
  RECT area = ListArea(h, st);
  InvalidateRect(h, &area, TRUE);
  UpdateScrollBars(h, st);
}

void ScrollPixelsTo(HWND h, ListState& st, int x) {
  RECT rc;
  GetClientRect(h, &rc);
  // The limit is the part of the columns that does not fit, or 0 when they all do: 500 wide in a
  // client of 300 allows offsets from 0 to 200.
  x = std::clamp(x, 0, std::max(0, TotalWidth(st) - static_cast<int>(rc.right)));
  if (x == st.xOffset) return;
  st.xOffset = x;
  // The header is a separate window and has to be moved along, or its titles would no longer stand
  // above their cells.
  PlaceHeader(h, st);
  InvalidateRect(h, nullptr, TRUE);
  UpdateScrollBars(h, st);
}

// Scrolls by the least amount that shows the row: to the top if it lies above, to the bottom if it
// lies below. A row already wholly in view moves nothing.
void EnsureVisible(HWND h, ListState& st, int row, bool partialOk) {
  if (row < 0 || static_cast<size_t>(row) >= st.items.size()) return;
  int page = std::max(1, PerPage(h, st));
  if (row < st.top) {
    ScrollRowsTo(h, st, row);
  } else if (row >= st.top + page) {
    // The row lies past the last whole one, but may still be cut by the lower edge; that is enough
    // when partialOk is set.
    if (partialOk) {
      RECT a = ListArea(h, st);
      RECT r = RowRect(h, st, row);
      if (r.top < a.bottom) return;
    }
    // Makes the row the last whole one: row 25 with a page of 10 puts row 16 on top, showing 16 to
    // 25.
    ScrollRowsTo(h, st, row - page + 1);
  }
}

// Turns a scroll bar code into a position for either direction. The result may be out of range and
// is clamped by the scroll functions. Unknown codes give the present position, which they treat as
// nothing to do.
int ScrollCodeTarget(int code, int pos, int line, int page, int track, int last) {
  switch (code) {
    case SB_LINEUP: return pos - line;
    case SB_LINEDOWN: return pos + line;
    case SB_PAGEUP: return pos - page;
    case SB_PAGEDOWN: return pos + page;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: return track;
    case SB_TOP: return 0;
    case SB_BOTTOM: return last;
    default: return pos;
  }
}

// ---- Hit testing -------------------------------------------------------------------------------

int HitTest(HWND h, ListState& st, POINT p, UINT* flags, int* sub) {
  *flags = LVHT_NOWHERE;
  // Both outputs are set to a miss before any early return, so callers can read them whatever the
  // result.
  if (sub) *sub = -1;
  RECT a = ListArea(h, st);
  if (p.y < a.top || p.y >= a.bottom) return -1;
  // With the area starting at 20, rows of 16 and top 4, a point at y 55 gives 4 + 35 / 16 = 6.
  int row = st.top + (p.y - static_cast<int>(a.top)) / RowHeight(h, st);
  if (row < 0 || static_cast<size_t>(row) >= st.items.size()) return -1;
  int x = -st.xOffset;
  int col = -1;
  for (int c = 0, n = ColumnCount(st); c < n; ++c) {
    int w = ColumnWidth(st, c);
    // The right edge belongs to the next column, and a column of width 0 can't be hit.
    if (p.x >= x && p.x < x + w) col = c;
    x += w;
  }
  // Space right of the last column counts as no row, even in a full-row list.
  if (col < 0) return -1;
  if (sub) *sub = col;
  if (col == 0 && (st.exStyle & LVS_EX_CHECKBOXES)) {
    RECT box = CheckRect(CellRect(h, st, row, 0));
    // Everything from the cell's left edge up to just past the box counts as the box, over the
    // full height of the row, which makes it easier to hit than its drawn size.
    if (p.x < box.right + 1) {
      *flags = LVHT_ONITEMSTATEICON;
      return row;
    }
  }
  // A caller that passes `sub` still gets the row, as it can see from the column where the point
  // was. One that passes null gets -1 here.
  if (col > 0 && !(st.exStyle & LVS_EX_FULLROWSELECT) && !OwnerDraw(h)) {
    // Outside the first column only a full-row list counts a row as hit.
    if (sub) return (*flags = LVHT_ONITEMLABEL, row);
    return -1;
  }
  *flags = LVHT_ONITEMLABEL;
  return row;
}

// ---- Painting ----------------------------------------------------------------------------------

COLORREF Resolve(COLORREF c, int sys) { return c == CLR_DEFAULT || c == CLR_NONE ? GetSysColor(sys) : c; }

void DrawCheck(HDC dc, RECT box, bool checked) {
  FillRect(dc, &box, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  RECT edge = box;
  DrawEdge(dc, &edge, EDGE_SUNKEN, BF_RECT);
  if (!checked) return;
  HPEN pen = CreatePen(PS_SOLID, 2, RGB(0, 0, 0));
  HGDIOBJ old = SelectObject(dc, pen);
  // The tick runs down and then up, within the 13-pixel box from (3, 6) over (5, 9) towards (10,
  // 3).
  MoveToEx(dc, box.left + 3, box.top + 6, nullptr);
  LineTo(dc, box.left + 5, box.bottom - 4);
  LineTo(dc, box.right - 3, box.top + 3);
  // A pen must not be selected in a device context when it is deleted, so the old one goes back
  // first.
  SelectObject(dc, old);
  DeleteObject(pen);
}

// Draws one row cell by cell on the background that Paint has already filled. The colours are
// passed by value: they start as the list's or as those the parent chose for the item, and each
// sub-item notification may change them.
void DrawRowDefault(HWND h, ListState& st, HDC dc, int row, DWORD drawFlags, COLORREF textColor, COLORREF textBack) {
  const Item& it = st.items[static_cast<size_t>(row)];
  // Without the keyboard focus the selection is shown only with LVS_SHOWSELALWAYS, and then in the
  // button colours below instead of the highlight ones.
  bool selected = (it.state & LVIS_SELECTED) && (GetFocus() == h || (Style(h) & LVS_SHOWSELALWAYS));
  bool full = (st.exStyle & LVS_EX_FULLROWSELECT) != 0;
  COLORREF selBack = GetFocus() == h ? GetSysColor(COLOR_HIGHLIGHT) : GetSysColor(COLOR_BTNFACE);
  COLORREF selText = GetFocus() == h ? GetSysColor(COLOR_HIGHLIGHTTEXT) : GetSysColor(COLOR_BTNTEXT);
  for (int c = 0, n = ColumnCount(st); c < n; ++c) {
    RECT cell = CellRect(h, st, row, c);
    // Columns dragged to nothing are left out, and the parent is not asked about them.
    if (cell.right <= cell.left) continue;
    bool lit = selected && (full || c == 0);
    RECT label = c == 0 ? LabelRect(h, st, row) : cell;
    // Sent only when the parent asked for it in its answer for the item. CDRF_SKIPDEFAULT leaves
    // this one cell to the parent.
    if (drawFlags & CDRF_NOTIFYSUBITEMDRAW) {
      NMLVCUSTOMDRAW cd{};
      cd.nmcd.dwDrawStage = CDDS_ITEMPREPAINT | CDDS_SUBITEM;
      cd.nmcd.hdc = dc;
      cd.nmcd.rc = cell;
      cd.nmcd.dwItemSpec = static_cast<DWORD_PTR>(row);
      cd.nmcd.lItemlParam = it.lParam;
      cd.iSubItem = c;
      cd.clrText = textColor;
      cd.clrTextBk = textBack;
      if (SendNotify(h, &cd.nmcd.hdr, NM_CUSTOMDRAW) & CDRF_SKIPDEFAULT) continue;
      // Colours set for one sub-item carry on to the cells after it until the parent sets others.
      textColor = cd.clrText;
      textBack = cd.clrTextBk;
    }
    HBRUSH back = CreateSolidBrush(lit ? selBack : Resolve(textBack, COLOR_WINDOW));
    // A selected first cell is filled from its label on, so the check box keeps the plain
    // background.
    FillRect(dc, lit ? &label : &cell, back);
    DeleteObject(back);
    if (c == 0 && (st.exStyle & LVS_EX_CHECKBOXES))
      DrawCheck(dc, CheckRect(cell), ((it.state & LVIS_STATEIMAGEMASK) >> 12) == 2);
    // Texts that were never set are missing from the vector and draw as empty.
    const std::string text =
        static_cast<size_t>(c) < it.texts.size() ? it.texts[static_cast<size_t>(c)] : std::string();
    // The first column starts 3 pixels after its label's edge, the others 6 after their cell's,
    // and each stops 3 short of the right edge.
    RECT tr{label.left + kCellPad / 2 + (c == 0 ? 0 : kCellPad / 2), label.top, label.right - kCellPad / 2,
            label.bottom};
    int fmt = ColumnFormat(st, c);
    // The header's format bits can be compared with the LVCFMT_ values because left, right and
    // centre have the same numbers in both sets.
    UINT align = fmt == LVCFMT_RIGHT ? DT_RIGHT : fmt == LVCFMT_CENTER ? DT_CENTER : DT_LEFT;
    SetTextColor(dc, lit ? selText : Resolve(textColor, COLOR_WINDOWTEXT));
    DrawText(dc, text.c_str(), static_cast<int>(text.size()), &tr,
             align | DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
  }
  if ((it.state & LVIS_FOCUSED) && GetFocus() == h) {
    RECT f = full ? RowRect(h, st, row) : LabelRect(h, st, row);
    DrawFocusRect(dc, &f);
  }
}

// Draws the rows that meet the update rectangle, then the space below them, then the grid on top.
// As WM_ERASEBKGND does no erasing, the background has to be filled here.
void Paint(HWND h, ListState& st, HDC dc, const RECT& update) {
  RECT area = ListArea(h, st);
  HBRUSH back = CreateSolidBrush(Resolve(st.back, COLOR_WINDOW));
  HGDIOBJ oldFont = SelectObject(dc, DrawingFont(st.font));
  SetBkMode(dc, TRANSPARENT);
  int rowH = RowHeight(h, st);
  // With the area at 20, rows of 16 and top 4, an update from 55 to 90 covers rows 4 + 35 / 16 = 6
  // to 4 + 70 / 16 = 8. The lower limit of 0 handles an update that starts in the header's strip.
  int first = st.top + std::max(0, static_cast<int>(update.top - area.top)) / rowH;
  int last =
      std::min(static_cast<int>(st.items.size()) - 1, st.top + static_cast<int>(update.bottom - area.top) / rowH);
  bool owner = OwnerDraw(h);
  DWORD flags = 0;
  NMLVCUSTOMDRAW cd{};
  // An owner-drawn list sends no NM_CUSTOMDRAW; its parent gets WM_DRAWITEM for each row instead.
  if (!owner) {
    cd.nmcd.dwDrawStage = CDDS_PREPAINT;
    cd.nmcd.hdc = dc;
    GetClientRect(h, &cd.nmcd.rc);
    flags = static_cast<DWORD>(SendNotify(h, &cd.nmcd.hdr, NM_CUSTOMDRAW));
  }
  if (!(flags & CDRF_SKIPDEFAULT)) {
    HWND parent = NotifyTarget(h);
    for (int row = first; row <= last; ++row) {
      RECT r = RowRect(h, st, row);
      // Two rectangles for one row: `r` spans the columns and moves with the horizontal scroll,
      // `line` spans the visible width. The fill uses `line`, so no old pixels stay right of the
      // last column.
      RECT line{area.left, r.top, area.right, r.bottom};
      FillRect(dc, &line, back);
      const Item& it = st.items[static_cast<size_t>(row)];
      if (owner) {
        DRAWITEMSTRUCT dis{};
        dis.CtlType = ODT_LISTVIEW;
        dis.CtlID = static_cast<UINT>(GetDlgCtrlID(h));
        dis.itemID = static_cast<UINT>(row);
        dis.itemAction = ODA_DRAWENTIRE;
        dis.itemState = ((it.state & LVIS_SELECTED) ? ODS_SELECTED : 0) |
                        ((it.state & LVIS_FOCUSED) && GetFocus() == h ? ODS_FOCUS : 0);
        dis.hwndItem = h;
        dis.hDC = dc;
        dis.rcItem = r;
        dis.itemData = static_cast<ULONG_PTR>(it.lParam);
        // The owner gets the row with its background filled, and draws everything else itself,
        // selection and focus included.
        if (parent) SendMessage(parent, WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
        continue;
      }
      DWORD itemFlags = 0;
      COLORREF textColor = st.text, textBack = st.textBack;
      // Asked for by the parent in its answer to CDDS_PREPAINT. The colours go out preset with the
      // list's and are read back, so a parent that changes nothing gets the usual look.
      if (flags & CDRF_NOTIFYITEMDRAW) {
        NMLVCUSTOMDRAW icd{};
        icd.nmcd.dwDrawStage = CDDS_ITEMPREPAINT;
        icd.nmcd.hdc = dc;
        icd.nmcd.rc = r;
        icd.nmcd.dwItemSpec = static_cast<DWORD_PTR>(row);
        icd.nmcd.uItemState = (it.state & LVIS_SELECTED) ? CDIS_SELECTED : 0;
        icd.nmcd.lItemlParam = it.lParam;
        icd.clrText = textColor;
        icd.clrTextBk = textBack;
        itemFlags = static_cast<DWORD>(SendNotify(h, &icd.nmcd.hdr, NM_CUSTOMDRAW));
        if (itemFlags & CDRF_SKIPDEFAULT) continue;
        textColor = icd.clrText;
        textBack = icd.clrTextBk;
      }
      DrawRowDefault(h, st, dc, row, itemFlags, textColor, textBack);
    }
  }
  // Below the last row.
  int end = st.items.empty() ? static_cast<int>(area.top)
                             : static_cast<int>(RowRect(h, st, static_cast<int>(st.items.size()) - 1).bottom);
  // With no items the whole area is filled; when the rows reach the lower edge there is nothing
  // left to do.
  if (end < area.bottom) {
    RECT rest{area.left, std::max<LONG>(end, area.top), area.right, area.bottom};
    FillRect(dc, &rest, back);
  }
  if (st.exStyle & LVS_EX_GRIDLINES) {
    HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNFACE));
    HGDIOBJ old = SelectObject(dc, pen);
    // One line on the last pixel row of each item, carried on through the empty space below. It
    // needs no scroll offset because the list scrolls by whole rows.
    for (int y = static_cast<int>(area.top) + rowH - 1; y < area.bottom; y += rowH) {
      MoveToEx(dc, area.left, y, nullptr);
      LineTo(dc, area.right, y);
    }
    int x = -st.xOffset;
    for (int c = 0, n = ColumnCount(st); c < n; ++c) {
      x += ColumnWidth(st, c);
      MoveToEx(dc, x - 1, area.top, nullptr);
      LineTo(dc, x - 1, area.bottom);
    }
    SelectObject(dc, old);
    DeleteObject(pen);
  }
  // Uses the structure from CDDS_PREPAINT again, so the device context and rectangle are still
  // filled in. It comes after the grid, which lets the parent draw over everything.
  if (!owner && (flags & CDRF_NOTIFYPOSTPAINT)) {
    cd.nmcd.dwDrawStage = CDDS_POSTPAINT;
    SendNotify(h, &cd.nmcd.hdr, NM_CUSTOMDRAW);
  }
  SelectObject(dc, oldFont);
  DeleteObject(back);
}

// ---- Items and columns -------------------------------------------------------------------------

void CopyItemText(const std::string& text, LPSTR out, int max) {
  if (!out || max <= 0) return;
  size_t n = std::min(text.size(), static_cast<size_t>(max - 1));
  memcpy(out, text.data(), n);
  out[n] = '\0';
}

// Grows the row's texts up to the sub-item, with empty strings between. `sub` must not be
// negative; SetItem checks that. The reference is good until the vector next changes size.
std::string& TextOf(Item& it, int sub) {
  if (it.texts.size() <= static_cast<size_t>(sub)) it.texts.resize(static_cast<size_t>(sub) + 1);
  return it.texts[static_cast<size_t>(sub)];
}

BOOL SetItem(HWND h, ListState& st, const LVITEMA& in) {
  if (in.iItem < 0 || static_cast<size_t>(in.iItem) >= st.items.size() || in.iSubItem < 0) return FALSE;
  Item& it = st.items[static_cast<size_t>(in.iItem)];
  // A null text leaves the old one in place; SetItemText turns null into an empty string first
  // when it should clear.
  if ((in.mask & LVIF_TEXT) && in.pszText) TextOf(it, in.iSubItem) = in.pszText;
  // Image, lParam and state belong to the row, so they are taken only with sub-item 0.
  if (in.iSubItem == 0) {
    if (in.mask & LVIF_IMAGE) it.image = in.iImage;
    if (in.mask & LVIF_PARAM) it.lParam = in.lParam;
    if (in.mask & LVIF_STATE) SetState(h, st, in.iItem, in.state, in.stateMask);
  }
  InvalidateRow(h, st, in.iItem);
  return TRUE;
}

// Returns the index the item really got: an index past the end appends, so 50 in a list of 3 gives
// 3. A negative index or a sub-item gives -1.
int InsertItem(HWND h, ListState& st, const LVITEMA& in) {
  if (in.iItem < 0 || in.iSubItem != 0) return -1;
  size_t at = std::min(static_cast<size_t>(in.iItem), st.items.size());
  Item it;
  if ((in.mask & LVIF_TEXT) && in.pszText) it.texts.push_back(in.pszText);
  if (in.mask & LVIF_IMAGE) it.image = in.iImage;
  if (in.mask & LVIF_PARAM) it.lParam = in.lParam;
  // Focus and selection are held back here and set through SetState at the end, so that other rows
  // give theirs up and the parent is told.
  if (in.mask & LVIF_STATE) it.state = in.state & in.stateMask & ~static_cast<UINT>(LVIS_FOCUSED | LVIS_SELECTED);
  // With check boxes on, a row needs a state image; 1 is unchecked.
  if ((st.exStyle & LVS_EX_CHECKBOXES) && !(it.state & LVIS_STATEIMAGEMASK)) it.state |= INDEXTOSTATEIMAGEMASK(1);
  st.items.insert(st.items.begin() + static_cast<std::ptrdiff_t>(at), std::move(it));
  // Keeps the anchor on the same item: with the anchor at 3, an insert at 3 or before moves it to
  // 4.
  if (st.anchor >= static_cast<int>(at)) ++st.anchor;
  Layout(h, st);
  InvalidateRect(h, nullptr, TRUE);
  // Sent after the insertion, so NotifyItem can find the new item's lParam, and before any state
  // change is announced for it.
  NotifyItem(h, st, LVN_INSERTITEM, static_cast<int>(at), 0, 0, 0);
  if ((in.mask & LVIF_STATE) && (in.state & in.stateMask & (LVIS_FOCUSED | LVIS_SELECTED)))
    SetState(h, st, static_cast<int>(at), in.state, in.stateMask & (LVIS_FOCUSED | LVIS_SELECTED));
  return static_cast<int>(at);
}

// Looks strictly after `start`; -1 begins at the first item. With both flags an item must have
// both states, and with neither the next item matches whatever its state.
int NextItem(const ListState& st, int start, UINT flags) {
  UINT want = (flags & LVNI_SELECTED ? LVIS_SELECTED : 0) | (flags & LVNI_FOCUSED ? LVIS_FOCUSED : 0);
  for (size_t i = static_cast<size_t>(std::max(-1, start) + 1); i < st.items.size(); ++i)
    if ((st.items[i].state & want) == want) return static_cast<int>(i);
  return -1;
}

bool Matches(const Item& it, const LVFINDINFOA& f) {
  // A search by lParam takes precedence over any text flags given with it.
  if (f.flags & LVFI_PARAM) return it.lParam == f.lParam;
  if (!(f.flags & (LVFI_STRING | LVFI_PARTIAL)) || !f.psz) return false;
  std::string text = it.texts.empty() ? std::string() : it.texts[0];
  return (f.flags & LVFI_PARTIAL) ? StartsWithNoCase(text, f.psz) : EqualsNoCase(text, f.psz);
}

// Starts after `start`. With 10 items and start 4 it tries 5 to 9 and, with LVFI_WRAP, then 0 to
// 4, so the starting item comes last.
int FindItem(const ListState& st, int start, const LVFINDINFOA& f) {
  int n = static_cast<int>(st.items.size());
  for (int i = std::max(-1, start) + 1; i < n; ++i)
    if (Matches(st.items[static_cast<size_t>(i)], f)) return i;
  if (f.flags & LVFI_WRAP)
    for (int i = 0; i <= std::min(start, n - 1); ++i)
      if (Matches(st.items[static_cast<size_t>(i)], f)) return i;
  return -1;
}

// ---- Input -------------------------------------------------------------------------------------

void ToggleCheck(HWND h, ListState& st, int row) {
  // The state image number sits in bits 12 to 15, so 0x2000 gives 2, checked. Anything but 2
  // becomes checked. The row must exist, as it is used here without a test.
  UINT image = (st.items[static_cast<size_t>(row)].state & LVIS_STATEIMAGEMASK) >> 12;
  SetState(h, st, row, INDEXTOSTATEIMAGEMASK(image == 2 ? 1 : 2), LVIS_STATEIMAGEMASK);
}

// Moves the focus by keyboard or shift-click. The target is clamped, so callers can step past
// either end. A plain move sets a new anchor; an extending one keeps it, so the range can grow and
// shrink around the same row.
void MoveFocusTo(HWND h, ListState& st, int row, bool extend) {
  if (st.items.empty()) return;
  row = std::clamp(row, 0, static_cast<int>(st.items.size()) - 1);
  if (extend && !(Style(h) & LVS_SINGLESEL) && st.anchor >= 0) {
    // The selection becomes exactly the range: anchor 5 and row 2 select 2 to 5 and clear the
    // rest. SetState passes over rows that already fit, so only real changes are announced.
    int a = std::min(st.anchor, row), b = std::max(st.anchor, row);
    for (int i = 0; i < static_cast<int>(st.items.size()); ++i)
      SetState(h, st, i, (i >= a && i <= b) ? LVIS_SELECTED : 0, LVIS_SELECTED);
    SetState(h, st, row, LVIS_FOCUSED, LVIS_FOCUSED);
  } else {
    SelectOnly(h, st, row);
    st.anchor = row;
  }
  EnsureVisible(h, st, row, false);
}

void KeyDown(HWND h, ListState& st, UINT vk) {
  NMLVKEYDOWN kd{};
  kd.wVKey = static_cast<WORD>(vk);
  // The parent hears of the key first and its answer is not used. Focus and page are read
  // afterwards, so they reflect what it changed.
  SendNotify(h, &kd.hdr, LVN_KEYDOWN);
  int focus = FocusedRow(st);
  int page = std::max(1, PerPage(h, st));
  bool shift = GetKeyState(VK_SHIFT) < 0;
  switch (vk) {
    // With no focused row, the first arrow key goes to row 0.
    case VK_UP: MoveFocusTo(h, st, focus < 0 ? 0 : focus - 1, shift); break;
    case VK_DOWN: MoveFocusTo(h, st, focus < 0 ? 0 : focus + 1, shift); break;
    // The first press goes to the top visible row, the next a page further. With top 20 and a page
    // of 10, focus 25 goes to 20 and then to 11, which keeps the old row in view.
    case VK_PRIOR: MoveFocusTo(h, st, focus <= st.top ? focus - page + 1 : st.top, shift); break;
    case VK_NEXT: {
      int bottom = st.top + page - 1;
      // The mirror image of page up: with rows 20 to 29 showing, focus 25 goes to 29 and then to
      // 38.
      MoveFocusTo(h, st, focus >= bottom ? focus + page - 1 : bottom, shift);
      break;
    }
    case VK_HOME: MoveFocusTo(h, st, 0, shift); break;
    // An empty list makes this -1, which MoveFocusTo never uses as it returns first.
    case VK_END: MoveFocusTo(h, st, static_cast<int>(st.items.size()) - 1, shift); break;
    case VK_LEFT: ScrollPixelsTo(h, st, st.xOffset - 10); break;
    case VK_RIGHT: ScrollPixelsTo(h, st, st.xOffset + 10); break;
    case VK_SPACE:
      if ((st.exStyle & LVS_EX_CHECKBOXES) && focus >= 0) ToggleCheck(h, st, focus);
      break;
    case VK_RETURN: {
      NMHDR nm{};
      SendNotify(h, &nm, NM_RETURN);
      break;
    }
    default: break;
  }
}

void ButtonDown(HWND h, ListState& st, POINT p, bool right) {
  // The focus is taken before anything else, so the changes below are drawn in the focused
  // colours.
  if (GetFocus() != h) SetFocus(h);
  UINT flags = 0;
  int sub = -1;
  int row = HitTest(h, st, p, &flags, &sub);
  // Recorded even for a miss, so OnButtonUp can tell whether press and release met the same row.
  st.clicked = row;
  st.clickedSub = sub;
  if (row < 0) {
    // A left click on empty space clears the selection unless Ctrl is held; the focused row stays
    // focused.
    if (!right && GetKeyState(VK_CONTROL) >= 0)
      for (size_t i = 0; i < st.items.size(); ++i) SetState(h, st, static_cast<int>(i), 0, LVIS_SELECTED);
    return;
  }
  // A click on the check box changes neither selection nor focus.
  if (!right && flags == LVHT_ONITEMSTATEICON) {
    ToggleCheck(h, st, row);
    return;
  }
  bool multi = !(Style(h) & LVS_SINGLESEL);
  // Ctrl flips the row's selection and leaves the other rows alone. The mask covers both bits, so
  // a selected row given LVIS_FOCUSED alone loses its selection but takes the focus.
  if (!right && multi && GetKeyState(VK_CONTROL) < 0) {
    SetState(h, st, row,
             (st.items[static_cast<size_t>(row)].state & LVIS_SELECTED) ? LVIS_FOCUSED : LVIS_SELECTED | LVIS_FOCUSED,
             LVIS_SELECTED | LVIS_FOCUSED);
    st.anchor = row;
  } else if (!right && multi && GetKeyState(VK_SHIFT) < 0) {
    MoveFocusTo(h, st, row, true);
  } else if (!(right && (st.items[static_cast<size_t>(row)].state & LVIS_SELECTED))) {
    SelectOnly(h, st, row);
    st.anchor = row;
  }
}

// ---- Message handlers ------------------------------------------------------------------------
// ListViewProc unpacks each message and calls one of these.

LRESULT OnCreate(HWND h, ListState& st) {
  st.header = CreateWindowEx(0, WC_HEADER, nullptr, WS_CHILD | HDS_HORZ | HDS_BUTTONS, 0, 0, 0, 0, h,
                             reinterpret_cast<HMENU>(static_cast<uintptr_t>(kHeaderId)), nullptr, nullptr);
  Layout(h, st);
  // Answering WM_CREATE with -1 makes the creation of the list fail when the header could not be
  // made.
  return st.header ? 0 : -1;
}

LRESULT OnSetFont(HWND h, ListState& st, HFONT font, bool redraw) {
  st.font = font;
  // The header gets the font before the layout, because its height decides where the rows begin.
  SendMessage(st.header, WM_SETFONT, reinterpret_cast<WPARAM>(font), 0);
  st.rowHeight = 0;
  Layout(h, st);
  if (redraw) InvalidateRect(h, nullptr, TRUE);
  return 0;
}

void OnWindowPosChanged(HWND h, ListState& st) {
  // An owner-drawn list asks its owner for the row height again when it is moved or sized.
  if (OwnerDraw(h)) {
    // The next call of RowHeight then sends WM_MEASUREITEM again.
    st.rowHeight = 0;
    InvalidateRect(h, nullptr, TRUE);
  }
}

// The header's notifications: columns changed size, a column was clicked.
LRESULT OnHeaderNotify(HWND h, ListState& st, WPARAM wParam, LPARAM lParam) {
  auto* hdr = reinterpret_cast<NMHDR*>(lParam);
  // Notifications from other windows are not handled and get 0.
  if (!hdr || hdr->hwndFrom != st.header) return 0;
  if (hdr->code == HDN_ITEMCHANGED || hdr->code == HDN_ITEMCHANGING) {
    HWND parent = NotifyTarget(h);
    // The parent hears the header's notification first, and its answer goes back to the header, so
    // it can refuse an HDN_ITEMCHANGING. The layout waits until the change is made.
    LRESULT r = parent ? SendMessage(parent, WM_NOTIFY, wParam, lParam) : 0;
    if (hdr->code == HDN_ITEMCHANGED) {
      Layout(h, st);
      InvalidateRect(h, nullptr, TRUE);
    }
    return r;
  }
  // The parent gets two messages for a click on a title: LVN_COLUMNCLICK from the list, with the
  // column in iSubItem, and then the header's own notification below.
  if (hdr->code == HDN_ITEMCLICK && !(Style(h) & LVS_NOSORTHEADER)) {
    NMLISTVIEW nm{};
    nm.iItem = -1;
    nm.iSubItem = reinterpret_cast<NMHEADERA*>(lParam)->iItem;
    SendNotify(h, &nm.hdr, LVN_COLUMNCLICK);
  }
  HWND parent = NotifyTarget(h);
  return parent ? SendMessage(parent, WM_NOTIFY, wParam, lParam) : 0;
}

// The header's owner-drawn cells go to the list's parent.
LRESULT ForwardToParent(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
  HWND parent = NotifyTarget(h);
  return parent ? SendMessage(parent, msg, wParam, lParam) : 0;
}

LRESULT OnFocusChanged(HWND h, bool gained) {
  // Selection colours and the focus rectangle depend on the keyboard focus, so the whole list is
  // drawn again.
  InvalidateRect(h, nullptr, TRUE);
  NMHDR nm{};
  SendNotify(h, &nm, gained ? NM_SETFOCUS : NM_KILLFOCUS);
  return 0;
}

LRESULT OnButtonUp(HWND h, ListState& st, POINT p, bool right) {
  UINT flags = 0;
  int sub = -1;
  int row = HitTest(h, st, p, &flags, &sub);
  // A release on another row than the press is reported with item -1, so a drag from row to row is
  // not taken for a click on either.
  NotifyActivate(h, st, right ? NM_RCLICK : NM_CLICK, row == st.clicked ? row : -1, sub, p);
  st.clicked = -1;
  return 0;
}

LRESULT OnDoubleClick(HWND h, ListState& st, POINT p, bool right) {
  UINT flags = 0;
  int sub = -1;
  int row = HitTest(h, st, p, &flags, &sub);
  // In a class with CS_DBLCLKS the second press arrives as a double click and never reaches
  // ButtonDown, so the box is toggled here to keep up with fast clicking.
  if (!right && flags == LVHT_ONITEMSTATEICON) ToggleCheck(h, st, row);
  NotifyActivate(h, st, right ? NM_RDBLCLK : NM_DBLCLK, row, sub, p);
  return 0;
}

LRESULT OnVScroll(HWND h, ListState& st, int code, int track) {
  ScrollRowsTo(h, st, ScrollCodeTarget(code, st.top, 1, std::max(1, PerPage(h, st)), track, MaxTop(h, st)));
  return 0;
}

LRESULT OnHScroll(HWND h, ListState& st, int code, int track) {
  RECT rc;
  GetClientRect(h, &rc);
  // SB_BOTTOM aims at the full column width, which ScrollPixelsTo cuts back to the last valid
  // offset. A line is 10 pixels, the same as for the arrow keys.
  ScrollPixelsTo(h, st, ScrollCodeTarget(code, st.xOffset, 10, static_cast<int>(rc.right), track, TotalWidth(st)));
  return 0;
}

// ---- Columns ----
LRESULT InsertColumn(HWND h, ListState& st, WPARAM index, const LVCOLUMNA* col) {
  if (!col) return -1;
  HDITEMA hd{};
  hd.mask = HDI_FORMAT | HDI_WIDTH | ((col->mask & LVCF_TEXT) ? HDI_TEXT : 0);
  hd.fmt = ((col->mask & LVCF_FMT) ? (col->fmt & LVCFMT_JUSTIFYMASK) : HDF_LEFT) | HDF_STRING;
  // The first column is always left-aligned.
  if (index == 0) hd.fmt = (hd.fmt & ~HDF_JUSTIFYMASK) | HDF_LEFT;
  hd.cxy = (col->mask & LVCF_WIDTH) ? col->cx : 0;
  hd.pszText = col->pszText;
  LRESULT r = SendMessage(st.header, HDM_INSERTITEMA, index, reinterpret_cast<LPARAM>(&hd));
  // Uses the index the header returned, not the one asked for. Rows with texts from there on shift
  // by one: {a, b, c} with a new column 1 becomes {a, "", b, c}. Shorter rows need nothing, as
  // missing texts are empty.
  if (r >= 0)
    for (Item& it : st.items)
      if (it.texts.size() > static_cast<size_t>(r)) it.texts.insert(it.texts.begin() + r, std::string());
  Layout(h, st);
  InvalidateRect(h, nullptr, TRUE);
  return r;
}

// The header decides whether the column exists; if it refuses, the rows stay untouched. Otherwise
// their texts close up, so later columns keep their own.
LRESULT DeleteColumn(HWND h, ListState& st, WPARAM index) {
  if (!SendMessage(st.header, HDM_DELETEITEM, index, 0)) return FALSE;
  for (Item& it : st.items)
    if (it.texts.size() > index) it.texts.erase(it.texts.begin() + static_cast<std::ptrdiff_t>(index));
  Layout(h, st);
  InvalidateRect(h, nullptr, TRUE);
  return TRUE;
}

LRESULT GetColumn(const ListState& st, WPARAM index, LVCOLUMNA* col) {
  if (!col || static_cast<int>(index) >= ColumnCount(st)) return FALSE;
  HDITEMA hd{};
  hd.mask = HDI_FORMAT | HDI_WIDTH | HDI_TEXT;
  // The header writes the title straight into the caller's buffer, which is offered with length 0
  // when LVCF_TEXT was not asked for.
  hd.pszText = col->pszText;
  hd.cchTextMax = (col->mask & LVCF_TEXT) ? col->cchTextMax : 0;
  SendMessage(st.header, HDM_GETITEMA, index, reinterpret_cast<LPARAM>(&hd));
  if (col->mask & LVCF_FMT) col->fmt = hd.fmt & LVCFMT_JUSTIFYMASK;
  if (col->mask & LVCF_WIDTH) col->cx = hd.cxy;
  if (col->mask & LVCF_SUBITEM) col->iSubItem = static_cast<int>(index);
  return TRUE;
}

LRESULT SetColumn(const ListState& st, WPARAM index, const LVCOLUMNA* col) {
  if (!col || static_cast<int>(index) >= ColumnCount(st)) return FALSE;
  HDITEMA hd{};
  // The fields below are filled in regardless; this mask tells the header which of them to take.
  hd.mask = ((col->mask & LVCF_FMT) ? HDI_FORMAT : 0) | ((col->mask & LVCF_WIDTH) ? HDI_WIDTH : 0) |
            ((col->mask & LVCF_TEXT) ? HDI_TEXT : 0);
  hd.fmt = (col->fmt & LVCFMT_JUSTIFYMASK) | HDF_STRING;
  hd.cxy = col->cx;
  hd.pszText = col->pszText;
  SendMessage(st.header, HDM_SETITEMA, index, reinterpret_cast<LPARAM>(&hd));
  return TRUE;
}

LRESULT SetColumnWidth(const ListState& st, WPARAM index, int width) {
  int col = static_cast<int>(index);
  if (col < 0 || col >= ColumnCount(st)) return FALSE;
  // Both codes give the widest text of the column plus 12 pixels: a widest text of 80 makes the
  // column 92.
  if (width == LVSCW_AUTOSIZE || width == LVSCW_AUTOSIZE_USEHEADER) {
    TextMeasure tm(DrawingFont(st.font));
    width = 0;
    for (const Item& it : st.items)
      if (static_cast<size_t>(col) < it.texts.size())
        width = std::max(width, tm.Width(it.texts[static_cast<size_t>(col)]));
    width += 2 * kCellPad;
  }
  HDITEMA hd{};
  hd.mask = HDI_WIDTH;
  hd.cxy = width;
  // No layout is done here. OnHeaderNotify does it when the header reports HDN_ITEMCHANGED.
  return SendMessage(st.header, HDM_SETITEMA, index, reinterpret_cast<LPARAM>(&hd));
}

// ---- Items ----
LRESULT GetItem(const ListState& st, LVITEMA* out) {
  if (!out || out->iItem < 0 || static_cast<size_t>(out->iItem) >= st.items.size()) return FALSE;
  const Item& it = st.items[static_cast<size_t>(out->iItem)];
  if (out->mask & LVIF_TEXT)
    CopyItemText(
        static_cast<size_t>(out->iSubItem) < it.texts.size() ? it.texts[static_cast<size_t>(out->iSubItem)] : "",
        out->pszText, out->cchTextMax);
  if (out->mask & LVIF_IMAGE) out->iImage = it.image;
  if (out->mask & LVIF_PARAM) out->lParam = it.lParam;
  if (out->mask & LVIF_STATE) out->state = it.state & out->stateMask;
  return TRUE;
}

LRESULT SetItemText(HWND h, ListState& st, WPARAM row, const LVITEMA* in) {
  if (!in) return FALSE;
  // Works on a copy because the caller's structure is const, and because row and mask come from
  // the message and not from that structure.
  LVITEMA it = *in;
  it.iItem = static_cast<int>(row);
  it.mask = LVIF_TEXT;
  if (!it.pszText) it.pszText = const_cast<LPSTR>("");
  return SetItem(h, st, it);
}

LRESULT GetItemText(const ListState& st, WPARAM row, LVITEMA* out) {
  if (!out || row >= st.items.size() || out->iSubItem < 0) return 0;
  const Item& it = st.items[row];
  std::string text =
      static_cast<size_t>(out->iSubItem) < it.texts.size() ? it.texts[static_cast<size_t>(out->iSubItem)] : "";
  CopyItemText(text, out->pszText, out->cchTextMax);
  // The length of what was copied, which is less than the full text when the buffer was too small.
  // strlen is valid because CopyItemText has ended the text under the same conditions.
  return out->pszText && out->cchTextMax > 0 ? static_cast<LRESULT>(strlen(out->pszText)) : 0;
}

// Row -1 changes every row.
LRESULT SetItemState(HWND h, ListState& st, int row, const LVITEMA* in) {
  if (!in) return FALSE;
  if (row == -1) {
    for (size_t i = 0; i < st.items.size(); ++i) SetState(h, st, static_cast<int>(i), in->state, in->stateMask);
    return TRUE;
  }
  if (row < 0 || static_cast<size_t>(row) >= st.items.size()) return FALSE;
  SetState(h, st, row, in->state, in->stateMask);
  // A row given the focus by the program also becomes the start of the next shift-range.
  if ((in->stateMask & in->state & LVIS_FOCUSED)) st.anchor = row;
  return TRUE;
}

LRESULT DeleteItem(HWND h, ListState& st, WPARAM row) {
  if (row >= st.items.size()) return FALSE;
  // Sent while the item is still in the list, so the parent gets its lParam and can free what
  // belongs to it.
  NotifyItem(h, st, LVN_DELETEITEM, static_cast<int>(row), 0, 0, 0);
  st.items.erase(st.items.begin() + static_cast<std::ptrdiff_t>(row));
  if (st.anchor >= static_cast<int>(st.items.size())) st.anchor = -1;
  Layout(h, st);
  InvalidateRect(h, nullptr, TRUE);
  return TRUE;
}

LRESULT DeleteAllItems(HWND h, ListState& st) {
  // One notification with item -1 and no lParam stands for the whole list; there is no
  // LVN_DELETEITEM per row here.
  NotifyItem(h, st, LVN_DELETEALLITEMS, -1, 0, 0, 0);
  st.items.clear();
  st.top = 0;
  st.anchor = -1;
  Layout(h, st);
  InvalidateRect(h, nullptr, TRUE);
  return TRUE;
}

// Whole items move, so texts, state and check marks stay with their row. The callback sees the
// lParams and not the indices, and rows it calls equal keep their order, so sorting by one column
// and then another combines both. Its answers must be consistent, as std::stable_sort requires.
LRESULT SortItems(HWND h, ListState& st, PFNLVCOMPARE compare, LPARAM data) {
  if (!compare) return FALSE;
  std::stable_sort(st.items.begin(), st.items.end(),
                   [&](const Item& a, const Item& b) { return compare(a.lParam, b.lParam, data) < 0; });
  InvalidateRect(h, nullptr, TRUE);
  return TRUE;
}

LRESULT SelectedCount(const ListState& st) {
  return std::count_if(st.items.begin(), st.items.end(),
                       [](const Item& it) { return (it.state & LVIS_SELECTED) != 0; });
}

// ---- Geometry and scrolling ----
// `r->left` brings the part asked for.
LRESULT GetItemRect(HWND h, ListState& st, WPARAM index, RECT* r) {
  if (!r || index >= st.items.size()) return FALSE;
  // The code must be read before the rectangle is written, since both use r->left. LVIR_ICON gives
  // a strip of width 0 at the label's left edge.
  int code = r->left;
  int row = static_cast<int>(index);
  if (code == LVIR_LABEL)
    *r = LabelRect(h, st, row);
  else if (code == LVIR_ICON)
    *r = RECT{LabelRect(h, st, row).left, RowRect(h, st, row).top, LabelRect(h, st, row).left,
              RowRect(h, st, row).bottom};
  else
    *r = RowRect(h, st, row);
  return TRUE;
}

// `r->top` brings the sub-item, `r->left` the part asked for.
LRESULT GetSubItemRect(HWND h, ListState& st, WPARAM index, RECT* r) {
  if (!r || index >= st.items.size() || r->top < 0 || r->top >= ColumnCount(st)) return FALSE;
  // Both inputs sit in the rectangle that is about to be overwritten, so they are saved first.
  int sub = r->top, code = r->left, row = static_cast<int>(index);
  // Sub-item 0 with LVIR_BOUNDS is the whole row.
  *r = (sub == 0 && code == LVIR_BOUNDS) ? RowRect(h, st, row)
                                         : (sub == 0 ? LabelRect(h, st, row) : CellRect(h, st, row, sub));
  return TRUE;
}

LRESULT HitTestMessage(HWND h, ListState& st, LVHITTESTINFO* info, bool subItems) {
  if (!info) return -1;
  UINT flags = 0;
  int sub = -1;
  // Passing null or a pointer also changes the result: for LVM_HITTEST a point beyond the first
  // column misses unless the list is full-row or owner-drawn, while LVM_SUBITEMHITTEST finds the
  // row in any column.
  info->iItem = HitTest(h, st, info->pt, &flags, subItems ? &sub : nullptr);
  info->flags = flags;
  if (subItems) info->iSubItem = info->iItem >= 0 ? sub : -1;
  return info->iItem;
}

LRESULT EnsureVisibleMessage(HWND h, ListState& st, WPARAM row, bool partialOk) {
  if (row >= st.items.size()) return FALSE;  // no such row
  EnsureVisible(h, st, static_cast<int>(row), partialOk);
  return TRUE;
}

// Vertical steps are whole rows, rounded away from zero.
LRESULT ScrollBy(HWND h, ListState& st, int dx, int dy) {
  if (dx) ScrollPixelsTo(h, st, st.xOffset + dx);
  if (dy) {
    int rowH = RowHeight(h, st);
    // With rows of 16, 20 pixels are 1 row and a remainder, so 2 rows; -20 gives -2, and 32 gives
    // exactly 2. A small scroll therefore still moves the list.
    int rows = dy / rowH + (dy % rowH != 0 ? (dy > 0 ? 1 : -1) : 0);
    ScrollRowsTo(h, st, st.top + rows);
  }
  return TRUE;
}

LRESULT RedrawItems(HWND h, ListState& st, int first, int last) {
  // Both ends are included. Rows out of view do no harm, as their rectangles lie outside the area.
  for (int i = first; i <= last; ++i) InvalidateRow(h, st, i);
  return TRUE;
}

// ---- Styles and colours ----
LRESULT SetExtendedStyle(HWND h, ListState& st, DWORD mask, DWORD style) {
  DWORD old = st.exStyle;
  // Styles outside the mask keep their value.
  st.exStyle = (st.exStyle & ~mask) | (style & mask);
  // When check boxes are switched on, rows without a state image become unchecked. The bits are
  // set directly, so no LVN_ITEMCHANGED is sent; rows that have an image keep it.
  if ((st.exStyle & LVS_EX_CHECKBOXES) && !(old & LVS_EX_CHECKBOXES))
    for (Item& it : st.items)
      if (!(it.state & LVIS_STATEIMAGEMASK)) it.state |= INDEXTOSTATEIMAGEMASK(1);
  // Check boxes raise the minimum row height, so it is measured again; an owner-drawn list keeps
  // the height its owner gave.
  if (!OwnerDraw(h)) st.rowHeight = 0;
  Layout(h, st);
  InvalidateRect(h, nullptr, TRUE);
  return old;
}

// `slot` is one of the three colour fields of the list's state, so one function serves the three
// messages.
LRESULT SetColor(HWND h, COLORREF& slot, COLORREF color) {
  slot = color;
  InvalidateRect(h, nullptr, TRUE);
  return TRUE;
}

LRESULT SetImageList(ListState& st, WPARAM which, HANDLE list) {
  if (which > 2) return 0;
  HANDLE old = st.imageLists[which];
  st.imageLists[which] = list;
  return reinterpret_cast<LRESULT>(old);
}

}  // namespace

void RegisterListClasses(std::vector<std::shared_ptr<WndClass>>& classes) {
  const struct {
    const char* name;
    WNDPROC proc;
  } defs[] = {
      {WC_LISTVIEW, ListViewProc}, {WC_HEADER, HeaderProc}, {WC_TREEVIEW, TreeViewProc}, {TOOLTIPS_CLASS, ToolTipProc}};
  // The classes get consecutive atoms in table order, 0x8040 to 0x8043, so reordering the table
  // changes them.
  ATOM atom = 0x8040;
  for (const auto& d : defs) {
    auto c = std::make_shared<WndClass>();
    c->name = d.name;
    // Without this style the windows would get no double-click messages, and OnDoubleClick would
    // never run.
    c->style = CS_DBLCLKS;
    c->proc = d.proc;
    c->cursor = SystemCursor(static_cast<int>(reinterpret_cast<uintptr_t>(IDC_ARROW)));
    c->system = true;
    c->atom = atom++;
    classes.push_back(c);
  }
}

LRESULT CALLBACK ListViewProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
  // The shared pointer keeps the state alive until the message is done, even if a parent destroys
  // the window from within a notification.
  auto sp = StateOf(h);
  // Messages that come while there is no list state get the default handling.
  if (!sp) return DefWindowProc(h, msg, wParam, lParam);
  ListState& st = *sp;
  // The signed form of wParam, for messages where -1 has a meaning, such as all rows or the start
  // of a search. Other handlers take wParam unsigned, so that -1 fails their range check.
  const int index = static_cast<int>(static_cast<INT_PTR>(wParam));
  switch (msg) {
    case WM_CREATE: return OnCreate(h, st);
    case WM_SETFONT: return OnSetFont(h, st, reinterpret_cast<HFONT>(wParam), LOWORD(lParam) != 0);
    case WM_GETFONT: return reinterpret_cast<LRESULT>(st.font);
    case WM_SIZE:
    case WM_STYLECHANGED: Layout(h, st); return DefWindowProc(h, msg, wParam, lParam);
    case WM_WINDOWPOSCHANGED: OnWindowPosChanged(h, st); return DefWindowProc(h, msg, wParam, lParam);
    // Reports the background as erased without drawing; Paint fills it, which avoids flicker.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT:
    case WM_PRINTCLIENT: return PaintMessage(h, msg, wParam, [&](HDC dc, const RECT& rc) { Paint(h, st, dc, rc); });
    case WM_NOTIFY: return OnHeaderNotify(h, st, wParam, lParam);
    case WM_DRAWITEM: return ForwardToParent(h, msg, wParam, lParam);
    case WM_SETFOCUS:
    case WM_KILLFOCUS: return OnFocusChanged(h, msg == WM_SETFOCUS);
    // In a dialog this lets the arrow keys reach the list instead of moving between controls.
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_KEYDOWN: KeyDown(h, st, static_cast<UINT>(wParam)); return 0;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN: ButtonDown(h, st, MousePoint(lParam), msg == WM_RBUTTONDOWN); return 0;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP: return OnButtonUp(h, st, MousePoint(lParam), msg == WM_RBUTTONUP);
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK: return OnDoubleClick(h, st, MousePoint(lParam), msg == WM_RBUTTONDBLCLK);
    case WM_MOUSEWHEEL:
      // One notch, 120, scrolls 3 rows. The product is taken before the division, so a finer step
      // of 40 still gives 1 row, while 30 gives 0. The cast to short keeps the sign, and a
      // positive value scrolls up.
      ScrollRowsTo(h, st, st.top - static_cast<short>(HIWORD(wParam)) * kWheelRows / WHEEL_DELTA);
      return 0;
    case WM_VSCROLL: return OnVScroll(h, st, LOWORD(wParam), HIWORD(wParam));
    case WM_HSCROLL: return OnHScroll(h, st, LOWORD(wParam), HIWORD(wParam));

    // ---- Columns ----
    case LVM_INSERTCOLUMNA: return InsertColumn(h, st, wParam, reinterpret_cast<const LVCOLUMNA*>(lParam));
    case LVM_DELETECOLUMN: return DeleteColumn(h, st, wParam);
    case LVM_GETCOLUMNA: return GetColumn(st, wParam, reinterpret_cast<LVCOLUMNA*>(lParam));
    case LVM_SETCOLUMNA: return SetColumn(st, wParam, reinterpret_cast<const LVCOLUMNA*>(lParam));
    case LVM_GETCOLUMNWIDTH: return ColumnWidth(st, index);
    // The width is in the low 16 bits; the cast to short restores the sign, so 0xFFFF is
    // LVSCW_AUTOSIZE, -1, again.
    case LVM_SETCOLUMNWIDTH: return SetColumnWidth(st, wParam, static_cast<short>(LOWORD(lParam)));
    case LVM_GETHEADER: return reinterpret_cast<LRESULT>(st.header);

    // ---- Items ----
    case LVM_GETITEMCOUNT: return static_cast<LRESULT>(st.items.size());
    case LVM_INSERTITEMA: return lParam ? InsertItem(h, st, *reinterpret_cast<const LVITEMA*>(lParam)) : -1;
    case LVM_SETITEMA: return lParam ? SetItem(h, st, *reinterpret_cast<const LVITEMA*>(lParam)) : FALSE;
    case LVM_GETITEMA: return GetItem(st, reinterpret_cast<LVITEMA*>(lParam));
    case LVM_SETITEMTEXTA: return SetItemText(h, st, wParam, reinterpret_cast<const LVITEMA*>(lParam));
    case LVM_GETITEMTEXTA: return GetItemText(st, wParam, reinterpret_cast<LVITEMA*>(lParam));
    case LVM_SETITEMSTATE: return SetItemState(h, st, index, reinterpret_cast<const LVITEMA*>(lParam));
    // The mask comes in lParam; a row that does not exist has state 0.
    case LVM_GETITEMSTATE: return wParam < st.items.size() ? st.items[wParam].state & static_cast<UINT>(lParam) : 0;
    case LVM_DELETEITEM: return DeleteItem(h, st, wParam);
    case LVM_DELETEALLITEMS: return DeleteAllItems(h, st);
    case LVM_GETNEXTITEM: return NextItem(st, index, static_cast<UINT>(lParam));
    case LVM_GETSELECTEDCOUNT: return SelectedCount(st);
    case LVM_FINDITEMA: return lParam ? FindItem(st, index, *reinterpret_cast<const LVFINDINFOA*>(lParam)) : -1;
    case LVM_SORTITEMS: return SortItems(h, st, reinterpret_cast<PFNLVCOMPARE>(lParam), static_cast<LPARAM>(wParam));

    // ---- Geometry and scrolling ----
    case LVM_GETITEMRECT: return GetItemRect(h, st, wParam, reinterpret_cast<RECT*>(lParam));
    case LVM_GETSUBITEMRECT: return GetSubItemRect(h, st, wParam, reinterpret_cast<RECT*>(lParam));
    case LVM_HITTEST:
    case LVM_SUBITEMHITTEST:
      return HitTestMessage(h, st, reinterpret_cast<LVHITTESTINFO*>(lParam), msg == LVM_SUBITEMHITTEST);
    case LVM_ENSUREVISIBLE: return EnsureVisibleMessage(h, st, wParam, lParam != 0);
    case LVM_SCROLL: return ScrollBy(h, st, index, static_cast<int>(lParam));
    case LVM_GETTOPINDEX: return st.top;
    case LVM_GETCOUNTPERPAGE: return PerPage(h, st);
    case LVM_REDRAWITEMS: return RedrawItems(h, st, static_cast<int>(wParam), static_cast<int>(lParam));
    case LVM_UPDATE: InvalidateRow(h, st, static_cast<int>(wParam)); return TRUE;

    // ---- Styles and colours ----
    case LVM_SETEXTENDEDLISTVIEWSTYLE:
      // A mask of 0 means every style bit, so the new value replaces the old one completely.
      return SetExtendedStyle(h, st, wParam ? static_cast<DWORD>(wParam) : 0xFFFFFFFFu, static_cast<DWORD>(lParam));
    case LVM_GETEXTENDEDLISTVIEWSTYLE: return st.exStyle;
    case LVM_SETBKCOLOR: return SetColor(h, st.back, static_cast<COLORREF>(lParam));
    case LVM_GETBKCOLOR: return Resolve(st.back, COLOR_WINDOW);
    case LVM_SETTEXTCOLOR: return SetColor(h, st.text, static_cast<COLORREF>(lParam));
    case LVM_GETTEXTCOLOR: return Resolve(st.text, COLOR_WINDOWTEXT);
    case LVM_SETTEXTBKCOLOR: return SetColor(h, st.textBack, static_cast<COLORREF>(lParam));
    case LVM_GETTEXTBKCOLOR: return st.textBack;
    case LVM_SETIMAGELIST: return SetImageList(st, wParam, reinterpret_cast<HANDLE>(lParam));
    case LVM_GETIMAGELIST: return wParam <= 2 ? reinterpret_cast<LRESULT>(st.imageLists[wParam]) : 0;
    default: return DefWindowProc(h, msg, wParam, lParam);
  }
}

}  // namespace user
