// The zoom-and-pan page: adding entries through the property dialog into a new or existing effect
// list and the effect-list file, deleting and editing rows, adding from the gallery, the exchange
// between the gallery and the parameter child, the parameter broadcasts, the particle picture of
// effect 17, and damaged or missing effect files.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <new>

#include "ZoomPageFixture.h"

using usertest::ModalDriver;
using namespace zoomtest;

namespace {

using ZoomNPanDlgTest = ZoomPageTest;

int32_t Slot(const EffectEntry& e, int offset) {
  int32_t v = 0;
  std::memcpy(&v, e.params.data() + offset, 4);
  return v;
}

TEST_F(ZoomNPanDlgTest, AddOnATrackWithoutAListCreatesItLinksItAndWritesTheFile) {
  Open();
  ASSERT_EQ(manager.effectLists.GetSize(), 0);
  broadcasts.clear();
  AddThroughDialog(12000, nullptr, IDOK);
  ASSERT_EQ(manager.effectLists.GetSize(), 1);
  const EffectList& list = manager.effectLists[0];
  EXPECT_EQ(std::strlen(list.id), 36u);
  EXPECT_EQ(std::string(Track(1).effectListId), std::string(list.id));
  EXPECT_EQ(Track(1).effectListIndex, 0);
  EXPECT_EQ(manager.currentEffectList, 0);
  ASSERT_EQ(list.count(), 1);
  const EffectEntry& e = list.entries[0];
  EXPECT_EQ(e.start, 12000);
  EXPECT_EQ(e.duration, 3000);
  EXPECT_EQ(e.effectId, 0);
  EXPECT_EQ(e.displayName, "SpecialEffect");
  EXPECT_EQ(std::vector<int>(e.area, e.area + 4), (std::vector<int>{0, 0, 100, 100}));
  ASSERT_EQ(e.paramSize(), 8);
  EXPECT_EQ(Slot(e, 0), 100);
  EXPECT_EQ(Rows(), std::vector<std::string>{"SpecialEffect"});
  EXPECT_EQ(page.m_listEffects.GetItemText(0, 1).str(), "12.00");
  EXPECT_EQ(Count(UM_POSITION_CHANGED), 1);
  // The file holds the list as it stands.
  CArray<EffectList> loaded;
  manager.LoadEffectLists(page.m_strEffectListPath, &loaded);
  ASSERT_EQ(loaded.GetSize(), 1);
  EXPECT_EQ(std::string(loaded[0].id), std::string(list.id));
  ASSERT_EQ(loaded[0].count(), 1);
  EXPECT_EQ(loaded[0].entries[0].start, 12000);
  EXPECT_EQ(loaded[0].entries[0].params, e.params);
  SavePicture(page.m_hWnd, "zoom_page_gallery.png");
}

TEST_F(ZoomNPanDlgTest, RowsFollowTheTimeOrderedInsert) {
  Open();
  AddThroughDialog(5000, "first", IDOK);
  AddThroughDialog(5000, "second", IDOK);  // the same time goes after the first
  AddThroughDialog(1000, "early", IDOK);
  ASSERT_EQ(manager.effectLists.GetSize(), 1);
  EXPECT_EQ(Starts(), (std::vector<int64_t>{1000, 5000, 5000}));
  EXPECT_EQ(Rows(), (std::vector<std::string>{"early", "first", "second"}));
  EXPECT_EQ(List()->entries[2].displayName, "second");
}

TEST_F(ZoomNPanDlgTest, CancelAddsNoListNoFileButStillNotifies) {
  Open();
  broadcasts.clear();
  AddThroughDialog(3000, "gone", IDCANCEL);
  EXPECT_EQ(manager.effectLists.GetSize(), 0);
  EXPECT_EQ(Track(1).effectListIndex, -1);
  EXPECT_FALSE(std::filesystem::exists(page.m_strEffectListPath.str()));
  EXPECT_EQ(page.m_listEffects.GetItemCount(), 0);
  EXPECT_EQ(Count(UM_POSITION_CHANGED), 1);
}

TEST_F(ZoomNPanDlgTest, RemoveAllDeletesTheEntriesItsRowsShowAndNoOther) {
  Open();
  EXPECT_EQ(page.RemoveAllZoom(), 0);  // nothing to remove
  EXPECT_EQ(manager.effectLists.GetSize(), 0);
  FillEffects(4);
  // Gallery effects have no row; the page's own adds do, wherever they land in the list.
  for (int64_t t : {1000, 4000}) {
    manager.position = t;
    manager.AddEffect(3, "E_3");
  }
  AddThroughDialog(500, "zoom early", IDOK);
  AddThroughDialog(3000, "zoom late", IDOK);
  EXPECT_EQ(Starts(), (std::vector<int64_t>{500, 1000, 3000, 4000}));
  // A row whose entry went elsewhere (deleted on the timeline) only goes itself.
  page.m_listEffects.InsertItem(2, "orphan");
  EXPECT_EQ(page.RemoveAllZoom(), 0);
  EXPECT_EQ(Starts(), (std::vector<int64_t>{1000, 4000}));
  for (const EffectEntry& e : List()->entries) EXPECT_EQ(std::string(e.name), "E_3");
}

TEST_F(ZoomNPanDlgTest, DeleteAndPropertiesWithoutASelectedRowOnlyAsk) {
  Open();
  AddThroughDialog(2000, "kept", IDOK);
  Select(-1);
  page.SendMessage(WM_COMMAND, 33111, 0);
  page.SendMessage(WM_COMMAND, 33050, 0);
  EXPECT_EQ(app.messages, (std::vector<std::string>{"Please select an item.", "Please select an item."}));
  EXPECT_EQ(Starts(), std::vector<int64_t>{2000});
  EXPECT_EQ(Rows(), std::vector<std::string>{"kept"});
}

TEST_F(ZoomNPanDlgTest, DeleteChangesTheListInMemoryOnly) {
  Open();
  AddThroughDialog(2000, "a", IDOK);
  AddThroughDialog(4000, "b", IDOK);
  const auto before = std::filesystem::file_size(page.m_strEffectListPath.str());
  broadcasts.clear();
  Select(0);
  page.SendMessage(WM_COMMAND, 33111, 0);
  EXPECT_EQ(Starts(), std::vector<int64_t>{4000});
  EXPECT_EQ(Rows(), std::vector<std::string>{"b"});
  EXPECT_EQ(Count(UM_POSITION_CHANGED), 1);
  EXPECT_EQ(std::filesystem::file_size(page.m_strEffectListPath.str()), before);
}

TEST_F(ZoomNPanDlgTest, PropertiesEditTheEntryOfTheRowInPlace) {
  Open();
  AddThroughDialog(2000, "a", IDOK);
  Select(0);
  std::string shownName, shownDuration, shownWidth;
  {
    ModalDriver drive("#32770", "Effect Properties", [&](HWND h) {
      ASSERT_NE(h, nullptr);
      user::TestDriver().PumpUntilIdle();
      shownName = GetText(h, IDC_EFFECT_NAME);
      shownDuration = GetText(h, IDC_EFFECT_DURATION);
      shownWidth = GetText(h, IDC_EFFECT_WIDTH);
      SetText(h, IDC_EFFECT_NAME, "Close up");
      SetText(h, IDC_EFFECT_DURATION, "4.5");
      SetText(h, IDC_EFFECT_X, "10");
      ClickControl(h, IDOK);
    });
    page.SendMessage(WM_COMMAND, 33050, 0);
  }
  EXPECT_EQ(shownName, "a");
  EXPECT_EQ(shownDuration, "3.0");
  EXPECT_EQ(shownWidth, "100");
  const EffectEntry& e = List()->entries[0];
  EXPECT_EQ(e.displayName, "Close up");
  EXPECT_EQ(e.duration, 4500);
  EXPECT_EQ(e.area[0], 10);
  EXPECT_EQ(e.area[2], 110);
  EXPECT_EQ(Rows(), std::vector<std::string>{"Close up"});
  EXPECT_EQ(page.m_listEffects.GetItemText(0, 1).str(), "2.00");
  // Cancel changes nothing.
  {
    ModalDriver drive("#32770", "Effect Properties", [&](HWND h) {
      ASSERT_NE(h, nullptr);
      SetText(h, IDC_EFFECT_NAME, "other");
      ClickControl(h, IDCANCEL);
    });
    page.EditEffectProperties(0);
  }
  EXPECT_EQ(List()->entries[0].displayName, "Close up");
  EXPECT_EQ(Rows(), std::vector<std::string>{"Close up"});
  page.EditEffectProperties(7);  // no such entry: no dialog, no change
  EXPECT_EQ(List()->count(), 1);
}

TEST_F(ZoomNPanDlgTest, AClickOnARowMovesThePositionToItsEntry) {
  Open();
  AddThroughDialog(7000, "a", IDOK);
  manager.position = 0;
  Select(0);
  NMHDR nm{page.m_listEffects.m_hWnd, IDC_ZOOM_LIST, NM_CLICK};
  page.SendMessage(WM_NOTIFY, IDC_ZOOM_LIST, reinterpret_cast<LPARAM>(&nm));
  EXPECT_EQ(manager.position, 7000);
  // A row without an entry (the list emptied behind it) moves nothing.
  manager.effectLists[0].entries.clear();
  manager.position = 10;
  page.SendMessage(WM_NOTIFY, IDC_ZOOM_LIST, reinterpret_cast<LPARAM>(&nm));
  EXPECT_EQ(manager.position, 10);
}

TEST_F(ZoomNPanDlgTest, AGalleryAddUsesTheEnginesDefaultsAndAsksTheTimelineToRedraw) {
  FillEffects(20);
  Open();
  manager.position = 8000;
  broadcasts.clear();
  usertest::Recorder::Get().Clear();
  page.AddEffectFromGallery(105, "E_105");
  ASSERT_NE(List(), nullptr);
  ASSERT_EQ(List()->count(), 1);
  const EffectEntry& e = List()->entries[0];
  EXPECT_EQ(e.effectId, 105);
  EXPECT_EQ(std::string(e.name), "E_105");
  EXPECT_EQ(e.start, 8000);
  EXPECT_EQ(e.duration, 5000);
  ASSERT_EQ(e.paramSize(), 12);
  EXPECT_EQ(Slot(e, 0), 20);
  EXPECT_EQ(Slot(e, 8), 45);
  EXPECT_EQ(page.m_listEffects.GetItemCount(), 0);  // no row for a gallery effect
  EXPECT_EQ(usertest::Recorder::Get().Records(timeline, UM_TRACK_ITEMS_CHANGED).size(), 1u);
  EXPECT_EQ(Count(UM_POSITION_CHANGED), 1);
  EXPECT_TRUE(std::filesystem::exists(page.m_strEffectListPath.str()));
}

TEST_F(ZoomNPanDlgTest, ASpecialEffectSelectionSwapsTheGalleryForTheParameters) {
  FillEffects(8);
  Open();
  manager.position = 1000;
  manager.AddEffect(105, "E_105");
  manager.CurrentEffectEntry() = 0;
  ASSERT_TRUE(Visible(page.m_dlgGallery));
  // A caption selection is not the page's.
  EXPECT_EQ(page.SendMessage(UM_TIMELINE_ITEM_SELECTED, 5, 0), 0);
  EXPECT_TRUE(Visible(page.m_dlgGallery));
  EXPECT_FALSE(Visible(page.m_dlgParam));
  EXPECT_EQ(page.SendMessage(UM_TIMELINE_ITEM_SELECTED, 6, 0), 1);
  driver.PumpUntilIdle();
  EXPECT_FALSE(Visible(page.m_dlgGallery));
  EXPECT_TRUE(Visible(page.m_dlgParam));
  std::vector<std::string> labels;
  for (INT_PTR i = 0; i < page.m_dlgParam.m_arrSliderLabels.GetSize(); ++i)
    labels.push_back(page.m_dlgParam.m_arrSliderLabels[i].str());
  EXPECT_EQ(labels, (std::vector<std::string>{"Angle", "Curvature", "SquareSize", "Duration"}));
  EXPECT_EQ(static_cast<CBitSlider*>(page.m_dlgParam.m_arrSliders[0])->GetPos(), 45);
  CRect client, child;
  page.GetClientRect(&client);
  page.m_dlgParam.GetWindowRect(&child);
  EXPECT_EQ(child.Size(), client.Size());
  SavePicture(page.m_hWnd, "zoom_page_parameters.png");
  // Selecting again rebuilds the column rather than adding to it.
  page.SendMessage(UM_TIMELINE_ITEM_SELECTED, 6, 0);
  EXPECT_EQ(page.m_dlgParam.m_arrSliders.GetSize(), 4);
  // "Return" brings the gallery back while the current clip index lies inside the list.
  manager.currentClip = 0;
  ClickControl(page.m_dlgParam.m_hWnd, IDC_EFFECT_RETURN);
  driver.PumpUntilIdle();
  EXPECT_TRUE(Visible(page.m_dlgGallery));
  EXPECT_EQ(page.m_dlgParam.m_arrSliders.GetSize(), 0);
}

TEST_F(ZoomNPanDlgTest, ReturnWithTheClipIndexOutOfRangeLeavesThePageEmpty) {
  Open();
  manager.AddEffect(18, "E_18");
  manager.CurrentEffectEntry() = 0;
  page.SendMessage(UM_TIMELINE_ITEM_SELECTED, 6, 0);
  manager.currentClip = 5;
  ClickControl(page.m_dlgParam.m_hWnd, IDC_EFFECT_RETURN);
  driver.PumpUntilIdle();
  EXPECT_FALSE(Visible(page.m_dlgGallery));
  EXPECT_FALSE(Visible(page.m_dlgParam));
  // The next selection shows the parameters again.
  page.SendMessage(UM_TIMELINE_ITEM_SELECTED, 6, 0);
  EXPECT_TRUE(Visible(page.m_dlgParam));
}

TEST_F(ZoomNPanDlgTest, NoListNoEntryOrNoBlockLeavesTheParameterColumnEmpty) {
  Open();
  struct Case {
    const char* what;
    bool makeList;
    int current;
    bool clearBlock;
  };
  const Case cases[] = {{"no list", false, 0, false},
                        {"index past the list", true, 3, false},
                        {"negative index", true, -1, false},
                        {"entry without a block", true, 0, true}};
  for (const Case& c : cases) {
    manager.effectLists.RemoveAll();
    manager.currentEffectList = -1;
    Track(1).effectListId[0] = 0;
    if (c.makeList) manager.AddEffect(3, "E_3");
    if (c.clearBlock) List()->entries[0].params.clear();
    manager.CurrentEffectEntry() = c.current;
    EXPECT_EQ(page.SendMessage(UM_TIMELINE_ITEM_SELECTED, 6, 0), 1) << c.what;
    EXPECT_EQ(page.m_dlgParam.m_arrSliders.GetSize() + page.m_dlgParam.m_arrButtons.GetSize(), 0) << c.what;
  }
}

TEST_F(ZoomNPanDlgTest, MovingASliderBroadcastsTheAppliedChangeWithItsId) {
  Open();
  manager.AddEffect(0, "E_0");
  manager.CurrentEffectEntry() = 0;
  page.SendMessage(UM_TIMELINE_ITEM_SELECTED, 6, 0);
  ASSERT_EQ(page.m_dlgParam.m_arrSliders.GetSize(), 6);  // five byte values and the duration
  broadcasts.clear();
  auto* green = static_cast<CBitSlider*>(page.m_dlgParam.m_arrSliders[2]);
  green->SetPosNotify(60);
  const auto applied = Sent(UM_EFFECT_PARAM_APPLIED);
  ASSERT_EQ(applied.size(), 1u);
  EXPECT_EQ(applied[0].wParam, 0u);
  EXPECT_EQ(static_cast<UINT>(applied[0].lParam), page.m_dlgParam.m_arrSliderIds[2]);
  // Effect 0 keeps the value in its own byte.
  EXPECT_EQ(List()->entries[0].params[2], 60);
  EXPECT_EQ(List()->entries[0].params[1], 0);
}

class ParticleTest : public ZoomPageTest {
 protected:
  void SetUp() override {
    ZoomPageTest::SetUp();
    const char* titles[] = {"spark", "16", "star"};
    for (int i = 0; i < 3; ++i) {
      effects.folderImages.Add(Picture(static_cast<BYTE>(40 * i), 0, 0));
      effects.folderTableColumn1.Add(CString(titles[i]));
      effects.folderImageTitles.Add(CString(titles[i]));
    }
    Open();
  }
  // Selects an effect-17 entry and returns its block's index in the column's buttons.
  EffectEntry& SelectParticleEntry() {
    manager.AddEffect(17, "E_17");
    manager.CurrentEffectEntry() = 0;
    page.SendMessage(UM_TIMELINE_ITEM_SELECTED, 6, 0);
    return List()->entries[0];
  }
  void ChooseWithTheButton(int index) {
    EffectPickers().runParticlePicker = [index](CSelectParticleDlg* picker) {
      picker->m_nSelected = index;
      return TRUE;
    };
    ASSERT_EQ(page.m_dlgParam.m_arrButtons.GetSize(), 1);
    ClickControl(page.m_dlgParam.m_hWnd, static_cast<int>(page.m_dlgParam.m_arrButtonIds[0]));
    driver.PumpUntilIdle();
  }
};

TEST_F(ParticleTest, TheParticleButtonComesAfterTheSlidersAndShowsTheEnginesPictures) {
  SelectParticleEntry();
  ASSERT_EQ(page.m_dlgParam.m_arrButtonLabels.GetSize(), 1);
  EXPECT_EQ(page.m_dlgParam.m_arrButtonLabels[0].str(), "Particle Image");
  EXPECT_EQ(page.m_dlgParam.m_arrSliders.GetSize(), 4);
  EXPECT_EQ(page.m_dlgParticle.m_pImages, &effects.folderImages);
  EXPECT_EQ(page.m_dlgParticle.m_pNameLists, &effects.folderTable);
  EXPECT_EQ(page.m_dlgParticle.m_nSelected, 0);
  // The button's row lies below the three sliders.
  CRect button, slider;
  static_cast<CWnd*>(page.m_dlgParam.m_arrButtons[0])->GetWindowRect(&button);
  static_cast<CWnd*>(page.m_dlgParam.m_arrSliders[2])->GetWindowRect(&slider);
  EXPECT_GT(button.top, slider.top);
}

TEST_F(ParticleTest, AChoiceStoresThePictureAndANameCopyAndASecondChoiceFreesTheFirst) {
  EffectEntry& e = SelectParticleEntry();
  broadcasts.clear();
  ChooseWithTheButton(2);
  EXPECT_EQ(CEffectReferences::Resolve(static_cast<uint32_t>(Slot(e, 8)), EffectRefKind::Picture),
            effects.folderImages[2]);
  const uint32_t firstName = static_cast<uint32_t>(Slot(e, 12));
  auto* name = static_cast<CString*>(CEffectReferences::Resolve(firstName, EffectRefKind::Text));
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(name->str(), "star");
  EXPECT_NE(name, &effects.folderImageTitles[2]);  // a copy of its own
  EXPECT_EQ(Count(UM_TIMELINE_REDRAW), 1);
  ChooseWithTheButton(0);
  EXPECT_EQ(CEffectReferences::Resolve(firstName, EffectRefKind::Text), nullptr);
  name = static_cast<CString*>(CEffectReferences::Resolve(static_cast<uint32_t>(Slot(e, 12)), EffectRefKind::Text));
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(name->str(), "spark");
  EXPECT_EQ(CEffectReferences::Resolve(static_cast<uint32_t>(Slot(e, 8)), EffectRefKind::Picture),
            effects.folderImages[0]);
  // Once the page is gone its copies name nothing.
  const uint32_t last = static_cast<uint32_t>(Slot(e, 12));
  // (The fixture's page is replaced by a fresh one for the rest of the test.)
  page.DestroyWindow();
  page.~CZoomNPanDlg();
  new (&page) CZoomNPanDlg;
  EXPECT_EQ(CEffectReferences::Resolve(last, EffectRefKind::Text), nullptr);
}

TEST_F(ParticleTest, ABlockFromAnotherRunOrTooSmallGivesAnEmptyPickerOrNoButton) {
  // Tokens of another run name nothing: the picker has no pictures to show.
  manager.AddEffect(17, "E_17");
  EffectEntry& e = List()->entries[0];
  const int32_t stale = 0x7FFFFFF0;
  std::memcpy(e.params.data(), &stale, 4);
  std::memcpy(e.params.data() + 4, &stale, 4);
  manager.CurrentEffectEntry() = 0;
  page.SendMessage(UM_TIMELINE_ITEM_SELECTED, 6, 0);
  ASSERT_EQ(page.m_dlgParam.m_arrButtons.GetSize(), 1);
  EXPECT_EQ(page.m_dlgParticle.m_pImages, nullptr);
  EXPECT_EQ(page.m_dlgParticle.SelectedImage(), nullptr);
  // The real picker opens on nothing and is cancelled; the block keeps its values.
  const std::vector<uint8_t> before = e.params;
  {
    ModalDriver drive("#32770", nullptr, [](HWND h) {
      ASSERT_NE(h, nullptr);
      user::TestDriver().PumpUntilIdle();
      ClickControl(h, IDCANCEL);
    });
    ClickControl(page.m_dlgParam.m_hWnd, static_cast<int>(page.m_dlgParam.m_arrButtonIds[0]));
    driver.PumpUntilIdle();
  }
  EXPECT_EQ(e.params, before);
  // A block too short for the picker's slots gets no button.
  e.params.resize(12);
  page.SendMessage(UM_TIMELINE_ITEM_SELECTED, 6, 0);
  EXPECT_EQ(page.m_dlgParam.m_arrButtons.GetSize(), 0);
}

TEST_F(ZoomNPanDlgTest, DamagedOrUnwritableEffectFilesLeaveThePageWorking) {
  // A damaged effect-list file loads what it can; the page edits and deletes on it.
  {
    std::ofstream out(page.m_strEffectListPath.str(), std::ios::binary);
    out << std::string(48 + 30, '\x7f');
  }
  manager.LoadEffectLists(page.m_strEffectListPath, &manager.effectLists);
  manager.RefreshTrackEffectLinks();
  Open();
  for (int i = 0; i < 3; ++i) page.m_listEffects.InsertItem(i, "row");
  EXPECT_EQ(page.RemoveAllZoom(), 0);
  // An effect-list file in a folder that does not exist: the entry stays in memory.
  page.m_strEffectListPath = (std::filesystem::path(folder.path()) / "missing" / "p.spe").c_str();
  AddThroughDialog(1000, "kept", IDOK);
  EXPECT_EQ(Starts(), std::vector<int64_t>{1000});
  EXPECT_FALSE(std::filesystem::exists(page.m_strEffectListPath.str()));
  // Without "SPET.dat" the property dialog still stores a zoom entry.
  std::filesystem::remove(folder / "SPET.dat");
  AddThroughDialog(2000, "no types", IDOK);
  ASSERT_EQ(List()->count(), 2);
  EXPECT_EQ(List()->entries[1].effectId, 0);
  EXPECT_EQ(List()->entries[1].paramSize(), 8);
}

TEST_F(ZoomNPanDlgTest, TheMenuButtonOpensTheEffectMenuWhoseCommandsReachThePage) {
  Open();
  // "Smart" (the third item) runs the smart-zoom dialog, whose answer changes nothing.
  bool smartRan = false;
  {
    ModalDriver smart("#32770", "Smart Zooming", [&](HWND h) {
      ASSERT_NE(h, nullptr);
      smartRan = true;
      ClickControl(h, IDOK);
    });
    ModalDriver menu("#32768", nullptr, [](HWND h) {
      ASSERT_NE(h, nullptr);
      for (int i = 0; i < 3; ++i) usertest::Press(VK_DOWN);
      usertest::Press(VK_RETURN);
    });
    // The gallery covers the page, so the press goes to the page itself.
    page.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(12, 12));
    driver.PumpUntilIdle();
  }
  EXPECT_TRUE(smartRan);
  EXPECT_EQ(manager.effectLists.GetSize(), 0);
  // A press beside the button opens nothing.
  page.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(40, 40));
  EXPECT_TRUE(app.messages.empty());
}

TEST_F(ZoomNPanDlgTest, ApplyingToTheClipOrTheTimelineChangesNothing) {
  Open();
  manager.AddEffect(18, "E_18");
  broadcasts.clear();
  page.OnApplyToTheClip();
  page.OnApplyToTheTimeline();
  page.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_ZOOM_APPLY_CLIP, BN_CLICKED), 0);
  page.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_ZOOM_APPLY_TIMELINE, BN_CLICKED), 0);
  EXPECT_TRUE(broadcasts.empty());
  EXPECT_EQ(Starts(), std::vector<int64_t>{0});
  EXPECT_FALSE(std::filesystem::exists(page.m_strEffectListPath.str()));
}

TEST_F(ZoomNPanDlgTest, ShowingThePageClearsTheReloadFlagAndHidesTheParameters) {
  Open();
  manager.AddEffect(18, "E_18");
  manager.CurrentEffectEntry() = 0;
  page.SendMessage(UM_TIMELINE_ITEM_SELECTED, 6, 0);
  page.m_bReload = 1;
  page.ShowWindow(SW_HIDE);
  page.ShowWindow(SW_SHOW);
  EXPECT_EQ(page.m_bReload, 0);
  EXPECT_FALSE(Visible(page.m_dlgParam));
}

}  // namespace
