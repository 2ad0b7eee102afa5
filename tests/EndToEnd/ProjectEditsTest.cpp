// A project and everything in it survive every edit, New, Open and Save: for each way a user's
// work could go astray between the editor's windows, the user's steps in the real editor, then a
// Save, a close and a new start that opens the project and finds the work as it was left.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <tuple>

#include "Montaro/Shell/MainChildren.h"
#include "Montaro/Shell/QorEditorDlg.h"
#include "ReUse/HulTimeline/ProjectRecords.h"
#include "ReUse/HulTimeline/QorProjManager.h"
#include "platform/user/CommDlg.h"
#include "platform/user/TestDriver.h"
#include "tests/EndToEnd/kit/Editor.h"
#include "tests/EndToEnd/kit/ProgramCopy.h"
#include "tests/EndToEnd/kit/Projects.h"
#include "tests/support/FolderFlush.h"

namespace fs = std::filesystem;

namespace {

// Commands of the pages' own menus.
constexpr UINT kCaptionAdd = 33109, kCaptionRemoveStart = 33114, kCaptionImport = 33107, kCaptionDelAll = 33112;
constexpr UINT kCalloutAdd = 33131;

std::string UserFiles() { return e2e::ProgramCopyRoot() + "/UserFiles"; }

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

std::string Saved(e2e::Editor& editor) {
  const std::string said = editor.SaveProject();
  EXPECT_TRUE(Has(said, "Saved")) << said;
  return editor.ProjectFile();
}

// A start of the editor that opens the project; runs `check` on it.
void Reopen(const std::string& project, const std::function<void(e2e::Editor&)>& check) {
  e2e::Editor editor;
  ASSERT_TRUE(editor.Running());
  editor.OpenProject(project);
  ASSERT_EQ(editor.ProjectFile(), project);
  check(editor);
  editor.SavePicture(editor.MainWindow(), fs::path(project).stem().string() + "-reopened.png");
}

// ---- Project files ----

TEST(EndToEndProjectFiles, ARecentProjectOpensAsAnyProjectDoesAndTheListIsKept) {
  e2e::MediaMaker maker(UserFiles());
  const e2e::BasicMedia media = e2e::MakeBasicMedia(maker);
  ASSERT_TRUE(media.Made());
  std::string first, second;
  std::vector<e2e::ProjectItem> firstCaptions;
  {
    e2e::Editor editor;
    e2e::BuildBasicProject(editor, media, false);
    editor.SetPlayPosition(1000);
    editor.PageCommand(kPageCaptions, kCaptionAdd);
    firstCaptions = editor.Captions();
    ASSERT_EQ(firstCaptions.size(), 1u);
    first = Saved(editor);
    EXPECT_EQ(editor.RecentProjects(), std::vector<std::string>{first});

    // A second project, saved too: the newest comes first.
    editor.NewProject();
    EXPECT_TRUE(editor.ClipBinFiles().empty());
    EXPECT_TRUE(editor.Captions().empty());
    EXPECT_TRUE(editor.PageRows(kPageCaptions).empty()) << "The captions page still shows the old project";
    editor.ImportIntoClipBin({media.picture});
    editor.SelectTrack(kTrackVideo);
    editor.AddToTimeline(0);
    second = Saved(editor);
    ASSERT_NE(first, second);
    EXPECT_EQ(editor.RecentProjects(), (std::vector<std::string>{second, first}));

    // The first project from the recent list: everything of it comes, as with Open.
    editor.OpenRecentProject(1);
    EXPECT_EQ(editor.ProjectFile(), first);
    EXPECT_EQ(editor.ClipBinFiles(), media.All());
    EXPECT_EQ(editor.Captions(), firstCaptions);
    editor.ShowTaskPage(kPageCaptions);
    EXPECT_EQ(editor.PageRows(kPageCaptions).size(), 1u);
    EXPECT_EQ(editor.RecentProjects(), (std::vector<std::string>{first, second}));

    // A marker goes to the first project's files, not the second's.
    editor.SetPlayPosition(1500);
    editor.MenuCommand(ID_ADD_MARKER);
    ASSERT_EQ(editor.Markers().size(), 1u);
    Saved(editor);
    fs::path secondMarkers = second;
    secondMarkers.replace_extension(".mrk");
    EXPECT_FALSE(fs::exists(secondMarkers)) << "The second project got the first one's marker";
  }
  Reopen(first, [&](e2e::Editor& editor) {
    EXPECT_EQ(editor.Markers().size(), 1u);
    EXPECT_EQ(editor.Captions(), firstCaptions);
    EXPECT_EQ(editor.ClipBinFiles().size(), 4u);
  });
}

// Open starts in the folder that holds the projects, where Save put the one just saved, not in
// whatever folder the program happens to run in.
TEST(EndToEndProjectFiles, OpenStartsInTheFolderOfTheProjects) {
  e2e::Editor editor;
  ASSERT_TRUE(editor.Running());
  const std::string project = Saved(editor);
  const fs::path projects = fs::path(project).parent_path().parent_path();
  ASSERT_EQ(projects.filename(), "Proj");
  editor.ClickCaption(e2e::Editor::Caption::kOpen);
  const HWND dialog = editor.WaitForWindow([](HWND h) { return GetDlgItem(h, IDC_FILE_NAME) != nullptr; });
  ASSERT_NE(dialog, nullptr) << "No file dialog came";
  const std::string folder = editor.WindowText(GetDlgItem(dialog, IDC_FILE_FOLDER));
  std::error_code error;
  EXPECT_TRUE(fs::equivalent(folder, projects, error)) << folder << " instead of " << projects;
  user::TestDriver driver;
  driver.Press(VK_ESCAPE);
  EXPECT_TRUE(editor.WaitGone(dialog));
  EXPECT_EQ(editor.ProjectFile(), project);
}

// The project's folder takes its files but cannot flush its entries to the disk (a file system
// that refuses to, as some network ones do): every file is in place once renamed there, so the
// save says it is saved, and the project opens again as it was.
TEST(EndToEndProjectFiles, ASaveIntoAFolderThatCannotBeFlushedSaysItIsSaved) {
  e2e::MediaMaker maker(UserFiles());
  const std::string picture = maker.Png("backdrop.png", 160, 120, "0x2060C0");
  ASSERT_FALSE(picture.empty()) << maker.LastLog();
  std::string project;
  std::vector<std::tuple<std::string, int64_t, int64_t>> clips;
  {
    e2e::Editor editor;
    ASSERT_TRUE(editor.Running());
    editor.ImportIntoClipBin({picture});
    editor.SelectTrack(kTrackVideo);
    editor.AddToTimeline(0);
    clips = editor.ClipPlaces();
    ASSERT_EQ(clips.size(), 1u);
    const FailedFolderFlush unflushed(fs::path(editor.ProjectFile()).parent_path().string());
    project = Saved(editor);
    EXPECT_GT(unflushed.Refused(), 0) << "The save flushed no folder of the project";
  }
  Reopen(project, [&](e2e::Editor& editor) { EXPECT_EQ(editor.ClipPlaces(), clips); });
}

TEST(EndToEndProjectFiles, AFileThatCannotBeReadLeavesTheProjectAsItWasAndSaysWhy) {
  e2e::MediaMaker maker(UserFiles());
  const e2e::BasicMedia media = e2e::MakeBasicMedia(maker);
  ASSERT_TRUE(media.Made());
  std::string project;
  std::vector<std::tuple<std::string, int64_t, int64_t>> clips;
  std::vector<e2e::ProjectEffect> effects;
  std::vector<e2e::ProjectItem> surveys;
  {
    e2e::Editor editor;
    e2e::BuildBasicProject(editor, media, false);
    editor.SetPlayPosition(1000);
    editor.PageCommand(kPageCaptions, kCaptionAdd);
    editor.SelectTrack(kTrackVideo);
    editor.AddGalleryEffect(3);
    project = Saved(editor);
    // The project also holds a survey, as a recording brings it.
    e2e::AddRecordingRows(editor, project);
    editor.OpenProject(project);
    clips = editor.ClipPlaces();
    const std::vector<e2e::ProjectItem> captions = editor.Captions();
    ASSERT_EQ(captions.size(), 1u);
    effects = editor.Effects();
    ASSERT_EQ(effects.size(), 1u);
    surveys = editor.SurveyItems();
    ASSERT_EQ(surveys.size(), 1u);

    // A project file cut short, and a file that is no project at all.
    const std::string damaged = UserFiles() + "/damaged.umproj", foreign = UserFiles() + "/notes.umproj";
    fs::copy_file(project, damaged, fs::copy_options::overwrite_existing);
    fs::resize_file(damaged, fs::file_size(project) / 2);
    std::ofstream(foreign) << "hi";
    // Whole project files whose caption list, effect list or survey data is cut inside its records:
    // the project file itself reads whole, and opening it would lose those items at the next Save.
    const auto withCutList = [&](const std::string& name, const char* extension) {
      const std::string copy = UserFiles() + "/" + name + ".umproj";
      fs::copy_file(project, copy, fs::copy_options::overwrite_existing);
      fs::path list = project, cutList = copy;
      list.replace_extension(extension);
      cutList.replace_extension(extension);
      EXPECT_TRUE(fs::exists(list)) << list;
      fs::copy_file(list, cutList, fs::copy_options::overwrite_existing);
      fs::resize_file(cutList, fs::file_size(list) / 2);
      EXPECT_EQ(CQorProjManager::CheckProjectFile(copy.c_str()), ProjectFileProblem::kNone);
      return copy;
    };
    const std::string cutCaptions = withCutList("cut captions", ".cap");
    const std::string cutEffects = withCutList("cut effects", ".spe");
    const std::string cutSurveys = withCutList("cut surveys", ".sqz");

    const struct {
      std::string path, why;
    } cases[] = {{damaged, "damaged"},
                 {foreign, "not a project file"},
                 {cutCaptions, "damaged"},
                 {cutEffects, "damaged"},
                 {cutSurveys, "damaged"}};
    for (const auto& c : cases) {
      const auto size = fs::file_size(c.path);
      const std::string said = editor.OpenProjectRefused(c.path);
      EXPECT_TRUE(Has(said, "could not be opened") && Has(said, c.why)) << c.path << ": " << said;
      EXPECT_EQ(editor.ProjectFile(), project) << c.path;
      EXPECT_EQ(editor.ClipPlaces(), clips) << c.path;
      EXPECT_EQ(editor.Captions(), captions) << c.path;
      EXPECT_EQ(editor.Effects(), effects) << c.path;
      EXPECT_EQ(editor.SurveyItems(), surveys) << c.path;
      EXPECT_EQ(editor.ClipBinFiles(), media.All()) << c.path;
      EXPECT_EQ(fs::file_size(c.path), size) << c.path;
    }
    // Saving now writes the project that is open, where it lies.
    EXPECT_EQ(Saved(editor), project);
  }
  Reopen(project, [&](e2e::Editor& editor) {
    EXPECT_EQ(editor.ClipPlaces(), clips);
    EXPECT_EQ(editor.Effects(), effects);
    EXPECT_EQ(editor.SurveyItems(), surveys);
  });
}

TEST(EndToEndProjectFiles, TheClipBinsItemsFollowNewAndOpenWhileItStillLoads) {
  e2e::MediaMaker maker(UserFiles());
  const e2e::BasicMedia media = e2e::MakeBasicMedia(maker);
  ASSERT_TRUE(media.Made());
  // A handful of clips that keep the bin's loader busy for a while.
  std::vector<std::string> batch;
  for (int i = 0; i < 6; ++i) {
    batch.push_back(
        maker.Video("batch " + std::to_string(i) + ".mp4", e2e::VideoSpec{.seconds = 1, .width = 160, .height = 120}));
    ASSERT_FALSE(batch.back().empty()) << maker.LastLog();
  }
  std::string first, second;
  std::vector<std::string> firstBin;
  {
    e2e::Editor editor;
    editor.ImportIntoClipBin(media.All());
    first = Saved(editor);
    editor.NewProject();
    editor.ImportIntoClipBin({media.picture});
    second = Saved(editor);

    // Back in the first project, an import runs while the second project is opened.
    editor.OpenRecentProject(1);
    ASSERT_EQ(editor.ProjectFile(), first);
    editor.StartImportIntoClipBin(batch);
    editor.OpenRecentProject(1);
    editor.WaitClipBinLoaded();
    ASSERT_EQ(editor.ProjectFile(), second);
    EXPECT_EQ(editor.ClipBinFiles(), std::vector<std::string>{media.picture}) << "The second project got the import";

    // The import belongs to the first project; so does one cut short by a new project.
    editor.OpenRecentProject(1);
    ASSERT_EQ(editor.ProjectFile(), first);
    firstBin = media.All();
    firstBin.insert(firstBin.end(), batch.begin(), batch.end());
    EXPECT_EQ(editor.ClipBinFiles(), firstBin);
    editor.StartImportIntoClipBin({media.picture, media.wav});  // known files: nothing joins
    editor.MenuCommand(ID_NEW_PROJECT);
    editor.WaitClipBinLoaded();
    EXPECT_TRUE(editor.ClipBinFiles().empty());
    editor.OpenRecentProject(0);  // New left the list as it was: the first project is on top
    ASSERT_EQ(editor.ProjectFile(), first);
    EXPECT_EQ(editor.ClipBinFiles(), firstBin);
  }
  Reopen(first, [&](e2e::Editor& editor) { EXPECT_EQ(editor.ClipBinFiles(), firstBin); });
  Reopen(second,
         [&](e2e::Editor& editor) { EXPECT_EQ(editor.ClipBinFiles(), std::vector<std::string>{media.picture}); });
}

// ---- Annotations ----

TEST(EndToEndAnnotations, TheCaptionAndCalloutPagesShowTheProjectThatIsOpen) {
  e2e::MediaMaker maker(UserFiles());
  const e2e::BasicMedia media = e2e::MakeBasicMedia(maker);
  ASSERT_TRUE(media.Made());
  std::string first, second;
  std::vector<e2e::ProjectItem> firstCaptions, secondCaptions;
  {
    e2e::Editor editor;
    e2e::BuildBasicProject(editor, media, false);
    for (int64_t at : {1000, 3000}) {
      editor.SetPlayPosition(at);
      editor.PageCommand(kPageCaptions, kCaptionAdd);
    }
    editor.PageCommand(kPageCallouts, kCalloutAdd);
    ASSERT_EQ(editor.Captions().size(), 2u);
    ASSERT_EQ(editor.Callouts().size(), 1u);
    first = Saved(editor);

    // A new project: both pages are empty.
    editor.NewProject();
    EXPECT_TRUE(editor.PageRows(kPageCallouts).empty());
    editor.ShowTaskPage(kPageCaptions);
    EXPECT_TRUE(editor.PageRows(kPageCaptions).empty());
    editor.ImportIntoClipBin({media.video});
    editor.AddToTimeline(0);
    editor.SetPlayPosition(500);
    editor.PageCommand(kPageCaptions, kCaptionAdd);
    secondCaptions = editor.Captions();
    ASSERT_EQ(secondCaptions.size(), 1u);
    second = Saved(editor);

    // The first project opened while the captions page shows: its rows, and an edit of row 1
    // changes its caption 1.
    editor.OpenProject(first);
    const auto rows = editor.PageRows(kPageCaptions);
    ASSERT_EQ(rows.size(), 2u);
    firstCaptions = editor.Captions();
    editor.ShowTaskPage(kPageCallouts);
    EXPECT_EQ(editor.PageRows(kPageCallouts).size(), 1u);
    editor.ClickPageRow(kPageCaptions, 1);
    editor.PageCommand(kPageCaptions, kCaptionRemoveStart);
    firstCaptions[1].start = -1;
    EXPECT_EQ(editor.Captions(), firstCaptions);
    EXPECT_EQ(editor.PageRows(kPageCaptions)[1][0], "");
    Saved(editor);
  }
  Reopen(first, [&](e2e::Editor& editor) {
    EXPECT_EQ(editor.Captions(), firstCaptions);
    EXPECT_EQ(editor.Callouts().size(), 1u);
  });
  Reopen(second, [&](e2e::Editor& editor) { EXPECT_EQ(editor.Captions(), secondCaptions); });
}

TEST(EndToEndAnnotations, ItemsMovedAndStretchedOnTheTimelineAreSaved) {
  e2e::MediaMaker maker(UserFiles());
  const e2e::BasicMedia media = e2e::MakeBasicMedia(maker);
  ASSERT_TRUE(media.Made());
  std::string project;
  std::vector<e2e::ProjectItem> captions, callouts, cursors, surveys;
  {
    e2e::Editor editor;
    e2e::BuildBasicProject(editor, media, false);
    editor.SetPlayPosition(1000);
    editor.PageCommand(kPageCaptions, kCaptionAdd);
    project = Saved(editor);
    // The project also holds the rows a recording brings: callouts, cursor items, surveys.
    e2e::AddRecordingRows(editor, project);
    editor.OpenProject(project);
    ASSERT_EQ(editor.Callouts().size(), 1u);
    ASSERT_EQ(editor.CursorItems().size(), 1u);
    ASSERT_EQ(editor.SurveyItems().size(), 1u);

    const auto before =
        std::make_tuple(editor.Captions(), editor.Callouts(), editor.CursorItems(), editor.SurveyItems());
    editor.DragTimelineItem(kTrackText, 0, 1500);
    editor.StretchTimelineItem(kTrackText, 0, 1000);
    editor.DragTimelineItem(kTrackCallout, 0, 1000);
    editor.StretchTimelineItem(kTrackCallout, 0, 500);
    editor.DragTimelineItem(kTrackCursor, 0, 1000);
    editor.DragTimelineItem(kTrackSurvey, 0, 1000);
    captions = editor.Captions();
    callouts = editor.Callouts();
    cursors = editor.CursorItems();
    surveys = editor.SurveyItems();
    EXPECT_GT(captions[0].start, std::get<0>(before)[0].start);
    EXPECT_GT(captions[0].duration, std::get<0>(before)[0].duration);
    EXPECT_GT(callouts[0].start, std::get<1>(before)[0].start);
    EXPECT_NE(callouts[0].duration, std::get<1>(before)[0].duration);
    EXPECT_GT(cursors[0].start, std::get<2>(before)[0].start);
    EXPECT_GT(surveys[0].start, std::get<3>(before)[0].start);
    editor.SavePicture(editor.MainWindow(), "items-moved.png");
    Saved(editor);
  }
  Reopen(project, [&](e2e::Editor& editor) {
    EXPECT_EQ(editor.Captions(), captions);
    EXPECT_EQ(editor.Callouts(), callouts);
    EXPECT_EQ(editor.CursorItems(), cursors);
    EXPECT_EQ(editor.SurveyItems(), surveys);
  });
}

// An item dragged past the timeline's start stays at its start, and an item whose end is dragged
// back past its own start keeps a length: each still shows, can be picked, and is saved so.
TEST(EndToEndAnnotations, ItemsDraggedPastTheStartOrShrunkPastThemselvesStayOnTheTimeline) {
  e2e::MediaMaker maker(UserFiles());
  const e2e::BasicMedia media = e2e::MakeBasicMedia(maker);
  ASSERT_TRUE(media.Made());
  std::string project;
  std::vector<e2e::ProjectItem> captions, callouts;
  {
    e2e::Editor editor;
    e2e::BuildBasicProject(editor, media, false);
    editor.SetPlayPosition(1000);
    editor.PageCommand(kPageCaptions, kCaptionAdd);
    project = Saved(editor);
    e2e::AddRecordingRows(editor, project);
    editor.OpenProject(project);
    const int64_t end = editor.ProjectDuration();
    for (const int kind : {kTrackText, kTrackCallout}) {
      SCOPED_TRACE(kind);
      const auto item = [&] { return (kind == kTrackText ? editor.Captions() : editor.Callouts()).at(0); };
      // Moved past the project's end; with the play position past the end too, the item's end is
      // dragged on: the end lands at the project's end, before the item's start.
      editor.DragTimelineItem(kind, 0, end + 2000 - item().start);
      ASSERT_GT(item().start, end);
      editor.SetPlayPosition(end + 5000);
      editor.StretchTimelineItem(kind, 0, 500);
      EXPECT_GT(item().duration, 0);
      // Dragged 2 s past the timeline's start.
      editor.SetPlayPosition(0);
      editor.DragTimelineItem(kind, 0, -(item().start + 2000));
      EXPECT_EQ(item().start, 0);
      EXPECT_GT(item().duration, 0);
      // It shows, wide enough to be pressed beside its handle.
      const RECT bar = editor.TimelineItemRect(kind, 0);
      EXPECT_GE(bar.right - bar.left, 12);
    }
    // A click picks the caption.
    editor.ClickTimelineItem(kTrackText, 0);
    EXPECT_EQ(editor.OnUi([&] { return editor.Main().m_projManager.CurrentCaption(); }), 0);
    captions = editor.Captions();
    callouts = editor.Callouts();
    Saved(editor);
  }
  Reopen(project, [&](e2e::Editor& editor) {
    EXPECT_EQ(editor.Captions(), captions);
    EXPECT_EQ(editor.Callouts(), callouts);
  });
}

TEST(EndToEndAnnotations, ThePreviewItemEditorFollowsCaptionsImportedAndRemoved) {
  e2e::MediaMaker maker(UserFiles());
  const e2e::BasicMedia media = e2e::MakeBasicMedia(maker);
  ASSERT_TRUE(media.Made());
  const std::string subtitles = UserFiles() + "/lines.srt";
  std::ofstream(subtitles)
      << "1\r\n00:00:00,200 --> 00:00:01,000\r\nOne\r\n\r\n2\r\n00:00:01,000 --> 00:00:02,000\r\nTwo\r\n\r\n"
         "3\r\n00:00:02,000 --> 00:00:03,000\r\nThree\r\n\r\n";
  std::string project;
  std::vector<e2e::ProjectItem> captions;
  {
    e2e::Editor editor;
    e2e::BuildBasicProject(editor, media, false);
    editor.SetPlayPosition(500);
    editor.PageCommand(kPageCaptions, kCaptionAdd);
    editor.DragPreviewItem(0, 10, -10);  // the editor over the preview holds the caption now

    // An import makes the caption list grow; "Del all" empties it: the editor over the preview
    // works on what the project holds at each step.
    editor.PageCommand(kPageCaptions, kCaptionImport);
    ASSERT_TRUE(editor.ChooseFiles({subtitles}));
    editor.Idle();
    ASSERT_EQ(editor.Captions().size(), 4u);
    editor.SweepPreview();
    editor.PageCommand(kPageCaptions, kCaptionDelAll);
    ASSERT_TRUE(editor.Captions().empty());
    editor.SweepPreview();

    editor.PageCommand(kPageCaptions, kCaptionAdd);
    const e2e::ProjectItem added = editor.Captions().at(0);
    editor.DragPreviewItem(0, 30, -40);
    captions = editor.Captions();
    ASSERT_EQ(captions.size(), 1u);
    EXPECT_GT(captions[0].x, added.x);
    EXPECT_LT(captions[0].y, added.y);
    project = Saved(editor);
  }
  Reopen(project, [&](e2e::Editor& editor) { EXPECT_EQ(editor.Captions(), captions); });
}

// ---- Effects ----

TEST(EndToEndEffects, TheParameterPageWritesOnlyIntoTheEffectItShows) {
  e2e::MediaMaker maker(UserFiles());
  const e2e::BasicMedia media = e2e::MakeBasicMedia(maker);
  ASSERT_TRUE(media.Made());
  std::string project;
  std::vector<e2e::ProjectEffect> effects;
  {
    e2e::Editor editor;
    e2e::BuildBasicProject(editor, media, false);
    editor.SelectTrack(kTrackVideo);
    editor.MenuCommand(ID_GOTO_START);
    editor.AddGalleryEffect(3);  // at 0 s
    editor.SetPlayPosition(3000);
    editor.AddGalleryEffect(9);  // at 3 s
    ASSERT_EQ(editor.Effects().size(), 2u);

    // The second effect's page; the effect goes on the timeline; the page's slider then changes
    // nothing at all.
    editor.DoubleClickTimelineItem(kTrackVideo, 1);
    ASSERT_FALSE(editor.EffectParameterSliders().empty()) << "No parameter page";
    const auto unstepped = editor.Effects();
    editor.StepEffectParameterSlider("Soft");
    EXPECT_NE(editor.Effects()[1].params, unstepped[1].params) << "The slider did not reach its effect";
    editor.ClickTimelineItem(kTrackVideo, 1);
    editor.MenuCommand(ID_REMOVE_FROM_TIMELINE);
    const auto left = editor.Effects();
    ASSERT_EQ(left.size(), 1u);
    editor.StepEffectParameterSlider("Soft");
    EXPECT_EQ(editor.Effects(), left);

    // The first effect's page; a zoom added through the page moves the list; the slider writes
    // into the first effect all the same.
    editor.DoubleClickTimelineItem(kTrackVideo, 0);
    const auto shown = editor.EffectParameterSliders();
    ASSERT_FALSE(shown.empty());
    editor.AddZoomThroughPage();
    ASSERT_EQ(editor.Effects().size(), 2u);
    const auto beforeStep = editor.Effects();
    editor.StepEffectParameterSlider("Square Size");
    effects = editor.Effects();
    ASSERT_EQ(effects.size(), 2u);
    const auto firstOf = [](const std::vector<e2e::ProjectEffect>& list) {
      for (const e2e::ProjectEffect& e : list)
        if (e.effectId == 3) return e;
      return e2e::ProjectEffect{};
    };
    EXPECT_NE(firstOf(effects).params, firstOf(beforeStep).params) << "The slider did not reach its effect";
    EXPECT_EQ(firstOf(effects).start, 0);
    project = Saved(editor);
  }
  Reopen(project, [&](e2e::Editor& editor) { EXPECT_EQ(editor.Effects(), effects); });
}

TEST(EndToEndEffects, RemoveAllZoomRemovesTheZoomsAndNothingElse) {
  e2e::MediaMaker maker(UserFiles());
  const e2e::BasicMedia media = e2e::MakeBasicMedia(maker);
  ASSERT_TRUE(media.Made());
  std::string project;
  std::vector<e2e::ProjectEffect> kept;
  {
    e2e::Editor editor;
    e2e::BuildBasicProject(editor, media, false);
    editor.SelectTrack(kTrackVideo);
    editor.MenuCommand(ID_GOTO_START);
    editor.AddGalleryEffect(3);
    kept = editor.Effects();
    ASSERT_EQ(kept.size(), 1u);
    editor.AddZoomThroughPage();
    ASSERT_EQ(editor.Effects().size(), 2u);
    editor.MenuCommand(ID_REMOVE_ALL_ZOOM);
    EXPECT_EQ(editor.Effects(), kept) << "Remove all zoom took another effect";
    project = Saved(editor);
  }
  Reopen(project, [&](e2e::Editor& editor) { EXPECT_EQ(editor.Effects(), kept); });
}

TEST(EndToEndEffects, TheStoryboardStaysQuietWhenOtherItemsAreOpened) {
  e2e::MediaMaker maker(UserFiles());
  const e2e::BasicMedia media = e2e::MakeBasicMedia(maker);
  ASSERT_TRUE(media.Made());
  std::string project;
  std::vector<e2e::ProjectItem> captions;
  {
    e2e::Editor editor;
    e2e::BuildBasicProject(editor, media, false);
    editor.ShowTaskPage(kPageStoryboard);  // the storyboard is there and listens
    editor.SetPlayPosition(1000);
    editor.PageCommand(kPageCaptions, kCaptionAdd);
    editor.SelectTrack(kTrackVideo);
    editor.AddGalleryEffect(3);
    for (int kind : {kTrackText, kTrackVideo}) {
      editor.DoubleClickTimelineItem(kind, 0);
      const e2e::Box box = editor.ShowingBox();
      EXPECT_EQ(box.hwnd, nullptr) << "Opening an item of row kind " << kind << " said: " << box.Text();
      if (box.hwnd) editor.Answer(box, true);
    }
    captions = editor.Captions();
    project = Saved(editor);
  }
  Reopen(project, [&](e2e::Editor& editor) {
    EXPECT_EQ(editor.Captions(), captions);
    EXPECT_EQ(editor.Effects().size(), 1u);
  });
}

}  // namespace
