// The circle transforms and the skew work straight on the frame's pixels over the cores. Each
// effect must leave exactly the pixels (and the area) of the routine it replaced, which ran the
// bitmap-handle kit on one thread, kept here as the reference.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Montaro/Render/xImageManager.h"
#include "Montaro/VideoEffect/EffectRoutines.h"
#include "Montaro/VideoEffect/FrameAccess.h"
#include "Montaro/VideoEffect/ImageKitPass.h"
#include "VideoEffectTestSupport.h"

namespace {

using fxtest::Pixels;
using Gdiplus::Bitmap;
using Gdiplus::Rect;

// ---- The reference routines: the bitmap-handle versions, as they were ----

void RefKitPass(Bitmap* f, const Rect& source, const Rect& dest, const std::function<void(CxImage&)>& operation,
                bool blackFirst = false) {
  // The operation runs only when the manager holds an image, so a pass that produced none calls
  // nothing instead of dereferencing null.
  fx::HandlePass(
      f, source, dest,
      [&](CxImageManager& m) {
        if (m.m_image) operation(*m.m_image);
      },
      blackFirst);
}

// Gdiplus::Rect takes a position and a size, unlike RECT, which holds edges. With the origin at 0
// the frame's width and height serve directly.
Rect Whole(Bitmap* f) { return Rect(0, 0, fx::WidthOf(f), fx::HeightOf(f)); }

// The index counts 32-bit values, not bytes: index 3 reads bytes 12 to 15. The copy through memcpy
// works for a block of any alignment. There is no check for a null block, so a routine must return
// on a missing frame before it calls this.
int32_t Param(const void* params, int index) {
  int32_t v = 0;
  std::memcpy(&v, static_cast<const uint8_t*>(params) + 4 * index, 4);
  return v;
}

// The block is ignored, and the area is overwritten with the whole frame before the pass. That
// rewritten area is part of the result, as ExpectSameAsReference compares it too.
void RefCylinderMirror(CDC*, RECT* area, Bitmap** frame, void*) {
  Bitmap* f = fx::FrameOf(frame);
  if (!f) return;
  fx::SetWholeFrame(area, fx::WidthOf(f), fx::HeightOf(f));
  RefKitPass(f, Whole(f), Whole(f), [](CxImage& image) { image.CircleTransform(3, 0, 100.0f); });
}

// The level is the second value of the block; the first is not read, so {7, -3} means level -3.
// Source and destination are the same clipped rectangle.
void RefFishEye(CDC*, RECT* area, Bitmap** frame, void* params) {
  Bitmap* f = fx::FrameOf(frame);
  if (!f) return;
  const float level = static_cast<float>(Param(params, 1));
  const Rect r = fx::ClipArea(area, fx::WidthOf(f), fx::HeightOf(f));
  RefKitPass(f, r, r, [level](CxImage& image) { image.CircleTransform(0, 0, level); });
}

// This one goes to HandlePass directly, as it needs the manager's command interface rather than a
// call on the image. The source is the whole frame while the destination is the caller's area, so
// the result is scaled whenever the two differ in size.
void RefSwirlFrame(CDC*, RECT* area, Bitmap** frame, void*) {
  Bitmap* f = fx::FrameOf(frame);
  if (!f) return;
  fx::HandlePass(f, Whole(f), fx::AreaRect(area), [](CxImageManager& m) {
    m.SetCommand(IMAGE_CMD_TWIST);
    m.ApplyCommand(0);
  });
}

// The block holds five values: two slopes in percent, the pivot's x and y, and a flag where any
// nonzero value turns interpolation on. It is the one reference that asks RefKitPass for
// blackFirst.
void RefSkew(CDC*, RECT* area, Bitmap** frame, void* params) {
  Bitmap* f = fx::FrameOf(frame);
  if (!f) return;
  const Rect r = fx::ClipArea(area, fx::WidthOf(f), fx::HeightOf(f));
  // An area with nothing left after clipping ends here, before any pass, so the frame keeps its
  // pixels.
  if (r.Width <= 0 || r.Height <= 0) return;
  // Dividing by 100.0f keeps the fraction: 10 becomes a slope of 0.1, and -300 becomes -3.0. An
  // integer division would turn 10 into 0.
  const float gx = Param(params, 0) / 100.0f, gy = Param(params, 1) / 100.0f;
  const long px = Param(params, 2), py = Param(params, 3);
  const bool interpolate = Param(params, 4) != 0;
  RefKitPass(
      f, r, r, [&](CxImage& image) { image.Skew(gx, gy, px, py, interpolate); }, true);
}

// Both values are read before the pass and captured by value. Like RefCylinderMirror, it sets the
// caller's area to the whole frame, whatever was passed in.
void RefSwirl(CDC*, RECT* area, Bitmap** frame, void* params) {
  Bitmap* f = fx::FrameOf(frame);
  if (!f) return;
  const long radius = Param(params, 0);
  const float koeff = static_cast<float>(Param(params, 1));
  fx::SetWholeFrame(area, fx::WidthOf(f), fx::HeightOf(f));
  RefKitPass(f, Whole(f), Whole(f), [=](CxImage& image) { image.CircleTransform(2, radius, koeff); });
}

// The area parameter has no name and is never touched, so the caller's rectangle must come back as
// it was given, although the whole frame is transformed. RefCylinderMirror differs in this.
void RefCylinderMirrorRadius(CDC*, RECT*, Bitmap** frame, void* params) {
  Bitmap* f = fx::FrameOf(frame);
  if (!f) return;
  const long radius = Param(params, 0);
  const float koeff = static_cast<float>(Param(params, 1));
  RefKitPass(f, Whole(f), Whole(f), [=](CxImage& image) { image.CircleTransform(3, radius, koeff); });
}

// ---- Frames ----

// A frame whose every pixel differs from its neighbours, opaque or with alpha varied (clear,
// partly and fully opaque pixels mixed).
std::unique_ptr<Bitmap> Frame(int w, int h, bool mixedAlpha) {
  auto frame = fxtest::MakeFrame(w, h);
  if (mixedAlpha) {
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        // The test on x + 2y comes first and wins over the one on x. Pixel (0,0) gives 0 and is
        // opaque; (5,0) gives 5, fails the first test, passes the second and is clear; (1,0) fails
        // both and gets alpha 17.
        const uint32_t a = (x + 2 * y) % 3 == 0 ? 255u : (x % 5 == 0 ? 0u : uint32_t(x * 17 + y * 29) & 255u);
        // The mask keeps the three colour bytes and drops the old alpha. The shift binds tighter
        // than the OR, so only the new alpha is moved to the top byte.
        fxtest::SetPixelAt(frame.get(), x, y, (fxtest::PixelAt(frame.get(), x, y) & 0xFFFFFFu) | a << 24);
      }
    }
  }
  return frame;
}

using Routine = void (*)(CDC*, RECT*, Bitmap**, void*);

// One effect beside its reference, with the block both receive. Empty params stand for a null
// block.
struct Case {
  const char* name;
  Routine fast, reference;
  std::vector<int32_t> params;
};

// A frame size and the area to apply to it. The area is given as edges, with right and bottom
// exclusive, and may lie partly or wholly outside the frame.
struct Place {
  int w, h;
  RECT area;
};

// Runs the routine and its reference on the same frame and area and compares the pixels and the
// area they leave.
void ExpectSameAsReference(const Case& c, const Place& p, bool mixedAlpha) {
  // Two frames are built separately from the same inputs, so neither routine sees the other's
  // output. The areas and blocks are doubled for the same reason, since the routines take them
  // through non-const pointers.
  auto fast = Frame(p.w, p.h, mixedAlpha), slow = Frame(p.w, p.h, mixedAlpha);
  RECT fastArea = p.area, slowArea = p.area;
  std::vector<int32_t> fastParams = c.params, slowParams = c.params;
  Bitmap* fastFrame = fast.get();
  Bitmap* slowFrame = slow.get();
  c.fast(nullptr, &fastArea, &fastFrame, fastParams.empty() ? nullptr : fastParams.data());
  c.reference(nullptr, &slowArea, &slowFrame, slowParams.empty() ? nullptr : slowParams.data());
  const std::string where = std::string(c.name) + " on " + std::to_string(p.w) + "x" + std::to_string(p.h) + " area (" +
                            std::to_string(p.area.left) + "," + std::to_string(p.area.top) + ")-(" +
                            std::to_string(p.area.right) + "," + std::to_string(p.area.bottom) + ")" +
                            (mixedAlpha ? " with alpha" : "");
  const std::vector<uint32_t> got = Pixels(fast.get()), want = Pixels(slow.get());
  // The loop below indexes both vectors by the size of the first, so unequal sizes must stop here.
  // The assertion leaves this helper only; RunCases carries on with its next combination.
  ASSERT_EQ(got.size(), want.size()) << where;
  size_t differ = 0, first = 0;
  for (size_t i = 0; i < got.size(); ++i) {
    // The increment runs only on a mismatch, and its old value is 0 just once, so the first
    // differing index is kept while the count goes on.
    if (got[i] != want[i] && differ++ == 0) first = i;
  }
  // One message covers the whole frame instead of one per pixel. The index is turned back into a
  // position: on a frame 17 wide, index 20 is (3,1).
  EXPECT_EQ(differ, 0u) << where << ": first at (" << first % size_t(p.w) << "," << first / size_t(p.w) << ") got "
                        << std::hex << (differ ? got[first] : 0) << " want " << (differ ? want[first] : 0);
  // RECT is four integers of equal size with no padding, so comparing bytes is the same as
  // comparing the edges.
  EXPECT_EQ(std::memcmp(&fastArea, &slowArea, sizeof(RECT)), 0) << where << ": area";
}

const Place kPlaces[] = {
    {1, 1, {0, 0, 1, 1}},           {2, 3, {0, 0, 2, 3}},
    {17, 9, {0, 0, 17, 9}},         {64, 48, {6, 4, 58, 44}},  // the area inside the frame
    {101, 77, {-20, 10, 60, 200}},                             // the area reaching outside it
    {321, 181, {32, 18, 289, 163}},                            // odd sizes
    {320, 180, {32, 18, 288, 162}},                            // a tenth in from each side, as by default
    {40, 30, {50, 5, 60, 25}},                                 // nothing of the area inside the frame
};

// Each case runs on the eight places with and without mixed alpha, which makes 16 comparisons per
// case.
void RunCases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    for (const Place& p : kPlaces) {
      for (bool alpha : {false, true}) ExpectSameAsReference(c, p, alpha);
    }
  }
}

}  // namespace

// The blocks take in zero, negative and extreme values, so a faster routine has to match the
// reference's float conversions and limits as well as its ordinary results.
TEST(GeometryRemap, CircleTransformsGiveTheKitsPixels) {
  RunCases({
      {"cylinder mirror", EffectCylinderMirror, RefCylinderMirror, {}},
      {"fish eye", EffectFishEye, RefFishEye, {0, 200}},
      {"fish eye level 0", EffectFishEye, RefFishEye, {0, 0}},
      {"fish eye twin", EffectFishEyeTwin, RefFishEye, {7, -3}},
      {"swirl", EffectSwirl, RefSwirl, {0, 200}},
      {"swirl radius 20", EffectSwirl, RefSwirl, {20, 200}},
      {"swirl negative radius, factor 1", EffectSwirl, RefSwirl, {-5, 1}},
      {"swirl factor 0", EffectSwirl, RefSwirl, {0, 0}},
      {"swirl negative factor", EffectSwirl, RefSwirl, {7, -37}},
      {"swirl greatest radius and factor", EffectSwirl, RefSwirl, {INT_MAX, INT_MAX}},
      {"swirl least factor", EffectSwirl, RefSwirl, {1000000, INT_MIN}},
      {"cylinder radius", EffectCylinderMirrorRadius, RefCylinderMirrorRadius, {0, 100}},
      {"cylinder radius 7", EffectCylinderMirrorRadius, RefCylinderMirrorRadius, {7, 100}},
      {"cylinder greatest radius", EffectCylinderMirrorRadius, RefCylinderMirrorRadius, {INT_MAX, 0}},
      {"cylinder negative radius", EffectCylinderMirrorRadius, RefCylinderMirrorRadius, {-40, -1}},
  });
}

// The whole frame swirled and drawn stretched into the area, wherever it lies.
TEST(GeometryRemap, SwirlFrameGivesTheKitsPixels) { RunCases({{"swirl frame", EffectSwirlFrame, RefSwirlFrame, {}}}); }

// The slopes are percentages, so 250 is a slope of 2.5. The last value chooses between
// interpolated and truncated sampling, and both are run with ordinary and extreme slopes and
// pivots.
TEST(GeometryRemap, SkewGivesTheKitsPixels) {
  RunCases({
      {"skew", EffectSkew, RefSkew, {10, -10, 0, 0, 1}},
      {"skew truncated", EffectSkew, RefSkew, {10, -10, 0, 0, 0}},
      {"skew none", EffectSkew, RefSkew, {0, 0, 0, 0, 1}},
      {"skew steep about a pivot", EffectSkew, RefSkew, {250, -300, 13, -7, 1}},
      {"skew steep truncated", EffectSkew, RefSkew, {-250, 170, 40, 400, 0}},
      {"skew a third", EffectSkew, RefSkew, {33, 67, 5, 9, 1}},
      {"skew far outside", EffectSkew, RefSkew, {INT_MAX, INT_MIN, INT_MIN, INT_MAX, 1}},
      {"skew far outside truncated", EffectSkew, RefSkew, {INT_MIN, INT_MAX, INT_MAX, INT_MIN, 0}},
  });
}

// A frame of 24 bits (no alpha) is changed as a 32-bit one is.
TEST(GeometryRemap, FramesWithoutAlphaGiveTheKitsPixels) {
  const std::vector<int32_t> swirl = {0, 200}, skew = {10, -10, 0, 0, 1};
  const struct {
    Routine fast, reference;
    const std::vector<int32_t>* params;
  } cases[] = {
      {EffectSwirl, RefSwirl, &swirl}, {EffectSkew, RefSkew, &skew}, {EffectSwirlFrame, RefSwirlFrame, nullptr}};
  for (const auto& c : cases) {
    auto source = Frame(53, 31, false);
    // At 53 pixels a row takes 159 bytes, which GDI+ pads to 160. Code that assumed four bytes per
    // pixel or unpadded rows would fail here.
    std::unique_ptr<Bitmap> fast(source->Clone(Rect(0, 0, 53, 31), Gdiplus::PixelFormat24bppRGB));
    std::unique_ptr<Bitmap> slow(source->Clone(Rect(0, 0, 53, 31), Gdiplus::PixelFormat24bppRGB));
    RECT fastArea{3, 2, 40, 30}, slowArea = fastArea;
    std::vector<int32_t> fastParams = c.params ? *c.params : std::vector<int32_t>{}, slowParams = fastParams;
    Bitmap* f = fast.get();
    Bitmap* s = slow.get();
    c.fast(nullptr, &fastArea, &f, fastParams.empty() ? nullptr : fastParams.data());
    c.reference(nullptr, &slowArea, &s, slowParams.empty() ? nullptr : slowParams.data());
    EXPECT_EQ(Pixels(fast.get()), Pixels(slow.get()));
    // Equality alone would also hold if both routines did nothing, so the result must differ from
    // the untouched source as well.
    EXPECT_NE(Pixels(fast.get()), Pixels(source.get()));
  }
}

// No frame, or an empty one, is left alone.
TEST(GeometryRemap, NoFrameIsLeftAlone) {
  RECT area{0, 0, 10, 10};
  Bitmap* none = nullptr;
  // Both forms of a missing frame are tried: a pointer to a null bitmap, and a null pointer in its
  // place. The block is null too, so an effect must check the frame before it reads any parameter.
  for (Routine r :
       {EffectCylinderMirror, EffectFishEye, EffectSwirlFrame, EffectSkew, EffectSwirl, EffectCylinderMirrorRadius}) {
    r(nullptr, &area, &none, nullptr);
    r(nullptr, &area, nullptr, nullptr);
  }
  SUCCEED();
}

// Each routine with its default block on a frame of a player's size, the area as the players
// give it.
TEST(GeometryRemap, AFullSizeFrameGivesTheKitsPixels) {
  // The area is a tenth in from each side: 128 of 1280 and 72 of 720, leaving right and bottom at
  // 1152 and 648.
  const Place hd = {1280, 720, {128, 72, 1152, 648}};
  const Case cases[] = {
      {"cylinder mirror", EffectCylinderMirror, RefCylinderMirror, {}},
      {"fish eye", EffectFishEye, RefFishEye, {0, 200}},
      {"swirl frame", EffectSwirlFrame, RefSwirlFrame, {}},
      {"skew", EffectSkew, RefSkew, {10, -10, 0, 0, 1}},
      {"swirl", EffectSwirl, RefSwirl, {0, 200}},
      {"cylinder radius", EffectCylinderMirrorRadius, RefCylinderMirrorRadius, {0, 100}},
  };
  for (const Case& c : cases) ExpectSameAsReference(c, hd, false);
}

// Players apply effects from threads of their own at once: each thread works in memory of its own.
TEST(GeometryRemap, ThreadsAtOnceEachGetTheKitsPixels) {
  std::vector<int32_t> swirl = {0, 200}, skew = {10, -10, 0, 0, 1};
  const Place places[] = {{203, 117, {0, 0, 203, 117}}, {96, 250, {5, 5, 90, 240}}, {333, 41, {0, 0, 333, 41}}};
  // The expected pixels are made on this thread before any other starts. Each place adds two
  // entries, the opaque swirl at an even index and the skew with mixed alpha at the odd one after
  // it.
  std::vector<std::vector<uint32_t>> want;
  for (const Place& p : places) {
    for (int i = 0; i < 2; ++i) {
      auto frame = Frame(p.w, p.h, i == 1);
      RECT area = p.area;
      Bitmap* f = frame.get();
      std::vector<int32_t> params = i == 0 ? swirl : skew;
      (i == 0 ? RefSwirl : RefSkew)(nullptr, &area, &f, params.data());
      want.push_back(Pixels(frame.get()));
    }
  }
  // The vector gets its full size first, so each thread writes its own element and nothing is
  // reallocated under another thread. That is why no lock is needed.
  std::vector<std::vector<uint32_t>> got(want.size());
  std::vector<std::thread> threads;
  for (size_t t = 0; t < want.size(); ++t) {
    // The index is captured by value because the loop changes it while threads run. The rest is
    // captured by reference and outlives the threads, which are joined below. Index 3 stands for
    // the second place with the skew.
    threads.emplace_back([&, t] {
      const Place& p = places[t / 2];
      const bool isSkew = t % 2 == 1;
      for (int round = 0; round < 3; ++round) {
        auto frame = Frame(p.w, p.h, isSkew);
        RECT area = p.area;
        Bitmap* f = frame.get();
        std::vector<int32_t> params = isSkew ? skew : swirl;
        (isSkew ? EffectSkew : EffectSwirl)(nullptr, &area, &f, params.data());
        got[t] = Pixels(frame.get());
        // A mismatch ends the thread with the wrong pixels still in its slot, so a later good
        // round cannot hide it.
        if (got[t] != want[t]) return;
      }
    });
  }
  // The results may be read only after every thread is joined; the expectations then run on the
  // test's own thread.
  for (std::thread& t : threads) t.join();
  for (size_t t = 0; t < want.size(); ++t) EXPECT_EQ(got[t], want[t]) << t;
}
