// COverlayPropertyDlg: a dialog of the clip panels with its template and data; no window of the editor opens it.
#pragma once

#include "platform/mfc/CDialog.h"
#include "platform/mfc/afxwin.h"

#define IDD_OVERLAYPROPERTYDLG 268

class COverlayPropertyDlg : public CDialog {
 public:
  explicit COverlayPropertyDlg(CWnd* pParent = nullptr);
  ~COverlayPropertyDlg() override = default;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  void OnOK() override {}
  void OnCancel() override;
};
