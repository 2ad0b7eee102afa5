// The skinned report list: column titles and codes kept for its header, the colours of rows,
// columns and cells, check marks flipped near a row's left edge, the text sort, the skinned bars
// placed beside it and told of keys, and the row height it gives.
#include <gtest/gtest.h>

#include "ControlTestSupport.h"
#include "ReUse/Control/SkinListEx/SkinListCtrlEx.h"

using controltest::PixelAt;

namespace {

// Every test gets a new fixture, and so a new list. The list covers x 10 to 210 and y 10 to 130 in
// its parent, and the bar positions expected further down follow from these numbers.
class SkinListTest : public controltest::ControlTest {
 protected:
  void SetUp() override {
    ControlTest::SetUp();
    // A failed ASSERT in SetUp keeps the test body from running, so no test works on a list
    // without a window. LVS_SHOWSELALWAYS keeps the selection drawn while another window has the
    // focus.
    ASSERT_TRUE(
        list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SHOWSELALWAYS, CRect(10, 10, 210, 130), &parent, 300));
    list.SetHeaderGradient(180, 180, 180, 0);
  }
  // Adds both columns on each call, so a second call in one test needs the old columns deleted
  // first.
  void Fill(std::initializer_list<std::pair<const char*, const char*>> rows) {
    list.InsertColumn(0, "Name", LVCFMT_LEFT, 90);
    list.InsertColumn(1, "Size", LVCFMT_LEFT, 90);
    int i = 0;
    for (auto& r : rows) {
      list.InsertItem(i, r.first);
      list.SetItemText(i, 1, r.second);
      // The data records the row an item was inserted at (row 1 gets 101), so a test can tell
      // after a sort which item moved where.
      list.SetItemData(i, static_cast<DWORD_PTR>(100 + i));
      ++i;
    }
  }
  // Reads one column from top to bottom in the list's present order.
  std::vector<std::string> Column(int col) {
    std::vector<std::string> out;
    for (int i = 0; i < list.GetItemCount(); ++i) out.push_back(std::string(list.GetItemText(i, col)));
    return out;
  }
  CSkinListCtrlEx list;
};

TEST_F(SkinListTest, ColumnsKeepTitlesAndAlignmentCodesForTheHeader) {
  EXPECT_TRUE(list.GetStyle() & LVS_OWNERDRAWFIXED);
  ASSERT_NE(list.m_header.m_hWnd, nullptr);
  EXPECT_EQ(list.m_header.m_hWnd, list.GetHeaderCtrl()->m_hWnd);
  // The value 7 is none of the three named formats and gets the same code as a centred column.
  struct Case {
    int format;
    char code;
  } cases[] = {{LVCFMT_LEFT, '0'}, {LVCFMT_CENTER, '1'}, {LVCFMT_RIGHT, '2'}, {7, '1'}};
  int n = 0;
  for (const Case& c : cases) {
    EXPECT_EQ(list.InsertColumn(n, ("T" + std::to_string(n)).c_str(), c.format, 40), n);
    ++n;
  }
  EXPECT_EQ(std::string(list.m_header.m_alignCodes), "0121");
  ASSERT_EQ(list.m_header.m_titles.GetSize(), 4);
  EXPECT_EQ(std::string(list.m_header.m_titles[3]), "T3");
  // Inserting in front still appends the title and the code.
  list.InsertColumn(0, "First", LVCFMT_RIGHT, 40);
  EXPECT_EQ(std::string(list.m_header.m_titles[4]), "First");
  EXPECT_EQ(std::string(list.m_header.m_alignCodes), "01212");
  // Entry 1 goes from both stores together: T0, T1, T2, T3, First becomes T0, T2, T3, First, and
  // 01212 becomes 0212. Title and code must keep the same index.
  list.DeleteColumn(1);
  EXPECT_EQ(list.m_header.m_titles.GetSize(), 4);
  EXPECT_EQ(std::string(list.m_header.m_titles[1]), "T2");
  EXPECT_EQ(std::string(list.m_header.m_alignCodes), "0212");
}

TEST_F(SkinListTest, CellColoursWinOverColumnColoursAndTheFirstSettingStays) {
  Fill({{"a", "1"}, {"b", "2"}});
  list.SetColumnBkColor(1, RGB(0, 200, 0));
  // The second colour for a column is ignored, so column 1 stays green.
  list.SetColumnBkColor(1, RGB(0, 0, 200));
  list.SetCellBkColor(1, 1, RGB(200, 0, 0));
  COLORREF c = 0;
  ASSERT_TRUE(list.GetColumnBkColor(1, &c));
  EXPECT_EQ(c, RGB(0, 200, 0));
  EXPECT_FALSE(list.GetColumnBkColor(0, &c));
  EXPECT_TRUE(list.GetCellBkColor(1, 1, &c));
  EXPECT_EQ(c, RGB(200, 0, 0));
  EXPECT_FALSE(list.GetCellBkColor(1, 0, &c));
  list.SetBkColor(RGB(255, 255, 255));
  // The pixels are read from the window, so the repaint has to be finished before the checks
  // below.
  list.Invalidate();
  driver.PumpUntilIdle();
  CRect r0, r1;
  list.GetSubItemRect(0, 1, LVIR_LABEL, r0);
  list.GetSubItemRect(1, 1, LVIR_LABEL, r1);
  // The sample point lies at the right end of the cell, away from the short left-aligned text, so
  // it shows the background.
  EXPECT_EQ(PixelAt(list.m_hWnd, r0.right - 2, r0.top + 1), RGB(0, 200, 0));
  // Row 1 has both a column colour and a cell colour here, and the cell's red wins over the green.
  EXPECT_EQ(PixelAt(list.m_hWnd, r1.right - 2, r1.top + 1), RGB(200, 0, 0));
  CRect first;
  list.GetSubItemRect(0, 0, LVIR_LABEL, first);
  EXPECT_EQ(PixelAt(list.m_hWnd, first.right - 2, first.top + 1), RGB(255, 255, 255));

  // A selected row is pink in every cell, and its text keeps the normal colour.
  list.SetItemTextColor(RGB(0, 0, 0));
  list.SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);
  driver.PumpUntilIdle();
  EXPECT_EQ(PixelAt(list.m_hWnd, r1.right - 2, r1.top + 1), RGB(255, 120, 220));
  EXPECT_EQ(PixelAt(list.m_hWnd, first.left + 1, r1.top + 1), RGB(255, 120, 220));
  // One exactly black pixel in the first 20 columns of the cell is enough, since smoothed glyph
  // edges may have mixed colours.
  bool black = false;
  for (int x = r1.left; x < r1.left + 20; ++x)
    for (int y = r1.top; y < r1.bottom; ++y) black |= PixelAt(list.m_hWnd, x, y) == RGB(0, 0, 0);
  EXPECT_TRUE(black);
  user::TestDriver::SavePng(parent.m_hWnd, true, controltest::PicturePath("skin_list.png"));
}

TEST_F(SkinListTest, SortOrdersAllRowsByTextAndMovesTheItemData) {
  Fill({{"b", "x"}, {"A", "y"}, {"a", "z"}});
  // A last row of -1 stands for the end of the list, so 0 to -1 takes in all three rows.
  EXPECT_EQ(list.SortTextItems(0, TRUE, 0, -1), TRUE);
  EXPECT_EQ(Column(0), (std::vector<std::string>{"A", "a", "b"}));
  EXPECT_EQ(Column(1), (std::vector<std::string>{"y", "z", "x"}));
  // "A" was inserted as row 1 and carries 101, while "b" was row 0 and carries 100. The data must
  // travel with the text of both columns.
  EXPECT_EQ(list.GetItemData(0), 101u);
  EXPECT_EQ(list.GetItemData(2), 100u);
  EXPECT_EQ(list.SortTextItems(0, FALSE, 0, -1), TRUE);
  // The exact reverse of the ascending order shows that "A" and "a" are not treated as equal.
  EXPECT_EQ(Column(0), (std::vector<std::string>{"b", "a", "A"}));
  EXPECT_EQ(list.GetItemData(0), 100u);
  // A column past the last, or an empty range, sorts nothing.
  EXPECT_EQ(list.SortTextItems(2, TRUE, 0, -1), FALSE);
  EXPECT_EQ(list.SortTextItems(0, TRUE, 1, 1), FALSE);
  EXPECT_EQ(Column(0), (std::vector<std::string>{"b", "a", "A"}));
}

TEST_F(SkinListTest, TheRangeOnlyDecidesWhetherToSort) {
  Fill({{"f", ""}, {"e", ""}, {"d", ""}, {"c", ""}, {"b", ""}, {"a", ""}, {"g", ""}});
  // The range 2 to 5 leaves out rows 0, 1 and 6, yet all seven rows come out sorted.
  EXPECT_EQ(list.SortTextItems(0, TRUE, 2, 5), TRUE);
  EXPECT_EQ(Column(0), (std::vector<std::string>{"a", "b", "c", "d", "e", "f", "g"}));

  list.DeleteAllItems();
  list.InsertItem(0, "only");
  // With a single row the range runs from 0 to 0, so there is nothing to sort.
  EXPECT_EQ(list.SortTextItems(0, TRUE, 0, -1), FALSE);
}

TEST_F(SkinListTest, APressNearTheLeftEdgeFlipsTheCheckMark) {
  // The flip has to work with and without the list's own check box style.
  for (DWORD ex : {DWORD(0), DWORD(LVS_EX_CHECKBOXES)}) {
    // The second pass starts from an empty list because Fill inserts rows and columns again.
    list.DeleteAllItems();
    while (list.GetHeaderCtrl()->GetItemCount()) list.DeleteColumn(0);
    list.SetExtendedStyle(ex);
    Fill({{"a", "1"}, {"b", "2"}});
    CRect row;
    list.GetItemRect(1, &row, LVIR_BOUNDS);
    BOOL before = list.GetCheck(1);
    // Moving the clock on by a second keeps this press from counting as a double click with an
    // earlier one.
    driver.AdvanceTime(1000);
    driver.Click(list.m_hWnd, POINT{row.left + 8, row.top + 3});
    driver.PumpUntilIdle();
    EXPECT_NE(list.GetCheck(1), before) << ex;
    EXPECT_FALSE(list.GetCheck(0)) << ex;
    // Further right the press only selects.
    driver.AdvanceTime(1000);
    driver.Click(list.m_hWnd, POINT{row.left + 60, row.top + 3});
    driver.PumpUntilIdle();
    EXPECT_NE(list.GetCheck(1), before) << ex;
    EXPECT_TRUE(list.GetItemState(1, LVIS_SELECTED)) << ex;
  }
}

TEST_F(SkinListTest, TheSkinnedBarsStandBesideTheListAndFollowKeys) {
  // A column of 300 pixels in a 200 pixel list, together with 40 rows, gives both bars something
  // to scroll.
  list.InsertColumn(0, "Name", LVCFMT_LEFT, 300);
  for (int i = 0; i < 40; ++i) list.InsertItem(i, ("row " + std::to_string(i)).c_str());
  list.InitSkinScrollBars();
  CRect header, v, h;
  list.m_header.GetWindowRect(&header);
  list.m_vertBar.GetWindowRect(&v);
  parent.ScreenToClient(&v);
  list.m_horzBar.GetWindowRect(&h);
  parent.ScreenToClient(&h);
  // The vertical bar starts below the header at the list's right edge, is 12 wide and runs 12 past
  // the bottom: 130 + 12 = 142. That extra piece is the corner beside the horizontal bar.
  EXPECT_EQ(v, CRect(210, 10 + header.Height(), 222, 142));
  EXPECT_EQ(h, CRect(10, 130, 211, 142));
  EXPECT_EQ(list.m_vertBar.m_pBuddy, &list);
  CRect row;
  list.GetItemRect(0, &row, LVIR_BOUNDS);
  EXPECT_EQ(list.m_vertBar.m_nRowHeight, row.Height());
  list.PositionScrollBars(FALSE);
  list.m_vertBar.GetWindowRect(&v);
  parent.ScreenToClient(&v);
  // Without the corner the bar ends level with the list, at 130.
  EXPECT_EQ(v.bottom, 130);

  // The down-arrow key: the thumb shows the position from before the key; the parent hears of the
  // selection.
  list.SetItemState(5, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  // Bringing row 30 into view moves the focused row 5 out of sight, so the key must scroll the
  // list. Otherwise the old and new positions could be equal and the check would show nothing.
  list.EnsureVisible(30, FALSE);
  int before = list.GetScrollPos(SB_VERT);
  list.m_vertBar.UpdateThumbPosition();
  int thumbBefore = list.m_vertBar.m_nThumbPos;
  list.SetFocus();
  list.SendMessage(WM_KEYDOWN, VK_DOWN, 0);
  EXPECT_EQ(list.m_vertBar.m_nPos, before);
  EXPECT_EQ(list.m_vertBar.m_nThumbPos, thumbBefore);
  auto notes = parent.Of(UM_LIST_KEYSEL_CHANGED);
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_EQ(notes[0].wParam, static_cast<WPARAM>(list.GetNextItem(-1, LVNI_SELECTED)));
  EXPECT_EQ(notes[0].lParam, reinterpret_cast<LPARAM>(list.m_hWnd));

  // Hidden and shown with its bars.
  list.HideAll();
  EXPECT_FALSE(list.IsWindowVisible());
  EXPECT_FALSE(list.m_vertBar.IsWindowVisible());
  // The horizontal bar is disabled as well as hidden.
  EXPECT_FALSE(list.m_horzBar.IsWindowEnabled());
  list.ShowWithVerticalBar();
  EXPECT_TRUE(list.m_vertBar.IsWindowVisible());
  // With no horizontal bar below, the vertical one keeps no corner free.
  EXPECT_FALSE(list.m_vertBar.m_bCornerGap);
  EXPECT_FALSE(list.m_horzBar.IsWindowVisible());
  list.ShowAll();
  EXPECT_TRUE(list.m_horzBar.IsWindowVisible());
}

TEST_F(SkinListTest, RowsTakeTheGivenHeight) {
  Fill({{"a", "1"}, {"b", "2"}});
  // The last height is smaller than those before it, so rows must shrink as well as grow.
  for (int height : {16, 25, 9}) {
    list.SetItemHeight(height);
    CRect row;
    list.GetItemRect(1, &row, LVIR_BOUNDS);
    EXPECT_EQ(row.Height(), height);
  }
}

TEST_F(SkinListTest, SelectionHelpersWorkOnAnyListWindow) {
  Fill({{"a", "1"}, {"b", "2"}});
  // The helpers are static and take a window handle, so they need no list object.
  CSkinListCtrlEx::SetItemSelected(list.m_hWnd, 1, TRUE);
  EXPECT_TRUE(CSkinListCtrlEx::IsItemSelected(list.m_hWnd, 1));
  EXPECT_FALSE(CSkinListCtrlEx::IsItemSelected(list.m_hWnd, 0));
  CSkinListCtrlEx::SetItemSelected(list.m_hWnd, 1, FALSE);
  EXPECT_FALSE(CSkinListCtrlEx::IsItemSelected(list.m_hWnd, 1));
}

}  // namespace
