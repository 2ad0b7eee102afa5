// Everything of the GDI module in one include: the Win32 drawing surface, the seam with GDI+ and
// the window layer, the screen, and font face resolution.
#pragma once

#include <cstddef>

#include "platform/gdi/DcTarget.h"
#include "platform/gdi/FontMatch.h"
#include "platform/gdi/Screen.h"
#include "platform/gdi/WinGdi.h"

namespace gdi {
// Number of GDI objects (device contexts, bitmaps, pens, brushes, fonts, regions, palettes)
// alive in the process, stock objects not counted: a leak check for tests.
size_t LiveObjectCount();
}  // namespace gdi
