// A picture shared between two processes: the player helper draws the frames of the file it
// plays into a named shared-memory surface, and the window that the helper was given shows them.
// The surface is named after the showing process and its window ("/montaro-video-<pid>-<window>"),
// so a helper finds it from its parent process and the window number in its environment.
//
// Layout (little-endian, 32-byte header, then the pixels):
//   0  char[8]  "QORVSURF"
//   8  uint32   version (1)
//   12 uint32   width in pixels (1..4096)
//   16 uint32   height in pixels (1..4096)
//   20 uint32   state: 0 playing, 1 ended
//   24 uint32   sequence: odd while a picture is being written, advanced by 2 per picture
//   28 uint32   the newest picture's size when it is smaller than the surface: its width in the low
//               16 bits, its height in the high 16 bits; 0: the surface's whole size
//   32 uint32[width * height] pixels, 0x00RRGGBB, rows top to bottom (a smaller picture's rows
//               follow each other, as wide as the picture)
//
// A picture is shown whole, at its proportions, as large as it fits the window and centred on black
// (FitInto): the writer makes its pictures at the proportions they are shown at, fitted in the area
// it was given, and the window fits them again in whatever size it has.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace videosurface {

constexpr int kHeaderSize = 32;
constexpr int kMaxSide = 4096;

// Where a picture of the proportions of `width` x `height` lies whole in an area of `areaWidth` x
// `areaHeight` pixels: as large as it fits, centred (each side rounded to whole pixels, at least
// one). The whole area when a size is not above 0.
struct Placement {
  int x = 0, y = 0, width = 0, height = 0;
  bool operator==(const Placement&) const = default;
};
Placement FitInto(int areaWidth, int areaHeight, double width, double height);

// The name of the surface of a window of a process.
std::string SurfaceName(pid_t process, long window);

// The helper's side: makes the surface (replacing one of the same name) and publishes pictures;
// the surface's name is removed when the writer goes.
class Writer {
 public:
  Writer() = default;
  ~Writer();
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;

  // Makes the surface for pictures of width x height; false when the sizes are out of range or
  // the surface cannot be made.
  bool Create(const std::string& name, int width, int height);
  // Publishes one picture of width x height pixels (0x00RRGGBB or 0xAARRGGBB, alpha ignored).
  void Publish(const uint32_t* pixels);
  // Publishes a picture of `width` x `height` pixels, at most the surface's size on either side
  // (nothing is published otherwise).
  void Publish(const uint32_t* pixels, int width, int height);
  // Tells the window that no more pictures come.
  void MarkEnded();
  // False once another surface has taken the name (a newer helper for the same window).
  bool StillNamed() const;
  int Width() const { return m_width; }
  int Height() const { return m_height; }

 private:
  void Release();
  std::string m_name;
  uint8_t* m_base = nullptr;
  size_t m_size = 0;
  int m_width = 0, m_height = 0;
  ino_t m_inode = 0;
};

// The window's side: reads the newest picture of a surface when there is one.
class Reader {
 public:
  Reader() = default;
  ~Reader() { Detach(); }
  Reader(const Reader&) = delete;
  Reader& operator=(const Reader&) = delete;

  // Maps the surface of that name; false when there is none or its header does not fit the file.
  bool Attach(const std::string& name);
  void Detach();
  bool Attached() const { return m_base != nullptr; }
  // Copies the newest picture (of its own size, at most the surface's) when it is complete and
  // newer than the last one read; false otherwise.
  bool ReadNew(std::vector<uint32_t>* pixels, int* width, int* height);
  // True when the helper has said that no more pictures come.
  bool Ended() const;

 private:
  uint8_t* m_base = nullptr;
  size_t m_size = 0;
  int m_width = 0, m_height = 0;  // as checked against the file when attached
  uint32_t m_lastSequence = 0;
};

// Removes the surface of that name, if any.
void RemoveSurface(const std::string& name);

}  // namespace videosurface
