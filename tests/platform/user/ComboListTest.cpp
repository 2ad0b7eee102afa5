// Combo boxes and list boxes: the item messages and their search semantics, the drop-down list
// with the mouse and the keyboard, and the CBN_ / LBN_ notifications.
#include "platform/gdi/WinGdi.h"
#include "tests/support/ModalDriver.h"
#include "tests/support/UserTestSupport.h"

using namespace usertest;

namespace {

// Drives combo boxes and list boxes with window messages and simulated mouse and key input, then
// checks the state they report and the notifications their parent receives. The fixture's helper
// makes a control, fills it, lets pending messages run and clears the shared recorder, so what is
// recorded later comes from the test's own steps. Simulated input has to be pumped until idle
// before state or records are read. Notification codes are taken from the WM_COMMAND messages
// recorded for the parent, picked out by control id, and compared in the order they arrived.
class Lists : public UserTest {
 protected:
  HWND parent = nullptr;
  // The parent is 400 by 300 while the controls end at x = 160, which leaves room for a click that
  // hits none of them.
  void SetUp() override {
    UserTest::SetUp();
    parent = MakeTop(RECT{10, 10, 410, 310});
    SetActiveWindow(parent);
  }
  // The edges in r are turned into a position and a size. For a child window the menu argument of
  // CreateWindowEx carries the control id, which is how it later comes back in WM_COMMAND.
  HWND Make(const char* cls, DWORD style, RECT r, int id, std::initializer_list<const char*> items = {}) {
    HWND h =
        CreateWindowEx(0, cls, "", WS_CHILD | WS_VISIBLE | WS_TABSTOP | style, r.left, r.top, r.right - r.left,
                       r.bottom - r.top, parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
    SendMessage(h, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), FALSE);
    // The comparison is exact although window class names ignore case: "COMBOBOX" would make a
    // combo box here but send it LB_ADDSTRING.
    UINT add = std::string(cls) == "ComboBox" ? CB_ADDSTRING : LB_ADDSTRING;
    for (const char* s : items) SendMessage(h, add, 0, reinterpret_cast<LPARAM>(s));
    // Pumping comes before clearing; the other way round, messages still queued from making the
    // control would be recorded as if the test had caused them.
    driver.PumpUntilIdle();
    Recorder::Get().Clear();
    return h;
  }
  // In WM_COMMAND the low word of wParam is the control id and the high word the notification
  // code. Reading takes nothing away, so a second call without a Clear between returns the earlier
  // codes again, followed by the new ones.
  std::vector<int> Codes(int id) {
    std::vector<int> out;
    for (const Rec& r : Recorder::Get().Records(parent, WM_COMMAND))
      if (LOWORD(r.wParam) == id) out.push_back(HIWORD(r.wParam));
    return out;
  }
  // CB_GETLBTEXT is given no buffer size, so test items must stay below 128 characters. The zeroed
  // buffer makes a refused index come out as an empty string.
  static std::string Item(HWND combo, int i) {
    char buf[128] = {};
    SendMessage(combo, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(buf));
    return buf;
  }
  // The dropped list of a combo box.
  static HWND DroppedList() { return FindWindow("ComboLBox", nullptr); }
  // Counts rows from the top of the client area, so it holds only while the list is not scrolled.
  // With a height of 15, item 2 spans 30 to 45. The rectangle is then mapped to the screen as two
  // points, its opposite corners.
  static RECT ItemRectOnScreen(HWND list, int i, int itemHeight) {
    RECT c;
    GetClientRect(list, &c);
    RECT r{c.left, i * itemHeight, c.right, (i + 1) * itemHeight};
    MapWindowPoints(list, nullptr, reinterpret_cast<POINT*>(&r), 2);
    return r;
  }
};

}  // namespace

TEST_F(Lists, ComboItemsAndSearches) {
  // Without CBS_SORT the items keep this order, so Apple is 2, apricot 3, Banana 4 and avocado 5,
  // the indexes that the table below counts on.
  HWND c = Make("ComboBox", CBS_DROPDOWNLIST, RECT{10, 10, 160, 200}, 5,
                {"640 x 480", "800 x 600", "Apple", "apricot", "Banana", "avocado"});
  ASSERT_EQ(SendMessage(c, CB_GETCOUNT, 0, 0), 6);
  struct Find {
    UINT msg;
    int start;
    const char* text;
    LRESULT result;
  } finds[] = {
      {CB_FINDSTRING, -1, "ap", 2},  // prefix, without regard to case
      {CB_FINDSTRING, 2, "ap", 3},   // the search begins after the start item
      {CB_FINDSTRING, 3, "ap", 2},   // and wraps round
      {CB_FINDSTRING, 5, "A", 2},           {CB_FINDSTRING, -1, "x", CB_ERR},
      {CB_FINDSTRINGEXACT, -1, "APPLE", 2}, {CB_FINDSTRINGEXACT, -1, "Ap", CB_ERR},
      {CB_FINDSTRING, 99, "B", 4},  // a start out of range searches everything
  };
  // Starting at 5, the last item, the search for "A" wraps at once to 0, passes the two names that
  // begin with digits and stops at 2.
  for (const Find& f : finds)
    EXPECT_EQ(SendMessage(c, f.msg, static_cast<WPARAM>(f.start), reinterpret_cast<LPARAM>(f.text)), f.result)
        << f.text << " from " << f.start;
  // SelectString from item 0: the search begins at the second item and wraps to the first.
  EXPECT_EQ(SendMessage(c, CB_SELECTSTRING, 0, reinterpret_cast<LPARAM>("640")), 0);
  // The search starts at item 1, "800 x 600", and stops at Apple.
  EXPECT_EQ(SendMessage(c, CB_SELECTSTRING, 0, reinterpret_cast<LPARAM>("a")), 2);
  EXPECT_EQ(SendMessage(c, CB_GETCURSEL, 0, 0), 2);
  EXPECT_EQ(SendMessage(c, CB_SELECTSTRING, 0, reinterpret_cast<LPARAM>("zzz")), CB_ERR);
  EXPECT_EQ(SendMessage(c, CB_GETCURSEL, 0, 0), 2);  // nothing selected when nothing matches
  EXPECT_TRUE(Codes(5).empty());                     // programs' changes are not notified
  // Text, item data, deletion.
  EXPECT_EQ(SendMessage(c, CB_GETLBTEXTLEN, 1, 0), 9);
  EXPECT_EQ(Item(c, 1), "800 x 600");
  // Six items have the indexes 0 to 5, so 6 is the first one out of range.
  EXPECT_EQ(SendMessage(c, CB_GETLBTEXTLEN, 6, 0), CB_ERR);
  // The value is put on Banana at index 4. Once item 0 is deleted it must be found at 3, which
  // shows that item data moves with its item.
  SendMessage(c, CB_SETITEMDATA, 4, 0xBEEF);
  EXPECT_EQ(SendMessage(c, CB_GETITEMDATA, 4, 0), 0xBEEF);
  EXPECT_EQ(SendMessage(c, CB_GETITEMDATA, 9, 0), CB_ERR);
  // Deleting returns the number of items left.
  EXPECT_EQ(SendMessage(c, CB_DELETESTRING, 0, 0), 5);
  EXPECT_EQ(SendMessage(c, CB_GETCURSEL, 0, 0), 1);  // the selection follows its item
  EXPECT_EQ(SendMessage(c, CB_GETITEMDATA, 3, 0), 0xBEEF);
  // Apple, the selected item, moves from 1 to 2 here, and the window text read below must still be
  // Apple.
  EXPECT_EQ(SendMessage(c, CB_INSERTSTRING, 0, reinterpret_cast<LPARAM>("first")), 0);
  EXPECT_EQ(SendMessage(c, CB_INSERTSTRING, 99, reinterpret_cast<LPARAM>("bad")), CB_ERR);
  char text[64];
  GetWindowText(c, text, sizeof text);
  EXPECT_STREQ(text, "Apple");  // a drop-down list's text is its selected item
  SendMessage(c, CB_RESETCONTENT, 0, 0);
  EXPECT_EQ(SendMessage(c, CB_GETCOUNT, 0, 0), 0);
  EXPECT_EQ(SendMessage(c, CB_GETCURSEL, 0, 0), CB_ERR);
}

TEST_F(Lists, SortedCombosKeepOrder) {
  HWND c = Make("ComboBox", CBS_DROPDOWN | CBS_SORT, RECT{10, 10, 160, 200}, 6, {"pear", "Apple", "banana"});
  EXPECT_EQ(Item(c, 0), "Apple");
  EXPECT_EQ(Item(c, 1), "banana");
  EXPECT_EQ(Item(c, 2), "pear");
  // The result is the index where the sorted item landed: cherry goes between banana at 1 and
  // pear, hence 2.
  EXPECT_EQ(SendMessage(c, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("cherry")), 2);
}

TEST_F(Lists, ComboBoxTakesTheHeightOfItsField) {
  HWND c = Make("ComboBox", CBS_DROPDOWNLIST, RECT{10, 10, 160, 200}, 7, {"a"});
  RECT r;
  GetWindowRect(c, &r);
  EXPECT_LT(r.bottom - r.top, 40);
  // The box is asked to be 190 high, yet its window covers only the field. Index -1 asks for the
  // height of that field instead of a list item, and the window is 6 pixels higher than it.
  EXPECT_EQ(SendMessage(c, CB_GETITEMHEIGHT, static_cast<WPARAM>(-1), 0) + 6, r.bottom - r.top);
  EXPECT_EQ(SendMessage(c, CB_SETDROPPEDWIDTH, 300, 0), 300);
  EXPECT_EQ(SendMessage(c, CB_GETDROPPEDWIDTH, 0, 0), 300);
  // The box runs from x = 10 to 160, so a request for 10 is raised to 150.
  EXPECT_EQ(SendMessage(c, CB_SETDROPPEDWIDTH, 10, 0), 150);  // never narrower than the box
}

TEST_F(Lists, DroppingChoosingAndCancellingWithTheMouse) {
  HWND c = Make("ComboBox", CBS_DROPDOWNLIST, RECT{10, 10, 160, 200}, 8, {"zero", "one", "two", "three"});
  SendMessage(c, CB_SETCURSEL, 0, 0);
  // Focus is set before the recorder is cleared, so that CBN_SETFOCUS does not appear among the
  // codes compared below.
  SetFocus(c);
  Recorder::Get().Clear();
  driver.Click(c, POINT{20, 5});
  driver.PumpUntilIdle();
  EXPECT_EQ(SendMessage(c, CB_GETDROPPEDSTATE, 0, 0), TRUE);
  EXPECT_EQ(Codes(8), std::vector<int>{CBN_DROPDOWN});
  HWND list = DroppedList();
  ASSERT_TRUE(list);
  ASSERT_TRUE(IsWindowVisible(list));
  int ih = static_cast<int>(SendMessage(c, CB_GETITEMHEIGHT, 0, 0));
  RECT item2 = ItemRectOnScreen(list, 2, ih);
  // The point is already in screen coordinates, so it is passed with no window.
  POINT p{item2.left + 5, item2.top + ih / 2};
  driver.MouseMove(nullptr, p);
  driver.Click(nullptr, p);
  driver.PumpUntilIdle();
  EXPECT_EQ(SendMessage(c, CB_GETDROPPEDSTATE, 0, 0), FALSE);
  EXPECT_FALSE(IsWindowVisible(list));
  EXPECT_EQ(SendMessage(c, CB_GETCURSEL, 0, 0), 2);
  // The recorder was not cleared after the opening click, so its CBN_DROPDOWN still leads the
  // list.
  EXPECT_EQ(Codes(8), (std::vector<int>{CBN_DROPDOWN, CBN_SELCHANGE, CBN_SELENDOK, CBN_CLOSEUP}));
  // A click outside the list cancels: the selection stays.
  Recorder::Get().Clear();
  driver.Click(c, POINT{20, 5});
  driver.PumpUntilIdle();
  // The handle from the first drop is used again: closing the list must hide its window, not
  // destroy it.
  RECT item0 = ItemRectOnScreen(list, 0, ih);
  driver.MouseMove(nullptr, POINT{item0.left + 5, item0.top + 2});  // hovering changes nothing yet
  driver.Click(parent, POINT{350, 250});
  driver.PumpUntilIdle();
  EXPECT_EQ(SendMessage(c, CB_GETCURSEL, 0, 0), 2);
  EXPECT_EQ(Codes(8), (std::vector<int>{CBN_DROPDOWN, CBN_SELENDCANCEL, CBN_CLOSEUP}));
}

TEST_F(Lists, ComboKeyboard) {
  HWND c = Make("ComboBox", CBS_DROPDOWNLIST, RECT{10, 10, 160, 200}, 9, {"alpha", "beta", "gamma", "delta"});
  SetFocus(c);
  driver.PumpUntilIdle();
  Recorder::Get().Clear();
  // Nothing is selected yet, so Down goes to item 0.
  driver.Press(VK_DOWN);  // closed: the selection moves at once
  driver.PumpUntilIdle();
  EXPECT_EQ(SendMessage(c, CB_GETCURSEL, 0, 0), 0);
  EXPECT_EQ(Codes(9), (std::vector<int>{CBN_SELCHANGE, CBN_SELENDOK}));
  // From alpha the search passes beta and reaches gamma, item 2.
  driver.Type("g");  // the next item beginning with the letter
  driver.PumpUntilIdle();
  EXPECT_EQ(SendMessage(c, CB_GETCURSEL, 0, 0), 2);
  Recorder::Get().Clear();
  // The highlight starts on gamma, so one Down and Enter choose delta, item 3.
  driver.Press(VK_F4);  // dropped: the arrows move the highlight, Enter chooses
  driver.Press(VK_DOWN);
  driver.Press(VK_RETURN);
  driver.PumpUntilIdle();
  EXPECT_EQ(SendMessage(c, CB_GETCURSEL, 0, 0), 3);
  EXPECT_EQ(Codes(9), (std::vector<int>{CBN_DROPDOWN, CBN_SELCHANGE, CBN_SELENDOK, CBN_CLOSEUP}));
  Recorder::Get().Clear();
  // Alt with Down opens the list too. Up then moves only the highlight, and Escape drops it: delta
  // stays selected and no CBN_SELCHANGE is recorded.
  driver.KeyDown(VK_MENU);
  driver.Press(VK_DOWN);
  driver.KeyUp(VK_MENU);
  driver.Press(VK_UP);
  driver.Press(VK_ESCAPE);
  driver.PumpUntilIdle();
  EXPECT_EQ(SendMessage(c, CB_GETCURSEL, 0, 0), 3);
  EXPECT_EQ(Codes(9), (std::vector<int>{CBN_DROPDOWN, CBN_SELENDCANCEL, CBN_CLOSEUP}));
  // With its list closed, the box must not claim every key, or a dialog around it would lose Enter
  // and Escape.
  EXPECT_EQ(SendMessage(c, WM_GETDLGCODE, 0, 0) & DLGC_WANTALLKEYS, 0);
}

TEST_F(Lists, DropDownComboEditsItsText) {
  HWND c = Make("ComboBox", CBS_DROPDOWN | CBS_AUTOHSCROLL, RECT{10, 10, 160, 200}, 10, {"6", "8", "10"});
  SendMessage(c, CB_SETCURSEL, 1, 0);
  char text[32];
  GetWindowText(c, text, sizeof text);
  EXPECT_STREQ(text, "8");
  EXPECT_TRUE(Codes(10).empty());  // a selection set by the program is no edit
  SetFocus(c);
  driver.Type("56");
  driver.PumpUntilIdle();
  GetWindowText(c, text, sizeof text);
  EXPECT_STREQ(text, "56");  // the field's text was selected and replaced
  // Only the presence of the two codes is checked, since two typed characters may bring each code
  // more than once.
  std::vector<int> codes = Codes(10);
  EXPECT_NE(std::find(codes.begin(), codes.end(), CBN_EDITCHANGE), codes.end());
  EXPECT_NE(std::find(codes.begin(), codes.end(), CBN_EDITUPDATE), codes.end());
  EXPECT_EQ(SendMessage(c, CB_SHOWDROPDOWN, TRUE, 0), TRUE);
  EXPECT_TRUE(SendMessage(c, CB_GETDROPPEDSTATE, 0, 0));
  SendMessage(c, CB_SHOWDROPDOWN, FALSE, 0);
  EXPECT_FALSE(SendMessage(c, CB_GETDROPPEDSTATE, 0, 0));
}

TEST_F(Lists, ListBoxMessagesAndNotifications) {
  // Twenty items do not fit into a height of 70, so selecting item 15 has to scroll.
  HWND l = Make("ListBox", LBS_NOTIFY | WS_VSCROLL | WS_BORDER, RECT{10, 10, 160, 80}, 11);
  for (int i = 0; i < 20; ++i) {
    std::string s = "item " + std::to_string(i);
    SendMessage(l, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s.c_str()));
  }
  EXPECT_EQ(SendMessage(l, LB_GETCOUNT, 0, 0), 20);
  // "ITEM 1" is also a prefix of items 10 to 19; the first match from the top is item 1.
  EXPECT_EQ(SendMessage(l, LB_FINDSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("ITEM 1")), 1);
  EXPECT_EQ(SendMessage(l, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("item 12")), 12);
  EXPECT_EQ(SendMessage(l, LB_SETCURSEL, 15, 0), 15);
  EXPECT_GT(SendMessage(l, LB_GETTOPINDEX, 0, 0), 0);  // scrolled so that the selection shows
  // An index out of range does more than fail: it also clears the selection, which was on 15.
  EXPECT_EQ(SendMessage(l, LB_SETCURSEL, 99, 0), LB_ERR);
  EXPECT_EQ(SendMessage(l, LB_GETCURSEL, 0, 0), LB_ERR);
  // Selecting 15 scrolled the list. It is put back to the top so that the click further down, two
  // and a half rows from the top, lands on item 2.
  SendMessage(l, LB_SETTOPINDEX, 0, 0);
  SendMessage(l, LB_SETITEMDATA, 3, 77);
  EXPECT_EQ(SendMessage(l, LB_GETITEMDATA, 3, 0), 77);
  int ih = static_cast<int>(SendMessage(l, LB_GETITEMHEIGHT, 0, 0));
  driver.Click(l, POINT{10, ih * 2 + ih / 2});
  driver.PumpUntilIdle();
  EXPECT_EQ(SendMessage(l, LB_GETCURSEL, 0, 0), 2);
  // The click brings focus first and then the selection. The selections made by message before it
  // left no code.
  EXPECT_EQ(Codes(11), (std::vector<int>{LBN_SETFOCUS, LBN_SELCHANGE}));
  Recorder::Get().Clear();
  driver.AdvanceTime(1000);
  driver.DoubleClick(l, POINT{10, ih * 2 + ih / 2});
  driver.PumpUntilIdle();
  std::vector<int> codes = Codes(11);
  EXPECT_NE(std::find(codes.begin(), codes.end(), LBN_DBLCLK), codes.end());
  Recorder::Get().Clear();
  driver.Press(VK_DOWN);
  // Down goes from 2 to 3 and End to 19, one LBN_SELCHANGE for each key.
  driver.Press(VK_END);
  driver.PumpUntilIdle();
  EXPECT_EQ(SendMessage(l, LB_GETCURSEL, 0, 0), 19);
  EXPECT_EQ(Codes(11), (std::vector<int>{LBN_SELCHANGE, LBN_SELCHANGE}));
  SCROLLINFO si{sizeof si, SIF_ALL, 0, 0, 0, 0, 0};
  ASSERT_TRUE(GetScrollInfo(l, SB_VERT, &si));
  // The bar counts in items: its maximum is the last index, 20 - 1, and its position is the top
  // index.
  EXPECT_EQ(si.nMax, 19);
  EXPECT_EQ(si.nPos, static_cast<int>(SendMessage(l, LB_GETTOPINDEX, 0, 0)));
  // The selected item is the one deleted, so 19 items are left and nothing is selected.
  EXPECT_EQ(SendMessage(l, LB_DELETESTRING, 19, 0), 19);
  EXPECT_EQ(SendMessage(l, LB_GETCURSEL, 0, 0), LB_ERR);
  char buf[32];
  EXPECT_EQ(SendMessage(l, LB_GETTEXT, 4, reinterpret_cast<LPARAM>(buf)), 6);
  EXPECT_STREQ(buf, "item 4");
}

TEST_F(Lists, FewItemsNeedNoScrollBar) {
  HWND l = Make("ListBox", LBS_NOTIFY | WS_VSCROLL, RECT{10, 10, 160, 200}, 12, {"a", "b"});
  // The bar was asked for, but its style bit is taken off while both items fit and comes back once
  // 32 do not.
  EXPECT_FALSE(GetWindowLong(l, GWL_STYLE) & WS_VSCROLL);
  for (int i = 0; i < 30; ++i) SendMessage(l, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("more"));
  EXPECT_TRUE(GetWindowLong(l, GWL_STYLE) & WS_VSCROLL);
}

// A list of extended selection chooses as a file list does: a click takes one item alone, Ctrl adds
// or takes away one, Shift takes the run from the last item clicked (added to the rest with Ctrl),
// and the arrow keys move the one chosen item (Shift extending the run).
TEST_F(Lists, ExtendedSelection) {
  HWND l = Make("ListBox", LBS_NOTIFY | LBS_EXTENDEDSEL, RECT{10, 10, 160, 200}, 14, {"a", "b", "c", "d", "e"});
  const int ih = static_cast<int>(SendMessage(l, LB_GETITEMHEIGHT, 0, 0));
  const auto row = [&](int i) { return POINT{5, ih * i + ih / 2}; };
  const auto chosen = [&] {
    // LB_GETSELITEMS returns the number of indexes written, or the negative LB_ERR, which max
    // turns into an empty list.
    int items[5] = {};
    const int n = static_cast<int>(SendMessage(l, LB_GETSELITEMS, 5, reinterpret_cast<LPARAM>(items)));
    return std::vector<int>(items, items + std::max(n, 0));
  };
  const auto click = [&](int i, std::initializer_list<UINT> held) {
    for (UINT vk : held) driver.KeyDown(vk);
    driver.Click(l, row(i));
    for (UINT vk : held) driver.KeyUp(vk);
    driver.AdvanceTime(1000);  // no double click
    driver.PumpUntilIdle();
  };
  // Ctrl on 3 takes that item away but still leaves the run's starting place there, so Shift on 2
  // gives 2 and 3 and drops 0. Shift does not move the starting place, so Shift on 1 then gives 1
  // to 3. At the end Ctrl on 2 sets a new start, and Ctrl with Shift on 0 adds 0 to 2 beside 4.
  const struct {
    const char* step;
    int item;
    std::initializer_list<UINT> held;
    std::vector<int> chosen;
  } kSteps[] = {
      {"a click", 1, {}, {1}},
      {"another click", 3, {}, {3}},
      {"Ctrl adds", 0, {VK_CONTROL}, {0, 3}},
      {"Ctrl takes away", 3, {VK_CONTROL}, {0}},
      {"Shift takes the run from the last click, alone", 2, {VK_SHIFT}, {2, 3}},
      {"Shift again, from the same place", 1, {VK_SHIFT}, {1, 2, 3}},
      {"a click after", 4, {}, {4}},
      {"Ctrl and Shift add a run", 2, {VK_CONTROL}, {2, 4}},
      {"", 0, {VK_CONTROL, VK_SHIFT}, {0, 1, 2, 4}},
  };
  // The steps share one list that is not reset, so each expected choice depends on the steps
  // before it. Moving or removing one changes what follows.
  for (const auto& s : kSteps) {
    SCOPED_TRACE(s.step);
    Recorder::Get().Clear();
    click(s.item, s.held);
    EXPECT_EQ(chosen(), s.chosen);
    EXPECT_FALSE(Codes(14).empty()) << "the parent heard nothing";
  }
  // The caret is on the last item clicked, 0.
  SetFocus(l);
  // Down goes from 0 to 1 and drops the whole earlier choice; Shift with Down then extends from 1
  // to 2.
  driver.Press(VK_DOWN);
  driver.PumpUntilIdle();
  EXPECT_EQ(chosen(), std::vector<int>{1});
  driver.KeyDown(VK_SHIFT);
  driver.Press(VK_DOWN);
  driver.KeyUp(VK_SHIFT);
  driver.PumpUntilIdle();
  EXPECT_EQ(chosen(), (std::vector<int>{1, 2}));
}

TEST_F(Lists, MultipleSelection) {
  HWND l = Make("ListBox", LBS_NOTIFY | LBS_MULTIPLESEL, RECT{10, 10, 160, 200}, 13, {"a", "b", "c", "d"});
  int ih = static_cast<int>(SendMessage(l, LB_GETITEMHEIGHT, 0, 0));
  // In this style a plain click switches one row and leaves the others, so rows 0 and 2 end up
  // chosen together without Ctrl.
  driver.Click(l, POINT{5, ih / 2});
  driver.AdvanceTime(1000);
  driver.Click(l, POINT{5, ih * 2 + ih / 2});
  driver.PumpUntilIdle();
  EXPECT_EQ(SendMessage(l, LB_GETSELCOUNT, 0, 0), 2);
  int items[4] = {};
  EXPECT_EQ(SendMessage(l, LB_GETSELITEMS, 4, reinterpret_cast<LPARAM>(items)), 2);
  EXPECT_EQ(items[0], 0);
  EXPECT_EQ(items[1], 2);
  // The index -1 applies the change to the whole list.
  SendMessage(l, LB_SETSEL, FALSE, -1);
  EXPECT_EQ(SendMessage(l, LB_GETSELCOUNT, 0, 0), 0);
  EXPECT_EQ(SendMessage(l, LB_SETCURSEL, 1, 0), LB_ERR);  // not for multiple selection
}
