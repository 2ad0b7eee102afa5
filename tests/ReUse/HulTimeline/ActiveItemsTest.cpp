// The items active at the position that the frame-item editor moves on the preview, and the
// insertion of survey items and the item-adding operations.
#include <gtest/gtest.h>

#include "TimelineFixture.h"

using namespace fakes;

namespace {

// Places records on the timeline, sets manager.position and checks which rectangle and angle
// pointers CollectActiveItemRects and CollectActiveItemAngles append to the caller's arrays. Clips
// get in through the fixture's project, while the two helpers put captions and callouts straight
// into the manager's lists, so their order and spans do not depend on the insertion code. The
// manager also keeps the first and last active index for captions and callouts, and later steps of
// a test build on what earlier searches left there. The last test turns to the functions that
// insert a record and checks the index they return and the list they fill.
class ActiveItemsTest : public TimelineTest {
 protected:
  void AddCaption(int64_t start, int64_t duration) {
    CaptionRecord c;
    c.start = start;
    c.duration = duration;
    // The start time doubles as the rotation, so an angle read back tells which caption it belongs
    // to.
    c.rotation = static_cast<int32_t>(start);
    manager.captionList.Add(c);
  }
  void AddCallout(int64_t start, int64_t duration) {
    CalloutRecord c;
    c.start = start;
    c.duration = duration;
    manager.calloutList.Add(c);
  }
};

TEST_F(ActiveItemsTest, PictureInPictureClipsAtThePosition) {
  MakeProject({kTrackVideo, kTrackVideo, kTrackAudio});
  AddClips(0, {5000});  // the main picture is never an item
  AddClips(1, {1000, 2000, 1000});
  manager.GetClip(1, 1)->videoConfig->rotation = 30;
  // Spans include their start and exclude their end: the clips of track 1 cover 0-1000, 1000-3000
  // and 3000-4000, so 1000 already belongs to clip 1, 2999 still does, and 4000 belongs to none.
  struct Case {
    int64_t p;
    int clip;  // -1: none
  } cases[] = {{500, 0}, {1000, 1}, {2999, 1}, {3000, 2}, {4000, -1}};
  for (const Case& c : cases) {
    manager.position = c.p;
    // New arrays for each position, because the collectors append to what is already there.
    CArray<StoredRectF*> rects;
    CArray<int32_t*> angles;
    manager.CollectActiveItemRects(&rects, kTrackVideo);
    manager.CollectActiveItemAngles(&angles, kTrackVideo);
    if (c.clip < 0) {
      EXPECT_TRUE(rects.IsEmpty()) << c.p;
      EXPECT_TRUE(angles.IsEmpty()) << c.p;
      continue;
    }
    // Exactly one entry also shows that the clip of track 0, which covers all these positions, is
    // left out.
    ASSERT_EQ(rects.GetSize(), 1) << c.p;
    ASSERT_EQ(angles.GetSize(), 1) << c.p;
    // Addresses are compared, not values: the caller must get the stored field itself for an edit
    // to reach the clip.
    EXPECT_EQ(rects[0], &manager.GetClip(1, c.clip)->videoConfig->placement) << c.p;
    EXPECT_EQ(angles[0], &manager.GetClip(1, c.clip)->videoConfig->rotation) << c.p;
  }
  // The handed-out pointers edit the records.
  manager.position = 1500;
  CArray<int32_t*> angles;
  manager.CollectActiveItemAngles(&angles, kTrackVideo);
  *angles[0] = 90;
  EXPECT_EQ(manager.GetClip(1, 1)->videoConfig->rotation, 90);
  // A second call appends to the same array.
  manager.CollectActiveItemAngles(&angles, kTrackVideo);
  EXPECT_EQ(angles.GetSize(), 2);
}

// An image clip stretched on the timeline stays an item over the whole span it shows.
TEST_F(ActiveItemsTest, StretchedImageIsActiveOverItsTimelineSpan) {
  MakeProject({kTrackVideo, kTrackVideo});
  AddClip(1, 0, 2000, kMediaImage);
  manager.SetImageClipEnd(1, 0, 6000);
  // 4000 lies beyond the original end at 2000 and is inside the clip only after the stretch to
  // 6000.
  manager.position = 4000;
  CArray<StoredRectF*> rects;
  manager.CollectActiveItemRects(&rects, kTrackVideo);
  EXPECT_EQ(rects.GetSize(), 1);
}

TEST_F(ActiveItemsTest, CaptionsAndTheirActiveRange) {
  MakeProject({kTrackVideo, kTrackText});
  AddCaption(0, 1000);
  AddCaption(500, 2000);
  AddCaption(800, 1000);
  AddCaption(5000, 1000);
  // At 900 the spans 0-1000, 500-2500 and 800-1800 are active and 5000-6000 is not, which gives
  // three rectangles and the index range 0 to 2.
  manager.position = 900;
  CArray<StoredRectF*> rects;
  manager.CollectActiveItemRects(&rects, kTrackText);
  ASSERT_EQ(rects.GetSize(), 3);
  EXPECT_EQ(rects[0], &manager.captionList[0].position);
  EXPECT_EQ(manager.firstActiveCaption, 0);
  EXPECT_EQ(manager.lastActiveCaption, 2);
  CArray<int32_t*> angles;
  manager.CollectActiveItemAngles(&angles, kTrackText);
  EXPECT_EQ(*angles[1], 500);

  manager.position = 1000;  // the first caption ends here
  rects.RemoveAll();
  manager.CollectActiveItemRects(&rects, kTrackText);
  EXPECT_EQ(rects.GetSize(), 2);
  EXPECT_EQ(manager.firstActiveCaption, 1);

  // 4000 falls in the gap between 2500 and 5000. A search that finds nothing sets both indices to
  // -1. The array is not emptied first, as only the indices are checked here.
  manager.position = 4000;
  manager.CollectActiveItemRects(&rects, kTrackText);
  EXPECT_EQ(manager.firstActiveCaption, -1);
  EXPECT_EQ(manager.lastActiveCaption, -1);

  // Without a text track no caption is searched and the indices stay.
  MakeProject({kTrackVideo});
  manager.position = 900;
  // 7 is an index no search in this test would store, so finding it again shows that nothing was
  // written.
  manager.firstActiveCaption = 7;
  rects.RemoveAll();
  manager.CollectActiveItemRects(&rects, kTrackText);
  EXPECT_TRUE(rects.IsEmpty());
  EXPECT_EQ(manager.firstActiveCaption, 7);
}

TEST_F(ActiveItemsTest, CalloutSearchStartsAtTheFirstActiveCallout) {
  MakeProject({kTrackVideo});
  // The callouts start at 0, 100, 200, 300 and 400 and last 1000 each, so all five cover the
  // position 450.
  for (int i = 0; i < 5; ++i) AddCallout(100 * i, 1000);
  manager.position = 450;
  CArray<StoredRectF*> rects;
  manager.CollectActiveItemRects(&rects, kTrackCallout);
  EXPECT_EQ(rects.GetSize(), 5);
  EXPECT_EQ(manager.firstActiveCallout, 0);
  EXPECT_EQ(manager.lastActiveCallout, 4);

  // Callouts 0 to 2 still cover 450, but the search begins at the stored index and returns only 3
  // and 4. Code that changes the position or the list must keep this index in mind, since a value
  // set too high hides active callouts.
  manager.firstActiveCallout = 3;
  rects.RemoveAll();
  manager.CollectActiveItemRects(&rects, kTrackCallout);
  ASSERT_EQ(rects.GetSize(), 2);
  EXPECT_EQ(rects[0], &manager.calloutList[3].position);

  // No project: nothing, and the indices stay.
  manager.ClearProject();
  AddCallout(0, 1000);
  manager.firstActiveCallout = -1;
  rects.RemoveAll();
  manager.CollectActiveItemRects(&rects, kTrackCallout);
  EXPECT_TRUE(rects.IsEmpty());
  EXPECT_EQ(manager.firstActiveCallout, -1);
  // A null array must be accepted here; the check is that the call returns.
  manager.CollectActiveItemRects(nullptr, kTrackCallout);
}

TEST_F(ActiveItemsTest, SurveyItemsAndTheAddingOperations) {
  SurveyRecord survey;
  survey.body[0] = 9;
  // The result is the index where the record went. The time comes from the argument, so one record
  // can be inserted again and again with different starts.
  EXPECT_EQ(manager.InsertSurveyRecord(CString(), &manager.surveyList, 2000, &survey), 0);
  EXPECT_EQ(manager.InsertSurveyRecord(CString(), &manager.surveyList, 1000, &survey), 0);
  EXPECT_EQ(manager.InsertSurveyRecord(CString(), &manager.surveyList, 5000, &survey), 2);
  // An equal start goes behind the one already there, hence index 1 and not 0.
  EXPECT_EQ(manager.InsertSurveyRecord(CString(), &manager.surveyList, 1000, &survey), 1);
  ASSERT_EQ(manager.surveyList.GetSize(), 4);
  EXPECT_EQ(manager.surveyList[0].start, 1000);
  EXPECT_EQ(manager.surveyList[1].start, 1000);
  EXPECT_EQ(manager.surveyList[2].start, 2000);
  EXPECT_EQ(manager.surveyList[3].body[0], 9);
  EXPECT_EQ(manager.InsertSurveyRecord(CString(), nullptr, 0, &survey), -1);

  MarkerRecord marker;
  marker.name = "M";
  manager.AddMarkerItem(300, CString(), &marker);
  CaptionRecord caption;
  manager.AddCaptionItem(400, CString(), &caption);
  CursorRecord cursor;
  manager.AddCursorItem(500, CString(), &cursor);
  manager.AddSurveyItem(600, CString(), &survey);
  // This call adds nothing: the survey list grows from 4 to 5 through AddSurveyItem alone, and
  // each of the other lists holds one item.
  manager.AddListItemStub(700, CString(), &survey);
  EXPECT_EQ(manager.markerList.GetSize(), 1);
  EXPECT_EQ(manager.markerList[0].start, 300);
  EXPECT_EQ(manager.captionList.GetSize(), 1);
  EXPECT_EQ(manager.captionList[0].start, 400);
  EXPECT_EQ(manager.cursorList.GetSize(), 1);
  EXPECT_EQ(manager.cursorList[0].start, 500);
  EXPECT_EQ(manager.surveyList.GetSize(), 5);
  // 600 is below every stored start, so the new item sorts to the front.
  EXPECT_EQ(manager.surveyList[0].start, 600);
}

}  // namespace
