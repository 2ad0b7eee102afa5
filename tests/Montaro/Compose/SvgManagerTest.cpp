// Callout path shapes: the command letters, bounds, every command relative and absolute, fitting,
// styles, malformed paths, and shapes drawn into small bitmaps.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "GdiTestSupport.h"
#include "Montaro/Compose/QorCalloutDrawing.h"
#include "Montaro/Compose/QorImageProcess.h"
#include "Montaro/Compose/SvgManager.h"
#include "ReUse/EncryptAppDataManager.h"
#include "ReUse/FileDataManager.h"
#include "TempFolder.h"

using Gdiplus::Bitmap;
using Gdiplus::Color;
using Gdiplus::Graphics;
using Gdiplus::PixelFormat32bppARGB;
using Gdiplus::PointF;
using Gdiplus::RectF;

namespace {

constexpr Gdiplus::ARGB kWhite = 0xFFFFFFFF, kBlack = 0xFF000000;

std::unique_ptr<Bitmap> Blank(INT w, INT h, Gdiplus::ARGB colour = kWhite) {
  auto b = std::make_unique<Bitmap>(w, h, PixelFormat32bppARGB);
  Graphics g(b.get());
  g.Clear(Color(colour));
  return b;
}

Gdiplus::ARGB Px(Bitmap& b, INT x, INT y) {
  Color c;
  b.GetPixel(x, y, &c);
  return c.GetValue();
}

// A style that fills black and draws no outline, so the filled area can be read exactly.
ShapeStyle FillOnly(COLORREF fill = RGB(0, 0, 0)) {
  ShapeStyle s;
  s.outlineOff = 1;
  s.fillColour = fill;
  return s;
}

std::vector<POINT> Points(const CArray<CPoint>& points) {
  std::vector<POINT> out;
  for (INT_PTR i = 0; i < points.GetSize(); ++i) out.push_back(points[i]);
  return out;
}

// Looks for an exact match anywhere, so neither the order nor repeated points matter.
bool Has(const std::vector<POINT>& points, LONG x, LONG y) {
  for (const POINT& p : points)
    if (p.x == x && p.y == y) return true;
  return false;
}

// Draws one subpath into a w x h bitmap with the style and returns the path's points.
std::vector<POINT> Render(Bitmap* canvas, RectF target, const char* path, ShapeStyle style, RectF* bounds = nullptr) {
  // The style comes in by value, so changes that RenderPathData makes to it stay in the copy. A
  // test that wants to see them has to call RenderPathData itself.
  Graphics g(canvas);
  RectF own;
  CArray<CPoint> points;
  CSvgManager::RenderPathData(&g, &target, bounds ? bounds : &own, 0, path, &style, &points);
  return Points(points);
}

}  // namespace

// The letters are tried in the order C, S, A, L, V, H, in either case, and the first letter of
// that order found from start on wins, even when another stands further left. The index in this
// order is the kind, so L is 3. M and Z are not among them.
TEST(SvgCommands, FindCommandLetterSearchesTheLettersInItsOwnOrder) {
  struct Case {
    const char* piece;
    int start, position, kind;
  } cases[] = {
      {"L10 20", 0, 0, 3}, {"c1 2 3 4 5 6", 0, 0, 0}, {"S1 2", 0, 0, 1},    {"a5 5", 0, 0, 2}, {"A5 5", 0, 0, 2},
      {"h5", 0, 0, 5},     {"V5", 0, 0, 4},           {"10 20", 0, -1, -7}, {"hL", 0, 1, 3},  // L comes before h
      {"L1 L2", 1, 3, 3},  {"M10 20", 0, -1, -7},     {"Z", 0, -1, -7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.piece);
    // -7 is no kind, so it shows that a failed search leaves the caller's value alone.
    int kind = -7;
    EXPECT_EQ(CSvgManager::FindCommandLetter(c.piece, c.start, &kind), c.position);
    EXPECT_EQ(kind, c.kind);
  }
}

// The box runs from the smallest to the largest coordinate, with (0, 0) counted in: "M-10 -20;L30
// 40" spans x -10 to 30 and y -20 to 40, so it is 40 x 60. Control points of a curve count like
// other points: the Bézier case is 100 high although the curve itself rises only to 75.
TEST(SvgBounds, CoordinatesOfEveryCommandWithTheOriginIncluded) {
  struct Case {
    const char* path;
    RectF bounds;
  } cases[] = {
      {"M0 0;L100 0 100 100 0 100", RectF(0, 0, 100, 100)},
      {"M10 20;L50 60", RectF(0, 0, 50, 60)},  // the origin is always inside
      {"M-10 -20;L30 40", RectF(-10, -20, 40, 60)},
      {"M0 0;H50;V70", RectF(0, 0, 50, 70)},     // H gives x only, V y only
      {"m10 10;l5 5", RectF(0, 0, 15, 15)},      // lower case adds to the current point
      {"M0 0; L 50 100", RectF(0, 0, 50, 100)},  // a space after the letter
      {"M0 0;C0 100 100 100 100 0", RectF(0, 0, 100, 100)},
      {"M0 0;L50 60Z", RectF(0, 0, 50, 60)},
      {"", RectF(0, 0, 0, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    PointF origin(0, 0);
    // Starts at -1 so that the empty path has to write its zeros.
    RectF b(-1, -1, -1, -1);
    CSvgManager::ComputePathBounds(&origin, &b, c.path);
    EXPECT_FLOAT_EQ(b.X, c.bounds.X);
    EXPECT_FLOAT_EQ(b.Y, c.bounds.Y);
    EXPECT_FLOAT_EQ(b.Width, c.bounds.Width);
    EXPECT_FLOAT_EQ(b.Height, c.bounds.Height);
  }
}

// The source corner is subtracted and the rest scaled: x = (60 - 10) * 200 / 100 = 100 and y = (30
// - 10) * 100 / 100 = 20. The target's corner (5, 5) is not added, so callers have to do that. The
// point is changed in place.
TEST(SvgBounds, MapPointToRectScalesFromTheSourceCorner) {
  PointF p(60, 30);
  RectF target(5, 5, 200, 100), source(10, 10, 100, 100);
  CSvgManager::MapPointToRect(&p, &target, &source);
  EXPECT_FLOAT_EQ(p.X, 100);  // relative to the target's corner
  EXPECT_FLOAT_EQ(p.Y, 20);
  RectF empty(0, 0, 0, 10);
  CSvgManager::MapPointToRect(&p, &target, &empty);  // no division by zero
  EXPECT_FLOAT_EQ(p.X, 100);
}

// Lower-case pairs are offsets from the point where their piece starts, not from the pair before:
// "l100 0 100 100" ends at (100, 100), not at (200, 100). In "L50 0;l50 100" the second piece
// starts at (50, 0) and ends at (100, 100).
TEST(SvgCommands, EveryCommandAbsoluteAndRelativeGivesItsPathPoints) {
  // The target is the path's own bounds, so the points come back as the pieces give them.
  struct Case {
    const char* path;
    std::vector<POINT> expected;  // points that must be among the path's points
    int count;                    // the number of path points; -1 not checked
  } cases[] = {
      {"M0 0;C0 100 100 100 100 0", {{0, 0}, {0, 100}, {100, 100}, {100, 0}}, 4},
      {"m0 0;c0 100 100 100 100 0", {{0, 0}, {0, 100}, {100, 100}, {100, 0}}, 4},  // offsets from the start point
      {"M0 0;C0 50 50 50 50 0 50 50 100 50 100 0", {{0, 0}, {50, 0}, {100, 50}, {100, 0}}, 7},
      {"M0 0;C0 50 50 50 50 0;50 50 100 50 100 0", {{50, 0}, {100, 50}, {100, 0}}, -1},  // no letter: a C, case kept
      {"M0 0;S50 100 100 0", {{0, 0}, {50, 100}, {100, 0}}, 7},
      {"M0 0;s50 100 100 0", {{0, 0}, {50, 100}, {100, 0}}, 7},
      {"M0 0;A100 100", {{100, 50}, {0, 50}}, 13},
      {"M0 0;a100 100", {{100, 50}, {0, 50}}, 13},
      {"M0 0;L100 100", {{0, 0}, {100, 100}}, 2},
      {"M0 0;L100 0 100 100", {{0, 0}, {100, 0}, {100, 100}}, 3},
      {"M0 0;l100 0 100 100", {{0, 0}, {100, 0}, {100, 100}}, 3},
      {"M0 0;L50 0;l50 100", {{50, 0}, {100, 100}}, -1},  // relative to the piece's start point
      {"M0 0;H100;V100", {{0, 0}, {100, 0}, {100, 100}}, -1},
      {"M0 0;h100;v100", {{0, 0}, {100, 0}, {100, 100}}, -1},
      {"M0 0;H100;V0 100", {{100, 0}, {100, 100}}, -1},  // V's y as the second number of a pair
      {"M0 0;L100 0;L100 100Z", {{100, 100}, {0, 0}}, -1},
      {"M 0 0; L 100 0 100 100 0 100", {{0, 0}, {100, 0}, {100, 100}, {0, 100}}, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    PointF origin(0, 0);
    RectF bounds;
    // These bounds begin at (0, 0) for the paths above, so using them as the target gives a scale
    // of 1 and no shift.
    CSvgManager::ComputePathBounds(&origin, &bounds, c.path);
    auto canvas = Blank(220, 220);
    std::vector<POINT> points = Render(canvas.get(), bounds, c.path, FillOnly());
    // The count tells how a command was built. L gives the start and one point per pair, and C the
    // start and three per segment, so two segments make 7. S makes 7 from two pairs, which is a
    // curve through the start and both points, with (50, 100) on it. A makes 13, the four Bézier
    // quarters of a full ellipse. Paths with several pieces after the move are not counted.
    if (c.count >= 0) {
      EXPECT_EQ(static_cast<int>(points.size()), c.count);
    }
    for (const POINT& p : c.expected) EXPECT_TRUE(Has(points, p.x, p.y)) << p.x << "," << p.y;
  }
}

TEST(SvgCommands, ClosingDrawsBackToTheMovePointOnlyAfterAFinalPieceWithNumbers) {
  auto closed = Blank(120, 120);
  ShapeStyle outline;
  // Without a fill, the pixel (60, 60) can be painted only by the closing line, since the two
  // drawn edges run along the top and the right.
  outline.fillOff = 1;
  Render(closed.get(), RectF(10, 10, 100, 100), "M0 0;L100 0;L100 100Z", outline);
  EXPECT_NE(Px(*closed, 60, 60), kWhite);  // the diagonal back to (0, 0)

  auto open = Blank(120, 120);
  std::vector<POINT> points = Render(open.get(), RectF(10, 10, 100, 100), "M0 0;L100 0;L100 100;Z", outline);
  EXPECT_EQ(Px(*open, 60, 60), kWhite);  // a piece with nothing but the letter closes nothing
  EXPECT_FALSE(points.empty());
}

// The 100 x 100 path is fitted into 50 x 50 at (10, 10), so each point is halved and shifted:
// (100, 0) becomes (60, 10). The pixels tested keep a little distance from the edges, where
// rounding could decide.
TEST(SvgShapes, ASquareIsFittedIntoTheTarget) {
  auto canvas = Blank(80, 80);
  std::vector<POINT> points = Render(canvas.get(), RectF(10, 10, 50, 50), "M0 0;L100 0 100 100 0 100", FillOnly());
  ASSERT_EQ(points.size(), 4u);
  const POINT corners[] = {{10, 10}, {60, 10}, {60, 60}, {10, 60}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(points[i].x, corners[i].x);
    EXPECT_EQ(points[i].y, corners[i].y);
  }
  EXPECT_EQ(Px(*canvas, 11, 11), kBlack);
  EXPECT_EQ(Px(*canvas, 58, 58), kBlack);
  EXPECT_EQ(Px(*canvas, 8, 30), kWhite);
  EXPECT_EQ(Px(*canvas, 62, 30), kWhite);
  EXPECT_EQ(Px(*canvas, 30, 62), kWhite);
}

TEST(SvgShapes, OutlineAndFillTakeTheirColoursWithTheTransparency) {
  // Starts fully transparent, so the alpha read back is that of the shape and not of a background.
  auto canvas = Blank(80, 80, 0x00000000);
  ShapeStyle style;
  style.outlineColour = RGB(255, 0, 0);
  style.penWidth = 3;
  style.fillColour = RGB(0, 0, 255);
  style.transparency = 50;
  Render(canvas.get(), RectF(10, 10, 50, 50), "M0 0;L100 0 100 100 0 100", style);
  EXPECT_EQ(Px(*canvas, 35, 35), 0x7F0000FFu);  // fill alpha (100 - 50) * 255 / 100 = 127
  // The pen of width 3 is centred on x = 10 and covers about 8.5 to 11.5, while the fill begins at
  // 10. Pixel 9 therefore shows the outline alone.
  Gdiplus::ARGB edge = Px(*canvas, 9, 35);
  EXPECT_EQ(edge >> 24, 0x7Fu);  // the outline, outside the fill, has the same alpha
  EXPECT_GT((edge >> 16) & 0xFF, 0x80u);
}

TEST(SvgShapes, PenWidthZeroDrawsOnePixelAndIsRaisedInTheCallersStyle) {
  auto canvas = Blank(80, 80);
  ShapeStyle style;
  style.fillOff = 1;
  style.penWidth = 0;
  Graphics g(canvas.get());
  RectF target(10, 10, 50, 50), bounds;
  CArray<CPoint> points;
  // Called directly rather than through Render, because the raised width has to be read from the
  // caller's own style.
  CSvgManager::RenderPathData(&g, &target, &bounds, 0, "M0 0;L100 0 100 100 0 100", &style, &points);
  EXPECT_EQ(style.penWidth, 1);
  EXPECT_NE(Px(*canvas, 35, 10), kWhite);
  EXPECT_EQ(Px(*canvas, 35, 13), kWhite);
  EXPECT_EQ(Px(*canvas, 35, 35), kWhite);
}

// The diagonal runs where x + y = 40, so (5, 30) is inside the triangle and (35, 30) outside.
TEST(SvgShapes, OnlyPositiveRotationsTurnTheShape) {
  const char* triangle = "M0 0;L100 0 0 100";  // the top-left half of the target
  auto plain = Blank(40, 40);
  Render(plain.get(), RectF(0, 0, 40, 40), triangle, FillOnly());
  EXPECT_EQ(Px(*plain, 5, 30), kBlack);
  EXPECT_EQ(Px(*plain, 35, 30), kWhite);

  ShapeStyle negative = FillOnly();
  negative.rotation = -30;
  auto unturned = Blank(40, 40);
  Render(unturned.get(), RectF(0, 0, 40, 40), triangle, negative);
  for (INT y = 0; y < 40; y += 3)
    for (INT x = 0; x < 40; x += 3) ASSERT_EQ(Px(*unturned, x, y), Px(*plain, x, y)) << x << "," << y;

  ShapeStyle quarter = FillOnly();
  // The turn is clockwise around the target's centre (20, 20). Pixel (30, 5) shows what lay at (5,
  // 10), inside the triangle; pixel (5, 30) shows what lay at (30, 35), outside it.
  quarter.rotation = 90;
  auto turned = Blank(40, 40);
  Graphics g(turned.get());
  RectF target(0, 0, 40, 40), bounds;
  CArray<CPoint> points;
  CSvgManager::RenderPathData(&g, &target, &bounds, 0, triangle, &quarter, &points);
  EXPECT_EQ(Px(*turned, 30, 5), kBlack);  // turned clockwise into the top-right half
  EXPECT_EQ(Px(*turned, 5, 30), kWhite);
  // The rotation is set on the caller's Graphics, so it has to be undone, or later drawing with it
  // would be turned as well.
  Gdiplus::Matrix after;
  g.GetTransform(&after);
  EXPECT_TRUE(after.IsIdentity());
}

// Mode 0 runs from left to right and mode 1 from top to bottom, from fillColour to fillColour2.
// The first sample lies 2 of 50 pixels into the target, so it is about 96 percent red, and the
// second lies near the other end.
TEST(SvgShapes, GradientFillsRunAcrossTheTarget) {
  struct Case {
    int mode;
    INT x1, y1, x2, y2;
  } cases[] = {{0, 12, 35, 57, 35}, {1, 35, 12, 35, 57}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    auto canvas = Blank(80, 80);
    ShapeStyle style = FillOnly(RGB(255, 0, 0));
    style.fillColour2 = RGB(0, 0, 255);
    style.gradientOn = 1;
    style.gradientMode = c.mode;
    Render(canvas.get(), RectF(10, 10, 50, 50), "M0 0;L100 0 100 100 0 100", style);
    Gdiplus::ARGB first = Px(*canvas, c.x1, c.y1), second = Px(*canvas, c.x2, c.y2);
    EXPECT_GT((first >> 16) & 0xFF, 0xC0u);
    EXPECT_LT(first & 0xFF, 0x40u);
    EXPECT_GT(second & 0xFF, 0xC0u);
    EXPECT_LT((second >> 16) & 0xFF, 0x40u);
  }
}

// The fill does not fall back to the plain fillColour; the inside keeps the background.
TEST(SvgShapes, AnUnknownGradientModeLeavesTheShapeOutlinedButUnfilled) {
  auto canvas = Blank(80, 80);
  ShapeStyle style;
  style.penWidth = 2;
  style.gradientOn = 1;
  style.gradientMode = 2;
  style.fillColour = RGB(255, 0, 0);
  Render(canvas.get(), RectF(10, 10, 50, 50), "M0 0;L100 0 100 100 0 100", style);
  EXPECT_EQ(Px(*canvas, 35, 35), kWhite);
  EXPECT_NE(Px(*canvas, 35, 10), kWhite);
}

// The path is built and fitted whether or not a pen or brush is used, so a caller can get a
// shape's points without painting.
TEST(SvgShapes, WithOutlineAndFillOffNothingIsDrawnButThePointsComeBack) {
  auto canvas = Blank(80, 80);
  ShapeStyle style;
  style.outlineOff = 1;
  style.fillOff = 1;
  std::vector<POINT> points = Render(canvas.get(), RectF(10, 10, 50, 50), "M0 0;L100 0 100 100 0 100", style);
  EXPECT_EQ(points.size(), 4u);
  for (INT y = 0; y < 80; y += 2)
    for (INT x = 0; x < 80; x += 2) ASSERT_EQ(Px(*canvas, x, y), kWhite);
}

// A new M starts a new subpath, and each one is scaled by its own bounds. The first shrinks from
// 100 to 50, the second keeps its size and is only shifted, so their proportions to each other are
// not kept. The points of both end up in the same array, while bounds is overwritten by each.
TEST(SvgShapes, SeveralSubpathsAreEachFittedToTheWholeTarget) {
  auto canvas = Blank(80, 80);
  ShapeStyle style = FillOnly();
  RectF target(10, 10, 50, 50), bounds;
  CArray<CPoint> points;
  CSvgManager::DrawShapePaths(nullptr, &target, &bounds, 0, "M0 0;L100 0;L100 100; M0 50;L50 0", &style, &points,
                              canvas.get());
  std::vector<POINT> all = Points(points);
  EXPECT_TRUE(Has(all, 10, 10));
  EXPECT_TRUE(Has(all, 60, 60));  // the first subpath's (100, 100)
  EXPECT_TRUE(Has(all, 10, 60));  // the second became M0 50;L50 0, fitted to the whole target
  EXPECT_TRUE(Has(all, 60, 10));
  EXPECT_FLOAT_EQ(bounds.Width, 50);  // the bounds of the last subpath
  EXPECT_FLOAT_EQ(bounds.Height, 50);
}

// COLORREF values are compared here, not ARGB, since the surface is read through its device
// context.
TEST(SvgShapes, DrawsOnADeviceContext) {
  Canvas surface(80, 80);
  CDC dc(surface.dc);
  ShapeStyle style = FillOnly();
  RectF target(10, 10, 50, 50), bounds;
  CArray<CPoint> points;
  CSvgManager::DrawShapePaths(&dc, &target, &bounds, 0, "M0 0;L100 0 100 100 0 100", &style, &points, nullptr);
  EXPECT_EQ(surface.At(35, 35), RGB(0, 0, 0));
  EXPECT_EQ(surface.At(5, 35), RGB(255, 255, 255));
  EXPECT_EQ(points.GetSize(), 4);
  // Neither a device context nor an image: nothing to draw on.
  CArray<CPoint> none;
  CSvgManager::DrawShapePaths(nullptr, &target, &bounds, 0, "M0 0;L100 0 100 100 0 100", &style, &none, nullptr);
  EXPECT_EQ(none.GetSize(), 0);
}

// One unusable number spoils the whole path: in "L1e999 5 10 10" the valid second pair is not
// drawn either. "M0 0;H100" has a height of 0 and so gives no scale to fit with.
TEST(SvgShapes, MalformedPathsDrawNothingAndReturnNoPoints) {
  // The 5000 empty pieces must be skipped without using up any limit. Five numbers follow the L,
  // and the four points expected are the start and three more, so the last number makes a point
  // without its partner.
  const std::string hugePiece = "M0 0;" + std::string(5000, ';') + "L100 0 100 100 0";
  const char* paths[] = {
      "",
      "   ",
      ";;;",
      "L10 10 20 20",  // no move first
      "M",
      "Mx y",
      "M0 0",
      "M0 0;H100",  // no width or height to fit
      "M0 0;L1e999 5 10 10",
      "M0 0;Lnan 5 10 10",
      "M0 0;Linf 5 10 10",
      "M0 0;C10 10 20 20",           // a Bézier without its third pair
      "M0 0;C10 10 20 20 30 30 40",  // and with pairs that are no whole segments
  };
  for (const char* path : paths) {
    SCOPED_TRACE(path);
    auto canvas = Blank(40, 40);
    ShapeStyle style;
    // Outline and fill are both on, so either of them would leave a mark on the white canvas.
    style.penWidth = 2;
    std::vector<POINT> points = Render(canvas.get(), RectF(0, 0, 40, 40), path, style);
    EXPECT_TRUE(points.empty());
    for (INT y = 0; y < 40; y += 2)
      for (INT x = 0; x < 40; x += 2) ASSERT_EQ(Px(*canvas, x, y), kWhite) << x << "," << y;
  }
  auto canvas = Blank(40, 40);
  EXPECT_EQ(Render(canvas.get(), RectF(0, 0, 40, 40), hugePiece.c_str(), FillOnly()).size(), 4u);
}

TEST(SvgShapes, RandomPathTextsDrawWithoutHarm) {
  // Texts made of the notation's own characters in random order: whatever they draw stays a
  // drawing or nothing, never a crash, and the bounds stay finite.
  std::mt19937 random(11);
  const char alphabet[] = "MmCcSsAaLlHhVvZz0123456789.-+e ;;,";
  auto canvas = Blank(64, 64);
  for (int i = 0; i < 400; ++i) {
    // Half of the texts get a valid move, because a path without one is dropped early and would
    // not reach the drawing commands.
    std::string text = i % 2 == 0 ? "M0 0;" : "";
    const size_t length = random() % 60;
    for (size_t k = 0; k < length; ++k) text += alphabet[random() % (sizeof alphabet - 1)];
    SCOPED_TRACE(text);
    ShapeStyle style;
    style.fillColour = RGB(0, 0, 255);
    style.rotation = static_cast<int32_t>(random() % 90);
    RectF target(4, 4, 56, 56), bounds;
    CArray<CPoint> points;
    {
      // The block closes this Graphics before DrawShapePaths draws on the same bitmap.
      Graphics g(canvas.get());
      CSvgManager::RenderPathData(&g, &target, &bounds, 0, text.c_str(), &style, &points);
    }
    CSvgManager::DrawShapePaths(nullptr, &target, &bounds, 0, text.c_str(), &style, &points, canvas.get());
    EXPECT_TRUE(std::isfinite(bounds.Width) && std::isfinite(bounds.Height));
  }
}

// A Bézier needs three pairs and "C5 5" has one. The piece adds no point, and the L after it goes
// on from the move point, so the four points are those of the plain square.
TEST(SvgShapes, PiecesWithoutTheirPairsAreSkippedAndTheRestIsDrawn) {
  auto canvas = Blank(80, 80);
  std::vector<POINT> points = Render(canvas.get(), RectF(0, 0, 80, 80), "M0 0;C5 5;L100 0 100 100 0 100", FillOnly());
  EXPECT_EQ(points.size(), 4u);
  EXPECT_EQ(Px(*canvas, 40, 40), kBlack);
}

TEST(SvgShapes, ShippedCalloutShapesAllDrawInsideTheirCell) {
  CStringArray lines, names, ids, paths;
  ASSERT_EQ(CEncryptAppDataManager::ReadLines((std::string(MONTARO_PROGRAM_DATAS) + "/cltShapes.dat").c_str(), "\r\n",
                                              &lines),
            1);
  // The order of these pointers decides which field of a line goes into which array; ParseTabTable
  // fills the arrays through them.
  CPtrArray columns;
  columns.Add(&names);
  columns.Add(&ids);
  columns.Add(&paths);
  CFileDataManager::ParseTabTable(&lines, &columns);
  ASSERT_GE(paths.GetSize(), 10);
  for (INT_PTR i = 0; i < paths.GetSize(); ++i) {
    SCOPED_TRACE(names[i].GetString());
    EXPECT_EQ(ids[i].GetLength(), 36);
    auto canvas = Blank(60, 60);
    ShapeStyle style;
    style.outlineColour = RGB(0, 0, 0);
    style.fillColour = RGB(255, 0, 0);
    RectF target(5, 5, 50, 50), bounds;
    CArray<CPoint> points;
    CSvgManager::DrawShapePaths(nullptr, &target, &bounds, 0, paths[i], &style, &points, canvas.get());
    ASSERT_GE(points.GetSize(), 2);
    // The bounds take in control points as well as end points, so after fitting even the control
    // points must lie within 5 to 55.
    for (INT_PTR k = 0; k < points.GetSize(); ++k) {
      EXPECT_GE(points[k].x, 5);
      EXPECT_LE(points[k].x, 55);
      EXPECT_GE(points[k].y, 5);
      EXPECT_LE(points[k].y, 55);
    }
    // More than 40 painted pixels rule out a shape that shrank to a dot. The corner pixels checked
    // after it lie outside the target, where the pen may not reach.
    int painted = 0;
    for (INT y = 0; y < 60; ++y)
      for (INT x = 0; x < 60; ++x) painted += Px(*canvas, x, y) != kWhite;
    EXPECT_GT(painted, 40);
    EXPECT_EQ(Px(*canvas, 1, 1), kWhite);
    EXPECT_EQ(Px(*canvas, 58, 58), kWhite);
  }
}

// Lines before the "<svg" line are dropped, here the XML declaration, and so are empty lines and
// closing elements. The others are trimmed. Text without an svg element gives nothing, even when
// it holds a valid path.
TEST(SvgFiles, SplitsTheElementLinesFromTheSvgElementOn) {
  CStringArray lines;
  CSvgManager::SplitSvgLines("<?xml?>\n<svg width=\"10\">\n<g>\n  <path d=\"M0 0;L10 10\"/>  \n\n</g>\n</svg>\n",
                             &lines);
  ASSERT_EQ(lines.GetSize(), 3);
  EXPECT_EQ(lines[0], CString("<svg width=\"10\">"));
  EXPECT_EQ(lines[1], CString("<g>"));
  EXPECT_EQ(lines[2], CString("<path d=\"M0 0;L10 10\"/>"));
  CStringArray none;
  CSvgManager::SplitSvgLines("<path d=\"M0 0\"/>", &none);
  EXPECT_EQ(none.GetSize(), 0);
}

// A line is judged as a whole: it must begin with "<path" and end with "/>". The path inside "<g>"
// is therefore not found, because its line begins with another element.
TEST(SvgFiles, APathElementLineDrawsItsDataAndOtherElementsNothing) {
  struct Case {
    const char* line;
    bool draws;
  } cases[] = {
      {"<path d=\"M0 0;L100 0 100 100 0 100\"/>", true},
      {"<rect d=\"M0 0;L100 0 100 100 0 100\"/>", false},
      {"<g><path d=\"M0 0;L100 0 100 100 0 100\"/>", false},
      {"<path d=\"M0 0;L100 0 100 100 0 100\">", false},  // no end of element
      {"<path d=\"\"/>", false},
      {"<path/>", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    Canvas surface(60, 60);
    CDC dc(surface.dc);
    ShapeStyle style = FillOnly();
    RectF target(5, 5, 50, 50), bounds;
    CArray<CPoint> points;
    CSvgManager::RenderSvgLine(&dc, &target, &bounds, 0, c.line, &style, &points);
    EXPECT_EQ(surface.At(30, 30) == RGB(0, 0, 0), c.draws);
  }
  TempFolder dir;
  dir.Write("shape.svg", "<svg>\n<path d=\"M0 0;L100 0 100 100 0 100\"/>\n</svg>\n");
  CStringArray lines;
  CSvgManager::ReadSvgFile((dir / "shape.svg").c_str(), &lines);
  ASSERT_EQ(lines.GetSize(), 2);
  Canvas surface(60, 60);
  CDC dc(surface.dc);
  RectF target(5, 5, 50, 50), bounds;
  // RenderSvgLines takes no style, so the black pixel comes from its default one. The "<svg>" line
  // passes through without drawing.
  CSvgManager::RenderSvgLines(&dc, &target, &bounds, 0, &lines);
  EXPECT_EQ(surface.At(30, 30), RGB(0, 0, 0));
}

// The scale is 200 / 100 = 2 in x and 50 / 100 = 0.5 in y. From the left edge x is 10 + 40 * 2 =
// 90; from the right edge the distance is 60, so 210 - 60 * 2 = 90 again. In the same way y is 50
// from the top and from the bottom, so the three cases agree.
TEST(SvgAnchors, PointsAreMeasuredFromTheAnchoredEdges) {
  RectF source(0, 0, 100, 100), target(10, 20, 200, 50);
  struct Case {
    uint32_t flags;
    float x, y;
  } cases[] = {
      {CSvgManager::kAnchorLeft | CSvgManager::kAnchorTop, 10 + 40 * 2, 20 + 60 * 0.5f},
      {CSvgManager::kAnchorRight | CSvgManager::kAnchorBottom, 210 - 60 * 2, 70 - 40 * 0.5f},
      {CSvgManager::kAnchorLeft | CSvgManager::kAnchorBottom, 90, 50},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    PointF p(40, 60);
    // The flags go in by pointer. A given choice is kept, while 0 is replaced by the anchors that
    // the function picks.
    uint32_t flags = c.flags;
    CSvgManager::MapPointAnchored(&p, &target, &source, &flags);
    EXPECT_FLOAT_EQ(p.X, c.x);
    EXPECT_FLOAT_EQ(p.Y, c.y);
    EXPECT_EQ(flags, c.flags);
  }
  // Without flags: the target lies right of and below the source's corner, so left and top.
  PointF p(40, 60);
  uint32_t chosen = 0;
  CSvgManager::MapPointAnchored(&p, &target, &source, &chosen);
  EXPECT_EQ(chosen, CSvgManager::kAnchorLeft | CSvgManager::kAnchorTop);
  // This target begins left of and above the source's corner, which picks the opposite edges.
  RectF before(-50, -50, 100, 100);
  chosen = 0;
  CSvgManager::MapPointAnchored(&p, &before, &source, &chosen);
  EXPECT_EQ(chosen, CSvgManager::kAnchorRight | CSvgManager::kAnchorBottom);
}

// The caller passes the source rectangle here instead of having it computed from the path. White
// in the middle shows that the closed-looking shape is not filled.
TEST(SvgAnchors, OutlineOnlyVariantStrokesWithoutFilling) {
  auto canvas = Blank(80, 80);
  Graphics g(canvas.get());
  Gdiplus::Pen pen(Color(kBlack), 2);
  RectF target(10, 10, 50, 50), source(0, 0, 100, 100);
  uint32_t flags = 0;
  CSvgManager::DrawPathOutline(&g, &pen, 0, &target, &source, &flags, "M0 0;L100 0 100 100 0 100");
  EXPECT_NE(Px(*canvas, 35, 10), kWhite);
  EXPECT_EQ(Px(*canvas, 35, 35), kWhite);
  CSvgManager::DrawPathOutline(&g, &pen, 0, &target, &source, &flags, "L10 10");  // no move: nothing
}

// A point moves to centre + distance * (cos, sin), with the angle in radians. (50, 0) and (80, 90)
// are both 50 from the centre, so at angle 0 both land on (100, 50). The angle is set, not added
// to the old direction, and the distance survives the first call, so the second can start from its
// results: at 2 radians (100, 50) becomes (29, 95).
TEST(CalloutHelpers, PointsArePlacedAtTheAngleKeepingTheirDistance) {
  RECT rect{0, 0, 101, 100};  // integer halves: the centre is (50, 50)
  POINT points[] = {{50, 0}, {50, 50}, {80, 90}};
  int count = 3;
  CQorCalloutDrawing::PlacePointsAtAngle(&rect, points, &count, 0);
  EXPECT_EQ(points[0].x, 100);
  EXPECT_EQ(points[0].y, 50);
  EXPECT_EQ(points[1].x, 50);  // the centre stays
  EXPECT_EQ(points[2].x, 100);
  CQorCalloutDrawing::PlacePointsAtAngle(&rect, points, &count, 2);  // about 114.6 degrees
  EXPECT_EQ(points[0].x, static_cast<LONG>(std::cos(2.0) * 50 + 50));
  EXPECT_EQ(points[0].y, static_cast<LONG>(std::sin(2.0) * 50 + 50));
  // Without a rectangle, or with a count of 0, there is nothing to place and the call must return.
  CQorCalloutDrawing::PlacePointsAtAngle(nullptr, points, &count, 0);
  int none = 0;
  CQorCalloutDrawing::PlacePointsAtAngle(&rect, points, &none, 0);
  EXPECT_EQ(CQorImageProcess::JitterColours(nullptr, &rect, 10), 1);
}
