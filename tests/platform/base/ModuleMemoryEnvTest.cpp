/*
 * Checks Win32-style calls for modules, global memory, environment variables and the last error on
 * Linux, and compares them with the system's own answer where there is one, as from readlink or
 * getcwd. Much of it is about counting: whether a returned length includes the terminator, and
 * what comes back when the buffer is too small.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstring>
#include <string>
#include <thread>

#include "platform/base/Environment.h"
#include "platform/base/Error.h"
#include "platform/base/Memory.h"
#include "platform/base/Module.h"

TEST(Modules, LoadLibraryAndSymbols) {
  HMODULE m = LoadLibraryA("libm.so.6");
  ASSERT_NE(m, nullptr);
  auto cosine = reinterpret_cast<double (*)(double)>(GetProcAddress(m, "cos"));
  ASSERT_NE(cosine, nullptr);
  EXPECT_DOUBLE_EQ(cosine(0.0), 1.0);
  EXPECT_EQ(GetProcAddress(m, "no_such_symbol"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);
  EXPECT_EQ(GetModuleHandleA("libm.so.6"), m);
  char path[MAX_PATH];
  ASSERT_GT(GetModuleFileNameA(m, path, MAX_PATH), 0u);
  EXPECT_NE(std::strstr(path, "libm.so.6"), nullptr);
  EXPECT_TRUE(FreeLibrary(m));
  EXPECT_EQ(LoadLibraryA("libmontaro-none.so"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
  EXPECT_EQ(LoadLibraryA(nullptr), nullptr);
}

TEST(Modules, ModuleFileNameOfTheProgram) {
  char expected[4096];
  ssize_t n = readlink("/proc/self/exe", expected, sizeof(expected) - 1);
  ASSERT_GT(n, 0);
  // readlink does not terminate its result; the byte held back from its size leaves room for this
  // zero.
  expected[n] = '\0';
  char path[MAX_PATH];
  EXPECT_EQ(GetModuleFileNameA(nullptr, path, MAX_PATH), static_cast<DWORD>(n));
  EXPECT_STREQ(path, expected);
  EXPECT_EQ(GetModuleFileNameA(GetModuleHandleA(nullptr), path, MAX_PATH), static_cast<DWORD>(n));
  // Too small: cut, terminated, the size returned.
  char small[5];
  // Four characters and the terminator fit. The return value equals the buffer size, and the last
  // error confirms the cut.
  EXPECT_EQ(GetModuleFileNameA(nullptr, small, 5), 5u);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(std::string(small), std::string(expected, 4));
}

TEST(GlobalMemory, BlocksAndLocks) {
  HGLOBAL fixed = GlobalAlloc(GPTR, 16);
  ASSERT_NE(fixed, nullptr);
  EXPECT_EQ(GlobalSize(fixed), 16u);
  auto* bytes = static_cast<BYTE*>(GlobalLock(fixed));
  // Fixed memory has no separate handle: the handle is the address itself.
  ASSERT_EQ(bytes, fixed);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(bytes[i], 0);
  EXPECT_EQ(GlobalFree(fixed), nullptr);

  HGLOBAL moveable = GlobalAlloc(GHND, 8);
  void* p = GlobalLock(moveable);
  ASSERT_NE(p, nullptr);
  // Locks are counted, so two locks need two unlocks. The second unlock returns FALSE because the
  // count reached 0, and NO_ERROR marks that as success.
  EXPECT_EQ(GlobalLock(moveable), p);
  EXPECT_TRUE(GlobalUnlock(moveable));   // still locked once
  EXPECT_FALSE(GlobalUnlock(moveable));  // now unlocked
  EXPECT_EQ(GetLastError(), NO_ERROR);
  EXPECT_EQ(GlobalFree(moveable), nullptr);

  // Freed or foreign pointers are refused, not touched.
  int local = 0;
  // GlobalFree returns null on success and its argument on failure, so getting moveable back means
  // it was refused.
  EXPECT_EQ(GlobalFree(moveable), moveable);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_EQ(GlobalLock(&local), nullptr);
  EXPECT_EQ(GlobalSize(&local), 0u);
  HGLOBAL empty = GlobalAlloc(GMEM_FIXED, 0);
  EXPECT_NE(empty, nullptr);
  EXPECT_EQ(GlobalSize(empty), 0u);
  GlobalFree(empty);
}

TEST(GlobalMemory, FillAndCopyHelpers) {
  char buf[8] = "abcdefg";
  // The ranges overlap: bytes 0..3 go to 1..4, where a simple forward copy would repeat the first
  // letter.
  MoveMemory(buf + 1, buf, 4);
  EXPECT_STREQ(buf, "aabcdfg");
  // The length comes before the value, the reverse of memset.
  FillMemory(buf, 3, 'z');
  EXPECT_STREQ(buf, "zzzcdfg");
  CopyMemory(buf, "12", 2);
  EXPECT_STREQ(buf, "12zcdfg");
  ZeroMemory(buf, sizeof(buf));
  EXPECT_EQ(buf[6], 0);
}

TEST(Environment, VariablesFollowTheCountingRules) {
  ASSERT_TRUE(SetEnvironmentVariableA("MONTARO_TEST_VAR", "value"));
  char buf[16];
  EXPECT_EQ(GetEnvironmentVariableA("MONTARO_TEST_VAR", buf, sizeof(buf)), 5u);
  EXPECT_STREQ(buf, "value");
  // Success returns the length without the terminator, a short buffer the size needed with it.
  EXPECT_EQ(GetEnvironmentVariableA("MONTARO_TEST_VAR", buf, 5), 6u);  // needs 6 with the terminator
  EXPECT_EQ(GetEnvironmentVariableA("MONTARO_TEST_VAR", nullptr, 0), 6u);
  // A null value removes the variable.
  ASSERT_TRUE(SetEnvironmentVariableA("MONTARO_TEST_VAR", nullptr));
  EXPECT_EQ(GetEnvironmentVariableA("MONTARO_TEST_VAR", buf, sizeof(buf)), 0u);
  EXPECT_EQ(GetLastError(), ERROR_ENVVAR_NOT_FOUND);
  EXPECT_FALSE(SetEnvironmentVariableA("A=B", "x"));
}

TEST(Environment, Folders) {
  char buf[MAX_PATH];
  DWORD n = GetTempPathA(MAX_PATH, buf);
  ASSERT_GT(n, 0u);
  EXPECT_EQ(buf[n - 1], '/');
  // The same rule: n leaves out the terminator, the size needed includes it.
  EXPECT_EQ(GetTempPathA(1, buf), n + 1);
  n = GetCurrentDirectoryA(MAX_PATH, buf);
  ASSERT_GT(n, 0u);
  char* cwd = getcwd(nullptr, 0);
  EXPECT_STREQ(buf, cwd);
  free(cwd);
}

TEST(LastError, IsKeptPerThread) {
  SetLastError(ERROR_ACCESS_DENIED);
  std::thread other([] {
    // A new thread starts with no error, whatever its creator has set.
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    SetLastError(ERROR_FILE_NOT_FOUND);
  });
  other.join();
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
}
