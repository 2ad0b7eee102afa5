// Driving modal loops in tests: a helper thread waits until a window of the test thread shows up
// (a dialog, a message box, a pop-up menu) and then plays input into it with the test driver,
// while the test thread sits in the window's modal loop.
//
// A driver never leaves a loop behind: when its actions end (done, or stopped by a failed
// assertion) and its window is still up, it fails the test with a message and ends the window's
// loop, so the test goes on and reports instead of waiting for ever. Its keys are pressed only
// once they have somewhere to go (see Press).
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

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
  // `title`, when given) comes up, other than those that show already; the window is passed in
  // (null when none came within kPatience). Made on the thread that runs the window's modal loop.
  ModalDriver(const char* className, const char* title, std::function<void(HWND)> actions);
  ~ModalDriver();  // waits for the helper thread
  ModalDriver(const ModalDriver&) = delete;
  ModalDriver& operator=(const ModalDriver&) = delete;

  // Waits (up to kPatience) until `hwnd` is gone or hidden; false when it stays.
  static bool WaitGone(HWND hwnd);
  // Waits (up to kPatience) for a visible top-level window of the class; null when none comes.
  static HWND WaitFor(const char* className, const char* title = nullptr);

 private:
  // On the helper thread, once the actions have ended: the window's loop is ended if it still runs.
  void EndWhatTheActionsLeft(HWND hwnd);

  std::string className_, title_;
  bool hasTitle_;
  std::vector<HWND> showingBefore_;
  // A hidden window of the thread that made the driver: what is posted to it runs on that thread,
  // inside the modal loop, where the driven window can be ended.
  HWND ender_ = nullptr;
  std::thread thread_;
};

// Keys and clicks for the helper threads (the test driver's calls may come from any thread). A key
// is pressed only once it has somewhere to go: the focus (else the active window) lies in a
// top-level window that is shown and enabled, not in a dialog that has ended nor under a modal one,
// and not nowhere while the focus passes from a closing dialog back to the one beneath. When that
// does not come within kPatience the key is not pressed, and the test fails naming the key.
void Press(UINT vk);
void PressWith(UINT modifier, UINT vk);
void ClickAt(HWND hwnd, POINT client);

}  // namespace usertest
