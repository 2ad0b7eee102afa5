// Processes: starting programs without a shell, waiting for them, their exit codes, ending them,
// and the Tool Help process list (read from /proc).
#pragma once

#include <string>
#include <vector>

#include "platform/base/Handle.h"
#include "platform/base/WinTypes.h"

// Creation flags. The console and window flags are accepted and have no effect here.
#define DEBUG_PROCESS 0x00000001u
#define DETACHED_PROCESS 0x00000008u
#define CREATE_NEW_CONSOLE 0x00000010u
#define NORMAL_PRIORITY_CLASS 0x00000020u
#define IDLE_PRIORITY_CLASS 0x00000040u
#define HIGH_PRIORITY_CLASS 0x00000080u
#define CREATE_NEW_PROCESS_GROUP 0x00000200u
#define CREATE_UNICODE_ENVIRONMENT 0x00000400u
#define BELOW_NORMAL_PRIORITY_CLASS 0x00004000u
#define ABOVE_NORMAL_PRIORITY_CLASS 0x00008000u
#define CREATE_NO_WINDOW 0x08000000u

#define STARTF_USESHOWWINDOW 0x00000001u
#define STARTF_USESTDHANDLES 0x00000100u

#define PROCESS_TERMINATE 0x0001u
#define PROCESS_QUERY_INFORMATION 0x0400u
#define PROCESS_QUERY_LIMITED_INFORMATION 0x1000u
#define SYNCHRONIZE 0x00100000u
#define PROCESS_ALL_ACCESS 0x001FFFFFu

struct STARTUPINFOA {
  DWORD cb;
  LPSTR lpReserved;
  LPSTR lpDesktop;
  LPSTR lpTitle;
  DWORD dwX;
  DWORD dwY;
  DWORD dwXSize;
  DWORD dwYSize;
  DWORD dwXCountChars;
  DWORD dwYCountChars;
  DWORD dwFillAttribute;
  DWORD dwFlags;
  WORD wShowWindow;
  WORD cbReserved2;
  LPBYTE lpReserved2;
  // With STARTF_USESTDHANDLES: file handles (CreateFile) that become the child's standard input,
  // output and error; a null handle gives the child /dev/null.
  HANDLE hStdInput;
  HANDLE hStdOutput;
  HANDLE hStdError;
};
typedef STARTUPINFOA STARTUPINFO;
typedef STARTUPINFOA* LPSTARTUPINFOA;
typedef STARTUPINFOA* LPSTARTUPINFO;

struct PROCESS_INFORMATION {
  HANDLE hProcess;
  HANDLE hThread;  // a second handle on the process: waits on it end when the process ends
  DWORD dwProcessId;
  DWORD dwThreadId;
};
typedef PROCESS_INFORMATION* LPPROCESS_INFORMATION;

// Windows form. The program is applicationName when given, else the first word of commandLine;
// a name without '/' is searched on PATH. The command line is split into arguments by the
// Windows quoting rules (SplitCommandLine) and the program is started directly, never through a
// shell. `environment` (may be null) is a block of "NAME=value" texts ended by an empty one that
// replaces the inherited environment; `currentDirectory` (may be null) is the child's working
// folder. On failure: FALSE with ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND, ERROR_ACCESS_DENIED...
BOOL CreateProcessA(LPCSTR applicationName, LPCSTR commandLine, LPSECURITY_ATTRIBUTES processAttributes,
                    LPSECURITY_ATTRIBUTES threadAttributes, BOOL inheritHandles, DWORD creationFlags,
                    LPVOID environment, LPCSTR currentDirectory, LPSTARTUPINFOA startupInfo,
                    LPPROCESS_INFORMATION processInfo);
inline BOOL CreateProcess(LPCSTR applicationName, LPCSTR commandLine, LPSECURITY_ATTRIBUTES processAttributes,
                          LPSECURITY_ATTRIBUTES threadAttributes, BOOL inheritHandles, DWORD creationFlags,
                          LPVOID environment, LPCSTR currentDirectory, LPSTARTUPINFOA startupInfo,
                          LPPROCESS_INFORMATION processInfo) {
  return CreateProcessA(applicationName, commandLine, processAttributes, threadAttributes, inheritHandles,
                        creationFlags, environment, currentDirectory, startupInfo, processInfo);
}

// Linux form: argv[0] is the program (a path, or a bare name searched on PATH) and the rest its
// arguments, passed as they are. `environmentAdditions` holds "NAME=value" texts set on top of
// the inherited environment. startupInfo may be null.
BOOL CreateProcess(const std::vector<std::string>& argv, LPCSTR currentDirectory,
                   const std::vector<std::string>& environmentAdditions, DWORD creationFlags,
                   LPSTARTUPINFOA startupInfo, LPPROCESS_INFORMATION processInfo);

// Splits a command line as the Windows C run-time does: blanks and tabs separate arguments;
// double quotes group; 2n backslashes before a quote give n backslashes, 2n+1 give n and a
// literal quote; "" inside quotes is a literal quote; the first word (the program) takes
// quotes but no backslash escapes.
std::vector<std::string> SplitCommandLine(const char* commandLine);

// STILL_ACTIVE while the process runs; then its exit status (128 + signal number for a process
// ended by a signal, or the code given to TerminateProcess). A process that is not this
// process's child reports 0 once it has ended.
BOOL GetExitCodeProcess(HANDLE process, LPDWORD exitCode);
// Ends the process at once (SIGKILL); its exit code becomes `exitCode`. FALSE with
// ERROR_ACCESS_DENIED when it has already ended or may not be signalled.
BOOL TerminateProcess(HANDLE process, UINT exitCode);
// A handle on a running process by id (this process's children share their state with the
// handle CreateProcess gave). Null with ERROR_INVALID_PARAMETER when no such process runs.
HANDLE OpenProcess(DWORD desiredAccess, BOOL inheritHandle, DWORD processId);
DWORD GetCurrentProcessId();

// ---- Tool Help process list ----
#define TH32CS_SNAPPROCESS 0x00000002u

struct PROCESSENTRY32 {
  DWORD dwSize;  // set to sizeof(PROCESSENTRY32) before Process32First
  DWORD cntUsage;
  DWORD th32ProcessID;
  ULONG_PTR th32DefaultHeapID;
  DWORD th32ModuleID;
  DWORD cntThreads;
  DWORD th32ParentProcessID;
  LONG pcPriClassBase;
  DWORD dwFlags;
  CHAR szExeFile[MAX_PATH];  // the executable's file name, without folder
};
typedef PROCESSENTRY32* LPPROCESSENTRY32;

// A snapshot of the running processes, closed with CloseHandle; INVALID_HANDLE_VALUE on failure.
HANDLE CreateToolhelp32Snapshot(DWORD flags, DWORD processId);
BOOL Process32First(HANDLE snapshot, LPPROCESSENTRY32 entry);
BOOL Process32Next(HANDLE snapshot, LPPROCESSENTRY32 entry);
