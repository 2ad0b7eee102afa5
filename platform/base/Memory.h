// Global memory blocks (GlobalAlloc and friends, as device-independent bitmaps are handed around)
// and the memory fill and copy helpers.
#pragma once

#include <cstring>

#include "platform/base/WinTypes.h"

#define GMEM_FIXED 0x0000u
#define GMEM_MOVEABLE 0x0002u
#define GMEM_ZEROINIT 0x0040u
#define GHND (GMEM_MOVEABLE | GMEM_ZEROINIT)
#define GPTR (GMEM_FIXED | GMEM_ZEROINIT)

// Blocks never move here, so the handle of a block is also its address (for both kinds);
// GlobalLock still counts locks on moveable blocks. Functions given a pointer that is not a live
// block fail with ERROR_INVALID_HANDLE instead of touching it.
HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes);
LPVOID GlobalLock(HGLOBAL mem);
// TRUE while the block is still locked; FALSE (last error NO_ERROR) once it is unlocked.
BOOL GlobalUnlock(HGLOBAL mem);
// The size asked for at allocation; 0 (with ERROR_INVALID_HANDLE) for an unknown block.
SIZE_T GlobalSize(HGLOBAL mem);
// Null on success; the handle itself when it is not a live block.
HGLOBAL GlobalFree(HGLOBAL mem);

inline void ZeroMemory(void* dest, size_t length) { std::memset(dest, 0, length); }
inline void FillMemory(void* dest, size_t length, BYTE fill) { std::memset(dest, fill, length); }
inline void CopyMemory(void* dest, const void* src, size_t length) { std::memcpy(dest, src, length); }
inline void MoveMemory(void* dest, const void* src, size_t length) { std::memmove(dest, src, length); }
