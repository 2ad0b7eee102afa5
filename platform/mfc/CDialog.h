// CDialog: dialogs from resource templates, modal (DoModal, with loops that nest) or modeless
// (Create). Enter and Escape reach OnOK and OnCancel through the dialog's IDOK / IDCANCEL
// commands; OnOK takes the data back (UpdateData) before the dialog ends.
#pragma once

#include <string>

#include "platform/mfc/CWnd.h"

class CDialog : public CWnd {
  DECLARE_DYNAMIC(CDialog)

 public:
  CDialog() = default;
  explicit CDialog(UINT idTemplate, CWnd* parent = nullptr);
  explicit CDialog(LPCTSTR templateName, CWnd* parent = nullptr);
  ~CDialog() override;

  // Modeless: the dialog is made (and shown when its template says WS_VISIBLE).
  virtual BOOL Create(UINT idTemplate, CWnd* parent = nullptr);
  virtual BOOL Create(LPCTSTR templateName, CWnd* parent = nullptr);
  virtual BOOL CreateIndirect(LPCDLGTEMPLATE tmpl, CWnd* parent = nullptr);
  BOOL InitModalIndirect(LPCDLGTEMPLATE tmpl, CWnd* parent = nullptr);

  // Modal: the parent is disabled while the dialog's loop runs (loops nest: a modal dialog may
  // open another), and messages sent from other threads are handled inside it; the result of
  // EndDialog, or -1 when the dialog could not be made. With no parent the dialog is modal to the
  // window the user works in: the main window, or the pop-up of it that was active last, and then
  // to the main window as well. EndDialog enables them again before the dialog goes.
  virtual INT_PTR DoModal();
  void EndDialog(int result);

  virtual BOOL OnInitDialog();
  virtual void OnSetFont(CFont*) {}
  BOOL PreTranslateMessage(MSG* msg) override;

  BOOL IsDialogMessage(MSG* msg) { return ::IsDialogMessage(m_hWnd, msg); }
  DWORD GetDefID() const;
  void SetDefID(UINT id) { ::SendMessage(m_hWnd, DM_SETDEFID, id, 0); }
  void PrevDlgCtrl() const { ::SendMessage(m_hWnd, WM_NEXTDLGCTL, 1, 0); }

  UINT m_nIDHelp = 0;
  LPCTSTR m_lpszTemplateName = nullptr;
  LPCDLGTEMPLATE m_lpDialogTemplate = nullptr;
  CWnd* m_pParentWnd = nullptr;

 protected:
  virtual void OnOK();
  virtual void OnCancel();
  // The template this dialog is made from (from the current resource module).
  LPCDLGTEMPLATE FindTemplate() const;
  BOOL CreateDlgIndirect(LPCDLGTEMPLATE tmpl, HWND parent);
  // Whether the dialog is centred after WM_INITDIALOG: templates placed at 0, 0.
  BOOL CheckAutoCenter() const;
  afx_msg LRESULT HandleInitDialog(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT HandleSetFont(WPARAM wParam, LPARAM lParam);

  DECLARE_MESSAGE_MAP()

 private:
  void SetTemplateName(LPCTSTR name);
  // Enables what DoModal disabled for the dialog's loop, once.
  void EnableDisabledOwners();
  std::string m_templateName;  // a copy of a template given by name
  LPCDLGTEMPLATE m_createdFrom = nullptr;
  HWND m_hWndDisabledOwner = nullptr;  // the owner DoModal disabled
  HWND m_hWndDisabledMain = nullptr;   // the main window, disabled beside its pop-up that owns the dialog
};

// The dialog procedure of MFC dialogs: WM_INITDIALOG reaches CDialog::OnInitDialog.
INT_PTR CALLBACK AfxDlgProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
