// Menus and their items: creation, insertion, change and removal by position or by command (a
// command is looked for in submenus too), check and enable states, queries, item information,
// menu resources and the system menu.
#include "platform/user/Menu.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "platform/res/Resources.h"
#include "platform/user/Internal.h"

namespace user {

namespace {

// Keeps menus in one process-wide table behind a mutex and gives callers handles instead of
// pointers. A public call takes the lock, turns the handle into a menu with Lookup, or finds an
// item and the menu that owns it with Locate, and uses the result only while the lock is held. A
// submenu is stored in its parent item as a handle too, so one that has been destroyed simply
// stops resolving. The mutex is not recursive: code that destroys submenus first notes their
// handles, releases the lock and then calls DestroyMenu. Resource and system menus are built
// through the public calls, without the table lock.
constexpr uintptr_t kMenuTag = 0x6D000000;

struct MenuObj {
  bool popup = false;
  std::vector<MenuEntry> items;
};

// The slots and generations vectors grow together and share an index. A slot holds its menu by
// unique_ptr, so growth of the vector does not move a MenuObj that a caller is using under the
// lock.
struct MenuTable {
  std::mutex m;
  std::vector<std::unique_ptr<MenuObj>> slots{1};  // [0] unused
  std::vector<uint8_t> generations{0};
  std::vector<uint32_t> freeSlots;
};

MenuTable& T() {
  static MenuTable* t = new MenuTable();  // menus may be touched by exit handlers
  return *t;
}

// Packs tag, generation and index into one value: index 5 with generation 2 gives 0x6D020005. The
// index must fit in 16 bits, or it would run into the generation.
HMENU MakeHandle(uint32_t index, uint8_t gen) {
  return reinterpret_cast<HMENU>(kMenuTag | (static_cast<uintptr_t>(gen) << 16) | index);
}

// Lock held.
MenuObj* Lookup(HMENU h) {
  uintptr_t v = reinterpret_cast<uintptr_t>(h);
  // Clearing the low 24 bits must leave exactly the tag, which turns away null and values of
  // another kind before the index is used.
  if ((v & ~uintptr_t{0xFFFFFF}) != kMenuTag) return nullptr;
  uint32_t index = static_cast<uint32_t>(v & 0xFFFF);
  uint8_t gen = static_cast<uint8_t>((v >> 16) & 0xFF);
  MenuTable& t = T();
  // A stale handle fails on its generation even when its slot has been given to a newer menu.
  if (index == 0 || index >= t.slots.size() || t.generations[index] != gen) return nullptr;
  return t.slots[index].get();
}

HMENU NewMenu(bool popup) {
  MenuTable& t = T();
  std::lock_guard<std::mutex> l(t.m);
  uint32_t index;
  if (!t.freeSlots.empty()) {
    // The slot freed last is reused first; the table grows only when no slot is free.
    index = t.freeSlots.back();
    t.freeSlots.pop_back();
  } else {
    // Indices run from 1 to 0xFFFF, the largest that a handle can carry. With that many menus
    // alive the call returns null.
    if (t.slots.size() > 0xFFFF) return nullptr;
    index = static_cast<uint32_t>(t.slots.size());
    t.slots.emplace_back();
    t.generations.push_back(0);
  }
  // Steps through 1 to 255 and back to 1, so a live menu never has generation 0: 0 gives 1, 254
  // gives 255, and 255 % 255 + 1 gives 1 again.
  uint8_t gen = static_cast<uint8_t>(t.generations[index] % 0xFF + 1);
  t.generations[index] = gen;
  t.slots[index] = std::make_unique<MenuObj>();
  t.slots[index]->popup = popup;
  return MakeHandle(index, gen);
}

// The menu and the position of an item (lock held); by command the submenus are searched too.
bool Locate(HMENU menu, UINT item, bool byPosition, MenuObj** owner, size_t* pos, int depth = 0) {
  MenuObj* m = Lookup(menu);
  // The depth limit ends the recursion if menus have been linked in a ring, since insertion
  // refuses only a menu placed directly in itself. A submenu handle that no longer resolves just
  // yields no match.
  if (!m || depth > 32) return false;
  if (byPosition) {
    if (item >= m->items.size()) return false;
    *owner = m;
    *pos = item;
    return true;
  }
  for (size_t i = 0; i < m->items.size(); ++i) {
    const MenuEntry& e = m->items[i];
    // Popup items are passed over here because their id normally holds a handle value; they are
    // tried last. Items of this menu win over those of its submenus, and among duplicate ids the
    // first one wins. When nothing matches, owner and pos are left as they were.
    if (!e.sub && e.id == item && !e.IsSeparator()) {
      *owner = m;
      *pos = i;
      return true;
    }
  }
  for (size_t i = 0; i < m->items.size(); ++i)
    if (m->items[i].sub && Locate(m->items[i].sub, item, false, owner, pos, depth + 1)) return true;
  // A popup item may be named by its submenu's handle value.
  for (size_t i = 0; i < m->items.size(); ++i)
    if (m->items[i].sub && m->items[i].id == item) {
      *owner = m;
      *pos = i;
      return true;
    }
  return false;
}

// An item made from MF_ flags and the id / text arguments of AppendMenu and its companions.
MenuEntry EntryFrom(UINT flags, UINT_PTR idNewItem, LPCSTR newItem) {
  MenuEntry e;
  e.type =
      flags & (MF_SEPARATOR | MF_OWNERDRAW | MF_BITMAP | MF_MENUBREAK | MF_MENUBARBREAK | MF_HELP | MFT_RADIOCHECK);
  e.state = flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_HILITE | MF_DEFAULT);
  if (flags & MF_POPUP) {
    e.sub = reinterpret_cast<HMENU>(idNewItem);
    // The whole handle survives the cast to UINT, because the tag, generation and index fit in 32
    // bits. Locate can therefore find a popup item by this value.
    e.id = static_cast<UINT>(idNewItem);
  } else {
    e.id = static_cast<UINT>(idNewItem);
  }
  if (flags & MF_OWNERDRAW)
    e.data = reinterpret_cast<ULONG_PTR>(newItem);
  else if (flags & MF_BITMAP)
    e.bitmap = reinterpret_cast<HBITMAP>(const_cast<LPSTR>(newItem));
  else if (!(flags & MF_SEPARATOR) && newItem && !IS_INTRESOURCE(newItem))
    e.text = newItem;
  return e;
}

// Frees one menu under the lock, then notifies and goes down into its submenus with the lock
// released, since the recursive call locks again. A submenu that is already gone, or that was
// reached twice, ends at the failed Lookup.
void DestroyTree(HMENU menu, int depth) {
  std::vector<HMENU> subs;
  {
    MenuTable& t = T();
    std::lock_guard<std::mutex> l(t.m);
    MenuObj* m = Lookup(menu);
    if (!m) return;
    // The handles are copied out now because the reset below destroys the items that hold them.
    for (const MenuEntry& e : m->items)
      if (e.sub) subs.push_back(e.sub);
    uintptr_t v = reinterpret_cast<uintptr_t>(menu);
    uint32_t index = static_cast<uint32_t>(v & 0xFFFF);
    t.slots[index].reset();
    // Moving the generation on at once makes old handles invalid before the slot is reused. A slot
    // first used with generation 1 is left at 2, and its next menu gets 3.
    t.generations[index] = static_cast<uint8_t>(t.generations[index] % 0xFF + 1);
    t.freeSlots.push_back(index);
  }
  MenuDestroyed(menu);
  if (depth < 32)
    for (HMENU s : subs) DestroyTree(s, depth + 1);
}

// Must be called without the table lock, as the calls it makes take it themselves. Only the listed
// flag bits are taken from the resource; whether an item is a popup or a separator is decided by
// its own tests.
void AddResourceItems(HMENU menu, const std::vector<res::MenuItem>& items, int depth) {
  for (const res::MenuItem& it : items) {
    UINT flags = it.flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_MENUBARBREAK | MF_MENUBREAK | MF_HELP);
    if (it.IsSeparator()) {
      // At the depth limit a popup is no longer expanded and falls through to the last branch as
      // an ordinary text item.
      AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
    } else if (it.IsPopup() && depth < 32) {
      HMENU sub = CreatePopupMenu();
      // The submenu is filled before it is attached, so the parent does not show a half-built
      // popup to other threads.
      AddResourceItems(sub, it.items, depth + 1);
      AppendMenu(menu, flags | MF_POPUP, reinterpret_cast<UINT_PTR>(sub), it.text.c_str());
    } else {
      AppendMenu(menu, flags | MF_STRING, it.id, it.text.c_str());
    }
  }
}

}  // namespace

// Copies the items so that the caller can walk them without the lock. Submenus are copied as
// handles only and need a snapshot of their own.
MenuSnapshot SnapshotMenu(HMENU menu) {
  MenuTable& t = T();
  std::lock_guard<std::mutex> l(t.m);
  MenuSnapshot s;
  if (MenuObj* m = Lookup(menu)) {
    s.valid = true;
    s.items = m->items;
  }
  return s;
}

}  // namespace user

using namespace user;

HMENU CreateMenu() { return NewMenu(false); }
HMENU CreatePopupMenu() { return NewMenu(true); }

// The lock is released between the check and the destruction, so DestroyTree looks the handle up
// again and does nothing if another thread was faster.
BOOL DestroyMenu(HMENU menu) {
  if (!IsMenu(menu)) return FALSE;
  DestroyTree(menu, 0);
  return TRUE;
}

BOOL IsMenu(HMENU menu) {
  std::lock_guard<std::mutex> l(T().m);
  return Lookup(menu) ? TRUE : FALSE;
}

// By position the item goes before the one now at that place, and a position past the end appends.
// By command it goes before the item found, which may be in a submenu, and an unknown command
// fails.
BOOL InsertMenu(HMENU menu, UINT position, UINT flags, UINT_PTR idNewItem, LPCSTR newItem) {
  std::lock_guard<std::mutex> l(T().m);
  MenuObj* m = Lookup(menu);
  if (!m) return FALSE;
  // A popup needs a live submenu handle that is not the menu itself. The test comes before the
  // insertion, so a refusal changes nothing.
  if ((flags & MF_POPUP) && (!Lookup(reinterpret_cast<HMENU>(idNewItem)) || reinterpret_cast<HMENU>(idNewItem) == menu))
    return FALSE;
  MenuEntry e = EntryFrom(flags, idNewItem, newItem);
  if (flags & MF_BYPOSITION) {
    size_t at = position >= m->items.size() ? m->items.size() : position;
    m->items.insert(m->items.begin() + static_cast<long>(at), e);
    return TRUE;
  }
  MenuObj* owner = nullptr;
  size_t pos = 0;
  // By command, -1 means the end of this menu and is not searched for as an id.
  if (position == static_cast<UINT>(-1)) {
    m->items.push_back(e);
    return TRUE;
  }
  if (!Locate(menu, position, false, &owner, &pos)) return FALSE;
  owner->items.insert(owner->items.begin() + static_cast<long>(pos), e);
  return TRUE;
}

BOOL AppendMenu(HMENU menu, UINT flags, UINT_PTR idNewItem, LPCSTR newItem) {
  // Position -1 is the largest UINT, so InsertMenu clamps it to the item count and the new item
  // lands last.
  return InsertMenu(menu, static_cast<UINT>(-1), (flags & ~MF_BYPOSITION) | MF_BYPOSITION, idNewItem, newItem);
}

// Replaces the item as a whole, so old text, state and data do not carry over. The old submenu is
// destroyed unless the new item uses the same handle.
BOOL ModifyMenu(HMENU menu, UINT position, UINT flags, UINT_PTR idNewItem, LPCSTR newItem) {
  HMENU dropped = nullptr;
  {
    std::lock_guard<std::mutex> l(T().m);
    MenuObj* owner = nullptr;
    size_t pos = 0;
    if (!Locate(menu, position, (flags & MF_BYPOSITION) != 0, &owner, &pos)) return FALSE;
    if ((flags & MF_POPUP) && !Lookup(reinterpret_cast<HMENU>(idNewItem))) return FALSE;
    MenuEntry e = EntryFrom(flags, idNewItem, newItem);
    MenuEntry& old = owner->items[pos];
    if (old.sub && old.sub != e.sub) dropped = old.sub;
    old = e;
  }
  // Outside the inner block on purpose: DestroyMenu takes the same mutex and would block on it
  // while it was held.
  if (dropped) DestroyMenu(dropped);
  return TRUE;
}

// Only unlinks the item. Its submenu stays alive and the caller can go on using the handle,
// whereas DeleteMenu destroys it.
BOOL RemoveMenu(HMENU menu, UINT position, UINT flags) {
  std::lock_guard<std::mutex> l(T().m);
  MenuObj* owner = nullptr;
  size_t pos = 0;
  if (!Locate(menu, position, (flags & MF_BYPOSITION) != 0, &owner, &pos)) return FALSE;
  owner->items.erase(owner->items.begin() + static_cast<long>(pos));
  return TRUE;
}

BOOL DeleteMenu(HMENU menu, UINT position, UINT flags) {
  HMENU sub = nullptr;
  {
    std::lock_guard<std::mutex> l(T().m);
    MenuObj* owner = nullptr;
    size_t pos = 0;
    if (!Locate(menu, position, (flags & MF_BYPOSITION) != 0, &owner, &pos)) return FALSE;
    // The handle has to be read before the erase, which destroys the entry.
    sub = owner->items[pos].sub;
    owner->items.erase(owner->items.begin() + static_cast<long>(pos));
  }
  if (sub) DestroyMenu(sub);
  return TRUE;
}

namespace {

// Writes just the fields that fMask asks for. The lock must be held, as the entry belongs to the
// table.
void ToInfo(const MenuEntry& e, LPMENUITEMINFO info) {
  if (info->fMask & (MIIM_TYPE | MIIM_FTYPE)) info->fType = e.type;
  if (info->fMask & MIIM_STATE) info->fState = e.state;
  if (info->fMask & MIIM_ID) info->wID = e.id;
  if (info->fMask & MIIM_SUBMENU) info->hSubMenu = e.sub;
  if (info->fMask & MIIM_DATA) info->dwItemData = e.data;
  if (info->fMask & MIIM_BITMAP) info->hbmpItem = e.bitmap;
  // On entry cch is the buffer size. Without a buffer it returns the text length without a
  // terminator, so "Open" gives 4 and the caller allocates 5 for the second call.
  if (info->fMask & (MIIM_TYPE | MIIM_STRING)) {
    bool isText = !(e.type & (MF_SEPARATOR | MF_OWNERDRAW | MF_BITMAP));
    if ((info->fMask & MIIM_TYPE) && !isText) {
      info->dwTypeData = (e.type & MF_OWNERDRAW) ? reinterpret_cast<LPSTR>(e.data) : nullptr;
    } else if (info->dwTypeData && info->cch > 0) {
      info->cch = static_cast<UINT>(CopyText(e.text, info->dwTypeData, static_cast<int>(info->cch)));
    } else {
      info->cch = static_cast<UINT>(e.text.size());
    }
  }
}

// Changes just the fields named in fMask, with the lock held for Lookup. The one failure, a dead
// submenu handle, is found before the entry is touched.
bool FromInfo(MenuEntry& e, LPCMENUITEMINFO info) {
  if (info->fMask & MIIM_SUBMENU) {
    if (info->hSubMenu && !Lookup(info->hSubMenu)) return false;
    e.sub = info->hSubMenu;
    // Set before MIIM_ID is handled below, so an id given explicitly replaces the handle value.
    if (e.sub) e.id = static_cast<UINT>(reinterpret_cast<uintptr_t>(e.sub));
  }
  if (info->fMask & (MIIM_TYPE | MIIM_FTYPE)) e.type = info->fType;
  if (info->fMask & MIIM_STATE)
    e.state = info->fState & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_HILITE | MF_DEFAULT);
  if (info->fMask & MIIM_ID) e.id = info->wID;
  if (info->fMask & MIIM_DATA) e.data = info->dwItemData;
  if (info->fMask & MIIM_BITMAP) e.bitmap = info->hbmpItem;
  if (info->fMask & (MIIM_TYPE | MIIM_STRING)) {
    // Relies on the type having been stored above: the new type, not the old one, decides whether
    // dwTypeData is text or owner-draw data.
    bool isText = !(e.type & (MF_SEPARATOR | MF_OWNERDRAW | MF_BITMAP));
    if (isText || (info->fMask & MIIM_STRING))
      e.text = info->dwTypeData && !IS_INTRESOURCE(info->dwTypeData) ? info->dwTypeData : "";
    else if ((info->fMask & MIIM_TYPE) && (e.type & MF_OWNERDRAW))
      e.data = reinterpret_cast<ULONG_PTR>(info->dwTypeData);
  }
  return true;
}

}  // namespace

BOOL InsertMenuItem(HMENU menu, UINT item, BOOL byPosition, LPCMENUITEMINFO info) {
  if (!info) return FALSE;
  std::lock_guard<std::mutex> l(T().m);
  MenuObj* m = Lookup(menu);
  if (!m) return FALSE;
  MenuEntry e;
  if (!FromInfo(e, info)) return FALSE;
  MenuObj* owner = m;
  size_t pos = m->items.size();
  if (byPosition) {
    pos = std::min<size_t>(item, m->items.size());
  } else if (!Locate(menu, item, false, &owner, &pos)) {
    // An unknown command appends to the menu itself, where InsertMenu would fail.
    owner = m;
    pos = m->items.size();
  }
  owner->items.insert(owner->items.begin() + static_cast<long>(pos), e);
  return TRUE;
}

BOOL SetMenuItemInfo(HMENU menu, UINT item, BOOL byPosition, LPCMENUITEMINFO info) {
  if (!info) return FALSE;
  std::lock_guard<std::mutex> l(T().m);
  MenuObj* owner = nullptr;
  size_t pos = 0;
  if (!Locate(menu, item, byPosition != FALSE, &owner, &pos)) return FALSE;
  // Works on a copy so that fields not in the mask keep their values. Unlike ModifyMenu, it does
  // not destroy a submenu that gets replaced.
  MenuEntry e = owner->items[pos];
  if (!FromInfo(e, info)) return FALSE;
  owner->items[pos] = e;
  return TRUE;
}

BOOL GetMenuItemInfo(HMENU menu, UINT item, BOOL byPosition, LPMENUITEMINFO info) {
  if (!info) return FALSE;
  std::lock_guard<std::mutex> l(T().m);
  MenuObj* owner = nullptr;
  size_t pos = 0;
  if (!Locate(menu, item, byPosition != FALSE, &owner, &pos)) return FALSE;
  ToInfo(owner->items[pos], info);
  return TRUE;
}

// Returns the previous check bit, so checking an unchecked item gives 0, and -1 means that the
// item was not found.
DWORD CheckMenuItem(HMENU menu, UINT item, UINT check) {
  std::lock_guard<std::mutex> l(T().m);
  MenuObj* owner = nullptr;
  size_t pos = 0;
  if (!Locate(menu, item, (check & MF_BYPOSITION) != 0, &owner, &pos)) return static_cast<DWORD>(-1);
  MenuEntry& e = owner->items[pos];
  DWORD old = e.state & MF_CHECKED;
  e.state = (e.state & ~MF_CHECKED) | (check & MF_CHECKED);
  return old;
}

// Checks one item of an inclusive range and unchecks the others. The result is TRUE only if the
// item to check was found within the range; otherwise the range may still have been cleared.
BOOL CheckMenuRadioItem(HMENU menu, UINT first, UINT last, UINT check, UINT flags) {
  std::lock_guard<std::mutex> l(T().m);
  bool byPos = (flags & MF_BYPOSITION) != 0;
  bool found = false;
  if (byPos) {
    MenuObj* m = Lookup(menu);
    if (!m) return FALSE;
    for (UINT i = first; i <= last && i < m->items.size(); ++i) {
      MenuEntry& e = m->items[i];
      e.state = (e.state & ~MF_CHECKED) | (i == check ? MF_CHECKED : 0);
      if (i == check) {
        e.type |= MFT_RADIOCHECK;
        found = true;
      }
    }
    return found ? TRUE : FALSE;
  }
  for (UINT id = first; id <= last; ++id) {
    MenuObj* owner = nullptr;
    size_t pos = 0;
    // Ids in the range need not all exist, and those that do may sit in different submenus, so
    // each id is looked up afresh.
    if (!Locate(menu, id, false, &owner, &pos)) continue;
    MenuEntry& e = owner->items[pos];
    e.state = (e.state & ~MF_CHECKED) | (id == check ? MF_CHECKED : 0);
    if (id == check) {
      e.type |= MFT_RADIOCHECK;
      found = true;
    }
    if (id == last) break;
  }
  return found ? TRUE : FALSE;
}

// Replaces both bits with those in enable and returns the old pair. Passing neither bit for a
// grayed item returns MF_GRAYED and leaves it enabled; a missing item gives -1.
BOOL EnableMenuItem(HMENU menu, UINT item, UINT enable) {
  std::lock_guard<std::mutex> l(T().m);
  MenuObj* owner = nullptr;
  size_t pos = 0;
  if (!Locate(menu, item, (enable & MF_BYPOSITION) != 0, &owner, &pos)) return -1;
  MenuEntry& e = owner->items[pos];
  UINT old = e.state & (MF_GRAYED | MF_DISABLED);
  e.state = (e.state & ~(MF_GRAYED | MF_DISABLED)) | (enable & (MF_GRAYED | MF_DISABLED));
  return static_cast<BOOL>(old);
}

int GetMenuItemCount(HMENU menu) {
  std::lock_guard<std::mutex> l(T().m);
  MenuObj* m = Lookup(menu);
  return m ? static_cast<int>(m->items.size()) : -1;
}

// A popup item gives -1, the same as a bad menu or position, so GetSubMenu is needed to tell them
// apart.
UINT GetMenuItemID(HMENU menu, int pos) {
  std::lock_guard<std::mutex> l(T().m);
  MenuObj* m = Lookup(menu);
  if (!m || pos < 0 || static_cast<size_t>(pos) >= m->items.size()) return static_cast<UINT>(-1);
  const MenuEntry& e = m->items[static_cast<size_t>(pos)];
  return e.sub ? static_cast<UINT>(-1) : e.id;
}

HMENU GetSubMenu(HMENU menu, int pos) {
  std::lock_guard<std::mutex> l(T().m);
  MenuObj* m = Lookup(menu);
  if (!m || pos < 0 || static_cast<size_t>(pos) >= m->items.size()) return nullptr;
  return m->items[static_cast<size_t>(pos)].sub;
}

UINT GetMenuState(HMENU menu, UINT item, UINT flags) {
  std::lock_guard<std::mutex> l(T().m);
  MenuObj* owner = nullptr;
  size_t pos = 0;
  if (!Locate(menu, item, (flags & MF_BYPOSITION) != 0, &owner, &pos)) return static_cast<UINT>(-1);
  const MenuEntry& e = owner->items[pos];
  UINT bits = (e.type & (MF_SEPARATOR | MF_OWNERDRAW | MF_BITMAP | MF_MENUBREAK | MF_MENUBARBREAK)) |
              (e.state & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_HILITE));
  if (e.sub) {
    MenuObj* s = Lookup(e.sub);
    UINT count = s ? static_cast<UINT>(s->items.size()) : 0;
    // The item count takes the place of the bits above the low byte. A checked popup with 3 items
    // gives 0x300 | 0x08 | 0x10 = 0x318. A submenu that no longer exists counts as 0 items.
    return (count << 8) | (bits & 0xFF) | MF_POPUP;
  }
  return bits;
}

int GetMenuString(HMENU menu, UINT item, LPSTR buffer, int maxCount, UINT flags) {
  std::lock_guard<std::mutex> l(T().m);
  MenuObj* owner = nullptr;
  size_t pos = 0;
  if (!Locate(menu, item, (flags & MF_BYPOSITION) != 0, &owner, &pos)) return 0;
  const std::string& text = owner->items[pos].text;
  if (!buffer || maxCount <= 0) return static_cast<int>(text.size());
  return CopyText(text, buffer, maxCount);
}

HMENU LoadMenu(HINSTANCE instance, LPCSTR name) {
  // Only integer resource ids are accepted; a name given as a string returns null.
  if (!name || !IS_INTRESOURCE(name)) return nullptr;
  const res::Menu* m = res::FindMenu(instance, static_cast<UINT>(reinterpret_cast<uintptr_t>(name)));
  if (!m) return nullptr;
  HMENU menu = CreateMenu();
  if (menu) AddResourceItems(menu, m->items, 0);
  return menu;
}

// Builds the menu on first request and keeps its handle in the window. With revert it detaches and
// destroys the menu and returns null, so the next plain call builds a fresh one.
HMENU GetSystemMenu(HWND hwnd, BOOL revert) {
  HMENU existing;
  {
    auto l = LockState();
    Wnd* w = FindAlive(hwnd);
    if (!w || !(w->style & WS_SYSMENU)) return nullptr;
    existing = w->systemMenu;
    if (revert) w->systemMenu = nullptr;
  }
  if (revert) {
    if (existing) DestroyMenu(existing);
    return nullptr;
  }
  // The program may have destroyed the menu itself, which leaves a stale handle in the window; a
  // new menu is then built.
  if (existing && IsMenu(existing)) return existing;
  HMENU m = CreatePopupMenu();
  AppendMenu(m, MF_STRING, SC_RESTORE, "&Restore");
  AppendMenu(m, MF_STRING, SC_MOVE, "&Move");
  AppendMenu(m, MF_STRING, SC_SIZE, "&Size");
  AppendMenu(m, MF_STRING, SC_MINIMIZE, "Mi&nimize");
  AppendMenu(m, MF_STRING, SC_MAXIMIZE, "Ma&ximize");
  AppendMenu(m, MF_SEPARATOR, 0, nullptr);
  AppendMenu(m, MF_STRING, SC_CLOSE, "&Close\tAlt+F4");
  auto l = LockState();
  // The state lock was not held while the menu was built, so the window may be gone by now. It is
  // looked up again, and without it the new menu has no owner and must be destroyed here.
  Wnd* w = FindAlive(hwnd);
  if (!w) {
    l.unlock();
    DestroyMenu(m);
    return nullptr;
  }
  w->systemMenu = m;
  return m;
}
