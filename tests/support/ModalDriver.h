// Driving modal loops in tests: a helper thread waits until a window of the test thread shows up
// (a dialog, a message box, a pop-up menu) and then plays input into it with the test driver,
// while the test thread sits in the window's modal loop.
#pragma once

#include <chrono>
#include <functional>
#include <thread>

#include "platform/user/TestDriver.h"
#include "platform/user/WinUser.h"

namespace usertest {

// How long a helper waits for what the other thread is about to do. A bound against hangs, not a
// timing check: the waits end as soon as their condition holds, and a loaded machine running
// sanitized builds can take seconds to schedule a thread.
inline constexpr std::chrono::seconds kPatience{30};

// Looks at done() every millisecond until it holds or `limit` has passed; answers done().
bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = kPatience);

class ModalDriver {
 public:
  // Runs `actions` on a helper thread once a visible top-level window of `className` (and
  // `title`, when given) exists; the window is passed in (null when none came within kPatience).
  ModalDriver(const char* className, const char* title, std::function<void(HWND)> actions);
  ~ModalDriver();  // waits for the helper thread
  ModalDriver(const ModalDriver&) = delete;
  ModalDriver& operator=(const ModalDriver&) = delete;

  // Waits (up to kPatience) until `hwnd` is gone or hidden; false when it stays.
  static bool WaitGone(HWND hwnd);
  // Waits (up to kPatience) for a visible top-level window of the class; null when none comes.
  static HWND WaitFor(const char* className, const char* title = nullptr);

 private:
  std::thread thread_;
};

// Keys and clicks for the helper threads (the test driver's calls may come from any thread).
void Press(UINT vk);
void PressWith(UINT modifier, UINT vk);
void ClickAt(HWND hwnd, POINT client);

}  // namespace usertest
