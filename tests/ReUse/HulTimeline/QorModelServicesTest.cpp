// The services of the recording container: the stream information of recordings and the quiz and
// survey data, used by the project model's probing, new projects from recordings and the deletion
// of survey items.
#include <gtest/gtest.h>

#include "RecordingFixture.h"
#include "ReUse/HulTimeline/QorModelServices.h"
#include "ReUse/QorMan/Common/QorFileDataManager.h"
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
      s.content->block1.assign({'Q', static_cast<BYTE>('0' + start / 1000)});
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
  EXPECT_EQ(loaded[1].content->block1, (SurveyBlock{'Q', '2'}));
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
  EXPECT_EQ(manager.surveyList[2].content->block1, (SurveyBlock{'Q', '2'}));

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
