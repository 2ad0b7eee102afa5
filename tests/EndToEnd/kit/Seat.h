// The user's hands in an end-to-end test: the mouse and the keyboard through which the kit's steps
// give a program its input. The default seat is the window layer's test driver (input injected at
// window coordinates, on the headless screen and the SDL screen alike); the X seat gives real input
// to an X server through its XTest extension, so that the input takes the way a user's does: the
// server, the window manager, SDL and the screen's translation into window messages.
//
// A session (AppSession) takes the seat installed when it starts; none installed is the driver.
#pragma once

#include <chrono>
#include <string>

#include "platform/user/WinUser.h"

// Xlib's connection to a display.
struct _XDisplay;

namespace e2e {

class Seat {
 public:
  virtual ~Seat() = default;
  // Points are in the client coordinates of `hwnd`.
  virtual void Click(HWND hwnd, POINT client) = 0;
  virtual void DoubleClick(HWND hwnd, POINT client) = 0;
  // A click of the right button (a context menu's).
  virtual void RightClick(HWND hwnd, POINT client) = 0;
  // The parts of a drag: the left button goes down, the pointer moves (button held), it comes up.
  virtual void MouseDown(HWND hwnd, POINT client) = 0;
  virtual void MouseMove(HWND hwnd, POINT client) = 0;
  virtual void MouseUp(HWND hwnd, POINT client) = 0;
  // Keys by their virtual-key codes: down and up, or down alone and up alone (Ctrl held).
  virtual void Press(UINT vk) = 0;
  virtual void KeyDown(UINT vk) = 0;
  virtual void KeyUp(UINT vk) = 0;
  // Types text as key presses (Shift held where a character needs it).
  virtual void Type(const std::string& text) = 0;
  // Whether the input has reached the window layer's queues when a call returns (the driver's
  // does); the X seat's goes through a display first, so a step waits on what it brings about.
  virtual bool Immediate() const = 0;
};

// The window layer's test driver as a seat: each call is a driver's, as the kit gave input before
// there were seats.
class DriverSeat : public Seat {
 public:
  void Click(HWND hwnd, POINT client) override;
  void DoubleClick(HWND hwnd, POINT client) override;
  void RightClick(HWND hwnd, POINT client) override;
  void MouseDown(HWND hwnd, POINT client) override;
  void MouseMove(HWND hwnd, POINT client) override;
  void MouseUp(HWND hwnd, POINT client) override;
  void Press(UINT vk) override;
  void KeyDown(UINT vk) override;
  void KeyUp(UINT vk) override;
  void Type(const std::string& text) override;
  bool Immediate() const override { return true; }
};

// Real input on an X display (its name as in $DISPLAY), on a connection of its own. A point of a
// window goes to the X screen through the X window that shows the window's top-level window
// (user::TestDriver::DisplayWindowOf): its client point in the top-level window's rectangle,
// translated to the root window by the server, so that wherever a manager has put the window the
// pointer lands where the user sees the point. Each press and release is followed until the window
// layer holds it (the button or key state, the pointer's place), within a bound; one that the
// program never gets fails the test there.
class XSeat : public Seat {
 public:
  explicit XSeat(const std::string& display);
  ~XSeat() override;
  XSeat(const XSeat&) = delete;
  XSeat& operator=(const XSeat&) = delete;

  bool Connected() const { return display_ != nullptr; }
  // Its own connection to the display.
  ::_XDisplay* Connection() const { return display_; }

  void Click(HWND hwnd, POINT client) override;
  void DoubleClick(HWND hwnd, POINT client) override;
  void RightClick(HWND hwnd, POINT client) override;
  void MouseDown(HWND hwnd, POINT client) override;
  void MouseMove(HWND hwnd, POINT client) override;
  void MouseUp(HWND hwnd, POINT client) override;
  void Press(UINT vk) override;
  void KeyDown(UINT vk) override;
  void KeyUp(UINT vk) override;
  void Type(const std::string& text) override;
  bool Immediate() const override { return false; }

  // The X window that shows the top-level window of `hwnd`, once it exists and is viewable (0
  // when it did not come within the step limit).
  unsigned long ShownWindowOf(HWND hwnd);
  // A client point of `hwnd` on the X screen (the root window's coordinates); false when its
  // top-level window is not shown on the display.
  bool ToRoot(HWND hwnd, POINT client, POINT* root);
  // The rectangle of the X window `xid` on the root window (empty when it is not there).
  RECT RootRectOf(unsigned long xid);
  // True when the X window and its ancestors are mapped (the display may show it).
  bool Viewable(unsigned long xid);
  // The X window's title as the window manager reads it (_NET_WM_NAME, else WM_NAME); empty when
  // it has none.
  std::string TitleOf(unsigned long xid);

 private:
  // Moves the pointer to the point and waits until the layer's pointer is there.
  bool MoveTo(HWND hwnd, POINT client);
  // Presses or releases X button 1 (left) or 3 (right) and waits until the layer's state follows.
  void Button(unsigned button, bool down);
  // Sends the key's press or release and waits until the layer's state of `vk` follows.
  void Key(unsigned keycode, UINT vk, bool down);
  unsigned KeycodeOf(UINT vk, UINT* layerVk);

  ::_XDisplay* display_ = nullptr;
  // The last click, so that a click at the same place right after it is not a double click.
  POINT lastClick_{-100000, -100000};
  std::chrono::steady_clock::time_point lastClickAt_{};
};

// The seat new sessions take (null: the driver). The installer keeps it alive while sessions use it.
void InstallSeat(Seat* seat);
Seat& InstalledSeat();

}  // namespace e2e
