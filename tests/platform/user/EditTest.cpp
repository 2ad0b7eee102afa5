// The edit control: keyboard editing, selection, the kinds (digits only, read-only, password,
// limit), the EN_ notifications, mouse placement, multi-line text, the clipboard and undo.
#include <algorithm>
#include <cstring>
#include <string>

#include "platform/base/GlobalMemory.h"
#include "platform/gdi/WinGdi.h"
#include "tests/support/UserTestSupport.h"

using namespace usertest;

namespace {

// Drives one edit control at a time inside a top-level window with simulated keys, mouse and
// messages, and compares what the control reports with fixed expectations. A test creates the
// control through Make, feeds input through the driver or Keys, and reads the result back with
// Text, Sel and Codes. Input is queued, so the queue has to be pumped before a result is read;
// Keys pumps by itself, driver calls do not. Notifications reach the parent as WM_COMMAND and
// gather in the shared Recorder, which tests clear between steps. Text positions count bytes, not
// characters.
class Edits : public UserTest {
 protected:
  HWND parent = nullptr;
  void SetUp() override {
    UserTest::SetUp();
    parent = MakeTop(RECT{10, 10, 410, 310});
  }
  // Creates the control as a child with id 7, the id that Codes filters on, and gives it the focus
  // so that simulated keys reach it. The rectangle is in the parent's client coordinates and holds
  // right and bottom edges, so the default makes a control 200 wide and 24 high.
  HWND Make(DWORD style, const char* text = "", RECT r = RECT{10, 10, 210, 34}) {
    HFONT font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    HWND e = CreateWindowEx(WS_EX_CLIENTEDGE, "Edit", text, WS_CHILD | WS_VISIBLE | style, r.left, r.top,
                            r.right - r.left, r.bottom - r.top, parent, reinterpret_cast<HMENU>(7), nullptr, nullptr);
    SendMessage(e, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    SetFocus(e);
    driver.PumpUntilIdle();
    // Setting the focus makes the control notify its parent; clearing here, after the pump, lets a
    // test's first Codes call start from an empty record.
    Recorder::Get().Clear();
    return e;
  }
  // A WM_COMMAND from a control carries its id in the low word of wParam and the notification code
  // in the high word. The codes keep the order in which the parent got them, and repeats stay in,
  // so tests can compare whole sequences.
  std::vector<int> Codes() {
    std::vector<int> out;
    for (const Rec& r : Recorder::Get().Records(parent, WM_COMMAND))
      if (LOWORD(r.wParam) == 7) out.push_back(HIWORD(r.wParam));
    return out;
  }
  static std::string Text(HWND e) {
    int n = GetWindowTextLength(e);
    // GetWindowText writes a terminating zero and counts it in the room it is given, so the buffer
    // is one byte longer than the text and is cut back afterwards.
    std::string s(static_cast<size_t>(n) + 1, '\0');
    GetWindowText(e, s.data(), n + 1);
    s.resize(static_cast<size_t>(n));
    return s;
  }
  // Reads both ends through pointers, which gives full 32-bit values, where the message's return
  // value packs them into 16 bits each. Without a selection both are the caret position.
  static std::pair<DWORD, DWORD> Sel(HWND e) {
    DWORD a = 0, b = 0;
    SendMessage(e, EM_GETSEL, reinterpret_cast<WPARAM>(&a), reinterpret_cast<LPARAM>(&b));
    return {a, b};
  }
  // The modifiers go down before the first key and up after the last, so they hold for the whole
  // list. A sequence that needs Shift for some keys takes separate calls.
  void Keys(std::initializer_list<UINT> keys, bool shift = false, bool ctrl = false) {
    if (shift) driver.KeyDown(VK_SHIFT);
    if (ctrl) driver.KeyDown(VK_CONTROL);
    for (UINT k : keys) driver.Press(k);
    if (ctrl) driver.KeyUp(VK_CONTROL);
    if (shift) driver.KeyUp(VK_SHIFT);
    driver.PumpUntilIdle();
  }
};

}  // namespace

TEST_F(Edits, KeyboardEditing) {
  HWND e = Make(ES_AUTOHSCROLL);
  driver.Type("hello world");
  driver.PumpUntilIdle();
  EXPECT_EQ(Text(e), "hello world");
  EXPECT_EQ(Sel(e), std::make_pair(11u, 11u));
  Keys({VK_HOME});
  EXPECT_EQ(Sel(e), std::make_pair(0u, 0u));
  // From the caret at 2, Delete removes the first l (\"helo world\"), then Backspace removes the e
  // before the caret.
  Keys({VK_RIGHT, VK_RIGHT, VK_DELETE, VK_BACK});
  EXPECT_EQ(Text(e), "hlo world");
  Keys({VK_END});
  Keys({VK_LEFT, VK_LEFT, VK_LEFT}, true);  // Shift: the selection grows from the caret
  EXPECT_EQ(Sel(e), std::make_pair(6u, 9u));
  // Typing replaces the selected \"rld\", so the text shrinks from nine characters to seven.
  driver.Type("X");
  driver.PumpUntilIdle();
  EXPECT_EQ(Text(e), "hlo woX");
  Keys({VK_LEFT}, false, true);  // Ctrl: by words
  EXPECT_EQ(Sel(e), std::make_pair(4u, 4u));
  Keys({VK_END}, true);
  EXPECT_EQ(Sel(e), std::make_pair(4u, 7u));
  Keys({VK_DELETE});
  EXPECT_EQ(Text(e), "hlo ");
  Keys({VK_LEFT});  // an empty selection: the caret moves
  // Leaves 0 to 3 selected with the caret at 0, so the Right key that follows tells a collapse to
  // 3 from a plain step to 1.
  Keys({VK_HOME}, true);
  Keys({VK_RIGHT});  // a selection collapses to its end
  EXPECT_EQ(Sel(e), std::make_pair(3u, 3u));
}

TEST_F(Edits, ChangesNotifyUpdateThenChange) {
  HWND e = Make(ES_AUTOHSCROLL);
  driver.Type("ab");
  driver.PumpUntilIdle();
  // One pair for each typed character, with the update before the change.
  EXPECT_EQ(Codes(), (std::vector<int>{EN_UPDATE, EN_CHANGE, EN_UPDATE, EN_CHANGE}));
  Recorder::Get().Clear();
  Keys({VK_LEFT, VK_HOME});  // moving the caret changes nothing
  EXPECT_TRUE(Codes().empty());
  SetWindowText(e, "set");  // a single line reports text set from outside too
  EXPECT_EQ(Codes(), (std::vector<int>{EN_UPDATE, EN_CHANGE}));
  // Setting the text from outside clears the modified flag even though it notifies; typing sets it
  // again.
  EXPECT_FALSE(SendMessage(e, EM_GETMODIFY, 0, 0));
  driver.Type("x");
  driver.PumpUntilIdle();
  EXPECT_TRUE(SendMessage(e, EM_GETMODIFY, 0, 0));
  Recorder::Get().Clear();
  SetFocus(parent);
  SetFocus(e);
  EXPECT_EQ(Codes(), (std::vector<int>{EN_KILLFOCUS, EN_SETFOCUS}));
}

TEST_F(Edits, KindsRefuseWhatTheyDoNotTake) {
  // A limit of 0 here means that the test leaves the control's own limit alone.
  struct Case {
    DWORD style;
    UINT limit;
    const char* typed;
    const char* result;
  } cases[] = {
      {ES_NUMBER | ES_AUTOHSCROLL, 0, "12a3", "123"},   {ES_AUTOHSCROLL, 3, "abcdef", "abc"},
      {ES_READONLY | ES_AUTOHSCROLL, 0, "abc", ""},     {ES_UPPERCASE | ES_AUTOHSCROLL, 0, "aBc", "ABC"},
      {ES_LOWERCASE | ES_AUTOHSCROLL, 0, "aBc", "abc"},
  };
  for (const Case& k : cases) {
    HWND e = Make(k.style);
    if (k.limit) SendMessage(e, EM_LIMITTEXT, k.limit, 0);
    driver.Type(k.typed);
    driver.PumpUntilIdle();
    EXPECT_EQ(Text(e), k.result) << k.typed;
    // Typing past the limit has to be reported to the parent as well as refused.
    if (k.limit) {
      std::vector<int> codes = Codes();
      EXPECT_NE(std::find(codes.begin(), codes.end(), EN_MAXTEXT), codes.end());
    }
    DestroyWindow(e);
  }
}

TEST_F(Edits, WithoutAutoScrollASingleLineTakesOnlyWhatItShows) {
  // The control is 30 pixels wide, too narrow for twenty letters. How many fit depends on the
  // font, so the test checks a range and not a count.
  HWND e = Make(0, "", RECT{10, 10, 40, 34});
  driver.Type("wwwwwwwwwwwwwwwwwwww");
  driver.PumpUntilIdle();
  EXPECT_GT(Text(e).size(), 0u);
  EXPECT_LT(Text(e).size(), 20u);
}

TEST_F(Edits, PasswordsShowStarsButKeepTheirText) {
  HWND e = Make(ES_PASSWORD | ES_AUTOHSCROLL);
  EXPECT_EQ(SendMessage(e, EM_GETPASSWORDCHAR, 0, 0), '*');
  driver.Type("secret");
  driver.PumpUntilIdle();
  EXPECT_EQ(Text(e), "secret");
  // A password is never copied to the clipboard.
  SendMessage(e, EM_SETSEL, 0, -1);
  // Emptied first, so that text found later could only have come from the WM_COPY.
  OpenClipboard(parent);
  EmptyClipboard();
  CloseClipboard();
  SendMessage(e, WM_COPY, 0, 0);
  OpenClipboard(parent);
  EXPECT_EQ(GetClipboardData(CF_TEXT), nullptr);
  CloseClipboard();
}

TEST_F(Edits, SelectionMessages) {
  HWND e = Make(ES_AUTOHSCROLL, "0123456789");
  // The cases share one control and run in order. A reversed range comes back sorted, an end of -1
  // means the end of the text, and 100 is cut to the length of 10. The last case builds on the one
  // before it: with 3 to 10 selected, its caret lands at 10.
  struct Case {
    WPARAM start;
    LPARAM end;
    DWORD a, b;
  } cases[] = {{2, 5, 2, 5}, {5, 2, 2, 5}, {0, -1, 0, 10}, {3, 100, 3, 10}, {static_cast<WPARAM>(-1), 0, 10, 10}};
  // A start of -1 drops the selection and leaves the caret at its active end.
  for (const Case& k : cases) {
    SendMessage(e, EM_SETSEL, k.start, k.end);
    EXPECT_EQ(Sel(e), std::make_pair(k.a, k.b)) << k.start << "," << k.end;
  }
  SendMessage(e, EM_SETSEL, 2, 5);
  EXPECT_EQ(SendMessage(e, EM_GETSEL, 0, 0), MAKELONG(2, 5));
  // Puts two characters in place of \"234\", so the caret ends at 2 + 2 = 4. The TRUE makes the
  // replacement undoable, which the steps below rely on.
  SendMessage(e, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>("ab"));
  EXPECT_EQ(Text(e), "01ab56789");
  EXPECT_EQ(Sel(e), std::make_pair(4u, 4u));
  EXPECT_TRUE(SendMessage(e, EM_CANUNDO, 0, 0));
  SendMessage(e, EM_UNDO, 0, 0);
  EXPECT_EQ(Text(e), "0123456789");
}

TEST_F(Edits, MultiByteCharactersStayWhole) {
  HWND e = Make(ES_AUTOHSCROLL);
  driver.Type("a");
  driver.Type("\xE4\xB8\xAD");  // one Chinese character, typed as three bytes
  driver.Type("b");
  driver.PumpUntilIdle();
  EXPECT_EQ(Text(e),
            "a\xE4\xB8\xAD"
            "b");
  // The text is five bytes long. The first Left goes from 5 to 4, the second passes the whole
  // three-byte character and stops at 1, where Delete then takes out its three bytes together.
  Keys({VK_LEFT, VK_LEFT});
  EXPECT_EQ(Sel(e), std::make_pair(1u, 1u));
  Keys({VK_DELETE});
  EXPECT_EQ(Text(e), "ab");
  SetWindowText(e, "\xE4\xB8\xAD\xE6\x96\x87");
  // The two characters start at bytes 0 and 3, so 1 moves back to 0 and 4 to 3.
  SendMessage(e, EM_SETSEL, 1, 4);  // inside characters: moved to their starts
  EXPECT_EQ(Sel(e), std::make_pair(0u, 3u));
}

TEST_F(Edits, MousePlacesTheCaretAndSelects) {
  HWND e = Make(ES_AUTOHSCROLL, "abcdefghij");
  RECT r;
  GetClientRect(e, &r);
  LRESULT pos5 = SendMessage(e, EM_POSFROMCHAR, 5, 0);
  // The position comes packed as two signed 16-bit halves, hence the casts through SHORT. Two
  // pixels are added to y so that the click lands inside the line and not on its upper edge.
  POINT p5{static_cast<SHORT>(LOWORD(pos5)), static_cast<SHORT>(HIWORD(pos5)) + 2};
  driver.Click(e, p5);
  driver.PumpUntilIdle();
  EXPECT_EQ(Sel(e), std::make_pair(5u, 5u));
  LRESULT pos8 = SendMessage(e, EM_POSFROMCHAR, 8, 0);
  POINT p8{static_cast<SHORT>(LOWORD(pos8)), p5.y};
  // With Shift held, the click keeps the start set by the first click at 5 and moves just the
  // other end.
  driver.KeyDown(VK_SHIFT);
  driver.Click(e, p8);
  driver.KeyUp(VK_SHIFT);
  driver.PumpUntilIdle();
  EXPECT_EQ(Sel(e), std::make_pair(5u, 8u));
  // Dragging selects with the mouse captured.
  LRESULT pos2 = SendMessage(e, EM_POSFROMCHAR, 2, 0);
  driver.MouseDown(e, POINT{static_cast<SHORT>(LOWORD(pos2)), p5.y});
  driver.PumpUntilIdle();
  EXPECT_EQ(GetCapture(), e);
  driver.MouseMove(e, p8);
  driver.MouseUp(e, p8);
  driver.PumpUntilIdle();
  EXPECT_EQ(Sel(e), std::make_pair(2u, 8u));
  EXPECT_EQ(GetCapture(), nullptr);
  EXPECT_EQ(LOWORD(SendMessage(e, EM_CHARFROMPOS, 0, MAKELPARAM(p8.x, p8.y))), 8);
}

TEST_F(Edits, MultiLineText) {
  // About three lines' height at most, so that the lines added further down overflow the view.
  HWND e = Make(ES_MULTILINE | ES_WANTRETURN | ES_AUTOVSCROLL | WS_VSCROLL, "", RECT{10, 10, 210, 60});
  driver.Type("one");
  Keys({VK_RETURN});
  driver.Type("two");
  Keys({VK_RETURN});
  driver.Type("three");
  driver.PumpUntilIdle();
  EXPECT_EQ(Text(e), "one\r\ntwo\r\nthree");
  EXPECT_EQ(SendMessage(e, EM_GETLINECOUNT, 0, 0), 3);
  EXPECT_EQ(SendMessage(e, EM_LINEINDEX, 1, 0), 5);
  EXPECT_EQ(SendMessage(e, EM_LINEINDEX, 5, 0), -1);
  EXPECT_EQ(SendMessage(e, EM_LINEFROMCHAR, 6, 0), 1);
  // EM_LINELENGTH takes a character position, not a line number: 11 lies in \"three\".
  EXPECT_EQ(SendMessage(e, EM_LINELENGTH, 11, 0), 5);
  char line[16];
  // EM_GETLINE reads the buffer's size from its first word before overwriting it. It adds no
  // terminating zero, so the string below is built from the returned length.
  WORD room = sizeof line;
  std::memcpy(line, &room, sizeof room);
  EXPECT_EQ(SendMessage(e, EM_GETLINE, 1, reinterpret_cast<LPARAM>(line)), 3);
  EXPECT_EQ(std::string(line, 3), "two");
  // Up keeps the column; Backspace at a line start joins the lines.
  Keys({VK_UP});
  // The caret was at column 5 of \"three\"; \"two\" has three characters, so it stops at that
  // line's end, 5 + 3 = 8.
  EXPECT_EQ(Sel(e), std::make_pair(8u, 8u));
  Keys({VK_HOME, VK_BACK});
  EXPECT_EQ(Text(e), "onetwo\r\nthree");
  // Many lines scroll to keep the caret shown.
  for (int i = 0; i < 12; ++i) {
    Keys({VK_END});
    Keys({VK_RETURN});
    driver.Type("x");
  }
  driver.PumpUntilIdle();
  EXPECT_GT(SendMessage(e, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
  SCROLLINFO si{sizeof si, SIF_ALL, 0, 0, 0, 0, 0};
  ASSERT_TRUE(GetScrollInfo(e, SB_VERT, &si));
  // The bar counts in lines from 0, so its largest value is the line count less one.
  EXPECT_EQ(si.nMax, static_cast<int>(SendMessage(e, EM_GETLINECOUNT, 0, 0)) - 1);
  EXPECT_EQ(si.nPos, SendMessage(e, EM_GETFIRSTVISIBLELINE, 0, 0));
  SendMessage(e, WM_VSCROLL, SB_TOP, 0);
  EXPECT_EQ(SendMessage(e, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
}

TEST_F(Edits, LongMultiLineTextWrapsAtWords) {
  HWND e = Make(ES_MULTILINE, "", RECT{10, 10, 90, 200});
  SetWindowText(e, "alpha beta gamma delta epsilon zeta eta theta");
  LRESULT lines = SendMessage(e, EM_GETLINECOUNT, 0, 0);
  EXPECT_GT(lines, 1);
  for (LRESULT i = 1; i < lines; ++i) {
    LRESULT start = SendMessage(e, EM_LINEINDEX, static_cast<WPARAM>(i), 0);
    std::string t = Text(e);
    EXPECT_EQ(t[static_cast<size_t>(start) - 1], ' ') << i;  // breaks come after blanks
  }
}

TEST_F(Edits, ClipboardKeysAndDialogCodes) {
  HWND e = Make(ES_AUTOHSCROLL, "copy me");
  SendMessage(e, EM_SETSEL, 0, 4);
  driver.KeyDown(VK_CONTROL);
  driver.Press('C');
  driver.KeyUp(VK_CONTROL);
  driver.PumpUntilIdle();
  // End also drops the selection; otherwise the paste would replace \"copy\" with itself.
  Keys({VK_END});
  driver.KeyDown(VK_CONTROL);
  driver.Press('V');
  driver.KeyUp(VK_CONTROL);
  driver.PumpUntilIdle();
  EXPECT_EQ(Text(e), "copy mecopy");
  SendMessage(e, EM_SETSEL, 0, 5);
  SendMessage(e, WM_CUT, 0, 0);
  EXPECT_EQ(Text(e), "mecopy");
  LRESULT code = SendMessage(e, WM_GETDLGCODE, 0, 0);
  EXPECT_EQ(code, DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS);
}

namespace {

// Puts bytes on the clipboard as CF_TEXT, as another part of the program would.
void PutText(const std::string& bytes) {
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  // The extra byte holds the terminating zero that CF_TEXT requires. The clipboard takes movable
  // memory and owns it once SetClipboardData succeeds, so the block is not freed here.
  HGLOBAL g = GlobalAlloc(GMEM_MOVEABLE, bytes.size() + 1);
  std::memcpy(GlobalLock(g), bytes.c_str(), bytes.size() + 1);
  GlobalUnlock(g);
  EXPECT_EQ(SetClipboardData(CF_TEXT, g), g);
  CloseClipboard();
}

}  // namespace

// A paste larger than the room the limit leaves puts in what fits, cut at a character's start, and
// tells the parent with EN_MAXTEXT; with no room at all nothing goes in. Ctrl+V, Shift+Insert and
// WM_PASTE alike.
TEST_F(Edits, APasteLargerThanTheLimitPutsInWhatFits) {
  const std::string euro = "\xE2\x82\xAC";
  // The limit counts bytes. With \"ab\" and a limit of 4, two bytes are free: \"c\" takes one, and
  // the euro sign needs three, so the paste stops there. Replacing 1 to 5 of \"abcdef\" leaves two
  // bytes, which gives room for four of the six digits. A character that does not fit ends the
  // paste, so the x after the euro sign is left out too.
  const struct {
    const char* what;
    const char* before;
    int selFrom, selTo;
    UINT limit;
    std::string pasted, after;
    bool maxText;
  } cases[] = {
      {"fits", "ab", 2, 2, 10, "cdef", "abcdef", false},
      {"cut", "ab", 2, 2, 5, "cdefgh", "abcde", true},
      {"cut before a character of three bytes", "ab", 2, 2, 4, "c" + euro + "d", "abc", true},
      {"the selection's room counts", "abcdef", 1, 5, 6, "123456", "a1234f", true},
      {"no room", "abcde", 5, 5, 5, "xyz", "abcde", true},
      {"only part of a character's room", "abc", 3, 3, 5, euro + "x", "abc", true},
  };
  // Key 0 stands for sending WM_PASTE directly.
  for (const UINT key : {UINT{'V'}, UINT{VK_INSERT}, UINT{0}}) {
    for (const auto& k : cases) {
      SCOPED_TRACE(std::string(k.what) + ", key " + std::to_string(key));
      HWND e = Make(ES_AUTOHSCROLL, k.before);
      SendMessage(e, EM_LIMITTEXT, k.limit, 0);
      SendMessage(e, EM_SETSEL, k.selFrom, k.selTo);
      PutText(k.pasted);
      Recorder::Get().Clear();
      if (key == 'V')
        Keys({'V'}, false, true);
      else if (key == VK_INSERT)
        Keys({VK_INSERT}, true);
      else
        SendMessage(e, WM_PASTE, 0, 0);
      EXPECT_EQ(Text(e), k.after);
      const std::vector<int> codes = Codes();
      EXPECT_EQ(std::find(codes.begin(), codes.end(), EN_MAXTEXT) != codes.end(), k.maxText);
      DestroyWindow(e);
    }
  }
}

// Pasted bytes that are no UTF-8 arrive as text: each such byte as the Latin-1 character it is. A
// single line takes the first line of the text.
TEST_F(Edits, APasteOfBytesThatAreNoUtf8ArrivesAsText) {
  // Latin-1 bytes from 0x80 up become two bytes in UTF-8, such as E9 to C3 A9. E2 82 begins a
  // three-byte character but is followed by a letter, so each byte is converted alone. The
  // literals are split because a hex escape would swallow following letters from a to f.
  const struct {
    DWORD style;
    std::string pasted, after;
  } cases[] = {
      {ES_AUTOHSCROLL, "caf\xE9", "caf\xC3\xA9"},
      {ES_AUTOHSCROLL,
       "\xFF\xFE"
       "ab\x80",
       "\xC3\xBF\xC3\xBE"
       "ab\xC2\x80"},
      {ES_AUTOHSCROLL,
       "\xE2\x82"
       "first\r\nsecond",
       "\xC3\xA2\xC2\x82"
       "first"},
      {ES_MULTILINE | ES_AUTOVSCROLL, "one\xE9\ntwo", "one\xC3\xA9\ntwo"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.pasted);
    HWND e = Make(k.style);
    PutText(k.pasted);
    SendMessage(e, WM_PASTE, 0, 0);
    EXPECT_EQ(Text(e), k.after);
    DestroyWindow(e);
  }
}
