// The shape lists of the bubble and ring effects: how the scatter is drawn from the generator and
// drawn on the frame.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/base/base.h"

namespace Gdiplus {
class Graphics;
}

struct Bubble {
  uint32_t colour;  // ARGB
  int x, y, width, height;
  int dx, dy;  // velocity, each -4..4 and never 0
};

struct Ring {
  int x, y;  // lower-right corner of the bounding box
  int endX, endY;
  COLORREF colour;
  int width, height;
  int finalSize;
};

// The rings in drawing order. Each new ring goes in front of the current last one, so the first
// ring made ends up last.
class RingList {
 public:
  void Insert(const Ring& ring) {
    if (rings_.empty())
      rings_.push_back(ring);
    else
      rings_.insert(rings_.end() - 1, ring);
  }
  const std::vector<Ring>& Rings() const { return rings_; }
  std::vector<Ring>& Rings() { return rings_; }

 private:
  std::vector<Ring> rings_;
};

// Seeds the generator from the clock, draws the count (1..Max Count), seeds again and draws each
// bubble's place, size, colour and velocity from the block of the bubble effect.
std::vector<Bubble> MakeBubbles(const RECT& area, void* params);
void DrawBubbleBody(Gdiplus::Graphics& g, const Bubble& b);
void DrawBubbleHighlight(Gdiplus::Graphics& g, const Bubble& b);
void DrawBubbles(Gdiplus::Graphics& g, const std::vector<Bubble>& bubbles);
// Seeds the generator from the clock, draws the count (from 10 to Max Count, reversed ranges as
// the C arithmetic gives them), seeds again and inserts each ring drawn from the block of the ring
// effect.
void FillRings(RingList& list, const RECT& area, void* params);

// Motion steps of the two shape lists, which the effects do not use: they draw a new scatter at
// every call.
// Moves the bubble by its velocity; a bubble that would leave the area stops at the edge and turns
// back along that axis.
void MoveBubble(Bubble& b, const RECT& area);
void MoveBubbles(std::vector<Bubble>& bubbles, const RECT& area);
// Moves every ring 4 pixels down and XMove pixels (the ring block's int32 at 16) to the right;
// a ring whose y has reached its end y also grows 2 pixels wider and 1 higher per step, and is
// removed once its width has reached its final size.
void MoveRings(RingList& list, void* params);
