// The in-place list edit: the edit laid over a cell with the column's alignment, a cell scrolled
// out of view brought back, what ending the edit writes into the cell, and rows that do not exist.
#include <gtest/gtest.h>

#include "ControlTestSupport.h"
#include "ReUse/Control/Edit/EditLstCtrl.h"

namespace {

class EditLstTest : public controltest::ControlTest {
 protected:
  void SetUp() override {
    ControlTest::SetUp();
    ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT, CRect(0, 0, 200, 150), &parent, 400));
    list.InsertColumn(0, "Name", LVCFMT_LEFT, 120);
    list.InsertColumn(1, "Size", LVCFMT_RIGHT, 120);
    list.InsertColumn(2, "Kind", LVCFMT_CENTER, 150);
    for (int i = 0; i < 3; ++i) {
      list.InsertItem(i, ("row" + std::to_string(i)).c_str());
      list.SetItemText(i, 1, "12");
    }
  }
  CListCtrl list;
  CEditLstCtrl edit;
};

TEST_F(EditLstTest, TheEditTakesTheColumnsAlignmentAndTheCellsText) {
  struct Case {
    int column;
    BOOL number;
    DWORD align;
  } cases[] = {{0, FALSE, ES_LEFT}, {1, TRUE, ES_RIGHT}, {2, FALSE, ES_CENTER}};
  for (const Case& c : cases) {
    edit.BeginEdit(&list, 1, c.column, c.number);
    ASSERT_NE(edit.m_hWnd, nullptr);
    EXPECT_EQ(edit.GetDlgCtrlID(), 0xFFE0);
    EXPECT_EQ(::GetParent(edit.m_hWnd), list.m_hWnd);
    DWORD style = edit.GetStyle();
    EXPECT_EQ(style & (ES_CENTER | ES_RIGHT), c.align) << c.column;
    EXPECT_EQ((style & ES_NUMBER) != 0, c.number != FALSE) << c.column;
    EXPECT_TRUE(style & WS_BORDER);
    EXPECT_TRUE(edit.IsWindowVisible());
    EXPECT_EQ(std::string(edit.GetText()), std::string(list.GetItemText(1, c.column)));
    EXPECT_EQ(::GetFocus(), edit.m_hWnd);
  }
  // A number edit takes digits only.
  edit.BeginEdit(&list, 0, 1, TRUE);
  edit.SetWindowText("");
  driver.Type("4a2");
  driver.PumpUntilIdle();
  EXPECT_EQ(std::string(edit.GetText()), "42");
  edit.EndEdit();
  EXPECT_EQ(std::string(list.GetItemText(0, 1)), "42");
}

TEST_F(EditLstTest, ACellOutOfViewIsScrolledInAndTheEditKeepsToTheClientArea) {
  // Column 2 starts at x = 240, right of the 200-pixel list.
  edit.BeginEdit(&list, 0, 2, FALSE);
  ASSERT_NE(edit.m_hWnd, nullptr);
  CRect r, client;
  edit.GetWindowRect(&r);
  list.ScreenToClient(&r);
  list.GetClientRect(&client);
  CRect cell;
  list.GetSubItemRect(0, 2, LVIR_BOUNDS, cell);
  EXPECT_GE(cell.left, 0);  // the list scrolled as far as it goes toward the cell
  EXPECT_LT(cell.left, client.right);
  EXPECT_EQ(r.left, cell.left);      // the edit lies over the cell
  EXPECT_EQ(r.right, client.right);  // cut at the client area's edge
}

TEST_F(EditLstTest, EndingTheEditWritesTheCell) {
  struct Case {
    const char* typed;
    BOOL upper, lettersOnly;
    const char* cell;
  } cases[] = {
      {"abc", TRUE, TRUE, "ABC"},   {"ab1", TRUE, TRUE, "row0"},  // refused: the cell keeps its text
      {"ab1", FALSE, FALSE, "ab1"}, {"Mixed", FALSE, TRUE, "Mixed"}, {"", TRUE, TRUE, ""},
  };
  for (const Case& c : cases) {
    list.SetItemText(0, 0, "row0");
    edit.BeginEdit(&list, 0, 0, FALSE);
    edit.SetWindowText(c.typed);
    edit.EndEdit(c.upper, c.lettersOnly);
    EXPECT_EQ(std::string(list.GetItemText(0, 0)), c.cell) << c.typed;
    EXPECT_FALSE(edit.IsWindowVisible());
  }
  // Ending again without an edit window, or before any edit, does nothing.
  CEditLstCtrl none;
  none.EndEdit(TRUE, TRUE);
}

TEST_F(EditLstTest, ARowThatCannotBeShownStartsNoEdit) {
  edit.BeginEdit(&list, 99, 0, FALSE);
  EXPECT_EQ(edit.m_hWnd, nullptr);
  edit.BeginEdit(&list, 1, 0, FALSE);
  HWND first = edit.m_hWnd;
  ASSERT_NE(first, nullptr);
  edit.BeginEdit(&list, 2, 0, FALSE);  // made anew
  EXPECT_FALSE(::IsWindow(first));
  EXPECT_EQ(edit.m_nItem, 2);
}

}  // namespace
