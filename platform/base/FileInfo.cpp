/*
 * Reads file metadata with statx and translates it to Windows terms. Paths and descriptors share
 * one reader that fills an Info, from which the attribute bits are then derived together with the
 * entry's name. Separate helpers split off a leaf name and choose the error for a path that was
 * not found.
 */
#include "platform/base/FileInfo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include "platform/base/Error.h"
#include "platform/base/FileSystem.h"
#include "platform/base/Time.h"

namespace fileinfo {
namespace {

FILETIME ToFileTime(const statx_timestamp& t) { return UnixTimeToFileTime(t.tv_sec, t.tv_nsec); }

bool FromStatx(int dirfd, const char* path, int flags, Info* out) {
  struct statx sx;
  if (statx(dirfd, path, flags | AT_STATX_SYNC_AS_STAT, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0) return false;
  out->mode = sx.stx_mode;
  out->size = sx.stx_size;
  out->dev = makedev(sx.stx_dev_major, sx.stx_dev_minor);
  out->ino = sx.stx_ino;
  out->access = ToFileTime(sx.stx_atime);
  out->write = ToFileTime(sx.stx_mtime);
  out->creation = (sx.stx_mask & STATX_BTIME) ? ToFileTime(sx.stx_btime) : out->write;
  return true;
}

}  // namespace

bool OfPath(const std::string& path, Info* out) {
  // The second try does not follow links, so a broken link still yields data; on failure errno is
  // that of this second call, which GetFileAttributesA reads.
  if (!FromStatx(AT_FDCWD, path.c_str(), 0, out) && !FromStatx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, out))
    return false;
  struct stat own;
  out->link = lstat(path.c_str(), &own) == 0 && S_ISLNK(own.st_mode);
  return true;
}

bool OfDescriptor(int fd, Info* out) { return FromStatx(fd, "", AT_EMPTY_PATH, out); }

bool IsReadOnly(mode_t mode) { return (mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0; }

DWORD Attributes(const Info& info, const std::string& name) {
  DWORD a = 0;
  if (S_ISDIR(info.mode)) {
    a |= FILE_ATTRIBUTE_DIRECTORY;
  } else if (IsReadOnly(info.mode)) {
    a |= FILE_ATTRIBUTE_READONLY;
  }
  // The entries "." and ".." begin with a dot too but are not hidden.
  if (!name.empty() && name[0] == '.' && name != "." && name != "..") a |= FILE_ATTRIBUTE_HIDDEN;
  if (info.link) a |= FILE_ATTRIBUTE_REPARSE_POINT;
  return a ? a : FILE_ATTRIBUTE_NORMAL;
}

DWORD MissingPathError(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ERROR_FILE_NOT_FOUND;
  // For "/x" the folder is "/", since substr(0, 0) would be empty; "a/b.txt" gives "a".
  std::string folder = slash == 0 ? std::string("/") : path.substr(0, slash);
  struct stat st;
  return (stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
}

std::string LeafName(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace fileinfo
