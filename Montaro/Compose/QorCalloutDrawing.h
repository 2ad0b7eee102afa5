// CQorCalloutDrawing: point placement for callout outlines.
#pragma once

#include "platform/base/base.h"

class CQorCalloutDrawing {
 public:
  virtual ~CQorCalloutDrawing() = default;

  // Moves each of the *count points to the same distance from the rectangle's centre (left +
  // width / 2, top + height / 2, in whole pixels) at the angle in radians: (trunc(cos(angle) * r +
  // c.x), trunc(sin(angle) * r + c.y)). Nothing happens for null arguments or a count below 1.
  static void PlacePointsAtAngle(RECT* rect, POINT* points, int* count, int angle);
};
