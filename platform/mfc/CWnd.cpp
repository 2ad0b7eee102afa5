/*
 * Ties window handles to C++ objects and carries each window's messages to its object.
 * Thread-local maps hold the permanent objects, attached to a window, and the temporary ones that
 * FromHandle makes on demand. Creation arms a CBT hook, which attaches the object and installs
 * AfxWndProc before the window gets its first message. From then on a message runs through
 * AfxCallWndProc, WindowProc and OnWndMsg to the message map, and what no handler takes goes to
 * the window's former procedure. The message in progress is kept in the thread state, where
 * Default and the reflection to child controls read it back. WM_NCDESTROY ends the tie.
 */
#include "platform/mfc/CWnd.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/mfc/AfxState.h"
#include "platform/mfc/CDataExchange.h"
#include "platform/mfc/CMenu.h"
#include "platform/mfc/CWinApp.h"
#include "platform/mfc/Controls.h"

// ---- Thread state ------------------------------------------------------------------------------

namespace {

// Frees a thread's state at the end of that thread, through the destructor of a thread-local
// object.
struct StateHolder {
  AfxThreadState* state = nullptr;
  // On Linux the main thread's id equals the process id; the test below tells it from the other
  // threads that way.
  ~StateHolder() {
    // The main thread's state stays: the application object and other static objects may still
    // destroy windows after this thread's locals are gone.
    if (state && syscall(SYS_gettid) == getpid()) return;
    delete state;
  }
};

thread_local StateHolder t_state;
AfxThreadState* g_mainState = nullptr;  // keeps the main thread's state reachable

// Each dropped object is detached before it is erased. The destructor of a CWnd that still had its
// handle would destroy the live window, which a temporary object does not own.
template <class Map>
void DropTemps(Map& map, bool all, bool (*alive)(typename Map::key_type)) {
  for (auto it = map.begin(); it != map.end();) {
    if (all || !alive(it->first)) {
      it->second->Detach();
      it = map.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace

// Clearing m_hWnd keeps the owners' later destructors from destroying windows through a state that
// is gone. The purge finds this object again through AfxState, so the holder's pointer must still
// be set while this runs; with a null pointer there, a new state would be made and purged instead.
AfxThreadState::~AfxThreadState() {
  if (cbtHook) UnhookWindowsHookEx(cbtHook);
  for (auto& [h, w] : permanentWnds) w->m_hWnd = nullptr;  // the objects belong to their owners
  AfxPurgeTempMaps(true);
}

// The state is made on a thread's first call. The maps in it are therefore per thread: an object
// attached on one thread is not found from another.
AfxThreadState& AfxState() {
  if (!t_state.state) {
    t_state.state = new AfxThreadState();
    if (syscall(SYS_gettid) == getpid()) g_mainState = t_state.state;
  }
  return *t_state.state;
}

// With `all` false only objects whose handle has died are dropped, so pointers to objects of live
// windows stay usable. With `all` true every pointer obtained from a temporary map dangles
// afterwards.
void AfxPurgeTempMaps(bool all) {
  AfxThreadState& s = AfxState();
  DropTemps(s.tempWnds, all, [](HWND h) { return ::IsWindow(h) != FALSE; });
  DropTemps(s.tempMenus, all, [](HMENU h) { return ::IsMenu(h) != FALSE; });
  // GetObjectType returns 0 for a handle that no longer names a GDI object, which serves as the
  // test for life here.
  DropTemps(s.tempDCs, all, [](HDC h) { return ::GetObjectType(h) != 0; });
  DropTemps(s.tempObjects, all, [](HGDIOBJ h) { return ::GetObjectType(h) != 0; });
}

// ---- The window creation hook and the window procedure ------------------------------------------

LRESULT CALLBACK AfxCbtHook(int code, WPARAM wParam, LPARAM lParam) {
  AfxThreadState& s = AfxState();
  // This notification comes from inside CreateWindowEx ahead of WM_NCCREATE, so the object sees
  // the window's creation messages too. Windows created while pWndInit is null pass through
  // untouched.
  if (code == HCBT_CREATEWND && s.pWndInit) {
    HWND hwnd = reinterpret_cast<HWND>(wParam);
    CWnd* wnd = s.pWndInit;
    // Cleared before any other code runs: a window created from PreSubclassWindow or from a later
    // handler would otherwise be taken for this object's window.
    s.pWndInit = nullptr;
    wnd->Attach(hwnd);
    wnd->PreSubclassWindow();
    WNDPROC old =
        reinterpret_cast<WNDPROC>(::SetWindowLongPtr(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&AfxWndProc)));
    // AfxWndProc must not become its own super procedure: DefWindowProc would call it, it would
    // call WindowProc, and the two would recurse without end.
    if (old != &AfxWndProc) *wnd->GetSuperWndProcAddr() = old;
  }
  return CallNextHookEx(s.cbtHook, code, wParam, lParam);
}

// The hook is installed once per thread and stays; setting pWndInit is what arms it for the next
// window created on this thread.
void AfxHookWindowCreate(CWnd* wnd) {
  AfxThreadState& s = AfxState();
  if (!s.cbtHook) s.cbtHook = SetWindowsHookEx(WH_CBT, &AfxCbtHook, nullptr, GetCurrentThreadId());
  s.pWndInit = wnd;
}

// Returns true if the hook took the object. Clearing pWndInit matters when creation failed before
// the hook ran: the next window created on the thread would otherwise be attached to this object.
bool AfxUnhookWindowCreate() {
  AfxThreadState& s = AfxState();
  bool fired = s.pWndInit == nullptr;
  s.pWndInit = nullptr;
  return fired;
}

WNDPROC AfxGetAfxWndProc() { return &AfxWndProc; }

// Sends nest, so the outer message is put back afterwards. If a WM_SIZE handler sends WM_SETFONT
// to another CWnd and then calls Default, Default must find WM_SIZE again. After WindowProc
// returns, wnd may be deleted and is not touched.
LRESULT AfxCallWndProc(CWnd* wnd, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  AfxThreadState& s = AfxState();
  MSG saved = s.lastSentMsg;
  s.lastSentMsg.hwnd = hwnd;
  s.lastSentMsg.message = message;
  s.lastSentMsg.wParam = wParam;
  s.lastSentMsg.lParam = lParam;
  LRESULT result = wnd->WindowProc(message, wParam, lParam);
  s.lastSentMsg = saved;
  return result;
}

// A window can keep this procedure after its object was detached; its messages then get the
// system's default handling.
LRESULT CALLBACK AfxWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  CWnd* wnd = CWnd::FromHandlePermanent(hwnd);
  if (!wnd) return ::DefWindowProc(hwnd, message, wParam, lParam);
  return AfxCallWndProc(wnd, hwnd, message, wParam, lParam);
}

namespace {

// The local static registers the class on first use and keeps the name alive, so the c_str() that
// PreCreateWindow puts into its structure stays valid.
std::string& RegisteredDefaultClass() {
  static std::string name = [] {
    WNDCLASS wc{};
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = ::DefWindowProc;
    wc.hCursor = ::LoadCursor(nullptr, IDC_ARROW);
    wc.lpszClassName = AFX_WND_CLASS;
    ::RegisterClass(&wc);
    return std::string(AFX_WND_CLASS);
  }();
  return name;
}

}  // namespace

// The name is built from the arguments, so equal arguments share one class. Style 8 with no
// cursor, background or icon gives "Afx:8:0:0:0", and a second such call returns the stored name
// without registering again.
LPCTSTR AfxRegisterWndClass(UINT classStyle, HCURSOR cursor, HBRUSH background, HICON icon) {
  char name[96];
  std::snprintf(name, sizeof name, "Afx:%x:%lx:%lx:%lx", classStyle,
                static_cast<unsigned long>(reinterpret_cast<uintptr_t>(cursor)),
                static_cast<unsigned long>(reinterpret_cast<uintptr_t>(background)),
                static_cast<unsigned long>(reinterpret_cast<uintptr_t>(icon)));
  // Names live as long as the process: classes are never unregistered.
  static std::vector<std::unique_ptr<std::string>>* names = new std::vector<std::unique_ptr<std::string>>();
  for (const auto& n : *names)
    if (*n == name) return n->c_str();
  WNDCLASS wc{};
  wc.style = classStyle;
  wc.lpfnWndProc = ::DefWindowProc;
  wc.hCursor = cursor;
  wc.hbrBackground = background;
  wc.hIcon = icon;
  wc.lpszClassName = name;
  // A failed registration is accepted when the class is already known under this name; null is
  // returned only when that look-up fails too.
  if (!::RegisterClass(&wc)) {
    WNDCLASS existing{};
    if (!::GetClassInfo(nullptr, name, &existing)) return nullptr;
  }
  // The strings are held by pointer: when the vector grows, the pointers move but the text handed
  // out earlier stays where it is.
  names->push_back(std::make_unique<std::string>(name));
  return names->back()->c_str();
}

// ---- CWnd --------------------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CWnd, CCmdTarget)

BEGIN_MESSAGE_MAP(CWnd, CCmdTarget)
ON_WM_DRAWITEM()
ON_WM_MEASUREITEM()
ON_WM_DELETEITEM()
ON_WM_COMPAREITEM()
ON_WM_CTLCOLOR()
ON_WM_HSCROLL()
ON_WM_VSCROLL()
ON_WM_NCDESTROY()
END_MESSAGE_MAP()

CWnd::~CWnd() {
  // By now the derived part of the object is gone, so virtual calls made while the window is
  // destroyed end in CWnd's own versions. A derived class that must handle WM_DESTROY itself has
  // to destroy the window in its own destructor.
  if (m_hWnd && ::IsWindow(m_hWnd)) {
    // The object goes before its window: the window goes too (as a window without its object
    // would be handled by a procedure whose object is gone).
    DestroyWindow();
  }
  // Covers a handle whose window has already gone, so that the permanent map does not keep a
  // pointer to this object.
  if (m_hWnd) Detach();
}

// Null means that no object is attached on the calling thread; the window itself may well exist.
CWnd* CWnd::FromHandlePermanent(HWND hwnd) {
  if (!hwnd) return nullptr;
  AfxThreadState& s = AfxState();
  auto it = s.permanentWnds.find(hwnd);
  return it == s.permanentWnds.end() ? nullptr : it->second;
}

// The permanent object wins; otherwise a temporary one is made and reused for later calls. A
// temporary pointer is for immediate use and must not be stored: a purge, or an Attach of the same
// window, deletes the object behind it.
CWnd* CWnd::FromHandle(HWND hwnd) {
  if (!hwnd) return nullptr;
  if (CWnd* w = FromHandlePermanent(hwnd)) return w;
  AfxThreadState& s = AfxState();
  auto it = s.tempWnds.find(hwnd);
  if (it != s.tempWnds.end()) return it->second.get();
  // This is a trigger and not a limit: with 256 live windows in the map nothing is dropped and the
  // map grows on.
  if (s.tempWnds.size() >= 256) AfxPurgeTempMaps(false);
  auto w = std::make_unique<CWnd>();
  w->m_hWnd = hwnd;
  CWnd* raw = w.get();
  s.tempWnds.emplace(hwnd, std::move(w));
  return raw;
}

// The flag is the reverse of DropTemps' `all`: false also drops the objects of live windows.
void CWnd::DeleteTempMap(bool onlyDeadWindows) {
  AfxThreadState& s = AfxState();
  DropTemps(s.tempWnds, !onlyDeadWindows, [](HWND h) { return ::IsWindow(h) != FALSE; });
}

// Keeps the relation one to one: it fails if this object already has a window or the window
// already has a permanent object. The window procedure is left alone; SubclassWindow and the
// creation hook replace it.
BOOL CWnd::Attach(HWND hwnd) {
  if (!hwnd || m_hWnd) return FALSE;
  AfxThreadState& s = AfxState();
  if (s.permanentWnds.count(hwnd)) return FALSE;
  // A temporary object of the same window gives way to the permanent one.
  auto t = s.tempWnds.find(hwnd);
  if (t != s.tempWnds.end()) {
    // The erase below runs the temporary object's destructor, which would destroy the window if it
    // still had the handle.
    t->second->m_hWnd = nullptr;
    s.tempWnds.erase(t);
  }
  s.permanentWnds[hwnd] = this;
  m_hWnd = hwnd;
  return TRUE;
}

// The window lives on, and its procedure is not restored. The map entry is erased only if it is
// this object's, since a temporary object carries a handle without having an entry there.
HWND CWnd::Detach() {
  HWND h = m_hWnd;
  if (h) {
    AfxThreadState& s = AfxState();
    auto it = s.permanentWnds.find(h);
    if (it != s.permanentWnds.end() && it->second == this) s.permanentWnds.erase(it);
  }
  m_hWnd = nullptr;
  return h;
}

// Attaching comes before the procedure is replaced, so that AfxWndProc finds the object from the
// first message it receives. On FALSE the window is unchanged.
BOOL CWnd::SubclassWindow(HWND hwnd) {
  if (!::IsWindow(hwnd) || !Attach(hwnd)) return FALSE;
  PreSubclassWindow();
  WNDPROC old =
      reinterpret_cast<WNDPROC>(::SetWindowLongPtr(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&AfxWndProc)));
  WNDPROC* super = GetSuperWndProcAddr();
  // A super procedure stored earlier is kept, and AfxWndProc is never stored as its own.
  if (old != &AfxWndProc && !*super) *super = old;
  return TRUE;
}

BOOL CWnd::SubclassDlgItem(UINT id, CWnd* parent) {
  if (!parent) return FALSE;
  HWND control = ::GetDlgItem(parent->m_hWnd, static_cast<int>(id));
  return control ? SubclassWindow(control) : FALSE;
}

// The former procedure goes back in before the object lets go of the window. If none was stored,
// AfxWndProc stays installed and, finding no object, passes messages to the system default.
HWND CWnd::UnsubclassWindow() {
  if (!m_hWnd) return nullptr;
  WNDPROC* super = GetSuperWndProcAddr();
  if (*super) ::SetWindowLongPtr(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(*super));
  *super = nullptr;
  return Detach();
}

// Runs before the window exists, so class, style and position can still be changed through cs.
// Returning FALSE calls the creation off.
BOOL CWnd::PreCreateWindow(CREATESTRUCT& cs) {
  if (!cs.lpszClass) cs.lpszClass = RegisteredDefaultClass().c_str();
  return TRUE;
}

BOOL CWnd::CreateEx(DWORD exStyle, LPCTSTR className, LPCTSTR windowName, DWORD style, int x, int y, int width,
                    int height, HWND parent, HMENU idOrMenu, LPVOID param) {
  if (m_hWnd) return FALSE;
  // The values stand in CREATESTRUCT's order, which has height before width and y before x.
  CREATESTRUCT cs{param, AfxGetInstanceHandle(),   idOrMenu,   parent,    height, width, y,
                  x,     static_cast<LONG>(style), windowName, className, exStyle};
  if (!PreCreateWindow(cs)) {
    // No window means no WM_NCDESTROY, so the clean-up an object does in PostNcDestroy is run from
    // here. It may delete this object, so nothing of it is used afterwards.
    PostNcDestroy();
    return FALSE;
  }
  AfxHookWindowCreate(this);
  HWND hwnd = ::CreateWindowEx(cs.dwExStyle, cs.lpszClass, cs.lpszName, static_cast<DWORD>(cs.style), cs.x, cs.y, cs.cx,
                               cs.cy, cs.hwndParent, cs.hMenu, cs.hInstance, cs.lpCreateParams);
  AfxUnhookWindowCreate();
  // The order of the tests matters: if creation failed after the hook ran, WM_NCDESTROY may
  // already have led to the deletion of this object, and a null hwnd keeps m_hWnd from being read.
  return hwnd != nullptr && m_hWnd == hwnd;
}

// A rect from 10,20 to 110,70 becomes a window at 10,20 that is 100 wide and 50 high. The id
// travels in the menu parameter, which the system reads as a child id when WS_CHILD is set.
BOOL CWnd::CreateEx(DWORD exStyle, LPCTSTR className, LPCTSTR windowName, DWORD style, const RECT& rect, CWnd* parent,
                    UINT id, LPVOID param) {
  return CreateEx(exStyle, className, windowName, style, rect.left, rect.top, rect.right - rect.left,
                  rect.bottom - rect.top, parent ? parent->m_hWnd : nullptr,
                  reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), param);
}

// WS_CHILD is added whatever the caller's style says, so the last handle argument counts as a
// child id and not as a menu.
BOOL CWnd::Create(LPCTSTR className, LPCTSTR windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id,
                  CCreateContext* context) {
  return CreateEx(0, className, windowName, style | WS_CHILD, rect.left, rect.top, rect.right - rect.left,
                  rect.bottom - rect.top, parent ? parent->m_hWnd : nullptr,
                  reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), context);
}

BOOL CWnd::DestroyWindow() {
  if (!m_hWnd) return FALSE;
  HWND h = m_hWnd;
  // Found out before the call, because WM_NCDESTROY removes the map entry and may delete this
  // object. For a permanent one no member is read after the window is destroyed.
  bool permanent = FromHandlePermanent(h) == this;
  BOOL result = ::DestroyWindow(h);
  // A window without a permanent object (or one whose procedure was replaced) has not been
  // detached by WM_NCDESTROY.
  if (!permanent && m_hWnd == h) Detach();
  return result;
}

// ---- Messages ---------------------------------------------------------------------------------

const MSG* CWnd::GetCurrentMessage() { return &AfxState().lastSentMsg; }

// Works from the message being handled, with the parameters it arrived with, so it belongs inside
// a handler. Values a handler has changed in its own arguments are not passed on.
LRESULT CWnd::Default() {
  const MSG& m = AfxState().lastSentMsg;
  return DefWindowProc(m.message, m.wParam, m.lParam);
}

// A subclassed control gets its original behaviour here; windows without a stored procedure get
// the system's.
LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  WNDPROC super = *GetSuperWndProcAddr();
  if (super) return ::CallWindowProc(super, m_hWnd, message, wParam, lParam);
  return ::DefWindowProc(m_hWnd, message, wParam, lParam);
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  if (!OnWndMsg(message, wParam, lParam, &result)) result = DefWindowProc(message, wParam, lParam);
  return result;
}

// FALSE means that nobody took the message, and WindowProc then calls DefWindowProc. Commands and
// notifications are routed by control id and code; everything else is looked up in the message
// map.
BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  LRESULT result = 0;
  if (message == WM_COMMAND) {
    if (!OnCommand(wParam, lParam)) return FALSE;
    if (pResult) *pResult = 1;
    return TRUE;
  }
  if (message == WM_NOTIFY) {
    auto* nm = reinterpret_cast<NMHDR*>(lParam);
    if (!nm || !nm->hwndFrom || !OnNotify(wParam, lParam, &result)) return FALSE;
    if (pResult) *pResult = result;
    return TRUE;
  }
  UINT lookup = message;
  UINT ctlColor = 0;
  // The WM_CTLCOLOR family shares one map entry, and the distance from the first message tells the
  // kind: WM_CTLCOLORSTATIC, 0x138, less WM_CTLCOLORMSGBOX, 0x132, gives 6.
  if (message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC) {
    lookup = WM_CTLCOLOR;
    ctlColor = message - WM_CTLCOLORMSGBOX;
  }
  const AFX_MSGMAP_ENTRY* entry = FindMessageEntry(lookup);
  if (!entry) return FALSE;
  AfxMessage m{message, wParam, lParam, 0, ctlColor, nullptr, TRUE};
  // The handler may destroy this object (PostNcDestroy of WM_NCDESTROY): nothing of it is
  // touched afterwards.
  result = entry->pfn(this, m);
  if (pResult) *pResult = result;
  return TRUE;
}

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM lParam) {
  UINT id = LOWORD(wParam);
  HWND control = reinterpret_cast<HWND>(lParam);
  int code = HIWORD(wParam);
  // A control handle marks a notification from a control, which the control's own object may take
  // before this window's handlers. Menus and accelerators send none; their high words differ, so
  // both are given the code CN_COMMAND and reach the same handler.
  if (control) {
    if (AfxState().lockoutNotifyWindow == m_hWnd) return TRUE;  // UpdateData is running
    if (ReflectLastMsg(control)) return TRUE;                   // the control took it
    if (id == 0) return FALSE;
  } else {
    code = CN_COMMAND;
  }
  return OnCmdMsg(id, code, nullptr, nullptr);
}

BOOL CWnd::OnNotify(WPARAM, LPARAM lParam, LRESULT* result) {
  auto* nm = reinterpret_cast<NMHDR*>(lParam);
  HWND control = nm->hwndFrom;
  UINT id = static_cast<UINT>(::GetDlgCtrlID(control));
  UINT code = nm->code;
  if (AfxState().lockoutNotifyWindow == m_hWnd) return TRUE;
  if (ReflectLastMsg(control, result)) return TRUE;
  AFX_NOTIFY notify{result, nm};
  // The notification code fills the low word and WM_NOTIFY the high one: NM_CLICK, -2, becomes
  // 0x004EFFFE. WM_COMMAND codes have a high word of 0, so the two kinds cannot be confused.
  return OnCmdMsg(id, static_cast<int>(MAKELONG(static_cast<WORD>(code), WM_NOTIFY)), &notify, nullptr);
}

// Runs on the control's object for a message that was sent to its parent. TRUE means that the
// control dealt with it and the parent's handlers are skipped.
BOOL CWnd::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  return ReflectChildNotify(message, wParam, lParam, result);
}

BOOL CWnd::ReflectChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  // Adding WM_REFLECT_BASE keeps a reflected message apart from the same message sent to the
  // control itself. Commands and notifications use id 0, as the control answers for itself
  // whatever its id.
  switch (message) {
    case WM_HSCROLL:
    case WM_VSCROLL:
    case WM_PARENTNOTIFY:
    case WM_DRAWITEM:
    case WM_MEASUREITEM:
    case WM_DELETEITEM:
    case WM_VKEYTOITEM:
    case WM_CHARTOITEM:
    case WM_COMPAREITEM: return CWnd::OnWndMsg(WM_REFLECT_BASE + message, wParam, lParam, result);
    case WM_COMMAND: {
      int code = HIWORD(wParam);
      if (CCmdTarget::OnCmdMsg(0, static_cast<int>(MAKELONG(static_cast<WORD>(code), WM_REFLECT_BASE + WM_COMMAND)),
                               nullptr, nullptr)) {
        if (result) *result = 1;
        return TRUE;
      }
      return FALSE;
    }
    case WM_NOTIFY: {
      auto* nm = reinterpret_cast<NMHDR*>(lParam);
      LRESULT local = 0;
      // Handlers write through this pointer, so a caller that passes no result gets a local one.
      AFX_NOTIFY notify{result ? result : &local, nm};
      return CCmdTarget::OnCmdMsg(
          0, static_cast<int>(MAKELONG(static_cast<WORD>(nm->code), WM_REFLECT_BASE + WM_NOTIFY)), &notify, nullptr);
    }
    default:
      if (message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC) {
        AFX_CTLCOLOR ctl{reinterpret_cast<HWND>(lParam), reinterpret_cast<HDC>(wParam), message - WM_CTLCOLORMSGBOX};
        LRESULT local = 0;
        LRESULT* out = result ? result : &local;
        BOOL handled = CWnd::OnWndMsg(WM_REFLECT_BASE + WM_CTLCOLOR, 0, reinterpret_cast<LPARAM>(&ctl), out);
        // A handler that returns no brush has declined, so the parent gets to choose the colours.
        if (!*out) handled = FALSE;
        return handled;
      }
      return FALSE;
  }
}

// Reads the message its parent is handling from the thread state, so it has meaning only during
// that handling and on the same thread.
BOOL CWnd::SendChildNotifyLastMsg(LRESULT* result) {
  const MSG& m = AfxState().lastSentMsg;
  return OnChildNotify(m.message, m.wParam, m.lParam, result);
}

// Only a control with a permanent object can take its message back; for others the answer is FALSE
// and the parent carries on.
BOOL CWnd::ReflectLastMsg(HWND child, LRESULT* result) {
  CWnd* wnd = FromHandlePermanent(child);
  if (!wnd) return FALSE;
  return wnd->SendChildNotifyLastMsg(result);
}

BOOL CWnd::PreTranslateMessage(MSG*) { return FALSE; }

// Offers the message to the target window first and then to each parent that has a permanent
// object, until one takes it.
BOOL CWnd::WalkPreTranslateTree(HWND stop, MSG* msg) {
  for (HWND h = msg->hwnd; h; h = ::GetParent(h)) {
    if (CWnd* w = FromHandlePermanent(h))
      if (w->PreTranslateMessage(msg)) return TRUE;
    // Tested after the window had its turn, so `stop` itself is included. If it is never met, the
    // walk ends where GetParent returns null.
    if (h == stop) break;
  }
  return FALSE;
}

namespace {

// The children are listed before anything is sent, because a handler may destroy or reorder
// windows and break a walk along the sibling chain. The depth limit bounds the recursion.
void SendToDescendants(HWND parent, UINT message, WPARAM wParam, LPARAM lParam, bool deep, int depth) {
  std::vector<HWND> kids;
  for (HWND c = ::GetTopWindow(parent); c; c = ::GetWindow(c, GW_HWNDNEXT)) kids.push_back(c);
  for (HWND c : kids) {
    if (!::IsWindow(c)) continue;
    ::SendMessage(c, message, wParam, lParam);
    if (deep && depth < 64) SendToDescendants(c, message, wParam, lParam, deep, depth + 1);
  }
}

}  // namespace

void CWnd::SendMessageToDescendants(UINT message, WPARAM wParam, LPARAM lParam, BOOL deep) {
  SendToDescendants(m_hWnd, message, wParam, lParam, deep != FALSE, 0);
}

// ---- Modal loops ------------------------------------------------------------------------------

namespace {

bool IsIdleMessage(const MSG& m) {
  // Mouse moves that change nothing and the paint and caret timers do not end idle time.
  return m.message != WM_MOUSEMOVE && m.message != WM_NCMOUSEMOVE && m.message != WM_PAINT && m.message != WM_TIMER &&
         m.message != 0x0118;
}

}  // namespace

// Alternates idle work, while the queue is empty, with pumping messages. It ends when EndModalLoop
// clears the continue flag or the window is gone, which is why both are tested after each step
// that runs foreign code.
int CWnd::RunModalLoop(DWORD flags) {
  bool idle = true;
  LONG idleCount = 0;
  bool showIdle = (flags & MLF_SHOWONIDLE) && !(GetStyle() & WS_VISIBLE);
  HWND parent = ::GetParent(m_hWnd);
  m_nFlags |= WF_MODALLOOP | WF_CONTINUEMODAL;
  MSG msg;
  for (;;) {
    // Looks without removing, so that the message is still in the queue for AfxPumpMessage.
    while (idle && !::PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
      if (!m_hWnd || !ContinueModal()) goto done;
      if (showIdle) {
        ShowWindow(SW_SHOWNORMAL);
        UpdateWindow();
        showIdle = false;
      }
      // The count is 0 only at the start of an idle period, so the parent is told once and not on
      // every round.
      if (!(flags & MLF_NOIDLEMSG) && parent && idleCount == 0)
        ::SendMessage(parent, WM_ENTERIDLE, MSGF_DIALOGBOX, reinterpret_cast<LPARAM>(m_hWnd));
      // The parent's handler may have destroyed the window.
      if (!m_hWnd) goto done;
      // The window gets a rising count and keeps idle time going by returning nonzero; zero ends
      // it until it is started again below.
      if ((flags & MLF_NOKICKIDLE) || !SendMessage(WM_KICKIDLE, MSGF_DIALOGBOX, idleCount++)) idle = false;
      if (AfxState().tempWnds.size() >= 256) AfxPurgeTempMaps(false);
    }
    if (!m_hWnd || !ContinueModal()) goto done;
    do {
      if (!AfxPumpMessage()) {
        // WM_QUIT has been taken from the queue here, so it is posted again for the loops outside
        // this one, which must end too.
        AfxPostQuitMessage(0);
        m_nFlags &= ~(WF_MODALLOOP | WF_CONTINUEMODAL);
        return -1;
      }
      if (!m_hWnd || !ContinueModal()) goto done;
      if (showIdle && (msg.message == 0x0118 || msg.message == WM_SYSKEYDOWN)) {
        ShowWindow(SW_SHOWNORMAL);
        UpdateWindow();
        showIdle = false;
      }
      if (IsIdleMessage(msg)) {
        idle = true;
        idleCount = 0;
      }
    } while (::PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE));
  }
done:
  m_nFlags &= ~(WF_MODALLOOP | WF_CONTINUEMODAL);
  return m_nModalResult;
}

void CWnd::EndModalLoop(int result) {
  // The result is stored before the flag is cleared, as RunModalLoop returns it once it sees the
  // flag gone.
  m_nModalResult = result;
  if (m_nFlags & WF_CONTINUEMODAL) {
    m_nFlags &= ~WF_CONTINUEMODAL;
    // The loop may be waiting for a message; an empty one wakes it to test the flag.
    PostMessage(WM_NULL);
  }
}

// ---- Data exchange ----------------------------------------------------------------------------

BOOL CWnd::UpdateData(BOOL saveAndValidate) {
  CDataExchange dx(this, saveAndValidate);
  AfxThreadState& s = AfxState();
  HWND oldLockout = s.lockoutNotifyWindow;
  // While this is set, OnCommand and OnNotify swallow the notifications of this window's controls,
  // so filling a control does not run its change handler in mid-transfer. The former value is put
  // back afterwards, which lets exchanges of different windows nest.
  s.lockoutNotifyWindow = m_hWnd;
  DoDataExchange(&dx);
  AfxState().lockoutNotifyWindow = oldLockout;
  return dx.m_bFailed ? FALSE : TRUE;
}

// ---- State, tree, positions -------------------------------------------------------------------

BOOL CWnd::ModifyStyle(HWND hwnd, DWORD remove, DWORD add, UINT flags) {
  DWORD style = static_cast<DWORD>(::GetWindowLong(hwnd, GWL_STYLE));
  // Removal comes first, so a bit named in both arguments ends up set: style 5, remove 4, add 2
  // gives 3. FALSE reports that nothing changed.
  DWORD next = (style & ~remove) | add;
  if (style == next) return FALSE;
  ::SetWindowLong(hwnd, GWL_STYLE, static_cast<LONG>(next));
  // Changes to the frame show only after a SetWindowPos with SWP_FRAMECHANGED; the fixed flags
  // keep size, place, order and activation as they are.
  if (flags) ::SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | flags);
  return TRUE;
}

BOOL CWnd::ModifyStyleEx(HWND hwnd, DWORD remove, DWORD add, UINT flags) {
  DWORD style = static_cast<DWORD>(::GetWindowLong(hwnd, GWL_EXSTYLE));
  DWORD next = (style & ~remove) | add;
  if (style == next) return FALSE;
  ::SetWindowLong(hwnd, GWL_EXSTYLE, static_cast<LONG>(next));
  if (flags) ::SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | flags);
  return TRUE;
}

void CWnd::GetWindowText(CString& text) const {
  // The count passed on includes the terminating null, hence n + 1. The reported length can exceed
  // the real one, so ReleaseBuffer takes the length from the text itself.
  int n = ::GetWindowTextLength(m_hWnd);
  char* buf = text.GetBuffer(n);
  ::GetWindowText(m_hWnd, buf, n + 1);
  text.ReleaseBuffer();
}

// A missing control and an empty one look alike to the caller: empty text and 0.
int CWnd::GetDlgItemText(int id, CString& text) const {
  HWND c = ::GetDlgItem(m_hWnd, id);
  if (!c) {
    text.Empty();
    return 0;
  }
  int n = ::GetWindowTextLength(c);
  char* buf = text.GetBuffer(n);
  ::GetWindowText(c, buf, n + 1);
  text.ReleaseBuffer();
  return text.GetLength();
}

// The control keeps the font handle and makes no copy, so the font must outlive its use there. A
// null font selects the system font.
void CWnd::SetFont(CFont* font, BOOL redraw) {
  ::SendMessage(m_hWnd, WM_SETFONT, reinterpret_cast<WPARAM>(font ? font->m_hObject : nullptr), redraw);
}

CFont* CWnd::GetFont() const {
  return CFont::FromHandle(reinterpret_cast<HFONT>(::SendMessage(m_hWnd, WM_GETFONT, 0, 0)));
}

CWnd* CWnd::GetTopLevelParent() const {
  if (!m_hWnd) return nullptr;
  // Up through the parents, then through the owners of the top-level windows met.
  HWND h = GetParentOwner()->m_hWnd;
  for (HWND owner = ::GetWindow(h, GW_OWNER); owner; owner = ::GetWindow(h, GW_OWNER)) h = owner;
  return FromHandle(h);
}

CWnd* CWnd::GetParentOwner() const {
  if (!m_hWnd) return nullptr;
  HWND h = m_hWnd;
  // For a pop-up GetParent returns the owner, so the style is tested first and the climb stops at
  // the first window that is not a child.
  while (::GetWindowLong(h, GWL_STYLE) & WS_CHILD) {
    HWND p = ::GetParent(h);
    if (!p) break;
    h = p;
  }
  return FromHandle(h);
}

// Expects the group's ids to run without gaps from first to last, both included; 0 means that none
// is checked.
int CWnd::GetCheckedRadioButton(int first, int last) const {
  for (int id = first; id <= last; ++id)
    if (::IsDlgButtonChecked(m_hWnd, id)) return id;
  return 0;
}

void CWnd::GotoDlgCtrl(CWnd* control) {
  // Unlike a plain SetFocus, this message lets the dialog keep its default button in step with the
  // focus. TRUE says that the parameter is a handle.
  if (control) ::SendMessage(m_hWnd, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(control->m_hWnd), TRUE);
}

BOOL CWnd::SetWindowPos(const CWnd* after, int x, int y, int cx, int cy, UINT flags) {
  HWND insertAfter = after ? after->m_hWnd : nullptr;
  // The special places (&wndTop, &wndTopMost, ...) are given as handles cast to CWnd pointers.
  uintptr_t v = reinterpret_cast<uintptr_t>(after);
  if (v == reinterpret_cast<uintptr_t>(HWND_TOPMOST) || v == reinterpret_cast<uintptr_t>(HWND_NOTOPMOST) ||
      v == reinterpret_cast<uintptr_t>(HWND_BOTTOM))
    insertAfter = reinterpret_cast<HWND>(v);
  return ::SetWindowPos(m_hWnd, insertAfter, x, y, cx, cy, flags);
}

// A RECT has the layout of two points, so both corners are converted in one call.
void CWnd::ClientToScreen(LPRECT r) const { ::MapWindowPoints(m_hWnd, nullptr, reinterpret_cast<LPPOINT>(r), 2); }
void CWnd::ScreenToClient(LPRECT r) const { ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<LPPOINT>(r), 2); }

void CWnd::CenterWindow(CWnd* alternateOwner) {
  if (!m_hWnd) return;
  DWORD style = GetStyle();
  RECT area, mine;
  ::GetWindowRect(m_hWnd, &mine);
  HWND center = nullptr;
  // A child is centred in its parent's client area, worked out in screen coordinates like the
  // other case and converted back at the end.
  if (style & WS_CHILD) {
    HWND parent = ::GetParent(m_hWnd);
    ::GetClientRect(parent, &area);
    POINT p{0, 0};
    ::ClientToScreen(parent, &p);
    ::OffsetRect(&area, p.x, p.y);
  } else {
    center = alternateOwner ? alternateOwner->m_hWnd : ::GetWindow(m_hWnd, GW_OWNER);
    if (!center)
      if (CWnd* main = AfxGetMainWnd(); main && main != this) center = main->m_hWnd;
    // A hidden or minimized window has no useful position to centre on; the work area takes its
    // place.
    if (center && (!::IsWindowVisible(center) || ::IsIconic(center))) center = nullptr;
    if (center) {
      ::GetWindowRect(center, &area);
    } else {
      ::SystemParametersInfo(SPI_GETWORKAREA, 0, &area, 0);
    }
  }
  int w = mine.right - mine.left, h = mine.bottom - mine.top;
  // With an area from 0 to 1000 and a window 300 wide this gives 500 - 150 = 350.
  int x = (area.left + area.right) / 2 - w / 2;
  int y = (area.top + area.bottom) / 2 - h / 2;
  if (!(style & WS_CHILD)) {
    // Within the work area, as Windows keeps a centred window off its taskbar.
    RECT work{};
    ::SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0);
    // The left edge is applied last, so it wins when the window is too wide: for a work area from
    // 0 to 800 and a width of 1000, min gives -200 at most and max brings it back to 0.
    x = std::max<int>(work.left, std::min<int>(x, work.right - w));
    y = std::max<int>(work.top, std::min<int>(y, work.bottom - h));
  } else {
    // SetWindowPos takes a child's position relative to its parent's client area.
    POINT p{x, y};
    ::ScreenToClient(::GetParent(m_hWnd), &p);
    x = p.x;
    y = p.y;
  }
  ::SetWindowPos(m_hWnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

BOOL CWnd::GetScrollInfo(int bar, LPSCROLLINFO info, UINT mask) {
  if (!info) return FALSE;
  info->cbSize = sizeof(SCROLLINFO);
  info->fMask = mask;
  return ::GetScrollInfo(m_hWnd, bar, info);
}

int CWnd::GetScrollLimit(int bar) {
  SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE, 0, 0, 0, 0, 0};
  if (!::GetScrollInfo(m_hWnd, bar, &si)) return 0;
  // The last position at which a full page still fits: maximum 99 and page 10 give 90, and page 0
  // leaves 99. A page larger than the range would fall below the minimum, which the next line
  // prevents.
  int limit = si.nMax - std::max<int>(static_cast<int>(si.nPage) - 1, 0);
  return std::max(limit, si.nMin);
}

CMenu* CWnd::GetSystemMenu(BOOL revert) const { return CMenu::FromHandle(::GetSystemMenu(m_hWnd, revert)); }

int CWnd::MessageBox(LPCTSTR text, LPCTSTR caption, UINT type) {
  if (!caption) {
    CWinApp* app = AfxGetApp();
    caption = app && app->m_pszAppName ? app->m_pszAppName : "Error";
  }
  return ::MessageBox(m_hWnd, text, caption, type);
}

// ---- Default handlers -------------------------------------------------------------------------

int CWnd::OnCreate(LPCREATESTRUCT) { return static_cast<int>(Default()); }
// The handlers from here to OnParentNotify are what a derived handler reaches when it calls its
// base class. Their arguments are ignored, because Default resends the current message as it came.
void CWnd::OnDestroy() { Default(); }
void CWnd::OnClose() { Default(); }
void CWnd::OnPaint() { Default(); }
void CWnd::OnNcPaint() { Default(); }
BOOL CWnd::OnEraseBkgnd(CDC*) { return static_cast<BOOL>(Default()); }
void CWnd::OnIconEraseBkgnd(CDC*) { Default(); }
void CWnd::OnSize(UINT, int, int) { Default(); }
void CWnd::OnSizing(UINT, LPRECT) { Default(); }
void CWnd::OnMove(int, int) { Default(); }
void CWnd::OnTimer(UINT_PTR) { Default(); }
void CWnd::OnShowWindow(BOOL, UINT) { Default(); }
void CWnd::OnEnable(BOOL) { Default(); }
void CWnd::OnActivate(UINT, CWnd*, BOOL) { Default(); }
void CWnd::OnActivateApp(BOOL, DWORD) { Default(); }
BOOL CWnd::OnNcActivate(BOOL) { return static_cast<BOOL>(Default()); }
void CWnd::OnNcCalcSize(BOOL, NCCALCSIZE_PARAMS*) { Default(); }
LRESULT CWnd::OnNcHitTest(CPoint) { return Default(); }
void CWnd::OnGetMinMaxInfo(MINMAXINFO*) { Default(); }
void CWnd::OnWindowPosChanging(WINDOWPOS*) { Default(); }
void CWnd::OnWindowPosChanged(WINDOWPOS*) { Default(); }
void CWnd::OnSetFocus(CWnd*) { Default(); }
void CWnd::OnKillFocus(CWnd*) { Default(); }
void CWnd::OnCaptureChanged(CWnd*) { Default(); }
void CWnd::OnCancelMode() { Default(); }
BOOL CWnd::OnSetCursor(CWnd*, UINT, UINT) { return static_cast<BOOL>(Default()); }
int CWnd::OnMouseActivate(CWnd*, UINT, UINT) { return static_cast<int>(Default()); }
void CWnd::OnMouseMove(UINT, CPoint) { Default(); }
void CWnd::OnLButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnLButtonUp(UINT, CPoint) { Default(); }
void CWnd::OnLButtonDblClk(UINT, CPoint) { Default(); }
void CWnd::OnRButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnRButtonUp(UINT, CPoint) { Default(); }
void CWnd::OnRButtonDblClk(UINT, CPoint) { Default(); }
void CWnd::OnMButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnMButtonUp(UINT, CPoint) { Default(); }
void CWnd::OnMouseHover(UINT, CPoint) { Default(); }
void CWnd::OnMouseLeave() { Default(); }
BOOL CWnd::OnMouseWheel(UINT, short, CPoint) { return static_cast<BOOL>(Default()); }
void CWnd::OnNcMouseMove(UINT, CPoint) { Default(); }
void CWnd::OnNcLButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnNcLButtonUp(UINT, CPoint) { Default(); }
void CWnd::OnNcLButtonDblClk(UINT, CPoint) { Default(); }
void CWnd::OnKeyDown(UINT, UINT, UINT) { Default(); }
void CWnd::OnKeyUp(UINT, UINT, UINT) { Default(); }
void CWnd::OnChar(UINT, UINT, UINT) { Default(); }
void CWnd::OnSysKeyDown(UINT, UINT, UINT) { Default(); }
void CWnd::OnSysKeyUp(UINT, UINT, UINT) { Default(); }
void CWnd::OnSysChar(UINT, UINT, UINT) { Default(); }
UINT CWnd::OnGetDlgCode() { return static_cast<UINT>(Default()); }
void CWnd::OnSysCommand(UINT, LPARAM) { Default(); }
HCURSOR CWnd::OnQueryDragIcon() { return reinterpret_cast<HCURSOR>(Default()); }
void CWnd::OnContextMenu(CWnd*, CPoint) { Default(); }
void CWnd::OnHotKey(UINT, UINT, UINT) { Default(); }
void CWnd::OnInitMenuPopup(CMenu*, UINT, BOOL) { Default(); }
void CWnd::OnMenuSelect(UINT, UINT, HMENU) { Default(); }
void CWnd::OnParentNotify(UINT, LPARAM) { Default(); }

// The control is asked first through reflection; without a brush from it the default procedure
// chooses.
HBRUSH CWnd::OnCtlColor(CDC*, CWnd* wnd, UINT) {
  LRESULT result = 0;
  if (wnd && ReflectLastMsg(wnd->m_hWnd, &result)) return reinterpret_cast<HBRUSH>(result);
  return reinterpret_cast<HBRUSH>(Default());
}

namespace {

// The submenu of `menu` (or `menu` itself) that holds the item `id`.
CMenu* FindPopupWithItem(HMENU menu, UINT id, int depth) {
  if (!menu || depth > 32) return nullptr;
  int n = ::GetMenuItemCount(menu);
  for (int i = 0; i < n; ++i) {
    HMENU sub = ::GetSubMenu(menu, i);
    // An item that opens a submenu has no ordinary command id, so the submenu's handle stands in
    // unless GetMenuItemInfo reports an id.
    UINT itemId = sub ? static_cast<UINT>(reinterpret_cast<uintptr_t>(sub)) : ::GetMenuItemID(menu, i);
    MENUITEMINFO mii{sizeof mii, MIIM_ID, 0, 0, 0, nullptr, nullptr, nullptr, 0, nullptr, 0, nullptr};
    if (::GetMenuItemInfo(menu, static_cast<UINT>(i), TRUE, &mii)) itemId = mii.wID;
    if (itemId == id) return CMenu::FromHandle(menu);
    if (sub)
      if (CMenu* found = FindPopupWithItem(sub, id, depth + 1)) return found;
  }
  return nullptr;
}

}  // namespace

void CWnd::OnDrawItem(int, LPDRAWITEMSTRUCT dis) {
  if (dis && dis->CtlType == ODT_MENU) {
    // For menus hwndItem holds the menu handle, not a window.
    if (CMenu* menu = CMenu::FromHandlePermanent(reinterpret_cast<HMENU>(dis->hwndItem))) {
      menu->DrawItem(dis);
      return;
    }
  } else if (dis && ReflectLastMsg(dis->hwndItem)) {
    return;
  }
  Default();
}

void CWnd::OnMeasureItem(int, LPMEASUREITEMSTRUCT mis) {
  if (mis && mis->CtlType == ODT_MENU) {
    AfxThreadState& s = AfxState();
    // The structure names an item but not its menu, so the item is searched for in the menu this
    // window is tracking.
    if (s.trackingWindow == m_hWnd && s.trackingMenu) {
      CMenu* menu = FindPopupWithItem(s.trackingMenu, mis->itemID, 0);
      if (menu) {
        // The permanent object of the tracked menu measures its items (submenus included).
        if (CMenu* owner = CMenu::FromHandlePermanent(s.trackingMenu))
          owner->MeasureItem(mis);
        else if (CMenu* permanent = CMenu::FromHandlePermanent(menu->m_hMenu))
          permanent->MeasureItem(mis);
        return;
      }
    }
  } else if (mis) {
    // WM_MEASUREITEM carries no control handle either; the control is found by its id.
    HWND control = ::GetDlgItem(m_hWnd, static_cast<int>(mis->CtlID));
    if (control && ReflectLastMsg(control)) return;
  }
  Default();
}

void CWnd::OnDeleteItem(int, LPDELETEITEMSTRUCT dis) {
  if (dis && ReflectLastMsg(dis->hwndItem)) return;
  Default();
}

int CWnd::OnCompareItem(int, LPCOMPAREITEMSTRUCT cis) {
  // The control's object supplies the sort order through this result when it takes the message.
  LRESULT result = 0;
  if (cis && ReflectLastMsg(cis->hwndItem, &result)) return static_cast<int>(result);
  return static_cast<int>(Default());
}

void CWnd::OnHScroll(UINT, UINT, CScrollBar* bar) {
  // bar is null for the window's own scroll bars; those go straight to the default procedure.
  if (bar && ReflectLastMsg(bar->m_hWnd)) return;
  Default();
}

void CWnd::OnVScroll(UINT, UINT, CScrollBar* bar) {
  if (bar && ReflectLastMsg(bar->m_hWnd)) return;
  Default();
}

void CWnd::OnNcDestroy() {
  // The application ends with its main window.
  CWinApp* app = AfxGetApp();
  // Only the application's own thread may end the program this way.
  if (app && app->m_pMainWnd == this && AfxGetThread() == app) {
    AfxPostQuitMessage(0);
    app->m_pMainWnd = nullptr;
  }
  // Must run while the handle is still set, as DefWindowProc passes m_hWnd on.
  Default();
  WNDPROC super = *GetSuperWndProcAddr();
  // The former procedure is restored only if AfxWndProc is still in place; one that was installed
  // on top of it is left alone.
  if (m_hWnd && super && reinterpret_cast<WNDPROC>(::GetWindowLongPtr(m_hWnd, GWLP_WNDPROC)) == &AfxWndProc)
    ::SetWindowLongPtr(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(super));
  // Comes before PostNcDestroy so that an object deleting itself there has no handle left to
  // destroy and no entry in the map.
  Detach();
  PostNcDestroy();  // may delete this
}
