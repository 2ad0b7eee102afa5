// A point where a test holds a run that goes on in another thread (a production, a merge, a play),
// so that the run is still under way, at a known place, when the test acts on it: the run's thread
// passes the gate from a hook of the run, and waits there while the gate is shut. The test waits
// until the run is held (Held), acts (clicks Stop, pauses, looks at the page), and opens the gate
// or stops the run. A stopped run must not wait at the gate, since the stop waits for the run's
// thread: the run's `letGo` condition (the run's stop flag) opens the gate for it.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

namespace testkit {

class RunGate {
 public:
  explicit RunGate(bool shut = true) : shut_(shut) {}
  RunGate(const RunGate&) = delete;
  RunGate& operator=(const RunGate&) = delete;

  // On the run's thread: waits while the gate is shut and `letGo` (when given) does not hold;
  // `letGo` is looked at every millisecond, as a run's stop flag gives no signal.
  void Pass(const std::function<bool()>& letGo = nullptr) {
    std::unique_lock<std::mutex> hold(lock_);
    ++waiting_;
    while (shut_ && !(letGo && letGo())) changed_.wait_for(hold, std::chrono::milliseconds(1));
    --waiting_;
    ++passed_;
  }
  // Shuts the gate for the runs that come to it from now on.
  void Shut() {
    std::lock_guard<std::mutex> hold(lock_);
    shut_ = true;
  }
  // Lets every run through, those waiting and those to come.
  void Open() {
    std::lock_guard<std::mutex> hold(lock_);
    shut_ = false;
    changed_.notify_all();
  }
  // Whether a run waits at the gate now.
  bool Held() const {
    std::lock_guard<std::mutex> hold(lock_);
    return waiting_ > 0;
  }
  // How often a run has gone through.
  int Passed() const {
    std::lock_guard<std::mutex> hold(lock_);
    return passed_;
  }

 private:
  mutable std::mutex lock_;
  std::condition_variable changed_;
  bool shut_;
  int waiting_ = 0;
  int passed_ = 0;
};

}  // namespace testkit
