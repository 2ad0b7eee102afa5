// Skinned menus: conversion of nested menus to owner-drawn items, the item sizes, the drawing of
// separators, commands and grayed items, and the hook that takes the border from menu windows.
#include <gtest/gtest.h>

#include "ControlTestSupport.h"
#include "ModalDriver.h"
#include "ReUse/Control/SkinMenu/SkinMenu.h"

using controltest::ParentWnd;
using usertest::ModalDriver;

namespace {

class SkinMenuTest : public usertest::UserTest {
 protected:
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
    menu.AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(popup), "Edit");
  }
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
  struct Case {
    HMENU m;
    int pos;
    int id;
    const char* text;
  } cases[] = {{menu.m_hMenu, 0, -2, "Edit"}, {popup, 0, 100, "Cut"}, {popup, 1, 0, ""},
               {popup, 2, 101, "Paste"},     {popup, 3, -1, "More"}, {sub, 0, 300, "Deep"}};
  for (const Case& c : cases) {
    SkinMenuItem* item = Record(c.m, c.pos);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->id, c.id) << c.text;
    EXPECT_EQ(std::string(item->text), c.text);
  }
  EXPECT_TRUE(::GetMenuState(popup, 2, MF_BYPOSITION) & MF_GRAYED);
  EXPECT_TRUE(menu.ConvertToOwnerDraw(reinterpret_cast<HMENU>(0x7777), TRUE));  // not a menu
}

TEST_F(SkinMenuTest, ItemSizes) {
  HDC screen = ::GetDC(nullptr);
  TEXTMETRIC tm{};
  ::GetTextMetrics(screen, &tm);
  ::ReleaseDC(nullptr, screen);
  const std::string longText(300 / tm.tmAveCharWidth + 10, 'W');
  SkinMenuItem shortItem{100, "Cut"}, separator{0, ""}, longItem{101, longText.c_str()};
  struct Case {
    SkinMenuItem* item;
    UINT width, height;
  } cases[] = {{&shortItem, 180, 24},
               {&separator, 180, 2},
               {&longItem, static_cast<UINT>(longText.size()) * static_cast<UINT>(tm.tmAveCharWidth), 24}};
  for (const Case& c : cases) {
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
  bitmap.CreateBitmap(200, 80, 1, 32, nullptr);
  CBitmap* old = dc.SelectObject(&bitmap);
  dc.FillSolidRect(0, 0, 200, 80, 0xFFFFFF);
  SkinMenuItem separator{0, ""}, command{100, "Cut"}, checked{102, "Grid"};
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
  draw(nullptr, 50, 24, 0);  // no item data: nothing drawn
  EXPECT_EQ(dc.GetPixel(5, 2), RGB(100, 100, 100));   // the image column
  EXPECT_EQ(dc.GetPixel(190, 2), RGB(89, 89, 89));    // the text area
  EXPECT_EQ(dc.GetPixel(21, 25), RGB(89, 89, 89));    // the separator line starts at 22
  EXPECT_EQ(dc.GetPixel(22, 25), RGB(200, 200, 200));
  EXPECT_EQ(dc.GetPixel(190, 40), RGB(70, 112, 27));  // the selection bar, inset by 1
  EXPECT_EQ(dc.GetPixel(0, 40), RGB(255, 255, 255));
  EXPECT_EQ(dc.GetPixel(100, 60), RGB(255, 255, 255));
  dc.SelectObject(old);
}

TEST_F(SkinMenuTest, TheHookTakesTheBorderFromMenuWindows) {
  ParentWnd owner;
  ASSERT_TRUE(owner.Make(CRect(100, 100, 400, 300)));
  struct Case {
    BOOL hook;
    bool border;
  } cases[] = {{TRUE, false}, {FALSE, true}};
  for (const Case& c : cases) {
    CSkinMenu popup;
    popup.InstallHook(nullptr, c.hook);
    popup.CreatePopupMenu();
    popup.AppendMenu(MF_STRING, 100, "Cut");
    popup.AppendMenu(MF_STRING, 101, "Copy");
    popup.ConvertToOwnerDraw(popup.m_hMenu, FALSE);
    LONG style = 0;
    ModalDriver drive("#32768", nullptr, [&](HWND window) {
      ASSERT_NE(window, nullptr);
      style = ::GetWindowLong(window, GWL_STYLE);
      usertest::Press(VK_ESCAPE);
    });
    popup.TrackPopupMenu(TPM_LEFTALIGN, 150, 150, &owner);
    EXPECT_EQ((style & WS_BORDER) != 0, c.border);
    popup.RemoveHook();
    EXPECT_EQ(g_hSkinMenuHook, nullptr);
    CSkinMenu::FreeItemRecords(popup.m_hMenu);
  }
  owner.DestroyWindow();
}

TEST_F(SkinMenuTest, RemoveHookOfAnObjectThatDidNotInstallItDoesNothing) {
  CSkinMenu installer, other;
  installer.InstallHook(nullptr, TRUE);
  HHOOK hook = g_hSkinMenuHook;
  ASSERT_NE(hook, nullptr);
  other.RemoveHook();
  EXPECT_EQ(g_hSkinMenuHook, hook);
  installer.RemoveHook();
  EXPECT_EQ(g_hSkinMenuHook, nullptr);
  EXPECT_FALSE(installer.m_bHookInstalled);
}

}  // namespace
