// CSkinMenu: gives pop-up menus the dark skin. ConvertToOwnerDraw makes every item owner-drawn
// (a SkinMenuItem record as its item data); DrawItem and MeasureItem paint them with a grey image
// column, a darker text area, a green selection bar and light-grey text. A thread hook catches the
// creation of every menu window ("#32768") and subclasses it so that its border disappears.
//
// One use: InstallHook, load or build the menu, ConvertToOwnerDraw, track it, destroy it,
// RemoveHook. The owner window forwards WM_DRAWITEM / WM_MEASUREITEM of menu items here.
#pragma once

#include "platform/base/Collections.h"
#include "platform/gdiplus/gdiplus.h"
#include "platform/mfc/CImageList.h"
#include "platform/mfc/CMenu.h"

struct SkinMenuItem {
  int id = 0;  // command id; 0 separator; -2 top-level pop-up; -1 other pop-up
  CString text;
};

class CSkinMenu : public CMenu {
 public:
  CSkinMenu();
  ~CSkinMenu() override = default;

  CUIntArray m_arrCommandIds;
  CImageList m_imageList;
  Gdiplus::Color m_clrImageColumn{255, 100, 100, 100};
  Gdiplus::Color m_clrItemBack{255, 89, 89, 89};
  Gdiplus::Color m_clrSelFrom{255, 70, 112, 27};
  Gdiplus::Color m_clrSelTo{255, 70, 112, 27};
  Gdiplus::Color m_clrSeparator{255, 200, 200, 200};
  Gdiplus::Color m_clrMenuText{255, 210, 210, 210};
  BOOL m_bHookInstalled = FALSE;

  void InstallHook(HINSTANCE hInstance, BOOL bEnable);
  void RemoveHook();
  BOOL ConvertToOwnerDraw(HMENU hMenu, BOOL bTopLevel);
  BOOL AttachMenu(HMENU hMenu, LPCTSTR toolbarResource, int cx, int nGrow);
  int LoadToolbarImages(LPCTSTR toolbarResource, int cx, int nGrow, CImageList* images, CUIntArray* ids);
  int AddToolbarImages(LPCTSTR toolbarResource, int cx, int nGrow);
  int FindImageIndex(UINT nCommandId) const;

  void DrawItem(LPDRAWITEMSTRUCT dis) override;
  void MeasureItem(LPMEASUREITEMSTRUCT mis) override;

  void DrawItemBackground(CDC* dc, CRect rect, BOOL selected);
  void DrawBarItemBackground(CDC* dc, CRect rect, BOOL selected);
  void DrawItemImage(CDC* dc, CRect rect, int index, BOOL grayed);
  void DrawItemText(CDC* dc, CRect rect, CString text);
  void DrawGrayedItemText(CDC* dc, CRect rect, CString text);
  void FillGradient(CDC* dc, CRect rect, Gdiplus::Color from, Gdiplus::Color to, BOOL horizontal);
  void DrawLineGradient(CDC* dc, RECT rect, COLORREF from, COLORREF to, BOOL bHorizontal);

  // The records made by ConvertToOwnerDraw for a menu and its submenus, freed here (the menu is
  // left without item data).
  static void FreeItemRecords(HMENU hMenu);
};

// Process-wide: the installed hook and the procedure the menu windows had before.
extern HHOOK g_hSkinMenuHook;
extern WNDPROC g_pfnMenuOldProc;

LRESULT CALLBACK SkinMenuCallWndProc(int code, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK SkinMenuWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
