// Win32 file handles over POSIX descriptors: CreateFile with share modes, reading and writing,
// the file pointer, sizes, byte-range locks and file times. Paths use '/'; a missing name is
// looked up ignoring case when an existing file is opened (PathCase.h).
#pragma once

#include "platform/base/Handle.h"
#include "platform/base/WinTypes.h"

#define GENERIC_READ 0x80000000u
#define GENERIC_WRITE 0x40000000u
#define GENERIC_EXECUTE 0x20000000u
#define GENERIC_ALL 0x10000000u

#define FILE_SHARE_READ 0x00000001u
#define FILE_SHARE_WRITE 0x00000002u
#define FILE_SHARE_DELETE 0x00000004u

#define CREATE_NEW 1u
#define CREATE_ALWAYS 2u
#define OPEN_EXISTING 3u
#define OPEN_ALWAYS 4u
#define TRUNCATE_EXISTING 5u

#define FILE_ATTRIBUTE_READONLY 0x00000001u
#define FILE_ATTRIBUTE_HIDDEN 0x00000002u
#define FILE_ATTRIBUTE_SYSTEM 0x00000004u
#define FILE_ATTRIBUTE_DIRECTORY 0x00000010u
#define FILE_ATTRIBUTE_ARCHIVE 0x00000020u
#define FILE_ATTRIBUTE_NORMAL 0x00000080u
#define FILE_ATTRIBUTE_TEMPORARY 0x00000100u
#define FILE_ATTRIBUTE_REPARSE_POINT 0x00000400u

#define FILE_FLAG_WRITE_THROUGH 0x80000000u
#define FILE_FLAG_OVERLAPPED 0x40000000u
#define FILE_FLAG_NO_BUFFERING 0x20000000u
#define FILE_FLAG_RANDOM_ACCESS 0x10000000u
#define FILE_FLAG_SEQUENTIAL_SCAN 0x08000000u
#define FILE_FLAG_DELETE_ON_CLOSE 0x04000000u
#define FILE_FLAG_BACKUP_SEMANTICS 0x02000000u

#define INVALID_FILE_SIZE 0xFFFFFFFFu
#define INVALID_SET_FILE_POINTER 0xFFFFFFFFu
#define INVALID_FILE_ATTRIBUTES 0xFFFFFFFFu

#define FILE_BEGIN 0u
#define FILE_CURRENT 1u
#define FILE_END 2u

#define LOCKFILE_FAIL_IMMEDIATELY 0x00000001u
#define LOCKFILE_EXCLUSIVE_LOCK 0x00000002u

// Only the offset fields are used: I/O is synchronous, and an OVERLAPPED given to ReadFile or
// WriteFile moves the file pointer to its offset first.
struct OVERLAPPED {
  ULONG_PTR Internal;
  ULONG_PTR InternalHigh;
  DWORD Offset;
  DWORD OffsetHigh;
  HANDLE hEvent;
};
typedef OVERLAPPED* LPOVERLAPPED;

// Opens or creates a file. Windows rules:
// - disposition CREATE_NEW (fails with ERROR_FILE_EXISTS), CREATE_ALWAYS (cuts an existing
//   file), OPEN_EXISTING, OPEN_ALWAYS, TRUNCATE_EXISTING (needs GENERIC_WRITE); after
//   CREATE_ALWAYS or OPEN_ALWAYS the last error is ERROR_ALREADY_EXISTS when the file was there,
//   else 0;
// - share modes hold between the handles of this process: an open is refused with
//   ERROR_SHARING_VIOLATION when its access is not shared by a handle already open on the file,
//   or when it does not share the access of such a handle;
// - a read-only file (no write permission bits) refuses write access with ERROR_ACCESS_DENIED,
//   also for root; FILE_ATTRIBUTE_READONLY creates a read-only file;
// - a folder opens only with FILE_FLAG_BACKUP_SEMANTICS and without write access;
// - failure: INVALID_HANDLE_VALUE with ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND, ...
HANDLE CreateFileA(LPCSTR fileName, DWORD desiredAccess, DWORD shareMode, LPSECURITY_ATTRIBUTES sa,
                   DWORD creationDisposition, DWORD flagsAndAttributes, HANDLE templateFile);
inline HANDLE CreateFile(LPCSTR fileName, DWORD desiredAccess, DWORD shareMode, LPSECURITY_ATTRIBUTES sa,
                         DWORD creationDisposition, DWORD flagsAndAttributes, HANDLE templateFile) {
  return CreateFileA(fileName, desiredAccess, shareMode, sa, creationDisposition, flagsAndAttributes, templateFile);
}

// Reads up to `toRead` bytes; TRUE with *read = 0 at the end of the file. Needs GENERIC_READ.
BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD toRead, LPDWORD read, LPOVERLAPPED overlapped);
// Writes every byte or fails (a full disk gives FALSE with the bytes written so far in *written
// and ERROR_DISK_FULL). Needs GENERIC_WRITE (else FALSE, ERROR_ACCESS_DENIED, 0 written).
BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD toWrite, LPDWORD written, LPOVERLAPPED overlapped);

// Moves the file pointer (a position past the end is allowed; a write there fills the gap with
// zeros). Without `distanceHigh` the distance is a signed 32-bit value and a new position that
// does not fit in 32 bits fails. Returns the low 32 bits of the new position and stores the high
// ones in *distanceHigh; INVALID_SET_FILE_POINTER with a non-zero last error on failure
// (ERROR_NEGATIVE_SEEK before the start). On success the last error is NO_ERROR.
DWORD SetFilePointer(HANDLE file, LONG distance, PLONG distanceHigh, DWORD moveMethod);
BOOL SetFilePointerEx(HANDLE file, LARGE_INTEGER distance, LARGE_INTEGER* newPosition, DWORD moveMethod);
// The low 32 bits of the size (high bits in *sizeHigh); INVALID_FILE_SIZE on failure.
DWORD GetFileSize(HANDLE file, LPDWORD sizeHigh);
BOOL GetFileSizeEx(HANDLE file, LARGE_INTEGER* size);
// Cuts or extends the file at the current file pointer. Needs GENERIC_WRITE.
BOOL SetEndOfFile(HANDLE file);
BOOL FlushFileBuffers(HANDLE file);

// Byte-range locks between the handles of this process, as Windows keeps them: an exclusive lock
// conflicts with every overlapping lock, a shared lock with overlapping exclusive locks of other
// handles. With LOCKFILE_FAIL_IMMEDIATELY a conflict fails at once with ERROR_LOCK_VIOLATION,
// else the call waits. The range starts at the OVERLAPPED's offset; a lock of 0 bytes conflicts
// with nothing. Locks end with UnlockFileEx of the same range (ERROR_NOT_LOCKED otherwise) or
// when the handle is closed. They are advisory: reads and writes are not checked against them.
BOOL LockFileEx(HANDLE file, DWORD flags, DWORD reserved, DWORD bytesLow, DWORD bytesHigh, LPOVERLAPPED overlapped);
BOOL UnlockFileEx(HANDLE file, DWORD reserved, DWORD bytesLow, DWORD bytesHigh, LPOVERLAPPED overlapped);

// Creation (the birth time where the file system keeps one, else the last write), last access
// and last write times; any pointer may be null.
BOOL GetFileTime(HANDLE file, FILETIME* creation, FILETIME* lastAccess, FILETIME* lastWrite);
