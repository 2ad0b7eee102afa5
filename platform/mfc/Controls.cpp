/*
 * Routes reflected owner-draw notifications to the controls' virtual functions and implements the
 * text and selection calls that need more than one message. A notification enters at
 * OnChildNotify; what a control does not draw or measure itself goes on to CWnd::OnChildNotify.
 * The text getters ask for a length first and then let the control write straight into the
 * CString's buffer.
 */
#include "platform/mfc/Controls.h"

#include <algorithm>
#include <cstring>

#include "platform/mfc/CommonControls.h"

IMPLEMENT_DYNAMIC(CButton, CWnd)
IMPLEMENT_DYNAMIC(CStatic, CWnd)
IMPLEMENT_DYNAMIC(CEdit, CWnd)
IMPLEMENT_DYNAMIC(CComboBox, CWnd)
IMPLEMENT_DYNAMIC(CListBox, CWnd)
IMPLEMENT_DYNAMIC(CScrollBar, CWnd)
IMPLEMENT_DYNAMIC(CProgressCtrl, CWnd)
IMPLEMENT_DYNAMIC(CSliderCtrl, CWnd)

BOOL CButton::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  if (message != WM_DRAWITEM) return CWnd::OnChildNotify(message, wParam, lParam, result);
  DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lParam));
  return TRUE;
}

BOOL CStatic::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  if (message != WM_DRAWITEM) return CWnd::OnChildNotify(message, wParam, lParam, result);
  DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lParam));
  return TRUE;
}

namespace {

// The owner-drawn list kinds: their items reach the control's own virtual functions.
template <class T>
BOOL ListChildNotify(T* self, UINT message, LPARAM lParam, LRESULT* result) {
  switch (message) {
    case WM_DRAWITEM: self->DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lParam)); return TRUE;
    case WM_MEASUREITEM: self->MeasureItem(reinterpret_cast<LPMEASUREITEMSTRUCT>(lParam)); return TRUE;
    case WM_COMPAREITEM: {
      // Only the comparison yields a value the sender uses: negative, zero or positive for the
      // order of two items. The caller may pass no result pointer, hence the test.
      int r = self->CompareItem(reinterpret_cast<LPCOMPAREITEMSTRUCT>(lParam));
      if (result) *result = r;
      return TRUE;
    }
    case WM_DELETEITEM: self->DeleteItem(reinterpret_cast<LPDELETEITEMSTRUCT>(lParam)); return TRUE;
    default: return FALSE;
  }
}

}  // namespace

BOOL CComboBox::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  if (ListChildNotify(this, message, lParam, result)) return TRUE;
  return CWnd::OnChildNotify(message, wParam, lParam, result);
}

BOOL CListBox::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  if (ListChildNotify(this, message, lParam, result)) return TRUE;
  return CWnd::OnChildNotify(message, wParam, lParam, result);
}

void CEdit::GetSel(int& start, int& end) const {
  DWORD a = 0, b = 0;
  // The pointers receive full 32-bit positions, whereas the packed return value has room for only
  // 16 bits each.
  SendMessage(EM_GETSEL, reinterpret_cast<WPARAM>(&a), reinterpret_cast<LPARAM>(&b));
  start = static_cast<int>(a);
  end = static_cast<int>(b);
}

// Low word is the start, high word the end: 0x00050002 selects from 2 to 5.
void CEdit::SetSel(DWORD selection, BOOL noScroll) { SetSel(LOWORD(selection), HIWORD(selection), noScroll); }

void CEdit::SetSel(int start, int end, BOOL noScroll) {
  SendMessage(EM_SETSEL, static_cast<WPARAM>(start), end);
  if (!noScroll) SendMessage(EM_SCROLLCARET);
}

int CEdit::GetLine(int line, LPTSTR buffer, int max) const {
  // The control reads the buffer's size from its first two bytes, so a smaller buffer could not
  // even hold the request.
  if (!buffer || max < 2) return 0;
  // Capped before narrowing, as 70000 would otherwise wrap to 4464. The control adds no
  // terminator, so use the returned length.
  WORD room = static_cast<WORD>(std::min(max, 0xFFFF));
  std::memcpy(buffer, &room, sizeof room);
  return static_cast<int>(SendMessage(EM_GETLINE, static_cast<WPARAM>(line), reinterpret_cast<LPARAM>(buffer)));
}

void CComboBox::GetLBText(int index, CString& text) const {
  int n = GetLBTextLen(index);
  // A bad index gives a negative length, which must not reach GetBuffer.
  if (n < 0) {
    text.Empty();
    return;
  }
  char* buf = text.GetBuffer(n);
  GetLBText(index, buf);
  text.ReleaseBuffer(n);
}

void CListBox::GetText(int index, CString& text) const {
  int n = GetTextLen(index);
  if (n < 0) {
    text.Empty();
    return;
  }
  char* buf = text.GetBuffer(n);
  GetText(index, buf);
  // Fixes the length at n, so the string matches what the control reported.
  text.ReleaseBuffer(n);
}

UINT CListBox::ItemFromPoint(CPoint p, BOOL& outside) const {
  // The low word is the nearest item's index; the high word is nonzero when the point lies outside
  // the client area.
  DWORD r = static_cast<DWORD>(SendMessage(LB_ITEMFROMPOINT, 0, MAKELPARAM(p.x, p.y)));
  outside = HIWORD(r) != 0;
  return LOWORD(r);
}
