/*
 * Compares two frames of equal size, has the changed pieces written as a change list, and rebuilds
 * the new frame from the key frame and that list. In the two-level form an entry is offset, length
 * and bytes, with one extra byte after the last entry; the single-level form writes an offset and
 * a whole block. The tests pin the layout with known changes, then the limits at which the coder
 * gives up, then round trips and refused input. Two older coders, whose entries have an offset but
 * no length, are held against each other. Random data comes from fixed seeds, so a failure
 * repeats.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "ReUse/GdiDrawing.h"

namespace {

using Bytes = std::vector<BYTE>;

// Puts four bytes together with the lowest first, whatever the byte order of the machine or the
// alignment of the position: 9A 02 00 00 gives 666. The shifts are done unsigned, so a high top
// byte does not shift into a sign bit. The caller must make sure that four bytes are there.
int32_t ReadInt32(const Bytes& b, size_t at) {
  return static_cast<int32_t>(static_cast<uint32_t>(b[at]) | (static_cast<uint32_t>(b[at + 1]) << 8) |
                              (static_cast<uint32_t>(b[at + 2]) << 16) | (static_cast<uint32_t>(b[at + 3]) << 24));
}

// Appends in the order ReadInt32 expects; a negative value goes out as two's complement, -4 as FC
// FF FF FF.
void WriteInt32(Bytes& b, int32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<BYTE>(static_cast<uint32_t>(v) >> (8 * i)));
}

// A changed piece of the frame: the bytes from offset up to, but not including, offset + length.
struct Entry {
  int32_t offset;
  int32_t length;
};

// The entries of a two-level change list of the given reported length.
std::vector<Entry> Entries(const Bytes& list, int reported) {
  std::vector<Entry> entries;
  size_t pos = 0;
  // Eight bytes are the smallest header, so the single byte at the end stops the loop. With a
  // reported 19449 and one entry of 19440 bytes, the position reaches 19448 and one byte remains.
  while (reported - static_cast<int>(pos) >= 8) {
    Entry e{ReadInt32(list, pos), ReadInt32(list, pos + 4)};
    entries.push_back(e);
    pos += 8 + static_cast<size_t>(e.length);
  }
  // Holds only for lists with a change in them: equal frames report 0, without the extra byte, and
  // would fail here.
  EXPECT_EQ(static_cast<int>(pos) + 1, reported) << "one byte follows the last entry";
  return entries;
}

// The standard fixes the output of mt19937, so a seed gives the same frame on each platform.
Bytes RandomFrame(size_t size, unsigned seed) {
  std::mt19937 rng(seed);
  Bytes b(size);
  for (auto& v : b) v = static_cast<BYTE>(rng());
  return b;
}

}  // namespace

TEST(FrameDiff, EqualFramesWriteNothing) {
  const Bytes frame = RandomFrame(10000, 1);
  // The fill of 0xCD shows that the output is untouched, and the 77 that length is really set to 0
  // and not just left alone.
  Bytes out(10000, 0xCD);
  int length = 77;
  EXPECT_EQ(CGdiDrawing::DiffFrameBuffers(10000, frame.data(), frame.data(), 16, 20, out.data(), &length), 1);
  EXPECT_EQ(length, 0);
  EXPECT_EQ(out, Bytes(10000, 0xCD));
}

TEST(FrameDiff, OneByteOfAFullHdFrame) {
  // 6220800 bytes in 16 blocks of 388800, each in 20 sub-blocks of 19440. Byte 1000000 is 222400
  // bytes into block 2, which starts at 777600; 222400 / 19440 gives sub-block 11, at 777600 +
  // 213840 = 991440.
  const int total = 1920 * 1080 * 3;
  Bytes reference(total, 0x40);
  Bytes current = reference;
  current[1000000] = 0x41;
  Bytes out(total, 0xCD);
  int length = 0;
  ASSERT_EQ(CGdiDrawing::DiffFrameBuffers(total, reference.data(), current.data(), 16, 20, out.data(), &length), 1);
  // A header of 8, the sub-block of 19440 and the extra byte.
  EXPECT_EQ(length, 19449);
  std::vector<Entry> entries = Entries(out, length);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].offset, 991440);  // sub-block 11 of block 2
  EXPECT_EQ(entries[0].length, 19440);
  EXPECT_EQ(0, std::memcmp(out.data() + 8, current.data() + 991440, 19440));
}

TEST(FrameDiff, LastBlocksAndSubBlocksTakeTheRest) {
  // Sizes are rounded down and the last piece takes what is left. For byte 999 the last block
  // starts at 666 with 334 bytes; its sub-blocks have 334 / 20 = 16 bytes, and the last starts at
  // 19 * 16 = 304, so the entry is 970 with length 30. With 2000 blocks the block size is 0, the
  // last block is the whole frame, and its last sub-block of 1000 / 40 = 25 bytes starts at 975.
  struct Case {
    const char* name;
    int total, blocks, subBlocks, changedByte;
    std::vector<Entry> entries;  // two-level entries expected
  } cases[] = {
      // 1000 bytes in blocks of 333, 333 and 334; sub-blocks of 16, the last one of 30.
      {"last byte of an uneven frame", 1000, 3, 20, 999, {{970, 30}}},
      {"first byte", 1000, 3, 20, 0, {{0, 16}}},
      {"last byte of an uneven block", 1000, 3, 20, 332, {{304, 29}}},
      // Blocks of 10 bytes with 20 sub-blocks: every sub-block but the last is empty.
      {"block smaller than its sub-block count", 100, 10, 20, 55, {{50, 10}}},
      // More blocks than bytes: only the last block holds bytes.
      {"more blocks than bytes", 1000, 2000, 40, 999, {{975, 25}}},
  };
  for (const Case& c : cases) {
    Bytes reference = RandomFrame(static_cast<size_t>(c.total), 3);
    Bytes current = reference;
    // Flipping all bits changes the byte whatever random value it had.
    current[static_cast<size_t>(c.changedByte)] ^= 0xFF;
    Bytes out(static_cast<size_t>(c.total), 0);
    int length = -1;
    ASSERT_EQ(CGdiDrawing::DiffFrameBuffers(c.total, reference.data(), current.data(), c.blocks, c.subBlocks,
                                            out.data(), &length),
              1)
        << c.name;
    std::vector<Entry> entries = Entries(out, length);
    ASSERT_EQ(entries.size(), c.entries.size()) << c.name;
    for (size_t i = 0; i < entries.size(); ++i) {
      EXPECT_EQ(entries[i].offset, c.entries[i].offset) << c.name;
      EXPECT_EQ(entries[i].length, c.entries[i].length) << c.name;
    }
  }
}

// With a sub-block count of 1 an entry is the offset and the whole block, without a length. The
// last block starts at 666 and has 334 bytes, so one changed bit costs 339 bytes with the extra
// one.
TEST(FrameDiff, SingleLevelFormWritesWholeBlocks) {
  const int total = 1000;
  Bytes reference = RandomFrame(total, 4);
  Bytes current = reference;
  current[999] ^= 1;
  Bytes out(total, 0);
  int length = 0;
  ASSERT_EQ(CGdiDrawing::DiffFrameBuffers(total, reference.data(), current.data(), 3, 1, out.data(), &length), 1);
  EXPECT_EQ(length, 4 + 334 + 1);
  EXPECT_EQ(ReadInt32(out, 0), 666);
  EXPECT_EQ(0, std::memcmp(out.data() + 4, current.data() + 666, 334));
}

TEST(FrameDiff, GivingUp) {
  // The limit is measured on the list, headers included, not on the changed bytes. Three entries
  // of 108 bytes make 324, over 30 % of 1000; in the single-level form three blocks of 250 make 3
  // * 254 = 762, over 75 %. A sub-block count of 0 selects the single-level form just as 1 does.
  struct Case {
    const char* name;
    int blocks, subBlocks;
    int changedFrom, changedTo;  // bytes [from, to) differ
  } cases[] = {
      // 1000 bytes, one block of ten 100-byte sub-blocks: three entries reach 30 %.
      {"thirty percent in the two-level form", 1, 10, 0, 300},
      {"all bytes differ", 16, 20, 0, 1000},
      // One block of 1000 bytes: an entry of 1004 bytes passes 75 %.
      {"single-level form with one block", 1, 1, 500, 501},
      {"seventy-five percent in the single-level form", 4, 0, 0, 750},
  };
  for (const Case& c : cases) {
    Bytes reference(1000, 0);
    Bytes current = reference;
    for (int i = c.changedFrom; i < c.changedTo; ++i) current[static_cast<size_t>(i)] = 1;
    // Larger than the frame, because an entry of 1004 bytes would not fit into 1000.
    Bytes out(2000, 0);
    // Giving up must leave length as it was; callers have to go by the result.
    int length = 12345;
    EXPECT_EQ(CGdiDrawing::DiffFrameBuffers(1000, reference.data(), current.data(), c.blocks, c.subBlocks, out.data(),
                                            &length),
              0)
        << c.name;
    EXPECT_EQ(length, 12345) << c.name;
  }

  // Just under the limits the list is complete.
  Bytes reference(1000, 0);
  Bytes current = reference;
  // Two sub-blocks change, giving 216 bytes of entries; a third would bring them to 324 and over
  // the limit.
  for (int i = 0; i < 200; ++i) current[static_cast<size_t>(i)] = 1;
  Bytes out(1000, 0);
  int length = 0;
  ASSERT_EQ(CGdiDrawing::DiffFrameBuffers(1000, reference.data(), current.data(), 1, 10, out.data(), &length), 1);
  EXPECT_EQ(length, 2 * 108 + 1);
}

TEST(FrameDiff, RandomFramesWithSmallChangesRoundTrip) {
  // The changes are kept small enough to stay under the limit. In the first case sub-blocks have
  // 921600 / 16 / 20 = 2880 bytes; five runs of at most 300 bytes touch at most ten of them, about
  // 28900 bytes against a limit of 276480.
  struct Case {
    int total, blocks, subBlocks, changes, maxChange;
  } cases[] = {
      {640 * 480 * 3, 16, 20, 5, 300}, {640 * 480 * 3, 720, 20, 40, 50},
      {1001 * 3 + 2, 16, 20, 3, 10},  // sizes that divide by nothing
      {99991, 7, 13, 10, 100},         {5000, 16, 20, 1, 1},
  };
  std::mt19937 rng(42);
  for (const Case& c : cases) {
    for (int round = 0; round < 5; ++round) {
      const size_t total = static_cast<size_t>(c.total);
      Bytes reference = RandomFrame(total, rng());
      Bytes current = reference;
      for (int k = 0; k < c.changes; ++k) {
        size_t at = rng() % total;
        size_t n = 1 + rng() % static_cast<unsigned>(c.maxChange);
        // A run that would pass the end of the frame is cut off there.
        for (size_t i = at; i < at + n && i < total; ++i) current[i] = static_cast<BYTE>(rng());
      }
      // Only as large as the frame, which is also the capacity passed as the last argument below.
      Bytes out(total, 0xEE);
      int length = 0;
      ASSERT_EQ(CGdiDrawing::DiffFrameBuffers(c.total, reference.data(), current.data(), c.blocks, c.subBlocks,
                                              out.data(), &length, c.total),
                1)
          << c.total << " round " << round;
      ASSERT_GT(length, 0);

      // Entries ascend, never overlap, and carry the new frame's bytes.
      int64_t end = 0;
      // The sum is formed in 64 bits so that a wrong entry cannot overflow it. Entries may touch,
      // since neighbouring sub-blocks are written separately, hence "not less" rather than
      // "greater".
      for (const Entry& e : Entries(out, length)) {
        EXPECT_GE(e.offset, end);
        end = static_cast<int64_t>(e.offset) + e.length;
      }

      out[static_cast<size_t>(length - 1)] = 0xAB;  // the byte after the last entry means nothing
      Bytes rebuilt(total, 0);
      ASSERT_EQ(CGdiDrawing::ApplyFrameDiff(c.total, reference.data(), out.data(), length, rebuilt.data()), 1);
      EXPECT_EQ(rebuilt, current) << c.total << " round " << round;

      // In place over a copy of the key frame.
      Bytes inPlace = reference;
      // Key frame and result are the same buffer here, so applying a list must not need the old
      // bytes of a piece it has already written.
      ASSERT_EQ(CGdiDrawing::ApplyFrameDiff(c.total, inPlace.data(), out.data(), length, inPlace.data()), 1);
      EXPECT_EQ(inPlace, current);
    }
  }
}

TEST(FrameDiff, ChangeListThatWouldNotFitGivesUp) {
  const int total = 10000;
  Bytes reference = RandomFrame(total, 8);
  Bytes current = reference;
  // Changes 97 bytes apart hit many sub-blocks. These have 10000 / 16 / 100 = 6 bytes, the last of
  // each block 31, so entries take 14 or 39 bytes; with at most 16 of the long ones the list stays
  // within 1800 bytes, below the 30 % limit, and only the capacity can make the coder give up.
  for (int i = 0; i < 100; ++i) current[static_cast<size_t>(i * 97)] ^= 0x10;

  Bytes roomy(total, 0);
  int needed = 0;
  ASSERT_EQ(
      CGdiDrawing::DiffFrameBuffers(total, reference.data(), current.data(), 16, 100, roomy.data(), &needed, total), 1);
  ASSERT_GT(needed, 100);

  // Exactly the reported length fits; one byte less does not, and nothing is written past it.
  for (int capacity : {needed, needed - 1, 8, 0}) {
    // The 64 bytes beyond the stated capacity are really there, so a write past it shows up in the
    // loop below instead of damaging other memory.
    Bytes out(static_cast<size_t>(capacity) + 64, 0x5A);
    int length = -3;
    const int result =
        CGdiDrawing::DiffFrameBuffers(total, reference.data(), current.data(), 16, 100, out.data(), &length, capacity);
    EXPECT_EQ(result, capacity >= needed ? 1 : 0) << capacity;
    // The -3 must survive a failure, as length is set only together with a result of 1.
    EXPECT_EQ(length, capacity >= needed ? needed : -3) << capacity;
    for (size_t i = static_cast<size_t>(capacity); i < out.size(); ++i) {
      ASSERT_EQ(out[i], 0x5A) << "capacity " << capacity << " byte " << i;
    }
  }
}

TEST(FrameDiff, BadArgumentsGiveUp) {
  Bytes a(100, 0), b(100, 1), out(200, 0);
  // None of the refused calls may change this value; it is checked once after all of them.
  int length = 9;
  EXPECT_EQ(CGdiDrawing::DiffFrameBuffers(100, a.data(), b.data(), 0, 20, out.data(), &length), 0);
  EXPECT_EQ(CGdiDrawing::DiffFrameBuffers(100, a.data(), b.data(), -1, 20, out.data(), &length), 0);
  EXPECT_EQ(CGdiDrawing::DiffFrameBuffers(0, a.data(), b.data(), 16, 20, out.data(), &length), 0);
  EXPECT_EQ(CGdiDrawing::DiffFrameBuffers(100, nullptr, b.data(), 16, 20, out.data(), &length), 0);
  EXPECT_EQ(CGdiDrawing::DiffFrameBuffers(100, a.data(), nullptr, 16, 20, out.data(), &length), 0);
  EXPECT_EQ(CGdiDrawing::DiffFrameBuffers(100, a.data(), b.data(), 16, 20, nullptr, &length), 0);
  EXPECT_EQ(CGdiDrawing::DiffFrameBuffers(100, a.data(), b.data(), 16, 20, out.data(), nullptr), 0);
  EXPECT_EQ(length, 9);
}

TEST(FrameDiff, DamagedChangeListsAreRefusedWithoutWriting) {
  const int total = 100;
  const Bytes reference(total, 7);
  // Builds a list from headers that need not be true. Payload limits the bytes written in all, so
  // even a huge declared length gives a short list: {0, 50} with a payload of 10 makes 8 + 10 + 1
  // = 19 bytes that claim 50. A negative length adds no bytes at all.
  auto list = [](std::vector<std::pair<int32_t, int32_t>> headers, size_t payload) {
    Bytes b;
    for (auto [offset, length] : headers) {
      WriteInt32(b, offset);
      WriteInt32(b, length);
      for (int32_t i = 0; i < length && b.size() < payload + 8 * headers.size(); ++i) b.push_back(0x99);
    }
    b.push_back(0);
    return b;
  };
  // The length of 0x7FFFFFFF is the largest 32-bit value, so adding the 8 header bytes to it in 32
  // bits would overflow and could slip past a check. In the last case 98 + 4 = 102 passes the end
  // of the 100-byte frame after an entry that is in order.
  struct Case {
    const char* name;
    Bytes diff;
  } cases[] = {
      {"length past the end of the list", list({{0, 50}}, 10)},
      {"range past the end of the frame", list({{90, 20}}, 20)},
      {"offset past the end of the frame", list({{100, 1}}, 1)},
      {"negative offset", list({{-4, 4}}, 4)},
      {"negative length", list({{0, -8}}, 0)},
      {"huge length", list({{0, 0x7FFFFFFF}}, 0)},
      {"good entry then a bad one", list({{0, 4}, {98, 4}}, 8)},
  };
  for (const Case& c : cases) {
    Bytes out(total, 0x11);
    EXPECT_EQ(CGdiDrawing::ApplyFrameDiff(total, reference.data(), c.diff.data(), static_cast<int>(c.diff.size()),
                                          out.data()),
              0)
        << c.name;
    // Not even the key frame is copied into the output before a refusal, and the good entry of the
    // last case is not applied either: the whole list has to be checked before the first write.
    EXPECT_EQ(out, Bytes(total, 0x11)) << c.name;
  }

  // A list of fewer than 8 bytes holds no entry: the frame is the key frame.
  const BYTE tail[3] = {1, 2, 3};
  Bytes out(total, 0x11);
  EXPECT_EQ(CGdiDrawing::ApplyFrameDiff(total, reference.data(), tail, 3, out.data()), 1);
  EXPECT_EQ(out, reference);
  // A null list is accepted with length 0, which is how equal frames are reported, but refused
  // with any other length, as are negative sizes.
  EXPECT_EQ(CGdiDrawing::ApplyFrameDiff(total, reference.data(), nullptr, 0, out.data()), 1);
  EXPECT_EQ(CGdiDrawing::ApplyFrameDiff(total, reference.data(), nullptr, 5, out.data()), 0);
  EXPECT_EQ(CGdiDrawing::ApplyFrameDiff(total, reference.data(), tail, -1, out.data()), 0);
  EXPECT_EQ(CGdiDrawing::ApplyFrameDiff(-1, reference.data(), tail, 3, out.data()), 0);
}

TEST(FrameDiff, OlderCodersFindTheSamePieces) {
  // 64 bytes, pieces of at most 8: a change at byte 10 lies in the piece [8, 16).
  Bytes reference(64, 0);
  Bytes current = reference;
  current[10] = 5;
  Bytes out(200, 0xEE);
  int written = 0;
  // The range is halved until a piece is at most 8 bytes: 64, 32, 16, 8.
  CGdiDrawing::DiffFrameRangeRecursive(reference.data(), current.data(), 0, 64, 8, out.data(), &written);
  // An offset of 4 bytes and the piece of 8: no length field and no extra byte at the end.
  ASSERT_EQ(written, 12);
  EXPECT_EQ(ReadInt32(out, 0), 8);
  EXPECT_EQ(0, std::memcmp(out.data() + 4, current.data() + 8, 8));

  Bytes halving(200, 0xEE);
  // Starts at -1, so the halving coder has to set the count itself rather than add to what it
  // finds.
  int length = -1;
  ASSERT_EQ(CGdiDrawing::DiffFrameBuffersByHalving(64, reference.data(), current.data(), 8, halving.data(), &length),
            1);
  EXPECT_EQ(length, 12);
  // Compares all 200 bytes, so neither coder may have written past its 12.
  EXPECT_EQ(halving, out);

  std::mt19937 rng(7);
  for (int total : {1, 2, 3, 64, 1000, 4097, 65536}) {
    for (int minSize : {0, 1, 7, 16, 100}) {
      Bytes ref = RandomFrame(static_cast<size_t>(total), rng());
      Bytes cur = ref;
      // Two flips of the same byte cancel out, but five is odd, so at least one byte stays changed
      // even in a frame of one or two bytes; the check that the list is not empty relies on this.
      for (int k = 0; k < 5; ++k) cur[rng() % static_cast<unsigned>(total)] ^= 0x80;
      // In the worst case each changed byte is a piece of its own and costs 4 + 1 bytes, hence
      // five times the frame.
      Bytes a(static_cast<size_t>(total) * 5 + 16, 0), b(a.size(), 0);
      int na = 0, nb = 0;
      CGdiDrawing::DiffFrameRangeRecursive(ref.data(), cur.data(), 0, total, minSize, a.data(), &na);
      ASSERT_EQ(CGdiDrawing::DiffFrameBuffersByHalving(total, ref.data(), cur.data(), minSize, b.data(), &nb), 1);
      ASSERT_EQ(na, nb) << total << " " << minSize;
      EXPECT_EQ(a, b) << total << " " << minSize;
      EXPECT_GT(na, 0);

      // In a frame of a power-of-two size every piece has the same size, so the list can be
      // read back: the pieces ascend and together carry every changed byte.
      if ((total & (total - 1)) != 0) continue;
      // The frame is split once even if it is already small enough: 64 bytes with a minimum of 100
      // still give pieces of 32. After that halving goes on while a piece is larger than the
      // minimum: a minimum of 7 gives 32, 16, 8, 4.
      int piece = total / 2;
      while (piece > std::max(minSize, 1)) piece /= 2;
      // For a frame of one byte the first halving gives 0; the piece is that one byte.
      piece = std::max(piece, 1);
      Bytes rebuilt = ref;
      int lastOffset = -1;
      // The list holds no lengths, so the common piece size is what leads from one entry to the
      // next.
      for (int pos = 0; pos < na; pos += 4 + piece) {
        const int offset = ReadInt32(a, static_cast<size_t>(pos));
        ASSERT_GT(offset, lastOffset);
        // Guards the copy below, which would otherwise write past the rebuilt frame.
        ASSERT_LE(offset + piece, total);
        lastOffset = offset;
        std::memcpy(rebuilt.data() + offset, a.data() + pos + 4, static_cast<size_t>(piece));
      }
      EXPECT_EQ(rebuilt, cur) << total << " " << minSize;
    }
  }
}

// The recursive coder returns nothing, so its refusals show only in the count staying 0. The
// frames differ in each byte, so a range that was really compared would have produced an entry.
TEST(FrameDiff, OlderCodersRefuseBadArguments) {
  Bytes a(10, 0), b(10, 1), out(100, 0);
  int n = 0;
  EXPECT_EQ(CGdiDrawing::DiffFrameBuffersByHalving(0, a.data(), b.data(), 4, out.data(), &n), 0);
  EXPECT_EQ(CGdiDrawing::DiffFrameBuffersByHalving(10, nullptr, b.data(), 4, out.data(), &n), 0);
  CGdiDrawing::DiffFrameRangeRecursive(a.data(), b.data(), 0, 0, 4, out.data(), &n);
  CGdiDrawing::DiffFrameRangeRecursive(a.data(), b.data(), -1, 10, 4, out.data(), &n);
  CGdiDrawing::DiffFrameRangeRecursive(nullptr, b.data(), 0, 10, 4, out.data(), &n);
  EXPECT_EQ(n, 0);
}
