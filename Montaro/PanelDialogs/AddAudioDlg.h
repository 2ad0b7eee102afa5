// CAddAudioDlg: a dialog of the clip panels with its template and data; no window of the editor opens it.
#pragma once

#include "platform/mfc/CDialog.h"
#include "platform/mfc/afxwin.h"

#define IDD_ADDAUDIODLG 136

class CAddAudioDlg : public CDialog {
 public:
  explicit CAddAudioDlg(CWnd* pParent = nullptr);
  ~CAddAudioDlg() override = default;

  CButton m_btn6548;
  CButton m_btn6549;
  CButton m_btn6550;
  CButton m_btn6551;
  CButton m_btn6552;
  CButton m_btn6553;
  CButton m_btn6554;
  CButton m_btn6555;
  CButton m_btn6556;
  CButton m_btn6557;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  void OnOK() override;
  void OnCancel() override;
};
