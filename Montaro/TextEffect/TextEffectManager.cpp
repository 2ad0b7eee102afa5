#include "Montaro/TextEffect/TextEffectManager.h"

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "ReUse/FileManager.h"
#include "ReUse/GdiplusDrawing.h"
#include "ReUse/StringManager.h"

using namespace Gdiplus;

namespace {

std::atomic<CaptionMotionSampler> g_captionMotionSampler{nullptr};

// A decimal integer as the preset files write it: blanks skipped, an optional sign, the digits up
// to the first other character; no digits read as 0. The value wraps in 32 bits, so an ARGB
// colour may be written as its unsigned value.
int32_t ParseWrappingInt(const CString& text) {
  const char* p = text.GetString();
  while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\v' || *p == '\f' || *p == '\r') ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  uint32_t value = 0;
  for (; *p >= '0' && *p <= '9'; ++p) value = value * 10u + static_cast<uint32_t>(*p - '0');
  if (negative) value = 0u - value;
  return static_cast<int32_t>(value);
}

// The numbers of one group, missing ones reading as 0.
struct NumberGroup {
  CStringArray numbers;
  int32_t At(int i) const { return i < numbers.GetSize() ? ParseWrappingInt(numbers[i]) : 0; }
};

NumberGroup GroupAt(const CStringArray& groups, int i) {
  NumberGroup g;
  if (i < groups.GetSize()) CStringManager::SplitString(groups[i], ",", &g.numbers, 0, "");
  return g;
}

TextEffectPreset ParsePreset(const CString& numbersField) {
  CStringArray groups;
  CStringManager::SplitString(numbersField, ";", &groups, 0, "");
  NumberGroup fill = GroupAt(groups, 0), shadow = GroupAt(groups, 1), outline = GroupAt(groups, 2);
  TextEffectPreset p;
  p.fillAlpha = static_cast<uint8_t>(fill.At(0));
  p.fillTopColour = fill.At(1);
  p.fillBottomColour = fill.At(2);
  p.shadowOffset = shadow.At(0);
  p.shadowSpare = shadow.At(1);
  p.shadowAlpha = static_cast<uint8_t>(shadow.At(2));
  p.shadowColour = shadow.At(3);
  p.outlineGradientWidth = outline.At(0);
  p.outlineSpare = outline.At(1);
  p.outlineAlpha = static_cast<uint8_t>(outline.At(2));
  p.outlineTopColour = outline.At(3);
  p.outlineBottomColour = outline.At(4);
  return p;
}

// A preset picture, or null when it cannot be read.
Image* LoadPresetPicture(const CString& path) {
  if (!CFileManager::FileExists(path)) return nullptr;
  Image* image = CGdiplusDrawing::LoadImageFile(path);
  if (image && image->GetLastStatus() != Ok) {
    delete image;
    image = nullptr;
  }
  return image;
}

// A GDI colour reference with an alpha.
Color GdiColor(int alpha, int32_t colour) {
  const auto c = static_cast<COLORREF>(colour);
  return Color(static_cast<BYTE>(alpha), GetRValue(c), GetGValue(c), GetBValue(c));
}

// Truncation toward zero into an int; the callers have checked that the value is finite and of a
// size that frames can have.
int Trunc(double v) { return static_cast<int>(v); }

// Beyond this, in pixels, no caption geometry lands on a frame.
constexpr double kMaxCoordinate = 1e7;
bool Usable(double v) { return std::isfinite(v) && std::fabs(v) <= kMaxCoordinate; }

}  // namespace

void SetCaptionMotionSampler(CaptionMotionSampler sampler) { g_captionMotionSampler.store(sampler); }
CaptionMotionSampler GetCaptionMotionSampler() { return g_captionMotionSampler.load(); }

CTextEffectManager::CTextEffectManager() {
  columns.Add(&names);
  columns.Add(&fileNames);
}

CTextEffectManager::~CTextEffectManager() {
  // The pictures live as long as their manager, which the project manager keeps for the whole run.
  for (void* p : pictures) delete static_cast<Image*>(p);
}

void CTextEffectManager::LoadPresets(CString text, CString presetFilePath) {
  text.Trim();
  if (text.IsEmpty()) return;
  const CString pictureFolder = CFileManager::GetFolderFromPath(presetFilePath) + "/Motion/";

  CStringArray lines;
  CStringManager::SplitString(text, "\r\n", &lines, 0, "");
  bool first = true;
  for (CString& line : lines) {
    line.Trim();
    if (line.IsEmpty() || line.Find("//") >= 0) continue;
    CStringArray fields;
    CStringManager::SplitString(line, "\t", &fields, 0, "");
    const CString name = fields.GetSize() > 0 ? fields[0] : CString();
    const CString fileName = fields.GetSize() > 1 ? fields[1] : CString();
    names.Add(name);
    fileNames.Add(fileName);
    if (first) {
      // The empty preset: no effect and no picture.
      first = false;
      presets.Add(TextEffectPreset());
      pictures.Add(nullptr);
      continue;
    }
    presets.Add(ParsePreset(fields.GetSize() > 2 ? fields[2] : CString()));
    pictures.Add(LoadPresetPicture(pictureFolder + fileName + ".dat"));
  }
}

void CTextEffectManager::LoadPresetsFromFile(CString path) { LoadPresets(CFileManager::ReadTextFile(path), path); }

void CTextEffectManager::DrawCaptionForward(CDC* dc, RECT frameRect, Bitmap** frame, CaptionStyle* style) {
  DrawCaption(dc, frameRect, frame, style);
}

namespace {

// The caption's text rectangle in the frame, moved and scaled by its motion's pose at the
// caption's progress (`pose`, filled). False when a coordinate is out of range.
bool CaptionRect(const RECT& frameRect, const CaptionStyle* style, CaptionMotionPose* pose, Gdiplus::RectF* out) {
  const double L = frameRect.left, T = frameRect.top;
  const double W = static_cast<double>(frameRect.right) - frameRect.left;
  const double H = static_cast<double>(frameRect.bottom) - frameRect.top;
  const Gdiplus::RectF& pos = style->position;
  double rx = L + W * pos.X / 100, ry = T + H * pos.Y / 100;
  double rw = W * pos.Width / 100, rh = H * pos.Height / 100;
  if (!Usable(rx) || !Usable(ry) || !Usable(rw) || !Usable(rh)) return false;
  const POINT centre{Trunc(rx + rw / 2), Trunc(ry + rh / 2)};
  // The motion's centre and keyframe at the caption's progress.
  *pose = CaptionMotionPose();
  pose->centre = centre;
  if (style->motion) {
    if (CaptionMotionSampler sample = GetCaptionMotionSampler()) *pose = sample(style->motion, frameRect, centre);
  }
  if (pose->scaleX > 0.0000001f && pose->scaleY > 0.0000001f) {
    rw *= pose->scaleX;
    rh *= pose->scaleY;
    if (!Usable(rw) || !Usable(rh)) return false;
  }
  rx = static_cast<double>(pose->centre.x) - Trunc(rw) / 2;
  ry = static_cast<double>(pose->centre.y) - Trunc(rh) / 2;
  *out = Gdiplus::RectF(static_cast<REAL>(rx), static_cast<REAL>(ry), static_cast<REAL>(rw), static_cast<REAL>(rh));
  return true;
}

// The outline of the caption's text in `R`, at the font's size times `scale`. An empty or
// "System" face falls back to Times New Roman at 16 pixels (kept in the style's font).
void AddCaptionText(CaptionStyle* style, double scale, const Gdiplus::RectF& R, GraphicsPath* path) {
  LOGFONT& lf = style->font;
  char face[LF_FACESIZE + 1] = {};
  std::memcpy(face, lf.lfFaceName, strnlen(lf.lfFaceName, LF_FACESIZE));
  if (face[0] == '\0' || std::strcmp(face, "System") == 0) {
    std::strcpy(face, "Times New Roman");
    lf.lfHeight = 16;
  }
  std::unique_ptr<wchar_t[]> wideFace(CStringManager::AnsiToWide(face));
  std::unique_ptr<wchar_t[]> wideText(CStringManager::AnsiToWide(style->text));
  FontFamily family(wideFace ? wideFace.get() : L"");
  INT fontStyle = FontStyleRegular;
  if (lf.lfItalic) fontStyle |= FontStyleItalic;
  if (lf.lfStrikeOut) fontStyle |= FontStyleStrikeout;
  const double emSize = std::fabs(static_cast<double>(lf.lfHeight)) * scale;
  StringFormat format;
  format.SetAlignment(StringAlignmentNear);
  format.SetLineAlignment(StringAlignmentCenter);
  if (wideText && emSize > 0 && std::isfinite(emSize))
    path->AddString(wideText.get(), -1, &family, fontStyle, static_cast<REAL>(emSize), R, &format);
}

// The picture under the caption, placed in percent of the frame.
void DrawCaptionPicture(Graphics* g, const CaptionStyle* style, const RECT& frameRect) {
  const double L = frameRect.left, T = frameRect.top;
  const double W = static_cast<double>(frameRect.right) - frameRect.left;
  const double H = static_cast<double>(frameRect.bottom) - frameRect.top;
  const RECT& pr = style->pictureRect;
  const double px = W * pr.left / 100, py = H * pr.top / 100;
  const double pw = W * (static_cast<double>(pr.right) - pr.left) / 100;
  const double ph = H * (static_cast<double>(pr.bottom) - pr.top) / 100;
  if (!Usable(px) || !Usable(py) || !Usable(pw) || !Usable(ph)) return;
  const double x = L + Trunc(px), y = T + Trunc(py);
  if (Usable(x) && Usable(y)) g->DrawImage(style->picture, Trunc(x), Trunc(y), Trunc(pw), Trunc(ph));
}

// The text fill: the fill picture tiled, else the effect's vertical gradient, else the text colour.
std::unique_ptr<Brush> CaptionFill(const CaptionStyle* style, const Gdiplus::RectF& R, int alpha) {
  const TextEffectPreset* effect = style->effect;
  if (style->fillPicture) return std::make_unique<TextureBrush>(style->fillPicture, WrapModeTile);
  if (!effect) return std::make_unique<SolidBrush>(GdiColor(alpha, style->textColour));
  auto gradient = std::make_unique<LinearGradientBrush>(R, GdiColor(effect->fillAlpha, effect->fillTopColour),
                                                        GdiColor(effect->fillAlpha, effect->fillBottomColour),
                                                        LinearGradientModeVertical);
  gradient->SetWrapMode(WrapModeTile);
  return gradient;
}

// The back box over the whole frame, limited to the text rectangle by the clip.
void DrawBackBox(Graphics* g, const CaptionStyle* style, const RECT& frameRect) {
  if (style->transparency >= 100 || style->backColour < 0) return;
  const double boxAlpha = 255.0 - static_cast<double>(style->transparency) * 255 / 100;
  SolidBrush box(GdiColor(Trunc(std::min(255.0, boxAlpha)), style->backColour));
  g->FillRectangle(&box, static_cast<REAL>(frameRect.left), static_cast<REAL>(frameRect.top),
                   static_cast<REAL>(static_cast<double>(frameRect.right) - frameRect.left),
                   static_cast<REAL>(static_cast<double>(frameRect.bottom) - frameRect.top));
}

// The text: the effect's shadow, the fill, the outline, and the effect's gradient outline.
void DrawCaptionPath(Graphics* g, const TextEffectPreset* effect, GraphicsPath* path, Brush* fill, Pen* outlinePen,
                     const Gdiplus::RectF& R) {
  if (effect) {
    const auto offset = static_cast<REAL>(effect->shadowOffset);
    SolidBrush shadow(GdiColor(effect->shadowAlpha, effect->shadowColour));
    g->TranslateTransform(offset, offset, MatrixOrderPrepend);
    g->FillPath(&shadow, path);
    g->TranslateTransform(-offset, -offset, MatrixOrderPrepend);
  }
  g->FillPath(fill, path);
  g->DrawPath(outlinePen, path);
  if (effect) {
    LinearGradientBrush outline(R, Color(static_cast<ARGB>(effect->outlineTopColour)),
                                Color(static_cast<ARGB>(effect->outlineBottomColour)), LinearGradientModeVertical);
    Pen gradientPen(&outline, static_cast<REAL>(effect->outlineGradientWidth));
    g->DrawPath(&gradientPen, path);
  }
}

}  // namespace

void CTextEffectManager::DrawCaption(CDC* dc, RECT frameRect, Bitmap** frame, CaptionStyle* style) {
  if (!style || !style->text) return;
  const bool intoFrame = frame && *frame;
  if (!intoFrame && (!dc || !dc->GetSafeHdc())) return;
  CaptionMotionPose pose;
  Gdiplus::RectF R;
  if (!CaptionRect(frameRect, style, &pose, &R)) return;
  const bool keyframe = pose.opacity >= 0;

  std::unique_ptr<Graphics> g(intoFrame ? new Graphics(*frame) : new Graphics(dc->GetSafeHdc()));
  g->SetClip(R, CombineModeReplace);
  const double scale = keyframe ? pose.scaleX : 1.0;
  GraphicsPath path(FillModeAlternate);
  AddCaptionText(style, scale, R, &path);

  // The opacity of the plain text and outline: a keyframe's percent, held to 0..255.
  int alpha = 255;
  if (keyframe) alpha = Trunc(std::min(255.0, pose.opacity * 255.0 / 100));
  const double penWidth = static_cast<double>(style->outlineWidth) * scale;
  Pen outlinePen(GdiColor(alpha, style->outlineColour), Usable(penWidth) ? static_cast<REAL>(penWidth) : 0.0f);

  if (style->picture) DrawCaptionPicture(g.get(), style, frameRect);
  std::unique_ptr<Brush> fill = CaptionFill(style, R, alpha);
  const bool rotated = keyframe && pose.rotation != 0;
  if (rotated) g->RotateTransform(static_cast<REAL>(pose.rotation), MatrixOrderPrepend);
  DrawBackBox(g.get(), style, frameRect);
  DrawCaptionPath(g.get(), style->effect, &path, fill.get(), &outlinePen, R);
  if (rotated) g->ResetTransform();
}
