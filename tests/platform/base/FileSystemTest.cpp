/*
 * Checks that the Windows file calls keep their rules on a POSIX file system: wildcard search,
 * names that ignore case, attributes, links, copying, moving and whole-file replacement. Each test
 * works in its own TempFolder and compares both the result and the exact GetLastError code, which
 * has to be read before another call changes it. Many tests then read the files back or list the
 * folder with Find, to show that a refused call changed nothing. The last test drives CFile
 * through opening, sharing, seeking and closing.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <climits>

#include <string>
#include <vector>

#include "platform/base/CFile.h"
#include "platform/base/Error.h"
#include "platform/base/FileSystem.h"
#include "platform/base/PathCase.h"
#include "tests/support/TempFolder.h"

namespace {

// Returns the matching names in the order the search gives them, "." and ".." included, or an
// empty list when the search cannot start. It also checks that a search ends with
// ERROR_NO_MORE_FILES and that its handle closes.
std::vector<std::string> Find(const std::string& pattern) {
  std::vector<std::string> names;
  WIN32_FIND_DATAA data;
  HANDLE h = FindFirstFileA(pattern.c_str(), &data);
  if (h == INVALID_HANDLE_VALUE) return names;
  do {
    names.push_back(data.cFileName);
  } while (FindNextFileA(h, &data));
  // Read before FindClose, which could change the last error.
  EXPECT_EQ(GetLastError(), ERROR_NO_MORE_FILES);
  EXPECT_TRUE(FindClose(h));
  return names;
}

using Names = std::vector<std::string>;

}  // namespace

TEST(FindFile, WildcardsMatchIgnoringCaseInByteOrder) {
  TempFolder dir;
  dir.Write("b.MP4", "1");
  dir.Write("a.mp4", "22");
  dir.Write("readme", "");
  dir.Write("c.mp3", "");
  ASSERT_TRUE(CreateDirectoryA((dir / "sub").c_str(), nullptr));
  struct Case {
    const char* pattern;
    Names names;
  };
  // "*.*" also matches names without a dot, and "readme.*" matches plain "readme". "A.MP4" gives
  // back the name as stored, "a.mp4". The expected lists are in byte order, so the result must not
  // depend on the order the folder returns.
  const Case cases[] = {
      {"*.mp4", {"a.mp4", "b.MP4"}},
      {"?.mp*", {"a.mp4", "b.MP4", "c.mp3"}},
      {"*", {".", "..", "a.mp4", "b.MP4", "c.mp3", "readme", "sub"}},
      {"*.*", {".", "..", "a.mp4", "b.MP4", "c.mp3", "readme", "sub"}},
      {"readme.*", {"readme"}},
      {"A.MP4", {"a.mp4"}},
      {"sub", {"sub"}},
      {"*.avi", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    EXPECT_EQ(Find(dir / c.pattern), c.names);
  }
  WIN32_FIND_DATAA data;
  HANDLE h = FindFirstFileA((dir / "a.mp4").c_str(), &data);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_EQ(data.nFileSizeLow, 2u);
  EXPECT_EQ(data.dwFileAttributes, FILE_ATTRIBUTE_NORMAL);
  FindClose(h);
  h = FindFirstFileA((dir / "sub").c_str(), &data);
  EXPECT_TRUE(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
  FindClose(h);
}

TEST(FindFile, FailuresTellWhatWasMissing) {
  TempFolder dir;
  WIN32_FIND_DATAA data;
  // Two kinds of failure are told apart: the folder exists but nothing in it matches, or the
  // folder itself is missing.
  EXPECT_EQ(FindFirstFileA((dir / "*.none").c_str(), &data), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(FindFirstFileA((dir / "nofolder/*").c_str(), &data), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  // A folder named with a trailing separator is found by no search.
  EXPECT_EQ(FindFirstFileA((dir.path() + "/").c_str(), &data), INVALID_HANDLE_VALUE);
  // Without the separator the folder is found as an entry of its parent.
  EXPECT_NE(FindFirstFileA(dir.path().c_str(), &data), INVALID_HANDLE_VALUE);
}

TEST(FindFile, CFileFindWalksEntries) {
  TempFolder dir;
  dir.Write("one.txt", "1");
  dir.Write("two.txt", "22");
  CFileFind finder;
  ASSERT_TRUE(finder.FindFile((dir / "*.txt").c_str()));
  // FindFile only starts the search; the first FindNextFile makes the first entry current. Its
  // result tells whether more follow, so a loop must still handle the entry that comes with FALSE.
  EXPECT_TRUE(finder.FindNextFile());  // more follow
  EXPECT_EQ(finder.GetFileName(), "one.txt");
  EXPECT_EQ(finder.GetFilePath(), dir / "one.txt");
  EXPECT_EQ(finder.GetFileTitle(), "one");
  EXPECT_FALSE(finder.FindNextFile());  // the last one is current
  EXPECT_EQ(finder.GetFileName(), "two.txt");
  EXPECT_EQ(finder.GetLength(), 2u);
  EXPECT_FALSE(finder.IsDirectory());
  ASSERT_TRUE(finder.FindFile((dir / "*").c_str()));
  // "." sorts first, so it is the entry tested here.
  finder.FindNextFile();
  EXPECT_TRUE(finder.IsDots());
  EXPECT_TRUE(finder.IsDirectory());
  EXPECT_FALSE(finder.FindFile((dir / "*.none").c_str()));
}

TEST(PathCase, MissingComponentsResolveIgnoringCase) {
  TempFolder dir;
  ASSERT_TRUE(CreateDirectoryA((dir / "Lang").c_str(), nullptr));
  dir.Write("Lang/eng.lng", "x");
  // Folder and file name are both corrected to their stored spelling.
  EXPECT_EQ(ResolvePathCase(dir / "lang/ENG.LNG"), dir / "Lang/eng.lng");
  EXPECT_EQ(ResolvePathCase(dir / "Lang/eng.lng"), dir / "Lang/eng.lng");
  // What matches nothing stays as given from there on.
  EXPECT_EQ(ResolvePathCase(dir / "LANG/none/x"), dir / "Lang/none/x");
  // Only the folder part is corrected; the last name keeps the caller's capitals, as suits a file
  // about to be created.
  EXPECT_EQ(ResolveParentCase(dir / "LANG/New.lng"), dir / "Lang/New.lng");
  EXPECT_EQ(ResolvePathCase(""), "");
}

TEST(FileNames, CopyFileKeepsTheDestinationOnRefusal) {
  TempFolder dir;
  const std::string src = dir.Write("src.bin", "new data");
  const std::string dst = dir.Write("dst.bin", "old");
  // TRUE forbids overwriting, so the old content must survive.
  EXPECT_FALSE(CopyFileA(src.c_str(), dst.c_str(), TRUE));
  EXPECT_EQ(GetLastError(), ERROR_FILE_EXISTS);
  EXPECT_EQ(TempFolder::Read(dst), "old");
  ASSERT_TRUE(SetFileAttributesA(dst.c_str(), FILE_ATTRIBUTE_READONLY));
  // Overwriting is allowed this time, but the read-only destination still refuses.
  EXPECT_FALSE(CopyFileA(src.c_str(), dst.c_str(), FALSE));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  ASSERT_TRUE(SetFileAttributesA(dst.c_str(), FILE_ATTRIBUTE_NORMAL));
  ASSERT_TRUE(CopyFileA(src.c_str(), dst.c_str(), FALSE));
  EXPECT_EQ(TempFolder::Read(dst), "new data");
  // Copying a file onto itself must be refused before anything is written, or the source would be
  // emptied; the read below proves that it is whole.
  EXPECT_FALSE(CopyFileA(src.c_str(), src.c_str(), FALSE));
  EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
  EXPECT_EQ(TempFolder::Read(src), "new data");
  EXPECT_FALSE(CopyFileA((dir / "none").c_str(), dst.c_str(), FALSE));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_FALSE(CopyFileA(src.c_str(), (dir / "no/dst").c_str(), FALSE));
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  // Nothing but the two files is left behind.
  EXPECT_EQ(Find(dir / "*.*").size(), 4u);
}

TEST(FileNames, MoveFileRules) {
  TempFolder dir;
  const std::string a = dir.Write("a", "A");
  const std::string b = dir.Write("b", "B");
  // A plain move never replaces an existing file; that takes MOVEFILE_REPLACE_EXISTING, as below.
  EXPECT_FALSE(MoveFileA(a.c_str(), b.c_str()));
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  EXPECT_EQ(TempFolder::Read(b), "B");
  ASSERT_TRUE(MoveFileExA(a.c_str(), b.c_str(), MOVEFILE_REPLACE_EXISTING));
  EXPECT_EQ(TempFolder::Read(b), "A");
  EXPECT_EQ(GetFileAttributesA(a.c_str()), INVALID_FILE_ATTRIBUTES);
  ASSERT_TRUE(CreateDirectoryA((dir / "folder").c_str(), nullptr));
  // Even with the replace flag, a file cannot take the place of a folder.
  EXPECT_FALSE(MoveFileExA(b.c_str(), (dir / "folder").c_str(), MOVEFILE_REPLACE_EXISTING));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  ASSERT_TRUE(MoveFileA((dir / "folder").c_str(), (dir / "renamed").c_str()));
  ASSERT_TRUE(MoveFileA(b.c_str(), (dir / "renamed/b").c_str()));
  // The content is "A" because b was replaced by a further up.
  EXPECT_EQ(TempFolder::Read(dir / "renamed/b"), "A");
  // A change of capitals only.
  ASSERT_TRUE(MoveFileA((dir / "renamed/b").c_str(), (dir / "renamed/B").c_str()));
  // One entry with the new capitals: the existing "b" was not taken for a different file in the
  // way.
  EXPECT_EQ(Find(dir / "renamed/*.*"), (Names{".", "..", "B"}));
  EXPECT_FALSE(MoveFileA((dir / "none").c_str(), (dir / "x").c_str()));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST(FileNames, DeleteAndFolders) {
  TempFolder dir;
  const std::string f = dir.Write("f.txt", "x");
  ASSERT_TRUE(SetFileAttributesA(f.c_str(), FILE_ATTRIBUTE_READONLY));
  // On POSIX the folder's permissions decide about deletion, so the read-only refusal has to come
  // from the file's own attribute.
  EXPECT_FALSE(DeleteFileA(f.c_str()));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  ASSERT_TRUE(SetFileAttributesA(f.c_str(), FILE_ATTRIBUTE_NORMAL));
  EXPECT_TRUE(DeleteFileA(f.c_str()));
  EXPECT_FALSE(DeleteFileA(f.c_str()));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);

  const std::string sub = dir / "sub";
  EXPECT_TRUE(CreateDirectoryA(sub.c_str(), nullptr));
  EXPECT_FALSE(CreateDirectoryA(sub.c_str(), nullptr));
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  // Only the last level is created; the missing "a" is not made on the way.
  EXPECT_FALSE(CreateDirectoryA((dir / "a/b").c_str(), nullptr));
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  // DeleteFileA refuses folders, which need RemoveDirectoryA.
  EXPECT_FALSE(DeleteFileA(sub.c_str()));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  dir.Write("sub/x", "");
  EXPECT_FALSE(RemoveDirectoryA(sub.c_str()));
  EXPECT_EQ(GetLastError(), ERROR_DIR_NOT_EMPTY);
  // The names differ from the stored "sub/x" only in capitals, and deletion finds them all the
  // same. With the file gone, the folder can be removed.
  EXPECT_TRUE(DeleteFileA((dir / "SUB/X").c_str()));
  EXPECT_TRUE(RemoveDirectoryA((dir / "Sub").c_str()));
  EXPECT_FALSE(RemoveDirectoryA(sub.c_str()));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST(FileNames, AttributesMapToPermissionBits) {
  TempFolder dir;
  const std::string f = dir.Write("f", "x");
  EXPECT_EQ(GetFileAttributesA(f.c_str()), FILE_ATTRIBUTE_NORMAL);
  // Hidden has no permission bit to go to: the call succeeds, but only read-only is read back.
  ASSERT_TRUE(SetFileAttributesA(f.c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN));
  struct stat st;
  ASSERT_EQ(stat(f.c_str(), &st), 0);
  // 0222 covers the write bits of owner, group and others; read-only clears them all.
  EXPECT_EQ(st.st_mode & 0222, 0u);
  EXPECT_EQ(GetFileAttributesA(f.c_str()), FILE_ATTRIBUTE_READONLY);
  ASSERT_TRUE(SetFileAttributesA(f.c_str(), FILE_ATTRIBUTE_NORMAL));
  ASSERT_EQ(stat(f.c_str(), &st), 0);
  // Going back to normal must give at least the owner the right to write again.
  EXPECT_NE(st.st_mode & S_IWUSR, 0u);
  EXPECT_EQ(GetFileAttributesA(dir.path().c_str()), FILE_ATTRIBUTE_DIRECTORY);
  EXPECT_EQ(GetFileAttributesA((dir.path() + "/").c_str()), FILE_ATTRIBUTE_DIRECTORY);
  dir.Write(".hidden", "");
  // A leading dot is what makes a file hidden.
  EXPECT_EQ(GetFileAttributesA((dir / ".hidden").c_str()), FILE_ATTRIBUTE_HIDDEN);
  EXPECT_EQ(GetFileAttributesA((dir / "missing").c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_FALSE(SetFileAttributesA((dir / "missing").c_str(), 0));
}

// Symbolic links show as reparse points; a folder link is removed as a link, and a link can be
// copied as a link.
TEST(FileNames, LinksAreReparsePoints) {
  TempFolder dir;
  ASSERT_TRUE(CreateDirectoryA((dir / "target").c_str(), nullptr));
  const std::string file = dir.Write("target/file.txt", "x");
  ASSERT_EQ(symlink((dir / "target").c_str(), (dir / "folderlink").c_str()), 0);
  ASSERT_EQ(symlink(file.c_str(), (dir / "filelink").c_str()), 0);
  // A link to a folder carries both flags, the folder flag coming from its target; a link to a
  // file carries the reparse flag alone.
  EXPECT_EQ(GetFileAttributesA((dir / "folderlink").c_str()), FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT);
  EXPECT_EQ(GetFileAttributesA((dir / "filelink").c_str()), FILE_ATTRIBUTE_REPARSE_POINT);
  EXPECT_EQ(GetFileAttributesA((dir / "target").c_str()), FILE_ATTRIBUTE_DIRECTORY);
  WIN32_FIND_DATAA data;
  HANDLE h = FindFirstFileA((dir / "folderlink").c_str(), &data);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  // A search must report the same attributes as GetFileAttributesA.
  EXPECT_EQ(data.dwFileAttributes, FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT);
  FindClose(h);

  ASSERT_TRUE(CopyFileExA((dir / "filelink").c_str(), (dir / "copied").c_str(), nullptr, nullptr, nullptr,
                          COPY_FILE_COPY_SYMLINK));
  // readlink writes no terminator, so the array starts zeroed and its last byte is kept free.
  char target[PATH_MAX] = {};
  ASSERT_GT(readlink((dir / "copied").c_str(), target, sizeof target - 1), 0);
  // The copy points to the same target as the link it was made from.
  EXPECT_EQ(std::string(target), file);
  EXPECT_FALSE(CopyFileExA((dir / "filelink").c_str(), (dir / "copied").c_str(), nullptr, nullptr, nullptr,
                           COPY_FILE_COPY_SYMLINK | COPY_FILE_FAIL_IF_EXISTS));
  EXPECT_EQ(GetLastError(), ERROR_FILE_EXISTS);
  // Without the flag the content is copied.
  ASSERT_TRUE(CopyFileExA((dir / "filelink").c_str(), (dir / "plain").c_str(), nullptr, nullptr, nullptr, 0));
  EXPECT_EQ(GetFileAttributesA((dir / "plain").c_str()), FILE_ATTRIBUTE_NORMAL);

  // The link leads to a file, so it does not count as a folder.
  EXPECT_FALSE(RemoveDirectoryA((dir / "filelink").c_str()));
  EXPECT_EQ(GetLastError(), ERROR_DIRECTORY);
  ASSERT_TRUE(RemoveDirectoryA((dir / "folderlink").c_str()));
  EXPECT_EQ(GetFileAttributesA((dir / "folderlink").c_str()), INVALID_FILE_ATTRIBUTES);
  // Removing the folder link left the target folder and its file in place.
  EXPECT_EQ(TempFolder::Read(file), "x");
}

TEST(FileNames, ReplaceFileContentsIsAllOrNothing) {
  TempFolder dir;
  const std::string f = dir.Write("settings.dat", "a much longer old content");
  // A mode that differs from the usual default, so that the check below shows whether replacing
  // kept it.
  chmod(f.c_str(), 0640);
  ASSERT_TRUE(ReplaceFileContents(f.c_str(), "new", 3));
  EXPECT_EQ(TempFolder::Read(f), "new");  // no stale tail
  struct stat st;
  ASSERT_EQ(stat(f.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  // Through a link, the link stays.
  ASSERT_EQ(symlink(f.c_str(), (dir / "link").c_str()), 0);
  ASSERT_TRUE(ReplaceFileContents((dir / "link").c_str(), "via link", 8));
  EXPECT_EQ(TempFolder::Read(f), "via link");
  // lstat looks at the link itself; stat would follow it and report the file.
  ASSERT_EQ(lstat((dir / "link").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  // Refusals leave the old file and no temporary file.
  ASSERT_TRUE(SetFileAttributesA(f.c_str(), FILE_ATTRIBUTE_READONLY));
  EXPECT_FALSE(ReplaceFileContents(f.c_str(), "x", 1));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_EQ(TempFolder::Read(f), "via link");
  EXPECT_FALSE(ReplaceFileContents((dir / "no/file").c_str(), "x", 1));
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  // A leftover temporary file would show up in this list.
  EXPECT_EQ(Find(dir / "*.*"), (Names{".", "..", "link", "settings.dat"}));
  // New and empty files.
  ASSERT_TRUE(ReplaceFileContents((dir / "empty").c_str(), nullptr, 0));
  // Starts with content, to show that reading an empty file clears the string.
  std::string read = "junk";
  // The file was written as "empty", so reading also ignores case.
  ASSERT_TRUE(ReadFileContents((dir / "EMPTY").c_str(), &read));
  EXPECT_EQ(read, "");
  EXPECT_FALSE(ReadFileContents((dir / "none").c_str(), &read));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST(CFileClass, OpenFlagsAndTransfers) {
  TempFolder dir;
  const std::string path = dir / "c.bin";
  CFile f;
  CFileException error;
  EXPECT_FALSE(f.Open(path.c_str(), CFile::modeRead, &error));
  // The failure is reported twice: as a CFile cause and as the system error code.
  EXPECT_EQ(error.m_cause, CFileException::fileNotFound);
  EXPECT_EQ(error.m_lOsError, static_cast<LONG>(ERROR_FILE_NOT_FOUND));
  ASSERT_TRUE(f.Open(path.c_str(), CFile::modeCreate | CFile::modeReadWrite | CFile::shareDenyWrite));
  EXPECT_TRUE(f.Write("hello world", 11));
  EXPECT_EQ(f.GetLength(), 11u);
  // Five bytes before the end of 11 is position 6, where "world" starts.
  EXPECT_EQ(f.Seek(-5, CFile::end), 6u);
  char buf[8] = {};
  // Eight bytes are asked for but only five remain; the zeroed buffer supplies the terminator for
  // the comparison.
  EXPECT_EQ(f.Read(buf, 8), 5u);
  EXPECT_STREQ(buf, "world");
  // shareDenyWrite: another writer is refused, a reader is let in.
  CFile writer, reader;
  // The second writer denies nothing itself; the mode chosen by f, still open, keeps it out.
  EXPECT_FALSE(writer.Open(path.c_str(), CFile::modeWrite | CFile::shareDenyNone));
  EXPECT_TRUE(reader.Open(path.c_str(), CFile::modeRead | CFile::shareDenyNone));
  EXPECT_TRUE(f.SetLength(5));
  EXPECT_EQ(f.GetLength(), 5u);
  // Reading had left the position at 11; cutting the file to 5 bytes brings it to the new end.
  EXPECT_EQ(f.GetPosition(), 5u);
  EXPECT_EQ(f.GetFileName(), "c.bin");
  EXPECT_EQ(f.GetFileTitle(), "c");
  f.Close();
  // After Close the object holds no handle: reads give 0 bytes and writes fail. The same object
  // can then be opened again, as below.
  EXPECT_EQ(f.m_hFile, CFile::hFileNull);
  EXPECT_EQ(f.Read(buf, 8), 0u);
  EXPECT_FALSE(f.Write("x", 1));
  reader.Close();
  // modeNoTruncate keeps the content.
  ASSERT_TRUE(f.Open(path.c_str(), CFile::modeCreate | CFile::modeNoTruncate | CFile::modeWrite));
  // The five bytes left by SetLength are still there despite modeCreate, which would otherwise
  // empty the file.
  EXPECT_EQ(f.GetLength(), 5u);
  f.Close();
  EXPECT_TRUE(CFile::Remove(path.c_str()));
}
