/*
 * Checks that CoCreateGuid makes GUIDs with the right version and variant bits and no repeats, and
 * refuses null.
 */
#include <gtest/gtest.h>

#include <set>
#include <tuple>

#include "platform/base/Guid.h"

namespace {

auto Key(const GUID& g) {
  uint64_t tail = 0;
  // Packs the eight bytes into one number, first byte highest, so the tuple can be ordered in a
  // std::set.
  for (BYTE b : g.Data4) tail = (tail << 8) | b;
  return std::make_tuple(g.Data1, g.Data2, g.Data3, tail);
}

}  // namespace

TEST(Guid, CoCreateGuidMakesVersion4GuidsThatDiffer) {
  std::set<decltype(Key(GUID{}))> seen;
  for (int i = 0; i < 1000; ++i) {
    GUID g{};
    ASSERT_EQ(CoCreateGuid(&g), S_OK);
    EXPECT_EQ(g.Data3 >> 12, 4) << "version nibble";
    EXPECT_EQ(g.Data4[0] & 0xC0, 0x80) << "variant bits";
    seen.insert(Key(g));
  }
  EXPECT_EQ(seen.size(), 1000u);
}

TEST(Guid, CoCreateGuidRefusesNull) { EXPECT_EQ(CoCreateGuid(nullptr), E_INVALIDARG); }
