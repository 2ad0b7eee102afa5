/*
 * Converts effect lists and their entries between memory and fixed-size stored records. The
 * encoders write only the size of a parameter block or the number of entries; the decoders return
 * that number and leave the vector empty, so the caller must move the data that follows.
 */
#include "ReUse/HulTimeline/EffectList.h"

#include <atomic>
#include <cstring>

using namespace layout;

uint32_t NewEffectEntrySerial() {
  static std::atomic<uint32_t> next{1};
  uint32_t serial = next.fetch_add(1);
  // When the counter wraps past 4294967295 it yields 0 once, and the second fetch then gives 1.
  if (serial == 0) serial = next.fetch_add(1);  // 0 names no entry
  return serial;
}

void EffectEntry::SetName(const char* text) { SetFixedText(name, sizeof name, text, sizeof name - 1); }

void EncodeEffectEntry(const EffectEntry& e, uint8_t* b) {
  namespace L = EffectEntryLayout;
  // The fields below fill 124 of the 128 bytes; clearing first keeps stale buffer contents out of
  // the other four.
  std::memset(b, 0, L::kSize);
  PutI64(b, L::start, e.start);
  PutBytes(b, L::bytes8, e.bytes8, sizeof e.bytes8);
  PutI64(b, L::duration, e.duration);
  PutBytes(b, L::bytes24, e.bytes24, sizeof e.bytes24);
  PutI64(b, L::leadIn, e.leadIn);
  PutI64(b, L::leadOut, e.leadOut);
  PutBytes(b, L::bytes48, e.bytes48, sizeof e.bytes48);
  for (int i = 0; i < 4; ++i) PutI32(b, L::area + 4 * i, e.area[i]);
  PutI32(b, L::effectId, e.effectId);
  PutText(b, L::name, e.name, L::kNameSize);
  PutI32(b, L::paramSize, e.paramSize());
  PutBytes(b, L::bytes124, e.bytes124, sizeof e.bytes124);
}

// Resetting the entry drops its old block and display name and draws a fresh serial. The returned
// size is passed on as stored, unchecked.
int32_t DecodeEffectEntry(const uint8_t* b, EffectEntry* e) {
  namespace L = EffectEntryLayout;
  *e = EffectEntry();
  e->start = GetI64(b, L::start);
  GetBytes(b, L::bytes8, e->bytes8, sizeof e->bytes8);
  e->duration = GetI64(b, L::duration);
  GetBytes(b, L::bytes24, e->bytes24, sizeof e->bytes24);
  e->leadIn = GetI64(b, L::leadIn);
  e->leadOut = GetI64(b, L::leadOut);
  GetBytes(b, L::bytes48, e->bytes48, sizeof e->bytes48);
  for (int i = 0; i < 4; ++i) e->area[i] = GetI32(b, L::area + 4 * i);
  e->effectId = GetI32(b, L::effectId);
  GetText(b, L::name, e->name, L::kNameSize);
  GetBytes(b, L::bytes124, e->bytes124, sizeof e->bytes124);
  return GetI32(b, L::paramSize);
}

void EffectList::SetId(const char* text) { SetFixedText(id, sizeof id, text, sizeof id - 1); }

void EncodeEffectList(const EffectList& l, uint8_t* b) {
  namespace L = EffectListLayout;
  std::memset(b, 0, L::kSize);
  PutText(b, L::id, l.id, L::kIdSize);
  PutI32(b, L::count, l.count());
}

// count() stays 0 until the caller has added the entries.
int32_t DecodeEffectList(const uint8_t* b, EffectList* l) {
  namespace L = EffectListLayout;
  *l = EffectList();
  GetText(b, L::id, l->id, L::kIdSize);
  return GetI32(b, L::count);
}
