/*
 * Pins down how CFileDataManager reads and writes ini entries, splits text into lines and tab
 * tables, edits text in place and reads raw or length-prefixed bytes. Each test fills a TempFolder
 * of its own with files whose bytes are known exactly, calls the static functions on them, and
 * compares result codes, outputs and file contents. Steps inside a test often build on each other:
 * an array, a handle, an offset or a file left by one call is the input of the next, so their
 * order matters. Buffers handed out by the byte readers belong to the test, which frees them with
 * delete[].
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "ReUse/FileDataManager.h"
#include "tests/support/TempFolder.h"

namespace {

// Copies the array into a standard vector, so that one EXPECT_EQ compares the count, the order and
// the texts together and prints both sides when they differ.
std::vector<std::string> ToVector(const CStringArray& a) {
  std::vector<std::string> v;
  for (INT_PTR i = 0; i < a.GetSize(); ++i) v.push_back(a[i].str());
  return v;
}

using Lines = std::vector<std::string>;

// Builds the length field by shifting, so the low byte comes first whatever the machine's own byte
// order: 1000 (0x3E8) becomes E8 03 00 00. The brace list gives a string of four characters even
// when some are zero.
std::string Le32(uint32_t v) {
  return std::string{static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF),
                     static_cast<char>((v >> 16) & 0xFF), static_cast<char>(v >> 24)};
}

}  // namespace

TEST(IniSettings, ReadAndWriteWithTheSystemConventions) {
  TempFolder dir;
  // The blanks after the equals sign are not part of the value: `kuan= 12` must read as "12".
  const std::string f = dir.Write("globalconfig.dat",
                                  "[UserInfoEdit]\r\nkuan= 12\r\nzimu=abc\r\nneg=  -7x\r\n"
                                  "two=2\r\nempty=\r\n");
  struct Case {
    const char* key;
    const char* text;
    int number;
    BOOL flag;
  };
  // Numbers come from the leading sign and digits, so "-7x" gives -7 and "abc" gives 0. The flag
  // is TRUE for the nonzero numbers here, including -7 and 2, not just for 1. A missing key reads
  // the same as an empty value.
  const Case cases[] = {
      {"kuan", "12", 12, TRUE}, {"zimu", "abc", 0, FALSE}, {"neg", "-7x", -7, TRUE},
      {"two", "2", 2, TRUE},    {"empty", "", 0, FALSE},   {"missing", "", 0, FALSE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(CFileDataManager::ReadIniString(f.c_str(), "UserInfoEdit", c.key), c.text);
    EXPECT_EQ(CFileDataManager::ReadIniInt(f.c_str(), "UserInfoEdit", c.key), c.number);
    EXPECT_EQ(CFileDataManager::ReadIniBool(f.c_str(), "UserInfoEdit", c.key), c.flag);
  }
  // The key is new to an existing section, and the value must come back with its sign both as text
  // and as a number.
  EXPECT_EQ(CFileDataManager::WriteIniInt(f.c_str(), "UserInfoEdit", "toumingdu", -5), 1);
  EXPECT_EQ(CFileDataManager::ReadIniString(f.c_str(), "UserInfoEdit", "toumingdu"), "-5");
  EXPECT_EQ(CFileDataManager::ReadIniInt(f.c_str(), "UserInfoEdit", "toumingdu"), -5);
  // A missing settings file reads as empty and is not created by reading.
  const std::string missing = dir / "LogConfig.dat";
  EXPECT_EQ(CFileDataManager::ReadIniString(missing.c_str(), "LogConfig", "LangSel"), "");
  EXPECT_EQ(CFileDataManager::ReadIniInt(missing.c_str(), "LogConfig", "LangSel"), 0);
  EXPECT_EQ(GetFileAttributesA(missing.c_str()), INVALID_FILE_ATTRIBUTES);
  // Writing, unlike reading, makes the file; the check just above has shown that it was still
  // absent.
  EXPECT_EQ(CFileDataManager::WriteIniInt(missing.c_str(), "LogConfig", "ShowLangSel", 1), 1);
  EXPECT_TRUE(CFileDataManager::ReadIniBool(missing.c_str(), "LogConfig", "ShowLangSel"));
  // A long value reads back whole.
  std::string longValue(5000, 'v');
  // The section S is new to this file too. A reader with a fixed buffer shorter than 5000
  // characters would cut the value.
  EXPECT_EQ(CFileDataManager::WriteIniString(f.c_str(), "S", "long", longValue.c_str()), 1);
  EXPECT_EQ(CFileDataManager::ReadIniString(f.c_str(), "S", "long"), CString(longValue.c_str()));
}

// A text the user typed over several lines (a description, the user information text) is kept:
// each value stays one line of the file, and reads back as it was written.
TEST(IniSettings, LineBreaksAndBackslashesReadBackAsWritten) {
  TempFolder dir;
  const std::string f = dir / "prodconfig.dat";
  // The stored form has to keep apart a real line break, a lone CR or LF, and a typed backslash
  // that happens to be followed by n or r, as in c:\new\robot. A backslash at the very end must
  // not swallow anything either.
  const char* const texts[] = {"two\r\nlines",   "a\nb\rc",      "\r\n\r\nempty lines\r\n",
                               "c:\\new\\robot", "ends with \\", "\\n is no line break",
                               "plain"};
  int k = 0;
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    const CString key = "k" + std::to_string(k++);
    ASSERT_EQ(CFileDataManager::WriteIniString(f.c_str(), "Production_EditConfig", key, text), 1);
    EXPECT_EQ(CFileDataManager::ReadIniString(f.c_str(), "Production_EditConfig", key), CString(text));
  }
  // One line per entry, whatever the values hold.
  const std::string file = TempFolder::Read(f);
  size_t lines = 0;
  // The comparison adds 1 for a line feed and 0 for other bytes.
  for (char c : file) lines += c == '\n';
  // One section header and seven entries make 8 lines; a value stored with a raw line feed would
  // raise the count.
  EXPECT_EQ(lines, 1u + std::size(texts)) << file;
  // A backslash that begins no escape, written by hand, stays as it stands.
  const std::string hand = dir.Write("hand.dat", "[S]\r\npath=C:\\data\\x\r\n");
  EXPECT_EQ(CFileDataManager::ReadIniString(hand.c_str(), "S", "path"), "C:\\data\\x");
}

TEST(IniSettings, FailedWritesAreReported) {
  TempFolder dir;
  // The folder "no" does not exist, and a write does not make it.
  EXPECT_EQ(CFileDataManager::WriteIniString((dir / "no/folder.dat").c_str(), "S", "k", "v"), 0);
  const std::string f = dir.Write("ro.dat", "[S]\r\nk=old\r\n");
  SetFileAttributesA(f.c_str(), FILE_ATTRIBUTE_READONLY);
  // The refused write returns 0 and must leave the old value readable, as the next check shows.
  EXPECT_EQ(CFileDataManager::WriteIniInt(f.c_str(), "S", "k", 3), 0);
  EXPECT_EQ(CFileDataManager::ReadIniString(f.c_str(), "S", "k"), "old");
}

TEST(TextFiles, LinesOfAnsiAndUtf16Files) {
  TempFolder dir;
  const std::string ansi = dir.Write("a.txt", "a\r\n\r\nb\r\n");
  CStringArray lines;
  // An entry that is there beforehand shows that the reader adds to the array and does not clear
  // it.
  lines.Add("kept");
  ASSERT_EQ(CFileDataManager::ReadTextFileLines(&lines, ansi.c_str(), "\r\n"), 1);
  // Each separator ends a piece, so the blank line and the end of the file after the last CR LF
  // both give an empty string.
  EXPECT_EQ(ToVector(lines), (Lines{"kept", "a", "", "b", ""}));
  // The same text as UTF-16 with its mark gives the same lines.
  const std::string u16 = dir.Write("u.txt", "\xFF\xFE" + WideToUtf16Le(L"a\r\n\r\nb\r\n"));
  CStringArray wide;
  ASSERT_EQ(CFileDataManager::ReadTextFileLines(&wide, u16.c_str(), "\r\n"), 1);
  EXPECT_EQ(ToVector(wide), (Lines{"a", "", "b", ""}));
  const std::string chinese = dir.Write("c.txt", "\xFF\xFE" + WideToUtf16Le(L"\x5B57\x5E55\n2"));
  CStringArray c;
  // This overload takes the path first and the array second. The characters U+5B57 and U+5E55 must
  // come out as UTF-8 text, and the separator is a lone line feed.
  CFileDataManager::ReadTextFileLines(chinese.c_str(), &c, "\n");
  EXPECT_EQ(ToVector(c), (Lines{u8"字幕", "2"}));
  EXPECT_EQ(CFileDataManager::ReadTextFileLines(nullptr, ansi.c_str(), "\r\n"), 0);
  EXPECT_EQ(CFileDataManager::ReadTextFileLines(&lines, (dir / "none").c_str(), "\r\n"), 0);
  CStringArray blocks;
  // A separator of several characters is matched as a whole, so this one splits at blank lines and
  // not at every line end.
  CFileDataManager::ReadTextFileLines(&blocks, dir.Write("b.txt", "one\r\n\r\ntwo").c_str(), "\r\n\r\n");
  EXPECT_EQ(ToVector(blocks), (Lines{"one", "two"}));
}

TEST(TextFiles, TabTablesByColumn) {
  CStringArray lines;
  // The rows cover an empty middle cell, a leading tab, an indented comment, blank rows, more
  // cells than columns and fewer cells than columns.
  for (const char* l : {"x\t\ty", "\tx", "  //comment", "", "   ", " a \t b \t c \t d ", "only"}) lines.Add(l);
  CStringArray c0, c1, c2;
  c0.Add("old");
  CPtrArray columns;
  columns.Add(&c0);
  columns.Add(&c1);
  columns.Add(&c2);
  // The columns are emptied first, so "old" goes. Comment and blank rows add nothing; the other
  // four add one entry to each column, which keeps the columns aligned by index. Cells lose their
  // outer blanks, the fourth cell "d" is dropped for want of a column, and missing cells become
  // empty strings. The leading tab is dropped as well, so "\tx" puts x in the first column.
  CFileDataManager::ParseTabTable(&lines, &columns);
  EXPECT_EQ(ToVector(c0), (Lines{"x", "x", "a", "only"}));
  EXPECT_EQ(ToVector(c1), (Lines{"", "", "b", ""}));
  EXPECT_EQ(ToVector(c2), (Lines{"y", "", "c", ""}));

  TempFolder dir;
  const std::string f = dir.Write("Transaction.dat", "// key\tname\r\nk1\tFade\r\nk2\tWipe\r\n");
  // columns still holds the addresses of c0, c1 and c2, so the same arrays are refilled and the
  // four earlier rows disappear.
  CFileDataManager::ReadTabTableFile(f.c_str(), &columns);
  EXPECT_EQ(ToVector(c0), (Lines{"k1", "k2"}));
  EXPECT_EQ(ToVector(c1), (Lines{"Fade", "Wipe"}));
  CDWordArray numbers;
  const std::string list = dir.Write("n.txt", "12\r\n x\r\n 7 \r\n-3\r\n");
  EXPECT_EQ(CFileDataManager::ReadIntegerListFile(&numbers, list.c_str(), "\r\n"), 1);
  // Only "12" and the padded " 7 " give entries; "x", "-3" and the empty last line are left out.
  ASSERT_EQ(numbers.GetSize(), 2);
  EXPECT_EQ(numbers[0], 12u);
  EXPECT_EQ(numbers[1], 7u);
}

TEST(ByteFiles, WholeFilesAndAppends) {
  TempFolder dir;
  // Starting at -1 shows that the call sets the size itself, even when it returns 0 for an empty
  // file.
  int size = -1;
  BYTE* data = nullptr;
  EXPECT_EQ(CFileDataManager::ReadWholeFile(dir.Write("empty", "").c_str(), &size, &data), 0);
  EXPECT_EQ(size, 0);
  EXPECT_EQ(data, nullptr);
  const std::string items = dir / "items.dat";
  // The clip-bin pattern: an empty item list still makes the file.
  EXPECT_EQ(CFileDataManager::AppendToFile(items.c_str(), 0, nullptr), 1);
  EXPECT_EQ(GetFileAttributesA(items.c_str()), FILE_ATTRIBUTE_NORMAL);
  // Appending goes on from the current end: 0, then 3, then 2 bytes make the five read back below.
  EXPECT_EQ(CFileDataManager::AppendToFile(items.c_str(), 3, "abc"), 1);
  EXPECT_EQ(CFileDataManager::AppendToFile(items.c_str(), 2, "de"), 1);
  ASSERT_EQ(CFileDataManager::ReadWholeFile(items.c_str(), &size, &data), 1);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(data), static_cast<size_t>(size)), "abcde");
  delete[] data;
  EXPECT_EQ(CFileDataManager::AppendToFile((dir / "no/items.dat").c_str(), 3, "abc"), 0);
  SetFileAttributesA(items.c_str(), FILE_ATTRIBUTE_READONLY);
  EXPECT_EQ(CFileDataManager::AppendToFile(items.c_str(), 1, "x"), 0);

  // The length 9 is given because the literal holds zero bytes. As 16-bit little-endian values the
  // bytes are -1, 2, 16 and -32768, with one byte left over that the wider readers ignore.
  const std::string values = dir.Write("v.bin", std::string("\xFF\xFF\x02\x00\x10\x00\x00\x80\x07", 9));
  CDWordArray shorts, dwords;
  CByteArray bytes;
  EXPECT_EQ(CFileDataManager::ReadShortArrayFile(&shorts, values.c_str()), 1);
  ASSERT_EQ(shorts.GetSize(), 4);
  // The array holds unsigned 32-bit entries, so a negative short must be sign-extended for the
  // cast to give -1 again.
  EXPECT_EQ(static_cast<int32_t>(shorts[0]), -1);
  EXPECT_EQ(shorts[1], 2u);
  EXPECT_EQ(static_cast<int32_t>(shorts[3]), -32768);
  EXPECT_EQ(CFileDataManager::ReadDWordArrayFile(&dwords, values.c_str()), 1);
  // Nine bytes hold two whole 32-bit values; the first, FF FF 02 00, is 0x0002FFFF.
  ASSERT_EQ(dwords.GetSize(), 2);
  EXPECT_EQ(dwords[0], 0x0002FFFFu);
  EXPECT_EQ(CFileDataManager::ReadByteArrayFile(&bytes, values.c_str()), 1);
  EXPECT_EQ(bytes.GetSize(), 9);
  EXPECT_EQ(CFileDataManager::ReadByteArrayFile(&bytes, (dir / "none").c_str()), 0);
}

// A file whose kind bounds its length is read only within that bound: a longer one (damaged, or
// not of its kind) is refused before anything is allocated for it.
TEST(ByteFiles, WholeFilesWithinABound) {
  TempFolder dir;
  struct Case {
    const char* name;
    int64_t length;  // -1: no file
    int limit;
    // 1 means read, 0 means missing or empty, -1 means longer than the limit. The limit itself is
    // still allowed: 10 bytes pass with a limit of 10.
    int result;
  } cases[] = {
      {"missing", -1, 10, 0},
      {"empty", 0, 10, 0},
      {"within", 10, 10, 1},
      {"one over", 11, 10, -1},
      {"far over", 3'000'000'000ll, 1'000'000, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir / c.name;
    if (c.length >= 0) {
      dir.Write(c.name, "");
      std::filesystem::resize_file(path, static_cast<uintmax_t>(c.length));  // sparse: no disk used
    }
    int size = -1;
    BYTE* data = nullptr;
    EXPECT_EQ(CFileDataManager::ReadWholeFileWithin(path.c_str(), c.limit, &size, &data), c.result);
    EXPECT_EQ(size, c.result == 1 ? c.length : 0);
    EXPECT_EQ(data != nullptr, c.result == 1);
    // Deleting a null pointer does nothing, so the refused rows need no branch.
    delete[] data;
  }
  // Without a bound of its kind, a file longer than a byte count can say is not read either.
  int size = -1;
  BYTE* data = nullptr;
  // Uses the file that the last row left in the folder. Its 3,000,000,000 bytes exceed
  // 2,147,483,647, the largest value of the int that carries the size.
  EXPECT_EQ(CFileDataManager::ReadWholeFile((dir / "far over").c_str(), &size, &data), 0);
  EXPECT_EQ(size, 0);
  EXPECT_EQ(data, nullptr);
}

TEST(ByteFiles, SizedBlocks) {
  TempFolder dir;
  // The length fields stand at offsets 0, 7, 11 and 17. The last one claims 1000 bytes where 5
  // follow.
  const std::string f = dir.Write("survey.dat", Le32(3) + "abc" + Le32(0) + Le32(2) + "xy" + Le32(1000) + "short");
  // The null handle makes the first call open the file by its path; later calls pass the same
  // variable on, and the test closes it.
  HANDLE file = nullptr;
  int offset = 0, size = 0;
  BYTE* data = nullptr;
  EXPECT_NE(CFileDataManager::ReadSizedBlock(&file, f.c_str(), &offset, 4, &size, &data), nullptr);
  EXPECT_EQ(size, 3);
  EXPECT_STREQ(reinterpret_cast<char*>(data), "abc");  // zero-terminated
  // 4 bytes of length and 3 of data, so the offset stands at the next length field.
  EXPECT_EQ(offset, 7);
  delete[] data;
  // A length of 0 leaves the data null and moves by the length field only.
  CFileDataManager::ReadSizedBlock(&file, f.c_str(), &offset, 4, &size, &data);
  EXPECT_EQ(size, 0);
  // data still held the freed address of the first block, so this shows that the call clears the
  // pointer itself.
  EXPECT_EQ(data, nullptr);
  EXPECT_EQ(offset, 11);
  CFileDataManager::ReadSizedBlock(&file, f.c_str(), &offset, 4, &size, &data);
  EXPECT_EQ(size, 2);
  EXPECT_STREQ(reinterpret_cast<char*>(data), "xy");
  delete[] data;
  data = nullptr;
  // A length the file cannot hold allocates nothing.
  CFileDataManager::ReadSizedBlock(&file, f.c_str(), &offset, 4, &size, &data);
  EXPECT_EQ(size, 0);
  EXPECT_EQ(data, nullptr);
  CloseHandle(file);
  // A one-byte width, a cut length field, and a missing file.
  file = nullptr;
  offset = 0;
  // The bytes are 02, h, i and 05. With a one-byte width the first block ends at offset 3.
  const std::string small = dir.Write("w1.dat", "\x02hi\x05");
  CFileDataManager::ReadSizedBlock(&file, small.c_str(), &offset, 1, &size, &data);
  EXPECT_STREQ(reinterpret_cast<char*>(data), "hi");
  delete[] data;
  // A four-byte length is asked for at offset 3, where one byte is left.
  CFileDataManager::ReadSizedBlock(&file, small.c_str(), &offset, 4, &size, &data);
  EXPECT_EQ(size, 0);
  EXPECT_EQ(data, nullptr);
  CloseHandle(file);
  file = nullptr;
  offset = 0;
  EXPECT_EQ(CFileDataManager::ReadSizedBlock(&file, (dir / "none").c_str(), &offset, 4, &size, &data), nullptr);
  EXPECT_EQ(data, nullptr);
}

TEST(TextEdits, SectionsInsertsReplacesAndSearches) {
  TempFolder dir;
  const std::string f = dir.Write("menu.txt", "head\r\n<begin>\r\nl1\r\nl2\r\n<end>\r\ntail\r\n");
  CStringArray lines;
  EXPECT_EQ(CFileDataManager::ReadTextSection(f.c_str(), "<begin>\r\n", "<end>", &lines), 1);
  // The section starts right behind the first mark, whose text includes its CR LF, and stops
  // before the second; the line end after l2 gives the empty last piece.
  EXPECT_EQ(ToVector(lines), (Lines{"l1", "l2", ""}));
  EXPECT_EQ(CFileDataManager::ReadTextSection(f.c_str(), "<none>", "", &lines), 0);
  CStringArray all;
  // Two empty marks select the whole file.
  EXPECT_EQ(CFileDataManager::ReadTextSection(f.c_str(), "", "", &all), 1);
  EXPECT_EQ(all.GetSize(), 7);

  EXPECT_EQ(CFileDataManager::CountTextLines(f.c_str()), 7);  // the final CR LF gives an empty last line
  // The result is a byte offset: 6 + 9 + 4 + 4 + 7 = 30. The last argument says whether capitals
  // must match, and -1 means not found.
  EXPECT_EQ(CFileDataManager::FindTextInFile(f.c_str(), "TAIL", FALSE), 30);
  EXPECT_EQ(CFileDataManager::FindTextInFile(f.c_str(), "TAIL", TRUE), -1);

  // TRUE puts the new text behind the text found, FALSE in front of it.
  EXPECT_EQ(CFileDataManager::InsertTextInFile(f.c_str(), "l2\r\n", "l3\r\n", TRUE), 1);
  EXPECT_EQ(CFileDataManager::InsertTextInFile(f.c_str(), "head", ">", FALSE), 1);
  EXPECT_EQ(CFileDataManager::InsertTextInFile(f.c_str(), "missing", "x", FALSE), 0);
  EXPECT_EQ(TempFolder::Read(f), ">head\r\n<begin>\r\nl1\r\nl2\r\nl3\r\n<end>\r\ntail\r\n");
  // Every "l" is replaced in one pass and the new text is not searched again; otherwise "l" to
  // "ll" would not end.
  EXPECT_EQ(CFileDataManager::ReplaceTextInFile(f.c_str(), "l", "ll"), 1);
  EXPECT_EQ(TempFolder::Read(f), ">head\r\n<begin>\r\nll1\r\nll2\r\nll3\r\n<end>\r\ntaill\r\n");
  // Bytes after a zero byte survive an edit.
  const std::string bin = dir.Write("bin.dat", std::string("a=1\0rest", 8));
  EXPECT_EQ(CFileDataManager::ReplaceTextInFile(bin.c_str(), "a=1", "a=2"), 1);
  EXPECT_EQ(TempFolder::Read(bin), std::string("a=2\0rest", 8));
  // A file that cannot be written keeps its content.
  SetFileAttributesA(f.c_str(), FILE_ATTRIBUTE_READONLY);
  EXPECT_EQ(CFileDataManager::ReplaceTextInFile(f.c_str(), "ll", "l"), 0);
  EXPECT_EQ(TempFolder::Read(f), ">head\r\n<begin>\r\nll1\r\nll2\r\nll3\r\n<end>\r\ntaill\r\n");
}
