// The special-effect lists: entries in start order per track, the link between tracks and lists,
// and the effect-list file (per list its record, then per entry its record and parameter block).
#include <cstring>

#include "ReUse/Guid.h"
#include "ReUse/HulTimeline/ModelFile.h"
#include "ReUse/HulTimeline/QorProjManager.h"

using modelfile::ByteReader;
using modelfile::ByteWriter;

namespace {

// A list count outside this range is taken as 0, so a damaged count allocates nothing.
constexpr int32_t kMaxEffectEntries = 10000;

}  // namespace

// Yields a valid index into effectLists: a current index in range is kept, otherwise a new list
// with a fresh id is appended and made current, even when there is no current track to link it to.
int CQorProjManager::EnsureCurrentEffectList() {
  if (currentEffectList >= 0 && currentEffectList < effectLists.GetSize()) return currentEffectList;
  EffectList list;
  list.SetId(CString(CGuid::NewGuidText()));
  currentEffectList = static_cast<int>(effectLists.Add(list));
  // The track gets both the index and the id. The id is the lasting link: FindEffectListOfTrack
  // compares ids, and RefreshTrackEffectLinks works the index out again from them when lists move.
  if (TrackRecord* track = GetCurrentTrack()) {
    track->effectListIndex = currentEffectList;
    track->SetEffectListId(list.id);
  }
  return currentEffectList;
}

int CQorProjManager::AddEffect(int effectId, const char* name) {
  EnsureCurrentEffectList();
  EffectEntry entry;
  entry.start = position;
  entry.duration = 5000;
  entry.effectId = effectId;
  entry.SetName(name);
  entry.params = services_->CreateDefaultEffectParams(effectId);
  return InsertEffectEntry(&entry, position, &effectLists[currentEffectList]);
}

// Inserts a copy behind the entries that start at or before `start`, so equal starts keep their
// order of insertion: with starts 0, 2000, 2000, 5000, a new 2000 goes to index 3. Only the
// argument is compared, so it must equal entry->start or the list loses its order. Returns the
// index, or -1 for a null argument.
int CQorProjManager::InsertEffectEntry(const EffectEntry* entry, int64_t start, EffectList* list) {
  if (!entry || !list) return -1;
  size_t index = 0;
  while (index < list->entries.size() && list->entries[index].start <= start) ++index;
  list->entries.insert(list->entries.begin() + static_cast<ptrdiff_t>(index), *entry);
  return static_cast<int>(index);
}

// Later entries move down by one, so indices and pointers held to them no longer fit. Returns 0
// when nothing was deleted.
int CQorProjManager::DeleteEffectEntry(int index, EffectList* list) {
  if (!list || index < 0 || index >= list->count()) return 0;
  FreeEffectParams(list->entries[static_cast<size_t>(index)].effectId,
                   &list->entries[static_cast<size_t>(index)].params);
  list->entries.erase(list->entries.begin() + index);
  return 1;
}

// Swaps the effect, name and parameters of an entry in the current track's list. Its start and
// duration stay, so the list remains in order without a new insertion.
void CQorProjManager::ReplaceEffectEntry(const EffectEntry* source, int index) {
  const int listIndex = GetCurrentTrackEffectList();
  if (!source || listIndex < 0 || listIndex >= effectLists.GetSize()) return;
  EffectList& list = effectLists[listIndex];
  if (index < 0 || index >= list.count()) return;
  EffectEntry& entry = list.entries[static_cast<size_t>(index)];
  entry.effectId = source->effectId;
  std::memcpy(entry.name, source->name, sizeof entry.name);
  // Emptied first, so that a source without parameters leaves none of the old effect's block
  // behind.
  FreeEffectParams(entry.effectId, &entry.params);
  if (source->paramSize() >= 1) entry.params = source->params;
}

void CQorProjManager::FreeEffectParams(int, std::vector<uint8_t>* params) {
  // The swap gives the memory back, where clear() would keep the capacity.
  if (params) std::vector<uint8_t>().swap(*params);
}

int CQorProjManager::FindEffectListOfTrack(int track) {
  const TrackRecord* t = GetTrack(track);
  if (!t || t->effectListId[0] == '\0') return -1;
  for (INT_PTR i = 0; i < effectLists.GetSize(); ++i) {
    if (std::strncmp(effectLists[i].id, t->effectListId, EffectListLayout::kIdSize) == 0) return static_cast<int>(i);
  }
  return -1;
}

// Serial 0 matches no entry. The index outputs may be null and are written only on a hit. The
// pointer aims into the list's vector, so inserting or deleting entries there can invalidate it.
EffectEntry* CQorProjManager::FindEffectEntry(uint32_t serial, int* listIndex, int* entryIndex) {
  if (serial == 0) return nullptr;
  for (INT_PTR l = 0; l < effectLists.GetSize(); ++l) {
    std::vector<EffectEntry>& entries = effectLists[l].entries;
    for (size_t e = 0; e < entries.size(); ++e) {
      if (entries[e].serial != serial) continue;
      if (listIndex) *listIndex = static_cast<int>(l);
      if (entryIndex) *entryIndex = static_cast<int>(e);
      return &entries[e];
    }
  }
  return nullptr;
}

int CQorProjManager::GetCurrentTrackEffectList() { return FindEffectListOfTrack(currentTrack); }

void CQorProjManager::RefreshTrackEffectLinks() {
  ProjectRecord* project = GetCurrentProject();
  if (!project) return;
  for (int t = 0; t < project->trackCount(); ++t)
    project->tracks[static_cast<size_t>(t)].effectListIndex = FindEffectListOfTrack(t);
}

// Appends to *lists without emptying it first. Damage ends the load but keeps what was read before
// it.
int CQorProjManager::LoadEffectLists(const CString& path, CArray<EffectList>* lists) {
  std::vector<uint8_t> bytes;
  if (!lists || !modelfile::ReadWholeFile(path, &bytes)) return 0;
  ByteReader in(bytes);
  bool damaged = false;
  while (!damaged) {
    const uint8_t* b = in.Take(EffectListLayout::kSize);
    if (!b) break;
    EffectList list;
    int32_t count = DecodeEffectList(b, &list);
    if (count < 0 || count > kMaxEffectEntries) count = 0;
    if (count == 0) continue;
    // The reservation is bounded by the bytes left: a count of 9000 with room for three entry
    // records reserves three.
    list.entries.reserve(std::min<size_t>(static_cast<size_t>(count), in.Remaining() / EffectEntryLayout::kSize));
    for (int32_t i = 0; i < count; ++i) {
      if (!(b = in.Take(EffectEntryLayout::kSize))) {
        damaged = true;
        break;
      }
      EffectEntry& entry = list.entries.emplace_back();
      const int32_t size = DecodeEffectEntry(b, &entry);
      if (size != 0) {
        // A block missing from the file leaves the entry without one and ends the load.
        const uint8_t* block = size > 0 ? in.Take(static_cast<size_t>(size)) : nullptr;
        if (!block) {
          damaged = true;
          break;
        }
        entry.params.assign(block, block + size);
      }
    }
    // A list cut short by damage is still added with the entries it got.
    if (!list.entries.empty()) lists->Add(list);
  }
  return 0;
}

// The strict counterpart of LoadEffectLists: it walks the same layout and stores nothing, but
// fails on a count out of range, a negative block size or a partial record. An empty file passes.
bool CQorProjManager::EffectListFileWhole(const std::vector<uint8_t>& bytes) {
  ByteReader in(bytes);
  while (!in.AtEnd()) {
    const uint8_t* b = in.Take(EffectListLayout::kSize);
    if (!b) return false;
    EffectList list;
    const int32_t count = DecodeEffectList(b, &list);
    if (count < 0 || count > kMaxEffectEntries) return false;
    for (int32_t i = 0; i < count; ++i) {
      if (!(b = in.Take(EffectEntryLayout::kSize))) return false;
      EffectEntry entry;
      const int32_t size = DecodeEffectEntry(b, &entry);
      if (size < 0 || (size > 0 && !in.Take(static_cast<size_t>(size)))) return false;
    }
  }
  return true;
}

int CQorProjManager::SaveEffectLists(const CString& path, CArray<EffectList>* lists) {
  if (!lists) return 0;
  std::vector<uint8_t> bytes;
  ByteWriter out(&bytes);
  // The index advances only past a kept list, because RemoveAt brings the next one into the same
  // place.
  for (INT_PTR i = 0; i < lists->GetSize();) {
    const EffectList& list = (*lists)[i];
    // A list without id or without entries is dropped from the lists and from the file.
    if (!list.HasId() || list.entries.empty()) {
      lists->RemoveAt(i);
      continue;
    }
    EncodeEffectList(list, out.Grow(EffectListLayout::kSize));
    for (const EffectEntry& entry : list.entries) {
      EncodeEffectEntry(entry, out.Grow(EffectEntryLayout::kSize));
      out.PutBytes(entry.params.data(), entry.params.size());
    }
    ++i;
  }
  // With no list left to write, the file is removed, so old effects cannot come back at the next
  // load.
  const bool saved = bytes.empty() ? modelfile::RemoveFileIfPresent(path)
                                   : modelfile::WriteFileReplacing(path, bytes.data(), bytes.size());
  // Removals shift the list indices: the tracks and the current list follow them.
  RefreshTrackEffectLinks();
  // Becomes -1 when the current track has no list; EnsureCurrentEffectList then makes a new one.
  currentEffectList = GetCurrentTrackEffectList();
  return saved ? 1 : 0;
}
