// Waiting in the end-to-end tests: every wait is for a condition, with a deadline that is a bound
// against hangs, not a timing check. Sanitized builds on a machine that runs many tests at once are
// slow, so the bounds are generous; a wait ends as soon as its condition holds.
//
// ctest kills a case that runs past its limit without a word about where it stood. Every wait ends
// before that limit, counted from the case's start: one that would run past it ends there and
// fails with its own message, and the program is then closed in the time kept for that.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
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

// The limit of one case (the build's, given by CMake).
#ifndef E2E_CASE_LIMIT_SECONDS
#define E2E_CASE_LIMIT_SECONDS 600
#endif
inline constexpr std::chrono::seconds kCaseLimit{E2E_CASE_LIMIT_SECONDS};
// What of the case limit is kept: for closing the program after a wait that ran out, and, while
// closing, for the last words (the report, the program's end).
inline constexpr std::chrono::seconds kClosingTime{90};
inline constexpr std::chrono::seconds kLastWordsTime{20};

// While one lives, the waits (of any thread) are those of closing the program: they may run into
// the time kept for closing.
class ClosingWaits {
 public:
  ClosingWaits() { ++Depth(); }
  ~ClosingWaits() { --Depth(); }
  ClosingWaits(const ClosingWaits&) = delete;
  ClosingWaits& operator=(const ClosingWaits&) = delete;
  static bool Now() { return Depth().load() > 0; }

 private:
  static std::atomic<int>& Depth() {
    static std::atomic<int> depth{0};
    return depth;
  }
};

// The time by which the running case's waits end: its start (as the test framework took it) plus
// the case limit, less the time kept. Outside a case, none.
inline std::chrono::steady_clock::time_point CaseWaitsEnd() {
  const auto now = std::chrono::steady_clock::now();
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  if (!test) return std::chrono::steady_clock::time_point::max();
  // The framework takes the start on the wall clock, in milliseconds.
  const auto wallNow =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch());
  const std::chrono::milliseconds ran = wallNow - std::chrono::milliseconds(test->result()->start_timestamp());
  const std::chrono::seconds kept = ClosingWaits::Now() ? kLastWordsTime : kClosingTime;
  return now + (kCaseLimit - kept - std::max(ran, std::chrono::milliseconds(0)));
}

// A wait's limit cut to what the case has left (never below 0).
inline std::chrono::milliseconds WithinCase(std::chrono::milliseconds limit) {
  const auto left =
      std::chrono::duration_cast<std::chrono::milliseconds>(CaseWaitsEnd() - std::chrono::steady_clock::now());
  return std::max(std::chrono::milliseconds(0), std::min(limit, left));
}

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

// Looks at done() every `pace` until it holds or `limit` has passed (at the latest when the case's
// waits end); answers done().
inline bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds limit = kStepLimit,
                    std::chrono::milliseconds pace = kLookPace) {
  const auto deadline = std::chrono::steady_clock::now() + WithinCase(limit);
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
