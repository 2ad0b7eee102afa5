// Pieces the benches share: a scratch folder of the bench process, the folder of the bench
// program, and rounds that time a job against its baseline in alternate order.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace benchrun {

// "/tmp/montaro-<name>-<process id>", created, and removed with all it holds when the object goes.
class ScratchFolder {
 public:
  explicit ScratchFolder(const std::string& name) : path_("/tmp/montaro-" + name + "-" + std::to_string(getpid())) {
    std::error_code ignored;
    std::filesystem::create_directories(path_, ignored);
  }
  ~ScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

// The folder holding the running bench program (empty when it cannot be read).
inline std::string ProgramFolder() {
  char exe[4096] = {0};
  const ssize_t n = readlink("/proc/self/exe", exe, sizeof(exe) - 1);
  const std::string path(exe, n > 0 ? static_cast<size_t>(n) : 0);
  return path.substr(0, path.find_last_of('/'));
}

// Rounds of a job against its baseline, each timed on the steady clock: the baseline runs first
// in the even rounds, the job first in the odd ones, so that neither always finds the machine
// warmed by the other. Each round's ratio is baseline time / job time (above 1: the job is faster).
class PairedRounds {
 public:
  enum Outcome { kDone, kBaselineFailed, kJobFailed };

  // Runs one round of `baseline` and `job` (callables returning true when they did their work);
  // a failed round adds nothing. The baseline's failure is reported when both failed.
  template <class Baseline, class Job>
  Outcome Run(Baseline&& baseline, Job&& job) {
    double b = 0, j = 0;
    bool okBaseline, okJob;
    if (rounds_++ % 2 == 0) {
      okBaseline = Timed(baseline, &b);
      okJob = Timed(job, &j);
    } else {
      okJob = Timed(job, &j);
      okBaseline = Timed(baseline, &b);
    }
    if (!okBaseline) return kBaselineFailed;
    if (!okJob) return kJobFailed;
    baselineSeconds_ += b;
    jobSeconds_ += j;
    ratios_.push_back(b / j);
    return kDone;
  }

  // The rounds that were done, the times summed over them, and the median of their ratios.
  size_t Done() const { return ratios_.size(); }
  double BaselineSeconds() const { return baselineSeconds_; }
  double JobSeconds() const { return jobSeconds_; }
  double MedianRatio() const {
    if (ratios_.empty()) return 0;
    std::vector<double> sorted = ratios_;
    std::sort(sorted.begin(), sorted.end());
    return sorted[sorted.size() / 2];
  }

 private:
  template <class F>
  static bool Timed(F& f, double* seconds) {
    const auto t0 = std::chrono::steady_clock::now();
    const bool ok = f();
    *seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    return ok;
  }

  int rounds_ = 0;
  double baselineSeconds_ = 0, jobSeconds_ = 0;
  std::vector<double> ratios_;
};

}  // namespace benchrun
