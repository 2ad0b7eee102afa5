/*
 * Checks the Win32-style synchronisation objects: events, mutexes, semaphores, waits on several
 * objects, critical sections, the MFC wrappers and the interlocked operations. Most checks use a
 * wait with timeout 0, which polls the state without blocking but still takes the object when it
 * succeeds, so the order of the lines matters. Helper threads stand in where ownership or blocking
 * counts, and they are joined before the handle they use is closed. Longer timeouts keep most
 * failures from hanging the test.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/base/Error.h"
#include "platform/base/Sync.h"
#include "platform/base/Thread.h"
#include "platform/base/Time.h"

TEST(Events, ManualAndAutoReset) {
  // The second argument selects manual reset and the third the initial state, so the two events
  // are opposites in both respects.
  HANDLE manual = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  HANDLE autoReset = CreateEventA(nullptr, FALSE, TRUE, nullptr);
  ASSERT_TRUE(manual && autoReset);
  EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_TIMEOUT);
  SetEvent(manual);
  EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_OBJECT_0);  // stays set
  ResetEvent(manual);
  EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_TIMEOUT);
  EXPECT_EQ(WaitForSingleObject(autoReset, 0), WAIT_OBJECT_0);  // initially set
  EXPECT_EQ(WaitForSingleObject(autoReset, 0), WAIT_TIMEOUT);   // a wait reset it
  CloseHandle(manual);
  CloseHandle(autoReset);
}

TEST(Events, TimeoutWaitsAtLeastItsTime) {
  HANDLE e = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  ULONGLONG start = GetTickCount64();
  EXPECT_EQ(WaitForSingleObject(e, 30), WAIT_TIMEOUT);
  // One millisecond less than asked is accepted, because the start may fall anywhere within a
  // tick.
  EXPECT_GE(GetTickCount64() - start, 29u);
  CloseHandle(e);
}

TEST(Events, SetFromAnotherThreadWakesTheWaiter) {
  HANDLE e = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  std::thread setter([e] {
    // The delay gives the main thread time to block first. If the set came earlier, the auto-reset
    // event would stay set and the wait would still succeed.
    Sleep(10);
    SetEvent(e);
  });
  EXPECT_EQ(WaitForSingleObject(e, INFINITE), WAIT_OBJECT_0);
  setter.join();
  CloseHandle(e);
}

TEST(Events, AutoResetReleasesOneWaiterPerSet) {
  HANDLE e = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  std::atomic<int> woken{0};
  std::vector<std::thread> waiters;
  for (int i = 0; i < 3; ++i) {
    waiters.emplace_back([&] {
      // The 5-second limit lets a waiter give up rather than block join forever.
      if (WaitForSingleObject(e, 5000) == WAIT_OBJECT_0) ++woken;
    });
  }
  for (int i = 0; i < 3; ++i) {
    Sleep(5);
    // The loop below waits until this wake has been counted before the next set. An auto-reset
    // event holds a single signal, so two quick sets could merge into one and leave a waiter
    // behind.
    SetEvent(e);
    while (woken.load() < i + 1) Sleep(1);
    // Equality also catches a set that releases more than one waiter.
    EXPECT_EQ(woken.load(), i + 1);
  }
  for (auto& t : waiters) t.join();
  CloseHandle(e);
}

TEST(Events, PulseReleasesOnlyPresentWaiters) {
  HANDLE e = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  std::atomic<bool> waiting{false};
  std::thread waiter([&] {
    // The flag is raised just before the wait, so it does not prove that the thread is blocked
    // yet. The extra sleep in the main thread covers that gap.
    waiting = true;
    EXPECT_EQ(WaitForSingleObject(e, 5000), WAIT_OBJECT_0);
  });
  while (!waiting) Sleep(1);
  Sleep(20);  // let it block
  // A pulse sets and resets in one go, so a thread that is not yet waiting would miss it and time
  // out.
  PulseEvent(e);
  waiter.join();
  EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_TIMEOUT);  // left unsignalled
  CloseHandle(e);
}

TEST(Events, NamedEventsAreShared) {
  HANDLE a = CreateEventA(nullptr, TRUE, FALSE, "Montaro.Test.Event");
  // Success versus ERROR_ALREADY_EXISTS is how a caller tells a new object from an opened one,
  // since both calls return a valid handle.
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
  HANDLE b = CreateEventA(nullptr, FALSE, TRUE, "Montaro.Test.Event");
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  // Two handles, one object: setting through a is seen through b just below.
  ASSERT_NE(a, b);
  EXPECT_EQ(WaitForSingleObject(b, 0), WAIT_TIMEOUT);  // the existing one's state, not the new arguments
  SetEvent(a);
  EXPECT_EQ(WaitForSingleObject(b, 0), WAIT_OBJECT_0);
  // Events and mutexes share one set of names, so a name used by an event can't be given to a
  // mutex.
  EXPECT_EQ(CreateMutexA(nullptr, FALSE, "Montaro.Test.Event"), nullptr);  // another kind
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  // Both handles must be closed, as either one keeps the name in use.
  CloseHandle(a);
  CloseHandle(b);
  // Once every handle is closed the name is free again.
  HANDLE c = CreateEventA(nullptr, TRUE, FALSE, "Montaro.Test.Event");
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
  CloseHandle(c);
}

TEST(Mutexes, OwnershipIsRecursiveAndPerThread) {
  // Creating it as owner counts as one entry and the wait below adds a second, so exactly two
  // releases succeed and the third fails.
  HANDLE m = CreateMutexA(nullptr, TRUE, nullptr);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0);  // owner enters again
  // Ownership belongs to the thread, not to the handle, so another thread can neither enter nor
  // release.
  std::thread other([m] {
    EXPECT_EQ(WaitForSingleObject(m, 10), WAIT_TIMEOUT);
    EXPECT_FALSE(ReleaseMutex(m));
    EXPECT_EQ(GetLastError(), ERROR_NOT_OWNER);
  });
  other.join();
  EXPECT_TRUE(ReleaseMutex(m));
  EXPECT_TRUE(ReleaseMutex(m));
  EXPECT_FALSE(ReleaseMutex(m));
  std::thread taker([m] {
    EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0);
    ReleaseMutex(m);
  });
  taker.join();
  CloseHandle(m);
}

TEST(Mutexes, NamedMutexOpensTheSameObject) {
  HANDLE a = CreateMutexA(nullptr, TRUE, "ADPL0");
  // The request for initial ownership is ignored when the mutex already exists. The count stays at
  // 1, which is why a single release below frees it.
  HANDLE b = CreateMutexA(nullptr, TRUE, "ADPL0");
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  std::thread other([b] { EXPECT_EQ(WaitForSingleObject(b, 0), WAIT_TIMEOUT); });
  other.join();
  EXPECT_TRUE(ReleaseMutex(b));   // owned through the first handle, released through the second
  EXPECT_FALSE(ReleaseMutex(a));  // the second create did not take it again
  CloseHandle(a);
  CloseHandle(b);
}

TEST(Mutexes, OwnerEndingAbandonsTheMutex) {
  HANDLE m = CreateMutexA(nullptr, FALSE, nullptr);
  // The thread ends while still owning the mutex.
  std::thread owner([m] { EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0); });
  owner.join();
  // WAIT_ABANDONED still hands over ownership, so the release that follows succeeds and clears the
  // abandoned state.
  EXPECT_EQ(WaitForSingleObject(m, 1000), WAIT_ABANDONED);
  EXPECT_TRUE(ReleaseMutex(m));
  EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0);  // plain again
  ReleaseMutex(m);
  CloseHandle(m);
}

TEST(Semaphores, CountAndMaximum) {
  // Starts with count 1 and maximum 2.
  HANDLE s = CreateSemaphoreA(nullptr, 1, 2, nullptr);
  EXPECT_EQ(WaitForSingleObject(s, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(s, 0), WAIT_TIMEOUT);
  LONG previous = -1;
  // The count goes from 0 to 2, and previous receives the value before the release.
  EXPECT_TRUE(ReleaseSemaphore(s, 2, &previous));
  EXPECT_EQ(previous, 0);
  // The count would become 3, above the maximum, so the release is refused as a whole. The two
  // waits that succeed below show that the count is still 2.
  EXPECT_FALSE(ReleaseSemaphore(s, 1, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_TOO_MANY_POSTS);
  EXPECT_EQ(WaitForSingleObject(s, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(s, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(s, 0), WAIT_TIMEOUT);
  CloseHandle(s);
  // An initial count above the maximum is refused.
  EXPECT_EQ(CreateSemaphoreA(nullptr, 3, 2, nullptr), nullptr);
}

TEST(Waits, AnyAndAll) {
  // The manual event a starts unset, while b and s are ready. Being manual, a is never used up by
  // a wait.
  HANDLE a = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  HANDLE b = CreateEventA(nullptr, FALSE, TRUE, nullptr);
  HANDLE s = CreateSemaphoreA(nullptr, 1, 1, nullptr);
  HANDLE all[] = {a, b, s};
  // Any: the lowest ready index, and only that one is taken.
  EXPECT_EQ(WaitForMultipleObjects(3, all, FALSE, 0), WAIT_OBJECT_0 + 1);
  EXPECT_EQ(WaitForMultipleObjects(3, all, FALSE, 0), WAIT_OBJECT_0 + 2);
  EXPECT_EQ(WaitForMultipleObjects(3, all, FALSE, 0), WAIT_TIMEOUT);
  // All: nothing is taken until every object is ready.
  SetEvent(b);
  ReleaseSemaphore(s, 1, nullptr);
  EXPECT_EQ(WaitForMultipleObjects(3, all, TRUE, 10), WAIT_TIMEOUT);
  // This check itself consumes b, so b has to be set again before the next wait for all.
  EXPECT_EQ(WaitForSingleObject(b, 0), WAIT_OBJECT_0);  // b was not consumed by the failed wait
  SetEvent(b);
  SetEvent(a);
  // A successful wait for all takes b and s together, as the next two polls show.
  EXPECT_EQ(WaitForMultipleObjects(3, all, TRUE, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(b, 0), WAIT_TIMEOUT);
  EXPECT_EQ(WaitForSingleObject(s, 0), WAIT_TIMEOUT);
  // Errors.
  HANDLE twice[] = {a, a};
  // The same object twice is refused when waiting for all.
  EXPECT_EQ(WaitForMultipleObjects(2, twice, TRUE, 0), WAIT_FAILED);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(WaitForMultipleObjects(0, all, FALSE, 0), WAIT_FAILED);
  CloseHandle(a);
  CloseHandle(b);
  CloseHandle(s);
  // A closed handle makes the wait fail at once instead of timing out.
  EXPECT_EQ(WaitForSingleObject(a, 0), WAIT_FAILED);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST(CriticalSections, RecursiveAndExclusive) {
  CRITICAL_SECTION cs;
  InitializeCriticalSection(&cs);
  EnterCriticalSection(&cs);
  // The owner may enter again, and each entry needs its own leave, hence the two leaves after the
  // other thread was turned away.
  EXPECT_TRUE(TryEnterCriticalSection(&cs));
  std::thread other([&cs] { EXPECT_FALSE(TryEnterCriticalSection(&cs)); });
  other.join();
  LeaveCriticalSection(&cs);
  LeaveCriticalSection(&cs);
  std::thread free([&cs] {
    EXPECT_TRUE(TryEnterCriticalSection(&cs));
    LeaveCriticalSection(&cs);
  });
  free.join();
  DeleteCriticalSection(&cs);
  // A zero-filled one works from its first use.
  static CRITICAL_SECTION zeroed;
  EnterCriticalSection(&zeroed);
  LeaveCriticalSection(&zeroed);
  DeleteCriticalSection(&zeroed);
}

TEST(CriticalSections, GuardsACounter) {
  CCriticalSection section;
  long counter = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 1000; ++i) {
        // The lock is released by its destructor at the end of each pass. The plain long relies on
        // it entirely: without it, increments could be lost and the sum fall short of 4 * 1000.
        CSingleLock lock(&section, TRUE);
        ++counter;
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(counter, 4000);
}

TEST(MfcSync, EventMutexAndSingleLock) {
  // Not set at first, and manual reset.
  CEvent event(FALSE, TRUE);
  // Without a second argument the lock object does not wait yet. Lock(0) does so later and reports
  // the result.
  CSingleLock waitEvent(&event);
  EXPECT_FALSE(waitEvent.Lock(0));
  event.SetEvent();
  EXPECT_TRUE(waitEvent.Lock(0));
  CMutex mutex;
  {
    // Leaving this block releases the mutex through the destructor.
    CSingleLock lock(&mutex, TRUE);
    EXPECT_TRUE(lock.IsLocked());
    std::thread other([&mutex] { EXPECT_EQ(WaitForSingleObject(mutex.m_hObject, 0), WAIT_TIMEOUT); });
    other.join();
  }
  // The check needs a new thread, because the main thread could enter its own mutex again and
  // prove nothing.
  std::thread after([&mutex] {
    CSingleLock lock(&mutex);
    EXPECT_TRUE(lock.Lock(0));
  });
  after.join();
}

TEST(Interlocked, Operations) {
  // The value runs 5, 6, 5, 9, 12, 1. Increment and decrement return the new value, while the
  // exchange calls return the old one.
  volatile LONG v = 5;
  EXPECT_EQ(InterlockedIncrement(&v), 6);
  EXPECT_EQ(InterlockedDecrement(&v), 5);
  EXPECT_EQ(InterlockedExchange(&v, 9), 5);
  EXPECT_EQ(InterlockedExchangeAdd(&v, 3), 9);
  EXPECT_EQ(InterlockedCompareExchange(&v, 1, 12), 12);
  EXPECT_EQ(v, 1);
  // The value is 1, not the expected 12, so nothing is stored. The returned 1 tells the caller
  // that the exchange failed.
  EXPECT_EQ(InterlockedCompareExchange(&v, 7, 12), 1);
  EXPECT_EQ(v, 1);
  PVOID volatile p = nullptr;
  int x;
  EXPECT_EQ(InterlockedCompareExchangePointer(&p, &x, nullptr), nullptr);
  EXPECT_EQ(p, &x);
}
