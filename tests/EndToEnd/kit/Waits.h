// Waiting in the end-to-end tests: every wait is for a condition, with a deadline that is a bound
// against hangs, not a timing check. Sanitized builds on a machine that runs many tests at once are
// slow, so the bounds are generous; a wait ends as soon as its condition holds.
#pragma once

#include <chrono>
#include <functional>
#include <thread>

namespace e2e {

// A step of the editor (a click and what follows, a dialog coming up, a file loading).
inline constexpr std::chrono::seconds kStepLimit{120};
// A whole export or a play to the end.
inline constexpr std::chrono::seconds kLongLimit{600};

// How often a wait looks. A look that asks the program's thread (AppSession::OnUi) comes before
// the program's own timers and painting, which run only when nothing else waits: looking too often
// would hold them back, so such waits look at the slower pace.
inline constexpr std::chrono::milliseconds kLookPace{5};
inline constexpr std::chrono::milliseconds kUiLookPace{50};

// Looks at done() every `pace` until it holds or `limit` has passed; answers done().
inline bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds limit = kStepLimit,
                    std::chrono::milliseconds pace = kLookPace) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) return done();
    std::this_thread::sleep_for(pace);
  }
  return true;
}

}  // namespace e2e
