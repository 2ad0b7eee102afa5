// CGdiDrawing: static GDI drawing helpers of the foundation library (shapes and fills, bitmaps,
// screen capture, .bmp files) and the frame difference coder of the recording format.
#pragma once

#include "platform/base/base.h"

class CGdiDrawing {
 public:
  virtual ~CGdiDrawing() = default;

  // ---- Shapes, fills, bitmaps, screen capture and .bmp files ----

  // ---- Frame difference coding (GdiDrawingDiff.cpp) ----
};
