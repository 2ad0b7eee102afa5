// CDialog driven like a user would: Enter and Escape reaching overridden OnOK / OnCancel, dialogs
// that open dialogs, dialogs and message boxes without a parent modal to the window the user works
// in, data exchange both ways with the framework's prompt when a value fails its check, a message
// sent from another thread while the dialog's loop runs, and the demo dialog's pixels saved as a
// PNG. And the modal driver that plays the user: it leaves no loop behind and
// presses no key where it cannot go.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include "ids.h"
#include "platform/mfc/CDataExchange.h"
#include "platform/mfc/CDialog.h"
#include "platform/mfc/CWinApp.h"
#include "platform/mfc/CommonControls.h"
#include "platform/mfc/Controls.h"
#include "platform/user/TestDriver.h"
#include "tests/support/ModalDriver.h"

using usertest::ModalDriver;
using usertest::Press;
using usertest::WaitUntil;

namespace {

constexpr UINT UM_ASK = WM_USER + 5;

// The application object of the test program: records the prompts that reach it.
class TestApp : public CWinApp {
 public:
  TestApp() : CWinApp("MfcTest") {}
  int DoMessageBox(LPCTSTR prompt, UINT type, UINT helpId) override {
    lastPrompt = prompt;
    ++prompts;
    return CWinApp::DoMessageBox(prompt, type, helpId);
  }
  CString lastPrompt;
  int prompts = 0;
};
TestApp theApp;

class SmallDlg : public CDialog {
 public:
  explicit SmallDlg(CWnd* parent) : CDialog(IDD_SMALL, parent) {}
};

class DemoDlg : public CDialog {
 public:
  explicit DemoDlg(CWnd* parent = nullptr) : CDialog(IDD_DEMO, parent) {}

  CString m_name = "Clip";
  int m_number = 25;
  CString m_notes = "first";
  int m_check = 1;
  int m_radio = 2;
  int m_kind = 1;
  CString m_free = "10";
  int m_level = 40;
  CButton m_apply;

  int oks = 0, cancels = 0, applies = 0, inner = -2;
  bool innerWithoutParent = false;  // Apply opens the small dialog with no parent given
  std::atomic<HWND> hwndSeen{nullptr};
  DWORD askThread = 0;

 protected:
  void DoDataExchange(CDataExchange* dx) override {
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_APPLY, m_apply);
    DDX_Text(dx, IDC_NAME, m_name);
    DDX_Text(dx, IDC_NUMBER, m_number);
    DDV_MinMaxInt(dx, m_number, 0, 500);
    DDX_Text(dx, IDC_NOTES, m_notes);
    DDX_Check(dx, IDC_CHECK, m_check);
    DDX_Radio(dx, IDC_RADIO1, m_radio);
    DDX_CBIndex(dx, IDC_KIND, m_kind);
    DDX_CBString(dx, IDC_FREE, m_free);
    DDX_Slider(dx, IDC_LEVEL, m_level);
  }
  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    hwndSeen = m_hWnd;
    return TRUE;
  }
  void OnOK() override {
    ++oks;
    CDialog::OnOK();
  }
  void OnCancel() override {
    ++cancels;
    CDialog::OnCancel();
  }
  afx_msg void OnApply() {
    ++applies;
    SmallDlg small(innerWithoutParent ? nullptr : this);
    inner = static_cast<int>(small.DoModal());
  }
  afx_msg LRESULT OnAsk(WPARAM w, LPARAM) {
    askThread = ::GetCurrentThreadId();
    return static_cast<LRESULT>(w) * 2;
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(DemoDlg, CDialog)
ON_BN_CLICKED(IDC_APPLY, OnApply)
ON_MESSAGE(UM_ASK, OnAsk)
END_MESSAGE_MAP()

class DialogClass : public ::testing::Test {
 protected:
  void SetUp() override {
    theApp.prompts = 0;
    theApp.lastPrompt.Empty();
  }
  user::TestDriver driver;
};

// The visible dialog other than `outer`, once there is one (the dialog `outer` opened).
HWND OtherShownDialog(HWND outer) {
  HWND other = nullptr;
  WaitUntil([&] {
    for (HWND w = FindWindowEx(nullptr, nullptr, "#32770", nullptr); w; w = FindWindowEx(nullptr, w, "#32770", nullptr))
      if (w != outer && IsWindowVisible(w)) other = w;
    return other != nullptr;
  });
  return other;
}

// Clicks the middle of the dialog's control `id`, as a user clicks a button.
void ClickButton(HWND dlg, int id) {
  HWND button = GetDlgItem(dlg, id);
  RECT r;
  GetClientRect(button, &r);
  usertest::ClickAt(button, POINT{r.right / 2, r.bottom / 2});
}

std::string Text(HWND dlg, int id) {
  char buf[256] = {};
  GetDlgItemText(dlg, id, buf, sizeof buf);
  return buf;
}

TEST_F(DialogClass, EnterReachesAnOverriddenOnOkWhichTakesTheDataBack) {
  DemoDlg dlg;
  std::string shownName, shownNumber, shownFree;
  int shownKind = -1, shownLevel = -1;
  UINT shownCheck = 9, shownRadio = 9;
  {
    ModalDriver drive("#32770", "Demo", [&](HWND h) {
      ASSERT_NE(h, nullptr);
      // What OnInitDialog's exchange put into the controls.
      shownName = Text(h, IDC_NAME);
      shownNumber = Text(h, IDC_NUMBER);
      shownFree = Text(h, IDC_FREE);
      shownKind = static_cast<int>(SendDlgItemMessage(h, IDC_KIND, CB_GETCURSEL, 0, 0));
      shownLevel = static_cast<int>(SendDlgItemMessage(h, IDC_LEVEL, TBM_GETPOS, 0, 0));
      shownCheck = IsDlgButtonChecked(h, IDC_CHECK);
      shownRadio = IsDlgButtonChecked(h, IDC_RADIO3);
      // The user changes some of them; the focus is on the name (the first tab stop).
      user::TestDriver d;
      d.Type("s2");
      SendDlgItemMessage(h, IDC_NUMBER, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("480"));
      SendDlgItemMessage(h, IDC_KIND, CB_SETCURSEL, 3, 0);
      SendDlgItemMessage(h, IDC_LEVEL, TBM_SETPOS, TRUE, 75);
      CheckRadioButton(h, IDC_RADIO1, IDC_RADIO3, IDC_RADIO1);
      CheckDlgButton(h, IDC_CHECK, BST_UNCHECKED);
      SetDlgItemText(h, IDC_FREE, "14");
      Press(VK_RETURN);
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
  }
  EXPECT_EQ(shownName, "Clip");
  EXPECT_EQ(shownNumber, "25");
  EXPECT_EQ(shownFree, "10");
  EXPECT_EQ(shownKind, 1);
  EXPECT_EQ(shownLevel, 40);
  EXPECT_EQ(shownCheck, static_cast<UINT>(BST_CHECKED));
  EXPECT_EQ(shownRadio, static_cast<UINT>(BST_CHECKED));
  EXPECT_EQ(dlg.oks, 1);
  EXPECT_EQ(dlg.cancels, 0);
  // The name's text was selected when the dialog took the focus: typing replaced it.
  EXPECT_EQ(dlg.m_name, "s2");
  EXPECT_EQ(dlg.m_number, 480);
  EXPECT_EQ(dlg.m_notes, "first");
  EXPECT_EQ(dlg.m_check, 0);
  EXPECT_EQ(dlg.m_radio, 0);
  EXPECT_EQ(dlg.m_kind, 3);
  EXPECT_EQ(dlg.m_free, "14");
  EXPECT_EQ(dlg.m_level, 75);
  EXPECT_EQ(theApp.prompts, 0);
  EXPECT_FALSE(IsWindow(dlg.hwndSeen.load()));
  EXPECT_EQ(dlg.m_hWnd, nullptr);
}

TEST_F(DialogClass, EscapeReachesAnOverriddenOnCancelAndLeavesTheDataAlone) {
  DemoDlg dlg;
  {
    ModalDriver drive("#32770", "Demo", [&](HWND h) {
      ASSERT_NE(h, nullptr);
      user::TestDriver d;
      d.Type("changed");
      Press(VK_ESCAPE);
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  }
  EXPECT_EQ(dlg.cancels, 1);
  EXPECT_EQ(dlg.oks, 0);
  EXPECT_EQ(dlg.m_name, "Clip");
}

TEST_F(DialogClass, AValueOutsideItsRangeShowsThePromptAndKeepsTheDialogOpen) {
  DemoDlg dlg;
  std::atomic<bool> stillOpen{false};
  std::atomic<HWND> focusAfter{nullptr};
  HWND numberCtl = nullptr;
  {
    ModalDriver drive("#32770", "Demo", [&](HWND h) {
      ASSERT_NE(h, nullptr);
      numberCtl = GetDlgItem(h, IDC_NUMBER);
      SetDlgItemText(h, IDC_NUMBER, "900");
      Press(VK_RETURN);
      // The framework's prompt: a message box of the application, closed with Enter.
      HWND box = ModalDriver::WaitFor("#32770", "MfcTest");
      ASSERT_NE(box, nullptr);
      Press(VK_RETURN);
      ASSERT_TRUE(ModalDriver::WaitGone(box));
      stillOpen = IsWindowVisible(h) != FALSE;
      // The focus went back to the control that failed.
      WaitUntil([&] { return GetFocus() == numberCtl; });
      focusAfter = GetFocus();
      SetDlgItemText(h, IDC_NUMBER, "12");
      Press(VK_RETURN);
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
  }
  EXPECT_TRUE(stillOpen);
  EXPECT_EQ(focusAfter.load(), numberCtl);
  EXPECT_EQ(theApp.prompts, 1);
  EXPECT_EQ(theApp.lastPrompt, "Please enter an integer between 0 and 500.");
  EXPECT_EQ(dlg.oks, 2);
  EXPECT_EQ(dlg.m_number, 12);
}

TEST_F(DialogClass, TextThatIsNoNumberFailsTheExchange) {
  DemoDlg dlg;
  ASSERT_TRUE(dlg.Create(IDD_DEMO));
  struct Case {
    const char* text;
    BOOL ok;
    int value;
  } cases[] = {{"17", TRUE, 17}, {"  -3", FALSE, 0}, {"x1", FALSE, 0}, {"", FALSE, 0}, {"500", TRUE, 500}};
  // A prompt would wait for the user: answer it at once from a helper thread.
  for (const Case& k : cases) {
    dlg.m_number = -1;
    dlg.SetDlgItemText(IDC_NUMBER, k.text);
    BOOL ok;
    {
      std::thread answer;
      if (!k.ok)
        answer = std::thread([] {
          if (ModalDriver::WaitFor("#32770", "MfcTest")) Press(VK_RETURN);
        });
      ok = dlg.UpdateData(TRUE);
      if (answer.joinable()) answer.join();
    }
    EXPECT_EQ(ok, k.ok) << k.text;
    if (k.ok) {
      EXPECT_EQ(dlg.m_number, k.value) << k.text;
    }
  }
  EXPECT_EQ(theApp.prompts, 3);
  dlg.DestroyWindow();
}

TEST_F(DialogClass, NumbersOfEveryKindRoundTrip) {
  struct NumbersDlg : public CDialog {
    NumbersDlg() : CDialog(IDD_DEMO) {}
    UINT u = 4000000000u;
    float f = 2.5f;
    double d = -0.125;
    int slider = 33;
    void DoDataExchange(CDataExchange* dx) override {
      DDX_Text(dx, IDC_NAME, u);
      DDX_Text(dx, IDC_NUMBER, f);
      DDX_Text(dx, IDC_NOTES, d);
      DDX_Slider(dx, IDC_LEVEL, slider);
    }
  } dlg;
  ASSERT_TRUE(dlg.Create(IDD_DEMO));
  EXPECT_EQ(Text(dlg.m_hWnd, IDC_NAME), "4000000000");
  EXPECT_EQ(Text(dlg.m_hWnd, IDC_NUMBER), "2.5");
  EXPECT_EQ(Text(dlg.m_hWnd, IDC_NOTES), "-0.125");
  dlg.u = 0;
  dlg.f = 0;
  dlg.d = 0;
  dlg.slider = 0;
  EXPECT_TRUE(dlg.UpdateData(TRUE));
  EXPECT_EQ(dlg.u, 4000000000u);
  EXPECT_FLOAT_EQ(dlg.f, 2.5f);
  EXPECT_DOUBLE_EQ(dlg.d, -0.125);
  EXPECT_EQ(dlg.slider, 33);
  dlg.DestroyWindow();
}

TEST_F(DialogClass, ADialogOpenedFromADialogRunsItsOwnLoopAndGivesTheOuterOneBack) {
  DemoDlg dlg;
  std::atomic<bool> outerDisabled{false}, outerBack{false};
  {
    ModalDriver drive("#32770", "Demo", [&](HWND h) {
      ASSERT_NE(h, nullptr);
      ClickButton(h, IDC_APPLY);
      // The inner dialog has no caption: find it as the other visible dialog.
      HWND inner = OtherShownDialog(h);
      ASSERT_NE(inner, nullptr);
      WaitUntil([&] { return IsChild(inner, GetFocus()) != FALSE; });
      outerDisabled = !IsWindowEnabled(h);
      Press(VK_ESCAPE);  // ends the inner dialog only
      ASSERT_TRUE(ModalDriver::WaitGone(inner));
      WaitUntil([&] { return IsWindowEnabled(h) != FALSE; });
      outerBack = IsWindowEnabled(h) && IsWindowVisible(h);
      Press(VK_ESCAPE);
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  }
  EXPECT_EQ(dlg.applies, 1);
  EXPECT_EQ(dlg.inner, IDCANCEL);
  EXPECT_TRUE(outerDisabled);
  EXPECT_TRUE(outerBack);
  EXPECT_EQ(dlg.cancels, 1);
}

// A dialog opened with no parent stands over the dialog of the application that was active last
// (a message box raised from a wizard, say), not under it beside the main window: its owner is that
// dialog, which it keeps from input until it ends.
TEST_F(DialogClass, ADialogWithNoParentIsOwnedByTheDialogActiveLast) {
  CWnd main;
  ASSERT_TRUE(main.CreateEx(0, AfxRegisterWndClass(0), "Main", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 400, 300,
                            nullptr, nullptr));
  theApp.m_pMainWnd = &main;
  DemoDlg dlg;
  dlg.innerWithoutParent = true;
  std::atomic<HWND> outerOwner{nullptr}, innerOwner{nullptr}, outer{nullptr};
  std::atomic<bool> outerDisabled{false};
  {
    ModalDriver drive("#32770", "Demo", [&](HWND h) {
      ASSERT_NE(h, nullptr);
      outer = h;
      outerOwner = GetWindow(h, GW_OWNER);
      ClickButton(h, IDC_APPLY);
      HWND inner = OtherShownDialog(h);
      ASSERT_NE(inner, nullptr);
      innerOwner = GetWindow(inner, GW_OWNER);
      outerDisabled = !IsWindowEnabled(h);
      Press(VK_ESCAPE);
      ASSERT_TRUE(ModalDriver::WaitGone(inner));
      WaitUntil([&] { return IsWindowEnabled(h) != FALSE; });
      Press(VK_ESCAPE);
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  }
  theApp.m_pMainWnd = nullptr;
  EXPECT_EQ(outerOwner.load(), main.m_hWnd);
  EXPECT_EQ(innerOwner.load(), outer.load());
  EXPECT_TRUE(outerDisabled);
  EXPECT_EQ(dlg.inner, IDCANCEL);
  EXPECT_TRUE(main.IsWindowEnabled());
  main.DestroyWindow();
}

// The main window of the next test: counts the presses that reach it.
class PressCountingWnd : public CWnd {
 public:
  std::atomic<int> presses{0};

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_LBUTTONDOWN) ++presses;
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

// A dialog or message box opened with no parent is modal to the window the user works in: the main
// window when the user went back to it after a pop-up of its own (a preview, say), else that pop-up,
// which it keeps from input together with the main window. No click reaches the main window
// meanwhile: one on it brings the box forward (not a tip of the main window, which never takes the
// activation), where the key that closes the box then goes. The window the box was modal to is
// active again after it.
TEST_F(DialogClass, ADialogOrBoxWithNoParentIsModalToTheWindowTheUserWorksIn) {
  const struct {
    const char* name;
    bool backToMain;
    bool messageBox;
  } cases[] = {{"a dialog, the main window active again after its pop-up", true, false},
               {"a dialog, the pop-up active", false, false},
               {"a message box, the main window active again after its pop-up", true, true},
               {"a message box, the pop-up active", false, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PressCountingWnd main;
    ASSERT_TRUE(main.CreateEx(0, AfxRegisterWndClass(0), "Main", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 900, 700,
                              nullptr, nullptr));
    theApp.m_pMainWnd = &main;
    const HWND tip = ::CreateWindowEx(WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW, "Static", "Tip", WS_POPUP | WS_VISIBLE, 600,
                                      600, 80, 20, main.m_hWnd, nullptr, nullptr, nullptr);
    SmallDlg popup(&main);
    // However the case ends, it leaves no main window behind (the windows go with their objects).
    struct Ending {
      HWND tip;
      ~Ending() {
        theApp.m_pMainWnd = nullptr;
        ::DestroyWindow(tip);
      }
    } ending{tip};
    ASSERT_TRUE(popup.Create(IDD_SMALL, &main));
    popup.ShowWindow(SW_SHOW);
    driver.PumpUntilIdle();
    ASSERT_EQ(::GetActiveWindow(), popup.m_hWnd);
    if (c.backToMain) {
      driver.Click(main.m_hWnd, POINT{5, 5});
      driver.PumpUntilIdle();
      ASSERT_EQ(::GetActiveWindow(), main.m_hWnd);
    }
    const HWND modalTo = c.backToMain ? main.m_hWnd : popup.m_hWnd;
    main.presses = 0;
    std::atomic<HWND> owner{nullptr};
    std::atomic<bool> mainEnabled{true}, popupEnabled{true};
    const auto actions = [&](HWND box) {
      ASSERT_NE(box, nullptr);
      owner = GetWindow(box, GW_OWNER);
      mainEnabled = IsWindowEnabled(main.m_hWnd) != FALSE;
      popupEnabled = IsWindowEnabled(popup.m_hWnd) != FALSE;
      usertest::ClickAt(main.m_hWnd, POINT{5, 5});
      Press(VK_ESCAPE);
    };
    INT_PTR result = 0;
    if (c.messageBox) {
      ModalDriver drive("#32770", "MfcTest", actions);
      result = AfxMessageBox("Go on?", MB_OKCANCEL);
    } else {
      DemoDlg dlg;
      ModalDriver drive("#32770", "Demo", actions);
      result = dlg.DoModal();
    }
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(owner.load(), modalTo);
    EXPECT_FALSE(mainEnabled) << "the main window took input under the box";
    EXPECT_EQ(popupEnabled.load(), c.backToMain);
    EXPECT_EQ(main.presses.load(), 0);
    EXPECT_TRUE(main.IsWindowEnabled());
    EXPECT_TRUE(popup.IsWindowEnabled());
    EXPECT_EQ(::GetActiveWindow(), modalTo);
  }
}

// A driver never leaves a modal loop behind: actions that end with their dialog still up fail the
// test with a message, and the driver ends the loop, so the test goes on instead of waiting for
// ever in it.
TEST_F(DialogClass, ADriverWhoseActionsLeaveTheDialogUpFailsAndEndsItsLoop) {
  DemoDlg dlg;
  INT_PTR result = 0;
  EXPECT_NONFATAL_FAILURE_ON_ALL_THREADS(
      {
        ModalDriver drive("#32770", "Demo", [](HWND h) { ASSERT_NE(h, nullptr); });
        result = dlg.DoModal();
      },
      "was still up when its driver's actions ended");
  EXPECT_EQ(result, -1);  // ended by the driver, not by the dialog
  EXPECT_EQ(dlg.cancels + dlg.oks, 0);
  EXPECT_EQ(dlg.GetSafeHwnd(), nullptr);
}

// A driver's key is pressed only once it has somewhere to go: while the dialog is disabled (as
// under a dialog it opens, or while the focus comes back from one), a key would be lost, so none is
// pressed and the test fails naming it.
TEST_F(DialogClass, ADriversKeyIsPressedOnlyWhereItCanGo) {
  DemoDlg dlg;
  int cancelsAfterTheKey = -1;
  EXPECT_NONFATAL_FAILURE_ON_ALL_THREADS(
      {
        ModalDriver drive("#32770", "Demo", [&](HWND h) {
          ASSERT_NE(h, nullptr);
          EnableWindow(h, FALSE);
          Press(VK_ESCAPE);
          cancelsAfterTheKey = dlg.cancels;
          EnableWindow(h, TRUE);
          ClickButton(h, IDCANCEL);
        });
        EXPECT_EQ(dlg.DoModal(), IDCANCEL);
      },
      "The key 27 was not pressed: it had nowhere to go");
  EXPECT_EQ(cancelsAfterTheKey, 0);
  EXPECT_EQ(dlg.cancels, 1);
}

TEST_F(DialogClass, AMessageSentFromAnotherThreadIsHandledInsideTheModalLoop) {
  DemoDlg dlg;
  LRESULT answer = 0;
  {
    ModalDriver drive("#32770", "Demo", [&](HWND h) {
      ASSERT_NE(h, nullptr);
      answer = ::SendMessage(h, UM_ASK, 21, 0);
      Press(VK_ESCAPE);
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  }
  EXPECT_EQ(answer, 42);
  EXPECT_EQ(dlg.askThread, ::GetCurrentThreadId());
}

TEST_F(DialogClass, EndDialogFromCodeAndATemplateThatIsMissing) {
  struct Ender : public CDialog {
    Ender() : CDialog(IDD_SMALL) {}
    BOOL OnInitDialog() override {
      CDialog::OnInitDialog();
      EndDialog(77);
      return TRUE;
    }
  } ender;
  EXPECT_EQ(ender.DoModal(), 77);
  CDialog missing(4242);
  EXPECT_EQ(missing.DoModal(), -1);
}

TEST_F(DialogClass, TheDemoDialogIsDrawnAndSavedAsAPicture) {
  DemoDlg dlg;
  ASSERT_TRUE(dlg.Create(IDD_DEMO));
  dlg.ShowWindow(SW_SHOW);
  dlg.SendDlgItemMessage(IDC_BAR, PBM_SETPOS, 60);
  dlg.SendDlgItemMessage(IDC_LIST, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("Track 1"));
  dlg.SendDlgItemMessage(IDC_LIST, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("Track 2"));
  dlg.SendDlgItemMessage(IDC_LIST, LB_SETCURSEL, 1);
  driver.PumpUntilIdle();
  auto dir = std::filesystem::temp_directory_path() / "montaro_mfc_demo";
  std::filesystem::create_directories(dir);
  std::string path = (dir / "demo_dialog.png").string();
  ASSERT_TRUE(user::TestDriver::SavePng(dlg.m_hWnd, false, path));
  EXPECT_GT(std::filesystem::file_size(path), 1000u);
  // The face of the dialog is the button face; the edit fields are white.
  int w = 0, h = 0;
  auto px = user::TestDriver::ReadPixels(dlg.m_hWnd, true, &w, &h);
  ASSERT_EQ(px.size(), static_cast<size_t>(w) * h);
  COLORREF face = GetSysColor(COLOR_BTNFACE);
  uint32_t faceRgb = (GetRValue(face) << 16) | (GetGValue(face) << 8) | GetBValue(face);
  EXPECT_EQ(px[2 * w + 2] & 0xFFFFFF, faceRgb);
  RECT edit;
  ::GetWindowRect(dlg.GetDlgItem(IDC_NAME)->m_hWnd, &edit);
  POINT inside{edit.right - 4, (edit.top + edit.bottom) / 2};
  ::ScreenToClient(dlg.m_hWnd, &inside);
  EXPECT_EQ(px[inside.y * w + inside.x] & 0xFFFFFF, 0xFFFFFFu);
  dlg.DestroyWindow();
}

}  // namespace
