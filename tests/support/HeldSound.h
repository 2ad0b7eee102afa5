// The sound device held by a test. Every block of samples the sound system takes from a waveOut
// device passes the output monitor (platform/mm/MmHooks.h): there it is counted and its first
// channel kept, and the sound system's thread then waits until the test lets the device take more.
// So the device takes what the test lets it take, and what it has taken stands still while the
// test looks, however fast or slow the machine runs (SDL's dummy device otherwise takes its sound
// in real time). A play whose clock follows the sound its device has taken then moves only as the
// test lets the sound go on.
//
// The device waits with the sound system's lock taken: meanwhile no waveOut device opens or closes
// (a play that stops closes its device). The test lets the device go (LetGo, or the end of the
// HeldSound) before such a step; a play that ends by itself closes its device once its sound
// reaches the end, so the device is never held from `freeFromMs` of sound on. One HeldSound at a
// time: what it counts is the process's, so that a call of the monitor under way when it ends
// finds it still there.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <limits>
#include <mutex>
#include <vector>

#include "platform/mm/MmHooks.h"
#include "tests/support/SoundChecks.h"

namespace testkit {

class HeldSound {
 public:
  // Watches a device of `channels` 16-bit channels at `rate` frames per second. The device is held
  // after its first block (the play's start) until the test lets it take more.
  HeldSound(int rate, int channels, double freeFromMs = std::numeric_limits<double>::infinity()) {
    Watch& w = Shared();
    {
      std::lock_guard<std::mutex> lock(w.lock);
      w.Reset(rate, channels, freeFromMs);
    }
    mmSetOutputMonitor(&HeldSound::Monitor, nullptr);
  }
  ~HeldSound() {
    LetGo();
    mmSetOutputMonitor(nullptr, nullptr);
  }
  HeldSound(const HeldSound&) = delete;
  HeldSound& operator=(const HeldSound&) = delete;

  // Lets the device take blocks until it has taken `ms` of sound in all (it stops after the block
  // that reaches it) and waits until it has; false when it had not within `limitMs` (a bound
  // against hangs: a device that takes nothing, paused or with nothing queued).
  bool TakeUntil(double ms, int limitMs = 120000) {
    Watch& w = Shared();
    std::unique_lock<std::mutex> lock(w.lock);
    w.targetMs = ms;
    w.changed.notify_all();
    return w.changed.wait_for(lock, std::chrono::milliseconds(limitMs), [&] { return w.TakenMs() >= ms; });
  }
  // The device takes at its own pace from now on, and is never held again.
  void LetGo() {
    Watch& w = Shared();
    std::lock_guard<std::mutex> lock(w.lock);
    w.free = true;
    w.changed.notify_all();
  }
  // The sound the device has taken, in ms.
  double TakenMs() const {
    Watch& w = Shared();
    std::lock_guard<std::mutex> lock(w.lock);
    return w.TakenMs();
  }
  // The first channel of everything the device has taken.
  std::vector<int16_t> FirstChannel() const {
    Watch& w = Shared();
    std::lock_guard<std::mutex> lock(w.lock);
    return w.left;
  }

 private:
  struct Watch {
    void Reset(int newRate, int newChannels, double newFreeFromMs) {
      rate = newRate;
      channels = newChannels;
      freeFromMs = newFreeFromMs;
      frames = 0;
      left.clear();
      targetMs = 0;
      free = false;
    }
    double TakenMs() const { return static_cast<double>(frames) * 1000.0 / rate; }

    std::mutex lock;
    std::condition_variable changed;
    int rate = 44100;
    int channels = 2;
    double freeFromMs = std::numeric_limits<double>::infinity();
    uint64_t frames = 0;
    std::vector<int16_t> left;
    double targetMs = 0;
    bool free = true;
  };
  // Made once and kept to the process's end: the sound system's thread may still be in a call of
  // the monitor when a HeldSound ends.
  static Watch& Shared() {
    static Watch* watch = new Watch;
    return *watch;
  }

  // On the sound system's thread, for every block a device takes.
  static void Monitor(HWAVEOUT, const BYTE* samples, DWORD bytes, void*) {
    Watch& w = Shared();
    std::unique_lock<std::mutex> lock(w.lock);
    const std::vector<int16_t> left = soundcheck::FirstChannel(samples, bytes, w.channels);
    w.left.insert(w.left.end(), left.begin(), left.end());
    w.frames += left.size();
    w.changed.notify_all();
    w.changed.wait(lock, [&w] {
      const double taken = w.TakenMs();
      return w.free || taken < w.targetMs || taken >= w.freeFromMs;
    });
  }
};

}  // namespace testkit
