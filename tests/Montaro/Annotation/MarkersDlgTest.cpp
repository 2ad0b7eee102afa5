// The markers page: adding through the project manager, deleting, renaming and annotating through
// the property dialog, splitting at marker times, going to a marker and the row times.
#include <gtest/gtest.h>

#include "AnnotationTestSupport.h"
#include "Montaro/Annotation/MarkerProperty.h"
#include "Montaro/Annotation/MarkersDlg.h"

using usertest::ModalDriver;

namespace {

// Command numbers belong to the page: 33109 adds a marker here and a caption on the captions page.
// Both the manager and the page are given the same list file.
class MarkersDlgTest : public PanelTest<CMarkersDlg> {
 protected:
  void SetUp() override {
    PanelTest::SetUp();
    manager.markerListPath = (folder / "project.mrk").c_str();
    panel.m_pProjManager = &manager;
    panel.m_strMarkerListPath = manager.markerListPath;
    ShowPage(panel, IDD_MARKERS);
  }
  void AddAt(int64_t position) {
    // Set before the command, because the new marker takes its time from the position.
    manager.position = position;
    Command(33109);
  }
};

TEST_F(MarkersDlgTest, AddingNamesMarkersByCountAndDeletingLowersTheCurrentMarker) {
  AddAt(12345);
  AddAt(20000);
  EXPECT_EQ(Column(0), (std::vector<std::string>{"Marker1", "Marker2"}));
  // A row written on adding shows three decimals; the rebuild further down shows the same 12345 ms
  // rounded to 12.35.
  EXPECT_EQ(Column(1)[0], "12.345");
  EXPECT_EQ(manager.currentMarker, 1);
  EXPECT_EQ(FirstSelectedRow(panel.m_list), 1);
  SavePicture(panel.m_hWnd, "markers_panel.png");
  Select({0});
  // With the first marker both selected and current, deleting it takes the current marker from 0
  // to -1, meaning none.
  manager.currentMarker = 0;
  Command(33111);
  EXPECT_EQ(manager.currentMarker, -1);
  EXPECT_EQ(Column(0), std::vector<std::string>{"Marker2"});
  AddAt(30000);
  // One marker was left, so the new one is also called Marker2. Names are not unique and cannot
  // serve as keys.
  EXPECT_EQ(manager.markerList[1].name, CString("Marker2"));  // the count + 1
  // After a project is opened the next showing rebuilds the rows, with two decimals.
  manager.markerList[0].start = 12345;
  panel.m_bReload = 1;
  panel.ShowWindow(SW_HIDE);
  panel.ShowWindow(SW_SHOW);
  EXPECT_EQ(Column(1)[0], "12.35");
  CArray<MarkerRecord> stored;
  manager.LoadMarkerRecords(manager.markerListPath, &stored);
  EXPECT_EQ(stored.GetSize(), 2);
  Command(33112);
  EXPECT_EQ(panel.m_list.GetItemCount(), 0);
  // Deleting all removes the list file itself, unlike the cursor effects panel, which keeps an
  // empty one.
  EXPECT_FALSE(std::filesystem::exists(manager.markerListPath.str()));
}

TEST_F(MarkersDlgTest, SplitsAskTheTimelineOncePerMarker) {
  AddAt(1000);
  AddAt(2000);
  AddAt(3000);
  manager.AddNotifyWindow(host.m_hWnd);
  manager.currentTrack = 2;
  // Drops the broadcasts caused by adding, so that only those of the split command are counted.
  broadcasts.clear();
  Command(33171);  // all tracks by all markers
  auto splits = Sent(UM_SPLIT_AT_TIME);
  ASSERT_EQ(splits.size(), 6u);  // the page and the host each get three
  std::vector<std::pair<WPARAM, LPARAM>> toHost;
  // Each split reaches both windows before the next is sent, so every second entry, 0, 2 and 4,
  // gives one per marker. An lParam of -1 asks for all tracks.
  for (size_t i = 0; i < splits.size(); i += 2) toHost.push_back({splits[i].wParam, splits[i].lParam});
  EXPECT_EQ(toHost, (std::vector<std::pair<WPARAM, LPARAM>>{{1000, -1}, {2000, -1}, {3000, -1}}));
  broadcasts.clear();
  Select({1});
  Command(33145);  // current track by the selected marker
  splits = Sent(UM_SPLIT_AT_TIME);
  ASSERT_FALSE(splits.empty());
  EXPECT_EQ(splits[0].wParam, 2000u);
  // For the current track, lParam carries manager.currentTrack instead of -1.
  EXPECT_EQ(splits[0].lParam, 2);
  Select({});
  app.messages.clear();
  for (UINT id : {33111u, 33145u, 33170u, 33050u}) Command(id);
  panel.GoToCurrentMarker();
  // Four commands and the direct call each ask once, which makes five messages.
  EXPECT_EQ(app.messages, std::vector<std::string>(5, "Please select an item."));
  Select({2});
  panel.GoToCurrentMarker();
  EXPECT_EQ(manager.position, 3000);
}

TEST_F(MarkersDlgTest, ThePropertyDialogRenamesAndAnnotatesTheMarker) {
  AddAt(5000);
  Select({0});
  std::string shownName;
  ModalDriver drive("#32770", nullptr, [&](HWND h) {
    ASSERT_NE(h, nullptr);
    user::TestDriver().PumpUntilIdle();
    SavePicture(h, "marker_property.png");
    // Read before the name is overwritten, to show that the dialog opens with the marker's values.
    shownName = GetText(h, IDC_MARKER_NAME);
    SetText(h, IDC_MARKER_NAME, "");
    SetText(h, IDC_MARKER_MEMO, "Cut here");
    ClickControl(h, IDOK);
  });
  Command(33050);
  EXPECT_EQ(shownName, "Marker1");
  // An empty name is accepted as it is, with no default put in its place.
  EXPECT_TRUE(manager.markerList[0].name.IsEmpty());
  EXPECT_EQ(manager.markerList[0].memo, CString("Cut here"));
  EXPECT_EQ(Column(2)[0], "Cut here");
  CArray<MarkerRecord> stored;
  // Loading the file again shows that OK also saved the list, not just the record in memory.
  manager.LoadMarkerRecords(manager.markerListPath, &stored);
  ASSERT_EQ(stored.GetSize(), 1);
  EXPECT_EQ(stored[0].memo, CString("Cut here"));
}

}  // namespace
