// Inside of the multimedia module (not part of its public surface): the sound system's lifetime,
// the handle tables, the callback thread every device delivers its messages on, the sample
// scaling shared by playback and recording, and the mixer's volumes read by the devices.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/mm/MmSystem.h"

namespace mm {

// The sound system is started by the first user and stopped by the last. Acquire answers false
// when no audio driver can be started.
bool AcquireAudioSystem();
void ReleaseAudioSystem();
// Devices the sound system offers (0 when it cannot start).
UINT CountAudioDevices(bool capture);

// Handles are increasing numbers that are never reused, so a closed handle stays unknown.
template <class T>
class HandleTable {
 public:
  uintptr_t Insert(std::shared_ptr<T> object) {
    std::lock_guard<std::mutex> g(lock_);
    uintptr_t id = next_++;
    objects_[id] = std::move(object);
    return id;
  }
  std::shared_ptr<T> Find(uintptr_t id) {
    std::lock_guard<std::mutex> g(lock_);
    auto it = objects_.find(id);
    return it == objects_.end() ? nullptr : it->second;
  }
  std::shared_ptr<T> Remove(uintptr_t id) {
    std::lock_guard<std::mutex> g(lock_);
    auto it = objects_.find(id);
    if (it == objects_.end()) return nullptr;
    auto object = std::move(it->second);
    objects_.erase(it);
    return object;
  }

 private:
  std::mutex lock_;
  std::map<uintptr_t, std::shared_ptr<T>> objects_;
  uintptr_t next_ = 1;
};

// Checks the callback kind of an open; MMSYSERR_NOERROR when it can be served.
MMRESULT CheckCallbackFlags(DWORD flags);

// Delivers a device's messages to its client, in order, on a thread of its own. The thread keeps
// its queue alive by itself, so a device may be closed (and this object destroyed) from inside one
// of its own callbacks.
class CallbackThread {
 public:
  CallbackThread(HANDLE device, DWORD flags, DWORD_PTR callback, DWORD_PTR instance);
  ~CallbackThread();
  CallbackThread(const CallbackThread&) = delete;
  CallbackThread& operator=(const CallbackThread&) = delete;

  void Post(UINT msg, DWORD_PTR param1);
  // Delivers what is still queued, then ends the thread. Waits for it unless called on it.
  void Finish();

 private:
  struct Queue;
  std::shared_ptr<Queue> queue_;
  std::thread thread_;
};

// Validates a PCM format for a device: tag 1, 1 to 8 channels, 8/16/24/32 bits, a rate from
// 1 Hz to 384 kHz and a block align of channels x bits / 8.
MMRESULT CheckPcmFormat(const WAVEFORMATEX* format);

// Scales interleaved PCM samples in place. Gains are 16.16 fixed point, 65536 = unchanged; even
// channels take the left gain, odd channels the right. 8-bit samples are unsigned around 128.
void ScaleSamples(BYTE* data, size_t bytes, int bits, int channels, uint32_t leftGain, uint32_t rightGain);
// A 0..0xFFFF volume of a channel combined with a 0..65535 mixer volume as a 16.16 gain.
uint32_t CombineVolume(uint32_t deviceVolume, uint32_t mixerVolume);

// Checks an open's format, flags and device number and starts the sound system. On success with
// WAVE_FORMAT_QUERY the system is stopped again at once; otherwise it stays started for the device
// (ReleaseAudioSystem when the device closes).
MMRESULT StartSoundDevice(bool capture, UINT deviceId, const WAVEFORMATEX* format, DWORD flags);
// Opens SDL's capture device for a started waveIn device, paused, served by `pump`; 0 on failure.
typedef void (*SoundPump)(void* user, uint8_t* stream, int len);
uint32_t OpenCaptureDevice(UINT deviceId, const WAVEFORMATEX& format, SoundPump pump, void* user);

// SDL's sample format for a PCM width (24-bit travels as 32-bit) and the bytes of one frame in it.
uint16_t SdlSampleFormat(int bits);
int SdlFrameBytes(const WAVEFORMATEX& format);
// Fills a position record from a byte count; an unknown type becomes TIME_BYTES.
void FillTime(MMTIME* time, uint64_t bytes, const WAVEFORMATEX& format);
// Sets or clears WHDR_PREPARED; WAVERR_STILLPLAYING while the header is queued.
MMRESULT SetPrepared(WAVEHDR* header, bool prepared);
// Puts a prepared header that is not queued yet at the end of a device's queue.
MMRESULT EnqueueHeader(std::deque<WAVEHDR*>& queue, WAVEHDR* header);

// The checks of every header call of a device (handle, header, size), then fn(device) under the
// device's lock.
template <class Device, class Fn>
MMRESULT OnHeader(const std::shared_ptr<Device>& d, LPWAVEHDR header, UINT size, Fn fn) {
  if (!d) return MMSYSERR_INVALHANDLE;
  if (!header || size < sizeof(WAVEHDR)) return MMSYSERR_INVALPARAM;
  std::lock_guard<std::mutex> g(d->lock);
  if (d->closed) return MMSYSERR_INVALHANDLE;
  return fn(*d);
}

// A device's position: the bytes it has moved so far, in the kind the caller asks for.
template <class Device>
MMRESULT GetDevicePosition(const std::shared_ptr<Device>& d, LPMMTIME time, UINT size) {
  if (!d) return MMSYSERR_INVALHANDLE;
  if (!time || size < sizeof(MMTIME)) return MMSYSERR_INVALPARAM;
  uint64_t bytes;
  {
    std::lock_guard<std::mutex> g(d->lock);
    bytes = d->bytesMoved;
  }
  FillTime(time, bytes, d->format);
  return MMSYSERR_NOERROR;
}

// The mixer's values that the devices apply (0..65535).
uint32_t MasterVolume();
uint32_t RecordingVolume();

}  // namespace mm
