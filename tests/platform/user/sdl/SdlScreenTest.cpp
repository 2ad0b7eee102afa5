// The SDL screen, run on SDL's dummy video driver (no display): windows made, shown, moved,
// painted into and destroyed through SDL, with messages flowing as on the headless screen; the
// program's own cursor pictures and window icons handed to SDL.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_syswm.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/gdi/WinGdi.h"
#include "platform/user/IconFile.h"
#include "platform/user/Screen.h"
#include "platform/user/TestDriver.h"
#include "platform/user/WinUser.h"
#include "platform/user/WindowState.h"

namespace {

int g_sizes = 0;
LRESULT CALLBACK Proc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_SIZE) ++g_sizes;
  return DefWindowProc(h, m, w, l);
}

struct MouseSeen {
  UINT message;
  POINT at;  // in the window's client area
};
std::vector<MouseSeen> g_mouse;
LRESULT CALLBACK MouseProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_MOUSEMOVE || m == WM_LBUTTONDOWN || m == WM_LBUTTONUP)
    g_mouse.push_back({m, POINT{GET_X_LPARAM(l), GET_Y_LPARAM(l)}});
  return DefWindowProc(h, m, w, l);
}

// Each case runs on the SDL screen, on SDL's dummy driver (the SDL screen even without a display).
class SdlScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("MONTARO_HEADLESS", "0", 1);
    ASSERT_STREQ(user::GetScreen().Name(), "sdl");
  }
};

TEST_F(SdlScreen, RunsWindowsOnTheDummyDriver) {
  EXPECT_GT(GetSystemMetrics(SM_CXSCREEN), 0);
  WNDCLASS wc{};
  wc.lpfnWndProc = Proc;
  wc.lpszClassName = "SdlTest";
  ASSERT_TRUE(RegisterClass(&wc));
  HWND h = CreateWindowEx(WS_EX_TOOLWINDOW, "SdlTest", "Title", WS_POPUP | WS_VISIBLE, 10, 20, 64, 48, nullptr, nullptr,
                          nullptr, nullptr);
  ASSERT_TRUE(h);
  {
    auto l = user::LockState();
    user::Wnd* w = user::Find(h);
    ASSERT_TRUE(w && w->surface);
    for (auto& p : *w->surface->buffer) p = 0x00336699;
  }
  user::GetScreen().Present(h);
  user::TestDriver driver;
  EXPECT_TRUE(driver.PumpUntilIdle());
  MoveWindow(h, 30, 40, 80, 60, TRUE);
  SetWindowText(h, "Other");
  SetWindowLong(h, GWL_EXSTYLE, GetWindowLong(h, GWL_EXSTYLE) | WS_EX_LAYERED);
  SetLayeredWindowAttributes(h, 0, 128, LWA_ALPHA);
  SetWindowPos(h, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  SetCursor(LoadCursor(nullptr, IDC_HAND));
  // A cursor picture of the program's own with two steps, stepped while events are pumped, and
  // the window's icon.
  user::IconPicture picture;
  picture.cursor = true;
  picture.defaultRate = 1;
  for (uint32_t color : {0xFFFF0000u, 0xFF0000FFu}) {
    user::IconFrame f;
    f.width = f.height = 8;
    f.hotspot = POINT{1, 1};
    f.argb.assign(64, color);
    f.mask.assign(64, 0);
    f.hasAlpha = true;
    picture.frames.push_back(f);
  }
  HCURSOR own = user::AddIconPicture(picture);
  ASSERT_TRUE(own);
  SetCursor(own);
  SendMessage(h, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(own));
  EXPECT_TRUE(driver.PumpUntilIdle());
  EXPECT_EQ(GetCursor(), own);
  SetCursor(LoadCursor(nullptr, IDC_ARROW));
  DestroyCursor(own);
  ShowWindow(h, SW_MINIMIZE);
  ShowWindow(h, SW_RESTORE);
  EXPECT_TRUE(driver.PumpUntilIdle());
  RECT r;
  GetWindowRect(h, &r);
  EXPECT_EQ(r.left, 30);
  EXPECT_EQ(r.right, 110);
  EXPECT_GE(g_sizes, 2);
  EXPECT_TRUE(DestroyWindow(h));
  EXPECT_TRUE(driver.PumpUntilIdle());
}

// A press, a drag and a release reach the window at the points of SDL's events, whatever SDL's
// global pointer state says (pointer moves made by another program can leave it behind).
TEST_F(SdlScreen, MouseEventsReachTheWindowAtTheirOwnPoints) {
  WNDCLASS wc{};
  wc.lpfnWndProc = MouseProc;
  wc.lpszClassName = "SdlMouseTest";
  ASSERT_TRUE(RegisterClass(&wc));
  HWND h = CreateWindowEx(0, "SdlMouseTest", "Mouse", WS_POPUP | WS_VISIBLE, 40, 30, 200, 100, nullptr, nullptr,
                          nullptr, nullptr);
  ASSERT_TRUE(h);
  user::TestDriver driver;
  EXPECT_TRUE(driver.PumpUntilIdle());
  // The window SDL made for it: the one whose events name it.
  SDL_Window* win = nullptr;
  for (Uint32 id = 1; id < 64 && !win; ++id)
    if (SDL_Window* w = SDL_GetWindowFromID(id); w && SDL_GetWindowFlags(w) & SDL_WINDOW_SHOWN) win = w;
  ASSERT_NE(win, nullptr);
  const Uint32 id = SDL_GetWindowID(win);
  g_mouse.clear();
  SDL_Event e{};
  e.type = SDL_MOUSEBUTTONDOWN;
  e.button = SDL_MouseButtonEvent{SDL_MOUSEBUTTONDOWN, 0, id, 0, SDL_BUTTON_LEFT, SDL_PRESSED, 1, 0, 20, 10};
  ASSERT_EQ(SDL_PushEvent(&e), 1);
  e = SDL_Event{};
  e.motion = SDL_MouseMotionEvent{SDL_MOUSEMOTION, 0, id, 0, SDL_BUTTON_LMASK, 150, 60, 130, 50};
  ASSERT_EQ(SDL_PushEvent(&e), 1);
  e = SDL_Event{};
  e.button = SDL_MouseButtonEvent{SDL_MOUSEBUTTONUP, 0, id, 0, SDL_BUTTON_LEFT, SDL_RELEASED, 1, 0, 150, 60};
  ASSERT_EQ(SDL_PushEvent(&e), 1);
  EXPECT_TRUE(driver.PumpUntilIdle());
  std::vector<MouseSeen> seen;
  for (const MouseSeen& m : g_mouse)
    if (m.message != WM_MOUSEMOVE || seen.empty() || seen.back().message != WM_MOUSEMOVE) seen.push_back(m);
  ASSERT_GE(seen.size(), 3u);
  auto find = [&](UINT message) {
    for (const MouseSeen& m : seen)
      if (m.message == message) return m.at;
    return POINT{-1, -1};
  };
  EXPECT_EQ(find(WM_LBUTTONDOWN).x, 20);
  EXPECT_EQ(find(WM_LBUTTONDOWN).y, 10);
  EXPECT_EQ(find(WM_LBUTTONUP).x, 150);
  EXPECT_EQ(find(WM_LBUTTONUP).y, 60);
  bool dragged = false;
  for (const MouseSeen& m : g_mouse) dragged |= m.message == WM_MOUSEMOVE && m.at.x == 150 && m.at.y == 60;
  EXPECT_TRUE(dragged);
  EXPECT_TRUE(DestroyWindow(h));
  EXPECT_TRUE(driver.PumpUntilIdle());
}

// A DC kept out for a long time (a player's) draws into the window's store from its own thread;
// what it drew reaches the display while the DC is still out, not only at its release.
TEST_F(SdlScreen, WhatAKeptDcDrawsReachesTheDisplayBeforeItsRelease) {
  WNDCLASS wc{};
  wc.lpfnWndProc = DefWindowProc;
  wc.lpszClassName = "SdlKeptDcTest";
  ASSERT_TRUE(RegisterClass(&wc));
  HWND h = CreateWindowEx(0, "SdlKeptDcTest", "Kept", WS_POPUP | WS_VISIBLE, 60, 50, 120, 80, nullptr, nullptr, nullptr,
                          nullptr);
  ASSERT_TRUE(h);
  user::TestDriver driver;
  EXPECT_TRUE(driver.PumpUntilIdle());
  SDL_Window* win = nullptr;
  for (Uint32 id = 1; id < 64 && !win; ++id)
    if (SDL_Window* w = SDL_GetWindowFromID(id); w && std::string(SDL_GetWindowTitle(w)) == "Kept") win = w;
  ASSERT_NE(win, nullptr);
  auto shownAtCentre = [&] {
    SDL_Surface* s = SDL_GetWindowSurface(win);
    if (!s) return Uint32{0};
    const Uint8* row = static_cast<const Uint8*>(s->pixels) + static_cast<size_t>(s->h / 2) * s->pitch;
    Uint32 pixel = 0;
    std::memcpy(&pixel, row + static_cast<size_t>(s->w / 2) * s->format->BytesPerPixel, sizeof pixel);
    Uint8 r = 0, g = 0, b = 0;
    SDL_GetRGB(pixel, s->format, &r, &g, &b);
    return Uint32{r} << 16 | Uint32{g} << 8 | b;
  };
  HDC dc = GetDC(h);
  ASSERT_TRUE(dc);
  // Drawn on another thread, as a player draws, while the window's own thread pumps its messages.
  for (COLORREF colour : {RGB(200, 30, 40), RGB(20, 180, 60)}) {
    std::thread([&] {
      HBRUSH brush = CreateSolidBrush(colour);
      RECT all{0, 0, 120, 80};
      FillRect(dc, &all, brush);
      DeleteObject(brush);
    }).join();
    EXPECT_TRUE(driver.PumpUntilIdle());
    EXPECT_EQ(shownAtCentre(), Uint32{GetRValue(colour)} << 16 | Uint32{GetGValue(colour)} << 8 | GetBValue(colour));
  }
  ReleaseDC(h, dc);
  EXPECT_TRUE(DestroyWindow(h));
  EXPECT_TRUE(driver.PumpUntilIdle());
}

std::vector<UINT> g_clicks;
LRESULT CALLBACK ClickProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_LBUTTONDOWN || m == WM_LBUTTONDBLCLK) g_clicks.push_back(m);
  return DefWindowProc(h, m, w, l);
}

// A window of the class `cls` (ClickProc's) titled `title` on the screen at 80,60, 100 x 60, and
// the id of SDL's window for it; an empty one when it could not be made.
struct ClickWindow {
  HWND hwnd = nullptr;
  Uint32 id = 0;
};
ClickWindow MakeClickWindow(const char* cls, const char* title, UINT classStyle, user::TestDriver& driver) {
  ClickWindow made;
  WNDCLASS wc{};
  wc.style = classStyle;
  wc.lpfnWndProc = ClickProc;
  wc.lpszClassName = cls;
  if (!RegisterClass(&wc)) return made;
  made.hwnd = CreateWindowEx(0, cls, title, WS_POPUP | WS_VISIBLE, 80, 60, 100, 60, nullptr, nullptr, nullptr, nullptr);
  if (!made.hwnd) return made;
  EXPECT_TRUE(driver.PumpUntilIdle());
  for (Uint32 i = 1; i < 64 && !made.id; ++i)
    if (SDL_Window* w = SDL_GetWindowFromID(i); w && std::string(SDL_GetWindowTitle(w)) == title) made.id = i;
  return made;
}

// A press as the X server hands it on: its raw event, stamped with the server's time, then SDL's
// (none where SDL drops it), and between them an event SDL makes first when there is one.
void PushPress(Uint32 window, bool down, unsigned long serverTime, SDL_SysWMmsg* raw, bool sdlToo = true,
               const SDL_Event* first = nullptr) {
  *raw = SDL_SysWMmsg{};
  raw->subsystem = SDL_SYSWM_X11;
  raw->msg.x11.event.type = down ? ButtonPress : ButtonRelease;
  raw->msg.x11.event.xbutton.time = serverTime;
  raw->msg.x11.event.xbutton.button = Button1;
  // Where on the screen: the window stands at 80,60.
  raw->msg.x11.event.xbutton.x_root = 80 + 30;
  raw->msg.x11.event.xbutton.y_root = 60 + 20;
  SDL_Event e{};
  e.syswm = SDL_SysWMEvent{SDL_SYSWMEVENT, 0, raw};
  ASSERT_EQ(SDL_PushEvent(&e), 1);
  if (first) {
    e = *first;
    ASSERT_EQ(SDL_PushEvent(&e), 1);
  }
  if (!sdlToo) return;
  e = SDL_Event{};
  const Uint32 type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  e.button =
      SDL_MouseButtonEvent{type, 0, window, 0, SDL_BUTTON_LEFT, Uint8(down ? SDL_PRESSED : SDL_RELEASED), 1, 0, 30, 20};
  ASSERT_EQ(SDL_PushEvent(&e), 1);
}

// Two presses are a double click by the interval the user gave them (the server's stamps), not by
// when the program got round to reading them: a program held up between them still sees a double
// click.
TEST_F(SdlScreen, ADoubleClickReadLateStaysADoubleClick) {
  user::TestDriver driver;
  const ClickWindow window = MakeClickWindow("SdlClickTest", "Clicks", CS_DBLCLKS, driver);
  ASSERT_TRUE(window.hwnd);
  ASSERT_NE(window.id, 0u);
  const HWND h = window.hwnd;
  const Uint32 id = window.id;
  g_clicks.clear();
  SDL_SysWMmsg raw[4];
  const unsigned long start = 100000;
  PushPress(id, true, start, &raw[0]);
  PushPress(id, false, start + 40, &raw[1]);
  EXPECT_TRUE(driver.PumpUntilIdle());
  // The program is held up for longer than a double click may take before it reads the second.
  std::this_thread::sleep_for(std::chrono::milliseconds(GetDoubleClickTime() + 200));
  PushPress(id, true, start + 120, &raw[2]);
  PushPress(id, false, start + 160, &raw[3]);
  EXPECT_TRUE(driver.PumpUntilIdle());
  EXPECT_EQ(g_clicks, (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONDBLCLK}));
  EXPECT_TRUE(DestroyWindow(h));
  EXPECT_TRUE(driver.PumpUntilIdle());
}

// SDL drops a press and a release of the display's that change none of its state (it still thinks
// the button held): the window has them from the raw events all the same, and a press that SDL
// makes of its own afterwards (no raw event before it) is not taken for the dropped one's.
TEST_F(SdlScreen, APressOfSdlsOwnAfterOneItDroppedStillReachesTheWindow) {
  user::TestDriver driver;
  const ClickWindow window = MakeClickWindow("SdlDroppedTest", "Dropped", 0, driver);
  ASSERT_TRUE(window.hwnd);
  ASSERT_NE(window.id, 0u);
  const HWND h = window.hwnd;
  const Uint32 id = window.id;
  g_clicks.clear();
  SDL_SysWMmsg raw[2];
  PushPress(id, true, 200000, &raw[0], false);
  PushPress(id, false, 200040, &raw[1], false);
  // The user moves on: the display's motion, then SDL's.
  SDL_SysWMmsg moved{};
  moved.subsystem = SDL_SYSWM_X11;
  moved.msg.x11.event.type = MotionNotify;
  moved.msg.x11.event.xmotion.time = 200080;
  SDL_Event e{};
  e.syswm = SDL_SysWMEvent{SDL_SYSWMEVENT, 0, &moved};
  ASSERT_EQ(SDL_PushEvent(&e), 1);
  e = SDL_Event{};
  e.motion = SDL_MouseMotionEvent{SDL_MOUSEMOTION, 0, id, 0, 0, 32, 22, 2, 2};
  ASSERT_EQ(SDL_PushEvent(&e), 1);
  e = SDL_Event{};
  e.button = SDL_MouseButtonEvent{SDL_MOUSEBUTTONDOWN, 0, id, 0, SDL_BUTTON_LEFT, SDL_PRESSED, 1, 0, 32, 22};
  ASSERT_EQ(SDL_PushEvent(&e), 1);
  EXPECT_TRUE(driver.PumpUntilIdle());
  EXPECT_EQ(g_clicks.size(), 2u) << "the press SDL made of its own was taken for the one it dropped";
  EXPECT_TRUE(DestroyWindow(h));
  EXPECT_TRUE(driver.PumpUntilIdle());
}

// SDL tells of the pointer entering the window before its own event of a press when its pointer
// was elsewhere as the press came: the press, which the window has from the display's raw event,
// reaches it once, not a second time with SDL's event (one click given as two presses).
TEST_F(SdlScreen, APressThatSdlTellsAfterThePointerEnteredIsGivenOnce) {
  user::TestDriver driver;
  const ClickWindow window = MakeClickWindow("SdlEnteredTest", "Entered", 0, driver);
  ASSERT_TRUE(window.hwnd);
  ASSERT_NE(window.id, 0u);
  g_clicks.clear();
  SDL_Event entered{};
  entered.window = SDL_WindowEvent{SDL_WINDOWEVENT, 0, window.id, SDL_WINDOWEVENT_ENTER, 0, 0, 0, 0, 0};
  SDL_SysWMmsg raw[2];
  PushPress(window.id, true, 300000, &raw[0], true, &entered);
  PushPress(window.id, false, 300040, &raw[1]);
  EXPECT_TRUE(driver.PumpUntilIdle());
  EXPECT_EQ(g_clicks, std::vector<UINT>{WM_LBUTTONDOWN}) << "one click given as " << g_clicks.size() << " presses";
  EXPECT_TRUE(DestroyWindow(window.hwnd));
  EXPECT_TRUE(driver.PumpUntilIdle());
}

}  // namespace
