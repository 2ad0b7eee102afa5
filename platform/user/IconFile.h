// Icon and cursor pictures as the window layer keeps them, and the readers of the files they come
// from: icon files (.ico) and cursor files (.cur), which list one or more pictures (device-
// independent bitmaps with an AND mask, or PNG images); animated cursors (.ani), a RIFF "ACON" of
// such files with a display rate and an optional step sequence; and plain PNG or BMP pictures,
// taken as a one-picture icon. Internal to the module; the Win32 surface is WinIcons.h.
//
// Every reader checks the sizes it is given before it reads: a damaged or hostile file gives
// false, never a read outside the bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/base/WinTypes.h"

namespace user {

// The largest side of a picture read from a file or asked for by a caller.
constexpr int kMaxIconSide = 1024;

// One picture of an icon or cursor.
struct IconFrame {
  int width = 0, height = 0;
  POINT hotspot{};             // cursors: the point that the mouse position names
  std::vector<uint32_t> argb;  // rows top-down; 0xAARRGGBB, alpha not premultiplied
  std::vector<uint8_t> mask;   // the AND mask: 1 where the screen shows through (or is inverted)
  bool hasAlpha = false;       // the pixels carry their own alpha (32-bit pictures and PNG)
};

// An icon or cursor; an animated cursor shows its frames in steps.
struct IconPicture {
  bool cursor = false;
  std::vector<IconFrame> frames;
  std::vector<int> steps;  // frame shown at each step; empty: frame i at step i
  std::vector<int> rates;  // length of each step in jiffies (1/60 s); empty: one rate for all
  int defaultRate = 0;     // jiffies per step when `rates` is empty

  int StepCount() const { return steps.empty() ? static_cast<int>(frames.size()) : static_cast<int>(steps.size()); }
  // The frame shown at a step (0 for a picture without steps); null for a step past the end.
  const IconFrame* FrameAt(int step) const;
  // Milliseconds of a step (0 for a still picture).
  int StepMs(int step) const;
  bool Animated() const { return StepCount() > 1; }
};

// Reads an icon, cursor, animated cursor, PNG or BMP file's bytes. From a file of several pictures
// the one closest to cx x cy is taken (32 x 32 when both are 0); with `scale` set a picture of
// another size is scaled to cx x cy. False when the bytes are not such a file or are damaged.
bool ReadIconFile(const uint8_t* data, size_t size, int cx, int cy, bool scale, IconPicture* out);

// The frame scaled to w x h (nearest pixel); the hot spot moves with it.
IconFrame ScaleFrame(const IconFrame& frame, int w, int h);

// ---- The icon table (Icons.cpp) ----
// Registers a picture under a new icon handle (also a cursor handle); null when it has no frame or
// the table is full.
HICON AddIconPicture(IconPicture picture);
// The picture of an icon or cursor handle; null for other handles and destroyed icons.
std::shared_ptr<const IconPicture> IconPictureOf(HICON icon);

}  // namespace user
