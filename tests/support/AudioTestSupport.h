// Helpers of the audio tests: a temporary folder, WAV file writers (canonical and damaged), and a
// bounded wait for what the sound threads do.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/mm/DShow.h"
#include "platform/mm/MmHooks.h"

namespace audio_test {

// A folder of its own under the system's temporary folder, removed with everything in it.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "montaro-audio-XXXXXX").string();
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    path_ = mkdtemp(buf.data()) ? buf.data() : "";
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }
  size_t CountFiles() const {
    size_t n = 0;
    for (auto& e : std::filesystem::directory_iterator(path_)) n += e.is_regular_file() ? 1 : 0;
    return n;
  }

 private:
  std::string path_;
};

inline void Put16(std::vector<uint8_t>& b, uint16_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}
inline void Put32(std::vector<uint8_t>& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
// Byte by byte: GCC 12 at -O2 takes a range insert into an empty vector for an overflow.
inline void PutId(std::vector<uint8_t>& b, const char* id) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(id[i]));
}

// A "fmt " chunk of 16 (or 18) bytes of PCM format.
inline void PutFormat(std::vector<uint8_t>& b, int channels, int rate, int bits, bool eighteen = false) {
  PutId(b, "fmt ");
  Put32(b, eighteen ? 18 : 16);
  Put16(b, 1);
  Put16(b, static_cast<uint16_t>(channels));
  Put32(b, static_cast<uint32_t>(rate));
  Put32(b, static_cast<uint32_t>(rate * channels * bits / 8));
  Put16(b, static_cast<uint16_t>(channels * bits / 8));
  Put16(b, static_cast<uint16_t>(bits));
  if (eighteen) Put16(b, 0);
}

// The bytes of a canonical 44-byte-header WAV file holding `data`.
inline std::vector<uint8_t> WavBytes(int channels, int rate, int bits, const std::vector<uint8_t>& data) {
  std::vector<uint8_t> b;
  PutId(b, "RIFF");
  Put32(b, static_cast<uint32_t>(36 + data.size()));
  PutId(b, "WAVE");
  PutFormat(b, channels, rate, bits);
  PutId(b, "data");
  Put32(b, static_cast<uint32_t>(data.size()));
  b.insert(b.end(), data.begin(), data.end());
  return b;
}

// Interleaved 16-bit samples: frame i, channel c holds f(i, c).
inline std::vector<uint8_t> Samples16(size_t frames, int channels, const std::function<int16_t(size_t, int)>& f) {
  std::vector<uint8_t> b;
  b.reserve(frames * static_cast<size_t>(channels) * 2);
  for (size_t i = 0; i < frames; ++i)
    for (int c = 0; c < channels; ++c) Put16(b, static_cast<uint16_t>(f(i, c)));
  return b;
}

inline void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline uint32_t Get32(const std::vector<uint8_t>& b, size_t at) {
  return static_cast<uint32_t>(b[at]) | (static_cast<uint32_t>(b[at + 1]) << 8) |
         (static_cast<uint32_t>(b[at + 2]) << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}
inline uint16_t Get16(const std::vector<uint8_t>& b, size_t at) {
  return static_cast<uint16_t>(b[at] | (b[at + 1] << 8));
}

// Waits until done() holds, looking every few milliseconds, for at most limitMs (a bound against
// hangs, not a timing check); answers done().
inline bool WaitUntil(const std::function<bool()>& done, int limitMs = 120000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return done();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// Runs with SDL_AUDIODRIVER naming a driver that does not exist, so no audio system can start;
// the test main's dummy driver comes back afterwards.
class NoAudioDriver {
 public:
  NoAudioDriver() { setenv("SDL_AUDIODRIVER", "montaro-no-such-driver", 1); }
  ~NoAudioDriver() { setenv("SDL_AUDIODRIVER", "dummy", 1); }
};

// Collects what the waveOut devices play (through the output monitor) while it lives.
class PlayedAudio {
 public:
  PlayedAudio() { mmSetOutputMonitor(&PlayedAudio::Monitor, this); }
  ~PlayedAudio() { mmSetOutputMonitor(nullptr, nullptr); }
  PlayedAudio(const PlayedAudio&) = delete;
  PlayedAudio& operator=(const PlayedAudio&) = delete;
  size_t Size() {
    std::lock_guard<std::mutex> g(lock_);
    return bytes_.size();
  }
  std::vector<BYTE> Copy() {
    std::lock_guard<std::mutex> g(lock_);
    return bytes_;
  }
  void Clear() {
    std::lock_guard<std::mutex> g(lock_);
    bytes_.clear();
  }

 private:
  static void Monitor(HWAVEOUT, const BYTE* b, DWORD n, void* user) {
    auto* self = static_cast<PlayedAudio*>(user);
    std::lock_guard<std::mutex> g(self->lock_);
    self->bytes_.insert(self->bytes_.end(), b, b + n);
  }
  std::mutex lock_;
  std::vector<BYTE> bytes_;
};

// Waits until the device has played out what it held: nothing more arrived for `quietMs`. Gives
// up after `limitMs` (a bound against a device that never goes quiet, not a timing check);
// answers whether it came to rest.
inline bool WaitUntilQuiet(PlayedAudio& played, int quietMs = 300, int limitMs = 20000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
  size_t seen = played.Size();
  auto since = std::chrono::steady_clock::now();
  while (std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const size_t now = played.Size();
    if (now != seen) {
      seen = now;
      since = std::chrono::steady_clock::now();
    } else if (std::chrono::steady_clock::now() - since >= std::chrono::milliseconds(quietMs)) {
      return true;
    }
  }
  return false;
}

// Filters in a DirectShow graph.
inline ULONG CountFilters(IGraphBuilder* graph) {
  IEnumFilters* list = nullptr;
  if (graph->EnumFilters(&list) != S_OK) return 0;
  ULONG n = 0;
  while (list->Skip(1) == S_OK) ++n;
  list->Release();
  return n;
}

// Sets the in-process mixer's master volume (0..65535).
inline MMRESULT SetMasterVolume(DWORD value) {
  MIXERCONTROLDETAILS_UNSIGNED v{value};
  MIXERCONTROLDETAILS d{};
  d.cbStruct = sizeof(d);
  d.dwControlID = 1;  // the master volume control
  d.cChannels = 1;
  d.cbDetails = sizeof(v);
  d.paDetails = &v;
  return mixerSetControlDetails(nullptr, &d, MIXER_OBJECTF_MIXER | MIXER_SETCONTROLDETAILSF_VALUE);
}

}  // namespace audio_test
