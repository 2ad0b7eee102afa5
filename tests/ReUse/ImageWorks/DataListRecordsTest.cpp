// The record kinds of the slide record list and their node factories.
#include "ReUse/ImageWorks/DataListRecords.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/base/LittleEndian.h"
#include "platform/gdi/gdi.h"

namespace {

// Owns one serialized buffer. The destructor calls std::free, so the buffer must come from the
// malloc family, and starting at null keeps a Flat that was never filled harmless. Pass it by
// reference: a copy would free the same buffer twice.
struct Flat {
  char* data = nullptr;
  int length = 0;
  ~Flat() { std::free(data); }
  // The offset counts bytes from the start of the buffer, and all four bytes must lie inside
  // length, so the tests check the length or the success of the writing first.
  int32_t At(int offset) const { return ReadLE32(reinterpret_cast<const uint8_t*>(data + offset)); }
};

// Pairs the init and free calls, so a failing ASSERT that leaves the test early still releases the
// record. Whatever a test stores in the record's pointer fields belongs to the record from then
// on.
template <class R>
struct Owned {
  R record;
  explicit Owned(const char* name) { InitDataListRecord(&record, name); }
  ~Owned() { FreeDataListRecord(&record); }
};

// The flat buffer dies on return, so the record read back must hold its own copies of every string
// and list. EXPECT is used because ASSERT cannot leave a function that returns a value; callers
// check for null and then call Release.
template <class R>
R* RoundTrip(const R& record) {
  Flat f;
  EXPECT_EQ(SerializeDataListRecord(&record, &f.data, &f.length), 1);
  return DeserializeDataListRecord<R>(f.data, unsigned(f.length));
}

// FreeDataListRecord lets go of what the record holds but not of the record itself, as Owned calls
// it on a member. The delete has to come second.
template <class R>
void Release(R* r) {
  FreeDataListRecord(r);
  delete r;
}

// A kind written with only its name: the block, then the name; the name offset is the block size.
template <class R>
void ExpectBlockThenName(int block, const std::function<void(const Flat&)>& defaults) {
  Owned<R> r("nm");
  Flat f;
  ASSERT_EQ(SerializeDataListRecord(&r.record, &f.data, &f.length), 1);
  // The 3 is "nm" with its terminating zero, so an 8-byte block gives 11 bytes in all.
  ASSERT_EQ(f.length, block + 3) << block;
  EXPECT_EQ(f.At(0), block);
  EXPECT_EQ(std::string(f.data + block), "nm");
  defaults(f);
  R* back = DeserializeDataListRecord<R>(f.data, unsigned(f.length));
  ASSERT_NE(back, nullptr);
  EXPECT_STREQ(back->name, "nm");
  Release(back);
  // One byte less than the block must be refused before any field is read from it.
  EXPECT_EQ(DeserializeDataListRecord<R>(f.data, unsigned(block - 1)), nullptr);
}

class DataListRecords : public ::testing::Test {
 protected:
  // Runs before each test, so registering has to bear being repeated. Creating a node by type code
  // depends on it.
  void SetUp() override { RegisterDataListNodeTypes(); }
};

}  // namespace

TEST_F(DataListRecords, EachKindWritesItsBlockWithDefaultsAndThenItsName) {
  ExpectBlockThenName<DataListRecord1>(8, [](const Flat& f) { EXPECT_EQ(f.At(4), 0); });
  ExpectBlockThenName<DataListRecord4>(100, [](const Flat& f) {
    EXPECT_EQ(f.At(12), 1);
    EXPECT_EQ(f.At(16), 3);
    EXPECT_EQ(uint32_t(f.At(88)), 0xFFFFFFu);
    // A string slot in the block holds the string's offset, and 0 stands for no string.
    EXPECT_EQ(f.At(92), 0);
  });
  ExpectBlockThenName<DataListRecord5>(16, [](const Flat& f) { EXPECT_EQ(f.At(12), 25); });
  ExpectBlockThenName<DataListRecord6>(16, [](const Flat& f) { EXPECT_EQ(f.At(4), 1); });
  ExpectBlockThenName<DataListRecord7>(16, [](const Flat& f) { EXPECT_EQ(f.At(8), 1); });
  ExpectBlockThenName<DataListRecord8>(8, [](const Flat& f) { EXPECT_EQ(f.At(4), 10); });
  ExpectBlockThenName<DataListRecord10>(172, [](const Flat& f) {
    EXPECT_EQ(f.At(12), 2);
    EXPECT_EQ(f.At(24), 18);  // the font's height
    // The font structure starts at 24. Five 32-bit fields and eight single bytes precede the face
    // name, so the name lies 28 bytes further in, at 52.
    EXPECT_EQ(std::string(f.data + 24 + 28), "宋体");
    EXPECT_EQ(f.At(128), 15);
    EXPECT_EQ(f.At(132), 5);
    EXPECT_EQ(f.At(156), 0);
    EXPECT_EQ(f.At(160), 0);
    EXPECT_EQ(f.At(164), 1);
  });
  ExpectBlockThenName<DataListRecord11>(148, [](const Flat& f) {
    EXPECT_EQ(f.At(8), -1);
    EXPECT_EQ(f.At(28), 88);
    EXPECT_EQ(f.At(52), 12);
    EXPECT_EQ(f.At(140), -1);
  });
  ExpectBlockThenName<DataListRecord12>(20, [](const Flat& f) { EXPECT_EQ(f.At(12), 0); });
  ExpectBlockThenName<DataListRecord13>(164, [](const Flat& f) {
    EXPECT_EQ(f.At(24), 20);
    // The slots of the two lists stay 0 even though a fresh record of this kind already has a
    // list132.
    EXPECT_EQ(f.At(132), 0);
    EXPECT_EQ(f.At(136), 0);
    EXPECT_EQ(f.At(160), 3);
  });
  ExpectBlockThenName<DataListRecord14>(128, [](const Flat& f) {
    EXPECT_EQ(f.At(8), 60);
    EXPECT_EQ(f.At(64), 8);
  });
}

TEST_F(DataListRecords, SlideItemWritesItsNameTwice) {
  Owned<SlideItemRecord> item("pic");
  EXPECT_EQ(item.record.value16, 96);
  EXPECT_EQ(item.record.color44, 0xFFFFFFu);
  Flat f;
  ASSERT_EQ(SerializeDataListRecord(&item.record, &f.data, &f.length), 1);
  // The block takes 52 bytes and each copy of "pic" takes 4 with its zero, so the copies start at
  // 52 and 56 and the end is 60.
  ASSERT_EQ(f.length, 52 + 4 + 4);
  EXPECT_EQ(f.At(0), 52);
  EXPECT_EQ(f.At(4), 56);
  EXPECT_EQ(f.At(28), 0);
  EXPECT_EQ(std::string(f.data + 56), "pic");
}

TEST_F(DataListRecords, StringListKeepsEmptyStringsBetweenOthers) {
  Owned<DataListRecord12> r("n");
  r.record.list8 = new CStringArray;
  r.record.list8->Add("first");
  r.record.list8->Add("");
  r.record.list8->Add("third");
  r.record.count12 = 3;
  DataListRecord12* back = RoundTrip(r.record);
  ASSERT_NE(back, nullptr);
  ASSERT_NE(back->list8, nullptr);
  ASSERT_EQ(back->list8->GetSize(), 3);
  EXPECT_STREQ(back->list8->GetAt(0), "first");
  // The empty entry must not end the list early, so the reader has to go by the stored count.
  EXPECT_STREQ(back->list8->GetAt(1), "");
  EXPECT_STREQ(back->list8->GetAt(2), "third");
  Release(back);
}

TEST_F(DataListRecords, ValueListsRoundTripAndEmptyListsComeBackAbsent) {
  Owned<DataListRecord10> r("n");
  r.record.listA160 = new CUIntArray;
  r.record.listB156 = new CUIntArray;
  DataListRecord10* empty = RoundTrip(r.record);
  ASSERT_NE(empty, nullptr);
  // The flat form does not tell an empty list from a missing one, so code that reads a record back
  // must expect null here.
  EXPECT_EQ(empty->listA160, nullptr);
  EXPECT_EQ(empty->listB156, nullptr);
  Release(empty);

  for (UINT v : {7u, 8u, 9u}) r.record.listA160->Add(v);
  r.record.listB156->Add(0xFFFFFFFFu);
  r.record.text96 = new char[4]{'a', 'b', 'c', 0};
  Flat f;
  ASSERT_EQ(SerializeDataListRecord(&r.record, &f.data, &f.length), 1);
  // Name, the string at 96, list A, then list B.
  EXPECT_EQ(f.At(96), 174);
  // The 172-byte block and "n" with its zero end at 174, "abc" with its zero ends at 178, and list
  // A's three 4-byte values end at 190.
  EXPECT_EQ(f.At(160), 178);
  EXPECT_EQ(f.At(156), 190);
  // The counts replace the defaults 15 and 5, which are written when there are no lists. A missing
  // list is therefore known by its offset of 0, not by its count.
  EXPECT_EQ(f.At(128), 3);
  EXPECT_EQ(f.At(132), 1);
  DataListRecord10* back = DeserializeDataListRecord<DataListRecord10>(f.data, unsigned(f.length));
  ASSERT_NE(back, nullptr);
  ASSERT_EQ(back->listA160->GetSize(), 3);
  EXPECT_EQ(back->listA160->GetAt(2), 9u);
  EXPECT_EQ(back->listB156->GetAt(0), 0xFFFFFFFFu);
  EXPECT_STREQ(back->text96, "abc");
  Release(back);

  // A count larger than the input can hold.
  std::vector<char> bad(f.data, f.data + f.length);
  // Times 4 bytes this count is 2 to the power 32, which wraps to 0 in 32-bit arithmetic, so a
  // plain product would look as if it fitted.
  WriteLE32(reinterpret_cast<uint8_t*>(&bad[128]), 0x40000000);
  EXPECT_EQ(DeserializeDataListRecord<DataListRecord10>(bad.data(), unsigned(bad.size())), nullptr);
}

TEST_F(DataListRecords, StringListCountBeyondItsStringsFails) {
  Owned<DataListRecord12> r("n");
  r.record.list8 = new CStringArray;
  r.record.list8->Add("only");
  Flat f;
  ASSERT_EQ(SerializeDataListRecord(&r.record, &f.data, &f.length), 1);
  std::vector<char> bad(f.data, f.data + f.length);
  // Only one string is stored, so looking for a second one has to fail instead of running past the
  // input.
  WriteLE32(reinterpret_cast<uint8_t*>(&bad[12]), 2);
  EXPECT_EQ(DeserializeDataListRecord<DataListRecord12>(bad.data(), unsigned(bad.size())), nullptr);
  // A negative count must be refused too, not taken as an empty list or as a huge unsigned number.
  WriteLE32(reinterpret_cast<uint8_t*>(&bad[12]), -1);
  EXPECT_EQ(DeserializeDataListRecord<DataListRecord12>(bad.data(), unsigned(bad.size())), nullptr);
}

TEST_F(DataListRecords, Record13KeepsItsStringsAndGetsEmptyLists) {
  Owned<DataListRecord13> r("n");
  ASSERT_NE(r.record.list132, nullptr);
  // The entry shows that the list's content is dropped by the flat form: the record read back has
  // both lists, but empty.
  r.record.list132->Add("not stored");
  r.record.text4 = new char[2]{'4', 0};
  r.record.text8 = new char[2]{'8', 0};
  r.record.text44 = new char[3]{'4', '4', 0};
  DataListRecord13* back = RoundTrip(r.record);
  ASSERT_NE(back, nullptr);
  EXPECT_STREQ(back->text4, "4");
  EXPECT_STREQ(back->text8, "8");
  EXPECT_STREQ(back->text44, "44");
  ASSERT_NE(back->list132, nullptr);
  ASSERT_NE(back->list136, nullptr);
  EXPECT_EQ(back->list132->GetSize(), 0);
  EXPECT_EQ(back->list136->GetSize(), 0);
  Release(back);
}

TEST_F(DataListRecords, CopiesOwnTheirStringsAndNeverShareTheObject) {
  Owned<DataListRecord4> a("source"), b("target");
  a.record.text92 = new char[3]{'h', 'i', 0};
  a.record.value96 = 42;
  a.record.block28[5] = 9;
  ASSERT_EQ(CopyDataListRecord(&a.record, &b.record), 1);
  EXPECT_STREQ(b.record.name, "source");
  // Both records free their own name at the end of the test, so a shared pointer would be freed
  // twice.
  EXPECT_NE(b.record.name, a.record.name);
  EXPECT_STREQ(b.record.text92, "hi");
  EXPECT_EQ(b.record.value96, 42);
  EXPECT_EQ(b.record.block28[5], 9);
  // A record cannot be copied onto itself; the call reports 0 and leaves the record for its owner
  // to free.
  EXPECT_EQ(CopyDataListRecord(&a.record, &a.record), 0);

  Owned<SlideItemRecord> s("s"), t("t");
  s.record.object48 = CreateSolidBrush(RGB(1, 2, 3));
  t.record.object48 = CreateSolidBrush(RGB(4, 5, 6));
  // Kept aside because the copy clears the field, and the handle is needed afterwards to ask
  // whether the object still exists.
  HGDIOBJ targetOwn = t.record.object48;
  ASSERT_EQ(CopySlideItemRecord(&s.record, &t.record), 1);
  // A GDI object has one owner that deletes it, so the copy gets null instead of the source's
  // handle.
  EXPECT_EQ(t.record.object48, nullptr);
  EXPECT_EQ(GetObjectType(targetOwn), 0u);  // the target's own object was released
  EXPECT_NE(GetObjectType(s.record.object48), 0u);
  EXPECT_STREQ(t.record.text4, "s");
  // The flat form never carries the object.
  Flat f;
  ASSERT_EQ(SerializeDataListRecord(&s.record, &f.data, &f.length), 1);
  EXPECT_EQ(f.At(48), 0);
}

TEST_F(DataListRecords, Record10CopyDuplicatesChainAndLists) {
  Owned<DataListRecord10> a("a"), b("b");
  a.record.chain152 = CreateDefaultDataListNode("inner", 1);
  a.record.listA160 = new CUIntArray;
  a.record.listA160->Add(5);
  // The source has no list B, so the copy must drop this one instead of keeping the target's old
  // content.
  b.record.listB156 = new CUIntArray;
  b.record.listB156->Add(6);
  ASSERT_EQ(CopyDataListRecord(&a.record, &b.record), 1);
  ASSERT_NE(b.record.chain152, nullptr);
  EXPECT_NE(b.record.chain152, a.record.chain152);
  EXPECT_STREQ(static_cast<NamedRecord*>(b.record.chain152->payload)->name, "inner");
  ASSERT_NE(b.record.listA160, nullptr);
  EXPECT_NE(b.record.listA160, a.record.listA160);
  EXPECT_EQ(b.record.listA160->GetAt(0), 5u);
  EXPECT_EQ(b.record.listB156, nullptr);
}

TEST_F(DataListRecords, AChainOfEveryKindRoundTrips) {
  DataListNode* head = nullptr;
  DataListNode* tail = nullptr;
  // Codes 1 to 14 are the whole range; the factory returns null for 0 and 15.
  for (unsigned type = 1; type <= 14; ++type) {
    DataListNode* node = CreateDefaultDataListNode(("kind " + std::to_string(type)).c_str(), type);
    ASSERT_NE(node, nullptr) << type;
    EXPECT_EQ(node->typeCode, int32_t(type));
    if (tail) {
      ASSERT_EQ(InsertDataListNode(&head, tail, node), 1);
    } else {
      head = node;
    }
    tail = node;
  }
  // Eight steps from the node of type 1 reach the node of type 9, which is the kind with the extra
  // field.
  EXPECT_EQ(static_cast<SlideItemNode*>(head->next->next->next->next->next->next->next->next)->extra, 0);
  // Nested chains inside the kinds that hold one.
  static_cast<DataListRecord12*>(head->next->next->next->next->next->next->next->next->next->next->next->payload)
      ->chain16 = CreateDefaultDataListNode("nested", 8);
  Flat f;
  ASSERT_EQ(SerializeDataListNodes(head, &f.data, &f.length), 1);
  DataListNode* back = DeserializeDataListNodes(f.data, f.length);
  ASSERT_NE(back, nullptr);
  unsigned type = 1;
  for (DataListNode* n = back; n; n = n->next, ++type) {
    EXPECT_EQ(n->typeCode, int32_t(type));
    // The cast works for each kind only because every payload can be viewed as a NamedRecord. Keep
    // that when changing a record's layout.
    EXPECT_EQ(std::string(static_cast<NamedRecord*>(n->payload)->name), "kind " + std::to_string(type));
    if (type == 12) {
      const DataListNode* nested = static_cast<DataListRecord12*>(n->payload)->chain16;
      ASSERT_NE(nested, nullptr);
      EXPECT_EQ(nested->typeCode, 8);
    }
  }
  // Fourteen nodes leave the counter at 15. Without this check a chain cut short would pass, since
  // the loop would just end sooner.
  EXPECT_EQ(type, 15u);
  FreeDataListNodes(back);
  // The nested node hangs on the payload of type 12 and is released with it, so it needs no call
  // of its own.
  FreeDataListNodes(head);
}
