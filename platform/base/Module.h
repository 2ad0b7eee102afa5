// Modules: shared libraries loaded with dlopen, their symbols, and the running program's path.
#pragma once

#include "platform/base/WinTypes.h"

// A function pointer of no particular type; callers cast it to the function's type (void(void)
// is the type that such casts accept without a -Wcast-function-type warning).
typedef void (*FARPROC)();

// dlopen of the name (a name without '/' is searched as dlopen searches); null with
// ERROR_MOD_NOT_FOUND when it cannot be loaded. Each load is paired with a FreeLibrary.
HMODULE LoadLibraryA(LPCSTR fileName);
inline HMODULE LoadLibrary(LPCSTR fileName) { return LoadLibraryA(fileName); }
BOOL FreeLibrary(HMODULE module);
// dlsym; null with ERROR_PROC_NOT_FOUND. Cast the result to the function's type.
FARPROC GetProcAddress(HMODULE module, LPCSTR procName);
// Null: the running program. A name: that library when it is already loaded, else null.
HMODULE GetModuleHandleA(LPCSTR moduleName);
inline HMODULE GetModuleHandle(LPCSTR moduleName) { return GetModuleHandleA(moduleName); }

// The full path of the module's file (null: the running executable). Returns the characters
// copied without the terminator; when the buffer is too small the path is cut, terminated, the
// result is `size` and the last error ERROR_INSUFFICIENT_BUFFER. 0 on failure.
DWORD GetModuleFileNameA(HMODULE module, LPSTR fileName, DWORD size);
inline DWORD GetModuleFileName(HMODULE module, LPSTR fileName, DWORD size) {
  return GetModuleFileNameA(module, fileName, size);
}
