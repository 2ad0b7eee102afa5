// CDurationDlg: a skinned box titled "Duration" that asks for a duration in seconds as a decimal
// number. The caller may preset m_fDuration (4.0 by default); Ok closes the box only when the value
// is at least 0.0001 seconds, otherwise "Invalid duration." is shown and the box stays open.
#pragma once

#include "Montaro/Skin/BaseSkinDlg.h"

#define IDD_DURATION 332
#define IDC_DURATION_VALUE 1016
#define IDS_DURATION_TITLE 181
#define IDS_INVALID_DURATION 182

class CDurationDlg : public CBaseSkinDlg {
 public:
  explicit CDurationDlg(CWnd* pParent = nullptr);
  ~CDurationDlg() override = default;

  CxSkinButton_Montaro m_btnOk;
  CxSkinButton_Montaro m_btnCancel;
  float m_fDuration = 4.0f;  // caller and result: seconds

  BOOL OnInitDialog() override;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  void OnOK() override;
  void OnCancel() override { CDialog::OnCancel(); }
  DECLARE_MESSAGE_MAP()
};
