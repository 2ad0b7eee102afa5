// The ListBox class (single and multiple selection, sorting, item data, owner-drawn fixed items,
// keyboard and mouse selection, the LBN_ notifications, vertical scrolling) and the ComboLBox
// class, the list that a combo box drops down.
#include <algorithm>
#include <cctype>

#include "platform/user/ListModel.h"

namespace user {

// ---- The model -------------------------------------------------------------------------------

namespace {

// Orders two strings byte by byte in lower case, as strcmp does with its sign. When one is a
// prefix of the other the shorter comes first, so "ab" sorts before "ABC".
int CompareNoCase(const std::string& a, const std::string& b) {
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    // The casts matter: tolower is undefined for negative values, which a plain char above 0x7F
    // can be.
    int x = std::tolower(static_cast<unsigned char>(a[i])), y = std::tolower(static_cast<unsigned char>(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

}  // namespace

// A sorted add goes before the first item that compares greater, so an equal text lands after
// those already there: adding "b" to "a", "B", "c" gives index 2. The search is linear and relies
// on the earlier items being in order; items placed by Insert at a chosen index can break that
// order.
int ListModel::Add(const std::string& text, bool sorted) {
  int at = Count();
  if (sorted) {
    auto it =
        std::find_if(items.begin(), items.end(), [&](const ListItem& x) { return CompareNoCase(x.text, text) > 0; });
    at = static_cast<int>(it - items.begin());
  }
  return Insert(at, text);
}

// Index -1 appends, and so does an index equal to the count; anything else out of range gives -1
// and changes nothing.
int ListModel::Insert(int index, const std::string& text) {
  if (index == -1) index = Count();
  if (index < 0 || index > Count()) return -1;
  items.insert(items.begin() + index, ListItem{text, 0, false});
  // The caret and the anchor stay on the item they named: with cur 2, an insert at 2 makes it 3. A
  // cur of -1 is below every accepted index and stays. The selected flags need no such care, as
  // they live in the items.
  if (cur >= index) ++cur;
  if (anchor >= index) ++anchor;
  return index;
}

// Answers the number of items left, so 0 is a success (the last item went) and only -1 is a
// failure.
int ListModel::Remove(int index) {
  if (!Valid(index)) return -1;
  items.erase(items.begin() + index);
  // If the removed item was the current one there is no current item afterwards; the selection
  // does not pass to a neighbour. A later cur moves down by one to follow its item.
  if (cur == index)
    cur = -1;
  else if (cur > index)
    --cur;
  if (anchor == index)
    anchor = -1;
  else if (anchor > index)
    --anchor;
  // Keeps top a usable row index, or 0 once the list is empty. The stricter limit that fills the
  // last page needs the window's height and is applied by ListUpdateScroll.
  top = std::clamp(top, 0, std::max(0, Count() - 1));
  return Count();
}

void ListModel::Clear() {
  items.clear();
  cur = -1;
  top = 0;
  anchor = -1;
}

// Searches from the item after `start`, wraps round and tests `start` itself last: with 5 items
// and start 3 the order is 4, 0, 1, 2, 3. A start of -1 or out of range begins at item 0.
int ListModel::Find(int start, const std::string& text, bool exact) const {
  int n = Count();
  if (n == 0) return -1;
  if (start < -1 || start >= n) start = -1;
  for (int k = 1; k <= n; ++k) {
    int i = (start + k) % n;
    if (i < 0) i += n;
    const std::string& t = items[static_cast<size_t>(i)].text;
    if (exact ? EqualsNoCase(t, text) : StartsWithNoCase(t, text)) return i;
  }
  return -1;
}

// No buffer size is passed, so `out` must have room for TextLength(i) + 1 bytes. The length
// answered leaves out the closing zero.
LRESULT ListModel::CopyText(int i, char* out) const {
  if (!Valid(i) || !out) return -1;
  const std::string& s = items[static_cast<size_t>(i)].text;
  std::copy(s.begin(), s.end(), out);
  out[s.size()] = '\0';
  return static_cast<LRESULT>(s.size());
}

LRESULT ListModel::TextLength(int i) const {
  return Valid(i) ? static_cast<LRESULT>(items[static_cast<size_t>(i)].text.size()) : -1;
}

LRESULT ListModel::SetData(int i, ULONG_PTR data) {
  if (!Valid(i)) return -1;
  items[static_cast<size_t>(i)].data = data;
  return TRUE;
}

// An item whose data has all bits set gives the same answer as an invalid index, so a caller that
// stores such values has to check the index itself.
LRESULT ListModel::Data(int i) const {
  return Valid(i) ? static_cast<LRESULT>(items[static_cast<size_t>(i)].data) : -1;
}

// ---- The list window -------------------------------------------------------------------------

std::shared_ptr<ListState> ListStateOf(HWND list) { return WindowDataOf<ListState>(list, &Wnd::control); }

// A fixed height, set by the owner's answer at creation or by LB_SETITEMHEIGHT, wins over the
// font. While it is 0 the height follows the font, with two pixels to spare.
int ListItemHeight(HWND, const ListModel& m, HFONT font) {
  if (m.itemHeight > 0) return m.itemHeight;
  return TextMeasure(font).Height() + 2;
}

// Counts whole rows only: a client area 100 high with rows of 16 gives 6, although part of a
// seventh is drawn. The result is at least 1, which keeps the paging and scrolling sums valid in a
// tiny window.
int ListVisibleRows(HWND list, const ListModel& m, HFONT font) {
  RECT rc;
  GetClientRect(list, &rc);
  return std::max(1, (rc.bottom - rc.top) / std::max(1, ListItemHeight(list, m, font)));
}

void ListUpdateScroll(HWND list, ListModel& m, HFONT font) {
  int rows = ListVisibleRows(list, m, font);
  // The last page stays full: 20 items with 6 visible rows allow a top of at most 14. This runs
  // before the scroll bar test because a list without a bar needs a valid top too, and callers may
  // leave any value there.
  m.top = std::clamp(m.top, 0, std::max(0, m.Count() - rows));
  auto ls = ListStateOf(list);
  if (!ls || !ls->vscroll) return;
  // The range ends at the last item, not at the last top row. The scroll bar takes the page off by
  // itself: maximum 19 and page 6 let the thumb reach 19 - 6 + 1 = 14, the same limit as the clamp
  // above.
  SCROLLINFO si{
      sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS, 0, std::max(0, m.Count() - 1), static_cast<UINT>(rows), m.top, 0};
  if (WindowStyle(list) & LBS_DISABLENOSCROLL) si.fMask |= SIF_DISABLENOSCROLL;
  SetScrollInfo(list, SB_VERT, &si, TRUE);
}

// Scrolls by the least amount that shows the item whole. Callers pass -1 when they have only
// changed top or the items: then nothing is sought, but top is still clamped, the bar updated and
// the list redrawn.
void ListEnsureVisible(HWND list, ListModel& m, HFONT font, int index) {
  if (m.Valid(index)) {
    int rows = ListVisibleRows(list, m, font);
    if (index < m.top) m.top = index;
    // The item becomes the last whole row: index 10 with 6 rows gives top 5, which shows 5 to 10.
    if (index >= m.top + rows) m.top = index - rows + 1;
  }
  ListUpdateScroll(list, m, font);
  InvalidateRect(list, nullptr, TRUE);
}

// The result may lie before the first item or past the last one; callers check or clamp it.
int ListItemFromPoint(HWND list, const ListModel& m, HFONT font, POINT p) {
  int h = std::max(1, ListItemHeight(list, m, font));
  // Division rounds toward zero, so a point just above the client area would otherwise count as
  // the top row. The row before top lets a drag past the upper edge scroll the list back.
  if (p.y < 0) return m.top - 1;
  return m.top + p.y / h;
}

namespace {

bool MultiSel(DWORD style) { return (style & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) != 0; }

// The control whose parent hears of the list: the list box itself, or the combo box.
HWND Owner(HWND h, const ListState& st) { return st.combo ? st.combo : h; }

void NotifyList(HWND h, const ListState& st, UINT code) {
  if (st.combo) return;  // the combo box speaks for its list
  if (WindowStyle(h) & LBS_NOTIFY) NotifyParent(h, code);
}

std::string TextOf(const ListItem& item) { return item.text; }

// Paints the whole client area, background included, which is why both window procedures answer
// WM_ERASEBKGND with 1. It serves the list box and the combo box's list alike; for the latter the
// messages go to the combo box's parent.
void DrawItems(HWND h, ListState& st, HDC dc) {
  ListModel& m = *st.model;
  DWORD style = WindowStyle(h);
  HWND owner = Owner(h, st);
  HWND parent = NotifyTarget(owner);
  HGDIOBJ oldFont = SelectObject(dc, DrawingFont(st.font));
  HBRUSH back = nullptr;
  // The parent gets the DC to set its colours in and answers with the background brush. The text
  // colour is read from the DC further down, so this message has to come first.
  if (parent)
    back = reinterpret_cast<HBRUSH>(
        SendMessage(parent, WM_CTLCOLORLISTBOX, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(h)));
  if (!back) back = reinterpret_cast<HBRUSH>(DefWindowProc(h, WM_CTLCOLORLISTBOX, reinterpret_cast<WPARAM>(dc), 0));
  RECT rc;
  GetClientRect(h, &rc);
  if (back) FillRect(dc, &rc, back);
  COLORREF textColor = (style & WS_DISABLED) ? GetSysColor(COLOR_GRAYTEXT) : GetTextColor(dc);
  int ih = ListItemHeight(h, m, st.font);
  bool ownerDraw = (style & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) != 0;
  SetBkMode(dc, TRANSPARENT);
  for (int i = m.top; i < m.Count(); ++i) {
    RECT row{rc.left, rc.top + (i - m.top) * ih, rc.right, rc.top + (i - m.top + 1) * ih};
    // The test is on the row's upper edge, so a last row that is only partly visible is still
    // drawn.
    if (row.top >= rc.bottom) break;
    const ListItem& item = m.items[static_cast<size_t>(i)];
    // The highlight has three sources: the item under the mouse in a combo box's list, the items'
    // own flags with multiple selection, and cur with single selection.
    bool selected = st.combo ? i == st.hot : (MultiSel(style) ? item.selected : i == m.cur);
    bool caret = st.focused && i == m.cur && !st.combo;
    if (ownerDraw) {
      if (!parent) continue;
      DRAWITEMSTRUCT dis{};
      dis.CtlType = st.combo ? ODT_COMBOBOX : ODT_LISTBOX;
      dis.CtlID = static_cast<UINT>(GetDlgCtrlID(owner));
      dis.itemID = static_cast<UINT>(i);
      dis.itemAction = ODA_DRAWENTIRE;
      // The state is sent complete with ODA_DRAWENTIRE for each visible row, so the owner draws
      // selection and focus from itemState and gets no separate messages for their changes.
      dis.itemState =
          (selected ? ODS_SELECTED : 0) | (caret ? ODS_FOCUS : 0) | ((style & WS_DISABLED) ? ODS_DISABLED : 0);
      dis.hwndItem = owner;
      dis.hDC = dc;
      dis.rcItem = row;
      dis.itemData = item.data;
      SendMessage(parent, WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
      continue;
    }
    if (selected) FillRect(dc, &row, GetSysColorBrush(COLOR_HIGHLIGHT));
    // Set again for each row, because a selected row leaves the highlight colour in the DC.
    SetTextColor(dc, selected ? GetSysColor(COLOR_HIGHLIGHTTEXT) : textColor);
    RECT t = row;
    t.left += 2;
    std::string s = TextOf(item);
    UINT format = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | ((style & LBS_USETABSTOPS) ? DT_EXPANDTABS : 0);
    DrawText(dc, s.c_str(), static_cast<int>(s.size()), &t, format);
    if (caret) DrawFocusRect(dc, &row);
  }
  SelectObject(dc, oldFont);
}

// Single selection: makes `index` the selection; true when it changed.
bool Select(HWND h, ListState& st, int index) {
  ListModel& m = *st.model;
  if (!m.Valid(index)) index = -1;
  // Compared before cur is overwritten; the callers use the answer to decide on LBN_SELCHANGE. The
  // list is scrolled and redrawn either way.
  bool changed = m.cur != index;
  m.cur = index;
  ListEnsureVisible(h, m, st.font, index);
  return changed;
}

// An extended-selection list chooses as a file list does: item `i` alone, or with Ctrl held it
// is added or taken away, with Shift held the items from the anchor through it (added to the
// others with Ctrl too). The anchor moves unless Shift is held.
void ExtendedSelect(HWND h, ListState& st, int i, bool shift, bool control) {
  ListModel& m = *st.model;
  if (shift) {
    // Without a valid anchor the range is the clicked item alone, and that item becomes the anchor
    // for the next Shift click.
    const int from = m.Valid(m.anchor) ? m.anchor : i;
    for (int k = 0; k < m.Count(); ++k) {
      const bool inRange = k >= std::min(from, i) && k <= std::max(from, i);
      // With anchor 2 and item 5, items 2 to 5 are selected. Those outside are cleared with Shift
      // alone and left as they are when Ctrl is held too.
      if (inRange || !control) m.items[static_cast<size_t>(k)].selected = inRange;
    }
    m.anchor = from;
  } else if (control) {
    m.items[static_cast<size_t>(i)].selected = !m.items[static_cast<size_t>(i)].selected;
    m.anchor = i;
  } else {
    for (int k = 0; k < m.Count(); ++k) m.items[static_cast<size_t>(k)].selected = k == i;
    m.anchor = i;
  }
  m.cur = i;
  ListEnsureVisible(h, m, st.font, i);
  InvalidateRect(h, nullptr, TRUE);
}

// `press` tells a button press from a drag. The multiple-selection styles react to the press only,
// as a toggle repeated on each mouse move would flicker; a single selection follows the drag. No
// notification is sent here: OnButtonDown and EndTracking do that.
void MouseSelect(HWND h, ListState& st, POINT p, bool press, WPARAM keys = 0) {
  ListModel& m = *st.model;
  int i = ListItemFromPoint(h, m, st.font, p);
  i = std::clamp(i, 0, m.Count() - 1);
  if (!m.Valid(i)) return;
  DWORD style = WindowStyle(h);
  if (style & LBS_EXTENDEDSEL) {
    if (press) ExtendedSelect(h, st, i, (keys & MK_SHIFT) != 0, (keys & MK_CONTROL) != 0);
    return;
  }
  // Only LBS_MULTIPLESEL without LBS_EXTENDEDSEL gets here: a click toggles the one item and
  // leaves the others alone.
  if (MultiSel(style)) {
    if (press) {
      m.items[static_cast<size_t>(i)].selected = !m.items[static_cast<size_t>(i)].selected;
      m.cur = m.anchor = i;
      ListEnsureVisible(h, m, st.font, i);
    }
    return;
  }
  Select(h, st, i);
}

void KeyMove(HWND h, ListState& st, UINT vk) {
  ListModel& m = *st.model;
  // The clamp below needs at least one item for its bounds to be in order.
  if (m.Count() == 0) return;
  int rows = ListVisibleRows(h, m, st.font);
  int i = m.cur;
  switch (vk) {
    case VK_UP:
    case VK_LEFT: i = i < 0 ? 0 : i - 1; break;
    case VK_DOWN:
    case VK_RIGHT: i = i < 0 ? 0 : i + 1; break;
    // A page is one row less than the visible rows, so one row stays in view as a guide: with 6
    // rows the caret moves by 5. With no current item, this and the arrow keys start at item 0.
    case VK_PRIOR: i = i < 0 ? 0 : i - (rows - 1); break;
    case VK_NEXT: i = i < 0 ? 0 : i + (rows - 1); break;
    case VK_HOME: i = 0; break;
    case VK_END: i = m.Count() - 1; break;
    default: return;
  }
  i = std::clamp(i, 0, m.Count() - 1);
  if (WindowStyle(h) & LBS_EXTENDEDSEL) {
    // The keys move the selection with the caret (Shift extends it from the anchor); Ctrl moves
    // the caret alone.
    const bool shift = GetKeyState(VK_SHIFT) < 0, control = GetKeyState(VK_CONTROL) < 0;
    if (control && !shift) {
      m.cur = i;
      ListEnsureVisible(h, m, st.font, i);
      InvalidateRect(h, nullptr, TRUE);
      return;
    }
    // Control is passed as false, so Ctrl+Shift with a movement key selects the range as Shift
    // alone does and clears the rest.
    ExtendedSelect(h, st, i, shift, false);
    NotifyList(h, st, LBN_SELCHANGE);
    return;
  }
  // In a list of independent toggles the keys move only the caret; nothing is selected, so the
  // parent is not told.
  if (MultiSel(WindowStyle(h))) {
    m.cur = i;
    ListEnsureVisible(h, m, st.font, i);
    return;
  }
  if (Select(h, st, i)) NotifyList(h, st, LBN_SELCHANGE);
}

// ---- Message handlers ------------------------------------------------------------------------
// ListBoxProc unpacks each message and calls one of these; `multi` is a list of several
// selections (LBS_MULTIPLESEL or LBS_EXTENDEDSEL).

// An owner-drawn list asks its owner for the item height.
LRESULT OnCreate(HWND h, ListState& st, DWORD style) {
  st.vscroll = (style & WS_VSCROLL) != 0;
  if (style & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) {
    HWND parent = NotifyTarget(h);
    // The height is filled in beforehand with the font's, so an owner that leaves the structure
    // untouched gets that. If it writes 0, the model keeps its own height and ListItemHeight goes
    // on using the font.
    MEASUREITEMSTRUCT mis{
        ODT_LISTBOX, static_cast<UINT>(GetDlgCtrlID(h)), 0, 0, static_cast<UINT>(TextMeasure(st.font).Height()), 0};
    if (parent) SendMessage(parent, WM_MEASUREITEM, mis.CtlID, reinterpret_cast<LPARAM>(&mis));
    if (mis.itemHeight > 0) st.model->itemHeight = static_cast<int>(mis.itemHeight);
  }
  return 0;
}

// The flag is set before the redraw and before the notification, since DrawItems draws the focus
// rectangle from it.
LRESULT OnFocusChanged(HWND h, ListState& st, bool gained) {
  st.focused = gained;
  InvalidateRect(h, nullptr, TRUE);
  NotifyList(h, st, gained ? LBN_SETFOCUS : LBN_KILLFOCUS);
  return 0;
}

LRESULT OnButtonDown(HWND h, ListState& st, POINT p, bool multi, WPARAM keys) {
  if (GetFocus() != h) SetFocus(h);
  // Taking the focus sends messages to the program, whose handlers may destroy this window. The
  // state itself is still there because ListBoxProc holds a shared pointer to it.
  if (!IsWindow(h)) return 0;
  // Must be saved before MouseSelect changes cur: EndTracking compares against it to tell whether
  // the whole drag changed anything.
  st.selAtPress = st.model->cur;
  st.tracking = true;
  SetCapture(h);
  MouseSelect(h, st, p, true, keys);
  // Multiple selection is settled by the press and reported now; single selection may still move
  // with the drag and is reported when it ends.
  if (multi) NotifyList(h, st, LBN_SELCHANGE);
  return 0;
}

// The button went up or the capture was lost: a single-selection list tells of the item chosen
// by the drag.
LRESULT EndTracking(HWND h, ListState& st, bool multi, bool releaseCapture) {
  if (st.tracking) {
    // Cleared before the capture is released, because the release brings WM_CAPTURECHANGED back to
    // this function. The nested call then finds nothing to do, and the parent hears of the change
    // once.
    st.tracking = false;
    if (releaseCapture && GetCapture() == h) ReleaseCapture();
    // A press on item 4 when item 2 was current, released on item 4, sends one LBN_SELCHANGE;
    // dragging back to item 2 before the release sends none.
    if (!multi && st.model->cur != st.selAtPress) NotifyList(h, st, LBN_SELCHANGE);
  }
  return 0;
}

// Space toggles the caret item of a multiple-selection list; the other keys move.
LRESULT OnKeyDown(HWND h, ListState& st, WPARAM vk, bool multi) {
  ListModel& m = *st.model;
  if (vk == VK_SPACE && multi && m.Valid(m.cur)) {
    m.items[static_cast<size_t>(m.cur)].selected = !m.items[static_cast<size_t>(m.cur)].selected;
    InvalidateRect(h, nullptr, TRUE);
    NotifyList(h, st, LBN_SELCHANGE);
    return 0;
  }
  KeyMove(h, st, static_cast<UINT>(vk));
  return 0;
}

// A typed character goes to the next item starting with it.
LRESULT OnChar(HWND h, ListState& st, WPARAM ch, DWORD style) {
  ListModel& m = *st.model;
  const bool multi = MultiSel(style);
  // Control characters such as Enter and Escape select nothing. An owner-drawn list without
  // LBS_HASSTRINGS has no item text to search by.
  if (ch < 0x20 || (style & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE) && !(style & LBS_HASSTRINGS))) return 0;
  // The search starts after the current item, so typing the same letter again steps through the
  // items that begin with it and wraps round at the end.
  int i = m.Find(m.cur, std::string(1, static_cast<char>(ch)), false);
  if (i >= 0 && !multi && Select(h, st, i)) NotifyList(h, st, LBN_SELCHANGE);
  if (i >= 0 && multi) {
    m.cur = i;
    ListEnsureVisible(h, m, st.font, i);
  }
  return 0;
}

// Three rows a notch; the list box and a combo box's drop-down list share it.
LRESULT OnMouseWheel(HWND h, ListState& st, WPARAM wParam) {
  int notches = GET_WHEEL_DELTA_WPARAM(wParam) / WHEEL_DELTA;
  // A positive delta means the wheel was turned away from the user, toward the start of the list:
  // 240 is two notches, so top falls by 6. It may go below 0 here; the next call clamps it.
  st.model->top -= 3 * notches;
  ListEnsureVisible(h, *st.model, st.font, -1);
  return 0;
}

LRESULT OnVScroll(HWND h, ListState& st, int code, short thumb) {
  ListModel& m = *st.model;
  int rows = ListVisibleRows(h, m, st.font);
  // The cases may leave top out of range, for instance SB_BOTTOM sets it to the item count;
  // ListEnsureVisible brings it back to the last full page. Other codes return without a redraw.
  switch (code) {
    case SB_LINEUP: --m.top; break;
    case SB_LINEDOWN: ++m.top; break;
    case SB_PAGEUP: m.top -= rows; break;
    case SB_PAGEDOWN: m.top += rows; break;
    case SB_TOP: m.top = 0; break;
    case SB_BOTTOM: m.top = m.Count(); break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: m.top = thumb; break;
    default: return 0;
  }
  ListEnsureVisible(h, m, st.font, -1);
  return 0;
}

// ---- Items ----
// A change of the items: the scroll range and the top row follow. Answers `result`.
LRESULT AfterChange(HWND h, ListState& st, LRESULT result) {
  // The model has been changed by the time this runs, even where the change is written as the
  // argument for `result`, since arguments are evaluated before the call.
  ListEnsureVisible(h, *st.model, st.font, -1);
  return result;
}

LRESULT InsertString(HWND h, ListState& st, int at, const std::string& text) {
  int i = st.model->Insert(at, text);
  if (i < 0) return LB_ERR;
  return AfterChange(h, st, i);
}

LRESULT DeleteString(HWND h, ListState& st, int at) {
  int left = st.model->Remove(at);
  if (left < 0) return LB_ERR;
  return AfterChange(h, st, left);
}

// Index -1 clears the selection and still answers LB_ERR, so that answer alone does not mean
// failure. Like the other selection messages from the program, it sends no LBN_SELCHANGE.
LRESULT SetCurSel(HWND h, ListState& st, int i, bool multi) {
  if (multi) return LB_ERR;
  Select(h, st, i);
  return st.model->Valid(i) ? i : LB_ERR;
}

LRESULT SelectString(HWND h, ListState& st, int after, const std::string& text, bool multi) {
  if (multi) return LB_ERR;
  int i = st.model->Find(after, text, false);
  if (i >= 0) Select(h, st, i);
  return i >= 0 ? i : LB_ERR;
}

LRESULT GetSel(const ListModel& m, int i, bool multi) {
  if (!m.Valid(i)) return LB_ERR;
  return multi ? (m.items[static_cast<size_t>(i)].selected ? 1 : 0) : (i == m.cur ? 1 : 0);
}

// Item -1 is every item.
LRESULT SetSel(HWND h, ListModel& m, bool on, int i, bool multi) {
  if (!multi) return LB_ERR;
  if (i == -1) {
    for (auto& it : m.items) it.selected = on;
  } else {
    if (!m.Valid(i)) return LB_ERR;
    m.items[static_cast<size_t>(i)].selected = on;
    // Setting one item also moves the caret to it; setting all of them leaves the caret where it
    // was.
    m.cur = i;
  }
  InvalidateRect(h, nullptr, TRUE);
  return 0;
}

// The ends may come in either order and both belong to the range. Indices without an item are
// passed over, so a range that runs past the end selects up to the last item.
LRESULT SelectRange(HWND h, ListModel& m, int a, int b, bool on, bool multi) {
  if (!multi) return LB_ERR;
  for (int i = std::min(a, b); i <= std::max(a, b); ++i)
    if (m.Valid(i)) m.items[static_cast<size_t>(i)].selected = on;
  InvalidateRect(h, nullptr, TRUE);
  return 0;
}

LRESULT SelCount(const ListModel& m, bool multi) {
  if (!multi) return LB_ERR;
  return std::count_if(m.items.begin(), m.items.end(), [](const ListItem& x) { return x.selected; });
}

// Writes the selected indices in ascending order and stops at `room` entries, so the answer can be
// smaller than LB_GETSELCOUNT's.
LRESULT GetSelItems(const ListModel& m, int room, int* out, bool multi) {
  if (!multi || !out) return LB_ERR;
  int n = 0;
  for (int i = 0; i < m.Count() && n < room; ++i)
    if (m.items[static_cast<size_t>(i)].selected) out[n++] = i;
  return n;
}

LRESULT SetTopIndex(HWND h, ListState& st, int i) {
  ListModel& m = *st.model;
  // Index 0 is accepted for an empty list. A valid index near the end is accepted too but then
  // clamped: with 20 items and 6 rows, asking for 18 leaves top at 14.
  if (!m.Valid(i) && !(i == 0 && m.Count() == 0)) return LB_ERR;
  m.top = i;
  return AfterChange(h, st, 0);
}

LRESULT SetCaretIndex(HWND h, ListState& st, int i, bool multi) {
  ListModel& m = *st.model;
  if (!m.Valid(i)) return LB_ERR;
  // With single selection the caret and the selection are both cur, so moving one moves the other.
  // With multiple selection only the caret moves and the flags stay.
  if (!multi) Select(h, st, i);
  m.cur = i;
  ListEnsureVisible(h, m, st.font, i);
  return 0;
}

LRESULT SetItemHeight(HWND h, ListState& st, WORD height) {
  // A stored height of 0 means "take it from the font", so it cannot be set as a real height.
  if (height == 0 || height > 255) return LB_ERR;
  st.model->itemHeight = height;
  return AfterChange(h, st, 0);
}

// Item 0 of an empty list has a rectangle too.
LRESULT GetItemRect(HWND h, ListState& st, int i, RECT* out) {
  ListModel& m = *st.model;
  // An item scrolled out of view is no error; its rectangle just lies outside the client area.
  // With top 3 and rows of 16, item 1 runs from -32 to -16.
  if (!out || (!m.Valid(i) && i != 0)) return LB_ERR;
  RECT rc;
  GetClientRect(h, &rc);
  int ih = ListItemHeight(h, m, st.font);
  *out = RECT{rc.left, (i - m.top) * ih, rc.right, (i - m.top + 1) * ih};
  return 1;
}

// The nearest item in the low word, 1 in the high word when the point is outside every item.
LRESULT ItemFromPoint(HWND h, ListState& st, POINT p) {
  ListModel& m = *st.model;
  RECT rc;
  GetClientRect(h, &rc);
  int i = ListItemFromPoint(h, m, st.font, p);
  // Decided before the clamp, which would make any index look valid. An empty list answers item 0
  // with the outside mark set.
  bool outside = !PtInRect(&rc, p) || !m.Valid(i);
  i = std::clamp(i, 0, std::max(0, m.Count() - 1));
  return MAKELONG(i, outside ? 1 : 0);
}

}  // namespace

LRESULT CALLBACK ListBoxProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
  // The shared pointer keeps the state alive until this call returns, even if a handler's message
  // to the parent leads to the destruction of the window.
  auto sp = ListStateOf(h);
  if (!sp) return DefWindowProc(h, msg, wParam, lParam);
  ListState& st = *sp;
  ListModel& m = *st.model;
  LRESULT r = 0;
  if (HandleFontMessage(st, h, msg, wParam, lParam, &r)) {
    // Rows without a fixed height change with the font, and with them the number of visible rows
    // and the scroll range.
    if (msg == WM_SETFONT) ListUpdateScroll(h, m, st.font);
    return r;
  }
  DWORD style = WindowStyle(h);
  bool multi = MultiSel(style);
  // Many LB_ messages carry their item index in wParam; the cast turns a wParam of -1 back into a
  // negative index.
  const int index = static_cast<int>(wParam);
  auto text = [&](LPARAM l) { return std::string(l ? reinterpret_cast<LPCSTR>(l) : ""); };
  const POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  switch (msg) {
    case WM_CREATE: return OnCreate(h, st, style);
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_ERASEBKGND: return 1;
    case WM_PAINT:
    case WM_PRINTCLIENT: return PaintMessage(h, msg, wParam, [&](HDC dc) { DrawItems(h, st, dc); });
    case WM_SIZE: ListUpdateScroll(h, m, st.font); return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS: return OnFocusChanged(h, st, msg == WM_SETFOCUS);
    case WM_ENABLE: InvalidateRect(h, nullptr, TRUE); return 0;
    case WM_LBUTTONDOWN: return OnButtonDown(h, st, point, multi, wParam);
    case WM_MOUSEMOVE:
      // The capture is tested as well as the flag, so a move counts as a drag only while this
      // window really receives the mouse.
      if (st.tracking && GetCapture() == h && !multi) MouseSelect(h, st, point, false);
      return 0;
    case WM_LBUTTONUP: return EndTracking(h, st, multi, true);
    case WM_CAPTURECHANGED: return EndTracking(h, st, multi, false);
    case WM_LBUTTONDBLCLK: NotifyList(h, st, LBN_DBLCLK); return 0;
    case WM_KEYDOWN: return OnKeyDown(h, st, wParam, multi);
    case WM_CHAR: return OnChar(h, st, wParam, style);
    case WM_MOUSEWHEEL: return OnMouseWheel(h, st, wParam);
    case WM_VSCROLL: return OnVScroll(h, st, LOWORD(wParam), static_cast<short>(HIWORD(wParam)));
    case LB_ADDSTRING: return AfterChange(h, st, m.Add(text(lParam), (style & LBS_SORT) != 0));
    case LB_INSERTSTRING: return InsertString(h, st, index, text(lParam));
    case LB_DELETESTRING: return DeleteString(h, st, index);
    case LB_RESETCONTENT: m.Clear(); return AfterChange(h, st, 0);
    case LB_GETCOUNT: return m.Count();
    case LB_GETCURSEL: return m.Valid(m.cur) ? m.cur : LB_ERR;
    case LB_SETCURSEL: return SetCurSel(h, st, index, multi);
    case LB_GETTEXT: return m.CopyText(index, reinterpret_cast<char*>(lParam));
    case LB_GETTEXTLEN: return m.TextLength(index);
    case LB_FINDSTRING: return m.Find(index, text(lParam), false);
    case LB_FINDSTRINGEXACT: return m.Find(index, text(lParam), true);
    case LB_SELECTSTRING: return SelectString(h, st, index, text(lParam), multi);
    case LB_SETITEMDATA: return m.SetData(index, static_cast<ULONG_PTR>(lParam));
    case LB_GETITEMDATA: return m.Data(index);
    case LB_GETSEL: return GetSel(m, index, multi);
    // The arguments are the other way round from most messages here: wParam is the on/off state
    // and lParam the item, -1 for all.
    case LB_SETSEL: return SetSel(h, m, wParam != 0, static_cast<int>(lParam), multi);
    case LB_SELITEMRANGE: return SelectRange(h, m, LOWORD(lParam), HIWORD(lParam), wParam != 0, multi);
    case LB_SELITEMRANGEEX:
      // The order of the ends carries the state: 2 to 5 selects these items, 5 to 2 deselects
      // them.
      return SelectRange(h, m, index, static_cast<int>(lParam), index <= static_cast<int>(lParam), multi);
    case LB_GETSELCOUNT: return SelCount(m, multi);
    case LB_GETSELITEMS: return GetSelItems(m, index, reinterpret_cast<int*>(lParam), multi);
    case LB_GETTOPINDEX: return m.top;
    case LB_SETTOPINDEX: return SetTopIndex(h, st, index);
    case LB_GETCARETINDEX: return m.cur;
    case LB_SETCARETINDEX: return SetCaretIndex(h, st, index, multi);
    case LB_GETANCHORINDEX: return m.anchor;
    // Stored unchecked; ExtendedSelect tests the anchor before using it and falls back to the
    // clicked item.
    case LB_SETANCHORINDEX: m.anchor = index; return 0;
    case LB_GETITEMHEIGHT: return ListItemHeight(h, m, st.font);
    case LB_SETITEMHEIGHT: return SetItemHeight(h, st, LOWORD(lParam));
    case LB_GETITEMRECT: return GetItemRect(h, st, index, reinterpret_cast<RECT*>(lParam));
    case LB_ITEMFROMPOINT: return ItemFromPoint(h, st, point);
    // The count is only a hint for the allocation, so it is capped; a larger list still grows as
    // items are added.
    case LB_INITSTORAGE: m.items.reserve(std::min<size_t>(wParam, 100000)); return m.Count();
    case LB_SETHORIZONTALEXTENT:
    case LB_SETCOLUMNWIDTH:
    case LB_SETTABSTOPS: return TRUE;
    case LB_GETHORIZONTALEXTENT: return 0;
    default: return DefWindowProc(h, msg, wParam, lParam);
  }
}

namespace {

// ---- The drop-down list of a combo box ----------------------------------------------------------
// ComboListProc unpacks each message and calls one of these; the list reports its mouse to the
// combo box that owns it, which closes it.

// The item under a point of the client area, or -1 off the items.
int ComboItemAt(HWND h, ListState& st, POINT client) {
  RECT rc;
  GetClientRect(h, &rc);
  // Tested first because ListItemFromPoint turns points outside the client area into row numbers
  // as well, and such a row may hold an item.
  if (!PtInRect(&rc, client)) return -1;
  int i = ListItemFromPoint(h, *st.model, st.font, client);
  return st.model->Valid(i) ? i : -1;
}

POINT ToScreen(HWND h, POINT client) {
  ClientToScreen(h, &client);
  return client;
}

LRESULT ComboListHover(HWND h, ListState& st, POINT client) {
  int i = ComboItemAt(h, st, client);
  // Off the items the last highlight stays, and a move within the same row causes no redraw.
  if (i >= 0 && i != st.hot) {
    st.hot = i;
    InvalidateRect(h, nullptr, FALSE);
  }
  return 0;
}

LRESULT ComboListButtonDown(HWND h, ListState& st, POINT client) {
  RECT wr;
  GetWindowRect(h, &wr);
  POINT s = ToScreen(h, client);
  st.seenButtonDown = true;
  RECT rc;
  GetClientRect(h, &rc);
  // Both rectangles are needed: the window's is in screen coordinates and includes the scroll bar,
  // the client area's does not. A press outside the window altogether fails the first test and
  // goes on to the combo box with item -1.
  if (PtInRect(&wr, s) && !PtInRect(&rc, client)) {  // the list's own scroll bar
    TrackStandardScroll(h, HTVSCROLL, s);
    if (st.combo) ComboListScrolled(st.combo);
    return 0;
  }
  if (st.combo) ComboListMouse(st.combo, WM_LBUTTONDOWN, s, ComboItemAt(h, st, client));
  return 0;
}

LRESULT ComboListButtonUp(HWND h, ListState& st, POINT client) {
  if (st.combo) ComboListMouse(st.combo, WM_LBUTTONUP, ToScreen(h, client), ComboItemAt(h, st, client));
  return 0;
}

LRESULT ComboListCaptureLost(HWND h, ListState& st, HWND newCapture) {
  // Capture that goes to the list itself is no loss and is not reported. Otherwise the combo box
  // gets an empty point and item -1, as there is no mouse position to pass on.
  if (st.combo && newCapture != h) ComboListMouse(st.combo, WM_CAPTURECHANGED, POINT{}, -1);
  return 0;
}

}  // namespace

LRESULT CALLBACK ComboListProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto sp = ListStateOf(h);
  if (!sp) return DefWindowProc(h, msg, wParam, lParam);
  ListState& st = *sp;
  LRESULT r = 0;
  if (HandleFontMessage(st, h, msg, wParam, lParam, &r)) return r;
  const POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  switch (msg) {
    // A click in the list must not activate its window, so the activation stays where it was while
    // the list is open.
    case WM_MOUSEACTIVATE: return MA_NOACTIVATE;
    case WM_ERASEBKGND: return 1;
    case WM_PAINT:
    case WM_PRINTCLIENT: return PaintMessage(h, msg, wParam, [&](HDC dc) { DrawItems(h, st, dc); });
    case WM_MOUSEMOVE: return ComboListHover(h, st, point);
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: return ComboListButtonDown(h, st, point);
    case WM_LBUTTONUP: return ComboListButtonUp(h, st, point);
    case WM_CAPTURECHANGED: return ComboListCaptureLost(h, st, reinterpret_cast<HWND>(lParam));
    case WM_MOUSEWHEEL: return OnMouseWheel(h, st, wParam);
    // Both classes keep a ListState with their window, so the list box's procedure can scroll this
    // window unchanged.
    case WM_VSCROLL: return ListBoxProc(h, msg, wParam, lParam);
    default: return DefWindowProc(h, msg, wParam, lParam);
  }
}

}  // namespace user
