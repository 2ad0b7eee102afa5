// Closing and waiting on kernel-object handles: files, find and snapshot handles, events,
// mutexes, semaphores, threads and processes all live in one handle table.
#pragma once

#include "platform/base/WinTypes.h"

#define WAIT_OBJECT_0 0x00000000u
#define WAIT_ABANDONED 0x00000080u
#define WAIT_ABANDONED_0 0x00000080u
#define WAIT_TIMEOUT 0x00000102u
#define WAIT_FAILED 0xFFFFFFFFu
#define MAXIMUM_WAIT_OBJECTS 64u
#define STILL_ACTIVE 259u

// FALSE with ERROR_INVALID_HANDLE for a handle that is not open (closed before, or never made).
BOOL CloseHandle(HANDLE h);

// Waits for an event, mutex, semaphore, thread or process. Returns WAIT_OBJECT_0, WAIT_ABANDONED
// (a mutex whose owner thread ended without releasing it; the caller now owns it), WAIT_TIMEOUT,
// or WAIT_FAILED with the last error set (an invalid handle, or one that cannot be waited on).
DWORD WaitForSingleObject(HANDLE h, DWORD milliseconds);
// Waits until one (waitAll FALSE: the lowest index that is ready) or all of the objects are
// signalled; all are taken at one instant. WAIT_OBJECT_0 + i, WAIT_ABANDONED_0 + i,
// WAIT_TIMEOUT or WAIT_FAILED. At most MAXIMUM_WAIT_OBJECTS handles, no handle twice with waitAll.
DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds);
