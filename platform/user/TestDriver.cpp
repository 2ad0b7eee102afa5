/*
 * Turns a test's calls into injected input stamped with the driver's own clock, pumps messages
 * until the threads with windows have settled, and reads back what was painted. The input clock
 * belongs to each driver, while the timer clock is shared by the process and is given back only by
 * the driver that switched it to manual. AdvanceTimers joins the two with PumpUntilIdle, stopping
 * at each due time. ReadPixels copies directly on the window's own thread and otherwise asks that
 * thread through a system timer; SavePng and ReadScreen build on it.
 */
#include "platform/user/TestDriver.h"

#include <png.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>

#include "platform/base/Time.h"
#include "platform/gdi/DcTarget.h"
#include "platform/user/Input.h"
#include "platform/user/Internal.h"
#include "platform/user/Menu.h"
#include "platform/user/Screen.h"

namespace user {

namespace {

// Takes the queue's mutex itself, so the caller must not hold it. Painting and timers are not
// covered here; PumpUntilIdle checks them separately.
bool QueueIdle(ThreadQueue& q) {
  std::lock_guard<std::mutex> l(q.m);
  return q.posted.empty() && q.input.empty() && q.inbox.empty();
}

// Lets PumpUntilIdle ignore threads without windows, whose queues may never be emptied.
bool ThreadOwnsWindows(const ThreadQueue& q) {
  auto l = LockState();
  for (HWND h : AllWindows())
    if (Wnd* w = Find(h); w && w->queue.get() == &q) return true;
  return false;
}

// The key and shift state that types `c` on a US keyboard; 0 when no key types it.
UINT KeyFor(char c, bool* shift) {
  *shift = false;
  // The virtual key code of a letter is its capital's ASCII code, so 'a' and 'A' give the same key
  // and differ only in `shift`.
  if (c >= 'a' && c <= 'z') return static_cast<UINT>(c - 'a' + 'A');
  if (c >= 'A' && c <= 'Z') {
    *shift = true;
    return static_cast<UINT>(c);
  }
  if (c >= '0' && c <= '9') return static_cast<UINT>(c);
  static const UINT keys[] = {VK_OEM_1, VK_OEM_PLUS, VK_OEM_COMMA, VK_OEM_MINUS, VK_OEM_PERIOD, VK_OEM_2,  VK_OEM_3,
                              VK_OEM_4, VK_OEM_5,    VK_OEM_6,     VK_OEM_7,     VK_SPACE,      VK_RETURN, VK_TAB,
                              VK_BACK,  '0',         '1',          '2',          '3',           '4',       '5',
                              '6',      '7',         '8',          '9'};
  // Searches KeyText backwards, trying each key without Shift first, so a character that a key
  // types both ways is found unshifted.
  for (UINT vk : keys)
    for (bool s : {false, true})
      if (KeyText(vk, s, false, false) == std::string(1, c)) {
        *shift = s;
        return vk;
      }
  return 0;
}

}  // namespace

TestDriver::TestDriver() : now_(GetTickCount()) {}

TestDriver::~TestDriver() { UseRealTimers(); }

void TestDriver::UseManualTimers() {
  // When another driver already holds the clock, this one uses it without becoming its owner, and
  // its destructor then leaves the clock manual.
  if (TimerClockIsManual()) return;
  SetTimerClockManual(true);
  ownsTimerClock_ = true;
}

void TestDriver::UseRealTimers() {
  if (!ownsTimerClock_) return;
  SetTimerClockManual(false);
  ownsTimerClock_ = false;
}

void TestDriver::MoveTimerClock(DWORD ms) {
  UseManualTimers();
  AdvanceTimerClockTo(TimerNow() + std::chrono::milliseconds(ms));
  now_ += ms;
}

bool TestDriver::TimersAreManual() { return TimerClockIsManual(); }

void TestDriver::AdvanceTimers(DWORD ms) {
  UseManualTimers();
  const Clock::time_point target = TimerNow() + std::chrono::milliseconds(ms);
  for (;;) {
    // Goes to the next due time or the target, whichever is earlier. With a timer of period 30,
    // advancing by 100 stops at 30, 60, 90 and 100, and the pump at each stop lets the timer run
    // before the clock moves on.
    const Clock::time_point next = std::min(target, NextTimerDue());
    AdvanceTimerClockTo(next);
    PumpUntilIdle();
    if (next >= target) break;
  }
  // The input clock moves only after the loop, so input this driver sends from a handler during
  // the pumping still carries the earlier time.
  now_ += ms;
}

POINT TestDriver::ToScreen(HWND hwnd, POINT p) {
  if (hwnd) ClientToScreen(hwnd, &p);
  return p;
}

void TestDriver::MouseMove(HWND hwnd, POINT p) { InjectMouseMove(ToScreen(hwnd, p), now_); }

void TestDriver::MouseDown(HWND hwnd, POINT p, UINT button) {
  InjectMouseButton(button, true, ToScreen(hwnd, p), now_);
}

void TestDriver::MouseUp(HWND hwnd, POINT p, UINT button) { InjectMouseButton(button, false, ToScreen(hwnd, p), now_); }

void TestDriver::Click(HWND hwnd, POINT p, UINT button) {
  MouseMove(hwnd, p);
  MouseDown(hwnd, p, button);
  MouseUp(hwnd, p, button);
}

void TestDriver::DoubleClick(HWND hwnd, POINT p, UINT button) {
  Click(hwnd, p, button);
  // Puts the second press 50 ms after the first on the input clock, well inside the usual
  // double-click limit of 500 ms, however long the test really takes. The clock stays 50 ms ahead
  // afterwards.
  AdvanceTime(50);
  MouseDown(hwnd, p, button);
  MouseUp(hwnd, p, button);
}

void TestDriver::Wheel(HWND hwnd, POINT p, int delta) { InjectMouseWheel(delta, ToScreen(hwnd, p), now_); }

void TestDriver::KeyDown(UINT vk) {
  bool shift = GetAsyncKeyState(VK_SHIFT) < 0, ctrl = GetAsyncKeyState(VK_CONTROL) < 0;
  bool caps = (GetKeyState(VK_CAPITAL) & 1) != 0;
  bool alt = GetAsyncKeyState(VK_MENU) < 0;
  // Alt without Ctrl sends the key with no text, so it does not type a character; with Ctrl held
  // as well, KeyText decides.
  InjectKey(vk, true, (alt && !ctrl) ? std::string() : KeyText(vk, shift, caps, ctrl), now_);
}

void TestDriver::KeyUp(UINT vk) { InjectKey(vk, false, std::string(), now_); }

void TestDriver::Press(UINT vk) {
  KeyDown(vk);
  KeyUp(vk);
}

void TestDriver::Type(const std::string& text) {
  for (char c : text) {
    bool shift;
    UINT vk = KeyFor(c, &shift);
    if (!vk) {
      InjectText(std::string(1, c), now_);
      continue;
    }
    // Shift is brought to the state the character needs and then put back. If the test holds
    // Shift, typing "a" releases it, presses the key and presses Shift again.
    bool hadShift = GetAsyncKeyState(VK_SHIFT) < 0;
    if (shift && !hadShift) KeyDown(VK_SHIFT);
    if (!shift && hadShift) KeyUp(VK_SHIFT);
    // The character is passed as it is and not worked out from the key state as in KeyDown, so
    // Caps Lock does not change the typed text.
    InjectKey(vk, true, std::string(1, c), now_);
    InjectKey(vk, false, std::string(), now_);
    if (shift && !hadShift) KeyUp(VK_SHIFT);
    if (!shift && hadShift) KeyDown(VK_SHIFT);
  }
}

bool TestDriver::PumpUntilIdle(int limitMs) {
  // The limit runs on the steady clock, because a manual timer clock stands still and would never
  // reach it.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
  auto me = CurrentQueue();
  for (;;) {
    PumpReady();
    bool idle = QueueIdle(*me) && !FindPaintWindow(*me, nullptr);
    if (idle) {
      for (auto& q : AllQueues()) {
        if (q == me || !ThreadOwnsWindows(*q)) continue;
        bool paint;
        {
          // The lock ends with this block because QueueIdle locks the same mutex again; holding it
          // across that call would deadlock.
          std::lock_guard<std::mutex> l(q->m);
          paint = q->paintHint;
        }
        // A due timer counts as unfinished work only on the manual clock. In real time a periodic
        // timer could keep the wait from ending.
        if (!QueueIdle(*q) || paint || (TimerClockIsManual() && TimerDue(*q))) {
          idle = false;
          break;
        }
      }
    }
    if (idle) return true;
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

namespace {

// Cuts the pixels out of the backing store; on the thread that paints it, or when it does not pump.
std::vector<uint32_t> CopyPixels(HWND hwnd, bool clientOnly, int* width, int* height);

}  // namespace

std::vector<uint32_t> TestDriver::ReadPixels(HWND hwnd, bool clientOnly, int* width, int* height) {
  if (width) *width = 0;
  if (height) *height = 0;
  // Taken under the window lock but used after it is released; the shared pointer keeps the queue
  // alive even if the window goes away meanwhile.
  std::shared_ptr<ThreadQueue> owner;
  {
    auto l = LockState();
    Wnd* w = Find(hwnd);
    Wnd* top = w ? TopLevelOf(w) : nullptr;
    if (top) owner = top->queue;
  }
  if (!owner || owner == CurrentQueue()) return CopyPixels(hwnd, clientOnly, width, height);
  // The owner thread paints into the backing store without the window lock, so another thread
  // (a test's helper that drives a modal loop) has the owner copy the pixels between two of its
  // messages. An owner that does not pump within the limit is not painting: the copy is made here.
  struct Copy {
    std::mutex m;
    std::condition_variable cv;
    bool done = false;
    std::vector<uint32_t> pixels;
    int width = 0, height = 0;
  };
  // Shared by the waiting thread and the callback, so a callback that runs after the wait was
  // given up still writes to live memory.
  auto copy = std::make_shared<Copy>();
  // A new id for each request keeps two threads reading at the same time from replacing each
  // other's timer.
  static std::atomic<UINT_PTR> nextId{0x7E570000};
  const UINT_PTR id = nextId++;
  // Due at the current timer time, so it needs no movement of the clock and also works while the
  // clock is manual.
  SetSystemTimer(*owner, id, TimerNow(), [copy, hwnd, clientOnly] {
    int w = 0, h = 0;
    std::vector<uint32_t> pixels = CopyPixels(hwnd, clientOnly, &w, &h);
    std::lock_guard<std::mutex> l(copy->m);
    copy->pixels = std::move(pixels);
    copy->width = w;
    copy->height = h;
    copy->done = true;
    copy->cv.notify_all();
  });
  std::unique_lock<std::mutex> l(copy->m);
  if (!copy->cv.wait_for(l, std::chrono::seconds(5), [&] { return copy->done; })) {
    // The mutex is released around KillSystemTimer so that a callback already running can store
    // its result; `done` is therefore tested again before falling back to a direct copy.
    l.unlock();
    KillSystemTimer(*owner, id);
    l.lock();
    if (!copy->done) {
      l.unlock();
      return CopyPixels(hwnd, clientOnly, width, height);
    }
  }
  if (width) *width = copy->width;
  if (height) *height = copy->height;
  return std::move(copy->pixels);
}

namespace {

std::vector<uint32_t> CopyPixels(HWND hwnd, bool clientOnly, int* width, int* height) {
  std::vector<uint32_t> out;
  auto l = LockState();
  Wnd* w = Find(hwnd);
  if (!w) return out;
  Wnd* top = TopLevelOf(w);
  if (!top || !top->surface) return out;
  RECT topRect = WindowRectOnScreen(top);
  RECT area = clientOnly ? ClientRectOnScreen(w) : WindowRectOnScreen(w);
  // From screen coordinates to the top-level window's surface: with the top-level at (100, 50), a
  // child at (110, 80) starts at (10, 30) in the surface.
  area = RectOffset(area, -topRect.left, -topRect.top);
  int aw = area.right - area.left, ah = area.bottom - area.top;
  if (aw <= 0 || ah <= 0) return out;
  const Surface& s = *top->surface;
  std::lock_guard<std::recursive_mutex> pixels(gdi::SharedPixelsMutex());  // other threads may draw
  // Pixels that lie outside the surface keep this 0, so the result always has the full size of the
  // area asked for.
  out.assign(static_cast<size_t>(aw) * static_cast<size_t>(ah), 0);
  for (int y = 0; y < ah; ++y) {
    int sy = area.top + y;
    if (sy < 0 || sy >= s.height) continue;
    for (int x = 0; x < aw; ++x) {
      int sx = area.left + x;
      if (sx < 0 || sx >= s.width) continue;
      out[static_cast<size_t>(y) * aw + x] = s.Data()[static_cast<size_t>(sy) * s.width + sx];
    }
  }
  if (width) *width = aw;
  if (height) *height = ah;
  return out;
}

}  // namespace

bool TestDriver::SavePng(HWND hwnd, bool clientOnly, const std::string& path) {
  int w = 0, h = 0;
  std::vector<uint32_t> px = ReadPixels(hwnd, clientOnly, &w, &h);
  if (px.empty()) return false;
  std::vector<png_byte> rgb(static_cast<size_t>(w) * h * 3);
  for (size_t i = 0; i < px.size(); ++i) {
    // Takes red, green and blue out of xRGB and drops the top byte: 0x00123456 becomes the bytes
    // 0x12, 0x34, 0x56.
    rgb[i * 3 + 0] = static_cast<png_byte>(px[i] >> 16);
    rgb[i * 3 + 1] = static_cast<png_byte>(px[i] >> 8);
    rgb[i * 3 + 2] = static_cast<png_byte>(px[i]);
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(w);
  image.height = static_cast<png_uint_32>(h);
  image.format = PNG_FORMAT_RGB;
  // Written under another name first, so a failed write leaves an earlier picture at `path`
  // untouched.
  std::string temp = path + ".tmp";
  if (!png_image_write_to_file(&image, temp.c_str(), 0, rgb.data(), w * 3, nullptr)) {
    png_image_free(&image);
    std::remove(temp.c_str());
    return false;
  }
  if (std::rename(temp.c_str(), path.c_str()) != 0) {
    std::remove(temp.c_str());
    return false;
  }
  return true;
}

std::vector<uint32_t> TestDriver::ReadScreen(int* width, int* height) {
  if (width) *width = 0;
  if (height) *height = 0;
  const std::vector<HWND> stacking = HeadlessStacking();  // top first
  if (stacking.empty()) return {};
  const SIZE size = GetScreen().Size();
  const int sw = size.cx, sh = size.cy;
  const COLORREF desktop = GetSysColor(COLOR_BACKGROUND);
  // A COLORREF keeps red in its lowest byte and the pixels keep blue there, so the desktop colour
  // is put together again channel by channel.
  std::vector<uint32_t> screen(static_cast<size_t>(sw) * static_cast<size_t>(sh),
                               (static_cast<uint32_t>(GetRValue(desktop)) << 16) |
                                   (static_cast<uint32_t>(GetGValue(desktop)) << 8) | GetBValue(desktop));
  const RECT all{0, 0, sw, sh};
  // Drawn from the bottom of the stack to the top, so that higher windows cover lower ones.
  for (auto it = stacking.rbegin(); it != stacking.rend(); ++it) {
    WindowOnScreen at;
    {
      // The window lock is held only while the place is read. ReadPixels may wait for the owner
      // thread, and that thread's copy needs this lock.
      auto l = LockState();
      Wnd* w = Find(*it);
      if (!w || w->destroying || !IsTopLevel(w)) continue;
      if (!(w->style & WS_VISIBLE) || (w->style & WS_MINIMIZE)) continue;
      at = PlaceOnScreen(w);
    }
    int ww = 0, wh = 0;
    const std::vector<uint32_t> pixels = ReadPixels(*it, false, &ww, &wh);
    if (!pixels.empty()) DrawWindowOnScreen(at, pixels.data(), ww, wh, screen.data(), sw, sh, all);
  }
  // Clears the unused top byte, so a test can compare pixels directly with 0xRRGGBB values.
  for (uint32_t& p : screen) p &= 0xFFFFFF;
  if (width) *width = sw;
  if (height) *height = sh;
  return screen;
}

unsigned long TestDriver::DisplayWindowOf(HWND hwnd) { return GetScreen().DisplayWindowOf(hwnd); }

std::vector<TestDriver::MenuItemPlace> TestDriver::MenuItems(HWND menuWindow) {
  std::vector<MenuItemPlace> places;
  // An entry that opens a submenu reports id 0 whatever its own id is; the `submenu` flag tells it
  // from a separator.
  for (const auto& [entry, rect] : MenuWindowItems(menuWindow))
    places.push_back(MenuItemPlace{entry.sub ? 0 : entry.id, entry.sub != nullptr, rect});
  return places;
}

}  // namespace user
