// Effects that draw shapes or scattered particles over the frame: octagon tiles, the fog wash,
// snowfall, the film strip and the particle pictures. Snowfall and the particle pictures seed the
// C library generator with the clock in seconds at every call and draw from it in a fixed order,
// so every frame composed within one second shows the same scatter.
#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

#include "Montaro/VideoEffect/EffectReferences.h"
#include "Montaro/VideoEffect/EffectRoutines.h"
#include "Montaro/VideoEffect/FrameAccess.h"
#include "ReUse/MathManager.h"

using namespace Gdiplus;
using namespace fx;

namespace {

constexpr double kNoLow = INT_MIN;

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
const EffectParam kParticleParams[] = {
    {"folderImages", 0, ParamType::FolderImagesRef},
    {"folderTable", 4, ParamType::FolderTableRef},
    {"Particle", 8, ParamType::ParticleRef},
    {"Particle Name", 12, ParamType::ParticleTitleRef},
    {"Particle Width", 16, ParamType::Int32, 30},
    {"Particle Height", 20, ParamType::Int32, 30},
    {"MaxParticles", 24, ParamType::Int32, 200, kNoLow, 500},
};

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
  int64_t nx = int64_t{p.nx} + p.dx, ny = int64_t{p.ny} + p.dy;
  if (nx < a.left) nx = int64_t{a.left} + w;
  else if (nx > a.right) nx = a.left;
  if (ny < a.top) ny = int64_t{a.top} + h;
  else if (ny > a.bottom) ny = a.top;
  p.nx = static_cast<int>(nx);
  p.ny = static_cast<int>(ny);
}

int Width(const RECT& a) { return TruncInt(double(a.right) - a.left); }
int Height(const RECT& a) { return TruncInt(double(a.bottom) - a.top); }

}  // namespace

std::span<const EffectDesc> DrawnEffectDescs() { return kDescs; }

void FillAreaColour(CDC*, RECT* area, Bitmap** frame, int32_t* colour) {
  Bitmap* f = FrameOf(frame);
  if (!f || !area || !colour) return;
  Graphics g(f);
  SolidBrush brush(Color(static_cast<ARGB>(*colour)));
  g.FillRectangle(&brush, AreaRect(area));
}

void EffectFogWash(CDC* dc, RECT* area, Bitmap** frame, void*) {
  int32_t colour = static_cast<int32_t>(MakeArgb(51, 220, 220, 220));
  FillAreaColour(dc, area, frame, &colour);
}

void EffectOctagonTiles(CDC*, RECT* area, Bitmap** frame, void* params) {
  Bitmap* f = FrameOf(frame);
  if (!f || !area) return;
  const double a = ParamInt(params, kOctagonParams[0]);
  const int c = ParamInt(params, kOctagonParams[1]), r = ParamInt(params, kOctagonParams[2]);
  const float cw = static_cast<float>(Width(*area) / c), ch = static_cast<float>(Height(*area) / r);
  const int N = c * r;
  Graphics g(f);
  Pen outline(Color(0xFFFFFFFF), 1.0f);
  for (int i = 0; i < c; ++i) {
    for (int j = 0; j < r; ++j) {
      const double x0 = i * double(cw), y0 = j * double(ch);
      auto P = [](double v) { return static_cast<REAL>(TruncInt(v)); };
      GraphicsPath path;
      path.AddLine(P(x0 + a), P(y0), P(x0 + cw - a), P(y0));
      path.AddLine(P(x0 + cw), P(y0 + a), P(x0 + cw), P(y0 + ch - a));
      path.AddLine(P(x0 + cw - a), P(y0 + ch), P(x0 + a), P(y0 + ch));
      path.AddLine(P(x0), P(y0 + ch - a), P(x0), P(y0 + a));
      const int k = i * r + j;
      SolidBrush brush(Color(200, static_cast<BYTE>(109 * k / N + 61), static_cast<BYTE>(106 * k / N + 109), static_cast<BYTE>(149 * k / N + 50)));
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
  auto read = [&](int x, int y, uint32_t* colour) {
    if (x >= 0 && y >= 0 && x < W && y < H) *colour = lock.At(x, y);
  };
  auto write = [&](int x, int y, uint32_t colour) {
    if (x >= 0 && y >= 0 && x < W && y < H) lock.At(x, y) = colour;
  };
  const int largestFlake = 20;
  std::vector<Particle> flakes(static_cast<size_t>(n), Particle{});
  CMathManager::SeedRandom(nullptr);
  for (Particle& p : flakes) {
    p.x = p.nx = static_cast<int>(std::min<int64_t>(CMathManager::RandomInRange(0, w) + int64_t{a.left}, a.right));
    p.y = p.ny = static_cast<int>(std::min<int64_t>(CMathManager::RandomInRange(0, h) + int64_t{a.top}, a.bottom));
    read(p.nx, p.ny, &p.colour);
    p.savedColour = p.colour;
    p.dx = CMathManager::RandomInRange(0, w) % 5 == 1 ? 1 : -1;
    p.dy = CMathManager::RandomInRange(0, h) % 10 + 1;
  }
  for (Particle& p : flakes) {
    p.x = p.nx;
    p.y = p.ny;
    p.savedColour = p.colour;
    Step(p, a, w, h);
    read(p.nx, p.ny, &p.colour);
    const uint32_t ref = Red(p.colour) + Green(p.colour) * 256 + Blue(p.colour) * 65536;
    if (0xFFFFFF - ref <= 4999) continue;  // near white already
    write(p.nx, p.ny, 0xFFFFFFFFu);
    const int64_t px = CMathManager::RandomInRange(0, w) % 3 + int64_t{p.nx};
    const int64_t py = CMathManager::RandomInRange(0, h) % 3 + int64_t{p.ny};
    if (px < a.left || px > int64_t{a.left} + w || py < a.top || py > int64_t{a.top} + h) continue;
    const int fw = CMathManager::RandomInRange(5, largestFlake), fh = CMathManager::RandomInRange(5, largestFlake);
    // A flake wholly outside the frame draws nothing; its draws from the generator still happen.
    const bool visible = p.nx > -largestFlake && p.ny > -largestFlake && p.nx < W && p.ny < H;
    HRGN flake = visible ? CreateEllipticRgn(p.nx, p.ny, p.nx + fw, p.ny + fh) : nullptr;
    for (int jx = 0; jx < fw; ++jx) {
      for (int ky = 0; ky < fh; ++ky) {
        const int64_t qx = CMathManager::RandomInRange(0, jx) + int64_t{p.nx};
        const int64_t qy = CMathManager::RandomInRange(0, ky) + int64_t{p.ny};
        if (flake && PtInRegion(flake, static_cast<int>(qx), static_cast<int>(qy))) write(static_cast<int>(qx), static_cast<int>(qy), 0x00FFFFFFu);
      }
    }
    if (flake) DeleteObject(flake);
  }
}

void EffectFilmStrip(CDC*, RECT* area, Bitmap** frame, void*) {
  Bitmap* f = FrameOf(frame);
  if (!f || !area) return;
  const RECT a = *area;
  const int w = Width(a), h = Height(a);
  std::unique_ptr<Bitmap> copy = CopyFrame(f);
  Graphics g(f);
  g.Clear(Color(0xFF000000));
  const float c = static_cast<float>(h / 21);
  const float vm = c / 2 + 2 * c + 1, hm = c / 2 + 1;
  if (copy) g.DrawImage(copy.get(), RectF(hm, a.top + vm, w - 2 * hm, h - 2 * vm));
  SolidBrush black(Color(0xFF000000)), white(Color(0xFFFFFFFF));
  const Rect nothing(0, 0, 0, 0);
  // Fills the rectangle (left, top, right, bottom) through the clip of its rounded shape.
  auto roundFill = [&](int left, int top, int right, int bottom, Brush* brush) {
    HRGN rounded = CreateRoundRectRgn(left, top, right, bottom, 5, 5);
    if (rounded) {
      Region clip(rounded);
      g.SetClip(&clip, CombineModeReplace);
      g.FillRectangle(brush, Rect(left, top, right - left, bottom - top));
      DeleteObject(rounded);
    }
    g.SetClip(nothing, CombineModeReplace);
  };
  float y = static_cast<float>(a.top);
  const float step = 0.25f;
  for (int i = 0; i <= 20; ++i) {
    const float shade = i * step;
    const int lhL = TruncInt(c / 2), lhT = TruncInt(y), lhR = TruncInt(2.5 * c), lhB = TruncInt(y + c);
    roundFill(lhL, TruncInt(lhT + shade), lhR, TruncInt(lhB + shade), &white);
    roundFill(lhL, lhT, lhR, lhB, &black);
    const int rhL = TruncInt(a.right - c / 2 - 2 * c), rhT = TruncInt(y), rhR = TruncInt(a.right - c / 2), rhB = TruncInt(y + c);
    roundFill(TruncInt(rhL + shade), TruncInt(rhT + shade), TruncInt(rhR + shade), TruncInt(rhB + shade), &white);
    roundFill(rhL, rhT, rhR, rhB, &black);
    y += 3 * c;
  }
}

void EffectParticleImages(CDC*, RECT* area, Bitmap** frame, void* params) {
  Bitmap* f = FrameOf(frame);
  if (!f || !area || !params) return;
  const int count = ParamInt(params, kParticleParams[6]);
  auto* picture = static_cast<Image*>(CEffectReferences::Resolve(ParamToken(params, kParticleParams[2]), EffectRefKind::Picture));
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
    const int s = CMathManager::RandomInRange(2, particleWidth);
    p.x = p.nx;
    p.y = p.ny;
    Step(p, a, w, h);
    if (s < pw && s < ph) {
      std::unique_ptr<Image> thumb(picture->GetThumbnailImage(static_cast<UINT>(s), static_cast<UINT>(s)));
      if (thumb && thumb->GetLastStatus() == Ok) g.DrawImage(thumb.get(), p.nx, p.ny, s, s);
    } else {
      g.DrawImage(picture, p.nx, p.ny, s, s);
    }
  }
}
