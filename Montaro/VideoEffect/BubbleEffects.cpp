// Soap bubbles and grey ring outlines scattered over the whole frame. Both make their shapes anew
// at every call from the C library generator seeded with the clock in seconds (twice per call), so
// the picture stays the same for all frames composed within one second.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "Montaro/VideoEffect/BubbleEffects.h"
#include "Montaro/VideoEffect/EffectRoutines.h"
#include "Montaro/VideoEffect/FrameAccess.h"
#include "ReUse/MathManager.h"
#include "platform/imaging/Parallel.h"

using namespace Gdiplus;
using namespace fx;

namespace {

constexpr double kNoLow = INT_MIN;

const EffectParam kBubbleParams[] = {
    {"Percent", 0, ParamType::Int32, 10},
    {"Reserved", 4, ParamType::Int32, 0},
    {"Move Speed", 8, ParamType::Int32, 5},
    // The sizes and the count set the work of the drawing: held to the page's ranges.
    {"Mix Radius", 12, ParamType::Int32, 2, 1, 20},
    {"Max Radius", 16, ParamType::Int32, 20, 1, 100},
    {"Max Count", 20, ParamType::Int32, 500, kNoLow, 500},
};
const EffectParam kRingParams[] = {
    // The count and the ring size set the work of the drawing: held to the page's ranges.
    {"Max Count", 0, ParamType::Int32, 500, kNoLow, 500},
    {"X", 4, ParamType::Int32, 10},
    {"Max Circle", 8, ParamType::Int32, 20, 1, 100},
    {"Speed", 12, ParamType::Int32, 20},
    {"XMove", 16, ParamType::Int32, 10},
};

const EffectDesc kDescs[] = {
    {84, "EffectBubbles", EffectBubbles, 24, kBubbleParams},
    {87, "EffectRings", EffectRings, 20, kRingParams},
};

// a + a draw % (b - a + 1) with the remainder taking the dividend's sign, as the C library
// arithmetic gives it, also for a reversed range: (10, 2) gives 10 to 16. An empty span gives a.
int RandomInSignedRange(int a, int b) {
  const int64_t span = int64_t{b} - a + 1;
  const int draw = Rand15();
  if (span == 0) return a;
  return static_cast<int>(a + draw % span);
}

Color WithAlpha(uint32_t argb, BYTE alpha) {
  return Color(static_cast<ARGB>((argb & 0x00FFFFFFu) | (uint32_t{alpha} << 24)));
}

}  // namespace

std::vector<Bubble> MakeBubbles(const RECT& area, void* params) {
  const int W = area.right - area.left, H = area.bottom - area.top;
  CMathManager::SeedRandom(nullptr);
  const int n = CMathManager::RandomInRange(1, ParamInt(params, kBubbleParams[5]));
  std::vector<Bubble> bubbles(static_cast<size_t>(std::max(n, 0)), Bubble{});
  CMathManager::SeedRandom(nullptr);
  const int smallest = ParamInt(params, kBubbleParams[3]), largest = ParamInt(params, kBubbleParams[4]);
  for (Bubble& b : bubbles) {
    b.x = area.left + CMathManager::RandomInRange(0, W);
    b.y = area.top + CMathManager::RandomInRange(0, H);
    const int s = smallest != largest ? CMathManager::RandomInRange(smallest, largest) : largest;
    b.width = b.height = s;
    const int g = CMathManager::RandomInRange(10, 250);
    const int r = CMathManager::RandomInRange(10, 250);
    b.colour = MakeArgb(255, r, g, g);
    do {
      b.dx = CMathManager::RandomInRange(-4, 4);
      b.dy = CMathManager::RandomInRange(-4, 4);
    } while (b.dx == 0 || b.dy == 0);
  }
  return bubbles;
}

namespace {

// Bubble geometry in doubles: stored sizes may be anything a damaged block gives.
RectF Box(double x, double y, double w, double h) {
  return RectF(static_cast<REAL>(x), static_cast<REAL>(y), static_cast<REAL>(w), static_cast<REAL>(h));
}

PointF CentreOf(const Bubble& b) {
  return PointF(static_cast<REAL>(b.x + std::trunc(b.width / 2.0)),
                static_cast<REAL>(b.y + std::trunc(b.height / 2.0)));
}

}  // namespace

void DrawBubbleBody(Gdiplus::Graphics& g, const Bubble& b) {
  const RectF r = Box(b.x, b.y, b.width, b.height);
  GraphicsPath path;
  path.AddEllipse(r);
  PathGradientBrush brush(&path);
  brush.SetCenterPoint(CentreOf(b));
  const Color colours[] = {Color(0x00FFFFFF), WithAlpha(b.colour, 255), Color(0x00FFFFFF), WithAlpha(b.colour, 20),
                           WithAlpha(b.colour, 127)};
  const REAL positions[] = {0.0f, 0.02f, 0.13f, 0.5f, 1.0f};
  brush.SetInterpolationColors(colours, positions, 5);
  g.FillEllipse(&brush, r);
}

void DrawBubbleHighlight(Gdiplus::Graphics& g, const Bubble& b) {
  const double x = b.x, y = b.y, w = b.width, h = b.height;
  GraphicsPath path;
  path.AddEllipse(Box(x, y, w, h));
  PathGradientBrush brush(&path);
  const PointF centre = CentreOf(b);
  brush.SetCenterPoint(centre);
  const Color colours[] = {Color(0xFFFFFFFF), Color(0x00FFFFFF), Color(0x00FFFFFF)};
  const REAL positions[] = {0.0f, 0.2f, 1.0f};
  brush.SetInterpolationColors(colours, positions, 3);
  const double ux = x + std::trunc(w * 0.25), uy = y + std::trunc(h * 0.02), uw = std::trunc(w * 0.5),
               uh = std::trunc(h * 0.3);
  g.FillEllipse(&brush, Box(ux, uy, uw, uh));
  g.FillEllipse(&brush,
                Box(x + std::trunc(w * 0.15), std::trunc(y + h - h * 0.52), std::trunc(w * 0.7), std::trunc(h * 0.5)));
  // The bright spot inside the upper highlight, turned about the bubble's centre.
  const double a = std::trunc(uw * 0.25), bb = std::trunc(uh * 0.35);
  const RectF spot = Box(ux + a, uy + bb + (2 - bb), uw - 2 * a, uh - 2 * bb);
  Matrix turn;
  turn.RotateAt(-60.0f, centre);
  g.SetTransform(&turn);
  SolidBrush white(Color(0xFFFFFFFF));
  g.FillEllipse(&white, spot);
  g.ResetTransform();
}

void DrawBubbles(Gdiplus::Graphics& g, const std::vector<Bubble>& bubbles) {
  for (const Bubble& b : bubbles) {
    DrawBubbleBody(g, b);
    DrawBubbleHighlight(g, b);
  }
}

namespace {

// The pixels a bubble's drawing may touch, conservatively: the body and highlights lie in its
// box, the spot in the box turned about its centre, all within the box grown by its larger side,
// and each drawing works on its shape's bounds with a margin of a few pixels.
struct Reach {
  double left, top, right, bottom;
  bool Meets(const Reach& o) const { return left < o.right && o.left < right && top < o.bottom && o.top < bottom; }
};

Reach ReachOf(const Bubble& b) {
  const double size = std::max(std::fabs(double(b.width)), std::fabs(double(b.height)));
  return Reach{double(b.x) - size - 4, double(b.y) - size - 4, double(b.x) + 2 * size + 4, double(b.y) + 2 * size + 4};
}

// The bubbles drawn over the cores with the pixels of DrawBubbles: a bubble is drawn after every
// earlier bubble whose pixels it may touch, and alongside only bubbles whose pixels it cannot touch,
// so each pixel sees the same drawings in the same order (each drawing reads and writes only
// pixels near its shape). Each thread draws through a bitmap of its own over the frame's pixels.
// False (nothing drawn) for a frame of a format drawn otherwise.
bool DrawBubblesOnCores(Bitmap* frame, const std::vector<Bubble>& bubbles) {
  const PixelFormat format = frame->GetPixelFormat();
  if (format != PixelFormat32bppARGB && format != PixelFormat32bppRGB && format != PixelFormat24bppRGB) return false;
  // Rounds: each bubble one round after the last earlier bubble it may meet.
  const size_t n = bubbles.size();
  std::vector<Reach> reach(n);
  for (size_t i = 0; i < n; ++i) reach[i] = ReachOf(bubbles[i]);
  std::vector<int> roundOf(n, 0);
  int rounds = 0;
  for (size_t i = 0; i < n; ++i) {
    for (size_t k = 0; k < i; ++k) {
      if (roundOf[k] >= roundOf[i] && reach[k].Meets(reach[i])) roundOf[i] = roundOf[k] + 1;
    }
    rounds = std::max(rounds, roundOf[i] + 1);
  }
  std::vector<std::vector<const Bubble*>> byRound(static_cast<size_t>(rounds));
  for (size_t i = 0; i < n; ++i) byRound[size_t(roundOf[i])].push_back(&bubbles[i]);
  const int w = WidthOf(frame), h = HeightOf(frame);
  Rect all(0, 0, w, h);
  BitmapData data{};
  if (frame->LockBits(&all, ImageLockModeRead | ImageLockModeWrite, format, &data) != Ok) return false;
  if (data.Stride <= 0) {
    frame->UnlockBits(&data);
    return false;
  }
  for (const std::vector<const Bubble*>& list : byRound) {
    imaging::ParallelRows(int(list.size()), [&](int begin, int end) {
      Bitmap view(w, h, data.Stride, format, static_cast<BYTE*>(data.Scan0));
      if (view.GetLastStatus() != Ok) return;
      Graphics g(&view);
      for (int i = begin; i < end; ++i) {
        DrawBubbleBody(g, *list[size_t(i)]);
        DrawBubbleHighlight(g, *list[size_t(i)]);
      }
    });
  }
  frame->UnlockBits(&data);
  return true;
}

}  // namespace

void FillRings(RingList& list, const RECT& area, void* params) {
  const int W = area.right - area.left, H = area.bottom - area.top;
  const int maxCircle = ParamInt(params, kRingParams[2]);
  CMathManager::SeedRandom(nullptr);
  const int n = RandomInSignedRange(10, ParamInt(params, kRingParams[0]));
  CMathManager::SeedRandom(nullptr);
  for (int i = 0; i < n; ++i) {
    Ring ring{};
    ring.x = area.left + CMathManager::RandomInRange(0, W);  // the area is the whole frame
    ring.y = area.top + CMathManager::RandomInRange(0, H);
    const int e = CMathManager::RandomInRange(200, 255);
    ring.colour = RGB(e, e, e);
    ring.finalSize = CMathManager::RandomInRange(1, maxCircle);
    ring.endX = CMathManager::RandomInRange(ring.x, area.right);
    ring.endY = CMathManager::RandomInRange(ring.y, area.bottom);
    ring.width = CMathManager::RandomInRange(1, maxCircle);
    ring.height = CMathManager::RandomInRange(1, maxCircle);
    list.Insert(ring);
  }
}

std::span<const EffectDesc> BubbleEffectDescs() { return kDescs; }

void EffectBubbles(CDC*, RECT* area, Bitmap** frame, void* params) {
  Bitmap* f = FrameOf(frame);
  if (!f) return;
  RECT whole = {0, 0, WidthOf(f), HeightOf(f)};
  if (area) *area = whole;
  std::vector<Bubble> bubbles = MakeBubbles(whole, params);
  if (DrawBubblesOnCores(f, bubbles)) return;
  Graphics g(f);
  DrawBubbles(g, bubbles);
}

void EffectRings(CDC*, RECT* area, Bitmap** frame, void* params) {
  Bitmap* f = FrameOf(frame);
  if (!f) return;
  RECT whole = {0, 0, WidthOf(f), HeightOf(f)};
  if (area) *area = whole;
  RingList list;
  FillRings(list, whole, params);
  Graphics g(f);
  for (const Ring& ring : list.Rings()) {
    Pen pen(Color(255, GetRValue(ring.colour), GetGValue(ring.colour), GetBValue(ring.colour)), 1.0f);
    g.DrawEllipse(&pen, ring.x - ring.width, ring.y - ring.height, ring.width, ring.height);
  }
}

void MoveBubble(Bubble& b, const RECT& area) {
  auto axis = [](int& at, int& step, int size, int low, int high) {
    const int64_t next = int64_t{at} + step;
    if (next < low) {
      at = low;
      step = -step;
    } else if (next + size > high) {
      at = static_cast<int>(std::max<int64_t>(low, int64_t{high} - size));
      step = -step;
    } else {
      at = static_cast<int>(next);
    }
  };
  axis(b.x, b.dx, b.width, area.left, area.right);
  axis(b.y, b.dy, b.height, area.top, area.bottom);
}

void MoveBubbles(std::vector<Bubble>& bubbles, const RECT& area) {
  for (Bubble& b : bubbles) MoveBubble(b, area);
}

void MoveRings(RingList& list, void* params) {
  const int sideways = ParamInt(params, kRingParams[4]);
  std::vector<Ring>& rings = list.Rings();
  for (Ring& ring : rings) {
    const bool arrived = ring.y >= ring.endY;
    ring.y += 4;
    ring.x += sideways;
    if (arrived) {
      ring.width += 2;
      ring.height += 1;
    }
  }
  std::erase_if(rings, [](const Ring& ring) { return ring.width >= ring.finalSize; });
}
