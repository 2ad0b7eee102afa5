// Tests never read the terminal: a player that finds a terminal on standard input would take keys
// from it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>

namespace {

class NoTerminalInput : public testing::Environment {
 public:
  void SetUp() override {
    if (isatty(STDIN_FILENO)) {
      if (std::freopen("/dev/null", "r", stdin) == nullptr) std::perror("stdin");
    }
  }
};

testing::Environment* const g_noTerminalInput = testing::AddGlobalTestEnvironment(new NoTerminalInput);

}  // namespace
