// Draws the pictures that the effect engine's shipped data names, into the program folder, at
// build time:
//   Datas/Effect/Fpts/<file>.dat   the part pictures named by fpinfo.dat (second column)
//   Datas/Effect/Parts/<nn>.dat    the particle pictures; "16" is the one a new particle effect uses
//   Datas/Effect/DefaultImdr.dat   the default picture of the picture overlay
//   Datas/Effect/FS/<caption>.dat  one gallery picture per effect, named by lang_ef/eng.dat: the
//                                  effect with its default block applied to a small drawn scene
// All pictures are PNG files under the ".dat" names the engine reads.
//
// Usage: montaro_effect_pictures <source Datas/Effect folder> <program folder>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <random>

#include "Montaro/VideoEffect/EffectTable.h"
#include "Montaro/VideoEffect/VideoEffectManager.h"
#include "ReUse/EncryptAppDataManager.h"
#include "ReUse/FileDataManager.h"
#include "ReUse/GdiplusDrawing.h"
#include "platform/gdiplus/gdiplus.h"

using namespace Gdiplus;

namespace {

constexpr double kPi = 3.14159265358979;

enum class Look { Gradient, Radial, Stripes, Dots, Checker, Frame, Rings, Stars, Planks, Weave, Bubbles };

// The role of the colours depends on the look: for stripes, dots, checker and stars `from` is the
// ground and `to` the pattern, for a radial design they are centre and rim, and elsewhere the two
// are blended.
struct Design {
  Look look;
  ARGB from, to;
};

// One design per part picture, by number.
const Design kParts[] = {
    {Look::Weave, 0xFFD8C8A8, 0xFF8A7A5A},    {Look::Gradient, 0xFFFF9A3C, 0xFF5A2A82},
    {Look::Gradient, 0xFF8FD8FF, 0xFF0A3A7A}, {Look::Stars, 0xFF2E7D32, 0xFF0B3D0B},
    {Look::Dots, 0xFFF8BBD0, 0xFFC2185B},     {Look::Stripes, 0xFFD1C4E9, 0xFF7E57C2},
    {Look::Frame, 0xFFFFD54F, 0xFF8D6E00},    {Look::Frame, 0xFFECEFF1, 0xFF607D8B},
    {Look::Dots, 0xFFFFFFFF, 0xFF1E88E5},     {Look::Stripes, 0xFFFFFFFF, 0xFFE53935},
    {Look::Stars, 0xFF0D1B3E, 0xFFFFF59D},    {Look::Radial, 0xFFFFFFFF, 0xFF000000},
    {Look::Stripes, 0xFFFF0000, 0xFF0000FF},  {Look::Checker, 0xFFFFFFFF, 0xFF424242},
    {Look::Rings, 0xFFFFF3E0, 0xFFFF6F00},    {Look::Stripes, 0xFFE0E0E0, 0xFF616161},
    {Look::Radial, 0xFFFFFDE7, 0xFF212121},   {Look::Rings, 0xFFE1F5FE, 0xFF0277BD},
    {Look::Bubbles, 0xFFFFCC80, 0xFFBF360C},  {Look::Gradient, 0xFFFFFFFF, 0xFF81D4FA},
    {Look::Gradient, 0xFFFFE0B2, 0xFFFF8A65}, {Look::Dots, 0xFFE0F2F1, 0xFF26A69A},
    {Look::Stars, 0xFF000033, 0xFFFFFFFF},    {Look::Gradient, 0xFFFFE082, 0xFFA1887F},
    {Look::Stripes, 0xFF1DE9B6, 0xFF311B92},  {Look::Checker, 0xFF1565C0, 0xFF90CAF9},
    {Look::Bubbles, 0xFFFFF8E1, 0xFFFFA000},  {Look::Dots, 0xFFFFEBEE, 0xFFB71C1C},
    {Look::Radial, 0xFF80DEEA, 0xFF006064},   {Look::Gradient, 0xFFCE93D8, 0xFF4A148C},
    {Look::Rings, 0xFFCFD8DC, 0xFF37474F},    {Look::Bubbles, 0xFFFFAB91, 0xFFD84315},
    {Look::Stars, 0xFFC5E1A5, 0xFF33691E},    {Look::Gradient, 0xFF5C6BC0, 0xFF1A1A2E},
    {Look::Planks, 0xFFBC8A5F, 0xFF6D4C41},
};

// Blends each channel, alpha included, in a straight line: t = 0 gives a, t = 1 gives b, and 255
// against 0 at t = 0.2 gives 204. Keep t within 0..1, since the cast to a byte does not clamp.
Color Mix(ARGB a, ARGB b, double t) {
  auto ch = [t](ARGB x, ARGB y, int shift) {
    return static_cast<BYTE>(std::lround(((x >> shift) & 0xFF) * (1 - t) + ((y >> shift) & 0xFF) * t));
  };
  return Color(ch(a, b, 24), ch(a, b, 16), ch(a, b, 8), ch(a, b, 0));
}

// Takes ten corners 36 degrees apart, alternately on the outer and the inner radius. The first
// lies at -90 degrees, which points up because y grows downwards.
void FillStar(Graphics& g, Brush* brush, double cx, double cy, double outer, double inner) {
  PointF points[10];
  for (int i = 0; i < 10; ++i) {
    double r = i % 2 ? inner : outer, angle = -kPi / 2 + i * kPi / 5;
    points[i] = PointF(static_cast<REAL>(cx + r * std::cos(angle)), static_cast<REAL>(cy + r * std::sin(angle)));
  }
  g.FillPolygon(brush, points, 10);
}

// The generator is local and seeded by the caller, so the random looks of one picture do not
// depend on which pictures were drawn before it.
void DrawPart(Graphics& g, const Design& d, int W, int H, unsigned seed) {
  std::mt19937 random(seed);
  SolidBrush back(Color(d.from)), fore(Color(d.to));
  g.FillRectangle(&back, 0, 0, W, H);
  switch (d.look) {
    case Look::Gradient: {
      LinearGradientBrush brush(Rect(0, 0, W, H), Color(d.from), Color(d.to), LinearGradientModeVertical);
      g.FillRectangle(&brush, 0, 0, W, H);
      break;
    }
    case Look::Radial: {
      GraphicsPath path;
      // The ellipse is half as large again as the picture, so that its gradient reaches the
      // corners: at 320 x 240 it spans -80..400 by -60..300, and a corner lies about 94 % of the
      // way from centre to rim.
      path.AddEllipse(-W / 4, -H / 4, W * 3 / 2, H * 3 / 2);
      PathGradientBrush brush(&path);
      brush.SetCenterColor(Color(d.from));
      Color edge(d.to);
      INT count = 1;
      brush.SetSurroundColors(&edge, &count);
      g.FillRectangle(&fore, 0, 0, W, H);
      g.FillPath(&brush, &path);
      break;
    }
    case Look::Stripes:
      // Each band moves right by H on its way down, so the first must start at -H to reach the
      // bottom left corner. Bands are 12 wide with gaps of 12.
      for (int x = -H; x < W; x += 24) {
        PointF band[4] = {PointF(REAL(x), 0), PointF(REAL(x + 12), 0), PointF(REAL(x + 12 + H), REAL(H)),
                          PointF(REAL(x + H), REAL(H))};
        g.FillPolygon(&fore, band, 4);
      }
      break;
    case Look::Dots:
      for (int y = 12; y < H; y += 30) {
        // Odd rows start half a pitch further right: y = 42 gives row 1 and x = 27, 57 and so on,
        // against 12, 42 in row 0.
        for (int x = (y / 30) % 2 ? 27 : 12; x < W; x += 30) g.FillEllipse(&fore, x - 8, y - 8, 16, 16);
      }
      break;
    case Look::Checker:
      for (int y = 0; y < H; y += 20) {
        for (int x = (y / 20) % 2 ? 20 : 0; x < W; x += 40) g.FillRectangle(&fore, x, y, 20, 20);
      }
      break;
    case Look::Frame: {
      SolidBrush inside(Color(0xFF202020));
      g.FillRectangle(&fore, 0, 0, W, H);
      LinearGradientBrush rim(Rect(0, 0, W, H), Color(d.from), Color(d.to), 45.0f);
      g.FillRectangle(&rim, 0, 0, W, H);
      g.FillRectangle(&inside, W / 10, H / 10, W * 8 / 10, H * 8 / 10);
      Pen line(Color(d.from), 3.0f);
      // The line runs 6 pixels outside the dark panel on every side, hence 12 more in width and
      // height.
      g.DrawRectangle(&line, W / 10 - 6, H / 10 - 6, W * 8 / 10 + 12, H * 8 / 10 + 12);
      break;
    }
    case Look::Rings:
      // Discs go from large to small, each leaving an 18 pixel ring of the one before; the other
      // order would hide them all under the largest. A step of 18 changes r / 18 by exactly one,
      // so the two shades alternate.
      for (int r = std::max(W, H); r > 0; r -= 18) {
        SolidBrush ring(Mix(d.from, d.to, (r / 18) % 2 ? 0.2 : 0.8));
        g.FillEllipse(&ring, W / 2 - r, H / 2 - r, 2 * r, 2 * r);
      }
      break;
    case Look::Stars:
      for (int i = 0; i < 24; ++i) {
        double x = random() % W, y = random() % H, size = 6 + random() % 14;
        FillStar(g, &fore, x, y, size, size * 0.45);
      }
      break;
    case Look::Planks:
      for (int y = 0; y < H; y += 24) {
        // Three shades repeat down the picture (t = 0, 0.3, 0.6). Planks are 22 high on a pitch of
        // 24, so the ground shows as a 2 pixel seam, and the joints below are staggered by row.
        SolidBrush plank(Mix(d.from, d.to, (y / 24) % 3 * 0.3));
        g.FillRectangle(&plank, 0, y, W, 22);
        for (int x = (y / 24) % 2 ? 60 : 130; x < W; x += 170) g.FillRectangle(&fore, x, y, 2, 22);
      }
      break;
    case Look::Weave:
      for (int y = 0; y < H; y += 4) {
        for (int x = 0; x < W; x += 4) {
          // The grain adds 0 to 0.225 to the base, so t stays between 0.15 and 0.675.
          SolidBrush thread(Mix(d.from, d.to, ((x / 4 + y / 4) % 2 ? 0.15 : 0.45) + (random() % 10) / 40.0));
          g.FillRectangle(&thread, x, y, 4, 4);
        }
      }
      break;
    case Look::Bubbles:
      for (int i = 0; i < 30; ++i) {
        int r = 8 + random() % 30;
        SolidBrush disc(Mix(d.from, d.to, (random() % 100) / 100.0));
        // The generator's result is unsigned, so it is cast before r is subtracted; otherwise 5 -
        // 20 would wrap instead of giving -15. Discs may hang over the edges.
        g.FillEllipse(&disc, static_cast<int>(random() % W) - r, static_cast<int>(random() % H) - r, 2 * r, 2 * r);
      }
      break;
  }
}

// The particle pictures: small shapes on a transparent ground.
void DrawParticle(Graphics& g, int index, int S) {
  g.SetSmoothingMode(SmoothingModeAntiAlias);
  switch (index) {
    case 0: {  // snow flake
      Pen pen(Color(0xFFFFFFFF), 3.0f);
      // Three lines through the centre, 60 degrees apart, make the six arms.
      for (int i = 0; i < 3; ++i) {
        double a = i * kPi / 3;
        g.DrawLine(&pen, REAL(S / 2 - S * 0.45 * std::cos(a)), REAL(S / 2 - S * 0.45 * std::sin(a)),
                   REAL(S / 2 + S * 0.45 * std::cos(a)), REAL(S / 2 + S * 0.45 * std::sin(a)));
      }
      break;
    }
    case 1: {  // leaf
      SolidBrush brush(Color(0xFFE67E22));
      // The ellipse is drawn about the origin; GDI+ prepends transforms by default, so it is
      // turned first and then moved to the centre. Swapping the two calls would swing it away from
      // the centre.
      g.TranslateTransform(REAL(S / 2), REAL(S / 2));
      g.RotateTransform(35);
      g.FillEllipse(&brush, RectF(REAL(-S * 0.45), REAL(-S * 0.2), REAL(S * 0.9), REAL(S * 0.4)));
      g.ResetTransform();
      break;
    }
    case 2: {  // heart
      SolidBrush brush(Color(0xFFE53935));
      g.FillEllipse(&brush, RectF(REAL(S * 0.1), REAL(S * 0.15), REAL(S * 0.42), REAL(S * 0.42)));
      g.FillEllipse(&brush, RectF(REAL(S * 0.48), REAL(S * 0.15), REAL(S * 0.42), REAL(S * 0.42)));
      PointF tip[3] = {PointF(REAL(S * 0.12), REAL(S * 0.45)), PointF(REAL(S * 0.88), REAL(S * 0.45)),
                       PointF(REAL(S * 0.5), REAL(S * 0.92))};
      g.FillPolygon(&brush, tip, 3);
      break;
    }
    case 3: {  // flower
      SolidBrush petal(Color(0xFFF48FB1)), heart(Color(0xFFFFEB3B));
      for (int i = 0; i < 5; ++i) {
        double a = i * 2 * kPi / 5;
        g.FillEllipse(&petal, RectF(REAL(S / 2 + S * 0.25 * std::cos(a) - S * 0.18),
                                    REAL(S / 2 + S * 0.25 * std::sin(a) - S * 0.18), REAL(S * 0.36), REAL(S * 0.36)));
      }
      g.FillEllipse(&heart, RectF(REAL(S * 0.38), REAL(S * 0.38), REAL(S * 0.24), REAL(S * 0.24)));
      break;
    }
    case 4: {  // bubble
      Pen rim(Color(0xC0FFFFFF), 2.0f);
      SolidBrush glass(Color(0x4080D8FF)), shine(Color(0xE0FFFFFF));
      g.FillEllipse(&glass, 3, 3, S - 6, S - 6);
      g.DrawEllipse(&rim, 3, 3, S - 6, S - 6);
      g.FillEllipse(&shine, S / 4, S / 5, S / 5, S / 7);
      break;
    }
    // Index 5 from main lands here and is saved as 11 + 5 = "16", the picture a new particle
    // effect uses.
    default: {  // star
      SolidBrush brush(Color(0xFFFFD740));
      // The centre sits 2 pixels low because a five-pointed star reaches further up than down:
      // with S = 64 it spans about y = 3 to 59.
      FillStar(g, &brush, S / 2.0, S / 2.0 + 2, S * 0.48, S * 0.2);
      break;
    }
  }
}

// The scene the gallery pictures show the effects on.
std::unique_ptr<Bitmap> Scene(int W, int H) {
  auto scene = std::make_unique<Bitmap>(W, H, PixelFormat32bppARGB);
  Graphics g(scene.get());
  g.SetSmoothingMode(SmoothingModeAntiAlias);
  // The blend ends at two thirds of the height and the brush repeats below that; at 96 x 72 the
  // hills hide everything from y = 48 down.
  LinearGradientBrush sky(Rect(0, 0, W, H * 2 / 3), Color(0xFF4FC3F7), Color(0xFFFFF59D), LinearGradientModeVertical);
  g.FillRectangle(&sky, 0, 0, W, H);
  SolidBrush sun(Color(0xFFFFB300)), hill(Color(0xFF43A047)), far(Color(0xFF2E7D32)), wall(Color(0xFFEFEBE9)),
      roof(Color(0xFFC62828));
  g.FillEllipse(&sun, W * 68 / 100, H / 10, W / 6, W / 6);
  g.FillEllipse(&far, -W / 3, H / 2, W, H);
  g.FillEllipse(&hill, W / 4, H * 6 / 10, W, H);
  g.FillRectangle(&wall, W / 6, H / 2, W / 4, H / 4);
  PointF top[3] = {PointF(REAL(W / 6 - 4), REAL(H / 2)), PointF(REAL(W / 6 + W / 8), REAL(H / 3)),
                   PointF(REAL(W / 6 + W / 4 + 4), REAL(H / 2))};
  g.FillPolygon(&roof, top, 3);
  return scene;
}

// The MIME type picks the format, not the ".dat" name. A folder that cannot be made raises an
// exception from create_directories, so false means that the picture itself could not be written.
bool Save(Image* picture, const std::filesystem::path& path) {
  std::filesystem::create_directories(path.parent_path());
  if (CGdiplusDrawing::SaveImageAs(picture, "image/png", CString(path.string().c_str()))) return true;
  std::fprintf(stderr, "montaro_effect_pictures: cannot write %s\n", path.string().c_str());
  return false;
}

// The first and second columns of a shipped list.
void ReadList(const std::filesystem::path& path, CStringArray* first, CStringArray* second) {
  CStringArray lines;
  CEncryptAppDataManager::ReadLines(CString(path.string().c_str()), "\r\n", &lines);
  CPtrArray columns;
  // The array holds the addresses of the caller's lists, and the order of the two Add calls
  // decides which list gets which column.
  columns.Add(first);
  columns.Add(second);
  CFileDataManager::ParseTabTable(&lines, &columns);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: montaro_effect_pictures <source Datas/Effect folder> <program folder>\n");
    return 2;
  }
  const std::filesystem::path source = argv[1], program = argv[2];
  const std::filesystem::path target = program / "Datas" / "Effect";
  // Gathers the results with &=, which does not short-circuit: after one failed picture the rest
  // are still drawn and saved, and the exit code becomes 1.
  bool ok = true;

  CStringArray partTitles, partFiles;
  ReadList(source / "fpinfo.dat", &partTitles, &partFiles);
  for (INT_PTR i = 0; i < partFiles.GetSize(); ++i) {
    Bitmap picture(320, 240, PixelFormat32bppARGB);
    Graphics g(&picture);
    // Designs repeat when the list is longer than the 35 in the table: entry i = 35 takes the
    // first design again, but with seed 36 instead of 1, so its grain differs.
    DrawPart(g, kParts[static_cast<size_t>(i) % std::size(kParts)], 320, 240, static_cast<unsigned>(i + 1));
    ok &= Save(&picture, target / "Fpts" / (std::string(partFiles[i]) + ".dat"));
  }
  for (int i = 0; i < 6; ++i) {
    Bitmap picture(64, 64, PixelFormat32bppARGB);
    Graphics g(&picture);
    g.Clear(Color(0x00000000));
    DrawParticle(g, i, 64);
    ok &= Save(&picture, target / "Parts" / (std::to_string(11 + i) + ".dat"));
  }
  {
    Bitmap picture(200, 150, PixelFormat32bppARGB);
    Graphics g(&picture);
    g.Clear(Color(0x00000000));
    LinearGradientBrush plate(Rect(0, 0, 200, 150), Color(0xFF1E88E5), Color(0xFF0D47A1), LinearGradientModeVertical);
    g.FillRectangle(&plate, 0, 0, 200, 150);
    SolidBrush white(Color(0xFFFFFFFF));
    FillStar(g, &white, 100, 78, 60, 24);
    ok &= Save(&picture, target / "DefaultImdr.dat");
  }

  // The gallery: every effect with its default block over the scene.
  CVideoEffectManager manager;
  // Reads from the program folder that the steps above have just filled, so it must stay after
  // them.
  manager.LoadShippedData(CString(program.string().c_str()));
  CStringArray captions, unused;
  ReadList(source / "lang_ef" / "eng.dat", &captions, &unused);
  // The line number of a caption is the effect id, so the loop ends at the shorter of table and
  // list.
  for (int id = 0; id < kEffectCount && id < captions.GetSize(); ++id) {
    // Every effect needs a fresh scene, because a routine changes the frame in place.
    std::unique_ptr<Bitmap> frame = Scene(96, 72);
    std::vector<uint8_t> block = manager.CreateDefaultParams(id);
    RECT area = {0, 0, 96, 72};
    // The routine takes the address of a frame pointer, so it gets this plain copy while the
    // unique_ptr keeps ownership.
    Bitmap* pointer = frame.get();
    // An effect without a block gets null, not the data pointer of an empty vector, which need not
    // be null.
    manager.ApplyEffect(id, nullptr, &area, &pointer, block.empty() ? nullptr : block.data(),
                        static_cast<int>(block.size()));
    ok &= Save(frame.get(), target / "FS" / (std::string(captions[id]) + ".dat"));
  }
  return ok ? 0 : 1;
}
