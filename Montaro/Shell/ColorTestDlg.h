// CColorTestDlg: a developer's dialog (File menu, "Color test") that paints two colours typed as
// decimal COLORREF numbers (red in the low byte) into two overlapping rectangles.
#pragma once

#include "platform/mfc/CDialog.h"

#define IDD_COLORTEST 280
#define IDC_COLOR_VALUE1 1182
#define IDC_COLOR_TEST 1183
#define IDC_COLOR_VALUE2 1184

class CColorTestDlg : public CDialog {
 public:
  explicit CColorTestDlg(CWnd* pParent = nullptr);
  ~CColorTestDlg() override = default;

  DWORD m_dwColor1 = 0;
  DWORD m_dwColor2 = 0;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  void OnOK() override {}

  afx_msg void OnTest();
  afx_msg void OnPaint();
  DECLARE_MESSAGE_MAP()
};
