// CRenameDlg: shows an old name and asks for a new one. The caller sets m_strOldName, runs the
// dialog modally and, on IDOK, reads m_strNewName without surrounding white space; an empty new
// name is refused with a message and the dialog stays open.
#pragma once

#include "Montaro/Skin/BaseSkinDlg.h"

#define IDD_RENAME 194
#define IDC_OLD_NAME 1078
#define IDC_NEW_NAME 1079
#define IDS_RENAME 155
#define IDS_NO_DATA_FOR_FIELD 113

class CRenameDlg : public CBaseSkinDlg {
 public:
  explicit CRenameDlg(CWnd* pParent = nullptr);
  ~CRenameDlg() override = default;

  CxSkinButton_Montaro m_btnOK;
  CxSkinButton_Montaro m_btnCancel;
  CString m_strOldName;
  CString m_strNewName;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
};
