#include "ReUse/Audio/AudioFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace audio_files {

uint32_t GetFileLength(const char* path) {
  struct stat st {};
  if (!path || stat(path, &st) != 0 || !S_ISREG(st.st_mode)) return 0;
  return static_cast<uint32_t>(st.st_size);
}

static FILE* OpenForWriting(const char* path, int offset) {
  // Created when missing, never truncated.
  const int fd = open(path, O_WRONLY | O_CREAT, 0644);
  if (fd < 0) return nullptr;
  FILE* f = fdopen(fd, "wb");
  if (!f) {
    close(fd);
    return nullptr;
  }
  const int moved = offset < 0 ? std::fseek(f, 0, SEEK_END) : std::fseek(f, offset, SEEK_SET);
  if (moved != 0) {
    std::fclose(f);
    return nullptr;
  }
  return f;
}

int WriteFileAt(const char* path, const void* buffer, int offset, uint32_t size) {
  if (!path || !buffer) return -1;
  FILE* f = OpenForWriting(path, offset);
  if (!f) return -1;
  const long start = std::ftell(f);
  const size_t n = std::fwrite(buffer, 1, size, f);
  const bool closed = std::fclose(f) == 0;
  return static_cast<int>(start) + static_cast<int>(closed ? n : 0);
}

HANDLE WriteFileChunk(HANDLE file, const char* path, const void* buffer, int* offset, uint32_t size, DWORD* written) {
  if (!buffer || !path) return nullptr;
  FILE* f = static_cast<FILE*>(file);
  if (!f) {
    f = OpenForWriting(path, offset ? *offset : 0);
    if (!f) return nullptr;
  }
  const size_t n = std::fwrite(buffer, 1, size, f);
  if (offset) *offset += static_cast<int>(n);
  if (written) *written += static_cast<DWORD>(n);
  return f;
}

void CloseAudioFile(HANDLE file) {
  if (file) std::fclose(static_cast<FILE*>(file));
}

bool CreateUniqueFile(const char* folder, unsigned first, const char* suffix, char* path, size_t pathSize) {
  for (unsigned i = 0; i < 1000; ++i) {
    std::snprintf(path, pathSize, "%s/%u%s", folder, first + i, suffix);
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
