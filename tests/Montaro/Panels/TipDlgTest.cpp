// The editor's message box: its size follows the text (rows, wrapping, heading lines), its buttons
// and "No tips" box, where it stands, what it answers, and the application's message boxes that
// reach it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "Montaro/Panels/TipDlg.h"
#include "PanelTestApp.h"
#include "TempFolder.h"
#include "tests/support/ModalDriver.h"
#include "tests/support/UserTestSupport.h"

using usertest::ClickAt;
using usertest::ModalDriver;
using usertest::Press;

// Has external linkage, unlike the helpers below, so other test files can link to it. Creating the
// folder on each call is harmless when it already exists, and SavePng then always has a folder to
// write into.
std::string PanelPngPath(const std::string& name) {
  auto dir = std::filesystem::temp_directory_path() / "montaro_panels";
  std::filesystem::create_directories(dir);
  return (dir / name).string();
}

namespace {

// The rectangle comes in screen coordinates and is mapped into the dialog's client area, the form
// that ClickAt and the layout checks use. Passing 2 maps it as two points, its top left and bottom
// right corners.
CRect ChildRect(HWND dialog, int id) {
  CRect r;
  ::GetWindowRect(::GetDlgItem(dialog, id), &r);
  ::MapWindowPoints(nullptr, dialog, reinterpret_cast<LPPOINT>(&r), 2);
  return r;
}

class TipDlgTest : public usertest::UserTest {
 protected:
  // Must stay declared before app, since members are built in declaration order and app takes its
  // path from this folder.
  TempFolder folder;
  PanelTestApp app{folder.path()};

  // The template's client size and the box font's metrics.
  void Measure(CTipDlg& dlg, CSize* client, int* aw, int* h) {
    CRect c;
    dlg.GetClientRect(&c);
    *client = CSize(c.Width(), c.Height());
    *aw = dlg.m_nAveCharWidth;
    *h = dlg.m_nFontHeight;
    // Tests divide by these metrics, so a box that has not measured its font has to show up here.
    // Call this only after Create, when the window exists.
    EXPECT_GT(*aw, 0);
    EXPECT_GT(*h, 0);
  }
  CSize TemplateSize() {
    // A plain CDialog loads the same template without running any CTipDlg layout, which gives the
    // size before the box adapts to its text.
    CDialog plain(IDD_TIPDLG);
    EXPECT_TRUE(plain.Create(IDD_TIPDLG));
    CRect c;
    plain.GetClientRect(&c);
    plain.DestroyWindow();
    return CSize(c.Width(), c.Height());
  }
};

TEST_F(TipDlgTest, ShortLinesTakeOneRowEachInABoxOfTheTemplateSize) {
  const CSize templ = TemplateSize();
  CTipDlg dlg;
  dlg.m_arrLines.Add("Saved.");
  dlg.m_arrLines.Add("");
  dlg.m_arrLines.Add("Done.");
  ASSERT_TRUE(dlg.Create(IDD_TIPDLG));
  dlg.ShowWindow(SW_SHOW);
  driver.PumpUntilIdle();
  CSize client;
  int aw = 0, h = 0;
  Measure(dlg, &client, &aw, &h);
  // The template is the smallest box; it grows to the text rectangle and its margin.
  EXPECT_EQ(client.cy, templ.cy);
  // Each character gets one pixel more than the average width, so the text can outgrow the
  // template. With a template 340 wide and an average of 8, 36 characters end at 20 + 9 * 36 =
  // 344, and the box becomes 364 wide.
  EXPECT_EQ(client.cx, std::max<int>(templ.cx, dlg.m_rcText.right + 20));
  EXPECT_EQ(dlg.m_nTextRows, 3);  // the empty line counts a row here ...
  int n = 0;
  dlg.DrawLines(nullptr, n);
  EXPECT_EQ(n, 2);  // ... but draws none
  // The test added no kinds, yet there is one per line once the box is up.
  EXPECT_EQ(dlg.m_arrLineKinds.GetSize(), 3);
  // The wrap width is what fits between the two margins of 20, rounded down to an even count: 300
  // pixels at 8 each give 37, hence 36.
  int chars = (templ.cx - 40) / aw;
  if (chars % 2) --chars;
  EXPECT_EQ(dlg.m_nWrapChars, chars);
  EXPECT_EQ(dlg.m_rcText,
            CRect(20, dlg.m_rcTitle.bottom + 2, 20 + (aw + 1) * chars, dlg.m_rcTitle.bottom + 2 + 3 * (h + 10)));
  // Ok alone, centred near the bottom; Cancel and the check box hidden.
  const CRect ok = ChildRect(dlg.m_hWnd, IDC_TIP_OK);
  EXPECT_EQ(ok.bottom, client.cy - 10);
  EXPECT_NEAR(ok.CenterPoint().x, client.cx / 2, 1);
  EXPECT_FALSE(::IsWindowVisible(::GetDlgItem(dlg.m_hWnd, IDC_TIP_CANCEL)));
  EXPECT_FALSE(::IsWindowVisible(::GetDlgItem(dlg.m_hWnd, IDC_TIP_NOTIPS)));
  EXPECT_EQ(dlg.m_rcBottomBand, CRect(0, ok.top - 10, client.cx, client.cy));
  // Without a parent the box stands in the middle of the screen.
  CRect window;
  dlg.GetWindowRect(&window);
  // Screen and box are halved separately, which matters for odd sizes: 1024 and 301 give 512 - 150
  // = 362, while halving the difference would give 361.
  EXPECT_EQ(window.left, ::GetSystemMetrics(SM_CXSCREEN) / 2 - client.cx / 2);
  EXPECT_EQ(window.top, ::GetSystemMetrics(SM_CYSCREEN) / 2 - client.cy / 2);
  EXPECT_TRUE(user::TestDriver::SavePng(dlg.m_hWnd, false, PanelPngPath("tip_short.png")));
  dlg.DestroyWindow();
}

TEST_F(TipDlgTest, ALongLineWrapsIntoBalancedEvenRowsAndTheBoxGrows) {
  const CSize templ = TemplateSize();
  CString line;
  for (int i = 0; i < 30; ++i) line += "wrapping text ";  // 420 characters
  CTipDlg dlg;
  dlg.m_bKeepWidth = TRUE;
  dlg.m_arrLines.Add(line);
  dlg.m_arrLines.Add("tail");
  ASSERT_TRUE(dlg.Create(IDD_TIPDLG));
  dlg.ShowWindow(SW_SHOW);
  driver.PumpUntilIdle();
  CSize client;
  int aw = 0, h = 0;
  Measure(dlg, &client, &aw, &h);
  // The row count k aims at a text block twice as wide as high: k rows of height h + 10 should
  // equal half of the width aw * 420 / k. With aw 7 and h 14, the root of 61.25 is cut to 7, so a
  // row holds 420 / 7 = 60 characters.
  const int k = static_cast<int>(std::sqrt(aw * 420 * 0.5 / (h + 10)));
  int wrap = 420 / k;
  if (wrap % 2) --wrap;
  // Rows narrower than the template's text area are widened to fill it, again with an even count.
  if (wrap * aw < templ.cx - 40) wrap = (templ.cx - 40) / aw - ((templ.cx - 40) / aw) % 2;
  EXPECT_EQ(dlg.m_nWrapChars, wrap);
  EXPECT_EQ(dlg.m_nWrapChars % 2, 0);
  // Both divisions round up, and each line starts on a row of its own. At 60 characters per row
  // the long line takes 7 rows and "tail" one more, 8 in total.
  EXPECT_EQ(dlg.m_nTextRows, (420 + wrap - 1) / wrap + (4 + wrap - 1) / wrap);
  EXPECT_GT(client.cx, templ.cx);
  EXPECT_GT(client.cy, templ.cy);
  EXPECT_EQ(client.cx, dlg.m_rcText.right + 20);
  // The bottom band with the button lies below the last row.
  EXPECT_GE(dlg.m_rcBottomBand.top, dlg.m_rcTitle.bottom + 2 + dlg.m_nTextRows * (h + 10));
  EXPECT_GT(ChildRect(dlg.m_hWnd, IDC_TIP_OK).top, dlg.m_rcBottomBand.top);
  EXPECT_TRUE(user::TestDriver::SavePng(dlg.m_hWnd, false, PanelPngPath("tip_wrapped.png")));
  dlg.DestroyWindow();
}

TEST_F(TipDlgTest, WrappingNeverSplitsACharacter) {
  CString line;
  for (int i = 0; i < 200; ++i) line += "\xC3\xA9";  // 200 times "é": 400 bytes
  EXPECT_EQ(TipTextLength(line), 200);
  // Positions count characters, not bytes: 199 is the last one, and asking for 5 from there
  // returns just the one that is left.
  EXPECT_EQ(TipTextMid(line, 199, 5), CString("\xC3\xA9"));
  CTipDlg dlg;
  dlg.m_arrLines.Add(line);
  ASSERT_TRUE(dlg.Create(IDD_TIPDLG));
  // Stops the test before the division below could divide by zero.
  ASSERT_GT(dlg.m_nWrapChars, 0);
  int n = 0;
  dlg.DrawLines(nullptr, n);
  // Counting bytes would double the length to 400. At 36 characters per row, 200 characters need 6
  // rows where 400 would need 12.
  EXPECT_EQ(n, (200 + dlg.m_nWrapChars - 1) / dlg.m_nWrapChars);
  dlg.DestroyWindow();
}

TEST_F(TipDlgTest, HeadingLinesAreCentredBetweenTwoRules) {
  CTipDlg dlg;
  dlg.m_nBoxWidth = 400;
  const char* lines[] = {"Audio Stream #0", "Codec: mp3", "Channels: 2"};
  // Matched to the lines by index; 1 marks a heading and 0 an ordinary line.
  const UINT kinds[] = {1, 0, 0};
  for (int i = 0; i < 3; ++i) {
    dlg.m_arrLines.Add(lines[i]);
    dlg.m_arrLineKinds.Add(kinds[i]);
  }
  ASSERT_TRUE(dlg.Create(IDD_TIPDLG));
  dlg.ShowWindow(SW_SHOW);
  driver.PumpUntilIdle();
  CSize client;
  int aw = 0, h = 0;
  Measure(dlg, &client, &aw, &h);
  EXPECT_GE(client.cx, 400 - 1);
  // The middle of the first text row, where the rules run on both sides of the heading. Adding h +
  // 10 moves the same probe to the second row, an ordinary line without a rule.
  const int y = dlg.m_rcTitle.bottom + 2 + (h + 10) / 2;
  EXPECT_EQ(ClientPixel(dlg.m_hWnd, dlg.m_rcText.left + 10, y), RGB(173, 216, 230));
  EXPECT_EQ(ClientPixel(dlg.m_hWnd, dlg.m_rcText.right - 10, y), RGB(173, 216, 230));
  EXPECT_NE(ClientPixel(dlg.m_hWnd, dlg.m_rcText.left + 10, y + h + 10), RGB(173, 216, 230));
  EXPECT_TRUE(user::TestDriver::SavePng(dlg.m_hWnd, false, PanelPngPath("tip_headings.png")));
  dlg.DestroyWindow();
}

TEST_F(TipDlgTest, WithAParentTheBoxIsCentredOnIt) {
  CTipDlg parent;
  ASSERT_TRUE(parent.Create(IDD_TIPDLG));
  parent.MoveWindow(40, 60, 600, 400);
  CTipDlg dlg(&parent);
  dlg.m_arrLines.Add("Centred");
  ASSERT_TRUE(dlg.Create(IDD_TIPDLG, &parent));
  CRect client;
  dlg.GetClientRect(&client);
  CRect window;
  dlg.GetWindowRect(&window);
  CRect pr;
  parent.GetWindowRect(&pr);
  // The expected position below is worked out from this rectangle, whose centre is (340, 260).
  EXPECT_EQ(pr, CRect(40, 60, 640, 460));
  EXPECT_EQ(window.left, 40 + 300 - client.Width() / 2);
  EXPECT_EQ(window.top, 60 + 200 - client.Height() / 2);
  dlg.DestroyWindow();
  parent.DestroyWindow();
}

TEST_F(TipDlgTest, AnswersOfTheButtonsKeysAndNoTipsBox) {
  struct Case {
    const char* name;
    int action;  // 0 Ok, 1 Cancel, 2 Esc, 3 close button
    INT_PTR result;
    // The box is ticked in all four cases, but the answer is kept only when the dialog ends with
    // Ok.
    BOOL noTips;
  } cases[] = {{"ok", 0, IDOK, TRUE},
               {"cancel", 1, IDCANCEL, FALSE},
               {"escape", 2, IDCANCEL, FALSE},
               {"close", 3, IDCANCEL, FALSE}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CTipDlg dlg;
    dlg.m_arrLines.Add("Thank you for installing.");
    dlg.m_bTwoButtons = TRUE;
    dlg.m_strOk = "Yes";
    dlg.m_strCancel = "No";
    dlg.m_bShowNoTips = TRUE;
    bool enterIgnored = false;
    CString okText, cancelText;
    // Set up before DoModal, which blocks until the dialog closes; the callback works the dialog
    // in the meantime.
    ModalDriver drive("#32770", nullptr, [&](HWND h) {
      ASSERT_NE(h, nullptr);
      char text[64] = {};
      ::GetDlgItemText(h, IDC_TIP_OK, text, sizeof text);
      okText = text;
      ::GetDlgItemText(h, IDC_TIP_CANCEL, text, sizeof text);
      cancelText = text;
      ClickAt(h, ChildRect(h, IDC_TIP_NOTIPS).CenterPoint());  // checked in every case
      Press(VK_RETURN);
      // Lets the key be handled before the window is checked, otherwise the box would still be
      // open whatever Enter does.
      user::TestDriver().PumpUntilIdle();
      enterIgnored = ::IsWindow(h) && ::IsWindowVisible(h);
      switch (c.action) {
        case 0: ClickAt(h, ChildRect(h, IDC_TIP_OK).CenterPoint()); break;
        case 1: ClickAt(h, ChildRect(h, IDC_TIP_CANCEL).CenterPoint()); break;
        case 2: Press(VK_ESCAPE); break;
        default: ClickAt(h, ChildRect(h, IDC_SKIN_CLOSE).CenterPoint()); break;
      }
    });
    EXPECT_EQ(dlg.DoModal(), c.result);
    EXPECT_EQ(dlg.m_bNoTips, c.noTips);
    EXPECT_TRUE(enterIgnored);
    EXPECT_EQ(okText, CString("Yes"));
    EXPECT_EQ(cancelText, CString("No"));
  }
}

TEST_F(TipDlgTest, TheApplicationsMessageBoxesShowInTheTipBox) {
  // Makes AfxMessageBox open the real dialog, so that the driver has a window to click.
  app.realTipBox = true;
  struct Case {
    UINT type;
    const char* ok;
    const char* cancel;  // null: one button
    bool pressOk;
    int result;
  } cases[] = {{MB_OK, "Ok", nullptr, true, IDOK},
               {MB_OKCANCEL, "Ok", "Cancel", false, IDCANCEL},
               {MB_YESNO, "Yes", "No", true, IDYES},
               {MB_YESNO, "Yes", "No", false, IDNO}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ok);
    bool cancelShown = false;
    CString okText;
    ModalDriver drive("#32770", nullptr, [&](HWND h) {
      ASSERT_NE(h, nullptr);
      char text[64] = {};
      ::GetDlgItemText(h, IDC_TIP_OK, text, sizeof text);
      okText = text;
      cancelShown = ::IsWindowVisible(::GetDlgItem(h, IDC_TIP_CANCEL));
      ClickAt(h, ChildRect(h, c.pressOk ? IDC_TIP_OK : IDC_TIP_CANCEL).CenterPoint());
    });
    // The result follows the requested type, not the button's id: the same Ok button answers IDOK
    // for MB_OK and IDYES for MB_YESNO, and Cancel answers IDCANCEL or IDNO.
    EXPECT_EQ(AfxMessageBox("Please select an item.", c.type), c.result);
    EXPECT_EQ(okText, CString(c.ok));
    EXPECT_EQ(cancelShown, c.cancel != nullptr);
  }
}

}  // namespace
