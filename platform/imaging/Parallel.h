// Splits a run of rows over the machine's cores.
#pragma once

#include <functional>

namespace imaging {

// The number of threads ParallelRows uses at most: one per core.
int ParallelWorkers();

// Calls fn(begin, end) for consecutive ranges covering [0, count), at most one per core, and
// returns once every range is done. The ranges must be independent of each other. They run on
// worker threads started once for the process and on the calling thread, which takes ranges too,
// so everything runs on the caller when no worker could start. Calls from two threads take the
// workers in turn; a call from inside a range runs its ranges one after another on its thread.
void ParallelRows(int count, const std::function<void(int begin, int end)>& fn);
// The same, telling each call which range (0 .. ParallelWorkers() - 1) it has, for scratch memory
// of its own.
void ParallelRanges(int count, const std::function<void(int range, int begin, int end)>& fn);

}  // namespace imaging
