// The special-effect lists: adding entries with their defaults, order, deletion, the link between
// tracks and lists, and the effect-list file whole and damaged.
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "FakeModelServices.h"
#include "ReUse/HulTimeline/QorProjManager.h"

using namespace fakes;

namespace {

// Drives the special-effect lists of CQorProjManager against fake services and a project with one
// video track and two effect tracks. Adding an effect reads currentTrack, position and
// currentEffectList, so the tests set those fields first; the new entry lands in
// manager.effectLists, and the track is tied to its list by effectListId and effectListIndex.
// Saving can drop lists and then renumbers those links, while loading fills a separate array. The
// damaged-file test feeds the loader hand-built bytes at fixed offsets, which must change together
// with the file layout.
class EffectListTest : public ModelTest {
 protected:
  // The base SetUp runs first because it installs the fake deleters and creates the folder that
  // Path() points into.
  void SetUp() override {
    ModelTest::SetUp();
    manager.SetServices(&services);
    ProjectRecord& p = manager.projectList.projects.emplace_back();
    p.tracks.resize(3);
    p.tracks[0].kind = kTrackVideo;
    p.tracks[1].kind = kTrackSpecialEffect;
    p.tracks[2].kind = kTrackSpecialEffect;
    // -1 means the track has no list yet, the same value FindEffectListOfTrack gives for such a
    // track.
    for (TrackRecord& t : p.tracks) t.effectListIndex = -1;
  }
  // Looks the track up anew on each call, so no test holds a reference into the vectors across
  // calls to the manager.
  TrackRecord& Track(int i) { return manager.projectList.projects[0].tracks[i]; }
  // Sets just start and id; the rest, including the serial, comes from the EffectEntry
  // constructor.
  static EffectEntry Entry(int64_t start, int effectId) {
    EffectEntry e;
    e.start = start;
    e.effectId = effectId;
    return e;
  }

  // Declared before the manager, which holds a pointer to it: members are destroyed in reverse
  // order, so the services outlive the manager.
  FakeServices services;
  CQorProjManager manager;
};

TEST_F(EffectListTest, FirstEffectOfATrackMakesItsListWithDefaults) {
  manager.currentTrack = 1;
  manager.position = 2500;
  // The result is the index of the new entry within its list. The name has 55 characters and is
  // cut to 39.
  EXPECT_EQ(manager.AddEffect(12, "Zoom and Pan, a name longer than thirty-nine characters"), 0);
  ASSERT_EQ(manager.effectLists.GetSize(), 1);
  EXPECT_EQ(manager.currentEffectList, 0);
  const EffectList& list = manager.effectLists[0];
  // The list is named by a new GUID text, which the track keeps.
  EXPECT_EQ(std::strlen(list.id), 36u);
  EXPECT_EQ(list.id[8], '-');
  EXPECT_STREQ(Track(1).effectListId, list.id);
  EXPECT_EQ(Track(1).effectListIndex, 0);
  ASSERT_EQ(list.count(), 1);
  const EffectEntry& e = list.entries[0];
  EXPECT_EQ(e.start, 2500);
  EXPECT_EQ(e.duration, 5000);
  EXPECT_EQ(e.effectId, 12);
  EXPECT_EQ(std::strlen(e.name), 39u);
  EXPECT_EQ(e.params, std::vector<uint8_t>(12, 12));  // the effect's default block
  EXPECT_EQ(e.leadIn, 0);
  // The OR is 0 only if all four values are 0.
  EXPECT_EQ(e.area[0] | e.area[1] | e.area[2] | e.area[3], 0);
  // A second effect on the same track joins its list; another track gets a list of its own.
  EXPECT_EQ(manager.AddEffect(3, "Blur"), 1);
  manager.currentTrack = 2;
  // Changing currentTrack alone leaves currentEffectList as it was. This call brings it in line
  // with track 2, which has no list, so the next AddEffect starts one instead of joining list 0.
  manager.NotifyTrackChanged();
  EXPECT_EQ(manager.currentEffectList, -1);
  EXPECT_EQ(manager.AddEffect(3, "Blur"), 0);
  EXPECT_EQ(manager.effectLists.GetSize(), 2);
  EXPECT_EQ(manager.FindEffectListOfTrack(2), 1);
  EXPECT_EQ(manager.FindEffectListOfTrack(0), -1);
  // Only tracks 0 to 2 exist; an index beyond them gives -1, just like a track without a list.
  EXPECT_EQ(manager.FindEffectListOfTrack(7), -1);
}

// InsertEffectEntry returns the index at which the entry was placed. After starts 1000 and 3000,
// 500 goes to the front, giving 500, 1000, 3000; the second 1000 then goes behind the first, at
// index 2, so the ids read 3, 1, 4, 2.
TEST_F(EffectListTest, EntriesStayInStartOrder) {
  EffectList list;
  auto insert = [&](int64_t start, int id) {
    EffectEntry e = Entry(start, id);
    return manager.InsertEffectEntry(&e, start, &list);
  };
  EXPECT_EQ(insert(1000, 1), 0);
  EXPECT_EQ(insert(3000, 2), 1);
  EXPECT_EQ(insert(500, 3), 0);   // before all: index 0
  EXPECT_EQ(insert(1000, 4), 2);  // equal start: after it
  std::vector<int> ids;
  for (const EffectEntry& e : list.entries) ids.push_back(e.effectId);
  EXPECT_EQ(ids, (std::vector<int>{3, 1, 4, 2}));
}

// DeleteEffectEntry returns 1 when it removed an entry and 0 when the index lies outside the list.
TEST_F(EffectListTest, DeletingEntries) {
  EffectList list;
  for (int i = 0; i < 3; ++i) {
    EffectEntry e = Entry(i * 1000, i);
    // Entry i gets i + 1 bytes of value i, so a block that ended up with the wrong entry would
    // show. Entry 2 must still hold three bytes of 2 after entry 1 is gone.
    e.params.assign(static_cast<size_t>(i + 1), static_cast<uint8_t>(i));
    manager.InsertEffectEntry(&e, e.start, &list);
  }
  // With three entries, 3 is the first index past the end.
  EXPECT_EQ(manager.DeleteEffectEntry(3, &list), 0);
  EXPECT_EQ(manager.DeleteEffectEntry(-1, &list), 0);
  EXPECT_EQ(manager.DeleteEffectEntry(1, &list), 1);
  ASSERT_EQ(list.count(), 2);
  EXPECT_EQ(list.entries[0].effectId, 0);
  EXPECT_EQ(list.entries[1].effectId, 2);
  EXPECT_EQ(list.entries[1].params, std::vector<uint8_t>(3, 2));
  EXPECT_EQ(manager.DeleteEffectEntry(0, &list), 1);
  // The same index again: the entry that followed has moved down to 0.
  EXPECT_EQ(manager.DeleteEffectEntry(0, &list), 1);
  EXPECT_EQ(list.count(), 0);
}

TEST_F(EffectListTest, AnEntryIsFoundByItsSerialWhereverItsListMovesIt) {
  // Start 2000 lies after the starts 0 to 19 inserted below, so this entry is pushed to index 20.
  EffectEntry first = Entry(2000, 7);
  const uint32_t serial = first.serial;
  EXPECT_NE(serial, 0u);
  EXPECT_NE(Entry(0, 1).serial, serial);  // every new entry has a number of its own
  manager.effectLists.Add(EffectList());
  manager.effectLists.Add(EffectList());
  manager.InsertEffectEntry(&first, first.start, &manager.effectLists[1]);
  for (int i = 0; i < 20; ++i) {  // earlier entries and more lists: the entry moves
    EffectEntry e = Entry(i, 1);
    // The list is fetched by index in each round, because adding lists to the array can move them
    // and leave an older pointer dangling.
    manager.InsertEffectEntry(&e, e.start, &manager.effectLists[1]);
    manager.effectLists.Add(EffectList());
  }
  int list = -1, entry = -1;
  EffectEntry* found = manager.FindEffectEntry(serial, &list, &entry);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->effectId, 7);
  EXPECT_EQ(list, 1);
  EXPECT_EQ(entry, 20);
  EXPECT_EQ(found, &manager.effectLists[1].entries[20]);
  // Deleting also ends the use of found, which points into the list's own storage.
  manager.DeleteEffectEntry(entry, &manager.effectLists[1]);
  EXPECT_EQ(manager.FindEffectEntry(serial), nullptr);
  // 0 is never a valid serial, so it can serve as "no entry".
  EXPECT_EQ(manager.FindEffectEntry(0), nullptr);
}

TEST_F(EffectListTest, ReplacingAnEntryOfTheCurrentTrack) {
  manager.currentTrack = 1;
  manager.AddEffect(5, "Old");
  EffectEntry source = Entry(0, 9);
  source.SetName("New");
  source.params = {1, 2, 3};
  // The index counts within the list of the current track, here list 0 of track 1.
  manager.ReplaceEffectEntry(&source, 0);
  const EffectEntry& e = manager.effectLists[0].entries[0];
  EXPECT_EQ(e.effectId, 9);
  EXPECT_STREQ(e.name, "New");
  EXPECT_EQ(e.params, (std::vector<uint8_t>{1, 2, 3}));
  // An empty block in the source must replace the three old bytes, not leave them in place.
  source.params.clear();
  manager.ReplaceEffectEntry(&source, 0);
  EXPECT_TRUE(manager.effectLists[0].entries[0].params.empty());
  manager.ReplaceEffectEntry(&source, 4);  // out of range: nothing happens
  manager.currentTrack = 0;                // a track without list: nothing happens
  manager.ReplaceEffectEntry(&source, 0);
}

TEST_F(EffectListTest, FileRoundTrip) {
  manager.currentTrack = 1;
  manager.position = 1000;
  manager.AddEffect(16, "Mosaic");
  manager.effectLists[0].entries[0].leadIn = 250;
  manager.effectLists[0].entries[0].bytes48[2] = 0x33;  // a panel's own value
  // The fake defaults give effect 0 an empty block, so this entry covers the case without
  // parameters, next to 16 bytes for effect 16 and 4 for effect 4.
  manager.AddEffect(0, "No parameters");
  manager.currentTrack = 2;
  // Clears the current list by hand, so that track 2 starts its own list rather than adding to
  // that of track 1.
  manager.currentEffectList = -1;
  manager.AddEffect(4, "Grey");
  const CString path = Path("p.spe");
  ASSERT_EQ(manager.SaveEffectLists(path, &manager.effectLists), 1);
  // Per list 48 bytes, per entry 128 bytes and its block; an entry without block has none.
  EXPECT_EQ(ReadBytes(path).size(), (48u + 128 + 16 + 128) + (48u + 128 + 4));

  // A separate array keeps the saved lists intact as the reference for the comparison.
  CArray<EffectList> loaded;
  EXPECT_EQ(manager.LoadEffectLists(path, &loaded), 0);
  ASSERT_EQ(loaded.GetSize(), 2);
  for (int l = 0; l < 2; ++l) {
    const EffectList& a = loaded[l];
    const EffectList& b = manager.effectLists[l];
    EXPECT_STREQ(a.id, b.id);
    ASSERT_EQ(a.count(), b.count());
    for (int i = 0; i < a.count(); ++i) {
      const EffectEntry& x = a.entries[i];
      const EffectEntry& y = b.entries[i];
      EXPECT_EQ(x.start, y.start);
      EXPECT_EQ(x.duration, y.duration);
      EXPECT_EQ(x.leadIn, y.leadIn);
      EXPECT_EQ(x.effectId, y.effectId);
      EXPECT_STREQ(x.name, y.name);
      EXPECT_EQ(x.params, y.params);
      // Compares the whole array, including the byte set to 0x33 above.
      EXPECT_EQ(0, std::memcmp(x.bytes48, y.bytes48, sizeof x.bytes48));
    }
  }
}

TEST_F(EffectListTest, SaveDropsEmptyListsAndRelinksTheTracks) {
  manager.currentTrack = 1;
  manager.AddEffect(1, "A");
  manager.currentTrack = 2;
  manager.currentEffectList = -1;
  manager.AddEffect(2, "B");
  ASSERT_EQ(Track(2).effectListIndex, 1);
  // The first list loses its only entry: count 0 and no entries.
  ASSERT_EQ(manager.DeleteEffectEntry(0, &manager.effectLists[0]), 1);
  EXPECT_EQ(manager.effectLists[0].count(), 0);
  // Saving also changes the array it is given: the empty list 0 is removed, the former list 1
  // becomes list 0, and both the track links and currentEffectList follow.
  ASSERT_EQ(manager.SaveEffectLists(Path("p.spe"), &manager.effectLists), 1);
  ASSERT_EQ(manager.effectLists.GetSize(), 1);
  EXPECT_EQ(Track(1).effectListIndex, -1);
  EXPECT_EQ(Track(2).effectListIndex, 0);
  EXPECT_EQ(manager.currentEffectList, 0);  // still the current track's list
  // One list record, one entry and the two-byte default block of effect 2 make 178 bytes.
  EXPECT_EQ(ReadBytes(Path("p.spe")).size(), 48u + 128 + 2);
  // Nothing left to store: no file.
  manager.DeleteEffectEntry(0, &manager.effectLists[0]);
  // Having nothing to store counts as success, and the file left by the save above is removed.
  ASSERT_EQ(manager.SaveEffectLists(Path("p.spe"), &manager.effectLists), 1);
  EXPECT_FALSE(std::filesystem::exists(Path("p.spe").GetString()));
  EXPECT_EQ(manager.currentEffectList, -1);
  // A stale current index never reaches past the lists.
  manager.currentEffectList = 5;
  // Index 5 has no list behind it, so a new list is made at index 0.
  EXPECT_EQ(manager.AddEffect(1, "C"), 0);
  EXPECT_EQ(manager.effectLists.GetSize(), 1);
}

TEST_F(EffectListTest, FailedSaveReportsFailure) {
  manager.AddEffect(1, "A");
  // The folder does not exist, so the file cannot be created; 0 is the failure result, against 1
  // for success.
  EXPECT_EQ(manager.SaveEffectLists(Path("no-such-folder/p.spe"), &manager.effectLists), 0);
}

// Builds a 48-byte list record with the id at offset 0 and the entry count at 40. The zero fill
// ends the id, which must stay shorter than 40 bytes.
std::vector<uint8_t> ListBytes(const char* id, int32_t count) {
  std::vector<uint8_t> b(48, 0);
  PutStr(b, 0, id);
  Put32(b, 40, static_cast<uint32_t>(count));
  return b;
}
// Builds a 128-byte entry record with the effect id at 72 and the block size at 116. Just the size
// is stored; a caller that wants a block appends its bytes afterwards.
std::vector<uint8_t> EntryBytes(int effectId, int32_t paramSize) {
  std::vector<uint8_t> b(128, 0);
  Put32(b, 72, static_cast<uint32_t>(effectId));
  Put32(b, 116, static_cast<uint32_t>(paramSize));
  Put32(b, 120, 0xDEADBEEF);  // a stored pointer: ignored
  return b;
}
void Append(std::vector<uint8_t>& to, const std::vector<uint8_t>& bytes) {
  to.insert(to.end(), bytes.begin(), bytes.end());
}

TEST_F(EffectListTest, DamagedFiles) {
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    // Expected entry count of each list that survives loading; the length of this vector is the
    // expected number of lists.
    std::vector<int> entriesPerList;
  };
  std::vector<Case> cases;
  {
    // A count of 20000 is taken as 0: that list is dropped and the next 48 bytes are read as the
    // next list record.
    std::vector<uint8_t> b = ListBytes("BAD", 20000);
    Append(b, ListBytes("GOOD", 1));
    Append(b, EntryBytes(7, 0));
    cases.push_back({"count above 10000", b, {1}});
  }
  {
    std::vector<uint8_t> b = ListBytes("NEG", -3);
    Append(b, ListBytes("GOOD", 1));
    Append(b, EntryBytes(7, 2));
    b.push_back(1);
    b.push_back(2);
    cases.push_back({"negative count", b, {1}});
  }
  {
    std::vector<uint8_t> b = ListBytes("CUT", 3);
    Append(b, EntryBytes(1, 0));
    Append(b, EntryBytes(2, 0));
    // One byte short leaves 127 of the 128 bytes of the second entry, so a list that claims three
    // entries keeps one.
    b.resize(b.size() - 1);
    cases.push_back({"cut inside the second entry", b, {1}});
  }
  {
    std::vector<uint8_t> b = ListBytes("HUGE", 2);
    Append(b, EntryBytes(1, 0));
    Append(b, EntryBytes(2, 0x7FFFFFFF));  // a block larger than the file: the entry keeps none
    cases.push_back({"huge parameter size", b, {2}});
  }
  {
    std::vector<uint8_t> b = ListBytes("NEGSIZE", 1);
    Append(b, EntryBytes(1, -8));
    cases.push_back({"negative parameter size", b, {1}});
  }
  // 30 bytes cannot hold a 48-byte list record, so no list results.
  cases.push_back({"only part of a list record", std::vector<uint8_t>(30, 1), {}});
  cases.push_back({"empty file", {}, {}});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteBytes(Path("bad.spe"), c.bytes);
    CArray<EffectList> loaded;
    manager.LoadEffectLists(Path("bad.spe"), &loaded);
    ASSERT_EQ(loaded.GetSize(), static_cast<INT_PTR>(c.entriesPerList.size()));
    for (size_t i = 0; i < c.entriesPerList.size(); ++i) {
      EXPECT_EQ(loaded[i].count(), c.entriesPerList[i]);
      // No block may be larger than the file it came from, which catches a stored size that is
      // believed unchecked.
      for (const EffectEntry& e : loaded[i].entries) EXPECT_LE(e.params.size(), c.bytes.size());
    }
  }
  // The entry whose block is missing keeps no block.
  WriteBytes(Path("bad.spe"), cases[3].bytes);
  // The case is picked by position: index 3 is the huge parameter size, so a case inserted before
  // it would shift this check to other bytes.
  CArray<EffectList> loaded;
  manager.LoadEffectLists(Path("bad.spe"), &loaded);
  EXPECT_EQ(loaded[0].entries[1].effectId, 2);
  EXPECT_EQ(loaded[0].entries[1].paramSize(), 0);
  CArray<EffectList> none;
  manager.LoadEffectLists(Path("absent.spe"), &none);
  EXPECT_TRUE(none.IsEmpty());
}

}  // namespace
