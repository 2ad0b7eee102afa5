// Inside the player library: the player slots and the play loop of one file.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "ReUse/DllPlayer/DllPlayerExports.h"
#include "ReUse/VideoSurface/VideoSurface.h"

struct AVFrame;

// An FFmpeg or SDL function through the host's lookup; null when the host has none of that name.
extern std::atomic<PlayerProcLookup> g_lookup;
#define KCALL(fn) reinterpret_cast<decltype(&::fn)>(g_lookup.load() ? g_lookup.load()(#fn) : nullptr)

struct KestrumPlayer {
  std::atomic<bool> reserved{false};
  std::thread thread;
  std::atomic<bool> stop{false};
  std::atomic<bool> paused{false};
  std::atomic<bool> seeking{false};
  std::atomic<int64_t> seekTargetUs{-1};
  std::atomic<int32_t> state{kPlayStateIdle};
  std::atomic<int32_t> frameWidth{0}, frameHeight{0};
  std::atomic<int64_t> durationUs{0};
  std::atomic<int64_t> positionUs{0};
  std::atomic<int32_t> lastError{0};  // kPlayerError* of the play that ended last; 0 for none
  std::string path;
  int areaWidth = 0, areaHeight = 0;
  long windowId = -1;  // the host's window named in SDL_WINDOWID at the start; -1: none
  // The host window's picture surface, made by the start on the host's own thread when the window
  // and the picture area are known, so that the window can hold it before the play can end; the
  // play takes it over.
  std::unique_ptr<videosurface::Writer> surface;
  PlayerProgressProc progress = nullptr;
  PlayerEventProc event = nullptr;
  void* owner = nullptr;

  std::mutex lock;  // the property tables and the current frame
  std::map<std::string, uint8_t> bools;
  std::map<std::string, int32_t> ints;
  AVFrame* current = nullptr;

  uint8_t Bool(const char* name) {
    std::lock_guard<std::mutex> g(lock);
    auto it = bools.find(name);
    return it == bools.end() ? 0 : it->second;
  }
  int32_t Int(const char* name, int32_t fallback) {
    std::lock_guard<std::mutex> g(lock);
    auto it = ints.find(name);
    return it == ints.end() ? fallback : it->second;
  }
  // Ends a running play and waits for its thread.
  void Join();
  void Run();
};

constexpr int kPlayerSlots = 8;
KestrumPlayer* PlayerOf(int32_t handle);
// A new picture surface for the host window `windowId` of this process, of the size asked for (no
// side above the surfaces' most); null when it cannot be made.
std::unique_ptr<videosurface::Writer> MakeWindowSurface(int windowId, int width, int height);
KestrumPlayer* AllPlayers();
