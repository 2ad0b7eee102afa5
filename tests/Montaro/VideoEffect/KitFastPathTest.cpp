// The effects that went through the bitmap-handle pass or drew from the generator pixel by pixel
// now change the frame's pixels straight, on several cores. Each must leave the pixels (and the
// generator) as the routine it replaced, kept here as the reference, on frames of a few sizes,
// areas that cover part of the frame, and frames with see-through pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Montaro/Render/xImageManager.h"
#include "Montaro/VideoEffect/BubbleEffects.h"
#include "Montaro/VideoEffect/EffectRoutines.h"
#include "Montaro/VideoEffect/FrameAccess.h"
#include "Montaro/VideoEffect/ImageKitPass.h"
#include "ReUse/GdiplusDrawing.h"
#include "ReUse/MathManager.h"
#include "VideoEffectTestSupport.h"

namespace {

using fxtest::Pixels;

// ---- The reference routines, as they were ----

void ReferenceKitPass(Gdiplus::Bitmap** frame, RECT* area, const std::function<void(CxImage&)>& operation) {
  Gdiplus::Bitmap* f = fx::FrameOf(frame);
  if (!f) return;
  const Gdiplus::Rect r = fx::ClipArea(area, fx::WidthOf(f), fx::HeightOf(f));
  fx::HandlePass(f, r, r, [&](CxImageManager& m) {
    if (m.m_image) operation(*m.m_image);
  });
}

void ReferenceGreyNoise(Gdiplus::Bitmap** frame, RECT* area) {
  ReferenceKitPass(frame, area, [](CxImage& image) {
    image.Noise(80);
    image.GrayScale();
  });
}

BYTE PercentOf(int percent, double scale) {
  return static_cast<BYTE>(static_cast<int>(std::trunc(percent / 100.0 * scale)) & 0xFF);
}

// The tint's block: level, red, green, blue and brightness as signed bytes.
void ReferenceTintAndBrighten(Gdiplus::Bitmap** frame, RECT* area, const int8_t* block) {
  Gdiplus::Bitmap* f = fx::FrameOf(frame);
  if (!f) return;
  const Gdiplus::Rect r = fx::ClipArea(area, fx::WidthOf(f), fx::HeightOf(f));
  if (r.Width <= 0 || r.Height <= 0) return;
  {
    Gdiplus::Graphics g(f);
    Gdiplus::SolidBrush tint(Gdiplus::Color(PercentOf(block[0], 128), PercentOf(block[1], 255),
                                            PercentOf(block[2], 255), PercentOf(block[3], 255)));
    g.FillRectangle(&tint, r);
  }
  const int brightness = block[4];
  ReferenceKitPass(frame, area, [brightness](CxImage& image) { image.Light(brightness, 0); });
}

// The frame laid at 35% over the part picture on black, from a copy of the frame of its own.
void ReferenceBlendWithPartImage(Gdiplus::Bitmap** frame, Gdiplus::Image* picture) {
  Gdiplus::Bitmap* f = fx::FrameOf(frame);
  if (!f) return;
  const Gdiplus::Rect whole(0, 0, fx::WidthOf(f), fx::HeightOf(f));
  std::unique_ptr<Gdiplus::Bitmap> copy = fx::CopyFrame(f);
  Gdiplus::Graphics g(f);
  g.Clear(Gdiplus::Color(0xFF000000));
  if (picture) g.DrawImage(picture, whole);
  if (copy) fx::DrawImageWithAlpha(g, copy.get(), whole, 0.35f);
}

void ReferenceGreyPartOverlay(Gdiplus::Bitmap** f, void* params) {
  const Gdiplus::Rect whole(0, 0, fx::WidthOf(*f), fx::HeightOf(*f));
  const bool drawn = fx::HandlePass(
      *f, whole, whole,
      [](CxImageManager& m) {
        if (m.m_image) m.m_image->GrayScale();
      },
      true);
  if (drawn) ReferenceBlendWithPartImage(f, PartPicture(params, 15));
}

// The texture relief as the filter pass made it: the first part picture stretched to the frame
// by the kit and its texture filter run over the kit image of the frame, drawn over black.
void ReferenceTextureRelief(Gdiplus::Bitmap** frame, void* params) {
  Gdiplus::Bitmap* f = fx::FrameOf(frame);
  if (!f) return;
  auto* picture = dynamic_cast<Gdiplus::Bitmap*>(PartPicture(params, 0));
  FCObjImage texture;
  if (!picture || !texture.FromBitmap(picture) || !texture.ConvertTo24Bit()) return;
  FCObjImage image;
  if (!fx::ToKitImage(f, &image)) return;
  texture.Stretch(fx::WidthOf(f), fx::HeightOf(f));
  FCEffectTexture filter(texture, 100, true, false);
  image.ApplyEffect(filter);
  fx::DrawKitImage(f, image, true);
}

// The colour jitter after its seeding: three draws per pixel, rows from the top.
void ReferenceJitterAfterSeed(Gdiplus::Bitmap* f, int amount) {
  fx::PixelLock lock(f, Gdiplus::Rect(0, 0, fx::WidthOf(f), fx::HeightOf(f)), true);
  ASSERT_TRUE(lock.ok());
  for (int y = 0; y < lock.height(); ++y) {
    uint32_t* row = lock.Row(y);
    for (int x = 0; x < lock.width(); ++x) {
      const uint32_t p = row[x];
      uint32_t c[3] = {fx::Red(p), fx::Green(p), fx::Blue(p)};
      for (uint32_t& v : c) {
        const double d = std::trunc((fx::Rand15() / 32767.0 - 0.5) * amount);
        v = fx::ClampByte(v + d);
      }
      row[x] = fx::MakeArgb(fx::Alpha(p), c[0], c[1], c[2]);
    }
  }
}

// ---- Fixtures ----

// A frame whose pixels differ from their neighbours; with `seeThrough` its alpha varies too
// (some pixels clear, some half).
std::unique_ptr<Gdiplus::Bitmap> Frame(int w, int h, bool seeThrough) {
  auto frame = fxtest::MakeFrame(w, h);
  if (seeThrough) {
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        const uint32_t a = (x + 2 * y) % 5 == 0 ? 0 : ((x * 17 + y * 29) & 255);
        fxtest::SetPixelAt(frame.get(), x, y, (fxtest::PixelAt(frame.get(), x, y) & 0x00FFFFFFu) | a << 24);
      }
    }
  }
  return frame;
}

struct Shape {
  int w, h;
  RECT area;
};

// Odd widths, an area inside the frame, one reaching past it, a single row, a single pixel, a
// single column, and a frame of many colours (every level in each channel).
const Shape kShapes[] = {
    {67, 45, {0, 0, 67, 45}}, {67, 45, {5, 7, 50, 31}},   {33, 20, {-4, 3, 40, 19}},    {129, 3, {0, 0, 129, 3}},
    {1, 1, {0, 0, 1, 1}},     {40, 30, {10, 10, 11, 29}}, {256, 256, {0, 0, 256, 256}},
};

std::string Name(const Shape& s, bool seeThrough) {
  return std::to_string(s.w) + "x" + std::to_string(s.h) + " area " + std::to_string(s.area.left) + "," +
         std::to_string(s.area.top) + "-" + std::to_string(s.area.right) + "," + std::to_string(s.area.bottom) +
         (seeThrough ? " see-through" : "");
}

// The kinds of frame the editor hands the effects: opaque 32-bit (video), 32-bit with see-through
// pixels (a turned clip, a picture with an alpha channel) and 24-bit (a JPEG picture, an own
// recording).
enum class Kind { kOpaque, kSeeThrough, kRgb24 };

std::unique_ptr<Gdiplus::Bitmap> FrameOfKind(int w, int h, Kind kind) {
  auto frame = Frame(w, h, kind == Kind::kSeeThrough);
  if (kind != Kind::kRgb24) return frame;
  return std::unique_ptr<Gdiplus::Bitmap>(frame->Clone(Gdiplus::Rect(0, 0, w, h), Gdiplus::PixelFormat24bppRGB));
}

std::string Name(const Shape& s, Kind kind) {
  return Name(s, kind == Kind::kSeeThrough) + (kind == Kind::kRgb24 ? " 24-bit" : "");
}

// Runs the fast routine and the reference on two copies of each frame, the generator seeded the
// same for both, and compares the pixels and where the generator was left.
void CompareSeeded(const char* effect, const std::function<void(Gdiplus::Bitmap**, RECT*)>& fast,
                   const std::function<void(Gdiplus::Bitmap**, RECT*)>& reference) {
  for (const Shape& s : kShapes) {
    for (Kind kind : {Kind::kOpaque, Kind::kSeeThrough, Kind::kRgb24}) {
      auto a = FrameOfKind(s.w, s.h, kind), b = FrameOfKind(s.w, s.h, kind);
      Gdiplus::Bitmap *pa = a.get(), *pb = b.get();
      RECT areaA = s.area, areaB = s.area;
      std::srand(2024);
      fast(&pa, &areaA);
      const int nextA = std::rand();
      std::srand(2024);
      reference(&pb, &areaB);
      const int nextB = std::rand();
      EXPECT_EQ(a->GetPixelFormat(), b->GetPixelFormat()) << effect << " " << Name(s, kind);
      EXPECT_EQ(Pixels(a.get()), Pixels(b.get())) << effect << " " << Name(s, kind);
      EXPECT_EQ(nextA, nextB) << effect << " " << Name(s, kind) << ": the generator was left elsewhere";
      if (s.w * s.h > 1) {  // one opaque pixel may be left as it was
        EXPECT_NE(Pixels(a.get()), Pixels(FrameOfKind(s.w, s.h, kind).get()))
            << effect << " " << Name(s, kind) << " changed nothing";
      }
    }
  }
}

}  // namespace

TEST(KitFastPath, GreyNoiseMatchesTheKitPass) {
  CompareSeeded(
      "grey noise", [](Gdiplus::Bitmap** f, RECT* area) { EffectGreyNoise(nullptr, area, f, nullptr); },
      ReferenceGreyNoise);
}

// The jitter seeds the generator from the clock: the reference seeds it the same way, and the
// comparison is made again should the second change between the two.
TEST(KitFastPath, FrameJitterMatchesThePixelByPixelJitter) {
  for (int amount : {80, 5, 255, 100000}) {
    for (const Shape& s : kShapes) {
      for (bool seeThrough : {false, true}) {
        bool compared = false;
        for (int attempt = 0; attempt < 20 && !compared; ++attempt) {
          auto a = Frame(s.w, s.h, seeThrough), b = Frame(s.w, s.h, seeThrough);
          Gdiplus::Bitmap* pa = a.get();
          RECT area = s.area;
          int32_t block = amount;
          const time_t before = time(nullptr);
          EffectFrameJitter(nullptr, &area, &pa, &block);
          const int nextA = std::rand();
          CMathManager::SeedRandom(nullptr);
          ReferenceJitterAfterSeed(b.get(), amount);
          const int nextB = std::rand();
          if (time(nullptr) != before) continue;
          compared = true;
          EXPECT_EQ(Pixels(a.get()), Pixels(b.get())) << "jitter " << amount << " " << Name(s, seeThrough);
          EXPECT_EQ(nextA, nextB) << "jitter " << amount << " " << Name(s, seeThrough);
          EXPECT_EQ(area.left, 0);
          EXPECT_EQ(area.right, s.w);
        }
        EXPECT_TRUE(compared);
      }
    }
  }
}

TEST(KitFastPath, TintAndBrightenMatchesTheKitPass) {
  const int8_t blocks[][24] = {
      {100, 100, 90, 85, 80}, {50, -20, 127, 0, -100}, {-128, 30, 60, 90, 127}, {0, 0, 0, 0, 1}};
  for (const auto& block : blocks) {
    std::vector<int8_t> copy(block, block + 24);
    CompareSeeded(("tint " + std::to_string(block[0]) + " " + std::to_string(block[4])).c_str(),
                  [&copy](Gdiplus::Bitmap** f, RECT* area) { EffectTintAndBrighten(nullptr, area, f, copy.data()); },
                  [&block](Gdiplus::Bitmap** f, RECT* area) { ReferenceTintAndBrighten(f, area, block); });
  }
}

// The darkening (over the area) and the white-out (over the whole frame, which the area becomes)
// change the light as the kit does, at their defaults and at other settings.
TEST(KitFastPath, DarkenAndWhiteOutMatchTheKitPass) {
  const int32_t settings[][2] = {{-50, 0}, {200, 0}, {30, 60}, {-100, -100}, {7, -37}};
  for (const auto& s : settings) {
    const std::string args = std::to_string(s[0]) + " " + std::to_string(s[1]);
    CompareSeeded(("darken " + args).c_str(),
                  [&s](Gdiplus::Bitmap** f, RECT* area) {
                    int32_t block[2] = {s[0], s[1]};
                    EffectDarken(nullptr, area, f, block);
                  },
                  [&s](Gdiplus::Bitmap** f, RECT* area) {
                    ReferenceKitPass(f, area, [&s](CxImage& image) { image.Light(s[0], s[1]); });
                  });
    CompareSeeded(("white-out " + args).c_str(),
                  [&s](Gdiplus::Bitmap** f, RECT* area) {
                    int32_t block[2] = {s[0], s[1]};
                    EffectWhiteOut(nullptr, area, f, block);
                  },
                  [&s](Gdiplus::Bitmap** f, RECT* area) {
                    Gdiplus::Bitmap* frame = fx::FrameOf(f);
                    if (!frame) return;
                    fx::SetWholeFrame(area, fx::WidthOf(frame), fx::HeightOf(frame));
                    ReferenceKitPass(f, area, [&s](CxImage& image) { image.Light(s[0], s[1]); });
                  });
  }
}

TEST(KitFastPath, EqualizeMatchesTheKitPass) {
  CompareSeeded(
      "equalize", [](Gdiplus::Bitmap** f, RECT* area) { EffectEqualize(nullptr, area, f, nullptr); },
      [](Gdiplus::Bitmap** f, RECT* area) {
        ReferenceKitPass(f, area, [](CxImage& image) { image.HistogramEqualize(); });
      });
}

// A frame of one colour has nothing to spread: the pass still leaves its pixels opaque.
TEST(KitFastPath, EqualizeOfOneLevelLeavesThePixelsAsLoaded) {
  for (uint32_t colour : {0xFF336699u, 0x80336699u}) {
    auto a = fxtest::MakeFlatFrame(21, 9, colour), b = fxtest::MakeFlatFrame(21, 9, colour);
    Gdiplus::Bitmap *pa = a.get(), *pb = b.get();
    RECT area = {2, 1, 19, 8};
    EffectEqualize(nullptr, &area, &pa, nullptr);
    ReferenceKitPass(&pb, &area, [](CxImage& image) { image.HistogramEqualize(); });
    EXPECT_EQ(Pixels(a.get()), Pixels(b.get())) << std::hex << colour;
  }
}

namespace {

// The colour balances as they were: the kit's filter over the whole frame, the lightness kept.
struct BalanceCase {
  const char* name;
  std::function<void(Gdiplus::Bitmap**)> fast;
  int range, cyanRed, magentaGreen, yellowBlue;
};

std::vector<BalanceCase> BalanceCases() {
  using B = FCEffectColorBalance;
  std::vector<BalanceCase> cases = {
      {"highlights full red", [](Gdiplus::Bitmap** f) { EffectHighlightsFullRed(nullptr, nullptr, f, nullptr); },
       B::TONE_HIGHLIGHTS, 100, 0, 0},
      {"midtones warm", [](Gdiplus::Bitmap** f) { EffectMidtonesWarm(nullptr, nullptr, f, nullptr); }, B::TONE_MIDTONES,
       50, 50, 80},
      {"highlights to magenta", [](Gdiplus::Bitmap** f) { EffectHighlightsToMagenta(nullptr, nullptr, f, nullptr); },
       B::TONE_HIGHLIGHTS, 0, -80, 0},
  };
  // The level is held to -100..100.
  for (int level : {60, 100, -100, 37, -5, 1000}) {
    const int held = std::clamp(level, -100, 100);
    cases.push_back({"highlights to cyan",
                     [level](Gdiplus::Bitmap** f) {
                       int32_t block = level;
                       EffectHighlightsToCyan(nullptr, nullptr, f, &block);
                     },
                     B::TONE_HIGHLIGHTS, -held, 0, 0});
    cases.push_back({"highlights to red",
                     [level](Gdiplus::Bitmap** f) {
                       int32_t block = level;
                       EffectHighlightsToRed(nullptr, nullptr, f, &block);
                     },
                     B::TONE_HIGHLIGHTS, held, 0, 0});
  }
  return cases;
}

void ReferenceBalance(Gdiplus::Bitmap** frame, const BalanceCase& c) {
  fx::RunFilter<FCEffectColorBalance>(frame, true, c.range, c.cyanRed, c.magentaGreen, c.yellowBlue);
}

}  // namespace

// The balances ignore the area: the whole frame changes.
TEST(KitFastPath, ColourBalancesMatchTheFilterPass) {
  for (const BalanceCase& c : BalanceCases()) {
    CompareSeeded(
        c.name, [&c](Gdiplus::Bitmap** f, RECT*) { c.fast(f); },
        [&c](Gdiplus::Bitmap** f, RECT*) { ReferenceBalance(f, c); });
  }
}

// A frame of a million colours scattered over the whole colour cube.
TEST(KitFastPath, ColourBalancesMatchTheFilterPassOverTheColourCube) {
  const int w = 1024, h = 1024;
  auto source = fxtest::MakeFrame(w, h);
  {
    fx::PixelLock lock(source.get(), Gdiplus::Rect(0, 0, w, h), true);
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) lock.At(x, y) = 0xFF000000u | ((uint32_t(y * w + x) * 2654435761u) >> 8);
    }
  }
  for (const BalanceCase& c : BalanceCases()) {
    std::unique_ptr<Gdiplus::Bitmap> a = fx::CopyFrame(source.get()), b = fx::CopyFrame(source.get());
    Gdiplus::Bitmap *pa = a.get(), *pb = b.get();
    c.fast(&pa);
    ReferenceBalance(&pb, c);
    EXPECT_EQ(Pixels(a.get()), Pixels(b.get())) << c.name;
  }
}

// The tile reflection and the row waves read the frame where the kit's displacement filters read
// their copy; as they were, the filter pass over the whole frame (the area is not honoured).
TEST(KitFastPath, TileReflectionAndRowWavesMatchTheFilterPass) {
  struct Case {
    std::string name;
    std::function<void(Gdiplus::Bitmap**, void*)> effect;
    std::vector<int32_t> block;  // empty: no block
    std::function<void(Gdiplus::Bitmap**)> reference;
  };
  std::vector<Case> cases;
  for (const auto& t : std::vector<std::vector<int32_t>>{
           {20, 20, 45}, {7, -5, -10}, {2, 0, 0}, {200, 20, -45}, {13, 9, 30}, {5, 1000, 1000}}) {
    cases.push_back({"tile " + std::to_string(t[0]) + " " + std::to_string(t[1]) + " " + std::to_string(t[2]),
                     [](Gdiplus::Bitmap** f, void* p) { EffectTileReflection(nullptr, nullptr, f, p); }, t,
                     [t](Gdiplus::Bitmap** f) { fx::RunFilter<FCEffectTileReflection>(f, t[0], t[1], t[2]); }});
  }
  for (const auto& t :
       std::vector<std::vector<int32_t>>{{30, 10, 1}, {20, 20, 0}, {1, 1, 0}, {7, 300, 0}, {-4, -9, 0}}) {
    const std::string args = std::to_string(t[0]) + " " + std::to_string(t[1]) + " " + std::to_string(t[2]);
    auto reference = [t](Gdiplus::Bitmap** f) { fx::RunFilter<FCEffectWave>(f, t[0], t[1], t[2] != 0); };
    cases.push_back({"row wave " + args, [](Gdiplus::Bitmap** f, void* p) { EffectRowWave(nullptr, nullptr, f, p); }, t,
                     reference});
    cases.push_back({"row wave twin " + args,
                     [](Gdiplus::Bitmap** f, void* p) { EffectRowWaveTwin(nullptr, nullptr, f, p); }, t, reference});
  }
  // Without a block the twin takes its own defaults.
  cases.push_back({"row wave twin defaults",
                   [](Gdiplus::Bitmap** f, void*) { EffectRowWaveTwin(nullptr, nullptr, f, nullptr); },
                   {},
                   [](Gdiplus::Bitmap** f) { fx::RunFilter<FCEffectWave>(f, 20, 20, true); }});
  for (const Case& c : cases) {
    CompareSeeded(
        c.name.c_str(),
        [&c](Gdiplus::Bitmap** f, RECT*) {
          std::vector<int32_t> block = c.block;
          c.effect(f, block.empty() ? nullptr : block.data());
        },
        [&c](Gdiplus::Bitmap** f, RECT*) { c.reference(f); });
  }
}

TEST(KitFastPath, ColorizeMatchesTheKitPass) {
  for (int hue : {100, 0, 255, 300, -7}) {
    CompareSeeded(("colorize " + std::to_string(hue)).c_str(),
                  [hue](Gdiplus::Bitmap** f, RECT* area) {
                    int32_t block = hue;
                    EffectColorize(nullptr, area, f, &block);
                  },
                  [hue](Gdiplus::Bitmap** f, RECT* area) {
                    const BYTE h = static_cast<BYTE>(hue & 0xFF);
                    ReferenceKitPass(f, area, [h](CxImage& image) { image.Colorize(h, 12, 0.5f); });
                  });
  }
}

namespace {

// ---- The video wall as it was: a copy of the frame, its thumbnail drawn cell by cell, and the
// whole picture resized over the inner cells ----

std::unique_ptr<Gdiplus::Image> ReferenceThumbnail(Gdiplus::Image* picture, int w, int h) {
  if (!picture || w < 1 || h < 1) return nullptr;
  std::unique_ptr<Gdiplus::Image> thumb(picture->GetThumbnailImage(static_cast<UINT>(w), static_cast<UINT>(h)));
  if (thumb && thumb->GetLastStatus() != Gdiplus::Ok) thumb.reset();
  return thumb;
}

void ReferenceVideoWall(Gdiplus::Bitmap** frame, RECT* area, int n) {
  Gdiplus::Bitmap* f = fx::FrameOf(frame);
  if (!f) return;
  const int W = fx::WidthOf(f), H = fx::HeightOf(f);
  std::unique_ptr<Gdiplus::Bitmap> copy = fx::CopyFrame(f);
  fx::SetWholeFrame(area, W, H);
  const int cols = n + 2, cw = W / cols, ch = H / n;
  if (!copy) return;
  std::unique_ptr<Gdiplus::Image> thumb = ReferenceThumbnail(copy.get(), cw, ch);
  if (!thumb) return;
  Gdiplus::Graphics g(f);
  int y = 0;
  for (int i = 0; i < n; ++i) {
    const int rowHeight = i == n - 1 ? H - y : ch;
    int x = 0;
    for (int j = 0; j < cols; ++j) {
      const int cellWidth = j == cols - 1 ? W - x : cw;
      g.DrawImage(thumb.get(), x, y, cellWidth, rowHeight);
      x += cellWidth;
    }
    y += rowHeight;
  }
  thumb.reset();
  if (n > 2) {
    Gdiplus::Bitmap* centre = nullptr;
    CGdiplusDrawing::ResizeImage(copy.get(), cw * n, (n - 2) * ch, &centre);
    std::unique_ptr<Gdiplus::Bitmap> owned(centre);
    if (owned) g.DrawImage(owned.get(), cw, ch, cw * n, (n - 2) * ch);
  }
}

}  // namespace

// Sizes whose cells fill the frame exactly (drawn in bands) and sizes that leave a wider last
// row or column (drawn as before), with levels from one row to more cells than pixels; the centre
// picture is resized by scales drawn in bands (1080p at levels 6 and 4, 640 x 360, 96 x 54 at 6)
// and by others drawn at once; on opaque, see-through (where asked) and 24-bit frames.
TEST(KitFastPath, VideoWallMatchesTheWallDrawnOverACopy) {
  const struct {
    int w, h;
    std::vector<int> levels;
    bool seeThrough;
  } cases[] = {
      {80, 60, {6, 1, 2, 3, 4, 100}, true},
      {67, 45, {6, 1, 2, 3, 4, 100}, true},
      {96, 54, {6, 3, 5, 4}, true},
      {33, 20, {6, 2, 3}, true},
      {7, 5, {6, 3}, true},
      {1920, 1080, {6, 4}, true},
      {640, 360, {6, 4, 7, 9}, true},
      {101, 77, {5, 8}, false},
  };
  for (const auto& c : cases) {
    for (int n : c.levels) {
      for (Kind kind : {Kind::kOpaque, Kind::kSeeThrough, Kind::kRgb24}) {
        if (kind == Kind::kSeeThrough && !c.seeThrough) continue;
        auto a = FrameOfKind(c.w, c.h, kind), b = FrameOfKind(c.w, c.h, kind);
        Gdiplus::Bitmap *pa = a.get(), *pb = b.get();
        RECT areaA = {3, 4, 10, 10}, areaB = areaA;
        int32_t block = n;
        EffectVideoWall(nullptr, &areaA, &pa, &block);
        ReferenceVideoWall(&pb, &areaB, n);
        const std::string name = "wall " + std::to_string(n) + " " + std::to_string(c.w) + "x" + std::to_string(c.h) +
                                 (kind == Kind::kSeeThrough ? " see-through"
                                  : kind == Kind::kRgb24    ? " 24-bit"
                                                            : "");
        EXPECT_EQ(Pixels(a.get()), Pixels(b.get())) << name;
        EXPECT_EQ(areaA.right, areaB.right) << name;
        EXPECT_EQ(areaA.bottom, areaB.bottom) << name;
      }
    }
  }
}

namespace {

// The floor reflection as it was: a copy of the frame over the upper two thirds of a black frame,
// the part picture over the lower third, and the copy turned upside down laid over it at 35%.
void ReferenceFloorReflection(Gdiplus::Bitmap** frame, Gdiplus::Image* picture) {
  Gdiplus::Bitmap* f = fx::FrameOf(frame);
  if (!f) return;
  const int W = fx::WidthOf(f), H = fx::HeightOf(f);
  std::unique_ptr<Gdiplus::Bitmap> copy = fx::CopyFrame(f);
  Gdiplus::Graphics g(f);
  g.Clear(Gdiplus::Color(0xFF000000));
  const Gdiplus::Rect upper(0, 0, W, H * 2 / 3);
  const Gdiplus::Rect lower(0, upper.Y + upper.Height, W, H - upper.Height);
  if (copy) g.DrawImage(copy.get(), upper);
  if (picture) g.DrawImage(picture, lower);
  if (!copy) return;
  copy->RotateFlip(Gdiplus::RotateNoneFlipY);
  fx::DrawImageWithAlpha(g, copy.get(), lower, 0.35f);
}

}  // namespace

// Sizes whose thirds are drawn in bands (1080p, 640 x 360, 96 x 54, 67 x 45) and sizes drawn at
// once, with the shipped part picture and without one, on opaque, see-through and 24-bit frames.
TEST(KitFastPath, FloorReflectionMatchesTheDrawingOverACopy) {
  CVideoEffectManager& m = fxtest::ShippedManager();
  std::vector<uint8_t> block = m.CreateDefaultParams(16);
  ASSERT_TRUE(PartPicture(block.data(), 34));
  const struct { int w, h; } sizes[] = {{1920, 1080}, {640, 360}, {96, 54}, {67, 45}, {101, 77}, {7, 5}, {1, 3}};
  for (const auto& size : sizes) {
    for (Kind kind : {Kind::kOpaque, Kind::kSeeThrough, Kind::kRgb24}) {
      for (bool withPicture : {true, false}) {
        auto a = FrameOfKind(size.w, size.h, kind), b = FrameOfKind(size.w, size.h, kind);
        Gdiplus::Bitmap *pa = a.get(), *pb = b.get();
        RECT area = {0, 0, size.w, size.h};
        EffectFloorReflection(nullptr, &area, &pa, withPicture ? block.data() : nullptr);
        ReferenceFloorReflection(&pb, withPicture ? PartPicture(block.data(), 34) : nullptr);
        EXPECT_EQ(Pixels(a.get()), Pixels(b.get())) << "floor " << size.w << "x" << size.h
                                                    << (kind == Kind::kSeeThrough ? " see-through"
                                                        : kind == Kind::kRgb24    ? " 24-bit"
                                                                                  : "")
                                                    << (withPicture ? "" : " without a picture");
      }
    }
  }
}

// Without a list of part pictures the frame is still turned grey and laid at 35% over black.
TEST(KitFastPath, GreyPartOverlayMatchesTheKitPass) {
  CompareSeeded(
      "grey part overlay", [](Gdiplus::Bitmap** f, RECT* area) { EffectGreyPartOverlay(nullptr, area, f, nullptr); },
      [](Gdiplus::Bitmap** f, RECT*) { ReferenceGreyPartOverlay(f, nullptr); });
}

// With the shipped part pictures: the grey overlay and two of the plain overlays, which copy the
// frame into memory kept per thread.
TEST(KitFastPath, PartOverlaysMatchTheirDrawingOverACopy) {
  CVideoEffectManager& m = fxtest::ShippedManager();
  const struct { int id, picture; } cases[] = {{27, 15}, {13, 13}, {20, 7}};
  for (const auto& c : cases) {
    for (const Shape& s : kShapes) {
      for (Kind kind : {Kind::kOpaque, Kind::kSeeThrough, Kind::kRgb24}) {
        auto a = FrameOfKind(s.w, s.h, kind), b = FrameOfKind(s.w, s.h, kind);
        std::vector<uint8_t> block = m.CreateDefaultParams(c.id);
        ASSERT_TRUE(PartPicture(block.data(), c.picture)) << c.id;
        fxtest::Apply(m, c.id, a.get(), s.area, block.data());
        Gdiplus::Bitmap* pb = b.get();
        if (c.id == 27) {
          ReferenceGreyPartOverlay(&pb, block.data());
        } else {
          ReferenceBlendWithPartImage(&pb, PartPicture(block.data(), c.picture));
        }
        EXPECT_EQ(Pixels(a.get()), Pixels(b.get())) << c.id << " " << Name(s, kind);
      }
    }
  }
}

// A 24-bit frame is overlaid as 32-bit words in bands: whole 1080p frames and small odd ones, with
// pictures of the list and without one.
TEST(KitFastPath, PartOverlaysOn24BitFramesMatchTheirDrawingOverACopy) {
  CVideoEffectManager& m = fxtest::ShippedManager();
  std::vector<uint8_t> block = m.CreateDefaultParams(13);
  const struct { int w, h; } sizes[] = {{1920, 1080}, {67, 45}, {3, 1}, {1, 1}};
  for (const auto& size : sizes) {
    for (int index : {13, 2, 5, -1}) {
      Gdiplus::Image* picture = index < 0 ? nullptr : PartPicture(block.data(), index);
      ASSERT_TRUE(index < 0 || picture) << index;
      auto a = FrameOfKind(size.w, size.h, Kind::kRgb24), b = FrameOfKind(size.w, size.h, Kind::kRgb24);
      Gdiplus::Bitmap *pa = a.get(), *pb = b.get();
      RECT area = {0, 0, size.w, size.h};
      BlendWithPartImage(nullptr, &area, &pa, picture);
      ReferenceBlendWithPartImage(&pb, picture);
      EXPECT_EQ(Pixels(a.get()), Pixels(b.get())) << "picture " << index << " " << size.w << "x" << size.h;
    }
  }
}

// The relief of the shipped texture, smaller than most frames and larger than the small ones, on
// every kind of frame, whole 1080p frames among them.
TEST(KitFastPath, TextureReliefMatchesTheFilterPass) {
  CVideoEffectManager& m = fxtest::ShippedManager();
  std::vector<uint8_t> block = m.CreateDefaultParams(18);
  ASSERT_TRUE(PartPicture(block.data(), 0));
  std::vector<Shape> shapes(std::begin(kShapes), std::end(kShapes));
  shapes.push_back({1920, 1080, {0, 0, 1920, 1080}});
  for (const Shape& s : shapes) {
    for (Kind kind : {Kind::kOpaque, Kind::kSeeThrough, Kind::kRgb24}) {
      auto a = FrameOfKind(s.w, s.h, kind), b = FrameOfKind(s.w, s.h, kind);
      fxtest::Apply(m, 18, a.get(), s.area, block.data());
      Gdiplus::Bitmap* pb = b.get();
      ReferenceTextureRelief(&pb, block.data());
      EXPECT_EQ(Pixels(a.get()), Pixels(b.get())) << "texture relief " << Name(s, kind);
      if (s.w * s.h > 1) {
        EXPECT_NE(Pixels(a.get()), Pixels(FrameOfKind(s.w, s.h, kind).get())) << Name(s, kind);
      }
    }
  }
}

// The soft glow of an opaque or 24-bit frame is made in place; the reference runs the filter pass.
TEST(KitFastPath, SoftGlowMatchesTheFilterPass) {
  const std::vector<int32_t> blocks[] = {{40, 50, 50}, {40, 20, 10}, {3, -100, 100}, {1, 0, 0}};
  std::vector<Shape> shapes(std::begin(kShapes), std::end(kShapes));
  shapes.push_back({1920, 1080, {0, 0, 1920, 1080}});
  for (const auto& block : blocks) {
    for (const Shape& s : shapes) {
      if (s.w * s.h > 100000 && block[0] != 40) continue;
      for (Kind kind : {Kind::kOpaque, Kind::kSeeThrough, Kind::kRgb24}) {
        auto a = FrameOfKind(s.w, s.h, kind), b = FrameOfKind(s.w, s.h, kind);
        Gdiplus::Bitmap* pa = a.get();
        RECT area = s.area;
        std::vector<int32_t> params = block;
        EffectSoftGlow(nullptr, &area, &pa, params.data());
        FCEffectSoftGlow filter(block[0], block[1], block[2]);
        fx::FilterPass(b.get(), filter);
        EXPECT_EQ(Pixels(a.get()), Pixels(b.get()))
            << "soft glow " << block[0] << " " << block[1] << " " << block[2] << " " << Name(s, kind);
      }
    }
  }
}

// The Gaussian blur of a 24-bit frame is made in its own pixels and of an opaque frame in place;
// the reference runs the filter pass.
TEST(KitFastPath, GaussianBlurMatchesTheFilterPass) {
  std::vector<Shape> shapes(std::begin(kShapes), std::end(kShapes));
  shapes.push_back({1920, 1080, {0, 0, 1920, 1080}});
  for (int32_t size : {32, 1, 7}) {
    for (const Shape& s : shapes) {
      if (s.w * s.h > 100000 && size != 32) continue;
      for (Kind kind : {Kind::kOpaque, Kind::kSeeThrough, Kind::kRgb24}) {
        auto a = FrameOfKind(s.w, s.h, kind), b = FrameOfKind(s.w, s.h, kind);
        Gdiplus::Bitmap* pa = a.get();
        RECT area = s.area;
        int32_t block = size;
        EffectGaussianBlur(nullptr, &area, &pa, &block);
        FCEffectGaussianBlur filter(size, true, true);
        fx::FilterPass(b.get(), filter);
        EXPECT_EQ(Pixels(a.get()), Pixels(b.get())) << "Gaussian blur " << size << " " << Name(s, kind);
      }
    }
  }
}

// The drawing effects that run on a 24-bit frame through opaque words; the reference draws on the
// 24-bit frame itself, with each routine's default block and with other settings, over areas
// inside and across the frame.
TEST(KitFastPath, DrawingOn24BitFramesThroughWordsMatchesDrawingOnThem) {
  CVideoEffectManager& m = fxtest::ShippedManager();
  using Routine = void (*)(CDC*, RECT*, Gdiplus::Bitmap**, void*);
  // Bytes written over the default block at an offset.
  struct Setting {
    size_t at;
    std::vector<uint8_t> bytes;
  };
  const auto int32 = [](int32_t v) {
    std::vector<uint8_t> b(4);
    std::memcpy(b.data(), &v, 4);
    return b;
  };
  const auto real = [](float v) {
    std::vector<uint8_t> b(4);
    std::memcpy(b.data(), &v, 4);
    return b;
  };
  const auto byte = [](int v) { return std::vector<uint8_t>{static_cast<uint8_t>(v)}; };
  const struct {
    int id;
    Routine routine;
    std::vector<std::vector<Setting>> settings;  // each besides the defaults
    // How far a channel may differ, per block (the default block, then each setting); a block not
    // listed is exact. A zoom out averages source pixels, and words and 24-bit rows round those
    // averages in their own order.
    std::vector<int> tolerance = {};
  } cases[] = {
      {0,
       EffectTintAndBrighten,
       {{{0, byte(40)}, {1, byte(20)}, {2, byte(100)}, {3, byte(0)}, {4, byte(-30)}}, {{0, byte(5)}, {4, byte(60)}}}},
      {63, EffectMirrorStripHorizontal, {{{0, byte(0)}, {4, int32(45)}}, {{0, byte(1)}, {4, int32(70)}}}},
      {64, EffectMirrorStripVertical, {{{0, byte(1)}, {4, int32(10)}}, {{0, byte(0)}, {4, int32(80)}}}},
      {97, EffectTurnAboutCentre, {{{0, int32(-135)}}, {{0, int32(200)}}}},
      // The default zoom (2.0) and the zooms in are exact; the zooms out (0.5, 0.3) are not.
      {99,
       EffectZoomCentre,
       {{{0, real(1.7f)}}, {{0, real(3.25f)}}, {{0, real(0.5f)}}, {{0, real(0.3f)}}},
       {0, 0, 0, 2, 2}},
      {100,
       EffectMirrorStrip,
       {{{0, byte(1)}, {4, int32(25)}}, {{0, byte(2)}, {4, int32(40)}}, {{0, byte(3)}, {4, int32(15)}}}},
  };
  std::vector<Shape> shapes(std::begin(kShapes), std::end(kShapes));
  shapes.push_back({1920, 1080, {192, 108, 1728, 972}});
  for (const auto& c : cases) {
    std::vector<std::vector<uint8_t>> blocks{m.CreateDefaultParams(c.id)};
    ASSERT_FALSE(blocks[0].empty()) << c.id;
    for (const std::vector<Setting>& setting : c.settings) {
      std::vector<uint8_t> block = blocks[0];
      for (const Setting& at : setting) {
        ASSERT_LE(at.at + at.bytes.size(), block.size()) << c.id;
        std::copy(at.bytes.begin(), at.bytes.end(), block.begin() + static_cast<std::ptrdiff_t>(at.at));
      }
      blocks.push_back(block);
    }
    for (size_t k = 0; k < blocks.size(); ++k) {
      for (const Shape& s : shapes) {
        if (s.w * s.h > 100000 && k > 0) continue;
        auto a = FrameOfKind(s.w, s.h, Kind::kRgb24), b = FrameOfKind(s.w, s.h, Kind::kRgb24);
        std::vector<uint8_t> blockA = blocks[k], blockB = blocks[k];
        RECT areaA = s.area, areaB = s.area;
        Gdiplus::Bitmap *pa = a.get(), *pb = b.get();
        m.ApplyEffect(c.id, nullptr, &areaA, &pa, blockA.data());
        c.routine(nullptr, &areaB, &pb, blockB.data());
        const std::string name = std::to_string(c.id) + " setting " + std::to_string(k) + " " + Name(s, Kind::kRgb24);
        EXPECT_EQ(a->GetPixelFormat(), Gdiplus::PixelFormat24bppRGB) << name;
        const int tolerance = k < c.tolerance.size() ? c.tolerance[k] : 0;
        if (tolerance == 0) {
          EXPECT_EQ(Pixels(a.get()), Pixels(b.get())) << name;
        } else {
          const std::vector<uint32_t> pa = Pixels(a.get()), pb = Pixels(b.get());
          ASSERT_EQ(pa.size(), pb.size()) << name;
          int worst = 0;
          for (size_t i = 0; i < pa.size(); ++i)
            for (int shift : {0, 8, 16, 24})
              worst = std::max(worst, std::abs(static_cast<int>((pa[i] >> shift) & 0xFF) -
                                               static_cast<int>((pb[i] >> shift) & 0xFF)));
          EXPECT_LE(worst, tolerance) << name;
        }
        EXPECT_EQ(std::memcmp(&areaA, &areaB, sizeof(RECT)), 0) << name << ": area";
      }
    }
  }
}

// The turn about the area's centre copies the frame into memory kept per thread; the reference
// turns it from a copy of its own.
TEST(KitFastPath, TurnAboutCentreMatchesTheTurnFromACopy) {
  for (int degrees : {100, 45, -30, 0, 370}) {
    for (const Shape& s : kShapes) {
      for (bool seeThrough : {false, true}) {
        auto a = Frame(s.w, s.h, seeThrough), b = Frame(s.w, s.h, seeThrough);
        Gdiplus::Bitmap* pa = a.get();
        RECT area = s.area;
        int32_t block = degrees;
        EffectTurnAboutCentre(nullptr, &area, &pa, &block);
        // As it was: the whole frame cloned, cleared to black and drawn turned.
        const Gdiplus::Rect r = fx::AreaRect(&s.area);
        const float cx = float(double(r.X) + r.Width / 2), cy = float(double(r.Y) + r.Height / 2);
        double angle = degrees % 360;
        if (angle < 0) angle += 360;
        Gdiplus::Matrix turn;
        turn.RotateAt(static_cast<Gdiplus::REAL>(angle), Gdiplus::PointF(cx, cy));
        std::unique_ptr<Gdiplus::Bitmap> copy(b->Clone(Gdiplus::Rect(0, 0, s.w, s.h), Gdiplus::PixelFormat32bppARGB));
        ASSERT_TRUE(copy);
        Gdiplus::Graphics g(b.get());
        g.Clear(Gdiplus::Color(0xFF000000));
        g.SetTransform(&turn);
        g.DrawImage(copy.get(), 0, 0, s.w, s.h);
        EXPECT_EQ(Pixels(a.get()), Pixels(b.get())) << "turn " << degrees << " " << Name(s, seeThrough);
      }
    }
  }
}

// The bubbles are drawn over the cores, bubbles that may touch the same pixels one after the
// other; the reference draws them one by one. Both draw their bubbles from the generator seeded with the clock in
// seconds: the comparison is made again should the second change between the effect and the
// reference's making of its bubbles.
TEST(KitFastPath, BubblesDrawnOnTheCoresMatchOneByOne) {
  const struct {
    int w, h;
    int32_t block[6];
  } cases[] = {
      {480, 270, {10, 0, 5, 2, 20, 500}}, {67, 45, {10, 0, 5, 1, 100, 500}}, {301, 7, {10, 0, 5, 20, 20, 300}},
      {1, 1, {10, 0, 5, 2, 20, 50}},      {33, 480, {10, 0, 5, 5, 60, 500}},
  };
  for (const auto& c : cases) {
    for (Kind kind : {Kind::kOpaque, Kind::kSeeThrough, Kind::kRgb24}) {
      bool compared = false;
      for (int attempt = 0; attempt < 20 && !compared; ++attempt) {
        auto a = FrameOfKind(c.w, c.h, kind), b = FrameOfKind(c.w, c.h, kind);
        Gdiplus::Bitmap* pa = a.get();
        RECT area = {1, 1, 2, 2};
        int32_t block[6];
        std::copy(std::begin(c.block), std::end(c.block), block);
        const time_t before = time(nullptr);
        EffectBubbles(nullptr, &area, &pa, block);
        // The bubbles made in the same second as the effect's; drawn after, however long that takes.
        const std::vector<Bubble> bubbles = MakeBubbles(RECT{0, 0, c.w, c.h}, block);
        if (time(nullptr) != before) continue;
        {
          Gdiplus::Graphics g(b.get());
          DrawBubbles(g, bubbles);
        }
        compared = true;
        const std::string name = std::to_string(c.w) + "x" + std::to_string(c.h) +
                                 (kind == Kind::kSeeThrough ? " see-through"
                                  : kind == Kind::kRgb24    ? " 24-bit"
                                                            : "");
        EXPECT_EQ(Pixels(a.get()), Pixels(b.get())) << "bubbles " << name;
        EXPECT_EQ(area.right, c.w) << name;
        // Something is drawn when a bubble large enough to leave its mark reaches well into the
        // frame: the seed may give a few tiny bubbles only, or large ones whose circles pass the
        // frame's corner by.
        const bool marks = std::any_of(bubbles.begin(), bubbles.end(), [&](const Bubble& bubble) {
          const double r = bubble.width / 2.0, cx = bubble.x + r, cy = bubble.y + r;
          const double nx = std::clamp(cx, 0.0, c.w - 1.0), ny = std::clamp(cy, 0.0, c.h - 1.0);
          return bubble.width >= 10 && std::hypot(cx - nx, cy - ny) < r - 2;
        });
        if (marks) {
          EXPECT_NE(Pixels(a.get()), Pixels(FrameOfKind(c.w, c.h, kind).get())) << name << " drew nothing";
        }
      }
      EXPECT_TRUE(compared);
    }
  }
}
