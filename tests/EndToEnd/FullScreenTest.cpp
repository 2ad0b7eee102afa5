// The editor's preview in full screen, through the play window's full-screen button, as a user
// switches it: the still picture and the play follow every switch at once, a switch made while a
// play starts included, the project's frame is shown whole at the project's proportions on black
// over the screen, and nothing of another window shows over it (the main window, the timeline's
// position tip) but the quiz page of a quiz the play reaches and the hover tip of its own buttons,
// which the screen shows above it, to the end of a play; the window is left through its button only
// and comes back to its place. A quiz page stands over the play wherever the window stands: a quiz
// reached in full screen after one answered in the window, and a page open while full screen is
// switched, which follows each switch (no longer topmost once the window is back in the editor, so
// that a dialog opened then comes over it). What the user sees is read from the screen as the
// display stacks the windows. The play's time is the test's: the timer clock stands
// still and moves a frame at a time (the clips have no sound, so the preview's clock is that clock).
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "Montaro/Play/PlaySurveyDlg.h"
#include "Montaro/Play/PlayWinDlg.h"
#include "Montaro/Shell/QorEditorDlg.h"
#include "ReUse/HulTimeline/AVPlayer.h"
#include "platform/user/TestDriver.h"
#include "tests/EndToEnd/kit/Editor.h"
#include "tests/EndToEnd/kit/Looks.h"
#include "tests/EndToEnd/kit/Media.h"
#include "tests/EndToEnd/kit/PlayWindow.h"
#include "tests/EndToEnd/kit/ProgramCopy.h"
#include "tests/EndToEnd/kit/Projects.h"
#include "tests/EndToEnd/kit/Waits.h"

namespace {

const std::vector<uint32_t> kQuarters = {e2e::kQuarterRed, e2e::kQuarterGreen, e2e::kQuarterBlue, e2e::kQuarterWhite};

using Look = e2e::ScreenLook;

// The quarters of a picture turned half round: none of them where it stands in kQuarters.
const std::vector<uint32_t> kTurnedQuarters = {e2e::kQuarterWhite, e2e::kQuarterBlue, e2e::kQuarterGreen,
                                               e2e::kQuarterRed};

// Full screen: the project's frame (its quarters those given) whole at its proportions, centred on
// black, over the screen, with nothing over it.
bool ShowsTheProjectFullScreen(const Look& look, double aspect, const std::vector<uint32_t>& quarters = kQuarters) {
  return look.coversScreen && look.hidden == 0 && e2e::IsWholeAndCentred(look.box, look.width, look.height, aspect) &&
         e2e::ColoursNear(look.quarters, quarters);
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

  // Waits until the play's clock has started, counting the play's time from the timer clock's now.
  bool WaitForTheClock(e2e::Editor& editor) {
    return e2e::WaitFor([&] { return editor.OnUi([&] { return editor.Main().m_projPlayer.EngineStarted(); }); },
                        e2e::kStepLimit, e2e::kUiLookPace);
  }

  // The clip on the timeline, saved, given quizzes at the times (ms) and opened again: the project
  // of the quiz cases.
  ::testing::AssertionResult OpenWithQuizzes(e2e::Editor& editor, const std::vector<int64_t>& times) {
    editor.AddBackToBack({file_});
    const std::string said = editor.SaveProject();
    if (said.find("Saved") == std::string::npos) return ::testing::AssertionFailure() << said;
    const std::string project = editor.ProjectFile();
    e2e::AddQuizzes(editor, project, times, "Colours", "Which colour is the top left quarter?",
                    {"Green", "Red", "Blue"});
    editor.OpenProject(project);
    if (editor.SurveyItems().size() != times.size())
      return ::testing::AssertionFailure() << "the project holds " << editor.SurveyItems().size() << " quizzes";
    return ::testing::AssertionSuccess();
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

  // A quiz page of the play: the popup the engine opens at a quiz.
  static bool IsQuizPage(HWND h) {
    char title[32] = {};
    ::GetWindowTextA(h, title, sizeof title);
    return std::string(title) == "Survey/Quiz";
  }
  // Plays on a frame at a time, at most `frames` frames, until the play stops at a quiz: each step
  // waits until the play has composed its picture or stands at the quiz. The quiz page then, null
  // when none came.
  HWND PlayToTheQuiz(e2e::Editor& editor, const CAVPlayer* engine, double step, int frames) {
    for (int i = 0; i < frames; ++i) {
      const int64_t composed = engine->composedFrames.load();
      input_.AdvanceTimers(static_cast<DWORD>(step + 0.5));
      if (!e2e::WaitFor([&] { return engine->composedFrames.load() > composed || g_pausePlayback.load() != 0; }))
        return nullptr;
      if (g_pausePlayback.load() != 0) return editor.WaitForWindow(IsQuizPage);
    }
    return nullptr;
  }
  // Waits until what the screen shows over the window's rectangle is the window's own picture;
  // `differing` is how many pixels it showed otherwise at the last look.
  static bool ScreenShows(HWND window, size_t* differing) {
    return e2e::WaitFor(
        [&] {
          RECT rect{};
          ::GetWindowRect(window, &rect);
          int width = 0, height = 0, screenWidth = 0, screenHeight = 0;
          std::vector<uint32_t> own = user::TestDriver::ReadPixels(window, false, &width, &height);
          const std::vector<uint32_t> onScreen = e2e::ScreenPixels(rect, &screenWidth, &screenHeight);
          for (uint32_t& p : own) p &= 0xFFFFFF;
          *differing = width == screenWidth && height == screenHeight && width > 0 ? e2e::DifferingPixels(own, onScreen)
                                                                                   : SIZE_MAX;
          return *differing == 0;
        },
        e2e::kStepLimit, e2e::kUiLookPace);
  }
  // Whether `upper` stands above `lower` among the top-level windows.
  static bool StandsAbove(e2e::Editor& editor, HWND upper, HWND lower) {
    return editor.OnUi([&] {
      for (HWND h = ::GetTopWindow(nullptr); h; h = ::GetWindow(h, GW_HWNDNEXT)) {
        if (h == upper) return true;
        if (h == lower) return false;
      }
      return false;
    });
  }
  // The project's frame in the play window, on the screen: where the play's pictures go.
  RECT FrameOnScreen(e2e::Editor& editor) {
    return editor.OnUi([&] {
      RECT r{};
      if (CPlayWinDlg* play = dynamic_cast<CPlayWinDlg*>(editor.Main().m_pPlayWin)) {
        r = play->ProjectFrameRect();
        ::MapWindowPoints(play->m_hWnd, nullptr, reinterpret_cast<POINT*>(&r), 2);
      }
      return r;
    });
  }
  // The quiz page stands over the play wherever the play window stands: owned by the window the play
  // shows in (the full-screen window, or the editor's main window), topmost only in full screen,
  // over the play's pictures, and the screen shows it there. In the editor a dialog opened
  // afterwards comes over it (the Video Dimension dialog, cancelled). `when` names the moment.
  void ExpectThePageOverThePlay(e2e::Editor& editor, e2e::PlayWindowHand& hand, HWND page, const std::string& when) {
    SCOPED_TRACE(when);
    const e2e::PlayWindowPlace place = hand.Place();
    const HWND top = place.fullScreen ? place.hwnd : editor.MainWindow();
    const RECT frame = FrameOnScreen(editor);
    // The page follows a switch from the thread that serves it: the test waits for it to get there.
    struct Stand {
      HWND owner = nullptr;
      bool topmost = false, above = false;
      RECT rect{};
    } stand;
    e2e::WaitFor(
        [&] {
          stand = editor.OnUi([&] {
            Stand now;
            now.owner = ::GetWindow(page, GW_OWNER);
            now.topmost = (::GetWindowLong(page, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
            ::GetWindowRect(page, &now.rect);
            return now;
          });
          stand.above = StandsAbove(editor, page, top);
          return stand.owner == top && stand.topmost == place.fullScreen && stand.above &&
                 ::EqualRect(&stand.rect, &frame);
        },
        e2e::kStepLimit, e2e::kUiLookPace);
    EXPECT_EQ(stand.owner, top) << "the quiz page is not owned by the window the play shows in";
    EXPECT_EQ(stand.topmost, place.fullScreen) << "the quiz page is " << (stand.topmost ? "" : "not ") << "topmost";
    EXPECT_TRUE(stand.above) << "the quiz page lies below the window the play shows in";
    EXPECT_TRUE(::EqualRect(&stand.rect, &frame))
        << "the quiz page stands at (" << stand.rect.left << ", " << stand.rect.top << ", " << stand.rect.right << ", "
        << stand.rect.bottom << "), the play's pictures at (" << frame.left << ", " << frame.top << ", " << frame.right
        << ", " << frame.bottom << ")";
    size_t differing = 0;
    EXPECT_TRUE(ScreenShows(page, &differing))
        << "the screen does not show the quiz page where it lies (" << differing << " pixels differ)";
    if (place.fullScreen) return;
    editor.MenuCommand(ID_VIDEO_DIMENSION);
    const HWND dialog = editor.WaitForWindow([](HWND h) {
      char title[32] = {};
      ::GetWindowTextA(h, title, sizeof title);
      return std::string(title) == "Video Dimension";
    });
    ASSERT_TRUE(dialog) << "the Video Dimension dialog did not open";
    EXPECT_TRUE(StandsAbove(editor, dialog, page)) << "the quiz page stands over a dialog opened after it";
    EXPECT_TRUE(ScreenShows(dialog, &differing))
        << "the screen does not show the dialog opened after the quiz page (" << differing << " pixels differ)";
    const HWND cancel = ::GetDlgItem(dialog, IDCANCEL);
    ASSERT_TRUE(cancel) << "the dialog has no Cancel button";
    RECT cancelRect{};
    ::GetClientRect(cancel, &cancelRect);
    input_.Click(cancel, POINT{cancelRect.right / 2, cancelRect.bottom / 2});
    input_.AdvanceTime(::GetDoubleClickTime() + 1);
    EXPECT_TRUE(editor.WaitGone(dialog)) << "the Video Dimension dialog stayed";
    // Its loop has ended and its button has let the pointer go before the next click.
    editor.Idle();
  }
  // Where "Commit anwser" stands on every quiz page: placed at set-up from the template's size.
  RECT CommitButton(e2e::Editor& editor) {
    return editor.OnUi([] {
      CPlaySurveyDlg probe;
      RECT r{};
      if (probe.Create(IDD_PLAYSURVEY)) {
        r = probe.m_rcPageButtons[2];
        probe.DestroyWindow();
      }
      return r;
    });
  }
  // The viewer chooses the answer and, `openMs` of the play's time later, commits it: the page goes
  // and the play is resumed.
  void Answer(e2e::Editor& editor, HWND page, int answer, DWORD openMs = 0) {
    const RECT commit = CommitButton(editor);
    ASSERT_GT(commit.right, commit.left);
    const HWND choice = ::GetDlgItem(page, IDC_SURVEY_ANSWER_FIRST + answer);
    ASSERT_TRUE(choice) << "the page shows no answer " << answer;
    RECT choiceRect{};
    ::GetClientRect(choice, &choiceRect);
    input_.Click(choice, POINT{4, choiceRect.bottom / 2});
    input_.AdvanceTime(::GetDoubleClickTime() + 1);
    EXPECT_TRUE(e2e::WaitFor([&] {
      DWORD_PTR checked = 0;
      return ::SendMessageTimeout(choice, BM_GETCHECK, 0, 0, SMTO_BLOCK, 1000, &checked) && checked == BST_CHECKED;
    })) << "the click did not choose the answer";
    if (openMs) input_.MoveTimerClock(openMs);
    input_.Click(page, POINT{(commit.left + commit.right) / 2, (commit.top + commit.bottom) / 2});
    input_.AdvanceTime(::GetDoubleClickTime() + 1);
    ASSERT_TRUE(editor.WaitGone(page)) << "the answer did not close the quiz page";
    ASSERT_TRUE(e2e::WaitFor([] { return g_pausePlayback.load() == 0; })) << "the answer did not resume the play";
  }
  // The answers the project's quizzes hold: the answer chosen in each (-1: none).
  std::vector<int> ChosenAnswers(e2e::Editor& editor) {
    return editor.OnUi([&] {
      std::vector<int> chosen;
      const auto& quizzes = editor.Main().m_projManager.surveyList;
      for (int i = 0; i < quizzes.GetSize(); ++i) {
        const SurveyRecord& quiz = quizzes[i];
        const bool answered =
            quiz.content && !quiz.content->questions.empty() && !quiz.content->questions[0].results.empty();
        chosen.push_back(answered ? static_cast<int>(quiz.content->questions[0].results[0].mark) : -1);
      }
      return chosen;
    });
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

// Full screen pressed while a play starts: the play is held before its clock, where the start waits
// for its first pictures and handles the window's messages meanwhile, and the press comes there.
// The play goes on full screen, its pictures drawn over the screen at the project's proportions:
// the window's first play, and a later one alike. The clip's pictures turn half round after a
// second, so the screen tells the play's pictures from the still of the project's start.
TEST_F(EndToEndFullScreen, FullScreenPressedWhileAPlayStartsTakesThatPlayThere) {
  e2e::MediaMaker media(e2e::ProgramCopyRoot() + "/UserFiles");
  const std::string turning = media.PatternVideo("turning.mp4", 3, e2e::QuarterSquares(), 1.0,
                                                 e2e::QuarterSquares(kTurnedQuarters), 320, 240, 10);
  ASSERT_FALSE(turning.empty()) << media.LastLog();
  const struct {
    const char* name;
    bool playedBefore;
  } cases[] = {{"the window's first play", false}, {"a later play", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::atomic<bool> holding{true}, held{false};
    e2e::Editor editor;
    ASSERT_TRUE(editor.Running());
    const RealTimersAtTheEnd realTimers{input_};
    e2e::PlayWindowHand hand = Hand(editor);
    editor.AddBackToBack({turning});
    const double aspect = ProjectAspect(editor);
    ASSERT_GT(aspect, 0);
    const float rate = editor.ProjectPlayFormat().frameRate;
    ASSERT_GE(rate, 1.0f);
    const double step = 1000.0 / rate;
    CAVPlayer* engine = editor.OnUi([&] { return &editor.Main().m_projPlayer.engine; });
    input_.UseManualTimers();
    hand.Press(kPlayButtonStop);  // the play position at the project's start
    if (c.playedBefore) {
      hand.Press(kPlayButtonPlayPause);
      ASSERT_TRUE(e2e::WaitFor([&] { return engine->composedFrames.load() >= 1; }));
      ASSERT_TRUE(Step(editor, engine, step, 2));
      hand.Press(kPlayButtonStop);
      ASSERT_TRUE(e2e::WaitFor([&] { return !hand.Place().started; }, e2e::kStepLimit, e2e::kUiLookPace));
    }

    editor.OnUi([&] {
      engine->startHeld = [&] {
        held = true;
        return holding.load();
      };
    });
    hand.Press(kPlayButtonPlayPause);
    ASSERT_TRUE(e2e::WaitFor([&] { return held.load(); })) << "the play did not start";
    hand.Press(kPlayButtonFullScreen);
    ASSERT_TRUE(hand.Place().fullScreen);
    EXPECT_EQ(engine->composedFrames.load(), 0) << "the play had shown a picture before full screen was pressed";
    holding = false;
    ASSERT_TRUE(WaitForTheClock(editor)) << "the play did not go on";
    // Past the turn of the pictures.
    ASSERT_TRUE(Step(editor, engine, step, 15));
    const Look look = hand.LookAtScreen();
    EXPECT_TRUE(ShowsTheProjectFullScreen(look, aspect, kTurnedQuarters))
        << "the play whose start full screen was pressed in shows " << look.Text();
    editor.SavePicture(hand.Place().hwnd, std::string("full screen pressed as ") + c.name + " starts.png");

    hand.Press(kPlayButtonStop);
    ASSERT_TRUE(e2e::WaitFor([&] { return !hand.Place().started; }, e2e::kStepLimit, e2e::kUiLookPace));
    editor.OnUi([&] { engine->startHeld = nullptr; });
    hand.Press(kPlayButtonFullScreen);
    EXPECT_FALSE(hand.Place().fullScreen);
  }
}

// A quiz that a play in full screen reaches: the play pauses there and the quiz page shows over the
// full-screen play window, in the window layer (owned by the play window and above it) and on the
// screen (the page's own pixels where it lies). The viewer answers it with clicks; the answer
// resumes the play as the Play button does, so the play goes on from where the quiz held it, the
// time the page was open left out, and runs on to its end in full screen.
TEST_F(EndToEndFullScreen, AQuizShowsOverThePlayInFullScreenAndItsAnswerResumesThePlay) {
  e2e::Editor editor;
  ASSERT_TRUE(editor.Running());
  const RealTimersAtTheEnd realTimers{input_};
  e2e::PlayWindowHand hand = Hand(editor);
  constexpr int64_t kQuizAt = 2000;
  ASSERT_TRUE(OpenWithQuizzes(editor, {kQuizAt}));
  const double aspect = ProjectAspect(editor);
  ASSERT_GT(aspect, 0);
  const auto fullScreen = [aspect](const Look& look) { return ShowsTheProjectFullScreen(look, aspect); };
  const int64_t duration = editor.ProjectDuration();
  const float rate = editor.ProjectPlayFormat().frameRate;
  ASSERT_GE(rate, 1.0f);
  const double step = 1000.0 / rate;
  CAVPlayer* engine = editor.OnUi([&] { return &editor.Main().m_projPlayer.engine; });
  input_.UseManualTimers();
  hand.Press(kPlayButtonStop);  // the play position at the project's start
  hand.Press(kPlayButtonFullScreen);
  ASSERT_TRUE(hand.Place().fullScreen);
  const HWND playWindow = hand.Place().hwnd;

  hand.Press(kPlayButtonPlayPause);
  ASSERT_TRUE(WaitForTheClock(editor));
  input_.AdvanceTimers(static_cast<DWORD>(kQuizAt));
  const HWND page = editor.WaitForWindow([&](HWND h) {
    char title[32] = {};
    ::GetWindowTextA(h, title, sizeof title);
    return std::string(title) == "Survey/Quiz";
  });
  ASSERT_TRUE(page) << "no quiz page came";
  const int64_t at = engine->CurrentTime();
  EXPECT_EQ(at, kQuizAt);
  ASSERT_TRUE(hand.Place().fullScreen);
  // Over the play window in the window layer: owned by it, and above it.
  const auto [owner, pageFirst] = editor.OnUi([&] {
    bool first = false;
    for (HWND h = ::GetTopWindow(nullptr); h; h = ::GetWindow(h, GW_HWNDNEXT)) {
      if (h == page) first = true;
      if (h == page || h == playWindow) break;
    }
    return std::make_pair(::GetWindow(page, GW_OWNER), first);
  });
  EXPECT_EQ(owner, playWindow);
  EXPECT_TRUE(pageFirst) << "the quiz page lies below the play window";
  // And on the screen: once the page has come to its place, what the screen shows there is the
  // page.
  size_t differing = 0;
  const bool pageShows = e2e::WaitFor(
      [&] {
        RECT pageRect{};
        ::GetWindowRect(page, &pageRect);
        int width = 0, height = 0, screenWidth = 0, screenHeight = 0;
        std::vector<uint32_t> pagePixels = user::TestDriver::ReadPixels(page, false, &width, &height);
        const std::vector<uint32_t> onScreen = e2e::ScreenPixels(pageRect, &screenWidth, &screenHeight);
        for (uint32_t& p : pagePixels) p &= 0xFFFFFF;
        differing = width == screenWidth && height == screenHeight && width > 0
                        ? e2e::DifferingPixels(pagePixels, onScreen)
                        : SIZE_MAX;
        return differing == 0;
      },
      e2e::kStepLimit, e2e::kUiLookPace);
  EXPECT_TRUE(pageShows) << "the screen does not show the quiz page where it lies (" << differing << " pixels differ)";
  editor.SavePicture(playWindow, "quiz over the full screen play.png");

  // The viewer clicks the second answer and, two seconds of the play's time later, "Commit anwser".
  Answer(editor, page, 1, 2000);
  EXPECT_EQ(ChosenAnswers(editor), std::vector<int>{1}) << "the quiz does not hold the answer clicked";

  // The play goes on from where the quiz held it: a step of its time brings the next frame.
  input_.AdvanceTimers(static_cast<DWORD>(step + 0.5));
  ASSERT_TRUE(e2e::WaitFor([&] { return engine->CurrentTime() > at; })) << "the play did not resume";
  EXPECT_LE(engine->CurrentTime(), at + static_cast<int64_t>(2 * step))
      << "the play counted the time the quiz page was open as played";
  Look look;
  EXPECT_TRUE(hand.WaitForScreen(fullScreen, &look)) << "resumed in full screen, the screen shows " << look.Text();

  // And on to its end, in full screen.
  input_.AdvanceTimers(static_cast<DWORD>(duration - at + 2 * step));
  ASSERT_TRUE(e2e::WaitFor([&] { return !hand.Place().started; }, e2e::kLongLimit, e2e::kUiLookPace))
      << "the play did not end";
  editor.Idle();
  EXPECT_TRUE(hand.Place().fullScreen);
  EXPECT_TRUE(hand.WaitForScreen(fullScreen, &look))
      << "at the end of the play in full screen, the screen shows " << look.Text();
  hand.Press(kPlayButtonFullScreen);
}

// Two quizzes, at 1 s and 3 s. The first comes with the play in the window and is answered there;
// then the play goes on in full screen and reaches the second: its page (the one the first quiz
// showed on, kept by the play) now shows over the full-screen play, and its answer resumes the play.
TEST_F(EndToEndFullScreen, AQuizReachedInFullScreenAfterOneAnsweredInTheWindowShowsOverThePlay) {
  e2e::Editor editor;
  ASSERT_TRUE(editor.Running());
  const RealTimersAtTheEnd realTimers{input_};
  e2e::PlayWindowHand hand = Hand(editor);
  ASSERT_TRUE(OpenWithQuizzes(editor, {1000, 3000}));
  const float rate = editor.ProjectPlayFormat().frameRate;
  ASSERT_GE(rate, 1.0f);
  const double step = 1000.0 / rate;
  const CAVPlayer* engine = editor.OnUi([&] { return &editor.Main().m_projPlayer.engine; });
  input_.UseManualTimers();
  hand.Press(kPlayButtonStop);  // the play position at the project's start
  hand.Press(kPlayButtonPlayPause);
  ASSERT_TRUE(WaitForTheClock(editor));

  const HWND first = PlayToTheQuiz(editor, engine, step, 20);
  ASSERT_TRUE(first) << "no quiz page came at the first quiz";
  EXPECT_EQ(engine->CurrentTime(), 1000);
  ExpectThePageOverThePlay(editor, hand, first, "the first quiz, in the window");
  Answer(editor, first, 1);

  hand.Press(kPlayButtonFullScreen);
  ASSERT_TRUE(hand.Place().fullScreen);
  const HWND second = PlayToTheQuiz(editor, engine, step, 30);
  ASSERT_TRUE(second) << "no quiz page came at the second quiz";
  const int64_t at = engine->CurrentTime();
  EXPECT_EQ(at, 3000);
  ASSERT_TRUE(hand.Place().fullScreen);
  ExpectThePageOverThePlay(editor, hand, second, "the second quiz, in full screen");
  editor.SavePicture(hand.Place().hwnd, "second quiz over the full screen play.png");
  Answer(editor, second, 2);
  EXPECT_EQ(ChosenAnswers(editor), (std::vector<int>{1, 2})) << "the quizzes do not hold the answers clicked";

  // The play goes on from where the second quiz held it.
  input_.AdvanceTimers(static_cast<DWORD>(step + 0.5));
  ASSERT_TRUE(e2e::WaitFor([&] { return engine->CurrentTime() > at; })) << "the play did not resume";
  hand.Press(kPlayButtonStop);
  ASSERT_TRUE(e2e::WaitFor([&] { return !hand.Place().started; }, e2e::kStepLimit, e2e::kUiLookPace));
  hand.Press(kPlayButtonFullScreen);
}

// Full screen switched while a quiz page is open, the play held at the quiz: the page follows every
// switch, over the full-screen play (topmost with it) and back over the play window's pictures in
// the editor (no longer topmost, so that a dialog opened afterwards comes over it), whether the quiz
// came with the play in the window or in full screen. Its answer then resumes the play.
TEST_F(EndToEndFullScreen, AnOpenQuizPageFollowsEverySwitchOfFullScreen) {
  const struct {
    const char* name;
    bool fullScreenFirst;  // the quiz comes with the play in full screen
  } cases[] = {{"the quiz came in the window", false}, {"the quiz came in full screen", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    e2e::Editor editor;
    ASSERT_TRUE(editor.Running());
    const RealTimersAtTheEnd realTimers{input_};
    e2e::PlayWindowHand hand = Hand(editor);
    ASSERT_TRUE(OpenWithQuizzes(editor, {1000}));
    const float rate = editor.ProjectPlayFormat().frameRate;
    ASSERT_GE(rate, 1.0f);
    const double step = 1000.0 / rate;
    const CAVPlayer* engine = editor.OnUi([&] { return &editor.Main().m_projPlayer.engine; });
    input_.UseManualTimers();
    hand.Press(kPlayButtonStop);
    if (c.fullScreenFirst) hand.Press(kPlayButtonFullScreen);
    ASSERT_EQ(hand.Place().fullScreen, c.fullScreenFirst);
    hand.Press(kPlayButtonPlayPause);
    ASSERT_TRUE(WaitForTheClock(editor));
    const HWND page = PlayToTheQuiz(editor, engine, step, 20);
    ASSERT_TRUE(page) << "no quiz page came";
    const int64_t at = engine->CurrentTime();
    EXPECT_EQ(at, 1000);
    ExpectThePageOverThePlay(editor, hand, page, "as the quiz came");

    for (int i = 0; i < 3; ++i) {
      hand.Press(kPlayButtonFullScreen);
      const bool fullScreen = hand.Place().fullScreen;
      ASSERT_EQ(fullScreen, (i % 2 == 0) != c.fullScreenFirst);
      EXPECT_TRUE(::IsWindowVisible(page)) << "the switch closed the quiz page";
      ExpectThePageOverThePlay(editor, hand, page,
                               std::string("after switch ") + std::to_string(i + 1) +
                                   (fullScreen ? ", into full screen" : ", out of full screen"));
    }
    editor.SavePicture(hand.Place().hwnd, std::string("quiz page after the switches, ") + c.name + ".png");
    Answer(editor, page, 2);
    EXPECT_EQ(ChosenAnswers(editor), (std::vector<int>{2})) << "the quiz does not hold the answer clicked";
    input_.AdvanceTimers(static_cast<DWORD>(step + 0.5));
    ASSERT_TRUE(e2e::WaitFor([&] { return engine->CurrentTime() > at; })) << "the play did not resume";
    hand.Press(kPlayButtonStop);
    ASSERT_TRUE(e2e::WaitFor([&] { return !hand.Place().started; }, e2e::kStepLimit, e2e::kUiLookPace));
    if (hand.Place().fullScreen) hand.Press(kPlayButtonFullScreen);
  }
}

}  // namespace
