// The skin button driven with the mouse and keys: its kind from the template style, checking and
// radio groups, pressed tracking that follows the cursor, double clicks, the region made from a
// mask bitmap, and its faces drawn in their states.
#include <gtest/gtest.h>

#include "ControlTestSupport.h"
#include "ReUse/Control/Button/xSkinButton.h"

using controltest::PixelAt;

namespace {

// Each test makes its buttons on the fixture's parent, moves or presses through the driver, and
// pumps the queue before it looks, because the effects arrive as messages. What it then checks is
// the button's own state, the notifications the parent recorded, or the pixels on the screen.
class SkinButtonTest : public controltest::ControlTest {
 protected:
  // A failed ASSERT_TRUE leaves only this helper, not the test that called it. The pump handles
  // the messages of the creation, so a test starts with a settled button.
  void Make(CxSkinButton& b, DWORD style, CRect r, UINT id, const char* text = "Skin") {
    ASSERT_TRUE(b.Create(text, WS_CHILD | WS_VISIBLE | style, r, &parent, id));
    driver.PumpUntilIdle();
  }
  // The parent's notes are not cleared during a test, so the count covers everything since SetUp.
  // WM_COMMAND carries the control's id in the low word of wParam and the notification code in the
  // high word.
  int Clicks(UINT id) const {
    int n = 0;
    for (const auto& note : parent.Of(WM_COMMAND))
      if (LOWORD(note.wParam) == id && HIWORD(note.wParam) == BN_CLICKED) ++n;
    return n;
  }
};

TEST_F(SkinButtonTest, KindComesFromTheLowBitsOfTheStyle) {
  // Only the two automatic styles get a kind of their own; the plain check box and radio styles
  // end up as kind 0, like push buttons.
  struct Case {
    DWORD style;
    int kind;
  } cases[] = {{BS_AUTOCHECKBOX, 2},  {BS_AUTORADIOBUTTON, 4}, {BS_PUSHBUTTON, 0},
               {BS_DEFPUSHBUTTON, 0}, {BS_CHECKBOX, 0},        {BS_RADIOBUTTON, 0}};
  UINT id = 100;
  for (const Case& c : cases) {
    CxSkinButton b;
    Make(b, c.style, CRect(0, 0, 60, 20), id++);
    EXPECT_EQ(b.m_nKind, c.kind) << "style " << c.style;
    EXPECT_TRUE(b.GetStyle() & BS_OWNERDRAW);
    b.DestroyWindow();
  }
}

TEST_F(SkinButtonTest, PushButtonsStayUncheckedAndCheckBoxesToggleOnClick) {
  CxSkinButton push, check;
  Make(push, BS_PUSHBUTTON, CRect(10, 10, 90, 30), 1);
  Make(check, BS_AUTOCHECKBOX, CRect(10, 40, 90, 60), 2);
  // A push button ignores SetCheck, so GetCheck still reports 0.
  push.SetCheck(1);
  EXPECT_EQ(push.GetCheck(), 0);
  driver.Click(check.m_hWnd, POINT{20, 10});
  driver.PumpUntilIdle();
  EXPECT_EQ(check.GetCheck(), 1);
  EXPECT_EQ(Clicks(2), 1);
  driver.Press(VK_SPACE);  // the focus is on the check box since the click
  driver.PumpUntilIdle();
  EXPECT_EQ(check.GetCheck(), 0);
}

TEST_F(SkinButtonTest, DoubleClickTogglesACheckBoxTwice) {
  CxSkinButton check;
  Make(check, BS_AUTOCHECKBOX, CRect(10, 40, 90, 60), 2);
  // The second press counts as a click of its own: the check goes from 0 to 1 and back to 0, and
  // the parent hears BN_CLICKED twice.
  driver.DoubleClick(check.m_hWnd, POINT{20, 10});
  driver.PumpUntilIdle();
  EXPECT_EQ(check.GetCheck(), 0);
  EXPECT_EQ(Clicks(2), 2);
}

TEST_F(SkinButtonTest, CheckingARadioButtonUnchecksTheOthersOfItsGroupAfterward) {
  CxSkinButton a, b, c;
  // WS_GROUP on the first button opens the group; the two made after it without that style belong
  // to it.
  Make(a, BS_AUTORADIOBUTTON | WS_GROUP, CRect(10, 10, 90, 30), 11);
  Make(b, BS_AUTORADIOBUTTON, CRect(10, 40, 90, 60), 12);
  Make(c, BS_AUTORADIOBUTTON, CRect(10, 70, 90, 90), 13);
  a.SetCheck(1);
  // This pump delivers what a's check posted, so that only c's messages are waiting at the next
  // step.
  driver.PumpUntilIdle();
  c.SetCheck(1);
  EXPECT_TRUE(a.m_bChecked);  // the others are told by posted messages
  driver.PumpUntilIdle();
  EXPECT_FALSE(a.m_bChecked);
  EXPECT_FALSE(b.m_bChecked);
  EXPECT_TRUE(c.m_bChecked);
  // The middle button is clicked this time, so the button after it in the group has to be cleared,
  // and by the mouse instead of SetCheck.
  driver.Click(b.m_hWnd, POINT{20, 10});
  driver.PumpUntilIdle();
  EXPECT_TRUE(b.m_bChecked);
  EXPECT_FALSE(c.m_bChecked);
}

TEST_F(SkinButtonTest, PressDragOutAndReleaseOutsideChangesNothing) {
  CxSkinButton check;
  Make(check, BS_AUTOCHECKBOX, CRect(10, 40, 90, 60), 2);
  driver.MouseMove(check.m_hWnd, POINT{20, 10});
  driver.MouseDown(check.m_hWnd, POINT{20, 10});
  driver.PumpUntilIdle();
  EXPECT_TRUE(check.GetState() & BST_PUSHED);
  // The point is in the button's client coordinates, so (200, 100) lies well outside its 80 x 20
  // face.
  driver.MouseMove(check.m_hWnd, POINT{200, 100});
  driver.PumpUntilIdle();
  EXPECT_FALSE(check.GetState() & BST_PUSHED);  // the pushed look followed the cursor out
  driver.MouseUp(check.m_hWnd, POINT{200, 100});
  driver.PumpUntilIdle();
  EXPECT_EQ(check.GetCheck(), 0);
  EXPECT_EQ(Clicks(2), 0);
  // The release outside must still end the press, or the button would go on tracking a mouse
  // button that is up.
  EXPECT_FALSE(check.m_bLButtonDown);
}

TEST_F(SkinButtonTest, HoverStartsOnAMoveAndEndsOnLeaving) {
  CxSkinButton b;
  Make(b, BS_PUSHBUTTON, CRect(10, 10, 90, 30), 1);
  driver.MouseMove(b.m_hWnd, POINT{5, 5});
  driver.PumpUntilIdle();
  EXPECT_TRUE(b.m_bHover);
  // This point of the parent is clear of the button, which covers (10, 10)-(90, 30), so the cursor
  // really leaves it.
  driver.MouseMove(parent.m_hWnd, POINT{200, 150});
  driver.PumpUntilIdle();
  EXPECT_FALSE(b.m_bHover);
}

TEST_F(SkinButtonTest, TheTipShowsWhenTheMouseRestsAndAPressHidesIt) {
  CxSkinButton b;
  Make(b, BS_PUSHBUTTON, CRect(10, 10, 90, 30), 1);
  b.SetToolTipText("Open a project");
  ASSERT_TRUE(b.m_tooltip.GetSafeHwnd());
  b.SetToolTipText("Open a recent project");  // the one tool's text changes
  EXPECT_EQ(b.m_tooltip.GetToolCount(), 1);
  driver.MouseMove(b.m_hWnd, POINT{5, 5});
  driver.PumpUntilIdle();
  // Sending the timer message by hand spares the test the real wait.
  b.m_tooltip.SendMessage(WM_TIMER, 1);  // the initial delay has passed
  ASSERT_TRUE(b.m_tooltip.IsWindowVisible());
  CString text;
  b.m_tooltip.GetText(text, &b);
  EXPECT_EQ(std::string(text), "Open a recent project");
  driver.MouseDown(b.m_hWnd, POINT{5, 5});
  driver.PumpUntilIdle();
  EXPECT_FALSE(b.m_tooltip.IsWindowVisible());
  driver.MouseUp(b.m_hWnd, POINT{5, 5});
  driver.PumpUntilIdle();
}

TEST_F(SkinButtonTest, ARegionFromAMaskOfOneOpaquePixelInTheLastColumn) {
  CxSkinButton b;
  Make(b, BS_PUSHBUTTON, CRect(10, 10, 90, 30), 1);
  CDC screen;
  screen.CreateCompatibleDC(nullptr);
  CBitmap mask;
  mask.CreateBitmap(8, 4, 1, 32, nullptr);
  CBitmap* old = screen.SelectObject(&mask);
  // The bitmap was created without initial bits, so its contents are undefined until this fill
  // makes every pixel the transparent white.
  screen.FillSolidRect(0, 0, 8, 4, 0xFFFFFF);
  screen.SetPixelV(7, 2, 0x000000);
  // A bitmap can be selected into only one device context at a time, so it is released here before
  // the button reads it.
  screen.SelectObject(old);
  HRGN rgn = b.CreateRgnFromBitmap(mask, 0xFFFFFF);
  ASSERT_NE(rgn, nullptr);
  RECT box;
  GetRgnBox(rgn, &box);
  // The right and bottom edges of a region are exclusive, so the pixel (7, 2) gives (7, 2)-(8, 3).
  // Lying in the last column, it makes a run that ends with the row and not at a transparent
  // pixel.
  EXPECT_EQ(CRect(box), CRect(7, 2, 8, 3));
  DeleteObject(rgn);
  EXPECT_EQ(b.CreateRgnFromBitmap(nullptr, 0xFFFFFF), nullptr);
}

TEST_F(SkinButtonTest, FacesFollowTheStateColoursAtTheNextPaint) {
  CxSkinButton b;
  Make(b, BS_PUSHBUTTON, CRect(10, 10, 90, 40), 1, "");
  // The checks below meet the first colour on the released face, the second on the checked one and
  // the fourth on the disabled one. The empty title keeps text off the pixel they read.
  b.SetStateColors(RGB(10, 20, 30), RGB(40, 50, 60), RGB(70, 80, 90), RGB(1, 2, 3), 0);
  EXPECT_NE(PixelAt(b.m_hWnd, 40, 15), RGB(10, 20, 30));  // no repaint yet
  b.Refresh();
  driver.PumpUntilIdle();
  EXPECT_EQ(PixelAt(b.m_hWnd, 40, 15), RGB(10, 20, 30));
  // SetChecked repaints without a call to Refresh, and it changes the face of a push button too.
  b.SetChecked(TRUE);
  driver.PumpUntilIdle();
  EXPECT_EQ(PixelAt(b.m_hWnd, 40, 15), RGB(40, 50, 60));
  // Unchecking first leaves the disabled state as the only reason for the next colour.
  b.SetChecked(FALSE);
  b.EnableWindow(FALSE);
  driver.PumpUntilIdle();
  EXPECT_EQ(PixelAt(b.m_hWnd, 40, 15), RGB(1, 2, 3));
  // The rounded corner leaves the parent's white showing.
  EXPECT_EQ(PixelAt(b.m_hWnd, 0, 0), RGB(255, 255, 255));
}

TEST_F(SkinButtonTest, ShadedFillDarkensThreePerRow) {
  CxSkinButton b;
  b.m_bShadedFill = TRUE;
  b.SetStateColors(RGB(100, 100, 100), 0, 0, 0, 0);
  Make(b, BS_PUSHBUTTON, CRect(10, 10, 90, 26), 1, "");
  driver.PumpUntilIdle();
  EXPECT_EQ(PixelAt(b.m_hWnd, 40, 0), RGB(100, 100, 100));
  // Row 15 is the last of the 16 rows: 100 - 15 * 3 = 55 in each channel.
  EXPECT_EQ(PixelAt(b.m_hWnd, 40, 15), RGB(55, 55, 55));
}

TEST_F(SkinButtonTest, PicturesOfTheFaces) {
  CxSkinButton plain, glyph, drop;
  plain.m_bBorder = TRUE;
  plain.m_nFocusMargin = 3;
  Make(plain, BS_PUSHBUTTON, CRect(10, 10, 110, 34), 1, "Plain");
  glyph.m_nGlyph = 2;
  glyph.m_nPenWidth = 2;
  Make(glyph, BS_PUSHBUTTON, CRect(120, 10, 150, 40), 2, "");
  drop.m_bDropArrow = TRUE;
  drop.m_nTextAlign = 0x20;
  Make(drop, BS_PUSHBUTTON, CRect(10, 50, 150, 74), 3, "Drop");
  // The focus is set before the picture is taken, so the plain button is saved in its focused
  // state.
  plain.SetFocus();
  driver.PumpUntilIdle();
  EXPECT_TRUE(user::TestDriver::SavePng(parent.m_hWnd, true, controltest::PicturePath("skin_buttons.png")));
  // The close glyph crosses the middle of its face in the pen colour.
  EXPECT_EQ(PixelAt(glyph.m_hWnd, 15, 15), RGB(0, 0, 0));
}

}  // namespace
