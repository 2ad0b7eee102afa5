// CClipPropertyDlg: a dialog of the clip panels with its template and data; no window of the editor opens it.
#pragma once

#include "platform/mfc/CDialog.h"
#include "platform/mfc/afxwin.h"

#define IDD_CLIPPROPERTYDLG 177

class CClipPropertyDlg : public CDialog {
 public:
  explicit CClipPropertyDlg(CWnd* pParent = nullptr);
  ~CClipPropertyDlg() override = default;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  void OnOK() override;
  void OnCancel() override;
};
