/*
 * The operators replaced here all go through one pair of functions that keep the requested size in
 * front of the block, so that a free can subtract the same amount without being told it. Two
 * atomics, shared by all threads, hold the running total and its peak.
 */
#include "bench/support/HeapCounter.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<size_t> g_current{0};
std::atomic<size_t> g_peak{0};

// Each block carries its size in a 16-byte prefix, which keeps the caller's block 16-byte aligned.
void* CountedAlloc(size_t size) {
  void* p = std::malloc(size + 16);
  if (!p) throw std::bad_alloc();
  *static_cast<size_t*>(p) = size;
  size_t now = g_current.fetch_add(size) + size;
  size_t peak = g_peak.load();
  // A failed exchange reloads peak, so the loop ends once this total is stored or another thread
  // has stored one at least as large.
  while (now > peak && !g_peak.compare_exchange_weak(peak, now)) {
  }
  return static_cast<char*>(p) + 16;
}

void CountedFree(void* p) {
  if (!p) return;
  void* base = static_cast<char*>(p) - 16;
  g_current.fetch_sub(*static_cast<size_t*>(base));
  std::free(base);
}

}  // namespace

namespace heapcounter {

size_t Current() { return g_current.load(); }
size_t Peak() { return g_peak.load(); }
void ResetPeak() { g_peak.store(g_current.load()); }

}  // namespace heapcounter

void* operator new(size_t size) { return CountedAlloc(size); }
void* operator new[](size_t size) { return CountedAlloc(size); }
void operator delete(void* p) noexcept { CountedFree(p); }
void operator delete[](void* p) noexcept { CountedFree(p); }
void operator delete(void* p, size_t) noexcept { CountedFree(p); }
void operator delete[](void* p, size_t) noexcept { CountedFree(p); }
