/*
 * Reads, writes, copies and truncates files and cuts up their paths. Most calls open a file, do
 * one thing and close it, with a shared offset convention: 0 and above from the start, -1 at the
 * end. The chunk calls instead hand an open handle back to the caller, who passes it in again and
 * closes it at the end; a failed read closes it itself. WriteSharedFile keeps its handle in a
 * global. PutFileInPlace and the work file beside the target use POSIX calls directly, so that a
 * finished file takes over a name in one step.
 */
#include "ReUse/FileManager.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "ReUse/DateTimeManager.h"
#include "ReUse/Guid.h"
#include "ReUse/StringManager.h"

// Opened by the first WriteSharedFile and used by the later ones, whatever path they pass, until
// ResetSharedFile clears it.
HANDLE g_sharedFileHandle = nullptr;

namespace {

constexpr DWORD kCopyChunk = 20971520;  // 20 MB

// scheme "://": a letter, then letters, digits, '+', '-' or '.'.
bool IsUrl(const char* path) {
  const char* mark = std::strstr(path, "://");
  if (!mark || mark == path || !std::isalpha(static_cast<unsigned char>(path[0]))) return false;
  for (const char* p = path; p < mark; ++p) {
    unsigned char c = static_cast<unsigned char>(*p);
    if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return false;
  }
  return true;
}

// Positions a freshly opened file by the offset convention; false when the move failed.
bool Position(HANDLE h, int offset) {
  LARGE_INTEGER distance;
  distance.QuadPart = offset > 0 ? offset : 0;
  if (offset == 0 || offset > 0) return SetFilePointerEx(h, distance, nullptr, FILE_BEGIN) != FALSE;
  if (offset == -1) return SetFilePointerEx(h, distance, nullptr, FILE_END) != FALSE;
  return true;
}

HANDLE Positioned(HANDLE h, int offset) {
  // Callers of the open functions test for null alone, so the Windows failure value is turned into
  // null here; a handle that cannot be positioned is closed, since nobody else would hold it.
  if (h == INVALID_HANDLE_VALUE) return nullptr;
  if (!Position(h, offset)) {
    CloseHandle(h);
    return nullptr;
  }
  return h;
}

int64_t SizeOf(HANDLE h) {
  LARGE_INTEGER size;
  return GetFileSizeEx(h, &size) ? size.QuadPart : 0;
}

int64_t PositionOf(HANDLE h) {
  LARGE_INTEGER zero, position;
  zero.QuadPart = 0;
  return SetFilePointerEx(h, zero, &position, FILE_CURRENT) ? position.QuadPart : 0;
}

// Reads up to `length` bytes (length <= 0: to the end) at the offset, never more than the file
// holds from there, and makes a text of them that ends at the first zero byte.
CString ReadText(const char* path, int offset, int length) {
  HANDLE h = CFileManager::OpenFileForRead(path, offset);
  if (!h) return CString();
  // An offset beyond the end gives 0 here, not a negative size. In a file of 100 bytes, offset 90
  // with length 20 reads 10.
  int64_t available = std::max<int64_t>(0, SizeOf(h) - PositionOf(h));
  int64_t n = length > 0 ? std::min<int64_t>(length, available) : available;
  std::string bytes(static_cast<size_t>(std::min<int64_t>(n, 0xFFFFFFFFll)), '\0');
  DWORD read = 0;
  if (!bytes.empty() && !ReadFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr)) read = 0;
  CloseHandle(h);
  bytes.resize(read);
  // Building from c_str() drops what follows a zero byte; ReadTextFileAnyEncoding relies on the
  // shorter length to notice such data.
  return CString(bytes.c_str());
}

CString ModulePath() {
  char path[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  return CString(path);
}

// The copy loop shared by the two copies: reads from the source (the first read at
// sourceOffset), writes to the destination (the first write at destinationOffset), `limit` bytes
// at most (below 0: to the end), then ends the destination after the bytes copied. The one
// buffer is a chunk, or less when fewer bytes are expected (`expected`).
int CopyChunks(const CString& destination, int destinationOffset, const CString& source, int sourceOffset,
               int64_t limit, int64_t expected) {
  // At least one byte, because a read size of 0 would mean the whole file to ReadFileChunk.
  std::vector<BYTE> buffer(static_cast<size_t>(std::clamp<int64_t>(expected, 1, kCopyChunk)));
  HANDLE in = nullptr, out = nullptr;
  int destinationPosition = destinationOffset;
  int64_t copied = 0, written = 0;
  int result = 1;
  for (bool first = true;; first = false) {
    DWORD n = static_cast<DWORD>(std::min<int64_t>(buffer.size(), limit >= 0 ? limit - copied : kCopyChunk));
    // Later reads pass offset 0, which ReadFileChunk takes as going on from where the open handle
    // stands.
    DWORD read = 0;
    in = CFileManager::ReadFileChunk(in, source, buffer.data(), first ? sourceOffset : 0, static_cast<int>(n), &read);
    // A failed read has already closed the source, so the close below the loop is not done twice.
    if (!in) {
      result = 0;  // the source could not be read
      break;
    }
    DWORD wrote = 0;
    out = CFileManager::WriteFileChunk(out, destination, buffer.data(), &destinationPosition, static_cast<int>(read),
                                       &wrote);
    if (!out || wrote < read) {
      result = 0;
      written += wrote;
      break;
    }
    written += wrote;
    copied += read;
    // A read below a full chunk is the last one. 50,000,000 bytes go as 20,971,520 twice and then
    // 8,056,960, and the third read ends the loop without another call.
    if (read < n || read < kCopyChunk || (limit >= 0 && copied >= limit)) break;
  }
  if (in) CloseHandle(in);
  if (out) {
    // The destination is cut behind the last byte written, so a longer old file keeps no tail;
    // when nothing was written its length is left alone.
    if (written > 0) SetEndOfFile(out);
    CloseHandle(out);
  }
  return result;
}

}  // namespace

// ---- Existence and size ----

BOOL CFileManager::FileExists(const char* path) {
  if (!path || !*path) return FALSE;
  if (IsUrl(path)) return TRUE;
  // The search finds folders too, so TRUE does not mean that the path can be opened as a file.
  WIN32_FIND_DATAA data;
  HANDLE h = FindFirstFileA(path, &data);
  if (h == INVALID_HANDLE_VALUE) return FALSE;
  FindClose(h);
  return TRUE;
}

DWORD CFileManager::GetFileLength(const char* path) {
  if (!FileExists(path)) return 0;
  HANDLE h = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return 0;
  DWORD size = GetFileSize(h, nullptr);
  CloseHandle(h);
  return size == INVALID_FILE_SIZE && GetLastError() != NO_ERROR ? 0 : size;
}

// ---- Opening ----

HANDLE CFileManager::OpenFileForRead(const char* path, int offset) {
  if (!path || !FileExists(path)) return nullptr;
  HANDLE h = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    h = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  }
  return Positioned(h, offset);
}

HANDLE CFileManager::OpenFileForWrite(const char* path, int offset) {
  if (!path || !*path) return nullptr;
  // OPEN_ALWAYS rather than "create when missing": a file that appears meanwhile is never cut.
  HANDLE h = CreateFileA(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         FileExists(path) ? OPEN_EXISTING : OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    // A file that refuses write access still gives a handle for reading. That is enough for
    // GetFileTimes, while a write through it puts down no bytes, so writers must look at the
    // count.
    h = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  }
  return Positioned(h, offset);
}

// ---- One-call reads and writes ----

int CFileManager::WriteFileAt(const char* path, const void* buffer, int offset, int size, DWORD* written) {
  DWORD count = 0;
  if (written) *written = 0;
  if (!buffer) return -1;
  HANDLE h = OpenFileForWrite(path, offset);
  if (!h) return -1;
  if (size > 0) WriteFile(h, buffer, static_cast<DWORD>(size), &count, nullptr);
  CloseHandle(h);
  if (written) *written = count;
  // For offset 100 and 20 bytes written this is 120, the place to go on at. For offset -1 it is
  // 19, so an append has to use `written`.
  return offset + static_cast<int>(count);
}

int CFileManager::ReadFileAt(const char* path, void* buffer, int offset, int size, DWORD* read) {
  DWORD count = 0;
  if (read) *read = 0;
  if (size < 0) return 0;
  HANDLE h = OpenFileForRead(path, offset);
  if (!h) return 0;
  BOOL ok = TRUE;
  if (!buffer) {
    count = GetFileSize(h, nullptr);
  } else {
    // Size 0 asks for the whole file, and the buffer must have room for it.
    DWORD n = size == 0 ? GetFileSize(h, nullptr) : static_cast<DWORD>(size);
    ok = ReadFile(h, buffer, n, &count, nullptr);
  }
  CloseHandle(h);
  if (read) *read = count;
  return ok ? 1 : 0;
}

int CFileManager::ReadFileToBuffer(const char* path, BYTE** out, int offset, DWORD* read, DWORD limit) {
  if (read) *read = 0;
  if (!out) return 0;
  HANDLE h = OpenFileForRead(path, offset);
  if (!h) return 0;
  int64_t n = SizeOf(h) - PositionOf(h);
  // n counts from the offset to the end. Testing it before the allocation keeps a huge file from
  // claiming memory, and the limit's type guarantees that n fits the DWORD passed to ReadFile.
  if (n <= 0 || n > static_cast<int64_t>(limit)) {
    CloseHandle(h);
    return 0;
  }
  // A buffer the machine cannot give is a failed read, not the end of the program.
  auto* buffer = new (std::nothrow) BYTE[static_cast<size_t>(n)];
  if (!buffer) {
    CloseHandle(h);
    return 0;
  }
  DWORD count = 0;
  BOOL ok = ReadFile(h, buffer, static_cast<DWORD>(n), &count, nullptr);
  CloseHandle(h);
  if (!ok) {
    delete[] buffer;
    return 0;
  }
  *out = buffer;
  if (read) *read = count;
  return 1;
}

// ---- Sequential chunks ----

HANDLE CFileManager::WriteFileChunk(HANDLE file, const char* path, const void* buffer, int* offset, int size,
                                    DWORD* written) {
  DWORD count = 0;
  if (written) *written = 0;
  if (!buffer || !path) return nullptr;
  // The offset places the file at opening and not again; later chunks follow on from the handle's
  // position, and *offset just keeps count.
  int start = offset ? *offset : 0;
  if (!file) file = OpenFileForWrite(path, start);
  if (!file) return nullptr;
  if (size > 0) WriteFile(file, buffer, static_cast<DWORD>(size), &count, nullptr);
  if (offset) *offset += static_cast<int>(count);
  if (written) *written = count;
  return file;
}

HANDLE CFileManager::ReadFileChunk(HANDLE file, const char* path, void* buffer, int offset, int size, DWORD* read) {
  DWORD count = 0;
  if (read) *read = 0;
  if (!path) return nullptr;
  if (!file) {
    file = OpenFileForRead(path, offset);
    if (!file) return nullptr;
  } else if (offset > 0) {
    // On an open file a positive offset is a place counted from the start; 0 means going on from
    // the current position, not going back to the start.
    LARGE_INTEGER at;
    at.QuadPart = offset;
    if (!SetFilePointerEx(file, at, nullptr, FILE_BEGIN)) {
      CloseHandle(file);
      return nullptr;
    }
  }
  if (!buffer) {
    if (read) *read = GetFileSize(file, nullptr);
    return file;
  }
  if (size < 0) size = 0;
  DWORD n = size == 0 ? GetFileSize(file, nullptr) : static_cast<DWORD>(size);
  if (!ReadFile(file, buffer, n, &count, nullptr)) {
    // The handle is closed on failure even when the caller brought it, so the caller must replace
    // its own copy by the null returned.
    CloseHandle(file);
    return nullptr;
  }
  if (read) *read = count;
  return file;
}

// ---- Text files ----

CString CFileManager::ReadTextFile(const char* path) { return ReadText(path, 0, -1); }

CString CFileManager::ReadUnicodeTextFile(const char* path) {
  HANDLE h = OpenFileForRead(path, 0);
  if (!h) return CString();
  int64_t size = SizeOf(h);
  std::string bytes;
  if (size > 2) {
    // Whole code units only: a file of 7 bytes is read as 6, the mark and two units.
    bytes.resize(static_cast<size_t>(std::min<int64_t>(size, 0xFFFFFFFFll) & ~1ll));
    DWORD read = 0;
    if (!ReadFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr)) read = 0;
    bytes.resize(read & ~1u);
  }
  CloseHandle(h);
  if (bytes.size() <= 2) return CString();
  if (static_cast<unsigned char>(bytes[0]) == 0xFE && static_cast<unsigned char>(bytes[1]) == 0xFF) {
    for (size_t i = 2; i + 1 < bytes.size(); i += 2) std::swap(bytes[i], bytes[i + 1]);  // big-endian
  }
  std::wstring wide = Utf16LeToWide(bytes.data() + 2, bytes.size() - 2);
  char* ansi = CStringManager::WideToAnsi(wide.c_str());  // ends at the first zero code unit
  CString text(ansi ? ansi : "");
  std::free(ansi);
  return text;
}

CString CFileManager::ReadTextFileRange(const char* path, int offset, int length) {
  return ReadText(path, offset, length);
}

CString CFileManager::ReadTextFileFrom(const char* path, int offset) { return ReadTextFileRange(path, offset, -1); }

int CFileManager::WriteTextToFile(const char* path, CString text) {
  // The result is the number of bytes, so an empty text gives 0 whether or not it was written.
  return ReplaceFileContents(path, text.GetString(), static_cast<size_t>(text.GetLength())) ? text.GetLength() : 0;
}

int CFileManager::AppendTextToFile(const char* path, CString text) {
  DWORD written = 0;
  WriteFileAt(path, text.GetString(), -1, text.GetLength(), &written);
  return static_cast<int>(written);
}

// ---- Work files, and putting a finished file in place ----

namespace {

// The name of the work file beside `path` with `unique` in it: hidden, the file's name, the unique
// part and ".part". A name too long to take the rest is cut, at a whole character.
std::string WorkFileName(const std::string& path, const std::string& unique) {
  const size_t slash = path.rfind('/');
  // Beside the target, because a rename cannot cross from one file system to another.
  const std::string folder = slash == std::string::npos ? std::string(".") : path.substr(0, slash);
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  // The 2 is for the two dots. With a NAME_MAX of 255 and a unique part of 8 characters, 255 - 15
  // leaves 240 bytes for the name.
  const size_t room = NAME_MAX - (2 + unique.size() + std::strlen(".part"));
  if (name.size() > room) {
    // UTF-8 continuation bytes look like 10xxxxxx. If byte 240 is one, the cut moves back to the
    // first byte of that character, which is then left out whole.
    size_t cut = room;
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
    name.resize(cut);
  }
  return folder + "/." + name + "." + unique + ".part";
}

// Flushes the folder of `path` (its entries: a rename into it) to the disk. A file system that
// keeps no folder entries of its own to flush says so with EINVAL: nothing is left to do there.
bool FlushFolderOf(const char* path) {
  const char* slash = std::strrchr(path, '/');
  const std::string folder = !slash ? std::string(".") : slash == path ? std::string("/") : std::string(path, slash);
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool flushed = ::fsync(fd) == 0 || errno == EINVAL;
  const int error = errno;
  ::close(fd);
  errno = error;
  return flushed;
}

}  // namespace

bool CFileManager::PutFileInPlace(const char* work, const char* path) {
  if (!work || !*work || !path || !*path) {
    errno = EINVAL;
    return false;
  }
  const int fd = ::open(work, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat own {};
  bool ok = ::fstat(fd, &own) == 0;
  if (ok && !S_ISREG(own.st_mode)) {
    errno = EINVAL;
    ok = false;
  }
  // The replaced file's mode goes to the file that takes its place.
  struct stat old {};
  if (ok && ::stat(path, &old) == 0 && S_ISREG(old.st_mode)) ok = ::fchmod(fd, old.st_mode & 07777) == 0;
  // The contents must be on the disk before the rename. In the other order a crash could leave the
  // name pointing at a file whose data had not arrived.
  ok = ok && ::fsync(fd) == 0;
  const int error = errno;
  ::close(fd);
  errno = error;
  // On failure the old file at `path` is untouched and the work file remains for the caller to
  // remove.
  if (!ok || ::rename(work, path) != 0) return false;
  // Renamed, the whole new file is the file at `path`: a folder whose entry cannot be flushed after
  // that changes nothing of it (the entry reaches the disk as the file system writes its folders).
  FlushFolderOf(path);
  return true;
}

CString CFileManager::CreateWorkFileBeside(const char* path) {
  if (!path || !*path) {
    errno = EINVAL;
    return CString();
  }
  // A new name is taken again only when another file came to have it first.
  for (int attempt = 0; attempt < 8; ++attempt) {
    const std::string work = WorkFileName(path, std::string(CGuid::NewGuidText()).substr(0, 8));
    // O_EXCL makes the test for an existing file and the creation one step, so two programs cannot
    // both get the same name.
    const int fd = ::open(work.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0) {
      ::close(fd);
      return CString(work.c_str());
    }
    // Another name would not help against a missing folder or a lack of rights, so just a taken
    // name is tried again.
    if (errno != EEXIST) break;
  }
  return CString();
}

// ---- Reads and writes at a place ----

ssize_t CFileManager::ReadAt(int fd, void* bytes, size_t count, off_t at) {
  size_t got = 0;
  while (got < count) {
    const ssize_t n = ::pread(fd, static_cast<char*>(bytes) + got, count - got, at + static_cast<off_t>(got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  return static_cast<ssize_t>(got);
}

bool CFileManager::WriteAt(int fd, const void* bytes, size_t count, off_t at) {
  size_t done = 0;
  while (done < count) {
    const ssize_t n = ::pwrite(fd, static_cast<const char*>(bytes) + done, count - done, at + static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    // A result of 0 counts as failure, since retrying without progress could go on for ever.
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// ---- Copies ----

int CFileManager::CopyFileRange(CString destination, int destinationOffset, CString source, int sourceOffset,
                                int length) {
  // A missing or empty source counts as done here and leaves the destination alone;
  // CopyFileFromOffset returns 0 for the same case.
  if (GetFileLength(source) == 0 || length <= 0) return 1;
  return CopyChunks(destination, destinationOffset, source, sourceOffset, length, length);
}

int CFileManager::CopyFileFromOffset(CString destination, CString source, int destinationOffset, int sourceOffset) {
  DWORD length = GetFileLength(source);
  if (length == 0 || sourceOffset < 0) return 0;
  // Below 0 means the destination's end: the end itself (-1), also past 2 GB.
  return CopyChunks(destination, destinationOffset < 0 ? -1 : destinationOffset, source, sourceOffset, -1,
                    static_cast<int64_t>(length) - sourceOffset);
}

// ---- Path pieces ----

CString CFileManager::GetFileExtension(const char* path) {
  CString p(path);
  int dot = p.ReverseFind('.');
  return dot < 0 ? CString() : p.Mid(dot);
}

CString CFileManager::GetFileNameFromPath(const char* path) {
  CString p(path);
  int slash = p.ReverseFind('/');
  return slash < 0 ? p : p.Mid(slash + 1);
}

CString CFileManager::GetFileTitleFromPath(const char* path) {
  CString name = GetFileNameFromPath(path);
  // The folder is gone by now, so a dot in a folder name is not mistaken for the extension.
  // "/d/a.tar.gz" gives "a.tar".
  int dot = name.ReverseFind('.');
  return dot < 0 ? name : name.Left(dot);
}

CString CFileManager::GetFolderFromPath(const char* path) {
  CString p(path);
  int slash = p.ReverseFind('/');
  return slash < 0 ? p : p.Left(slash);
}

CString CFileManager::GetAppFolder() { return GetFolderFromPath(ModulePath()); }

int CFileManager::ListFiles(const char* folder, const char* pattern, CStringArray* names) {
  // The result is 1 in every case; whether files were found shows in `names`, which is added to
  // and not cleared.
  if (!folder || !names) return 1;
  CString search(folder);
  search += "/";
  search += pattern ? pattern : "*.*";
  WIN32_FIND_DATAA data;
  HANDLE h = FindFirstFileA(search, &data);
  if (h == INVALID_HANDLE_VALUE) return 1;
  do {
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
    names->Add(CString(data.cFileName));
  } while (FindNextFileA(h, &data));
  FindClose(h);
  return 1;
}

// ---- Further members ----

int CFileManager::CreateEmptyFile(const char* path) {
  if (!path) return 0;
  HANDLE h = CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, CREATE_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return 0;
  CloseHandle(h);
  return 1;
}

int CFileManager::TruncateFile(const char* path) {
  HANDLE h = OpenFileForWrite(path, 0);
  if (!h) return -1;
  // The file was opened at offset 0, so its end is set there and nothing remains. A missing file
  // has been made by the opening.
  SetEndOfFile(h);
  CloseHandle(h);
  return 1;
}

int CFileManager::TruncateFileLocked(const char* path) {
  HANDLE h = OpenFileForWrite(path, 0);
  if (!h) return -1;
  OVERLAPPED at{};
  DWORD high = 0;
  DWORD low = GetFileSize(h, &high);
  // A lock held elsewhere gives -2 at once instead of a wait, which tells it from the -1 of a
  // failed open.
  if (!LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, low, high, &at)) {
    CloseHandle(h);
    return -2;
  }
  SetEndOfFile(h);
  UnlockFileEx(h, 0, low, high, &at);
  CloseHandle(h);
  return 1;
}

int CFileManager::WriteFileLocked(const char* path, const void* buffer, int offset, int size, DWORD* written,
                                  BOOL setEnd) {
  DWORD count = 0;
  if (written) *written = 0;
  if (!buffer) return -1;
  HANDLE h = OpenFileForWrite(path, offset);
  if (!h) return -1;
  OVERLAPPED at{};
  int64_t position = PositionOf(h);
  // The lock starts at the real position, split into two halves. Appending 100 bytes to a file of
  // 4096 locks bytes 4096 to 4195.
  at.Offset = static_cast<DWORD>(position & 0xFFFFFFFF);
  at.OffsetHigh = static_cast<DWORD>(position >> 32);
  DWORD bytes = size > 0 ? static_cast<DWORD>(size) : 0;
  if (!LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, bytes, 0, &at)) {
    CloseHandle(h);
    return -2;
  }
  if (bytes > 0) WriteFile(h, buffer, bytes, &count, nullptr);
  if (setEnd) SetEndOfFile(h);
  UnlockFileEx(h, 0, bytes, 0, &at);
  CloseHandle(h);
  if (written) *written = count;
  return offset + static_cast<int>(count);
}

int CFileManager::ReadFileLocked(const char* path, void* buffer, int offset, int size, DWORD* read) {
  DWORD count = 0;
  if (read) *read = 0;
  if (size < 0) return 0;
  // The opener for writing makes a missing file, which then reads as empty.
  HANDLE h = OpenFileForWrite(path, offset);
  if (!h) return 0;
  OVERLAPPED at{};
  DWORD high = 0;
  DWORD low = GetFileSize(h, &high);
  if (!LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, low, high, &at)) {
    CloseHandle(h);
    return -2;
  }
  BOOL ok = TRUE;
  if (!buffer) {
    count = low;
  } else {
    ok = ReadFile(h, buffer, size == 0 ? low : static_cast<DWORD>(size), &count, nullptr);
  }
  UnlockFileEx(h, 0, low, high, &at);
  CloseHandle(h);
  if (read) *read = count;
  return ok ? 1 : 0;
}

CString CFileManager::ReadTextFileLocked(const char* path) {
  DWORD size = 0;
  if (ReadFileLocked(path, nullptr, 0, 0, &size) != 1 || size == 0) return CString();
  // The first call fetched the size, and its lock is gone; the second may find fewer bytes, so the
  // text is cut to what it read.
  std::string bytes(size, '\0');
  DWORD read = 0;
  if (ReadFileLocked(path, bytes.data(), 0, static_cast<int>(size), &read) != 1) return CString();
  bytes.resize(read);
  return CString(bytes.c_str());
}

CString CFileManager::ReadTextFileAnyEncoding(const char* path) {
  CString text = ReadTextFile(path);
  DWORD size = GetFileLength(path);
  // ReadTextFile stops at a zero byte, so equal lengths mean there was none. "Hi" in UTF-16 with a
  // mark has 6 bytes, FF FE 48 00 69 00, and stops at 3.
  if (static_cast<DWORD>(text.GetLength()) == size) return text;
  // Zero bytes in the data: UTF-16, read whole with its mark.
  std::string bytes;
  if (!ReadFileContents(path, &bytes)) return text;
  std::wstring wide = Utf16LeToWide(bytes.data(), bytes.size());
  char* ansi = CStringManager::WideToAnsi(wide.c_str());
  CString converted(ansi ? ansi : "");
  std::free(ansi);
  return converted;
}

BOOL CFileManager::ForceDeleteFile(const char* path) {
  // Windows refuses to delete a read-only file, so the attribute is cleared first.
  SetFileAttributesA(path, FILE_ATTRIBUTE_NORMAL);
  return DeleteFileA(path);
}

BOOL CFileManager::GetFileTimes(const char* path, CString* created, CString* accessed, CString* written) {
  HANDLE h = OpenFileForWrite(path, 0);
  if (!h) return FALSE;
  FILETIME c{}, a{}, w{};
  if (GetFileTime(h, &c, &a, &w)) {
    CDateTimeManager::FormatFileTime(&c, created);
    CDateTimeManager::FormatFileTime(&a, accessed);
    CDateTimeManager::FormatFileTime(&w, written);
  }
  return CloseHandle(h);
}

CString CFileManager::GetAppTitle() { return GetFileTitleFromPath(ModulePath()); }

CString CFileManager::GetContainingFolder(CString path) {
  int slash = path.ReverseFind('/');
  if (slash < 0) return CString();
  if (slash >= 1) return path.Left(slash);
  // A file in the root folder.
  return FileExists(path) ? path : CString();
}

int CFileManager::WriteSharedFile(const char* path, const void* buffer, int offset, int size, DWORD* written) {
  DWORD count = 0;
  if (written) *written = 0;
  if (!path || !buffer) return 0;
  // Path and offset matter just in the call that opens the file; later calls write on from where
  // the last one stopped.
  if (!g_sharedFileHandle) g_sharedFileHandle = OpenFileForWrite(path, offset);
  if (!g_sharedFileHandle) return 0;
  if (size > 0) WriteFile(g_sharedFileHandle, buffer, static_cast<DWORD>(size), &count, nullptr);
  if (written) *written = count;
  return offset + static_cast<int>(count);
}

BOOL CFileManager::CloseFileHandle(HANDLE file) { return file ? CloseHandle(file) : FALSE; }

void CFileManager::CloseSharedFile() {
  if (g_sharedFileHandle) CloseHandle(g_sharedFileHandle);
}

int CFileManager::ResetSharedFile() {
  // The handle is forgotten, not closed, so CloseSharedFile comes first. After this the next
  // WriteSharedFile opens its own path.
  g_sharedFileHandle = nullptr;
  return 1;
}
