// Run-time binding of the FFmpeg libraries: the modules are loaded by name once per process and
// every FFmpeg function of the media layer is reached by its export name through one lookup.
//
// Call sites write FFCALL(av_log)(nullptr, AV_LOG_INFO, "...") : the name is looked up through
// g_getFFmpegProc and the address takes the type that the installed headers declare, so a call
// site cannot name a function that the headers of the bound release do not have.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

typedef void* (*FFmpegProcLookup)(const char* name);

// The lookup; null until LoadFFmpegDlls succeeds. Handed to the player library too.
extern FFmpegProcLookup g_getFFmpegProc;
// Module handles in load order.
extern std::vector<void*> g_ffmpegModules;
// Set by the first InitFFmpeg.
extern int g_ffmpegInitDone;
// Codec-name list read by LoadCodecNames (500 slots at most).
extern char** g_codecNames;
extern int g_codecNameCount;
// Codec identifiers of the current libavcodec, in the slot order that callers index.
constexpr int kCodecIdSlots = 500;
extern const int32_t g_codecIdTable[kCodecIdSlots];

// Loads the eight FFmpeg modules (and the optional SDL module) from `folder`, falling back to
// the system's library path for a module the folder lacks. 1 when all eight are loaded and are
// of the release this layer is written against, 0 otherwise (the lookup then stays unset).
int LoadFFmpegDlls(const char* folder);
// Address of an export from the first module, in load order, that has it; null when none does.
void* GetFFmpegProc(const char* name);
// Unloads every module and unsets the lookup.
void FreeFFmpegDlls();
// One-time start-up of the media layer; always 0. Only the first call's folder counts.
int InitFFmpeg(const char* folder);
// True once the lookup is set (the libraries are bound).
bool FFmpegBound();

// Loads `count` modules by file name (folder first, then the library path) and appends them to
// g_ffmpegModules; 1 when all loaded, 0 at the first that does not (those before it stay).
int LoadModuleList(const char* folder, const char* const* names, int count);

void LoadCodecNames(const char* path);
int FindCodecIdByName(const char* name);
int FreeCodecNames();
int GetCodecIdAt(int index);

// A resolved address, kept per call site for as long as the module set does not change.
struct FFmpegProcSlot {
  std::atomic<void*> address{nullptr};
  std::atomic<unsigned> generation{0};
};
extern std::atomic<unsigned> g_ffmpegModuleGeneration;
// Resolves `name` into the slot; never returns null (a missing export is a build of another
// release, which LoadFFmpegDlls refuses, so reaching it is a programming error that stops here).
void* ResolveFFmpegProc(FFmpegProcSlot& slot, const char* name);

#define FFCALL(fn)                                                              \
  ([]() {                                                                       \
    static FFmpegProcSlot ff_slot_;                                             \
    return reinterpret_cast<decltype(&::fn)>(ResolveFFmpegProc(ff_slot_, #fn)); \
  }())
