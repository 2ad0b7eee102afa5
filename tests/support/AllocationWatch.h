// The largest single heap allocation made (by any thread, libraries included) while a watch lives,
// through the sanitizer runtime's allocation hooks; the tests run with AddressSanitizer. Shows that
// a reader given a damaged size allocates in proportion to its input.
#pragma once

#include <atomic>
#include <cstddef>

extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*mallocHook)(const volatile void*, size_t),
                                                         void (*freeHook)(const volatile void*));

namespace allocation_watch {

inline std::atomic<bool> g_watching{false};
inline std::atomic<size_t> g_largest{0};

inline void OnMalloc(const volatile void*, size_t size) {
  if (!g_watching.load(std::memory_order_relaxed)) return;
  size_t seen = g_largest.load(std::memory_order_relaxed);
  while (size > seen && !g_largest.compare_exchange_weak(seen, size, std::memory_order_relaxed)) {
  }
}
inline void OnFree(const volatile void*) {}

class LargestAllocation {
 public:
  LargestAllocation() {
    // Hooks cannot be removed: one pair is installed for the process and switched on and off.
    static const bool installed = __sanitizer_install_malloc_and_free_hooks(OnMalloc, OnFree) != 0;
    (void)installed;
    g_largest = 0;
    g_watching = true;
  }
  ~LargestAllocation() { g_watching = false; }
  LargestAllocation(const LargestAllocation&) = delete;
  LargestAllocation& operator=(const LargestAllocation&) = delete;

  size_t Bytes() const { return g_largest.load(); }
};

}  // namespace allocation_watch
