#include "platform/mfc/CMenu.h"

#include "platform/mfc/AfxState.h"
#include "platform/mfc/CWnd.h"
#include "platform/res/Resources.h"

IMPLEMENT_DYNCREATE(CMenu, CObject)

CMenu::~CMenu() { DestroyMenu(); }

CMenu* CMenu::FromHandlePermanent(HMENU menu) {
  if (!menu) return nullptr;
  AfxThreadState& s = AfxState();
  auto it = s.permanentMenus.find(menu);
  return it == s.permanentMenus.end() ? nullptr : it->second;
}

CMenu* CMenu::FromHandle(HMENU menu) {
  if (!menu) return nullptr;
  if (CMenu* m = FromHandlePermanent(menu)) return m;
  AfxThreadState& s = AfxState();
  auto it = s.tempMenus.find(menu);
  if (it != s.tempMenus.end()) return it->second.get();
  if (s.tempMenus.size() >= 256) AfxPurgeTempMaps(false);
  auto m = std::make_unique<CMenu>();
  m->m_hMenu = menu;
  CMenu* raw = m.get();
  s.tempMenus.emplace(menu, std::move(m));
  return raw;
}

BOOL CMenu::Attach(HMENU menu) {
  if (!menu || m_hMenu) return FALSE;
  AfxThreadState& s = AfxState();
  auto t = s.tempMenus.find(menu);
  if (t != s.tempMenus.end()) {
    t->second->m_hMenu = nullptr;
    s.tempMenus.erase(t);
  }
  m_hMenu = menu;
  s.permanentMenus[menu] = this;
  return TRUE;
}

HMENU CMenu::Detach() {
  HMENU h = m_hMenu;
  if (h) {
    AfxThreadState& s = AfxState();
    auto it = s.permanentMenus.find(h);
    if (it != s.permanentMenus.end() && it->second == this) s.permanentMenus.erase(it);
  }
  m_hMenu = nullptr;
  return h;
}

BOOL CMenu::LoadMenu(UINT id) { return Attach(::LoadMenu(AfxGetResourceHandle(), MAKEINTRESOURCE(id))); }

BOOL CMenu::LoadMenu(LPCTSTR name) { return Attach(::LoadMenu(AfxGetResourceHandle(), name)); }

BOOL CMenu::DestroyMenu() {
  if (!m_hMenu) return FALSE;
  return ::DestroyMenu(Detach());
}

int CMenu::GetMenuString(UINT id, CString& text, UINT flags) const {
  int n = ::GetMenuString(m_hMenu, id, nullptr, 0, flags);
  char* buf = text.GetBuffer(n);
  int got = ::GetMenuString(m_hMenu, id, buf, n + 1, flags);
  text.ReleaseBuffer(got);
  return got;
}

BOOL CMenu::TrackPopupMenu(UINT flags, int x, int y, CWnd* owner, LPCRECT rect) {
  AfxThreadState& s = AfxState();
  HWND oldWindow = s.trackingWindow;
  HMENU oldMenu = s.trackingMenu;
  s.trackingWindow = owner ? owner->m_hWnd : nullptr;
  s.trackingMenu = m_hMenu;
  BOOL r = ::TrackPopupMenu(m_hMenu, flags, x, y, 0, owner ? owner->m_hWnd : nullptr, rect);
  AfxThreadState& after = AfxState();
  after.trackingWindow = oldWindow;
  after.trackingMenu = oldMenu;
  return r;
}

BOOL CMenu::TrackPopupMenuEx(UINT flags, int x, int y, CWnd* owner, LPTPMPARAMS params) {
  AfxThreadState& s = AfxState();
  HWND oldWindow = s.trackingWindow;
  HMENU oldMenu = s.trackingMenu;
  s.trackingWindow = owner ? owner->m_hWnd : nullptr;
  s.trackingMenu = m_hMenu;
  BOOL r = ::TrackPopupMenuEx(m_hMenu, flags, x, y, owner ? owner->m_hWnd : nullptr, params);
  AfxThreadState& after = AfxState();
  after.trackingWindow = oldWindow;
  after.trackingMenu = oldMenu;
  return r;
}
