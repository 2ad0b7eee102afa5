/*
 * Maps the Windows module calls onto the dynamic loader, with the dlopen handle itself as the
 * HMODULE. The running program is a special case: its handle is opened once, shared by later
 * callers and never closed, and its path comes from /proc instead of the loader.
 */
#include "platform/base/Module.h"

#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "platform/base/Error.h"

namespace {

void* MainProgram() {
  static void* self = dlopen(nullptr, RTLD_NOW);
  return self;
}

std::string ExecutablePath() {
  char buf[4096];
  // readlink writes no terminator, so the length it returns delimits the string.
  ssize_t n = readlink("/proc/self/exe", buf, sizeof(buf) - 1);
  return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
}

}  // namespace

HMODULE LoadLibraryA(LPCSTR fileName) {
  if (!fileName || !*fileName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // RTLD_NOW makes a library with unresolved symbols fail here rather than at a later call into
  // it.
  void* h = dlopen(fileName, RTLD_NOW | RTLD_LOCAL);
  if (!h) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  return static_cast<HMODULE>(h);
}

BOOL FreeLibrary(HMODULE module) {
  if (!module) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // This handle is shared and was not loaded by the caller, so freeing it succeeds without closing
  // anything.
  if (module == MainProgram()) return TRUE;
  return dlclose(module) == 0 ? TRUE : FALSE;
}

FARPROC GetProcAddress(HMODULE module, LPCSTR procName) {
  if (!module || !procName) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  void* sym = dlsym(module, procName);
  if (!sym) {
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  return reinterpret_cast<FARPROC>(sym);
}

HMODULE GetModuleHandleA(LPCSTR moduleName) {
  if (!moduleName) return static_cast<HMODULE>(MainProgram());
  // RTLD_NOLOAD loads nothing, but a hit still adds a reference, which the dlclose below gives
  // back.
  void* h = dlopen(moduleName, RTLD_NOW | RTLD_NOLOAD);
  if (!h) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  dlclose(h);  // GetModuleHandle takes no reference; the library stays loaded by its owner
  return static_cast<HMODULE>(h);
}

DWORD GetModuleFileNameA(HMODULE module, LPSTR fileName, DWORD size) {
  std::string path;
  if (!module || module == MainProgram()) {
    path = ExecutablePath();
  } else {
    link_map* map = nullptr;
    if (dlinfo(module, RTLD_DI_LINKMAP, &map) == 0 && map && map->l_name) path = map->l_name;
  }
  if (path.empty()) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return 0;
  }
  if (!fileName || size == 0) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  // The terminator needs a byte too: with size 8, a path of 7 characters fits, while one of 10 is
  // cut to 7 and returns 8.
  if (path.size() >= size) {
    std::memcpy(fileName, path.data(), size - 1);
    fileName[size - 1] = '\0';
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return size;
  }
  std::memcpy(fileName, path.c_str(), path.size() + 1);
  return static_cast<DWORD>(path.size());
}
