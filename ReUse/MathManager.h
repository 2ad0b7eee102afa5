// CMathManager: the random numbers of the video effects and drawing helpers (the C run-time
// generator, drawn in the range 0 to 32767) and a point distance. All members are static.
#pragma once

#include "platform/base/base.h"

class CMathManager {
 public:
  virtual ~CMathManager() = default;

  // Seeds the generator with *seed, or with the current time in seconds when seed is null.
  static void SeedRandom(const int* seed);

  // a + (a draw from 0 to 32767) % (b - a + 1): a value from a to b for b >= a; of a range
  // wider than 32768 values only the first 32768 can come out. A reversed range gives a.
  static int RandomInRange(int a, int b);

  // Euclidean distance of two points.
  static double Distance(int x1, int y1, int x2, int y2);
};
