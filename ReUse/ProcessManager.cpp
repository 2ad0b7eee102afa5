/*
 * Starts programs, looks running ones up by executable name, and waits on them with loops that
 * handle a window message between checks. The starters fill their start record through one helper
 * and close the thread and process handles they receive, which leaves the started program running
 * on its own. The name queries share one walk over a process snapshot, and a callback decides when
 * that walk stops. No state is kept between calls, so a process id is only as fresh as the
 * snapshot it came from.
 */
#include "ReUse/ProcessManager.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "ReUse/FileManager.h"
#include "platform/user/WinUser.h"

namespace {

constexpr size_t kJoinedLimit = 1040;  // the joined program text with its terminator
constexpr size_t kNameLimit = MAX_PATH;
// Both the sleep of a waiting loop and the step added to its elapsed count; the two must stay
// equal for the count to follow real time.
constexpr int kTurnMs = 50;

std::string Upper(const char* text) {
  std::string s(text);
  // toupper is undefined for negative values, which a plain char above 127 can be, hence the cast
  // to unsigned char.
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Calls `found` with the id of every running process whose executable is named `exeName`,
// until it returns false. False when the name is unusable or the process list cannot be read.
template <typename Fn>
bool ForEachProcessNamed(const char* exeName, Fn found) {
  // A refused name leaves the callers' counters and ids at 0, so to them it looks like a program
  // that is not running.
  if (!exeName || std::strlen(exeName) >= kNameLimit) return false;
  std::string wanted = Upper(exeName);
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return false;
  PROCESSENTRY32 entry{};
  // Process32First fails unless dwSize holds the size of the structure.
  entry.dwSize = sizeof entry;
  for (BOOL more = Process32First(snapshot, &entry); more; more = Process32Next(snapshot, &entry)) {
    // An entry may carry a path, so only the part behind the last separator is compared:
    // "/opt/App.exe" matches "app.exe". The wanted name is not cut the same way and has to be
    // passed as a bare file name.
    const char* slash = std::strrchr(entry.szExeFile, '\\');
    if (!slash) slash = std::strrchr(entry.szExeFile, '/');
    // The callback runs only for a match; its false leaves the loop by break and not by return, so
    // the snapshot is still closed.
    if (Upper(slash ? slash + 1 : entry.szExeFile) == wanted && !found(entry.th32ProcessID)) break;
  }
  CloseHandle(snapshot);
  return true;
}

STARTUPINFOA HiddenOrShown(BOOL show) {
  STARTUPINFOA si{};
  si.cb = sizeof si;
  // By the Windows rules wShowWindow counts only when this flag is set.
  si.dwFlags = STARTF_USESHOWWINDOW;
  si.wShowWindow = static_cast<WORD>(show ? SW_SHOW : SW_HIDE);
  return si;
}

// Starts an argument vector without waiting for it; the handles are closed at once.
BOOL Start(const std::vector<std::string>& argv, DWORD flags, BOOL show) {
  if (argv.empty() || argv[0].empty()) return FALSE;
  STARTUPINFOA si = HiddenOrShown(show);
  PROCESS_INFORMATION pi{};
  if (!CreateProcess(argv, nullptr, {}, flags, &si, &pi)) return FALSE;
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return TRUE;
}

bool IsProgramFile(const char* path) {
  struct stat st {};
  // Folders carry execute bits too, so the test for a regular file has to come with them. One
  // execute bit of owner, group or others is enough.
  return stat(path, &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 0111);
}

// What the desktop shell does with a path: a program runs with the arguments, a folder or a
// document opens with its associated program. Above 32 when something was started.
int OpenWithDesktop(const char* path, const char* arguments, BOOL show) {
  std::vector<std::string> argv;
  if (IsProgramFile(path)) {
    argv.push_back(path);
    if (arguments && *arguments) {
      // Split behind a placeholder program word, so the first argument gets the rules of any other.
      std::vector<std::string> parts = SplitCommandLine((std::string("x ") + arguments).c_str());
      // The placeholder is dropped again here: the arguments "a b" c split into x, a b, c, and
      // argv becomes path, a b, c.
      argv.insert(argv.end(), parts.begin() + 1, parts.end());
    }
  } else {
    // The opener takes no "--": a path that begins with '-' would be one of its options.
    if (path[0] == '-') return 2;
    argv = {"xdg-open", path};
  }
  return Start(argv, 0, show) ? 33 : 2;  // 2: ERROR_FILE_NOT_FOUND
}

}  // namespace

BOOL CProcessManager::RunCommandLine(CString commandLine, BOOL show) {
  STARTUPINFOA si = HiddenOrShown(show);
  PROCESS_INFORMATION pi{};
  DWORD flags = show ? CREATE_NEW_CONSOLE : CREATE_NO_WINDOW;
  // With a null application name the program is taken from the first word of the command line, so
  // a path with blanks needs quotes.
  BOOL started = CreateProcessA(nullptr, commandLine, nullptr, nullptr, FALSE, flags, nullptr, nullptr, &si, &pi);
  if (started) {
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
  }
  return started;
}

BOOL CProcessManager::RunProgram(const char* programPath, const char* arguments, BOOL show) {
  if (!programPath) return FALSE;
  try {
    std::string joined = programPath;
    if (arguments && *arguments) joined += std::string(" ") + arguments;
    if (joined.size() + 1 > kJoinedLimit) return FALSE;
    // The joined text as the program itself, with no arguments.
    BOOL first =
        IsProgramFile(joined.c_str()) ? Start({joined}, CREATE_NEW_PROCESS_GROUP | NORMAL_PRIORITY_CLASS, show) : FALSE;
    // Reached for practically every call with arguments: "/opt/tool -v" is normally no file, so
    // the first attempt is skipped and the desktop route starts /opt/tool with -v.
    if (!first && OpenWithDesktop(programPath, arguments, show) <= 32) {
      STARTUPINFOA si = HiddenOrShown(show);
      PROCESS_INFORMATION pi{};
      if (CreateProcessA(nullptr, joined.c_str(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
      }
    }
    // A 0 does not prove that nothing runs, because the two later attempts leave this value as it
    // is.
    return first;
  } catch (...) {
    return FALSE;
  }
}

DWORD CProcessManager::FindProcessIdByName(const char* exeName) {
  DWORD id = 0;
  // Returning false at the first match ends the walk; without a match id keeps its 0.
  ForEachProcessNamed(exeName, [&](DWORD pid) {
    id = pid;
    return false;
  });
  return id;
}

DWORD CProcessManager::FindProcessId(const char* exeName) { return FindProcessIdByName(exeName); }

BOOL CProcessManager::IsProcessRunning(const char* exeName) { return FindProcessIdByName(exeName) != 0; }

int CProcessManager::IsAnotherInstanceRunning(const char* exeName) {
  int count = 0;
  // The callback gives true for the first match and false for the second, so the walk stops as
  // soon as the answer is known. The caller's own process counts as one when it bears the name,
  // hence the test for more than one.
  ForEachProcessNamed(exeName, [&](DWORD) { return ++count < 2; });
  return count > 1 ? 1 : 0;
}

void CProcessManager::TerminateProcessById(DWORD processId) {
  // 0 is what the name search returns for no match, so its result can be passed on unchecked.
  if (processId == 0) return;
  HANDLE process = OpenProcess(PROCESS_ALL_ACCESS, FALSE, processId);
  if (!process) return;
  DWORD code = 0;
  GetExitCodeProcess(process, &code);
  TerminateProcess(process, code);
  CloseHandle(process);
}

int CProcessManager::KillProcessesByName(const char* exeName) {
  DWORD last = 0;
  // Each round searches afresh, because the list changes as processes end. With ids 40 and 41,
  // round one ends 40 and round two finds 41. If 40 is still listed after the wait of at most 20 *
  // 5 = 100 ms, it equals last and the loop gives up.
  for (DWORD id = FindProcessIdByName(exeName); id != 0; id = FindProcessIdByName(exeName)) {
    if (id == last) break;  // could not be ended: searching again would never stop
    TerminateProcessById(id);
    // An ended child may stay in the list for a moment until it is reaped.
    for (int i = 0; i < 20 && FindProcessIdByName(exeName) == id; ++i) Sleep(5);
    last = id;
  }
  return 0;
}

void CProcessManager::PumpOneMessage() {
  MSG msg;
  // The upper bound leaves messages from WM_USER upwards in the queue for the caller's own loop.
  // Dispatching runs window procedures, so code that waits here can be entered again before its
  // wait returns.
  if (PeekMessageA(&msg, nullptr, 0, WM_USER - 1, PM_NOREMOVE) &&
      PeekMessageA(&msg, nullptr, 0, WM_USER - 1, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
}

int CProcessManager::PumpMessagesFor(BOOL stopAtOnce, int milliseconds) {
  // The limit is tested before the sleep and so is rounded up to whole turns: 120 ms gives
  // messages a chance at 0, 50, 100 and 150, with three sleeps between. With stopAtOnce there is
  // one turn, no sleep and the result 1.
  for (int elapsed = 0;; elapsed += kTurnMs) {
    PumpOneMessage();
    if (stopAtOnce) return 1;
    if (elapsed >= milliseconds) return 0;
    Sleep(kTurnMs);
  }
}

int CProcessManager::WaitForProcessExit(const char* exeName, int milliseconds) {
  for (int elapsed = 0;; elapsed += kTurnMs) {
    PumpOneMessage();
    if (!IsProcessRunning(exeName)) return 1;
    // A limit of 0 or less waits without end. The process is looked up before this test, so an
    // exit during the last turn still returns 1.
    if (milliseconds > 0 && elapsed >= milliseconds) return 0;
    Sleep(kTurnMs);
  }
}

int CProcessManager::WaitForFileSize(const char* path, unsigned int minimumSize, int milliseconds) {
  for (int elapsed = 0;; elapsed += kTurnMs) {
    PumpOneMessage();
    // A null path is not refused but waited out until the limit. As the size is tested before the
    // time, a limit of 0 makes exactly one check.
    if (path && CFileManager::FileExists(path) && CFileManager::GetFileLength(path) >= minimumSize) return 1;
    if (elapsed >= milliseconds) return 0;
    Sleep(kTurnMs);
  }
}

int CProcessManager::WaitForHandle(HANDLE handle) {
  for (;;) {
    PumpOneMessage();
    // The wait doubles as the pause of the turn and wakes as soon as the handle is signalled. A
    // failed wait also differs from WAIT_TIMEOUT and ends the loop with 1.
    if (WaitForSingleObject(handle, kTurnMs) != WAIT_TIMEOUT) return 1;
  }
}

BOOL CProcessManager::RunAndWait(const std::vector<std::string>& argv, const char* outputPath, int milliseconds,
                                 BOOL endWhenLate, DWORD* exitCode, const char* progressPath) {
  if (exitCode) *exitCode = 0;
  if (argv.empty() || argv[0].empty() || !outputPath) return FALSE;
  if (CFileManager::FileExists(outputPath)) DeleteFileA(outputPath);
  // The sharing flags let the file be measured and opened by others while the program is still
  // writing to it.
  HANDLE out = CreateFileA(outputPath, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (out == INVALID_HANDLE_VALUE) return FALSE;
  STARTUPINFOA si = HiddenOrShown(FALSE);
  si.dwFlags |= STARTF_USESTDHANDLES;
  si.hStdInput = nullptr;
  si.hStdOutput = out;
  si.hStdError = out;
  PROCESS_INFORMATION pi{};
  const BOOL started = CreateProcess(argv, nullptr, {}, CREATE_NO_WINDOW, &si, &pi);
  // Closed before the start is checked, so that both outcomes release it; the started program
  // writes through its own handle.
  CloseHandle(out);
  if (!started) return FALSE;
  BOOL ended = FALSE;
  // What the program has written so far (its output and the watched file), when that is watched.
  const auto written = [&]() -> int64_t {
    if (!progressPath) return 0;
    int64_t bytes = CFileManager::GetFileLength(outputPath);
    // The extra 1 makes the mere appearance of the file a change: 100 bytes of output alone give
    // 100, and with an empty watched file beside them 101.
    if (CFileManager::FileExists(progressPath)) bytes += CFileManager::GetFileLength(progressPath) + 1;
    return bytes;
  };
  int64_t lastWritten = written();
  for (int elapsed = 0;; elapsed += kTurnMs) {
    PumpOneMessage();
    DWORD code = 0;
    // Checked ahead of the time limit, so a program that ends in the last turn is reported as
    // ended and not as late.
    if (GetExitCodeProcess(pi.hProcess, &code) && code != STILL_ACTIVE) {
      if (exitCode) *exitCode = code;
      ended = TRUE;
      break;
    }
    if (const int64_t now = written(); now != lastWritten) {
      lastWritten = now;
      elapsed = 0;
    }
    if (elapsed >= milliseconds) break;
    Sleep(kTurnMs);
  }
  if (!ended && endWhenLate) {
    TerminateProcess(pi.hProcess, 1);
    // TerminateProcess returns before the process is gone. Waiting up to five seconds lets its
    // last output reach the file before the closing line is appended.
    WaitForSingleObject(pi.hProcess, 5000);
    if (FILE* log = std::fopen(outputPath, "ab")) {
      std::fprintf(log, "\nThe program was stopped: it ran past its limit of %d ms.\n", milliseconds);
      std::fclose(log);
    }
  }
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  // FALSE for a late program whether it was stopped or left running; *exitCode is then still 0 and
  // says nothing.
  return ended;
}

CString CProcessManager::GetModulePath(const char* moduleName) {
  HMODULE module = GetModuleHandleA(moduleName);
  if (!module) return CString();
  char path[MAX_PATH] = {};
  DWORD n = GetModuleFileNameA(module, path, sizeof path);
  // A result equal to the buffer size means that the path was cut off, so it is dropped instead of
  // being handed out shortened.
  return n > 0 && n < sizeof path ? CString(path) : CString();
}

DWORD CProcessManager::GetHungWindowProcessId(CString windowTitle, int timeoutMs) {
  HWND window = FindWindowA(nullptr, windowTitle);
  if (!window) return 0;
  DWORD_PTR answer = 0;
  // The message asks for no text; only whether an answer comes in time matters, and an answer
  // means that the window is not hung. The lower bound of 0 keeps a time-out of -1 from turning
  // into 4294967295 ms as a UINT.
  if (SendMessageTimeoutA(window, WM_GETTEXT, 0, 0, SMTO_BLOCK, static_cast<UINT>(std::max(0, timeoutMs)), &answer))
    return 0;
  DWORD processId = 0;
  GetWindowThreadProcessId(window, &processId);
  return processId;
}
