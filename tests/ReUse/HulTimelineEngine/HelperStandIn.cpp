// A stand-in for the production driver's outside helper. The test copies it into a tool folder
// under the name the driver starts, with a file of the same name + ".conf" beside it that gives,
// one a line: the lock's name, the command block's name, "answer" or "silent", and a record file.
// It waits for the driver's channel and, answering, writes one line a command into the record
// before it replies:
//   512 <data block bytes> <data block name>
//   513 <bytes>              (the bytes themselves into the record file + ".settings")
//   514 <nine header values> <blue> <green> <red> <1 when every pixel is the first, else 0>
//       (the frame's sound bytes appended to the record file + ".sound")
//   516 / 517
// A silent stand-in opens the channel and never replies, like a hung helper: it leaves only when
// the ".conf" file is removed or the test has ended (or when it is ended). An answering one leaves
// after 516 or 517, when the channel's names are gone, when the ".conf" file is removed, or when
// the test has ended.
#include <fcntl.h>
#include <semaphore.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "ReUse/HulTimeline/HelperChannel.h"

namespace hc = helperchannel;

namespace {

struct Config {
  std::string lock, block, mode, record;
};

bool ReadConfig(const std::string& path, Config* c) {
  std::ifstream in(path);
  return static_cast<bool>(std::getline(in, c->lock) && std::getline(in, c->block) && std::getline(in, c->mode) &&
                           std::getline(in, c->record));
}

void Record(const std::string& path, const std::string& line) {
  if (FILE* f = std::fopen(path.c_str(), "a")) {
    std::fputs((line + "\n").c_str(), f);
    std::fclose(f);
  }
}

// The inode under the name, or 0 when the name is gone.
ino_t Inode(const std::string& name) {
  const int fd = shm_open(name.c_str(), O_RDONLY, 0);
  if (fd < 0) return 0;
  struct stat st {};
  const bool ok = fstat(fd, &st) == 0;
  close(fd);
  return ok ? st.st_ino : 0;
}

void* Map(const std::string& name, size_t bytes, ino_t* inode) {
  const int fd = shm_open(name.c_str(), O_RDWR, 0);
  if (fd < 0) return nullptr;
  struct stat st {};
  void* view = MAP_FAILED;
  if (fstat(fd, &st) == 0 && static_cast<size_t>(st.st_size) >= bytes)
    view = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  close(fd);
  if (inode) *inode = st.st_ino;
  return view == MAP_FAILED ? nullptr : view;
}

// Does the command; false after one that ends the work.
bool Answer(const Config& c, hc::CommandBlock* block, uint8_t** data, size_t* dataBytes) {
  char line[256];
  switch (block->command) {
    case hc::kAnnounce: {
      char name[sizeof block->blockName + 1] = {};
      std::memcpy(name, block->blockName, sizeof block->blockName);
      std::snprintf(line, sizeof line, "512 %lld %s", static_cast<long long>(block->blockBytes), name);
      *dataBytes = static_cast<size_t>(block->blockBytes);
      *data = static_cast<uint8_t*>(Map(name, *dataBytes, nullptr));
      Record(c.record, line);
      return true;
    }
    case hc::kSettings: {
      std::snprintf(line, sizeof line, "513 %d", block->dataBytes);
      if (*data) {
        std::ofstream(c.record + ".settings", std::ios::binary)
            .write(reinterpret_cast<const char*>(*data), block->dataBytes);
      }
      Record(c.record, line);
      return true;
    }
    case hc::kFrame: {
      int32_t h[hc::kFrameHeaderInts] = {};
      if (*data && *dataBytes >= sizeof h) std::memcpy(h, *data, sizeof h);
      // The image and the sound behind the header, as far as they lie inside the data block.
      const size_t imageBytes = h[1] > 0 ? static_cast<size_t>(h[1]) : 0;
      const size_t soundBytes = h[7] > 0 ? static_cast<size_t>(h[7]) : 0;
      const bool inside = *data && sizeof h + imageBytes + soundBytes <= *dataBytes;
      const uint8_t* image = inside ? *data + sizeof h : nullptr;
      int uniform = 1;
      uint8_t first[4] = {};
      if (image && imageBytes >= 4) {
        std::memcpy(first, image, 4);
        for (size_t i = 0; i + 4 <= imageBytes && uniform; i += 4) uniform = std::memcmp(image + i, first, 4) == 0;
      }
      if (inside && soundBytes > 0) {
        std::ofstream(c.record + ".sound", std::ios::binary | std::ios::app)
            .write(reinterpret_cast<const char*>(image + imageBytes), static_cast<std::streamsize>(soundBytes));
      }
      std::snprintf(line, sizeof line, "514 %d %d %d %d %d %d %d %d %d %d %d %d %d", h[0], h[1], h[2], h[3], h[4], h[5],
                    h[6], h[7], h[8], first[0], first[1], first[2], uniform);
      Record(c.record, line);
      return true;
    }
    default:
      std::snprintf(line, sizeof line, "%d", block->command);
      Record(c.record, line);
      return false;
  }
}

}  // namespace

int main() {
  char self[4096] = {};
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return 1;
  const std::string conf = std::string(self, static_cast<size_t>(n)) + ".conf";
  Config c;
  if (!ReadConfig(conf, &c)) return 1;
  const pid_t parent = getppid();
  sem_t* lock = SEM_FAILED;
  hc::CommandBlock* block = nullptr;
  ino_t blockInode = 0;
  uint8_t* data = nullptr;
  size_t dataBytes = 0;
  for (;; usleep(1000)) {
    if (getppid() != parent || access(conf.c_str(), F_OK) != 0) return 0;
    if (!block) {
      // The driver makes the block after the lock: with the block there, both are.
      block = static_cast<hc::CommandBlock*>(Map(c.block, hc::kBlockBytes, &blockInode));
      if (block) lock = sem_open(c.lock.c_str(), 0);
      continue;
    }
    // A silent stand-in is stuck: it stays when the channel goes, as a hung helper would.
    if (c.mode != "answer") continue;
    if (Inode(c.block) != blockInode) return 0;
    if (lock == SEM_FAILED || sem_trywait(lock) != 0) continue;
    bool more = true;
    if (block->command != hc::kFree && block->command != hc::kReply) {
      more = Answer(c, block, &data, &dataBytes);
      block->command = hc::kReply;
    }
    sem_post(lock);
    if (!more) return 0;
  }
}
