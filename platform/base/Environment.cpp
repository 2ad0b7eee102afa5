/*
 * Serves environment variables, the current folder and the temporary folder from the C library's
 * environment and getcwd. Each getter builds its result in a local string, and CopyOut then
 * applies the counting rule they share. Access to the variables takes EnvironmentLock, while
 * getcwd runs without it.
 */
#include "platform/base/Environment.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "platform/base/Error.h"
#include "platform/base/Kernel.h"

namespace {

using kernel::EnvironmentLock;

// The value "/tmp/" needs 6 bytes: a size of 5 returns 6 and leaves the buffer untouched, while a
// size of 6 returns 5.
DWORD CopyOut(const std::string& value, LPSTR buffer, DWORD size) {
  if (!buffer || value.size() + 1 > size) return static_cast<DWORD>(value.size() + 1);
  std::memcpy(buffer, value.c_str(), value.size() + 1);
  return static_cast<DWORD>(value.size());
}

bool ValidName(LPCSTR name) { return name && *name && !std::strchr(name, '='); }

}  // namespace

DWORD GetEnvironmentVariableA(LPCSTR name, LPSTR buffer, DWORD size) {
  if (!ValidName(name)) {
    SetLastError(ERROR_ENVVAR_NOT_FOUND);
    return 0;
  }
  std::string value;
  {
    std::lock_guard<std::mutex> g(EnvironmentLock());
    const char* v = std::getenv(name);
    if (!v) {
      SetLastError(ERROR_ENVVAR_NOT_FOUND);
      return 0;
    }
    // Copied while the lock is held, since a later setenv or unsetenv may invalidate the pointer
    // from getenv.
    value = v;
  }
  return CopyOut(value, buffer, size);
}

BOOL SetEnvironmentVariableA(LPCSTR name, LPCSTR value) {
  if (!ValidName(name)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::lock_guard<std::mutex> g(EnvironmentLock());
  int r = value ? setenv(name, value, 1) : unsetenv(name);
  if (r != 0) {
    SetLastError(Win32ErrorFromErrno(errno));
    return FALSE;
  }
  return TRUE;
}

DWORD GetCurrentDirectoryA(DWORD size, LPSTR buffer) {
  char* cwd = getcwd(nullptr, 0);
  if (!cwd) {
    SetLastError(Win32ErrorFromErrno(errno));
    return 0;
  }
  std::string value = cwd;
  std::free(cwd);
  return CopyOut(value, buffer, size);
}

DWORD GetTempPathA(DWORD size, LPSTR buffer) {
  std::string value;
  {
    std::lock_guard<std::mutex> g(EnvironmentLock());
    const char* t = std::getenv("TMPDIR");
    value = (t && *t) ? t : "/tmp";
  }
  if (value.back() != '/') value += '/';
  return CopyOut(value, buffer, size);
}
