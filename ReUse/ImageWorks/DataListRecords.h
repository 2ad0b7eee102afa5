// The record kinds that a node of the slide record list carries, one per type code, with their
// defaults and fixed blocks, and the node classes and factories of the fourteen type codes.
//
//   type  kind               block  copy
//   1, 2  DataListRecord1      8    yes
//   3     SlideRecord         24    yes (CopySlideRecord)
//   4     DataListRecord4    100    yes
//   5-7   DataListRecord5/6/7 16    yes
//   8     DataListRecord8      8    yes
//   9     SlideItemRecord     52    yes (CopySlideItemRecord)
//   10    DataListRecord10   172    yes
//   11    DataListRecord11   148    yes
//   12-14 DataListRecord12/13/14 20, 164, 128   none
//
// Fields carry no meaning beyond their layout, so they are named by their offset in the fixed
// block. Decisions where the layout leaves room:
// - the GDI object of a SlideItemRecord is never written (its field stores 0) nor read back, and a
//   copy does not share it: the target's own object is deleted and the target has none;
// - a copy of a DataListRecord10 releases the target's chain and value lists and gives it its own
//   copies of the source's (the chain copied through its flat form, so its node types must be
//   registered);
// - the two string lists of a DataListRecord13 are written as 0 and read back empty;
// - count fields are written as the number of elements of their list when the list is there.
#pragma once

#include <cstdint>

#include "ReUse/ImageWorks/DataList.h"
#include "platform/base/Collections.h"
#include "platform/gdi/WinGdi.h"

// The default font of the records: the given height and the face "宋体", everything else 0.
LOGFONTA DataListDefaultFont(LONG height);

struct DataListRecord1 : NamedRecord {
  int32_t value4 = 0;
};

struct DataListRecord4 : NamedRecord {
  int32_t value4 = 0, value8 = 0, value12 = 1, value16 = 3, value20 = 0, value24 = 0;
  BYTE block28[60] = {};
  COLORREF color88 = 0xFFFFFF;
  char* text92 = nullptr;
  int32_t value96 = 0;
};

// Types 5, 6 and 7: three kinds of one layout.
template <int Kind>
struct DataListRecord567 : NamedRecord {
  int32_t value4 = 1, value8 = 1, value12 = 25;
};
using DataListRecord5 = DataListRecord567<5>;
using DataListRecord6 = DataListRecord567<6>;
using DataListRecord7 = DataListRecord567<7>;

struct DataListRecord8 : NamedRecord {
  int32_t value4 = 10;
};

struct SlideItemRecord : NamedRecord {
  char* text4 = nullptr;  // a copy of the name at construction
  int32_t value8 = 0, value12 = 0, value16 = 96, value20 = 96, value24 = 0;
  char* text28 = nullptr;
  int32_t value32 = 0, value36 = 5, value40 = 5;
  COLORREF color44 = 0xFFFFFF;
  HGDIOBJ object48 = nullptr;  // owned
};

struct DataListRecord10 : NamedRecord {
  int32_t value4 = 0;
  char* text8 = nullptr;
  int32_t value12 = 2, value16 = 1, value20 = 1;
  LOGFONTA font24 = DataListDefaultFont(18);
  int32_t value84 = 1, value88 = 3, value92 = 0;
  char* text96 = nullptr;
  int32_t value100 = 0, value104 = 1, value108 = 3, value112 = 1, value116 = 1, value120 = 1, value124 = 1;
  int32_t countA128 = 15, countB132 = 5;
  int32_t value136 = 3, value140 = 0, value144 = 0, value148 = 2;
  DataListNode* chain152 = nullptr;
  CUIntArray* listB156 = nullptr;
  CUIntArray* listA160 = nullptr;
  int32_t value164 = 1, value168 = 0;
};

struct DataListRecord11 : NamedRecord {
  int32_t value4 = 2, value8 = -1, value12 = -1, value16 = -1, value20 = -1, value24 = 21, value28 = 88;
  int32_t value32 = -1, value36 = -1, value40 = 5, value44 = 0, value48 = 1;
  LOGFONTA font52 = DataListDefaultFont(12);
  int32_t value112 = 0, value116 = 0;
  int32_t value120 = -1, value124 = -1, value128 = -1, value132 = -1, value136 = -1, value140 = -1;
  char* text144 = nullptr;
};

struct DataListRecord12 : NamedRecord {
  char* text4 = nullptr;
  CStringArray* list8 = nullptr;
  int32_t count12 = 0;
  DataListNode* chain16 = nullptr;
};

struct DataListRecord13 : NamedRecord {
  char* text4 = nullptr;
  char* text8 = nullptr;
  int32_t value12 = 0, value16 = 3, value20 = 3, value24 = 20, value28 = 1, value32 = 1, value36 = 0, value40 = 0;
  char* text44 = nullptr;
  LOGFONTA font48 = DataListDefaultFont(12);
  int32_t value108 = 1, value112 = 0, value116 = 2, value120 = 1, value124 = 2;
  DataListNode* chain128 = nullptr;
  CStringArray* list132 = nullptr;  // created empty, never stored
  CStringArray* list136 = nullptr;  // created empty, never stored
  int32_t value140 = 0, value144 = 0, value148 = 1, value152 = 0, value156 = 1, value160 = 3;
};

struct DataListRecord14 : NamedRecord {
  char* text4 = nullptr;
  int32_t value8 = 60, value12 = 1, value16 = 0, value20 = 1, value24 = 1, value28 = 0, value32 = 2, value36 = 2;
  int32_t value40 = 0, value44 = 0;
  char* text48 = nullptr;
  char* text52 = nullptr;
  int32_t value56 = 0, value60 = 1;
  LOGFONTA font64 = DataListDefaultFont(8);
  int32_t value124 = 0;
};

// The family of operations of every kind R above (and of SlideRecord):
// - construct in place with the name (copied) and the defaults;
// - free: every owned string, object, chain and list, the name last; the memory stays;
// - serialize into a new buffer; deserialize into a new record (null when the input is not one);
// - copy, for the kinds that have one.
template <class R>
R* InitDataListRecord(R* record, const char* name);
template <class R>
void FreeDataListRecord(R* record);
template <class R>
int SerializeDataListRecord(const R* record, char** out, int* outLength);
template <class R>
R* DeserializeDataListRecord(const char* data, unsigned length);
template <class R>
int CopyDataListRecord(const R* source, R* target);

int CopySlideItemRecord(const SlideItemRecord* source, SlideItemRecord* target);

// The node class of type code Code, carrying a record of kind R.
template <int Code, class R>
class DataListNodeOf : public DataListNode {
 public:
  using Record = R;
  DataListNodeOf() { typeCode = Code; }
  ~DataListNodeOf() override;
  int Serialize(char** out, int* outLength) override;
  R* Payload() const { return static_cast<R*>(payload); }
};

// Type code 9 has one more field, 0 at creation and not used otherwise.
class SlideItemNode : public DataListNodeOf<9, SlideItemRecord> {
 public:
  int32_t extra = 0;
};

// Empties the by-name table and fills entries 1 to 14 of both factory tables; returns 1.
int RegisterDataListNodeTypes();
