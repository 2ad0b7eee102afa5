// Mouse and keyboard input: routing raw events to the thread that owns the target window, turning
// them into messages there (hit test, cursor, activation, double clicks, capture), mouse tracking,
// moving and sizing with the mouse, keyboard focus, activation and key state.
#include "platform/user/Input.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "platform/base/Time.h"
#include "platform/user/Internal.h"
#include "platform/user/Screen.h"

namespace user {

namespace {

constexpr UINT_PTR kHoverTimer = 1;

// The focus that GetFocus answers on this thread while one of its windows hears late that it lost
// the activation (FocusAsHeard), innermost last: the focus the thread had then, and the focus as
// the hearing began, which must not have moved since.
struct HeardFocus {
  HWND then = nullptr;
  HWND atStart = nullptr;
};
thread_local std::vector<HeardFocus> t_heard;

bool KeyDown(const BYTE* keys, int vk) { return (keys[vk] & 0x80) != 0; }

WPARAM KeyFlagsFrom(const BYTE* keys) {
  WPARAM f = 0;
  if (KeyDown(keys, VK_LBUTTON)) f |= MK_LBUTTON;
  if (KeyDown(keys, VK_RBUTTON)) f |= MK_RBUTTON;
  if (KeyDown(keys, VK_MBUTTON)) f |= MK_MBUTTON;
  if (KeyDown(keys, VK_SHIFT)) f |= MK_SHIFT;
  if (KeyDown(keys, VK_CONTROL)) f |= MK_CONTROL;
  return f;
}

int ButtonKey(UINT downMessage) {
  switch (downMessage) {
    case WM_RBUTTONDOWN: return VK_RBUTTON;
    case WM_MBUTTONDOWN: return VK_MBUTTON;
    default: return VK_LBUTTON;
  }
}

// Set-1 scan codes of the keys the programs use; extended keys carry bit 8.
UINT ScanCode(UINT vk) {
  static const char* row1 = "1234567890";
  static const char* letters = "QWERTYUIOPASDFGHJKLZXCVBNM";
  static const BYTE letterCodes[26] = {16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 30, 31, 32,
                                       33, 34, 35, 36, 37, 38, 44, 45, 46, 47, 48, 49, 50};
  for (int i = 0; i < 10; ++i)
    if (vk == static_cast<UINT>(row1[i])) return static_cast<UINT>(2 + i);
  for (int i = 0; i < 26; ++i)
    if (vk == static_cast<UINT>(letters[i])) return letterCodes[i];
  if (vk >= VK_F1 && vk <= VK_F10) return 59 + (vk - VK_F1);
  switch (vk) {
    case VK_ESCAPE: return 1;
    case VK_OEM_MINUS: return 12;
    case VK_OEM_PLUS: return 13;
    case VK_BACK: return 14;
    case VK_TAB: return 15;
    case VK_OEM_4: return 26;
    case VK_OEM_6: return 27;
    case VK_RETURN: return 28;
    case VK_CONTROL:
    case VK_LCONTROL: return 29;
    case VK_RCONTROL: return 0x100 | 29;
    case VK_OEM_1: return 39;
    case VK_OEM_7: return 40;
    case VK_OEM_3: return 41;
    case VK_SHIFT:
    case VK_LSHIFT: return 42;
    case VK_OEM_5: return 43;
    case VK_OEM_COMMA: return 51;
    case VK_OEM_PERIOD: return 52;
    case VK_OEM_2: return 53;
    case VK_RSHIFT: return 54;
    case VK_MULTIPLY: return 55;
    case VK_MENU:
    case VK_LMENU: return 56;
    case VK_RMENU: return 0x100 | 56;
    case VK_SPACE: return 57;
    case VK_CAPITAL: return 58;
    case VK_NUMLOCK: return 69;
    case VK_SCROLL: return 70;
    case VK_HOME: return 0x100 | 71;
    case VK_UP: return 0x100 | 72;
    case VK_PRIOR: return 0x100 | 73;
    case VK_SUBTRACT: return 74;
    case VK_LEFT: return 0x100 | 75;
    case VK_RIGHT: return 0x100 | 77;
    case VK_ADD: return 78;
    case VK_END: return 0x100 | 79;
    case VK_DOWN: return 0x100 | 80;
    case VK_NEXT: return 0x100 | 81;
    case VK_INSERT: return 0x100 | 82;
    case VK_DELETE: return 0x100 | 83;
    case VK_DIVIDE: return 0x100 | 53;
    case VK_F11: return 87;
    case VK_F12: return 88;
    default: return 0;
  }
}

void PostToWindow(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Wnd* w = Find(hwnd);
  if (!w || !w->queue) return;
  PostTo(*w->queue, MSG{hwnd, msg, wParam, lParam, GetTickCount(), S().cursor});
}

void StopTracking() {
  State& s = S();
  if (Wnd* w = Find(s.tracking.hwnd); w && w->queue) KillSystemTimer(*w->queue, kHoverTimer);
  s.tracking = MouseTracking{};
}

// Whether the cursor is in the part of the tracked window that the tracking watches.
bool OverTracked(POINT pt) {
  State& s = S();
  Wnd* w = Find(s.tracking.hwnd);
  if (!w) return false;
  if (HitWindow(pt) != w->self) return false;
  bool inClient = RectContains(ClientRectOnScreen(w), pt);
  return (s.tracking.flags & TME_NONCLIENT) ? !inClient : inClient;
}

// Lock held: posts WM_MOUSELEAVE when the cursor has left the tracked window, and restarts the
// hover time when it moved out of the hover rectangle.
void UpdateTracking(POINT pt) {
  State& s = S();
  if (!s.tracking.hwnd) return;
  if (!OverTracked(pt)) {
    if (s.tracking.flags & TME_LEAVE)
      PostToWindow(s.tracking.hwnd, (s.tracking.flags & TME_NONCLIENT) ? WM_NCMOUSELEAVE : WM_MOUSELEAVE, 0, 0);
    StopTracking();
    return;
  }
  if (std::abs(pt.x - s.tracking.hoverOrigin.x) > 2 || std::abs(pt.y - s.tracking.hoverOrigin.y) > 2) {
    s.tracking.hoverOrigin = pt;
    s.tracking.hoverStart = TimerTickCount();
  }
}

void ScheduleHover(Clock::time_point due);

void HoverFired() {
  auto l = LockState();
  State& s = S();
  Wnd* w = Find(s.tracking.hwnd);
  if (!w || !(s.tracking.flags & TME_HOVER)) return;
  DWORD elapsed = TimerTickCount() - s.tracking.hoverStart;
  if (elapsed < s.tracking.hoverTime) {
    ScheduleHover(TimerNow() + std::chrono::milliseconds(s.tracking.hoverTime - elapsed));
    return;
  }
  POINT pt = s.cursor;
  if (s.tracking.flags & TME_NONCLIENT) {
    PostToWindow(w->self, WM_NCMOUSEHOVER, static_cast<WPARAM>(DefaultHitTest(w->self, pt)), MAKELPARAM(pt.x, pt.y));
  } else {
    POINT o = ClientOriginOnScreen(w);
    PostToWindow(w->self, WM_MOUSEHOVER, KeyFlagsFrom(s.asyncKeys), MAKELPARAM(pt.x - o.x, pt.y - o.y));
  }
  s.tracking.flags &= ~TME_HOVER;
  if (!(s.tracking.flags & TME_LEAVE)) StopTracking();
}

void ScheduleHover(Clock::time_point due) {
  Wnd* w = Find(S().tracking.hwnd);
  if (w && w->queue) SetSystemTimer(*w->queue, kHoverTimer, due, HoverFired);
}

// Lock held: the window that gets a raw event now.
HWND RouteTarget(const InputEvent& ev) {
  State& s = S();
  if (ev.kind == InputEvent::kKey || ev.kind == InputEvent::kText || ev.kind == InputEvent::kMouseWheel) {
    if (FindAlive(s.focus)) return s.focus;
    return FindAlive(s.active) ? s.active : nullptr;
  }
  if (FindAlive(s.moveSize.hwnd)) return s.moveSize.hwnd;
  if (FindAlive(s.capture)) return s.capture;
  return HitWindow(ev.pt);
}

void Deliver(InputEvent ev) {
  std::shared_ptr<ThreadQueue> q;
  {
    auto l = LockState();
    State& s = S();
    std::copy(std::begin(s.asyncKeys), std::end(s.asyncKeys), ev.keyState.begin());
    ev.keys = KeyFlagsFrom(s.asyncKeys);
    if (ev.kind != InputEvent::kKey && ev.kind != InputEvent::kText) UpdateTracking(ev.pt);
    HWND target = RouteTarget(ev);
    Wnd* w = Find(target);
    if (!w || !w->queue) return;
    q = w->queue;
  }
  std::lock_guard<std::mutex> l(q->m);
  if (!q->alive) return;
  // Mouse moves that nobody has looked at yet merge into the newest one, as Windows does.
  if (ev.kind == InputEvent::kMouseMove && !q->input.empty()) {
    InputEvent& last = q->input.back();
    if (last.kind == InputEvent::kMouseMove && !last.cooked && !last.cooking && last.keys == ev.keys) {
      last = ev;
      q->Arrived();
      return;
    }
  }
  q->input.push_back(std::move(ev));
  q->Arrived();
}

// ---- Turning raw events into messages (owner thread) ------------------------------------------

enum class Cooked { kMessage, kEaten, kElsewhere };

// Moving or sizing with the mouse: the system takes the mouse events until the button goes up.
Cooked CookMoveSize(const InputEvent& ev) {
  MoveSizeState ms;
  {
    auto l = LockState();
    ms = S().moveSize;
  }
  if (ev.kind == InputEvent::kMouseButton && ev.button == WM_LBUTTONDOWN && !ev.down) {
    {
      auto l = LockState();
      S().moveSize = MoveSizeState{};
      if (S().capture == ms.hwnd) S().capture = nullptr;
    }
    SendMessage(ms.hwnd, WM_CAPTURECHANGED, 0, 0);
    SendMessage(ms.hwnd, WM_EXITSIZEMOVE, 0, 0);
    return Cooked::kEaten;
  }
  if (ev.kind != InputEvent::kMouseMove) return Cooked::kEaten;
  int dx = ev.pt.x - ms.start.x, dy = ev.pt.y - ms.start.y;
  RECT r = ms.startRect;
  int minW = GetSystemMetrics(SM_CXMINTRACK), minH = GetSystemMetrics(SM_CYMINTRACK);
  switch (ms.hit) {
    case HTCAPTION: r = RectOffset(r, dx, dy); break;
    case HTLEFT:
    case HTTOPLEFT:
    case HTBOTTOMLEFT: r.left = std::min(r.left + dx, r.right - minW); break;
    case HTRIGHT:
    case HTTOPRIGHT:
    case HTBOTTOMRIGHT: r.right = std::max(r.right + dx, r.left + minW); break;
    default: break;
  }
  switch (ms.hit) {
    case HTTOP:
    case HTTOPLEFT:
    case HTTOPRIGHT: r.top = std::min(r.top + dy, r.bottom - minH); break;
    case HTBOTTOM:
    case HTBOTTOMLEFT:
    case HTBOTTOMRIGHT: r.bottom = std::max(r.bottom + dy, r.top + minH); break;
    default: break;
  }
  UINT flags = SWP_NOZORDER | SWP_NOACTIVATE | (ms.hit == HTCAPTION ? SWP_NOSIZE : 0);
  PlaceWindow(ms.hwnd, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, flags);
  return Cooked::kEaten;
}

Cooked CookMouse(ThreadQueue& q, InputEvent& ev, HWND* elsewhere) {
  bool moveSize, captured;
  HWND target;
  LRESULT hit = HTCLIENT;
  std::vector<HWND> skip;
  {
    auto l = LockState();
    State& s = S();
    moveSize = FindAlive(s.moveSize.hwnd) != nullptr;
    captured = !moveSize && FindAlive(s.capture) != nullptr;
    if (ev.kind == InputEvent::kMouseWheel)
      target = FindAlive(s.focus) ? s.focus : (FindAlive(s.active) ? s.active : nullptr);
    else
      target = moveSize ? s.moveSize.hwnd : captured ? s.capture : HitWindow(ev.pt);
  }
  for (;;) {
    if (!target) return Cooked::kEaten;
    {
      auto l = LockState();
      Wnd* w = Find(target);
      if (!w) return Cooked::kEaten;
      if (w->queue.get() != &q) {
        *elsewhere = target;
        return Cooked::kElsewhere;
      }
    }
    if (moveSize) return CookMoveSize(ev);
    if (ev.kind == InputEvent::kMouseWheel) {
      ev.msg = MSG{target, WM_MOUSEWHEEL, MAKEWPARAM(ev.keys, ev.wheel), MAKELPARAM(ev.pt.x, ev.pt.y), ev.time, ev.pt};
      return Cooked::kMessage;
    }
    if (captured) break;
    hit = SendMessage(target, WM_NCHITTEST, 0, MAKELPARAM(ev.pt.x, ev.pt.y));
    if (hit != HTTRANSPARENT) break;
    // A transparent window hands the point to the windows beneath it.
    skip.push_back(target);
    auto l = LockState();
    target = HitWindow(ev.pt, skip);
  }
  if (captured) hit = HTCLIENT;
  bool disabled;
  HWND top;
  {
    auto l = LockState();
    Wnd* w = Find(target);
    if (!w) return Cooked::kEaten;
    disabled = (w->style & WS_DISABLED) != 0;
    top = TopLevelOf(w)->self;
  }
  UINT downMsg = ev.kind == InputEvent::kMouseButton ? ev.button : 0;
  UINT rawMsg = ev.kind == InputEvent::kMouseMove ? WM_MOUSEMOVE : (ev.down ? downMsg : downMsg + 1);
  if (disabled) hit = HTERROR;
  if (!captured) {
    SendMessage(target, WM_SETCURSOR, reinterpret_cast<WPARAM>(target), MAKELPARAM(static_cast<WORD>(hit), rawMsg));
    if (!IsWindow(target)) return Cooked::kEaten;
  }
  if (disabled) {
    // A click on a window disabled by a modal dialog brings the dialog forward (not a tip the window
    // owns, which never takes the activation).
    if (ev.kind == InputEvent::kMouseButton && ev.down)
      if (HWND popup = EnabledPopupOf(top)) Activate(popup, WA_CLICKACTIVE);
    return Cooked::kEaten;
  }
  if (ev.kind == InputEvent::kMouseButton && ev.down && !captured) {
    bool inactive, noActivate;
    {
      auto l = LockState();
      Wnd* t = Find(top);
      inactive = S().active != top;
      noActivate = !t || (t->exStyle & WS_EX_NOACTIVATE);
    }
    if (inactive && !noActivate) {
      LRESULT ma = SendMessage(target, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(top),
                               MAKELPARAM(static_cast<WORD>(hit), rawMsg));
      if (ma == MA_ACTIVATE || ma == MA_ACTIVATEANDEAT) Activate(top, WA_CLICKACTIVE);
      if (ma == MA_ACTIVATEANDEAT || ma == MA_NOACTIVATEANDEAT) return Cooked::kEaten;
      if (!IsWindow(target)) return Cooked::kEaten;
    }
  }
  bool client = hit == HTCLIENT;
  UINT msg = rawMsg;
  if (ev.kind == InputEvent::kMouseButton && ev.down) {
    auto l = LockState();
    State& s = S();
    Wnd* w = Find(target);
    bool allowed = !client || (w && (w->cls->style & CS_DBLCLKS));
    ClickRecord& c = s.lastClick;
    bool dbl = allowed && c.valid && c.hwnd == target && c.button == downMsg && c.client == client &&
               ev.time - c.time <= GetDoubleClickTime() &&
               std::abs(ev.pt.x - c.pt.x) <= GetSystemMetrics(SM_CXDOUBLECLK) / 2 &&
               std::abs(ev.pt.y - c.pt.y) <= GetSystemMetrics(SM_CYDOUBLECLK) / 2;
    if (dbl) {
      msg = downMsg + 2;  // WM_xBUTTONDBLCLK
      c.valid = false;
    } else {
      c = ClickRecord{target, downMsg, client, ev.time, ev.pt, true};
    }
  }
  if (client) {
    POINT o;
    {
      auto l = LockState();
      Wnd* w = Find(target);
      if (!w) return Cooked::kEaten;
      o = ClientOriginOnScreen(w);
    }
    ev.msg = MSG{target, msg, ev.keys, MAKELPARAM(ev.pt.x - o.x, ev.pt.y - o.y), ev.time, ev.pt};
  } else {
    // Non-client messages: WM_NCMOUSEMOVE is WM_MOUSEMOVE - 0x160, the buttons - 0x160 as well.
    ev.msg = MSG{
        target, msg - (WM_MOUSEMOVE - WM_NCMOUSEMOVE), static_cast<WPARAM>(hit), MAKELPARAM(ev.pt.x, ev.pt.y), ev.time,
        ev.pt};
  }
  return Cooked::kMessage;
}

Cooked CookKey(ThreadQueue& q, InputEvent& ev, HWND* elsewhere) {
  HWND target;
  bool noFocus;
  {
    auto l = LockState();
    State& s = S();
    noFocus = !FindAlive(s.focus);
    target = noFocus ? (FindAlive(s.active) ? s.active : nullptr) : s.focus;
    Wnd* w = Find(target);
    if (!w) return Cooked::kEaten;
    if (w->queue.get() != &q) {
      *elsewhere = target;
      return Cooked::kElsewhere;
    }
  }
  if (ev.kind == InputEvent::kText) {
    ev.msg = MSG{target, WM_CHAR, static_cast<BYTE>(ev.text[0]), 1, ev.time, ev.pt};
    return Cooked::kMessage;
  }
  const BYTE* keys = ev.keyState.data();
  bool alt = KeyDown(keys, VK_MENU) && !KeyDown(keys, VK_CONTROL);
  bool sys = alt || ev.vk == VK_F10 || noFocus;
  UINT msg = ev.down ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP);
  ev.msg = MSG{target, msg, ev.vk, ev.keyLParam | (alt ? (1 << 29) : 0), ev.time, ev.pt};
  return Cooked::kMessage;
}

bool InRange(UINT m, UINT lo, UINT hi) {
  if (lo == 0 && hi == 0) return true;
  if (lo <= hi) return m >= lo && m <= hi;
  return m >= lo || m <= hi;
}

}  // namespace

bool TakeInput(ThreadQueue& q, MSG* out, HWND filter, UINT lo, UINT hi, bool remove) {
  for (;;) {
    InputEvent ev;
    {
      std::lock_guard<std::mutex> l(q.m);
      if (q.input.empty()) return false;
      InputEvent& head = q.input.front();
      if (head.cooked) {
        bool match = (!filter || head.msg.hwnd == filter) && filter != reinterpret_cast<HWND>(-1) &&
                     InRange(head.msg.message, lo, hi);
        if (!match) return false;
        *out = head.msg;
        if (!remove) return true;
        ev = std::move(head);
        q.input.pop_front();
      } else {
        if (head.cooking) return false;  // a handler called while this event is being cooked
        head.cooking = true;
        ev = head;
      }
    }
    if (ev.cooked) {
      // Taken: the key state follows the message.
      auto l = LockState();
      std::copy(ev.keyState.begin(), ev.keyState.end(), std::begin(S().syncKeys));
      if (out->message == WM_KEYDOWN || out->message == WM_SYSKEYDOWN) {
        q.lastKeyText = ev.text;
        q.lastKeyMsg = *out;
      }
      return true;
    }
    HWND elsewhere = nullptr;
    Cooked c = (ev.kind == InputEvent::kKey || ev.kind == InputEvent::kText) ? CookKey(q, ev, &elsewhere)
                                                                             : CookMouse(q, ev, &elsewhere);
    std::shared_ptr<ThreadQueue> other;
    {
      std::lock_guard<std::mutex> l(q.m);
      InputEvent& head = q.input.front();
      head.cooking = false;
      if (c == Cooked::kMessage) {
        head.cooked = true;
        head.msg = ev.msg;
        continue;
      }
      q.input.pop_front();
    }
    if (c == Cooked::kElsewhere) {
      {
        auto l = LockState();
        if (Wnd* w = Find(elsewhere)) other = w->queue;
      }
      if (other) {
        std::lock_guard<std::mutex> l(other->m);
        ev.cooking = false;
        other->input.push_back(std::move(ev));
        other->Arrived();
      }
    }
  }
}

void BeginMoveSize(HWND hwnd, int hit) {
  HWND oldCapture;
  {
    auto l = LockState();
    State& s = S();
    Wnd* w = FindAlive(hwnd);
    if (!w || !KeyDown(s.asyncKeys, VK_LBUTTON)) return;
    s.moveSize = MoveSizeState{hwnd, hit, s.cursor, w->rect};
    oldCapture = s.capture;
    s.capture = hwnd;
  }
  if (oldCapture && oldCapture != hwnd) SendMessage(oldCapture, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(hwnd));
  SendMessage(hwnd, WM_ENTERSIZEMOVE, 0, 0);
}

void ForgetInputWindow(HWND hwnd) {
  HWND lostCapture = nullptr, lostFocus = nullptr;
  {
    auto l = LockState();
    State& s = S();
    if (s.capture && IsDescendant(hwnd, s.capture)) {
      lostCapture = s.capture;
      s.capture = nullptr;
    }
    if (s.moveSize.hwnd && IsDescendant(hwnd, s.moveSize.hwnd)) s.moveSize = MoveSizeState{};
    if (s.focus && IsDescendant(hwnd, s.focus)) {
      lostFocus = s.focus;
      s.focus = nullptr;
    }
    if (s.tracking.hwnd && IsDescendant(hwnd, s.tracking.hwnd)) StopTracking();
  }
  if (lostCapture) SendMessage(lostCapture, WM_CAPTURECHANGED, 0, 0);
  if (lostFocus) SendMessage(lostFocus, WM_KILLFOCUS, 0, 0);
}

FocusAsHeard::FocusAsHeard(const NoticeExtras& extras) {
  if (!extras.tellsFocus) return;
  auto l = LockState();
  t_heard.push_back(HeardFocus{extras.focus, S().focus});
  on_ = true;
}

FocusAsHeard::~FocusAsHeard() {
  if (on_) t_heard.pop_back();
}

WPARAM MouseKeyFlags() {
  auto l = LockState();
  return KeyFlagsFrom(S().asyncKeys);
}

HWND Activate(HWND hwnd, int how, bool onlyIfUsable) {
  HWND old;
  {
    auto l = LockState();
    State& s = S();
    if (hwnd) {
      Wnd* w = FindAlive(hwnd);
      if (!w) return nullptr;
      w = TopLevelOf(w);
      hwnd = w->self;
      // Looked at as the activation is made: a window hidden meanwhile by its own thread is not
      // activated.
      if (onlyIfUsable && (!(w->style & WS_VISIBLE) || (w->style & WS_DISABLED) || (w->exStyle & WS_EX_NOACTIVATE)))
        return s.active;
    }
    old = s.active;
    if (old == hwnd) return old;
    s.active = hwnd;
    // The window at the root of its owners remembers it, itself included (GetLastActivePopup).
    if (Wnd* w = FindAlive(hwnd)) {
      Wnd* root = w;
      for (int depth = 0; depth < 64 && root->owner; ++depth) {
        Wnd* o = FindAlive(root->owner);
        if (!o) break;
        root = o;
      }
      root->lastActivePopup = hwnd;
    }
  }
  // On top of its band, the windows it owns above it (the z-order keeps them so); the display
  // follows when the screen brings it into line. A window of another thread is raised without
  // waiting for its thread.
  if (hwnd) PlaceWindow(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_ASYNCWINDOWPOS);
  ScreenOutOfLine();
  if (Find(old)) {
    // The window that loses the activation hears of it at once on this thread; a window of another
    // thread hears of it when that thread next takes its messages, as on Windows (a thread that
    // takes none for now, a play composing its pictures that owns a page, does not hold this one),
    // and sees meanwhile the focus its thread had when it lost the activation, as its own thread's
    // focus on Windows (the dialog manager saves its focused control then).
    NoticeExtras heard;
    {
      auto l = LockState();
      const Wnd* o = Find(old);
      if (o && o->threadId != CurrentThreadId()) {
        heard.tellsFocus = true;
        if (S().focus && IsDescendant(old, S().focus)) heard.focus = S().focus;
      }
    }
    SendNotice(old, WM_NCACTIVATE, FALSE, 0, heard);
    bool givenBack;
    {
      // Its thread may have taken its messages inside its WM_NCACTIVATE and heard there that an
      // activation made meanwhile gave it the activation back: it is not told then that it is inactive.
      auto l = LockState();
      givenBack = S().active == old;
    }
    if (!givenBack)
      SendNotice(old, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, IsIconic(old)), reinterpret_cast<LPARAM>(hwnd), heard);
    HWND lost = nullptr;
    {
      auto l = LockState();
      // The focus leaves it, unless an activation that came meanwhile (made by its handler or by
      // another thread) gave it the activation back.
      if (S().focus && IsDescendant(old, S().focus) && S().active != old) {
        lost = S().focus;
        S().focus = nullptr;
      }
    }
    if (lost) SendNotifyMessage(lost, WM_KILLFOCUS, 0, 0);
  }
  {
    // An activation that another one overtook meanwhile tells the window it meant no more.
    auto l = LockState();
    if (S().active != hwnd) return old;
  }
  if (hwnd && IsWindow(hwnd)) {
    // At once on this thread; a window of another thread hears of it when its thread next takes its
    // messages, and then takes the focus only if it is still the active window.
    SendNotifyMessage(hwnd, WM_NCACTIVATE, TRUE, 0);
    SendNotifyMessage(hwnd, WM_ACTIVATE, MAKEWPARAM(how, IsIconic(hwnd)), reinterpret_cast<LPARAM>(old));
  }
  return old;
}

void ActivateOther(HWND leaving) {
  HWND next = nullptr;
  {
    auto l = LockState();
    auto usable = [&](Wnd* w) {
      return w && w->self != leaving && !w->destroying && (w->style & WS_VISIBLE) &&
             !(w->style & (WS_DISABLED | WS_MINIMIZE)) && !(w->exStyle & WS_EX_NOACTIVATE) &&
             !IsDescendant(leaving, w->self);
    };
    Wnd* l0 = Find(leaving);
    Wnd* owner = l0 ? Find(l0->owner) : nullptr;
    if (usable(owner)) {
      next = owner->self;
    } else {
      for (HWND h : Desktop()->children) {
        Wnd* w = Find(h);
        if (usable(w) && !(w->exStyle & WS_EX_TOOLWINDOW)) {
          next = h;
          break;
        }
      }
    }
  }
  Activate(next, WA_ACTIVE);
}

}  // namespace user

// ---- Raw input -------------------------------------------------------------------------------

namespace user {

void InjectMouseMove(POINT screen, DWORD time) {
  {
    auto l = LockState();
    S().cursor = screen;
  }
  InputEvent ev;
  ev.kind = InputEvent::kMouseMove;
  ev.pt = screen;
  ev.time = time;
  Deliver(std::move(ev));
}

void InjectMouseButton(UINT downMessage, bool down, POINT screen, DWORD time) {
  {
    auto l = LockState();
    S().cursor = screen;
    BYTE& k = S().asyncKeys[ButtonKey(downMessage)];
    k = down ? static_cast<BYTE>(k | 0x80) : static_cast<BYTE>(k & ~0x80);
  }
  InputEvent ev;
  ev.kind = InputEvent::kMouseButton;
  ev.button = downMessage;
  ev.down = down;
  ev.pt = screen;
  ev.time = time;
  Deliver(std::move(ev));
}

void InjectMouseWheel(int delta, POINT screen, DWORD time) {
  {
    auto l = LockState();
    S().cursor = screen;
  }
  InputEvent ev;
  ev.kind = InputEvent::kMouseWheel;
  ev.wheel = delta;
  ev.pt = screen;
  ev.time = time;
  Deliver(std::move(ev));
}

void InjectKey(UINT vk, bool down, const std::string& text, DWORD time) {
  if (vk == 0 || vk > 0xFE) return;
  InputEvent ev;
  {
    auto l = LockState();
    State& s = S();
    bool wasDown = KeyDown(s.asyncKeys, static_cast<int>(vk));
    auto set = [&](int key, bool on) {
      BYTE& k = s.asyncKeys[key];
      k = on ? static_cast<BYTE>(k | 0x80) : static_cast<BYTE>(k & ~0x80);
    };
    if (down && !wasDown && (vk == VK_CAPITAL || vk == VK_NUMLOCK || vk == VK_SCROLL)) s.asyncKeys[vk] ^= 0x01;
    set(static_cast<int>(vk), down);
    // The generic and the sided names of the modifier keys move together.
    if (vk == VK_SHIFT || vk == VK_LSHIFT || vk == VK_RSHIFT) {
      if (vk != VK_SHIFT)
        set(VK_SHIFT, down);
      else
        set(VK_LSHIFT, down);
    }
    if (vk == VK_CONTROL || vk == VK_LCONTROL || vk == VK_RCONTROL) {
      if (vk != VK_CONTROL)
        set(VK_CONTROL, down);
      else
        set(VK_LCONTROL, down);
    }
    if (vk == VK_MENU || vk == VK_LMENU || vk == VK_RMENU) {
      if (vk != VK_MENU)
        set(VK_MENU, down);
      else
        set(VK_LMENU, down);
    }
    UINT scan = ScanCode(vk);
    ev.keyLParam = static_cast<LPARAM>(1 | ((scan & 0xFF) << 16) | ((scan & 0x100) ? (1u << 24) : 0) |
                                       (wasDown ? (1u << 30) : 0) | (down ? 0 : (1u << 31)));
    ev.pt = s.cursor;
  }
  ev.kind = InputEvent::kKey;
  ev.vk = vk;
  ev.down = down;
  ev.text = down ? text : std::string();
  ev.time = time;
  Deliver(std::move(ev));
}

void InjectText(const std::string& text, DWORD time) {
  for (char c : text) {
    InputEvent ev;
    ev.kind = InputEvent::kText;
    ev.text = std::string(1, c);
    ev.time = time;
    {
      auto l = LockState();
      ev.pt = S().cursor;
    }
    Deliver(std::move(ev));
  }
}

void ScreenMovedWindow(HWND hwnd, int x, int y) {
  PlaceWindow(hwnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void ScreenSizedWindow(HWND hwnd, int width, int height) {
  PlaceWindow(hwnd, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void ScreenClosedWindow(HWND hwnd) { PostMessage(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0); }

void ScreenActivatedWindow(HWND hwnd) {
  // A window that never activates (a menu, a tip) stays out of it when the display gives it the
  // focus; so does a disabled one, and one the program has hidden since (a focus read late), looked
  // at as the activation is made.
  Activate(hwnd, WA_CLICKACTIVE, true);
}

void ScreenRestoredWindow(HWND hwnd) {
  if (IsIconic(hwnd)) ShowWindow(hwnd, SW_RESTORE);
}

void ScreenMinimizedWindow(HWND hwnd) {
  // An owned window is not minimised on its own, as on Windows: a manager that iconifies a window's
  // transients with it may report them before it, and the window at the root of its owners is
  // minimised then, which hides it with the others it owns (they come back with it).
  {
    auto l = LockState();
    std::vector<HWND> seen;
    for (Wnd* w = FindAlive(hwnd); w && w->owner && std::find(seen.begin(), seen.end(), w->self) == seen.end();) {
      seen.push_back(w->self);
      Wnd* owner = FindAlive(w->owner);
      if (!owner) break;
      w = TopLevelOf(owner);
      hwnd = w->self;
    }
  }
  // A window the layer has hidden (one hidden with its minimised owner, which a window manager may
  // report minimised along with it) stays as the layer has it.
  if (IsWindowVisible(hwnd) && !IsIconic(hwnd)) ShowWindow(hwnd, SW_SHOWMINNOACTIVE);
  // The display follows the layer again where it minimised a window that the layer keeps shown.
  ScreenOutOfLine();
}

std::string KeyText(UINT vk, bool shift, bool caps, bool control) {
  if (vk >= 'A' && vk <= 'Z') {
    if (control) return std::string(1, static_cast<char>(vk - 'A' + 1));
    bool upper = shift != caps;
    return std::string(1, static_cast<char>(upper ? vk : vk - 'A' + 'a'));
  }
  if (control) return vk == VK_RETURN ? "\n" : (vk == VK_ESCAPE ? "\x1b" : std::string());
  if (vk >= '0' && vk <= '9') return std::string(1, shift ? ")!@#$%^&*("[vk - '0'] : static_cast<char>(vk));
  if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9) return std::string(1, static_cast<char>('0' + (vk - VK_NUMPAD0)));
  struct Oem {
    UINT vk;
    char plain, shifted;
  };
  static const Oem oem[] = {{VK_OEM_1, ';', ':'},     {VK_OEM_PLUS, '=', '+'},   {VK_OEM_COMMA, ',', '<'},
                            {VK_OEM_MINUS, '-', '_'}, {VK_OEM_PERIOD, '.', '>'}, {VK_OEM_2, '/', '?'},
                            {VK_OEM_3, '`', '~'},     {VK_OEM_4, '[', '{'},      {VK_OEM_5, '\\', '|'},
                            {VK_OEM_6, ']', '}'},     {VK_OEM_7, '\'', '"'},     {VK_SPACE, ' ', ' '},
                            {VK_MULTIPLY, '*', '*'},  {VK_ADD, '+', '+'},        {VK_SUBTRACT, '-', '-'},
                            {VK_DECIMAL, '.', '.'},   {VK_DIVIDE, '/', '/'},     {VK_RETURN, '\r', '\r'},
                            {VK_BACK, '\b', '\b'},    {VK_TAB, '\t', '\t'},      {VK_ESCAPE, '\x1b', '\x1b'}};
  for (const Oem& o : oem)
    if (o.vk == vk) return std::string(1, shift ? o.shifted : o.plain);
  return std::string();
}

}  // namespace user

using namespace user;

// ---- Focus, activation, capture, tracking, keys -------------------------------------------------

namespace {

// SetFocus; with `whileActive`, only while the window's top-level window is the active one, looked
// at as the focus is set.
HWND SetFocusOf(HWND hwnd, bool whileActive) {
  if (!hwnd) {
    HWND old;
    {
      auto l = LockState();
      old = S().focus;
      S().focus = nullptr;
    }
    if (old) SendMessage(old, WM_KILLFOCUS, 0, 0);
    return old;
  }
  HWND top, before;
  bool activate;
  {
    auto l = LockState();
    Wnd* w = FindAlive(hwnd);
    if (!w || (w->style & WS_DISABLED)) return nullptr;
    before = S().focus;
    if (before == hwnd) return hwnd;
    top = TopLevelOf(w)->self;
    activate = S().active != top;
    if (activate && whileActive) return nullptr;
  }
  if (activate) Activate(top, WA_ACTIVE);  // may move the focus to `top` on the way
  HWND old;
  {
    auto l = LockState();
    if (!FindAlive(hwnd)) return nullptr;
    if (whileActive && S().active != top) return nullptr;
    old = S().focus;
    if (old == hwnd) return before;
    S().focus = hwnd;
  }
  if (old && IsWindow(old)) SendMessage(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
  {
    auto l = LockState();
    if (S().focus != hwnd) return before;
  }
  SendMessage(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
  return before;
}

}  // namespace

namespace user {

void FocusWhileActive(HWND hwnd) { SetFocusOf(hwnd, true); }

}  // namespace user

HWND GetLastActivePopup(HWND hwnd) {
  auto l = LockState();
  const Wnd* w = FindAlive(hwnd);
  if (!w) return nullptr;
  const Wnd* popup = FindAlive(w->lastActivePopup);
  if (!popup || !(popup->style & WS_VISIBLE) || (popup->style & WS_DISABLED)) return hwnd;
  return popup->self;
}

HWND SetFocus(HWND hwnd) { return SetFocusOf(hwnd, false); }

HWND GetFocus() {
  auto l = LockState();
  // A window hearing late that it lost the activation sees the focus its thread had then.
  if (!t_heard.empty() && t_heard.back().atStart == S().focus)
    return FindAlive(t_heard.back().then) ? t_heard.back().then : nullptr;
  return FindAlive(S().focus) ? S().focus : nullptr;
}

HWND SetActiveWindow(HWND hwnd) {
  if (hwnd && !IsWindow(hwnd)) return nullptr;
  return Activate(hwnd, WA_ACTIVE);
}

HWND GetActiveWindow() {
  auto l = LockState();
  return Find(S().active) ? S().active : nullptr;
}

BOOL SetForegroundWindow(HWND hwnd) {
  if (!IsWindow(hwnd)) return FALSE;
  Activate(hwnd, WA_ACTIVE);
  return TRUE;
}

HWND GetForegroundWindow() { return GetActiveWindow(); }

HWND SetCapture(HWND hwnd) {
  HWND old;
  {
    auto l = LockState();
    if (!FindAlive(hwnd)) return nullptr;
    old = S().capture;
    S().capture = hwnd;
    if (S().moveSize.hwnd && S().moveSize.hwnd != hwnd) S().moveSize = MoveSizeState{};
  }
  if (old && old != hwnd) SendMessage(old, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(hwnd));
  return old;
}

BOOL ReleaseCapture() {
  HWND old;
  {
    auto l = LockState();
    old = S().capture;
    S().capture = nullptr;
    S().moveSize = MoveSizeState{};
  }
  if (old) SendMessage(old, WM_CAPTURECHANGED, 0, 0);
  auto l = LockState();
  UpdateTracking(S().cursor);  // a window left while it held the capture hears of it now
  return TRUE;
}

HWND GetCapture() {
  auto l = LockState();
  return FindAlive(S().capture) ? S().capture : nullptr;
}

BOOL TrackMouseEvent(LPTRACKMOUSEEVENT tme) {
  if (!tme || tme->cbSize < sizeof(TRACKMOUSEEVENT)) return FALSE;
  auto l = LockState();
  State& s = S();
  if (tme->dwFlags & TME_QUERY) {
    tme->dwFlags = s.tracking.hwnd ? s.tracking.flags : 0;
    tme->hwndTrack = s.tracking.hwnd;
    tme->dwHoverTime = s.tracking.hoverTime;
    return TRUE;
  }
  Wnd* w = FindAlive(tme->hwndTrack);
  if (!w) return FALSE;
  DWORD kinds = tme->dwFlags & (TME_HOVER | TME_LEAVE);
  if (tme->dwFlags & TME_CANCEL) {
    if (s.tracking.hwnd == tme->hwndTrack) {
      s.tracking.flags &= ~kinds;
      if (!(s.tracking.flags & (TME_HOVER | TME_LEAVE))) StopTracking();
    }
    return TRUE;
  }
  if (s.tracking.hwnd != tme->hwndTrack) StopTracking();
  s.tracking.hwnd = tme->hwndTrack;
  s.tracking.flags = (s.tracking.flags & (TME_HOVER | TME_LEAVE)) | kinds | (tme->dwFlags & TME_NONCLIENT);
  if (!OverTracked(s.cursor)) {
    // Not over the window now: the leave is due at once.
    if (kinds & TME_LEAVE)
      PostToWindow(tme->hwndTrack, (tme->dwFlags & TME_NONCLIENT) ? WM_NCMOUSELEAVE : WM_MOUSELEAVE, 0, 0);
    StopTracking();
    return TRUE;
  }
  if (kinds & TME_HOVER) {
    s.tracking.hoverTime = tme->dwHoverTime == HOVER_DEFAULT ? 400 : tme->dwHoverTime;
    s.tracking.hoverOrigin = s.cursor;
    s.tracking.hoverStart = TimerTickCount();
    ScheduleHover(TimerNow() + std::chrono::milliseconds(s.tracking.hoverTime));
  }
  return TRUE;
}

BOOL GetCursorPos(LPPOINT point) {
  if (!point) return FALSE;
  auto l = LockState();
  *point = S().cursor;
  return TRUE;
}

BOOL SetCursorPos(int x, int y) {
  GetScreen().WarpCursor(POINT{x, y});
  InjectMouseMove(POINT{x, y}, GetTickCount());
  return TRUE;
}

UINT GetDoubleClickTime() { return 500; }

BOOL TranslateMessage(const MSG* msg) {
  if (!msg) return FALSE;
  UINT m = msg->message;
  if (m == WM_KEYUP || m == WM_SYSKEYUP) return TRUE;
  if (m != WM_KEYDOWN && m != WM_SYSKEYDOWN) return FALSE;
  auto q = CurrentQueue();
  const MSG& k = q->lastKeyMsg;
  std::string text;
  if (k.hwnd == msg->hwnd && k.message == m && k.wParam == msg->wParam && k.lParam == msg->lParam &&
      k.time == msg->time)
    text = q->lastKeyText;
  if (text.empty()) {
    // Keys that type control characters; printable characters come with the key from the screen.
    UINT vk = static_cast<UINT>(msg->wParam);
    bool alt = (msg->lParam & (1 << 29)) != 0;
    bool ctrl = GetKeyState(VK_CONTROL) < 0;
    if (vk == VK_RETURN || vk == VK_BACK || vk == VK_TAB || vk == VK_ESCAPE || (ctrl && !alt && vk >= 'A' && vk <= 'Z'))
      text = KeyText(vk, false, false, ctrl && !alt);
    else if (m == WM_SYSKEYDOWN && alt && ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9')))
      text = KeyText(vk, false, false, false);
  }
  UINT charMsg = m == WM_SYSKEYDOWN ? WM_SYSCHAR : WM_CHAR;
  for (char c : text) PostMessage(msg->hwnd, charMsg, static_cast<BYTE>(c), msg->lParam);
  return TRUE;
}

SHORT GetKeyState(int vk) {
  if (vk < 0 || vk > 255) return 0;
  auto l = LockState();
  BYTE k = S().syncKeys[vk];
  return static_cast<SHORT>(((k & 0x80) ? 0x8000 : 0) | (k & 0x01));
}

SHORT GetAsyncKeyState(int vk) {
  if (vk < 0 || vk > 255) return 0;
  auto l = LockState();
  return static_cast<SHORT>((S().asyncKeys[vk] & 0x80) ? 0x8000 : 0);
}
