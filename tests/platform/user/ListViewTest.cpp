// The list view in report mode and its header: columns and items, finding and selection, owner
// drawing with the owner's row height, scrolling from outside, by wheel and keys, mouse
// notifications, check boxes, and column resizing through the header.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/gdi/WinGdi.h"
#include "platform/user/CommCtrl.h"
#include "tests/support/UserTestSupport.h"

using namespace usertest;

namespace {

// Codes and items run in parallel: the handler adds one entry to each for every notification it
// records, so the index of a code in codes also finds its item. Clear both together, or those
// lookups go astray.
struct Seen {
  std::vector<UINT> codes;      // WM_NOTIFY codes from the list and its header, in order
  std::vector<int> items;       // iItem of each NMLISTVIEW / NMITEMACTIVATE / NMHEADER
  std::vector<UINT> drawnRows;  // WM_DRAWITEM rows
  int rowHeight = 0;            // the answer to WM_MEASUREITEM (0: none)
};

// The fixture answers and logs what the list sends to its parent. The handler runs during sent
// messages as well as pumped ones, so a test sets seen.rowHeight before MakeList, and pumps before
// it looks at drawn rows.
class ListViews : public UserTest {
 protected:
  void SetUp() override {
    UserTest::SetUp();
    Recorder::Get().SetHandler([this](HWND, UINT msg, WPARAM, LPARAM lParam) -> std::optional<LRESULT> {
      if (msg == WM_NOTIFY) {
        auto* hdr = reinterpret_cast<NMHDR*>(lParam);
        // Painting can send any number of these, at times a test does not control. Leaving before
        // either push keeps the log to real events and the two vectors equally long.
        if (hdr->code == NM_CUSTOMDRAW) return std::nullopt;
        seen.codes.push_back(hdr->code);
        // The code decides which structure lParam points to. Each of them begins with an NMHDR,
        // but iItem lies beyond it, so it may be read only for codes known to carry that
        // structure. Other codes log -1 to hold their place.
        if (hdr->code == HDN_ITEMCLICK || hdr->code == HDN_ITEMCHANGED || hdr->code == HDN_ENDTRACK)
          seen.items.push_back(reinterpret_cast<NMHEADER*>(lParam)->iItem);
        else if (hdr->code == NM_CLICK || hdr->code == NM_DBLCLK || hdr->code == NM_RCLICK)
          seen.items.push_back(reinterpret_cast<NMITEMACTIVATE*>(lParam)->iItem);
        else if (hdr->code == LVN_ITEMCHANGED || hdr->code == LVN_INSERTITEM || hdr->code == LVN_DELETEITEM)
          seen.items.push_back(reinterpret_cast<NMLISTVIEW*>(lParam)->iItem);
        else
          seen.items.push_back(-1);  // a bare header or a key
        // Zero means "go ahead" for notifications that can be refused. A nonzero answer to
        // HDN_BEGINTRACK, for one, would stop the divider drag in the header test.
        return 0;
      }
      // An owner-drawn list asks for its row height while it is being created, which is why the
      // height must be known by then. With rowHeight 0 the question is left unanswered.
      if (msg == WM_MEASUREITEM && seen.rowHeight > 0) {
        reinterpret_cast<MEASUREITEMSTRUCT*>(lParam)->itemHeight = static_cast<UINT>(seen.rowHeight);
        return TRUE;
      }
      if (msg == WM_DRAWITEM) {
        auto* dis = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
        // Header cells arrive through the same message with ODT_HEADER. Counting them would mix
        // column indexes into drawnRows.
        if (dis->CtlType != ODT_LISTVIEW) return std::nullopt;
        seen.drawnRows.push_back(dis->itemID);
        // The selection colour is one the even and odd row colours cannot produce: RGB(40, 80,
        // 160) is 28, 50, A0 in hex, the value the pixel test looks for.
        HBRUSH b = CreateSolidBrush((dis->itemState & ODS_SELECTED)
                                        ? RGB(40, 80, 160)
                                        : (dis->itemID % 2 ? RGB(230, 230, 230) : RGB(255, 255, 255)));
        FillRect(dis->hDC, &dis->rcItem, b);
        DeleteObject(b);
        std::string t = "Clip " + std::to_string(dis->itemID);
        RECT r = dis->rcItem;
        r.left += 4;
        SetBkMode(dis->hDC, TRANSPARENT);
        DrawText(dis->hDC, t.c_str(), -1, &r, DT_SINGLELINE | DT_VCENTER);
        return TRUE;
      }
      return std::nullopt;
    });
    // Created after the handler is set. A popup without a frame has a client area of the full 420
    // x 320, so the 400 x 300 list at (10, 10) fits with a margin of 10 on each side.
    parent = MakeTop(RECT{0, 0, 420, 320}, WS_POPUP | WS_VISIBLE, 0, RecDblClass());
  }

  // Builds a filled report list and then forgets the notifications that filling caused, so a test
  // sees just what it triggers itself. The tables below hold four entries, so columns must not
  // exceed 4. Three columns of 120 take 360 of the 400 pixels.
  HWND MakeList(DWORD style, int rows, int columns = 3) {
    HWND list = CreateWindowEx(0, WC_LISTVIEW, nullptr, WS_CHILD | WS_VISIBLE | LVS_REPORT | style, 10, 10, 400, 300,
                               parent, reinterpret_cast<HMENU>(7), nullptr, nullptr);
    const char* names[] = {"Name", "Duration", "Size", "Kind"};
    const int formats[] = {LVCFMT_LEFT, LVCFMT_RIGHT, LVCFMT_CENTER, LVCFMT_LEFT};
    for (int c = 0; c < columns; ++c) {
      LVCOLUMNA col{};
      col.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT;
      col.pszText = const_cast<char*>(names[c]);
      col.cx = 120;
      col.fmt = formats[c];
      SendMessage(list, LVM_INSERTCOLUMN, static_cast<WPARAM>(c), reinterpret_cast<LPARAM>(&col));
    }
    // The modulo keeps the duration at two digits after the colon: row 12 gets "00:02".
    for (int i = 0; i < rows; ++i) AddRow(list, i, "Clip " + std::to_string(i), "00:0" + std::to_string(i % 10));
    // Empties the log but carries rowHeight over, since the test chose it before the list existed.
    seen = Seen{seen.codes, {}, {}, seen.rowHeight};
    seen.codes.clear();
    return list;
  }

  // Inserts a row and fills its second column. The lParam is 1000 plus the position asked for at
  // that moment; later insertions do not renumber it, so two rows can end up with the same value.
  static void AddRow(HWND list, int at, const std::string& name, const std::string& duration) {
    LVITEMA it{};
    it.mask = LVIF_TEXT | LVIF_PARAM;
    it.iItem = at;
    it.pszText = const_cast<char*>(name.c_str());
    it.lParam = 1000 + at;
    // Insertion sets the text of column 0 alone. Further columns need LVM_SETITEMTEXT, which takes
    // the row the list reports back.
    int row = static_cast<int>(SendMessage(list, LVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&it)));
    LVITEMA sub{};
    sub.iSubItem = 1;
    sub.pszText = const_cast<char*>(duration.c_str());
    SendMessage(list, LVM_SETITEMTEXT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&sub));
  }

  // Reads one cell, up to 63 characters plus the terminator. The zeroed buffer makes a cell
  // without text come back as an empty string.
  static std::string Text(HWND list, int row, int sub) {
    char buf[64] = {};
    LVITEMA it{};
    it.iSubItem = sub;
    it.pszText = buf;
    it.cchTextMax = sizeof buf;
    SendMessage(list, LVM_GETITEMTEXT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&it));
    return buf;
  }

  static RECT ItemRect(HWND list, int row, int code = LVIR_BOUNDS) {
    // The message takes the wanted part of the row in the left field and then overwrites the whole
    // structure with the result.
    RECT r{code, 0, 0, 0};
    SendMessage(list, LVM_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&r));
    return r;
  }

  static int Top(HWND list) { return static_cast<int>(SendMessage(list, LVM_GETTOPINDEX, 0, 0)); }

  HWND parent = nullptr;
  Seen seen;
};

}  // namespace

TEST_F(ListViews, ColumnsItemsAndSubItems) {
  HWND list = MakeList(0, 3);
  EXPECT_EQ(SendMessage(list, LVM_GETITEMCOUNT, 0, 0), 3);
  EXPECT_EQ(Text(list, 1, 0), "Clip 1");
  EXPECT_EQ(Text(list, 1, 1), "00:01");
  // AddRow never sets the third column, so it reads as empty.
  EXPECT_EQ(Text(list, 1, 2), "");
  EXPECT_EQ(SendMessage(list, LVM_GETCOLUMNWIDTH, 1, 0), 120);
  // The header holds the columns.
  HWND header = reinterpret_cast<HWND>(SendMessage(list, LVM_GETHEADER, 0, 0));
  ASSERT_TRUE(header);
  EXPECT_EQ(SendMessage(header, HDM_GETITEMCOUNT, 0, 0), 3);
  char title[32] = {};
  LVCOLUMNA col{};
  col.mask = LVCF_TEXT | LVCF_FMT;
  // When a column is queried, pszText is an output buffer and cchTextMax its size.
  col.pszText = title;
  col.cchTextMax = sizeof title;
  ASSERT_TRUE(SendMessage(list, LVM_GETCOLUMN, 1, reinterpret_cast<LPARAM>(&col)));
  EXPECT_STREQ(title, "Duration");
  EXPECT_EQ(col.fmt, LVCFMT_RIGHT);
  // Deleting a column moves the later sub-items down.
  EXPECT_TRUE(SendMessage(list, LVM_DELETECOLUMN, 0, 0));
  EXPECT_EQ(Text(list, 1, 0), "00:01");
  // Two columns are left, so index 9 is out of range and the call must fail without changing
  // anything.
  EXPECT_FALSE(SendMessage(list, LVM_DELETECOLUMN, 9, 0));
  // Inserting in the middle moves the rows after it; lParam stays with its row.
  AddRow(list, 1, "New", "x");
  EXPECT_EQ(Text(list, 2, 0), "00:01");
  LVITEMA it{};
  it.mask = LVIF_PARAM;
  it.iItem = 2;
  ASSERT_TRUE(SendMessage(list, LVM_GETITEM, 0, reinterpret_cast<LPARAM>(&it)));
  // The row added as "New" also carries 1001, because AddRow derives the value from position 1.
  // Row 2 shows 1001 because the old row 1 moved there; without the move it would still hold 1002.
  EXPECT_EQ(it.lParam, 1001);
  EXPECT_TRUE(SendMessage(list, LVM_DELETEITEM, 2, 0));
  EXPECT_EQ(SendMessage(list, LVM_GETITEMCOUNT, 0, 0), 3);
  EXPECT_TRUE(SendMessage(list, LVM_DELETEALLITEMS, 0, 0));
  EXPECT_EQ(SendMessage(list, LVM_GETITEMCOUNT, 0, 0), 0);
  EXPECT_TRUE(Contains(seen.codes, LVN_INSERTITEM));
  EXPECT_TRUE(Contains(seen.codes, LVN_DELETEITEM));
  EXPECT_TRUE(Contains(seen.codes, LVN_DELETEALLITEMS));
}

TEST_F(ListViews, FindItemAndNextItem) {
  HWND list = MakeList(0, 0);
  int at = 0;
  for (const char* n : {"Intro", "interview", "Outro", "In"}) AddRow(list, at++, n, "");
  // The start row itself is not searched: -1 begins at row 0, and 3 leaves nothing to search in a
  // list of four unless LVFI_WRAP continues from the top. That is why "in" from 3 fails although
  // row 3 is "In", and finds row 0 with wrapping.
  struct Case {
    UINT flags;
    const char* text;
    LPARAM param;
    int start;
    int expected;
  } cases[] = {
      {LVFI_STRING, "intro", 0, -1, 0},  // whole text, any case
      {LVFI_STRING, "int", 0, -1, -1},
      {LVFI_STRING | LVFI_PARTIAL, "INT", 0, -1, 0},
      {LVFI_STRING | LVFI_PARTIAL, "INT", 0, 0, 1},  // after the start
      {LVFI_STRING | LVFI_PARTIAL, "in", 0, 3, -1},
      {LVFI_STRING | LVFI_PARTIAL | LVFI_WRAP, "in", 0, 3, 0},
      {LVFI_PARAM, nullptr, 1002, -1, 2},
  };
  for (const Case& k : cases) {
    LVFINDINFOA f{};
    f.flags = k.flags;
    f.psz = k.text;
    f.lParam = k.param;
    EXPECT_EQ(SendMessage(list, LVM_FINDITEM, static_cast<WPARAM>(k.start), reinterpret_cast<LPARAM>(&f)), k.expected)
        << (k.text ? k.text : "param") << " from " << k.start;
  }
  LVITEMA st{};
  // stateMask names the bits to change and state gives their new values. Focus is left out of the
  // mask, so these rows become selected without being focused.
  st.state = st.stateMask = LVIS_SELECTED;
  SendMessage(list, LVM_SETITEMSTATE, 1, reinterpret_cast<LPARAM>(&st));
  SendMessage(list, LVM_SETITEMSTATE, 3, reinterpret_cast<LPARAM>(&st));
  // As with finding, the search begins after the given row, so passing each result back in walks
  // through the selection: 1, 3, then -1 at the end.
  EXPECT_EQ(SendMessage(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED), 1);
  EXPECT_EQ(SendMessage(list, LVM_GETNEXTITEM, 1, LVNI_SELECTED), 3);
  EXPECT_EQ(SendMessage(list, LVM_GETNEXTITEM, 3, LVNI_SELECTED), -1);
  EXPECT_EQ(SendMessage(list, LVM_GETNEXTITEM, 0, LVNI_ALL), 1);
  EXPECT_EQ(SendMessage(list, LVM_GETSELECTEDCOUNT, 0, 0), 2);
  EXPECT_EQ(SendMessage(list, LVM_GETITEMSTATE, 3, LVIS_SELECTED | LVIS_FOCUSED), LVIS_SELECTED);
  // Every change is announced.
  EXPECT_EQ(std::count(seen.codes.begin(), seen.codes.end(), LVN_ITEMCHANGED), 2);
}

TEST_F(ListViews, SingleSelectionKeepsOneSelectedRow) {
  HWND list = MakeList(LVS_SINGLESEL, 5);
  LVITEMA st{};
  st.state = st.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
  SendMessage(list, LVM_SETITEMSTATE, 1, reinterpret_cast<LPARAM>(&st));
  // Selecting row 4 must take both selection and focus from row 1 without a message that clears
  // row 1.
  SendMessage(list, LVM_SETITEMSTATE, 4, reinterpret_cast<LPARAM>(&st));
  EXPECT_EQ(SendMessage(list, LVM_GETSELECTEDCOUNT, 0, 0), 1);
  EXPECT_EQ(SendMessage(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED), 4);
  EXPECT_EQ(SendMessage(list, LVM_GETITEMSTATE, 1, LVIS_SELECTED | LVIS_FOCUSED), 0);
}

TEST_F(ListViews, OwnerDrawnRowsTakeTheOwnersHeight) {
  // Must come before MakeList, since the list asks for the height during creation.
  seen.rowHeight = 30;
  HWND list = MakeList(LVS_OWNERDRAWFIXED | LVS_SHOWSELALWAYS, 50);
  SendMessage(list, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
  LVITEMA st{};
  st.state = st.stateMask = LVIS_SELECTED;
  SendMessage(list, LVM_SETITEMSTATE, 2, reinterpret_cast<LPARAM>(&st));
  driver.PumpUntilIdle();
  RECT r0 = ItemRect(list, 0), r1 = ItemRect(list, 1);
  EXPECT_EQ(r0.bottom - r0.top, 30);
  EXPECT_EQ(r1.top, r0.bottom);
  RECT client;
  GetClientRect(list, &client);
  int page = static_cast<int>(SendMessage(list, LVM_GETCOUNTPERPAGE, 0, 0));
  // Row 0 starts where the header ends, so client.bottom - r0.top is the space for rows. The page
  // counts whole rows only.
  EXPECT_EQ(page, (client.bottom - r0.top) / 30);
  // Only the rows on the page are drawn, each once.
  std::vector<UINT> expected;
  // The bound is inclusive to take in the row cut off at the bottom edge. If 276 pixels were left,
  // 9 rows would fit in 270 and row 9 would show its top 6, giving rows 0 to 9. The 49 caps it at
  // the last row.
  for (int i = 0; i <= std::min(49, static_cast<int>((client.bottom - r0.top) / 30)); ++i)
    expected.push_back(static_cast<UINT>(i));
  // Sorting brings repeats together so that unique can drop them. A row painted more than once
  // therefore still matches: the comparison is about which rows were drawn.
  std::sort(seen.drawnRows.begin(), seen.drawnRows.end());
  seen.drawnRows.erase(std::unique(seen.drawnRows.begin(), seen.drawnRows.end()), seen.drawnRows.end());
  EXPECT_EQ(seen.drawnRows, expected);
  auto dir = std::filesystem::temp_directory_path() / "montaro_lists_pictures";
  std::filesystem::create_directories(dir);
  EXPECT_TRUE(user::TestDriver::SavePng(parent, false, (dir / "list_owner_drawn.png").string()));
  // The selected row comes to the owner with ODS_SELECTED: its colour is on screen.
  int w = 0, hgt = 0;
  auto px = user::TestDriver::ReadPixels(list, true, &w, &hgt);
  RECT r2 = ItemRect(list, 2);
  // Pixels are stored row by row, hence y * w + x, and the mask drops the top byte. The point x
  // 200 lies right of the short label and between the column edges at 120 and 240. Unselected,
  // this even row would be white.
  EXPECT_EQ(px[static_cast<size_t>((r2.top + 5) * w + 200)] & 0xFFFFFF, 0x2850A0u);
}

TEST_F(ListViews, ScrollingByMessagesWheelAndKeys) {
  seen.rowHeight = 20;
  HWND list = MakeList(LVS_OWNERDRAWFIXED, 100);
  driver.PumpUntilIdle();
  int page = static_cast<int>(SendMessage(list, LVM_GETCOUNTPERPAGE, 0, 0));
  ASSERT_GT(page, 5);
  // The highest possible top row: from here the final page ends exactly at row 99.
  int last = 100 - page;
  // The cases form one sequence, each starting from the top row the previous one left, so they
  // cannot be reordered or removed singly. One wheel notch moves three rows; two notches up from 3
  // stop at 0. At 20 pixels a row, 45 pixels are 2.25 rows and count as 3. Row 60 enters at the
  // bottom, making the top 60 - page + 1, while row 10 enters at the top.
  struct Case {
    const char* what;
    std::function<void()> act;
    int top;
  } cases[] = {
      {"line down", [&] { SendMessage(list, WM_VSCROLL, SB_LINEDOWN, 0); }, 1},
      {"page down", [&] { SendMessage(list, WM_VSCROLL, SB_PAGEDOWN, 0); }, 1 + page},
      {"line up", [&] { SendMessage(list, WM_VSCROLL, SB_LINEUP, 0); }, page},
      {"thumb", [&] { SendMessage(list, WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 40), 0); }, 40},
      {"bottom", [&] { SendMessage(list, WM_VSCROLL, SB_BOTTOM, 0); }, last},
      {"past the end", [&] { SendMessage(list, WM_VSCROLL, SB_LINEDOWN, 0); }, last},
      {"top", [&] { SendMessage(list, WM_VSCROLL, SB_TOP, 0); }, 0},
      {"wheel down",
       [&] {
         // Wheel input goes to the window with the focus. The following wheel case relies on this
         // call too.
         SetFocus(list);
         driver.Wheel(list, POINT{50, 100}, -WHEEL_DELTA);
       },
       3},
      {"wheel up",
       [&] {
         driver.Wheel(list, POINT{50, 100}, 2 * WHEEL_DELTA);
       },
       0},
      {"LVM_SCROLL 45 px", [&] { SendMessage(list, LVM_SCROLL, 0, 45); }, 3},
      {"ensure visible", [&] { SendMessage(list, LVM_ENSUREVISIBLE, 60, FALSE); }, 61 - page},
      {"ensure visible above", [&] { SendMessage(list, LVM_ENSUREVISIBLE, 10, FALSE); }, 10},
  };
  for (const Case& k : cases) {
    k.act();
    driver.PumpUntilIdle();
    EXPECT_EQ(Top(list), k.top) << k.what;
    SCROLLINFO si{};
    // GetScrollInfo needs the size filled in before the call.
    si.cbSize = sizeof si;
    si.fMask = SIF_ALL;
    GetScrollInfo(list, SB_VERT, &si);
    EXPECT_EQ(si.nPos, k.top) << k.what;
    // The bar counts in rows, not pixels. Its furthest position is nMax - nPage + 1 = 100 - page,
    // which agrees with last.
    EXPECT_EQ(si.nMax, 99);
    EXPECT_EQ(static_cast<int>(si.nPage), page);
  }
  // Keys move the focused, selected row and keep it in view.
  SetFocus(list);
  LVITEMA st{};
  st.state = st.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
  // Row 10 is the top row after the final case, so it is in view when the keys start from it.
  SendMessage(list, LVM_SETITEMSTATE, 10, reinterpret_cast<LPARAM>(&st));
  driver.Press(VK_DOWN);
  driver.PumpUntilIdle();
  EXPECT_EQ(SendMessage(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED), 11);
  driver.Press(VK_END);
  driver.PumpUntilIdle();
  EXPECT_EQ(SendMessage(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED), 99);
  EXPECT_EQ(Top(list), last);
  driver.Press(VK_HOME);
  driver.PumpUntilIdle();
  EXPECT_EQ(Top(list), 0);
  // The list allows multiple selection, but keys pressed without Shift or Ctrl move the selection
  // instead of extending it.
  EXPECT_EQ(SendMessage(list, LVM_GETSELECTEDCOUNT, 0, 0), 1);
  EXPECT_TRUE(Contains(seen.codes, LVN_KEYDOWN));
}

TEST_F(ListViews, MouseNotificationsAndCheckBoxes) {
  HWND list = MakeList(0, 5);
  SendMessage(list, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, LVS_EX_FULLROWSELECT | LVS_EX_CHECKBOXES | LVS_EX_GRIDLINES);
  driver.PumpUntilIdle();
  seen.codes.clear();
  seen.items.clear();
  RECT r = ItemRect(list, 2);
  // x 150 falls in the second column, where a click counts for the row only because of
  // LVS_EX_FULLROWSELECT.
  driver.Click(list, POINT{150, (r.top + r.bottom) / 2});
  driver.PumpUntilIdle();
  EXPECT_EQ(SendMessage(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED), 2);
  ASSERT_TRUE(Contains(seen.codes, NM_CLICK));
  EXPECT_EQ(seen.items[static_cast<size_t>(IndexOf(seen.codes, NM_CLICK))], 2);
  // The selection has to change before the click is reported, so that an owner handling NM_CLICK
  // already finds the new row selected.
  EXPECT_LT(IndexOf(seen.codes, LVN_ITEMCHANGED), IndexOf(seen.codes, NM_CLICK));
  // Lets the double-click time run out, so that the next press starts a fresh click instead of
  // joining the last one. The later time steps do the same.
  driver.AdvanceTime(1000);
  driver.DoubleClick(list, POINT{150, (r.top + r.bottom) / 2});
  driver.PumpUntilIdle();
  ASSERT_TRUE(Contains(seen.codes, NM_DBLCLK));
  EXPECT_EQ(seen.items[static_cast<size_t>(IndexOf(seen.codes, NM_DBLCLK))], 2);
  driver.AdvanceTime(1000);
  RECT r4 = ItemRect(list, 4);
  driver.Click(list, POINT{150, (r4.top + r4.bottom) / 2}, WM_RBUTTONDOWN);
  driver.PumpUntilIdle();
  ASSERT_TRUE(Contains(seen.codes, NM_RCLICK));
  EXPECT_EQ(seen.items[static_cast<size_t>(IndexOf(seen.codes, NM_RCLICK))], 4);
  // The box toggles the state image between unchecked (1) and checked (2).
  EXPECT_EQ(SendMessage(list, LVM_GETITEMSTATE, 0, LVIS_STATEIMAGEMASK), INDEXTOSTATEIMAGEMASK(1));
  driver.AdvanceTime(1000);
  RECT r0 = ItemRect(list, 0);
  // Eight pixels from the row's left edge lands on the box rather than on the text.
  driver.Click(list, POINT{r0.left + 8, (r0.top + r0.bottom) / 2});
  driver.PumpUntilIdle();
  EXPECT_EQ(SendMessage(list, LVM_GETITEMSTATE, 0, LVIS_STATEIMAGEMASK), INDEXTOSTATEIMAGEMASK(2));
  // Clicking below the rows selects nothing.
  driver.AdvanceTime(1000);
  driver.Click(list, POINT{150, 280});
  driver.PumpUntilIdle();
  EXPECT_EQ(SendMessage(list, LVM_GETSELECTEDCOUNT, 0, 0), 0);
  auto dir = std::filesystem::temp_directory_path() / "montaro_lists_pictures";
  std::filesystem::create_directories(dir);
  EXPECT_TRUE(user::TestDriver::SavePng(parent, false, (dir / "list_checkboxes.png").string()));
}

TEST_F(ListViews, RectsOfItemsAndSubItems) {
  HWND list = MakeList(0, 4);
  SendMessage(list, LVM_SETCOLUMNWIDTH, 1, MAKELPARAM(80, 0));
  RECT row = ItemRect(list, 1);
  EXPECT_EQ(row.left, 0);
  EXPECT_EQ(row.right, 120 + 80 + 120);
  // Here the input sits in two fields: left holds the part wanted and top the sub-item index. Both
  // are overwritten by the result.
  RECT sub{LVIR_BOUNDS, 1, 0, 0};
  ASSERT_TRUE(SendMessage(list, LVM_GETSUBITEMRECT, 1, reinterpret_cast<LPARAM>(&sub)));
  EXPECT_EQ(sub.left, 120);
  EXPECT_EQ(sub.right, 200);
  EXPECT_EQ(sub.top, row.top);
  RECT first{LVIR_BOUNDS, 0, 0, 0};
  SendMessage(list, LVM_GETSUBITEMRECT, 1, reinterpret_cast<LPARAM>(&first));
  EXPECT_EQ(first.right, row.right);  // sub-item 0 with LVIR_BOUNDS is the whole row
  // Scrolled sideways (the columns are wider than the list now), the rectangles move left.
  SendMessage(list, LVM_SETCOLUMNWIDTH, 2, MAKELPARAM(300, 0));
  SendMessage(list, LVM_SCROLL, 30, 0);
  EXPECT_EQ(ItemRect(list, 1).left, -30);
  LVHITTESTINFO hit{};
  // row was measured before the scroll, which is fine for y because sideways scrolling leaves it
  // unchanged.
  hit.pt = POINT{130, (row.top + row.bottom) / 2};
  EXPECT_EQ(SendMessage(list, LVM_SUBITEMHITTEST, 0, reinterpret_cast<LPARAM>(&hit)), 1);
  EXPECT_EQ(hit.iSubItem, 1);  // x 130 + 30 scrolled lies in the second column
}

TEST_F(ListViews, HeaderDividersResizeColumnsAndClicksReachTheParent) {
  HWND list = MakeList(0, 3);
  driver.PumpUntilIdle();
  HWND header = reinterpret_cast<HWND>(SendMessage(list, LVM_GETHEADER, 0, 0));
  RECT hr;
  GetClientRect(header, &hr);
  EXPECT_GT(hr.bottom, 10);
  EXPECT_EQ(ItemRect(list, 0).top, hr.bottom);  // rows start below the header
  seen.codes.clear();
  seen.items.clear();
  int y = hr.bottom / 2;
  // x 120 is the divider at the right edge of the first column. The button is released 20 pixels
  // beyond the last move, so the width must follow the release point: 120 + (170 - 120) = 170.
  driver.MouseDown(header, POINT{120, y});
  driver.MouseMove(header, POINT{150, y});
  driver.MouseUp(header, POINT{170, y});
  driver.PumpUntilIdle();
  EXPECT_EQ(SendMessage(list, LVM_GETCOLUMNWIDTH, 0, 0), 170);
  EXPECT_TRUE(Contains(seen.codes, HDN_BEGINTRACK));
  EXPECT_TRUE(Contains(seen.codes, HDN_ITEMCHANGED));
  EXPECT_TRUE(Contains(seen.codes, HDN_ENDTRACK));
  RECT sub{LVIR_BOUNDS, 1, 0, 0};
  SendMessage(list, LVM_GETSUBITEMRECT, 0, reinterpret_cast<LPARAM>(&sub));
  EXPECT_EQ(sub.left, 170);
  seen.codes.clear();
  seen.items.clear();
  driver.AdvanceTime(1000);
  // After the drag the second column spans 170 to 290, so x 230 is in its middle, well away from
  // both dividers, and counts as a click on item 1.
  driver.Click(header, POINT{230, y});
  driver.PumpUntilIdle();
  ASSERT_TRUE(Contains(seen.codes, HDN_ITEMCLICK));
  EXPECT_EQ(seen.items[static_cast<size_t>(IndexOf(seen.codes, HDN_ITEMCLICK))], 1);
  // One click is reported twice: as the header's own notification and as the list's column click.
  EXPECT_TRUE(Contains(seen.codes, LVN_COLUMNCLICK));
  // HDM_LAYOUT places the header at the top of the area and hands back the rest.
  RECT area{0, 0, 300, 200};
  WINDOWPOS wp{};
  // The structure only points to area and wp. The header writes its own position into wp and moves
  // area.top down by its height.
  HDLAYOUT layout{&area, &wp};
  ASSERT_TRUE(SendMessage(header, HDM_LAYOUT, 0, reinterpret_cast<LPARAM>(&layout)));
  EXPECT_EQ(wp.cx, 300);
  EXPECT_EQ(area.top, wp.cy);
  EXPECT_GT(wp.cy, 0);
}

TEST_F(ListViews, OwnerDrawnHeaderCellsGoToTheListsParent) {
  HWND list = MakeList(0, 1);
  HWND header = reinterpret_cast<HWND>(SendMessage(list, LVM_GETHEADER, 0, 0));
  std::vector<UINT> cells;
  // Replaces the fixture's handler, so seen is no longer filled in this test. The header's direct
  // parent is the list, so these messages get here only if the list passes them on.
  Recorder::Get().SetHandler([&](HWND, UINT msg, WPARAM, LPARAM lParam) -> std::optional<LRESULT> {
    if (msg != WM_DRAWITEM) return std::nullopt;
    auto* dis = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
    if (dis->CtlType == ODT_HEADER) cells.push_back(dis->itemID);
    return TRUE;
  });
  HDITEMA hd{};
  // With HDI_FORMAT alone in the mask, the title and width of the cell stay as they were.
  hd.mask = HDI_FORMAT;
  hd.fmt = HDF_OWNERDRAW;
  SendMessage(header, HDM_SETITEM, 1, reinterpret_cast<LPARAM>(&hd));
  // Repaints the whole header, so cell 0 is drawn as well. Its absence from cells then shows that
  // the header painted it itself.
  InvalidateRect(header, nullptr, TRUE);
  driver.PumpUntilIdle();
  EXPECT_TRUE(std::find(cells.begin(), cells.end(), 1u) != cells.end());
  EXPECT_TRUE(std::find(cells.begin(), cells.end(), 0u) == cells.end());
}
