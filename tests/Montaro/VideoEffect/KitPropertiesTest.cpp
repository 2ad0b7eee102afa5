// The defining property of each image-kit effect on a small generated picture (a table of cases:
// the effect, the picture, the block change and the property the result must have), and the
// contract of every effect on the caller's area rectangle.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <set>

#include "Montaro/VideoEffect/EffectTable.h"
#include "VideoEffectTestSupport.h"

namespace {

using fxtest::Channel;
using fxtest::MakeFlatFrame;
using fxtest::MakeFrame;
using fxtest::PixelAt;
using fxtest::Pixels;

using Frame = std::unique_ptr<Gdiplus::Bitmap>;
using PixelList = std::vector<uint32_t>;

// A frame whose left half is one grey and right half another.
Frame TwoTones(int w, int h, uint32_t left, uint32_t right) {
  // The whole frame takes the left grey first, then columns from w / 2 on are overwritten. With an
  // odd width the right half gets the extra column: for w = 5 columns 0 and 1 stay left, 2 to 4
  // turn right.
  Frame f = MakeFlatFrame(w, h, left);
  for (int y = 0; y < h; ++y) {
    for (int x = w / 2; x < w; ++x) fxtest::SetPixelAt(f.get(), x, y, right);
  }
  return f;
}

// Compares red, green and blue only. Alpha plays no part, so a case that cares about it needs its
// own check.
bool IsGrey(uint32_t p) { return Channel(p, 16) == Channel(p, 8) && Channel(p, 8) == Channel(p, 0); }

// One row of the table. The picture, the block change and the check are held as functions because
// nothing can run until the test does, and because a Frame is a move-only pointer while gtest has
// to copy its parameters.
struct PropertyCase {
  const char* what;
  int id;
  std::function<Frame()> make;
  std::function<void(std::vector<uint8_t>&)> change;  // of the default block; may be empty
  // Handed to the effect as the caller's rectangle; {0, 0, 0, 0} is the empty one.
  RECT area;
  // The check, given the pixels before and after and the frame's width.
  std::function<void(const PixelList& before, const PixelList& after, int w)> check;
};

// An empty rectangle, so the effect gets no part of the picture singled out; the checks that go
// with it look at pixels across the full frame.
const RECT kWhole = {0, 0, 0, 0};

// The offset counts bytes, so the second int of a block is at 4 and the third at 8. The block must
// already hold offset + 4 bytes, since nothing here checks or grows it.
void SetInt(std::vector<uint8_t>& b, int offset, int32_t v) { WriteBlockInt(b.data(), offset, v); }

const PropertyCase kCases[] = {
    {"equalisation spreads two greys to black and white",
     45,
     [] { return TwoTones(20, 10, 0xFF3C3C3C, 0xFF646464); },
     {},
     RECT{0, 0, 20, 10},
     [](const PixelList&, const PixelList& after, int w) {
       // Index 2 is in the left half of row 0 and index w - 2 = 18 in its right half, so one pixel
       // of each grey is sampled away from the step at column 10.
       EXPECT_EQ(after[2], 0xFF000000u);
       EXPECT_EQ(after[static_cast<size_t>(w - 2)], 0xFFFFFFFFu);
     }},
    {"equalisation keeps a flat picture",
     45,
     [] { return MakeFlatFrame(12, 8, 0xFF507090); },
     {},
     RECT{0, 0, 12, 8},
     [](const PixelList& before, const PixelList& after, int) { EXPECT_EQ(after, before); }},
    {"colourise tints grey pixels",
     46,
     [] { return MakeFlatFrame(12, 8, 0xFF808080); },
     {},
     RECT{0, 0, 12, 8},
     [](const PixelList&, const PixelList& after, int) {
       for (uint32_t p : after) ASSERT_FALSE(IsGrey(p));
     }},
    {"pencil sketch gives grey pixels and keeps alpha",
     8,
     [] { return MakeFrame(24, 16); },
     {},
     kWhole,
     [](const PixelList&, const PixelList& after, int) {
       for (uint32_t p : after) {
         ASSERT_TRUE(IsGrey(p));
         // The top byte is alpha, which IsGrey leaves out.
         ASSERT_EQ(p >> 24, 0xFFu);
       }
     }},
    {"sketch gives grey pixels",
     90,
     [] { return MakeFrame(24, 16); },
     {},
     kWhole,
     [](const PixelList&, const PixelList& after, int) {
       for (uint32_t p : after) ASSERT_TRUE(IsGrey(p));
     }},
    {"soft glow screens: no channel gets darker",
     9,
     [] { return MakeFrame(24, 16); },
     {},
     kWhole,
     [](const PixelList& before, const PixelList& after, int) {
       // Screening gives 255 - (255 - a) * (255 - b) / 255, which is never below a. For a = 100
       // and b = 50 that is about 130. A case that darkens even one channel stops at the first
       // such pixel and prints its index.
       for (size_t i = 0; i < before.size(); ++i) {
         for (int s : {0, 8, 16}) ASSERT_GE(Channel(after[i], s), Channel(before[i], s)) << i;
       }
     }},
    {"light soft glow screens too",
     10,
     [] { return MakeFrame(24, 16); },
     {},
     kWhole,
     [](const PixelList& before, const PixelList& after, int) {
       for (size_t i = 0; i < before.size(); ++i) {
         for (int s : {0, 8, 16}) ASSERT_GE(Channel(after[i], s), Channel(before[i], s)) << i;
       }
     }},
    {"blur keeps a flat picture",
     51,
     [] { return MakeFlatFrame(20, 12, 0xFF305070); },
     {},
     kWhole,
     [](const PixelList& before, const PixelList& after, int) { EXPECT_EQ(after, before); }},
    {"blur turns a step into a ramp", 51, [] { return TwoTones(40, 6, 0xFF000000, 0xFFFFFFFF); },
     [](std::vector<uint8_t>& b) { SetInt(b, 0, 6); }, kWhole,
     [](const PixelList&, const PixelList& after, int w) {
       // Row 3 of 6, in the middle of the picture. Each row has the same step, so one row is
       // enough.
       const PixelList::const_iterator row = after.begin() + 3 * w;
       // Red may stay level or rise from left to right but not drop; starting at 1 gives each
       // column a left neighbour.
       for (int x = 1; x < w; ++x) ASSERT_GE(Channel(row[x], 16), Channel(row[x - 1], 16)) << x;
       // Columns 19 and 20 are the two sides of the step, 0 and 255 before the blur. Both must
       // have moved, which shows that the blur mixes across the step and did not leave the picture
       // as it was.
       EXPECT_GT(Channel(row[w / 2 - 1], 16), 0);
       EXPECT_LT(Channel(row[w / 2], 16), 255);
     }},
    {"full red in the highlights",
     57,
     [] { return MakeFlatFrame(6, 6, 0xFFDCDCDC); },
     {},
     kWhole,
     [](const PixelList&, const PixelList& after, int) { EXPECT_GT(Channel(after[0], 16), Channel(after[0], 8)); }},
    {"magenta in the highlights takes green away",
     59,
     [] { return MakeFlatFrame(6, 6, 0xFFDCDCDC); },
     {},
     kWhole,
     [](const PixelList&, const PixelList& after, int) {
       // The input has 220 in all three channels, so green below both red and blue can come only
       // from the effect.
       EXPECT_LT(Channel(after[0], 8), Channel(after[0], 16));
       EXPECT_LT(Channel(after[0], 8), Channel(after[0], 0));
     }},
    {"warm midtones change a mid grey",
     58,
     [] { return MakeFlatFrame(6, 6, 0xFF808080); },
     {},
     kWhole,
     [](const PixelList& before, const PixelList& after, int) { EXPECT_NE(after, before); }},
    {"fish eye ignores its level", 66, [] { return MakeFrame(30, 20); },
     [](std::vector<uint8_t>& b) { SetInt(b, 4, 400); }, RECT{0, 0, 30, 20},
     [](const PixelList&, const PixelList& after, int) {
       // The row changed the int at offset 4 to 400; here the untouched default block must give
       // the same pixels, and effect 67 must match them with the block of 66. The size and area
       // have to stay equal to those of the row, or the comparison means nothing.
       CVideoEffectManager m;
       const std::vector<uint8_t> block = m.CreateDefaultParams(66);
       EXPECT_EQ(fxtest::ResultOn(m, 66, block, 30, 20, RECT{0, 0, 30, 20}), after);
       EXPECT_EQ(fxtest::ResultOn(m, 67, block, 30, 20, RECT{0, 0, 30, 20}), after);
     }},
    {"cylinder mirror puts the bottom-left pixel at the centre",
     65,
     [] { return MakeFrame(60, 40); },
     {},
     RECT{5, 5, 9, 9},
     [](const PixelList& before, const PixelList& after, int w) {
       // The kit counts rows from the bottom: its centre row 20 is the frame's row 19.
       EXPECT_EQ(after[static_cast<size_t>(19 * w + 30)], before[static_cast<size_t>(39 * w)]);
     }},
    {"cylinder mirror of a radius fills the rest with the bottom-left pixel", 104, [] { return MakeFrame(120, 90); },
     [](std::vector<uint8_t>& b) { SetInt(b, 0, 20); }, RECT{10, 10, 20, 20},
     [](const PixelList& before, const PixelList& after, int w) {
       // Row 89 is the last of 90, and column 0 is its first pixel.
       const uint32_t bottomLeft = before[static_cast<size_t>(89 * w)];
       // With the centre at (60, 45), the pixels (5, 5) and (110, 80) are about 68 and 61 away,
       // far outside the radius of 20.
       EXPECT_EQ(after[static_cast<size_t>(5 * w + 5)], bottomLeft);
       EXPECT_EQ(after[static_cast<size_t>(80 * w + 110)], bottomLeft);
     }},
    {"zoom blur keeps its centre and a flat picture", 69, [] { return MakeFlatFrame(40, 30, 0xFF204060); },
     [](std::vector<uint8_t>& b) { SetInt(b, 0, 100); }, kWhole,
     [](const PixelList& before, const PixelList& after, int) { EXPECT_EQ(after, before); }},
    {"a long zoom blur smears away from the centre only", 69, [] { return MakeFrame(200, 40); },
     [](std::vector<uint8_t>& b) { SetInt(b, 0, 100); }, kWhole,
     [](const PixelList& before, const PixelList& after, int w) {
       // Pixel (100, 20) is the centre of the 200 x 40 frame and must stay. Pixel (5, 20), 95
       // columns to its left, must change, which a flat picture could not show.
       EXPECT_EQ(after[static_cast<size_t>(20 * w + 100)], before[static_cast<size_t>(20 * w + 100)]);
       EXPECT_NE(after[static_cast<size_t>(20 * w + 5)], before[static_cast<size_t>(20 * w + 5)]);
     }},
    {"curtain wave lifts its first column by the swing over black",
     70,
     [] { return MakeFrame(30, 40); },
     {},
     kWhole,
     [](const PixelList& before, const PixelList& after, int w) {
       // A = 40 x 20 x 75 / 100 / 100 = 6 rows; column 0 is not bent.
       for (int y = 0; y < 34; ++y)
         ASSERT_EQ(after[static_cast<size_t>(y * w)], before[static_cast<size_t>((y + 6) * w)]) << y;
       // These rows would read rows 40 to 45, below the picture, so they are opaque black.
       for (int y = 34; y < 40; ++y) ASSERT_EQ(after[static_cast<size_t>(y * w)], 0xFF000000u) << y;
     }},
    {"scatter takes every pixel from its neighbourhood",
     83,
     [] { return MakeFrame(24, 20); },
     {},
     kWhole,
     [](const PixelList& before, const PixelList& after, int w) {
       // The reach is 5 pixels each way, an 11 x 11 window cut off at the frame's edges. Pixel (0,
       // 0) is searched for in columns 0 to 5 and rows 0 to 5. Any equal colour in the window
       // counts, so the check does not depend on which neighbour was drawn.
       const int h = static_cast<int>(after.size()) / w, half = 10 / 2;
       for (int y = 0; y < h; ++y) {
         for (int x = 0; x < w; ++x) {
           bool found = false;
           for (int sy = std::max(0, y - half); sy <= std::min(h - 1, y + half) && !found; ++sy) {
             for (int sx = std::max(0, x - half); sx <= std::min(w - 1, x + half) && !found; ++sx) {
               found = after[static_cast<size_t>(y * w + x)] == before[static_cast<size_t>(sy * w + sx)];
             }
           }
           ASSERT_TRUE(found) << x << "," << y;
         }
       }
     }},
    {"triangle row wave turns every row around", 88, [] { return MakeFrame(32, 24); },
     [](std::vector<uint8_t>& b) { SetInt(b, 8, 0); }, kWhole,
     [](const PixelList& before, const PixelList& after, int w) {
       const int h = static_cast<int>(after.size()) / w;
       for (int y = 0; y < h; ++y) {
         bool rotated = false;
         // Tries each shift s until one explains the entire row, wrapping at the right edge: with
         // w = 32 and s = 30, column 5 must equal old column 3. Shift 0 counts too, so a row that
         // did not move passes.
         for (int s = 0; s < w && !rotated; ++s) {
           rotated = true;
           for (int x = 0; x < w && rotated; ++x) {
             rotated = after[static_cast<size_t>(y * w + x)] == before[static_cast<size_t>(y * w + (x + s) % w)];
           }
         }
         ASSERT_TRUE(rotated) << "row " << y;
       }
     }},
    {"ripple keeps its centre",
     89,
     [] { return MakeFrame(40, 30); },
     {},
     kWhole,
     [](const PixelList& before, const PixelList& after, int w) {
       EXPECT_EQ(after[static_cast<size_t>(15 * w + 20)], before[static_cast<size_t>(15 * w + 20)]);
       // Without this an effect that does nothing would pass.
       EXPECT_NE(after, before);
     }},
    {"tile reflection keeps a flat picture",
     105,
     [] { return MakeFlatFrame(50, 40, 0xFF7799BB); },
     {},
     kWhole,
     [](const PixelList& before, const PixelList& after, int) { EXPECT_EQ(after, before); }},
    {"tile reflection bends a picture",
     105,
     [] { return MakeFrame(50, 40); },
     {},
     kWhole,
     [](const PixelList& before, const PixelList& after, int) { EXPECT_NE(after, before); }},
};

// gtest finds this by argument-dependent lookup, so it must stay in the namespace of PropertyCase.
// Otherwise a failing parameter is printed as raw bytes.
void PrintTo(const PropertyCase& c, std::ostream* os) { *os << "id " << c.id << ": " << c.what; }

class KitProperty : public ::testing::TestWithParam<PropertyCase> {};

TEST_P(KitProperty, Holds) {
  const PropertyCase& c = GetParam();
  SCOPED_TRACE(c.what);
  CVideoEffectManager m;
  // Fixes the std::rand sequence before the effect runs, so one that draws from it gives the same
  // pixels on each run.
  std::srand(11);
  Frame frame = c.make();
  const int w = static_cast<int>(frame->GetWidth());
  // Copied before the effect runs, because the effect writes into the same frame.
  const PixelList before = Pixels(frame.get());
  std::vector<uint8_t> block = m.CreateDefaultParams(c.id);
  if (c.change) c.change(block);
  // An effect without parameters has an empty block, and data() of an empty vector need not be
  // null, so null is passed explicitly.
  fxtest::Apply(m, c.id, frame.get(), c.area, block.empty() ? nullptr : block.data());
  // The width was read before the effect, so the row indexes in the checks hold only for effects
  // that keep the frame's size. An ASSERT inside a check leaves just that lambda, which is
  // harmless as long as this stays the last step.
  c.check(before, Pixels(frame.get()), w);
}

// The rows are numbered by position in the test names, so a row inserted in the middle renames
// those after it.
INSTANTIATE_TEST_SUITE_P(ImageKitEffects, KitProperty, ::testing::ValuesIn(kCases));

// The effects that overwrite the caller's area with the whole frame; every other effect leaves a
// non-empty area as it was.
TEST(EffectArea, OverwrittenOnlyByTheEffectsThatWorkOnTheWholeFrame) {
  const std::set<int> overwrite = {52, 53, 63, 64, 65, 73, 74, 75, 81, 82, 84, 87, 89, 94, 96, 98, 99, 100, 101};
  CVideoEffectManager& m = fxtest::ShippedManager();
  // Runs over the full id range, so a new effect is covered at once and is expected to leave the
  // area alone unless its id joins the set above.
  for (int id = 0; id < kEffectCount; ++id) {
    Frame frame = MakeFrame(64, 48);
    std::vector<uint8_t> block = m.CreateDefaultParams(id);
    // Differs from the whole frame on all four sides, so an overwrite shows in each of the
    // comparisons below.
    RECT area = {16, 12, 48, 36};
    Gdiplus::Bitmap* local = frame.get();
    // Called directly because the rectangle has to be read back afterwards. The effect receives
    // the address of a plain pointer, while frame goes on owning the bitmap.
    m.ApplyEffect(id, nullptr, &area, &local, block.empty() ? nullptr : block.data());
    const RECT expected = overwrite.count(id) ? RECT{0, 0, 64, 48} : RECT{16, 12, 48, 36};
    EXPECT_EQ(area.left, expected.left) << "id " << id;
    EXPECT_EQ(area.top, expected.top) << "id " << id;
    EXPECT_EQ(area.right, expected.right) << "id " << id;
    EXPECT_EQ(area.bottom, expected.bottom) << "id " << id;
  }
}

}  // namespace
