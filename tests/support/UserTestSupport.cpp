/*
 * Sends what recording windows receive into one process-wide log, and gives tests window makers, a
 * clean-up and a way to stall a thread. A message reaching such a window is logged first, then
 * offered to the handler the test has set, and goes to DefWindowProc only when that gives no
 * answer. Windows of several threads may share the log and the handler, so one mutex guards both.
 * The fixture resets them before and after a test. ThreadHold parks a window thread in a posted
 * task until a second thread opens its gate.
 */
#include "tests/support/UserTestSupport.h"

#include "platform/base/Thread.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>

namespace usertest {

namespace {

LRESULT CALLBACK RecordingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Recorder::Get().Add(Rec{hwnd, msg, wParam, lParam});
  if (auto r = Recorder::Get().Handle(hwnd, msg, wParam, lParam)) return *r;
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

const char* Register(const char* name, UINT style) {
  WNDCLASS wc{};
  wc.style = style;
  wc.lpfnWndProc = RecordingProc;
  wc.lpszClassName = name;
  // A class that dialogs are made from needs these extra bytes for the dialog manager's own data.
  wc.cbWndExtra = DLGWINDOWEXTRA;
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  RegisterClass(&wc);  // fails harmlessly when a test registered it already
  return name;
}

}  // namespace

Recorder& Recorder::Get() {
  // Never deleted, so a window that still gets messages while the program exits finds a live
  // recorder.
  static Recorder* r = new Recorder();
  return *r;
}

void Recorder::Clear() {
  std::lock_guard<std::mutex> l(m_);
  log_.clear();
}

std::vector<Rec> Recorder::Log() {
  std::lock_guard<std::mutex> l(m_);
  return log_;
}

std::vector<UINT> Recorder::Messages(HWND hwnd, std::vector<UINT> only) {
  std::vector<UINT> out;
  for (const Rec& r : Log())
    if ((!hwnd || r.hwnd == hwnd) && (only.empty() || std::find(only.begin(), only.end(), r.msg) != only.end()))
      out.push_back(r.msg);
  return out;
}

std::vector<Rec> Recorder::Records(HWND hwnd, UINT msg) {
  std::vector<Rec> out;
  for (const Rec& r : Log())
    if ((!hwnd || r.hwnd == hwnd) && r.msg == msg) out.push_back(r);
  return out;
}

void Recorder::SetHandler(Handler h) {
  std::lock_guard<std::mutex> l(m_);
  handler_ = std::move(h);
}

void Recorder::Add(const Rec& r) {
  std::lock_guard<std::mutex> l(m_);
  log_.push_back(r);
}

std::optional<LRESULT> Recorder::Handle(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Handler h;
  {
    // Copied under the lock but called outside it: a handler may send messages to recording
    // windows or read the log, and either locks m_ again on this thread.
    std::lock_guard<std::mutex> l(m_);
    h = handler_;
  }
  if (!h) return std::nullopt;
  return h(hwnd, msg, wParam, lParam);
}

const char* RecClass() {
  static const char* name = Register("Rec", 0);
  return name;
}

const char* RecDblClass() {
  static const char* name = Register("RecDbl", CS_DBLCLKS);
  return name;
}

HWND MakeTop(RECT r, DWORD style, DWORD exStyle, const char* cls, HWND owner, const char* text) {
  // The right and bottom edges are exclusive: {10, 20, 110, 70} makes a window 100 wide and 50
  // high.
  return CreateWindowEx(exStyle, cls ? cls : RecClass(), text, style, r.left, r.top, r.right - r.left, r.bottom - r.top,
                        owner, nullptr, nullptr, nullptr);
}

HWND MakeChild(HWND parent, RECT r, int id, DWORD style, const char* cls) {
  return CreateWindowEx(0, cls ? cls : RecClass(), "", style, r.left, r.top, r.right - r.left, r.bottom - r.top, parent,
                        reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
}

void UserTest::SetUp() {
  RecClass();
  RecDblClass();
  Recorder::Get().Clear();
  Recorder::Get().SetHandler(nullptr);
}

void UserTest::TearDown() {
  // Comes first, since a handler may refer to locals of the ended test body and the steps below
  // can still cause messages.
  Recorder::Get().SetHandler(nullptr);
  ReleaseCapture();
  for (UINT vk = 1; vk < 255; ++vk)
    if (GetAsyncKeyState(static_cast<int>(vk)) < 0) {
      if (vk == VK_LBUTTON || vk == VK_RBUTTON || vk == VK_MBUTTON) {
        POINT p;
        GetCursorPos(&p);
        driver.MouseUp(nullptr, p,
                       vk == VK_LBUTTON   ? WM_LBUTTONDOWN
                       : vk == VK_RBUTTON ? WM_RBUTTONDOWN
                                          : WM_MBUTTONDOWN);
      } else {
        driver.KeyUp(vk);
      }
    }
  // DestroyWindow refuses windows of other threads; those end with their threads.
  std::vector<HWND> all;
  // Gathered before any is destroyed, as the walk needs a live window to step on from.
  for (HWND h = GetTopWindow(nullptr); h; h = GetWindow(h, GW_HWNDNEXT)) all.push_back(h);
  for (HWND h : all) DestroyWindow(h);
  driver.PumpUntilIdle();
  // Park the cursor where no window will be.
  driver.MouseMove(nullptr, POINT{1919, 1079});
  driver.PumpUntilIdle();
  Recorder::Get().Clear();
}

// Shared by the hold, the posted task and the watchdog. The task sets `held`, Release sets
// `lettingGo`, and only the watchdog sets `open`, which the task waits for.
struct ThreadHold::Gate {
  std::mutex m;
  std::condition_variable cv;
  bool held = false, open = false, lettingGo = false;
};

ThreadHold::ThreadHold(WindowThread& thread) : gate_(std::make_shared<Gate>()) {
  std::shared_ptr<Gate> gate = gate_;
  thread.Post([gate] {
    std::unique_lock<std::mutex> l(gate->m);
    gate->held = true;
    gate->cv.notify_all();
    gate->cv.wait(l, [&] { return gate->open; });
  });
  {
    std::unique_lock<std::mutex> l(gate->m);
    // This wait has no limit, so the thread must be running its loop and must not be the calling
    // one.
    gate->cv.wait(l, [&] { return gate->held; });
  }
  watchdog_ = std::thread([gate, this] {
    std::unique_lock<std::mutex> l(gate->m);
    // Release ends this wait early; after 60 seconds without it the hold counts as late. The gate
    // opens either way.
    if (!gate->cv.wait_for(l, std::chrono::seconds(60), [&] { return gate->lettingGo; })) inTime_ = false;
    gate->open = true;
    gate->cv.notify_all();
  });
}

ThreadHold::~ThreadHold() { Release(); }

bool ThreadHold::Release() {
  // The destructor comes here again after an explicit Release and must not join twice.
  if (released_) return inTime_;
  released_ = true;
  {
    std::lock_guard<std::mutex> l(gate_->m);
    gate_->lettingGo = true;
  }
  gate_->cv.notify_all();
  // After the join the watchdog no longer uses this object, and inTime_ is final.
  watchdog_.join();
  return inTime_;
}

DWORD ThisThread() { return GetCurrentThreadId(); }

bool Contains(const std::vector<UINT>& v, UINT m) { return std::find(v.begin(), v.end(), m) != v.end(); }

int IndexOf(const std::vector<UINT>& v, UINT m) {
  auto it = std::find(v.begin(), v.end(), m);
  return it == v.end() ? -1 : static_cast<int>(it - v.begin());
}

}  // namespace usertest
