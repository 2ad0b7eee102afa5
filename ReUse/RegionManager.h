// CRegionManager: rectangle containment. All members are static.
#pragma once

#include "platform/base/base.h"

class CRegionManager {
 public:
  virtual ~CRegionManager() = default;

  // 1 when inner lies inside outer (shared edges count as inside), else 0; 0 for a null pointer.
  static int IsRectInside(const RECT* inner, const RECT* outer);
};
