/*
 * Wraps a POSIX descriptor in an object that closes it on destruction, and builds path-based
 * helpers on top. The helpers for positioned access open an object, make their call and delete it
 * again. Reads and writes carry their own offset, so calls on one object share no file position.
 * Replacing a whole file goes through a ".saving" sibling that is renamed over the target once its
 * contents are written. INI lookups stand apart and scan the text afresh at each call.
 */
#include "ReUse/QorMan/Common/QorFileIo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <filesystem>

namespace {

// 20 x 1024 x 1024 bytes: the upper bound on the memory QorCopyRange takes, however long the range
// is.
constexpr int64_t kCopyChunk = 20971520;

}  // namespace

CQorFile::~CQorFile() {
  if (fd_ >= 0) ::close(fd_);
}

CQorFile* CQorFile::OpenRead(const char* path) {
  if (!path || !*path) return nullptr;
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat st {};
  // Checked on the open descriptor, so the test concerns the very file that will be read. A
  // directory can be opened with O_RDONLY too and is turned away here.
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return nullptr;
  }
  return new CQorFile(fd);
}

CQorFile* CQorFile::OpenWrite(const char* path, bool truncate) {
  if (!path || !*path) return nullptr;
  // O_RDWR rather than write-only, since ReadAt must also work on these objects. The mode 0644,
  // less the umask, matters only when the file is created.
  const int fd = ::open(path, O_RDWR | O_CREAT | O_CLOEXEC | (truncate ? O_TRUNC : 0), 0644);
  if (fd < 0) return nullptr;
  return new CQorFile(fd);
}

int64_t CQorFile::Length() const {
  struct stat st {};
  return fstat(fd_, &st) == 0 ? static_cast<int64_t>(st.st_size) : 0;
}

int64_t CQorFile::ReadAt(int64_t offset, void* buffer, int64_t size) const {
  if (offset < 0 || size <= 0 || !buffer) return 0;
  int64_t done = 0;
  auto* p = static_cast<char*>(buffer);
  while (done < size) {
    // One call may deliver less than asked, so the loop continues from done; the INT_MAX cap just
    // splits very large requests into several calls.
    const ssize_t n = ::pread(fd_, p + done, static_cast<size_t>(std::min<int64_t>(size - done, INT_MAX)),
                              static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    // Zero means end of file. An error also ends the loop, and the bytes gathered before it still
    // count in the result.
    if (n <= 0) break;
    done += n;
  }
  return done;
}

bool CQorFile::WriteAt(int64_t offset, const void* buffer, int64_t size) {
  if (size < 0 || (size > 0 && !buffer)) return false;
  // The end is looked up once, before the loop, because the file grows as pieces land. With 100
  // bytes present, appending 10 fills offsets 100 to 109, even over several partial writes.
  if (offset < 0) offset = Length();
  int64_t done = 0;
  const auto* p = static_cast<const char*>(buffer);
  while (done < size) {
    const ssize_t n = ::pwrite(fd_, p + done, static_cast<size_t>(std::min<int64_t>(size - done, INT_MAX)),
                               static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    // Pieces written before the failure stay in the file; nothing is rolled back.
    if (n <= 0) return false;
    done += n;
  }
  return true;
}

bool CQorFile::Truncate(int64_t length) { return length >= 0 && ::ftruncate(fd_, static_cast<off_t>(length)) == 0; }

void QorCloseHandle(HANDLE handle) { delete CQorFile::FromHandle(handle); }

int64_t QorFileLength(const char* path) {
  struct stat st {};
  if (!path || stat(path, &st) != 0 || !S_ISREG(st.st_mode)) return 0;
  return static_cast<int64_t>(st.st_size);
}

bool QorFileExists(const char* path) {
  struct stat st {};
  // True for a directory as well, whereas QorFileLength accepts regular files only.
  return path && *path && stat(path, &st) == 0;
}

void QorDeleteFile(const char* path) {
  if (path && *path) ::unlink(path);
}

int64_t QorReadAt(const char* path, int64_t offset, void* buffer, int64_t size) {
  CQorFile* f = CQorFile::OpenRead(path);
  if (!f) return 0;
  const int64_t n = f->ReadAt(offset, buffer, size);
  delete f;
  return n;
}

std::vector<BYTE> QorReadRange(const char* path, int64_t offset, int64_t size) {
  std::vector<BYTE> out;
  CQorFile* f = CQorFile::OpenRead(path);
  if (!f) return out;
  const int64_t length = f->Length();
  if (offset >= 0 && size > 0 && offset < length) {
    // Clamping before allocating keeps an oversized request from reserving memory: offset 90 and
    // size 50 in a 100-byte file give 10 bytes. The second resize drops whatever the read did not
    // deliver.
    out.resize(static_cast<size_t>(std::min(size, length - offset)));
    out.resize(static_cast<size_t>(f->ReadAt(offset, out.data(), static_cast<int64_t>(out.size()))));
  }
  delete f;
  return out;
}

bool QorWriteAt(const char* path, int64_t offset, const void* buffer, int64_t size) {
  CQorFile* f = CQorFile::OpenWrite(path);
  if (!f) return false;
  const bool ok = f->WriteAt(offset, buffer, size);
  delete f;
  return ok;
}

bool QorRenameFile(const char* from, const char* to) { return ::rename(from, to) == 0; }

bool QorWriteFileWhole(const char* path, const void* buffer, int64_t size) {
  if (!path || !*path) return false;
  // Being in the same folder normally keeps both names on one file system, which rename requires.
  const CString temp = CString(path) + ".saving";
  CQorFile* f = CQorFile::OpenWrite(temp, true);
  if (!f) return false;
  bool ok = f->WriteAt(0, buffer, size);
  delete f;
  ok = ok && QorRenameFile(temp, path);
  // The target has not been touched at this point, so removing the temporary file restores the
  // earlier state.
  if (!ok) QorDeleteFile(temp);
  return ok;
}

bool QorTruncateFile(const char* path, int64_t length) {
  return path && length >= 0 && ::truncate(path, static_cast<off_t>(length)) == 0;
}

int64_t QorCopyRange(CQorFile* dest, int64_t destOffset, const CQorFile* source, int64_t sourceOffset,
                     int64_t length) {
  if (!dest || !source || sourceOffset < 0) return -1;
  if (destOffset < 0) destOffset = dest->Length();
  // A source offset past the end yields length 0, and the function then returns 0 rather than -1.
  if (length < 0) length = std::max<int64_t>(0, source->Length() - sourceOffset);
  std::vector<BYTE> chunk(static_cast<size_t>(std::min(length, kCopyChunk)));
  int64_t copied = 0;
  while (copied < length) {
    // Never exceeds the buffer, which holds the smaller of length and one chunk. A length of
    // 50000000 takes passes of 20971520, 20971520 and 8056960 bytes.
    const int64_t want = std::min<int64_t>(kCopyChunk, length - copied);
    const int64_t got = source->ReadAt(sourceOffset + copied, chunk.data(), want);
    if (got <= 0) break;
    if (!dest->WriteAt(destOffset + copied, chunk.data(), got)) return -1;
    copied += got;
    if (got < want) break;
  }
  return copied;
}

CString QorProgramTempFolder() {
  std::error_code ec;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  // Falls back to the system's temporary directory when the link to the executable cannot be read.
  std::filesystem::path folder = ec ? std::filesystem::temp_directory_path(ec) : exe.parent_path();
  folder /= "Temp";
  std::filesystem::create_directories(folder, ec);
  return CString(folder.string());
}

bool QorRewriteFile(const char* path, const std::function<bool(const CQorFile& source, CQorFile& dest)>& build) {
  CQorFile* source = CQorFile::OpenRead(path);
  if (!source) return false;
  const CString temp = CString(path) + ".saving";
  CQorFile* dest = CQorFile::OpenWrite(temp, true);
  if (!dest) {
    delete source;
    return false;
  }
  // The source stays open and unchanged while build runs. Both objects are deleted before the
  // rename, so build must not keep references to them.
  bool ok = build(*source, *dest);
  delete dest;
  delete source;
  ok = ok && QorRenameFile(temp, path);
  if (!ok) QorDeleteFile(temp);
  return ok;
}

namespace {

std::string TrimText(const std::string& s) {
  const size_t b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return std::string();
  const size_t e = s.find_last_not_of(" \t\r\n");
  return s.substr(b, e - b + 1);
}

bool SameText(const std::string& a, const char* b) { return CString(a.c_str()).CompareNoCase(b) == 0; }

}  // namespace

CString QorReadIniString(const char* path, const char* section, const char* key) {
  if (!path || !section || !key) return CString();
  FILE* f = fopen(path, "rb");
  if (!f) return CString();
  std::string line;
  bool inSection = false;
  CString value;
  char buffer[4096];
  while (fgets(buffer, sizeof(buffer), f)) {
    line = TrimText(buffer);
    if (line.empty() || line[0] == ';') continue;
    if (line[0] == '[') {
      const size_t close = line.find(']');
      // For "[Main]" the bracket is at 5, so 4 characters from index 1 give "Main". A header
      // without a closing bracket ends the current section.
      inSection = close != std::string::npos && SameText(TrimText(line.substr(1, close - 1)), section);
      continue;
    }
    if (!inSection) continue;
    const size_t eq = line.find('=');
    if (eq == std::string::npos || !SameText(TrimText(line.substr(0, eq)), key)) continue;
    // Splits at the first "=", so "a=b=c" gives "b=c" for key a. The first match wins.
    value = CString(TrimText(line.substr(eq + 1)).substr(0, 259).c_str());
    break;
  }
  fclose(f);
  return value;
}

int QorReadIniInt(const char* path, const char* section, const char* key) {
  // A stored 0, a missing key and text that does not start with a number all give 0.
  return atoi(QorReadIniString(path, section, key).GetString());
}
