/*
 * Checks the random range, the distance, the rectangle containment and the CPU id text. Each test
 * calls static functions and compares plain results. The random tests share one generator, which
 * SeedRandom resets, so a sequence repeats only after seeding again with the same value.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <climits>
#include <set>
#include <vector>

#include "ReUse/MathManager.h"
#include "ReUse/RegionManager.h"
#include "ReUse/SystemInfo.h"

TEST(MathManager, RandomInRangeStaysInItsRange) {
  CMathManager::SeedRandom(nullptr);
  std::set<int> seen;
  for (int i = 0; i < 2000; ++i) {
    int v = CMathManager::RandomInRange(0, 5);
    EXPECT_GE(v, 0);
    EXPECT_LE(v, 5);
    seen.insert(v);
    // A range of one value must give that value.
    EXPECT_EQ(CMathManager::RandomInRange(-7, -7), -7);
  }
  // Both ends belong to the range. With 2000 draws over six values, missing one is practically
  // impossible.
  EXPECT_EQ(seen.size(), 6u);
}

TEST(MathManager, WideRangesReachOnlyTheirFirst32768Values) {
  for (int i = 0; i < 2000; ++i) {
    int v = CMathManager::RandomInRange(1000, 1000000);
    EXPECT_GE(v, 1000);
    EXPECT_LE(v, 1000 + 32767);
    // This range holds 2^32 values, more than an int can count, yet the result must still lie
    // within 32767 of the start.
    int w = CMathManager::RandomInRange(INT_MIN, INT_MAX);  // the whole int range
    EXPECT_LE(w, INT_MIN + 32767);
  }
}

TEST(MathManager, ReversedRangeGivesItsStart) {
  EXPECT_EQ(CMathManager::RandomInRange(5, 4), 5);
  EXPECT_EQ(CMathManager::RandomInRange(10, -10), 10);
}

TEST(MathManager, SameSeedSameSequence) {
  const int seed = 1234;
  CMathManager::SeedRandom(&seed);
  std::vector<int> a, b;
  for (int i = 0; i < 20; ++i) a.push_back(CMathManager::RandomInRange(0, 1000));
  // Seeding again restarts the sequence, so b must repeat the 20 draws of a.
  CMathManager::SeedRandom(&seed);
  for (int i = 0; i < 20; ++i) b.push_back(CMathManager::RandomInRange(0, 1000));
  EXPECT_EQ(a, b);
}

TEST(MathManager, Distance) {
  EXPECT_DOUBLE_EQ(CMathManager::Distance(0, 0, 3, 4), 5.0);
  EXPECT_DOUBLE_EQ(CMathManager::Distance(3, 4, 0, 0), 5.0);
  // The squared difference, 80000 * 80000 = 6400000000, does not fit in 32 bits, so int arithmetic
  // would fail here.
  EXPECT_DOUBLE_EQ(CMathManager::Distance(-40000, 0, 40000, 0), 80000.0);
}

TEST(RegionManager, IsRectInsideTable) {
  // Each failing case but the last moves one edge a single unit past this rectangle; the last lies
  // wholly outside it.
  const RECT outer{10, 20, 110, 220};
  struct Case {
    RECT inner;
    int inside;
  } cases[] = {
      {{10, 20, 110, 220}, 1},  // itself: shared edges count as inside
      {{50, 50, 60, 60}, 1},   {{9, 20, 110, 220}, 0},  {{10, 19, 110, 220}, 0},
      {{10, 20, 111, 220}, 0}, {{10, 20, 110, 221}, 0}, {{200, 300, 210, 310}, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CRegionManager::IsRectInside(&c.inner, &outer), c.inside)
        << c.inner.left << "," << c.inner.top << "," << c.inner.right << "," << c.inner.bottom;
  }
  EXPECT_EQ(CRegionManager::IsRectInside(nullptr, &outer), 0);
  EXPECT_EQ(CRegionManager::IsRectInside(&outer, nullptr), 0);
}

TEST(SystemInfo, CpuIdTextIs32UpperCaseHexDigits) {
  CString text = CSystemInfo::GetCpuIdText();
  ASSERT_EQ(text.GetLength(), 32);
  for (int i = 0; i < 32; ++i) {
    char c = text[i];
    EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(c)) || (c >= 'A' && c <= 'F')) << text.GetString();
  }
  // The text must be the same on each call.
  EXPECT_EQ(CSystemInfo::GetCpuIdText(), text);
}
