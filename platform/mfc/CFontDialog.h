// CFontDialog: the font chooser, started from a LOGFONT when one is given
// (CF_INITTOLOGFONTSTRUCT); the choice is read with GetCurrentFont and the other getters.
#pragma once

#include "platform/mfc/CCommonDialog.h"
#include "platform/mfc/CDC.h"

class CFontDialog : public CCommonDialog {
  DECLARE_DYNAMIC(CFontDialog)

 public:
  explicit CFontDialog(const LOGFONT* initial = nullptr, DWORD flags = CF_EFFECTS | CF_SCREENFONTS,
                       CDC* printer = nullptr, CWnd* parent = nullptr);
  INT_PTR DoModal() override;

  void GetCurrentFont(LPLOGFONT font) const;
  CString GetFaceName() const { return CString(m_lf.lfFaceName); }
  // In tenths of a point.
  int GetSize() const { return m_cf.iPointSize; }
  COLORREF GetColor() const { return m_cf.rgbColors; }
  int GetWeight() const { return m_lf.lfWeight; }
  BOOL IsBold() const { return m_lf.lfWeight >= FW_SEMIBOLD; }
  BOOL IsItalic() const { return m_lf.lfItalic != 0; }
  BOOL IsUnderline() const { return m_lf.lfUnderline != 0; }
  BOOL IsStrikeOut() const { return m_lf.lfStrikeOut != 0; }

  CHOOSEFONT m_cf{};
  LOGFONT m_lf{};
};
