// Shared helpers of the window-layer tests: a window class whose procedure records every message
// and lets a test answer some of them, and a fixture that leaves no window behind.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "platform/user/TestDriver.h"
#include "platform/user/WinUser.h"

namespace usertest {

struct Rec {
  HWND hwnd;
  UINT msg;
  WPARAM wParam;
  LPARAM lParam;
};

using Handler = std::function<std::optional<LRESULT>(HWND, UINT, WPARAM, LPARAM)>;

// Records every message of windows of the recording classes ("Rec", "RecDbl" with CS_DBLCLKS).
class Recorder {
 public:
  static Recorder& Get();
  void Clear();
  std::vector<Rec> Log();
  // Messages of `hwnd` (every window when null) that are in `only` (all when empty), in order.
  std::vector<UINT> Messages(HWND hwnd, std::vector<UINT> only = {});
  std::vector<Rec> Records(HWND hwnd, UINT msg);
  // Answers messages of every recording window before the default handling; returning nullopt
  // passes the message on.
  void SetHandler(Handler h);

  void Add(const Rec& r);
  std::optional<LRESULT> Handle(HWND, UINT, WPARAM, LPARAM);

 private:
  std::mutex m_;
  std::vector<Rec> log_;
  Handler handler_;
};

const char* RecClass();     // "Rec"
const char* RecDblClass();  // "RecDbl": CS_DBLCLKS

HWND MakeTop(RECT r, DWORD style = WS_POPUP | WS_VISIBLE, DWORD exStyle = 0, const char* cls = nullptr,
             HWND owner = nullptr, const char* text = "");
HWND MakeChild(HWND parent, RECT r, int id, DWORD style = WS_CHILD | WS_VISIBLE, const char* cls = nullptr);

// Destroys the calling thread's top-level windows and clears the recorder, capture and focus.
class UserTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  user::TestDriver driver;
};

// A thread that owns one window made by `make` and runs a message loop until it is stopped (its
// window is destroyed on its own thread at the end).
class WindowThread {
 public:
  explicit WindowThread(std::function<HWND()> make) {
    std::promise<void> ready;
    ended_ = ending_.get_future();
    thread_ = std::thread([&] {
      hwnd_ = make();
      tid_ = GetWindowThreadProcessId(hwnd_, nullptr);
      ready.set_value();
      MSG m;
      while (GetMessage(&m, nullptr, 0, 0) > 0) {
        if (!m.hwnd && m.message == kTask) {
          RunTasks();
          continue;
        }
        TranslateMessage(&m);
        DispatchMessage(&m);
      }
      DestroyWindow(hwnd_);
      ending_.set_value();
    });
    ready.get_future().wait();
  }
  ~WindowThread() { Stop(); }
  WindowThread(const WindowThread&) = delete;
  WindowThread& operator=(const WindowThread&) = delete;
  // Ends the loop with WM_QUIT and waits for the thread, taking meanwhile what it sends to the
  // calling thread (its window's destruction may activate a window of the calling thread).
  void Stop() {
    if (!thread_.joinable()) return;
    PostThreadMessage(tid_, WM_QUIT, 0, 0);
    while (ended_.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready) {
      MSG m;
      PeekMessage(&m, nullptr, 0, 0, PM_NOREMOVE);
    }
    thread_.join();
  }
  HWND hwnd() const { return hwnd_; }
  DWORD tid() const { return tid_; }
  // Runs `task` on the thread when it takes its posted messages (after those sent to it), in order.
  void Post(std::function<void()> task) {
    {
      std::lock_guard<std::mutex> l(m_);
      tasks_.push_back(std::move(task));
    }
    PostThreadMessage(tid_, kTask, 0, 0);
  }

 private:
  static constexpr UINT kTask = WM_APP + 0x3A5;
  void RunTasks() {
    for (;;) {
      std::function<void()> task;
      {
        std::lock_guard<std::mutex> l(m_);
        if (tasks_.empty()) return;
        task = std::move(tasks_.front());
        tasks_.erase(tasks_.begin());
      }
      task();
    }
  }
  std::promise<void> ending_;
  std::future<void> ended_;
  std::thread thread_;
  HWND hwnd_ = nullptr;
  DWORD tid_ = 0;
  std::mutex m_;
  std::vector<std::function<void()>> tasks_;
};

// Holds the thread of a WindowThread in a task, so that it takes no messages (a play composing its
// pictures, which owns the quiz page), until the test lets it go. Should something wait for the held
// thread after all, a watchdog lets it go after a long while, so that the case fails instead of
// hanging.
class ThreadHold {
 public:
  // Returns once the thread is held.
  explicit ThreadHold(WindowThread& thread);
  // Lets the thread go if the test has not.
  ~ThreadHold();
  ThreadHold(const ThreadHold&) = delete;
  ThreadHold& operator=(const ThreadHold&) = delete;
  // Lets the thread go; false when the watchdog had to let it go first (the test waited for it).
  bool Release();

 private:
  struct Gate;
  std::shared_ptr<Gate> gate_;
  std::thread watchdog_;
  bool released_ = false;
  bool inTime_ = true;
};

// The calling thread's id.
DWORD ThisThread();

// A pixel of a window's client area as a COLORREF; 0xFFFFFFFF outside it.
inline COLORREF ClientPixel(HWND hwnd, int x, int y) {
  int w = 0, h = 0;
  std::vector<uint32_t> px = user::TestDriver::ReadPixels(hwnd, true, &w, &h);
  if (x < 0 || y < 0 || x >= w || y >= h) return 0xFFFFFFFF;
  const uint32_t v = px[static_cast<size_t>(y * w + x)];
  return RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
}

bool Contains(const std::vector<UINT>& v, UINT m);
// Index of the first `m` in `v`, or -1.
int IndexOf(const std::vector<UINT>& v, UINT m);

}  // namespace usertest
