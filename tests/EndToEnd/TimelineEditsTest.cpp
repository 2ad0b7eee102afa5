// Edits on the timeline as a user makes them: a split taken back with the toolbar's undo arrow and
// made again with its redo arrow, each step leaving the clips as the user last saw them and the
// export showing the project in that state; two quick clicks on a toolbar button counted as two;
// a picture in picture on a second video track, moved on
// the preview and exported where it was put.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "Montaro/Shell/QorEditorDlg.h"
#include "Montaro/Timeline/TimelineDlg.h"
#include "ReUse/HulTimeline/QorProjManager.h"
#include "tests/EndToEnd/kit/Editor.h"
#include "tests/EndToEnd/kit/Media.h"
#include "tests/EndToEnd/kit/ProgramCopy.h"
#include "tests/support/LibavProbe.h"

namespace {

constexpr uint32_t kFirstColour = 0x2060C0, kSecondColour = 0xC04020;
constexpr int kSplitButton = 5, kUndoButton = 8, kRedoButton = 9;

// The clips of the first video track: (start, length) in ms.
std::vector<std::pair<int64_t, int64_t>> VideoClips(e2e::Editor& editor) {
  std::vector<std::pair<int64_t, int64_t>> clips;
  for (const e2e::TimelineTrack& track : editor.Timeline()) {
    if (track.kind != 2) continue;
    for (const e2e::TimelineClip& clip : track.clips) clips.emplace_back(clip.start, clip.length);
    break;
  }
  return clips;
}

// A 2 s clip of the first colour and a 3 s clip of the second, made and placed back to back.
void PlaceTwoClips(e2e::Editor& editor) {
  e2e::MediaMaker maker(e2e::ProgramCopyRoot() + "/UserFiles");
  const std::string first = maker.Video("first.mp4", e2e::VideoSpec{.seconds = 2, .colour = "0x2060C0"});
  const std::string second = maker.Video("second.mp4", e2e::VideoSpec{.seconds = 3, .colour = "0xC04020"});
  ASSERT_FALSE(first.empty() || second.empty()) << maker.LastLog();
  ASSERT_TRUE(editor.Running());
  editor.AddBackToBack({first, second});
  ASSERT_EQ(VideoClips(editor).size(), 2u);
}

uint32_t MiddleColour(const std::string& path, double at) {
  const RgbPicture p = ReadPictureAt(path, at);
  if (p.empty()) return 0;
  return p.Mean(p.width / 4, p.height / 4, 3 * p.width / 4, 3 * p.height / 4);
}

TEST(EndToEndTimelineEdits, UndoAndRedoOfASplitKeepTheClipsAsPlacedAndTheExportFollows) {
  e2e::Editor editor;
  ASSERT_NO_FATAL_FAILURE(PlaceTwoClips(editor));
  const auto placed = VideoClips(editor);
  ASSERT_NEAR(static_cast<double>(editor.ProjectDuration()), 5000.0, 150.0);

  // The second clip split at 3.5 s with the toolbar's split button.
  editor.SetPlayPosition(3500);
  editor.ClickClip(2, 3500);
  editor.ClickToolButton(kSplitButton);
  const auto split = VideoClips(editor);
  ASSERT_EQ(split.size(), 3u);

  // Undo: the clips as they were placed, not an empty project.
  editor.ClickToolButton(kUndoButton);
  EXPECT_EQ(VideoClips(editor), placed);
  EXPECT_NEAR(static_cast<double>(editor.ProjectDuration()), 5000.0, 150.0);
  const e2e::ExportResult undone = editor.Export(e2e::ExportChoice{.name = "undone"});
  ASSERT_TRUE(undone.Made()) << undone.status << " / " << undone.boxText;
  const MediaFacts facts = ReadMediaFacts(undone.outputPath);
  ASSERT_TRUE(facts.opened);
  EXPECT_NEAR(facts.videoSeconds, 5.0, 0.3);
  EXPECT_LE(ColourDistance(MiddleColour(undone.outputPath, 1.0), kFirstColour), 40);
  EXPECT_LE(ColourDistance(MiddleColour(undone.outputPath, 4.0), kSecondColour), 40);

  // Redo: the split again.
  editor.ClickToolButton(kRedoButton);
  EXPECT_EQ(VideoClips(editor), split);
  EXPECT_NEAR(static_cast<double>(editor.ProjectDuration()), 5000.0, 150.0);
}

// A clip dragged and let go over a toolbar button is only dropped there: the button does not run.
// A press and a release on a button still run it (the undo and redo above).
TEST(EndToEndTimelineEdits, AClipDroppedOverAToolbarButtonDoesNotRunIt) {
  e2e::Editor editor;
  ASSERT_NO_FATAL_FAILURE(PlaceTwoClips(editor));
  const auto placed = VideoClips(editor);

  constexpr int kDeleteButton = 2;
  // Each drag takes the clip at another point, so that two presses in quick succession are not a
  // double-click (which opens the clip's settings).
  const std::pair<int, int64_t> drags[] = {{kDeleteButton, 400}, {kUndoButton, 1600}};
  for (const auto& [button, at] : drags) {
    SCOPED_TRACE(button);
    // The first clip, dropped where it already is (the first place of its track).
    editor.DragClipOntoToolButton(2, at, button);
    EXPECT_EQ(VideoClips(editor), placed);
  }
}

// Two quick clicks on a toolbar button, as a user clicks twice in a row to go two steps: the
// second press comes to the timeline as a double-click.
void ClickToolButtonTwiceQuickly(e2e::Editor& editor, int button) {
  const std::pair<HWND, RECT> where = editor.OnUi([&] {
    auto* timeline = dynamic_cast<CTimelineDlg*>(editor.Main().m_pTimeline);
    if (!timeline || button >= timeline->m_toolButtons.GetSize()) return std::pair<HWND, RECT>();
    return std::pair<HWND, RECT>(timeline->GetSafeHwnd(), timeline->m_toolButtons[button]);
  });
  ASSERT_NE(where.first, nullptr) << "No tool button " << button << " on the timeline";
  const RECT& r = where.second;
  editor.MouseMove(where.first, POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
  editor.DoubleClick(where.first, POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
  editor.Idle();
}

// Two quick clicks on undo take back the last two edits, on redo make them again, and on zoom in
// zoom two steps: each click counts, however quick the second.
TEST(EndToEndTimelineEdits, TwoQuickClicksOnAToolbarButtonRunItTwice) {
  e2e::Editor editor;
  ASSERT_NO_FATAL_FAILURE(PlaceTwoClips(editor));
  const auto placed = VideoClips(editor);

  // Two splits: the second clip at 3.5 s, the first at 1 s.
  for (const int64_t at : {3500, 1000}) {
    editor.SetPlayPosition(at);
    editor.ClickClip(2, at);
    editor.ClickToolButton(kSplitButton);
  }
  const auto split = VideoClips(editor);
  ASSERT_EQ(split.size(), 4u);

  ClickToolButtonTwiceQuickly(editor, kUndoButton);
  EXPECT_EQ(VideoClips(editor), placed) << "two quick clicks on undo did not take back both splits";
  ClickToolButtonTwiceQuickly(editor, kRedoButton);
  EXPECT_EQ(VideoClips(editor), split) << "two quick clicks on redo did not make both splits again";

  // The timeline's scale: from level 10 (1.0), one step in is 10 times the pixels of a second, two
  // steps in 15 times.
  constexpr int kZoomInButton = 13;
  const auto scale = [&] {
    return editor.OnUi([&] {
      auto* timeline = dynamic_cast<CTimelineDlg*>(editor.Main().m_pTimeline);
      return timeline ? std::pair<int, float>(timeline->m_zoomLevel, timeline->m_zoom) : std::pair<int, float>();
    });
  };
  const std::pair<int, float> before = scale();
  ASSERT_EQ(before.first, 10);
  ClickToolButtonTwiceQuickly(editor, kZoomInButton);
  EXPECT_EQ(scale().first, 12);
  EXPECT_FLOAT_EQ(scale().second, 15.0f);
}

// Where the clip of the second video track lies, percent of the frame (x, y, width, height).
std::vector<float> OverlayPlace(e2e::Editor& editor) {
  return editor.OnUi([&] {
    std::vector<float> place;
    const ProjectRecord* project = editor.Main().m_projManager.GetCurrentProject();
    int seen = 0;
    for (const TrackRecord& track : project->tracks) {
      if (track.kind != 2 || seen++ != 1 || track.clips.empty() || !track.clips[0].videoConfig) continue;
      const StoredRectF& r = track.clips[0].videoConfig->placement;
      place = {r.X, r.Y, r.Width, r.Height};
    }
    return place;
  });
}

// The mean colour of the export's picture at `at` s over the box given in percent of the frame.
uint32_t ColourIn(const std::string& path, double at, double x0, double y0, double x1, double y1) {
  const RgbPicture p = ReadPictureAt(path, at);
  if (p.empty()) return 0;
  return p.Mean(static_cast<int>(p.width * x0 / 100), static_cast<int>(p.height * y0 / 100),
                static_cast<int>(p.width * x1 / 100), static_cast<int>(p.height * y1 / 100));
}

TEST(EndToEndTimelineEdits, APictureInPictureMovedOnThePreviewIsExportedWhereItWasPut) {
  e2e::MediaMaker maker(e2e::ProgramCopyRoot() + "/UserFiles");
  const std::string base = maker.Video("base.mp4", e2e::VideoSpec{.seconds = 3, .colour = "0x2060C0", .toneHz = 0});
  const std::string inset = maker.Video("inset.mp4", e2e::VideoSpec{.seconds = 3, .colour = "0xC04020", .toneHz = 0});
  ASSERT_FALSE(base.empty() || inset.empty()) << maker.LastLog();
  e2e::Editor editor;
  ASSERT_TRUE(editor.Running());
  editor.ImportIntoClipBin({base, inset});
  editor.AddToTimeline(0);
  editor.AddVideoTrack();
  editor.SelectTrack(2, 1);
  editor.AddToTimeline(1);
  int videoTracks = 0;
  for (const e2e::TimelineTrack& track : editor.Timeline())
    if (track.kind == 2) {
      ++videoTracks;
      EXPECT_EQ(track.clips.size(), 1u);
    }
  ASSERT_EQ(videoTracks, 2);
  const std::vector<float> placed = OverlayPlace(editor);
  ASSERT_EQ(placed, (std::vector<float>{20, 20, 60, 60}));

  // As placed: the inset in the middle of the frame, the first track's picture around it.
  const e2e::ExportResult first = editor.Export(e2e::ExportChoice{.name = "inset"});
  ASSERT_TRUE(first.Made()) << first.status << " / " << first.boxText;
  EXPECT_LE(ColourDistance(ColourIn(first.outputPath, 1.0, 40, 40, 60, 60), kSecondColour), 40);
  EXPECT_LE(ColourDistance(ColourIn(first.outputPath, 1.0, 2, 2, 15, 15), kFirstColour), 40);

  // Dragged up and left on the preview by about a tenth of the frame.
  editor.SetPlayPosition(1000);
  const RECT preview = editor.OnUi([&] {
    RECT r{};
    if (CWnd* editorWnd = editor.Main().m_pFrameEditor) editorWnd->GetClientRect(&r);
    return r;
  });
  ASSERT_GT(preview.right, 50);
  editor.DragPreviewItem(0, -(preview.right / 10), -(preview.bottom / 10));
  const std::vector<float> moved = OverlayPlace(editor);
  ASSERT_EQ(moved.size(), 4u);
  EXPECT_NEAR(moved[0], 10, 2);
  EXPECT_NEAR(moved[1], 10, 2);
  EXPECT_NEAR(moved[2], 60, 1);
  EXPECT_NEAR(moved[3], 60, 1);

  const e2e::ExportResult second = editor.Export(e2e::ExportChoice{.name = "moved"});
  ASSERT_TRUE(second.Made()) << second.status << " / " << second.boxText;
  EXPECT_LE(ColourDistance(ColourIn(second.outputPath, 1.0, 13, 13, 20, 20), kSecondColour), 40);
  EXPECT_LE(ColourDistance(ColourIn(second.outputPath, 1.0, 73, 73, 78, 78), kFirstColour), 40);
}

}  // namespace
