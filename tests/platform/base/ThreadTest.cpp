/*
 * Checks thread handles, suspension, exit codes and the MFC way of starting threads. Small thread
 * functions report back through their exit code or through a shared run counter. That counter is
 * never reset, so a test notes its value first and compares against the difference. Events hold a
 * thread where a test needs it to be still running, and timed waits keep a broken thread from
 * blocking most tests for good.
 */
#include <gtest/gtest.h>

#include <atomic>

#include "platform/base/Error.h"
#include "platform/base/Sync.h"
#include "platform/base/Thread.h"
#include "platform/base/Time.h"

namespace {

// Atomic because several threads raise it at once while a test reads it.
std::atomic<int> g_runs{0};

DWORD ReturnParameter(LPVOID p) {
  ++g_runs;
  // The number travels inside the pointer itself, so the exit code shows that the parameter
  // arrived: 42 in, 42 out.
  return static_cast<DWORD>(reinterpret_cast<uintptr_t>(p));
}

UINT WaitForEventThenReturn(LPVOID p) {
  // The parameter is an event handle, which must stay open until this thread has ended.
  WaitForSingleObject(static_cast<HANDLE>(p), INFINITE);
  return 7;
}

UINT Count(LPVOID) {
  ++g_runs;
  return 3;
}

}  // namespace

TEST(Threads, HandleAnswersAfterTheThreadEnded) {
  DWORD id = 0;
  HANDLE t = CreateThread(nullptr, 0, ReturnParameter, reinterpret_cast<LPVOID>(42), 0, &id);
  ASSERT_NE(t, nullptr);
  EXPECT_NE(id, 0u);
  EXPECT_NE(id, GetCurrentThreadId());
  EXPECT_EQ(WaitForSingleObject(t, 5000), WAIT_OBJECT_0);
  // Gives the thread time to disappear completely, so the next wait proves that the handle
  // outlives it.
  Sleep(5);
  EXPECT_EQ(WaitForSingleObject(t, 0), WAIT_OBJECT_0);  // still answers
  DWORD code = 0;
  EXPECT_TRUE(GetExitCodeThread(t, &code));
  EXPECT_EQ(code, 42u);
  EXPECT_TRUE(CloseHandle(t));
  // After closing, the handle is refused, even though the thread's exit code was readable a moment
  // before.
  EXPECT_FALSE(GetExitCodeThread(t, &code));
}

TEST(Threads, SuspendedThreadsWaitAtTheGate) {
  int before = g_runs;
  HANDLE t = CreateThread(nullptr, 0, ReturnParameter, nullptr, CREATE_SUSPENDED, nullptr);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(WaitForSingleObject(t, 20), WAIT_TIMEOUT);
  EXPECT_EQ(g_runs, before);
  DWORD code = 0;
  EXPECT_TRUE(GetExitCodeThread(t, &code));
  EXPECT_EQ(code, STILL_ACTIVE);
  // Both calls return the count before the change. It goes from 1 to 2 here, the first resume
  // returns 2 and leaves 1, and the second returns 1 and lets the thread run.
  EXPECT_EQ(SuspendThread(t), 1u);  // a second count on the gate
  EXPECT_EQ(ResumeThread(t), 2u);
  // One hold is still left, so the thread must not have started.
  EXPECT_EQ(WaitForSingleObject(t, 20), WAIT_TIMEOUT);
  EXPECT_EQ(ResumeThread(t), 1u);
  EXPECT_EQ(WaitForSingleObject(t, 5000), WAIT_OBJECT_0);
  EXPECT_EQ(g_runs, before + 1);
  // Nothing is held any more, so the previous count is 0.
  EXPECT_EQ(ResumeThread(t), 0u);
  EXPECT_EQ(SuspendThread(t), static_cast<DWORD>(-1));  // a running or ended thread cannot be held
  EXPECT_EQ(GetLastError(), ERROR_NOT_SUPPORTED);
  CloseHandle(t);
}

TEST(Threads, NeverResumedThreadEndsWhenItsHandleCloses) {
  int before = g_runs;
  HANDLE t = CreateThread(nullptr, 0, ReturnParameter, nullptr, CREATE_SUSPENDED, nullptr);
  ASSERT_NE(t, nullptr);
  CloseHandle(t);
  Sleep(20);
  EXPECT_EQ(g_runs, before);  // its function never ran; the thread itself is gone (no leak)
}

TEST(Threads, AfxBeginThreadWithKeptObject) {
  HANDLE go = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  CWinThread* thread = AfxBeginThread(WaitForEventThenReturn, go, THREAD_PRIORITY_HIGHEST, 0, CREATE_SUSPENDED);
  ASSERT_NE(thread, nullptr);
  // This must be set while the thread is still suspended. Once it runs, it could finish and delete
  // the object that the test goes on using.
  thread->m_bAutoDelete = FALSE;
  EXPECT_NE(thread->m_nThreadID, 0u);
  EXPECT_EQ(thread->GetThreadPriority(), THREAD_PRIORITY_HIGHEST);
  EXPECT_EQ(thread->ResumeThread(), 1u);
  EXPECT_EQ(WaitForSingleObject(thread->m_hThread, 10), WAIT_TIMEOUT);
  SetEvent(go);
  // The object converts to its thread handle here, the same one read from m_hThread above.
  EXPECT_EQ(WaitForSingleObject(*thread, 5000), WAIT_OBJECT_0);
  DWORD code = 0;
  EXPECT_TRUE(GetExitCodeThread(thread->m_hThread, &code));
  EXPECT_EQ(code, 7u);
  // With automatic deletion switched off, the object belongs to the test.
  delete thread;
  CloseHandle(go);
}

TEST(Threads, AfxBeginThreadDeletesItself) {
  int before = g_runs;
  // The returned pointer is compared with null and not kept, because a finished thread may already
  // have deleted the object.
  for (int i = 0; i < 20; ++i) ASSERT_NE(AfxBeginThread(Count, nullptr), nullptr);
  // There is no handle to wait on, so the counter is polled, with a limit on the number of tries.
  for (int spins = 0; g_runs < before + 20 && spins < 5000; ++spins) Sleep(1);
  EXPECT_EQ(g_runs, before + 20);
  EXPECT_EQ(AfxBeginThread(nullptr, nullptr), nullptr);
}

TEST(Threads, WaitingOnSeveralThreads) {
  HANDLE threads[4];
  for (auto& t : threads) t = CreateThread(nullptr, 0, ReturnParameter, reinterpret_cast<LPVOID>(1), 0, nullptr);
  // The result is WAIT_OBJECT_0 when all four have ended.
  EXPECT_EQ(WaitForMultipleObjects(4, threads, TRUE, 5000), WAIT_OBJECT_0);
  for (auto t : threads) CloseHandle(t);
}
