// CSearchParamDlg: a skinned box that asks for "Full or partial name:". On IDOK m_strName holds the
// text typed, without leading and trailing blanks (it may be empty).
#pragma once

#include "Montaro/Skin/BaseSkinDlg.h"

#define IDD_SEARCH_PARAM 377
#define IDC_SEARCH_PARAM_NAME 1016

class CSearchParamDlg : public CBaseSkinDlg {
 public:
  explicit CSearchParamDlg(CWnd* pParent = nullptr);
  ~CSearchParamDlg() override = default;

  CxSkinButton_Montaro m_btnCancel;
  CxSkinButton_Montaro m_btnOk;
  CString m_strName;  // the search text

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  void OnOK() override;
  void OnCancel() override { CDialog::OnCancel(); }
  DECLARE_MESSAGE_MAP()
};
