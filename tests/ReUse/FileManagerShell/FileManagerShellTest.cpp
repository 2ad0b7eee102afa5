// Folders, drives, the file and folder dialogs and downloads of the file manager.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ReUse/FileManager.h"
#include "platform/user/CommDlg.h"
#include "platform/user/ShlObj.h"
#include "tests/support/LoopbackHttp.h"
#include "tests/support/ModalDriver.h"
#include "tests/support/TempFolder.h"

using usertest::ModalDriver;

namespace {

// Copies the array into strings and sorts them, so a comparison does not depend on the order in
// which a folder is read. Expected lists must therefore be written in sorted order too: "two.dat",
// "kept", "one.txt" is compared as "kept", "one.txt", "two.dat".
std::vector<std::string> Names(const CStringArray& a) {
  std::vector<std::string> v;
  for (INT_PTR i = 0; i < a.GetSize(); ++i) v.emplace_back(static_cast<const char*>(a[i]));
  std::sort(v.begin(), v.end());
  return v;
}

// Follows symbolic links, so a link whose target is gone counts as absent; the link test asks
// symlink_status where that matters.
bool Exists(const std::string& p) { return std::filesystem::exists(p); }

// Empties the name box first, so text the dialog put there itself does not mix with the answer.
// The typing names no control and goes to whatever has the focus; Return then confirms the dialog.
void TypeAnswer(HWND dlg, const std::string& text) {
  SetDlgItemText(dlg, IDC_FILE_NAME, "");
  user::TestDriver d;
  d.Type(text);
  d.Press(VK_RETURN);
}

// Pairs of description and pattern, each ended by a NUL, with an empty string closing the list.
// The literal's own terminator supplies that last NUL, so the array must not be passed on through
// anything that stops at the first one.
const char kProjectFilter[] = "umproj(*.umproj)\0*.umproj\0";

}  // namespace

// The listing functions answer 1 for a finished call, not for a count: two files are found below
// and the result is still 1.
TEST(FileManagerFolders, ListingsAppendFilesOrFoldersOnly) {
  TempFolder dir;
  dir.Write("one.txt", "1");
  dir.Write("two.dat", "2");
  std::filesystem::create_directory(dir / "sub");
  CStringArray files, folders;
  // Both arrays start with an entry of their own, so a listing that cleared its output instead of
  // appending would fail.
  files.Add("kept");
  folders.Add("kept");
  EXPECT_EQ(CFileManager::ListFiles(dir.path().c_str(), nullptr, &files), 1);
  EXPECT_EQ(CFileManager::ListSubfolders(dir.path().c_str(), nullptr, &folders), 1);
  EXPECT_EQ(Names(files), (std::vector<std::string>{"kept", "one.txt", "two.dat"}));
  EXPECT_EQ(Names(folders), (std::vector<std::string>{"kept", "sub"}));
  CStringArray matching;
  CFileManager::ListFiles(dir.path().c_str(), "*.dat", &matching);
  EXPECT_EQ(Names(matching), (std::vector<std::string>{"two.dat"}));
  CStringArray none;
  // A missing folder is not an error for a listing: the call succeeds and adds nothing.
  EXPECT_EQ(CFileManager::ListFiles((dir / "missing").c_str(), nullptr, &none), 1);
  EXPECT_EQ(none.GetSize(), 0);
  // "." and ".." count only where nothing filters them out.
  EXPECT_EQ(CFileManager::CountMatchingFiles((dir / "*.*").c_str()), 5);
  // The five above are ".", "..", sub, one.txt and two.dat, so folders are counted along with
  // files. "*.txt" matches neither dot entry and leaves one.txt alone.
  EXPECT_EQ(CFileManager::CountMatchingFiles((dir / "*.txt").c_str()), 1);
  EXPECT_EQ(CFileManager::IsDirectory((dir / "sub").c_str()), 1);
  EXPECT_EQ(CFileManager::IsDirectory((dir / "one.txt").c_str()), 0);
  EXPECT_EQ(CFileManager::WaitForFile((dir / "one.txt").c_str()), 1);
}

// Goes from removing a whole tree, through paths that name nothing, to removing by pattern and
// emptying a folder that has to stay.
TEST(FileManagerFolders, DeletingAndEmptyingTrees) {
  TempFolder dir;
  std::string root = dir / "tree";
  std::filesystem::create_directories(root + "/a/b");
  dir.Write("tree/top.txt", "t");
  std::string locked = dir.Write("tree/a/b/locked.txt", "l");
  // A read-only file two levels down must not stop the deletion of the tree above it.
  chmod(locked.c_str(), 0444);
  EXPECT_EQ(CFileManager::IsFolderEmpty(root.c_str()), 0);
  EXPECT_EQ(CFileManager::DeleteFolder(root.c_str()), 1);
  EXPECT_FALSE(Exists(root));
  // An empty or null path counts as an empty folder, and so does a missing one. A result of 1
  // therefore does not prove that the folder exists.
  struct Case {
    const char* path;
    int empty;
  } cases[] = {{"", 1}, {nullptr, 1}};
  for (const Case& k : cases) EXPECT_EQ(CFileManager::IsFolderEmpty(k.path), k.empty);
  EXPECT_EQ(CFileManager::IsFolderEmpty(root.c_str()), 1);  // missing
  // Deleting is stricter than asking: an empty path is refused with 0.
  EXPECT_EQ(CFileManager::DeleteFolder(""), 0);

  std::filesystem::create_directories(root + "/keep/inner");
  dir.Write("tree/x.tmp", "x");
  dir.Write("tree/y.txt", "y");
  dir.Write("tree/keep/inner/z.txt", "z");
  // The pattern picks x.tmp alone; y.txt beside it stays.
  EXPECT_EQ(CFileManager::DeleteFilesInFolder(root.c_str(), "*.tmp"), 1);
  EXPECT_FALSE(Exists(root + "/x.tmp"));
  EXPECT_TRUE(Exists(root + "/y.txt"));
  // Emptying takes y.txt and the nested keep/inner with its file, but leaves the root folder
  // itself.
  EXPECT_EQ(CFileManager::EmptyFolder(root.c_str(), nullptr), 1);
  // Checked separately because IsFolderEmpty would also answer 1 if the root had been removed.
  EXPECT_TRUE(Exists(root));
  EXPECT_EQ(CFileManager::IsFolderEmpty(root.c_str()), 1);
  EXPECT_EQ(CFileManager::EmptyFolder("", nullptr), 0);
}

// The last argument of CopyFolder chooses between copying (FALSE) and moving (TRUE); both walk
// into subfolders.
TEST(FileManagerFolders, CopyingAndMovingFolders) {
  TempFolder dir;
  std::filesystem::create_directories(dir / "src/deep");
  dir.Write("src/a.txt", "a");
  dir.Write("src/deep/b.txt", "b");
  EXPECT_EQ(CFileManager::CopyFolder((dir / "src").c_str(), (dir / "copy").c_str(), FALSE), 1);
  EXPECT_EQ(TempFolder::Read(dir / "copy/a.txt"), "a");
  EXPECT_EQ(TempFolder::Read(dir / "copy/deep/b.txt"), "b");
  EXPECT_TRUE(Exists(dir / "src/a.txt"));
  std::filesystem::create_directory(dir / "moved");
  // An empty file takes the name a.txt in the target beforehand. The move still reports 1, keeps
  // this empty file and leaves the source's a.txt where it was, so a result of 1 does not mean
  // that the source has been emptied of files.
  dir.Write("moved/a.txt", "");  // the move does not replace this name
  EXPECT_EQ(CFileManager::CopyFolder((dir / "src").c_str(), (dir / "moved").c_str(), TRUE), 1);
  EXPECT_EQ(TempFolder::Read(dir / "moved/a.txt"), "");
  EXPECT_TRUE(Exists(dir / "src/a.txt"));
  // deep/b.txt meets no file of its name in the target, so it really moves and is gone from the
  // source.
  EXPECT_EQ(TempFolder::Read(dir / "moved/deep/b.txt"), "b");
  EXPECT_FALSE(Exists(dir / "src/deep/b.txt"));
  EXPECT_TRUE(Exists(dir / "src/deep"));  // source folders stay
}

// The editor deletes its Temp folder on exit: a symbolic link inside it (or Temp itself being a
// link) must go as a link, never through to the files it points to; and a link that leads back
// up the tree must not make a copy run forever.
TEST(FileManagerFolders, LinksAreNeverFollowed) {
  namespace fs = std::filesystem;
  TempFolder dir;
  fs::create_directories(dir / "outside/inner");
  const std::string kept = dir.Write("outside/keep.txt", "keep");
  dir.Write("outside/inner/deep.txt", "deep");
  // Read-only on purpose: a deletion that first makes files writable would change this mode if it
  // went through filelink or folderlink.
  chmod(kept.c_str(), 0444);
  const std::string temp = dir / "Temp";
  fs::create_directories(temp + "/sub");
  dir.Write("Temp/own.txt", "own");
  fs::create_directory_symlink(dir / "outside", temp + "/folderlink");
  fs::create_directory_symlink(dir / "outside", temp + "/sub/deeperlink");
  fs::create_symlink(kept, temp + "/filelink");
  // The target does not exist. Code that asks about the target rather than the link would take
  // this entry for missing and leave it out or behind.
  fs::create_symlink(dir / "nowhere", temp + "/broken");
  // The target is relative to Temp/sub and so leads to Temp itself: followed, the path would go on
  // as sub/up/sub/up without end.
  fs::create_directory_symlink("..", temp + "/sub/up");
  // Called after each step that could reach through a link. It checks the contents of both outside
  // files and the mode of the read-only one; a failed ASSERT inside leaves only the lambda, not
  // the test.
  auto outsideIntact = [&] {
    EXPECT_EQ(TempFolder::Read(kept), "keep");
    EXPECT_EQ(TempFolder::Read(dir / "outside/inner/deep.txt"), "deep");
    struct stat st {};
    ASSERT_EQ(stat(kept.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0444u) << "no attribute is changed through a link";
  };

  // Copying: links are copied as links and the one leading up is not entered.
  ASSERT_EQ(CFileManager::CopyFolder(temp.c_str(), (dir / "copy").c_str(), FALSE), 1);
  EXPECT_EQ(TempFolder::Read(dir / "copy/own.txt"), "own");
  for (const char* link : {"folderlink", "filelink", "broken", "sub/deeperlink", "sub/up"}) {
    // The copied link must hold the same target text as the source, not a resolved path: sub/up
    // still reads "..". Comparing the texts also works for the broken link, which has nothing to
    // resolve to.
    EXPECT_TRUE(fs::is_symlink(fs::path(dir / "copy") / link)) << link;
    EXPECT_EQ(fs::read_symlink(fs::path(dir / "copy") / link), fs::read_symlink(fs::path(temp) / link)) << link;
  }
  // The two are deeperlink and up. A copy that had entered either would have left real folders
  // here.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir / "copy/sub"), {}), 2);  // the links alone
  outsideIntact();

  // Emptying and deleting remove the links themselves.
  ASSERT_EQ(CFileManager::EmptyFolder((dir / "copy").c_str(), nullptr), 1);
  EXPECT_EQ(CFileManager::IsFolderEmpty((dir / "copy").c_str()), 1);
  outsideIntact();
  ASSERT_EQ(CFileManager::DeleteFolder(temp.c_str()), 1);
  // symlink_status does not follow links, so a link left under this name would count as existing
  // even with its target gone.
  EXPECT_FALSE(fs::exists(fs::symlink_status(temp)));
  outsideIntact();

  // A folder that is itself a link: deleting removes the link, emptying does nothing.
  fs::create_directory_symlink(dir / "outside", dir / "Temp");
  // Emptying reports success although it removes nothing; the check of the outside files below
  // shows that their folder was not emptied in its place.
  EXPECT_EQ(CFileManager::EmptyFolder(temp.c_str(), nullptr), 1);
  EXPECT_EQ(CFileManager::DeleteFolder(temp.c_str()), 1);
  EXPECT_FALSE(fs::exists(fs::symlink_status(temp)));
  outsideIntact();
}

TEST(FileManagerDrives, MountPointsAreDrives) {
  // Each line gives device, mount point, file system type, options and two numbers. Of the six
  // lines four become drives: proc is left out, and the last line has too few fields. The text
  // \040 is the octal escape for a space in a mount point, so that root comes out as "/media/cd
  // rom/".
  const std::string table =
      "/dev/sda1 / ext4 rw 0 0\n"
      "proc /proc proc rw 0 0\n"
      "/dev/sr0 /media/cd\\040rom iso9660 ro 0 0\n"
      "server:/x /net/x nfs4 rw 0 0\n"
      "tmpfs /run/shm tmpfs rw 0 0\n"
      "broken\n";
  auto drives = ParseMountTable(table);
  // Must stop the test on a mismatch, since the loop below uses the index of a drive to read the
  // four expected cases.
  ASSERT_EQ(drives.size(), 4u);
  struct Case {
    std::string root;
    UINT type;
  } cases[] = {
      {"/", DRIVE_FIXED}, {"/media/cd rom/", DRIVE_CDROM}, {"/net/x/", DRIVE_REMOTE}, {"/run/shm/", DRIVE_RAMDISK}};
  // Drives keep the order of the table, and each root ends in one slash, "/" itself included.
  for (size_t i = 0; i < drives.size(); ++i) {
    EXPECT_EQ(drives[i].root, cases[i].root);
    EXPECT_EQ(DriveTypeOf(drives[i]), cases[i].type) << cases[i].root;
  }
  // The machine's own drives: "/" is always one.
  EXPECT_NE(GetDriveTypeA("/"), static_cast<UINT>(DRIVE_NO_ROOT_DIR));
  // A path that is no mount point has no drive type, even though "/" lies above it.
  EXPECT_EQ(GetDriveTypeA("/no/such/mount"), static_cast<UINT>(DRIVE_NO_ROOT_DIR));
  CStringArray list;
  EXPECT_EQ(CFileManager::ListDrivesWithTypes(&list), 1);
  std::vector<std::string> texts = Names(list);
  // Each text starts with the root followed by four spaces. Searching backwards from position 0
  // matches a prefix only, so a text such as "/net/x/    " is not taken for the root drive.
  bool rootListed =
      std::any_of(texts.begin(), texts.end(), [](const std::string& t) { return t.rfind("/    ", 0) == 0; });
  EXPECT_TRUE(rootListed);
  CStringArray optical;
  // Which optical drives follow depends on the machine, so only the entry put in beforehand is
  // checked.
  optical.Add("kept");
  EXPECT_EQ(CFileManager::ListOpticalDrives(&optical), 1);
  EXPECT_EQ(optical[0], CString("kept"));
  // The type of "/" differs between machines (a container may have no fixed disk there), so it is
  // asked for rather than written down.
  EXPECT_EQ(CFileManager::IsDriveOfType("/", GetDriveTypeA("/")), 1);
  EXPECT_EQ(CFileManager::GetSystemDriveLetter(), '/');
}

TEST(FileManagerDrives, FreeSpaceCountsEveryFreeByte) {
  TempFolder dir;
  ULARGE_INTEGER available{}, total{}, free{};
  ASSERT_TRUE(GetDiskFreeSpaceExA(dir.path().c_str(), &available, &total, &free));
  // The tolerance below is 64 MB plus one percent of the free space: with 100000 MB free the
  // result may be off by 1064 MB.
  float mb = CFileManager::GetFreeDiskSpaceMB(dir.path().c_str());
  // The whole 64-bit count in megabytes (the files of other tests may change it meanwhile).
  EXPECT_NEAR(mb, static_cast<double>(free.QuadPart) / 1048576.0, 64.0 + free.QuadPart / 1048576.0 * 0.01);
  // Free counts all free bytes, available only those this user may take, so it can be smaller
  // where the file system keeps a reserve.
  EXPECT_GE(free.QuadPart, available.QuadPart);
  EXPECT_EQ(CFileManager::GetFreeDiskSpaceMB((dir / "missing/deeper").c_str()), 0.0f);
}

// The extension comes from the pattern "*.umproj" of the filter. It is compared without regard to
// case, so "MOVIE.UMPROJ" gets no second one, while "movie" becomes "movie.umproj".
TEST(FileManagerDialogs, SaveAppendsThePatternExtensionOnlyWhenMissing) {
  TempFolder dir;
  dir.Write("old.umproj", "x");
  struct Case {
    std::string typed;
    std::string expected;
  } cases[] = {
      {dir / "movie", dir / "movie.umproj"},
      {dir / "movie.umproj", dir / "movie.umproj"},  // typed with the extension: not doubled
      {dir / "MOVIE.UMPROJ", dir / "MOVIE.UMPROJ"},
      {dir / "old.umproj", dir / "old.umproj"},  // an existing file stays as chosen
  };
  for (const Case& k : cases) {
    // Old text in the buffer shows that the result replaces it and is not joined to it.
    char file[260] = "stale";
    int r;
    {
      // The driver has to exist before the call, because ChooseSaveFile does not return until the
      // dialog is closed; the lambda answers the dialog meanwhile. The inner scope ends the driver
      // before the results are checked.
      ModalDriver d("#32770", "Save As", [&](HWND dlg) {
        ASSERT_TRUE(dlg);
        TypeAnswer(dlg, k.typed);
      });
      r = CFileManager::ChooseSaveFile(nullptr, kProjectFilter, file, sizeof file);
    }
    EXPECT_EQ(r, 1);
    EXPECT_EQ(std::string(file), k.expected);
  }
  char file[260] = "stale";
  {
    // Escape cancels: the result is 0 and the buffer is emptied, so a caller cannot mistake its
    // old text for a choice.
    ModalDriver d("#32770", "Save As", [&](HWND) { usertest::Press(VK_ESCAPE); });
    EXPECT_EQ(CFileManager::ChooseSaveFile(nullptr, kProjectFilter, file, sizeof file), 0);
  }
  EXPECT_EQ(std::string(file), "");  // cleared
}

TEST(FileManagerDialogs, OpenFilesGivesFullPaths) {
  TempFolder dir;
  for (const char* n : {"a.umproj", "b.umproj", "c.umproj"}) dir.Write(n, n);
  // One full path, then three quoted bare names. Bare names are completed with the folder the
  // dialog shows, so the results are full paths in both cases.
  struct Case {
    std::string typed;
    std::vector<std::string> expected;
  } cases[] = {
      {dir / "b.umproj", {dir / "b.umproj"}},
      {"\"a.umproj\" \"b.umproj\" \"c.umproj\"", {dir / "a.umproj", dir / "b.umproj", dir / "c.umproj"}},
  };
  for (const Case& k : cases) {
    CStringArray files;
    int r;
    {
      ModalDriver d("#32770", "Open", [&](HWND dlg) {
        ASSERT_TRUE(dlg);
        // The dialog opens in the current folder: go to the test folder first.
        TypeAnswer(dlg, dir.path());
        // Lets the dialog finish changing to the folder before the second answer, whose bare names
        // would otherwise be looked up in the old one.
        user::TestDriver().PumpUntilIdle(200);
        TypeAnswer(dlg, k.typed);
      });
      r = CFileManager::ChooseOpenFiles(nullptr, kProjectFilter, &files);
    }
    EXPECT_EQ(r, 1);
    EXPECT_EQ(Names(files), k.expected);
  }
  CStringArray files;
  int r;
  {
    ModalDriver d("#32770", "Open", [&](HWND dlg) {
      ASSERT_TRUE(dlg);
      TypeAnswer(dlg, "\"a.umproj\" \"c.umproj\"");
    });
    // This variant separates its filter with '|' and takes the starting folder as an argument, so
    // bare names work without going to the folder first.
    r = CFileManager::ChooseOpenFilesEx("Projects|*.umproj|All|*.*||", dir.path().c_str(), FALSE, &files);
  }
  EXPECT_EQ(r, 1);
  EXPECT_EQ(Names(files), (std::vector<std::string>{dir / "a.umproj", dir / "c.umproj"}));
  {
    ModalDriver d("#32770", "Open", [&](HWND) { usertest::Press(VK_ESCAPE); });
    EXPECT_EQ(CFileManager::ChooseOpenFiles(nullptr, kProjectFilter, &files), 0);
  }
}

// Both browsing functions show the same dialog; the first is confirmed with a path, the second
// cancelled.
TEST(FileManagerDialogs, BrowseForFolderStartsAtTheTopOfAllDrives) {
  TempFolder dir;
  char path[MAX_PATH] = "";
  BOOL r;
  {
    ModalDriver d("#32770", "Browse For Folder", [&](HWND dlg) {
      ASSERT_TRUE(dlg);
      // The path is put straight into the edit field, so no walk through the folder tree is
      // needed, and it must come back unchanged.
      SetDlgItemText(dlg, IDC_BROWSE_PATH, dir.path().c_str());
      usertest::Press(VK_RETURN);
    });
    r = CFileManager::BrowseForFolder(nullptr, "Folder", path, FALSE);
  }
  EXPECT_TRUE(r);
  EXPECT_EQ(std::string(path), dir.path());
  {
    ModalDriver d("#32770", "Browse For Folder", [&](HWND) { usertest::Press(VK_ESCAPE); });
    EXPECT_FALSE(CFileManager::BrowseForFileSystemFolder(nullptr, "Folder", path));
  }
}

TEST(FileManagerDownloads, ReadsIntoABoundedBuffer) {
  std::string body(100000, 'q');
  LoopbackHttp server({{"/body", {200, body, ""}}});
  std::vector<BYTE> buffer(200000);
  int length = 0;
  // The last argument is the room in the buffer and length receives the bytes read: 100000 of
  // 200000 here.
  EXPECT_EQ(CFileManager::ReadUrlToBuffer(server.Url("/body").c_str(), buffer.data(), 0, &length, 200000), 1);
  EXPECT_EQ(length, 100000);
  EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + length), body);
  // Too small a buffer: the bytes that fit and a failure, nothing written past it.
  std::vector<BYTE> small(50000 + 16, 0xEE);
  // The vector has 50016 bytes but the call is told of 50000, so the last 16, filled with 0xEE,
  // show a write past the limit. Length is reset so that the 50000 checked below comes from this
  // call.
  length = 0;
  EXPECT_EQ(CFileManager::ReadUrlToBuffer(server.Url("/body").c_str(), small.data(), 1000, &length, 50000), 0);
  EXPECT_EQ(length, 50000);
  for (size_t i = 50000; i < small.size(); ++i) ASSERT_EQ(small[i], 0xEE);
  // An address without a slash and schemes other than the web's are refused with 0, as is a null
  // address.
  struct Case {
    const char* url;
  } bad[] = {{"no-slash"}, {"ftp://127.0.0.1/x"}, {"file:///etc/passwd"}};
  for (const Case& k : bad) EXPECT_EQ(CFileManager::ReadUrlToBuffer(k.url, buffer.data(), 0, &length, 100), 0) << k.url;
  EXPECT_EQ(CFileManager::ReadUrlToBuffer(nullptr, buffer.data(), 0, &length, 100), 0);
  EXPECT_EQ(CFileManager::ProbeUrl(server.Url("/body").c_str()), 1);
  EXPECT_EQ(CFileManager::ProbeUrl("gopher://127.0.0.1/"), 0);
}

// A log is written only when something fails after the address has been accepted, and it names the
// step that failed.
TEST(FileManagerDownloads, DownloadsIntoAFileAndLogsFailures) {
  TempFolder dir;
  std::string body(70000, 'd');
  LoopbackHttp server({{"/file", {200, body, ""}}, {"/refusal", {200, std::string(3780, 'r'), ""}}});
  std::string log = dir / "error.log";
  EXPECT_EQ(CFileManager::DownloadUrlToFile(server.Url("/file").c_str(), (dir / "out.bin").c_str(), log.c_str()), 1);
  EXPECT_EQ(TempFolder::Read(dir / "out.bin"), body);
  EXPECT_FALSE(Exists(log));
  // A URL without '/' ends at once, without a log.
  EXPECT_EQ(CFileManager::DownloadUrlToFile("nothing", (dir / "x").c_str(), log.c_str()), 0);
  EXPECT_FALSE(Exists(log));
  // A target that cannot be created.
  EXPECT_EQ(
      CFileManager::DownloadUrlToFile(server.Url("/file").c_str(), (dir / "no/such/out.bin").c_str(), log.c_str()), 0);
  // The log holds "fopen: ", which is 7 characters, and then only lowercase hexadecimal digits up
  // to its end, without a line break.
  std::string text = TempFolder::Read(log);
  EXPECT_EQ(text.rfind("fopen: ", 0), 0u) << text;
  EXPECT_GT(text.size(), 7u);
  EXPECT_EQ(text.find_first_not_of("0123456789abcdef", 7), std::string::npos) << text;
  // Another scheme cannot be opened.
  EXPECT_EQ(CFileManager::DownloadUrlToFile("file:///etc/passwd", (dir / "p").c_str(), log.c_str()), 0);
  // The log began with "fopen: " before this call, so finding the new text at position 0 shows
  // that each failure replaces the log instead of adding to it.
  EXPECT_EQ(TempFolder::Read(log).rfind("InternetOpenUrl: ", 0), 0u);
  // The refused address leaves no empty target file behind.
  EXPECT_FALSE(Exists(dir / "p"));
}
