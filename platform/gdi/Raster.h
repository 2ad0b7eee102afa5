// Scan conversion and pixel loops: figures become regions of whole pixels (GDI's rules: a pixel
// belongs to a filled figure when its own coordinate lies inside, left and top edges included,
// right and bottom excluded; thin lines step pixel by pixel and leave out their end point), and
// regions are painted with a colour or a brush through a binary raster operation.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "platform/base/WinTypes.h"
#include "platform/gdi/Region.h"

namespace gdi {

struct PointF {
  double x, y;
};
using Figure = std::vector<PointF>;

// A 32-bit store: rows top-down, `stride` bytes apart (negative for a bottom-up DIB section).
struct Surface {
  BYTE* bits = nullptr;
  int width = 0;
  int height = 0;
  ptrdiff_t stride = 0;
  bool mono = false;  // a monochrome bitmap: every pixel is black or white
  // Pixels other threads share (a window's store, the screen's): the hold of the lock that guards
  // them (DcTarget.h), kept for as long as this view or a copy of it lives.
  std::shared_ptr<void> held;
  DWORD* Row(int y) const { return reinterpret_cast<DWORD*>(bits + stride * y); }
};

// What fills a region: a solid colour or a repeating pattern (brushes), combined with the
// destination through a binary raster operation (R2_*).
struct Paint {
  DWORD color = 0;                    // xRGB, for a solid paint
  const DWORD* pattern = nullptr;     // pw x ph pixels, for a pattern paint
  const BYTE* patternMask = nullptr;  // optional: 0 = leave the pixel (transparent hatch background)
  int pw = 0, ph = 0;
  int orgX = 0, orgY = 0;  // store position of the pattern's (0,0)
  int rop2 = 13;           // R2_COPYPEN
};

// Fills polygons (pixel-index coordinates) with the even-odd or the winding rule.
// Only pixels inside `limit` are produced (the clip box), so huge coordinates cost nothing.
Region FillPolygons(const std::vector<Figure>& figures, bool winding, const RECT& limit);
// Pixels of thin lines through the points, each segment without its end point. `pattern` (dash
// lengths in pixels, on/off alternating, may be empty = solid) runs on across segments; pixels of
// the gaps go to `gaps` when it is given.
void StrokeThin(const std::vector<POINT>& points, bool closed, const std::vector<int>& pattern, Region* on,
                Region* gaps, const RECT& limit);
// Polygons covering a wide line of the given width along the points (round joins and caps,
// square or flat caps on request).
std::vector<Figure> WideStrokeOutline(const std::vector<PointF>& points, bool closed, double width, int endCap);

// Points along an ellipse arc (centre, radii, start angle, sweep in radians; y grows downward,
// positive sweep runs counterclockwise on screen).
void AppendArc(Figure& out, double cx, double cy, double rx, double ry, double start, double sweep);
// Flattened cubic Bezier from p0 through control points to p3 (p0 itself not appended).
void AppendBezier(Figure& out, PointF p0, PointF p1, PointF p2, PointF p3);

DWORD ApplyRop2(int rop2, DWORD pen, DWORD dst);
// Paints `area` (store coordinates, already clipped to the store) with `paint`.
void PaintRegion(const Surface& s, const Region& area, const Paint& paint);
// Quantises a colour for a monochrome store.
inline DWORD MonoColor(DWORD c) {
  int sum = int(c & 0xFF) + int((c >> 8) & 0xFF) + int((c >> 16) & 0xFF);
  return sum >= 384 ? 0xFFFFFFu : 0u;
}

}  // namespace gdi
