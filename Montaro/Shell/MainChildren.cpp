#include "Montaro/Shell/MainChildren.h"

#include "platform/mfc/CWinApp.h"

INT_PTR CMainChildren::RunNotice(CWnd*, const CString& text, BOOL* noMoreTips) {
  if (noMoreTips) *noMoreTips = FALSE;
  return AfxMessageBox(text, MB_OK);
}

std::unique_ptr<CMainChildren> CreateMainChildren() {
  // The timeline, play windows, task panels and output dialogs join here as they become part of
  // the program.
  return std::make_unique<CMainChildren>();
}
