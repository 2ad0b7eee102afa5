// The output wizard driven like a user would: the order of its pages with Prev and Next, the
// choices of the profile page reaching the output settings, the profile grid, and the upload and
// disc pages' values.
#include <gtest/gtest.h>

#include <filesystem>

#include "Montaro/Output/OutputDlg.h"
#include "OutputTestApp.h"
#include "platform/user/ShlObj.h"
#include "tests/support/ModalDriver.h"
#include "tests/support/UserTestSupport.h"

// The header declares theApp as extern, and this is its definition, shared by the tests that
// include that header. As a global it is built before the first test runs, so the MFC application
// object exists when the first window is made.
OutputTestApp theApp;

namespace {

namespace fs = std::filesystem;

// A control counts as visible only if its parents are visible too, so the wizard has to be shown
// first. An id that does not exist gives false as well.
bool Visible(CWnd& wnd, int id) { return ::IsWindowVisible(::GetDlgItem(wnd.m_hWnd, id)) != FALSE; }
bool Enabled(CWnd& wnd, int id) { return ::IsWindowEnabled(::GetDlgItem(wnd.m_hWnd, id)) != FALSE; }

// GetCurSel gives -1 when nothing is selected; the text then stays empty instead of being asked
// for with a bad index.
CString ComboText(COutput_DeviceDlg& page, int box) {
  CString text;
  const int sel = page.m_boxes[box].GetCurSel();
  if (sel >= 0) page.m_boxes[box].GetLBText(sel, text);
  return text;
}

// Unlike the fixtures of the dialog tests, this one leaves theApp.prompts alone, so a test that
// counts message boxes has to empty the list itself.
class OutputWizardTest : public usertest::UserTest {
 protected:
  void SetUp() override {
    UserTest::SetUp();
    folder = MakeProgramFolder("output_wizard");
  }
  void TearDown() override {
    UserTest::TearDown();
    output_paths::SetProgramFolder("");
    fs::remove_all(folder);
  }
  // Clicks the middle of the control, in the client coordinates of wnd: a button from (10, 20) to
  // (90, 44) is hit at (50, 32). The messages are pumped before it returns, so the handlers have
  // run when the caller checks the result.
  void Click(CWnd& wnd, int id) {
    driver.Click(wnd.m_hWnd, ChildRect(wnd.m_hWnd, id).CenterPoint());
    driver.PumpUntilIdle();
  }
  fs::path folder;
};

TEST_F(OutputWizardTest, PagesFollowTheStepsBackAndForth) {
  COutputDlg wizard;
  ASSERT_TRUE(wizard.Create(IDD_OUTPUT));
  wizard.ShowWindow(SW_SHOW);
  driver.PumpUntilIdle();
  EXPECT_EQ(std::string(wizard.m_strTitle), "Output");
  // The wizard keeps one page object per choice as a member and points m_pCurrentPage at the one
  // on show, so comparing addresses is enough to tell the pages apart.
  EXPECT_EQ(wizard.m_pCurrentPage, &wizard.m_dlgSel);
  EXPECT_FALSE(Visible(wizard, IDC_OUTPUT_PREV));
  EXPECT_TRUE(Visible(wizard, IDC_OUTPUT_NEXT));
  EXPECT_EQ(std::string(wizard.GetStripTitle()), "Step 1: Choose what to make");
  EXPECT_EQ(wizard.m_dlgSel.IsDlgButtonChecked(IDC_SEL_FILE), BST_CHECKED);
  // Upload and disc are not offered.
  EXPECT_FALSE(Visible(wizard.m_dlgSel, IDC_SEL_UPLOAD));
  EXPECT_FALSE(Enabled(wizard.m_dlgSel, IDC_SEL_DISK));

  // Device, Next: the device page with its label; Prev; File, Next: the format page.
  Click(wizard.m_dlgSel, IDC_SEL_DEVICE);
  // The click changes only the page's own m_nKind; the kind in the wizard's settings is checked
  // after Next.
  EXPECT_EQ(wizard.m_dlgSel.m_nKind, 1);
  Click(wizard, IDC_OUTPUT_NEXT);
  EXPECT_EQ(wizard.m_settings.kind, kOutputDevice);
  EXPECT_EQ(wizard.m_pCurrentPage, &wizard.m_dlgDevice);
  EXPECT_EQ(std::string(ItemText(wizard.m_dlgDevice, IDC_DEVICE_LABEL)), "Device:");
  EXPECT_EQ(std::string(wizard.GetStripTitle()), "Step 2: Output to a device");
  EXPECT_TRUE(::IsWindowVisible(wizard.m_dlgDevice.m_hWnd));
  EXPECT_FALSE(::IsWindowVisible(wizard.m_dlgSel.m_hWnd));
  // The device page and the format page have a catalogue each, with 5 and 9 profiles. The numbers
  // depend on the shipped data files that MakeProgramFolder copies, so a change to those files
  // changes them.
  EXPECT_EQ(wizard.m_dlgDevice.m_catalogue.GetProfileCount(), 5);
  Click(wizard, IDC_OUTPUT_PREV);
  EXPECT_EQ(wizard.m_pCurrentPage, &wizard.m_dlgSel);
  EXPECT_FALSE(Visible(wizard, IDC_OUTPUT_PREV));
  // The second time, the same step leads to another page: the kind is read again on every Next and
  // not kept from the first pass.
  Click(wizard.m_dlgSel, IDC_SEL_FILE);
  Click(wizard, IDC_OUTPUT_NEXT);
  EXPECT_EQ(wizard.m_settings.kind, kOutputFile);
  EXPECT_EQ(wizard.m_pCurrentPage, &wizard.m_dlgFormat);
  EXPECT_EQ(std::string(ItemText(wizard.m_dlgFormat, IDC_DEVICE_LABEL)), "Format:");
  EXPECT_EQ(wizard.m_dlgFormat.m_catalogue.GetProfileCount(), 9);

  // Step 2: the create page, Next hidden; Prev shows the format page again with the defaults.
  wizard.m_dlgFormat.m_boxes[kBoxFrameRate].SetCurSel(0);
  Click(wizard, IDC_OUTPUT_NEXT);
  // m_nStep counts from 0 and the titles from 1, so step 2 is shown as "Step 3".
  EXPECT_EQ(wizard.m_nStep, 2);
  EXPECT_EQ(wizard.m_pCurrentPage, &wizard.m_dlgCreate);
  EXPECT_FALSE(Visible(wizard, IDC_OUTPUT_NEXT));
  EXPECT_FALSE(Enabled(wizard, IDC_OUTPUT_NEXT));
  EXPECT_EQ(std::string(wizard.GetStripTitle()), "Step 3: Create");
  EXPECT_EQ(std::string(wizard.m_dlgCreate.GetStatus()), "Ready");
  Click(wizard, IDC_OUTPUT_PREV);
  EXPECT_EQ(wizard.m_nStep, 1);
  EXPECT_EQ(wizard.m_pCurrentPage, &wizard.m_dlgFormat);
  EXPECT_TRUE(Visible(wizard, IDC_OUTPUT_NEXT));
  // Item 0 was selected before Next, yet the default is back: showing the page again fills its
  // lists anew and drops the earlier choice.
  EXPECT_EQ(std::string(ComboText(wizard.m_dlgFormat, kBoxFrameRate)), "25 fps");
  // The page rectangle lies below the title strip and above the bottom band.
  CRect client;
  wizard.GetClientRect(&client);
  // With a client area of 700 by 500 and a title that ends at 30, the strip runs from (100, 30) to
  // (700, 50) and the page from (0, 50) to (700, 460).
  EXPECT_EQ(wizard.m_rcTitleStrip, CRect(100, wizard.m_rcTitle.bottom, client.right, wizard.m_rcTitle.bottom + 20));
  EXPECT_EQ(wizard.m_rcPage, CRect(0, wizard.m_rcTitleStrip.bottom, client.right, client.bottom - 40));
  wizard.DestroyWindow();
}

TEST_F(OutputWizardTest, ProfilePageChoicesReachTheOutputSettings) {
  COutputDlg wizard;
  ASSERT_TRUE(wizard.Create(IDD_OUTPUT));
  wizard.ShowWindow(SW_SHOW);
  // No choice is made on the first page: the file output is already checked there, so Next leads
  // to the format page.
  Click(wizard, IDC_OUTPUT_NEXT);
  COutput_DeviceDlg& page = wizard.m_dlgFormat;
  ASSERT_EQ(wizard.m_pCurrentPage, &page);
  // The defaults of the first profile (MP4).
  EXPECT_EQ(std::string(ComboText(page, kBoxVideoEncoder)), "H.264");
  EXPECT_EQ(std::string(ComboText(page, kBoxResolution)), "640*480");
  EXPECT_EQ(std::string(ComboText(page, kBoxVideoBitrate)), "1500 kbps");
  EXPECT_EQ(std::string(ComboText(page, kBoxChannels)), "2 (Stereo)");
  EXPECT_EQ(std::string(page.m_strFolder), (folder / "Output").string());
  // The default folder is not among those MakeProgramFolder makes, so it was created by the time
  // the page is shown.
  EXPECT_TRUE(fs::is_directory(folder / "Output"));
  // Eight digits of the date, the underscore and six digits of the time make 15.
  EXPECT_EQ(page.m_strFileName.GetLength(), 15);  // the construction time, %Y%m%d_%H%M%S

  // The user names the file and picks other items.
  page.SetDlgItemText(IDC_DEVICE_NAME, "clip");
  // SelectString takes the first item that begins with the text, so "29.97" finds "29.97 fps"; -1
  // makes the search start at the top. The short texts below work the same way.
  page.m_boxes[kBoxFrameRate].SelectString(-1, "29.97");
  page.m_boxes[kBoxResolution].SelectString(-1, "320*240");
  page.m_boxes[kBoxVideoBitrate].SelectString(-1, "800");
  page.m_boxes[kBoxSampleRate].SelectString(-1, "22050");
  page.m_boxes[kBoxChannels].SelectString(-1, "1");
  page.m_boxes[kBoxAudioBitrate].SelectString(-1, "64");
  Click(wizard, IDC_OUTPUT_NEXT);
  // A reference into the wizard and not a copy, so it shows what the last Next wrote.
  const OutputSettings& s = wizard.m_settings;
  // The path is put together from the folder, the typed name and the extension of the chosen
  // profile; the user typed no ".mp4".
  EXPECT_EQ(std::string(s.outputPath), (folder / "Output" / "clip.mp4").string());
  EXPECT_EQ(std::string(s.outputFolder), (folder / "Output").string());
  EXPECT_STREQ(s.videoEncoder, "H.264");
  EXPECT_FLOAT_EQ(s.frameRate, 29.97f);
  EXPECT_EQ(s.width, 320);
  EXPECT_EQ(s.height, 240);
  EXPECT_EQ(s.videoBitrate, 800);
  EXPECT_STREQ(s.audioEncoder, "AAC");
  EXPECT_EQ(s.sampleRate, 22050);
  EXPECT_EQ(s.channels, 1);
  EXPECT_EQ(s.audioBitrate, 64);
  wizard.DestroyWindow();
}

// The user types a name with blanks and accents, then picks a folder with "...": the name typed
// stays, and the output goes into the chosen folder under that name.
TEST_F(OutputWizardTest, ANameTypedBeforeChoosingTheFolderIsKept) {
  COutputDlg wizard;
  ASSERT_TRUE(wizard.Create(IDD_OUTPUT));
  wizard.ShowWindow(SW_SHOW);
  Click(wizard, IDC_OUTPUT_NEXT);
  COutput_DeviceDlg& page = wizard.m_dlgFormat;
  ASSERT_EQ(wizard.m_pCurrentPage, &page);
  // Blanks, an apostrophe and letters outside ASCII: the folder has to come through the browse
  // dialog and the settings byte for byte.
  const fs::path chosen = folder / "Mes vidéos d'été";
  fs::create_directories(chosen);
  // So far the name is only in the edit control. The browse handler has to preserve it when it
  // puts the chosen folder into the page.
  page.SetDlgItemText(IDC_DEVICE_NAME, "Les vacances à la mer");
  {
    // Made before the click, because the browse dialog is modal and the click does not return
    // until it closes.
    usertest::ModalDriver d("#32770", "Browse For Folder", [&](HWND dlg) {
      // Inside the lambda a failed ASSERT leaves only the lambda, not the test.
      ASSERT_TRUE(dlg);
      SetDlgItemText(dlg, IDC_BROWSE_PATH, chosen.c_str());
      usertest::Press(VK_RETURN);
    });
    Click(page, IDC_DEVICE_BROWSE);
  }
  CString name, where;
  page.GetDlgItemText(IDC_DEVICE_NAME, name);
  page.GetDlgItemText(IDC_DEVICE_FOLDER, where);
  EXPECT_EQ(std::string(name), "Les vacances à la mer");
  EXPECT_EQ(std::string(where), chosen.string());
  Click(wizard, IDC_OUTPUT_NEXT);
  EXPECT_EQ(std::string(wizard.m_settings.outputPath), (chosen / "Les vacances à la mer.mp4").string());
  EXPECT_EQ(std::string(wizard.m_settings.outputFolder), chosen.string());
  wizard.DestroyWindow();
}

// An output path that does not fit the 260-byte field is refused with a message and the wizard
// stays on the page; one that just fits is taken whole.
TEST_F(OutputWizardTest, AnOutputPathTooLongIsRefusedNotCut) {
  COutputDlg wizard;
  ASSERT_TRUE(wizard.Create(IDD_OUTPUT));
  wizard.ShowWindow(SW_SHOW);
  Click(wizard, IDC_OUTPUT_NEXT);
  COutput_DeviceDlg& page = wizard.m_dlgFormat;
  // The slash is part of the prefix, so the lengths below count every byte of the finished path.
  const std::string prefix = page.m_strFolder.GetString() + std::string("/");
  const std::string extension = ".mp4";
  // Boxes shown in earlier tests would spoil the count, and the fixture does not remove them.
  theApp.prompts.clear();
  // With a prefix of 40 bytes and 4 for the extension, the name gets 216 and the path has 260. The
  // terminating zero would need a 261st byte, which the field does not have.
  const std::string tooLong(260 - prefix.size() - extension.size(), 'n');  // 260 bytes in all
  page.SetDlgItemText(IDC_DEVICE_NAME, tooLong.c_str());
  Click(wizard, IDC_OUTPUT_NEXT);
  // An ASSERT, since the next check reads prompts[0].
  ASSERT_EQ(theApp.prompts.size(), 1u);
  EXPECT_EQ(theApp.prompts[0],
            "The output path is longer than 259 characters. Please choose a shorter name or folder.");
  EXPECT_EQ(wizard.m_nStep, 1);
  EXPECT_EQ(wizard.m_pCurrentPage, &page);
  // The refusal comes before anything is stored: the field stays empty and holds no shortened
  // path.
  EXPECT_STREQ(wizard.m_settings.outputPath, "");

  // One byte less: 259 bytes and the terminating zero fill the field exactly.
  const std::string fits(tooLong.size() - 1, 'n');  // 259 bytes
  page.SetDlgItemText(IDC_DEVICE_NAME, fits.c_str());
  Click(wizard, IDC_OUTPUT_NEXT);
  // Still the one message from the first try, so this path was accepted without another.
  EXPECT_EQ(theApp.prompts.size(), 1u);
  EXPECT_EQ(wizard.m_nStep, 2);
  EXPECT_EQ(std::string(wizard.m_settings.outputPath), prefix + fits + extension);
  wizard.DestroyWindow();
}

// A grid picker that remembers how it was opened and answers with a fixed cell. What it remembers
// outlives the picker (the wizard makes and deletes it): Forget starts each case afresh.
class FakePicker : public COutputProfilePicker {
 public:
  // Static, so that the test can read them without a pointer to the picker, which the wizard owns.
  static inline int opened = 0;
  static inline CRect rect;
  static inline int items = 0;
  // The cell the picker always reports. Forget leaves it alone, as it is an answer and not a
  // record.
  static inline int selected = 2;
  static void Forget() {
    opened = 0;
    rect = CRect();
    items = 0;
  }
  // Succeeds when there are labels to show; the window and the second array are not looked at.
  BOOL Create(CWnd*, CPtrArray* labels, CPtrArray*) override { return labels != nullptr; }
  void Open(int itemCount, HWND, const CRect& screenRect) override {
    ++opened;
    items = itemCount;
    rect = screenRect;
  }
  void Close() override {}
  int GetSelected() const override { return selected; }
};

TEST_F(OutputWizardTest, LabelRowOpensTheGridAndItsChoiceRefillsTheLists) {
  FakePicker::Forget();
  // Set before the wizard is made, so that no picker can be created without it. The wizard deletes
  // what the factory returns, hence the new object on each call.
  SetProfilePickerFactory([]() -> COutputProfilePicker* { return new FakePicker; });
  COutputDlg wizard;
  ASSERT_TRUE(wizard.Create(IDD_OUTPUT));
  wizard.ShowWindow(SW_SHOW);
  Click(wizard, IDC_OUTPUT_NEXT);
  COutput_DeviceDlg& page = wizard.m_dlgFormat;
  // The label row is an area of the page and not a control with an id, so the click goes to its
  // rectangle directly.
  driver.Click(page.m_hWnd, page.m_rcLabelRow.CenterPoint());
  driver.PumpUntilIdle();
  EXPECT_EQ(FakePicker::opened, 1);
  EXPECT_EQ(FakePicker::items, 9);
  // The grid opens one pixel below the row, 100 wider and 200 high: a row from (10, 20) to (200,
  // 44) gives (10, 45) to (300, 245). Open takes screen coordinates, hence the conversion after
  // it.
  CRect expected(page.m_rcLabelRow.left, page.m_rcLabelRow.bottom + 1, page.m_rcLabelRow.right + 100,
                 page.m_rcLabelRow.bottom + 201);
  page.ClientToScreen(&expected);
  EXPECT_EQ(FakePicker::rect, expected);
  // A click elsewhere opens nothing.
  driver.Click(page.m_hWnd, CPoint(page.m_rcLabelRow.left, page.m_rcLabelRow.bottom + 40));
  EXPECT_EQ(FakePicker::opened, 1);
  // The message carries no index. The page has to ask the picker with GetSelected, which answers
  // 2.
  page.SendMessage(UM_GRID_ITEM_SELECTED, 0, 0);
  EXPECT_EQ(page.m_catalogue.GetChosenIndex(), 2);
  const FormatProfile chosen = page.m_catalogue.GetProfile(2);
  CString first;
  page.m_boxes[kBoxVideoEncoder].GetLBText(0, first);
  // The profile keeps its encoders as one text separated by commas. The first part has to be the
  // first item of the combo box, which shows that the lists were filled again from profile 2.
  CStringArray items;
  SplitComboItems(chosen.videoEncoderList, &items, ",");
  EXPECT_EQ(std::string(first), std::string(items[0]));
  Click(wizard, IDC_OUTPUT_NEXT);
  // The choice also has to reach the settings: the path ends with the format of the profile picked
  // in the grid.
  EXPECT_TRUE(std::string(wizard.m_settings.outputPath).ends_with(std::string(chosen.format)));
  wizard.DestroyWindow();
  // The factory is shared by the whole process, so it is taken out again; otherwise later tests
  // would get the fake picker.
  SetProfilePickerFactory(nullptr);
}

TEST_F(OutputWizardTest, UploadAndDiscPagesWriteTheirValues) {
  COutputDlg wizard;
  ASSERT_TRUE(wizard.Create(IDD_OUTPUT));
  wizard.ShowWindow(SW_SHOW);
  // The kinds the first page does not offer, chosen as its handlers would.
  wizard.m_dlgSel.OnUpload();
  Click(wizard, IDC_OUTPUT_NEXT);
  ASSERT_EQ(wizard.m_pCurrentPage, &wizard.m_dlgUpload);
  COutput_UploadDlg& upload = wizard.m_dlgUpload;
  upload.SetDlgItemText(IDC_UPLOAD_ACCOUNT, "me@example.org");
  upload.SetDlgItemText(IDC_UPLOAD_PASSWORD, "secret");
  // 80 characters for an array that holds 49 and the terminating zero.
  upload.SetDlgItemText(IDC_UPLOAD_TITLE, std::string(80, 't').c_str());
  upload.SetDlgItemText(IDC_UPLOAD_DESCRIPTION, "A short film");
  upload.CheckDlgButton(IDC_UPLOAD_TWITTER, BST_CHECKED);
  Click(wizard, IDC_OUTPUT_NEXT);
  // The same reference serves for the disc page further down, where it shows the values that page
  // writes.
  const OutputSettings& s = wizard.m_settings;
  EXPECT_EQ(s.kind, kOutputUpload);
  EXPECT_STREQ(s.account, "me@example.org");
  EXPECT_STREQ(s.password, "secret");
  EXPECT_EQ(std::string(s.title), std::string(49, 't'));  // cut to its array
  ASSERT_NE(s.description, nullptr);
  EXPECT_STREQ(s.description, "A short film");
  // The tags field was left empty, and an empty text is kept as a null pointer, not as an
  // allocated empty string.
  EXPECT_EQ(s.tags, nullptr);
  EXPECT_EQ(s.shareTwitter, 1);
  EXPECT_EQ(s.makePersonal, 0);

  // The wizard is on the create page, so it takes two steps back to reach the first page and
  // choose another kind.
  Click(wizard, IDC_OUTPUT_PREV);
  Click(wizard, IDC_OUTPUT_PREV);
  wizard.m_dlgSel.OnDisk();
  Click(wizard, IDC_OUTPUT_NEXT);
  ASSERT_EQ(wizard.m_pCurrentPage, &wizard.m_dlgDisk);
  COutput_DiskDlg& disk = wizard.m_dlgDisk;
  // Setting the selections from code notifies nobody; the page reads its combo boxes when Next is
  // pressed.
  disk.m_cmbStandard.SetCurSel(1);
  disk.m_cmbQuality.SetCurSel(2);
  disk.m_cmbType.SetCurSel(1);
  disk.SetDlgItemText(IDC_DISK_LABEL, "HOLIDAY");
  disk.CheckDlgButton(IDC_DISK_IMAGE, BST_CHECKED);
  Click(wizard, IDC_OUTPUT_NEXT);
  EXPECT_EQ(s.kind, kOutputDisc);
  EXPECT_STREQ(s.discLabel, "HOLIDAY");
  EXPECT_EQ(s.tvStandard, 1);
  EXPECT_EQ(s.videoQuality, 2);
  EXPECT_EQ(s.discType, 1);
  // Aspect ratio and burning were not touched above, so they have to arrive as 0.
  EXPECT_EQ(s.aspectRatio, 0);
  EXPECT_EQ(s.createImage, 1);
  EXPECT_EQ(s.burnToDisc, 0);
  EXPECT_EQ(std::string(s.outputFolder), (folder / "Output").string());
  wizard.DestroyWindow();
}

TEST_F(OutputWizardTest, DiscEstimateFollowsQualityAndDiscType) {
  // The disc page is tested without the wizard, so a plain window serves as its parent.
  HWND host = usertest::MakeTop(RECT{0, 0, 700, 500});
  COutput_DiskDlg disk;
  ASSERT_TRUE(disk.Create(IDD_OUTPUT_DISK, CWnd::FromHandle(host)));
  // The duration is set by hand and the handler called directly, because the estimate is worked
  // out in the handler and not when the member changes.
  disk.m_fDuration = 600;
  disk.OnQualityChanged();
  EXPECT_EQ(std::string(disk.m_strSize), "744.6MB");
  EXPECT_EQ(std::string(disk.m_strVolume), "Video Size 744.6MB,  Total Size 4700MB");
  EXPECT_EQ(disk.CapacityMB(), 4700);
  // The disc type changes the capacity alone, from 4700 to 8500; the estimated size stays as it
  // was.
  disk.m_cmbType.SetCurSel(1);
  disk.OnDiscTypeChanged();
  EXPECT_EQ(std::string(disk.m_strVolume), "Video Size 744.6MB,  Total Size 8500MB");
  EXPECT_EQ(disk.CapacityMB(), 8500);
  // Without a quality (-1) 9.6MB remain, a part that does not depend on the choice. The qualities
  // add to it: 735MB for the one the page opens with, 600MB for index 1 and 450MB for index 2.
  struct Case {
    int quality;
    const char* size;
  } cases[] = {{1, "609.6MB"}, {2, "459.6MB"}, {-1, "9.6MB"}};
  for (const Case& c : cases) {
    disk.m_cmbQuality.SetCurSel(c.quality);
    disk.OnQualityChanged();
    EXPECT_EQ(std::string(disk.m_strSize), c.size) << c.quality;
  }
  // Free space is shown in gigabytes of 1024MB once it is large enough: 2048 becomes 2.0GB, while
  // 900 stays in megabytes.
  disk.m_fFreeMB = 2048;
  // The loop left "9.6MB" here, so the text is set again; SizeLineText puts it in front of the
  // slash as it stands.
  disk.m_strSize = "744.6MB";
  EXPECT_EQ(std::string(disk.SizeLineText()), "744.6MB/2.0GB");
  disk.m_fFreeMB = 900;
  EXPECT_EQ(std::string(disk.SizeLineText()), "744.6MB/900.0MB");
  disk.DestroyWindow();
}

}  // namespace
