// How many bytes the test process has read so far: the kernel's count of the bytes its threads
// asked of files (whether from the disk or its cache), so that a test tells how much of a file a
// step read without timing it.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>

// The count so far; -1 when the kernel does not tell it.
inline int64_t BytesReadSoFar() {
  std::ifstream io("/proc/self/io");
  std::string key;
  int64_t value = -1;
  while (io >> key >> value)
    if (key == "rchar:") return value;
  return -1;
}
