// Draws the pictures that the program folder ships under Datas at build time:
//   formatimage/<icon>.dat   the pictures of the output format catalogue (one per icon name),
//   Transitions/TransFrom.dat and TransTo.dat, the two scenes of the transition previews,
//   Transitions/<name>.dat   one sample per transition: the transition on its way from TransTo
//                            to TransFrom, drawn by the picture-transition engine itself,
//   samples/Garden.jpg       the clip bin's sample picture.
// Pictures are PNG files with the ".dat" name the data-file reader expects.
//
// Usage: datapics <transition table> <Datas folder>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "ReUse/EncryptAppDataManager.h"
#include "ReUse/FileDataManager.h"
#include "ReUse/GdiplusDrawing.h"
#include "ReUse/ImageWorks/ImageTransition.h"
#include "platform/gdi/gdi.h"
#include "platform/gdiplus/gdiplus.h"

// The font libraries keep their caches until the process ends.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\nleak:libfreetype.so\nleak:libpango\nleak:libharfbuzz.so\nleak:libglib-2.0.so\n"
         "leak:libgobject-2.0.so\nleak:libcairo.so\n";
}

namespace {

namespace fs = std::filesystem;
using namespace Gdiplus;

constexpr int kSceneWidth = 240, kSceneHeight = 180;
// The format pictures fill the cells of the catalogue's grid, which are wide and low; the grid
// writes the profile's name over the top left corner.
constexpr int kIconWidth = 128, kIconHeight = 48;

std::wstring Wide(const std::string& text) { return std::wstring(text.begin(), text.end()); }

bool Save(Bitmap* picture, const fs::path& path, const char* mime = "image/png") {
  fs::create_directories(path.parent_path());
  if (CGdiplusDrawing::SaveImageAs(picture, mime, path.string().c_str())) return true;
  std::fprintf(stderr, "datapics: cannot write %s\n", path.string().c_str());
  return false;
}

void FillRoundRect(Graphics* g, const Brush* brush, REAL x, REAL y, REAL w, REAL h, REAL r) {
  GraphicsPath path;
  path.AddArc(x, y, 2 * r, 2 * r, 180, 90);
  path.AddArc(x + w - 2 * r, y, 2 * r, 2 * r, 270, 90);
  path.AddArc(x + w - 2 * r, y + h - 2 * r, 2 * r, 2 * r, 0, 90);
  path.AddArc(x, y + h - 2 * r, 2 * r, 2 * r, 90, 90);
  path.CloseFigure();
  g->FillPath(brush, &path);
}

void DrawCentredText(Graphics* g, const std::string& text, REAL size, const RectF& box, const Color& colour) {
  Font font(L"DejaVu Sans", size, FontStyleBold, UnitPixel);
  StringFormat format;
  format.SetAlignment(StringAlignmentCenter);
  format.SetLineAlignment(StringAlignmentCenter);
  SolidBrush brush(colour);
  const std::wstring wide = Wide(text);
  g->DrawString(wide.c_str(), static_cast<INT>(wide.size()), &font, box, &format, &brush);
}

// ---- Scenes ----

// A day landscape: sky, sun, two hills and a tree, with a badge letter.
void DrawDayScene(Graphics* g, REAL w, REAL h, const std::string& badge) {
  LinearGradientBrush sky(RectF(0, 0, w, h * 0.7f), Color(255, 70, 140, 220), Color(255, 190, 225, 250),
                          LinearGradientModeVertical);
  g->FillRectangle(&sky, 0.0f, 0.0f, w, h);
  SolidBrush sun(Color(255, 255, 220, 80));
  g->FillEllipse(&sun, w * 0.7f, h * 0.1f, h * 0.22f, h * 0.22f);
  SolidBrush far(Color(255, 90, 160, 90)), near(Color(255, 50, 130, 60));
  g->FillEllipse(&far, -w * 0.2f, h * 0.55f, w * 0.9f, h * 0.8f);
  g->FillEllipse(&near, w * 0.3f, h * 0.62f, w * 1.0f, h * 0.8f);
  SolidBrush trunk(Color(255, 110, 70, 40)), leaves(Color(255, 30, 100, 40));
  g->FillRectangle(&trunk, w * 0.2f, h * 0.5f, w * 0.03f, h * 0.16f);
  g->FillEllipse(&leaves, w * 0.14f, h * 0.32f, w * 0.15f, h * 0.22f);
  if (badge.empty()) return;
  SolidBrush disc(Color(200, 255, 255, 255));
  g->FillEllipse(&disc, w * 0.04f, h * 0.05f, h * 0.3f, h * 0.3f);
  DrawCentredText(g, badge, h * 0.2f, RectF(w * 0.04f, h * 0.05f, h * 0.3f, h * 0.3f), Color(255, 40, 90, 170));
}

// A night scene: dark sky, moon, stars and a city skyline, with a badge letter at the other corner.
void DrawNightScene(Graphics* g, REAL w, REAL h, const std::string& badge) {
  LinearGradientBrush sky(RectF(0, 0, w, h), Color(255, 10, 15, 50), Color(255, 80, 40, 110),
                          LinearGradientModeVertical);
  g->FillRectangle(&sky, 0.0f, 0.0f, w, h);
  SolidBrush star(Color(255, 255, 255, 230));
  for (int i = 0; i < 40; ++i) {
    const REAL x = std::fmod(i * 0.618034f, 1.0f) * w, y = std::fmod(i * 0.381966f * 1.7f, 0.6f) * h;
    g->FillEllipse(&star, x, y, 2.0f, 2.0f);
  }
  SolidBrush moon(Color(255, 250, 245, 210)), shade(Color(255, 10, 15, 50));
  g->FillEllipse(&moon, w * 0.72f, h * 0.08f, h * 0.24f, h * 0.24f);
  g->FillEllipse(&shade, w * 0.76f, h * 0.06f, h * 0.22f, h * 0.22f);
  SolidBrush block(Color(255, 25, 25, 35)), window(Color(255, 250, 210, 90));
  const REAL heights[] = {0.35f, 0.5f, 0.28f, 0.42f, 0.6f, 0.3f, 0.45f, 0.38f};
  const REAL step = w / 8;
  for (int i = 0; i < 8; ++i) {
    const REAL top = h * (1 - heights[i]);
    g->FillRectangle(&block, i * step, top, step - 2, h - top);
    for (REAL y = top + 6; y < h - 6; y += 10)
      for (REAL x = i * step + 4; x < (i + 1) * step - 6; x += 8)
        if (static_cast<int>(x * 7 + y * 3) % 3) g->FillRectangle(&window, x, y, 3.0f, 4.0f);
  }
  if (badge.empty()) return;
  SolidBrush disc(Color(200, 255, 255, 255));
  const RectF place(w * 0.96f - h * 0.3f, h * 0.65f, h * 0.3f, h * 0.3f);
  g->FillEllipse(&disc, place);
  DrawCentredText(g, badge, h * 0.2f, place, Color(255, 90, 40, 120));
}

std::unique_ptr<Bitmap> Scene(bool day, int w, int h, const std::string& badge) {
  auto picture = std::make_unique<Bitmap>(w, h, PixelFormat32bppARGB);
  Graphics g(picture.get());
  g.SetSmoothingMode(SmoothingModeAntiAlias);
  g.SetTextRenderingHint(TextRenderingHintAntiAlias);
  if (day)
    DrawDayScene(&g, REAL(w), REAL(h), badge);
  else
    DrawNightScene(&g, REAL(w), REAL(h), badge);
  return picture;
}

// ---- Format pictures ----

enum class Glyph { Film, Note, Player, Phone, Console };

struct FormatIcon {
  const char* icon;
  const char* label;
  Color colour;
  Glyph glyph;
};

const FormatIcon kFormatIcons[] = {
    {"mp4", "MP4", Color(255, 40, 110, 200), Glyph::Film},
    {"avi", "AVI", Color(255, 200, 80, 40), Glyph::Film},
    {"wmv", "WMV", Color(255, 30, 140, 120), Glyph::Film},
    {"flv", "FLV", Color(255, 200, 40, 40), Glyph::Film},
    {"mpg", "MPG", Color(255, 110, 70, 170), Glyph::Film},
    {"mov", "MOV", Color(255, 90, 90, 100), Glyph::Film},
    {"3gp", "3GP", Color(255, 60, 150, 60), Glyph::Phone},
    {"mp3", "MP3", Color(255, 220, 130, 20), Glyph::Note},
    {"wav", "WAV", Color(255, 150, 110, 40), Glyph::Note},
    {"ipod", "iPod", Color(255, 120, 120, 130), Glyph::Player},
    {"iphone", "iPhone", Color(255, 50, 50, 60), Glyph::Phone},
    {"psp", "PSP", Color(255, 30, 60, 140), Glyph::Console},
    {"mobile", "Mobile", Color(255, 0, 120, 170), Glyph::Phone},
    {"xbox", "Xbox", Color(255, 40, 140, 40), Glyph::Console},
};

void DrawGlyph(Graphics* g, Glyph glyph, REAL s) {
  SolidBrush white(Color(235, 255, 255, 255)), dark(Color(255, 40, 40, 40));
  Pen pen(Color(235, 255, 255, 255), s * 0.05f);
  switch (glyph) {
    case Glyph::Film: {
      g->FillRectangle(&white, s * 0.22f, s * 0.14f, s * 0.56f, s * 0.4f);
      for (int i = 0; i < 4; ++i) {
        g->FillRectangle(&dark, s * (0.26f + 0.13f * i), s * 0.17f, s * 0.07f, s * 0.05f);
        g->FillRectangle(&dark, s * (0.26f + 0.13f * i), s * 0.46f, s * 0.07f, s * 0.05f);
      }
      SolidBrush play(Color(255, 40, 40, 40));
      const PointF triangle[] = {{s * 0.44f, s * 0.26f}, {s * 0.44f, s * 0.42f}, {s * 0.58f, s * 0.34f}};
      g->FillPolygon(&play, triangle, 3);
      break;
    }
    case Glyph::Note:
      g->FillEllipse(&white, s * 0.3f, s * 0.4f, s * 0.16f, s * 0.12f);
      g->FillEllipse(&white, s * 0.56f, s * 0.34f, s * 0.16f, s * 0.12f);
      g->DrawLine(&pen, s * 0.45f, s * 0.46f, s * 0.45f, s * 0.16f);
      g->DrawLine(&pen, s * 0.71f, s * 0.4f, s * 0.71f, s * 0.1f);
      g->FillPolygon(&white,
                     std::vector<PointF>{
                         {s * 0.43f, s * 0.14f}, {s * 0.73f, s * 0.08f}, {s * 0.73f, s * 0.16f}, {s * 0.43f, s * 0.22f}}
                         .data(),
                     4);
      break;
    case Glyph::Player:
      FillRoundRect(g, &white, s * 0.34f, s * 0.08f, s * 0.32f, s * 0.5f, s * 0.05f);
      g->FillRectangle(&dark, s * 0.38f, s * 0.12f, s * 0.24f, s * 0.18f);
      g->FillEllipse(&dark, s * 0.41f, s * 0.34f, s * 0.18f, s * 0.18f);
      g->FillEllipse(&white, s * 0.47f, s * 0.4f, s * 0.06f, s * 0.06f);
      break;
    case Glyph::Phone:
      FillRoundRect(g, &white, s * 0.36f, s * 0.06f, s * 0.28f, s * 0.52f, s * 0.05f);
      g->FillRectangle(&dark, s * 0.39f, s * 0.12f, s * 0.22f, s * 0.36f);
      break;
    case Glyph::Console:
      FillRoundRect(g, &white, s * 0.16f, s * 0.2f, s * 0.68f, s * 0.3f, s * 0.12f);
      g->FillRectangle(&dark, s * 0.26f, s * 0.32f, s * 0.12f, s * 0.04f);
      g->FillRectangle(&dark, s * 0.30f, s * 0.28f, s * 0.04f, s * 0.12f);
      g->FillEllipse(&dark, s * 0.6f, s * 0.27f, s * 0.06f, s * 0.06f);
      g->FillEllipse(&dark, s * 0.68f, s * 0.35f, s * 0.06f, s * 0.06f);
      break;
  }
}

bool WriteFormatIcons(const fs::path& folder) {
  for (const FormatIcon& item : kFormatIcons) {
    Bitmap picture(kIconWidth, kIconHeight, PixelFormat32bppARGB);
    Graphics g(&picture);
    g.SetSmoothingMode(SmoothingModeAntiAlias);
    g.SetTextRenderingHint(TextRenderingHintAntiAlias);
    g.Clear(Color(0, 0, 0, 0));
    const REAL w = kIconWidth, h = kIconHeight;
    const Color light(255, std::min(255, item.colour.GetR() + 90), std::min(255, item.colour.GetG() + 90),
                      std::min(255, item.colour.GetB() + 90));
    LinearGradientBrush tile(RectF(0, 0, w, h), light, item.colour, LinearGradientModeVertical);
    FillRoundRect(&g, &tile, 1, 1, w - 2, h - 2, h * 0.2f);
    // The glyph in a square at the right, the format's short name below the grid's label.
    const REAL side = h * 1.1f;
    g.TranslateTransform(w - side - 2, h * 0.2f);
    DrawGlyph(&g, item.glyph, side);
    g.ResetTransform();
    DrawCentredText(&g, item.label, h * (std::string(item.label).size() > 4 ? 0.3f : 0.36f),
                    RectF(4, h * 0.42f, w - side - 6, h * 0.54f), Color(255, 255, 255, 255));
    if (!Save(&picture, folder / (std::string(item.icon) + ".dat"))) return false;
  }
  return true;
}

// ---- Transition samples ----

// The transition of code `code` two fifths of the way: the incoming picture revealed over the
// outgoing one (at half-way some sweeps and diagonal wipes look alike).
std::unique_ptr<Bitmap> TransitionSample(Bitmap* outgoing, Bitmap* incoming, int code) {
  // A colour canvas as the gallery's window has (a bitmap made for a fresh memory DC would have
  // one bit per pixel).
  HDC display = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
  HDC screen = CreateCompatibleDC(display);
  HBITMAP canvas = CreateCompatibleBitmap(display, kSceneWidth, kSceneHeight);
  DeleteDC(display);
  HGDIOBJ old = SelectObject(screen, canvas);
  CGdiplusDrawing::DrawImageOnDC(screen, outgoing, 0, 0, kSceneWidth, kSceneHeight);
  CImageSpecial engine;
  RECT rect{0, 0, kSceneWidth, kSceneHeight};
  engine.SetTarget(&screen, incoming, &rect);
  engine.SetTransition(2, code, 10);
  // A step draws the whole shape reached so far; the block dissolve adds the blocks of each step,
  // so it runs through every step up to there.
  constexpr unsigned kSteps = 100, kShown = kSteps * 2 / 5;
  constexpr int kBlockDissolve = 7;
  for (unsigned step = code == kBlockDissolve ? 1 : kShown; step <= kShown; ++step) {
    engine.RenderStep(kSteps, step);
    if (engine.resultBitmap) DeleteObject(engine.resultBitmap);
    engine.resultBitmap = nullptr;
  }
  SelectObject(screen, old);
  std::unique_ptr<Bitmap> sample(Bitmap::FromHBITMAP(canvas, nullptr));
  DeleteObject(canvas);
  DeleteDC(screen);
  return sample;
}

bool WriteTransitions(const fs::path& table, const fs::path& folder) {
  CStringArray lines;
  CEncryptAppDataManager::ReadLines(table.string().c_str(), "\r\n", &lines);
  CStringArray keys, names;
  CPtrArray columns;
  columns.Add(&keys);
  columns.Add(&names);
  CFileDataManager::ParseTabTable(&lines, &columns);
  if (names.IsEmpty()) {
    std::fprintf(stderr, "datapics: no transitions in %s\n", table.string().c_str());
    return false;
  }
  auto outgoing = Scene(true, kSceneWidth, kSceneHeight, "A");
  auto incoming = Scene(false, kSceneWidth, kSceneHeight, "B");
  if (!Save(outgoing.get(), folder / "TransTo.dat") || !Save(incoming.get(), folder / "TransFrom.dat")) return false;
  for (INT_PTR i = 0; i < names.GetSize(); ++i) {
    auto sample = TransitionSample(outgoing.get(), incoming.get(), static_cast<int>(i) + 1);
    if (!sample || !Save(sample.get(), folder / (std::string(names[i]) + ".dat"))) return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: datapics <transition table> <Datas folder>\n");
    return 2;
  }
  ULONG_PTR token = 0;
  GdiplusStartupInput input;
  GdiplusStartup(&token, &input, nullptr);
  const fs::path datas = argv[2];
  bool ok = WriteFormatIcons(datas / "formatimage") && WriteTransitions(argv[1], datas / "Transitions");
  if (ok) {
    auto garden = Scene(true, 640, 480, "");
    ok = Save(garden.get(), datas / "samples" / "Garden.jpg", "image/jpeg");
  }
  GdiplusShutdown(token);
  return ok ? 0 : 1;
}
