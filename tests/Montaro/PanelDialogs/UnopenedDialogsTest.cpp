// The clip panels' dialogs that no window opens: each comes up from its template with its
// controls and caption, exchanges its data, and ends on Enter and Escape as its class says.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "Montaro/PanelDialogs/AddAudioDlg.h"
#include "Montaro/PanelDialogs/AddBackMusicDlg.h"
#include "Montaro/PanelDialogs/AudioEditDlg.h"
#include "Montaro/PanelDialogs/ClipPropertyDlg.h"
#include "Montaro/PanelDialogs/EditFrameDlg.h"
#include "Montaro/PanelDialogs/OverlayPropertyDlg.h"
#include "Montaro/PanelDialogs/PIPDlg.h"
#include "Montaro/PanelDialogs/PIPEditDlg.h"
#include "Montaro/PanelDialogs/QorSliderCtrlDlg.h"
#include "Montaro/PanelDialogs/StartDlg.h"
#include "Montaro/PanelDialogs/TutorialDlg.h"
#include "tests/support/UserTestSupport.h"

namespace {

// One row of the table: how to build a dialog, which template it uses and what it must show and
// do. A null caption also decides the parent given to Create and the window styles expected. The
// two flags are separate because a class may ignore Enter and still close on Escape, as the
// overlay property dialog does.
struct Case {
  const char* name;
  // A factory and not an object, since each row is built twice, once for Enter and once for
  // Escape; the caller owns the result.
  std::function<CDialog*()> make;
  UINT id;
  const char* caption;  // null: a child dialog
  std::vector<int> controls;
  bool enterCloses;
  bool escapeCloses;
};

// Both ends are included: Range(6650, 6654) gives five ids. A last below first gives an empty
// list.
std::vector<int> Range(int first, int last) {
  std::vector<int> v;
  for (int i = first; i <= last; ++i) v.push_back(i);
  return v;
}

using UnopenedDialogs = usertest::UserTest;

TEST_F(UnopenedDialogs, EachComesUpWithItsControlsAndEndsAsItsClassSays) {
  // 6523 and 6526 also lie in the range added below; a repeated id merely has its control looked
  // up twice.
  std::vector<int> audioEdit = {1070, 1071, 1031, 1032, 6523, 6526};
  for (int id : Range(6520, 6534)) audioEdit.push_back(id);
  const Case cases[] = {
      {"AddAudio", [] { return new CAddAudioDlg; }, IDD_ADDAUDIODLG, "Dub", Range(6548, 6557), true, true},
      {"AddBackMusic", [] { return new CAddBackMusicDlg; }, IDD_ADDBACKMUSICDLG, "Add background music",
       Range(6627, 6635), true, true},
      {"ClipProperty", [] { return new CClipPropertyDlg; }, IDD_CLIPPROPERTYDLG, "Clip Properties", {}, true, true},
      {"OverlayProperty",
       [] { return new COverlayPropertyDlg; },
       IDD_OVERLAYPROPERTYDLG,
       "Overlay property",
       {1, 2},
       false,
       true},
      {"QorSliderCtrl", [] { return new CQorSliderCtrlDlg; }, IDD_QORSLIDERCTRLDLG, nullptr, {}, false, false},
      {"PIP", [] { return new CPIPDlg; }, IDD_PIPDLG, nullptr, {}, true, true},
      {"PIPEdit", [] { return new CPIPEditDlg; }, IDD_PIPEDITDLG, "Settings of PIP", Range(6650, 6654), true, true},
      {"EditFrame",
       [] { return new CEditFrameDlg; },
       IDD_EDITFRAMEDLG,
       "Edit frame",
       {6538, 6639, 6640, 6641},
       true,
       true},
      {"Start", [] { return new CStartDlg; }, IDD_STARTDLG, "Dialog", {1, 2}, true, true},
      {"Tutorial", [] { return new CTutorialDlg; }, IDD_TUTORIALDLG, "Dialog", {1, 2}, true, true},
      {"AudioEdit", [] { return new CAudioEditDlg; }, IDD_AUDIOEDITDLG, "Edit audio", audioEdit, true, true},
  };
  // A child dialog cannot be created without a parent window, so this frame serves the rows that
  // have no caption.
  HWND frame = usertest::MakeTop(RECT{0, 0, 800, 600});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (UINT command : {static_cast<UINT>(IDOK), static_cast<UINT>(IDCANCEL)}) {
      // A new dialog for each command, because the first one may already have closed it.
      std::unique_ptr<CDialog> dlg(c.make());
      ASSERT_TRUE(dlg->Create(c.id, c.caption ? nullptr : CWnd::FromHandle(frame)));
      dlg->ShowWindow(SW_SHOW);
      const LONG style = ::GetWindowLong(dlg->m_hWnd, GWL_STYLE);
      if (c.caption) {
        char text[64] = {};
        dlg->GetWindowText(text, sizeof(text));
        EXPECT_STREQ(text, c.caption);
        EXPECT_TRUE(style & WS_CAPTION);
      } else {
        EXPECT_TRUE(style & WS_CHILD);
        // None of these bits may be set, so a child that has just a border fails too.
        EXPECT_FALSE(style & (WS_CAPTION | WS_BORDER));
      }
      for (int id : c.controls) EXPECT_NE(::GetDlgItem(dlg->m_hWnd, id), nullptr) << id;
      // Runs the exchange from controls to members on untouched controls; FALSE would mean that it
      // failed.
      EXPECT_TRUE(dlg->UpdateData(TRUE));
      dlg->SendMessage(WM_COMMAND, command, 0);
      driver.PumpUntilIdle();
      // Compared for equality, so a dialog that closes when it should stay fails as well: with
      // enterCloses false, the window must still be visible after IDOK.
      const bool closes = command == IDOK ? c.enterCloses : c.escapeCloses;
      EXPECT_EQ(!dlg->IsWindowVisible(), closes) << (command == IDOK ? "Enter" : "Escape");
      // A closed dialog is hidden and one that ignored the command is still open; either way the
      // window goes before the unique_ptr deletes its object.
      dlg->DestroyWindow();
    }
  }
}

// Members set before Create must appear in the controls. After that the two sides are independent
// until UpdateData(TRUE) copies the controls back, which is why each edit below is followed by
// that call before a member is checked.
TEST_F(UnopenedDialogs, FieldsTravelBetweenMembersAndControls) {
  CPIPEditDlg pip;
  pip.m_strName = "Inset";
  pip.m_strStartTime = "00:00:01;500";
  ASSERT_TRUE(pip.Create(IDD_PIPEDITDLG));
  char text[64] = {};
  pip.GetDlgItemText(6651, text, sizeof(text));
  EXPECT_STREQ(text, "00:00:01;500");
  pip.SetDlgItemText(6652, "00:00:09;0");
  ASSERT_TRUE(pip.UpdateData(TRUE));
  EXPECT_EQ(std::string(pip.m_strEndTime), "00:00:09;0");
  // Shows that the button member is attached to the control with this id.
  EXPECT_EQ(pip.m_btnOk.GetDlgCtrlID(), 6653);
  pip.DestroyWindow();

  CAudioEditDlg audio;
  audio.m_bRemoveClicking = TRUE;
  audio.m_strSensitivity2 = "7";
  ASSERT_TRUE(audio.Create(IDD_AUDIOEDITDLG));
  EXPECT_EQ(::SendDlgItemMessage(audio.m_hWnd, 6525, BM_GETCHECK, 0, 0), BST_CHECKED);
  // Only one of the check boxes was set through its member, so the other must stay clear; this
  // catches members tied to the wrong box.
  EXPECT_EQ(::SendDlgItemMessage(audio.m_hWnd, 6522, BM_GETCHECK, 0, 0), BST_UNCHECKED);
  ::SendDlgItemMessage(audio.m_hWnd, 6527, BM_SETCHECK, BST_CHECKED, 0);
  audio.SetDlgItemText(6523, "3");
  ASSERT_TRUE(audio.UpdateData(TRUE));
  EXPECT_TRUE(audio.m_bOptimize);
  EXPECT_EQ(std::string(audio.m_strSensitivity1), "3");
  // Not edited in the dialog, so the "7" has to survive the trip to its control and back while its
  // neighbour changes to "3".
  EXPECT_EQ(std::string(audio.m_strSensitivity2), "7");
  // Does nothing if the folder is already there, so repeated runs work; the picture below is saved
  // into it.
  std::filesystem::create_directories("/tmp/montaro_paneldialogs");
  audio.ShowWindow(SW_SHOW);
  driver.PumpUntilIdle();
  EXPECT_TRUE(user::TestDriver::SavePng(audio.m_hWnd, false, "/tmp/montaro_paneldialogs/audio_edit.png"));
  audio.DestroyWindow();

  CAddBackMusicDlg music;
  music.m_strTime = "12";
  ASSERT_TRUE(music.Create(IDD_ADDBACKMUSICDLG));
  // The buffer is used again without clearing: the call ends the new text with a null, so nothing
  // of the earlier "00:00:01;500" is compared.
  music.GetDlgItemText(6634, text, sizeof(text));
  EXPECT_STREQ(text, "12");
  music.DestroyWindow();
}

}  // namespace
