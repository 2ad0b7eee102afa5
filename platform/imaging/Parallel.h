// Splits a run of rows over the machine's cores.
#pragma once

#include <functional>

namespace imaging {

// The number of threads ParallelRows uses at most: one per core.
int ParallelWorkers();

// Calls fn(begin, end) for consecutive ranges covering [0, count), one range per thread (the
// calling thread takes the first), and returns once every range is done. The ranges must be
// independent of each other. Runs everything on the calling thread when a thread cannot start.
void ParallelRows(int count, const std::function<void(int begin, int end)>& fn);
// The same, telling each call which range (0 .. ParallelWorkers() - 1) it has, for scratch memory
// of its own.
void ParallelRanges(int count, const std::function<void(int range, int begin, int end)>& fn);

}  // namespace imaging
