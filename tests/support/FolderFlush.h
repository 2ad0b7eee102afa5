// A folder whose entries cannot be flushed to the disk, as on a file system that refuses to flush
// a folder (some network and user-space file systems do): while a FailedFolderFlush lives, every
// flush (fsync) of that folder fails with EIO, and every other flush is the system's own. A test
// program that uses it links montaro_test_folderflush, which stands in for fsync.
#pragma once

#include <string>

class FailedFolderFlush {
 public:
  explicit FailedFolderFlush(const std::string& folder);
  ~FailedFolderFlush();
  FailedFolderFlush(const FailedFolderFlush&) = delete;
  FailedFolderFlush& operator=(const FailedFolderFlush&) = delete;

  // How often a flush of the folder has failed so far.
  int Refused() const;
};
