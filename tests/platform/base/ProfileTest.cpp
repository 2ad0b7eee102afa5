/*
 * Exercises the private profile (INI file) calls against real files in a temporary folder. Most
 * tests write a file with known bytes, call the API on it, and compare either the value read back
 * or the complete file text, so both parsing and rewriting are pinned down. Two small helpers turn
 * the C-style buffers into strings and lists. Error cases check the last-error code right after
 * the failing call, because a later call may overwrite it. The final tests cover parallel writers
 * and malformed input.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/Error.h"
#include "platform/base/FileSystem.h"
#include "platform/base/Profile.h"
#include "tests/support/TempFolder.h"

namespace {

// Returns the value as a string and drops the count the call reports, so tests about counts call
// the API directly. The 260-byte buffer limits a value to 259 characters. A null def is passed on
// as it is, which one test relies on.
std::string Get(const char* section, const char* key, const std::string& file, const char* def = "") {
  char buf[260];
  GetPrivateProfileStringA(section, key, def, buf, sizeof(buf), file.c_str());
  return buf;
}

// A zero-separated list as a vector.
std::vector<std::string> List(const char* buf, DWORD length) {
  // An item is stored when its zero is met, so text after the last zero within length would be
  // dropped. The length passed in must therefore count each item's own zero, as the list calls do:
  // "LogConfig\0Other\0" has length 16 and gives two items.
  std::vector<std::string> items;
  std::string current;
  for (DWORD i = 0; i < length; ++i) {
    if (buf[i] == '\0') {
      items.push_back(current);
      current.clear();
    } else {
      current += buf[i];
    }
  }
  return items;
}

// Shared by the reading, listing and writing tests, so a change here also changes the lists and
// file texts they expect. The blanks around "LangSel = 2 " and the blank line before [Other] are
// deliberate: one tests trimming, the other where a new key is inserted.
const char* kSample =
    "; settings\r\n"
    "[LogConfig]\r\n"
    "LangSel = 2 \r\n"
    "ShowLangSel=1\r\n"
    "Quoted=\"  spaced  \"\r\n"
    "Single='x'\r\n"
    "Half=\"open\r\n"
    "Empty=\r\n"
    "\r\n"
    "[Other]\r\n"
    "key=other\r\n";

}  // namespace

TEST(Profile, ReadsValuesWithWindowsRules) {
  TempFolder dir;
  const std::string f = dir.Write("LogConfig.dat", kSample);
  struct Case {
    const char* section;
    const char* key;
    const char* expected;
  };
  const Case cases[] = {
      {"LogConfig", "LangSel", "2"},          // trimmed
      {"logconfig", "LANGSEL", "2"},          // names ignore case
      {"LogConfig", "Quoted", "  spaced  "},  // quotes around the whole value go
      {"LogConfig", "Single", "x"},
      {"LogConfig", "Half", "\"open"},  // a quote on one side stays
      {"LogConfig", "Empty", ""},
      {"LogConfig", "Missing", "dflt"},
      {"Nope", "LangSel", "dflt"},
      {"Other", "key", "other"},
  };
  // The default "dflt" differs from every stored value, so an empty result for Empty proves the
  // key was found, while Missing and the unknown section fall back.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.section) + "/" + c.key);
    EXPECT_EQ(Get(c.section, c.key, f, "dflt"), c.expected);
  }
  // Trailing blanks are stripped from the default too, not just from values in the file.
  EXPECT_EQ(Get("LogConfig", "Missing", f, "with blanks   "), "with blanks");
  EXPECT_EQ(Get("LogConfig", "Missing", f, nullptr), "");
  // A missing file behaves like a missing key: the default comes back.
  EXPECT_EQ(Get("LogConfig", "LangSel", dir / "missing.dat", "d"), "d");
  EXPECT_EQ(GetFileAttributesA((dir / "missing.dat").c_str()), INVALID_FILE_ATTRIBUTES);  // reading creates nothing
  EXPECT_EQ(Get("LogConfig", "LangSel", dir / "LOGCONFIG.DAT"), "2");                     // file name in other capitals
}

TEST(Profile, ListsSectionsAndKeys) {
  TempFolder dir;
  const std::string f = dir.Write("s.dat", kSample);
  char buf[256];
  // A null section asks for the section names, and a null key further down asks for the key names
  // of one section. Both come back as zero-separated lists.
  DWORD n = GetPrivateProfileStringA(nullptr, nullptr, "d", buf, sizeof(buf), f.c_str());
  EXPECT_EQ(List(buf, n), (std::vector<std::string>{"LogConfig", "Other"}));
  // The count leaves out the second zero that closes the list, so that zero sits exactly at
  // buf[n].
  EXPECT_EQ(buf[n], '\0');
  // 9 + 1 + 5 + 1 = 16: each name with its own zero, without the closing one.
  EXPECT_EQ(n, std::string("LogConfig").size() + 1 + std::string("Other").size() + 1);
  n = GetPrivateProfileSectionNamesA(buf, sizeof(buf), f.c_str());
  EXPECT_EQ(List(buf, n).size(), 2u);
  // Names are listed in file order and trimmed: "LangSel = 2 " is listed as "LangSel".
  n = GetPrivateProfileStringA("LogConfig", nullptr, "d", buf, sizeof(buf), f.c_str());
  EXPECT_EQ(List(buf, n), (std::vector<std::string>{"LangSel", "ShowLangSel", "Quoted", "Single", "Half", "Empty"}));
  // This call returns whole "key=value" entries rather than bare key names.
  n = GetPrivateProfileSectionA("Other", buf, sizeof(buf), f.c_str());
  EXPECT_EQ(List(buf, n), (std::vector<std::string>{"key=other"}));
  // For the key list of an unknown section the default "d" is not used: the result is an empty
  // list, still closed by two zeros.
  n = GetPrivateProfileStringA("Missing", nullptr, "d", buf, sizeof(buf), f.c_str());
  EXPECT_EQ(n, 0u);
  EXPECT_EQ(buf[0], '\0');
  EXPECT_EQ(buf[1], '\0');
}

TEST(Profile, TruncationFollowsTheDocumentedCounts) {
  TempFolder dir;
  const std::string f = dir.Write("t.dat", "[S]\r\nk=abcdefghij\r\nsecond=1\r\n");
  char buf[32];
  // Filling with 'X' makes a terminator that was not written show up, since stale zeros can't
  // stand in for it.
  std::memset(buf, 'X', sizeof(buf));
  // A single value cut short keeps size - 1 characters and one zero: size 5 gives "abcd" and the
  // count 4.
  EXPECT_EQ(GetPrivateProfileStringA("S", "k", "", buf, 5, f.c_str()), 4u);
  EXPECT_STREQ(buf, "abcd");
  // Ten characters and the zero fit exactly in 11 bytes, so nothing is cut.
  EXPECT_EQ(GetPrivateProfileStringA("S", "k", "", buf, 11, f.c_str()), 10u);
  EXPECT_EQ(GetPrivateProfileStringA("S", "k", "", buf, 0, f.c_str()), 0u);
  // A list cut short ends in two zeros and counts size - 2.
  std::memset(buf, 'X', sizeof(buf));
  // With size 6, four bytes of list data remain, "k\0se", followed by two zeros. The second name
  // is cut in the middle.
  EXPECT_EQ(GetPrivateProfileStringA("S", nullptr, "", buf, 6, f.c_str()), 4u);
  // The explicit length 6 is needed because the expected text contains zeros, where a plain
  // literal would stop.
  EXPECT_EQ(std::string(buf, 6), std::string("k\0se\0\0", 6));
  // One byte has no room for two zeros, so a single zero is written and the count is 0.
  EXPECT_EQ(GetPrivateProfileStringA("S", nullptr, "", buf, 1, f.c_str()), 0u);
  EXPECT_EQ(buf[0], '\0');
  // Exactly enough room for "k\0second\0\0".
  EXPECT_EQ(GetPrivateProfileStringA("S", nullptr, "", buf, 10, f.c_str()), 9u);
  EXPECT_EQ(std::string(buf, 10), std::string("k\0second\0\0", 10));
}

TEST(Profile, IntegersReadAsWindowsDoes) {
  TempFolder dir;
  // Each key holds one kind of number text: plain, negative, no digits, empty, digits followed by
  // letters, and leading blanks.
  const std::string f = dir.Write("i.dat", "[N]\r\na=42\r\nb=-5\r\nc=abc\r\nd=\r\ne=12xy\r\nf=  7\r\n");
  EXPECT_EQ(GetPrivateProfileIntA("N", "a", 9, f.c_str()), 42u);
  // The call returns an unsigned value, so a negative number has to be cast back to int before
  // comparing.
  EXPECT_EQ(static_cast<int>(GetPrivateProfileIntA("N", "b", 9, f.c_str())), -5);
  // Text without digits reads as 0, not as the default 9, unlike the empty value below.
  EXPECT_EQ(GetPrivateProfileIntA("N", "c", 9, f.c_str()), 0u);
  EXPECT_EQ(GetPrivateProfileIntA("N", "d", 9, f.c_str()), 9u);  // empty: the default
  // Reading stops at the first character that is not a digit, so "12xy" gives 12.
  EXPECT_EQ(GetPrivateProfileIntA("N", "e", 9, f.c_str()), 12u);
  EXPECT_EQ(GetPrivateProfileIntA("N", "f", 9, f.c_str()), 7u);
  EXPECT_EQ(GetPrivateProfileIntA("N", "missing", 9, f.c_str()), 9u);
}

TEST(Profile, WritesKeepTheOtherLines) {
  TempFolder dir;
  const std::string f = dir.Write("w.dat", kSample);
  // The names match without regard to case, yet the file keeps its own spelling: "LangSel = 2 "
  // becomes "LangSel=5", without the blanks.
  ASSERT_TRUE(WritePrivateProfileStringA("logconfig", "langsel", "5", f.c_str()));  // in place
  // The new entry lands after "Empty=" and before the blank line, so the gap between the sections
  // survives.
  ASSERT_TRUE(WritePrivateProfileStringA("LogConfig", "New", "n", f.c_str()));      // after the last entry
  // A null value deletes the key. The [Other] header stays although its section is now empty.
  ASSERT_TRUE(WritePrivateProfileStringA("Other", "key", nullptr, f.c_str()));      // deleted
  ASSERT_TRUE(WritePrivateProfileStringA("Added", "k", "v", f.c_str()));            // new section at the end
  // Comparing the whole text also proves that the comment line, the quotes and the order of the
  // untouched lines are kept.
  EXPECT_EQ(TempFolder::Read(f),
            "; settings\r\n"
            "[LogConfig]\r\n"
            "LangSel=5\r\n"
            "ShowLangSel=1\r\n"
            "Quoted=\"  spaced  \"\r\n"
            "Single='x'\r\n"
            "Half=\"open\r\n"
            "Empty=\r\n"
            "New=n\r\n"
            "\r\n"
            "[Other]\r\n"
            "[Added]\r\n"
            "k=v\r\n");
  // With the key null as well, the header goes together with its entries.
  ASSERT_TRUE(WritePrivateProfileStringA("Other", nullptr, nullptr, f.c_str()));  // section deleted
  EXPECT_EQ(TempFolder::Read(f).find("[Other]"), std::string::npos);
  // Deleting what is not there changes nothing and creates nothing.
  EXPECT_TRUE(WritePrivateProfileStringA("None", "k", nullptr, (dir / "none.dat").c_str()));
  EXPECT_EQ(GetFileAttributesA((dir / "none.dat").c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST(Profile, WritesCreateFilesAndKeepLineEndings) {
  TempFolder dir;
  const std::string f = dir / "new.dat";
  ASSERT_TRUE(WritePrivateProfileStringA("Section", "kuan", "-5", f.c_str()));
  // A file created by a write gets CRLF line ends.
  EXPECT_EQ(TempFolder::Read(f), "[Section]\r\nkuan=-5\r\n");
  EXPECT_EQ(static_cast<int>(GetPrivateProfileIntA("Section", "kuan", 0, f.c_str())), -5);
  // The file starts with a UTF-8 byte order mark and uses bare line feeds. The added line must
  // follow the same line ending, and the mark must stay in front without hiding section [A] from
  // the search.
  const std::string lf = dir.Write("lf.dat", "\xEF\xBB\xBF[A]\nx=1\n");
  ASSERT_TRUE(WritePrivateProfileStringA("A", "y", "2", lf.c_str()));
  EXPECT_EQ(TempFolder::Read(lf), "\xEF\xBB\xBF[A]\nx=1\ny=2\n");
  EXPECT_EQ(Get("A", "x", lf), "1");
}

TEST(Profile, WriteFailuresAreReported) {
  TempFolder dir;
  // The folder "no" does not exist. A write creates a missing file but not a missing folder.
  EXPECT_FALSE(WritePrivateProfileStringA("S", "k", "v", (dir / "no/such.dat").c_str()));
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  const std::string ro = dir.Write("ro.dat", "[S]\r\nk=old\r\n");
  ASSERT_TRUE(SetFileAttributesA(ro.c_str(), FILE_ATTRIBUTE_READONLY));
  EXPECT_FALSE(WritePrivateProfileStringA("S", "k", "new", ro.c_str()));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_EQ(Get("S", "k", ro), "old");
  // A line break would make lines of its own.
  const std::string f = dir.Write("f.dat", "[S]\r\nk=old\r\n");
  // If this value were stored as it is, it would add a section [T] with its own key. The call
  // refuses it, and the check at the end shows that the file is unchanged.
  EXPECT_FALSE(WritePrivateProfileStringA("S", "k", "a\r\n[T]\r\nx=1", f.c_str()));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  // A write needs a section name, even though a read with a null section has a meaning.
  EXPECT_FALSE(WritePrivateProfileStringA(nullptr, "k", "v", f.c_str()));
  EXPECT_EQ(TempFolder::Read(f), "[S]\r\nk=old\r\n");
}

// A settings file that exists but cannot be read is never replaced by a write: the write would
// keep only its own key. Here the file cannot be read because its name is a link that loops
// (and, for a user other than root, because it has no read permission).
TEST(Profile, AFileThatCannotBeReadIsLeftAlone) {
  TempFolder dir;
  struct Case {
    std::string path;
    std::string link;  // the link's target afterwards ("" for a plain file)
    std::string text;  // the file's content afterwards
  };
  std::vector<Case> cases;
  const std::string loop = dir / "loop.dat";
  // The link target is relative to the link's own folder, so it points at itself and opening it
  // fails.
  ASSERT_EQ(symlink("loop.dat", loop.c_str()), 0);
  cases.push_back({loop, "loop.dat", ""});
  // Root can read a file whatever its permission bits say, so this case would not fail for root
  // and is skipped.
  if (geteuid() != 0) {
    const std::string locked = dir.Write("locked.dat", "[S]\r\nk=old\r\nother=1\r\n");
    // Mode 0200 allows writing but not reading. An implementation that treated a failed read as an
    // empty file could still write here and lose "other=1".
    ASSERT_EQ(chmod(locked.c_str(), 0200), 0);
    cases.push_back({locked, "", "[S]\r\nk=old\r\nother=1\r\n"});
  }
  for (const Case& c : cases) {
    EXPECT_FALSE(WritePrivateProfileStringA("S", "k", "new", c.path.c_str())) << c.path;
    EXPECT_NE(GetLastError(), ERROR_SUCCESS) << c.path;
    EXPECT_FALSE(WritePrivateProfileStringA("S", nullptr, nullptr, c.path.c_str())) << c.path;
    // The literal adds a zero of its own, so "k=new\0" ends in the two zeros that close a list.
    EXPECT_FALSE(WritePrivateProfileSectionA("S", "k=new\0", c.path.c_str())) << c.path;
    // Reading gives the default and says why.
    EXPECT_EQ(Get("S", "k", c.path, "d"), "d") << c.path;
    // The error must tell an unreadable file from an absent one, since absence is what permits a
    // write to create it.
    EXPECT_NE(GetLastError(), ERROR_FILE_NOT_FOUND) << c.path;
    if (!c.link.empty()) {
      char target[64] = {};
      // readlink adds no terminator, so the buffer starts zero-filled and one byte is held back.
      ASSERT_GT(readlink(c.path.c_str(), target, sizeof target - 1), 0) << c.path;
      EXPECT_EQ(std::string(target), c.link);
    } else {
      // Read permission is given back so that the test itself can compare the content.
      chmod(c.path.c_str(), 0600);
      EXPECT_EQ(TempFolder::Read(c.path), c.text);
    }
  }
  // Nothing was left beside them either.
  const auto entries = std::distance(std::filesystem::directory_iterator(dir.path()), {});
  // A temporary file left by a failed write would raise this count. It is 1 for root and 2 for
  // other users.
  EXPECT_EQ(static_cast<size_t>(entries), cases.size());
}

TEST(Profile, SectionWrites) {
  TempFolder dir;
  const std::string f = dir.Write("sec.dat", "[A]\r\nold=1\r\nold2=2\r\n\r\n[B]\r\nb=1\r\n");
  // Section "a" matches [A], and the new entries replace both old ones. The blank line before [B]
  // is kept.
  ASSERT_TRUE(WritePrivateProfileSectionA("a", "x=1\0y=2\0", f.c_str()));
  EXPECT_EQ(TempFolder::Read(f), "[A]\r\nx=1\r\ny=2\r\n\r\n[B]\r\nb=1\r\n");
  ASSERT_TRUE(WritePrivateProfileSectionA("C", "c=3\0", f.c_str()));
  EXPECT_EQ(Get("C", "c", f), "3");
  // A null list removes the section, so its key now reads as the default.
  ASSERT_TRUE(WritePrivateProfileSectionA("B", nullptr, f.c_str()));
  EXPECT_EQ(Get("B", "b", f, "gone"), "gone");
}

// Each write must keep the lines the other threads have added, so reading, changing and storing
// the file has to be one step. Otherwise some of the 4 * 25 = 100 keys would be missing.
TEST(Profile, ConcurrentWritersLoseNothing) {
  TempFolder dir;
  const std::string f = dir / "many.dat";
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([t, &f] {
      for (int i = 0; i < 25; ++i) {
        std::string key = "k" + std::to_string(t) + "_" + std::to_string(i);
        EXPECT_TRUE(WritePrivateProfileStringA("S", key.c_str(), std::to_string(i).c_str(), f.c_str()));
      }
    });
  }
  for (auto& th : threads) th.join();
  for (int t = 0; t < 4; ++t) {
    for (int i = 0; i < 25; ++i) {
      std::string key = "k" + std::to_string(t) + "_" + std::to_string(i);
      // The default -1 lies outside the stored range 0 to 24, so a lost key can't pass for a
      // stored value.
      EXPECT_EQ(GetPrivateProfileIntA("S", key.c_str(), -1, f.c_str()), static_cast<UINT>(i)) << key;
    }
  }
}

TEST(Profile, DamagedFilesReadSafely) {
  TempFolder dir;
  // The length 34 keeps the embedded zeros and stops right after the 'k', so the 5000 equals signs
  // join that same line.
  std::string junk("[unterminated\r\n=novalue\r\n\0\0\xff\xfe[x]\rk\r\n", 34);
  junk += std::string(5000, '=');
  const std::string f = dir.Write("junk.dat", junk);
  // A header without its closing bracket still names a section, and a line starting with '=' is an
  // entry whose key is the empty string.
  EXPECT_EQ(Get("unterminated", "", f, "d"), "novalue");
  // Here "[x]" comes after other bytes on its line, so it does not open a section.
  EXPECT_EQ(Get("x", "k", f, "d"), "d");
  ASSERT_TRUE(WritePrivateProfileStringA("unterminated", "k", "v", f.c_str()));
  EXPECT_EQ(Get("unterminated", "k", f), "v");
}
