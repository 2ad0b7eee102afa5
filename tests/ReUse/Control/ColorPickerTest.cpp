// The colour picker and its popup driven with the mouse and keys: the boxes, the grid, the
// keyboard walk, accept and cancel with what the parent is told, the custom colour dialog, and
// where the popup opens near the screen's edges.
#include <gtest/gtest.h>

#include "ControlTestSupport.h"
#include "ReUse/Control/ColorSelectButton/CJColorPicker.h"
#include "ReUse/Control/ColorSelectButton/CJColorPopup.h"
#include "platform/mfc/CColorDialog.h"
#include "tests/support/ModalDriver.h"

using controltest::ParentWnd;
using usertest::ModalDriver;

namespace {

constexpr UINT kPickerId = 77;
// A colour outside the table makes the popup open with the custom box picked and lets a restored
// colour be told apart from any cell's.
constexpr COLORREF kStart = 0x123456;  // in no cell of the table

class ColorPickerTest : public usertest::UserTest {
 protected:
  void SetUp() override {
    UserTest::SetUp();
    ASSERT_TRUE(parent.Make(CRect(100, 100, 500, 400)));
    ASSERT_TRUE(picker.Create("", WS_CHILD | WS_VISIBLE, CRect(10, 10, 110, 30), &parent, kPickerId));
    picker.SetColor(kStart);
    driver.PumpUntilIdle();
  }
  void TearDown() override {
    // Destroying the parent takes the picker's window with it, and that has to happen before the
    // base class clears up.
    parent.DestroyWindow();
    UserTest::TearDown();
  }
  // Clicks the picker; the open popup (it holds the capture).
  CCJColorPopup* Open() {
    driver.Click(picker.m_hWnd, POINT{5, 5});
    driver.PumpUntilIdle();
    // The popup is found through the mouse capture. With no capture the result is null, so the
    // tests check it before use.
    return static_cast<CCJColorPopup*>(CWnd::FromHandlePermanent(::GetCapture()));
  }
  // The key goes straight to the popup, whatever has the focus. After Escape, or Return on a box
  // that ends the choice, the popup is closed and its pointer must not be used again.
  void Key(CCJColorPopup* popup, UINT vk) {
    popup->SendMessage(WM_KEYDOWN, vk, 0);
    driver.PumpUntilIdle();
  }
  // The centre of a cell in the popup's client coordinates.
  static POINT Centre(CCJColorPopup* popup, int index) {
    CRect r;
    popup->GetCellRect(index, &r);
    return r.CenterPoint();
  }
  // The colours sent with one kind of message, in order. The colour is in wParam and the picker's
  // id in lParam.
  std::vector<COLORREF> Told(UINT message) const {
    std::vector<COLORREF> out;
    for (const auto& n : parent.Of(message)) {
      EXPECT_EQ(n.lParam, static_cast<LPARAM>(kPickerId));
      out.push_back(static_cast<COLORREF>(n.wParam));
    }
    return out;
  }
  ParentWnd parent;
  CCJColorPicker picker;
};

TEST_F(ColorPickerTest, OpeningTellsTheParentAndMarksTheCustomBoxForAColourOutsideTheTable) {
  CCJColorPopup* popup = Open();
  ASSERT_NE(popup, nullptr);
  EXPECT_TRUE(picker.m_bPopupOpen);
  EXPECT_EQ(Told(UM_COLOR_DROPDOWN), std::vector<COLORREF>{kStart});
  EXPECT_EQ(popup->m_nPickedCell, CELL_CUSTOM);
  EXPECT_EQ(popup->m_nColumnCount, 10);
  EXPECT_EQ(popup->m_nRowCount, 4);
  // The popup is closed at the end of the test, so it does not hold the capture while the windows
  // are taken down.
  Key(popup, VK_ESCAPE);
}

TEST_F(ColorPickerTest, CellIndexesRowsAndColumns) {
  CCJColorPopup* popup = Open();
  ASSERT_NE(popup, nullptr);
  // The index is row * 10 + column, so row 1, column 3 is 13. A place outside the 4 by 10 grid
  // gives CELL_NONE, while the codes of the two boxes pass through unchanged, as a row or as a
  // column.
  struct Case {
    int row, column, index;
  } cases[] = {{0, 0, 0},
               {1, 3, 13},
               {3, 9, 39},
               {4, 0, CELL_NONE},
               {0, 10, CELL_NONE},
               {-1, 0, CELL_NONE},
               {CELL_CUSTOM, 0, CELL_CUSTOM},
               {0, CELL_DEFAULT, CELL_DEFAULT}};
  for (const Case& c : cases) EXPECT_EQ(popup->GetCellIndex(c.row, c.column), c.index) << c.row << "," << c.column;
  EXPECT_EQ(popup->CellRow(13), 1);
  EXPECT_EQ(popup->CellColumn(13), 3);
  // 40 is the first index past the grid, whose last cell is 39.
  EXPECT_EQ(popup->CellRow(40), CELL_NONE);
  EXPECT_EQ(popup->CellRow(CELL_DEFAULT), CELL_DEFAULT);
  CRect cell, box;
  popup->GetCellRect(0, &cell);
  popup->GetCellRect(CELL_DEFAULT, &box);
  EXPECT_EQ(cell.left, popup->m_nEdge);
  // The default box stands above the grid with an edge before and after it, so the first cell
  // starts at edge + box height + edge.
  EXPECT_EQ(cell.top, popup->m_nEdge + box.Height() + popup->m_nEdge);
  EXPECT_EQ(cell.Width(), 18);
  EXPECT_EQ(std::string(CCJColorPopup::GetColourName(16)), "Red");
  // A COLORREF keeps red in its lowest byte, so red is 0x0000FF here.
  EXPECT_EQ(CCJColorPopup::GetColour(16), 0x0000FFu);
  Key(popup, VK_ESCAPE);
}

TEST_F(ColorPickerTest, ClickingACellAcceptsItsColour) {
  CCJColorPopup* popup = Open();
  ASSERT_NE(popup, nullptr);
  // The handle is kept because the click closes the popup, and IsWindow can still be asked about a
  // handle afterwards.
  HWND hwnd = popup->m_hWnd;
  POINT p = Centre(popup, 16);
  driver.MouseMove(hwnd, p);
  driver.PumpUntilIdle();
  // Moving over a cell only reports its colour; the picker takes it on the click.
  EXPECT_EQ(Told(UM_COLOR_SELCHANGE), std::vector<COLORREF>{0x0000FF});
  EXPECT_EQ(picker.GetColor(), kStart);  // track selection is off
  driver.Click(hwnd, p);
  driver.PumpUntilIdle();
  EXPECT_FALSE(::IsWindow(hwnd));
  EXPECT_FALSE(picker.m_bPopupOpen);
  EXPECT_EQ(picker.GetColor(), 0x0000FFu);
  EXPECT_EQ(Told(UM_COLOR_CLOSEUP), std::vector<COLORREF>{0x0000FF});
  EXPECT_EQ(Told(UM_COLOR_SELENDOK), std::vector<COLORREF>{0x0000FF});
}

TEST_F(ColorPickerTest, TrackSelectionTakesEveryHighlightedColour) {
  // Set before opening. The picker now follows the highlight and takes the white of cell 39
  // without a click.
  picker.m_bTrackSelection = TRUE;
  CCJColorPopup* popup = Open();
  ASSERT_NE(popup, nullptr);
  driver.MouseMove(popup->m_hWnd, Centre(popup, 39));
  driver.PumpUntilIdle();
  EXPECT_EQ(picker.GetColor(), 0xFFFFFFu);
  Key(popup, VK_ESCAPE);
  EXPECT_EQ(picker.GetColor(), kStart);  // the cancel restores the colour at opening
}

TEST_F(ColorPickerTest, TheAutomaticBoxGivesTheDefaultColour) {
  CCJColorPopup* popup = Open();
  ASSERT_NE(popup, nullptr);
  Key(popup, VK_DOWN);  // from no cell: one row down is no cell, so to the custom box
  EXPECT_EQ(popup->m_nHotCell, CELL_CUSTOM);
  Key(popup, VK_DOWN);
  EXPECT_EQ(popup->m_nHotCell, CELL_DEFAULT);
  Key(popup, VK_RETURN);
  // The default box yields the marker CLR_DEFAULT and not a real colour value.
  EXPECT_EQ(picker.GetColor(), CLR_DEFAULT);
  EXPECT_EQ(Told(UM_COLOR_SELENDOK), std::vector<COLORREF>{CLR_DEFAULT});
}

TEST_F(ColorPickerTest, HighlightingTheCustomBoxReportsTheColourAtOpening) {
  CCJColorPopup* popup = Open();
  ASSERT_NE(popup, nullptr);
  Key(popup, VK_RIGHT);  // from no cell, past the end of the grid: the custom box
  EXPECT_EQ(popup->m_nHotCell, CELL_CUSTOM);
  EXPECT_EQ(Told(UM_COLOR_SELCHANGE), std::vector<COLORREF>{kStart});
  Key(popup, VK_RIGHT);  // the default box
  Key(popup, VK_LEFT);   // back to the custom box: the colour at opening again, not the last one
  EXPECT_EQ(Told(UM_COLOR_SELCHANGE), (std::vector<COLORREF>{kStart, CLR_DEFAULT, kStart}));
  // The custom box reports the colour at opening but does not store it: m_crCurrent still holds
  // what the default box put there.
  EXPECT_EQ(popup->m_crCurrent, CLR_DEFAULT);
  Key(popup, VK_ESCAPE);
}

TEST_F(ColorPickerTest, KeyboardWalkOverTheGridAndTheBoxes) {
  CCJColorPopup* popup = Open();
  ASSERT_NE(popup, nullptr);
  // To the right the walk is a ring: cells 0 to 39, the custom box, the default box, then 0 again.
  // Left goes the other way and crosses rows, as from 10 to 9. Down adds 10, as from 1 to 11; Up
  // from the first row leads to the default box, and Down from the last to the custom box.
  struct Step {
    UINT vk;
    int hot;
  } steps[] = {{VK_RIGHT, CELL_CUSTOM},
               {VK_RIGHT, CELL_DEFAULT},
               {VK_RIGHT, 0},
               {VK_RIGHT, 1},
               {VK_DOWN, 11},
               {VK_LEFT, 10},
               {VK_LEFT, 9},
               {VK_UP, CELL_DEFAULT},
               {VK_LEFT, CELL_CUSTOM},
               {VK_LEFT, 39},
               {VK_RIGHT, CELL_CUSTOM},
               {VK_UP, 39},
               {VK_DOWN, CELL_CUSTOM}};
  // The walk starts with no hot cell: Right from "none" counts as the end of the grid.
  for (const Step& s : steps) {
    Key(popup, s.vk);
    EXPECT_EQ(popup->m_nHotCell, s.hot) << "key " << s.vk;
  }
  Key(popup, VK_ESCAPE);
}

TEST_F(ColorPickerTest, EscapeRestoresTheColourAtOpeningAfterMoves) {
  CCJColorPopup* popup = Open();
  ASSERT_NE(popup, nullptr);
  // Three steps right lead through the custom and default boxes to cell 0, so there is a changed
  // highlight for Escape to throw away.
  Key(popup, VK_RIGHT);
  Key(popup, VK_RIGHT);
  Key(popup, VK_RIGHT);
  Key(popup, VK_ESCAPE);
  EXPECT_EQ(picker.GetColor(), kStart);
  EXPECT_EQ(Told(UM_COLOR_SELENDCANCEL), std::vector<COLORREF>{kStart});
  EXPECT_TRUE(Told(UM_COLOR_SELENDOK).empty());
}

TEST_F(ColorPickerTest, AClickOutsideThePopupCancels) {
  CCJColorPopup* popup = Open();
  ASSERT_NE(popup, nullptr);
  HWND hwnd = popup->m_hWnd;
  // A highlighted cell first: the cancel has to report the colour at opening and not that of cell
  // 5.
  driver.MouseMove(hwnd, Centre(popup, 5));
  // The click is aimed at the parent but reaches the popup, which holds the capture.
  driver.Click(parent.m_hWnd, POINT{350, 250});
  driver.PumpUntilIdle();
  EXPECT_FALSE(::IsWindow(hwnd));
  EXPECT_EQ(Told(UM_COLOR_SELENDCANCEL), std::vector<COLORREF>{kStart});
}

TEST_F(ColorPickerTest, TheCustomBoxOpensTheColourDialog) {
  struct Case {
    UINT answer;
    COLORREF result;
    UINT message;
  } cases[] = {{IDOK, RGB(10, 200, 30), UM_COLOR_SELENDOK}, {IDCANCEL, kStart, UM_COLOR_SELENDCANCEL}};
  for (const Case& c : cases) {
    // The first case leaves its messages and its new colour behind, so both are put back before
    // the next one.
    parent.notes.clear();
    picker.SetColor(kStart);
    CCJColorPopup* popup = Open();
    ASSERT_NE(popup, nullptr);
    Key(popup, VK_DOWN);
    ASSERT_EQ(popup->m_nHotCell, CELL_CUSTOM);
    // Set up before Return is sent, because the dialog runs its own message loop and Key does not
    // come back until the dialog has closed. The lambda works the dialog from inside that loop.
    ModalDriver drive("#32770", "Color", [&](HWND dialog) {
      ASSERT_NE(dialog, nullptr);
      if (c.answer == IDOK) {
        ::SetDlgItemInt(dialog, IDC_COLOR_RED, 10, FALSE);
        ::SetDlgItemInt(dialog, IDC_COLOR_GREEN, 200, FALSE);
        ::SetDlgItemInt(dialog, IDC_COLOR_BLUE, 30, FALSE);
        usertest::Press(VK_RETURN);
      } else {
        usertest::Press(VK_ESCAPE);
      }
    });
    Key(popup, VK_RETURN);
    EXPECT_EQ(picker.GetColor(), c.result);
    EXPECT_EQ(Told(c.message), std::vector<COLORREF>{c.result});
  }
}

TEST_F(ColorPickerTest, NearTheScreenEdgesThePopupOpensAboveAndIsPushedLeft) {
  const int cx = ::GetSystemMetrics(SM_CXSCREEN), cy = ::GetSystemMetrics(SM_CYSCREEN);
  // The window is only 60 pixels high and sits at the bottom edge, so there is no room under the
  // picker. To the right the picker begins about 110 pixels from the edge, while ten columns of 18
  // pixels need at least 180.
  parent.MoveWindow(cx - 150, cy - 60, 150, 60);
  picker.MoveWindow(40, 10, 100, 20);
  driver.PumpUntilIdle();
  CCJColorPopup* popup = Open();
  ASSERT_NE(popup, nullptr);
  CRect pickerRect, popupRect;
  picker.GetWindowRect(&pickerRect);
  popup->GetWindowRect(&popupRect);
  EXPECT_EQ(popupRect.right, cx);
  EXPECT_EQ(popupRect.bottom, pickerRect.top);
  Key(popup, VK_ESCAPE);
}

TEST_F(ColorPickerTest, RestingOnACellTipsItsColourName) {
  CCJColorPopup* popup = Open();
  ASSERT_NE(popup, nullptr);
  ASSERT_TRUE(popup->m_toolTip.GetSafeHwnd());
  // One tool for each of the 40 cells and none for the two boxes.
  EXPECT_EQ(popup->m_toolTip.GetToolCount(), 40);
  for (int index : {0, 12, 39}) {
    // The message loop hands the popup's mouse messages to its tooltip first.
    POINT p = Centre(popup, index);
    // The test calls PreTranslateMessage itself, with a mouse message made by hand, because
    // messages sent directly do not pass through it.
    MSG msg{};
    msg.hwnd = popup->m_hWnd;
    msg.message = WM_MOUSEMOVE;
    msg.lParam = MAKELPARAM(p.x, p.y);
    popup->PreTranslateMessage(&msg);
    popup->m_toolTip.SendMessage(WM_TIMER, 1);  // the initial delay has passed
    ASSERT_TRUE(popup->m_toolTip.IsWindowVisible());
    TOOLINFO ti{};
    char text[80] = {};
    ti.cbSize = sizeof ti;
    ti.lpszText = text;  // every cell is tool 1: the current tool's record tells them apart
    ASSERT_TRUE(popup->m_toolTip.SendMessage(TTM_GETCURRENTTOOL, 0, reinterpret_cast<LPARAM>(&ti)));
    EXPECT_STREQ(text, CCJColorPopup::GetColourName(index));
  }
  Key(popup, VK_ESCAPE);
}

TEST_F(ColorPickerTest, PictureOfThePopupAndDataExchange) {
  CCJColorPopup* popup = Open();
  ASSERT_NE(popup, nullptr);
  driver.MouseMove(popup->m_hWnd, Centre(popup, 12));
  driver.PumpUntilIdle();
  EXPECT_TRUE(user::TestDriver::SavePng(popup->m_hWnd, false, controltest::PicturePath("colour_popup.png")));
  CRect cell;
  popup->GetCellRect(12, &cell);
  // The centre still shows the cell's own colour although the cell is highlighted.
  EXPECT_EQ(controltest::PixelAt(popup->m_hWnd, cell.CenterPoint().x, cell.CenterPoint().y), 0x8E8E38u);
  Key(popup, VK_ESCAPE);
  COLORREF value = 0x00FF00;
  // FALSE carries the value from the variable to the picker, TRUE below carries it back.
  CDataExchange out(&parent, FALSE);
  DDX_PickerColor(&out, kPickerId, value);
  EXPECT_EQ(picker.GetColor(), 0x00FF00u);
  // In this mode SetColor and the exchange work on a different colour than the background: the
  // value read back is the new 0x0000FF, while the background keeps 0x00FF00.
  picker.m_nPickMode = 1;
  picker.SetColor(0x0000FF);
  CDataExchange in(&parent, TRUE);
  DDX_PickerColor(&in, kPickerId, value);
  EXPECT_EQ(value, 0x0000FFu);
  EXPECT_EQ(picker.GetBkColour(), 0x00FF00u);
}

}  // namespace
