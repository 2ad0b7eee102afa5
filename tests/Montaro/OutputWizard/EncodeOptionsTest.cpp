// The encoding option dialogs: each made from its template with its caption, the MP3 bit-rate
// list, the AVI lists of the AVI layer's compressors and audio drivers, and the settings of the
// dialogs with values written to and read back from the production settings file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "Montaro/Output/EncodeOptionsDlg.h"
#include "OutputTestApp.h"
#include "tests/support/UserTestSupport.h"

namespace {

namespace fs = std::filesystem;

// Gives each test its own program folder, so no settings file of an earlier test is read. theApp
// lives as long as the test program, so its recorded message boxes are emptied here too.
class EncodeOptionsTest : public usertest::UserTest {
 protected:
  void SetUp() override {
    UserTest::SetUp();
    folder = MakeProgramFolder("output_encode");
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

// Returns a std::string so that the comparison with a literal goes by content and a failure prints
// both texts.
std::string Caption(CWnd& wnd) {
  CString text;
  wnd.GetWindowText(text);
  return std::string(text);
}

TEST_F(EncodeOptionsTest, EveryDialogOpensWithItsCaption) {
  struct Case {
    std::unique_ptr<CDialog> dlg;
    UINT id;
    const char* caption;
  };
  // The table owns dialogs of different classes through their common base CDialog. The objects
  // exist from here on, but their windows are made one at a time in the loop.
  Case cases[] = {{std::make_unique<CEndodeOptions_Mp4Dlg>(), IDD_ENCODE_MP4, "MP4 Encoding Settings"},
                  {std::make_unique<CEncodeOptions_WmvDlg>(), IDD_ENCODE_WMV, "WMV Encoding Format"},
                  {std::make_unique<CEncodeOptions_MovDlg>(), IDD_ENCODE_MOV, "MOV Encoding Format"},
                  {std::make_unique<CEncodeOptions_AviDlg>(), IDD_ENCODE_AVI, "AVIEncoding Settings"},
                  {std::make_unique<CEncodeOptions_M4vDlg>(), IDD_ENCODE_M4V, "M4V Encoding Format"},
                  {std::make_unique<CEncodeOptions_Mp3Dlg>(), IDD_ENCODE_MP3, "MP3 Encoding Format"},
                  {std::make_unique<CEnodeOptions_RmDlg>(), IDD_ENCODE_RM, "RM Encoding Format"},
                  {std::make_unique<CEncodeOptions_GifDlg>(), IDD_ENCODE_GIF, "GIF Encoding Format"}};
  for (Case& c : cases) {
    // An ASSERT, because the checks after it need a window: when Create fails, the test ends here
    // and names the dialog by its caption.
    ASSERT_TRUE(c.dlg->Create(c.id)) << c.caption;
    EXPECT_EQ(Caption(*c.dlg), c.caption);
    // No OK or Cancel of their own.
    EXPECT_EQ(::GetDlgItem(c.dlg->m_hWnd, IDOK), nullptr) << c.caption;
    // Only the window goes here; the C++ object stays until the table leaves its scope.
    c.dlg->DestroyWindow();
  }
  CEncodeOptions_Mp3Dlg mp3;
  ASSERT_TRUE(mp3.Create(IDD_ENCODE_MP3));
  CComboBox rates;
  // The combo box belongs to the dialog; rates merely borrows its handle to use the CComboBox
  // calls on it.
  rates.Attach(::GetDlgItem(mp3.m_hWnd, 7047));
  ASSERT_EQ(rates.GetCount(), 18);
  CString first, last;
  rates.GetLBText(0, first);
  rates.GetLBText(17, last);
  // The handle has to be given back before rates is destroyed, since a CWnd that still holds a
  // window destroys that window with itself.
  rates.Detach();
  EXPECT_EQ(std::string(first), "11025 Hz, Mono, 8 kbps");
  EXPECT_EQ(std::string(last), "44100 Hz, Stero, 192 kbps");
  mp3.DestroyWindow();
}

TEST_F(EncodeOptionsTest, AviListsShowTheCompressorsAndAudioDriversOfTheAviLayer) {
  auto text = [](CComboBox& combo, int i) {
    CString s;
    combo.GetLBText(i, s);
    return std::string(s);
  };
  // Each opening lists every driver once.
  for (int opening = 0; opening < 2; ++opening) {
    // A new dialog object in the same process: drivers kept from the first opening would make the
    // counts below 2 instead of 1.
    CEncodeOptions_AviDlg avi;
    ASSERT_TRUE(avi.Create(IDD_ENCODE_AVI));
    ASSERT_EQ(avi.m_cmbCompressor.GetCount(), 1);
    EXPECT_EQ(text(avi.m_cmbCompressor, 0), "Microsoft Video 1");
    EXPECT_EQ(avi.m_cmbCompressor.GetCurSel(), 0);
    ASSERT_EQ(avi.m_cmbFormat.GetCount(), 1);
    EXPECT_EQ(text(avi.m_cmbFormat, 0), "PCM");
    EXPECT_EQ(avi.m_cmbFormat.GetCurSel(), 0);
    // The driver's formats, as rate, channels and kilobytes per second.
    ASSERT_EQ(avi.m_cmbProperties.GetCount(), 20);
    EXPECT_EQ(avi.m_cmbProperties.GetCurSel(), 0);
    // The last number is bytes per second divided by 1000: 8000 samples of one byte give 8.000,
    // and two channels give 16.000. At 48000, two channels of two bytes each give 192.000.
    EXPECT_EQ(text(avi.m_cmbProperties, 0), "8000, Mono, 8.000 kb/s");
    EXPECT_EQ(text(avi.m_cmbProperties, 1), "8000, Stero, 16.000 kb/s");
    EXPECT_EQ(text(avi.m_cmbProperties, 19), "48000, Stero, 192.000 kb/s");
    // Choosing the driver again lists its formats afresh; no selection changes nothing.
    avi.SendMessage(WM_COMMAND, MAKEWPARAM(1047, CBN_SELENDOK), reinterpret_cast<LPARAM>(avi.m_cmbFormat.m_hWnd));
    // The handler has to empty the list before it fills it; appending would leave 40 entries.
    EXPECT_EQ(avi.m_cmbProperties.GetCount(), 20);
    // With no selection the handler must return before it empties the properties list, so the 20
    // entries stay.
    avi.m_cmbFormat.SetCurSel(-1);
    avi.OnFormatSelected();
    EXPECT_EQ(avi.m_cmbProperties.GetCount(), 20);
    // The audio compressors in place of the drivers: the PCM converter compresses nothing.
    avi.ListAudioCompressors();
    // The format list is emptied even though nothing is found to put in it: the PCM entry from the
    // opening is gone.
    EXPECT_EQ(avi.m_cmbFormat.GetCount(), 0);
    avi.DestroyWindow();
  }
  EXPECT_TRUE(theApp.prompts.empty());
}

TEST_F(EncodeOptionsTest, SettingsRoundTripThroughTheProductionSettings) {
  {
    // These objects have no window, so SaveSettings has to write the members as they were set
    // here.
    CEncodeOptions_WmvDlg wmv;
    wmv.m_strQuality = "85";
    wmv.SaveSettings();
    CEncodeOptions_MovDlg mov;
    mov.m_strFormat = "H.264, 30 fps";
    mov.SaveSettings();
    CEncodeOptions_AviDlg avi;
    // This dialog needs its window, because the value to save is set in its check box and not in
    // the member.
    ASSERT_TRUE(avi.Create(IDD_ENCODE_AVI));
    avi.CheckDlgButton(7040, BST_CHECKED);
    avi.SaveSettings();
    avi.DestroyWindow();
    CEnodeOptions_RmDlg rm;
    rm.m_bTwoPass = 1;
    rm.SaveSettings();
    CEncodeOptions_GifDlg gif;
    gif.m_strPlayTimes = "0";
    gif.m_bLessDithering = 1;
    gif.SaveSettings();
  }
  // Read after the block above has closed, when the saving dialogs are gone and the file holds
  // what they left.
  std::ifstream in(folder / "prodconfig.dat");
  const std::string ini((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The lines are searched one by one, so their order and the section a key stands in are not
  // checked. "baokuoxitongyanse=0" was never set above: a flag that is off is written as well, not
  // left out.
  for (const char* line : {"[EncodeOptions_Wmv]", "tuxiangzhiliang=85", "[EncodeOptions_Mov]", "[EncodeOptions_Avi]",
                           "yinpinbianma=1", "[EnodeOptions_Rm]", "shiyongercibianma=1", "[EncodeOptions_Gif]",
                           "bofangcishu=0", "baokuoxitongyanse=0", "jianshaoyansedoudong=1"})
    EXPECT_NE(ini.find(line), std::string::npos) << line;
  // New objects without windows: the expected values can come only from the file, and LoadSettings
  // has to work before Create.
  CEncodeOptions_WmvDlg wmv;
  wmv.LoadSettings();
  EXPECT_EQ(std::string(wmv.m_strQuality), "85");
  CEncodeOptions_MovDlg mov;
  mov.LoadSettings();
  EXPECT_EQ(std::string(mov.m_strFormat), "H.264, 30 fps");
  CEncodeOptions_AviDlg avi;
  avi.LoadSettings();
  EXPECT_EQ(avi.m_bAudioEncoding, 1);
  CEnodeOptions_RmDlg rm;
  rm.LoadSettings();
  EXPECT_EQ(rm.m_bTwoPass, 1);
  CEncodeOptions_GifDlg gif;
  gif.LoadSettings();
  EXPECT_EQ(gif.m_bLessDithering, 1);
  EXPECT_EQ(std::string(gif.m_strPlayTimes), "0");
}

}  // namespace
