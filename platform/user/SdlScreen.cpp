// The SDL screen.
//
// Implements: each top-level window is a borderless SDL window placed at the window's screen
// rectangle (the window layer draws every frame and caption itself); its backing store is copied
// to the SDL window surface when it changes; opacity (layered windows), always-on-top (topmost),
// no taskbar entry for tool windows, minimising, window icons, the system cursors, the program's
// own cursor pictures (animated ones stepped while events are pumped) and warping the pointer.
// Mouse, wheel, key and text events, and the window manager's close, move, resize, focus,
// minimise and restore events are turned into the layer's raw input. Pointer positions come from
// the global mouse state, so that dragging a window by its caption does not feed back into itself.
// Every SDL call runs on the thread that opened the screen (the first thread that used a window);
// calls from other threads are queued and run when that thread next waits for a message.
// Lacks: losing focus to another program does not deactivate the active window (SDL reports focus
// moving between our own windows the same way); key repeat is reported as further key-down
// events; no multi-monitor layout (the primary display is the screen).
#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/base/Time.h"
#include "platform/gdi/DcTarget.h"
#include "platform/user/IconFile.h"
#include "platform/user/Input.h"
#include "platform/user/Screen.h"
#include "platform/user/WindowState.h"

namespace user {

namespace {

UINT VirtualKey(SDL_Keycode k) {
  if (k >= SDLK_a && k <= SDLK_z) return static_cast<UINT>('A' + (k - SDLK_a));
  if (k >= SDLK_0 && k <= SDLK_9) return static_cast<UINT>('0' + (k - SDLK_0));
  if (k >= SDLK_F1 && k <= SDLK_F12) return static_cast<UINT>(VK_F1 + (k - SDLK_F1));
  if (k >= SDLK_KP_1 && k <= SDLK_KP_9) return static_cast<UINT>(VK_NUMPAD1 + (k - SDLK_KP_1));
  switch (k) {
    case SDLK_KP_0: return VK_NUMPAD0;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return VK_RETURN;
    case SDLK_ESCAPE: return VK_ESCAPE;
    case SDLK_BACKSPACE: return VK_BACK;
    case SDLK_TAB: return VK_TAB;
    case SDLK_SPACE: return VK_SPACE;
    case SDLK_MINUS: return VK_OEM_MINUS;
    case SDLK_EQUALS: return VK_OEM_PLUS;
    case SDLK_LEFTBRACKET: return VK_OEM_4;
    case SDLK_RIGHTBRACKET: return VK_OEM_6;
    case SDLK_BACKSLASH: return VK_OEM_5;
    case SDLK_SEMICOLON: return VK_OEM_1;
    case SDLK_QUOTE: return VK_OEM_7;
    case SDLK_BACKQUOTE: return VK_OEM_3;
    case SDLK_COMMA: return VK_OEM_COMMA;
    case SDLK_PERIOD: return VK_OEM_PERIOD;
    case SDLK_SLASH: return VK_OEM_2;
    case SDLK_CAPSLOCK: return VK_CAPITAL;
    case SDLK_PRINTSCREEN: return VK_SNAPSHOT;
    case SDLK_SCROLLLOCK: return VK_SCROLL;
    case SDLK_PAUSE: return VK_PAUSE;
    case SDLK_INSERT: return VK_INSERT;
    case SDLK_HOME: return VK_HOME;
    case SDLK_PAGEUP: return VK_PRIOR;
    case SDLK_DELETE: return VK_DELETE;
    case SDLK_END: return VK_END;
    case SDLK_PAGEDOWN: return VK_NEXT;
    case SDLK_RIGHT: return VK_RIGHT;
    case SDLK_LEFT: return VK_LEFT;
    case SDLK_DOWN: return VK_DOWN;
    case SDLK_UP: return VK_UP;
    case SDLK_NUMLOCKCLEAR: return VK_NUMLOCK;
    case SDLK_KP_DIVIDE: return VK_DIVIDE;
    case SDLK_KP_MULTIPLY: return VK_MULTIPLY;
    case SDLK_KP_MINUS: return VK_SUBTRACT;
    case SDLK_KP_PLUS: return VK_ADD;
    case SDLK_KP_PERIOD: return VK_DECIMAL;
    case SDLK_APPLICATION: return VK_APPS;
    case SDLK_LCTRL: return VK_LCONTROL;
    case SDLK_RCTRL: return VK_RCONTROL;
    case SDLK_LSHIFT: return VK_LSHIFT;
    case SDLK_RSHIFT: return VK_RSHIFT;
    case SDLK_LALT: return VK_LMENU;
    case SDLK_RALT: return VK_RMENU;
    case SDLK_LGUI: return VK_LWIN;
    case SDLK_RGUI: return VK_RWIN;
    default: return 0;
  }
}

SDL_SystemCursor SdlCursor(int id) {
  switch (id) {
    case 32513: return SDL_SYSTEM_CURSOR_IBEAM;
    case 32514: return SDL_SYSTEM_CURSOR_WAIT;
    case 32515: return SDL_SYSTEM_CURSOR_CROSSHAIR;
    case 32642: return SDL_SYSTEM_CURSOR_SIZENWSE;
    case 32643: return SDL_SYSTEM_CURSOR_SIZENESW;
    case 32644: return SDL_SYSTEM_CURSOR_SIZEWE;
    case 32645: return SDL_SYSTEM_CURSOR_SIZENS;
    case 32640:
    case 32646: return SDL_SYSTEM_CURSOR_SIZEALL;
    case 32648: return SDL_SYSTEM_CURSOR_NO;
    case 32649: return SDL_SYSTEM_CURSOR_HAND;
    case 32650: return SDL_SYSTEM_CURSOR_WAITARROW;
    default: return SDL_SYSTEM_CURSOR_ARROW;
  }
}

class SdlScreen : public Screen {
 public:
  explicit SdlScreen(SIZE size) : size_(size), owner_(std::this_thread::get_id()) {}

  const char* Name() const override { return "sdl"; }
  SIZE Size() const override { return size_; }

  void Create(HWND hwnd, const RECT& r, DWORD, DWORD exStyle) override {
    Run([this, hwnd, r, exStyle] {
      Uint32 flags = SDL_WINDOW_HIDDEN | SDL_WINDOW_BORDERLESS;
      if (exStyle & WS_EX_TOOLWINDOW) flags |= SDL_WINDOW_SKIP_TASKBAR | SDL_WINDOW_UTILITY;
      int w = std::max<int>(1, r.right - r.left), h = std::max<int>(1, r.bottom - r.top);
      SDL_Window* win = SDL_CreateWindow("", r.left, r.top, w, h, flags);
      if (!win) return;
      windows_[hwnd] = win;
      ids_[SDL_GetWindowID(win)] = hwnd;
      SDL_SysWMinfo info;
      SDL_VERSION(&info.version);
      if (SDL_GetWindowWMInfo(win, &info) && info.subsystem == SDL_SYSWM_X11) {
        std::lock_guard<std::mutex> l(m_);
        displayIds_[hwnd] = static_cast<unsigned long>(info.info.x11.window);
      }
    });
  }

  void Destroy(HWND hwnd) override {
    Run([this, hwnd] {
      auto it = windows_.find(hwnd);
      if (it == windows_.end()) return;
      ids_.erase(SDL_GetWindowID(it->second));
      {
        std::lock_guard<std::mutex> l(m_);
        displayIds_.erase(hwnd);
      }
      SDL_DestroyWindow(it->second);
      windows_.erase(it);
    });
  }

  void Show(HWND hwnd, bool show) override {
    Run([this, hwnd, show] {
      if (SDL_Window* w = Get(hwnd)) {
        if (show) {
          SDL_ShowWindow(w);
          if (SDL_GetWindowFlags(w) & SDL_WINDOW_MINIMIZED) SDL_RestoreWindow(w);
        } else {
          SDL_HideWindow(w);
        }
      }
    });
  }

  void Minimize(HWND hwnd) override {
    Run([this, hwnd] {
      if (SDL_Window* w = Get(hwnd)) SDL_MinimizeWindow(w);
    });
  }

  void Place(HWND hwnd, const RECT& r) override {
    Run([this, hwnd, r] {
      if (SDL_Window* w = Get(hwnd)) {
        SDL_SetWindowPosition(w, r.left, r.top);
        SDL_SetWindowSize(w, std::max<int>(1, r.right - r.left), std::max<int>(1, r.bottom - r.top));
      }
    });
  }

  void Raise(HWND hwnd) override {
    Run([this, hwnd] {
      if (SDL_Window* w = Get(hwnd); w && (SDL_GetWindowFlags(w) & SDL_WINDOW_SHOWN)) SDL_RaiseWindow(w);
    });
  }

  void SetTopmost(HWND hwnd, bool topmost) override {
    Run([this, hwnd, topmost] {
      if (SDL_Window* w = Get(hwnd)) SDL_SetWindowAlwaysOnTop(w, topmost ? SDL_TRUE : SDL_FALSE);
    });
  }

  void SetOpacity(HWND hwnd, BYTE alpha) override {
    Run([this, hwnd, alpha] {
      if (SDL_Window* w = Get(hwnd)) SDL_SetWindowOpacity(w, alpha / 255.0f);
    });
  }

  void SetTitle(HWND hwnd, const std::string& title) override {
    Run([this, hwnd, title] {
      if (SDL_Window* w = Get(hwnd)) SDL_SetWindowTitle(w, title.c_str());
    });
  }

  void Present(HWND hwnd) override {
    std::lock_guard<std::mutex> l(m_);
    dirty_.push_back(hwnd);
  }

  void SetIcon(HWND hwnd, std::shared_ptr<const IconPicture> icon) override {
    Run([this, hwnd, icon] {
      SDL_Window* w = Get(hwnd);
      if (!w) return;
      SDL_Surface* surface = icon ? SurfaceOf(*icon->FrameAt(0)) : nullptr;
      SDL_SetWindowIcon(w, surface);
      if (surface) SDL_FreeSurface(surface);
    });
  }

  void SetCursorShape(int id) override {
    Run([this, id] {
      SDL_SystemCursor c = SdlCursor(id);
      SDL_Cursor*& cur = cursors_[c];
      if (!cur) cur = SDL_CreateSystemCursor(c);
      if (cur) SDL_SetCursor(cur);
      SDL_ShowCursor(id ? SDL_ENABLE : SDL_DISABLE);
      FreeOwnCursor();
    });
  }

  void SetCursorPicture(std::shared_ptr<const IconPicture> cursor) override {
    Run([this, cursor] {
      if (!cursor) return;
      std::vector<SDL_Cursor*> steps;
      for (int i = 0; i < cursor->StepCount(); ++i) {
        const IconFrame* f = cursor->FrameAt(i);
        SDL_Surface* surface = f ? SurfaceOf(*f) : nullptr;
        SDL_Cursor* c = surface ? SDL_CreateColorCursor(surface, f->hotspot.x, f->hotspot.y) : nullptr;
        if (surface) SDL_FreeSurface(surface);
        if (!c) {
          for (SDL_Cursor* made : steps) SDL_FreeCursor(made);
          return;
        }
        steps.push_back(c);
      }
      SDL_SetCursor(steps.front());
      SDL_ShowCursor(SDL_ENABLE);
      FreeOwnCursor();
      own_ = std::move(steps);
      ownPicture_ = cursor;
      ownStep_ = 0;
      nextStepAt_ = GetTickCount() + static_cast<DWORD>(cursor->StepMs(0));
    });
  }

  void WarpCursor(POINT p) override {
    Run([p] { SDL_WarpMouseGlobal(p.x, p.y); });
  }

  void PumpEvents() override {
    if (std::this_thread::get_id() != owner_) return;
    std::vector<std::function<void()>> todo;
    std::vector<HWND> dirty;
    {
      std::lock_guard<std::mutex> l(m_);
      todo.swap(pending_);
      dirty.swap(dirty_);
    }
    for (auto& f : todo) f();
    StepOwnCursor();
    SDL_Event e;
    while (SDL_PollEvent(&e)) Translate(e);
    for (HWND h : dirty) Blit(h);
  }

  int PollIntervalMs() const override { return 10; }

  unsigned long DisplayWindowOf(HWND hwnd) const override {
    std::lock_guard<std::mutex> l(m_);
    auto it = displayIds_.find(hwnd);
    return it == displayIds_.end() ? 0 : it->second;
  }

 private:
  SDL_Window* Get(HWND hwnd) {
    auto it = windows_.find(hwnd);
    return it == windows_.end() ? nullptr : it->second;
  }

  // Runs `f` now on the screen's thread, or queues it for that thread.
  void Run(std::function<void()> f) {
    if (std::this_thread::get_id() == owner_) {
      f();
      return;
    }
    std::lock_guard<std::mutex> l(m_);
    pending_.push_back(std::move(f));
  }

  // A surface of the frame's straight-alpha pixels; the caller frees it.
  static SDL_Surface* SurfaceOf(const IconFrame& f) {
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, f.width, f.height, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!surface) return nullptr;
    for (int y = 0; y < f.height; ++y)
      std::memcpy(static_cast<Uint8*>(surface->pixels) + static_cast<size_t>(y) * surface->pitch,
                  f.argb.data() + static_cast<size_t>(y) * f.width, static_cast<size_t>(f.width) * 4);
    return surface;
  }

  // Frees the program's own cursor pictures once another cursor is shown.
  void FreeOwnCursor() {
    for (SDL_Cursor* c : own_)
      if (c != SDL_GetCursor()) SDL_FreeCursor(c);
    own_.clear();
    ownPicture_.reset();
  }

  // Moves an animated cursor on to its next step when the step's time has passed.
  void StepOwnCursor() {
    if (own_.size() < 2 || !ownPicture_) return;
    const DWORD now = GetTickCount();
    if (static_cast<int32_t>(now - nextStepAt_) < 0) return;
    ownStep_ = (ownStep_ + 1) % own_.size();
    SDL_SetCursor(own_[ownStep_]);
    nextStepAt_ = now + static_cast<DWORD>(ownPicture_->StepMs(static_cast<int>(ownStep_)));
  }

  POINT GlobalMouse() {
    int x = 0, y = 0;
    SDL_GetGlobalMouseState(&x, &y);
    return POINT{x, y};
  }

  void Blit(HWND hwnd) {
    SDL_Window* win = Get(hwnd);
    if (!win) return;
    SDL_Surface* dst = SDL_GetWindowSurface(win);
    if (!dst) return;
    {
      auto l = LockState();
      Wnd* w = Find(hwnd);
      if (!w || !w->surface) return;
      const Surface& s = *w->surface;
      std::lock_guard<std::recursive_mutex> pixels(gdi::SharedPixelsMutex());  // other threads may draw
      int cw = std::min(s.width, dst->w), ch = std::min(s.height, dst->h);
      if (cw <= 0 || ch <= 0) return;
      if (SDL_MUSTLOCK(dst)) SDL_LockSurface(dst);
      SDL_ConvertPixels(cw, ch, SDL_PIXELFORMAT_XRGB8888, s.Data(), s.width * 4, dst->format->format, dst->pixels,
                        dst->pitch);
      if (SDL_MUSTLOCK(dst)) SDL_UnlockSurface(dst);
    }
    SDL_UpdateWindowSurface(win);
  }

  HWND WindowOf(Uint32 id) {
    auto it = ids_.find(id);
    return it == ids_.end() ? nullptr : it->second;
  }

  // Where on the screen a mouse event happened: its window's place plus the event's own point.
  // SDL's global pointer state is not always brought up to date by the events before it (pointer
  // moves made by other programs on X11 leave it behind), so it serves only for events of no
  // window of ours.
  POINT EventPoint(Uint32 windowId, int x, int y) {
    HWND h = WindowOf(windowId);
    if (!h) return GlobalMouse();
    RECT r{};
    GetWindowRect(h, &r);
    return POINT{r.left + x, r.top + y};
  }

  void Translate(const SDL_Event& e) {
    switch (e.type) {
      case SDL_MOUSEMOTION:
        InjectMouseMove(EventPoint(e.motion.windowID, e.motion.x, e.motion.y), GetTickCount());
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP: {
        UINT button = e.button.button == SDL_BUTTON_RIGHT    ? WM_RBUTTONDOWN
                      : e.button.button == SDL_BUTTON_MIDDLE ? WM_MBUTTONDOWN
                      : e.button.button == SDL_BUTTON_LEFT   ? WM_LBUTTONDOWN
                                                             : 0;
        if (button)
          InjectMouseButton(button, e.type == SDL_MOUSEBUTTONDOWN,
                            EventPoint(e.button.windowID, e.button.x, e.button.y), GetTickCount());
        break;
      }
      case SDL_MOUSEWHEEL: {
        int y = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
        if (y)
          InjectMouseWheel(y * WHEEL_DELTA, EventPoint(e.wheel.windowID, e.wheel.mouseX, e.wheel.mouseY),
                           GetTickCount());
        break;
      }
      case SDL_KEYDOWN:
      case SDL_KEYUP: {
        UINT vk = VirtualKey(e.key.keysym.sym);
        if (!vk) break;
        std::string text;
        if (e.type == SDL_KEYDOWN) {
          SDL_Event next;
          SDL_PumpEvents();
          if (SDL_PeepEvents(&next, 1, SDL_GETEVENT, SDL_TEXTINPUT, SDL_TEXTINPUT) == 1) text = next.text.text;
        }
        InjectKey(vk, e.type == SDL_KEYDOWN, text, GetTickCount());
        break;
      }
      case SDL_TEXTINPUT: InjectText(e.text.text, GetTickCount()); break;
      case SDL_WINDOWEVENT: {
        HWND h = WindowOf(e.window.windowID);
        if (!h) break;
        switch (e.window.event) {
          case SDL_WINDOWEVENT_CLOSE: ScreenClosedWindow(h); break;
          case SDL_WINDOWEVENT_MOVED: {
            RECT r{};
            GetWindowRect(h, &r);
            if (r.left != e.window.data1 || r.top != e.window.data2)
              ScreenMovedWindow(h, e.window.data1, e.window.data2);
            break;
          }
          case SDL_WINDOWEVENT_SIZE_CHANGED: {
            RECT r{};
            GetWindowRect(h, &r);
            if (r.right - r.left != e.window.data1 || r.bottom - r.top != e.window.data2)
              ScreenSizedWindow(h, e.window.data1, e.window.data2);
            Blit(h);
            break;
          }
          case SDL_WINDOWEVENT_EXPOSED: Blit(h); break;
          case SDL_WINDOWEVENT_FOCUS_GAINED: ScreenActivatedWindow(h); break;
          case SDL_WINDOWEVENT_MINIMIZED: ScreenMinimizedWindow(h); break;
          case SDL_WINDOWEVENT_RESTORED: ScreenRestoredWindow(h); break;
          default: break;
        }
        break;
      }
      default: break;
    }
  }

  SIZE size_;
  std::thread::id owner_;
  mutable std::mutex m_;
  std::vector<std::function<void()>> pending_;
  std::map<HWND, unsigned long> displayIds_;  // under m_: read by any thread
  std::vector<HWND> dirty_;
  std::map<HWND, SDL_Window*> windows_;
  std::map<Uint32, HWND> ids_;
  std::map<SDL_SystemCursor, SDL_Cursor*> cursors_;
  std::vector<SDL_Cursor*> own_;  // one per step of the program's own cursor
  std::shared_ptr<const IconPicture> ownPicture_;
  size_t ownStep_ = 0;
  DWORD nextStepAt_ = 0;
};

}  // namespace

Screen* MakeSdlScreen() {
  const char* headless = std::getenv("MONTARO_HEADLESS");
  bool forced = headless && std::strcmp(headless, "0") == 0;
  // SIGINT and SIGTERM are the program's (EndSignals.h): SDL would turn them into quit events
  // that nothing reads.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (!SDL_WasInit(SDL_INIT_VIDEO) && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return nullptr;
  const char* driver = SDL_GetCurrentVideoDriver();
  // Under X11 a window's pixels go to the screen through the display's own framebuffer (shared
  // memory). Left to itself SDL first loads the GL driver and makes a context to choose the way,
  // which costs most of a second of processor time before the first picture of the first window.
  // Other drivers may have no framebuffer of their own and keep SDL's choice.
  if (driver && std::strcmp(driver, "x11") == 0) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  bool noDisplay = !driver || std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "offscreen") == 0;
  if (noDisplay && !forced) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return nullptr;
  }
  SDL_DisplayMode mode{};
  SIZE size{1920, 1080};
  if (SDL_GetDesktopDisplayMode(0, &mode) == 0 && mode.w > 0 && mode.h > 0) size = SIZE{mode.w, mode.h};
  SDL_StartTextInput();
  return new SdlScreen(size);
}

}  // namespace user
