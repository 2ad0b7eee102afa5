/*
 * Exercises a Win32-style file layer on a POSIX system: opening, sharing, reading, seeking,
 * locking and timing files through HANDLEs. Each test works in its own TempFolder, acts through
 * the Win32 calls and, where content matters, reads the file back with TempFolder::Read. Where the
 * error code matters, GetLastError is read before another file call can replace it. Handles that
 * live to the end of a scope sit in the Handle wrapper, while those closed on purpose halfway are
 * kept raw.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <cstring>
#include <string>
#include <thread>

#include "platform/base/Error.h"
#include "platform/base/File.h"
#include "platform/base/FileSystem.h"
#include "platform/base/Time.h"
#include "tests/support/TempFolder.h"

namespace {

// Closes a handle at the end of a scope.
struct Handle {
  // Owned by the wrapper. Pass it on as a plain HANDLE, since a copied Handle would close the same
  // value a second time.
  HANDLE h;
  explicit Handle(HANDLE handle) : h(handle) {}
  ~Handle() {
    // CreateFileA reports failure with INVALID_HANDLE_VALUE, other calls with null, so both count
    // as nothing to close.
    if (h != INVALID_HANDLE_VALUE && h) CloseHandle(h);
  }
  // Lets the wrapper stand in for a HANDLE in calls such as ReadFile; ownership stays here.
  operator HANDLE() const { return h; }  // NOLINT
  bool valid() const { return h != INVALID_HANDLE_VALUE && h != nullptr; }
};

// Fixes the arguments that seldom vary: no security attributes, normal attributes, no template.
// Tests that need other flags, such as FILE_FLAG_BACKUP_SEMANTICS, call CreateFileA themselves.
// The caller must close a valid result.
HANDLE Open(const std::string& path, DWORD access, DWORD share, DWORD disposition) {
  return CreateFileA(path.c_str(), access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Does a single read of at most 64 bytes from the current file pointer and shrinks the string to
// the count delivered, so longer content would come back cut.
std::string ReadAll(HANDLE h) {
  std::string out(64, '\0');
  DWORD read = 0;
  EXPECT_TRUE(ReadFile(h, out.data(), static_cast<DWORD>(out.size()), &read, nullptr));
  out.resize(read);
  return out;
}

}  // namespace

// Runs the five dispositions against a missing and an existing file. ERROR_ALREADY_EXISTS beside a
// valid handle is no failure: CREATE_ALWAYS and OPEN_ALWAYS use it to tell the caller that the
// file was there before.
TEST(CreateFile, DispositionsFollowWindowsRules) {
  TempFolder dir;
  const std::string existing = dir.Write("old.txt", "abcdef");
  const std::string missing = dir / "new.txt";
  struct Case {
    const char* what;
    DWORD disposition;
    bool fileExists;
    bool opens;
    DWORD lastError;       // after the call
    const char* contents;  // of the file afterwards, nullptr: no file
  };
  const Case cases[] = {
      {"create new on missing", CREATE_NEW, false, true, ERROR_SUCCESS, ""},
      {"create new on existing", CREATE_NEW, true, false, ERROR_FILE_EXISTS, "abcdef"},
      {"create always on missing", CREATE_ALWAYS, false, true, ERROR_SUCCESS, ""},
      {"create always on existing cuts", CREATE_ALWAYS, true, true, ERROR_ALREADY_EXISTS, ""},
      {"open existing on missing", OPEN_EXISTING, false, false, ERROR_FILE_NOT_FOUND, nullptr},
      {"open existing keeps content", OPEN_EXISTING, true, true, ERROR_SUCCESS, "abcdef"},
      {"open always on missing", OPEN_ALWAYS, false, true, ERROR_SUCCESS, ""},
      {"open always on existing", OPEN_ALWAYS, true, true, ERROR_ALREADY_EXISTS, "abcdef"},
      {"truncate existing on missing", TRUNCATE_EXISTING, false, false, ERROR_FILE_NOT_FOUND, nullptr},
      {"truncate existing cuts", TRUNCATE_EXISTING, true, true, ERROR_SUCCESS, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The cases share both paths, so each needs a fresh start: old.txt is filled again after a
    // case that cut it, and new.txt is removed after one that created it.
    dir.Write("old.txt", "abcdef");
    DeleteFileA(missing.c_str());
    const std::string& path = c.fileExists ? existing : missing;
    // A marker that no case expects: a successful open must replace it too. It is set after the
    // delete, which can change the last error when new.txt is not there.
    SetLastError(12345);
    // Share mode 0 means this handle must be gone before the next case opens the same path; the
    // end of the loop body closes it.
    Handle h(Open(path, GENERIC_READ | GENERIC_WRITE, 0, c.disposition));
    EXPECT_EQ(h.valid(), c.opens);
    EXPECT_EQ(GetLastError(), c.lastError);
    if (c.contents) {
      EXPECT_EQ(TempFolder::Read(path), c.contents);
    } else {
      EXPECT_EQ(GetFileAttributesA(path.c_str()), INVALID_FILE_ATTRIBUTES);
    }
  }
}

// A missing folder on the way gives ERROR_PATH_NOT_FOUND, unlike a missing file in an existing
// folder, which gives ERROR_FILE_NOT_FOUND. CREATE_ALWAYS creates the file only, not the folders
// above it.
TEST(CreateFile, MissingFolderAndBadArguments) {
  TempFolder dir;
  HANDLE h = Open(dir / "no/such/file", GENERIC_READ, 0, OPEN_EXISTING);
  EXPECT_EQ(h, INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  EXPECT_EQ(Open(dir / "no/file", GENERIC_WRITE, 0, CREATE_ALWAYS), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  EXPECT_EQ(Open("", GENERIC_READ, 0, OPEN_EXISTING), INVALID_HANDLE_VALUE);
  // 9 is none of the five dispositions, and the call must refuse it rather than fall back to one
  // of them.
  EXPECT_EQ(Open(dir / "x", GENERIC_READ, 0, 9), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  // TRUNCATE_EXISTING needs write access.
  dir.Write("t", "abc");
  // The access check has to come before the cut, or the refused call would still empty the file.
  EXPECT_EQ(Open(dir / "t", GENERIC_READ, 0, TRUNCATE_EXISTING), INVALID_HANDLE_VALUE);
  EXPECT_EQ(TempFolder::Read(dir / "t"), "abc");
}

// Sharing is checked in both directions: the first handle's share mode must allow the second one's
// access, and the second one's share mode must allow the access the first already holds. Either
// mismatch gives ERROR_SHARING_VIOLATION.
TEST(CreateFile, ShareModesBetweenHandles) {
  TempFolder dir;
  const std::string path = dir.Write("shared.bin", "data");
  const DWORD R = GENERIC_READ, W = GENERIC_WRITE, SR = FILE_SHARE_READ, SW = FILE_SHARE_WRITE;
  struct Case {
    DWORD access1, share1, access2, share2;
    bool secondOpens;
  };
  const Case cases[] = {
      {R, SR, R, SR, true},        // readers sharing reading
      {R, 0, R, SR | SW, false},   // the first shares nothing
      {R, SR, W, SR | SW, false},  // writing is not shared by the first
      {R, SR | SW, W, SR, true},   // the second writes, the first shares writing
      {W, SR | SW, R, SR, false},  // the second does not share the first one's writing
      {W, SR | SW, R, SR | SW, true}, {R | W, SR | SW, R | W, SR | SW, true},
      {0, 0, R | W, SR | SW, true},  // attribute-only handles never conflict
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.access1 << "/" << c.share1 << " then " << c.access2 << "/" << c.share2);
    // Both handles close at the end of each pass, so the next case meets a file that nobody holds
    // open.
    Handle first(Open(path, c.access1, c.share1, OPEN_EXISTING));
    ASSERT_TRUE(first.valid());
    Handle second(Open(path, c.access2, c.share2, OPEN_EXISTING));
    EXPECT_EQ(second.valid(), c.secondOpens);
    if (!c.secondOpens) {
      EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    }
  }
  // Once the first handle is closed the file opens again.
  { Handle exclusive(Open(path, R, 0, OPEN_EXISTING)); }
  // Read and write access with share mode 0 would clash with a reading or writing handle still
  // counted as open, so success shows that closing removes its claim.
  Handle again(Open(path, R | W, 0, OPEN_EXISTING));
  EXPECT_TRUE(again.valid());
}

// CREATE_ALWAYS empties an existing file, so the sharing check must come first. The reader shares
// only reading, the writer is refused, and the content must survive the attempt.
TEST(CreateFile, SharingViolationDoesNotCutTheFile) {
  TempFolder dir;
  const std::string path = dir.Write("keep.txt", "precious");
  Handle reader(Open(path, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING));
  EXPECT_EQ(Open(path, GENERIC_WRITE, FILE_SHARE_READ, CREATE_ALWAYS), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
  EXPECT_EQ(TempFolder::Read(path), "precious");
}

TEST(CreateFile, ReadOnlyFilesRefuseWriting) {
  TempFolder dir;
  const std::string path = dir.Write("ro.txt", "fixed");
  ASSERT_TRUE(SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY));
  EXPECT_EQ(Open(path, GENERIC_WRITE, 0, OPEN_EXISTING), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  // Read access alone does not help here: CREATE_ALWAYS would replace the content, which the
  // attribute forbids.
  EXPECT_EQ(Open(path, GENERIC_READ, 0, CREATE_ALWAYS), INVALID_HANDLE_VALUE);
  Handle reader(Open(path, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING));
  ASSERT_TRUE(reader.valid());
  // A marker: the failed write has to set the count to 0 itself.
  DWORD written = 99;
  EXPECT_FALSE(WriteFile(reader, "x", 1, &written, nullptr));
  EXPECT_EQ(written, 0u);
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_EQ(TempFolder::Read(path), "fixed");
  // A file created read-only.
  Handle made(
      CreateFileA((dir / "made").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_READONLY, nullptr));
  // The attribute binds later opens. The handle that creates the file still gets its write access.
  ASSERT_TRUE(made.valid());
  EXPECT_TRUE(GetFileAttributesA((dir / "made").c_str()) & FILE_ATTRIBUTE_READONLY);
}

TEST(CreateFile, FoldersOpenOnlyWithBackupSemantics) {
  TempFolder dir;
  EXPECT_EQ(Open(dir.path(), GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  Handle folder(CreateFileA(dir.path().c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  ASSERT_TRUE(folder.valid());
  FILETIME write{};
  EXPECT_TRUE(GetFileTime(folder, nullptr, nullptr, &write));
  // A FILETIME counts 100 ns steps from 1601, so its high part is nonzero from about 430 seconds
  // after that start; 0 would mean the field was never filled.
  EXPECT_GT(write.dwHighDateTime, 0u);
}

TEST(CreateFile, ExistingNamesResolveIgnoringCase) {
  TempFolder dir;
  ASSERT_TRUE(CreateDirectoryA((dir / "Datas").c_str(), nullptr));
  dir.Write("Datas/Effects.dat", "table");
  // Both the folder and the file are spelled differently from the names on disk, so each part of
  // the path has to be matched without regard to case.
  Handle h(Open(dir / "datas/EFFECTS.DAT", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING));
  ASSERT_TRUE(h.valid());
  EXPECT_EQ(ReadAll(h), "table");
  // Creating never borrows another spelling for the new name, but finds the folder.
  Handle created(Open(dir / "DATAS/effects.dat", GENERIC_WRITE, 0, CREATE_NEW));
  ASSERT_TRUE(created.valid());
  // Two files now stand side by side, told apart by case only. Had CREATE_NEW matched the old
  // spelling, it would have failed with ERROR_FILE_EXISTS.
  EXPECT_EQ(TempFolder::Read(dir / "Datas/effects.dat"), "");
  EXPECT_EQ(TempFolder::Read(dir / "Datas/Effects.dat"), "table");
}

// One handle runs through the whole sequence and many steps start from the pointer the previous
// one left, so their order matters. The file grows from 10 to 13 bytes and is then cut to 5.
TEST(FileHandles, ReadWriteAndFilePointer) {
  TempFolder dir;
  Handle h(Open(dir / "rw.bin", GENERIC_READ | GENERIC_WRITE, 0, CREATE_ALWAYS));
  ASSERT_TRUE(h.valid());
  DWORD n = 0;
  ASSERT_TRUE(WriteFile(h, "0123456789", 10, &n, nullptr));
  EXPECT_EQ(n, 10u);
  EXPECT_EQ(SetFilePointer(h, 0, nullptr, FILE_CURRENT), 10u);
  // 10 - 4 = 6, so ReadAll gets the last four bytes and leaves the pointer at 10, where the next
  // read finds the end.
  EXPECT_EQ(SetFilePointer(h, -4, nullptr, FILE_END), 6u);
  EXPECT_EQ(ReadAll(h), "6789");
  // At the end a read succeeds with 0 bytes.
  char c;
  EXPECT_TRUE(ReadFile(h, &c, 1, &n, nullptr));
  // n still held 10 from the write, so the 0 has to come from this read.
  EXPECT_EQ(n, 0u);
  // Before the start: failure, the pointer stays.
  EXPECT_EQ(SetFilePointer(h, -11, nullptr, FILE_END), INVALID_SET_FILE_POINTER);
  EXPECT_EQ(GetLastError(), ERROR_NEGATIVE_SEEK);
  EXPECT_EQ(SetFilePointer(h, 0, nullptr, FILE_CURRENT), 10u);
  // Past the end: a write fills the gap with zeros.
  EXPECT_EQ(SetFilePointer(h, 12, nullptr, FILE_BEGIN), 12u);
  // The byte lands at offset 12, so the size becomes 13 and offsets 10 and 11 are the gap.
  ASSERT_TRUE(WriteFile(h, "!", 1, &n, nullptr));
  EXPECT_EQ(GetFileSize(h, nullptr), 13u);
  // The length is given because a string built from the literal alone would stop at its first zero
  // byte.
  EXPECT_EQ(TempFolder::Read(dir / "rw.bin"), std::string("0123456789\0\0!", 13));
  // An OVERLAPPED positions the transfer.
  OVERLAPPED at{};
  // The pointer stands at 13 after the write; the offset takes its place and the read returns
  // bytes 2 and 3.
  at.Offset = 2;
  char two[2];
  ASSERT_TRUE(ReadFile(h, two, 2, &n, &at));
  EXPECT_EQ(std::string(two, 2), "23");
  // Cutting at the pointer.
  SetFilePointer(h, 5, nullptr, FILE_BEGIN);
  // The new length is the handle's current pointer, hence the seek to 5 just before.
  ASSERT_TRUE(SetEndOfFile(h));
  LARGE_INTEGER size;
  ASSERT_TRUE(GetFileSizeEx(h, &size));
  EXPECT_EQ(size.QuadPart, 5);
  EXPECT_TRUE(FlushFileBuffers(h));
}

TEST(FileHandles, SixtyFourBitPositions) {
  TempFolder dir;
  Handle h(Open(dir / "sparse.bin", GENERIC_READ | GENERIC_WRITE, 0, CREATE_ALWAYS));
  ASSERT_TRUE(h.valid());
  // 5 GiB + 3 with the high part.
  LONG high = 1;
  // The target is (1 << 32) + 0x40000003 = 5368709123. high carries the upper half in and receives
  // the upper half of the new position.
  DWORD low = SetFilePointer(h, 0x40000003, &high, FILE_BEGIN);
  EXPECT_EQ(low, 0x40000003u);
  EXPECT_EQ(high, 1);
  // With a high part, 0xFFFFFFFF can be a genuine low half, so callers tell success by the last
  // error. A successful seek therefore has to set NO_ERROR.
  EXPECT_EQ(GetLastError(), NO_ERROR);
  DWORD n;
  ASSERT_TRUE(WriteFile(h, "z", 1, &n, nullptr));
  DWORD sizeHigh = 0;
  // One byte written at 5 GiB + 3 makes the size 5 GiB + 4, split into 1 and 0x40000004.
  EXPECT_EQ(GetFileSize(h, &sizeHigh), 0x40000004u);
  EXPECT_EQ(sizeHigh, 1u);
  // Without the high part a position beyond 32 bits cannot be reported.
  EXPECT_EQ(SetFilePointer(h, 0, nullptr, FILE_END), INVALID_SET_FILE_POINTER);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  LARGE_INTEGER move, pos;
  move.QuadPart = -1;
  ASSERT_TRUE(SetFilePointerEx(h, move, &pos, FILE_END));
  // One back from the size 0x140000004; the 64-bit form returns the position whole.
  EXPECT_EQ(pos.QuadPart, 0x140000003ll);
}

TEST(FileHandles, ClosedHandlesAreInvalid) {
  TempFolder dir;
  // Kept raw because the test closes it itself; the wrapper would close the old value again at the
  // end.
  HANDLE h = Open(dir / "c", GENERIC_WRITE, 0, CREATE_ALWAYS);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_TRUE(CloseHandle(h));
  DWORD n;
  EXPECT_FALSE(WriteFile(h, "x", 1, &n, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_FALSE(CloseHandle(h));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  // A new handle that reuses the slot is not reachable through the old value.
  HANDLE other = Open(dir / "d", GENERIC_WRITE, 0, CREATE_ALWAYS);
  // If both values were equal, the write through h below would land in file d.
  EXPECT_NE(other, h);
  EXPECT_FALSE(WriteFile(h, "x", 1, &n, nullptr));
  CloseHandle(other);
  EXPECT_FALSE(CloseHandle(nullptr));
  EXPECT_FALSE(CloseHandle(INVALID_HANDLE_VALUE));
}

// Locks belong to the handle, not the process: a and b are two openings of one file in the same
// process and still have to conflict.
TEST(FileHandles, ExclusiveLocksFailAtOnce) {
  TempFolder dir;
  const std::string path = dir.Write("lock.bin", std::string(100, 'x'));
  Handle a(Open(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING));
  Handle b(Open(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING));
  // Without LOCKFILE_FAIL_IMMEDIATELY a conflict waits for the range to become free, and this
  // single thread would wait forever.
  const DWORD exclusiveNow = LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY;
  OVERLAPPED at0{}, at50{}, at90{};
  // For locks the OVERLAPPED gives the start of the range; the length comes as low and high half
  // in the call.
  at50.Offset = 50;
  at90.Offset = 90;
  ASSERT_TRUE(LockFileEx(a, exclusiveNow, 0, 60, 0, &at0));    // bytes 0..59
  EXPECT_FALSE(LockFileEx(b, exclusiveNow, 0, 10, 0, &at50));  // overlaps
  EXPECT_EQ(GetLastError(), ERROR_LOCK_VIOLATION);
  EXPECT_FALSE(LockFileEx(a, exclusiveNow, 0, 10, 0, &at50));              // the same handle too
  EXPECT_TRUE(LockFileEx(b, exclusiveNow, 0, 10, 0, &at90));               // beside it
  EXPECT_FALSE(LockFileEx(b, LOCKFILE_FAIL_IMMEDIATELY, 0, 5, 0, &at50));  // shared over another's exclusive
  EXPECT_TRUE(LockFileEx(a, LOCKFILE_FAIL_IMMEDIATELY, 0, 5, 0, &at50));   // shared over its own
  EXPECT_TRUE(LockFileEx(b, exclusiveNow, 0, 0, 0, &at50));                // zero bytes conflict with nothing
  // Unlocking needs the exact range that was locked. Bytes 0..9 lie inside 0..59 but are no lock
  // of their own.
  EXPECT_FALSE(UnlockFileEx(a, 0, 10, 0, &at0));                           // not a locked range
  EXPECT_EQ(GetLastError(), ERROR_NOT_LOCKED);
  // Both of a's locks have to go, 0..59 and the shared 50..54, since either one would still keep b
  // from an exclusive lock on 50..59.
  ASSERT_TRUE(UnlockFileEx(a, 0, 60, 0, &at0));
  ASSERT_TRUE(UnlockFileEx(a, 0, 5, 0, &at50));
  EXPECT_TRUE(LockFileEx(b, exclusiveNow, 0, 10, 0, &at50));
}

TEST(FileHandles, ClosingReleasesLocksAndWakesAWaitingLocker) {
  TempFolder dir;
  const std::string path = dir.Write("wait.bin", "abc");
  HANDLE a = Open(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING);
  Handle b(Open(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING));
  OVERLAPPED at{};
  ASSERT_TRUE(LockFileEx(a, LOCKFILE_EXCLUSIVE_LOCK, 0, 3, 0, &at));
  // Blocks until bytes 0..2 are free. The lambda uses b and at by reference, so both must outlive
  // the thread, which the join ensures.
  std::thread waiter([&] { EXPECT_TRUE(LockFileEx(b, LOCKFILE_EXCLUSIVE_LOCK, 0, 3, 0, &at)); });
  // Gives the waiter time to block. If it is slower, it finds the lock already free and the test
  // still passes.
  Sleep(20);
  // Must come before the join, which would otherwise wait for a lock that nobody releases.
  CloseHandle(a);
  waiter.join();
}

TEST(FileHandles, FileTimesFollowTheFile) {
  TempFolder dir;
  const std::string path = dir.Write("t.txt", "x");
  // Access time first, then modification time. The extra 500 ns are five FILETIME steps, which
  // FileTimeToUnixTime has to drop to give whole seconds.
  struct timespec times[2] = {{1000000000, 0}, {1300000000, 500}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  Handle h(Open(path, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING));
  FILETIME access{}, write{}, creation{};
  ASSERT_TRUE(GetFileTime(h, &creation, &access, &write));
  EXPECT_EQ(FileTimeToUnixTime(access), 1000000000);
  EXPECT_EQ(FileTimeToUnixTime(write), 1300000000);
  // utimensat cannot set a creation time, so the test asks only that the field was filled.
  EXPECT_NE(creation.dwHighDateTime, 0u);
}
