// A signal from outside (a desktop session that ends, Ctrl+C) ends the message loops of the
// thread that asked for it, and for good: a loop opened afterwards, or a pump that takes the quit
// and drops it, does not keep the program alive.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "platform/user/EndSignals.h"
#include "platform/user/WinUser.h"
#include "platform/user/XManager.h"

namespace {

TEST(EndSignals, ATermSignalEndsEveryLoopOfTheThreadForGood) {
  std::promise<bool> installed;
  std::future<bool> isInstalled = installed.get_future();
  std::atomic<int> outerLoopResult{-1}, afterDroppedQuit{-1};
  std::atomic<bool> droppedQuit{false};
  std::thread ui([&] {
    MSG msg;
    ::PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE);  // the thread's queue
    installed.set_value(user::EndLoopsOnSignals());
    // The program's loop, with a nested (modal) loop inside it.
    BOOL got;
    while ((got = ::GetMessage(&msg, nullptr, 0, 0)) > 0) {
      BOOL inner;
      while ((inner = ::GetMessage(&msg, nullptr, 0, 0)) > 0) ::DispatchMessage(&msg);
      if (inner == 0) break;
    }
    outerLoopResult = got > 0 ? 0 : got;
    // A pump that takes everything below WM_USER and drops it, as start-up pumps do.
    if (::PeekMessage(&msg, nullptr, 0, WM_USER - 1, PM_REMOVE) && msg.message == WM_QUIT) droppedQuit = true;
    // A message box opened while the program cleans up returns at once.
    afterDroppedQuit = ::GetMessage(&msg, nullptr, 0, 0);
  });
  ASSERT_EQ(isInstalled.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  if (!isInstalled.get()) {
    ui.detach();
    FAIL() << "the signal handlers could not be set up";
  }
  EXPECT_EQ(user::EndSignal(), 0);
  ASSERT_EQ(::kill(getpid(), SIGTERM), 0);

  auto ended = std::async(std::launch::async, [&] { ui.join(); });
  ASSERT_EQ(ended.wait_for(std::chrono::seconds(20)), std::future_status::ready)
      << "the thread's loops did not end on SIGTERM";
  EXPECT_EQ(user::EndSignal(), SIGTERM);
  EXPECT_EQ(outerLoopResult.load(), 0);
  EXPECT_TRUE(droppedQuit.load());
  EXPECT_EQ(afterDroppedQuit.load(), 0);
}

// Once a lost display ends the program, a write to a pipe or a socket whose reader has gone (the X
// server's, when the server ends) fails with EPIPE rather than ending the program by SIGPIPE before
// Xlib sees the loss; a program started from it gets the signal's default back.
TEST(EndSignals, AWriteToAClosedPipeFailsInsteadOfEndingTheProgram) {
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    user::xmanager::EndWhenTheDisplayIsLost();
    int ends[2];
    if (pipe(ends) != 0) _exit(3);
    close(ends[0]);
    const char byte = 1;
    const bool failed = write(ends[1], &byte, 1) < 0 && errno == EPIPE;
    struct sigaction now {};
    sigaction(SIGPIPE, nullptr, &now);
    _exit(failed && now.sa_handler != SIG_IGN ? 0 : 2);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
      << "wait status " << status << (WIFSIGNALED(status) ? ": ended by a signal" : "");
}

}  // namespace
