// The window layer's one interface to the screen. Two implementations: the headless screen
// (top-level windows are plain pixel stores) and the SDL screen (each top-level window an SDL
// window). Internal to the module; the core calls it with the state lock NOT held unless a method
// says otherwise.
//
// The screen follows the window layer, never the other way round: whenever the top-level windows
// change in a way the display shows (made, shown, hidden, moved, restacked, activated, retitled,
// given another owner), the layer tells the screen that the display is out of line
// (`OutOfLine`), and the screen brings the whole display into line with the layer's arrangement
// (`ArrangementNow`) in one pass: what it shows, where, in what order, and which window has the
// focus. What the screen reports back (the user moved, closed or focused a window) goes into the
// layer through Input.h.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/WinTypes.h"

namespace user {

struct IconPicture;

// What the display is told a top-level window is, so that a window manager stacks and focuses it
// as the window layer does.
enum class ScreenKind {
  kPlain,  // a window of its own (the main window, a window without an owner)
  kOwned,  // a window that belongs to another one, its owner (a dialog, a message box, a page)
  kMenu,   // a menu or a drop-down list: never managed, never focused
  kTip,    // a tip: the same
};

// A top-level window as the display should show it.
struct ScreenWindow {
  HWND hwnd = nullptr;
  ScreenKind kind = ScreenKind::kPlain;
  HWND owner = nullptr;  // the top-level window it belongs to (kOwned)
  RECT rect{};           // screen coordinates
  bool shown = false;    // visible and not minimised
  bool minimized = false;
  bool maximized = false;
  bool resizable = false;  // the user may size it (a sizing frame, or maximised)
  bool topmost = false;
  bool toolWindow = false;
  // An entry of its own in the taskbar and the window list: a window of its own with a title that
  // is not a tool window, as Windows' taskbar lists windows (an owned window has none, and one
  // without a title would be an entry without a name).
  bool listed = false;
  // A window of its own or an owned one, not maximised, that covers the whole screen: the desktop's
  // panels and taskbars go under it, as Windows' taskbar goes under a window that covers its
  // monitor.
  bool fullScreen = false;
  BYTE alpha = 255;
  std::string title;
};

// The top-level windows that have a backing store, in the window layer's z-order (top first), and
// the active window.
struct ScreenArrangement {
  std::vector<ScreenWindow> windows;
  HWND active = nullptr;
};

// The arrangement the layer holds now (takes the state lock).
ScreenArrangement ArrangementNow();
// Tells the screen that the display no longer shows the layer's arrangement (GetScreen().OutOfLine()).
void ScreenOutOfLine();

class Screen {
 public:
  virtual ~Screen() = default;
  virtual const char* Name() const = 0;
  virtual SIZE Size() const = 0;
  // The part of the screen that a maximised window fills: the display's work area, which leaves the
  // desktop's panels and taskbars out (as Windows' maximised windows leave its taskbar), the whole
  // screen where there is none. Any thread; the state lock may be held.
  virtual RECT WorkArea() const {
    const SIZE s = Size();
    return RECT{0, 0, s.cx, s.cy};
  }

  // The display no longer shows ArrangementNow(): the screen brings it into line, in one pass, at
  // its next chance (the SDL screen when the thread that owns its events next waits for a message;
  // the headless screen at once). Any thread; the state lock may be held.
  virtual void OutOfLine() = 0;
  // The top-level window is gone (or no longer top-level): its display window goes.
  virtual void Destroy(HWND hwnd) = 0;
  // The window's backing store changed; show it when convenient.
  virtual void Present(HWND hwnd) = 0;

  // The window's icon, shown by the desktop for the window (and while it is minimised); null
  // takes it away.
  virtual void SetIcon(HWND hwnd, std::shared_ptr<const IconPicture> icon) = 0;

  virtual void SetCursorShape(int systemCursorId) = 0;
  // A cursor picture of the program's own, animated when it has steps.
  virtual void SetCursorPicture(std::shared_ptr<const IconPicture> cursor) = 0;
  virtual void WarpCursor(POINT screen) = 0;

  // Called by the waits of every thread: the thread that owns the screen's events translates them
  // into input; other threads return at once.
  virtual void PumpEvents() = 0;
  // How long a waiting thread may sleep before it must call PumpEvents again (0: no limit).
  virtual int PollIntervalMs() const = 0;

  // The calling thread is ending, and its windows go next without a word to them (the thread-exit
  // clean-up). When it is the thread that owns the screen's events, the program is ending: the SDL
  // screen then no longer touches the display (its windows go with the connection), so that nothing
  // of the program's end waits on the display.
  virtual void ThreadEnds() {}

  // The display's own id of the window that shows a top-level window (an X window id under X11);
  // 0 when there is none. Any thread.
  virtual unsigned long DisplayWindowOf(HWND) const { return 0; }

  // ---- The clipboard shared with the display's other programs ----
  // What the clipboard (Clipboard.cpp) needs of the display: the SDL screen under X11 shares the
  // clipboard's text with every program of the display (the CLIPBOARD selection, as UTF-8); the
  // headless screen shares nothing, and the clipboard stays within the process. Text is UTF-8.

  // True when the display has a clipboard that other programs share.
  virtual bool SharesClipboard() const { return false; }
  // The program takes the shared clipboard, as Windows' EmptyClipboard makes it the owner, and
  // offers `text` in it from now on (none: the clipboard holds nothing other programs can take).
  // Any thread: the display is told at once on the screen's thread, and from another thread when
  // the screen's thread next waits for a message (no SDL or X call runs on the calling thread);
  // HoldsClipboard is true from the call on.
  virtual void OfferClipboard(std::optional<std::string> /*text*/) {}
  // True while the program's last offer stands: no other program has taken the shared clipboard
  // since (false before the first offer). Any thread.
  virtual bool HoldsClipboard() const { return false; }
  // The text that another program holding the shared clipboard offers, asked of it; each answer is
  // waited for about a second at most, and a holder that does not answer in that time gives none
  // (and keeps its clipboard). None also when nobody offers text. A multi-megabyte text comes in
  // steps (each step waited for as an answer); what does not fit the clipboard's bound of text is
  // left out. Any thread: the screen's thread asks (another thread waits for it, handling the
  // messages sent to it meanwhile), and a call that the screen's thread does not take up within
  // about a second (it waits without taking its messages, for the caller perhaps) gives none and
  // asks nothing.
  virtual std::optional<std::string> OthersText() { return std::nullopt; }
  // True when another program holding the shared clipboard offers text (the same rules).
  virtual bool OthersOfferText() { return false; }
};

// The screen of this process, chosen on first use: headless when MONTARO_HEADLESS=1 or when no
// display can be opened, else SDL.
Screen& GetScreen();

Screen* MakeHeadlessScreen();
// The headless screen's stacking of the shown top-level windows, top first, as a display without a
// window manager shows them once the screen has brought it into line with the layer; empty on
// another screen.
std::vector<HWND> HeadlessStacking();
Screen* MakeSdlScreen();  // null when SDL cannot open a display

}  // namespace user
