#include "ReUse/HulTimeline/ModelFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "ReUse/FileManager.h"
#include "ReUse/HulTimeline/ByteLayout.h"

namespace modelfile {

bool FileExists(const char* path) {
  struct stat st;
  return path && *path && ::stat(path, &st) == 0 && S_ISREG(st.st_mode);
}

ReadResult ReadWholeFileWithin(const char* path, size_t limit, std::vector<uint8_t>* out) {
  out->clear();
  if (!path || !*path) return ReadResult::kUnreadable;
  int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return ReadResult::kUnreadable;
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return ReadResult::kUnreadable;
  }
  // A file longer than its kind can be is not read at all: no memory is asked for it.
  if (static_cast<uint64_t>(st.st_size) > limit) {
    ::close(fd);
    return ReadResult::kTooLarge;
  }
  ReadResult result = ReadResult::kRead;
  try {
    // The size only reserves; the loop reads to the real end, so a file that changes size while it
    // is read is still read whole, never past its end and never past the limit.
    out->reserve(static_cast<size_t>(st.st_size));
    uint8_t chunk[65536];
    for (;;) {
      ssize_t n = ::read(fd, chunk, sizeof chunk);
      if (n < 0) {
        if (errno == EINTR) continue;
        result = ReadResult::kUnreadable;
        break;
      }
      if (n == 0) break;
      if (static_cast<size_t>(n) > limit - out->size()) {
        result = ReadResult::kTooLarge;
        break;
      }
      out->insert(out->end(), chunk, chunk + n);
    }
  } catch (const std::bad_alloc&) {
    // Memory the machine cannot give is a failed read, not the end of the program.
    result = ReadResult::kUnreadable;
  }
  ::close(fd);
  if (result != ReadResult::kRead) {
    out->clear();
    out->shrink_to_fit();
  }
  return result;
}

bool ReadWholeFile(const char* path, std::vector<uint8_t>* out) {
  return ReadWholeFileWithin(path, kMaxModelFileBytes, out) == ReadResult::kRead;
}

namespace {

bool WriteAll(int fd, const uint8_t* data, size_t size) {
  while (size > 0) {
    ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

bool WriteFileReplacing(const char* path, const void* data, size_t size) {
  if (!path || !*path) return false;
  std::string temp = std::string(path) + ".saveXXXXXX";
  int fd = ::mkstemp(temp.data());
  if (fd < 0) return false;
  // A new file gets the usual permissions; a replaced file keeps its own (PutFileInPlace).
  bool ok = ::fchmod(fd, 0644) == 0;
  ok = ok && WriteAll(fd, static_cast<const uint8_t*>(data), size);
  ok = (::close(fd) == 0) && ok;
  ok = ok && CFileManager::PutFileInPlace(temp.c_str(), path);
  if (!ok) ::unlink(temp.c_str());
  return ok;
}

bool RemoveFileIfPresent(const char* path) {
  if (!path || !*path) return true;
  if (::unlink(path) == 0) return true;
  return errno == ENOENT;
}

bool ByteReader::ReadI32(int32_t* v) {
  const uint8_t* p = Take(4);
  if (!p) return false;
  *v = layout::GetI32(p, 0);
  return true;
}

bool ByteReader::ReadI64(int64_t* v) {
  const uint8_t* p = Take(8);
  if (!p) return false;
  *v = layout::GetI64(p, 0);
  return true;
}

uint8_t* ByteWriter::Grow(size_t n) {
  size_t old = out_->size();
  out_->resize(old + n, 0);
  return out_->data() + old;
}

void ByteWriter::PutI32(int32_t v) { layout::PutI32(Grow(4), 0, v); }
void ByteWriter::PutI64(int64_t v) { layout::PutI64(Grow(8), 0, v); }
void ByteWriter::PutBytes(const void* data, size_t n) {
  if (n) std::memcpy(Grow(n), data, n);
}

}  // namespace modelfile
