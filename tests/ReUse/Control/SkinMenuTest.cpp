// Skinned menus: conversion of nested menus to owner-drawn items, the item sizes, the drawing of
// separators, commands and grayed items, the hook that takes the border from menu windows, and
// the toolbar pictures shown beside the commands.
#include <gtest/gtest.h>

#include "ControlTestSupport.h"
#include "ReUse/Control/SkinMenu/SkinMenu.h"
#include "ReUse/GdiDrawing.h"
#include "TempFolder.h"
#include "platform/res/Resources.h"
#include "tests/support/ModalDriver.h"

using controltest::ParentWnd;
using usertest::ModalDriver;

namespace {

class SkinMenuTest : public usertest::UserTest {
 protected:
  // The records are reached through the menu's items, so they must be freed while the menu still
  // exists. DestroyMenu takes the sub-menus with it, and a test that made no menu skips both
  // steps.
  void TearDown() override {
    if (menu.m_hMenu) {
      CSkinMenu::FreeItemRecords(menu.m_hMenu);
      menu.DestroyMenu();
    }
    UserTest::TearDown();
  }
  // A menu bar with one pop-up holding a command, a separator, a grayed command and a sub-menu.
  void Build() {
    menu.CreateMenu();
    HMENU popup = ::CreatePopupMenu();
    HMENU sub = ::CreatePopupMenu();
    ::AppendMenu(sub, MF_STRING, 300, "Deep");
    ::AppendMenu(popup, MF_STRING, 100, "Cut");
    ::AppendMenu(popup, MF_SEPARATOR, 0, nullptr);
    ::AppendMenu(popup, MF_STRING | MF_GRAYED, 101, "Paste");
    ::AppendMenu(popup, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), "More");
    // Appending a pop-up makes it part of its parent, so destroying the bar later destroys the
    // whole tree.
    menu.AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(popup), "Edit");
  }
  // Looks an item up by position, because a separator or a pop-up has no command id to search for.
  // The returned record still belongs to the menu, so callers must not delete it.
  static SkinMenuItem* Record(HMENU m, int pos) {
    MENUITEMINFO info{};
    info.cbSize = sizeof(info);
    info.fMask = MIIM_DATA | MIIM_FTYPE;
    ::GetMenuItemInfo(m, static_cast<UINT>(pos), TRUE, &info);
    EXPECT_TRUE(info.fType & MF_OWNERDRAW);
    return reinterpret_cast<SkinMenuItem*>(info.dwItemData);
  }
  CSkinMenu menu;
};

TEST_F(SkinMenuTest, ConversionReachesEveryLevel) {
  Build();
  EXPECT_TRUE(menu.ConvertToOwnerDraw(menu.m_hMenu, TRUE));
  HMENU popup = ::GetSubMenu(menu.m_hMenu, 0);
  HMENU sub = ::GetSubMenu(popup, 3);
  ASSERT_NE(sub, nullptr);  // a pop-up item keeps its sub-menu
  // Commands keep their own id, and a separator gets 0 and an empty text. A pop-up gets -2 on the
  // bar and -1 inside another pop-up.
  struct Case {
    HMENU m;
    int pos;
    int id;
    const char* text;
  } cases[] = {{menu.m_hMenu, 0, -2, "Edit"}, {popup, 0, 100, "Cut"}, {popup, 1, 0, ""},
               {popup, 2, 101, "Paste"},      {popup, 3, -1, "More"}, {sub, 0, 300, "Deep"}};
  for (const Case& c : cases) {
    SkinMenuItem* item = Record(c.m, c.pos);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->id, c.id) << c.text;
    EXPECT_EQ(std::string(item->text), c.text);
  }
  // Conversion changes the item type but must not lose the grayed state.
  EXPECT_TRUE(::GetMenuState(popup, 2, MF_BYPOSITION) & MF_GRAYED);
  EXPECT_TRUE(menu.ConvertToOwnerDraw(reinterpret_cast<HMENU>(0x7777), TRUE));  // not a menu
}

TEST_F(SkinMenuTest, ItemSizes) {
  HDC screen = ::GetDC(nullptr);
  TEXTMETRIC tm{};
  ::GetTextMetrics(screen, &tm);
  ::ReleaseDC(nullptr, screen);
  // The text must be wider than the minimum of 180 for any font. With an average width of 7 it has
  // 300 / 7 + 10 = 52 characters, which makes 52 * 7 = 364 pixels.
  const std::string longText(300 / tm.tmAveCharWidth + 10, 'W');
  SkinMenuItem shortItem{100, "Cut"}, separator{0, ""}, longItem{101, longText.c_str()};
  // Width is the number of characters times the average character width, but at least 180. Only
  // the separator differs in height.
  struct Case {
    SkinMenuItem* item;
    UINT width, height;
  } cases[] = {{&shortItem, 180, 24},
               {&separator, 180, 2},
               {&longItem, static_cast<UINT>(longText.size()) * static_cast<UINT>(tm.tmAveCharWidth), 24}};
  for (const Case& c : cases) {
    // The item record in the last field decides the size. Width and height start at 0, so the
    // values checked come from MeasureItem.
    MEASUREITEMSTRUCT mis{ODT_MENU, 0, 0, 0, 0, reinterpret_cast<ULONG_PTR>(c.item)};
    menu.MeasureItem(&mis);
    EXPECT_EQ(mis.itemWidth, c.width);
    EXPECT_EQ(mis.itemHeight, c.height);
  }
}

TEST_F(SkinMenuTest, DrawingOfSeparatorsCommandsAndSelection) {
  CDC dc;
  dc.CreateCompatibleDC(nullptr);
  CBitmap bitmap;
  // A 32-bit bitmap holds the colours exactly, so the pixels can be compared for equality whatever
  // the screen is.
  bitmap.CreateBitmap(200, 80, 1, 32, nullptr);
  CBitmap* old = dc.SelectObject(&bitmap);
  // White marks what was never drawn, which the last two pixel checks rely on.
  dc.FillSolidRect(0, 0, 200, 80, 0xFFFFFF);
  SkinMenuItem separator{0, ""}, command{100, "Cut"}, checked{102, "Grid"};
  // Builds the structure a window gets with WM_DRAWITEM. The items are stacked by their measured
  // heights: command 0 to 24, separator 24 to 26, checked item 26 to 50, and the one without data
  // 50 to 74.
  auto draw = [&](SkinMenuItem* item, int top, int height, UINT state) {
    DRAWITEMSTRUCT dis{};
    dis.CtlType = ODT_MENU;
    dis.itemState = state;
    dis.hDC = dc.GetSafeHdc();
    dis.rcItem = CRect(0, top, 200, top + height);
    dis.itemData = reinterpret_cast<ULONG_PTR>(item);
    menu.DrawItem(&dis);
  };
  draw(&command, 0, 24, 0);
  draw(&separator, 24, 2, 0);
  draw(&checked, 26, 24, ODS_SELECTED | ODS_CHECKED);
  draw(nullptr, 50, 24, 0);                          // no item data: nothing drawn
  EXPECT_EQ(dc.GetPixel(5, 2), RGB(100, 100, 100));  // the image column
  EXPECT_EQ(dc.GetPixel(190, 2), RGB(89, 89, 89));   // the text area
  EXPECT_EQ(dc.GetPixel(21, 25), RGB(89, 89, 89));   // the separator line starts at 22
  EXPECT_EQ(dc.GetPixel(22, 25), RGB(200, 200, 200));
  EXPECT_EQ(dc.GetPixel(190, 40), RGB(70, 112, 27));  // the selection bar, inset by 1
  EXPECT_EQ(dc.GetPixel(0, 40), RGB(255, 255, 255));
  EXPECT_EQ(dc.GetPixel(100, 60), RGB(255, 255, 255));
  // The bitmap is destroyed before the DC, and GDI does not delete a bitmap that is still
  // selected, so the old one goes back first.
  dc.SelectObject(old);
}

TEST_F(SkinMenuTest, TheHookTakesTheBorderFromMenuWindows) {
  ParentWnd owner;
  ASSERT_TRUE(owner.Make(CRect(100, 100, 400, 300)));
  // The second pass is the control: with FALSE the border must stay, so its absence in the first
  // pass is the hook's work.
  struct Case {
    BOOL hook;
    bool border;
  } cases[] = {{TRUE, false}, {FALSE, true}};
  for (const Case& c : cases) {
    CSkinMenu popup;
    // The hook must be in place before the menu window is created, which happens inside
    // TrackPopupMenu.
    popup.InstallHook(nullptr, c.hook);
    popup.CreatePopupMenu();
    popup.AppendMenu(MF_STRING, 100, "Cut");
    popup.AppendMenu(MF_STRING, 101, "Copy");
    popup.ConvertToOwnerDraw(popup.m_hMenu, FALSE);
    LONG style = 0;
    // TrackPopupMenu returns only when the menu closes, so the window is examined from this
    // callback while it is open. Escape then closes it. The class name #32768 is the one Windows
    // gives its pop-up menu windows.
    ModalDriver drive("#32768", nullptr, [&](HWND window) {
      ASSERT_NE(window, nullptr);
      style = ::GetWindowLong(window, GWL_STYLE);
      usertest::Press(VK_ESCAPE);
    });
    popup.TrackPopupMenu(TPM_LEFTALIGN, 150, 150, &owner);
    EXPECT_EQ((style & WS_BORDER) != 0, c.border);
    popup.RemoveHook();
    EXPECT_EQ(g_hSkinMenuHook, nullptr);
    // The destructor of popup destroys the menu handle, so the records have to be freed before the
    // pass ends.
    CSkinMenu::FreeItemRecords(popup.m_hMenu);
  }
  owner.DestroyWindow();
}

TEST_F(SkinMenuTest, RemoveHookOfAnObjectThatDidNotInstallItDoesNothing) {
  CSkinMenu installer, other;
  installer.InstallHook(nullptr, TRUE);
  HHOOK hook = g_hSkinMenuHook;
  ASSERT_NE(hook, nullptr);
  // The hook handle is one global shared by all menus, and each object notes in m_bHookInstalled
  // whether it set it. Without that note, one menu could take away a hook another still needs.
  other.RemoveHook();
  EXPECT_EQ(g_hSkinMenuHook, hook);
  installer.RemoveHook();
  EXPECT_EQ(g_hSkinMenuHook, nullptr);
  EXPECT_FALSE(installer.m_bHookInstalled);
}

}  // namespace

namespace {

// A resource module with toolbar 128 (commands 32771, a separator, 32772 and 32774, 16 x 15
// pictures on the 0xC0C0C0 mask colour: a red, a green and a blue square), toolbar 129 of
// separators only and toolbar 130 whose bitmap is missing; current while it lives.
class ToolbarModule {
 public:
  ToolbarModule() {
    // The strip is 48 wide for three pictures of 16. The separator in the script takes no place in
    // it.
    Canvas strip(48, 15);
    const std::string script = folder_.Write("tools.dat",
                                             "128 TOOLBAR 16, 15\nBEGIN\n BUTTON 32771\n SEPARATOR\n BUTTON 32772\n"
                                             " BUTTON 32774\nEND\n128 BITMAP \"tools.bmp\"\n"
                                             "129 TOOLBAR 16, 15\nBEGIN\n SEPARATOR\nEND\n129 BITMAP \"tools.bmp\"\n"
                                             "130 TOOLBAR 16, 15\nBEGIN\n BUTTON 1\nEND\n130 BITMAP \"gone.bmp\"\n");
    EXPECT_TRUE(CGdiDrawing::SaveBitmapToBmpFile(strip.bm, (folder_ / "tools.bmp").c_str()));
    module_ = res::LoadModule(script.c_str());
    EXPECT_TRUE(module_) << res::LastLoadError();
    // The former handle is kept so that the destructor can put it back.
    previous_ = AfxGetResourceHandle();
    AfxSetResourceHandle(module_);
  }
  // The old handle is restored before the module is freed, so the program never points at a freed
  // module. The temporary folder is a member and goes after this body has run.
  ~ToolbarModule() {
    AfxSetResourceHandle(previous_);
    res::FreeModule(module_);
  }

 private:
  // The strip as a bitmap: three squares of 10 x 9 on the mask colour.
  struct Canvas {
    Canvas(int w, int h) {
      HDC screen = ::GetDC(nullptr);
      // The screen DC is used because a new memory DC holds a monochrome bitmap, and a bitmap made
      // to match it would have no colours.
      bm = ::CreateCompatibleBitmap(screen, w, h);
      ::ReleaseDC(nullptr, screen);
      HDC dc = ::CreateCompatibleDC(nullptr);
      HGDIOBJ old = ::SelectObject(dc, bm);
      RECT all{0, 0, w, h};
      HBRUSH mask = ::CreateSolidBrush(RGB(0xC0, 0xC0, 0xC0));
      ::FillRect(dc, &all, mask);
      ::DeleteObject(mask);
      const COLORREF colors[] = {RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255)};
      for (int i = 0; i < 3; ++i) {
        // Each square keeps 3 mask pixels on every side of its 16 x 15 cell. The second one, for
        // example, covers x 19 to 29 and y 3 to 12.
        RECT square{i * 16 + 3, 3, i * 16 + 13, 12};
        HBRUSH b = ::CreateSolidBrush(colors[i]);
        ::FillRect(dc, &square, b);
        ::DeleteObject(b);
      }
      ::SelectObject(dc, old);
      ::DeleteDC(dc);
    }
    ~Canvas() { ::DeleteObject(bm); }
    HBITMAP bm;
  };
  TempFolder folder_;
  HINSTANCE module_ = nullptr;
  HINSTANCE previous_ = nullptr;
};

// A window that hands the drawing and measuring of its menu items to a skinned menu.
class MenuOwner : public CWnd {
 public:
  // Not owned. While it is null, the messages go to the normal handling.
  CSkinMenu* skin = nullptr;
  UINT chosen = 0;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    // A wParam of 0 means the message comes from a menu, while a control sends its own id.
    if (message == WM_DRAWITEM && wParam == 0 && skin) {
      skin->DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lParam));
      return TRUE;
    }
    if (message == WM_MEASUREITEM && wParam == 0 && skin) {
      skin->MeasureItem(reinterpret_cast<LPMEASUREITEMSTRUCT>(lParam));
      return TRUE;
    }
    if (message == WM_COMMAND) chosen = LOWORD(wParam);
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

TEST_F(SkinMenuTest, ToolbarPicturesComeFromTheToolbarResource) {
  // Must live as long as pictures are loaded, because the numbers are looked up in the current
  // resource module.
  ToolbarModule module;
  CImageList images;
  CUIntArray ids;
  // The separator yields neither a picture nor an id, so index i means the same button in both
  // lists.
  ASSERT_EQ(menu.LoadToolbarImages(MAKEINTRESOURCE(128), 16, 1, &images, &ids), 3);
  ASSERT_EQ(ids.GetSize(), 3);
  EXPECT_EQ(ids[0], 32771u);
  EXPECT_EQ(ids[1], 32772u);
  EXPECT_EQ(ids[2], 32774u);
  EXPECT_EQ(images.GetImageCount(), 3);
  // Picture 1 is the green square; the mask colour is transparent.
  CDC dc;
  dc.CreateCompatibleDC(nullptr);
  CBitmap bitmap;
  bitmap.CreateBitmap(20, 20, 1, 32, nullptr);
  CBitmap* old = dc.SelectObject(&bitmap);
  // An unusual background colour makes it plain where the picture let it through. Point (5, 5)
  // lies in the square, (1, 1) on the mask.
  dc.FillSolidRect(0, 0, 20, 20, RGB(1, 2, 3));
  images.Draw(&dc, 1, CPoint(0, 0), ILD_TRANSPARENT);
  EXPECT_EQ(dc.GetPixel(5, 5), RGB(0, 255, 0));
  EXPECT_EQ(dc.GetPixel(1, 1), RGB(1, 2, 3));
  dc.SelectObject(old);

  // What gives no pictures.
  CImageList other;
  CUIntArray otherIds;
  EXPECT_EQ(menu.LoadToolbarImages(nullptr, 16, 1, &other, &otherIds), -1);
  EXPECT_EQ(menu.LoadToolbarImages(MAKEINTRESOURCE(128), 16, 1, nullptr, &otherIds), -1);
  EXPECT_EQ(menu.LoadToolbarImages(MAKEINTRESOURCE(128), 16, 1, &other, nullptr), -1);
  EXPECT_EQ(menu.LoadToolbarImages(MAKEINTRESOURCE(127), 16, 1, &other, &otherIds), -1);   // no such toolbar
  EXPECT_EQ(menu.LoadToolbarImages(MAKEINTRESOURCE(129), 16, 1, &other, &otherIds), -1);   // no buttons
  EXPECT_EQ(menu.LoadToolbarImages(MAKEINTRESOURCE(130), 16, 1, &other, &otherIds), -1);   // no bitmap
  EXPECT_EQ(menu.LoadToolbarImages(MAKEINTRESOURCE(128), 16, 1, &images, &otherIds), -1);  // a list made already
  // Failed loads must leave the caller's lists as they were: no ids added and no image list
  // created.
  EXPECT_EQ(otherIds.GetSize(), 0);
  EXPECT_EQ(other.GetSafeHandle(), nullptr);

  // AddToolbarImages appends to the menu's own list, one picture per command.
  EXPECT_EQ(menu.AddToolbarImages(MAKEINTRESOURCE(128), 16, 1), 3);
  // A second load of the same toolbar is not merged, so every command is then stored twice. The
  // search returns the first match: 32774 stands at 2 and 5, and 2 is found.
  EXPECT_EQ(menu.AddToolbarImages(MAKEINTRESOURCE(128), 16, 1), 3);
  EXPECT_EQ(menu.m_imageList.GetImageCount(), 6);
  EXPECT_EQ(menu.m_arrCommandIds.GetSize(), 6);
  EXPECT_EQ(menu.FindImageIndex(32774), 2);
}

TEST_F(SkinMenuTest, AnAttachedMenuShowsTheToolbarPicturesOfItsCommands) {
  ToolbarModule module;
  HMENU bar = ::CreateMenu();
  HMENU popup = ::CreatePopupMenu();
  ::AppendMenu(popup, MF_STRING, 32771, "New project");
  ::AppendMenu(popup, MF_STRING, 32772, "Open project...");
  ::AppendMenu(popup, MF_SEPARATOR, 0, nullptr);
  ::AppendMenu(popup, MF_STRING | MF_GRAYED, 32774, "Save project");
  ::AppendMenu(popup, MF_STRING, 32775, "Save project as ...");
  ::AppendMenu(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(popup), "Project");
  // The menu now works on the bar made here, so TearDown frees its records and destroys it.
  ASSERT_TRUE(menu.AttachMenu(bar, MAKEINTRESOURCE(128), 16, 1));
  EXPECT_EQ(menu.FindImageIndex(32772), 1);
  EXPECT_EQ(menu.FindImageIndex(32775), -1);

  MenuOwner owner;
  // Windows sends the measure and draw messages to the window that tracks the menu, so that window
  // has to know the skin.
  owner.skin = &menu;
  ASSERT_TRUE(
      owner.CreateEx(0, AfxRegisterWndClass(0), "Owner", WS_POPUP | WS_VISIBLE, 100, 100, 300, 200, nullptr, nullptr));
  menu.InstallHook(nullptr, TRUE);
  // All start at 0, so the comparisons at the end fail if the callback never ran.
  COLORREF first = 0, second = 0, grayed = 0, plain = 0;
  {
    ModalDriver drive("#32768", nullptr, [&](HWND window) {
      ASSERT_NE(window, nullptr);
      // The menu must have painted itself before its pixels are read.
      user::TestDriver().PumpUntilIdle(200);
      // Items are 24 pixels high; pictures sit 3 pixels in from the item's corner.
      first = controltest::PixelAt(window, 8, 8);
      // The second item starts at 24, so 32 is 8 pixels into it. Less the inset of 3, that is
      // point (5, 5) of the picture, inside its coloured square.
      second = controltest::PixelAt(window, 8, 32);
      // Two commands and the 2 pixel separator come first, so this item starts at 24 * 2 + 2 = 50.
      grayed = controltest::PixelAt(window, 8, 8 + 24 * 2 + 2);
      plain = controltest::PixelAt(window, 8, 8 + 24 * 3 + 2);
      EXPECT_TRUE(user::TestDriver::SavePng(window, false, controltest::PicturePath("skin_menu_pictures.png")));
      usertest::Press(VK_ESCAPE);
    });
    ::TrackPopupMenu(popup, TPM_LEFTALIGN, 150, 150, 0, owner.m_hWnd, nullptr);
  }
  // The hook is global, so it would stay active for later tests if left in place.
  menu.RemoveHook();
  // Red and green, blended a quarter with the selection colour; the grayed one half; the command
  // without a picture shows the image column.
  EXPECT_GT(GetRValue(first), GetGValue(first));
  // Blending changes the exact values, so only the stronger channel is compared.
  EXPECT_GT(GetGValue(second), GetRValue(second));
  EXPECT_GT(GetBValue(grayed), GetRValue(grayed));
  EXPECT_EQ(plain, RGB(100, 100, 100));
  owner.DestroyWindow();
}

}  // namespace
