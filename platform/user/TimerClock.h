// The timer clock: the time by which the program's timers fall due (window and thread timers, the
// window layer's own timers, the message loops' waits for them) and by which code that paces
// itself as a timer does reads the time (the playback engine's preview clock). It is the real
// steady clock unless a test holds it (TestDriver::UseManualTimers): then it stands still, for
// every thread, and moves only as the test moves it.
#pragma once

#include <chrono>

#include "platform/base/WinTypes.h"

namespace user {

using Clock = std::chrono::steady_clock;

// Now on the timer clock.
Clock::time_point TimerNow();
// Milliseconds on the timer clock, as a tick count (only differences have a meaning).
DWORD TimerTickCount();

}  // namespace user
