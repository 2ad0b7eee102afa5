/*
 * Implements Windows-style locks on the standard library and on kernel::Waitable. A critical
 * section is a heap-allocated std::recursive_mutex reached through one atomic pointer. Events,
 * mutexes and semaphores are waitable objects: IsReady tells whether a wait may finish, and Take
 * applies what finishing it changes. Their state is changed under the kernel's wait lock, while a
 * separate lock covers the table of names. The MFC classes at the end forward to these functions,
 * and CSingleLock remembers whether it has something to release.
 */
#include "platform/base/Sync.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "platform/base/Error.h"
#include "platform/base/Kernel.h"

// ---- Critical sections ----

namespace {

// Returns the section's mutex, making it on first use. Threads that race here each build one, but
// the compare-exchange lets a single pointer in; a loser deletes its own and returns the winner's,
// which the failed exchange has written into expected.
std::recursive_mutex* SectionLock(LPCRITICAL_SECTION cs) {
  void* p = cs->impl.load(std::memory_order_acquire);
  if (p) return static_cast<std::recursive_mutex*>(p);
  auto* fresh = new std::recursive_mutex;
  void* expected = nullptr;
  if (cs->impl.compare_exchange_strong(expected, fresh, std::memory_order_acq_rel)) return fresh;
  delete fresh;  // another thread made it first
  return static_cast<std::recursive_mutex*>(expected);
}

}  // namespace

void InitializeCriticalSection(LPCRITICAL_SECTION cs) {
  if (cs) cs->impl.store(new std::recursive_mutex, std::memory_order_release);
}

BOOL InitializeCriticalSectionAndSpinCount(LPCRITICAL_SECTION cs, DWORD spinCount) {
  (void)spinCount;
  InitializeCriticalSection(cs);
  return TRUE;
}

void DeleteCriticalSection(LPCRITICAL_SECTION cs) {
  if (!cs) return;
  // Swapping in null before the delete makes a second call harmless and lets a later entry build a
  // new mutex. No thread may hold the section or be inside a call on it at this point.
  delete static_cast<std::recursive_mutex*>(cs->impl.exchange(nullptr, std::memory_order_acq_rel));
}

void EnterCriticalSection(LPCRITICAL_SECTION cs) {
  if (cs) SectionLock(cs)->lock();
}

// A null section gives FALSE. The owning thread may enter again, and each success needs its own
// LeaveCriticalSection.
BOOL TryEnterCriticalSection(LPCRITICAL_SECTION cs) { return cs && SectionLock(cs)->try_lock() ? TRUE : FALSE; }

void LeaveCriticalSection(LPCRITICAL_SECTION cs) {
  // The caller must own the section, since unlocking a std::recursive_mutex from another thread is
  // undefined.
  if (cs) SectionLock(cs)->unlock();
}

// ---- Waitable objects ----

namespace {

// An event with two ways to let a wait finish: the lasting signalled_ flag, and pulses, which
// count only for waits already begun.
class Event : public kernel::Waitable {
 public:
  Event(bool manual, bool signalled) : manual_(manual), signalled_(signalled) {}

  // The returned token is the pulse count at the start of the wait. A wait that begins at 3 is
  // reached by the pulse that makes the count 4, as 3 < 4; one that begins after it holds 4 and is
  // not.
  uint64_t BeginWait() override {
    ++waiters_;
    return pulses_;
  }
  void EndWait() override { --waiters_; }
  bool IsReady(DWORD, uint64_t token) override {
    return signalled_ || (token < pulses_ && (manual_ || pulseReleases_ > 0));
  }
  // Uses up what let the wait finish: the signal of an auto-reset event, or else one pulse
  // release. A manual-reset event changes nothing here. The result, false, means the object was
  // not abandoned.
  bool Take(DWORD, uint64_t token) override {
    if (signalled_) {
      if (!manual_) signalled_ = false;
    } else if (!manual_ && token < pulses_ && pulseReleases_ > 0) {
      --pulseReleases_;
    }
    return false;
  }

  void Set() { signalled_ = true; }
  void Reset() { signalled_ = false; }
  void Pulse() {
    // Without waiters the pulse leaves no trace, so a later wait cannot be released by it.
    if (waiters_ > 0) {
      ++pulses_;
      pulseReleases_ = manual_ ? waiters_ : 1;
    }
    signalled_ = false;
  }

 private:
  bool manual_;
  bool signalled_;
  int waiters_ = 0;
  uint64_t pulses_ = 0;    // PulseEvent count; waiters that began before a pulse are released
  int pulseReleases_ = 0;  // how many of them an auto-reset pulse still releases
};

class Mutex;

// The mutexes a thread owns; when the thread ends, they become abandoned and free.
struct OwnedMutexes {
  std::vector<std::weak_ptr<Mutex>> list;
  ~OwnedMutexes();
};
thread_local OwnedMutexes t_owned;

// A recursive mutex in which owner_ is 0 exactly when count_ is 0. Take and Release must run on
// the owning thread, because they update that thread's own t_owned list.
class Mutex : public kernel::Waitable, public std::enable_shared_from_this<Mutex> {
 public:
  bool IsReady(DWORD tid, uint64_t) override { return owner_ == 0 || owner_ == tid; }
  bool Take(DWORD tid, uint64_t) override {
    if (owner_ == 0) {
      owner_ = tid;
      // Only the first acquisition is listed, however often the owner takes the mutex again. The
      // weak pointer keeps the list from prolonging the mutex's life.
      t_owned.list.push_back(weak_from_this());
    }
    ++count_;
    // Abandonment is reported once, to the first taker after the owner ended; the flag is then
    // cleared.
    bool wasAbandoned = abandoned_;
    abandoned_ = false;
    return wasAbandoned;
  }
  bool Release(DWORD tid) {
    if (owner_ != tid || count_ == 0) return false;
    if (--count_ == 0) {
      owner_ = 0;
      auto& l = t_owned.list;
      // Drops this mutex from the list, along with entries whose mutex no longer exists.
      l.erase(std::remove_if(l.begin(), l.end(),
                             [this](const std::weak_ptr<Mutex>& w) {
                               auto m = w.lock();
                               return !m || m.get() == this;
                             }),
              l.end());
    }
    return true;
  }
  void Abandon(DWORD tid) {
    if (owner_ != tid) return;
    owner_ = 0;
    count_ = 0;
    abandoned_ = true;
  }

 private:
  DWORD owner_ = 0;
  LONG count_ = 0;
  bool abandoned_ = false;
};

OwnedMutexes::~OwnedMutexes() { kernel::AbandonOwnedMutexes(); }

class Semaphore : public kernel::Waitable {
 public:
  Semaphore(LONG count, LONG maximum) : count_(count), max_(maximum) {}
  bool IsReady(DWORD, uint64_t) override { return count_ > 0; }
  bool Take(DWORD, uint64_t) override {
    --count_;
    return false;
  }
  bool Release(LONG n, LONG* previous) {
    // Comparing with the room left avoids overflow in count_ + n. With a maximum of 5 and a count
    // of 3, releasing 2 succeeds and 3 is refused, leaving the count and *previous untouched.
    if (n <= 0 || n > max_ - count_) return false;
    if (previous) *previous = count_;
    count_ += n;
    return true;
  }

 private:
  LONG count_;
  LONG max_;
};

// Creates a new object, or opens the named one of the same kind.
template <class T, class Make>
HANDLE CreateNamed(LPCSTR name, Make make) {
  if (!name || !*name) {
    SetLastError(ERROR_SUCCESS);
    return kernel::Insert(make());
  }
  // Held from the search to the store, so two threads creating the same name cannot both add an
  // object.
  std::lock_guard<std::mutex> g(kernel::NamedLock());
  if (auto existing = kernel::FindNamed(name)) {
    if (!std::dynamic_pointer_cast<T>(existing)) {
      SetLastError(ERROR_INVALID_HANDLE);
      return nullptr;
    }
    HANDLE h = kernel::Insert(existing);
    SetLastError(ERROR_ALREADY_EXISTS);
    return h;
  }
  std::shared_ptr<T> object = make();
  kernel::StoreNamed(name, object);
  SetLastError(ERROR_SUCCESS);
  return kernel::Insert(object);
}

}  // namespace

void kernel::AbandonOwnedMutexes() {
  auto& list = t_owned.list;
  // The list belongs to the calling thread, so it can be tested before the lock is taken. A second
  // call, from the destructor of t_owned, ends here if nothing was acquired since.
  if (list.empty()) return;
  DWORD tid = kernel::CurrentThreadId();
  std::lock_guard<std::mutex> g(kernel::WaitLock());
  for (auto& w : list) {
    if (auto m = w.lock()) m->Abandon(tid);
  }
  list.clear();
  kernel::WakeWaiters();
}

HANDLE CreateEventA(LPSECURITY_ATTRIBUTES, BOOL manualReset, BOOL initialState, LPCSTR name) {
  return CreateNamed<Event>(name, [&] { return std::make_shared<Event>(manualReset != FALSE, initialState != FALSE); });
}

BOOL SetEvent(HANDLE event) {
  return kernel::WithLocked<Event>(event, FALSE, [](Event& e) {
    e.Set();
    return TRUE;
  });
}

BOOL ResetEvent(HANDLE event) {
  return kernel::WithLocked<Event>(event, FALSE, [](Event& e) {
    e.Reset();
    return TRUE;
  });
}

BOOL PulseEvent(HANDLE event) {
  return kernel::WithLocked<Event>(event, FALSE, [](Event& e) {
    e.Pulse();
    return TRUE;
  });
}

HANDLE CreateMutexA(LPSECURITY_ATTRIBUTES, BOOL initialOwner, LPCSTR name) {
  // Set only when the factory runs, so opening an existing mutex never takes ownership of it.
  bool created = false;
  HANDLE h = CreateNamed<Mutex>(name, [&] {
    created = true;
    return std::make_shared<Mutex>();
  });
  if (h && created && initialOwner) {
    // Saved and put back so that the steps between cannot change the last error the caller reads.
    DWORD error = GetLastError();
    auto m = kernel::LookupAs<Mutex>(h);
    std::lock_guard<std::mutex> g(kernel::WaitLock());
    m->Take(kernel::CurrentThreadId(), 0);
    SetLastError(error);
  }
  return h;
}

BOOL ReleaseMutex(HANDLE mutex) {
  return kernel::WithLocked<Mutex>(mutex, FALSE, [](Mutex& m) {
    if (m.Release(kernel::CurrentThreadId())) return TRUE;
    SetLastError(ERROR_NOT_OWNER);
    return FALSE;
  });
}

HANDLE CreateSemaphoreA(LPSECURITY_ATTRIBUTES, LONG initialCount, LONG maximumCount, LPCSTR name) {
  if (maximumCount <= 0 || initialCount < 0 || initialCount > maximumCount) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return CreateNamed<Semaphore>(name, [&] { return std::make_shared<Semaphore>(initialCount, maximumCount); });
}

BOOL ReleaseSemaphore(HANDLE semaphore, LONG releaseCount, LPLONG previousCount) {
  return kernel::WithLocked<Semaphore>(semaphore, FALSE, [&](Semaphore& s) {
    if (s.Release(releaseCount, previousCount)) return TRUE;
    SetLastError(releaseCount <= 0 ? ERROR_INVALID_PARAMETER : ERROR_TOO_MANY_POSTS);
    return FALSE;
  });
}

// ---- MFC classes ----

CSyncObject::~CSyncObject() {
  if (m_hObject) ::CloseHandle(m_hObject);
}

BOOL CSyncObject::Lock(DWORD timeout) {
  DWORD r = ::WaitForSingleObject(m_hObject, timeout);
  // An abandoned mutex has still been acquired, so the caller must unlock it.
  return (r == WAIT_OBJECT_0 || r == WAIT_ABANDONED) ? TRUE : FALSE;
}

CCriticalSection::CCriticalSection() { ::InitializeCriticalSection(&m_sect); }

CCriticalSection::~CCriticalSection() { ::DeleteCriticalSection(&m_sect); }

BOOL CCriticalSection::Lock(DWORD) {
  ::EnterCriticalSection(&m_sect);
  return TRUE;
}

BOOL CCriticalSection::Unlock() {
  ::LeaveCriticalSection(&m_sect);
  return TRUE;
}

CEvent::CEvent(BOOL initiallyOwn, BOOL manualReset, LPCSTR name, LPSECURITY_ATTRIBUTES sa) : CSyncObject(name) {
  // The argument order differs: initiallyOwn is the event's initial state and comes after
  // manualReset here.
  m_hObject = ::CreateEventA(sa, manualReset, initiallyOwn, name);
}

CMutex::CMutex(BOOL initiallyOwn, LPCSTR name, LPSECURITY_ATTRIBUTES sa) : CSyncObject(name) {
  m_hObject = ::CreateMutexA(sa, initiallyOwn, name);
}

CSingleLock::CSingleLock(CSyncObject* object, BOOL initialLock) : m_pObject(object) {
  if (initialLock) Lock();
}

CSingleLock::~CSingleLock() {
  if (m_bAcquired) Unlock();
}

BOOL CSingleLock::Lock(DWORD timeout) {
  if (!m_pObject) return FALSE;
  m_bAcquired = m_pObject->Lock(timeout);
  return m_bAcquired;
}

BOOL CSingleLock::Unlock() {
  // If the object refuses to unlock, the lock still counts as acquired and the destructor tries
  // again. With nothing held the result is TRUE.
  if (m_bAcquired && m_pObject) m_bAcquired = !m_pObject->Unlock();
  return !m_bAcquired;
}
