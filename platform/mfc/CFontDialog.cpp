/*
 * Wraps ChooseFont: the constructor prepares m_cf and an optional initial font, the dialog writes
 * the choice into m_lf, and GetCurrentFont copies it out.
 */
#include "platform/mfc/CFontDialog.h"

IMPLEMENT_DYNAMIC(CFontDialog, CCommonDialog)

CFontDialog::CFontDialog(const LOGFONT* initial, DWORD flags, CDC* printer, CWnd* parent) : CCommonDialog(parent) {
  m_cf.lStructSize = sizeof m_cf;
  m_cf.Flags = flags;
  m_cf.lpLogFont = &m_lf;
  m_cf.hDC = printer ? printer->GetSafeHdc() : nullptr;
  if (initial) {
    m_lf = *initial;
    // Without this flag ChooseFont ignores the font given as the initial choice.
    m_cf.Flags |= CF_INITTOLOGFONTSTRUCT;
  }
}

INT_PTR CFontDialog::DoModal() {
  m_cf.hwndOwner = OwnerWindow();
  m_cf.lpLogFont = &m_lf;
  return ::ChooseFont(&m_cf) ? IDOK : IDCANCEL;
}

void CFontDialog::GetCurrentFont(LPLOGFONT font) const {
  if (font) *font = m_lf;
}
