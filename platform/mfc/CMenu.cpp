/*
 * Keeps CMenu objects and HMENU handles paired through two maps in the thread state:
 * permanentMenus for objects that took a handle with Attach, tempMenus for wrappers that
 * FromHandle makes on demand. Creating and loading go through Attach and destroying goes through
 * Detach, so a held handle leaves the map before the menu dies. The tracking calls also record the
 * menu and its owner window in that state for as long as the pop-up is open.
 */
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
  // Purged before the new wrapper goes in, so the pointer about to be returned is not among those
  // purged.
  if (s.tempMenus.size() >= 256) AfxPurgeTempMaps(false);
  auto m = std::make_unique<CMenu>();
  m->m_hMenu = menu;
  CMenu* raw = m.get();
  s.tempMenus.emplace(menu, std::move(m));
  return raw;
}

// A null handle, as from a failed load, or an object that already holds a menu gives FALSE and
// changes nothing.
BOOL CMenu::Attach(HMENU menu) {
  if (!menu || m_hMenu) return FALSE;
  AfxThreadState& s = AfxState();
  auto t = s.tempMenus.find(menu);
  if (t != s.tempMenus.end()) {
    // Cleared first because erasing the entry runs ~CMenu, which would otherwise destroy the menu
    // being attached.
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
    // Only an entry naming this object goes; a temporary wrapper must not unregister the permanent
    // owner of the same handle.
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

// The first call only measures. For "Open" it gives n = 4, and the second call passes 5 to make
// room for the terminating null.
int CMenu::GetMenuString(UINT id, CString& text, UINT flags) const {
  int n = ::GetMenuString(m_hMenu, id, nullptr, 0, flags);
  char* buf = text.GetBuffer(n);
  int got = ::GetMenuString(m_hMenu, id, buf, n + 1, flags);
  text.ReleaseBuffer(got);
  return got;
}

namespace {

// Makes `menu` the menu being tracked for `owner` while it lives (the owner's WM_MEASUREITEM and
// WM_DRAWITEM of owner-drawn items find it), and puts back the one before it (menus nest).
class TrackingScope {
 public:
  TrackingScope(HMENU menu, HWND owner) {
    AfxThreadState& s = AfxState();
    oldWindow_ = s.trackingWindow;
    oldMenu_ = s.trackingMenu;
    s.trackingWindow = owner;
    s.trackingMenu = menu;
  }
  ~TrackingScope() {
    AfxThreadState& s = AfxState();
    s.trackingWindow = oldWindow_;
    s.trackingMenu = oldMenu_;
  }
  TrackingScope(const TrackingScope&) = delete;
  TrackingScope& operator=(const TrackingScope&) = delete;

 private:
  HWND oldWindow_;
  HMENU oldMenu_;
};

}  // namespace

BOOL CMenu::TrackPopupMenu(UINT flags, int x, int y, CWnd* owner, LPCRECT rect) {
  HWND hwnd = owner ? owner->m_hWnd : nullptr;
  TrackingScope scope(m_hMenu, hwnd);
  return ::TrackPopupMenu(m_hMenu, flags, x, y, 0, hwnd, rect);
}

BOOL CMenu::TrackPopupMenuEx(UINT flags, int x, int y, CWnd* owner, LPTPMPARAMS params) {
  HWND hwnd = owner ? owner->m_hWnd : nullptr;
  TrackingScope scope(m_hMenu, hwnd);
  return ::TrackPopupMenuEx(m_hMenu, flags, x, y, hwnd, params);
}
