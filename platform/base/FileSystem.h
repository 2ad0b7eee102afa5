// Files and folders by name: searching with wildcards, copying, moving, deleting, folders and
// attributes. Existing names are looked up ignoring case when the exact name is missing
// (PathCase.h); names being created are used as given.
#pragma once

#include <string>

#include "platform/base/File.h"
#include "platform/base/Handle.h"
#include "platform/base/WinTypes.h"

struct WIN32_FIND_DATAA {
  DWORD dwFileAttributes;
  FILETIME ftCreationTime;
  FILETIME ftLastAccessTime;
  FILETIME ftLastWriteTime;
  DWORD nFileSizeHigh;
  DWORD nFileSizeLow;
  DWORD dwReserved0;
  DWORD dwReserved1;
  CHAR cFileName[MAX_PATH];
  CHAR cAlternateFileName[14];
};
typedef WIN32_FIND_DATAA WIN32_FIND_DATA;
typedef WIN32_FIND_DATAA* LPWIN32_FIND_DATAA;
typedef WIN32_FIND_DATAA* LPWIN32_FIND_DATA;

// Searches a folder: the last component of `fileName` is a pattern ('*' any run of characters,
// '?' one character, matched ignoring case; "*.*" matches every name and "name.*" also "name").
// The entries "." and ".." are listed first when the pattern matches them; the others follow in
// byte order of their names. A name without wildcards finds that one entry (a folder too); a
// path that ends in '/' finds nothing. INVALID_HANDLE_VALUE with ERROR_FILE_NOT_FOUND when
// nothing matches, ERROR_PATH_NOT_FOUND when the folder is missing.
HANDLE FindFirstFileA(LPCSTR fileName, LPWIN32_FIND_DATAA findData);
// FALSE with ERROR_NO_MORE_FILES after the last entry.
BOOL FindNextFileA(HANDLE find, LPWIN32_FIND_DATAA findData);
BOOL FindClose(HANDLE find);
inline HANDLE FindFirstFile(LPCSTR fileName, LPWIN32_FIND_DATAA findData) { return FindFirstFileA(fileName, findData); }
inline BOOL FindNextFile(HANDLE find, LPWIN32_FIND_DATAA findData) { return FindNextFileA(find, findData); }

// Copies a file with its permission bits and times. The copy is written beside the destination
// and renamed over it, so a failed copy leaves an existing destination as it was. With
// failIfExists an existing destination gives ERROR_FILE_EXISTS; a read-only destination is not
// replaced (ERROR_ACCESS_DENIED); a file copied onto itself gives ERROR_SHARING_VIOLATION.
BOOL CopyFileA(LPCSTR existingFileName, LPCSTR newFileName, BOOL failIfExists);
inline BOOL CopyFile(LPCSTR existingFileName, LPCSTR newFileName, BOOL failIfExists) {
  return CopyFileA(existingFileName, newFileName, failIfExists);
}

#define COPY_FILE_FAIL_IF_EXISTS 0x00000001u
#define COPY_FILE_COPY_SYMLINK 0x00000800u

// CopyFileA with flags: COPY_FILE_FAIL_IF_EXISTS as failIfExists; with COPY_FILE_COPY_SYMLINK a
// source that is a symbolic link is copied as a new link to the same target (its target is not
// read). The progress routine must be null; a cancel flag already set gives
// ERROR_INVALID_PARAMETER.
BOOL CopyFileExA(LPCSTR existingFileName, LPCSTR newFileName, LPVOID progress, LPVOID data, LPBOOL cancel, DWORD flags);

#define MOVEFILE_REPLACE_EXISTING 0x00000001u
#define MOVEFILE_COPY_ALLOWED 0x00000002u
#define MOVEFILE_DELAY_UNTIL_REBOOT 0x00000004u
#define MOVEFILE_WRITE_THROUGH 0x00000008u

// Renames a file or folder. An existing destination gives ERROR_ALREADY_EXISTS unless
// MOVEFILE_REPLACE_EXISTING is given (a folder or a read-only file is never replaced:
// ERROR_ACCESS_DENIED). Across file systems a file is copied and the source deleted only with
// MOVEFILE_COPY_ALLOWED (else ERROR_NOT_SAME_DEVICE). MoveFile allows the copy and never replaces.
BOOL MoveFileExA(LPCSTR existingFileName, LPCSTR newFileName, DWORD flags);
BOOL MoveFileA(LPCSTR existingFileName, LPCSTR newFileName);
inline BOOL MoveFileEx(LPCSTR existingFileName, LPCSTR newFileName, DWORD flags) {
  return MoveFileExA(existingFileName, newFileName, flags);
}
inline BOOL MoveFile(LPCSTR existingFileName, LPCSTR newFileName) { return MoveFileA(existingFileName, newFileName); }

// Deletes a file; a folder or a read-only file gives ERROR_ACCESS_DENIED.
BOOL DeleteFileA(LPCSTR fileName);
inline BOOL DeleteFile(LPCSTR fileName) { return DeleteFileA(fileName); }

// ERROR_ALREADY_EXISTS when the name exists, ERROR_PATH_NOT_FOUND when its parent is missing.
BOOL CreateDirectoryA(LPCSTR pathName, LPSECURITY_ATTRIBUTES sa);
// ERROR_DIR_NOT_EMPTY for a folder with entries, ERROR_DIRECTORY for a file. A symbolic link to a
// folder is removed itself (the folder it points to is not touched).
BOOL RemoveDirectoryA(LPCSTR pathName);
inline BOOL CreateDirectory(LPCSTR pathName, LPSECURITY_ATTRIBUTES sa) { return CreateDirectoryA(pathName, sa); }
inline BOOL RemoveDirectory(LPCSTR pathName) { return RemoveDirectoryA(pathName); }

// FILE_ATTRIBUTE_DIRECTORY, FILE_ATTRIBUTE_READONLY (a file without write permission bits),
// FILE_ATTRIBUTE_HIDDEN (a name that begins with '.'), FILE_ATTRIBUTE_REPARSE_POINT (a symbolic
// link, with the attributes of its target besides), or FILE_ATTRIBUTE_NORMAL when none holds;
// INVALID_FILE_ATTRIBUTES with the last error when the entry is missing.
DWORD GetFileAttributesA(LPCSTR fileName);
// FILE_ATTRIBUTE_READONLY clears every write permission bit of a file, its absence gives the
// owner write permission back; the other attributes, and read-only on folders, have no effect.
BOOL SetFileAttributesA(LPCSTR fileName, DWORD attributes);
inline DWORD GetFileAttributes(LPCSTR fileName) { return GetFileAttributesA(fileName); }
inline BOOL SetFileAttributes(LPCSTR fileName, DWORD attributes) { return SetFileAttributesA(fileName, attributes); }

// ---- Whole files (Linux-side helpers of this platform) ----

// Replaces the contents of a file as one step: the data is written to a temporary file beside it
// (every write checked), which is then renamed over the old file, so a failure leaves the old file
// untouched and never a half-written one. An existing file keeps its permission bits (a symbolic
// link keeps pointing to it); a read-only file or a folder is not replaced (ERROR_ACCESS_DENIED).
// FALSE with the last error set on failure.
BOOL ReplaceFileContents(LPCSTR fileName, const void* data, size_t size);
// Reads a whole file into *contents. FALSE with the last error set when it cannot be read.
BOOL ReadFileContents(LPCSTR fileName, std::string* contents);
