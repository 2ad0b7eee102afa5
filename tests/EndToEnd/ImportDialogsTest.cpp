// The Open dialogs that take media into a project, as a user meets them: a folder of a phone's and
// a camcorder's videos, opened in the clip bin's and the media library's dialog on the filter they
// come with, lists every video, and each comes in as a video; a video whose pictures nothing here
// decodes is refused with the reason, by the bin and by the timeline; a video without an
// extension goes onto the timeline like any other.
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
using e2e::ClipsOn;

constexpr double kClipSeconds = 1.0;

std::string UserFiles() { return e2e::ProgramCopyRoot() + "/UserFiles"; }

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

// A screen recorder's video in a codec nothing here decodes, with its sound: the bin refuses it
// with the reason, as it refuses any file it cannot read (not as a sound file), and so does the
// timeline when the file comes from the media library, which takes any file.
TEST(EndToEndImportDialogs, AVideoWhosePicturesCannotBeDecodedIsRefusedWithTheReason) {
  const std::string folder = UserFiles() + "/recordings";
  e2e::MediaMaker maker(folder);
  e2e::MediaMaker::FlashShape shape;
  shape.options = {"-c:v", "mpeg4", "-tag:v", "XXXX", "-strict", "-1", "-c:a", "pcm_s16le"};
  const std::string file = maker.FlashVideo("screen recording.avi", kClipSeconds, 0.5, shape);
  ASSERT_FALSE(file.empty()) << maker.LastLog();
  const std::string said = "The file cannot be read and is not added: " + file;

  e2e::Editor editor;
  ASSERT_TRUE(editor.Running());
  editor.StartImportIntoClipBin({file});
  editor.WaitClipBinLoaded();
  const e2e::Box box = editor.WaitForBox();
  ASSERT_NE(box.hwnd, nullptr) << "the bin said nothing of the file";
  EXPECT_EQ(box.Text(), said);
  editor.Answer(box, true);
  EXPECT_TRUE(editor.ClipBinFiles().empty()) << "the bin took the file in";

  editor.NewMediaLibraryFolder();
  EXPECT_EQ(editor.ImportListedIntoMediaLibrary(folder), std::vector<std::string>{"screen recording.avi"});
  editor.SelectTrack(kTrackVideo);
  editor.AddToTimelineFromMediaLibrary(file);
  EXPECT_EQ(editor.AnswerBox(), said);
  const std::vector<e2e::TimelineTrack> timeline = editor.Timeline();
  EXPECT_TRUE(ClipsOn(timeline, kTrackVideo).empty());
  EXPECT_TRUE(ClipsOn(timeline, kTrackAudio).empty()) << "the file's sound was taken in";
}

// A video whose name has no extension (a camera's, copied by a program that drops it): the bin
// takes it in as a video, and it goes onto the timeline like any other.
TEST(EndToEndImportDialogs, AVideoWithoutAnExtensionGoesOntoTheTimeline) {
  e2e::MediaMaker maker(UserFiles());
  e2e::MediaMaker::FlashShape shape;
  shape.options = {"-f", "mp4"};
  const std::string file = maker.FlashVideo("MVI_0042", kClipSeconds, 0.5, shape);
  ASSERT_FALSE(file.empty()) << maker.LastLog();

  e2e::Editor editor;
  ASSERT_TRUE(editor.Running());
  editor.ImportIntoClipBin({file});
  ASSERT_EQ(editor.ClipBinFiles(), std::vector<std::string>{file});
  EXPECT_EQ(editor.ClipBinKinds(), std::vector<std::string>{"Video"});
  editor.SelectTrack(kTrackVideo);
  editor.AddToTimeline(0);
  const std::vector<e2e::TimelineTrack> timeline = editor.Timeline();
  const std::vector<e2e::TimelineClip> clips = ClipsOn(timeline, kTrackVideo);
  ASSERT_EQ(clips.size(), 1u) << "the video was not placed";
  EXPECT_EQ(clips[0].path, file);
  EXPECT_EQ(clips[0].mediaKind, kMediaVideo);
  EXPECT_NEAR(static_cast<double>(clips[0].length), kClipSeconds * 1000, 100.0);
  EXPECT_EQ(ClipsOn(timeline, kTrackAudio).size(), 1u);
}

}  // namespace
