// The functions that skinned windows share through the application object: the panel background,
// the gradient, the menu buttons, the menu button's hover, the progress window and the media
// properties box; and the shape and transition renderers that start-up hands to the playback engine.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>

#include "EditorTestApp.h"
#include "Montaro/App/PlaybackRenderers.h"
#include "Montaro/Compose/MaskManager.h"
#include "ReUse/HulTimeline/PlaybackHooks.h"
#include "ReUse/HulTimeline/ProjPlayer.h"
#include "TempFolder.h"
#include "platform/mfc/CDialog.h"
#include "platform/res/Resources.h"
#include "tests/support/ModalDriver.h"
#include "tests/support/UserTestSupport.h"

namespace {

class SharedFunctionsTest : public usertest::UserTest {
 protected:
  TempFolder folder;
  EditorTestApp app{folder.path()};
  CDialog window{IDD_HELPTIP};  // an empty popup to draw on

  void SetUp() override {
    usertest::UserTest::SetUp();
    ASSERT_TRUE(window.Create(IDD_HELPTIP));
    window.SetWindowPos(nullptr, 0, 0, 120, 80, SWP_NOZORDER | SWP_SHOWWINDOW);
    driver.PumpUntilIdle();
  }
  void TearDown() override {
    window.DestroyWindow();
    if (app.m_dlgProgress.GetSafeHwnd()) app.m_dlgProgress.DestroyWindow();
    usertest::UserTest::TearDown();
  }
  COLORREF Pixel(int x, int y) {
    int w = 0, h = 0;
    std::vector<uint32_t> px = user::TestDriver::ReadPixels(window.m_hWnd, true, &w, &h);
    if (x < 0 || y < 0 || x >= w || y >= h) return 0xFFFFFFFF;
    const uint32_t v = px[static_cast<size_t>(y * w + x)];
    return RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
  }
};

TEST_F(SharedFunctionsTest, BackgroundsGradientAndMenuButtonsDrawTheSkin) {
  CClientDC dc(&window);
  app.FillPanelBackground(&window, &dc);
  EXPECT_EQ(Pixel(0, 0), RGB(162, 162, 162));
  EXPECT_EQ(Pixel(119, 79), RGB(162, 162, 162));

  app.m_clrGradientFrom = RGB(0, 0, 0);
  app.m_clrGradientTo = RGB(250, 250, 250);
  CRect band(0, 0, 100, 40);
  app.FillGradientRect(&dc, &band);
  EXPECT_LT(GetRValue(Pixel(1, 1)), 20);
  EXPECT_GT(GetRValue(Pixel(98, 38)), 230);
  EXPECT_EQ(Pixel(110, 20), RGB(162, 162, 162));  // outside the rectangle

  app.LoadSkinImages();
  app.DrawMenuButton(&dc, CRect(0, 40, 40, 80));
  app.DrawMenuButtonHot(&dc, CRect(40, 40, 80, 80));
  EXPECT_EQ(Pixel(6, 46), RGB(110, 110, 110));  // the button's face, stretched
  EXPECT_EQ(Pixel(46, 46), RGB(70, 112, 27));   // the hot face
}

TEST_F(SharedFunctionsTest, TheMenuButtonHoverEndsOneTickAfterTheCursorLeft) {
  ASSERT_TRUE(app.m_dlgHelpTip.Create(IDD_HELPTIP));
  app.m_dlgHelpTip.SetTipText("Menu");
  app.m_dlgHelpTip.ShowTipAt(10, 10, 100000);
  const CRect button(10, 10, 30, 30);
  UINT timer = 200;
  window.SetTimer(timer, 80, nullptr);
  CPoint last(20, 20);  // the tick before saw the cursor on the button

  driver.MouseMove(window.m_hWnd, {60, 60});
  app.TrackMenuButtonHover(&window, button, &last, &timer);
  EXPECT_EQ(last, CPoint(60, 60));
  EXPECT_EQ(timer, 200u);  // still hovering: the previous point was inside
  EXPECT_TRUE(::IsWindowVisible(app.m_dlgHelpTip.m_hWnd));

  app.TrackMenuButtonHover(&window, button, &last, &timer);
  EXPECT_EQ(timer, static_cast<UINT>(-1));
  EXPECT_FALSE(::IsWindowVisible(app.m_dlgHelpTip.m_hWnd));
  app.m_dlgHelpTip.DestroyWindow();
}

TEST_F(SharedFunctionsTest, TheProgressWindowIsMadeOnceAndAResetShowsZero) {
  g_progressPercent = 40;
  app.ShowProgressDlg(FALSE, FALSE, TRUE);
  const HWND first = app.m_dlgProgress.GetSafeHwnd();
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(::IsWindowVisible(first));
  EXPECT_EQ(std::string(app.m_dlgProgress.m_strPercent), "40%");
  EXPECT_TRUE(::GetWindowLong(first, GWL_EXSTYLE) & WS_EX_TOPMOST);
  app.ShowProgressDlg(TRUE, FALSE, FALSE);
  EXPECT_EQ(app.m_dlgProgress.GetSafeHwnd(), first);
  EXPECT_EQ(g_progressPercent, 0);
  EXPECT_EQ(std::string(app.m_dlgProgress.m_strPercent), "0%");
}

TEST_F(SharedFunctionsTest, MediaPropertiesDescribeImagesAndTakeUnknownFilesForVideo) {
  folder.Write("notes.xyz", std::string(2097152, 'x'));
  TipBoxContent unknown;
  CQorEditorApp::BuildMediaProperties(CString((folder / "notes.xyz").c_str()), &unknown);
  ASSERT_GE(unknown.lines.GetSize(), 4);
  EXPECT_EQ(std::string(unknown.lines[0]), "FileName: " + folder / "notes.xyz");
  EXPECT_EQ(std::string(unknown.lines[1]), "File size: 2.000 M");
  EXPECT_EQ(std::string(unknown.lines[2]), "Type: Video");
  EXPECT_EQ(std::string(unknown.lines[3]), "Duration: 0:0:0.000");
  EXPECT_EQ(unknown.lines.GetSize(), 4);  // no streams in it
  EXPECT_EQ(unknown.boxWidth, 400);

  // A 32-bit PNG of the shipped skin pictures.
  const std::string png = TempFolder::Read(MONTARO_LANG_IMAGES "/CaptionIcon.png");
  ASSERT_FALSE(png.empty());
  folder.Write("icon.PNG", png);
  TipBoxContent image;
  app.tipBoxes.clear();
  app.ShowMediaProperties(CString((folder / "icon.PNG").c_str()));
  ASSERT_EQ(app.tipBoxes.size(), 1u);
  const TipBoxContent& box = *app.tipBoxes[0];
  ASSERT_EQ(box.lines.GetSize(), 6);
  EXPECT_EQ(std::string(box.lines[2]), "Type: Image");
  EXPECT_EQ(std::string(box.lines[3]), "Width: 32");
  EXPECT_EQ(std::string(box.lines[4]), "Height: 32");
  EXPECT_EQ(std::string(box.lines[5]), "PixFormat: 32");
  for (int i = 0; i < box.kinds.GetSize(); ++i) EXPECT_EQ(box.kinds[i], 0u);
}

TEST_F(SharedFunctionsTest, TheEngineDrawsShapesAndTransitionsThroughTheEditorsRenderers) {
  InstallPlaybackRenderers();
  const PlaybackHooks& hooks = GetPlaybackHooks();

  // Nothing moves without a motion.
  MotionView view;
  EXPECT_FALSE(hooks.viewMotion(nullptr, &view));

  // A callout shape is drawn and its outline handed back.
  CClientDC dc(&window);
  CalloutStyle style;
  style.styleByte2 = 2;
  style.styleValue1 = static_cast<int32_t>(RGB(255, 0, 0));
  style.styleValues2to5[0] = static_cast<int32_t>(RGB(0, 0, 255));
  std::vector<POINT> outline;
  hooks.drawShapePaths(dc.GetSafeHdc(), Gdiplus::RectF(10, 10, 60, 40), "M0 0;L100 0;L100 100;L0 100 z", style,
                       &outline);
  EXPECT_FALSE(outline.empty());
  EXPECT_EQ(Pixel(40, 30), RGB(0, 0, 255));

  // A cross-fade step gives a picture of the target's size.
  Gdiplus::Bitmap picture(50, 30, Gdiplus::PixelFormat32bppARGB);
  HBITMAP step = hooks.renderTransition(dc.GetSafeHdc(), &picture, RECT{0, 0, 50, 30}, 43, 100, 50);
  ASSERT_NE(step, nullptr);
  BITMAP info{};
  ::GetObject(step, sizeof info, &info);
  EXPECT_EQ(info.bmWidth, 50);
  EXPECT_EQ(info.bmHeight, 30);
  ::DeleteObject(step);
}

TEST_F(SharedFunctionsTest, ThePlayersMaskHookDrawsAFrameWithTheLoadedMaskOverIt) {
  InstallPlaybackRenderers();
  CMaskManager masks;
  masks.LoadMasks("/nowhere/init.msk");  // publishes its (empty) picture list
  // Mask 1: white (the frame shows) with a black square of 10 x 10 in its middle.
  auto* mask = new Gdiplus::Bitmap(20, 20, Gdiplus::PixelFormat32bppARGB);
  {
    Gdiplus::Graphics g(mask);
    g.Clear(Gdiplus::Color(255, 255, 255, 255));
    Gdiplus::SolidBrush black(Gdiplus::Color(255, 0, 0, 0));
    g.FillRectangle(&black, 5, 5, 10, 10);
  }
  masks.maskImages.Add(nullptr);
  masks.maskImages.Add(mask);
  Gdiplus::Bitmap frame(20, 20, Gdiplus::PixelFormat32bppARGB);
  {
    Gdiplus::Graphics g(&frame);
    g.Clear(Gdiplus::Color(255, 255, 0, 0));
  }
  Gdiplus::Bitmap composed(40, 40, Gdiplus::PixelFormat32bppARGB);
  Gdiplus::Graphics g(&composed);
  g.Clear(Gdiplus::Color(255, 0, 0, 255));
  ClipMaskSettings settings;
  settings.maskIndex = 1;
  const RECT dest{0, 0, 20, 20};
  CProjPlayer player;
  EXPECT_EQ(CProjPlayer::MaskHook(&g, &frame, &dest, &settings, &player), 1);
  auto at = [&](int x, int y) {
    Gdiplus::Color c;
    composed.GetPixel(x, y, &c);
    return c.GetValue() & 0xFFFFFF;
  };
  EXPECT_EQ(at(2, 2), 0xFF0000u);    // the frame where the mask is white
  EXPECT_EQ(at(10, 10), 0x000000u);  // the mask's black middle over it
  EXPECT_EQ(at(30, 30), 0x0000FFu);  // outside the destination
}

}  // namespace

namespace {

// A window that keeps the commands it receives.
class MenuOwner : public CDialog {
 public:
  MenuOwner() : CDialog(IDD_HELPTIP) {}
  BOOL OnCommand(WPARAM wParam, LPARAM) override {
    commands.push_back(LOWORD(wParam));
    return TRUE;
  }
  std::vector<UINT> commands;
};

TEST_F(SharedFunctionsTest, AContextMenuComesFromTheCurrentModuleAndItsCommandReachesTheOwner) {
  folder.Write("menus.dat",
               "500 MENU\nBEGIN\n    POPUP \"Clip\"\n    BEGIN\n        MENUITEM \"Add\", 33001\n"
               "        MENUITEM \"Delete\", 33002\n    END\nEND\n");
  MenuOwner owner;
  ASSERT_TRUE(owner.Create(IDD_HELPTIP));
  HINSTANCE module = res::LoadModule((folder / "menus.dat").c_str());
  ASSERT_NE(module, nullptr) << res::LastLoadError();
  AfxSetResourceHandle(module);
  std::atomic<bool> skinned{false};
  usertest::ModalDriver drive("#32768", nullptr, [&](HWND menu) {
    ASSERT_NE(menu, nullptr);
    skinned = (::GetWindowLong(menu, GWL_STYLE) & WS_BORDER) == 0;
    usertest::Press(VK_DOWN);
    usertest::Press(VK_DOWN);
    usertest::Press(VK_RETURN);
  });
  app.TrackSkinPopupMenu(50, 50, 500, &owner);
  driver.PumpUntilIdle();
  EXPECT_TRUE(skinned);
  EXPECT_EQ(owner.commands, std::vector<UINT>{33002});
  EXPECT_EQ(app.m_menuSkin.GetSafeHmenu(), nullptr);  // the loaded menu is gone
  EXPECT_EQ(g_hSkinMenuHook, nullptr);                // and so is the hook
  owner.DestroyWindow();
  res::FreeModule(module);
}

}  // namespace
