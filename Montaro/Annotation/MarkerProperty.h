// CMarkerProperty: a marker's name and memo. The caller sets both, runs the dialog modally and
// reads them after IDOK.
#pragma once

#include "Montaro/Skin/BaseSkinDlg.h"

#define IDD_MARKER_PROPERTY 208
#define IDC_MARKER_NAME 1098
#define IDC_MARKER_MEMO 1099

class CMarkerProperty : public CBaseSkinDlg {
 public:
  explicit CMarkerProperty(CWnd* pParent = nullptr);
  ~CMarkerProperty() override = default;

  CxSkinButton_Montaro m_btnOK;
  CxSkinButton_Montaro m_btnCancel;
  CString m_strName;
  CString m_strMemo;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnOK() override { CDialog::OnOK(); }
};
