#include "platform/user/EndSignals.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/user/MessageQueue.h"

namespace user {
namespace {

constexpr int kEndSignals[] = {SIGTERM, SIGINT, SIGHUP};

static_assert(std::atomic<int>::is_always_lock_free, "the signal handler stores into an atomic");
std::atomic<int> g_endSignal{0};
int g_wakeWrite = -1;  // the pipe's writing end, set before any handler is installed

void OnEndSignal(int sig) {
  const int savedErrno = errno;
  int expected = 0;
  if (!g_endSignal.compare_exchange_strong(expected, sig)) {
    if (expected == sig) {
      // Asked again while the ending is under way: the default action ends the process now.
      struct sigaction plain {};
      plain.sa_handler = SIG_DFL;
      sigemptyset(&plain.sa_mask);
      sigaction(sig, &plain, nullptr);
      raise(sig);
    }
    errno = savedErrno;
    return;
  }
  const unsigned char byte = static_cast<unsigned char>(sig);
  while (write(g_wakeWrite, &byte, 1) < 0 && errno == EINTR) {
  }
  errno = savedErrno;
}

// Reads the pipe and ends the loops of the thread that asked for it.
void WatchEndSignals(int readEnd, std::weak_ptr<ThreadQueue> target) {
  for (;;) {
    unsigned char byte = 0;
    const ssize_t n = read(readEnd, &byte, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    if (std::shared_ptr<ThreadQueue> q = target.lock()) {
      std::lock_guard<std::mutex> l(q->m);
      q->quit = true;
      q->quitStays = true;
      q->quitCode = 0;
      q->Arrived();
    }
  }
}

}  // namespace

bool EndLoopsOnSignals() {
  static std::once_flag once;
  static bool installed = false;
  std::call_once(once, [] {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return;
    g_wakeWrite = fds[1];
    // The watcher starts with the signals blocked: they are handled on the program's own threads
    // and the watcher's read is never cut short by them.
    sigset_t ends, previous;
    sigemptyset(&ends);
    for (int sig : kEndSignals) sigaddset(&ends, sig);
    pthread_sigmask(SIG_BLOCK, &ends, &previous);
    std::thread(WatchEndSignals, fds[0], std::weak_ptr<ThreadQueue>(CurrentQueue())).detach();
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    struct sigaction action {};
    action.sa_handler = OnEndSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    installed = true;
    for (int sig : kEndSignals) installed = sigaction(sig, &action, nullptr) == 0 && installed;
  });
  return installed;
}

int EndSignal() { return g_endSignal.load(); }

}  // namespace user
