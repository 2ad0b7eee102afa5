// waveOut over SDL2 audio. SDL's audio thread pulls bytes from the queued headers (after volume)
// and hands finished headers to the device's callback thread; the client never runs on SDL's
// thread.
#include <SDL2/SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/mm/MmDevice.h"
#include "platform/mm/MmHooks.h"

namespace {

std::atomic<MmOutputMonitor> g_monitor{nullptr};
std::atomic<void*> g_monitorUser{nullptr};

struct WaveDevice {
  std::mutex lock;
  HWAVEOUT handle = nullptr;
  WAVEFORMATEX format{};
  uint32_t sdl = 0;  // SDL device id
  int sdlFrameBytes = 0;           // bytes of one frame in SDL's format
  std::deque<WAVEHDR*> queue;      // written headers, oldest first
  DWORD headOffset = 0;            // bytes of the oldest header already played
  bool paused = false;
  uint64_t bytesPlayed = 0;
  std::atomic<DWORD> volume{0xFFFFFFFFu};
  std::vector<BYTE> scratch;       // one turn of samples in the client's format
  std::unique_ptr<mm::CallbackThread> callbacks;
};

mm::HandleTable<WaveDevice> g_devices;

std::shared_ptr<WaveDevice> Find(HWAVEOUT h) { return g_devices.Find(reinterpret_cast<uintptr_t>(h)); }

// Moves finished headers to the callback thread. Called with the device lock held.
void CompleteHead(WaveDevice& d) {
  WAVEHDR* h = d.queue.front();
  d.queue.pop_front();
  d.headOffset = 0;
  h->dwFlags = (h->dwFlags & ~WHDR_INQUEUE) | WHDR_DONE;
  d.callbacks->Post(WOM_DONE, reinterpret_cast<DWORD_PTR>(h));
}

// Fills one turn of SDL's stream.
void Pull(void* user, uint8_t* stream, int len) {
  auto* d = static_cast<WaveDevice*>(user);
  const int bits = d->format.wBitsPerSample;
  const size_t block = d->format.nBlockAlign;
  const size_t frames = static_cast<size_t>(len) / static_cast<size_t>(d->sdlFrameBytes);
  const size_t want = frames * block;
  if (d->scratch.size() < want) d->scratch.resize(want);
  BYTE* out = d->scratch.data();
  std::memset(out, bits == 8 ? 0x80 : 0, want);
  size_t filled = 0;
  {
    std::lock_guard<std::mutex> g(d->lock);
    while (!d->paused && !d->queue.empty()) {
      WAVEHDR* h = d->queue.front();
      const DWORD length = h->lpData ? h->dwBufferLength : 0;
      if (d->headOffset >= length) {
        CompleteHead(*d);
        continue;
      }
      if (filled >= want) break;
      size_t n = std::min<size_t>(length - d->headOffset, want - filled);
      std::memcpy(out + filled, h->lpData + d->headOffset, n);
      filled += n;
      d->headOffset += static_cast<DWORD>(n);
      d->bytesPlayed += n;
    }
  }
  const DWORD vol = d->volume.load();
  const uint32_t master = mm::MasterVolume();
  mm::ScaleSamples(out, want, bits, d->format.nChannels, mm::CombineVolume(vol & 0xFFFF, master),
                   mm::CombineVolume(vol >> 16, master));
  if (MmOutputMonitor monitor = g_monitor.load()) {
    if (filled > 0) monitor(d->handle, out, static_cast<DWORD>(filled), g_monitorUser.load());
  }
  if (bits == 24) {  // SDL has no 24-bit format: widen to 32
    const size_t samples = want / 3;
    for (size_t i = 0; i < samples; ++i) {
      const BYTE* s = out + i * 3;
      const uint32_t v = (static_cast<uint32_t>(s[0]) << 8) | (static_cast<uint32_t>(s[1]) << 16) |
                         (static_cast<uint32_t>(s[2]) << 24);
      std::memcpy(stream + i * 4, &v, 4);
    }
  } else {
    std::memcpy(stream, out, want);
  }
}


}  // namespace

void mmSetOutputMonitor(MmOutputMonitor monitor, void* user) {
  g_monitorUser.store(user);
  g_monitor.store(monitor);
}

UINT waveOutGetNumDevs() { return mm::CountAudioDevices(false); }

MMRESULT waveOutOpen(LPHWAVEOUT out, UINT deviceId, LPCWAVEFORMATEX format, DWORD_PTR callback, DWORD_PTR instance,
                     DWORD flags) {
  if (!(flags & WAVE_FORMAT_QUERY) && !out) return MMSYSERR_INVALPARAM;
  auto d = std::make_shared<WaveDevice>();
  uint32_t sdl = 0;
  if (MMRESULT r = mm::OpenSoundDevice(false, deviceId, format, flags, Pull, d.get(), &sdl)) return r;
  if (sdl == 0) return MMSYSERR_NOERROR;  // a format query
  d->sdl = sdl;
  d->format = *format;
  d->format.cbSize = 0;
  d->sdlFrameBytes = mm::SdlFrameBytes(*format);
  const uintptr_t id = g_devices.Insert(d);
  d->handle = reinterpret_cast<HWAVEOUT>(id);
  d->callbacks = std::make_unique<mm::CallbackThread>(d->handle, flags, callback, instance);
  *out = d->handle;
  d->callbacks->Post(WOM_OPEN, 0);
  SDL_PauseAudioDevice(d->sdl, 0);
  return MMSYSERR_NOERROR;
}

MMRESULT waveOutClose(HWAVEOUT h) {
  auto d = Find(h);
  if (!d) return MMSYSERR_INVALHANDLE;
  {
    std::lock_guard<std::mutex> g(d->lock);
    if (!d->queue.empty()) return WAVERR_STILLPLAYING;
  }
  if (!g_devices.Remove(reinterpret_cast<uintptr_t>(h))) return MMSYSERR_INVALHANDLE;
  SDL_CloseAudioDevice(d->sdl);  // SDL's thread has stopped pulling when this returns
  d->callbacks->Post(WOM_CLOSE, 0);
  d->callbacks->Finish();
  mm::ReleaseAudioSystem();
  return MMSYSERR_NOERROR;
}

MMRESULT waveOutPrepareHeader(HWAVEOUT h, LPWAVEHDR header, UINT size) {
  auto d = Find(h);
  if (!d) return MMSYSERR_INVALHANDLE;
  if (!header || size < sizeof(WAVEHDR)) return MMSYSERR_INVALPARAM;
  std::lock_guard<std::mutex> g(d->lock);
  return mm::SetPrepared(header, true);
}

MMRESULT waveOutUnprepareHeader(HWAVEOUT h, LPWAVEHDR header, UINT size) {
  auto d = Find(h);
  if (!d) return MMSYSERR_INVALHANDLE;
  if (!header || size < sizeof(WAVEHDR)) return MMSYSERR_INVALPARAM;
  std::lock_guard<std::mutex> g(d->lock);
  return mm::SetPrepared(header, false);
}

MMRESULT waveOutWrite(HWAVEOUT h, LPWAVEHDR header, UINT size) {
  auto d = Find(h);
  if (!d) return MMSYSERR_INVALHANDLE;
  if (!header || size < sizeof(WAVEHDR)) return MMSYSERR_INVALPARAM;
  std::lock_guard<std::mutex> g(d->lock);
  if (!(header->dwFlags & WHDR_PREPARED)) return WAVERR_UNPREPARED;
  if (header->dwFlags & WHDR_INQUEUE) return WAVERR_STILLPLAYING;
  header->dwFlags = (header->dwFlags & ~WHDR_DONE) | WHDR_INQUEUE;
  header->lpNext = nullptr;
  d->queue.push_back(header);
  return MMSYSERR_NOERROR;
}

MMRESULT waveOutPause(HWAVEOUT h) {
  auto d = Find(h);
  if (!d) return MMSYSERR_INVALHANDLE;
  std::lock_guard<std::mutex> g(d->lock);
  d->paused = true;
  return MMSYSERR_NOERROR;
}

MMRESULT waveOutRestart(HWAVEOUT h) {
  auto d = Find(h);
  if (!d) return MMSYSERR_INVALHANDLE;
  std::lock_guard<std::mutex> g(d->lock);
  d->paused = false;
  return MMSYSERR_NOERROR;
}

MMRESULT waveOutReset(HWAVEOUT h) {
  auto d = Find(h);
  if (!d) return MMSYSERR_INVALHANDLE;
  std::lock_guard<std::mutex> g(d->lock);
  while (!d->queue.empty()) CompleteHead(*d);
  d->bytesPlayed = 0;
  return MMSYSERR_NOERROR;
}

MMRESULT waveOutGetPosition(HWAVEOUT h, LPMMTIME time, UINT size) {
  auto d = Find(h);
  if (!d) return MMSYSERR_INVALHANDLE;
  if (!time || size < sizeof(MMTIME)) return MMSYSERR_INVALPARAM;
  uint64_t bytes;
  {
    std::lock_guard<std::mutex> g(d->lock);
    bytes = d->bytesPlayed;
  }
  mm::FillTime(time, bytes, d->format);
  return MMSYSERR_NOERROR;
}

MMRESULT waveOutSetVolume(HWAVEOUT h, DWORD volume) {
  auto d = Find(h);
  if (!d) return MMSYSERR_INVALHANDLE;
  d->volume.store(volume);
  return MMSYSERR_NOERROR;
}

MMRESULT waveOutGetVolume(HWAVEOUT h, LPDWORD volume) {
  auto d = Find(h);
  if (!d) return MMSYSERR_INVALHANDLE;
  if (!volume) return MMSYSERR_INVALPARAM;
  *volume = d->volume.load();
  return MMSYSERR_NOERROR;
}

MMRESULT waveOutGetErrorTextA(MMRESULT error, LPSTR text, UINT size) {
  if (!text || size == 0) return MMSYSERR_INVALPARAM;
  const char* message = nullptr;
  switch (error) {
    case MMSYSERR_NOERROR: message = "The command was successful."; break;
    case MMSYSERR_ERROR: message = "An unspecified error occurred."; break;
    case MMSYSERR_BADDEVICEID: message = "The device identifier is out of range."; break;
    case MMSYSERR_NOTENABLED: message = "The driver is not enabled."; break;
    case MMSYSERR_ALLOCATED: message = "The device is already in use."; break;
    case MMSYSERR_INVALHANDLE: message = "The device handle is not valid."; break;
    case MMSYSERR_NODRIVER: message = "No sound device is available."; break;
    case MMSYSERR_NOMEM: message = "There is not enough memory."; break;
    case MMSYSERR_NOTSUPPORTED: message = "The function is not supported."; break;
    case MMSYSERR_INVALFLAG: message = "A flag is not valid."; break;
    case MMSYSERR_INVALPARAM: message = "A parameter is not valid."; break;
    case WAVERR_BADFORMAT: message = "The sound format is not supported."; break;
    case WAVERR_STILLPLAYING: message = "The buffer is still playing."; break;
    case WAVERR_UNPREPARED: message = "The buffer is not prepared."; break;
    default: return MMSYSERR_BADERRNUM;
  }
  std::snprintf(text, size, "%s", message);
  return MMSYSERR_NOERROR;
}

BOOL sndPlaySoundA(LPCSTR sound, UINT flags) {
  (void)flags;
  return sound == nullptr ? TRUE : FALSE;
}
