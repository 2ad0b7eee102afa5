/*
 * Runs each thread as a detached std::thread whose visible state lives in a shared ThreadObject.
 * CreateThread starts ThreadMain, waits until it has published its id and only then returns a
 * handle. ThreadMain passes the start gate, calls the thread function, frees the mutexes still
 * owned and marks the state ended, which completes waits on the handle. AfxBeginThread builds
 * CWinThread on top, with Run as the function that calls the MFC procedure.
 */
#include "platform/base/Thread.h"

#include <system_error>
#include <thread>

#include "platform/base/Error.h"
#include "platform/base/Kernel.h"

namespace {

// State of one thread, guarded by kernel::WaitLock().
class ThreadObject : public kernel::Waitable {
 public:
  ~ThreadObject() override { kernel::WakeWaiters(); }  // a thread still at its start gate gives up
  bool IsReady(DWORD, uint64_t) override { return ended; }

  DWORD tid = 0;
  DWORD suspendCount = 0;
  bool started = false;
  bool ended = false;
  DWORD exitCode = STILL_ACTIVE;
  int priority = THREAD_PRIORITY_NORMAL;
};

// Body of every thread. A thread created suspended holds its state only weakly while it waits at
// the start gate, so that closing every handle of a never-resumed thread lets it end instead of
// waiting for ever; once it runs it holds its state until it has stored its exit code.
void ThreadMain(std::weak_ptr<ThreadObject> weak, std::shared_ptr<ThreadObject> strong, LPTHREAD_START_ROUTINE start,
                LPVOID parameter) {
  std::shared_ptr<ThreadObject> self;
  {
    std::unique_lock<std::mutex> lock(kernel::WaitLock());
    {
      // This reference must go before the wait below; kept, it would hold the state of a suspended
      // thread alive after its last handle was closed.
      auto me = strong ? strong : weak.lock();
      if (me) me->tid = kernel::CurrentThreadId();
      kernel::WakeWaiters();
    }
    // The gate opens in two cases: the count is 0, and self takes hold of the state, or the state
    // is gone, and self stays null so the thread ends without calling start.
    kernel::WaitCondition().wait(lock, [&] {
      auto me = strong ? strong : weak.lock();
      if (!me || me->suspendCount == 0) {
        self = std::move(me);
        return true;
      }
      return false;
    });
    if (!self) return;
    // Set in the same hold of the lock that saw the count at 0, so SuspendThread cannot raise the
    // count in between.
    self->started = true;
  }
  strong.reset();
  DWORD code = start(parameter);
  // Done before ended is set, so whoever waited for this thread finds its mutexes already free.
  kernel::AbandonOwnedMutexes();
  std::lock_guard<std::mutex> g(kernel::WaitLock());
  self->exitCode = code;
  self->ended = true;
  kernel::WakeWaiters();
}

}  // namespace

DWORD GetCurrentThreadId() { return kernel::CurrentThreadId(); }

HANDLE CreateThread(LPSECURITY_ATTRIBUTES, SIZE_T, LPTHREAD_START_ROUTINE start, LPVOID parameter, DWORD creationFlags,
                    LPDWORD threadId) {
  if (!start) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const bool suspended = (creationFlags & CREATE_SUSPENDED) != 0;
  auto object = std::make_shared<ThreadObject>();
  object->suspendCount = suspended ? 1 : 0;
  try {
    // A suspended thread gets a null strong pointer and must rely on the weak one at the gate.
    std::thread(ThreadMain, std::weak_ptr<ThreadObject>(object), suspended ? nullptr : object, start, parameter)
        .detach();
  } catch (const std::system_error&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  {
    std::unique_lock<std::mutex> lock(kernel::WaitLock());
    // The id exists only once the new thread has stored it. The local object keeps the state alive
    // until Insert.
    kernel::WaitCondition().wait(lock, [&] { return object->tid != 0; });
  }
  if (threadId) *threadId = object->tid;
  return kernel::Insert(object);
}

BOOL GetExitCodeThread(HANDLE thread, LPDWORD exitCode) {
  return kernel::WithLocked<ThreadObject>(thread, FALSE, [&](ThreadObject& t) {
    if (exitCode) *exitCode = t.ended ? t.exitCode : STILL_ACTIVE;
    return TRUE;
  });
}

DWORD ResumeThread(HANDLE thread) {
  return kernel::WithLocked<ThreadObject>(thread, static_cast<DWORD>(-1), [](ThreadObject& t) {
    DWORD previous = t.suspendCount;
    // The count stops at 0. Created suspended it is 1; a SuspendThread makes it 2, and two resumes
    // then return 2 and 1, the second opening the gate.
    if (t.suspendCount > 0) --t.suspendCount;
    return previous;
  });
}

DWORD SuspendThread(HANDLE thread) {
  return kernel::WithLocked<ThreadObject>(thread, static_cast<DWORD>(-1), [](ThreadObject& t) {
    if (t.started) {
      SetLastError(ERROR_NOT_SUPPORTED);
      return static_cast<DWORD>(-1);
    }
    return t.suspendCount++;
  });
}

BOOL SetThreadPriority(HANDLE thread, int priority) {
  return kernel::WithLocked<ThreadObject>(thread, FALSE, [&](ThreadObject& t) {
    t.priority = priority;
    return TRUE;
  });
}

int GetThreadPriority(HANDLE thread) {
  return kernel::WithLocked<ThreadObject>(thread, 0x7FFFFFFF, [](ThreadObject& t) { return t.priority; });
}

CWinThread::CWinThread(AFX_THREADPROC proc, LPVOID param) : m_pfnThreadProc(proc), m_pThreadParams(param) {}

CWinThread::CWinThread() : m_nThreadID(::GetCurrentThreadId()), m_bAutoDelete(FALSE) {}

CWinThread::~CWinThread() {
  if (m_hThread) ::CloseHandle(m_hThread);
}

DWORD CWinThread::Run(LPVOID self) {
  auto* thread = static_cast<CWinThread*>(self);
  UINT code = thread->m_pfnThreadProc(thread->m_pThreadParams);
  // The flag is read after the procedure returns, so the procedure may still change it. The delete
  // closes m_hThread, but ThreadMain holds the state itself and can still store the exit code.
  if (thread->m_bAutoDelete) delete thread;
  return code;
}

CWinThread* AfxBeginThread(AFX_THREADPROC proc, LPVOID param, int priority, UINT stackSize, DWORD createFlags,
                           LPSECURITY_ATTRIBUTES sa) {
  if (!proc) return nullptr;
  auto* thread = new CWinThread(proc, param);
  // Made suspended so that the members are filled before the thread function can see them.
  DWORD id = 0;
  thread->m_hThread = ::CreateThread(sa, stackSize, &CWinThread::Run, thread, CREATE_SUSPENDED, &id);
  if (!thread->m_hThread) {
    delete thread;
    return nullptr;
  }
  thread->m_nThreadID = id;
  ::SetThreadPriority(thread->m_hThread, priority);
  // The last use of the members here: once resumed, an auto-deleting thread may finish and delete
  // the object at any moment.
  if (!(createFlags & CREATE_SUSPENDED)) ::ResumeThread(thread->m_hThread);
  return thread;
}
