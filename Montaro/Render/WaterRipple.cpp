/*
 * Runs a damped ripple simulation on two integer height maps and draws a picture displaced by it.
 * Create sizes the maps and drops change either one. Step draws first, then overwrites the older
 * state with the next one and flips m_current, so the maps swap roles without copying. Drops are
 * clipped by Cover, and both renders get their displaced reads from Render. A zero size marks an
 * empty surface, on which updates, drops and renders do nothing.
 */
#include "Montaro/Render/WaterRipple.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <new>

namespace {

constexpr int64_t kMaxCells = int64_t(1) << 26;

// Heights are summed wide and kept within 32 bits.
int32_t Fit(int64_t v) {
  // A plain narrowing could wrap and turn a high crest into a deep trough.
  return int32_t(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

int Shift(int s) { return std::clamp(s, 0, 31); }

BYTE Channel(int64_t v) { return BYTE(std::clamp<int64_t>(v, 0, 255)); }

// The eight neighbours of cell i of a map w cells wide.
int64_t SumOfEight(const int32_t* m, size_t i, int w) {
  // The first term is widened so that the whole sum is 64-bit. Cell i must not be on the border,
  // or the reads leave the map or land in another row.
  return int64_t(m[i - 1]) + m[i + 1] + m[i - w] + m[i + w] + m[i - w - 1] + m[i - w + 1] + m[i + w - 1] + m[i + w + 1];
}

}  // namespace

void CWaterRipple::Create(int width, int height) {
  m_mapA.clear();
  m_mapB.clear();
  m_width = m_height = 0;
  m_current = 0;
  if (width <= 0 || height <= 0 || int64_t(width) * height > kMaxCells) return;
  try {
    m_mapA.assign(size_t(width) * height, 0);
    m_mapB.assign(size_t(width) * height, 0);
  } catch (const std::bad_alloc&) {
    m_mapA.clear();
    m_mapB.clear();
    return;
  }
  // The size is set only once both maps exist, so a failed allocation leaves an empty surface.
  m_width = width;
  m_height = height;
}

void CWaterRipple::Clear() {
  std::fill(m_mapA.begin(), m_mapA.end(), 0);
  std::fill(m_mapB.begin(), m_mapB.end(), 0);
}

void CWaterRipple::Step(const uint32_t* source, uint32_t* destination) {
  if (m_width <= 0 || !source || !destination) return;
  if (m_shaded) {
    RenderShaded(source, destination);
  } else {
    RenderRefraction(source, destination);
  }
  Propagate(m_current, m_damping);
  // The map just overwritten now holds the newest state, so the next step must take its neighbours
  // from it.
  m_current = m_current ? 0 : 1;
}

void CWaterRipple::Propagate(int map, int shift) {
  if (m_width < 3 || m_height < 3) return;
  const int32_t* newer = map ? m_mapA.data() : m_mapB.data();
  int32_t* older = map ? m_mapB.data() : m_mapA.data();
  const int w = m_width, s = Shift(shift);
  for (int y = 1; y < m_height - 1; ++y) {
    for (int x = 1; x < w - 1; ++x) {
      const size_t i = size_t(y) * w + x;
      // Neighbours come only from the newer map, so overwriting the older one in place is
      // harmless. A neighbour sum of 400, an old height of 20 and shift 5 give 100 - 20 = 80, then
      // 80 - 2 = 78. Shift 0 flattens the cell to 0.
      const int64_t v = (SumOfEight(newer, i, w) >> 2) - older[i];
      older[i] = Fit(v - (v >> s));
    }
  }
}

void CWaterRipple::PropagateWide(int map, int shift) {
  if (m_width < 5 || m_height < 5) return;
  const int32_t* n = map ? m_mapA.data() : m_mapB.data();
  int32_t* older = map ? m_mapB.data() : m_mapA.data();
  const int64_t w = m_width;
  const int s = Shift(shift);
  for (int y = 2; y < m_height - 2; ++y) {
    for (int x = 2; x < m_width - 2; ++x) {
      const int64_t i = y * w + x;
      auto at = [&](int64_t dx, int64_t dy) { return int64_t(n[i + dy * w + dx]); };
      const int64_t diagonal = at(-1, -1) + at(1, -1) + at(-1, 1) + at(1, 1);
      const int64_t direct = at(-1, 0) + at(1, 0) + at(0, -1) + at(0, 1);
      const int64_t twoAway = at(-2, 0) + at(2, 0) + at(0, -2) + at(0, 2);
      const int64_t knight =
          at(-2, -1) + at(-2, 1) + at(2, -1) + at(2, 1) + at(-1, -2) + at(1, -2) + at(-1, 2) + at(1, 2);
      // The weights add up to 16 before the division by 8, so a flat surface yields twice its
      // height, as in Propagate: at height 8 that is 16, less the old 8.
      const int64_t v = ((diagonal + 2 * direct + (twoAway >> 1) + (knight >> 2)) >> 3) - older[i];
      older[i] = Fit(v - (v >> s));
    }
  }
}

void CWaterRipple::Smooth(int map) {
  if (m_width < 3 || m_height < 3) return;
  const int32_t* newer = map ? m_mapA.data() : m_mapB.data();
  int32_t* older = map ? m_mapB.data() : m_mapA.data();
  const int w = m_width;
  for (int y = 1; y < m_height - 1; ++y) {
    for (int x = 1; x < w - 1; ++x) {
      const size_t i = size_t(y) * w + x;
      older[i] = Fit(((SumOfEight(newer, i, w) >> 3) + older[i]) >> 1);
    }
  }
}

bool CWaterRipple::Place(int* x, int* y, int radius) const {
  // Width 100 and radius 10 leave 79 places, x from 11 to 89, which keeps the drop's columns
  // within 1 to 98.
  const int64_t roomX = int64_t(m_width) - 2 * int64_t(radius) - 1, roomY = int64_t(m_height) - 2 * int64_t(radius) - 1;
  if (*x < 0) {
    if (roomX <= 0) return false;
    *x = int(radius + (std::rand() % 32768) % roomX + 1);
  }
  if (*y < 0) {
    if (roomY <= 0) return false;
    *y = int(radius + (std::rand() % 32768) % roomY + 1);
  }
  return true;
}

template <class Fn>
void CWaterRipple::Cover(int x, int y, int radius, Fn fn) {
  if (m_width <= 0) return;
  const int64_t r = radius;
  // The far end is exclusive and the border is cut off: width 100, x 95 and radius 10 give dx from
  // -10 to 3, columns 85 to 98. A radius of 0 or less gives an empty range.
  const int64_t y0 = std::max(-r, 1 - int64_t(y)), y1 = std::min(r, int64_t(m_height) - 1 - y) - 1;
  const int64_t x0 = std::max(-r, 1 - int64_t(x)), x1 = std::min(r, int64_t(m_width) - 1 - x) - 1;
  for (int64_t dy = y0; dy <= y1; ++dy) {
    for (int64_t dx = x0; dx <= x1; ++dx) fn(size_t((y + dy) * m_width + (x + dx)), dx, dy);
  }
}

void CWaterRipple::AddDisc(int x, int y, int radius, int height, int map) {
  if (!Place(&x, &y, radius)) return;
  std::vector<int32_t>& m = map ? m_mapB : m_mapA;
  const int64_t r2 = int64_t(radius) * radius;
  Cover(x, y, radius, [&](size_t i, int64_t dx, int64_t dy) {
    if (dx * dx + dy * dy < r2) m[i] = Fit(int64_t(m[i]) + height);
  });
}

void CWaterRipple::SetSquare(int x, int y, int radius, int height, int map) {
  if (!Place(&x, &y, radius)) return;
  std::vector<int32_t>& m = map ? m_mapB : m_mapA;
  Cover(x, y, radius, [&](size_t i, int64_t, int64_t) { m[i] = height; });
}

void CWaterRipple::AddCone(int x, int y, int radius, int height, int map) {
  std::vector<int32_t>& m = map ? m_mapB : m_mapA;
  const int64_t r2 = int64_t(radius) * radius;
  // The centre rises by radius * step: height 640 and radius 10 add 100 there and 50 at distance
  // 5.
  const int step = height / 64;
  Cover(x, y, radius, [&](size_t i, int64_t dx, int64_t dy) {
    const int64_t d2 = dx * dx + dy * dy;
    if (d2 < r2) m[i] = Fit(int64_t(m[i]) + int64_t((radius - std::sqrt(double(d2))) * step));
  });
}

void CWaterRipple::AddWave(int x, int y, int radius, int height, int map) {
  if (radius <= 0 || !Place(&x, &y, radius)) return;
  std::vector<int32_t>& m = map ? m_mapB : m_mapA;
  const int64_t r2 = int64_t(radius) * radius;
  const float factor = 1024.0f / float(radius);
  const float factor2 = factor * factor;
  Cover(x, y, radius, [&](size_t i, int64_t dx, int64_t dy) {
    const int64_t d2 = dx * dx + dy * dy;
    if (d2 >= r2) return;
    const int64_t d = int64_t(std::sqrt(double(float(d2) * factor2)));
    const int64_t lift = int64_t((std::cos(double(d)) + 65535) * height) >> 19;
    m[i] = Fit(int64_t(m[i]) + lift);
  });
}

template <class Put>
void CWaterRipple::Render(Put put) const {
  if (m_width < 3 || m_height < 3) return;
  const int64_t w = m_width, cells = int64_t(m_width) * m_height;
  const int32_t* a = m_mapA.data();
  for (int64_t y = 1; y < m_height - 1; ++y) {
    for (int64_t x = 1; x < w - 1; ++x) {
      const int64_t i = y * w + x;
      const int64_t slope = int64_t(a[i]) - a[i + 1];
      // Every 8 units of height difference move the read by one column or row: at width 100, cell
      // 1010 with differences of 16 to the right and 24 downwards reads 1010 + 300 + 2 = 1312. The
      // shift rounds down, so a difference of -1 already moves it by one.
      const int64_t s = i + ((int64_t(a[i]) - a[i + w]) >> 3) * w + (slope >> 3);
      if (s > 0 && s < cells) put(size_t(i), size_t(s), slope);
    }
  }
}

// The two buffers must not overlap, since displaced reads would then pick up pixels already
// written.
void CWaterRipple::RenderRefraction(const uint32_t* source, uint32_t* destination) const {
  if (!source || !destination) return;
  Render([&](size_t i, size_t s, int64_t) { destination[i] = source[s]; });
}

// The undivided slope is taken off each channel: 40 turns 200 into 160 and 30 into 0. The top byte
// of the result is 0.
void CWaterRipple::RenderShaded(const uint32_t* source, uint32_t* destination) const {
  if (!source || !destination) return;
  Render([&](size_t i, size_t s, int64_t slope) {
    const uint32_t p = source[s];
    destination[i] = uint32_t(Channel(int64_t(p & 0xFF) - slope)) |
                     uint32_t(Channel(int64_t((p >> 8) & 0xFF) - slope)) << 8 |
                     uint32_t(Channel(int64_t((p >> 16) & 0xFF) - slope)) << 16;
  });
}
