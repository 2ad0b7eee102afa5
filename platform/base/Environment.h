// The process environment: environment variables, the current folder and the temporary folder.
// Each getter follows the Windows counting rules: it returns the characters copied without the
// terminator, or, when the buffer is too small, the size needed including the terminator.
#pragma once

#include "platform/base/WinTypes.h"

// 0 with ERROR_ENVVAR_NOT_FOUND when the variable is not set.
DWORD GetEnvironmentVariableA(LPCSTR name, LPSTR buffer, DWORD size);
// A null value removes the variable.
BOOL SetEnvironmentVariableA(LPCSTR name, LPCSTR value);
inline DWORD GetEnvironmentVariable(LPCSTR name, LPSTR buffer, DWORD size) {
  return GetEnvironmentVariableA(name, buffer, size);
}
inline BOOL SetEnvironmentVariable(LPCSTR name, LPCSTR value) { return SetEnvironmentVariableA(name, value); }

// The current folder, without a trailing '/'.
DWORD GetCurrentDirectoryA(DWORD size, LPSTR buffer);
inline DWORD GetCurrentDirectory(DWORD size, LPSTR buffer) { return GetCurrentDirectoryA(size, buffer); }

// The temporary folder ($TMPDIR, else /tmp), ending in '/'.
DWORD GetTempPathA(DWORD size, LPSTR buffer);
inline DWORD GetTempPath(DWORD size, LPSTR buffer) { return GetTempPathA(size, buffer); }
