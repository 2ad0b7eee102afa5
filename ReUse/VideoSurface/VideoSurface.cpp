/*
 * Passes pictures of 32-bit pixels between two processes through a named shared memory object that
 * holds a header and then the pixels. Writer creates the object and publishes into it; Reader
 * attaches by name, checks the header and copies out a picture it has not taken yet. They
 * coordinate without a lock through a sequence counter that is odd while a picture is being
 * written and even once it is complete. Publish does nothing until Create has succeeded, and
 * ReadNew returns false until Attach has. FitInto stands apart and computes a centred placement
 * that keeps proportions.
 */
#include "ReUse/VideoSurface/VideoSurface.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

namespace videosurface {

namespace {

constexpr char kMagic[8] = {'Q', 'O', 'R', 'V', 'S', 'U', 'R', 'F'};
constexpr uint32_t kVersion = 1;
// The counter offsets are multiples of four because atomic_ref needs aligned words; the mapping
// itself starts on a page boundary.
constexpr size_t kStateOffset = 20;
constexpr size_t kSequenceOffset = 24;
constexpr size_t kPictureSizeOffset = 28;

uint32_t ReadU32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
void WriteU32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}
// The shared counters, read and written whole by both processes.
std::atomic_ref<uint32_t> Counter(uint8_t* base, size_t offset) {
  return std::atomic_ref<uint32_t>(*reinterpret_cast<uint32_t*>(base + offset));
}

}  // namespace

// The smaller of the two ratios decides the scale: 1920x1080 in an 800x600 area gives 800x450 at
// (0, 75). A size that is zero, negative or NaN yields the whole area.
Placement FitInto(int areaWidth, int areaHeight, double width, double height) {
  Placement p{0, 0, std::max(areaWidth, 0), std::max(areaHeight, 0)};
  if (!(width > 0) || !(height > 0) || areaWidth <= 0 || areaHeight <= 0) return p;
  const double scale = std::min(areaWidth / width, areaHeight / height);
  // The lower bound keeps a very flat picture visible: 1000x1 in 100x100 rounds to height 0 and
  // becomes 1.
  p.width = std::clamp(static_cast<int>(std::lround(width * scale)), 1, areaWidth);
  p.height = std::clamp(static_cast<int>(std::lround(height * scale)), 1, areaHeight);
  p.x = (areaWidth - p.width) / 2;
  p.y = (areaHeight - p.height) / 2;
  return p;
}

std::string SurfaceName(pid_t process, long window) {
  return "/montaro-video-" + std::to_string(process) + "-" + std::to_string(window);
}

void RemoveSurface(const std::string& name) { shm_unlink(name.c_str()); }

Writer::~Writer() { Release(); }

void Writer::Release() {
  if (!m_base) return;
  // The name goes with the helper (a window that has the surface open keeps its mapping), unless
  // a newer helper has taken it.
  if (StillNamed()) shm_unlink(m_name.c_str());
  munmap(m_base, m_size);
  m_base = nullptr;
}

bool Writer::Create(const std::string& name, int width, int height) {
  Release();
  if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide || name.empty()) return false;
  m_name = name;
  m_width = width;
  m_height = height;
  m_size = size_t(kHeaderSize) + size_t(width) * size_t(height) * 4;
  // A surface left by an earlier helper for the same window is replaced, never shared.
  shm_unlink(name.c_str());
  // O_EXCL makes the call fail if another process has created the name since the unlink.
  const int fd = shm_open(name.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
  if (fd < 0) return false;
  struct stat st {};
  bool ok = ftruncate(fd, static_cast<off_t>(m_size)) == 0 && fstat(fd, &st) == 0;
  void* base = ok ? mmap(nullptr, m_size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0) : MAP_FAILED;
  // The mapping stays valid after the descriptor is closed.
  close(fd);
  if (base == MAP_FAILED) {
    shm_unlink(name.c_str());
    return false;
  }
  // The inode identifies this very object, so StillNamed can tell it from a later one under the
  // same name.
  m_inode = st.st_ino;
  m_base = static_cast<uint8_t*>(base);
  std::memcpy(m_base, kMagic, sizeof kMagic);
  WriteU32(m_base + 8, kVersion);
  WriteU32(m_base + 12, uint32_t(width));
  WriteU32(m_base + 16, uint32_t(height));
  Counter(m_base, kPictureSizeOffset).store(0, std::memory_order_release);
  Counter(m_base, kStateOffset).store(0, std::memory_order_release);
  Counter(m_base, kSequenceOffset).store(0, std::memory_order_release);
  return true;
}

void Writer::Publish(const uint32_t* pixels) { Publish(pixels, m_width, m_height); }

void Writer::Publish(const uint32_t* pixels, int width, int height) {
  if (!m_base || !pixels || width < 1 || height < 1 || width > m_width || height > m_height) return;
  auto sequence = Counter(m_base, kSequenceOffset);
  // Setting the low bit marks writing in progress: 4 becomes 5 here and 6 after the copy.
  const uint32_t start = sequence.load(std::memory_order_relaxed) | 1u;
  sequence.store(start, std::memory_order_relaxed);
  // Keeps the odd value ahead of the size and pixel writes, so a reader that picks up new data
  // also finds the sequence changed.
  std::atomic_thread_fence(std::memory_order_release);
  const bool whole = width == m_width && height == m_height;
  // Width takes the low half and height the high half, so 640x360 is stored as 23593600; 0 stands
  // for the full surface size.
  Counter(m_base, kPictureSizeOffset)
      .store(whole ? 0 : uint32_t(width) | uint32_t(height) << 16, std::memory_order_relaxed);
  // Rows are packed at the picture's own width, not the surface's.
  std::memcpy(m_base + kHeaderSize, pixels, size_t(width) * size_t(height) * 4);
  sequence.store(start + 1, std::memory_order_release);
}

void Writer::MarkEnded() {
  if (m_base) Counter(m_base, kStateOffset).store(1, std::memory_order_release);
}

bool Writer::StillNamed() const {
  if (!m_base) return false;
  struct stat st {};
  const std::string path = "/dev/shm" + m_name;
  return stat(path.c_str(), &st) == 0 && st.st_ino == m_inode;
}

bool Reader::Attach(const std::string& name) {
  Detach();
  const int fd = shm_open(name.c_str(), O_RDWR, 0);
  if (fd < 0) return false;
  struct stat st {};
  void* base = MAP_FAILED;
  // The size is checked first because the header fields are read straight from the mapping.
  if (fstat(fd, &st) == 0 && st.st_size >= kHeaderSize)
    base = mmap(nullptr, size_t(st.st_size), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  close(fd);
  if (base == MAP_FAILED) return false;
  auto* p = static_cast<uint8_t*>(base);
  const uint32_t w = ReadU32(p + 12), h = ReadU32(p + 16);
  const bool fits = std::memcmp(p, kMagic, sizeof kMagic) == 0 && ReadU32(p + 8) == kVersion && w >= 1 && h >= 1 &&
                    w <= uint32_t(kMaxSide) && h <= uint32_t(kMaxSide) &&
                    size_t(st.st_size) >= size_t(kHeaderSize) + size_t(w) * size_t(h) * 4;
  if (!fits) {
    munmap(base, size_t(st.st_size));
    return false;
  }
  m_base = p;
  m_size = size_t(st.st_size);
  m_width = int(w);
  m_height = int(h);
  m_lastSequence = 0;
  return true;
}

void Reader::Detach() {
  if (m_base) munmap(m_base, m_size);
  m_base = nullptr;
  m_size = 0;
  m_lastSequence = 0;
}

// A false from the final check leaves a possibly mixed picture in pixels, but width, height and
// m_lastSequence stay untouched, so a later call tries again.
bool Reader::ReadNew(std::vector<uint32_t>* pixels, int* width, int* height) {
  if (!m_base || !pixels) return false;
  auto sequence = Counter(m_base, kSequenceOffset);
  const uint32_t before = sequence.load(std::memory_order_acquire);
  // A new surface has sequence 0, equal to the initial m_lastSequence, so nothing is returned
  // before the first Publish.
  if ((before & 1u) || before == m_lastSequence) return false;
  const uint32_t size = Counter(m_base, kPictureSizeOffset).load(std::memory_order_relaxed);
  const int w = size ? int(size & 0xFFFFu) : m_width, h = size ? int(size >> 16) : m_height;
  if (w < 1 || h < 1 || w > m_width || h > m_height) return false;  // not a picture this surface holds
  pixels->resize(size_t(w) * size_t(h));
  std::memcpy(pixels->data(), m_base + kHeaderSize, pixels->size() * 4);
  // Keeps the pixel copy ahead of the second sequence load, which would otherwise prove nothing
  // about the copied data.
  std::atomic_thread_fence(std::memory_order_acquire);
  if (sequence.load(std::memory_order_relaxed) != before) return false;  // written meanwhile: next time
  m_lastSequence = before;
  if (width) *width = w;
  if (height) *height = h;
  return true;
}

// Independent of the sequence: a last picture can still be waiting in ReadNew when this turns
// true.
bool Reader::Ended() const {
  return m_base && Counter(const_cast<uint8_t*>(m_base), kStateOffset).load(std::memory_order_acquire) == 1;
}

}  // namespace videosurface
