#include "ReUse/HulFFMpeg/DLLManager.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavcodec/version_major.h>
#include <libavdevice/avdevice.h>
#include <libavdevice/version_major.h>
#include <libavfilter/avfilter.h>
#include <libavfilter/version_major.h>
#include <libavformat/avformat.h>
#include <libavformat/version_major.h>
#include <libavutil/avutil.h>
#include <libavutil/version.h>
#include <libpostproc/postprocess.h>
#include <libpostproc/version_major.h>
#include <libswresample/swresample.h>
#include <libswresample/version_major.h>
#include <libswscale/swscale.h>
#include <libswscale/version_major.h>
}

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <strings.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <mutex>
#include <string>

FFmpegProcLookup g_getFFmpegProc = nullptr;
std::vector<void*> g_ffmpegModules;
int g_ffmpegInitDone = 0;
char** g_codecNames = nullptr;
int g_codecNameCount = 0;
std::atomic<unsigned> g_ffmpegModuleGeneration{1};

namespace {

// The FFmpeg 5.1 module set, in the order the lookup searches it. Each library is loaded after
// the ones it depends on, so that copies in the program folder are the ones their dependents
// bind to rather than a second copy from the system's path.
const char* const kFFmpegModules[] = {
    "libavutil.so.57",  "libswresample.so.4", "libswscale.so.6",  "libpostproc.so.56",
    "libavcodec.so.59", "libavformat.so.59",  "libavfilter.so.8", "libavdevice.so.59",
};
const char* const kSdlModule = "libSDL2-2.0.so.0";

// dlopen of `name` inside `folder` when that file exists, else by name from the library path.
void* OpenModule(const char* folder, const char* name) {
  if (folder && *folder) {
    char path[4096];
    int n = snprintf(path, sizeof(path), "%s/%s", folder, name);
    if (n > 0 && static_cast<size_t>(n) < sizeof(path) && access(path, F_OK) == 0) {
      if (void* h = dlopen(path, RTLD_NOW | RTLD_LOCAL)) return h;
    }
  }
  return dlopen(name, RTLD_NOW | RTLD_LOCAL);
}

// The major version a library reports through its version export, or -1.
int MajorOf(const char* versionExport) {
  for (void* h : g_ffmpegModules) {
    if (void* p = dlsym(h, versionExport)) return static_cast<int>(reinterpret_cast<unsigned (*)()>(p)() >> 16);
  }
  return -1;
}

bool ReleaseMatches() {
  struct {
    const char* fn;
    int major;
  } const want[] = {
      {"avutil_version", LIBAVUTIL_VERSION_MAJOR},         {"avcodec_version", LIBAVCODEC_VERSION_MAJOR},
      {"avformat_version", LIBAVFORMAT_VERSION_MAJOR},     {"avfilter_version", LIBAVFILTER_VERSION_MAJOR},
      {"avdevice_version", LIBAVDEVICE_VERSION_MAJOR},     {"swscale_version", LIBSWSCALE_VERSION_MAJOR},
      {"swresample_version", LIBSWRESAMPLE_VERSION_MAJOR}, {"postproc_version", LIBPOSTPROC_VERSION_MAJOR},
  };
  for (const auto& w : want) {
    if (MajorOf(w.fn) != w.major) return false;
  }
  return true;
}

}  // namespace

int LoadModuleList(const char* folder, const char* const* names, int count) {
  for (int i = 0; i < count; ++i) {
    void* h = OpenModule(folder, names[i]);
    if (!h) return 0;
    g_ffmpegModules.push_back(h);
  }
  return 1;
}

int LoadFFmpegDlls(const char* folder) {
  if (!LoadModuleList(folder, kFFmpegModules, static_cast<int>(std::size(kFFmpegModules)))) return 0;
  // A set of another release would answer names with functions of other signatures.
  if (!ReleaseMatches()) return 0;
  if (void* sdl = OpenModule(folder, kSdlModule)) g_ffmpegModules.push_back(sdl);
  g_getFFmpegProc = GetFFmpegProc;
  g_ffmpegModuleGeneration.fetch_add(1, std::memory_order_acq_rel);
  return 1;
}

void* GetFFmpegProc(const char* name) {
  if (!name) return nullptr;
  for (void* h : g_ffmpegModules) {
    if (void* p = dlsym(h, name)) return p;
  }
  return nullptr;
}

void FreeFFmpegDlls() {
  g_getFFmpegProc = nullptr;
  g_ffmpegModuleGeneration.fetch_add(1, std::memory_order_acq_rel);
  for (void* h : g_ffmpegModules) dlclose(h);
  g_ffmpegModules.clear();
}

int InitFFmpeg(const char* folder) {
  // Readers and writers opened on different threads at once load the modules once.
  static std::mutex initLock;
  std::lock_guard<std::mutex> hold(initLock);
  if (g_ffmpegInitDone) return 0;
  g_ffmpegInitDone = 1;  // before loading: a failed load is not retried
  LoadFFmpegDlls(folder);
  setvbuf(stderr, nullptr, _IONBF, 0);
  // The registration calls of older releases are gone: codecs, formats, filters and devices are
  // known once the modules are loaded. Network start-up is still asked for.
  if (FFmpegBound()) FFCALL(avformat_network_init)();
  return 0;
}

bool FFmpegBound() { return g_getFFmpegProc != nullptr; }

void* ResolveFFmpegProc(FFmpegProcSlot& slot, const char* name) {
  unsigned gen = g_ffmpegModuleGeneration.load(std::memory_order_acquire);
  if (slot.generation.load(std::memory_order_acquire) == gen) {
    if (void* a = slot.address.load(std::memory_order_relaxed)) return a;
  }
  FFmpegProcLookup lookup = g_getFFmpegProc;
  void* a = lookup ? lookup(name) : nullptr;
  if (!a) {
    fprintf(stderr, "FFmpeg function %s is not bound\n", name);
    std::abort();
  }
  slot.address.store(a, std::memory_order_relaxed);
  slot.generation.store(gen, std::memory_order_release);
  return a;
}

// ---------------------------------------------------------------------------------------------
// Codec names

void LoadCodecNames(const char* path) {
  if (g_codecNameCount > 0) return;
  if (!g_codecNames) g_codecNames = static_cast<char**>(calloc(kCodecIdSlots, sizeof(char*)));
  if (!g_codecNames) return;
  g_codecNameCount = 0;
  if (!path) return;
  // A missing file is created empty, as the open-always disposition does.
  int fd = open(path, O_RDONLY | O_CREAT, 0644);
  if (fd < 0) fd = open(path, O_RDONLY);
  if (fd < 0) return;
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0) {
    close(fd);
    return;
  }
  size_t size = static_cast<size_t>(st.st_size);
  char* buf = static_cast<char*>(malloc(size + 1));
  if (!buf) {
    close(fd);
    return;
  }
  size_t got = 0;
  while (got < size) {
    ssize_t r = read(fd, buf + got, size - got);
    if (r <= 0) break;
    got += static_cast<size_t>(r);
  }
  close(fd);
  buf[got] = 0;

  int count = 0;
  size_t pos = 0;
  while (pos < got && count < kCodecIdSlots) {
    const char* nl = static_cast<const char*>(memchr(buf + pos, '\n', got - pos));
    if (!nl) break;  // a last line without a line feed is ignored
    size_t len = static_cast<size_t>(nl - (buf + pos));
    const char* line = buf + pos;
    pos += len + 1;
    if (len <= 2) continue;
    std::string text(line, len - 1);  // without its last character (the CR of a CR LF)
    if (text.find("/*") != std::string::npos || text.find("*/") != std::string::npos) continue;
    size_t open = text.find('{');
    if (open == std::string::npos) continue;
    size_t close = text.find('}');
    if (close == std::string::npos || close <= open + 1) continue;
    std::string name = text.substr(open + 1, close - open - 1);
    g_codecNames[count++] = strdup(name.c_str());
  }
  free(buf);
  g_codecNameCount = count;
}

int FindCodecIdByName(const char* name) {
  if (!name || !g_codecNames) return 0;
  for (int i = 0; i < g_codecNameCount; ++i) {
    if (g_codecNames[i] && strcasecmp(g_codecNames[i], name) == 0) return g_codecIdTable[i];
  }
  return 0;
}

int FreeCodecNames() {
  if (g_codecNames) {
    for (int i = 0; i < kCodecIdSlots; ++i) free(g_codecNames[i]);
    free(g_codecNames);
  }
  g_codecNames = nullptr;
  g_codecNameCount = 0;
  return 0;
}

int GetCodecIdAt(int index) {
  if (index < 0 || index >= kCodecIdSlots) return 0;
  return g_codecIdTable[index];
}
