// Window classes, creation and destruction, the window tree, window longs and text.
#include <algorithm>
#include <cstring>

#include <unistd.h>

#include "platform/user/Internal.h"
#include "platform/user/Screen.h"

namespace user {

namespace {

// Keeps the windowing state behind a Win32-style API: registered classes, window records, the
// parent and owner tree, window longs, text and state flags. CreateWindowEx makes a record in the
// desktop tree, then sends creation messages that can still refuse it; DestroyWindow takes the
// tree down in two passes, WM_DESTROY first and WM_NCDESTROY with freeing second. Records are
// shared state read under LockState, and messages and enumeration callbacks here run after this
// code's own lock scope has ended. Since a handler may destroy the window meanwhile, code that
// needs the record afterwards looks the handle up again instead of keeping the Wnd pointer.
std::shared_ptr<WndClass> ClassFrom(const WNDCLASSEX& wc) {
  auto c = std::make_shared<WndClass>();
  c->name = wc.lpszClassName;
  c->style = wc.style;
  c->proc = wc.lpfnWndProc;
  // Clamped to 0..4096, so a negative count becomes 0 and the later cast to size_t cannot turn it
  // into a huge allocation.
  c->clsExtra = std::clamp(wc.cbClsExtra, 0, 4096);
  c->wndExtra = std::clamp(wc.cbWndExtra, 0, 4096);
  c->instance = wc.hInstance;
  c->icon = wc.hIcon;
  c->iconSmall = wc.hIconSm;
  c->cursor = wc.hCursor;
  c->background = wc.hbrBackground;
  c->menuName = wc.lpszMenuName;
  c->extra.assign(static_cast<size_t>(c->clsExtra), 0);
  return c;
}

// Top-level windows that `hwnd` owns, in z-order.
std::vector<HWND> OwnedWindows(HWND hwnd) {
  // The caller holds the state lock. Owned windows are siblings of their owner below the desktop,
  // not its children, so they are found by scanning the desktop's list.
  std::vector<HWND> out;
  for (HWND h : Desktop()->children) {
    Wnd* w = Find(h);
    if (w && w->owner == hwnd) out.push_back(h);
  }
  return out;
}

// Collects the tree below w, without w itself, parents before their children: with children A and
// B, and A1 inside A, the result is A, A1, B. It reads the records through Find, so the lock must
// be held and the slots not yet freed.
void Descendants(Wnd* w, std::vector<HWND>& out) {
  for (HWND c : w->children) {
    out.push_back(c);
    if (Wnd* cw = Find(c)) Descendants(cw, out);
  }
}

// Clears every reference of the system state to a window that goes away (lock held).
void ForgetWindowLocked(HWND hwnd) {
  State& s = S();
  if (s.active == hwnd) s.active = nullptr;
  if (s.focus == hwnd) s.focus = nullptr;
  if (s.capture == hwnd) s.capture = nullptr;
  if (s.moveSize.hwnd == hwnd) s.moveSize = MoveSizeState{};
  if (s.tracking.hwnd == hwnd) s.tracking = MouseTracking{};
  // Only the valid flag is cleared, which is enough to stop the next click from pairing with one
  // on the lost window.
  if (s.lastClick.hwnd == hwnd) s.lastClick.valid = false;
  for (HWND h : Desktop()->children)
    if (Wnd* o = Find(h); o && o->owner == hwnd) o->owner = nullptr;
}

// The last step of destruction: the slot is freed and the handle becomes invalid.
void FreeWindow(HWND hwnd) {
  // What is needed after the lock is released is copied out of the record first: the queue, the
  // surface flag, the screen area and the menu.
  std::shared_ptr<ThreadQueue> q;
  bool topLevel = false;
  RECT was{};
  HMENU systemMenu;
  {
    auto l = LockState();
    Wnd* w = Find(hwnd);
    if (!w) return;
    systemMenu = w->systemMenu;
    // Taken out of the record, so that the menu has one holder left, the local variable, which
    // destroys it below.
    w->systemMenu = nullptr;
    q = w->queue;
    topLevel = IsTopLevel(w) && w->surfaceMade;
    was = w->rect;
    // Detached before the slot is freed, so that no walk over the parent's children meets a handle
    // without a record.
    DetachFromParent(w);
    ForgetWindowLocked(hwnd);
    // Children still listed here outlive the parent's record; without this their parent field
    // would name a freed window.
    for (HWND c : w->children)
      if (Wnd* cw = Find(c)) cw->parent = nullptr;
  }
  if (q) PurgeWindow(*q, hwnd);
  if (topLevel) GetScreen().Destroy(hwnd);
  {
    auto l = LockState();
    // The slot goes only after the queue and the surface are done with the handle. The record
    // found above must not be used past this point.
    FreeWindowSlot(hwnd);
  }
  if (systemMenu) DestroyMenu(systemMenu);
  // Composed last, when the window has left both the tree and the screen, so that what lay beneath
  // it appears in its old area.
  if (topLevel) ComposeScreen(was);
}

// Parents hear WM_DESTROY before their children, and nothing is freed in this pass, so handlers
// can still reach the child windows.
void SendDestroyTree(HWND hwnd) {
  std::vector<HWND> children;
  {
    auto l = LockState();
    Wnd* w = Find(hwnd);
    if (!w) return;
    // Set before the message goes out: a handler that calls DestroyWindow on this window again
    // gets TRUE at once instead of starting a second round.
    w->destroying = true;
    // A copy, because handlers may change the real list. A child that is gone by its turn is
    // skipped by the lookup at the top.
    children = w->children;
  }
  SendMessage(hwnd, WM_DESTROY, 0, 0);
  for (HWND c : children) SendDestroyTree(c);
}

// The second pass runs the other way, children before parents, so a window gets WM_NCDESTROY after
// the children listed here are freed. Its own record lasts until that message returns.
void NcDestroyTree(HWND hwnd) {
  std::vector<HWND> children;
  {
    auto l = LockState();
    Wnd* w = Find(hwnd);
    if (!w) return;
    children = w->children;
  }
  for (HWND c : children) NcDestroyTree(c);
  SendMessage(hwnd, WM_NCDESTROY, 0, 0);
  FreeWindow(hwnd);
}

// The first position of a window that asks for CW_USEDEFAULT: cascaded from the top-left.
POINT DefaultPosition() {
  // The counter needs no lock of its own, because the only path here is through MakeWindowRecord,
  // which holds the state lock.
  static int n = 0;
  // Eight steps of 26 pixels, then from the start again: the third call has n = 2 and gives 92,
  // 92, the eighth gives 222, 222 and the ninth is back at 40, 40.
  int step = (n++ % 8) * 26;
  return POINT{40 + step, 40 + step};
}

// Minimised wins when both bits are set. The bits come from the caller's style, since the record
// is made without them.
int ShowCommandFor(DWORD style) {
  if (style & WS_MINIMIZE) return SW_SHOWMINIMIZED;
  if (style & WS_MAXIMIZE) return SW_SHOWMAXIMIZED;
  return SW_SHOW;
}

}  // namespace

// Drops a window and its descendants without sending them any destroy message from here.
// CreateWindowEx uses it when a hook or WM_NCCREATE refuses the window.
void ReleaseWindowSilently(HWND hwnd) {
  std::vector<HWND> all;
  std::vector<HWND> surfaces;
  std::vector<RECT> areas;
  {
    auto l = LockState();
    Wnd* w = Find(hwnd);
    if (!w) return;
    all.push_back(hwnd);
    // Gathered before anything is detached or freed, because the walk needs the records of the
    // whole subtree.
    Descendants(w, all);
    DetachFromParent(w);
    for (HWND h : all) {
      Wnd* x = Find(h);
      if (!x) continue;
      if (x->surfaceMade) {
        surfaces.push_back(h);
        areas.push_back(x->rect);
      }
      ForgetWindowLocked(h);
      if (x->queue) PurgeWindow(*x->queue, h);
    }
    // A separate loop, so that no slot is freed while the loop above still looks up records and
    // clears references.
    for (HWND h : all) FreeWindowSlot(h);
  }
  // Surfaces and screen areas were noted under the lock, because the records that held them are
  // gone by now.
  for (HWND h : surfaces) GetScreen().Destroy(h);
  for (const RECT& r : areas) ComposeScreen(r);
}

namespace {

// ---- The steps of CreateWindowEx ---------------------------------------------------------------

// CW_USEDEFAULT gives an overlapped window a cascaded place and three quarters of the screen, and
// any other window the origin and no size.
void ResolveDefaultPlace(CREATESTRUCT& cs, bool overlapped, SIZE screen) {
  if (overlapped) {
    // Only x is tested; y is replaced along with it, whatever the caller gave. Width and height
    // work the same way: on a 1920 by 1080 screen a default width yields 1440 by 810.
    if (cs.x == CW_USEDEFAULT) {
      POINT d = DefaultPosition();
      cs.x = d.x;
      cs.y = d.y;
    }
    if (cs.cx == CW_USEDEFAULT) {
      cs.cx = screen.cx * 3 / 4;
      cs.cy = screen.cy * 3 / 4;
    }
  }
  // Overlapped windows have had these values replaced above, so these two lines act on children
  // and pop-ups only.
  if (cs.x == CW_USEDEFAULT) cs.x = cs.y = 0;
  if (cs.cx == CW_USEDEFAULT) cs.cx = cs.cy = 0;
  // A negative size becomes 0, which keeps right and bottom of the window's rectangle from falling
  // before left and top.
  cs.cx = std::max(cs.cx, 0);
  cs.cy = std::max(cs.cy, 0);
}

// Makes the window's record and puts it in the tree: a child below its siblings (creation order is
// tab order), a top-level window on top, owned by the top-level window of `cs.hwndParent`. Null
// when the class is unknown or the parent gone.
HWND MakeWindowRecord(CREATESTRUCT& cs, DWORD style, SIZE screen) {
  auto q = CurrentQueue();
  bool child = (style & WS_CHILD) != 0;
  auto l = LockState();
  auto cls = FindClass(cs.lpszClass);
  if (!cls) return nullptr;
  Wnd* p;
  Wnd* owner = nullptr;
  if (child) {
    // A child cannot exist without a live parent, while a top-level window may have no hwndParent
    // at all. One that is given but not alive fails in both cases.
    p = FindAlive(cs.hwndParent);
    if (!p) return nullptr;
  } else {
    p = Desktop();
    if (cs.hwndParent) {
      Wnd* o = FindAlive(cs.hwndParent);
      if (!o) return nullptr;
      owner = TopLevelOf(o);
    }
  }
  // Writes the resolved numbers back into cs, so WM_NCCREATE and WM_CREATE later show the window
  // its real place instead of CW_USEDEFAULT.
  ResolveDefaultPlace(cs, !child && !(style & WS_POPUP), screen);
  Wnd* w = NewWindowSlot();
  if (!w) return nullptr;
  w->cls = cls;
  w->queue = q;
  w->threadId = q->threadId;
  // The procedure is copied from the class, so a window can be subclassed alone, and a later
  // change to the class does not reach windows that already exist.
  w->proc = cls->proc;
  // A new window starts hidden and in its normal state. CreateWindowEx reads these three bits from
  // its own copy of the style and applies them through ShowWindow at the end.
  w->style = style & ~(WS_VISIBLE | WS_MINIMIZE | WS_MAXIMIZE);
  w->exStyle = cs.dwExStyle;
  // For a child the menu argument carries the control id, which GetDlgItem searches for; other
  // windows get id 0.
  w->id = child ? reinterpret_cast<LONG_PTR>(cs.hMenu) : 0;
  w->instance = cs.hInstance;
  w->extra.assign(static_cast<size_t>(cls->wndExtra), 0);
  w->parent = p->self;
  w->owner = owner ? owner->self : nullptr;
  // The windows a topmost window owns are topmost too.
  if (owner && (owner->exStyle & WS_EX_TOPMOST)) w->exStyle |= WS_EX_TOPMOST;
  w->rect = RECT{cs.x, cs.y, cs.x + cs.cx, cs.y + cs.cy};
  // The client area is relative to the window's own corner. It covers the whole window until
  // WM_NCCALCSIZE gives the real one.
  w->client = RECT{0, 0, cs.cx, cs.cy};
  w->normalRect = w->rect;
  InsertChild(p, w->self, child ? HWND_BOTTOM : HWND_TOP);
  return w->self;
}

// Offers the window the defaults for its size limits: a 1920 by 1080 screen gives a largest size
// of 1920 by 1080 and a largest tracking size of 1928 by 1088.
void AskMinMaxInfo(HWND hwnd, SIZE screen) {
  MINMAXINFO mmi{};
  mmi.ptMaxSize = POINT{screen.cx, screen.cy};
  mmi.ptMaxTrackSize = POINT{screen.cx + 8, screen.cy + 8};
  mmi.ptMinTrackSize = POINT{GetSystemMetrics(SM_CXMINTRACK), GetSystemMetrics(SM_CYMINTRACK)};
  SendMessage(hwnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mmi));
}

// The client area the window's WM_NCCALCSIZE leaves; false when the window went meanwhile.
bool CalcClientArea(HWND hwnd) {
  RECT r;
  {
    auto l = LockState();
    Wnd* w = Find(hwnd);
    if (!w) return false;
    r = w->rect;
  }
  // With wParam FALSE the message carries a single rectangle: the window's rectangle goes in and
  // the client area comes back in the same coordinates.
  SendMessage(hwnd, WM_NCCALCSIZE, FALSE, reinterpret_cast<LPARAM>(&r));
  auto l = LockState();
  Wnd* w = Find(hwnd);
  if (!w) return false;
  // Made relative to the window's corner: a window at 100, 100 to 500, 400 whose procedure leaves
  // 108, 130 to 492, 392 stores 8, 30 to 392, 292. The next lines turn an inverted result into an
  // empty one.
  RECT c = RectOffset(r, -w->rect.left, -w->rect.top);
  c.right = std::max(c.right, c.left);
  c.bottom = std::max(c.bottom, c.top);
  w->client = c;
  return true;
}

// After WM_CREATE: the window is created and hears its first WM_SIZE and WM_MOVE; false when it
// went meanwhile.
bool AnnounceCreated(HWND hwnd) {
  POINT origin;
  SIZE clientSize;
  {
    auto l = LockState();
    Wnd* w = FindAlive(hwnd);
    if (!w) return false;
    w->created = true;
    // The place and size of the client area, not of the window: a window at 100, 100 with a client
    // area starting at 8, 30 reports 108, 130 in WM_MOVE.
    origin = POINT{w->rect.left + w->client.left, w->rect.top + w->client.top};
    clientSize = SIZE{w->client.right - w->client.left, w->client.bottom - w->client.top};
  }
  SendMessage(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(clientSize.cx, clientSize.cy));
  SendMessage(hwnd, WM_MOVE, 0, MAKELPARAM(origin.x, origin.y));
  return IsWindow(hwnd) != 0;
}

}  // namespace

}  // namespace user

using namespace user;

// ---- Classes ---------------------------------------------------------------------------------

ATOM RegisterClassEx(const WNDCLASSEX* wc) {
  // Classes are registered by name only. IS_INTRESOURCE is tested before the name is read, because
  // such a value is a number in a pointer and must not be dereferenced.
  if (!wc || !wc->lpszClassName || IS_INTRESOURCE(wc->lpszClassName) || !*wc->lpszClassName) return 0;
  auto l = LockState();
  if (FindClass(wc->lpszClassName)) return 0;
  auto c = ClassFrom(*wc);
  auto& classes = S().classes;
  // The lowest number from 0xC000 up that no listed class holds: with 0xC000 and 0xC002 taken, the
  // new class gets 0xC001. The atom of an unregistered class can therefore come back for another
  // one.
  ATOM atom = 0xC000;
  while (std::any_of(classes.begin(), classes.end(), [&](const auto& x) { return x->atom == atom; })) ++atom;
  c->atom = atom;
  classes.push_back(c);
  return atom;
}

ATOM RegisterClass(const WNDCLASS* wc) {
  if (!wc) return 0;
  // The values are positional and must follow the field order of WNDCLASSEX: the structure size
  // leads and the small icon, which WNDCLASS lacks, ends the list as null.
  WNDCLASSEX ex{sizeof(WNDCLASSEX), wc->style,   wc->lpfnWndProc,   wc->cbClsExtra,   wc->cbWndExtra,    wc->hInstance,
                wc->hIcon,          wc->hCursor, wc->hbrBackground, wc->lpszMenuName, wc->lpszClassName, nullptr};
  return RegisterClassEx(&ex);
}

// Refuses system classes and classes that still have a window in any slot, including one that is
// being destroyed but not yet freed.
BOOL UnregisterClass(LPCSTR className, HINSTANCE) {
  auto l = LockState();
  auto c = FindClass(className);
  if (!c || c->system) return FALSE;
  for (auto& w : S().slots)
    if (w && w->cls == c) return FALSE;  // still in use
  auto& classes = S().classes;
  classes.erase(std::remove(classes.begin(), classes.end(), c), classes.end());
  return TRUE;
}

BOOL GetClassInfoEx(HINSTANCE, LPCSTR className, WNDCLASSEX* out) {
  auto l = LockState();
  auto c = FindClass(className);
  if (!c || !out) return FALSE;
  // cbSize is not written; it stays as the caller left it.
  out->style = c->style;
  out->lpfnWndProc = c->proc;
  out->cbClsExtra = c->clsExtra;
  out->cbWndExtra = c->wndExtra;
  out->hInstance = c->instance;
  out->hIcon = c->icon;
  out->hIconSm = c->iconSmall;
  out->hCursor = c->cursor;
  out->hbrBackground = c->background;
  out->lpszMenuName = c->menuName;
  out->lpszClassName = c->name.c_str();  // stays valid while the class is registered
  return TRUE;
}

BOOL GetClassInfo(HINSTANCE instance, LPCSTR className, WNDCLASS* out) {
  WNDCLASSEX ex{};
  if (!out || !GetClassInfoEx(instance, className, &ex)) return FALSE;
  *out = WNDCLASS{ex.style, ex.lpfnWndProc, ex.cbClsExtra,    ex.cbWndExtra,   ex.hInstance,
                  ex.hIcon, ex.hCursor,     ex.hbrBackground, ex.lpszMenuName, ex.lpszClassName};
  return TRUE;
}

int GetClassName(HWND hwnd, LPSTR buffer, int maxCount) {
  auto l = LockState();
  Wnd* w = Find(hwnd);
  if (!w) return 0;
  return CopyText(w->cls->name, buffer, maxCount);
}

// A negative index names a field, any other is a byte offset into the class's extra bytes. Zero
// means a missing window or a bad index, but can also be the stored value.
ULONG_PTR GetClassLongPtr(HWND hwnd, int index) {
  auto l = LockState();
  Wnd* w = Find(hwnd);
  if (!w) return 0;
  WndClass& c = *w->cls;
  if (index >= 0) {
    // The whole value must fit: with 16 extra bytes and 8-byte pointers, index 8 is the last that
    // works. The copy below uses memcpy because the offset need not be aligned.
    if (static_cast<size_t>(index) + sizeof(ULONG_PTR) > c.extra.size()) return 0;
    ULONG_PTR v;
    std::memcpy(&v, &c.extra[static_cast<size_t>(index)], sizeof v);
    return v;
  }
  switch (index) {
    case GCLP_MENUNAME: return reinterpret_cast<ULONG_PTR>(c.menuName);
    case GCLP_HBRBACKGROUND: return reinterpret_cast<ULONG_PTR>(c.background);
    case GCLP_HCURSOR: return reinterpret_cast<ULONG_PTR>(c.cursor);
    case GCLP_HICON: return reinterpret_cast<ULONG_PTR>(c.icon);
    case GCLP_HICONSM: return reinterpret_cast<ULONG_PTR>(c.iconSmall);
    case GCLP_HMODULE: return reinterpret_cast<ULONG_PTR>(c.instance);
    case GCL_CBWNDEXTRA: return static_cast<ULONG_PTR>(c.wndExtra);
    case GCL_CBCLSEXTRA: return static_cast<ULONG_PTR>(c.clsExtra);
    case GCLP_WNDPROC: return reinterpret_cast<ULONG_PTR>(c.proc);
    case GCL_STYLE: return c.style;
    case GCW_ATOM: return c.atom;
    default: return 0;
  }
}

// The class record is shared, so a new value holds for every window of the class, except the
// procedure, which windows copied when they were made.
ULONG_PTR SetClassLongPtr(HWND hwnd, int index, LONG_PTR value) {
  auto l = LockState();
  Wnd* w = Find(hwnd);
  if (!w) return 0;
  WndClass& c = *w->cls;
  // This call takes the state lock a second time on the same thread, so the lock has to be
  // recursive.
  ULONG_PTR old = GetClassLongPtr(hwnd, index);
  if (index >= 0) {
    if (static_cast<size_t>(index) + sizeof(LONG_PTR) > c.extra.size()) return 0;
    std::memcpy(&c.extra[static_cast<size_t>(index)], &value, sizeof value);
    return old;
  }
  switch (index) {
    case GCLP_HBRBACKGROUND: c.background = reinterpret_cast<HBRUSH>(value); break;
    case GCLP_HCURSOR: c.cursor = reinterpret_cast<HCURSOR>(value); break;
    case GCLP_HICON: c.icon = reinterpret_cast<HICON>(value); break;
    case GCLP_HICONSM: c.iconSmall = reinterpret_cast<HICON>(value); break;
    case GCLP_WNDPROC: c.proc = reinterpret_cast<WNDPROC>(value); break;
    case GCL_STYLE: c.style = static_cast<UINT>(value); break;
    // Fields that can be read but not set here, such as the atom, the module and the extra byte
    // counts, end up here unchanged.
    default: return 0;
  }
  return old;
}

// ---- Creation and destruction ----------------------------------------------------------------

HWND CreateWindowEx(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width,
                    int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param) {
  SIZE screen = GetScreen().Size();
  EnsureScreenStore();
  bool child = (style & WS_CHILD) != 0;
  if (!child && !(style & WS_POPUP)) style |= WS_CLIPSIBLINGS | WS_CAPTION;  // overlapped windows
  // Positional as well, and CREATESTRUCT lists height before width and y before x, the reverse of
  // this function's parameters.
  CREATESTRUCT cs{param,      instance,  menu,   parent, height, width, y, x, static_cast<LONG>(style),
                  windowName, className, exStyle};
  HWND hwnd = MakeWindowRecord(cs, style, screen);
  if (!hwnd) return nullptr;
  CBT_CREATEWND cbt{&cs, HWND_TOP};
  // A nonzero answer from the hook forbids the window. It has not yet had WM_NCCREATE, so it is
  // dropped without destroy messages.
  if (RunCbtHooks(HCBT_CREATEWND, reinterpret_cast<WPARAM>(hwnd), reinterpret_cast<LPARAM>(&cbt))) {
    ReleaseWindowSilently(hwnd);
    return nullptr;
  }
  if (!child && (style & (WS_THICKFRAME | WS_CAPTION))) AskMinMaxInfo(hwnd, screen);
  if (!SendMessage(hwnd, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs))) {
    // WM_CREATE was never sent, so there is no WM_DESTROY to match it; WM_NCDESTROY alone lets the
    // procedure undo what it did in WM_NCCREATE.
    SendMessage(hwnd, WM_NCDESTROY, 0, 0);
    ReleaseWindowSilently(hwnd);
    return nullptr;
  }
  // False means a handler already destroyed the window, so there is nothing left to release.
  if (!CalcClientArea(hwnd)) return nullptr;
  SyncSurface(hwnd);
  // From here on the window counts as set up, so a refusal goes through DestroyWindow and its full
  // run of messages.
  if (SendMessage(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
    DestroyWindow(hwnd);
    return nullptr;
  }
  if (!AnnounceCreated(hwnd)) return nullptr;
  if (style & WS_VISIBLE) {
    int cmd = ShowCommandFor(style);
    // SW_SHOWNA shows the window without activating it. Minimised and maximised starts keep their
    // own command.
    if (cmd == SW_SHOW && (exStyle & WS_EX_NOACTIVATE)) cmd = SW_SHOWNA;
    ShowWindow(hwnd, cmd);
  }
  // Showing the window sends messages too, so it may be gone by now, and a dead handle must not be
  // returned.
  return IsWindow(hwnd) ? hwnd : nullptr;
}

BOOL DestroyWindow(HWND hwnd) {
  bool visible, active;
  {
    auto l = LockState();
    Wnd* w = Find(hwnd);
    // A window can be destroyed only by the thread that created it, and the desktop not at all.
    if (!w || hwnd == S().desktop || w->threadId != CurrentThreadId()) return FALSE;
    if (w->destroying) return TRUE;
    visible = (w->style & WS_VISIBLE) != 0;
    active = S().active == hwnd;
  }
  // The hook is asked before anything changes, so a veto leaves the window and its owned windows
  // as they were.
  if (RunCbtHooks(HCBT_DESTROYWND, reinterpret_cast<WPARAM>(hwnd), 0)) return FALSE;
  // Owned pop-ups first (those of this thread; others lose their owner).
  std::vector<HWND> owned;
  {
    auto l = LockState();
    owned = OwnedWindows(hwnd);
  }
  // Works on a copy of the list, since each call changes the desktop's children. Windows of other
  // threads refuse the call and lose their owner later, in ForgetWindowLocked.
  for (HWND o : owned) DestroyWindow(o);
  // Hidden while the record is still whole. Activation may move only if this window was the active
  // one; otherwise the user's active window would change.
  if (visible)
    SetWindowPos(hwnd, nullptr, 0, 0, 0, 0,
                 SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | (active ? 0 : SWP_NOACTIVATE));
  {
    auto l = LockState();
    // Checked again, because hiding may already have passed activation on. The lock is released
    // first so that ActivateOther does not run under it.
    if (S().active == hwnd) {
      l.unlock();
      ActivateOther(hwnd);
    }
  }
  ForgetInputWindow(hwnd);
  SendDestroyTree(hwnd);
  NcDestroyTree(hwnd);
  return TRUE;
}

BOOL IsWindow(HWND hwnd) {
  auto l = LockState();
  return Find(hwnd) ? TRUE : FALSE;
}

LRESULT CallWindowProc(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return proc ? proc(hwnd, msg, wParam, lParam) : 0;
}

// ---- The tree --------------------------------------------------------------------------------

HWND GetDesktopWindow() {
  GetScreen();
  return S().desktop;
}

// A child answers with its parent, or null directly below the desktop; any other window answers
// with its owner, although its parent field names the desktop.
HWND GetParent(HWND hwnd) {
  auto l = LockState();
  Wnd* w = Find(hwnd);
  if (!w) return nullptr;
  if (w->style & WS_CHILD) return w->parent == S().desktop ? nullptr : w->parent;
  return w->owner;
}

HWND SetParent(HWND hwnd, HWND newParent) {
  HWND old;
  RECT oldScreen;
  HWND oldTop;
  bool wasTop, nowTop;
  {
    auto l = LockState();
    Wnd* w = FindAlive(hwnd);
    Wnd* p = newParent ? FindAlive(newParent) : Desktop();
    // The descendant test keeps the tree free of loops, in which walks such as Descendants would
    // never end.
    if (!w || !p || hwnd == S().desktop || IsDescendant(hwnd, p->self)) return nullptr;
    old = w->parent;
    wasTop = IsTopLevel(w);
    // The old screen area and top-level window depend on the chain of parents, so they are read
    // before the window is detached.
    oldScreen = WindowRectOnScreen(w);
    oldTop = TopLevelOf(w)->self;
    DetachFromParent(w);
    w->parent = p->self;
    // Goes on top of its new siblings. Neither the style nor the numbers of the rectangle are
    // changed here, so a caller that turns a child into a top-level window sets WS_CHILD itself.
    InsertChild(p, hwnd, HWND_TOP);
    nowTop = IsTopLevel(w);
  }
  // True when the window is top-level before or after the move, the cases in which its surface has
  // to appear, vanish or be updated.
  if (wasTop != nowTop || nowTop) SyncSurface(hwnd);
  // A window that was a child was drawn inside its old top-level window, so that one has to
  // repaint the area left behind.
  if (!wasTop) InvalidateScreenArea(oldTop, oldScreen);
  {
    auto l = LockState();
    Wnd* w = Find(hwnd);
    if (w && ReallyVisible(w)) {
      RECT now = WindowRectOnScreen(w);
      HWND top = TopLevelOf(w)->self;
      l.unlock();
      InvalidateScreenArea(top, now);
    }
  }
  return old == S().desktop ? GetDesktopWindow() : old;
}

HWND GetAncestor(HWND hwnd, UINT flags) {
  auto l = LockState();
  Wnd* w = Find(hwnd);
  if (!w || hwnd == S().desktop) return nullptr;
  switch (flags) {
    case GA_PARENT: return w->parent;
    case GA_ROOT: return TopLevelOf(w)->self;
    // Climbs to the top-level window, then from owner to owner until one has none: for a button in
    // a dialog owned by a main window, the answer is the main window.
    case GA_ROOTOWNER: {
      Wnd* t = TopLevelOf(w);
      while (Wnd* o = Find(t->owner)) t = o;
      return t->self;
    }
    default: return nullptr;
  }
}

HWND GetWindow(HWND hwnd, UINT cmd) {
  auto l = LockState();
  Wnd* w = Find(hwnd);
  if (!w) return nullptr;
  if (cmd == GW_CHILD) return w->children.empty() ? nullptr : w->children.front();
  if (cmd == GW_OWNER) return w->owner;
  if (cmd == GW_ENABLEDPOPUP) {
    // The desktop's list runs from the top down, so this finds the topmost owned window that is
    // both visible and enabled.
    for (HWND h : Desktop()->children) {
      Wnd* o = Find(h);
      if (o && o->owner == hwnd && (o->style & WS_VISIBLE) && !(o->style & WS_DISABLED)) return h;
    }
    return nullptr;
  }
  Wnd* p = Find(w->parent);
  if (!p) return nullptr;
  auto& sib = p->children;
  // Siblings are stored in z-order with the topmost first, so the next one lies below this window
  // and the previous one above it.
  auto it = std::find(sib.begin(), sib.end(), hwnd);
  if (it == sib.end()) return nullptr;
  switch (cmd) {
    case GW_HWNDFIRST: return sib.front();
    case GW_HWNDLAST: return sib.back();
    case GW_HWNDNEXT: return (it + 1 == sib.end()) ? nullptr : *(it + 1);
    case GW_HWNDPREV: return it == sib.begin() ? nullptr : *(it - 1);
    default: return nullptr;
  }
}

HWND GetTopWindow(HWND hwnd) {
  auto l = LockState();
  Wnd* w = hwnd ? Find(hwnd) : Desktop();
  if (!w || w->children.empty()) return nullptr;
  return w->children.front();
}

BOOL IsChild(HWND parent, HWND hwnd) {
  auto l = LockState();
  Wnd* w = Find(hwnd);
  if (!w || !Find(parent)) return FALSE;
  // Climbs only while the window is a WS_CHILD, so a dialog does not count as a child of its
  // owner. A window is not its own child either.
  while (w && (w->style & WS_CHILD)) {
    if (w->parent == parent) return TRUE;
    w = Find(w->parent);
  }
  return FALSE;
}

HWND GetDlgItem(HWND dialog, int id) {
  auto l = LockState();
  Wnd* w = Find(dialog);
  if (!w) return nullptr;
  // Looks at direct children only. When two share an id, the one higher in the z-order wins.
  for (HWND c : w->children) {
    Wnd* cw = Find(c);
    if (cw && static_cast<int>(cw->id) == id) return c;
  }
  return nullptr;
}

int GetDlgCtrlID(HWND hwnd) {
  auto l = LockState();
  Wnd* w = Find(hwnd);
  return w ? static_cast<int>(w->id) : 0;
}

BOOL EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM lParam) {
  if (!proc) return FALSE;
  std::vector<HWND> list;
  {
    auto l = LockState();
    Wnd* w = parent ? Find(parent) : Desktop();
    if (!w) return FALSE;
    // The list is taken under the lock and the callbacks run without it, so they may create and
    // destroy windows. Windows made meanwhile are not visited, and those already gone are skipped.
    Descendants(w, list);
  }
  for (HWND h : list) {
    if (!IsWindow(h)) continue;
    if (!proc(h, lParam)) return FALSE;
  }
  return TRUE;
}

BOOL EnumWindows(WNDENUMPROC proc, LPARAM lParam) {
  if (!proc) return FALSE;
  std::vector<HWND> list;
  {
    auto l = LockState();
    // Direct children of the desktop only, unlike EnumChildWindows with a null parent, which also
    // goes into their children.
    list = Desktop()->children;
  }
  for (HWND h : list) {
    if (!IsWindow(h)) continue;
    if (!proc(h, lParam)) return FALSE;
  }
  return TRUE;
}

BOOL EnumThreadWindows(DWORD threadId, WNDENUMPROC proc, LPARAM lParam) {
  if (!proc) return FALSE;
  std::vector<HWND> list;
  {
    auto l = LockState();
    for (HWND h : Desktop()->children)
      if (Wnd* w = Find(h); w && w->threadId == threadId) list.push_back(h);
  }
  for (HWND h : list) {
    if (!IsWindow(h)) continue;
    if (!proc(h, lParam)) return FALSE;
  }
  // Also TRUE when the thread has no windows; FALSE comes only from a null callback or one that
  // stopped the walk.
  return TRUE;
}

HWND FindWindowEx(HWND parent, HWND childAfter, LPCSTR className, LPCSTR windowName) {
  auto l = LockState();
  Wnd* p = parent ? Find(parent) : Desktop();
  if (!p) return nullptr;
  std::shared_ptr<WndClass> cls;
  if (className) {
    cls = FindClass(className);
    // An unknown class ends the search; going on with a null class would match windows of every
    // class.
    if (!cls) return nullptr;
  }
  auto& list = p->children;
  auto it = list.begin();
  // The search resumes just behind childAfter, so passing the last result back in walks through
  // all matches. A handle that is not a direct child of the parent gives null.
  if (childAfter) {
    it = std::find(list.begin(), list.end(), childAfter);
    if (it == list.end()) return nullptr;
    ++it;
  }
  for (; it != list.end(); ++it) {
    Wnd* w = Find(*it);
    if (!w || w->destroying) continue;
    if (cls && w->cls != cls) continue;
    // Compares the text stored in the record, without sending WM_GETTEXT, so no window procedure
    // runs under the lock.
    if (windowName && !EqualNoCase(w->text.c_str(), windowName)) continue;
    return *it;
  }
  return nullptr;
}

HWND FindWindow(LPCSTR className, LPCSTR windowName) { return FindWindowEx(nullptr, nullptr, className, windowName); }

DWORD GetWindowThreadProcessId(HWND hwnd, LPDWORD processId) {
  auto l = LockState();
  Wnd* w = Find(hwnd);
  if (!w) return 0;
  if (processId) *processId = static_cast<DWORD>(getpid());
  return w->threadId;
}

// ---- Window longs ----------------------------------------------------------------------------

LONG_PTR GetWindowLongPtr(HWND hwnd, int index) {
  auto l = LockState();
  Wnd* w = Find(hwnd);
  if (!w) return 0;
  if (index >= 0) {
    if (static_cast<size_t>(index) + sizeof(LONG_PTR) > w->extra.size()) return 0;
    LONG_PTR v;
    std::memcpy(&v, &w->extra[static_cast<size_t>(index)], sizeof v);
    return v;
  }
  switch (index) {
    case GWLP_WNDPROC: return reinterpret_cast<LONG_PTR>(w->proc);
    case GWLP_HINSTANCE: return reinterpret_cast<LONG_PTR>(w->instance);
    case GWLP_HWNDPARENT: return reinterpret_cast<LONG_PTR>((w->style & WS_CHILD) ? w->parent : w->owner);
    case GWLP_ID: return w->id;
    // Going through LONG sign-extends the style: a WS_POPUP window, whose style has the top bit
    // set, gives a negative result.
    case GWL_STYLE: return static_cast<LONG>(w->style);
    case GWL_EXSTYLE: return static_cast<LONG>(w->exStyle);
    case GWLP_USERDATA: return w->userData;
    default: return 0;
  }
}

LONG_PTR SetWindowLongPtr(HWND hwnd, int index, LONG_PTR value) {
  // The two styles come first and apart from the rest, because their change is announced by
  // messages, which must go out without the lock.
  if (index == GWL_STYLE || index == GWL_EXSTYLE) {
    STYLESTRUCT ss;
    {
      auto l = LockState();
      Wnd* w = Find(hwnd);
      if (!w) return 0;
      ss.styleOld = index == GWL_STYLE ? w->style : w->exStyle;
    }
    ss.styleNew = static_cast<DWORD>(value);
    // The handler may alter ss.styleNew, and the altered value is what gets stored below. It may
    // also destroy the window, hence the second lookup.
    SendMessage(hwnd, WM_STYLECHANGING, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&ss));
    bool topLevel;
    {
      auto l = LockState();
      Wnd* w = Find(hwnd);
      if (!w) return 0;
      if (index == GWL_STYLE) {
        w->style = ss.styleNew;
      } else {
        // Topmost is a place in the z-order; it changes through SetWindowPos only.
        w->exStyle = (ss.styleNew & ~WS_EX_TOPMOST) | (w->exStyle & WS_EX_TOPMOST);
      }
      topLevel = IsTopLevel(w);
    }
    SendMessage(hwnd, WM_STYLECHANGED, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&ss));
    if (topLevel) SyncSurface(hwnd);
    return static_cast<LONG>(ss.styleOld);
  }
  auto l = LockState();
  Wnd* w = Find(hwnd);
  if (!w) return 0;
  LONG_PTR old = 0;
  if (index >= 0) {
    if (static_cast<size_t>(index) + sizeof(LONG_PTR) > w->extra.size()) return 0;
    std::memcpy(&old, &w->extra[static_cast<size_t>(index)], sizeof old);
    std::memcpy(&w->extra[static_cast<size_t>(index)], &value, sizeof value);
    return old;
  }
  switch (index) {
    case GWLP_WNDPROC:
      old = reinterpret_cast<LONG_PTR>(w->proc);
      w->proc = reinterpret_cast<WNDPROC>(value);
      return old;
    case GWLP_HINSTANCE:
      old = reinterpret_cast<LONG_PTR>(w->instance);
      w->instance = reinterpret_cast<HINSTANCE>(value);
      return old;
    case GWLP_HWNDPARENT: {
      // For a child this index reads the parent, which SetParent changes, so setting it here is
      // refused.
      if (w->style & WS_CHILD) return 0;
      old = reinterpret_cast<LONG_PTR>(w->owner);
      Wnd* o = Find(reinterpret_cast<HWND>(value));
      // An owner is always stored as a top-level window, so a control passed in stands for the
      // window it sits in. If that turns out to be this window itself, the owner is cleared, which
      // keeps GetAncestor's climb from circling on it.
      w->owner = o ? TopLevelOf(o)->self : nullptr;
      if (w->owner == hwnd) w->owner = nullptr;
      // Its new owner's band, and a place above it.
      if (Wnd* owner = Find(w->owner); owner && (owner->exStyle & WS_EX_TOPMOST)) SetTopmostWithOwned(hwnd, true);
      if (IsTopLevel(w)) {
        // The order is settled under the lock, which is then released, because the surface and
        // show steps below work from the handle.
        OrderTopLevels();
        l.unlock();
        SyncSurface(hwnd);
        // Hidden with its minimised owner, it now waits for its new owner, or comes back under one shown.
        ShowWithNewOwner(hwnd);
      }
      return old;
    }
    case GWLP_ID:
      old = w->id;
      w->id = value;
      return old;
    case GWLP_USERDATA:
      old = w->userData;
      w->userData = value;
      return old;
    default: return 0;
  }
}

LONG GetWindowLong(HWND hwnd, int index) {
  // Handled here and not by GetWindowLongPtr, which wants room for a full pointer: with 4 extra
  // bytes, index 0 works here but would give 0 there.
  if (index >= 0) {
    auto l = LockState();
    Wnd* w = Find(hwnd);
    if (!w || static_cast<size_t>(index) + sizeof(LONG) > w->extra.size()) return 0;
    LONG v;
    std::memcpy(&v, &w->extra[static_cast<size_t>(index)], sizeof v);
    return v;
  }
  return static_cast<LONG>(GetWindowLongPtr(hwnd, index));
}

LONG SetWindowLong(HWND hwnd, int index, LONG value) {
  if (index >= 0) {
    auto l = LockState();
    Wnd* w = Find(hwnd);
    if (!w || static_cast<size_t>(index) + sizeof(LONG) > w->extra.size()) return 0;
    LONG old;
    std::memcpy(&old, &w->extra[static_cast<size_t>(index)], sizeof old);
    std::memcpy(&w->extra[static_cast<size_t>(index)], &value, sizeof value);
    return old;
  }
  // Cast through DWORD, so that a style with the top bit set is widened with zeros and not with
  // its sign.
  if (index == GWL_STYLE || index == GWL_EXSTYLE)
    return static_cast<LONG>(SetWindowLongPtr(hwnd, index, static_cast<LONG_PTR>(static_cast<DWORD>(value))));
  return static_cast<LONG>(SetWindowLongPtr(hwnd, index, value));
}

// ---- Text ------------------------------------------------------------------------------------

BOOL SetWindowText(HWND hwnd, LPCSTR text) {
  if (!IsWindow(hwnd)) return FALSE;
  // Set by message, so a control can keep its text in its own way; the window procedure's answer
  // decides the result.
  return SendMessage(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)) ? TRUE : FALSE;
}

int GetWindowText(HWND hwnd, LPSTR buffer, int maxCount) {
  if (!buffer || maxCount <= 0) return 0;
  // Terminated first, so the caller has a valid empty string even when the window does not exist.
  buffer[0] = '\0';
  if (!IsWindow(hwnd)) return 0;
  return static_cast<int>(
      SendMessage(hwnd, WM_GETTEXT, static_cast<WPARAM>(maxCount), reinterpret_cast<LPARAM>(buffer)));
}

int GetWindowTextLength(HWND hwnd) { return static_cast<int>(SendMessage(hwnd, WM_GETTEXTLENGTH, 0, 0)); }

// ---- State -----------------------------------------------------------------------------------

BOOL EnableWindow(HWND hwnd, BOOL enable) {
  bool wasDisabled;
  {
    auto l = LockState();
    Wnd* w = FindAlive(hwnd);
    if (!w) return FALSE;
    wasDisabled = (w->style & WS_DISABLED) != 0;
    // Nothing changes, so no message is sent. Here as at the end, the result tells whether the
    // window was disabled before the call.
    if (wasDisabled == !enable) return wasDisabled;
  }
  if (!enable) {
    // Sent while the window is still enabled, so that it can end a drag or similar mode before its
    // input is taken away.
    SendMessage(hwnd, WM_CANCELMODE, 0, 0);
    {
      auto l = LockState();
      if (Wnd* w = Find(hwnd)) w->style |= WS_DISABLED;
    }
    ForgetInputWindow(hwnd);
  } else {
    auto l = LockState();
    // Looked up again, because the first lookup's lock has been released since and the record may
    // be gone.
    if (Wnd* w = Find(hwnd)) w->style &= ~WS_DISABLED;
  }
  SendMessage(hwnd, WM_ENABLE, enable ? TRUE : FALSE, 0);
  return wasDisabled;
}

BOOL IsWindowEnabled(HWND hwnd) {
  auto l = LockState();
  Wnd* w = Find(hwnd);
  return (w && !(w->style & WS_DISABLED)) ? TRUE : FALSE;
}

BOOL IsWindowVisible(HWND hwnd) {
  auto l = LockState();
  Wnd* w = Find(hwnd);
  return (w && ReallyVisible(w)) ? TRUE : FALSE;
}

BOOL IsIconic(HWND hwnd) {
  auto l = LockState();
  Wnd* w = Find(hwnd);
  return (w && (w->style & WS_MINIMIZE)) ? TRUE : FALSE;
}

BOOL IsZoomed(HWND hwnd) {
  auto l = LockState();
  Wnd* w = Find(hwnd);
  return (w && (w->style & WS_MAXIMIZE)) ? TRUE : FALSE;
}

BOOL SetLayeredWindowAttributes(HWND hwnd, COLORREF key, BYTE alpha, DWORD flags) {
  {
    auto l = LockState();
    Wnd* w = FindAlive(hwnd);
    // The attributes belong to layered windows only, so WS_EX_LAYERED must be set before this
    // call.
    if (!w || !(w->exStyle & WS_EX_LAYERED)) return FALSE;
    w->colorKey = key;
    // Without LWA_ALPHA the given alpha is ignored and the window counts as opaque. The colour key
    // is stored in either case, with the flags beside it to tell whether it was asked for.
    w->alpha = (flags & LWA_ALPHA) ? alpha : 255;
    w->layeredFlags = flags;
  }
  SyncSurface(hwnd);
  return TRUE;
}

BOOL GetLayeredWindowAttributes(HWND hwnd, COLORREF* key, BYTE* alpha, DWORD* flags) {
  auto l = LockState();
  Wnd* w = Find(hwnd);
  if (!w || !(w->exStyle & WS_EX_LAYERED)) return FALSE;
  if (key) *key = w->colorKey;
  if (alpha) *alpha = w->alpha;
  if (flags) *flags = w->layeredFlags;
  return TRUE;
}
