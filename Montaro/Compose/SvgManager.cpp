/*
 * Turns compact path text into GDI+ outlines, fills and point lists. A shape is cut into subpaths;
 * for each one the bounds are measured from the raw text, the text is parsed into figures in its
 * own coordinates, and the figures are then mapped into the target and drawn. The outline, the
 * fill and the returned points come from the same mapped figures, so they agree. Lines of an SVG
 * file are reduced to their path data and then take the same route, while anchored outlines skip
 * the bounds and map from a source rectangle given by the caller.
 */
#include "Montaro/Compose/SvgManager.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "Montaro/Compose/ComposeNumbers.h"
#include "ReUse/FileManager.h"
#include "ReUse/GdiplusDrawing.h"
#include "ReUse/StringManager.h"

using compose::ReadFloat;
using compose::ToFloat;
using compose::TruncToInt;
using Gdiplus::PointF;
using Gdiplus::RectF;

namespace {

// The cast matters: isalpha and isupper are undefined for negative values, which a plain char can
// hold for bytes above 127.
bool IsLetter(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; }
bool IsUpper(char c) { return std::isupper(static_cast<unsigned char>(c)) != 0; }
bool Finite(const PointF& p) { return std::isfinite(p.X) && std::isfinite(p.Y); }

// What one command piece adds to the figure.
enum class FigureKind { Beziers, Curve, Ellipse, Polygon, Line };

// Ellipses and H and V lines are cut to exactly two points. The drawing code reads points 0 and 1
// without checking, so a figure must hold at least the start point and one pair.
struct Figure {
  FigureKind kind;
  std::vector<PointF> points;  // the start point first, then the piece's pairs
};

// One subpath read from its text, in the text's own coordinates.
struct Subpath {
  PointF move;
  std::vector<Figure> figures;
  bool closed = false;
  PointF closeFrom;  // the last point of the final piece, when closed
};

// The numbers of a piece read in pairs by the foundation's point-list reader; false when one of
// them is not a finite number.
bool ReadPairs(const CString& text, std::vector<PointF>* pairs) {
  PointF* read = nullptr;
  int count = 0;
  CGdiplusDrawing::ParsePointList(text, " ", 0, 0, 0, &read, &count);
  // The reader returns an array that has to be freed with delete[]. A text without numbers yields
  // true and an empty list, so callers test for emptiness themselves.
  std::unique_ptr<PointF[]> owned(read);
  pairs->assign(read, read + std::max(count, 0));
  return std::all_of(pairs->begin(), pairs->end(), Finite);
}

// Reads a subpath; false when it has no leading move or holds a number that is not finite.
// Command pieces without the pairs their figure needs add no figure.
bool ParseSubpath(CString text, Subpath* out) {
  // Example: "M10 20;l5 0 0 5z" sets move to (10, 20), turns the relative pairs into (15, 20) and
  // (10, 25), stores a polygon of three points and marks the subpath closed from (10, 25).
  CStringArray raw;
  CStringManager::SplitString(text, ";", &raw, 0, "");
  std::vector<CString> pieces;
  for (INT_PTR i = 0; i < raw.GetSize(); ++i) {
    CString piece = raw[i];
    piece.Trim();
    if (!piece.IsEmpty()) pieces.push_back(piece);
  }
  if (pieces.empty() || (pieces[0][0] != 'M' && pieces[0][0] != 'm')) return false;

  std::vector<PointF> pairs;
  // Only the first pair of the move piece counts; further pairs in it are ignored.
  if (!ReadPairs(pieces[0].Mid(1), &pairs) || pairs.empty()) return false;
  out->move = pairs[0];
  PointF end = out->move;
  bool upper = IsUpper(pieces[0][0]);

  for (size_t i = 1; i < pieces.size(); ++i) {
    CString piece = pieces[i];
    const bool last = i + 1 == pieces.size();
    int kind = 0;
    // Has to run before the letter is cut off below. When nothing is found, kind is set to 0, so a
    // piece of bare numbers is read as Béziers.
    if (CSvgManager::FindCommandLetter(piece, 0, &kind) < 0) kind = 0;
    if (IsLetter(piece[0])) {
      upper = IsUpper(piece[0]);
      piece = piece.Mid(1);
    }
    // The closing letter is noted first and then removed, so that it does not reach the number
    // reader as part of the last pair.
    const bool closes = last && (piece.Find('z') >= 0 || piece.Find('Z') >= 0);
    piece.Remove('z');
    piece.Remove('Z');
    if (!ReadPairs(piece, &pairs)) return false;
    if (pairs.empty()) continue;  // nothing to draw, nothing to close

    const PointF start = end;
    if (!upper) {
      // Every pair is offset from the start of the piece, not from the pair before it: from (10,
      // 20), "l5 0 0 5" gives (15, 20) and (10, 25), not (15, 25).
      for (PointF& p : pairs) p = PointF(p.X + start.X, p.Y + start.Y);
    }
    // These two corrections must come after the relative offset, which would shift the coordinate
    // again, and before the pairs are copied into the figure. They also feed end, so the next
    // piece starts on the line.
    if (kind == 5) pairs.back().Y = start.Y;  // H: the last pair keeps the previous end's y
    if (kind == 4) pairs.back().X = start.X;  // V: the last pair keeps the previous end's x
    Figure figure{FigureKind::Line, {start}};
    figure.points.insert(figure.points.end(), pairs.begin(), pairs.end());
    bool draws = true;
    switch (kind) {
      case 0:  // C: whole Bézier segments only
        figure.kind = FigureKind::Beziers;
        // GDI+ needs 3n + 1 points for n joined Béziers, and the start point supplies the extra
        // one. Four pairs, for example, add no figure.
        draws = pairs.size() % 3 == 0;
        break;
      case 1: figure.kind = FigureKind::Curve; break;
      case 2:
        figure.kind = FigureKind::Ellipse;
        // Start and first pair are opposite corners of the ellipse's box, in any order. Further
        // pairs are not drawn, yet the last one still becomes the end point.
        figure.points.resize(2);
        break;
      case 3:
        // Together with the start point, two pairs make a triangle, the smallest polygon; a single
        // pair stays a line.
        if (pairs.size() >= 2) {
          figure.kind = FigureKind::Polygon;
        } else {
          figure.kind = FigureKind::Line;
        }
        break;
      default:  // H and V
        figure.kind = FigureKind::Line;
        figure.points.resize(2);
        break;
    }
    if (draws) out->figures.push_back(std::move(figure));
    // The end point advances even when the piece added no figure, so the pieces after it keep
    // their place.
    end = pairs.back();
    if (closes) {
      out->closed = true;
      out->closeFrom = end;
    }
  }
  return true;
}

// Outlines (with a pen) and collects (into a path) the figures of a subpath, each point mapped
// first. False, with nothing drawn, when a mapped point is not finite.
bool DrawSubpath(const Subpath& subpath, const std::function<PointF(PointF)>& map, Gdiplus::Graphics* g,
                 const Gdiplus::Pen* pen, Gdiplus::GraphicsPath* path) {
  // Works on a copy and maps every point before the first drawing call. That is what keeps both g
  // and path untouched when a point turns out not to be finite.
  std::vector<Figure> figures = subpath.figures;
  for (Figure& figure : figures) {
    for (PointF& p : figure.points) {
      p = map(p);
      if (!Finite(p)) return false;
    }
  }
  // closeFrom is still (0, 0) for an open subpath, so its mapped value is checked only when the
  // subpath is closed.
  const PointF closeFrom = map(subpath.closeFrom), move = map(subpath.move);
  if (subpath.closed && (!Finite(closeFrom) || !Finite(move))) return false;

  for (const Figure& figure : figures) {
    const PointF* pts = figure.points.data();
    const INT n = static_cast<INT>(figure.points.size());
    switch (figure.kind) {
      case FigureKind::Beziers:
        if (pen) g->DrawBeziers(pen, pts, n);
        if (path) path->AddBeziers(pts, n);
        break;
      case FigureKind::Curve:
        if (pen) g->DrawCurve(pen, pts, n);
        if (path) path->AddCurve(pts, n);
        break;
      case FigureKind::Ellipse: {
        // The corners can come in any order, so the box is normalised: (30, 10) and (10, 40) give
        // x 10, y 10, width 20, height 30.
        const RectF box(std::min(pts[0].X, pts[1].X), std::min(pts[0].Y, pts[1].Y), std::fabs(pts[1].X - pts[0].X),
                        std::fabs(pts[1].Y - pts[0].Y));
        if (pen) g->DrawEllipse(pen, box);
        if (path) path->AddEllipse(box);
        break;
      }
      case FigureKind::Polygon:
        if (pen) g->DrawPolygon(pen, pts, n);
        if (path) path->AddPolygon(pts, n);
        break;
      case FigureKind::Line:
        if (pen) g->DrawLine(pen, pts[0], pts[1]);
        if (path) path->AddLine(pts[0], pts[1]);
        break;
    }
  }
  // The closing edge is an ordinary line added after all figures, not a CloseFigure, so the path
  // gains the move point as its end.
  if (subpath.closed) {
    if (pen) g->DrawLine(pen, closeFrom, move);
    if (path) path->AddLine(closeFrom, move);
  }
  return true;
}

BYTE StyleAlpha(const ShapeStyle& style) {
  // Transparency 0 gives 255, 50 gives 127 and 100 gives 0. The clamp catches values outside 0 to
  // 100: -20 would give 306, which does not fit the byte.
  return static_cast<BYTE>(std::clamp((100 - style.transparency) * 255 / 100, 0, 255));
}

Gdiplus::Color WithAlpha(COLORREF colour, BYTE alpha) {
  return Gdiplus::Color(alpha, GetRValue(colour), GetGValue(colour), GetBValue(colour));
}

}  // namespace

void CSvgManager::DrawShapePaths(CDC* dc, RectF* target, RectF* bounds, int reserved, CString pathText,
                                 ShapeStyle* style, CArray<CPoint>* points, Gdiplus::Image* image) {
  CStringArray pieces;
  CStringManager::SplitString(pathText, "; M", &pieces, 0, "");
  for (INT_PTR i = 0; i < pieces.GetSize(); ++i) {
    CString piece = pieces[i];
    // The separator swallows the M of each later subpath, so it is put back: "M0 0; L10 0; M20 0;
    // L30 0" splits into "M0 0; L10 0" and "20 0; L30 0". Without it ParseSubpath would reject the
    // second piece.
    if (piece.Find('M') < 0 && piece.Find('m') < 0) piece = "M" + piece;
    CArray<CPoint> own;
    RenderPathDataTo(dc, target, bounds, reserved, piece, style, &own, image);
    if (points) points->Append(own);
  }
}

void CSvgManager::RenderPathDataTo(CDC* dc, RectF* target, RectF* bounds, int reserved, CString pathText,
                                   ShapeStyle* style, CArray<CPoint>* points, Gdiplus::Image* image) {
  std::unique_ptr<Gdiplus::Graphics> g;
  // The image wins when both are given. With neither, the function returns before *bounds is
  // written.
  if (image) {
    g = std::make_unique<Gdiplus::Graphics>(image);
  } else if (dc && dc->GetSafeHdc()) {
    g = std::make_unique<Gdiplus::Graphics>(dc->GetSafeHdc());
  } else {
    return;
  }
  RenderPathData(g.get(), target, bounds, reserved, pathText, style, points);
}

void CSvgManager::RenderPathData(Gdiplus::Graphics* g, RectF* target, RectF* bounds, int /*reserved*/, CString pathText,
                                 ShapeStyle* style, CArray<CPoint>* points) {
  pathText.Trim();
  if (!g || !target || pathText.IsEmpty()) return;
  ShapeStyle plain;
  if (!style) style = &plain;
  if (style->penWidth < 1) style->penWidth = 1;

  PointF origin(0, 0);
  RectF box;
  ComputePathBounds(&origin, &box, pathText);
  // Written before the text is parsed, so the caller gets the bounds even when nothing is drawn
  // afterwards.
  if (bounds) *bounds = box;
  Subpath subpath;
  // A zero width or height would make the mapping below divide by zero. "M0 0;H50" has height 0
  // and draws nothing, while the same line at y = 20 is drawn, because the bounds reach back to
  // the origin.
  if (box.Width <= 0 || box.Height <= 0 || !ParseSubpath(pathText, &subpath)) return;

  const RectF fit = *target;
  auto map = [&](PointF p) {
    // x and y scale independently, so the shape is stretched to fill the target. With box (0, 0,
    // 50, 20) and target (100, 100, 100, 100), the point (25, 10) lands on (150, 150).
    return PointF(fit.X + (p.X - box.X) * fit.Width / box.Width, fit.Y + (p.Y - box.Y) * fit.Height / box.Height);
  };

  Gdiplus::Matrix previous;
  // SetTransform replaces the current transform instead of adding to it, so the caller's one is
  // saved here and put back after the fill.
  g->GetTransform(&previous);
  const Gdiplus::SmoothingMode previousSmoothing = g->GetSmoothingMode();
  if (style->rotation > 0) {
    Gdiplus::Matrix turn;
    turn.RotateAt(static_cast<Gdiplus::REAL>(style->rotation), PointF(fit.X + fit.Width / 2, fit.Y + fit.Height / 2));
    g->SetTransform(&turn);
  }
  g->SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);

  const BYTE alpha = StyleAlpha(*style);
  Gdiplus::Pen pen(WithAlpha(style->outlineColour, alpha), static_cast<Gdiplus::REAL>(style->penWidth));
  pen.SetDashStyle(Gdiplus::DashStyleSolid);
  Gdiplus::GraphicsPath path(Gdiplus::FillModeAlternate);
  // The path is collected even when the outline is off, since the fill and the returned points are
  // taken from it.
  const bool drawn = DrawSubpath(subpath, map, g, style->outlineOff == 0 ? &pen : nullptr, &path);

  // The fill is painted after the outline and therefore lies over the inner half of the pen's
  // stroke.
  if (drawn && style->fillOff == 0) {
    if (style->gradientOn > 0) {
      if (style->gradientMode == 0 || style->gradientMode == 1) {
        const int left = TruncToInt(fit.X), top = TruncToInt(fit.Y);
        // The far edges are truncated from the sum, not from the size: x 10.6 and width 5.6 give
        // 10 to 16, a width of 6, where truncating the width alone would give 5.
        const int right = TruncToInt(static_cast<double>(fit.X) + fit.Width),
                  bottom = TruncToInt(static_cast<double>(fit.Y) + fit.Height);
        Gdiplus::LinearGradientBrush brush(
            Gdiplus::Rect(left, top, right - left, bottom - top), WithAlpha(style->fillColour, alpha),
            WithAlpha(style->fillColour2, alpha),
            style->gradientMode == 0 ? Gdiplus::LinearGradientModeHorizontal : Gdiplus::LinearGradientModeVertical);
        g->FillPath(&brush, &path);
      }
    } else {
      Gdiplus::SolidBrush brush(WithAlpha(style->fillColour, alpha));
      g->FillPath(&brush, &path);
    }
  }

  g->SetSmoothingMode(previousSmoothing);
  if (style->rotation > 0) g->SetTransform(&previous);

  // The rotation lives in the Graphics and not in the path, so these points are in target
  // coordinates before turning. They are appended as whole numbers, and entries already in the
  // list stay.
  if (drawn && points) {
    const INT count = path.GetPointCount();
    std::vector<Gdiplus::Point> pathPoints(static_cast<size_t>(count));
    if (count > 0 && path.GetPathPoints(pathPoints.data(), count) == Gdiplus::Ok) {
      for (const Gdiplus::Point& p : pathPoints) points->Add(CPoint(p.X, p.Y));
    }
  }
}

void CSvgManager::ComputePathBounds(PointF* origin, RectF* bounds, CString pathText) {
  if (!bounds) return;
  // Piece boundaries do not matter for the bounds, so the whole text becomes one stream of tokens
  // separated by spaces.
  pathText.Replace(';', ' ');
  CStringArray tokens;
  CStringManager::SplitString(pathText, " ", &tokens, 0, "");
  double x = origin ? origin->X : 0, y = origin ? origin->Y : 0;
  // Starting all four at 0 is what brings in the origin: "M10 20;L30 40" gives (0, 0, 30, 40), not
  // (10, 20, 20, 20).
  double minX = 0, maxX = 0, minY = 0, maxY = 0;
  char command = 'M';
  // After an M the next two numbers are x and then y whatever nextIsX says, and the alternation
  // then restarts at x. Numbers of H and V go to one axis and leave nextIsX as it was.
  enum { kFree, kMoveX, kMoveY } move = kFree;
  bool nextIsX = true;
  for (INT_PTR i = 0; i < tokens.GetSize(); ++i) {
    CString token = tokens[i];
    token.Trim();
    if (token.IsEmpty()) continue;
    if (IsLetter(token[0])) {
      command = token[0];
      token = token.Mid(1);
      if (command == 'M' || command == 'm') move = kMoveX;
      if (token.IsEmpty()) continue;  // a space after the letter: the numbers follow
    }
    const double value = ReadFloat(token);
    const bool relative = !IsUpper(command);
    bool isX;
    if (move == kMoveX) {
      isX = true;
      move = kMoveY;
    } else if (move == kMoveY) {
      isX = false;
      move = kFree;
      nextIsX = true;
    } else if (command == 'H' || command == 'h') {
      isX = true;
    } else if (command == 'V' || command == 'v') {
      isX = false;
    } else {
      isX = nextIsX;
      nextIsX = !nextIsX;
    }
    if (isX) {
      x = relative ? x + value : value;
      minX = std::min(minX, x);
      maxX = std::max(maxX, x);
    } else {
      y = relative ? y + value : value;
      minY = std::min(minY, y);
      maxY = std::max(maxY, y);
    }
  }
  *bounds = RectF(ToFloat(minX), ToFloat(minY), ToFloat(maxX - minX), ToFloat(maxY - minY));
}

void CSvgManager::MapPointToRect(PointF* p, RectF* target, RectF* source) {
  // An empty source would divide by zero; the point is then left as it is.
  if (!p || !target || !source || source->Width == 0 || source->Height == 0) return;
  *p = PointF((p->X - source->X) * target->Width / source->Width, (p->Y - source->Y) * target->Height / source->Height);
}

int CSvgManager::FindCommandLetter(CString piece, int start, int* kind) {
  static const struct {
    char letter;
    int kind;
  } kLetters[] = {{'C', 0}, {'c', 0}, {'S', 1}, {'s', 1}, {'a', 2}, {'A', 2},
                  {'L', 3}, {'l', 3}, {'H', 5}, {'h', 5}, {'V', 4}, {'v', 4}};
  // The table's order decides, not the position in the text: a piece holding both an l and a later
  // C is reported as C. kind is not written when nothing matches.
  for (const auto& entry : kLetters) {
    int at = piece.Find(entry.letter, std::max(start, 0));
    if (at >= 0) {
      if (kind) *kind = entry.kind;
      return at;
    }
  }
  return -1;
}

void CSvgManager::ReadSvgFile(CString path, CStringArray* lines) {
  SplitSvgLines(CFileManager::ReadTextFile(path), lines);
}

void CSvgManager::SplitSvgLines(CString text, CStringArray* lines) {
  if (!lines) return;
  // Anything ahead of the svg element, such as an XML declaration, is dropped; a text without the
  // element adds no lines.
  int at = text.Find("<svg");
  if (at < 0) return;
  CStringArray raw;
  CStringManager::SplitString(text.Mid(at), "\n", &raw, 0, "");
  for (INT_PTR i = 0; i < raw.GetSize(); ++i) {
    CString line = raw[i];
    // Trimming also removes the carriage return left over from Windows line ends, so the
    // comparisons below still match.
    line.Trim();
    if (line.IsEmpty() || line == "</svg>" || line == "</g>") continue;
    lines->Add(line);
  }
}

void CSvgManager::RenderSvgLines(CDC* dc, RectF* target, RectF* bounds, int reserved, CStringArray* lines) {
  if (!lines) return;
  for (INT_PTR i = 0; i < lines->GetSize(); ++i) {
    // A new style for each line, because drawing can raise the pen width in the style it is given.
    ShapeStyle style;
    CArray<CPoint> points;
    RenderSvgLine(dc, target, bounds, reserved, lines->GetAt(i), &style, &points);
  }
}

void CSvgManager::RenderSvgLine(CDC* dc, RectF* target, RectF* bounds, int reserved, CString line, ShapeStyle* style,
                                CArray<CPoint>* points) {
  if (line.Find("<svg") >= 0 || line.Find("<g") >= 0 || line.Find("<rect") >= 0 || line.Find("<image") >= 0) return;
  // At least one character, the opening bracket, must stand before "path ". The element name, d
  // and "/>" all have to be on this one line for it to draw.
  if (line.Find("path ") < 1) return;
  int open = line.Find("d=\"");
  int close = line.Find("/>");
  if (open < 0 || close < 0) return;
  open += 3;
  // For <path d="M0 0"/> the data starts at 9 and "/>" is at 14, so the length is 14 - 1 - 9 = 4.
  // This relies on d being the last attribute, with its closing quotation mark directly before
  // "/>".
  const int length = close - 1 - open;  // the data ends before the quotation mark ahead of "/>"
  if (length <= 0) return;
  RenderPathDataTo(dc, target, bounds, reserved, line.Mid(open, length), style, points, nullptr);
}

void CSvgManager::MapPointAnchored(PointF* p, RectF* target, RectF* source, uint32_t* flags) {
  if (!p || !target || !source || source->Width == 0 || source->Height == 0) return;
  uint32_t anchors = flags ? *flags : 0;
  // Each axis is decided separately, so flags that name only a horizontal edge still get a
  // vertical one chosen here.
  if (!(anchors & (kAnchorLeft | kAnchorRight))) anchors |= target->X >= source->X ? kAnchorLeft : kAnchorRight;
  if (!(anchors & (kAnchorTop | kAnchorBottom))) anchors |= target->Y >= source->Y ? kAnchorTop : kAnchorBottom;
  const double sx = static_cast<double>(target->Width) / source->Width,
               sy = static_cast<double>(target->Height) / source->Height;
  // Left wins if both left and right are set. As the scale is the ratio of the full widths, both
  // sides agree apart from rounding: with source 0 to 100 and target -50 to 150, x = 90 gives -50
  // + 180 = 130 and 150 - 20 = 130.
  const double x = (anchors & kAnchorLeft) ? target->X + (p->X - source->X) * sx
                                           : (static_cast<double>(target->X) + target->Width) -
                                                 ((static_cast<double>(source->X) + source->Width) - p->X) * sx;
  const double y = (anchors & kAnchorTop) ? target->Y + (p->Y - source->Y) * sy
                                          : (static_cast<double>(target->Y) + target->Height) -
                                                ((static_cast<double>(source->Y) + source->Height) - p->Y) * sy;
  *p = PointF(ToFloat(x), ToFloat(y));
  if (flags) *flags = anchors;
}

void CSvgManager::DrawPathOutline(Gdiplus::Graphics* g, const Gdiplus::Pen* pen, int /*reserved*/, RectF* target,
                                  RectF* source, uint32_t* flags, CString pathText) {
  pathText.Trim();
  if (!g || !pen || !target || !source || pathText.IsEmpty()) return;
  Subpath subpath;
  if (!ParseSubpath(pathText, &subpath)) return;
  auto map = [&](PointF p) {
    // The first mapped point fills in missing anchors in *flags; the later points, and the caller
    // afterwards, then use that same choice.
    MapPointAnchored(&p, target, source, flags);
    return p;
  };
  DrawSubpath(subpath, map, g, pen, nullptr);
}
