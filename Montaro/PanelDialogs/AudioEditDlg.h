// CAudioEditDlg: a dialog of the clip panels with its template and data; no window of the editor opens it.
#pragma once

#include "platform/mfc/CDialog.h"
#include "platform/mfc/afxwin.h"

#define IDD_AUDIOEDITDLG 132

class CAudioEditDlg : public CDialog {
 public:
  explicit CAudioEditDlg(CWnd* pParent = nullptr);
  ~CAudioEditDlg() override = default;

  CButton m_btnPlayOld;
  CButton m_btnPlayNew;
  BOOL m_bRemoveNoise = FALSE;
  BOOL m_bRemoveClipAudio = FALSE;
  BOOL m_bRemoveClicking = FALSE;
  BOOL m_bOptimize = FALSE;
  CString m_strSensitivity1;
  CString m_strSensitivity2;
  CButton m_btn6528;
  CButton m_btn6529;
  CButton m_btn6530;
  CButton m_btn6531;
  CButton m_btn6532;
  CButton m_btn6533;
  CButton m_btn6534;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  void OnOK() override;
  void OnCancel() override;
};
