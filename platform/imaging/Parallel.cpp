#include "platform/imaging/Parallel.h"

#include <algorithm>
#include <system_error>
#include <thread>
#include <vector>

namespace imaging {

int ParallelWorkers() {
  static const int workers = [] {
    const unsigned n = std::thread::hardware_concurrency();
    return int(std::clamp(n, 1u, 64u));
  }();
  return workers;
}

void ParallelRanges(int count, const std::function<void(int, int, int)>& fn) {
  if (count <= 0) return;
  const int parts = std::min(count, ParallelWorkers());
  if (parts <= 1) {
    fn(0, 0, count);
    return;
  }
  auto bound = [&](int i) { return int(int64_t(count) * i / parts); };
  std::vector<std::thread> threads;
  threads.reserve(size_t(parts - 1));
  int inline_from = parts;  // ranges from here on run on this thread
  for (int i = 1; i < parts; ++i) {
    try {
      threads.emplace_back([&fn, i, b = bound(i), e = bound(i + 1)] { fn(i, b, e); });
    } catch (const std::system_error&) {
      inline_from = i;
      break;
    }
  }
  fn(0, bound(0), bound(1));
  for (int i = inline_from; i < parts; ++i) fn(i, bound(i), bound(i + 1));
  for (std::thread& t : threads) t.join();
}

void ParallelRows(int count, const std::function<void(int, int)>& fn) {
  ParallelRanges(count, [&fn](int, int begin, int end) { fn(begin, end); });
}

}  // namespace imaging
