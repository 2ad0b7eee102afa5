/*
 * Turns handles into waitable objects and blocks the calling thread until one or all of them are
 * ready, or time runs out. WaitForMultipleObjects checks its arguments and collects shared
 * references, then WaitOn waits under the one kernel wait lock; a wait on a single handle takes
 * the same path with a count of 1. The loop tests the objects, takes them or sleeps on the shared
 * condition variable, and tests again.
 */
#include "platform/base/Handle.h"

#include <algorithm>
#include <vector>

#include "platform/base/Error.h"
#include "platform/base/Kernel.h"

namespace {

// Objects whose state is polled are looked at again after at most this long.
constexpr auto kPollSlice = std::chrono::milliseconds(5);

DWORD WaitOn(const std::vector<std::shared_ptr<kernel::Waitable>>& objects, bool waitAll, DWORD milliseconds) {
  const DWORD tid = kernel::CurrentThreadId();
  const bool forever = milliseconds == INFINITE;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(forever ? 0 : milliseconds);
  bool polled = std::any_of(objects.begin(), objects.end(), [](const auto& o) { return o->NeedsPolling(); });

  std::unique_lock<std::mutex> lock(kernel::WaitLock());
  std::vector<uint64_t> tokens(objects.size());
  for (size_t i = 0; i < objects.size(); ++i) tokens[i] = objects[i]->BeginWait();
  DWORD result = WAIT_TIMEOUT;
  for (;;) {
    if (waitAll) {
      bool all = true;
      // Looks at the objects without taking them; taking starts once the whole set is ready, so a
      // wait that times out has changed none of them.
      for (size_t i = 0; i < objects.size() && all; ++i) all = objects[i]->IsReady(tid, tokens[i]);
      if (all) {
        result = WAIT_OBJECT_0;
        for (size_t i = 0; i < objects.size(); ++i) {
          // The first abandoned mutex decides the result (index 2 gives 0x82), but the loop goes
          // on so that the rest are taken too.
          if (objects[i]->Take(tid, tokens[i]) && result == WAIT_OBJECT_0)
            result = WAIT_ABANDONED_0 + static_cast<DWORD>(i);
        }
        break;
      }
    } else {
      bool done = false;
      for (size_t i = 0; i < objects.size(); ++i) {
        if (objects[i]->IsReady(tid, tokens[i])) {
          bool abandoned = objects[i]->Take(tid, tokens[i]);
          result = (abandoned ? WAIT_ABANDONED_0 : WAIT_OBJECT_0) + static_cast<DWORD>(i);
          done = true;
          break;
        }
      }
      if (done) break;
    }
    // Tested after the objects, so a timeout of 0 still takes what is ready now.
    if (milliseconds == 0) break;
    auto now = std::chrono::steady_clock::now();
    if (!forever && now >= deadline) break;
    // An endless wait sleeps in rounds of at most an hour; waking at the end of a round just tests
    // again.
    auto until = forever ? now + std::chrono::hours(1) : deadline;
    if (polled) until = std::min(until, now + kPollSlice);
    kernel::WaitCondition().wait_until(lock, until);
  }
  for (size_t i = 0; i < objects.size(); ++i) objects[i]->EndWait();
  return result;
}

}  // namespace

BOOL CloseHandle(HANDLE h) {
  if (!kernel::Remove(h)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}

DWORD WaitForSingleObject(HANDLE h, DWORD milliseconds) { return WaitForMultipleObjects(1, &h, FALSE, milliseconds); }

DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds) {
  if (count == 0 || count > MAXIMUM_WAIT_OBJECTS || !handles) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return WAIT_FAILED;
  }
  std::vector<std::shared_ptr<kernel::Waitable>> objects;
  objects.reserve(count);
  for (DWORD i = 0; i < count; ++i) {
    // The reference keeps the object alive during the wait even if another thread closes the
    // handle.
    auto o = kernel::LookupAs<kernel::Waitable>(handles[i]);
    if (!o) {
      SetLastError(ERROR_INVALID_HANDLE);
      return WAIT_FAILED;
    }
    // Compares objects, not handle values, so two handles to one object count as a duplicate too.
    if (waitAll && std::find(objects.begin(), objects.end(), o) != objects.end()) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return WAIT_FAILED;
    }
    objects.push_back(std::move(o));
  }
  return WaitOn(objects, waitAll != FALSE, milliseconds);
}
