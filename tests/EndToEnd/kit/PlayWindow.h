// A program's play window as a user handles it in full screen and out of it: where it stands, what
// the screen shows over its video area, its buttons pressed and hovered over as a hand does, and
// the hover tip that a button shows. The editor's and the player's tests alike.
#pragma once

#include <functional>
#include <string>
#include <utility>

#include "platform/user/TestDriver.h"
#include "platform/user/WinUser.h"
#include "tests/EndToEnd/kit/AppSession.h"
#include "tests/EndToEnd/kit/Looks.h"

class CPlayWinDlg;

namespace e2e {

// Where the play window stands.
struct PlayWindowPlace {
  HWND hwnd = nullptr;
  HWND parent = nullptr;
  RECT window{};  // on the screen
  RECT video{};   // its video area, in its client coordinates
  RECT videoOnScreen{};
  bool fullScreen = false;
  bool started = false;
  bool paused = false;
};

class PlayWindowHand {
 public:
  // `playWin` answers the program's play window, on the program's thread; `input` is the test's
  // driver, whose clock stamps the clicks.
  PlayWindowHand(AppSession& app, user::TestDriver& input, std::function<CPlayWinDlg*()> playWin)
      : app_(app), input_(&input), playWin_(std::move(playWin)) {}
  // The same with the session's own hands (its seat) giving the presses, on real time: a press of
  // the button pressed last is a click of its own (the seat keeps the double-click time apart).
  PlayWindowHand(AppSession& app, std::function<CPlayWinDlg*()> playWin) : app_(app), playWin_(std::move(playWin)) {}

  PlayWindowPlace Place();
  // What the screen shows over the play window's video area.
  ScreenLook LookAtScreen();
  // Waits until what the screen shows there satisfies `shows`; `look` is what it showed last.
  bool WaitForScreen(const std::function<bool(const ScreenLook&)>& shows, ScreenLook* look);

  // Presses a button of the play window as a user clicks it; each press is a click of its own.
  void Press(int button);
  // The pointer moves on over the button, as a user's hand does once the window has come up under
  // it (full screen puts another button there): from the middle of the window onto the button, so
  // that the pointer is seen coming into it, and the button's hover tip shows.
  void HoverOver(int button);
  // Whether the screen shows the program's hover tip: the tip is up and what the screen shows at
  // its place is the tip itself, over whatever lies beneath (the full-screen play window too).
  bool TipShows();
  // The window that owns the hover tip, which the tip stands above whatever comes forward.
  HWND TipOwner();
  // Waits until the hover tip has gone.
  bool WaitForTheTipToGo();

 private:
  // The window and the centre of the button, in its client coordinates.
  std::pair<HWND, POINT> ButtonAt(int button);

  AppSession& app_;
  user::TestDriver* input_ = nullptr;
  std::function<CPlayWinDlg*()> playWin_;
};

}  // namespace e2e
