// An X display of the test's own: an Xvfb server on a free display number and, on it, a window
// manager (none, openbox or metacity), both started by the test and ended with it (its own
// children only). The screen is read back as the server shows it, which is what a user sees.
#pragma once

#include <sys/types.h>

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

// Writes pixels (0xAARRGGBB, rows top-down) as a PNG file.
bool SavePixelsPng(const std::vector<uint32_t>& pixels, int width, int height, const std::string& path);

}  // namespace e2e
