// The editor's preview in full screen, through the play window's full-screen button, as a user
// switches it: the still picture and the play follow every switch at once, the project's frame is
// shown whole at the project's proportions on black over the screen, and nothing of another window
// shows over it (the main window, the timeline's position tip), to the end of a play, but the hover
// tip of its own buttons, which the screen shows above it; the window is left through its button
// only and comes back to its place. What the user sees is read from the
// screen as the display stacks the windows. The play's time is the test's: the timer clock stands
// still and moves a frame at a time (the clip has no sound, so the preview's clock is that clock).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Montaro/Play/PlayWinDlg.h"
#include "Montaro/Shell/QorEditorDlg.h"
#include "ReUse/HulTimeline/AVPlayer.h"
#include "platform/user/TestDriver.h"
#include "tests/EndToEnd/kit/Editor.h"
#include "tests/EndToEnd/kit/Looks.h"
#include "tests/EndToEnd/kit/Media.h"
#include "tests/EndToEnd/kit/PlayWindow.h"
#include "tests/EndToEnd/kit/ProgramCopy.h"
#include "tests/EndToEnd/kit/Waits.h"

namespace {

const std::vector<uint32_t> kQuarters = {e2e::kQuarterRed, e2e::kQuarterGreen, e2e::kQuarterBlue, e2e::kQuarterWhite};

using Look = e2e::ScreenLook;

// Full screen: the project's frame whole at its proportions, centred on black, over the screen,
// with nothing over it.
bool ShowsTheProjectFullScreen(const Look& look, double aspect) {
  return look.coversScreen && look.hidden == 0 && e2e::IsWholeAndCentred(look.box, look.width, look.height, aspect) &&
         e2e::ColoursNear(look.quarters, kQuarters);
}
// In the window: the frame over the whole video area, as the editor's preview shows it there.
bool ShowsTheProjectInTheWindow(const Look& look) {
  return look.hidden == 0 && look.box.width >= look.width - 2 && look.box.height >= look.height - 2 &&
         e2e::ColoursNear(look.quarters, kQuarters);
}

// Gives the timer clock back to real time when it goes: declared after the editor, it goes first,
// so the editor closes on real time however the test ends.
struct RealTimersAtTheEnd {
  user::TestDriver& input;
  ~RealTimersAtTheEnd() { input.UseRealTimers(); }
};

class EndToEndFullScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    e2e::MediaMaker media(e2e::ProgramCopyRoot() + "/UserFiles");
    // A silent 4:3 clip, its quarters in four colours; the screen is checked against the proportions
    // of the project it is placed in, narrower than the screen's video area.
    file_ = media.PatternVideo("quarters.mp4", 8, e2e::QuarterSquares(), 320, 240, 10);
    ASSERT_FALSE(file_.empty()) << media.LastLog();
  }

  // Moves the play's time by `frames` frame steps and waits until a picture has been composed at
  // the last of them.
  bool Step(e2e::Editor& editor, const CAVPlayer* engine, double step, int frames = 1) {
    const int64_t composed = engine->composedFrames.load();
    input_.AdvanceTimers(static_cast<DWORD>(step * frames + 0.5));
    return e2e::WaitFor([&] { return engine->composedFrames.load() > composed; }) && editor.Idle();
  }

  // The play window of the editor, handled as a user does.
  e2e::PlayWindowHand Hand(e2e::Editor& editor) {
    return e2e::PlayWindowHand(editor, input_,
                               [&editor] { return dynamic_cast<CPlayWinDlg*>(editor.Main().m_pPlayWin); });
  }
  // The pointer moves on over the button: the screen shows its hover tip, over the window, which
  // owns it and so keeps it above itself.
  void HoverOver(e2e::PlayWindowHand& hand, int button) {
    hand.HoverOver(button);
    EXPECT_TRUE(hand.TipShows()) << "the screen shows no hover tip over the button";
    EXPECT_EQ(hand.TipOwner(), hand.Place().hwnd) << "the hover tip is not the full-screen window's own";
  }
  // Advances the timer clock past the hover tip's time, so that the tip goes.
  void LetTheTipGo(e2e::PlayWindowHand& hand) {
    input_.AdvanceTimers(2100);
    EXPECT_TRUE(hand.WaitForTheTipToGo());
  }
  // Leaves full screen through its button: the window is back in its place, showing the project
  // at the window's size.
  void LeaveFullScreen(e2e::PlayWindowHand& hand, const RECT& windowed) {
    hand.Press(kPlayButtonFullScreen);
    const e2e::PlayWindowPlace back = hand.Place();
    EXPECT_FALSE(back.fullScreen);
    EXPECT_TRUE(::EqualRect(&back.window, &windowed));
    Look look;
    EXPECT_TRUE(hand.WaitForScreen(ShowsTheProjectInTheWindow, &look))
        << "back in the window, the still shows " << look.Text();
  }

  double ProjectAspect(e2e::Editor& editor) {
    return editor.OnUi([&] {
      const ProjectRecord* project = editor.Main().m_projManager.GetCurrentProject();
      return project && project->videoInfo.height > 0
                 ? static_cast<double>(project->videoInfo.width) / project->videoInfo.height
                 : 0.0;
    });
  }

  std::string file_;
  user::TestDriver input_;
};

// Stopped: the still follows full screen at once, at the project's proportions, and stays the only
// thing on the screen when the hover tip goes; a play started in full screen is shown so too; back
// in the window the still is drawn at the window's size.
TEST_F(EndToEndFullScreen, TheStillAndAPlayStartedInFullScreenAreShownAtTheProjectsProportions) {
  e2e::Editor editor;
  ASSERT_TRUE(editor.Running());
  const RealTimersAtTheEnd realTimers{input_};
  e2e::PlayWindowHand hand = Hand(editor);
  editor.AddBackToBack({file_});
  const double aspect = ProjectAspect(editor);
  ASSERT_GT(aspect, 0);
  const auto fullScreen = [aspect](const Look& look) { return ShowsTheProjectFullScreen(look, aspect); };
  const float rate = editor.ProjectPlayFormat().frameRate;
  ASSERT_GE(rate, 1.0f);
  const CAVPlayer* engine = editor.OnUi([&] { return &editor.Main().m_projPlayer.engine; });
  input_.UseManualTimers();
  editor.SetPlayPosition(2000);
  Look look;
  EXPECT_TRUE(hand.WaitForScreen(ShowsTheProjectInTheWindow, &look))
      << "in the window, the still shows " << look.Text();
  const RECT windowed = hand.Place().window;

  hand.Press(kPlayButtonFullScreen);
  ASSERT_TRUE(hand.Place().fullScreen);
  EXPECT_TRUE(hand.WaitForScreen(fullScreen, &look)) << "full screen while stopped, the screen shows " << look.Text();
  editor.SavePicture(hand.Place().hwnd, "full screen stopped.png");
  HoverOver(hand, kPlayButtonFullScreen);
  LetTheTipGo(hand);
  look = hand.LookAtScreen();
  EXPECT_TRUE(fullScreen(look)) << "once the hover tip has gone, the screen shows " << look.Text();

  // A play started in full screen.
  hand.Press(kPlayButtonPlayPause);
  ASSERT_TRUE(e2e::WaitFor([&] { return engine->composedFrames.load() >= 1; }));
  ASSERT_TRUE(Step(editor, engine, 1000.0 / rate, 3));
  look = hand.LookAtScreen();
  EXPECT_TRUE(fullScreen(look)) << "a play started in full screen shows " << look.Text();
  editor.SavePicture(hand.Place().hwnd, "full screen play started there.png");
  hand.Press(kPlayButtonStop);
  ASSERT_TRUE(e2e::WaitFor([&] { return !hand.Place().started; }, e2e::kStepLimit, e2e::kUiLookPace));
  EXPECT_TRUE(hand.WaitForScreen(fullScreen, &look)) << "stopped in full screen, the screen shows " << look.Text();

  // Back in the window, in its place, the still at the window's size.
  LeaveFullScreen(hand, windowed);
}

// Playing: the play follows each switch at once (into full screen, out of it while paused and back
// in), pausing keeps the picture, and the play runs to its end in full screen, where the still of
// the project's start is shown at the project's proportions with nothing over it (neither the
// timeline's position tip, which the end moves, nor the main window, once the hover tip has gone).
TEST_F(EndToEndFullScreen, APlayFollowsEverySwitchToItsEndInFullScreen) {
  e2e::Editor editor;
  ASSERT_TRUE(editor.Running());
  const RealTimersAtTheEnd realTimers{input_};
  e2e::PlayWindowHand hand = Hand(editor);
  editor.AddBackToBack({file_});
  const double aspect = ProjectAspect(editor);
  ASSERT_GT(aspect, 0);
  const auto fullScreen = [aspect](const Look& look) { return ShowsTheProjectFullScreen(look, aspect); };
  const int64_t duration = editor.ProjectDuration();
  const float rate = editor.ProjectPlayFormat().frameRate;
  ASSERT_GE(rate, 1.0f);
  const double step = 1000.0 / rate;
  const CAVPlayer* engine = editor.OnUi([&] { return &editor.Main().m_projPlayer.engine; });
  input_.UseManualTimers();
  const RECT windowed = hand.Place().window;

  hand.Press(kPlayButtonPlayPause);
  ASSERT_TRUE(e2e::WaitFor([&] { return engine->composedFrames.load() >= 1; }));
  ASSERT_TRUE(Step(editor, engine, step, 2));
  Look look = hand.LookAtScreen();
  EXPECT_TRUE(ShowsTheProjectInTheWindow(look)) << "playing in the window, the screen shows " << look.Text();

  // Into full screen while playing.
  hand.Press(kPlayButtonFullScreen);
  ASSERT_TRUE(hand.Place().fullScreen);
  ASSERT_TRUE(Step(editor, engine, step));
  look = hand.LookAtScreen();
  EXPECT_TRUE(fullScreen(look)) << "full screen while playing, the screen shows " << look.Text();
  editor.SavePicture(hand.Place().hwnd, "full screen playing.png");

  // Paused: the picture stays; out of full screen and back in, it is drawn again at each size.
  hand.Press(kPlayButtonPlayPause);
  ASSERT_TRUE(hand.Place().paused);
  look = hand.LookAtScreen();
  EXPECT_TRUE(fullScreen(look)) << "paused in full screen, the screen shows " << look.Text();
  hand.Press(kPlayButtonFullScreen);
  EXPECT_TRUE(hand.WaitForScreen(ShowsTheProjectInTheWindow, &look))
      << "paused and back in the window, the screen shows " << look.Text();
  hand.Press(kPlayButtonFullScreen);
  EXPECT_TRUE(hand.WaitForScreen(fullScreen, &look))
      << "paused and in full screen again, the screen shows " << look.Text();

  // Resumed, the hover tip gone, and on to the end.
  hand.Press(kPlayButtonPlayPause);
  ASSERT_FALSE(hand.Place().paused);
  ASSERT_TRUE(Step(editor, engine, step));
  HoverOver(hand, kPlayButtonFullScreen);
  LetTheTipGo(hand);
  look = hand.LookAtScreen();
  EXPECT_TRUE(fullScreen(look)) << "playing on once the hover tip has gone, the screen shows " << look.Text();
  input_.AdvanceTimers(static_cast<DWORD>(duration + 2 * step));
  ASSERT_TRUE(e2e::WaitFor([&] { return !hand.Place().started; }, e2e::kLongLimit, e2e::kUiLookPace))
      << "the play did not end";
  editor.Idle();
  EXPECT_TRUE(hand.Place().fullScreen);
  EXPECT_TRUE(hand.WaitForScreen(fullScreen, &look))
      << "at the end of the play in full screen, the screen shows " << look.Text();
  editor.SavePicture(hand.Place().hwnd, "full screen play ended.png");
  HoverOver(hand, kPlayButtonPlayPause);
  LetTheTipGo(hand);
  look = hand.LookAtScreen();
  EXPECT_TRUE(fullScreen(look)) << "after the end, the screen shows " << look.Text();

  LeaveFullScreen(hand, windowed);
}

}  // namespace
