// Gdiplus::Graphics: draws on a bitmap or on a device context. On a DC it draws into the DC's own
// pixel store (the bitmap selected into a memory DC, or a window's backing store) and honours the
// DC's origin and clip region, so GDI and GDI+ drawing on one DC meet in the same pixels.
//
// Coordinates follow GDI+: with the default pixel offset mode, pixel (x, y) is centred on the
// integer point (x, y) for shapes, and images cover [x, x + width) exactly.
#pragma once

#include <memory>
#include <vector>

#include "platform/gdiplus/Brush.h"
#include "platform/gdiplus/GdiplusTypes.h"
#include "platform/gdiplus/GraphicsPath.h"
#include "platform/gdiplus/Image.h"
#include "platform/gdiplus/ImageAttributes.h"
#include "platform/gdiplus/Matrix.h"
#include "platform/gdiplus/Pen.h"
#include "platform/gdiplus/Region.h"

namespace Gdiplus {

// Font and StringFormat appear here only behind pointers, so a forward declaration is enough. A
// source file that looks inside them needs their own headers.
class Font;
class StringFormat;

enum FlushIntention { FlushIntentionFlush = 0, FlushIntentionSync = 1 };
// World coordinates are what callers pass to the drawing methods. The world transform takes them
// to page coordinates, and the page scale takes those to device pixels.
enum CoordinateSpace { CoordinateSpaceWorld = 0, CoordinateSpacePage = 1, CoordinateSpaceDevice = 2 };
typedef ImageAbort DrawImageAbort;

namespace detail {
// Used below only by reference, which lets the layout of Canvas change without recompiling the
// code that includes this header.
struct Canvas;
}

// The public calls come in families. Most inline overloads just convert INT, Point or Rect
// arguments to REAL, PointF or RectF and call the one out-of-line overload, so a change of
// behaviour belongs in that one. The private helpers split the work by kind: StrokePath for
// outlines, FillPathData for interiors, DrawImageCore for pictures. Settings, transform and clip
// sit together in state_, while the target and the last status stay outside it.
class Graphics {
 public:
  // Draws into the DC's pixel store at the DC's origin, clipped by the DC's clip region: GDI and
  // GDI+ drawing on one DC land in the same pixels, in the order they are made.
  explicit Graphics(HDC hdc);
  explicit Graphics(Image* image);
  static Graphics* FromHDC(HDC hdc);
  static Graphics* FromImage(Image* image);
  virtual ~Graphics();
  // A copy would aim at the same bare target pointer or DC while carrying its own clip, transform
  // and saved states. Pass a Graphics by pointer or reference, and use Save and Restore to keep
  // its settings.
  Graphics(const Graphics&) = delete;
  Graphics& operator=(const Graphics&) = delete;

  // Reading the status also clears it: after a failure the first call returns the error and the
  // next returns Ok, unless something has failed in between. Keep the result in a variable if it
  // is needed twice. It can be const because last_ is mutable.
  Status GetLastStatus() const {
    Status s = last_;
    last_ = Ok;
    return s;
  }
  // The body is empty and the argument unnamed, so both intentions return at once and change
  // neither the pixels nor the last status.
  void Flush(FlushIntention = FlushIntentionFlush) {}

  // ---- Rendering settings ----
  Status SetSmoothingMode(SmoothingMode mode);
  // This getter and the ones below read state_ directly and leave last_ alone, so querying a
  // setting does not lose a pending error.
  SmoothingMode GetSmoothingMode() const { return state_.smoothing; }
  Status SetInterpolationMode(InterpolationMode mode);
  InterpolationMode GetInterpolationMode() const { return state_.interpolation; }
  Status SetCompositingMode(CompositingMode mode);
  CompositingMode GetCompositingMode() const { return state_.compositing; }
  Status SetCompositingQuality(CompositingQuality quality);
  CompositingQuality GetCompositingQuality() const { return state_.compositingQuality; }
  Status SetPixelOffsetMode(PixelOffsetMode mode);
  PixelOffsetMode GetPixelOffsetMode() const { return state_.pixelOffset; }
  Status SetTextRenderingHint(TextRenderingHint hint);
  TextRenderingHint GetTextRenderingHint() const { return state_.textHint; }
  Status SetPageUnit(Unit unit);
  Unit GetPageUnit() const { return state_.pageUnit; }
  Status SetPageScale(REAL scale);
  REAL GetPageScale() const { return state_.pageScale; }
  // Fixed at 96 whatever the target is, so a caller that converts with it gets 96 pixels for an
  // inch and 96 / 72 = 1.33 pixels for a point.
  REAL GetDpiX() const { return 96.0f; }
  REAL GetDpiY() const { return 96.0f; }

  // ---- World transform ----
  Status SetTransform(const Matrix* matrix);
  Status GetTransform(Matrix* matrix) const;
  Status ResetTransform();
  // The order decides which step a point meets first. With the default, Prepend, the new step runs
  // before the existing transform: after TranslateTransform(10, 0) and ScaleTransform(2, 2), x = 5
  // is scaled to 10 and then moved to 20. With Append for the scale, it is moved to 15 and then
  // scaled to 30.
  Status MultiplyTransform(const Matrix* matrix, MatrixOrder order = MatrixOrderPrepend);
  Status TranslateTransform(REAL dx, REAL dy, MatrixOrder order = MatrixOrderPrepend);
  Status ScaleTransform(REAL sx, REAL sy, MatrixOrder order = MatrixOrderPrepend);
  Status RotateTransform(REAL angle, MatrixOrder order = MatrixOrderPrepend);
  // The array is both input and output, so copy the points first if the originals are still
  // needed. Going from device back to world needs the inverse of the transforms.
  Status TransformPoints(CoordinateSpace destSpace, CoordinateSpace srcSpace, PointF* points, INT count) const;

  // ---- Clip (kept in device space, as GDI+ does) ----
  Status SetClip(const Graphics* g, CombineMode mode = CombineModeReplace);
  Status SetClip(const RectF& rect, CombineMode mode = CombineModeReplace);
  Status SetClip(const Rect& rect, CombineMode mode = CombineModeReplace) { return SetClip(RectF(rect), mode); }
  Status SetClip(const GraphicsPath* path, CombineMode mode = CombineModeReplace);
  Status SetClip(const Region* region, CombineMode mode = CombineModeReplace);
  // A GDI region, in device pixels.
  Status SetClip(HRGN hRgn, CombineMode mode = CombineModeReplace);
  // Intersect can only narrow the clip: a clip spanning x 0 to 100 intersected with 50 to 150
  // leaves 50 to 100. To widen it again, replace or reset it, or restore a saved state.
  Status IntersectClip(const RectF& rect) { return SetClip(rect, CombineModeIntersect); }
  Status IntersectClip(const Rect& rect) { return SetClip(RectF(rect), CombineModeIntersect); }
  Status IntersectClip(const Region* region) { return SetClip(region, CombineModeIntersect); }
  // Exclude removes the shape from the current clip: a clip spanning x 0 to 100 without 50 to 150
  // leaves 0 to 50.
  Status ExcludeClip(const RectF& rect) { return SetClip(rect, CombineModeExclude); }
  Status ExcludeClip(const Rect& rect) { return SetClip(RectF(rect), CombineModeExclude); }
  Status ExcludeClip(const Region* region) { return SetClip(region, CombineModeExclude); }
  Status ResetClip();
  Status TranslateClip(REAL dx, REAL dy);
  // The REAL casts matter: with plain dx and dy the call would pick this same INT overload and
  // recurse without end. The other INT overloads that forward to a method of the same name and
  // argument count depend on their casts in the same way.
  Status TranslateClip(INT dx, INT dy) { return TranslateClip(REAL(dx), REAL(dy)); }
  Status GetClip(Region* region) const;
  Status GetClipBounds(RectF* rect) const;
  Status GetClipBounds(Rect* rect) const;
  // Unlike GetClipBounds, this also takes the edges of the target into account, as in GDI+. With
  // no clip and no transform on a 200 by 100 bitmap, the answer is (0, 0, 200, 100).
  Status GetVisibleClipBounds(RectF* rect) const;
  Status GetVisibleClipBounds(Rect* rect) const;
  BOOL IsClipEmpty() const;
  // The answer is the return value itself, so there is no room for a Status as in the neighbouring
  // getters.
  BOOL IsVisible(REAL x, REAL y) const;
  BOOL IsVisible(INT x, INT y) const { return IsVisible(REAL(x), REAL(y)); }
  BOOL IsVisible(const PointF& p) const { return IsVisible(p.X, p.Y); }
  BOOL IsVisible(const Point& p) const { return IsVisible(REAL(p.X), REAL(p.Y)); }

  // The returned value is the key to pass to Restore. Keep it, because no other public method
  // hands it out again.
  GraphicsState Save();
  // As in GDI+, states nest: restoring an outer one also gives up those saved after it. The target
  // is not part of State, so it is unaffected.
  Status Restore(GraphicsState state);

  // ---- Drawing ----
  Status Clear(const Color& color);

  Status DrawLine(const Pen* pen, REAL x1, REAL y1, REAL x2, REAL y2);
  // Takes four INTs exactly. A call that mixes INT and REAL coordinates matches neither this
  // overload nor the REAL one better and does not compile, so cast such arguments to one type.
  Status DrawLine(const Pen* pen, INT x1, INT y1, INT x2, INT y2) {
    return DrawLine(pen, REAL(x1), REAL(y1), REAL(x2), REAL(y2));
  }
  Status DrawLine(const Pen* pen, const PointF& a, const PointF& b) { return DrawLine(pen, a.X, a.Y, b.X, b.Y); }
  // The members of Point are INT, so this goes through the INT overload above and from there to
  // the REAL one.
  Status DrawLine(const Pen* pen, const Point& a, const Point& b) { return DrawLine(pen, a.X, a.Y, b.X, b.Y); }
  Status DrawLines(const Pen* pen, const PointF* points, INT count);
  // Point holds integers and PointF holds floats, so the array cannot simply be cast. Each element
  // has to be converted, which is why the Point array overloads are not inline forwards like the
  // Rect ones.
  Status DrawLines(const Pen* pen, const Point* points, INT count);
  Status DrawRectangle(const Pen* pen, const RectF& rect);
  Status DrawRectangle(const Pen* pen, const Rect& rect) { return DrawRectangle(pen, RectF(rect)); }
  Status DrawRectangle(const Pen* pen, REAL x, REAL y, REAL w, REAL h) { return DrawRectangle(pen, RectF(x, y, w, h)); }
  Status DrawRectangle(const Pen* pen, INT x, INT y, INT w, INT h) {
    return DrawRectangle(pen, RectF(Rect(x, y, w, h)));
  }
  Status DrawRectangles(const Pen* pen, const RectF* rects, INT count);
  Status DrawRectangles(const Pen* pen, const Rect* rects, INT count);
  Status DrawEllipse(const Pen* pen, const RectF& rect);
  Status DrawEllipse(const Pen* pen, const Rect& rect) { return DrawEllipse(pen, RectF(rect)); }
  Status DrawEllipse(const Pen* pen, REAL x, REAL y, REAL w, REAL h) { return DrawEllipse(pen, RectF(x, y, w, h)); }
  Status DrawEllipse(const Pen* pen, INT x, INT y, INT w, INT h) { return DrawEllipse(pen, RectF(Rect(x, y, w, h))); }
  // Angles are in degrees and, as in GDI+, run clockwise from the positive x axis. In the
  // rectangle (0, 0, 100, 100), a start of 0 and a sweep of 90 go from (100, 50) to (50, 100).
  Status DrawArc(const Pen* pen, const RectF& rect, REAL startAngle, REAL sweepAngle);
  Status DrawArc(const Pen* pen, const Rect& rect, REAL startAngle, REAL sweepAngle) {
    return DrawArc(pen, RectF(rect), startAngle, sweepAngle);
  }
  Status DrawArc(const Pen* pen, REAL x, REAL y, REAL w, REAL h, REAL startAngle, REAL sweepAngle) {
    return DrawArc(pen, RectF(x, y, w, h), startAngle, sweepAngle);
  }
  Status DrawArc(const Pen* pen, INT x, INT y, INT w, INT h, REAL startAngle, REAL sweepAngle) {
    return DrawArc(pen, RectF(Rect(x, y, w, h)), startAngle, sweepAngle);
  }
  // Takes the same angles as DrawArc, but the outline also includes the two lines joining the ends
  // of the arc to the centre of the ellipse.
  Status DrawPie(const Pen* pen, const RectF& rect, REAL startAngle, REAL sweepAngle);
  Status DrawPie(const Pen* pen, const Rect& rect, REAL startAngle, REAL sweepAngle) {
    return DrawPie(pen, RectF(rect), startAngle, sweepAngle);
  }
  Status DrawPie(const Pen* pen, REAL x, REAL y, REAL w, REAL h, REAL startAngle, REAL sweepAngle) {
    return DrawPie(pen, RectF(x, y, w, h), startAngle, sweepAngle);
  }
  Status DrawPie(const Pen* pen, INT x, INT y, INT w, INT h, REAL startAngle, REAL sweepAngle) {
    return DrawPie(pen, RectF(Rect(x, y, w, h)), startAngle, sweepAngle);
  }
  Status DrawPolygon(const Pen* pen, const PointF* points, INT count);
  Status DrawPolygon(const Pen* pen, const Point* points, INT count);
  // Tension sets how far the curve bends between points; 0 gives straight segments.
  Status DrawCurve(const Pen* pen, const PointF* points, INT count, REAL tension = 0.5f);
  Status DrawCurve(const Pen* pen, const Point* points, INT count, REAL tension = 0.5f);
  Status DrawClosedCurve(const Pen* pen, const PointF* points, INT count, REAL tension = 0.5f);
  Status DrawClosedCurve(const Pen* pen, const Point* points, INT count, REAL tension = 0.5f);
  Status DrawBezier(const Pen* pen, const PointF& p1, const PointF& p2, const PointF& p3, const PointF& p4);
  Status DrawBezier(const Pen* pen, const Point& p1, const Point& p2, const Point& p3, const Point& p4) {
    return DrawBezier(pen, PointF(p1), PointF(p2), PointF(p3), PointF(p4));
  }
  Status DrawBezier(const Pen* pen, REAL x1, REAL y1, REAL x2, REAL y2, REAL x3, REAL y3, REAL x4, REAL y4) {
    return DrawBezier(pen, PointF(x1, y1), PointF(x2, y2), PointF(x3, y3), PointF(x4, y4));
  }
  // Consecutive curves share an end point, so GDI+ expects 3n + 1 points: 4 for one curve, 7 for
  // two.
  Status DrawBeziers(const Pen* pen, const PointF* points, INT count);
  Status DrawBeziers(const Pen* pen, const Point* points, INT count);
  Status DrawPath(const Pen* pen, const GraphicsPath* path);

  Status FillRectangle(const Brush* brush, const RectF& rect);
  Status FillRectangle(const Brush* brush, const Rect& rect) { return FillRectangle(brush, RectF(rect)); }
  Status FillRectangle(const Brush* brush, REAL x, REAL y, REAL w, REAL h) {
    return FillRectangle(brush, RectF(x, y, w, h));
  }
  Status FillRectangle(const Brush* brush, INT x, INT y, INT w, INT h) {
    return FillRectangle(brush, RectF(Rect(x, y, w, h)));
  }
  Status FillRectangles(const Brush* brush, const RectF* rects, INT count);
  Status FillRectangles(const Brush* brush, const Rect* rects, INT count);
  Status FillEllipse(const Brush* brush, const RectF& rect);
  Status FillEllipse(const Brush* brush, const Rect& rect) { return FillEllipse(brush, RectF(rect)); }
  Status FillEllipse(const Brush* brush, REAL x, REAL y, REAL w, REAL h) {
    return FillEllipse(brush, RectF(x, y, w, h));
  }
  Status FillEllipse(const Brush* brush, INT x, INT y, INT w, INT h) {
    return FillEllipse(brush, RectF(Rect(x, y, w, h)));
  }
  Status FillPie(const Brush* brush, const RectF& rect, REAL startAngle, REAL sweepAngle);
  Status FillPie(const Brush* brush, const Rect& rect, REAL startAngle, REAL sweepAngle) {
    return FillPie(brush, RectF(rect), startAngle, sweepAngle);
  }
  Status FillPie(const Brush* brush, REAL x, REAL y, REAL w, REAL h, REAL startAngle, REAL sweepAngle) {
    return FillPie(brush, RectF(x, y, w, h), startAngle, sweepAngle);
  }
  Status FillPie(const Brush* brush, INT x, INT y, INT w, INT h, REAL startAngle, REAL sweepAngle) {
    return FillPie(brush, RectF(Rect(x, y, w, h)), startAngle, sweepAngle);
  }
  // The fill mode matters where outlines overlap. If a path goes round an outer square and then an
  // inner one in the same direction, a point in the inner square is enclosed twice: Alternate
  // leaves it empty because 2 is even, while Winding fills it because the count is not zero.
  Status FillPolygon(const Brush* brush, const PointF* points, INT count, FillMode fillMode = FillModeAlternate);
  Status FillPolygon(const Brush* brush, const Point* points, INT count, FillMode fillMode = FillModeAlternate);
  // The fill mode comes before the tension, so a caller who wants another tension must also spell
  // out the mode. DrawClosedCurve takes its tension directly after the count.
  Status FillClosedCurve(const Brush* brush, const PointF* points, INT count, FillMode fillMode = FillModeAlternate,
                         REAL tension = 0.5f);
  Status FillClosedCurve(const Brush* brush, const Point* points, INT count, FillMode fillMode = FillModeAlternate,
                         REAL tension = 0.5f);
  // Has no fill mode argument, unlike FillPolygon, because a GraphicsPath carries its own.
  Status FillPath(const Brush* brush, const GraphicsPath* path);
  Status FillRegion(const Brush* brush, const Region* region);

  // ---- Images ----
  Status DrawImage(Image* image, const PointF& point);
  Status DrawImage(Image* image, const Point& point) { return DrawImage(image, PointF(point)); }
  Status DrawImage(Image* image, REAL x, REAL y) { return DrawImage(image, PointF(x, y)); }
  Status DrawImage(Image* image, INT x, INT y) { return DrawImage(image, PointF(REAL(x), REAL(y))); }
  // The rectangle gives the size as well as the position, so the picture is stretched or shrunk to
  // fit it, unlike the point overloads.
  Status DrawImage(Image* image, const RectF& rect);
  Status DrawImage(Image* image, const Rect& rect) { return DrawImage(image, RectF(rect)); }
  Status DrawImage(Image* image, REAL x, REAL y, REAL w, REAL h) { return DrawImage(image, RectF(x, y, w, h)); }
  Status DrawImage(Image* image, INT x, INT y, INT w, INT h) { return DrawImage(image, RectF(Rect(x, y, w, h))); }
  // Three points: where the picture's top-left, top-right and bottom-left corners go.
  Status DrawImage(Image* image, const PointF* destPoints, INT count);
  Status DrawImage(Image* image, const Point* destPoints, INT count);
  // A part of the picture, unscaled, at a point.
  Status DrawImage(Image* image, REAL x, REAL y, REAL srcx, REAL srcy, REAL srcwidth, REAL srcheight, Unit srcUnit);
  Status DrawImage(Image* image, INT x, INT y, INT srcx, INT srcy, INT srcwidth, INT srcheight, Unit srcUnit) {
    return DrawImage(image, REAL(x), REAL(y), REAL(srcx), REAL(srcy), REAL(srcwidth), REAL(srcheight), srcUnit);
  }
  // The destination is in world coordinates, whereas the four source values are measured in
  // srcUnit within the picture. The world transform therefore affects where the part lands, not
  // which part is taken.
  Status DrawImage(Image* image, const RectF& destRect, REAL srcx, REAL srcy, REAL srcwidth, REAL srcheight,
                   Unit srcUnit, const ImageAttributes* imageAttributes = nullptr, DrawImageAbort callback = nullptr,
                   VOID* callbackData = nullptr);
  Status DrawImage(Image* image, const Rect& destRect, INT srcx, INT srcy, INT srcwidth, INT srcheight, Unit srcUnit,
                   const ImageAttributes* imageAttributes = nullptr, DrawImageAbort callback = nullptr,
                   VOID* callbackData = nullptr) {
    return DrawImage(image, RectF(destRect), REAL(srcx), REAL(srcy), REAL(srcwidth), REAL(srcheight), srcUnit,
                     imageAttributes, callback, callbackData);
  }
  Status DrawImage(Image* image, const PointF* destPoints, INT count, REAL srcx, REAL srcy, REAL srcwidth,
                   REAL srcheight, Unit srcUnit, const ImageAttributes* imageAttributes = nullptr,
                   DrawImageAbort callback = nullptr, VOID* callbackData = nullptr);
  Status DrawImage(Image* image, const Point* destPoints, INT count, INT srcx, INT srcy, INT srcwidth, INT srcheight,
                   Unit srcUnit, const ImageAttributes* imageAttributes = nullptr, DrawImageAbort callback = nullptr,
                   VOID* callbackData = nullptr);
  // Here the attributes have no default, so a call must pass them explicitly even when it has none
  // to apply.
  Status DrawImage(Image* image, const RectF& destRect, const RectF& sourceRect, Unit srcUnit,
                   const ImageAttributes* imageAttributes);

  // ---- Text ----
  Status DrawString(const WCHAR* string, INT length, const Font* font, const RectF& layoutRect,
                    const StringFormat* format, const Brush* brush);
  Status DrawString(const WCHAR* string, INT length, const Font* font, const PointF& origin, const Brush* brush);
  Status DrawString(const WCHAR* string, INT length, const Font* font, const PointF& origin, const StringFormat* format,
                    const Brush* brush);
  // Results come back through the pointers, and nothing is drawn. The last two default to null, so
  // a caller interested only in the box can leave them out.
  Status MeasureString(const WCHAR* string, INT length, const Font* font, const RectF& layoutRect,
                       const StringFormat* format, RectF* boundingBox, INT* codepointsFitted = nullptr,
                       INT* linesFilled = nullptr) const;
  Status MeasureString(const WCHAR* string, INT length, const Font* font, const SizeF& layoutRectSize,
                       const StringFormat* format, SizeF* size, INT* codepointsFitted = nullptr,
                       INT* linesFilled = nullptr) const;
  Status MeasureString(const WCHAR* string, INT length, const Font* font, const PointF& origin,
                       const StringFormat* format, RectF* boundingBox) const;
  Status MeasureString(const WCHAR* string, INT length, const Font* font, const RectF& layoutRect,
                       RectF* boundingBox) const;
  Status MeasureString(const WCHAR* string, INT length, const Font* font, const PointF& origin,
                       RectF* boundingBox) const;

 private:
  // Everything that Save has to preserve. A new setting placed here travels with each saved copy,
  // while a member added directly to Graphics does not. The initialisers below are what a new
  // Graphics starts with unless its constructor changes them.
  struct State {
    Matrix world;
    Region clip;  // device space; infinite = no clip
    SmoothingMode smoothing = SmoothingModeNone;
    InterpolationMode interpolation = InterpolationModeBilinear;
    // SourceOver blends by alpha: black at alpha 128 over white gives about 255 * (1 - 128 / 255)
    // = 127 in each channel. SourceCopy would overwrite the pixel instead.
    CompositingMode compositing = CompositingModeSourceOver;
    CompositingQuality compositingQuality = CompositingQualityDefault;
    PixelOffsetMode pixelOffset = PixelOffsetModeDefault;
    TextRenderingHint textHint = TextRenderingHintSystemDefault;
    Unit pageUnit = UnitDisplay;
    // Applied after the world transform, so it also scales translations: with a world shift of 10
    // and a page scale of 2, x = 5 lands on device x = (5 + 10) * 2 = 30.
    REAL pageScale = 1.0f;
  };

  // Returns what it stores, so a method can record an error and leave in one statement. A later
  // failure replaces an earlier one that has not been read, and passing Ok would erase it.
  Status Fail(Status s) const { return last_ = s; }
  // World -> device: the world transform followed by the page scale.
  Matrix DeviceMatrix() const;
  // The two vectors run in parallel: types[i] says how points[i] is reached, so both must have the
  // same length.
  Status StrokePath(const Pen* pen, const std::vector<PointF>& points, const std::vector<BYTE>& types,
                    bool closedShape);
  Status FillPathData(const Brush* brush, const std::vector<PointF>& points, const std::vector<BYTE>& types,
                      FillMode mode);
  // An array parameter is really a pointer, so the compiler does not check the 3; callers must
  // supply three points. For the rectangle (10, 20, 100, 50), the top-left, top-right and
  // bottom-left corners are (10, 20), (110, 20) and (10, 70), and the fourth follows as (110, 70).
  Status DrawImageCore(Image* image, const PointF dest[3], const RectF& src, Unit srcUnit,
                       const ImageAttributes* attributes);
  // The 1:1 copy of an opaque picture to whole pixels: rows copied, no resampling. False when the
  // call needs the general path.
  bool TryCopyImage(Image* image, const double device[6], const RectF& src);
  // Sets up drawing into the target for device bounds (x0, y0, x1, y1); false when nothing of
  // them is visible. `extraClip` (device space, may be null) narrows the clip for this call.
  bool OpenCanvas(detail::Canvas& canvas, double x0, double y0, double x1, double y1, bool forShapes,
                  const Region* extraClip = nullptr) const;
  void CloseCanvas(detail::Canvas& canvas) const;
  // Being const, it can change no member but last_, so what it learns about the target is handed
  // back in the canvas rather than remembered here between calls.
  bool ResolveTarget(detail::Canvas& canvas) const;

  // The two constructors take either a picture or a DC, and these members hold the corresponding
  // target. Both start out null.
  Image* image_ = nullptr;
  HDC hdc_ = nullptr;
  State state_;
  // Each copy is stored with its key, so an entry can be found by the value passed to Restore
  // instead of by its position, which may be reused as the vector shrinks and grows.
  std::vector<std::pair<GraphicsState, State>> saved_;
  GraphicsState nextState_ = 1;
  // Mutable so that const methods such as GetTransform and MeasureString can report errors through
  // Fail. Even const calls may therefore write to the object.
  mutable Status last_ = Ok;
};

}  // namespace Gdiplus
