// CHeaderCtrl: the header control; its owner-drawn cells reach DrawItem through reflection.
#pragma once

#include "platform/mfc/CImageList.h"
#include "platform/mfc/CWnd.h"

// A thin layer over the HDM_ messages: the functions hold no state and need an existing window.
// OnChildNotify and the runtime class data are defined in CListCtrl.cpp, next to the list view
// that hands out these objects.
class CHeaderCtrl : public CWnd {
  DECLARE_DYNAMIC(CHeaderCtrl)

 public:
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return CWnd::Create(WC_HEADER, nullptr, style, rect, parent, id);
  }
  int GetItemCount() const { return static_cast<int>(SendMessage(HDM_GETITEMCOUNT)); }
  // Returns the index of the new item, or -1 on failure.
  int InsertItem(int pos, HDITEM* item) {
    return static_cast<int>(SendMessage(HDM_INSERTITEM, static_cast<WPARAM>(pos), reinterpret_cast<LPARAM>(item)));
  }
  BOOL DeleteItem(int pos) { return static_cast<BOOL>(SendMessage(HDM_DELETEITEM, static_cast<WPARAM>(pos))); }
  // The caller sets `item->mask` first; it selects the fields to be filled in.
  BOOL GetItem(int pos, HDITEM* item) const {
    return static_cast<BOOL>(SendMessage(HDM_GETITEM, static_cast<WPARAM>(pos), reinterpret_cast<LPARAM>(item)));
  }
  BOOL SetItem(int pos, HDITEM* item) {
    return static_cast<BOOL>(SendMessage(HDM_SETITEM, static_cast<WPARAM>(pos), reinterpret_cast<LPARAM>(item)));
  }
  BOOL GetItemRect(int pos, LPRECT rect) const {
    return static_cast<BOOL>(SendMessage(HDM_GETITEMRECT, static_cast<WPARAM>(pos), reinterpret_cast<LPARAM>(rect)));
  }
  BOOL Layout(HDLAYOUT* layout) {
    return static_cast<BOOL>(SendMessage(HDM_LAYOUT, 0, reinterpret_cast<LPARAM>(layout)));
  }
  // Returns the list that was set before, as a temporary object, or null if there was none.
  // Passing null takes the current list away.
  CImageList* SetImageList(CImageList* list) {
    return CImageList::FromHandle(reinterpret_cast<HIMAGELIST>(
        SendMessage(HDM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(list ? list->m_hImageList : nullptr))));
  }
  CImageList* GetImageList() const {
    return CImageList::FromHandle(reinterpret_cast<HIMAGELIST>(SendMessage(HDM_GETIMAGELIST)));
  }
  // The caller fills in `info->pt`; the result is the item there or -1.
  int HitTest(HDHITTESTINFO* info) {
    return static_cast<int>(SendMessage(HDM_HITTEST, 0, reinterpret_cast<LPARAM>(info)));
  }

  // Does nothing here, so owner-drawn cells need a derived class that overrides it.
  virtual void DrawItem(LPDRAWITEMSTRUCT) {}
  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
};
