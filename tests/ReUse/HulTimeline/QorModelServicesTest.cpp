// The services of the recording container: the stream information of recordings and the quiz and
// survey data, used by the project model's probing, new projects from recordings and the deletion
// of survey items.
#include <gtest/gtest.h>

#include "ReUse/HulTimeline/QorModelServices.h"
#include "ReUse/QorMan/Common/QorFileDataManager.h"
#include "RecordingFixture.h"
#include "TimelineFixture.h"

using namespace fakes;

namespace {

class QorModelServicesTest : public TimelineTest {
 protected:
  void SetUp() override {
    TimelineTest::SetUp();
    manager.SetServices(&qor);
  }
  // Survey items starting at the given times, each with its own texts.
  static CArray<SurveyRecord> Surveys(std::initializer_list<int64_t> starts) {
    CArray<SurveyRecord> list;
    for (int64_t start : starts) {
      SurveyRecord s;
      s.start = start;
      s.body[20] = static_cast<uint8_t>(start / 1000);
      s.content = std::make_shared<SurveyContent>();
      s.content->name.assign({'Q', static_cast<BYTE>('0' + start / 1000)});
      list.Add(s);
    }
    return list;
  }
  QorModelServices qor;
};

TEST_F(QorModelServicesTest, SurveyItemsKeepTheirRecordsAndTexts) {
  const CString path = Path("p.sqz");
  EXPECT_EQ(qor.SaveSurveyData(path, Surveys({1000, 2000})), 1);
  CArray<SurveyRecord> loaded;
  EXPECT_EQ(qor.LoadSurveyData(path, &loaded, 0), 2);
  ASSERT_EQ(loaded.GetSize(), 2);
  EXPECT_EQ(loaded[1].start, 2000);
  EXPECT_EQ(loaded[1].body[20], 2);
  ASSERT_NE(loaded[1].content, nullptr);
  EXPECT_EQ(loaded[1].content->name, (SurveyBlock{'Q', '2'}));
  EXPECT_EQ(qor.LoadSurveyData(Path("missing.sqz"), &loaded, 0), 0);
  EXPECT_EQ(loaded.GetSize(), 2);

  // Deleting a survey item from the timeline rewrites the file.
  manager.surveyDataPath = path;
  MakeProject({kTrackVideo, kTrackSurvey});
  manager.surveyList.Copy(loaded);
  TimelineItemKey key{1000, 0, kTrackSurvey};
  manager.DeleteTimelineItem(1, manager.GetCurrentProject(), &key, CString(), CString());
  CArray<SurveyRecord> after;
  EXPECT_EQ(qor.LoadSurveyData(path, &after, 0), 1);
  EXPECT_EQ(after[0].start, 2000);
}

TEST_F(QorModelServicesTest, NewProjectFromARecordingWithItsSurveys) {
  // A recording with a survey list behind its settings records.
  const CString surveys = Path("s.sqz");
  ASSERT_EQ(qor.SaveSurveyData(surveys, Surveys({500, 1500, 2500})), 1);
  std::vector<uint8_t> recording = MakeRecording({});
  const int end = static_cast<int>(recording.size());
  const std::vector<uint8_t> tail = ReadBytes(surveys);
  recording.insert(recording.end(), tail.begin(), tail.end());
  const CString path = Path("rec.dqz");
  WriteBytes(path, recording);

  MediaProbe probe;
  ASSERT_TRUE(qor.GetRecordingInfo(path, &probe));
  ASSERT_EQ(probe.videos.size(), 1u);
  EXPECT_EQ(probe.videos[0].frameCount, 3);
  EXPECT_EQ(qor.GetRecordingEndOffset(path), end);
  EXPECT_EQ(qor.GetRecordingEndOffset(Path("none.dqz")), -1);
  EXPECT_FALSE(qor.GetRecordingInfo(Path("none.dqz"), &probe));

  EXPECT_EQ(manager.NewProjectFromRecording(path), 1);
  EXPECT_EQ(Layout(0), (Spans{{0, 300}}));  // three frames at ten per second
  EXPECT_EQ(manager.GetClip(0, 0)->ownFormat, 1);
  ASSERT_EQ(manager.GetCurrentProject()->trackCount(), 3);
  EXPECT_EQ(manager.GetTrack(2)->kind, kTrackSurvey);
  ASSERT_EQ(manager.surveyList.GetSize(), 3);
  EXPECT_EQ(manager.surveyList[2].start, 2500);
  EXPECT_EQ(manager.surveyList[2].content->name, (SurveyBlock{'Q', '2'}));

  // Its play list takes the recording's data from the clip's recording decoder.
  PlayList list;
  manager.BuildPlayList(&list);
  ASSERT_GE(list.size(), 1u);
  EXPECT_EQ(list.entries[0]->ownFormat, 1);
  ASSERT_NE(list.entries[0]->frameOffsets, nullptr);
  EXPECT_EQ(*list.entries[0]->frameOffsets, (std::vector<int32_t>{0, 13, 26}));
  EXPECT_EQ(list.entries.back()->trackKind, kTrackSurvey);
}

}  // namespace

namespace {

SurveyBlock Bytes(const std::string& s) { return SurveyBlock(s.begin(), s.end()); }

// The named fields of a quiz, its questions and their answers keep their places in the survey
// file; the fields of the playback quiz page come back empty.
TEST_F(QorModelServicesTest, QuizFieldsQuestionsAndAnswersKeepTheirPlaces) {
  SurveyRecord quiz;
  quiz.start = 7000;
  quiz.setKind(1);
  quiz.setQuestionType(2);
  quiz.setNumbering(6);
  quiz.setShowFeedbackAfterAll(1);
  quiz.content = std::make_shared<SurveyContent>();  // no name, default feedback
  SurveyQuestion q;
  q.text = Bytes("Which?");
  q.setNumbering(3);
  q.setAnswerKind(1);
  q.setShowFeedbackAfterAll(1);
  WriteLE32(q.record + 120, 5);           // responses of a play
  WriteLE32(q.record + 124, 0x12345678);  // and their address
  SurveyAnswer empty;                     // an answer without a text
  SurveyAnswer right;
  right.text = Bytes("This one");
  right.feedback = Bytes("Well done");
  right.detail = Bytes("Because");
  q.answers = {empty, right};
  quiz.content->questions.push_back(q);
  quiz.content->questions.push_back(SurveyQuestion());  // added, never given a text

  CArray<SurveyRecord> list;
  list.Add(quiz);
  const CString path = Path("quiz.sqz");
  ASSERT_EQ(qor.SaveSurveyData(path, list), 1);
  const std::vector<BYTE> file = [&] {
    std::string bytes;
    EXPECT_TRUE(ReadFileContents(path, &bytes));
    return std::vector<BYTE>(bytes.begin(), bytes.end());
  }();
  ASSERT_GE(file.size(), 4u + 168 + 8 + 128);
  const BYTE* r = file.data() + 4;
  EXPECT_EQ(ReadLE32(r + 12), 1);
  EXPECT_EQ(r[16], 2);
  EXPECT_EQ(r[37], 6);
  EXPECT_EQ(ReadLE32(r + 52), 1);
  EXPECT_EQ(ReadLE32(r + 20), 0);   // name length
  EXPECT_EQ(ReadLE32(r + 156), 1);  // the question without a text is not stored
  EXPECT_EQ(ReadLE32(r + 168), 0);  // name block: length only
  EXPECT_EQ(ReadLE32(r + 172), 0);  // feedback block: length only
  const BYTE* qr = r + 176;
  EXPECT_EQ(ReadLE32(qr + 124), 0);  // a pointer slot means nothing in the file

  CArray<SurveyRecord> loaded;
  ASSERT_EQ(qor.LoadSurveyData(path, &loaded, 0), 1);
  const SurveyRecord& back = loaded[0];
  EXPECT_EQ(back.start, 7000);
  EXPECT_EQ(back.kind(), 1);
  EXPECT_EQ(back.questionType(), 2);
  EXPECT_EQ(back.numbering(), 6);
  EXPECT_EQ(back.showFeedbackAfterAll(), 1);
  EXPECT_TRUE(back.content->name.empty());
  EXPECT_TRUE(back.content->feedback.empty());
  ASSERT_EQ(back.content->questions.size(), 1u);
  const SurveyQuestion& bq = back.content->questions[0];
  EXPECT_EQ(bq.text, Bytes("Which?"));
  EXPECT_EQ(bq.numbering(), 3);
  EXPECT_EQ(bq.answerKind(), 1);
  EXPECT_EQ(bq.showFeedbackAfterAll(), 1);
  EXPECT_EQ(ReadLE32(bq.record + 120), 0);
  EXPECT_EQ(ReadLE32(bq.record + 124), 0);
  ASSERT_EQ(bq.answers.size(), 2u);
  EXPECT_TRUE(bq.answers[0].text.empty());
  EXPECT_EQ(bq.answers[1].text, Bytes("This one"));
  EXPECT_EQ(bq.answers[1].feedback, Bytes("Well done"));
  EXPECT_EQ(bq.answers[1].detail, Bytes("Because"));

  // Reading again without emptying the list gives every record twice.
  EXPECT_EQ(qor.LoadSurveyData(path, &loaded, 0), 1);
  EXPECT_EQ(loaded.GetSize(), 2);
}

}  // namespace
