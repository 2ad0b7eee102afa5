/*
 * Starts, watches, ends and lists Linux processes behind Windows-style calls. Both creation
 * functions build an argument list and an environment for Spawn, which starts the program,
 * registers the child by pid and leaves a detached Reap thread to collect the exit status and wake
 * waiters. Processes that are not our children are watched through a pidfd instead and polled
 * during a wait. The kernel wait lock guards process state and a second lock guards the table of
 * children; Reap takes them one after the other, not nested. A snapshot is filled once from /proc
 * and then walked by a cursor.
 */
#include "platform/base/Process.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <system_error>
#include <thread>

#include "platform/base/Error.h"
#include "platform/base/Kernel.h"
#include "platform/base/PathCase.h"

extern char** environ;

namespace {

int OpenPidFd(pid_t pid) { return static_cast<int>(syscall(SYS_pidfd_open, pid, 0)); }

// One process. Our children are reaped by a thread of their own, which stores the exit status;
// other processes are watched through a pidfd that waits poll. State under kernel::WaitLock().
class ProcessObject : public kernel::Waitable {
 public:
  // Takes ownership of `pidfd`, which the destructor closes. It may be -1: a child is still reaped
  // and waited on then, but Terminate fails.
  ProcessObject(pid_t pid, int pidfd, bool child) : pid_(pid), pidfd_(pidfd), child_(child) {}
  ~ProcessObject() override {
    if (pidfd_ >= 0) close(pidfd_);
  }

  bool IsReady(DWORD, uint64_t) override {
    if (!ended_ && !child_) PollForeign();
    return ended_;
  }
  // Reap announces the end of a child through WakeWaiters, so a wait on one can sleep undisturbed.
  // Nothing announces the end of a foreign process.
  bool NeedsPolling() const override { return !child_; }

  pid_t Pid() const { return pid_; }
  bool Ended() {
    if (!ended_ && !child_) PollForeign();
    return ended_;
  }
  DWORD ExitCode() const { return exitCode_; }

  // Turns a waitpid status into an exit code. A normal exit keeps its own code, even if Terminate
  // was called just too late to matter. A child killed by Terminate(5) reports 5, not the signal;
  // one that dies of signal 11 by itself reports 128 + 11 = 139.
  void SetExitStatus(int status) {
    if (WIFEXITED(status)) {
      exitCode_ = static_cast<DWORD>(WEXITSTATUS(status));
    } else if (terminated_) {
      exitCode_ = terminateCode_;
    } else if (WIFSIGNALED(status)) {
      exitCode_ = 128u + static_cast<DWORD>(WTERMSIG(status));
    }
    ended_ = true;
  }

  bool Terminate(UINT code) {
    if (Ended() || pidfd_ < 0) return false;
    // Signalled through the pidfd rather than by number, because the system may give the number to
    // another process once this one is gone.
    if (syscall(SYS_pidfd_send_signal, pidfd_, SIGKILL, nullptr, 0) != 0) return false;
    terminated_ = true;
    terminateCode_ = code;
    // No reaper will deliver a status for a foreign process, so its code is stored now. For a
    // child, SetExitStatus decides when the status arrives.
    if (!child_) exitCode_ = code;
    return true;
  }

 private:
  void PollForeign() {
    if (pidfd_ < 0) return;
    pollfd p{pidfd_, POLLIN, 0};
    // A pidfd becomes readable when its process ends. The timeout is 0 because the caller holds
    // the wait lock, and blocking here would stop all other waits.
    if (poll(&p, 1, 0) > 0) ended_ = true;
  }

  pid_t pid_;
  int pidfd_;
  bool child_;
  bool ended_ = false;
  bool terminated_ = false;
  DWORD terminateCode_ = 0;
  DWORD exitCode_ = 0;
};

// Children by process id, so that OpenProcess on a child shares its reaped state.
std::map<pid_t, std::weak_ptr<ProcessObject>>& Children() {
  // Weak references, so the map keeps no process object alive; the reaper holds a strong one until
  // it has removed the entry. Never destroyed, since detached reapers may still run at exit.
  static auto* children = new std::map<pid_t, std::weak_ptr<ProcessObject>>;
  return *children;
}
std::mutex& ChildrenLock() {
  static auto* lock = new std::mutex;
  return *lock;
}

// Body of the thread that waits for one child. The blocking waitpid runs without a lock; the
// status is then stored and the waiters are woken under the wait lock, so a waiter cannot miss the
// change between its test and its sleep.
void Reap(std::shared_ptr<ProcessObject> process) {
  int status = 0;
  pid_t r;
  do {
    r = waitpid(process->Pid(), &status, 0);
  } while (r < 0 && errno == EINTR);
  {
    std::lock_guard<std::mutex> g(kernel::WaitLock());
    // If waitpid fails, the process still counts as ended, with code 0, so that waiters are
    // released.
    process->SetExitStatus(r < 0 ? 0 : status);
    kernel::WakeWaiters();
  }
  std::lock_guard<std::mutex> g(ChildrenLock());
  Children().erase(process->Pid());
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Standard handles of the child: the file descriptors of the handles named in startupInfo.
struct StdHandles {
  // Strong references, so the descriptors stay open until the child has been started even if
  // another thread closes the handles. An empty entry stands for a handle that was not given.
  std::shared_ptr<kernel::FileLike> files[3];
  bool use = false;
};

// Without STARTF_USESTDHANDLES, `use` stays false and the child inherits our own standard
// descriptors. A null or invalid handle value is left empty; a handle to something that is not a
// file fails the whole start.
bool CollectStdHandles(LPSTARTUPINFOA si, StdHandles* out) {
  if (!si || !(si->dwFlags & STARTF_USESTDHANDLES)) return true;
  out->use = true;
  HANDLE hs[3] = {si->hStdInput, si->hStdOutput, si->hStdError};
  for (int i = 0; i < 3; ++i) {
    if (!hs[i] || hs[i] == INVALID_HANDLE_VALUE) continue;
    out->files[i] = kernel::LookupAs<kernel::FileLike>(hs[i]);
    if (!out->files[i]) {
      SetLastError(ERROR_INVALID_HANDLE);
      return false;
    }
  }
  return true;
}

// Starts the program; fills processInfo. `environment` is the child's whole environment.
BOOL Spawn(const std::string& program, const std::vector<std::string>& argv,
           const std::vector<std::string>& environment, LPCSTR currentDirectory, LPSTARTUPINFOA startupInfo,
           LPPROCESS_INFORMATION processInfo) {
  if (argv.empty() || program.empty()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  StdHandles handles;
  if (!CollectStdHandles(startupInfo, &handles)) return FALSE;

  std::string folder;
  if (currentDirectory && *currentDirectory) {
    folder = ResolvePathCase(currentDirectory);
    // For a folder, X_OK asks whether it may be entered. Testing it before the start gives a bad
    // folder its own error, apart from those of the program file.
    if (access(folder.c_str(), X_OK) != 0) {
      SetLastError(ERROR_DIRECTORY);
      return FALSE;
    }
  }
  // A bare name such as "ls" is left to the PATH search of posix_spawnp; a name with a '/' is
  // taken as a path and gets the case-insensitive look-up.
  const bool searchPath = program.find('/') == std::string::npos;
  const std::string path = searchPath ? program : ResolvePathCase(program);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (handles.use) {
    for (int i = 0; i < 3; ++i) {
      if (handles.files[i]) {
        // dup2 gives the child a copy without the close-on-exec flag, so the stream survives the
        // exec. A stream without a handle gets /dev/null rather than ours.
        posix_spawn_file_actions_adddup2(&actions, handles.files[i]->Descriptor(), i);
      } else {
        posix_spawn_file_actions_addopen(&actions, i, "/dev/null", i == 0 ? O_RDONLY : O_WRONLY, 0);
      }
    }
  }
  if (!folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());

  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  // Blocked and ignored signals are inherited through exec. The child therefore starts with an
  // empty mask and default actions, whatever the calling thread has set.
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &all);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  std::vector<char*> args, env;
  // The pointers refer to the caller's strings, which outlive the spawn call. Both arrays must end
  // in a null pointer.
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  for (const auto& e : environment) env.push_back(const_cast<char*>(e.c_str()));
  env.push_back(nullptr);

  pid_t pid = 0;
  int err = searchPath ? posix_spawnp(&pid, path.c_str(), &actions, &attr, args.data(), env.data())
                       : posix_spawn(&pid, path.c_str(), &actions, &attr, args.data(), env.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  if (err != 0) {
    DWORD code = Win32ErrorFromErrno(err);
    // ENOENT does not tell which part is missing. For "/opt/x/prog" the folder "/opt/x/" is
    // tested: if it is absent the error becomes ERROR_PATH_NOT_FOUND, otherwise the code derived
    // from errno stands.
    if (err == ENOENT && !searchPath) {
      std::string parent = path.substr(0, path.rfind('/') + 1);
      if (access(parent.empty() ? "." : parent.c_str(), F_OK) != 0) code = ERROR_PATH_NOT_FOUND;
    }
    SetLastError(code);
    return FALSE;
  }

  // The pidfd is opened before the reaper starts: until waitpid collects the child, its pid cannot
  // pass to another process.
  auto process = std::make_shared<ProcessObject>(pid, OpenPidFd(pid), true);
  {
    std::lock_guard<std::mutex> g(ChildrenLock());
    Children()[pid] = process;
  }
  try {
    std::thread(Reap, process).detach();
  } catch (const std::system_error&) {
    // Without a reaper the child is still started; it is reaped by the next one that can wait.
  }
  if (processInfo) {
    // Two handles to the same object, so waiting on hThread also waits for the process to end.
    // They are separate table entries, and the caller closes both.
    processInfo->hProcess = kernel::Insert(process);
    processInfo->hThread = kernel::Insert(process);
    processInfo->dwProcessId = static_cast<DWORD>(pid);
    // On Linux the first thread of a process has the process id as its thread id.
    processInfo->dwThreadId = static_cast<DWORD>(pid);
  }
  return TRUE;
}

std::vector<std::string> CurrentEnvironment() {
  std::lock_guard<std::mutex> g(kernel::EnvironmentLock());
  std::vector<std::string> env;
  for (char** e = environ; e && *e; ++e) env.emplace_back(*e);
  return env;
}

std::string ReadSmallFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  // Reads to the end of the stream instead of asking for a size, which /proc files report as 0. A
  // file that cannot be opened gives an empty string.
  s << in.rdbuf();
  return s.str();
}

// The executable's file name of a running process, as Tool Help reports it.
std::string ExecutableName(const std::string& procDir) {
  char target[4096];
  ssize_t n = readlink((procDir + "/exe").c_str(), target, sizeof(target) - 1);
  std::string name;
  if (n > 0) {
    name.assign(target, static_cast<size_t>(n));
    // The kernel appends this to the link once the file has been removed: "/usr/bin/foo (deleted)"
    // becomes "foo". It is stripped before the folder part is cut off.
    const std::string deleted = " (deleted)";
    if (name.size() > deleted.size() && name.compare(name.size() - deleted.size(), deleted.size(), deleted) == 0) {
      name.resize(name.size() - deleted.size());
    }
    name = name.substr(name.rfind('/') + 1);
  } else {
    // The link cannot be read for kernel threads or without permission; the short name in comm
    // stands in for it.
    name = ReadSmallFile(procDir + "/comm");
    while (!name.empty() && (name.back() == '\n' || name.back() == '\0')) name.pop_back();
  }
  return name;
}

class Snapshot : public kernel::Object {
 public:
  std::vector<PROCESSENTRY32> entries;
  // Index of the entry to hand out next. It belongs to the snapshot, so callers that share the
  // handle share the position.
  size_t next = 0;
};

BOOL NextEntry(HANDLE snapshot, LPPROCESSENTRY32 entry, bool first) {
  auto s = kernel::LookupAs<Snapshot>(snapshot);
  if (!s) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // The caller sets dwSize before the first call. Stored entries carry the same value, so the
  // structure can be passed straight to the next call.
  if (!entry || entry->dwSize != sizeof(PROCESSENTRY32)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (first) s->next = 0;
  if (s->next >= s->entries.size()) {
    SetLastError(ERROR_NO_MORE_FILES);
    return FALSE;
  }
  *entry = s->entries[s->next++];
  return TRUE;
}

}  // namespace

// Splits a command line into arguments by the Windows quoting rules; the first word follows
// simpler rules than the rest. Null, empty or blank input gives an empty list. A quote that is
// never closed runs to the end of the text.
std::vector<std::string> SplitCommandLine(const char* commandLine) {
  std::vector<std::string> args;
  if (!commandLine) return args;
  const char* p = commandLine;
  while (IsBlank(*p)) ++p;
  if (!*p) return args;

  // The program name: quotes group, backslashes are plain characters.
  std::string program;
  bool quoted = false;
  // Quotes are dropped and blanks between them kept, so "C:\my app\x.exe" in quotes comes out as
  // one word with its backslashes intact.
  for (; *p && (quoted || !IsBlank(*p)); ++p) {
    if (*p == '"')
      quoted = !quoted;
    else
      program += *p;
  }
  args.push_back(program);

  for (;;) {
    while (IsBlank(*p)) ++p;
    if (!*p) break;
    std::string arg;
    quoted = false;
    while (*p && (quoted || !IsBlank(*p))) {
      if (*p == '\\') {
        size_t slashes = 0;
        while (*p == '\\') {
          ++slashes;
          ++p;
        }
        if (*p == '"') {
          // Backslashes are halved just before a quote. Three and a quote give one backslash and a
          // literal quote; four and a quote give two backslashes, and the quote is left in place
          // for the next round to open or close quoting.
          arg.append(slashes / 2, '\\');
          if (slashes % 2) {
            arg += '"';
            ++p;
          }
        } else {
          arg.append(slashes, '\\');
        }
      } else if (*p == '"') {
        // A doubled quote inside a quoted part stands for one literal quote, and quoting stays on:
        // "a""b" gives a"b.
        if (quoted && p[1] == '"') {
          arg += '"';
          p += 2;
        } else {
          quoted = !quoted;
          ++p;
        }
      } else {
        arg += *p++;
      }
    }
    // Pushed even when empty, so that a bare pair of quotes passes an empty argument.
    args.push_back(arg);
  }
  return args;
}

BOOL CreateProcessA(LPCSTR applicationName, LPCSTR commandLine, LPSECURITY_ATTRIBUTES, LPSECURITY_ATTRIBUTES, BOOL,
                    DWORD, LPVOID environment, LPCSTR currentDirectory, LPSTARTUPINFOA startupInfo,
                    LPPROCESS_INFORMATION processInfo) {
  std::vector<std::string> argv = SplitCommandLine(commandLine);
  std::string program;
  if (applicationName && *applicationName) {
    program = applicationName;
    // The program needs an argv[0]. When a command line is given as well, argv[0] comes from there
    // and may differ from the file that is started.
    if (argv.empty()) argv.push_back(program);
  } else if (!argv.empty()) {
    program = argv[0];
  }
  if (program.empty()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::vector<std::string> env;
  if (environment) {
    // The block is a run of terminated strings closed by an empty one: "A=1\0B=2\0\0" gives two
    // entries. It replaces our environment instead of adding to it.
    for (const char* e = static_cast<const char*>(environment); *e; e += std::strlen(e) + 1) env.emplace_back(e);
  } else {
    env = CurrentEnvironment();
  }
  return Spawn(program, argv, env, currentDirectory, startupInfo, processInfo);
}

BOOL CreateProcess(const std::vector<std::string>& argv, LPCSTR currentDirectory,
                   const std::vector<std::string>& environmentAdditions, DWORD, LPSTARTUPINFOA startupInfo,
                   LPPROCESS_INFORMATION processInfo) {
  std::vector<std::string> env = CurrentEnvironment();
  for (const auto& add : environmentAdditions) {
    // The key keeps its '=', so that "PATH=/x" replaces the PATH entry and leaves "PATHEXT=..."
    // alone. A later addition with the same key overrides an earlier one.
    std::string key = add.substr(0, add.find('=') + 1);
    bool replaced = false;
    for (auto& e : env) {
      if (e.compare(0, key.size(), key) == 0) {
        e = add;
        replaced = true;
        break;
      }
    }
    if (!replaced) env.push_back(add);
  }
  return Spawn(argv.empty() ? std::string() : argv[0], argv, env, currentDirectory, startupInfo, processInfo);
}

BOOL GetExitCodeProcess(HANDLE process, LPDWORD exitCode) {
  return kernel::WithLocked<ProcessObject>(process, FALSE, [&](ProcessObject& p) {
    // An exit status is 0 to 255, so a normal exit cannot be mistaken for STILL_ACTIVE (259). A
    // foreign process reports 0 unless Terminate stored a code, because its real status goes to
    // its own parent.
    if (exitCode) *exitCode = p.Ended() ? p.ExitCode() : STILL_ACTIVE;
    return TRUE;
  });
}

BOOL TerminateProcess(HANDLE process, UINT exitCode) {
  return kernel::WithLocked<ProcessObject>(process, FALSE, [&](ProcessObject& p) {
    // Success means that the kill signal was sent. A child counts as ended later, when Reap has
    // collected it, so callers that need it gone wait on the handle.
    if (p.Terminate(exitCode)) return TRUE;
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  });
}

HANDLE OpenProcess(DWORD, BOOL, DWORD processId) {
  pid_t pid = static_cast<pid_t>(processId);
  if (pid <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  {
    std::lock_guard<std::mutex> g(ChildrenLock());
    auto it = Children().find(pid);
    if (it != Children().end()) {
      // Shares the object that Spawn made, so the new handle sees the real exit code. Wrapping a
      // child as a foreign process would lose it.
      if (auto child = it->second.lock()) return kernel::Insert(child);
    }
  }
  int fd = OpenPidFd(pid);
  if (fd < 0) {
    SetLastError(errno == EPERM ? ERROR_ACCESS_DENIED : ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return kernel::Insert(std::make_shared<ProcessObject>(pid, fd, false));
}

DWORD GetCurrentProcessId() { return static_cast<DWORD>(getpid()); }

HANDLE CreateToolhelp32Snapshot(DWORD flags, DWORD) {
  if (!(flags & TH32CS_SNAPPROCESS)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  std::unique_ptr<DIR, int (*)(DIR*)> proc(opendir("/proc"), closedir);
  if (!proc) {
    SetLastError(ERROR_ACCESS_DENIED);
    return INVALID_HANDLE_VALUE;
  }
  auto snapshot = std::make_shared<Snapshot>();
  while (dirent* e = readdir(proc.get())) {
    char* end = nullptr;
    long pid = std::strtol(e->d_name, &end, 10);
    // Keeps the entries whose whole name is a positive number; "self" and "meminfo" are passed
    // over.
    if (pid <= 0 || !end || *end) continue;
    std::string dir = std::string("/proc/") + e->d_name;
    std::string stat = ReadSmallFile(dir + "/stat");
    // The name in parentheses may itself contain blanks and ')', so the last ')' marks where the
    // plain fields begin.
    size_t close = stat.rfind(')');
    if (close == std::string::npos) continue;  // ended meanwhile
    // Fields after the name: state ppid ... (num_threads is field 20, the 17th after ppid).
    std::istringstream fields(stat.substr(close + 1));
    std::string state, field;
    long ppid = 0, threads = 0;
    fields >> state >> ppid;
    // state is field 3 and ppid field 4; skipping 15 more, fields 5 to 19, leaves field 20 to be
    // read next.
    for (int i = 0; i < 15 && fields >> field; ++i) {
    }
    fields >> threads;
    PROCESSENTRY32 entry{};
    entry.dwSize = sizeof(PROCESSENTRY32);
    entry.th32ProcessID = static_cast<DWORD>(pid);
    entry.th32ParentProcessID = static_cast<DWORD>(ppid);
    entry.cntThreads = static_cast<DWORD>(threads);
    entry.pcPriClassBase = 8;
    std::string name = ExecutableName(dir);
    // Copies at most MAX_PATH - 1 characters into a zeroed entry, so a longer name is cut but
    // still terminated.
    std::strncpy(entry.szExeFile, name.c_str(), MAX_PATH - 1);
    snapshot->entries.push_back(entry);
  }
  return kernel::Insert(snapshot);
}

BOOL Process32First(HANDLE snapshot, LPPROCESSENTRY32 entry) { return NextEntry(snapshot, entry, true); }

BOOL Process32Next(HANDLE snapshot, LPPROCESSENTRY32 entry) { return NextEntry(snapshot, entry, false); }
