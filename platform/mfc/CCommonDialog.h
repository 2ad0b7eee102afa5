// CCommonDialog: the base of the MFC common dialogs. Each runs the window layer's own dialog
// (GetOpenFileName, ChooseColor, ChooseFont) modally from DoModal and answers IDOK or IDCANCEL.
#pragma once

#include "platform/mfc/CDialog.h"
#include "platform/user/CommDlg.h"

class CCommonDialog : public CDialog {
  DECLARE_DYNAMIC(CCommonDialog)

 public:
  explicit CCommonDialog(CWnd* parent) { m_pParentWnd = parent; }

 protected:
  // The window that owns the dialog: the parent given, or the active window of the thread.
  HWND OwnerWindow() const;
};
