// Menus: the table behind HMENU handles and the items of each menu. Internal to the module; the
// Win32 functions are in WinUser.h.
#pragma once

#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/user/WinUser.h"

namespace user {

struct MenuEntry {
  UINT type = MFT_STRING;  // MF_SEPARATOR, MF_OWNERDRAW, MF_BITMAP, MF_MENUBREAK, MF_MENUBARBREAK, ...
  UINT state = 0;          // MF_GRAYED, MF_DISABLED, MF_CHECKED, MF_HILITE, MF_DEFAULT
  UINT id = 0;             // for a popup item, the submenu's handle value (as Win32 reports it)
  HMENU sub = nullptr;
  std::string text;
  ULONG_PTR data = 0;
  HBITMAP bitmap = nullptr;

  bool IsSeparator() const { return (type & MF_SEPARATOR) != 0; }
  bool IsDisabled() const { return (state & (MF_GRAYED | MF_DISABLED)) != 0; }
};

// A copy of a menu's items, taken under the table's lock. Empty (and `valid` false) for a handle
// that is not a menu.
struct MenuSnapshot {
  bool valid = false;
  std::vector<MenuEntry> items;
};
MenuSnapshot SnapshotMenu(HMENU menu);

// The pop-up menus (PopupMenu.cpp): clean-up of a thread's tracking when a menu goes away.
void MenuDestroyed(HMENU menu);
// The items of a shown pop-up menu window (class "#32768") and their rectangles in its client
// coordinates, as it laid them out (the test driver's look at a menu, on the menu's thread).
std::vector<std::pair<MenuEntry, RECT>> MenuWindowItems(HWND menuWindow);

}  // namespace user
