// The clip video settings: the "Video Frame" sliders bound to the clip's block, the crop canvas
// beside them, the preview told of every change, and what Ok and Cancel leave in the block.
#include <gtest/gtest.h>

#include "ClipConfigTestApp.h"
#include "Montaro/ClipConfig/OverlayPages.h"
#include "Montaro/ClipConfig/VideoConfigDlg.h"
#include "tests/support/ModalDriver.h"
#include "tests/support/UserTestSupport.h"

using usertest::ClickAt;
using usertest::ModalDriver;

namespace {

// Counts the position notifications the manager sends to a registered window.
class PositionListener : public CDialog {
 public:
  // The resource id 360 is the same template that SetUp passes to Create, so both places have to
  // change together.
  PositionListener() : CDialog(360) {}
  int changes = 0;

 protected:
  afx_msg LRESULT OnPosition(WPARAM, LPARAM) {
    ++changes;
    return 0;
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(PositionListener, CDialog)
ON_MESSAGE(UM_POSITION_CHANGED, OnPosition)
END_MESSAGE_MAP()

class VideoConfigTest : public usertest::UserTest {
 protected:
  // The items passed at the latest call of the child maker. Each slider entry carries a pointer to
  // the int it edits, so a test can check the binding or write through it as a slider would.
  EffectParamChildItems made;
  CQorProjManager manager;
  PositionListener listener;
  void SetUp() override {
    usertest::UserTest::SetUp();
    // A plain static window stands in for the slider page, so no real sliders exist and the tests
    // work from the recorded items. The lambda captures this fixture, which is why TearDown has to
    // clear the slot before the fixture is gone.
    EffectParamChildMakerSlot() = [this](CWnd* parent, const EffectParamChildItems& items) {
      made = items;
      auto child = std::make_unique<CWnd>();
      child->Create("Static", "", WS_CHILD, CRect(0, 0, 10, 10), parent, 4002);
      return child;
    };
    // SendMessage delivers synchronously, so the listener's count is already up to date when the
    // call that caused a notification returns.
    manager.SetMessageSender(
        [](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT { return ::SendMessage(w, m, wp, lp); });
    ASSERT_TRUE(listener.Create(360));
    manager.AddNotifyWindow(listener.m_hWnd);
  }
  void TearDown() override {
    listener.DestroyWindow();
    EffectParamChildMakerSlot() = nullptr;
    usertest::UserTest::TearDown();
  }
};

}  // namespace

TEST_F(VideoConfigTest, TheVideoFramePageBindsSixSlidersAndTheCropCanvas) {
  ClipVideoConfig config;
  config.contrast = 20;
  // The zero width discards the whole stored rectangle, its offset of 10 and height of 50
  // included. The test later expects {0, 0, 100, 100}.
  config.crop = {10, 10, 0, 50};  // no width: the whole frame
  CVideoConfigDlg dlg;
  dlg.m_pProjManager = &manager;
  dlg.m_pVideoConfig = &config;
  CRect crop, client, ok;
  int notifiedByCanvas = 0;
  // The lambda runs while DoModal is still active. Window rectangles are copied out here because
  // the windows no longer exist once the dialog has closed.
  ModalDriver drive("#32770", nullptr, [&](HWND h) {
    ASSERT_NE(h, nullptr);
    ::GetClientRect(h, &client);
    ::GetWindowRect(dlg.m_dlgCrop.m_hWnd, &crop);
    ::MapWindowPoints(nullptr, h, reinterpret_cast<LPPOINT>(&crop), 2);
    ok = ChildRect(h, IDOK);
    // Counting from this baseline leaves out notifications sent while the dialog was opening. Of
    // the three messages that follow, the canvas change and the applied parameter change count,
    // which gives 2.
    const int before = listener.changes;
    ::SendMessage(h, UM_CANVAS_OBJECT_CHANGED, 0, reinterpret_cast<LPARAM>(&config.crop));
    ::SendMessage(h, UM_EFFECT_PARAM_CHANGED, UM_EFFECT_PARAM_APPLIED, 0);
    ::SendMessage(h, UM_EFFECT_PARAM_CHANGED, 0, 0);  // not applied: no redraw
    notifiedByCanvas = listener.changes - before;
    ClickAt(h, ok.CenterPoint());
  });
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_STREQ(dlg.m_strTitle, "Video Settings");
  ASSERT_EQ(made.sliders.size(), 6u);
  struct Row {
    const char* label;
    int* field;
    int minimum, maximum;
  } rows[6] = {{"Rotate", &config.rotation, 0, 360},          {"Flip", &config.flip, 0, 2},
               {"Contrast", &config.contrast, -100, 100},     {"Saturation", &config.saturation, -100, 100},
               {"Brightness", &config.brightness, -100, 100}, {"Hues", &config.hue, -100, 100}};
  // The value check compares addresses, so a slider bound to a copy of the block would fail even
  // if the numbers agreed.
  for (int i = 0; i < 6; ++i) {
    EXPECT_STREQ(made.sliders[i].label, rows[i].label);
    EXPECT_EQ(made.sliders[i].value, rows[i].field);
    EXPECT_EQ(made.sliders[i].minimum, rows[i].minimum);
    EXPECT_EQ(made.sliders[i].maximum, rows[i].maximum);
  }
  EXPECT_EQ(config.crop, (StoredRectF{0, 0, 100, 100}));
  EXPECT_EQ(dlg.m_rcTabStrip, CRect(0, dlg.m_rcTitle.bottom + 5, client.right, dlg.m_rcTitle.bottom + 35));
  EXPECT_EQ(dlg.m_rcPageArea.top, dlg.m_rcTabStrip.bottom);
  EXPECT_EQ(dlg.m_rcFrameParams.left, 10);
  // The parameters take half of what remains after the left margin of 10, and the crop canvas
  // takes the rest. With a client width of 410 the split is at 10 + 400 / 2 = 210.
  EXPECT_EQ(dlg.m_rcFrameParams.right, 10 + (client.Width() - 10) / 2);
  EXPECT_EQ(crop, CRect(dlg.m_rcFrameParams.right, dlg.m_rcPageArea.top, client.right, dlg.m_rcPageArea.bottom));
  EXPECT_EQ(ok.top, dlg.m_rcPageArea.bottom + 2);
  ASSERT_EQ(dlg.m_arrTabRects.GetSize(), 1);
  EXPECT_EQ(dlg.m_arrTabRects[0], CRect(5, dlg.m_rcTabStrip.top, 105, dlg.m_rcTabStrip.bottom));
  EXPECT_STREQ(dlg.m_arrPageNames[0], "Video Frame");
  EXPECT_EQ(notifiedByCanvas, 2);
}

TEST_F(VideoConfigTest, CancelPutsTheBlockBackOkKeepsTheChanges) {
  for (const bool ok : {true, false}) {
    ClipVideoConfig config;
    config.rotation = 90;
    config.crop = {5, 5, 90, 90};
    CVideoConfigDlg dlg;
    dlg.m_pProjManager = &manager;
    dlg.m_pVideoConfig = &config;
    // The edits happen before the click, while the dialog is open, so Cancel has to restore values
    // that have already been overwritten in the block itself.
    ModalDriver drive("#32770", nullptr, [&](HWND h) {
      ASSERT_NE(h, nullptr);
      // The sliders and the crop canvas write straight into the block.
      for (const EffectParamSlider& s : made.sliders) *s.value = s.maximum;
      config.crop = {20, 20, 50, 50};
      ClickAt(h, ChildRect(h, ok ? IDOK : IDCANCEL).CenterPoint());
    });
    EXPECT_EQ(dlg.DoModal(), ok ? IDOK : IDCANCEL);
    if (ok) {
      EXPECT_EQ(config.rotation, 360);
      EXPECT_EQ(config.hue, 100);
      EXPECT_EQ(config.crop, (StoredRectF{20, 20, 50, 50}));
    } else {
      EXPECT_EQ(config.rotation, 90);
      // Hue was not set before the dialog opened, so 0 is the default of the block, and Cancel has
      // to bring that back from the slider's 100.
      EXPECT_EQ(config.hue, 0);
      EXPECT_EQ(config.crop, (StoredRectF{5, 5, 90, 90}));
    }
  }
}
