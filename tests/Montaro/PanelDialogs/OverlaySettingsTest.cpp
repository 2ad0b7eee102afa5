// The user-information overlay settings: read from and written to "globalconfig.dat" when the
// dialog closes, corner choices, the transparency slider and picking the transparent colour from
// the preview picture; and the watermark dialog, which keeps its values to itself.
#include <gtest/gtest.h>

#include <string>

#include "Montaro/PanelDialogs/UserInfoEditDlg.h"
#include "Montaro/PanelDialogs/WaterMarkConfigDlg.h"
#include "ReUse/FileDataManager.h"
#include "ReUse/GdiplusDrawing.h"
#include "ShellTestApp.h"
#include "TempFolder.h"
#include "tests/support/UserTestSupport.h"

namespace {

// Each test gets a settings file of its own in a temporary folder, and SetUp points the
// application's global path at it. Read and Write reach the "UserInfoEdit" section directly, past
// the dialog, while Text reads what a control shows. A test therefore writes keys before Create,
// which loads them, and reads them back once a closing command has saved.
class OverlaySettingsTest : public usertest::UserTest {
 protected:
  TempFolder folder;
  // Must stay below folder: members are initialised in the order of their declaration, and this
  // one takes its path from folder.
  std::string ini = folder / "globalconfig.dat";

  void SetUp() override {
    usertest::UserTest::SetUp();
    theTestApp.m_strGlobalConfigPath = ini.c_str();
  }
  CString Read(const char* key) { return CFileDataManager::ReadIniString(ini.c_str(), "UserInfoEdit", key); }
  void Write(const char* key, const char* value) {
    CFileDataManager::WriteIniString(ini.c_str(), "UserInfoEdit", key, value);
  }
  std::string Text(CWnd& dlg, int id) {
    char text[256] = {};
    dlg.GetDlgItemText(id, text, sizeof(text));
    return text;
  }
};

TEST_F(OverlaySettingsTest, MissingSettingsGiveTheDefaultsAndClosingWritesEveryKey) {
  CUserInfoEditDlg dlg;
  ASSERT_TRUE(dlg.Create(IDD_USERINFOEDIT));
  EXPECT_EQ(std::string(dlg.m_strTitle), "User Information Settings");
  EXPECT_EQ(Text(dlg, 6403), "");
  EXPECT_EQ(Text(dlg, 6412), "1");  // the interval's default
  EXPECT_EQ(Text(dlg, 6418), "0");
  EXPECT_EQ(::SendDlgItemMessage(dlg.m_hWnd, 6402, CB_GETCOUNT, 0, 0), 4);
  // The default font depends on the system, so the expected face name is taken from the dialog
  // itself.
  LOGFONT own{};
  dlg.GetFont()->GetLogFont(&own);
  EXPECT_STREQ(dlg.m_logFont.lfFaceName, own.lfFaceName);  // no font stored: the dialog's own
  dlg.SetDlgItemText(6407, "Recorded by Ann");
  ::SendDlgItemMessage(dlg.m_hWnd, 6416, BM_SETCHECK, BST_CHECKED, 0);
  dlg.SendMessage(WM_COMMAND, MAKEWPARAM(6401, BN_CLICKED), 0);  // "Cancel" saves first
  driver.PumpUntilIdle();
  // Closing only has to hide the window; it is destroyed explicitly at the end of the test.
  EXPECT_FALSE(dlg.IsWindowVisible());
  EXPECT_EQ(std::string(Read("xianshineirong")), "Recorded by Ann");
  EXPECT_EQ(std::string(Read("xianshituxing")), "1");
  EXPECT_EQ(std::string(Read("suijibianhuashijian")), "1");
  EXPECT_EQ(std::string(Read("toumingdu")), "0");
  // Every key is written, the empty ones too.
  const std::string stored = TempFolder::Read(ini);
  // The raw file is searched for the name with its equals sign, because a key with an empty value
  // has no value to compare.
  for (const char* key : {"xianshiwenzi", "Xzuobiao1", "Yzuobiao1", "shuipingjuli", "chuizhijuli", "ZiTiyanse",
                          "beijingse", "Xzuobiao2", "Yzuobiao2", "toumingse", "tuxingwenjian"})
    EXPECT_NE(stored.find(std::string(key) + "="), std::string::npos) << key;
  // The font is stored as one comma-separated string that ends in the face name, so finding the
  // face is enough here; the numbers before it vary with the dialog's font.
  EXPECT_TRUE(std::string(Read("ZiTi")).find(own.lfFaceName) != std::string::npos);
  dlg.DestroyWindow();
}

TEST_F(OverlaySettingsTest, StoredSettingsComeBackAndEscapeSavesChanges) {
  Write("xianshiwenzi", "1");
  Write("Xzuobiao1", "12");
  Write("Yzuobiao1", "34");
  // Out of range on purpose: the dialog shows 0, and the save on closing replaces the stored -5
  // with that 0.
  Write("toumingdu", "-5");
  // Colours are stored as decimal COLORREF values with red in the lowest byte: 255 is pure red,
  // and 65280 (0xFF00) is pure green.
  Write("beijingse", "255");
  Write("toumingse", "65280");
  // Thirteen numbers in the order of LOGFONT's fields, then the face name: the height is -20 and
  // the fifth number, 700, is the weight.
  Write("ZiTi", "-20,0,0,0,700,1,0,0,0,0,0,0,0,Serif Test");
  Write("tuxingwenjian", (folder / "absent.bmp").c_str());
  CUserInfoEditDlg dlg;
  ASSERT_TRUE(dlg.Create(IDD_USERINFOEDIT));
  EXPECT_EQ(::SendDlgItemMessage(dlg.m_hWnd, 6415, BM_GETCHECK, 0, 0), BST_CHECKED);
  EXPECT_EQ(Text(dlg, 6403), "12");
  EXPECT_EQ(Text(dlg, 6404), "34");
  EXPECT_EQ(Text(dlg, 6418), "0");  // a negative transparency shows as 0
  EXPECT_EQ(dlg.m_btnBackColor.GetColor(), 255u);
  EXPECT_EQ(dlg.m_btnTransparentColor.GetColor(), 65280u);
  EXPECT_STREQ(dlg.m_logFont.lfFaceName, "Serif Test");
  EXPECT_EQ(dlg.m_logFont.lfWeight, 700);
  EXPECT_EQ(dlg.m_pPreview, nullptr);  // the picture file is missing
  // Changed only in the control, so the value reaches the file only if closing collects the
  // controls first.
  dlg.SetDlgItemText(6405, "25");
  dlg.SendMessage(WM_COMMAND, IDCANCEL, 0);  // Escape
  EXPECT_EQ(std::string(Read("shuipingjuli")), "25");
  EXPECT_EQ(std::string(Read("toumingdu")), "0");
  // A font nobody changed must be written back exactly as it was read, number for number.
  EXPECT_EQ(std::string(Read("ZiTi")), "-20,0,0,0,700,1,0,0,0,0,0,0,0,Serif Test");
  dlg.DestroyWindow();
}

TEST_F(OverlaySettingsTest, CornersAndTheTransparencySlider) {
  CUserInfoEditDlg dlg;
  ASSERT_TRUE(dlg.Create(IDD_USERINFOEDIT));
  // Taken from the system, so that the expected corners hold at whatever screen size the test
  // runs.
  const std::string w = std::to_string(::GetSystemMetrics(SM_CXSCREEN)),
                    h = std::to_string(::GetSystemMetrics(SM_CYSCREEN));
  // The low bit of the index picks the right edge and the next bit the bottom: 3 gives (w, h), 1
  // gives (w, 0), 2 gives (0, h) and 0 gives (0, 0). The last row follows index 2 in the same
  // combo box, so its y has to go back from h to 0.
  const struct {
    int combo, index, x, y;
    std::string ex, ey;
  } cases[] = {{6402, 3, 6403, 6404, w, h},
               {6402, 1, 6403, 6404, w, "0"},
               {6411, 2, 6409, 6410, "0", h},
               {6411, 0, 6409, 6410, "0", "0"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.index);
    ::SendDlgItemMessage(dlg.m_hWnd, c.combo, CB_SETCURSEL, c.index, 0);
    // CB_SETCURSEL does not notify the parent, so the test sends the notification that a user's
    // choice would cause.
    dlg.SendMessage(WM_COMMAND, MAKEWPARAM(c.combo, CBN_SELENDOK),
                    reinterpret_cast<LPARAM>(::GetDlgItem(dlg.m_hWnd, c.combo)));
    EXPECT_EQ(Text(dlg, c.x), c.ex);
    EXPECT_EQ(Text(dlg, c.y), c.ey);
  }
  dlg.m_sldTransparency.SetPos(40);
  // Setting the position in code sends no notification either; this is the one a slider sends when
  // the mouse lets go of it. The code is a negative number, hence the cast to UINT.
  NMHDR nm{::GetDlgItem(dlg.m_hWnd, 6417), 6417, static_cast<UINT>(NM_RELEASEDCAPTURE)};
  dlg.SendMessage(WM_NOTIFY, 6417, reinterpret_cast<LPARAM>(&nm));
  EXPECT_EQ(Text(dlg, 6418), "40");
  EXPECT_EQ(dlg.m_nTransparency, 40);
  dlg.DestroyWindow();
}

TEST_F(OverlaySettingsTest, ThePreviewPictureGivesTheTransparentColour) {
  Gdiplus::Bitmap picture(40, 30, Gdiplus::PixelFormat32bppARGB);
  // One colour all over, so the picked colour does not depend on how the preview scales the
  // picture or on which of its pixels is hit.
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x) picture.SetPixel(x, y, Gdiplus::Color(255, 10, 120, 230));
  const std::string file = folder / "logo.bmp";
  ASSERT_EQ(CGdiplusDrawing::SaveImageAs(&picture, "image/bmp", file.c_str()), 1);
  Write("tuxingwenjian", file.c_str());
  CUserInfoEditDlg dlg;
  ASSERT_TRUE(dlg.Create(IDD_USERINFOEDIT));
  dlg.ShowWindow(SW_SHOW);
  driver.PumpUntilIdle();
  ASSERT_NE(dlg.m_pPreview, nullptr);
  // The press and the release, 5 pixels further on, are both meant to land within the preview; its
  // rectangle is read only after the dialog has been shown and the messages handled.
  const CPoint inside(dlg.m_rcPreview.left + 10, dlg.m_rcPreview.top + 10);
  driver.MouseDown(dlg.m_hWnd, inside);
  driver.MouseMove(dlg.m_hWnd, CPoint(inside.x + 5, inside.y + 5));
  driver.MouseUp(dlg.m_hWnd, CPoint(inside.x + 5, inside.y + 5));
  driver.PumpUntilIdle();
  EXPECT_EQ(dlg.m_btnTransparentColor.GetColor(), RGB(10, 120, 230));
  dlg.SendMessage(WM_COMMAND, IDCANCEL, 0);
  // The colour is saved as a decimal number: 10 + 120 * 256 + 230 * 65536 = 15104010.
  EXPECT_EQ(CFileDataManager::ReadIniInt(ini.c_str(), "UserInfoEdit", "toumingse"),
            static_cast<int>(RGB(10, 120, 230)));
  dlg.DestroyWindow();
}

TEST_F(OverlaySettingsTest, TheWatermarkDialogKeepsItsValuesToItself) {
  CWaterMarkConfigDlg dlg;
  // Set before Create, which carries the members into the controls checked below.
  dlg.m_strImageFile = "mark.png";
  dlg.m_nKeepAspect = 1;
  ASSERT_TRUE(dlg.Create(IDD_WATERMARKCONFIG));
  EXPECT_EQ(std::string(dlg.m_strTitle), "Wartermark Settings");
  EXPECT_EQ(Text(dlg, 7060), "mark.png");
  EXPECT_EQ(::SendDlgItemMessage(dlg.m_hWnd, 7067, BM_GETCHECK, 0, 0), BST_CHECKED);
  for (int id = 7069; id <= 7077; ++id) EXPECT_NE(::GetDlgItem(dlg.m_hWnd, id), nullptr) << id;
  dlg.SendMessage(WM_COMMAND, IDOK, 0);
  EXPECT_FALSE(dlg.IsWindowVisible());
  EXPECT_FALSE(std::filesystem::exists(folder / "prodconfig.dat"));
  dlg.DestroyWindow();
}

}  // namespace
