// The clip video settings with the real effect-parameter children: pictures of its four pages and
// of the "Shade" sub-page, and a byte slider of the shadow style that moves its own byte only.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>

#include "Montaro/App/EditorSeams.h"
#include "Montaro/App/QorEditor.h"
#include "Montaro/ClipConfig/VideoConfigDlg.h"
#include "Montaro/Compose/MaskManager.h"
#include "Montaro/Compose/MotionManager.h"
#include "Montaro/EffectPanels/ImageEffectConfigDlg.h"
#include "tests/support/ModalDriver.h"
#include "tests/support/UserTestSupport.h"

using usertest::ClickAt;
using usertest::ModalDriver;

namespace {

const std::filesystem::path kPictures = std::filesystem::temp_directory_path() / "montaro_editorseams";

class VideoSettingsPagesTest : public usertest::UserTest {
 protected:
  CQorEditorApp app;
  void SetUp() override {
    usertest::UserTest::SetUp();
    EffectParamChildMakerSlot() = &MakeImageEffectChild;
    std::filesystem::create_directories(kPictures);
  }
  void TearDown() override {
    EffectParamChildMakerSlot() = nullptr;
    usertest::UserTest::TearDown();
  }
};

// Waits until the window is visible.
bool WaitShown(HWND hwnd) {
  return usertest::WaitUntil([&] { return ::IsWindowVisible(hwnd) != FALSE; });
}

// Waits until the dialog's modal loop has handled and painted what was just shown.
bool Settle() { return user::TestDriver().PumpUntilIdle(); }

}  // namespace

TEST_F(VideoSettingsPagesTest, TheFourPagesAndAShadowByteSlider) {
  CQorProjManager manager;
  CMotionManager motions;
  CMaskManager masks;
  for (const char* name : {"Left in", "Zoom", "Spin", "Bounce"}) {
    motions.names.Add(CString(name));
    motions.fileNames.Add(CString(name));
  }
  for (const char* name : {"None", "Circle", "Heart"}) {
    masks.names.Add(CString(name));
    masks.secondColumn.Add(CString(name));
  }
  ClipVideoConfig config;
  ClipOverlaySettings overlay;
  std::memset(overlay.compositing, 0xAA, sizeof overlay.compositing);
  CVideoConfigDlg dlg;
  dlg.m_pProjManager = &manager;
  dlg.m_pOverlay = &overlay;
  dlg.m_pVideoConfig = &config;
  dlg.m_bOverlayPages = TRUE;
  dlg.m_pMotions = &motions;
  dlg.m_pMasks = &masks;
  uint8_t shade[16] = {};
  int shadeSliders = 0, rotateButtons = 0;
  ModalDriver drive("#32770", nullptr, [&](HWND h) {
    ASSERT_NE(h, nullptr);
    const char* names[4] = {"video_settings_frame.png", "video_settings_motion.png", "video_settings_blur.png",
                            "video_settings_pip.png"};
    HWND pages[4] = {nullptr, dlg.m_dlgMotion.m_hWnd, dlg.m_dlgBlur.m_hWnd, dlg.m_dlgPIP.m_hWnd};
    for (int i = 0; i < 4; ++i) {
      if (i > 0) {
        ClickAt(h, dlg.m_arrTabRects[i].CenterPoint());
        EXPECT_TRUE(WaitShown(pages[i]));
      }
      EXPECT_TRUE(Settle());
      EXPECT_TRUE(user::TestDriver::SavePng(h, true, (kPictures / names[i]).string()));
    }
    // The "Shade" sub-page, and one of its byte sliders moved.
    ClickAt(dlg.m_dlgPIP.m_hWnd, dlg.m_dlgPIP.m_arrItemRects[1].CenterPoint());
    auto* shadePage = static_cast<CImageEffectConfigDlg*>(dlg.m_dlgPIP.m_dlgShade.get());
    EXPECT_TRUE(WaitShown(shadePage->m_hWnd));
    shadeSliders = static_cast<int>(shadePage->m_arrSliderIds.GetSize());
    rotateButtons =
        static_cast<int>(static_cast<CImageEffectConfigDlg*>(dlg.m_dlgPIP.m_dlgRotate.get())->m_arrButtonIds.GetSize());
    if (shadeSliders > 0) ::SendMessage(shadePage->m_hWnd, UM_SLIDER_POS_CHANGED, shadePage->m_arrSliderIds[1], 6);
    std::memcpy(shade, overlay.compositing + ClipOverlaySettings::kShade, sizeof shade);
    EXPECT_TRUE(Settle());
    EXPECT_TRUE(user::TestDriver::SavePng(h, true, (kPictures / "video_settings_pip_shade.png").string()));
    CRect cancel;
    ::GetWindowRect(::GetDlgItem(h, IDCANCEL), &cancel);
    ::MapWindowPoints(nullptr, h, reinterpret_cast<LPPOINT>(&cancel), 2);
    ClickAt(h, cancel.CenterPoint());
  });
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  EXPECT_EQ(shadeSliders, 3);
  EXPECT_EQ(rotateButtons, 4);
  // Only the blur byte of the shadow style moved; its neighbours and the colour kept their values.
  EXPECT_EQ(shade[0], 0xAA);
  EXPECT_EQ(shade[1], 6);
  EXPECT_EQ(shade[2], 0xAA);
  EXPECT_EQ(shade[4], 0xAA);
  // Cancel put the block back.
  EXPECT_EQ(overlay.compositing[ClipOverlaySettings::kShade + 1], 0xAA);
}
