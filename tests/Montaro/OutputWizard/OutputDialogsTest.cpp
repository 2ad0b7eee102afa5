// The settings dialogs of the output: the video dimension's range checks, the project information
// that keeps nothing, the skinned size dialog, and the course package and sound settings round
// trips through the global settings file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "Montaro/Output/ExportVideoSizeDlg.h"
#include "Montaro/Output/ProjectInfoDlg.h"
#include "Montaro/Output/ScormConfigDlg.h"
#include "OutputTestApp.h"
#include "tests/support/ModalDriver.h"
#include "tests/support/UserTestSupport.h"

namespace {

namespace fs = std::filesystem;

// A file that does not exist reads as an empty string, so the searches below fail and the test
// reports the missing key.
std::string ReadFile(const fs::path& path) {
  std::ifstream in(path);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Each test gets a fresh program folder and an empty record of message boxes. theApp is shared by
// the whole test program, so counts of prompts would otherwise include those of earlier tests.
class OutputDialogsTest : public usertest::UserTest {
 protected:
  void SetUp() override {
    UserTest::SetUp();
    folder = MakeProgramFolder("output_dialogs");
    theApp.prompts.clear();
    theApp.types.clear();
  }
  void TearDown() override {
    UserTest::TearDown();
    output_paths::SetProgramFolder("");
    fs::remove_all(folder);
  }
  fs::path folder;
};

TEST_F(OutputDialogsTest, VideoDimensionAcceptsOneTo3000) {
  CVideoDemensionSettingDlg dlg;
  ASSERT_TRUE(dlg.Create(IDD_VIDEO_DIMENSION));
  // The field is read straight after Create, before anything is typed: the dialog itself puts 100
  // there.
  EXPECT_EQ(std::string([&] {
              CString t;
              dlg.GetDlgItemText(IDC_DIMENSION_WIDTH, t);
              return t;
            }()),
            "100");
  EXPECT_EQ(dlg.m_cmbSize.GetCount(), 3);
  // Both ends of the range are tried on each field: 1 and 3000 pass, 0 and 3001 do not. One bad
  // field is enough to refuse the pair, and "x" is refused because it is not a number.
  struct Case {
    const char* width;
    const char* height;
    bool accepted;
  } cases[] = {{"3000", "1", true}, {"3001", "10", false}, {"640", "0", false}, {"1", "3000", true}, {"x", "5", false}};
  for (const Case& c : cases) {
    // Emptied for each case, so that an empty list below speaks for this case alone.
    theApp.prompts.clear();
    theApp.types.clear();
    dlg.SetDlgItemText(IDC_DIMENSION_WIDTH, c.width);
    dlg.SetDlgItemText(IDC_DIMENSION_HEIGHT, c.height);
    // UpdateData(TRUE) runs the dialog's data exchange and returns FALSE when a check fails. The
    // failure also shows a message box, which theApp answers and records, so "accepted" and "no
    // prompt" have to agree.
    EXPECT_EQ(dlg.UpdateData(TRUE) != FALSE, c.accepted) << c.width << " x " << c.height;
    EXPECT_EQ(theApp.prompts.empty(), c.accepted) << c.width << " x " << c.height;
    // The members are compared only after an accepted exchange; what they hold after a refused one
    // is left open.
    if (c.accepted) {
      EXPECT_EQ(dlg.m_nWidth, static_cast<UINT>(atoi(c.width)));
      EXPECT_EQ(dlg.m_nHeight, static_cast<UINT>(atoi(c.height)));
    }
  }
  // Choosing a size does not change the fields.
  dlg.SetDlgItemText(IDC_DIMENSION_WIDTH, "320");
  // SetCurSel sends no notification, so the test sends the CBN_SELCHANGE that a user's choice
  // would cause.
  dlg.m_cmbSize.SetCurSel(1);
  dlg.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_DIMENSION_SIZE, CBN_SELCHANGE), 0);
  CString width;
  dlg.GetDlgItemText(IDC_DIMENSION_WIDTH, width);
  EXPECT_EQ(std::string(width), "320");
  dlg.DestroyWindow();
}

TEST_F(OutputDialogsTest, VideoDimensionStaysOpenOnARefusedValue) {
  CVideoDemensionSettingDlg dlg;
  // The script runs on a thread of its own while DoModal below keeps this one busy.
  usertest::ModalDriver modal("#32770", "Video Dimension", [&](HWND hwnd) {
    ::SetDlgItemText(hwnd, IDC_DIMENSION_WIDTH, "0");
    // Taken before the key press, so that the wait below cannot miss the box. The counter is
    // atomic because the dialog's thread raises it while this thread reads it.
    const int before = theApp.boxes;
    usertest::Press(VK_RETURN);
    // Without this wait the valid numbers could replace the 0 before Return is handled, and the
    // refusal would never happen.
    usertest::WaitUntil([&] { return theApp.boxes != before; });
    // Still open after the refusal; a valid value then ends it.
    ::SetDlgItemText(hwnd, IDC_DIMENSION_WIDTH, "720");
    ::SetDlgItemText(hwnd, IDC_DIMENSION_HEIGHT, "576");
    usertest::Press(VK_RETURN);
  });
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(dlg.m_nWidth, 720u);
  EXPECT_EQ(dlg.m_nHeight, 576u);
  // One refusal, one box: the second Return passes without a message.
  EXPECT_EQ(theApp.prompts.size(), 1u);
}

TEST_F(OutputDialogsTest, ProjectInformationOpensEmptyAndKeepsNothing) {
  CProjectInfoDlg dlg;
  ASSERT_TRUE(dlg.Create(IDD_PROJECT_INFO));
  // The 14 fields have consecutive ids, so an index added to the first one reaches each of them.
  for (int i = 0; i < 14; ++i) {
    // Starts as "x", so that a read which leaves the string alone is not taken for an empty field.
    CString text = "x";
    dlg.GetDlgItemText(IDC_PROJECT_INFO_FIRST + i, text);
    EXPECT_TRUE(text.IsEmpty()) << i;
    dlg.SetDlgItemText(IDC_PROJECT_INFO_FIRST + i, "typed");
  }
  // Moves the typed texts into the members; the values live in the dialog object and nowhere else,
  // as the missing file below confirms.
  ASSERT_TRUE(dlg.UpdateData(TRUE));
  EXPECT_EQ(std::string(dlg.m_strName), "typed");
  EXPECT_EQ(std::string(dlg.m_strOthers), "typed");
  // The buttons have no handlers: a click leaves the dialog open.
  dlg.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_PROJECT_INFO_OK, BN_CLICKED), 0);
  EXPECT_TRUE(::IsWindow(dlg.m_hWnd));
  dlg.DestroyWindow();
  EXPECT_FALSE(fs::exists(folder / "globalconfig.dat"));
}

TEST_F(OutputDialogsTest, ExportVideoSizeIsTitledAndExchangesItsFields) {
  CExportVideoSizeDlg dlg;
  ASSERT_TRUE(dlg.Create(IDD_EXPORT_VIDEO_SIZE));
  EXPECT_EQ(std::string(dlg.m_strTitle), "Output Video Size");
  dlg.SetDlgItemText(IDC_EXPORT_WIDTH, "1280");
  dlg.SetDlgItemText(IDC_EXPORT_HEIGHT, "720");
  dlg.CheckDlgButton(IDC_EXPORT_KEEP_ASPECT, BST_CHECKED);
  // The controls were changed, but the members follow only with this call.
  ASSERT_TRUE(dlg.UpdateData(TRUE));
  EXPECT_EQ(dlg.m_nWidth, 1280);
  EXPECT_EQ(dlg.m_nHeight, 720);
  EXPECT_TRUE(dlg.m_bKeepAspect);
  dlg.DestroyWindow();
}

TEST_F(OutputDialogsTest, ScormSettingsRoundTripAndThePackingKeys) {
  {
    // Loading with no file present has to give empty texts and leave both packing buttons
    // unchecked.
    CScormConfigDlg empty;
    ASSERT_TRUE(empty.Create(IDD_SCORM_CONFIG));
    empty.LoadSettings();
    EXPECT_TRUE(empty.m_strTitle.IsEmpty());
    EXPECT_TRUE(empty.m_strDuration.IsEmpty());
    EXPECT_EQ(empty.m_btnCompressed.GetCheck(), 0);
    EXPECT_EQ(empty.m_btnUncompressed.GetCheck(), 0);
    empty.DestroyWindow();
  }
  {
    CScormConfigDlg dlg;
    ASSERT_TRUE(dlg.Create(IDD_SCORM_CONFIG));
    // The texts are set in the controls alone, so SaveSettings has to read them from the window.
    dlg.SetDlgItemText(IDC_SCORM_TITLE, "Safety course");
    dlg.SetDlgItemText(IDC_SCORM_SUBJECT, "Work");
    dlg.SetDlgItemText(IDC_SCORM_DURATION, "00:10:00");
    dlg.m_btnCompressed.SetCheck(1);
    dlg.SaveSettings();
    dlg.DestroyWindow();
  }
  const std::string ini = ReadFile(folder / "globalconfig.dat");
  // Section and key names are the stored format and are compared letter by letter: under a changed
  // name, values saved earlier are no longer found.
  EXPECT_NE(ini.find("[ScormConfi]"), std::string::npos);
  EXPECT_NE(ini.find("adshengchengyasuowenjian=1"), std::string::npos);
  EXPECT_NE(ini.find("adshengchengjieyawenjian=0"), std::string::npos);
  EXPECT_NE(ini.find("biaoti=Safety course"), std::string::npos);
  CScormConfigDlg again;
  ASSERT_TRUE(again.Create(IDD_SCORM_CONFIG));
  again.LoadSettings();
  EXPECT_EQ(std::string(again.m_strTitle), "Safety course");
  EXPECT_EQ(std::string(again.m_strSubject), "Work");
  EXPECT_EQ(std::string(again.m_strDuration), "00:10:00");
  // The load reads the key without "ad": the saved choice does not come back.
  EXPECT_EQ(again.m_btnCompressed.GetCheck(), 0);
  again.DestroyWindow();
}

TEST_F(OutputDialogsTest, SoundVolumeTextRoundTrips) {
  {
    CSoundSettingsDlg dlg;
    ASSERT_TRUE(dlg.Create(IDD_SOUND_SETTINGS));
    dlg.m_strVolume = "75";
    // Copies the member into the control, so that both hold 75 when SaveSettings runs, whichever
    // of them it reads.
    dlg.UpdateData(FALSE);
    dlg.SaveSettings();
    dlg.DestroyWindow();
  }
  EXPECT_NE(ReadFile(folder / "globalconfig.dat").find("[SoundSettings]"), std::string::npos);
  CSoundSettingsDlg dlg;
  ASSERT_TRUE(dlg.Create(IDD_SOUND_SETTINGS));
  dlg.LoadSettings();
  EXPECT_EQ(std::string(dlg.m_strVolume), "75");
  CString shown;
  // Loading has to reach the control too and not only the member.
  dlg.GetDlgItemText(IDC_SOUND_VOLUME_TEXT, shown);
  EXPECT_EQ(std::string(shown), "75");
  dlg.DestroyWindow();
  CWelcomeDlg welcome;
  ASSERT_TRUE(welcome.Create(IDD_WELCOME));
  // A click on this button must not close the dialog.
  welcome.SendMessage(WM_COMMAND, MAKEWPARAM(6589, BN_CLICKED), 0);
  EXPECT_TRUE(::IsWindow(welcome.m_hWnd));
  welcome.DestroyWindow();
}

}  // namespace
