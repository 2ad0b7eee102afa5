// Draws the pictures that the mask and motion presets ship with, into the program folder:
//   Masks/<name>.dat and Masks/<name>Thumb.dat for every mask of Masks/init.msk;
//   Effect/Motion/<file>.dat and Caption/Motion/<file>.dat for every preset of Effect/motion.dat
//   and Caption/capmotion.dat: the preset's path and keyframes drawn small;
//   Caption/Motion/<file>.dat for every caption text style of Caption/capStyle.dat but the first
//   (the plain one): a sample word drawn with the style.
// The pictures are PNG files. A mask is white where the clip shows and black where it is cut away.
//
// Usage: montaro_preset_pictures <Datas folder of the sources> <Datas folder of the program>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Montaro/Compose/MotionManager.h"
#include "Montaro/TextEffect/TextEffectManager.h"
#include "ReUse/EncryptAppDataManager.h"
#include "ReUse/FileDataManager.h"
#include "ReUse/GdiplusDrawing.h"

using namespace Gdiplus;

// The font libraries that draw the caption styles' word keep their caches until the process ends.
extern "C" const char* __lsan_default_suppressions() {
  // LeakSanitizer looks this hook up by its unmangled name, hence the C linkage. Each line of the
  // string is one suppression, matched against the modules and functions on a leak's call stack.
  return "leak:libfontconfig.so\nleak:libfreetype.so\nleak:libpango\nleak:libharfbuzz.so\nleak:libglib-2.0.so\n"
         "leak:libgobject-2.0.so\nleak:libcairo.so\n";
}

namespace {

// All four sizes are 4:3, so the thumbnail shrinks a mask by the same 10/3 both ways (160 / 48 and
// 120 / 36) and a circle stays round.
constexpr INT kMaskWidth = 160, kMaskHeight = 120;
constexpr INT kThumbWidth = 48, kThumbHeight = 36;
constexpr INT kMotionWidth = 64, kMotionHeight = 48;
constexpr INT kStyleWidth = 96, kStyleHeight = 72;

using MaskDrawer = std::function<void(Graphics&, Brush&)>;

// Returns 2 * tips points that alternate between the outer and inner radius. The first lies at -90
// degrees, straight up because y grows downwards; with 5 tips the step is 36 degrees.
std::vector<PointF> Star(float cx, float cy, float outer, float inner, int tips) {
  std::vector<PointF> points;
  for (int i = 0; i < tips * 2; ++i) {
    const double angle = -M_PI / 2 + i * M_PI / tips;
    const float r = i % 2 == 0 ? outer : inner;
    points.emplace_back(static_cast<REAL>(cx + r * std::cos(angle)), static_cast<REAL>(cy + r * std::sin(angle)));
  }
  return points;
}

// The white shape of each mask, drawn over black.
const MaskDrawer* FindMask(const std::string& name) {
  // Built on the first call and kept for the whole run, so the pointers that FindMask returns stay
  // valid. Names must match exactly, and a mask listed in init.msk without an entry here makes
  // MakeMasks fail.
  static const std::vector<std::pair<std::string, MaskDrawer>> kMasks = {
      {"NoMask", [](Graphics& g, Brush& white) { g.FillRectangle(&white, 0, 0, kMaskWidth, kMaskHeight); }},
      {"Circle",
       [](Graphics& g, Brush& white) {
         // The diameter is 108 and the left edge (160 - 120) / 2 + 6 = 26, so the circle spans x
         // 26 to 134 and y 6 to 114, centred on the picture.
         g.FillEllipse(&white, (kMaskWidth - kMaskHeight) / 2 + 6, 6, kMaskHeight - 12, kMaskHeight - 12);
       }},
      {"Ellipse", [](Graphics& g, Brush& white) { g.FillEllipse(&white, 4, 4, kMaskWidth - 8, kMaskHeight - 8); }},
      {"RoundRect",
       [](Graphics& g, Brush& white) {
         GraphicsPath path;
         // r is the width and height of each arc's ellipse, so it is the corner's diameter and the
         // corner radius is 12. The path joins consecutive arcs with straight lines, which form
         // the sides.
         const REAL r = 24, l = 8, t = 8, w = kMaskWidth - 16, h = kMaskHeight - 16;
         path.AddArc(l, t, r, r, 180, 90);
         path.AddArc(l + w - r, t, r, r, 270, 90);
         path.AddArc(l + w - r, t + h - r, r, r, 0, 90);
         path.AddArc(l, t + h - r, r, r, 90, 90);
         path.CloseFigure();
         g.FillPath(&white, &path);
       }},
      {"Diamond",
       [](Graphics& g, Brush& white) {
         const PointF points[] = {{kMaskWidth / 2.0f, 4},
                                  {kMaskWidth - 4.0f, kMaskHeight / 2.0f},
                                  {kMaskWidth / 2.0f, kMaskHeight - 4.0f},
                                  {4, kMaskHeight / 2.0f}};
         g.FillPolygon(&white, points, 4);
       }},
      {"Star",
       [](Graphics& g, Brush& white) {
         // A five-tipped star reaches less far down than up, so its centre is moved 4 pixels down:
         // the top tip lies at y = 4 and the two lower ones near y = 112.
         std::vector<PointF> points = Star(kMaskWidth / 2.0f, kMaskHeight / 2.0f + 4, 60, 25, 5);
         g.FillPolygon(&white, points.data(), static_cast<INT>(points.size()));
       }},
      {"Heart",
       [](Graphics& g, Brush& white) {
         GraphicsPath path;
         const REAL cx = kMaskWidth / 2.0f;
         // The outline starts at the notch, runs down the left side to the point at the bottom and
         // comes back up the right. Each curve must start where the previous one ends, and the
         // right half mirrors the left about cx, so change both halves together.
         path.AddBezier(PointF(cx, 34), PointF(cx - 10, 0), PointF(cx - 72, 6), PointF(cx - 56, 52));
         path.AddBezier(PointF(cx - 56, 52), PointF(cx - 46, 78), PointF(cx - 14, 96), PointF(cx, 114));
         path.AddBezier(PointF(cx, 114), PointF(cx + 14, 96), PointF(cx + 46, 78), PointF(cx + 56, 52));
         path.AddBezier(PointF(cx + 56, 52), PointF(cx + 72, 6), PointF(cx + 10, 0), PointF(cx, 34));
         path.CloseFigure();
         g.FillPath(&white, &path);
       }},
      {"Letterbox",
       [](Graphics& g, Brush& white) { g.FillRectangle(&white, 0, kMaskHeight / 6, kMaskWidth, kMaskHeight * 2 / 3); }},
      {"Blinds",
       [](Graphics& g, Brush& white) {
         // Eight bars 14 wide with gaps of 6; the last one covers x 140 to 153, so the right edge
         // ends in a black gap.
         for (INT x = 0; x < kMaskWidth; x += 20) g.FillRectangle(&white, x, 0, 14, kMaskHeight);
       }},
  };
  for (const auto& [maskName, drawer] : kMasks) {
    if (maskName == name) return &drawer;
  }
  return nullptr;
}

bool SavePng(Image* image, const std::string& path) {
  // The MIME type selects the PNG encoder; the .dat extension in the path plays no part in the
  // format.
  if (!CGdiplusDrawing::SaveImageAs(image, "image/png", path.c_str())) {
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
    return false;
  }
  return true;
}

bool SaveWithThumbnail(Bitmap& picture, const std::string& folder, const std::string& name) {
  Bitmap* thumb = nullptr;
  CGdiplusDrawing::ResizeImage(&picture, kThumbWidth, kThumbHeight, &thumb);
  // ResizeImage hands back a bitmap that this function must free. If it left the pointer null, the
  // result is false, though the full-size picture has already been written by then.
  std::unique_ptr<Bitmap> owned(thumb);
  return SavePng(&picture, folder + "/" + name + ".dat") && owned &&
         SavePng(owned.get(), folder + "/" + name + "Thumb.dat");
}

bool MakeMasks(const std::string& source, const std::string& target) {
  CStringArray lines, names, shown;
  CEncryptAppDataManager::ReadLines((source + "/Masks/init.msk").c_str(), "\r\n", &lines);
  CPtrArray columns;
  columns.Add(&names);
  columns.Add(&shown);
  CFileDataManager::ParseTabTable(&lines, &columns);
  const std::string folder = target + "/Masks";
  std::filesystem::create_directories(folder);
  for (INT_PTR i = 0; i < names.GetSize(); ++i) {
    const std::string name = names[i].GetString();
    const MaskDrawer* draw = FindMask(name);
    // An unknown name ends the whole run with an error instead of skipping the mask; pictures of
    // the masks before it stay on disk.
    if (!draw) {
      std::fprintf(stderr, "no drawing for the mask %s\n", name.c_str());
      return false;
    }
    Bitmap picture(kMaskWidth, kMaskHeight, PixelFormat32bppARGB);
    {
      // The inner scope ends the Graphics before the bitmap is resized and saved, so no drawing on
      // it is still pending.
      Graphics g(&picture);
      g.Clear(Color(255, 0, 0, 0));
      // Without smoothing the edge pixels are either pure black or pure white, with no greys
      // between the shown and the cut parts.
      g.SetSmoothingMode(SmoothingModeNone);
      SolidBrush white(Color(255, 255, 255, 255));
      (*draw)(g, white);
    }
    if (!SaveWithThumbnail(picture, folder, name)) return false;
  }
  return true;
}

// The preset drawn small: the frame, the path as a dotted line, and the item's box at a few
// keyframe times, fading with the keyframes' opacity.
void DrawMotion(Graphics& g, const MotionPreset& preset) {
  g.Clear(Color(255, 40, 44, 52));
  g.SetSmoothingMode(SmoothingModeAntiAlias);
  Pen frame(Color(255, 110, 116, 128), 1);
  g.DrawRectangle(&frame, 2, 2, kMotionWidth - 5, kMotionHeight - 5);
  // Keeps the path inside x 4 to 60 and y 4 to 44, clear of the frame line drawn from 2 to 61 and
  // 2 to 45.
  RECT area{4, 4, kMotionWidth - 4, kMotionHeight - 4};
  const POINT centre{kMotionWidth / 2, kMotionHeight / 2};
  SolidBrush dot(Color(255, 255, 210, 90));
  // A hundred samples from 0.00 to 0.99. Each one gets a fresh cursor, so no lookup depends on the
  // sample before it.
  for (int step = 0; step < 100; ++step) {
    int cursor = 0;
    POINT p =
        CMotionManager::GetPathPosition(step / 100.0f, &cursor, preset.segmentCount, preset.segments, &area, centre);
    // The pair (-10000, -10000) is taken as "no position at this time"; both coordinates have to
    // match for the dot to be left out.
    if (p.x == -10000 && p.y == -10000) continue;
    g.FillEllipse(&dot, static_cast<REAL>(p.x) - 1, static_cast<REAL>(p.y) - 1, 2.0f, 2.0f);
  }
  // Five boxes, at times 0, 0.25, 0.5, 0.75 and 1. All are drawn about the centre of the picture,
  // not along the path, so they show scale, rotation and opacity only.
  for (int step = 0; step <= 4; ++step) {
    int cursor = 0;
    MotionKeyframe key =
        CMotionManager::InterpolateKeyframe(step / 4.0f, &cursor, preset.keyframeCount, preset.keyframes);
    if (key.opacity < 0) continue;
    // Opacity 0 gives alpha 60, 50 gives 60 + 97 = 157 and 100 gives 255. The floor of 60 keeps a
    // fully transparent keyframe faintly visible, and the cap stops larger values from wrapping in
    // the byte.
    const BYTE alpha = static_cast<BYTE>(std::min(255, 60 + key.opacity * 195 / 100));
    Pen box(Color(alpha, 140, 200, 255), 1);
    const REAL w = 24 * key.scaleX, h = 18 * key.scaleY;
    // The box is built around the origin so that it turns about its own middle, and the
    // translation then carries it to the centre. Without the restore, each box would inherit the
    // transforms of those before it.
    GraphicsState state = g.Save();
    g.TranslateTransform(centre.x, centre.y);
    g.RotateTransform(static_cast<REAL>(key.rotation));
    g.DrawRectangle(&box, -w / 2, -h / 2, w, h);
    g.Restore(state);
  }
}

bool MakeMotionPictures(const std::string& list, const std::string& folder) {
  CMotionManager motions;
  CStringArray lines;
  CEncryptAppDataManager::ReadLines(list.c_str(), "\r\n", &lines);
  motions.LoadPresets(&lines, folder.c_str());
  std::filesystem::create_directories(folder);
  // presets and fileNames run in parallel: the same index gives a preset and the name its picture
  // is saved under.
  for (INT_PTR i = 0; i < motions.presets.GetSize(); ++i) {
    Bitmap picture(kMotionWidth, kMotionHeight, PixelFormat32bppARGB);
    {
      Graphics g(&picture);
      DrawMotion(g, motions.presets[i]);
    }
    if (!SavePng(&picture, folder + "/" + motions.fileNames[i].GetString() + ".dat")) return false;
  }
  return true;
}

// A caption style's picture: "Abc" drawn with the style's fill, shadow and outline on the dark
// ground of the motion pictures.
bool MakeStylePictures(const std::string& list, const std::string& folder) {
  CTextEffectManager styles;
  styles.LoadPresetsFromFile(list.c_str());
  std::filesystem::create_directories(folder);
  char word[] = "Abc";
  for (INT_PTR i = 1; i < styles.presets.GetSize(); ++i) {
    // A raw pointer because DrawCaption takes its address. Whatever bitmap the pointer holds after
    // the call is the one saved and deleted.
    auto* picture = new Bitmap(kStyleWidth, kStyleHeight, PixelFormat32bppARGB);
    {
      Graphics g(picture);
      g.Clear(Color(255, 40, 44, 52));
    }
    CaptionStyle style;
    style.text = word;
    // A negative lfHeight asks for a character height of 34 pixels rather than a cell height that
    // includes the internal leading.
    style.font.lfHeight = -34;
    style.font.lfWeight = FW_BOLD;
    std::snprintf(style.font.lfFaceName, sizeof style.font.lfFaceName, "%s", "Arial");
    style.position = RectF(0, 0, 100, 100);
    style.textColour = RGB(255, 255, 255);
    style.transparency = 100;
    style.backColour = -1;
    style.effect = &styles.presets[i];
    const RECT frame{0, 0, kStyleWidth, kStyleHeight};
    CTextEffectManager::DrawCaption(nullptr, frame, &picture, &style);
    // The result is kept so that the bitmap is freed before the early return on failure.
    const bool saved = SavePng(picture, folder + "/" + styles.fileNames[i].GetString() + ".dat");
    delete picture;
    if (!saved) return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <source Datas folder> <program Datas folder>\n", argv[0]);
    return 2;
  }
  const std::string source = argv[1], target = argv[2];
  // The steps stop at the first failure, which exits with 1; a wrong argument count exits with 2
  // before anything is written.
  if (!MakeMasks(source, target)) return 1;
  if (!MakeMotionPictures(source + "/Effect/motion.dat", target + "/Effect/Motion")) return 1;
  if (!MakeMotionPictures(source + "/Caption/capmotion.dat", target + "/Caption/Motion")) return 1;
  // Writes to the same folder as the caption motions and runs after them, so a style that shares a
  // file name with a motion replaces that picture.
  if (!MakeStylePictures(source + "/Caption/capStyle.dat", target + "/Caption/Motion")) return 1;
  return 0;
}
