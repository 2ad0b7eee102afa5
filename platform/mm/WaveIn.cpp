// waveIn over SDL2 capture. SDL's capture thread fills the queued headers (after the mixer's
// recording volume) and hands full ones to the device's callback thread as WIM_DATA.
#include <SDL2/SDL.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/mm/MmDevice.h"

namespace {

// Records PCM into the client's buffers. Capture runs from waveInOpen on, but Push drops the
// samples until waveInStart sets started; after that it fills the oldest header first, and
// CompleteHead returns finished ones through the callback thread. The device lock guards queue,
// started and bytesMoved between SDL's thread and the API calls. waveInClose refuses while headers
// are queued, so a client with buffers left calls waveInReset first.
struct WaveDevice {
  std::mutex lock;
  bool closed = false;
  HWAVEIN handle = nullptr;
  WAVEFORMATEX format{};
  uint32_t sdl = 0;  // SDL device id
  int sdlFrameBytes = 0;
  std::deque<WAVEHDR*> queue;  // buffers waiting to be filled, oldest first
  bool started = false;
  uint64_t bytesMoved = 0;  // bytes played or recorded since the open or the last reset
  std::vector<BYTE> scratch;
  std::unique_ptr<mm::CallbackThread> callbacks;
};

mm::HandleTable<WaveDevice> g_devices;

std::shared_ptr<WaveDevice> Find(HWAVEIN h) { return g_devices.Find(reinterpret_cast<uintptr_t>(h)); }

// Needs the device lock held and a queue that is not empty. The flags change before the post, so a
// client handling WIM_DATA finds the header out of the queue and can add it again.
void CompleteHead(WaveDevice& d) {
  WAVEHDR* h = d.queue.front();
  d.queue.pop_front();
  h->dwFlags = (h->dwFlags & ~WHDR_INQUEUE) | WHDR_DONE;
  d.callbacks->Post(WIM_DATA, reinterpret_cast<DWORD_PTR>(h));
}

void Push(void* user, uint8_t* stream, int len) {
  auto* d = static_cast<WaveDevice*>(user);
  const int bits = d->format.wBitsPerSample;
  const size_t frames = static_cast<size_t>(len) / static_cast<size_t>(d->sdlFrameBytes);
  // Sizes differ for 24-bit: in stereo an SDL frame has 8 bytes and a client frame 6, so 4096
  // captured bytes become 3072.
  const size_t bytes = frames * d->format.nBlockAlign;
  if (d->scratch.size() < bytes) d->scratch.resize(bytes);
  BYTE* in = d->scratch.data();
  if (bits == 24) {  // captured as 32-bit: keep the top three bytes
    // On a little-endian machine offset 1 skips the lowest byte: 0x12345678 is kept as 0x123456.
    for (size_t i = 0; i < frames * d->format.nChannels; ++i) std::memcpy(in + i * 3, stream + i * 4 + 1, 3);
  } else {
    std::memcpy(in, stream, bytes);
  }
  const uint32_t gain = mm::CombineVolume(0xFFFF, mm::RecordingVolume());
  mm::ScaleSamples(in, bytes, bits, d->format.nChannels, gain, gain);

  std::lock_guard<std::mutex> g(d->lock);
  if (!d->started) return;
  size_t used = 0;
  while (used < bytes && !d->queue.empty()) {
    WAVEHDR* h = d->queue.front();
    // The min keeps the unsigned subtraction from wrapping. A header without data has room 0 and
    // is completed below, so each turn either uses up input or shortens the queue.
    const DWORD room = h->lpData ? h->dwBufferLength - std::min(h->dwBytesRecorded, h->dwBufferLength) : 0;
    const size_t n = std::min<size_t>(room, bytes - used);
    if (n > 0) {
      std::memcpy(h->lpData + h->dwBytesRecorded, in + used, n);
      h->dwBytesRecorded += static_cast<DWORD>(n);
      used += n;
      d->bytesMoved += n;
    }
    // With 100 bytes of room and 300 arriving, this header completes and the next one takes 200.
    // Samples left when the queue runs empty are dropped and not counted.
    if (h->dwBytesRecorded >= h->dwBufferLength || !h->lpData) CompleteHead(*d);
  }
}

}  // namespace

UINT waveInGetNumDevs() { return mm::CountAudioDevices(true); }

MMRESULT waveInOpen(LPHWAVEIN out, UINT deviceId, LPCWAVEFORMATEX format, DWORD_PTR callback, DWORD_PTR instance,
                    DWORD flags) {
  if (!(flags & WAVE_FORMAT_QUERY) && !out) return MMSYSERR_INVALPARAM;
  if (MMRESULT r = mm::StartSoundDevice(true, deviceId, format, flags)) return r;
  if (flags & WAVE_FORMAT_QUERY) return MMSYSERR_NOERROR;
  auto d = std::make_shared<WaveDevice>();
  d->format = *format;
  d->format.cbSize = 0;
  d->sdlFrameBytes = mm::SdlFrameBytes(*format);
  // SDL gets a raw pointer; the table's reference keeps the device alive until waveInClose.
  d->sdl = mm::OpenCaptureDevice(deviceId, *format, Push, d.get());
  if (d->sdl == 0) {
    mm::ReleaseAudioSystem();
    return MMSYSERR_NODRIVER;
  }
  const uintptr_t id = g_devices.Insert(d);
  d->handle = reinterpret_cast<HWAVEIN>(id);
  d->callbacks = std::make_unique<mm::CallbackThread>(d->handle, flags, callback, instance);
  *out = d->handle;
  d->callbacks->Post(WIM_OPEN, 0);
  // Unpaused last, so handle and callbacks are set before Push can need them.
  SDL_PauseAudioDevice(d->sdl, 0);
  return MMSYSERR_NOERROR;
}

MMRESULT waveInClose(HWAVEIN h) {
  auto d = Find(h);
  if (!d) return MMSYSERR_INVALHANDLE;
  {
    // Checked and closed under the device's lock, so no buffer can slip in between.
    std::lock_guard<std::mutex> g(d->lock);
    if (d->closed) return MMSYSERR_INVALHANDLE;
    if (!d->queue.empty()) return WAVERR_STILLPLAYING;
    d->closed = true;
    g_devices.Remove(reinterpret_cast<uintptr_t>(h));
  }
  // Done outside the lock: SDL waits here for a running Push, which may itself be waiting for that
  // lock.
  SDL_CloseAudioDevice(d->sdl);
  d->callbacks->Post(WIM_CLOSE, 0);
  d->callbacks->Finish();
  mm::ReleaseAudioSystem();
  return MMSYSERR_NOERROR;
}

MMRESULT waveInPrepareHeader(HWAVEIN h, LPWAVEHDR header, UINT size) {
  return mm::OnHeader(Find(h), header, size, [&](WaveDevice&) { return mm::SetPrepared(header, true); });
}

MMRESULT waveInUnprepareHeader(HWAVEIN h, LPWAVEHDR header, UINT size) {
  return mm::OnHeader(Find(h), header, size, [&](WaveDevice&) { return mm::SetPrepared(header, false); });
}

MMRESULT waveInAddBuffer(HWAVEIN h, LPWAVEHDR header, UINT size) {
  return mm::OnHeader(Find(h), header, size, [&](WaveDevice& d) {
    const MMRESULT r = mm::EnqueueHeader(d.queue, header);
    // Only on success, since a refused header may be queued already and partly filled.
    if (r == MMSYSERR_NOERROR) header->dwBytesRecorded = 0;
    return r;
  });
}

MMRESULT waveInStart(HWAVEIN h) {
  auto d = Find(h);
  if (!d) return MMSYSERR_INVALHANDLE;
  std::lock_guard<std::mutex> g(d->lock);
  d->started = true;
  return MMSYSERR_NOERROR;
}

MMRESULT waveInStop(HWAVEIN h) {
  auto d = Find(h);
  if (!d) return MMSYSERR_INVALHANDLE;
  std::lock_guard<std::mutex> g(d->lock);
  d->started = false;
  // Only the head can be partly filled, because Push moves on once it is full.
  if (!d->queue.empty() && d->queue.front()->dwBytesRecorded > 0) CompleteHead(*d);
  return MMSYSERR_NOERROR;
}

MMRESULT waveInReset(HWAVEIN h) {
  auto d = Find(h);
  if (!d) return MMSYSERR_INVALHANDLE;
  std::lock_guard<std::mutex> g(d->lock);
  d->started = false;
  while (!d->queue.empty()) CompleteHead(*d);
  d->bytesMoved = 0;
  return MMSYSERR_NOERROR;
}

MMRESULT waveInGetPosition(HWAVEIN h, LPMMTIME time, UINT size) { return mm::GetDevicePosition(Find(h), time, size); }
