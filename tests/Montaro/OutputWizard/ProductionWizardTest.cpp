// The production wizard: its usage presets (shipped, the user's, "Customize"), the way through
// its pages with a shipped or a user preset, keeping the settings as a user preset, and the
// settings pages with their sections of "prodconfig.dat".
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "Montaro/Output/EncodeOptionsDlg.h"
#include "Montaro/Output/ProductionWizardDlg.h"
#include "OutputTestApp.h"
#include "ReUse/FileDataManager.h"
#include "ReUse/FileManager.h"
#include "tests/support/ModalDriver.h"
#include "tests/support/UserTestSupport.h"

namespace {

namespace fs = std::filesystem;

// Binary mode keeps "\r\n" as stored, so the tests can compare exact bytes. A file that cannot be
// opened also reads as "", so a test that cares whether the file is there has to ask separately.
std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Replaces the whole file. The stream closes on return, so the text is on disk before a wizard
// opened afterwards reads it.
void WriteFile(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

// A blank line ("\r\n\r\n") separates entries and tabs separate fields: name, size, "wg" with the
// format's index, description. The index counts the lines of "avfor.dat" from 0, so "wg3" is the
// fourth one, "Flash". No separator follows the last entry.
const char kBuiltin[] =
    "Web\t320 x 240\twg3\tFor web pages\r\n\r\n"
    "Disc\t720 x 576\twg0\tFor discs";
// A user entry has a fifth field, the settings text. "wg4" is "WMV".
const char kUser[] = "Mine\t640 x 480\twg4\tMy own\tsettings";

// Runs the wizard against preset and format files in a folder of its own. SetUp() writes the
// shipped files, and a test that needs user presets adds "produse01.dat" before Open(). The tests
// then drive the dialog by messages and read its members, its controls and the files it wrote.
class ProductionWizardTest : public usertest::UserTest {
 protected:
  // theApp outlives a single test, so the prompts it recorded earlier are cleared; some tests
  // check their exact number or the latest one.
  void SetUp() override {
    UserTest::SetUp();
    folder = MakeProgramFolder("production_wizard");
    theApp.prompts.clear();
    theApp.types.clear();
    std::string formats;
    const char* names[] = {"MP4", "MP4 HD", "MP4 mobile", "Flash", "WMV", "MOV", "AVI", "M4V", "MP3", "RM", "GIF"};
    // One line per format: the name for the combo box, a tab, then the information text. The order
    // fixes the format numbers that the presets and the settings file use. The last "\r\n" leaves
    // an empty piece when the text is split.
    for (int i = 0; i < 11; ++i) formats += std::string(names[i]) + "\t" + names[i] + " video\r\n";
    WriteFile(folder / "avfor.dat", formats);
    WriteFile(folder / "produse.dat", kBuiltin);
  }
  // The window goes first, while its folder still exists. Tests that use a dialog of their own
  // leave this wizard without a window, hence the check.
  void TearDown() override {
    if (wizard.GetSafeHwnd()) wizard.DestroyWindow();
    UserTest::TearDown();
    output_paths::SetProgramFolder("");
    fs::remove_all(folder);
  }
  // The window has to be shown, since IsWindowVisible() reports a control as hidden while its
  // parent is hidden.
  void Open() {
    ASSERT_TRUE(wizard.Create(IDD_PRODUCTION_WIZARD));
    wizard.ShowWindow(SW_SHOW);
  }
  // Sends the button's command straight to the dialog and returns after the handler has run. The
  // button itself is not involved, so this reaches the handler even when the button is hidden or
  // disabled.
  void Click(CWnd& wnd, int id) { wnd.SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }
  // Index -1 addresses all rows, so the old selection is cleared first; a negative row then leaves
  // nothing selected. UpdateSelection() is called directly, so the page is up to date on return.
  void Select(int row) {
    CListCtrl& list = wizard.m_pageUsage.m_listUsage;
    list.SetItemState(-1, 0, LVIS_SELECTED);
    if (row >= 0) list.SetItemState(row, LVIS_SELECTED, LVIS_SELECTED);
    wizard.m_pageUsage.UpdateSelection();
  }
  bool Shown(int id) { return ::IsWindowVisible(::GetDlgItem(wizard.GetSafeHwnd(), id)) != FALSE; }
  bool Enabled(int id) { return ::IsWindowEnabled(::GetDlgItem(wizard.GetSafeHwnd(), id)) != FALSE; }
  std::string Ini(const char* section, const char* key) {
    return std::string(CFileDataManager::ReadIniString(output_paths::ProdConfigPath(), section, key));
  }
  fs::path folder;
  CProductionWizardDlg wizard;
};

TEST_F(ProductionWizardTest, UsageListHoldsShippedThenUserPresetsThenCustomize) {
  WriteFile(folder / "produse01.dat", kUser);
  Open();
  CProduction_UsageDlg& usage = wizard.m_pageUsage;
  EXPECT_EQ(usage.m_nBuiltinCount, 2);
  EXPECT_EQ(usage.m_nUserCount, 1);
  ASSERT_EQ(usage.m_listUsage.GetItemCount(), 4);
  const char* rows[] = {"Web", "Disc", "Mine", "Customize"};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(std::string(usage.m_listUsage.GetItemText(i, 0)), rows[i]);
  // The wizard opens with the first row selected, which other tests rely on when they press Next
  // without selecting anything.
  EXPECT_EQ(usage.m_nSelected, 0);

  // The format text comes from looking up the preset's "wg" index: "wg3" gives "Flash video",
  // "wg0" gives "MP4 video". "Customize" has no entry behind it, so its texts are empty, and
  // Delete is enabled just for the user's preset.
  struct Case {
    int row;
    const char* size;
    const char* format;
    const char* description;
    bool deletable;
  } cases[] = {{0, "320 x 240", "Flash video", "For web pages", false},
               {1, "720 x 576", "MP4 video", "For discs", false},
               {2, "640 x 480", "WMV video", "My own", true},
               {3, "", "", "", false}};
  for (const Case& c : cases) {
    Select(c.row);
    EXPECT_EQ(usage.m_nSelected, c.row);
    EXPECT_EQ(std::string(ItemText(usage, IDC_PROD_USAGE_SIZE)), c.size) << c.row;
    EXPECT_EQ(std::string(ItemText(usage, IDC_PROD_USAGE_FORMAT)), c.format) << c.row;
    EXPECT_EQ(std::string(ItemText(usage, IDC_PROD_USAGE_DESCRIPTION)), c.description) << c.row;
    EXPECT_EQ(::IsWindowEnabled(::GetDlgItem(usage.GetSafeHwnd(), IDC_PROD_USAGE_DELETE)) != FALSE, c.deletable);
  }
}

TEST_F(ProductionWizardTest, MissingPresetFilesLeaveOnlyCustomize) {
  // SetUp() wrote this file and no user file exists, so both sources are missing and "Customize"
  // moves up to row 0.
  fs::remove(folder / "produse.dat");
  Open();
  EXPECT_EQ(wizard.m_pageUsage.m_listUsage.GetItemCount(), 1);
  EXPECT_EQ(wizard.m_pageUsage.m_nBuiltinCount, 0);
  EXPECT_FALSE(wizard.m_pageUsage.IsBuiltinSelected());  // "Customize" walks page by page
}

TEST_F(ProductionWizardTest, ShippedPresetJumpsBetweenFirstAndLastPage) {
  Open();
  EXPECT_FALSE(Shown(IDC_PROD_COMPLETE));
  EXPECT_FALSE(Enabled(IDC_PROD_PREV));
  // Row 0, "Web", is still selected, so Next goes from page 0 straight to page 3. Previous below
  // returns to 0, not to 2.
  Click(wizard, IDC_PROD_NEXT);
  EXPECT_EQ(wizard.m_nCurPage, 3);
  EXPECT_TRUE(Shown(IDC_PROD_COMPLETE));
  EXPECT_FALSE(Shown(IDC_PROD_NEXT));
  EXPECT_FALSE(Shown(IDC_PROD_SAVE));  // a shipped preset cannot be replaced
  EXPECT_TRUE(wizard.m_pageSaveas.IsWindowVisible());
  EXPECT_FALSE(wizard.m_pageUsage.IsWindowVisible());
  Click(wizard, IDC_PROD_PREV);
  EXPECT_EQ(wizard.m_nCurPage, 0);
  EXPECT_FALSE(Enabled(IDC_PROD_PREV));
  EXPECT_TRUE(Shown(IDC_PROD_NEXT));
  EXPECT_TRUE(wizard.m_pageUsage.IsWindowVisible());
}

TEST_F(ProductionWizardTest, CustomizeWalksEveryPageAndOffersSave) {
  Open();
  // Two shipped presets and no user preset put "Customize" at row 2.
  Select(2);  // "Customize"
  const int expected[] = {1, 2, 3};
  for (int page : expected) {
    Click(wizard, IDC_PROD_NEXT);
    EXPECT_EQ(wizard.m_nCurPage, page);
    EXPECT_TRUE(wizard.m_apPages[page]->IsWindowVisible());
    EXPECT_EQ(Shown(IDC_PROD_SAVE), page == 3);
    EXPECT_EQ(Shown(IDC_PROD_COMPLETE), page == 3);
  }
  // The page fills the wizard above the button strip.
  CRect client, page;
  wizard.GetClientRect(&client);
  wizard.m_pageSaveas.GetWindowRect(&page);
  // GetWindowRect() gives screen coordinates and GetClientRect() client ones, so only the heights
  // are compared, not the positions.
  EXPECT_EQ(page.Height(), client.Height() - 50);
  // With "Customize" selected, Previous steps back one page, and the buttons of the last page
  // disappear again.
  Click(wizard, IDC_PROD_PREV);
  EXPECT_EQ(wizard.m_nCurPage, 2);
  EXPECT_FALSE(Shown(IDC_PROD_SAVE));
  EXPECT_TRUE(Enabled(IDC_PROD_PREV));
}

TEST_F(ProductionWizardTest, SavingPresetsAppendsOrReplacesByName) {
  WriteFile(folder / "produse01.dat", kUser);
  Open();
  Select(3);  // "Customize"
  // Three steps lead to page 3, where Save is offered.
  for (int i = 0; i < 3; ++i) Click(wizard, IDC_PROD_NEXT);
  wizard.m_pageEditConfig.SetDlgItemText(IDC_PROD_NAME, "Phone");
  wizard.m_pageEditConfig.SetDlgItemText(IDC_PROD_DESCRIPTION, "Small");
  // SetCurSel() sends no notification, so the "wg7" expected below shows that saving reads the
  // combo box itself.
  wizard.m_pageEditConfig.m_cbFormat.SetCurSel(7);
  wizard.m_pageOthers.SetDlgItemText(IDC_PROD_WIDTH, "480");
  wizard.m_pageOthers.SetDlgItemText(IDC_PROD_HEIGHT, "320");
  Click(wizard, IDC_PROD_SAVE);
  CProduction_UsageDlg& usage = wizard.m_pageUsage;
  // Two shipped presets, "Mine", "Phone" and "Customize" make five rows; the new preset goes in
  // before "Customize".
  ASSERT_EQ(usage.m_listUsage.GetItemCount(), 5);
  EXPECT_EQ(std::string(usage.m_listUsage.GetItemText(3, 0)), "Phone");
  EXPECT_EQ(std::string(usage.m_listUsage.GetItemText(4, 0)), "Customize");
  EXPECT_EQ(usage.m_nUserCount, 2);
  ASSERT_FALSE(theApp.prompts.empty());
  EXPECT_EQ(theApp.prompts.back(), "It's ok.");
  std::string stored = ReadFile(folder / "produse01.dat");
  // The existing entry stays byte for byte, then come the separator and the new entry. The two
  // edits "480" and "320" are joined to "480 x 320", and the tab at the end opens the settings
  // field.
  const std::string head = std::string(kUser) + "\r\n\r\nPhone\t480 x 320\twg7\tSmall\t";
  EXPECT_EQ(stored.substr(0, head.size()), head);
  // The separator stands between entries, not after the last one.
  EXPECT_NE(stored.substr(stored.size() - 4), "\r\n\r\n");
  EXPECT_EQ(stored.find("\r\n\r\n", head.size()), std::string::npos);  // the settings text keeps the entry whole

  // The same name, in other letters, replaces that entry in place.
  wizard.m_pageEditConfig.SetDlgItemText(IDC_PROD_NAME, "MINE");
  Click(wizard, IDC_PROD_SAVE);
  EXPECT_EQ(usage.m_listUsage.GetItemCount(), 5);
  EXPECT_EQ(std::string(usage.m_listUsage.GetItemText(2, 0)), "MINE");
  stored = ReadFile(folder / "produse01.dat");
  // rfind() with position 0 can match only at the start of the text, so this checks that the
  // replaced entry is still the first.
  EXPECT_EQ(stored.rfind("MINE\t480 x 320\twg7\tSmall\t", 0), 0u);
  EXPECT_NE(stored.find("\r\n\r\nPhone\t"), std::string::npos);

  // A shipped preset's name makes a user preset of its own; the shipped entry stays.
  wizard.m_pageEditConfig.SetDlgItemText(IDC_PROD_NAME, "web");
  Click(wizard, IDC_PROD_SAVE);
  // Two shipped presets, "MINE", "Phone", "web" and "Customize" make six. The name is compared
  // with the user's entries, not with the shipped ones.
  EXPECT_EQ(usage.m_listUsage.GetItemCount(), 6);
  EXPECT_EQ(std::string(usage.m_listUsage.GetItemText(0, 0)), "Web");
  EXPECT_EQ(std::string(usage.m_arrPresets[0]), "Web\t320 x 240\twg3\tFor web pages");
}

// A description typed over several lines is kept: in the settings file, in the preset saved from
// them, and on the usage page that shows the preset.
TEST_F(ProductionWizardTest, ADescriptionOverSeveralLinesIsKept) {
  Open();
  Select(2);  // "Customize"
  for (int i = 0; i < 3; ++i) Click(wizard, IDC_PROD_NEXT);
  // Single line breaks stay inside an entry, because entries end at a blank line. The backslash
  // checks that a path comes through unchanged as well.
  const char description[] = "Small\r\nfor phones\r\nC:\\clips";
  wizard.m_pageEditConfig.SetDlgItemText(IDC_PROD_NAME, "Phone");
  wizard.m_pageEditConfig.SetDlgItemText(IDC_PROD_DESCRIPTION, description);
  Click(wizard, IDC_PROD_SAVE);
  EXPECT_EQ(Ini("Production_EditConfig", "miaoshu"), description);
  ASSERT_FALSE(theApp.prompts.empty());
  EXPECT_EQ(theApp.prompts.back(), "It's ok.");
  EXPECT_NE(ReadFile(folder / "produse01.dat").find("\twg0\t" + std::string(description) + "\t"), std::string::npos);
  // The row that held "Customize" before saving now holds "Phone".
  Select(2);  // the new preset
  EXPECT_EQ(std::string(wizard.m_pageUsage.m_strDescription), description);
}

TEST_F(ProductionWizardTest, DeletingTheOnlyUserPresetEmptiesItsFile) {
  WriteFile(folder / "produse01.dat", kUser);
  Open();
  CProduction_UsageDlg& usage = wizard.m_pageUsage;
  // With nothing selected, Delete asks for a selection and removes nothing.
  Select(-1);
  Click(usage, IDC_PROD_USAGE_DELETE);
  ASSERT_EQ(theApp.prompts.size(), 1u);
  EXPECT_EQ(theApp.prompts[0], "Please select an item.");
  // The button is disabled for this row, but Click() reaches the handler anyway, so the handler
  // itself has to refuse.
  Select(0);  // a shipped preset is not deleted
  Click(usage, IDC_PROD_USAGE_DELETE);
  EXPECT_EQ(usage.m_listUsage.GetItemCount(), 4);
  Select(2);
  Click(usage, IDC_PROD_USAGE_DELETE);
  EXPECT_EQ(usage.m_listUsage.GetItemCount(), 3);
  EXPECT_EQ(usage.m_nUserCount, 0);
  // Checked before the content, since ReadFile() returns "" for a missing file too.
  EXPECT_TRUE(fs::exists(folder / "produse01.dat"));
  EXPECT_EQ(ReadFile(folder / "produse01.dat"), "");
  EXPECT_EQ(theApp.prompts.back(), "It's ok.");
  // Read again, the empty file gives no entries.
  wizard.DestroyWindow();
  // The same dialog object is created again, so its list and counts have to be rebuilt from the
  // files instead of added to the old ones.
  Open();
  EXPECT_EQ(wizard.m_pageUsage.m_nUserCount, 0);
  EXPECT_EQ(wizard.m_pageUsage.m_listUsage.GetItemCount(), 3);
}

TEST_F(ProductionWizardTest, CompleteSavesThePagesAndCancelSavesNothing) {
  {
    CProductionWizardDlg dlg;
    // DoModal() does not return until the dialog ends, so the driver must be in place before the
    // call. The command is posted, which lets the callback return and leaves the closing to the
    // dialog's own message loop.
    usertest::ModalDriver modal("#32770", "Production wizard", [](HWND hwnd) {
      ::PostMessage(hwnd, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  }
  EXPECT_FALSE(fs::exists(output_paths::ProdConfigPath().GetString()));
  {
    CProductionWizardDlg dlg;
    // Posted messages are handled in order, so Next has reached the last page before Complete
    // arrives.
    usertest::ModalDriver modal("#32770", "Production wizard", [](HWND hwnd) {
      ::PostMessage(hwnd, WM_COMMAND, MAKEWPARAM(IDC_PROD_NEXT, BN_CLICKED), 0);
      ::PostMessage(hwnd, WM_COMMAND, MAKEWPARAM(IDC_PROD_COMPLETE, BN_CLICKED), 0);
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
  }
  // Next jumped over pages 1 and 2, yet their sections are written too: Complete saves all the
  // pages, shown or not.
  EXPECT_EQ(Ini("Production_Saveas", "shipinmingcheng"), "Untitled");
  EXPECT_EQ(Ini("Production_Others", "kuan"), "80");
  EXPECT_EQ(Ini("Production_Others", "gao"), "60");
  EXPECT_EQ(Ini("Production_EditConfig", "wenjiangeshi"), "0");
}

TEST_F(ProductionWizardTest, ThumbnailSizeChoiceFillsWidthAndHeight) {
  Open();
  CProduction_OthersDlg& others = wizard.m_pageOthers;
  EXPECT_EQ(others.m_cbSize.GetCount(), 26);
  struct Case {
    const char* size;
    const char* width;
    const char* height;
  } cases[] = {{"640 x 480", "640", "480"}, {"80 x 60", "80", "60"}, {"1600 x 1200", "1600", "1200"}};
  for (const Case& c : cases) {
    others.m_cbSize.SetCurSel(others.m_cbSize.FindStringExact(-1, c.size));
    // SetCurSel() does not notify the dialog, so the message a user's choice would cause is sent
    // by hand.
    others.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_PROD_SIZE, CBN_SELENDOK),
                       reinterpret_cast<LPARAM>(others.m_cbSize.GetSafeHwnd()));
    EXPECT_EQ(std::string(ItemText(others, IDC_PROD_WIDTH)), c.width);
    EXPECT_EQ(std::string(ItemText(others, IDC_PROD_HEIGHT)), c.height);
  }
  // Typed freely, the edits are saved as they stand, with the extras' check boxes.
  others.SetDlgItemText(IDC_PROD_WIDTH, "123");
  ::CheckDlgButton(others.GetSafeHwnd(), 7091, BST_CHECKED);
  others.SaveSettings();
  EXPECT_EQ(Ini("Production_Others", "kuan"), "123");
  EXPECT_EQ(Ini("Production_Others", "xianshishuiyin"), "1");
  EXPECT_EQ(Ini("Production_Others", "baokuoshipinheban"), "0");
  // The member is cleared so that "123" can only come back from the file.
  others.m_strWidth = "";
  others.LoadSettings();
  EXPECT_EQ(std::string(others.m_strWidth), "123");
}

TEST_F(ProductionWizardTest, FormatPageListsFormatsAndSavesOnlyItsKeys) {
  Open();
  CProduction_EditConfigDlg& edit = wizard.m_pageEditConfig;
  EXPECT_EQ(edit.m_cbFormat.GetCount(), 11);
  // Eleven lines, each ended by "\r\n", split into twelve pieces; the combo box leaves out the
  // empty one.
  EXPECT_EQ(edit.m_arrFormatLines.GetSize(), 12);  // the empty piece after the last line lists nothing
  EXPECT_EQ(std::string(ItemText(edit, IDC_PROD_FORMAT_INFO)), "MP4 video");
  edit.m_cbFormat.SetCurSel(5);
  edit.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_PROD_FORMAT, CBN_SELENDOK),
                   reinterpret_cast<LPARAM>(edit.m_cbFormat.GetSafeHwnd()));
  EXPECT_EQ(std::string(ItemText(edit, IDC_PROD_FORMAT_INFO)), "MOV video");
  edit.SetDlgItemText(IDC_PROD_NAME, "Name");
  // Gives a hidden box a selection, so its text would turn up in the file if it were saved.
  edit.m_cbMp3Quality.SetCurSel(3);
  edit.SaveSettings();
  EXPECT_EQ(Ini("Production_EditConfig", "peizhimingcheng"), "Name");
  EXPECT_EQ(Ini("Production_EditConfig", "wenjiangeshi"), "5");
  EXPECT_EQ(Ini("Production_EditConfig", "tongshishengchengMP"), "0");
  const std::string stored = ReadFile(output_paths::ProdConfigPath().GetString());
  EXPECT_EQ(stored.find("kbps"), std::string::npos);  // the hidden boxes are never saved
  EXPECT_EQ(stored.find("iPod"), std::string::npos);
}

TEST_F(ProductionWizardTest, ParametersPicksTheFormatsOptionDialog) {
  const int expected[] = {IDD_ENCODE_MP4,
                          IDD_ENCODE_MP4,
                          IDD_ENCODE_MP4,
                          IDD_FLASH_OPTIONS,
                          IDD_ENCODE_WMV,
                          IDD_ENCODE_MOV,
                          IDD_ENCODE_AVI,
                          IDD_ENCODE_M4V,
                          IDD_ENCODE_MP3,
                          IDD_ENCODE_RM,
                          IDD_ENCODE_GIF,
                          0,
                          0};
  // -1 stands for no selection, and 11 and 12 lie past the last format; all three give 0. The
  // conditional keeps expected[] from being indexed with -1.
  for (int i = -1; i < 13; ++i) EXPECT_EQ(CProduction_EditConfigDlg::OptionDialogFor(i), i < 0 ? 0 : expected[i]) << i;
  Open();
  CProduction_EditConfigDlg& edit = wizard.m_pageEditConfig;
  edit.m_cbFormat.SetCurSel(2);
  HWND seen = nullptr;
  {
    // The driver waits for a dialog with this title, so seen stays null if format 2 opens a
    // different one.
    usertest::ModalDriver modal("#32770", "MP4 Encoding Settings", [&](HWND hwnd) {
      seen = hwnd;
      ::PostMessage(hwnd, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    });
    Click(edit, IDC_PROD_PARAMETERS);
  }
  EXPECT_NE(seen, nullptr);
}

TEST_F(ProductionWizardTest, OutputPageStartsUntitledAtTheSystemRoot) {
  Open();
  CProduction_SaveasDlg& saveas = wizard.m_pageSaveas;
  EXPECT_EQ(std::string(ItemText(saveas, IDC_PROD_OUTPUT_NAME)), "Untitled");
  const char drive = CFileManager::GetSystemDriveLetter();
  // A drive letter such as C gives "C:\"; where there is none, the root is "/". The cast is needed
  // because isalpha() is undefined for negative char values.
  const std::string root = isalpha(static_cast<unsigned char>(drive)) ? std::string(1, drive) + ":\\" : "/";
  EXPECT_EQ(std::string(ItemText(saveas, IDC_PROD_OUTPUT_FOLDER)), root);
  saveas.SetDlgItemText(IDC_PROD_OUTPUT_NAME, "clip one");
  saveas.SetDlgItemText(IDC_PROD_OUTPUT_FOLDER, "/videos/out");
  saveas.SaveSettings();
  EXPECT_EQ(Ini("Production_Saveas", "shipinmingcheng"), "clip one");
  EXPECT_EQ(Ini("Production_Saveas", "baocundao"), "/videos/out");
}

}  // namespace
