#include "platform/imaging/Parallel.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace imaging {

namespace {

// One run of ParallelRanges: its parts are taken in turn by whichever thread is free, the caller
// included, so the run completes even when no worker ever wakes (a worker that could not start,
// or a child process after fork, which has none).
struct Job {
  const std::function<void(int, int, int)>* fn = nullptr;
  int count = 0, parts = 0;
  std::atomic<int> next{0};  // the next part to take
  int attached = 0;          // workers holding the job, under the pool's lock

  std::mutex failureLock;
  std::exception_ptr failure;  // the first exception a part threw

  int Bound(int i) const { return int(int64_t(count) * i / parts); }
  // Takes and runs parts until none is left. A part that throws ends the taking of parts; its
  // exception is kept for the caller.
  void RunParts() {
    for (int i = next.fetch_add(1); i < parts; i = next.fetch_add(1)) {
      try {
        (*fn)(i, Bound(i), Bound(i + 1));
      } catch (...) {
        std::lock_guard<std::mutex> lock(failureLock);
        if (!failure) failure = std::current_exception();
        next.store(parts);
      }
    }
  }
};

thread_local bool t_insideJob = false;  // nested calls run on the calling thread

// Worker threads started once and kept for the life of the process. Never destroyed: workers
// wait on its lock until the process ends.
class Pool {
 public:
  explicit Pool(int workers) {
    for (int i = 0; i < workers; ++i) {
      try {
        std::thread(&Pool::Work, this).detach();
      } catch (const std::system_error&) {
        break;  // fewer workers; the callers take the parts left
      }
    }
  }

  void Run(int count, int parts, const std::function<void(int, int, int)>& fn) {
    std::lock_guard<std::mutex> one(m_submit);  // one run at a time shares the workers
    Job job;
    job.fn = &fn;
    job.count = count;
    job.parts = parts;
    {
      std::lock_guard<std::mutex> lock(m_lock);
      m_job = &job;
      ++m_generation;
    }
    m_wake.notify_all();
    t_insideJob = true;
    job.RunParts();
    t_insideJob = false;
    std::unique_lock<std::mutex> lock(m_lock);
    m_job = nullptr;  // no worker attaches from here on
    m_finished.wait(lock, [&] { return job.attached == 0; });
    lock.unlock();
    if (job.failure) std::rethrow_exception(job.failure);
  }

 private:
  void Work() {
    t_insideJob = true;
    uint64_t seen = 0;
    std::unique_lock<std::mutex> lock(m_lock);
    for (;;) {
      m_wake.wait(lock, [&] { return m_generation != seen; });
      seen = m_generation;
      Job* job = m_job;
      if (!job) continue;
      ++job->attached;
      lock.unlock();
      job->RunParts();
      lock.lock();
      if (--job->attached == 0) m_finished.notify_all();
    }
  }

  std::mutex m_submit, m_lock;
  std::condition_variable m_wake, m_finished;
  uint64_t m_generation = 0;
  Job* m_job = nullptr;
};

Pool& TheWorkers() {
  static Pool* pool = new Pool(ParallelWorkers() - 1);
  return *pool;
}

}  // namespace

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
  if (parts <= 1 || t_insideJob) {
    if (parts <= 1) {
      fn(0, 0, count);
      return;
    }
    // Inside another run: the same ranges, one after another on this thread.
    for (int i = 0; i < parts; ++i) fn(i, int(int64_t(count) * i / parts), int(int64_t(count) * (i + 1) / parts));
    return;
  }
  TheWorkers().Run(count, parts, fn);
}

void ParallelRows(int count, const std::function<void(int, int)>& fn) {
  ParallelRanges(count, [&fn](int, int begin, int end) { fn(begin, end); });
}

}  // namespace imaging
