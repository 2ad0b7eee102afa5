/*
 * Checks starting, watching and listing processes through Win32-style calls, with small Unix
 * programs such as sh, sleep and printf as children. CreateProcess takes a ready argument list,
 * while CreateProcessA takes a command line that has to be split first. Tests of output hand the
 * child a file as its stdout, wait for its end, close the file and read it back. A started child
 * comes with a process and a thread handle, and the tests close both.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/base/Error.h"
#include "platform/base/File.h"
#include "platform/base/Module.h"
#include "platform/base/Process.h"
#include "tests/support/TempFolder.h"

namespace {

using Args = std::vector<std::string>;

// Runs argv to its end and returns the exit code.
DWORD RunToEnd(const Args& argv, LPCSTR folder = nullptr, const Args& env = {}, STARTUPINFOA* si = nullptr) {
  PROCESS_INFORMATION pi{};
  EXPECT_TRUE(CreateProcess(argv, folder, env, CREATE_NO_WINDOW, si, &pi));
  // The limit of ten seconds turns a hanging child into a failed check.
  EXPECT_EQ(WaitForSingleObject(pi.hProcess, 10000), WAIT_OBJECT_0);
  // Stays in place if the exit code cannot be read, so the caller's comparison fails too.
  DWORD code = 12345;
  EXPECT_TRUE(GetExitCodeProcess(pi.hProcess, &code));
  CloseHandle(pi.hProcess);
  CloseHandle(pi.hThread);
  return code;
}

}  // namespace

// Backslashes matter only before a quote: each pair becomes one backslash, and one left over makes
// the quote literal. The program name is read more simply, with quotes that group and backslashes
// that stay as they are.
TEST(CommandLine, SplitsWithWindowsQuotingRules) {
  struct Case {
    const char* line;
    Args args;
  };
  const Case cases[] = {
      {"prog a b", {"prog", "a", "b"}},
      {"  prog\t a  ", {"prog", "a"}},
      {"\"C:/Program Files/x.exe\" -i", {"C:/Program Files/x.exe", "-i"}},
      {"prog \"a b\" c", {"prog", "a b", "c"}},
      {"prog a\\\\b", {"prog", "a\\\\b"}},         // backslashes without a quote stay
      {"prog \"a\\\"b\"", {"prog", "a\"b"}},       // \" is a literal quote
      {"prog a\\\\\\\"b", {"prog", "a\\\"b"}},     // 3 backslashes + quote: one backslash and a quote
      {"prog \"a\\\\\" b", {"prog", "a\\", "b"}},  // 2 backslashes + quote: one backslash, the quote ends
      {"prog \"a\"\"b\"", {"prog", "a\"b"}},       // "" inside quotes
      {"prog \"\"", {"prog", ""}},                 // an empty argument
      {"pro\\g\"x y\" z", {"pro\\gx y", "z"}},     // the program takes no escapes
      {"", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(SplitCommandLine(c.line), c.args);
  }
  EXPECT_TRUE(SplitCommandLine(nullptr).empty());
}

TEST(Processes, ExitCodesAndStillActive) {
  EXPECT_EQ(RunToEnd({"true"}), 0u);
  EXPECT_EQ(RunToEnd({"sh", "-c", "exit 3"}), 3u);
  PROCESS_INFORMATION pi{};
  // Five seconds are long enough to see the child running before it is terminated.
  ASSERT_TRUE(CreateProcess({"sleep", "5"}, nullptr, {}, 0, nullptr, &pi));
  EXPECT_NE(pi.dwProcessId, 0u);
  DWORD code = 0;
  EXPECT_TRUE(GetExitCodeProcess(pi.hProcess, &code));
  // The call succeeds for a running child too; only the value says that it has not ended. A wait
  // with a timeout, as below, is the clearer test.
  EXPECT_EQ(code, STILL_ACTIVE);
  EXPECT_EQ(WaitForSingleObject(pi.hProcess, 10), WAIT_TIMEOUT);
  EXPECT_TRUE(TerminateProcess(pi.hProcess, 77));
  // The thread handle has to be signalled at the child's end as well, not just the process handle.
  EXPECT_EQ(WaitForSingleObject(pi.hThread, 10000), WAIT_OBJECT_0);
  EXPECT_TRUE(GetExitCodeProcess(pi.hProcess, &code));
  // sleep never got to exit by itself, so 77 is the value given to TerminateProcess.
  EXPECT_EQ(code, 77u);
  EXPECT_FALSE(TerminateProcess(pi.hProcess, 1));  // already ended
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  CloseHandle(pi.hProcess);
  CloseHandle(pi.hThread);
}

TEST(Processes, OutputRedirectedIntoAFile) {
  TempFolder dir;
  const std::string out = dir / "out.dat";
  HANDLE file = CreateFileA(out.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  STARTUPINFOA si{};
  si.cb = sizeof(si);
  si.dwFlags = STARTF_USESTDHANDLES | STARTF_USESHOWWINDOW;
  // hStdInput stays null, and the child must then see an empty input: read returns at once, x is
  // empty and the last line is [].
  si.hStdOutput = file;
  si.hStdError = file;
  EXPECT_EQ(RunToEnd({"sh", "-c", "echo out; echo err 1>&2; read x; echo \"[$x]\""}, nullptr, {}, &si), 0u);
  CloseHandle(file);
  EXPECT_EQ(TempFolder::Read(out), "out\nerr\n[]\n");  // stdin was empty
}

TEST(Processes, WorkingFolderAndEnvironment) {
  TempFolder dir;
  const std::string out = dir / "env.dat";
  HANDLE file = CreateFileA(out.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, 0, nullptr);
  STARTUPINFOA si{};
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdOutput = file;
  // The child prints three lines: its folder, the extra variable with its space intact, and home
  // if HOME is set. The last shows that the entries passed are added to the parent's environment
  // instead of replacing it.
  EXPECT_EQ(
      RunToEnd({"sh", "-c", "pwd; echo $MONTARO_A; echo ${HOME:+home}"}, dir.path().c_str(), {"MONTARO_A=1 2"}, &si),
      0u);
  CloseHandle(file);
  char real[4096];
  // Resolves links in the temporary path, so that it compares equal to what pwd prints for the
  // child.
  ASSERT_NE(realpath(dir.path().c_str(), real), nullptr);
  EXPECT_EQ(TempFolder::Read(out), std::string(real) + "\n1 2\n" + (getenv("HOME") ? "home\n" : "\n"));
}

TEST(Processes, WindowsFormNeverUsesAShell) {
  TempFolder dir;
  const std::string out = dir / "args.dat";
  HANDLE file = CreateFileA(out.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, 0, nullptr);
  STARTUPINFOA si{};
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdOutput = file;
  PROCESS_INFORMATION pi{};
  // The ';' and '$' reach printf as plain text.
  ASSERT_TRUE(CreateProcessA(nullptr, "printf \"%s|\" \"a b\" ;rm $HOME", nullptr, nullptr, FALSE, CREATE_NO_WINDOW,
                             nullptr, nullptr, &si, &pi));
  WaitForSingleObject(pi.hProcess, 10000);
  CloseHandle(pi.hProcess);
  CloseHandle(pi.hThread);
  CloseHandle(file);
  // printf applies its format to each remaining argument, so the bars show how the line was split.
  // A shell would have ended the command at the ';' and filled in $HOME.
  EXPECT_EQ(TempFolder::Read(out), "a b|;rm|$HOME|");
  // An environment block replaces the environment.
  const char block[] = "ONLY=1\0";
  // CREATE_ALWAYS empties the file, so the output of the first child cannot mix with that of the
  // second.
  file = CreateFileA(out.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, 0, nullptr);
  si.hStdOutput = file;
  // The block ends with two zero bytes, the written one and the literal's own. env prints all it
  // was given, so a single line proves that nothing was inherited.
  ASSERT_TRUE(
      CreateProcessA("/usr/bin/env", "env", nullptr, nullptr, FALSE, 0, const_cast<char*>(block), nullptr, &si, &pi));
  WaitForSingleObject(pi.hProcess, 10000);
  CloseHandle(pi.hProcess);
  CloseHandle(pi.hThread);
  CloseHandle(file);
  EXPECT_EQ(TempFolder::Read(out), "ONLY=1\n");
}

// A program that cannot start must show in the return value of the call, not as the exit code of a
// child that failed later.
TEST(Processes, StartFailures) {
  TempFolder dir;
  PROCESS_INFORMATION pi{};
  // A bare name that is found nowhere gives ERROR_FILE_NOT_FOUND; a path through a missing folder
  // gives ERROR_PATH_NOT_FOUND.
  EXPECT_FALSE(CreateProcess({"montaro-no-such-program"}, nullptr, {}, 0, nullptr, &pi));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_FALSE(CreateProcess({dir / "none/prog"}, nullptr, {}, 0, nullptr, &pi));
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  dir.Write("data.txt", "not a program");
  EXPECT_FALSE(CreateProcess({dir / "data.txt"}, nullptr, {}, 0, nullptr, &pi));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_FALSE(CreateProcess({"true"}, (dir / "none").c_str(), {}, 0, nullptr, &pi));
  EXPECT_FALSE(CreateProcess(Args{}, nullptr, {}, 0, nullptr, &pi));
  EXPECT_FALSE(CreateProcessA(nullptr, "", nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr, &pi));
}

TEST(Processes, OpenProcessSharesTheChild) {
  PROCESS_INFORMATION pi{};
  // The short sleep keeps the child alive while OpenProcess looks up its id.
  ASSERT_TRUE(CreateProcess({"sh", "-c", "sleep 0.05; exit 9"}, nullptr, {}, 0, nullptr, &pi));
  HANDLE opened = OpenProcess(PROCESS_ALL_ACCESS, FALSE, pi.dwProcessId);
  ASSERT_NE(opened, nullptr);
  EXPECT_EQ(WaitForSingleObject(opened, 10000), WAIT_OBJECT_0);
  DWORD code = 0;
  EXPECT_TRUE(GetExitCodeProcess(opened, &code));
  EXPECT_EQ(code, 9u);
  // This handle is separate from pi.hProcess although both name one child, so each needs its own
  // close.
  CloseHandle(opened);
  CloseHandle(pi.hProcess);
  CloseHandle(pi.hThread);
  EXPECT_EQ(OpenProcess(PROCESS_ALL_ACCESS, FALSE, 0), nullptr);
  // This process is not a child: it runs, so waits time out.
  HANDLE self = OpenProcess(SYNCHRONIZE, FALSE, GetCurrentProcessId());
  ASSERT_NE(self, nullptr);
  EXPECT_EQ(WaitForSingleObject(self, 10), WAIT_TIMEOUT);
  EXPECT_TRUE(GetExitCodeProcess(self, &code));
  EXPECT_EQ(code, STILL_ACTIVE);
  CloseHandle(self);
}

TEST(Processes, ToolHelpListsThisProgram) {
  char path[MAX_PATH];
  ASSERT_GT(GetModuleFileNameA(nullptr, path, MAX_PATH), 0u);
  // Keeps the file name after the last '/', the form expected in szExeFile.
  std::string exe = std::strrchr(path, '/') + 1;
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  ASSERT_NE(snapshot, INVALID_HANDLE_VALUE);
  PROCESSENTRY32 entry{};
  // The caller has to put the structure's size in dwSize first; with 0 there the call refuses to
  // fill it.
  EXPECT_FALSE(Process32First(snapshot, &entry));  // dwSize not set
  entry.dwSize = sizeof(entry);
  bool found = false;
  // Walks the whole snapshot without stopping at the match, so that the final Process32Next fails
  // and leaves the ERROR_NO_MORE_FILES checked below.
  for (BOOL more = Process32First(snapshot, &entry); more; more = Process32Next(snapshot, &entry)) {
    if (entry.th32ProcessID == GetCurrentProcessId()) {
      found = true;
      EXPECT_EQ(std::string(entry.szExeFile), exe);
      EXPECT_EQ(entry.th32ParentProcessID, static_cast<DWORD>(getppid()));
      EXPECT_GE(entry.cntThreads, 1u);
    }
  }
  EXPECT_TRUE(found);
  EXPECT_EQ(GetLastError(), ERROR_NO_MORE_FILES);
  CloseHandle(snapshot);
}
