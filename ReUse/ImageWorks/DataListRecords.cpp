// The record kinds of the slide record list: one layout table each, the node classes and the
// factories of the fourteen type codes.
#include "ReUse/ImageWorks/DataListRecords.h"

#include <cstdlib>
#include <cstring>

#include "ReUse/ImageWorks/DataListLayout.h"

// Holds one Layout table per record kind and builds the node classes and factories on top of them.
// Init, Free, Serialize, Deserialize and Copy are generic templates that walk a kind's `fields`
// and `order`, so the tables alone fix both the flat form and which members are released or
// duplicated. ReadNode and MakeNode wrap a record in a node that owns it, and
// RegisterDataListNodeTypes puts them into the global tables, so it has to run before a type code
// is looked up. The explicit instantiations near the end make the template bodies defined here
// available to other source files.
LOGFONTA DataListDefaultFont(LONG height) {
  LOGFONTA f{};
  f.lfHeight = height;
  std::strcpy(f.lfFaceName, "宋体");
  return f;
}

namespace datalist {

// The name field, declared in the common base, as a member of the kind.
template <class R>
auto Name() -> char* R::* {
  // The base declares `name`, so &R::name has the type char* NamedRecord::*; the cast turns it
  // into the char* R::* that Member<R> holds.
  return static_cast<char * R::*>(&R::name);
}

template <>
struct Layout<DataListRecord1> {
  using R = DataListRecord1;
  // Two 4-byte fields. With the name "ab" the payload is 8 + 3 = 11 bytes and the word at 0 holds
  // 8, the offset of the text. Deserialize refuses a payload shorter than the block.
  static constexpr uint32_t kBlock = 8;
  // The name has to sit at offset 0 in each table: Free skips that entry in its loop and deletes
  // the name after everything else.
  static inline const std::vector<Field<R>> fields = {{0, Name<R>()}, {4, &R::value4}};
  // Serialize writes an offset only for the fields listed here. A string, chain or list left out
  // of `order` keeps offset 0 and reads back as absent.
  static inline const std::vector<uint32_t> order = {0};
};

template <>
struct Layout<DataListRecord4> {
  using R = DataListRecord4;
  static constexpr uint32_t kBlock = 100;
  // block28 is copied as 60 raw bytes, so the next field starts at 28 + 60 = 88.
  static inline const std::vector<Field<R>> fields = {
      {0, Name<R>()},    {4, &R::value4},   {8, &R::value8},   {12, &R::value12}, {16, &R::value16}, {20, &R::value20},
      {24, &R::value24}, {28, &R::block28}, {88, &R::color88}, {92, &R::text92},  {96, &R::value96}};
  static inline const std::vector<uint32_t> order = {0, 92};
};

// One partial specialisation serves each Kind, so moving a field here changes the flat form of all
// of them together.
template <int Kind>
struct Layout<DataListRecord567<Kind>> {
  using R = DataListRecord567<Kind>;
  static constexpr uint32_t kBlock = 16;
  static inline const std::vector<Field<R>> fields = {
      {0, Name<R>()}, {4, &R::value4}, {8, &R::value8}, {12, &R::value12}};
  static inline const std::vector<uint32_t> order = {0};
};

template <>
struct Layout<DataListRecord8> {
  using R = DataListRecord8;
  static constexpr uint32_t kBlock = 8;
  static inline const std::vector<Field<R>> fields = {{0, Name<R>()}, {4, &R::value4}};
  static inline const std::vector<uint32_t> order = {0};
};

template <>
struct Layout<SlideItemRecord> {
  using R = SlideItemRecord;
  static constexpr uint32_t kBlock = 52;
  // object48 is a GDI handle, which means nothing once written out. With `stored` false its four
  // bytes stay 0 and the reader skips them, but Free still deletes the object.
  static inline const std::vector<Field<R>> fields = {{0, Name<R>()},
                                                      {4, &R::text4},
                                                      {8, &R::value8},
                                                      {12, &R::value12},
                                                      {16, &R::value16},
                                                      {20, &R::value20},
                                                      {24, &R::value24},
                                                      {28, &R::text28},
                                                      {32, &R::value32},
                                                      {36, &R::value36},
                                                      {40, &R::value40},
                                                      {44, &R::color44},
                                                      {48, &R::object48, kNoCount, false}};
  // A new record named "ab" also has "ab" in text4: the name goes to offset 52, right after the
  // block, and text4 to 52 + 3 = 55.
  static inline const std::vector<uint32_t> order = {0, 4, 28};
  // Init sets the name before it calls Extra, so text4 starts as a second copy with its own
  // allocation, and Free deletes both. Deserialize calls Init with a null name, so CopyString has
  // to accept null here; text4 is then filled from the payload.
  static void Extra(R* r) { r->text4 = CopyString(r->name); }
};

template <>
struct Layout<DataListRecord10> {
  using R = DataListRecord10;
  static constexpr uint32_t kBlock = 172;
  // The third value of a list entry is the offset of its count: listB156 is counted at 132 and
  // listA160 at 128, so the pairs run crosswise. Serialize replaces the count with the list's real
  // size when the list has entries. For a null or empty list the record's own count value stays in
  // the block and the list offset stays 0, which the reader takes as no list. font24 fills 60
  // bytes, up to 84.
  static inline const std::vector<Field<R>> fields = {
      {0, Name<R>()},      {4, &R::value4},          {8, &R::text8},           {12, &R::value12},
      {16, &R::value16},   {20, &R::value20},        {24, &R::font24},         {84, &R::value84},
      {88, &R::value88},   {92, &R::value92},        {96, &R::text96},         {100, &R::value100},
      {104, &R::value104}, {108, &R::value108},      {112, &R::value112},      {116, &R::value116},
      {120, &R::value120}, {124, &R::value124},      {128, &R::countA128},     {132, &R::countB132},
      {136, &R::value136}, {140, &R::value140},      {144, &R::value144},      {148, &R::value148},
      {152, &R::chain152}, {156, &R::listB156, 132}, {160, &R::listA160, 128}, {164, &R::value164},
      {168, &R::value168}};
  // listA160 is written before listB156 although its offset field comes later. The reader follows
  // the stored offsets, but swapping the two would change the bytes produced.
  static inline const std::vector<uint32_t> order = {0, 8, 96, 152, 160, 156};
};

template <>
struct Layout<DataListRecord11> {
  using R = DataListRecord11;
  static constexpr uint32_t kBlock = 148;
  // font52 takes 60 bytes in the block, so value112 follows at 52 + 60.
  static inline const std::vector<Field<R>> fields = {
      {0, Name<R>()},      {4, &R::value4},     {8, &R::value8},     {12, &R::value12},   {16, &R::value16},
      {20, &R::value20},   {24, &R::value24},   {28, &R::value28},   {32, &R::value32},   {36, &R::value36},
      {40, &R::value40},   {44, &R::value44},   {48, &R::value48},   {52, &R::font52},    {112, &R::value112},
      {116, &R::value116}, {120, &R::value120}, {124, &R::value124}, {128, &R::value128}, {132, &R::value132},
      {136, &R::value136}, {140, &R::value140}, {144, &R::text144}};
  static inline const std::vector<uint32_t> order = {0, 144};
};

template <>
struct Layout<DataListRecord12> {
  using R = DataListRecord12;
  static constexpr uint32_t kBlock = 20;
  // list8 takes its count from offset 12, which is also the plain field count12. Reading therefore
  // fills count12 with the number of entries as well as building the list.
  static inline const std::vector<Field<R>> fields = {
      {0, Name<R>()}, {4, &R::text4}, {8, &R::list8, 12}, {12, &R::count12}, {16, &R::chain16}};
  static inline const std::vector<uint32_t> order = {0, 4, 8, 16};
};

template <>
struct Layout<DataListRecord13> {
  using R = DataListRecord13;
  static constexpr uint32_t kBlock = 164;
  // list132 and list136 are not stored: their words are written as 0 and their contents do not
  // survive a write and read. They stay in the table so that Free releases them. font48 spans 48
  // to 108.
  static inline const std::vector<Field<R>> fields = {{0, Name<R>()},
                                                      {4, &R::text4},
                                                      {8, &R::text8},
                                                      {12, &R::value12},
                                                      {16, &R::value16},
                                                      {20, &R::value20},
                                                      {24, &R::value24},
                                                      {28, &R::value28},
                                                      {32, &R::value32},
                                                      {36, &R::value36},
                                                      {40, &R::value40},
                                                      {44, &R::text44},
                                                      {48, &R::font48},
                                                      {108, &R::value108},
                                                      {112, &R::value112},
                                                      {116, &R::value116},
                                                      {120, &R::value120},
                                                      {124, &R::value124},
                                                      {128, &R::chain128},
                                                      {132, &R::list132, kNoCount, false},
                                                      {136, &R::list136, kNoCount, false},
                                                      {140, &R::value140},
                                                      {144, &R::value144},
                                                      {148, &R::value148},
                                                      {152, &R::value152},
                                                      {156, &R::value156},
                                                      {160, &R::value160}};
  static inline const std::vector<uint32_t> order = {0, 4, 8, 44, 128};
  // Runs for records being read as well as for new ones, since both go through Init, so a record
  // that was read back has two empty lists here. Either pointer can be null if memory runs out.
  static void Extra(R* r) {
    r->list132 = new (std::nothrow) CStringArray;
    r->list136 = new (std::nothrow) CStringArray;
  }
};

template <>
struct Layout<DataListRecord14> {
  using R = DataListRecord14;
  static constexpr uint32_t kBlock = 128;
  // font64 spans 64 to 124, which leaves one last 4-byte field before the block ends at 128.
  static inline const std::vector<Field<R>> fields = {
      {0, Name<R>()},    {4, &R::text4},    {8, &R::value8},    {12, &R::value12}, {16, &R::value16},
      {20, &R::value20}, {24, &R::value24}, {28, &R::value28},  {32, &R::value32}, {36, &R::value36},
      {40, &R::value40}, {44, &R::value44}, {48, &R::text48},   {52, &R::text52},  {56, &R::value56},
      {60, &R::value60}, {64, &R::font64},  {124, &R::value124}};
  static inline const std::vector<uint32_t> order = {0, 4, 48, 52};
};

// ---- Node factories ----

template <class Node>
DataListNode* ReadNode(const char* chainRecord, int length) {
  using R = typename Node::Record;
  // The 12 bytes are the chain record header. This test also keeps length - 12 from going
  // negative, which would become a huge unsigned limit below.
  if (!chainRecord || length < 12) return nullptr;
  const uint32_t payloadLength = Read32(chainRecord + 8);
  // The comparison is unsigned, so a length word with its top bit set is refused too. With 40
  // bytes of input the payload may take up to 28; bytes after it are ignored, as further chain
  // records may follow.
  if (payloadLength > uint32_t(length - 12)) return nullptr;
  Node* node = new (std::nothrow) Node;
  if (!node) return nullptr;
  // The code is taken from the input, not from Node, and is not compared with Node's own code;
  // picking the matching reader is up to the caller.
  node->typeCode = int32_t(Read32(chainRecord + 4));
  node->payload = Deserialize<R>(chainRecord + 12, payloadLength);
  // The payload is still null here, so the node's destructor has no record to release.
  if (!node->payload) {
    delete node;
    return nullptr;
  }
  return node;
}

template <class Node>
DataListNode* MakeNode(const char* name) {
  using R = typename Node::Record;
  Node* node = new (std::nothrow) Node;
  R* record = new (std::nothrow) R;
  // Either allocation may have failed, and deleting null does nothing. The record is not yet
  // attached to the node, so each is deleted once, and it owns nothing yet that would need Free.
  if (!node || !record) {
    delete node;
    delete record;
    return nullptr;
  }
  node->payload = Init<R>(record, name);
  return node;
}

}  // namespace datalist

// Free has to come before the delete, as it releases the strings, chains and lists the record
// points to. The neighbours are not relinked: a node still in a chain must be taken out first, or
// they keep pointing at it.
template <int Code, class R>
DataListNodeOf<Code, R>::~DataListNodeOf() {
  if (R* record = Payload()) {
    datalist::Free<R>(record);
    delete record;
  }
  payload = nullptr;
  prev = next = nullptr;
}

template <int Code, class R>
int DataListNodeOf<Code, R>::Serialize(char** out, int* outLength) {
  if (!payload || !out || !outLength) return 0;
  char* body = nullptr;
  int length = 0;
  // On failure Serialize has released its own buffer and left `body` null, so there is nothing to
  // free.
  if (!datalist::Serialize<R>(Payload(), &body, &length)) return 0;
  char* buffer = nullptr;
  int used = 0, free = 0;
  // Reserves room for the header. It is filled in after both appends, because an append may move
  // the buffer. A type 1 node named "ab" has an 11-byte body and gives 23 bytes with the header
  // words 0, 1 and 11.
  const char header[12] = {};
  if (!AppendToBuffer(header, 12, &buffer, &used, &free) || !AppendToBuffer(body, length, &buffer, &used, &free)) {
    std::free(body);
    std::free(buffer);
    return 0;
  }
  std::free(body);
  datalist::Write32(buffer, 0);
  datalist::Write32(buffer + 4, uint32_t(typeCode));
  datalist::Write32(buffer + 8, uint32_t(length));
  *out = buffer;
  *outLength = used;
  return 1;
}

// Instantiating a node class also instantiates the record operations it uses, so a kind's Layout
// must be specialised above this point. Codes 1 and 2 share one record kind and differ only in the
// code.
template class DataListNodeOf<1, DataListRecord1>;
template class DataListNodeOf<2, DataListRecord1>;
template class DataListNodeOf<3, SlideRecord>;
template class DataListNodeOf<4, DataListRecord4>;
template class DataListNodeOf<5, DataListRecord5>;
template class DataListNodeOf<6, DataListRecord6>;
template class DataListNodeOf<7, DataListRecord7>;
template class DataListNodeOf<8, DataListRecord8>;
template class DataListNodeOf<9, SlideItemRecord>;
template class DataListNodeOf<10, DataListRecord10>;
template class DataListNodeOf<11, DataListRecord11>;
template class DataListNodeOf<12, DataListRecord12>;
template class DataListNodeOf<13, DataListRecord13>;
template class DataListNodeOf<14, DataListRecord14>;

int RegisterDataListNodeTypes() {
  using namespace datalist;
  // Slots 1 to 14 are assigned below, so the loop matters for slot 0, which has no maker.
  for (DataListNodeMaker& m : g_dataListMakers) m = nullptr;
  // The index must equal the code in the node type, since look-ups go by index. A new code needs a
  // reader here, a maker below and a larger kDataListTypeCount.
  g_dataListReaders[1] = ReadNode<DataListNodeOf<1, DataListRecord1>>;
  g_dataListReaders[2] = ReadNode<DataListNodeOf<2, DataListRecord1>>;
  g_dataListReaders[3] = ReadNode<DataListNodeOf<3, SlideRecord>>;
  g_dataListReaders[4] = ReadNode<DataListNodeOf<4, DataListRecord4>>;
  g_dataListReaders[5] = ReadNode<DataListNodeOf<5, DataListRecord5>>;
  g_dataListReaders[6] = ReadNode<DataListNodeOf<6, DataListRecord6>>;
  g_dataListReaders[7] = ReadNode<DataListNodeOf<7, DataListRecord7>>;
  g_dataListReaders[8] = ReadNode<DataListNodeOf<8, DataListRecord8>>;
  g_dataListReaders[9] = ReadNode<SlideItemNode>;
  g_dataListReaders[10] = ReadNode<DataListNodeOf<10, DataListRecord10>>;
  g_dataListReaders[11] = ReadNode<DataListNodeOf<11, DataListRecord11>>;
  g_dataListReaders[12] = ReadNode<DataListNodeOf<12, DataListRecord12>>;
  g_dataListReaders[13] = ReadNode<DataListNodeOf<13, DataListRecord13>>;
  g_dataListReaders[14] = ReadNode<DataListNodeOf<14, DataListRecord14>>;
  g_dataListMakers[1] = MakeNode<DataListNodeOf<1, DataListRecord1>>;
  g_dataListMakers[2] = MakeNode<DataListNodeOf<2, DataListRecord1>>;
  g_dataListMakers[3] = MakeNode<DataListNodeOf<3, SlideRecord>>;
  g_dataListMakers[4] = MakeNode<DataListNodeOf<4, DataListRecord4>>;
  g_dataListMakers[5] = MakeNode<DataListNodeOf<5, DataListRecord5>>;
  g_dataListMakers[6] = MakeNode<DataListNodeOf<6, DataListRecord6>>;
  g_dataListMakers[7] = MakeNode<DataListNodeOf<7, DataListRecord7>>;
  g_dataListMakers[8] = MakeNode<DataListNodeOf<8, DataListRecord8>>;
  g_dataListMakers[9] = MakeNode<SlideItemNode>;
  g_dataListMakers[10] = MakeNode<DataListNodeOf<10, DataListRecord10>>;
  g_dataListMakers[11] = MakeNode<DataListNodeOf<11, DataListRecord11>>;
  g_dataListMakers[12] = MakeNode<DataListNodeOf<12, DataListRecord12>>;
  g_dataListMakers[13] = MakeNode<DataListNodeOf<13, DataListRecord13>>;
  g_dataListMakers[14] = MakeNode<DataListNodeOf<14, DataListRecord14>>;
  return 1;
}

// ---- The family of every kind ----

template <class R>
R* InitDataListRecord(R* record, const char* name) {
  // Init constructs a new R over the memory it is given. Anything the record already owned is lost
  // rather than released, so a record in use has to be freed first.
  return datalist::Init<R>(record, name);
}
template <class R>
void FreeDataListRecord(R* record) {
  datalist::Free<R>(record);
}
template <class R>
int SerializeDataListRecord(const R* record, char** out, int* outLength) {
  // `out` and `outLength` are set only on success.
  return datalist::Serialize<R>(record, out, outLength);
}
template <class R>
R* DeserializeDataListRecord(const char* data, unsigned length) {
  return datalist::Deserialize<R>(data, length);
}
template <class R>
int CopyDataListRecord(const R* source, R* target) {
  // The target must already be initialised, because its old strings, chains and lists are released
  // as they are replaced. A result of 0 can come midway, leaving some fields copied; the target
  // still has to be freed.
  return datalist::Copy<R>(source, target);
}

#define DATALIST_FAMILY(R)                                         \
  template R* InitDataListRecord<R>(R*, const char*);              \
  template void FreeDataListRecord<R>(R*);                         \
  template int SerializeDataListRecord<R>(const R*, char**, int*); \
  template R* DeserializeDataListRecord<R>(const char*, unsigned);
// Kept apart from the family because not every kind is given a copy: SlideRecord and kinds 12, 13
// and 14 are not in the list below.
#define DATALIST_COPY(R) template int CopyDataListRecord<R>(const R*, R*);

// One line per record type, not per type code: DataListRecord1 serves codes 1 and 2 but may be
// explicitly instantiated only once.
DATALIST_FAMILY(DataListRecord1)
DATALIST_FAMILY(SlideRecord)
DATALIST_FAMILY(DataListRecord4)
DATALIST_FAMILY(DataListRecord5)
DATALIST_FAMILY(DataListRecord6)
DATALIST_FAMILY(DataListRecord7)
DATALIST_FAMILY(DataListRecord8)
DATALIST_FAMILY(SlideItemRecord)
DATALIST_FAMILY(DataListRecord10)
DATALIST_FAMILY(DataListRecord11)
DATALIST_FAMILY(DataListRecord12)
DATALIST_FAMILY(DataListRecord13)
DATALIST_FAMILY(DataListRecord14)
DATALIST_COPY(DataListRecord1)
DATALIST_COPY(DataListRecord4)
DATALIST_COPY(DataListRecord5)
DATALIST_COPY(DataListRecord6)
DATALIST_COPY(DataListRecord7)
DATALIST_COPY(DataListRecord8)
DATALIST_COPY(SlideItemRecord)
DATALIST_COPY(DataListRecord10)
DATALIST_COPY(DataListRecord11)

int CopySlideItemRecord(const SlideItemRecord* source, SlideItemRecord* target) {
  // The target's previous object48 is deleted and the field left null, whatever the source holds.
  return datalist::Copy<SlideItemRecord>(source, target);
}
