// Waiting in a test for something that the window layer delivers: the calling thread's messages
// are handled until a condition holds. The limit is a bound against hangs, not a timing check.
#pragma once

#include <chrono>
#include <functional>
#include <thread>

#include "platform/user/WinUser.h"

namespace testkit {

// Handles the calling thread's messages until `done` holds or `limitMs` has passed; answers
// done(). `step` is one round of handling (by default every message waiting in the queue). The
// default limit allows for the thread checker's build (many times slower) on a loaded machine.
inline bool PumpUntil(const std::function<bool()>& done, int limitMs = 120000,
                      const std::function<void()>& step = nullptr) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    if (step) {
      step();
    } else {
      MSG msg;
      while (::PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
        ::TranslateMessage(&msg);
        ::DispatchMessage(&msg);
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

}  // namespace testkit
