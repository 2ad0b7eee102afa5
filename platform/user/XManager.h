// What the SDL screen asks of an X display and of the window manager that runs on it, beyond what
// SDL offers: the owner a window belongs to, whether a window takes the focus when it is mapped,
// the stacking of our windows as the server has it, raising without the focus, and asking for the
// focus. Internal to the module; used by SdlScreen.cpp on the thread that owns SDL's display
// connection. Window managers follow the conventions of ICCCM and EWMH (freedesktop.org); a
// display without a window manager stacks and focuses windows only as clients ask.
//
// `display` is the Xlib Display* that SDL's windows live on; windows and times are X ids.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "platform/base/WinTypes.h"

namespace user::xmanager {

// Sends the manager a request about a window (EWMH: a client message to the root window with up to
// five numbers of data), and flushes it.
void AskTheManager(void* display, unsigned long window, const char* message, std::initializer_list<long> data);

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
// mapped, unmapped, moved or restacked, by the program or by a manager) and of its properties (the
// active window, the work area), as X events on the display's connection. The program's other
// selections on the root are kept.
void WatchStacking(void* display);

// True when the X event (an XEvent*) tells of a change among the root window's children.
bool IsStackingEvent(void* display, const void* event);

// True when the X event tells that a window's state (_NET_WM_STATE) changed.
bool IsStateEvent(void* display, const void* event);

// True when the X event tells that the manager's work area changed (a panel came, went or moved).
bool IsWorkAreaEvent(void* display, const void* event);

// The display's root window.
unsigned long RootOf(void* display);

// The window that a pager or a taskbar asks the manager to activate for the user (an activation
// request that another client sends to the root window, which the program hears as it watches
// the root), 0 when the X event is no such request.
unsigned long UsersActivation(void* display, const void* event);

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

// Where the window's top-left corner stands on the root window now, read from the server (false
// when the window is gone).
bool RootPosition(void* display, unsigned long window, int* x, int* y);

// Asks the manager for the keyboard focus for the window, as an application's request, stamped with
// `time`, the time of the user's last input to the program, naming the program's window that has
// the focus now. False when it could not be asked (the window is not viewable). (Without a manager,
// FocusNow.)
bool RequestFocus(void* display, unsigned long window, unsigned long time, unsigned long current);

// The server's time now, read from a property change on `window` (a window of ours).
unsigned long ServerTime(void* display, unsigned long window);

// Tells the manager that a window covers its monitor as a full-screen window (true: it is
// stacked above docks and panels while it has the focus, by most managers also while a window it
// owns has it, and kept where it is) or no longer does.
void SetFullScreen(void* display, unsigned long window, bool fullScreen);

// Tells the manager whether a window has an entry of its own in the taskbar and the window list.
void SetListed(void* display, unsigned long window, bool listed);

// Takes the window out of the maximised state (SDL asks it only of a window it knows maximised,
// which it may not have heard yet).
void LeaveMaximized(void* display, unsigned long window);

// (Both: a window not mapped yet, or one on a display where no manager runs, carries the state
// itself, for a manager to read as it takes the window, one that starts later too.)

// The window that has the keyboard focus now; 0 when none has it (the focus is None, PointerRoot
// or the root window).
unsigned long FocusedWindow(void* display);

// On a display without a window manager: gives the window the keyboard focus now (the program is
// the only one that places it there) and tells whether the server has it there afterwards.
bool FocusNow(void* display, unsigned long window);

// From now on a request of any X connection of the process that fails is answered by the program:
// inside an ExpectedErrors of the thread that made it, it is counted there; on a connection whose
// failures are expected (ExpectErrorsOn), dropped; any other failure is written once for its kind to
// stderr, kept for UnexpectedErrors, and the program goes on. (Xlib's own answer, and SDL's after
// it, end the program from inside Xlib, whose exit handlers then wait on the connection forever.)
// Called again after anything that installs another handler (SDL's start).
void CatchErrors();

// The failures of requests on `display` mean "not there" (true) or are reported (false): a
// connection that only looks at other programs' windows.
void ExpectErrorsOn(void* display, bool expected);

// Every failure nobody expected so far, a line each (what failed, the request, the resource).
std::vector<std::string> UnexpectedErrors();

// While one lives, the failures of requests that this thread makes on `display` are expected:
// counted here instead of reported. For a request about a window that may go or change at any
// moment: another client's, or one of ours that a window manager is taking over. Each end is a
// round trip, so that the failures of what came before and of what was made inside fall each on its
// own side. Nested ones count on the innermost of their display. A null display expects nothing.
class ExpectedErrors {
 public:
  explicit ExpectedErrors(void* display);
  ~ExpectedErrors();
  ExpectedErrors(const ExpectedErrors&) = delete;
  ExpectedErrors& operator=(const ExpectedErrors&) = delete;
  // True when a request since the start failed (a round trip).
  bool Failed();
  // Takes a failure on `display` for this one or an outer one of the same thread; false when none
  // expects it. (The error handler's.)
  bool Take(void* display);

 private:
  void* display_;
  ExpectedErrors* outer_;
  void* old_ = nullptr;  // the handler before, when it was another than the program's
  int errors_ = 0;
};

// From now on, a lost connection to the display (the server ended, a remote display dropped) ends
// the program at once with a non-zero code, without touching the display again: Xlib's own answer
// to it runs the program's exit handlers, which wait on the dead connection forever. A write to a
// closed pipe or socket then fails with EPIPE instead of ending the program by SIGPIPE (unless the
// program already handles that signal).
void EndWhenTheDisplayIsLost();

}  // namespace user::xmanager
