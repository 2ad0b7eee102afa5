#include "Montaro/Render/WaterRipple.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace {

int32_t At(const CWaterRipple& r, int map, int x, int y) { return r.GetMap(map)[y * r.GetWidth() + x]; }

// The largest height on both maps.
int32_t Highest(const CWaterRipple& r) {
  int32_t m = 0;
  for (int map = 0; map < 2; ++map) {
    for (int i = 0; i < r.GetWidth() * r.GetHeight(); ++i) m = std::max(m, std::abs(r.GetMap(map)[i]));
  }
  return m;
}

std::vector<uint32_t> Picture(int w, int h) {
  std::vector<uint32_t> p(size_t(w * h));
  for (int i = 0; i < w * h; ++i) p[size_t(i)] = uint32_t(i * 2654435761u) & 0xFFFFFF;
  return p;
}

}  // namespace

TEST(WaterRipple, FlatSurfaceRendersInteriorAndLeavesTheBorder) {
  for (BOOL shaded : {FALSE, TRUE}) {
    CWaterRipple r;
    r.Create(10, 8);
    r.m_shaded = shaded;
    const std::vector<uint32_t> src = Picture(10, 8);
    std::vector<uint32_t> dst(80, 0xDEADBEEF);
    r.Step(src.data(), dst.data());
    for (int y = 0; y < 8; ++y) {
      for (int x = 0; x < 10; ++x) {
        const bool border = x == 0 || y == 0 || x == 9 || y == 7;
        EXPECT_EQ(dst[size_t(y * 10 + x)], border ? 0xDEADBEEF : src[size_t(y * 10 + x)]) << x << "," << y;
      }
    }
    EXPECT_EQ(r.m_current, 1);
  }
}

TEST(WaterRipple, DiscDropSpreadsAndDiesDownToFlat) {
  CWaterRipple r;
  r.Create(64, 64);
  r.m_shaded = FALSE;
  r.AddDisc(32, 32, 5, 500, 0);
  EXPECT_EQ(At(r, 0, 32, 32), 500);
  EXPECT_EQ(At(r, 0, 32, 37), 0);  // dy runs to radius - 1
  EXPECT_EQ(At(r, 0, 37, 32), 0);
  const std::vector<uint32_t> src = Picture(64, 64);
  std::vector<uint32_t> dst(64 * 64);
  for (int i = 0; i < 20; ++i) r.Step(src.data(), dst.data());
  EXPECT_NE(At(r, 0, 32, 48) | At(r, 1, 32, 48), 0);  // the wave has travelled
  for (int i = 0; i < 600; ++i) r.Step(src.data(), dst.data());
  EXPECT_EQ(Highest(r), 0);
  for (int i = 0; i < 64 * 64; ++i) {
    const int x = i % 64, y = i / 64;
    if (x > 0 && y > 0 && x < 63 && y < 63) {
      EXPECT_EQ(dst[size_t(i)], src[size_t(i)]);
    }
  }
}

TEST(WaterRipple, PropagationRemovesAThirtySecondOfEachValue) {
  CWaterRipple r;
  r.Create(5, 5);
  r.AddDisc(2, 2, 1, -64, 0);  // older map A for map argument 0
  r.Propagate(0, 5);           // newer B is flat: v = 0 - (-64) = 64, minus 64 >> 5
  EXPECT_EQ(At(r, 0, 2, 2), 62);
  r.Clear();
  r.AddDisc(2, 2, 1, 64, 0);
  r.Propagate(0, 5);
  EXPECT_EQ(At(r, 0, 2, 2), -62);  // -64 - (-64 >> 5), an arithmetic shift
  r.Clear();
  r.AddDisc(2, 2, 1, 8, 1);  // newer B holds 8 in the middle
  r.Propagate(0, 5);
  EXPECT_EQ(At(r, 0, 1, 1), 2);  // a neighbour: 8 >> 2
  EXPECT_EQ(At(r, 0, 2, 2), 0);
}

TEST(WaterRipple, WidePropagationAndSmoothing) {
  CWaterRipple r;
  r.Create(9, 9);
  r.AddDisc(4, 4, 1, 8, 0);  // newer A for map argument 1
  r.PropagateWide(1, 5);
  EXPECT_EQ(At(r, 1, 5, 4), 2);  // a direct neighbour: (2 * 8) >> 3
  EXPECT_EQ(At(r, 1, 5, 5), 1);  // a diagonal one: 8 >> 3
  EXPECT_EQ(At(r, 1, 6, 4), 0);  // two away: (8 >> 1) >> 3
  r.Clear();
  r.AddDisc(4, 4, 1, 16, 0);
  r.AddDisc(5, 4, 1, 10, 1);
  r.Smooth(1);  // older B at (5, 4): ((16 >> 3) + 10) >> 1
  EXPECT_EQ(At(r, 1, 5, 4), 6);
}

TEST(WaterRipple, DisplacedReadOutsideThePictureKeepsTheDestination) {
  CWaterRipple r;
  r.Create(6, 6);
  r.m_shaded = FALSE;
  r.SetSquare(3, 4, 1, 10000, 0);  // a huge step up: the row below reads far beyond the picture
  const std::vector<uint32_t> src = Picture(6, 6);
  std::vector<uint32_t> dst(36, 7);
  r.RenderRefraction(src.data(), dst.data());
  EXPECT_EQ(dst[size_t(3 * 6 + 3)], 7u);
  EXPECT_EQ(dst[size_t(1 * 6 + 1)], src[size_t(1 * 6 + 1)]);
}

TEST(WaterRipple, ShadedRenderSubtractsTheSlope) {
  CWaterRipple r;
  r.Create(6, 4);
  r.SetSquare(2, 2, 1, 3, 0);  // cells (1..2, 1..2) at height 3
  const std::vector<uint32_t> src(24, 0x00404040);
  std::vector<uint32_t> dst(24, 0);
  r.RenderShaded(src.data(), dst.data());
  // Cell (2, 2): height 3, right neighbour 0: slope 3, moves by 3 >> 3 = 0 and darkens by 3.
  EXPECT_EQ(dst[size_t(2 * 6 + 2)], 0x003D3D3Du);
  // Cell (3, 2) is flat against (4, 2): the source colour, top byte cleared.
  EXPECT_EQ(dst[size_t(2 * 6 + 3)], 0x00404040u);
}

TEST(WaterRipple, DropsStayOffTheBorderAndOutOfRoomDropsDoNothing) {
  CWaterRipple r;
  r.Create(8, 8);
  r.SetSquare(0, 0, 5, 9, 0);
  r.SetSquare(7, 7, 5, 9, 0);
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(At(r, 0, i, 0), 0);
    EXPECT_EQ(At(r, 0, 0, i), 0);
    EXPECT_EQ(At(r, 0, i, 7), 0);
    EXPECT_EQ(At(r, 0, 7, i), 0);
  }
  EXPECT_EQ(At(r, 0, 1, 1), 9);
  r.Clear();
  r.AddDisc(-1, -1, 4, 100, 1);  // 2 * 4 + 1 is not below 8: no room
  r.AddWave(-1, 3, 10, 100, 1);
  EXPECT_EQ(Highest(r), 0);
  std::srand(1);
  r.AddDisc(-1, -1, 2, 100, 1);
  EXPECT_EQ(Highest(r), 100);
  r.AddDisc(1 << 30, -(1 << 30), 1 << 30, 5, 0);  // far away: nothing to cover, nothing overflows
}

TEST(WaterRipple, ConeAndWaveShapes) {
  CWaterRipple r;
  r.Create(32, 32);
  r.AddCone(16, 16, 8, 640, 0);  // height / 64 = 10
  EXPECT_EQ(At(r, 0, 16, 16), 80);
  EXPECT_EQ(At(r, 0, 19, 20), 30);  // distance 5
  r.AddWave(16, 16, 8, 800, 1);
  EXPECT_EQ(At(r, 1, 16, 16), 100);  // (cos 0 + 65535) * 800 >> 19
  EXPECT_EQ(At(r, 1, 16, 8), 0);     // outside the disc
}

TEST(WaterRipple, OddWidthsAndEmptyMapsAreSafe) {
  CWaterRipple r;
  r.Create(7, 5);
  r.AddDisc(3, 2, 2, 400, 0);
  const std::vector<uint32_t> src = Picture(7, 5);
  std::vector<uint32_t> dst(35);
  for (int i = 0; i < 5; ++i) r.Step(src.data(), dst.data());
  CWaterRipple none;
  none.Create(-3, 4);
  EXPECT_EQ(none.GetWidth(), 0);
  none.Step(src.data(), dst.data());
  none.AddDisc(1, 1, 1, 1, 0);
  none.Propagate(0, 99);
}
