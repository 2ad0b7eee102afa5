#include "platform/user/XManager.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <mutex>
#include <set>
#include <string>
#include <utility>

namespace user::xmanager {

namespace {

Display* D(void* display) { return static_cast<Display*>(display); }

Atom AtomOf(Display* d, const char* name) { return XInternAtom(d, name, False); }

// Xlib reports a failed request through one handler for the whole process; its own handler, and
// SDL's after it, end the program. The program's handler (CatchErrors) answers instead: a failure
// inside an ExpectedErrors on the failing connection's thread is counted there (a request about a
// window that may go at any moment, or that a window manager is taking over); one on a connection
// whose failures are expected (ExpectErrorsOn) is dropped; any other is written to stderr once for
// its kind and kept (UnexpectedErrors), and the program goes on.
struct ErrorBook {
  std::mutex m;
  std::set<Display*> expected;            // connections whose failures mean "not there"
  std::set<std::pair<int, int>> written;  // (error code, request code) told on stderr already
  std::vector<std::string> unexpected;    // every failure nobody expected, one line each
};

constexpr size_t kUnexpectedKept = 1000;

ErrorBook& Book() {
  static ErrorBook* book = new ErrorBook();  // outlives every thread's and the program's end
  return *book;
}

// The innermost ExpectedErrors of this thread.
thread_local ExpectedErrors* t_expecting = nullptr;

int OnError(Display* d, XErrorEvent* e) {
  // Xlib calls the handler on the thread that read the failure, the one whose requests failed.
  if (t_expecting && t_expecting->Take(d)) return 0;
  ErrorBook& book = Book();
  std::lock_guard<std::mutex> l(book.m);
  if (book.expected.count(d)) return 0;
  char text[160] = "", request[64] = "", number[16];
  XGetErrorText(d, e->error_code, text, sizeof text);
  std::snprintf(number, sizeof number, "%d", e->request_code);
  XGetErrorDatabaseText(d, "XRequest", number, "", request, sizeof request);
  char line[400];
  std::snprintf(line, sizeof line, "%s (request %d.%d%s%s, resource 0x%lx)", text, e->request_code, e->minor_code,
                request[0] ? " " : "", request, e->resourceid);
  // A program that keeps failing keeps the first of its failures only (a bound on the book).
  if (book.unexpected.size() < kUnexpectedKept) book.unexpected.emplace_back(line);
  if (book.written.insert({e->error_code, e->request_code}).second)
    std::fprintf(stderr, "%s: a request to the X display failed, and the program goes on: %s\n",
                 program_invocation_short_name, line);
  return 0;
}

// The window a WINDOW property of `window` names, 0 when none.
Window WindowProperty(Display* d, Window window, Atom property) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  Window found = 0;
  if (XGetWindowProperty(d, window, property, 0, 1, False, XA_WINDOW, &type, &format, &count, &after, &data) ==
          Success &&
      type == XA_WINDOW && format == 32 && count == 1 && data)
    found = static_cast<Window>(*reinterpret_cast<unsigned long*>(data));
  if (data) XFree(data);
  return found;
}

// The child of the root window that holds `window` (the window itself when the root is its
// parent); 0 when the window is gone.
Window TopAncestor(Display* d, Window window) {
  const Window root = DefaultRootWindow(d);
  for (int depth = 0; depth < 16; ++depth) {
    Window r = 0, parent = 0, *children = nullptr;
    unsigned int n = 0;
    if (!XQueryTree(d, window, &r, &parent, &children, &n)) return 0;
    if (children) XFree(children);
    if (parent == root || parent == 0) return window;
    window = parent;
  }
  return 0;
}

Bool IsTimeProperty(Display*, XEvent* e, XPointer atom) {
  return e->type == PropertyNotify && e->xproperty.atom == *reinterpret_cast<Atom*>(atom);
}

}  // namespace

void AskTheManager(void* display, unsigned long window, const char* message, std::initializer_list<long> data) {
  Display* d = D(display);
  XEvent e;
  std::memset(&e, 0, sizeof e);
  e.xclient.type = ClientMessage;
  e.xclient.window = window;
  e.xclient.message_type = AtomOf(d, message);
  e.xclient.format = 32;
  int i = 0;
  for (const long l : data)
    if (i < 5) e.xclient.data.l[i++] = l;
  XSendEvent(d, DefaultRootWindow(d), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
  XFlush(d);
}

bool ManagerRuns(void* display) {
  Display* d = D(display);
  ExpectedErrors errors(d);
  const Atom check = AtomOf(d, "_NET_SUPPORTING_WM_CHECK");
  const Window named = WindowProperty(d, DefaultRootWindow(d), check);
  // The check window names itself while its manager lives.
  return named && WindowProperty(d, named, check) == named && !errors.Failed();
}

void SetOwner(void* display, unsigned long window, unsigned long owner) {
  Display* d = D(display);
  if (owner)
    XSetTransientForHint(d, window, owner);
  else
    XDeleteProperty(d, window, XA_WM_TRANSIENT_FOR);
  XFlush(d);
}

void SetFocusOnMap(void* display, unsigned long window, bool focus) {
  Display* d = D(display);
  const Atom userTime = AtomOf(d, "_NET_WM_USER_TIME");
  if (focus) {
    XDeleteProperty(d, window, userTime);
  } else {
    const long zero = 0;
    XChangeProperty(d, window, userTime, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&zero), 1);
  }
  XFlush(d);
}

std::vector<unsigned long> Stacking(void* display, const std::vector<unsigned long>& ours) {
  Display* d = D(display);
  ExpectedErrors errors(d);
  std::vector<std::pair<Window, unsigned long>> tops;  // (root child, our window)
  for (unsigned long w : ours) {
    XWindowAttributes a{};
    if (!XGetWindowAttributes(d, w, &a) || a.map_state != IsViewable) continue;
    if (Window top = TopAncestor(d, w)) tops.emplace_back(top, w);
  }
  std::vector<unsigned long> order;
  Window r = 0, parent = 0, *children = nullptr;
  unsigned int n = 0;
  if (!XQueryTree(d, DefaultRootWindow(d), &r, &parent, &children, &n)) return order;
  for (unsigned int i = 0; i < n; ++i)
    for (const auto& [top, w] : tops)
      if (top == children[i]) order.push_back(w);
  if (children) XFree(children);
  return order;
}

void WatchStacking(void* display) {
  Display* d = D(display);
  const Window root = DefaultRootWindow(d);
  XWindowAttributes a{};
  if (!XGetWindowAttributes(d, root, &a)) return;
  XSelectInput(d, root, a.your_event_mask | SubstructureNotifyMask | PropertyChangeMask);
  XFlush(d);
}

bool IsStackingEvent(void* display, const void* event) {
  const XEvent& e = *static_cast<const XEvent*>(event);
  const Window root = DefaultRootWindow(D(display));
  switch (e.type) {
    case ConfigureNotify: return e.xconfigure.event == root;
    case MapNotify: return e.xmap.event == root;
    case UnmapNotify: return e.xunmap.event == root;
    case CirculateNotify: return e.xcirculate.event == root;
    // A manager names the window it activated (the user went to another program).
    case PropertyNotify:
      return e.xproperty.window == root && e.xproperty.atom == AtomOf(D(display), "_NET_ACTIVE_WINDOW");
    default: return false;
  }
}

bool IsStateEvent(void* display, const void* event) {
  const XEvent& e = *static_cast<const XEvent*>(event);
  return e.type == PropertyNotify && e.xproperty.atom == AtomOf(D(display), "_NET_WM_STATE");
}

bool IsWorkAreaEvent(void* display, const void* event) {
  const XEvent& e = *static_cast<const XEvent*>(event);
  return e.type == PropertyNotify && e.xproperty.window == DefaultRootWindow(D(display)) &&
         e.xproperty.atom == AtomOf(D(display), "_NET_WORKAREA");
}

unsigned long RootOf(void* display) { return DefaultRootWindow(D(display)); }

unsigned long UsersActivation(void* display, const void* event) {
  const XEvent& e = *static_cast<const XEvent*>(event);
  if (e.type != ClientMessage || e.xclient.format != 32 ||
      e.xclient.message_type != AtomOf(D(display), "_NET_ACTIVE_WINDOW"))
    return 0;
  // The source: 1 an application, 2 a pager or a taskbar, asking for the user.
  return e.xclient.data.l[0] == 2 ? e.xclient.window : 0;
}

void Raise(void* display, unsigned long window) {
  Display* d = D(display);
  XRaiseWindow(d, window);
  XFlush(d);
}

namespace {

// Stacks a root child just above or below the root child that holds `next` (its frame, under a
// manager), as `mode` (Above, Below) says.
void PlaceNextTo(Display* d, unsigned long window, unsigned long next, int mode) {
  ExpectedErrors errors(d);
  const Window sibling = TopAncestor(d, next);
  if (sibling && sibling != window) {
    XWindowChanges changes{};
    changes.sibling = sibling;
    changes.stack_mode = mode;
    XConfigureWindow(d, window, CWSibling | CWStackMode, &changes);
  }
  XSync(d, False);
}

}  // namespace

void PlaceBelow(void* display, unsigned long window, unsigned long above) {
  PlaceNextTo(D(display), window, above, Below);
}

void PlaceAbove(void* display, unsigned long window, unsigned long below) {
  PlaceNextTo(D(display), window, below, Above);
}

bool JustAbove(void* display, unsigned long window, unsigned long below) {
  Display* d = D(display);
  ExpectedErrors errors(d);
  const Window top = TopAncestor(d, window), under = TopAncestor(d, below);
  Window r = 0, parent = 0, *children = nullptr;
  unsigned int n = 0;
  if (!top || !under || !XQueryTree(d, DefaultRootWindow(d), &r, &parent, &children, &n)) return false;
  // Down from the window, the first window that shows (unmapped ones aside) is to be `below`'s.
  bool just = false;
  unsigned int at = 0;
  while (at < n && children[at] != top) ++at;
  for (unsigned int i = at; i-- > 0 && at < n;) {
    if (children[i] == under) {
      just = true;
      break;
    }
    XWindowAttributes a{};
    if (XGetWindowAttributes(d, children[i], &a) && a.map_state == IsViewable) break;
  }
  if (children) XFree(children);
  return just;
}

bool AnotherProgramsFocus(void* display, const std::vector<unsigned long>& ours, RECT* rect) {
  Display* d = D(display);
  ExpectedErrors errors(d);
  Window focus = 0;
  int revert = 0;
  XGetInputFocus(d, &focus, &revert);
  const Window root = DefaultRootWindow(d);
  if (focus == None || focus == PointerRoot || focus == root) return false;
  const Window top = TopAncestor(d, focus);
  if (!top) return false;
  for (unsigned long w : ours)
    if (TopAncestor(d, w) == top) return false;
  XWindowAttributes a{};
  if (!XGetWindowAttributes(d, top, &a) || a.map_state != IsViewable || errors.Failed()) return false;
  *rect = RECT{a.x, a.y, a.x + a.width + 2 * a.border_width, a.y + a.height + 2 * a.border_width};
  return true;
}

bool PointerState(void* display, unsigned* buttons, int* x, int* y) {
  Display* d = D(display);
  Window root = 0, child = 0;
  int wx = 0, wy = 0;
  unsigned mask = 0;
  if (!XQueryPointer(d, DefaultRootWindow(d), &root, &child, x, y, &wx, &wy, &mask)) return false;
  *buttons = ((mask & Button1Mask) ? 1u : 0u) | ((mask & Button2Mask) ? 2u : 0u) | ((mask & Button3Mask) ? 4u : 0u);
  return true;
}

bool Viewable(void* display, unsigned long window) {
  Display* d = D(display);
  ExpectedErrors errors(d);
  XWindowAttributes a{};
  return XGetWindowAttributes(d, window, &a) && a.map_state == IsViewable && !errors.Failed();
}

bool RootPosition(void* display, unsigned long window, int* x, int* y) {
  Display* d = D(display);
  ExpectedErrors errors(d);
  Window child = 0;
  int rx = 0, ry = 0;
  if (!XTranslateCoordinates(d, window, DefaultRootWindow(d), 0, 0, &rx, &ry, &child) || errors.Failed()) return false;
  *x = rx;
  *y = ry;
  return true;
}

bool RequestFocus(void* display, unsigned long window, unsigned long time, unsigned long current) {
  if (!Viewable(display, window)) return false;
  // An application asks.
  AskTheManager(display, window, "_NET_ACTIVE_WINDOW", {1, static_cast<long>(time), static_cast<long>(current)});
  return true;
}

unsigned long ServerTime(void* display, unsigned long window) {
  Display* d = D(display);
  ExpectedErrors errors(d);
  Atom stamp = AtomOf(d, "_MONTARO_TIME_STAMP");
  XWindowAttributes a{};
  if (!XGetWindowAttributes(d, window, &a)) return CurrentTime;
  XSelectInput(d, window, a.your_event_mask | PropertyChangeMask);
  const unsigned char nothing = 0;
  XChangeProperty(d, window, stamp, XA_STRING, 8, PropModeAppend, &nothing, 0);
  XEvent e;
  XIfEvent(d, &e, IsTimeProperty, reinterpret_cast<XPointer>(&stamp));
  return e.xproperty.time;
}

namespace {

// Adds a state to a window's _NET_WM_STATE, or removes it, as a manager keeps it.
void EditState(Display* d, Window window, const char* state, bool on) {
  const Atom property = AtomOf(d, "_NET_WM_STATE"), atom = AtomOf(d, state);
  std::vector<Atom> states;
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(d, window, property, 0, 64, False, XA_ATOM, &type, &format, &count, &after, &data) ==
          Success &&
      data && format == 32)
    states.assign(reinterpret_cast<Atom*>(data), reinterpret_cast<Atom*>(data) + count);
  if (data) XFree(data);
  states.erase(std::remove(states.begin(), states.end(), atom), states.end());
  if (on) states.push_back(atom);
  XChangeProperty(d, window, property, XA_ATOM, 32, PropModeReplace, reinterpret_cast<unsigned char*>(states.data()),
                  static_cast<int>(states.size()));
  XFlush(d);
}

// Gives a window a state of _NET_WM_STATE or takes it away: a mapped window under a manager is the
// manager's to change, asked by the program; otherwise the window carries the state itself, for a
// manager to read as it takes the window (one that starts later too).
void ChangeState(Display* d, Window window, const char* state, bool on) {
  XWindowAttributes a{};
  {
    ExpectedErrors errors(d);
    if (!XGetWindowAttributes(d, window, &a) || errors.Failed()) return;
  }
  if (a.map_state != IsUnmapped && ManagerRuns(d)) {
    // Add or remove, the state, no second one, an application asks.
    AskTheManager(static_cast<void*>(d), window, "_NET_WM_STATE",
                  {on ? 1 : 0, static_cast<long>(AtomOf(d, state)), 0, 1});
    return;
  }
  EditState(d, window, state, on);
}

int EndProgram(Display*) {
  static const char kSaid[] = ": the connection to the X display was lost\n";
  const char* name = program_invocation_short_name;
  // Only calls that are safe wherever the loss is found: no allocation, no exit handlers.
  ssize_t written = write(STDERR_FILENO, name, std::strlen(name));
  written = write(STDERR_FILENO, kSaid, sizeof kSaid - 1);
  (void)written;
  _exit(1);
}

// A write to a connection whose server has ended raises SIGPIPE, which would end the program by the
// signal before Xlib sees the write fail. Caught, it does nothing: the write fails, and the loss is
// answered as above. A handler (not SIG_IGN) is reset in the programs this one starts.
void PipeClosed(int) {}

}  // namespace

void SetFullScreen(void* display, unsigned long window, bool fullScreen) {
  // A window not mapped yet carries the state itself: the manager reads it as it takes the window,
  // and places it full screen at once (asked once it is mapped, a manager may place it as a window
  // of its own first, below its panels).
  ChangeState(D(display), window, "_NET_WM_STATE_FULLSCREEN", fullScreen);
}

void LeaveMaximized(void* display, unsigned long window) {
  ChangeState(D(display), window, "_NET_WM_STATE_MAXIMIZED_VERT", false);
  ChangeState(D(display), window, "_NET_WM_STATE_MAXIMIZED_HORZ", false);
}

void SetListed(void* display, unsigned long window, bool listed) {
  ChangeState(D(display), window, "_NET_WM_STATE_SKIP_TASKBAR", !listed);
  ChangeState(D(display), window, "_NET_WM_STATE_SKIP_PAGER", !listed);
}

unsigned long FocusedWindow(void* display) {
  Display* d = D(display);
  Window focus = 0;
  int revert = 0;
  XGetInputFocus(d, &focus, &revert);
  return focus == None || focus == PointerRoot || focus == DefaultRootWindow(d) ? 0 : focus;
}

bool FocusNow(void* display, unsigned long window) {
  Display* d = D(display);
  if (!Viewable(display, window)) return false;
  {
    ExpectedErrors errors(d);
    XSetInputFocus(d, window, RevertToParent, CurrentTime);
    if (errors.Failed()) return false;
  }
  return FocusedWindow(display) == window;
}

void CatchErrors() { XSetErrorHandler(OnError); }

void ExpectErrorsOn(void* display, bool expected) {
  ErrorBook& book = Book();
  std::lock_guard<std::mutex> l(book.m);
  if (expected)
    book.expected.insert(D(display));
  else
    book.expected.erase(D(display));
}

std::vector<std::string> UnexpectedErrors() {
  ErrorBook& book = Book();
  std::lock_guard<std::mutex> l(book.m);
  return book.unexpected;
}

ExpectedErrors::ExpectedErrors(void* display) : display_(display), outer_(t_expecting) {
  if (!display_) return;
  // What failed before belongs to no count of this one.
  XSync(D(display_), False);
  const XErrorHandler old = XSetErrorHandler(OnError);
  if (old != OnError) old_ = reinterpret_cast<void*>(old);
  t_expecting = this;
}

ExpectedErrors::~ExpectedErrors() {
  if (!display_) return;
  XSync(D(display_), False);
  t_expecting = outer_;
  if (old_) XSetErrorHandler(reinterpret_cast<XErrorHandler>(old_));
}

bool ExpectedErrors::Failed() {
  if (!display_) return false;
  XSync(D(display_), False);
  return errors_ != 0;
}

bool ExpectedErrors::Take(void* display) {
  for (ExpectedErrors* e = this; e; e = e->outer_)
    if (e->display_ == display) {
      ++e->errors_;
      return true;
    }
  return false;
}

void EndWhenTheDisplayIsLost() {
  struct sigaction now {};
  if (sigaction(SIGPIPE, nullptr, &now) == 0 && now.sa_handler == SIG_DFL) {
    struct sigaction caught {};
    caught.sa_handler = PipeClosed;
    sigemptyset(&caught.sa_mask);
    caught.sa_flags = SA_RESTART;
    sigaction(SIGPIPE, &caught, nullptr);
  }
  XSetIOErrorHandler(EndProgram);
}

}  // namespace user::xmanager
