// The SDL screen, run on SDL's dummy video driver (no display): windows made, shown, moved,
// painted into and destroyed through SDL, with messages flowing as on the headless screen; the
// program's own cursor pictures and window icons handed to SDL.
#include <gtest/gtest.h>

#include <cstdlib>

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

TEST(SdlScreen, RunsWindowsOnTheDummyDriver) {
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  setenv("MONTARO_HEADLESS", "0", 1);  // the SDL screen even without a display
  ASSERT_STREQ(user::GetScreen().Name(), "sdl");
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

}  // namespace
