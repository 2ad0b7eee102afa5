/*
 * Operates modal windows from a second thread while the thread that opened them is blocked. The
 * constructor starts that thread, which finds a visible window, lets a dialog take the focus and
 * runs the caller's actions; the destructor joins it. Create the object before the blocking call.
 */
#include "ModalDriver.h"

#include <chrono>
#include <string>

namespace usertest {

namespace {

bool Visible(HWND h) { return h && IsWindow(h) && IsWindowVisible(h); }

}  // namespace

HWND ModalDriver::WaitFor(const char* className, const char* title) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (std::chrono::steady_clock::now() < deadline) {
    // Goes on past hidden matches, so one can't mask a visible window behind it.
    for (HWND h = FindWindowEx(nullptr, nullptr, className, title); h; h = FindWindowEx(nullptr, h, className, title))
      if (Visible(h)) return h;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return nullptr;
}

// Hidden counts as gone, and so does null.
bool ModalDriver::WaitGone(HWND hwnd) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (std::chrono::steady_clock::now() < deadline) {
    if (!Visible(hwnd)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

// Only the pointers are captured, so both strings must outlive the thread. The actions run even
// after a timeout, with null if no window came.
ModalDriver::ModalDriver(const char* className, const char* title, std::function<void(HWND)> actions)
    : thread_([className, title, actions = std::move(actions)] {
        HWND h = WaitFor(className, title);
        // A dialog takes input once its focus is inside it.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (h && GetWindowLong(h, GWL_STYLE) && std::chrono::steady_clock::now() < deadline) {
          char cls[16] = {};
          GetClassName(h, cls, sizeof cls);
          HWND f = GetFocus();
          if (std::string(cls) != "#32770" || (f && (f == h || IsChild(h, f)))) break;
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        actions(h);
      }) {}

ModalDriver::~ModalDriver() {
  if (thread_.joinable()) thread_.join();
}

void Press(UINT vk) {
  user::TestDriver d;
  d.Press(vk);
}

// The modifier is released last, so it covers the whole key press.
void PressWith(UINT modifier, UINT vk) {
  user::TestDriver d;
  d.KeyDown(modifier);
  d.Press(vk);
  d.KeyUp(modifier);
}

void ClickAt(HWND hwnd, POINT client) {
  user::TestDriver d;
  d.Click(hwnd, client);
}

}  // namespace usertest
