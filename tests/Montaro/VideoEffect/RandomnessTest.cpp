// The effects that draw from the C library generator: those that seed it with the clock in
// seconds show the same picture for every frame composed within one second, and the draws happen
// in their fixed order.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>

#include "Montaro/VideoEffect/BubbleEffects.h"
#include "Montaro/VideoEffect/EffectRoutines.h"
#include "VideoEffectTestSupport.h"

namespace {

using fxtest::MakeFrame;
using fxtest::Pixels;

// Each effect is run twice on equal frames with fresh default blocks. Equal pictures are demanded
// only when both runs fell within one second, since the clock in seconds is the seed.
TEST(Randomness, SeededEffectsRepeatWithinOneSecond) {
  CVideoEffectManager& m = fxtest::ShippedManager();
  for (int id : {7, 17, 73, 82, 84, 87}) {
    std::vector<uint32_t> results[2];
    // The run number, 0 or 1, picks the result slot and the number of draws wasted first: 3 in one
    // run, 20 in the other.
    bool sameSecond = fxtest::TwiceInOneSecond([&](int run) {
      // Draws in between must not matter: the effect seeds the generator itself.
      for (int i = 0; i < 3 + run * 17; ++i) std::rand();
      auto frame = MakeFrame(80, 60);
      std::vector<uint8_t> block = m.CreateDefaultParams(id);
      fxtest::Apply(m, id, frame.get(), RECT{0, 0, 80, 60}, block.data());
      results[run] = Pixels(frame.get());
    });
    if (sameSecond) {
      EXPECT_EQ(results[0], results[1]) << "id " << id;
    }
    // Without this check an effect that drew nothing would pass the comparison above.
    EXPECT_NE(results[0], Pixels(MakeFrame(80, 60).get())) << "id " << id;
  }
}

TEST(Randomness, ColourJitterSeedsFromTheClockAndDrawsThreeTimesPerPixel) {
  // A try counts only if the clock shows the same second before and after the call. Otherwise the
  // seed is unknown and the next try starts.
  for (int attempt = 0; attempt < 5; ++attempt) {
    std::time_t now = std::time(nullptr);
    auto frame = fxtest::MakeFlatFrame(1, 1, 0xFF808080);
    int32_t amount = 100;
    RECT area = {0, 0, 1, 1};
    Gdiplus::Bitmap* local = frame.get();
    JitterPixelColors(nullptr, &area, &local, &amount);
    // Taken straight after the call, this draw shows where the generator stands. It must equal the
    // fourth draw of the replay below, so a routine drawing more or less than three times fails.
    int next = std::rand() % 32768;
    if (std::time(nullptr) != now) continue;
    std::srand(static_cast<unsigned>(now));
    int expected[3];
    for (int& e : expected) e = std::rand() % 32768;
    uint32_t p = fxtest::PixelAt(frame.get(), 0, 0);
    const int shifts[3] = {16, 8, 0};
    for (int c = 0; c < 3; ++c) {
      // The offset is cut towards zero. A draw of 0 gives -50 and one of 32767 gives 50, so
      // channels lie between 78 and 178.
      int d = static_cast<int>(std::trunc((expected[c] / 32767.0 - 0.5) * 100));
      EXPECT_EQ(fxtest::Channel(p, shifts[c]), 128 + d);
    }
    EXPECT_EQ(next, std::rand() % 32768);
    return;
  }
}

TEST(Randomness, RingCountOfAReversedRange) {
  int32_t block[5] = {2, 10, 20, 20, 10};
  for (int attempt = 0; attempt < 5; ++attempt) {
    std::time_t now = std::time(nullptr);
    RingList list;
    FillRings(list, RECT{0, 0, 100, 100}, block);
    if (std::time(nullptr) != now) continue;
    // 10 + (draw % -7): 10 to 16 rings, the draw being the first after seeding.
    std::srand(static_cast<unsigned>(now));
    int draw = std::rand() % 32768;
    // In C++ the remainder takes the sign of the dividend, so a negative divisor still gives 0 to
    // 6. A draw of 23 gives 2, hence 12 rings.
    EXPECT_EQ(static_cast<int>(list.Rings().size()), 10 + draw % -7);
    EXPECT_GE(list.Rings().size(), 10u);
    EXPECT_LE(list.Rings().size(), 16u);
    for (const Ring& r : list.Rings()) {
      EXPECT_GE(r.width, 1);
      EXPECT_LE(r.width, 20);
      EXPECT_GE(GetRValue(r.colour), 200);
    }
    return;
  }
}

TEST(Randomness, RingListPutsTheFirstRingLast) {
  RingList list;
  // The x value records the order of insertion: 0, 1, 2, 3 goes in and 1, 2, 3, 0 is read back.
  for (int i = 0; i < 4; ++i) list.Insert(Ring{i, 0, 0, 0, 0, 1, 1, 1});
  ASSERT_EQ(list.Rings().size(), 4u);
  EXPECT_EQ(list.Rings()[0].x, 1);
  EXPECT_EQ(list.Rings()[1].x, 2);
  EXPECT_EQ(list.Rings()[2].x, 3);
  EXPECT_EQ(list.Rings()[3].x, 0);
}

TEST(Randomness, BubblesOfOneSizeAndMovingVelocities) {
  // The two 7s make a size range of a single value, so width and height are certain whatever is
  // drawn.
  int32_t block[6] = {10, 0, 5, 7, 7, 50};
  std::vector<Bubble> bubbles = MakeBubbles(RECT{10, 20, 110, 70}, block);
  // The seed is not replayed here, so the count and the positions are checked only against their
  // bounds.
  ASSERT_GE(bubbles.size(), 1u);
  ASSERT_LE(bubbles.size(), 50u);
  for (const Bubble& b : bubbles) {
    EXPECT_EQ(b.width, 7);
    EXPECT_EQ(b.height, 7);
    EXPECT_GE(b.x, 10);
    EXPECT_LE(b.x, 110);
    EXPECT_GE(b.y, 20);
    EXPECT_LE(b.y, 70);
    EXPECT_NE(b.dx, 0);
    EXPECT_NE(b.dy, 0);
    EXPECT_EQ(b.colour >> 24, 255u);
    EXPECT_EQ((b.colour >> 8) & 0xFF, b.colour & 0xFF);  // green and blue are one draw
  }
}

}  // namespace
