// The basic road of a project: start the editor, import a video with sound, a picture, an MP3 and a
// WAV into the clip bin, add them to the timeline, save, close the editor, start it again and open
// the project: every clip and the clip bin's files come back, and the project's side files are
// where the project is.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/EndToEnd/kit/Editor.h"
#include "tests/EndToEnd/kit/ProgramCopy.h"
#include "tests/EndToEnd/kit/Projects.h"

namespace fs = std::filesystem;

namespace {

bool SameClips(const std::vector<e2e::TimelineTrack>& a, const std::vector<e2e::TimelineTrack>& b, std::string* why) {
  if (a.size() != b.size()) {
    *why = "track count " + std::to_string(a.size()) + " vs " + std::to_string(b.size());
    return false;
  }
  for (size_t t = 0; t < a.size(); ++t) {
    if (a[t].kind != b[t].kind || a[t].clips.size() != b[t].clips.size()) {
      *why = "track " + std::to_string(t);
      return false;
    }
    for (size_t c = 0; c < a[t].clips.size(); ++c) {
      const e2e::TimelineClip &x = a[t].clips[c], &y = b[t].clips[c];
      if (x.path != y.path || x.mediaKind != y.mediaKind || x.start != y.start || x.length != y.length) {
        *why = "track " + std::to_string(t) + " clip " + std::to_string(c) + ": " + x.path + " " +
               std::to_string(x.start) + "+" + std::to_string(x.length) + " vs " + y.path + " " +
               std::to_string(y.start) + "+" + std::to_string(y.length);
        return false;
      }
    }
  }
  return true;
}

// The clips of the tracks of a kind.
std::vector<e2e::TimelineClip> ClipsOf(const std::vector<e2e::TimelineTrack>& tracks, int kind) {
  std::vector<e2e::TimelineClip> clips;
  for (const e2e::TimelineTrack& t : tracks)
    if (t.kind == kind) clips.insert(clips.end(), t.clips.begin(), t.clips.end());
  return clips;
}

TEST(EndToEndProject, ImportAddSaveCloseAndReopen) {
  e2e::MediaMaker maker(e2e::ProgramCopyRoot() + "/UserFiles");
  const e2e::BasicMedia media = e2e::MakeBasicMedia(maker);
  ASSERT_TRUE(media.Made());

  std::vector<e2e::TimelineTrack> saved;
  std::string project;
  int64_t duration = 0;
  {
    e2e::Editor editor;
    ASSERT_TRUE(editor.Running());
    e2e::BuildBasicProject(editor, media);
    saved = editor.Timeline();
    duration = editor.ProjectDuration();

    // The timeline holds what the user added, one after the other.
    const auto video = ClipsOf(saved, 2), sound = ClipsOf(saved, 3);
    ASSERT_EQ(video.size(), 2u);
    EXPECT_EQ(video[0].path, media.video);
    EXPECT_EQ(video[1].path, media.picture);
    EXPECT_EQ(video[1].start, video[0].start + video[0].length);
    ASSERT_EQ(sound.size(), 3u);
    EXPECT_EQ(sound[0].path, media.video);  // the video's own sound
    EXPECT_EQ(sound[1].path, media.wav);
    EXPECT_EQ(sound[2].path, media.mp3);
    EXPECT_EQ(sound[1].start, sound[0].start + sound[0].length);
    EXPECT_NEAR(static_cast<double>(video[0].length), 2000.0, 100.0);
    EXPECT_NEAR(static_cast<double>(duration), 7000.0, 150.0);
    editor.SavePicture(editor.MainWindow(), "project-built.png");

    const std::string said = editor.SaveProject();
    EXPECT_NE(said.find("aved"), std::string::npos) << said;
    project = editor.ProjectFile();
    EXPECT_GT(fs::file_size(project), 0u);
    // The clip bin's item file lies beside the project file.
    fs::path clx = project;
    clx.replace_extension(".clx");
    EXPECT_TRUE(fs::exists(clx)) << clx;
  }

  // A new start of the editor, and the project opened through the file dialog.
  e2e::Editor editor;
  ASSERT_TRUE(editor.Running());
  EXPECT_TRUE(editor.ClipBinFiles().empty());
  editor.OpenProject(project);
  EXPECT_EQ(editor.ClipBinFiles(), media.All());
  std::string why;
  EXPECT_TRUE(SameClips(editor.Timeline(), saved, &why)) << why;
  EXPECT_EQ(editor.ProjectDuration(), duration);
  editor.SavePicture(editor.MainWindow(), "project-reopened.png");
}

}  // namespace
