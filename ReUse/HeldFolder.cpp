#include "ReUse/HeldFolder.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Waits for a lock of the open folder; false when it cannot be had.
bool LockFolder(int fd, int kind) {
  while (::flock(fd, kind) != 0)
    if (errno != EINTR) return false;
  return true;
}

// The lock of the folder that holds the folders, for the time a folder is made or taken there, or
// the folder is cleaned up. Without the folder (or its lock) nothing is held: making a folder in it
// then fails as well, and there is nothing to clean up.
class ParentLock {
 public:
  explicit ParentLock(const CString& parent) : fd_(::open(parent, O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    if (fd_ >= 0 && !LockFolder(fd_, LOCK_EX)) {
      ::close(fd_);
      fd_ = -1;
    }
  }
  ~ParentLock() {
    if (fd_ >= 0) ::close(fd_);
  }
  ParentLock(const ParentLock&) = delete;
  ParentLock& operator=(const ParentLock&) = delete;
  bool Held() const { return fd_ >= 0; }

 private:
  int fd_;
};

CString ParentOf(const CString& folder) {
  const fs::path parent = fs::path(folder.GetString()).parent_path();
  return parent.empty() ? CString(".") : CString(parent.c_str());
}

}  // namespace

CHeldFolder::~CHeldFolder() { Release(); }

bool CHeldFolder::MakeNew(const CString& folder, bool* taken) {
  Release();
  if (taken) *taken = false;
  const ParentLock lock(ParentOf(folder));
  if (::mkdir(folder, 0777) != 0) {
    if (taken) *taken = errno == EEXIST;
    return false;
  }
  const int fd = ::open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0 || !LockFolder(fd, LOCK_SH)) {
    if (fd >= 0) ::close(fd);
    ::rmdir(folder);
    return false;
  }
  fd_ = fd;
  path_ = folder;
  return true;
}

bool CHeldFolder::Hold(const CString& folder) {
  Release();
  const ParentLock lock(ParentOf(folder));
  if (::mkdir(folder, 0777) != 0 && errno != EEXIST) return false;
  const int fd = ::open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  if (!LockFolder(fd, LOCK_SH)) {
    ::close(fd);
    return false;
  }
  fd_ = fd;
  path_ = folder;
  return true;
}

void CHeldFolder::Release() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  path_.Empty();
}

void CHeldFolder::Remove() {
  if (!IsHeld()) return;
  // Held until it is gone: a clean-up meanwhile leaves it to its holder.
  std::error_code ec;
  fs::remove_all(fs::path(path_.GetString()), ec);
  Release();
}

void CHeldFolder::RemoveUnheld(const CString& parent, bool emptyFoldersOnly) {
  const ParentLock lock(parent);
  if (!lock.Held()) return;
  std::vector<fs::path> entries;
  std::error_code ec;
  for (const fs::directory_entry& e : fs::directory_iterator(fs::path(parent.GetString()), ec))
    entries.push_back(e.path());
  for (const fs::path& entry : entries) {
    if (!fs::is_directory(fs::symlink_status(entry, ec))) {
      if (!emptyFoldersOnly) fs::remove(entry, ec);
      continue;
    }
    // A folder nobody holds gives its lock at once; a held one stays as it is.
    const int fd = ::open(entry.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) continue;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
      // An empty folder goes only while it is empty: one that takes a file meanwhile stays.
      if (emptyFoldersOnly)
        ::rmdir(entry.c_str());
      else
        fs::remove_all(entry, ec);
    }
    ::close(fd);
  }
}
