// Heap accounting for benchmarks: linking HeapCounter.cpp into a benchmark replaces the global
// operator new and delete, so that every allocation of the process is counted.
#pragma once

#include <cstddef>

namespace heapcounter {

// Bytes allocated and not yet freed.
size_t Current();
// The largest value Current() reached since the last ResetPeak().
size_t Peak();
// Starts a new peak at the current amount.
void ResetPeak();

}  // namespace heapcounter
