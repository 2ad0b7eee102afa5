#include "Montaro/Compose/ClipCompositing.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "Montaro/Compose/ComposeNumbers.h"
#include "ReUse/HulTimeline/ByteLayout.h"
#include "platform/imaging/ImageEffect.h"
#include "platform/imaging/ObjImage.h"

using compose::TruncToInt;
using Gdiplus::Bitmap;
using Gdiplus::BitmapData;
using Gdiplus::Color;
using Gdiplus::Graphics;
using Gdiplus::PixelFormat32bppARGB;
using Gdiplus::PixelFormat32bppRGB;
using Gdiplus::Rect;
namespace L = ClipCompositingLayout;

namespace {

constexpr COLORREF kMaskKey = 0xC8C8C8;  // mask pixels darker than (200, 200, 200) show the backdrop
const uint8_t kNoCompositing[ClipOverlaySettingsLayout::kCompositingSize] = {};

int32_t Field(const uint8_t* style, uint32_t offset) { return layout::GetI32(style, offset); }
int8_t KeyLevel(const uint8_t* style) { return layout::GetI8(style, L::keyLevel); }

INT Width(Gdiplus::Image* image) { return static_cast<INT>(image->GetWidth()); }
INT Height(Gdiplus::Image* image) { return static_cast<INT>(image->GetHeight()); }

// Locks an area of a bitmap (the whole bitmap without one) in 32 bits per pixel; unlocks when it
// goes. A bitmap that already holds 32-bit ARGB or RGB pixels is locked in its own format, so its
// rows are read without a copy: their blue, green and red bytes are the same either way.
class Locked {
 public:
  // With exactFormat the pixels come in the format asked for, whatever the bitmap holds.
  Locked(Bitmap* bitmap, UINT mode, Gdiplus::PixelFormat format, const Rect* area = nullptr, bool exactFormat = false)
      : bitmap_(bitmap) {
    const Rect all(0, 0, Width(bitmap), Height(bitmap));
    const Gdiplus::PixelFormat own = bitmap->GetPixelFormat();
    if (!exactFormat && (own == PixelFormat32bppARGB || own == PixelFormat32bppRGB)) format = own;
    ok_ = bitmap->LockBits(area ? area : &all, mode, format, &data_) == Gdiplus::Ok;
  }
  ~Locked() {
    if (ok_) bitmap_->UnlockBits(&data_);
  }
  Locked(const Locked&) = delete;
  Locked& operator=(const Locked&) = delete;
  bool ok() const { return ok_; }
  BYTE* Row(INT y) const { return static_cast<BYTE*>(data_.Scan0) + static_cast<ptrdiff_t>(y) * data_.Stride; }
  INT Stride() const { return data_.Stride; }

 private:
  Bitmap* bitmap_;
  BitmapData data_{};
  bool ok_ = false;
};

// True when every pixel of the picture is opaque.
bool Opaque(Gdiplus::Image* picture) {
  if (!Gdiplus::IsAlphaPixelFormat(picture->GetPixelFormat())) return true;
  if (picture->GetType() != Gdiplus::ImageTypeBitmap) return false;
  auto* bitmap = static_cast<Bitmap*>(picture);
  Locked pixels(bitmap, Gdiplus::ImageLockModeRead, PixelFormat32bppARGB);
  if (!pixels.ok()) return false;
  const INT width = Width(bitmap), height = Height(bitmap);
  for (INT y = 0; y < height; ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(pixels.Row(y));
    uint32_t all = 0xFF000000u;
    for (INT x = 0; x < width; ++x) all &= row[x];
    if ((all & 0xFF000000u) != 0xFF000000u) return false;
  }
  return true;
}

// The picture drawn stretched over a new width x height bitmap cleared to transparent white.
// Where the picture leaves a pixel fully transparent, the pixel stays transparent white, so
// transparent parts of a mask read as white. An opaque picture needs no alpha: it is drawn into
// 32-bit RGB, which reads the same.
std::unique_ptr<Bitmap> StretchOverTransparentWhite(Gdiplus::Image* picture, INT width, INT height) {
  const bool opaque = Opaque(picture);
  auto bitmap = std::make_unique<Bitmap>(width, height, opaque ? PixelFormat32bppRGB : PixelFormat32bppARGB);
  if (bitmap->GetLastStatus() != Gdiplus::Ok) return nullptr;
  {
    Graphics g(bitmap.get());
    g.Clear(Color(0x00FFFFFF));
    g.DrawImage(picture, Rect(0, 0, width, height));
  }
  if (!opaque) {
    Locked pixels(bitmap.get(), Gdiplus::ImageLockModeRead | Gdiplus::ImageLockModeWrite, PixelFormat32bppARGB);
    if (!pixels.ok()) return nullptr;
    for (INT y = 0; y < height; ++y) {
      auto* row = reinterpret_cast<uint32_t*>(pixels.Row(y));
      for (INT x = 0; x < width; ++x)
        if ((row[x] >> 24) == 0) row[x] = 0x00FFFFFF;
    }
  }
  return bitmap;
}

// Turns about the centre of dest: the quarter-turn count 1, 2 or 3 becomes the target's world
// transform; any other count leaves it alone. True when a turn was set.
bool SetQuarterTurn(Graphics* target, const RECT& dest, int32_t turns) {
  if (turns < 1 || turns > 3) return false;
  Gdiplus::Matrix turn;
  const Gdiplus::PointF centre((static_cast<float>(dest.left) + dest.right) / 2,
                               (static_cast<float>(dest.top) + dest.bottom) / 2);
  turn.RotateAt(90.0f * static_cast<float>(turns), centre, Gdiplus::MatrixOrderPrepend);
  target->SetTransform(&turn);
  return true;
}

void FlipInPlace(Bitmap* clip, const uint8_t* style) {
  if (Field(style, L::flipHorizontal) != 0) clip->RotateFlip(Gdiplus::RotateNoneFlipX);
  if (Field(style, L::flipVertical) != 0) clip->RotateFlip(Gdiplus::RotateNoneFlipY);
}

// The tint of the key colour by the level: diagonal r'/255, g'/255, b'/255, 1 - level / 100, 1.
Gdiplus::ColorMatrix TintMatrix(const uint8_t* style) {
  const COLORREF key = static_cast<COLORREF>(Field(style, L::keyColour));
  const float level = KeyLevel(style) / 100.0f;
  auto lift = [&](BYTE c) { return (c + (255 - c) * level) / 255.0f; };
  Gdiplus::ColorMatrix m{};
  m.m[0][0] = lift(GetRValue(key));
  m.m[1][1] = lift(GetGValue(key));
  m.m[2][2] = lift(GetBValue(key));
  m.m[3][3] = 1 - level;
  m.m[4][4] = 1;
  return m;
}

bool DarkerThanKey(const BYTE* maskPixel, COLORREF key) {
  return maskPixel[0] < GetRValue(key) && maskPixel[1] < GetGValue(key) && maskPixel[2] < GetBValue(key);
}

// BlendByColorKey with the backdrop read from its area at (left, top); a backdrop that does not
// cover that area is not read. Without a backdrop, pixels under a dark mask become all zero: left
// transparent in a 32-bit ARGB result, black in a 32-bit RGB one.
Bitmap* BlendWithBackdropArea(Bitmap* image, Bitmap* mask, Bitmap* backdrop, INT left, INT top, COLORREF key,
                              Gdiplus::PixelFormat formatWithoutBackdrop = PixelFormat32bppARGB) {
  if (!image || !mask) return nullptr;
  const INT width = std::min(Width(image), Width(mask)), height = std::min(Height(image), Height(mask));
  if (width <= 0 || height <= 0) return nullptr;
  const Rect area(left, top, width, height);
  if (backdrop && (left < 0 || top < 0 || Width(backdrop) - left < width || Height(backdrop) - top < height))
    backdrop = nullptr;
  const Gdiplus::PixelFormat format = backdrop ? PixelFormat32bppRGB : formatWithoutBackdrop;
  auto result = std::make_unique<Bitmap>(width, height, format);
  if (result->GetLastStatus() != Gdiplus::Ok) return nullptr;
  {
    Locked in(image, Gdiplus::ImageLockModeRead, PixelFormat32bppRGB);
    Locked cut(mask, Gdiplus::ImageLockModeRead, PixelFormat32bppRGB);
    std::unique_ptr<Locked> under;
    if (backdrop) under = std::make_unique<Locked>(backdrop, Gdiplus::ImageLockModeRead, PixelFormat32bppRGB, &area);
    Locked out(result.get(), Gdiplus::ImageLockModeWrite, format);
    if (!in.ok() || !cut.ok() || !out.ok() || (under && !under->ok())) return nullptr;
    for (INT y = 0; y < height; ++y) {
      const BYTE* src = in.Row(y);
      const BYTE* m = cut.Row(y);
      const BYTE* b = under ? under->Row(y) : nullptr;
      BYTE* d = out.Row(y);
      for (INT x = 0; x < width; ++x, src += 4, m += 4, d += 4) {
        if (DarkerThanKey(m, key)) {
          if (b) {
            std::copy(b + 4 * x, b + 4 * x + 4, d);
          } else {
            d[0] = d[1] = d[2] = d[3] = 0;
          }
        } else {
          d[0] = src[0];
          d[1] = src[1];
          d[2] = src[2];
          d[3] = 0xFF;
        }
      }
    }
  }
  return result.release();
}

}  // namespace

OutlineStyle ReadOutlineStyle(const uint8_t* bytes) {
  OutlineStyle s;
  if (!bytes) return s;
  s.width = layout::GetI8(bytes, 0);
  s.blur = layout::GetI8(bytes, 1);
  s.transparency = layout::GetI8(bytes, 2);
  s.colour = layout::GetU32(bytes, 4);
  s.colour2 = layout::GetU32(bytes, 8);
  s.direction = layout::GetI32(bytes, 12);
  return s;
}

void AdjustFrameColors(void* /*reserved*/, RECT* /*reservedRect*/, Bitmap** frame, const ColorAdjustment* adjustment) {
  if (!frame || !*frame || !adjustment) return;
  const bool brightnessContrast = adjustment->brightness != 0 || adjustment->contrast != 0;
  const bool hueSaturation = adjustment->hue != 0 || adjustment->saturation != 0;
  if (!brightnessContrast && !hueSaturation) return;
  Bitmap* picture = *frame;
  const INT width = Width(picture), height = Height(picture);

  // The frame's pixels in 32 bits with alpha; a frame without alpha reads as opaque.
  Locked pixels(picture, Gdiplus::ImageLockModeRead | Gdiplus::ImageLockModeWrite, PixelFormat32bppARGB, nullptr, true);
  if (!pixels.ok()) return;

  // The kit's per-pixel filters run straight over the locked rows, brightness and contrast first,
  // then hue and saturation, in one pass without a copy of the frame. The adjusted pixel is then
  // laid over opaque black: its colour weighed by its alpha, and the frame opaque afterwards.
  FCEffectBrightnessContrast levels(adjustment->brightness, adjustment->contrast);
  FCEffectHueSaturation colours(adjustment->hue, adjustment->saturation);
  FCObjImage unused;
  for (INT y = 0; y < height; ++y) {
    BYTE* p = pixels.Row(y);
    for (INT x = 0; x < width; ++x, p += 4) {
      if (brightnessContrast) levels.ProcessPixel(unused, x, y, p);
      if (hueSaturation) colours.ProcessPixel(unused, x, y, p);
      const unsigned alpha = p[3];
      if (alpha != 255) {
        for (int c = 0; c < 3; ++c) p[c] = static_cast<BYTE>((p[c] * alpha + 127) / 255);
        p[3] = 255;
      }
    }
  }
}

void CompositeClipFrame(Graphics* target, const RECT* dest, Bitmap* clip, const ClipOverlaySettings* settings,
                        CPtrArray* maskImages, Bitmap* background) {
  if (!clip || !target || !dest) return;
  const uint8_t* style = settings ? settings->compositing : kNoCompositing;

  INT w = 0, h = 0;
  if (!compose::RectExtent(*dest, &w, &h)) return;
  FlipInPlace(clip, style);
  const bool turned = SetQuarterTurn(target, *dest, Field(style, L::quarterTurns));
  const Rect D(dest->left, dest->top, w, h);

  std::unique_ptr<Bitmap> blended;
  Bitmap* picture = clip;
  const int32_t maskIndex = settings ? settings->maskReference : 0;
  if (maskIndex > 0 && maskImages && maskIndex < maskImages->GetSize() && w > 0 && h > 0) {
    auto* mask = static_cast<Gdiplus::Image*>(maskImages->GetAt(maskIndex));
    std::unique_ptr<Bitmap> M = mask ? StretchOverTransparentWhite(mask, w, h) : nullptr;
    // The clip at the destination's size; an opaque 32-bit clip of that size already is.
    std::unique_ptr<Bitmap> A;
    Bitmap* image = clip;
    if (Width(clip) != w || Height(clip) != h || clip->GetPixelFormat() != PixelFormat32bppRGB) {
      A = M ? StretchOverTransparentWhite(clip, w, h) : nullptr;
      image = A.get();
    }
    // The backdrop is the composed frame under dest; it only lies under the clip when unturned.
    // Read in place where the frame holds 32-bit pixels all round dest, else drawn out of it.
    std::unique_ptr<Bitmap> B;
    Bitmap* backdrop = nullptr;
    INT backdropLeft = 0, backdropTop = 0;
    if (background && !turned && M && image) {
      const Gdiplus::PixelFormat format = background->GetPixelFormat();
      if ((format == PixelFormat32bppRGB || format == PixelFormat32bppARGB) && dest->left >= 0 && dest->top >= 0 &&
          dest->right <= Width(background) && dest->bottom <= Height(background)) {
        backdrop = background;
        backdropLeft = dest->left;
        backdropTop = dest->top;
      } else {
        B = std::make_unique<Bitmap>(w, h, PixelFormat32bppARGB);
        Graphics gb(B.get());
        gb.DrawImage(background, Gdiplus::RectF(0, 0, static_cast<float>(w), static_cast<float>(h)),
                     static_cast<float>(dest->left), static_cast<float>(dest->top), static_cast<float>(w),
                     static_cast<float>(h), Gdiplus::UnitPixel, nullptr);
        backdrop = B.get();
      }
    }
    if (M && image) blended.reset(BlendWithBackdropArea(image, M.get(), backdrop, backdropLeft, backdropTop, kMaskKey));
    if (blended) picture = blended.get();
  }

  const int level = KeyLevel(style);
  if (level > 0) {
    const COLORREF key = static_cast<COLORREF>(Field(style, L::keyColour));
    // The tolerance as a single-precision fraction, widened for the bounds: tolerance 1 around
    // black reaches no further than black itself.
    const double f = static_cast<float>(level / 100.0f);
    auto low = [&](BYTE c) { return static_cast<BYTE>(std::clamp(TruncToInt(c - 100 * f), 0, 255)); };
    auto high = [&](BYTE c) { return static_cast<BYTE>(std::clamp(TruncToInt(c + 100 * f), 0, 255)); };
    Gdiplus::ImageAttributes attributes;
    attributes.SetColorKey(Color(255, low(GetRValue(key)), low(GetGValue(key)), low(GetBValue(key))),
                           Color(255, high(GetRValue(key)), high(GetGValue(key)), high(GetBValue(key))),
                           Gdiplus::ColorAdjustTypeDefault);
    target->DrawImage(picture, D, 0, 0, Width(picture), Height(picture), Gdiplus::UnitPixel, &attributes);
    attributes.ClearColorKey(Gdiplus::ColorAdjustTypeDefault);
  } else {
    target->DrawImage(picture, D);
  }
  if (turned) target->ResetTransform();
}

Bitmap* BlendByColorKey(Bitmap* image, Bitmap* mask, Bitmap* backdrop, COLORREF key) {
  return BlendWithBackdropArea(image, mask, backdrop, 0, 0, key);
}

Bitmap* MaskByColorKey(Bitmap* image, Bitmap* mask, COLORREF key) {
  // No mask pixel is darker than a key of 0, so that key keeps the whole image.
  return BlendWithBackdropArea(image, mask, nullptr, 0, 0, key, PixelFormat32bppRGB);
}

void CompositeClipFrameTinted(Graphics* target, const RECT* dest, Bitmap* clip, const uint8_t* style) {
  if (!target || !dest || !clip) return;
  if (!style) style = kNoCompositing;
  INT w = 0, h = 0;
  if (!compose::RectExtent(*dest, &w, &h)) return;
  FlipInPlace(clip, style);
  const bool turned = SetQuarterTurn(target, *dest, Field(style, L::quarterTurns));
  const Rect D(dest->left, dest->top, w, h);
  if (KeyLevel(style) < 1) {
    target->DrawImage(clip, D);
  } else {
    const Gdiplus::ColorMatrix matrix = TintMatrix(style);
    Gdiplus::ImageAttributes attributes;
    attributes.SetColorMatrix(&matrix);
    target->DrawImage(clip, D, 0, 0, Width(clip), Height(clip), Gdiplus::UnitPixel, &attributes);
  }
  if (turned) target->ResetTransform();
}

void StyleClipFrameInPlace(Bitmap* clip, const uint8_t* style) {
  if (!clip) return;
  if (!style) style = kNoCompositing;
  const INT width = Width(clip), height = Height(clip);
  std::unique_ptr<Bitmap> copy(clip->Clone(Rect(0, 0, width, height), PixelFormat32bppARGB));
  if (copy && copy->GetLastStatus() == Gdiplus::Ok) {
    Graphics g(clip);
    g.Clear(Color(0x00FFFFFF));
    if (KeyLevel(style) >= 1) {
      const Gdiplus::ColorMatrix matrix = TintMatrix(style);
      Gdiplus::ImageAttributes attributes;
      attributes.SetColorMatrix(&matrix);
      g.DrawImage(copy.get(), Rect(0, 0, width, height), 0, 0, width, height, Gdiplus::UnitPixel, &attributes);
    } else {
      g.DrawImage(copy.get(), Rect(0, 0, width, height));
    }
  }
  const int32_t turns = Field(style, L::quarterTurns);
  clip->RotateFlip(static_cast<Gdiplus::RotateFlipType>(turns >= 1 && turns <= 3 ? turns : 0));
  if (Field(style, L::flipHorizontal) != 0) clip->RotateFlip(Gdiplus::RotateNoneFlipX);
  if (Field(style, L::flipVertical) != 0) clip->RotateFlip(Gdiplus::RotateNoneFlipY);
}

void DrawOutlinePolygon(Graphics* target, const RECT* rect, int kind, int offset, const POINT* points, int count,
                        const OutlineStyle* style) {
  if (!target || !points || count < 2 || !style || style->width < 1) return;
  std::vector<Gdiplus::Point> polygon(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) polygon[static_cast<size_t>(i)] = Gdiplus::Point(points[i].x, points[i].y);
  Gdiplus::GraphicsPath path;
  path.AddPolygon(polygon.data(), count);
  const BYTE alpha = static_cast<BYTE>(std::clamp(style->transparency * 255 / 100, 0, 255));
  const Color first(alpha, GetRValue(style->colour), GetGValue(style->colour), GetBValue(style->colour));
  const Color second(alpha, GetRValue(style->colour2), GetGValue(style->colour2), GetBValue(style->colour2));
  if (kind == 0) {
    Gdiplus::PathGradientBrush brush(&path);
    const Color colours[2] = {first, second};
    const Gdiplus::REAL positions[2] = {0.0f, 1.0f};
    brush.SetInterpolationColors(colours, positions, 2);
    Gdiplus::Pen pen(&brush, style->width);
    target->DrawPath(&pen, &path);
  } else if (kind == 1 && rect) {
    static const int kSteps[9][2] = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {0, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}};
    const int direction = style->direction >= 0 && style->direction <= 8 ? style->direction : 4;
    const float dx =
        (static_cast<float>(rect->left) + rect->right) / 2 + static_cast<float>(kSteps[direction][0]) * offset;
    const float dy =
        (static_cast<float>(rect->top) + rect->bottom) / 2 + static_cast<float>(kSteps[direction][1]) * offset;
    Gdiplus::Matrix previous;
    target->GetTransform(&previous);
    target->TranslateTransform(dx, dy);
    Gdiplus::Pen pen(first, style->width);
    target->DrawPath(&pen, &path);
    target->SetTransform(&previous);
  }
}
