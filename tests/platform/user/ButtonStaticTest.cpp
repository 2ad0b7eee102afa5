// Buttons and statics: clicks and their notifications, check and radio states, owner drawing,
// the static kinds, STN_CLICKED and the colours of the classic look.
#include "platform/gdi/WinGdi.h"
#include "tests/support/UserTestSupport.h"

using namespace usertest;

namespace {

// Gives each test a top-level parent, 300 by 200, whose recorded messages show what the controls
// reported.
class Buttons : public UserTest {
 protected:
  HWND parent = nullptr;
  void SetUp() override {
    // The base set-up runs first, before a window is created.
    UserTest::SetUp();
    parent = MakeTop(RECT{10, 10, 310, 210});
  }
  // Takes edges and passes on a size: RECT{10, 10, 90, 30} makes an 80 by 20 control. For a child
  // window the menu argument carries the control id.
  HWND Make(const char* cls, const char* text, DWORD style, RECT r, int id) {
    return CreateWindowEx(0, cls, text, WS_CHILD | WS_VISIBLE | style, r.left, r.top, r.right - r.left,
                          r.bottom - r.top, parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr,
                          nullptr);
  }
  // The notification codes the parent heard from control `id`.
  std::vector<int> Codes(int id) {
    std::vector<int> out;
    // WM_COMMAND holds the control id in the low word of wParam and the code in the high word.
    // Nothing here clears the records, so codes add up over a test.
    for (const Rec& r : Recorder::Get().Records(parent, WM_COMMAND))
      if (LOWORD(r.wParam) == id) out.push_back(HIWORD(r.wParam));
    return out;
  }
};

// Gives the colour as 0xRRGGBB with the top byte masked off.
uint32_t PixelAt(HWND h, int x, int y) {
  int w = 0, hgt = 0;
  auto px = user::TestDriver::ReadPixels(h, true, &w, &hgt);
  // A point outside the picture returns a value wider than 24 bits, so it can never equal a real
  // colour.
  if (x < 0 || y < 0 || x >= w || y >= hgt) return 0xDEADBEEF;
  return px[static_cast<size_t>(y) * w + x] & 0xFFFFFF;
}

// A COLORREF keeps red in its lowest byte, while the pixels keep it in the highest of three:
// RGB(255, 0, 0) is 0x0000FF and becomes 0xFF0000.
uint32_t Xrgb(COLORREF c) { return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c); }

}  // namespace

TEST_F(Buttons, AutoKindsChangeTheirCheckOnAClick) {
  struct Case {
    DWORD style;
    std::vector<UINT> checks;  // after each click
  } cases[] = {
      {BS_AUTOCHECKBOX, {BST_CHECKED, BST_UNCHECKED, BST_CHECKED}},
      {BS_AUTO3STATE, {BST_CHECKED, BST_INDETERMINATE, BST_UNCHECKED}},
      {BS_CHECKBOX, {BST_UNCHECKED, BST_UNCHECKED, BST_UNCHECKED}},
      {BS_PUSHBUTTON, {BST_UNCHECKED, BST_UNCHECKED, BST_UNCHECKED}},
  };
  // Each case gets a fresh id, 101 onwards, so codes recorded for an earlier button are not
  // counted again.
  int id = 100;
  for (const Case& k : cases) {
    HWND b = Make("Button", "B", k.style, RECT{10, 10, 90, 30}, ++id);
    for (UINT want : k.checks) {
      driver.Click(b, POINT{20, 10});
      driver.PumpUntilIdle();
      EXPECT_EQ(SendMessage(b, BM_GETCHECK, 0, 0), static_cast<LRESULT>(want)) << k.style;
    }
    // Three clicks notify three times, even for the kinds whose check stays as it was.
    EXPECT_EQ(Codes(id), std::vector<int>(3, BN_CLICKED)) << k.style;
    DestroyWindow(b);
  }
}

TEST_F(Buttons, PressDragOutAndReleaseDoesNotClick) {
  HWND b = Make("Button", "Push", BS_PUSHBUTTON, RECT{10, 10, 90, 30}, 7);
  driver.MouseMove(b, POINT{10, 10});
  driver.MouseDown(b, POINT{10, 10});
  driver.PumpUntilIdle();
  // Capture keeps the mouse messages coming to the button after the cursor has left it.
  EXPECT_EQ(GetCapture(), b);
  EXPECT_TRUE(SendMessage(b, BM_GETSTATE, 0, 0) & BST_PUSHED);
  // Points are relative to the button, which is 80 by 20, so (200, 100) lies well outside.
  driver.MouseMove(b, POINT{200, 100});
  driver.PumpUntilIdle();
  EXPECT_FALSE(SendMessage(b, BM_GETSTATE, 0, 0) & BST_PUSHED);  // the pushed look follows the cursor
  driver.MouseUp(b, POINT{200, 100});
  driver.PumpUntilIdle();
  EXPECT_TRUE(Codes(7).empty());
  // Releasing outside must give up the capture too, although no click is reported.
  EXPECT_EQ(GetCapture(), nullptr);
  // Back in before the release: a click.
  driver.MouseDown(b, POINT{10, 10});
  driver.MouseMove(b, POINT{200, 100});
  driver.MouseMove(b, POINT{12, 12});
  driver.MouseUp(b, POINT{12, 12});
  driver.PumpUntilIdle();
  EXPECT_EQ(Codes(7), std::vector<int>{BN_CLICKED});
}

TEST_F(Buttons, AutoRadioButtonsOfAGroupExcludeEachOther) {
  // WS_GROUP opens a group that runs on through the following siblings to the next WS_GROUP, so A,
  // B and C belong together and D stands apart. The order of creation therefore matters.
  HWND a = Make("Button", "A", BS_AUTORADIOBUTTON | WS_GROUP, RECT{10, 10, 90, 30}, 1);
  HWND b = Make("Button", "B", BS_AUTORADIOBUTTON, RECT{10, 40, 90, 60}, 2);
  HWND c = Make("Button", "C", BS_AUTORADIOBUTTON, RECT{10, 70, 90, 90}, 3);
  HWND other = Make("Button", "D", BS_AUTORADIOBUTTON | WS_GROUP, RECT{10, 100, 90, 120}, 4);
  // Checked beforehand, so that clearing beyond the group would show.
  SendMessage(other, BM_SETCHECK, BST_CHECKED, 0);
  driver.Click(a, POINT{5, 5});
  driver.PumpUntilIdle();
  driver.Click(c, POINT{5, 5});
  driver.PumpUntilIdle();
  EXPECT_EQ(SendMessage(a, BM_GETCHECK, 0, 0), BST_UNCHECKED);
  EXPECT_EQ(SendMessage(b, BM_GETCHECK, 0, 0), BST_UNCHECKED);
  EXPECT_EQ(SendMessage(c, BM_GETCHECK, 0, 0), BST_CHECKED);
  EXPECT_EQ(SendMessage(other, BM_GETCHECK, 0, 0), BST_CHECKED);  // another group
}

TEST_F(Buttons, StateMessagesAndBmClick) {
  HWND b = Make("Button", "B", BS_AUTOCHECKBOX, RECT{10, 10, 90, 30}, 9);
  SendMessage(b, BM_SETCHECK, BST_INDETERMINATE, 0);  // a two-state box takes it as checked
  EXPECT_EQ(SendMessage(b, BM_GETCHECK, 0, 0), BST_CHECKED);
  SendMessage(b, BM_SETSTATE, TRUE, 0);
  // BM_GETSTATE reports the check and the pushed look together, while BM_GETCHECK gives the check
  // alone.
  EXPECT_EQ(SendMessage(b, BM_GETSTATE, 0, 0), BST_CHECKED | BST_PUSHED);
  SendMessage(b, BM_SETSTATE, FALSE, 0);
  // BM_CLICK acts like a real click: the box goes from checked to unchecked and the parent is
  // notified. SendMessage returns after the handling, so no pumping is needed.
  SendMessage(b, BM_CLICK, 0, 0);
  EXPECT_EQ(SendMessage(b, BM_GETCHECK, 0, 0), BST_UNCHECKED);
  EXPECT_EQ(Codes(9), std::vector<int>{BN_CLICKED});
  EnableWindow(b, FALSE);
  SendMessage(b, BM_CLICK, 0, 0);
  EXPECT_EQ(Codes(9).size(), 1u);  // a disabled button ignores clicks
  EXPECT_EQ(SendMessage(b, WM_GETDLGCODE, 0, 0), DLGC_BUTTON);
}

TEST_F(Buttons, SpaceClicksAFocusedButton) {
  HWND b = Make("Button", "B", BS_PUSHBUTTON, RECT{10, 10, 90, 30}, 11);
  // Key input goes to the window with the focus, so this has to come before the key press.
  SetFocus(b);
  driver.Press(VK_SPACE);
  driver.PumpUntilIdle();
  EXPECT_EQ(Codes(11), std::vector<int>{BN_CLICKED});
}

TEST_F(Buttons, OwnerDrawnButtonsAskTheirParentToDraw) {
  std::vector<DRAWITEMSTRUCT> draws;
  // Installed before the button exists, so that its first painting already reaches the handler.
  Recorder::Get().SetHandler([&](HWND h, UINT msg, WPARAM, LPARAM lParam) -> std::optional<LRESULT> {
    if (h == parent && msg == WM_DRAWITEM) {
      auto* dis = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
      // Copied because the structure is valid only while the message is handled; the device
      // context inside the copy must not be used later.
      draws.push_back(*dis);
      HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
      FillRect(dis->hDC, &dis->rcItem, red);
      DeleteObject(red);
      return TRUE;
    }
    return std::nullopt;
  });
  HWND b = Make("Button", "", BS_OWNERDRAW, RECT{10, 10, 60, 40}, 21);
  driver.PumpUntilIdle();
  ASSERT_FALSE(draws.empty());
  EXPECT_EQ(draws.back().CtlType, static_cast<UINT>(ODT_BUTTON));
  EXPECT_EQ(draws.back().CtlID, 21u);
  EXPECT_EQ(draws.back().hwndItem, b);
  // The rectangle is relative to the button: edges 10 and 60 give a right side of 50.
  EXPECT_EQ(draws.back().rcItem.right, 50);
  EXPECT_EQ(draws.back().itemState & ODS_SELECTED, 0u);
  EXPECT_EQ(PixelAt(b, 5, 5), 0xFF0000u);
  // Drops the unpressed drawings, so what follows can come only from the press.
  draws.clear();
  driver.MouseDown(b, POINT{5, 5});
  driver.PumpUntilIdle();
  ASSERT_FALSE(draws.empty());
  // Pressing the mouse both selects the button and gives it the focus.
  EXPECT_TRUE(draws.back().itemState & ODS_SELECTED);
  EXPECT_TRUE(draws.back().itemState & ODS_FOCUS);
  driver.MouseUp(b, POINT{5, 5});
  driver.PumpUntilIdle();
  EXPECT_EQ(Codes(21), std::vector<int>{BN_CLICKED});
  // A double click is reported as such.
  driver.AdvanceTime(1000);
  driver.DoubleClick(b, POINT{5, 5});
  driver.PumpUntilIdle();
  std::vector<int> codes = Codes(21);
  // Looks for the code anywhere in the list, since the earlier BN_CLICKED is still recorded.
  EXPECT_NE(std::find(codes.begin(), codes.end(), BN_DOUBLECLICKED), codes.end());
}

TEST_F(Buttons, PushButtonsWearTheClassicFace) {
  HWND b = Make("Button", "", BS_PUSHBUTTON, RECT{10, 10, 90, 40}, 31);
  driver.PumpUntilIdle();
  // The button has no text, so its middle shows the bare face.
  EXPECT_EQ(PixelAt(b, 40, 15), Xrgb(GetSysColor(COLOR_BTNFACE)));
  // Pins the actual colour; the comparison above would follow a changed palette without noticing.
  EXPECT_EQ(GetSysColor(COLOR_BTNFACE), RGB(212, 208, 200));
  // The raised edge: light rings at the top left, dark ones at the bottom right.
  EXPECT_EQ(PixelAt(b, 0, 0), Xrgb(GetSysColor(COLOR_3DLIGHT)));
  EXPECT_EQ(PixelAt(b, 1, 1), Xrgb(GetSysColor(COLOR_BTNHIGHLIGHT)));
  // The button is 80 by 30, so (79, 29) is its last pixel and (78, 28) lies one ring further in.
  EXPECT_EQ(PixelAt(b, 79, 29), Xrgb(GetSysColor(COLOR_3DDKSHADOW)));
  EXPECT_EQ(PixelAt(b, 78, 28), Xrgb(GetSysColor(COLOR_BTNSHADOW)));
}

TEST_F(Buttons, StaticsNotifyOnlyWithSsNotify) {
  HWND quiet = Make("Static", "quiet", SS_LEFT, RECT{10, 10, 90, 30}, 41);
  HWND loud = Make("Static", "loud", SS_LEFT | SS_NOTIFY, RECT{10, 40, 90, 60}, 42);
  driver.Click(quiet, POINT{5, 5});
  driver.Click(loud, POINT{5, 5});
  driver.PumpUntilIdle();
  EXPECT_TRUE(Codes(41).empty());
  // The same click as on the other static, yet only the one with SS_NOTIFY reports it.
  EXPECT_EQ(Codes(42), std::vector<int>{STN_CLICKED});
  // The click on the plain static went through to its parent.
  EXPECT_FALSE(Recorder::Get().Records(parent, WM_LBUTTONDOWN).empty());
  EXPECT_EQ(SendMessage(quiet, WM_GETDLGCODE, 0, 0), DLGC_STATIC);
}

TEST_F(Buttons, StaticsPaintWithTheirParentsColours) {
  HBRUSH green = CreateSolidBrush(RGB(0, 255, 0));
  Recorder::Get().SetHandler([&](HWND h, UINT msg, WPARAM wParam, LPARAM) -> std::optional<LRESULT> {
    if (h == parent && msg == WM_CTLCOLORSTATIC) {
      SetTextColor(reinterpret_cast<HDC>(wParam), RGB(0, 0, 255));
      // Without this the text would be drawn on its own background colour and cover the green
      // brush.
      SetBkMode(reinterpret_cast<HDC>(wParam), TRANSPARENT);
      // The returned brush fills the static's background. The test still owns it and must keep it
      // alive while the static may paint.
      return reinterpret_cast<LRESULT>(green);
    }
    return std::nullopt;
  });
  HWND s = Make("Static", "MMMM", SS_LEFT, RECT{10, 10, 110, 40}, 51);
  driver.PumpUntilIdle();
  // Near the bottom right of a 100 by 30 control, away from the text, so the brush shows.
  EXPECT_EQ(PixelAt(s, 95, 25), 0x00FF00u);
  int w = 0, h = 0;
  auto px = user::TestDriver::ReadPixels(s, true, &w, &h);
  bool blue = std::any_of(px.begin(), px.end(), [](uint32_t p) { return (p & 0xFFFFFF) == 0x0000FF; });
  EXPECT_TRUE(blue);  // the text, in the colour the parent chose
  DeleteObject(green);
}

TEST_F(Buttons, StaticKinds) {
  HWND etched = Make("Static", "", SS_ETCHEDHORZ, RECT{10, 10, 110, 12}, 61);
  HWND black = Make("Static", "", SS_BLACKRECT, RECT{10, 20, 30, 40}, 62);
  HWND sunken = Make("Static", "", SS_LEFT | SS_SUNKEN, RECT{10, 50, 60, 70}, 63);
  driver.PumpUntilIdle();
  // The control is two pixels high: a dark row above a light one makes the etched line.
  EXPECT_EQ(PixelAt(etched, 50, 0), Xrgb(GetSysColor(COLOR_BTNSHADOW)));
  EXPECT_EQ(PixelAt(etched, 50, 1), Xrgb(GetSysColor(COLOR_BTNHIGHLIGHT)));
  EXPECT_EQ(PixelAt(black, 5, 5), Xrgb(GetSysColor(COLOR_WINDOWFRAME)));
  EXPECT_EQ(PixelAt(sunken, 0, 0), Xrgb(GetSysColor(COLOR_BTNSHADOW)));
  // A bitmap static takes its bitmap's size and shows it.
  HWND pic = Make("Static", "", SS_BITMAP, RECT{100, 100, 101, 101}, 64);
  HDC screen = GetDC(nullptr);
  HBITMAP bmp = CreateCompatibleBitmap(screen, 12, 7);
  HDC mem = CreateCompatibleDC(screen);
  HGDIOBJ old = SelectObject(mem, bmp);
  RECT all{0, 0, 12, 7};
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  FillRect(mem, &all, red);
  // The bitmap has to leave the memory context before the context is deleted and the static uses
  // it, as a bitmap can be selected into one context at a time.
  SelectObject(mem, old);
  DeleteDC(mem);
  ReleaseDC(nullptr, screen);
  // Returns the previous image, and there was none yet.
  EXPECT_EQ(SendMessage(pic, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bmp)), 0);
  // The static hands back the very same handle, so the test remains responsible for deleting it.
  EXPECT_EQ(reinterpret_cast<HBITMAP>(SendMessage(pic, STM_GETIMAGE, IMAGE_BITMAP, 0)), bmp);
  RECT r;
  GetClientRect(pic, &r);
  EXPECT_EQ(r.right, 12);
  EXPECT_EQ(r.bottom, 7);
  driver.PumpUntilIdle();
  EXPECT_EQ(PixelAt(pic, 6, 3), 0xFF0000u);
  EXPECT_EQ(SendMessage(pic, STM_SETIMAGE, 99, 0), 0);  // an unknown image kind changes nothing
  // The window goes first, because it still refers to the bitmap deleted next.
  DestroyWindow(pic);
  DeleteObject(bmp);
  DeleteObject(red);
}
