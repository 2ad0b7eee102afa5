// The skinned dialog base and the dialogs on it, driven like a user would: the title-bar buttons,
// Escape that the language dialog ignores, caption dragging, the rename dialog's refusal of an
// empty name, and the skin's pixels.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>

#include "Montaro/Skin/BaseSkinDlg.h"
#include "Montaro/Skin/LangSelDlg.h"
#include "Montaro/Skin/RenameDlg.h"
#include "SkinTestApp.h"
#include "tests/support/ModalDriver.h"
#include "tests/support/UserTestSupport.h"

using usertest::ClickAt;
using usertest::ModalDriver;
using usertest::Press;

// This is the one definition behind the extern in SkinTestApp.h, so it must stay outside the
// unnamed namespace. Its name, "SkinTest", is also the message box caption that the rename test
// waits for.
SkinTestApp theApp;

namespace {

// The rectangle is returned in the dialog's client coordinates. Passing 2 to MapWindowPoints
// converts both corners of the CRect as two points.
CRect ChildRect(HWND dialog, int id) {
  CRect r;
  ::GetWindowRect(::GetDlgItem(dialog, id), &r);
  ::MapWindowPoints(nullptr, dialog, reinterpret_cast<LPPOINT>(&r), 2);
  return r;
}

// A skinned dialog on the language dialog's template, made modeless.
class PlainSkinDlg : public CBaseSkinDlg {
 public:
  // The caption flag is set in the constructor because it has to be in place before Create builds
  // the dialog.
  explicit PlainSkinDlg(BOOL noCaption = FALSE) : CBaseSkinDlg(IDD_LANGSEL, nullptr) { m_bNoCaption = noCaption; }
};

using SkinDialogTest = usertest::UserTest;

TEST_F(SkinDialogTest, TitleButtonsCaptionAndBottomBand) {
  PlainSkinDlg dlg;
  ASSERT_TRUE(dlg.Create(IDD_LANGSEL));
  dlg.ShowWindow(SW_SHOW);
  driver.PumpUntilIdle();
  CRect client;
  dlg.GetClientRect(&client);
  // Horizontal positions are measured from the right edge, as the title buttons are anchored
  // there. Each is 16 wide with a gap of 3, which gives left edges at R - 16, R - 35 and R - 54.
  const int R = client.right;
  EXPECT_EQ(ChildRect(dlg.m_hWnd, IDC_SKIN_MINIMIZE), CRect(R - 54, 0, R - 38, 16));
  EXPECT_EQ(ChildRect(dlg.m_hWnd, IDC_SKIN_HELP), CRect(R - 35, 0, R - 19, 16));
  EXPECT_EQ(ChildRect(dlg.m_hWnd, IDC_SKIN_CLOSE), CRect(R - 16, 0, R, 16));
  EXPECT_EQ(dlg.m_rcTitle, CRect(0, 0, R, 34));
  EXPECT_EQ(dlg.m_rcBottomBand, CRect(0, client.bottom - 40, R, client.bottom));
  EXPECT_EQ(std::string(dlg.m_strTitle), "Corvalt Video Editor");
  // Caption band shaded down from 0x7A, frame and bottom band 40 darker than the background.
  EXPECT_EQ(Pixel(dlg.m_hWnd, R / 2 + 40, 5), RGB(122 - 15, 122 - 15, 122 - 15));
  EXPECT_EQ(Pixel(dlg.m_hWnd, 0, 60), RGB(140, 140, 140));
  EXPECT_EQ(Pixel(dlg.m_hWnd, 4, 60), RGB(180, 180, 180));
  EXPECT_EQ(Pixel(dlg.m_hWnd, R / 2, client.bottom - 5), RGB(140, 140, 140));
  auto dir = std::filesystem::temp_directory_path() / "montaro_skin";
  std::filesystem::create_directories(dir);
  EXPECT_TRUE(user::TestDriver::SavePng(dlg.m_hWnd, false, (dir / "skinned_dialog.png").string()));
  // Growing wider moves the buttons to the new right edge; the bottom band stays.
  CRect window;
  dlg.GetWindowRect(&window);
  // The band is copied before the resize. Although the window also grows by 30 in height, the band
  // is expected to keep its old rectangle and not follow the new bottom edge.
  CRect band = dlg.m_rcBottomBand;
  dlg.MoveWindow(window.left, window.top, window.Width() + 50, window.Height() + 30);
  driver.PumpUntilIdle();
  EXPECT_EQ(ChildRect(dlg.m_hWnd, IDC_SKIN_CLOSE), CRect(R + 50 - 16, 0, R + 50, 16));
  EXPECT_EQ(dlg.m_rcBottomBand, band);
  EXPECT_EQ(dlg.m_rcTitle.right, R + 50);
  dlg.DestroyWindow();
}

TEST_F(SkinDialogTest, CaptionHitTestAndDragging) {
  PlainSkinDlg dlg;
  ASSERT_TRUE(dlg.Create(IDD_LANGSEL));
  dlg.ShowWindow(SW_SHOW);
  driver.PumpUntilIdle();
  // WM_NCHITTEST carries screen coordinates, so the client point is converted before it is packed.
  auto hit = [&](int x, int y) {
    POINT p = user::TestDriver::ToScreen(dlg.m_hWnd, POINT{x, y});
    return dlg.SendMessage(WM_NCHITTEST, 0, MAKELPARAM(p.x, p.y));
  };
  EXPECT_EQ(hit(100, 10), HTCAPTION);
  // The title band is 34 high and its bottom edge is exclusive, so row 33 is the last that drags
  // and row 34 is ordinary client area.
  EXPECT_EQ(hit(100, 33), HTCAPTION);
  EXPECT_EQ(hit(100, 34), HTCLIENT);
  CRect before, after;
  dlg.GetWindowRect(&before);
  driver.MouseMove(dlg.m_hWnd, POINT{100, 10});
  driver.MouseDown(dlg.m_hWnd, POINT{100, 10});
  driver.PumpUntilIdle();
  // With a null window the point is in screen coordinates, which is needed because the dialog
  // moves under the mouse. The grab was at (100, 10), so ending at (130, 30) from the old corner
  // shifts the window by (30, 20).
  driver.MouseMove(nullptr, POINT{before.left + 130, before.top + 30});
  driver.PumpUntilIdle();
  driver.MouseUp(nullptr, POINT{before.left + 130, before.top + 30});
  driver.PumpUntilIdle();
  dlg.GetWindowRect(&after);
  EXPECT_EQ(after.TopLeft(), CPoint(before.left + 30, before.top + 20));
  // A press on a title-bar button clicks the button: "?" opens the help page.
  const int pages = theApp.helpPages;
  CRect help = ChildRect(dlg.m_hWnd, IDC_SKIN_HELP);
  // The counter belongs to the shared theApp, so it is compared with its value before the click
  // and not with a fixed number.
  driver.Click(dlg.m_hWnd, help.CenterPoint());
  driver.PumpUntilIdle();
  EXPECT_EQ(theApp.helpPages, pages + 1);
  CRect minimize = ChildRect(dlg.m_hWnd, IDC_SKIN_MINIMIZE);
  // Minimizing comes last, since an iconic window no longer offers its title buttons to click.
  driver.Click(dlg.m_hWnd, minimize.CenterPoint());
  driver.PumpUntilIdle();
  EXPECT_TRUE(dlg.IsIconic());
  dlg.DestroyWindow();
}

TEST_F(SkinDialogTest, WithoutCaptionOnlyTheBackgroundIsPainted) {
  PlainSkinDlg dlg(TRUE);
  ASSERT_TRUE(dlg.Create(IDD_LANGSEL));
  dlg.ShowWindow(SW_SHOW);
  driver.PumpUntilIdle();
  // Without a caption the title buttons are not even created, so code that touches them must allow
  // for a null handle.
  EXPECT_EQ(dlg.m_btnClose.GetSafeHwnd(), nullptr);
  EXPECT_TRUE(dlg.m_rcBottomBand.IsRectEmpty());
  CRect client;
  dlg.GetClientRect(&client);
  // The points lie where the captioned dialog would show its frame, caption shading, close button
  // and bottom band; each must be plain background here.
  for (CPoint p : {CPoint(0, 0), CPoint(client.right / 2 + 40, 5), CPoint(client.right - 2, 2),
                   CPoint(client.right / 2, client.bottom - 3)})
    EXPECT_EQ(Pixel(dlg.m_hWnd, p.x, p.y), RGB(180, 180, 180)) << p.x << "," << p.y;
  POINT top = user::TestDriver::ToScreen(dlg.m_hWnd, POINT{100, 10});
  EXPECT_NE(dlg.SendMessage(WM_NCHITTEST, 0, MAKELPARAM(top.x, top.y)), HTCAPTION);
  dlg.DestroyWindow();
}

TEST_F(SkinDialogTest, LanguageDialogIgnoresEscapeAndReturnsTheChosenIndex) {
  CLangSelDlg dlg;
  dlg.m_nLanguage = 2;
  // The callback runs while DoModal blocks this thread, so the results it hands back are atomic.
  std::atomic<int> shown{-1};
  std::atomic<bool> stayed{false};
  ModalDriver drive("#32770", nullptr, [&](HWND h) {
    ASSERT_NE(h, nullptr);
    shown = static_cast<int>(::SendDlgItemMessage(h, IDC_LANGUAGE, CB_GETCURSEL, 0, 0));
    Press(VK_ESCAPE);
    user::TestDriver().PumpUntilIdle();  // waits until the dialog's thread has handled the key
    stayed = ::IsWindow(h) && ::IsWindowVisible(h);
    ::SendDlgItemMessage(h, IDC_LANGUAGE, CB_SETCURSEL, 6, 0);
    CRect ok = ChildRect(h, IDOK);
    ClickAt(h, ok.CenterPoint());
  });
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(shown, 2);
  EXPECT_TRUE(stayed);
  // CB_SETCURSEL sends no CBN_SELCHANGE, so the 6 has to be read from the combo box when OK is
  // pressed.
  EXPECT_EQ(dlg.m_nLanguage, 6);
}

// Escape is ignored by this dialog, so the close button needs a way to end it that does not depend
// on the ignored cancel command.
TEST_F(SkinDialogTest, TheCloseButtonEndsWithCancelEvenWhereCancelDoesNothing) {
  CLangSelDlg dlg;
  ModalDriver drive("#32770", nullptr, [&](HWND h) {
    ASSERT_NE(h, nullptr);
    ClickAt(h, ChildRect(h, IDC_SKIN_CLOSE).CenterPoint());
  });
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
}

TEST_F(SkinDialogTest, TheLanguageListHoldsTheEightLanguages) {
  CLangSelDlg dlg;
  std::vector<std::string> items;
  ModalDriver drive("#32770", nullptr, [&](HWND h) {
    ASSERT_NE(h, nullptr);
    HWND combo = ::GetDlgItem(h, IDC_LANGUAGE);
    int n = static_cast<int>(::SendMessage(combo, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) {
      // CB_GETLBTEXT does not know the buffer size, so the buffer must hold the longest language
      // name and its terminating null.
      char text[64] = {};
      ::SendMessage(combo, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
      items.push_back(text);
    }
    ClickAt(h, ChildRect(h, IDOK).CenterPoint());
  });
  dlg.DoModal();
  // The order matters as much as the names, because m_nLanguage is the position in this list: 2 is
  // "Deutsch".
  EXPECT_EQ(items, (std::vector<std::string>{"English", "Fran?ais", "Deutsch", "Espa?ol", "Italia", "日本の",
                                             "简体中文", "繁体中文"}));
}

// A name of spaces only must count as empty, so trimming has to happen before the check. The
// second name loses its outer spaces and tab but keeps the inner space.
TEST_F(SkinDialogTest, RenameRefusesAnEmptyNameAndTrimsTheNewOne) {
  CRenameDlg dlg;
  dlg.m_strOldName = "Clip 1";
  std::atomic<bool> oldDisabled{false}, prompted{false}, stayed{false};
  std::string oldShown, caption;
  ModalDriver drive("#32770", nullptr, [&](HWND h) {
    ASSERT_NE(h, nullptr);
    HWND oldEdit = ::GetDlgItem(h, IDC_OLD_NAME);
    oldDisabled = !::IsWindowEnabled(oldEdit);
    char text[64] = {};
    ::GetWindowText(oldEdit, text, sizeof(text));
    oldShown = text;
    ::SetDlgItemText(h, IDC_NEW_NAME, "   ");
    ClickAt(h, ChildRect(h, IDOK).CenterPoint());
    // The rename dialog and the message box share the class "#32770", so the caption is what tells
    // them apart.
    HWND box = ModalDriver::WaitFor("#32770", "SkinTest");
    if (box) {
      // The message is held by a child control of the box, so the children are searched for it.
      for (HWND c = ::GetWindow(box, GW_CHILD); c; c = ::GetWindow(c, GW_HWNDNEXT)) {
        char t[128] = {};
        ::GetWindowText(c, t, sizeof(t));
        if (std::string(t) == "No any data for the field.") prompted = true;
      }
      Press(VK_RETURN);
      // The box must be gone before the rename dialog is checked and used again, as a modal box
      // keeps its owner disabled.
      ModalDriver::WaitGone(box);
    }
    stayed = ::IsWindowVisible(h) != FALSE;
    ::SetDlgItemText(h, IDC_NEW_NAME, "  Clip 2 \t");
    ClickAt(h, ChildRect(h, IDOK).CenterPoint());
  });
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_TRUE(oldDisabled);
  EXPECT_EQ(oldShown, "Clip 1");
  EXPECT_TRUE(prompted);
  EXPECT_TRUE(stayed);
  EXPECT_EQ(std::string(dlg.m_strNewName), "Clip 2");
  EXPECT_EQ(std::string(dlg.m_strTitle), "Rename");
}

TEST_F(SkinDialogTest, EditorButtonsAreShadedDarkGreyWithLightText) {
  CxSkinButton_Montaro b;
  // The colours are checked before any window exists, so they must be set by the constructor.
  EXPECT_EQ(b.m_clrText, 0xDCDCDCu);
  EXPECT_EQ(b.m_clrHover, 0xA0A0A0u);
  EXPECT_TRUE(b.m_bShadedFill);
  CWnd parent;
  ASSERT_TRUE(
      parent.CreateEx(0, AfxRegisterWndClass(0), "", WS_POPUP | WS_VISIBLE, 100, 100, 200, 100, nullptr, nullptr));
  ASSERT_TRUE(b.Create("", WS_CHILD | WS_VISIBLE, CRect(10, 10, 90, 26), &parent, 5));
  driver.PumpUntilIdle();
  // The button is 16 pixels high, so rows 0 and 15 are its first and last. The grey falls by 45
  // over 15 rows, or 3 a row, which matches the caption's drop of 15 at row 5.
  EXPECT_EQ(Pixel(b.m_hWnd, 40, 0), RGB(100, 100, 100));
  EXPECT_EQ(Pixel(b.m_hWnd, 40, 15), RGB(55, 55, 55));
  // Destroying the parent takes the child button's window with it.
  parent.DestroyWindow();
}

}  // namespace
