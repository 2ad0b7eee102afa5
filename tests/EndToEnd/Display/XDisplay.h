// An X display of the test's own: an Xvfb server on a free display number and, on it, a window
// manager (none, openbox, metacity, icewm with its taskbar along the foot of the screen, fluxbox
// with its toolbar there, or xfwm4 with XFCE's panel along the top on a session bus of its own), all
// started by the test and ended with it (its own children only). The screen is read back as the
// server shows it, which is what a user sees.
//
// Xlib reports the failure of a request through one handler for the whole process: the program's
// (platform/user/XManager.h), which the display installs before the program starts. The test's own
// connections (this one and the seat's, `OwnConnection`) look at windows that may go at any moment
// and take a failure as "not there"; a failure on any other connection that the program did not
// expect (it writes it to stderr and goes on) is kept for the case to report (`ProgramErrors`).
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/user/WinUser.h"
#include "tests/support/XServer.h"

// Xlib's connection to a display.
struct _XDisplay;

namespace e2e {

class XDisplay {
 public:
  static constexpr int kWidth = 1600, kHeight = 1000;

  // Starts the server and the manager named ("none": no manager), and waits (bounded) until the
  // server takes connections, the manager has announced itself on the root window
  // (_NET_SUPPORTING_WM_CHECK naming a window that names itself) and the desktop's panel, where it
  // has one, is up. Their output goes to `logFolder`. With `attachTo` (a display's name) it starts
  // neither and looks at that display, which another process runs.
  XDisplay(const std::string& manager, const std::string& logFolder, const std::string& attachTo = "");
  // Ends the manager, then the server.
  ~XDisplay();
  XDisplay(const XDisplay&) = delete;
  XDisplay& operator=(const XDisplay&) = delete;

  bool Up() const { return up_; }
  // Why it is not up.
  const std::string& Problem() const { return problem_; }
  // The display's name, as $DISPLAY gives it (":N").
  const std::string& Name() const { return name_; }

  // The screen as the server shows it: the root window's pixels, 0xAARRGGBB (alpha 0xFF), rows
  // top-down; empty when it cannot be read.
  std::vector<uint32_t> ReadScreen(int* width, int* height) const;
  // The part of it within `area` (root coordinates, cut to the screen).
  std::vector<uint32_t> ReadArea(const RECT& area, int* width, int* height) const;
  // The screen saved as a PNG file; false when it could not be.
  bool SaveScreen(const std::string& path) const;

  // Another program's window, plain in the colour given (0xRRGGBB), over the whole screen or the
  // area given: made through the test's own connection, shown, raised and given the focus as a
  // user's choice (through the manager, as a pager asks, when one runs). Its X window once it shows,
  // 0 when it did not.
  unsigned long ShowAnotherProgramsWindow(uint32_t colour, const RECT& area = RECT{0, 0, kWidth, kHeight});
  // True when the keyboard focus is in the window (or the frame a manager put it in).
  bool HoldsFocus(unsigned long window) const;
  // Ends that window, as its program would.
  void EndWindow(unsigned long window);

  // What a pager or a taskbar asks for the user: a window of the program brought back and given
  // the focus (from minimised too), or moved so that its frame's top-left corner stands at x, y,
  // and sized when a width and height are given (without a manager: the window moved directly).
  void ActivateAsAPager(unsigned long window);
  // What the user's click on a window's entry in a taskbar asks of the manager: the window
  // activated, the request stamped with the time of that click (the server's time now), by which a
  // manager tells it from a program's older requests.
  void ChooseOnTheTaskbar(unsigned long window);
  void MoveAsAPager(unsigned long window, int x, int y, int width = 0, int height = 0);
  // What a taskbar's menu asks for the user: a window maximised, or no longer (without a manager,
  // nothing).
  void MaximizeAsAPager(unsigned long window, bool maximized);

  // On a display without a manager, what a reparenting manager does to a window in one go: moves it
  // so that its top-left corner stands at x, y, then puts it in a frame of its own size made there
  // (the window at 0, 0 within it), the frame shown. The frame, 0 when it could not be made.
  unsigned long MoveAndFrame(unsigned long window, int x, int y);

  // Starts a window manager on the display now (as a session's start does, a moment after the
  // programs it started first), waiting as the constructor does. False when it did not come up
  // (Problem says why).
  bool StartManager(const std::string& manager);
  // The window manager started on the display (and its panel) still runs (true where none was).
  bool ManagerRuns();
  // Holds the window manager still, as a busy machine may (it reads nothing of the display until it
  // is let go), or lets it go on. False where no manager runs.
  bool HoldManager(bool held);
  // Waits (bounded) until the manager has taken in every request sent to it so far: it is asked to
  // change a state of `window` (a window of the test's own, which it manages) that nothing looks at,
  // after them, and the change is waited for. False when it did not come.
  bool WaitForTheManager(unsigned long window);
  // The server's time now (read from a property change on a window of the test's own), as the
  // server stamps an event made now.
  unsigned long ServerTime();
  // The part of the screen the manager leaves to windows, its panels aside (_NET_WORKAREA); the
  // whole screen where it tells none.
  RECT WorkArea() const;

  // The windows a taskbar or window list names: every window the manager lists
  // (_NET_CLIENT_LIST) that is not marked to stay out of the taskbar nor a panel of the desktop
  // itself, with its title
  // (_NET_WM_NAME, else WM_NAME) and whether it belongs to another window (WM_TRANSIENT_FOR).
  struct ListedWindow {
    unsigned long window = 0;
    std::string title;
    bool owned = false;
  };
  std::vector<ListedWindow> TaskbarEntries() const;

  // A program of the build started on this display (no shell), its output in `log`; its process,
  // -1 when it could not be started. It ends with the test process.
  pid_t StartProgram(const std::vector<std::string>& argv, const std::string& log);
  // How many windows show on the display (viewable children of the root).
  size_t ShownWindows() const;
  // True when a viewable window of the display (a child of the root, or a window a manager framed)
  // has the title.
  bool ShowsWindowTitled(const std::string& title) const;
  // Ends the server as a session's end does, the manager with it; the test's own connection is
  // closed first, so the test touches the display no more.
  void EndServer();

 private:
  bool StartServer();
  bool Connect();
  bool ManagerAnnounced() const;
  // The desktop's panel shows: the work area leaves a strip along an edge, and a window shows there.
  bool PanelUp() const;

  std::string logFolder_;
  std::unique_ptr<testkit::XServer> server_;
  pid_t manager_ = -1, panel_ = -1;
  bool managed_ = false;
  bool managerHeld_ = false;
  bool panelled_ = false;           // the manager's desktop has a panel
  bool panelApart_ = false;         // the panel is a program of its own (panel_)
  ::_XDisplay* display_ = nullptr;  // the test's own connection, for reading the screen
  unsigned long stamps_ = 0;        // a window of its own, never shown, for the server's time
  std::string name_, problem_;
  bool up_ = false;
};

// A connection of the test's own (its requests may fail without harm), and one no longer used.
void OwnConnection(::_XDisplay* display);
void LeaveConnection(::_XDisplay* display);
// The failures of requests of other connections (the program's) that the program did not expect,
// so far, one line each.
std::vector<std::string> ProgramErrors();

using testkit::WaitEnded;

// Writes pixels (0xAARRGGBB, rows top-down) as a PNG file.
bool SavePixelsPng(const std::vector<uint32_t>& pixels, int width, int height, const std::string& path);

}  // namespace e2e
