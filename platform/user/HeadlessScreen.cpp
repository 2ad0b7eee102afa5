// The headless screen.
//
// Implements: a fixed 1920 x 1080 screen; top-level windows are the pixel stores the window layer
// keeps for them, and nothing more is needed to read them (the test driver does). Cursor shape
// and picture, cursor position and window icons are remembered only by the window layer itself.
// Lacks: any display and any input of its own; input comes from the test driver.
#include "platform/user/Screen.h"

namespace user {

namespace {

class HeadlessScreen : public Screen {
 public:
  const char* Name() const override { return "headless"; }
  SIZE Size() const override { return SIZE{1920, 1080}; }
  void Create(HWND, const RECT&, DWORD, DWORD) override {}
  void Destroy(HWND) override {}
  void Show(HWND, bool) override {}
  void Minimize(HWND) override {}
  void Place(HWND, const RECT&) override {}
  void Raise(HWND) override {}
  void SetTopmost(HWND, bool) override {}
  void SetOpacity(HWND, BYTE) override {}
  void SetTitle(HWND, const std::string&) override {}
  void Present(HWND) override {}
  void SetIcon(HWND, std::shared_ptr<const IconPicture>) override {}
  void SetCursorShape(int) override {}
  void SetCursorPicture(std::shared_ptr<const IconPicture>) override {}
  void WarpCursor(POINT) override {}
  void PumpEvents() override {}
  int PollIntervalMs() const override { return 0; }
};

}  // namespace

Screen* MakeHeadlessScreen() { return new HeadlessScreen(); }

}  // namespace user
