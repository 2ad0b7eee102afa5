// Window timers on the manual timer clock: a test moves the clock and each timer fires when the
// clock passes its due time, in order, on its owner's thread, in modal loops too. And on real
// time, a timer set from another thread wakes an owner that sleeps.
#include <atomic>
#include <thread>
#include <utility>

#include "tests/support/MessagePump.h"
#include "tests/support/ModalDriver.h"
#include "tests/support/UserTestSupport.h"

using namespace usertest;

namespace {

class TimerClock : public UserTest {
 protected:
  void SetUp() override {
    UserTest::SetUp();
    driver.UseManualTimers();
    ASSERT_TRUE(user::TestDriver::TimersAreManual());
  }
};

// The ids of the WM_TIMER messages `hwnd` has had, in order.
std::vector<WPARAM> TimerIds(HWND hwnd) {
  std::vector<WPARAM> ids;
  for (const Rec& r : Recorder::Get().Records(hwnd, WM_TIMER)) ids.push_back(r.wParam);
  return ids;
}

TEST_F(TimerClock, ATimerFiresExactlyWhenTheClockPassesItsPeriod) {
  HWND h = MakeTop(RECT{0, 0, 50, 50});
  driver.PumpUntilIdle();
  ASSERT_EQ(SetTimer(h, 1, 500, nullptr), 1u);
  driver.AdvanceTimers(499);
  EXPECT_TRUE(TimerIds(h).empty());
  driver.AdvanceTimers(1);
  EXPECT_EQ(TimerIds(h), std::vector<WPARAM>{1});
  // Then once for each further period, never before it has passed.
  driver.AdvanceTimers(499);
  EXPECT_EQ(TimerIds(h).size(), 1u);
  driver.AdvanceTimers(1);
  EXPECT_EQ(TimerIds(h).size(), 2u);
  driver.AdvanceTimers(1500);
  EXPECT_EQ(TimerIds(h).size(), 5u);
  // Pumping without moving the clock fires nothing.
  driver.PumpUntilIdle();
  EXPECT_EQ(TimerIds(h).size(), 5u);
  EXPECT_TRUE(KillTimer(h, 1));
}

TEST_F(TimerClock, SeveralTimersFireInTheOrderTheyFallDue) {
  HWND h = MakeTop(RECT{0, 0, 50, 50});
  driver.PumpUntilIdle();
  SetTimer(h, 'a', 100, nullptr);
  SetTimer(h, 'b', 270, nullptr);
  SetTimer(h, 'c', 330, nullptr);
  driver.AdvanceTimers(700);
  // a at 100, 200, ... 700; b at 270, 540; c at 330, 660.
  std::vector<WPARAM> expected{'a', 'a', 'b', 'a', 'c', 'a', 'a', 'b', 'a', 'c', 'a'};
  EXPECT_EQ(TimerIds(h), expected);
}

TEST_F(TimerClock, ATimerProcedureAndAThreadTimerRunOnTheClock) {
  static std::atomic<int> calls{0};
  calls = 0;
  auto proc = [](HWND, UINT msg, UINT_PTR, DWORD) {
    if (msg == WM_TIMER) ++calls;
  };
  UINT_PTR id = SetTimer(nullptr, 0, 500, proc);
  ASSERT_NE(id, 0u);
  driver.AdvanceTimers(499);
  EXPECT_EQ(calls, 0);
  driver.AdvanceTimers(1);
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(KillTimer(nullptr, id));
}

TEST_F(TimerClock, KillTimerStopsIt) {
  HWND h = MakeTop(RECT{0, 0, 50, 50});
  driver.PumpUntilIdle();
  SetTimer(h, 1, 500, nullptr);
  SetTimer(h, 2, 500, nullptr);
  EXPECT_TRUE(KillTimer(h, 2));  // before it ever fired
  driver.AdvanceTimers(500);
  EXPECT_EQ(TimerIds(h), std::vector<WPARAM>{1});
  EXPECT_TRUE(KillTimer(h, 1));  // after it fired
  driver.AdvanceTimers(2000);
  EXPECT_EQ(TimerIds(h), std::vector<WPARAM>{1});
  EXPECT_FALSE(KillTimer(h, 1));
}

TEST_F(TimerClock, ResettingATimerStartsItsPeriodAgain) {
  HWND h = MakeTop(RECT{0, 0, 50, 50});
  driver.PumpUntilIdle();
  SetTimer(h, 1, 500, nullptr);
  driver.AdvanceTimers(400);
  SetTimer(h, 1, 500, nullptr);  // due 500 after now, not at 500
  driver.AdvanceTimers(499);
  EXPECT_TRUE(TimerIds(h).empty());
  driver.AdvanceTimers(1);
  EXPECT_EQ(TimerIds(h).size(), 1u);
}

TEST_F(TimerClock, ATimerSetFromAnotherThreadFiresOnTheOwnersThread) {
  HWND h = MakeTop(RECT{0, 0, 50, 50});
  driver.PumpUntilIdle();
  std::thread setter([h] { SetTimer(h, 7, 500, nullptr); });
  setter.join();
  driver.AdvanceTimers(499);
  EXPECT_TRUE(TimerIds(h).empty());
  driver.AdvanceTimers(1);
  EXPECT_EQ(TimerIds(h), std::vector<WPARAM>{7});

  // A window of another thread, which sleeps in GetMessage: moving the clock wakes it.
  std::atomic<int> fired{0};
  std::atomic<HWND> theirs{nullptr};
  Recorder::Get().SetHandler([&](HWND hwnd, UINT msg, WPARAM wParam, LPARAM) -> std::optional<LRESULT> {
    if (hwnd == theirs.load() && msg == WM_TIMER && wParam == 8) ++fired;
    return std::nullopt;
  });
  WindowThread w([] { return MakeTop(RECT{0, 0, 50, 50}, WS_POPUP); });
  theirs = w.hwnd();
  ASSERT_EQ(SetTimer(w.hwnd(), 8, 500, nullptr), 8u);
  driver.AdvanceTimers(499);
  EXPECT_EQ(fired, 0);
  driver.AdvanceTimers(1);  // returns once the owner has taken the timer
  EXPECT_TRUE(WaitUntil([&] { return fired == 1; }));
  driver.AdvanceTimers(500);
  EXPECT_TRUE(WaitUntil([&] { return fired == 2; }));
  EXPECT_TRUE(KillTimer(w.hwnd(), 8));
  driver.AdvanceTimers(1000);
  w.Stop();
  EXPECT_EQ(fired, 2);
}

TEST_F(TimerClock, AModalLoopTakesItsTimersAsTheClockMoves) {
  HWND owner = MakeTop(RECT{100, 100, 500, 400}, WS_POPUP | WS_VISIBLE | WS_CAPTION);
  SetActiveWindow(owner);
  driver.PumpUntilIdle();
  SetTimer(owner, 3, 500, nullptr);
  size_t before = 1, atDue = 0, after = 0;
  {
    ModalDriver d("#32770", "Clock", [&](HWND box) {
      ASSERT_TRUE(box);
      user::TestDriver helper;
      helper.AdvanceTimers(499);
      before = TimerIds(owner).size();
      helper.AdvanceTimers(1);  // the message box's loop takes the timer of its (disabled) owner
      WaitUntil([&] { return TimerIds(owner).size() == 1; });
      atDue = TimerIds(owner).size();
      helper.AdvanceTimers(1000);
      WaitUntil([&] { return TimerIds(owner).size() == 3; });
      after = TimerIds(owner).size();
      Press(VK_RETURN);
    });
    EXPECT_EQ(MessageBox(owner, "Waiting", "Clock", MB_OK), IDOK);
  }
  EXPECT_EQ(before, 0u);
  EXPECT_EQ(atDue, 1u);
  EXPECT_EQ(after, 3u);
  KillTimer(owner, 3);
}

TEST_F(TimerClock, GivenBackToRealTimeATimerWaitsWhatItHadLeft) {
  HWND h = MakeTop(RECT{0, 0, 50, 50});
  driver.PumpUntilIdle();
  SetTimer(h, 1, 10000, nullptr);
  SetTimer(h, 2, 20, nullptr);
  driver.AdvanceTimers(9990);  // timer 1 has 10 ms left
  Recorder::Get().Clear();
  driver.UseRealTimers();
  // Timer 1 comes within its 10 ms, not after the 10 s it had when the clock was taken over.
  EXPECT_TRUE(testkit::PumpUntil([&] { return !Recorder::Get().Records(h, WM_TIMER).empty(); }, 5000));
  EXPECT_FALSE(user::TestDriver::TimersAreManual());
}

class RealTimers : public UserTest {};

TEST_F(RealTimers, ATimerSetFromAnotherThreadWakesAnOwnerThatSleeps) {
  // The owner sleeps in GetMessage with nothing to wait for; the new timer's due time must reach
  // its wait.
  std::atomic<int> fired{0};
  std::atomic<HWND> theirs{nullptr};
  Recorder::Get().SetHandler([&](HWND hwnd, UINT msg, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (hwnd == theirs.load() && msg == WM_TIMER) ++fired;
    return std::nullopt;
  });
  WindowThread w([] { return MakeTop(RECT{0, 0, 50, 50}, WS_POPUP); });
  theirs = w.hwnd();
  ASSERT_TRUE(driver.PumpUntilIdle());  // the owner has gone to sleep
  ASSERT_EQ(SetTimer(w.hwnd(), 4, 10, nullptr), 4u);
  EXPECT_TRUE(WaitUntil([&] { return fired >= 1; }, std::chrono::seconds(10)));
  KillTimer(w.hwnd(), 4);
}

}  // namespace
