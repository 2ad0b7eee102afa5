/*
 * Gives an end-to-end test a private X screen: it starts a virtual server, a window manager and
 * its panel where asked, and opens an Xlib connection of its own. Through that connection it plays
 * the pager, the taskbar or another program, and reads back windows and pixels. Requests go to the
 * manager as messages while managed_ is set, and otherwise straight to the server. XSync only
 * proves that the server took a request; a manager acts later, so its results are polled with
 * bounded waits. The shared display_ is null before Connect and after EndServer.
 */
#include "tests/EndToEnd/Display/XDisplay.h"

#include <png.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>

#include "platform/user/XManager.h"
#include "tests/EndToEnd/kit/Waits.h"

// Xlib's names (None, Bool, Status ...) are macros: its headers come after every other.
// clang-format off
#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
// clang-format on

namespace e2e {

namespace {

// Bounds against a manager that never comes up; it comes in a second or two.
constexpr std::chrono::seconds kStartLimit{60};

using testkit::ChildEnded;
using testkit::EndChild;
using testkit::EnvironmentWith;
using testkit::StartChild;

}  // namespace

// The program's own answer to a failed request (platform/user/XManager.h) is the process's: the
// test's own connections take a failure as "not there"; a failure on the program's, which the
// program did not expect, is kept in its book.
void OwnConnection(Display* display) { user::xmanager::ExpectErrorsOn(display, true); }

// Must run while the Display still exists, so both places that close the connection call it just
// before XCloseDisplay.
void LeaveConnection(Display* display) { user::xmanager::ExpectErrorsOn(display, false); }

std::vector<std::string> ProgramErrors() { return user::xmanager::UnexpectedErrors(); }

// Each step that fails returns early with its reason in problem_ and up_ still false; the object
// stays usable enough for its destructor to end whatever had been started.
XDisplay::XDisplay(const std::string& manager, const std::string& logFolder, const std::string& attachTo)
    : logFolder_(logFolder) {
  std::error_code ec;
  std::filesystem::create_directories(logFolder, ec);
  // Before the first connection is opened: Xlib's default handler would end the whole process at
  // the first failed request.
  user::xmanager::CatchErrors();
  if (!attachTo.empty()) {
    name_ = attachTo;
    if (!Connect()) return;
  } else if (!StartServer()) {
    return;
  }
  if (manager != "none" && !StartManager(manager)) return;
  // Set last, so Up() is true only after the server, the manager and the panel asked for have all
  // come up.
  up_ = true;
}

// Works in stages, each depending on the last: create, hint the place, map, wait until viewable,
// activate, wait for the focus. A result of 0 can thus mean that no window was made, that it never
// showed, or that the focus never reached it.
unsigned long XDisplay::ShowAnotherProgramsWindow(uint32_t colour, const RECT& area) {
  if (!display_) return 0;
  const Window root = DefaultRootWindow(display_);
  XSetWindowAttributes attributes{};
  // The colour serves as the pixel value itself, which fits a visual with the masks 0xFF0000,
  // 0xFF00 and 0xFF, the layout that ReadArea copies directly.
  attributes.background_pixel = colour & 0xFFFFFF;
  const Window w = XCreateWindow(display_, root, area.left, area.top, static_cast<unsigned>(area.right - area.left),
                                 static_cast<unsigned>(area.bottom - area.top), 0, CopyFromParent, InputOutput,
                                 CopyFromParent, CWBackPixel, &attributes);
  if (!w) return 0;
  // Where the program put it (a manager places a window that tells no place of its own).
  XSizeHints hints{};
  // The US flags mark place and size as chosen by the user, which a manager honours more readily
  // than a program's own wish. They must be set before the window is mapped, since that is when a
  // manager places it.
  hints.flags = USPosition | USSize;
  hints.x = area.left;
  hints.y = area.top;
  hints.width = area.right - area.left;
  hints.height = area.bottom - area.top;
  XSetWMNormalHints(display_, w, &hints);
  XStoreName(display_, w, "Another program");
  XMapRaised(display_, w);
  XSync(display_, False);
  // Under a manager the map request is redirected to it, so the window may not show yet when XSync
  // returns. The wait also matters without one: focus given to a window that is not viewable is an
  // error in X.
  const bool shows = WaitFor(
      [&] {
        XWindowAttributes a{};
        return XGetWindowAttributes(display_, w, &a) && a.map_state == IsViewable;
      },
      kStartLimit, std::chrono::milliseconds(20));
  if (!shows) return 0;
  ActivateAsAPager(w);
  return WaitFor([&] { return HoldsFocus(w); }, kStartLimit, std::chrono::milliseconds(20)) ? w : 0;
}

// Returns once the request is sent, not once it is fulfilled; a caller that needs the focus polls
// HoldsFocus afterwards, as ShowAnotherProgramsWindow does.
void XDisplay::ActivateAsAPager(unsigned long window) {
  if (!display_ || !window) return;
  if (managed_) {
    // The 2 names a pager as the source of the request, which managers obey where they may refuse
    // a program's own. CurrentTime is 0 and tells nothing of the request's age.
    user::xmanager::AskTheManager(display_, window, "_NET_ACTIVE_WINDOW", {2, CurrentTime});  // a pager asks
    XSync(display_, False);
  } else {
    // Mapped first, since only a viewable window can take the focus; with no manager to redirect
    // the request, the server maps it at once.
    XMapRaised(display_, window);
    XSetInputFocus(display_, window, RevertToParent, CurrentTime);
    XSync(display_, False);
  }
}

void XDisplay::ChooseOnTheTaskbar(unsigned long window) {
  if (!display_ || !window) return;
  // Unlike ActivateAsAPager, this sends a real server time, fetched just before the request so
  // that it is later than the events before it.
  const unsigned long time = ServerTime();
  user::xmanager::AskTheManager(display_, window, "_NET_ACTIVE_WINDOW", {2, static_cast<long>(time)});  // a pager
  XSync(display_, False);
}

// Uses the usual X way to learn the time: change a property and read the time stamped on the event
// that reports it. It blocks until that event arrives. Without a connection it gives CurrentTime.
unsigned long XDisplay::ServerTime() {
  if (!display_) return CurrentTime;
  if (!stamps_) {
    XSetWindowAttributes attributes{};
    // The event mask is set at creation, before any property changes, so the first event cannot be
    // missed. The window is made once and reused by later calls.
    attributes.event_mask = PropertyChangeMask;
    stamps_ = XCreateWindow(display_, DefaultRootWindow(display_), -10, -10, 1, 1, 0, 0, InputOnly, CopyFromParent,
                            CWEventMask, &attributes);
  }
  const Atom stamp = XInternAtom(display_, "_E2E_TIME_STAMP", False);
  const unsigned char nothing = 0;
  // Appending zero bytes leaves the property's content as it was, yet the server still reports a
  // change.
  XChangeProperty(display_, stamps_, stamp, XA_STRING, 8, PropModeAppend, &nothing, 0);
  XEvent e;
  for (;;) {
    // Takes only property events of this window out of the queue and leaves the others there; it
    // also flushes the request above, which would otherwise sit in Xlib's buffer while this waits.
    XWindowEvent(display_, stamps_, PropertyChangeMask, &e);
    if (e.xproperty.atom == stamp) return e.xproperty.time;
  }
}

// Relies on order: the manager reads its messages in turn, so once it has acted on this last one
// it has read those sent before it on this connection.
bool XDisplay::WaitForTheManager(unsigned long window) {
  if (!display_ || !window || !managed_) return false;
  const Atom state = XInternAtom(display_, "_NET_WM_STATE", False);
  const Atom skipPager = XInternAtom(display_, "_NET_WM_STATE_SKIP_PAGER", False);
  const auto skips = [&] {
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    bool found = false;
    if (XGetWindowProperty(display_, window, state, 0, 64, False, XA_ATOM, &type, &format, &items, &after, &data) ==
            Success &&
        data) {
      const auto* atoms = reinterpret_cast<const Atom*>(data);
      // Xlib hands over 32-bit items as C longs, the size of Atom, so the data can be searched as
      // an array of Atom. A window without the property yields no data and counts as not having
      // the state.
      found = format == 32 && std::find(atoms, atoms + items, skipPager) != atoms + items;
      XFree(data);
    }
    return found;
  };
  // Read before the toggle, because either value may be the starting one: a window without the
  // state is waited on until it has it, and the next call waits until it is gone again.
  const bool before = skips();
  // Toggle the state, as a pager asks.
  user::xmanager::AskTheManager(display_, window, "_NET_WM_STATE", {2, static_cast<long>(skipPager), 0, 2});
  XSync(display_, False);
  return WaitFor([&] { return skips() != before; }, kStartLimit, std::chrono::milliseconds(10));
}

void XDisplay::MoveAsAPager(unsigned long window, int x, int y, int width, int height) {
  if (!display_ || !window) return;
  const bool sized = width > 0 && height > 0;
  if (managed_) {
    // North-west gravity, x and y given (and the size), asked by a pager.
    const long given = 1 << 8 | 1 << 9 | (sized ? 1 << 10 | 1 << 11 : 0);
    user::xmanager::AskTheManager(display_, window, "_NET_MOVERESIZE_WINDOW",
                                  {1 | given | 2 << 12, x, y, width, height});
    XSync(display_, False);
  } else if (sized) {
    XMoveResizeWindow(display_, window, x, y, static_cast<unsigned>(width), static_cast<unsigned>(height));
    XSync(display_, False);
  } else {
    XMoveWindow(display_, window, x, y);
    XSync(display_, False);
  }
}

// The attributes are read first for the window's size, which the frame copies; a window already
// gone fails there and gives 0. Since the window sits at 0, 0 in a frame placed at x, y, its place
// on the screen does not change when it is reparented.
unsigned long XDisplay::MoveAndFrame(unsigned long window, int x, int y) {
  XWindowAttributes a{};
  if (!display_ || !window || !XGetWindowAttributes(display_, window, &a)) return 0;
  XMoveWindow(display_, window, x, y);
  XSync(display_, False);
  const Window frame = XCreateSimpleWindow(display_, DefaultRootWindow(display_), x, y, static_cast<unsigned>(a.width),
                                           static_cast<unsigned>(a.height), 0, 0, 0);
  if (!frame) return 0;
  XMapWindow(display_, frame);
  XReparentWindow(display_, window, frame, 0, 0);
  XSync(display_, False);
  return frame;
}

void XDisplay::MaximizeAsAPager(unsigned long window, bool maximized) {
  if (!display_ || !window || !managed_) return;
  // Add or remove both states, asked by a pager.
  user::xmanager::AskTheManager(
      display_, window, "_NET_WM_STATE",
      {maximized ? 1 : 0, static_cast<long>(XInternAtom(display_, "_NET_WM_STATE_MAXIMIZED_VERT", False)),
       static_cast<long>(XInternAtom(display_, "_NET_WM_STATE_MAXIMIZED_HORZ", False)), 2});
  XSync(display_, False);
}

// The sync makes the server finish the removal before this returns, so a following look at the
// screen no longer finds the window.
void XDisplay::EndWindow(unsigned long window) {
  if (!display_ || !window) return;
  XDestroyWindow(display_, window);
  XSync(display_, False);
}

// Compares top-level ancestors rather than the windows themselves, so focus in a child of the
// window, or in the frame around it, counts as well.
bool XDisplay::HoldsFocus(unsigned long window) const {
  if (!display_) return false;
  Window focus = 0;
  int revert = 0;
  XGetInputFocus(display_, &focus, &revert);
  // The root's child that holds a window: the window, or the frame a manager put it in.
  const auto top = [&](Window x) {
    const Window root = DefaultRootWindow(display_);
    // The focus can also be none (0) or PointerRoot, which are no real windows; both give 0 here.
    // The depth limit bounds the climb while windows are being reparented.
    for (int depth = 0; depth < 16 && x && x != root && x != PointerRoot; ++depth) {
      Window r = 0, parent = 0, *children = nullptr;
      unsigned int n = 0;
      if (!XQueryTree(display_, x, &r, &parent, &children, &n)) return Window{0};
      if (children) XFree(children);
      if (parent == root) return x;
      x = parent;
    }
    return Window{0};
  };
  // A zero must not match: two windows that both have no top would otherwise compare equal.
  const Window held = top(focus);
  return held && held == top(window);
}

// The connection goes first and the server last, so neither the test nor the manager is left
// talking to a server that has ended.
XDisplay::~XDisplay() {
  if (display_) {
    LeaveConnection(display_);
    XCloseDisplay(display_);
  }
  // A stopped process handles no ordinary signal until it is continued, so a held manager is let
  // go before it is ended.
  HoldManager(false);
  EndChild(panel_);
  EndChild(manager_);
  server_.reset();
}

bool XDisplay::HoldManager(bool held) {
  // Letting go a manager that is not held gives false, while holding one already held sends the
  // stop again and gives true.
  if (manager_ <= 0 || (held == managerHeld_ && !held)) return false;
  if (kill(manager_, held ? SIGSTOP : SIGCONT) != 0) return false;
  managerHeld_ = held;
  return true;
}

bool XDisplay::ManagerRuns() {
  if (!managed_) return true;
  // An ended child is forgotten by setting its id to -1, so that HoldManager does not later signal
  // a number the system may have given to another process.
  if (manager_ > 0 && ChildEnded(manager_)) manager_ = -1;
  if (panel_ > 0 && ChildEnded(panel_)) panel_ = -1;
  // A panel counts only where it is a process of its own; icewm and fluxbox draw theirs
  // themselves, and panel_ stays -1 for them.
  return manager_ > 0 && (panel_ > 0 || !panelApart_);
}

namespace {

// A text property of a window (_NET_WM_NAME, WM_NAME), empty when it has none.
std::string TextProperty(Display* d, Window w, const char* property) {
  std::string text;
  Atom type = 0;
  int format = 0;
  unsigned long items = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(d, w, XInternAtom(d, property, False), 0, 4096, False, AnyPropertyType, &type, &format, &items,
                         &after, &data) == Success &&
      data) {
    if (format == 8) text.assign(reinterpret_cast<const char*>(data), items);
    XFree(data);
  }
  return text;
}

std::string TitleOf(Display* d, Window w) {
  const std::string title = TextProperty(d, w, "_NET_WM_NAME");
  return title.empty() ? TextProperty(d, w, "WM_NAME") : title;
}

// The 32-bit items of a property (windows, atoms).
std::vector<unsigned long> ListProperty(Display* d, Window w, const char* property, Atom kind) {
  std::vector<unsigned long> list;
  Atom type = 0;
  int format = 0;
  unsigned long items = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(d, w, XInternAtom(d, property, False), 0, 4096, False, kind, &type, &format, &items, &after,
                         &data) == Success &&
      data) {
    if (format == 32 && type == kind) {
      const auto* values = reinterpret_cast<const unsigned long*>(data);
      list.assign(values, values + items);
    }
    XFree(data);
  }
  return list;
}

}  // namespace

// Built from the list the manager keeps on the root window, so it is empty where no manager keeps
// one.
std::vector<XDisplay::ListedWindow> XDisplay::TaskbarEntries() const {
  std::vector<ListedWindow> listed;
  if (!display_) return listed;
  const Atom skip = XInternAtom(display_, "_NET_WM_STATE_SKIP_TASKBAR", False);
  // The desktop's own panels and its background are no entries of a taskbar.
  const Atom dock = XInternAtom(display_, "_NET_WM_WINDOW_TYPE_DOCK", False),
             desktop = XInternAtom(display_, "_NET_WM_WINDOW_TYPE_DESKTOP", False);
  for (const unsigned long w : ListProperty(display_, DefaultRootWindow(display_), "_NET_CLIENT_LIST", XA_WINDOW)) {
    const std::vector<unsigned long> state = ListProperty(display_, w, "_NET_WM_STATE", XA_ATOM);
    if (std::find(state.begin(), state.end(), skip) != state.end()) continue;
    const std::vector<unsigned long> types = ListProperty(display_, w, "_NET_WM_WINDOW_TYPE", XA_ATOM);
    if (std::find(types.begin(), types.end(), dock) != types.end() ||
        std::find(types.begin(), types.end(), desktop) != types.end())
      continue;
    Window owner = 0;
    // A transient hint that names window 0 does not count as having an owner.
    listed.push_back(ListedWindow{w, TitleOf(display_, w), XGetTransientForHint(display_, w, &owner) && owner});
  }
  return listed;
}

pid_t XDisplay::StartProgram(const std::vector<std::string>& argv, const std::string& log) {
  if (!up_) return -1;
  // SDL's dummy audio driver opens no sound device, so the program also runs on a machine without
  // one.
  return StartChild(
      argv, EnvironmentWith({"DISPLAY=" + name_, "MONTARO_HEADLESS=0", "SDL_VIDEODRIVER=x11", "SDL_AUDIODRIVER=dummy"}),
      log);
}

// Under a manager that frames its windows, a frame and the window inside it count as one, since
// only direct children of the root are looked at. The window kept for ServerTime is never mapped
// and so is not counted.
size_t XDisplay::ShownWindows() const {
  if (!display_) return 0;
  Window r = 0, p = 0, *children = nullptr;
  unsigned int n = 0;
  if (!XQueryTree(display_, DefaultRootWindow(display_), &r, &p, &children, &n)) return 0;
  size_t shown = 0;
  for (unsigned int i = 0; i < n; ++i) {
    XWindowAttributes a{};
    if (XGetWindowAttributes(display_, children[i], &a) && a.map_state == IsViewable) ++shown;
  }
  if (children) XFree(children);
  return shown;
}

bool XDisplay::ShowsWindowTitled(const std::string& title) const {
  if (!display_) return false;
  // The root's children and, under a manager, the windows in its frames (a few levels down).
  const std::function<bool(Window, int)> shows = [&](Window parent, int depth) {
    Window r = 0, p = 0, *children = nullptr;
    unsigned int n = 0;
    if (!XQueryTree(display_, parent, &r, &p, &children, &n)) return false;
    bool found = false;
    for (unsigned int i = 0; i < n && !found; ++i) {
      XWindowAttributes a{};
      // An unmapped window ends the search of its branch, since nothing inside it can be viewable.
      if (!XGetWindowAttributes(display_, children[i], &a) || a.map_state != IsViewable) continue;
      found = TitleOf(display_, children[i]) == title || (depth < 3 && shows(children[i], depth + 1));
    }
    if (children) XFree(children);
    return found;
  };
  return shows(DefaultRootWindow(display_), 0);
}

// The connection must be closed before the server ends: Xlib treats a lost connection as fatal and
// by default exits the process.
void XDisplay::EndServer() {
  if (display_) {
    LeaveConnection(display_);
    XCloseDisplay(display_);
    display_ = nullptr;
  }
  if (server_) server_->End();
  HoldManager(false);
  EndChild(panel_);
  EndChild(manager_);
  // With these reset, ManagerRuns answers true as if no manager had been started, and HoldManager
  // refuses.
  panel_ = manager_ = -1;
  managed_ = false;
}

bool XDisplay::StartServer() {
  server_ = std::make_unique<testkit::XServer>(kWidth, kHeight, logFolder_ + "/Xvfb.log");
  if (!server_->Up()) {
    problem_ = server_->Problem();
    return false;
  }
  name_ = server_->Name();
  if (!Connect()) return false;
  // The server repeats no key: the seat waits for the program to take each press before it lets
  // the key go, and on a busy machine that wait would outlast the repeat's delay (a path typed as
  // "//work/...").
  XAutoRepeatOff(display_);
  // Makes the server take the setting before any program is started on it. A display that was
  // attached to keeps its own key repeat, as this method is not run for it.
  XSync(display_, False);
  return true;
}

bool XDisplay::Connect() {
  display_ = XOpenDisplay(name_.c_str());
  if (!display_) {
    problem_ = "the display " + name_ + " takes no connection";
    return false;
  }
  // Done right after opening, before any request that may fail is sent on the connection.
  OwnConnection(display_);
  return true;
}

// Needs an open connection; it does not test display_ itself.
bool XDisplay::ManagerAnnounced() const {
  const Atom check = XInternAtom(display_, "_NET_SUPPORTING_WM_CHECK", False);
  const auto windowIn = [&](Window w) -> Window {
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    Window named = 0;
    if (XGetWindowProperty(display_, w, check, 0, 1, False, XA_WINDOW, &type, &format, &items, &after, &data) ==
            Success &&
        data) {
      if (type == XA_WINDOW && format == 32 && items == 1) named = *reinterpret_cast<Window*>(data);
      XFree(data);
    }
    return named;
  };
  const Window named = windowIn(DefaultRootWindow(display_));
  // The second look guards against a manager that has ended: its property may remain on the root,
  // but the window it names is gone, so reading from that window fails and gives 0.
  return named && windowIn(named) == named;
}

namespace {

// The session bus of a desktop, for the XFCE programs: dbus-launch starts it for the display (it
// ends with the display) and tells its address. Empty when it could not.
std::string StartSessionBus(const std::string& display, const std::string& log) {
  const std::string said = log + ".address";
  std::error_code ec;
  // Removed first, so that an address left by an earlier run in the same folder is not taken for
  // this one's.
  std::filesystem::remove(said, ec);
  const pid_t launch = StartChild({"dbus-launch", "--exit-with-x11"}, EnvironmentWith({"DISPLAY=" + display}), said);
  int status = 0;
  // dbus-launch leaves the bus running in the background and ends itself, so once it has ended the
  // file holds all it had to say.
  if (launch < 0 || !testkit::WaitEnded(launch, kStartLimit, &status)) return "";
  std::ifstream in(said);
  const std::string key = "DBUS_SESSION_BUS_ADDRESS=";
  for (std::string line; std::getline(in, line);)
    if (line.compare(0, key.size(), key) == 0) return line.substr(key.size());
  return "";
}

}  // namespace

// Chooses the command and settings by name, starts the manager, waits for its announcement, then
// starts a separate panel if there is one and waits for the panel to show. On failure, what has
// been started keeps running until the destructor or EndServer ends it.
bool XDisplay::StartManager(const std::string& manager) {
  const std::string log = logFolder_ + "/" + manager + ".log";
  // Each manager as it comes, its settings kept in a folder of the run's (or in memory, where no
  // settings daemon is there to hold them).
  const std::string settings = logFolder_ + "/" + manager + "-settings";
  std::error_code ec;
  std::filesystem::create_directories(settings, ec);
  // HOME points into the run's folder, which keeps the settings in the user's own home out of the
  // test.
  std::vector<std::string> argv, env = {"DISPLAY=" + name_, "GSETTINGS_BACKEND=memory", "HOME=" + settings};
  std::vector<std::string> panel;
  if (manager == "openbox") {
    argv = {"openbox", "--sm-disable"};
  } else if (manager == "metacity") {
    argv = {"metacity", "--replace", "--sm-disable"};
  } else if (manager == "icewm") {
    // Its taskbar along the foot of the screen.
    argv = {"icewm", "--replace"};
    env.push_back("ICEWM_PRIVCFG=" + settings);
    panelled_ = true;
  } else if (manager == "fluxbox") {
    // Its toolbar, with the list of windows, along the foot of the screen. The style leaves the
    // background alone (fluxbox's own setter of wallpapers would show a box of its own where it
    // finds none).
    std::filesystem::create_directories(settings + "/.fluxbox", ec);
    // The temporary stream closes at the end of this statement, so the file is complete before
    // fluxbox starts and reads it.
    std::ofstream(settings + "/.fluxbox/overlay") << "background: none\n";
    argv = {"fluxbox"};
    panelled_ = true;
  } else if (manager == "xfwm4") {
    // XFCE: its window manager and a panel along the top of the screen, with the list of windows,
    // on a session bus of their own; the panel's settings (xfconf's channel) from the tier's own.
    const std::string bus = StartSessionBus(name_, log);
    if (bus.empty()) {
      problem_ = "no session bus for xfwm4 (see " + log + ".address)";
      return false;
    }
    const std::string channels = settings + "/config/xfce4/xfconf/xfce-perchannel-xml";
    std::filesystem::create_directories(channels, ec);
    std::filesystem::copy_file(std::string(E2E_DISPLAY_FIXTURES) + "/xfce4-panel.xml", channels + "/xfce4-panel.xml",
                               std::filesystem::copy_options::overwrite_existing, ec);
    // The folder for configuration must be the one the panel's file was copied into, or the panel
    // would start without those settings.
    env.insert(env.end(), {"DBUS_SESSION_BUS_ADDRESS=" + bus, "XDG_CONFIG_HOME=" + settings + "/config",
                           "XDG_CACHE_HOME=" + settings + "/cache", "XDG_DATA_HOME=" + settings + "/data"});
    argv = {"xfwm4", "--replace"};
    panel = {"xfce4-panel"};
    panelled_ = true;
  } else {
    problem_ = "no window manager " + manager;
    return false;
  }
  manager_ = StartChild(argv, EnvironmentWith(env), log);
  if (manager_ < 0) {
    problem_ = manager + " could not be started";
    return false;
  }
  bool gone = false;
  const bool announced = WaitFor(
      [&] {
        // A manager that ends early also stops the wait, by giving true, so the failure shows at
        // once and not after a minute; gone then tells this case from a real announcement.
        if (ChildEnded(manager_)) {
          gone = true;
          manager_ = -1;
          return true;
        }
        return ManagerAnnounced();
      },
      kStartLimit, std::chrono::milliseconds(20));
  if (gone || !announced) {
    problem_ = manager + (gone ? " ended" : " did not announce itself") + " (see " + log + ")";
    return false;
  }
  // From here on, requests go through the manager. It is set before the panel is started, so it
  // stays set even if the panel fails.
  managed_ = true;
  if (!panel.empty()) {
    panel_ = StartChild(panel, EnvironmentWith(env), logFolder_ + "/" + panel[0] + ".log");
    panelApart_ = true;
    if (panel_ < 0) {
      problem_ = panel[0] + " could not be started";
      return false;
    }
  }
  // A button is reachable only once the desktop's panel, which may stand over it, is up.
  if (panelled_ && !WaitFor([&] { return PanelUp(); }, kStartLimit, std::chrono::milliseconds(20))) {
    problem_ = manager + "'s panel did not come up (see " + log + ")";
    return false;
  }
  return true;
}

RECT XDisplay::WorkArea() const {
  RECT area{0, 0, kWidth, kHeight};
  if (!display_) return area;
  Atom type = 0;
  int format = 0;
  unsigned long items = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(display_, DefaultRootWindow(display_), XInternAtom(display_, "_NET_WORKAREA", False), 0, 4,
                         False, XA_CARDINAL, &type, &format, &items, &after, &data) == Success &&
      data) {
    if (format == 32 && items == 4) {
      const auto* v = reinterpret_cast<const unsigned long*>(data);
      // The property holds x, y, width and height, while RECT wants edges: 0, 30, 1600, 970
      // becomes left 0, top 30, right 1600, bottom 1000. Only the first four values are asked for,
      // which are the first desktop's.
      area = RECT{static_cast<LONG>(v[0]), static_cast<LONG>(v[1]), static_cast<LONG>(v[0] + v[2]),
                  static_cast<LONG>(v[1] + v[3])};
    }
    XFree(data);
  }
  return area;
}

// Asks for both signs, since a strip may be reserved before the window that fills it is shown. A
// work area equal to the whole screen means no panel yet.
bool XDisplay::PanelUp() const {
  const RECT area = WorkArea();
  // The strip the panel keeps for itself: along one edge of the screen, outside the work area.
  POINT inPanel{};
  // Picks the middle of the first strip found, in the order top, bottom, left, right. A top of 30
  // gives the point 800, 15; a bottom of 976 gives 800, 988.
  if (area.top > 0)
    inPanel = POINT{kWidth / 2, area.top / 2};
  else if (area.bottom < kHeight)
    inPanel = POINT{kWidth / 2, (area.bottom + kHeight) / 2};
  else if (area.left > 0)
    inPanel = POINT{area.left / 2, kHeight / 2};
  else if (area.right < kWidth)
    inPanel = POINT{(area.right + kWidth) / 2, kHeight / 2};
  else
    return false;
  // And a window shows there.
  Window r = 0, p = 0, *children = nullptr;
  unsigned int n = 0;
  if (!XQueryTree(display_, DefaultRootWindow(display_), &r, &p, &children, &n)) return false;
  bool shows = false;
  for (unsigned int i = 0; i < n && !shows; ++i) {
    XWindowAttributes a{};
    // The left and top edges belong to the window, the right and bottom ones do not.
    shows = XGetWindowAttributes(display_, children[i], &a) && a.map_state == IsViewable && a.x <= inPanel.x &&
            a.y <= inPanel.y && a.x + a.width > inPanel.x && a.y + a.height > inPanel.y;
  }
  if (children) XFree(children);
  return shows;
}

// Both size pointers must be valid, as they are zeroed before anything else; they stay 0 whenever
// the result is empty.
std::vector<uint32_t> XDisplay::ReadArea(const RECT& area, int* width, int* height) const {
  *width = *height = 0;
  std::vector<uint32_t> pixels;
  // The area is cut to the screen first, because XGetImage fails when the rectangle reaches
  // outside the root window.
  const int left = std::max<int>(0, area.left), top = std::max<int>(0, area.top);
  const int right = std::min<int>(kWidth, area.right), bottom = std::min<int>(kHeight, area.bottom);
  if (!display_ || right <= left || bottom <= top) return pixels;
  XImage* image = XGetImage(display_, DefaultRootWindow(display_), left, top, static_cast<unsigned>(right - left),
                            static_cast<unsigned>(bottom - top), AllPlanes, ZPixmap);
  if (!image) return pixels;
  *width = right - left;
  *height = bottom - top;
  pixels.resize(static_cast<size_t>(*width) * *height);
  // True when each pixel already lies in memory as 0x00RRGGBB on a little-endian machine, so whole
  // rows can be copied without taking the channels apart.
  const bool direct = image->bits_per_pixel == 32 && image->red_mask == 0xFF0000 && image->green_mask == 0xFF00 &&
                      image->blue_mask == 0xFF && image->byte_order == LSBFirst;
  for (int y = 0; y < *height; ++y) {
    uint32_t* row = pixels.data() + static_cast<size_t>(y) * *width;
    if (direct) {
      // Copied row by row, as the image's rows may be padded to bytes_per_line. The top byte
      // carries no colour and may hold anything, so the alpha is set afterwards.
      std::memcpy(row, image->data + static_cast<size_t>(y) * image->bytes_per_line, sizeof(uint32_t) * *width);
      for (int x = 0; x < *width; ++x) row[x] |= 0xFF000000u;
    } else {
      for (int x = 0; x < *width; ++x) {
        const unsigned long p = XGetPixel(image, x, y);
        const auto channel = [&](unsigned long mask) {
          // An empty mask has no lowest bit, and the loop below would never find one.
          if (!mask) return 0u;
          int shift = 0;
          while (!((mask >> shift) & 1)) ++shift;
          const unsigned long max = mask >> shift;
          // Stretches a channel of any width to 0 to 255: with a red mask of 0xF800 the shift is
          // 11 and max is 31, so 31 becomes 255 and 16 becomes 131.
          return static_cast<unsigned>(((p & mask) >> shift) * 255 / max);
        };
        row[x] =
            0xFF000000u | channel(image->red_mask) << 16 | channel(image->green_mask) << 8 | channel(image->blue_mask);
      }
    }
  }
  XDestroyImage(image);
  return pixels;
}

std::vector<uint32_t> XDisplay::ReadScreen(int* width, int* height) const {
  return ReadArea(RECT{0, 0, kWidth, kHeight}, width, height);
}

bool XDisplay::SaveScreen(const std::string& path) const {
  int w = 0, h = 0;
  const std::vector<uint32_t> pixels = ReadScreen(&w, &h);
  // An unreadable screen gives no pixels, and then no file is written.
  return !pixels.empty() && SavePixelsPng(pixels, w, h, path);
}

// The caller must pass at least width times height pixels, as the vector's size is not compared
// with them.
bool SavePixelsPng(const std::vector<uint32_t>& pixels, int width, int height, const std::string& path) {
  png_image image{};
  // libpng refuses a structure whose version is not set.
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  // 0xAARRGGBB in memory on this machine: B, G, R, A.
  image.format = PNG_FORMAT_BGRA;
  // An error here is ignored, since a folder that is really missing makes the write below fail and
  // return false.
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
  // The row stride is counted in components, four to a pixel, and not in pixels.
  return png_image_write_to_file(&image, path.c_str(), 0, pixels.data(), width * 4, nullptr) != 0;
}

}  // namespace e2e
