// The slide record list: the output buffer, slide records, chains and the flat form's reader on
// damaged input.
#include "ReUse/ImageWorks/DataList.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ReUse/ImageWorks/DataListRecords.h"
#include "platform/base/LittleEndian.h"

namespace {

// Frees its buffer with std::free, so only malloc-family memory may be stored here, and a copy of
// the struct would free it twice.
struct Flat {
  char* data = nullptr;
  int length = 0;
  ~Flat() { std::free(data); }
  // Takes a copy that outlives the buffer. With no buffer the length is 0 and the result is an
  // empty string.
  std::string Bytes() const { return std::string(data ? data : "", size_t(length)); }
  int32_t At(int offset) const { return ReadLE32(reinterpret_cast<const uint8_t*>(data + offset)); }
};

// Through replace, not a pointer into the string: GCC 12 at -O2 misjudges the size of a short
// string's own buffer.
void Put32(std::string& s, size_t at, uint32_t v) {
  // The four bytes at the position must already exist: the string then keeps its length, while
  // nearer the end replace would make it longer.
  uint8_t bytes[4];
  WriteLE32(bytes, int32_t(v));
  s.replace(at, 4, reinterpret_cast<const char*>(bytes), 4);
}

// A chain of type-9 items named after `names`.
DataListNode* Items(std::initializer_list<const char*> names) {
  DataListNode* head = nullptr;
  DataListNode* tail = nullptr;
  for (const char* n : names) {
    DataListNode* node = CreateDefaultDataListNode(n, 9);
    // InsertDataListNode refuses an empty chain, so the first node becomes the head by assignment
    // and the later ones go in behind the tail.
    if (tail) {
      InsertDataListNode(&head, tail, node);
    } else {
      head = node;
    }
    tail = node;
  }
  return head;
}

// Lists the names in chain order by following next only, so the prev links need checks of their
// own.
std::vector<std::string> Names(const DataListNode* head) {
  std::vector<std::string> out;
  for (; head; head = head->next) out.push_back(static_cast<const NamedRecord*>(head->payload)->name);
  return out;
}

// The chain tests look up makers and readers by type code, so the tables must be filled first. The
// buffer test and the slide test without items need no nodes and use plain TEST.
class DataList : public ::testing::Test {
 protected:
  void SetUp() override { RegisterDataListNodeTypes(); }
};

}  // namespace

TEST(DataListBuffer, AppendGrowsWithRoomBehind) {
  char* buffer = nullptr;
  int used = 0, free = 0;
  const std::string data(3000, 'x');
  // Null data and a length of 0 both count as success with nothing to do, and neither allocates.
  EXPECT_EQ(AppendToBuffer(nullptr, 10, &buffer, &used, &free), 1);
  EXPECT_EQ(AppendToBuffer(data.data(), 0, &buffer, &used, &free), 1);
  EXPECT_EQ(buffer, nullptr);
  ASSERT_EQ(AppendToBuffer(data.data(), 2000, &buffer, &used, &free), 1);
  EXPECT_EQ(used, 2000);
  // Growing adds 1024 spare bytes behind the new data, so 3024 bytes are allocated here.
  EXPECT_EQ(free, 1024);
  char* before = buffer;
  ASSERT_EQ(AppendToBuffer(data.data(), 1024, &buffer, &used, &free), 1);  // exactly the free bytes
  // An append that exactly uses up the spare room must not move the buffer.
  EXPECT_EQ(buffer, before);
  EXPECT_EQ(free, 0);
  ASSERT_EQ(AppendToBuffer("ab", 2, &buffer, &used, &free), 1);
  // 2000 + 1024 + 2 bytes are used. With no room left, even two bytes make the buffer grow, again
  // with 1024 to spare.
  EXPECT_EQ(used, 3026);
  EXPECT_EQ(free, 1024);
  EXPECT_EQ(std::memcmp(buffer + 3024, "ab", 2), 0);
  EXPECT_EQ(AppendToBuffer("ab", -2, &buffer, &used, &free), 0);
  std::free(buffer);
}

TEST(DataListSlide, DefaultsAndTheFlatFormOfPathAndNoPath) {
  SlideRecord slide;
  InitSlideRecord(&slide, nullptr);
  EXPECT_EQ(slide.name, nullptr);
  EXPECT_EQ(slide.fitMode, 1);
  EXPECT_EQ(slide.transitionCode, 0);
  EXPECT_EQ(slide.transitionLength, 1);
  EXPECT_EQ(slide.holdLength, 3);
  slide.transitionCode = 17;
  Flat f;
  ASSERT_EQ(SerializeSlideRecord(&slide, &f.data, &f.length), 1);
  // Without a path and items only the 24-byte block is written, and the offsets at 0 and 20 stay
  // 0.
  ASSERT_EQ(f.length, 24);
  EXPECT_EQ(f.At(0), 0);
  EXPECT_EQ(f.At(8), 17);
  EXPECT_EQ(f.At(20), 0);
  SlideRecord* back = DeserializeSlideRecord(f.data, unsigned(f.length));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->name, nullptr);
  EXPECT_EQ(back->items, nullptr);
  EXPECT_EQ(back->transitionCode, 17);
  EXPECT_EQ(back->holdLength, 3);
  FreeSlideRecord(back);
  // FreeSlideRecord releases only what the record holds, which is why it also serves the records
  // on the stack. One made by the reader needs the delete as well.
  delete back;

  SlideRecord named;
  InitSlideRecord(&named, "a.bmp");
  Flat g;
  ASSERT_EQ(SerializeSlideRecord(&named, &g.data, &g.length), 1);
  // The path follows the block: 24 + 5 letters + the terminating zero.
  EXPECT_EQ(g.length, 30);
  EXPECT_EQ(g.At(0), 24);
  EXPECT_EQ(std::string(g.data + 24), "a.bmp");
  FreeSlideRecord(&named);

  SlideRecord empty;
  InitSlideRecord(&empty, "");
  Flat h;
  ASSERT_EQ(SerializeSlideRecord(&empty, &h.data, &h.length), 1);
  // An empty path still writes its zero byte and gets the offset 24, which keeps it apart from no
  // path at all, where the offset is 0.
  EXPECT_EQ(h.length, 25);
  SlideRecord* e = DeserializeSlideRecord(h.data, unsigned(h.length));
  ASSERT_NE(e, nullptr);
  ASSERT_NE(e->name, nullptr);
  EXPECT_STREQ(e->name, "");
  FreeSlideRecord(e);
  delete e;
  FreeSlideRecord(&empty);
}

TEST_F(DataList, SlideWithItemsRoundTripsAndCopiesDeeply) {
  SlideRecord slide;
  InitSlideRecord(&slide, "pic.png");
  slide.items = Items({"one", "two", "three"});
  slide.fitMode = 2;
  Flat f;
  ASSERT_EQ(SerializeSlideRecord(&slide, &f.data, &f.length), 1);
  // "pic.png" takes 8 bytes with its zero, so the chain starts at 32.
  EXPECT_EQ(f.At(20), 24 + 8);  // the chain follows the path
  SlideRecord* back = DeserializeSlideRecord(f.data, unsigned(f.length));
  ASSERT_NE(back, nullptr);
  EXPECT_STREQ(back->name, "pic.png");
  EXPECT_EQ(back->fitMode, 2);
  EXPECT_EQ(Names(back->items), (std::vector<std::string>{"one", "two", "three"}));

  SlideRecord copy;
  InitSlideRecord(&copy, "old");
  // The target starts with a path and an item of its own, which the copy must replace rather than
  // add to.
  copy.items = Items({"x"});
  ASSERT_EQ(CopySlideRecord(back, &copy), 1);
  // The source goes away before the copy is looked at, so a pointer shared between the two would
  // show up as a read of freed memory.
  FreeSlideRecord(back);
  delete back;
  EXPECT_STREQ(copy.name, "pic.png");
  EXPECT_EQ(Names(copy.items), (std::vector<std::string>{"one", "two", "three"}));
  EXPECT_EQ(static_cast<SlideItemNode*>(copy.items)->extra, 0);
  // The copied nodes must be linked to each other in both directions, not back to the source's
  // nodes.
  EXPECT_EQ(copy.items->next->prev, copy.items);
  EXPECT_EQ(CopySlideRecord(&copy, &copy), 0);
  EXPECT_STREQ(copy.name, "pic.png");
  EXPECT_EQ(CopySlideRecord(nullptr, &copy), 0);
  FreeSlideRecord(&copy);
  FreeSlideRecord(&slide);
  // Both pointers are cleared, so the record can be freed again or filled anew.
  EXPECT_EQ(slide.items, nullptr);
  EXPECT_EQ(slide.name, nullptr);
}

TEST_F(DataList, CopyOfItemsThatAreNotSlideItemsFailsAndLeavesTheTargetEmpty) {
  SlideRecord slide;
  InitSlideRecord(&slide, "p");
  slide.items = CreateDefaultDataListNode("other kind", 4);
  SlideRecord target;
  InitSlideRecord(&target, "t");
  // Only slide items can be copied in a slide's chain, and type 4 is another kind. The failure is
  // not without effect: the target's old name "t" is gone too, so there is nothing left in it to
  // free.
  EXPECT_EQ(CopySlideRecord(&slide, &target), 0);
  EXPECT_EQ(target.name, nullptr);
  EXPECT_EQ(target.items, nullptr);
  FreeSlideRecord(&slide);
}

TEST_F(DataList, ChainRecordsPointToEachOther) {
  DataListNode* head = Items({"ab", "c"});
  Flat f;
  ASSERT_EQ(SerializeDataListNodes(head, &f.data, &f.length), 1);
  // Each node starts with 12 bytes: the offset of the next node, the type code and the payload
  // length. The payload follows, so the second node starts at 12 + firstLength, and a next offset
  // of 0 marks the last one.
  const int firstLength = f.At(8);
  EXPECT_EQ(f.At(0), 12 + firstLength);
  EXPECT_EQ(f.At(4), 9);
  EXPECT_EQ(f.At(12 + firstLength), 0);
  DataListNode* back = DeserializeDataListNodes(f.data, f.length);
  EXPECT_EQ(Names(back), (std::vector<std::string>{"ab", "c"}));
  FreeDataListNodes(back);
  FreeDataListNodes(head);
  Flat none;
  // An empty chain is a success without a buffer, so callers must not take null data for a
  // failure.
  EXPECT_EQ(SerializeDataListNodes(nullptr, &none.data, &none.length), 1);
  EXPECT_EQ(none.data, nullptr);
  EXPECT_EQ(none.length, 0);
}

TEST_F(DataList, InsertRemoveAndMove) {
  DataListNode* empty = nullptr;
  DataListNode* loose = CreateDefaultDataListNode("n", 9);
  // There is no head to insert before or behind, so the call fails and the node still belongs to
  // the caller.
  EXPECT_EQ(InsertDataListNode(&empty, nullptr, loose), 0);
  EXPECT_EQ(empty, nullptr);

  DataListNode* head = Items({"a", "b", "c"});
  ASSERT_EQ(InsertDataListNode(&head, nullptr, loose), 1);  // after null: the new head
  EXPECT_EQ(Names(head), (std::vector<std::string>{"n", "a", "b", "c"}));
  // Moving relinks the nodes without replacing them, so these pointers stay good through the moves
  // below.
  DataListNode* a = head->next;
  DataListNode* c = a->next->next;
  EXPECT_EQ(MoveDataListNode(&head, head, a), 0);        // already behind its prev
  EXPECT_EQ(MoveDataListNode(&head, nullptr, head), 0);  // the head to the head
  EXPECT_EQ(Names(head), (std::vector<std::string>{"n", "a", "b", "c"}));
  ASSERT_EQ(MoveDataListNode(&head, nullptr, c), 1);
  EXPECT_EQ(Names(head), (std::vector<std::string>{"c", "n", "a", "b"}));
  // The chain is c, n, a, b at this point, so a->next is b, the last node, and head is c.
  ASSERT_EQ(MoveDataListNode(&head, a->next, head), 1);  // the head behind the last
  EXPECT_EQ(Names(head), (std::vector<std::string>{"n", "a", "b", "c"}));
  EXPECT_EQ(head->prev, nullptr);
  // Names follows only the next links; this checks that c's prev was set to b by the move.
  EXPECT_EQ(c->prev->next, c);
  ASSERT_EQ(RemoveDataListNode(&head, a), 1);
  EXPECT_EQ(Names(head), (std::vector<std::string>{"n", "b", "c"}));
  ASSERT_EQ(RemoveDataListNode(&head, head), 1);
  // The chain is b, c here. This takes off the last node, and the removal after it takes the only
  // one, which must set head to null.
  ASSERT_EQ(RemoveDataListNode(&head, head->next), 1);
  EXPECT_EQ(Names(head), (std::vector<std::string>{"b"}));
  ASSERT_EQ(RemoveDataListNode(&head, head), 1);
  EXPECT_EQ(head, nullptr);
  EXPECT_EQ(RemoveDataListNode(&head, loose), 0);
  FreeDataListNodes(nullptr);
}

TEST_F(DataList, FactoryLookUpsFailForUnknownTypes) {
  EXPECT_EQ(CreateDefaultDataListNode("x", 15), nullptr);
  // As an unsigned number -1 is the largest value, so it has to fail like any other code above the
  // range.
  EXPECT_EQ(CreateDefaultDataListNode("x", unsigned(-1)), nullptr);
  EXPECT_EQ(CreateDefaultDataListNode("x", 0), nullptr);
  // The table is shared by all tests, so the entry is put back below. The check in between is an
  // EXPECT, which does not leave the test before that happens.
  const DataListNodeMaker saved = g_dataListMakers[5];
  g_dataListMakers[5] = nullptr;
  EXPECT_EQ(CreateDefaultDataListNode("x", 5), nullptr);
  g_dataListMakers[5] = saved;
  const char record[12] = {};
  // The readers in the table take the whole node with its 12-byte header, so 11 bytes are one too
  // few, although the block of type 1 needs only 8.
  EXPECT_EQ(g_dataListReaders[1](record, 11), nullptr);
  EXPECT_EQ(DeserializeDataListNodes(record, 11), nullptr);
}

// Damaged flat forms: every reader returns null (or a valid record) and never reads outside its
// input; ASan watches the reads.
TEST_F(DataList, DamagedInputFailsCleanly) {
  SlideRecord slide;
  InitSlideRecord(&slide, "clip.jpg");
  slide.items = Items({"first", "second"});
  Flat f;
  ASSERT_EQ(SerializeSlideRecord(&slide, &f.data, &f.length), 1);
  FreeSlideRecord(&slide);
  const std::string good = f.Bytes();

  // Every truncation: copied into an exact-size heap block so any over-read is caught.
  for (size_t n = 0; n < good.size(); ++n) {
    std::vector<char> cut(good.begin(), good.begin() + long(n));
    SlideRecord* r = DeserializeSlideRecord(cut.data(), unsigned(n));
    // Below 24 bytes the fixed block is incomplete and null is certain. For longer cuts the test
    // accepts either result, but a record that does come back must be complete enough to free.
    if (n < 24) {
      EXPECT_EQ(r, nullptr) << n;
    }
    if (r) {
      FreeSlideRecord(r);
      delete r;
    }
  }
  // Every single-byte change.
  for (size_t i = 0; i < good.size(); ++i) {
    // In the top byte of a 32-bit field 0x7F gives a huge positive number and 0xFF a negative one.
    // A change inside a name can still leave a valid record, so the result itself is not checked.
    for (int v : {0x00, 0x01, 0x7F, 0xFF}) {
      std::vector<char> bad(good.begin(), good.end());
      bad[i] = char(v);
      SlideRecord* r = DeserializeSlideRecord(bad.data(), unsigned(bad.size()));
      if (r) {
        FreeSlideRecord(r);
        delete r;
      }
    }
  }

  struct Case {
    const char* name;
    size_t at;
    uint32_t value;
  };
  // "clip.jpg" takes 9 bytes with its zero, so the chain starts at 33. The first node's next
  // offset, type code and payload length are then at 33, 37 and 41.
  const uint32_t items = uint32_t(f.At(20));
  const Case cases[] = {
      {"path beyond the end", 0, 0x7FFFFFF0u},
      {"items beyond the end", 20, uint32_t(good.size())},
      {"payload length huge", items + 8, 0xFFFFFF00u},
      {"next record backwards", items, items},
      {"next record beyond the end", items, 0x10000000u},
      {"unknown type code", items + 4, 77},
      {"type code zero", items + 4, 0},
  };
  for (const Case& c : cases) {
    std::string bad = good;
    Put32(bad, c.at, c.value);
    // The block has exactly the size of the input, so ASan notices a read even one byte past the
    // end.
    std::vector<char> block(bad.begin(), bad.end());
    EXPECT_EQ(DeserializeSlideRecord(block.data(), unsigned(block.size())), nullptr) << c.name;
  }
  // A path without its terminating zero.
  std::string open = good.substr(0, 24) + "abc";
  // Clears the items offset left over from the good form, so the unterminated path is the only
  // damage.
  Put32(open, 20, 0);
  std::vector<char> block(open.begin(), open.end());
  EXPECT_EQ(DeserializeSlideRecord(block.data(), unsigned(block.size())), nullptr);
}

TEST_F(DataList, DeepNestingStopsInsteadOfExhaustingTheStack) {
  // A slide whose items chain holds a slide (type 3) whose items hold a slide, and so on.
  auto nested = [](int levels) {
    std::string payload(24, '\0');
    Put32(payload, 4, 1);
    // Builds from the inside out. Each level puts a 12-byte node header and a 24-byte slide block
    // around the payload, so 5 levels take 24 + 5 * 36 = 204 bytes and 100 levels only 3624: the
    // depth is the problem, not the size.
    for (int level = 0; level < levels; ++level) {
      std::string chain(12, '\0');
      Put32(chain, 4, 3);
      Put32(chain, 8, uint32_t(payload.size()));
      chain += payload;
      std::string outer(24, '\0');
      // These slides have no path, so the chain starts right behind the block.
      Put32(outer, 20, 24);
      payload = outer + chain;
    }
    return std::vector<char>(payload.begin(), payload.end());
  };
  std::vector<char> shallow = nested(5);
  SlideRecord* r = DeserializeSlideRecord(shallow.data(), unsigned(shallow.size()));
  ASSERT_NE(r, nullptr);
  int depth = 0;
  // The innermost slide has no items, which ends the loop after one step for each level.
  for (const SlideRecord* s = r; s->items; s = static_cast<const SlideRecord*>(s->items->payload)) ++depth;
  EXPECT_EQ(depth, 5);
  // Must go down through all the levels, since only the outermost slide is deleted by hand.
  FreeSlideRecord(r);
  delete r;
  std::vector<char> deep = nested(100);
  // The whole input is refused, rather than read down to some depth and cut off there. The limit
  // lies above the 5 levels that passed.
  EXPECT_EQ(DeserializeSlideRecord(deep.data(), unsigned(deep.size())), nullptr);
}
