// A case of the display tier: the program runs on the SDL screen of a real X display that the case
// starts for itself (XDisplay: Xvfb and a window manager, the case's parameter: "none", "openbox",
// "metacity", "icewm" or "fluxbox", desktops with a taskbar along the foot of the screen, or
// "xfwm4", XFCE with its panel along the top), the user's hands are real X input (XSeat) and what
// the user sees is read from the X server's screen, not from the window layer's pictures. A case
// run with MONTARO_DISPLAY_ATTACH naming a display (a program of another case, started by it) runs
// on that display instead, starting neither server nor manager.
//
// At its end a case fails when a request of the program's own connection to the display failed
// where the program did not expect it (it writes it and goes on; the tier holds it a fault) or when
// the window manager no longer runs.
//
// The program's screen is chosen once in a process, when the first window is made: so a process
// runs one case of the tier (ctest starts each case in a process of its own). Sessions made in the
// case take the X seat.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/user/WinUser.h"
#include "tests/EndToEnd/Display/XDisplay.h"
#include "tests/EndToEnd/kit/Looks.h"
#include "tests/EndToEnd/kit/Seat.h"
#include "tests/EndToEnd/kit/Waits.h"

namespace e2e {

// The managers the tier runs under, and the case names they give.
inline const std::vector<std::string> kWindowManagers = {"none", "openbox", "metacity", "icewm", "fluxbox", "xfwm4"};
std::string ManagerName(const ::testing::TestParamInfo<std::string>& info);

class DisplayCase : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override;
  void TearDown() override;
  // The manager the display starts with: the case's (a case that starts its manager later, with
  // Display().StartManager, answers "none").
  virtual std::string ManagerAtStart() const { return GetParam(); }
  // True in a case run by another case on that one's display (MONTARO_DISPLAY_ATTACH).
  static bool Attached();
  // For a case whose display starts without a manager (ManagerAtStart "none"): starts the case's
  // manager as soon as a first window shows on the display, as a session's autostart starts one just
  // after the programs started before it; ManagerStarted waits for that start and tells whether the
  // manager came up.
  void StartManagerOnFirstWindow();
  bool ManagerStarted();

  XDisplay& Display() { return *display_; }
  XSeat& Hands() { return *seat_; }
  // Ends the X server as a session's end does (the seat first, so that the test touches the
  // display no more); the case's end then looks at the display no more either.
  void EndTheServer();

  // Where the client rectangle `client` of a window shows on the X screen (root coordinates),
  // through the X window of its top-level window; empty when that is not shown.
  RECT OnScreen(HWND hwnd, const RECT& client);
  // Where the top-level window's X window lies on the X screen.
  RECT XWindowRect(HWND top);
  // What the X screen shows over a client rectangle of a window (0xRRGGBB, rows top-down).
  std::vector<uint32_t> ScreenOver(HWND hwnd, const RECT& client, int* width, int* height);
  // The share of the pixels of a top-level window, as the window layer holds its picture, that the
  // X screen shows alike where the display shows the window: 1 for a window shown whole and
  // uncovered, near 0 for one that is hidden, unpainted or elsewhere.
  double ShownShare(HWND top);
  // The pixels of a client rectangle of a window that the X screen shows otherwise than the window
  // layer holds them: where another window stands over them, or the window is not shown.
  size_t CoveredIn(HWND hwnd, const RECT& client);
  // The title the window manager reads from the X window of a top-level window.
  std::string Title(HWND top);
  // Every entry of the taskbar and the window list has a name, none is a window that belongs to
  // another (a dialog, a box): Windows' taskbar lists neither; and under a manager the program's
  // main window `main` has its entry, named with its title. `seen` tells the entries.
  bool TaskbarNamesEachEntry(HWND main, std::string* seen);

  // What the X screen shows of a play window: where its X window lies, and over its video area
  // (`video`, client coordinates) the part that is not black, where it lies and the mean colours of
  // its quarters; how much of the window the screen shows as the program holds it, and how many
  // pixels of the video area, and of the buttons and seek bar below it, it shows otherwise (another
  // window over the play: a panel or a taskbar over its buttons).
  struct VideoLook {
    RECT window{};
    PictureBox box;
    int width = 0, height = 0;
    std::vector<uint32_t> quarters;
    double shown = 0;
    size_t covered = 0;
    size_t controlsCovered = 0;
    // The play window over the whole X screen, its video whole at the proportions `aspect`,
    // centred on black, in one of the quarters given, the window shown as it holds it and nothing
    // over its video, its buttons or its seek bar.
    bool FullScreen(double aspect, const std::vector<std::vector<uint32_t>>& quarterSets) const;
    std::string Text() const;
  };
  VideoLook LookAtVideo(HWND play, const RECT& video);

  // Waits (bounded) until `shows` holds; when it does not, the screen is saved as a picture named
  // after the case and `what` in the run's Pictures folder. Answers shows().
  bool WaitForScreen(const std::function<bool()>& shows, const std::string& what,
                     std::chrono::milliseconds limit = kStepLimit);
  // The screen as a picture of the run's Pictures folder; its path.
  std::string SaveScreen(const std::string& what);

 private:
  void EndSeat();

  std::unique_ptr<XDisplay> display_;
  std::unique_ptr<XSeat> seat_;
  bool serverEnded_ = false;
  // The thread that starts a manager late, and stays until the case ends (EndLateManager).
  void EndLateManager();
  std::thread lateManager_;
  std::promise<bool> managerUp_;
  std::mutex lateMutex_;
  std::condition_variable lateEnd_;
  bool caseEnded_ = false;  // under lateMutex_
};

}  // namespace e2e
