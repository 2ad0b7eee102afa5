// Full screen in the player, through the play window's button, entered with a video stopped (its
// first frame shown) or while it plays: the play window covers the screen with the video whole at
// its proportions on black, nothing of another window shows over it (the main window, nor the
// button's hover tip once it has gone), a play there runs to its end
// and the window keeps its place and the last picture, which differs from the first; the window is
// left through its button only and comes back to its place. What the user sees is read from the
// screen as the display stacks the windows.
#include <gtest/gtest.h>

#include <atomic>
#include <ostream>
#include <string>
#include <vector>

#include "Montaro/Play/PlayWinDlg.h"
#include "Montaro/Shell/DataManDlg.h"
#include "Montaro/Shell/QorEditorDlg.h"
#include "platform/user/TestDriver.h"
#include "tests/EndToEnd/kit/Looks.h"
#include "tests/EndToEnd/kit/Media.h"
#include "tests/EndToEnd/kit/PlayWindow.h"
#include "tests/EndToEnd/kit/Player.h"
#include "tests/EndToEnd/kit/ProgramCopy.h"
#include "tests/support/RunGate.h"

namespace {

// The video's quarters, and those of its last two seconds: the same mirrored, so that the last
// picture kept at the end is told from the first.
const std::vector<uint32_t> kQuarters = {e2e::kQuarterRed, e2e::kQuarterGreen, e2e::kQuarterBlue, e2e::kQuarterWhite};
const std::vector<uint32_t> kLastQuarters = {e2e::kQuarterGreen, e2e::kQuarterRed, e2e::kQuarterWhite,
                                             e2e::kQuarterBlue};
constexpr double kSeconds = 6, kLastFrom = 4;
constexpr double kAspect = 16.0 / 9.0;

// The first argument that is not an option: the file the player was started with.
bool StartedWithAFile() {
  const std::vector<std::string> args = ::testing::internal::GetArgvs();
  for (size_t i = 1; i < args.size(); ++i)
    if (!args[i].empty() && args[i][0] != '-') return true;
  return false;
}

using Look = e2e::ScreenLook;

// The video whole at its proportions, centred on black, over the screen, with nothing over it,
// showing a picture of the quarters given.
bool ShowsTheVideoFullScreen(const Look& look, const std::vector<uint32_t>& quarters) {
  return look.coversScreen && look.hidden == 0 && e2e::IsWholeAndCentred(look.box, look.width, look.height, kAspect) &&
         e2e::ColoursNear(look.quarters, quarters);
}
// Its first pictures, and its last.
bool ShowsTheFirstPicturesFullScreen(const Look& look) { return ShowsTheVideoFullScreen(look, kQuarters); }
bool ShowsTheLastPictureFullScreen(const Look& look) { return ShowsTheVideoFullScreen(look, kLastQuarters); }

enum class Entered { kStopped, kPlaying };
void PrintTo(Entered entered, std::ostream* out) { *out << (entered == Entered::kStopped ? "stopped" : "playing"); }

class EndToEndLumivoFullScreen : public ::testing::TestWithParam<Entered> {
 protected:
  // The play window of the player, handled as a user does.
  e2e::PlayWindowHand Hand(e2e::Player& player) {
    return e2e::PlayWindowHand(player, input_, [&player] { return player.Main().PlayWin(); });
  }

  user::TestDriver input_;
};

TEST_P(EndToEndLumivoFullScreen, TheVideoFillsTheScreenAtItsProportionsToTheEndOfItsPlay) {
  if (StartedWithAFile()) GTEST_SKIP() << "started with a file";
  const bool playing = GetParam() == Entered::kPlaying;
  e2e::MediaMaker media(e2e::ProgramCopyRoot() + "/UserFiles");
  const std::string file = media.PatternVideo("wide quarters.mp4", kSeconds, e2e::QuarterSquares(), kLastFrom,
                                              e2e::QuarterSquares(kLastQuarters), 640, 360, 10);
  ASSERT_FALSE(file.empty()) << media.LastLog();

  // The gate outlives the player, which ends the plays it started as it closes.
  testkit::RunGate gate;
  e2e::Player player("");
  ASSERT_TRUE(player.Running());
  e2e::PlayWindowHand hand = Hand(player);
  if (playing) {
    // The play is held at its first report a second in, while the window goes full screen.
    player.HoldASecondIn(gate);
  }
  PostMessage(player.MainWindow(), WM_COMMAND, ID_OPEN_FILE, 0);
  ASSERT_TRUE(player.ChooseFiles({file}));
  player.Idle();
  const auto [list, row] = player.OnUi([&] {
    CDataManDlg* playlist = player.Main().Playlist();
    return std::make_pair(playlist->GetSafeHwnd(), POINT(playlist->PlaylistRowRect(0).CenterPoint()));
  });
  ASSERT_NE(list, nullptr);
  const e2e::PlayWindowPlace windowed = hand.Place();
  const int ends = player.PlaysEnded();
  Look look;

  if (playing) {
    player.DoubleClick(list, row);
    ASSERT_TRUE(
        e2e::WaitFor([&] { return gate.Held() || player.PlaysEnded() > ends; }, e2e::kLongLimit, e2e::kUiLookPace));
    ASSERT_TRUE(gate.Held()) << "the play ended before a second of it";
  } else {
    input_.Click(list, row);
    input_.AdvanceTime(::GetDoubleClickTime() + 1);
    player.Idle();
  }
  hand.Press(kPlayButtonFullScreen);
  ASSERT_TRUE(hand.Place().fullScreen);
  EXPECT_TRUE(hand.WaitForScreen(ShowsTheFirstPicturesFullScreen, &look))
      << "in full screen, the screen shows " << look.Text();
  player.SavePicture(hand.Place().hwnd, playing ? "lumivo full screen playing.png" : "lumivo full screen.png");
  // The button's hover tip shows for its two seconds, which may have passed by the time the player
  // is idle again.
  hand.HoverOver(kPlayButtonFullScreen);
  EXPECT_TRUE(hand.WaitForTheTipToGo());
  look = hand.LookAtScreen();
  EXPECT_TRUE(ShowsTheFirstPicturesFullScreen(look)) << "once the hover tip has gone, the screen shows " << look.Text();

  // The play runs to its end in full screen: started there with the play button, or let go.
  if (playing)
    gate.Open();
  else
    hand.Press(kPlayButtonPlayPause);
  e2e::Player::PlayState seen;
  ASSERT_TRUE(player.FollowPlayToEnd(&seen, ends)) << "the play did not come to its end";
  EXPECT_TRUE(hand.Place().fullScreen);
  EXPECT_TRUE(hand.WaitForScreen(ShowsTheLastPictureFullScreen, &look))
      << "at the end of the play, the screen shows " << look.Text();
  player.SavePicture(hand.Place().hwnd, "lumivo full screen ended.png");
  hand.HoverOver(kPlayButtonPlayPause);
  EXPECT_TRUE(hand.WaitForTheTipToGo());
  look = hand.LookAtScreen();
  EXPECT_TRUE(ShowsTheLastPictureFullScreen(look)) << "after the end, the screen shows " << look.Text();

  // Back in the main window, in its place.
  hand.Press(kPlayButtonFullScreen);
  const e2e::PlayWindowPlace back = hand.Place();
  EXPECT_FALSE(back.fullScreen);
  EXPECT_EQ(back.parent, windowed.parent);
  EXPECT_TRUE(::EqualRect(&back.window, &windowed.window));
  if (playing) player.OnUi([&] { player.Main().PlayWin()->m_dllPlayer->progressGate = nullptr; });
}

INSTANTIATE_TEST_SUITE_P(Table, EndToEndLumivoFullScreen, ::testing::Values(Entered::kStopped, Entered::kPlaying),
                         [](const ::testing::TestParamInfo<Entered>& info) {
                           return info.param == Entered::kStopped ? std::string("WhileStopped")
                                                                  : std::string("WhilePlaying");
                         });

}  // namespace
