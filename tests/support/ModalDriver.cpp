#include "tests/support/ModalDriver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

namespace usertest {

namespace {

bool Visible(HWND h) { return h && IsWindow(h) && IsWindowVisible(h); }

std::string ClassOf(HWND h) {
  char cls[64] = {};
  if (h) GetClassName(h, cls, sizeof cls);
  return cls;
}

// What the ender window is asked: to end the loop of the window in lParam.
constexpr UINT kEndLoop = WM_APP + 0x2D7;

LRESULT CALLBACK EnderProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg != kEndLoop) return DefWindowProc(hwnd, msg, wParam, lParam);
  auto* driven = reinterpret_cast<HWND>(lParam);
  // A loop that ended meanwhile is left alone.
  if (!Visible(driven)) return 0;
  // A menu's loop ends by its own call; every other modal loop ends with its window.
  if (ClassOf(driven) == "#32768")
    EndMenu();
  else
    DestroyWindow(driven);
  return 0;
}

// The window a key pressed now goes to: the focus, else the active window.
HWND KeyTarget() {
  HWND focus = GetFocus();
  return focus ? focus : GetActiveWindow();
}

// Whether a key pressed now reaches a window that takes it: one inside a top-level window that is
// shown and enabled.
bool KeyHasSomewhereToGo() {
  HWND target = KeyTarget();
  if (!target || !IsWindow(target)) return false;
  HWND top = GetAncestor(target, GA_ROOT);
  return top && IsWindowVisible(top) && IsWindowEnabled(top);
}

// Waits until a key has somewhere to go; false, with a failure naming the key, when it never has.
bool KeyCanGo(UINT vk) {
  if (WaitUntil(KeyHasSomewhereToGo)) return true;
  HWND target = KeyTarget();
  HWND top = target ? GetAncestor(target, GA_ROOT) : nullptr;
  ADD_FAILURE() << "The key " << vk << " was not pressed: it had nowhere to go within " << kPatience.count()
                << " s (the focus " << (GetFocus() ? "in" : "nowhere, the active window") << " a window of class \""
                << ClassOf(top) << "\"" << (top && !IsWindowVisible(top) ? ", hidden" : "")
                << (top && !IsWindowEnabled(top) ? ", disabled" : "") << ")";
  return false;
}

// The visible top-level windows of the class (and title, when given).
std::vector<HWND> Showing(const char* className, const char* title) {
  std::vector<HWND> shown;
  for (HWND h = FindWindowEx(nullptr, nullptr, className, title); h; h = FindWindowEx(nullptr, h, className, title))
    if (Visible(h)) shown.push_back(h);
  return shown;
}

// Waits (up to kPatience) for a visible top-level window of the class (and title) that is not one
// of `earlier`; null when none comes.
HWND WaitForAnother(const char* className, const char* title, const std::vector<HWND>& earlier) {
  HWND found = nullptr;
  WaitUntil([&] {
    for (HWND h : Showing(className, title))
      if (std::find(earlier.begin(), earlier.end(), h) == earlier.end()) {
        found = h;
        return true;
      }
    return false;
  });
  return found;
}

}  // namespace

bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) return done();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

HWND ModalDriver::WaitFor(const char* className, const char* title) { return WaitForAnother(className, title, {}); }

bool ModalDriver::WaitGone(HWND hwnd) {
  return WaitUntil([&] { return !Visible(hwnd); });
}

ModalDriver::ModalDriver(const char* className, const char* title, std::function<void(HWND)> actions)
    : className_(className ? className : ""),
      title_(title ? title : ""),
      hasTitle_(title != nullptr),
      // The window driven is one that comes up, not one that showed already (a test's own window of
      // the same class).
      showingBefore_(Showing(className, title)) {
  // The ender is a plain static control whose procedure is replaced: no window class is
  // registered for it, and it shows nowhere.
  ender_ = CreateWindowEx(0, "Static", "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
  if (ender_) SetWindowLongPtr(ender_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(EnderProc));
  thread_ = std::thread([this, actions = std::move(actions)] {
    const char* title = hasTitle_ ? title_.c_str() : nullptr;
    HWND h = WaitForAnother(className_.c_str(), title, showingBefore_);
    // A dialog takes input once its focus is inside it; where other windows of its class come up
    // beside it, the dialog driven is the one that takes the focus, as a modal dialog does. Some
    // dialogs never put the focus on a control of their own: for them this is a short grace, after
    // which the actions run with the window that came first.
    if (h && ClassOf(h) == "#32770")
      WaitUntil(
          [&] {
            if (!IsWindow(h)) return true;
            const HWND f = GetFocus();
            for (HWND w : Showing(className_.c_str(), title))
              if (f && (f == w || IsChild(w, f)) &&
                  std::find(showingBefore_.begin(), showingBefore_.end(), w) == showingBefore_.end()) {
                h = w;
                return true;
              }
            return false;
          },
          std::chrono::seconds(5));
    actions(h);
    EndWhatTheActionsLeft(h);
  });
}

void ModalDriver::EndWhatTheActionsLeft(HWND hwnd) {
  // Actions that ran to their end have given the window what closes it, which it may take a while
  // to do.
  if (!hwnd || WaitGone(hwnd)) return;
  ADD_FAILURE() << "The window of class \"" << className_ << "\"" << (hasTitle_ ? " titled \"" + title_ + "\"" : "")
                << " was still up when its driver's actions ended; the driver ends its loop";
  PostMessage(ender_, kEndLoop, 0, reinterpret_cast<LPARAM>(hwnd));
}

ModalDriver::~ModalDriver() {
  if (thread_.joinable()) thread_.join();
  // An end asked for after the loop had ended goes with the ender.
  if (ender_) DestroyWindow(ender_);
}

void Press(UINT vk) {
  if (!KeyCanGo(vk)) return;
  user::TestDriver d;
  d.Press(vk);
}

void PressWith(UINT modifier, UINT vk) {
  if (!KeyCanGo(vk)) return;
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
