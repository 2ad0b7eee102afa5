/*
 * Implements the Win32 calls for searching, copying, moving, deleting and describing files on top
 * of POSIX. A typical call rejects null or empty names, resolves the spelling through
 * ResolvePathCase or ResolveParentCase, checks the entry with stat or lstat, acts, and turns errno
 * into a last error through Fail. New contents go to a TempFile beside the destination, which a
 * rename puts in place. A search is read in full by FindFirstFileA into a FindObject;
 * FindNextFileA then steps through it until FindClose.
 */
#include "platform/base/FileSystem.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/base/Error.h"
#include "platform/base/FileInfo.h"
#include "platform/base/Kernel.h"
#include "platform/base/PathCase.h"

namespace {

BOOL Fail(DWORD error) {
  SetLastError(error);
  return FALSE;
}

BOOL FailErrno() { return Fail(Win32ErrorFromErrno(errno)); }

std::string Join(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  return folder.back() == '/' ? folder + name : folder + "/" + name;
}

// ---- Wildcards ----

bool Glob(const char* pattern, const char* name) {
  // Remembers the latest '*' and where its run ends in name. On a mismatch the run is made one
  // character longer and matching resumes after the star: "a*bc" against "abbc" first fails at the
  // second b, then succeeds with the star taking one b.
  const char* starPattern = nullptr;
  const char* starName = nullptr;
  while (*name) {
    if (*pattern == '*') {
      starPattern = ++pattern;
      starName = name;
    } else if (*pattern == '?' ||
               std::tolower(static_cast<unsigned char>(*pattern)) == std::tolower(static_cast<unsigned char>(*name))) {
      ++pattern;
      ++name;
    } else if (starPattern) {
      pattern = starPattern;
      name = ++starName;
    } else {
      return false;
    }
  }
  while (*pattern == '*') ++pattern;
  // The name is used up; what remains of the pattern may only be stars.
  return *pattern == '\0';
}

bool MatchesPattern(const std::string& pattern, const std::string& name) {
  if (Glob(pattern.c_str(), name.c_str())) return true;
  // "name.*" also matches "name" (and so "*.*" matches every name), as DOS patterns do.
  if (pattern.size() >= 2 && pattern.compare(pattern.size() - 2, 2, ".*") == 0) {
    return Glob(pattern.substr(0, pattern.size() - 2).c_str(), name.c_str());
  }
  return false;
}

bool HasWildcards(const std::string& s) { return s.find_first_of("*?") != std::string::npos; }

// ---- Find handles ----

class FindObject : public kernel::Object {
 public:
  // The whole result is collected by FindFirstFileA, so later changes in the folder do not show in
  // a running search.
  std::vector<WIN32_FIND_DATAA> entries;
  size_t next = 0;
};

// Returns false when the entry cannot be read, for example because it vanished after the folder
// was listed; callers then leave it out.
bool FillFindData(const std::string& path, const std::string& name, WIN32_FIND_DATAA* out) {
  fileinfo::Info info;
  if (!fileinfo::OfPath(path, &info)) return false;
  std::memset(out, 0, sizeof(*out));
  out->dwFileAttributes = fileinfo::Attributes(info, name);
  out->ftCreationTime = info.creation;
  out->ftLastAccessTime = info.access;
  out->ftLastWriteTime = info.write;
  if (!S_ISDIR(info.mode)) {
    // The 64-bit size is split in two halves: 5 GiB (0x140000000) gives high 1 and low 0x40000000.
    // Folders keep the zeros of the memset.
    out->nFileSizeHigh = static_cast<DWORD>(info.size >> 32);
    out->nFileSizeLow = static_cast<DWORD>(info.size & 0xFFFFFFFFu);
  }
  // Copies at most MAX_PATH - 1 bytes; the memset above has already put the terminator in the last
  // one, so longer names are cut.
  std::strncpy(out->cFileName, name.c_str(), MAX_PATH - 1);
  return true;
}

// ---- Writing a file beside its destination, then renaming it over ----

class TempFile {
 public:
  // Creates a new file in the folder of `destination`.
  bool Create(const std::string& destination) {
    // The process id separates processes and the counter separates calls and threads within one.
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
      path_ = destination + ".~" + std::to_string(getpid()) + "-" + std::to_string(counter++);
      fd_ = open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      if (fd_ >= 0) return true;
      if (errno != EEXIST) break;
    }
    return false;
  }
  // Removes the temporary file on each path that did not reach a successful Commit, so callers can
  // simply return on failure.
  ~TempFile() {
    if (fd_ >= 0) close(fd_);
    if (!path_.empty() && !committed_) unlink(path_.c_str());
  }
  int fd() const { return fd_; }

  bool WriteAll(const void* data, size_t size) {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
      // write may accept fewer bytes than asked, so the loop goes on with the rest; a size of 0
      // succeeds without touching data.
      ssize_t n = write(fd_, p, size);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        // A result of 0 sets no errno, yet callers report the failure from errno.
        if (n == 0) errno = ENOSPC;
        return false;
      }
      p += n;
      size -= static_cast<size_t>(n);
    }
    return true;
  }

  // Closes the file (a failed close loses data on some file systems) and renames it.
  bool Commit(const std::string& destination) {
    int fd = fd_;
    // Cleared before close so that the destructor does not close the same number again, which
    // another thread may have been given meanwhile.
    fd_ = -1;
    if (close(fd) != 0) return false;
    if (rename(path_.c_str(), destination.c_str()) != 0) return false;
    committed_ = true;
    return true;
  }

 private:
  std::string path_;
  int fd_ = -1;
  bool committed_ = false;
};

// Copies the bytes of `src` into `dst`.
bool CopyContents(int src, TempFile* dst) {
  std::vector<char> buffer(1 << 20);
  for (;;) {
    ssize_t n = read(src, buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    if (!dst->WriteAll(buffer.data(), static_cast<size_t>(n))) return false;
  }
}

// The copy behind CopyFile and a move across file systems; the caller has checked the names.
BOOL CopyResolved(const std::string& src, const std::string& dst) {
  int in = open(src.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return FailErrno();
  // Serves as a scope guard: its deleter closes the descriptor on every return.
  std::unique_ptr<int, void (*)(int*)> closeIn(&in, [](int* fd) { close(*fd); });
  struct stat st;
  if (fstat(in, &st) != 0) return FailErrno();
  TempFile temp;
  if (!temp.Create(dst)) return errno == ENOENT ? Fail(ERROR_PATH_NOT_FOUND) : FailErrno();
  if (!CopyContents(in, &temp)) return FailErrno();
  fchmod(temp.fd(), st.st_mode & 07777);
  const timespec times[2] = {st.st_atim, st.st_mtim};
  // Set after the last write, which would otherwise move the write time on. A failure here or in
  // fchmod does not fail the copy.
  futimens(temp.fd(), times);
  if (!temp.Commit(dst)) return FailErrno();
  return TRUE;
}

}  // namespace

HANDLE FindFirstFileA(LPCSTR fileName, LPWIN32_FIND_DATAA findData) {
  if (!fileName || !findData) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  std::string spec = fileName;
  size_t slash = spec.rfind('/');
  std::string folder = slash == std::string::npos ? std::string() : spec.substr(0, slash == 0 ? 1 : slash);
  std::string pattern = slash == std::string::npos ? spec : spec.substr(slash + 1);
  if (pattern.empty()) {
    SetLastError(spec.empty() ? ERROR_PATH_NOT_FOUND : ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  if (!folder.empty()) folder = ResolvePathCase(folder);
  struct stat st;
  if (stat(folder.empty() ? "." : folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }

  auto find = std::make_shared<FindObject>();
  WIN32_FIND_DATAA data;
  if (!HasWildcards(pattern)) {
    // The resolved path supplies the name as spelled on disk. A missing entry leaves the list
    // empty and ends in ERROR_FILE_NOT_FOUND below.
    std::string path = ResolvePathCase(Join(folder, pattern));
    std::string name = pattern == "." || pattern == ".." ? pattern : fileinfo::LeafName(path);
    if (FillFindData(path, name, &data)) find->entries.push_back(data);
  } else {
    std::vector<std::string> names;
    std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(folder.empty() ? "." : folder.c_str()), closedir);
    if (!dir) {
      SetLastError(Win32ErrorFromErrno(errno));
      return INVALID_HANDLE_VALUE;
    }
    while (dirent* e = readdir(dir.get())) {
      if (MatchesPattern(pattern, e->d_name)) names.emplace_back(e->d_name);
    }
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
      // Ranks "." as 0, ".." as 1 and the rest as 2, because in plain byte order a name such as
      // "!x" would come before them.
      int ra = a == "." ? 0 : a == ".." ? 1 : 2;
      int rb = b == "." ? 0 : b == ".." ? 1 : 2;
      return ra != rb ? ra < rb : a < b;
    });
    for (const auto& name : names) {
      if (FillFindData(Join(folder, name), name, &data)) find->entries.push_back(data);
    }
  }
  if (find->entries.empty()) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  *findData = find->entries[0];
  find->next = 1;
  return kernel::Insert(find);
}

BOOL FindNextFileA(HANDLE find, LPWIN32_FIND_DATAA findData) {
  auto f = kernel::LookupAs<FindObject>(find);
  if (!f) return Fail(ERROR_INVALID_HANDLE);
  if (!findData) return Fail(ERROR_INVALID_PARAMETER);
  // next stays where it is at the end, so further calls keep giving this error.
  if (f->next >= f->entries.size()) return Fail(ERROR_NO_MORE_FILES);
  *findData = f->entries[f->next++];
  return TRUE;
}

BOOL FindClose(HANDLE find) {
  // Checked first so that a handle of another kind is refused instead of being closed.
  if (!kernel::LookupAs<FindObject>(find)) return Fail(ERROR_INVALID_HANDLE);
  return CloseHandle(find);
}

BOOL CopyFileA(LPCSTR existingFileName, LPCSTR newFileName, BOOL failIfExists) {
  if (!existingFileName || !newFileName || !*existingFileName || !*newFileName) return Fail(ERROR_PATH_NOT_FOUND);
  std::string src = ResolvePathCase(existingFileName);
  std::string dst = ResolveParentCase(newFileName);
  struct stat s, d;
  if (stat(src.c_str(), &s) != 0) return Fail(fileinfo::MissingPathError(src));
  if (S_ISDIR(s.st_mode)) return Fail(ERROR_ACCESS_DENIED);
  if (stat(dst.c_str(), &d) == 0) {
    if (failIfExists) return Fail(ERROR_FILE_EXISTS);
    // Needed because rename asks only for write access to the folder and would replace a read-only
    // file.
    if (S_ISDIR(d.st_mode) || fileinfo::IsReadOnly(d.st_mode)) return Fail(ERROR_ACCESS_DENIED);
    // Device and inode together identify a file, so this also catches another spelling, a hard
    // link or a symbolic link to the source.
    if (d.st_dev == s.st_dev && d.st_ino == s.st_ino) return Fail(ERROR_SHARING_VIOLATION);
  }
  return CopyResolved(src, dst);
}

BOOL CopyFileExA(LPCSTR existingFileName, LPCSTR newFileName, LPVOID progress, LPVOID, LPBOOL cancel, DWORD flags) {
  if (progress || (cancel && *cancel)) return Fail(ERROR_INVALID_PARAMETER);
  const BOOL failIfExists = (flags & COPY_FILE_FAIL_IF_EXISTS) != 0;
  if (!(flags & COPY_FILE_COPY_SYMLINK) || !existingFileName || !*existingFileName || !newFileName || !*newFileName)
    return CopyFileA(existingFileName, newFileName, failIfExists);
  std::string src = ResolvePathCase(existingFileName);
  struct stat s, d;
  if (lstat(src.c_str(), &s) != 0 || !S_ISLNK(s.st_mode)) return CopyFileA(existingFileName, newFileName, failIfExists);
  // The link itself is copied: a new link to the same target.
  std::vector<char> target(static_cast<size_t>(s.st_size > 0 ? s.st_size : PATH_MAX) + 1);
  // readlink writes no terminator, hence the byte kept free at the end. The buffer falls back to
  // PATH_MAX where lstat gives a size of 0.
  const ssize_t n = readlink(src.c_str(), target.data(), target.size() - 1);
  if (n < 0) return FailErrno();
  target[static_cast<size_t>(n)] = '\0';
  std::string dst = ResolveParentCase(newFileName);
  if (lstat(dst.c_str(), &d) == 0) {
    if (failIfExists) return Fail(ERROR_FILE_EXISTS);
    if (S_ISDIR(d.st_mode) || (S_ISREG(d.st_mode) && fileinfo::IsReadOnly(d.st_mode))) return Fail(ERROR_ACCESS_DENIED);
  }
  // Made beside the destination and renamed over it, as every copy.
  static std::atomic<unsigned> counter{0};
  const std::string temp = dst + ".~" + std::to_string(getpid()) + "-" + std::to_string(counter++);
  if (symlink(target.data(), temp.c_str()) != 0) return errno == ENOENT ? Fail(ERROR_PATH_NOT_FOUND) : FailErrno();
  if (rename(temp.c_str(), dst.c_str()) != 0) {
    // unlink may overwrite errno, so the error of rename is kept for the report.
    const int error = errno;
    unlink(temp.c_str());
    errno = error;
    return FailErrno();
  }
  return TRUE;
}

BOOL MoveFileExA(LPCSTR existingFileName, LPCSTR newFileName, DWORD flags) {
  if (!existingFileName || !*existingFileName) return Fail(ERROR_PATH_NOT_FOUND);
  if (!newFileName || !*newFileName || (flags & MOVEFILE_DELAY_UNTIL_REBOOT)) return Fail(ERROR_INVALID_PARAMETER);
  const bool replace = (flags & MOVEFILE_REPLACE_EXISTING) != 0;
  std::string src = ResolvePathCase(existingFileName);
  std::string dst = ResolveParentCase(newFileName);
  struct stat s, d;
  if (lstat(src.c_str(), &s) != 0) return Fail(fileinfo::MissingPathError(src));
  if (lstat(dst.c_str(), &d) == 0) {
    // Tested before the replace check, otherwise a change of case alone could be refused with
    // ERROR_ALREADY_EXISTS.
    if (d.st_dev == s.st_dev && d.st_ino == s.st_ino) {
      // The same entry under another spelling: only its name changes.
      return rename(src.c_str(), dst.c_str()) == 0 ? TRUE : FailErrno();
    }
    if (!replace) return Fail(ERROR_ALREADY_EXISTS);
    if (S_ISDIR(d.st_mode) || S_ISDIR(s.st_mode) || (S_ISREG(d.st_mode) && fileinfo::IsReadOnly(d.st_mode))) {
      return Fail(ERROR_ACCESS_DENIED);
    }
  }
  // RENAME_NOREPLACE lets the kernel refuse a destination that appeared after the lstat above,
  // which a plain rename would overwrite.
  int r = replace ? rename(src.c_str(), dst.c_str())
                  : renameat2(AT_FDCWD, src.c_str(), AT_FDCWD, dst.c_str(), RENAME_NOREPLACE);
  if (r != 0 && !replace && errno == EINVAL) r = rename(src.c_str(), dst.c_str());  // no RENAME_NOREPLACE here
  if (r == 0) return TRUE;
  if (errno == EEXIST) return Fail(ERROR_ALREADY_EXISTS);
  if (errno == ENOENT) return Fail(ERROR_PATH_NOT_FOUND);
  if (errno != EXDEV) return FailErrno();
  if (S_ISDIR(s.st_mode) || !(flags & MOVEFILE_COPY_ALLOWED)) return Fail(ERROR_NOT_SAME_DEVICE);
  // CopyResolved has already set the last error. The source is deleted only once the copy is in
  // place, so a failed copy leaves it untouched.
  if (!CopyResolved(src, dst)) return FALSE;
  if (unlink(src.c_str()) != 0) return FailErrno();
  return TRUE;
}

BOOL MoveFileA(LPCSTR existingFileName, LPCSTR newFileName) {
  return MoveFileExA(existingFileName, newFileName, MOVEFILE_COPY_ALLOWED);
}

BOOL DeleteFileA(LPCSTR fileName) {
  if (!fileName || !*fileName) return Fail(ERROR_PATH_NOT_FOUND);
  std::string path = ResolvePathCase(fileName);
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) return Fail(fileinfo::MissingPathError(path));
  // unlink looks at the folder's permissions, not the file's, so read-only has to be enforced
  // here. A link is removed itself, whatever its target's bits.
  if (S_ISDIR(st.st_mode) || (S_ISREG(st.st_mode) && fileinfo::IsReadOnly(st.st_mode))) {
    return Fail(ERROR_ACCESS_DENIED);
  }
  return unlink(path.c_str()) == 0 ? TRUE : FailErrno();
}

BOOL CreateDirectoryA(LPCSTR pathName, LPSECURITY_ATTRIBUTES) {
  if (!pathName || !*pathName) return Fail(ERROR_PATH_NOT_FOUND);
  std::string path = ResolveParentCase(pathName);
  if (mkdir(path.c_str(), 0777) == 0) return TRUE;
  if (errno == EEXIST) return Fail(ERROR_ALREADY_EXISTS);
  if (errno == ENOENT || errno == ENOTDIR) return Fail(ERROR_PATH_NOT_FOUND);
  return FailErrno();
}

BOOL RemoveDirectoryA(LPCSTR pathName) {
  if (!pathName || !*pathName) return Fail(ERROR_PATH_NOT_FOUND);
  std::string path = ResolvePathCase(pathName);
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  // A link to a folder is removed itself; the folder it points to stays as it is.
  struct stat own, target;
  // The trailing slashes had to go first, as lstat on "link/" would follow the link. rmdir does
  // not remove links, hence the unlink.
  if (lstat(path.c_str(), &own) == 0 && S_ISLNK(own.st_mode)) {
    if (stat(path.c_str(), &target) != 0 || !S_ISDIR(target.st_mode)) return Fail(ERROR_DIRECTORY);
    return unlink(path.c_str()) == 0 ? TRUE : FailErrno();
  }
  if (rmdir(path.c_str()) == 0) return TRUE;
  switch (errno) {
    case ENOTDIR: return Fail(ERROR_DIRECTORY);
    case ENOTEMPTY:
    case EEXIST: return Fail(ERROR_DIR_NOT_EMPTY);
    case ENOENT: return Fail(fileinfo::MissingPathError(path));
    default: return FailErrno();
  }
}

DWORD GetFileAttributesA(LPCSTR fileName) {
  if (!fileName || !*fileName) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return INVALID_FILE_ATTRIBUTES;
  }
  std::string path = ResolvePathCase(fileName);
  fileinfo::Info info;
  if (!fileinfo::OfPath(path, &info)) {
    // ENOENT alone does not tell whether the file or its folder is missing, so MissingPathError
    // looks at the folder.
    SetLastError(errno == ENOENT ? fileinfo::MissingPathError(path) : Win32ErrorFromErrno(errno));
    return INVALID_FILE_ATTRIBUTES;
  }
  // LeafName of "/home/.cache/" would be empty and lose the hidden attribute; trimmed, it is
  // ".cache".
  std::string trimmed = path;
  while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
  return fileinfo::Attributes(info, fileinfo::LeafName(trimmed));
}

BOOL SetFileAttributesA(LPCSTR fileName, DWORD attributes) {
  if (!fileName || !*fileName) return Fail(ERROR_PATH_NOT_FOUND);
  std::string path = ResolvePathCase(fileName);
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return Fail(fileinfo::MissingPathError(path));
  if (S_ISDIR(st.st_mode)) return TRUE;
  mode_t mode = st.st_mode & 07777;
  // With 0664, setting read-only gives 0444; taking it away gives 0644, as only the owner's bit
  // comes back.
  mode = (attributes & FILE_ATTRIBUTE_READONLY) ? (mode & ~static_cast<mode_t>(0222)) : (mode | S_IWUSR);
  return chmod(path.c_str(), mode) == 0 ? TRUE : FailErrno();
}

BOOL ReplaceFileContents(LPCSTR fileName, const void* data, size_t size) {
  if (!fileName || !*fileName) return Fail(ERROR_PATH_NOT_FOUND);
  if (!data && size > 0) return Fail(ERROR_INVALID_PARAMETER);
  std::string path = ResolvePathCase(fileName);
  char real[PATH_MAX];
  if (realpath(path.c_str(), real)) path = real;  // write through a symbolic link, keep the link
  struct stat st;
  const bool exists = stat(path.c_str(), &st) == 0;
  if (exists && (S_ISDIR(st.st_mode) || fileinfo::IsReadOnly(st.st_mode))) return Fail(ERROR_ACCESS_DENIED);
  TempFile temp;
  if (!temp.Create(path)) return errno == ENOENT ? Fail(ERROR_PATH_NOT_FOUND) : FailErrno();
  if (!temp.WriteAll(data, size)) return FailErrno();
  // Done before the rename, so the bits are in place when the new contents appear under the name.
  if (exists) fchmod(temp.fd(), st.st_mode & 07777);
  if (!temp.Commit(path)) return FailErrno();
  return TRUE;
}

BOOL ReadFileContents(LPCSTR fileName, std::string* contents) {
  if (!fileName || !*fileName || !contents) return Fail(ERROR_INVALID_PARAMETER);
  std::string path = ResolvePathCase(fileName);
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT ? Fail(fileinfo::MissingPathError(path)) : FailErrno();
  std::unique_ptr<int, void (*)(int*)> closer(&fd, [](int* f) { close(*f); });
  struct stat st;
  if (fstat(fd, &st) != 0) return FailErrno();
  // A folder can be opened for reading, so it has to be refused here.
  if (S_ISDIR(st.st_mode)) return Fail(ERROR_ACCESS_DENIED);
  contents->clear();
  // Only a hint: the loop reads to the end of the file whatever size was reported.
  contents->reserve(static_cast<size_t>(st.st_size));
  char buffer[65536];
  for (;;) {
    ssize_t n = read(fd, buffer, sizeof(buffer));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return FailErrno();
    if (n == 0) return TRUE;
    contents->append(buffer, static_cast<size_t>(n));
  }
}
