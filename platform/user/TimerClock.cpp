// The clock of the window timers: the real steady clock, or a manual one that a test moves.
#include <algorithm>
#include <atomic>
#include <mutex>

#include "platform/user/MessageQueue.h"

namespace user {

namespace {

std::mutex g_clockChange;  // one mode change or move at a time
std::atomic<bool> g_manual{false};
std::atomic<Clock::rep> g_manualNow{0};  // the manual clock's time since the steady clock's epoch

void WakeForTimers() {
  for (auto& q : AllQueues()) {
    std::lock_guard<std::mutex> l(q->m);
    q->TimersChanged();
  }
}

}  // namespace

Clock::time_point TimerNow() {
  if (g_manual.load(std::memory_order_acquire))
    return Clock::time_point(Clock::duration(g_manualNow.load(std::memory_order_acquire)));
  return Clock::now();
}

DWORD TimerTickCount() {
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(TimerNow().time_since_epoch());
  return static_cast<DWORD>(ms.count());
}

bool TimerClockIsManual() { return g_manual.load(std::memory_order_acquire); }

void SetTimerClockManual(bool manual) {
  std::lock_guard<std::mutex> change(g_clockChange);
  if (manual == g_manual.load()) return;
  if (manual) {
    g_manualNow.store(Clock::now().time_since_epoch().count(), std::memory_order_release);
    g_manual.store(true, std::memory_order_release);
    WakeForTimers();
    return;
  }
  // Back on real time, each timer waits what it still had to wait on the manual clock.
  const Clock::duration shift = Clock::now() - TimerNow();
  g_manual.store(false, std::memory_order_release);
  for (auto& q : AllQueues()) {
    std::lock_guard<std::mutex> l(q->m);
    for (auto& t : q->timers) t.due += shift;
    q->TimersChanged();
  }
}

void AdvanceTimerClockTo(Clock::time_point to) {
  std::lock_guard<std::mutex> change(g_clockChange);
  if (!g_manual.load()) return;
  const Clock::rep target = to.time_since_epoch().count();
  if (target <= g_manualNow.load()) return;
  g_manualNow.store(target, std::memory_order_release);
  WakeForTimers();
}

Clock::time_point NextTimerDue() {
  const auto now = TimerNow();
  auto next = Clock::time_point::max();
  for (auto& q : AllQueues()) {
    std::lock_guard<std::mutex> l(q->m);
    for (auto& t : q->timers)
      if (t.due > now) next = std::min(next, t.due);
  }
  return next;
}

bool TimerDue(ThreadQueue& q) {
  const auto now = TimerNow();
  std::lock_guard<std::mutex> l(q.m);
  return std::any_of(q.timers.begin(), q.timers.end(), [&](const TimerEntry& t) { return t.due <= now; });
}

}  // namespace user
