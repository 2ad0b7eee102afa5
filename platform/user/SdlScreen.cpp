// The SDL screen.
//
// Implements: each top-level window is a borderless SDL window placed at the window's screen
// rectangle (the window layer draws every frame and caption itself), made when it is first shown;
// its backing store is copied to the SDL window surface when it changes; opacity (layered windows),
// always-on-top (topmost), a taskbar entry only for the windows Windows' taskbar lists, full screen
// for a window that covers the screen, minimising, window icons, the system
// cursors, the program's own cursor pictures (animated ones stepped while events are pumped) and
// warping the pointer. Mouse, wheel, key and text events, and the window manager's close, move,
// resize, focus, minimise and restore events are turned into the layer's raw input. Pointer
// positions come from each event's own window and point, so that dragging a window by its caption
// does not feed back into itself.
//
// The display follows the window layer (Screen.h): when the layer is out of line, the screen
// brings every window into line in one pass, the next time its thread waits. It tells a window
// manager what each window is, so that the manager stacks and focuses it as the layer does: a
// window with an owner belongs to that owner (managers keep it above its owner), menus and tips
// are windows no manager handles or focuses, a topmost window is kept above, a window's text is
// its title. It restacks by raising windows, which never asks for the focus, and asks for the
// focus only when the layer's active window is not the one the display has focused, as an
// application asks, once the events of its pass are read (stamped so that the request loses to
// whatever the user chose after the display's focus it corrects). A focus that the display gives in
// answer to the screen's own request, or while one is outstanding, is not taken for the user's
// choice, unless a taskbar or a pager asked for it or a click's press follows it; only another one
// activates a window in the layer. So no focus request can answer another one, and no activation
// can go back and forth between the program and the window manager. A click that gives a window the
// focus also reaches it, as on Windows.
// Without a window manager the screen places the focus itself, after every window of its that shows
// or goes, and checks with the server that it is there. A lost display ends the program at once.
//
// Under X11 the clipboard's text is shared with the display's other programs (XClipboard.h): the
// program's offers go to the display from the screen's thread, the selection's events come with
// SDL's own, and another program's text is asked for on the screen's thread, for a caller of any
// thread.
//
// Every SDL call runs on the thread that opened the screen (the first thread that used a window);
// calls from other threads are queued and run when that thread next waits for a message.
// Lacks: losing focus to another program does not deactivate the active window (SDL reports focus
// moving between our own windows the same way); key repeat is reported as further key-down
// events; no multi-monitor layout (the primary display is the screen).
#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <utility>
#include <vector>

#include "platform/base/Time.h"
#include "platform/gdi/DcTarget.h"
#include "platform/user/IconFile.h"
#include "platform/user/Input.h"
#include "platform/user/Internal.h"
#include "platform/user/Screen.h"
#include "platform/user/WindowState.h"
#include "platform/user/XClipboard.h"
#include "platform/user/XManager.h"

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

// How long a focus request of the screen stays outstanding when the display does not answer it (a
// manager may refuse it): the display's focus changes within that time are taken as its answer.
constexpr DWORD kFocusAnswerMs = 1000;
// How many times a request left unanswered is made again for one activation of the layer.
constexpr int kFocusReasks = 3;
// How long a manager's refocus after a focused window went is told from the user's choice at most,
// should the display never follow the layer's next activation.
constexpr DWORD kRefocusMs = 5000;

class SdlScreen : public Screen {
 public:
  SdlScreen(SIZE size, bool x11) : size_(size), owner_(std::this_thread::get_id()), x11_(x11) { ReadWorkArea(); }

  const char* Name() const override { return "sdl"; }
  SIZE Size() const override { return size_; }
  RECT WorkArea() const override {
    std::lock_guard<std::mutex> l(m_);
    return workArea_;
  }

  void OutOfLine() override { outOfLine_ = true; }

  void Destroy(HWND hwnd) override {
    if (ending_ && std::this_thread::get_id() == owner_) {
      ForgetDisplayWindow(hwnd);
      return;
    }
    Run([this, hwnd] {
      DestroyDisplayWindow(hwnd);
      icons_.erase(hwnd);
      outOfLine_ = true;
    });
  }

  void ThreadEnds() override {
    if (std::this_thread::get_id() == owner_) ending_ = true;
  }

  void Present(HWND hwnd) override {
    std::lock_guard<std::mutex> l(m_);
    dirty_.push_back(hwnd);
  }

  void SetIcon(HWND hwnd, std::shared_ptr<const IconPicture> icon) override {
    Run([this, hwnd, icon] {
      icons_[hwnd] = icon;
      if (Shown* s = Get(hwnd)) ApplyIcon(s->win, icon.get());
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
    if (std::this_thread::get_id() != owner_ || ending_) return;
    std::vector<std::function<void()>> todo;
    {
      std::lock_guard<std::mutex> l(m_);
      todo.swap(pending_);
    }
    for (auto& f : todo) f();
    ShowWhatWindowDcsDrew();
    BringIntoLine();
    // An offer made before the display was known (no window yet) goes once it is.
    if (offered_ && display_) OfferToTheDisplay();
    if (clipboard_) clipboard_->DropStalledTransfers();
    StepOwnCursor();
    SDL_Event e;
    while (SDL_PollEvent(&e)) Translate(e);
    CatchLostReleases();
    // What the events changed (a window activated by the user, moved by the manager) shows at once.
    // The focus is placed only now, on what the display did up to this pass: a request decided on
    // an older word of the display could take the focus back from a program the user has just gone
    // to.
    AnswerOverdue();
    BringIntoLine();
    PlaceFocus();
    std::vector<HWND> dirty;
    {
      std::lock_guard<std::mutex> l(m_);
      dirty.swap(dirty_);
    }
    for (HWND h : dirty) Blit(h);
  }

  int PollIntervalMs() const override { return 10; }

  unsigned long DisplayWindowOf(HWND hwnd) const override {
    std::lock_guard<std::mutex> l(m_);
    auto it = displayIds_.find(hwnd);
    return it == displayIds_.end() ? 0 : it->second;
  }

  // ---- The shared clipboard ----
  // Each offer is numbered; the number of the offer that another program's taking of the clipboard
  // ended tells whether the last one still stands.
  bool SharesClipboard() const override { return x11_; }

  void OfferClipboard(std::optional<std::string> text) override {
    if (!x11_) return;
    const uint64_t number = ++offers_;
    Run([this, number, text = std::move(text)]() mutable {
      if (number != offers_) return;  // a later offer, queued after this one, replaces it
      offered_ = std::make_unique<Offered>(Offered{number, std::move(text)});
      if (display_) OfferToTheDisplay();
    });
  }

  // On the screen's thread the server is asked too: another program's taking may not have come
  // as an event yet.
  bool HoldsClipboard() const override {
    const uint64_t last = offers_;
    if (last == 0 || ended_ == last) return false;
    if (std::this_thread::get_id() == owner_ && clipboard_ && claimed_ == last && !offered_ && !clipboard_->StillHeld())
      ended_ = last;
    return ended_ != last;
  }

  std::optional<std::string> OthersText() override {
    std::optional<std::string> text;
    OnTheScreensThread([this, &text] {
      if (display_) text = Clipboard().OthersText();
    });
    return text;
  }

  bool OthersOfferText() override {
    bool offered = false;
    OnTheScreensThread([this, &offered] { offered = display_ && Clipboard().OthersOfferText(); });
    return offered;
  }

 private:
  // A display window and what the display was last told of it.
  struct Shown {
    SDL_Window* win = nullptr;
    Uint32 id = 0;
    unsigned long xid = 0;  // 0 when SDL's windows are not X windows
    ScreenKind kind = ScreenKind::kPlain;
    unsigned long owner = 0;  // the X window of its owner that the display was told
    RECT rect{};
    bool mapped = false;
    bool minimized = false;
    bool maximized = false;
    bool placeWhenLetGo = false;  // asked to leave the maximised state: placed once the manager did
    bool resizable = false;
    bool topmost = false;
    bool listed = false;      // has a taskbar entry
    bool fullScreen = false;  // the manager was told it is full screen
    BYTE alpha = 255;
    std::string title;
  };

  Shown* Get(HWND hwnd) {
    auto it = windows_.find(hwnd);
    return it == windows_.end() ? nullptr : &it->second;
  }

  // An offer of the program's clipboard that the display has still to be given.
  struct Offered {
    uint64_t number = 0;
    std::optional<std::string> text;
  };

  xclipboard::SharedClipboard& Clipboard() {
    if (!clipboard_) clipboard_ = std::make_unique<xclipboard::SharedClipboard>(display_);
    return *clipboard_;
  }

  // Gives the display the program's last offer. A display that refuses it leaves the clipboard to
  // its holder, as if that had taken it.
  void OfferToTheDisplay() {
    std::unique_ptr<Offered> offer = std::move(offered_);
    if (!offer || offer->number != offers_) return;
    if (!Clipboard().Offer(std::move(offer->text))) ended_ = offer->number;
    claimed_ = offer->number;
  }

  // Another program took the display's clipboard: the program's last offer ended, unless a later
  // one is on its way to the display.
  void ClipboardTaken() {
    if (claimed_ == offers_) ended_ = claimed_;
  }

  // How long a caller of another thread waits for the screen's thread to take up a question for
  // another program: as long as another program is waited for to answer one.
  static constexpr int kTakenUpMs = xclipboard::kAnswerMs;

  // Runs `work`, which asks another program for what it holds, on the screen's thread, which owns
  // the display's connection, and returns once it ran: at once on that thread; from another (an
  // edit of the quiz page, which a play's thread owns), queued for the screen's thread, which takes
  // it up when it next waits, and waited for. While it waits the calling thread handles the messages
  // sent to it, as in a SendMessage, so that the screen's thread sending to it meanwhile is answered
  // and goes on to take the work up. Work that the screen's thread has not taken up within
  // kTakenUpMs (it waits for something else without taking its messages, the calling thread
  // perhaps, or it has ended) is dropped, never to run: the calling thread never waits on a thread
  // that may be waiting for it. Work taken up is waited for to its end, which its own limits bound
  // (each answer of the other program, a text sent in pieces).
  void OnTheScreensThread(const std::function<void()>& work) {
    if (ending_) return;
    if (std::this_thread::get_id() == owner_) {
      work();
      return;
    }
    struct HandedOver {
      bool takenUp = false, done = false, dropped = false;  // under the calling thread's queue mutex
    };
    const std::shared_ptr<ThreadQueue> caller = CurrentQueue();
    const auto handed = std::make_shared<HandedOver>();
    Run([caller, handed, work] {
      {
        std::lock_guard<std::mutex> l(caller->m);
        if (handed->dropped) return;
        handed->takenUp = true;
      }
      work();
      std::lock_guard<std::mutex> l(caller->m);
      handed->done = true;
      caller->cv.notify_all();
    });
    const auto takenUpBy = std::chrono::steady_clock::now() + std::chrono::milliseconds(kTakenUpMs);
    std::unique_lock<std::mutex> l(caller->m);
    while (!handed->done) {
      if (!caller->inbox.empty()) {
        l.unlock();
        RunInbox(*caller);
        l.lock();
      } else if (handed->takenUp) {
        caller->cv.wait(l);
      } else if (caller->cv.wait_until(l, takenUpBy) == std::cv_status::timeout && !handed->takenUp) {
        handed->dropped = true;
        return;
      }
    }
  }

  // Runs `f` now on the screen's thread, or queues it for that thread.
  void Run(std::function<void()> f) {
    if (std::this_thread::get_id() == owner_) {
      if (!ending_) f();
      return;
    }
    std::lock_guard<std::mutex> l(m_);
    pending_.push_back(std::move(f));
  }

  // ---- Bringing the display into line ----

  // Makes the display show the layer's arrangement: every window made, told what it is, placed,
  // mapped or unmapped; then the stacking and the focus. Runs on the screen's thread.
  void BringIntoLine() {
    if (!outOfLine_.exchange(false)) return;
    bool mapsChanged = false;
    ScreenArrangement a = WithoutCoveredMenusAndTips(ArrangementNow());
    WithoutMenusAndTipsUnderAnotherProgram(&a);
    std::vector<HWND> toMap;  // top first
    std::set<HWND> maximizedOnMap, fullScreenOnMap;
    // Whether a manager runs is known once the first window has brought the display's connection.
    bool managed = ManagerRuns();
    const bool displayKnown = display_ != nullptr;
    for (const ScreenWindow& w : a.windows) {
      Shown* s = Get(w.hwnd);
      // A window is made when it is first shown, as what it is then; one that has become another
      // kind of window is made again, unless the display shows it or a manager keeps it iconified
      // for the user to bring back (it is told what changed instead).
      if (s && (s->kind != w.kind || s->listed != w.listed) && !(s->mapped && (w.shown || w.minimized))) {
        DestroyDisplayWindow(w.hwnd);
        s = nullptr;
      }
      if (!s) {
        if (!w.shown) continue;
        s = MakeDisplayWindow(w);
        if (!s) continue;
      }
      Update(*s, w);
      if (w.shown && !s->mapped) toMap.push_back(w.hwnd);
      if (w.shown && !s->mapped && w.maximized) maximizedOnMap.insert(w.hwnd);
      if (w.shown && !s->mapped && w.fullScreen) fullScreenOnMap.insert(w.hwnd);
      // A minimised window stays with a manager, which keeps it (iconified) for the user to bring
      // back from its taskbar or window list; without one nothing would.
      if (!w.shown && s->mapped && !(w.minimized && managed)) {
        SDL_HideWindow(s->win);
        s->mapped = false;
        s->fullScreen = false;
        if (focused_ == w.hwnd) LostTheFocused(w.hwnd);
        mapsChanged = true;
      }
    }
    if (!displayKnown && display_) managed = ManagerRuns();
    // New windows lowest first, so that without a manager they stand in their order; each takes
    // the focus only when it is the active window.
    for (auto it = toMap.rbegin(); it != toMap.rend(); ++it) {
      Shown& s = windows_[*it];
      const bool focus = *it == a.active && Focusable(s);
      if (s.xid) xmanager::SetFocusOnMap(XDisplay(), s.xid, focus);
      // A full-screen window is one from its mapping on, so that the manager never places it as
      // another window first (below its panels).
      if (fullScreenOnMap.count(*it) && s.xid) {
        xmanager::SetFullScreen(XDisplay(), s.xid, true);
        s.fullScreen = true;
      }
      ShowOnDisplay(s.win, SDL_ShowWindow);
      if (SDL_GetWindowFlags(s.win) & SDL_WINDOW_MINIMIZED) ShowOnDisplay(s.win, SDL_RestoreWindow);
      s.mapped = true;
      restackDue_ = true;
      s.maximized = false;
      Maximize(s, maximizedOnMap.count(*it) != 0);
      // A manager focuses a window mapped so; that focus answers the layer's activation.
      if (focus && managed) ExpectFocus(*it);
      mapsChanged = true;
      Present(*it);
    }
    Restack(a);
    // The focus follows once the pass's events are read (PlaceFocus).
    arrangedActive_ = a.active;
    mapsChanged_ = mapsChanged_ || mapsChanged;
    focusDue_ = true;
  }

  // Places the display's focus for the layer's arrangement last brought into line, or for a request
  // left unanswered.
  void PlaceFocus() {
    if (!focusDue_) return;
    focusDue_ = false;
    const bool mapsChanged = mapsChanged_;
    mapsChanged_ = false;
    if (ManagerRuns())
      Focus(arrangedActive_);
    else
      FocusWithoutManager(arrangedActive_, mapsChanged);
  }

  // Shows a window, or restores it, through SDL. When SDL found no window manager as it started, it
  // also gives the window the focus itself each time; a manager that started since may be taking
  // the window over (it is mapped but not viewable yet), and that request then fails: an ordinary
  // turn of events on a desktop, not one to report.
  void ShowOnDisplay(SDL_Window* win, void (*show)(SDL_Window*)) {
    xmanager::ExpectedErrors expected(display_);
    show(win);
  }

  // A menu or a tip that a window above it covers whole shows nothing: the display is not asked to
  // show it, so that it never stands over that window where a manager will not let it go below
  // (metacity puts a full-screen window back under a tip that stood over it: the timeline's
  // position tip over the full-screen play).
  static ScreenArrangement WithoutCoveredMenusAndTips(ScreenArrangement a) {
    for (size_t i = 0; i < a.windows.size(); ++i) {
      ScreenWindow& w = a.windows[i];
      if (!ShownMenuOrTip(w)) continue;
      for (size_t j = 0; j < i; ++j) {
        const ScreenWindow& over = a.windows[j];
        if (over.shown && over.alpha == 255 && Holds(over.rect, w.rect)) {
          w.shown = false;
          break;
        }
      }
    }
    return a;
  }

  // While the user works in another program's window, a menu or a tip of ours that this window
  // covers whole is not shown either: it would stand over that window, where a manager may keep it
  // (metacity puts its windows back under a window it does not handle that stood over them).
  void WithoutMenusAndTipsUnderAnotherProgram(ScreenArrangement* a) {
    if (!display_ || focused_) return;
    if (std::none_of(a->windows.begin(), a->windows.end(), ShownMenuOrTip)) return;
    std::vector<unsigned long> ours;
    for (const auto& [hwnd, shown] : windows_)
      if (shown.xid) ours.push_back(shown.xid);
    RECT other{};
    if (!xmanager::AnotherProgramsFocus(XDisplay(), ours, &other)) return;
    for (ScreenWindow& w : a->windows)
      if (ShownMenuOrTip(w) && Holds(other, w.rect)) w.shown = false;
  }

  static bool ShownMenuOrTip(const ScreenWindow& w) {
    return w.shown && (w.kind == ScreenKind::kMenu || w.kind == ScreenKind::kTip);
  }
  // True when `outer` holds all of `inner`.
  static bool Holds(const RECT& outer, const RECT& inner) {
    return outer.left <= inner.left && outer.top <= inner.top && outer.right >= inner.right &&
           outer.bottom >= inner.bottom;
  }

  // The display's window for a top-level window, made hidden, as its kind asks.
  Shown* MakeDisplayWindow(const ScreenWindow& w) {
    Uint32 flags = SDL_WINDOW_HIDDEN | SDL_WINDOW_BORDERLESS;
    const char* type = "";
    switch (w.kind) {
      case ScreenKind::kMenu: flags |= SDL_WINDOW_POPUP_MENU | SDL_WINDOW_SKIP_TASKBAR; break;
      case ScreenKind::kTip: flags |= SDL_WINDOW_TOOLTIP | SDL_WINDOW_SKIP_TASKBAR; break;
      case ScreenKind::kOwned: type = "_NET_WM_WINDOW_TYPE_DIALOG"; break;
      case ScreenKind::kPlain:
        if (w.toolWindow) flags |= SDL_WINDOW_UTILITY;
        break;
    }
    if (!w.listed) flags |= SDL_WINDOW_SKIP_TASKBAR;
    if (w.resizable) flags |= SDL_WINDOW_RESIZABLE;
    const int width = std::max<int>(1, w.rect.right - w.rect.left),
              height = std::max<int>(1, w.rect.bottom - w.rect.top);
    SDL_SetHint(SDL_HINT_X11_WINDOW_TYPE, type);
    SDL_Window* win = SDL_CreateWindow(w.title.c_str(), w.rect.left, w.rect.top, width, height, flags);
    SDL_SetHint(SDL_HINT_X11_WINDOW_TYPE, "");
    if (!win) return nullptr;
    Shown s;
    s.win = win;
    s.id = SDL_GetWindowID(win);
    s.kind = w.kind;
    s.rect = w.rect;
    s.title = w.title;
    s.resizable = w.resizable;
    s.listed = w.listed;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(win, &info) && info.subsystem == SDL_SYSWM_X11) {
      s.xid = static_cast<unsigned long>(info.info.x11.window);
      display_ = info.info.x11.display;
      // SDL makes each window transient for the root window when it found no manager as it started,
      // which a manager that starts later reads as a window of the whole program's (kept above the
      // others, no taskbar entry of its own). Whom a window belongs to is the layer's to tell.
      xmanager::SetOwner(display_, s.xid, 0);
      // SDL sets the program's selection on the root window anew as it makes a window.
      xmanager::WatchStacking(display_);
    }
    if (auto icon = icons_.find(w.hwnd); icon != icons_.end()) ApplyIcon(win, icon->second.get());
    ids_[s.id] = w.hwnd;
    {
      std::lock_guard<std::mutex> l(m_);
      if (s.xid) displayIds_[w.hwnd] = s.xid;
    }
    return &(windows_[w.hwnd] = s);
  }

  void DestroyDisplayWindow(HWND hwnd) {
    auto it = windows_.find(hwnd);
    if (it == windows_.end()) return;
    SDL_Window* win = it->second.win;
    ForgetDisplayWindow(hwnd);
    SDL_DestroyWindow(win);
  }

  // The screen's record of a display window goes; the window itself is left to the caller.
  void ForgetDisplayWindow(HWND hwnd) {
    auto it = windows_.find(hwnd);
    if (it == windows_.end()) return;
    ids_.erase(it->second.id);
    {
      std::lock_guard<std::mutex> l(m_);
      displayIds_.erase(hwnd);
    }
    windows_.erase(it);
    icons_.erase(hwnd);
    if (focused_ == hwnd) LostTheFocused(hwnd);
    if (expected_ == hwnd) expected_ = nullptr;
    if (chosen_ == hwnd) chosen_ = nullptr;
  }

  // Tells the display what changed of a window: its owner, title, layer, opacity, place, state.
  void Update(Shown& s, const ScreenWindow& w) {
    if (s.xid) {
      unsigned long owner = 0;
      if (w.kind == ScreenKind::kOwned)
        if (const Shown* o = Get(w.owner)) owner = o->xid;
      if (owner != s.owner) {
        xmanager::SetOwner(XDisplay(), s.xid, owner);
        s.owner = owner;
      }
    }
    if (w.title != s.title) {
      SDL_SetWindowTitle(s.win, w.title.c_str());
      s.title = w.title;
    }
    if (w.listed != s.listed && s.mapped && s.xid) {
      xmanager::SetListed(XDisplay(), s.xid, w.listed);
      s.listed = w.listed;
    }
    if (w.topmost != s.topmost) {
      SDL_SetWindowAlwaysOnTop(s.win, w.topmost ? SDL_TRUE : SDL_FALSE);
      s.topmost = w.topmost;
    }
    if (w.alpha != s.alpha) {
      SDL_SetWindowOpacity(s.win, w.alpha / 255.0f);
      s.alpha = w.alpha;
    }
    // A window that is no longer maximised leaves that state before it is placed: a manager places a
    // maximised window itself, and when it lets it go, puts it where it was before, refusing a place
    // asked before it did (fluxbox, metacity). So under a manager the place is asked once the
    // manager has placed the window it let go.
    if (s.mapped && !w.minimized && !w.maximized && s.maximized) {
      Maximize(s, false);
      s.placeWhenLetGo = ManagerRuns();
    }
    if (!w.minimized && !s.placeWhenLetGo && std::memcmp(&w.rect, &s.rect, sizeof w.rect) != 0) {
      PlaceOnDisplay(s, w.rect);
      Present(w.hwnd);
    }
    if (w.resizable != s.resizable) {
      SDL_SetWindowResizable(s.win, w.resizable ? SDL_TRUE : SDL_FALSE);
      s.resizable = w.resizable;
    }
    if (w.minimized && !s.minimized && s.mapped) SDL_MinimizeWindow(s.win);
    if (!w.minimized && s.minimized && w.shown && s.mapped) ShowOnDisplay(s.win, SDL_RestoreWindow);
    s.minimized = w.minimized;
    if (s.mapped && !w.minimized) Maximize(s, w.maximized);
    // A window that comes to cover the screen, or no longer does, is told so (one being mapped is
    // told once it is).
    if (s.mapped && w.shown && s.xid && w.fullScreen != s.fullScreen) {
      xmanager::SetFullScreen(XDisplay(), s.xid, w.fullScreen);
      s.fullScreen = w.fullScreen;
    }
  }

  void PlaceOnDisplay(Shown& s, const RECT& r) {
    SDL_SetWindowPosition(s.win, r.left, r.top);
    SDL_SetWindowSize(s.win, std::max<int>(1, r.right - r.left), std::max<int>(1, r.bottom - r.top));
    s.rect = r;
  }

  void PlaceAsTheLayerHasIt(HWND h, Shown& s) {
    RECT r{};
    GetWindowRect(h, &r);
    PlaceOnDisplay(s, r);
    Present(h);
  }

  // A maximised window is one to a manager too: it sizes it to the work area (the layer follows)
  // and never takes it for a full-screen window, which would stand above the topmost ones when
  // focused.
  void Maximize(Shown& s, bool maximized) {
    if (maximized == s.maximized) return;
    if (maximized) {
      SDL_MaximizeWindow(s.win);
    } else {
      ShowOnDisplay(s.win, SDL_RestoreWindow);
      if (s.xid && display_) xmanager::LeaveMaximized(XDisplay(), s.xid);
    }
    s.maximized = maximized;
  }

  // Restacks, lowest first, the windows that stand lower on the display than the layer has them:
  // the first one found out of order and every one above it. A managed window goes just above the
  // managed window of ours below it in the layer's order (raised when none is): a manager may take
  // a plain raise for the window's own wish to come forward and focus it (xfwm4 focuses a pop-up
  // raised back over its owner that the user just clicked, so that the owner never stays active).
  // A manager keeps each restacking within the window's layer and keeps owned windows above their
  // owner, as the layer does. A menu or a tip, which no manager handles, is put just below the
  // window above it instead: raised to the top, it would stand over windows that the manager keeps
  // above and would not raise again over it.
  void Restack(const ScreenArrangement& a) {
    std::vector<HWND> wanted;  // bottom first
    for (auto it = a.windows.rbegin(); it != a.windows.rend(); ++it)
      if (const Shown* s = Get(it->hwnd); s && s->mapped && it->shown) wanted.push_back(it->hwnd);
    // The display's stacking is read again only when the layer's changed or the display may have
    // restacked (a window mapped or focused).
    const bool displayRestacked = displayRestacked_;
    displayRestacked_ = false;
    if (wanted == stacked_ && !restackDue_) {
      if (displayRestacked) PlaceUnmanaged(wanted);
      return;
    }
    stacked_ = wanted;
    placed_.clear();
    restackDue_ = false;
    if (wanted.size() < 2 || !display_) return;
    std::vector<unsigned long> ours;
    for (HWND h : wanted) ours.push_back(windows_[h].xid);
    const std::vector<unsigned long> actual = xmanager::Stacking(XDisplay(), ours);
    size_t from = wanted.size(), last = 0;
    for (size_t i = 0; i < wanted.size(); ++i) {
      const auto at = std::find(actual.begin(), actual.end(), windows_[wanted[i]].xid);
      const size_t pos = static_cast<size_t>(at - actual.begin());
      if (at == actual.end() || (i > 0 && pos < last)) {
        from = i;
        break;
      }
      last = pos;
    }
    if (from == wanted.size()) {
      // Ours stand in order; a tip on top may still stand over another program's windows.
      PlaceUnmanaged(wanted);
      return;
    }
    // The managed windows first, lowest first; then the others, highest first, each just below the
    // window above it (the highest one on top).
    for (size_t i = from; i < wanted.size(); ++i) {
      if (!Managed(windows_[wanted[i]])) continue;
      size_t below = i;
      while (below > 0 && !Managed(windows_[wanted[below - 1]])) --below;
      if (below > 0)
        xmanager::PlaceAbove(XDisplay(), windows_[wanted[i]].xid, windows_[wanted[below - 1]].xid);
      else
        xmanager::Raise(XDisplay(), windows_[wanted[i]].xid);
    }
    for (size_t i = wanted.size(); i-- > 0;) {
      const Shown& s = windows_[wanted[i]];
      if (Managed(s)) continue;
      if (i + 1 < wanted.size())
        xmanager::PlaceBelow(XDisplay(), s.xid, windows_[wanted[i + 1]].xid);
      else if (TipOver(wanted, i))
        xmanager::PlaceAbove(XDisplay(), s.xid, windows_[wanted[i - 1]].xid);
      else
        xmanager::Raise(XDisplay(), s.xid);
    }
  }

  // The highest of our windows is a tip over another of ours (`wanted`, bottom first; `i` the
  // highest): it goes just above that window, not over every window on the display. A tip tells of
  // the window under it and stays with it when the user goes to another program's window over it
  // (the timeline's position tip under another program's full-screen window). A menu, which the
  // user opens in our window, goes on top.
  bool TipOver(const std::vector<HWND>& wanted, size_t i) {
    return i > 0 && i + 1 == wanted.size() && windows_[wanted[i]].kind == ScreenKind::kTip;
  }

  // After the display restacked on its own, puts each menu or tip that no longer stands just below
  // the window above it (`wanted`, bottom first; a tip on top, just above the window below it) there
  // again, highest first. A manager stacks a
  // window that it maps, or one it raises, among its own windows: above the highest of them, but
  // under a tip or a menu that stood over that one, such as the timeline's position tip under a
  // play window just made full screen. The managed windows are left in the manager's order, so
  // that the screen never answers a manager's restacking with one of its own.
  void PlaceUnmanaged(const std::vector<HWND>& wanted) {
    if (wanted.size() < 2 || !display_ ||
        std::all_of(wanted.begin(), wanted.end(), [&](HWND h) { return Managed(windows_[h]); }))
      return;
    std::vector<unsigned long> ours;
    for (HWND h : wanted) ours.push_back(windows_[h].xid);
    std::vector<unsigned long> actual = xmanager::Stacking(XDisplay(), ours);
    for (size_t i = wanted.size(); i-- > 0;) {
      const Shown& s = windows_[wanted[i]];
      if (Managed(s)) continue;
      const auto at = std::find(actual.begin(), actual.end(), s.xid);
      if (at == actual.end()) continue;
      if (TipOver(wanted, i)) {
        const unsigned long below = windows_[wanted[i - 1]].xid;
        if (xmanager::JustAbove(XDisplay(), s.xid, below) || !placed_.insert({s.xid, below}).second) continue;
        xmanager::PlaceAbove(XDisplay(), s.xid, below);
        continue;
      }
      if (i + 1 == wanted.size()) {
        if (at + 1 == actual.end() || !placed_.insert({s.xid, 0}).second) continue;
        xmanager::Raise(XDisplay(), s.xid);
        actual.erase(at);
        actual.push_back(s.xid);
        continue;
      }
      const unsigned long above = windows_[wanted[i + 1]].xid;
      const auto upper = std::find(actual.begin(), actual.end(), above);
      if (upper == actual.end() || at + 1 == upper) continue;
      // Once for each place until the layer changes: a manager that puts its window back under the
      // menu or tip is not answered again.
      if (!placed_.insert({s.xid, above}).second) continue;
      xmanager::PlaceBelow(XDisplay(), s.xid, above);
      actual.erase(at);
      actual.insert(std::find(actual.begin(), actual.end(), above), s.xid);
    }
  }

  // Menus and tips are windows no manager handles: they stand where they are put.
  static bool Managed(const Shown& s) { return s.kind != ScreenKind::kMenu && s.kind != ScreenKind::kTip; }

  // Asks for the display's focus for the layer's active window when the display has another window
  // of the program focused, or the layer's activation has moved since the display last followed
  // it, and no request of the screen's is outstanding. With the focus in another program's window,
  // the program asks only for an activation of its own: it never takes the focus back from a
  // program the user went to (two of ours would hand it back and forth).
  void Focus(HWND active) {
    if (active != lastActive_) {
      lastActive_ = active;
      focusOwed_ = true;
      reasks_ = kFocusReasks;
    }
    SettleRefocus(active);
    if (!display_ || !active) return;
    if (active == focused_) {
      focusOwed_ = false;
      return;
    }
    if (Expecting() || (!focused_ && !focusOwed_)) return;
    Shown* s = Get(active);
    if (!s || !s->mapped || !Focusable(*s)) return;
    const unsigned long current = focused_ ? windows_[focused_].xid : 0;
    if (xmanager::RequestFocus(XDisplay(), s->xid, RequestTime(s->xid), current)) {
      ExpectFocus(active);
      focusOwed_ = false;
    }
  }

  // What a focus request is stamped with. A manager may refuse a request older than the focus it
  // gave last (xfwm4 and metacity do; the server too ignores a focus older than its last one), and
  // takes a newer one over the user's own choice of a window. With the display's focus on a window
  // of ours, the request is stamped with the later of the user's last input to the program and the
  // time that focus was seen given (the server's time as the screen read it, or a later naming of
  // the window by the manager, who marks a focus as it takes it in): so it corrects that focus (the
  // manager's own choice after a focused window went, a request of ours answered), and loses to
  // whatever the user chooses after it, another program's window included. With the focus
  // elsewhere it carries the user's last input; before any, the server's time.
  unsigned long RequestTime(unsigned long xid) {
    unsigned long time = userTime_;
    if (focused_ && focusTime_ && (!time || Later(focusTime_, time))) time = focusTime_;
    return time ? time : xmanager::ServerTime(XDisplay(), xid);
  }

  // A time at which the display's focus was as the screen has it now.
  void StampSeen(unsigned long time) {
    if (!focusTime_ || Later(time, focusTime_)) focusTime_ = time;
  }

  // X times wrap around.
  static bool Later(unsigned long a, unsigned long b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b)) > 0;
  }

  // On a display without a window manager the program places the focus itself, and nothing else
  // keeps it: the display gives it to each window SDL maps (a drop-down list, a tip), and when that
  // window goes, to none. So whenever a window of ours showed or went, and whenever the layer's
  // activation moved, the focus is put back on the layer's active window, unless the user went to
  // another program's window (then only an activation of the program's own takes it back). The
  // server's own word tells whether it took the request.
  void FocusWithoutManager(HWND active, bool mapsChanged) {
    if (active != lastActive_) {
      lastActive_ = active;
      focusOwed_ = true;
    }
    SettleRefocus(active);
    if (!display_ || !active || (!mapsChanged && !focusOwed_ && focused_ && active == focused_)) return;
    Shown* s = Get(active);
    if (!s || !s->mapped || !Focusable(*s)) return;
    const unsigned long focus = xmanager::FocusedWindow(XDisplay());
    if (focus == s->xid) {
      focusOwed_ = false;
      return;
    }
    const bool ours = focus == 0 || std::any_of(windows_.begin(), windows_.end(),
                                                [&](const auto& shown) { return shown.second.xid == focus; });
    if (!ours && !focusOwed_) return;
    if (xmanager::FocusNow(XDisplay(), s->xid)) {
      ExpectFocus(active);
      focusOwed_ = false;
    }
  }

  // Menus and tips are never focused; nor is a window that is not mapped yet.
  static bool Focusable(const Shown& s) { return s.xid && Managed(s); }

  void ExpectFocus(HWND hwnd) {
    expected_ = hwnd;
    expectedUntil_ = GetTickCount() + kFocusAnswerMs;
    unanswered_ = false;
  }

  // The window the display had focused went from it (hidden or destroyed). A manager then focuses
  // a window of its own choice (xfwm4 the main window beneath a full-screen play whose page went),
  // before or after the thread that hid the window has moved the layer's activation on, and on a
  // busy display after the screen's request for the layer's next active window has gone unanswered
  // for a while: until the display has focused the window the layer activated since, or the user
  // pressed a button or key in our windows, or chose a window of ours on a taskbar or a pager, a
  // window of ours that the display focuses is the manager's refocus, not the user's choice, and the
  // layer's active window asks for the focus again.
  void LostTheFocused(HWND hwnd) {
    focused_ = nullptr;
    held_ = nullptr;
    refocusFrom_ = hwnd;
    refocusUntil_ = GetTickCount() + kRefocusMs;
  }

  bool Refocusing() {
    if (refocusFrom_ && static_cast<int32_t>(GetTickCount() - refocusUntil_) >= 0) refocusFrom_ = nullptr;
    return refocusFrom_ != nullptr;
  }

  // The display has followed the layer's activation from the window that went: what it focuses
  // from now on is answered as any other focus.
  void SettleRefocus(HWND active) {
    if (refocusFrom_ && focused_ && focused_ == active && active != refocusFrom_) refocusFrom_ = nullptr;
  }

  // Whether a focus request of the screen is outstanding.
  bool Expecting() {
    if (expected_ && static_cast<int32_t>(GetTickCount() - expectedUntil_) >= 0) {
      expected_ = nullptr;
      unanswered_ = true;
    }
    return expected_ != nullptr;
  }

  // A request that had no answer in time (a manager busy elsewhere may drop it, or focus another of
  // our windows after it as it takes the going of the focused one in, and refuse it) is made again
  // while the display has another window of ours focused, a few times for each activation: without
  // it the display would keep the focus where it went until the user clicked (under xfwm4 a
  // full-screen play stays below the panel so). Decided once the pass's events are read, so that a
  // focus that went to another program meanwhile is seen first.
  void AnswerOverdue() {
    Expecting();
    if (!unanswered_) return;
    unanswered_ = false;
    if (reasks_ > 0 && focused_ && focused_ != lastActive_) {
      --reasks_;
      focusDue_ = true;
    }
  }

  // A pager or a taskbar asked the manager to activate a window of ours for the user: the display's
  // focus on it, once the manager gives it, is the user's choice, whatever the screen waits for (a
  // manager's refocus, the answer to a request of its own); a window the display has focused
  // already is activated at once.
  void UserChose(unsigned long xid) {
    for (const auto& [hwnd, shown] : windows_) {
      if (shown.xid != xid) continue;
      refocusFrom_ = nullptr;
      chosen_ = nullptr;
      if (focused_ == hwnd) {
        held_ = nullptr;
        ScreenActivatedWindow(hwnd);
        return;
      }
      chosen_ = hwnd;
      chosenUntil_ = GetTickCount() + kRefocusMs;
      return;
    }
  }

  bool Chosen(HWND h) {
    if (chosen_ && static_cast<int32_t>(GetTickCount() - chosenUntil_) >= 0) chosen_ = nullptr;
    return h && h == chosen_;
  }

  void* XDisplay() const { return display_; }

  // The display's work area, as the manager tells it (the whole screen without one), kept for the
  // layer's maximised windows.
  void ReadWorkArea() {
    SDL_Rect r{};
    if (SDL_GetDisplayUsableBounds(0, &r) != 0 || r.w <= 0 || r.h <= 0) r = SDL_Rect{0, 0, size_.cx, size_.cy};
    std::lock_guard<std::mutex> l(m_);
    workArea_ = RECT{r.x, r.y, r.x + r.w, r.y + r.h};
  }

  // Whether a window manager runs on the display, looked at again at most once a second (a
  // manager may start or end while the program runs).
  bool ManagerRuns() {
    if (!display_) return false;
    const DWORD now = GetTickCount();
    if (!managerKnown_ || now - managerSeenAt_ >= 1000) {
      managed_ = xmanager::ManagerRuns(XDisplay());
      managerKnown_ = true;
      managerSeenAt_ = now;
    }
    return managed_;
  }

  // ---- Pixels and pictures ----

  // A surface of the frame's straight-alpha pixels; the caller frees it.
  static SDL_Surface* SurfaceOf(const IconFrame& f) {
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, f.width, f.height, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!surface) return nullptr;
    for (int y = 0; y < f.height; ++y)
      std::memcpy(static_cast<Uint8*>(surface->pixels) + static_cast<size_t>(y) * surface->pitch,
                  f.argb.data() + static_cast<size_t>(y) * f.width, static_cast<size_t>(f.width) * 4);
    return surface;
  }

  static void ApplyIcon(SDL_Window* win, const IconPicture* icon) {
    SDL_Surface* surface = icon ? SurfaceOf(*icon->FrameAt(0)) : nullptr;
    SDL_SetWindowIcon(win, surface);
    if (surface) SDL_FreeSurface(surface);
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
    Shown* shown = Get(hwnd);
    if (!shown) return;
    SDL_Window* win = shown->win;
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

  // ---- Events ----

  // A button the program holds down that is up on the display: its release went to no window of
  // ours (the window under the press went away with the press, as a play window leaving full
  // screen does, and the display gave the release to the window manager's frame). The release is
  // made up where the pointer is; the display's own, should it come after all, is not given again.
  void CatchLostReleases() {
    static constexpr struct {
      int vk;
      UINT message;
      unsigned onDisplay;  // xmanager::PointerState's bit
    } kButtons[] = {{VK_LBUTTON, WM_LBUTTONDOWN, 1}, {VK_MBUTTON, WM_MBUTTONDOWN, 2}, {VK_RBUTTON, WM_RBUTTONDOWN, 4}};
    if (!display_) return;
    bool held = false;
    for (const auto& b : kButtons) held |= (GetAsyncKeyState(b.vk) & 0x8000) != 0;
    if (!held) return;
    unsigned down = 0;
    int x = 0, y = 0;
    if (!xmanager::PointerState(XDisplay(), &down, &x, &y)) return;
    for (const auto& b : kButtons) {
      if (!(GetAsyncKeyState(b.vk) & 0x8000) || (down & b.onDisplay)) continue;
      released_.insert(b.message);
      InjectMouseButton(b.message, false, POINT{x, y}, GetTickCount());
    }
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

  // The display focused one of our windows. The answer to the screen's own request (or whatever
  // the display does while one is outstanding), and a manager's refocus after the focused window
  // went, change nothing in the layer (they are held), unless the user chose the window on a
  // taskbar or a pager, or the press of the click on which the manager focused it follows; any other
  // focus is the user's choice of a window.
  void DisplayFocused(HWND h) {
    if (h == lastActive_ && h != refocusFrom_) refocusFrom_ = nullptr;
    focused_ = h;
    held_ = nullptr;
    if (const Shown* s = display_ ? Get(h) : nullptr)
      if (s->xid) StampSeen(xmanager::ServerTime(XDisplay(), s->xid));
    if (Chosen(h)) {
      chosen_ = nullptr;
      refocusFrom_ = nullptr;
      ScreenActivatedWindow(h);
      return;
    }
    if (Expecting() || Refocusing()) {
      if (h == expected_) expected_ = nullptr;
      held_ = h;
      // The layer may have moved on meanwhile: the focus is placed again once the events are read.
      outOfLine_ = true;
      return;
    }
    ScreenActivatedWindow(h);
  }

  // The raw X events SDL hands on, each just before the event SDL makes of it: the time of the
  // user's last input, which stamps the screen's focus requests as the user's own, and the time of
  // the input event that follows, for its message.
  void TranslateDisplayEvent(const SDL_SysWMmsg* msg) {
    // SDL makes its events of one raw event before it hands on the next: the event of a press or
    // release given below comes before this one or not at all (SDL drops one that changes none of
    // its state), so that a later press of SDL's own making is not taken for it.
    displayButton_ = false;
    if (!msg || msg->subsystem != SDL_SYSWM_X11) return;
    const XEvent& x = msg->msg.x11.event;
    switch (x.type) {
      case ButtonPress:
      case ButtonRelease: {
        userTime_ = x.xbutton.time;
        InputHappened(x.xbutton.time);
        if (x.type == ButtonPress) {
          // What the display focuses after the user's press is the user's choice; so is the focus
          // held just before it in the window pressed (a manager focuses a window on a click before
          // it passes the press on).
          refocusFrom_ = nullptr;
          if (const Shown* s = held_ && held_ == focused_ ? Get(held_) : nullptr)
            if (s->xid == x.xbutton.window) ScreenActivatedWindow(held_);
          held_ = nullptr;
        }
        // The buttons are taken from the display's own events, at the point of the screen where
        // they happened: SDL drops a press or a release that does not change the state it keeps,
        // and a release that comes after the window under the press went away (a play window
        // leaving full screen on the press) leaves that state pressed, so that it would drop the
        // user's next press.
        const UINT button = x.xbutton.button == Button1   ? WM_LBUTTONDOWN
                            : x.xbutton.button == Button2 ? WM_MBUTTONDOWN
                            : x.xbutton.button == Button3 ? WM_RBUTTONDOWN
                                                          : 0;
        if (!button) break;
        // SDL's own event of this press or release, which comes next if SDL makes one, is not
        // given again.
        displayButton_ = true;
        const bool down = x.type == ButtonPress;
        // A release already made up for (CatchLostReleases) that comes after all is not given twice.
        if (released_.erase(button) && !down) break;
        InjectMouseButton(button, down, POINT{x.xbutton.x_root, x.xbutton.y_root}, InputTime());
        break;
      }
      case KeyPress:
      case KeyRelease:
        userTime_ = x.xkey.time;
        InputHappened(x.xkey.time);
        if (x.type == KeyPress) refocusFrom_ = nullptr;
        break;
      case MotionNotify: InputHappened(x.xmotion.time); break;
      case ConfigureNotify:
        if (x.xconfigure.event == x.xconfigure.window) DisplayPlaced(x.xconfigure);
        if (display_ && xmanager::IsStackingEvent(display_, &x)) displayRestacked_ = outOfLine_ = true;
        break;
      case PropertyNotify:
        if (ClipboardHandled(x)) break;
        // A manager tells what it took in on the root window (the window it activated, its list of
        // windows) and marks a window's state as it takes a focus in.
        if (display_ && (x.xproperty.window == xmanager::RootOf(display_) || xmanager::IsStateEvent(display_, &x)))
          StampSeen(x.xproperty.time);
        // A manager that lets a window go without moving it tells it by the window's state.
        if (display_ && xmanager::IsStateEvent(display_, &x)) StateChanged(x.xproperty.window);
        if (display_ && xmanager::IsWorkAreaEvent(display_, &x)) ReadWorkArea();
        if (display_ && xmanager::IsStackingEvent(display_, &x)) displayRestacked_ = outOfLine_ = true;
        break;
      default: {
        if (ClipboardHandled(x)) break;
        if (display_)
          if (const unsigned long chosen = xmanager::UsersActivation(display_, &x)) UserChose(chosen);
        if (display_ && xmanager::IsStackingEvent(display_, &x)) displayRestacked_ = outOfLine_ = true;
        break;
      }
    }
  }

  // An event of the clipboard's own window (a request for what it holds, an answer, its loss).
  bool ClipboardHandled(const XEvent& x) {
    bool taken = false;
    if (!clipboard_ || !clipboard_->Handle(&x, &taken)) return false;
    if (taken) ClipboardTaken();
    return true;
  }

  void StateChanged(unsigned long xid) {
    for (auto& [hwnd, shown] : windows_)
      if (shown.xid == xid && shown.placeWhenLetGo && shown.mapped && !shown.minimized) {
        shown.placeWhenLetGo = false;
        PlaceAsTheLayerHasIt(hwnd, shown);
      }
  }

  // The display placed one of our windows (the program, or a manager that moved, sized, framed,
  // maximised or restored it, or refused what the program asked): the layer has it where the display
  // has it. SDL reports a move or a size only when it differs from the last one it was told of,
  // which misses a manager's answer that puts a window back where it stood before the program asked
  // for another place (a maximised window that stays in the work area, a restore to the place it
  // had). A manager tells the place on the root window (a synthetic event); the server tells it
  // within the window's parent, the frame under a manager, so it is read from the server instead.
  void DisplayPlaced(const XConfigureEvent& e) {
    HWND h = nullptr;
    for (const auto& [hwnd, shown] : windows_)
      if (shown.xid == e.window) h = hwnd;
    Shown* s = Get(h);
    if (!s || !s->mapped || s->minimized || e.width <= 0 || e.height <= 0) return;
    if (s->placeWhenLetGo) {
      // The manager's answer to leaving the maximised state: the place the layer has is asked now.
      s->placeWhenLetGo = false;
      PlaceAsTheLayerHasIt(h, *s);
      return;
    }
    int x = e.x, y = e.y;
    if (!e.send_event && !xmanager::RootPosition(XDisplay(), s->xid, &x, &y)) return;
    s->rect = RECT{x, y, x + e.width, y + e.height};
    RECT r{};
    GetWindowRect(h, &r);
    if (r.left != x || r.top != y) ScreenMovedWindow(h, x, y);
    if (r.right - r.left != e.width || r.bottom - r.top != e.height) {
      ScreenSizedWindow(h, e.width, e.height);
      Blit(h);
    }
  }

  // The server stamps input with its own clock in milliseconds. The smallest difference seen
  // between our clock and a stamp on arrival is taken as the difference of the two clocks, so that
  // two presses keep the interval the user gave them (a double click stays one however late the
  // program reads it, two single clicks stay two).
  void InputHappened(unsigned long serverTime) {
    const DWORD stamp = static_cast<DWORD>(serverTime);
    const DWORD lag = GetTickCount() - stamp;
    if (!clocksKnown_ || static_cast<int32_t>(lag - clockGap_) < 0) clockGap_ = lag;
    clocksKnown_ = true;
    inputStamp_ = stamp;
    inputStamped_ = true;
  }

  // The time of the input event being translated: its server stamp on our clock when the server
  // gave one, else now.
  DWORD InputTime() {
    if (!inputStamped_) return GetTickCount();
    inputStamped_ = false;
    return inputStamp_ + clockGap_;
  }

  void Translate(const SDL_Event& e) {
    switch (e.type) {
      case SDL_MOUSEMOTION: InjectMouseMove(EventPoint(e.motion.windowID, e.motion.x, e.motion.y), InputTime()); break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP: {
        UINT button = e.button.button == SDL_BUTTON_RIGHT    ? WM_RBUTTONDOWN
                      : e.button.button == SDL_BUTTON_MIDDLE ? WM_MBUTTONDOWN
                      : e.button.button == SDL_BUTTON_LEFT   ? WM_LBUTTONDOWN
                                                             : 0;
        // A press or release that the display's own event gave already (the one just before) is not
        // given twice; one that came without it (an event of SDL's own making) is given here.
        if (button && !std::exchange(displayButton_, false))
          InjectMouseButton(button, e.type == SDL_MOUSEBUTTONDOWN,
                            EventPoint(e.button.windowID, e.button.x, e.button.y), InputTime());
        break;
      }
      case SDL_MOUSEWHEEL: {
        int y = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
        if (y)
          InjectMouseWheel(y * WHEEL_DELTA, EventPoint(e.wheel.windowID, e.wheel.mouseX, e.wheel.mouseY), InputTime());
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
        InjectKey(vk, e.type == SDL_KEYDOWN, text, InputTime());
        break;
      }
      case SDL_TEXTINPUT: InjectText(e.text.text, InputTime()); break;
      case SDL_SYSWMEVENT: TranslateDisplayEvent(e.syswm.msg); break;
      case SDL_WINDOWEVENT: {
        HWND h = WindowOf(e.window.windowID);
        if (!h) break;
        Shown* s = Get(h);
        switch (e.window.event) {
          case SDL_WINDOWEVENT_CLOSE: ScreenClosedWindow(h); break;
          case SDL_WINDOWEVENT_MOVED: {
            // Where the display put the window is where the layer has it now: nothing to tell back.
            // The place is read from the server as it stands now: SDL works it out from a move
            // event's place within the window's parent as that is when SDL reads the event, and a
            // manager that framed the window in between (it was moved, then mapped, and the manager
            // put it in a frame at that place) makes that place count twice.
            int x = e.window.data1, y = e.window.data2;
            if (s && s->xid && display_) xmanager::RootPosition(XDisplay(), s->xid, &x, &y);
            if (s) {
              s->rect.right += x - s->rect.left;
              s->rect.bottom += y - s->rect.top;
              s->rect.left = x;
              s->rect.top = y;
            }
            RECT r{};
            GetWindowRect(h, &r);
            if (r.left != x || r.top != y) ScreenMovedWindow(h, x, y);
            break;
          }
          case SDL_WINDOWEVENT_SIZE_CHANGED: {
            if (s) {
              s->rect.right = s->rect.left + e.window.data1;
              s->rect.bottom = s->rect.top + e.window.data2;
            }
            RECT r{};
            GetWindowRect(h, &r);
            if (r.right - r.left != e.window.data1 || r.bottom - r.top != e.window.data2)
              ScreenSizedWindow(h, e.window.data1, e.window.data2);
            Blit(h);
            break;
          }
          case SDL_WINDOWEVENT_EXPOSED: Blit(h); break;
          // A manager may restack as it moves the focus.
          case SDL_WINDOWEVENT_FOCUS_GAINED:
            restackDue_ = outOfLine_ = true;
            DisplayFocused(h);
            break;
          case SDL_WINDOWEVENT_FOCUS_LOST:
            restackDue_ = outOfLine_ = true;
            if (focused_ == h) focused_ = held_ = nullptr;
            break;
          case SDL_WINDOWEVENT_MINIMIZED:
            if (s) s->minimized = true;
            ScreenMinimizedWindow(h);
            break;
          case SDL_WINDOWEVENT_RESTORED:
            if (s) s->minimized = false;
            ScreenRestoredWindow(h);
            break;
          default: break;
        }
        break;
      }
      default: break;
    }
  }

  SIZE size_;
  std::thread::id owner_;
  // The display is an X display, whose clipboard the program shares; the clipboard offers made (from
  // any thread), and the last one that another program's taking of the clipboard ended.
  const bool x11_;
  std::atomic<uint64_t> offers_{0};
  mutable std::atomic<uint64_t> ended_{0};
  std::atomic<bool> outOfLine_{true};
  // The screen's thread is ending (the program's end): the display is left alone. Read by any thread.
  std::atomic<bool> ending_{false};
  mutable std::mutex m_;
  std::vector<std::function<void()>> pending_;  // under m_
  std::vector<HWND> dirty_;                     // under m_
  std::map<HWND, unsigned long> displayIds_;    // under m_: read by any thread
  RECT workArea_{};                             // under m_: read by any thread
  // The rest belongs to the screen's thread.
  std::map<HWND, Shown> windows_;
  std::map<Uint32, HWND> ids_;
  std::map<HWND, std::shared_ptr<const IconPicture>> icons_;

  // The clipboard's side of the display: made when first needed on a known display; the offer the
  // display has still to be given; the offer it was given last.
  std::unique_ptr<xclipboard::SharedClipboard> clipboard_;
  std::unique_ptr<Offered> offered_;
  uint64_t claimed_ = 0;

  void* display_ = nullptr;    // SDL's X display, once a window shows it
  bool managerKnown_ = false;  // managed_ was read, at managerSeenAt_
  bool managed_ = false;
  DWORD managerSeenAt_ = 0;
  HWND focused_ = nullptr;   // the window of ours that the display has focused
  HWND expected_ = nullptr;  // the window the screen asked the focus for, while the answer may come
  DWORD expectedUntil_ = 0;
  bool unanswered_ = false;      // the last request had no answer in time
  int reasks_ = 0;               // how many more times an unanswered request is made again
  HWND refocusFrom_ = nullptr;   // the focused window that went, until the display follows the layer
  DWORD refocusUntil_ = 0;       // (bounded, should the layer never move it)
  HWND held_ = nullptr;          // the display's focus, taken for no choice of the user's (DisplayFocused)
  HWND chosen_ = nullptr;        // the window a taskbar or a pager asked the manager for, for the user
  DWORD chosenUntil_ = 0;        // (bounded, should the manager never give it)
  unsigned long focusTime_ = 0;  // an X time by which the display's focus was as last seen (RequestTime)
  unsigned long userTime_ = 0;   // the X time of the user's last press or release in our windows
  std::set<UINT> released_;      // buttons whose release was made up (CatchLostReleases)
  bool displayButton_ = false;   // the display's own event of SDL's next button event was given
  bool clocksKnown_ = false;     // clockGap_ is set: our clock less the server's
  DWORD clockGap_ = 0;
  bool inputStamped_ = false;  // the server's stamp of the input event SDL hands on next
  DWORD inputStamp_ = 0;
  std::vector<HWND> stacked_;      // the shown windows as last restacked, bottom first
  bool restackDue_ = true;         // the display may have restacked since (a window mapped or focused)
  HWND lastActive_ = nullptr;      // the layer's active window at the last pass
  bool focusOwed_ = false;         // the display has not followed the layer's last activation yet
  HWND arrangedActive_ = nullptr;  // the active window of the arrangement last brought into line
  bool mapsChanged_ = false;       // a window of ours was mapped or unmapped since the focus was placed
  bool focusDue_ = false;          // the focus is to be placed once the pass's events are read
  bool displayRestacked_ = false;  // the root's children changed since the stacking was last read
  // The menus and tips put back in place (X window, the X window it was put below or, for a tip on
  // top, above; 0: raised) since the layer's stacking last changed.
  std::set<std::pair<unsigned long, unsigned long>> placed_;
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
  // A click that gives a window the focus reaches it too, as on Windows (SDL would drop it).
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  if (!SDL_WasInit(SDL_INIT_VIDEO) && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return nullptr;
  const char* driver = SDL_GetCurrentVideoDriver();
  // Under X11 a window's pixels go to the screen through the display's own framebuffer (shared
  // memory). Left to itself SDL first loads the GL driver and makes a context to choose the way,
  // which costs most of a second of processor time before the first picture of the first window.
  // Other drivers may have no framebuffer of their own and keep SDL's choice.
  if (driver && std::strcmp(driver, "x11") == 0) {
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // The display gone (the session ended, a remote display dropped), the program ends at once; a
    // request that fails does not end it (SDL's start put in a handler that would).
    xmanager::EndWhenTheDisplayIsLost();
    xmanager::CatchErrors();
  }
  bool noDisplay = !driver || std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "offscreen") == 0;
  if (noDisplay && !forced) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return nullptr;
  }
  SDL_DisplayMode mode{};
  SIZE size{1920, 1080};
  if (SDL_GetDesktopDisplayMode(0, &mode) == 0 && mode.w > 0 && mode.h > 0) size = SIZE{mode.w, mode.h};
  SDL_StartTextInput();
  // The display's own events, for the times of the user's input (the focus requests' stamps).
  SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
  return new SdlScreen(size, driver && std::strcmp(driver, "x11") == 0);
}

}  // namespace user
