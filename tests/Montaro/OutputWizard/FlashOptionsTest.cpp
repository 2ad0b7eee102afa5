// The Flash settings: its seven tab pages and what they read from and write to the production
// settings file, the encoding-mode keys, the tab switching, and the web page settings.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "Montaro/Output/FlashOptionsDlg.h"
#include "OutputTestApp.h"
#include "platform/user/CommCtrl.h"
#include "tests/support/ModalDriver.h"
#include "tests/support/UserTestSupport.h"

namespace {

namespace fs = std::filesystem;

// A missing file gives an empty string, since the stream does not open and both iterators are
// equal at once. A search for a key in it then fails like any other.
std::string ReadFile(const fs::path& path) {
  std::ifstream in(path);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The folder starts without a prodconfig.dat, which the tests of the empty values and of Cancel
// depend on.
class FlashOptionsTest : public usertest::UserTest {
 protected:
  void SetUp() override {
    UserTest::SetUp();
    folder = MakeProgramFolder("output_flash");
  }
  void TearDown() override {
    UserTest::TearDown();
    output_paths::SetProgramFolder("");
    fs::remove_all(folder);
  }
  fs::path folder;
};

TEST_F(FlashOptionsTest, WithoutSettingsEveryValueIsEmptyOrZero) {
  CFlashOptionsDlg dlg;
  ASSERT_TRUE(dlg.Create(IDD_FLASH_OPTIONS));
  // IsWindowVisible also asks whether the parents are visible, so without this call even the first
  // page would count as hidden.
  dlg.ShowWindow(SW_SHOW);
  EXPECT_EQ(dlg.m_tabs.SendMessage(TCM_GETITEMCOUNT), 7);
  EXPECT_EQ(dlg.m_arrTabNames.GetSize(), 7);
  // The loaded values replace the constructors' defaults.
  EXPECT_TRUE(dlg.m_dlgVideo.m_strFrameRate.IsEmpty());
  EXPECT_EQ(dlg.m_dlgVideo.m_nKeyFrameInterval, 0);
  EXPECT_EQ(dlg.m_dlgVideo.m_btnQualityFirst.GetCheck(), 0);
  EXPECT_TRUE(dlg.m_dlgAudio.m_strBitrate.IsEmpty());
  EXPECT_EQ(dlg.m_dlgAudio.m_bIncludeAudio, 0);
  EXPECT_TRUE(dlg.m_dlgController.m_strLink.IsEmpty());
  EXPECT_EQ(dlg.m_dlgCaption.m_bShowCaption, 0);
  // Only the first page shows, in the page rectangle.
  EXPECT_TRUE(::IsWindowVisible(dlg.m_dlgVideo.m_hWnd));
  EXPECT_FALSE(::IsWindowVisible(dlg.m_dlgDimension.m_hWnd));
  // GetWindowRect answers in screen coordinates and m_rcPage is in the dialog's client
  // coordinates, so the rectangle is converted before the two are compared.
  CRect r;
  dlg.m_dlgVideo.GetWindowRect(&r);
  dlg.ScreenToClient(&r);
  EXPECT_EQ(r, dlg.m_rcPage);
  dlg.DestroyWindow();
}

TEST_F(FlashOptionsTest, ClickingATabShowsItsPageOnly) {
  CFlashOptionsDlg dlg;
  ASSERT_TRUE(dlg.Create(IDD_FLASH_OPTIONS));
  dlg.ShowWindow(SW_SHOW);
  driver.PumpUntilIdle();
  RECT tab{};
  // Tab indexes count from 0, so 3 is the fourth tab. The rectangle comes in the tab control's own
  // client coordinates, the ones the click below uses.
  ASSERT_TRUE(dlg.m_tabs.SendMessage(TCM_GETITEMRECT, 3, reinterpret_cast<LPARAM>(&tab)));
  // A click and not TCM_SETCURSEL, because that message moves the selection without notifying the
  // parent, and the page would not change.
  driver.Click(dlg.m_tabs.m_hWnd, POINT{(tab.left + tab.right) / 2, (tab.top + tab.bottom) / 2});
  driver.PumpUntilIdle();
  EXPECT_EQ(dlg.m_tabs.SendMessage(TCM_GETCURSEL), 3);
  // The pages in the order of their tabs, so that one index serves for both; index 3 is the
  // dimension page.
  CFlashOptionsPage* pages[] = {&dlg.m_dlgVideo,   &dlg.m_dlgAudio,  &dlg.m_dlgController, &dlg.m_dlgDimension,
                                &dlg.m_dlgCaption, &dlg.m_dlgSurvey, &dlg.m_dlgToc};
  for (int i = 0; i < 7; ++i) {
    EXPECT_EQ(::IsWindowVisible(pages[i]->m_hWnd) != FALSE, i == 3) << i;
    // A page that is not chosen has to be disabled as well as hidden.
    EXPECT_EQ(::IsWindowEnabled(pages[i]->m_hWnd) != FALSE, i == 3) << i;
  }
  dlg.DestroyWindow();
}

TEST_F(FlashOptionsTest, OkSavesEveryPageAndTheNextOpeningReadsThem) {
  {
    CFlashOptionsDlg dlg;
    // The driver must exist before DoModal, which does not return until the dialog closes. It
    // waits for the window with this class and title and then runs the script.
    usertest::ModalDriver modal("#32770", "Flash Settings", [&](HWND) {
      // Set through the page windows (the dialog's thread handles the sent messages).
      ::SetDlgItemText(dlg.m_dlgController.m_hWnd, 1153, "https://example.org/next");
      ::SetDlgItemText(dlg.m_dlgVideo.m_hWnd, 7026, "80");
      ::SetDlgItemText(dlg.m_dlgVideo.m_hWnd, 7023, "12");
      ::SendMessage(::GetDlgItem(dlg.m_dlgVideo.m_hWnd, 7024), BM_SETCHECK, BST_CHECKED, 0);
      ::SendMessage(::GetDlgItem(dlg.m_dlgAudio.m_hWnd, 7012), BM_SETCHECK, BST_CHECKED, 0);
      ::SetDlgItemText(dlg.m_dlgDimension.m_hWnd, 7034, "640");
      ::SendMessage(::GetDlgItem(dlg.m_dlgCaption.m_hWnd, 7031), CB_SETCURSEL, 1, 0);
      ::SetDlgItemText(dlg.m_dlgSurvey.m_hWnd, 7036, "30");
      // Return presses OK, which has to collect the values of all seven pages, including those
      // whose tab was never opened.
      usertest::Press(VK_RETURN);
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
  }
  const std::string ini = ReadFile(folder / "prodconfig.dat");
  // Both encoding modes are written: the one checked above as 1, the other as 0.
  EXPECT_NE(ini.find("adzhiliangyouxian=1"), std::string::npos);
  EXPECT_NE(ini.find("adbitelvyouxian=0"), std::string::npos);
  EXPECT_NE(ini.find("http=https://example.org/next"), std::string::npos);
  EXPECT_NE(ini.find("[FlashOptions_Dimension]"), std::string::npos);
  // Create alone loads the pages; no LoadSettings call is needed for this dialog.
  CFlashOptionsDlg again;
  ASSERT_TRUE(again.Create(IDD_FLASH_OPTIONS));
  EXPECT_EQ(std::string(again.m_dlgController.m_strLink), "https://example.org/next");
  EXPECT_EQ(std::string(again.m_dlgVideo.m_strQuality), "80");
  EXPECT_EQ(again.m_dlgVideo.m_nKeyFrameInterval, 12);
  EXPECT_EQ(again.m_dlgVideo.m_btnQualityFirst.GetCheck(), 0);  // read from the key without "ad"
  EXPECT_EQ(again.m_dlgAudio.m_bIncludeAudio, 1);
  EXPECT_EQ(std::string(again.m_dlgDimension.m_strVideoWidth), "640");
  // CB_SETCURSEL sends no CBN_SELCHANGE, so the index 1 could be saved only by reading the combo
  // box when OK was pressed.
  EXPECT_EQ(again.m_dlgCaption.m_nCaptionType, 1);
  EXPECT_EQ(std::string(again.m_dlgSurvey.m_strTransparency), "30");
  again.DestroyWindow();
}

TEST_F(FlashOptionsTest, CancelSavesNothing) {
  CFlashOptionsDlg dlg;
  // A value is typed first, so that there is a change for Cancel to drop.
  usertest::ModalDriver modal("#32770", "Flash Settings", [&](HWND) {
    ::SetDlgItemText(dlg.m_dlgSurvey.m_hWnd, 7036, "30");
    usertest::Press(VK_ESCAPE);
  });
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  // The file must not exist at all: neither opening the dialog nor leaving it with Escape may
  // write one.
  EXPECT_FALSE(fs::exists(folder / "prodconfig.dat"));
}

TEST_F(FlashOptionsTest, WebPageSettingsRoundTrip) {
  {
    CShowInWebConfigDlg dlg;
    ASSERT_TRUE(dlg.Create(IDD_SHOW_IN_WEB));
    // Unlike the Flash dialog, this one is loaded by an explicit call here, made after Create so
    // that its controls exist. Without a file the flag becomes 0.
    dlg.LoadSettings();
    EXPECT_EQ(dlg.m_bShowControls, 0);
    dlg.CheckDlgButton(7107, BST_CHECKED);
    dlg.SetDlgItemText(7109, "My film");
    // The two lines before changed controls and no members, so SaveSettings has to fetch the
    // values from the window itself. They go to globalconfig.dat, not to prodconfig.dat.
    dlg.SaveSettings();
    dlg.DestroyWindow();
  }
  EXPECT_NE(ReadFile(folder / "globalconfig.dat").find("[ShowInWebConfig]"), std::string::npos);
  CShowInWebConfigDlg dlg;
  ASSERT_TRUE(dlg.Create(IDD_SHOW_IN_WEB));
  dlg.LoadSettings();
  EXPECT_EQ(dlg.m_bShowControls, 1);
  // The box that was left alone comes back as 0, so loading does not mix up the two flags.
  EXPECT_EQ(dlg.m_bPlayAfterShowing, 0);
  EXPECT_EQ(std::string(dlg.m_strTitle), "My film");
  dlg.DestroyWindow();
}

}  // namespace
