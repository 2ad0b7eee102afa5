// The list helpers: selecting and finding rows, moving and swapping row texts, conditional copies,
// numbering, the Enter key of an in-place editor, and the list text files, copies and pastes.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "ControlTestSupport.h"
#include "ReUse/Control/ControlHelper/ControlHelper.h"

namespace {

class ControlHelperTest : public controltest::ControlTest {
 protected:
  void SetUp() override {
    ControlTest::SetUp();
    ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT, CRect(0, 0, 280, 190), &parent, 500));
    dir = std::filesystem::temp_directory_path() / ("montaro_listtext_" + std::to_string(::getpid()));
    // Clears what an earlier run with the same process id may have left.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
  }
  void TearDown() override {
    std::filesystem::remove_all(dir);
    ControlTest::TearDown();
  }
  // Fills a list from plain texts. InsertItem makes the row together with its first cell, so each
  // row given needs at least one text; cells missing at the end of a row stay empty.
  void Make(CListCtrl& l, std::vector<std::string> columns, std::vector<std::vector<std::string>> rows) {
    for (size_t c = 0; c < columns.size(); ++c)
      l.InsertColumn(static_cast<int>(c), columns[c].c_str(), LVCFMT_LEFT, 60);
    for (size_t r = 0; r < rows.size(); ++r) {
      l.InsertItem(static_cast<int>(r), rows[r][0].c_str());
      for (size_t c = 1; c < rows[r].size(); ++c)
        l.SetItemText(static_cast<int>(r), static_cast<int>(c), rows[r][c].c_str());
    }
  }
  static std::vector<std::vector<std::string>> Rows(CListCtrl& l) {
    std::vector<std::vector<std::string>> out;
    // The column count comes from the header, so short rows are read with empty texts at the end
    // and can be compared in full.
    int cols = l.GetHeaderCtrl()->GetItemCount();
    for (int r = 0; r < l.GetItemCount(); ++r) {
      out.emplace_back();
      for (int c = 0; c < cols; ++c) out.back().push_back(std::string(l.GetItemText(r, c)));
    }
    return out;
  }
  static std::vector<int> Selected(CListCtrl& l) {
    std::vector<int> out;
    // The search begins before the first row with -1 and ends when no further selected row is
    // found, which also gives -1.
    for (int r = l.GetNextItem(-1, LVNI_SELECTED); r >= 0; r = l.GetNextItem(r, LVNI_SELECTED)) out.push_back(r);
    return out;
  }
  std::string Path(const char* name) const { return (dir / name).string(); }
  static std::string Read(const std::string& path) {
    // Binary mode keeps the \r\n line ends as they are, since the tests compare them byte for
    // byte.
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  CListCtrl list;
  std::filesystem::path dir;
};

TEST_F(ControlHelperTest, SelectingOneRowClearsTheOthersAndKeepsTheStyle) {
  Make(list, {"Name"}, {{"a"}, {"b"}, {"c"}, {"d"}});
  // Three rows are selected beforehand, so the call has something to clear.
  for (int r = 0; r < 3; ++r) list.SetItemState(r, LVIS_SELECTED, LVIS_SELECTED);
  CControlHelper::SelectListItem(3, &list);
  EXPECT_EQ(Selected(list), std::vector<int>{3});
  EXPECT_EQ(list.GetNextItem(-1, LVNI_FOCUSED), 3);
  EXPECT_FALSE(list.GetStyle() & LVS_SINGLESEL);
  // Selecting a second row proves by behaviour, and not just by the style bit, that the list still
  // allows several.
  list.SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
  EXPECT_EQ(Selected(list), (std::vector<int>{0, 3}));  // still a multiple selection

  CListCtrl single;
  ASSERT_TRUE(single.Create(WS_CHILD | LVS_REPORT | LVS_SINGLESEL, CRect(0, 0, 100, 100), &parent, 501));
  Make(single, {"Name"}, {{"a"}, {"b"}});
  CControlHelper::SelectListItem(1, &single);
  EXPECT_TRUE(single.GetStyle() & LVS_SINGLESEL);
}

TEST_F(ControlHelperTest, FindingRowsByText) {
  // "xab" holds "ab" but does not begin with it, so the search by text passes over row 0 and finds
  // "ABC" in row 1, ignoring case. The empty text fits the first row, and "zz" fails because "zzz"
  // is in another column.
  Make(list, {"Name", "Kind", "Note"}, {{"xab", "k", "zzz"}, {"ABC", "k", "b"}, {"abd", "m", "a"}, {"qa", "", "xbx"}});
  struct Case {
    const char* text;
    BOOL found;
    int row;
  } byText[] = {{"ab", TRUE, 1}, {"", TRUE, 0}, {"abd", TRUE, 2}, {"zz", FALSE, -1}};
  for (const Case& c : byText) {
    // Item -1 stands for all rows: nothing stays selected from the case before.
    list.SetItemState(-1, 0, LVIS_SELECTED);
    EXPECT_EQ(CControlHelper::SelectListItemByText(c.text, 0, &list), c.found) << c.text;
    if (c.found) {
      EXPECT_EQ(Selected(list), std::vector<int>{c.row}) << c.text;
    }
  }
  // TRUE asks for the whole text and FALSE for its beginning; case is ignored both times.
  EXPECT_EQ(CControlHelper::FindListItem(&list, "abc", TRUE), 1);
  EXPECT_EQ(CControlHelper::FindListItem(&list, "ab", TRUE), -1);
  EXPECT_EQ(CControlHelper::FindListItem(&list, "ab", FALSE), 1);

  // Text n is looked for anywhere in column n of the list, and a row needs all of them. With case
  // counted only row 3 has "a" in "qa" and "b" in "xbx". Without it row 1 fits first, through
  // "ABC" and "b".
  CUIntArray cols;
  cols.Add(0);
  cols.Add(2);
  CStringArray texts;
  texts.Add("a");
  texts.Add("b");
  EXPECT_EQ(CControlHelper::FindRowContaining(&list, &cols, &texts), 3);  // "ABC" holds no "a" when case counts
  EXPECT_EQ(CControlHelper::FindRowContaining(&list, &cols, &texts, FALSE), 1);
  // Without columns there is nothing to test, and no row counts as found.
  CUIntArray none;
  EXPECT_EQ(CControlHelper::FindRowContaining(&list, &none, &texts), -1);
  EXPECT_EQ(CControlHelper::SelectAllItems(&list), 4);
  EXPECT_EQ(Selected(list).size(), 4u);
}

TEST_F(ControlHelperTest, MovingRowsSwapsTextsOnly) {
  Make(list, {"Name", "Size"}, {{"a", "1"}, {"b", "2"}, {"c", "3"}});
  // Item data marks row 0, to show below that only the texts move.
  list.SetItemData(0, 10);
  CControlHelper::SelectListItem(0, &list);
  CControlHelper::MoveSelectedRowDown(&list);
  EXPECT_EQ(Rows(list), (std::vector<std::vector<std::string>>{{"b", "2"}, {"a", "1"}, {"c", "3"}}));
  EXPECT_EQ(Selected(list), std::vector<int>{1});
  EXPECT_EQ(list.GetItemData(0), 10u);  // the data stays with its row
  CControlHelper::SelectListItem(2, &list);
  CControlHelper::MoveSelectedRowDown(&list);  // the last row stays
  CControlHelper::SelectListItem(0, &list);
  CControlHelper::MoveSelectedRowUp(&list);  // the first row stays
  EXPECT_EQ(Rows(list), (std::vector<std::vector<std::string>>{{"b", "2"}, {"a", "1"}, {"c", "3"}}));
  // Only column 1 is exchanged between rows 0 and 2: "2" and "3" change places while the names
  // stay. The selection ends on the last row named.
  CControlHelper::SwapRowTexts(&list, 1, 0, 2);
  EXPECT_EQ(Rows(list), (std::vector<std::vector<std::string>>{{"b", "3"}, {"a", "1"}, {"c", "2"}}));
  EXPECT_EQ(Selected(list), std::vector<int>{2});
  CControlHelper::SwapRowTexts(nullptr, 0, 0, 1);

  // Rows 0 and 2 are now both selected. With TRUE only one row goes, from 3 rows to 2; with FALSE
  // the whole selection goes.
  list.SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
  EXPECT_EQ(CControlHelper::DeleteSelectedItems(&list, TRUE), TRUE);
  EXPECT_EQ(list.GetItemCount(), 2);
  CControlHelper::SelectAllItems(&list);
  EXPECT_EQ(CControlHelper::DeleteSelectedItems(&list, FALSE), -1);
  EXPECT_EQ(list.GetItemCount(), 0);
}

TEST_F(ControlHelperTest, ConditionalCopiesTestOneCell) {
  Make(list, {"Name", "Count", "Note"}, {{"a", "12abc", "x"}, {"b", "abc", "y"}, {"c", "10", "z"}, {"d", "30", "w"}});
  // The mode picks the comparison of the cell with the value: 0 equal, 1 greater, 2 greater or
  // equal, -2 less or equal. For the value 10, mode 1 takes 12 and 30 but not 10 itself, and mode
  // -2 takes 0 and 10. A row of -1 means the range up to lastRow, where 99 simply reaches the end
  // of the list; 0 or more names a single row.
  struct Case {
    int row, lastRow, mode;
    long value;
    std::vector<std::string> copied;  // names
  } cases[] = {
      {-1, 99, 1, 10, {"a", "d"}},  // 12abc counts as 12, abc as 0
      {-1, 99, 0, 0, {"b"}},       {-1, 99, -2, 10, {"b", "c"}}, {-1, 1, 2, 0, {"a", "b"}},  // up to nLastRow
      {2, 99, 2, 10, {"c"}},                                                                 // one row only
      {-1, 99, 7, 10, {}},                                                                   // no such mode
  };
  for (const Case& c : cases) {
    // A new list for each case, destroyed at the end of the round, so that no rows are left over
    // from the one before.
    CListCtrl dst;
    ASSERT_TRUE(dst.Create(WS_CHILD | LVS_REPORT, CRect(0, 0, 100, 100), &parent, 502));
    Make(dst, {"A", "B", "C"}, {});
    EXPECT_TRUE(
        CControlHelper::CopyRowsWhereNumber(&list, &dst, FALSE, 0, c.row, 0, c.lastRow, 0, 3, 1, c.mode, c.value));
    std::vector<std::string> names;
    for (auto& r : Rows(dst)) names.push_back(r[0]);
    EXPECT_EQ(names, c.copied) << c.mode << "/" << c.value;
    if (!names.empty()) {
      // The names run from a to d in row order, so the first letter gives the source row: 'd' -
      // 'a' = 3. The note in column 2 then shows that the whole row was copied, not just the
      // tested cell.
      int source = c.row >= 0 ? c.row : c.copied[0][0] - 'a';
      EXPECT_EQ(std::string(dst.GetItemText(0, 2)), std::string(list.GetItemText(source, 2)));
    }
    dst.DestroyWindow();
  }
  // A negative test column copies nothing; the text form compares case-sensitively from nFirstRow.
  CListCtrl dst;
  ASSERT_TRUE(dst.Create(WS_CHILD | LVS_REPORT, CRect(0, 0, 100, 100), &parent, 503));
  Make(dst, {"A", "B"}, {});
  CControlHelper::CopyRowsWhereNumber(&list, &dst, FALSE, 0, -1, 0, 99, 0, 2, -1, 2, 0);
  EXPECT_EQ(dst.GetItemCount(), 0);
  // From row 1 on, the notes "y" and "z" are greater than "x" and "w" is not, so rows b and c are
  // copied with their first two columns.
  CControlHelper::CopyRowsWhereText(&list, &dst, FALSE, 0, -1, 1, 99, 0, 2, 2, 1, "x");
  EXPECT_EQ(Rows(dst), (std::vector<std::vector<std::string>>{{"b", "abc"}, {"c", "10"}}));
  // The selected rows.
  dst.DeleteAllItems();
  list.SetItemState(3, LVIS_SELECTED, LVIS_SELECTED);
  // Here -2 in place of the row number stands for the selected rows.
  CControlHelper::CopyRowsWhereText(&list, &dst, TRUE, 0, -2, 0, 0, 0, 2, 0, 0, "d");
  EXPECT_EQ(Rows(dst), (std::vector<std::vector<std::string>>{{"d", "30"}}));
}

TEST_F(ControlHelperTest, ColumnsTitlesAndNumbers) {
  CStringArray names, widths;
  names.Add("No");
  names.Add("Name");
  // The widths are texts and belong to the names by position: "90" is the width of "Name".
  widths.Add("40");
  widths.Add("90");
  CControlHelper::InsertColumnsFromArrays(&list, TRUE, &names, &widths);
  EXPECT_EQ(list.GetExtendedStyle(), 0x25u);
  EXPECT_EQ(list.GetColumnWidth(1), 90);
  CStringArray titles;
  CControlHelper::GetColumnTitles(&list, &titles);
  ASSERT_EQ(titles.GetSize(), 2);
  EXPECT_EQ(std::string(titles[1]), "Name");
  for (int i = 0; i < 5; ++i) list.InsertItem(i, "");
  // Numbering starts at row 2 and counts from 1, so row 2 gets "3" and the rows before it are left
  // alone.
  CControlHelper::NumberRows(&list, 0, 2, FALSE);
  std::vector<std::string> got;
  for (int i = 0; i < 5; ++i) got.push_back(std::string(list.GetItemText(i, 0)));
  EXPECT_EQ(got, (std::vector<std::string>{"", "", "3", "4", "5"}));
  // With TRUE the count starts at 0, so row 4 gets "4".
  CControlHelper::NumberRows(&list, 1, 0, TRUE);
  EXPECT_EQ(std::string(list.GetItemText(4, 1)), "4");
}

// The callback is a plain function without a context, so a global carries its argument out to the
// test.
int g_doneWith = 0;
void Done(int arg) { g_doneWith = arg; }

TEST_F(ControlHelperTest, EnterMovesTheEditorOnAndWrapsToTheFirstEditableCell) {
  Make(list, {"A", "B", "C"}, {{"h", "h", "h"}, {"a", "b", "c"}, {"d", "e", "f"}});
  CEditLstCtrl edit;
  // These arrays run in step: entry n of the last three holds the rules for the column in entry n
  // of the first. Upper case is on for the three columns, which is why "zz" ends up as "ZZ".
  CUIntArray columns, numeric, upper, letters;
  for (UINT c : {0u, 1u, 2u}) {
    columns.Add(c);
    numeric.Add(0);
    upper.Add(1);
    letters.Add(0);
  }
  // The editor starts in the last cell of the last row, where Enter has nowhere further to go. It
  // wraps to row 1, column 0; row 0, though named as the first row, is passed over. Row and column
  // are handed over by address and come back changed.
  int row = 2, first = 0, last = 2, column = 2;
  edit.BeginEdit(&list, row, 2, FALSE);
  edit.SetWindowText("zz");
  MSG msg{edit.m_hWnd, WM_KEYDOWN, VK_RETURN, 0, 0, {}};
  CControlHelper::HandleEditEnterKey(&msg, 7, &list, &edit, &row, &first, &last, &column, &columns, &numeric, &upper,
                                     &letters, TRUE, Done);
  // The text is written to the old cell before the editor moves, and the callback gets the 7
  // passed with the message.
  EXPECT_EQ(std::string(list.GetItemText(2, 2)), "ZZ");
  EXPECT_EQ(g_doneWith, 7);
  EXPECT_EQ(row, 1);
  EXPECT_EQ(column, 0);
  EXPECT_EQ(edit.m_nItem, 1);
  EXPECT_EQ(edit.m_nSubItem, 0);
  EXPECT_TRUE(edit.IsWindowVisible());

  // Down instead of across; other keys and other windows do nothing.
  MSG other{list.m_hWnd, WM_KEYDOWN, VK_RETURN, 0, 0, {}};
  CControlHelper::HandleEditEnterKey(&other, 0, &list, &edit, &row, &first, &last, &column, &columns, &numeric, &upper,
                                     &letters, FALSE, nullptr);
  EXPECT_EQ(row, 1);
  msg.hwnd = edit.m_hWnd;  // each edit is a window of its own
  CControlHelper::HandleEditEnterKey(&msg, 0, &list, &edit, &row, &first, &last, &column, &columns, &numeric, &upper,
                                     &letters, FALSE, nullptr);
  // Moving down keeps column 0 and goes from row 1 to row 2.
  EXPECT_EQ(row, 2);
  EXPECT_EQ(column, 0);
  // A first row at or past the row count does nothing.
  int far = 3;
  msg.hwnd = edit.m_hWnd;
  CControlHelper::HandleEditEnterKey(&msg, 0, &list, &edit, &row, &far, &last, &column, &columns, &numeric, &upper,
                                     &letters, FALSE, nullptr);
  EXPECT_EQ(row, 2);
}

// ---- List text ----

TEST_F(ControlHelperTest, SavingWritesTabTextAndAppendsWithoutASecondTitleLine) {
  Make(list, {"Name", "Size"}, {{"a", "1"}, {"b", ""}});
  // The entries are column numbers. They are given as 1, 0 but the file still has Name before
  // Size: the list's own column order decides.
  CUIntArray both;
  both.Add(1);
  both.Add(0);
  std::string file = Path("list.txt");
  EXPECT_EQ(CControlHelper::SaveListToTabFile(&list, &both, FALSE, TRUE, file.c_str()), 1);
  // An empty last cell leaves no tab behind, so row b is just its name, and the file does not end
  // with a line end.
  EXPECT_EQ(Read(file), "Name\tSize\r\na\t1\r\nb");
  // A file that exists is added to: a line end closes its last line and the rows follow, without
  // the titles.
  EXPECT_EQ(CControlHelper::SaveListToTabFile(&list, &both, FALSE, TRUE, file.c_str()), 1);
  EXPECT_EQ(Read(file), "Name\tSize\r\na\t1\r\nb\r\na\t1\r\nb");

  // Selected rows only, none selected: the title line and a line end to a new file, a line end to
  // an old one.
  std::string fresh = Path("fresh.txt");
  CControlHelper::SaveListToTabFile(&list, &both, TRUE, TRUE, fresh.c_str());
  EXPECT_EQ(Read(fresh), "Name\tSize\r\n");
  CControlHelper::SaveListToTabFile(&list, &both, TRUE, TRUE, fresh.c_str());
  EXPECT_EQ(Read(fresh), "Name\tSize\r\n\r\n");
  // One column; other separators.
  CUIntArray size;
  size.Add(1);
  std::string other = Path("other.txt");
  CControlHelper::SaveListToTextFile(&list, &size, FALSE, TRUE, ";", ",", other.c_str());
  // The first separator goes between rows and the second between cells. Row b has an empty Size,
  // so it leaves nothing here, not even a separator.
  EXPECT_EQ(Read(other), "Size;1");
  // An empty list writes nothing.
  CListCtrl empty;
  ASSERT_TRUE(empty.Create(WS_CHILD | LVS_REPORT, CRect(0, 0, 100, 100), &parent, 504));
  EXPECT_EQ(CControlHelper::SaveListToTabFile(&empty, &both, FALSE, TRUE, Path("none.txt").c_str()), 0);
  EXPECT_FALSE(std::filesystem::exists(Path("none.txt")));
}

TEST_F(ControlHelperTest, LoadingReplacesColumnsAndRows) {
  std::string file = Path("in.txt");
  std::ofstream(file, std::ios::binary) << "Name\tSize\r\na\t1\r\nb";
  // Four columns and an old row go in, so that the two columns afterwards show a real replacement.
  Make(list, {"W", "X", "Y", "Z"}, {{"old"}});
  EXPECT_EQ(CControlHelper::LoadListFromTabFile(&list, nullptr, TRUE, TRUE, file.c_str()), 1);
  CStringArray titles;
  CControlHelper::GetColumnTitles(&list, &titles);
  ASSERT_EQ(titles.GetSize(), 2);
  EXPECT_EQ(std::string(titles[0]), "Name");
  // The second line has one cell only; its Size stays empty.
  EXPECT_EQ(Rows(list), (std::vector<std::vector<std::string>>{{"a", "1"}, {"b", ""}}));

  struct Case {
    const char* content;
    int result;
  } bad[] = {{nullptr, 0}, {"", 0}, {" \r\n\t ", 0}};
  for (const Case& c : bad) {
    std::string p = Path("bad.txt");
    // The null case needs the file to be missing, and the others must not meet the content of the
    // case before.
    std::filesystem::remove(p);
    if (c.content) std::ofstream(p, std::ios::binary) << c.content;
    EXPECT_EQ(CControlHelper::LoadListFromTabFile(&list, nullptr, FALSE, FALSE, p.c_str()), c.result);
  }

  // The column map: cell n goes to column map[n]; cells past the map are dropped.
  std::string mapped = Path("mapped.txt");
  std::ofstream(mapped, std::ios::binary) << "p,q,r;s,t";
  // Cell 0 goes to column 1 and cell 1 to column 0, so "p,q,r" becomes q, p, and r has no entry
  // and is lost. The two columns are those from the first load, since this call does not replace
  // columns.
  CUIntArray map;
  map.Add(1);
  map.Add(0);
  EXPECT_EQ(CControlHelper::LoadListFromTextFile(&list, &map, FALSE, TRUE, ";", ",", mapped.c_str()), 1);
  EXPECT_EQ(Rows(list), (std::vector<std::vector<std::string>>{{"q", "p"}, {"t", "s"}}));
}

TEST_F(ControlHelperTest, CopyAndPasteOfSelectedRows) {
  Make(list, {"A", "B", "C"}, {{"a1", "b1", "c1"}, {"a2", "b2", "c2"}, {"a3", "b3", ""}});
  list.SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
  list.SetItemState(2, LVIS_SELECTED, LVIS_SELECTED);
  // One flag for each column here, unlike the column numbers used when saving: A and C take part,
  // B does not.
  CUIntArray flags;
  flags.Add(1);
  flags.Add(0);
  flags.Add(1);
  // Row 2 has an empty C, and its tab is dropped together with it.
  EXPECT_EQ(std::string(CControlHelper::GetSelectedRowsText(&list, &flags)), "a1\tc1\r\na3");
  EXPECT_EQ(std::string(CControlHelper::GetSelectedRowsTextRange(&list, 1, 2)), "b1\tc1\r\nb3");

  // Three lines into two selected rows: both overwritten, one row appended.
  CControlHelper::PasteTextToList(&list, &flags, "x1\ty1\tz1\r\nx2\r\nx3\ty3\tz3");
  EXPECT_EQ(Rows(list), (std::vector<std::vector<std::string>>{
                            {"x1", "b1", "z1"}, {"a2", "b2", "c2"}, {"x2", "b3", ""}, {"x3", "", "z3"}}));
  // Empty text adds no row.
  CControlHelper::PasteTextToListRange(&list, 1, 1, "");
  EXPECT_EQ(list.GetItemCount(), 4);
}

TEST_F(ControlHelperTest, FillingAListOrAComboFromAFile) {
  std::string file = Path("lines.txt");
  std::ofstream(file, std::ios::binary) << "x\r\ny\r\n";
  Make(list, {"A"}, {});
  // The line end at the end of the file does not count as a third row.
  EXPECT_EQ(CControlHelper::FillListFromFile(&list, file.c_str(), "\r\n"), 2);
  EXPECT_EQ(Rows(list), (std::vector<std::vector<std::string>>{{"x"}, {"y"}}));
  EXPECT_EQ(CControlHelper::FillListFromFile(&list, Path("missing.txt").c_str(), "\r\n"), 0);

  CComboBox combo;
  ASSERT_TRUE(combo.Create(WS_CHILD | CBS_DROPDOWNLIST, CRect(0, 0, 100, 100), &parent, 505));
  CControlHelper::FillComboFromFile(file.c_str(), &combo);
  // The combo box keeps the empty piece behind the last line end as an entry of its own, so the
  // same file gives 3 here and 2 in the list.
  ASSERT_EQ(combo.GetCount(), 3);
  CString last;
  combo.GetLBText(2, last);
  EXPECT_TRUE(last.IsEmpty());
  EXPECT_EQ(combo.GetCurSel(), 0);
}

}  // namespace
