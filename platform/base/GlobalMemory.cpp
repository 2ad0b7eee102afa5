/*
 * Hands out heap blocks and keeps a table of the live ones, keyed by address, under one mutex.
 * Allocation enters a block with the size asked for; locking, unlocking and sizing look it up
 * there before they answer, and freeing takes it out before the memory goes back to the heap.
 */
#include "platform/base/GlobalMemory.h"

#include <cstdlib>
#include <mutex>
#include <unordered_map>

#include "platform/base/Error.h"

namespace {

struct Block {
  SIZE_T size;
  bool moveable;
  LONG locks;
};

struct Blocks {
  std::mutex lock;
  std::unordered_map<void*, Block> live;
};

Blocks& All() {
  static Blocks* blocks = new Blocks;
  return *blocks;
}

}  // namespace

HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes) {
  if (bytes > (SIZE_T(1) << 40)) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  // At least one byte, so that every block has an address of its own.
  void* p = (flags & GMEM_ZEROINIT) ? std::calloc(bytes ? bytes : 1, 1) : std::malloc(bytes ? bytes : 1);
  if (!p) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  Blocks& b = All();
  std::lock_guard<std::mutex> g(b.lock);
  b.live[p] = Block{bytes, (flags & GMEM_MOVEABLE) != 0, 0};
  return p;
}

LPVOID GlobalLock(HGLOBAL mem) {
  Blocks& b = All();
  std::lock_guard<std::mutex> g(b.lock);
  auto it = b.live.find(mem);
  if (it == b.live.end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  if (it->second.moveable) ++it->second.locks;
  return mem;
}

BOOL GlobalUnlock(HGLOBAL mem) {
  Blocks& b = All();
  std::lock_guard<std::mutex> g(b.lock);
  auto it = b.live.find(mem);
  if (it == b.live.end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // With two locks on a moveable block, the first unlock leaves 1 and returns TRUE, the second
  // leaves 0 and returns FALSE. A fixed block stays at 0 and returns FALSE at once.
  if (it->second.locks > 0 && --it->second.locks > 0) return TRUE;
  SetLastError(NO_ERROR);
  return FALSE;
}

SIZE_T GlobalSize(HGLOBAL mem) {
  Blocks& b = All();
  std::lock_guard<std::mutex> g(b.lock);
  auto it = b.live.find(mem);
  if (it == b.live.end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  return it->second.size;
}

HGLOBAL GlobalFree(HGLOBAL mem) {
  if (!mem) return nullptr;
  {
    Blocks& b = All();
    std::lock_guard<std::mutex> g(b.lock);
    // Erased before std::free: afterwards malloc could give the same address to another thread,
    // and a late erase would drop that new block's entry.
    if (b.live.erase(mem) == 0) {
      SetLastError(ERROR_INVALID_HANDLE);
      return mem;
    }
  }
  std::free(mem);
  return nullptr;
}
