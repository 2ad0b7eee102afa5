// CMenu: the MFC menu object over an HMENU. A CMenu that holds a menu destroys it when it is
// destroyed; menus reached through FromHandle are temporary objects of the calling thread.
// Owner-drawn items of a menu held by a CMenu are drawn and measured by its DrawItem and
// MeasureItem when the owner window hands WM_DRAWITEM / WM_MEASUREITEM to CWnd.
#pragma once

#include "platform/base/CString.h"
#include "platform/mfc/CObject.h"
#include "platform/user/WinUser.h"

class CWnd;

class CMenu : public CObject {
  DECLARE_DYNCREATE(CMenu)

 public:
  CMenu() = default;
  ~CMenu() override;
  CMenu(const CMenu&) = delete;
  CMenu& operator=(const CMenu&) = delete;

  HMENU m_hMenu = nullptr;

  operator HMENU() const { return m_hMenu; }  // NOLINT: as in MFC
  HMENU GetSafeHmenu() const { return m_hMenu; }
  static CMenu* FromHandle(HMENU menu);
  static CMenu* FromHandlePermanent(HMENU menu);
  BOOL Attach(HMENU menu);
  HMENU Detach();

  BOOL CreateMenu() { return Attach(::CreateMenu()); }
  BOOL CreatePopupMenu() { return Attach(::CreatePopupMenu()); }
  BOOL LoadMenu(UINT id);
  BOOL LoadMenu(LPCTSTR name);
  BOOL DestroyMenu();

  BOOL AppendMenu(UINT flags, UINT_PTR id = 0, LPCTSTR item = nullptr) {
    return ::AppendMenu(m_hMenu, flags, id, item);
  }
  BOOL InsertMenu(UINT position, UINT flags, UINT_PTR id = 0, LPCTSTR item = nullptr) {
    return ::InsertMenu(m_hMenu, position, flags, id, item);
  }
  BOOL ModifyMenu(UINT position, UINT flags, UINT_PTR id = 0, LPCTSTR item = nullptr) {
    return ::ModifyMenu(m_hMenu, position, flags, id, item);
  }
  BOOL RemoveMenu(UINT position, UINT flags) { return ::RemoveMenu(m_hMenu, position, flags); }
  BOOL DeleteMenu(UINT position, UINT flags) { return ::DeleteMenu(m_hMenu, position, flags); }
  BOOL InsertMenuItem(UINT item, LPMENUITEMINFO info, BOOL byPosition = FALSE) {
    return ::InsertMenuItem(m_hMenu, item, byPosition, info);
  }
  BOOL SetMenuItemInfo(UINT item, LPMENUITEMINFO info, BOOL byPosition = FALSE) {
    return ::SetMenuItemInfo(m_hMenu, item, byPosition, info);
  }
  BOOL GetMenuItemInfo(UINT item, LPMENUITEMINFO info, BOOL byPosition = FALSE) const {
    return ::GetMenuItemInfo(m_hMenu, item, byPosition, info);
  }
  UINT CheckMenuItem(UINT item, UINT check) { return static_cast<UINT>(::CheckMenuItem(m_hMenu, item, check)); }
  BOOL CheckMenuRadioItem(UINT first, UINT last, UINT item, UINT flags) {
    return ::CheckMenuRadioItem(m_hMenu, first, last, item, flags);
  }
  UINT EnableMenuItem(UINT item, UINT enable) { return static_cast<UINT>(::EnableMenuItem(m_hMenu, item, enable)); }
  UINT GetMenuItemCount() const { return static_cast<UINT>(::GetMenuItemCount(m_hMenu)); }
  UINT GetMenuItemID(int pos) const { return ::GetMenuItemID(m_hMenu, pos); }
  UINT GetMenuState(UINT id, UINT flags) const { return ::GetMenuState(m_hMenu, id, flags); }
  int GetMenuString(UINT id, LPTSTR buffer, int max, UINT flags) const {
    return ::GetMenuString(m_hMenu, id, buffer, max, flags);
  }
  int GetMenuString(UINT id, CString& text, UINT flags) const;
  CMenu* GetSubMenu(int pos) const { return FromHandle(::GetSubMenu(m_hMenu, pos)); }

  // Tracks the menu for `owner`; the owner's WM_MEASUREITEM reaches this menu's MeasureItem.
  BOOL TrackPopupMenu(UINT flags, int x, int y, CWnd* owner, LPCRECT rect = nullptr);
  BOOL TrackPopupMenuEx(UINT flags, int x, int y, CWnd* owner, LPTPMPARAMS params);

  virtual void DrawItem(LPDRAWITEMSTRUCT) {}
  virtual void MeasureItem(LPMEASUREITEMSTRUCT) {}
};
