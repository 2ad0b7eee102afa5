// The slide record list: plain heap records that chain into typed, doubly linked node lists and
// are written to, and read back from, one flat block of bytes.
//
// Flat form (all integers 32-bit little-endian; offsets count from the start of the unit that
// holds them, 0 meaning absent):
// - a chain is one chain record per node, back to back, the first at offset 0:
//     0  offset of the next chain record from the start of the chain (0 in the last)
//     4  type code (1..14)
//     8  payload length L
//     12 the payload (L bytes)
// - a payload is the record's fixed block (its fields in order; strings, chains and lists as
//   offsets from the payload start) followed by its variable parts in the kind's order.
//
// Records are allocated with new and released with delete after their kind's free operation.
// Buffers handed out by the writers are allocated with malloc; the caller releases them with free.
// The readers check every offset, length, count and string against the input they are given and
// return null for anything that does not fit; chains nest at most kMaxChainDepth deep.
#pragma once

#include <cstdint>

#include "platform/base/WinTypes.h"

class DataListNode;

// The common base of every record kind: an owned name, allocated to its exact length plus one.
struct NamedRecord {
  char* name = nullptr;
};

// One picture (its path is the name) with how it is placed, the transition into it, how long it
// is held, and an optional chain of item nodes (type code 9).
struct SlideRecord : NamedRecord {
  int32_t fitMode = 1;
  int32_t transitionCode = 0;
  int32_t transitionLength = 1;
  int32_t holdLength = 3;
  DataListNode* items = nullptr;
};

// A node of a chain. One derived class exists for each type code 1..14; the node owns its payload.
class DataListNode {
 public:
  DataListNode() = default;
  virtual ~DataListNode() = default;
  DataListNode(const DataListNode&) = delete;
  DataListNode& operator=(const DataListNode&) = delete;

  // Writes the node as one chain record (next offset 0) into a new buffer; 0 without a payload.
  virtual int Serialize(char** out, int* outLength) = 0;

  DataListNode* prev = nullptr;
  DataListNode* next = nullptr;
  void* payload = nullptr;
  int32_t typeCode = 0;
};

constexpr int kDataListTypeCount = 15;  // table entries; 0 is never filled
constexpr int kMaxChainDepth = 32;

// ---- Slide records ----
SlideRecord* InitSlideRecord(SlideRecord* slide, const char* path);
void FreeSlideRecord(SlideRecord* slide);
int CopySlideRecord(const SlideRecord* source, SlideRecord* target);
int SerializeSlideRecord(const SlideRecord* slide, char** out, int* outLength);
SlideRecord* DeserializeSlideRecord(const char* data, unsigned length);

// ---- Chains ----
int InsertDataListNode(DataListNode** head, DataListNode* after, DataListNode* node);
int RemoveDataListNode(DataListNode** head, DataListNode* node);
int MoveDataListNode(DataListNode** head, DataListNode* after, DataListNode* node);
void FreeDataListNodes(DataListNode* first);
int SerializeDataListNodes(DataListNode* first, char** out, int* outLength);
DataListNode* DeserializeDataListNodes(const char* data, int length);
// The factory look-ups: null for a type code of 15 or more (unsigned) or without a table entry.
DataListNode* CreateDataListNode(const char* chainRecord, int length, unsigned typeCode);
DataListNode* CreateDefaultDataListNode(const char* name, unsigned typeCode);

// ---- The growable output buffer ----
int AppendToBuffer(const void* data, int length, char** buffer, int* used, int* free);

// ---- Factory tables (filled by RegisterDataListNodeTypes) ----
using DataListNodeReader = DataListNode* (*)(const char* chainRecord, int length);
using DataListNodeMaker = DataListNode* (*)(const char* name);
extern DataListNodeReader g_dataListReaders[kDataListTypeCount];
extern DataListNodeMaker g_dataListMakers[kDataListTypeCount];
