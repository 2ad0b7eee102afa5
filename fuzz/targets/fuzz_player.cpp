// The player library (Lumivo's "Kestrum.so") opening a file: the play thread demuxes, decodes,
// converts the sound for the device and the pictures for the host window's surface, and reports
// the end. The sound device takes everything at once (so a play is not held to real time by its
// sound) and pictures go to a picture surface as in Lumivo; a play is stopped after a short while
// when its file has not ended by then. The first input byte turns the sound or the pictures off
// and asks for a seek half-way.
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include <SDL2/SDL.h>

#include "ReUse/DllPlayer/DllPlayerExports.h"
#include "ReUse/HulFFMpeg/DLLManager.h"
#include "fuzz/FuzzSupport.h"

extern "C" {
void SetProcessGetterHandler(PlayerProcLookup lookup);
int32_t FindIdleVideoStateObjectHandle();
int32_t StartPlay(int32_t count, char** arguments, int32_t, int32_t, int32_t handle, PlayerProgressProc progress,
                  PlayerEventProc event, void* owner);
void Stop(uint8_t, int32_t handle);
int32_t LocateAt(int32_t handle, double fraction);
int32_t GetPlayState(int32_t handle);
void SetDisableAudio(uint8_t value, int32_t handle);
void SetDisableVideo(uint8_t value, int32_t handle);
}

namespace {

// A sound device that accepts every format SDL accepts and plays everything at once.
SDL_AudioDeviceID OpenAudio(const char*, int, const SDL_AudioSpec* want, SDL_AudioSpec* have, int) {
  if (!want || !have || want->freq <= 0 || want->channels == 0) return 0;
  *have = *want;
  return 1;
}
void PauseAudio(SDL_AudioDeviceID, int) {}
void CloseAudio(SDL_AudioDeviceID) {}
int QueueAudio(SDL_AudioDeviceID, const void* data, Uint32 length) {
  // Touch what was queued, as a device reading it would.
  volatile uint8_t sum = 0;
  for (Uint32 i = 0; i < length; i += 64) sum += static_cast<const uint8_t*>(data)[i];
  return 0;
}
Uint32 QueuedAudio(SDL_AudioDeviceID) { return 0; }
void ClearAudio(SDL_AudioDeviceID) {}

// The host's lookup: the FFmpeg libraries as bound by the media layer, the sound device above, and
// no SDL windows (pictures go to the surface).
void* Lookup(const char* name) {
  if (!std::strcmp(name, "SDL_OpenAudioDevice")) return reinterpret_cast<void*>(&OpenAudio);
  if (!std::strcmp(name, "SDL_PauseAudioDevice")) return reinterpret_cast<void*>(&PauseAudio);
  if (!std::strcmp(name, "SDL_CloseAudioDevice")) return reinterpret_cast<void*>(&CloseAudio);
  if (!std::strcmp(name, "SDL_QueueAudio")) return reinterpret_cast<void*>(&QueueAudio);
  if (!std::strcmp(name, "SDL_GetQueuedAudioSize")) return reinterpret_cast<void*>(&QueuedAudio);
  if (!std::strcmp(name, "SDL_ClearQueuedAudio")) return reinterpret_cast<void*>(&ClearAudio);
  if (!std::strncmp(name, "SDL_", 4)) return nullptr;
  return g_getFFmpegProc ? g_getFFmpegProc(name) : nullptr;
}

int32_t Player() {
  static const int32_t handle = [] {
    InitFFmpeg(nullptr);
    if (!g_getFFmpegProc) std::abort();
    SetProcessGetterHandler(&Lookup);
    setenv("SDL_WINDOWID", "1", 1);  // the pictures go to the surface of window 1 of this process
    return FindIdleVideoStateObjectHandle();
  }();
  return handle;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const int32_t handle = Player();
  if (size < 1 || handle < 0) return 0;
  const uint8_t choice = data[0];
  std::string path(fuzz::WriteScratchFile("media.dat", data + 1, size - 1).GetString());
  SetDisableAudio((choice & 3) == 1, handle);
  SetDisableVideo((choice & 3) == 2, handle);
  char program[] = "cc";
  char* arguments[2] = {program, path.data()};
  if (StartPlay(2, arguments, 0, 0, handle, nullptr, nullptr, nullptr) != 0) return 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
  bool sought = !(choice & 4);
  while (GetPlayState(handle) != kPlayStateEnded && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (!sought && std::chrono::steady_clock::now() > deadline - std::chrono::milliseconds(200)) {
      LocateAt(handle, 0.5);
      sought = true;
    }
  }
  Stop(0, handle);
  return 0;
}
