// The filter pass draws the kit image back over the frame in bands over the cores, reading the
// image's rows in place. Each result must be the pixels of the one drawing it replaced (the image
// copied into a new bitmap and drawn over the whole frame at once), kept here as the reference.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Montaro/VideoEffect/ImageKitPass.h"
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
