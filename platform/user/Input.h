// Raw input into the window layer: what the screens and the test driver deliver. Each call may be
// made from any thread; the event is routed to the queue of the thread that owns the target
// window and becomes a message when that thread takes it.
#pragma once

#include <string>

#include "platform/base/WinTypes.h"

namespace user {

// `time` is the message time (GetTickCount's clock, or the test driver's).
void InjectMouseMove(POINT screen, DWORD time);
// `downMessage` names the button: WM_LBUTTONDOWN, WM_RBUTTONDOWN or WM_MBUTTONDOWN.
void InjectMouseButton(UINT downMessage, bool down, POINT screen, DWORD time);
void InjectMouseWheel(int delta, POINT screen, DWORD time);
// A key going down or up; `text` holds the characters it types (UTF-8), if the screen knows them.
void InjectKey(UINT vk, bool down, const std::string& text, DWORD time);
// Characters typed without a key (an input method); each byte becomes a WM_CHAR.
void InjectText(const std::string& text, DWORD time);

// For the screens: the user moved, closed or focused a top-level window outside the program.
void ScreenMovedWindow(HWND hwnd, int x, int y);
void ScreenSizedWindow(HWND hwnd, int width, int height);
void ScreenClosedWindow(HWND hwnd);
void ScreenActivatedWindow(HWND hwnd);
void ScreenRestoredWindow(HWND hwnd);
void ScreenMinimizedWindow(HWND hwnd);

// The characters a key types on a US keyboard with the given shift, caps-lock and control
// states; empty when it types none.
std::string KeyText(UINT vk, bool shift, bool caps, bool control);

}  // namespace user
