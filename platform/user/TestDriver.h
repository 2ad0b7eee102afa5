// Drives the window layer in tests (headless screen): mouse and keyboard input at window
// coordinates, pumping until nothing is left to do, and reading or saving the pixels of any window.
//
// Input times come from the driver's own clock, which starts at GetTickCount and moves only by
// AdvanceTime (and AdvanceTimers), so that double clicks and their time limit do not depend on the
// machine's speed.
//
// Timers: by default window timers run on real time. UseManualTimers puts the window layer's timer
// clock (SetTimer, WM_TIMER, the message loops' waits for timers, hover tracking, and whatever else
// reads TimerNow, TimerClock.h) into manual mode for the whole process: the clock stands still and
// a timer falls due only when a test moves it with AdvanceTimers, so that a test waits on
// conditions and never sleeps for a timer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/user/WinUser.h"

namespace user {

class TestDriver {
 public:
  TestDriver();
  // Gives the timer clock back to real time when this driver took it over.
  ~TestDriver();
  // A copy drives the same input clock but does not own the timer clock.
  TestDriver(const TestDriver& other) : now_(other.now_) {}
  TestDriver& operator=(const TestDriver& other) {
    now_ = other.now_;
    return *this;
  }

  // The points are client coordinates of `hwnd`, or screen coordinates when `hwnd` is null.
  void MouseMove(HWND hwnd, POINT p);
  void MouseDown(HWND hwnd, POINT p, UINT button = WM_LBUTTONDOWN);
  void MouseUp(HWND hwnd, POINT p, UINT button = WM_LBUTTONDOWN);
  // Move, down and up at one point.
  void Click(HWND hwnd, POINT p, UINT button = WM_LBUTTONDOWN);
  void DoubleClick(HWND hwnd, POINT p, UINT button = WM_LBUTTONDOWN);
  void Wheel(HWND hwnd, POINT p, int delta);
  // A point of `hwnd` in screen coordinates.
  static POINT ToScreen(HWND hwnd, POINT p);

  void KeyDown(UINT vk);
  void KeyUp(UINT vk);
  // Down and up, with the characters the key types on a US keyboard in the current shift state.
  void Press(UINT vk);
  // Types text: characters of the US keyboard as key presses (with Shift where needed), others
  // as characters without a key.
  void Type(const std::string& text);

  void AdvanceTime(DWORD ms) { now_ += ms; }
  DWORD Now() const { return now_; }

  // Takes the timer clock over (manual mode) until this driver is destroyed or UseRealTimers is
  // called. The clock then stands still at the time it was taken; timers already set keep their
  // due times on it. Waits with limits (PumpUntilIdle, SendMessageTimeout) and GetTickCount keep
  // real time.
  void UseManualTimers();
  // Gives the timer clock back to real time: each timer then falls due after the time it still
  // had to wait on the manual clock.
  void UseRealTimers();
  // True while some driver holds the timer clock in manual mode.
  static bool TimersAreManual();
  // Moves the manual timer clock (taking it over first if needed) and the input clock `ms`
  // milliseconds forward. The clock stops at each time a timer of any thread falls due, in order,
  // and the calling thread pumps until idle there (PumpUntilIdle, which also waits until the other
  // threads that own windows have taken their due timers), so a timer of period p fires once for
  // each p that passes, and a timer due at t fires when the clock reaches t, not before. Can be
  // called from a helper thread while the test thread sits in a modal loop: the loop takes its
  // timers as the clock moves.
  void AdvanceTimers(DWORD ms);
  // Moves the manual timer clock (taking it over first if needed) and the input clock `ms`
  // milliseconds forward at once and runs nothing: each thread takes its due timers when it next
  // looks at its queue, and a timer that fell due several times over comes once, as for a thread
  // that was busy.
  void MoveTimerClock(DWORD ms);

  // Runs the calling thread's messages (sent, posted, input, paint, due timers) until its queue is
  // empty and no window needs painting, and the queues of other threads that own windows are
  // empty too (on the manual timer clock: and hold no due timer). False when that did not happen
  // within `limitMs` (real time).
  bool PumpUntilIdle(int limitMs = 5000);

  // The pixels of a window (its whole window rectangle, or only its client area), cut from its
  // top-level window's backing store: xRGB, rows top-down. Empty for an invalid window. Called from
  // another thread than the window's, the owner thread makes the copy between two of its messages
  // (it paints without the window lock), so a picture is never read while it is being painted.
  static std::vector<uint32_t> ReadPixels(HWND hwnd, bool clientOnly, int* width, int* height);
  // Saves them as a PNG file (written beside the target, then renamed over it).
  static bool SavePng(HWND hwnd, bool clientOnly, const std::string& path);
  // The headless screen as a display shows it (xRGB, rows top-down, the screen's size): the
  // desktop's colour, and over it the shown top-level windows, each as ReadPixels reads it, in the
  // order the screen stacks them (HeadlessStacking, Screen.h: what a display without a window
  // manager puts above what, which the window layer's own z-order may not be), a window's region
  // cut out and a layered window blended with its constant alpha and colour key. Empty on another
  // screen.
  static std::vector<uint32_t> ReadScreen(int* width, int* height);
  // The display's id of the window that shows the top-level window `hwnd` (an X window id on the
  // SDL screen under X11), for tests that look at a real display; 0 on the headless screen.
  static unsigned long DisplayWindowOf(HWND hwnd);
  // The items of a shown pop-up menu window (class "#32768"): each one's command (0 for a
  // separator, or a submenu), whether it opens a submenu, and its rectangle in the window's client
  // coordinates. To be called on the thread of the menu.
  struct MenuItemPlace {
    UINT id = 0;
    bool submenu = false;
    RECT rect{};
  };
  static std::vector<MenuItemPlace> MenuItems(HWND menuWindow);

 private:
  DWORD now_;
  bool ownsTimerClock_ = false;
};

}  // namespace user
