// The captions page driven as a user would: adding captions (the first with the default look,
// later ones copying the last), adding in order up to the project's end, deleting, start times and
// durations, the batch retiming modes, importing a caption file, the text-effect editor writing
// into the caption or restoring it on Cancel, and the in-place text.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "AnnotationTestSupport.h"
#include "Montaro/Annotation/CaptionStyleFields.h"
#include "Montaro/Annotation/CaptionsDlg.h"
#include "Montaro/Annotation/Captions_BatchSettingTime.h"
#include "Montaro/Annotation/TextEffectDlg.h"

using usertest::ModalDriver;

namespace {

class CaptionsDlgTest : public PanelTest<CCaptionsDlg> {
 protected:
  CTextEffectManager styles;
  CMotionManager animations;

  void SetUp() override {
    PanelTest::SetUp();
    app.m_strProductTitle = "Corvalt Video Editor";
    manager.CreateDefaultProject();
    manager.GetCurrentProject()->duration = 60000;
    panel.m_pProjManager = &manager;
    panel.m_pStylePresets = &styles;
    panel.m_pAnimationPresets = &animations;
    panel.m_strCaptionListPath = (folder / "project.cap").c_str();
    // The captions page does not register itself; the host stands for the timeline and preview.
    manager.AddNotifyWindow(host.m_hWnd);
    ShowPage(panel, IDD_CAPTIONS);
  }
  void AddTextTrack() { manager.InsertTrack(2, 5, manager.GetCurrentProject()); }
  void AddAt(int64_t position) {
    manager.position = position;
    Command(33109);
  }
  std::vector<int64_t> Starts() {
    std::vector<int64_t> out;
    for (const CaptionRecord& c : manager.captionList) out.push_back(c.start);
    return out;
  }
  int StoredCount() {
    CArray<CaptionRecord> stored;
    manager.LoadCaptionRecords(panel.m_strCaptionListPath, &stored);
    return static_cast<int>(stored.GetSize());
  }
  // Runs the batch dialog with the given choices.
  void Batch(int startCaption, int startTime, int modeId, const char* step, int endCaption, const char* endTime) {
    ModalDriver drive("#32770", nullptr, [&](HWND h) {
      ASSERT_NE(h, nullptr);
      ::SendDlgItemMessage(h, IDC_BATCH_START_CAPTION, CB_SETCURSEL, static_cast<WPARAM>(startCaption), 0);
      ::SendDlgItemMessage(h, IDC_BATCH_START_TIME, CB_SETCURSEL, static_cast<WPARAM>(startTime), 0);
      ::CheckRadioButton(h, IDC_BATCH_MODE_ORDER, IDC_BATCH_MODE_ORDER, 0);
      for (int id : {IDC_BATCH_MODE_ORDER, IDC_BATCH_MODE_INCREASE, IDC_BATCH_MODE_DECREASE})
        ::CheckDlgButton(h, id, id == modeId ? BST_CHECKED : BST_UNCHECKED);
      SetText(h, IDC_BATCH_STEP, step);
      ::SendDlgItemMessage(h, IDC_BATCH_END_CAPTION, CB_SETCURSEL, static_cast<WPARAM>(endCaption), 0);
      SetText(h, IDC_BATCH_END_TIME, endTime);
      ClickControl(h, IDOK);
    });
    Command(33117);
  }
};

TEST_F(CaptionsDlgTest, AddNeedsATextTrackThenCopiesTheLastCaption) {
  AddAt(2000);
  EXPECT_EQ(app.messages, std::vector<std::string>{
                              "No any Caption tracks in the timeline, please add a Caption track to the timeline."});
  EXPECT_EQ(manager.captionList.GetSize(), 0);
  AddTextTrack();
  AddAt(2000);
  ASSERT_EQ(manager.captionList.GetSize(), 1);
  CaptionRecord& first = manager.captionList[0];
  EXPECT_EQ(first.start, 2000);
  EXPECT_EQ(first.duration, 4000);
  EXPECT_EQ(first.text, CString("Corvalt Video Editor"));
  EXPECT_EQ(captionfields::TextColor(first), RGB(255, 255, 255));
  EXPECT_EQ(captionfields::OutlineColor(first), RGB(255, 255, 255));
  EXPECT_EQ(first.position.X, 10.0f);
  EXPECT_EQ(first.position.Y, 80.0f);
  EXPECT_EQ(first.position.Width, 80.0f);
  EXPECT_EQ(first.position.Height, 10.0f);
  EXPECT_EQ(Column(0), std::vector<std::string>{"0:0:2.000"});
  EXPECT_EQ(Column(1), std::vector<std::string>{"0:0:4.000"});
  // The second copies the first caption's look, position and duration, with its own animation.
  first.duration = 2500;
  first.position.Y = 50;
  first.motionState = std::make_shared<CaptionMotionState>();
  AddAt(9000);
  ASSERT_EQ(manager.captionList.GetSize(), 2);
  EXPECT_EQ(manager.captionList[1].duration, 2500);
  EXPECT_EQ(manager.captionList[1].position.Y, 50.0f);
  ASSERT_TRUE(manager.captionList[1].motionState);
  EXPECT_NE(manager.captionList[1].motionState, manager.captionList[0].motionState);
  EXPECT_EQ(StoredCount(), 2);
  EXPECT_EQ(Sent(UM_TIMELINE_REDRAW).size(), 2u);
  SavePicture(panel.m_hWnd, "captions_panel.png");
}

TEST_F(CaptionsDlgTest, AddInOrderStepsFourSecondsUpToTheProjectEnd) {
  AddTextTrack();
  manager.position = 59000;  // one second before the end: the caption lands at the end
  Command(33110);
  EXPECT_EQ(Starts(), std::vector<int64_t>{60000});
  Command(33110);
  EXPECT_EQ(app.messages, std::vector<std::string>{"The end is reached."});
  EXPECT_EQ(manager.captionList.GetSize(), 1);
}

TEST_F(CaptionsDlgTest, StartTimesDurationsAndDeleting) {
  AddTextTrack();
  AddAt(1000);
  AddAt(5000);
  AddAt(9000);
  for (UINT id : {33111u, 33114u, 33116u, 33172u, 33113u, 33120u}) {
    app.messages.clear();
    Select({});
    Command(id);
    EXPECT_EQ(app.messages, std::vector<std::string>{"Please select an item."}) << id;
  }
  Select({1});
  Command(33114);  // remove start time
  EXPECT_EQ(Column(0)[1], "");
  EXPECT_EQ(manager.captionList[1].start, -1);
  manager.position = 7500;
  Command(33116);  // set start time
  EXPECT_EQ(Column(0)[1], "0:0:7.500");
  EXPECT_EQ(manager.captionList[1].start, 7500);

  Pickers().chooseDuration = [](CWnd*, double* seconds) {
    EXPECT_DOUBLE_EQ(*seconds, 4.0);
    *seconds = 1.25;
    return TRUE;
  };
  Select({0, 2});
  Command(33172);
  EXPECT_EQ(manager.captionList[0].duration, 1250);
  EXPECT_EQ(manager.captionList[1].duration, 4000);
  EXPECT_EQ(manager.captionList[2].duration, 1250);
  EXPECT_EQ(Column(1)[2], "0:0:1.250");

  Command(33115);  // remove all start times
  EXPECT_EQ(Starts(), (std::vector<int64_t>{-1, -1, -1}));
  EXPECT_EQ(Column(0), (std::vector<std::string>{"", "", ""}));

  Select({1});
  broadcasts.clear();
  Command(33111);
  EXPECT_EQ(manager.captionList.GetSize(), 2);
  EXPECT_EQ(StoredCount(), 2);
  EXPECT_EQ(Sent(UM_POSITION_CHANGED).size(), 1u);
  app.messages.clear();
  Command(33112);  // no question asked
  EXPECT_TRUE(app.messages.empty());
  EXPECT_EQ(panel.m_list.GetItemCount(), 0);
  EXPECT_EQ(StoredCount(), 0);
}

TEST_F(CaptionsDlgTest, BatchRetimingModes) {
  AddTextTrack();
  // Mode 0 from the timeline position: every processed caption gets position + step.
  for (int64_t t : {1000, 2000, 3000}) AddAt(t);
  manager.position = 10000;
  Batch(0, 1, IDC_BATCH_MODE_ORDER, "0.5", 0, "");
  EXPECT_EQ(Starts(), (std::vector<int64_t>{10500, 10500, 10500}));

  // Mode 1 from the selected caption up to end caption 1.
  Command(33112);
  for (int64_t t : {1000, 2000, 3000}) AddAt(t);
  Select({0});
  Batch(1, 0, IDC_BATCH_MODE_INCREASE, "2s", 1, "01:20:07:18");   // the end time reads as 1 s...
  EXPECT_EQ(Starts(), (std::vector<int64_t>{1000, 2000, 3000}));  // ...so the first step passes it
  Batch(1, 0, IDC_BATCH_MODE_INCREASE, "2", 1, "");
  EXPECT_EQ(Starts(), (std::vector<int64_t>{3000, 4000, 3000}));
  EXPECT_EQ(manager.captionList[1].duration, 6000);
  EXPECT_EQ(Column(0)[1], "0:0:4.000");

  // Mode 2 stops at the first caption that would start before 0; earlier ones keep their times.
  manager.captionList[1].start = 1000;
  Batch(0, 0, IDC_BATCH_MODE_DECREASE, "1.5", 0, "");
  EXPECT_EQ(Starts(), (std::vector<int64_t>{1500, 1000, 3000}));
  EXPECT_EQ(StoredCount(), 3);
}

TEST_F(CaptionsDlgTest, ImportAppendsCaptionsAfterTheExistingOnesAndRewritesTheFile) {
  AddTextTrack();
  AddAt(9000);
  const std::string path =
      folder.Write("lines.srt", "1\n00:00:01,500 --> 00:00:04,000\nHello\n\n2\n00:00:05,000 --> 00:00:06,000\nWorld\n");
  Pickers().chooseOpenFile = [&](CWnd*, const char*, CString* chosen) {
    *chosen = path.c_str();
    return TRUE;
  };
  Command(33107);
  EXPECT_EQ(Starts(), (std::vector<int64_t>{9000, 1500, 5000}));
  EXPECT_EQ(Column(2), (std::vector<std::string>{"Corvalt Video Editor", "Hello", "World"}));
  EXPECT_EQ(Column(1)[1], "0:0:2.500");
  EXPECT_EQ(StoredCount(), 3);
}

TEST_F(CaptionsDlgTest, TheTextEffectEditorTakesTheTextOnOkAndRestoresOnCancel) {
  AddTextTrack();
  AddAt(1000);
  styles.names.Add("");
  styles.names.Add("Glow");
  styles.presets.SetSize(2);
  animations.presets.SetSize(3);
  Select({0});
  ModalDriver ok("#32770", nullptr, [&](HWND h) {
    ASSERT_NE(h, nullptr);
    user::TestDriver().PumpUntilIdle();
    SavePicture(h, "text_effect.png");
    SetText(h, IDC_TEXT_EFFECT_TEXT, "New words");
    ClickControl(h, IDOK);
  });
  Command(33113);
  EXPECT_EQ(manager.captionList[0].text, CString("New words"));
  EXPECT_EQ(Column(2)[0], "New words");
  EXPECT_EQ(Sent(UM_TIMELINE_REDRAW).size(), 2u);

  // Choices made in the dialog and then cancelled leave the caption as it was.
  CaptionRecord& caption = manager.captionList[0];
  CTextEffectDlg dlg;
  dlg.m_pProjManager = &manager;
  dlg.m_pCaption = &caption;
  dlg.m_pStylePresets = &styles;
  dlg.m_pAnimationPresets = &animations;
  ModalDriver cancel("#32770", nullptr, [&](HWND h) {
    ASSERT_NE(h, nullptr);
    SetText(h, IDC_TEXT_EFFECT_TEXT, "");
    ClickControl(h, IDCANCEL);
  });
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  EXPECT_EQ(caption.text, CString("New words"));

  // An animation chosen twice and a style, as the grid pages report them.
  dlg.OnAnimationChosen(2);
  CaptionMotionState* block = caption.motionState.get();
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(block->preset, &animations.presets[2]);
  dlg.OnAnimationChosen(1);
  EXPECT_EQ(caption.motionState.get(), block);  // the block is reused
  EXPECT_EQ(captionfields::AnimationIndex(caption), 1);
  EXPECT_EQ(captionfields::AnimationName(caption), CString("Glow"));
  dlg.OnStyleChosen(1);
  EXPECT_EQ(captionfields::StyleIndex(caption), 1);
  EXPECT_EQ(CTextEffectDlg::StylePresetOf(caption, &styles), &styles.presets[1]);
  dlg.OnStyleChosen(0);
  EXPECT_EQ(CTextEffectDlg::StylePresetOf(caption, &styles), nullptr);
}

// A caption that already moves: another animation chosen in the editor and then cancelled leaves
// it with its own animation, in the object the renderer draws from and in any caption copied from it.
TEST_F(CaptionsDlgTest, CancelKeepsTheAnimationACaptionAlreadyHad) {
  AddTextTrack();
  AddAt(1000);
  animations.presets.SetSize(3);
  CaptionRecord& caption = manager.captionList[0];
  CTextEffectDlg first;
  first.m_pCaption = &caption;
  first.m_pAnimationPresets = &animations;
  first.OnAnimationChosen(0);
  const std::shared_ptr<CaptionMotionState> shown = caption.motionState;
  ASSERT_NE(shown, nullptr);
  ASSERT_EQ(shown->preset, &animations.presets[0]);
  const CaptionRecord copied = caption;  // "Add" copies the last caption whole

  // The user picks animation 2 on the animation page while the editor is open, then cancels.
  Pickers().createGridPage = [](CWnd*, CStringArray*, CPtrArray*, std::function<void(int)> chosen) {
    if (chosen) chosen(2);
    return std::unique_ptr<CWnd>();
  };
  CTextEffectDlg dlg;
  dlg.m_pProjManager = &manager;
  dlg.m_pCaption = &caption;
  dlg.m_pAnimationPresets = &animations;
  ModalDriver cancel("#32770", nullptr, [&](HWND h) {
    ASSERT_NE(h, nullptr);
    ClickControl(h, IDCANCEL);
  });
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  EXPECT_EQ(caption.motionState, shown);
  EXPECT_EQ(caption.motionState->preset, &animations.presets[0]);
  EXPECT_EQ(captionfields::AnimationIndex(caption), 0);
  EXPECT_EQ(copied.motionState->preset, &animations.presets[0]);
}

// The number of pixels in a rectangle of a window's client area that `match` accepts.
int CountPixels(HWND hwnd, const CRect& r, const std::function<bool(int, int, int)>& match) {
  int w = 0, h = 0;
  const std::vector<uint32_t> px = user::TestDriver::ReadPixels(hwnd, true, &w, &h);
  int n = 0;
  for (int y = std::max(0, static_cast<int>(r.top)); y < std::min(h, static_cast<int>(r.bottom)); ++y)
    for (int x = std::max(0, static_cast<int>(r.left)); x < std::min(w, static_cast<int>(r.right)); ++x) {
      const uint32_t v = px[static_cast<size_t>(y * w + x)];
      if (match((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF)) ++n;
    }
  return n;
}

// The text-effect editor as it shows: its title stays readable over the dark top band, and its
// OK and Cancel buttons carry their light text on a dark face, not on a light one that makes them
// look disabled.
TEST_F(CaptionsDlgTest, TextEffectEditorShowsItsTitleAndReadableButtons) {
  AddTextTrack();
  AddAt(1000);
  CTextEffectDlg dlg;
  dlg.m_pProjManager = &manager;
  dlg.m_pCaption = &manager.captionList[0];
  dlg.m_pStylePresets = &styles;
  dlg.m_pAnimationPresets = &animations;
  const auto light = [](int r, int g, int b) { return r >= 200 && g >= 200 && b >= 200; };
  const auto dark = [](int r, int g, int b) { return r + g + b < 3 * 140; };
  ModalDriver look("#32770", nullptr, [&](HWND h) {
    ASSERT_NE(h, nullptr);
    CRect client;
    ::GetClientRect(h, &client);
    // The title's place: right of the icon, left of the title-bar buttons, within the top band.
    const CRect title(30, 1, std::min(241, static_cast<int>(client.right) - 60), 29);
    usertest::WaitUntil([&] { return CountPixels(h, title, light) > 10; });
    EXPECT_GT(CountPixels(h, title, light), 10) << "no title drawn over the top band";
    for (int id : {IDOK, IDCANCEL}) {
      HWND button = ::GetDlgItem(h, id);
      ASSERT_NE(button, nullptr);
      CRect face;
      ::GetClientRect(button, &face);
      const int area = face.Width() * face.Height();
      usertest::WaitUntil([&] { return CountPixels(button, face, dark) > area / 2; });
      EXPECT_GT(CountPixels(button, face, dark), area / 2) << "button " << id << " has a light face";
      EXPECT_GT(CountPixels(button, face, light), 5) << "button " << id << " shows no light text";
    }
    ClickControl(h, IDCANCEL);
  });
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
}

TEST_F(CaptionsDlgTest, EnterInTheInPlaceEditReplacesTheSelectedCaptionsText) {
  AddTextTrack();
  AddAt(1000);
  Select({0});
  CWnd* edit = panel.GetDlgItem(IDC_CAPTION_INLINE_EDIT);
  edit->SetWindowText("Typed in place");
  MSG msg{};
  msg.hwnd = edit->GetSafeHwnd();
  msg.message = WM_KEYUP;
  msg.wParam = VK_RETURN;
  broadcasts.clear();
  panel.PreTranslateMessage(&msg);
  EXPECT_EQ(manager.captionList[0].text, CString("Typed in place"));
  EXPECT_EQ(Column(2)[0], "Typed in place");
  EXPECT_EQ(Sent(UM_POSITION_CHANGED).size(), 1u);
}

}  // namespace
