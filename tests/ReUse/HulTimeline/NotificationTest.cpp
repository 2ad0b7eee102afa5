// The notification list, the position commit, markers added at the position, the current project,
// the clearing of the project data and the start-up tables.
#include <vector>

#include <gtest/gtest.h>

#include "FakeModelServices.h"
#include "ReUse/HulTimeline/QorProjManager.h"

using namespace fakes;

namespace {

// Drives a CQorProjManager whose message sender is replaced by one that records what is sent, so a
// test can register window numbers, call a notifying method and compare the messages in order. The
// sender stores a message before it runs the optional onSend hook, which places the messages of a
// nested broadcast after the one that set it off. Other tests fill the manager's public lists
// directly and check what a position commit, a new marker, a track change, a clearing or a table
// load leaves in them. Messages compare by all four fields, so a wrong parameter fails just as a
// wrong window does.
struct Sent {
  HWND window;
  UINT msg;
  WPARAM wParam;
  LPARAM lParam;
  bool operator==(const Sent&) const = default;
};

// The number is only an identity to compare: the recording sender never hands it to the system, so
// no window has to exist. Going through intptr_t widens the int to pointer size before the cast.
HWND Window(int i) { return reinterpret_cast<HWND>(static_cast<intptr_t>(i)); }

class NotificationTest : public ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    manager.SetServices(&services);
    manager.SetMessageSender([this](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
      sent.push_back({w, m, wp, lp});
      // The hook is unset in most tests, and calling an empty std::function throws, hence the
      // check.
      if (onSend) onSend(w, m);
      return 0;
    });
  }
  // Declared before the manager and so destroyed after it: the pointer given to SetServices stays
  // valid through the manager's destructor.
  FakeServices services;
  CQorProjManager manager;
  std::vector<Sent> sent;
  // Lets a test play a window that calls back into the manager while a broadcast is still running.
  std::function<void(HWND, UINT)> onSend;
};

// The result of a broadcast is the number of messages sent, 0 with no window registered. A window
// registered twice counts twice, so three entries for two windows give 3.
TEST_F(NotificationTest, BroadcastGoesToEveryWindowInRegistrationOrder) {
  EXPECT_EQ(manager.BroadcastMessage(UM_TIMELINE_REDRAW, 0, 0), 0);
  EXPECT_TRUE(sent.empty());
  // Registering returns the index of the new entry, here 0, 1 and 2.
  EXPECT_EQ(manager.AddNotifyWindow(Window(3)), 0);
  EXPECT_EQ(manager.AddNotifyWindow(Window(1)), 1);
  EXPECT_EQ(manager.AddNotifyWindow(Window(3)), 2);  // registered twice: told twice
  EXPECT_EQ(manager.BroadcastMessage(0x400 + 3012, 7, -9), 3);
  EXPECT_EQ(sent,
            (std::vector<Sent>{
                {Window(3), 0x400 + 3012, 7, -9}, {Window(1), 0x400 + 3012, 7, -9}, {Window(3), 0x400 + 3012, 7, -9}}));
}

// The message numbers are written out instead of using the UM_ names, so changing a constant by
// mistake fails here.
TEST_F(NotificationTest, FixedMessages) {
  manager.AddNotifyWindow(Window(5));
  struct Case {
    int (CQorProjManager::*send)();
    UINT msg;
  } cases[] = {
      {&CQorProjManager::NotifyTimelineRedraw, 0x6AD},
      {&CQorProjManager::SendPositionChanged, 0x6AB},
      {&CQorProjManager::SendTrackChanged, 0x6AC},
      {&CQorProjManager::NotifyAddToMediaLibrary, 0x6B1},
  };
  for (const Case& c : cases) {
    // Emptied for each case, so the comparison also proves that one call sends exactly one
    // message.
    sent.clear();
    EXPECT_EQ((manager.*c.send)(), 1);
    EXPECT_EQ(sent, (std::vector<Sent>{{Window(5), c.msg, 0, 0}}));
  }
  sent.clear();
  EXPECT_EQ(manager.NotifyItemSelected(7), 1);
  // The item travels in wParam, and lParam stays 0.
  EXPECT_EQ(sent, (std::vector<Sent>{{Window(5), 0x6AE, 7, 0}}));
}

TEST_F(NotificationTest, WindowRegisteredDuringABroadcastIsToldInTheSameBroadcast) {
  manager.AddNotifyWindow(Window(1));
  manager.AddNotifyWindow(Window(2));
  onSend = [this](HWND w, UINT m) {
    // Only window 1 adds a window. If every window did, each one added would add the next and the
    // broadcast would not end.
    if (w == Window(1) && m == UM_POSITION_CHANGED) manager.AddNotifyWindow(Window(9));
  };
  // The loop has to compare its index with the current list size: the size grows from 2 to 3 while
  // index 0 is served, so index 2 is still reached.
  EXPECT_EQ(manager.SendPositionChanged(), 3);
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(sent[2].window, Window(9));
}

TEST_F(NotificationTest, HandlerThatBroadcastsOrRemovesWindowsDoesNotBreakTheLoop) {
  manager.AddNotifyWindow(Window(1));
  manager.AddNotifyWindow(Window(2));
  manager.AddNotifyWindow(Window(3));
  onSend = [this](HWND w, UINT m) {
    // The test on the message stops the recursion, because the nested broadcast reaches window 1
    // again with a different message.
    if (w == Window(1) && m == UM_TIMELINE_REDRAW) manager.NotifyItemSelected(4);  // nested broadcast
    if (w == Window(2) && m == UM_TIMELINE_REDRAW) manager.RemoveNotifyWindow(Window(1));
  };
  // The result counts this broadcast's own two messages and leaves out the three nested ones.
  EXPECT_EQ(manager.NotifyTimelineRedraw(), 2);
  // Window 1 and the nested broadcast to all three; window 2; the removal shifted window 3 down to
  // the index just served, so this broadcast ends there.
  std::vector<Sent> expected = {{Window(1), UM_TIMELINE_REDRAW, 0, 0},
                                {Window(1), UM_TIMELINE_ITEM_SELECTED, 4, 0},
                                {Window(2), UM_TIMELINE_ITEM_SELECTED, 4, 0},
                                {Window(3), UM_TIMELINE_ITEM_SELECTED, 4, 0},
                                {Window(2), UM_TIMELINE_REDRAW, 0, 0}};
  EXPECT_EQ(sent, expected);
  // Removing a window that is not registered changes nothing; the result equals the two windows
  // that remain.
  EXPECT_EQ(manager.RemoveNotifyWindow(Window(42)), 2);
}

TEST_F(NotificationTest, EveryPositionCommitReleasesTheFrameAndTellsTheWindows) {
  manager.AddNotifyWindow(Window(1));
  manager.projectList.projects.emplace_back();
  // The second round commits the same position again: a commit is not skipped because the position
  // is unchanged.
  for (int round = 0; round < 2; ++round) {
    manager.positionFrame = AdoptBitmap(NewPicture(round, 8, 8));
    manager.position = 4200;
    EXPECT_EQ(manager.NotifyPositionChanged(), 1);
    EXPECT_FALSE(manager.positionFrame);
    EXPECT_EQ(manager.committedPosition, 4200);
    EXPECT_EQ(manager.committedProject, 0);
    EXPECT_EQ(manager.committedTrack, 0);
  }
  EXPECT_EQ(sent.size(), 2u);
  for (const Sent& s : sent) EXPECT_EQ(s.msg, UM_POSITION_CHANGED);
  ExpectAllReleased();
}

TEST_F(NotificationTest, AddMarkerNamesSavesAndAnnounces) {
  manager.AddNotifyWindow(Window(1));
  // Set before the first marker, because adding one writes the list to this path.
  manager.markerListPath = Path("p.mrk");
  manager.position = 3000;
  manager.AddMarker();
  manager.position = 1000;
  manager.AddMarker();
  ASSERT_EQ(manager.markerList.GetSize(), 2);
  EXPECT_EQ(manager.markerList[0].name, CString("Marker2"));
  EXPECT_EQ(manager.markerList[0].start, 1000);
  EXPECT_EQ(manager.markerList[1].name, CString("Marker1"));
  // The list is ordered by start, so the marker at 1000 goes in front of the one at 3000, and the
  // current marker is the index where the new one landed, not the last index.
  EXPECT_EQ(manager.currentMarker, 0);
  EXPECT_EQ(sent, (std::vector<Sent>{{Window(1), UM_MARKER_ADDED, 0, 0}, {Window(1), UM_MARKER_ADDED, 0, 0}}));
  // The number is the list size plus one, so after a deletion a name can repeat.
  manager.markerList.RemoveAt(1);
  // The position is still 1000, so the new marker has the same start as the one left and goes
  // behind it, at index 1. Its number is the one marker left plus one, 2 again.
  manager.AddMarker();
  EXPECT_EQ(manager.markerList[0].name, CString("Marker2"));
  EXPECT_EQ(manager.markerList[1].name, CString("Marker2"));
  EXPECT_EQ(manager.currentMarker, 1);
  // The marker file holds the list.
  CArray<MarkerRecord> stored;
  manager.LoadMarkerRecords(manager.markerListPath, &stored);
  ASSERT_EQ(stored.GetSize(), 2);
  EXPECT_EQ(stored[1].name, CString("Marker2"));
}

TEST_F(NotificationTest, CurrentProjectAndTracks) {
  EXPECT_EQ(manager.GetCurrentProject(), nullptr);
  EXPECT_EQ(manager.GetCurrentTrack(), nullptr);
  manager.projectList.projects.emplace_back().tracks.resize(2);
  EXPECT_EQ(manager.GetCurrentProject(), &manager.projectList.projects[0]);
  // Projects and tracks are returned as pointers into the vectors, so they hold only until those
  // vectors grow or shrink.
  EXPECT_EQ(manager.GetTrack(1), &manager.projectList.projects[0].tracks[1]);
  EXPECT_EQ(manager.GetTrack(2), nullptr);
  EXPECT_EQ(manager.GetTrack(-1), nullptr);
  // With one project, 1 is just past the end; an index outside the list gives null on either side.
  manager.currentProject = 1;
  EXPECT_EQ(manager.GetCurrentProject(), nullptr);
  manager.currentProject = -1;
  EXPECT_EQ(manager.GetCurrentProject(), nullptr);
}

TEST_F(NotificationTest, ConstructionDefaults) {
  // A fresh manager, since the fixture's own one already has services and a sender.
  CQorProjManager m;
  EXPECT_EQ(m.currentEffectList, -1);
  EXPECT_EQ(m.stoppedFlag, 1);
  EXPECT_EQ(m.playStateFlags[0], 0);
  EXPECT_EQ(m.playStateFlags[1], 1);
  EXPECT_EQ(m.playStateFlags[2], 1);
  EXPECT_EQ(m.committedPosition, -1);
  EXPECT_EQ(m.committedProject, -1);
  EXPECT_EQ(m.firstActiveCallout, -1);
  EXPECT_EQ(m.currentMarker, -1);
  EXPECT_EQ(m.defaultOutputWidth, 640);
  EXPECT_EQ(m.defaultOutputHeight, 360);
  EXPECT_EQ(m.undoDepth, 10);
  EXPECT_EQ(m.tableA.GetSize(), 3);
  EXPECT_EQ(m.tableB.GetSize(), 2);
  EXPECT_EQ(m.projectList.projectCount(), 0);
  // Without services, loads make no decoders and no pictures.
  EXPECT_EQ(m.Services()->CreateMediaReader("/a.mp4", {}), nullptr);
}

TEST_F(NotificationTest, ClearProjectReleasesDataButKeepsPositionSelectionAndWindows) {
  manager.AddNotifyWindow(Window(1));
  ProjectRecord& p = manager.projectList.projects.emplace_back();
  TrackRecord& t = p.tracks.emplace_back();
  t.kind = kTrackVideo;
  ClipRecord& c = t.clips.emplace_back();
  c.mediaKind = kMediaImage;
  c.frameImage = AdoptBitmap(NewPicture(1, 4, 4));
  c.pictureImage = c.frameImage;  // an image clip's picture is its frame: released once
  c.thumbnail = AdoptBitmap(NewPicture(2, 60, 60));
  c.cachedFrame = AdoptBitmap(NewPicture(3, 4, 4));
  c.decoder = services.CreateMediaReader("/a.mp4", {});
  // The histories hold copies of the project list, so both must be emptied too: a reference to the
  // clip's pictures left in either would fail the release check at the end.
  manager.undoSnapshots.push_back(std::make_unique<ProjectList>(manager.projectList));
  manager.redoSnapshots.push_back(std::make_unique<ProjectList>(manager.projectList));
  manager.calloutList.SetSize(2);
  manager.captionList.SetSize(1);
  manager.secondCaptionList.SetSize(1);
  manager.cursorList.SetSize(1);
  manager.cursorList[0].cursorImage = AdoptBitmapHandle(NewHandle(1));
  manager.surveyList.SetSize(1);
  manager.transitionList.SetSize(1);
  manager.timeList.Add(1);
  manager.effectLists.SetSize(1);
  manager.effectLists[0].entries.resize(3);
  manager.positionFrame = AdoptBitmap(NewPicture(4, 4, 4));
  manager.position = 777;
  manager.currentTrack = 0;
  manager.currentMarker = 2;
  // Emptied first, so the release check depends on what the manager lets go and not on entries the
  // fake services still hold.
  services.created.clear();

  manager.ClearProject();
  EXPECT_EQ(manager.projectList.projectCount(), 0);
  EXPECT_TRUE(manager.undoSnapshots.empty());
  EXPECT_TRUE(manager.redoSnapshots.empty());
  EXPECT_TRUE(manager.calloutList.IsEmpty());
  EXPECT_TRUE(manager.captionList.IsEmpty());
  EXPECT_TRUE(manager.secondCaptionList.IsEmpty());
  EXPECT_TRUE(manager.cursorList.IsEmpty());
  EXPECT_TRUE(manager.surveyList.IsEmpty());
  EXPECT_TRUE(manager.transitionList.IsEmpty());
  EXPECT_TRUE(manager.timeList.IsEmpty());
  EXPECT_TRUE(manager.effectLists.IsEmpty());
  EXPECT_FALSE(manager.positionFrame);
  EXPECT_EQ(manager.position, 777);
  // The index outlives the clearing although no marker stands behind it, so code that uses it
  // afterwards has to check it against the list.
  EXPECT_EQ(manager.currentMarker, 2);
  EXPECT_EQ(manager.notifyWindows.GetSize(), 1);
  ExpectAllReleased();
}

TEST_F(NotificationTest, TrackChangeFollowsTheTracksEffectList) {
  manager.AddNotifyWindow(Window(1));
  ProjectRecord& p = manager.projectList.projects.emplace_back();
  p.tracks.resize(2);
  manager.effectLists.SetSize(2);
  manager.effectLists[0].SetId("LIST-0");
  manager.effectLists[1].SetId("LIST-1");
  p.tracks[1].SetEffectListId("LIST-1");
  manager.currentTrack = 1;
  manager.NotifyTrackChanged();
  // The track's effect list identifier is looked up among the lists, and LIST-1 stands at index 1.
  EXPECT_EQ(manager.currentEffectList, 1);
  manager.currentTrack = 0;
  manager.NotifyTrackChanged();
  // A track without an identifier resets the index to -1 instead of keeping the list of the track
  // before.
  EXPECT_EQ(manager.currentEffectList, -1);
  EXPECT_EQ(sent, (std::vector<Sent>{{Window(1), UM_TRACK_CHANGED, 0, 0}, {Window(1), UM_TRACK_CHANGED, 0, 0}}));
}

TEST_F(NotificationTest, TablesAreReadFromTabSeparatedFiles) {
  const std::string text =
      "  // a comment line\r\n"
      "\r\n"
      "x\t\ty\r\n"
      "\tx\r\n"
      "a\tb\tc\td\r\n"
      "only\r\n";
  WriteBytes(Path("table.dat"), std::vector<uint8_t>(text.begin(), text.end()));
  // Must be gone after the load, which replaces the columns and does not append to them.
  manager.tableAColumns[0].Add("stale");
  manager.LoadTableA(Path("table.dat"));
  const CStringArray& c0 = manager.tableAColumns[0];
  const CStringArray& c1 = manager.tableAColumns[1];
  const CStringArray& c2 = manager.tableAColumns[2];
  // Six lines give four rows, as the comment and the blank line are skipped. Every column gets an
  // entry for each row, so one index addresses the same row in all of them.
  ASSERT_EQ(c0.GetSize(), 4);
  ASSERT_EQ(c1.GetSize(), 4);
  ASSERT_EQ(c2.GetSize(), 4);
  EXPECT_EQ(c0[0], CString("x"));
  EXPECT_EQ(c1[0], CString(""));
  EXPECT_EQ(c2[0], CString("y"));
  EXPECT_EQ(c0[1], CString("x"));  // the leading tab is trimmed away
  EXPECT_EQ(c2[2], CString("c"));  // more fields than columns fill the columns that exist
  EXPECT_EQ(c0[3], CString("only"));
  EXPECT_EQ(c1[3], CString(""));  // fewer fields: the columns stay aligned
  manager.LoadTableB(Path("absent.dat"));
  // A file that is not there leaves the columns empty.
  EXPECT_EQ(manager.tableBColumns[0].GetSize(), 0);
}

}  // namespace
