// The tooltip control: tools by window and by rectangle, hit tests and tool records, text given
// or asked for with TTN_GETDISPINFO, relayed mouse messages with the initial, auto-pop and reshow
// delays, clicks and deactivation that hide the tip, and the tip drawn below the cursor.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/gdi/WinGdi.h"
#include "platform/user/CommCtrl.h"
#include "tests/support/ModalDriver.h"
#include "tests/support/UserTestSupport.h"

using namespace usertest;

namespace {

class ToolTips : public UserTest {
 protected:
  void SetUp() override {
    UserTest::SetUp();
    Recorder::Get().SetHandler([this](HWND, UINT msg, WPARAM, LPARAM lParam) -> std::optional<LRESULT> {
      if (msg != WM_NOTIFY) return std::nullopt;
      auto* hdr = reinterpret_cast<NMHDR*>(lParam);
      codes.push_back(hdr->code);
      if (hdr->code == TTN_GETDISPINFO) {
        auto* di = reinterpret_cast<NMTTDISPINFO*>(lParam);
        asked.push_back(hdr->idFrom);
        if (answerInBuffer) {
          snprintf(di->szText, sizeof di->szText, "%s", answer.c_str());
        } else {
          di->lpszText = answer.empty() ? nullptr : const_cast<char*>(answer.c_str());
        }
      }
      return 0;
    });
    parent = MakeTop(RECT{100, 100, 500, 400}, WS_POPUP | WS_VISIBLE, 0, RecClass());
    button = MakeChild(parent, RECT{10, 10, 110, 40}, 11, WS_CHILD | WS_VISIBLE, RecClass());
    tip = CreateWindowEx(WS_EX_TOPMOST, TOOLTIPS_CLASS, nullptr, WS_POPUP | TTS_ALWAYSTIP, 0, 0, 0, 0, parent, nullptr,
                         nullptr, nullptr);
    ASSERT_NE(tip, nullptr);
  }

  // A tool over the whole of `window`, its notifications to the window's parent.
  void AddWindowTool(HWND window, LPCSTR text) {
    TOOLINFO ti{};
    ti.cbSize = sizeof ti;
    ti.uFlags = TTF_IDISHWND;
    ti.hwnd = GetParent(window);
    ti.uId = reinterpret_cast<UINT_PTR>(window);
    ti.lpszText = const_cast<LPSTR>(text);
    ASSERT_TRUE(SendMessage(tip, TTM_ADDTOOL, 0, reinterpret_cast<LPARAM>(&ti)));
  }
  void AddRectTool(HWND window, UINT_PTR id, RECT r, LPCSTR text) {
    TOOLINFO ti{};
    ti.cbSize = sizeof ti;
    ti.hwnd = window;
    ti.uId = id;
    ti.rect = r;
    ti.lpszText = const_cast<LPSTR>(text);
    ASSERT_TRUE(SendMessage(tip, TTM_ADDTOOL, 0, reinterpret_cast<LPARAM>(&ti)));
  }

  void Relay(HWND window, UINT message, POINT p) {
    MSG m{};
    m.hwnd = window;
    m.message = message;
    m.lParam = MAKELPARAM(p.x, p.y);
    SendMessage(tip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&m));
  }
  // The initial (or reshow) delay has passed.
  void ShowTimerFires() {
    SendMessage(tip, WM_TIMER, 1, 0);
    driver.PumpUntilIdle();
  }
  std::string Shown() {
    if (!IsWindowVisible(tip)) return "";
    TOOLINFO ti{};
    ti.cbSize = sizeof ti;
    if (!SendMessage(tip, TTM_GETCURRENTTOOL, 0, reinterpret_cast<LPARAM>(&ti))) return "?";
    char buf[80] = {};
    ti.lpszText = buf;
    SendMessage(tip, TTM_GETTEXT, sizeof buf, reinterpret_cast<LPARAM>(&ti));
    return buf;
  }
  std::string TextOf(HWND window, UINT_PTR id) {
    char buf[80] = {};
    TOOLINFO ti{};
    ti.cbSize = sizeof ti;
    ti.hwnd = window;
    ti.uId = id;
    ti.lpszText = buf;
    SendMessage(tip, TTM_GETTEXT, sizeof buf, reinterpret_cast<LPARAM>(&ti));
    return buf;
  }

  HWND parent = nullptr, button = nullptr, tip = nullptr;
  std::vector<UINT> codes;
  std::vector<UINT_PTR> asked;
  std::string answer;
  bool answerInBuffer = true;
};

TEST_F(ToolTips, ToolsByWindowAndByRectangleAreFoundByHitTest) {
  AddWindowTool(button, "Play the clip");
  AddRectTool(parent, 1, RECT{200, 10, 240, 50}, "Red");
  AddRectTool(parent, 1, RECT{240, 10, 280, 50}, "Green");  // the same id: cells of one grid
  EXPECT_EQ(SendMessage(tip, TTM_GETTOOLCOUNT, 0, 0), 3);

  const struct {
    HWND window;
    POINT p;
    const char* text;  // null: no tool
  } cases[] = {
      {button, {5, 5}, "Play the clip"}, {button, {99, 29}, "Play the clip"}, {button, {100, 30}, nullptr},
      {parent, {5, 5}, nullptr},         {parent, {200, 10}, "Red"},          {parent, {239, 49}, "Red"},
      {parent, {240, 10}, "Green"},      {parent, {280, 10}, nullptr},        {nullptr, {5, 5}, nullptr},
  };
  for (const auto& c : cases) {
    TTHITTESTINFO hit{};
    char buf[80] = {};
    hit.hwnd = c.window;
    hit.pt = c.p;
    hit.ti.cbSize = sizeof hit.ti;
    hit.ti.lpszText = buf;
    BOOL found = static_cast<BOOL>(SendMessage(tip, TTM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
    SCOPED_TRACE(std::to_string(c.p.x) + "," + std::to_string(c.p.y));
    EXPECT_EQ(found != FALSE, c.text != nullptr);
    if (found && c.text) {
      EXPECT_STREQ(buf, c.text);
    }
  }

  // Records are read back by window and id, changed, enumerated and deleted.
  TOOLINFO ti{};
  char buf[80] = {};
  ti.cbSize = sizeof ti;
  ti.hwnd = button;  // a window tool belongs to the window that holds it
  ti.uId = reinterpret_cast<UINT_PTR>(button);
  ti.lpszText = buf;
  EXPECT_FALSE(SendMessage(tip, TTM_GETTOOLINFO, 0, reinterpret_cast<LPARAM>(&ti)));
  ti.hwnd = parent;
  ASSERT_TRUE(SendMessage(tip, TTM_GETTOOLINFO, 0, reinterpret_cast<LPARAM>(&ti)));
  EXPECT_EQ(ti.uFlags, static_cast<UINT>(TTF_IDISHWND));
  EXPECT_STREQ(buf, "Play the clip");
  EXPECT_EQ(TextOf(parent, reinterpret_cast<UINT_PTR>(button)), "Play the clip");
  ti.lpszText = const_cast<LPSTR>("Play from the start");
  SendMessage(tip, TTM_UPDATETIPTEXT, 0, reinterpret_cast<LPARAM>(&ti));
  EXPECT_EQ(TextOf(parent, reinterpret_cast<UINT_PTR>(button)), "Play from the start");

  ti.uId = 1;
  ti.rect = RECT{0, 0, 10, 10};
  SendMessage(tip, TTM_NEWTOOLRECT, 0, reinterpret_cast<LPARAM>(&ti));  // the first tool of the id
  TOOLINFO second{};
  second.cbSize = sizeof second;
  ASSERT_TRUE(SendMessage(tip, TTM_ENUMTOOLS, 1, reinterpret_cast<LPARAM>(&second)));
  EXPECT_EQ(second.rect.left, 0);
  EXPECT_EQ(second.rect.right, 10);
  EXPECT_FALSE(SendMessage(tip, TTM_ENUMTOOLS, 3, reinterpret_cast<LPARAM>(&second)));

  SendMessage(tip, TTM_DELTOOL, 0, reinterpret_cast<LPARAM>(&ti));
  EXPECT_EQ(SendMessage(tip, TTM_GETTOOLCOUNT, 0, 0), 2);
  EXPECT_EQ(TextOf(parent, 1), "Green");
  // Missing tools and null records are refused quietly.
  ti.uId = 99;
  EXPECT_FALSE(SendMessage(tip, TTM_GETTOOLINFO, 0, reinterpret_cast<LPARAM>(&ti)));
  SendMessage(tip, TTM_DELTOOL, 0, reinterpret_cast<LPARAM>(&ti));
  EXPECT_FALSE(SendMessage(tip, TTM_ADDTOOL, 0, 0));
  SendMessage(tip, TTM_RELAYEVENT, 0, 0);
  EXPECT_EQ(SendMessage(tip, TTM_GETTOOLCOUNT, 0, 0), 2);
}

TEST_F(ToolTips, RestingOnAToolShowsItsTipBelowTheCursorUntilTheAutoPop) {
  AddWindowTool(button, "Play the clip");
  Relay(button, WM_MOUSEMOVE, POINT{20, 15});
  driver.PumpUntilIdle();
  EXPECT_FALSE(IsWindowVisible(tip));  // waiting for the initial delay
  ShowTimerFires();
  ASSERT_EQ(Shown(), "Play the clip");
  EXPECT_TRUE(Contains(codes, TTN_SHOW));
  RECT wr;
  GetWindowRect(tip, &wr);
  POINT cursor = user::TestDriver::ToScreen(button, POINT{20, 15});
  EXPECT_EQ(wr.left, cursor.x);
  EXPECT_GT(wr.top, cursor.y);
  EXPECT_GT(wr.right - wr.left, 40);

  // The tip is drawn on the info colour with its text, and saved as a picture.
  int w = 0, h = 0;
  auto px = user::TestDriver::ReadPixels(tip, false, &w, &h);
  ASSERT_EQ(w, wr.right - wr.left);
  auto xrgb = [](COLORREF c) { return static_cast<uint32_t>(GetRValue(c)) << 16 | GetGValue(c) << 8 | GetBValue(c); };
  EXPECT_EQ(px[static_cast<size_t>(1 * w + 2)] & 0xFFFFFF, xrgb(GetSysColor(COLOR_INFOBK)));
  size_t inked = 0;
  for (uint32_t p : px)
    if ((p & 0xFFFFFF) == xrgb(GetSysColor(COLOR_INFOTEXT))) ++inked;
  EXPECT_GT(inked, 2u * static_cast<size_t>(w + h));  // more than the frame: the text
  auto dir = std::filesystem::temp_directory_path() / "montaro_lists_pictures";
  std::filesystem::create_directories(dir);
  EXPECT_TRUE(user::TestDriver::SavePng(tip, false, (dir / "tooltip.png").string()));

  // Moving on the same tool keeps it; the auto-pop delay hides it.
  Relay(button, WM_MOUSEMOVE, POINT{25, 15});
  EXPECT_TRUE(IsWindowVisible(tip));
  SendMessage(tip, WM_TIMER, 2, 0);
  EXPECT_FALSE(IsWindowVisible(tip));
  EXPECT_TRUE(Contains(codes, TTN_POP));
}

TEST_F(ToolTips, LeavingClickingAndDeactivatingHideTheTip) {
  AddWindowTool(button, "Play");
  const struct {
    const char* name;
    UINT message;  // 0: TTM_ACTIVATE FALSE; WM_MOUSEMOVE: leave the tool
  } cases[] = {
      {"leave", WM_MOUSEMOVE}, {"left click", WM_LBUTTONDOWN}, {"right click", WM_RBUTTONUP}, {"deactivate", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SendMessage(tip, TTM_ACTIVATE, TRUE, 0);
    Relay(parent, WM_MOUSEMOVE, POINT{300, 200});  // start off every tool
    Relay(button, WM_MOUSEMOVE, POINT{20, 15});
    ShowTimerFires();
    ASSERT_TRUE(IsWindowVisible(tip));
    if (c.message == WM_MOUSEMOVE)
      Relay(parent, WM_MOUSEMOVE, POINT{300, 200});
    else if (c.message)
      Relay(button, c.message, POINT{20, 15});
    else
      SendMessage(tip, TTM_ACTIVATE, FALSE, 0);
    EXPECT_FALSE(IsWindowVisible(tip));
    // After a click or while inactive, resting on the tool again shows nothing.
    Relay(button, WM_MOUSEMOVE, POINT{21, 15});
    ShowTimerFires();
    EXPECT_EQ(IsWindowVisible(tip) != FALSE, c.message == WM_MOUSEMOVE);
  }
}

TEST_F(ToolTips, CallbackTextIsAskedOfTheToolsWindowEachTime) {
  AddRectTool(parent, 7, RECT{200, 10, 280, 50}, LPSTR_TEXTCALLBACK);
  TOOLINFO ti{};
  ti.cbSize = sizeof ti;
  ti.hwnd = parent;
  ti.uId = 7;
  ASSERT_TRUE(SendMessage(tip, TTM_GETTOOLINFO, 0, reinterpret_cast<LPARAM>(&ti)));
  EXPECT_EQ(ti.lpszText, LPSTR_TEXTCALLBACK);

  const struct {
    const char* answer;
    bool inBuffer;
    bool shows;
  } cases[] = {{"50%", true, true}, {"Volume 75%", false, true}, {"", false, false}, {"", true, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    answer = c.answer;
    answerInBuffer = c.inBuffer;
    asked.clear();
    Relay(parent, WM_MOUSEMOVE, POINT{5, 5});
    Relay(parent, WM_MOUSEMOVE, POINT{210, 20});
    ShowTimerFires();
    EXPECT_EQ(asked, std::vector<UINT_PTR>{7});
    EXPECT_EQ(IsWindowVisible(tip) != FALSE, c.shows);
    if (c.shows) {
      EXPECT_EQ(TextOf(parent, 7), c.answer);
    }
  }
  // A fixed text given later replaces the callback.
  ti.lpszText = const_cast<LPSTR>("Fixed");
  SendMessage(tip, TTM_UPDATETIPTEXT, 0, reinterpret_cast<LPARAM>(&ti));
  asked.clear();
  EXPECT_EQ(TextOf(parent, 7), "Fixed");
  EXPECT_TRUE(asked.empty());
}

TEST_F(ToolTips, DelaysFollowTheDoubleClickTimeUntilSet) {
  auto delay = [&](int which) {
    return static_cast<int>(SendMessage(tip, TTM_GETDELAYTIME, static_cast<WPARAM>(which), 0));
  };
  int dbl = static_cast<int>(GetDoubleClickTime());
  EXPECT_EQ(delay(TTDT_INITIAL), dbl);
  EXPECT_EQ(delay(TTDT_AUTOPOP), dbl * 10);
  EXPECT_EQ(delay(TTDT_RESHOW), dbl / 5);
  SendMessage(tip, TTM_SETDELAYTIME, TTDT_AUTOMATIC, MAKELPARAM(100, 0));
  EXPECT_EQ(delay(TTDT_INITIAL), 100);
  EXPECT_EQ(delay(TTDT_AUTOPOP), 1000);
  EXPECT_EQ(delay(TTDT_RESHOW), 20);
  SendMessage(tip, TTM_SETDELAYTIME, TTDT_AUTOPOP, MAKELPARAM(3000, 0));
  EXPECT_EQ(delay(TTDT_AUTOPOP), 3000);
  EXPECT_EQ(delay(TTDT_INITIAL), 100);
  SendMessage(tip, TTM_SETDELAYTIME, TTDT_AUTOMATIC, MAKELPARAM(-1, 0));  // back to the defaults
  EXPECT_EQ(delay(TTDT_INITIAL), dbl);
  EXPECT_EQ(delay(TTDT_AUTOPOP), dbl * 10);
}

// Moving from a shown tip straight onto another tool waits only the reshow delay: with a long
// initial delay and a 1 ms reshow delay, the second tip comes by the real timer.
TEST_F(ToolTips, MovingFromAShownTipToAnotherToolUsesTheReshowDelay) {
  driver.UseManualTimers();
  AddWindowTool(button, "Play");
  AddRectTool(parent, 1, RECT{200, 10, 280, 50}, "Stop");
  SendMessage(tip, TTM_SETDELAYTIME, TTDT_INITIAL, MAKELPARAM(30000, 0));
  SendMessage(tip, TTM_SETDELAYTIME, TTDT_RESHOW, MAKELPARAM(1, 0));
  Relay(button, WM_MOUSEMOVE, POINT{20, 15});
  ShowTimerFires();
  ASSERT_EQ(Shown(), "Play");
  Relay(parent, WM_MOUSEMOVE, POINT{210, 20});
  EXPECT_FALSE(IsWindowVisible(tip));
  driver.AdvanceTimers(USER_TIMER_MINIMUM);  // the 1 ms delay, on the shortest timer period
  EXPECT_EQ(Shown(), "Stop");
  // From nowhere, the long initial delay holds: nothing shows before it has passed.
  Relay(parent, WM_MOUSEMOVE, POINT{300, 200});
  Relay(button, WM_MOUSEMOVE, POINT{20, 15});
  driver.AdvanceTimers(29999);
  EXPECT_FALSE(IsWindowVisible(tip));
  driver.AdvanceTimers(1);
  EXPECT_EQ(Shown(), "Play");
}

}  // namespace
