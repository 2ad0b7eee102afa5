/*
 * Masks and unmasks files, byte ranges and memory buffers, and replaces files through a temporary
 * copy. The file calls share one path: RangeLength turns the start and end offsets into a checked
 * length, the bytes are read into a zeroed buffer rounded up to 16, MakeCipher's mask is applied,
 * and WriteAtOffset stores the result. DecryptFile is DecryptFileToBuffer followed by that write.
 * Sizes are computed in 64 bits and checked before they are narrowed to int. Helpers own
 * descriptors and buffers through Fd and unique_ptr, so early returns release them.
 */
#include "ReUse/AES/AesManager.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <memory>
#include <new>
#include <utility>

#include "ReUse/AES/AesCipher.h"
#include "platform/base/LittleEndian.h"

namespace {

constexpr int64_t kTrailerSize = 8;

// 0 stays 0, 1 becomes 16, 16 stays 16 and 17 becomes 32.
int64_t RoundUpToBlock(int64_t n) { return (n + 15) / 16 * 16; }

// The length of the bytes a call works on: start to end inclusive when end is above 0, else from
// start to the end of the file less a trailer. -1 when those bytes do not lie in the file.
int64_t RangeLength(int64_t fileSize, int start, int end, int64_t trailer) {
  if (start < 0) return -1;
  // An end of 0 selects the whole-file mode, so a region made of byte 0 alone cannot be asked for.
  if (end <= 0) {
    // A 40-byte file from start 0 with an 8-byte trailer gives 32. A 6-byte file gives -2 and is
    // refused, as it cannot even hold the trailer.
    const int64_t length = fileSize - start - trailer;
    return length < 0 ? -1 : length;
  }
  if (end < start) return -1;
  // Widened before the arithmetic, since start 0 with end INT_MAX would overflow an int. Example:
  // start 16 and end 31 give 16 bytes, which a 32-byte file holds and a 31-byte file does not.
  const int64_t length = static_cast<int64_t>(end) - start + 1;
  return start + length > fileSize ? -1 : length;
}

// A file descriptor closed when it goes out of scope.
class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  // The source is set to -1, so its destructor does not close the descriptor that moved here.
  Fd(Fd&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  Fd& operator=(Fd&& other) noexcept {
    // The descriptor held before goes to the other object and is closed when that one is
    // destroyed.
    std::swap(fd_, other.fd_);
    return *this;
  }
  int get() const { return fd_; }
  // Closes now and reports whether the close succeeded.
  bool Close() {
    int fd = fd_;
    // Cleared before closing, so the destructor cannot close the same number again after the
    // system has given it to another file.
    fd_ = -1;
    return fd < 0 || ::close(fd) == 0;
  }

 private:
  int fd_;
};

bool ReadFully(int fd, int64_t offset, BYTE* out, int64_t size) {
  while (size > 0) {
    // pread takes its own offset and leaves the file position alone. It may return fewer bytes
    // than asked, hence the loop; reaching the end of the file early counts as failure.
    ssize_t r = ::pread(fd, out, static_cast<size_t>(size), static_cast<off_t>(offset));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    out += r;
    offset += r;
    size -= r;
  }
  return true;
}

bool WriteFully(int fd, const BYTE* data, int64_t size) {
  while (size > 0) {
    // Writes at the current position, so successive calls append to one another. A short write
    // continues with the rest.
    ssize_t w = ::write(fd, data, static_cast<size_t>(size));
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    data += w;
    size -= w;
  }
  return true;
}

// Copies the bytes [from, to) of one file to the current position of another.
bool CopyRange(int src, int64_t from, int64_t to, int dst) {
  // Copying in chunks keeps memory use fixed: 150000 bytes go as 65536, 65536 and 18928. An empty
  // or reversed range copies nothing and succeeds.
  BYTE chunk[64 * 1024];
  while (from < to) {
    const int64_t n = std::min<int64_t>(to - from, static_cast<int64_t>(sizeof chunk));
    if (!ReadFully(src, from, chunk, n) || !WriteFully(dst, chunk, n)) return false;
    from += n;
  }
  return true;
}

// Opens a file for reading and gives its size; false when it cannot be opened.
bool OpenForReading(const CString& path, Fd* fd, int64_t* size) {
  int raw = ::open(path, O_RDONLY | O_CLOEXEC);
  if (raw < 0) return false;
  Fd owned(raw);
  struct stat st {};
  // Only regular files pass, because the range checks depend on st_size. On failure the caller's
  // fd and size stay unchanged.
  if (::fstat(raw, &st) != 0 || !S_ISREG(st.st_mode)) return false;
  *size = st.st_size;
  *fd = std::move(owned);
  return true;
}

// Writes data at a destination offset (0 = start, -1 = end, above 0 = that byte) through a
// temporary file beside the destination. The file is never cut: the old bytes that follow the
// data are kept.
bool WriteAtOffset(const CString& path, int destOffset, const BYTE* data, int64_t size) {
  if (destOffset < -1 || path.IsEmpty()) return false;

  Fd old;
  int64_t oldSize = 0;
  mode_t mode = 0666;
  int raw = ::open(path, O_RDONLY | O_CLOEXEC);
  if (raw >= 0) {
    Fd opened(raw);
    struct stat st {};
    if (::fstat(raw, &st) != 0 || !S_ISREG(st.st_mode)) return false;
    oldSize = st.st_size;
    mode = st.st_mode & 07777;
    old = std::move(opened);
  } else if (errno != ENOENT) {
    // Only a file that does not exist counts as new. After any other error the old bytes could not
    // be copied, and the rename would lose them.
    return false;
  }
  const int64_t position = destOffset == -1 ? oldSize : destOffset;

  static std::atomic<unsigned> counter{0};
  CString tempPath;
  // The process id and the counter keep simultaneous writers apart, and O_EXCL refuses a name
  // already in use. Staying in the destination's folder lets rename replace the file in one step.
  tempPath.Format("%s.%d-%u.tmp", path.GetString(), static_cast<int>(::getpid()), counter.fetch_add(1));
  Fd temp(::open(tempPath, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode));
  if (temp.get() < 0) return false;
  // The umask may have removed permission bits when the file was created, so the old file's mode
  // is set again explicitly.
  bool ok = old.get() < 0 || ::fchmod(temp.get(), mode) == 0;
  // Example: 32 bytes written at offset 40 of a 100-byte file copy old bytes 0 to 39 here, then
  // the new data as 40 to 71, then old bytes 72 to 99.
  if (ok && old.get() >= 0) ok = CopyRange(old.get(), 0, std::min(position, oldSize), temp.get());
  // ftruncate lengthens the file but does not move the write position; without the lseek the data
  // would land at the old end instead of at the offset.
  if (ok && position > oldSize) {
    // The gap between the old end and the offset reads as zeros.
    ok = ::ftruncate(temp.get(), static_cast<off_t>(position)) == 0 &&
         ::lseek(temp.get(), static_cast<off_t>(position), SEEK_SET) == static_cast<off_t>(position);
  }
  ok = ok && WriteFully(temp.get(), data, size);
  if (ok && old.get() >= 0 && position + size < oldSize) {
    ok = CopyRange(old.get(), position + size, oldSize, temp.get());
  }
  // Flushed before the rename, so the final name is not given to data that has yet to reach the
  // disk.
  ok = ok && ::fsync(temp.get()) == 0;
  // Close stands first in the condition, so it runs even after an earlier failure.
  ok = temp.Close() && ok;
  if (ok) ok = ::rename(tempPath, path) == 0;
  if (!ok) ::unlink(tempPath);
  return ok;
}

void MakeKeyBuffer(const CString& keyText, BYTE key[32]) {
  std::memset(key, 0, 32);
  std::memcpy(key, keyText.GetString(), static_cast<size_t>(std::min(keyText.GetLength(), 32)));
}

CAesCipher MakeCipher(const BYTE key[32]) {
  CAesCipher cipher;
  cipher.MakeKey(2, key);
  return cipher;
}

// A new[] block of the given size, zeroed; null when it cannot be had.
std::unique_ptr<BYTE[]> NewZeroed(int64_t size) {
  if (size < 0 || static_cast<uint64_t>(size) > SIZE_MAX) return nullptr;
  // A size of 0 still yields a non-null pointer, so callers can treat null purely as a failed
  // allocation.
  return std::unique_ptr<BYTE[]>(new (std::nothrow) BYTE[static_cast<size_t>(size)]());
}

// Serves both directions, as applying the mask twice restores the input. On failure *out is left
// untouched.
int TransformBuffer(const BYTE key[32], const BYTE* data, int size, BYTE** out) {
  if (!data || !out || size < 0) return 0;
  const int64_t n = RoundUpToBlock(size);
  std::unique_ptr<BYTE[]> buffer = NewZeroed(n);
  if (!buffer) return 0;
  std::memcpy(buffer.get(), data, static_cast<size_t>(size));
  // The padding is transformed too: for 20 bytes the result has 32, and bytes 20 to 31 are no
  // longer zero. Callers must rely on their own size.
  MakeCipher(key).DecryptEcb(buffer.get(), static_cast<unsigned>(n), buffer.get());
  *out = buffer.release();
  return 1;
}

}  // namespace

int CAesManager::EncryptFile(const CString& sourcePath, const CString& destPath, const CString& keyText, int start,
                             int end, int destOffset) {
  if (start < 0 || destOffset < -1) return 0;
  Fd source;
  int64_t fileSize = 0;
  if (!OpenForReading(sourcePath, &source, &fileSize)) return 0;

  const bool wholeFile = end <= 0;
  const int64_t length = RangeLength(fileSize, start, end, 0);
  // The trailer stores the length in 32 bits.
  if (length < 0 || RoundUpToBlock(length) + kTrailerSize > INT_MAX) return 0;

  const int64_t n = RoundUpToBlock(length);
  const int64_t outSize = n + (wholeFile ? kTrailerSize : 0);
  std::unique_ptr<BYTE[]> buffer = NewZeroed(outSize);
  if (!buffer || !ReadFully(source.get(), start, buffer.get(), length)) return 0;
  // All the input is in memory by now, so source and destination may be the same file.
  source.Close();

  BYTE key[32];
  MakeKeyBuffer(keyText, key);
  MakeCipher(key).EncryptEcb(buffer.get(), static_cast<unsigned>(n), buffer.get());
  // A 20-byte source gives 32 masked bytes and a 40-byte output: the value 20 at bytes 32 to 35,
  // with bytes 36 to 39 still zero from the allocation.
  if (wholeFile) WriteLE32(buffer.get() + n, static_cast<int32_t>(length));

  return WriteAtOffset(destPath, destOffset, buffer.get(), outSize) ? 1 : 0;
}

int CAesManager::DecryptFileToBuffer(const CString& sourcePath, const CString& keyText, int start, int end, BYTE** out,
                                     int* outSize) {
  if (!out || !outSize) return 0;
  *out = nullptr;
  if (start < 0) return 0;
  Fd source;
  int64_t fileSize = 0;
  if (!OpenForReading(sourcePath, &source, &fileSize)) return 0;

  const bool wholeFile = end <= 0;
  const int64_t dataLength = RangeLength(fileSize, start, end, kTrailerSize);
  if (dataLength < 0 || RoundUpToBlock(dataLength) + 1 > INT_MAX) return 0;

  const int64_t n = RoundUpToBlock(dataLength);
  std::unique_ptr<BYTE[]> buffer = NewZeroed(n + 1);
  if (!buffer || !ReadFully(source.get(), start, buffer.get(), dataLength)) return 0;

  int64_t size = dataLength;
  if (wholeFile) {
    BYTE trailer[kTrailerSize];
    if (!ReadFully(source.get(), start + dataLength, trailer, kTrailerSize)) return 0;
    // The stored length removes the padding: a 40-byte file has 32 data bytes, and a trailer of 20
    // makes *outSize 20. A negative length or one above the data read is refused, so *outSize
    // stays within the buffer.
    size = ReadLE32(trailer);
    if (size < 0 || size > dataLength) return 0;
  }

  BYTE key[32];
  MakeKeyBuffer(keyText, key);
  // Mask byte 0 is paired with the byte at start, not with the file's own 16-byte grid. A region
  // inside masked data therefore has to begin a multiple of 16 bytes from where the masking began.
  MakeCipher(key).DecryptEcb(buffer.get(), static_cast<unsigned>(n), buffer.get());
  buffer[static_cast<size_t>(n)] = 0;
  *out = buffer.release();
  *outSize = static_cast<int>(size);
  return 1;
}

int CAesManager::DecryptFile(const CString& sourcePath, const CString& destPath, const CString& keyText, int start,
                             int end, int destOffset) {
  BYTE* data = nullptr;
  int size = 0;
  if (!DecryptFileToBuffer(sourcePath, keyText, start, end, &data, &size)) return 0;
  // Takes ownership at once, so the buffer is freed on each return below.
  std::unique_ptr<BYTE[]> owned(data);
  if (size == 0) return 0;
  return WriteAtOffset(destPath, destOffset, data, size) ? 1 : 0;
}

int CAesManager::DecryptBuffer(const CString& keyText, const BYTE* data, int size, BYTE** out) {
  BYTE key[32];
  MakeKeyBuffer(keyText, key);
  return TransformBuffer(key, data, size, out);
}

int CAesManager::EncryptBuffer(const BYTE* key, const BYTE* data, int size, BYTE** out) {
  // The key must point to 32 readable bytes, since MakeKey copies that many even though the mask
  // uses 16.
  if (!key) return 0;
  return TransformBuffer(key, data, size, out);
}
