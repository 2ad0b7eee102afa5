/*
 * Forwards playback, control and property calls to a player library whose exports are found by
 * name at each call, so a missing library or export yields a default result instead of a link
 * error. A start goes through PrepareStart, which brings up SDL, loads the library, hands it the
 * FFmpeg lookup and fetches the player handle that later calls pass along. The lookup
 * g_getFFmpegProc must be set before that, or the start fails. The module handle is global, while
 * the player handle and callbacks belong to each object. The current frame can also be saved as a
 * picture, and bitmaps can be saved or drawn.
 */
#include "ReUse/DllPlayer/DllPlayer.h"

#include <string>
#include <vector>

#include "ReUse/FileManager.h"
#include "ReUse/GdiDrawing.h"
#include "ReUse/GdiplusDrawing.h"
#include "ReUse/HulFFMpeg/DLLManager.h"
#include "ReUse/HulFFMpeg/FrameConvert.h"
#include "ReUse/StringManager.h"
#include "platform/base/Environment.h"
#include "platform/base/Module.h"
#include "platform/gdiplus/gdiplus.h"

HMODULE g_playerDll = nullptr;

namespace {

// An export of the library by name, looked up at every call; null when missing.
template <typename Fn>
Fn Export(const char* name) {
  // The cast checks nothing: Fn must match the export's real parameters and result, or the call
  // corrupts its arguments.
  return g_playerDll ? reinterpret_cast<Fn>(GetProcAddress(g_playerDll, name)) : nullptr;
}

template <typename Fn>
Fn LookupFn(const char* name) {
  // The same for functions reached through the host's lookup, used here for SDL; null while no
  // lookup is set.
  return g_getFFmpegProc ? reinterpret_cast<Fn>(g_getFFmpegProc(name)) : nullptr;
}

// The library beside the program, else in the folder above it (Lumivo lives in a sub-folder of
// the program folder).
HMODULE LoadPlayerLibrary() {
  CString folder = CFileManager::GetAppFolder();
  for (CString candidate : {folder, CFileManager::GetFolderFromPath(folder)}) {
    CString path = candidate + "/" + kPlayerLibraryName;
    if (!CFileManager::FileExists(path)) continue;
    // A file that exists but does not load is passed over, and the next folder is tried.
    if (HMODULE module = LoadLibrary(path)) return module;
  }
  return nullptr;
}

}  // namespace

CDllPlayer::CDllPlayer() { g_playerDll = nullptr; }

CDllPlayer::~CDllPlayer() {
  if (g_playerDll) {
    // The library's plays end before it goes.
    m_stopping = true;
    // m_stopping is already raised here, so a progressGate holding a play can let it go. Unloading
    // comes last because a running play executes code inside the library.
    if (auto quit = Export<void (*)()>("Quit")) quit();
    FreeLibrary(g_playerDll);
  }
}

// The environment variables are set before SDL_Init because SDL reads them when its video part
// starts.
bool CDllPlayer::PrepareStart(int windowId, bool setPosition) {
  char id[16];
  std::snprintf(id, sizeof(id), "%d", windowId);
  SetEnvironmentVariableA("SDL_WINDOWID", id);
  if (setPosition) SetEnvironmentVariableA("SDL_VIDEO_WINDOW_POS", "0,0");
  auto sdlInit = LookupFn<int (*)(uint32_t)>("SDL_Init");
  // Timer, audio and video; a machine without a sound device (where the audio part fails) still
  // plays the pictures, without sound.
  if (!sdlInit || (sdlInit(0x31) != 0 && sdlInit(0x21) != 0)) return false;
  if (auto setModule = LookupFn<void (*)(void*)>("SDL_SetModuleHandle")) setModule(GetModuleHandle(nullptr));
  // A failed load does not make this method fail. The callers notice it when the "StartPlay"
  // export comes back null: PlayFile then answers -1, and StartPlay does nothing and returns 0.
  if (!g_playerDll) g_playerDll = LoadPlayerLibrary();
  // Repeated at every start, since Init may have run before the library was loaded, when there was
  // no export to receive the lookup.
  if (auto setter = Export<void (*)(PlayerProcLookup)>("SetProcessGetterHandler")) setter(g_getFFmpegProc);
  // Without this export the handle keeps its former value, -1 on a new object.
  if (auto find = Export<int32_t (*)()>("FindIdleVideoStateObjectHandle")) m_playerHandle = find();
  return true;
}

int CDllPlayer::StartPlay(char** arguments, int count, int windowId) {
  if (!PrepareStart(windowId, false)) return 0;
  if (auto start = Export<StartPlayFn>("StartPlay")) Start(start, count, arguments);
  return 0;
}

int CDllPlayer::PlayFile(const char* path, int windowId, int) {
  if (!PrepareStart(windowId, true)) return 0;
  // The library takes char**, so the words are copied into writable strings that live until Start
  // returns. A null path becomes an empty argument.
  std::string program = "cc", file = path ? path : "";
  char* arguments[2] = {program.data(), file.data()};
  auto start = Export<StartPlayFn>("StartPlay");
  return start ? Start(start, 2, arguments) : -1;
}

int32_t CDllPlayer::Start(StartPlayFn start, int count, char** arguments) {
  // Cleared before the play begins; a flag left over from an earlier Stop would tell the gate to
  // let go at once.
  m_stopping = false;
  if (!progressGate)
    return start(count, arguments, 0, m_startParam, m_playerHandle, m_progressProc, m_eventProc, m_owner);
  // With a gate, the player itself travels as the owner pointer, so both callbacks must be the
  // gated ones, which put m_owner back. Passing m_eventProc directly would hand it the player
  // instead. The choice is made here, so a gate set later has no effect on this play.
  return start(count, arguments, 0, m_startParam, m_playerHandle, &CDllPlayer::GatedProgress, &CDllPlayer::GatedEvent,
               this);
}

void CDllPlayer::GatedProgress(int64_t duration, int64_t position, void* self) {
  auto* player = static_cast<CDllPlayer*>(self);
  if (player->m_progressProc) player->m_progressProc(duration, position, player->m_owner);
  // Called without a test because this callback is installed only when a gate is set. Emptying
  // progressGate during a play would make this call throw std::bad_function_call.
  player->progressGate(duration, position, player->m_stopping);
}

void CDllPlayer::GatedEvent(int32_t code, void* self) {
  auto* player = static_cast<CDllPlayer*>(self);
  if (player->m_eventProc) player->m_eventProc(code, player->m_owner);
}

void CDllPlayer::Stop(BYTE flag) {
  // Must precede the library's Stop, which waits for the play's thread: a gate still holding that
  // thread would never see the flag, and both sides would wait forever.
  m_stopping = true;
  if (auto stop = Export<void (*)(uint8_t, int32_t)>("Stop")) stop(flag, m_playerHandle);
}
// This and the two methods below are written out by hand because the export list leaves them out.
void CDllPlayer::Pause() {
  if (auto f = Export<void (*)(int32_t)>("Pause")) f(m_playerHandle);
}
void CDllPlayer::Resume() {
  if (auto f = Export<void (*)(int32_t)>("Resume")) f(m_playerHandle);
}
void CDllPlayer::TogglePause() {
  if (auto f = Export<void (*)(int32_t)>("TogglePause")) f(m_playerHandle);
}

int CDllPlayer::LocateAt(double fraction) {
  // A negative handle means no player state has been obtained yet, so the library is not asked.
  if (m_playerHandle < 0) return -1;
  auto f = Export<int32_t (*)(int32_t, double)>("LocateAt");
  return f ? f(m_playerHandle, fraction) : -1;
}

void QuitDllPlayer() {
  // Leaves the module loaded and g_playerDll unchanged; before the first load it does nothing.
  if (auto f = Export<void (*)()>("Quit")) f();
}

int CDllPlayer::Init(const char* folder, int) {
  InitFFmpeg(folder);
  // Reaches the library only if an earlier start has loaded it; otherwise PrepareStart passes the
  // lookup on after loading.
  if (auto setter = Export<void (*)(PlayerProcLookup)>("SetProcessGetterHandler")) setter(g_getFFmpegProc);
  return 1;
}

// Leaves the library and the player handle alone; unloading is the destructor's work.
void CDllPlayer::Uninit() { FreeCodecNames(); }

// ---- Frames ----

int CDllPlayer::SaveCurrentFrameBmp(const char* path) {
  // The library returns the frame's address as an integer. The cast requires that it and this
  // program agree on the layout of AVFrame. The frame is not freed here, while the bitmap made
  // from it is.
  auto frame = reinterpret_cast<AVFrame*>(CurrentFrame());
  HBITMAP bitmap = nullptr;
  // Turned as the play shows it (the frame carries its stream's display matrix).
  if (!frame || FrameToHBitmap(frame, &bitmap, FramePictureTurn(frame)) < 0 || !bitmap) return 0;
  int ok = CGdiDrawing::SaveBitmapToBmpFile(bitmap, path) ? 1 : 0;
  DeleteObject(bitmap);
  return ok;
}

int CDllPlayer::SaveCurrentFrameJpg(const char* path) {
  auto frame = reinterpret_cast<AVFrame*>(CurrentFrame());
  Gdiplus::Bitmap* bitmap = nullptr;
  // No frame, a failed conversion and a missing bitmap all end in 0, before any file is written.
  if (!frame || FrameToBitmap(frame, &bitmap, nullptr, FramePictureTurn(frame)) < 0 || !bitmap) return 0;
  int ok = CGdiplusDrawing::SaveImageAs(bitmap, "image/jpg", path) ? 1 : 0;
  delete bitmap;
  return ok;
}

// The result tells whether a bitmap was given, not whether the file was written. The bitmap stays
// the caller's.
int CDllPlayer::SaveBitmapBmp(HBITMAP bitmap, const char* path) {
  if (!bitmap) return 0;
  CGdiDrawing::SaveBitmapToBmpFile(bitmap, path);
  return 1;
}

int CDllPlayer::SaveBitmapJpg(HBITMAP bitmap, const char* path) {
  if (!bitmap) return 0;
  Gdiplus::Bitmap* image = Gdiplus::Bitmap::FromHBITMAP(bitmap, nullptr);
  // The GDI+ image is a temporary made for the encoder and deleted below; the caller's HBITMAP is
  // left alone.
  if (image) CGdiplusDrawing::SaveImageAs(image, "image/jpg", path);
  delete image;
  return 1;
}

int CDllPlayer::DrawBitmapTo(HBITMAP bitmap, HDC dc, int x, int y, int width, int height, int fit, int) {
  if (!bitmap) return 0;
  Gdiplus::Bitmap* image = Gdiplus::Bitmap::FromHBITMAP(bitmap, nullptr);
  if (!image) return 0;
  Gdiplus::Bitmap* drawn = image;
  // With fit 1, a 1920 x 1080 bitmap meant for 640 x 360 goes through ResizeImage first.
  // Otherwise, or when resizing yields nothing, DrawImage scales the original, so the target
  // rectangle is the same either way.
  if (fit == 1 && (int(image->GetWidth()) != width || int(image->GetHeight()) != height)) {
    Gdiplus::Bitmap* resized = nullptr;
    CGdiplusDrawing::ResizeImage(image, width, height, &resized);
    if (resized) drawn = resized;
  }
  Gdiplus::Graphics graphics(dc);
  graphics.DrawImage(drawn, x, y, width, height);
  // drawn either points to image itself or owns the resized copy; the test avoids deleting the
  // same object twice.
  if (drawn != image) delete drawn;
  delete image;
  return 1;
}

// ---- Thin accessors ----

#define DLLPLAYER_HANDLE_CALL(name)                                   \
  void CDllPlayer::name() {                                           \
    if (auto f = Export<void (*)(int32_t)>(#name)) f(m_playerHandle); \
  }
// Each list in DllPlayerExports.h expands to one method per name, and the same token becomes the
// export's name: Mute yields GetMute and SetMute, which look up "GetMute" and "SetMute". Renaming
// a list entry therefore changes both the method and the export sought. Setters pass the value
// first and the handle last.
KESTRUM_HANDLE_CALLS_EXCEPT_PAUSE(DLLPLAYER_HANDLE_CALL)

#define DLLPLAYER_BOOL(name)                                                                \
  BYTE CDllPlayer::Get##name() {                                                            \
    auto f = Export<uint8_t (*)(int32_t)>("Get" #name);                                     \
    return f ? f(m_playerHandle) : 0;                                                       \
  }                                                                                         \
  void CDllPlayer::Set##name(BYTE value) {                                                  \
    if (auto f = Export<void (*)(uint8_t, int32_t)>("Set" #name)) f(value, m_playerHandle); \
  }
KESTRUM_BOOL_PROPERTIES(DLLPLAYER_BOOL)

#define DLLPLAYER_BOOL_GETTER(name)                     \
  BYTE CDllPlayer::Get##name() {                        \
    auto f = Export<uint8_t (*)(int32_t)>("Get" #name); \
    return f ? f(m_playerHandle) : 0;                   \
  }
KESTRUM_BOOL_GETTERS(DLLPLAYER_BOOL_GETTER)

#define DLLPLAYER_INT(name)                                                                 \
  int32_t CDllPlayer::Get##name() {                                                         \
    auto f = Export<int32_t (*)(int32_t)>("Get" #name);                                     \
    return f ? f(m_playerHandle) : 0;                                                       \
  }                                                                                         \
  void CDllPlayer::Set##name(int32_t value) {                                               \
    if (auto f = Export<void (*)(int32_t, int32_t)>("Set" #name)) f(value, m_playerHandle); \
  }
KESTRUM_INT_PROPERTIES(DLLPLAYER_INT)

#define DLLPLAYER_INT_GETTER(name)                      \
  int32_t CDllPlayer::Get##name() {                     \
    auto f = Export<int32_t (*)(int32_t)>("Get" #name); \
    return f ? f(m_playerHandle) : 0;                   \
  }
KESTRUM_INT_GETTERS(DLLPLAYER_INT_GETTER)

#define DLLPLAYER_PAIR(name)                                                                  \
  void CDllPlayer::name(int32_t a, int32_t b) {                                               \
    if (auto f = Export<void (*)(int32_t, int32_t, int32_t)>(#name)) f(a, b, m_playerHandle); \
  }
KESTRUM_PAIR_CALLS(DLLPLAYER_PAIR)

void CDllPlayer::Seek(int32_t a, int32_t b, int32_t c, BYTE flag) {
  if (auto f = Export<void (*)(int32_t, int32_t, int32_t, uint8_t, int32_t)>("Seek")) f(a, b, c, flag, m_playerHandle);
}
void CDllPlayer::SeekDelta(int32_t a, int32_t b, int32_t c, BYTE flag) {
  if (auto f = Export<void (*)(int32_t, int32_t, int32_t, uint8_t, int32_t)>("SeekDelta"))
    f(a, b, c, flag, m_playerHandle);
}
BYTE CDllPlayer::SendVideoFilterCommand(int32_t a, int32_t b, int32_t c, int32_t d) {
  auto f = Export<uint8_t (*)(int32_t, int32_t, int32_t, int32_t, int32_t)>("SendVideoFilterCommand");
  return f ? f(a, b, c, d, m_playerHandle) : 0;
}
BYTE CDllPlayer::DefaultOptions(int32_t value) {
  auto f = Export<uint8_t (*)(int32_t, int32_t)>("DefaultOptions");
  return f ? f(value, m_playerHandle) : 0;
}
// Carries a pointer, so the type must be pointer-wide; a 32-bit result would cut the address on a
// 64-bit system. The two frame savers treat 0 as no frame.
intptr_t CDllPlayer::CurrentFrame() {
  auto f = Export<intptr_t (*)(int32_t)>("CurrentFrame");
  return f ? f(m_playerHandle) : 0;
}
int32_t CDllPlayer::CurrentFramePTS(int32_t a, int32_t b) {
  auto f = Export<int32_t (*)(int32_t, int32_t, int32_t)>("CurrentFramePTS");
  return f ? f(a, b, m_playerHandle) : 0;
}
// Written out by hand because the getter returns a float while the setter takes an int32, a pair
// the property lists cannot express.
float CDllPlayer::GetAspectRatio() {
  auto f = Export<float (*)(int32_t)>("GetAspectRatio");
  return f ? f(m_playerHandle) : 0.0f;
}
void CDllPlayer::SetAspectRatio(int32_t value) {
  if (auto f = Export<void (*)(int32_t, int32_t)>("SetAspectRatio")) f(value, m_playerHandle);
}
// A 16-bit property, whereas the lists cover bytes and 32-bit values, so this pair is written out
// too.
int16_t CDllPlayer::GetAudioVolume() {
  auto f = Export<int16_t (*)(int32_t)>("GetAudioVolume");
  return f ? f(m_playerHandle) : 0;
}
void CDllPlayer::SetAudioVolume(int16_t value) {
  if (auto f = Export<void (*)(int16_t, int32_t)>("SetAudioVolume")) f(value, m_playerHandle);
}

// ---- Montaro's start ----

CStringArray* BuildDllPlaybackArguments(CString path, CString options, CRect area, CStringArray* out) {
  out->RemoveAll();
  // Trimmed before the test, so options made of blanks count as none.
  options.Trim();
  if (!options.IsEmpty()) CStringManager::SplitString(options, " ", out, 0, "");
  out->InsertAt(0, CString("cc.exe"));
  CString number;
  out->Add("-x");
  number.Format("%d", area.Width());
  out->Add(number);
  out->Add("-y");
  number.Format("%d", area.Height());
  out->Add(number);
  // Added after the splitting, as one element, so blanks in the path do not break it up. Options
  // "-an", a 640 x 480 area and "a b.avi" give: cc.exe, -an, -x, 640, -y, 480, a b.avi.
  out->Add(path);
  return out;
}

int StartDllPlayback(CString path, int windowId, CString options, CRect area, CDllPlayer* player) {
  if (!player) return 0;
  CStringArray list;
  BuildDllPlaybackArguments(path, options, area, &list);
  std::vector<std::string> words;
  for (INT_PTR i = 0; i < list.GetSize(); ++i) words.emplace_back(list.GetAt(i));
  // The pointers are collected once words is complete: growing that vector may move its strings
  // and leave earlier pointers dangling. Both vectors last until StartPlay returns.
  std::vector<char*> argv;
  for (auto& w : words) argv.push_back(w.data());
  return player->StartPlay(argv.data(), int(argv.size()), windowId);
}
