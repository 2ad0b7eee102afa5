// Media handed to the timeline, the track commands, the context menus and their clip commands,
// the range marks with the edit clipboard, and the track dialog.
#include "Montaro/Timeline/TrackManDlg.h"
#include "TimelineFixture.h"

using namespace timelinetest;

namespace {

class TimelineCommandsTest : public TimelineTest {
 protected:
  MediaTransferRecord transfer;

  void SetUp() override {
    TimelineTest::SetUp();
    MediaProbe film;  // a video with sound
    film.duration = 8000;
    film.videos.resize(1);
    film.videos[0].width = 800;
    film.videos[0].height = 600;
    film.videos[0].frameRate = 20;
    film.audios.resize(1);
    film.audios[0].sampleRate = 22050;
    film.audios[0].channels = 2;
    film.audios[0].bitsPerSample = 16;
    film.audios[0].durationSeconds = 8000;
    services.media["/m/film.avi"] = film;
    MediaProbe mute = film;  // a video without sound
    mute.audios.clear();
    services.media["/m/mute.avi"] = mute;
    MediaProbe song;
    song.duration = 3000;
    song.audios = film.audios;
    services.media["/m/song.wav"] = song;
    tl.m_pTransfer = &transfer;
  }
  void TearDown() override {
    delete[] transfer.path;
    TimelineTest::TearDown();
  }
  void Hand(const char* path, int wParam) {
    delete[] transfer.path;
    const size_t n = strlen(path);
    transfer.path = new char[n + 1];
    memcpy(transfer.path, path, n + 1);
    transfer.length = static_cast<int32_t>(n);
    transfer.kind = 1;
    tl.SendMessage(UM_ADD_MEDIA_TO_TIMELINE, static_cast<WPARAM>(wParam), 0);
  }
  void SelectRow(int row) {
    tl.m_curRow = row;
    pm.currentTrack = row - 2;
  }
};

TEST_F(TimelineCommandsTest, AVideoWithSoundGetsAnAudioTrackForItsSound) {
  MakeProject({kTrackVideo});
  Open();
  SelectRow(2);
  Hand("/m/film.avi", 2);
  ASSERT_EQ(pm.GetCurrentProject()->tracks.size(), 2u);
  EXPECT_EQ(Track(0).kind, kTrackVideo);
  ASSERT_EQ(Track(0).clipCount(), 1);
  EXPECT_EQ(Track(0).clips[0].mediaKind, kMediaVideo);
  EXPECT_EQ(Track(1).kind, kTrackAudio);  // below the last video track
  EXPECT_STREQ(Track(1).trackName, "Track2");
  ASSERT_EQ(Track(1).clipCount(), 1);
  EXPECT_EQ(Track(1).clips[0].mediaKind, kMediaAudio);
  ASSERT_EQ(tl.m_rows.GetSize(), 4);
  EXPECT_EQ(tl.m_rows[3].kind, kTrackAudio);
  EXPECT_EQ(tl.m_rows[3].rect.top, 130);
  EXPECT_EQ(tl.m_rowsHeight, 80);
  // The row that was current stays current; the transfer record's path was taken.
  EXPECT_EQ(tl.m_curRow, 2);
  EXPECT_EQ(pm.currentTrack, 0);
  EXPECT_EQ(transfer.path, nullptr);
  EXPECT_EQ(transfer.length, 0);
  // The first clip of the first track gives the project its video format.
  EXPECT_EQ(pm.GetCurrentProject()->videoInfo.width, 800);
  EXPECT_FLOAT_EQ(pm.GetCurrentProject()->videoInfo.frameRate, 20.0f);
  EXPECT_EQ(CountSent(UM_TIMELINE_CLIPS_CHANGED), 1);
  EXPECT_GE(CountSent(UM_POSITION_CHANGED), 1);
  EXPECT_TRUE(tl.messages.empty());
}

// A video with sound lands on the video row and on an audio row from one look into the file.
TEST_F(TimelineCommandsTest, AFileIsLookedIntoOnceWhenItIsAdded) {
  MakeProject({kTrackVideo, kTrackAudio});
  Open();
  SelectRow(2);
  Hand("/m/film.avi", 2);
  EXPECT_EQ(Track(0).clipCount(), 1);
  EXPECT_EQ(Track(1).clipCount(), 1);
  EXPECT_EQ(services.looks["/m/film.avi"], 1);
}

// A file that holds nothing that can be placed is refused with the reason, as the clip bin refuses
// it, and the transfer record lets its path go.
TEST_F(TimelineCommandsTest, AFileThatCannotBeReadIsRefusedWithTheReason) {
  MakeProject({kTrackVideo, kTrackAudio});
  Open();
  SelectRow(2);
  Hand("/m/damaged.mp4", 2);
  EXPECT_EQ(tl.texts, std::vector<std::string>{"The file cannot be read and is not added: /m/damaged.mp4"});
  EXPECT_TRUE(tl.messages.empty());
  EXPECT_EQ(Track(0).clipCount(), 0);
  EXPECT_EQ(Track(1).clipCount(), 0);
  EXPECT_EQ(transfer.path, nullptr);
}

struct RefusalCase {
  const char* path;
  int wParam;
  int8_t rowKind;
};

TEST_F(TimelineCommandsTest, MediaOfTheWrongKindForTheRowIsRefused) {
  const RefusalCase cases[] = {{"/m/song.wav", 3, kTrackVideo}, {"/m/mute.avi", 2, kTrackAudio}};
  for (const RefusalCase& c : cases) {
    MakeProject({c.rowKind});
    if (!tl.m_hWnd) Open();
    tl.RemoveTrackRows();
    tl.RebuildRows();
    SelectRow(2);
    tl.messages.clear();
    Hand(c.path, c.wParam);
    ASSERT_EQ(tl.messages.size(), 1u) << c.path;
    EXPECT_EQ(tl.messages[0], static_cast<UINT>(IDS_WRONG_MEDIA_TYPE));
    EXPECT_EQ(Track(0).clipCount(), 0);
    EXPECT_NE(transfer.path, nullptr);  // the record keeps its path
  }
}

TEST_F(TimelineCommandsTest, AnAudioFileGoesOnTheAudioRow) {
  MakeProject({kTrackVideo, kTrackAudio});
  Open();
  SelectRow(3);
  Hand("/m/song.wav", 3);
  EXPECT_TRUE(tl.messages.empty());
  ASSERT_EQ(Track(1).clipCount(), 1);
  EXPECT_EQ(pm.GetCurrentProject()->audioInfo.sampleRate, 22050);
  EXPECT_EQ(CountSent(UM_TIMELINE_CLIPS_CHANGED), 0);  // not the first track
}

TEST_F(TimelineCommandsTest, AddDeleteAndMoveTracks) {
  MakeProject({kTrackVideo, kTrackAudio});
  Open();
  tl.dialogAnswer = false;
  tl.OnCommand(ID_ADD_TRACK, 0);
  EXPECT_EQ(pm.GetCurrentProject()->tracks.size(), 2u);  // cancelled
  tl.dialogAnswer = true;
  tl.dialogType = 2;
  tl.dialogName = "Captions";
  tl.dialogIndex = 2;
  tl.OnCommand(ID_ADD_TRACK, 0);
  ASSERT_EQ(pm.GetCurrentProject()->tracks.size(), 3u);
  EXPECT_EQ(Track(2).kind, kTrackText);
  EXPECT_STREQ(Track(2).trackName, "Captions");
  ASSERT_EQ(tl.m_rows.GetSize(), 5);
  EXPECT_EQ(tl.m_rows[4].rect.top, 170);

  // Up on the first track and down on the last do nothing.
  SelectRow(2);
  tl.OnCommand(ID_TRACK_UP, 0);
  EXPECT_EQ(Track(0).kind, kTrackVideo);
  SelectRow(4);
  tl.OnCommand(ID_TRACK_DOWN, 0);
  EXPECT_EQ(Track(2).kind, kTrackText);
  // Up on the text track: the track and its row change places; the rows keep their places.
  tl.OnCommand(ID_TRACK_UP, 0);
  EXPECT_EQ(Track(1).kind, kTrackText);
  EXPECT_EQ(Track(2).kind, kTrackAudio);
  EXPECT_EQ(tl.m_rows[3].kind, kTrackText);
  EXPECT_EQ(tl.m_rows[3].rect.top, 130);
  EXPECT_EQ(tl.m_curRow, 3);  // the moved track stays current
  EXPECT_EQ(pm.currentTrack, 1);

  // Deleting the middle track moves the rows below it up.
  tl.OnCommand(ID_DEL_TRACK, 0);
  ASSERT_EQ(pm.GetCurrentProject()->tracks.size(), 2u);
  EXPECT_EQ(Track(1).kind, kTrackAudio);
  ASSERT_EQ(tl.m_rows.GetSize(), 4);
  EXPECT_EQ(tl.m_rows[3].rect.top, 130);
  EXPECT_EQ(tl.m_rowsHeight, 80);
  EXPECT_EQ(tl.m_curRow, -1);
  EXPECT_EQ(pm.currentTrack, -1);
}

TEST_F(TimelineCommandsTest, RightClicksShowTheTrackMenuOrTheEditMenu) {
  MakeProject({kTrackVideo});
  Open();
  driver.Click(tl.m_hWnd, {60, RowMid(0)}, WM_RBUTTONDOWN);
  driver.Click(tl.m_hWnd, {60, 70}, WM_RBUTTONDOWN);  // the ruler row's header cell
  driver.Click(tl.m_hWnd, {XOf(30000), RowMid(0)}, WM_RBUTTONDOWN);
  driver.PumpUntilIdle();
  ASSERT_EQ(tl.menus.size(), 3u);
  EXPECT_EQ(tl.menus[0], static_cast<UINT>(IDR_MENU_TRACK_MAN));
  EXPECT_EQ(tl.menus[1], static_cast<UINT>(IDR_MENU_TRACK_MAN));
  EXPECT_EQ(tl.menus[2], static_cast<UINT>(IDR_MENU_COMMON_EDIT));
  // The toolbar's button 0 (the ruler's header cell) opens the track menu too.
  tl.OnToolbarClick(30, 70);
  EXPECT_EQ(tl.menus.back(), static_cast<UINT>(IDR_MENU_TRACK_MAN));
}

TEST_F(TimelineCommandsTest, SplitRemoveAndDeleteKey) {
  MakeProject({kTrackVideo, kTrackVideo});
  Track(0).clips.push_back(MakeClip(0, 10000, kMediaVideo, "/m/a.avi"));
  Track(0).clips.push_back(MakeClip(10000, 10000, kMediaVideo, "/m/b.avi"));
  Track(0).clips.push_back(MakeClip(20000, 10000, kMediaVideo, "/m/c.avi"));
  Track(1).clips.push_back(MakeClip(0, 30000, kMediaVideo, "/m/d.avi"));
  Open();
  SelectRow(2);
  pm.currentClip = tl.m_curClip = -1;
  tl.OnCommand(ID_SPLIT_CLIP, 0);
  ASSERT_EQ(tl.messages.size(), 1u);
  EXPECT_EQ(tl.messages[0], static_cast<UINT>(IDS_SELECT_AN_ITEM));

  pm.currentClip = tl.m_curClip = 1;
  pm.position = 14000;
  tl.OnCommand(ID_SPLIT_CLIP, 0);
  ASSERT_EQ(Track(0).clipCount(), 4);
  EXPECT_EQ(Track(0).clips[1].timelineLength, 4000);
  EXPECT_EQ(Track(0).clips[2].start, 14000);
  EXPECT_EQ(pm.currentClip, 2);  // the second part
  EXPECT_EQ(tl.m_marks.startTime, 14000);

  // Removing clip 2 makes clip 1 current and closes the gap.
  sent.clear();
  tl.OnCommand(ID_REMOVE_FROM_TIMELINE, 0);
  ASSERT_EQ(Track(0).clipCount(), 3);
  EXPECT_EQ(Track(0).clips[2].start, 14000);
  EXPECT_EQ(pm.currentClip, 1);
  EXPECT_EQ(CountSent(UM_TIMELINE_CLIPS_CHANGED), 1);
  EXPECT_EQ(CountSent(UM_FRAME_EDITOR_REDRAW), 1);
  // The Delete key removes without the clips-changed broadcast; removing clip 0 leaves none.
  pm.currentClip = tl.m_curClip = 0;
  sent.clear();
  MSG key{tl.m_hWnd, WM_KEYUP, VK_DELETE, 0, 0, {0, 0}};
  tl.PreTranslateMessage(&key);
  EXPECT_EQ(Track(0).clipCount(), 2);
  EXPECT_EQ(pm.currentClip, -1);
  EXPECT_EQ(CountSent(UM_TIMELINE_CLIPS_CHANGED), 0);

  // Split all tracks at a marker's time: both video tracks are cut.
  tl.SendMessage(UM_SPLIT_AT_TIME, 10000, static_cast<LPARAM>(-1));
  EXPECT_EQ(Track(0).clipCount(), 3);
  EXPECT_EQ(Track(1).clipCount(), 2);
}

TEST_F(TimelineCommandsTest, DeleteRemovesTheSelectedEffectFirst) {
  MakeProject({kTrackVideo});
  Track(0).clips.push_back(MakeClip(0, 10000, kMediaVideo, "/m/a.avi"));
  EffectList list;
  EffectEntry e;
  e.start = 1000;
  e.duration = 2000;
  list.entries.push_back(e);
  pm.effectLists.Add(list);
  Track(0).effectListIndex = 0;
  Open();
  SelectRow(2);
  pm.currentClip = tl.m_curClip = 0;
  pm.CurrentEffectEntry() = 0;
  tl.RemoveSelectedItem();
  EXPECT_EQ(pm.effectLists[0].count(), 0);
  EXPECT_EQ(pm.CurrentEffectEntry(), -1);
  EXPECT_EQ(Track(0).clipCount(), 1);
}

TEST_F(TimelineCommandsTest, RemovingTheSelectedMarkerSavesTheMarkerFile) {
  MakeProject({kTrackMarker});
  MarkerRecord m;
  m.start = 5000;
  m.name = "Marker1";
  pm.markerList.Add(m);
  m.start = 9000;
  m.name = "Marker2";
  pm.markerList.Add(m);
  pm.markerListPath = CString((folder.path() + "/p.mrk").c_str());
  Open();
  SelectRow(2);
  pm.currentMarker = 0;
  pm.currentClip = 0;  // the removal runs on a selected item
  tl.RemoveSelectedItem();
  ASSERT_EQ(pm.markerList.GetSize(), 1);
  EXPECT_EQ(pm.markerList[0].name, "Marker2");
  EXPECT_EQ(pm.currentMarker, -1);
  EXPECT_TRUE(std::filesystem::exists(folder.path() + "/p.mrk"));
}

TEST_F(TimelineCommandsTest, MarksNeedAClipAndOneClip) {
  MakeProject({kTrackVideo});
  Track(0).clips.push_back(MakeClip(0, 10000, kMediaVideo, "/m/a.avi"));
  Track(0).clips.push_back(MakeClip(10000, 10000, kMediaVideo, "/m/b.avi"));
  Open();
  SelectRow(2);
  pm.currentClip = tl.m_curClip = -1;
  tl.SetStartMark();
  ASSERT_EQ(tl.messages.size(), 1u);
  EXPECT_EQ(tl.messages[0], static_cast<UINT>(IDS_SELECT_VIDEO_AUDIO));

  pm.currentClip = tl.m_curClip = 0;
  tl.m_marks.startTime = -1;
  tl.SetEndMark();
  EXPECT_EQ(tl.messages.back(), static_cast<UINT>(IDS_SET_START_MARK));
  pm.position = 2000;
  tl.SetStartMark();
  pm.currentClip = tl.m_curClip = 1;
  pm.position = 15000;
  tl.SetEndMark();
  EXPECT_EQ(tl.messages.back(), static_cast<UINT>(IDS_MARKS_SAME_MEDIA));
  EXPECT_EQ(tl.m_marks.endTime, -1);
}

TEST_F(TimelineCommandsTest, CutAtTheMarksLeavesTheMarkedPartCurrentAndPasteInsertsARange) {
  MakeProject({kTrackVideo, kTrackVideo});
  Track(0).clips.push_back(MakeClip(0, 10000, kMediaVideo, "/m/a.avi"));
  Track(1).clips.push_back(MakeClip(0, 5000, kMediaVideo, "/m/b.avi"));
  Track(1).clips.push_back(MakeClip(5000, 5000, kMediaVideo, "/m/c.avi"));
  Open();
  SelectRow(2);
  pm.currentClip = tl.m_curClip = 0;
  pm.position = 2000;
  tl.SetStartMark();
  pm.position = 6000;
  tl.SetEndMark();
  EXPECT_TRUE(tl.SplitAtMarks());
  ASSERT_EQ(Track(0).clipCount(), 3);
  EXPECT_EQ(pm.currentClip, 1);
  EXPECT_EQ(Track(0).clips[1].start, 2000);
  EXPECT_EQ(Track(0).clips[1].timelineLength, 4000);

  // Copy the range of the marked clip (button 3), then paste it into the other track (button 4).
  tl.MarkCurrentClip();
  tl.OnToolbarClick(tl.m_toolButtons[3].CenterPoint().x, tl.m_toolButtons[3].CenterPoint().y);
  EXPECT_EQ(tl.m_pasteRange, 1);
  EXPECT_EQ(tl.m_clipRow, 2);
  EXPECT_EQ(tl.m_clipClip, 1);
  SelectRow(3);
  tl.OnToolbarClick(tl.m_toolButtons[4].CenterPoint().x, tl.m_toolButtons[4].CenterPoint().y);
  ASSERT_EQ(Track(1).clipCount(), 3);
  EXPECT_EQ(Track(1).clips[0].timelineLength, 4000);
  EXPECT_EQ(Track(1).clips[1].start, 4000);
  EXPECT_EQ(tl.m_pasteRange, 0);
  EXPECT_EQ(pm.undoSnapshots.size(), 1u);  // paste stores a snapshot, copy none

  // Undo rebuilds the rows from the restored project.
  tl.OnToolbarClick(tl.m_toolButtons[8].CenterPoint().x, tl.m_toolButtons[8].CenterPoint().y);
  EXPECT_EQ(tl.m_rows.GetSize(), 4);
}

TEST_F(TimelineCommandsTest, DeleteButtonOnATrackWithoutClipsDeletesTheTrack) {
  MakeProject({kTrackVideo, kTrackAudio});
  Open();
  SelectRow(3);
  tl.OnToolbarClick(tl.m_toolButtons[2].CenterPoint().x, tl.m_toolButtons[2].CenterPoint().y);
  EXPECT_EQ(pm.GetCurrentProject()->tracks.size(), 1u);
  EXPECT_EQ(tl.m_rows.GetSize(), 3);
}

// The track dialog's proposal: after the last track of the chosen kind, else at the end.
struct ProposalCase {
  std::vector<int8_t> kinds;
  int type;
  int index;
  const char* name;
};

TEST_F(TimelineCommandsTest, TrackDialogProposesPlaceAndName) {
  const ProposalCase cases[] = {
      {{kTrackVideo, kTrackAudio}, 2, 2, "Track3"},
      {{kTrackVideo, kTrackVideo, kTrackVideo, kTrackAudio}, 0, 3, "Track4"},
      {{kTrackVideo, kTrackAudio, kTrackVideo}, 1, 2, "Track3"},
      {{}, 0, 0, "Track1"},
  };
  for (const ProposalCase& c : cases) {
    std::vector<TrackRecord> tracks(c.kinds.size());
    for (size_t i = 0; i < c.kinds.size(); ++i) tracks[i].kind = c.kinds[i];
    CTrackManDlg dialog;
    dialog.m_pTracks = tracks.data();
    dialog.m_nTracks = static_cast<int>(tracks.size());
    dialog.m_nTrackType = c.type;
    dialog.OnTypeSelEndOk();
    EXPECT_EQ(dialog.m_nInsertIndex, c.index);
    EXPECT_EQ(dialog.m_strTrackName, c.name);
  }
}

TEST_F(TimelineCommandsTest, TrackDialogReplacesATypedNameWhenTheTypeChanges) {
  std::vector<TrackRecord> tracks(2);
  tracks[0].kind = kTrackVideo;
  tracks[1].kind = kTrackAudio;
  CTrackManDlg dialog;
  dialog.m_pTracks = tracks.data();
  dialog.m_nTracks = 2;
  ASSERT_TRUE(dialog.Create(IDD_TRACKMAN));
  dialog.SendMessage(WM_INITDIALOG, 0, 0);
  CString text;
  dialog.GetDlgItemText(IDC_TRACK_NAME, text);
  EXPECT_EQ(text, "Track2");
  dialog.SetDlgItemText(IDC_TRACK_NAME, "Mine");
  dialog.SendDlgItemMessage(IDC_TRACK_TYPE, CB_SETCURSEL, 1, 0);
  dialog.OnTypeSelEndOk();
  dialog.GetDlgItemText(IDC_TRACK_NAME, text);
  EXPECT_EQ(text, "Track3");
  EXPECT_EQ(dialog.m_nInsertIndex, 2);
  // The buttons sit centred 20 pixels apart, 10 pixels above the bottom.
  CRect client, ok, cancel;
  dialog.GetClientRect(&client);
  dialog.GetDlgItem(IDOK)->GetWindowRect(&ok);
  dialog.GetDlgItem(IDCANCEL)->GetWindowRect(&cancel);
  dialog.ScreenToClient(&ok);
  dialog.ScreenToClient(&cancel);
  EXPECT_EQ(cancel.left - ok.right, 20);
  EXPECT_EQ(ok.bottom, client.bottom - 10);
  EXPECT_NEAR(ok.left, client.right - cancel.right, 1);
  dialog.DestroyWindow();
}

}  // namespace
