// The stand-in for fsync behind FailedFolderFlush: a flush of the chosen folder fails; any other
// goes on to the system's fsync (or the sanitizer's, which stands before it).
#include "tests/support/FolderFlush.h"

#include <dlfcn.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <mutex>

namespace {

std::mutex g_lock;
std::string g_folder;  // the folder's own path (no links), under g_lock; empty: none
std::atomic<bool> g_armed{false};
std::atomic<int> g_refused{0};

std::string RealPath(const std::string& path) {
  char resolved[PATH_MAX];
  return ::realpath(path.c_str(), resolved) ? std::string(resolved) : path;
}

// Whether the open file is the chosen folder.
bool IsTheFolder(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  char link[64];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  char path[PATH_MAX];
  const ssize_t n = ::readlink(link, path, sizeof path - 1);
  if (n <= 0) return false;
  path[n] = '\0';
  std::lock_guard<std::mutex> hold(g_lock);
  return g_folder == path;
}

}  // namespace

extern "C" int fsync(int fd) {
  if (g_armed.load() && IsTheFolder(fd)) {
    ++g_refused;
    errno = EIO;
    return -1;
  }
  using Fsync = int (*)(int);
  static const auto next = reinterpret_cast<Fsync>(::dlsym(RTLD_NEXT, "fsync"));
  if (!next) {
    errno = ENOSYS;
    return -1;
  }
  return next(fd);
}

FailedFolderFlush::FailedFolderFlush(const std::string& folder) {
  {
    std::lock_guard<std::mutex> hold(g_lock);
    g_folder = RealPath(folder);
  }
  g_refused = 0;
  g_armed = true;
}

FailedFolderFlush::~FailedFolderFlush() {
  g_armed = false;
  std::lock_guard<std::mutex> hold(g_lock);
  g_folder.clear();
}

int FailedFolderFlush::Refused() const { return g_refused.load(); }
