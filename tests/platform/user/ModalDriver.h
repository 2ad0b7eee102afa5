// Driving modal loops in tests: a helper thread waits until a window of the test thread shows up
// (a dialog, a message box, a pop-up menu) and then plays input into it with the test driver,
// while the test thread sits in the window's modal loop.
#pragma once

#include <functional>
#include <thread>

#include "platform/user/TestDriver.h"
#include "platform/user/WinUser.h"

namespace usertest {

class ModalDriver {
 public:
  // Runs `actions` on a helper thread once a visible top-level window of `className` (and
  // `title`, when given) exists; the window is passed in (null when none came within 5 s).
  ModalDriver(const char* className, const char* title, std::function<void(HWND)> actions);
  ~ModalDriver();  // waits for the helper thread
  ModalDriver(const ModalDriver&) = delete;
  ModalDriver& operator=(const ModalDriver&) = delete;

  // Waits (up to 5 s) until `hwnd` is gone or hidden; false when it stays.
  static bool WaitGone(HWND hwnd);
  // Waits (up to 5 s) for a visible top-level window of the class; null when none comes.
  static HWND WaitFor(const char* className, const char* title = nullptr);

 private:
  std::thread thread_;
};

// Keys and clicks for the helper threads (the test driver's calls may come from any thread).
void Press(UINT vk);
void PressWith(UINT modifier, UINT vk);
void ClickAt(HWND hwnd, POINT client);

}  // namespace usertest
