/*
 * Switches between stacked dialog pages and shifts single controls vertically for the clip
 * settings dialogs.
 */
#include "Montaro/ClipConfig/PageLayout.h"

void ShowOnlyPage(const CPtrArray& pages, int current) {
  for (INT_PTR i = 0; i < pages.GetSize(); ++i) {
    auto* page = static_cast<CWnd*>(pages[i]);
    if (!page || !page->GetSafeHwnd()) continue;
    const bool shown = i == current;
    page->ShowWindow(shown ? SW_SHOW : SW_HIDE);
    page->EnableWindow(shown ? TRUE : FALSE);
  }
}

void MoveControlTop(CWnd* dialog, int id, int top) {
  CWnd* control = dialog ? dialog->GetDlgItem(id) : nullptr;
  if (!control) return;
  CRect r;
  control->GetWindowRect(&r);
  // GetWindowRect gives screen coordinates, while MoveWindow takes a child's position in its
  // parent's client area.
  dialog->ScreenToClient(&r);
  const int h = r.Height();
  r.top = top;
  r.bottom = top + h;
  control->MoveWindow(&r);
}
