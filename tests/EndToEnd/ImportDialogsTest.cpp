// The Open dialogs that take media into a project, as a user meets them: a folder of a phone's and
// a camcorder's videos, opened in the clip bin's and the media library's dialog on the filter they
// come with, lists every video, and each comes in as a video.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "Montaro/Shell/QorEditorDlg.h"
#include "ReUse/HulTimeline/ProjectRecords.h"
#include "tests/EndToEnd/kit/Editor.h"
#include "tests/EndToEnd/kit/Media.h"
#include "tests/EndToEnd/kit/MediaShapes.h"
#include "tests/EndToEnd/kit/ProgramCopy.h"

namespace {

namespace fs = std::filesystem;

constexpr double kClipSeconds = 1.0;

std::string UserFiles() { return e2e::ProgramCopyRoot() + "/UserFiles"; }

// The clips of the project's tracks of a kind, track after track.
std::vector<e2e::TimelineClip> ClipsOn(const std::vector<e2e::TimelineTrack>& tracks, int kind) {
  std::vector<e2e::TimelineClip> clips;
  for (const e2e::TimelineTrack& t : tracks)
    if (t.kind == kind) clips.insert(clips.end(), t.clips.begin(), t.clips.end());
  return clips;
}

std::vector<std::string> PathsIn(const std::string& folder, const std::vector<std::string>& names) {
  std::vector<std::string> paths;
  for (const std::string& name : names) paths.push_back(folder + "/" + name);
  return paths;
}

TEST(EndToEndImportDialogs, TheClipBinsOpenDialogListsAPhonesAndACamcordersVideos) {
  const std::string folder = UserFiles() + "/DCIM";
  e2e::MediaMaker maker(folder);
  const std::vector<std::string> videos = e2e::MakeCameraFolder(maker, kClipSeconds);
  ASSERT_FALSE(videos.empty()) << maker.LastLog();

  e2e::Editor editor;
  ASSERT_TRUE(editor.Running());
  // The dialog's own filter ("All Video Files") lists every video of the folder, whatever the
  // case of its extension, and nothing else.
  EXPECT_EQ(editor.ImportListedIntoClipBin(folder), videos);
  ASSERT_EQ(editor.ClipBinFiles(), PathsIn(folder, videos)) << "the bin refused some of them";
  EXPECT_EQ(editor.ClipBinKinds(), std::vector<std::string>(videos.size(), "Video"));
  for (int i = 0; i < static_cast<int>(videos.size()); ++i)
    EXPECT_GT(editor.ClipBinPicture(i).cx, 0) << videos[static_cast<size_t>(i)] << ": the bin shows no picture";

  // Each goes onto the video track as a video clip of its length, its sound onto an audio track.
  editor.SelectTrack(kTrackVideo);
  for (int i = 0; i < static_cast<int>(videos.size()); ++i) {
    if (i > 0) editor.MenuCommand(ID_GOTO_END);
    editor.AddToTimeline(i);
  }
  const std::vector<e2e::TimelineTrack> timeline = editor.Timeline();
  const std::vector<e2e::TimelineClip> clips = ClipsOn(timeline, kTrackVideo);
  ASSERT_EQ(clips.size(), videos.size());
  for (size_t i = 0; i < clips.size(); ++i) {
    SCOPED_TRACE(videos[i]);
    EXPECT_EQ(clips[i].path, folder + "/" + videos[i]);
    EXPECT_EQ(clips[i].mediaKind, kMediaVideo);
    EXPECT_NEAR(static_cast<double>(clips[i].length), kClipSeconds * 1000, 100.0);
  }
  EXPECT_EQ(ClipsOn(timeline, kTrackAudio).size(), videos.size());
  editor.SavePicture(editor.MainWindow(), "camera folder in the bin.png");
}

TEST(EndToEndImportDialogs, TheMediaLibrarysOpenDialogListsThemToo) {
  const std::string folder = UserFiles() + "/DCIM";
  e2e::MediaMaker maker(folder);
  const std::vector<std::string> videos = e2e::MakeCameraFolder(maker, kClipSeconds);
  ASSERT_FALSE(videos.empty()) << maker.LastLog();

  e2e::Editor editor;
  ASSERT_TRUE(editor.Running());
  editor.NewMediaLibraryFolder();
  EXPECT_EQ(editor.ImportListedIntoMediaLibrary(folder), videos);
  std::vector<std::string> held = editor.MediaLibraryFiles();
  std::sort(held.begin(), held.end());
  ASSERT_EQ(held, PathsIn(folder, videos));

  // From the library onto the timeline: a video clip.
  editor.SelectTrack(kTrackVideo);
  const std::string phone = folder + "/IMG_0001.MOV";
  editor.AddToTimelineFromMediaLibrary(phone);
  const std::vector<e2e::TimelineClip> clips = ClipsOn(editor.Timeline(), kTrackVideo);
  ASSERT_EQ(clips.size(), 1u);
  EXPECT_EQ(clips[0].path, phone);
  EXPECT_EQ(clips[0].mediaKind, kMediaVideo);
  EXPECT_NEAR(static_cast<double>(clips[0].length), kClipSeconds * 1000, 100.0);
}

}  // namespace
