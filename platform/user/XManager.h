// What the SDL screen asks of an X display and of the window manager that runs on it, beyond what
// SDL offers: the owner a window belongs to, whether a window takes the focus when it is mapped,
// the stacking of our windows as the server has it, raising without the focus, and asking for the
// focus. Internal to the module; used by SdlScreen.cpp on the thread that owns SDL's display
// connection. Window managers follow the conventions of ICCCM and EWMH (freedesktop.org); a
// display without a window manager stacks and focuses windows only as clients ask.
//
// `display` is the Xlib Display* that SDL's windows live on; windows and times are X ids.
#pragma once

#include <vector>

#include "platform/base/WinTypes.h"

namespace user::xmanager {

// True when a window manager runs on the display (the root window names a live check window).
bool ManagerRuns(void* display);

// The window belongs to `owner` (0: to none): managers keep it above its owner and give it no
// taskbar entry of its own.
void SetOwner(void* display, unsigned long window, unsigned long owner);

// Whether the window takes the focus when it is next mapped: a window shown without activation
// (a window shown behind the active one) tells the manager so with a user time of 0; otherwise the
// manager focuses it by its own rules.
void SetFocusOnMap(void* display, unsigned long window, bool focus);

// Our windows that are mapped, in the order the server stacks them, bottom first: each window is
// placed where its top-level ancestor (the frame a manager put it in) stands among the root's
// children. Windows not found (unmapped, gone) are left out.
std::vector<unsigned long> Stacking(void* display, const std::vector<unsigned long>& ours);

// Puts a window that no manager handles (a tip) just above the window `below` stands in (its frame,
// under a manager): over that one and under every window above it, other programs' included.
void PlaceAbove(void* display, unsigned long window, unsigned long below);

// True when the window stands just above the window `below` stands in, among every window of the
// display that shows.
bool JustAbove(void* display, unsigned long window, unsigned long below);

// True when the keyboard focus is in a window of another program (not one of `ours`, nor in a frame
// of one of ours): `rect` is then where that window (or its frame) shows, in root coordinates.
bool AnotherProgramsFocus(void* display, const std::vector<unsigned long>& ours, RECT* rect);

// Asks the server to tell the program of every change of the root window's children (a window
// mapped, unmapped, moved or restacked, by the program or by a manager), as X events on the
// display's connection. The program's other selections on the root are kept.
void WatchStacking(void* display);

// True when the X event (an XEvent*) tells of a change among the root window's children.
bool IsStackingEvent(void* display, const void* event);

// Puts the window on top of the others (a manager keeps it within its layer: below windows that
// are kept above, below its own owned windows). Never asks for the focus.
void Raise(void* display, unsigned long window);

// Puts a window that no manager handles (a menu, a tip) just below the window `above` stands in
// (its frame, under a manager): over every window below that one, and under the windows a manager
// keeps above, which it would not raise again over a window it does not handle.
void PlaceBelow(void* display, unsigned long window, unsigned long above);

// The pointer buttons the server has down now, and where the pointer is on the root window: bit 0
// the left button, bit 1 the middle one, bit 2 the right one. False when it could not be read.
bool PointerState(void* display, unsigned* buttons, int* x, int* y);

// True when the window and its ancestors are mapped.
bool Viewable(void* display, unsigned long window);

// Asks for the keyboard focus for the window: through the manager when one runs (as an
// application's request, stamped with `time`, the time of the user's last input to the program,
// naming the program's window that has the focus now), else directly. False when it could not be
// asked (the window is not viewable).
bool RequestFocus(void* display, unsigned long window, unsigned long time, unsigned long current);

// The server's time now, read from a property change on `window` (a window of ours).
unsigned long ServerTime(void* display, unsigned long window);

}  // namespace user::xmanager
