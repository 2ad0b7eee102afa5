// The ComboBox class: simple, drop-down (an edit field and a list) and drop-down list (a
// selection field and a list) combo boxes, their pop-up list, the CB_ messages and the CBN_
// notifications.
#include <algorithm>

#include "platform/user/ListModel.h"
#include "platform/user/Screen.h"

namespace user {

namespace {

// Runs the combo box windows. ComboBoxProc looks up the window's ComboState and passes each
// message to a small handler. Items and selection live in one ListModel that the box shares with
// its list window, so a change made through either is seen by both. While the list is down it
// holds the mouse capture, and ComboListMouse turns its mouse events into a close. Keys then move
// the list's hot item, which becomes the selection when CloseList accepts it. Notifications run
// the parent's code, which may destroy the box, so IsWindow is tested before more work follows.
constexpr int kEditId = 1001;

struct ComboState : ControlState {
  // MakeList hands this same pointer to the list's state, so items are not copied between the two
  // windows.
  std::shared_ptr<ListModel> model = std::make_shared<ListModel>();
  HWND edit = nullptr;
  HWND list = nullptr;  // the pop-up list, or the list child of a simple combo box
  // Goes true near the end of DropList and false at the start of a close. Messages that arrive
  // while the list is being hidden therefore find it already closed.
  bool dropped = false;
  bool buttonPushed = false;
  // For a box with an edit field this follows EN_SETFOCUS and EN_KILLFOCUS, because the edit holds
  // the real focus.
  bool focused = false;
  bool settingText = false;  // the combo box itself changes its edit field's text
  // When set, the Down key opens a closed list instead of moving the selection.
  bool extendedUi = false;
  // A minimum in pixels: the list is as wide as the box or this value, whichever is larger, so 0
  // means the box's own width.
  int droppedWidth = 0;
  int listHeight = 0;  // the height the template gave the dropped list
  // Layout sets it before resizing the window, and OnSize compares the client height with it to
  // tell whether the box already has its proper size.
  int fieldHeight = 0;
  int selAtDrop = -1;
};

// Callers keep the returned shared_ptr for the whole call, so the state outlives a window
// destroyed by a notification handler. It is null when the window has no combo state.
std::shared_ptr<ComboState> StateOf(HWND h) { return WindowDataOf<ComboState>(h, &Wnd::control); }

// The three kinds are the numbers 1 to 3 in the low two bits, not separate flags, so they must be
// masked and compared. Style 0x0203, a drop-down list with CBS_HASSTRINGS, gives 3.
DWORD KindOf(DWORD style) { return style & 3; }

// A height set by message wins; otherwise the font decides. A font 16 pixels high gives rows of
// 18.
int ItemHeight(const ComboState& st) {
  if (st.model->itemHeight > 0) return st.model->itemHeight;
  return TextMeasure(st.font).Height() + 2;
}

// The 6 extra pixels leave room for the edges, so an 18-pixel item gives a 24-pixel field.
// CB_GETITEMHEIGHT subtracts the same 6 and must change with it.
int FieldHeight(const ComboState& st) { return ItemHeight(st) + 6; }

// In a 120 by 24 client area with a 16-pixel scroll bar width, the button spans x 102 to 118 and y
// 2 to 22. The max keeps its left edge inside the border when the box is narrower than the button.
RECT ButtonRect(HWND h) {
  RECT rc;
  GetClientRect(h, &rc);
  int w = GetSystemMetrics(SM_CXVSCROLL);
  return RECT{std::max(rc.left + 2, rc.right - 2 - w), rc.top + 2, rc.right - 2, rc.bottom - 2};
}

// A simple box has no button, so its field takes the full width at the top. For the other kinds
// the field ends where the button starts.
RECT FieldRect(HWND h, const ComboState& st) {
  RECT rc;
  GetClientRect(h, &rc);
  if (KindOf(WindowStyle(h)) == CBS_SIMPLE) return RECT{rc.left, rc.top, rc.right, rc.top + st.fieldHeight};
  RECT b = ButtonRect(h);
  return RECT{rc.left + 2, rc.top + 2, b.left, rc.bottom - 2};
}

void Notify(HWND h, UINT code) { NotifyParent(h, code); }

// Gives an empty string for an index outside the items, so callers can pass a selection of -1
// unchecked.
std::string ItemText(const ComboState& st, int i) {
  return st.model->Valid(i) ? st.model->items[static_cast<size_t>(i)].text : std::string();
}

// Changing the text makes the edit field report EN_CHANGE and EN_UPDATE. OnEditCommand drops them
// while the flag is up, so the parent hears of typing but not of the box's own updates.
void SetEditText(ComboState& st, const std::string& s) {
  if (!st.edit) return;
  st.settingText = true;
  SetWindowText(st.edit, s.c_str());
  st.settingText = false;
}

void Layout(HWND h, ComboState& st) {
  st.fieldHeight = FieldHeight(st);
  RECT rc;
  GetClientRect(h, &rc);
  DWORD kind = KindOf(WindowStyle(h));
  // The window was created tall enough for box and list together, so a drop-down kind is cut down
  // to its field here. SetWindowPos sends WM_SIZE back into OnSize, which finds the height already
  // matching fieldHeight and moves the children instead of calling Layout again.
  if (kind != CBS_SIMPLE && rc.bottom - rc.top != st.fieldHeight) {
    RECT wr;
    GetWindowRect(h, &wr);
    SetWindowPos(h, nullptr, 0, 0, wr.right - wr.left, st.fieldHeight, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    // The resize made the earlier rectangle stale.
    GetClientRect(h, &rc);
  }
  if (st.edit) {
    RECT f = FieldRect(h, st);
    if (kind == CBS_SIMPLE)
      InflateRect(&f, -2, -2);
    else
      InflateRect(&f, -1, -1);
    MoveWindow(st.edit, f.left, f.top, f.right - f.left, f.bottom - f.top, TRUE);
  }
  if (kind == CBS_SIMPLE && st.list)
    MoveWindow(st.list, rc.left, rc.top + st.fieldHeight, rc.right - rc.left,
               std::max<int>(0, rc.bottom - rc.top - st.fieldHeight), TRUE);
  InvalidateRect(h, nullptr, TRUE);
}

// The selection changes: the field shows it, the lists show it.
void ShowSelection(HWND h, ComboState& st) {
  // With no selection the item text is empty, so this also clears the field.
  if (st.edit) SetEditText(st, ItemText(st, st.model->cur));
  if (st.list) {
    // The hot item is what the list highlights and what CloseList would accept, so it has to
    // follow the selection.
    if (auto ls = ListStateOf(st.list)) ls->hot = st.model->cur;
    ListEnsureVisible(st.list, *st.model, st.font, st.model->cur);
  }
  InvalidateRect(h, nullptr, FALSE);
}

HWND MakeList(HWND h, ComboState& st, bool child) {
  DWORD style = WindowStyle(h);
  // The pop-up form lacks WS_VISIBLE and stays hidden until DropList has placed it; the child form
  // of a simple box shows at once.
  DWORD ls = (child ? (WS_CHILD | WS_VISIBLE) : WS_POPUP) | WS_BORDER | WS_VSCROLL;
  if (style & CBS_OWNERDRAWFIXED) ls |= LBS_OWNERDRAWFIXED;
  if (style & CBS_OWNERDRAWVARIABLE) ls |= LBS_OWNERDRAWVARIABLE;
  if (style & CBS_HASSTRINGS) ls |= LBS_HASSTRINGS;
  // WS_EX_NOACTIVATE keeps activation, and with it the keyboard focus, with the combo box while
  // its list is open.
  DWORD ex = child ? 0 : (WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE);
  HWND list = CreateWindowEx(ex, "ComboLBox", "", ls, 0, 0, 0, 0, h, nullptr, nullptr, nullptr);
  if (!list) return nullptr;
  if (auto s = ListStateOf(list)) {
    s->model = st.model;
    s->combo = h;
    s->font = st.font;
    s->vscroll = true;
  }
  return list;
}

// Hides the list, then reports the outcome. An accepted new item gives CBN_SELCHANGE, CBN_SELENDOK
// and CBN_CLOSEUP in that order; accepting the item already selected leaves out the first.
// Accepting with no valid hot item counts as a cancel.
void CloseList(HWND h, ComboState& st, bool accept) {
  if (!st.dropped) return;
  // Must come before ReleaseCapture: losing the capture is reported to ComboListMouse, which would
  // otherwise call CloseList again and notify twice.
  st.dropped = false;
  st.buttonPushed = false;
  int hot = -1;
  if (st.list) {
    if (auto ls = ListStateOf(st.list)) hot = ls->hot;
    if (GetCapture() == st.list) ReleaseCapture();
    ShowWindow(st.list, SW_HIDE);
  }
  InvalidateRect(h, nullptr, FALSE);
  if (accept && st.model->Valid(hot)) {
    bool changed = hot != st.model->cur;
    // The selection is stored and shown before the parent is told, so a handler that asks for
    // CB_GETCURSEL gets the new item.
    st.model->cur = hot;
    ShowSelection(h, st);
    if (changed) Notify(h, CBN_SELCHANGE);
    if (!IsWindow(h)) return;
    Notify(h, CBN_SELENDOK);
  } else {
    Notify(h, CBN_SELENDCANCEL);
  }
  if (IsWindow(h)) Notify(h, CBN_CLOSEUP);
}

void DropList(HWND h, ComboState& st) {
  if (st.dropped || KindOf(WindowStyle(h)) == CBS_SIMPLE) return;
  // Sent before the rows are counted, so a parent that fills the list in its handler gets a list
  // of the right height.
  Notify(h, CBN_DROPDOWN);
  if (!IsWindow(h)) return;
  // The pop-up is made on the first drop and afterwards only hidden and shown again.
  if (!st.list) st.list = MakeList(h, st, false);
  if (!st.list) return;
  RECT wr;
  GetWindowRect(h, &wr);
  int width = std::max<int>(wr.right - wr.left, st.droppedWidth);
  int ih = ItemHeight(st);
  // Shows as many rows as there are items, up to what the template height holds. With 20 items, a
  // list height of 100 and 18-pixel rows, that is 5. An empty list still gets one row, and the
  // inner max keeps the upper bound from falling below the lower one, which std::clamp requires.
  int rows = std::clamp(st.model->Count(), 1, std::max(1, st.listHeight / std::max(1, ih)));
  // The 2 pixels are the top and bottom border, so 5 rows of 18 make 92.
  int height = rows * ih + 2;
  SIZE screen = GetScreen().Size();
  int y = wr.bottom;
  // Flips the list above the box only if it would run off the bottom and fits above; otherwise it
  // stays below, even if cut off.
  if (y + height > screen.cy && wr.top - height >= 0) y = wr.top - height;
  SetWindowPos(st.list, HWND_TOPMOST, wr.left, y, width, height, SWP_NOACTIVATE);
  st.selAtDrop = st.model->cur;
  if (auto ls = ListStateOf(st.list)) {
    ls->hot = st.model->cur;
    ls->seenButtonDown = false;
    ls->font = st.font;
  }
  ListEnsureVisible(st.list, *st.model, st.font, st.model->cur);
  // Set before the capture is taken, because ComboListMouse ignores events while this is false.
  st.dropped = true;
  st.buttonPushed = true;
  ShowWindow(st.list, SW_SHOWNA);
  // With the capture, the list also gets presses made outside it, which is how such a click closes
  // it.
  SetCapture(st.list);
  InvalidateRect(h, nullptr, FALSE);
}

// A change of the selection with the keyboard while the list is closed.
void KeySelect(HWND h, ComboState& st, int index) {
  ListModel& m = *st.model;
  if (m.Count() == 0) return;
  // Moves past either end stop at the last item there: with 10 items and item 7 selected, a page
  // down asks for 15 and gets 9.
  index = std::clamp(index, 0, m.Count() - 1);
  // Pressing on at the end of the list sends no notifications.
  if (index == m.cur) return;
  m.cur = index;
  ShowSelection(h, st);
  Notify(h, CBN_SELCHANGE);
  if (IsWindow(h)) Notify(h, CBN_SELENDOK);
}

// Moves the highlight of the open list without touching the selection or telling the parent, so
// Escape can still drop the move. With `absolute`, `delta` is the index itself.
void MoveHot(HWND h, ComboState& st, int delta, bool absolute) {
  auto ls = st.list ? ListStateOf(st.list) : nullptr;
  if (!ls || st.model->Count() == 0) return;
  // With nothing highlighted yet, a relative move of whatever size starts at the first item.
  int i = absolute ? delta : (ls->hot < 0 ? 0 : ls->hot + delta);
  ls->hot = std::clamp(i, 0, st.model->Count() - 1);
  ListEnsureVisible(st.list, *st.model, st.font, ls->hot);
  (void)h;
}

void Paint(HWND h, ComboState& st, HDC dc) {
  DWORD style = WindowStyle(h);
  DWORD kind = KindOf(style);
  bool disabled = (style & WS_DISABLED) != 0;
  RECT rc;
  GetClientRect(h, &rc);
  HGDIOBJ oldFont = SelectObject(dc, DrawingFont(st.font));
  // The edit and list children draw themselves, so only the field's sunken edge is left to do.
  if (kind == CBS_SIMPLE) {
    RECT f = FieldRect(h, st);
    DrawEdge(dc, &f, EDGE_SUNKEN, BF_RECT);
    SelectObject(dc, oldFont);
    return;
  }
  HBRUSH back = ControlColor(h, dc, disabled ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT);
  // Read after ControlColor, which gives the parent its chance to set the text colour in this DC.
  COLORREF textColor = disabled ? GetSysColor(COLOR_GRAYTEXT) : GetTextColor(dc);
  RECT edge = rc;
  DrawEdge(dc, &edge, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
  if (back) FillRect(dc, &edge, back);
  DrawArrowBox(dc, ButtonRect(h), 1, st.buttonPushed, disabled);
  if (kind == CBS_DROPDOWNLIST) {
    RECT f = FieldRect(h, st);
    InflateRect(&f, -1, -1);
    // While the list is open the highlight belongs to its hot item, so the field is drawn plain.
    bool highlight = st.focused && !st.dropped;
    if (style & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE)) {
      if (HWND parent = NotifyTarget(h)) {
        DRAWITEMSTRUCT dis{};
        dis.CtlType = ODT_COMBOBOX;
        dis.CtlID = static_cast<UINT>(GetDlgCtrlID(h));
        // Without a selection, -1 becomes 0xFFFFFFFF, the item number that tells an owner-drawing
        // parent there is no item; itemData then stays 0.
        dis.itemID = static_cast<UINT>(st.model->cur);
        dis.itemAction = ODA_DRAWENTIRE;
        dis.itemState = ODS_COMBOBOXEDIT | (highlight ? (ODS_SELECTED | ODS_FOCUS) : 0) | (disabled ? ODS_DISABLED : 0);
        dis.hwndItem = h;
        dis.hDC = dc;
        dis.rcItem = f;
        if (st.model->Valid(st.model->cur)) dis.itemData = st.model->items[static_cast<size_t>(st.model->cur)].data;
        SendMessage(parent, WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
      }
    } else {
      if (highlight) FillRect(dc, &f, GetSysColorBrush(COLOR_HIGHLIGHT));
      SetBkMode(dc, TRANSPARENT);
      SetTextColor(dc, highlight ? GetSysColor(COLOR_HIGHLIGHTTEXT) : textColor);
      std::string s = ItemText(st, st.model->cur);
      RECT t = f;
      t.left += 2;
      DrawText(dc, s.c_str(), static_cast<int>(s.size()), &t, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
      if (highlight) DrawFocusRect(dc, &f);
    }
  }
  SelectObject(dc, oldFont);
}

}  // namespace

// Takes the mouse events of the open list. `screen` is in screen coordinates because presses may
// fall outside the list; a negative `item` means no row is under the pointer.
void ComboListMouse(HWND combo, UINT msg, POINT screen, int item) {
  auto sp = StateOf(combo);
  if (!sp || !sp->dropped) return;
  ComboState& st = *sp;
  // Something else took the capture, so the list closes without choosing. When CloseList itself
  // released it, `dropped` is already false and the check above returns first.
  if (msg == WM_CAPTURECHANGED) {
    CloseList(combo, st, false);
    return;
  }
  RECT listRect{}, comboRect;
  if (st.list) GetWindowRect(st.list, &listRect);
  GetWindowRect(combo, &comboRect);
  bool inList = PtInRect(&listRect, screen) != 0;
  if (msg == WM_LBUTTONDOWN) {
    if (!inList) CloseList(combo, st, false);  // a press outside the list (the combo box too) closes it
    return;
  }
  if (msg == WM_LBUTTONUP) {
    auto ls = ListStateOf(st.list);
    if (inList && item >= 0) {
      // The row under the released button becomes the hot item, since that is what CloseList
      // accepts.
      if (ls) ls->hot = item;
      CloseList(combo, st, true);
    } else if (ls && ls->seenButtonDown) {
      // A release elsewhere after a press of its own: nothing chosen, the list stays.
    }
  }
}

// Takes the capture back if the open list no longer holds it after scrolling; without it, clicks
// outside would no longer reach the list.
void ComboListScrolled(HWND combo) {
  auto sp = StateOf(combo);
  if (sp && sp->dropped && sp->list && GetCapture() != sp->list) SetCapture(sp->list);
}

namespace {

// ---- Message handlers ------------------------------------------------------------------------
// ComboBoxProc unpacks each message and calls one of these; `kind` is CBS_SIMPLE, CBS_DROPDOWN
// or CBS_DROPDOWNLIST.

LRESULT OnCreate(HWND h, ComboState& st, DWORD style, const CREATESTRUCT* cs) {
  const DWORD kind = KindOf(style);
  // WS_VSCROLL / WS_HSCROLL of a combo box are meant for its list, which always has its
  // scroll bar: the box itself shows none.
  if (style & (WS_VSCROLL | WS_HSCROLL)) {
    SetWindowLong(h, GWL_STYLE, static_cast<LONG>(style & ~(WS_VSCROLL | WS_HSCROLL)));
    // SWP_FRAMECHANGED makes the system recompute the frame, without which the removed scroll bars
    // would still take up space.
    SetWindowPos(h, nullptr, 0, 0, 0, 0, SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  st.fieldHeight = FieldHeight(st);
  // Whatever the creation height leaves below the field belongs to the list: 120 with a field of
  // 24 gives 96. At least one item's height is kept. It has to be worked out before Layout shrinks
  // the window.
  st.listHeight = std::max(cs ? cs->cy - st.fieldHeight : 0, ItemHeight(st));
  if (kind != CBS_DROPDOWNLIST) {
    DWORD es = WS_CHILD | WS_VISIBLE | ((style & CBS_AUTOHSCROLL) ? ES_AUTOHSCROLL : 0);
    if (style & CBS_UPPERCASE) es |= ES_UPPERCASE;
    if (style & CBS_LOWERCASE) es |= ES_LOWERCASE;
    st.edit = CreateWindowEx(0, "Edit", "", es, 0, 0, 0, 0, h, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kEditId)),
                             nullptr, nullptr);
    if (st.edit) AttachEditToCombo(st.edit, h);
  }
  // A simple box shows its list permanently and needs it now; the other kinds wait for DropList.
  if (kind == CBS_SIMPLE) st.list = MakeList(h, st, true);
  Layout(h, st);
  return 0;
}

LRESULT OnSetFont(HWND h, ComboState& st, WPARAM wParam, LPARAM lParam) {
  st.font = reinterpret_cast<HFONT>(wParam);
  if (st.edit) SendMessage(st.edit, WM_SETFONT, wParam, lParam);
  if (st.list) SendMessage(st.list, WM_SETFONT, wParam, lParam);
  // Row and field heights may depend on the font, so the box is measured again.
  Layout(h, st);
  return 0;
}

// A resize to the field's height (a drop-down box being laid out) or of a simple box moves the
// children; any other size lays the box out again.
LRESULT OnSize(HWND h, ComboState& st, DWORD kind) {
  RECT rc;
  GetClientRect(h, &rc);
  // This test ends the recursion between Layout and the WM_SIZE that its own resize causes.
  if (kind == CBS_SIMPLE || rc.bottom - rc.top == st.fieldHeight) {
    if (st.edit) {
      RECT f = FieldRect(h, st);
      InflateRect(&f, kind == CBS_SIMPLE ? -2 : -1, kind == CBS_SIMPLE ? -2 : -1);
      MoveWindow(st.edit, f.left, f.top, f.right - f.left, f.bottom - f.top, TRUE);
    }
    if (kind == CBS_SIMPLE && st.list)
      MoveWindow(st.list, rc.left, rc.top + st.fieldHeight, rc.right - rc.left,
                 std::max<int>(0, rc.bottom - rc.top - st.fieldHeight), TRUE);
  } else {
    Layout(h, st);
  }
  return 0;
}

LRESULT OnEnable(HWND h, ComboState& st, DWORD kind, bool enabled) {
  if (st.edit) EnableWindow(st.edit, enabled ? TRUE : FALSE);
  // A pop-up list is left alone here; only the permanently visible child needs to look disabled.
  if (st.list && kind == CBS_SIMPLE) EnableWindow(st.list, enabled ? TRUE : FALSE);
  InvalidateRect(h, nullptr, TRUE);
  return 0;
}

// A box with a text field hands the focus on to it.
LRESULT OnSetFocus(HWND h, ComboState& st) {
  if (st.edit) {
    SetFocus(st.edit);
    // The range 0 to -1 selects the whole text. CBN_SETFOCUS is not sent on this path, as the
    // edit's EN_SETFOCUS brings it.
    SendMessage(st.edit, EM_SETSEL, 0, -1);
    return 0;
  }
  st.focused = true;
  InvalidateRect(h, nullptr, FALSE);
  Notify(h, CBN_SETFOCUS);
  return 0;
}

LRESULT OnKillFocus(HWND h, ComboState& st) {
  // With an edit field, the box loses the focus merely by handing it on; the real departure
  // arrives as EN_KILLFOCUS.
  if (st.edit) return 0;
  st.focused = false;
  CloseList(h, st, false);
  InvalidateRect(h, nullptr, FALSE);
  if (IsWindow(h)) Notify(h, CBN_KILLFOCUS);
  return 0;
}

// The text field's notifications become the combo box's.
LRESULT OnEditCommand(HWND h, ComboState& st, UINT code) {
  switch (code) {
    case EN_CHANGE:
      if (!st.settingText) Notify(h, CBN_EDITCHANGE);
      break;
    case EN_UPDATE:
      if (!st.settingText) Notify(h, CBN_EDITUPDATE);
      break;
    case EN_SETFOCUS:
      st.focused = true;
      Notify(h, CBN_SETFOCUS);
      break;
    case EN_KILLFOCUS: {
      st.focused = false;
      HWND f = GetFocus();
      // Focus going to the box or its own list has not left the control, so neither a close nor
      // CBN_KILLFOCUS follows.
      if (f != h && f != st.list) {
        CloseList(h, st, false);
        if (IsWindow(h)) Notify(h, CBN_KILLFOCUS);
      }
      break;
    }
    default: break;
  }
  return 0;
}

// The keyboard callers pass true, so closing with F4 or Alt with an arrow keeps the hot item; a
// click on the box passes false and cancels.
void ToggleList(HWND h, ComboState& st, bool chooseOnClose) {
  if (st.dropped)
    CloseList(h, st, chooseOnClose);
  else
    DropList(h, st);
}

LRESULT OnButtonDown(HWND h, ComboState& st, DWORD kind, POINT p) {
  if (kind == CBS_SIMPLE) return 0;
  RECT b = ButtonRect(h);
  if (st.edit && GetFocus() != st.edit) SetFocus(st.edit);
  if (!st.edit && GetFocus() != h) SetFocus(h);
  // Moving the focus runs other windows' handlers, which may have destroyed the box.
  if (!IsWindow(h)) return 0;
  // A drop-down list opens from a press anywhere on it; a box with an edit field only from its
  // button.
  if (kind == CBS_DROPDOWNLIST || PtInRect(&b, p)) ToggleList(h, st, false);
  return 0;
}

// The keys of a dropped list move its hot item; every key goes to the list.
LRESULT DroppedKey(HWND h, ComboState& st, UINT vk) {
  ListModel& m = *st.model;
  switch (vk) {
    case VK_RETURN: CloseList(h, st, true); return 0;
    case VK_ESCAPE: CloseList(h, st, false); return 0;
    case VK_UP: MoveHot(h, st, -1, false); return 0;
    case VK_DOWN: MoveHot(h, st, 1, false); return 0;
    case VK_PRIOR: MoveHot(h, st, -ListVisibleRows(st.list, m, st.font), false); return 0;
    case VK_NEXT: MoveHot(h, st, ListVisibleRows(st.list, m, st.font), false); return 0;
    case VK_HOME: MoveHot(h, st, 0, true); return 0;
    case VK_END: MoveHot(h, st, m.Count() - 1, true); return 0;
    default: return 0;
  }
}

// False for a key the combo box leaves to the default handling.
bool OnKeyDown(HWND h, ComboState& st, UINT vk) {
  ListModel& m = *st.model;
  // Tested before the open-list branch, since DroppedKey would swallow F4 without closing the
  // list.
  if (vk == VK_F4) {
    ToggleList(h, st, true);
    return true;
  }
  if (st.dropped) {
    DroppedKey(h, st, vk);
    return true;
  }
  if (st.extendedUi && vk == VK_DOWN) {
    DropList(h, st);
    return true;
  }
  // A closed list has no visible rows to measure a page by, so a fixed step is used.
  int rows = 8;
  switch (vk) {
    case VK_UP:
    case VK_LEFT:
      if (st.edit && vk == VK_LEFT) return true;
      // With nothing selected, either direction starts at the first item.
      KeySelect(h, st, m.cur < 0 ? 0 : m.cur - 1);
      return true;
    case VK_DOWN:
    case VK_RIGHT:
      if (st.edit && vk == VK_RIGHT) return true;
      KeySelect(h, st, m.cur < 0 ? 0 : m.cur + 1);
      return true;
    case VK_PRIOR: KeySelect(h, st, m.cur - rows); return true;
    case VK_NEXT: KeySelect(h, st, m.cur + rows); return true;
    case VK_HOME:
      if (!st.edit) KeySelect(h, st, 0);
      return true;
    case VK_END:
      if (!st.edit) KeySelect(h, st, m.Count() - 1);
      return true;
    default: return false;
  }
}

// A drop-down list box goes to the next item starting with a typed character.
LRESULT OnChar(HWND h, ComboState& st, DWORD kind, WPARAM ch) {
  ListModel& m = *st.model;
  // Control characters such as Enter and Backspace also arrive as WM_CHAR and are not searched
  // for.
  if (kind == CBS_DROPDOWNLIST && ch >= 0x20) {
    int i = m.Find(m.cur, std::string(1, static_cast<char>(ch)), false);
    if (i >= 0) {
      if (st.dropped)
        MoveHot(h, st, i, true);
      else
        KeySelect(h, st, i);
    }
  }
  return 0;
}

// Without a text field the text chooses the item it names.
LRESULT OnSetText(HWND h, ComboState& st, const std::string& text) {
  if (st.edit) {
    SetEditText(st, text);
    return TRUE;
  }
  ListModel& m = *st.model;
  int i = m.Find(-1, text, true);
  // An unknown text leaves the selection as it was. A match changes it without CBN_SELCHANGE, as
  // do the other selections made by message.
  if (i < 0) return CB_ERR;
  m.cur = i;
  ShowSelection(h, st);
  return TRUE;
}

LRESULT OnGetText(ComboState& st, WPARAM room, LPSTR out) {
  if (st.edit) return SendMessage(st.edit, WM_GETTEXT, room, reinterpret_cast<LPARAM>(out));
  if (!out || room == 0) return 0;
  // The cap keeps a buffer size beyond the int range from turning negative in the cast.
  return CopyText(ItemText(st, st.model->cur), out, static_cast<int>(std::min<WPARAM>(room, 0x7FFFFFFF)));
}

// ---- Items ----
// A change of the items: the list's scroll range follows and the box is drawn again. Answers
// `result`.
LRESULT AfterChange(HWND h, ComboState& st, LRESULT result) {
  if (st.list) ListEnsureVisible(st.list, *st.model, st.font, -1);
  InvalidateRect(h, nullptr, FALSE);
  return result;
}

LRESULT InsertString(HWND h, ComboState& st, int at, const std::string& text) {
  int i = st.model->Insert(at, text);
  return AfterChange(h, st, i < 0 ? CB_ERR : i);
}

LRESULT DeleteString(HWND h, ComboState& st, int at) {
  ListModel& m = *st.model;
  // Noted before Remove, which may change the current index.
  bool wasCur = at == m.cur;
  int left = m.Remove(at);
  if (left < 0) return CB_ERR;
  // Losing the selected item also changes what the field has to show.
  if (wasCur) ShowSelection(h, st);
  return AfterChange(h, st, left);
}

LRESULT ResetContent(HWND h, ComboState& st) {
  st.model->Clear();
  if (st.edit) SetEditText(st, "");
  return AfterChange(h, st, CB_OKAY);
}

LRESULT SetCurSel(HWND h, ComboState& st, int i) {
  ListModel& m = *st.model;
  // An invalid index, including a deliberate -1, clears the selection, and the answer is then
  // CB_ERR although the clearing took effect.
  m.cur = m.Valid(i) ? i : -1;
  ShowSelection(h, st);
  return m.Valid(i) ? i : CB_ERR;
}

LRESULT SelectString(HWND h, ComboState& st, int after, const std::string& text) {
  int i = st.model->Find(after, text, false);
  if (i < 0) return CB_ERR;
  st.model->cur = i;
  ShowSelection(h, st);
  return i;
}

// Hidden by message, the list chooses nothing.
LRESULT ShowDropDown(HWND h, ComboState& st, bool show) {
  if (show) {
    DropList(h, st);
  } else if (st.dropped) {
    // Cleared before the capture is released, as in CloseList, so that the capture change does not
    // send a cancel notification.
    st.dropped = false;
    st.buttonPushed = false;
    if (st.list) {
      if (GetCapture() == st.list) ReleaseCapture();
      ShowWindow(st.list, SW_HIDE);
    }
    InvalidateRect(h, nullptr, FALSE);
    Notify(h, CBN_CLOSEUP);
  }
  return TRUE;
}

LRESULT SetDroppedWidth(HWND h, ComboState& st, WPARAM width) {
  if (static_cast<int>(width) < 0 || width > 32767) return CB_ERR;
  st.droppedWidth = static_cast<int>(width);
  // Answers with the width in effect, which is the box's own when that is larger.
  return SendMessage(h, CB_GETDROPPEDWIDTH, 0, 0);
}

LRESULT DroppedWidth(HWND h, const ComboState& st) {
  RECT wr;
  GetWindowRect(h, &wr);
  return std::max<int>(st.droppedWidth, wr.right - wr.left);
}

// The rectangle is in screen coordinates and uses the full template height below the box, not the
// row count that DropList fits to the items.
LRESULT GetDroppedRect(HWND h, const ComboState& st, RECT* out) {
  if (!out) return CB_ERR;
  RECT wr;
  GetWindowRect(h, &wr);
  *out = RECT{wr.left, wr.top, wr.left + std::max<int>(st.droppedWidth, wr.right - wr.left), wr.bottom + st.listHeight};
  return TRUE;
}

// Item -1 is the selection field.
LRESULT SetItemHeight(HWND h, ComboState& st, int item, int height) {
  if (height <= 0 || height > 255) return CB_ERR;
  if (item == -1) {
    st.fieldHeight = height + 6;
  } else {
    st.model->itemHeight = height;
  }
  Layout(h, st);
  return 0;
}

LRESULT SetEditSel(ComboState& st, LPARAM range) {
  if (!st.edit) return CB_ERR;
  // The sign extension turns a word of 0xFFFF into -1, so a range of 0xFFFF0000 becomes 0 to -1
  // and selects everything.
  SendMessage(st.edit, EM_SETSEL, static_cast<WPARAM>(static_cast<SHORT>(LOWORD(range))),
              static_cast<LPARAM>(static_cast<SHORT>(HIWORD(range))));
  return TRUE;
}

LRESULT SetTopIndex(HWND h, ComboState& st, int i) {
  if (!st.model->Valid(i)) return CB_ERR;
  st.model->top = i;
  return AfterChange(h, st, 0);
}

}  // namespace

LRESULT CALLBACK ComboBoxProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto sp = StateOf(h);
  if (!sp) return DefWindowProc(h, msg, wParam, lParam);
  ComboState& st = *sp;
  ListModel& m = *st.model;
  DWORD style = WindowStyle(h);
  DWORD kind = KindOf(style);
  // Many messages carry an item index here; a WPARAM of all ones becomes -1, meaning no item, the
  // start of a search or the selection field.
  const int index = static_cast<int>(wParam);
  // Copies the caller's string and treats a null pointer as empty text, since std::string must not
  // be built from null.
  auto text = [&](LPARAM l) { return std::string(l ? reinterpret_cast<LPCSTR>(l) : ""); };
  switch (msg) {
    case WM_CREATE: return OnCreate(h, st, style, reinterpret_cast<CREATESTRUCT*>(lParam));
    case WM_DESTROY:
      // The pop-up is not a child, so it is destroyed here; the list of a simple box goes with its
      // parent's children.
      if (st.list && IsWindow(st.list) && kind != CBS_SIMPLE) DestroyWindow(st.list);
      st.list = nullptr;
      return 0;
    case WM_SETFONT: return OnSetFont(h, st, wParam, lParam);
    case WM_GETFONT: return reinterpret_cast<LRESULT>(st.font);
    case WM_SIZE: return OnSize(h, st, kind);
    // While the list is open the box claims every key, otherwise a dialog would take Enter and
    // Escape for its own buttons.
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS | (st.dropped ? DLGC_WANTALLKEYS : 0);
    // Reports the background as done, which avoids flicker; the drop-down kinds fill theirs in
    // Paint.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT:
    case WM_PRINTCLIENT: return PaintMessage(h, msg, wParam, [&](HDC dc) { Paint(h, st, dc); });
    case WM_ENABLE: return OnEnable(h, st, kind, wParam != 0);
    case WM_SETFOCUS: return OnSetFocus(h, st);
    case WM_KILLFOCUS: return OnKillFocus(h, st);
    case WM_COMMAND:
      // The second test matters for a box without an edit: a command with a null lParam would
      // otherwise match the null handle.
      if (reinterpret_cast<HWND>(lParam) == st.edit && st.edit) OnEditCommand(h, st, HIWORD(wParam));
      return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: return OnButtonDown(h, st, kind, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
    case WM_SYSKEYDOWN:
      // WM_SYSKEYDOWN brings keys pressed with Alt, so this is Alt+Down or Alt+Up.
      if (wParam == VK_DOWN || wParam == VK_UP) {
        ToggleList(h, st, true);
        return 0;
      }
      return DefWindowProc(h, msg, wParam, lParam);
    case WM_KEYDOWN: return OnKeyDown(h, st, static_cast<UINT>(wParam)) ? 0 : DefWindowProc(h, msg, wParam, lParam);
    case WM_CHAR: return OnChar(h, st, kind, wParam);
    case WM_SETTEXT: return OnSetText(h, st, text(lParam));
    case WM_GETTEXT: return OnGetText(st, wParam, reinterpret_cast<LPSTR>(lParam));
    case WM_GETTEXTLENGTH:
      if (st.edit) return SendMessage(st.edit, msg, wParam, lParam);
      return static_cast<LRESULT>(ItemText(st, m.cur).size());
    case WM_CUT:
    case WM_COPY:
    case WM_PASTE:
    case WM_CLEAR:
    case WM_UNDO: return st.edit ? SendMessage(st.edit, msg, wParam, lParam) : 0;
    case CB_ADDSTRING: return AfterChange(h, st, m.Add(text(lParam), (style & CBS_SORT) != 0));
    case CB_INSERTSTRING: return InsertString(h, st, index, text(lParam));
    case CB_DELETESTRING: return DeleteString(h, st, index);
    case CB_RESETCONTENT: return ResetContent(h, st);
    case CB_GETCOUNT: return m.Count();
    case CB_GETCURSEL: return m.Valid(m.cur) ? m.cur : CB_ERR;
    case CB_SETCURSEL: return SetCurSel(h, st, index);
    case CB_GETLBTEXT: return m.CopyText(index, reinterpret_cast<char*>(lParam));
    case CB_GETLBTEXTLEN: return m.TextLength(index);
    case CB_FINDSTRING: return m.Find(index, text(lParam), false);
    case CB_FINDSTRINGEXACT: return m.Find(index, text(lParam), true);
    case CB_SELECTSTRING: return SelectString(h, st, index, text(lParam));
    case CB_SETITEMDATA: return m.SetData(index, static_cast<ULONG_PTR>(lParam));
    case CB_GETITEMDATA: return m.Data(index);
    case CB_SHOWDROPDOWN: return ShowDropDown(h, st, wParam != 0);
    case CB_GETDROPPEDSTATE: return st.dropped ? TRUE : FALSE;
    case CB_SETDROPPEDWIDTH: return SetDroppedWidth(h, st, wParam);
    case CB_GETDROPPEDWIDTH: return DroppedWidth(h, st);
    case CB_GETDROPPEDCONTROLRECT: return GetDroppedRect(h, st, reinterpret_cast<RECT*>(lParam));
    case CB_SETITEMHEIGHT: return SetItemHeight(h, st, index, LOWORD(lParam));
    case CB_GETITEMHEIGHT: return index == -1 ? st.fieldHeight - 6 : ItemHeight(st);
    case CB_SETEXTENDEDUI: st.extendedUi = wParam != 0; return CB_OKAY;
    case CB_GETEXTENDEDUI: return st.extendedUi ? TRUE : FALSE;
    // The comma expression sends the limit on and then answers TRUE, whatever the edit field
    // returned.
    case CB_LIMITTEXT: return st.edit ? (SendMessage(st.edit, EM_LIMITTEXT, wParam, 0), TRUE) : CB_ERR;
    case CB_GETEDITSEL: return st.edit ? SendMessage(st.edit, EM_GETSEL, wParam, lParam) : CB_ERR;
    case CB_SETEDITSEL: return SetEditSel(st, lParam);
    case CB_GETTOPINDEX: return m.top;
    case CB_SETTOPINDEX: return SetTopIndex(h, st, index);
    // Only a hint to allocate ahead; the cap keeps a huge count from reserving a huge block, and
    // more items can still be added.
    case CB_INITSTORAGE: m.items.reserve(std::min<size_t>(wParam, 100000)); return m.Count();
    case CB_SETHORIZONTALEXTENT: return 0;
    case CB_GETHORIZONTALEXTENT: return 0;
    default: return DefWindowProc(h, msg, wParam, lParam);
  }
}

}  // namespace user
