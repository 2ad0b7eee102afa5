// Inside of the base module (not part of its public surface): the kernel objects behind every
// HANDLE, the one handle table that hands them out, and the waiting machinery that events,
// mutexes, semaphores, threads and processes share.
//
// A HANDLE is a small table value: slot index and a generation count packed into the pointer's
// bits, so a closed handle is simply unknown (ERROR_INVALID_HANDLE), never a dangling pointer,
// even after its slot is reused. Objects are reference-counted: a call that is using an object
// keeps it alive while another thread closes the handle.
#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>

#include "platform/base/Error.h"
#include "platform/base/WinTypes.h"

namespace kernel {

class Object {
 public:
  virtual ~Object() = default;
};

// Enters `object` in the table; never fails short of memory exhaustion.
HANDLE Insert(std::shared_ptr<Object> object);
// The object of a live handle, or null (the caller reports ERROR_INVALID_HANDLE).
std::shared_ptr<Object> Lookup(HANDLE h);
// Removes the handle; false when it was not a live handle.
bool Remove(HANDLE h);

template <class T>
std::shared_ptr<T> LookupAs(HANDLE h) {
  return std::dynamic_pointer_cast<T>(Lookup(h));
}

// An object with a file descriptor (an open file), so that it can become a child process's
// standard handle.
class FileLike : public Object {
 public:
  virtual int Descriptor() const = 0;
};

// One lock and one condition variable guard the state of every waitable object, so that a wait
// on several objects sees them all at one instant and can take them all at once.
std::mutex& WaitLock();
std::condition_variable& WaitCondition();
// Wakes every waiting thread; call with WaitLock() held or right after changing state under it.
void WakeWaiters();

// Every member below is called with WaitLock() held.
class Waitable : public Object {
 public:
  // A wait is starting / ending on this object; the token lets an event tell the waiters that
  // were there at a PulseEvent from those that came later.
  virtual uint64_t BeginWait() { return 0; }
  virtual void EndWait() {}
  virtual bool IsReady(DWORD threadId, uint64_t token) = 0;
  // Takes the object for the waiting thread (an auto-reset event resets, a semaphore counts
  // down, a mutex becomes owned). Returns true when the object was an abandoned mutex.
  virtual bool Take(DWORD threadId, uint64_t token) {
    (void)threadId;
    (void)token;
    return false;
  }
  // Objects whose state changes outside this process (a process that is not our child) are
  // looked at again every few milliseconds while a wait runs.
  virtual bool NeedsPolling() const { return false; }
};

// Frees the mutexes the calling thread still owns, marking them abandoned; run by a thread as it
// ends, before its thread object is signalled.
void AbandonOwnedMutexes();

// Runs op(object) with WaitLock() held on the object of type T behind `h` and wakes the waiters
// afterwards; returns `failure` with ERROR_INVALID_HANDLE when `h` is no such object.
template <class T, class R, class Op>
R WithLocked(HANDLE h, R failure, Op op) {
  auto object = LookupAs<T>(h);
  if (!object) {
    SetLastError(ERROR_INVALID_HANDLE);
    return failure;
  }
  std::lock_guard<std::mutex> g(WaitLock());
  R result = op(*object);
  WakeWaiters();
  return result;
}

// The calling thread's system thread id (a Linux TID; unique among live threads).
DWORD CurrentThreadId();

// getenv, setenv and reading `environ` are not safe against each other; every use in the base
// module holds this lock.
std::mutex& EnvironmentLock();

// Named events, mutexes and semaphores share one namespace within the process.
// Returns the live object of that name or null; `store` records a new one.
std::shared_ptr<Object> FindNamed(const std::string& name);
void StoreNamed(const std::string& name, const std::shared_ptr<Object>& object);
std::mutex& NamedLock();

}  // namespace kernel
