/*
 * Feeds small generated pictures to COctreeQuantizer and checks how many leaves the tree keeps and
 * which colours GetColorTable writes from them. Each test constructs a quantizer with an entry
 * limit and a bit count, runs ProcessImage on a packed DIB, then reads the leaf count and the
 * table. Most tables are compared without regard to leaf order.
 */
#include "Montaro/Render/OctreeQuantizer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <tuple>
#include <vector>

#include "tests/platform/imaging/ImagingTestSupport.h"

namespace {

// A set drops the order of the entries. Duplicates vanish too, so a repeated entry leaves the set
// short and the comparison fails. Alpha is not compared.
std::set<std::tuple<int, int, int>> Entries(const RGBQUAD* table, int n) {
  std::set<std::tuple<int, int, int>> out;
  for (int i = 0; i < n; ++i) out.insert({table[i].rgbRed, table[i].rgbGreen, table[i].rgbBlue});
  return out;
}

const BITMAPINFOHEADER* Dib(CxImage& img) { return static_cast<const BITMAPINFOHEADER*>(img.GetDIB()); }

}  // namespace

TEST(OctreeQuantizer, FewColoursComeOutExactly) {
  // Thirteen 24-bit pixels take 39 bytes, padded to 40, so reading the padding as pixels would
  // bring in other colours.
  const RGBQUAD colours[5] = {Rgb(255, 0, 0), Rgb(0, 128, 0), Rgb(10, 20, 30), Rgb(255, 255, 255), Rgb(0, 0, 0)};
  CxImage img = MakeImage(13, 7, [&](int x, int y) { return colours[(x + y) % 5]; });
  COctreeQuantizer q(256, 8);
  ASSERT_TRUE(q.ProcessImage(Dib(img)));
  EXPECT_EQ(q.GetLeafCount(), 5u);
  RGBQUAD table[256] = {};
  q.GetColorTable(table);
  EXPECT_EQ(Entries(table, 5), Entries(colours, 5));
}

TEST(OctreeQuantizer, ManyColoursStayWithinTheLimit) {
  // The fixed seed repeats the same noise. Its 3072 pixels hold far more than 256 colours, so each
  // limit forces merging.
  std::srand(5);
  CxImage img =
      MakeImage(64, 48, [](int, int) { return Rgb(std::rand() % 256, std::rand() % 256, std::rand() % 256); });
  for (unsigned limit : {16u, 64u, 256u}) {
    COctreeQuantizer q(limit, 8);
    ASSERT_TRUE(q.ProcessImage(Dib(img)));
    EXPECT_LE(q.GetLeafCount(), limit);
    EXPECT_GT(q.GetLeafCount(), 0u);
  }
}

TEST(OctreeQuantizer, RequestBelowSixteenMergesLeavesByPixelCount) {
  // Sixteen colours, a leaf each; eight entries merge them in pairs, weighted by pixel counts.
  CxImage img = MakeImage(16, 4, [](int x, int) { return Rgb(x * 16, x * 16, x * 16); });
  // Every grey covers four pixels, so each pair merges to a plain mean: (0 + 16) / 2 = 8, (32 +
  // 48) / 2 = 40. After ProcessImage there are still 16 leaves; GetColorTable does this merging.
  COctreeQuantizer q(8, 8);
  ASSERT_TRUE(q.ProcessImage(Dib(img)));
  EXPECT_EQ(q.GetLeafCount(), 16u);
  RGBQUAD table[16] = {};
  q.GetColorTable(table);
  // Leaves come in tree order, which for greys is level order: pairs (0, 16), (32, 48), ...
  for (int k = 0; k < 8; ++k) EXPECT_EQ(table[k].rgbRed, k * 32 + 8) << k;
  // Asking for more than there are leaves writes the leaves as they are.
  CxImage two = MakeImage(4, 1, [](int x, int) { return x < 2 ? Rgb(0, 0, 0) : Rgb(200, 0, 0); });
  COctreeQuantizer few(8, 8);
  ASSERT_TRUE(few.ProcessImage(Dib(two)));
  RGBQUAD pair[16] = {};
  few.GetColorTable(pair);
  EXPECT_EQ(Entries(pair, 2), (std::set<std::tuple<int, int, int>>{{0, 0, 0}, {200, 0, 0}}));
}

TEST(OctreeQuantizer, SevenColourBitsMergeTheLowestBit) {
  // 100 and 101 differ only in their lowest bit, which seven bits drop, so both pixels share a
  // leaf.
  CxImage img = MakeImage(2, 1, [](int x, int) { return x ? Rgb(101, 50, 50) : Rgb(100, 50, 50); });
  COctreeQuantizer q(256, 7);
  ASSERT_TRUE(q.ProcessImage(Dib(img)));
  EXPECT_EQ(q.GetLeafCount(), 1u);
  RGBQUAD table[256] = {};
  q.GetColorTable(table);
  EXPECT_EQ(table[0].rgbRed, 101);  // 100.5 + 0.5, truncated
  COctreeQuantizer eight(256, 8);
  ASSERT_TRUE(eight.ProcessImage(Dib(img)));
  EXPECT_EQ(eight.GetLeafCount(), 2u);
  COctreeQuantizer many(256, 40);  // more than 7 bits means 8
  ASSERT_TRUE(many.ProcessImage(Dib(img)));
  EXPECT_EQ(many.GetLeafCount(), 2u);
}

TEST(OctreeQuantizer, PalettedPicturesReadTheirTableWithAlpha) {
  for (DWORD bpp : {1u, 4u, 8u}) {
    CxImage img(9, 3, bpp);
    RGBQUAD* table = img.GetPalette();
    table[0] = RGBQUAD{10, 20, 30, 0};
    // RGBQUAD starts with blue: this is blue 200, green 100, red 50, with 77 as alpha.
    table[1] = RGBQUAD{200, 100, 50, 77};
    for (long x = 0; x < 9; ++x) img.SetPixelIndex(x, 1, BYTE(x % 2));
    COctreeQuantizer q(256, 8);
    ASSERT_TRUE(q.ProcessImage(Dib(img))) << bpp;
    RGBQUAD out[256] = {};
    q.GetColorTable(out);
    ASSERT_EQ(q.GetLeafCount(), 2u) << bpp;
    const RGBQUAD& second = (out[0].rgbBlue == 200) ? out[0] : out[1];
    EXPECT_EQ(second.rgbGreen, 100) << bpp;
    EXPECT_EQ(second.rgbReserved, 77) << bpp;
  }
}

TEST(OctreeQuantizer, UnsupportedDepthsAndBadHeadersAddNothing) {
  // No pixels follow this header, so a refusal has to come before any pixel is read.
  BITMAPINFOHEADER h{};
  h.biSize = 40;
  h.biWidth = 4;
  h.biHeight = 4;
  h.biPlanes = 1;
  for (WORD bpp : {WORD(16), WORD(32), WORD(2)}) {
    h.biBitCount = bpp;
    COctreeQuantizer q(16, 8);
    EXPECT_FALSE(q.ProcessImage(&h)) << bpp;
    EXPECT_EQ(q.GetLeafCount(), 0u);
  }
  // 24 bits is a supported depth, so the negative width alone causes this refusal.
  h.biBitCount = 24;
  h.biWidth = -5;
  COctreeQuantizer q(16, 8);
  EXPECT_FALSE(q.ProcessImage(&h));
  EXPECT_FALSE(q.ProcessImage(nullptr));
}
