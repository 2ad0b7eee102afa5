// The common dialogs answered through the test driver while the test thread sits in their modal
// loops: open and save, the folder browser, colour and font.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/user/CommDlg.h"
#include "platform/user/ShlObj.h"
#include "tests/support/ModalDriver.h"
#include "tests/support/TempFolder.h"
#include "tests/support/UserTestSupport.h"

using namespace usertest;

namespace {

// Runs the common dialogs for opening, saving, folders, colours and fonts, and checks what they
// hand back. Such a call does not return before its dialog ends, so a test first makes a
// ModalDriver with the dialog's title and a script, and then makes the call. The script types,
// presses keys and clicks in the dialog, and may store what it sees in variables of the test.
// Driver and call share an inner block, so the driver is destroyed before the results and those
// variables are checked.
const char kFilter[] = "Projects (*.umproj)\0*.umproj\0All files (*.*)\0*.*\0";

// Another dialog than `dlg` (a message box over it), waited for up to 5 s.
// Cancels whatever dialogs the helper thread leaves open when it gives up (a failed check), so a
// failing test ends instead of leaving the modal loop waiting for ever.
struct CancelLeftovers {
  HWND dlg;
  // A failed ASSERT only returns from the script, and this destructor runs then as well as at its
  // normal end. Other visible dialogs are cancelled before dlg, as a message box may lie over it.
  // The commands are posted, not sent, so the destructor does not wait for the dialog's thread.
  ~CancelLeftovers() {
    for (HWND h = FindWindowEx(nullptr, nullptr, "#32770", nullptr); h; h = FindWindowEx(nullptr, h, "#32770", nullptr))
      if (h != dlg && IsWindowVisible(h)) PostMessage(h, WM_COMMAND, IDCANCEL, 0);
    if (IsWindow(dlg)) PostMessage(dlg, WM_COMMAND, IDCANCEL, 0);
  }
};

// Passing the last handle back to FindWindowEx steps through the top-level windows of the dialog
// class. The result stays null if no other visible dialog appears in time, so callers must check
// it.
HWND WaitForOther(HWND dlg) {
  HWND other = nullptr;
  usertest::WaitUntil([&] {
    for (HWND h = FindWindowEx(nullptr, nullptr, "#32770", nullptr); h; h = FindWindowEx(nullptr, h, "#32770", nullptr))
      if (h != dlg && IsWindowVisible(h)) {
        other = h;
        return true;
      }
    return false;
  });
  return other;
}

std::string ItemText(HWND dlg, int id) {
  // The zeroed buffer gives an empty string when there is no such item; text beyond 1023
  // characters is cut.
  char buf[1024] = {};
  GetDlgItemText(dlg, id, buf, sizeof buf);
  return buf;
}

// Types a name into the file name field and presses Enter.
void Answer(HWND dlg, const std::string& name) {
  // The field is emptied so that a second answer in the same dialog does not join the first. The
  // driver types without naming a window, so the keyboard focus must already be in this field.
  SetDlgItemText(dlg, IDC_FILE_NAME, "");
  user::TestDriver d;
  d.Type(name);
  d.Press(VK_RETURN);
}

// The pictures stay in the temporary directory after the test. A failed save is reported without
// ending the script that called it.
void SavePicture(HWND hwnd, const char* name) {
  auto dir = std::filesystem::temp_directory_path() / "montaro_lists_pictures";
  std::filesystem::create_directories(dir);
  EXPECT_TRUE(user::TestDriver::SavePng(hwnd, false, (dir / name).string()));
}

// The structure keeps bare pointers to the buffer and the folder's text, so both must live until
// the dialog call has returned.
OPENFILENAMEA Ofn(char* buffer, DWORD size, const std::string& folder, DWORD flags) {
  OPENFILENAMEA o{};
  o.lStructSize = sizeof o;
  // The filter is pairs of label and pattern, ended by an empty string; the literal's own closing
  // zero supplies that end. Indexes count from 1, so 1 is the first pair.
  o.lpstrFilter = kFilter;
  o.nFilterIndex = 1;
  o.lpstrFile = buffer;
  o.nMaxFile = size;
  o.lpstrInitialDir = folder.c_str();
  o.Flags = flags;
  return o;
}

class CommonDialogs : public UserTest {};

}  // namespace

TEST_F(CommonDialogs, OpenAnswersOneFileOrSeveral) {
  TempFolder dir;
  dir.Write("a.umproj", "a");
  dir.Write("b.umproj", "b");
  dir.Write("c.txt", "c");
  std::filesystem::create_directory(dir / "sub");
  dir.Write("sub/d.umproj", "d");
  dir.Write("sub/e.umproj", "e");
  // With multiple selection allowed, even a single file is followed by two zeros. Several files
  // come as the folder, then the bare names, with one zero between them and two at the end. The
  // zeros are added as characters because a C string would stop at the first one.
  struct Case {
    DWORD flags;
    std::vector<std::string> typed;  // several entries: typed one after the other
    std::string expected;            // the buffer up to its double zero
  } cases[] = {
      {OFN_EXPLORER | OFN_FILEMUSTEXIST, {"a.umproj"}, dir / "a.umproj" + std::string(1, '\0')},
      {OFN_EXPLORER | OFN_ALLOWMULTISELECT, {"b.umproj"}, dir / "b.umproj" + std::string(2, '\0')},
      {OFN_EXPLORER | OFN_ALLOWMULTISELECT,
       {"\"a.umproj\" \"b.umproj\" \"c.txt\""},
       dir.path() + std::string(1, '\0') + "a.umproj" + '\0' + "b.umproj" + '\0' + "c.txt" + std::string(2, '\0')},
      // A folder name enters the folder; the next name is taken there.
      {OFN_EXPLORER | OFN_FILEMUSTEXIST, {"sub", "d.umproj"}, dir / "sub/d.umproj" + std::string(1, '\0')},
      {OFN_EXPLORER, {dir / "c.txt"}, dir / "c.txt" + std::string(1, '\0')},  // a full path
      // Several full paths, or names in a sub-folder: the answer names the folder they lie in.
      {OFN_EXPLORER | OFN_ALLOWMULTISELECT | OFN_FILEMUSTEXIST,
       {"\"" + dir / "a.umproj" + "\" \"" + dir / "b.umproj" + "\""},
       dir.path() + std::string(1, '\0') + "a.umproj" + '\0' + "b.umproj" + std::string(2, '\0')},
      {OFN_EXPLORER | OFN_ALLOWMULTISELECT | OFN_FILEMUSTEXIST,
       {"\"sub/d.umproj\" \"sub/e.umproj\""},
       dir / "sub" + std::string(1, '\0') + "d.umproj" + '\0' + "e.umproj" + std::string(2, '\0')},
  };
  for (const Case& k : cases) {
    char buffer[512];
    // The filling makes a missing closing zero show up as an 'x'. The first byte is then set to
    // zero, so the dialog starts with no file name.
    memset(buffer, 'x', sizeof buffer);
    buffer[0] = '\0';
    OPENFILENAMEA o = Ofn(buffer, sizeof buffer, dir.path(), k.flags);
    std::string folderShown;
    BOOL r;
    {
      ModalDriver d("#32770", "Open", [&](HWND dlg) {
        ASSERT_TRUE(dlg);
        for (size_t i = 0; i < k.typed.size(); ++i) {
          Answer(dlg, k.typed[i]);
          // The folder is read only while another name is still to come, since the last answer
          // closes the dialog. For "sub" followed by "d.umproj" it must show the sub-folder after
          // the first.
          if (i + 1 < k.typed.size()) {
            user::TestDriver().PumpUntilIdle(200);
            folderShown = ItemText(dlg, IDC_FILE_FOLDER);
          }
        }
      });
      r = GetOpenFileNameA(&o);
    }
    ASSERT_TRUE(r) << k.typed[0];
    // The length is taken from the expected text, so the zeros inside and at the end are compared
    // too.
    EXPECT_EQ(std::string(buffer, k.expected.size()), k.expected) << k.typed[0];
    if (k.typed.size() > 1) {
      EXPECT_EQ(folderShown, dir / "sub");
    }
    EXPECT_EQ(o.nFilterIndex, 1u);
  }
}

TEST_F(CommonDialogs, OpenListsTheFolderByFilterAndRefusesMissingFiles) {
  TempFolder dir;
  dir.Write("a.umproj", "a");
  dir.Write("c.txt", "c");
  std::filesystem::create_directory(dir / "sub");
  char buffer[260] = "";
  OPENFILENAMEA o = Ofn(buffer, sizeof buffer, dir.path(), OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST);
  std::vector<std::string> listed;
  std::string complaint;
  BOOL r;
  {
    ModalDriver d("#32770", "Open", [&](HWND dlg) {
      ASSERT_TRUE(dlg);
      CancelLeftovers leftovers{dlg};
      HWND list = GetDlgItem(dlg, IDC_FILE_LIST);
      // The rows are read before the wrong name is typed, so they show the folder as the dialog
      // first listed it.
      for (int i = 0; i < SendMessage(list, LB_GETCOUNT, 0, 0); ++i) {
        char t[256] = {};
        SendMessage(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(t));
        listed.push_back(t);
      }
      SavePicture(dlg, "open_dialog.png");
      Answer(dlg, "missing.umproj");
      HWND box = WaitForOther(dlg);
      ASSERT_TRUE(box);
      // The message is in one of the box's child windows, so the texts of all of them are searched
      // for it.
      for (HWND c = GetWindow(box, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        char t[256] = {};
        GetWindowText(c, t, sizeof t);
        if (std::string(t).find("not found") != std::string::npos) complaint = t;
      }
      Press(VK_RETURN);  // closes the message box; the dialog stays
      // The box must be gone before Escape is pressed, or the key could reach the box instead of
      // the dialog.
      ASSERT_TRUE(ModalDriver::WaitGone(box));
      Press(VK_ESCAPE);
    });
    r = GetOpenFileNameA(&o);
  }
  EXPECT_FALSE(r);
  // FALSE with an error code of 0 means that the user cancelled; a failure would leave a code
  // here.
  EXPECT_EQ(CommDlgExtendedError(), 0u);
  EXPECT_EQ(buffer[0], '\0');
  // Folders come first, in brackets, with the way up at the top. c.txt is missing because the
  // first filter is in force.
  EXPECT_EQ(listed, (std::vector<std::string>{"[..]", "[sub]", "a.umproj"}));
  EXPECT_EQ(complaint, "missing.umproj\nFile not found.\nCheck the file name and try again.");
}

TEST_F(CommonDialogs, SeveralFilesFromTwoFoldersAreRefused) {
  TempFolder dir;
  dir.Write("a.umproj", "a");
  std::filesystem::create_directory(dir / "sub");
  dir.Write("sub/d.umproj", "d");
  char buffer[512] = "";
  OPENFILENAMEA o = Ofn(buffer, sizeof buffer, dir.path(), OFN_EXPLORER | OFN_ALLOWMULTISELECT | OFN_FILEMUSTEXIST);
  std::string complaint;
  BOOL r;
  {
    ModalDriver d("#32770", "Open", [&](HWND dlg) {
      ASSERT_TRUE(dlg);
      CancelLeftovers leftovers{dlg};
      // One name is relative to the folder shown and the other is a full path into "sub", so no
      // single folder could head the answer.
      Answer(dlg, "\"a.umproj\" \"" + dir / "sub/d.umproj" + "\"");
      HWND box = WaitForOther(dlg);
      ASSERT_TRUE(box);
      for (HWND c = GetWindow(box, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        char t[256] = {};
        GetWindowText(c, t, sizeof t);
        if (std::string(t).find("one folder") != std::string::npos) complaint = t;
      }
      Press(VK_RETURN);
      ASSERT_TRUE(ModalDriver::WaitGone(box));
      Press(VK_ESCAPE);
    });
    r = GetOpenFileNameA(&o);
  }
  EXPECT_FALSE(r);
  EXPECT_EQ(buffer[0], '\0');
  // The message names the second file, the one that lies outside the folder of the first.
  EXPECT_EQ(complaint, dir / "sub/d.umproj" + "\nThe files chosen together must be in one folder.");
}

TEST_F(CommonDialogs, SaveAppliesTheDefaultExtensionAndAsksBeforeReplacing) {
  TempFolder dir;
  dir.Write("old.umproj", "old");
  // "new" gets the default extension, while "new.txt" keeps its own. 'N' answers only the question
  // and leaves the dialog open, so Escape is needed to end it with FALSE.
  struct Case {
    std::string typed;
    const char* defExt;
    std::vector<UINT> answers;  // keys for the replace question, when it comes
    BOOL result;
    std::string expected;
  } cases[] = {
      {"new", "umproj", {}, TRUE, dir / "new.umproj"},
      {"new.txt", "umproj", {}, TRUE, dir / "new.txt"},
      {"old.umproj", nullptr, {'Y'}, TRUE, dir / "old.umproj"},
      {"old.umproj", nullptr, {'N', VK_ESCAPE}, FALSE, ""},
  };
  for (const Case& k : cases) {
    char buffer[260] = "";
    OPENFILENAMEA o = Ofn(buffer, sizeof buffer, dir.path(), OFN_EXPLORER | OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST);
    o.lpstrDefExt = k.defExt;
    o.nFilterIndex = 2;
    BOOL r;
    {
      ModalDriver d("#32770", "Save As", [&](HWND dlg) {
        ASSERT_TRUE(dlg);
        Answer(dlg, k.typed);
        // Rows without answers expect no question, so waiting for a second dialog would only run
        // into the time limit.
        if (k.answers.empty()) return;
        HWND box = WaitForOther(dlg);
        ASSERT_TRUE(box);
        Press(k.answers[0]);
        ASSERT_TRUE(ModalDriver::WaitGone(box));
        // The first key went to the question; the remaining keys are meant for the dialog beneath
        // it.
        for (size_t i = 1; i < k.answers.size(); ++i) Press(k.answers[i]);
      });
      r = GetSaveFileNameA(&o);
    }
    EXPECT_EQ(r, k.result) << k.typed;
    EXPECT_EQ(std::string(buffer), k.expected) << k.typed;
    if (r) {
      EXPECT_EQ(o.nFilterIndex, 2u);
      // nFileOffset is where the name starts in the path: for "/t/new.umproj" it would be 3.
      EXPECT_EQ(std::string(buffer + o.nFileOffset), std::filesystem::path(k.expected).filename().string());
    }
  }
}

TEST_F(CommonDialogs, TooSmallABufferIsReported) {
  TempFolder dir;
  dir.Write("a-rather-long-name.umproj", "a");
  // Eight bytes cannot hold even the bare name, which has 25 characters.
  char buffer[8] = "";
  OPENFILENAMEA o = Ofn(buffer, sizeof buffer, dir.path(), OFN_EXPLORER);
  BOOL r;
  {
    ModalDriver d("#32770", "Open", [&](HWND dlg) { Answer(dlg, "a-rather-long-name.umproj"); });
    r = GetOpenFileNameA(&o);
  }
  EXPECT_FALSE(r);
  EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(FNERR_BUFFERTOOSMALL));
  // On this error the first two bytes hold the size needed, low byte first: 44 and 1 would mean 44
  // + 256 = 300. The casts keep bytes above 127 from turning negative. The size counts the closing
  // zero, hence the + 1 below.
  size_t need = static_cast<unsigned char>(buffer[0]) | (static_cast<unsigned char>(buffer[1]) << 8);
  EXPECT_EQ(need, (dir / "a-rather-long-name.umproj").size() + 1);
}

TEST_F(CommonDialogs, FolderBrowserStaysInsideItsRoot) {
  TempFolder dir;
  std::filesystem::create_directories(dir / "media/clips");
  dir.Write("media/file.txt", "x");
  // All cases share this root, so it is freed only after the loop.
  LPITEMIDLIST root = ILCreateFromPathA((dir / "media").c_str());
  struct Case {
    UINT flags;
    std::vector<std::string> typed;  // the last one is accepted
    std::string expected;            // empty: cancelled
  } cases[] = {
      {BIF_RETURNONLYFSDIRS, {dir / "media/clips"}, dir / "media/clips"},
      {BIF_RETURNONLYFSDIRS,
       {"/", dir / "media/file.txt", dir / "media"},
       dir / "media"},  // outside or a file: refused
      {BIF_BROWSEINCLUDEFILES, {dir / "media/file.txt"}, dir / "media/file.txt"},
  };
  for (const Case& k : cases) {
    char display[MAX_PATH] = "";
    BROWSEINFOA bi{};
    bi.pidlRoot = root;
    bi.pszDisplayName = display;
    bi.lpszTitle = "Choose the media folder";
    bi.ulFlags = k.flags;
    LPITEMIDLIST chosen;
    {
      ModalDriver d("#32770", "Browse For Folder", [&](HWND dlg) {
        ASSERT_TRUE(dlg);
        if (k.flags & BIF_BROWSEINCLUDEFILES) SavePicture(dlg, "folder_browser.png");
        // A refused entry leaves the dialog open, so the next text goes into the same field. In
        // the second case "/" and the file are refused, and the root itself is then accepted.
        // Pumping lets one entry be dealt with before the next replaces it.
        for (const std::string& t : k.typed) {
          SetDlgItemText(dlg, IDC_BROWSE_PATH, t.c_str());
          Press(VK_RETURN);
          user::TestDriver().PumpUntilIdle(100);
        }
      });
      chosen = SHBrowseForFolderA(&bi);
    }
    ASSERT_NE(chosen, nullptr) << k.expected;
    char path[MAX_PATH] = "";
    EXPECT_TRUE(SHGetPathFromIDListA(chosen, path));
    EXPECT_EQ(std::string(path), k.expected);
    // The display name is only the last part of the path, "clips" in the first case.
    EXPECT_EQ(std::string(display), std::filesystem::path(k.expected).filename().string());
    // The returned list belongs to the caller and is freed in each round.
    CoTaskMemFree(chosen);
  }
  ILFree(root);
  LPITEMIDLIST drives = nullptr;
  ASSERT_EQ(SHGetSpecialFolderLocation(nullptr, CSIDL_DRIVES, &drives), S_OK);
  char path[MAX_PATH] = "";
  EXPECT_TRUE(SHGetPathFromIDListA(drives, path));
  // The drives folder stands for the root of the file system here.
  EXPECT_EQ(std::string(path), "/");
  CoTaskMemFree(drives);
  EXPECT_FALSE(SHGetPathFromIDListA(nullptr, path));
}

TEST_F(CommonDialogs, ColorStartsFromTheInitialColourAndTakesTypedParts) {
  COLORREF custom[16] = {};
  CHOOSECOLORA cc{};
  cc.lStructSize = sizeof cc;
  cc.rgbResult = RGB(10, 20, 30);
  cc.lpCustColors = custom;
  // CC_RGBINIT makes rgbResult the starting colour, and CC_FULLOPEN shows the number fields at
  // once; the next test, without it, finds them hidden.
  cc.Flags = CC_RGBINIT | CC_FULLOPEN | CC_ANYCOLOR;
  UINT shown[3] = {};
  BOOL r;
  {
    ModalDriver d("#32770", "Color", [&](HWND dlg) {
      ASSERT_TRUE(dlg);
      // The fields are read before anything is typed, so they show the starting colour.
      shown[0] = GetDlgItemInt(dlg, IDC_COLOR_RED, nullptr, FALSE);
      shown[1] = GetDlgItemInt(dlg, IDC_COLOR_GREEN, nullptr, FALSE);
      shown[2] = GetDlgItemInt(dlg, IDC_COLOR_BLUE, nullptr, FALSE);
      SavePicture(dlg, "color_dialog.png");
      SetDlgItemText(dlg, IDC_COLOR_RED, "200");
      SetDlgItemText(dlg, IDC_COLOR_GREEN, "300");  // held to 255
      SetDlgItemText(dlg, IDC_COLOR_BLUE, "7");
      // Sending waits until the colour has been added, so Enter cannot overtake it. The colour
      // must then be in the first custom slot, with green already held to 255.
      SendMessage(dlg, WM_COMMAND, IDC_COLOR_ADD, 0);
      Press(VK_RETURN);
    });
    r = ChooseColorA(&cc);
  }
  EXPECT_TRUE(r);
  EXPECT_EQ(shown[0], 10u);
  EXPECT_EQ(shown[1], 20u);
  EXPECT_EQ(shown[2], 30u);
  EXPECT_EQ(cc.rgbResult, RGB(200, 255, 7));
  EXPECT_EQ(custom[0], RGB(200, 255, 7));
}

TEST_F(CommonDialogs, ColorBasicCellsAndCancel) {
  CHOOSECOLORA cc{};
  cc.lStructSize = sizeof cc;
  cc.rgbResult = RGB(1, 2, 3);
  BOOL r;
  bool editsHidden = false;
  {
    ModalDriver d("#32770", "Color", [&](HWND dlg) {
      ASSERT_TRUE(dlg);
      editsHidden = !IsWindowVisible(GetDlgItem(dlg, IDC_COLOR_RED));
      // The cell is given in dialog units. Columns are 17 apart from x = 6, so the eighth runs
      // from 6 + 7 * 17 = 125 to 138. MapDialogRect turns this into pixels for the dialog's font,
      // and the click goes to the middle.
      RECT cell{6 + 8 * 17 - 17, 16, 6 + 8 * 17 - 4, 26};  // the last cell of the first row
      MapDialogRect(dlg, &cell);
      ClickAt(dlg, POINT{(cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2});
      Press(VK_RETURN);
    });
    r = ChooseColorA(&cc);
  }
  EXPECT_TRUE(r);
  EXPECT_TRUE(editsHidden);
  EXPECT_EQ(cc.rgbResult, RGB(255, 128, 255));
  // The first run has overwritten the colour, so it is set again to show that cancelling leaves it
  // alone.
  cc.rgbResult = RGB(1, 2, 3);
  {
    ModalDriver d("#32770", "Color", [&](HWND) { Press(VK_ESCAPE); });
    r = ChooseColorA(&cc);
  }
  EXPECT_FALSE(r);
  EXPECT_EQ(cc.rgbResult, RGB(1, 2, 3));
}

TEST_F(CommonDialogs, FontStartsFromTheLogfontAndReturnsTheChoice) {
  LOGFONTA lf{};
  lf.lfHeight = -16;  // 12 points at 96 pixels per inch
  lf.lfWeight = FW_BOLD;
  strcpy(lf.lfFaceName, "Arial");
  CHOOSEFONTA cf{};
  cf.lStructSize = sizeof cf;
  // The same structure gives the starting font and receives the chosen one, so its old values are
  // gone after the call.
  cf.lpLogFont = &lf;
  cf.Flags = CF_SCREENFONTS | CF_EFFECTS | CF_INITTOLOGFONTSTRUCT;
  cf.rgbColors = RGB(255, 0, 0);
  std::string face, size;
  BOOL r;
  {
    ModalDriver d("#32770", "Font", [&](HWND dlg) {
      ASSERT_TRUE(dlg);
      face = ItemText(dlg, IDC_FONT_FACE);
      size = ItemText(dlg, IDC_FONT_SIZE);
      SavePicture(dlg, "font_dialog.png");
      SetDlgItemText(dlg, IDC_FONT_FACE, "Times New Roman");
      SetDlgItemText(dlg, IDC_FONT_SIZE, "24");
      // CB_SETCURSEL sends no notification, so no CBN_SELCHANGE tells the dialog of this choice
      // before Enter is pressed.
      SendDlgItemMessage(dlg, IDC_FONT_STYLE, CB_SETCURSEL, 1, 0);  // Italic
      CheckDlgButton(dlg, IDC_FONT_UNDERLINE, BST_CHECKED);
      SendDlgItemMessage(dlg, IDC_FONT_COLOR, CB_SETCURSEL, 12, 0);  // Blue
      Press(VK_RETURN);
    });
    r = ChooseFontA(&cf);
  }
  ASSERT_TRUE(r);
  EXPECT_EQ(face, "Arial");
  EXPECT_EQ(size, "12");
  EXPECT_STREQ(lf.lfFaceName, "Times New Roman");
  // 24 points at 96 pixels per inch are 24 * 96 / 72 = 32 pixels; the minus sign means character
  // height.
  EXPECT_EQ(lf.lfHeight, -32);
  // The font started bold, so the normal weight shows that choosing Italic replaced the whole
  // style.
  EXPECT_EQ(lf.lfWeight, FW_NORMAL);
  EXPECT_EQ(lf.lfItalic, 1);
  EXPECT_EQ(lf.lfUnderline, 1);
  EXPECT_EQ(lf.lfStrikeOut, 0);
  // iPointSize counts tenths of a point.
  EXPECT_EQ(cf.iPointSize, 240);
  EXPECT_EQ(cf.rgbColors, RGB(0, 0, 255));
}
