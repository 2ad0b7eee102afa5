// The memory fill and copy helpers (global memory blocks are in GlobalMemory.h).
#pragma once

#include <cstring>

#include "platform/base/GlobalMemory.h"
#include "platform/base/WinTypes.h"

inline void ZeroMemory(void* dest, size_t length) { std::memset(dest, 0, length); }
inline void FillMemory(void* dest, size_t length, BYTE fill) { std::memset(dest, fill, length); }
inline void CopyMemory(void* dest, const void* src, size_t length) { std::memcpy(dest, src, length); }
inline void MoveMemory(void* dest, const void* src, size_t length) { std::memmove(dest, src, length); }
