// Waiting in the end-to-end tests: every wait is for a condition, with a deadline that is a bound
// against hangs, not a timing check. Sanitized builds on a machine that runs many tests at once are
// slow, so the bounds are generous; a wait ends as soon as its condition holds.
#pragma once

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <thread>

namespace e2e {

// A step of the editor (a click and what follows, a dialog coming up, a file loading).
inline constexpr std::chrono::seconds kStepLimit{120};
// A whole export or a play to the end.
inline constexpr std::chrono::seconds kLongLimit{600};

// The thread checker's build (ThreadSanitizer, `make tsan`) runs the program many times slower: a
// preview there composed about one picture in two seconds on a loaded machine, and a look at the
// program's thread waits seconds for it. Such a run plays the preview through for the checker; the
// preview's pace and the pictures it shows on the way are measured in the other builds only.
#if defined(__SANITIZE_THREAD__)
inline constexpr bool kThreadChecked = true;
#else
inline constexpr bool kThreadChecked = false;
#endif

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

// With E2E_TRACE set, the kit tells on stderr when each of its longer steps ends, counted from the
// test program's start, so a slow run shows where its time goes.
inline void TraceStep(const char* step) {
  static const bool on = std::getenv("E2E_TRACE") != nullptr;
  static const auto start = std::chrono::steady_clock::now();
  if (!on) return;
  const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::fprintf(stderr, "[e2e %8.2f s] %s\n", s, step);
}

}  // namespace e2e
