// The player on a real X display, under each window manager: its main window comes up with a
// title, a video opened through its Open dialog plays, the play goes full screen while it runs
// (held at a second in, so that it certainly still runs) and comes to its end there, the X screen
// covered by the video whole at its proportions to the last picture, its buttons over any taskbar
// and every taskbar entry named; the full-screen button at the screen's foot leaves full screen. Its
// Open dialog takes a path pasted from another program.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "Montaro/Play/PlayWinDlg.h"
#include "Montaro/Shell/DataManDlg.h"
#include "Montaro/Shell/QorEditorDlg.h"
#include "platform/user/CommDlg.h"
#include "tests/EndToEnd/Display/DisplayCase.h"
#include "tests/EndToEnd/kit/Looks.h"
#include "tests/EndToEnd/kit/Media.h"
#include "tests/EndToEnd/kit/PlayWindow.h"
#include "tests/EndToEnd/kit/Player.h"
#include "tests/EndToEnd/kit/ProgramCopy.h"
#include "tests/support/RunGate.h"
#include "tests/support/XClipboardPeer.h"

namespace {

// A 1080p video of ten seconds: four quarters, mirrored for its last five seconds, so that the
// last picture kept at the end is told from the first.
const std::vector<uint32_t> kQuarters = {e2e::kQuarterRed, e2e::kQuarterGreen, e2e::kQuarterBlue, e2e::kQuarterWhite};
const std::vector<uint32_t> kLastQuarters = {e2e::kQuarterGreen, e2e::kQuarterRed, e2e::kQuarterWhite,
                                             e2e::kQuarterBlue};
constexpr double kAspect = 16.0 / 9.0;

class DisplayLumivo : public e2e::DisplayCase {};

TEST_P(DisplayLumivo, PlaysAVideoIntoFullScreenToItsEnd) {
  e2e::MediaMaker media(e2e::ProgramCopyRoot() + "/UserFiles");
  const std::string file = media.PatternVideo("quarters 1080p.mp4", 10, e2e::QuarterSquares(), 5,
                                              e2e::QuarterSquares(kLastQuarters), 1920, 1080, 10);
  ASSERT_FALSE(file.empty()) << media.LastLog();

  // The gate outlives the player, which ends the plays it started as it closes.
  testkit::RunGate gate;
  e2e::Player player("");
  ASSERT_TRUE(player.Running());
  const HWND main = player.MainWindow();
  EXPECT_TRUE(WaitForScreen([&] { return ShownShare(main) > 0.9; }, "main window"))
      << "the main window is not shown on the X screen (" << ShownShare(main) << " of it)";
  std::string title;
  EXPECT_TRUE(WaitForScreen([&] { return !(title = Title(main)).empty(); }, "title", std::chrono::seconds(30)))
      << "the main window's X window has no title";
  std::string entries;
  EXPECT_TRUE(WaitForScreen([&] { return TaskbarNamesEachEntry(main, &entries); }, "taskbar"))
      << "the taskbar lists " << entries;

  // Held at its first report a second in, while the window goes full screen.
  const int ends = player.PlaysEnded();
  ASSERT_TRUE(player.PlayToTheGate(file, gate)) << "the play did not come to a second in";

  e2e::PlayWindowHand hand(player, [&player] { return player.Main().PlayWin(); });
  hand.Press(kPlayButtonFullScreen);
  const e2e::PlayWindowPlace place = hand.Place();
  ASSERT_TRUE(place.fullScreen);
  VideoLook look;
  EXPECT_TRUE(
      WaitForScreen([&] { return (look = LookAtVideo(place.hwnd, place.video)).FullScreen(kAspect, {kQuarters}); },
                    "full screen playing"))
      << "in full screen during the play, the X screen shows " << look.Text();
  EXPECT_TRUE(TaskbarNamesEachEntry(main, &entries)) << "in full screen, the taskbar lists " << entries;

  gate.Open();
  e2e::Player::PlayState state;
  ASSERT_TRUE(player.FollowPlayToEnd(&state, ends)) << "the play did not come to its end";
  EXPECT_TRUE(hand.Place().fullScreen);
  EXPECT_TRUE(
      WaitForScreen([&] { return (look = LookAtVideo(place.hwnd, place.video)).FullScreen(kAspect, {kLastQuarters}); },
                    "full screen ended"))
      << "at the end of the play in full screen, the X screen shows " << look.Text();

  hand.Press(kPlayButtonFullScreen);
  EXPECT_FALSE(hand.Place().fullScreen);
  EXPECT_TRUE(WaitForScreen([&] { return ShownShare(main) > 0.9; }, "back in the window"))
      << "back from full screen, the main window is not shown on the X screen (" << ShownShare(main) << " of it)";
  player.OnUi([&] { player.Main().PlayWin()->m_dllPlayer->progressGate = nullptr; });
}

// The Open dialog's name field takes the path of a video that another program of the display holds
// on the clipboard, pasted with Ctrl+V: the playlist gets the video, and that program keeps its
// clipboard.
TEST_P(DisplayLumivo, TheOpenDialogTakesAPathPastedFromAnotherProgram) {
  e2e::MediaMaker media(e2e::ProgramCopyRoot() + "/UserFiles");
  const std::string file =
      media.PatternVideo("pasted.mp4", 2, e2e::QuarterSquares(), 1, e2e::QuarterSquares(), 320, 240, 10);
  ASSERT_FALSE(file.empty()) << media.LastLog();
  testkit::ClipboardPeer other(Display().Name());
  ASSERT_TRUE(other.Connected());
  ASSERT_TRUE(other.Hold(file, testkit::ClipboardPeer::Answers::kUtf8));
  e2e::Player player("");
  ASSERT_TRUE(player.Running());
  PostMessage(player.MainWindow(), WM_COMMAND, ID_OPEN_FILE, 0);
  const HWND dialog = player.WaitForWindow([](HWND h) { return ::GetDlgItem(h, IDC_FILE_NAME) != nullptr; });
  ASSERT_NE(dialog, nullptr) << "the Open dialog did not come";
  const HWND name = ::GetDlgItem(dialog, IDC_FILE_NAME);
  RECT field{};
  player.OnUi([&] { ::GetClientRect(name, &field); });
  player.Click(name, POINT{(field.left + field.right) / 2, (field.top + field.bottom) / 2});
  Hands().KeyDown(VK_CONTROL);
  Hands().Press('V');
  Hands().KeyUp(VK_CONTROL);
  ASSERT_TRUE(e2e::WaitFor([&] { return player.WindowText(name) == file; }))
      << "the name field holds \"" << player.WindowText(name) << "\" after the paste";
  EXPECT_EQ(other.Owner(), other.HoldingWindow()) << "the player took the clipboard in pasting";
  Hands().Press(VK_RETURN);
  EXPECT_TRUE(player.WaitGone(dialog)) << "the Open dialog stayed after the pasted path";
  const auto listed = [&] {
    return player.OnUi([&] {
      std::vector<std::string> paths;
      CDataManDlg* list = player.Main().Playlist();
      for (INT_PTR i = 0; list && i < list->m_arrPlayPaths.GetSize(); ++i) paths.emplace_back(list->m_arrPlayPaths[i]);
      return paths;
    });
  };
  EXPECT_TRUE(
      e2e::WaitFor([&] { return listed() == std::vector<std::string>{file}; }, e2e::kStepLimit, e2e::kUiLookPace))
      << "the playlist does not hold the pasted video alone";
}

INSTANTIATE_TEST_SUITE_P(, DisplayLumivo, ::testing::ValuesIn(e2e::kWindowManagers), e2e::ManagerName);

// The display starts without a window manager; the case's own starts just after the player, as a
// session's autostart starts one (while the player starts, once its first window shows).
class DisplayLumivoLateManager : public DisplayLumivo {
 protected:
  std::string ManagerAtStart() const override { return "none"; }
};

// The player outlives a window manager that starts with it: the main window shows with its
// taskbar entry, and a video opened through its Open dialog plays to its end in the window.
TEST_P(DisplayLumivoLateManager, ThePlayerGoesOnUnderAManagerThatStartsJustAfterIt) {
  if (GetParam() == "none") GTEST_SKIP() << "no manager to start";
  e2e::MediaMaker media(e2e::ProgramCopyRoot() + "/UserFiles");
  const std::string file =
      media.PatternVideo("quarters.mp4", 3, e2e::QuarterSquares(), 2, e2e::QuarterSquares(kLastQuarters), 640, 360, 10);
  ASSERT_FALSE(file.empty()) << media.LastLog();
  StartManagerOnFirstWindow();
  e2e::Player player("");
  ASSERT_TRUE(player.Running());
  ASSERT_TRUE(ManagerStarted()) << GetParam() << " did not come up: " << Display().Problem();
  const HWND main = player.MainWindow();
  EXPECT_TRUE(WaitForScreen([&] { return ShownShare(main) > 0.9; }, "under the manager started late"))
      << "the main window is not shown on the X screen (" << ShownShare(main) << " of it)";
  std::string entries;
  EXPECT_TRUE(WaitForScreen([&] { return TaskbarNamesEachEntry(main, &entries); }, "taskbar"))
      << "the taskbar lists " << entries;
  const int ends = player.PlaysEnded();
  ASSERT_TRUE(player.OpenAndPlay(file));
  e2e::Player::PlayState state;
  ASSERT_TRUE(player.FollowPlayToEnd(&state, ends)) << "the play did not come to its end";
  e2e::PlayWindowHand hand(player, [&player] { return player.Main().PlayWin(); });
  const e2e::PlayWindowPlace place = hand.Place();
  int w = 0, h = 0;
  std::vector<uint32_t> shown;
  EXPECT_TRUE(WaitForScreen(
      [&] {
        shown = ScreenOver(place.hwnd, place.video, &w, &h);
        int pw = 0, ph = 0;
        const std::vector<uint32_t> part = e2e::LitPart(shown, w, h, &pw, &ph);
        return e2e::ColoursNear(e2e::QuarterColours(part, pw, ph), kLastQuarters);
      },
      "the play's end"))
      << "at the end of the play, the X screen shows no last picture over the play window's video";
}

INSTANTIATE_TEST_SUITE_P(, DisplayLumivoLateManager, ::testing::ValuesIn(e2e::kWindowManagers), e2e::ManagerName);

}  // namespace
