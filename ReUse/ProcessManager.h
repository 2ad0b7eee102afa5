// CProcessManager: starts other programs (always from an argument vector, never through a
// shell), finds and ends running processes by executable name (from the process list of /proc),
// and waits for a process, a file or a handle while pumping the calling thread's messages below
// WM_USER, so that the calling window stays responsive. All members are static.
#pragma once

#include <string>
#include <vector>

#include "platform/base/base.h"

class CProcessManager {
 public:
  // Starts the command line (split into arguments by the Windows quoting rules; quoting is the
  // caller's) and returns at once: nonzero when the program was started. `show` has no effect.
  static BOOL RunCommandLine(CString commandLine, BOOL show);
  // Starts a program or opens a folder or document. The program path and the arguments are
  // joined by one blank (at most 1039 characters, else nothing is started and 0 returned);
  // the first attempt starts the joined text as a program without arguments, which succeeds
  // only for a bare program path; then the path is opened with the desktop's opener
  // (xdg-open) with the arguments; when that cannot be started, the joined text is started as
  // a command line. Returns the result of the first attempt only.
  static BOOL RunProgram(const char* programPath, const char* arguments, BOOL show);
  // Id of the first running process whose executable's file name is `exeName` (compared
  // without regard to case); 0 when none, or for a name of 260 characters or more.
  static DWORD FindProcessIdByName(const char* exeName);
  static DWORD FindProcessId(const char* exeName);
  static BOOL IsProcessRunning(const char* exeName);
  // 1 when at least two running processes have that name, else 0.
  static int IsAnotherInstanceRunning(const char* exeName);
  static void TerminateProcessById(DWORD processId);
  // Ends processes of the name one by one until none is found; stops when a process could not
  // be ended (the same id comes back). Returns 0.
  static int KillProcessesByName(const char* exeName);

  // Pumping waits: one message below WM_USER per 50 ms turn; the elapsed time is counted in
  // turns, not read from the clock.
  static int PumpMessagesFor(BOOL stopAtOnce, int milliseconds);
  static int WaitForProcessExit(const char* exeName, int milliseconds);
  static int WaitForFileSize(const char* path, unsigned int minimumSize, int milliseconds);
  static int WaitForHandle(HANDLE handle);
  // Starts the argument vector (argv[0] the program) hidden, with its standard output and error
  // in outputPath (made anew), and waits, pumping as above, until it has ended or `milliseconds`
  // have passed; a program still running then is ended when `endWhenLate` is set (and a line at
  // the end of outputPath says so). With a `progressPath`, the time counts only while the program
  // writes nothing: it starts again whenever outputPath or the file at progressPath changes size,
  // so a program that keeps working is waited for however long it takes. TRUE when it ran to its
  // end, with its exit status in *exitCode (may be null).
  static BOOL RunAndWait(const std::vector<std::string>& argv, const char* outputPath, int milliseconds,
                         BOOL endWhenLate, DWORD* exitCode, const char* progressPath = nullptr);

  // Full path of a module loaded in the process, else the empty text.
  static CString GetModulePath(const char* moduleName);
  // Process id of the top-level window with exactly that title when it does not answer within
  // the time-out, else 0.
  static DWORD GetHungWindowProcessId(CString windowTitle, int timeoutMs);

 private:
  // Pumps at most one waiting message of the calling thread below WM_USER.
  static void PumpOneMessage();
};
