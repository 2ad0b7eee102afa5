// The output dialogs on the data the program folder ships: the production wizard's usage presets
// and formats, and the pictures of the format catalogue. The program folder is only read.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Montaro/Output/OutputDlg.h"
#include "Montaro/Output/ProductionWizardDlg.h"
#include "OutputTestApp.h"
#include "tests/support/UserTestSupport.h"

namespace {

namespace fs = std::filesystem;

// The pieces of a shipped text file between separators; empty pieces are dropped.
std::vector<std::string> Pieces(const std::string& file, const std::string& separator) {
  // Binary mode keeps the \r\n pairs that the separators are made of, also where text mode would
  // turn them into \n. A file that cannot be opened reads as empty text and gives an empty list,
  // which the count checks of the tests then report.
  std::ifstream in(fs::path(MONTARO_PROGRAM_DIR) / file, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> out;
  // With no separator left, end is the text size and adding the separator length steps past it,
  // which ends the loop. "a\r\n\r\nb" split at "\r\n" gives "a" at 0, an empty piece at 3 that is
  // dropped, and "b" at 5; the next start is 8, past the size 6. The separator must not be empty,
  // or the position would not advance.
  for (size_t at = 0; at <= text.size();) {
    size_t end = text.find(separator, at);
    if (end == std::string::npos) end = text.size();
    if (end > at) out.push_back(text.substr(at, end - at));
    at = end + separator.size();
  }
  return out;
}

// Splits at tabs and, unlike Pieces, keeps empty fields, so that a field's index stays its
// meaning: "a\t\tb" gives "a", "" and "b". Even an empty text gives one field, so index 0 can be
// read without a check.
std::vector<std::string> Fields(const std::string& text) {
  std::vector<std::string> out;
  size_t at = 0;
  for (size_t tab; (tab = text.find('\t', at)) != std::string::npos; at = tab + 1)
    out.push_back(text.substr(at, tab - at));
  out.push_back(text.substr(at));
  return out;
}

class ShippedDataTest : public usertest::UserTest {
 protected:
  void SetUp() override {
    UserTest::SetUp();
    // Set before a test creates its dialog, so that the dialog and the expected texts below come
    // from the same folder.
    output_paths::SetProgramFolder(MONTARO_PROGRAM_DIR);
    // Presets are parted by a blank line, so a single \r\n inside a preset stays part of its text.
    presets = Pieces("produse.dat", "\r\n\r\n");
    formats = Pieces("avfor.dat", "\r\n");
  }
  void TearDown() override {
    UserTest::TearDown();
    // The folder setting is not a member of the fixture and would otherwise stay in force for the
    // tests that run after it.
    output_paths::SetProgramFolder("");
  }
  std::vector<std::string> presets, formats;
};

TEST_F(ShippedDataTest, TheProductionWizardListsTheShippedUsagePresets) {
  // One format per option dialog of the format page (indexes 0 to 10).
  ASSERT_EQ(formats.size(), 11u);
  ASSERT_GE(presets.size(), 5u);
  CProductionWizardDlg wizard;
  ASSERT_TRUE(wizard.Create(IDD_PRODUCTION_WIZARD));
  wizard.ShowWindow(SW_SHOW);
  driver.PumpUntilIdle();
  CProduction_UsageDlg& usage = wizard.m_pageUsage;
  ASSERT_EQ(usage.m_nBuiltinCount, static_cast<int>(presets.size()));
  // Built-in presets come first, then the user's own, then one row for "Customize". The user's
  // count is taken from the page, because it depends on what is stored for the user.
  EXPECT_EQ(usage.m_listUsage.GetItemCount(), usage.m_nBuiltinCount + usage.m_nUserCount + 1);
  EXPECT_EQ(std::string(usage.m_listUsage.GetItemText(usage.m_listUsage.GetItemCount() - 1, 0)), "Customize");
  for (size_t row = 0; row < presets.size(); ++row) {
    const std::vector<std::string> fields = Fields(presets[row]);
    SCOPED_TRACE(fields[0]);
    // Stops the test before fields[2] is read from a preset that is too short.
    ASSERT_GE(fields.size(), 4u);
    EXPECT_EQ(std::string(usage.m_listUsage.GetItemText(static_cast<int>(row), 0)), fields[0]);
    // Selecting the row shows its size, its format's text and its description.
    usage.m_listUsage.SetItemState(-1, 0, LVIS_SELECTED);
    usage.m_listUsage.SetItemState(static_cast<int>(row), LVIS_SELECTED, LVIS_SELECTED);
    // Called directly, so the texts checked below follow the new selection whether or not the list
    // has sent its notification.
    usage.UpdateSelection();
    int width = 0, height = 0;
    char rest = 0;
    // The trailing %c makes the match exact: "320 x 240" fills two values, while "320 x 240 px"
    // fills a third and fails.
    EXPECT_EQ(std::sscanf(usage.m_strSize, "%d x %d%c", &width, &height, &rest), 2) << usage.m_strSize;
    EXPECT_GT(width, 0);
    EXPECT_GT(height, 0);
    // A preset names its format by index, as in "wg3" for formats[3]. The prefix and the range are
    // asserted, because the index is used on the vector right after.
    ASSERT_EQ(fields[2].rfind("wg", 0), 0u);
    const size_t format = std::stoul(fields[2].substr(2));
    ASSERT_LT(format, formats.size());
    EXPECT_EQ(std::string(usage.m_strFormat), Fields(formats[format])[1]);
    EXPECT_FALSE(usage.m_strDescription.IsEmpty());
    EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(usage.m_hWnd, IDC_PROD_USAGE_DELETE)));  // built-in
  }
  // The format page lists the formats and shows the text of the chosen one.
  CProduction_EditConfigDlg& edit = wizard.m_pageEditConfig;
  ASSERT_EQ(edit.m_cbFormat.GetCount(), static_cast<int>(formats.size()));
  for (size_t i = 0; i < formats.size(); ++i) {
    const std::vector<std::string> fields = Fields(formats[i]);
    ASSERT_EQ(fields.size(), 2u) << formats[i];
    CString item;
    edit.m_cbFormat.GetLBText(static_cast<int>(i), item);
    EXPECT_EQ(std::string(item), fields[0]);
    edit.m_cbFormat.SetCurSel(static_cast<int>(i));
    // SetCurSel sends no CBN_SELCHANGE, so the handler has to be called by hand for the text to
    // change.
    edit.OnSelectFormat();
    EXPECT_EQ(std::string(edit.m_strFormatInfo), fields[1]);
  }
  wizard.DestroyWindow();
}

TEST_F(ShippedDataTest, TheFormatCatalogueFindsAPictureForEveryProfile) {
  COutputDlg wizard;
  ASSERT_TRUE(wizard.Create(IDD_OUTPUT));
  wizard.ShowWindow(SW_SHOW);
  // The file formats, then the devices.
  wizard.OnNext();
  // Going back to the selection page lets the second pass choose the devices. After the next
  // OnNext both pages have been entered and both catalogues can be checked.
  wizard.OnPrev();
  wizard.m_dlgSel.OnDevice();
  wizard.OnNext();
  for (COutput_DeviceDlg* page : {&wizard.m_dlgFormat, &wizard.m_dlgDevice}) {
    const CFormatCatalogue& catalogue = page->m_catalogue;
    ASSERT_GT(catalogue.GetProfileCount(), 0);
    // Pictures, icon names and profiles run in parallel, so one index serves all three.
    ASSERT_EQ(catalogue.GetPictures().GetSize(), catalogue.GetProfileCount());
    for (INT_PTR i = 0; i < catalogue.GetPictures().GetSize(); ++i) {
      auto* picture = static_cast<Gdiplus::Image*>(catalogue.GetPictures()[i]);
      // An entry may be null when its picture was not loaded; the assertion names the icon and
      // stops before the size is asked of a null pointer.
      ASSERT_NE(picture, nullptr) << catalogue.GetIconNames()[i];
      EXPECT_EQ(picture->GetWidth(), 128u);
      EXPECT_EQ(picture->GetHeight(), 48u);
    }
  }
  wizard.DestroyWindow();
}

}  // namespace
