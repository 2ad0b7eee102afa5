// Effects that draw shapes or scattered particles over the frame: octagon tiles, the fog wash,
// snowfall, the film strip and the particle pictures. Snowfall and the particle pictures seed the
// C library generator with the clock in seconds at every call and draw from it in a fixed order,
// so every frame composed within one second shows the same scatter.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "Montaro/VideoEffect/EffectReferences.h"
#include "Montaro/VideoEffect/EffectRoutines.h"
#include "Montaro/VideoEffect/FrameAccess.h"
#include "ReUse/MathManager.h"
#include "platform/mfc/CDC.h"

using namespace Gdiplus;
using namespace fx;

namespace {

// A lower bound that rejects nothing, since no int is below it. A zero or negative count therefore
// reaches the effect, which has to test for it.
constexpr double kNoLow = INT_MIN;

// The effects that read this table divide the area's width and height by Cols and Rows, so
// lowering the minimum of 1 would let a division by zero through.
const EffectParam kOctagonParams[] = {
    {"CircleSize", 0, ParamType::Int32, 10},
    // Columns and rows size the loop of tiles: held to the page's range (from 1).
    {"Cols", 4, ParamType::Int32, 8, 1, 20},
    {"Rows", 8, ParamType::Int32, 8, 1, 20},
};
const EffectParam kSnowParams[] = {{"Max Count", 0, ParamType::Int32, 250, kNoLow, 2000}};
const EffectParam kFilmParams[] = {
    {"Size", 0, ParamType::Int32, 11},
    {"Speed", 4, ParamType::Int32, 0},
    {"Vertical", 8, ParamType::Int32, 0},
    {"Border", 12, ParamType::Int32, 0},
};
// Seven fields of four bytes each, the last at offset 24, which gives the block size of 28 in the
// table below. The picture is held as a token and not as a pointer, so it has to be resolved at
// each call.
const EffectParam kParticleParams[] = {
    {"folderImages", 0, ParamType::FolderImagesRef},
    {"folderTable", 4, ParamType::FolderTableRef},
    {"Particle", 8, ParamType::ParticleRef},
    {"Particle Name", 12, ParamType::ParticleTitleRef},
    {"Particle Width", 16, ParamType::Int32, 30},
    {"Particle Height", 20, ParamType::Int32, 30},
    {"MaxParticles", 24, ParamType::Int32, 200, kNoLow, 500},
};

// The number after each routine is the size of its parameter block in bytes: the last field's
// offset plus four, or 0 for an effect without parameters. Adding a field means raising it too.
const EffectDesc kDescs[] = {
    {4, "EffectOctagonTiles", EffectOctagonTiles, 12, kOctagonParams},
    {6, "EffectFogWash", EffectFogWash, 0, {}},
    {7, "EffectSnowfall", EffectSnowfall, 4, kSnowParams},
    {15, "EffectFilmStrip", EffectFilmStrip, 16, kFilmParams},
    {17, "EffectParticleImages", EffectParticleImages, 28, kParticleParams},
};

// One snow flake or particle.
struct Particle {
  int x, y;    // position
  int nx, ny;  // next position
  uint32_t colour, savedColour;
  int dx, dy;  // step
};

// Steps to the next position; a position that leaves the area moves to the opposite edge.
void Step(Particle& p, const RECT& a, int w, int h) {
  // The sum is made in 64 bits so that a position near the int limits cannot overflow before the
  // edge tests. Landing exactly on an edge counts as inside, and any overshoot is dropped: in an
  // area from 0 to 100, 98 plus a step of 5 becomes 0, not 3.
  int64_t nx = int64_t{p.nx} + p.dx, ny = int64_t{p.ny} + p.dy;
  if (nx < a.left)
    nx = int64_t{a.left} + w;
  else if (nx > a.right)
    nx = a.left;
  if (ny < a.top)
    ny = int64_t{a.top} + h;
  else if (ny > a.bottom)
    ny = a.top;
  p.nx = static_cast<int>(nx);
  p.ny = static_cast<int>(ny);
}

// The subtraction is done in double because the edges of an extreme rectangle can lie further
// apart than an int can hold.
int Width(const RECT& a) { return TruncInt(double(a.right) - a.left); }
int Height(const RECT& a) { return TruncInt(double(a.bottom) - a.top); }

}  // namespace

// The span points at a constant table with static lifetime, so callers may keep it.
std::span<const EffectDesc> DrawnEffectDescs() { return kDescs; }

void FillAreaColour(CDC*, RECT* area, Bitmap** frame, int32_t* colour) {
  Bitmap* f = FrameOf(frame);
  if (!f || !area || !colour) return;
  Graphics g(f);
  // The top byte of the colour is its alpha, so a value below 255 there blends the fill with the
  // picture instead of covering it.
  SolidBrush brush(Color(static_cast<ARGB>(*colour)));
  g.FillRectangle(&brush, AreaRect(area));
}

void EffectFogWash(CDC* dc, RECT* area, Bitmap** frame, void*) {
  // Alpha 51 of 255 is one fifth, so each pixel keeps four fifths of itself and gains 44 (220 /
  // 5): black rises to 44 and white falls to 248.
  int32_t colour = static_cast<int32_t>(MakeArgb(51, 220, 220, 220));
  FillAreaColour(dc, area, frame, &colour);
}

void EffectOctagonTiles(CDC*, RECT* area, Bitmap** frame, void* params) {
  Bitmap* f = FrameOf(frame);
  if (!f || !area) return;
  const double a = ParamInt(params, kOctagonParams[0]);
  const int c = ParamInt(params, kOctagonParams[1]), r = ParamInt(params, kOctagonParams[2]);
  // Both divisions are between ints, so a tile is a whole number of pixels and the remainder stays
  // untiled: a width of 100 in 8 columns gives tiles of 12, covering 96.
  const float cw = static_cast<float>(Width(*area) / c), ch = static_cast<float>(Height(*area) / r);
  const int N = c * r;
  Graphics g(f);
  Pen outline(Color(0xFFFFFFFF), 1.0f);
  for (int i = 0; i < c; ++i) {
    for (int j = 0; j < r; ++j) {
      const double x0 = i * double(cw), y0 = j * double(ch);
      auto P = [](double v) { return static_cast<REAL>(TruncInt(v)); };
      GraphicsPath path;
      // Only the four straight edges are added, each shortened by the cut at both ends. The path
      // joins each line to the end of the one before, and those joins form the slanted corners, so
      // the edges must stay in clockwise order.
      path.AddLine(P(x0 + a), P(y0), P(x0 + cw - a), P(y0));
      path.AddLine(P(x0 + cw), P(y0 + a), P(x0 + cw), P(y0 + ch - a));
      path.AddLine(P(x0 + cw - a), P(y0 + ch), P(x0 + a), P(y0 + ch));
      path.AddLine(P(x0), P(y0 + ch - a), P(x0), P(y0 + a));
      // Numbers the tiles down each column in turn, so the colour deepens from 0 to N - 1. As k
      // stays below N, the channels peak at 169, 214 and 198 and the byte casts cannot wrap. With
      // 8 by 8 tiles the last one, k = 63, gets 168, 213, 196.
      const int k = i * r + j;
      SolidBrush brush(Color(200, static_cast<BYTE>(109 * k / N + 61), static_cast<BYTE>(106 * k / N + 109),
                             static_cast<BYTE>(149 * k / N + 50)));
      g.FillPath(&brush, &path);
      g.DrawPath(&outline, &path);
    }
  }
}

void EffectSnowfall(CDC*, RECT* area, Bitmap** frame, void* params) {
  Bitmap* f = FrameOf(frame);
  if (!f || !area) return;
  const int n = ParamInt(params, kSnowParams[0]);
  if (n < 1) return;
  const RECT a = *area;
  const int w = Width(a), h = Height(a);
  const int W = WidthOf(f), H = HeightOf(f);
  PixelLock lock(f, Rect(0, 0, W, H), true);
  if (!lock.ok()) return;
  // The area may reach past the frame, so both helpers check the frame's bounds. An outside read
  // leaves the caller's colour as it was, which for a new flake is 0, and an outside write is
  // dropped.
  auto read = [&](int x, int y, uint32_t* colour) {
    if (x >= 0 && y >= 0 && x < W && y < H) *colour = lock.At(x, y);
  };
  auto write = [&](int x, int y, uint32_t colour) {
    if (x >= 0 && y >= 0 && x < W && y < H) lock.At(x, y) = colour;
  };
  const int largestFlake = 20;
  // The flakes live only for this call: they are scattered, moved one step and drawn. No position
  // carries over to the next frame.
  std::vector<Particle> flakes(static_cast<size_t>(n), Particle{});
  CMathManager::SeedRandom(nullptr);
  for (Particle& p : flakes) {
    p.x = p.nx = static_cast<int>(std::min<int64_t>(CMathManager::RandomInRange(0, w) + int64_t{a.left}, a.right));
    p.y = p.ny = static_cast<int>(std::min<int64_t>(CMathManager::RandomInRange(0, h) + int64_t{a.top}, a.bottom));
    read(p.nx, p.ny, &p.colour);
    p.savedColour = p.colour;
    // One remainder in five sends the flake right, the others left. The fall is 1 to 10 pixels.
    p.dx = CMathManager::RandomInRange(0, w) % 5 == 1 ? 1 : -1;
    p.dy = CMathManager::RandomInRange(0, h) % 10 + 1;
  }
  for (Particle& p : flakes) {
    p.x = p.nx;
    p.y = p.ny;
    p.savedColour = p.colour;
    Step(p, a, w, h);
    read(p.nx, p.ny, &p.colour);
    // Packs the channels with blue highest, the COLORREF order, so the test below is mostly about
    // blue and green. Red 0, green 240, blue 255 is 4095 short of white and is skipped, while 254
    // in all three is 65793 short and is not. A skipped flake makes no further draws, so the
    // pixels under earlier flakes affect the scatter of later ones.
    const uint32_t ref = Red(p.colour) + Green(p.colour) * 256 + Blue(p.colour) * 65536;
    if (0xFFFFFF - ref <= 4999) continue;  // near white already
    write(p.nx, p.ny, 0xFFFFFFFFu);
    // This shifted point is never drawn. It only decides whether the flake grows: close to the
    // right or bottom edge it can fall outside the area, and the flake then stays a single pixel.
    const int64_t px = CMathManager::RandomInRange(0, w) % 3 + int64_t{p.nx};
    const int64_t py = CMathManager::RandomInRange(0, h) % 3 + int64_t{p.ny};
    if (px < a.left || px > int64_t{a.left} + w || py < a.top || py > int64_t{a.top} + h) continue;
    const int fw = CMathManager::RandomInRange(5, largestFlake), fh = CMathManager::RandomInRange(5, largestFlake);
    // A flake wholly outside the frame draws nothing; its draws from the generator still happen.
    const bool visible = p.nx > -largestFlake && p.ny > -largestFlake && p.nx < W && p.ny < H;
    HRGN flake = visible ? CreateEllipticRgn(p.nx, p.ny, p.nx + fw, p.ny + fh) : nullptr;
    for (int jx = 0; jx < fw; ++jx) {
      for (int ky = 0; ky < fh; ++ky) {
        // The upper limit of each draw grows with the loop counters, so the dots gather towards
        // the flake's top left corner and thin out away from it. The region then trims them to an
        // ellipse.
        const int64_t qx = CMathManager::RandomInRange(0, jx) + int64_t{p.nx};
        const int64_t qy = CMathManager::RandomInRange(0, ky) + int64_t{p.ny};
        if (flake && PtInRegion(flake, static_cast<int>(qx), static_cast<int>(qy)))
          write(static_cast<int>(qx), static_cast<int>(qy), 0x00FFFFFFu);
      }
    }
    // A region is made for each visible flake, up to 2000 in a call, so it has to be released
    // inside the loop or the process would run through its GDI handles.
    if (flake) DeleteObject(flake);
  }
}

void EffectFilmStrip(CDC*, RECT* area, Bitmap** frame, void*) {
  Bitmap* f = FrameOf(frame);
  if (!f || !area) return;
  const RECT a = *area;
  const int w = Width(a), h = Height(a);
  // The copy has to be taken before the clear below, which wipes the frame that the picture is
  // then redrawn from.
  std::unique_ptr<Bitmap> copy = CopyFrame(f);
  Graphics g(f);
  g.Clear(Color(0xFF000000));
  // The strip's unit is a whole number of pixels, 1/21 of the height rounded down: a height of 480
  // gives 22. Below 21 it is 0 and the holes have no size.
  const float c = static_cast<float>(h / 21);
  const float vm = c / 2 + 2 * c + 1, hm = c / 2 + 1;
  if (copy) g.DrawImage(copy.get(), RectF(hm, a.top + vm, w - 2 * hm, h - 2 * vm));
  SolidBrush black(Color(0xFF000000)), white(Color(0xFFFFFFFF));
  const Rect nothing(0, 0, 0, 0);
  // Fills the rectangle (left, top, right, bottom) through the clip of its rounded shape.
  auto roundFill = [&](int left, int top, int right, int bottom, Brush* brush) {
    HRGN rounded = CreateRoundRectRgn(left, top, right, bottom, 5, 5);
    if (rounded) {
      // The clip region takes its own copy of the shape, so the handle stays ours and is deleted
      // once the fill is done.
      Region clip(rounded);
      g.SetClip(&clip, CombineModeReplace);
      g.FillRectangle(brush, Rect(left, top, right - left, bottom - top));
      DeleteObject(rounded);
    }
    // Leaves an empty clip behind, so nothing drawn later through g would show until the clip is
    // replaced. This is why the fill sets its clip with replace: combining with the empty one
    // would leave nothing.
    g.SetClip(nothing, CombineModeReplace);
  };
  float y = static_cast<float>(a.top);
  const float step = 0.25f;
  for (int i = 0; i <= 20; ++i) {
    // White goes down first, shifted by shade, and black covers it at the true place, leaving a
    // white rim. The shift is truncated to whole pixels, so the first four holes show no rim and
    // the last one is shifted by 5.
    const float shade = i * step;
    const int lhL = TruncInt(c / 2), lhT = TruncInt(y), lhR = TruncInt(2.5 * c), lhB = TruncInt(y + c);
    roundFill(lhL, TruncInt(lhT + shade), lhR, TruncInt(lhB + shade), &white);
    roundFill(lhL, lhT, lhR, lhB, &black);
    const int rhL = TruncInt(a.right - c / 2 - 2 * c), rhT = TruncInt(y), rhR = TruncInt(a.right - c / 2),
              rhB = TruncInt(y + c);
    roundFill(TruncInt(rhL + shade), TruncInt(rhT + shade), TruncInt(rhR + shade), TruncInt(rhB + shade), &white);
    roundFill(rhL, rhT, rhR, rhB, &black);
    y += 3 * c;
  }
}

void EffectParticleImages(CDC*, RECT* area, Bitmap** frame, void* params) {
  Bitmap* f = FrameOf(frame);
  if (!f || !area || !params) return;
  const int count = ParamInt(params, kParticleParams[6]);
  // The picture still belongs to whoever registered the reference, so it is only used here and not
  // deleted.
  auto* picture =
      static_cast<Image*>(CEffectReferences::Resolve(ParamToken(params, kParticleParams[2]), EffectRefKind::Picture));
  if (count <= 0 || !picture) return;
  const int pw = WidthOf(picture), ph = HeightOf(picture);
  // A particle size below 1 takes the picture's own, and keeps it in the block.
  if (ParamInt(params, kParticleParams[4]) < 1) SetParamInt(params, kParticleParams[4], pw);
  if (ParamInt(params, kParticleParams[5]) < 1) SetParamInt(params, kParticleParams[5], ph);
  const int particleWidth = ParamInt(params, kParticleParams[4]);
  const RECT a = *area;
  const int w = Width(a), h = Height(a);
  Graphics g(f);
  std::vector<Particle> particles(static_cast<size_t>(count), Particle{});
  CMathManager::SeedRandom(nullptr);
  for (Particle& p : particles) {
    p.x = p.nx = static_cast<int>(std::min<int64_t>(CMathManager::RandomInRange(0, w) + int64_t{a.left}, a.right));
    p.y = p.ny = static_cast<int>(std::min<int64_t>(CMathManager::RandomInRange(0, h) + int64_t{a.top}, a.bottom));
    p.dx = CMathManager::RandomInRange(0, w) % 2 != 0 ? 1 : -1;
    p.dy = CMathManager::RandomInRange(0, h) % 5 + 1;
  }
  for (Particle& p : particles) {
    // One draw gives both sides, so each particle is drawn as a square whatever the picture's
    // proportions.
    const int s = CMathManager::RandomInRange(2, particleWidth);
    p.x = p.nx;
    p.y = p.ny;
    Step(p, a, w, h);
    // A thumbnail is made only when it shrinks the picture both ways; otherwise the picture itself
    // is stretched to the size. The thumbnail is a new image owned here, and if making it fails
    // the particle is left out.
    if (s < pw && s < ph) {
      std::unique_ptr<Image> thumb(picture->GetThumbnailImage(static_cast<UINT>(s), static_cast<UINT>(s)));
      if (thumb && thumb->GetLastStatus() == Ok) g.DrawImage(thumb.get(), p.nx, p.ny, s, s);
    } else {
      g.DrawImage(picture, p.nx, p.ny, s, s);
    }
  }
}

namespace {

const EffectParam kClockParams[] = {
    {"Size", 16, ParamType::Int32, 12, 1, 200},
};
constexpr int kClockFaceOffset = 40;
// The face name is copied from bytes 40 to 71, so the clock's parameter block must be at least 72
// bytes long.
constexpr int kClockFaceBytes = 32;

}  // namespace

void EffectOctagonTilesTwin(CDC* dc, RECT* area, Bitmap** frame, void* params) {
  EffectOctagonTiles(dc, area, frame, params);
}

void EffectCellOutlines(CDC*, RECT* area, Bitmap** frame, void* params) {
  Bitmap* f = FrameOf(frame);
  if (!f || !area) return;
  const RECT a = *area;
  const int cut = std::max(0, ParamInt(params, kOctagonParams[0]));
  const int c = ParamInt(params, kOctagonParams[1]), r = ParamInt(params, kOctagonParams[2]);
  const int cw = Width(a) / c, ch = Height(a) / r;
  if (cw <= 0 || ch <= 0) return;
  Graphics g(f);
  Pen black(Color(0xFF000000), 1.0f), white(Color(0xFFFFFFFF), 1.0f);
  for (int i = 1; i < c; ++i) {
    const int x = a.left + i * cw;
    g.DrawLine(&black, x, a.top, x, a.bottom);
  }
  // An arc's box is twice its radius, held to the cell so that opposite corners cannot overlap: a
  // cut of 10 in cells 12 wide and 30 high gives 12, not 20. Zero takes the plain rectangle, as an
  // arc needs a box with some size.
  const int d = std::min({2 * cut, cw, ch});
  for (int i = 0; i < c; ++i) {
    for (int j = 0; j < r; ++j) {
      const int x = a.left + i * cw, y = a.top + j * ch;
      GraphicsPath cell;
      if (d > 0) {
        cell.AddArc(x, y, d, d, 180.0f, 90.0f);
        cell.AddArc(x + cw - d, y, d, d, 270.0f, 90.0f);
        cell.AddArc(x + cw - d, y + ch - d, d, d, 0.0f, 90.0f);
        cell.AddArc(x, y + ch - d, d, d, 90.0f, 90.0f);
      } else {
        cell.AddRectangle(Rect(x, y, cw, ch));
      }
      // The arcs are joined by straight lines as they are added; closing the figure supplies the
      // missing left side. The white outlines run over the black column lines, which stay visible
      // at the rounded corners and below the last row.
      cell.CloseFigure();
      g.DrawPath(&white, &cell);
    }
  }
}

void EffectSnowfallOnDC(CDC* dc, RECT* area, Bitmap**, void* params) {
  if (!dc || !dc->GetSafeHdc() || !area) return;
  const int n = ParamInt(params, kSnowParams[0]);
  if (n < 1) return;
  const HDC hdc = dc->GetSafeHdc();
  const RECT a = *area;
  const int w = Width(a), h = Height(a);
  if (w <= 0 || h <= 0) return;
  // The same threshold as in EffectSnowfall, on a COLORREF that is already packed. GetPixel gives
  // CLR_INVALID outside the clipping region, and such points are skipped as well.
  auto nearWhite = [](COLORREF c) { return c == CLR_INVALID || 0xFFFFFF - (c & 0xFFFFFF) <= 4999; };
  CMathManager::SeedRandom(nullptr);
  for (int i = 0; i < n; ++i) {
    // All four draws are made before the pixel is tested, so a skipped flake does not shift the
    // places of those after it. The limits of w - 1 and h - 1 keep the point inside the right and
    // bottom edges.
    const int x = a.left + CMathManager::RandomInRange(0, w - 1);
    const int y = a.top + CMathManager::RandomInRange(0, h - 1);
    const bool right = CMathManager::RandomInRange(0, 1) == 1, below = CMathManager::RandomInRange(0, 1) == 1;
    if (nearWhite(::GetPixel(hdc, x, y))) continue;
    ::SetPixel(hdc, x, y, RGB(255, 255, 255));
    if (right && x + 1 < a.right) ::SetPixel(hdc, x + 1, y, RGB(255, 255, 255));
    if (below && y + 1 < a.bottom) ::SetPixel(hdc, x, y + 1, RGB(255, 255, 255));
  }
}

void EffectWarmWash(CDC*, RECT*, Bitmap** frame, void*) {
  Bitmap* f = FrameOf(frame);
  if (!f) return;
  Graphics g(f);
  // Alpha 165 is about 65 percent, over the whole frame whatever the area: black turns into about
  // 165, 153, 135 and white into 255, 243, 225.
  SolidBrush wash(Color(165, 255, 237, 209));
  g.FillRectangle(&wash, 0, 0, WidthOf(f), HeightOf(f));
}

void EffectClockText(CDC*, RECT* area, Bitmap** frame, void* params) {
  Bitmap* f = FrameOf(frame);
  if (!f || !area || !params) return;
  // The extra zero byte ends the name even when it fills all 32 bytes of the field. An empty name
  // falls back to Arial.
  char face[kClockFaceBytes + 1] = {};
  std::memcpy(face, static_cast<const BYTE*>(params) + kClockFaceOffset, kClockFaceBytes);
  const std::wstring faceName = CString(face[0] ? face : "Arial").ToWide();
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[16] = {};
  std::strftime(text, sizeof text, "%H:%M:%S", &local);
  const std::wstring wide = CString(text).ToWide();
  Graphics g(f);
  const Font font(faceName.c_str(), static_cast<REAL>(ParamInt(params, kClockParams[0])), FontStyleRegular, UnitPoint);
  StringFormat format;
  format.SetAlignment(StringAlignmentCenter);
  format.SetLineAlignment(StringAlignmentCenter);
  SolidBrush black(Color(0xFF000000));
  // The box is 30 high and ends 10 above the area's bottom: with a bottom of 480 it spans 440 to
  // 470, and the text is centred in it both ways.
  const RectF box(static_cast<REAL>(area->left + 30), static_cast<REAL>(area->bottom - 40),
                  static_cast<REAL>(Width(*area)), 30.0f);
  g.DrawString(wide.c_str(), -1, &font, box, &format, &black);
}

void EffectIdleA(CDC*, RECT*, Bitmap**, void*) {}
void EffectIdleB(CDC*, RECT*, Bitmap**, void*) {}
