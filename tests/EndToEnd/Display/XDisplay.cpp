#include "tests/EndToEnd/Display/XDisplay.h"

#include <fcntl.h>
#include <png.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <mutex>
#include <set>
#include <thread>

#include "platform/user/XManager.h"
#include "tests/EndToEnd/kit/Waits.h"

// Xlib's names (None, Bool, Status ...) are macros: its headers come after every other.
// clang-format off
#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
// clang-format on

extern char** environ;

namespace e2e {

namespace {

// Bounds against a server or a manager that never comes up; they come in a second or two.
constexpr std::chrono::seconds kStartLimit{60};
constexpr std::chrono::seconds kEndLimit{10};

// Starts a program (no shell) with its output in `log`, the environment given; -1 when it could not.
// The program ends with the test process however that ends (a run stopped at once included), so
// that no server or manager outlives its case.
pid_t Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env, const std::string& log) {
  std::vector<char*> args, envp;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  const int in = open("/dev/null", O_RDONLY | O_CLOEXEC);
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid == 0) {
    // Only calls that are safe after a fork: the test process may run threads.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) _exit(127);
    if (in >= 0) dup2(in, 0);
    if (out >= 0) {
      dup2(out, 1);
      dup2(out, 2);
    }
    execvpe(args[0], args.data(), envp.data());
    _exit(127);
  }
  if (out >= 0) close(out);
  if (in >= 0) close(in);
  return pid;
}

// The process's environment with `set` ("NAME=value") put in place of the same names.
std::vector<std::string> EnvironmentWith(const std::vector<std::string>& set) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    const bool replaced = std::any_of(set.begin(), set.end(), [&](const std::string& s) {
      return entry.compare(0, s.find('=') + 1, s, 0, s.find('=') + 1) == 0;
    });
    if (!replaced) env.push_back(entry);
  }
  env.insert(env.end(), set.begin(), set.end());
  return env;
}

bool Ended(pid_t pid) {
  int status = 0;
  return waitpid(pid, &status, WNOHANG) == pid;
}

// Ends a child of the test: asked first, then made to.
void End(pid_t pid) {
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  const auto deadline = std::chrono::steady_clock::now() + kEndLimit;
  while (std::chrono::steady_clock::now() < deadline) {
    if (Ended(pid)) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  kill(pid, SIGKILL);
  int status = 0;
  waitpid(pid, &status, 0);
}

std::mutex g_connections;
std::set<Display*> g_own;             // under g_connections
std::vector<std::string> g_failures;  // under g_connections

// Xlib reports a request's failure (a window gone between two looks) through a handler: the
// test's own looks answer "not there" instead; a failure of the program's is kept.
int OnError(Display* display, XErrorEvent* error) {
  std::lock_guard<std::mutex> l(g_connections);
  if (g_own.count(display)) return 0;
  char text[256] = "";
  XGetErrorText(display, error->error_code, text, sizeof text);
  g_failures.push_back(std::string(text) + " (request " + std::to_string(error->request_code) + "." +
                       std::to_string(error->minor_code) + ", resource " + std::to_string(error->resourceid) + ")");
  return 0;
}

}  // namespace

void OwnConnection(Display* display) {
  std::lock_guard<std::mutex> l(g_connections);
  g_own.insert(display);
}

void LeaveConnection(Display* display) {
  std::lock_guard<std::mutex> l(g_connections);
  g_own.erase(display);
}

std::vector<std::string> ProgramErrors() {
  std::lock_guard<std::mutex> l(g_connections);
  return g_failures;
}

bool WaitEnded(pid_t pid, std::chrono::milliseconds limit, int* status) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  do {
    if (waitpid(pid, status, WNOHANG) == pid) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  } while (std::chrono::steady_clock::now() < deadline);
  return false;
}

XDisplay::XDisplay(const std::string& manager, const std::string& logFolder) {
  std::error_code ec;
  std::filesystem::create_directories(logFolder, ec);
  XSetErrorHandler(OnError);
  if (!StartServer(logFolder)) return;
  if (manager != "none" && !StartManager(manager, logFolder)) return;
  managed_ = manager != "none";
  up_ = true;
}

unsigned long XDisplay::ShowAnotherProgramsWindow(uint32_t colour) {
  if (!display_) return 0;
  const Window root = DefaultRootWindow(display_);
  XSetWindowAttributes attributes{};
  attributes.background_pixel = colour & 0xFFFFFF;
  const Window w = XCreateWindow(display_, root, 0, 0, kWidth, kHeight, 0, CopyFromParent, InputOutput, CopyFromParent,
                                 CWBackPixel, &attributes);
  if (!w) return 0;
  XStoreName(display_, w, "Another program");
  XMapRaised(display_, w);
  XSync(display_, False);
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

void XDisplay::ActivateAsAPager(unsigned long window) {
  if (!display_ || !window) return;
  if (managed_) {
    user::xmanager::AskTheManager(display_, window, "_NET_ACTIVE_WINDOW", {2, CurrentTime});  // a pager asks
    XSync(display_, False);
  } else {
    XMapRaised(display_, window);
    XSetInputFocus(display_, window, RevertToParent, CurrentTime);
    XSync(display_, False);
  }
}

void XDisplay::MoveAsAPager(unsigned long window, int x, int y) {
  if (!display_ || !window) return;
  if (managed_) {
    // North-west gravity, x and y given, asked by a pager.
    user::xmanager::AskTheManager(display_, window, "_NET_MOVERESIZE_WINDOW", {1 | 1 << 8 | 1 << 9 | 2 << 12, x, y});
    XSync(display_, False);
  } else {
    XMoveWindow(display_, window, x, y);
    XSync(display_, False);
  }
}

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

void XDisplay::EndWindow(unsigned long window) {
  if (!display_ || !window) return;
  XDestroyWindow(display_, window);
  XSync(display_, False);
}

bool XDisplay::HoldsFocus(unsigned long window) const {
  if (!display_) return false;
  Window focus = 0;
  int revert = 0;
  XGetInputFocus(display_, &focus, &revert);
  // The root's child that holds a window: the window, or the frame a manager put it in.
  const auto top = [&](Window x) {
    const Window root = DefaultRootWindow(display_);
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
  const Window held = top(focus);
  return held && held == top(window);
}

XDisplay::~XDisplay() {
  if (display_) {
    LeaveConnection(display_);
    XCloseDisplay(display_);
  }
  End(manager_);
  End(server_);
}

bool XDisplay::ManagerRuns() {
  if (!managed_) return true;
  if (manager_ > 0 && Ended(manager_)) manager_ = -1;
  return manager_ > 0;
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

std::vector<XDisplay::ListedWindow> XDisplay::TaskbarEntries() const {
  std::vector<ListedWindow> listed;
  if (!display_) return listed;
  const Atom skip = XInternAtom(display_, "_NET_WM_STATE_SKIP_TASKBAR", False);
  for (const unsigned long w : ListProperty(display_, DefaultRootWindow(display_), "_NET_CLIENT_LIST", XA_WINDOW)) {
    const std::vector<unsigned long> state = ListProperty(display_, w, "_NET_WM_STATE", XA_ATOM);
    if (std::find(state.begin(), state.end(), skip) != state.end()) continue;
    Window owner = 0;
    listed.push_back(ListedWindow{w, TitleOf(display_, w), XGetTransientForHint(display_, w, &owner) && owner});
  }
  return listed;
}

pid_t XDisplay::StartProgram(const std::vector<std::string>& argv, const std::string& log) {
  if (!up_) return -1;
  return Spawn(
      argv, EnvironmentWith({"DISPLAY=" + name_, "MONTARO_HEADLESS=0", "SDL_VIDEODRIVER=x11", "SDL_AUDIODRIVER=dummy"}),
      log);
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
      if (!XGetWindowAttributes(display_, children[i], &a) || a.map_state != IsViewable) continue;
      found = TitleOf(display_, children[i]) == title || (depth < 3 && shows(children[i], depth + 1));
    }
    if (children) XFree(children);
    return found;
  };
  return shows(DefaultRootWindow(display_), 0);
}

void XDisplay::EndServer() {
  if (display_) {
    LeaveConnection(display_);
    XCloseDisplay(display_);
    display_ = nullptr;
  }
  End(server_);
  server_ = -1;
  End(manager_);
  manager_ = -1;
  managed_ = false;
}

bool XDisplay::StartServer(const std::string& logFolder) {
  // The server writes the number of the display it took into the pipe once it takes connections.
  int fds[2] = {-1, -1};
  if (pipe2(fds, O_CLOEXEC) != 0) {
    problem_ = "no pipe for the display's number";
    return false;
  }
  fcntl(fds[1], F_SETFD, 0);
  server_ = Spawn({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0",
                   std::to_string(kWidth) + "x" + std::to_string(kHeight) + "x24", "-nolisten", "tcp"},
                  EnvironmentWith({}), logFolder + "/Xvfb.log");
  close(fds[1]);
  if (server_ < 0) {
    close(fds[0]);
    problem_ = "Xvfb could not be started";
    return false;
  }
  std::string number;
  const auto deadline = std::chrono::steady_clock::now() + kStartLimit;
  while (number.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
    pollfd p{fds[0], POLLIN, 0};
    if (poll(&p, 1, 100) <= 0) {
      if (Ended(server_)) break;
      continue;
    }
    char buffer[32];
    const ssize_t n = read(fds[0], buffer, sizeof buffer);
    if (n <= 0) break;
    number.append(buffer, static_cast<size_t>(n));
  }
  close(fds[0]);
  if (number.find('\n') == std::string::npos) {
    problem_ = "Xvfb told no display (see " + logFolder + "/Xvfb.log)";
    return false;
  }
  name_ = ":" + number.substr(0, number.find('\n'));
  display_ = XOpenDisplay(name_.c_str());
  if (!display_) {
    problem_ = "the display " + name_ + " takes no connection";
    return false;
  }
  OwnConnection(display_);
  // The server repeats no key: the seat waits for the program to take each press before it lets
  // the key go, and on a busy machine that wait would outlast the repeat's delay (a path typed as
  // "//work/...").
  XAutoRepeatOff(display_);
  XSync(display_, False);
  return true;
}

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
  return named && windowIn(named) == named;
}

bool XDisplay::StartManager(const std::string& manager, const std::string& logFolder) {
  const std::string log = logFolder + "/" + manager + ".log";
  std::vector<std::string> argv;
  if (manager == "openbox") {
    argv = {"openbox", "--sm-disable"};
  } else if (manager == "metacity") {
    argv = {"metacity", "--replace", "--sm-disable"};
  } else if (manager == "icewm") {
    // Its taskbar along the foot of the screen, as it comes.
    argv = {"icewm", "--replace"};
  } else {
    problem_ = "no window manager " + manager;
    return false;
  }
  // Settings kept in memory: no settings daemon or session bus is there to hold them; icewm reads
  // its own from a folder of the run's, empty, so that it runs as it comes.
  const std::string settings = logFolder + "/" + manager + "-settings";
  std::error_code ec;
  std::filesystem::create_directories(settings, ec);
  manager_ =
      Spawn(argv, EnvironmentWith({"DISPLAY=" + name_, "GSETTINGS_BACKEND=memory", "ICEWM_PRIVCFG=" + settings}), log);
  if (manager_ < 0) {
    problem_ = manager + " could not be started";
    return false;
  }
  bool gone = false;
  const bool announced = WaitFor(
      [&] {
        if (Ended(manager_)) {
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
  return true;
}

std::vector<uint32_t> XDisplay::ReadArea(const RECT& area, int* width, int* height) const {
  *width = *height = 0;
  std::vector<uint32_t> pixels;
  const int left = std::max<int>(0, area.left), top = std::max<int>(0, area.top);
  const int right = std::min<int>(kWidth, area.right), bottom = std::min<int>(kHeight, area.bottom);
  if (!display_ || right <= left || bottom <= top) return pixels;
  XImage* image = XGetImage(display_, DefaultRootWindow(display_), left, top, static_cast<unsigned>(right - left),
                            static_cast<unsigned>(bottom - top), AllPlanes, ZPixmap);
  if (!image) return pixels;
  *width = right - left;
  *height = bottom - top;
  pixels.resize(static_cast<size_t>(*width) * *height);
  const bool direct = image->bits_per_pixel == 32 && image->red_mask == 0xFF0000 && image->green_mask == 0xFF00 &&
                      image->blue_mask == 0xFF && image->byte_order == LSBFirst;
  for (int y = 0; y < *height; ++y) {
    uint32_t* row = pixels.data() + static_cast<size_t>(y) * *width;
    if (direct) {
      std::memcpy(row, image->data + static_cast<size_t>(y) * image->bytes_per_line, sizeof(uint32_t) * *width);
      for (int x = 0; x < *width; ++x) row[x] |= 0xFF000000u;
    } else {
      for (int x = 0; x < *width; ++x) {
        const unsigned long p = XGetPixel(image, x, y);
        const auto channel = [&](unsigned long mask) {
          if (!mask) return 0u;
          int shift = 0;
          while (!((mask >> shift) & 1)) ++shift;
          const unsigned long max = mask >> shift;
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
  return !pixels.empty() && SavePixelsPng(pixels, w, h, path);
}

bool SavePixelsPng(const std::vector<uint32_t>& pixels, int width, int height, const std::string& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  // 0xAARRGGBB in memory on this machine: B, G, R, A.
  image.format = PNG_FORMAT_BGRA;
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
  return png_image_write_to_file(&image, path.c_str(), 0, pixels.data(), width * 4, nullptr) != 0;
}

}  // namespace e2e
