// The blurs and displacements split their rows over the cores. Each must give exactly the pixels
// of the one-thread routine it replaced, kept here as the reference.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <thread>
#include <vector>

#include "ImagingTestSupport.h"
#include "platform/imaging/Bilinear.h"
#include "platform/imaging/Blur.h"
#include "platform/imaging/ColorMath.h"
#include "platform/imaging/ImageEffect.h"
#include "platform/imaging/Parallel.h"
#include "tests/support/ReferenceRipple.h"
#include "tests/support/ReferenceZoomBlur.h"

namespace {

// ---- The reference routines: the one-thread versions, as they were ----

constexpr int kWeightBits = 14;

// Blurs in place in two passes. The first filters each row into `mid`, whose 16-bit values carry 8
// fractional bits, and the second weighs whole rows of `mid` together and rounds back to bytes. A
// switched-off direction still goes through `mid`, only without mixing neighbours. A null picture,
// an empty size or a reach or sigma that is not positive returns with the pixels untouched.
void ReferenceBlur(uint8_t* pixels, int width, int height, ptrdiff_t stride, int channels, double sigma, int reach,
                   bool horizontal, bool vertical) {
  if (!pixels || width <= 0 || height <= 0 || channels <= 0 || reach <= 0 || !(sigma > 0)) return;
  if (!horizontal && !vertical) return;
  // A reach past the longer side is cut to it, so 200 on an 18 x 18 picture becomes 18. Sigma
  // stays as given, and the weights are made for the shortened reach because the loops index them
  // from 0 to 2 * reach.
  reach = std::min(reach, std::max(width, height));
  const std::vector<int32_t> w = imaging::GaussianWeights(sigma, reach);
  const size_t rowValues = size_t(width) * channels;
  // The second pass reads rows above and below the one it writes, so the first pass needs a buffer
  // of its own: writing straight into `pixels` would feed blurred rows back in. `mid` is packed
  // without the stride's padding, and the padding bytes in `pixels` are never written.
  std::vector<uint16_t> mid(rowValues * size_t(height));
  std::vector<int32_t> acc(rowValues);
  for (int y = 0; y < height; ++y) {
    const uint8_t* src = pixels + y * stride;
    uint16_t* dst = mid.data() + size_t(y) * rowValues;
    if (!horizontal) {
      // Without a horizontal blur the value is only scaled by 256, so 200 becomes 51200 and the
      // second pass can treat both cases alike.
      for (size_t i = 0; i < rowValues; ++i) dst[i] = uint16_t(src[i] << 8);
      continue;
    }
    for (int x = 0; x < width; ++x) {
      // True when the whole window lies inside the row, so no index needs clamping. With width 67
      // and reach 3 that holds for x from 3 to 63; when the row is shorter than the window it
      // holds nowhere.
      const bool interior = x - reach >= 0 && x + reach < width;
      for (int c = 0; c < channels; ++c) {
        int32_t sum = 0;
        if (interior) {
          const uint8_t* p = src + (x - reach) * channels + c;
          for (int k = 0; k <= 2 * reach; ++k, p += channels) sum += w[size_t(k)] * *p;
        } else {
          for (int k = -reach; k <= reach; ++k) {
            // Places past an end repeat the edge pixel, so the same number of weights is used at
            // the border as in the middle.
            const int sx = std::clamp(x + k, 0, width - 1);
            sum += w[size_t(k + reach)] * src[sx * channels + c];
          }
        }
        // Dropping 6 of the 14 weight bits leaves the 8 fractional bits, and the added 32 is half
        // a step, for rounding. With weights summing to 1 << 14, an all-255 window gives 255 *
        // 16384 >> 6 = 65280, which still fits 16 bits.
        dst[x * channels + c] = uint16_t((sum + (1 << (kWeightBits - 9))) >> (kWeightBits - 8));
      }
    }
  }
  // The second pass removes its own 14 weight bits and the 8 fractional bits from the first. For
  // weights summing to 1 << 14 the largest total is 65280 * 16384 = 1069547520, which fits a
  // signed 32-bit sum even with the rounding term.
  constexpr int kShift = kWeightBits + 8;
  for (int y = 0; y < height; ++y) {
    uint8_t* dst = pixels + y * stride;
    if (!vertical) {
      const uint16_t* m = mid.data() + size_t(y) * rowValues;
      // Rounds the 8 fractional bits away. A value that was only scaled by 256 comes back exactly,
      // so 51200 gives 200.
      for (size_t i = 0; i < rowValues; ++i) dst[i] = uint8_t((m[i] + 128) >> 8);
      continue;
    }
    // The accumulator row is shared by all output rows and must start from zero for each one.
    // Adding whole source rows, one weight at a time, gives the same integer sums as going pixel
    // by pixel.
    std::fill(acc.begin(), acc.end(), 0);
    for (int k = -reach; k <= reach; ++k) {
      const int sy = std::clamp(y + k, 0, height - 1);
      const uint16_t* m = mid.data() + size_t(sy) * rowValues;
      const int32_t wk = w[size_t(k + reach)];
      for (size_t i = 0; i < rowValues; ++i) acc[i] += wk * m[i];
    }
    for (size_t i = 0; i < rowValues; ++i) {
      // Adds half of 1 << 22 before the shift to round to nearest, and caps at 255 so that a
      // larger sum cannot wrap round to a dark byte.
      dst[i] = uint8_t(std::min<int32_t>(255, (acc[i] + (1 << (kShift - 1))) >> kShift));
    }
  }
}

// Blurs all four channels, alpha included. Sigma is chosen so that the bell curve falls to 1/255
// of its peak at distance `radius`: the divisor is about 3.33, so radius 32 gives a sigma of about
// 9.6. A radius of 0 leaves the picture as it is.
void ReferenceBlur32(FCObjImage& img, int radius) {
  radius = std::min(radius, 4096);
  const double sigma = radius / std::sqrt(2 * std::log(255.0));
  ReferenceBlur(img.GetBits(0), img.Width(), img.Height(), img.GetPitch(), 4, sigma, radius, true, true);
}

// Fills a 256-entry lookup that stretches values about 128 by the contrast and then adds the
// brightness. With 50 and 50, v = 100 gives -28 * 1.5 + 128 + 50 + 0.5 = 136.5, stored as 136.
// Inputs beyond -100 to 100 are clamped first, and a contrast of -100 makes the whole table one
// value.
void ReferenceTable(int brightness, int contrast, BYTE* table) {
  brightness = std::clamp(brightness, -100, 100);
  contrast = std::clamp(contrast, -100, 100);
  for (int v = 0; v < 256; ++v) {
    table[v] = imaging::Clamp8(int((v - 128) * (100.0 + contrast) / 100.0 + 128 + brightness + 0.5));
  }
}

// Blurs a copy, passes it through the brightness and contrast table and screens it over the sharp
// original. The copy is needed because the blend reads both the sharp and the blurred pixel.
void ReferenceSoftGlow(FCObjImage& img, int radius, int brightness, int contrast) {
  FCObjImage glow(img);
  ReferenceBlur32(glow, radius);
  BYTE table[256];
  ReferenceTable(brightness, contrast, table);
  for (int y = 0; y < img.Height(); ++y) {
    BYTE* p = img.GetBits(y);
    const BYTE* g = glow.GetBits(y);
    for (int x = 0; x < img.Width(); ++x, p += 4, g += 4) {
      // The screen blend multiplies the distances from white, so the result is never darker than
      // the original. For 100 under a glow of 136: 155 * 119 / 255 = 72, giving 183. The loop
      // stops at three channels, so the picture keeps its own alpha.
      for (int c = 0; c < 3; ++c) p[c] = BYTE(255 - (255 - p[c]) * (255 - table[g[c]]) / 255);
    }
  }
}

// Divides the grey picture by an inverted, blurred and adjusted copy of itself, which pushes flat
// areas towards white and leaves the edges dark. The range goes in as brightness and, negated, as
// contrast, so a positive range lightens the copy and flattens it.
void ReferencePencilSketch(FCObjImage& img, int pen, int range) {
  FCObjImage blurred(img);
  ReferenceBlur32(blurred, pen);
  BYTE table[256];
  ReferenceTable(range, -range, table);
  for (int y = 0; y < img.Height(); ++y) {
    BYTE* p = img.GetBits(y);
    const BYTE* q = blurred.GetBits(y);
    for (int x = 0; x < img.Width(); ++x, p += 4, q += 4) {
      const int back = imaging::Grey(255 - table[q[2]], 255 - table[q[1]], 255 - table[q[0]]);
      const int g = imaging::Grey(p[2], p[1], p[0]);
      // The divisor starts from 256, so a `back` of 255 still divides by 1. A grey of 100 with a
      // `back` of 155 gives 25600 / 101 = 253, almost white; larger quotients are capped at 255.
      // Alpha is not written.
      p[0] = p[1] = p[2] = BYTE(std::min(255, g * 256 / (256 - back)));
    }
  }
}

// A progress observer that never stops: with it the kit runs the rows one after another.
class KeepGoing : public FCProgressObserver {
 public:
  bool OnProgressUpdate(int) override { return true; }
};

// ---- Fixtures ----

// Odd sizes so the rows do not split evenly; alpha varies too.
FCObjImage Frame(int w = 67, int h = 45) {
  // The pixels depend only on x and y, so two calls with the same size give the same picture. The
  // tests rely on this when they build the fast and the slow input separately, or a fresh one to
  // see whether a filter changed anything. Alpha runs from 128 to 255.
  return MakeObj(w, h, [](int x, int y) {
    return Rgb((x * 37 + y * 11) & 255, (x * 5 + y * 53) & 255, (x * y * 7 + 3) & 255, 128 + ((x * 3 + y) & 127));
  });
}

// The first pixel where two pictures differ, or "" when they are the same.
std::string FirstDifference(const FCObjImage& a, const FCObjImage& b) {
  if (a.Width() != b.Width() || a.Height() != b.Height()) return "sizes differ";
  for (int y = 0; y < a.Height(); ++y) {
    // Whole rows are compared first, and only a row that differs is searched pixel by pixel. Four
    // bytes a pixel are assumed, so alpha counts as well, while any padding after the row does
    // not.
    if (std::memcmp(a.GetBits(y), b.GetBits(y), size_t(a.Width()) * 4) == 0) continue;
    for (int x = 0; x < a.Width(); ++x) {
      if (std::memcmp(a.GetBits(x, y), b.GetBits(x, y), 4) != 0)
        return "pixel " + std::to_string(x) + "," + std::to_string(y);
    }
  }
  return "";
}

}  // namespace

TEST(ParallelRows, CoversEveryRowOnce) {
  for (int count : {0, 1, 2, 7, 45, 1000}) {
    std::vector<int> hits(size_t(count), 0);
    // One slot for each possible range number: callers may use that number to pick scratch space,
    // so it must stay below `ParallelWorkers()` and not be handed out twice in a call.
    std::vector<int> rangeUse(size_t(imaging::ParallelWorkers()), 0);
    imaging::ParallelRanges(count, [&](int range, int begin, int end) {
      ++rangeUse[size_t(range)];
      // Plain ints are enough here because separate ranges should touch separate elements.
      for (int i = begin; i < end; ++i) ++hits[size_t(i)];
    });
    EXPECT_TRUE(std::all_of(hits.begin(), hits.end(), [](int h) { return h == 1; })) << count;
    // A slot may stay at zero, since a small count can need fewer ranges than there are workers.
    // With a count of 0 both checks must still hold, and no row may be visited.
    EXPECT_TRUE(std::all_of(rangeUse.begin(), rangeUse.end(), [](int u) { return u <= 1; })) << count;
  }
}

TEST(ParallelFilters, GaussianBlurMatchesTheOneThreadBlur) {
  struct Case {
    int channels, reach;
    bool horizontal, vertical;
  };
  // The cases mix one to four channels, single directions and short and long reaches. A reach of
  // 80 is longer than both sides of the 67 x 45 picture, so it also covers the shortened window.
  const Case cases[] = {{4, 1, true, true},  {4, 3, true, true},   {4, 32, true, true}, {4, 40, true, true},
                        {4, 80, true, true}, {3, 5, true, true},   {1, 7, true, true},  {4, 6, true, false},
                        {4, 6, false, true}, {3, 40, false, true}, {2, 9, true, true}};
  const int w = 67, h = 45;
  for (const Case& c : cases) {
    // With 4 channels a row takes 273 bytes, 268 of them pixels. The vectors are compared whole,
    // so a blur that wrote into the 5 spare bytes would fail too.
    const ptrdiff_t stride = ptrdiff_t(w) * c.channels + 5;  // rows padded past their pixels
    std::vector<uint8_t> picture(size_t(stride) * h);
    for (size_t i = 0; i < picture.size(); ++i) picture[i] = uint8_t((i * 131 + (i / 7) * 17) & 255);
    std::vector<uint8_t> expected = picture;
    const double sigma = c.reach / std::sqrt(2 * std::log(255.0));
    ASSERT_TRUE(imaging::GaussianBlurInterleaved(picture.data(), w, h, stride, c.channels, sigma, c.reach, c.horizontal,
                                                 c.vertical));
    ReferenceBlur(expected.data(), w, h, stride, c.channels, sigma, c.reach, c.horizontal, c.vertical);
    EXPECT_EQ(picture, expected) << "channels " << c.channels << " reach " << c.reach << " h " << c.horizontal << " v "
                                 << c.vertical;
  }
}

// The effects' default settings, and a few beside them.
TEST(ParallelFilters, BlursGlowSketchAndZoomMatchTheirReferences) {
  for (int radius : {32, 1, 5}) {
    FCObjImage fast = Frame(), slow = Frame();
    FCEffectGaussianBlur blur(radius, true, true);
    fast.ApplyEffect(blur);
    ReferenceBlur32(slow, radius);
    EXPECT_EQ(FirstDifference(fast, slow), "") << "blur " << radius;
  }
  // Radius, brightness and contrast; the last set darkens the glow while raising its contrast.
  const int glows[][3] = {{40, 50, 50}, {40, 20, 10}, {3, -30, 70}};
  for (const auto& g : glows) {
    FCObjImage fast = Frame(), slow = Frame();
    FCEffectSoftGlow glow(g[0], g[1], g[2]);
    fast.ApplyEffect(glow);
    ReferenceSoftGlow(slow, g[0], g[1], g[2]);
    EXPECT_EQ(FirstDifference(fast, slow), "") << "glow " << g[0] << " " << g[1] << " " << g[2];
  }
  // Pen and range; the negative range turns the table round, to lower brightness and higher
  // contrast.
  const int sketches[][2] = {{3, 3}, {2, 5}, {9, -40}};
  for (const auto& s : sketches) {
    FCObjImage fast = Frame(), slow = Frame();
    FCEffectPencilSketch sketch(s[0], s[1]);
    fast.ApplyEffect(sketch);
    ReferencePencilSketch(slow, s[0], s[1]);
    EXPECT_EQ(FirstDifference(fast, slow), "") << "sketch " << s[0] << " " << s[1];
  }
  struct Zoom {
    int length;
    double fx, fy;
  };
  const Zoom zooms[] = {{6, 0, 0}, {67, 0, 0}, {20, 0.5, -1.2}, {1, -2, 2}};
  for (const Zoom& z : zooms) {
    FCObjImage fast = Frame(), slow = Frame();
    FCEffectBlurZoom zoom(z.length, z.fx, z.fy);
    fast.ApplyEffect(zoom);
    ReferenceZoomBlurImage(slow, z.length, z.fx, z.fy);
    EXPECT_EQ(FirstDifference(fast, slow), "") << "zoom " << z.length << " " << z.fx << " " << z.fy;
  }
}

// The ripple is processed whole, each sine serving the pixels placed alike about the centre. The
// reference is the pixel-by-pixel filter, one row after another.
TEST(ParallelFilters, RippleMatchesThePixelByPixelFilter) {
  const struct {
    int wavelength, amplitude;
    double phase;
  } ripples[] = {{10, 20, 0}, {20, 20, 0.01}, {1, 1, 0}, {3, 200, -2.5}, {1000000, 7, 1}};
  // Wide, tall and square, odd and even sides, single rows and columns.
  const int sizes[][2] = {{67, 45}, {45, 67}, {40, 40}, {1, 1}, {1, 7}, {8, 1}, {2, 2}, {129, 17}, {64, 36}};
  // Each ripple runs on each size. The sizes include single pixels, rows and columns, where there
  // is little or no symmetry about the centre to share.
  for (const auto& r : ripples) {
    for (const auto& size : sizes) {
      FCObjImage fast = Frame(size[0], size[1]), slow = Frame(size[0], size[1]);
      FCEffectRipple a(r.wavelength, r.amplitude, r.phase);
      ReferenceRipple b(r.wavelength, r.amplitude, r.phase);
      fast.ApplyEffect(a);
      KeepGoing progress;
      // Passing an observer selects the row-after-row run, so the reference does not depend on the
      // code that splits the work.
      slow.ApplyEffect(b, &progress);
      EXPECT_EQ(FirstDifference(fast, slow), "")
          << "ripple " << r.wavelength << " " << r.amplitude << " " << r.phase << " on " << size[0] << "x" << size[1];
    }
  }
  // Two filters that both did nothing would agree as well, so one ripple is also compared with the
  // untouched frame.
  FCObjImage changed = Frame();
  FCEffectRipple ripple(10, 20);
  changed.ApplyEffect(ripple);
  EXPECT_NE(FirstDifference(changed, Frame()), "") << "the ripple changed nothing";
}

// The displacements and colour filters run their rows on several cores unless a progress observer watches, which
// gives the reference: the same filter, one row after another.
TEST(ParallelFilters, DisplacementsAndColourFiltersMatchTheirRowByRowRun) {
  // Takes a maker rather than a filter, so each run gets a newly built object and nothing one run
  // stores can reach the other. It is a generic lambda because the filters have different types.
  auto check = [](const char* name, auto makeFilter) {
    FCObjImage fast = Frame(), slow = Frame();
    auto a = makeFilter();
    auto b = makeFilter();
    // Confirms that the filter declares its rows independent; otherwise the comparison below might
    // not exercise split rows at all.
    EXPECT_TRUE(a.RowsIndependent()) << name;
    fast.ApplyEffect(a);
    KeepGoing progress;
    slow.ApplyEffect(b, &progress);
    EXPECT_EQ(FirstDifference(fast, slow), "") << name;
    EXPECT_NE(FirstDifference(fast, Frame()), "") << name << " changed nothing";
  };
  check("ripple 10 20", [] { return FCEffectRipple(10, 20, 0.0); });
  check("ripple 20 20 phase", [] { return FCEffectRipple(20, 20, 0.01); });
  check("tile 20 20 45", [] { return FCEffectTileReflection(20, 20, 45); });
  check("tile 7 -5 -10", [] { return FCEffectTileReflection(7, -5, -10); });
  check("row wave 30 10", [] { return FCEffectWave(30, 10, true); });
  check("row wave 20 20 triangle", [] { return FCEffectWave(20, 20, false); });
  check("curtain 20 20", [] { return FCEffectColumnWave(20, 20); });
  check("grey", [] { return FCEffectGrayscale(); });
  check("brightness contrast", [] { return FCEffectBrightnessContrast(20, 30); });
  check("hue saturation", [] { return FCEffectHueSaturation(30, -20); });
  check("balance highlights",
        [] { return FCEffectColorBalance(true, FCEffectColorBalance::TONE_HIGHLIGHTS, 60, 0, 0); });
  check("balance midtones", [] { return FCEffectColorBalance(true, FCEffectColorBalance::TONE_MIDTONES, 50, 50, 80); });
  check("checkerboard", [] { return FCEffectFillGrid(Rgb(10, 20, 30), Rgb(200, 100, 50), 4, 102); });
  // The texture is only 5 x 3, much smaller than the 67 x 45 frame it is applied to.
  check("texture", [] { return FCEffectTexture(Frame(5, 3), 100, true, false); });
}

// The scatter draws two numbers per pixel; on the cores each range of rows reads its stretch of
// one run of draws. The reference is the pixel-by-pixel filter drawing from the generator in turn.
class ReferenceScatter : public FCEffectScatter {
 public:
  using FCEffectScatter::FCEffectScatter;
  // Only the way the kit drives the filter changes; the scatter's own code is inherited, so both
  // classes can be compared draw for draw.
  ProcessType QueryProcessType() override { return PROCESS_TYPE_PIXEL; }
};

TEST(ParallelFilters, ScatterMatchesThePixelByPixelFilterAndItsDraws) {
  const struct { int size, w, h; } cases[] = {{3, 67, 45}, {4, 33, 3}, {10, 1, 1}, {25, 129, 17}, {2, 20, 20}};
  for (const auto& c : cases) {
    FCObjImage fast = Frame(c.w, c.h), slow = Frame(c.w, c.h);
    FCEffectScatter a(c.size);
    ReferenceScatter b(c.size);
    // The seed is set again before the second run so that both start at the same point in the
    // generator's sequence.
    std::srand(77);
    fast.ApplyEffect(a);
    // Taken straight after the fast run, this shows where the generator was left. The first draw
    // after the slow run must match it, so a different number of draws shows up even when the
    // pixels agree. A 67 x 45 frame uses 2 * 3015 = 6030 draws.
    const int nextAfterFast = std::rand();
    std::srand(77);
    slow.ApplyEffect(b);
    EXPECT_EQ(FirstDifference(fast, slow), "") << "scatter " << c.size << " " << c.w << "x" << c.h;
    EXPECT_EQ(nextAfterFast, std::rand()) << "the generator moved on by another count";
    // A single pixel has no other pixel to take its colour from, so the 1 x 1 case cannot be
    // expected to change.
    if (c.w * c.h > 1) {
      EXPECT_NE(FirstDifference(fast, Frame(c.w, c.h)), "") << "scatter changed nothing";
    }
  }
}

// The workers are started once and serve call after call, calls from several threads at once,
// calls made from inside a range, and a range that throws.
TEST(ParallelRows, WorkersServeManyCallsFromSeveralThreads) {
  // Many short calls in a row would expose a worker that misses a wake-up or still holds the
  // previous call's rows. The assertion stops at the first bad call.
  for (int call = 0; call < 200; ++call) {
    std::vector<int> hits(97, 0);
    imaging::ParallelRows(97, [&](int begin, int end) {
      for (int i = begin; i < end; ++i) ++hits[size_t(i)];
    });
    ASSERT_TRUE(std::all_of(hits.begin(), hits.end(), [](int h) { return h == 1; })) << call;
  }
  std::vector<std::thread> callers;
  // Each calling thread writes only its own element, and the main thread reads them after the
  // joins, so no lock is needed.
  std::vector<int> good(4, 0);
  for (int t = 0; t < 4; ++t) {
    // `t` is captured by value because the loop variable moves on while the thread runs.
    callers.emplace_back([t, &good] {
      for (int call = 0; call < 50; ++call) {
        // The counts differ between threads, 30 to 33, so rows handed to the wrong call are more
        // likely to show. The vector is built at its final size because atomics cannot be copied
        // or moved.
        std::vector<std::atomic<int>> hits(size_t(30 + t));
        imaging::ParallelRows(30 + t, [&](int begin, int end) {
          for (int i = begin; i < end; ++i) ++hits[size_t(i)];
        });
        if (std::all_of(hits.begin(), hits.end(), [](const std::atomic<int>& h) { return h == 1; })) ++good[size_t(t)];
      }
    });
  }
  for (std::thread& c : callers) c.join();
  EXPECT_EQ(good, std::vector<int>(4, 50));
}

// Runs a parallel call inside each row of another. An inner call that waited for other workers
// could wait forever if all of them were busy with outer ranges, so the inner ranges must stay on
// the thread that asked for them.
TEST(ParallelRows, ACallInsideARangeRunsItsRangesOnItsThread) {
  std::vector<std::atomic<int>> hits(40 * 40);
  imaging::ParallelRows(40, [&](int begin, int end) {
    for (int y = begin; y < end; ++y) {
      const std::thread::id outer = std::this_thread::get_id();
      imaging::ParallelRanges(40, [&](int range, int b, int e) {
        EXPECT_EQ(std::this_thread::get_id(), outer);
        // Range numbers of a nested call must obey the same limit, or scratch space indexed by
        // them would be overrun.
        EXPECT_LT(range, imaging::ParallelWorkers());
        // Each cell of the 40 x 40 grid has its own counter, so row 2, column 5 is element 85. One
        // hit in each proves that both levels covered their rows exactly once.
        for (int x = b; x < e; ++x) ++hits[size_t(y * 40 + x)];
      });
    }
  });
  EXPECT_TRUE(std::all_of(hits.begin(), hits.end(), [](const std::atomic<int>& h) { return h == 1; }));
}

TEST(ParallelRows, AThrowingRangeReachesTheCallerAndTheWorkersCarryOn) {
  EXPECT_THROW(imaging::ParallelRows(64,
                                     [](int begin, int) {
                                       // Only the range that starts at row 0 throws, so there is
                                       // exactly one exception to carry back to the calling
                                       // thread, whichever thread ran it.
                                       if (begin == 0) throw std::runtime_error("stop");
                                     }),
               std::runtime_error);
  // A second call after the exception must still visit each row once, which shows that no worker
  // was lost and no leftover work or error stayed behind.
  std::vector<std::atomic<int>> hits(64);
  imaging::ParallelRows(64, [&](int begin, int end) {
    for (int i = begin; i < end; ++i) ++hits[size_t(i)];
  });
  EXPECT_TRUE(std::all_of(hits.begin(), hits.end(), [](const std::atomic<int>& h) { return h == 1; }));
}

// Wide rows, so the blur's row pieces and column strips split each row several times.
TEST(ParallelFilters, GaussianBlurOfWideRowsMatchesTheOneThreadBlur) {
  struct Case {
    int width, channels, reach;
  };
  const Case cases[] = {{700, 4, 32}, {1100, 3, 40}, {613, 4, 3}, {2100, 1, 9}};
  const int h = 23;
  for (const Case& c : cases) {
    const ptrdiff_t stride = ptrdiff_t(c.width) * c.channels;
    std::vector<uint8_t> picture(size_t(stride) * h);
    // Without the `i >> 9` term the bytes would repeat every 7 * 256 = 1792, and a strip read from
    // the wrong place could go unnoticed in a wide row.
    for (size_t i = 0; i < picture.size(); ++i) picture[i] = uint8_t((i * 131 + (i / 7) * 17 + (i >> 9)) & 255);
    std::vector<uint8_t> expected = picture;
    const double sigma = c.reach / std::sqrt(2 * std::log(255.0));
    ASSERT_TRUE(
        imaging::GaussianBlurInterleaved(picture.data(), c.width, h, stride, c.channels, sigma, c.reach, true, true));
    ReferenceBlur(expected.data(), c.width, h, stride, c.channels, sigma, c.reach, true, true);
    EXPECT_EQ(picture, expected) << c.width << " x " << c.channels << " reach " << c.reach;
    // Again, over the result of the first blur.
    std::vector<uint8_t> again = expected;
    // `again` was copied from `expected` before this line, so both second blurs start from the
    // same bytes. Moving the copy below it would blur one of them once too often.
    ReferenceBlur(expected.data(), c.width, h, stride, c.channels, sigma, c.reach, true, true);
    ASSERT_TRUE(
        imaging::GaussianBlurInterleaved(again.data(), c.width, h, stride, c.channels, sigma, c.reach, true, true));
    EXPECT_EQ(again, expected) << "second blur " << c.width;
  }
}

// Pictures of black and white blocks: the largest sums both passes take, and rows narrower than
// the reach, whose every pixel reads past both ends.
TEST(ParallelFilters, GaussianBlurOfBlackAndWhiteMatchesTheOneThreadBlur) {
  struct Case {
    int width, height, channels, reach;
  };
  // In the 41 x 50 case a reach of 40 leaves no x with a full window, and in the 5-wide picture
  // most of the window falls outside the row. The reach of 200 is cut to 18 and still passes both
  // ends.
  const Case cases[] = {{100, 37, 4, 32}, {41, 50, 3, 40}, {5, 70, 4, 32}, {130, 9, 4, 1}, {18, 18, 1, 200}};
  for (const Case& c : cases) {
    const ptrdiff_t stride = ptrdiff_t(c.width) * c.channels;
    std::vector<uint8_t> picture(size_t(stride) * c.height);
    // Blocks are 13 pixels wide and 11 rows tall, with all channels of a pixel alike: (0, 0) is
    // black, (13, 0) white and (13, 11) black again.
    for (int y = 0; y < c.height; ++y)
      for (ptrdiff_t i = 0; i < stride; ++i)
        picture[size_t(y * stride + i)] = ((i / c.channels / 13 + y / 11) & 1) ? 255 : 0;
    std::vector<uint8_t> expected = picture;
    const double sigma = c.reach / std::sqrt(2 * std::log(255.0));
    ASSERT_TRUE(imaging::GaussianBlurInterleaved(picture.data(), c.width, c.height, stride, c.channels, sigma, c.reach,
                                                 true, true));
    ReferenceBlur(expected.data(), c.width, c.height, stride, c.channels, sigma, c.reach, true, true);
    EXPECT_EQ(picture, expected) << c.width << " x " << c.height << " x " << c.channels << " reach " << c.reach;
  }
}

// The row of reads gives each place's bytes as the read of one place: places on whole rows and
// columns, at the last row and column, between pixels, over opaque and see-through pixels.
TEST(ParallelFilters, BilinearReadRowMatchesTheReadOfEachPlace) {
  const int w = 23, h = 17;
  const ptrdiff_t stride = w * 4 + 8;
  std::vector<uint8_t> picture(size_t(stride) * h);
  for (size_t i = 0; i < picture.size(); ++i) picture[i] = uint8_t((i * 197 + (i / 5) * 31) & 255);
  // Rows 0 to 7 become opaque and the rest keep mixed alpha, so the places at y = 7.999 blend an
  // opaque row with one that is not.
  for (int y = 0; y < h / 2; ++y)
    for (int x = 0; x < w; ++x) picture[size_t(y * stride + x * 4 + 3)] = 255;  // the upper half opaque
  std::vector<double> xs, ys;
  // Seven heights and eight columns make 56 places. The largest, 22.0 and 16.0, sit exactly on the
  // last column and row, where there is no next pixel to blend with.
  for (double y : {0.0, 3.0, 3.25, 7.999, 8.5, 15.5, 16.0})
    for (double x : {0.0, 0.5, 1.0, 6.75, 12.0, 21.0000001, 21.9, 22.0}) {
      xs.push_back(x);
      ys.push_back(y);
    }
  std::vector<uint8_t> row(xs.size() * 4), expected(xs.size() * 4);
  imaging::BilinearReadRow(picture.data(), stride, w, h, xs.data(), ys.data(), int(xs.size()), row.data());
  const auto rows = [&](int y) { return picture.data() + y * stride; };
  for (size_t i = 0; i < xs.size(); ++i) imaging::BilinearRead(rows, w, h, xs[i], ys[i], expected.data() + 4 * i);
  EXPECT_EQ(row, expected);
}

// Picture memory is kept and handed out again: a new image is still cleared, a copy is whole.
TEST(ObjImageMemory, ReusedMemoryIsClearedAndCopiesAreWhole) {
  // Later rounds can receive memory released by earlier ones, so the checks are repeated.
  for (int round = 0; round < 3; ++round) {
    FCObjImage used;
    ASSERT_TRUE(used.Create(1024, 300, 32));  // past the size whose memory is kept
    // Fills the picture, padding included, with a non-zero byte, so memory handed out again
    // without clearing would be noticed.
    std::memset(used.GetBits(0), 0xAB, size_t(used.GetPitch()) * 300);
    const FCObjImage copy(used);
    EXPECT_EQ(FirstDifference(copy, used), "");
    // Released before `fresh` is created, so its block is free to be handed out. `copy` stays
    // alive and must keep its own pixels, which the assignment below compares again.
    used.Destroy();
    FCObjImage fresh;
    ASSERT_TRUE(fresh.Create(1024, 300, 32));
    const BYTE* bits = fresh.GetBits(0);
    EXPECT_TRUE(std::all_of(bits, bits + size_t(fresh.GetPitch()) * 300, [](BYTE b) { return b == 0; })) << round;
    FCObjImage assigned;
    assigned = copy;
    EXPECT_EQ(FirstDifference(assigned, copy), "");
    FCObjImage empty;
    // Assigning an empty image over a full one must drop the old picture, not keep it.
    assigned = empty;
    EXPECT_FALSE(assigned.IsValidImage());
  }
}
