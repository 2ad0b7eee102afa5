// The rectangle-list region behind window shapes and update regions.
#include <gtest/gtest.h>

#include "platform/user/Region.h"

using user::Region;

namespace {

// Checks the region's set operations by the rectangles it ends up with: their summed area, their
// bounds and whether they overlap. The sum equals the covered area only while the rectangles are
// disjoint, so the table test checks both together. The later tests ask about points and
// rectangles, compare regions built in different ways, and limit how many rectangles a row-by-row
// shape may leave.
int Area(const Region& r) {
  int a = 0;
  for (const RECT& x : r.Rects()) a += (x.right - x.left) * (x.bottom - x.top);
  return a;
}

// Compares each pair once; rectangles that merely share an edge pass, and a list of none or one is
// disjoint.
bool Disjoint(const Region& r) {
  const auto& v = r.Rects();
  for (size_t i = 0; i < v.size(); ++i)
    for (size_t j = i + 1; j < v.size(); ++j)
      if (!user::RectEmpty(user::RectIntersect(v[i], v[j]))) return false;
  return true;
}

TEST(Region, Operations) {
  struct Case {
    const char* name;
    // A function rather than a finished region, so that each one is built inside the loop, under
    // its case's trace.
    std::function<Region()> make;
    int area;
    RECT bounds;
  } cases[] = {
      {"empty", [] { return Region(); }, 0, {0, 0, 0, 0}},
      {"empty rect ignored",
       [] {
         // Zero width (5 to 5) makes it empty despite its height, and the bounds are all zero
         // rather than at 5,5.
         return Region(RECT{5, 5, 5, 9});
       },
       0,
       {0, 0, 0, 0}},
      {"one rect",
       [] {
         return Region(RECT{0, 0, 10, 10});
       },
       100,
       {0, 0, 10, 10}},
      {"overlapping union",
       [] {
         Region r(RECT{0, 0, 10, 10});
         // 100 + 100 less the shared 5 x 5 gives 175.
         r.Union(RECT{5, 5, 15, 15});
         return r;
       },
       175,
       {0, 0, 15, 15}},
      {"union inside",
       [] {
         Region r(RECT{0, 0, 10, 10});
         r.Union(RECT{2, 2, 4, 4});
         return r;
       },
       100,
       {0, 0, 10, 10}},
      {"hole",
       [] {
         Region r(RECT{0, 0, 10, 10});
         // 100 - 9 = 91; the bounds stay, since the hole touches no edge.
         r.Subtract(RECT{3, 3, 6, 6});
         return r;
       },
       91,
       {0, 0, 10, 10}},
      {"subtract all",
       [] {
         Region r(RECT{0, 0, 10, 10});
         r.Subtract(RECT{-1, -1, 20, 20});
         return r;
       },
       0,
       {0, 0, 0, 0}},
      {"intersect",
       [] {
         Region r(RECT{0, 0, 10, 10});
         r.Intersect(RECT{5, -5, 20, 5});
         return r;
       },
       25,
       {5, 0, 10, 5}},
      {"intersect regions",
       [] {
         Region a(RECT{0, 0, 10, 10});
         a.Union(RECT{20, 0, 30, 10});
         Region b(RECT{5, 0, 25, 10});
         // Leaves 5 to 10 and 20 to 25, 50 pixels each; the bounds also span the gap between them.
         a.Intersect(b);
         return a;
       },
       100,
       {5, 0, 25, 10}},
      {"offset",
       [] {
         Region r(RECT{0, 0, 10, 10});
         r.Offset(5, -5);
         return r;
       },
       100,
       {5, -5, 15, 5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Region r = c.make();
    EXPECT_EQ(Area(r), c.area);
    EXPECT_TRUE(Disjoint(r));
    RECT b = r.Bounds();
    EXPECT_EQ(b.left, c.bounds.left);
    EXPECT_EQ(b.top, c.bounds.top);
    EXPECT_EQ(b.right, c.bounds.right);
    EXPECT_EQ(b.bottom, c.bounds.bottom);
  }
}

TEST(Region, ContainsAndSameArea) {
  Region r(RECT{0, 0, 10, 10});
  r.Subtract(RECT{3, 3, 6, 6});
  EXPECT_TRUE(r.Contains(POINT{0, 0}));
  EXPECT_FALSE(r.Contains(POINT{4, 4}));
  EXPECT_FALSE(r.Contains(POINT{10, 5}));  // right edge is outside
  // The hole ends at 6, so the pixels from 6 to 7 still meet the region.
  EXPECT_TRUE(r.Intersects(RECT{5, 5, 7, 7}));
  EXPECT_FALSE(r.Intersects(RECT{3, 3, 6, 6}));
  // Built another way, the same pixels.
  Region other;
  // Four strips around the hole: 30 + 40 + 9 + 12 = 91 pixels.
  other.Union(RECT{0, 0, 10, 3});
  other.Union(RECT{0, 6, 10, 10});
  other.Union(RECT{0, 3, 3, 6});
  other.Union(RECT{6, 3, 10, 6});
  EXPECT_TRUE(r.SameArea(other));
  other.Union(RECT{4, 4, 5, 5});
  EXPECT_FALSE(r.SameArea(other));
}

TEST(Region, RowsOfAMaskStayFew) {
  // A round shape made row by row, as a mask bitmap gives it, joins into few rectangles.
  Region r;
  for (int y = 0; y < 40; ++y) {
    // Insets run 4, 3, 2, 1 for rows 0 to 3, 0 for rows 4 to 35, then 1 to 4 for rows 36 to 39.
    int inset = y < 4 ? 4 - y : (y >= 36 ? y - 35 : 0);
    r.Union(RECT{inset, y, 60 - inset, y + 1});
  }
  // Four top rows, one block of 32 equal rows and four bottom rows make 9; unjoined there would be
  // 40.
  EXPECT_LE(r.Rects().size(), 9u);
  EXPECT_TRUE(r.Contains(POINT{30, 20}));
  EXPECT_FALSE(r.Contains(POINT{0, 0}));
}

}  // namespace
