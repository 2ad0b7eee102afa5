// The message queue of a thread: posted messages, raw input waiting to be turned into mouse and
// keyboard messages, the inbox of messages sent from other threads (each with a reply slot),
// timers, the paint hint and the quit flag, under one mutex and one condition variable.
// Internal to the module.
#pragma once

#include <array>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/user/TimerClock.h"
#include "platform/user/WinUser.h"

namespace user {

struct ThreadQueue;

// ---- The timer clock ---------------------------------------------------------------------------
// Window timers (SetTimer), the module's own timers and the queues' waits for them read the time
// from one clock (TimerNow, TimerClock.h). By default it is the real steady clock. In manual mode
// (taken by a test through TestDriver::UseManualTimers) it stands still and moves only when
// AdvanceTimerClock is called, so a test decides when each timer falls due; waits for other
// messages, SendMessageTimeout and GetTickCount keep real time.

bool TimerClockIsManual();
// Enters manual mode at the current real time, or leaves it: the timers then fall due after as
// much real time as they still had to wait on the manual clock.
void SetTimerClockManual(bool manual);
// Moves the manual clock forward to `to` (never back; ignored in real mode) and wakes every thread
// whose timers may have fallen due.
void AdvanceTimerClockTo(Clock::time_point to);
// The earliest time after TimerNow at which a timer of any thread falls due; max when none.
Clock::time_point NextTimerDue();
// True when a window, thread or module timer of `q` is due now and has not been taken.
bool TimerDue(ThreadQueue& q);

// What a notification (a message nobody waits for) carries so that its window's thread can hear it
// late, when it next takes its messages: what its lParam points to, kept until the message has been
// handled (the WINDOWPOS of a window placed already), and the focus of that thread when the message
// was sent, which GetFocus answers on that thread while the window handles it, as long as nothing has
// moved the focus since (on Windows every thread keeps its own focus until it hears that it lost the
// activation: the dialog manager saves its focused control then).
struct NoticeExtras {
  std::shared_ptr<const void> keep;
  bool tellsFocus = false;
  HWND focus = nullptr;
};

// A message sent from another thread. `done` and `result` are guarded by the sender's queue mutex.
struct SentMessage {
  HWND hwnd = nullptr;
  UINT msg = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
  std::shared_ptr<ThreadQueue> sender;  // null: nobody waits (SendNotifyMessage)
  bool done = false;
  LRESULT result = 0;
  NoticeExtras extras;  // notifications only
};

struct TimerEntry {
  HWND hwnd = nullptr;
  UINT_PTR id = 0;
  UINT elapse = 0;
  Clock::time_point due;
  TIMERPROC proc = nullptr;
  std::function<void()> system;  // the module's own timers (hover tracking): run, never returned
};

// Raw input as the screen or the test driver delivers it, before it becomes a message.
struct InputEvent {
  enum Kind { kMouseMove, kMouseButton, kMouseWheel, kKey, kText } kind = kMouseMove;
  UINT button = 0;    // WM_LBUTTONDOWN / WM_RBUTTONDOWN / WM_MBUTTONDOWN for kMouseButton
  bool down = false;  // button or key pressed
  POINT pt{};         // screen
  int wheel = 0;      // wheel delta
  UINT vk = 0;
  std::string text;  // characters the key produced (UTF-8), or the byte of kText
  DWORD time = 0;
  // The state of the keys and buttons just after this event, taken when it arrived: the MK_
  // flags of its message, GetKeyState while it is handled, and the key message's lParam.
  WPARAM keys = 0;
  std::array<BYTE, 256> keyState{};
  LPARAM keyLParam = 0;
  bool cooking = false;
  // Cooked once at the head of the queue, so that looking without removing does not repeat the
  // hit test and the double-click logic.
  bool cooked = false;
  bool eaten = false;  // cooked into nothing (consumed by the system)
  MSG msg{};
};

struct ThreadQueue {
  explicit ThreadQueue(DWORD tid) : threadId(tid) {}
  DWORD threadId;
  std::mutex m;
  std::condition_variable cv;
  std::deque<MSG> posted;
  std::deque<InputEvent> input;
  std::deque<std::shared_ptr<SentMessage>> inbox;
  std::vector<TimerEntry> timers;
  bool quit = false;
  int quitCode = 0;
  // The quit stays once taken (the program was asked from outside to end): every loop of the
  // thread ends, also the pumps that take WM_QUIT and drop it.
  bool quitStays = false;
  bool paintHint = false;     // a window of this thread may need WM_PAINT
  uint64_t arrivals = 0;      // counts new posted, input, sent and paint work, for WaitMessage
  uint64_t seen = 0;          // `arrivals` at the last look of the owner thread
  uint64_t timerChanges = 0;  // counts timers set and moves of the timer clock, for waits
  bool alive = true;
  // Owner thread only:
  MSG last{};               // the last message retrieved (GetMessagePos, GetMessageTime)
  std::string lastKeyText;  // characters of the last WM_KEYDOWN retrieved, for TranslateMessage
  MSG lastKeyMsg{};
  std::vector<SentMessage*> receiving;  // cross-thread sends being handled, innermost last

  // Wakes the owner thread after a change (call with `m` held).
  void Arrived() {
    ++arrivals;
    cv.notify_all();
  }
  // Wakes an owner thread that waits, so that it looks at its timers again (call with `m` held).
  // Not an arrival: WaitMessage does not return for it.
  void TimersChanged() {
    ++timerChanges;
    cv.notify_all();
  }
};

// The calling thread's queue, made on first use.
std::shared_ptr<ThreadQueue> CurrentQueue();
// The queue of a thread that has one, else null.
std::shared_ptr<ThreadQueue> FindQueue(DWORD threadId);
std::vector<std::shared_ptr<ThreadQueue>> AllQueues();

// Calls the window procedure of `hwnd` on the calling thread (which must own it), with the
// WH_CALLWNDPROC hooks first when `sent`. 0 for an invalid window.
LRESULT CallProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, bool sent = true);

// Runs every message sent to the calling thread from other threads; true when it ran any.
bool RunInbox(ThreadQueue& q);

// SendNotifyMessage with what the window's thread needs to hear the message late (NoticeExtras):
// called at once on the window's own thread, else queued for it; the caller never waits.
BOOL SendNotice(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, NoticeExtras extras);

// While one lives on a thread, GetFocus on that thread answers `extras.focus` when the notice tells
// the focus and nothing has moved the focus since it began (Input.cpp).
class FocusAsHeard {
 public:
  explicit FocusAsHeard(const NoticeExtras& extras);
  ~FocusAsHeard();
  FocusAsHeard(const FocusAsHeard&) = delete;
  FocusAsHeard& operator=(const FocusAsHeard&) = delete;

 private:
  bool on_ = false;
};

// Adds a message to the posted queue of `q` (any thread).
void PostTo(ThreadQueue& q, const MSG& msg);

// Removes everything queued for a window that is going away.
void PurgeWindow(ThreadQueue& q, HWND hwnd);

// Tells the owner thread of `hwnd` that one of its windows needs painting (lock held or not).
void WakeForPaint(const std::shared_ptr<ThreadQueue>& q);

// Adds a module timer to `q` that runs `fn` on the owner thread at `due` (replacing one with the
// same id).
void SetSystemTimer(ThreadQueue& q, UINT_PTR id, Clock::time_point due, std::function<void()> fn);
void KillSystemTimer(ThreadQueue& q, UINT_PTR id);

// Pumps every message of the calling thread that is ready now (sent, posted, input, paint, due
// timers); returns how many it dispatched.
int PumpReady();

// Thread-exit clean-up: windows of the thread are released without messages, senders waiting for
// the thread get 0.
void ReleaseThread(const std::shared_ptr<ThreadQueue>& q);

}  // namespace user
