// Helpers shared by the control tests: a parent window that records the notifications its
// children send, pixel reading, and the folder the pictures of the controls are saved in.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/mfc/CWnd.h"
#include "platform/user/TestDriver.h"
#include "tests/support/UserTestSupport.h"

namespace controltest {

struct Note {
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};

// A top-level window that keeps every WM_COMMAND and private message (WM_USER and above) it
// receives, and the messages a test names in alsoRecord.
class ParentWnd : public CWnd {
 public:
  BOOL Make(RECT r, DWORD style = WS_POPUP | WS_VISIBLE) {
    return CreateEx(0, AfxRegisterWndClass(0, nullptr, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH))), "Parent",
                    style, r.left, r.top, r.right - r.left, r.bottom - r.top, nullptr, nullptr);
  }
  std::vector<Note> notes;
  std::vector<UINT> alsoRecord;
  std::vector<Note> Of(UINT message) const {
    std::vector<Note> out;
    for (const Note& n : notes)
      if (n.message == message) out.push_back(n);
    return out;
  }

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    bool named = std::find(alsoRecord.begin(), alsoRecord.end(), message) != alsoRecord.end();
    if (message == WM_COMMAND || message >= WM_USER || named) notes.push_back({message, wParam, lParam});
    if (message >= WM_USER) return 0;
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

// A fixture with a 300 x 200 parent window at (100, 100).
class ControlTest : public usertest::UserTest {
 protected:
  void SetUp() override {
    UserTest::SetUp();
    ASSERT_TRUE(parent.Make(RECT{100, 100, 400, 300}));
  }
  void TearDown() override {
    parent.DestroyWindow();
    UserTest::TearDown();
  }
  ParentWnd parent;
};

inline COLORREF PixelAt(HWND hwnd, int x, int y) {
  int w = 0, h = 0;
  std::vector<uint32_t> px = user::TestDriver::ReadPixels(hwnd, true, &w, &h);
  if (x < 0 || y < 0 || x >= w || y >= h) return 0xFFFFFFFF;
  uint32_t v = px[static_cast<size_t>(y * w + x)];
  return RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
}

inline std::string PicturePath(const std::string& name) {
  auto dir = std::filesystem::temp_directory_path() / "montaro_controls";
  std::filesystem::create_directories(dir);
  return (dir / name).string();
}

}  // namespace controltest
