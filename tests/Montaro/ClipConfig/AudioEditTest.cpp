// The audio clip settings dialog: the four sliders it asks the parameter child for, the block
// edited in place, and what Ok, Cancel, Escape and the close button leave in it.
#include <gtest/gtest.h>

#include "ClipConfigTestApp.h"
#include "Montaro/ClipConfig/AudioEdit_NewDlg.h"
#include "tests/support/ModalDriver.h"
#include "tests/support/UserTestSupport.h"

using usertest::ClickAt;
using usertest::ModalDriver;
using usertest::Press;

namespace {

// These tests run the audio settings dialog modally, with a plain static window standing in for
// the parameter child. SetUp puts a maker into the shared slot; when the dialog asks for its
// child, the maker copies the request into the fixture, so a test can check the sliders and write
// through their value pointers. Each test sets the dialog's block pointer and declares its
// ModalDriver before DoModal, since DoModal blocks and the driver's callback does the clicking
// meanwhile. Results are checked once DoModal has returned.
class AudioEditTest : public usertest::UserTest {
 protected:
  EffectParamChildItems made;  // what the dialog asked the child for
  HWND childWindow = nullptr;
  int children = 0;

  void SetUp() override {
    usertest::UserTest::SetUp();
    EffectParamChildMakerSlot() = [this](CWnd* parent, const EffectParamChildItems& items) {
      made = items;
      ++children;
      auto child = std::make_unique<CWnd>();
      // Created without WS_VISIBLE, so the later visibility check proves that the dialog itself
      // shows the child.
      child->Create("Static", "", WS_CHILD, CRect(0, 0, 10, 10), parent, 4000);
      childWindow = child->m_hWnd;
      return child;
    };
  }
  void TearDown() override {
    // The maker captures this fixture, so it must leave the shared slot before the fixture is
    // destroyed.
    EffectParamChildMakerSlot() = nullptr;
    usertest::UserTest::TearDown();
  }
};

}  // namespace

TEST_F(AudioEditTest, FourSlidersBoundToTheBlockAndTheLayoutAroundThem) {
  // Speed starts at 30, under its slider's minimum of 50, to show that opening the dialog and
  // pressing Ok does not clamp it.
  ClipAudioSettings block{{100, 30, 0, 250}};
  CAudioEdit_NewDlg dlg;
  dlg.m_pAudioSettings = &block;
  CRect child, client, ok, cancel;
  bool childShown = false;
  // Rectangles are measured inside the callback because the windows exist only while the dialog
  // runs.
  ModalDriver drive("#32770", nullptr, [&](HWND h) {
    ASSERT_NE(h, nullptr);
    ::GetWindowRect(childWindow, &child);
    ::MapWindowPoints(nullptr, h, reinterpret_cast<LPPOINT>(&child), 2);
    ::GetClientRect(h, &client);
    ok = ChildRect(h, IDC_AUDIOEDIT_OK);
    cancel = ChildRect(h, IDC_AUDIOEDIT_CANCEL);
    childShown = ::IsWindowVisible(childWindow) != FALSE;
    ClickAt(h, ok.CenterPoint());
  });
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(child, dlg.m_rcParams);
  EXPECT_TRUE(childShown);
  // The parameter area starts one pixel under the title, keeps 10 pixels at each side and ends 41
  // above the client bottom; with the buttons 10 below it, their top is at client.bottom - 31.
  EXPECT_EQ(dlg.m_rcParams, CRect(10, dlg.m_rcTitle.bottom + 1, client.right - 10, client.bottom - 41));
  EXPECT_EQ(ok.top, dlg.m_rcParams.bottom + 10);
  EXPECT_EQ(cancel.top, ok.top);
  EXPECT_GT(cancel.left, ok.left);
  EXPECT_EQ(dlg.m_rcBottomBand.top, dlg.m_rcParams.bottom);
  ASSERT_EQ(made.sliders.size(), 4u);
  struct Row {
    const char* label;
    int minimum, maximum;
  } rows[4] = {{"Volume", 0, 200}, {"Speed", 50, 200}, {"Fade In", 0, 500}, {"Fade Out", 0, 500}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_STREQ(made.sliders[i].label, rows[i].label);
    // Compares addresses, not numbers: each slider must point at its own element of the caller's
    // block, or edits would not reach it.
    EXPECT_EQ(made.sliders[i].value, &block.values[i]);
    EXPECT_EQ(made.sliders[i].minimum, rows[i].minimum);
    EXPECT_EQ(made.sliders[i].maximum, rows[i].maximum);
  }
  EXPECT_EQ(made.labelWidth, 80);
  EXPECT_EQ(made.labelColor, SkinApp().m_clrStaticText);
  // A stored speed below the slider's range is kept while nobody moves it.
  EXPECT_EQ(block.values[1], 30);
}

TEST_F(AudioEditTest, CancelPutsTheBlockBackEscapeAndOkKeepTheChanges) {
  enum class End { Ok, Cancel, Escape, Close };
  struct Case {
    End end;
    INT_PTR result;
    bool restored;
  } cases[] = {{End::Ok, IDOK, false},
               {End::Cancel, IDCANCEL, true},
               {End::Escape, IDCANCEL, false},
               {End::Close, IDCANCEL, false}};
  for (const Case& c : cases) {
    // A fresh block for each case. All four start values differ from the 150 to 153 written later,
    // so a value that was wrongly kept or restored shows up at its index.
    ClipAudioSettings block{{100, 100, 10, 20}};
    CAudioEdit_NewDlg dlg;
    dlg.m_pAudioSettings = &block;
    ModalDriver drive("#32770", nullptr, [&](HWND h) {
      // A failed ASSERT here leaves only the callback, not the test body.
      ASSERT_NE(h, nullptr);
      // The sliders write straight into the block.
      for (int i = 0; i < 4; ++i) *made.sliders[i].value = 150 + i;
      switch (c.end) {
        case End::Ok: ClickAt(h, ChildRect(h, IDC_AUDIOEDIT_OK).CenterPoint()); break;
        // Only this button restores the block. Escape and the close button also return IDCANCEL
        // but keep the edits, so the result code alone does not tell whether the block changed.
        case End::Cancel: ClickAt(h, ChildRect(h, IDC_AUDIOEDIT_CANCEL).CenterPoint()); break;
        case End::Escape: Press(VK_ESCAPE); break;
        case End::Close: ClickAt(h, ChildRect(h, IDC_SKIN_CLOSE).CenterPoint()); break;
      }
    });
    EXPECT_EQ(dlg.DoModal(), c.result);
    const ClipAudioSettings expected =
        c.restored ? ClipAudioSettings{{100, 100, 10, 20}} : ClipAudioSettings{{150, 151, 152, 153}};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(block.values[i], expected.values[i]) << static_cast<int>(c.end) << " " << i;
  }
}

TEST_F(AudioEditTest, WithoutTheParameterChildTheDialogStillOpensAndCloses) {
  // Empties the slot that SetUp filled; the dialog must then run with a null child pointer.
  EffectParamChildMakerSlot() = nullptr;
  ClipAudioSettings block{{100, 100, 0, 0}};
  CAudioEdit_NewDlg dlg;
  dlg.m_pAudioSettings = &block;
  ModalDriver drive("#32770", nullptr, [&](HWND h) {
    ASSERT_NE(h, nullptr);
    ClickAt(h, ChildRect(h, IDC_AUDIOEDIT_CANCEL).CenterPoint());
  });
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  EXPECT_EQ(dlg.m_dlgParams, nullptr);
  EXPECT_EQ(block.values[0], 100);
}
