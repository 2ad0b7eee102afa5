// The filter pass draws the kit image back over the frame in bands over the cores, reading the
// image's rows in place. Each result must be the pixels of the one drawing it replaced (the image
// copied into a new bitmap and drawn over the whole frame at once), kept here as the reference.
// The filter pass of a 3 x 3 kernel straight on the frame must give the pixels of the bitmap-handle
// pass it stands in for, kept as its reference.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "Montaro/Render/xImageManager.h"
#include "Montaro/VideoEffect/ImageKitPass.h"
#include "ReferenceRipple.h"
#include "ReferenceZoomBlur.h"
#include "VideoEffectTestSupport.h"
#include "platform/imaging/ObjImage.h"

namespace {

using fxtest::Pixels;

void ReferenceDrawKitImage(Gdiplus::Bitmap* frame, const FCObjImage& image, bool blackFirst) {
  std::unique_ptr<Gdiplus::Bitmap> result(image.ToBitmap());
  ASSERT_TRUE(result);
  Gdiplus::Graphics g(frame);
  if (blackFirst) {
    Gdiplus::SolidBrush black(Gdiplus::Color(0xFF000000));
    g.FillRectangle(&black, 0, 0, int(frame->GetWidth()), int(frame->GetHeight()));
  }
  g.DrawImage(result.get(), 0, 0, int(result->GetWidth()), int(result->GetHeight()));
}

// A frame with the given alpha pattern: every pixel's colour differs from its neighbours.
std::unique_ptr<Gdiplus::Bitmap> Frame(int w, int h, Gdiplus::PixelFormat format, int (*alpha)(int x, int y)) {
  auto frame = std::make_unique<Gdiplus::Bitmap>(w, h, format);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const uint32_t a = uint32_t(alpha(x, y)), r = (x * 7 + y * 3 + 20) & 0xFF, g = (x * 5 + y * 11 + 90) & 0xFF,
                     b = (x * 13 + y + 160) & 0xFF;
      frame->SetPixel(x, y, Gdiplus::Color(a << 24 | r << 16 | g << 8 | b));
    }
  }
  return frame;
}

int Opaque(int, int) { return 255; }
int MixedAlpha(int x, int y) { return (x + 2 * y) % 3 == 0 ? 0 : (x * 17 + y * 29) & 255; }
int MostlyOpaque(int x, int y) { return x == 5 && y == 7 ? 100 : 255; }

// An image of the effects' results: its alpha opaque, or varied like a displacement's (0 where
// it read outside the picture).
FCObjImage Image(int w, int h, int (*alpha)(int x, int y)) {
  FCObjImage image;
  image.Create(w, h, 32);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      BYTE* p = image.GetBits(x, y);
      p[0] = BYTE(x * 3 + y * 7);
      p[1] = BYTE(x * 11 + 40);
      p[2] = BYTE(y * 13 + x);
      p[3] = BYTE(alpha(x, y));
    }
  }
  return image;
}

}  // namespace

TEST(KitPass, BandsDrawTheSamePixelsAsOneDrawing) {
  struct Case {
    const char* name;
    Gdiplus::PixelFormat format;
    int (*frameAlpha)(int, int);
    int (*imageAlpha)(int, int);
    bool blackFirst;
  };
  const Case cases[] = {
      {"opaque over opaque", Gdiplus::PixelFormat32bppARGB, Opaque, Opaque, false},
      {"mixed over opaque", Gdiplus::PixelFormat32bppARGB, Opaque, MixedAlpha, false},
      {"mixed over opaque on black", Gdiplus::PixelFormat32bppARGB, Opaque, MixedAlpha, true},
      {"opaque over mixed", Gdiplus::PixelFormat32bppARGB, MixedAlpha, Opaque, false},
      {"mixed over mixed", Gdiplus::PixelFormat32bppARGB, MixedAlpha, MixedAlpha, false},
      {"one clear pixel over mixed on black", Gdiplus::PixelFormat32bppARGB, MixedAlpha, MostlyOpaque, true},
      {"mixed over a frame without alpha", Gdiplus::PixelFormat32bppRGB, Opaque, MixedAlpha, false},
      {"mixed over 24 bits on black", Gdiplus::PixelFormat24bppRGB, Opaque, MixedAlpha, true},
      {"opaque over 24 bits", Gdiplus::PixelFormat24bppRGB, Opaque, Opaque, false},
      {"opaque over 24 bits on black", Gdiplus::PixelFormat24bppRGB, Opaque, Opaque, true},
      {"one clear pixel over 24 bits", Gdiplus::PixelFormat24bppRGB, Opaque, MostlyOpaque, false},
      {"one clear pixel over 24 bits on black", Gdiplus::PixelFormat24bppRGB, Opaque, MostlyOpaque, true},
      {"mixed over 24 bits", Gdiplus::PixelFormat24bppRGB, Opaque, MixedAlpha, false},
  };
  // Odd sizes so the bands do not split evenly; 3 rows give fewer bands than cores.
  const int sizes[][2] = {{67, 45}, {33, 3}, {1, 1}};
  for (const Case& c : cases) {
    for (const auto& size : sizes) {
      const int w = size[0], h = size[1];
      auto fast = Frame(w, h, c.format, c.frameAlpha);
      auto slow = Frame(w, h, c.format, c.frameAlpha);
      const FCObjImage image = Image(w, h, c.imageAlpha);
      fx::DrawKitImage(fast.get(), image, c.blackFirst);
      ReferenceDrawKitImage(slow.get(), image, c.blackFirst);
      EXPECT_EQ(Pixels(fast.get()), Pixels(slow.get())) << c.name << " " << w << "x" << h;
      if (w * h > 1) {  // the single pixel of the smallest image may be clear
        EXPECT_NE(Pixels(fast.get()), Pixels(Frame(w, h, c.format, c.frameAlpha).get())) << c.name << " drew nothing";
      }
    }
  }
}

// An image of another size than the frame is drawn at its own size, over the top-left corner.
TEST(KitPass, AnImageOfAnotherSizeIsDrawnAtItsOwnSize) {
  for (bool blackFirst : {false, true}) {
    auto fast = Frame(40, 30, Gdiplus::PixelFormat32bppARGB, Opaque);
    auto slow = Frame(40, 30, Gdiplus::PixelFormat32bppARGB, Opaque);
    const FCObjImage image = Image(25, 50, MixedAlpha);
    fx::DrawKitImage(fast.get(), image, blackFirst);
    ReferenceDrawKitImage(slow.get(), image, blackFirst);
    EXPECT_EQ(Pixels(fast.get()), Pixels(slow.get())) << blackFirst;
  }
}

// After the pass the frame is drawn on as before: its record of being opaque follows the pixels
// the pass left.
TEST(KitPass, TheFrameCanBeDrawnOnAfterThePass) {
  auto fast = Frame(20, 20, Gdiplus::PixelFormat32bppARGB, MixedAlpha);
  auto slow = Frame(20, 20, Gdiplus::PixelFormat32bppARGB, MixedAlpha);
  const FCObjImage image = Image(20, 20, Opaque);
  fx::DrawKitImage(fast.get(), image, false);
  ReferenceDrawKitImage(slow.get(), image, false);
  for (Gdiplus::Bitmap* b : {fast.get(), slow.get()}) {
    Gdiplus::Graphics g(b);
    const FCObjImage over = Image(20, 20, MixedAlpha);
    std::unique_ptr<Gdiplus::Bitmap> picture(over.ToBitmap());
    g.DrawImage(picture.get(), 3, 2, 20, 20);
  }
  EXPECT_EQ(Pixels(fast.get()), Pixels(slow.get()));
}

// The filter pass straight on the frame's pixels gives what the bitmap-handle pass running the
// image object's Filter gives (kept here as the reference), for every kernel shape, frame and
// area: partial, reaching past the frame, one pixel wide or high.
TEST(KitPass, DirectFilterPassGivesTheHandlePassPixels) {
  struct Kernel {
    const char* name;
    long weights[9];
    long divisor, offset;
  };
  const Kernel kernels[] = {
      {"edge sketch", {-1, -1, -1, -1, 8, -1, -1, -1, -1}, -1, 255},
      {"lopsided", {1, 2, 0, -3, 1, 0, 0, 0, 4}, 1, 0},
      {"divided", {1, 1, 1, 1, 1, 1, 1, 1, 1}, 9, 3},
      {"divided below zero", {0, -2, 0, -2, 7, -2, 0, -2, 0}, -2, 128},
      {"centre only", {0, 0, 0, 0, 2, 0, 0, 0, 0}, 0, -40},
      {"offset far above", {1, 0, 0, 0, -1, 0, 0, 0, 1}, 1, 1L << 41},
      {"offset far below", {1, 0, 0, 0, -1, 0, 0, 0, 1}, -3, -(1L << 41)},
  };
  const RECT areas[] = {
      {0, 0, 1000, 1000}, {5, 3, 40, 31}, {-10, -10, 20, 12}, {30, 0, 31, 45}, {0, 20, 67, 21}, {9, 9, 10, 10},
  };
  const int sizes[][2] = {{67, 45}, {33, 3}, {1, 1}};
  const struct {
    Gdiplus::PixelFormat format;
    int (*alpha)(int, int);
  } kinds[] = {{Gdiplus::PixelFormat32bppARGB, Opaque},
               {Gdiplus::PixelFormat32bppARGB, MixedAlpha},
               {Gdiplus::PixelFormat24bppRGB, Opaque}};
  for (const Kernel& k : kernels) {
    for (const auto& kind : kinds) {
      const auto alpha = kind.alpha;
      for (const auto& size : sizes) {
        for (const RECT& area : areas) {
          auto fast = Frame(size[0], size[1], kind.format, alpha);
          auto slow = Frame(size[0], size[1], kind.format, alpha);
          Gdiplus::Bitmap* local = fast.get();
          EXPECT_TRUE(fx::DirectFilterPass(&local, &area, k.weights, k.divisor, k.offset));
          const Gdiplus::Rect r = fx::ClipArea(&area, size[0], size[1]);
          fx::HandlePass(slow.get(), r, r, [&](CxImageManager& m) {
            if (m.m_image) m.m_image->Filter(k.weights, 3, k.divisor, k.offset);
          });
          EXPECT_EQ(Pixels(fast.get()), Pixels(slow.get()))
              << k.name << " " << size[0] << "x" << size[1] << " area " << area.left << "," << area.top << ","
              << area.right << "," << area.bottom << (alpha == Opaque ? " opaque" : " mixed alpha")
              << (kind.format == Gdiplus::PixelFormat24bppRGB ? " 24-bit" : "");
        }
      }
    }
  }
}

// A frame of another pixel format, or a kernel whose sums leave 32 bits, is left to the
// bitmap-handle pass untouched.
TEST(KitPass, DirectFilterPassLeavesOtherFramesAndKernelsAlone) {
  const long edge[9] = {-1, -1, -1, -1, 8, -1, -1, -1, -1};
  const long huge[9] = {0, 0, 0, 0, 0x7FFFFFFF, 0, 0, 0, 0};
  const RECT area = {0, 0, 20, 20};
  auto rgb = Frame(20, 20, Gdiplus::PixelFormat32bppRGB, Opaque);
  Gdiplus::Bitmap* local = rgb.get();
  EXPECT_FALSE(fx::DirectFilterPass(&local, &area, edge, -1, 255));
  EXPECT_EQ(Pixels(rgb.get()), Pixels(Frame(20, 20, Gdiplus::PixelFormat32bppRGB, Opaque).get()));
  auto argb = Frame(20, 20, Gdiplus::PixelFormat32bppARGB, Opaque);
  local = argb.get();
  EXPECT_FALSE(fx::DirectFilterPass(&local, &area, huge, 1, 0));
  EXPECT_EQ(Pixels(argb.get()), Pixels(Frame(20, 20, Gdiplus::PixelFormat32bppARGB, Opaque).get()));
}

// The edge sketch and its twin, on a frame larger than the cores' bands, with pixels of every
// alpha, through the effect manager: the pixels of the bitmap-handle pass.
TEST(KitPass, EdgeSketchGivesTheHandlePassPixels) {
  const long edge[9] = {-1, -1, -1, -1, 8, -1, -1, -1, -1};
  CVideoEffectManager manager;
  for (int id : {49, 91}) {
    for (const RECT& area : {RECT{0, 0, 301, 203}, RECT{17, 11, 290, 190}}) {
      for (const auto format : {Gdiplus::PixelFormat32bppARGB, Gdiplus::PixelFormat24bppRGB}) {
        auto fast = Frame(301, 203, format, MixedAlpha);
        auto slow = Frame(301, 203, format, MixedAlpha);
        fxtest::Apply(manager, id, fast.get(), area, nullptr);
        const Gdiplus::Rect r = fx::ClipArea(&area, 301, 203);
        fx::HandlePass(slow.get(), r, r, [&](CxImageManager& m) {
          if (m.m_image) m.m_image->Filter(edge, 3, -1, 255);
        });
        EXPECT_EQ(Pixels(fast.get()), Pixels(slow.get())) << id << " area " << area.left << "," << area.top
                                                          << (format == Gdiplus::PixelFormat24bppRGB ? " 24-bit" : "");
      }
    }
  }
}

// On an opaque frame the ripple written straight over the frame gives the pixels of the filter
// pass; a frame with any clear pixel, or of another format, is left to the filter pass.
TEST(KitPass, DirectRipplePassGivesTheFilterPassPixels) {
  // The filter's own cases are in the image-kit tests; here the frame's sides and the pass.
  const struct {
    int w, h, wavelength, amplitude;
    double phase;
  } cases[] = {
      {67, 45, 10, 20, 0}, {45, 67, 20, 20, 0.01}, {33, 3, 1, 1, 0}, {1, 1, 3, 200, -2.5}, {301, 203, 10, 20, 0}};
  for (const auto& c : cases) {
    auto fast = Frame(c.w, c.h, Gdiplus::PixelFormat32bppARGB, Opaque);
    auto slow = Frame(c.w, c.h, Gdiplus::PixelFormat32bppARGB, Opaque);
    EXPECT_TRUE(fx::DirectRipplePass(fast.get(), FCEffectRipple(c.wavelength, c.amplitude, c.phase)));
    ReferenceRipple reference(c.wavelength, c.amplitude, c.phase);
    fx::FilterPass(slow.get(), reference);
    EXPECT_EQ(Pixels(fast.get()), Pixels(slow.get())) << c.w << "x" << c.h << " ripple " << c.wavelength;
  }
  const FCEffectRipple ripple(10, 20);
  const struct {
    Gdiplus::PixelFormat format;
    int (*alpha)(int, int);
  } others[] = {{Gdiplus::PixelFormat32bppARGB, MostlyOpaque},
                {Gdiplus::PixelFormat32bppARGB, MixedAlpha},
                {Gdiplus::PixelFormat32bppRGB, Opaque},
                {Gdiplus::PixelFormat24bppRGB, Opaque}};
  for (const auto& [format, alpha] : others) {
    auto frame = Frame(40, 30, format, alpha);
    EXPECT_FALSE(fx::DirectRipplePass(frame.get(), ripple)) << format;
    EXPECT_EQ(Pixels(frame.get()), Pixels(Frame(40, 30, format, alpha).get())) << format;
  }
}

// The ripple effects through the effect manager, on an opaque frame and on one with clear pixels
// (which takes the filter pass): the pixels of the pixel-by-pixel filter pass.
TEST(KitPass, RippleEffectsGiveTheFilterPassPixels) {
  CVideoEffectManager manager;
  const struct {
    int id;
    int32_t wavelength, amplitude, phase;
  } effects[] = {{89, 10, 20, 1}, {103, 20, 20, 1}, {103, 7, 40, 250}};
  for (const auto& e : effects) {
    for (int (*alpha)(int, int) : {Opaque, MixedAlpha}) {
      int32_t block[3] = {e.wavelength, e.amplitude, e.phase};
      auto fast = Frame(301, 203, Gdiplus::PixelFormat32bppARGB, alpha);
      auto slow = Frame(301, 203, Gdiplus::PixelFormat32bppARGB, alpha);
      fxtest::Apply(manager, e.id, fast.get(), RECT{10, 10, 50, 50}, block);
      ReferenceRipple reference(e.wavelength, e.amplitude, e.id == 89 ? 0.0 : e.phase / 100.0);
      fx::FilterPass(slow.get(), reference);
      EXPECT_EQ(Pixels(fast.get()), Pixels(slow.get())) << e.id << (alpha == Opaque ? " opaque" : " mixed alpha");
    }
  }
}

// The zoom blur written straight over the frame gives the pixels of the filter pass (black first)
// with the blur as the kit worked it out, on opaque frames, frames with clear and half-clear
// pixels and 24-bit frames; the kit's own filter gives the reference's pixels. Frames of other
// formats are left to the filter pass.
TEST(KitPass, DirectZoomBlurGivesTheFilterPassPixels) {
  const struct {
    int w, h, length;
    double fx, fy;
  } cases[] = {{67, 45, 192, 0, 0},     {45, 67, 10, 0.3, -0.2},   {33, 3, 1, 2, 2},        {1, 1, 50, 0, 0},
               {301, 203, 30, -2, 1.5}, {128, 96, 1920, 0.5, 0.5}, {90, 60, 100, -0.75, 0}, {2, 2, 7, 0, 0}};
  const struct {
    Gdiplus::PixelFormat format;
    int (*alpha)(int, int);
    const char* name;
  } frames[] = {{Gdiplus::PixelFormat32bppARGB, Opaque, "opaque"},
                {Gdiplus::PixelFormat32bppARGB, MostlyOpaque, "one pixel half clear"},
                {Gdiplus::PixelFormat32bppARGB, MixedAlpha, "mixed alpha"},
                {Gdiplus::PixelFormat24bppRGB, Opaque, "24-bit"}};
  for (const auto& c : cases) {
    for (const auto& f : frames) {
      auto fast = Frame(c.w, c.h, f.format, f.alpha);
      auto slow = Frame(c.w, c.h, f.format, f.alpha);
      EXPECT_TRUE(fx::DirectZoomBlurPass(fast.get(), FCEffectBlurZoom(c.length, c.fx, c.fy)));
      ReferenceZoomBlur reference(c.length, c.fx, c.fy);
      fx::FilterPass(slow.get(), reference, true);
      EXPECT_EQ(Pixels(fast.get()), Pixels(slow.get())) << c.w << "x" << c.h << " length " << c.length << " " << f.name;
      // The kit's filter itself, on the kit image of the frame.
      FCObjImage kit, expected;
      auto source = Frame(c.w, c.h, f.format, f.alpha);
      ASSERT_TRUE(fx::ToKitImage(source.get(), &kit));
      ASSERT_TRUE(fx::ToKitImage(source.get(), &expected));
      FCEffectBlurZoom filter(c.length, c.fx, c.fy);
      kit.ApplyEffect(filter);
      expected.ApplyEffect(reference);
      ASSERT_EQ(kit.GetPitch(), expected.GetPitch());
      EXPECT_TRUE(
          std::equal(kit.GetBits(0), kit.GetBits(0) + size_t(kit.GetPitch()) * size_t(c.h), expected.GetBits(0)))
          << "the kit's zoom blur " << c.w << "x" << c.h << " length " << c.length << " " << f.name;
    }
  }
  for (Gdiplus::PixelFormat format : {Gdiplus::PixelFormat32bppRGB, Gdiplus::PixelFormat16bppRGB565}) {
    auto frame = Frame(40, 30, format, Opaque);
    EXPECT_FALSE(fx::DirectZoomBlurPass(frame.get(), FCEffectBlurZoom(10)));
    EXPECT_EQ(Pixels(frame.get()), Pixels(Frame(40, 30, format, Opaque).get())) << format;
  }
}

// The zoom blur through the effect manager (its length a share of the width, its centre moved by
// the offsets), on each kind of frame: the pixels of the filter pass with the reference blur.
TEST(KitPass, ZoomBlurEffectGivesTheFilterPassPixels) {
  CVideoEffectManager manager;
  const int32_t blocks[][3] = {{10, 0, 0}, {100, 200, -200}, {1, -37, 55}, {45, 13, 0}};
  for (const auto& b : blocks) {
    for (Gdiplus::PixelFormat format : {Gdiplus::PixelFormat32bppARGB, Gdiplus::PixelFormat24bppRGB}) {
      for (int (*alpha)(int, int) : {Opaque, MixedAlpha}) {
        if (format != Gdiplus::PixelFormat32bppARGB && alpha != Opaque) continue;
        int32_t block[3] = {b[0], b[1], b[2]};
        auto fast = Frame(211, 117, format, alpha);
        auto slow = Frame(211, 117, format, alpha);
        fxtest::Apply(manager, 69, fast.get(), RECT{10, 10, 50, 50}, block);
        ReferenceZoomBlur reference(int(211.0 * b[0] / 100), b[1] / 100.0, b[2] / 100.0);
        fx::FilterPass(slow.get(), reference, true);
        EXPECT_EQ(Pixels(fast.get()), Pixels(slow.get())) << b[0] << " " << b[1] << " " << b[2] << " " << format;
      }
    }
  }
}
