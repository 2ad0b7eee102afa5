// What the screen tells the display of each top-level window, beyond its place and stacking: whether
// a taskbar lists it (as Windows' taskbar lists windows: unowned, titled, not a tool window) and
// whether it is a full-screen window (one of its own or an owned one, not maximised, covering the
// whole screen: the desktop's panels and taskbars go under it).
#include <algorithm>
#include <string>
#include <vector>

#include "platform/user/Screen.h"
#include "tests/support/UserTestSupport.h"

using namespace usertest;

namespace {

class ScreenArrangement : public UserTest {
 protected:
  // What the screen is told of the window now; a window of no hwnd when it is told nothing.
  static user::ScreenWindow Told(HWND hwnd) {
    const user::ScreenArrangement a = user::ArrangementNow();
    const auto it =
        std::find_if(a.windows.begin(), a.windows.end(), [&](const user::ScreenWindow& w) { return w.hwnd == hwnd; });
    return it == a.windows.end() ? user::ScreenWindow{} : *it;
  }
};

TEST_F(ScreenArrangement, TellsWhichWindowsATaskbarListsAndWhichCoverTheScreen) {
  const int cx = GetSystemMetrics(SM_CXSCREEN), cy = GetSystemMetrics(SM_CYSCREEN);
  const RECT whole{0, 0, cx, cy}, part{100, 100, 500, 400};
  const HWND owner = MakeTop(part, WS_POPUP | WS_VISIBLE, 0, nullptr, nullptr, "Owner");
  struct Case {
    const char* name;
    RECT rect;
    DWORD style, exStyle;
    bool owned;
    const char* text;
    bool listed, fullScreen;
  };
  const Case cases[] = {
      {"a window of its own with a title", part, WS_POPUP | WS_VISIBLE, 0, false, "Title", true, false},
      {"a window of its own without a title", part, WS_POPUP | WS_VISIBLE, 0, false, "", false, false},
      {"a tool window", part, WS_POPUP | WS_VISIBLE, WS_EX_TOOLWINDOW, false, "Tool", false, false},
      {"an owned window", part, WS_POPUP | WS_VISIBLE, 0, true, "Dialog", false, false},
      {"a window over the whole screen", whole, WS_POPUP | WS_VISIBLE, 0, false, "Whole", true, true},
      {"one without a title over the whole screen", whole, WS_POPUP | WS_VISIBLE, WS_EX_TOPMOST, false, "", false,
       true},
      {"an owned window over the whole screen", whole, WS_POPUP | WS_VISIBLE, 0, true, "", false, true},
      {"a maximised window", whole, WS_POPUP | WS_VISIBLE | WS_MAXIMIZE, 0, false, "Big", true, false},
      {"a tip over the whole screen", whole, WS_POPUP | WS_VISIBLE, WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW, false, "",
       false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const HWND h = MakeTop(c.rect, c.style, c.exStyle, nullptr, c.owned ? owner : nullptr, c.text);
    ASSERT_TRUE(h);
    driver.PumpUntilIdle();
    const user::ScreenWindow w = Told(h);
    ASSERT_EQ(w.hwnd, h);
    EXPECT_EQ(w.listed, c.listed);
    EXPECT_EQ(w.fullScreen, c.fullScreen);
    DestroyWindow(h);
    driver.PumpUntilIdle();
  }
  DestroyWindow(owner);
}

// A child window taken out of its parent and put over the whole screen (a play window going full
// screen) is a full-screen window without a taskbar entry; put back smaller, it is no longer one,
// and a minimised window is none either.
TEST_F(ScreenArrangement, AWindowIsFullScreenWhileItCoversTheScreen) {
  const int cx = GetSystemMetrics(SM_CXSCREEN), cy = GetSystemMetrics(SM_CYSCREEN);
  const HWND main = MakeTop(RECT{0, 0, 800, 600}, WS_POPUP | WS_VISIBLE, 0, nullptr, nullptr, "Main");
  const HWND play = MakeChild(main, RECT{400, 0, 800, 300}, 1);
  SetParent(play, nullptr);
  MoveWindow(play, 0, 0, cx, cy, TRUE);
  driver.PumpUntilIdle();
  user::ScreenWindow told = Told(play);
  ASSERT_EQ(told.hwnd, play);
  EXPECT_TRUE(told.fullScreen);
  EXPECT_FALSE(told.listed);

  MoveWindow(play, 0, 0, cx - 1, cy, TRUE);
  driver.PumpUntilIdle();
  told = Told(play);
  ASSERT_EQ(told.hwnd, play);
  EXPECT_FALSE(told.fullScreen);

  MoveWindow(play, 0, 0, cx, cy, TRUE);
  ShowWindow(play, SW_MINIMIZE);
  driver.PumpUntilIdle();
  told = Told(play);
  ASSERT_EQ(told.hwnd, play);
  EXPECT_FALSE(told.fullScreen);
  DestroyWindow(play);
  DestroyWindow(main);
}

}  // namespace
