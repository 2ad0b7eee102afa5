// waveOut over SDL2 audio. Every open waveOut device feeds one shared SDL output device (48 kHz
// stereo float) through a converter of its own; SDL's audio thread pulls each device's queued
// headers (after volume), mixes them and hands finished headers to each device's callback thread.
// The client never runs on SDL's thread, and any number of devices may be open at once.
#include <SDL2/SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/mm/MmDevice.h"
#include "platform/mm/MmHooks.h"

namespace {

constexpr int kMixRate = 48000;
constexpr int kMixChannels = 2;

std::atomic<MmOutputMonitor> g_monitor{nullptr};
std::atomic<void*> g_monitorUser{nullptr};

struct WaveDevice {
  std::mutex lock;
  bool closed = false;
  HWAVEOUT handle = nullptr;
  WAVEFORMATEX format{};
  SDL_AudioStream* converter = nullptr;  // the device's format to the mix format
  std::deque<WAVEHDR*> queue;            // written headers, oldest first
  DWORD headOffset = 0;                  // bytes of the oldest header already played
  bool paused = false;
  uint64_t bytesMoved = 0;  // bytes played or recorded since the open or the last reset
  std::atomic<DWORD> volume{0xFFFFFFFFu};
  std::vector<BYTE> scratch;  // samples in the device's format
  std::vector<BYTE> wide;     // 24-bit samples widened to 32
  std::unique_ptr<mm::CallbackThread> callbacks;

  ~WaveDevice() {
    if (converter) SDL_FreeAudioStream(converter);
  }
};

mm::HandleTable<WaveDevice> g_devices;

std::shared_ptr<WaveDevice> Find(HWAVEOUT h) { return g_devices.Find(reinterpret_cast<uintptr_t>(h)); }

// Takes the oldest header off the queue and marks it done. Called with the device lock held.
WAVEHDR* TakeHead(WaveDevice& d) {
  WAVEHDR* h = d.queue.front();
  d.queue.pop_front();
  d.headOffset = 0;
  h->dwFlags = (h->dwFlags & ~WHDR_INQUEUE) | WHDR_DONE;
  return h;
}

// Moves the oldest header to the callback thread. Called with the device lock held.
void CompleteHead(WaveDevice& d) { d.callbacks->Post(WOM_DONE, reinterpret_cast<DWORD_PTR>(TakeHead(d))); }

// Takes `frames` frames of the device's audio (silence where it has none) into d.scratch, after
// volume, and answers the bytes ready for its converter.
size_t Pull(WaveDevice& d, size_t frames) {
  const int bits = d.format.wBitsPerSample;
  const size_t want = frames * d.format.nBlockAlign;
  if (d.scratch.size() < want) d.scratch.resize(want);
  BYTE* out = d.scratch.data();
  std::memset(out, bits == 8 ? 0x80 : 0, want);
  size_t filled = 0;
  // Headers played out in this pull are handed back only after their samples have gone to the
  // monitor, so a client that sees WOM_DONE sees everything the header played.
  std::vector<WAVEHDR*> done;
  {
    std::lock_guard<std::mutex> g(d.lock);
    while (!d.paused && !d.queue.empty()) {
      WAVEHDR* h = d.queue.front();
      const DWORD length = h->lpData ? h->dwBufferLength : 0;
      if (d.headOffset >= length) {
        done.push_back(TakeHead(d));
        continue;
      }
      if (filled >= want) break;
      const size_t n = std::min<size_t>(length - d.headOffset, want - filled);
      std::memcpy(out + filled, h->lpData + d.headOffset, n);
      filled += n;
      d.headOffset += static_cast<DWORD>(n);
      d.bytesMoved += n;
    }
  }
  const DWORD vol = d.volume.load();
  const uint32_t master = mm::MasterVolume();
  mm::ScaleSamples(out, want, bits, d.format.nChannels, mm::CombineVolume(vol & 0xFFFF, master),
                   mm::CombineVolume(vol >> 16, master));
  if (MmOutputMonitor monitor = g_monitor.load()) {
    if (filled > 0) monitor(d.handle, out, static_cast<DWORD>(filled), g_monitorUser.load());
  }
  if (!done.empty()) {
    std::lock_guard<std::mutex> g(d.lock);
    for (WAVEHDR* h : done) d.callbacks->Post(WOM_DONE, reinterpret_cast<DWORD_PTR>(h));
  }
  if (bits != 24) return want;
  const size_t samples = want / 3;  // SDL has no 24-bit format: widen to 32
  if (d.wide.size() < samples * 4) d.wide.resize(samples * 4);
  for (size_t i = 0; i < samples; ++i) {
    const BYTE* s = out + i * 3;
    const uint32_t v =
        (static_cast<uint32_t>(s[0]) << 8) | (static_cast<uint32_t>(s[1]) << 16) | (static_cast<uint32_t>(s[2]) << 24);
    std::memcpy(d.wide.data() + i * 4, &v, 4);
  }
  return samples * 4;
}

// The one SDL output device and the waveOut devices it mixes.
class OutputMixer {
 public:
  // Adds a device, opening the SDL device for the first one; false when it cannot be opened.
  bool Add(const std::shared_ptr<WaveDevice>& d) {
    std::lock_guard<std::mutex> openClose(openClose_);
    if (sdl_ == 0) {
      SDL_AudioSpec want{};
      want.freq = kMixRate;
      want.format = AUDIO_F32SYS;
      want.channels = kMixChannels;
      want.samples = 1024;
      want.callback = &OutputMixer::Mix;
      want.userdata = this;
      SDL_AudioSpec have{};
      sdl_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
      if (sdl_ == 0) return false;
      SDL_PauseAudioDevice(sdl_, 0);
    }
    std::lock_guard<std::mutex> g(lock_);
    devices_.push_back(d);
    return true;
  }

  // Removes a device; SDL's thread does not touch it once this returns. The SDL device closes
  // with the last one.
  void Remove(WaveDevice* d) {
    std::lock_guard<std::mutex> openClose(openClose_);
    bool last;
    {
      std::lock_guard<std::mutex> g(lock_);
      devices_.erase(std::remove_if(devices_.begin(), devices_.end(), [d](auto& p) { return p.get() == d; }),
                     devices_.end());
      last = devices_.empty();
    }
    if (last && sdl_ != 0) {
      SDL_CloseAudioDevice(sdl_);
      sdl_ = 0;
    }
  }

 private:
  static void SDLCALL Mix(void* user, Uint8* stream, int len) {
    auto* self = static_cast<OutputMixer*>(user);
    const size_t samples = static_cast<size_t>(len) / sizeof(float);
    const size_t frames = samples / kMixChannels;
    auto& mix = self->mix_;
    auto& part = self->part_;
    mix.assign(samples, 0.0f);
    part.resize(samples);
    std::lock_guard<std::mutex> g(self->lock_);
    for (auto& d : self->devices_) {
      const int need = static_cast<int>(samples * sizeof(float));
      const size_t inFrames = frames * d->format.nSamplesPerSec / kMixRate + 64;
      for (int turn = 0; turn < 16 && SDL_AudioStreamAvailable(d->converter) < need; ++turn) {
        const size_t bytes = Pull(*d, inFrames);
        const BYTE* from = d->format.wBitsPerSample == 24 ? d->wide.data() : d->scratch.data();
        if (SDL_AudioStreamPut(d->converter, from, static_cast<int>(bytes)) != 0) break;
      }
      const int got = SDL_AudioStreamGet(d->converter, part.data(), need);
      for (size_t i = 0; got > 0 && i < static_cast<size_t>(got) / sizeof(float); ++i) mix[i] += part[i];
    }
    for (size_t i = 0; i < samples; ++i) mix[i] = std::clamp(mix[i], -1.0f, 1.0f);
    std::memcpy(stream, mix.data(), samples * sizeof(float));
  }

  std::mutex openClose_;  // opening and closing of the SDL device (never taken by SDL's thread)
  std::mutex lock_;       // the device list, held while SDL's thread mixes
  std::vector<std::shared_ptr<WaveDevice>> devices_;
  SDL_AudioDeviceID sdl_ = 0;
  std::vector<float> mix_;
  std::vector<float> part_;
};

OutputMixer g_mixer;

}  // namespace

void mmSetOutputMonitor(MmOutputMonitor monitor, void* user) {
  g_monitorUser.store(user);
  g_monitor.store(monitor);
}

UINT waveOutGetNumDevs() { return mm::CountAudioDevices(false); }

MMRESULT waveOutOpen(LPHWAVEOUT out, UINT deviceId, LPCWAVEFORMATEX format, DWORD_PTR callback, DWORD_PTR instance,
                     DWORD flags) {
  if (!(flags & WAVE_FORMAT_QUERY) && !out) return MMSYSERR_INVALPARAM;
  if (MMRESULT r = mm::StartSoundDevice(false, deviceId, format, flags)) return r;
  if (flags & WAVE_FORMAT_QUERY) return MMSYSERR_NOERROR;
  auto d = std::make_shared<WaveDevice>();
  d->format = *format;
  d->format.cbSize = 0;
  d->converter = SDL_NewAudioStream(mm::SdlSampleFormat(format->wBitsPerSample), static_cast<Uint8>(format->nChannels),
                                    static_cast<int>(format->nSamplesPerSec), AUDIO_F32SYS, kMixChannels, kMixRate);
  if (!d->converter) {
    mm::ReleaseAudioSystem();
    return MMSYSERR_NOMEM;
  }
  d->handle = reinterpret_cast<HWAVEOUT>(g_devices.Insert(d));
  d->callbacks = std::make_unique<mm::CallbackThread>(d->handle, flags, callback, instance);
  if (!g_mixer.Add(d)) {
    g_devices.Remove(reinterpret_cast<uintptr_t>(d->handle));
    d->callbacks->Finish();
    mm::ReleaseAudioSystem();
    return MMSYSERR_NODRIVER;
  }
  d->callbacks->Post(WOM_OPEN, 0);
  *out = d->handle;
  return MMSYSERR_NOERROR;
}

MMRESULT waveOutClose(HWAVEOUT h) {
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
  g_mixer.Remove(d.get());  // SDL's thread has stopped pulling from it when this returns
  d->callbacks->Post(WOM_CLOSE, 0);
  d->callbacks->Finish();
  mm::ReleaseAudioSystem();
  return MMSYSERR_NOERROR;
}

MMRESULT waveOutPrepareHeader(HWAVEOUT h, LPWAVEHDR header, UINT size) {
  return mm::OnHeader(Find(h), header, size, [&](WaveDevice&) { return mm::SetPrepared(header, true); });
}

MMRESULT waveOutUnprepareHeader(HWAVEOUT h, LPWAVEHDR header, UINT size) {
  return mm::OnHeader(Find(h), header, size, [&](WaveDevice&) { return mm::SetPrepared(header, false); });
}

MMRESULT waveOutWrite(HWAVEOUT h, LPWAVEHDR header, UINT size) {
  return mm::OnHeader(Find(h), header, size, [&](WaveDevice& d) { return mm::EnqueueHeader(d.queue, header); });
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
  d->bytesMoved = 0;
  return MMSYSERR_NOERROR;
}

MMRESULT waveOutGetPosition(HWAVEOUT h, LPMMTIME time, UINT size) { return mm::GetDevicePosition(Find(h), time, size); }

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
