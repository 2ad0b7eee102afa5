// The slide record list: slide records, chains, the output buffer and the factory look-ups.
#include "ReUse/ImageWorks/DataList.h"

#include <climits>
#include <cstdlib>
#include <cstring>

#include "ReUse/ImageWorks/DataListLayout.h"

// Both tables are indexed by type code and start out null; until a slot is filled, the look-ups at
// the end return null for its code.
DataListNodeReader g_dataListReaders[kDataListTypeCount] = {};
DataListNodeMaker g_dataListMakers[kDataListTypeCount] = {};

namespace datalist {

// The copy comes from new[] and belongs to the caller. Null means either a null source or a failed
// allocation, so a caller that must tell them apart tests the source first, as CopySlideRecord
// does.
char* CopyString(const char* s) {
  if (!s) return nullptr;
  const size_t n = std::strlen(s);
  char* copy = new (std::nothrow) char[n + 1];
  if (copy) std::memcpy(copy, s, n + 1);
  return copy;
}

// The terminator must lie within the data: with length 10 and offset 8, byte 8 or 9 has to be
// zero, otherwise the result is null. This keeps CopyString from running past the end.
char* StringAt(const char* data, size_t length, uint32_t offset) {
  if (!data || offset >= length) return nullptr;
  const void* end = std::memchr(data + offset, 0, length - offset);
  if (!end) return nullptr;
  return CopyString(data + offset);
}

// Writes 60 bytes: five 32-bit values (0-19), eight single bytes (20-27) and the 32-byte face
// name. ReadFont relies on the same offsets and order.
void WriteFont(char* p, const LOGFONTA& f) {
  const LONG values[5] = {f.lfHeight, f.lfWidth, f.lfEscapement, f.lfOrientation, f.lfWeight};
  for (int i = 0; i < 5; ++i) Write32(p + 4 * i, uint32_t(values[i]));
  const BYTE bytes[8] = {f.lfItalic,       f.lfUnderline,     f.lfStrikeOut, f.lfCharSet,
                         f.lfOutPrecision, f.lfClipPrecision, f.lfQuality,   f.lfPitchAndFamily};
  std::memcpy(p + 20, bytes, 8);
  std::memcpy(p + 28, f.lfFaceName, LF_FACESIZE);
}

LOGFONTA ReadFont(const char* p) {
  LOGFONTA f{};
  f.lfHeight = LONG(Read32(p));
  f.lfWidth = LONG(Read32(p + 4));
  f.lfEscapement = LONG(Read32(p + 8));
  f.lfOrientation = LONG(Read32(p + 12));
  f.lfWeight = LONG(Read32(p + 16));
  BYTE bytes[8];
  std::memcpy(bytes, p + 20, 8);
  f.lfItalic = bytes[0];
  f.lfUnderline = bytes[1];
  f.lfStrikeOut = bytes[2];
  f.lfCharSet = bytes[3];
  f.lfOutPrecision = bytes[4];
  f.lfClipPrecision = bytes[5];
  f.lfQuality = bytes[6];
  f.lfPitchAndFamily = bytes[7];
  std::memcpy(f.lfFaceName, p + 28, LF_FACESIZE);
  // A stored face name may fill all 32 bytes without a terminator, so the last one is forced to
  // zero.
  f.lfFaceName[LF_FACESIZE - 1] = '\0';
  return f;
}

// The pointer is taken by reference and cleared, so a second call just deletes null.
void FreeOwnedList(CUIntArray*& list) {
  delete list;
  list = nullptr;
}

void FreeOwnedList(CStringArray*& list) {
  delete list;
  list = nullptr;
}

// Copies by writing the chain to bytes and reading it back, so the copy has only what the nodes
// serialize, and the reader's limits, such as the depth limit, apply here too.
bool CopyChain(DataListNode* source, DataListNode** copy) {
  *copy = nullptr;
  // An empty chain is a successful copy with a null result; callers must go by the return value,
  // not by the pointer.
  if (!source) return true;
  char* flat = nullptr;
  int length = 0;
  if (!SerializeDataListNodes(source, &flat, &length)) return false;
  *copy = DeserializeDataListNodes(flat, length);
  std::free(flat);
  return *copy != nullptr;
}

// Returned by reference so that the chain reader can raise and lower it; each thread has its own
// count.
int& ReadDepth() {
  thread_local int depth = 0;
  return depth;
}

}  // namespace datalist

// ---- Buffer ----

int AppendToBuffer(const void* data, int length, char** buffer, int* used, int* free) {
  // Appending nothing succeeds before any other check, and may leave the buffer null.
  if (!data || length == 0) return 1;
  if (length < 0 || !buffer || !used || !free || *used < 0) return 0;
  if (!*buffer) {
    *buffer = static_cast<char*>(std::malloc(1024));
    if (!*buffer) return 0;
    *free = 1024;
  }
  // Growth leaves 1024 spare bytes after the append: with 1000 used, 24 free and 100 to add, the
  // new block has 2124 bytes, and afterwards 1100 are used and 1024 free.
  if (length > *free) {
    // The sum is formed in 64 bits, as it could overflow an int before the comparison.
    if (int64_t(*used) + length + 1024 > INT_MAX) return 0;
    char* grown = static_cast<char*>(std::malloc(size_t(*used) + size_t(length) + 1024));
    // The old block is released and the pointer cleared, so a caller that frees its buffer after a
    // failure only frees null.
    if (!grown) {
      std::free(*buffer);
      *buffer = nullptr;
      *used = *free = 0;
      return 0;
    }
    std::memcpy(grown, *buffer, size_t(*used));
    std::free(*buffer);
    *buffer = grown;
    *free = length + 1024;
  }
  std::memcpy(*buffer + *used, data, size_t(length));
  *used += length;
  *free -= length;
  return 1;
}

// ---- Slide records ----

SlideRecord* InitSlideRecord(SlideRecord* slide, const char* path) { return datalist::Init(slide, path); }

void FreeSlideRecord(SlideRecord* slide) { datalist::Free(slide); }

int SerializeSlideRecord(const SlideRecord* slide, char** out, int* outLength) {
  return datalist::Serialize(slide, out, outLength);
}

SlideRecord* DeserializeSlideRecord(const char* data, unsigned length) {
  return datalist::Deserialize<SlideRecord>(data, length);
}

// A deep copy that gives up the target's old content first, so the target must already be a valid
// record. Copying a record onto itself is refused, since freeing the target would destroy the
// source.
int CopySlideRecord(const SlideRecord* source, SlideRecord* target) {
  if (!source || !target || source == target) return 0;
  FreeSlideRecord(target);
  target->fitMode = source->fitMode;
  target->transitionCode = source->transitionCode;
  target->transitionLength = source->transitionLength;
  target->holdLength = source->holdLength;
  if (source->name && !(target->name = datalist::CopyString(source->name))) return 0;
  DataListNode* tail = nullptr;
  for (const DataListNode* node = source->items; node; node = node->next) {
    // Items carry slide item records; anything else cannot be copied as one.
    const auto* item = static_cast<const SlideItemRecord*>(node->payload);
    DataListNode* made = node->typeCode == 9 && item ? CreateDefaultDataListNode(item->name, 9) : nullptr;
    // A node of another type or without a payload makes the whole copy fail. The new node is not
    // linked yet at this point and so has to be deleted separately.
    if (!made || !CopySlideItemRecord(item, static_cast<SlideItemRecord*>(made->payload))) {
      delete made;
      FreeSlideRecord(target);
      return 0;
    }
    made->prev = made->next = nullptr;
    static_cast<SlideItemNode*>(made)->extra = 0;
    // InsertDataListNode refuses an empty chain, so the first node becomes the head directly.
    if (tail) {
      InsertDataListNode(&target->items, tail, made);
    } else {
      target->items = made;
    }
    tail = made;
  }
  return 1;
}

// ---- Chains ----

namespace {

// Links an unlinked node behind `after`, or in front of the head when after is null.
void Link(DataListNode** head, DataListNode* after, DataListNode* node) {
  if (!after) {
    node->prev = nullptr;
    node->next = *head;
    if (*head) (*head)->prev = node;
    *head = node;
    return;
  }
  // The node takes over after->next before that link is overwritten; otherwise the rest of the
  // chain would be lost.
  node->prev = after;
  node->next = after->next;
  if (after->next) after->next->prev = node;
  after->next = node;
}

// Takes a node out of its chain, keeping the chain's links.
bool Unlink(DataListNode** head, DataListNode* node) {
  if (node == *head) {
    *head = node->next;
    if (*head) (*head)->prev = nullptr;
  } else {
    // A node that has no predecessor and is not the head cannot be in this chain.
    if (!node->prev) return false;
    node->prev->next = node->next;
    if (node->next) node->next->prev = node->prev;
  }
  node->prev = node->next = nullptr;
  return true;
}

}  // namespace

// The node must be unlinked, because its old links are overwritten. An empty chain is refused: the
// caller sets the first node as head itself.
int InsertDataListNode(DataListNode** head, DataListNode* after, DataListNode* node) {
  if (!head || !*head || !node || after == node || node == *head) return 0;
  Link(head, after, node);
  return 1;
}

// On success the node is deleted and the caller's pointer to it is no longer valid; on 0 it still
// exists.
int RemoveDataListNode(DataListNode** head, DataListNode* node) {
  if (!head || !*head || !node || !Unlink(head, node)) return 0;
  delete node;
  return 1;
}

// A node already in the requested place gives 0, including the head with a null `after`, as its
// prev is null too. In a, b, c, moving c behind a gives a, c, b. The prev test must come before
// Unlink, which clears the links.
int MoveDataListNode(DataListNode** head, DataListNode* after, DataListNode* node) {
  if (!head || !*head || !node || after == node || after == node->prev || !Unlink(head, node)) return 0;
  Link(head, after, node);
  return 1;
}

void FreeDataListNodes(DataListNode* first) {
  while (first) {
    DataListNode* next = first->next;
    delete first;
    first = next;
  }
}

// Each record begins with the offset of the next one, counted from the start of the chain. An
// empty chain succeeds with a null buffer and length 0. The buffer comes from malloc, so the
// caller releases it with std::free.
int SerializeDataListNodes(DataListNode* first, char** out, int* outLength) {
  if (!out || !outLength) return 0;
  char* buffer = nullptr;
  int used = 0, free = 0, header = 0;
  for (DataListNode* node = first; node; node = node->next) {
    char* record = nullptr;
    int length = 0;
    if (!node->Serialize(&record, &length)) {
      std::free(buffer);
      return 0;
    }
    // The link is filled in once the next record's place is known: if the first record has 40
    // bytes, 40 is written at offset 0 when the second one begins. The place is kept as an offset
    // because appending may move the buffer.
    if (buffer) datalist::Write32(buffer + header, uint32_t(used));
    header = used;
    const int ok = AppendToBuffer(record, length, &buffer, &used, &free);
    std::free(record);
    if (!ok) {
      std::free(buffer);
      return 0;
    }
  }
  *out = buffer;
  *outLength = used;
  return 1;
}

DataListNode* DeserializeDataListNodes(const char* data, int length) {
  if (!data || length < 12) return nullptr;
  int& depth = datalist::ReadDepth();
  // A record's reader may itself read a chain, so nesting in the data becomes recursion here; the
  // limit bounds the stack use.
  if (depth >= kMaxChainDepth) return nullptr;
  ++depth;
  DataListNode* head = nullptr;
  DataListNode* tail = nullptr;
  uint32_t offset = 0;
  for (;;) {
    if (int64_t(offset) + 12 > length) break;
    const char* record = data + offset;
    // The reader gets all bytes from this record to the end of the data, not just the record's
    // own, since the chain stores no record length here.
    DataListNode* node = CreateDataListNode(record, int(length - int(offset)), datalist::Read32(record + 4));
    if (!node) break;
    if (tail) {
      InsertDataListNode(&head, tail, node);
    } else {
      head = node;
    }
    tail = node;
    const uint32_t next = datalist::Read32(record);
    if (next == 0) {
      --depth;
      return head;
    }
    // Offsets that must strictly increase guarantee that the loop ends; a link back to the same or
    // an earlier record fails the whole chain.
    if (next <= offset) break;  // records only move forward
    offset = next;
  }
  // Every break leads here: the depth is lowered as on success, and the nodes read so far are
  // freed, so a caller gets the whole chain or null.
  --depth;
  FreeDataListNodes(head);
  return nullptr;
}

// An unknown code gives null, which makes DeserializeDataListNodes reject the entire chain instead
// of skipping the record.
DataListNode* CreateDataListNode(const char* chainRecord, int length, unsigned typeCode) {
  if (typeCode >= unsigned(kDataListTypeCount) || !g_dataListReaders[typeCode]) return nullptr;
  return g_dataListReaders[typeCode](chainRecord, length);
}

// The code is unsigned, so a negative value passed in becomes a large one and fails the range
// test.
DataListNode* CreateDefaultDataListNode(const char* name, unsigned typeCode) {
  if (typeCode >= unsigned(kDataListTypeCount) || !g_dataListMakers[typeCode]) return nullptr;
  return g_dataListMakers[typeCode](name);
}
