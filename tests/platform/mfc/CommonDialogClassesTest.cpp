// The common-dialog classes: CFileDialog (filter in MFC's form, the answer and its parts, several
// names), CColorDialog (initial colour, full open, cancel) and CFontDialog (initial LOGFONT, the
// choice read back).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/mfc/afxdlgs.h"
#include "platform/user/TestDriver.h"
#include "tests/support/ModalDriver.h"

using usertest::ModalDriver;
using usertest::Press;

namespace {

// Runs the file, colour and font dialogs as a user would and checks what their classes report
// afterwards. DoModal does not return until its dialog ends, so a ModalDriver is set up before it;
// the driver's callback gets the dialog found by window class and caption, works its controls and
// presses the key that closes it. What the callback sees goes into captured locals, which are
// checked once DoModal has returned and the driver's block is over. The fixture supplies a folder
// with three known files, used by the file dialog tests.
class CommonDialogClasses : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test programs running at the same time out of each other's folder.
    folder = std::filesystem::temp_directory_path() / ("montaro_mfc_dialogs_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    for (const char* name : {"a.txt", "b.txt", "c.dat"}) std::ofstream(folder / name) << "x";
  }
  void TearDown() override { std::filesystem::remove_all(folder); }

  // Puts the text into the name field and accepts it with Enter, which ends the dialog if the name
  // is good.
  static void TypeName(HWND dlg, const std::string& text) {
    ::SetDlgItemText(dlg, IDC_FILE_NAME, text.c_str());
    Press(VK_RETURN);
  }

  std::filesystem::path folder;
};

}  // namespace

TEST_F(CommonDialogClasses, FileDialogOpensOneFile) {
  // The filter holds pairs of description and pattern split by bars, with a double bar at the end;
  // the first description is the one the type box should show.
  CFileDialog dialog(TRUE, ".txt", nullptr, OFN_HIDEREADONLY | OFN_FILEMUSTEXIST,
                     "Txt Files(*.txt)|*.txt|All Files(*.*)|*.*||");
  // m_ofn holds only a pointer, so this string has to outlive both DoModal calls below.
  std::string initial = folder.string();
  dialog.m_ofn.lpstrInitialDir = initial.c_str();
  std::string types;
  INT_PTR r;
  {
    ModalDriver d("#32770", "Open", [&](HWND dlg) {
      ASSERT_TRUE(dlg);
      char buf[128] = {};
      ::GetDlgItemText(dlg, IDC_FILE_TYPES, buf, sizeof buf);
      types = buf;
      TypeName(dlg, "b.txt");
    });
    r = dialog.DoModal();
  }
  ASSERT_EQ(r, IDOK);
  EXPECT_EQ(types, "Txt Files(*.txt)");
  // Only a bare name was typed: the full path comes from the initial folder.
  EXPECT_EQ(std::string(dialog.GetPathName()), (folder / "b.txt").string());
  EXPECT_EQ(dialog.GetFileName(), "b.txt");
  EXPECT_EQ(dialog.GetFileExt(), "txt");
  EXPECT_EQ(dialog.GetFileTitle(), "b");
  EXPECT_EQ(std::string(dialog.GetFolderPath()), folder.string());
  POSITION pos = dialog.GetStartPosition();
  ASSERT_NE(pos, nullptr);
  EXPECT_EQ(std::string(dialog.GetNextPathName(pos)), (folder / "b.txt").string());
  // Fetching the single name moves the position past the end, which is null.
  EXPECT_EQ(pos, nullptr);
  // Cancel.
  {
    // The same dialog object is run a second time, now to be cancelled.
    ModalDriver d("#32770", "Open", [&](HWND) { Press(VK_ESCAPE); });
    r = dialog.DoModal();
  }
  EXPECT_EQ(r, IDCANCEL);
}

TEST_F(CommonDialogClasses, FileDialogOpensSeveralAndSavesWithTheDefaultExtension) {
  CFileDialog open(TRUE, nullptr, nullptr, OFN_ALLOWMULTISELECT | OFN_FILEMUSTEXIST, "All Files(*.*)|*.*||");
  std::string initial = folder.string();
  open.m_ofn.lpstrInitialDir = initial.c_str();
  // The answer for several files is written here, so the buffer must outlive the name loop below
  // as well as DoModal, and nMaxFile must give its true size.
  std::vector<char> big(8192, '\0');
  open.m_ofn.lpstrFile = big.data();
  open.m_ofn.nMaxFile = static_cast<DWORD>(big.size());
  INT_PTR r;
  {
    // With several names, each one stands in its own quotes.
    ModalDriver d("#32770", "Open", [&](HWND dlg) { TypeName(dlg, "\"a.txt\" \"c.dat\""); });
    r = open.DoModal();
  }
  ASSERT_EQ(r, IDOK);
  std::vector<std::string> names;
  // GetNextPathName advances pos itself; the loop ends when it turns null after the last name.
  for (POSITION pos = open.GetStartPosition(); pos;) names.push_back(std::string(open.GetNextPathName(pos)));
  EXPECT_EQ(names, (std::vector<std::string>{(folder / "a.txt").string(), (folder / "c.dat").string()}));
  EXPECT_EQ(std::string(open.GetPathName()), (folder / "a.txt").string());

  // The name has no extension, so "new" should come back as "new.txt". The folder holds no such
  // file, so no overwrite prompt appears and a single Enter is enough.
  CFileDialog save(FALSE, "txt", "new", OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, "Txt Files(*.txt)|*.txt||");
  save.m_ofn.lpstrInitialDir = initial.c_str();
  {
    ModalDriver d("#32770", "Save As", [&](HWND) { Press(VK_RETURN); });
    r = save.DoModal();
  }
  ASSERT_EQ(r, IDOK);
  EXPECT_EQ(save.GetFileName(), "new.txt");
}

TEST_F(CommonDialogClasses, ColorDialogStartsFromItsColourAndAnswers) {
  struct Case {
    COLORREF initial;
    DWORD flags;
    bool ok;
    COLORREF result;
  } cases[] = {
      {RGB(10, 20, 30), CC_FULLOPEN | CC_ANYCOLOR, true, RGB(10, 200, 30)},
      {RGB(10, 20, 30), CC_FULLOPEN, false, RGB(10, 20, 30)},
  };
  for (const Case& c : cases) {
    CColorDialog dialog(c.initial, c.flags);
    // Neither case passes CC_RGBINIT: the constructor has to add it for the initial colour to
    // count.
    EXPECT_TRUE(dialog.m_cc.Flags & CC_RGBINIT);
    // The custom colours are one shared table, not a copy for each dialog.
    EXPECT_EQ(dialog.m_cc.lpCustColors, CColorDialog::GetSavedCustomColors());
    UINT shownRed = 0;
    INT_PTR r;
    {
      ModalDriver d("#32770", "Color", [&](HWND dlg) {
        ASSERT_TRUE(dlg);
        // Read before any change, so 10 can only come from the initial colour.
        shownRed = ::GetDlgItemInt(dlg, IDC_COLOR_RED, nullptr, FALSE);
        if (c.ok) {
          ::SetDlgItemInt(dlg, IDC_COLOR_GREEN, 200, FALSE);
          Press(VK_RETURN);
        } else {
          Press(VK_ESCAPE);
        }
      });
      r = dialog.DoModal();
    }
    EXPECT_EQ(r, c.ok ? IDOK : IDCANCEL);
    EXPECT_EQ(shownRed, 10u);
    // Changing green to 200 gives (10, 200, 30) after Enter; Escape leaves the initial colour as
    // the answer.
    EXPECT_EQ(dialog.GetColor(), c.result);
  }
  // No initial colour: no CC_RGBINIT.
  CColorDialog plain;
  EXPECT_FALSE(plain.m_cc.Flags & CC_RGBINIT);
}

TEST_F(CommonDialogClasses, FontDialogStartsFromTheLogfont) {
  LOGFONT lf{};
  // A negative height means the height of the characters, without the internal leading.
  lf.lfHeight = -16;
  lf.lfWeight = FW_NORMAL;
  strcpy(lf.lfFaceName, "Arial");
  // CF_EFFECTS brings in the strikeout box and the colour that are checked below.
  CFontDialog dialog(&lf, CF_SCREENFONTS | CF_EFFECTS);
  dialog.m_cf.rgbColors = RGB(255, 0, 0);
  std::string face;
  INT_PTR r;
  {
    ModalDriver d("#32770", "Font", [&](HWND dlg) {
      ASSERT_TRUE(dlg);
      char buf[64] = {};
      ::GetDlgItemText(dlg, IDC_FONT_FACE, buf, sizeof buf);
      face = buf;
      ::SetDlgItemText(dlg, IDC_FONT_SIZE, "20");
      ::CheckDlgButton(dlg, IDC_FONT_STRIKEOUT, BST_CHECKED);
      Press(VK_RETURN);
    });
    r = dialog.DoModal();
  }
  ASSERT_EQ(r, IDOK);
  EXPECT_EQ(face, "Arial");
  // A separate structure takes the choice, so that lf can show whether the dialog wrote to the
  // caller's one.
  LOGFONT chosen{};
  dialog.GetCurrentFont(&chosen);
  EXPECT_STREQ(chosen.lfFaceName, "Arial");
  EXPECT_EQ(dialog.GetFaceName(), "Arial");
  // GetSize counts in tenths of a point: the 20 typed above gives 200.
  EXPECT_EQ(dialog.GetSize(), 200);
  EXPECT_TRUE(dialog.IsStrikeOut());
  EXPECT_FALSE(dialog.IsBold());
  EXPECT_EQ(dialog.GetColor(), RGB(255, 0, 0));
  // The caller's LOGFONT is left as it was.
  EXPECT_EQ(lf.lfHeight, -16);
}
