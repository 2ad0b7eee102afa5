/*
 * Keeps the process-wide tables behind the handles: slots that own the objects, the lock and
 * condition variable shared by waits, and a name index that does not own what it lists. Insert
 * fills a slot and encodes its position and generation as the handle; Lookup and Remove decode
 * that and compare the generation with the slot's present one. Remove raises the generation before
 * it offers the slot for reuse, which is what makes old handles fail.
 */
#include "platform/base/Kernel.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <unordered_map>
#include <vector>

namespace kernel {
namespace {

// A slot with a null object is free. Its generation outlives the object, so it must not be reset
// when the slot is filled again.
struct Slot {
  std::shared_ptr<Object> object;
  uint32_t generation = 1;
};

// Process-lifetime singletons, never destroyed, so that threads still running at exit (the
// platform's threads are detached) never meet a destroyed table.
struct HandleTable {
  std::mutex lock;
  std::vector<Slot> slots;
  std::vector<uint32_t> freeSlots;
};

HandleTable& Table() {
  static HandleTable* table = new HandleTable;
  return *table;
}

struct WaitState {
  std::mutex lock;
  std::condition_variable wake;
};

WaitState& Waits() {
  static WaitState* state = new WaitState;
  return *state;
}

struct NamedObjects {
  std::mutex lock;
  std::unordered_map<std::string, std::weak_ptr<Object>> byName;
};

NamedObjects& Named() {
  static NamedObjects* named = new NamedObjects;
  return *named;
}

// Handle bits: generation in the upper half, (slot + 1) * 4 in the lower half, so a handle is
// never 0, never INVALID_HANDLE_VALUE, and a multiple of four as Windows handles are.
HANDLE Encode(uint32_t index, uint32_t generation) {
  // Slot 0 in generation 1 gives 0x100000004; after a Remove the same slot gives 0x200000004.
  uint64_t v = (static_cast<uint64_t>(generation) << 32) | (static_cast<uint64_t>(index + 1) << 2);
  return reinterpret_cast<HANDLE>(static_cast<uintptr_t>(v));
}

bool Decode(HANDLE h, uint32_t* index, uint32_t* generation) {
  uint64_t v = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(h));
  uint32_t low = static_cast<uint32_t>(v & 0xFFFFFFFFu);
  // A low half of 0 has to be refused here, since subtracting 1 below would wrap to a huge index.
  if (h == nullptr || h == INVALID_HANDLE_VALUE || (low & 3u) != 0 || low == 0) return false;
  *index = (low >> 2) - 1;
  *generation = static_cast<uint32_t>(v >> 32);
  return true;
}

}  // namespace

HANDLE Insert(std::shared_ptr<Object> object) {
  HandleTable& t = Table();
  std::lock_guard<std::mutex> g(t.lock);
  uint32_t index;
  if (!t.freeSlots.empty()) {
    index = t.freeSlots.back();
    t.freeSlots.pop_back();
  } else {
    index = static_cast<uint32_t>(t.slots.size());
    t.slots.emplace_back();
  }
  Slot& s = t.slots[index];
  s.object = std::move(object);
  return Encode(index, s.generation);
}

std::shared_ptr<Object> Lookup(HANDLE h) {
  uint32_t index, generation;
  if (!Decode(h, &index, &generation)) return nullptr;
  HandleTable& t = Table();
  std::lock_guard<std::mutex> g(t.lock);
  if (index >= t.slots.size()) return nullptr;
  const Slot& s = t.slots[index];
  if (s.generation != generation || !s.object) return nullptr;
  return s.object;
}

bool Remove(HANDLE h) {
  uint32_t index, generation;
  if (!Decode(h, &index, &generation)) return false;
  std::shared_ptr<Object> dying;  // released after the table lock: destructors may use the table
  HandleTable& t = Table();
  {
    std::lock_guard<std::mutex> g(t.lock);
    if (index >= t.slots.size()) return false;
    Slot& s = t.slots[index];
    if (s.generation != generation || !s.object) return false;
    dying = std::move(s.object);
    s.object.reset();
    // Skips 0 on wrap-around, so the upper half of a handle is never 0.
    if (++s.generation == 0) s.generation = 1;
    t.freeSlots.push_back(index);
  }
  return true;
}

std::mutex& WaitLock() { return Waits().lock; }

// Wakes them all because one condition variable serves every wait: a single notification could
// reach a thread that waits for some other object.
void WakeWaiters() { Waits().wake.notify_all(); }

std::condition_variable& WaitCondition() { return Waits().wake; }

DWORD CurrentThreadId() {
  thread_local DWORD id = static_cast<DWORD>(syscall(SYS_gettid));
  return id;
}

std::mutex& NamedLock() { return Named().lock; }

std::mutex& EnvironmentLock() {
  static auto* lock = new std::mutex;
  return *lock;
}

// Takes no lock itself. The caller holds NamedLock() from here through StoreNamed, or two threads
// could both miss a name and both create it. An entry whose object has died is dropped when it is
// looked up.
std::shared_ptr<Object> FindNamed(const std::string& name) {
  auto& map = Named().byName;
  auto it = map.find(name);
  if (it == map.end()) return nullptr;
  std::shared_ptr<Object> o = it->second.lock();
  if (!o) map.erase(it);
  return o;
}

void StoreNamed(const std::string& name, const std::shared_ptr<Object>& object) { Named().byName[name] = object; }

}  // namespace kernel
