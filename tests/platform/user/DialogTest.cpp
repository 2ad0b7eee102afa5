// Dialogs from templates: controls in template order with the dialog's font and dialog units,
// WM_INITDIALOG and its focus rule, the default button, the keyboard interface, modal loops that
// nest, the dialog-item helpers and the message box.
#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <vector>

#include "ids.h"
#include "platform/gdi/WinGdi.h"
#include "platform/res/DialogUnits.h"
#include "platform/res/Resources.h"
#include "tests/support/ModalDriver.h"
#include "tests/support/UserTestSupport.h"

using namespace usertest;

namespace {

// Builds dialogs from resource templates and message boxes, then checks their layout, focus,
// default button, keyboard handling and results. RecordingDlgProc writes what it receives into the
// Log that g_log points at, and a Scoped sets that pointer for its own lifetime, so it has to
// exist before a dialog using the procedure is created. Modeless tests send messages or queue keys
// and then pump on the test's thread. Modal calls block until the dialog ends, so there a
// ModalDriver is set up first and its callback looks at the dialog and presses the keys that end
// it.
class Dialogs : public UserTest {};

struct Log {
  std::vector<UINT> messages;
  std::vector<std::pair<int, int>> commands;  // id, code
  // Returned for WM_INITDIALOG: TRUE asks for the focus to be set to the first tab stop, FALSE
  // leaves the focus alone.
  BOOL initResult = TRUE;
  // Runs inside WM_INITDIALOG, before the answer is returned, so the text it sets is already there
  // when the focus is placed.
  std::function<void(HWND)> onInit;
};

// Null outside the lifetime of a Scoped. There is one slot, so two logs cannot record at the same
// time.
Log* g_log = nullptr;

INT_PTR CALLBACK RecordingDlgProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM) {
  // A dialog can outlive its Scoped, for instance when a failed ASSERT skips DestroyWindow. Its
  // late messages then get default handling instead of going through a null pointer.
  if (!g_log) return FALSE;
  g_log->messages.push_back(msg);
  if (msg == WM_INITDIALOG) {
    if (g_log->onInit) g_log->onInit(dlg);
    return g_log->initResult;
  }
  if (msg == WM_COMMAND) {
    // Notifications of the controls land here as well as clicks, so tests look at the last entry
    // and not at the number of entries.
    g_log->commands.emplace_back(LOWORD(wParam), HIWORD(wParam));
    // 100 and 200 differ from IDOK (1) and IDCANCEL (2), so a test that gets them knows the result
    // came through this EndDialog and is not a button id passed on.
    if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) EndDialog(dlg, LOWORD(wParam) == IDOK ? 100 : 200);
    return TRUE;
  }
  return FALSE;
}

// The buffer starts zeroed, so a call that writes nothing reads as an empty string; names are cut
// at 63 characters.
std::string ClassOf(HWND h) {
  char buf[64] = {};
  GetClassName(h, buf, sizeof buf);
  return buf;
}

std::string TextOf(HWND h) {
  char buf[256] = {};
  GetWindowText(h, buf, sizeof buf);
  return buf;
}

// Must not be nested: the inner destructor would clear g_log while the outer one still expects to
// record. Tests that loop over cases make a new one in each round, so the log starts empty.
struct Scoped {
  Log log;
  Scoped() { g_log = &log; }
  ~Scoped() { g_log = nullptr; }
};

}  // namespace

TEST_F(Dialogs, ControlsComeInTemplateOrderWithTheDialogFontAndUnits) {
  Scoped s;
  HWND dlg = CreateDialogParam(nullptr, MAKEINTRESOURCE(IDD_DEMO), nullptr, RecordingDlgProc, 0);
  ASSERT_TRUE(dlg);
  const res::DialogTemplate* t = res::FindDialog(nullptr, IDD_DEMO);
  ASSERT_TRUE(t);
  // Children in template order, each of its class, with the template's id and text.
  HWND c = GetWindow(dlg, GW_CHILD);
  // GW_CHILD and GW_HWNDNEXT walk the children from the top of the z-order down, so this also
  // fixes the z-order that the tab order relies on. The null check after the loop catches children
  // the template does not have.
  for (const res::DialogItem& item : t->items) {
    ASSERT_TRUE(c) << item.id;
    EXPECT_EQ(GetDlgCtrlID(c), item.id);
    EXPECT_EQ(ClassOf(c), item.className);
    c = GetWindow(c, GW_HWNDNEXT);
  }
  EXPECT_EQ(c, nullptr);
  // The template's rectangle, in dialog units of its font.
  res::BaseUnits u = res::DialogBaseUnits(*t);
  RECT client;
  GetClientRect(dlg, &client);
  EXPECT_EQ(client.right, res::DluToPixelsX(u, 260));
  EXPECT_EQ(client.bottom, res::DluToPixelsY(u, 200));
  // The OK button in dialog units: at 143, 178, 50 wide and 14 high. MapDialogRect turns it into
  // pixels with the dialog's own font.
  RECT want{143, 178, 193, 192};
  MapDialogRect(dlg, &want);
  RECT ok;
  GetWindowRect(GetDlgItem(dlg, IDOK), &ok);
  // GetWindowRect answers in screen coordinates. Mapping the RECT as two points brings both
  // corners into the dialog's client area, where the template's coordinates are measured.
  MapWindowPoints(nullptr, dlg, reinterpret_cast<POINT*>(&ok), 2);
  EXPECT_EQ(ok.left, want.left);
  EXPECT_EQ(ok.top, want.top);
  EXPECT_EQ(ok.right, want.right);
  EXPECT_EQ(ok.bottom, want.bottom);
  // The dialog's font reaches every control; WM_SETFONT came before WM_INITDIALOG.
  HFONT font = reinterpret_cast<HFONT>(SendMessage(dlg, WM_GETFONT, 0, 0));
  ASSERT_TRUE(font);
  EXPECT_EQ(reinterpret_cast<HFONT>(SendDlgItemMessage(dlg, IDC_NAME, WM_GETFONT, 0, 0)), font);
  EXPECT_EQ(reinterpret_cast<HFONT>(SendDlgItemMessage(dlg, IDOK, WM_GETFONT, 0, 0)), font);
  EXPECT_LT(IndexOf(s.log.messages, WM_SETFONT), IndexOf(s.log.messages, WM_INITDIALOG));
  // Combo box items of the template.
  HWND kind = GetDlgItem(dlg, IDC_KIND);
  ASSERT_EQ(SendMessage(kind, CB_GETCOUNT, 0, 0), 4);
  // CB_GETLBTEXT takes no buffer size, so the array itself must be large enough for the item and
  // its terminator.
  char item[64];
  SendMessage(kind, CB_GETLBTEXT, 2, reinterpret_cast<LPARAM>(item));
  EXPECT_STREQ(item, "Center to edge");
  // Bordered edits take the sunken 3-D edge instead of the border.
  DWORD editStyle = static_cast<DWORD>(GetWindowLong(GetDlgItem(dlg, IDC_NAME), GWL_EXSTYLE));
  EXPECT_TRUE(editStyle & WS_EX_CLIENTEDGE);
  EXPECT_EQ(DestroyWindow(dlg), TRUE);
}

TEST_F(Dialogs, InitDialogReturningTrueFocusesTheFirstTabStopWithItsTextSelected) {
  struct Case {
    BOOL result;
    bool focusInside;
  } cases[] = {{TRUE, true}, {FALSE, false}};
  for (const Case& k : cases) {
    Scoped s;
    s.log.initResult = k.result;
    // "preset" is put in during WM_INITDIALOG, so the selection made afterwards must span its 6
    // characters, from 0 to 6.
    s.log.onInit = [](HWND dlg) { SetDlgItemText(dlg, IDC_NAME, "preset"); };
    HWND owner = MakeTop(RECT{0, 0, 50, 50});
    // Puts the focus outside the dialog first; otherwise the FALSE case could not show that
    // creation left it alone.
    SetFocus(owner);
    HWND dlg = CreateDialogParam(nullptr, MAKEINTRESOURCE(IDD_SMALL), owner, RecordingDlgProc, 0);
    ASSERT_TRUE(dlg);
    HWND name = GetDlgItem(dlg, IDC_NAME);
    EXPECT_EQ(GetFocus() == name, k.focusInside) << k.result;
    if (k.focusInside) {
      DWORD a = 0, b = 0;
      SendMessage(name, EM_GETSEL, reinterpret_cast<WPARAM>(&a), reinterpret_cast<LPARAM>(&b));
      EXPECT_EQ(a, 0u);
      EXPECT_EQ(b, 6u);
    }
    DestroyWindow(dlg);
    DestroyWindow(owner);
  }
}

TEST_F(Dialogs, DsCenterCentresOnTheScreenAndOtherPopupsStandAtTheirTemplatePlace) {
  Scoped s;
  HWND small = CreateDialogParam(nullptr, MAKEINTRESOURCE(IDD_SMALL), nullptr, RecordingDlgProc, 0);
  RECT r;
  GetWindowRect(small, &r);
  // A tolerance of one pixel absorbs the halving of odd sizes.
  EXPECT_NEAR((r.left + r.right) / 2, GetSystemMetrics(SM_CXSCREEN) / 2, 1);
  EXPECT_NEAR((r.top + r.bottom) / 2, GetSystemMetrics(SM_CYSCREEN) / 2, 1);
  HWND plain = CreateDialogParam(nullptr, MAKEINTRESOURCE(IDD_NOFONT), nullptr, RecordingDlgProc, 0);
  GetWindowRect(plain, &r);
  // No FONT statement: the system font's units, 8 x 16.
  EXPECT_EQ(r.left, 20);
  EXPECT_EQ(r.top, 40);
  EXPECT_EQ(r.right - r.left, 200);
  EXPECT_EQ(r.bottom - r.top, 100);
  DestroyWindow(small);
  DestroyWindow(plain);
}

TEST_F(Dialogs, DefaultButtonFollowsDmSetDefId) {
  Scoped s;
  HWND dlg = CreateDialogParam(nullptr, MAKEINTRESOURCE(IDD_DEMO), nullptr, RecordingDlgProc, 0);
  EXPECT_EQ(SendMessage(dlg, DM_GETDEFID, 0, 0), MAKELONG(IDOK, DC_HASDEFID));
  SendMessage(dlg, DM_SETDEFID, IDC_APPLY, 0);
  EXPECT_EQ(SendMessage(dlg, DM_GETDEFID, 0, 0), MAKELONG(IDC_APPLY, DC_HASDEFID));
  // Changing the default must restyle two buttons, the new one and the old one, or both would be
  // drawn as the default.
  EXPECT_EQ(GetWindowLong(GetDlgItem(dlg, IDC_APPLY), GWL_STYLE) & BS_TYPEMASK, BS_DEFPUSHBUTTON);
  EXPECT_EQ(GetWindowLong(GetDlgItem(dlg, IDOK), GWL_STYLE) & BS_TYPEMASK, BS_PUSHBUTTON);
  DestroyWindow(dlg);
}

TEST_F(Dialogs, DialogBoxRunsUntilEndDialogAndGivesTheOwnerBack) {
  struct Case {
    UINT key;
    INT_PTR result;
  } cases[] = {{VK_RETURN, 100}, {VK_ESCAPE, 200}};
  for (const Case& k : cases) {
    Scoped s;
    HWND owner = MakeTop(RECT{0, 0, 80, 80});
    SetActiveWindow(owner);
    // Set in the driver's callback while DialogBoxParam is still blocking, and read after it has
    // returned.
    std::atomic<bool> ownerDisabled{false};
    INT_PTR r;
    {
      // Must be in place before DialogBoxParam, which does not return until a key pressed here
      // leads to EndDialog. Enter gives IDOK and so 100, Escape gives IDCANCEL and so 200.
      ModalDriver d("#32770", nullptr, [&](HWND dlg) {
        ASSERT_TRUE(dlg);
        ownerDisabled = !IsWindowEnabled(owner);
        Press(k.key);
      });
      r = DialogBoxParam(nullptr, MAKEINTRESOURCE(IDD_SMALL), owner, RecordingDlgProc, 0);
    }
    EXPECT_EQ(r, k.result);
    EXPECT_TRUE(ownerDisabled);
    EXPECT_TRUE(IsWindowEnabled(owner));
    EXPECT_EQ(FindWindow("#32770", nullptr), nullptr);  // destroyed
    DestroyWindow(owner);
  }
}

namespace {

INT_PTR CALLBACK OuterProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM) {
  if (msg == WM_INITDIALOG) return TRUE;
  if (msg == WM_COMMAND && LOWORD(wParam) == IDOK) {
    // A modal dialog inside the modal dialog; its result ends the outer one.
    INT_PTR inner = DialogBoxParam(nullptr, MAKEINTRESOURCE(IDD_SMALL), dlg, RecordingDlgProc, 0);
    EndDialog(dlg, 1000 + inner);
    return TRUE;
  }
  if (msg == WM_COMMAND && LOWORD(wParam) == IDCANCEL) {
    EndDialog(dlg, 0);
    return TRUE;
  }
  return FALSE;
}

}  // namespace

TEST_F(Dialogs, ModalLoopsNest) {
  // Needed for the inner dialog: without a log RecordingDlgProc answers FALSE to everything and
  // would not call EndDialog.
  Scoped s;
  INT_PTR r;
  {
    ModalDriver d("#32770", "Demo", [](HWND outer) {
      ASSERT_TRUE(outer);
      Press(VK_RETURN);  // the outer's OK opens the inner one
      HWND inner = ModalDriver::WaitFor("#32770", "");
      ASSERT_TRUE(inner);
      // The outer dialog is disabled while the inner one runs.
      EXPECT_FALSE(IsWindowEnabled(outer));
      // Escape goes to whatever has the focus, so wait until the inner dialog's edit has it before
      // pressing the key.
      WaitUntil([&] { return GetFocus() == GetDlgItem(inner, IDC_NAME); });
      Press(VK_ESCAPE);  // the inner ends with 200
    });
    r = DialogBoxParam(nullptr, MAKEINTRESOURCE(IDD_DEMO), nullptr, OuterProc, 0);
  }
  EXPECT_EQ(r, 1200);
}

TEST_F(Dialogs, TabArrowsAndMnemonicsMoveThroughTheControls) {
  Scoped s;
  HWND dlg = CreateDialogParam(nullptr, MAKEINTRESOURCE(IDD_DEMO), nullptr, RecordingDlgProc, 0);
  ShowWindow(dlg, SW_SHOW);
  // IsDialogMessage sees each message first, since it turns Tab, arrows and mnemonics into focus
  // moves and clicks. What it handles must not be dispatched a second time.
  auto pump = [&]() {
    MSG m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE))
      if (!IsDialogMessage(dlg, &m)) {
        TranslateMessage(&m);
        DispatchMessage(&m);
      }
  };
  pump();
  EXPECT_EQ(GetFocus(), GetDlgItem(dlg, IDC_NAME));
  driver.Press(VK_TAB);
  pump();
  EXPECT_EQ(GetFocus(), GetDlgItem(dlg, IDC_NUMBER));
  // Shift is already released again when pump runs, so moving backwards depends on the key state
  // following the messages as they are taken from the queue.
  driver.KeyDown(VK_SHIFT);
  driver.Press(VK_TAB);
  driver.KeyUp(VK_SHIFT);
  pump();
  EXPECT_EQ(GetFocus(), GetDlgItem(dlg, IDC_NAME));
  // Into the radio group: the arrow keys move inside it and check what they reach.
  SetFocus(GetDlgItem(dlg, IDC_RADIO1));
  // Checks the first button explicitly, so that the arrow key has a check mark to move and not
  // just the focus.
  SendDlgItemMessage(dlg, IDC_RADIO1, BM_SETCHECK, BST_CHECKED, 0);
  driver.Press(VK_DOWN);
  pump();
  EXPECT_EQ(GetFocus(), GetDlgItem(dlg, IDC_RADIO2));
  EXPECT_EQ(IsDlgButtonChecked(dlg, IDC_RADIO2), BST_CHECKED);
  EXPECT_EQ(IsDlgButtonChecked(dlg, IDC_RADIO1), BST_UNCHECKED);
  driver.Press(VK_UP);
  driver.Press(VK_UP);  // wraps round to the last of the group
  pump();
  EXPECT_EQ(GetFocus(), GetDlgItem(dlg, IDC_RADIO3));
  // Alt+C clicks "&Check me"; Alt+N moves past the label "&Name:" to the edit.
  driver.KeyDown(VK_MENU);
  driver.Press('C');
  driver.Press('N');
  driver.KeyUp(VK_MENU);
  pump();
  EXPECT_EQ(IsDlgButtonChecked(dlg, IDC_CHECK), BST_CHECKED);
  EXPECT_EQ(GetFocus(), GetDlgItem(dlg, IDC_NAME));
  DestroyWindow(dlg);
}

// A window of another thread takes the activation from a dialog (the engine's thread shows its quiz
// page over the editor's dialog): the dialog hears that it lost the activation when its thread next
// takes its messages, after the activating thread has moved the focus on; it still saves the
// control it had focused, and activated again gives the focus back to that control.
TEST_F(Dialogs, ADialogThatLosesTheActivationToAnotherThreadKeepsItsFocusedControl) {
  Scoped s;
  HWND dlg = CreateDialogParam(nullptr, MAKEINTRESOURCE(IDD_DEMO), nullptr, RecordingDlgProc, 0);
  ASSERT_TRUE(dlg);
  ShowWindow(dlg, SW_SHOW);
  // Not the first tab stop, so a dialog that merely fell back to its initial focus would fail the
  // last check.
  const HWND second = GetDlgItem(dlg, IDC_NUMBER);
  SetFocus(second);
  driver.PumpUntilIdle();
  ASSERT_EQ(GetActiveWindow(), dlg);
  ASSERT_EQ(GetFocus(), second);
  // Created without WS_VISIBLE, so it does not take the activation until the posted ShowWindow.
  WindowThread other([] { return MakeTop(RECT{400, 0, 600, 200}, WS_POPUP); });
  const HWND theirs = other.hwnd();
  // The other thread shows and activates its window while this one takes no messages.
  std::promise<void> shown;
  other.Post([&] {
    ShowWindow(theirs, SW_SHOW);
    shown.set_value();
  });
  std::future<void> done = shown.get_future();
  // Waits without taking messages, to prove that the activation does not depend on this thread. If
  // the time runs out, the loop below pumps until the posted call has finished, because that call
  // uses locals of this function.
  if (done.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
    ADD_FAILURE() << "the activation of the other thread's window waited for this thread";
    while (done.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready) driver.PumpUntilIdle();
  }
  // The change is visible from this thread before it has taken a single message; the pump that
  // follows is where the dialog learns of its loss.
  ASSERT_EQ(GetActiveWindow(), theirs);
  driver.PumpUntilIdle();
  SetActiveWindow(dlg);
  driver.PumpUntilIdle();
  EXPECT_EQ(GetActiveWindow(), dlg);
  EXPECT_EQ(GetFocus(), second) << "the dialog gave the focus to another control than it had";
  DestroyWindow(dlg);
}

TEST_F(Dialogs, EnterOnAFocusedPushButtonClicksThatButton) {
  Scoped s;
  HWND dlg = CreateDialogParam(nullptr, MAKEINTRESOURCE(IDD_DEMO), nullptr, RecordingDlgProc, 0);
  ShowWindow(dlg, SW_SHOW);
  // With TRUE in lParam, wParam is the handle of the control to focus and not a direction.
  SendMessage(dlg, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(dlg, IDC_APPLY)), TRUE);
  driver.Press(VK_RETURN);
  MSG m;
  while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE))
    if (!IsDialogMessage(dlg, &m)) DispatchMessage(&m);
  ASSERT_FALSE(s.log.commands.empty());
  // OK is the template's default button, so IDC_APPLY here shows that the focused button wins over
  // it.
  EXPECT_EQ(s.log.commands.back(), std::make_pair(IDC_APPLY, static_cast<int>(BN_CLICKED)));
  DestroyWindow(dlg);
}

TEST_F(Dialogs, DialogItemHelpers) {
  Scoped s;
  HWND dlg = CreateDialogParam(nullptr, MAKEINTRESOURCE(IDD_DEMO), nullptr, RecordingDlgProc, 0);
  struct Case {
    const char* text;
    BOOL isSigned;
    BOOL ok;
    UINT value;
  } cases[] = {
      {"12", TRUE, TRUE, 12},
      {" -5 ", TRUE, TRUE, static_cast<UINT>(-5)},
      {"-5", FALSE, FALSE, 0},
      {"12a", TRUE, FALSE, 0},
      {"", TRUE, FALSE, 0},
      {"99999999999", TRUE, FALSE, 0},
      {"4294967295", FALSE, TRUE, 4294967295u},
  };
  // Blanks around a number are accepted, trailing letters and empty text are not. 99999999999 does
  // not fit in 32 bits, while 4294967295 is the largest UINT and passes as unsigned. A signed -5
  // comes back as the UINT with the same bits, 4294967291.
  for (const Case& k : cases) {
    SetDlgItemText(dlg, IDC_NAME, k.text);
    // Neither TRUE nor FALSE, so a helper that leaves the flag unwritten fails the comparison.
    BOOL ok = -1;
    UINT v = GetDlgItemInt(dlg, IDC_NAME, &ok, k.isSigned);
    EXPECT_EQ(ok, k.ok) << k.text;
    if (k.ok) {
      EXPECT_EQ(v, k.value) << k.text;
    }
  }
  SetDlgItemInt(dlg, IDC_NAME, static_cast<UINT>(-42), TRUE);
  char buf[32];
  // The count leaves out the terminator: "-42" is 3.
  EXPECT_EQ(GetDlgItemText(dlg, IDC_NAME, buf, sizeof buf), 3u);
  EXPECT_STREQ(buf, "-42");
  // Clears the buttons whose ids lie from the first to the second argument and checks the third,
  // so the ids of a group have to be contiguous.
  CheckRadioButton(dlg, IDC_RADIO1, IDC_RADIO3, IDC_RADIO2);
  EXPECT_EQ(IsDlgButtonChecked(dlg, IDC_RADIO1), BST_UNCHECKED);
  EXPECT_EQ(IsDlgButtonChecked(dlg, IDC_RADIO2), BST_CHECKED);
  CheckDlgButton(dlg, IDC_CHECK, BST_CHECKED);
  EXPECT_EQ(IsDlgButtonChecked(dlg, IDC_CHECK), BST_CHECKED);
  // No control has this id: sending to it gives 0 and setting its text gives FALSE.
  EXPECT_EQ(SendDlgItemMessage(dlg, 9999, WM_GETTEXTLENGTH, 0, 0), 0);
  EXPECT_FALSE(SetDlgItemText(dlg, 9999, "x"));
  DestroyWindow(dlg);
}

TEST_F(Dialogs, CloseAsksForCancel) {
  Scoped s;
  HWND dlg = CreateDialogParam(nullptr, MAKEINTRESOURCE(IDD_SMALL), nullptr, RecordingDlgProc, 0);
  SendMessage(dlg, WM_CLOSE, 0, 0);
  // Lets the cancel command arrive even when it is posted and not sent.
  driver.PumpUntilIdle();
  ASSERT_FALSE(s.log.commands.empty());
  EXPECT_EQ(s.log.commands.back().first, IDCANCEL);
  DestroyWindow(dlg);
}

TEST_F(Dialogs, BadTemplatesGiveNoDialog) {
  EXPECT_EQ(CreateDialogParam(nullptr, MAKEINTRESOURCE(4321), nullptr, RecordingDlgProc, 0), nullptr);
  EXPECT_EQ(CreateDialogParam(nullptr, "NOSUCH", nullptr, RecordingDlgProc, 0), nullptr);
  // A modal call reports failure as -1, which keeps it apart from the results the dialogs here
  // pass to EndDialog.
  EXPECT_EQ(DialogBoxParam(nullptr, MAKEINTRESOURCE(4321), nullptr, RecordingDlgProc, 0), -1);
  EXPECT_EQ(CreateDialogIndirectParam(nullptr, nullptr, nullptr, nullptr, 0), nullptr);
  EXPECT_FALSE(EndDialog(nullptr, 1));
}

TEST_F(Dialogs, MessageBoxButtonsAndResults) {
  struct Case {
    UINT type;
    // Pressed in this order. For MB_YESNO, Escape comes first and Enter must still find the box
    // open to give IDYES. The letters are pressed without Alt.
    std::vector<UINT> keys;
    int result;
    std::vector<const char*> buttons;
  } cases[] = {
      {MB_OK, {VK_RETURN}, IDOK, {"OK"}},
      {MB_OK, {VK_ESCAPE}, IDOK, {"OK"}},
      {MB_OKCANCEL, {VK_ESCAPE}, IDCANCEL, {"OK", "Cancel"}},
      {MB_YESNO, {VK_ESCAPE, VK_RETURN}, IDYES, {"&Yes", "&No"}},  // Escape does not close it
      {MB_YESNO | MB_DEFBUTTON2, {VK_RETURN}, IDNO, {"&Yes", "&No"}},
      {MB_YESNOCANCEL | MB_ICONQUESTION, {VK_TAB, VK_RETURN}, IDNO, {"&Yes", "&No", "Cancel"}},
      {MB_RETRYCANCEL, {'R'}, IDRETRY, {"&Retry", "Cancel"}},
      {MB_ABORTRETRYIGNORE, {'I'}, IDIGNORE, {"&Abort", "&Retry", "&Ignore"}},
  };
  for (const Case& k : cases) {
    std::vector<std::string> seen;
    int r;
    {
      ModalDriver d("#32770", "Title", [&](HWND box) {
        ASSERT_TRUE(box);
        // The labels are collected before any key is pressed, because the key that ends the box
        // takes its buttons away.
        for (HWND c = GetWindow(box, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
          if (ClassOf(c) == "Button") seen.push_back(TextOf(c));
        for (UINT vk : k.keys) Press(vk);
      });
      r = MessageBox(nullptr, "Some text\nover two lines.", "Title", k.type);
    }
    EXPECT_EQ(r, k.result) << k.type;
    // Stops the test on a mismatch, so the loop below cannot index past the expected labels.
    ASSERT_EQ(seen.size(), k.buttons.size()) << k.type;
    for (size_t i = 0; i < seen.size(); ++i) EXPECT_EQ(seen[i], k.buttons[i]);
  }
}

TEST_F(Dialogs, MessageBoxShowsItsTextAndDisablesItsOwner) {
  HWND owner = MakeTop(RECT{100, 100, 500, 400}, WS_POPUP | WS_VISIBLE | WS_CAPTION);
  SetActiveWindow(owner);
  std::string text;
  bool ownerDisabled = false;
  RECT boxRect{}, ownerRect{};
  GetWindowRect(owner, &ownerRect);
  {
    ModalDriver d("#32770", "Error", [&](HWND box) {
      ASSERT_TRUE(box);
      // Empty statics are skipped, so one without text, such as an icon's, cannot replace the
      // message.
      for (HWND c = GetWindow(box, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
        if (ClassOf(c) == "Static" && !TextOf(c).empty()) text = TextOf(c);
      ownerDisabled = !IsWindowEnabled(owner);
      // Copied while the box still exists; after MessageBox returns there is no window left to
      // measure.
      GetWindowRect(box, &boxRect);
      Press(VK_RETURN);
    });
    // The null title must turn into "Error", the caption the driver waits for. The ampersand has
    // to come through in the text unchanged.
    EXPECT_EQ(MessageBox(owner, "A & B", nullptr, MB_OK | MB_ICONERROR), IDOK);
  }
  EXPECT_EQ(text, "A & B");
  EXPECT_TRUE(ownerDisabled);
  EXPECT_TRUE(IsWindowEnabled(owner));
  // Centred on its owner.
  EXPECT_NEAR((boxRect.left + boxRect.right) / 2, (ownerRect.left + ownerRect.right) / 2, 1);
  DestroyWindow(owner);
}
