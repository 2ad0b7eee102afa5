/*
 * Builds the media and projects that tests begin with, and writes extra rows into projects already
 * saved. MakeBasicMedia creates the files, and their order in All() gives the clip bin indexes
 * that BuildBasicProject adds by number. The builders drive the editor step by step, while
 * AddRecordingRows and AddQuizzes load the saved file into a separate model, insert rows, write
 * the file back and put the items in files beside it. A fatal check ends just the function it
 * stands in, so a caller has to look for a failure before going on.
 */
#include "tests/EndToEnd/kit/Projects.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

#include "Montaro/App/QorEditor.h"
#include "Montaro/Shell/QorEditorDlg.h"
#include "ReUse/HulTimeline/QorProjManager.h"
#include "ReUse/QorMan/Common/QorFileDataManager.h"

namespace e2e {

namespace {
// Pads to six digits, so that a colour with a small red part keeps its width: 0x0060C0 gives
// "0x0060C0", not "0x60C0".
std::string Hex(uint32_t colour) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%06X", colour);
  return text;
}
}  // namespace

// The checks here are not fatal: a file that could not be made leaves its path empty and the
// others are still tried, so Made() tells whether the set is complete.
BasicMedia MakeBasicMedia(MediaMaker& media) {
  BasicMedia m;
  m.video = media.Video("holiday clip.mp4", VideoSpec{.seconds = 2, .colour = Hex(kVideoColour), .toneHz = kVideoTone});
  EXPECT_FALSE(m.video.empty()) << media.LastLog();
  m.picture = media.Png("still picture.png", 320, 240, Hex(kPictureColour));
  EXPECT_FALSE(m.picture.empty()) << media.LastLog();
  m.mp3 = media.Mp3("music.mp3", 2, kMp3Tone);
  EXPECT_FALSE(m.mp3.empty()) << media.LastLog();
  m.wav = media.Wav("voice.wav", 2, kWavTone);
  EXPECT_FALSE(m.wav.empty()) << media.LastLog();
  return m;
}

void BuildBasicProject(Editor& editor, const BasicMedia& media, bool withWav) {
  editor.ImportIntoClipBin(media.All());
  const std::vector<std::string> bin = editor.ClipBinFiles();
  // The indexes 0 to 3 below count on the bin holding the files in exactly this order.
  ASSERT_EQ(bin, media.All());
  editor.AddToTimeline(0);
  // Moves the play position to the video's end at 2 s. The MP3 and then the WAV both go in there,
  // which is why the WAV, added last, pushes the MP3 to 4 s.
  editor.MenuCommand(ID_GOTO_END);
  editor.AddToTimeline(1);
  editor.SelectTrack(kTrackAudio);
  editor.AddToTimeline(2);
  if (withWav) editor.AddToTimeline(3);
}

void AddRecordingRows(Editor& editor, const std::string& projectFile) {
  const bool written = editor.OnUi([&] {
    CQorProjManager model;
    model.SetServices(editor.Main().m_projManager.Services());
    if (!model.LoadProject(projectFile.c_str())) return false;
    ProjectRecord* project = model.GetCurrentProject();
    if (!project) return false;
    // The count is read again for each kind, so each row goes in behind the one before: with three
    // tracks at first, at 3, 4 and 5.
    for (int8_t kind : {kTrackCallout, kTrackCursor, kTrackSurvey})
      model.InsertTrack(project->trackCount(), kind, project);
    if (!model.WriteProjectFile(projectFile.c_str())) return false;

    std::string base = projectFile;
    // Cuts by length alone, so the path must end in the project extension; the side files share
    // the rest of the name.
    base.resize(base.size() - std::string(kProjectFileExtension).size());
    CArray<CalloutRecord> callouts;
    CalloutRecord callout;
    callout.start = 1000;
    callout.duration = 2000;
    callout.name = "Recorded callout";
    callout.position = StoredRectF{20, 20, 30, 20};
    callouts.Add(callout);
    CArray<CursorRecord> cursors;
    CursorRecord cursor;
    cursor.start = 1000;
    cursors.Add(cursor);
    CArray<SurveyRecord> surveys;
    SurveyRecord survey;
    survey.start = 1500;
    surveys.Add(survey);
    return model.SaveCalloutRecords((base + ".cot").c_str(), callouts) &&
           model.SaveCursorRecords((base + ".cse").c_str(), editor.App().m_strTempPath, cursors) &&
           model.Services()->SaveSurveyData((base + ".sqz").c_str(), surveys);
  });
  ASSERT_TRUE(written) << "The recording's rows were not written into " << projectFile;
}

void BuildVideoProject(Editor& editor, MediaMaker& media, const std::string& name, double seconds) {
  const std::string video = media.Video(name, VideoSpec{.seconds = seconds});
  ASSERT_FALSE(video.empty()) << media.LastLog();
  editor.ImportIntoClipBin({video});
  ASSERT_EQ(editor.ClipBinFiles(), std::vector<std::string>{video});
  editor.AddToTimeline(0);
  // Allows for whole frames and sound padding: 2 seconds passes from 1850 to 2150 ms.
  ASSERT_NEAR(static_cast<double>(editor.ProjectDuration()), seconds * 1000, 150.0);
}

void AddQuizzes(Editor& editor, const std::string& projectFile, const std::vector<int64_t>& at,
                const std::string& title, const std::string& question, const std::vector<std::string>& answers) {
  const auto block = [](const std::string& text) { return SurveyBlock(text.begin(), text.end()); };
  const bool written = editor.OnUi([&] {
    CQorProjManager model;
    model.SetServices(editor.Main().m_projManager.Services());
    if (!model.LoadProject(projectFile.c_str())) return false;
    ProjectRecord* project = model.GetCurrentProject();
    if (!project) return false;
    // One row holds all the quizzes, however many times are given.
    model.InsertTrack(project->trackCount(), kTrackSurvey, project);
    if (!model.WriteProjectFile(projectFile.c_str())) return false;

    CArray<SurveyRecord> quizzes;
    for (int64_t start : at) {
      SurveyRecord quiz;
      quiz.start = start;
      quiz.setKind(1);
      // Each quiz needs a content object of its own; a shared one would collect the questions of
      // all of them.
      quiz.content = std::make_shared<SurveyContent>();
      quiz.content->name = block(title);
      SurveyQuestion q;
      q.text = block(question);
      q.setAnswerKind(0);
      for (const std::string& a : answers) {
        SurveyAnswer answer;
        answer.text = block(a);
        q.answers.push_back(answer);
      }
      quiz.content->questions.push_back(q);
      quizzes.Add(quiz);
    }
    std::string base = projectFile;
    base.resize(base.size() - std::string(kProjectFileExtension).size());
    // The comparison makes this a bool like the other returns, since a lambda's deduced return
    // type must be the same throughout.
    return model.Services()->SaveSurveyData((base + ".sqz").c_str(), quizzes) != 0;
  });
  ASSERT_TRUE(written) << "The quizzes were not written into " << projectFile;
}

}  // namespace e2e
