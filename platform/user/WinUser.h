// The window layer's Win32 surface: window classes and the window tree, messages and timers,
// positions, input, focus and activation, cursors, system metrics and colours, hooks.
//
// Handles are table indices: a destroyed window's handle is simply invalid, and every call on it
// fails quietly (FALSE, 0 or NULL). Text is UTF-8 (this platform's ANSI code page).
//
// Dialogs, the standard controls (Button, Static, Edit, ListBox, ComboBox, ScrollBar and the
// common progress bar and trackbar of CommCtrl.h), popup menus, message boxes and the clipboard
// are part of the layer.
#pragma once

#include "platform/base/WinTypes.h"
#include "platform/res/ResourceTypes.h"
#include "platform/user/WinIcons.h"
#include "platform/user/WinUserDefs.h"
#include "platform/user/WinUserTypes.h"

// ---- Window classes --------------------------------------------------------------------------
ATOM RegisterClass(const WNDCLASS* wc);
ATOM RegisterClassEx(const WNDCLASSEX* wc);
BOOL UnregisterClass(LPCSTR className, HINSTANCE instance);
BOOL GetClassInfo(HINSTANCE instance, LPCSTR className, WNDCLASS* out);
BOOL GetClassInfoEx(HINSTANCE instance, LPCSTR className, WNDCLASSEX* out);
int GetClassName(HWND hwnd, LPSTR buffer, int maxCount);
ULONG_PTR GetClassLongPtr(HWND hwnd, int index);
ULONG_PTR SetClassLongPtr(HWND hwnd, int index, LONG_PTR value);

// ---- Creation and destruction ----------------------------------------------------------------
HWND CreateWindowEx(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width,
                    int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param);
inline HWND CreateWindow(LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width, int height,
                         HWND parent, HMENU menu, HINSTANCE instance, LPVOID param) {
  return CreateWindowEx(0, className, windowName, style, x, y, width, height, parent, menu, instance, param);
}
BOOL DestroyWindow(HWND hwnd);
BOOL IsWindow(HWND hwnd);
LRESULT DefWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT CallWindowProc(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// ---- The window tree -------------------------------------------------------------------------
HWND GetDesktopWindow();
HWND GetParent(HWND hwnd);  // the parent of a child, the owner of a popup
HWND SetParent(HWND child, HWND newParent);
HWND GetAncestor(HWND hwnd, UINT flags);
HWND GetWindow(HWND hwnd, UINT cmd);
HWND GetTopWindow(HWND hwnd);
inline HWND GetNextWindow(HWND hwnd, UINT cmd) { return GetWindow(hwnd, cmd); }
BOOL IsChild(HWND parent, HWND hwnd);
HWND GetDlgItem(HWND dialog, int id);
int GetDlgCtrlID(HWND hwnd);
BOOL EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM lParam);
BOOL EnumWindows(WNDENUMPROC proc, LPARAM lParam);
BOOL EnumThreadWindows(DWORD threadId, WNDENUMPROC proc, LPARAM lParam);
HWND FindWindow(LPCSTR className, LPCSTR windowName);
HWND FindWindowEx(HWND parent, HWND childAfter, LPCSTR className, LPCSTR windowName);
DWORD GetWindowThreadProcessId(HWND hwnd, LPDWORD processId);

// ---- Window state ----------------------------------------------------------------------------
LONG GetWindowLong(HWND hwnd, int index);
LONG SetWindowLong(HWND hwnd, int index, LONG value);
LONG_PTR GetWindowLongPtr(HWND hwnd, int index);
LONG_PTR SetWindowLongPtr(HWND hwnd, int index, LONG_PTR value);
BOOL SetWindowText(HWND hwnd, LPCSTR text);
int GetWindowText(HWND hwnd, LPSTR buffer, int maxCount);
int GetWindowTextLength(HWND hwnd);
BOOL EnableWindow(HWND hwnd, BOOL enable);
BOOL IsWindowEnabled(HWND hwnd);
BOOL IsWindowVisible(HWND hwnd);
BOOL IsIconic(HWND hwnd);
BOOL IsZoomed(HWND hwnd);
BOOL SetLayeredWindowAttributes(HWND hwnd, COLORREF key, BYTE alpha, DWORD flags);
BOOL GetLayeredWindowAttributes(HWND hwnd, COLORREF* key, BYTE* alpha, DWORD* flags);

// ---- Position, size and visibility -----------------------------------------------------------
// SWP_ASYNCWINDOWPOS is not honoured: a window of another thread is placed as SendMessage would, the
// caller waiting for that thread.
BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags);
BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint);
BOOL ShowWindow(HWND hwnd, int cmd);
BOOL BringWindowToTop(HWND hwnd);
BOOL GetWindowRect(HWND hwnd, LPRECT rect);
BOOL GetClientRect(HWND hwnd, LPRECT rect);
BOOL GetWindowPlacement(HWND hwnd, WINDOWPLACEMENT* placement);
BOOL SetWindowPlacement(HWND hwnd, const WINDOWPLACEMENT* placement);
BOOL AdjustWindowRectEx(LPRECT rect, DWORD style, BOOL menu, DWORD exStyle);
inline BOOL AdjustWindowRect(LPRECT rect, DWORD style, BOOL menu) { return AdjustWindowRectEx(rect, style, menu, 0); }
BOOL ClientToScreen(HWND hwnd, LPPOINT point);
BOOL ScreenToClient(HWND hwnd, LPPOINT point);
int MapWindowPoints(HWND from, HWND to, LPPOINT points, UINT count);
HWND WindowFromPoint(POINT point);
HWND ChildWindowFromPoint(HWND parent, POINT point);
HWND ChildWindowFromPointEx(HWND parent, POINT point, UINT flags);

// ---- Painting --------------------------------------------------------------------------------
// A window's DC draws into the backing store of its top-level window, clipped to what of the
// window is visible; ReleaseDC / EndPaint show what it drew.
HDC GetDC(HWND hwnd);  // null: the screen
HDC GetWindowDC(HWND hwnd);
HDC GetDCEx(HWND hwnd, HRGN clip, DWORD flags);
int ReleaseDC(HWND hwnd, HDC dc);
HWND WindowFromDC(HDC dc);
// BeginPaint clips to the update region, sends WM_NCPAINT and, when erasing was asked for,
// WM_ERASEBKGND, and empties the update region; EndPaint shows what was drawn.
HDC BeginPaint(HWND hwnd, LPPAINTSTRUCT paint);
BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* paint);
// Adds to the update region (null: the whole client area); WM_PAINT is made while the region is
// not empty and nothing else waits in the queue.
BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase);
BOOL InvalidateRgn(HWND hwnd, HRGN rgn, BOOL erase);
BOOL ValidateRect(HWND hwnd, const RECT* rect);
BOOL ValidateRgn(HWND hwnd, HRGN rgn);
BOOL GetUpdateRect(HWND hwnd, LPRECT rect, BOOL erase);
int GetUpdateRgn(HWND hwnd, HRGN rgn, BOOL erase);
BOOL UpdateWindow(HWND hwnd);
BOOL RedrawWindow(HWND hwnd, const RECT* rect, HRGN rgn, UINT flags);
// The window region, in window coordinates: shapes painting and hit-testing. The region is
// copied; the caller keeps its handle (and may delete it).
int SetWindowRgn(HWND hwnd, HRGN rgn, BOOL redraw);
int GetWindowRgn(HWND hwnd, HRGN rgn);

// ---- Messages --------------------------------------------------------------------------------
// To a window of the calling thread: its procedure is called at once. To a window of another
// thread: the message waits in that thread's inbox and the caller blocks until the owner has
// handled it; while it blocks, the caller handles the messages other threads send to it, so two
// threads that send to each other cannot deadlock. 0 for a destroyed window, or when the owner
// thread ends before it replies.
LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// As SendMessage, giving up after `timeout` ms (0 returned); SMTO_BLOCK handles nothing sent to
// the caller while it waits.
LRESULT SendMessageTimeout(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT flags, UINT timeout,
                           PDWORD_PTR result);
// As SendMessage, without waiting for a window of another thread to handle it.
BOOL SendNotifyMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
BOOL PostMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
BOOL PostThreadMessage(DWORD threadId, UINT msg, WPARAM wParam, LPARAM lParam);
void PostQuitMessage(int exitCode);
// Retrieval runs every message sent from other threads first, then takes one message in
// Windows' order: posted, input, quit, then WM_PAINT and WM_TIMER, made only when nothing else
// waits. A filter range leaves the messages outside it queued. Every modal loop (dialogs, message
// boxes, pop-up menus) waits through these, so sent messages are handled inside them too.
BOOL GetMessage(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax);
BOOL PeekMessage(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags);
BOOL TranslateMessage(const MSG* msg);
LRESULT DispatchMessage(const MSG* msg);
// Handles sent messages while it waits for the next posted, input, paint or timer work.
BOOL WaitMessage();
BOOL InSendMessage();
BOOL ReplyMessage(LRESULT result);
DWORD GetMessagePos();
LONG GetMessageTime();
BOOL IsDialogMessage(HWND dialog, LPMSG msg);
HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous);
HWND GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous);

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC proc);
BOOL KillTimer(HWND hwnd, UINT_PTR id);

// ---- Input -----------------------------------------------------------------------------------
HWND SetCapture(HWND hwnd);
BOOL ReleaseCapture();
HWND GetCapture();
BOOL TrackMouseEvent(LPTRACKMOUSEEVENT tme);
inline BOOL _TrackMouseEvent(LPTRACKMOUSEEVENT tme) { return TrackMouseEvent(tme); }
BOOL GetCursorPos(LPPOINT point);
BOOL SetCursorPos(int x, int y);
UINT GetDoubleClickTime();
HWND SetFocus(HWND hwnd);
HWND GetFocus();
SHORT GetKeyState(int vk);
SHORT GetAsyncKeyState(int vk);
HWND SetActiveWindow(HWND hwnd);
HWND GetActiveWindow();
// Of `hwnd` (at the root of its owners) and the windows it owns, the one that was active last, while
// it is shown and enabled; else `hwnd`.
HWND GetLastActivePopup(HWND hwnd);
BOOL SetForegroundWindow(HWND hwnd);
HWND GetForegroundWindow();

// ---- Cursors ---------------------------------------------------------------------------------
HCURSOR LoadCursor(HINSTANCE instance, LPCSTR name);
HCURSOR SetCursor(HCURSOR cursor);
HCURSOR GetCursor();

// ---- System metrics, colours, sounds ---------------------------------------------------------
int GetSystemMetrics(int index);
// Only SPI_GETWORKAREA: the part of the screen that windows maximise into, the desktop's panels
// and taskbars left out (a RECT at `param`). FALSE for any other action.
BOOL SystemParametersInfo(UINT action, UINT uiParam, void* param, UINT winIni);
DWORD GetSysColor(int index);
HBRUSH GetSysColorBrush(int index);  // owned by the system: never deleted
BOOL MessageBeep(UINT type);

// ---- Dialogs ---------------------------------------------------------------------------------
// A dialog template is a resource module's template (platform/res): controls in tab order, with
// their class, id, text, style and rectangle in dialog units.
typedef res::DialogTemplate DLGTEMPLATE;
typedef const DLGTEMPLATE* LPCDLGTEMPLATE;

// Templates by id (MAKEINTRESOURCE) or by name, from the resource module `instance` (null: the
// built-in module). The dialog is a window of class "#32770" whose procedure is DefDlgProc; its
// controls are made in template order, then WM_INITDIALOG goes to `proc`.
HWND CreateDialogParam(HINSTANCE instance, LPCSTR templateName, HWND parent, DLGPROC proc, LPARAM param);
HWND CreateDialogIndirectParam(HINSTANCE instance, LPCDLGTEMPLATE tmpl, HWND parent, DLGPROC proc, LPARAM param);
inline HWND CreateDialog(HINSTANCE instance, LPCSTR templateName, HWND parent, DLGPROC proc) {
  return CreateDialogParam(instance, templateName, parent, proc, 0);
}
inline HWND CreateDialogIndirect(HINSTANCE instance, LPCDLGTEMPLATE tmpl, HWND parent, DLGPROC proc) {
  return CreateDialogIndirectParam(instance, tmpl, parent, proc, 0);
}
// Modal: the owner is disabled while the dialog's own message loop runs (loops nest); the result
// is what EndDialog was given, -1 when the dialog could not be made.
INT_PTR DialogBoxParam(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC proc, LPARAM param);
INT_PTR DialogBoxIndirectParam(HINSTANCE instance, LPCDLGTEMPLATE tmpl, HWND owner, DLGPROC proc, LPARAM param);
inline INT_PTR DialogBox(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC proc) {
  return DialogBoxParam(instance, templateName, owner, proc, 0);
}
inline INT_PTR DialogBoxIndirect(HINSTANCE instance, LPCDLGTEMPLATE tmpl, HWND owner, DLGPROC proc) {
  return DialogBoxIndirectParam(instance, tmpl, owner, proc, 0);
}
BOOL EndDialog(HWND dialog, INT_PTR result);
LRESULT DefDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);
// Dialog units of the dialog's font to pixels.
BOOL MapDialogRect(HWND dialog, LPRECT rect);
// The system font's base units: width in the low word, height in the high word.
LONG GetDialogBaseUnits();

BOOL SetDlgItemText(HWND dialog, int id, LPCSTR text);
UINT GetDlgItemText(HWND dialog, int id, LPSTR buffer, int maxCount);
BOOL SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned);
// The control's text as a number (blanks around it allowed); *translated is FALSE for text that
// is not a number or does not fit.
UINT GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL isSigned);
BOOL CheckDlgButton(HWND dialog, int id, UINT check);
UINT IsDlgButtonChecked(HWND dialog, int id);
BOOL CheckRadioButton(HWND dialog, int firstId, int lastId, int checkId);
LRESULT SendDlgItemMessage(HWND dialog, int id, UINT msg, WPARAM wParam, LPARAM lParam);

// The layer's own message box: a modal dialog with the text, the buttons of MB_OK ..
// MB_CANCELTRYCONTINUE (and MB_DEFBUTTONn) and the result IDOK, IDCANCEL, IDYES, ...; Escape gives
// IDCANCEL only when the box has a Cancel button (or only an OK button, which then answers IDOK).
int MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type);
inline int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
  return MessageBox(owner, text, caption, type);
}

// ---- Scroll bars -----------------------------------------------------------------------------
// SB_HORZ / SB_VERT: the standard scroll bars of a WS_HSCROLL / WS_VSCROLL window; SB_CTL: a
// scroll-bar control.
int SetScrollInfo(HWND hwnd, int bar, LPCSCROLLINFO info, BOOL redraw);
BOOL GetScrollInfo(HWND hwnd, int bar, LPSCROLLINFO info);
int SetScrollPos(HWND hwnd, int bar, int pos, BOOL redraw);
int GetScrollPos(HWND hwnd, int bar);
BOOL SetScrollRange(HWND hwnd, int bar, int minPos, int maxPos, BOOL redraw);
BOOL GetScrollRange(HWND hwnd, int bar, LPINT minPos, LPINT maxPos);
BOOL ShowScrollBar(HWND hwnd, int bar, BOOL show);
BOOL EnableScrollBar(HWND hwnd, UINT bar, UINT arrows);

// ---- Menus -----------------------------------------------------------------------------------
HMENU CreateMenu();
HMENU CreatePopupMenu();
// Destroys the menu and its submenus.
BOOL DestroyMenu(HMENU menu);
BOOL IsMenu(HMENU menu);
BOOL AppendMenu(HMENU menu, UINT flags, UINT_PTR idNewItem, LPCSTR newItem);
BOOL InsertMenu(HMENU menu, UINT position, UINT flags, UINT_PTR idNewItem, LPCSTR newItem);
BOOL ModifyMenu(HMENU menu, UINT position, UINT flags, UINT_PTR idNewItem, LPCSTR newItem);
// RemoveMenu keeps an item's submenu alive; DeleteMenu destroys it.
BOOL RemoveMenu(HMENU menu, UINT position, UINT flags);
BOOL DeleteMenu(HMENU menu, UINT position, UINT flags);
BOOL InsertMenuItem(HMENU menu, UINT item, BOOL byPosition, LPCMENUITEMINFO info);
BOOL SetMenuItemInfo(HMENU menu, UINT item, BOOL byPosition, LPCMENUITEMINFO info);
BOOL GetMenuItemInfo(HMENU menu, UINT item, BOOL byPosition, LPMENUITEMINFO info);
// The previous check state (MF_CHECKED or MF_UNCHECKED), or -1 when there is no such item.
DWORD CheckMenuItem(HMENU menu, UINT item, UINT check);
BOOL CheckMenuRadioItem(HMENU menu, UINT first, UINT last, UINT check, UINT flags);
// The previous state (MF_ENABLED, MF_GRAYED, MF_DISABLED), or -1 when there is no such item.
BOOL EnableMenuItem(HMENU menu, UINT item, UINT enable);
int GetMenuItemCount(HMENU menu);
UINT GetMenuItemID(HMENU menu, int pos);  // -1 for a popup item or a bad position
HMENU GetSubMenu(HMENU menu, int pos);
UINT GetMenuState(HMENU menu, UINT item, UINT flags);
int GetMenuString(HMENU menu, UINT item, LPSTR buffer, int maxCount, UINT flags);
// A menu resource of a module (null: the built-in module): the menu bar of its top-level items.
HMENU LoadMenu(HINSTANCE instance, LPCSTR name);
// Pop-up menus are windows of class "#32768" made on the calling thread, so WH_CALLWNDPROC hooks
// see them; the call runs the menu's own modal loop until an item is chosen or the menu is
// cancelled. Without TPM_RETURNCMD the chosen command is posted to `owner` as WM_COMMAND.
BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int reserved, HWND owner, const RECT* ignored);
BOOL TrackPopupMenuEx(HMENU menu, UINT flags, int x, int y, HWND owner, LPTPMPARAMS params);
// Cancels the pop-up menu that the calling thread is tracking.
BOOL EndMenu();
// A window's system menu (WS_SYSMENU windows only), made on first use; revert destroys it.
HMENU GetSystemMenu(HWND hwnd, BOOL revert);

// ---- Clipboard -------------------------------------------------------------------------------
// The clipboard, its text shared with the other programs of the display as on Windows. Data set
// with SetClipboardData belongs to the clipboard (CF_BITMAP: an HBITMAP; CF_DIB and the text
// forms: GlobalAlloc blocks) and is freed by the next EmptyClipboard. The forms are made from each
// other when asked for: the text forms (CF_TEXT and CF_OEMTEXT hold UTF-8, this platform's ANSI and
// OEM code page, a byte that is no UTF-8 read as Latin-1; CF_UNICODETEXT wide characters), and
// CF_DIB from CF_BITMAP (and the other way).
//
// On an X display (the SDL screen) the clipboard is the display's CLIPBOARD selection:
// EmptyClipboard makes the opener the owner and the program the holder of the display's clipboard,
// and the text set is what every other program pastes for as long as the program holds it. Once
// another program has copied, the program's own data is gone: a text form reads as that program's
// text, asked of it when first read in an opening (each of its answers waited for about a second at
// most: a holder that does not answer gives nothing and keeps its clipboard) and freed when the
// clipboard is closed; the other forms read as nothing; IsClipboardFormatAvailable and
// CountClipboardFormats tell of that text, and GetClipboardOwner answers NULL. Pictures stay within
// the program: no other program gets them.
// Threads: the display is asked only on the thread that runs the screen (the user-interface
// thread). On another thread the program's own data reads as there, what it sets reaches the
// display when the screen's thread next waits, and another program's text reads as nothing (not
// available). The headless screen (tests) shares nothing: the clipboard stays within the process.
BOOL OpenClipboard(HWND owner);
BOOL CloseClipboard();
BOOL EmptyClipboard();
HANDLE SetClipboardData(UINT format, HANDLE data);
HANDLE GetClipboardData(UINT format);
BOOL IsClipboardFormatAvailable(UINT format);
int CountClipboardFormats();
HWND GetClipboardOwner();
HWND GetOpenClipboardWindow();

// ---- Hooks -----------------------------------------------------------------------------------
// WH_CALLWNDPROC (before the window procedure of every sent message) and WH_CBT (HCBT_CREATEWND
// before WM_NCCREATE, HCBT_DESTROYWND before WM_DESTROY); threadId 0 hooks every thread.
HHOOK SetWindowsHookEx(int idHook, HOOKPROC proc, HINSTANCE module, DWORD threadId);
BOOL UnhookWindowsHookEx(HHOOK hook);
LRESULT CallNextHookEx(HHOOK hook, int code, WPARAM wParam, LPARAM lParam);

// ---- The "A" spellings ------------------------------------------------------------------------
inline LRESULT SendMessageA(HWND h, UINT m, WPARAM w, LPARAM l) { return SendMessage(h, m, w, l); }
inline BOOL PostMessageA(HWND h, UINT m, WPARAM w, LPARAM l) { return PostMessage(h, m, w, l); }
inline BOOL PeekMessageA(LPMSG msg, HWND h, UINT lo, UINT hi, UINT flags) { return PeekMessage(msg, h, lo, hi, flags); }
inline BOOL GetMessageA(LPMSG msg, HWND h, UINT lo, UINT hi) { return GetMessage(msg, h, lo, hi); }
inline LRESULT DispatchMessageA(const MSG* msg) { return DispatchMessage(msg); }
inline LRESULT SendMessageTimeoutA(HWND h, UINT m, WPARAM w, LPARAM l, UINT flags, UINT timeout, PDWORD_PTR result) {
  return SendMessageTimeout(h, m, w, l, flags, timeout, result);
}
inline HWND FindWindowA(LPCSTR cls, LPCSTR name) { return FindWindow(cls, name); }
inline LRESULT DefWindowProcA(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProc(h, m, w, l); }
inline BOOL SetWindowTextA(HWND h, LPCSTR text) { return SetWindowText(h, text); }
inline int GetWindowTextA(HWND h, LPSTR buf, int n) { return GetWindowText(h, buf, n); }
inline HCURSOR LoadCursorA(HINSTANCE inst, LPCSTR name) { return LoadCursor(inst, name); }
inline HWND CreateDialogParamA(HINSTANCE i, LPCSTR t, HWND p, DLGPROC f, LPARAM l) {
  return CreateDialogParam(i, t, p, f, l);
}
inline INT_PTR DialogBoxParamA(HINSTANCE i, LPCSTR t, HWND p, DLGPROC f, LPARAM l) {
  return DialogBoxParam(i, t, p, f, l);
}
inline LRESULT DefDlgProcA(HWND h, UINT m, WPARAM w, LPARAM l) { return DefDlgProc(h, m, w, l); }
inline BOOL SetDlgItemTextA(HWND h, int id, LPCSTR t) { return SetDlgItemText(h, id, t); }
inline UINT GetDlgItemTextA(HWND h, int id, LPSTR b, int n) { return GetDlgItemText(h, id, b, n); }
inline LRESULT SendDlgItemMessageA(HWND h, int id, UINT m, WPARAM w, LPARAM l) {
  return SendDlgItemMessage(h, id, m, w, l);
}
inline BOOL AppendMenuA(HMENU m, UINT f, UINT_PTR id, LPCSTR t) { return AppendMenu(m, f, id, t); }
inline BOOL InsertMenuA(HMENU m, UINT p, UINT f, UINT_PTR id, LPCSTR t) { return InsertMenu(m, p, f, id, t); }
inline BOOL ModifyMenuA(HMENU m, UINT p, UINT f, UINT_PTR id, LPCSTR t) { return ModifyMenu(m, p, f, id, t); }
inline int GetMenuStringA(HMENU m, UINT i, LPSTR b, int n, UINT f) { return GetMenuString(m, i, b, n, f); }
inline HMENU LoadMenuA(HINSTANCE i, LPCSTR n) { return LoadMenu(i, n); }
inline BOOL GetMenuItemInfoA(HMENU m, UINT i, BOOL p, LPMENUITEMINFO info) { return GetMenuItemInfo(m, i, p, info); }
inline BOOL SetMenuItemInfoA(HMENU m, UINT i, BOOL p, LPCMENUITEMINFO info) { return SetMenuItemInfo(m, i, p, info); }
