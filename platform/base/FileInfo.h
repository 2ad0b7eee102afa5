// Inside of the base module: what the file functions read from stat and report to callers
// (attributes, times, the not-found error of a path).
#pragma once

#include <sys/types.h>

#include <string>

#include "platform/base/WinTypes.h"

namespace fileinfo {

struct Info {
  mode_t mode = 0;
  uint64_t size = 0;
  dev_t dev = 0;
  ino_t ino = 0;
  bool link = false;    // the path names a symbolic link (mode and times are those of its target)
  FILETIME creation{};  // the birth time where the file system keeps one, else the write time
  FILETIME access{};
  FILETIME write{};
};

// stat of a path (following links; a broken link reports the link itself) or of a descriptor.
bool OfPath(const std::string& path, Info* out);
bool OfDescriptor(int fd, Info* out);

// Read-only is the absence of every write permission bit (so it holds for root as well).
bool IsReadOnly(mode_t mode);
// FILE_ATTRIBUTE_* of an entry named `name` (a leading '.' makes it hidden; a symbolic link adds
// FILE_ATTRIBUTE_REPARSE_POINT to the attributes of its target, as a Windows link has).
DWORD Attributes(const Info& info, const std::string& name);
// ERROR_FILE_NOT_FOUND when the folder of `path` exists, else ERROR_PATH_NOT_FOUND.
DWORD MissingPathError(const std::string& path);
// The last component of a path ("" after a trailing '/').
std::string LeafName(const std::string& path);

}  // namespace fileinfo
