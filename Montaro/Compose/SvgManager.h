// CSvgManager: draws the outline shapes of callouts from path text, a compact SVG-like notation
// whose pieces are separated by semicolons. A shape is fitted into a target rectangle, outlined
// with the callout's pen and filled with its solid or two-colour gradient fill, with transparency
// and rotation; the points of the drawn GDI+ path are handed back to the caller.
//
// The path text of one subpath:
// - The first piece is the move, "M" or "m" followed by x, a space and y ("M10 20").
// - Every later piece is a command letter followed by numbers separated by spaces (a space after
//   the letter is allowed), read in pairs. The letter is the first of C/c, S/s, A/a, L/l, H/h, V/v
//   found in the piece (a piece with none of them is a C); upper case gives absolute pairs, lower
//   case pairs relative to the piece's start point. A piece that starts with a number keeps the
//   case of the piece before it.
//     C  cubic Béziers from the start point through every three pairs
//     S  a cardinal curve through the start point and the pairs
//     A  the ellipse in the rectangle from the start point to the first pair
//     L  with one pair a line; with more, the closed polygon through the start point and the pairs
//     H  a horizontal line to the last pair's x;  V  a vertical line to the last pair's y
// - "z" or "Z" in the last piece closes the figure back to the move point.
// - A shape of several subpaths separates them with "; M".
// Text outside this notation draws nothing for that piece (a command without the pairs its figure
// needs) or for the whole subpath (no leading move, a number that is not finite, a shape without
// width or height).
#pragma once

#include <cstdint>

#include "platform/base/base.h"
#include "platform/gdiplus/gdiplus.h"
#include "platform/mfc/CDC.h"

// The shape style of a callout.
struct ShapeStyle {
  uint8_t outlineOff = 0;      // the outline is drawn only when 0
  int8_t penWidth = 0;         // outline width in pixels; below 1 is raised to 1, also here
  COLORREF outlineColour = 0;  // outline colour (red in the low byte)
  uint8_t fillOff = 0;         // the shape is filled only when 0
  COLORREF fillColour = 0;     // solid fill colour and first gradient colour
  int32_t gradientMode = 0;    // 0 horizontal, 1 vertical; another mode leaves the shape unfilled
  COLORREF fillColour2 = 0;    // second gradient colour
  int32_t gradientOn = 0;      // above 0 selects the gradient fill
  int32_t rotation = 0;        // degrees about the target's centre, applied only when above 0
  int8_t transparency = 0;     // percent; pen and fill alpha = (100 - transparency) * 255 / 100
};

class CSvgManager {
 public:
  virtual ~CSvgManager() = default;

  // Draws a shape of one or more subpaths (split at "; M"), each fitted into the whole target, on
  // the image when one is given, otherwise on the device context. The points of every subpath are
  // appended to *points in order; *bounds receives the bounds of the last subpath.
  static void DrawShapePaths(CDC* dc, Gdiplus::RectF* target, Gdiplus::RectF* bounds, int reserved, CString pathText,
                             ShapeStyle* style, CArray<CPoint>* points, Gdiplus::Image* image);
  // One subpath drawn through a Graphics made on the image, or else on the device context.
  static void RenderPathDataTo(CDC* dc, Gdiplus::RectF* target, Gdiplus::RectF* bounds, int reserved, CString pathText,
                               ShapeStyle* style, CArray<CPoint>* points, Gdiplus::Image* image);
  // Draws one subpath into g, writes its bounds into *bounds and appends the drawn path's points
  // (curves as Bézier control points) to *points. An empty text changes nothing.
  static void RenderPathData(Gdiplus::Graphics* g, Gdiplus::RectF* target, Gdiplus::RectF* bounds, int reserved,
                             CString pathText, ShapeStyle* style, CArray<CPoint>* points);
  // The bounds of the coordinates of a path text, always including the origin; lower-case
  // coordinates are added to the current point, which starts at the origin.
  static void ComputePathBounds(Gdiplus::PointF* origin, Gdiplus::RectF* bounds, CString pathText);
  // p becomes ((p.x - source.x) * target.width / source.width, (p.y - source.y) * target.height /
  // source.height), relative to the target's corner.
  static void MapPointToRect(Gdiplus::PointF* p, Gdiplus::RectF* target, Gdiplus::RectF* source);
  // The position of the first of C, c, S, s, a, A, L, l, H, h, V, v (searched in this order) found
  // from start, with *kind set to 0 for C/c, 1 S/s, 2 A/a, 3 L/l, 4 V/v, 5 H/h; -1 when none.
  static int FindCommandLetter(CString piece, int start, int* kind);

  // ---- SVG files ----
  // Reads the file's text and splits it into element lines.
  static void ReadSvgFile(CString path, CStringArray* lines);
  // From the first "<svg" on, appends every trimmed, non-empty line other than "</svg>" and "</g>".
  static void SplitSvgLines(CString text, CStringArray* lines);
  // Draws every line with RenderSvgLine, each with a plain style (black outline and fill).
  static void RenderSvgLines(CDC* dc, Gdiplus::RectF* target, Gdiplus::RectF* bounds, int reserved,
                             CStringArray* lines);
  // Draws the path data of a "path" element line (the text of its d attribute); other elements
  // draw nothing.
  static void RenderSvgLine(CDC* dc, Gdiplus::RectF* target, Gdiplus::RectF* bounds, int reserved, CString line,
                            ShapeStyle* style, CArray<CPoint>* points);

  // ---- Anchored outlines ----
  // Anchor flags of MapPointAnchored: measure from the target's left or right edge, and from its
  // top or bottom.
  enum : uint32_t { kAnchorRight = 0x1, kAnchorLeft = 0x10, kAnchorBottom = 0x100, kAnchorTop = 0x1000 };
  // Maps a point from source to target scaled by the size ratios, measured from the anchored edges.
  // Without flags (null or 0) the anchors follow how the rectangles overlap: the left edge when
  // the target's left edge lies at or right of the source's, else the right edge, and the same
  // for top and bottom; the choice is written back when flags is given.
  static void MapPointAnchored(Gdiplus::PointF* p, Gdiplus::RectF* target, Gdiplus::RectF* source, uint32_t* flags);
  // Outlines a subpath with the pen, its points mapped by MapPointAnchored; no fill.
  static void DrawPathOutline(Gdiplus::Graphics* g, const Gdiplus::Pen* pen, int reserved, Gdiplus::RectF* target,
                              Gdiplus::RectF* source, uint32_t* flags, CString pathText);
};
