/*
 * Swings points around the centre of a rectangle until they all lie in one direction from it, in
 * place. Each point keeps its own distance, but its old direction is lost.
 */
#include "Montaro/Compose/QorCalloutDrawing.h"

#include <cmath>

#include "Montaro/Compose/ComposeNumbers.h"

using compose::TruncToInt;

void CQorCalloutDrawing::PlacePointsAtAngle(RECT* rect, POINT* points, int* count, int angle) {
  if (!rect || !points || !count || *count < 1) return;
  // The centre in whole pixels, as integer halves give it.
  const double centreX =
      static_cast<double>(rect->left) + TruncToInt((static_cast<double>(rect->right) - rect->left) / 2);
  const double centreY =
      static_cast<double>(rect->top) + TruncToInt((static_cast<double>(rect->bottom) - rect->top) / 2);
  const double c = std::cos(static_cast<double>(angle)), s = std::sin(static_cast<double>(angle));
  for (int i = 0; i < *count; ++i) {
    const double dx = points[i].x - centreX, dy = points[i].y - centreY;
    // With centre (5, 5), the point (8, 9) has r = 5, and angle 0 moves it to (10, 5).
    const double r = std::sqrt(dx * dx + dy * dy);
    points[i].x = TruncToInt(c * r + centreX);
    points[i].y = TruncToInt(s * r + centreY);
  }
}
