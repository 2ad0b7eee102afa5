// Functions shared between the files of the window layer. Internal to the module.
#pragma once

#include <string>

#include "platform/user/MessageQueue.h"
#include "platform/user/Region.h"
#include "platform/user/WindowState.h"

namespace user {

// ---- Hooks (Hooks.cpp) -----------------------------------------------------------------------
void RunCallWndProcHooks(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// True when a WH_CBT hook vetoes the action.
bool RunCbtHooks(int code, WPARAM wParam, LPARAM lParam);

// ---- Windows (Windows.cpp) -------------------------------------------------------------------
// Releases a window and its descendants without messages (the owner thread has ended).
void ReleaseWindowSilently(HWND hwnd);
// Activates another top-level window when `leaving` (active) is hidden or destroyed.
void ActivateOther(HWND leaving);

// ---- Geometry (WindowPos.cpp) ----------------------------------------------------------------
// A window hidden with its minimised owner that was given another owner (or none): it comes back at
// once when no owner above it is minimised or hidden, else it waits for that owner to show.
void ShowWithNewOwner(HWND hwnd);
// The non-client border widths that the style gives a window: left, top (caption included),
// right, bottom.
RECT NonClientInsets(DWORD style, DWORD exStyle);
// Runs SetWindowPos on behalf of the system (a move with the mouse, a move the display made). With
// SWP_ASYNCWINDOWPOS, a window of another thread that keeps its size and frame (shown, hidden,
// raised, moved) is placed at once without waiting for its thread, which may take no messages for
// now (a play composing its pictures): it is asked nothing (no WM_WINDOWPOSCHANGING) and hears
// WM_WINDOWPOSCHANGED when its thread next takes its messages.
BOOL PlaceWindow(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags);
// The deepest window under a screen point that can take mouse input: visible, enabled (a
// disabled child hands the point to its parent), inside its window region, and not a
// WS_EX_TRANSPARENT layered top-level window. `skip` windows (and what lies inside them) are
// passed over. Lock held.
HWND HitWindow(POINT screen, const std::vector<HWND>& skip = {});
// The window that takes the activation for a disabled owner (the owner of a modal dialog): its
// upper pop-up, down through pop-ups that are disabled themselves (nested modal dialogs, or a pop-up
// of the main window that a dialog without a parent disabled together with it), as Windows gives a
// disabled window's activation to its pop-up; null when there is none.
HWND EnabledPopupOf(HWND owner);
// The default hit test of WM_NCHITTEST.
LRESULT DefaultHitTest(HWND hwnd, POINT screen);
// Syncs a top-level window's backing store with its rectangle and style, and tells the screen that
// the display is out of line (Screen.h).
void SyncSurface(HWND hwnd);

// ---- Input (Input.cpp) -----------------------------------------------------------------------
// Takes the head of the calling thread's input queue as a message when it matches the filter.
bool TakeInput(ThreadQueue& q, MSG* out, HWND filter, UINT lo, UINT hi, bool remove);
// Starts moving or sizing `hwnd` with the mouse (WM_SYSCOMMAND SC_MOVE / SC_SIZE).
void BeginMoveSize(HWND hwnd, int hit);
// Keeps the input state consistent when a window goes away or is hidden or disabled.
void ForgetInputWindow(HWND hwnd);
// Sets the active window, sending the activation messages; `how` is WA_ACTIVE or WA_CLICKACTIVE. A
// window of another thread (the one activated or the one that loses the activation) hears of it
// when its thread next takes its messages: the caller never waits for another thread. With
// `onlyIfUsable` (the display focused the window), a window that is hidden, disabled or never
// activates is left alone, as it stands when the activation is made.
HWND Activate(HWND hwnd, int how, bool onlyIfUsable = false);
// Sets the focus as SetFocus does, only while the window's top-level window is the active one: a
// window that hears late of its activation takes none back that has moved on since.
void FocusWhileActive(HWND hwnd);
// The MK_ flags of the mouse buttons and keys as they are now.
WPARAM MouseKeyFlags();
// The cursor of a system cursor id (IDC_*), and the id of a cursor handle (0 when none).
HCURSOR SystemCursor(int id);
int SystemCursorId(HCURSOR cursor);

// ---- Device contexts (WindowDC.cpp) ------------------------------------------------------------
// A DC on a window (client area, or the whole window), clipped to its visible part and, when
// given, to `extraClip` (in the window's own or client coordinates) by intersection or exclusion.
HDC MakeWindowDc(HWND hwnd, bool window, const Region* extraClip, bool intersect, DWORD flags);
bool EndWindowDc(HDC dc);

// ---- The composed screen (Compositor.cpp) ---------------------------------------------------------
// Makes the screen's pixel store (the "DISPLAY" DC of GDI) on first use.
void EnsureScreenStore();
// Recomposes an area of the screen store from the top-level windows' stores.
void ComposeScreen(const RECT& screenArea);
// A top-level window's store changed in `screenArea`: the screen store and the screen follow.
void StoreChanged(HWND top, const RECT& screenArea);
// Shows what the window DCs still out have drawn since last asked (a player draws its pictures
// through a DC it keeps for the whole play; its release would be too late).
void ShowWhatWindowDcsDrew();
// How a top-level window shows on the screen: its rectangle, its region (both in screen
// coordinates), and for a layered window its constant alpha and colour key (0xRRGGBB).
struct WindowOnScreen {
  RECT rect{};
  Region shape;
  unsigned alpha = 255;
  bool keyed = false;
  uint32_t key = 0;
};
// State lock held: where and how the top-level window `w` shows.
WindowOnScreen PlaceOnScreen(const Wnd* w);
// Draws a top-level window's pixels (`width` x `height` from its rectangle's top-left corner, rows
// top-down) into `area` of a screen picture (`screenWidth` x `screenHeight`) as the screen shows
// them: cut to its region, a layered window blended with its constant alpha and colour key.
void DrawWindowOnScreen(const WindowOnScreen& at, const uint32_t* pixels, int width, int height, uint32_t* screen,
                        int screenWidth, int screenHeight, const RECT& area);

// ---- Non-client painting and default colours (NonClient.cpp) ---------------------------------------
void DrawNonClient(HWND hwnd);
LRESULT DefaultEraseBackground(HWND hwnd, HDC dc);
LRESULT DefaultCtlColor(UINT msg, HDC dc);
LRESULT DefaultPrint(HWND hwnd, HDC dc, LPARAM flags);
bool HasNonClientArea(const Wnd* w);

// ---- Painting (Paint.cpp) --------------------------------------------------------------------
// A window of the thread of `q` that needs WM_PAINT (matching `filter`), else null.
HWND FindPaintWindow(ThreadQueue& q, HWND filter);
void BeforePaintDispatch(HWND hwnd);
// After WM_PAINT was dispatched: validates a window whose procedure did not paint, so that it is
// not asked again and again.
void AfterPaintDispatch(HWND hwnd);
// Invalidates a screen area of the windows of a top-level window after a move, size, show or hide.
void InvalidateScreenArea(HWND topLevel, const RECT& screenRect);

}  // namespace user
