// Threads: CreateThread, MFC's AfxBeginThread and CWinThread. Every thread is a std::thread that
// is detached at once and keeps its own state alive until it ends, so the thread's handle answers
// (waits return, GetExitCodeThread gives the exit code) for as long as it stays open, whenever
// the thread ended. Priorities are accepted and ignored.
#pragma once

#include "platform/base/Handle.h"
#include "platform/base/WinTypes.h"

#define CREATE_SUSPENDED 0x00000004u

#define THREAD_PRIORITY_IDLE (-15)
#define THREAD_PRIORITY_LOWEST (-2)
#define THREAD_PRIORITY_BELOW_NORMAL (-1)
#define THREAD_PRIORITY_NORMAL 0
#define THREAD_PRIORITY_ABOVE_NORMAL 1
#define THREAD_PRIORITY_HIGHEST 2
#define THREAD_PRIORITY_TIME_CRITICAL 15

typedef DWORD (*LPTHREAD_START_ROUTINE)(LPVOID parameter);
typedef UINT (*AFX_THREADPROC)(LPVOID parameter);

DWORD GetCurrentThreadId();

// Starts `start(parameter)` on a new thread; with CREATE_SUSPENDED the thread waits at its start
// until ResumeThread. `threadId` receives the system thread id.
HANDLE CreateThread(LPSECURITY_ATTRIBUTES sa, SIZE_T stackSize, LPTHREAD_START_ROUTINE start, LPVOID parameter,
                    DWORD creationFlags, LPDWORD threadId);
// STILL_ACTIVE while the thread runs, then the value its function returned.
BOOL GetExitCodeThread(HANDLE thread, LPDWORD exitCode);
// The suspend count is a start gate only: a thread created suspended starts when the count comes
// down to 0. Both return the previous count. A thread that already runs cannot be stopped:
// SuspendThread then returns (DWORD)-1 with ERROR_NOT_SUPPORTED.
DWORD ResumeThread(HANDLE thread);
DWORD SuspendThread(HANDLE thread);
BOOL SetThreadPriority(HANDLE thread, int priority);
int GetThreadPriority(HANDLE thread);

// MFC's worker-thread object. With m_bAutoDelete (the default) the object deletes itself, closing
// m_hThread, when the thread function returns; a caller that keeps the object or the handle after
// that creates the thread with CREATE_SUSPENDED, clears m_bAutoDelete and calls ResumeThread.
class CWinThread {
 public:
  CWinThread(AFX_THREADPROC proc, LPVOID param);
  CWinThread(const CWinThread&) = delete;
  CWinThread& operator=(const CWinThread&) = delete;
  virtual ~CWinThread();

  DWORD ResumeThread() { return ::ResumeThread(m_hThread); }
  DWORD SuspendThread() { return ::SuspendThread(m_hThread); }
  BOOL SetThreadPriority(int priority) { return ::SetThreadPriority(m_hThread, priority); }
  int GetThreadPriority() { return ::GetThreadPriority(m_hThread); }
  operator HANDLE() const { return m_hThread; }  // NOLINT: as in MFC

  HANDLE m_hThread = nullptr;
  DWORD m_nThreadID = 0;
  BOOL m_bAutoDelete = TRUE;
  AFX_THREADPROC m_pfnThreadProc = nullptr;
  LPVOID m_pThreadParams = nullptr;
  // The main window of a user-interface thread (the application object's thread).
  class CWnd* m_pMainWnd = nullptr;

 protected:
  // The object of the thread that makes it: the application object (CWinApp) of the main thread.
  CWinThread();

 private:
  friend CWinThread* AfxBeginThread(AFX_THREADPROC, LPVOID, int, UINT, DWORD, LPSECURITY_ATTRIBUTES);
  static DWORD Run(LPVOID self);
};

// Starts proc(param) on a new worker thread and returns its CWinThread (null when no thread could
// be made).
CWinThread* AfxBeginThread(AFX_THREADPROC proc, LPVOID param, int priority = THREAD_PRIORITY_NORMAL, UINT stackSize = 0,
                           DWORD createFlags = 0, LPSECURITY_ATTRIBUTES sa = nullptr);
