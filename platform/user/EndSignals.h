// Ending a windowed program from outside. A desktop session that ends sends SIGTERM (SIGHUP when
// the terminal that started the program goes), and Ctrl+C in that terminal sends SIGINT. Once
// EndLoopsOnSignals has been called on a thread, such a signal ends that thread's message loops
// as PostQuitMessage(0) would, and for good: the quit stays, so every loop of the thread ends from
// then on (also a pump that takes WM_QUIT and drops it, and a message box opened while the program
// cleans up). The modal loops unwind, the outermost one returns, and the program closes its
// windows and cleans up on its own thread, as after its own exit.
//
// The signal handler does nothing but store the signal's number and write it into a pipe (both
// async-signal-safe); a watcher thread reads the pipe and posts the quit. A second signal of the
// same kind, while the first one's ending is still under way, ends the process at once with the
// signal's default action (a second Ctrl+C when the program does not end).
#pragma once

#include "platform/base/WinTypes.h"

namespace user {

// Makes SIGTERM, SIGINT and SIGHUP end the calling thread's message loops. Once per process; false
// when the handlers or the watcher could not be set up (the signals then keep their actions).
bool EndLoopsOnSignals();

// The signal that asked the program to end, 0 while none did.
int EndSignal();

}  // namespace user
