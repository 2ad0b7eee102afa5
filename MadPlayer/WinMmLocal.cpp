/*
 * Imitates a waveOut device by letting the playing time of each buffer pass on a thread, without
 * reading the samples. The handle is a pointer to a Device, which waveOutOpen creates and
 * waveOutClose deletes. waveOutWrite appends the caller's header to the queue; the thread takes
 * headers from the front, waits and reports each through the callback. Pause, restart, reset and
 * close set flags under the device's lock and wake the thread. Headers are not copied, so they
 * must stay valid until handed back.
 */
#include "MadPlayer/WinMmLocal.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <thread>

namespace winmm_local {

namespace {

using Clock = std::chrono::steady_clock;

// `lock` guards the queue and the flags. The format, callback and instance are set before the
// thread starts and do not change afterwards.
struct Device {
  std::mutex lock;
  std::condition_variable changed;
  WAVEFORMATEX format{};
  LPWAVECALLBACK callback = nullptr;
  DWORD_PTR instance = 0;
  std::deque<WAVEHDR*> queue;
  bool paused = false;
  bool closing = false;
  bool resetting = false;
  std::thread player;

  // Hands each queued buffer back once its playing time has passed.
  void Play() {
    std::unique_lock<std::mutex> guard(lock);
    while (true) {
      // An idle or paused device sleeps here; closing wakes it in either state.
      changed.wait(guard, [this] { return closing || (!paused && !queue.empty()); });
      if (closing && queue.empty()) return;
      WAVEHDR* header = queue.front();
      // 384000 bytes at 384000 bytes per second last one second. A byte rate of zero gives no
      // playing time, and the buffer is handed back at once.
      const double seconds = format.nAvgBytesPerSec != 0
                                 ? static_cast<double>(header->dwBufferLength) / format.nAvgBytesPerSec
                                 : 0.0;
      auto left = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
      while (left > Clock::duration::zero() && !closing && !resetting) {
        if (paused) {
          // Time spent in this wait is not subtracted from `left`.
          changed.wait(guard, [this] { return !paused || closing || resetting; });
          continue;
        }
        const auto start = Clock::now();
        changed.wait_for(guard, left, [this] { return paused || closing || resetting; });
        // Only the time really waited is subtracted: a one-second buffer paused after 0.4 s has
        // 0.6 s left when it resumes.
        left -= Clock::now() - start;
      }
      // The header stays in the queue while it plays, so waveOutClose sees the device as busy
      // until this point.
      queue.pop_front();
      // The reset ends with the last buffer, so one written later gets its full playing time.
      if (queue.empty()) resetting = false;
      // The flags change before the callback runs, so whoever it wakes can unprepare the header at
      // once.
      header->dwFlags = (header->dwFlags & ~WHDR_INQUEUE) | WHDR_DONE;
      LPWAVECALLBACK notify = callback;
      const DWORD_PTR user = instance;
      // The callback runs without the lock; it is not recursive, and a callback that wrote another
      // buffer would otherwise block itself.
      guard.unlock();
      if (notify != nullptr) notify(reinterpret_cast<HWAVEOUT>(this), WOM_DONE, user, reinterpret_cast<DWORD_PTR>(header), 0);
      guard.lock();
      // Wakes waveOutReset, which waits for the queue to become empty.
      changed.notify_all();
    }
  }
};

// The count spans all devices, so it has a lock of its own.
std::mutex g_countLock;
unsigned long long g_bytesWritten = 0;

Device* FromHandle(HWAVEOUT device) { return reinterpret_cast<Device*>(device); }

}  // namespace

unsigned long long BytesWritten() {
  std::lock_guard<std::mutex> guard(g_countLock);
  return g_bytesWritten;
}

MMRESULT waveOutOpen(LPHWAVEOUT out, UINT, const WAVEFORMATEX* format, DWORD_PTR callback, DWORD_PTR instance,
                     DWORD flags) {
  if (out == nullptr || format == nullptr) return MMSYSERR_INVALPARAM;
  if (format->wFormatTag != WAVE_FORMAT_PCM || format->nChannels == 0 || format->nSamplesPerSec == 0 ||
      (format->wBitsPerSample != 8 && format->wBitsPerSample != 16 && format->wBitsPerSample != 24 &&
       format->wBitsPerSample != 32))
    return WAVERR_BADFORMAT;
  auto* device = new Device;
  device->format = *format;
  // Other callback kinds leave the pointer null; buffers are then marked done without a
  // notification.
  if ((flags & 0x00070000u) == CALLBACK_FUNCTION) device->callback = reinterpret_cast<LPWAVECALLBACK>(callback);
  device->instance = instance;
  // Started last, when the fields it reads are in place.
  device->player = std::thread([device] { device->Play(); });
  *out = reinterpret_cast<HWAVEOUT>(device);
  return MMSYSERR_NOERROR;
}

// Refuses while a buffer is queued, so the caller first waits for its buffers or resets the
// device.
MMRESULT waveOutClose(HWAVEOUT handle) {
  Device* device = FromHandle(handle);
  if (device == nullptr) return MMSYSERR_INVALHANDLE;
  {
    std::lock_guard<std::mutex> guard(device->lock);
    if (!device->queue.empty()) return WAVERR_STILLPLAYING;
    device->closing = true;
  }
  device->changed.notify_all();
  // The lock is released by now, as the thread needs it to see `closing`. The join also lets a
  // callback still running finish before the device is deleted.
  device->player.join();
  delete device;
  return MMSYSERR_NOERROR;
}

MMRESULT waveOutPrepareHeader(HWAVEOUT handle, LPWAVEHDR header, UINT) {
  if (FromHandle(handle) == nullptr) return MMSYSERR_INVALHANDLE;
  if (header == nullptr) return MMSYSERR_INVALPARAM;
  header->dwFlags |= WHDR_PREPARED;
  return MMSYSERR_NOERROR;
}

MMRESULT waveOutUnprepareHeader(HWAVEOUT handle, LPWAVEHDR header, UINT) {
  Device* device = FromHandle(handle);
  if (device == nullptr) return MMSYSERR_INVALHANDLE;
  if (header == nullptr) return MMSYSERR_INVALPARAM;
  std::lock_guard<std::mutex> guard(device->lock);
  // The header still belongs to the device until the thread has cleared this flag.
  if (header->dwFlags & WHDR_INQUEUE) return WAVERR_STILLPLAYING;
  header->dwFlags &= ~WHDR_PREPARED;
  return MMSYSERR_NOERROR;
}

MMRESULT waveOutWrite(HWAVEOUT handle, LPWAVEHDR header, UINT) {
  Device* device = FromHandle(handle);
  if (device == nullptr) return MMSYSERR_INVALHANDLE;
  if (header == nullptr) return MMSYSERR_INVALPARAM;
  if (!(header->dwFlags & WHDR_PREPARED)) return WAVERR_UNPREPARED;
  {
    std::lock_guard<std::mutex> guard(device->lock);
    header->dwFlags = (header->dwFlags & ~WHDR_DONE) | WHDR_INQUEUE;
    device->queue.push_back(header);
  }
  {
    // Taken after the device's lock has been released, so the two locks are never held together.
    std::lock_guard<std::mutex> guard(g_countLock);
    g_bytesWritten += header->dwBufferLength;
  }
  device->changed.notify_all();
  return MMSYSERR_NOERROR;
}

MMRESULT waveOutPause(HWAVEOUT handle) {
  Device* device = FromHandle(handle);
  if (device == nullptr) return MMSYSERR_INVALHANDLE;
  {
    std::lock_guard<std::mutex> guard(device->lock);
    // The buffer being played keeps its remaining time, and new writes are still accepted into the
    // queue.
    device->paused = true;
  }
  device->changed.notify_all();
  return MMSYSERR_NOERROR;
}

MMRESULT waveOutRestart(HWAVEOUT handle) {
  Device* device = FromHandle(handle);
  if (device == nullptr) return MMSYSERR_INVALHANDLE;
  {
    std::lock_guard<std::mutex> guard(device->lock);
    device->paused = false;
  }
  device->changed.notify_all();
  return MMSYSERR_NOERROR;
}

// Hands back all queued buffers, each with its callback, and returns once the queue is empty.
MMRESULT waveOutReset(HWAVEOUT handle) {
  Device* device = FromHandle(handle);
  if (device == nullptr) return MMSYSERR_INVALHANDLE;
  std::unique_lock<std::mutex> guard(device->lock);
  if (!device->queue.empty()) device->resetting = true;
  // Needed for the buffers behind the first: a paused device would not start on them, and the wait
  // below would not end.
  device->paused = false;
  device->changed.notify_all();
  device->changed.wait(guard, [device] { return device->queue.empty(); });
  device->resetting = false;
  return MMSYSERR_NOERROR;
}

// Codes without a case give "unknown error" and still count as success. The text is cut to `size`
// and always terminated.
MMRESULT waveOutGetErrorText(MMRESULT error, LPSTR text, UINT size) {
  if (text == nullptr || size == 0) return MMSYSERR_INVALPARAM;
  const char* message = "unknown error";
  switch (error) {
    case MMSYSERR_NOERROR:
      message = "no error";
      break;
    case MMSYSERR_INVALHANDLE:
      message = "invalid device handle";
      break;
    case MMSYSERR_NOMEM:
      message = "out of memory";
      break;
    case MMSYSERR_INVALPARAM:
      message = "invalid parameter";
      break;
    case WAVERR_BADFORMAT:
      message = "unsupported wave format";
      break;
    case WAVERR_STILLPLAYING:
      message = "still playing";
      break;
    case WAVERR_UNPREPARED:
      message = "header not prepared";
      break;
  }
  std::snprintf(text, size, "%s", message);
  return MMSYSERR_NOERROR;
}

}  // namespace winmm_local
