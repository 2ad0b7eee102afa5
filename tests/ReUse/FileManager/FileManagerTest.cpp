/*
 * Pins down the result codes and file effects of CFileManager: lookups, reads and writes at
 * offsets or through kept handles, text decoding, copying, path splitting, locking and putting
 * finished files in place. Tests that change files work in a TempFolder of their own and read the
 * result back with TempFolder::Read or POSIX calls, so a wrong result code and a wrong file
 * content show up separately. Many steps run on the file left by the step before, and the expected
 * bytes depend on that order. Handles returned by the open and chunk functions are closed by the
 * test, and buffers from ReadFileToBuffer are freed with delete[].
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <set>
#include <string>

#include "ReUse/FileManager.h"
#include "tests/support/FolderFlush.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WorkFiles.h"

namespace {

// Asks for the attributes directly and not through CFileManager::FileExists, so these checks do
// not rest on the class being tested. A folder counts as existing too.
bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// Puts the little-endian byte order mark in front of the encoded text.
std::string Utf16Le(const std::wstring& text) { return "\xFF\xFE" + WideToUtf16Le(text); }

}  // namespace

TEST(FileManagerExists, FilesFoldersPatternsAndUrls) {
  TempFolder dir;
  dir.Write("clip.mp4", "x");
  dir.Write("odd:name.txt", "x");
  struct Case {
    std::string path;
    BOOL exists;
  };
  const Case cases[] = {
      {dir / "clip.mp4", TRUE},       {dir / "CLIP.MP4", TRUE},            // other capitals find the file
      {dir / "missing.mp4", FALSE},   {dir.path(), TRUE},                  // a folder without a trailing separator
      {dir.path() + "/", FALSE},                                           // and with one
      {dir / "*.mp4", TRUE},                                               // a pattern with a match
      {dir / "*.avi", FALSE},         {"http://example.com/a.mp4", TRUE},  // a URL is not looked up
      {"rtsp://host/stream", TRUE},   {dir / "odd:name.txt", TRUE},        // a colon alone makes no URL
      {dir / "gone:name.txt", FALSE}, {"", FALSE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(CFileManager::FileExists(c.path.c_str()), c.exists);
  }
  // Null is checked apart from the table, because a std::string must not be built from a null
  // pointer.
  EXPECT_FALSE(CFileManager::FileExists(nullptr));
}

TEST(FileManagerSize, LengthWithoutSideEffects) {
  TempFolder dir;
  const std::string f = dir.Write("f.bin", std::string(1234, 'a'));
  EXPECT_EQ(CFileManager::GetFileLength(f.c_str()), 1234u);
  // 0 stands for a missing file as well as an empty one, so a caller cannot tell them apart by the
  // length.
  EXPECT_EQ(CFileManager::GetFileLength((dir / "none").c_str()), 0u);
  EXPECT_FALSE(Exists(dir / "none"));  // nothing created
  // FileExists says TRUE for a URL without looking it up, yet its length is 0; existence there
  // does not promise a size.
  EXPECT_EQ(CFileManager::GetFileLength("http://host/x"), 0u);
  EXPECT_EQ(CFileManager::GetFileLength(dir.path().c_str()), 0u);
  // Open elsewhere with write sharing.
  HANDLE writer =
      CreateFileA(f.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_EQ(CFileManager::GetFileLength(f.c_str()), 1234u);
  CloseHandle(writer);
}

TEST(FileManagerAt, OffsetsFollowTheConvention) {
  TempFolder dir;
  const std::string f = dir.Write("data.bin", std::string(100, '.'));
  DWORD n = 0;
  // -1 appends and returns written - 1.
  EXPECT_EQ(CFileManager::WriteFileAt(f.c_str(), "abc", -1, 3, &n), 2);
  EXPECT_EQ(n, 3u);
  EXPECT_EQ(CFileManager::GetFileLength(f.c_str()), 103u);
  // Above 0 is absolute, never cutting.
  EXPECT_EQ(CFileManager::WriteFileAt(f.c_str(), "XY", 10, 2, &n), 12);
  // Two dots on either side show that the neighbours of offsets 10 and 11 were not touched.
  EXPECT_EQ(TempFolder::Read(f).substr(8, 6), "..XY..");
  EXPECT_EQ(CFileManager::GetFileLength(f.c_str()), 103u);
  // A missing file is created.
  EXPECT_EQ(CFileManager::WriteFileAt((dir / "new.bin").c_str(), "z", 0, 1, &n), 1);
  EXPECT_EQ(TempFolder::Read(dir / "new.bin"), "z");
  // Null data and a path that cannot be opened both give -1.
  EXPECT_EQ(CFileManager::WriteFileAt(f.c_str(), nullptr, 0, 1, &n), -1);
  EXPECT_EQ(CFileManager::WriteFileAt((dir / "no/dir.bin").c_str(), "z", 0, 1, &n), -1);

  char buf[8] = {};
  ASSERT_EQ(CFileManager::ReadFileAt(f.c_str(), buf, 10, 2, &n), 1);
  EXPECT_EQ(std::string(buf, n), "XY");
  // A null buffer reports the whole size, whatever the offset.
  ASSERT_EQ(CFileManager::ReadFileAt(f.c_str(), nullptr, 50, 0, &n), 1);
  EXPECT_EQ(n, 103u);
  // The count holds the bytes read; the buffer beyond them stays.
  std::memset(buf, '#', sizeof(buf));
  // The file has 103 bytes, so from offset 101 only "bc" is left of the 8 asked for. A short read
  // still returns 1, and no terminator is added, so callers have to go by n.
  ASSERT_EQ(CFileManager::ReadFileAt(f.c_str(), buf, 101, 8, &n), 1);
  EXPECT_EQ(n, 2u);
  EXPECT_EQ(std::string(buf, 4), "bc##");
  EXPECT_EQ(CFileManager::ReadFileAt((dir / "none").c_str(), buf, 0, 1, &n), 0);
}

TEST(FileManagerAt, ReadFileToBufferAllocatesWhatTheFileHolds) {
  TempFolder dir;
  const std::string f = dir.Write("b.bin", "0123456789");
  BYTE* data = nullptr;
  DWORD n = 0;
  // The buffer takes what follows the offset: 10 - 4 = 6 bytes. The caller owns it.
  ASSERT_EQ(CFileManager::ReadFileToBuffer(f.c_str(), &data, 4, &n), 1);
  EXPECT_EQ(n, 6u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(data), n), "456789");
  delete[] data;
  data = nullptr;
  // An offset at the end leaves nothing to read, which counts as failure, like an offset past the
  // end or below 0.
  EXPECT_EQ(CFileManager::ReadFileToBuffer(f.c_str(), &data, 10, &n), 0);
  EXPECT_EQ(CFileManager::ReadFileToBuffer(f.c_str(), &data, 99, &n), 0);
  EXPECT_EQ(CFileManager::ReadFileToBuffer(f.c_str(), &data, -1, &n), 0);
  EXPECT_EQ(CFileManager::ReadFileToBuffer(dir.Write("empty", "").c_str(), &data, 0, &n), 0);
  EXPECT_EQ(CFileManager::ReadFileToBuffer((dir / "none").c_str(), &data, 0, &n), 0);
  // data was set to null before the refused calls, so this shows that none of them left a buffer
  // behind.
  EXPECT_EQ(data, nullptr);
}

TEST(FileManagerChunks, WriterAndReaderSequences) {
  TempFolder dir;
  const std::string f = dir.Write("chunks.bin", "OLDOLDOLDOLD");
  int offset = 0;
  DWORD n = 0;
  // A null handle makes the call open the file and return the handle, which the next call takes
  // over. The offset is passed by address and grows by the bytes written: 0, 4, 6.
  HANDLE h = CFileManager::WriteFileChunk(nullptr, f.c_str(), "abcd", &offset, 4, &n);
  ASSERT_NE(h, nullptr);
  h = CFileManager::WriteFileChunk(h, f.c_str(), "ef", &offset, 2, &n);
  EXPECT_EQ(offset, 6);
  CloseHandle(h);
  EXPECT_EQ(TempFolder::Read(f), "abcdefOLDOLD");  // the old tail stays
  offset = -1;
  h = CFileManager::WriteFileChunk(nullptr, f.c_str(), "!", &offset, 1, &n);
  // The offset grows from -1 by one byte to 0, although the file now ends at 13. After an append
  // it does not tell where the writing stopped.
  EXPECT_EQ(offset, 0);
  CloseHandle(h);
  EXPECT_EQ(TempFolder::Read(f), "abcdefOLDOLD!");
  EXPECT_EQ(CFileManager::WriteFileChunk(nullptr, f.c_str(), nullptr, &offset, 1, &n), nullptr);
  EXPECT_EQ(CFileManager::WriteFileChunk(nullptr, nullptr, "x", &offset, 1, &n), nullptr);

  char buf[16] = {};
  // With a null handle the offset 2 is where reading starts; the handle is then at position 5.
  h = CFileManager::ReadFileChunk(nullptr, f.c_str(), buf, 2, 3, &n);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(std::string(buf, n), "cde");
  // On an open handle an offset of 0 means "go on from here", not "go to the start", so this reads
  // positions 5 and 6.
  h = CFileManager::ReadFileChunk(h, f.c_str(), buf, 0, 2, &n);  // reads on
  EXPECT_EQ(std::string(buf, n), "fO");
  h = CFileManager::ReadFileChunk(h, f.c_str(), buf, 10, 2, &n);  // moves first
  EXPECT_EQ(std::string(buf, n), "LD");
  // The null buffer gives the whole size, 13, and leaves the position at 12, as the next read
  // shows.
  h = CFileManager::ReadFileChunk(h, f.c_str(), nullptr, 0, 0, &n);
  EXPECT_EQ(n, 13u);
  // Asks for 13 bytes from position 12 and gets the one that is left. The buffer must still have
  // room for the whole file size, since that much is requested.
  h = CFileManager::ReadFileChunk(h, f.c_str(), buf, 0, 0, &n);  // size 0: the whole size, from here
  EXPECT_EQ(std::string(buf, n), "!");
  CloseHandle(h);
  EXPECT_EQ(CFileManager::ReadFileChunk(nullptr, (dir / "none").c_str(), buf, 0, 1, &n), nullptr);
  EXPECT_EQ(CFileManager::ReadFileChunk(nullptr, nullptr, buf, 0, 1, &n), nullptr);
}

TEST(FileManagerOpen, ReadOnlyFilesOpenForWritingWithoutWrites) {
  TempFolder dir;
  const std::string f = dir.Write("ro.bin", "keep");
  ASSERT_TRUE(SetFileAttributesA(f.c_str(), FILE_ATTRIBUTE_READONLY));
  HANDLE h = CFileManager::OpenFileForWrite(f.c_str(), 0);
  ASSERT_NE(h, nullptr);
  // A start value of 9 shows that the write itself sets the count to 0.
  DWORD n = 9;
  WriteFile(h, "xx", 2, &n, nullptr);
  EXPECT_EQ(n, 0u);
  CloseHandle(h);
  // The file opens but takes no bytes, so the result is 0 + 0 and not the -1 of a file that cannot
  // be opened. A caller that tests just for -1 would miss this; n tells the difference.
  EXPECT_EQ(CFileManager::WriteFileAt(f.c_str(), "zz", 0, 2, &n), 0);
  EXPECT_EQ(TempFolder::Read(f), "keep");
  EXPECT_EQ(CFileManager::OpenFileForRead((dir / "none").c_str(), 0), nullptr);
  EXPECT_EQ(CFileManager::OpenFileForWrite(nullptr, 0), nullptr);
}

TEST(FileManagerText, Readers) {
  TempFolder dir;
  // The length is given so that the bytes behind the zero byte reach the file.
  const std::string ansi = dir.Write("a.txt", std::string("line1\r\nline2\0tail", 18));
  EXPECT_EQ(CFileManager::ReadTextFile(ansi.c_str()), "line1\r\nline2");  // ends at the zero byte
  EXPECT_EQ(CFileManager::ReadTextFile((dir / "none").c_str()), "");
  // A UTF-16 file read as text gives the mark and the first character's low byte.
  const std::string u16 = dir.Write("u.txt", Utf16Le(L"Hi \x4E2D"));
  // H is stored as 48 00, and the 00 ends the text.
  EXPECT_EQ(CFileManager::ReadTextFile(u16.c_str()), "\xFF\xFEH");
  EXPECT_EQ(CFileManager::ReadUnicodeTextFile(u16.c_str()), u8"Hi 中");
  // The mark FE FF says that the high byte comes first, so 00 48 is H and 4E 2D is U+4E2D. The
  // length is needed because of the zero byte.
  const std::string be = dir.Write("be.txt", std::string("\xFE\xFF\x00H\x4E\x2D", 6));
  EXPECT_EQ(CFileManager::ReadUnicodeTextFile(be.c_str()), u8"H中");
  EXPECT_EQ(CFileManager::ReadUnicodeTextFile(dir.Write("short", "\xFF\xFE").c_str()), "");
  // This reader keeps the mark as the character U+FEFF in front of the text, while
  // ReadUnicodeTextFile drops it. Code that compares the start of the text has to allow for that.
  EXPECT_EQ(CFileManager::ReadTextFileAnyEncoding(u16.c_str()), u8"\uFEFFHi 中");
  EXPECT_EQ(CFileManager::ReadTextFileAnyEncoding(dir.Write("plain", "abc").c_str()), "abc");

  const std::string log = dir.Write("log.dat", "0123456789");
  EXPECT_EQ(CFileManager::ReadTextFileRange(log.c_str(), 2, 3), "234");
  // A count of 0 means up to the end of the file.
  EXPECT_EQ(CFileManager::ReadTextFileRange(log.c_str(), 7, 0), "789");
  EXPECT_EQ(CFileManager::ReadTextFileRange(log.c_str(), 7, 1000000000), "789");  // never more than the file
  EXPECT_EQ(CFileManager::ReadTextFileFrom(log.c_str(), 4), "456789");
  EXPECT_EQ(CFileManager::ReadTextFileFrom(log.c_str(), 0), "0123456789");
  // Negative offsets are not one case: -1 gives an empty text, while -5 reads from the start.
  EXPECT_EQ(CFileManager::ReadTextFileFrom(log.c_str(), -1), "");
  EXPECT_EQ(CFileManager::ReadTextFileFrom(log.c_str(), -5), "0123456789");
  EXPECT_EQ(CFileManager::ReadTextFileFrom(log.c_str(), 50), "");
}

TEST(FileManagerText, WritersReplaceWholeAndAppend) {
  TempFolder dir;
  // Six bytes, so that writing three without cutting the file would leave "abcsix".
  const std::string f = dir.Write("cmd.bat", "sixsix");
  // The text becomes the whole file: no tail of an older, longer file stays.
  EXPECT_EQ(CFileManager::WriteTextToFile(f.c_str(), "abc"), 3);
  EXPECT_EQ(TempFolder::Read(f), "abc");
  // The result counts the bytes of this call, not the new length of 6. Appending also makes a file
  // that is missing, as the next line shows.
  EXPECT_EQ(CFileManager::AppendTextToFile(f.c_str(), "def"), 3);
  EXPECT_EQ(CFileManager::AppendTextToFile((dir / "new.txt").c_str(), "n"), 1);
  EXPECT_EQ(TempFolder::Read(f), "abcdef");
  EXPECT_EQ(TempFolder::Read(dir / "new.txt"), "n");
  EXPECT_EQ(CFileManager::WriteTextToFile((dir / "no/f").c_str(), "x"), 0);
  ASSERT_TRUE(SetFileAttributesA(f.c_str(), FILE_ATTRIBUTE_READONLY));
  // The old text must survive a refused write, so the file may not be emptied before it is known
  // to be writable.
  EXPECT_EQ(CFileManager::WriteTextToFile(f.c_str(), "lost?"), 0);
  EXPECT_EQ(TempFolder::Read(f), "abcdef");
}

namespace {

// Keeps the permission and special bits and drops the file type. A file that cannot be read gives
// 0, which no row below expects, so a missing file fails the check.
mode_t ModeOf(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

}  // namespace

// A finished file takes the place of the old one whole, with the old file's mode (a new file keeps
// the mode it was made with); the work file's name is gone afterwards.
TEST(FileManagerPlace, AFinishedFileTakesThePlaceAndTheModeOfTheOldOne) {
  // made is the mode expected at the end: oldMode where an old file exists, otherwise workMode.
  // The work file's own mode differs from the old one in both replacing rows, so a plain rename
  // would fail them.
  const struct {
    const char* name;
    bool old;
    mode_t oldMode, workMode, made;
  } kCases[] = {
      {"over a file only its owner and group read", true, 0640, 0644, 0640},
      {"over a file anyone may write", true, 0666, 0600, 0666},
      {"as a new file", false, 0, 0604, 0604},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    TempFolder dir;
    const std::string path = dir / "clip.mp4", work = dir.Write(".clip.mp4.1.part", "the new output");
    // chmod sets the exact bits, whereas the mode of a newly made file also depends on the
    // process's umask.
    ASSERT_EQ(::chmod(work.c_str(), c.workMode), 0);
    if (c.old) {
      // The old text is longer than the new one, so a copy over it without cutting would leave a
      // visible tail.
      dir.Write("clip.mp4", "the old output, longer than the new");
      ASSERT_EQ(::chmod(path.c_str(), c.oldMode), 0);
    }
    ASSERT_TRUE(CFileManager::PutFileInPlace(work.c_str(), path.c_str())) << std::strerror(errno);
    EXPECT_EQ(TempFolder::Read(path), "the new output");
    EXPECT_EQ(ModeOf(path), c.made);
    EXPECT_FALSE(Exists(work));
  }
}

// A folder whose entries cannot be flushed after the rename: the finished file is in place by then,
// and that is what is reported.
TEST(FileManagerPlace, AFileRenamedInPlaceIsReportedInPlaceThoughItsFolderCannotBeFlushed) {
  TempFolder dir;
  const std::string path = dir.Write("clip.mp4", "the old output");
  const std::string work = dir.Write(".clip.mp4.1.part", "the new output");
  const FailedFolderFlush unflushed(dir.path());
  EXPECT_TRUE(CFileManager::PutFileInPlace(work.c_str(), path.c_str())) << std::strerror(errno);
  // Without this check the test would also pass if the folder were not flushed at all; a refused
  // flush shows that the failing path was really taken.
  EXPECT_GT(unflushed.Refused(), 0);
  EXPECT_EQ(TempFolder::Read(path), "the new output");
  EXPECT_FALSE(Exists(work));
}

// A work file that is missing, a folder, or a link (to a file of the user's) is not put in place:
// the old file, the link and the file it names stay as they were.
TEST(FileManagerPlace, OnlyAPlainWorkFileIsPutInPlace) {
  TempFolder dir;
  const std::string path = dir.Write("clip.mp4", "the old output");
  const std::string users = dir.Write("notes.txt", "the user's notes");
  const std::string link = dir / ".clip.mp4.link.part", folder = dir / ".clip.mp4.folder.part";
  // The link leads to a plain file with content, so a check that followed links would accept it
  // and the rename would put the link in place of the clip.
  ASSERT_EQ(::symlink(users.c_str(), link.c_str()), 0);
  ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
  for (const std::string& work : {dir / ".clip.mp4.missing.part", link, folder}) {
    SCOPED_TRACE(work);
    EXPECT_FALSE(CFileManager::PutFileInPlace(work.c_str(), path.c_str()));
    EXPECT_EQ(TempFolder::Read(path), "the old output");
  }
  struct stat st {};
  // lstat looks at the link itself; stat would follow it and report the regular file behind it.
  ASSERT_EQ(::lstat(link.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(TempFolder::Read(users), "the user's notes");
  EXPECT_FALSE(CFileManager::PutFileInPlace(nullptr, path.c_str()));
  // Here the work file is a valid one and the empty target is the reason for the refusal.
  EXPECT_FALSE(CFileManager::PutFileInPlace(users.c_str(), ""));
}

// A work file beside a file is new and empty each time, hidden and named after the file, in the
// file's folder, beside whatever the user has there; a folder that is missing takes none.
TEST(FileManagerPlace, AWorkFileBesideAFileIsANewEmptyFileThatSaysWhatItIs) {
  TempFolder dir;
  const std::string path = dir.Write("clip.mp4", "the user's video");
  // The std::string takes a copy, because the returned CString is a temporary that ends with the
  // statement.
  const std::string first = CFileManager::CreateWorkFileBeside(path.c_str()).GetString();
  // The first work file still exists at this point, so a name chosen from the target alone would
  // clash.
  const std::string second = CFileManager::CreateWorkFileBeside(path.c_str()).GetString();
  ASSERT_FALSE(first.empty());
  ASSERT_FALSE(second.empty());
  EXPECT_NE(first, second);
  for (const std::string& work : {first, second}) {
    SCOPED_TRACE(work);
    EXPECT_EQ(work.compare(0, dir.path().size() + 1, dir.path() + "/"), 0);
    // The name is cut out behind the folder and its separator, since IsWorkFileOf is given a bare
    // file name.
    EXPECT_TRUE(testkit::IsWorkFileOf(work.substr(dir.path().size() + 1), "clip.mp4"));
    struct stat st {};
    ASSERT_EQ(::lstat(work.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_size, 0);
  }
  EXPECT_EQ(TempFolder::Read(path), "the user's video");
  // The user's video and the two work files; anything else left in the folder would raise the
  // count.
  EXPECT_EQ(testkit::NamesIn(dir.path()).size(), 3u);

  // Cleared first, so that the ENOENT checked below must come from this call. The function reports
  // failure by an empty string and the reason by errno, which must still be intact when it
  // returns.
  errno = 0;
  EXPECT_TRUE(CFileManager::CreateWorkFileBeside((dir / "missing/clip.mp4").c_str()).IsEmpty());
  EXPECT_EQ(errno, ENOENT);
  EXPECT_TRUE(CFileManager::CreateWorkFileBeside("").IsEmpty());
  EXPECT_TRUE(CFileManager::CreateWorkFileBeside(nullptr).IsEmpty());
}

TEST(FileManagerCopy, RangesEndTheDestination) {
  TempFolder dir;
  std::string src;
  // Position i holds the letter 'a' + i % 26, so a range copied from a slightly wrong offset does
  // not match.
  for (int i = 0; i < 300; ++i) src += static_cast<char>('a' + i % 26);
  const std::string s = dir.Write("src.bin", src);
  const std::string d = dir.Write("dst.bin", std::string(1000, '#'));
  EXPECT_EQ(CFileManager::CopyFileRange(d.c_str(), 0, s.c_str(), 10, 100), 1);
  EXPECT_EQ(TempFolder::Read(d), src.substr(10, 100));  // exactly 100 bytes remain
  dir.Write("dst.bin", std::string(20, '#'));
  // From offset 290 the 300-byte source has 10 bytes left. The destination ends behind them, at 5
  // + 10 = 15, and loses the last 5 of its 20 bytes.
  EXPECT_EQ(CFileManager::CopyFileRange(d.c_str(), 5, s.c_str(), 290, 100), 1);  // the source ends first
  EXPECT_EQ(TempFolder::Read(d), std::string(5, '#') + src.substr(290));
  // A missing source counts as success here, and the destination is neither cut nor changed.
  // CopyFileFromOffset returns 0 in the same case.
  EXPECT_EQ(CFileManager::CopyFileRange(d.c_str(), 0, (dir / "none").c_str(), 0, 10), 1);  // nothing copied
  EXPECT_EQ(TempFolder::Read(d), std::string(5, '#') + src.substr(290));
  EXPECT_EQ(CFileManager::CopyFileRange((dir / "made.bin").c_str(), 0, s.c_str(), 0, 3), 1);
  EXPECT_EQ(TempFolder::Read(dir / "made.bin"), "abc");
  EXPECT_EQ(CFileManager::CopyFileRange((dir / "no/dst").c_str(), 0, s.c_str(), 0, 3), 0);
}

TEST(FileManagerCopy, FromOffsetAppendsOrPlaces) {
  TempFolder dir;
  const std::string s = dir.Write("s.bin", "0123456789");
  const std::string d = dir.Write("d.bin", "HEAD");
  // The destination offset -1 appends; the last argument is where reading starts in the source, so
  // bytes 6 to 9 are added.
  EXPECT_EQ(CFileManager::CopyFileFromOffset(d.c_str(), s.c_str(), -1, 6), 1);
  EXPECT_EQ(TempFolder::Read(d), "HEAD6789");
  // "89" goes to offset 2 and the destination ends there, which cuts "HEAD6789" down to four
  // bytes.
  EXPECT_EQ(CFileManager::CopyFileFromOffset(d.c_str(), s.c_str(), 2, 8), 1);
  EXPECT_EQ(TempFolder::Read(d), "HE89");
  EXPECT_EQ(CFileManager::CopyFileFromOffset((dir / "new.bin").c_str(), s.c_str(), -1, 0), 1);
  EXPECT_EQ(TempFolder::Read(dir / "new.bin"), "0123456789");
  // A negative source offset, a missing source and an empty source are refused before the
  // destination is touched, as the last check shows.
  EXPECT_EQ(CFileManager::CopyFileFromOffset(d.c_str(), s.c_str(), 0, -2), 0);
  EXPECT_EQ(CFileManager::CopyFileFromOffset(d.c_str(), (dir / "none").c_str(), 0, 0), 0);
  EXPECT_EQ(CFileManager::CopyFileFromOffset(d.c_str(), dir.Write("empty", "").c_str(), 0, 0), 0);
  EXPECT_EQ(TempFolder::Read(d), "HE89");
}

TEST(FileManagerPaths, Pieces) {
  struct Case {
    const char* path;
    const char* extension;
    const char* name;
    const char* title;
    const char* folder;
  };
  // The extension starts at the last dot of the whole path, even when that dot is in a folder
  // name, as in "/my.folder/readme". The name is what follows the last slash, and the title is the
  // name up to its last dot, so ".hidden" has an empty title. The folder is what precedes the last
  // slash; a path without a slash comes back whole, so the folder of "movie.mp4" is "movie.mp4".
  const Case cases[] = {
      {"/clips/movie.final.mp4", ".mp4", "movie.final.mp4", "movie.final", "/clips"},
      {"/my.folder/readme", ".folder/readme", "readme", "readme", "/my.folder"},
      {"/clips/movie", "", "movie", "movie", "/clips"},
      {"/movie.mp4", ".mp4", "movie.mp4", "movie", ""},
      {"movie.mp4", ".mp4", "movie.mp4", "movie", "movie.mp4"},
      {"/clips/.hidden", ".hidden", ".hidden", "", "/clips"},
      {"/clips/", "", "", "", "/clips"},
      {"", "", "", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(CFileManager::GetFileExtension(c.path), c.extension);
    EXPECT_EQ(CFileManager::GetFileNameFromPath(c.path), c.name);
    EXPECT_EQ(CFileManager::GetFileTitleFromPath(c.path), c.title);
    EXPECT_EQ(CFileManager::GetFolderFromPath(c.path), c.folder);
  }
  char exe[MAX_PATH];
  GetModuleFileNameA(nullptr, exe, MAX_PATH);
  std::string path = exe;
  EXPECT_EQ(CFileManager::GetAppFolder(), path.substr(0, path.rfind('/')));
  // The title is the name of the running test program, so renaming that program means changing
  // this text.
  EXPECT_EQ(CFileManager::GetAppTitle(), "test_reuse_filemanager");
  EXPECT_EQ(CFileManager::GetContainingFolder("/clips/a.mp4"), "/clips");
  // Unlike GetFolderFromPath, a bare file name gives an empty folder here.
  EXPECT_EQ(CFileManager::GetContainingFolder("a.mp4"), "");
  // For a path right under the root the result depends on what is there: a name that does not
  // exist gives nothing, while the existing folder /proc gives itself.
  EXPECT_EQ(CFileManager::GetContainingFolder("/no-such-file-here"), "");
  EXPECT_EQ(CFileManager::GetContainingFolder("/proc"), "/proc");
}

TEST(FileManagerMore, LocksTruncationAndSharedWriter) {
  TempFolder dir;
  const std::string f = dir.Write("l.bin", "0123456789");
  DWORD n = 0;
  // The last argument TRUE ends the file behind the written bytes: 2 + 2 = 4, which is also the
  // result.
  EXPECT_EQ(CFileManager::WriteFileLocked(f.c_str(), "ab", 2, 2, &n, TRUE), 4);
  EXPECT_EQ(TempFolder::Read(f), "01ab");
  char buf[8] = {};
  // A size of 0 reads the whole file, so the buffer must be large enough for it.
  EXPECT_EQ(CFileManager::ReadFileLocked(f.c_str(), buf, 0, 0, &n), 1);
  EXPECT_EQ(std::string(buf, n), "01ab");
  EXPECT_EQ(CFileManager::ReadTextFileLocked(f.c_str()), "01ab");
  // Another handle's lock refuses at once.
  HANDLE other = CreateFileA(f.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                             OPEN_EXISTING, 0, nullptr);
  OVERLAPPED at{};
  // Locks 4 bytes from offset 0, taken from the zeroed OVERLAPPED, which covers the whole file
  // "01ab".
  ASSERT_TRUE(LockFileEx(other, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 4, 0, &at));
  // -2 tells a lock held elsewhere from the -1 of other failures. The calls return at once and do
  // not wait.
  EXPECT_EQ(CFileManager::WriteFileLocked(f.c_str(), "x", 0, 1, &n, FALSE), -2);
  EXPECT_EQ(CFileManager::ReadFileLocked(f.c_str(), buf, 0, 0, &n), -2);
  EXPECT_EQ(CFileManager::TruncateFileLocked(f.c_str()), -2);
  // The text reader has no result code, so a locked file looks the same as an empty one.
  EXPECT_EQ(CFileManager::ReadTextFileLocked(f.c_str()), "");
  // Closing the handle releases its lock, which is why the same truncation succeeds next.
  CloseHandle(other);
  EXPECT_EQ(CFileManager::TruncateFileLocked(f.c_str()), 1);
  EXPECT_EQ(TempFolder::Read(f), "");
  dir.Write("t.bin", "abc");
  EXPECT_EQ(CFileManager::TruncateFile((dir / "t.bin").c_str()), 1);
  EXPECT_EQ(TempFolder::Read(dir / "t.bin"), "");
  EXPECT_EQ(CFileManager::TruncateFile((dir / "no/t").c_str()), -1);
  EXPECT_EQ(CFileManager::CreateEmptyFile((dir / "e.bin").c_str()), 1);
  EXPECT_TRUE(Exists(dir / "e.bin"));

  const std::string shared = dir / "shared.bin";
  EXPECT_EQ(CFileManager::WriteSharedFile(shared.c_str(), "ab", 0, 2, &n), 2);
  // The file stays open between the calls, so the second write goes on behind "ab" although its
  // offset is 0 again.
  EXPECT_EQ(CFileManager::WriteSharedFile(shared.c_str(), "cd", 0, 2, &n), 2);  // writes on
  // The handle is kept in the global g_sharedFileHandle and outlives the calls. Closing comes
  // before resetting, because a cleared global no longer leads to the handle.
  CFileManager::CloseSharedFile();
  CFileManager::ResetSharedFile();
  EXPECT_EQ(g_sharedFileHandle, nullptr);
  EXPECT_EQ(TempFolder::Read(shared), "abcd");
  EXPECT_FALSE(CFileManager::CloseFileHandle(nullptr));
}

TEST(FileManagerMore, ForceDeleteAndTimes) {
  TempFolder dir;
  const std::string f = dir.Write("ro.txt", "x");
  // A plain delete refuses a file with this attribute, so success shows that the call gets past
  // it.
  SetFileAttributesA(f.c_str(), FILE_ATTRIBUTE_READONLY);
  EXPECT_TRUE(CFileManager::ForceDeleteFile(f.c_str()));
  EXPECT_FALSE(Exists(f));
  const std::string t = dir.Write("t.txt", "x");
  CString created, accessed, written;
  EXPECT_TRUE(CFileManager::GetFileTimes(t.c_str(), &created, &accessed, &written));
  CTime now = CTime::GetCurrentTime();
  // The text starts with the four-digit year followed by a dash. Comparing no more than that keeps
  // the test independent of the time that passes between writing the file and reading the clock,
  // except across a change of year.
  EXPECT_EQ(written.Left(4), now.Format("%Y"));
  EXPECT_EQ(written.Find('-'), 4);
}
