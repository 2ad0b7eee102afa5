// Undo and redo: the two snapshot lists, the depth limit, and the project put back into the state
// each move leads to, with the windows told.
#include <gtest/gtest.h>

#include "TimelineFixture.h"

using namespace fakes;

namespace {

class UndoRedoTest : public TimelineTest {
 protected:
  // Appends a clip of the given length at the end of track 0 and records the step.
  void Edit(int64_t length) {
    const Spans spans = Layout(0);
    const int64_t end = spans.empty() ? 0 : spans.back().start + spans.back().length;
    AddClip(0, end, length);
    manager.PushUndo();
  }
};

TEST_F(UndoRedoTest, EmptyListsChangeNothing) {
  EXPECT_EQ(manager.Undo(), 0);
  EXPECT_EQ(manager.Redo(), 0);
  manager.CreateDefaultProject();
  EXPECT_EQ(manager.Undo(), 0);
  EXPECT_EQ(manager.Redo(), 0);
  EXPECT_TRUE(sent.empty());
  EXPECT_EQ(manager.FreeRedoList(), 1);
}

TEST_F(UndoRedoTest, UndoAndRedoWalkTheHistory) {
  manager.CreateDefaultProject();
  manager.AddNotifyWindow(reinterpret_cast<HWND>(7));
  Edit(1000);
  Edit(2000);
  Edit(3000);
  ASSERT_EQ(manager.undoSnapshots.size(), 3u);

  manager.positionFrame = AdoptBitmap(NewPicture(6, 1, 1));
  sent.clear();
  EXPECT_EQ(manager.Undo(), 1);
  EXPECT_EQ(Layout(0), (Spans{{0, 1000}, {1000, 2000}}));
  EXPECT_EQ(manager.undoSnapshots.size(), 2u);
  EXPECT_EQ(manager.redoSnapshots.size(), 1u);
  // The windows repaint the timeline and compose the position again.
  EXPECT_EQ(SentMessages(), (std::vector<UINT>{UM_TIMELINE_REDRAW, UM_POSITION_CHANGED}));
  EXPECT_EQ(manager.positionFrame, nullptr);
  EXPECT_EQ(manager.GetDuration(), 3000);

  EXPECT_EQ(manager.Undo(), 1);
  EXPECT_EQ(manager.Undo(), 1);
  EXPECT_TRUE(Layout(0).empty());  // back to the new project
  EXPECT_EQ(manager.GetDuration(), 0);
  EXPECT_EQ(manager.Undo(), 0);
  EXPECT_TRUE(Layout(0).empty());

  EXPECT_EQ(manager.Redo(), 1);
  EXPECT_EQ(Layout(0), (Spans{{0, 1000}}));
  EXPECT_EQ(manager.Redo(), 1);
  EXPECT_EQ(manager.Redo(), 1);
  EXPECT_EQ(Layout(0), (Spans{{0, 1000}, {1000, 2000}, {3000, 3000}}));
  EXPECT_EQ(manager.Redo(), 0);
  EXPECT_EQ(manager.undoSnapshots.size(), 3u);
  EXPECT_TRUE(manager.redoSnapshots.empty());
}

TEST_F(UndoRedoTest, UndoThenRedoLeavesTheListsAsTheyWere) {
  manager.CreateDefaultProject();
  Edit(1000);
  Edit(2000);
  const ProjectList* newest = manager.undoSnapshots.back().get();
  EXPECT_EQ(manager.Undo(), 1);
  EXPECT_EQ(manager.redoSnapshots.back().get(), newest);
  EXPECT_EQ(manager.Redo(), 1);
  EXPECT_EQ(manager.undoSnapshots.size(), 2u);
  EXPECT_EQ(manager.undoSnapshots.back().get(), newest);
  EXPECT_TRUE(manager.redoSnapshots.empty());

  // A push after an Undo discards what could have been redone.
  EXPECT_EQ(manager.Undo(), 1);
  Edit(5000);
  EXPECT_TRUE(manager.redoSnapshots.empty());
  EXPECT_EQ(manager.Redo(), 0);
  EXPECT_EQ(Layout(0), (Spans{{0, 1000}, {1000, 5000}}));
}

TEST_F(UndoRedoTest, ElevenPushesKeepTen) {
  manager.CreateDefaultProject();
  for (int i = 1; i <= 11; ++i) Edit(1000);
  EXPECT_EQ(manager.undoSnapshots.size(), 10u);
  // The first snapshot is gone: ten undos lead back to the state after the first edit.
  for (int i = 0; i < 10; ++i) EXPECT_EQ(manager.Undo(), 1) << i;
  EXPECT_EQ(manager.Undo(), 0);
  EXPECT_EQ(Layout(0), (Spans{{0, 1000}}));
  manager.undoDepth = 3;
  Edit(1000);
  EXPECT_EQ(manager.undoSnapshots.size(), 1u);
  Edit(1000);
  Edit(1000);
  Edit(1000);
  EXPECT_EQ(manager.undoSnapshots.size(), 3u);
}

// A snapshot keeps its own records and blocks: later edits of the live clips never reach it, and a
// restored project owns its blocks apart from the snapshot, which can be restored again.
TEST_F(UndoRedoTest, SnapshotsAreCopiesThatShareOnlyPicturesAndDecoders) {
  manager.CreateDefaultProject();
  ClipRecord& clip = AddClip(0, 0, 1000);
  clip.transition.emplace().duration = 1000;
  clip.overlay.emplace();
  clip.audioSettings.emplace();
  manager.PushUndo();
  const ClipRecord& saved = manager.undoSnapshots.back()->projects[0].tracks[0].clips[0];
  ClipRecord* live = manager.GetClip(0, 0);
  EXPECT_NE(saved.videoConfig.get(), live->videoConfig.get());
  EXPECT_NE(saved.transition.get(), live->transition.get());
  EXPECT_NE(saved.overlay.get(), live->overlay.get());
  EXPECT_NE(saved.audioSettings.get(), live->audioSettings.get());
  EXPECT_EQ(saved.decoder, live->decoder);
  EXPECT_EQ(saved.frameImage, live->frameImage);
  EXPECT_EQ(saved.streamInfo, live->streamInfo);

  live->videoConfig->rotation = 90;
  live->transition->duration = 3000;
  manager.PushUndo();
  EXPECT_EQ(saved.videoConfig->rotation, 0);
  EXPECT_EQ(manager.Undo(), 1);
  live = manager.GetClip(0, 0);
  EXPECT_EQ(live->videoConfig->rotation, 0);
  EXPECT_EQ(live->transition->duration, 1000);
  live->videoConfig->rotation = 45;  // edits of the restored clip stay out of the snapshot
  EXPECT_EQ(manager.Redo(), 1);
  EXPECT_EQ(manager.Undo(), 1);
  EXPECT_EQ(manager.GetClip(0, 0)->videoConfig->rotation, 0);
}

// Releasing snapshots never closes a decoder the project uses; clearing the project releases every
// picture and decoder once.
TEST_F(UndoRedoTest, ReleasingSnapshotsKeepsLiveDecodersOpen) {
  manager.CreateDefaultProject();
  AddClips(0, {1000, 1000});
  for (int i = 0; i < 12; ++i) manager.PushUndo();
  manager.Undo();
  manager.FreeRedoList();
  EXPECT_TRUE(manager.redoSnapshots.empty());
  for (const auto& d : services.created) EXPECT_TRUE(d->opened);
  ClipDecoderRef decoder = manager.GetClip(0, 0)->decoder;
  manager.DeleteClip(0, 0);
  manager.PushUndo();
  EXPECT_EQ(manager.Undo(), 1);
  EXPECT_EQ(manager.GetClip(0, 0)->decoder, decoder);  // the deleted clip's decoder comes back with it
  decoder.reset();
  manager.ClearProject();
  EXPECT_TRUE(manager.undoSnapshots.empty());
  EXPECT_EQ(manager.undoBase, nullptr);
  services.created.clear();
  ExpectAllReleased();
}

TEST_F(UndoRedoTest, UndoOfATrackInsertionBringsTheCurrentTrackBackIntoRange) {
  manager.CreateDefaultProject();
  EffectList effects;
  effects.SetId("0000000A-0000-0000-0000-000000000001");
  effects.entries.resize(1);
  manager.effectLists.Add(effects);
  manager.GetTrack(1)->SetEffectListId(effects.id);
  manager.PushUndo();
  TrackRecord* added = manager.InsertTrack(0, kTrackText, manager.GetCurrentProject());
  added->SetEffectListId(effects.id);
  manager.currentTrack = 2;
  manager.PushUndo();
  manager.AddNotifyWindow(reinterpret_cast<HWND>(1));
  sent.clear();
  EXPECT_EQ(manager.Undo(), 1);
  EXPECT_EQ(manager.GetCurrentProject()->trackCount(), 2);
  EXPECT_EQ(manager.currentTrack, 1);
  EXPECT_EQ(manager.GetTrack(1)->effectListIndex, 0);
  EXPECT_EQ(manager.currentEffectList, 0);
  EXPECT_EQ(SentMessages(), (std::vector<UINT>{UM_TIMELINE_REDRAW, UM_TRACK_CHANGED, UM_POSITION_CHANGED}));
}

TEST_F(UndoRedoTest, LoadingOrClearingStartsANewHistory) {
  manager.CreateDefaultProject();
  Edit(1000);
  manager.projectPath = Path("p.umproj");
  ASSERT_EQ(manager.SaveProject(), 1);
  Edit(2000);
  ASSERT_EQ(manager.LoadProject(manager.projectPath), 1);
  EXPECT_TRUE(manager.undoSnapshots.empty());
  EXPECT_EQ(manager.Undo(), 0);
  Edit(3000);
  EXPECT_EQ(manager.Undo(), 1);
  EXPECT_EQ(Layout(0), (Spans{{0, 1000}}));  // the project as loaded
}

}  // namespace
