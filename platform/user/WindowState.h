// The window layer's shared state: the handle table of windows, the class table, and the
// system-wide input state (focus, activation, capture, cursor, keys). Internal to the module.
//
// Locking: one recursive mutex (`Lock`) guards everything here. It is never held while a window
// procedure, hook or timer procedure runs, nor while a thread waits for a message; a message queue's
// own mutex may be taken while it is held, never the other way round. So may the lock of the
// windows' pixels (gdi::SharedPixelsMutex, platform/gdi/DcTarget.h: the copy to the screen, a
// resize, any drawing), never the other way round: nothing holding that lock takes this one.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/user/Region.h"
#include "platform/user/WinUser.h"

namespace user {

struct ThreadQueue;

// State that a built-in window class keeps per window (the controls, the dialog manager, the
// standard scroll bars); freed with the window's slot.
struct WindowData {
  virtual ~WindowData() = default;
};

struct WndClass {
  std::string name;
  ATOM atom = 0;
  UINT style = 0;
  WNDPROC proc = nullptr;
  int clsExtra = 0;
  int wndExtra = 0;
  HINSTANCE instance = nullptr;
  HICON icon = nullptr;
  HICON iconSmall = nullptr;
  HCURSOR cursor = nullptr;
  HBRUSH background = nullptr;
  LPCSTR menuName = nullptr;  // kept as given: an integer id or a pointer to the caller's text
  std::vector<BYTE> extra;
  bool system = false;  // a class of the layer itself: never unregistered
};

// A top-level window's backing store: 32-bit xRGB pixels, rows top-down, covering the whole window
// (non-client area included). Child windows draw into the store of their top-level window.
struct Surface {
  int width = 0;
  int height = 0;
  // Shared with the device contexts that draw into it: a store replaced by a resize stays valid
  // for a DC that is still out.
  std::shared_ptr<std::vector<uint32_t>> buffer = std::make_shared<std::vector<uint32_t>>();
  uint32_t* Data() { return buffer->data(); }
  const uint32_t* Data() const { return buffer->data(); }
  void Resize(int w, int h);
};

struct Wnd {
  HWND self = nullptr;
  std::shared_ptr<WndClass> cls;
  std::shared_ptr<ThreadQueue> queue;  // the owner thread's queue; null for the desktop
  DWORD threadId = 0;
  WNDPROC proc = nullptr;
  DWORD style = 0;
  DWORD exStyle = 0;
  LONG_PTR id = 0;
  LONG_PTR userData = 0;
  HINSTANCE instance = nullptr;
  std::vector<BYTE> extra;
  std::string text;
  HWND parent = nullptr;  // the desktop for top-level windows
  HWND owner = nullptr;
  // Of a window at the root of its owners: the last that was active of itself and the windows it owns.
  HWND lastActivePopup = nullptr;
  std::vector<HWND> children;  // z-order, topmost first
  RECT rect{};                 // window rectangle in the parent's client coordinates
  RECT client{};               // client rectangle relative to the window's top-left corner
  bool destroying = false;
  bool created = false;  // WM_CREATE succeeded
  bool hasShape = false;
  Region shape;  // window region in window coordinates, when hasShape
  BYTE alpha = 255;
  COLORREF colorKey = 0;
  DWORD layeredFlags = 0;
  RECT normalRect{};  // restored position while minimised or maximised
  POINT minPos{-1, -1};
  POINT maxPos{-1, -1};
  bool restoreToMaximized = false;
  // Hidden by the layer while its owner (or an owner of its owner) is minimised: shown again when
  // that owner is restored, unless the program shows or hides it first.
  bool hiddenWithOwner = false;
  HICON iconBig = nullptr;
  HICON iconSmall = nullptr;
  // Painting: the update region in client coordinates and its flags.
  Region update;
  bool eraseNeeded = false;
  bool ncPaintNeeded = false;
  bool internalPaint = false;
  bool paintDone = false;            // validated since WM_PAINT was dispatched
  std::unique_ptr<Surface> surface;  // top-level windows only
  // What the screen was last told about this window (top-level windows only).
  bool surfaceMade = false;
  RECT screenRect{};
  bool screenShown = false;
  BYTE screenAlpha = 255;
  // Built-in classes: the control's own state, the dialog manager's state (dialogs of any
  // class), the standard scroll bars of WS_HSCROLL / WS_VSCROLL windows, the system menu.
  std::shared_ptr<WindowData> control;
  std::shared_ptr<WindowData> dialog;
  std::shared_ptr<WindowData> scroll;
  HMENU systemMenu = nullptr;
};

// Moving or sizing a window with the mouse (caption drag, border drag).
struct MoveSizeState {
  HWND hwnd = nullptr;
  int hit = 0;       // HTCAPTION or a border code
  POINT start{};     // cursor at the start, screen
  RECT startRect{};  // window rectangle at the start, parent coordinates
};

struct MouseTracking {
  HWND hwnd = nullptr;
  DWORD flags = 0;  // TME_LEAVE / TME_HOVER / TME_NONCLIENT
  DWORD hoverTime = 400;
  POINT hoverOrigin{};
  DWORD hoverStart = 0;
};

struct ClickRecord {
  HWND hwnd = nullptr;
  UINT button = 0;  // the WM_xBUTTONDOWN message
  bool client = true;
  DWORD time = 0;
  POINT pt{};  // screen
  bool valid = false;
};

struct HookEntry {
  HHOOK handle = nullptr;
  int kind = 0;
  HOOKPROC proc = nullptr;
  DWORD threadId = 0;  // 0: every thread
};

struct State {
  std::recursive_mutex mutex;
  std::vector<std::unique_ptr<Wnd>> slots;  // by handle index; [0] unused
  std::vector<uint16_t> generations;        // by handle index
  std::vector<uint32_t> freeSlots;
  std::vector<std::shared_ptr<WndClass>> classes;
  HWND desktop = nullptr;

  HWND active = nullptr;
  HWND focus = nullptr;
  HWND capture = nullptr;
  MoveSizeState moveSize;
  MouseTracking tracking;
  ClickRecord lastClick;
  POINT cursor{0, 0};
  HCURSOR currentCursor = nullptr;
  BYTE asyncKeys[256] = {};  // 0x80 down, 0x01 toggled: the keyboard as it is now
  BYTE syncKeys[256] = {};   // as of the last input message taken from a queue
  std::vector<HookEntry> hooks;
  uintptr_t nextHook = 1;
};

State& S();
// Adds the layer's own window classes (dialogs, menus, controls) to a new class table.
void RegisterSystemClasses(std::vector<std::shared_ptr<WndClass>>& classes);
using Lock = std::unique_lock<std::recursive_mutex>;
inline Lock LockState() { return Lock(S().mutex); }

// The window behind a handle, or null for a handle that is not (or no longer) a window.
// Call with the lock held; the pointer is good only while it is held.
Wnd* Find(HWND hwnd);
Wnd* FindAlive(HWND hwnd);  // as Find, but also null while the window is being destroyed
Wnd* Desktop();

// Allocation of table slots.
Wnd* NewWindowSlot();
void FreeWindowSlot(HWND hwnd);

// Class lookup by name (case-insensitive) or atom (MAKEINTATOM).
std::shared_ptr<WndClass> FindClass(LPCSTR name);

// Tree helpers (lock held).
bool IsTopLevel(const Wnd* w);
Wnd* TopLevelOf(Wnd* w);
bool IsDescendant(HWND ancestor, HWND hwnd);  // hwnd == ancestor counts
bool ReallyVisible(const Wnd* w);             // WS_VISIBLE on the window and every ancestor
POINT ClientOriginOnScreen(const Wnd* w);
RECT WindowRectOnScreen(const Wnd* w);
RECT ClientRectOnScreen(const Wnd* w);
void DetachFromParent(Wnd* w);
// Puts `child` at its place among its siblings: HWND_TOP, HWND_BOTTOM or below a sibling. Among the
// top-level windows, topmost windows stay above the others and every owned window above its owner.
void InsertChild(Wnd* parent, HWND child, HWND insertAfter);
// Makes a top-level window topmost or not, and with it the windows it owns (and, when it stops being
// topmost, its owners), as the z-order keeps owned windows above their owner. Lock held; the caller
// puts the windows in their places (InsertChild or OrderTopLevels) afterwards.
void SetTopmostWithOwned(HWND hwnd, bool topmost);
// Brings the top-level windows' order in line with those rules after flags or owners changed, moving
// as few windows as it can. Lock held.
void OrderTopLevels();

// Every window handle in the table, in slot order (lock held).
std::vector<HWND> AllWindows();

// The state of kind T that `slot` of a window holds, made on first use when `create`; null for
// an invalid window (or when it holds state of another kind).
template <class T>
std::shared_ptr<T> WindowDataOf(HWND hwnd, std::shared_ptr<WindowData> Wnd::*slot, bool create = true) {
  std::lock_guard<std::recursive_mutex> l(S().mutex);
  Wnd* w = Find(hwnd);
  if (!w) return nullptr;
  auto& held = w->*slot;
  if (!held) {
    if (!create) return nullptr;
    held = std::make_shared<T>();
  }
  return std::dynamic_pointer_cast<T>(held);
}

// Text helper: copies `text` into a buffer of `size` bytes (terminator included), never cutting a
// UTF-8 character; returns the bytes copied without the terminator.
int CopyText(const std::string& text, LPSTR buffer, int size);

bool EqualNoCase(const char* a, const char* b);

// The calling thread's id, as GetCurrentThreadId gives it.
DWORD CurrentThreadId();

}  // namespace user
