// CQorImageProcess: image processing of the callout drawing that changes no picture.
#pragma once

#include "platform/base/base.h"

class CQorImageProcess {
 public:
  virtual ~CQorImageProcess() = default;

  // Reads and writes no image; returns 1.
  static int JitterColours(void* reserved, RECT* rect, int amount);
};
