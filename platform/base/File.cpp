/*
 * Implements Win32 file handles over POSIX descriptors. CreateFileA resolves the path, opens a
 * descriptor, wraps it in a FileObject and registers that in a process-wide table keyed by device
 * and inode, so handles opened through different paths to one file still see each other's share
 * modes and locks. The other calls turn the handle back into its FileObject through LookupFile and
 * work on the descriptor, whose kernel offset serves as the file pointer. kernel::WaitLock()
 * guards the table and the lock lists; a blocked LockFileEx waits on the matching condition
 * variable.
 */
#include "platform/base/File.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <vector>

#include "platform/base/Error.h"
#include "platform/base/FileInfo.h"
#include "platform/base/Kernel.h"
#include "platform/base/PathCase.h"

namespace {

using FileKey = std::pair<dev_t, ino_t>;

struct LockRange {
  uint64_t offset;
  uint64_t length;
  bool exclusive;

  // Compares half-open ranges, so 0 to 10 and a range starting at 10 don't overlap. Each end is
  // clamped to UINT64_MAX instead of wrapping: offset 100 with length UINT64_MAX ends at
  // UINT64_MAX, where a plain sum would give 99 and miss nearly every overlap.
  bool Overlaps(uint64_t o, uint64_t len) const {
    if (length == 0 || len == 0) return false;
    uint64_t end = offset + std::min(length, UINT64_MAX - offset);
    uint64_t otherEnd = o + std::min(len, UINT64_MAX - o);
    return o < end && offset < otherEnd;
  }
};

class FileObject;

// Every open file of the process by identity, for share modes and locks. Guarded by
// kernel::WaitLock(), whose condition variable also wakes the callers waiting for a lock.
std::map<FileKey, std::vector<FileObject*>>& OpenFiles() {
  // Allocated once and never freed, so a FileObject destroyed during process exit can still reach
  // the table.
  static auto* files = new std::map<FileKey, std::vector<FileObject*>>;
  return *files;
}

// One open file: it owns the descriptor and holds the granted access, the share mode and the
// byte-range locks taken through this handle. The table stores plain pointers to these objects, so
// the destructor must remove its own entry before the memory goes away.
class FileObject : public kernel::FileLike {
 public:
  FileObject(int fd, bool read, bool write, DWORD share, FileKey key)
      : fd_(fd), read_(read), write_(write), share_(share), key_(key) {}
  ~FileObject() override {
    // An object that Register refused was never entered, so it just closes its descriptor.
    // Otherwise this takes kernel::WaitLock(), so the last reference must not be dropped by a
    // thread that already holds that mutex.
    if (registered_) {
      std::lock_guard<std::mutex> g(kernel::WaitLock());
      auto& list = OpenFiles()[key_];
      list.erase(std::remove(list.begin(), list.end(), this), list.end());
      if (list.empty()) OpenFiles().erase(key_);
      kernel::WakeWaiters();  // its locks are gone
    }
    close(fd_);
  }

  int Descriptor() const override { return fd_; }
  bool CanRead() const { return read_; }
  bool CanWrite() const { return write_; }

  // Enters the file in the table of open files unless the share modes forbid it. A handle without
  // read or write access takes no part in sharing, as on Windows.
  bool Register() {
    std::lock_guard<std::mutex> g(kernel::WaitLock());
    auto& list = OpenFiles()[key_];
    for (FileObject* other : list) {
      if (!(read_ || write_) || !(other->read_ || other->write_)) continue;
      // Sharing is tested both ways. If an open handle reads and shares only reading, a new writer
      // fails on the last test, since the older handle doesn't share writing; a new reader passes
      // if it shares reading itself.
      if ((other->read_ && !(share_ & FILE_SHARE_READ)) || (other->write_ && !(share_ & FILE_SHARE_WRITE)) ||
          (read_ && !(other->share_ & FILE_SHARE_READ)) || (write_ && !(other->share_ & FILE_SHARE_WRITE))) {
        if (list.empty()) OpenFiles().erase(key_);
        return false;
      }
    }
    list.push_back(this);
    registered_ = true;
    return true;
  }

  // Called with kernel::WaitLock() held.
  bool LockConflicts(uint64_t offset, uint64_t length, bool exclusive) const {
    for (const FileObject* other : OpenFiles()[key_]) {
      for (const LockRange& r : other->locks_) {
        if (!r.Overlaps(offset, length)) continue;
        // An exclusive request conflicts with any overlapping lock, even one held by this same
        // handle. A shared request conflicts only with another handle's exclusive lock, so a
        // handle may add a shared lock over its own exclusive one.
        if (exclusive || (r.exclusive && other != this)) return true;
      }
    }
    return false;
  }
  void AddLock(uint64_t offset, uint64_t length, bool exclusive) { locks_.push_back({offset, length, exclusive}); }
  // Needs the exact offset and length of an earlier lock: after locking 0 to 100, unlocking 0 to
  // 50 finds nothing. One matching entry goes per call, so a range locked twice must be unlocked
  // twice.
  bool RemoveLock(uint64_t offset, uint64_t length) {
    auto it = std::find_if(locks_.begin(), locks_.end(),
                           [&](const LockRange& r) { return r.offset == offset && r.length == length; });
    if (it == locks_.end()) return false;
    locks_.erase(it);
    return true;
  }

 private:
  int fd_;
  bool read_;
  bool write_;
  DWORD share_;
  FileKey key_;
  bool registered_ = false;
  std::vector<LockRange> locks_;
};

std::shared_ptr<FileObject> LookupFile(HANDLE h) {
  auto f = kernel::LookupAs<FileObject>(h);
  if (!f) SetLastError(ERROR_INVALID_HANDLE);
  return f;
}

HANDLE FailOpen(DWORD error) {
  SetLastError(error);
  return INVALID_HANDLE_VALUE;
}

BOOL FailErrno() {
  SetLastError(Win32ErrorFromErrno(errno));
  return FALSE;
}

bool CurrentSize(int fd, int64_t* size) {
  struct stat st;
  if (fstat(fd, &st) != 0) return false;
  *size = st.st_size;
  return true;
}

// Moves the file pointer; false with the last error set.
bool Seek(int fd, int64_t distance, DWORD method, int64_t* newPosition) {
  int64_t base;
  switch (method) {
    case FILE_BEGIN: base = 0; break;
    case FILE_CURRENT: base = lseek(fd, 0, SEEK_CUR); break;
    case FILE_END:
      if (!CurrentSize(fd, &base)) base = -1;
      break;
    default: SetLastError(ERROR_INVALID_PARAMETER); return false;
  }
  if (base < 0) return FailErrno();
  // Overflow is tested before adding; as base is not negative here, a negative distance can't
  // overflow. From base 10, a distance of -11 gives -1 and fails, while -10 lands on the start.
  if ((distance > 0 && base > INT64_MAX - distance) || base + distance < 0) {
    SetLastError(ERROR_NEGATIVE_SEEK);
    return false;
  }
  int64_t target = base + distance;
  if (lseek(fd, target, SEEK_SET) < 0) return FailErrno();
  *newPosition = target;
  return true;
}

// OffsetHigh 1 with Offset 16 gives 4294967312. The cast comes before the shift because shifting a
// 32-bit value by 32 is undefined.
uint64_t OverlappedOffset(const OVERLAPPED* o) { return (static_cast<uint64_t>(o->OffsetHigh) << 32) | o->Offset; }

// Without an OVERLAPPED the file pointer stays put and I/O continues from there. Offsets above
// INT64_MAX are refused before the cast, which would turn them negative.
bool SeekToOverlapped(int fd, const OVERLAPPED* o) {
  if (!o) return true;
  uint64_t offset = OverlappedOffset(o);
  if (offset > static_cast<uint64_t>(INT64_MAX) || lseek(fd, static_cast<off_t>(offset), SEEK_SET) < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  return true;
}

}  // namespace

HANDLE CreateFileA(LPCSTR fileName, DWORD desiredAccess, DWORD shareMode, LPSECURITY_ATTRIBUTES,
                   DWORD creationDisposition, DWORD flagsAndAttributes, HANDLE) {
  if (!fileName || !*fileName) return FailOpen(ERROR_PATH_NOT_FOUND);
  if (creationDisposition < CREATE_NEW || creationDisposition > TRUNCATE_EXISTING) {
    return FailOpen(ERROR_INVALID_PARAMETER);
  }
  const bool read = (desiredAccess & (GENERIC_READ | GENERIC_ALL)) != 0;
  const bool write = (desiredAccess & (GENERIC_WRITE | GENERIC_ALL)) != 0;
  if (creationDisposition == TRUNCATE_EXISTING && !write) return FailOpen(ERROR_INVALID_PARAMETER);

  const bool creating = creationDisposition == CREATE_NEW || creationDisposition == CREATE_ALWAYS;
  const std::string path = creating ? ResolveParentCase(fileName) : ResolvePathCase(fileName);
  struct stat st;
  const bool exists = stat(path.c_str(), &st) == 0;
  const bool folder = exists && S_ISDIR(st.st_mode);
  const bool cuts = creationDisposition == CREATE_ALWAYS || creationDisposition == TRUNCATE_EXISTING;

  if (exists && creationDisposition == CREATE_NEW) return FailOpen(ERROR_FILE_EXISTS);
  if (!exists && (creationDisposition == OPEN_EXISTING || creationDisposition == TRUNCATE_EXISTING)) {
    return FailOpen(fileinfo::MissingPathError(path));
  }
  if (folder && (!(flagsAndAttributes & FILE_FLAG_BACKUP_SEMANTICS) || write || cuts)) {
    return FailOpen(ERROR_ACCESS_DENIED);
  }
  // Checked on the mode bits because open alone would let root write to a read-only file.
  if (exists && !folder && fileinfo::IsReadOnly(st.st_mode) && (write || cuts)) return FailOpen(ERROR_ACCESS_DENIED);

  int flags = O_CLOEXEC;
  if (folder) {
    flags |= O_RDONLY | O_DIRECTORY;
  } else {
    // A handle with neither access still needs an open mode, so it gets O_RDONLY; ReadFile refuses
    // it later through CanRead.
    flags |= (read && write) ? O_RDWR : write ? O_WRONLY : O_RDONLY;
    if (creationDisposition == CREATE_NEW) flags |= O_CREAT | O_EXCL;
    if (creationDisposition == CREATE_ALWAYS || creationDisposition == OPEN_ALWAYS) flags |= O_CREAT;
  }
  const mode_t mode = (flagsAndAttributes & FILE_ATTRIBUTE_READONLY) ? 0444 : 0666;
  int fd = open(path.c_str(), flags, mode);
  if (fd < 0) {
    int err = errno;
    if (err == ENOENT) return FailOpen(fileinfo::MissingPathError(path));
    if (err == EEXIST) return FailOpen(ERROR_FILE_EXISTS);
    return FailOpen(Win32ErrorFromErrno(err));
  }
  // The identity comes from the open descriptor, not from the earlier stat, because the path may
  // have come to name another file in between.
  struct stat opened;
  if (fstat(fd, &opened) != 0) {
    // Saved first, since close may overwrite errno.
    int err = errno;
    close(fd);
    return FailOpen(Win32ErrorFromErrno(err));
  }
  auto file = std::make_shared<FileObject>(fd, read, write, shareMode, FileKey(opened.st_dev, opened.st_ino));
  if (!file->Register()) return FailOpen(ERROR_SHARING_VIOLATION);
  // The cut waits until the share modes have allowed the open, so a refused CREATE_ALWAYS leaves
  // the contents intact. That is why the open flags carry no O_TRUNC.
  if (exists && cuts && ftruncate(fd, 0) != 0) return FailOpen(Win32ErrorFromErrno(errno));

  bool reportsExisting = creationDisposition == CREATE_ALWAYS || creationDisposition == OPEN_ALWAYS;
  SetLastError(reportsExisting && exists ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
  return kernel::Insert(file);
}

BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD toRead, LPDWORD read, LPOVERLAPPED overlapped) {
  if (read) *read = 0;
  auto f = LookupFile(file);
  if (!f) return FALSE;
  if (!f->CanRead()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  if (!buffer && toRead > 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!SeekToOverlapped(f->Descriptor(), overlapped)) return FALSE;
  DWORD total = 0;
  // One read may return fewer bytes than asked, so this repeats until the request is filled or the
  // file ends. An interrupted call is retried; on another error the bytes already read are still
  // reported.
  while (total < toRead) {
    ssize_t n = ::read(f->Descriptor(), static_cast<char*>(buffer) + total, toRead - total);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (read) *read = total;
      return FailErrno();
    }
    if (n == 0) break;
    total += static_cast<DWORD>(n);
  }
  if (read) *read = total;
  return TRUE;
}

BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD toWrite, LPDWORD written, LPOVERLAPPED overlapped) {
  if (written) *written = 0;
  auto f = LookupFile(file);
  if (!f) return FALSE;
  if (!f->CanWrite()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  if (!buffer && toWrite > 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!SeekToOverlapped(f->Descriptor(), overlapped)) return FALSE;
  DWORD total = 0;
  while (total < toWrite) {
    ssize_t n = ::write(f->Descriptor(), static_cast<const char*>(buffer) + total, toWrite - total);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (written) *written = total;
      return FailErrno();
    }
    // A write that makes no progress counts as a full disk; simply repeating it could loop
    // forever.
    if (n == 0) {
      if (written) *written = total;
      SetLastError(ERROR_DISK_FULL);
      return FALSE;
    }
    total += static_cast<DWORD>(n);
  }
  if (written) *written = total;
  return TRUE;
}

DWORD SetFilePointer(HANDLE file, LONG distance, PLONG distanceHigh, DWORD moveMethod) {
  auto f = LookupFile(file);
  if (!f) return INVALID_SET_FILE_POINTER;
  // The low half goes through uint32_t so that its sign doesn't spread into the high half: high 1
  // with low -1 means 0x1FFFFFFFF, and high -1 with low -16 means -16.
  int64_t move = distanceHigh
                     ? static_cast<int64_t>((static_cast<uint64_t>(static_cast<uint32_t>(*distanceHigh)) << 32) |
                                            static_cast<uint32_t>(distance))
                     : static_cast<int64_t>(distance);
  int fd = f->Descriptor();
  off_t before = lseek(fd, 0, SEEK_CUR);
  int64_t position;
  if (!Seek(fd, move, moveMethod, &position)) return INVALID_SET_FILE_POINTER;
  // Seek has already moved the pointer, so the old position is restored before failing.
  if (!distanceHigh && position > 0xFFFFFFFFll) {
    lseek(fd, before, SEEK_SET);
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_SET_FILE_POINTER;
  }
  if (distanceHigh) *distanceHigh = static_cast<LONG>(position >> 32);
  // A valid position can have the low half 0xFFFFFFFF, which equals INVALID_SET_FILE_POINTER;
  // callers tell the two apart by this cleared last error.
  SetLastError(NO_ERROR);
  return static_cast<DWORD>(position & 0xFFFFFFFFll);
}

BOOL SetFilePointerEx(HANDLE file, LARGE_INTEGER distance, LARGE_INTEGER* newPosition, DWORD moveMethod) {
  auto f = LookupFile(file);
  if (!f) return FALSE;
  int64_t position;
  if (!Seek(f->Descriptor(), distance.QuadPart, moveMethod, &position)) return FALSE;
  if (newPosition) newPosition->QuadPart = position;
  return TRUE;
}

DWORD GetFileSize(HANDLE file, LPDWORD sizeHigh) {
  auto f = LookupFile(file);
  int64_t size;
  if (!f) return INVALID_FILE_SIZE;
  if (!CurrentSize(f->Descriptor(), &size)) {
    FailErrno();
    return INVALID_FILE_SIZE;
  }
  // A size of 5368709120 gives 1 here and returns 1073741824.
  if (sizeHigh) *sizeHigh = static_cast<DWORD>(static_cast<uint64_t>(size) >> 32);
  // Cleared for the same reason as in SetFilePointer: a low half of 0xFFFFFFFF looks like
  // INVALID_FILE_SIZE.
  SetLastError(NO_ERROR);
  return static_cast<DWORD>(size & 0xFFFFFFFFll);
}

BOOL GetFileSizeEx(HANDLE file, LARGE_INTEGER* size) {
  auto f = LookupFile(file);
  if (!f) return FALSE;
  int64_t s;
  if (!CurrentSize(f->Descriptor(), &s)) return FailErrno();
  if (size) size->QuadPart = s;
  return TRUE;
}

BOOL SetEndOfFile(HANDLE file) {
  auto f = LookupFile(file);
  if (!f) return FALSE;
  if (!f->CanWrite()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  off_t position = lseek(f->Descriptor(), 0, SEEK_CUR);
  if (position < 0 || ftruncate(f->Descriptor(), position) != 0) return FailErrno();
  return TRUE;
}

BOOL FlushFileBuffers(HANDLE file) {
  auto f = LookupFile(file);
  if (!f) return FALSE;
  if (!f->CanWrite()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  return fsync(f->Descriptor()) == 0 ? TRUE : FailErrno();
}

BOOL LockFileEx(HANDLE file, DWORD flags, DWORD reserved, DWORD bytesLow, DWORD bytesHigh, LPOVERLAPPED overlapped) {
  auto f = LookupFile(file);
  if (!f) return FALSE;
  if (!overlapped || reserved != 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const uint64_t offset = OverlappedOffset(overlapped);
  const uint64_t length = (static_cast<uint64_t>(bytesHigh) << 32) | bytesLow;
  const bool exclusive = (flags & LOCKFILE_EXCLUSIVE_LOCK) != 0;
  // Declared after f, so the mutex is released before f is. If f were the last reference, its
  // destructor would need this same mutex.
  std::unique_lock<std::mutex> lock(kernel::WaitLock());
  if (flags & LOCKFILE_FAIL_IMMEDIATELY) {
    if (f->LockConflicts(offset, length, exclusive)) {
      SetLastError(ERROR_LOCK_VIOLATION);
      return FALSE;
    }
  } else {
    // The wait releases the mutex while blocked and tests the conflict again with it held. It is
    // still held at AddLock, so no other request can take the range in between.
    kernel::WaitCondition().wait(lock, [&] { return !f->LockConflicts(offset, length, exclusive); });
  }
  f->AddLock(offset, length, exclusive);
  return TRUE;
}

BOOL UnlockFileEx(HANDLE file, DWORD reserved, DWORD bytesLow, DWORD bytesHigh, LPOVERLAPPED overlapped) {
  auto f = LookupFile(file);
  if (!f) return FALSE;
  if (!overlapped || reserved != 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::lock_guard<std::mutex> g(kernel::WaitLock());
  if (!f->RemoveLock(OverlappedOffset(overlapped), (static_cast<uint64_t>(bytesHigh) << 32) | bytesLow)) {
    SetLastError(ERROR_NOT_LOCKED);
    return FALSE;
  }
  // Lets blocked LockFileEx calls test their ranges again; without it they could sleep on although
  // the range is free.
  kernel::WakeWaiters();
  return TRUE;
}

BOOL GetFileTime(HANDLE file, FILETIME* creation, FILETIME* lastAccess, FILETIME* lastWrite) {
  auto f = LookupFile(file);
  if (!f) return FALSE;
  fileinfo::Info info;
  if (!fileinfo::OfDescriptor(f->Descriptor(), &info)) return FailErrno();
  if (creation) *creation = info.creation;
  if (lastAccess) *lastAccess = info.access;
  if (lastWrite) *lastWrite = info.write;
  return TRUE;
}
