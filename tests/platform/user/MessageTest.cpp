// Messages: posting and retrieval order, ranges, quit, sending within and across threads,
// timers and hooks.
#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "tests/support/MessagePump.h"
#include "tests/support/ModalDriver.h"
#include "tests/support/UserTestSupport.h"

using namespace usertest;
using namespace std::chrono_literals;

namespace {

// Checks the Win32 message calls from both ends: what a thread retrieves and in which order, and
// what a sender gets back. Tests that need another thread use WindowThread or a plain std::thread
// and steer it with promises and atomics, so that a blocked handler is let go at a chosen point.
// Recorder is shared: its log shows which messages reached a window, and its handler, which
// captures the test's locals by reference, decides the answers. The timer and hook callbacks are
// plain functions, so they report through globals that the tests reset before counting.
class Messages : public UserTest {};

// Dispatches the calling thread's messages until `msg` for `hwnd` (any window when null) comes,
// at most `limit`; the message is returned undispatched.
bool WaitFor(UINT msg, HWND hwnd, MSG* out, std::chrono::milliseconds limit = 5000ms) {
  bool found = false;
  testkit::PumpUntil([&] { return found; }, static_cast<int>(limit.count()),
                     [&] {
                       MSG m;
                       // Stops at the first match, so later messages stay queued for the caller.
                       // Everything ahead of the match is dispatched, which means window and timer
                       // procedures can run during the wait.
                       while (!found && PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
                         if (m.message == msg && (!hwnd || m.hwnd == hwnd)) {
                           // Left untouched when the time runs out, so the result has to be
                           // checked before the message is read.
                           if (out) *out = m;
                           found = true;
                           break;
                         }
                         TranslateMessage(&m);
                         DispatchMessage(&m);
                       }
                     });
  return found;
}

TEST_F(Messages, PostedMessagesComeInTheOrderTheyWerePosted) {
  HWND a = MakeTop(RECT{0, 0, 50, 50});
  HWND b = MakeTop(RECT{0, 0, 50, 50});
  // Clears what creating the two windows queued, so that the list below holds just the five posts.
  driver.PumpUntilIdle();
  PostMessage(a, WM_USER + 1, 1, 0);
  PostMessage(b, WM_USER + 2, 2, 0);
  // Window a belongs to this thread, so this lands in the same queue as the window messages, with
  // a null hwnd.
  PostThreadMessage(GetWindowThreadProcessId(a, nullptr), WM_USER + 3, 3, 0);
  PostMessage(nullptr, WM_USER + 4, 4, 0);  // no window: a thread message
  PostMessage(a, WM_USER + 5, 5, 0);
  std::vector<std::pair<HWND, UINT>> got;
  MSG m;
  while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) got.emplace_back(m.hwnd, m.message);
  std::vector<std::pair<HWND, UINT>> expected{
      {a, WM_USER + 1}, {b, WM_USER + 2}, {nullptr, WM_USER + 3}, {nullptr, WM_USER + 4}, {a, WM_USER + 5}};
  EXPECT_EQ(got, expected);
}

// Both bounds are inclusive. WM_USER - 1 is 0x3FF, so WM_COMMAND (0x111) and WM_NULL (0) fall
// inside, while WM_USER + 10 (0x40A) and WM_APP + 1 (0x8001) are passed over and keep their order.
TEST_F(Messages, ARangeBelowWmUserLeavesPrivateMessagesQueued) {
  HWND h = MakeTop(RECT{0, 0, 50, 50});
  driver.PumpUntilIdle();
  PostMessage(h, WM_USER + 10, 0, 0);
  PostMessage(h, WM_COMMAND, 1, 0);
  PostMessage(h, WM_APP + 1, 0, 0);
  PostMessage(h, WM_NULL, 0, 0);
  // The waits of the foundation library pump this way: look without removing, then remove one.
  std::vector<UINT> pumped;
  MSG m;
  // A minimum of 0 with a nonzero maximum is a real range; the filter is off only when both are 0,
  // as in the second loop.
  while (PeekMessage(&m, nullptr, 0, WM_USER - 1, PM_NOREMOVE)) {
    // Has to take the message the first peek saw. If it stayed queued, the loop would find it
    // again without end.
    ASSERT_TRUE(PeekMessage(&m, nullptr, 0, WM_USER - 1, PM_REMOVE));
    pumped.push_back(m.message);
    DispatchMessage(&m);
  }
  EXPECT_EQ(pumped, (std::vector<UINT>{WM_COMMAND, WM_NULL}));
  std::vector<UINT> left;
  while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) left.push_back(m.message);
  EXPECT_EQ(left, (std::vector<UINT>{WM_USER + 10, WM_APP + 1}));
}

TEST_F(Messages, PeekWithoutRemovingAndWindowFilters) {
  HWND a = MakeTop(RECT{0, 0, 50, 50});
  HWND b = MakeTop(RECT{0, 0, 50, 50});
  driver.PumpUntilIdle();
  PostMessage(a, WM_USER, 0, 0);
  PostMessage(b, WM_USER + 1, 0, 0);
  MSG m;
  // The filter on b reaches past the older message for a, and the unfiltered peek that follows
  // still sees that one first.
  ASSERT_TRUE(PeekMessage(&m, b, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(m.message, static_cast<UINT>(WM_USER + 1));
  ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(m.message, static_cast<UINT>(WM_USER));  // still there
  ASSERT_TRUE(PeekMessage(&m, b, 0, 0, PM_REMOVE));
  // The queue is not empty here: the message for a is waiting, but the filter hides it.
  EXPECT_FALSE(PeekMessage(&m, b, 0, 0, PM_REMOVE));
  ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.hwnd, a);
  EXPECT_FALSE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(Messages, QuitComesAfterThePostedMessages) {
  HWND h = MakeTop(RECT{0, 0, 50, 50});
  driver.PumpUntilIdle();
  // WM_QUIT is held back while posted messages remain. Though requested first, it comes second:
  // GetMessage returns WM_USER, then FALSE with the exit code 7 in wParam.
  PostQuitMessage(7);
  PostMessage(h, WM_USER, 0, 0);
  MSG m;
  EXPECT_EQ(GetMessage(&m, nullptr, 0, 0), TRUE);
  EXPECT_EQ(m.message, static_cast<UINT>(WM_USER));
  EXPECT_EQ(GetMessage(&m, nullptr, 0, 0), FALSE);
  EXPECT_EQ(m.message, static_cast<UINT>(WM_QUIT));
  EXPECT_EQ(m.wParam, 7u);
  // The quit request was used up by the GetMessage that returned FALSE, so it is not delivered
  // twice.
  EXPECT_FALSE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(Messages, ThreadMessagesReachAnotherThread) {
  std::promise<DWORD> tid;
  std::promise<MSG> got;
  std::thread t([&] {
    MSG m;
    PeekMessage(&m, nullptr, 0, 0, PM_NOREMOVE);  // makes the thread's queue
    // Published only after the peek, because PostThreadMessage fails for a thread that has no
    // message queue yet.
    tid.set_value(ThisThread());
    GetMessage(&m, nullptr, 0, 0);
    got.set_value(m);
  });
  DWORD id = tid.get_future().get();
  EXPECT_TRUE(PostThreadMessage(id, WM_APP + 3, 33, 44));
  MSG m = got.get_future().get();
  t.join();
  EXPECT_EQ(m.hwnd, nullptr);
  EXPECT_EQ(m.message, static_cast<UINT>(WM_APP + 3));
  EXPECT_EQ(m.wParam, 33u);
  EXPECT_EQ(m.lParam, 44);
  EXPECT_FALSE(PostThreadMessage(id, WM_APP, 0, 0));  // that thread has ended
}

TEST_F(Messages, SendAcrossThreadsRunsInsideANestedLoop) {
  std::atomic<bool> inModal{false};
  std::atomic<bool> sawModal{false};
  std::atomic<bool> sawInSend{false};
  std::atomic<HWND> workerWindow{nullptr};
  Recorder::Get().SetHandler([&](HWND hwnd, UINT msg, WPARAM, LPARAM) -> std::optional<LRESULT> {
    // Null until the worker's window exists, so messages sent during its creation match nothing
    // here.
    if (hwnd != workerWindow.load()) return std::nullopt;
    if (msg == WM_USER + 1) {  // a modal loop stand-in
      inModal = true;
      MSG m;
      // A message sent from another thread is never returned by GetMessage; its handler runs
      // inside the call. That is how WM_USER + 5 gets its 42 while this loop is still waiting for
      // WM_USER + 2.
      while (GetMessage(&m, nullptr, 0, 0) > 0) {
        if (m.message == WM_USER + 2) break;
        DispatchMessage(&m);
      }
      inModal = false;
      return 0;
    }
    if (msg == WM_USER + 5) {
      sawModal = inModal.load();
      sawInSend = InSendMessage() != FALSE;
      return 42;
    }
    return std::nullopt;
  });
  WindowThread w([] { return MakeTop(RECT{0, 0, 50, 50}, WS_POPUP); });
  workerWindow = w.hwnd();
  PostMessage(w.hwnd(), WM_USER + 1, 0, 0);
  // The send must not start before the worker is in the nested loop, or sawModal could be false.
  ASSERT_TRUE(WaitUntil([&] { return inModal.load(); }));
  EXPECT_EQ(SendMessage(w.hwnd(), WM_USER + 5, 0, 0), 42);
  EXPECT_TRUE(sawModal);
  EXPECT_TRUE(sawInSend);
  // The flag belongs to the thread handling a send; this thread was only the sender.
  EXPECT_FALSE(InSendMessage());
  // Breaks the nested loop, after which the handler sets inModal back to false for the last check.
  PostMessage(w.hwnd(), WM_USER + 2, 0, 0);
  w.Stop();
  EXPECT_FALSE(inModal);
}

TEST_F(Messages, TwoThreadsSendingToEachOtherDoNotDeadlock) {
  HWND mine = MakeTop(RECT{0, 0, 50, 50}, WS_POPUP);
  std::atomic<HWND> theirs{nullptr};
  // Each window answers n by asking the other one for n - 1, down to 0: a chain of sends that
  // crosses between the two threads several times.
  Recorder::Get().SetHandler([&](HWND hwnd, UINT msg, WPARAM wParam, LPARAM) -> std::optional<LRESULT> {
    if (msg != WM_USER + 7) return std::nullopt;
    if (wParam == 0) return 1000;
    // Picks the window on the other thread, so each step crosses over. Starting with 6 at the
    // worker, it handles 6, 4, 2 and 0 and this thread 5, 3 and 1; the 0 yields 1000 and the six
    // steps above it add 1 each, giving 1006.
    HWND other = hwnd == mine ? theirs.load() : mine;
    return 1 + SendMessage(other, WM_USER + 7, wParam - 1, 0);
  });
  WindowThread w([] { return MakeTop(RECT{0, 0, 50, 50}, WS_POPUP); });
  theirs = w.hwnd();
  EXPECT_EQ(SendMessage(w.hwnd(), WM_USER + 7, 6, 0), 1006);
  // Both at once: the worker sends to us while we send to it.
  std::atomic<LRESULT> fromWorker{0};
  std::thread side([&] { fromWorker = SendMessage(mine, WM_USER + 7, 3, 0); });
  // While this call waits for its answer it also runs sends to this thread's window, both its own
  // chain coming back and the one started by the side thread.
  LRESULT r = SendMessage(w.hwnd(), WM_USER + 7, 5, 0);
  // The side thread's chain may still need this thread after r is in, so keep serving sends until
  // its answer arrives. Joining first could hang, since join runs no sends. Zero can mark "not
  // yet" because the answer is 1003.
  EXPECT_TRUE(testkit::PumpUntil([&] { return fromWorker != 0; }, 20000,
                                 [] {
                                   MSG m;
                                   PeekMessage(&m, nullptr, 0, 0,
                                               PM_NOREMOVE);  // runs the sends that reach this thread
                                 }));
  side.join();
  EXPECT_EQ(r, 1005);
  EXPECT_EQ(fromWorker, 1003);
}

TEST_F(Messages, SendingToAWindowThatIsGoneIsANoOp) {
  WindowThread w([] { return MakeTop(RECT{0, 0, 50, 50}, WS_POPUP); });
  HWND theirs = w.hwnd();
  w.Stop();
  EXPECT_FALSE(IsWindow(theirs));
  // Drops the records of creation and destruction, so an empty log at the end proves that none of
  // the three calls reached a window procedure.
  Recorder::Get().Clear();
  EXPECT_EQ(SendMessage(theirs, WM_USER, 0, 0), 0);
  DWORD_PTR result = 5;
  EXPECT_EQ(SendMessageTimeout(theirs, WM_USER, 0, 0, SMTO_BLOCK, 100, &result), 0);
  EXPECT_FALSE(SendNotifyMessage(theirs, WM_USER, 0, 0));
  EXPECT_TRUE(Recorder::Get().Log().empty());
}

TEST_F(Messages, WindowsOfAnEndedThreadGoWithItAndTheirSendersAreReleased) {
  std::promise<HWND> made;
  std::promise<void> finish;
  std::thread owner([&] {
    made.set_value(MakeTop(RECT{0, 0, 50, 50}, WS_POPUP));
    finish.get_future().wait();  // not pumping; ends without destroying its window
  });
  HWND h = made.get_future().get();
  ASSERT_TRUE(IsWindow(h));
  std::atomic<bool> returned{false};
  // Starts at a value SendMessage is not expected to give, so the 0 checked later must come from
  // the released call. It needs no atomic, as it is read only after the sender is joined.
  LRESULT answer = -1;
  std::thread sender([&] {
    answer = SendMessage(h, WM_USER, 0, 0);  // waits: the owner is not pumping
    returned = true;
  });
  // Gives the sender time to get into its call. The check after it can only catch a send that
  // returned too soon.
  std::this_thread::sleep_for(20ms);
  EXPECT_FALSE(returned);
  // The owner has to end first: its end is what releases the sender, so joining the sender before
  // this would never finish.
  finish.set_value();
  owner.join();
  sender.join();
  EXPECT_EQ(answer, 0);
  EXPECT_FALSE(IsWindow(h));
  EXPECT_EQ(SendMessage(h, WM_USER, 0, 0), 0);
}

TEST_F(Messages, SendMessageTimeoutGivesUpOnABusyThread) {
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::atomic<bool> busy{false};
  std::atomic<HWND> target{nullptr};
  Recorder::Get().SetHandler([&](HWND hwnd, UINT msg, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (hwnd != target.load()) return std::nullopt;
    if (msg == WM_USER + 1) {
      busy = true;
      released.wait();  // not pumping
      return 0;
    }
    if (msg == WM_GETTEXT) return 0;
    if (msg == WM_USER + 2) return 9;
    return std::nullopt;
  });
  WindowThread w([] { return MakeTop(RECT{0, 0, 50, 50}, WS_POPUP, 0, nullptr, nullptr, "Busy"); });
  target = w.hwnd();
  DWORD_PTR result = 0;
  // The control case: the window answers while its thread is pumping, so the call returns 1 and
  // stores the handler's 9.
  EXPECT_EQ(SendMessageTimeout(w.hwnd(), WM_USER + 2, 0, 0, SMTO_BLOCK, 5000, &result), 1);
  EXPECT_EQ(result, 9u);
  PostMessage(w.hwnd(), WM_USER + 1, 0, 0);
  ASSERT_TRUE(WaitUntil([&] { return busy.load(); }));
  // The answer test of the process helpers: a window that does not answer counts as hung.
  HWND found = FindWindowA(nullptr, "Busy");
  // The lookup by title has to work while the owner thread is blocked, so it can't depend on the
  // window answering.
  ASSERT_EQ(found, w.hwnd());
  char empty[1];
  // Blocked in released.wait(), the owner can't answer, so the call gives up after 30 ms and
  // returns 0.
  EXPECT_EQ(SendMessageTimeoutA(found, WM_GETTEXT, 0, reinterpret_cast<LPARAM>(empty), SMTO_BLOCK, 30, &result), 0);
  // Must come before w goes out of scope, as its thread is still waiting in the handler.
  release.set_value();
}

TEST_F(Messages, SendNotifyMessageDoesNotWait) {
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::atomic<int> handled{0};
  std::atomic<HWND> target{nullptr};
  Recorder::Get().SetHandler([&](HWND hwnd, UINT msg, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (hwnd != target.load() || msg != WM_USER + 3) return std::nullopt;
    released.wait();
    ++handled;
    return 0;
  });
  WindowThread w([] { return MakeTop(RECT{0, 0, 50, 50}, WS_POPUP); });
  target = w.hwnd();
  EXPECT_TRUE(SendNotifyMessage(w.hwnd(), WM_USER + 3, 0, 0));
  // The handler can't count before release is set below. A call that waited for it would hang on
  // the line above instead of failing here.
  EXPECT_EQ(handled, 0);  // returned before the handler could finish
  release.set_value();
  EXPECT_TRUE(WaitUntil([&] { return handled != 0; }));
}

TEST_F(Messages, ReplyMessageReleasesTheSenderEarly) {
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::atomic<bool> done{false};
  std::atomic<HWND> target{nullptr};
  Recorder::Get().SetHandler([&](HWND hwnd, UINT msg, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (hwnd != target.load() || msg != WM_USER + 4) return std::nullopt;
    // Hands 5 to the sender while this handler goes on. Without it both threads would wait for
    // good: the sender for an answer, the handler for the release that the sender sets afterwards.
    EXPECT_TRUE(ReplyMessage(5));
    released.wait();
    done = true;
    return 77;  // too late: the sender has its answer
  });
  WindowThread w([] { return MakeTop(RECT{0, 0, 50, 50}, WS_POPUP); });
  target = w.hwnd();
  EXPECT_EQ(SendMessage(w.hwnd(), WM_USER + 4, 0, 0), 5);
  EXPECT_FALSE(done);
  release.set_value();
  EXPECT_FALSE(ReplyMessage(1));  // not inside a send from another thread
}

TEST_F(Messages, DispatchOnlyRunsWindowsOfTheCallingThread) {
  std::atomic<HWND> target{nullptr};
  std::atomic<int> calls{0};
  Recorder::Get().SetHandler([&](HWND hwnd, UINT msg, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (hwnd == target.load() && msg == WM_USER + 8) ++calls;
    return std::nullopt;
  });
  WindowThread w([] { return MakeTop(RECT{0, 0, 50, 50}, WS_POPUP); });
  target = w.hwnd();
  // Built by hand, since this thread's queue would not hand out a message for the worker's window.
  // Dispatch must return 0 and leave the window procedure alone.
  MSG m{w.hwnd(), WM_USER + 8, 0, 0, 0, {}};
  EXPECT_EQ(DispatchMessage(&m), 0);
  EXPECT_EQ(calls, 0);
}

TEST_F(Messages, MessagePositionAndTime) {
  HWND h = MakeTop(RECT{0, 0, 50, 50});
  driver.PumpUntilIdle();
  // The cursor has to be in place before the post, because a message carries the position from
  // when it was posted. The point lies outside the 50 by 50 window, so the result can't come from
  // the window's place.
  driver.MouseMove(nullptr, POINT{300, 200});
  PostMessage(h, WM_USER, 0, 0);
  MSG m;
  ASSERT_TRUE(WaitFor(WM_USER, h, &m));
  DWORD pos = GetMessagePos();
  // The position is packed with x in the low word and y in the high word: 300 and 200 give
  // 0x00C8012C.
  EXPECT_EQ(GET_X_LPARAM(pos), 300);
  EXPECT_EQ(GET_Y_LPARAM(pos), 200);
  EXPECT_EQ(static_cast<DWORD>(GetMessageTime()), m.time);
}

TEST_F(Messages, WaitMessageReturnsWhenAMessageArrives) {
  HWND h = MakeTop(RECT{0, 0, 50, 50});
  driver.PumpUntilIdle();
  std::thread poster([h] {
    std::this_thread::sleep_for(20ms);
    PostMessage(h, WM_USER + 9, 0, 0);
  });
  // Returns without removing the message, so the wait below can still find it.
  EXPECT_TRUE(WaitMessage());
  poster.join();
  MSG m;
  EXPECT_TRUE(WaitFor(WM_USER + 9, h, &m));
}

// ---- Timers ----------------------------------------------------------------------------------

std::atomic<int> g_timerProcCalls{0};
// Its calls are counted through a global because a timer procedure gets no pointer to the test's
// data.
void CALLBACK CountingTimerProc(HWND, UINT msg, UINT_PTR, DWORD) {
  if (msg == WM_TIMER) ++g_timerProcCalls;
}

TEST_F(Messages, WindowTimersFireUntilKilled) {
  HWND h = MakeTop(RECT{0, 0, 50, 50});
  EXPECT_EQ(SetTimer(h, 200, 10, nullptr), 200u);
  MSG m;
  ASSERT_TRUE(WaitFor(WM_TIMER, h, &m));  // on real time
  EXPECT_EQ(m.wParam, 200u);
  ASSERT_TRUE(WaitFor(WM_TIMER, h, &m));  // again: timers repeat
  driver.MoveTimerClock(10);              // and on the test's clock
  ASSERT_TRUE(PeekMessage(&m, h, WM_TIMER, WM_TIMER, PM_REMOVE));
  EXPECT_EQ(m.wParam, 200u);
  EXPECT_TRUE(KillTimer(h, 200));
  // The first call removed the timer, so the id is no longer known.
  EXPECT_FALSE(KillTimer(h, 200));
  // Time for 100 more periods of 10 ms, none of which may produce a message.
  driver.MoveTimerClock(1000);
  EXPECT_FALSE(PeekMessage(&m, h, WM_TIMER, WM_TIMER, PM_REMOVE));
}

TEST_F(Messages, ATimerProcedureIsCalledInsteadOfTheWindow) {
  HWND h = MakeTop(RECT{0, 0, 50, 50});
  g_timerProcCalls = 0;
  SetTimer(h, 3, 10, CountingTimerProc);
  MSG m;
  ASSERT_TRUE(WaitFor(WM_TIMER, h, &m));
  // Cleared just before the dispatch, so the log shows only what dispatching causes. WaitFor
  // returned the message undispatched, hence exactly one call.
  Recorder::Get().Clear();
  DispatchMessage(&m);
  EXPECT_EQ(g_timerProcCalls, 1);
  EXPECT_FALSE(Contains(Recorder::Get().Messages(h), WM_TIMER));
  // Has to go before the thread timer is tested: the wait below accepts WM_TIMER for any window
  // and could return this one.
  KillTimer(h, 3);

  // Thread timers: no window, an id of their own.
  UINT_PTR id = SetTimer(nullptr, 0, 10, CountingTimerProc);
  // With no window the id passed in is not used; the system picks one, and only the returned value
  // can kill the timer.
  ASSERT_NE(id, 0u);
  ASSERT_TRUE(WaitFor(WM_TIMER, nullptr, &m));
  EXPECT_EQ(m.hwnd, nullptr);
  EXPECT_EQ(m.wParam, id);
  DispatchMessage(&m);
  EXPECT_EQ(g_timerProcCalls, 2);
  EXPECT_TRUE(KillTimer(nullptr, id));
}

// WM_TIMER carries the procedure's address in lParam. No SetTimer call registered this one, so
// neither a direct dispatch nor a posted message may call it.
TEST_F(Messages, AForgedTimerMessageCallsNothing) {
  HWND h = MakeTop(RECT{0, 0, 50, 50});
  g_timerProcCalls = 0;
  MSG forged{h, WM_TIMER, 1, reinterpret_cast<LPARAM>(CountingTimerProc), 0, {}};
  DispatchMessage(&forged);
  PostMessage(h, WM_TIMER, 1, reinterpret_cast<LPARAM>(CountingTimerProc));
  driver.PumpUntilIdle();
  EXPECT_EQ(g_timerProcCalls, 0);
}

TEST_F(Messages, TimersWaitUntilTheQueueIsOtherwiseEmpty) {
  HWND h = MakeTop(RECT{0, 0, 50, 50});
  driver.PumpUntilIdle();
  SetTimer(h, 1, 10, nullptr);
  driver.MoveTimerClock(30);  // due three times over, with nothing taken meanwhile
  // Posted after the timer came due, yet retrieved first, since WM_TIMER is made only when nothing
  // else is waiting.
  PostMessage(h, WM_USER, 0, 0);
  MSG m;
  ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, static_cast<UINT>(WM_USER));
  ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, static_cast<UINT>(WM_TIMER));
  // Only once for the time that passed, then not before its next period.
  EXPECT_FALSE(PeekMessage(&m, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE));
  KillTimer(h, 1);
}

TEST_F(Messages, ATimerWithTheSameIdReplacesTheOldOne) {
  HWND h = MakeTop(RECT{0, 0, 50, 50});
  driver.UseManualTimers();
  SetTimer(h, 5, 10000, nullptr);
  SetTimer(h, 5, 10, nullptr);  // same id: one timer, the new period
  driver.MoveTimerClock(10);
  MSG m;
  EXPECT_TRUE(PeekMessage(&m, h, WM_TIMER, WM_TIMER, PM_REMOVE));
  // The clock now stands at 10010 ms, past the 10000 of the first call as well. Had both timers
  // lived, two messages would be due; the second peek finds none.
  driver.MoveTimerClock(10000);  // and only that one
  EXPECT_TRUE(PeekMessage(&m, h, WM_TIMER, WM_TIMER, PM_REMOVE));
  EXPECT_FALSE(PeekMessage(&m, h, WM_TIMER, WM_TIMER, PM_REMOVE));
  EXPECT_TRUE(KillTimer(h, 5));
  EXPECT_FALSE(KillTimer(h, 5));
}

TEST_F(Messages, TimersOfADestroyedWindowStop) {
  HWND h = MakeTop(RECT{0, 0, 50, 50});
  driver.UseManualTimers();
  SetTimer(h, 1, 10, nullptr);
  // Destroying the window takes its timers along, so nothing fires in the next 1000 ms and
  // KillTimer finds no timer.
  DestroyWindow(h);
  driver.MoveTimerClock(1000);
  MSG m;
  EXPECT_FALSE(PeekMessage(&m, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE));
  EXPECT_FALSE(KillTimer(h, 1));
}

// ---- Hooks -----------------------------------------------------------------------------------

HHOOK g_hook = nullptr;
// The procedure MenuLikeProc passes messages on to. There is one slot for all subclassed windows,
// so it fits only while they share the same original procedure.
WNDPROC g_savedProc = nullptr;
std::atomic<int> g_hookedCreates{0};
std::atomic<int> g_secondHook{0};

// Answers WM_USER + 11 itself, which lets the test tell whether a window was subclassed; the rest,
// WM_CREATE included, goes on to the saved procedure.
LRESULT CALLBACK MenuLikeProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_CREATE) ++g_hookedCreates;
  if (m == WM_USER + 11) return 11;
  return CallWindowProc(g_savedProc, h, m, w, l);
}

// Runs before the window procedure gets the sent message, so a procedure swapped in here already
// receives that same WM_CREATE. The check on the current procedure keeps MenuLikeProc from being
// saved as its own predecessor, which would make it call itself endlessly.
LRESULT CALLBACK CallWndProcHook(int code, WPARAM wParam, LPARAM lParam) {
  auto* cwp = reinterpret_cast<CWPSTRUCT*>(lParam);
  if (code == HC_ACTION && cwp->message == WM_CREATE) {
    char cls[16] = {};
    // The limit of 10 includes the terminator: "HookMenu" needs 9, and a longer name is cut to 9
    // characters, which still differs from it.
    GetClassName(cwp->hwnd, cls, 10);
    if (std::string(cls) == "HookMenu" &&
        GetWindowLongPtr(cwp->hwnd, GWLP_WNDPROC) != reinterpret_cast<LONG_PTR>(MenuLikeProc)) {
      g_savedProc = reinterpret_cast<WNDPROC>(
          SetWindowLongPtr(cwp->hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(MenuLikeProc)));
    }
  }
  return CallNextHookEx(g_hook, code, wParam, lParam);
}

// Installed first and therefore called second; its count rises only if the newer hook passes the
// call on.
LRESULT CALLBACK SecondHook(int code, WPARAM wParam, LPARAM lParam) {
  ++g_secondHook;
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

TEST_F(Messages, ACallWndProcHookCanSubclassWindowsAsTheyAreCreated) {
  WNDCLASS wc{};
  wc.lpfnWndProc = DefWindowProc;
  wc.lpszClassName = "HookMenu";
  RegisterClass(&wc);
  DWORD me = ThisThread();
  HHOOK first = SetWindowsHookEx(WH_CALLWNDPROC, SecondHook, nullptr, me);
  ASSERT_TRUE(first);
  g_hook = SetWindowsHookEx(WH_CALLWNDPROC, CallWndProcHook, nullptr, me);  // newest first
  ASSERT_TRUE(g_hook);
  g_hookedCreates = 0;
  g_secondHook = 0;
  HWND menu = CreateWindowEx(0, "HookMenu", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_TRUE(menu);
  EXPECT_EQ(g_hookedCreates, 1);  // the new procedure already saw WM_CREATE
  EXPECT_GT(g_secondHook, 0);     // passed on down the chain
  EXPECT_EQ(SendMessage(menu, WM_USER + 11, 0, 0), 11);
  HWND plain = MakeTop(RECT{0, 0, 10, 10}, WS_POPUP);
  EXPECT_EQ(SendMessage(plain, WM_USER + 11, 0, 0), 0);  // other classes are left alone
  EXPECT_TRUE(UnhookWindowsHookEx(g_hook));
  // The handle was used up by the call above, so a second removal fails.
  EXPECT_FALSE(UnhookWindowsHookEx(g_hook));
  UnhookWindowsHookEx(first);
  int before = g_hookedCreates;
  HWND later = CreateWindowEx(0, "HookMenu", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(g_hookedCreates, before);  // no hook: the system's own procedure stays
  // DefWindowProc answers 0 to a private message, where a subclassed window would give 11.
  EXPECT_EQ(SendMessage(later, WM_USER + 11, 0, 0), 0);
}

HWND g_created = nullptr;
// For HCBT_CREATEWND, wParam is the new window's handle and a nonzero result refuses the creation.
// The handle is stored even for a refused window, so the test can check that it is dead.
LRESULT CALLBACK CbtHook(int code, WPARAM wParam, LPARAM lParam) {
  if (code == HCBT_CREATEWND) {
    g_created = reinterpret_cast<HWND>(wParam);
    auto* cbt = reinterpret_cast<CBT_CREATEWND*>(lParam);
    // The name may be null, and a std::string must not be built from a null pointer.
    if (cbt->lpcs->lpszName && std::string(cbt->lpcs->lpszName) == "veto") return 1;
  }
  return 0;
}

TEST_F(Messages, ACbtHookSeesCreationFirstAndMayRefuseIt) {
  HHOOK hook = SetWindowsHookEx(WH_CBT, CbtHook, nullptr, ThisThread());
  g_created = nullptr;
  Recorder::Get().Clear();
  HWND ok = MakeTop(RECT{0, 0, 10, 10}, WS_POPUP, 0, nullptr, nullptr, "fine");
  EXPECT_EQ(g_created, ok);
  // The hook ran before any message, so the log starts with WM_NCCREATE; for the refused window it
  // stays empty.
  EXPECT_EQ(Recorder::Get().Log().front().msg, static_cast<UINT>(WM_NCCREATE));
  Recorder::Get().Clear();
  EXPECT_EQ(MakeTop(RECT{0, 0, 10, 10}, WS_POPUP, 0, nullptr, nullptr, "veto"), nullptr);
  EXPECT_TRUE(Recorder::Get().Log().empty());
  EXPECT_FALSE(IsWindow(g_created));
  UnhookWindowsHookEx(hook);
  EXPECT_EQ(SetWindowsHookEx(99, CbtHook, nullptr, 0), nullptr);
}

}  // namespace
