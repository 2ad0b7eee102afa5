/*
 * Skins pop-up menus in two halves that work side by side. One half swaps menu items for
 * owner-drawn ones carrying a heap record with id and text; measuring and drawing start from that
 * record, and a command id leads through the id array to the picture at the same index. The other
 * half is a thread hook that puts its own window procedure in front of new menu windows, with the
 * hook and the previous procedure kept in process-wide variables. Records have to be freed while
 * the menu still exists.
 */
#include "ReUse/Control/SkinMenu/SkinMenu.h"

#include <algorithm>
#include <cstring>

#include "ReUse/Control/Support/BitmapResource.h"
#include "platform/base/Thread.h"
#include "platform/res/Resources.h"

HHOOK g_hSkinMenuHook = nullptr;
WNDPROC g_pfnMenuOldProc = nullptr;

namespace {

// The check mark prefix of checked items: U+203B U+221A.
const char kCheckPrefix[] = "\xE2\x80\xBB\xE2\x88\x9A";

// Counts UTF-8 characters rather than bytes by skipping continuation bytes (binary 10xxxxxx):
// kCheckPrefix has 6 bytes and counts as 2. MeasureItem would make menus with non-ASCII text too
// wide if it used the byte length.
int CharacterCount(const CString& text) {
  int n = 0;
  for (const char* p = text; *p; ++p)
    if ((static_cast<unsigned char>(*p) & 0xC0) != 0x80) ++n;
  return n;
}

COLORREF ToColorRef(const Gdiplus::Color& c) { return RGB(c.GetR(), c.GetG(), c.GetB()); }

}  // namespace

LRESULT CALLBACK SkinMenuWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  WNDPROC old = g_pfnMenuOldProc;
  switch (message) {
    case WM_CREATE: {
      // The old procedure runs first, so the window is set up before the border bits are taken out
      // of its styles.
      LRESULT result = ::CallWindowProc(old, hwnd, message, wParam, lParam);
      ::SetWindowLong(hwnd, GWL_STYLE, ::GetWindowLong(hwnd, GWL_STYLE) & ~WS_BORDER);
      ::SetWindowLong(hwnd, GWL_EXSTYLE,
                      ::GetWindowLong(hwnd, GWL_EXSTYLE) & ~(WS_EX_DLGMODALFRAME | WS_EX_WINDOWEDGE));
      return result;
    }
    case WM_WINDOWPOSCHANGING: {
      auto* pos = reinterpret_cast<WINDOWPOS*>(lParam);
      // Takes off room for the removed border: with a border metric of 1, a width of 200 becomes
      // 200 - (2 * 1 + 4) = 194. Under SWP_NOSIZE cx and cy carry no meaning and stay untouched.
      if (pos && !(pos->flags & SWP_NOSIZE)) {
        pos->cx -= 2 * ::GetSystemMetrics(SM_CXBORDER) + 4;
        pos->cy -= 2 * ::GetSystemMetrics(SM_CYBORDER) + 4;
      }
      ::CallWindowProc(old, hwnd, message, wParam, lParam);
      return 0;
    }
    case WM_GETICON: return 0;
    // Narrowed to the client area, so that a print request does not bring the frame back.
    case WM_PRINT: return ::CallWindowProc(old, hwnd, WM_PRINTCLIENT, wParam, lParam);
    default: return ::CallWindowProc(old, hwnd, message, wParam, lParam);
  }
}

LRESULT CALLBACK SkinMenuCallWndProc(int code, WPARAM wParam, LPARAM lParam) {
  auto* cwp = reinterpret_cast<CWPSTRUCT*>(lParam);
  if (code == HC_ACTION && cwp && cwp->message == WM_CREATE) {
    // At most 9 characters and the terminator are copied. The wanted name has 6, so a longer class
    // name that is cut short still cannot compare equal.
    char name[11] = {};
    ::GetClassName(cwp->hwnd, name, 10);
    WNDPROC current = reinterpret_cast<WNDPROC>(::GetWindowLongPtr(cwp->hwnd, GWLP_WNDPROC));
    // A window that already runs SkinMenuWndProc is skipped: saving that address as the old
    // procedure would make it call itself without end.
    if (std::strcmp(name, "#32768") == 0 && current != &SkinMenuWndProc) {
      g_pfnMenuOldProc = current;
      ::SetWindowLongPtr(cwp->hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&SkinMenuWndProc));
    }
  }
  return ::CallNextHookEx(g_hSkinMenuHook, code, wParam, lParam);
}

CSkinMenu::CSkinMenu() = default;

// Hooks the calling thread only, so call it on the thread that shows the menu. With bEnable FALSE
// nothing is hooked, and the flag makes RemoveHook return at once.
void CSkinMenu::InstallHook(HINSTANCE hInstance, BOOL bEnable) {
  m_bHookInstalled = bEnable;
  if (bEnable)
    g_hSkinMenuHook = ::SetWindowsHookEx(WH_CALLWNDPROC, &SkinMenuCallWndProc, hInstance, ::GetCurrentThreadId());
}

void CSkinMenu::RemoveHook() {
  if (!m_bHookInstalled) return;
  ::UnhookWindowsHookEx(g_hSkinMenuHook);
  g_hSkinMenuHook = nullptr;
  m_bHookInstalled = FALSE;
}

// Walks the menu by position and calls itself for submenus. The menu merely points to the new
// records, so they live until FreeItemRecords deletes them. A handle that is no menu counts as
// success.
BOOL CSkinMenu::ConvertToOwnerDraw(HMENU hMenu, BOOL bTopLevel) {
  if (!::IsMenu(hMenu)) return TRUE;
  const int count = ::GetMenuItemCount(hMenu);
  for (int pos = 0; pos < count; ++pos) {
    HMENU sub = ::GetSubMenu(hMenu, pos);
    auto* item = new SkinMenuItem;
    UINT id = ::GetMenuItemID(hMenu, pos);
    // A separator reports id 0, which is how DrawItem and MeasureItem recognise it later. Pop-ups
    // have no command id and get a negative marker instead.
    item->id = sub ? (bTopLevel ? -2 : -1) : static_cast<int>(id);
    char text[512] = {};
    ::GetMenuString(hMenu, static_cast<UINT>(pos), text, sizeof(text), MF_BYPOSITION);
    // The text must be saved before ModifyMenu, because an owner-drawn item holds the record
    // pointer in place of its string.
    item->text = text;
    // ModifyMenu sets the state anew, so a checked or grey item would lose its look if these bits
    // were not carried over.
    UINT state = ::GetMenuState(hMenu, static_cast<UINT>(pos), MF_BYPOSITION) & (MF_GRAYED | MF_DISABLED | MF_CHECKED);
    UINT flags = MF_BYPOSITION | MF_OWNERDRAW | state;
    UINT_PTR newId = static_cast<UINT_PTR>(static_cast<UINT>(item->id));
    // With MF_POPUP the id argument has to be the submenu handle; the marker -1 or -2 then exists
    // in the record alone.
    if (sub) {
      flags |= MF_POPUP;
      newId = reinterpret_cast<UINT_PTR>(sub);
    }
    ::ModifyMenu(hMenu, static_cast<UINT>(pos), flags, newId, reinterpret_cast<LPCSTR>(item));
    if (sub) ConvertToOwnerDraw(sub, FALSE);
  }
  return TRUE;
}

// Deletes whatever item data it finds as a SkinMenuItem, so the data must be null or come from
// ConvertToOwnerDraw.
void CSkinMenu::FreeItemRecords(HMENU hMenu) {
  if (!::IsMenu(hMenu)) return;
  const int count = ::GetMenuItemCount(hMenu);
  for (int pos = 0; pos < count; ++pos) {
    MENUITEMINFO info{};
    info.cbSize = sizeof(info);
    info.fMask = MIIM_DATA | MIIM_SUBMENU;
    if (!::GetMenuItemInfo(hMenu, static_cast<UINT>(pos), TRUE, &info)) continue;
    delete reinterpret_cast<SkinMenuItem*>(info.dwItemData);
    // The narrower mask writes back the item data and leaves the submenu alone. With the data at 0
    // a second pass deletes null, and drawing finds no record instead of a freed one.
    info.fMask = MIIM_DATA;
    info.dwItemData = 0;
    ::SetMenuItemInfo(hMenu, static_cast<UINT>(pos), TRUE, &info);
    if (info.hSubMenu) FreeItemRecords(info.hSubMenu);
  }
}

// The result of the picture loading is not passed on: if it fails, the items are still converted
// and simply show no pictures.
BOOL CSkinMenu::AttachMenu(HMENU hMenu, LPCTSTR toolbarResource, int cx, int nGrow) {
  Attach(hMenu);
  ConvertToOwnerDraw(hMenu, TRUE);
  LoadToolbarImages(toolbarResource, cx, nGrow, &m_imageList, &m_arrCommandIds);
  return TRUE;
}

int CSkinMenu::LoadToolbarImages(LPCTSTR toolbarResource, int cx, int nGrow, CImageList* images, CUIntArray* ids) {
  // The toolbar resource of the current resource module (or of the built-in one) gives the
  // commands, its bitmap of the same id the pictures; no toolbar window is needed for that.
  // A list that already holds pictures is kept as it is: its pictures and the ids would no longer
  // pair up.
  if (!toolbarResource || !images || !ids || !IS_INTRESOURCE(toolbarResource) || cx <= 0 || images->GetSafeHandle())
    return -1;
  const UINT id = LOWORD(reinterpret_cast<uintptr_t>(toolbarResource));
  const res::Toolbar* toolbar = res::FindToolbar(AfxGetResourceHandle(), id);
  if (!toolbar) toolbar = res::FindToolbar(res::BuiltinModule(), id);
  if (!toolbar) return -1;
  CUIntArray commands;
  // Zero entries stand for toolbar separators. The strip has no picture for them, so keeping them
  // would shift the ids after them against their pictures.
  for (UINT command : toolbar->buttons)
    if (command) commands.Add(command);
  if (commands.GetSize() == 0) return -1;
  CBitmap strip;
  if (!LoadBitmapResource(strip, id)) return -1;
  BITMAP bm{};
  strip.GetBitmap(&bm);
  CImageList made;
  // The strip is cut into pictures cx wide, with light grey as the transparent colour. Five
  // commands at cx 16 need 80 pixels; a strip of 96 gives six pictures, and the sixth is removed
  // below.
  if (!made.Create(cx, bm.bmHeight, ILC_COLOR32 | ILC_MASK, static_cast<int>(commands.GetSize()), nGrow) ||
      made.Add(&strip, RGB(0xC0, 0xC0, 0xC0)) < 0 || made.GetImageCount() < commands.GetSize())
    return -1;
  // One picture per command: pictures beyond the last command are dropped.
  while (made.GetImageCount() > commands.GetSize()) made.Remove(made.GetImageCount() - 1);
  // Both outputs are first touched here, so a failed call leaves them as they were. Detach gives
  // the handle away, which keeps made from destroying it. The ids are appended, so the array must
  // arrive empty for the indexes to match.
  images->Attach(made.Detach());
  for (INT_PTR i = 0; i < commands.GetSize(); ++i) ids->Add(commands[i]);
  return static_cast<int>(commands.GetSize());
}

int CSkinMenu::AddToolbarImages(LPCTSTR toolbarResource, int cx, int nGrow) {
  CImageList temp;
  CUIntArray ids;
  int result = LoadToolbarImages(toolbarResource, cx, nGrow, &temp, &ids);
  if (result <= 0) return result;
  // The first toolbar makes the list, in the size of its pictures.
  int width = 0, height = 0;
  if (!m_imageList.GetSafeHandle() && (!ImageList_GetIconSize(temp, &width, &height) ||
                                       !m_imageList.Create(width, height, ILC_COLOR32 | ILC_MASK, 0, nGrow)))
    return -1;
  for (int i = 0; i < temp.GetImageCount() && i < ids.GetSize(); ++i) {
    HICON icon = temp.ExtractIcon(i);
    // The id is stored only if its picture went in, which keeps both lists at equal indexes. The
    // image list holds its own copy, so the icon can be destroyed right after.
    if (m_imageList.Add(icon) >= 0) m_arrCommandIds.Add(ids[i]);
    DestroyIcon(icon);
  }
  return result;
}

// The position in the id array is also the picture index. If a command occurs twice, its first
// picture wins.
int CSkinMenu::FindImageIndex(UINT nCommandId) const {
  for (INT_PTR i = 0; i < m_arrCommandIds.GetSize(); ++i)
    if (m_arrCommandIds[i] == nCommandId) return static_cast<int>(i);
  return -1;
}

void CSkinMenu::MeasureItem(LPMEASUREITEMSTRUCT mis) {
  auto* item = reinterpret_cast<SkinMenuItem*>(mis->itemData);
  mis->itemWidth = 180;
  mis->itemHeight = 24;
  if (!item) return;
  if (item->id == 0) {
    mis->itemHeight = 2;
    return;
  }
  HDC screen = ::GetDC(nullptr);
  TEXTMETRIC tm{};
  ::GetTextMetrics(screen, &tm);
  ::ReleaseDC(nullptr, screen);
  // At an average width of 7 pixels, 20 characters give 140 and are raised to 180, while 40
  // characters give 280.
  mis->itemWidth = static_cast<UINT>(std::max(180, CharacterCount(item->text) * tm.tmAveCharWidth));
}

void CSkinMenu::DrawItem(LPDRAWITEMSTRUCT dis) {
  auto* item = reinterpret_cast<SkinMenuItem*>(dis->itemData);
  if (!item) return;
  CDC* dc = CDC::FromHandle(dis->hDC);
  CRect r = dis->rcItem;
  CRect t = r;
  // Skips the 20 pixel image column that DrawItemBackground paints; the two numbers have to change
  // together.
  t.left += 20;
  const BOOL selected = (dis->itemState & ODS_SELECTED) != 0;
  dc->SetBkMode(TRANSPARENT);
  if (item->id == 0) {
    DrawItemBackground(dc, r, FALSE);
    Gdiplus::Graphics g(dc->GetSafeHdc());
    Gdiplus::Pen pen(m_clrSeparator, 1.0f);
    g.DrawLine(&pen, r.left + 22, r.top + 1, r.right - 2, r.top + 1);
    return;
  }
  if (item->id == -2) {
    DrawBarItemBackground(dc, r, selected);
    DrawItemText(dc, r, item->text);
    return;
  }
  if (item->id == -1) {
    CString text = "\t   " + item->text;
    if (selected)
      FillGradient(dc, r, m_clrSelFrom, m_clrSelFrom, TRUE);
    else
      DrawItemBackground(dc, r, FALSE);
    DrawItemText(dc, t, text);
    return;
  }
  DrawItemBackground(dc, r, selected);
  const int image = FindImageIndex(static_cast<UINT>(item->id));
  if (dis->itemState & ODS_GRAYED) {
    if (image >= 0) DrawItemImage(dc, r, image, TRUE);
    DrawGrayedItemText(dc, t, item->text);
  } else {
    if (image >= 0) DrawItemImage(dc, r, image, FALSE);
    CString prefix = (dis->itemState & ODS_CHECKED) ? CString(kCheckPrefix) : CString("       ");
    DrawItemText(dc, t, prefix + item->text);
  }
}

void CSkinMenu::DrawItemBackground(CDC* dc, CRect rect, BOOL selected) {
  if (selected) {
    rect.DeflateRect(1, 1);
    FillGradient(dc, rect, m_clrSelFrom, m_clrSelTo, TRUE);
    return;
  }
  Gdiplus::Graphics g(dc->GetSafeHdc());
  Gdiplus::SolidBrush column(m_clrImageColumn);
  Gdiplus::SolidBrush back(m_clrItemBack);
  g.FillRectangle(&column, rect.left, rect.top, 20, rect.Height());
  g.FillRectangle(&back, rect.left + 20, rect.top, rect.Width() - 20, rect.Height());
}

void CSkinMenu::DrawBarItemBackground(CDC* dc, CRect rect, BOOL selected) {
  if (selected) {
    rect.DeflateRect(1, 1);
    FillGradient(dc, rect, m_clrSelFrom, m_clrSelFrom, TRUE);
  } else {
    DrawItemBackground(dc, rect, FALSE);
  }
}

void CSkinMenu::DrawItemImage(CDC* dc, CRect rect, int index, BOOL grayed) {
  m_imageList.Draw(dc, index, CPoint(rect.left + 3, rect.top + 3),
                   ILD_TRANSPARENT | (grayed ? ILD_BLEND50 : ILD_BLEND25));
}

void CSkinMenu::DrawItemText(CDC* dc, CRect rect, CString text) {
  rect.left += 8;
  dc->SetTextColor(ToColorRef(m_clrMenuText));
  dc->DrawText(text, &rect, DT_VCENTER | DT_SINGLELINE);
}

void CSkinMenu::DrawGrayedItemText(CDC* dc, CRect rect, CString text) {
  DrawItemBackground(dc, rect, FALSE);
  rect.left += 16;
  dc->SetTextColor(ToColorRef(m_clrMenuText));
  CString shown = "    " + text;
  dc->DrawText(shown, &rect, DT_VCENTER | DT_SINGLELINE | DT_EXPANDTABS);
}

void CSkinMenu::FillGradient(CDC* dc, CRect rect, Gdiplus::Color from, Gdiplus::Color to, BOOL horizontal) {
  // A gradient brush cannot be built on an area without width or height.
  if (rect.Width() <= 0 || rect.Height() <= 0) return;
  Gdiplus::Graphics g(dc->GetSafeHdc());
  Gdiplus::Rect area(rect.left, rect.top, rect.Width(), rect.Height());
  Gdiplus::LinearGradientBrush brush(area, from, to, horizontal ? 0.0f : 1.0f);
  g.FillRectangle(&brush, area);
}

void CSkinMenu::DrawLineGradient(CDC* dc, RECT rect, COLORREF from, COLORREF to, BOOL bHorizontal) {
  const int span = bHorizontal ? rect.right - rect.left : rect.bottom - rect.top;
  for (int i = 0; i < span; ++i) {
    // Dividing by span - 1 lets the last line reach the end colour exactly: 0 to 100 over 5 lines
    // gives 0, 25, 50, 75, 100. A span of 1 would divide by zero and takes the start colour.
    auto lerp = [&](int a, int b) { return span > 1 ? a + (b - a) * i / (span - 1) : a; };
    COLORREF c = RGB(lerp(GetRValue(from), GetRValue(to)), lerp(GetGValue(from), GetGValue(to)),
                     lerp(GetBValue(from), GetBValue(to)));
    if (bHorizontal)
      dc->FillSolidRect(rect.left + i, rect.top, 1, rect.bottom - rect.top, c);
    else
      dc->FillSolidRect(rect.left, rect.top + i, rect.right - rect.left, 1, c);
  }
}
