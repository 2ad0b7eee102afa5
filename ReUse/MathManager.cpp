/*
 * Draws range-limited random numbers from the C generator that SeedRandom seeds, and measures
 * point distances.
 */
#include "ReUse/MathManager.h"

#include <cmath>
#include <cstdlib>
#include <ctime>

void CMathManager::SeedRandom(const int* seed) {
  srand(seed ? static_cast<unsigned>(*seed) : static_cast<unsigned>(time(nullptr)));
}

int CMathManager::RandomInRange(int a, int b) {
  // Widened first, so extreme bounds cannot overflow an int.
  const int64_t span = static_cast<int64_t>(b) - a + 1;
  if (span <= 0) return a;
  const int64_t draw = rand() % 32768;  // draws run from 0 to 32767
  // For 5 to 7 the span is 3, and a draw of 10 gives 5 + 1 = 6.
  return static_cast<int>(a + draw % span);
}

double CMathManager::Distance(int x1, int y1, int x2, int y2) {
  const int64_t dx = static_cast<int64_t>(x2) - x1;
  const int64_t dy = static_cast<int64_t>(y2) - y1;
  return std::sqrt(static_cast<double>(dx * dx + dy * dy));
}
