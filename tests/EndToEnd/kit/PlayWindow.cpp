/*
 * The play window's state is read on the program's thread through OnUi and handed back as plain
 * values, which the looks and gestures then use from the test's side. ButtonAt supplies the target
 * of both Press and HoverOver. These go through the test driver when there is one, otherwise
 * through the session's hands, and end with Idle.
 */
#include "tests/EndToEnd/kit/PlayWindow.h"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "Montaro/App/QorEditor.h"
#include "Montaro/Play/PlayWinDlg.h"
#include "tests/EndToEnd/kit/Waits.h"

namespace e2e {

PlayWindowPlace PlayWindowHand::Place() {
  // One OnUi call reads all the fields, so they describe the same moment. Without a play window
  // the default place comes back, its `hwnd` null.
  return app_.OnUi([&] {
    PlayWindowPlace p;
    CPlayWinDlg* play = playWin_();
    if (!play) return p;
    p.hwnd = play->GetSafeHwnd();
    p.parent = ::GetParent(p.hwnd);
    ::GetWindowRect(p.hwnd, &p.window);
    p.video = play->m_rcVideo;
    // MapWindowPoints converts in place, so the client rectangle is copied first and then mapped
    // as its two corner points.
    p.videoOnScreen = p.video;
    ::MapWindowPoints(p.hwnd, nullptr, reinterpret_cast<POINT*>(&p.videoOnScreen), 2);
    p.fullScreen = play->m_bFullScreen != 0;
    p.started = play->m_bStarted != 0;
    p.paused = play->m_bStarted && play->m_bShowPlaySymbol;
    return p;
  });
}

ScreenLook PlayWindowHand::LookAtScreen() {
  const PlayWindowPlace p = Place();
  return LookAtScreenOver(p.hwnd, p.video, p.videoOnScreen, p.window);
}

bool PlayWindowHand::WaitForScreen(const std::function<bool(const ScreenLook&)>& shows, ScreenLook* look) {
  // `look` must not be null; it is overwritten at each try and so holds the last look even when
  // the wait fails.
  return WaitFor([&] { return shows(*look = LookAtScreen()); }, kStepLimit, kUiLookPace);
}

std::pair<HWND, POINT> PlayWindowHand::ButtonAt(int button) {
  return app_.OnUi([&] {
    // Needs an existing play window and a valid button index, as neither is checked here.
    CPlayWinDlg* play = playWin_();
    return std::make_pair(play->GetSafeHwnd(), POINT(play->m_rcButtons[button].CenterPoint()));
  });
}

void PlayWindowHand::Press(int button) {
  const auto [hwnd, at] = ButtonAt(button);
  if (input_) {
    input_->Click(hwnd, at);
    // Moves the driver's clock just past the double-click time (501 ms for a setting of 500), so
    // the next press cannot pair with this one as a double click.
    input_->AdvanceTime(::GetDoubleClickTime() + 1);
  } else {
    app_.Hands().Click(hwnd, at);
  }
  app_.Idle();
}

void PlayWindowHand::HoverOver(int button) {
  const auto [hwnd, at] = ButtonAt(button);
  RECT client{};
  app_.OnUi([&] { ::GetClientRect(hwnd, &client); });
  if (input_) {
    input_->MouseMove(hwnd, POINT{client.right / 2, client.bottom / 2});
    input_->MouseMove(hwnd, POINT{at.x + 1, at.y});
  } else {
    app_.Hands().MouseMove(hwnd, POINT{client.right / 2, client.bottom / 2});
    app_.Hands().MouseMove(hwnd, POINT{at.x + 1, at.y});
  }
  app_.Idle();
}

bool PlayWindowHand::TipShows() { return app_.LookAtHelpTip().shows; }

HWND PlayWindowHand::TipOwner() { return app_.LookAtHelpTip().owner; }

bool PlayWindowHand::WaitForTheTipToGo() {
  const bool gone =
      WaitFor([&] { return !app_.OnUi([&] { return ::IsWindowVisible(app_.App().m_dlgHelpTip.GetSafeHwnd()) != 0; }); },
              kStepLimit, kUiLookPace);
  app_.Idle();
  return gone;
}

}  // namespace e2e
