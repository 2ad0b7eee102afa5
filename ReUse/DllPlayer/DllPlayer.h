// CDllPlayer: the wrapper of the player library through which Lumivo plays single media files.
// It starts SDL through the host's FFmpeg lookup, loads the library once (dlopen of
// "Kestrum.so" in the program folder), hands it the lookup, asks it for a player state, starts
// playback from an argument vector and forwards the controls and property accessors.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>

#include "ReUse/DllPlayer/DllPlayerExports.h"
#include "platform/base/Geometry.h"
#include "platform/base/base.h"

// The library's module handle: null until the first start, then kept.
extern HMODULE g_playerDll;

class CDllPlayer {
 public:
  CDllPlayer();
  virtual ~CDllPlayer();

  // Starts playback of the argument vector (element 0 a program name, the file last) in the
  // window; 0 in every case.
  int StartPlay(char** arguments, int count, int windowId);
  // Plays one file ({"cc", path}); the library's result, 0 when SDL cannot start, -1 without the
  // library.
  int PlayFile(const char* path, int windowId, int notRead);
  void Stop(BYTE flag);
  void Pause();
  void Resume();
  // -1 before a player state exists (or without the library), else the library's result.
  int LocateAt(double fraction);
  int Init(const char* folder, int notRead);
  void Uninit();
  int SaveCurrentFrameBmp(const char* path);
  int SaveCurrentFrameJpg(const char* path);
  static int SaveBitmapBmp(HBITMAP bitmap, const char* path);
  static int SaveBitmapJpg(HBITMAP bitmap, const char* path);
  static int DrawBitmapTo(HBITMAP bitmap, HDC dc, int x, int y, int width, int height, int fit, int notRead);
  const char* GetVersion() const { return "6.4.0.1"; }

  // The thin accessors, each forwarding to the export of its name with the handle last; 0 (or
  // nothing) when the library or the export is missing.
#define DLLPLAYER_HANDLE_CALL(name) void name();
  KESTRUM_HANDLE_CALLS_EXCEPT_PAUSE(DLLPLAYER_HANDLE_CALL)
  void TogglePause();
#undef DLLPLAYER_HANDLE_CALL
#define DLLPLAYER_BOOL(name) \
  BYTE Get##name();          \
  void Set##name(BYTE value);
  KESTRUM_BOOL_PROPERTIES(DLLPLAYER_BOOL)
#undef DLLPLAYER_BOOL
#define DLLPLAYER_BOOL_GETTER(name) BYTE Get##name();
  KESTRUM_BOOL_GETTERS(DLLPLAYER_BOOL_GETTER)
#undef DLLPLAYER_BOOL_GETTER
#define DLLPLAYER_INT(name) \
  int32_t Get##name();      \
  void Set##name(int32_t value);
  KESTRUM_INT_PROPERTIES(DLLPLAYER_INT)
#undef DLLPLAYER_INT
#define DLLPLAYER_INT_GETTER(name) int32_t Get##name();
  KESTRUM_INT_GETTERS(DLLPLAYER_INT_GETTER)
#undef DLLPLAYER_INT_GETTER
#define DLLPLAYER_PAIR(name) void name(int32_t a, int32_t b);
  KESTRUM_PAIR_CALLS(DLLPLAYER_PAIR)
#undef DLLPLAYER_PAIR
  void Seek(int32_t a, int32_t b, int32_t c, BYTE flag);
  void SeekDelta(int32_t a, int32_t b, int32_t c, BYTE flag);
  BYTE SendVideoFilterCommand(int32_t a, int32_t b, int32_t c, int32_t d);
  BYTE DefaultOptions(int32_t value);
  intptr_t CurrentFrame();
  int32_t CurrentFramePTS(int32_t a, int32_t b);
  float GetAspectRatio();
  void SetAspectRatio(int32_t value);
  int16_t GetAudioVolume();
  void SetAudioVolume(int16_t value);

  void* m_owner = nullptr;
  PlayerProgressProc m_progressProc = nullptr;
  PlayerEventProc m_eventProc = nullptr;
  int32_t m_startParam = 0;
  int32_t m_playerHandle = -1;

  // Where a test holds a play at a point of its choice: called on the library's play thread with
  // each progress report's length and position (microseconds), once the owner's callback has taken
  // the report, and with a flag that Stop raises before it waits for the play's thread. It must
  // return once that flag is raised; a new start waits for the play before it, so a test lets a
  // held play go first. Unset in the program; set only while no play runs.
  std::function<void(int64_t duration, int64_t position, const std::atomic<bool>& stopping)> progressGate;

 private:
  using StartPlayFn = int32_t (*)(int32_t, char**, int32_t, int32_t, int32_t, PlayerProgressProc, PlayerEventProc,
                                  void*);
  // Starts the library's play, its progress reports through the gate when one is set.
  int32_t Start(StartPlayFn start, int count, char** arguments);
  // The progress report the library makes, passed through the gate to the owner's callback.
  static void GatedProgress(int64_t duration, int64_t position, void* self);
  static void GatedEvent(int32_t code, void* self);
  std::atomic<bool> m_stopping{false};

  // Starts SDL for the window and loads the library; false when SDL does not start.
  bool PrepareStart(int windowId, bool setPosition);
};

// Calls the library's "Quit".
void QuitDllPlayer();
// Splits the options at blanks, puts "cc.exe" in front and "-x", width, "-y", height and the
// path behind, and starts playback with that list.
int StartDllPlayback(CString path, int windowId, CString options, CRect area, CDllPlayer* player);
// The argument list StartDllPlayback hands over.
CStringArray* BuildDllPlaybackArguments(CString path, CString options, CRect area, CStringArray* out);
