// The editor's main window as the user works in it: the windows that only tell (the progress window
// of an import, the timeline's position tip after Add to timeline, a button's hover tip) leave the
// activation with it while each is up; the hover tip shows again after a wizard's picker showed it;
// the export wizard keeps it from input after the clip bin's preview pop-up was used; and a window
// manager names it by the program's title. (That the user's first click on Play plays with them up
// is the display tier's to show: the headless screen activates and acts on every click,
// DisplayEditor.OneClickOnPlayPlays.)
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <utility>

#include "Montaro/App/QorEditor.h"
#include "Montaro/Play/PlayWinDlg.h"
#include "Montaro/Shell/QorEditorDlg.h"
#include "Montaro/Timeline/TimelineDlg.h"
#include "platform/user/TestDriver.h"
#include "tests/EndToEnd/kit/Editor.h"
#include "tests/EndToEnd/kit/Looks.h"
#include "tests/EndToEnd/kit/Media.h"
#include "tests/EndToEnd/kit/PlayWindow.h"
#include "tests/EndToEnd/kit/ProgramCopy.h"
#include "tests/EndToEnd/kit/Waits.h"

namespace {

// Gives the timer clock back to real time when it goes: declared after the editor, it goes first,
// so the editor closes on real time however the test ends.
struct RealTimersAtTheEnd {
  user::TestDriver& input;
  ~RealTimersAtTheEnd() { input.UseRealTimers(); }
};

// The active and the foreground window, as the program's thread sees them, are the main window.
::testing::AssertionResult MainWindowIsActive(e2e::Editor& editor) {
  const auto [active, foreground] =
      editor.OnUi([] { return std::make_pair(::GetActiveWindow(), ::GetForegroundWindow()); });
  if (active == editor.MainWindow() && foreground == editor.MainWindow()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "the active window is " << active << " and the foreground window "
                                       << foreground << ", not the main window " << editor.MainWindow();
}

POINT Centre(const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

// The progress window is up, and stands among the topmost windows.
bool ProgressShows(e2e::Editor& editor) {
  return editor.OnUi([&] {
    const HWND progress = editor.App().m_dlgProgress.GetSafeHwnd();
    return progress && ::IsWindowVisible(progress) && (::GetWindowLong(progress, GWL_EXSTYLE) & WS_EX_TOPMOST);
  });
}

TEST(EndToEndMainWindow, TheWindowsThatOnlyTellLeaveTheActivationWithIt) {
  e2e::MediaMaker media(e2e::ProgramCopyRoot() + "/UserFiles");
  const std::string file = media.PatternVideo("quarters.mp4", 4, e2e::QuarterSquares(), 320, 240, 10);
  ASSERT_FALSE(file.empty()) << media.LastLog();

  user::TestDriver input;
  e2e::Editor editor;
  ASSERT_TRUE(editor.Running());
  const RealTimersAtTheEnd realTimers{input};
  ASSERT_TRUE(MainWindowIsActive(editor));
  // The test's clock holds the progress window's ticks: the window stays up after the loading until
  // the test moves the clock on.
  input.UseManualTimers();

  // The import: the progress window shows while the bin loads, and stays so once it has loaded.
  editor.StartImportIntoClipBin({file});
  ASSERT_TRUE(e2e::WaitFor([&] { return editor.ClipBinFiles().size() == 1; }, e2e::kStepLimit, e2e::kUiLookPace))
      << "the bin did not take the file in";
  editor.Idle();
  EXPECT_TRUE(ProgressShows(editor)) << "no progress window above the others";
  EXPECT_TRUE(MainWindowIsActive(editor)) << "with the progress window up";
  input.AdvanceTimers(1000);
  editor.WaitClipBinLoaded();
  EXPECT_TRUE(MainWindowIsActive(editor)) << "once the bin has loaded";

  // Add to timeline: the timeline's position tip shows.
  editor.AddToTimeline(0);
  EXPECT_TRUE(editor.OnUi([&] {
    auto* timeline = dynamic_cast<CTimelineDlg*>(editor.Main().m_pTimeline);
    return timeline && timeline->m_posTip.m_shown;
  })) << "no position tip";
  EXPECT_TRUE(MainWindowIsActive(editor)) << "with the position tip up";

  // The pointer comes onto Play: its hover tip shows.
  e2e::PlayWindowHand hand(editor, input, [&editor] { return dynamic_cast<CPlayWinDlg*>(editor.Main().m_pPlayWin); });
  hand.HoverOver(kPlayButtonPlayPause);
  EXPECT_TRUE(hand.TipShows()) << "no hover tip over Play";
  EXPECT_TRUE(MainWindowIsActive(editor)) << "with the hover tip up";
}

// The help tip that the editor shares outlives the windows that showed it. The user hovers over the
// clip bin's import button (its tip shows), opens the export wizard's format picker (a pop-up of
// the wizard) and hovers over its first page button (the tip shows there), picks MP4 and leaves the
// wizard, which takes its picker with it; the import button's tip shows again, at its place.
TEST(EndToEndMainWindow, TheHelpTipShowsAgainAfterTheExportWizardsPickerShowedIt) {
  user::TestDriver input;
  e2e::Editor editor;
  ASSERT_TRUE(editor.Running());
  const RealTimersAtTheEnd realTimers{input};
  // The tip's own time to go stands still: each look finds it up however slow the machine is.
  input.UseManualTimers();

  editor.HoverOverClipBinButton(0);
  const e2e::HelpTipLook first = editor.WaitForHelpTip("Import media");
  ASSERT_TRUE(first.shows) << "no tip over the import button";
  EXPECT_EQ(first.owner, editor.MainWindow());

  const HWND wizard = editor.OpenWizardAtProfilePage();
  ASSERT_NE(wizard, nullptr) << "the output wizard did not come";
  const HWND picker = editor.OpenProfileGrid(wizard);
  ASSERT_NE(picker, nullptr) << "the format picker did not open";
  editor.HoverOverGridPageButton(picker, 0);
  EXPECT_TRUE(editor.WaitForHelpTip("First page").shows) << "no tip over the picker's first page button";
  EXPECT_TRUE(editor.ChooseInProfileGrid(wizard, picker, ".mp4")) << "MP4 was not chosen";
  ASSERT_TRUE(editor.ExitWizard(wizard)) << "the wizard stayed";

  editor.HoverOverClipBinButton(0);
  const e2e::HelpTipLook again = editor.WaitForHelpTip("Import media");
  EXPECT_TRUE(again.shows) << "no tip over the import button after the wizard";
  EXPECT_EQ(again.owner, editor.MainWindow());
  EXPECT_EQ(std::make_pair(again.window.left, again.window.top), std::make_pair(first.window.left, first.window.top))
      << "the tip is not at its place";
}

// Whether the middle of the main window's caption part `part` (client coordinates) is the main
// window's to the user: no other window stands over it. As the program's thread sees it.
bool UncoveredOnTheMainWindow(e2e::Editor& editor, const RECT& part) {
  return editor.OnUi([&] {
    POINT screen = Centre(part);
    ::ClientToScreen(editor.MainWindow(), &screen);
    return ::WindowFromPoint(screen) == editor.MainWindow();
  });
}

// The export wizard is modal to the main window after the clip bin's preview pop-up played a clip and
// the user went back to the main window: the main window is disabled under it, a click on New, on the
// main menu's button (where Exit is) or on the close button does nothing, and the main window is
// active again after the wizard.
TEST(EndToEndMainWindow, TheExportWizardKeepsTheMainWindowFromInputAfterTheClipBinsPreview) {
  e2e::MediaMaker media(e2e::ProgramCopyRoot() + "/UserFiles");
  const std::string file = media.PatternVideo("quarters.mp4", 2, e2e::QuarterSquares(), 320, 240, 10);
  ASSERT_FALSE(file.empty()) << media.LastLog();
  e2e::Editor editor;
  ASSERT_TRUE(editor.Running());
  editor.ImportIntoClipBin({file});
  editor.AddToTimeline(0);
  ASSERT_EQ(editor.ClipPlaces().size(), 1u);
  const HWND main = editor.MainWindow();

  const e2e::BinPreview preview = editor.PreviewInClipBin(0, [&](HWND) {
    ASSERT_FALSE(MainWindowIsActive(editor)) << "the preview did not take the activation";
    const RECT title = editor.OnUi([&] { return RECT(editor.Main().m_rcTitleText); });
    ASSERT_TRUE(UncoveredOnTheMainWindow(editor, title)) << "the preview covers the main window's title";
    editor.ClickCaption(e2e::Editor::Caption::kTitle);
    editor.Idle();
    ASSERT_TRUE(MainWindowIsActive(editor)) << "after a click on the main window";

    editor.ClickCaption(e2e::Editor::Caption::kCreate);
    const HWND wizard = editor.WaitForWizard();
    ASSERT_NE(wizard, nullptr) << "the export wizard did not come";
    editor.Idle();
    EXPECT_EQ(editor.OnUi([&] { return ::GetWindow(wizard, GW_OWNER); }), main);
    EXPECT_FALSE(editor.OnUi([&] { return ::IsWindowEnabled(main); }))
        << "the main window takes input under the wizard";

    EXPECT_EQ(editor.ClickTheMainWindowsButtonsUnder(wizard), "") << "under the wizard";
    EXPECT_TRUE(MainWindowIsActive(editor)) << "after the wizard";
  });
  EXPECT_TRUE(preview.shown) << "the preview did not show";
}

// A window manager's task bar and window list name the main window by its text: the program's title,
// which the skin draws in its own caption.
TEST(EndToEndMainWindow, ItIsNamedByTheProgramsTitle) {
  e2e::Editor editor;
  ASSERT_TRUE(editor.Running());
  EXPECT_EQ(editor.WindowText(editor.MainWindow()), "Corvalt Video Editor");
}

}  // namespace
