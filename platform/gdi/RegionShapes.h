// Regions of the standard figures, shared by the region calls and the drawing calls.
#pragma once

#include "platform/gdi/Raster.h"

namespace gdi {

// The ellipse inscribed in `rc` (right and bottom excluded), pixels within `limit`.
Region EllipseRegion(const RECT& rc, const RECT& limit);
// `rc` with its corners rounded by ellipses w wide and h high.
Region RoundRectRegion(const RECT& rc, int w, int h, const RECT& limit);
Region PolyPolygonRegion(const POINT* pts, const INT* counts, int polygons, bool winding, const RECT& limit);

}  // namespace gdi
