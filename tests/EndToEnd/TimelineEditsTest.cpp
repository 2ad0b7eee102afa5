// Edits on the timeline as a user makes them with its toolbar: a split taken back with the undo
// arrow and made again with the redo arrow. Each step leaves the clips as the user last saw them,
// and the export shows the project in that state.
#include <gtest/gtest.h>

#include <string>
#include <vector>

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

uint32_t MiddleColour(const std::string& path, double at) {
  const RgbPicture p = ReadPictureAt(path, at);
  if (p.empty()) return 0;
  return p.Mean(p.width / 4, p.height / 4, 3 * p.width / 4, 3 * p.height / 4);
}

TEST(EndToEndTimelineEdits, UndoAndRedoOfASplitKeepTheClipsAsPlacedAndTheExportFollows) {
  e2e::MediaMaker maker(e2e::ProgramCopyRoot() + "/UserFiles");
  const std::string first = maker.Video("first.mp4", e2e::VideoSpec{.seconds = 2, .colour = "0x2060C0"});
  const std::string second = maker.Video("second.mp4", e2e::VideoSpec{.seconds = 3, .colour = "0xC04020"});
  ASSERT_FALSE(first.empty() || second.empty()) << maker.LastLog();
  e2e::Editor editor;
  ASSERT_TRUE(editor.Running());
  editor.AddBackToBack({first, second});
  const auto placed = VideoClips(editor);
  ASSERT_EQ(placed.size(), 2u);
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

}  // namespace
