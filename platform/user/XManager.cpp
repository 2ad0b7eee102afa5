#include "platform/user/XManager.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <initializer_list>

namespace user::xmanager {

namespace {

Display* D(void* display) { return static_cast<Display*>(display); }

Atom AtomOf(Display* d, const char* name) { return XInternAtom(d, name, False); }

// Requests about windows that may go at any moment (a manager's frames) answer with an error
// instead of ending the program: while one of these is alive, X errors are counted, not reported.
int g_errors = 0;
int CountError(Display*, XErrorEvent*) {
  ++g_errors;
  return 0;
}

class ErrorsCounted {
 public:
  explicit ErrorsCounted(Display* d) : d_(d) {
    XSync(d_, False);
    g_errors = 0;
    old_ = XSetErrorHandler(CountError);
  }
  ~ErrorsCounted() {
    XSync(d_, False);
    XSetErrorHandler(old_);
  }
  ErrorsCounted(const ErrorsCounted&) = delete;
  ErrorsCounted& operator=(const ErrorsCounted&) = delete;
  // True when a request since the start failed (a round trip).
  bool Failed() {
    XSync(d_, False);
    return g_errors != 0;
  }

 private:
  Display* d_;
  XErrorHandler old_;
};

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
  ErrorsCounted errors(d);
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
  ErrorsCounted errors(d);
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
  XSelectInput(d, root, a.your_event_mask | SubstructureNotifyMask);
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

void Raise(void* display, unsigned long window) {
  Display* d = D(display);
  XRaiseWindow(d, window);
  XFlush(d);
}

namespace {

// Stacks a root child just above or below the root child that holds `next` (its frame, under a
// manager), as `mode` (Above, Below) says.
void PlaceNextTo(Display* d, unsigned long window, unsigned long next, int mode) {
  ErrorsCounted errors(d);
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
  ErrorsCounted errors(d);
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
  ErrorsCounted errors(d);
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
  ErrorsCounted errors(d);
  XWindowAttributes a{};
  return XGetWindowAttributes(d, window, &a) && a.map_state == IsViewable && !errors.Failed();
}

bool RootPosition(void* display, unsigned long window, int* x, int* y) {
  Display* d = D(display);
  ErrorsCounted errors(d);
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
  ErrorsCounted errors(d);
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

// Asks the manager to add or remove a state of a mapped window (_NET_WM_STATE), as the program.
void ChangeState(Display* d, Window window, const char* state, bool on) {
  // Add or remove, the state, no second one, an application asks.
  AskTheManager(static_cast<void*>(d), window, "_NET_WM_STATE",
                {on ? 1 : 0, static_cast<long>(AtomOf(d, state)), 0, 1});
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
  Display* d = D(display);
  XWindowAttributes a{};
  {
    ErrorsCounted errors(d);
    if (!XGetWindowAttributes(d, window, &a) || errors.Failed()) return;
  }
  if (a.map_state != IsUnmapped) {
    ChangeState(d, window, "_NET_WM_STATE_FULLSCREEN", fullScreen);
    return;
  }
  // A window not mapped yet carries the state itself: the manager reads it as it takes the window,
  // and places it full screen at once (asked once it is mapped, a manager may place it as a
  // window of its own first, below its panels).
  const Atom property = AtomOf(d, "_NET_WM_STATE"), state = AtomOf(d, "_NET_WM_STATE_FULLSCREEN");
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
  states.erase(std::remove(states.begin(), states.end(), state), states.end());
  if (fullScreen) states.push_back(state);
  XChangeProperty(d, window, property, XA_ATOM, 32, PropModeReplace, reinterpret_cast<unsigned char*>(states.data()),
                  static_cast<int>(states.size()));
  XFlush(d);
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
    ErrorsCounted errors(d);
    XSetInputFocus(d, window, RevertToParent, CurrentTime);
    if (errors.Failed()) return false;
  }
  return FocusedWindow(display) == window;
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
