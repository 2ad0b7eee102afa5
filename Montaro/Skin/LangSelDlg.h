// CLangSelDlg: the one-time language choice at start-up. The caller sets m_nLanguage, runs the
// dialog modally and reads the chosen index (0 to 7) back. Escape does not close it.
#pragma once

#include "Montaro/Skin/BaseSkinDlg.h"

#define IDD_LANGSEL 378
#define IDC_LANGUAGE 1026

class CLangSelDlg : public CBaseSkinDlg {
 public:
  explicit CLangSelDlg(CWnd* pParent = nullptr);
  ~CLangSelDlg() override = default;

  CxSkinButton_Montaro m_btnOK;
  int m_nLanguage = 0;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnPaint() override;
  void OnOK() override;
  void OnCancel() override {}
  DECLARE_MESSAGE_MAP()
};
