// Gdiplus::GraphicsPath: figures of lines and cubic Béziers, kept as GDI+ keeps them (a point list
// with one type byte per point), so callers that read the points back get GDI+'s layout: an
// ellipse is a start point and four Bézier segments, curves are Bézier control points.
#pragma once

#include <vector>

#include "platform/gdiplus/GdiplusTypes.h"
#include "platform/gdiplus/Matrix.h"

namespace Gdiplus {

class FontFamily;
class Graphics;
class Pen;
class StringFormat;

class GraphicsPath {
 public:
  explicit GraphicsPath(FillMode fillMode = FillModeAlternate);
  GraphicsPath(const PointF* points, const BYTE* types, INT count, FillMode fillMode = FillModeAlternate);
  GraphicsPath(const Point* points, const BYTE* types, INT count, FillMode fillMode = FillModeAlternate);
  GraphicsPath(const GraphicsPath&) = default;
  GraphicsPath& operator=(const GraphicsPath&) = default;
  virtual ~GraphicsPath() = default;

  GraphicsPath* Clone() const { return new GraphicsPath(*this); }
  Status Reset();
  FillMode GetFillMode() const { return fillMode_; }
  Status SetFillMode(FillMode mode);

  Status StartFigure();
  Status CloseFigure();
  Status CloseAllFigures();

  Status AddLine(REAL x1, REAL y1, REAL x2, REAL y2);
  Status AddLine(const PointF& a, const PointF& b) { return AddLine(a.X, a.Y, b.X, b.Y); }
  Status AddLine(INT x1, INT y1, INT x2, INT y2) { return AddLine(REAL(x1), REAL(y1), REAL(x2), REAL(y2)); }
  Status AddLine(const Point& a, const Point& b) { return AddLine(a.X, a.Y, b.X, b.Y); }
  Status AddLines(const PointF* points, INT count);
  Status AddLines(const Point* points, INT count);

  Status AddArc(const RectF& rect, REAL startAngle, REAL sweepAngle);
  Status AddArc(REAL x, REAL y, REAL w, REAL h, REAL startAngle, REAL sweepAngle) {
    return AddArc(RectF(x, y, w, h), startAngle, sweepAngle);
  }
  Status AddArc(const Rect& rect, REAL startAngle, REAL sweepAngle) {
    return AddArc(RectF(rect), startAngle, sweepAngle);
  }
  Status AddArc(INT x, INT y, INT w, INT h, REAL startAngle, REAL sweepAngle) {
    return AddArc(RectF(Rect(x, y, w, h)), startAngle, sweepAngle);
  }

  Status AddBezier(const PointF& p1, const PointF& p2, const PointF& p3, const PointF& p4);
  Status AddBezier(REAL x1, REAL y1, REAL x2, REAL y2, REAL x3, REAL y3, REAL x4, REAL y4) {
    return AddBezier(PointF(x1, y1), PointF(x2, y2), PointF(x3, y3), PointF(x4, y4));
  }
  Status AddBezier(const Point& p1, const Point& p2, const Point& p3, const Point& p4) {
    return AddBezier(PointF(p1), PointF(p2), PointF(p3), PointF(p4));
  }
  // count = 3k + 1: a start point and k segments of three points.
  Status AddBeziers(const PointF* points, INT count);
  Status AddBeziers(const Point* points, INT count);

  // Cardinal splines through the points (tension 0.5 when not given).
  Status AddCurve(const PointF* points, INT count) { return AddCurve(points, count, 0.5f); }
  Status AddCurve(const PointF* points, INT count, REAL tension);
  Status AddCurve(const Point* points, INT count) { return AddCurve(points, count, 0.5f); }
  Status AddCurve(const Point* points, INT count, REAL tension);
  Status AddClosedCurve(const PointF* points, INT count) { return AddClosedCurve(points, count, 0.5f); }
  Status AddClosedCurve(const PointF* points, INT count, REAL tension);
  Status AddClosedCurve(const Point* points, INT count) { return AddClosedCurve(points, count, 0.5f); }
  Status AddClosedCurve(const Point* points, INT count, REAL tension);

  Status AddRectangle(const RectF& rect);
  Status AddRectangle(const Rect& rect) { return AddRectangle(RectF(rect)); }
  Status AddRectangles(const RectF* rects, INT count);
  Status AddRectangles(const Rect* rects, INT count);
  Status AddEllipse(const RectF& rect);
  Status AddEllipse(REAL x, REAL y, REAL w, REAL h) { return AddEllipse(RectF(x, y, w, h)); }
  Status AddEllipse(const Rect& rect) { return AddEllipse(RectF(rect)); }
  Status AddEllipse(INT x, INT y, INT w, INT h) { return AddEllipse(RectF(Rect(x, y, w, h))); }
  Status AddPie(const RectF& rect, REAL startAngle, REAL sweepAngle);
  Status AddPie(REAL x, REAL y, REAL w, REAL h, REAL startAngle, REAL sweepAngle) {
    return AddPie(RectF(x, y, w, h), startAngle, sweepAngle);
  }
  Status AddPie(const Rect& rect, REAL startAngle, REAL sweepAngle) {
    return AddPie(RectF(rect), startAngle, sweepAngle);
  }
  Status AddPie(INT x, INT y, INT w, INT h, REAL startAngle, REAL sweepAngle) {
    return AddPie(RectF(Rect(x, y, w, h)), startAngle, sweepAngle);
  }
  Status AddPolygon(const PointF* points, INT count);
  Status AddPolygon(const Point* points, INT count);
  Status AddPath(const GraphicsPath* path, BOOL connect);

  // The outlines of the text's glyphs, laid out as Graphics::DrawString lays them out; emSize is
  // the em height in the path's units.
  Status AddString(const WCHAR* string, INT length, const FontFamily* family, INT style, REAL emSize,
                   const PointF& origin, const StringFormat* format);
  Status AddString(const WCHAR* string, INT length, const FontFamily* family, INT style, REAL emSize,
                   const RectF& layoutRect, const StringFormat* format);
  Status AddString(const WCHAR* string, INT length, const FontFamily* family, INT style, REAL emSize,
                   const Point& origin, const StringFormat* format) {
    return AddString(string, length, family, style, emSize, PointF(origin), format);
  }
  Status AddString(const WCHAR* string, INT length, const FontFamily* family, INT style, REAL emSize,
                   const Rect& layoutRect, const StringFormat* format) {
    return AddString(string, length, family, style, emSize, RectF(layoutRect), format);
  }

  Status Transform(const Matrix* matrix);
  // Replaces every curve by line segments no further than `flatness` from it.
  Status Flatten(const Matrix* matrix = nullptr, REAL flatness = 0.25f);
  Status GetBounds(RectF* bounds, const Matrix* matrix = nullptr, const Pen* pen = nullptr) const;
  Status GetBounds(Rect* bounds, const Matrix* matrix = nullptr, const Pen* pen = nullptr) const;
  INT GetPointCount() const { return static_cast<INT>(points_.size()); }
  Status GetPathPoints(PointF* points, INT count) const;
  Status GetPathPoints(Point* points, INT count) const;
  Status GetPathTypes(BYTE* types, INT count) const;
  Status GetLastPoint(PointF* lastPoint) const;
  BOOL IsVisible(REAL x, REAL y, const Graphics* g = nullptr) const;
  BOOL IsVisible(const PointF& p, const Graphics* g = nullptr) const { return IsVisible(p.X, p.Y, g); }
  BOOL IsVisible(INT x, INT y, const Graphics* g = nullptr) const { return IsVisible(REAL(x), REAL(y), g); }
  BOOL IsVisible(const Point& p, const Graphics* g = nullptr) const { return IsVisible(REAL(p.X), REAL(p.Y), g); }
  Status GetLastStatus() const {
    Status s = last_;
    last_ = Ok;
    return s;
  }

  // For the drawing code.
  const std::vector<PointF>& Points() const { return points_; }
  const std::vector<BYTE>& Types() const { return types_; }

 private:
  Status Fail(Status s) const { return last_ = s; }
  // Appends a point that continues the current figure (a line from its last point when the
  // figure is open), or starts a new figure.
  void AddFirstPoint(const PointF& p);
  void AppendArcBeziers(const RectF& rect, double startAngle, double sweepAngle);
  void AppendCurveBeziers(const std::vector<PointF>& pts, double tension, bool closed);
  // Appends the outlines of a laid-out text (a cairo context and a Pango layout).
  void AppendGlyphs(void* context, void* layout, double x, double y);

  std::vector<PointF> points_;
  std::vector<BYTE> types_;
  FillMode fillMode_;
  bool newFigure_ = true;
  mutable Status last_ = Ok;
};

namespace detail {
// A flattened figure: a polyline, closed or open.
struct Polyline {
  std::vector<PointF> points;
  bool closed = false;
};
// The path's figures as polylines after the optional transform.
std::vector<Polyline> FlattenFigures(const std::vector<PointF>& points, const std::vector<BYTE>& types,
                                     const Matrix* matrix, double flatness);
// Point-in-polygons test with the fill rule (every figure taken as closed).
bool PolylinesContain(const std::vector<Polyline>& figures, double x, double y, FillMode mode);
}  // namespace detail

}  // namespace Gdiplus
