// The headless screen.
//
// Implements: a fixed 1920 x 1080 screen; top-level windows are the pixel stores the window layer
// keeps for them, and nothing more is needed to read them (the test driver does). Cursor shape
// and picture, cursor position and window icons are remembered only by the window layer itself.
// It also keeps the stacking a display without a window manager would give the windows from the
// screen's calls alone (a window made, shown or raised goes on top), so that tests can see what
// such a display shows above what.
// Lacks: any display and any input of its own; input comes from the test driver.
#include <algorithm>
#include <mutex>
#include <vector>

#include "platform/user/Screen.h"

namespace user {

namespace {

class HeadlessScreen : public Screen {
 public:
  const char* Name() const override { return "headless"; }
  SIZE Size() const override { return SIZE{1920, 1080}; }
  void Create(HWND hwnd, const RECT&, DWORD, DWORD) override { Raise(hwnd); }
  void Destroy(HWND hwnd) override {
    std::lock_guard<std::mutex> hold(lock_);
    stacking_.erase(std::remove(stacking_.begin(), stacking_.end(), hwnd), stacking_.end());
  }
  // A window shown is mapped on top, as SDL maps its windows on X11.
  void Show(HWND hwnd, bool show) override {
    if (show) Raise(hwnd);
  }
  void Minimize(HWND) override {}
  void Place(HWND, const RECT&) override {}
  void Raise(HWND hwnd) override {
    std::lock_guard<std::mutex> hold(lock_);
    stacking_.erase(std::remove(stacking_.begin(), stacking_.end(), hwnd), stacking_.end());
    stacking_.insert(stacking_.begin(), hwnd);
  }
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

  std::vector<HWND> Stacking() {
    std::lock_guard<std::mutex> hold(lock_);
    return stacking_;
  }

 private:
  std::mutex lock_;
  std::vector<HWND> stacking_;  // top first
};

}  // namespace

Screen* MakeHeadlessScreen() { return new HeadlessScreen(); }

std::vector<HWND> HeadlessStacking() {
  auto* headless = dynamic_cast<HeadlessScreen*>(&GetScreen());
  return headless ? headless->Stacking() : std::vector<HWND>();
}

}  // namespace user
