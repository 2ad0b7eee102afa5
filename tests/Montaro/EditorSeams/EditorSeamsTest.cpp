// The editor's seams filled with the real dialogs: the effect-parameter child of the clip settings
// (byte sliders included), the caption editor's font and grid pages, the output wizard's profile picker, the camera
// recorder, the frame-item editor over the play window and the preview popup's services.
#include <gtest/gtest.h>

#include <filesystem>

#include "Montaro/Annotation/AnnotationShared.h"
#include "Montaro/App/EditorSeams.h"
#include "Montaro/App/EngineServices.h"
#include "Montaro/App/QorEditor.h"
#include "Montaro/ClipConfig/EditPos_Item_TimelineFrameDlg.h"
#include "Montaro/ClipConfig/VideoConfigDlg.h"
#include "Montaro/EffectPanels/ImageEffectConfigDlg.h"
#include "Montaro/Output/ProfilePicker.h"
#include "Montaro/Panels/PanelSeams.h"
#include "Montaro/Panels/SelectDlg.h"
#include "Montaro/Play/PreviewMediaDlg.h"
#include "Montaro/Shell/MainChildren.h"
#include "Montaro/Timeline/TimelineSeams.h"
#include "ReUse/HulTimeline/AnnotationRecords.h"
#include "ReUse/HulTimeline/ByteLayout.h"
#include "tests/support/ModalDriver.h"
#include "tests/support/UserTestSupport.h"

using usertest::ClickAt;
using usertest::ModalDriver;

namespace {

const std::filesystem::path kPictures = std::filesystem::temp_directory_path() / "montaro_editorseams";

// Shared setup for the tests. The seams are process-wide slots, so SetUp fills them before a test
// calls through one and TearDown empties them again, leaving no dialogs from here plugged in for a
// later test.
class EditorSeamsTest : public usertest::UserTest {
 protected:
  // Members are built in declaration order and destroyed in reverse, so the application object
  // exists before the host dialog and outlives it.
  CQorEditorApp app;
  CDialog host{360};
  void SetUp() override {
    usertest::UserTest::SetUp();
    InstallEditorSeams();
    ASSERT_TRUE(host.Create(360));
    host.MoveWindow(0, 0, 640, 480);
    host.ShowWindow(SW_SHOW);
    std::filesystem::create_directories(kPictures);
  }
  void TearDown() override {
    // The host window goes while the seams are still filled; the slots are cleared only
    // afterwards, and the base TearDown comes last. Pages a test holds in a local unique_ptr are
    // already gone by then, because the test body has ended.
    host.DestroyWindow();
    EffectParamChildMakerSlot() = nullptr;
    ResetEffectPickers();
    ClipPresetListsSlot() = nullptr;
    GetPanelSeams() = PanelSeams{};
    ResetPickers();
    SetProfilePickerFactory(nullptr);
    usertest::UserTest::TearDown();
  }
};

}  // namespace

TEST_F(EditorSeamsTest, StartUpFillsEverySeam) {
  EXPECT_TRUE(EffectParamChildMakerSlot());
  EXPECT_TRUE(ClipPresetListsSlot());
  EXPECT_TRUE(EffectPickers().chooseColor);
  EXPECT_TRUE(GetPanelSeams().showPreview);
  EXPECT_TRUE(GetPanelSeams().recordCamera);
  EXPECT_TRUE(Pickers().createFontPage);
  EXPECT_TRUE(Pickers().createGridPage);
  EXPECT_TRUE(Pickers().chooseGradient);
  EXPECT_TRUE(Pickers().chooseTransparency);
  std::unique_ptr<COutputProfilePicker> picker(CreateProfilePicker());
  EXPECT_NE(picker, nullptr);
  // Without the main window the clip settings find no preset lists.
  const ClipPresetLists lists = ClipPresetListsSlot()();
  EXPECT_EQ(lists.motions, nullptr);
  EXPECT_EQ(lists.masks, nullptr);
}

// Two sliders and a colour button are bound to plain variables, and slider messages are sent
// straight to the child. Position 17 for the first slider must turn {1, 2, 3, 4} into {1, 17, 3,
// 4}. A write as wide as an int would spill over the neighbouring bytes, which is why all four are
// checked.
TEST_F(EditorSeamsTest, TheEffectParamChildKeepsItemOrderAndMovesOnlyTheBoundByte) {
  uint8_t bytes[4] = {1, 2, 3, 4};
  int level = 5;
  COLORREF colour = RGB(9, 8, 7);
  EffectParamChildItems items;
  // With this set, the button row must be laid out ahead of the sliders. The test sees that
  // through the control ids: the colour button's id has to be lower than the first slider's.
  items.buttonsFirst = true;
  items.leftMargin = 50;
  EffectParamSlider distance;
  distance.label = "Distance";
  // A slider is bound through one of two pointers: byteValue for a single byte, as here, or value
  // for a full int, as the "Level" slider below does.
  distance.byteValue = &bytes[1];
  distance.maximum = 30;
  EffectParamSlider levelSlider;
  levelSlider.label = "Level";
  levelSlider.value = &level;
  items.sliders = {distance, levelSlider};
  EffectParamButton colourButton;
  colourButton.label = "Color";
  colourButton.value = &colour;
  colourButton.kind = kEffectButtonColor;
  items.buttons = {colourButton};

  // The child writes through the pointers in items, so bytes, level and colour are declared before
  // it and outlive it. The dynamic_cast pointer below only borrows the window; child keeps
  // ownership.
  std::unique_ptr<CWnd> child = EffectParamChildMakerSlot()(&host, items);
  auto* dlg = dynamic_cast<CImageEffectConfigDlg*>(child.get());
  ASSERT_NE(dlg, nullptr);
  EXPECT_TRUE(dlg->IsWindowVisible());
  EXPECT_EQ(dlg->m_nLeftMargin, 50);
  ASSERT_EQ(dlg->m_arrSliderIds.GetSize(), 2);
  ASSERT_EQ(dlg->m_arrButtonIds.GetSize(), 1);
  EXPECT_LT(dlg->m_arrButtonIds[0], dlg->m_arrSliderIds[0]);  // the button row comes first
  ::SendMessage(dlg->m_hWnd, UM_SLIDER_POS_CHANGED, dlg->m_arrSliderIds[0], 17);
  EXPECT_EQ(bytes[0], 1);
  EXPECT_EQ(bytes[1], 17);
  EXPECT_EQ(bytes[2], 3);
  EXPECT_EQ(bytes[3], 4);
  ::SendMessage(dlg->m_hWnd, UM_SLIDER_POS_CHANGED, dlg->m_arrSliderIds[1], 40);
  // The second slider goes through the int pointer, and moving it must leave the byte set earlier
  // at 17.
  EXPECT_EQ(level, 40);
  EXPECT_EQ(bytes[1], 17);
}

// The page works on the caption it is given, not on a copy: slider position 60 must be readable at
// once as a 32-bit integer at the start of style180. A null caption yields no page at all.
TEST_F(EditorSeamsTest, TheCaptionFontPageEditsTheCaptionInPlace) {
  CaptionRecord caption;
  std::unique_ptr<CWnd> page = Pickers().createFontPage(&host, &caption);
  auto* dlg = dynamic_cast<CImageEffectConfigDlg*>(page.get());
  ASSERT_NE(dlg, nullptr);
  ASSERT_EQ(dlg->m_arrButtonIds.GetSize(), 5);
  ASSERT_EQ(dlg->m_arrSliderIds.GetSize(), 1);
  // The order matters, since labels and kinds are parallel arrays: index 0 must be the font button
  // and index 1 the align button.
  const char* labels[5] = {"Font", "Align", "Text Color", "Back Color", "Outline Color"};
  for (int i = 0; i < 5; ++i) EXPECT_STREQ(dlg->m_arrButtonLabels[i], labels[i]);
  EXPECT_EQ(dlg->m_arrButtonKinds[0], static_cast<UINT>(kEffectButtonFont));
  EXPECT_EQ(dlg->m_arrButtonKinds[1], static_cast<UINT>(kEffectButtonAnchor));
  // The "Defaut" and "Return" buttons stay hidden.
  EXPECT_FALSE(::IsWindowVisible(::GetDlgItem(dlg->m_hWnd, IDC_EFFECT_DEFAULT)));
  ::SendMessage(dlg->m_hWnd, UM_SLIDER_POS_CHANGED, dlg->m_arrSliderIds[0], 60);
  EXPECT_EQ(layout::GetI32(caption.style180, 0), 60);  // the caption's transparency
  EXPECT_EQ(Pickers().createFontPage(&host, nullptr), nullptr);
}

// Each label of the caption font page ("Outline Color:", "Transparent:") is drawn whole in the
// label column, and the controls begin right of it.
TEST_F(EditorSeamsTest, TheCaptionFontPageShowsItsLabelsWhole) {
  CaptionRecord caption;
  std::unique_ptr<CWnd> page = Pickers().createFontPage(&host, &caption);
  auto* dlg = dynamic_cast<CImageEffectConfigDlg*>(page.get());
  ASSERT_NE(dlg, nullptr);
  CClientDC dc(dlg);
  auto check = [&](const CString& label, HWND control) {
    EXPECT_LE(dc.GetTextExtent(label + ":").cx, dlg->m_nLabelWidth) << label.GetString();
    // The control's rectangle arrives in screen coordinates and must be converted to the page's
    // client area before it can be compared with the margin plus the label width.
    CRect r;
    ::GetWindowRect(control, &r);
    dlg->ScreenToClient(&r);
    EXPECT_GE(r.left, dlg->m_nLeftMargin + dlg->m_nLabelWidth) << label.GetString();
  };
  for (INT_PTR i = 0; i < dlg->m_arrButtonLabels.GetSize(); ++i)
    check(dlg->m_arrButtonLabels[i], static_cast<CWnd*>(dlg->m_arrButtons[i])->GetSafeHwnd());
  for (INT_PTR i = 0; i < dlg->m_arrSliderLabels.GetSize(); ++i)
    check(dlg->m_arrSliderLabels[i], static_cast<CWnd*>(dlg->m_arrSliders[i])->GetSafeHwnd());
}

TEST_F(EditorSeamsTest, AGridPageReportsTheDoubleClickedItem) {
  CStringArray labels;
  for (const char* name : {"One", "Two", "Three"}) labels.Add(CString(name));
  CPtrArray pictures;
  // -1 is no valid item index, so the final check for 1 passes only if the callback really ran.
  int chosen = -1;
  std::unique_ptr<CWnd> page = Pickers().createGridPage(&host, &labels, &pictures, [&](int i) { chosen = i; });
  auto* grid = dynamic_cast<CSelectDlg*>(page.get());
  ASSERT_NE(grid, nullptr);
  grid->MoveWindow(0, 0, 400, 300);
  // The resize has to be worked off before the cell rectangles are read, because the click point
  // is computed from them.
  driver.PumpUntilIdle();
  EXPECT_EQ(grid->m_nCols, 3);
  EXPECT_EQ(grid->m_nRows, 3);
  // Guards the access to cell 1 below; a shorter array ends the test here.
  ASSERT_GE(grid->m_arrCells.GetSize(), 2);
  const Gdiplus::RectF cell = grid->m_arrCells[1];
  const POINT p{static_cast<LONG>(cell.X + cell.Width / 2), static_cast<LONG>(cell.Y + cell.Height / 2)};
  driver.Click(grid->m_hWnd, p);
  driver.PumpUntilIdle();
  EXPECT_EQ(grid->m_nSelected, 1);
  driver.DoubleClick(grid->m_hWnd, p);
  driver.PumpUntilIdle();
  EXPECT_EQ(chosen, 1);
}

TEST_F(EditorSeamsTest, TheProfilePickerOpensAndClosesAsADropDown) {
  CStringArray names;
  for (const char* name : {"MP4", "AVI", "WMV"}) names.Add(CString(name));
  // The list stores the address of names, so names must stay alive while the picker uses it.
  CPtrArray labelLists;
  labelLists.Add(&names);
  CPtrArray pictures;
  std::unique_ptr<COutputProfilePicker> picker(CreateProfilePicker());
  ASSERT_NE(picker, nullptr);
  ASSERT_TRUE(picker->Create(&host, &labelLists, &pictures));
  EXPECT_EQ(picker->GetSelected(), -1);
  picker->Open(3, host.m_hWnd, CRect(20, 40, 320, 240));
  driver.PumpUntilIdle();
  // The open drop-down holds the mouse capture, which gives the test its window handle without a
  // picker accessor. Close must hide the window and release the capture.
  HWND popup = ::GetCapture();
  ASSERT_NE(popup, nullptr);
  EXPECT_TRUE(::IsWindowVisible(popup));
  CRect r;
  ::GetWindowRect(popup, &r);
  EXPECT_EQ(r, CRect(20, 40, 320, 240));
  picker->Close();
  EXPECT_FALSE(::IsWindowVisible(popup));
  EXPECT_EQ(::GetCapture(), nullptr);
}

TEST_F(EditorSeamsTest, TheCameraRecorderRunsModally) {
  CString recorded = "untouched";
  host.ShowWindow(SW_HIDE);  // the driver answers the first visible dialog
  // The driver has to exist before recordCamera is called, since that call blocks in its modal
  // loop and the lambda runs during it. Cancelling must return IDCANCEL and leave the string as it
  // was.
  ModalDriver drive("#32770", nullptr, [&](HWND h) {
    ASSERT_NE(h, nullptr);
    ClickAt(h, [&] {
      CRect c;
      ::GetWindowRect(::GetDlgItem(h, IDCANCEL), &c);
      ::MapWindowPoints(nullptr, h, reinterpret_cast<LPPOINT>(&c), 2);
      return c.CenterPoint();
    }());
  });
  EXPECT_EQ(GetPanelSeams().recordCamera(&recorded), IDCANCEL);
  EXPECT_EQ(recorded, "untouched");
}

TEST_F(EditorSeamsTest, TheMainWindowsChildrenMakeTheFrameEditorAndThePreview) {
  CQorProjManager manager;
  std::unique_ptr<CMainChildren> children = CreateMainChildren();
  MainChildContext context;
  context.projManager = &manager;
  children->Prepare(context);
  // The main window's own project reads its media through the editor's services.
  EXPECT_EQ(manager.Services(), EditorModelServices());
  // The returned pointer is borrowed from children. DestroyFrameEditor must end the window but
  // keep the object, as the handle is read through frame afterwards.
  CWnd* editor = children->CreateFrameEditor(&host, nullptr);
  auto* frame = dynamic_cast<CEditPos_Item_TimelineFrameDlg*>(editor);
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->m_pProjManager, &manager);
  EXPECT_EQ(::GetParent(frame->m_hWnd), host.m_hWnd);
  EXPECT_TRUE(frame->IsWindowVisible());
  // The rectangle is in the host's client coordinates, so the window's screen rectangle is
  // converted back before comparing.
  children->MoveFrameEditor(CRect(10, 20, 210, 120));
  CRect r;
  frame->GetWindowRect(&r);
  host.ScreenToClient(&r);
  EXPECT_EQ(r, CRect(10, 20, 210, 120));
  children->DestroyFrameEditor();
  EXPECT_EQ(frame->GetSafeHwnd(), nullptr);

  auto* preview = dynamic_cast<CPreviewMediaDlg*>(children->CreatePreview(&host));
  ASSERT_NE(preview, nullptr);
  EXPECT_EQ(preview->m_projManager.Services(), EditorModelServices());
}

TEST_F(EditorSeamsTest, TheTimelineOpensTheClipDialogsModally) {
  host.ShowWindow(SW_HIDE);  // the driver answers the first visible dialog
  // The audio clip settings: the volume slider's change is undone by Cancel.
  ClipAudioSettings audio;
  audio.values[0] = 100;
  {
    // The inner block ends this driver before the next one is created, so each dialog is answered
    // by its own.
    ModalDriver drive("#32770", nullptr, [&](HWND h) {
      ASSERT_NE(h, nullptr);
      // The block is changed directly while the dialog is open. Cancel must then bring back the
      // 100 it held at opening: 100, 150, 100.
      audio.values[0] = 150;
      CRect cancel;
      ::GetWindowRect(::GetDlgItem(h, 1189), &cancel);  // the dialog's own Cancel button
      ::MapWindowPoints(nullptr, h, reinterpret_cast<LPPOINT>(&cancel), 2);
      ClickAt(h, cancel.CenterPoint());
    });
    RunClipAudioEditDialog(&audio);
  }
  EXPECT_EQ(audio.values[0], 100);
  // The video settings of a clip on the first track, ended with Esc: the block is put back.
  ClipVideoConfig config;
  config.hue = 5;
  {
    ModalDriver drive("#32770", nullptr, [&](HWND h) {
      ASSERT_NE(h, nullptr);
      // Same pattern with Esc in place of a button: hue goes from 5 to 60 and must be 5 again once
      // the call returns.
      config.hue = 60;
      usertest::Press(VK_ESCAPE);
    });
    RunClipVideoConfigDialog(nullptr, nullptr, &config, FALSE);
  }
  EXPECT_EQ(config.hue, 5);
  // Without a video configuration there is nothing to edit and no dialog.
  RunClipVideoConfigDialog(nullptr, nullptr, nullptr, TRUE);
}
