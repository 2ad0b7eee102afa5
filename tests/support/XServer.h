// An X server of the test's own: an Xvfb on a free display number, started by the test and ended
// with it, and the children a test starts on it (a window manager, the programs), each ended with
// the test process however that ends.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace testkit {

// Starts a program (no shell) with its output appended to `log` and the environment given; -1 when
// it could not be started. It ends with the test process however that ends (a run stopped at once
// included).
pid_t StartChild(const std::vector<std::string>& argv, const std::vector<std::string>& env, const std::string& log);
// The process's environment with `set` ("NAME=value") put in place of the same names.
std::vector<std::string> EnvironmentWith(const std::vector<std::string>& set);
// True when the child has ended (it is then reaped).
bool ChildEnded(pid_t pid);
// Waits (bounded) until a child has ended; its wait status in *status.
bool WaitEnded(pid_t pid, std::chrono::milliseconds limit, int* status);
// Ends a child: asked first (SIGTERM), then made to.
void EndChild(pid_t pid);

class XServer {
 public:
  // Starts Xvfb with one screen of the size given and waits (bounded) until it takes connections;
  // its output goes to `log`.
  XServer(int width, int height, const std::string& log);
  ~XServer() { End(); }
  XServer(const XServer&) = delete;
  XServer& operator=(const XServer&) = delete;

  bool Up() const { return !name_.empty(); }
  // Why it is not up.
  const std::string& Problem() const { return problem_; }
  // The display's name, as $DISPLAY gives it (":N").
  const std::string& Name() const { return name_; }
  // Ends the server now, as a session's end does.
  void End();

 private:
  pid_t pid_ = -1;
  std::string name_, problem_;
};

}  // namespace testkit
