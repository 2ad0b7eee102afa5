// The player library's exports: player slots, the start of a play from an argument vector, the
// controls, and the property accessors the host forwards.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tools/kestrum/KestrumPlayer.h"

extern "C" {
#include <libavutil/frame.h>
}

#define KESTRUM_EXPORT extern "C" __attribute__((visibility("default")))

KESTRUM_EXPORT void SetProcessGetterHandler(PlayerProcLookup lookup) { g_lookup = lookup; }

// A free player slot, reserved for the next start; -1 when all are busy.
KESTRUM_EXPORT int32_t FindIdleVideoStateObjectHandle() {
  KestrumPlayer* players = AllPlayers();
  for (int i = 0; i < kPlayerSlots; ++i) {
    KestrumPlayer& p = players[i];
    if (p.reserved && p.state != kPlayStateEnded) continue;
    if (p.reserved) p.Join();  // a play that has ended gives its slot again
    bool expected = p.reserved.load();
    if (p.reserved.compare_exchange_strong(expected, true)) {
      p.state = kPlayStateIdle;
      return i;
    }
  }
  return -1;
}

// Plays the file that ends the argument vector (element 0 is a program name; "-x" and "-y" give
// the picture area). 0 when the play started, -1 otherwise.
KESTRUM_EXPORT int32_t StartPlay(int32_t count, char** arguments, int32_t, int32_t, int32_t handle,
                                 PlayerProgressProc progress, PlayerEventProc event, void* owner) {
  KestrumPlayer* p = PlayerOf(handle);
  if (!p || !g_lookup.load() || count < 2 || !arguments || !arguments[count - 1]) return -1;
  p->Join();
  p->areaWidth = p->areaHeight = 0;
  for (int i = 1; i + 1 < count; ++i) {
    if (!arguments[i]) continue;
    if (std::strcmp(arguments[i], "-x") == 0)
      p->areaWidth = std::atoi(arguments[++i]);
    else if (std::strcmp(arguments[i], "-y") == 0)
      p->areaHeight = std::atoi(arguments[++i]);
  }
  p->path = arguments[count - 1];
  // The host's window, where the pictures go (through its picture surface).
  p->windowId = -1;
  if (const char* id = std::getenv("SDL_WINDOWID")) {
    char* end = nullptr;
    const long value = std::strtol(id, &end, 10);
    if (end != id && *end == '\0' && value >= 0) p->windowId = value;
  }
  // The window's picture surface is there when the start returns: the window holds it from then
  // on, so the play's last picture stays with the window however soon the play ends.
  p->surface = p->windowId >= 0 && p->areaWidth > 0 && p->areaHeight > 0
                   ? MakeWindowSurface(p->windowId, p->areaWidth, p->areaHeight)
                   : nullptr;
  p->progress = progress;
  p->event = event;
  p->owner = owner;
  p->stop = false;
  p->paused = false;
  p->seekTargetUs = -1;
  p->positionUs = 0;
  p->state = kPlayStatePlaying;
  p->thread = std::thread([p] { p->Run(); });
  return 0;
}

KESTRUM_EXPORT void Stop(uint8_t, int32_t handle) {
  if (KestrumPlayer* p = PlayerOf(handle)) p->Join();
}

KESTRUM_EXPORT void Pause(int32_t handle) {
  if (KestrumPlayer* p = PlayerOf(handle)) p->paused = true;
}

KESTRUM_EXPORT void Resume(int32_t handle) {
  if (KestrumPlayer* p = PlayerOf(handle)) p->paused = false;
}

KESTRUM_EXPORT void TogglePause(int32_t handle) {
  if (KestrumPlayer* p = PlayerOf(handle)) p->paused = !p->paused;
}

// Moves to the fraction of the duration; 0, or -1 without a play of known length.
KESTRUM_EXPORT int32_t LocateAt(int32_t handle, double fraction) {
  KestrumPlayer* p = PlayerOf(handle);
  if (!p || p->durationUs <= 0 || !(fraction >= 0 && fraction <= 1)) return -1;
  p->seeking = true;
  p->seekTargetUs = int64_t(fraction * double(p->durationUs));
  return 0;
}

// Seek to a time in milliseconds; SeekDelta moves by milliseconds from the position.
KESTRUM_EXPORT void Seek(int32_t ms, int32_t, int32_t, uint8_t, int32_t handle) {
  if (KestrumPlayer* p = PlayerOf(handle)) {
    p->seeking = true;
    p->seekTargetUs = std::max<int64_t>(0, int64_t(ms) * 1000);
  }
}
KESTRUM_EXPORT void SeekDelta(int32_t deltaMs, int32_t, int32_t, uint8_t, int32_t handle) {
  if (KestrumPlayer* p = PlayerOf(handle)) {
    p->seeking = true;
    p->seekTargetUs = std::max<int64_t>(0, p->positionUs + int64_t(deltaMs) * 1000);
  }
}

// Ends every play.
KESTRUM_EXPORT void Quit() {
  KestrumPlayer* players = AllPlayers();
  for (int i = 0; i < kPlayerSlots; ++i) {
    players[i].Join();
    std::lock_guard<std::mutex> g(players[i].lock);
    if (players[i].current) KCALL(av_frame_free)(&players[i].current);
    players[i].reserved = false;
  }
}

// The picture shown last (an AVFrame that the library keeps until the next picture), as decoded,
// with its stream's display matrix when the stream has one (how it is turned to be shown).
KESTRUM_EXPORT intptr_t CurrentFrame(int32_t handle) {
  KestrumPlayer* p = PlayerOf(handle);
  if (!p) return 0;
  std::lock_guard<std::mutex> g(p->lock);
  return reinterpret_cast<intptr_t>(p->current);
}

KESTRUM_EXPORT int32_t CurrentFramePTS(int32_t, int32_t, int32_t handle) {
  KestrumPlayer* p = PlayerOf(handle);
  return p ? int32_t(p->positionUs / 1000) : -1;
}

KESTRUM_EXPORT uint8_t SendVideoFilterCommand(int32_t, int32_t, int32_t, int32_t, int32_t) { return 0; }
KESTRUM_EXPORT uint8_t DefaultOptions(int32_t, int32_t handle) {
  KestrumPlayer* p = PlayerOf(handle);
  if (!p) return 0;
  std::lock_guard<std::mutex> g(p->lock);
  p->bools.clear();
  p->ints.clear();
  return 1;
}

#define HANDLE_CALL(name) \
  KESTRUM_EXPORT void name(int32_t) {}
KESTRUM_HANDLE_CALLS_EXCEPT_PAUSE(HANDLE_CALL)

#define PAIR_CALL(name) \
  KESTRUM_EXPORT void name(int32_t, int32_t, int32_t) {}
KESTRUM_PAIR_CALLS(PAIR_CALL)

// Properties: kept per player by name; Mute, AudioVolume and the Disable switches act on the play.
#define BOOL_PROPERTY(name)                                      \
  KESTRUM_EXPORT uint8_t Get##name(int32_t handle) {             \
    KestrumPlayer* p = PlayerOf(handle);                         \
    return p ? p->Bool("Get" #name) : 0;                         \
  }                                                              \
  KESTRUM_EXPORT void Set##name(uint8_t value, int32_t handle) { \
    if (KestrumPlayer* p = PlayerOf(handle)) {                   \
      std::lock_guard<std::mutex> g(p->lock);                    \
      p->bools["Get" #name] = value;                             \
    }                                                            \
  }
KESTRUM_BOOL_PROPERTIES(BOOL_PROPERTY)

#define INT_PROPERTY(name)                                       \
  KESTRUM_EXPORT int32_t Get##name(int32_t handle) {             \
    KestrumPlayer* p = PlayerOf(handle);                         \
    return p ? p->Int("Get" #name, 0) : 0;                       \
  }                                                              \
  KESTRUM_EXPORT void Set##name(int32_t value, int32_t handle) { \
    if (KestrumPlayer* p = PlayerOf(handle)) {                   \
      std::lock_guard<std::mutex> g(p->lock);                    \
      p->ints["Get" #name] = value;                              \
    }                                                            \
  }
KESTRUM_INT_PROPERTIES(INT_PROPERTY)

KESTRUM_EXPORT uint8_t GetPaused(int32_t handle) {
  KestrumPlayer* p = PlayerOf(handle);
  return p && p->paused ? 1 : 0;
}
KESTRUM_EXPORT uint8_t GetSeeking(int32_t handle) {
  KestrumPlayer* p = PlayerOf(handle);
  return p && p->seeking ? 1 : 0;
}
// The picture's size as it is shown: as wide as its sample aspect ratio makes it, and a quarter turn of
// its display matrix trades the two.
KESTRUM_EXPORT int32_t GetFrameWidth(int32_t handle) {
  KestrumPlayer* p = PlayerOf(handle);
  return p ? p->frameWidth.load() : 0;
}
KESTRUM_EXPORT int32_t GetFrameHeight(int32_t handle) {
  KestrumPlayer* p = PlayerOf(handle);
  return p ? p->frameHeight.load() : 0;
}
KESTRUM_EXPORT int32_t GetPlayState(int32_t handle) {
  KestrumPlayer* p = PlayerOf(handle);
  return p ? p->state.load() : kPlayStateIdle;
}
KESTRUM_EXPORT int32_t GetFileName(int32_t) { return 0; }
KESTRUM_EXPORT int32_t GetLastErrMsg(int32_t handle) {
  KestrumPlayer* p = PlayerOf(handle);
  return p ? p->lastError.load() : 0;
}
KESTRUM_EXPORT int32_t GetScreenHandle(int32_t) { return 0; }
KESTRUM_EXPORT int32_t GetFileHandle(int32_t) { return 0; }
KESTRUM_EXPORT int32_t GetQueueSize(int32_t) { return 0; }

KESTRUM_EXPORT float GetAspectRatio(int32_t handle) {
  KestrumPlayer* p = PlayerOf(handle);
  return p && p->frameHeight > 0 ? float(p->frameWidth) / float(p->frameHeight) : 0.0f;
}
KESTRUM_EXPORT void SetAspectRatio(int32_t, int32_t) {}
KESTRUM_EXPORT int16_t GetAudioVolume(int32_t handle) {
  KestrumPlayer* p = PlayerOf(handle);
  return p ? int16_t(p->Int("GetAudioVolume", 100)) : 0;
}
KESTRUM_EXPORT void SetAudioVolume(int16_t volume, int32_t handle) {
  if (KestrumPlayer* p = PlayerOf(handle)) {
    std::lock_guard<std::mutex> g(p->lock);
    p->ints["GetAudioVolume"] = std::max<int16_t>(0, volume);
  }
}
