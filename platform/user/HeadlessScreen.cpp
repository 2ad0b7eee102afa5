// The headless screen.
//
// Implements: a fixed 1920 x 1080 screen; top-level windows are the pixel stores the window layer
// keeps for them, and nothing more is needed to read them (the test driver does). Cursor shape
// and picture, cursor position and window icons are remembered only by the window layer itself.
// It also keeps the stacking a display without a window manager shows once the screen has brought
// it into line with the layer (the shown windows in the layer's z-order), so that tests can see
// what shows above what.
// Lacks: any display and any input of its own (input comes from the test driver), and a clipboard
// shared with other programs (the clipboard stays within the process).
#include <mutex>
#include <vector>

#include "platform/user/Screen.h"

namespace user {

namespace {

class HeadlessScreen : public Screen {
 public:
  const char* Name() const override { return "headless"; }
  SIZE Size() const override { return SIZE{1920, 1080}; }
  // Nothing stands between the layer and this display: it is brought into line at once.
  void OutOfLine() override {
    std::vector<HWND> stacking;
    for (const ScreenWindow& w : ArrangementNow().windows)
      if (w.shown) stacking.push_back(w.hwnd);
    std::lock_guard<std::mutex> hold(lock_);
    stacking_ = std::move(stacking);
  }
  void Destroy(HWND) override { OutOfLine(); }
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
