// GlobalAlloc and its companions: memory blocks handed between libraries (device-independent
// bitmaps). Blocks never move here, so the handle of a block is also its address (for both
// kinds); GlobalLock still counts locks on moveable blocks. The functions know every live block:
// given a pointer that is not one (freed, or never allocated here) they fail with
// ERROR_INVALID_HANDLE and never touch it.
#pragma once

#include "platform/base/WinTypes.h"

#define GMEM_FIXED 0x0000
#define GMEM_MOVEABLE 0x0002
#define GMEM_ZEROINIT 0x0040
#define GHND (GMEM_MOVEABLE | GMEM_ZEROINIT)
#define GPTR (GMEM_FIXED | GMEM_ZEROINIT)

HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes);
LPVOID GlobalLock(HGLOBAL mem);
// TRUE while the block is still locked; FALSE (last error NO_ERROR) once it is unlocked.
BOOL GlobalUnlock(HGLOBAL mem);
// Null on success; the handle itself when it is not a live block.
HGLOBAL GlobalFree(HGLOBAL mem);
// The size asked for at allocation; 0 (with ERROR_INVALID_HANDLE) for an unknown block.
SIZE_T GlobalSize(HGLOBAL mem);
