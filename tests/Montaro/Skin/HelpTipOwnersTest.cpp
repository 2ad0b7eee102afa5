// The help tip that a program shares, with the windows it tells of. Shown for an item of a dialog,
// a pop-up or a window of its own, it stands with that window; when that window ends (a modal
// dialog closed, a pop-up gone with the dialog that owned it, a window destroyed with the tip up),
// the tip is handed back to the window it was made for, hidden, and shows there again as before.
// Only the end of the window it was made for takes it along.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Montaro/Skin/HelpTipDlg.h"
#include "Montaro/Skin/RenameDlg.h"
#include "SkinTestApp.h"
#include "platform/user/Screen.h"
#include "tests/support/ModalDriver.h"
#include "tests/support/UserTestSupport.h"

namespace {

// Whether `upper` stands above `lower` in a stacking of the screen (top first), both shown.
bool Above(const std::vector<HWND>& stack, HWND upper, HWND lower) {
  const auto u = std::find(stack.begin(), stack.end(), upper), l = std::find(stack.begin(), stack.end(), lower);
  return u != stack.end() && l != stack.end() && u < l;
}

// Whether what the screen shows over the tip's rectangle is the tip itself.
bool ScreenShowsTheTip(HWND tip) {
  RECT r{};
  ::GetWindowRect(tip, &r);
  int sw = 0, sh = 0, tw = 0, th = 0;
  const std::vector<uint32_t> screen = user::TestDriver::ReadScreen(&sw, &sh);
  const std::vector<uint32_t> own = user::TestDriver::ReadPixels(tip, false, &tw, &th);
  if (screen.empty() || own.empty() || r.left < 0 || r.top < 0 || r.right > sw || r.bottom > sh) return false;
  for (int y = 0; y < th; ++y)
    for (int x = 0; x < tw; ++x)
      if ((screen[static_cast<size_t>(r.top + y) * sw + r.left + x] & 0xFFFFFF) !=
          (own[static_cast<size_t>(y) * tw + x] & 0xFFFFFF))
        return false;
  return true;
}

// The main window asks itself for this from the modal driver's thread, so that the road's steps
// inside a modal loop run on the window's own thread.
constexpr UINT kActInTheLoop = WM_APP + 7;

class HelpTipOwnersTest : public usertest::UserTest {
 public:
  HWND Main() const { return main; }
  // Shows the tip for an item of `window` (its first child, or the window itself), as a hover over
  // it does, and leaves it up or lets its time pass; the window the tip then stands with.
  HWND ShowFor(HWND window, const char* text, bool up = true) {
    HWND item = ::GetWindow(window, GW_CHILD);
    tip.SetTipText(text);
    tip.ShowTipAt(120, 140, 2000, CWnd::FromHandle(item ? item : window));
    driver.PumpUntilIdle();
    if (!up) tip.HideTip();
    return ::GetWindow(tip.m_hWnd, GW_OWNER);
  }

 protected:
  void SetUp() override {
    UserTest::SetUp();
    // The tip's own time to go stands still, unless a case moves the clock.
    driver.UseManualTimers();
    main = usertest::MakeTop(RECT{0, 0, 800, 600});
    mainItem = usertest::MakeChild(main, RECT{0, 400, 800, 600}, 1);
    ::SetActiveWindow(main);
    ASSERT_TRUE(tip.Create(IDD_HELPTIP, CWnd::FromHandle(main)));
    driver.PumpUntilIdle();
  }
  void TearDown() override {
    usertest::Recorder::Get().SetHandler(nullptr);
    if (tip.GetSafeHwnd()) tip.DestroyWindow();
    UserTest::TearDown();
  }

  // The tip shown again for the main window's item: up, at its place, with its text, standing with
  // the main window and shown by the screen.
  void ExpectItShowsAgainForTheMainWindow() {
    ASSERT_NE(tip.GetSafeHwnd(), nullptr) << "the tip went with the window";
    ASSERT_TRUE(::IsWindow(tip.m_hWnd));
    tip.SetTipText("Import media");
    tip.ShowTipAt(300, 380, 2000, CWnd::FromHandle(mainItem));
    driver.PumpUntilIdle();
    EXPECT_TRUE(tip.IsWindowVisible()) << "the tip is not up";
    EXPECT_EQ(std::string(tip.m_strTipText), "Import media");
    CRect r;
    tip.GetWindowRect(&r);
    EXPECT_EQ(r.TopLeft(), CPoint(300, 380)) << "the tip is not at its place";
    EXPECT_EQ(::GetWindow(tip.m_hWnd, GW_OWNER), main);
    EXPECT_FALSE(tip.GetExStyle() & WS_EX_TOPMOST) << "the tip kept the topmost band of the window that ended";
    EXPECT_TRUE(Above(user::HeadlessStacking(), tip.m_hWnd, main)) << "the screen shows the tip under the main window";
    EXPECT_TRUE(ScreenShowsTheTip(tip.m_hWnd)) << "the screen does not show the tip";
    // And it goes when its time has passed, as before.
    driver.AdvanceTimers(2000);
    EXPECT_FALSE(tip.IsWindowVisible()) << "the tip stayed past its time";
  }

  HWND main = nullptr, mainItem = nullptr;
  CHelpTipDlg tip;
};

// A window over the main window that the tip tells of, and how it ends.
struct EndingRoad {
  const char* name;
  bool tipUpAtTheEnd;  // the tip still up as the window ends; else its time passed before
  // Shows the tip for the window's item and ends the window; the window the tip stood with.
  HWND (*run)(HelpTipOwnersTest& test, bool tipUpAtTheEnd);
};

// Runs `steps` inside the modal loop of a dialog over the main window (the export wizard, the
// settings of a clip), on the window's own thread; the dialog ends when they have run.
HWND InAModalDialog(HWND main, const std::function<HWND(CDialog&)>& steps) {
  CDialog dialog(IDD_RENAME, CWnd::FromHandle(main));
  HWND stoodWith = nullptr;
  usertest::Recorder::Get().SetHandler([&](HWND h, UINT msg, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (h != main || msg != kActInTheLoop) return std::nullopt;
    stoodWith = steps(dialog);
    dialog.EndDialog(IDOK);
    return 0;
  });
  {
    usertest::ModalDriver drive("#32770", nullptr, [&](HWND) { ::SendMessage(main, kActInTheLoop, 0, 0); });
    dialog.DoModal();
  }
  usertest::Recorder::Get().SetHandler(nullptr);
  return stoodWith;
}

const EndingRoad kRoads[] = {
    {"a modal dialog that ends", true,
     [](HelpTipOwnersTest& t, bool up) {
       return InAModalDialog(t.Main(), [&](CDialog& dialog) { return t.ShowFor(dialog.m_hWnd, "First page", up); });
     }},
    // The export wizard's format picker: a topmost pop-up of the wizard, hidden once a format is
    // picked and destroyed with the wizard when it ends.
    {"a pop-up of a modal dialog, which goes with the dialog", false,
     [](HelpTipOwnersTest& t, bool up) {
       return InAModalDialog(t.Main(), [&](CDialog& dialog) {
         const HWND picker =
             usertest::MakeTop(RECT{100, 100, 400, 300}, WS_POPUP | WS_VISIBLE, WS_EX_TOPMOST, nullptr, dialog.m_hWnd);
         usertest::MakeChild(picker, RECT{0, 0, 20, 20}, 1);
         const HWND with = t.ShowFor(picker, "First page", up);
         ::ShowWindow(picker, SW_HIDE);
         return with;
       });
     }},
    {"a pop-up of a modal dialog, which goes with the dialog with the tip up", true,
     [](HelpTipOwnersTest& t, bool up) {
       return InAModalDialog(t.Main(), [&](CDialog& dialog) {
         const HWND picker =
             usertest::MakeTop(RECT{100, 100, 400, 300}, WS_POPUP | WS_VISIBLE, WS_EX_TOPMOST, nullptr, dialog.m_hWnd);
         return t.ShowFor(picker, "First page", up);
       });
     }},
    // A clip's mask grid: a topmost pop-up of the main window, destroyed.
    {"a topmost pop-up destroyed", true,
     [](HelpTipOwnersTest& t, bool up) {
       const HWND grid =
           usertest::MakeTop(RECT{100, 100, 400, 300}, WS_POPUP | WS_VISIBLE, WS_EX_TOPMOST, nullptr, t.Main());
       const HWND with = t.ShowFor(grid, "First page", up);
       ::DestroyWindow(grid);
       return with;
     }},
    // The play window in full screen: a topmost window of its own, destroyed.
    {"a topmost window of its own destroyed", true,
     [](HelpTipOwnersTest& t, bool up) {
       const HWND own = usertest::MakeTop(RECT{0, 0, 800, 600}, WS_POPUP | WS_VISIBLE, WS_EX_TOPMOST);
       const HWND with = t.ShowFor(own, "First page", up);
       ::DestroyWindow(own);
       return with;
     }},
    {"a topmost window of its own destroyed once the tip's time passed", false,
     [](HelpTipOwnersTest& t, bool up) {
       const HWND own = usertest::MakeTop(RECT{0, 0, 800, 600}, WS_POPUP | WS_VISIBLE, WS_EX_TOPMOST);
       const HWND with = t.ShowFor(own, "First page", up);
       ::DestroyWindow(own);
       return with;
     }},
};

TEST_F(HelpTipOwnersTest, AWindowThatEndsHandsTheTipBackAndItShowsAgain) {
  for (const EndingRoad& road : kRoads) {
    SCOPED_TRACE(road.name);
    const HWND stoodWith = road.run(*this, road.tipUpAtTheEnd);
    driver.PumpUntilIdle();
    EXPECT_NE(stoodWith, nullptr);
    EXPECT_NE(stoodWith, main) << "the tip did not stand with the window whose item it told of";
    EXPECT_FALSE(::IsWindow(stoodWith)) << "the window did not end";
    ASSERT_NE(tip.GetSafeHwnd(), nullptr) << "the tip went with " << road.name;
    EXPECT_FALSE(tip.IsWindowVisible()) << "the tip stayed up after what it told of went";
    ExpectItShowsAgainForTheMainWindow();
  }
}

// The window the tip was made for takes it along, whichever window the tip stands with then; a
// tip made again arms its own time to go.
TEST_F(HelpTipOwnersTest, TheWindowItWasMadeForTakesItAlongWhereverItStands) {
  const struct {
    const char* name;
    bool withAWindowOfItsOwn;
  } cases[] = {{"standing with the main window", false}, {"standing with a window of its own", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HWND own = nullptr;
    if (c.withAWindowOfItsOwn) {
      own = usertest::MakeTop(RECT{0, 0, 800, 600}, WS_POPUP | WS_VISIBLE, WS_EX_TOPMOST);
      EXPECT_EQ(ShowFor(own, "Play"), own);
    } else {
      EXPECT_EQ(ShowFor(mainItem, "Play"), main);
    }
    ::DestroyWindow(main);
    driver.PumpUntilIdle();
    EXPECT_EQ(tip.GetSafeHwnd(), nullptr) << "the tip outlived the window it was made for";
    if (own) ::DestroyWindow(own);

    // The next main window makes its tip again.
    main = usertest::MakeTop(RECT{0, 0, 800, 600});
    mainItem = usertest::MakeChild(main, RECT{0, 400, 800, 600}, 1);
    ASSERT_TRUE(tip.Create(IDD_HELPTIP, CWnd::FromHandle(main)));
    ExpectItShowsAgainForTheMainWindow();
  }
}

}  // namespace
