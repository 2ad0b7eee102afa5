// CWaterRipple: ripples on a water surface over a picture. Two integer height maps hold the last
// two states of the surface; each step renders the picture displaced by the surface's slopes
// (optionally shaded) and then advances the damped wave equation. Drops of several shapes disturb
// the surface. Pixels are 32-bit values with blue in the lowest byte, then green, then red.
//
// Map arguments: for the surface updates 1 means newer A and older B, 0 newer B and older A; for
// the drops 1 means map B and 0 map A. Renders read map A and visit every interior cell on its
// own, so odd widths render like even ones. Border cells are never written. Heights are summed in
// 64 bits and kept within 32.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/base/WinTypes.h"

class CWaterRipple {
 public:
  CWaterRipple() = default;
  virtual ~CWaterRipple() = default;

  // Both maps of width x height, zeroed; no maps for a size of 0 or below or too large.
  void Create(int width, int height);
  void Clear();
  // Renders `source` into `destination` (both width x height pixels), then advances the surface.
  void Step(const uint32_t* source, uint32_t* destination);

  void Propagate(int map, int shift);
  void PropagateWide(int map, int shift);
  void Smooth(int map);

  // A negative x or y places the drop at random where the radius leaves room (nothing happens
  // when it does not).
  void AddDisc(int x, int y, int radius, int height, int map);
  void SetSquare(int x, int y, int radius, int height, int map);
  void AddWave(int x, int y, int radius, int height, int map);
  void AddCone(int x, int y, int radius, int height, int map);

  void RenderRefraction(const uint32_t* source, uint32_t* destination) const;
  void RenderShaded(const uint32_t* source, uint32_t* destination) const;

  int GetWidth() const { return m_width; }
  int GetHeight() const { return m_height; }
  const int32_t* GetMap(int map) const { return map ? m_mapB.data() : m_mapA.data(); }

  BOOL m_shaded = TRUE;
  int m_light = 1;  // handed to the shaded render, which does not use it
  int m_current = 0;
  int m_damping = 5;

 private:
  // Places a drop at random when asked; false when the radius leaves no room.
  bool Place(int* x, int* y, int radius) const;
  // Calls put(cell, displaced source cell, slope) for every interior cell whose displaced read
  // falls inside the picture.
  template <class Put>
  void Render(Put put) const;
  // Calls fn(cell, dx, dy) for every covered offset of a drop; the border stays untouched.
  template <class Fn>
  void Cover(int x, int y, int radius, Fn fn);

  int m_width = 0, m_height = 0;
  std::vector<int32_t> m_mapA, m_mapB;
};
