/*
 * Claims a numbered temporary file by creating it empty.
 */
#include "ReUse/Audio/AudioFiles.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace audio_files {

bool CreateUniqueFile(const char* folder, unsigned first, const char* suffix, char* path, size_t pathSize) {
  for (unsigned i = 0; i < 1000; ++i) {
    std::snprintf(path, pathSize, "%s/%u%s", folder, first + i, suffix);
    // O_EXCL makes the check and the creation one step, so two callers cannot get the same name.
    const int fd = open(path, O_WRONLY | O_CREAT | O_EXCL, 0644);
    if (fd >= 0) {
      close(fd);
      return true;
    }
    if (errno != EEXIST) break;
  }
  if (pathSize) path[0] = '\0';
  return false;
}

}  // namespace audio_files
