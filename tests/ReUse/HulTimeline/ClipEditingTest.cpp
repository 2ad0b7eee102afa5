// Timeline clip editing: a table of edits checked against the layout of the tracks they leave,
// each taken back with Undo and done again with Redo; then the details of each edit, copies of
// clips, thumbnails and the duration.
#include <functional>

#include <gtest/gtest.h>

#include "TimelineFixture.h"

using namespace fakes;

namespace {

// Edits clips on the tracks of a small project and compares the start and length of every clip
// with the layout the edit should leave. The table test takes each edit through PushUndo, Undo and
// Redo, while the later tests look at what a layout cannot show, such as source ranges, ownership
// of blocks and decoders, thumbnails, duration and the position after a deletion. Edits name clips
// by track and index, and these indices change as soon as a clip is inserted, moved or removed, so
// results are looked up again or taken from the returned pointer.
class ClipEditingTest : public TimelineTest {};

// One row of the table: the clips to lay out, the edit to run on them and the spans of start and
// length expected on the three tracks. An edit that must be refused simply expects the layout it
// began with.
struct EditCase {
  const char* name;
  // Track 0 (video), track 1 (video), track 2 (audio): clip lengths laid end to end from 0.
  std::vector<int64_t> video0, video1, audio;
  int8_t video0Kind;  // media kind of the clips of track 0
  // Runs with track 0 as the current track and may contain expectations of its own about return
  // values.
  std::function<void(CQorProjManager&)> edit;
  Spans expected0, expected1, expected2;
};

TEST_F(ClipEditingTest, EditsLeaveTheExpectedLayoutAndUndoRedoFollowThem) {
  // A destination index counts the clips after the moved one was taken out, so moving clip 0 of
  // three to index 2 puts it last. Inserting, moving and stretching shift the clips behind. An
  // image clip is never trimmed below 1000: the end 5500 for a clip that starts at 5000 gives the
  // length 1000, not 500.
  const EditCase cases[] = {
      {"split at a clip's start does nothing",
       {5000, 3000},
       {},
       {},
       kMediaVideo,
       [](CQorProjManager& m) {
         // A refused split must leave the index untouched, so -1 is still there afterwards.
         int i = -1;
         EXPECT_EQ(m.SplitClipAtTime(0, &i, 5000), nullptr);
         EXPECT_EQ(i, -1);
       },
       {{0, 5000}, {5000, 3000}},
       {},
       {}},
      {"split at the track's end does nothing",
       {5000, 3000},
       {},
       {},
       kMediaVideo,
       [](CQorProjManager& m) { EXPECT_EQ(m.SplitClipAtTime(0, nullptr, 8000), nullptr); },
       {{0, 5000}, {5000, 3000}},
       {},
       {}},
      {"split in the middle",
       {5000, 3000},
       {},
       {},
       kMediaVideo,
       [](CQorProjManager& m) {
         int i = -1;
         // 6000 lies 1000 inside the clip at 5000-8000. The index returned is that of the first
         // part, 1, and the pointer is to the second part at index 2.
         ClipRecord* second = m.SplitClipAtTime(0, &i, 6000);
         ASSERT_NE(second, nullptr);
         EXPECT_EQ(i, 1);
         EXPECT_EQ(second, m.GetClip(0, 2));
       },
       {{0, 5000}, {5000, 1000}, {6000, 2000}},
       {},
       {}},
      {"split of an audio track",
       {},
       {},
       {4000},
       kMediaVideo,
       [](CQorProjManager& m) { EXPECT_NE(m.SplitClipAtTime(2, nullptr, 1000), nullptr); },
       {},
       {},
       {{0, 1000}, {1000, 3000}}},
      {"move across clips of its own track, with ripple",
       {5000, 3000, 2000},
       {},
       {},
       kMediaVideo,
       [](CQorProjManager& m) { EXPECT_NE(m.MoveClip(0, 0, 0, 2, 0), nullptr); },
       {{0, 3000}, {3000, 2000}, {5000, 5000}},
       {},
       {}},
      {"move to the front of another track",
       {5000, 3000, 2000},
       {1000, 1000},
       {},
       kMediaVideo,
       [](CQorProjManager& m) { EXPECT_NE(m.MoveClip(0, 1, 1, 0, 0), nullptr); },
       {{0, 5000}, {5000, 2000}},
       {{0, 3000}, {3000, 1000}, {4000, 1000}},
       {}},
      {"move the only clip of a track to another",
       {4000},
       {1000, 1000},
       {},
       kMediaVideo,
       [](CQorProjManager& m) { EXPECT_NE(m.MoveClip(0, 0, 1, 1, 0), nullptr); },
       {},
       {{0, 1000}, {1000, 4000}, {5000, 1000}},
       {}},
      {"copy a clip behind itself",
       {5000, 3000},
       {},
       {},
       kMediaVideo,
       [](CQorProjManager& m) { EXPECT_NE(m.MoveClip(0, 0, 0, 1, 1), nullptr); },
       {{0, 5000}, {5000, 5000}, {10000, 3000}},
       {},
       {}},
      {"copy a range into another track",
       {5000, 3000},
       {1000, 1000},
       {},
       kMediaVideo,
       [](CQorProjManager& m) { EXPECT_NE(m.InsertClipSegment(0, 0, 1000, 3500, 1, 1), nullptr); },
       {{0, 5000}, {5000, 3000}},
       {{0, 1000}, {1000, 2500}, {3500, 1000}},
       {}},
      {"copy a range into an empty track",
       {5000},
       {},
       {},
       kMediaVideo,
       [](CQorProjManager& m) { EXPECT_NE(m.InsertClipSegment(0, 0, 1000, 3500, 1, 0), nullptr); },
       {{0, 5000}},
       {{0, 2500}},
       {}},
      {"stretch an image clip",
       {5000, 3000},
       {},
       {},
       kMediaImage,
       [](CQorProjManager& m) { EXPECT_EQ(m.SetImageClipEnd(0, 0, 7000), 1); },
       {{0, 7000}, {7000, 3000}},
       {},
       {}},
      {"trim an image clip to nothing keeps one second",
       {5000, 3000},
       {},
       {},
       kMediaImage,
       [](CQorProjManager& m) { EXPECT_EQ(m.SetImageClipEnd(0, 0, 0), 1); },
       {{0, 1000}, {1000, 3000}},
       {},
       {}},
      {"trim an image clip to half a second",
       {5000, 3000},
       {},
       {},
       kMediaImage,
       [](CQorProjManager& m) { EXPECT_EQ(m.SetImageClipEnd(0, 1, 5500), 1); },
       {{0, 5000}, {5000, 1000}},
       {},
       {}},
      {"delete the last clip of a track",
       {5000, 3000},
       {2000},
       {},
       kMediaVideo,
       [](CQorProjManager& m) {
         // The deletion works on the current track, so the row selects track 1 itself; the loop
         // sets track 0 again for the next row.
         m.currentTrack = 1;
         m.DeleteItemOnCurrentTrack(CString(), TimelineItemKey{0, 0, kTrackVideo});
       },
       {{0, 5000}, {5000, 3000}},
       {},
       {}},
  };
  for (const EditCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Each row gets a project of its own, so no clip of the row before can affect the layout.
    MakeProject({kTrackVideo, kTrackVideo, kTrackAudio});
    AddClips(0, c.video0, c.video0Kind);
    AddClips(1, c.video1);
    AddClips(2, c.audio, kMediaAudio);
    manager.currentTrack = 0;
    const Spans before0 = Layout(0), before1 = Layout(1), before2 = Layout(2);
    // Records the state that Undo has to bring back.
    manager.PushUndo();
    c.edit(manager);
    EXPECT_EQ(Layout(0), c.expected0);
    EXPECT_EQ(Layout(1), c.expected1);
    EXPECT_EQ(Layout(2), c.expected2);
    // Records the state after the edit too, so Redo has something to return to. For a refused edit
    // both states are alike, and the steps below must then change nothing.
    manager.PushUndo();

    EXPECT_EQ(manager.Undo(), 1);
    EXPECT_EQ(Layout(0), before0);
    EXPECT_EQ(Layout(1), before1);
    EXPECT_EQ(Layout(2), before2);
    EXPECT_EQ(manager.Redo(), 1);
    EXPECT_EQ(Layout(0), c.expected0);
    EXPECT_EQ(Layout(1), c.expected1);
    EXPECT_EQ(Layout(2), c.expected2);
  }
}

TEST_F(ClipEditingTest, SplitDividesTheSourceInProportion) {
  MakeProject({kTrackVideo});
  ClipRecord& clip = AddClip(0, 2000, 10000);
  // An in point other than 0 makes the second part's source position differ from its offset in the
  // clip.
  clip.inPoint = 2000;
  clip.transition.emplace().duration = 1000;
  // A cached frame shows the first part's picture, so the second part must start without one.
  clip.cachedFrame = AdoptBitmap(NewPicture(9, 1, 1));
  int first = -1;
  ClipRecord* second = manager.SplitClip(0, 0, &first, 6000);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(Layout(0), (Spans{{2000, 4000}, {6000, 6000}}));
  // The split lies 4000 behind the clip's start, so the first part takes the source from 2000 for
  // 4000 and the second goes on at 6000 for the remaining 6000.
  EXPECT_EQ(Sources(0), (Spans{{2000, 4000}, {6000, 6000}}));
  // Both parts are looked up again after the split, and the reference from before it is no longer
  // used.
  const ClipRecord& a = *manager.GetClip(0, 0);
  const ClipRecord& b = *manager.GetClip(0, 1);
  // The second part decodes on its own and owns its blocks; the transition into the next clip stays
  // at the clip's end.
  EXPECT_NE(b.decoder, nullptr);
  EXPECT_NE(b.decoder, a.decoder);
  EXPECT_NE(b.videoConfig.get(), a.videoConfig.get());
  EXPECT_EQ(b.cachedFrame, nullptr);
  EXPECT_FALSE(a.transition);
  ASSERT_TRUE(b.transition);
  EXPECT_EQ(b.transition->duration, 1000);

  // A clip whose source is shorter than its span splits its source in proportion.
  MakeProject({kTrackVideo});
  AddClip(0, 0, 3000).sourceLength = 1000;
  manager.SplitClip(0, 0, nullptr, 1000);
  // 1000 source milliseconds cover 3000 on the timeline, so a split at 1000 gives 1000 * 1000 /
  // 3000 = 333. The second part gets the rest, 667, and the two still add up to 1000.
  EXPECT_EQ(Sources(0), (Spans{{0, 333}, {333, 667}}));

  // Only the current project's video and audio tracks are split through SplitClipAtTime.
  MakeProject({kTrackText});
  EXPECT_EQ(manager.SplitClipAtTime(0, nullptr, 10), nullptr);
  // The project has a single track, so track 3 does not exist.
  EXPECT_EQ(manager.SplitClip(3, 0, nullptr, 10), nullptr);
}

TEST_F(ClipEditingTest, RangeCopiesTakeTheMaterialTheRangeCovered) {
  MakeProject({kTrackVideo, kTrackVideo});
  ClipRecord& source = AddClip(0, 1000, 4000);
  source.inPoint = 500;
  source.sourceLength = 8000;  // two source milliseconds per timeline millisecond
  AddClips(1, {1000, 1000});
  // The range is given in timeline time, not relative to the clip, which covers 1000-5000.
  ClipRecord* copy = manager.InsertClipSegment(0, 0, 2000, 3000, 1, 1);
  ASSERT_NE(copy, nullptr);
  // The copy goes in as clip 1 and so starts where the first clip of track 1 ends.
  EXPECT_EQ(copy->start, 1000);
  EXPECT_EQ(copy->timelineLength, 1000);
  // The range begins 1000 behind the clip's start, which is 2000 in the source, added to the in
  // point of 500. Its length of 1000 likewise takes 2000 of the source.
  EXPECT_EQ(copy->inPoint, 500 + 2000);
  EXPECT_EQ(copy->sourceLength, 2000);
  EXPECT_NE(copy->decoder, manager.GetClip(0, 0)->decoder);

  // A range reaching outside the clip is cut to it; an empty range, a clip without span and a
  // destination index outside the track are refused.
  copy = manager.InsertClipSegment(0, 0, 0, 2000, 1, 0);
  ASSERT_NE(copy, nullptr);
  // Of the range 0-2000 only 1000-2000 lies on the clip, so the copy is 1000 long and begins at
  // the clip's own in point.
  EXPECT_EQ(copy->timelineLength, 1000);
  EXPECT_EQ(copy->inPoint, 500);
  // Kept for comparison, since a refused copy must leave the destination track exactly as it was.
  const Spans layout = Layout(1);
  EXPECT_EQ(manager.InsertClipSegment(0, 0, 3000, 3000, 1, 0), nullptr);
  // The clip ends at 5000, so nothing is left of this range once it is cut to the clip.
  EXPECT_EQ(manager.InsertClipSegment(0, 0, 6000, 9000, 1, 0), nullptr);
  EXPECT_EQ(manager.InsertClipSegment(0, 0, 1000, 2000, 1, 9), nullptr);
  // The source track has no clip 4.
  EXPECT_EQ(manager.InsertClipSegment(0, 4, 1000, 2000, 1, 0), nullptr);
  // Without a span there is no ratio of source to timeline to compute the copied part from.
  manager.GetClip(0, 0)->timelineLength = 0;
  EXPECT_EQ(manager.InsertClipSegment(0, 0, 1000, 2000, 1, 0), nullptr);
  EXPECT_EQ(Layout(1), layout);
}

TEST_F(ClipEditingTest, MovesOutsideTheTrackAreRefused) {
  MakeProject({kTrackVideo, kTrackVideo});
  AddClips(0, {1000, 2000});
  EXPECT_EQ(manager.MoveClip(0, 0, 0, 2, 0), nullptr);  // the shortened track has one clip
  // Track 1 is empty, so index 0 is the only valid destination. The next two calls name a clip and
  // a track that do not exist.
  EXPECT_EQ(manager.MoveClip(0, 0, 1, 1, 0), nullptr);
  EXPECT_EQ(manager.MoveClip(0, 2, 1, 0, 0), nullptr);
  EXPECT_EQ(manager.MoveClip(0, 0, 5, 0, 0), nullptr);
  EXPECT_EQ(Layout(0), (Spans{{0, 1000}, {1000, 2000}}));
  // A move keeps the clip's own blocks and decoder.
  ClipDecoderRef decoder = manager.GetClip(0, 1)->decoder;
  // The address from before the move must still be that of the moved clip's block, which shows
  // that the block was handed over and not built anew.
  const ClipVideoConfig* config = manager.GetClip(0, 1)->videoConfig.get();
  ClipRecord* moved = manager.MoveClip(0, 1, 1, 0, 0);
  ASSERT_NE(moved, nullptr);
  EXPECT_EQ(moved->decoder, decoder);
  EXPECT_EQ(moved->videoConfig.get(), config);
}

// A clip's copy owns its blocks and decoder; the pictures it keeps are shared by reference count,
// so releasing either clip never frees what the other still holds.
TEST_F(ClipEditingTest, CopiesOwnTheirBlocksAndDecoder) {
  MakeProject({kTrackVideo});
  ClipRecord& video = AddClip(0, 0, 1000);
  video.overlay.emplace().maskReference = 4;
  video.audioSettings.emplace().values[0] = 100;
  video.transition.emplace().transitionIndex = 2;
  // The record is copied first and DuplicateClipData then completes the copy, so the checks below
  // hold for the two steps together.
  ClipRecord copy = video;
  manager.DuplicateClipData(&video, &copy);
  EXPECT_NE(copy.decoder, video.decoder);
  EXPECT_NE(copy.videoConfig.get(), video.videoConfig.get());
  EXPECT_NE(copy.overlay.get(), video.overlay.get());
  EXPECT_NE(copy.audioSettings.get(), video.audioSettings.get());
  EXPECT_NE(copy.transition.get(), video.transition.get());
  EXPECT_EQ(copy.overlay->maskReference, 4);
  EXPECT_EQ(copy.streamInfo, video.streamInfo);
  // Writing to the copy must not show in the original.
  copy.videoConfig->rotation = 90;
  EXPECT_EQ(video.videoConfig->rotation, 0);

  ClipRecord& image = AddClip(0, 1000, 1000, kMediaImage);
  image.cachedFrame = AdoptBitmap(NewPicture(8, 1, 1));
  ClipRecord imageCopy = image;
  manager.DuplicateClipData(&image, &imageCopy);
  ASSERT_NE(imageCopy.frameImage, nullptr);
  // A different picture object with the same id: the image itself is duplicated, while the copy
  // starts without a source picture and without a cached frame.
  EXPECT_NE(imageCopy.frameImage, image.frameImage);
  EXPECT_EQ(Picture(imageCopy.frameImage)->id, Picture(image.frameImage)->id);
  EXPECT_EQ(imageCopy.pictureImage, nullptr);
  EXPECT_EQ(imageCopy.cachedFrame, nullptr);
  EXPECT_EQ(imageCopy.decoder, nullptr);

  // Whatever is released first, every picture and decoder is released once.
  manager.ClearProject();
  copy = ClipRecord();
  imageCopy = ClipRecord();
  // The fake's own list of what it created is emptied as well before the releases are counted.
  services.created.clear();
  ExpectAllReleased();
}

TEST_F(ClipEditingTest, ThumbnailsComeFromTheInPoint) {
  MakeProject({kTrackVideo, kTrackAudio});
  ClipRecord& clip = AddClip(0, 0, 1000);
  clip.inPoint = 700;
  clip.cachedFrame = AdoptBitmap(NewPicture(5, 1, 1));
  manager.RefreshClipThumbnail(&clip);
  // The last seek goes to the in point 700, not to 0, so the thumbnail shows the first visible
  // frame of a trimmed clip.
  EXPECT_EQ(static_cast<FakeDecoder*>(clip.decoder.get())->seeks.back(), 700);
  ASSERT_NE(clip.thumbnail, nullptr);
  EXPECT_EQ(Picture(clip.thumbnail)->width, 60);
  // Equal ids show that the thumbnail of width 60 and the frame image come from the same picture.
  EXPECT_EQ(Picture(clip.thumbnail)->id, Picture(clip.frameImage)->id);
  EXPECT_EQ(clip.cachedFrame, nullptr);

  // No decoder, no stream-info block or an audio block: unchanged.
  manager.RefreshClipThumbnail(nullptr);
  ClipRecord& audio = AddClip(1, 0, 1000);
  // Holding the old image lets the comparison show that it was not replaced.
  BitmapRef before = audio.frameImage;
  manager.RefreshClipThumbnail(&audio);
  EXPECT_EQ(audio.frameImage, before);
  clip.decoder.reset();
  before = clip.frameImage;
  manager.RefreshClipThumbnail(&clip);
  EXPECT_EQ(clip.frameImage, before);
}

TEST_F(ClipEditingTest, Duration) {
  // Without a project the durations are 0, but UpdateDuration still returns its lower limit of
  // 120000.
  EXPECT_EQ(manager.GetDuration(), 0);
  EXPECT_EQ(manager.GetDisplayDuration(), 0);
  EXPECT_EQ(manager.UpdateDuration(), 120000);
  MakeProject({kTrackVideo, kTrackAudio});
  EXPECT_EQ(manager.UpdateDuration(), 120000);
  EXPECT_EQ(manager.GetDuration(), 0);
  // A negative stored value reads as 0, and the display duration is never below 120000: 119999 is
  // raised to it, 300000 is left alone.
  struct Case {
    int64_t stored, duration, display;
  } cases[] = {{-5, 0, 120000}, {119999, 119999, 120000}, {120000, 120000, 120000}, {300000, 300000, 300000}};
  for (const Case& c : cases) {
    manager.GetCurrentProject()->duration = c.stored;
    EXPECT_EQ(manager.GetDisplayDuration(), c.display) << c.stored;
    // Stored again before the second call, so each getter starts from the same value whatever the
    // first one did.
    manager.GetCurrentProject()->duration = c.stored;
    EXPECT_EQ(manager.GetDuration(), c.duration) << c.stored;
  }
  // The longest track, gaps not counted.
  AddClips(0, {1000, 2000});
  AddClip(1, 50000, 4000);
  // Track 0 holds 3000 and track 1 a single clip of 4000 that starts at 50000. The duration is
  // 4000 and not 54000, and UpdateDuration returns the limit of 120000.
  EXPECT_EQ(manager.UpdateDuration(), 120000);
  EXPECT_EQ(manager.GetDuration(), 4000);
}

TEST_F(ClipEditingTest, DeletingTheLastClipOfTheOnlyFilledTrackReturnsToTheStart) {
  MakeProject({kTrackVideo, kTrackAudio});
  AddClips(0, {3000});
  manager.currentTrack = 0;
  manager.position = 2500;
  // The handle is only a value to send to and belongs to no real window; the messages are read
  // back through SentMessages.
  manager.AddNotifyWindow(reinterpret_cast<HWND>(1));
  manager.DeleteItemOnCurrentTrack(CString(), TimelineItemKey{0, 0, kTrackVideo});
  EXPECT_TRUE(Layout(0).empty());
  // No clip is left on any track, so the position goes back to 0 and the window gets one message
  // about it.
  EXPECT_EQ(manager.position, 0);
  EXPECT_EQ(SentMessages(), (std::vector<UINT>{UM_POSITION_CHANGED}));
  // The deletion also writes the project file.
  EXPECT_FALSE(ReadBytes(manager.projectPath).empty());

  // With another filled track the position stays.
  AddClips(0, {3000});
  AddClips(1, {6000}, kMediaAudio);
  manager.position = 2500;
  manager.DeleteItemOnCurrentTrack(CString(), TimelineItemKey{0, 0, kTrackVideo});
  EXPECT_EQ(manager.position, 2500);
  // The audio clip is now the longest content, so the duration follows it.
  EXPECT_EQ(manager.GetDuration(), 6000);
}

TEST_F(ClipEditingTest, FileNameOfTheFirstTracksClipAtATime) {
  MakeProject({kTrackVideo, kTrackVideo});
  AddClip(0, 0, 1000, kMediaVideo, "/media/folder/first.mp4");
  // Both kinds of path separator are understood.
  AddClip(0, 1000, 1000, kMediaVideo, "C:\\media\\second.avi");
  AddClip(0, 2000, 1000, kMediaVideo, "/media/noextension");
  AddClip(1, 0, 5000, kMediaVideo, "/media/other.mp4");
  EXPECT_EQ(manager.GetClipFileNameAtTime(500), "first.mp4");
  EXPECT_EQ(manager.GetClipFileNameAtTime(1500), "second.avi");
  // A name without an extension gives an empty result, although a clip lies at this time.
  EXPECT_EQ(manager.GetClipFileNameAtTime(2500), "");
  // Track 0 ends at 3000. The clip of track 1 covers 4000 but is not considered.
  EXPECT_EQ(manager.GetClipFileNameAtTime(4000), "");
  EXPECT_EQ(manager.GetClipPath(1, 0), "/media/other.mp4");
  // An index without a clip gives an empty path.
  EXPECT_EQ(manager.GetClipPath(1, 3), "");
}

}  // namespace
