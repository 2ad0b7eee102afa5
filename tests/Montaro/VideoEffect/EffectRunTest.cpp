// Every effect run on a small generated frame: with its default block, with odd areas and frames,
// and with hostile blocks. Effects that honour the area leave the frame outside it unchanged;
// effects that work on the whole frame change it outside a small area too.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <random>
#include <set>

#include "Montaro/VideoEffect/EffectTable.h"
#include "VideoEffectTestSupport.h"

namespace {

using fxtest::ShippedManager;

// Effects that change nothing outside their area.
const std::set<int> kHonoursArea = {0, 1, 2, 6, 14, 19, 44, 45, 46, 47, 48, 49, 66, 67, 68, 71, 72, 91, 95};
// Effects that change the whole frame whatever the area (the random scatters aside, and the zoom
// blur, whose default length of 10 % of this small frame moves no sample by a whole pixel).
const std::set<int> kWholeFrame = {
    3,  5,  8,  9,  10, 11, 12, 13, 15, 16, 18, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29,  30,  31,  32,  33,  34, 35,
    36, 37, 38, 39, 40, 41, 42, 43, 50, 51, 52, 53, 54, 55, 56, 57, 58, 59, 60, 61, 62,  63,  64,  65,  70,  73, 74,
    75, 76, 77, 78, 79, 80, 81, 82, 83, 85, 86, 88, 89, 90, 92, 93, 94, 96, 98, 99, 100, 101, 102, 103, 104, 105};

std::vector<int> AllIds() {
  std::vector<int> ids;
  for (int id = 0; id < kEffectCount; ++id) {
    if (FindEffect(id)) ids.push_back(id);
  }
  return ids;
}

class EveryEffect : public ::testing::TestWithParam<int> {};

TEST_P(EveryEffect, RunsWithItsDefaultBlockInsideItsArea) {
  const int id = GetParam();
  CVideoEffectManager& m = ShippedManager();
  auto frame = fxtest::MakeFrame(64, 48);
  const std::vector<uint32_t> before = fxtest::Pixels(frame.get());
  std::vector<uint8_t> block = m.CreateDefaultParams(id);
  RECT area = {16, 12, 48, 36};
  Gdiplus::Bitmap* local = frame.get();
  m.ApplyEffect(id, nullptr, &area, &local, block.empty() ? nullptr : block.data());
  ASSERT_EQ(local, frame.get()) << "the routine must not replace the frame";
  const std::vector<uint32_t> after = fxtest::Pixels(frame.get());
  if (id == 93) {
    // The default turns the frame a quarter: its sides swap.
    EXPECT_EQ(frame->GetWidth(), 48u);
    EXPECT_EQ(frame->GetHeight(), 64u);
    return;
  }
  ASSERT_EQ(frame->GetWidth(), 64u);
  ASSERT_EQ(frame->GetHeight(), 48u);
  bool outsideChanged = false, insideChanged = false;
  for (int y = 0; y < 48; ++y) {
    for (int x = 0; x < 64; ++x) {
      size_t i = static_cast<size_t>(y) * 64 + x;
      bool inside = x >= 16 && x < 48 && y >= 12 && y < 36;
      (inside ? insideChanged : outsideChanged) |= after[i] != before[i];
    }
  }
  if (kHonoursArea.count(id)) {
    EXPECT_FALSE(outsideChanged) << "id " << id << " changed pixels outside its area";
  }
  if (kWholeFrame.count(id)) {
    EXPECT_TRUE(outsideChanged) << "id " << id << " should change the whole frame";
  }
  if (id == 2) {
    EXPECT_EQ(after, before);
  } else if (id != 19 && id != 69) {  // no pixel of the colour to replace; the blur too short
    EXPECT_TRUE(insideChanged || outsideChanged) << "id " << id << " changed nothing";
  }
}

INSTANTIATE_TEST_SUITE_P(VideoEffects, EveryEffect, ::testing::ValuesIn(AllIds()));

// Odd frames and areas: 1 x 1 and 2 x 1 frames, areas outside the frame, reversed, empty or at
// the ends of the int range. Nothing may crash or touch memory it does not own.
TEST(EveryEffectOddInput, FramesAndAreas) {
  CVideoEffectManager& m = ShippedManager();
  const RECT areas[] = {{0, 0, 0, 0},
                        {-50, -50, 500, 500},
                        {5, 5, 2, 2},
                        {INT_MIN, INT_MIN, INT_MAX, INT_MAX},
                        {INT_MAX - 1, INT_MAX - 1, INT_MAX, INT_MAX},
                        {1000, 1000, 1010, 1010}};
  for (int id : AllIds()) {
    std::vector<uint8_t> block = m.CreateDefaultParams(id);
    void* params = block.empty() ? nullptr : block.data();
    for (auto [w, h] : {std::pair{1, 1}, std::pair{2, 1}, std::pair{1, 3}, std::pair{9, 7}}) {
      for (const RECT& a : areas) {
        auto frame = fxtest::MakeFrame(w, h);
        std::vector<uint8_t> copy = block;
        fxtest::Apply(m, id, frame.get(), a, copy.empty() ? nullptr : copy.data());
        EXPECT_GE(frame->GetWidth(), 1u) << id;
      }
    }
    // No frame at all, with and without a block.
    RECT area = {0, 0, 10, 10};
    Gdiplus::Bitmap* none = nullptr;
    m.ApplyEffect(id, nullptr, &area, &none, params);
    m.ApplyEffect(id, nullptr, &area, nullptr, params);
    auto frame = fxtest::MakeFrame(12, 12);
    fxtest::Apply(m, id, frame.get(), area, nullptr);
  }
}

// Hostile blocks, as a damaged project file could hold them: every field at 0, at -1, at the ends
// of the int range, and random bytes. The effects must end cleanly and quickly.
TEST(EveryEffectOddInput, HostileBlocks) {
  CVideoEffectManager& m = ShippedManager();
  std::mt19937 random(7);
  for (int id : AllIds()) {
    const EffectDesc* d = FindEffect(id);
    if (d->size == 0) continue;
    std::vector<std::vector<uint8_t>> blocks;
    for (uint32_t word : {0u, 0xFFFFFFFFu, 0x7FFFFFFFu, 0x80000000u, 0x7F7FFFFFu /* largest float */,
                          0x7FC00000u /* NaN */, 0xFF800000u /* -infinity */, 1000000u}) {
      std::vector<uint8_t> b(static_cast<size_t>(d->size));
      for (size_t i = 0; i + 4 <= b.size(); i += 4) std::memcpy(&b[i], &word, 4);
      for (size_t i = b.size() / 4 * 4; i < b.size(); ++i) b[i] = static_cast<uint8_t>(word);
      blocks.push_back(b);
    }
    for (int k = 0; k < 4; ++k) {
      std::vector<uint8_t> b(static_cast<size_t>(d->size));
      for (uint8_t& byte : b) byte = static_cast<uint8_t>(random());
      blocks.push_back(b);
    }
    for (std::vector<uint8_t>& b : blocks) {
      auto frame = fxtest::MakeFrame(40, 30);
      fxtest::Apply(m, id, frame.get(), RECT{4, 4, 36, 26}, b.data());
      EXPECT_GE(frame->GetWidth(), 1u) << id;
    }
  }
}

}  // namespace
