// File access of the recording container: positioned reads and writes on kept handles, whole-file
// helpers and range copies, over POSIX files. Every operation reports what it really did (bytes
// read, success of a write); nothing here allocates more than the caller asks for.
//
// Handles passed through the record-file functions as HANDLE are CQorFile objects; close them
// with QorCloseHandle.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/base/base.h"

class CQorFile {
 public:
  ~CQorFile();
  CQorFile(const CQorFile&) = delete;
  CQorFile& operator=(const CQorFile&) = delete;

  // Opens an existing file for reading; null when it cannot be opened.
  static CQorFile* OpenRead(const char* path);
  // Opens for reading and writing, creating the file when missing (never shortening it); with
  // truncate the file is emptied first. Null on failure.
  static CQorFile* OpenWrite(const char* path, bool truncate = false);

  int64_t Length() const;
  // Reads up to size bytes at offset; returns the bytes read (0 at or past the end, or on error).
  int64_t ReadAt(int64_t offset, void* buffer, int64_t size) const;
  // Writes size bytes at offset (-1 = the end); true when every byte was written.
  bool WriteAt(int64_t offset, const void* buffer, int64_t size);
  // Sets the file's length.
  bool Truncate(int64_t length);

  HANDLE AsHandle() { return static_cast<HANDLE>(this); }
  static CQorFile* FromHandle(HANDLE h) { return static_cast<CQorFile*>(h); }

 private:
  explicit CQorFile(int fd) : fd_(fd) {}
  int fd_ = -1;
};

// Closes a handle made by CQorFile (null is ignored).
void QorCloseHandle(HANDLE handle);

// The file's length in bytes; 0 when it is missing or not a regular file.
int64_t QorFileLength(const char* path);
bool QorFileExists(const char* path);
// Deletes the file when it exists.
void QorDeleteFile(const char* path);
// Reads up to size bytes at offset into buffer; returns the bytes read.
int64_t QorReadAt(const char* path, int64_t offset, void* buffer, int64_t size);
// Reads the bytes [offset, offset + size) that exist, as a vector.
std::vector<BYTE> QorReadRange(const char* path, int64_t offset, int64_t size);
// Writes size bytes at offset (-1 = the end), creating the file when missing; never shortens it.
bool QorWriteAt(const char* path, int64_t offset, const void* buffer, int64_t size);
// Replaces the file by the given bytes through a temporary file beside it, renamed over it.
bool QorWriteFileWhole(const char* path, const void* buffer, int64_t size);
// Sets the file's length.
bool QorTruncateFile(const char* path, int64_t length);
// Copies length bytes (-1 = to the source's end) from the source offset to the destination
// offset (-1 = its end) in 20 MB chunks; stops at the first short read. Returns the bytes copied,
// or -1 when a write fails or a file cannot be opened.
int64_t QorCopyRange(CQorFile* dest, int64_t destOffset, const CQorFile* source, int64_t sourceOffset, int64_t length);
// Renames a file over another (atomic on one file system).
bool QorRenameFile(const char* from, const char* to);

// The program's temporary folder: "Temp" beside the running executable, created when missing.
CString QorProgramTempFolder();

// Rewrites a file through a temporary file beside it: build receives the old file (read) and the
// new one (empty) and writes the new contents; when it returns true and every write succeeded
// the new file is renamed over the old one. false leaves the old file as it was.
bool QorRewriteFile(const char* path, const std::function<bool(const CQorFile& source, CQorFile& dest)>& build);

// The value of key in [section] of an INI settings file (at most 259 characters); empty when the
// file, the section or the key is missing. Sections and keys compare without case.
CString QorReadIniString(const char* path, const char* section, const char* key);
// atoi of the value; 0 when missing or empty.
int QorReadIniInt(const char* path, const char* section, const char* key);
