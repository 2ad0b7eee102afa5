// An X display of the test's own: an Xvfb server on a free display number and, on it, a window
// manager (none, openbox, metacity, or icewm with its taskbar along the foot of the screen), both
// started by the test and ended with it (its own children only). The screen is read back as the
// server shows it, which is what a user sees.
//
// Xlib reports the failure of a request through one handler for the whole process. The test's
// own connections (this one and the seat's, `OwnConnection`) look at windows that may go at any
// moment and take a failure as "not there"; a failure on any other connection, the program's,
// which would end the shipped program, is kept for the case to report (`ProgramErrors`).
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/user/WinUser.h"

// Xlib's connection to a display.
struct _XDisplay;

namespace e2e {

class XDisplay {
 public:
  static constexpr int kWidth = 1600, kHeight = 1000;

  // Starts the server and the manager named ("none": no manager), and waits (bounded) until the
  // server takes connections and the manager has announced itself on the root window
  // (_NET_SUPPORTING_WM_CHECK naming a window that names itself). Their output goes to `logFolder`.
  XDisplay(const std::string& manager, const std::string& logFolder);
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

  // Another program's window, plain in the colour given (0xRRGGBB), over the whole screen: made
  // through the test's own connection, shown, raised and given the focus as a user's choice (through
  // the manager, as a pager asks, when one runs). Its X window once it shows, 0 when it did not.
  unsigned long ShowAnotherProgramsWindow(uint32_t colour);
  // True when the keyboard focus is in the window (or the frame a manager put it in).
  bool HoldsFocus(unsigned long window) const;
  // Ends that window, as its program would.
  void EndWindow(unsigned long window);

  // What a pager or a taskbar asks for the user: a window of the program brought back and given
  // the focus (from minimised too), or moved so that its frame's top-left corner stands at x, y
  // (without a manager: the window moved directly).
  void ActivateAsAPager(unsigned long window);
  void MoveAsAPager(unsigned long window, int x, int y);

  // On a display without a manager, what a reparenting manager does to a window in one go: moves it
  // so that its top-left corner stands at x, y, then puts it in a frame of its own size made there
  // (the window at 0, 0 within it), the frame shown. The frame, 0 when it could not be made.
  unsigned long MoveAndFrame(unsigned long window, int x, int y);

  // The window manager started with the display still runs (true where none was started).
  bool ManagerRuns();

  // The windows a taskbar or window list names: every window the manager lists
  // (_NET_CLIENT_LIST) that is not marked to stay out of the taskbar, with its title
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
  // True when a viewable window of the display (a child of the root, or a window a manager framed)
  // has the title.
  bool ShowsWindowTitled(const std::string& title) const;
  // Ends the server as a session's end does, the manager with it; the test's own connection is
  // closed first, so the test touches the display no more.
  void EndServer();

 private:
  bool StartServer(const std::string& logFolder);
  bool StartManager(const std::string& manager, const std::string& logFolder);
  bool ManagerAnnounced() const;

  pid_t server_ = -1, manager_ = -1;
  bool managed_ = false;
  ::_XDisplay* display_ = nullptr;  // the test's own connection, for reading the screen
  std::string name_, problem_;
  bool up_ = false;
};

// A connection of the test's own (its requests may fail without harm), and one no longer used.
void OwnConnection(::_XDisplay* display);
void LeaveConnection(::_XDisplay* display);
// The failures of requests of other connections (the program's) so far, one line each.
std::vector<std::string> ProgramErrors();

// Waits (bounded) until a child process has ended; its wait status in *status.
bool WaitEnded(pid_t pid, std::chrono::milliseconds limit, int* status);

// Writes pixels (0xAARRGGBB, rows top-down) as a PNG file.
bool SavePixelsPng(const std::vector<uint32_t>& pixels, int width, int height, const std::string& path);

}  // namespace e2e
