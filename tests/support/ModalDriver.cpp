#include "tests/support/ModalDriver.h"

#include <chrono>
#include <string>

namespace usertest {

namespace {

bool Visible(HWND h) { return h && IsWindow(h) && IsWindowVisible(h); }

}  // namespace

bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) return done();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

HWND ModalDriver::WaitFor(const char* className, const char* title) {
  HWND found = nullptr;
  WaitUntil([&] {
    for (HWND h = FindWindowEx(nullptr, nullptr, className, title); h; h = FindWindowEx(nullptr, h, className, title))
      if (Visible(h)) {
        found = h;
        return true;
      }
    return false;
  });
  return found;
}

bool ModalDriver::WaitGone(HWND hwnd) {
  return WaitUntil([&] { return !Visible(hwnd); });
}

ModalDriver::ModalDriver(const char* className, const char* title, std::function<void(HWND)> actions)
    : thread_([className, title, actions = std::move(actions)] {
        HWND h = WaitFor(className, title);
        // A dialog takes input once its focus is inside it. Some dialogs never put the focus on
        // a control of their own: for them this is a short grace, after which the actions run.
        WaitUntil(
            [h] {
              if (!h || !GetWindowLong(h, GWL_STYLE)) return true;
              char cls[16] = {};
              GetClassName(h, cls, sizeof cls);
              HWND f = GetFocus();
              return std::string(cls) != "#32770" || (f && (f == h || IsChild(h, f)));
            },
            std::chrono::seconds(5));
        actions(h);
      }) {}

ModalDriver::~ModalDriver() {
  if (thread_.joinable()) thread_.join();
}

void Press(UINT vk) {
  user::TestDriver d;
  d.Press(vk);
}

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
