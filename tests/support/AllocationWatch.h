// The largest single heap allocation made (by any thread, libraries included) while a watch lives.
// Shows that a reader given a damaged size allocates in proportion to its input.
//
// Under a sanitizer the allocations are seen through the runtime's allocation hooks (the runtime
// owns malloc there). Without one, this header puts its own malloc, calloc, realloc and aligned
// allocations in front of the C library's (the program's definitions come before those of every shared library), which
// note the size and hand the call on. So a program includes it from exactly one source file.
#pragma once

#include <atomic>
#include <cerrno>
#include <cstddef>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define MONTARO_ALLOCATION_HOOKS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define MONTARO_ALLOCATION_HOOKS 1
#endif
#endif

namespace allocation_watch {

inline std::atomic<bool> g_watching{false};
inline std::atomic<size_t> g_largest{0};

inline void Note(size_t size) {
  if (!g_watching.load(std::memory_order_relaxed)) return;
  size_t seen = g_largest.load(std::memory_order_relaxed);
  while (size > seen && !g_largest.compare_exchange_weak(seen, size, std::memory_order_relaxed)) {
  }
}

}  // namespace allocation_watch

#ifdef MONTARO_ALLOCATION_HOOKS

extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*mallocHook)(const volatile void*, size_t),
                                                         void (*freeHook)(const volatile void*));

namespace allocation_watch {
inline void OnMalloc(const volatile void*, size_t size) { Note(size); }
inline void OnFree(const volatile void*) {}
// Hooks cannot be removed: one pair is installed for the process and switched on and off.
inline void Install() {
  static const bool installed = __sanitizer_install_malloc_and_free_hooks(OnMalloc, OnFree) != 0;
  (void)installed;
}
}  // namespace allocation_watch

#else

// The C library's own entry points, which its malloc, calloc and realloc are.
extern "C" void* __libc_malloc(size_t size) noexcept;
extern "C" void* __libc_calloc(size_t count, size_t size) noexcept;
extern "C" void* __libc_realloc(void* block, size_t size) noexcept;

extern "C" void* malloc(size_t size) noexcept {
  allocation_watch::Note(size);
  return __libc_malloc(size);
}
extern "C" void* calloc(size_t count, size_t size) noexcept {
  // A product that overflows is refused by the C library; it is noted as the largest there is.
  allocation_watch::Note(size != 0 && count > static_cast<size_t>(-1) / size ? static_cast<size_t>(-1) : count * size);
  return __libc_calloc(count, size);
}
extern "C" void* realloc(void* block, size_t size) noexcept {
  allocation_watch::Note(size);
  return __libc_realloc(block, size);
}
// The aligned allocations, through which the media libraries take their pictures' buffers.
extern "C" void* __libc_memalign(size_t alignment, size_t size) noexcept;
extern "C" int posix_memalign(void** block, size_t alignment, size_t size) noexcept {
  allocation_watch::Note(size);
  if (alignment < sizeof(void*) || (alignment & (alignment - 1)) != 0) return EINVAL;
  void* made = __libc_memalign(alignment, size);
  if (!made && size != 0) return ENOMEM;
  *block = made;
  return 0;
}
extern "C" void* aligned_alloc(size_t alignment, size_t size) noexcept {
  allocation_watch::Note(size);
  return __libc_memalign(alignment, size);
}
extern "C" void* memalign(size_t alignment, size_t size) noexcept {
  allocation_watch::Note(size);
  return __libc_memalign(alignment, size);
}

namespace allocation_watch {
inline void Install() {}
}  // namespace allocation_watch

#endif

namespace allocation_watch {

class LargestAllocation {
 public:
  LargestAllocation() {
    Install();
    g_largest = 0;
    g_watching = true;
  }
  ~LargestAllocation() { g_watching = false; }
  LargestAllocation(const LargestAllocation&) = delete;
  LargestAllocation& operator=(const LargestAllocation&) = delete;

  size_t Bytes() const { return g_largest.load(); }
};

}  // namespace allocation_watch
