/*
 * Writes small caption files into a temporary folder, reads them through the import function that
 * picks a reader by extension, and compares start, length and text with what is expected. Further
 * tests append imports to a filled list, export a list and read it back, and check the reason
 * reported when an export fails. Times are in milliseconds, and a start of -1 marks a caption
 * without a time. Most input cases are tables of raw bytes, so a new format detail can be covered
 * by adding a row.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Montaro/Annotation/CaptionFiles.h"
#include "ReUse/HulTimeline/QorProjManager.h"
#include "tests/support/TempFolder.h"

namespace {

// A plain copy of the three fields that the formats have in common. The defaulted comparison lets
// whole lists be compared at once; other record fields, such as the colour, have to be checked
// separately.
struct Caption {
  int64_t start;
  int64_t duration;
  std::string text;
  bool operator==(const Caption&) const = default;
};

// Lets the test library print captions readably when a comparison fails.
std::ostream& operator<<(std::ostream& os, const Caption& c) {
  return os << "{" << c.start << ", " << c.duration << ", \"" << c.text << "\"}";
}

std::vector<Caption> Captions(const CArray<CaptionRecord>& list, INT_PTR from = 0) {
  std::vector<Caption> out;
  for (INT_PTR i = from; i < list.GetSize(); ++i) out.push_back({list[i].start, list[i].duration, list[i].text.str()});
  return out;
}

// The input is a std::string and not a C string, because UTF-16 input contains zero bytes.
struct Case {
  const char* what;
  std::string bytes;
  std::vector<Caption> expected;
};

// Reads `bytes` as a file of the given name with the dispatching reader.
std::vector<Caption> Import(const std::string& name, const std::string& bytes, int* added = nullptr) {
  // Folder, project and list are new for each call, so no case can see captions from another. The
  // file only has to last until the import returns.
  TempFolder dir;
  CQorProjManager manager;
  CArray<CaptionRecord> list;
  int n = ImportCaptionFile(&manager, dir.Write(name, bytes).c_str(), &list);
  if (added) *added = n;
  return Captions(list);
}

TEST(CaptionFiles, PlainTextGivesOneUntimedCaptionPerLine) {
  // The lengths are given because the literals contain zero bytes, at which a plain C string would
  // end. The mark takes 2 bytes, and the seven characters after it take two bytes each, 14 in all.
  const std::string utf16 = std::string("\xff\xfe", 2) + std::string("A\0\r\0\n\0\n\0B\0 \0\n\0", 14);
  // Plain text has no times, so each caption gets start -1 and a length of 4000. Blanks at both
  // ends of a line are trimmed, and lines left empty give no caption, so "   two words  " becomes
  // "two words" while " \r\n\r\n\t" gives nothing.
  Case cases[] = {
      {"word, empty line, blanks", "first\n\n   two words  \n", {{-1, 4000, "first"}, {-1, 4000, "two words"}}},
      {"CRLF and tabs", "a\r\n\t\r\nb\r\n", {{-1, 4000, "a"}, {-1, 4000, "b"}}},
      {"UTF-8 mark",
       "\xEF\xBB\xBF"
       "caf\xC3\xA9\n",
       {{-1, 4000, "caf\xC3\xA9"}}},
      {"UTF-8 mark alone", "\xEF\xBB\xBF", {}},
      {"UTF-16 with a mark", utf16, {{-1, 4000, "A"}, {-1, 4000, "B"}}},
      {"no final line break", "last", {{-1, 4000, "last"}}},
      {"empty file", "", {}},
      {"blank lines only", " \r\n\r\n\t", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(Import("c.txt", c.bytes), c.expected) << c.what;
}

TEST(CaptionFiles, SubRipBlocksGiveTimedCaptions) {
  // The length is end minus start, so 1500 to 4000 gives 2500, and an end before the start gives
  // 0. Only the first text line of a block is kept. Unreadable times count as 0, but a time line
  // without an arrow gives no caption. 01:02:03.004 is 3600000 + 120000 + 3004 = 3723004. The huge
  // hour count would not fit in 64 bits as milliseconds, and the length comes out at
  // 9000000000000000 instead.
  Case cases[] = {
      {"one block", "1\n00:00:01,500 --> 00:00:04,000\nHello\n", {{1500, 2500, "Hello"}}},
      {"two text lines keep the first",
       "1\n00:00:01,000 --> 00:00:02,000\nline one\nline two\n\n2\n00:00:03,000 --> 00:00:04,000\nnext\n",
       {{1000, 1000, "line one"}, {3000, 1000, "next"}}},
      {"three text lines",
       "1\n00:00:01,000 --> 00:00:02,000\none\ntwo\nthree\n\n2\n00:00:05,000 --> 00:00:06,000\nfive\n",
       {{1000, 1000, "one"}, {5000, 1000, "five"}}},
      {"CRLF and a mark",
       "\xEF\xBB\xBF"
       "1\r\n00:01:00,250 --> 00:01:02,000\r\n  Hi  \r\n\r\n",
       {{60250, 1750, "Hi"}}},
      {"hours and a decimal point", "7\n01:02:03.004 --> 01:02:04.005\nx\n", {{3723004, 1001, "x"}}},
      {"overlapping times stay as given",
       "1\n00:00:05,000 --> 00:00:09,000\nA\n\n2\n00:00:02,000 --> 00:00:06,000\nB\n",
       {{5000, 4000, "A"}, {2000, 4000, "B"}}},
      {"end before start", "1\n00:00:05,000 --> 00:00:01,000\nback\n", {{5000, 0, "back"}}},
      {"number then a blank line", "1\n\n2\n00:00:01,000 --> 00:00:02,000\nok\n", {{1000, 1000, "ok"}}},
      {"time line without an arrow", "1\n00:00:01,000 00:00:02,000\ntext\n", {}},
      {"last block without a text line", "1\n00:00:01,000 --> 00:00:02,000", {{1000, 1000, ""}}},
      {"a lone number at the end", "1\n00:00:01,000 --> 00:00:02,000\nA\n\n2", {{1000, 1000, "A"}}},
      {"malformed times", "1\nabc --> x:y\ntext\n", {{0, 0, "text"}}},
      {"times beyond every number", "1\n1e400 --> 99999999999999:00:00\nbig\n", {{0, 9000000000000000, "big"}}},
      {"empty file", "", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(Import("c.srt", c.bytes), c.expected) << c.what;
}

TEST(CaptionFiles, SamiParagraphsGiveCaptionsWithoutLength) {
  // A caption takes its start from the first SYNC found and its text from the next enCC paragraph,
  // even past another SYNC: the French case pairs start 1000 with "Later". The text is kept raw,
  // with tags and entities. Without a body tag the search starts at position 5, so a SYNC at 0 is
  // missed but one at 6, after "<SAMI>", is found. A paragraph that is never closed is dropped,
  // and the captions before it stay.
  Case cases[] = {
      {"one paragraph",
       "<SAMI><BODY><SYNC Start=2000><P Class=enCC>Hello <i>there</i>\n&nbsp;</P></SYNC></BODY></SAMI>",
       {{2000, 0, "Hello <i>there</i>\n&nbsp;"}}},
      {"another class runs on to the next enCC paragraph",
       "<BODY><SYNC Start=1000><P Class=frCC>Bonjour</P><SYNC Start=3000><P Class=enCC>Later</P></BODY>",
       {{1000, 0, "Later"}}},
      {"two blocks",
       "<BODY><SYNC Start=0><P Class=enCC>a</P><SYNC Start=500><P Class=enCC>b</P></BODY>",
       {{0, 0, "a"}, {500, 0, "b"}}},
      {"no body", "<SYNC Start=10><P Class=enCC>x</P>", {}},  // the search begins at position 5
      {"no body, later block", "<SAMI><SYNC Start=10><P Class=enCC>x</P>", {{10, 0, "x"}}},
      {"missing closing tag", "<BODY><SYNC Start=1><P Class=enCC>a</P><SYNC Start=2><P Class=enCC>b", {{1, 0, "a"}}},
      {"missing Start", "<BODY><SYNC><P Class=enCC>a</P>", {}},
      {"missing paragraph", "<BODY><SYNC Start=5>text", {}},
      {"missing >", "<BODY><SYNC Start=5", {}},
      {"quoted start reads as 0", "<BODY><SYNC Start=\"7\"><P Class=enCC>q</P>", {{0, 0, "q"}}},
      {"tags are case-sensitive", "<body><sync start=1><p class=encc>a</p>", {}},
      {"empty file", "", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(Import("c.smi", c.bytes), c.expected) << c.what;
}

TEST(CaptionFiles, TheExtensionChoosesTheReader) {
  // The same bytes go to every reader, so only the name can change the result. Read as plain text,
  // the three lines give three captions, the number and the time line included. The SAMI and
  // caption list readers are chosen too, but find nothing to add.
  const std::string srt = "1\n00:00:01,000 --> 00:00:02,000\nA\n";
  struct Ext {
    const char* name;
    CaptionFileKind kind;
    size_t captions;
  } cases[] = {
      {"a.srt", kCaptionFileSrt, 1},  {"a.SRT", kCaptionFileSrt, 1},  {"a.b.srt", kCaptionFileSrt, 1},
      {"a.txt", kCaptionFileText, 3}, {"a.sub", kCaptionFileNone, 0}, {"a.smi", kCaptionFileSami, 0},
      {"a.cap", kCaptionFileList, 0}, {"a", kCaptionFileNone, 0},     {"a.srt.bak", kCaptionFileNone, 0},
  };
  for (const Ext& c : cases) {
    EXPECT_EQ(CaptionFileKindOf(c.name), c.kind) << c.name;
    // Starts at a value that no case expects, so the returned count is really checked against the
    // number of captions in the list.
    int added = -1;
    EXPECT_EQ(Import(c.name, srt, &added).size(), c.captions) << c.name;
    EXPECT_EQ(added, static_cast<int>(c.captions)) << c.name;
  }
  // A dot in a folder name is not an extension; only the last part of the path counts.
  EXPECT_EQ(CaptionFileKindOf("dir.srt/file"), kCaptionFileNone);
}

TEST(CaptionFiles, ImportedCaptionsFollowTheExistingOnes) {
  TempFolder dir;
  CQorProjManager manager;
  CArray<CaptionRecord> stored;
  CaptionRecord a;
  a.start = 100;
  a.duration = 50;
  a.text = "stored";
  a.colour = RGB(1, 2, 3);
  stored.Add(a);
  const std::string capPath = dir / "list.cap";
  ASSERT_EQ(manager.SaveCaptionRecords(capPath.c_str(), stored), 1);

  CArray<CaptionRecord> list;
  CaptionRecord existing;
  // The existing caption starts later than all the imported ones. If the import sorted by time, it
  // would not stay first.
  existing.start = 90000;
  existing.text = "existing";
  list.Add(existing);
  EXPECT_EQ(
      ImportCaptionFile(&manager, dir.Write("early.srt", "1\n00:00:01,000 --> 00:00:02,000\nearly\n").c_str(), &list),
      1);
  EXPECT_EQ(ImportCaptionFile(&manager, capPath.c_str(), &list), 1);
  EXPECT_EQ(Captions(list), (std::vector<Caption>{{90000, 0, "existing"}, {1000, 1000, "early"}, {100, 50, "stored"}}));
  EXPECT_EQ(list[2].colour, RGB(1, 2, 3));  // a caption list keeps every field
  EXPECT_EQ(ImportCaptionFile(&manager, (dir / "missing.cap").c_str(), &list), 0);
  // The length of 7 keeps the zero bytes in the file. A damaged list adds nothing, so the list
  // still has its three captions afterwards.
  EXPECT_EQ(ImportCaptionFile(&manager, dir.Write("damaged.cap", std::string("\x05\0\0\0abc", 7)).c_str(), &list), 0);
  EXPECT_EQ(list.GetSize(), 3);
}

TEST(CaptionFiles, ExportedFilesReadBack) {
  TempFolder dir;
  CQorProjManager manager;
  CArray<CaptionRecord> list;
  auto add = [&](int64_t start, int64_t duration, const char* text) {
    CaptionRecord c;
    c.start = start;
    c.duration = duration;
    c.text = text;
    list.Add(c);
  };
  // Each caption after the first tests one difficulty: no start time, a line break inside the
  // text, a negative length and an empty text.
  add(1500, 2500, "first");
  add(-1, 4000, "untimed");
  add(3723004, 1001, "two\r\nlines");
  add(5000, -20, "negative length");
  add(0, 0, "");

  ASSERT_EQ(ExportCaptionFile(&manager, (dir / "out.srt").c_str(), list), 1);
  // The untimed caption is skipped and takes no number, so block 2 is already the caption at
  // 3723004, whose time begins with hour 01. The 48 characters end just after those two digits.
  EXPECT_EQ(TempFolder::Read(dir / "out.srt").substr(0, 48),
            "1\r\n00:00:01,500 --> 00:00:04,000\r\nfirst\r\n\r\n2\r\n01");
  // A text must stay on one line, since the reader keeps only the first. The carriage return and
  // the line feed each become a blank, hence the two blanks. The length of -20 comes back as 0,
  // and the empty text survives because it has a time.
  EXPECT_EQ(Import("out.srt", TempFolder::Read(dir / "out.srt")),
            (std::vector<Caption>{
                {1500, 2500, "first"}, {3723004, 1001, "two  lines"}, {5000, 0, "negative length"}, {0, 0, ""}}));

  ASSERT_EQ(ExportCaptionFile(&manager, (dir / "out.TXT").c_str(), list), 1);
  // Plain text carries no times, so every caption returns with -1 and 4000. Four of the five come
  // back, because the empty one has no line to read.
  EXPECT_EQ(Import("out.txt", TempFolder::Read(dir / "out.TXT")),
            (std::vector<Caption>{
                {-1, 4000, "first"}, {-1, 4000, "untimed"}, {-1, 4000, "two  lines"}, {-1, 4000, "negative length"}}));

  ASSERT_EQ(ExportCaptionFile(&manager, (dir / "out.cap").c_str(), list), 1);
  CArray<CaptionRecord> back;
  // The caption list is the one format here that returns all five unchanged, including the start
  // of -1, the length of -20 and the line break.
  EXPECT_EQ(ImportCaptionList(&manager, (dir / "out.cap").c_str(), &back), 5);
  EXPECT_EQ(Captions(back), Captions(list));

  for (const char* other : {"out.smi", "out.sub", "out"}) {
    EXPECT_EQ(ExportCaptionFile(&manager, (dir / other).c_str(), list), 0) << other;
    EXPECT_FALSE(std::filesystem::exists(dir / other)) << other;
  }
  EXPECT_EQ(ExportCaptionFile(&manager, (dir / "missing/out.srt").c_str(), list), 0);
}

// An export that writes nothing gives its reason, and leaves no empty file behind.
TEST(CaptionFiles, AnExportThatWritesNothingSaysWhy) {
  TempFolder dir;
  CQorProjManager manager;
  CArray<CaptionRecord> timed, untimed, textless;
  CaptionRecord c;
  // One record is changed step by step and added after each step. The textless caption therefore
  // has no start time either, which is why it fails as .srt for want of a time and as .txt for
  // want of text.
  c.start = 1000;
  c.duration = 2000;
  c.text = "words";
  timed.Add(c);
  c.start = -1;
  untimed.Add(c);
  c.text = " \r\n ";
  textless.Add(c);
  // A read-only file makes the write fail although its folder exists, unlike the cases with a
  // missing folder.
  const std::string readOnly = dir.Write("kept.srt", "the user's file");
  SetFileAttributesA(readOnly.c_str(), FILE_ATTRIBUTE_READONLY);
  struct Case {
    const char* name;
    const CArray<CaptionRecord>* captions;
    CaptionExportFailure failure;
  } cases[] = {
      {"out.smi", &timed, kCaptionExportUnknownKind},
      {"out", &timed, kCaptionExportUnknownKind},
      {"untimed.srt", &untimed, kCaptionExportNoStartTimes},
      {"empty.srt", &textless, kCaptionExportNoStartTimes},
      {"textless.txt", &textless, kCaptionExportNoText},
      {"missing/out.srt", &timed, kCaptionExportNotWritten},
      {"missing/out.cap", &timed, kCaptionExportNotWritten},
      {"kept.srt", &timed, kCaptionExportNotWritten},
      {"timed.srt", &timed, kCaptionExportNone},
      {"untimed.txt", &untimed, kCaptionExportNone},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    const std::string path = dir / k.name;
    CaptionExportFailure failure = kCaptionExportNone;
    // Noted before the export, because kept.srt is there already and its presence afterwards would
    // say nothing about the export.
    const bool existed = std::filesystem::exists(path);
    EXPECT_EQ(ExportCaptionFile(&manager, path.c_str(), *k.captions, &failure), k.failure == kCaptionExportNone);
    EXPECT_EQ(failure, k.failure);
    if (!existed) {
      // A file may appear only when the export succeeded, so a failed one must not leave a new
      // file.
      EXPECT_EQ(std::filesystem::exists(path), k.failure == kCaptionExportNone);
    }
  }
  // The refused export must not have emptied or changed the file that was there.
  EXPECT_EQ(TempFolder::Read(readOnly), "the user's file");
}

}  // namespace
