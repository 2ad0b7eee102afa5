#include "Montaro/Shell/MainChildren.h"

#include "platform/mfc/CWinApp.h"

INT_PTR CMainChildren::RunNotice(CWnd*, const CString& text, BOOL* noMoreTips) {
  if (noMoreTips) *noMoreTips = FALSE;
  return AfxMessageBox(text, MB_OK);
}

// CreateMainChildren() is in ProgramChildren.cpp: the program's set of children.
