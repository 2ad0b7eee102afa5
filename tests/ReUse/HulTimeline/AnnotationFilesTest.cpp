// The annotation lists: ordered insertion, the key search, and the companion files of markers,
// captions, callouts, cursor effects, transitions and the time list, whole and damaged.
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "FakeModelServices.h"
#include "ReUse/HulTimeline/QorProjManager.h"

using namespace fakes;

namespace {

// Exercises the annotation lists of a manager that runs on fake services, without a timeline
// project. The tests insert records in start order, save lists to files in the test's own folder,
// load them back and compare the fields and often the exact file size. The damage tests take the
// bytes of a good file, cut them or overwrite a length or count, and state how many records must
// survive. Loading appends to the caller's list, so each damaged case loads into a new one. What
// counts as success differs between the file kinds: a missing marker file gives 1, a missing
// caption file or time list gives 0.
class AnnotationTest : public ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    manager.SetServices(&services);
  }
  FakeServices services;
  CQorProjManager manager;
};

// Reduces a list to its start times in list order, so one comparison checks both the order and the
// number of records.
template <class T>
std::vector<int64_t> Starts(const CArray<T>& list) {
  std::vector<int64_t> out;
  for (const T& item : list) out.push_back(item.start);
  return out;
}

TEST_F(AnnotationTest, InsertionKeepsStartOrder) {
  CArray<MarkerRecord> list;
  EXPECT_EQ(manager.InsertMarkerRecord("", &list, 30, MarkerRecord()), 0);
  EXPECT_EQ(manager.InsertMarkerRecord("", &list, 10, MarkerRecord()), 0);
  EXPECT_EQ(manager.InsertMarkerRecord("", &list, 20, MarkerRecord()), 1);
  EXPECT_EQ(Starts(list), (std::vector<int64_t>{10, 20, 30}));
  // An equal start goes right after the first item of that start.
  MarkerRecord second;
  second.name = "second";
  EXPECT_EQ(manager.InsertMarkerRecord("", &list, 20, second), 2);
  MarkerRecord third;
  third.name = "third";
  // The third item of start 20 also lands at index 2 and pushes the second to index 3. Only the
  // first item of a start keeps its place; the later ones stand in reverse order of insertion.
  EXPECT_EQ(manager.InsertMarkerRecord("", &list, 20, third), 2);
  EXPECT_EQ(list[2].name, CString("third"));
  EXPECT_EQ(list[3].name, CString("second"));
  // Below every start: index 0; above every start: appended.
  EXPECT_EQ(manager.InsertMarkerRecord("", &list, 5, MarkerRecord()), 0);
  // Six records lie before 99 by now, so appending gives index 6.
  EXPECT_EQ(manager.InsertMarkerRecord("", &list, 99, MarkerRecord()), 6);
  EXPECT_EQ(Starts(list), (std::vector<int64_t>{5, 10, 20, 20, 20, 30, 99}));

  CArray<CursorRecord> cursors;
  CursorRecord c;
  c.values16[0] = c.values16[1] = 16;
  EXPECT_EQ(manager.InsertCursorRecord("", "", &cursors, 700, &c), 0);
  // The start is the time passed in, as the record itself was given none.
  EXPECT_EQ(cursors[0].start, 700);
  EXPECT_EQ(cursors[0].values16[0], 16);
}

TEST_F(AnnotationTest, KeySearchUsesTheCalloutId) {
  CArray<CalloutRecord> callouts;
  // All three callouts share the start 500, so only the id can tell them apart.
  for (int id : {1, 2, 3}) {
    CalloutRecord c;
    c.start = 500;
    c.id = id;
    callouts.Add(c);
  }
  EXPECT_EQ(CQorProjManager::FindItemIndexByKey(callouts, 500, 3), 2);
  // An id of -1 matches on the start alone and gives the first hit; any other id must match as
  // well, so id 9 finds nothing although the start does.
  EXPECT_EQ(CQorProjManager::FindItemIndexByKey(callouts, 500, -1), 0);
  EXPECT_EQ(CQorProjManager::FindItemIndexByKey(callouts, 500, 9), -1);
  EXPECT_EQ(CQorProjManager::FindItemIndexByKey(callouts, 501, -1), -1);
  CArray<CaptionRecord> captions;
  captions.Add(CaptionRecord());
  captions[0].start = 10;
  // Captions are searched by start, with -1 passed as the id.
  EXPECT_EQ(CQorProjManager::FindItemIndexByKey(captions, 10, -1), 0);
}

TEST_F(AnnotationTest, CalloutsAreInsertedSortedAndSaved) {
  const CString path = Path("p.cot");
  CalloutRecord c;
  c.duration = 1000;
  c.styleBytes152[0] = 1;
  c.name = "Arrow";
  EXPECT_EQ(manager.InsertCalloutRecord(path, &manager.calloutList, 3000, &c), 0);
  // The test sets no position, so this is the rectangle a callout has when the caller leaves it
  // alone.
  EXPECT_EQ(manager.calloutList[0].position, (StoredRectF{10, 10, 10, 10}));
  EXPECT_EQ(manager.InsertCalloutRecord(path, &manager.calloutList, 1000, &c), 0);
  // A negative time appends without ordering.
  EXPECT_EQ(manager.InsertCalloutRecord(path, &manager.calloutList, -5, &c), 2);
  // The callout at -5 stays at the end, so the list is sorted only as far as its times are not
  // negative.
  EXPECT_EQ(Starts(manager.calloutList), (std::vector<int64_t>{1000, 3000, -5}));
  // The file was rewritten by every insertion, and an empty list joins the stored callouts.
  CArray<CalloutRecord> other;
  // The file holds 1000, 3000 and -5. They are loaded into the empty list first, then 2000 goes
  // between 1000 and 3000, at index 1.
  EXPECT_EQ(manager.InsertCalloutRecord(path, &other, 2000, &c), 1);
  EXPECT_EQ(Starts(other), (std::vector<int64_t>{1000, 2000, 3000, -5}));
}

TEST_F(AnnotationTest, MarkerFileRoundTripAndSizes) {
  const CString path = Path("p.mrk");
  CArray<MarkerRecord> list;
  MarkerRecord a;
  a.start = 100;
  a.name = "Intro";
  MarkerRecord b;
  b.start = 2000;
  b.name = "Scene";
  b.memo = "the second scene";
  MarkerRecord c;  // an empty name
  c.start = 3000;
  list.Add(a);
  list.Add(b);
  list.Add(c);
  ASSERT_EQ(manager.SaveMarkerRecords(path, list), 1);
  // A marker without memo stores 32 + name bytes; one with an empty name 32 bytes.
  EXPECT_EQ(ReadBytes(path).size(), (32u + 5) + (32u + 5 + 16) + 32u);
  CArray<MarkerRecord> loaded;
  // The record put in beforehand stays at index 0, so the stored markers are found at 1 to 3.
  loaded.Add(MarkerRecord());  // loading appends
  ASSERT_EQ(manager.LoadMarkerRecords(path, &loaded), 1);
  ASSERT_EQ(loaded.GetSize(), 4);
  EXPECT_EQ(loaded[1].start, 100);
  EXPECT_EQ(loaded[1].name, CString("Intro"));
  EXPECT_TRUE(loaded[1].memo.IsEmpty());
  EXPECT_EQ(loaded[2].memo, CString("the second scene"));
  EXPECT_TRUE(loaded[3].name.IsEmpty());
  // An empty list leaves no file.
  ASSERT_EQ(manager.SaveMarkerRecords(path, CArray<MarkerRecord>()), 1);
  EXPECT_FALSE(std::filesystem::exists(path.GetString()));
  // A missing file adds nothing and is no failure.
  EXPECT_EQ(manager.LoadMarkerRecords(path, &loaded), 1);
  EXPECT_EQ(loaded.GetSize(), 4);
}

TEST_F(AnnotationTest, DamagedMarkerFileKeepsTheMarkersBeforeTheDamage) {
  const CString path = Path("bad.mrk");
  CArray<MarkerRecord> list;
  for (int i = 0; i < 3; ++i) {
    MarkerRecord m;
    m.start = i * 1000;
    m.name.Format("Marker%d", i + 1);
    list.Add(m);
  }
  ASSERT_EQ(manager.SaveMarkerRecords(path, list), 1);
  const std::vector<uint8_t> good = ReadBytes(path);
  // 39 bytes per marker: the fixed 32 and the seven characters of a name such as "Marker1". All
  // three entries have this size, so the fields of the second one are found at entry plus their
  // offset.
  const size_t entry = 32 + 7;
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    // Number of markers that must survive; -1 leaves the number unchecked.
    INT_PTR markers;
  };
  std::vector<Case> cases;
  // The third name keeps four of its seven bytes, so that marker is dropped and the two before it
  // stay.
  cases.push_back({"cut inside the third name", {good.begin(), good.end() - 3}, 2});
  // Only 20 of the 32 fixed bytes of the second record are left, so just the first marker is
  // whole.
  cases.push_back({"cut inside the second record", {good.begin(), good.begin() + entry + 20}, 1});
  {
    std::vector<uint8_t> b = good;
    // The name length sits at offset 12 of a record and the memo length at offset 20. A length
    // beyond the end of the file ends the loading at that record and leaves the first marker.
    Put32(b, entry + 12, 0x7FFFFFFF);  // a huge name length
    cases.push_back({"huge name length", b, 1});
  }
  {
    std::vector<uint8_t> b = good;
    Put32(b, entry + 20, 0x7FFFFFF0);  // a huge memo length
    cases.push_back({"huge memo length", b, 1});
  }
  {
    std::vector<uint8_t> b = good;
    Put32(b, 12, 0xFFFFFFFF);  // a negative name length: no name, the name bytes read as the next record
    cases.push_back({"negative name length", b, -1});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteBytes(path, c.bytes);
    CArray<MarkerRecord> loaded;
    // Damage is not reported as a failure: the result is 1 in every case, and only the number of
    // markers shows what was lost.
    EXPECT_EQ(manager.LoadMarkerRecords(path, &loaded), 1);
    if (c.markers >= 0) {
      EXPECT_EQ(loaded.GetSize(), c.markers);
    }
    // Seven is the longest name in the good file, so no damaged length may produce a longer one.
    // This is the check that still applies where the number is left open.
    for (const MarkerRecord& m : loaded) EXPECT_LE(m.name.GetLength(), 7);
  }
}

TEST_F(AnnotationTest, CaptionFileRoundTrip) {
  const CString path = Path("p.cap");
  CArray<CaptionRecord> list;
  CaptionRecord a;
  a.start = 1000;
  a.duration = 4000;
  a.text = "Hello, world";
  a.position = StoredRectF{10, 80, 80, 10};
  a.colour = a.secondColour = 0xFFFFFF;
  // Single bytes set inside the fixed blocks show that these are stored along with the named
  // fields.
  a.font[28] = 'A';
  a.style212[5] = 9;
  a.rotation = 15;
  CaptionRecord b;  // without text
  b.start = 6000;
  list.Add(a);
  list.Add(b);
  ASSERT_EQ(manager.SaveCaptionRecords(path, list), 1);
  // A leading count of 4 bytes, then per caption 456 fixed bytes, a 4-byte text length and the
  // text. "Hello, world" has 12 characters, so the file has 4 + 472 + 460 = 936 bytes; a caption
  // without text still stores its length.
  EXPECT_EQ(ReadBytes(path).size(), 4u + (456 + 4 + 12) + (456 + 4));
  CArray<CaptionRecord> loaded;
  ASSERT_EQ(manager.LoadCaptionRecords(path, &loaded), 1);
  ASSERT_EQ(loaded.GetSize(), 2);
  EXPECT_EQ(loaded[0].start, 1000);
  EXPECT_EQ(loaded[0].duration, 4000);
  EXPECT_EQ(loaded[0].text, CString("Hello, world"));
  EXPECT_EQ(loaded[0].position, a.position);
  EXPECT_EQ(loaded[0].colour, 0xFFFFFFu);
  EXPECT_EQ(loaded[0].font[28], 'A');
  EXPECT_EQ(loaded[0].style212[5], 9);
  EXPECT_EQ(loaded[0].rotation, 15);
  EXPECT_TRUE(loaded[1].text.IsEmpty());
  // An insertion into an empty list loads the stored captions first.
  CArray<CaptionRecord> fresh;
  CaptionRecord c;
  c.text = "new";
  // The stored starts are 1000 and 6000, so the new caption at 3000 gets index 1.
  EXPECT_EQ(manager.InsertCaptionRecord(path, &fresh, 3000, &c), 1);
  EXPECT_EQ(Starts(fresh), (std::vector<int64_t>{1000, 3000, 6000}));
}

TEST_F(AnnotationTest, DamagedCaptionFiles) {
  const CString path = Path("bad.cap");
  CArray<CaptionRecord> list;
  for (int i = 0; i < 3; ++i) {
    CaptionRecord c;
    c.start = i;
    c.text = "abc";
    list.Add(c);
  }
  ASSERT_EQ(manager.SaveCaptionRecords(path, list), 1);
  const std::vector<uint8_t> good = ReadBytes(path);
  // 463 bytes per caption: 456 fixed, 4 for the text length and 3 for "abc".
  const size_t entry = 456 + 4 + 3;
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    // The result is 1 only in the cases that load at least one caption; a count of 0 gives 0 here,
    // while the transition file below accepts it.
    int result;
    INT_PTR captions;
  };
  std::vector<Case> cases;
  cases.push_back({"empty file", {}, 0, 0});
  cases.push_back({"count 0", {0, 0, 0, 0}, 0, 0});
  cases.push_back({"cut inside the count", {3, 0}, 0, 0});
  // The second caption keeps its 456 bytes, its length and one of its three letters. It is dropped
  // and the first one stays.
  cases.push_back({"cut inside the second text", {good.begin(), good.begin() + 4 + entry + 456 + 5}, 1, 1});
  {
    std::vector<uint8_t> b = good;
    // The count is only an upper limit: reading ends with the data, so the three stored captions
    // are loaded.
    Put32(b, 0, 0x7FFFFFFF);  // a huge count
    cases.push_back({"huge count", b, 1, 3});
  }
  {
    std::vector<uint8_t> b = good;
    // The text length of the first caption follows the count and its 456 fixed bytes. As the very
    // first caption fails, nothing is loaded and the result is 0.
    Put32(b, 4 + 456, 0x7FFFFFFF);  // a huge text length
    cases.push_back({"huge text length", b, 0, 0});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteBytes(path, c.bytes);
    CArray<CaptionRecord> loaded;
    EXPECT_EQ(manager.LoadCaptionRecords(path, &loaded), c.result);
    EXPECT_EQ(loaded.GetSize(), c.captions);
  }
  CArray<CaptionRecord> loaded;
  // A missing caption file gives 0, where a missing marker file gives 1.
  EXPECT_EQ(manager.LoadCaptionRecords(Path("absent.cap"), &loaded), 0);
}

TEST_F(AnnotationTest, CalloutFileKeepsRecordsAndTexts) {
  const CString path = Path("p.cot");
  CArray<CalloutRecord> list;
  // With 300 records neither the count nor the last rotation fits into one byte, so losing the
  // upper byte would show.
  for (int i = 0; i < 300; ++i) {
    CalloutRecord c;
    c.start = i * 10;
    c.id = i + 1;
    c.duration = 1000;
    c.name.Format("Callout %d", i);
    c.text = "Look here";
    c.picturePath = "/pictures/p.bmp";
    c.shapePath = "M 0 0 L 10 10 Z";
    c.SetShapeId("0C6A1E3B-5D7F-4A2B-9C8D-1E2F3A4B5C6D");
    c.rotation = i;
    list.Add(c);
  }
  ASSERT_EQ(manager.SaveCalloutRecords(path, list), 1);
  std::vector<uint8_t> bytes = ReadBytes(path);
  // 300 is 0x012C, stored low byte first as 44 and 1.
  EXPECT_EQ(bytes[0] | (bytes[1] << 8), 300);  // the count, then the records as stored
  // The last record starts at 4 + 568 * 299, and the rotation sits at offset 172 in it. Only its
  // low byte is read here, and 0x2B is 43.
  EXPECT_EQ(bytes[4 + 568 * 299 + 172], 43);   // rotation 299 = 0x12B
  CArray<CalloutRecord> loaded;
  ASSERT_EQ(manager.LoadCalloutRecords(path, &loaded), 1);
  ASSERT_EQ(loaded.GetSize(), 300);
  EXPECT_EQ(loaded[299].id, 300);
  EXPECT_EQ(loaded[299].rotation, 299);
  // The texts have different lengths and each must come back to its own record, so one from the
  // middle of the list is checked.
  EXPECT_EQ(loaded[7].name, CString("Callout 7"));
  EXPECT_EQ(loaded[7].text, CString("Look here"));
  EXPECT_EQ(loaded[7].picturePath, CString("/pictures/p.bmp"));
  EXPECT_EQ(loaded[7].shapePath, CString("M 0 0 L 10 10 Z"));
}

TEST_F(AnnotationTest, CalloutFileWithoutTextsGetsShapePathsFromTheShapeTable) {
  // A file of bare records, as other writers leave it: the shape path comes back by shape id.
  std::vector<uint8_t> bytes(4 + 568, 0);
  Put32(bytes, 0, 1);
  // The record begins right after the count with its start time; the shape id is at offset 28.
  Put64(bytes, 4, 1500);
  PutStr(bytes, 4 + 28, "0C6A1E3B-5D7F-4A2B-9C8D-1E2F3A4B5C6D");
  // The fields at offsets 24, 68 and 220 hold non-zero values. The loader must not follow them,
  // and name and text have to come out empty.
  Put32(bytes, 4 + 24, 0x00401000);  // stored pointer values point nowhere
  Put32(bytes, 4 + 68, 0x00402000);
  Put32(bytes, 4 + 220, 0x00403000);
  WriteBytes(Path("old.cot"), bytes);
  WriteBytes(Path("cltShapes.dat"), [] {
    // A comment line and then tab-separated name, id and path, with CRLF line ends. The wanted
    // shape is the second entry, so taking the first one instead of matching the id would fail.
    std::string t =
        "// id\tpath\r\n"
        "Rect\tFFFFFFFF-0000-4000-8000-000000000000\tM 0 0 H 1 V 1 Z\r\n"
        "Arrow\t0C6A1E3B-5D7F-4A2B-9C8D-1E2F3A4B5C6D\tM 0 0 L 1 1\r\n";
    return std::vector<uint8_t>(t.begin(), t.end());
  }());
  // The table has to be loaded before the callouts, as the path is already expected in the record
  // that LoadCalloutRecords returns.
  manager.LoadTableA(Path("cltShapes.dat"));
  CArray<CalloutRecord> loaded;
  ASSERT_EQ(manager.LoadCalloutRecords(Path("old.cot"), &loaded), 1);
  ASSERT_EQ(loaded.GetSize(), 1);
  EXPECT_EQ(loaded[0].start, 1500);
  EXPECT_TRUE(loaded[0].name.IsEmpty());
  EXPECT_TRUE(loaded[0].text.IsEmpty());
  EXPECT_EQ(loaded[0].shapePath, CString("M 0 0 L 1 1"));
}

TEST_F(AnnotationTest, RecordArrayFilesWholeAndDamaged) {
  CArray<TransitionRecord> transitions;
  for (int i = 0; i < 3; ++i) {
    TransitionRecord t;
    t.start = i * 5000;
    std::snprintf(t.transitionName, sizeof t.transitionName, "Wipe %d", i);
    t.duration = 1000 * (i + 1);
    t.transitionIndex = i + 7;
    transitions.Add(t);
  }
  const CString path = Path("p.tsn");
  ASSERT_EQ(manager.SaveTransitionList(path, transitions), 1);
  std::vector<uint8_t> good = ReadBytes(path);
  // A 4-byte count and 88 bytes per transition, 268 bytes in all.
  ASSERT_EQ(good.size(), 4u + 3 * 88);
  CArray<TransitionRecord> loaded;
  ASSERT_EQ(manager.LoadTransitionList(path, &loaded), 1);
  ASSERT_EQ(loaded.GetSize(), 3);
  EXPECT_STREQ(loaded[2].transitionName, "Wipe 2");
  EXPECT_EQ(loaded[2].duration, 3000);
  EXPECT_EQ(loaded[2].transitionIndex, 9);

  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    int result;
    INT_PTR records;
  };
  std::vector<Case> cases;
  cases.push_back({"empty file", {}, 0, 0});
  // A count of 0 is a valid empty list and gives 1; only a file too short to hold a count gives 0.
  cases.push_back({"count 0", {0, 0, 0, 0}, 1, 0});
  // One missing byte is enough to drop the third record, as only whole records are taken.
  cases.push_back({"cut inside the third record", {good.begin(), good.end() - 1}, 1, 2});
  {
    std::vector<uint8_t> b = good;
    // Too large a count is limited by the data to the three records present, and a count of -1
    // below gives an empty list with result 1.
    Put32(b, 0, 0x7FFFFFFF);
    cases.push_back({"huge count", b, 1, 3});
  }
  {
    std::vector<uint8_t> b = good;
    Put32(b, 0, 0xFFFFFFFF);
    cases.push_back({"negative count", b, 1, 0});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteBytes(path, c.bytes);
    CArray<TransitionRecord> list;
    EXPECT_EQ(manager.LoadTransitionList(path, &list), c.result);
    EXPECT_EQ(list.GetSize(), c.records);
  }

  CArray<int64_t> times;
  times.Add(5);
  // A negative time and the largest one show that all 64 bits and the sign are kept.
  times.Add(-1);
  times.Add(INT64_MAX);
  ASSERT_EQ(manager.SaveTimeList(Path("t.dat"), times), 1);
  CArray<int64_t> readTimes;
  ASSERT_EQ(manager.LoadTimeList(Path("t.dat"), &readTimes), 1);
  ASSERT_EQ(readTimes.GetSize(), 3);
  EXPECT_EQ(readTimes[2], INT64_MAX);
  EXPECT_EQ(manager.LoadTimeList(Path("absent.dat"), &readTimes), 0);
}

TEST_F(AnnotationTest, CursorFileMatchesPicturesToTheirRecords) {
  const CString path = Path("p.cse");
  {
    // The lists live in an inner block, so their pictures are released before ExpectAllReleased
    // runs after it.
    CArray<CursorRecord> list;
    for (int i = 0; i < 3; ++i) {
      CursorRecord c;
      c.start = i * 100;
      c.values16[0] = c.values16[1] = 16;
      c.values24[0] = static_cast<uint8_t>(i);
      list.Add(c);
    }
    // Only the middle record has a picture, so a loader that handed pictures out from the front
    // would give it to record 0.
    list[1].cursorImage = AdoptBitmapHandle(NewHandle(42));
    ASSERT_EQ(manager.SaveCursorRecords(path, CString(dir_.c_str()), list), 1);
    // The folder passed to SaveCursorRecords must reach the service that encodes the pictures.
    EXPECT_EQ(services.encodeFolders, std::vector<std::string>{dir_});
    std::vector<uint8_t> bytes = ReadBytes(path);
    // Three records, one picture: its size and its PNG bytes.
    ASSERT_EQ(bytes.size(), 4u + 3 * 96 + 4 + 4 + 5);
    // Low bytes of the picture count and then of the size of the first picture.
    EXPECT_EQ(bytes[4 + 3 * 96], 1);
    EXPECT_EQ(bytes[4 + 3 * 96 + 4], 5);

    CArray<CursorRecord> loaded;
    ASSERT_EQ(manager.LoadCursorRecords(path, Path("TempCur.png"), &loaded), 1);
    ASSERT_EQ(loaded.GetSize(), 3);
    EXPECT_FALSE(loaded[0].cursorImage);
    ASSERT_TRUE(loaded[1].cursorImage);
    EXPECT_EQ(HandleId(loaded[1].cursorImage.get()), 42);
    EXPECT_FALSE(loaded[2].cursorImage);
    EXPECT_EQ(loaded[2].values24[0], 2);
    // The temporary path is handed on to the decoding service as the caller gave it.
    EXPECT_EQ(services.decodeTempPaths.back(), std::string(Path("TempCur.png").GetString()));
  }
  ExpectAllReleased();
}

TEST_F(AnnotationTest, CursorPictureThatCannotBeConvertedKeepsItsPlace) {
  const CString path = Path("p.cse");
  CArray<CursorRecord> list;
  list.SetSize(2);
  // The picture of record 0 is lost on saving. Handle 7 must still come back to record 1 and not
  // move up to the empty place.
  list[0].cursorImage = AdoptBitmapHandle(NewHandle(-1));  // refused by the converter
  list[1].cursorImage = AdoptBitmapHandle(NewHandle(7));
  ASSERT_EQ(manager.SaveCursorRecords(path, CString(dir_.c_str()), list), 1);
  CArray<CursorRecord> loaded;
  ASSERT_EQ(manager.LoadCursorRecords(path, Path("tmp.png"), &loaded), 1);
  ASSERT_EQ(loaded.GetSize(), 2);
  EXPECT_FALSE(loaded[0].cursorImage);
  EXPECT_EQ(HandleId(loaded[1].cursorImage.get()), 7);
}

TEST_F(AnnotationTest, DamagedCursorFiles) {
  const CString path = Path("bad.cse");
  CArray<CursorRecord> list;
  list.SetSize(2);
  list[0].cursorImage = AdoptBitmapHandle(NewHandle(3));
  list[1].cursorImage = AdoptBitmapHandle(NewHandle(4));
  ASSERT_EQ(manager.SaveCursorRecords(path, CString(dir_.c_str()), list), 1);
  const std::vector<uint8_t> good = ReadBytes(path);
  // The picture part begins after the count and two records of 96 bytes, at offset 196.
  const size_t images = 4 + 2 * 96;
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    INT_PTR records;
    // Number of records that must get a picture; -1 leaves it unchecked.
    int pictures;
  };
  std::vector<Case> cases;
  // 100 bytes are the count and exactly one record, so the second record is missing altogether.
  cases.push_back({"cut inside the records", {good.begin(), good.begin() + 100}, 1, 0});
  // Both records are whole. The second picture lacks its last two bytes and is dropped, while the
  // first one stays.
  cases.push_back({"cut inside the second picture", {good.begin(), good.end() - 2}, 2, 1});
  {
    std::vector<uint8_t> b = good;
    // As with the record counts, the data sets the limit and both pictures are found.
    Put32(b, images, 0x7FFFFFFF);  // a huge picture count
    cases.push_back({"huge picture count", b, 2, 2});
  }
  {
    std::vector<uint8_t> b = good;
    // The size belongs to the first picture. Without it the start of the second cannot be found,
    // so neither is loaded.
    Put32(b, images + 4, 0x7FFFFFFF);  // a huge picture size
    cases.push_back({"huge picture size", b, 2, 0});
  }
  {
    std::vector<uint8_t> b = good;
    Put32(b, images + 4, 0);  // a zero picture size: the PNG bytes are read as the next size
    cases.push_back({"zero picture size", b, 2, -1});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteBytes(path, c.bytes);
    CArray<CursorRecord> loaded;
    // Damage to the records or the pictures still gives 1, and the records read so far are kept.
    EXPECT_EQ(manager.LoadCursorRecords(path, Path("tmp.png"), &loaded), 1);
    EXPECT_EQ(loaded.GetSize(), c.records);
    int pictures = 0;
    for (const CursorRecord& r : loaded) pictures += r.cursorImage ? 1 : 0;
    if (c.pictures >= 0) {
      EXPECT_EQ(pictures, c.pictures);
    }
  }
}

}  // namespace
