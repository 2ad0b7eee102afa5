// The window layer's one interface to the screen. Two implementations: the headless screen
// (top-level windows are plain pixel stores) and the SDL screen (each top-level window an SDL
// window). Internal to the module; the core calls it with the state lock NOT held unless a method
// says otherwise.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/base/WinTypes.h"

namespace user {

struct IconPicture;

class Screen {
 public:
  virtual ~Screen() = default;
  virtual const char* Name() const = 0;
  virtual SIZE Size() const = 0;

  // Top-level windows. `rect` is in screen coordinates.
  virtual void Create(HWND hwnd, const RECT& rect, DWORD style, DWORD exStyle) = 0;
  virtual void Destroy(HWND hwnd) = 0;
  virtual void Show(HWND hwnd, bool show) = 0;
  virtual void Minimize(HWND hwnd) = 0;
  virtual void Place(HWND hwnd, const RECT& rect) = 0;
  virtual void Raise(HWND hwnd) = 0;
  virtual void SetTopmost(HWND hwnd, bool topmost) = 0;
  virtual void SetOpacity(HWND hwnd, BYTE alpha) = 0;
  virtual void SetTitle(HWND hwnd, const std::string& title) = 0;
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

  // The display's own id of the window that shows a top-level window (an X window id under X11);
  // 0 when there is none. Any thread.
  virtual unsigned long DisplayWindowOf(HWND) const { return 0; }
};

// The screen of this process, chosen on first use: headless when MONTARO_HEADLESS=1 or when no
// display can be opened, else SDL.
Screen& GetScreen();

Screen* MakeHeadlessScreen();
// The headless screen's stacking of the top-level windows, top first, as a display without a window
// manager would stack them from the screen's calls (made, shown or raised: on top); empty on another
// screen.
std::vector<HWND> HeadlessStacking();
Screen* MakeSdlScreen();  // null when SDL cannot open a display

}  // namespace user
