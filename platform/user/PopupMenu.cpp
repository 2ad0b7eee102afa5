// Pop-up menus: TrackPopupMenu's windows (class "#32768", made on the calling thread) and its
// modal loop: mouse and keyboard navigation through submenus, owner-drawn items
// (WM_MEASUREITEM / WM_DRAWITEM to the owner), WM_INITMENUPOPUP and WM_MENUSELECT, and the chosen
// command posted as WM_COMMAND or returned.
#include <algorithm>
#include <cctype>

#include "platform/user/Controls.h"
#include "platform/user/Menu.h"
#include "platform/user/Screen.h"

namespace user {

namespace {

constexpr int kFrame = 3;  // the menu window's frame on each side (WS_EX_DLGMODALFRAME)

// State of one open menu window. OpenWindow fills `items` from a snapshot and Layout fills
// `rects`, so later edits of the menu do not alter the rows on show.
struct MenuWindowState : WindowData {
  HMENU menu = nullptr;
  HWND owner = nullptr;
  std::vector<MenuEntry> items;
  // Client coordinates, one for each item under the same index.
  std::vector<RECT> rects;
  // Index of the highlighted item, -1 for none.
  int hot = -1;
};

// Holding the returned pointer keeps the state alive while a caller sends messages that may
// destroy the window.
std::shared_ptr<MenuWindowState> StateOf(HWND h) { return WindowDataOf<MenuWindowState>(h, &Wnd::control); }

// Lives on the stack of one TrackPopupMenuEx call. Handlers do not leave the loop themselves: they
// set `done`, and the loop sees it.
struct Tracker {
  HWND owner = nullptr;
  UINT flags = 0;
  std::vector<HWND> levels;  // the open menu windows, the first one on top of the others' owner
  bool done = false;
  // Set together with `id` when an enabled command is picked; `done` alone means the menu was
  // dismissed.
  bool chosen = false;
  UINT id = 0;
};

// The innermost tracking call of this thread. It lets the window procedure, EndMenu and
// MenuDestroyed reach a loop they are not passed; nested calls save and restore it.
thread_local Tracker* t_tracker = nullptr;

HFONT MenuFont() { return static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)); }

bool Notifies(const Tracker& t) { return !(t.flags & TPM_NONOTIFY); }

// The part after the first tab is the right-aligned shortcut text: "&Open\tCtrl+O" gives "&Open"
// and "Ctrl+O".
void SplitAccel(const std::string& text, std::string* label, std::string* accel) {
  size_t tab = text.find('\t');
  *label = tab == std::string::npos ? text : text.substr(0, tab);
  *accel = tab == std::string::npos ? std::string() : text.substr(tab + 1);
}

// Stacks the items from top to bottom and returns the client size. The common width is known only
// after the last item, so the right edges are filled in at the end.
SIZE Layout(MenuWindowState& ms) {
  TextMeasure tm(MenuFont());
  int width = 0, y = 0;
  ms.rects.clear();
  for (const MenuEntry& e : ms.items) {
    int w = 0, h = 0;
    if (e.type & MF_OWNERDRAW) {
      MEASUREITEMSTRUCT mis{ODT_MENU, 0, e.id, 0, 0, e.data};
      // The owner's handler runs in the middle of the layout, when `rects` is still shorter than
      // `items`. Without an owner the sizes stay 0.
      if (ms.owner) SendMessage(ms.owner, WM_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&mis));
      w = static_cast<int>(mis.itemWidth) + GetSystemMetrics(SM_CXMENUCHECK) - 1;
      h = static_cast<int>(mis.itemHeight);
    } else if (e.IsSeparator()) {
      h = 9;
    } else if ((e.type & MF_BITMAP) && e.bitmap) {
      BITMAP bm{};
      GetObject(e.bitmap, sizeof bm, &bm);
      w = bm.bmWidth + 4;
      h = bm.bmHeight + 2;
    } else {
      std::string label, accel;
      SplitAccel(e.text, &label, &accel);
      // Margins of 20 on both sides, which PaintMenu uses for the tick and the submenu arrow, and
      // a gap of 24 before the shortcut. A label of 50 and a shortcut of 40 give 20 + 50 + 64 + 20
      // = 154.
      w = 20 + tm.Width(StripMnemonic(label)) + (accel.empty() ? 0 : 24 + tm.Width(accel)) + 20;
      h = std::max(tm.Height() + 6, 17);
    }
    // A row is pushed even at height 0, to keep the indexes in step with `items`; a negative
    // height from the owner counts as 0.
    ms.rects.push_back(RECT{0, y, 0, y + std::max(0, h)});
    y += std::max(0, h);
    width = std::max(width, w);
  }
  for (RECT& r : ms.rects) r.right = width;
  return SIZE{width, y};
}

}  // namespace

std::vector<std::pair<MenuEntry, RECT>> MenuWindowItems(HWND menuWindow) {
  std::vector<std::pair<MenuEntry, RECT>> items;
  const std::shared_ptr<MenuWindowState> ms = StateOf(menuWindow);
  if (!ms) return items;
  // Bounded by both sizes because a call made while Layout is measuring finds fewer rectangles
  // than items.
  for (size_t i = 0; i < ms->items.size() && i < ms->rects.size(); ++i) items.emplace_back(ms->items[i], ms->rects[i]);
  return items;
}

namespace {

// PtInRect leaves out the right and bottom edges, so a point on the border of two rows belongs to
// the lower one, and a row of height 0 is never hit.
int ItemAt(const MenuWindowState& ms, POINT client) {
  for (size_t i = 0; i < ms.rects.size(); ++i)
    if (PtInRect(&ms.rects[i], client)) return static_cast<int>(i);
  return -1;
}

void DrawTick(HDC dc, RECT r, COLORREF color, bool radio) {
  int cx = r.left + 10, cy = (r.top + r.bottom) / 2;
  HPEN pen = CreatePen(PS_SOLID, 1, color);
  HGDIOBJ op = SelectObject(dc, pen);
  if (radio) {
    HBRUSH b = CreateSolidBrush(color);
    HGDIOBJ ob = SelectObject(dc, b);
    Ellipse(dc, cx - 3, cy - 3, cx + 3, cy + 3);
    SelectObject(dc, ob);
    DeleteObject(b);
  } else {
    // The same thin tick drawn three times, each one pixel lower, gives a thick stroke.
    for (int k = 0; k < 3; ++k) {
      MoveToEx(dc, cx - 4, cy - 1 + k, nullptr);
      LineTo(dc, cx - 2, cy + 1 + k);
      LineTo(dc, cx + 3, cy - 4 + k);
    }
  }
  // The old pen goes back first: an object must not be deleted while it is selected into a device
  // context.
  SelectObject(dc, op);
  DeleteObject(pen);
}

void PaintMenu(HWND h, HDC dc) {
  auto ms = StateOf(h);
  if (!ms) return;
  HGDIOBJ oldFont = SelectObject(dc, MenuFont());
  SetBkMode(dc, TRANSPARENT);
  for (size_t i = 0; i < ms->items.size() && i < ms->rects.size(); ++i) {
    const MenuEntry& e = ms->items[i];
    RECT r = ms->rects[i];
    bool hot = static_cast<int>(i) == ms->hot;
    if (e.type & MF_OWNERDRAW) {
      if (!ms->owner) continue;
      DRAWITEMSTRUCT dis{};
      dis.CtlType = ODT_MENU;
      dis.itemID = e.id;
      dis.itemAction = ODA_DRAWENTIRE;
      dis.itemState = (hot ? ODS_SELECTED : 0) | ((e.state & MF_GRAYED) ? ODS_GRAYED : 0) |
                      ((e.state & MF_DISABLED) ? ODS_DISABLED : 0) | ((e.state & MF_CHECKED) ? ODS_CHECKED : 0);
      // For menu items this window field carries the menu handle, as Win32 defines it, so the cast
      // is intended.
      dis.hwndItem = reinterpret_cast<HWND>(ms->menu);
      dis.hDC = dc;
      dis.rcItem = r;
      dis.itemData = e.data;
      SendMessage(ms->owner, WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&dis));
      continue;
    }
    FillRect(dc, &r, GetSysColorBrush(hot ? COLOR_HIGHLIGHT : COLOR_MENU));
    if (e.IsSeparator()) {
      RECT line{r.left + 1, (r.top + r.bottom) / 2 - 1, r.right - 1, (r.top + r.bottom) / 2 + 1};
      DrawEdge(dc, &line, EDGE_ETCHED, BF_TOP);
      continue;
    }
    if ((e.type & MF_BITMAP) && e.bitmap) {
      HDC mem = CreateCompatibleDC(dc);
      HGDIOBJ old = SelectObject(mem, e.bitmap);
      // The offsets of 2 and 1 are half of the 4 and 2 that Layout added around the bitmap.
      BitBlt(dc, r.left + 2, r.top + 1, r.right - r.left - 4, r.bottom - r.top - 2, mem, 0, 0, SRCCOPY);
      SelectObject(mem, old);
      DeleteDC(mem);
      continue;
    }
    bool grey = e.IsDisabled();
    COLORREF text = GetSysColor(hot ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT);
    std::string label, accel;
    SplitAccel(e.text, &label, &accel);
    // Keeps clear of the side margins that hold the tick and the arrow. The label is drawn with
    // its '&', which DrawText turns into an underline, while the shortcut uses DT_NOPREFIX to show
    // any '&' as it is.
    RECT t{r.left + 20, r.top, r.right - 20, r.bottom};
    auto drawText = [&](COLORREF c, int dx) {
      SetTextColor(dc, c);
      RECT a = t, b = t;
      OffsetRect(&a, dx, dx);
      OffsetRect(&b, dx, dx);
      DrawText(dc, label.c_str(), static_cast<int>(label.size()), &a, DT_SINGLELINE | DT_VCENTER | DT_LEFT);
      if (!accel.empty())
        DrawText(dc, accel.c_str(), static_cast<int>(accel.size()), &b,
                 DT_SINGLELINE | DT_VCENTER | DT_RIGHT | DT_NOPREFIX);
    };
    // A light copy one pixel down and right, under the grey text, gives the engraved look; on the
    // highlighted row it is left out.
    if (grey && !hot) drawText(GetSysColor(COLOR_BTNHIGHLIGHT), 1);
    drawText(grey ? GetSysColor(COLOR_GRAYTEXT) : text, 0);
    if (e.state & MF_CHECKED)
      DrawTick(dc, r, grey ? GetSysColor(COLOR_GRAYTEXT) : text, (e.type & MFT_RADIOCHECK) != 0);
    if (e.sub)
      DrawArrowGlyph(dc, RECT{r.right - 16, r.top, r.right - 4, r.bottom}, 3,
                     grey ? GetSysColor(COLOR_GRAYTEXT) : text);
  }
  SelectObject(dc, oldFont);
}

// The range check makes -1 harmless, so SetHot may pass "no item" as the old or new index.
void InvalidateItem(HWND h, const MenuWindowState& ms, int i) {
  if (i >= 0 && static_cast<size_t>(i) < ms.rects.size()) InvalidateRect(h, &ms.rects[static_cast<size_t>(i)], TRUE);
}

// Opens a menu window for `menu` with its top-left corner near (x, y); null when it cannot.
HWND OpenWindow(Tracker& t, HMENU menu, int x, int y, UINT align, const RECT* beside) {
  DWORD ex = WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE | WS_EX_DLGMODALFRAME | WS_EX_WINDOWEDGE;
  // Created with no size, because the size follows from the items, which are measured into the
  // state of an existing window.
  HWND w = CreateWindowEx(ex, "#32768", "", WS_POPUP | WS_BORDER | WS_CLIPSIBLINGS, x, y, 0, 0, t.owner, nullptr,
                          nullptr, nullptr);
  if (!w) return nullptr;
  auto ms = StateOf(w);
  if (!ms) {
    DestroyWindow(w);
    return nullptr;
  }
  ms->menu = menu;
  ms->owner = t.owner;
  ms->items = SnapshotMenu(menu).items;
  SIZE c = Layout(*ms);
  int cx = c.cx + 2 * kFrame, cy = c.cy + 2 * kFrame;
  // The frame is already counted in cx and cy: with cx = 80 and x = 200, centring gives 160.
  if (align & TPM_CENTERALIGN)
    x -= cx / 2;
  else if (align & TPM_RIGHTALIGN)
    x -= cx;
  if (align & TPM_VCENTERALIGN)
    y -= cy / 2;
  else if (align & TPM_BOTTOMALIGN)
    y -= cy;
  SIZE screen = GetScreen().Size();
  // A submenu that does not fit flips to the left of its parent, overlapping it by one frame: with
  // parent left 600 and cx 150 it goes to 453. A first-level menu is pushed back to the screen
  // edge.
  if (x + cx > screen.cx) x = beside ? beside->left - cx + kFrame : screen.cx - cx;
  // A first-level menu flips above its point if there is room: at y = 550 with cy = 100 on a 600
  // high screen it opens at 450. Otherwise it rests on the bottom edge, as a submenu does.
  if (y + cy > screen.cy) y = beside ? screen.cy - cy : (y - cy >= 0 ? y - cy : screen.cy - cy);
  // Applied last, so a menu larger than the screen shows its top-left part.
  x = std::max(0, x);
  y = std::max(0, y);
  SetWindowPos(w, HWND_TOPMOST, x, y, cx, cy, SWP_SHOWWINDOW | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  // Paints at once instead of waiting for the loop to reach WM_PAINT.
  UpdateWindow(w);
  return w;
}

void SendMenuSelect(Tracker& t, HWND level, int item, bool mouse) {
  if (!Notifies(t)) return;
  auto ms = StateOf(level);
  if (!ms || item < 0 || static_cast<size_t>(item) >= ms->items.size()) return;
  const MenuEntry& e = ms->items[static_cast<size_t>(item)];
  UINT flags = MF_HILITE | (e.sub ? MF_POPUP : 0) | (e.state & (MF_GRAYED | MF_DISABLED | MF_CHECKED)) |
               (e.type & (MF_OWNERDRAW | MF_SEPARATOR)) | (mouse ? MF_MOUSESELECT : 0);
  // An item with a submenu is named by its position, a plain command by its identifier; MF_POPUP
  // tells the owner which one it got.
  SendMessage(t.owner, WM_MENUSELECT, MAKEWPARAM(e.sub ? static_cast<UINT>(item) : e.id, flags),
              reinterpret_cast<LPARAM>(ms->menu));
}

// `keep` is the index of the last level that stays, so 0 leaves the first menu. Goes from the
// deepest up and takes each window off the list before destroying it, so messages sent meanwhile
// no longer find it among the open levels.
void CloseAbove(Tracker& t, size_t keep) {
  while (t.levels.size() > keep + 1) {
    HWND w = t.levels.back();
    t.levels.pop_back();
    if (IsWindow(w)) DestroyWindow(w);
  }
}

void SetHot(Tracker& t, size_t level, int item, bool mouse) {
  if (level >= t.levels.size()) return;
  HWND w = t.levels[level];
  auto ms = StateOf(w);
  // Moving within the same item ends here, which keeps its submenu open and spares the owner
  // repeated WM_MENUSELECT messages.
  if (!ms || ms->hot == item) return;
  InvalidateItem(w, *ms, ms->hot);
  ms->hot = item;
  InvalidateItem(w, *ms, item);
  // Deeper levels belonged to the item that was highlighted before.
  CloseAbove(t, level);
  SendMenuSelect(t, w, item, mouse);
}

// Disabled items can be highlighted too; Choose and OpenSub refuse them later.
bool Selectable(const MenuEntry& e) { return !e.IsSeparator(); }

// Opens the submenu of the hot item of `level`; `selectFirst` highlights its first item.
bool OpenSub(Tracker& t, size_t level, bool selectFirst) {
  if (level >= t.levels.size()) return false;
  HWND w = t.levels[level];
  auto ms = StateOf(w);
  if (!ms || ms->hot < 0 || static_cast<size_t>(ms->hot) >= ms->items.size()) return false;
  const MenuEntry& e = ms->items[static_cast<size_t>(ms->hot)];
  if (!e.sub || e.IsDisabled() || !IsMenu(e.sub)) return false;
  if (t.levels.size() > level + 1) {
    auto next = StateOf(t.levels[level + 1]);
    if (next && next->menu == e.sub) return true;  // already open
    CloseAbove(t, level);
  }
  // Taken before the message below, so a handler that moves the highlight does not change which
  // submenu is opened.
  HMENU sub = e.sub;
  int index = ms->hot;
  if (Notifies(t)) SendMessage(t.owner, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(sub), MAKELPARAM(index, FALSE));
  // The owner's handler may have ended the tracking or closed this level.
  if (t.done || level >= t.levels.size()) return false;
  RECT wr;
  GetWindowRect(w, &wr);
  RECT item = ms->rects[static_cast<size_t>(index)];
  // The child's own frame lies above its first row, so that row lines up with the parent item:
  // with wr.top 100 and item.top 40 the window starts at 140, and both rows at 143. Horizontally
  // the two frames overlap.
  HWND child = OpenWindow(t, sub, wr.right - kFrame, wr.top + kFrame + item.top - kFrame, 0, &wr);
  if (!child) return false;
  t.levels.push_back(child);
  if (selectFirst) {
    auto cs = StateOf(child);
    for (size_t i = 0; cs && i < cs->items.size(); ++i)
      if (Selectable(cs->items[i])) {
        SetHot(t, t.levels.size() - 1, static_cast<int>(i), false);
        break;
      }
  }
  return true;
}

// Picking a disabled item also closes the menus, but leaves `chosen` false, so no command results.
void Choose(Tracker& t, const MenuEntry& e) {
  if (e.IsDisabled()) {
    t.done = true;
    return;
  }
  t.done = true;
  t.chosen = true;
  t.id = e.id;
}

// The deepest open level whose window holds the screen point; -1 when none does.
int LevelAt(const Tracker& t, POINT screen) {
  // Submenus overlap their parents, so the later window must win. The test before the decrement
  // lets the unsigned index stop after 0.
  for (size_t k = t.levels.size(); k-- > 0;) {
    RECT wr;
    if (GetWindowRect(t.levels[k], &wr) && PtInRect(&wr, screen)) return static_cast<int>(k);
  }
  return -1;
}

int ItemAtScreen(HWND w, POINT screen) {
  auto ms = StateOf(w);
  if (!ms) return -1;
  POINT c = screen;
  ScreenToClient(w, &c);
  return ItemAt(*ms, c);
}

void MouseMove(Tracker& t, POINT screen) {
  int level = LevelAt(t, screen);
  if (level < 0) return;
  int item = ItemAtScreen(t.levels[static_cast<size_t>(level)], screen);
  auto ms = StateOf(t.levels[static_cast<size_t>(level)]);
  if (!ms) return;
  if (item >= 0 && !Selectable(ms->items[static_cast<size_t>(item)])) item = -1;
  // Over a separator or the frame the highlight and any open submenu stay as they are.
  if (item < 0) return;
  SetHot(t, static_cast<size_t>(level), item, true);
  // Opens without delay. While that submenu is already open, OpenSub returns early, so further
  // movement does not rebuild it.
  if (ms->items[static_cast<size_t>(item)].sub) OpenSub(t, static_cast<size_t>(level), false);
}

void ButtonUp(Tracker& t, POINT screen) {
  int level = LevelAt(t, screen);
  if (level < 0) return;
  auto ms = StateOf(t.levels[static_cast<size_t>(level)]);
  int item = ItemAtScreen(t.levels[static_cast<size_t>(level)], screen);
  if (!ms || item < 0) return;
  const MenuEntry& e = ms->items[static_cast<size_t>(item)];
  // A release on a separator or on an item with a submenu leaves the menus open.
  if (!Selectable(e) || e.sub) return;
  Choose(t, e);
}

// Moves the highlight in the deepest menu, skipping separators and wrapping round. `levels` must
// not be empty, which the modal loop checks before it handles a message.
void Step(Tracker& t, int dir) {
  size_t level = t.levels.size() - 1;
  auto ms = StateOf(t.levels[level]);
  if (!ms || ms->items.empty()) return;
  int n = static_cast<int>(ms->items.size());
  int i = ms->hot;
  for (int k = 0; k < n; ++k) {
    // With 5 items, going down from 4 gives 0 and going up from 0 gives 4; adding n keeps the
    // remainder from turning negative. The loop tries n items at most, so a menu of separators
    // alone ends it.
    i = i < 0 ? (dir > 0 ? 0 : n - 1) : (i + dir + n) % n;
    if (Selectable(ms->items[static_cast<size_t>(i)])) {
      SetHot(t, level, i, false);
      return;
    }
  }
}

void Key(Tracker& t, UINT vk) {
  size_t level = t.levels.size() - 1;
  auto ms = StateOf(t.levels[level]);
  if (!ms) return;
  const MenuEntry* hot = (ms->hot >= 0 && static_cast<size_t>(ms->hot) < ms->items.size())
                             ? &ms->items[static_cast<size_t>(ms->hot)]
                             : nullptr;
  switch (vk) {
    case VK_DOWN: Step(t, 1); break;
    case VK_UP: Step(t, -1); break;
    case VK_HOME:
    case VK_END:
      // Resetting `hot` makes Step start from the first or last item. The old row is invalidated
      // by hand because SetHot will see -1 as the previous item.
      InvalidateItem(t.levels[level], *ms, ms->hot);
      ms->hot = -1;
      Step(t, vk == VK_HOME ? 1 : -1);
      break;
    case VK_RIGHT:
      if (hot && hot->sub) OpenSub(t, level, true);
      break;
    case VK_LEFT:
      // size() - 2 is the index of the parent: with three levels open, keep is 1 and two remain.
      if (t.levels.size() > 1) CloseAbove(t, t.levels.size() - 2);
      break;
    case VK_ESCAPE:
      if (t.levels.size() > 1)
        CloseAbove(t, t.levels.size() - 2);
      else
        t.done = true;
      break;
    case VK_RETURN:
      // Enter with nothing highlighted closes the menus without a choice.
      if (!hot) {
        t.done = true;
      } else if (hot->sub) {
        OpenSub(t, level, true);
      } else {
        Choose(t, *hot);
      }
      break;
    case VK_MENU:
    case VK_F10: t.done = true; break;
    default: break;
  }
}

void Mnemonic(Tracker& t, char c) {
  size_t level = t.levels.size() - 1;
  auto ms = StateOf(t.levels[level]);
  if (!ms) return;
  std::vector<int> matches;
  for (size_t i = 0; i < ms->items.size(); ++i) {
    const MenuEntry& e = ms->items[i];
    if (e.IsSeparator() || (e.type & (MF_OWNERDRAW | MF_BITMAP))) continue;
    // Stays 0 when the text sets no mnemonic, and such items are skipped.
    char m = 0;
    StripMnemonic(e.text, &m);
    if (m && m == c) matches.push_back(static_cast<int>(i));
  }
  if (matches.empty()) {
    MessageBeep(0);
    return;
  }
  if (matches.size() > 1) {  // several items share the letter: the next of them is highlighted
    // `matches` is in ascending order, so this finds the first match after the highlight: for 1,
    // 4, 6 a highlight of 4 moves to 6, and one of 6 wraps to 1. With no highlight, -1 leads to
    // the first.
    auto it = std::upper_bound(matches.begin(), matches.end(), ms->hot);
    SetHot(t, level, it == matches.end() ? matches.front() : *it, false);
    return;
  }
  SetHot(t, level, matches.front(), false);
  const MenuEntry& e = ms->items[static_cast<size_t>(matches.front())];
  if (e.sub)
    OpenSub(t, level, true);
  else
    Choose(t, e);
}

bool IsOurWindow(const Tracker& t, HWND h) { return std::find(t.levels.begin(), t.levels.end(), h) != t.levels.end(); }

}  // namespace

// Ends the tracking when a menu on show is destroyed.
void MenuDestroyed(HMENU menu) {
  Tracker* t = t_tracker;
  if (!t || t->done) return;
  for (HWND w : t->levels)
    if (auto ms = StateOf(w); ms && ms->menu == menu) {
      t->done = true;
      // GetMessage may be blocking, and setting `done` does not wake it; the empty message does.
      if (!t->levels.empty()) PostMessage(t->levels.front(), WM_NULL, 0, 0);
      return;
    }
}

LRESULT CALLBACK MenuWindowProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    // Clicking a menu must not take activation from the owner's window.
    case WM_MOUSEACTIVATE: return MA_NOACTIVATE;
    case WM_ERASEBKGND: {
      RECT rc;
      GetClientRect(h, &rc);
      FillRect(reinterpret_cast<HDC>(wParam), &rc, GetSysColorBrush(COLOR_MENU));
      return 1;
    }
    case WM_PAINT:
    case WM_PRINTCLIENT: return PaintMessage(h, msg, wParam, [&](HDC dc) { PaintMenu(h, dc); });
    case WM_CANCELMODE:
      if (Tracker* t = t_tracker; t && IsOurWindow(*t, h)) t->done = true;
      return 0;
    case WM_CAPTURECHANGED:
      // Only the first menu holds the capture. Losing it to a foreign window ends the tracking;
      // passing it to another of the menus does not. `done` is tested so that the release during
      // clean-up is ignored.
      if (Tracker* t = t_tracker; t && !t->done && !t->levels.empty() && t->levels.front() == h &&
                                  !IsOurWindow(*t, reinterpret_cast<HWND>(lParam)))
        t->done = true;
      return 0;
    default: return DefWindowProc(h, msg, wParam, lParam);
  }
}

}  // namespace user

using namespace user;

BOOL TrackPopupMenuEx(HMENU menu, UINT flags, int x, int y, HWND owner, LPTPMPARAMS) {
  if (!IsMenu(menu) || !IsWindow(owner)) return FALSE;
  // A second menu on the same thread needs TPM_RECURSE.
  if (t_tracker && !(flags & TPM_RECURSE)) return FALSE;
  Tracker t;
  t.owner = owner;
  t.flags = flags;
  Tracker* outer = t_tracker;
  t_tracker = &t;
  if (Notifies(t)) {
    SendMessage(owner, WM_ENTERMENULOOP, TRUE, 0);
    SendMessage(owner, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu), MAKELPARAM(0, FALSE));
  }
  // The owner has just handled two messages and may have destroyed the menu or itself, so both are
  // checked again.
  HWND first = (IsMenu(menu) && IsWindow(owner)) ? OpenWindow(t, menu, x, y, flags, nullptr) : nullptr;
  if (!first) {
    t_tracker = outer;
    // Balances WM_ENTERMENULOOP, which has already been sent.
    if (Notifies(t) && IsWindow(owner)) SendMessage(owner, WM_EXITMENULOOP, TRUE, 0);
    return FALSE;
  }
  t.levels.push_back(first);
  // With the capture here, mouse input beyond the menu windows still comes to this loop, which is
  // how a press outside is noticed.
  SetCapture(first);
  bool rightChooses = (flags & TPM_RIGHTBUTTON) != 0;
  MSG msg;
  while (!t.done) {
    BOOL got = GetMessage(&msg, nullptr, 0, 0);
    if (got <= 0) {
      // This loop has taken WM_QUIT from the queue; it is posted again with its exit code so the
      // caller's loop ends too.
      if (got == 0) PostQuitMessage(static_cast<int>(msg.wParam));
      break;
    }
    // Other windows' messages can run inside GetMessage, so the windows are checked each time.
    // Key, Mnemonic and Step rely on `levels` not being empty.
    if (!IsWindow(owner) || t.levels.empty() || !IsWindow(t.levels.front())) break;
    // A message that arrives once tracking is over is dropped, among them the WM_NULL used for
    // waking.
    if (t.done) break;
    switch (msg.message) {
      case WM_MOUSEMOVE:
      case WM_NCMOUSEMOVE: MouseMove(t, msg.pt); break;
      case WM_LBUTTONDOWN:
      case WM_RBUTTONDOWN:
      case WM_MBUTTONDOWN:
      case WM_LBUTTONDBLCLK:
      case WM_RBUTTONDBLCLK:
      case WM_NCLBUTTONDOWN:
      case WM_NCRBUTTONDOWN:
        if (LevelAt(t, msg.pt) < 0)
          t.done = true;  // a press outside the menus closes them
        else
          MouseMove(t, msg.pt);
        break;
      case WM_LBUTTONUP:
      case WM_NCLBUTTONUP: ButtonUp(t, msg.pt); break;
      case WM_RBUTTONUP:
      case WM_NCRBUTTONUP:
        if (rightChooses) ButtonUp(t, msg.pt);
        break;
      case WM_KEYDOWN:
      case WM_SYSKEYDOWN: Key(t, static_cast<UINT>(msg.wParam)); break;
      case WM_CHAR:
      case WM_SYSCHAR:
        if (msg.wParam > ' ') Mnemonic(t, static_cast<char>(std::tolower(static_cast<unsigned char>(msg.wParam))));
        break;
      // Swallowed, so no window reacts to them while a menu is open.
      case WM_KEYUP:
      case WM_SYSKEYUP:
      case WM_MOUSEWHEEL:
      case WM_MBUTTONUP:
      case WM_MBUTTONDBLCLK: break;
      // Painting, timers and the rest go on as usual, so the program stays alive behind the menu.
      default:
        TranslateMessage(&msg);
        DispatchMessage(&msg);
        break;
    }
  }
  // Also covers leaving by `break`: with it set, the WM_CAPTURECHANGED caused below has no effect.
  t.done = true;
  HWND top = t.levels.empty() ? nullptr : t.levels.front();
  CloseAbove(t, 0);
  t.levels.clear();
  if (top && GetCapture() == top) ReleaseCapture();
  if (top && IsWindow(top)) DestroyWindow(top);
  // Restored before the owner is told, so its handlers no longer see this tracking as running.
  t_tracker = outer;
  if (Notifies(t) && IsWindow(owner)) {
    // Flags of 0xFFFF with a null menu are the Win32 sign that the menu has closed.
    SendMessage(owner, WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0);
    SendMessage(owner, WM_EXITMENULOOP, TRUE, 0);
  }
  if (flags & TPM_RETURNCMD) return t.chosen ? static_cast<BOOL>(t.id) : 0;
  // Posted, so the command runs after this function has returned. TRUE says that the menu was
  // shown, not that something was chosen.
  if (t.chosen && IsWindow(owner)) PostMessage(owner, WM_COMMAND, MAKEWPARAM(t.id, 0), 0);
  return TRUE;
}

BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int, HWND owner, const RECT*) {
  return TrackPopupMenuEx(menu, flags, x, y, owner, nullptr);
}

BOOL EndMenu() {
  Tracker* t = t_tracker;
  if (!t) return FALSE;
  t->done = true;
  // `levels` is still empty if this is called from the first WM_INITMENUPOPUP; then no wake-up is
  // needed, as the loop tests `done` before waiting.
  if (!t->levels.empty()) PostMessage(t->levels.front(), WM_NULL, 0, 0);
  return TRUE;
}
