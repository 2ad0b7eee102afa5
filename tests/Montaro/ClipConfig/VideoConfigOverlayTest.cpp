// The "Motion", "Blur" and "PIP" pages of the clip video settings: which clips get them, the
// fields of the overlay block each control is bound to, what Ok commits and saves into the project
// file, and what Cancel puts back.
#include <gtest/gtest.h>

#include <unistd.h>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "ClipConfigTestApp.h"
#include "Montaro/ClipConfig/VideoConfigDlg.h"
#include "Montaro/Compose/MaskManager.h"
#include "Montaro/Compose/MotionManager.h"
#include "tests/support/ModalDriver.h"
#include "tests/support/UserTestSupport.h"

using usertest::ClickAt;
using usertest::ModalDriver;

namespace {

// The order in which the dialog asks for its parameter children.
enum Child { kFrame, kMaskArea, kKey, kShade, kBorder, kRotate, kChildCount };

class VideoConfigOverlayTest : public usertest::UserTest {
 protected:
  std::vector<EffectParamChildItems> made;  // every child the dialog asked for, in order
  CQorProjManager manager;
  CMotionManager motions;
  CMaskManager masks;
  std::string folder;

  void SetUp() override {
    usertest::UserTest::SetUp();
    EffectParamChildMakerSlot() = [this](CWnd* parent, const EffectParamChildItems& items) {
      made.push_back(items);
      auto child = std::make_unique<CWnd>();
      child->Create("Static", "", WS_CHILD, CRect(0, 0, 10, 10), parent, 4003);
      return child;
    };
    for (const char* name : {"Left in", "Zoom", "Spin"}) {
      motions.names.Add(CString(name));
      motions.fileNames.Add(CString(name) + "_m");
      motions.presets.Add(MotionPreset{});
    }
    for (const char* name : {"None", "Circle", "Heart"}) {
      masks.names.Add(CString(name));
      masks.secondColumn.Add(CString(name) + " mask");
    }
    folder = (std::filesystem::temp_directory_path() / ("montaro_videoconfig_" + std::to_string(::getpid()))).string();
    std::filesystem::create_directories(folder);
    MakeProject();
  }
  void TearDown() override {
    EffectParamChildMakerSlot() = nullptr;
    std::filesystem::remove_all(folder);
    usertest::UserTest::TearDown();
  }

  // A project of two video tracks with one clip each; the second clip is a picture-in-picture clip.
  void MakeProject() {
    manager.projectList.projects.clear();
    manager.projectList.projects.resize(1);
    ProjectRecord& p = manager.projectList.projects[0];
    for (int i = 0; i < 2; ++i) {
      TrackRecord t;
      t.kind = kTrackVideo;
      const std::string id = std::string(31, '0') + static_cast<char>('a' + i);
      std::memcpy(t.trackId, id.data(), sizeof(t.trackId));
      t.effectListIndex = -1;
      ClipRecord c;
      c.timelineLength = c.sourceLength = 5000;
      c.SetSourcePath(i == 0 ? "/m/main.avi" : "/m/pip.avi");
      c.videoConfig.emplace().placement = i == 0 ? StoredRectF{} : StoredRectF{20, 20, 60, 60};
      if (i == 1) c.overlay.emplace();
      t.clips.push_back(std::move(c));
      p.tracks.push_back(std::move(t));
    }
    manager.currentProject = 0;
    manager.currentTrack = 1;
    manager.currentClip = 0;
    manager.projectPath = CString((folder + "/p.umproj").c_str());
  }
  ClipRecord& Clip(CQorProjManager& pm, int track) {
    return pm.projectList.projects[0].tracks[static_cast<size_t>(track)].clips[0];
  }

  // Opens the dialog on the picture-in-picture clip and runs `actions` in it, then ends it with
  // the button given.
  INT_PTR Run(CVideoConfigDlg& dlg, int button, std::function<void(HWND)> actions = nullptr) {
    dlg.m_pProjManager = &manager;
    dlg.m_pOverlay = Clip(manager, 1).overlay.get();
    dlg.m_pVideoConfig = Clip(manager, 1).videoConfig.get();
    dlg.m_bOverlayPages = TRUE;
    dlg.m_pMotions = &motions;
    dlg.m_pMasks = &masks;
    ModalDriver drive("#32770", nullptr, [&](HWND h) {
      ASSERT_NE(h, nullptr);
      if (actions) actions(h);
      ClickAt(h, ChildRect(h, button).CenterPoint());
    });
    return dlg.DoModal();
  }
};

}  // namespace

TEST_F(VideoConfigOverlayTest, OnlyAPictureInPictureClipWithAManagerGetsTheOverlayPages) {
  struct Case {
    BOOL overlayPages;
    bool overlay, projManager;
    int pages;
  } cases[] = {{TRUE, true, true, 4}, {FALSE, true, true, 1}, {TRUE, false, true, 1}, {TRUE, true, false, 1}};
  for (const Case& c : cases) {
    CVideoConfigDlg dlg;
    dlg.m_pProjManager = c.projManager ? &manager : nullptr;
    dlg.m_pOverlay = c.overlay ? Clip(manager, 1).overlay.get() : nullptr;
    dlg.m_pVideoConfig = Clip(manager, 1).videoConfig.get();
    dlg.m_bOverlayPages = c.overlayPages;
    ModalDriver drive("#32770", nullptr, [&](HWND h) {
      ASSERT_NE(h, nullptr);
      ClickAt(h, ChildRect(h, IDCANCEL).CenterPoint());
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    ASSERT_EQ(dlg.m_arrPageNames.GetSize(), c.pages);
    EXPECT_EQ(dlg.m_arrTabRects.GetSize(), c.pages);
    if (c.pages == 4) {
      const char* names[4] = {"Video Frame", "Motion", "Blur", "PIP"};
      for (int i = 0; i < 4; ++i) EXPECT_STREQ(dlg.m_arrPageNames[i], names[i]);
      EXPECT_EQ(dlg.m_arrTabRects[3], CRect(5 + 303, dlg.m_rcTabStrip.top, 5 + 303 + 100, dlg.m_rcTabStrip.bottom));
    }
  }
}

TEST_F(VideoConfigOverlayTest, EveryControlIsBoundToItsOwnFieldOfTheBlocks) {
  CVideoConfigDlg dlg;
  Run(dlg, IDCANCEL);
  ASSERT_EQ(made.size(), static_cast<size_t>(kChildCount));
  ClipOverlaySettings& o = *Clip(manager, 1).overlay;
  uint8_t* const block = o.compositing;

  // Grid set-up of the two grids.
  EXPECT_EQ(dlg.m_dlgMotion.m_nCols, 3);
  EXPECT_EQ(dlg.m_dlgMotion.m_nRows, 3);
  EXPECT_EQ(dlg.m_dlgMotion.m_pLabels, &motions.columns);
  EXPECT_EQ(dlg.m_dlgBlur.m_dlgMasks.m_nCols, 3);
  EXPECT_EQ(dlg.m_dlgBlur.m_dlgMasks.m_nRows, 2);
  EXPECT_EQ(dlg.m_dlgBlur.m_dlgMasks.m_pLabels, &masks.columns);

  // Blur: the mask block, made at opening, holds the area the four sliders move.
  ASSERT_TRUE(o.maskSettings);
  const RECT whole{0, 0, 100, 100};
  EXPECT_EQ(0, std::memcmp(&o.maskSettings->maskArea, &whole, sizeof whole));
  const EffectParamChildItems& area = made[kMaskArea];
  ASSERT_EQ(area.sliders.size(), 4u);
  const char* sides[4] = {"Left", "Top", "Right", "Bottom"};
  LONG* fields[4] = {&o.maskSettings->maskArea.left, &o.maskSettings->maskArea.top, &o.maskSettings->maskArea.right,
                     &o.maskSettings->maskArea.bottom};
  for (int i = 0; i < 4; ++i) {
    EXPECT_STREQ(area.sliders[i].label, sides[i]);
    EXPECT_EQ(area.sliders[i].value, fields[i]);
    EXPECT_EQ(area.sliders[i].maximum, 100);
  }
  // With the "Video Frame" page the children start 10 pixels in.
  EXPECT_EQ(area.leftMargin, 10);

  // PIP: every slider and button by label, field (offset in the compositing block, or a byte
  // slider's own byte) and kind.
  struct Bound {
    Child child;
    const char* label;
    int offset;  // in the compositing block; -1 = the dialog's rotate degrees
    bool byte;
    int kindOrMax;  // button kind, or slider maximum
    bool button;
  } bound[] = {
      {kKey, "Color", 0, false, 6, true},
      {kKey, "Level", 4, false, 100, false},
      {kShade, "Distance", 8, true, 30, false},
      {kShade, "Blur", 9, true, 10, false},
      {kShade, "Transparency", 10, true, 100, false},
      {kShade, "Shadow Color", 12, false, 6, true},
      {kShade, "Shadow Direction", 20, false, 7, true},
      {kBorder, "Distance", 24, true, 30, false},
      {kBorder, "Blur", 25, true, 10, false},
      {kBorder, "Transparency", 26, true, 100, false},
      {kBorder, "Gradient-From-Color", 28, false, 6, true},
      {kBorder, "Gradient-To-Color", 32, false, 6, true},
      {kBorder, "Gradient Direction", 36, false, 7, true},
      {kRotate, "Rotate Clockwise", -1, false, 4, true},
      {kRotate, "Rotate Anticlockwise", -1, false, 5, true},
      {kRotate, "Flip Horizontal", 44, false, 2, true},
      {kRotate, "Flip Vertical", 48, false, 2, true},
  };
  for (const Bound& b : bound) {
    SCOPED_TRACE(b.label);
    const EffectParamChildItems& items = made[b.child];
    void* expected = b.offset < 0 ? static_cast<void*>(&dlg.m_nRotateDegrees) : static_cast<void*>(block + b.offset);
    bool found = false;
    if (b.button) {
      for (const EffectParamButton& button : items.buttons) {
        if (button.label != b.label) continue;
        found = true;
        EXPECT_EQ(button.value, expected);
        EXPECT_EQ(button.kind, b.kindOrMax);
      }
    } else {
      for (const EffectParamSlider& slider : items.sliders) {
        if (slider.label != b.label) continue;
        found = true;
        EXPECT_EQ(b.byte ? static_cast<void*>(slider.byteValue) : static_cast<void*>(slider.value), expected);
        EXPECT_EQ(b.byte ? nullptr : slider.byteValue, nullptr);
        EXPECT_EQ(slider.maximum, b.kindOrMax);
      }
    }
    EXPECT_TRUE(found);
  }
  // The key page lists its colour button before its level slider, and offers the eyedropper.
  EXPECT_TRUE(made[kKey].buttonsFirst);
  EXPECT_TRUE(made[kKey].pickCursor.Find("/Datas/Cursors/Images/pick.cur") > 0);
  // The key preview shows the clip over the main frame at the clip's placement.
  EXPECT_EQ(dlg.m_dlgPIP.m_dlgPartsTransparent.m_pPlacement, &Clip(manager, 1).videoConfig->placement);
  EXPECT_EQ(dlg.m_dlgPIP.m_dlgPartsTransparent.m_pKeyLevel, reinterpret_cast<int*>(block + 4));
}

TEST_F(VideoConfigOverlayTest, OkCommitsTheGridChoicesAndTheProjectFileKeepsEveryField) {
  CVideoConfigDlg dlg;
  const INT_PTR result = Run(dlg, IDOK, [&](HWND) {
    // What the controls would write, through the fields they are bound to.
    *static_cast<COLORREF*>(made[kKey].buttons[0].value) = RGB(10, 200, 30);
    *made[kKey].sliders[0].value = 12;
    *made[kShade].sliders[0].byteValue = 7;   // distance
    *made[kShade].sliders[2].byteValue = 55;  // transparency
    *static_cast<COLORREF*>(made[kShade].buttons[0].value) = RGB(1, 2, 3);
    *static_cast<int*>(made[kShade].buttons[1].value) = 8;
    *made[kBorder].sliders[1].byteValue = 4;  // blur
    *static_cast<COLORREF*>(made[kBorder].buttons[1].value) = RGB(200, 100, 50);
    *static_cast<int*>(made[kRotate].buttons[0].value) = 270;  // three clicks clockwise
    *static_cast<int*>(made[kRotate].buttons[3].value) = 1;    // flip vertically
    *made[kMaskArea].sliders[2].value = 80;
    dlg.m_dlgMotion.m_nSelected = 1;
    dlg.m_dlgBlur.m_dlgMasks.m_nSelected = 2;
  });
  ASSERT_EQ(result, IDOK);
  ClipOverlaySettings& o = *Clip(manager, 1).overlay;
  ASSERT_TRUE(o.motionState);
  EXPECT_EQ(o.motionState->preset, &motions.presets[1]);
  EXPECT_EQ(o.motionState->presetIndex, 1);
  EXPECT_STREQ(o.motionState->motionName, "Zoom_m");
  EXPECT_EQ(o.motionState->enabled, 1);
  ASSERT_TRUE(o.maskSettings);
  EXPECT_EQ(o.maskSettings->maskIndex, 2);
  EXPECT_STREQ(o.maskSettings->maskName, "Heart mask");
  EXPECT_EQ(o.maskSettings->maskArea.right, 80);

  // The project file was written: read it back into a second manager.
  CQorProjManager reread;
  ASSERT_NE(reread.LoadProject(manager.projectPath), 0);
  ASSERT_TRUE(Clip(reread, 1).overlay);
  uint8_t b[140];
  EncodeClipOverlaySettings(*Clip(reread, 1).overlay, b);
  EXPECT_STREQ(reinterpret_cast<const char*>(b), "Zoom_m");
  EXPECT_STREQ(reinterpret_cast<const char*>(b + 44), "Heart mask");
  struct Field {
    int offset, size;
    uint32_t value;
  } fields[] = {
      {84, 4, 2},                 // the mask index
      {88, 4, RGB(10, 200, 30)},  // key colour
      {92, 4, 12},                // key level
      {96, 1, 7},
      {97, 1, 0},
      {98, 1, 55},
      {99, 1, 0},              // shadow distance, blur, transparency
      {100, 4, RGB(1, 2, 3)},  // shadow colour
      {108, 4, 8},             // shadow direction
      {112, 1, 0},
      {113, 1, 4},
      {114, 1, 0},                  // border distance, blur, transparency
      {116, 4, 0},                  // gradient from
      {120, 4, RGB(200, 100, 50)},  // gradient to
      {128, 4, 3},                  // three quarter turns
      {132, 4, 0},
      {136, 4, 1},  // flips
  };
  for (const Field& f : fields) {
    uint32_t v = 0;
    for (int i = 0; i < f.size; ++i) v |= static_cast<uint32_t>(b[f.offset + i]) << (8 * i);
    EXPECT_EQ(v, f.value) << "at byte " << f.offset;
  }
}

TEST_F(VideoConfigOverlayTest, OkWithoutAGridChoiceKeepsMotionAndMaskAndStillSaves) {
  ClipOverlaySettings& o = *Clip(manager, 1).overlay;
  std::strcpy(o.motionName, "Left in_m");
  std::strcpy(o.maskName, "Circle mask");
  o.maskReference = 1;
  layout::PutI32(o.compositing, ClipOverlaySettings::kQuarterTurns, 7);  // no turn, as stored
  CVideoConfigDlg dlg;
  ASSERT_EQ(Run(dlg, IDOK), IDOK);
  EXPECT_FALSE(o.motionState);
  EXPECT_STREQ(o.motionName, "Left in_m");
  EXPECT_EQ(o.maskReference, 1);
  // The mask block made at opening takes the stored choice.
  ASSERT_TRUE(o.maskSettings);
  EXPECT_EQ(o.maskSettings->maskIndex, 1);
  EXPECT_STREQ(o.maskSettings->maskName, "Circle mask");
  // An untouched rotation stays as it was stored.
  EXPECT_EQ(o.CompositingValue(ClipOverlaySettings::kQuarterTurns), 7);
  EXPECT_TRUE(std::filesystem::exists(std::string(manager.projectPath)));
}

TEST_F(VideoConfigOverlayTest, CancelRestoresTheOverlayBlockButNotTheMaskedArea) {
  ClipOverlaySettings& o = *Clip(manager, 1).overlay;
  layout::PutI32(o.compositing, ClipOverlaySettings::kKeyLevel, 5);
  CVideoConfigDlg dlg;
  Run(dlg, IDCANCEL, [&](HWND) {
    *made[kKey].sliders[0].value = 90;
    *made[kShade].sliders[1].byteValue = 9;
    *static_cast<int*>(made[kRotate].buttons[2].value) = 1;
    *made[kMaskArea].sliders[0].value = 30;
    dlg.m_dlgMotion.m_nSelected = 0;
  });
  EXPECT_EQ(o.CompositingValue(ClipOverlaySettings::kKeyLevel), 5);
  EXPECT_EQ(o.compositing[ClipOverlaySettings::kShade + 1], 0);
  EXPECT_EQ(o.CompositingValue(ClipOverlaySettings::kFlipHorizontal), 0);
  EXPECT_FALSE(o.motionState);
  // The masked area lives in the mask block, outside the restored bytes.
  ASSERT_TRUE(o.maskSettings);
  EXPECT_EQ(o.maskSettings->maskArea.left, 30);
  EXPECT_FALSE(std::filesystem::exists(std::string(manager.projectPath)));
}

TEST_F(VideoConfigOverlayTest, RotateButtonsCountDegreesTheClipKeepsQuarterTurns) {
  struct Case {
    int degrees, turns;
  } cases[] = {{90, 1}, {180, 2}, {270, 3}, {0, 0}, {-90, 3}, {-180, 2}, {-270, 1}, {360, 0}};
  for (const Case& c : cases) EXPECT_EQ(CVideoConfigDlg::QuarterTurnsFromDegrees(c.degrees), c.turns) << c.degrees;
  for (int turns : {0, 1, 2, 3, 4, -1}) {
    const int degrees = CVideoConfigDlg::DegreesFromQuarterTurns(turns);
    EXPECT_EQ(degrees, turns >= 1 && turns <= 3 ? turns * 90 : 0);
  }
}

TEST_F(VideoConfigOverlayTest, TheTabsSwitchPagesAndTheCropCanvasGoesWithItsPage) {
  CVideoConfigDlg dlg;
  bool cropOnFrame = false, cropOnBlur = true, blurShown = false, pipShown = false;
  Run(dlg, IDCANCEL, [&](HWND h) {
    cropOnFrame = ::IsWindowVisible(dlg.m_dlgCrop.m_hWnd) != FALSE;
    ClickAt(h, dlg.m_arrTabRects[2].CenterPoint());
    ModalDriver::WaitGone(dlg.m_dlgCrop.m_hWnd);
    cropOnBlur = ::IsWindowVisible(dlg.m_dlgCrop.m_hWnd) != FALSE;
    blurShown = ::IsWindowVisible(dlg.m_dlgBlur.m_hWnd) != FALSE;
    ClickAt(h, dlg.m_arrTabRects[3].CenterPoint());
    usertest::WaitUntil([&] { return ::IsWindowVisible(dlg.m_dlgPIP.m_hWnd) != FALSE; });
    pipShown = ::IsWindowVisible(dlg.m_dlgPIP.m_hWnd) != FALSE;
  });
  EXPECT_TRUE(cropOnFrame);
  EXPECT_FALSE(cropOnBlur);
  EXPECT_TRUE(blurShown);
  EXPECT_TRUE(pipShown);
  EXPECT_EQ(dlg.m_nCurPage, 3);
}
