/*
 * Runs the colour chooser through one CHOOSECOLOR block: the constructor fills it, DoModal hands
 * it to ChooseColor, and the picked colour comes back in the same block for GetColor. The custom
 * colours sit in one static array, so changes made in one dialog show up in the next.
 */
#include "platform/mfc/CColorDialog.h"

#include <mutex>

IMPLEMENT_DYNAMIC(CCommonDialog, CDialog)
IMPLEMENT_DYNAMIC(CColorDialog, CCommonDialog)

HWND CCommonDialog::OwnerWindow() const {
  if (m_pParentWnd && m_pParentWnd->GetSafeHwnd()) return m_pParentWnd->GetSafeHwnd();
  return ::GetActiveWindow();
}

COLORREF* CColorDialog::GetSavedCustomColors() {
  // White until the user keeps colours of his own; shared by every colour dialog.
  static COLORREF colors[16] = {RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255),
                                RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255),
                                RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255),
                                RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255)};
  return colors;
}

CColorDialog::CColorDialog(COLORREF initial, DWORD flags, CWnd* parent) : CCommonDialog(parent) {
  m_cc.lStructSize = sizeof m_cc;
  m_cc.Flags = flags;
  m_cc.rgbResult = initial;
  // Black is 0, so it counts as no initial colour unless the caller puts CC_RGBINIT in flags.
  if (initial != 0) m_cc.Flags |= CC_RGBINIT;
  m_cc.lpCustColors = GetSavedCustomColors();
}

INT_PTR CColorDialog::DoModal() {
  // Looked up on each call, since the active window can change after construction.
  m_cc.hwndOwner = OwnerWindow();
  return ::ChooseColor(&m_cc) ? IDOK : IDCANCEL;
}
