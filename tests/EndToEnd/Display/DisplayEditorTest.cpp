// The editor on a real X display, under each window manager: what the user sees is what the X
// server shows, and every click and key goes through the server. The editor starts with a title;
// its clip bin imports a 1080p video and three photos through its Open dialog and adds the video
// to the timeline; one click on Play plays; full screen is switched on and off during a play, and
// a play runs to its end there; a message box and a modal dialog come up over their owner and take
// the keys; the main menu and a context menu open and pick an item by click; the export wizard
// runs to a file, and keeps the main window from clicks after the clip bin's preview was used; two
// quizzes, the second reached in full screen, show over the play and their answers resume it;
// another program's window over the editor keeps the focus and nothing of the editor over it; the
// Open dialog takes what is typed after its type list was used; the timeline's position tip stays
// under the export wizard moved over it, and goes and comes back with the minimised main window;
// the editor and the player end when their display ends; the Open dialog's name field shares the
// clipboard with another program. Every entry a taskbar lists has a name.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include <sys/wait.h>

#include "Montaro/Output/OutputIds.h"
#include "Montaro/Panels/ClipBinDlg.h"
#include "Montaro/Play/PlaySurveyDlg.h"
#include "Montaro/Play/PlayWinDlg.h"
#include "Montaro/Shell/DataManDlg.h"
#include "Montaro/Shell/DataManPanels.h"
#include "Montaro/Shell/MainChildren.h"
#include "Montaro/Shell/QorEditorDlg.h"
#include "Montaro/Timeline/TimelineDlg.h"
#include "ReUse/HulTimeline/AVPlayer.h"
#include "ReUse/HulTimeline/QorProjManager.h"
#include "platform/gdiplus/gdiplus.h"
#include "platform/user/CommDlg.h"
#include "platform/user/TestDriver.h"
#include "tests/EndToEnd/Display/DisplayCase.h"
#include "tests/EndToEnd/kit/Editor.h"
#include "tests/EndToEnd/kit/Looks.h"
#include "tests/EndToEnd/kit/Media.h"
#include "tests/EndToEnd/kit/PlayWindow.h"
#include "tests/EndToEnd/kit/ProgramCopy.h"
#include "tests/EndToEnd/kit/Projects.h"
#include "tests/EndToEnd/kit/Waits.h"
#include "tests/support/LibavProbe.h"
#include "tests/support/XClipboardPeer.h"

namespace {

// The video: 1080p, ten seconds, four quarters that are mirrored from two seconds on, so that a
// picture of the play is told from the still of its start.
const std::vector<uint32_t> kQuarters = {e2e::kQuarterRed, e2e::kQuarterGreen, e2e::kQuarterBlue, e2e::kQuarterWhite};
const std::vector<uint32_t> kLaterQuarters = {e2e::kQuarterGreen, e2e::kQuarterRed, e2e::kQuarterWhite,
                                              e2e::kQuarterBlue};
constexpr double kSeconds = 10, kChangeAt = 2;
// What the editor of TheProgramsEndWhenTheDisplayEnds says once its clip is on the timeline.
constexpr char kReady[] = "The editor has its clip on the timeline.";

POINT Centre(const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

std::string Rect(const RECT& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + "-" + std::to_string(r.right) + "," +
         std::to_string(r.bottom);
}

class DisplayEditor : public e2e::DisplayCase {
 protected:
  std::string UserFiles() const { return e2e::ProgramCopyRoot() + "/UserFiles"; }
  std::string MakeVideo() {
    e2e::MediaMaker media(UserFiles());
    const std::string file = media.PatternVideo("quarters 1080p.mp4", kSeconds, e2e::QuarterSquares(), kChangeAt,
                                                e2e::QuarterSquares(kLaterQuarters), 1920, 1080, 10);
    EXPECT_FALSE(file.empty()) << media.LastLog();
    return file;
  }
  // The editor's play window, handled with the session's hands.
  static e2e::PlayWindowHand Hand(e2e::Editor& editor) {
    return e2e::PlayWindowHand(editor, [&editor] { return dynamic_cast<CPlayWinDlg*>(editor.Main().m_pPlayWin); });
  }
  static double ProjectAspect(e2e::Editor& editor) {
    return editor.OnUi([&] {
      const ProjectRecord* project = editor.Main().m_projManager.GetCurrentProject();
      return project && project->videoInfo.height > 0
                 ? static_cast<double>(project->videoInfo.width) / project->videoInfo.height
                 : 0.0;
    });
  }
  // The quarters of the picture the X screen shows over the preview's video area, in the window.
  std::vector<uint32_t> PreviewQuarters(e2e::PlayWindowHand& hand) {
    const e2e::PlayWindowPlace place = hand.Place();
    int w = 0, h = 0;
    const std::vector<uint32_t> shown = ScreenOver(place.hwnd, place.video, &w, &h);
    int pw = 0, ph = 0;
    const std::vector<uint32_t> part = e2e::LitPart(shown, w, h, &pw, &ph);
    return e2e::QuarterColours(part, pw, ph);
  }
  // The main window shown on the X screen as the editor holds it (the preview's part aside).
  bool EditorShown(e2e::Editor& editor, double share = 0.8) { return ShownShare(editor.MainWindow()) > share; }
  // A window (a message box, a dialog, a menu) shown on the X screen at its place over its owner:
  // its X window where the program has the window, crossing the owner's, and shown whole as the
  // program holds it (nothing over it).
  bool ShownOver(HWND window, HWND owner, std::string* seen) {
    const RECT x = XWindowRect(window), o = XWindowRect(owner);
    RECT layer{}, common{};
    ::GetWindowRect(window, &layer);
    const double share = ShownShare(window);
    *seen = "its X window at " + Rect(x) + " (the program has it at " + Rect(layer) + "), its owner's at " + Rect(o) +
            ", " + std::to_string(share) + " of it shown as the program holds it";
    return ::EqualRect(&x, &layer) && ::IntersectRect(&common, &x, &o) && share > 0.9;
  }
  // A pop-up menu window that shows, other than `besides` (null when none comes).
  static HWND WaitForMenu(e2e::Editor& editor, HWND besides, std::chrono::milliseconds limit = e2e::kStepLimit) {
    return editor.WaitForWindow(
        [&](HWND h) {
          char cls[16] = "";
          ::GetClassName(h, cls, sizeof cls);
          return h != besides && std::strcmp(cls, "#32768") == 0;
        },
        limit);
  }
  // Clicks the item of a shown menu that runs the command `id`, or the `n`-th item that opens a
  // submenu when `id` is 0.
  static void PickMenuItem(e2e::Editor& editor, HWND menu, UINT id, int n = 0) {
    const std::vector<user::TestDriver::MenuItemPlace> items =
        editor.OnUi([&] { return user::TestDriver::MenuItems(menu); });
    for (const user::TestDriver::MenuItemPlace& item : items)
      if ((id && item.id == id) || (!id && item.submenu && n-- == 0)) {
        editor.Click(menu, Centre(item.rect));
        return;
      }
    ADD_FAILURE() << "The menu has no item " << id;
  }
  // The clip bin's cell of an item, in its grid's client coordinates.
  static std::pair<HWND, POINT> BinCell(e2e::Editor& editor, int item) {
    return editor.OnUi([&] {
      std::pair<HWND, POINT> cell{nullptr, POINT{}};
      CDataManDlg* host = editor.Main().m_children ? editor.Main().m_children->TaskPanelHost() : nullptr;
      CClipBinDlg* bin = host && host->m_pPanels ? host->m_pPanels->m_dlgClipBin.get() : nullptr;
      if (!bin || item >= bin->m_grid.m_arrCells.GetSize()) return cell;
      const Gdiplus::RectF& c = bin->m_grid.m_arrCells[item];
      cell = {bin->m_grid.GetSafeHwnd(),
              POINT{static_cast<LONG>(c.X + c.Width / 2), static_cast<LONG>(c.Y + c.Height / 2)}};
      return cell;
    });
  }
  // The timeline's position tip: the shown top-level window where the timeline last showed it.
  static HWND PositionTip(e2e::Editor& editor) {
    return editor.OnUi([&] {
      auto* t = dynamic_cast<CTimelineDlg*>(editor.Main().m_pTimeline);
      if (!t || !t->m_posTip.m_shown) return HWND{};
      for (HWND h = ::GetTopWindow(nullptr); h; h = ::GetWindow(h, GW_HWNDNEXT)) {
        RECT r{};
        if (::IsWindowVisible(h) && ::GetWindowRect(h, &r) && ::EqualRect(&r, &t->m_posTip.m_screenRect)) return h;
      }
      return HWND{};
    });
  }
  // Imports the video through the clip bin's Open dialog and adds it to the timeline.
  void AddTheVideo(e2e::Editor& editor, const std::string& video) {
    editor.ImportIntoClipBin({video});
    ASSERT_EQ(editor.ClipBinFiles(), std::vector<std::string>{video});
    editor.AddToTimeline(0);
    const std::vector<e2e::TimelineClip> clips = e2e::ClipsOn(editor.Timeline(), 2);
    ASSERT_EQ(clips.size(), 1u);
    ASSERT_EQ(clips[0].path, video);
  }
  // Exports the two seconds of the timeline to MP4 through the wizard, as `name`: the file opens
  // and holds them as video.
  void ExportsTheTimeline(e2e::Editor& editor, const std::string& name) {
    const e2e::ExportResult out = editor.Export(e2e::ExportChoice{.format = ".mp4", .name = name});
    EXPECT_TRUE(out.Made()) << out.outputPath << ": " << out.status << " / " << out.boxText;
    const MediaFacts facts = ReadMediaFacts(out.outputPath);
    ASSERT_TRUE(facts.opened) << out.outputPath;
    EXPECT_TRUE(facts.hasVideo);
    EXPECT_NEAR(facts.duration, 2.0, 0.3);
  }
};

// The main window comes up on the X screen as the editor draws it, and its X window has a title
// for the window manager, under which a manager's taskbar lists it.
TEST_P(DisplayEditor, StartsWithATitle) {
  e2e::Editor editor;
  ASSERT_TRUE(editor.Running());
  EXPECT_TRUE(WaitForScreen([&] { return EditorShown(editor, 0.9); }, "main window"))
      << "the main window is not shown on the X screen (" << ShownShare(editor.MainWindow()) << " of it)";
  std::string title;
  EXPECT_TRUE(
      WaitForScreen([&] { return !(title = Title(editor.MainWindow())).empty(); }, "title", std::chrono::seconds(30)))
      << "the main window's X window has no title (neither _NET_WM_NAME nor WM_NAME)";
  std::string entries;
  EXPECT_TRUE(WaitForScreen([&] { return TaskbarNamesEachEntry(editor.MainWindow(), &entries); }, "taskbar"))
      << "the taskbar lists " << entries;
}

// A manager moves a window and puts it in a frame at that place before the program has read the
// move (as openbox does with a dialog the program moved and showed, on a busy machine): the editor
// has its window where the X screen shows it, not at the place counted twice, so that a click
// lands on what the user sees there.
TEST_P(DisplayEditor, AWindowFramedBeforeItsMoveIsReadStandsWhereTheScreenShowsIt) {
  if (GetParam() != "none") GTEST_SKIP() << "the test frames the window itself, as the manager it stands in for";
  e2e::Editor editor;
  ASSERT_TRUE(editor.Running());
  const HWND main = editor.MainWindow();
  const unsigned long shown = Hands().ShownWindowOf(main);
  ASSERT_NE(shown, 0u);
  // Smaller than the screen, so that it stays whole on the screen where it is moved.
  editor.OnUi([&] { ::MoveWindow(main, 0, 0, 1200, 800, TRUE); });
  editor.Idle();
  ASSERT_TRUE(e2e::WaitFor([&] {
    const RECT r = Hands().RootRectOf(shown);
    return r.left == 0 && r.top == 0 && r.right == 1200 && r.bottom == 800;
  })) << "the main window was not made smaller on the X screen";
  RECT before{};
  ::GetWindowRect(main, &before);
  const POINT to{before.left + 60, before.top + 40};
  // The program's thread is held while the window is moved and framed, so that it reads the move
  // only once the frame stands.
  std::atomic<int> held{0};
  std::thread holder([&] {
    editor.OnUi([&] {
      held = 1;
      while (held.load() == 1) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    });
  });
  ASSERT_TRUE(e2e::WaitFor([&] { return held.load() == 1; })) << "the program's thread was not held";
  const unsigned long frame = Display().MoveAndFrame(shown, to.x, to.y);
  held = 2;
  holder.join();
  ASSERT_NE(frame, 0u);
  RECT now{};
  EXPECT_TRUE(e2e::WaitFor([&] {
    ::GetWindowRect(main, &now);
    return now.left != before.left || now.top != before.top;
  })) << "the editor did not follow the move";
  editor.Idle();
  ::GetWindowRect(main, &now);
  const RECT onScreen = Hands().RootRectOf(shown);
  EXPECT_EQ(now.left, onScreen.left) << "the editor has its window at " << Rect(now) << ", the X screen at "
                                     << Rect(onScreen);
  EXPECT_EQ(now.top, onScreen.top) << "the editor has its window at " << Rect(now) << ", the X screen at "
                                   << Rect(onScreen);
  EXPECT_EQ(onScreen.left, to.x);
  EXPECT_EQ(onScreen.top, to.y);
}

// The clip bin's import button, its Open dialog answered by typing the folder, Enter, the names in
// quotes and Enter; the bin holds the video and the photos, and its add button puts the video on
// the timeline.
TEST_P(DisplayEditor, TheClipBinImportsAVideoAndPhotosAndAddsTheVideoToTheTimeline) {
  const std::string video = MakeVideo();
  ASSERT_FALSE(video.empty());
  e2e::MediaMaker media(UserFiles());
  const std::vector<std::string> photos = {media.Jpeg("photo one.jpg", 1200, 900, "0xC04020"),
                                           media.Jpeg("photo two.jpg", 900, 1200, "0x20C040"),
                                           media.Jpeg("photo three.jpg", 1600, 1200, "0x4020C0")};
  for (const std::string& p : photos) ASSERT_FALSE(p.empty()) << media.LastLog();
  e2e::Editor editor;
  ASSERT_TRUE(editor.Running());
  std::vector<std::string> files = {video};
  files.insert(files.end(), photos.begin(), photos.end());
  editor.ImportIntoClipBin(files);
  std::vector<std::string> held = editor.ClipBinFiles(), wanted = files;
  std::sort(held.begin(), held.end());
  std::sort(wanted.begin(), wanted.end());
  EXPECT_EQ(held, wanted);
  const std::vector<std::string> inBin = editor.ClipBinFiles();
  const auto at = std::find(inBin.begin(), inBin.end(), video);
  ASSERT_NE(at, inBin.end()) << "the video is not in the bin";
  editor.AddToTimeline(static_cast<int>(at - inBin.begin()));
  const std::vector<e2e::TimelineClip> clips = e2e::ClipsOn(editor.Timeline(), 2);
  ASSERT_EQ(clips.size(), 1u);
  EXPECT_EQ(clips[0].path, video);
  EXPECT_TRUE(WaitForScreen([&] { return EditorShown(editor); }, "after the import"))
      << "the main window is not shown on the X screen (" << ShownShare(editor.MainWindow()) << " of it)";
}

// One click on the play window's Play: the preview's picture on the X screen moves on from the
// still of the start to the later pictures, and the play position moves.
TEST_P(DisplayEditor, OneClickOnPlayPlays) {
  const std::string video = MakeVideo();
  ASSERT_FALSE(video.empty());
  e2e::Editor editor;
  ASSERT_TRUE(editor.Running());
  AddTheVideo(editor, video);
  e2e::PlayWindowHand hand = Hand(editor);
  std::vector<uint32_t> shown;
  EXPECT_TRUE(WaitForScreen([&] { return e2e::ColoursNear(shown = PreviewQuarters(hand), kQuarters); }, "the still"))
      << "before the play, the X screen shows over the preview " << e2e::ColourText(shown);

  hand.Press(kPlayButtonPlayPause);
  int64_t furthest = 0;
  EXPECT_TRUE(WaitForScreen(
      [&] {
        furthest = std::max(furthest, editor.LookAtPreview().clockMs);
        return e2e::ColoursNear(shown = PreviewQuarters(hand), kLaterQuarters);
      },
      "playing"))
      << "during the play, the X screen shows over the preview " << e2e::ColourText(shown);
  EXPECT_GE(furthest, static_cast<int64_t>(kChangeAt * 1000) - 200) << "the play position did not move";
  hand.Press(kPlayButtonStop);
}

// Full screen switched on during a play covers the X screen with the play's pictures, and off
// again brings the editor back; a play started in full screen runs to its end there, and the X
// screen then shows what the play window holds, the project's frame, not an unpainted face. The
// play's time is the test's (the timer clock, which the silent preview follows), so the play is
// still under way at each switch.
TEST_P(DisplayEditor, FullScreenDuringAPlayAndAPlayToItsEndThere) {
  const std::string video = MakeVideo();
  ASSERT_FALSE(video.empty());
  e2e::Editor editor;
  ASSERT_TRUE(editor.Running());
  AddTheVideo(editor, video);
  const double aspect = ProjectAspect(editor);
  ASSERT_GT(aspect, 0);
  const int64_t duration = editor.ProjectDuration();
  const float rate = editor.ProjectPlayFormat().frameRate;
  ASSERT_GE(rate, 1.0f);
  const CAVPlayer* engine = editor.OnUi([&] { return &editor.Main().m_projPlayer.engine; });
  e2e::PlayWindowHand hand = Hand(editor);
  user::TestDriver clock;
  struct RealTimersAtTheEnd {
    user::TestDriver& clock;
    ~RealTimersAtTheEnd() { clock.UseRealTimers(); }
  } realTimers{clock};
  clock.UseManualTimers();

  // The play's clock runs from when its start is over: the test's time moves only after that.
  const auto clockRuns = [&] {
    return e2e::WaitFor([&] { return editor.OnUi([&] { return editor.Main().m_projPlayer.EngineStarted(); }); },
                        e2e::kStepLimit, e2e::kUiLookPace);
  };
  hand.Press(kPlayButtonPlayPause);
  ASSERT_TRUE(clockRuns()) << "the play did not start";
  ASSERT_TRUE(e2e::WaitFor([&] { return engine->composedFrames.load() >= 1; })) << "the play shows nothing";
  hand.Press(kPlayButtonFullScreen);
  const e2e::PlayWindowPlace place = hand.Place();
  ASSERT_TRUE(place.fullScreen);
  ASSERT_TRUE(place.started);
  const std::vector<std::vector<uint32_t>> pictures = {kQuarters, kLaterQuarters};
  const auto look = [&] { return LookAtVideo(place.hwnd, hand.Place().video); };
  const int64_t composed = engine->composedFrames.load();
  clock.AdvanceTimers(static_cast<DWORD>(1000 / rate));
  EXPECT_TRUE(e2e::WaitFor([&] { return engine->composedFrames.load() > composed; })) << "the play stands";
  VideoLook seen;
  EXPECT_TRUE(WaitForScreen([&] { return (seen = look()).FullScreen(aspect, pictures); }, "full screen playing"))
      << "full screen during the play, the X screen shows " << seen.Text();
  std::string entries;
  EXPECT_TRUE(TaskbarNamesEachEntry(editor.MainWindow(), &entries)) << "in full screen, the taskbar lists " << entries;

  hand.Press(kPlayButtonFullScreen);
  EXPECT_FALSE(hand.Place().fullScreen);
  EXPECT_TRUE(hand.Place().started) << "the play did not go on out of full screen";
  EXPECT_TRUE(WaitForScreen([&] { return EditorShown(editor); }, "back from full screen"))
      << "back from full screen, the editor is not shown on the X screen (" << ShownShare(editor.MainWindow())
      << " of it)";
  hand.Press(kPlayButtonStop);
  ASSERT_TRUE(e2e::WaitFor([&] { return !hand.Place().started; }, e2e::kStepLimit, e2e::kUiLookPace));

  // A play to its end in full screen.
  hand.Press(kPlayButtonFullScreen);
  ASSERT_TRUE(hand.Place().fullScreen);
  hand.Press(kPlayButtonPlayPause);
  ASSERT_TRUE(clockRuns()) << "the play in full screen did not start";
  clock.AdvanceTimers(static_cast<DWORD>(duration + 2000 / rate));
  ASSERT_TRUE(e2e::WaitFor([&] { return !hand.Place().started; }, e2e::kLongLimit, e2e::kUiLookPace))
      << "the play did not end";
  // The pointer rests over the play button: its hover tip comes and goes on the test's clock.
  clock.AdvanceTimers(2100);
  hand.WaitForTheTipToGo();
  editor.Idle();
  EXPECT_TRUE(hand.Place().fullScreen);
  EXPECT_TRUE(WaitForScreen([&] { return (seen = look()).FullScreen(aspect, pictures) && seen.shown > 0.95; },
                            "full screen play ended"))
      << "at the end of the play in full screen, the X screen shows " << seen.Text();
  hand.Press(kPlayButtonFullScreen);
  EXPECT_FALSE(hand.Place().fullScreen);
}

// A message box (the clip bin's word on a file it cannot read) and a modal dialog (the timeline's
// new track) come up over the main window, shown on the X screen where the program has them, and
// take the keys typed on the display: Enter answers the box; Escape cancels the dialog and Enter
// accepts it.
TEST_P(DisplayEditor, AMessageBoxAndAModalDialogComeUpOverTheirOwnerAndTakeTheKeys) {
  const std::string notes = UserFiles() + "/notes.mp4";
  std::filesystem::create_directories(UserFiles());
  std::ofstream(notes) << "These are notes, not a video.\n";
  e2e::Editor editor;
  ASSERT_TRUE(editor.Running());
  const HWND main = editor.MainWindow();
  std::string seen;

  editor.StartImportIntoClipBin({notes});
  editor.WaitClipBinLoaded();
  const e2e::Box box = editor.WaitForBox();
  ASSERT_NE(box.hwnd, nullptr) << "the bin said nothing of the file it cannot read";
  EXPECT_TRUE(WaitForScreen([&] { return ShownOver(box.hwnd, main, &seen); }, "message box"))
      << "the message box on the X screen: " << seen;
  std::string entries;
  EXPECT_TRUE(TaskbarNamesEachEntry(main, &entries)) << "with the message box up, the taskbar lists " << entries;
  Hands().Press(VK_RETURN);
  EXPECT_TRUE(editor.WaitGone(box.hwnd)) << "Enter typed on the display did not answer the message box";
  EXPECT_TRUE(editor.ClipBinFiles().empty());
  editor.Idle();

  const size_t tracks = editor.Timeline().size();
  const HWND timeline = editor.OnUi([&] { return editor.Main().m_pTimeline->GetSafeHwnd(); });
  for (const UINT key : {VK_ESCAPE, VK_RETURN}) {
    ::PostMessage(timeline, WM_COMMAND, ID_ADD_TRACK, 0);
    const HWND dialog = editor.WaitForWindow([&](HWND h) { return h != main && ::GetDlgItem(h, IDOK) != nullptr; });
    ASSERT_NE(dialog, nullptr) << "no track dialog";
    editor.Idle();
    EXPECT_TRUE(WaitForScreen([&] { return ShownOver(dialog, main, &seen); }, "modal dialog"))
        << "the track dialog on the X screen: " << seen;
    Hands().Press(key);
    EXPECT_TRUE(editor.WaitGone(dialog)) << (key == VK_ESCAPE ? "Escape" : "Enter")
                                         << " typed on the display did not end the track dialog";
    editor.Idle();
  }
  EXPECT_EQ(editor.Timeline().size(), tracks + 1) << "Escape added a track, or Enter did not";
}

// The main menu (the caption's menu button) and the clip bin's context menu (a right click on an
// item) open on the X screen over the main window, and a click on an item picks it: the main
// menu's Play > Play from start, chosen three seconds in, plays the project (held at its start on
// the test's clock), the context menu's Properties shows the item's properties.
TEST_P(DisplayEditor, TheMainMenuAndAContextMenuOpenAndPickAnItemByClick) {
  const std::string video = MakeVideo();
  ASSERT_FALSE(video.empty());
  e2e::Editor editor;
  ASSERT_TRUE(editor.Running());
  AddTheVideo(editor, video);
  const HWND main = editor.MainWindow();
  std::string seen;
  // The play that the pick starts stands at its start on the test's clock, so that it is seen
  // under way.
  user::TestDriver clock;
  struct RealTimersAtTheEnd {
    user::TestDriver& clock;
    ~RealTimersAtTheEnd() { clock.UseRealTimers(); }
  } realTimers{clock};
  clock.UseManualTimers();
  // Away from the start, where "Play from start" has somewhere to go back to.
  editor.SetPlayPosition(3000);
  ASSERT_GT(editor.PlayPosition(), 0);

  const RECT button = editor.OnUi([&] { return RECT(editor.Main().m_rcMenuButton); });
  editor.Click(main, Centre(button));
  const HWND menu = WaitForMenu(editor, nullptr);
  ASSERT_NE(menu, nullptr) << "the main menu did not open";
  EXPECT_TRUE(WaitForScreen([&] { return ShownOver(menu, main, &seen); }, "main menu"))
      << "the main menu on the X screen: " << seen;
  PickMenuItem(editor, menu, 0, 1);  // "Play"
  const HWND play = WaitForMenu(editor, menu);
  ASSERT_NE(play, nullptr) << "the main menu's Play did not open";
  EXPECT_TRUE(WaitForScreen([&] { return ShownOver(play, main, &seen); }, "main menu's Play"))
      << "the Play menu on the X screen: " << seen;
  PickMenuItem(editor, play, ID_PLAY_FROM_START);
  EXPECT_TRUE(editor.WaitGone(menu)) << "the main menu stayed after the pick";
  e2e::PlayWindowHand hand = Hand(editor);
  EXPECT_TRUE(e2e::WaitFor([&] { return hand.Place().started; }, e2e::kStepLimit, e2e::kUiLookPace))
      << "Play from start, picked in the main menu, did not play (the preview's clock at "
      << editor.LookAtPreview().clockMs << " ms)";
  hand.Press(kPlayButtonStop);

  const auto [grid, cell] = BinCell(editor, 0);
  ASSERT_NE(grid, nullptr) << "no item in the clip bin";
  editor.RightClick(grid, cell);
  const HWND context = WaitForMenu(editor, nullptr);
  ASSERT_NE(context, nullptr) << "the clip bin's item menu did not open";
  EXPECT_TRUE(WaitForScreen([&] { return ShownOver(context, main, &seen); }, "context menu"))
      << "the item menu on the X screen: " << seen;
  PickMenuItem(editor, context, ID_CLIP_PROPERTIES);
  const e2e::Box box = editor.WaitForBox();
  ASSERT_NE(box.hwnd, nullptr) << "Properties, picked in the item menu, showed nothing";
  EXPECT_NE(box.Text().find("quarters 1080p.mp4"), std::string::npos) << box.Text();
  editor.Answer(box, true);
}

// The export wizard, through its pages with clicks on the display, makes the file of a short clip,
// which opens with its picture.
TEST_P(DisplayEditor, TheExportWizardRunsToAFile) {
  e2e::MediaMaker media(UserFiles());
  const std::string video = media.Video("short clip.mp4", e2e::VideoSpec{.seconds = 2});
  ASSERT_FALSE(video.empty()) << media.LastLog();
  e2e::Editor editor;
  ASSERT_TRUE(editor.Running());
  AddTheVideo(editor, video);
  ExportsTheTimeline(editor, "display export");
}

// A play reaches two quizzes: the first with the play in the editor's window, the second once the
// play has gone full screen. Each page shows over the play on the X screen (the second over the
// full-screen play, though the first page was made in the window), the play waits for it, and
// "Commit anwser" clicked on the display resumes the play, which runs on to its end. The play's time
// is the test's (the timer clock).
TEST_P(DisplayEditor, TwoQuizzesTheFirstInTheWindowTheSecondInFullScreenShowOverThePlay) {
  const std::string video = MakeVideo();
  ASSERT_FALSE(video.empty());
  e2e::Editor editor;
  ASSERT_TRUE(editor.Running());
  AddTheVideo(editor, video);
  const std::string said = editor.SaveProject();
  const std::string project = editor.ProjectFile();
  ASSERT_FALSE(project.empty()) << said;
  e2e::AddQuizzes(editor, project, {1500, 3500}, "Display quiz", "Which colour is the sky?", {"Green", "Blue"});
  editor.OpenProject(project);
  ASSERT_EQ(editor.SurveyItems().size(), 2u) << "the project does not hold the two quizzes";
  const int64_t duration = editor.ProjectDuration();
  const float rate = editor.ProjectPlayFormat().frameRate;
  ASSERT_GE(rate, 1.0f);
  const CAVPlayer* engine = editor.OnUi([&] { return &editor.Main().m_projPlayer.engine; });
  e2e::PlayWindowHand hand = Hand(editor);
  // Where "Commit anwser" stands on every quiz page (placed at set-up from the template's size).
  const RECT commit = editor.OnUi([&] {
    CPlaySurveyDlg page;
    RECT r{};
    if (page.Create(IDD_PLAYSURVEY)) {
      r = page.m_rcPageButtons[2];
      page.DestroyWindow();
    }
    return r;
  });
  ASSERT_GT(commit.right, commit.left);
  user::TestDriver clock;
  struct RealTimersAtTheEnd {
    user::TestDriver& clock;
    ~RealTimersAtTheEnd() { clock.UseRealTimers(); }
  } realTimers{clock};
  clock.UseManualTimers();

  hand.Press(kPlayButtonPlayPause);
  // The play's clock runs from when its start is over: the test's time moves only after that.
  ASSERT_TRUE(e2e::WaitFor([&] { return editor.OnUi([&] { return editor.Main().m_projPlayer.EngineStarted(); }); },
                           e2e::kStepLimit, e2e::kUiLookPace))
      << "the play did not start";
  ASSERT_TRUE(e2e::WaitFor([&] { return engine->composedFrames.load() >= 1; })) << "the play shows nothing";
  // A frame at a time: each step waits until the play has composed its picture, or has stopped at
  // a quiz (which it shows then), however slow the machine.
  const auto toTheQuiz = [&]() -> HWND {
    for (int step = 0; step < 40; ++step) {
      const int64_t composed = engine->composedFrames.load();
      clock.AdvanceTimers(static_cast<DWORD>(1000 / rate));
      if (!e2e::WaitFor([&] { return engine->composedFrames.load() > composed || g_pausePlayback.load() != 0; })) {
        ADD_FAILURE() << "the play stands before the quiz";
        return nullptr;
      }
      if (g_pausePlayback.load() != 0)
        return editor.WaitForWindow([](HWND h) { return h == ::FindWindow(nullptr, "Survey/Quiz"); });
    }
    return nullptr;
  };
  const auto answer = [&](HWND quiz) {
    editor.Click(quiz, Centre(commit));
    EXPECT_TRUE(editor.WaitGone(quiz)) << "the quiz page stayed after Commit anwser";
    EXPECT_TRUE(e2e::WaitFor([] { return g_pausePlayback.load() == 0; })) << "the answer did not resume the play";
    const int64_t composed = engine->composedFrames.load();
    clock.AdvanceTimers(static_cast<DWORD>(1000 / rate));
    EXPECT_TRUE(e2e::WaitFor([&] { return engine->composedFrames.load() > composed; }))
        << "the play stands after the answer";
  };
  std::string seen;

  const HWND first = toTheQuiz();
  ASSERT_NE(first, nullptr) << "no quiz page came at the first quiz";
  EXPECT_FALSE(hand.Place().fullScreen);
  EXPECT_TRUE(WaitForScreen([&] { return ShownOver(first, editor.MainWindow(), &seen); }, "first quiz"))
      << "the first quiz page on the X screen: " << seen;
  answer(first);

  hand.Press(kPlayButtonFullScreen);
  ASSERT_TRUE(hand.Place().fullScreen);
  const HWND play = hand.Place().hwnd;
  const HWND second = toTheQuiz();
  ASSERT_NE(second, nullptr) << "no quiz page came at the second quiz";
  EXPECT_TRUE(WaitForScreen([&] { return ShownOver(second, play, &seen); }, "second quiz over the play"))
      << "the second quiz page on the X screen: " << seen;
  EXPECT_TRUE(hand.Place().started) << "the play did not wait at the quiz";
  answer(second);
  // With the page gone, the full-screen play has its buttons at the screen's foot again, over any
  // taskbar.
  VideoLook after;
  if (!WaitForScreen([&] { return (after = LookAtVideo(play, hand.Place().video)).controlsCovered == 0; },
                     "after the second answer"))
    ADD_FAILURE() << "after the answer in full screen, the X screen shows " << after.Text()
                  << "; the program holds the play window as "
                  << editor.SavePicture(play, "the play window after the second answer.png");

  clock.AdvanceTimers(static_cast<DWORD>(duration + 2000 / rate));
  EXPECT_TRUE(e2e::WaitFor([&] { return !hand.Place().started; }, e2e::kLongLimit, e2e::kUiLookPace))
      << "the resumed play did not come to its end";
  hand.Press(kPlayButtonFullScreen);
}

// Another program's window comes over the editor and the user works in it: the editor, its
// timeline's position tip moving meanwhile (as a play in the background moves it), neither takes the
// focus back nor shows the tip over that window.
TEST_P(DisplayEditor, AnotherProgramsWindowKeepsTheFocusAndNothingOfTheEditorShowsOverIt) {
  const std::string video = MakeVideo();
  ASSERT_FALSE(video.empty());
  e2e::Editor editor;
  ASSERT_TRUE(editor.Running());
  AddTheVideo(editor, video);
  const auto timeline = [&] { return dynamic_cast<CTimelineDlg*>(editor.Main().m_pTimeline); };
  const HWND tip = PositionTip(editor);
  ASSERT_NE(tip, nullptr) << "the timeline shows no position tip";
  const unsigned long tipShown = Hands().ShownWindowOf(tip);
  ASSERT_NE(tipShown, 0u) << "the position tip is not shown on the X screen";

  constexpr uint32_t kOther = 0x3070A0;
  const unsigned long other = Display().ShowAnotherProgramsWindow(kOther);
  ASSERT_NE(other, 0u) << "the other program's window did not come up with the focus";
  const RECT moved = editor.OnUi([&] {
    CTimelineDlg* t = timeline();
    CRect place = t->m_posTip.m_screenRect;
    place.OffsetRect(40, 0);
    t->m_posTip.Show(t, place, "0:0:2.0");
    return static_cast<RECT>(place);
  });
  editor.Idle();
  EXPECT_TRUE(e2e::WaitFor([&] {
    return ::EqualRect(&moved, &static_cast<const RECT&>(Hands().RootRectOf(tipShown)));
  })) << "the position tip did not move on the X screen (it is at "
      << Rect(Hands().RootRectOf(tipShown)) << ")";
  // A manager answers a request for the focus at once; the focus stays where the user put it.
  EXPECT_FALSE(e2e::WaitFor([&] { return !Display().HoldsFocus(other); }, std::chrono::seconds(2)))
      << "the editor took the focus from the other program's window";
  int w = 0, h = 0;
  std::vector<uint32_t> over;
  const auto covered = [&] {
    over = Display().ReadArea(moved, &w, &h);
    return !over.empty() && std::all_of(over.begin(), over.end(), [&](uint32_t p) { return (p & 0xFFFFFF) == kOther; });
  };
  EXPECT_TRUE(WaitForScreen(covered, "another program's window"))
      << "the editor's position tip shows over the other program's window";
  // The other program ends: the editor shows again.
  Display().EndWindow(other);
  EXPECT_TRUE(WaitForScreen([&] { return EditorShown(editor); }, "the other program ended"))
      << "the editor is not shown again (" << ShownShare(editor.MainWindow()) << " of it)";
}

// The clip bin's Open dialog: its "Files of type" list opened and a type picked with the mouse, a
// click in the name field, a clip's path typed and Enter: the clip is imported. (On a display
// without a window manager, the focus went with the drop-down list and nothing was typed.)
TEST_P(DisplayEditor, TheOpenDialogTakesWhatIsTypedAfterItsTypeListWasUsed) {
  const std::string video = MakeVideo();
  ASSERT_FALSE(video.empty());
  e2e::Editor editor;
  ASSERT_TRUE(editor.Running());
  editor.ImportIntoClipBin({video}, "All Media Files");
  EXPECT_EQ(editor.ClipBinFiles(), std::vector<std::string>{video});
}

// The export wizard moved by the window manager over the timeline's position tip: the tip stays
// under the wizard, which the X screen shows whole there.
TEST_P(DisplayEditor, TheTimelinesTipStaysUnderTheExportWizard) {
  const std::string video = MakeVideo();
  ASSERT_FALSE(video.empty());
  e2e::Editor editor;
  ASSERT_TRUE(editor.Running());
  AddTheVideo(editor, video);
  const HWND tip = PositionTip(editor);
  ASSERT_NE(tip, nullptr) << "the timeline shows no position tip";
  RECT tipRect{};
  ::GetWindowRect(tip, &tipRect);

  editor.ClickCaption(e2e::Editor::Caption::kCreate);
  const HWND wizard = editor.WaitForWizard();
  ASSERT_NE(wizard, nullptr) << "the export wizard did not come";
  editor.Idle();
  RECT place{};
  ::GetWindowRect(wizard, &place);
  // Its middle over the tip's.
  const int x = place.left + (tipRect.left + tipRect.right) / 2 - (place.left + place.right) / 2,
            y = place.top + (tipRect.top + tipRect.bottom) / 2 - (place.top + place.bottom) / 2;
  const unsigned long frame = Hands().ShownWindowOf(wizard);
  ASSERT_NE(frame, 0u);
  Display().MoveAsAPager(frame, x, y);
  RECT moved{};
  ASSERT_TRUE(e2e::WaitFor([&] {
    ::GetWindowRect(wizard, &moved);
    RECT both{};
    return ::IntersectRect(&both, &moved, &tipRect) && ::EqualRect(&both, &tipRect);
  })) << "the wizard did not come over the tip (it stands at "
      << Rect(moved) << ", the tip at " << Rect(tipRect) << ")";
  editor.Idle();
  // The tip's place in the wizard's client coordinates.
  RECT over = tipRect;
  ::MapWindowPoints(nullptr, wizard, reinterpret_cast<POINT*>(&over), 2);
  size_t covered = 0;
  EXPECT_TRUE(WaitForScreen([&] { return (covered = CoveredIn(wizard, over)) == 0; }, "the wizard over the tip"))
      << covered << " pixels of the wizard over the tip's place are shown otherwise (the tip over the wizard)";
  EXPECT_TRUE(::IsWindowVisible(tip)) << "the tip went instead of staying under the wizard";
  // Moved back, as the user does whose desktop's panel now covers the wizard's buttons (or who
  // moved them off the screen), and left by its Exit button.
  Display().MoveAsAPager(frame, place.left, place.top);
  EXPECT_TRUE(e2e::WaitFor([&] {
    ::GetWindowRect(wizard, &moved);
    return moved.left == place.left && moved.top == place.top;
  })) << "the wizard was not moved back (it stands at "
      << Rect(moved) << ")";
  editor.Idle();
  editor.ClickChild(wizard, IDC_OUTPUT_EXIT);
  EXPECT_TRUE(editor.WaitGone(wizard));
}

// The clip bin's preview pop-up plays the clip, the user clicks back into the main window and
// presses Create: the export wizard keeps the main window from input. Clicks on the display on New,
// on the main menu's button (where Exit is) and on the close button do nothing; the main window is
// active again after the wizard.
TEST_P(DisplayEditor, TheExportWizardKeepsTheMainWindowFromClicksAfterTheClipBinsPreview) {
  e2e::MediaMaker media(UserFiles());
  const std::string video = media.Video("short clip.mp4", e2e::VideoSpec{.seconds = 2});
  ASSERT_FALSE(video.empty()) << media.LastLog();
  e2e::Editor editor;
  ASSERT_TRUE(editor.Running());
  AddTheVideo(editor, video);
  const HWND main = editor.MainWindow();
  const auto active = [&] { return editor.OnUi([] { return ::GetActiveWindow(); }); };
  // The middle of a part of the main window (client coordinates) is the main window's on the screen.
  const auto uncovered = [&](const RECT& part) {
    return editor.OnUi([&] {
      POINT screen = Centre(part);
      ::ClientToScreen(main, &screen);
      return ::WindowFromPoint(screen) == main;
    });
  };

  const e2e::BinPreview preview = editor.PreviewInClipBin(0, [&](HWND) {
    ASSERT_TRUE(e2e::WaitFor([&] { return active() != main; })) << "the preview did not take the activation";
    ASSERT_TRUE(uncovered(editor.OnUi([&] { return RECT(editor.Main().m_rcTitleText); })))
        << "the preview covers the main window's title";
    editor.ClickCaption(e2e::Editor::Caption::kTitle);
    ASSERT_TRUE(e2e::WaitFor([&] { return active() == main; })) << "a click on the main window left it inactive";

    editor.ClickCaption(e2e::Editor::Caption::kCreate);
    const HWND wizard = editor.WaitForWizard();
    ASSERT_NE(wizard, nullptr) << "the export wizard did not come";
    editor.Idle();
    EXPECT_EQ(editor.OnUi([&] { return ::GetWindow(wizard, GW_OWNER); }), main);
    EXPECT_FALSE(editor.OnUi([&] { return ::IsWindowEnabled(main); }))
        << "the main window takes input under the wizard";
    std::string seen;
    EXPECT_TRUE(WaitForScreen([&] { return ShownOver(wizard, main, &seen); }, "wizard")) << "the wizard: " << seen;

    ASSERT_EQ(editor.ClickTheMainWindowsButtonsUnder(wizard), "") << "under the wizard";
    EXPECT_TRUE(e2e::WaitFor([&] { return active() == main; })) << "the main window is not active after the wizard";
  });
  EXPECT_TRUE(preview.shown) << "the preview did not show";
}

// The main window minimised with its caption's button, as a user does, and brought back as a
// taskbar does: no tip of it shows while it is minimised, and the main window and its timeline's
// position tip are back where they were after; then sized by its caption's maximise button and moved
// as a pager asks: the tip goes with the timeline, where the X screen shows it. (Without a window manager
// nothing keeps a minimised window to bring back.)
TEST_P(DisplayEditor, TheTimelinesTipGoesAndComesBackWithTheMinimisedWindow) {
  if (GetParam() == "none") GTEST_SKIP() << "no window manager to minimise to";
  const std::string video = MakeVideo();
  ASSERT_FALSE(video.empty());
  e2e::Editor editor;
  ASSERT_TRUE(editor.Running());
  AddTheVideo(editor, video);
  const HWND main = editor.MainWindow();
  const HWND tip = PositionTip(editor);
  ASSERT_NE(tip, nullptr) << "the timeline shows no position tip";
  const unsigned long tipShown = Hands().ShownWindowOf(tip), mainShown = Hands().ShownWindowOf(main);
  ASSERT_NE(tipShown, 0u);
  const RECT tipPlace = Hands().RootRectOf(tipShown);
  RECT mainBefore{};
  ::GetWindowRect(main, &mainBefore);

  editor.ClickCaption(e2e::Editor::Caption::kMinimize);
  EXPECT_TRUE(e2e::WaitFor([&] { return ::IsIconic(main) != FALSE; })) << "the main window was not minimised";
  EXPECT_TRUE(WaitForScreen([&] { return !Hands().Viewable(mainShown) && !Hands().Viewable(tipShown); }, "minimised"))
      << "while the main window is minimised, the X screen shows " << (Hands().Viewable(mainShown) ? "it" : "not it")
      << " and " << (Hands().Viewable(tipShown) ? "its tip" : "not its tip");
  std::string entries;
  EXPECT_TRUE(TaskbarNamesEachEntry(main, &entries)) << "minimised, the taskbar lists " << entries;

  Display().ActivateAsAPager(mainShown);
  EXPECT_TRUE(e2e::WaitFor([&] { return ::IsIconic(main) == FALSE; })) << "the main window was not restored";
  EXPECT_TRUE(WaitForScreen([&] { return EditorShown(editor); }, "restored"))
      << "restored, the main window is not shown (" << ShownShare(main) << " of it)";
  const HWND back = PositionTip(editor);
  ASSERT_NE(back, nullptr) << "the position tip did not come back with the main window";
  const unsigned long backShown = Hands().ShownWindowOf(back);
  // (The tip is half transparent: a compositing manager such as metacity blends it with what lies
  // beneath, so its place and its being mapped tell that it shows.) The main window is back where
  // the X screen shows it, as it was.
  RECT now{}, mainNow{}, mainShownNow{};
  EXPECT_TRUE(WaitForScreen(
      [&] {
        now = Hands().RootRectOf(backShown);
        ::GetWindowRect(main, &mainNow);
        mainShownNow = XWindowRect(main);
        return ::EqualRect(&now, &tipPlace) && Hands().Viewable(backShown) && ::EqualRect(&mainNow, &mainBefore) &&
               ::EqualRect(&mainShownNow, &mainBefore);
      },
      "the tip back"))
      << "the tip is back at " << Rect(now) << " (it stood at " << Rect(tipPlace) << "), "
      << (Hands().Viewable(backShown) ? "mapped" : "not mapped") << "; the main window back at " << Rect(mainNow)
      << ", on the X screen at " << Rect(mainShownNow) << " (it stood at " << Rect(mainBefore) << ")";

  // No longer maximised with the caption's button (which gives it its smaller size), then moved as a
  // pager asks: each time the tip stands where the timeline has its cursor, and the X screen shows it
  // there and the main window where the editor has it.
  const auto timelineRect = [&] {
    return editor.OnUi([&] {
      RECT r{};
      ::GetWindowRect(editor.Main().m_pTimeline->GetSafeHwnd(), &r);
      return r;
    });
  };
  for (const char* step : {"restored", "moved"}) {
    const bool moving = std::strcmp(step, "restored") != 0;
    RECT to{};
    if (moving) {
      const RECT area = Display().WorkArea();
      ::GetWindowRect(main, &to);
      ::OffsetRect(&to, area.left + 60 - to.left, area.top + 40 - to.top);
      Display().MoveAsAPager(mainShown, to.left, to.top);
    } else {
      // The editor starts maximised with its button's toggle clear: the first click shows it
      // maximised again, the second restores it.
      editor.ClickCaption(e2e::Editor::Caption::kMaximize);
      editor.Idle();
      editor.ClickCaption(e2e::Editor::Caption::kMaximize);
    }
    RECT at{}, shownAt{};
    EXPECT_TRUE(WaitForScreen(
        [&] {
          ::GetWindowRect(main, &at);
          shownAt = XWindowRect(main);
          return !::IsZoomed(main) && ::EqualRect(&at, &shownAt) && (!moving || ::EqualRect(&at, &to));
        },
        std::string("the main window ") + step))
        << "the main window " << step << ": the editor has it at " << Rect(at)
        << (::IsZoomed(main) ? ", maximised" : "") << ", the X screen at " << Rect(shownAt)
        << (moving ? ", not at " + Rect(to) : std::string());
    editor.Idle();
    HWND shownTip = nullptr;
    RECT layer{}, onScreen{}, timeline{};
    EXPECT_TRUE(WaitForScreen(
        [&] {
          shownTip = PositionTip(editor);
          if (!shownTip) return false;
          ::GetWindowRect(shownTip, &layer);
          onScreen = Hands().RootRectOf(Hands().ShownWindowOf(shownTip));
          timeline = timelineRect();
          RECT both{};
          return ::EqualRect(&layer, &onScreen) && ::IntersectRect(&both, &layer, &timeline) &&
                 ::EqualRect(&both, &layer) && Hands().Viewable(Hands().ShownWindowOf(shownTip));
        },
        std::string("the tip after the window was ") + step))
        << "the main window " << step << ": the tip " << (shownTip ? "" : "is not shown, ") << "stands at "
        << Rect(layer) << ", the X screen shows it at " << Rect(onScreen) << ", the timeline at " << Rect(timeline);
  }
}

// The editor and the player each end within a few seconds of the X server they show on ending (a
// session's end, a remote display dropped), each with a code that says it failed and the one line
// that says why: the editor with a clip on its timeline (this case run again as a program of its
// own on the case's display), the player playing a clip (the real program of the program folder).
TEST_P(DisplayEditor, TheProgramsEndWhenTheDisplayEnds) {
  e2e::MediaMaker media(UserFiles());
  if (Attached()) {
    e2e::Editor editor;
    ASSERT_TRUE(editor.Running());
    AddTheVideo(editor, UserFiles() + "/editor clip.mp4");
    std::printf("%s\n", kReady);
    std::fflush(stdout);
    // The display's end ends the program from inside this wait.
    e2e::WaitFor([] { return false; }, e2e::kLongLimit);
    FAIL() << "the display did not end";
  }
  ASSERT_FALSE(media.Video("editor clip.mp4", e2e::VideoSpec{.seconds = 4}).empty()) << media.LastLog();
  const std::vector<uint32_t> later = {e2e::kQuarterGreen, e2e::kQuarterRed, e2e::kQuarterWhite, e2e::kQuarterBlue};
  const std::string clip =
      media.PatternVideo("played clip.mp4", 120, e2e::QuarterSquares(), 60, e2e::QuarterSquares(later), 320, 240, 10);
  ASSERT_FALSE(clip.empty()) << media.LastLog();
  const std::string programs = e2e::ProgramCopyRoot() + "/Programs";
  ASSERT_TRUE(e2e::CopyProgramFolder(MONTARO_PROGRAM_DIR, programs)) << "no copy of the program folder";
  const std::string logs = e2e::ProgramCopyRoot() + "/Display/";
  const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
  const std::string editorLog = logs + "the editor.log", playerLog = logs + "the player.log";

  // The editor, with its clip on the timeline.
  setenv("MONTARO_DISPLAY_ATTACH", Display().Name().c_str(), 1);
  const pid_t editor =
      Display().StartProgram({std::filesystem::read_symlink("/proc/self/exe").string(),
                              std::string("--gtest_filter=") + info->test_suite_name() + "." + info->name()},
                             editorLog);
  unsetenv("MONTARO_DISPLAY_ATTACH");
  ASSERT_GT(editor, 0) << "the editor could not be started";
  const auto said = [](const std::string& log) {
    std::ifstream in(log);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  };
  ASSERT_TRUE(e2e::WaitFor([&] { return said(editorLog).find(kReady) != std::string::npos; }, e2e::kLongLimit))
      << "the editor did not get its clip onto the timeline: " << said(editorLog);

  // The player, playing the clip: its quarters show on the screen.
  const pid_t player = Display().StartProgram({programs + "/lumivo/lumivo", clip}, playerLog);
  ASSERT_GT(player, 0) << "the player could not be started";
  const auto playing = [&] {
    int w = 0, h = 0;
    const std::vector<uint32_t> screen = Display().ReadScreen(&w, &h);
    for (const uint32_t colour : {e2e::kQuarterRed, e2e::kQuarterGreen, e2e::kQuarterBlue})
      if (e2e::ShareNear(screen, colour) * screen.size() < 3000) return false;
    return true;
  };
  ASSERT_TRUE(WaitForScreen(playing, "the player playing", e2e::kLongLimit)) << "the player shows no play";

  EndTheServer();
  const auto ended = std::chrono::steady_clock::now();
  const struct {
    const char* name;
    pid_t pid;
    std::string log;
  } kPrograms[] = {{"the editor", editor, editorLog}, {"the player", player, playerLog}};
  for (const auto& p : kPrograms) {
    int status = 0;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(ended + std::chrono::seconds(5) -
                                                                            std::chrono::steady_clock::now());
    ASSERT_TRUE(e2e::WaitEnded(p.pid, std::max(left, std::chrono::milliseconds(0)), &status))
        << p.name << " still runs five seconds after its display ended";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 0)
        << p.name << " ended with the wait status " << status << ", not with a code that says it failed";
    const std::string text = said(p.log), line = ": the connection to the X display was lost\n";
    const size_t at = text.find(line);
    EXPECT_TRUE(at != std::string::npos && text.find(line, at + 1) == std::string::npos)
        << p.name << " did not say once why it ended: " << text;
  }
}

// The Open dialog's name field shares the clipboard with another program of the display: a text
// typed there, selected and copied with Ctrl+C is read by that program (in UTF-8, and in Latin-1 as
// older programs ask); the path of a clip that program holds, pasted over it with Ctrl+V, is
// imported by the clip bin, and that program keeps its clipboard.
TEST_P(DisplayEditor, TheOpenDialogsNameFieldSharesTheClipboardWithAnotherProgram) {
  const std::string video = MakeVideo();
  ASSERT_FALSE(video.empty());
  testkit::ClipboardPeer other(Display().Name());
  ASSERT_TRUE(other.Connected());
  e2e::Editor editor;
  ASSERT_TRUE(editor.Running());
  // The clip bin's import button opens its Open dialog.
  if (editor.OnUi([&] { return editor.Main().m_children->CurrentPage(); }) != kPageClipBin) {
    PostMessage(editor.MainWindow(), WM_COMMAND, ID_VIEW_CLIPBOX, 0);
    editor.Idle();
  }
  const auto [bin, button] = editor.OnUi([&] {
    CDataManDlg* host = editor.Main().m_children->TaskPanelHost();
    CClipBinDlg* b = host && host->m_pPanels ? host->m_pPanels->m_dlgClipBin.get() : nullptr;
    return std::make_pair(b ? b->GetSafeHwnd() : HWND{}, b ? RECT(b->m_rcHeaderButtons[0]) : RECT{});
  });
  ASSERT_NE(bin, nullptr) << "no clip bin";
  editor.Click(bin, Centre(button));
  const HWND dialog = editor.WaitForWindow([](HWND h) { return ::GetDlgItem(h, IDC_FILE_NAME) != nullptr; });
  ASSERT_NE(dialog, nullptr) << "the Open dialog did not come";
  const HWND name = ::GetDlgItem(dialog, IDC_FILE_NAME);
  RECT field{};
  editor.OnUi([&] { ::GetClientRect(name, &field); });
  const auto withKey = [&](UINT held, UINT key) {
    Hands().KeyDown(held);
    Hands().Press(key);
    Hands().KeyUp(held);
  };

  const std::string typed = "words for another program";
  editor.Click(name, Centre(field));
  Hands().Type(typed);
  ASSERT_TRUE(e2e::WaitFor([&] { return editor.WindowText(name) == typed; }))
      << "the name field holds \"" << editor.WindowText(name) << "\"";
  withKey(VK_SHIFT, VK_HOME);
  withKey(VK_CONTROL, 'C');
  std::optional<std::string> read;
  EXPECT_TRUE(e2e::WaitFor([&] { return (read = other.Read("UTF8_STRING", {}, e2e::kStepLimit)) == typed; }))
      << "the other program reads " << (read ? "\"" + *read + "\"" : "nothing");
  if (read == typed) {
    EXPECT_EQ(other.Read("STRING", {}, e2e::kStepLimit), typed);
  }

  ASSERT_TRUE(other.Hold(video, testkit::ClipboardPeer::Answers::kUtf8));
  withKey(VK_CONTROL, 'V');  // over the selected text
  ASSERT_TRUE(e2e::WaitFor([&] { return editor.WindowText(name) == video; }))
      << "the name field holds \"" << editor.WindowText(name) << "\" after the paste";
  EXPECT_GT(other.Requests(), 0);
  EXPECT_EQ(other.Owner(), other.HoldingWindow()) << "the editor took the clipboard in pasting";
  Hands().Press(VK_RETURN);
  EXPECT_TRUE(editor.WaitGone(dialog)) << "the Open dialog stayed after the pasted path";
  EXPECT_TRUE(e2e::WaitFor([&] { return !editor.ClipBinFiles().empty(); }, e2e::kStepLimit, e2e::kUiLookPace));
  editor.WaitClipBinLoaded();
  EXPECT_EQ(editor.ClipBinFiles(), std::vector<std::string>{video});
}

INSTANTIATE_TEST_SUITE_P(, DisplayEditor, ::testing::ValuesIn(e2e::kWindowManagers), e2e::ManagerName);

// The display starts without a window manager; the case's own starts just after the editor, as a
// session's autostart starts one (while the editor starts, once its first window shows).
class DisplayEditorLateManager : public DisplayEditor {
 protected:
  std::string ManagerAtStart() const override { return "none"; }
};

// The editor outlives a window manager that starts with it: the manager takes its windows over
// (a request about a window being taken over may fail meanwhile, which the editor expects), the
// main window shows with its taskbar entry, and the export road runs to a file.
TEST_P(DisplayEditorLateManager, TheEditorGoesOnUnderAManagerThatStartsJustAfterIt) {
  if (GetParam() == "none") GTEST_SKIP() << "no manager to start";
  e2e::MediaMaker media(UserFiles());
  const std::string video = media.Video("short clip.mp4", e2e::VideoSpec{.seconds = 2});
  ASSERT_FALSE(video.empty()) << media.LastLog();
  StartManagerOnFirstWindow();
  e2e::Editor editor;
  ASSERT_TRUE(editor.Running());
  ASSERT_TRUE(ManagerStarted()) << GetParam() << " did not come up: " << Display().Problem();
  EXPECT_TRUE(WaitForScreen([&] { return EditorShown(editor); }, "under the manager started late"))
      << "the main window is not shown on the X screen (" << ShownShare(editor.MainWindow()) << " of it)";
  std::string entries;
  EXPECT_TRUE(WaitForScreen([&] { return TaskbarNamesEachEntry(editor.MainWindow(), &entries); }, "taskbar"))
      << "the taskbar lists " << entries;

  AddTheVideo(editor, video);
  ExportsTheTimeline(editor, "late manager export");
}

INSTANTIATE_TEST_SUITE_P(, DisplayEditorLateManager, ::testing::ValuesIn(e2e::kWindowManagers), e2e::ManagerName);

}  // namespace
