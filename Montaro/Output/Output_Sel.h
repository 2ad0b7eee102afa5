// COutput_Sel: the first page of the output wizard, where the user picks what to make: a file, a
// file for a device, an upload or a disc. Only "File" and "Device" are offered; the other two
// buttons stay hidden and disabled as the template has them.
#pragma once

#include "Montaro/Output/OutputIds.h"
#include "Montaro/Skin/BaseSkinDlg.h"

class COutput_Sel : public CBaseSkinDlg {
 public:
  explicit COutput_Sel(CWnd* pParent = nullptr);

  int m_nKind = 0;  // OutputKind of the checked button

  BOOL OnInitDialog() override;
  void OnOK() override {}
  void OnCancel() override {}
  void OnPaint() override;
  HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor) override;

  afx_msg void OnFile() { m_nKind = 0; }
  afx_msg void OnDevice() { m_nKind = 1; }
  afx_msg void OnUpload() { m_nKind = 2; }
  afx_msg void OnDisk() { m_nKind = 3; }

 protected:
  DECLARE_MESSAGE_MAP()
};
