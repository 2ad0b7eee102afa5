// The sound system's lifetime over SDL2 audio, the devices' callback threads and sample scaling.
#include "platform/mm/MmDevice.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstring>

#include "platform/mm/MmHooks.h"

namespace mm {
namespace {

// Provides what the wave devices share: a counted hold on SDL audio, format and flag checks,
// opening of capture devices, message delivery, buffer header states and sample scaling.
// StartSoundDevice validates a request and, on success, leaves the audio system held for the
// caller to release. Each CallbackThread passes posted messages in order to the application on its
// own thread, so the poster need not wait for the callback. Headers must be marked by SetPrepared
// before EnqueueHeader takes them, and gains use 65536 as full volume.
std::mutex g_systemLock;
int g_systemUsers = 0;
// Atomic because callback threads read it while mmSetWindowMessagePoster may replace it.
std::atomic<MmWindowMessagePoster> g_poster{nullptr};

// The bounds are passed in rather than taken from T, because 24-bit samples are held in a wider
// type.
template <class T>
T ClampSample(int64_t v, int64_t lo, int64_t hi) {
  return static_cast<T>(std::clamp(v, lo, hi));
}

}  // namespace

// The first user starts SDL audio under the lock, so a second one cannot return before it is
// ready. A failed start leaves the count at 0 and the next call tries again. Each success needs
// one ReleaseAudioSystem.
bool AcquireAudioSystem() {
  std::lock_guard<std::mutex> g(g_systemLock);
  if (g_systemUsers == 0 && SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
  ++g_systemUsers;
  return true;
}

void ReleaseAudioSystem() {
  std::lock_guard<std::mutex> g(g_systemLock);
  if (g_systemUsers <= 0) return;
  if (--g_systemUsers == 0) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

UINT CountAudioDevices(bool capture) {
  if (!AcquireAudioSystem()) return 0;
  int n = SDL_GetNumAudioDevices(capture ? 1 : 0);
  ReleaseAudioSystem();
  // SDL returns a negative number when it cannot list the devices; that is reported as none.
  return n > 0 ? static_cast<UINT>(n) : 0;
}

MMRESULT CheckCallbackFlags(DWORD flags) {
  switch (flags & CALLBACK_TYPEMASK) {
    case CALLBACK_NULL:
    case CALLBACK_FUNCTION: return MMSYSERR_NOERROR;
    // A window callback needs a poster to deliver it, so it is refused up front when none is set.
    case CALLBACK_WINDOW: return g_poster.load() ? MMSYSERR_NOERROR : MMSYSERR_NOTSUPPORTED;
    default: return MMSYSERR_INVALFLAG;
  }
}

// Shared by the CallbackThread object and its thread, so it outlives the object when the thread
// has to be detached.
struct CallbackThread::Queue {
  HANDLE device;
  DWORD kind;
  DWORD_PTR callback;
  DWORD_PTR instance;
  std::mutex lock;
  std::condition_variable wake;
  std::deque<std::pair<UINT, DWORD_PTR>> messages;
  bool finishing = false;

  void Run() {
    std::unique_lock<std::mutex> g(lock);
    for (;;) {
      wake.wait(g, [this] { return finishing || !messages.empty(); });
      // Checked after the wait, so messages queued before Finish are still delivered before the
      // thread ends.
      if (messages.empty()) return;  // finishing and nothing left
      auto [msg, param1] = messages.front();
      messages.pop_front();
      // The lock is released during delivery, so a callback can post or finish on this same queue
      // without deadlock.
      g.unlock();
      Deliver(msg, param1);
      g.lock();
    }
  }

  void Deliver(UINT msg, DWORD_PTR param1) {
    if (kind == CALLBACK_FUNCTION && callback) {
      reinterpret_cast<LPDRVCALLBACK>(callback)(device, msg, instance, param1, 0);
    } else if (kind == CALLBACK_WINDOW && callback) {
      if (MmWindowMessagePoster post = g_poster.load())
        post(reinterpret_cast<HWND>(callback), msg, reinterpret_cast<WPARAM>(device), static_cast<LPARAM>(param1));
    }
  }
};

CallbackThread::CallbackThread(HANDLE device, DWORD flags, DWORD_PTR callback, DWORD_PTR instance)
    : queue_(std::make_shared<Queue>()) {
  queue_->device = device;
  queue_->kind = flags & CALLBACK_TYPEMASK;
  queue_->callback = callback;
  queue_->instance = instance;
  // Started last, because Run reads the fields above without the lock. The lambda keeps its own
  // reference to the queue.
  thread_ = std::thread([q = queue_] { q->Run(); });
}

CallbackThread::~CallbackThread() { Finish(); }

void CallbackThread::Post(UINT msg, DWORD_PTR param1) {
  {
    std::lock_guard<std::mutex> g(queue_->lock);
    // Once finishing is set, new messages are dropped.
    if (queue_->finishing) return;
    queue_->messages.emplace_back(msg, param1);
  }
  queue_->wake.notify_one();
}

// Can be called again: the destructor's call after an earlier Finish finds no joinable thread and
// returns. Called from another thread, it waits until the queued messages are delivered.
void CallbackThread::Finish() {
  {
    std::lock_guard<std::mutex> g(queue_->lock);
    queue_->finishing = true;
  }
  queue_->wake.notify_one();
  if (!thread_.joinable()) return;
  // A thread cannot join itself; std::thread::join reports that as an error.
  if (thread_.get_id() == std::this_thread::get_id()) {
    thread_.detach();  // closed from its own callback: the thread ends by itself after it
  } else {
    thread_.join();
  }
}

MMRESULT CheckPcmFormat(const WAVEFORMATEX* f) {
  if (!f) return MMSYSERR_INVALPARAM;
  if (f->wFormatTag != WAVE_FORMAT_PCM) return WAVERR_BADFORMAT;
  if (f->nChannels < 1 || f->nChannels > 8) return WAVERR_BADFORMAT;
  if (f->wBitsPerSample != 8 && f->wBitsPerSample != 16 && f->wBitsPerSample != 24 && f->wBitsPerSample != 32)
    return WAVERR_BADFORMAT;
  if (f->nSamplesPerSec < 1 || f->nSamplesPerSec > 384000) return WAVERR_BADFORMAT;
  // For 24-bit stereo this requires 2 * 24 / 8 = 6. Together with the checks above it also keeps
  // the two divisors in FillTime from being zero.
  if (f->nBlockAlign != f->nChannels * f->wBitsPerSample / 8) return WAVERR_BADFORMAT;
  return MMSYSERR_NOERROR;
}

MMRESULT StartSoundDevice(bool capture, UINT deviceId, const WAVEFORMATEX* format, DWORD flags) {
  if (MMRESULT r = CheckPcmFormat(format)) return r;
  if (MMRESULT r = CheckCallbackFlags(flags)) return r;
  if (!AcquireAudioSystem()) return MMSYSERR_NODRIVER;
  const int count = SDL_GetNumAudioDevices(capture ? 1 : 0);
  MMRESULT result = MMSYSERR_NOERROR;
  if (count <= 0) {
    result = MMSYSERR_NODRIVER;
  } else if (deviceId != WAVE_MAPPER && deviceId >= static_cast<UINT>(count)) {
    result = MMSYSERR_BADDEVICEID;
  }
  // A query only tests the request, so it gives the audio system back just as a failure does.
  if (result != MMSYSERR_NOERROR || (flags & WAVE_FORMAT_QUERY)) ReleaseAudioSystem();
  return result;
}

uint32_t OpenCaptureDevice(UINT deviceId, const WAVEFORMATEX& format, SoundPump pump, void* user) {
  SDL_AudioSpec want{};
  want.freq = static_cast<int>(format.nSamplesPerSec);
  want.format = SdlSampleFormat(format.wBitsPerSample);
  want.channels = static_cast<Uint8>(format.nChannels);
  want.samples = 1024;
  want.callback = pump;
  want.userdata = user;
  const char* name = deviceId == WAVE_MAPPER ? nullptr : SDL_GetAudioDeviceName(static_cast<int>(deviceId), 1);
  SDL_AudioSpec have{};
  // Allowing no changes makes SDL convert to the wanted format, so the obtained one is not
  // examined. The result is 0 on failure, and SDL opens the device paused.
  return SDL_OpenAudioDevice(name, 1, &want, &have, 0);
}

uint16_t SdlSampleFormat(int bits) {
  switch (bits) {
    case 8: return AUDIO_U8;
    case 16: return AUDIO_S16LSB;
    // SDL2 has no packed 24-bit format, so 24-bit sound uses 32-bit samples on the SDL side.
    default: return AUDIO_S32LSB;
  }
}

// Differs from nBlockAlign for 24-bit sound: a stereo frame is 8 bytes here and 6 in the caller's
// buffer.
int SdlFrameBytes(const WAVEFORMATEX& f) {
  return f.nChannels * (f.wBitsPerSample == 8 ? 1 : f.wBitsPerSample == 16 ? 2 : 4);
}

void FillTime(MMTIME* time, uint64_t bytes, const WAVEFORMATEX& f) {
  switch (time->wType) {
    // Multiplying first keeps the precision: 176400 bytes of 16-bit stereo at 44100 Hz give 1000
    // ms.
    case TIME_MS: time->u.ms = static_cast<DWORD>(bytes * 1000 / f.nSamplesPerSec / f.nBlockAlign); break;
    case TIME_SAMPLES: time->u.sample = static_cast<DWORD>(bytes / f.nBlockAlign); break;
    default:
      // Other units are answered in bytes, and the type is changed so that the caller can tell.
      time->wType = TIME_BYTES;
      time->u.cb = static_cast<DWORD>(bytes);
      break;
  }
}

MMRESULT SetPrepared(WAVEHDR* header, bool prepared) {
  if (header->dwFlags & WHDR_INQUEUE) return WAVERR_STILLPLAYING;
  if (prepared) {
    header->dwFlags |= WHDR_PREPARED;
  } else {
    header->dwFlags &= ~WHDR_PREPARED;
  }
  return MMSYSERR_NOERROR;
}

// The queue keeps the caller's pointer, so the header must stay in place until it is taken out.
// WHDR_INQUEUE blocks a second enqueue and any change by SetPrepared meanwhile.
MMRESULT EnqueueHeader(std::deque<WAVEHDR*>& queue, WAVEHDR* header) {
  if (!(header->dwFlags & WHDR_PREPARED)) return WAVERR_UNPREPARED;
  if (header->dwFlags & WHDR_INQUEUE) return WAVERR_STILLPLAYING;
  header->dwFlags = (header->dwFlags & ~WHDR_DONE) | WHDR_INQUEUE;
  header->lpNext = nullptr;
  queue.push_back(header);
  return MMSYSERR_NOERROR;
}

uint32_t CombineVolume(uint32_t deviceVolume, uint32_t mixerVolume) {
  deviceVolume = std::min<uint32_t>(deviceVolume, 0xFFFF);
  mixerVolume = std::min<uint32_t>(mixerVolume, 0xFFFF);
  if (deviceVolume == 0xFFFF && mixerVolume == 0xFFFF) return 65536;
  // The 64-bit product cannot overflow, and the result is rounded down: two volumes of 32768 give
  // 16384, a quarter of full gain.
  return static_cast<uint32_t>(static_cast<uint64_t>(deviceVolume) * mixerVolume * 65536 / (0xFFFFull * 0xFFFFull));
}

void ScaleSamples(BYTE* data, size_t bytes, int bits, int channels, uint32_t leftGain, uint32_t rightGain) {
  if (channels < 1 || (leftGain == 65536 && rightGain == 65536)) return;
  const size_t width = static_cast<size_t>(bits / 8);
  if (width < 1 || width > 4) return;
  const size_t count = bytes / width;
  for (size_t i = 0; i < count; ++i) {
    // Even channels take the left gain and odd ones the right, so mono uses the left gain alone.
    const int64_t gain = ((i % static_cast<size_t>(channels)) % 2 == 0) ? leftGain : rightGain;
    BYTE* p = data + i * width;
    switch (width) {
      case 1: {
        // 8-bit samples are unsigned around 128: 228 at gain 32768 becomes 100, then 50, and is
        // stored as 178.
        int64_t v = (static_cast<int64_t>(p[0]) - 128) * gain / 65536;
        p[0] = static_cast<BYTE>(ClampSample<int>(v, -128, 127) + 128);
        break;
      }
      case 2: {
        int16_t s;
        std::memcpy(&s, p, 2);
        s = ClampSample<int16_t>(s * gain / 65536, INT16_MIN, INT16_MAX);
        std::memcpy(p, &s, 2);
        break;
      }
      case 3: {
        // Joins three little-endian bytes and extends the sign from bit 23, so FF FF FF becomes
        // -1.
        int32_t s = static_cast<int32_t>(static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                                         (static_cast<uint32_t>(p[2]) << 16) | (p[2] & 0x80 ? 0xFF000000u : 0u));
        s = ClampSample<int32_t>(s * gain / 65536, -8388608, 8388607);
        p[0] = static_cast<BYTE>(s);
        p[1] = static_cast<BYTE>(s >> 8);
        p[2] = static_cast<BYTE>(s >> 16);
        break;
      }
      case 4: {
        int32_t s;
        std::memcpy(&s, p, 4);
        s = ClampSample<int32_t>(static_cast<int64_t>(s) * gain / 65536, INT32_MIN, INT32_MAX);
        std::memcpy(p, &s, 4);
        break;
      }
    }
  }
}

}  // namespace mm

// Null turns window callbacks off: new requests are refused and pending window messages are
// dropped on delivery.
void mmSetWindowMessagePoster(MmWindowMessagePoster poster) { mm::g_poster.store(poster); }
