/*
 * Creates dialogs from templates and runs them modally or modelessly. Both ways end in
 * CreateDlgIndirect, where the window is tied to its object while it is being made; WM_INITDIALOG
 * then goes through HandleInitDialog and AfxDlgProc to OnInitDialog, which loads the controls.
 * DoModal disables the owner, runs the loop until EndDialog, and destroys the window itself. The
 * owner handles and modal flags are shared between DoModal and EndDialog, which may be called even
 * before the loop starts.
 */
#include "platform/mfc/CDialog.h"

#include "platform/mfc/AfxState.h"
#include "platform/mfc/CWinApp.h"
#include "platform/res/Resources.h"

IMPLEMENT_DYNAMIC(CDialog, CWnd)

BEGIN_MESSAGE_MAP(CDialog, CWnd)
ON_COMMAND(IDOK, OnOK)
ON_COMMAND(IDCANCEL, OnCancel)
ON_MESSAGE(WM_INITDIALOG, HandleInitDialog)
ON_MESSAGE(WM_SETFONT, HandleSetFont)
END_MESSAGE_MAP()

INT_PTR CALLBACK AfxDlgProc(HWND hwnd, UINT message, WPARAM, LPARAM) {
  if (message == WM_INITDIALOG) {
    CWnd* wnd = CWnd::FromHandlePermanent(hwnd);
    CDialog* dlg = DYNAMIC_DOWNCAST(CDialog, wnd);
    // TRUE lets the dialog manager set the initial focus; FALSE from OnInitDialog means that the
    // focus is left alone.
    return dlg ? dlg->OnInitDialog() : TRUE;
  }
  return FALSE;
}

CDialog::CDialog(UINT idTemplate, CWnd* parent) : m_nIDHelp(idTemplate), m_pParentWnd(parent) {
  m_lpszTemplateName = MAKEINTRESOURCE(idTemplate);
}

CDialog::CDialog(LPCTSTR templateName, CWnd* parent) : m_pParentWnd(parent) { SetTemplateName(templateName); }

CDialog::~CDialog() {
  if (m_hWnd && ::IsWindow(m_hWnd)) DestroyWindow();
}

void CDialog::SetTemplateName(LPCTSTR name) {
  if (name && !IS_INTRESOURCE(name)) {
    // The name is copied, so the caller's buffer may go away; m_lpszTemplateName then points into
    // m_templateName. An integer id is only a number in a pointer and must not be read as text.
    m_templateName = name;
    m_lpszTemplateName = m_templateName.c_str();
  } else {
    m_lpszTemplateName = name;
    if (name) m_nIDHelp = static_cast<UINT>(reinterpret_cast<uintptr_t>(name));
  }
}

LPCDLGTEMPLATE CDialog::FindTemplate() const {
  // A template given in memory wins over a name or id.
  if (m_lpDialogTemplate) return m_lpDialogTemplate;
  if (!m_lpszTemplateName) return nullptr;
  HINSTANCE module = AfxGetResourceHandle();
  if (IS_INTRESOURCE(m_lpszTemplateName))
    return res::FindDialog(module, static_cast<UINT>(reinterpret_cast<uintptr_t>(m_lpszTemplateName)));
  return res::FindDialog(module, m_lpszTemplateName);
}

BOOL CDialog::CreateDlgIndirect(LPCDLGTEMPLATE tmpl, HWND parent) {
  if (!tmpl || m_hWnd) return FALSE;
  // WM_INITDIALOG arrives before the create call returns, and CheckAutoCenter needs the template
  // then; one passed to CreateIndirect is kept nowhere else.
  m_createdFrom = tmpl;
  AfxHookWindowCreate(this);
  HWND hwnd = ::CreateDialogIndirectParam(AfxGetResourceHandle(), tmpl, parent, &AfxDlgProc, 0);
  AfxUnhookWindowCreate();
  m_createdFrom = nullptr;
  if (!hwnd) {
    // A handle left behind would make the next attempt fail at the test above.
    if (m_hWnd) Detach();
    return FALSE;
  }
  return m_hWnd == hwnd;
}

BOOL CDialog::Create(UINT idTemplate, CWnd* parent) {
  m_lpszTemplateName = MAKEINTRESOURCE(idTemplate);
  m_nIDHelp = idTemplate;
  if (parent) m_pParentWnd = parent;
  return CreateIndirect(FindTemplate(), m_pParentWnd);
}

BOOL CDialog::Create(LPCTSTR templateName, CWnd* parent) {
  SetTemplateName(templateName);
  if (parent) m_pParentWnd = parent;
  return CreateIndirect(FindTemplate(), m_pParentWnd);
}

BOOL CDialog::CreateIndirect(LPCDLGTEMPLATE tmpl, CWnd* parent) {
  if (parent) m_pParentWnd = parent;
  HWND owner = m_pParentWnd ? m_pParentWnd->m_hWnd : nullptr;
  return CreateDlgIndirect(tmpl, owner);
}

BOOL CDialog::InitModalIndirect(LPCDLGTEMPLATE tmpl, CWnd* parent) {
  // Only the pointer is kept, so the template must stay valid until DoModal has used it.
  m_lpDialogTemplate = tmpl;
  if (parent) m_pParentWnd = parent;
  return tmpl != nullptr;
}

INT_PTR CDialog::DoModal() {
  LPCDLGTEMPLATE tmpl = FindTemplate();
  if (!tmpl) return -1;
  // The owner: the parent given, else the window the user works in (AfxModalOwner: a dialog or
  // pop-up of the main window that was active last, so that the new one stands over it and keeps
  // it from input, the main window with it; or the main window itself); always a top-level window.
  HWND parent = m_pParentWnd ? m_pParentWnd->m_hWnd : nullptr;
  if (!parent) parent = AfxModalOwner(this, &m_hWndDisabledMain);
  if (parent) parent = ::GetAncestor(parent, GA_ROOT);
  if (parent && !::IsWindow(parent)) parent = nullptr;
  // An owner that is already disabled, as by an outer modal dialog, is not recorded, so ending
  // this dialog does not enable it too early.
  if (parent && ::IsWindowEnabled(parent)) {
    ::EnableWindow(parent, FALSE);
    m_hWndDisabledOwner = parent;
  }
  m_nModalResult = -1;
  // Set before creation because OnInitDialog may already end the dialog: if UpdateData(FALSE)
  // fails, EndDialog(-1) clears the flag, the loop is skipped and -1 is returned.
  m_nFlags |= WF_CONTINUEMODAL;
  const BOOL made = CreateDlgIndirect(tmpl, parent);
  if (made && (m_nFlags & WF_CONTINUEMODAL)) {
    DWORD flags = MLF_SHOWONIDLE;
    if (GetStyle() & DS_NOIDLEMSG) flags |= MLF_NOIDLEMSG;
    RunModalLoop(flags);
  }
  // Enabled before the dialog is hidden, so that the activation goes back to its owner.
  EnableDisabledOwners();
  if (made && m_hWnd)
    ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0,
                   SWP_HIDEWINDOW | SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE | SWP_NOZORDER);
  m_nFlags &= ~(WF_CONTINUEMODAL | WF_MODALLOOP);
  // The owner is activated only if the dialog is active or no window is, so a window the user has
  // moved on to keeps the activation.
  if (parent && ::IsWindow(parent) && (::GetActiveWindow() == m_hWnd || !::GetActiveWindow()))
    ::SetActiveWindow(parent);
  // The window was made by a modeless create call, so ::EndDialog only hides it and it must be
  // destroyed here.
  if (m_hWnd) DestroyWindow();
  return m_nModalResult;
}

void CDialog::EnableDisabledOwners() {
  const HWND owner = m_hWndDisabledOwner, main = m_hWndDisabledMain;
  // Cleared before enabling, so that a second call, from DoModal after EndDialog or from a message
  // sent meanwhile, does nothing.
  m_hWndDisabledOwner = m_hWndDisabledMain = nullptr;
  if (owner && ::IsWindow(owner)) ::EnableWindow(owner, TRUE);
  if (main && ::IsWindow(main)) ::EnableWindow(main, TRUE);
}

void CDialog::EndDialog(int result) {
  if (m_nFlags & (WF_MODALLOOP | WF_CONTINUEMODAL)) {
    EndModalLoop(result);
    // Enabled before the dialog goes, so that the activation goes back to its owner (not to another
    // window beside it, a pop-up of the same owner).
    EnableDisabledOwners();
  }
  if (m_hWnd) ::EndDialog(m_hWnd, result);
}

BOOL CDialog::OnInitDialog() {
  if (!UpdateData(FALSE)) {
    EndDialog(-1);
    return FALSE;
  }
  return TRUE;
}

void CDialog::OnOK() {
  // A refused value keeps the dialog open, with the focus on the control concerned.
  if (!UpdateData(TRUE)) return;
  EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

BOOL CDialog::PreTranslateMessage(MSG* msg) {
  if (CWnd::PreTranslateMessage(msg)) return TRUE;
  bool key = msg->message >= WM_KEYFIRST && msg->message <= WM_KEYLAST;
  bool mouse = msg->message >= WM_MOUSEFIRST && msg->message <= WM_MOUSELAST;
  // Only keyboard and mouse input is offered to IsDialogMessage; TRUE from it means that the
  // message has already been handled and must not be dispatched again.
  if (!key && !mouse) return FALSE;
  return ::IsDialogMessage(m_hWnd, msg);
}

DWORD CDialog::GetDefID() const { return static_cast<DWORD>(::SendMessage(m_hWnd, DM_GETDEFID, 0, 0)); }

BOOL CDialog::CheckAutoCenter() const {
  LPCDLGTEMPLATE tmpl = m_createdFrom ? m_createdFrom : FindTemplate();
  if (!tmpl) return FALSE;
  // Child dialogs and those whose style already settles the position are not centred.
  if (tmpl->style & (WS_CHILD | DS_ABSALIGN | DS_CENTER | DS_CENTERMOUSE)) return FALSE;
  return tmpl->x == 0 && tmpl->y == 0;
}

LRESULT CDialog::HandleInitDialog(WPARAM, LPARAM) {
  LRESULT result = Default();  // reaches OnInitDialog through the dialog procedure
  // Runs after OnInitDialog, so a size changed there counts; the handle is tested because the
  // window may be gone by then.
  if (m_hWnd && CheckAutoCenter()) CenterWindow();
  return result;
}

LRESULT CDialog::HandleSetFont(WPARAM wParam, LPARAM) {
  OnSetFont(CFont::FromHandle(reinterpret_cast<HFONT>(wParam)));
  return Default();
}
