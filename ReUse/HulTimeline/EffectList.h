// The special-effect lists of the tracks: an EffectList (48 bytes) per track that has effects,
// found through the GUID text the track stores, with its EffectEntry records (128 bytes each) in
// start order. Every entry owns its parameter block, whose layout belongs to its effect routine.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ReUse/HulTimeline/RecordLayouts.h"

// A number no other entry of this run has; EffectEntry gives each new entry one.
uint32_t NewEffectEntrySerial();

struct EffectEntry {
  int64_t start = 0;       // ms on the timeline
  uint8_t bytes8[8] = {};  // the special-effect panels' own values
  int64_t duration = 0;    // ms
  uint8_t bytes24[8] = {};
  int64_t leadIn = 0;   // ms the entry counts as active before its start
  int64_t leadOut = 0;  // ms the entry counts as active after its end
  uint8_t bytes48[8] = {};
  int32_t area[4] = {};  // left, top, right, bottom in percent; all 0 = the whole frame
  int32_t effectId = 0;  // index in the table of effect routines
  char name[EffectEntryLayout::kNameSize] = {};
  std::vector<uint8_t> params;  // the parameter block
  std::string displayName;      // the name the special-effect page shows; empty when none, never stored
  uint8_t bytes124[4] = {};
  // Tells the entry apart while the program runs, wherever its list moves it: windows that show an
  // entry find it again by this number instead of keeping its address. Copies keep it; never stored.
  uint32_t serial = NewEffectEntrySerial();

  int32_t paramSize() const { return static_cast<int32_t>(params.size()); }
  void SetName(const char* text);  // at most 39 characters
};
// Writes the 128 bytes of the entry with the size of its block; the block follows apart.
void EncodeEffectEntry(const EffectEntry& e, uint8_t* b);
// Reads a stored entry; returns its stored block size (the block follows apart).
int32_t DecodeEffectEntry(const uint8_t* b, EffectEntry* e);

struct EffectList {
  char id[EffectListLayout::kIdSize] = {};  // GUID text, zero-terminated
  std::vector<EffectEntry> entries;         // in start order

  int32_t count() const { return static_cast<int32_t>(entries.size()); }
  // A list is stored only with an id (its first four bytes not all zero) and entries.
  bool HasId() const { return id[0] || id[1] || id[2] || id[3]; }
  void SetId(const char* text);
};
// Writes the 48 bytes of the list with its entry count; the entries follow apart.
void EncodeEffectList(const EffectList& l, uint8_t* b);
// Reads a stored list; returns its stored entry count.
int32_t DecodeEffectList(const uint8_t* b, EffectList* l);
