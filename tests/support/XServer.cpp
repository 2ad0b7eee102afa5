/*
 * Starts child processes with a given environment, waits for them and ends them, and runs an Xvfb
 * on top of that. The server picks a display and writes its number into a pipe; the constructor
 * makes the display's name from it, or leaves the name empty and records the problem. A child is
 * reaped by the first wait that finds it ended, and its pid must not be used after that.
 */
#include "tests/support/XServer.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <thread>

extern char** environ;

namespace testkit {

namespace {

// Bounds against a server that never comes up or a child that never ends; they take a second.
constexpr std::chrono::seconds kStartLimit{60};
constexpr std::chrono::seconds kEndLimit{10};

}  // namespace

pid_t StartChild(const std::vector<std::string>& argv, const std::vector<std::string>& env, const std::string& log) {
  // Both arrays are built before the fork, because the child must not allocate. They borrow the
  // strings of argv and env.
  std::vector<char*> args, envp;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  const int in = open("/dev/null", O_RDONLY | O_CLOEXEC);
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid == 0) {
    // Only calls that are safe after a fork: the test process may run threads.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // If the parent died before prctl took effect, no signal would come, so the child checks for
    // that and leaves.
    if (getppid() != parent) _exit(127);
    if (in >= 0) dup2(in, 0);
    if (out >= 0) {
      dup2(out, 1);
      dup2(out, 2);
    }
    execvpe(args[0], args.data(), envp.data());
    _exit(127);
  }
  if (out >= 0) close(out);
  if (in >= 0) close(in);
  return pid;
}

std::vector<std::string> EnvironmentWith(const std::vector<std::string>& set) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    const bool replaced = std::any_of(set.begin(), set.end(), [&](const std::string& s) {
      // Compares the names with their '=': DISPLAY=:5 replaces DISPLAY=:0, equal in the first 8
      // characters, but leaves DISPLAYS=x alone.
      return entry.compare(0, s.find('=') + 1, s, 0, s.find('=') + 1) == 0;
    });
    if (!replaced) env.push_back(entry);
  }
  env.insert(env.end(), set.begin(), set.end());
  return env;
}

bool ChildEnded(pid_t pid) {
  int status = 0;
  return waitpid(pid, &status, WNOHANG) == pid;
}

bool WaitEnded(pid_t pid, std::chrono::milliseconds limit, int* status) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  do {
    if (waitpid(pid, status, WNOHANG) == pid) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  } while (std::chrono::steady_clock::now() < deadline);
  return false;
}

void EndChild(pid_t pid) {
  // kill takes 0 as the caller's process group and -1 as every process it may signal, so a child
  // not started or already reaped stops here.
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  int status = 0;
  if (WaitEnded(pid, kEndLimit, &status)) return;
  kill(pid, SIGKILL);
  waitpid(pid, &status, 0);
}

XServer::XServer(int width, int height, const std::string& log) {
  // The server writes the number of the display it took into the pipe once it takes connections.
  int fds[2] = {-1, -1};
  if (pipe2(fds, O_CLOEXEC) != 0) {
    problem_ = "no pipe for the display's number";
    return;
  }
  // Only the write end stays open over the exec, for Xvfb to inherit.
  fcntl(fds[1], F_SETFD, 0);
  pid_ = StartChild({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0",
                     std::to_string(width) + "x" + std::to_string(height) + "x24", "-nolisten", "tcp"},
                    EnvironmentWith({}), log);
  // With this copy closed, the pipe reports its end once Xvfb is gone.
  close(fds[1]);
  if (pid_ < 0) {
    close(fds[0]);
    problem_ = "Xvfb could not be started";
    return;
  }
  std::string number;
  const auto deadline = std::chrono::steady_clock::now() + kStartLimit;
  // The number may come in parts and only the newline completes it: "1", then "2" with a newline,
  // give ":12".
  while (number.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
    pollfd p{fds[0], POLLIN, 0};
    if (poll(&p, 1, 100) <= 0) {
      if (ChildEnded(pid_)) {
        pid_ = -1;
        break;
      }
      continue;
    }
    char buffer[32];
    const ssize_t n = read(fds[0], buffer, sizeof buffer);
    if (n <= 0) break;
    number.append(buffer, static_cast<size_t>(n));
  }
  close(fds[0]);
  if (number.find('\n') == std::string::npos) {
    problem_ = "Xvfb told no display (see " + log + ")";
    End();
    return;
  }
  name_ = ":" + number.substr(0, number.find('\n'));
}

void XServer::End() {
  EndChild(pid_);
  pid_ = -1;
}

}  // namespace testkit
