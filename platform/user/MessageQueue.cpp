// Per-thread queues and the message functions: sending within and across threads, posting,
// retrieval in Windows' order (sent, posted, input, quit, paint, timers), dispatch and timers.
#include "platform/user/MessageQueue.h"

#include <algorithm>
#include <atomic>
#include <unordered_map>

#include "platform/base/Time.h"
#include "platform/user/Internal.h"
#include "platform/user/Screen.h"

namespace user {

namespace {

struct Registry {
  std::mutex m;
  std::unordered_map<DWORD, std::shared_ptr<ThreadQueue>> queues;
};

Registry& Reg() {
  static Registry* r = new Registry();  // outlives every thread's exit clean-up
  return *r;
}

struct QueueHolder {
  std::shared_ptr<ThreadQueue> q;
  ~QueueHolder() {
    if (q) ReleaseThread(q);
  }
};

thread_local QueueHolder t_queue;

bool InRange(UINT m, UINT lo, UINT hi) {
  if (lo == 0 && hi == 0) return true;
  if (lo <= hi) return m >= lo && m <= hi;
  return m >= lo || m <= hi;  // a reversed range leaves out the messages between
}

bool MatchesWindow(HWND msgHwnd, HWND filter) {
  if (!filter) return true;
  if (filter == reinterpret_cast<HWND>(-1)) return msgHwnd == nullptr;
  return msgHwnd == filter;
}

void Reply(SentMessage& sm, LRESULT result) {
  if (!sm.sender) return;
  std::lock_guard<std::mutex> l(sm.sender->m);
  if (sm.done) return;
  sm.done = true;
  sm.result = result;
  sm.sender->cv.notify_all();
}

POINT CursorNow() {
  auto l = LockState();
  return S().cursor;
}

// Sends to a window of another thread and waits for its reply. While it waits the calling
// thread runs the messages sent to it (unless `block`), so that two threads sending to each other
// cannot deadlock.
bool SendAcross(const std::shared_ptr<ThreadQueue>& target, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam,
                bool block, const Clock::time_point* deadline, LRESULT* result) {
  auto me = CurrentQueue();
  auto sm = std::make_shared<SentMessage>();
  sm->hwnd = hwnd;
  sm->msg = msg;
  sm->wParam = wParam;
  sm->lParam = lParam;
  sm->sender = me;
  {
    std::lock_guard<std::mutex> l(target->m);
    if (!target->alive) return false;
    target->inbox.push_back(sm);
    target->Arrived();
  }
  std::unique_lock<std::mutex> l(me->m);
  while (!sm->done) {
    if (!block && !me->inbox.empty()) {
      l.unlock();
      RunInbox(*me);
      l.lock();
      continue;
    }
    if (deadline) {
      if (me->cv.wait_until(l, *deadline) == std::cv_status::timeout && !sm->done) return false;
    } else {
      me->cv.wait(l);
    }
  }
  if (result) *result = sm->result;
  return true;
}

// Runs the module timers that are due; true when one ran.
bool RunSystemTimers(ThreadQueue& q) {
  std::vector<std::function<void()>> due;
  {
    std::lock_guard<std::mutex> l(q.m);
    auto now = TimerNow();
    for (auto it = q.timers.begin(); it != q.timers.end();) {
      if (it->system && it->due <= now) {
        due.push_back(std::move(it->system));
        it = q.timers.erase(it);
      } else {
        ++it;
      }
    }
  }
  for (auto& fn : due) fn();
  return !due.empty();
}

// Takes one message in Windows' order. Paint and timer messages are made when nothing else is
// waiting; WM_PAINT stays until the window is validated.
bool Take(ThreadQueue& q, MSG* out, HWND filter, UINT lo, UINT hi, bool remove) {
  {
    std::lock_guard<std::mutex> l(q.m);
    q.seen = q.arrivals;
  }
  RunInbox(q);
  GetScreen().PumpEvents();
  {
    std::lock_guard<std::mutex> l(q.m);
    for (auto it = q.posted.begin(); it != q.posted.end(); ++it) {
      if (MatchesWindow(it->hwnd, filter) && InRange(it->message, lo, hi)) {
        *out = *it;
        if (remove) q.posted.erase(it);
        q.last = *out;
        return true;
      }
    }
  }
  if (TakeInput(q, out, filter, lo, hi, remove)) {
    q.last = *out;
    return true;
  }
  {
    std::lock_guard<std::mutex> l(q.m);
    if (q.quit && (!filter || filter == reinterpret_cast<HWND>(-1)) && InRange(WM_QUIT, lo, hi)) {
      *out = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(q.quitCode), 0, GetTickCount(), {}};
      if (remove && !q.quitStays) q.quit = false;
      q.last = *out;
      return true;
    }
  }
  RunSystemTimers(q);
  if (InRange(WM_PAINT, lo, hi) && filter != reinterpret_cast<HWND>(-1)) {
    if (HWND p = FindPaintWindow(q, filter)) {
      *out = MSG{p, WM_PAINT, 0, 0, GetTickCount(), CursorNow()};
      q.last = *out;
      return true;
    }
  }
  if (InRange(WM_TIMER, lo, hi)) {
    std::lock_guard<std::mutex> l(q.m);
    auto now = TimerNow();
    TimerEntry* best = nullptr;
    for (auto& t : q.timers)
      if (!t.system && t.due <= now && MatchesWindow(t.hwnd, filter) && (!best || t.due < best->due)) best = &t;
    if (best) {
      *out = MSG{best->hwnd, WM_TIMER, best->id, reinterpret_cast<LPARAM>(best->proc), GetTickCount(), {}};
      if (remove) best->due = now + std::chrono::milliseconds(best->elapse);
      q.last = *out;
      return true;
    }
  }
  return false;
}

// Sleeps until something new arrives for the thread, a timer falls due, a timer is set or the
// timer clock moves, or the screen must be polled.
void WaitForWork(ThreadQueue& q) {
  int poll = GetScreen().PollIntervalMs();
  std::unique_lock<std::mutex> l(q.m);
  if (q.arrivals != q.seen || !q.inbox.empty()) return;
  const uint64_t timerChanges = q.timerChanges;
  auto now = Clock::now();
  auto deadline = Clock::time_point::max();
  // On the manual clock no timer falls due while the thread sleeps: moving the clock wakes it.
  if (!TimerClockIsManual())
    for (auto& t : q.timers)
      if (t.due > now) deadline = std::min(deadline, t.due);
  if (poll > 0) deadline = std::min(deadline, now + std::chrono::milliseconds(poll));
  auto ready = [&] { return q.arrivals != q.seen || !q.inbox.empty() || q.timerChanges != timerChanges; };
  if (deadline == Clock::time_point::max())
    q.cv.wait(l, ready);
  else
    q.cv.wait_until(l, deadline, ready);
}

std::atomic<UINT_PTR> g_nextThreadTimer{0x7FF0};

}  // namespace

// ---- Queues ----------------------------------------------------------------------------------

std::shared_ptr<ThreadQueue> CurrentQueue() {
  if (!t_queue.q) {
    t_queue.q = std::make_shared<ThreadQueue>(CurrentThreadId());
    std::lock_guard<std::mutex> l(Reg().m);
    Reg().queues[t_queue.q->threadId] = t_queue.q;
  }
  return t_queue.q;
}

std::shared_ptr<ThreadQueue> FindQueue(DWORD threadId) {
  std::lock_guard<std::mutex> l(Reg().m);
  auto it = Reg().queues.find(threadId);
  return it == Reg().queues.end() ? nullptr : it->second;
}

std::vector<std::shared_ptr<ThreadQueue>> AllQueues() {
  std::lock_guard<std::mutex> l(Reg().m);
  std::vector<std::shared_ptr<ThreadQueue>> out;
  for (auto& [id, q] : Reg().queues) out.push_back(q);
  return out;
}

void ReleaseThread(const std::shared_ptr<ThreadQueue>& q) {
  std::deque<std::shared_ptr<SentMessage>> inbox;
  {
    std::lock_guard<std::mutex> l(q->m);
    q->alive = false;
    inbox.swap(q->inbox);
    q->posted.clear();
    q->input.clear();
    q->timers.clear();
  }
  for (auto& sm : inbox) Reply(*sm, 0);
  std::vector<HWND> mine;
  {
    auto l = LockState();
    for (HWND h : AllWindows()) {
      Wnd* w = Find(h);
      if (w && w->queue == q && IsTopLevel(w)) mine.push_back(h);
    }
    for (HWND h : AllWindows()) {
      Wnd* w = Find(h);
      if (w && w->queue == q && !IsTopLevel(w)) mine.push_back(h);
    }
  }
  if (!mine.empty()) GetScreen().ThreadEnds();
  for (HWND h : mine) ReleaseWindowSilently(h);
  std::lock_guard<std::mutex> l(Reg().m);
  auto it = Reg().queues.find(q->threadId);
  if (it != Reg().queues.end() && it->second == q) Reg().queues.erase(it);
}

LRESULT CallProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, bool sent) {
  WNDPROC proc;
  bool hooks;
  {
    auto l = LockState();
    Wnd* w = Find(hwnd);
    if (!w) return 0;
    proc = w->proc;
    hooks = sent && !S().hooks.empty();
  }
  if (hooks) {
    RunCallWndProcHooks(hwnd, msg, wParam, lParam);
    auto l = LockState();
    Wnd* w = Find(hwnd);
    if (!w) return 0;
    proc = w->proc;  // read again: the hooks may have subclassed the window
  }
  return proc ? proc(hwnd, msg, wParam, lParam) : 0;
}

bool RunInbox(ThreadQueue& q) {
  bool any = false;
  for (;;) {
    std::shared_ptr<SentMessage> sm;
    {
      std::lock_guard<std::mutex> l(q.m);
      if (q.inbox.empty()) break;
      sm = q.inbox.front();
      q.inbox.pop_front();
    }
    any = true;
    q.receiving.push_back(sm.get());
    LRESULT r;
    {
      FocusAsHeard heard(sm->extras);
      r = CallProc(sm->hwnd, sm->msg, sm->wParam, sm->lParam, true);
    }
    q.receiving.pop_back();
    Reply(*sm, r);
  }
  return any;
}

BOOL SendNotice(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, NoticeExtras extras) {
  std::shared_ptr<ThreadQueue> target;
  {
    auto l = LockState();
    Wnd* w = Find(hwnd);
    if (!w) return FALSE;
    target = w->queue;
  }
  if (!target || target->threadId == CurrentThreadId()) {
    FocusAsHeard heard(extras);
    CallProc(hwnd, msg, wParam, lParam, true);
    return TRUE;
  }
  auto sm = std::make_shared<SentMessage>();
  sm->hwnd = hwnd;
  sm->msg = msg;
  sm->wParam = wParam;
  sm->lParam = lParam;
  sm->extras = std::move(extras);
  std::lock_guard<std::mutex> l(target->m);
  if (!target->alive) return FALSE;
  target->inbox.push_back(sm);
  target->Arrived();
  return TRUE;
}

void PostTo(ThreadQueue& q, const MSG& msg) {
  std::lock_guard<std::mutex> l(q.m);
  if (!q.alive) return;
  q.posted.push_back(msg);
  q.Arrived();
}

void PurgeWindow(ThreadQueue& q, HWND hwnd) {
  std::lock_guard<std::mutex> l(q.m);
  auto& p = q.posted;
  p.erase(std::remove_if(p.begin(), p.end(), [&](const MSG& m) { return m.hwnd == hwnd; }), p.end());
  auto& t = q.timers;
  t.erase(std::remove_if(t.begin(), t.end(), [&](const TimerEntry& e) { return !e.system && e.hwnd == hwnd; }),
          t.end());
}

void WakeForPaint(const std::shared_ptr<ThreadQueue>& q) {
  if (!q) return;
  std::lock_guard<std::mutex> l(q->m);
  q->paintHint = true;
  q->Arrived();
}

void SetSystemTimer(ThreadQueue& q, UINT_PTR id, Clock::time_point due, std::function<void()> fn) {
  std::lock_guard<std::mutex> l(q.m);
  auto& t = q.timers;
  t.erase(std::remove_if(t.begin(), t.end(), [&](const TimerEntry& e) { return e.system && e.id == id; }), t.end());
  TimerEntry e;
  e.id = id;
  e.due = due;
  e.system = std::move(fn);
  t.push_back(std::move(e));
  // A timer set from another thread must wake an owner that sleeps with no deadline, so that it
  // takes the new timer's due time into its wait.
  q.TimersChanged();
}

void KillSystemTimer(ThreadQueue& q, UINT_PTR id) {
  std::lock_guard<std::mutex> l(q.m);
  auto& t = q.timers;
  t.erase(std::remove_if(t.begin(), t.end(), [&](const TimerEntry& e) { return e.system && e.id == id; }), t.end());
}

int PumpReady() {
  MSG m;
  int n = 0;
  // Everything but WM_QUIT, which stays for the caller's own loop; the count bounds a timer that
  // is due again before the pump ends.
  while (n < 100000 && PeekMessage(&m, nullptr, WM_QUIT + 1, WM_QUIT - 1, PM_REMOVE)) {
    TranslateMessage(&m);
    DispatchMessage(&m);
    ++n;
  }
  return n;
}

}  // namespace user

using namespace user;

// ---- Sending ---------------------------------------------------------------------------------

LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  std::shared_ptr<ThreadQueue> target;
  {
    auto l = LockState();
    Wnd* w = Find(hwnd);
    if (!w) return 0;
    target = w->queue;
  }
  if (!target || target->threadId == CurrentThreadId()) return CallProc(hwnd, msg, wParam, lParam, true);
  LRESULT r = 0;
  SendAcross(target, hwnd, msg, wParam, lParam, false, nullptr, &r);
  return r;
}

LRESULT SendMessageTimeout(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT flags, UINT timeout,
                           PDWORD_PTR result) {
  std::shared_ptr<ThreadQueue> target;
  {
    auto l = LockState();
    Wnd* w = Find(hwnd);
    if (!w) return 0;
    target = w->queue;
  }
  LRESULT r = 0;
  if (!target || target->threadId == CurrentThreadId()) {
    r = CallProc(hwnd, msg, wParam, lParam, true);
  } else {
    Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeout);
    if (!SendAcross(target, hwnd, msg, wParam, lParam, (flags & SMTO_BLOCK) != 0, &deadline, &r)) return 0;
  }
  if (result) *result = static_cast<DWORD_PTR>(r);
  return 1;
}

BOOL SendNotifyMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return SendNotice(hwnd, msg, wParam, lParam, NoticeExtras{});
}

BOOL InSendMessage() { return CurrentQueue()->receiving.empty() ? FALSE : TRUE; }

BOOL ReplyMessage(LRESULT result) {
  auto q = CurrentQueue();
  if (q->receiving.empty()) return FALSE;
  SentMessage* sm = q->receiving.back();
  if (!sm->sender) return FALSE;
  Reply(*sm, result);
  return TRUE;
}

// ---- Posting ---------------------------------------------------------------------------------

BOOL PostMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (!hwnd) return PostThreadMessage(CurrentThreadId(), msg, wParam, lParam);
  std::shared_ptr<ThreadQueue> target;
  POINT pt;
  {
    auto l = LockState();
    Wnd* w = Find(hwnd);
    if (!w || !w->queue) return FALSE;
    target = w->queue;
    pt = S().cursor;
  }
  PostTo(*target, MSG{hwnd, msg, wParam, lParam, GetTickCount(), pt});
  return TRUE;
}

BOOL PostThreadMessage(DWORD threadId, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto q = threadId == CurrentThreadId() ? CurrentQueue() : FindQueue(threadId);
  if (!q) return FALSE;
  PostTo(*q, MSG{nullptr, msg, wParam, lParam, GetTickCount(), CursorNow()});
  return TRUE;
}

void PostQuitMessage(int exitCode) {
  auto q = CurrentQueue();
  std::lock_guard<std::mutex> l(q->m);
  q->quit = true;
  q->quitCode = exitCode;
  q->Arrived();
}

// ---- Retrieval -------------------------------------------------------------------------------

BOOL GetMessage(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax) {
  if (!msg) return -1;
  auto q = CurrentQueue();
  for (;;) {
    if (hwnd && hwnd != reinterpret_cast<HWND>(-1) && !IsWindow(hwnd)) return -1;
    if (Take(*q, msg, hwnd, filterMin, filterMax, true)) return msg->message == WM_QUIT ? FALSE : TRUE;
    WaitForWork(*q);
  }
}

BOOL PeekMessage(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags) {
  MSG dummy;
  auto q = CurrentQueue();
  return Take(*q, msg ? msg : &dummy, hwnd, filterMin, filterMax, (removeFlags & PM_REMOVE) != 0) ? TRUE : FALSE;
}

BOOL WaitMessage() {
  auto q = CurrentQueue();
  for (;;) {
    RunInbox(*q);
    GetScreen().PumpEvents();
    {
      std::lock_guard<std::mutex> l(q->m);
      if (q->arrivals != q->seen) {
        q->seen = q->arrivals;
        return TRUE;
      }
      auto now = TimerNow();
      for (auto& t : q->timers)
        if (!t.system && t.due <= now) return TRUE;
    }
    RunSystemTimers(*q);
    WaitForWork(*q);
  }
}

DWORD GetMessagePos() {
  const MSG& m = CurrentQueue()->last;
  return static_cast<DWORD>(MAKELONG(static_cast<SHORT>(m.pt.x), static_cast<SHORT>(m.pt.y)));
}

LONG GetMessageTime() { return static_cast<LONG>(CurrentQueue()->last.time); }

LRESULT DispatchMessage(const MSG* msg) {
  if (!msg) return 0;
  if (msg->message == WM_TIMER && msg->lParam) {
    // Only a procedure that SetTimer registered for this timer is called: a posted WM_TIMER with
    // an arbitrary lParam must not become a call to an arbitrary address.
    auto q = CurrentQueue();
    TIMERPROC proc = nullptr;
    {
      std::lock_guard<std::mutex> l(q->m);
      for (auto& t : q->timers)
        if (!t.system && t.hwnd == msg->hwnd && t.id == msg->wParam && reinterpret_cast<LPARAM>(t.proc) == msg->lParam)
          proc = t.proc;
    }
    if (proc) proc(msg->hwnd, WM_TIMER, msg->wParam, GetTickCount());
    return 0;
  }
  if (!msg->hwnd) return 0;
  {
    auto l = LockState();
    Wnd* w = Find(msg->hwnd);
    if (!w || w->threadId != CurrentThreadId()) return 0;
  }
  if (msg->message == WM_PAINT) BeforePaintDispatch(msg->hwnd);
  LRESULT r = CallProc(msg->hwnd, msg->message, msg->wParam, msg->lParam, false);
  if (msg->message == WM_PAINT) AfterPaintDispatch(msg->hwnd);
  return r;
}

// ---- Timers ----------------------------------------------------------------------------------

// A timer falls due `elapse` ms after it is set (or set again with the same id), then once per
// period: one WM_TIMER for each time it is taken, however many periods passed meanwhile. It may be
// set from any thread; its owner (the window's thread, or the calling thread for a thread timer)
// wakes to take it. Timers read the timer clock: real time, or in tests the manual clock that
// TestDriver::AdvanceTimers moves (TestDriver.h).
UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC proc) {
  elapse = std::clamp<UINT>(elapse, USER_TIMER_MINIMUM, USER_TIMER_MAXIMUM);
  std::shared_ptr<ThreadQueue> q;
  if (hwnd) {
    auto l = LockState();
    Wnd* w = FindAlive(hwnd);
    if (!w || !w->queue) return 0;
    q = w->queue;
  } else {
    q = CurrentQueue();
  }
  std::lock_guard<std::mutex> l(q->m);
  if (!q->alive) return 0;
  auto& timers = q->timers;
  if (!hwnd) {
    bool known = id && std::any_of(timers.begin(), timers.end(),
                                   [&](const TimerEntry& t) { return !t.system && !t.hwnd && t.id == id; });
    if (!known) {
      // A new thread timer gets an id of its own that no other thread timer holds.
      do {
        id = ++g_nextThreadTimer;
        if (id > 0xFFFF) id = g_nextThreadTimer = 0x7FF0;
      } while (std::any_of(timers.begin(), timers.end(),
                           [&](const TimerEntry& t) { return !t.system && !t.hwnd && t.id == id; }));
    }
  }
  timers.erase(std::remove_if(timers.begin(), timers.end(),
                              [&](const TimerEntry& t) { return !t.system && t.hwnd == hwnd && t.id == id; }),
               timers.end());
  TimerEntry e;
  e.hwnd = hwnd;
  e.id = id;
  e.elapse = elapse;
  e.due = TimerNow() + std::chrono::milliseconds(elapse);
  e.proc = proc;
  timers.push_back(std::move(e));
  // The owner may sleep with no deadline or a later one (a timer set from another thread): it
  // wakes and takes the new due time into its wait.
  q->TimersChanged();
  return id ? id : 1;
}

BOOL KillTimer(HWND hwnd, UINT_PTR id) {
  std::shared_ptr<ThreadQueue> q;
  if (hwnd) {
    auto l = LockState();
    Wnd* w = Find(hwnd);
    if (!w || !w->queue) return FALSE;
    q = w->queue;
  } else {
    q = CurrentQueue();
  }
  std::lock_guard<std::mutex> l(q->m);
  auto& t = q->timers;
  auto it = std::remove_if(t.begin(), t.end(),
                           [&](const TimerEntry& e) { return !e.system && e.hwnd == hwnd && e.id == id; });
  bool found = it != t.end();
  t.erase(it, t.end());
  return found ? TRUE : FALSE;
}
