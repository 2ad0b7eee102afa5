// The message system against the plain work it stands for, measured in the same run:
//   posted messages from one thread to another's window, taken by GetMessage and dispatched
//       vs  the same number of items through a std::deque under a mutex and condition variable
//   SendMessage round trips to a window of another thread waiting in GetMessage
//       vs  a request/answer ping-pong of two threads over one mutex and condition variable
// The "ratio" counter of each case is its time divided by its baseline's.
#include <benchmark/benchmark.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>
#include <thread>

#include "platform/user/WinUser.h"

namespace {

constexpr int kPosts = 20000;
constexpr int kSends = 5000;

std::atomic<long> g_received{0};

LRESULT CALLBACK CountingProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_USER + 1) {
    ++g_received;
    return static_cast<LRESULT>(w) + 1;
  }
  return DefWindowProc(h, m, w, l);
}

const char* ClassName() {
  static const char* name = [] {
    WNDCLASS wc{};
    wc.lpfnWndProc = CountingProc;
    wc.lpszClassName = "BenchCounter";
    RegisterClass(&wc);
    return "BenchCounter";
  }();
  return name;
}

// A thread with one window, running a GetMessage loop until WM_QUIT.
struct Receiver {
  std::thread thread;
  HWND hwnd = nullptr;
  DWORD tid = 0;
  Receiver() {
    std::promise<void> ready;
    thread = std::thread([&] {
      hwnd = CreateWindowEx(0, ClassName(), "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
      tid = GetWindowThreadProcessId(hwnd, nullptr);
      ready.set_value();
      MSG m;
      while (GetMessage(&m, nullptr, 0, 0) > 0) DispatchMessage(&m);
      DestroyWindow(hwnd);
    });
    ready.get_future().wait();
  }
  ~Receiver() {
    PostThreadMessage(tid, WM_QUIT, 0, 0);
    thread.join();
  }
};

double Seconds(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

double PostRun(Receiver& r) {
  g_received = 0;
  auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < kPosts; ++i) PostMessage(r.hwnd, WM_USER + 1, static_cast<WPARAM>(i), 0);
  while (g_received < kPosts) std::this_thread::yield();
  return Seconds(t0);
}

double DequeRun() {
  std::mutex m;
  std::condition_variable cv;
  std::deque<int> q;
  long taken = 0;
  auto t0 = std::chrono::steady_clock::now();
  std::thread consumer([&] {
    std::unique_lock<std::mutex> l(m);
    while (taken < kPosts) {
      cv.wait(l, [&] { return !q.empty(); });
      while (!q.empty()) {
        q.pop_front();
        ++taken;
      }
    }
  });
  for (int i = 0; i < kPosts; ++i) {
    std::lock_guard<std::mutex> l(m);
    q.push_back(i);
    cv.notify_all();
  }
  consumer.join();
  return Seconds(t0);
}

void BM_PostedMessages(benchmark::State& state) {
  Receiver r;
  double user = 0, base = 0;
  for (auto _ : state) {
    user += PostRun(r);
    base += DequeRun();
  }
  state.counters["ratio"] = user / base;
  state.counters["messages/s"] = benchmark::Counter(double(kPosts) * state.iterations() / user);
}
BENCHMARK(BM_PostedMessages)->Unit(benchmark::kMillisecond)->UseRealTime();

double SendRun(Receiver& r) {
  auto t0 = std::chrono::steady_clock::now();
  LRESULT sum = 0;
  for (int i = 0; i < kSends; ++i) sum += SendMessage(r.hwnd, WM_USER + 1, static_cast<WPARAM>(i), 0);
  benchmark::DoNotOptimize(sum);
  return Seconds(t0);
}

double PingPongRun() {
  std::mutex m;
  std::condition_variable cv;
  int request = -1, answer = -1;
  bool stop = false;
  auto t0 = std::chrono::steady_clock::now();
  std::thread server([&] {
    std::unique_lock<std::mutex> l(m);
    for (;;) {
      cv.wait(l, [&] { return request >= 0 || stop; });
      if (stop) return;
      answer = request + 1;
      request = -1;
      cv.notify_all();
    }
  });
  long sum = 0;
  for (int i = 0; i < kSends; ++i) {
    std::unique_lock<std::mutex> l(m);
    request = i;
    answer = -1;
    cv.notify_all();
    cv.wait(l, [&] { return answer >= 0; });
    sum += answer;
  }
  {
    std::lock_guard<std::mutex> l(m);
    stop = true;
    cv.notify_all();
  }
  server.join();
  benchmark::DoNotOptimize(sum);
  return Seconds(t0);
}

void BM_CrossThreadSendMessage(benchmark::State& state) {
  Receiver r;
  double user = 0, base = 0;
  for (auto _ : state) {
    user += SendRun(r);
    base += PingPongRun();
  }
  state.counters["ratio"] = user / base;
  state.counters["round trips/s"] = benchmark::Counter(double(kSends) * state.iterations() / user);
}
BENCHMARK(BM_CrossThreadSendMessage)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
