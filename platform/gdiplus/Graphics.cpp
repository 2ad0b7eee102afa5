// Drawing with Cairo. Every call resolves its target (a bitmap's pixels or a DC's store), works out
// the device pixels it may touch, and draws there:
// - straight into the pixels when Cairo can use them as they are (32bppRGB and DC stores as
//   RGB24, 32bppPARGB, and opaque areas of 32bppARGB under source-over, since drawing over opaque
//   pixels keeps them opaque: the fast path for video frames);
// - otherwise into a premultiplied copy of just that area, written back afterwards.
#include "platform/gdiplus/Graphics.h"

#include <cmath>
#include <cstring>

#include "platform/gdi/DcTarget.h"
#include "platform/gdiplus/Text.h"
#include "platform/gdiplus/detail/Pixels.h"
#include "platform/gdiplus/detail/Render.h"

namespace Gdiplus {
namespace detail {

// The state of one drawing call. ResolveTarget fills in the target, CanvasArea the pixels to
// touch, CanvasSurface the surface, ClipCanvas the clip and perhaps the mask, and OpenCanvas the
// context and matrix; CloseCanvas sends the result back. It owns raw Cairo handles that its
// destructor releases, so pass it by reference and don't copy it.
struct Canvas {
  // A DC's pixels that other threads share (a window's, the screen's): their lock, held until the
  // call ends (declared first: let go last).
  std::shared_ptr<void> held;
  // The target.
  BYTE* bits = nullptr;
  INT width = 0, height = 0, stride = 0;
  PixelFormat format = PixelFormat32bppRGB;
  PixelStore* store = nullptr;  // null for a DC
  // Where device (0, 0) lies in the target's pixels. Add it to go from device space, in which the
  // GDI+ clip is kept, to target pixels; subtract it to go back. It stays zero for a picture.
  POINT origin{0, 0};
  // False means the DC sets no limit. True with an empty dcClip means that nothing may be drawn,
  // so the flag can't be replaced by a test for an empty list.
  bool dcClipped = false;
  std::vector<RECT> dcClip;
  // The device pixels this call may touch.
  INT ax0 = 0, ay0 = 0, ax1 = 0, ay1 = 0;
  // The drawing surface and where the area lies on it.
  cairo_surface_t* surface = nullptr;
  cairo_t* cr = nullptr;
  // When true the surface covers the whole target and ox and oy are 0; when false it is a copy of
  // the area and they equal ax0 and ay0. Either way a surface pixel is the target pixel minus (ox,
  // oy).
  bool direct = false;
  INT ox = 0, oy = 0;
  cairo_surface_t* mask = nullptr;  // a clip that plain shapes cannot express
  cairo_matrix_t op{};              // world -> surface for this call
  double shiftX = 0, shiftY = 0;    // the half-pixel move of shapes, in world units

  // CloseCanvas sets cr to null, so the context is released here just when a call gives up early.
  // This body runs before the members are destroyed, so a surface laid over shared pixels is gone
  // before the lock in held is let go.
  ~Canvas() {
    if (cr) cairo_destroy(cr);
    if (mask) cairo_surface_destroy(mask);
    if (surface) cairo_surface_destroy(surface);
  }
};

namespace {

constexpr double kPi = 3.14159265358979323846;

// Cairo takes straight components from 0 to 1 and premultiplies them itself, so the channels are
// passed without multiplying by alpha.
void SetSourceArgb(cairo_t* cr, ARGB c) {
  cairo_set_source_rgba(cr, ((c >> 16) & 0xff) / 255.0, ((c >> 8) & 0xff) / 255.0, (c & 0xff) / 255.0,
                        (c >> 24) / 255.0);
}

void AddStop(cairo_pattern_t* p, double pos, ARGB c) {
  cairo_pattern_add_color_stop_rgba(p, std::clamp(pos, 0.0, 1.0), ((c >> 16) & 0xff) / 255.0, ((c >> 8) & 0xff) / 255.0,
                                    (c & 0xff) / 255.0, (c >> 24) / 255.0);
}

// The six elements match Cairo's order xx, yx, xy, yy, x0, y0, so x' = e0*x + e2*y + e4 and y' =
// e1*x + e3*y + e5. With elements 1 to 6, the point (1, 1) goes to (9, 12).
cairo_matrix_t ToCairo(const Matrix& m) {
  const double* e = m.Elements();
  cairo_matrix_t cm;
  cairo_matrix_init(&cm, e[0], e[1], e[2], e[3], e[4], e[5]);
  return cm;
}

// A singular or non-finite matrix would put a Cairo context into an error state in which later
// drawing calls do nothing, so matrices are tested before they reach Cairo.
bool Invertible(const cairo_matrix_t& m) {
  double det = m.xx * m.yy - m.xy * m.yx;
  return det != 0 && std::isfinite(det) && std::isfinite(m.x0) && std::isfinite(m.y0);
}

// Sets the brush's own transform as the pattern matrix (pattern space = brush space).
void SetBrushTransform(cairo_pattern_t* p, const Matrix& brushTransform) {
  // Cairo's pattern matrix leads from user space to pattern space, the reverse of a brush
  // transform, hence the inversion. A brush scaled by 2 gets a matrix scaling by 0.5, so user x =
  // 10 reads brush x = 5. A transform that can't be inverted is ignored.
  cairo_matrix_t m = ToCairo(brushTransform);
  if (!Invertible(m)) return;
  cairo_matrix_invert(&m);
  cairo_pattern_set_matrix(p, &m);
}

// A premultiplied copy of a block of a picture (straight-alpha formats converted).
cairo_surface_t* CopyToSurface(const PixelStore& s, const Rect& r) {
  // The caller owns the surface returned, including one in an error state, so it must check the
  // status and still destroy it.
  cairo_surface_t* surf = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, r.Width, r.Height);
  if (cairo_surface_status(surf) != CAIRO_STATUS_SUCCESS) return surf;
  cairo_surface_flush(surf);
  BYTE* data = cairo_image_surface_get_data(surf);
  INT stride = cairo_image_surface_get_stride(surf);
  // Premultiplied pixels are copied as they are. Other formats first become straight 32-bit ARGB
  // and are then multiplied in place: red 255 at alpha 128 ends as 128. Doing that to PARGB pixels
  // as well would darken them twice.
  if (s.format == PixelFormat32bppPARGB) {
    ConvertBlock(s.Row(r.Y), s.stride, s.format, s.palette, r.X, data, stride, PixelFormat32bppPARGB, {}, 0, r.Width,
                 r.Height);
  } else {
    ConvertBlock(s.Row(r.Y), s.stride, s.format, s.palette, r.X, data, stride, PixelFormat32bppARGB, {}, 0, r.Width,
                 r.Height);
    for (INT y = 0; y < r.Height; ++y) {
      uint32_t* row = reinterpret_cast<uint32_t*>(data + static_cast<ptrdiff_t>(y) * stride);
      PremultiplyRow(row, row, r.Width);
    }
  }
  // Cairo must be told that the pixels were changed behind its back; the flush before the writing
  // is the other half of that rule.
  cairo_surface_mark_dirty(surf);
  return surf;
}

// Builds a tiled picture for the flip wrap modes: the picture and its mirror images side by side.
cairo_surface_t* MirrorTile(cairo_surface_t* src, bool flipX, bool flipY) {
  int w = cairo_image_surface_get_width(src), h = cairo_image_surface_get_height(src);
  // The tile doubles in the mirrored direction, so that plain repetition of it gives picture,
  // mirror, picture, mirror. The source surface is not released here; that stays with the caller.
  int tw = flipX ? 2 * w : w, th = flipY ? 2 * h : h;
  cairo_surface_t* tile = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, tw, th);
  cairo_t* cr = cairo_create(tile);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  for (int j = 0; j < (flipY ? 2 : 1); ++j)
    for (int i = 0; i < (flipX ? 2 : 1); ++i) {
      cairo_save(cr);
      // Moving to 2w and scaling by -1 sends x to 2w - x. For a picture 10 wide, its last column
      // (9 to 10) lands at 10 to 11, right beside the original, and its first column lands at 19
      // to 20.
      cairo_translate(cr, i ? 2.0 * w : 0, j ? 2.0 * h : 0);
      cairo_scale(cr, i ? -1 : 1, j ? -1 : 1);
      cairo_set_source_surface(cr, src, 0, 0);
      cairo_rectangle(cr, 0, 0, w, h);
      cairo_fill(cr);
      cairo_restore(cr);
    }
  cairo_destroy(cr);
  return tile;
}

void AddStops(cairo_pattern_t* p, const std::vector<GradientStop>& stops) {
  for (const GradientStop& s : stops) AddStop(p, s.position, s.color);
}

// The colour of the stops at a position (positions ascending).
ARGB ColorAt(const std::vector<GradientStop>& stops, double t) {
  // Positions outside the stops take the nearest end's colour, and an empty list gives transparent
  // black. Where two stops share a position, the earlier one is used at exactly that position.
  if (stops.empty()) return 0;
  if (t <= stops.front().position) return stops.front().color;
  for (size_t i = 1; i < stops.size(); ++i) {
    if (t <= stops[i].position) {
      const GradientStop& a = stops[i - 1];
      const GradientStop& b = stops[i];
      double f = b.position > a.position ? (t - a.position) / (b.position - a.position) : 1.0;
      // The mixing is done in double because the difference of two unsigned channels may be
      // negative: from 200 to 100 at f = 0.25 gives 175. Alpha is mixed like the colours, without
      // premultiplying.
      auto mix = [f](uint32_t x, uint32_t y) {
        return static_cast<uint32_t>(std::lround(x + (double(y) - double(x)) * f));
      };
      ARGB ca = a.color, cb = b.color;
      return (mix(ca >> 24, cb >> 24) << 24) | (mix((ca >> 16) & 0xff, (cb >> 16) & 0xff) << 16) |
             (mix((ca >> 8) & 0xff, (cb >> 8) & 0xff) << 8) | mix(ca & 0xff, cb & 0xff);
    }
  }
  return stops.back().color;
}

void MeshCorner(cairo_pattern_t* p, int corner, ARGB c) {
  cairo_mesh_pattern_set_corner_color_rgba(p, static_cast<unsigned>(corner), ((c >> 16) & 0xff) / 255.0,
                                           ((c >> 8) & 0xff) / 255.0, (c & 0xff) / 255.0, (c >> 24) / 255.0);
}

// Builds the gradient as a Cairo mesh. Each boundary edge forms a triangle with the centre point,
// and that triangle is cut into bands at the stop positions, with the stop colours at the band
// corners. The caller owns the pattern, and no patch lies outside the triangles, so nothing is
// painted there.
cairo_pattern_t* PathGradientPattern(const PathGradientBrush& b) {
  cairo_pattern_t* p = cairo_pattern_create_mesh();
  PointF c = b.CenterPoint();
  // Runs on from one figure to the next, because the surround colours are looked up by a point
  // number that covers the whole boundary, not one figure.
  size_t index = 0;
  for (const Polyline& f : b.Boundary()) {
    size_t n = f.points.size();
    if (n < 2) continue;
    for (size_t i = 0; i < n; ++i, ++index) {
      const PointF& p0 = f.points[i];
      const PointF& p1 = f.points[(i + 1) % n];
      std::vector<GradientStop> s0 = b.Stops(b.SurroundColorAt(index));
      // The last edge of a figure ends at that figure's first point. For a figure of 3 points
      // starting at index 4, the last edge has index 6 and its end is 6 + 1 - 3 = 4.
      std::vector<GradientStop> s1 = b.Stops(b.SurroundColorAt(i + 1 == n ? index + 1 - n : index + 1));
      // Bands between consecutive stop positions: position 0 on the boundary, 1 at the centre.
      std::vector<double> cuts;
      for (const GradientStop& s : s0) cuts.push_back(s.position);
      for (const GradientStop& s : s1) cuts.push_back(s.position);
      cuts.push_back(0);
      cuts.push_back(1);
      std::sort(cuts.begin(), cuts.end());
      // The two ends of an edge usually have the same stop positions, and 0 and 1 may be among
      // them already; without this step repeated cuts would make bands of zero height.
      cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
      for (size_t k = 0; k + 1 < cuts.size(); ++k) {
        double t0 = cuts[k], t1 = cuts[k + 1];
        auto at = [&](const PointF& e, double t) {
          return PointF(REAL(e.X + (c.X - e.X) * t), REAL(e.Y + (c.Y - e.Y) * t));
        };
        // The corners go round the band: along the boundary side at t0, then back along the centre
        // side at t1. In the band that reaches t1 = 1 both inner corners fall on the centre, so
        // the patch becomes a triangle.
        PointF a0 = at(p0, t0), a1 = at(p1, t0), b1 = at(p1, t1), b0 = at(p0, t1);
        cairo_mesh_pattern_begin_patch(p);
        cairo_mesh_pattern_move_to(p, a0.X, a0.Y);
        cairo_mesh_pattern_line_to(p, a1.X, a1.Y);
        cairo_mesh_pattern_line_to(p, b1.X, b1.Y);
        cairo_mesh_pattern_line_to(p, b0.X, b0.Y);
        // Corner numbers follow the order in which the outline was drawn, so 0 to 3 are a0, a1,
        // b1, b0. Changing the one order without the other would swap colours between the ends of
        // the edge.
        MeshCorner(p, 0, ColorAt(s0, t0));
        MeshCorner(p, 1, ColorAt(s1, t0));
        MeshCorner(p, 2, ColorAt(s1, t1));
        MeshCorner(p, 3, ColorAt(s0, t1));
        cairo_mesh_pattern_end_patch(p);
      }
    }
  }
  SetBrushTransform(p, b.Transform());
  return p;
}

}  // namespace

// Turns a brush into a new Cairo pattern, which the caller destroys. The result is null for a null
// brush, a texture without pixels or a brush type without a case below; callers then skip the
// painting but still close their canvas. The filter matters for textures alone.
cairo_pattern_t* MakeBrushPattern(const Brush* brush, cairo_filter_t filter) {
  if (!brush) return nullptr;
  switch (brush->GetType()) {
    case BrushTypeSolidColor: {
      Color c;
      static_cast<const SolidBrush*>(brush)->GetColor(&c);
      ARGB v = c.GetValue();
      return cairo_pattern_create_rgba(((v >> 16) & 0xff) / 255.0, ((v >> 8) & 0xff) / 255.0, (v & 0xff) / 255.0,
                                       (v >> 24) / 255.0);
    }
    case BrushTypeLinearGradient: {
      const auto* b = static_cast<const LinearGradientBrush*>(brush);
      PointF s = b->AxisStart(), e = b->AxisEnd();
      cairo_pattern_t* p = cairo_pattern_create_linear(s.X, s.Y, e.X, e.Y);
      AddStops(p, b->Stops());
      // A linear gradient varies along one axis, so the flip modes all come down to reflecting it
      // there.
      switch (b->GetWrapMode()) {
        case WrapModeClamp: cairo_pattern_set_extend(p, CAIRO_EXTEND_PAD); break;
        case WrapModeTile: cairo_pattern_set_extend(p, CAIRO_EXTEND_REPEAT); break;
        default: cairo_pattern_set_extend(p, CAIRO_EXTEND_REFLECT); break;
      }
      SetBrushTransform(p, b->Transform());
      return p;
    }
    case BrushTypePathGradient: return PathGradientPattern(*static_cast<const PathGradientBrush*>(brush));
    case BrushTypeTextureFill: {
      const auto* b = static_cast<const TextureBrush*>(brush);
      const Image* img = b->Texture();
      if (!img || !img->Store()) return nullptr;
      const PixelStore& st = *img->Store();
      // The pattern gets a copy of the whole picture, made anew on each call, so it doesn't depend
      // on the picture's own pixels staying in place. For large textures this copy is part of the
      // cost of each fill.
      cairo_surface_t* surf = CopyToSurface(st, Rect(0, 0, st.width, st.height));
      WrapMode wrap = b->GetWrapMode();
      if (wrap == WrapModeTileFlipX || wrap == WrapModeTileFlipY || wrap == WrapModeTileFlipXY) {
        // The first flag is true for FlipX and FlipXY, the second for FlipY and FlipXY; each
        // leaves out just the mode that mirrors in the other direction alone.
        cairo_surface_t* tile = MirrorTile(surf, wrap != WrapModeTileFlipY, wrap != WrapModeTileFlipX);
        cairo_surface_destroy(surf);
        surf = tile;
      }
      cairo_pattern_t* p = cairo_pattern_create_for_surface(surf);
      // The pattern holds its own reference to the surface, so this one is given up here and the
      // pixels live as long as the pattern.
      cairo_surface_destroy(surf);
      // A clamped texture is drawn once and paints nothing outside the picture; the other modes
      // repeat the tile, which already contains its mirror images if there are any.
      cairo_pattern_set_extend(p, wrap == WrapModeClamp ? CAIRO_EXTEND_NONE : CAIRO_EXTEND_REPEAT);
      cairo_pattern_set_filter(p, filter);
      SetBrushTransform(p, b->Transform());
      return p;
    }
    default: return nullptr;
  }
}

namespace {

// A brush pattern for a canvas: shapes move by half a pixel, their brushes do not (except a path
// gradient, which paints nothing outside its own outline and so moves with the shape it fills).
cairo_pattern_t* CanvasPattern(const Canvas& c, const Brush* brush, cairo_filter_t filter) {
  cairo_pattern_t* p = MakeBrushPattern(brush, filter);
  // Shapes are drawn half a pixel over, which leaves user coordinates half a pixel behind the
  // surface. The shift is put in front of the pattern's own matrix to make up for it: under an
  // identity transform the pixel centre 10.5 is user 10.0, and adding 0.5 lets the brush be read
  // at 10.5 again.
  if (p && (c.shiftX != 0 || c.shiftY != 0) && brush->GetType() != BrushTypePathGradient) {
    cairo_matrix_t m, shift, out;
    cairo_pattern_get_matrix(p, &m);
    cairo_matrix_init_translate(&shift, c.shiftX, c.shiftY);
    cairo_matrix_multiply(&out, &shift, &m);
    cairo_pattern_set_matrix(p, &out);
  }
  return p;
}

bool IsSimpleClip(const RegionNode& n) {
  switch (n.kind) {
    // Cairo can only narrow a clip, so a region tree can be applied as paths just when its
    // combining nodes are intersections all the way down. One union, xor or exclusion anywhere
    // calls for the mask.
    case RegionNode::Combine: return n.op == CombineModeIntersect && IsSimpleClip(*n.a) && IsSimpleClip(*n.b);
    default: return true;
  }
}

void AddRegionLeafPath(cairo_t* cr, const RegionNode& n) {
  cairo_new_path(cr);
  // A rectangle has a single outline, so the fill rule makes no difference to it. For figures the
  // region's own fill mode counts, as it decides whether holes stay open. The rule stays set on
  // the context for the fill or clip that follows.
  if (n.kind == RegionNode::RectLeaf) {
    cairo_rectangle(cr, n.rect.X, n.rect.Y, n.rect.Width, n.rect.Height);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    return;
  }
  for (const Polyline& f : n.figures) {
    if (f.points.empty()) continue;
    cairo_move_to(cr, f.points[0].X, f.points[0].Y);
    for (size_t i = 1; i < f.points.size(); ++i) cairo_line_to(cr, f.points[i].X, f.points[i].Y);
    cairo_close_path(cr);
  }
  cairo_set_fill_rule(cr, n.fillMode == FillModeWinding ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
}

// Intersects the context's clip with a region made only of shapes and intersections.
void ClipSimple(cairo_t* cr, const RegionNode& n) {
  switch (n.kind) {
    case RegionNode::Infinite: return;
    case RegionNode::Empty:
      // Clipping to a rectangle without area shuts out all drawing; leaving the clip alone would
      // mean the opposite, an infinite region.
      cairo_new_path(cr);
      cairo_rectangle(cr, 0, 0, 0, 0);
      cairo_clip(cr);
      return;
    case RegionNode::Combine:
      // Two clips in a row intersect, which is just what this node means.
      ClipSimple(cr, *n.a);
      ClipSimple(cr, *n.b);
      return;
    default: AddRegionLeafPath(cr, n); cairo_clip(cr);
  }
}

// Rasterises a region into an A8 mask of w x h pixels whose (0, 0) is device pixel (dx, dy).
std::vector<BYTE> RasterRegion(const RegionNode& n, INT dx, INT dy, INT w, INT h) {
  // Widened before multiplying so that the product isn't limited to INT.
  size_t size = static_cast<size_t>(w) * static_cast<size_t>(h);
  switch (n.kind) {
    case RegionNode::Empty: return std::vector<BYTE>(size, 0);
    case RegionNode::Infinite: return std::vector<BYTE>(size, 255);
    case RegionNode::Combine: {
      // Each side is rasterised into a full mask of its own and the two are merged into a, so
      // memory grows with the depth of the tree and time with the number of its nodes.
      std::vector<BYTE> a = RasterRegion(*n.a, dx, dy, w, h);
      std::vector<BYTE> b = RasterRegion(*n.b, dx, dy, w, h);
      for (size_t i = 0; i < size; ++i) {
        // The shapes are drawn without antialiasing, so the bytes are 0 or 255 and these formulas
        // act as set operations. Where both masks are 255, xor gives 0 and exclude gives 255 * 0 /
        // 255 = 0. Exclude keeps a without b, complement keeps b without a, and replace takes b.
        switch (n.op) {
          case CombineModeIntersect: a[i] = std::min(a[i], b[i]); break;
          case CombineModeUnion: a[i] = std::max(a[i], b[i]); break;
          case CombineModeXor: a[i] = static_cast<BYTE>(std::abs(int(a[i]) - int(b[i]))); break;
          case CombineModeExclude: a[i] = static_cast<BYTE>(a[i] * (255 - b[i]) / 255); break;
          case CombineModeComplement: a[i] = static_cast<BYTE>(b[i] * (255 - a[i]) / 255); break;
          default: a[i] = b[i]; break;
        }
      }
      return a;
    }
    default: {
      cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_A8, w, h);
      cairo_t* cr = cairo_create(s);
      // Puts device pixel (dx, dy) at the mask's corner, so the region can keep its device
      // coordinates.
      cairo_translate(cr, -dx, -dy);
      cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
      AddRegionLeafPath(cr, n);
      cairo_fill(cr);
      cairo_destroy(cr);
      cairo_surface_flush(s);
      std::vector<BYTE> out(size);
      const BYTE* data = cairo_image_surface_get_data(s);
      // Cairo pads its rows to a stride of its own, while the result is packed at w bytes a row,
      // so the rows are copied one by one.
      INT stride = cairo_image_surface_get_stride(s);
      for (INT y = 0; y < h; ++y)
        std::memcpy(&out[static_cast<size_t>(y) * static_cast<size_t>(w)], data + static_cast<ptrdiff_t>(y) * stride,
                    static_cast<size_t>(w));
      cairo_surface_destroy(s);
      return out;
    }
  }
}

// Modes without a case of their own use the bilinear filter. Because SetInterpolationMode replaces
// Default, LowQuality and HighQuality before storing, a mode set through it arrives here as one of
// the explicit ones.
cairo_filter_t FilterFor(InterpolationMode mode) {
  switch (mode) {
    case InterpolationModeNearestNeighbor: return CAIRO_FILTER_NEAREST;
    case InterpolationModeHighQuality:
    case InterpolationModeHighQualityBilinear:
    case InterpolationModeHighQualityBicubic:
    case InterpolationModeBicubic: return CAIRO_FILTER_GOOD;
    default: return CAIRO_FILTER_BILINEAR;
  }
}

bool Antialiased(SmoothingMode mode) {
  return mode == SmoothingModeAntiAlias || mode == SmoothingModeHighQuality || mode == SmoothingModeAntiAlias8x8;
}

// True for the modes in which whole coordinates already lie on pixel edges, so that OpenCanvas
// adds no half-pixel move.
bool HalfPixelOffset(PixelOffsetMode mode) { return mode == PixelOffsetModeHalf || mode == PixelOffsetModeHighQuality; }

// Lines of the path data into the context (current matrix applies).
void AddPathData(cairo_t* cr, const std::vector<PointF>& pts, const std::vector<BYTE>& types) {
  cairo_new_path(cr);
  // The two lists should run in step; the shorter one sets the limit, so neither is read past its
  // end.
  size_t n = std::min(pts.size(), types.size());
  for (size_t i = 0; i < n; ++i) {
    BYTE t = types[i] & PathPointTypePathTypeMask;
    if (t == PathPointTypeStart) {
      cairo_move_to(cr, pts[i].X, pts[i].Y);
    } else if (t == PathPointTypeBezier && i + 2 < n) {
      // One curve takes three points from the list, two control points and the end. If fewer than
      // three are left, the branch below draws a line to the point instead of reading beyond the
      // list.
      cairo_curve_to(cr, pts[i].X, pts[i].Y, pts[i + 1].X, pts[i + 1].Y, pts[i + 2].X, pts[i + 2].Y);
      i += 2;
    } else {
      cairo_line_to(cr, pts[i].X, pts[i].Y);
    }
    // After a curve, i stands on its end point, and that is where the close flag is looked for.
    // With types 0, 3, 3, 0x83 the curve uses points 1 to 3 and the figure is closed by the flag
    // on point 3.
    if (types[i] & PathPointTypeCloseSubpath) cairo_close_path(cr);
  }
}

// Device-space bounds of the path's points (control points included, which bound the curves).
bool PointBounds(const std::vector<PointF>& pts, const Matrix& m, double b[4]) {
  if (pts.empty()) return false;
  // Starts inside out, so that the first point sets all four limits.
  b[0] = b[1] = 1e300;
  b[2] = b[3] = -1e300;
  for (const PointF& p : pts) {
    double x, y;
    m.Apply(p.X, p.Y, &x, &y);
    b[0] = std::min(b[0], x);
    b[1] = std::min(b[1], y);
    b[2] = std::max(b[2], x);
    b[3] = std::max(b[3], y);
  }
  // An infinite coordinate gives false, as does an empty list. The callers take that as nothing to
  // draw and return Ok.
  return std::isfinite(b[0]) && std::isfinite(b[1]) && std::isfinite(b[2]) && std::isfinite(b[3]);
}

// The square root of the area factor: one average scale for a matrix that may stretch its axes
// differently. Scaling by 2 and 8 gives 4, and a rotation alone gives 1.
double MatrixScale(const Matrix& m) {
  const double* e = m.Elements();
  return std::sqrt(std::fabs(e[0] * e[3] - e[1] * e[2]));
}

// Pixels per unit at the given resolution: at 96 dpi a point is 96 / 72 = 1.33 pixels and an inch
// is 96. World, display and pixel units fall to the default and count as one pixel.
double UnitToPixels(Unit unit, double dpi) {
  switch (unit) {
    case UnitPoint: return dpi / 72.0;
    case UnitInch: return dpi;
    case UnitDocument: return dpi / 300.0;
    case UnitMillimeter: return dpi / 25.4;
    default: return 1.0;
  }
}

}  // namespace
}  // namespace detail

using detail::Canvas;
using detail::PixelStore;
using detail::RegionNode;

// ---- Construction ----

Graphics::Graphics(HDC hdc) : hdc_(hdc) {
  // The target is looked up just to see that the DC has one. The result is dropped again, together
  // with whatever lock it holds, and ResolveTarget looks it up afresh for each operation.
  gdi::DcTarget t;
  if (!hdc || !gdi::GetDcTarget(hdc, &t)) last_ = InvalidParameter;
}

Graphics::Graphics(Image* image) : image_(image) {
  // A picture that can't be drawn on is also forgotten, so that later calls can't reach its pixels
  // through this object; the reason stays in last_.
  if (!image || !image->Store()) {
    last_ = InvalidParameter;
    image_ = nullptr;
  } else if (IsIndexedPixelFormat(image->Store()->format)) {
    // GDI+ cannot draw on indexed pictures.
    last_ = OutOfMemory;
    image_ = nullptr;
  }
}

// Gives null when memory runs out. An object that is returned may still carry a failure from its
// constructor, so the caller has to check its status as well, and owns it.
Graphics* Graphics::FromHDC(HDC hdc) { return new (std::nothrow) Graphics(hdc); }
Graphics* Graphics::FromImage(Image* image) { return new (std::nothrow) Graphics(image); }
Graphics::~Graphics() = default;

// ---- Settings ----

Status Graphics::SetSmoothingMode(SmoothingMode mode) {
  // A rejected value leaves the former setting in place; the other setters below keep to the same
  // rule.
  if (mode < SmoothingModeDefault || mode > SmoothingModeAntiAlias8x8) return Fail(InvalidParameter);
  state_.smoothing = mode;
  return Ok;
}

Status Graphics::SetInterpolationMode(InterpolationMode mode) {
  if (mode < InterpolationModeDefault || mode > InterpolationModeHighQualityBicubic) return Fail(InvalidParameter);
  // Vague requests are replaced by a definite mode here, so the rest of the code needs no rule for
  // them: Default and LowQuality are stored as Bilinear, HighQuality as HighQualityBicubic.
  state_.interpolation = mode == InterpolationModeDefault || mode == InterpolationModeLowQuality
                             ? InterpolationModeBilinear
                         : mode == InterpolationModeHighQuality ? InterpolationModeHighQualityBicubic
                                                                : mode;
  return Ok;
}

Status Graphics::SetCompositingMode(CompositingMode mode) {
  if (mode != CompositingModeSourceOver && mode != CompositingModeSourceCopy) return Fail(InvalidParameter);
  state_.compositing = mode;
  return Ok;
}

Status Graphics::SetCompositingQuality(CompositingQuality quality) {
  if (quality < CompositingQualityDefault || quality > CompositingQualityAssumeLinear) return Fail(InvalidParameter);
  state_.compositingQuality = quality;
  return Ok;
}

Status Graphics::SetPixelOffsetMode(PixelOffsetMode mode) {
  if (mode < PixelOffsetModeDefault || mode > PixelOffsetModeHalf) return Fail(InvalidParameter);
  state_.pixelOffset = mode;
  return Ok;
}

Status Graphics::SetTextRenderingHint(TextRenderingHint hint) {
  if (hint < TextRenderingHintSystemDefault || hint > TextRenderingHintClearTypeGridFit) return Fail(InvalidParameter);
  state_.textHint = hint;
  return Ok;
}

Status Graphics::SetPageUnit(Unit unit) {
  // The page needs a real unit, so World is refused and Display to Millimeter, 1 to 6, are
  // accepted.
  if (unit < UnitWorld || unit > UnitMillimeter || unit == UnitWorld) return Fail(InvalidParameter);
  state_.pageUnit = unit;
  return Ok;
}

Status Graphics::SetPageScale(REAL scale) {
  // Written as a negated comparison so that a NaN, for which scale > 0 is false, is refused
  // together with zero and negative values.
  if (!(scale > 0) || !std::isfinite(scale)) return Fail(InvalidParameter);
  state_.pageScale = scale;
  return Ok;
}

// ---- Transforms ----

Matrix Graphics::DeviceMatrix() const {
  // World to device: the world transform first, then the page scale appended after it, at a fixed
  // 96 dpi. With inches as page unit and a world offset of 0.5, x = 1 becomes 1.5 and then 144.
  // The DC's origin isn't part of this; the drawing code adds it when it goes to target pixels.
  double k = detail::UnitToPixels(state_.pageUnit, 96.0) * state_.pageScale;
  Matrix m = state_.world;
  if (k != 1.0) m.Scale(static_cast<REAL>(k), static_cast<REAL>(k), MatrixOrderAppend);
  return m;
}

Status Graphics::SetTransform(const Matrix* matrix) {
  if (!matrix) return Fail(InvalidParameter);
  state_.world = *matrix;
  return Ok;
}

Status Graphics::GetTransform(Matrix* matrix) const {
  if (!matrix) return Fail(InvalidParameter);
  *matrix = state_.world;
  return Ok;
}

Status Graphics::ResetTransform() { return state_.world.Reset(); }

Status Graphics::MultiplyTransform(const Matrix* matrix, MatrixOrder order) {
  if (!matrix) return Fail(InvalidParameter);
  return state_.world.Multiply(matrix, order);
}

Status Graphics::TranslateTransform(REAL dx, REAL dy, MatrixOrder order) {
  return state_.world.Translate(dx, dy, order);
}
Status Graphics::ScaleTransform(REAL sx, REAL sy, MatrixOrder order) { return state_.world.Scale(sx, sy, order); }
Status Graphics::RotateTransform(REAL angle, MatrixOrder order) { return state_.world.Rotate(angle, order); }

Status Graphics::TransformPoints(CoordinateSpace destSpace, CoordinateSpace srcSpace, PointF* points, INT count) const {
  if (!points || count < 0) return Fail(InvalidParameter);
  if (destSpace == srcSpace) return Ok;
  // Both spaces are expressed as a matrix to device space, and the points go from source to device
  // and then back through the inverse of the destination's. Whatever is neither world nor page
  // counts as device, the identity. From page to device with inches, (1, 1) becomes (96, 96).
  auto toDevice = [&](CoordinateSpace s) {
    if (s == CoordinateSpaceWorld) return DeviceMatrix();
    if (s == CoordinateSpacePage) {
      double k = detail::UnitToPixels(state_.pageUnit, 96.0) * state_.pageScale;
      return Matrix(REAL(k), 0, 0, REAL(k), 0, 0);
    }
    return Matrix();
  };
  Matrix m = toDevice(srcSpace);
  Matrix back = toDevice(destSpace);
  // A destination space whose matrix can't be inverted is refused before the points are touched.
  if (back.Invert() != Ok) return Fail(InvalidParameter);
  m.Multiply(&back, MatrixOrderAppend);
  return m.TransformPoints(points, count);
}

// ---- Clip ----

Status Graphics::SetClip(const Graphics* g, CombineMode mode) {
  if (!g) return Fail(InvalidParameter);
  // The other object's clip is already in device space, so it is combined as it stands and neither
  // object's transform plays a part.
  return state_.clip.Combine(g->state_.clip, mode);
}

Status Graphics::SetClip(const RectF& rect, CombineMode mode) {
  Region r(rect);
  Matrix m = DeviceMatrix();
  // The clip is kept in device space and the shape is converted now, with the transform of this
  // moment. Changing the transform later doesn't move a clip that was set before.
  r.Transform(&m);
  return state_.clip.Combine(r, mode);
}

Status Graphics::SetClip(const GraphicsPath* path, CombineMode mode) {
  if (!path) return Fail(InvalidParameter);
  Region r(path);
  Matrix m = DeviceMatrix();
  r.Transform(&m);
  return state_.clip.Combine(r, mode);
}

Status Graphics::SetClip(const Region* region, CombineMode mode) {
  if (!region) return Fail(InvalidParameter);
  // Works on a copy, because the conversion to device space would otherwise change the caller's
  // region.
  Region r(*region);
  Matrix m = DeviceMatrix();
  r.Transform(&m);
  return state_.clip.Combine(r, mode);
}

Status Graphics::SetClip(HRGN hRgn, CombineMode mode) {
  // A GDI region is already in device units, so unlike the other shapes it isn't transformed.
  Region r(hRgn);
  if (r.GetLastStatus() != Ok) return Fail(InvalidParameter);
  return state_.clip.Combine(r, mode);
}

Status Graphics::ResetClip() { return state_.clip.MakeInfinite(); }

Status Graphics::TranslateClip(REAL dx, REAL dy) {
  // The offset is in world units.
  PointF v[1] = {PointF(dx, dy)};
  // Transformed as a vector, so the matrix's own offset is left out: with a scale of 2 and a
  // translation of 100, (5, 0) moves the clip by (10, 0).
  DeviceMatrix().TransformVectors(v, 1);
  return state_.clip.Translate(v[0].X, v[0].Y);
}

Status Graphics::GetClip(Region* region) const {
  if (!region) return Fail(InvalidParameter);
  *region = state_.clip;
  Matrix back = DeviceMatrix();
  if (back.Invert() != Ok) return Fail(InvalidParameter);
  region->Transform(&back);
  return Ok;
}

Status Graphics::GetClipBounds(RectF* rect) const {
  if (!rect) return Fail(InvalidParameter);
  RectF b;
  bool infinite;
  // An empty clip is a valid answer: a zero rectangle with Ok, not a failure.
  if (!detail::RegionBounds(*state_.clip.Root(), &b, &infinite)) {
    *rect = RectF();
    return Ok;
  }
  Matrix back = DeviceMatrix();
  if (back.Invert() != Ok) return Fail(InvalidParameter);
  // All four corners are needed, because under a rotation or shear the device rectangle turns into
  // a slanted one in world space; the result is the upright box round it.
  PointF c[4] = {PointF(b.X, b.Y), PointF(b.GetRight(), b.Y), PointF(b.X, b.GetBottom()),
                 PointF(b.GetRight(), b.GetBottom())};
  back.TransformPoints(c, 4);
  REAL x0 = c[0].X, y0 = c[0].Y, x1 = c[0].X, y1 = c[0].Y;
  for (const PointF& p : c) {
    x0 = std::min(x0, p.X);
    y0 = std::min(y0, p.Y);
    x1 = std::max(x1, p.X);
    y1 = std::max(y1, p.Y);
  }
  *rect = RectF(x0, y0, x1 - x0, y1 - y0);
  return Ok;
}

Status Graphics::GetClipBounds(Rect* rect) const {
  if (!rect) return Fail(InvalidParameter);
  RectF r;
  Status s = GetClipBounds(&r);
  // Rounded outward so that the whole bounds are covered: from 1.2 to 3.1 gives X = 1 and a width
  // of 4 - 1 = 3. ToInt keeps huge bounds in a range where the subtraction can't overflow.
  INT x = detail::ToInt(std::floor(r.X)), y = detail::ToInt(std::floor(r.Y));
  *rect = Rect(x, y, detail::ToInt(std::ceil(r.GetRight())) - x, detail::ToInt(std::ceil(r.GetBottom())) - y);
  return s;
}

Status Graphics::GetVisibleClipBounds(RectF* rect) const {
  if (!rect) return Fail(InvalidParameter);
  Canvas c;
  if (!ResolveTarget(c)) return Fail(InvalidParameter);
  // The method is const but borrows the object's own clip: it narrows it, lets GetClipBounds do
  // the conversion to world units, and puts the old one back. The restoring line must stay between
  // that call and the return.
  Graphics* self = const_cast<Graphics*>(this);
  Region saved = state_.clip;
  // The clip narrowed to the target's pixels (in device space, without the DC origin).
  self->state_.clip.Intersect(RectF(REAL(-c.origin.x), REAL(-c.origin.y), REAL(c.width), REAL(c.height)));
  Status s = GetClipBounds(rect);
  self->state_.clip = saved;
  return s;
}

Status Graphics::GetVisibleClipBounds(Rect* rect) const {
  if (!rect) return Fail(InvalidParameter);
  RectF r;
  Status s = GetVisibleClipBounds(&r);
  INT x = detail::ToInt(std::floor(r.X)), y = detail::ToInt(std::floor(r.Y));
  *rect = Rect(x, y, detail::ToInt(std::ceil(r.GetRight())) - x, detail::ToInt(std::ceil(r.GetBottom())) - y);
  return s;
}

BOOL Graphics::IsClipEmpty() const { return state_.clip.IsEmpty(); }

BOOL Graphics::IsVisible(REAL x, REAL y) const {
  double dx, dy;
  DeviceMatrix().Apply(x, y, &dx, &dy);
  Canvas c;
  if (!ResolveTarget(c)) return FALSE;
  // The target's limits are tested in target pixels, with the origin added, while the clip is
  // tested in device space without it, since that is how it is stored.
  double px = dx + c.origin.x, py = dy + c.origin.y;
  if (px < 0 || py < 0 || px >= c.width || py >= c.height) return FALSE;
  return detail::RegionContains(*state_.clip.Root(), dx, dy) ? TRUE : FALSE;
}

GraphicsState Graphics::Save() {
  // Keeps a full copy of the state, clip and transform included, under a number that goes up with
  // each call.
  GraphicsState id = nextState_++;
  saved_.emplace_back(id, state_);
  return id;
}

Status Graphics::Restore(GraphicsState id) {
  // Looks from the newest entry back and then drops the match together with those saved after it.
  // After saves A, B and C, restoring B leaves just A, so C can no longer be restored. An unknown
  // id changes nothing and fails.
  for (size_t i = saved_.size(); i-- > 0;) {
    if (saved_[i].first == id) {
      state_ = saved_[i].second;
      saved_.resize(i);
      return Ok;
    }
  }
  return Fail(InvalidParameter);
}

// ---- The drawing surface ----

bool Graphics::ResolveTarget(Canvas& c) const {
  if (image_) {
    PixelStore* s = image_->Store();
    // A picture whose bits are locked is refused, as their holder may be reading or writing them;
    // indexed formats can't be drawn on at all.
    if (!s || IsIndexedPixelFormat(s->format) || s->locked) return false;
    c.store = s;
    c.bits = s->scan0;
    c.width = s->width;
    c.height = s->height;
    c.stride = s->stride;
    c.format = s->format;
    return true;
  }
  gdi::DcTarget t;
  if (!hdc_ || !gdi::GetDcTarget(hdc_, &t) || !t.bits || t.width <= 0 || t.height <= 0) return false;
  c.bits = t.bits;
  c.width = t.width;
  c.height = t.height;
  c.stride = t.stride;
  c.format = PixelFormat32bppRGB;
  c.origin = t.origin;
  c.dcClipped = t.clipped;
  c.dcClip = std::move(t.clip);
  // Moving the lock into the canvas keeps shared DC pixels held until the canvas is destroyed.
  // Left in t it would be let go on return, while the bits pointer is still in use.
  c.held = std::move(t.held);
  return true;
}

namespace {

// The pixels an operation may touch, in target coordinates: its bounds (x0, y0)-(x1, y1) with a
// pixel's margin, the target, the DC's clip and the bounds of `clip`. False when nothing is left.
bool CanvasArea(Canvas& c, double x0, double y0, double x1, double y1, const Region& clip) {
  // Works in target pixels, hence the added origin. With an origin of 0, x from 10.2 to 20.7
  // becomes 9 to 23; the spare pixels leave room for the half-pixel move and soft edges. Staying
  // in double until the limits are applied lets far-off coordinates be cut down before they become
  // INT.
  double ax0 = std::max(0.0, std::floor(x0) - 1 + c.origin.x), ay0 = std::max(0.0, std::floor(y0) - 1 + c.origin.y);
  double ax1 = std::min<double>(c.width, std::ceil(x1) + 2 + c.origin.x),
         ay1 = std::min<double>(c.height, std::ceil(y1) + 2 + c.origin.y);
  if (c.dcClipped) {
    // The box starts inside out, so a DC clip with no usable rectangle leaves the start beyond the
    // end and the call draws nothing.
    double bx0 = 1e9, by0 = 1e9, bx1 = -1e9, by1 = -1e9;
    for (const RECT& r : c.dcClip) {
      if (r.right <= r.left || r.bottom <= r.top) continue;
      bx0 = std::min<double>(bx0, r.left);
      by0 = std::min<double>(by0, r.top);
      bx1 = std::max<double>(bx1, r.right);
      by1 = std::max<double>(by1, r.bottom);
    }
    ax0 = std::max(ax0, bx0);
    ay0 = std::max(ay0, by0);
    ax1 = std::min(ax1, bx1);
    ay1 = std::min(ay1, by1);
  }
  RectF cb;
  bool infinite;
  if (!detail::RegionBounds(*clip.Root(), &cb, &infinite)) return false;
  if (!infinite) {
    // The GDI+ clip is in device space and needs the origin added to match the other limits. An
    // infinite clip is skipped, as it has no bounds to apply.
    ax0 = std::max<double>(ax0, std::floor(cb.X) + c.origin.x);
    ay0 = std::max<double>(ay0, std::floor(cb.Y) + c.origin.y);
    ax1 = std::min<double>(ax1, std::ceil(cb.GetRight()) + c.origin.x);
    ay1 = std::min<double>(ay1, std::ceil(cb.GetBottom()) + c.origin.y);
  }
  // By now the area lies within the target, so the casts below fit. The negated comparisons also
  // turn away a NaN.
  if (!(ax1 > ax0) || !(ay1 > ay0)) return false;
  c.ax0 = INT(ax0);
  c.ay0 = INT(ay0);
  c.ax1 = INT(ax1);
  c.ay1 = INT(ay1);
  return true;
}

// A Cairo surface over the target: straight on its pixels where Cairo can use them as they are,
// else a premultiplied copy of the area. False when Cairo cannot make it.
bool CanvasSurface(Canvas& c, bool copyMode) {
  INT aw = c.ax1 - c.ax0, ah = c.ay1 - c.ay0;
  cairo_format_t fmt = CAIRO_FORMAT_RGB24;
  // Cairo can't lay an image surface over rows that run backwards, so such targets go through the
  // copy, whatever their format.
  if (c.stride > 0) {
    if (c.format == PixelFormat32bppRGB) {
      c.direct = true;
    } else if (c.format == PixelFormat32bppPARGB) {
      c.direct = true;
      fmt = CAIRO_FORMAT_ARGB32;
    } else if (c.format == PixelFormat32bppARGB && !copyMode && detail::StoreOpaque(*c.store, c.ax0, c.ay0, aw, ah)) {
      // With alpha 255 straight and premultiplied pixels are the same bytes, so Cairo can work on
      // them directly. Copy mode is kept out because it could store translucent pixels, which
      // Cairo would leave premultiplied in a picture that holds straight alpha.
      c.direct = true;
      fmt = CAIRO_FORMAT_ARGB32;
    }
  }
  if (c.direct) {
    // The surface spans the whole target and merely borrows its pixels. It is the clip to the
    // area, set in ClipCanvas, that confines the drawing.
    c.surface = cairo_image_surface_create_for_data(c.bits, fmt, c.width, c.height, c.stride);
    c.ox = c.oy = 0;
    return cairo_surface_status(c.surface) == CAIRO_STATUS_SUCCESS;
  }
  bool alpha = IsAlphaPixelFormat(c.format);
  c.surface = cairo_image_surface_create(alpha ? CAIRO_FORMAT_ARGB32 : CAIRO_FORMAT_RGB24, aw, ah);
  if (cairo_surface_status(c.surface) != CAIRO_STATUS_SUCCESS) return false;
  cairo_surface_flush(c.surface);
  BYTE* data = cairo_image_surface_get_data(c.surface);
  INT stride = cairo_image_surface_get_stride(c.surface);
  const std::vector<ARGB> none;
  const BYTE* src = c.bits + static_cast<ptrdiff_t>(c.ay0) * c.stride;
  const std::vector<ARGB>& pal = c.store ? c.store->palette : none;
  // The area's present content is brought in first, since drawing blends with it and CloseCanvas
  // writes the whole block back, untouched pixels included.
  detail::ConvertBlock(src, c.stride, c.format, pal, c.ax0, data, stride,
                       alpha ? PixelFormat32bppARGB : PixelFormat32bppRGB, none, 0, aw, ah);
  if (alpha)
    for (INT y = 0; y < ah; ++y) {
      uint32_t* row = reinterpret_cast<uint32_t*>(data + static_cast<ptrdiff_t>(y) * stride);
      detail::PremultiplyRow(row, row, aw);
    }
  cairo_surface_mark_dirty(c.surface);
  // From here the surface's pixel (0, 0) stands for the area's corner in the target.
  c.ox = c.ax0;
  c.oy = c.ay0;
  return cairo_surface_status(c.surface) == CAIRO_STATUS_SUCCESS;
}

// Clips the context to the area and the DC's clip, then (in device space without the DC origin)
// to the GDI+ clip: a simple clip as a path, any other through a mask that CloseCanvas applies.
void ClipCanvas(Canvas& c, const Region& clip) {
  cairo_t* cr = c.cr;
  INT aw = c.ax1 - c.ax0, ah = c.ay1 - c.ay0;
  // At this point the context is in target coordinates, as are the area and the DC's rectangles.
  // The translation further down moves it to device space for the GDI+ clip, so these steps can't
  // change places.
  cairo_rectangle(cr, c.ax0, c.ay0, aw, ah);
  cairo_clip(cr);
  if (c.dcClipped) {
    // The rectangles go into one path, because clipping to them one after another would leave just
    // what they have in common. The winding rule keeps overlapping ones from cancelling out.
    cairo_new_path(cr);
    for (const RECT& r : c.dcClip)
      if (r.right > r.left && r.bottom > r.top) cairo_rectangle(cr, r.left, r.top, r.right - r.left, r.bottom - r.top);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    cairo_clip(cr);
  }
  cairo_translate(cr, c.origin.x, c.origin.y);
  const RegionNode& node = *clip.Root();
  if (detail::IsSimpleClip(node)) {
    detail::ClipSimple(cr, node);
    return;
  }
  // The mask covers just the area, so its corner is given as a device pixel, with the origin taken
  // off.
  std::vector<BYTE> a8 = detail::RasterRegion(node, c.ax0 - c.origin.x, c.ay0 - c.origin.y, aw, ah);
  c.mask = cairo_image_surface_create(CAIRO_FORMAT_A8, aw, ah);
  cairo_surface_flush(c.mask);
  BYTE* m = cairo_image_surface_get_data(c.mask);
  INT ms = cairo_image_surface_get_stride(c.mask);
  for (INT y = 0; y < ah; ++y)
    std::memcpy(m + static_cast<ptrdiff_t>(y) * ms, &a8[static_cast<size_t>(y) * static_cast<size_t>(aw)],
                static_cast<size_t>(aw));
  cairo_surface_mark_dirty(c.mask);
  // Draw into a copy of the target; the mask decides what of it lands.
  cairo_push_group(cr);
  cairo_identity_matrix(cr);
  cairo_set_source_surface(cr, c.surface, 0, 0);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_paint(cr);
}

}  // namespace

// Prepares a canvas for drawing in world coordinates. The bounds are in device space and extraClip
// must be too. False means that there is nothing to draw or the target can't be used, and no
// CloseCanvas is needed. After true, CloseCanvas must follow: until then a copied area isn't
// written back and a DC isn't committed.
bool Graphics::OpenCanvas(Canvas& c, double x0, double y0, double x1, double y1, bool forShapes,
                          const Region* extraClip) const {
  if (!ResolveTarget(c)) return false;
  Matrix device = DeviceMatrix();
  if (!device.IsInvertible()) return false;
  // A copy, so that the extra region narrows this call alone and the object's clip stays as it
  // was.
  Region clip = state_.clip;
  if (extraClip) clip.Combine(*extraClip, CombineModeIntersect);
  if (!CanvasArea(c, x0, y0, x1, y1, clip)) return false;
  bool copyMode = state_.compositing == CompositingModeSourceCopy;
  if (!CanvasSurface(c, copyMode)) return false;
  c.cr = cairo_create(c.surface);
  cairo_t* cr = c.cr;
  cairo_translate(cr, -c.ox, -c.oy);
  // Off while the clips are set, so that their edges are hard and match the mask, which is
  // rasterised without smoothing too. The smoothing for the drawing itself is chosen after that.
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  ClipCanvas(c, clip);
  cairo_new_path(cr);
  // Set after ClipCanvas, which may have left the SOURCE operator in force inside its group.
  cairo_set_operator(cr, copyMode ? CAIRO_OPERATOR_SOURCE : CAIRO_OPERATOR_OVER);
  cairo_set_antialias(cr, detail::Antialiased(state_.smoothing) ? CAIRO_ANTIALIAS_GRAY : CAIRO_ANTIALIAS_NONE);
  // Shapes are drawn half a pixel over, so that their edges fall on the pixels' centres.
  bool halfPixel = forShapes && !detail::HalfPixelOffset(state_.pixelOffset);
  cairo_matrix_t base;
  cairo_matrix_init_translate(&base, c.origin.x - c.ox + (halfPixel ? 0.5 : 0.0),
                              c.origin.y - c.oy + (halfPixel ? 0.5 : 0.0));
  cairo_matrix_t world = detail::ToCairo(device);
  // In Cairo the first factor acts first: world to device, then the offset to the surface and the
  // half pixel. The result replaces the translations used for clipping and is not added to them.
  // With a DC origin of (100, 50) drawn directly, device (0, 0) lands on surface pixel (100, 50).
  cairo_matrix_multiply(&c.op, &world, &base);
  cairo_set_matrix(cr, &c.op);
  if (halfPixel) {
    // Brushes still sample at the pixels' own centres.
    PointF v[1] = {PointF(0.5f, 0.5f)};
    Matrix back = device;
    back.Invert();
    // Half a device pixel expressed in world units, as a vector so that offsets don't count: with
    // a scale of 2 it is 0.25. CanvasPattern uses it to bring the brushes back to the pixel
    // centres.
    back.TransformVectors(v, 1);
    c.shiftX = v[0].X;
    c.shiftY = v[0].Y;
  }
  return true;
}

// Finishes what OpenCanvas began: the masked group is laid down, the context is released and
// flushed, a copied area is converted back into the target, and a DC is told of the change. The
// order matters, as the pixels are complete just after the flush. Without a context it does
// nothing, so a second call has no effect.
void Graphics::CloseCanvas(Canvas& c) const {
  if (!c.cr) return;
  cairo_t* cr = c.cr;
  if (c.mask) {
    cairo_pop_group_to_source(cr);
    cairo_identity_matrix(cr);
    // With a mask, SOURCE mixes group and surface by the mask's value: 255 takes the group's pixel
    // and 0 keeps the surface's. The mask is placed at the area's corner, which is (0, 0) on a
    // copied area and (ax0, ay0) on a direct one.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_mask_surface(cr, c.mask, c.ax0 - c.ox, c.ay0 - c.oy);
  }
  cairo_destroy(cr);
  c.cr = nullptr;
  cairo_surface_flush(c.surface);
  // Its destructor runs at the end of the function, so the DC is committed after the pixels have
  // been written, on either path below. For a picture dc is null and nothing happens.
  struct CommitOnExit {
    HDC dc;
    ~CommitOnExit() {
      if (dc) gdi::CommitDcTarget(dc);
    }
  } commit{c.store ? nullptr : hdc_};
  if (!c.direct) {
    INT aw = c.ax1 - c.ax0, ah = c.ay1 - c.ay0;
    BYTE* data = cairo_image_surface_get_data(c.surface);
    INT stride = cairo_image_surface_get_stride(c.surface);
    BYTE* dst = c.bits + static_cast<ptrdiff_t>(c.ay0) * c.stride;
    const std::vector<ARGB> none;
    const std::vector<ARGB>& pal = c.store ? c.store->palette : none;
    if (IsAlphaPixelFormat(c.format)) {
      for (INT y = 0; y < ah; ++y) {
        uint32_t* row = reinterpret_cast<uint32_t*>(data + static_cast<ptrdiff_t>(y) * stride);
        // Back to straight alpha before the conversion: red 128 at alpha 128 becomes 255 again.
        // The rows are changed in place, which is fine as the surface isn't used for drawing any
        // more.
        detail::UnpremultiplyRow(row, row, aw);
      }
      detail::ConvertBlock(data, stride, PixelFormat32bppARGB, none, 0, dst, c.stride, c.format, pal, c.ax0, aw, ah);
      // The drawing may have left translucent pixels, so the remembered answer about opacity no
      // longer holds and has to be worked out again.
      if (c.store) c.store->opaqueKnown = false;
    } else {
      detail::ConvertBlock(data, stride, PixelFormat32bppRGB, none, 0, dst, c.stride, c.format, pal, c.ax0, aw, ah);
    }
  }
}

// ---- Shapes ----

Status Graphics::FillPathData(const Brush* brush, const std::vector<PointF>& points, const std::vector<BYTE>& types,
                              FillMode mode) {
  if (!image_ && !hdc_) return Fail(InvalidParameter);
  if (!brush) return Fail(InvalidParameter);
  double b[4];
  Matrix device = DeviceMatrix();
  // Having no points or unusable bounds is not an error; there is just nothing to fill. The same
  // goes for a canvas that doesn't open.
  if (!detail::PointBounds(points, device, b)) return Ok;
  Canvas c;
  if (!OpenCanvas(c, b[0], b[1], b[2], b[3], true)) return Ok;
  cairo_pattern_t* p = detail::CanvasPattern(c, brush, detail::FilterFor(state_.interpolation));
  if (p) {
    detail::AddPathData(c.cr, points, types);
    cairo_set_fill_rule(c.cr, mode == FillModeWinding ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
    // Cairo ties the pattern to the matrix in force when the source is set, so this must happen
    // while the canvas matrix c.op is current for the brush to follow the world transform.
    cairo_set_source(c.cr, p);
    cairo_fill(c.cr);
    cairo_pattern_destroy(p);
  }
  // Called without a pattern as well, so that an open canvas is finished on each way out.
  CloseCanvas(c);
  return Ok;
}

Status Graphics::StrokePath(const Pen* pen, const std::vector<PointF>& points, const std::vector<BYTE>& types,
                            bool closedShape) {
  if (!image_ && !hdc_) return Fail(InvalidParameter);
  if (!pen) return Fail(InvalidParameter);
  Matrix device = DeviceMatrix();
  // The pen's width is in world units; this average scale gives its width in device pixels for the
  // minimum below and for the bounds.
  double scale = detail::MatrixScale(device);
  double width = pen->GetWidth();
  // Lines thinner than a device pixel are drawn one pixel wide.
  if (scale > 0 && width * scale < 1.0) width = 1.0 / scale;
  double b[4];
  if (!detail::PointBounds(points, device, b)) return Ok;
  // How far a line may reach beyond its points, in device pixels, so that the area isn't cut too
  // small. With width 2, scale 3 and a miter limit of 10 this is 62; with a round join it is 8.
  double grow =
      width * scale * (pen->GetLineJoin() == LineJoinMiter ? std::max<double>(1, pen->GetMiterLimit()) : 1.0) + 2;
  Canvas c;
  if (!OpenCanvas(c, b[0] - grow, b[1] - grow, b[2] + grow, b[3] + grow, true)) return Ok;
  cairo_t* cr = c.cr;
  cairo_pattern_t* p = detail::CanvasPattern(c, pen->PaintBrush(), detail::FilterFor(state_.interpolation));
  if (p) {
    // An open line has no inside, so the inset alignment is honoured for closed shapes alone.
    bool inset = pen->GetAlignment() == PenAlignmentInset && closedShape;
    if (inset) {
      // An inset line is the inner half of a line twice as wide.
      detail::AddPathData(cr, points, types);
      cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
      cairo_clip(cr);
      width *= 2;
    }
    cairo_set_line_width(cr, width);
    switch (pen->GetLineJoin()) {
      case LineJoinBevel: cairo_set_line_join(cr, CAIRO_LINE_JOIN_BEVEL); break;
      case LineJoinRound: cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND); break;
      default:
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
        cairo_set_miter_limit(cr, std::max<double>(1, pen->GetMiterLimit()));
        break;
    }
    LineCap cap = pen->GetEndCap();
    LineCap start = pen->GetStartCap();
    // Cairo has one cap for both ends of a line, whereas a pen has two. The end cap is used unless
    // the start cap is round, which then wins: a round start and a flat end are drawn round at
    // both ends.
    if (start == LineCapRound || start == LineCapRoundAnchor) cap = start;
    cairo_set_line_cap(cr, cap == LineCapRound || cap == LineCapRoundAnchor     ? CAIRO_LINE_CAP_ROUND
                           : cap == LineCapSquare || cap == LineCapSquareAnchor ? CAIRO_LINE_CAP_SQUARE
                                                                                : CAIRO_LINE_CAP_BUTT);
    std::vector<double> dashes = pen->DashLengths();
    if (!dashes.empty()) {
      // Dash lengths are multiples of the pen's own width, so the doubling for an inset line is
      // taken out again. With a width of 3 and dashes 3 and 1, the inset line is 6 wide, but the
      // dashes are 9 and 3 long.
      double unit = inset ? width / 2 : width;
      for (double& d : dashes) d *= unit;
      cairo_set_dash(cr, dashes.data(), static_cast<int>(dashes.size()), pen->GetDashOffset() * unit);
      // Cairo uses the line cap on dashes too, so a round dash cap replaces the cap chosen above,
      // at the line's ends as well.
      if (pen->GetDashCap() == DashCapRound) cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    }
    // The path is built here even if the inset step already did so, because clipping used that one
    // up.
    detail::AddPathData(cr, points, types);
    cairo_set_source(cr, p);
    cairo_stroke(cr);
    cairo_pattern_destroy(p);
  }
  CloseCanvas(c);
  return Ok;
}

namespace {
// Tells whether DrawPath may treat a path as a closed shape. The last point of each figure must
// carry the close flag: types 0, 1, 0x81 pass, while 0, 1, 1, 0, 1, 0x81 fail at the third point.
// An empty path counts as open.
bool AllClosed(const std::vector<BYTE>& types) {
  for (size_t i = 0; i < types.size(); ++i) {
    bool last = i + 1 == types.size() || (types[i + 1] & PathPointTypePathTypeMask) == PathPointTypeStart;
    if (last && !(types[i] & PathPointTypeCloseSubpath)) return false;
  }
  return !types.empty();
}
}  // namespace

// The Draw methods below share one pattern: they build a path, then hand its points and types to
// StrokePath, which checks the pen and the target. The last argument says whether the shape is
// closed, and so whether an inset pen has an inside to draw in.
Status Graphics::DrawLine(const Pen* pen, REAL x1, REAL y1, REAL x2, REAL y2) {
  GraphicsPath path;
  path.AddLine(x1, y1, x2, y2);
  return StrokePath(pen, path.Points(), path.Types(), false);
}

Status Graphics::DrawLines(const Pen* pen, const PointF* points, INT count) {
  if (!points || count < 2) return Fail(InvalidParameter);
  GraphicsPath path;
  path.AddLines(points, count);
  return StrokePath(pen, path.Points(), path.Types(), false);
}

Status Graphics::DrawLines(const Pen* pen, const Point* points, INT count) {
  if (!points || count < 2) return Fail(InvalidParameter);
  // Makes use of PointF's implicit conversion from Point. The pointer and count are checked first,
  // since a null pointer or negative count would not be a valid range to copy.
  std::vector<PointF> f(points, points + count);
  return DrawLines(pen, f.data(), count);
}

Status Graphics::DrawRectangle(const Pen* pen, const RectF& rect) {
  GraphicsPath path;
  path.AddRectangle(rect);
  return StrokePath(pen, path.Points(), path.Types(), true);
}

Status Graphics::DrawRectangles(const Pen* pen, const RectF* rects, INT count) {
  if (!rects || count <= 0) return Fail(InvalidParameter);
  GraphicsPath path;
  path.AddRectangles(rects, count);
  return StrokePath(pen, path.Points(), path.Types(), true);
}

Status Graphics::DrawRectangles(const Pen* pen, const Rect* rects, INT count) {
  if (!rects || count <= 0) return Fail(InvalidParameter);
  GraphicsPath path;
  path.AddRectangles(rects, count);
  return StrokePath(pen, path.Points(), path.Types(), true);
}

Status Graphics::DrawEllipse(const Pen* pen, const RectF& rect) {
  GraphicsPath path;
  path.AddEllipse(rect);
  return StrokePath(pen, path.Points(), path.Types(), true);
}

Status Graphics::DrawArc(const Pen* pen, const RectF& rect, REAL startAngle, REAL sweepAngle) {
  GraphicsPath path;
  // The path refuses unsuitable arguments itself, and its failure is reported as InvalidParameter;
  // the pie and curve methods rely on the same check.
  if (path.AddArc(rect, startAngle, sweepAngle) != Ok) return Fail(InvalidParameter);
  return StrokePath(pen, path.Points(), path.Types(), false);
}

Status Graphics::DrawPie(const Pen* pen, const RectF& rect, REAL startAngle, REAL sweepAngle) {
  GraphicsPath path;
  if (path.AddPie(rect, startAngle, sweepAngle) != Ok) return Fail(InvalidParameter);
  return StrokePath(pen, path.Points(), path.Types(), true);
}

Status Graphics::DrawPolygon(const Pen* pen, const PointF* points, INT count) {
  if (!points || count < 2) return Fail(InvalidParameter);
  GraphicsPath path;
  path.AddPolygon(points, count);
  return StrokePath(pen, path.Points(), path.Types(), true);
}

Status Graphics::DrawPolygon(const Pen* pen, const Point* points, INT count) {
  if (!points || count < 2) return Fail(InvalidParameter);
  std::vector<PointF> f(points, points + count);
  return DrawPolygon(pen, f.data(), count);
}

Status Graphics::DrawCurve(const Pen* pen, const PointF* points, INT count, REAL tension) {
  GraphicsPath path;
  if (path.AddCurve(points, count, tension) != Ok) return Fail(InvalidParameter);
  return StrokePath(pen, path.Points(), path.Types(), false);
}

Status Graphics::DrawCurve(const Pen* pen, const Point* points, INT count, REAL tension) {
  // This check can't be left to the float overload, because the copy on the next line already
  // reads the points.
  if (!points || count < 2) return Fail(InvalidParameter);
  std::vector<PointF> f(points, points + count);
  return DrawCurve(pen, f.data(), count, tension);
}

Status Graphics::DrawClosedCurve(const Pen* pen, const PointF* points, INT count, REAL tension) {
  GraphicsPath path;
  if (path.AddClosedCurve(points, count, tension) != Ok) return Fail(InvalidParameter);
  return StrokePath(pen, path.Points(), path.Types(), true);
}

Status Graphics::DrawClosedCurve(const Pen* pen, const Point* points, INT count, REAL tension) {
  if (!points || count < 3) return Fail(InvalidParameter);
  std::vector<PointF> f(points, points + count);
  return DrawClosedCurve(pen, f.data(), count, tension);
}

Status Graphics::DrawBezier(const Pen* pen, const PointF& p1, const PointF& p2, const PointF& p3, const PointF& p4) {
  GraphicsPath path;
  path.AddBezier(p1, p2, p3, p4);
  return StrokePath(pen, path.Points(), path.Types(), false);
}

Status Graphics::DrawBeziers(const Pen* pen, const PointF* points, INT count) {
  GraphicsPath path;
  if (path.AddBeziers(points, count) != Ok) return Fail(InvalidParameter);
  return StrokePath(pen, path.Points(), path.Types(), false);
}

Status Graphics::DrawBeziers(const Pen* pen, const Point* points, INT count) {
  if (!points || count < 4) return Fail(InvalidParameter);
  std::vector<PointF> f(points, points + count);
  return DrawBeziers(pen, f.data(), count);
}

Status Graphics::DrawPath(const Pen* pen, const GraphicsPath* path) {
  if (!path) return Fail(InvalidParameter);
  // A path given by the caller may mix open and closed figures, so its types decide; a single open
  // figure makes the whole path open for an inset pen.
  return StrokePath(pen, path->Points(), path->Types(), AllClosed(path->Types()));
}

Status Graphics::FillRectangle(const Brush* brush, const RectF& rect) {
  if (!std::isfinite(rect.X) || !std::isfinite(rect.Y) || !std::isfinite(rect.Width) || !std::isfinite(rect.Height))
    return Fail(InvalidParameter);
  // An empty or negative rectangle is accepted and fills nothing, but a missing brush is still
  // reported, as it would be for a visible one.
  if (rect.Width <= 0 || rect.Height <= 0) return brush ? Ok : Fail(InvalidParameter);
  GraphicsPath path;
  path.AddRectangle(rect);
  return FillPathData(brush, path.Points(), path.Types(), FillModeAlternate);
}

Status Graphics::FillRectangles(const Brush* brush, const RectF* rects, INT count) {
  if (!rects || count <= 0) return Fail(InvalidParameter);
  // With the winding rule an area covered by two rectangles is filled once. Under the alternate
  // rule the overlap would be left unfilled.
  GraphicsPath path(FillModeWinding);
  path.AddRectangles(rects, count);
  return FillPathData(brush, path.Points(), path.Types(), FillModeWinding);
}

Status Graphics::FillRectangles(const Brush* brush, const Rect* rects, INT count) {
  if (!rects || count <= 0) return Fail(InvalidParameter);
  GraphicsPath path(FillModeWinding);
  path.AddRectangles(rects, count);
  return FillPathData(brush, path.Points(), path.Types(), FillModeWinding);
}

Status Graphics::FillEllipse(const Brush* brush, const RectF& rect) {
  GraphicsPath path;
  if (path.AddEllipse(rect) != Ok) return Fail(InvalidParameter);
  return FillPathData(brush, path.Points(), path.Types(), FillModeAlternate);
}

Status Graphics::FillPie(const Brush* brush, const RectF& rect, REAL startAngle, REAL sweepAngle) {
  GraphicsPath path;
  if (path.AddPie(rect, startAngle, sweepAngle) != Ok) return Fail(InvalidParameter);
  return FillPathData(brush, path.Points(), path.Types(), FillModeAlternate);
}

Status Graphics::FillPolygon(const Brush* brush, const PointF* points, INT count, FillMode fillMode) {
  if (!points || count < 0) return Fail(InvalidParameter);
  // Fewer than three points enclose no area, so this succeeds without drawing.
  if (count < 3) return Ok;
  GraphicsPath path;
  path.AddPolygon(points, count);
  return FillPathData(brush, path.Points(), path.Types(), fillMode);
}

Status Graphics::FillPolygon(const Brush* brush, const Point* points, INT count, FillMode fillMode) {
  if (!points || count < 0) return Fail(InvalidParameter);
  std::vector<PointF> f(points, points + count);
  return FillPolygon(brush, f.data(), count, fillMode);
}

Status Graphics::FillClosedCurve(const Brush* brush, const PointF* points, INT count, FillMode fillMode, REAL tension) {
  GraphicsPath path;
  if (path.AddClosedCurve(points, count, tension) != Ok) return Fail(InvalidParameter);
  return FillPathData(brush, path.Points(), path.Types(), fillMode);
}

Status Graphics::FillClosedCurve(const Brush* brush, const Point* points, INT count, FillMode fillMode, REAL tension) {
  if (!points || count < 3) return Fail(InvalidParameter);
  std::vector<PointF> f(points, points + count);
  return FillClosedCurve(brush, f.data(), count, fillMode, tension);
}

Status Graphics::FillPath(const Brush* brush, const GraphicsPath* path) {
  if (!path) return Fail(InvalidParameter);
  // Here the path's own fill mode applies, unlike the polygon and curve methods, which take it as
  // an argument.
  return FillPathData(brush, path->Points(), path->Types(), path->GetFillMode());
}

Status Graphics::FillRegion(const Brush* brush, const Region* region) {
  if (!image_ && !hdc_) return Fail(InvalidParameter);
  if (!brush || !region) return Fail(InvalidParameter);
  Region area(*region);
  Matrix device = DeviceMatrix();
  // Transformed on a copy, because both the bounds and the extra clip of OpenCanvas are expected
  // in device space.
  area.Transform(&device);
  RectF b;
  bool infinite;
  if (!detail::RegionBounds(*area.Root(), &b, &infinite)) return Ok;
  Canvas c;
  // The region becomes part of the clip; then the whole area is painted.
  if (!OpenCanvas(c, b.X, b.Y, b.GetRight(), b.GetBottom(), false, &area)) return Ok;
  // The canvas is opened without the half-pixel move, so the brush needs no correction and the
  // plain pattern will do. Filling is then a paint that the clip cuts to the region.
  cairo_pattern_t* p = detail::MakeBrushPattern(brush, detail::FilterFor(state_.interpolation));
  if (p) {
    cairo_set_source(c.cr, p);
    cairo_paint(c.cr);
    cairo_pattern_destroy(p);
  }
  CloseCanvas(c);
  return Ok;
}

Status Graphics::Clear(const Color& color) {
  Canvas c;
  if (!ResolveTarget(c)) return Fail(InvalidParameter);
  ARGB v = color.GetValue();
  // Without limits from either clip the whole target can be written row by row, with no need of
  // Cairo. One prepared row of the colour is converted into each line of the target.
  bool noClip = state_.clip.Root()->kind == RegionNode::Infinite && !c.dcClipped;
  if (noClip && c.stride != 0 && detail::SupportedFormat(c.format) && !IsIndexedPixelFormat(c.format)) {
    // The whole target takes the colour, as it is.
    std::vector<ARGB> row(static_cast<size_t>(c.width), v);
    const std::vector<ARGB> none;
    for (INT y = 0; y < c.height; ++y)
      detail::RowFromArgb(row.data(), c.width, c.format, 0, c.bits + static_cast<ptrdiff_t>(y) * c.stride, none);
    // Clearing settles the question of opacity for the whole picture, so the answer is stored:
    // true for alpha 255 or a format without alpha. A DC has no such record and is committed
    // instead, as CloseCanvas isn't involved on this path.
    if (c.store)
      c.store->opaqueKnown = (v >> 24) == 255 || !IsAlphaPixelFormat(c.format);
    else
      gdi::CommitDcTarget(hdc_);
    return Ok;
  }
  CompositingMode saved = state_.compositing;
  // A clear replaces pixels, even with a translucent colour, so copy mode is needed. OpenCanvas
  // reads the mode from the state, hence the switch just round that call; it is put back at once,
  // before the early return.
  state_.compositing = CompositingModeSourceCopy;
  // Bounds in device space: the whole target.
  bool open = OpenCanvas(c, -c.origin.x, -c.origin.y, c.width - c.origin.x, c.height - c.origin.y, false);
  state_.compositing = saved;
  if (!open) return Ok;
  cairo_identity_matrix(c.cr);
  detail::SetSourceArgb(c.cr, v);
  cairo_paint(c.cr);
  CloseCanvas(c);
  return Ok;
}

// ---- Images ----

Status Graphics::DrawImage(Image* image, const PointF& point) {
  if (!image || !image->Store()) return Fail(InvalidParameter);
  const PixelStore& s = *image->Store();
  // The three points are where the picture's top left, top right and bottom left corners go; the
  // fourth follows from them. At a point, the picture takes one world unit per pixel, so a
  // transform scales it.
  PointF d[3] = {point, PointF(point.X + s.width, point.Y), PointF(point.X, point.Y + s.height)};
  return DrawImageCore(image, d, RectF(0, 0, REAL(s.width), REAL(s.height)), UnitPixel, nullptr);
}

Status Graphics::DrawImage(Image* image, const RectF& rect) {
  if (!image || !image->Store()) return Fail(InvalidParameter);
  const PixelStore& s = *image->Store();
  PointF d[3] = {PointF(rect.X, rect.Y), PointF(rect.GetRight(), rect.Y), PointF(rect.X, rect.GetBottom())};
  return DrawImageCore(image, d, RectF(0, 0, REAL(s.width), REAL(s.height)), UnitPixel, nullptr);
}

Status Graphics::DrawImage(Image* image, const PointF* destPoints, INT count) {
  if (!image || !image->Store() || !destPoints || count != 3) return Fail(InvalidParameter);
  const PixelStore& s = *image->Store();
  return DrawImageCore(image, destPoints, RectF(0, 0, REAL(s.width), REAL(s.height)), UnitPixel, nullptr);
}

Status Graphics::DrawImage(Image* image, const Point* destPoints, INT count) {
  if (!destPoints || count != 3) return Fail(InvalidParameter);
  PointF d[3] = {PointF(destPoints[0]), PointF(destPoints[1]), PointF(destPoints[2])};
  return DrawImage(image, d, 3);
}

Status Graphics::DrawImage(Image* image, REAL x, REAL y, REAL srcx, REAL srcy, REAL srcwidth, REAL srcheight,
                           Unit srcUnit) {
  // Without a target size, the picture's part keeps its measured size: a source width of 1 inch
  // covers 96 world units. DrawImageCore converts the source rectangle itself, so it is passed on
  // in its own unit.
  double k = detail::UnitToPixels(srcUnit, 96.0);
  PointF d[3] = {PointF(x, y), PointF(REAL(x + srcwidth * k), y), PointF(x, REAL(y + srcheight * k))};
  return DrawImageCore(image, d, RectF(srcx, srcy, srcwidth, srcheight), srcUnit, nullptr);
}

Status Graphics::DrawImage(Image* image, const RectF& destRect, REAL srcx, REAL srcy, REAL srcwidth, REAL srcheight,
                           Unit srcUnit, const ImageAttributes* attributes, DrawImageAbort, VOID*) {
  PointF d[3] = {PointF(destRect.X, destRect.Y), PointF(destRect.GetRight(), destRect.Y),
                 PointF(destRect.X, destRect.GetBottom())};
  return DrawImageCore(image, d, RectF(srcx, srcy, srcwidth, srcheight), srcUnit, attributes);
}

Status Graphics::DrawImage(Image* image, const PointF* destPoints, INT count, REAL srcx, REAL srcy, REAL srcwidth,
                           REAL srcheight, Unit srcUnit, const ImageAttributes* attributes, DrawImageAbort, VOID*) {
  // Just the three-point form is supported, a parallelogram. The abort callback and its data have
  // no names because they aren't used.
  if (!destPoints || count != 3) return Fail(InvalidParameter);
  return DrawImageCore(image, destPoints, RectF(srcx, srcy, srcwidth, srcheight), srcUnit, attributes);
}

Status Graphics::DrawImage(Image* image, const Point* destPoints, INT count, INT srcx, INT srcy, INT srcwidth,
                           INT srcheight, Unit srcUnit, const ImageAttributes* attributes, DrawImageAbort, VOID*) {
  if (!destPoints || count != 3) return Fail(InvalidParameter);
  PointF d[3] = {PointF(destPoints[0]), PointF(destPoints[1]), PointF(destPoints[2])};
  return DrawImageCore(image, d, RectF(REAL(srcx), REAL(srcy), REAL(srcwidth), REAL(srcheight)), srcUnit, attributes);
}

Status Graphics::DrawImage(Image* image, const RectF& destRect, const RectF& sourceRect, Unit srcUnit,
                           const ImageAttributes* attributes) {
  return DrawImage(image, destRect, sourceRect.X, sourceRect.Y, sourceRect.Width, sourceRect.Height, srcUnit,
                   attributes);
}

namespace {

// Straight-alpha colour matrix and colour key over a block, into a premultiplied surface.
cairo_surface_t* RecolorToSurface(const PixelStore& s, const Rect& r, const ImageAttributes& attr) {
  cairo_surface_t* surf = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, r.Width, r.Height);
  if (cairo_surface_status(surf) != CAIRO_STATUS_SUCCESS) return surf;
  cairo_surface_flush(surf);
  BYTE* data = cairo_image_surface_get_data(surf);
  INT stride = cairo_image_surface_get_stride(surf);
  detail::ConvertBlock(s.Row(r.Y), s.stride, s.format, s.palette, r.X, data, stride, PixelFormat32bppARGB, {}, 0,
                       r.Width, r.Height);
  const ColorMatrix& m = attr.Matrix();
  bool matrix = attr.HasMatrix();
  // A matrix that scales and offsets each channel on its own works through lookup tables.
  bool diagonal = matrix;
  for (int i = 0; i < 4 && diagonal; ++i)
    for (int j = 0; j < 4; ++j)
      if (i != j && m.m[i][j] != 0) diagonal = false;
  BYTE lut[4][256];
  if (diagonal)
    for (int ch = 0; ch < 4; ++ch)
      for (int v = 0; v < 256; ++v)
        lut[ch][v] = static_cast<BYTE>(std::lround(std::clamp(v / 255.0 * m.m[ch][ch] + m.m[4][ch], 0.0, 1.0) * 255.0));
  ARGB lo = attr.KeyLow(), hi = attr.KeyHigh();
  for (INT y = 0; y < r.Height; ++y) {
    uint32_t* row = reinterpret_cast<uint32_t*>(data + static_cast<ptrdiff_t>(y) * stride);
    for (INT x = 0; x < r.Width; ++x) {
      uint32_t p = row[x];
      uint32_t a = p >> 24, cr = (p >> 16) & 0xff, cg = (p >> 8) & 0xff, cb = p & 0xff;
      // The colour key is tested on the straight colours of the file, before the matrix changes
      // them. All three channels must lie within the limits, ends included; alpha is not looked
      // at. A match becomes fully transparent and skips the matrix.
      if (attr.HasKey() && cr >= ((lo >> 16) & 0xff) && cr <= ((hi >> 16) & 0xff) && cg >= ((lo >> 8) & 0xff) &&
          cg <= ((hi >> 8) & 0xff) && cb >= (lo & 0xff) && cb <= (hi & 0xff)) {
        row[x] = 0;
        continue;
      }
      if (diagonal) {
        cr = lut[0][cr];
        cg = lut[1][cg];
        cb = lut[2][cb];
        a = lut[3][a];
      } else if (matrix) {
        // The fifth component is fixed at 1, so that row 4 of the matrix is added as an offset.
        // The results are clamped, as a matrix may lead outside 0 to 1.
        double in[5] = {cr / 255.0, cg / 255.0, cb / 255.0, a / 255.0, 1.0};
        double out[4];
        for (int j = 0; j < 4; ++j) {
          double v = 0;
          for (int i = 0; i < 5; ++i) v += in[i] * m.m[i][j];
          out[j] = std::clamp(v, 0.0, 1.0);
        }
        cr = static_cast<uint32_t>(std::lround(out[0] * 255));
        cg = static_cast<uint32_t>(std::lround(out[1] * 255));
        cb = static_cast<uint32_t>(std::lround(out[2] * 255));
        a = static_cast<uint32_t>(std::lround(out[3] * 255));
      }
      row[x] = (a << 24) | (cr << 16) | (cg << 8) | cb;
    }
    // Done last and by row, because both the key and the matrix are defined on straight colours
    // while Cairo wants premultiplied ones.
    detail::PremultiplyRow(row, row, r.Width);
  }
  cairo_surface_mark_dirty(surf);
  return surf;
}

}  // namespace

// The shortcut for copying pixels without Cairo. True means that the call is dealt with, including
// when nothing was visible; false means that nothing was written and the general path must do it.
// dev holds x and y of the top left, top right and bottom left corners in device space.
bool Graphics::TryCopyImage(Image* image, const double dev[6], const RectF& src) {
  PixelStore& s = *image->Store();
  // Whole pixels, unscaled, unturned.
  double w = dev[2] - dev[0], h = dev[5] - dev[1];
  // The top edge must be level, the left edge upright and the size unchanged to the pixel, which
  // rules out scaling, turning and shearing.
  if (dev[3] != dev[1] || dev[4] != dev[0] || w != src.Width || h != src.Height) return false;
  if (src.X != std::floor(src.X) || src.Y != std::floor(src.Y) || src.Width != std::floor(src.Width) ||
      src.Height != std::floor(src.Height))
    return false;
  if (dev[0] != std::floor(dev[0]) || dev[1] != std::floor(dev[1])) return false;
  // Keeps the values within what an INT can hold before they are cast.
  if (std::fabs(dev[0]) > 1e9 || std::fabs(dev[1]) > 1e9 || std::fabs(src.X) > 1e9 || std::fabs(src.Y) > 1e9 ||
      src.Width > 1e9 || src.Height > 1e9)
    return false;
  Rect sr(INT(src.X), INT(src.Y), INT(src.Width), INT(src.Height));
  if (!detail::InsidePicture(sr, s.width, s.height)) return false;
  bool srcFrame =
      s.format == PixelFormat32bppRGB || s.format == PixelFormat32bppARGB || s.format == PixelFormat24bppRGB;
  if (!srcFrame || s.stride <= 0) return false;
  Canvas c;
  // A picture drawn onto itself is left to the general path, which copies the source first; here a
  // row could be overwritten before it is read.
  if (!ResolveTarget(c) || c.store == &s || c.stride <= 0) return false;
  bool dstFrame = c.format == PixelFormat32bppRGB || c.format == PixelFormat32bppARGB;
  if (!dstFrame) return false;
  // The clip: rectangles only.
  RectF clip;
  bool infinite;
  if (!state_.clip.AsSingleRect(&clip, &infinite)) return false;
  bool opaque = detail::StoreOpaque(s, sr.X, sr.Y, sr.Width, sr.Height);
  bool copyMode = state_.compositing == CompositingModeSourceCopy;
  // Copying replaces the target's pixels, which equals drawing just when the source is opaque.
  // Translucent pixels may be copied if the mode asks for replacement and both formats agree, so
  // that alpha arrives unchanged.
  if (!opaque && !(copyMode && s.format == c.format)) return false;

  INT dx = INT(dev[0]) + c.origin.x, dy = INT(dev[1]) + c.origin.y;
  Rect dest(dx, dy, sr.Width, sr.Height);
  Rect area;
  // The picture lies wholly outside the target: the work is done, and the general path needn't
  // find that out again.
  if (!Rect::Intersect(area, dest, Rect(0, 0, c.width, c.height))) return true;
  if (!infinite) {
    // A clip edge inside a pixel can't be matched by copying whole pixels, so this is handed back
    // before anything is written.
    if (clip.X != std::floor(clip.X) || clip.Y != std::floor(clip.Y) || clip.Width != std::floor(clip.Width) ||
        clip.Height != std::floor(clip.Height))
      return false;
    Rect cr(detail::ToInt(clip.X) + c.origin.x, detail::ToInt(clip.Y) + c.origin.y, detail::ToInt(clip.Width),
            detail::ToInt(clip.Height));
    if (!Rect::Intersect(area, area, cr)) return true;
  }
  std::vector<Rect> parts;
  if (c.dcClipped) {
    // The DC's clip may consist of several rectangles, and the part of the area in each is copied
    // separately.
    for (const RECT& r : c.dcClip) {
      Rect part;
      if (Rect::Intersect(part, area, Rect(r.left, r.top, r.right - r.left, r.bottom - r.top))) parts.push_back(part);
    }
  } else {
    parts.push_back(area);
  }
  const std::vector<ARGB> none;
  for (const Rect& p : parts) {
    // Moves the source start along with the part: if source column 10 goes to target column 100, a
    // part that starts at 130 reads from column 40.
    INT sx = sr.X + (p.X - dx), sy = sr.Y + (p.Y - dy);
    detail::ConvertBlock(s.Row(sy), s.stride, s.format, s.palette, sx, c.bits + static_cast<ptrdiff_t>(p.Y) * c.stride,
                         c.stride, c.format, none, p.X, p.Width, p.Height);
  }
  // Opaque pixels can't make an opaque picture translucent, so what is remembered may stay; after
  // copying translucent ones it has to be found out again.
  if (c.store && !opaque) c.store->opaqueKnown = false;
  if (!c.store) gdi::CommitDcTarget(hdc_);
  return true;
}

// The common end of the DrawImage overloads. It checks the arguments, reduces the attributes to a
// plain fade or a recolouring, tries the direct copy, and otherwise paints the existing part of
// the source through Cairo as a pattern mapped onto the destination. An image that turns out
// invisible gives Ok.
Status Graphics::DrawImageCore(Image* image, const PointF dest[3], const RectF& srcIn, Unit srcUnit,
                               const ImageAttributes* attributes) {
  if (!image_ && !hdc_) return Fail(InvalidParameter);
  if (!image || !image->Store() || !dest) return Fail(InvalidParameter);
  if (srcUnit < UnitWorld || srcUnit > UnitMillimeter) return Fail(InvalidParameter);
  PixelStore& s = *image->Store();
  if (s.locked) return Fail(WrongState);
  double k = detail::UnitToPixels(srcUnit, 96.0);
  RectF src(REAL(srcIn.X * k), REAL(srcIn.Y * k), REAL(srcIn.Width * k), REAL(srcIn.Height * k));
  // The source may have a negative width or height, which mirrors it, but not zero: there would be
  // no scale from source to destination.
  if (!std::isfinite(src.X) || !std::isfinite(src.Y) || src.Width == 0 || src.Height == 0 ||
      !std::isfinite(src.Width) || !std::isfinite(src.Height))
    return Fail(InvalidParameter);
  for (int i = 0; i < 3; ++i)
    if (!std::isfinite(dest[i].X) || !std::isfinite(dest[i].Y)) return Fail(InvalidParameter);

  double alpha = 1.0;
  if (attributes && !attributes->IsEmpty() && !attributes->HasKey()) {
    // A factor of zero or more stands for attributes that do nothing but scale alpha. These need
    // no recoloured copy: at 0 nothing is drawn, from 1 up the attributes are dropped, and in
    // between the whole picture is painted with that alpha.
    double f = attributes->AlphaOnlyFactor();
    if (f >= 0) {
      alpha = std::min(1.0, f);
      if (alpha <= 0) return Ok;
      if (alpha >= 1.0) attributes = nullptr;
    }
  }
  if (attributes && attributes->IsEmpty()) attributes = nullptr;
  bool recolor = attributes && alpha == 1.0;
  bool fadeOnly = attributes && alpha < 1.0 && attributes->AlphaOnlyFactor() >= 0;
  if (fadeOnly) recolor = false;

  Matrix device = DeviceMatrix();
  double dev[6];
  for (int i = 0; i < 3; ++i) device.Apply(dest[i].X, dest[i].Y, &dev[2 * i], &dev[2 * i + 1]);
  if (!recolor && !fadeOnly && TryCopyImage(image, dev, src)) return Ok;

  // The part of the source that exists.
  double sx0 = std::min(src.X, src.GetRight()), sx1 = std::max(src.X, src.GetRight());
  // Sorted, since a negative height puts the bottom above the top.
  double sy0 = std::min(src.Y, src.GetBottom()), sy1 = std::max(src.Y, src.GetBottom());
  // The cut holds the whole pixels that the source touches within the picture. For x from 2.5 to
  // 7.2 it is columns 2 to 8, while vx0 and vx1 keep 2.5 and 7.2 for the outline.
  INT cx0 = std::max(0, detail::ToInt(std::floor(sx0))), cy0 = std::max(0, detail::ToInt(std::floor(sy0)));
  INT cx1 = std::min(s.width, detail::ToInt(std::ceil(sx1))), cy1 = std::min(s.height, detail::ToInt(std::ceil(sy1)));
  if (cx1 <= cx0 || cy1 <= cy0) return Ok;
  Rect cut(cx0, cy0, cx1 - cx0, cy1 - cy0);
  double vx0 = std::max(sx0, double(cx0)), vx1 = std::min(sx1, double(cx1));
  double vy0 = std::max(sy0, double(cy0)), vy1 = std::min(sy1, double(cy1));

  // Source pixels -> world.
  Matrix toWorld(src, dest);
  // Destination points on one line leave no area to paint, and the mapping couldn't be reversed
  // for the pattern further down.
  if (!toWorld.IsInvertible()) return Ok;
  PointF corners[4] = {PointF(REAL(vx0), REAL(vy0)), PointF(REAL(vx1), REAL(vy0)), PointF(REAL(vx1), REAL(vy1)),
                       PointF(REAL(vx0), REAL(vy1))};
  // Only the part of the source that exists is mapped, so where the source rectangle reaches
  // beyond the picture the destination stays unpainted instead of being filled with stretched edge
  // pixels.
  toWorld.TransformPoints(corners, 4);
  double b[4] = {1e300, 1e300, -1e300, -1e300};
  for (const PointF& p : corners) {
    double x, y;
    device.Apply(p.X, p.Y, &x, &y);
    b[0] = std::min(b[0], x);
    b[1] = std::min(b[1], y);
    b[2] = std::max(b[2], x);
    b[3] = std::max(b[3], y);
  }
  Canvas c;
  // Opened without the shapes' half-pixel move, so a picture's corners fall where the matrix puts
  // them.
  if (!OpenCanvas(c, b[0], b[1], b[2], b[3], false)) return Ok;

  // The source as a Cairo surface: the pixels themselves where possible.
  cairo_surface_t* surf = nullptr;
  // When a picture is drawn onto itself the source must be a copy; sharing the pixels would let
  // Cairo read what it has just written.
  bool sameStore = c.store == &s;
  if (recolor) {
    surf = RecolorToSurface(s, cut, *attributes);
  } else if (fadeOnly && attributes->HasKey()) {
    surf = RecolorToSurface(s, cut, *attributes);
  } else if (!sameStore && s.stride > 0 &&
             (s.format == PixelFormat32bppRGB || s.format == PixelFormat32bppPARGB ||
              (s.format == PixelFormat32bppARGB && detail::StoreOpaque(s, cut.X, cut.Y, cut.Width, cut.Height)))) {
    // Borrows the picture's memory: the start moves to the cut's first pixel at 4 bytes each, and
    // the stride remains that of the full row. The surface must be destroyed before the picture's
    // pixels can go, which happens at the end of this function.
    surf = cairo_image_surface_create_for_data(
        s.Row(cut.Y) + cut.X * 4, s.format == PixelFormat32bppRGB ? CAIRO_FORMAT_RGB24 : CAIRO_FORMAT_ARGB32, cut.Width,
        cut.Height, s.stride);
  } else {
    surf = detail::CopyToSurface(s, cut);
  }
  if (cairo_surface_status(surf) == CAIRO_STATUS_SUCCESS) {
    cairo_t* cr = c.cr;
    cairo_pattern_t* pat = cairo_pattern_create_for_surface(surf);
    // Pattern space: pixels of the cut; user space: world.
    Matrix m = toWorld;
    m.Invert();
    // Reversed, the matrix leads from world to source pixels, as Cairo wants it. The surface
    // starts at the cut's corner, so that corner is subtracted afterwards: source pixel (2, 0) of
    // a cut starting at 2 is column 0 of the surface.
    m.Translate(REAL(-cut.X), REAL(-cut.Y), MatrixOrderAppend);
    cairo_matrix_t pm = detail::ToCairo(m);
    cairo_pattern_set_matrix(pat, &pm);
    cairo_pattern_set_filter(pat, detail::FilterFor(state_.interpolation));
    // Filters near the border read beyond the picture. Repeating the edge pixels keeps the rim
    // solid, where the default would blend it with transparency.
    cairo_pattern_set_extend(pat, CAIRO_EXTEND_PAD);
    cairo_new_path(cr);
    cairo_move_to(cr, corners[0].X, corners[0].Y);
    for (int i = 1; i < 4; ++i) cairo_line_to(cr, corners[i].X, corners[i].Y);
    cairo_close_path(cr);
    cairo_set_source(cr, pat);
    // cairo_fill takes no alpha, so for a fade the outline becomes a clip and the picture is
    // painted through it with the factor.
    if (alpha < 1.0) {
      cairo_clip(cr);
      cairo_paint_with_alpha(cr, alpha);
    } else {
      cairo_fill(cr);
    }
    cairo_pattern_destroy(pat);
  }
  // Released before the canvas is closed and also when its status is an error; in that case
  // nothing was painted, but the canvas must still be finished.
  cairo_surface_destroy(surf);
  CloseCanvas(c);
  return Ok;
}

// ---- Text ----

namespace {
// Text is smoothed unless one of the two single-bit hints is set, so the system default and
// ClearType count as smoothed.
bool TextAntialias(TextRenderingHint hint) {
  return hint != TextRenderingHintSingleBitPerPixel && hint != TextRenderingHintSingleBitPerPixelGridFit;
}
}  // namespace

Status Graphics::DrawString(const WCHAR* string, INT length, const Font* font, const RectF& layoutRect,
                            const StringFormat* format, const Brush* brush) {
  if (!string || !font || !brush) return Fail(InvalidParameter);
  if (!image_ && !hdc_) return Fail(InvalidParameter);
  // A rectangle with neither width nor height stands for a mere starting point; the overloads that
  // take an origin pass their position in this form.
  bool point = layoutRect.Width == 0 && layoutRect.Height == 0;
  cairo_t* scratch = detail::ScratchContext();
  cairo_matrix_t dm = detail::ToCairo(DeviceMatrix());
  // The layout is made on a scratch context carrying the device matrix, so it is measured at the
  // scale at which it will be drawn. A matrix that can't be inverted is left out, as it would put
  // the context into an error state.
  if (detail::Invertible(dm)) cairo_set_matrix(scratch, &dm);
  detail::TextBlock block;
  bool ok = detail::LayoutText(scratch, string, length, font->Family(), font->GetStyle(), font->EmPixels(), layoutRect,
                               point, format, TextAntialias(state_.textHint), &block);
  cairo_destroy(scratch);
  if (!ok) return Fail(InvalidParameter);
  if (block.width <= 0 && block.height <= 0) return Ok;
  // Device bounds of the text box (and of the clip rectangle when it clips).
  double bx0 = block.boxX - block.height, by0 = block.boxY - block.height;
  // Glyphs may reach outside the measured box, so one text height is added on each side. A box of
  // 50 x 20 at (10, 10) gives x from -10 to 80 and y from -10 to 50.
  double bx1 = block.boxX + block.width + block.height, by1 = block.boxY + 2 * block.height;
  PointF c4[4] = {PointF(REAL(bx0), REAL(by0)), PointF(REAL(bx1), REAL(by0)), PointF(REAL(bx0), REAL(by1)),
                  PointF(REAL(bx1), REAL(by1))};
  double b[4];
  std::vector<PointF> pts(c4, c4 + 4);
  if (!detail::PointBounds(pts, DeviceMatrix(), b)) return Ok;
  Region clipRegion(block.clipRect);
  Matrix device = DeviceMatrix();
  // The clip rectangle comes from the layout in world units, while OpenCanvas wants its extra clip
  // in device space.
  clipRegion.Transform(&device);
  Canvas c;
  if (!OpenCanvas(c, b[0], b[1], b[2], b[3], false, block.clip ? &clipRegion : nullptr)) return Ok;
  cairo_pattern_t* p = detail::MakeBrushPattern(brush, detail::FilterFor(state_.interpolation));
  if (p) {
    cairo_set_source(c.cr, p);
    // The layout was made for the scratch context and has to be brought in line with this
    // context's matrix and settings before it is shown.
    pango_cairo_update_layout(c.cr, block.layout);
    cairo_move_to(c.cr, block.x, block.y);
    pango_cairo_show_layout(c.cr, block.layout);
    cairo_pattern_destroy(p);
  }
  CloseCanvas(c);
  return Ok;
}

Status Graphics::DrawString(const WCHAR* string, INT length, const Font* font, const PointF& origin,
                            const Brush* brush) {
  return DrawString(string, length, font, RectF(origin.X, origin.Y, 0, 0), nullptr, brush);
}

Status Graphics::DrawString(const WCHAR* string, INT length, const Font* font, const PointF& origin,
                            const StringFormat* format, const Brush* brush) {
  return DrawString(string, length, font, RectF(origin.X, origin.Y, 0, 0), format, brush);
}

// Measures without drawing, so no target is needed. The layout uses the same steps as DrawString,
// but on a scratch context without the device matrix, so the result is in world units whatever the
// transform.
Status Graphics::MeasureString(const WCHAR* string, INT length, const Font* font, const RectF& layoutRect,
                               const StringFormat* format, RectF* boundingBox, INT* codepointsFitted,
                               INT* linesFilled) const {
  if (!string || !font || !boundingBox) return Fail(InvalidParameter);
  bool point = layoutRect.Width == 0 && layoutRect.Height == 0;
  cairo_t* scratch = detail::ScratchContext();
  detail::TextBlock block;
  bool ok = detail::LayoutText(scratch, string, length, font->Family(), font->GetStyle(), font->EmPixels(), layoutRect,
                               point, format, TextAntialias(state_.textHint), &block);
  cairo_destroy(scratch);
  if (!ok) return Fail(InvalidParameter);
  double w = block.width, h = block.height;
  // The width is held to the layout rectangle where one is given. The height is held to it just
  // under the line-limit flag; otherwise text that runs over reports its full height, which
  // callers can use to see that it doesn't fit.
  if (!point && layoutRect.Width > 0) w = std::min<double>(w, layoutRect.Width);
  if (!point && layoutRect.Height > 0 && format && (format->GetFormatFlags() & StringFormatFlagsLineLimit))
    h = std::min<double>(h, layoutRect.Height);
  *boundingBox = RectF(REAL(block.boxX), REAL(block.boxY), REAL(w), REAL(h));
  // Both counts are optional, and a null pointer skips them.
  if (codepointsFitted) *codepointsFitted = block.codepoints;
  if (linesFilled) *linesFilled = block.lines;
  return Ok;
}

Status Graphics::MeasureString(const WCHAR* string, INT length, const Font* font, const SizeF& layoutRectSize,
                               const StringFormat* format, SizeF* size, INT* codepointsFitted, INT* linesFilled) const {
  if (!size) return Fail(InvalidParameter);
  RectF box;
  Status s = MeasureString(string, length, font, RectF(0, 0, layoutRectSize.Width, layoutRectSize.Height), format, &box,
                           codepointsFitted, linesFilled);
  // On failure the caller's size stays as it was. A layout size of 0 x 0 is measured as text at a
  // point, without a limit in either direction.
  if (s == Ok) *size = SizeF(box.Width, box.Height);
  return s;
}

Status Graphics::MeasureString(const WCHAR* string, INT length, const Font* font, const PointF& origin,
                               const StringFormat* format, RectF* boundingBox) const {
  return MeasureString(string, length, font, RectF(origin.X, origin.Y, 0, 0), format, boundingBox);
}

Status Graphics::MeasureString(const WCHAR* string, INT length, const Font* font, const RectF& layoutRect,
                               RectF* boundingBox) const {
  return MeasureString(string, length, font, layoutRect, nullptr, boundingBox);
}

Status Graphics::MeasureString(const WCHAR* string, INT length, const Font* font, const PointF& origin,
                               RectF* boundingBox) const {
  return MeasureString(string, length, font, RectF(origin.X, origin.Y, 0, 0), nullptr, boundingBox);
}

}  // namespace Gdiplus
