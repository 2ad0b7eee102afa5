/*
 * Compares the edges as given, without normalising, so both rectangles need left <= right and top
 * <= bottom.
 */
#include "ReUse/RegionManager.h"

int CRegionManager::IsRectInside(const RECT* inner, const RECT* outer) {
  if (!inner || !outer) return 0;
  return inner->left >= outer->left && inner->top >= outer->top && inner->right <= outer->right &&
                 inner->bottom <= outer->bottom
             ? 1
             : 0;
}
