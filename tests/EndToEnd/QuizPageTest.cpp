// The quiz page of a play, a window of the play's compose thread, and the editor's main window
// around it, as a user meets them: a quiz the viewer answers gives the activation back to the main
// window with the focus on the control that had it before the quiz (the captions page's list, which
// the user clicked); and with a page left shown over
// a play that goes on (Pause, then Play, while the quiz is up: the page stays until the viewer
// answers it, and the thread that owns it composes the play's pictures and takes no messages
// meanwhile), the main window minimised and restored goes down and comes back at once, the page
// with it, and the screen shows the page over the main window again. The play's time is the test's:
// the timer clock stands still and moves a frame at a time (the clip has no sound).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "Montaro/Annotation/CaptionsDlg.h"
#include "Montaro/Play/PlaySurveyDlg.h"
#include "Montaro/Play/PlayWinDlg.h"
#include "Montaro/Shell/DataManDlg.h"
#include "Montaro/Shell/DataManPanels.h"
#include "Montaro/Shell/MainChildren.h"
#include "Montaro/Shell/QorEditorDlg.h"
#include "ReUse/HulTimeline/AVPlayer.h"
#include "platform/user/Screen.h"
#include "platform/user/TestDriver.h"
#include "tests/EndToEnd/kit/Editor.h"
#include "tests/EndToEnd/kit/Looks.h"
#include "tests/EndToEnd/kit/Media.h"
#include "tests/EndToEnd/kit/PlayWindow.h"
#include "tests/EndToEnd/kit/ProgramCopy.h"
#include "tests/EndToEnd/kit/Projects.h"
#include "tests/EndToEnd/kit/Waits.h"

namespace {

// Gives the timer clock back to real time when it goes: declared after the editor, it goes first,
// so the editor closes on real time however the test ends.
struct RealTimersAtTheEnd {
  user::TestDriver& input;
  ~RealTimersAtTheEnd() { input.UseRealTimers(); }
};

class EndToEndQuizPage : public ::testing::Test {
 protected:
  // Plays on a frame at a time, at most `frames` frames, until the play stops at a quiz: the quiz
  // page then, null when none came.
  HWND PlayToTheQuiz(e2e::Editor& editor, const CAVPlayer* engine, double step, int frames) {
    for (int i = 0; i < frames; ++i) {
      const int64_t composed = engine->composedFrames.load();
      input_.AdvanceTimers(static_cast<DWORD>(step + 0.5));
      if (!e2e::WaitFor([&] { return engine->composedFrames.load() > composed || g_pausePlayback.load() != 0; }))
        return nullptr;
      if (g_pausePlayback.load() != 0)
        return editor.WaitForWindow([](HWND h) { return h == ::FindWindowA(nullptr, "Survey/Quiz"); });
    }
    return nullptr;
  }
  // The viewer clicks an answer and "Commit anwser": the page goes and the play is resumed.
  void Answer(e2e::Editor& editor, HWND page, int answer) {
    const RECT commit = editor.OnUi([] {
      CPlaySurveyDlg probe;
      RECT r{};
      if (probe.Create(IDD_PLAYSURVEY)) {
        r = probe.m_rcPageButtons[2];
        probe.DestroyWindow();
      }
      return r;
    });
    ASSERT_GT(commit.right, commit.left);
    // The page's thread fills the page once it shows.
    HWND choice = nullptr;
    ASSERT_TRUE(e2e::WaitFor([&] {
      return (choice = ::GetDlgItem(page, IDC_SURVEY_ANSWER_FIRST + answer)) != nullptr;
    })) << "the page shows no answer "
        << answer;
    RECT choiceRect{};
    ::GetClientRect(choice, &choiceRect);
    input_.Click(choice, POINT{4, choiceRect.bottom / 2});
    input_.AdvanceTime(::GetDoubleClickTime() + 1);
    input_.Click(page, POINT{(commit.left + commit.right) / 2, (commit.top + commit.bottom) / 2});
    input_.AdvanceTime(::GetDoubleClickTime() + 1);
    ASSERT_TRUE(editor.WaitGone(page)) << "the answer did not close the quiz page";
    ASSERT_TRUE(e2e::WaitFor([] { return g_pausePlayback.load() == 0; })) << "the answer did not resume the play";
  }
  // What the screen shows over the window's rectangle is the window's own picture.
  static bool ScreenShows(HWND window) {
    return e2e::WaitFor(
        [&] {
          RECT rect{};
          ::GetWindowRect(window, &rect);
          int width = 0, height = 0, screenWidth = 0, screenHeight = 0;
          std::vector<uint32_t> own = user::TestDriver::ReadPixels(window, false, &width, &height);
          const std::vector<uint32_t> onScreen = e2e::ScreenPixels(rect, &screenWidth, &screenHeight);
          for (uint32_t& p : own) p &= 0xFFFFFF;
          return width == screenWidth && height == screenHeight && width > 0 &&
                 e2e::DifferingPixels(own, onScreen) == 0;
        },
        e2e::kStepLimit, e2e::kUiLookPace);
  }

  user::TestDriver input_;
};

TEST_F(EndToEndQuizPage, TheMainWindowAroundAQuizPageKeepsItsFocusAndMinimisesWithoutWaitingForThePlay) {
  e2e::MediaMaker media(e2e::ProgramCopyRoot() + "/UserFiles");
  const std::string file = media.PatternVideo("quarters.mp4", 8, e2e::QuarterSquares(), 320, 240, 10);
  ASSERT_FALSE(file.empty()) << media.LastLog();
  e2e::Editor editor;
  ASSERT_TRUE(editor.Running());
  const RealTimersAtTheEnd realTimers{input_};
  editor.AddBackToBack({file});
  const std::string said = editor.SaveProject();
  ASSERT_NE(said.find("Saved"), std::string::npos) << said;
  const std::string project = editor.ProjectFile();
  e2e::AddQuizzes(editor, project, {1000, 2000}, "Colours", "Which colour is the top left quarter?",
                  {"Green", "Red", "Blue"});
  editor.OpenProject(project);
  ASSERT_EQ(editor.SurveyItems().size(), 2u) << "the project does not hold the two quizzes";
  const int64_t duration = editor.ProjectDuration();
  const float rate = editor.ProjectPlayFormat().frameRate;
  ASSERT_GE(rate, 1.0f);
  const double step = 1000.0 / rate;
  const CAVPlayer* engine = editor.OnUi([&] { return &editor.Main().m_projPlayer.engine; });
  e2e::PlayWindowHand hand(editor, input_, [&editor] { return dynamic_cast<CPlayWinDlg*>(editor.Main().m_pPlayWin); });
  const HWND main = editor.MainWindow();
  // The user clicks into the captions page's list, which takes the focus.
  editor.ShowTaskPage(kPageCaptions);
  const HWND focused = editor.OnUi([&]() -> HWND {
    CDataManDlg* host = editor.Main().m_children ? editor.Main().m_children->TaskPanelHost() : nullptr;
    return host && host->m_pPanels && host->m_pPanels->m_dlgCaptions ? host->m_pPanels->m_dlgCaptions->m_list.m_hWnd
                                                                     : nullptr;
  });
  ASSERT_TRUE(focused) << "the captions page shows no list";
  editor.Click(focused, POINT{20, 40});
  editor.Idle();
  ASSERT_EQ(editor.OnUi([] { return ::GetFocus(); }), focused) << "the click did not give the list the focus";
  input_.UseManualTimers();
  hand.Press(kPlayButtonStop);  // the play position at the project's start
  hand.Press(kPlayButtonPlayPause);
  ASSERT_TRUE(e2e::WaitFor([&] { return editor.OnUi([&] { return editor.Main().m_projPlayer.EngineStarted(); }); },
                           e2e::kStepLimit, e2e::kUiLookPace))
      << "the play did not start";
  ASSERT_EQ(editor.OnUi([] { return ::GetFocus(); }), focused) << "the play took the focus from the list";

  // The first quiz takes the activation; its answer gives it back, and the focus goes where it was.
  HWND page = PlayToTheQuiz(editor, engine, step, 60);
  ASSERT_TRUE(page) << "no quiz page came at the first quiz";
  EXPECT_TRUE(e2e::WaitFor([&] { return editor.OnUi([] { return ::GetActiveWindow(); }) == page; }, e2e::kStepLimit,
                           e2e::kUiLookPace))
      << "the quiz page did not take the activation";
  Answer(editor, page, 1);
  HWND active = nullptr, focus = nullptr;
  EXPECT_TRUE(e2e::WaitFor(
      [&] {
        editor.OnUi([&] {
          active = ::GetActiveWindow();
          focus = ::GetFocus();
        });
        return active == main && focus == focused;
      },
      e2e::kStepLimit, e2e::kUiLookPace))
      << "after the quiz the active window is " << active << " (the main window " << main << "), the focus on " << focus
      << " (before the quiz " << focused << ")";

  // The second quiz: Pause, then Play, and the play goes on with the page shown over the main window.
  page = PlayToTheQuiz(editor, engine, step, 60);
  ASSERT_TRUE(page) << "no quiz page came at the second quiz";
  const int64_t composed = engine->composedFrames.load();
  hand.Press(kPlayButtonPlayPause);
  ASSERT_TRUE(hand.Place().paused);
  hand.Press(kPlayButtonPlayPause);
  ASSERT_FALSE(hand.Place().paused);
  // The quiz's picture composed, the play's thread waits for its next frame and takes no messages.
  ASSERT_TRUE(e2e::WaitFor([&] { return g_pausePlayback.load() == 0 && engine->composedFrames.load() > composed; }))
      << "the play did not go on";
  ASSERT_TRUE(editor.OnUi([&] { return ::IsWindowVisible(page) != FALSE; })) << "the page went as the play went on";

  // Minimised (the caption's button, as the window's menu has it), and restored.
  ::PostMessageA(main, WM_SYSCOMMAND, SC_MINIMIZE, 0);
  bool minimised = false, pageShown = true;
  EXPECT_TRUE(e2e::WaitFor(
      [&] {
        editor.OnUi([&] {
          minimised = ::IsIconic(main) != FALSE;
          pageShown = ::IsWindowVisible(page) != FALSE;
        });
        return minimised && !pageShown;
      },
      e2e::kStepLimit, e2e::kUiLookPace))
      << "minimising the main window " << (minimised ? "left the quiz page shown" : "did not end");
  const std::vector<HWND> stacked = editor.OnUi([] { return user::HeadlessStacking(); });
  EXPECT_EQ(std::count(stacked.begin(), stacked.end(), page), 0) << "the screen shows the quiz page";
  EXPECT_EQ(std::count(stacked.begin(), stacked.end(), main), 0) << "the screen shows the minimised main window";
  ::PostMessageA(main, WM_SYSCOMMAND, SC_RESTORE, 0);
  bool restored = false, above = false;
  EXPECT_TRUE(e2e::WaitFor(
      [&] {
        editor.OnUi([&] {
          restored = !::IsIconic(main);
          pageShown = ::IsWindowVisible(page) != FALSE;
          for (HWND h = ::GetTopWindow(nullptr); h && h != main; h = ::GetWindow(h, GW_HWNDNEXT))
            if (h == page) above = true;
        });
        return restored && pageShown && above;
      },
      e2e::kStepLimit, e2e::kUiLookPace))
      << "restored " << restored << ", the quiz page shown " << pageShown << " and over the main window " << above;
  EXPECT_TRUE(ScreenShows(page)) << "the screen does not show the quiz page over the restored main window";

  // The play's time goes past its end at once (the page's thread takes its messages only once its
  // play has ended, which the clock's steps would wait for at every timer), and the page goes with
  // the thread that owned it.
  input_.MoveTimerClock(static_cast<DWORD>(duration + 2 * step));
  EXPECT_TRUE(e2e::WaitFor([&] { return !hand.Place().started; }, e2e::kLongLimit, e2e::kUiLookPace))
      << "the play did not end";
  EXPECT_TRUE(editor.WaitGone(page)) << "the quiz page stayed after the play";
}

}  // namespace
