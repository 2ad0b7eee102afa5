// CCalloutText: the text and font of a text callout. The callouts panel reads the text and the
// font after IDOK.
#pragma once

#include "Montaro/Skin/BaseSkinDlg.h"

#define IDD_CALLOUT_TEXT 145
#define IDC_CALLOUT_TEXT_SELECT_FONT 6602
#define IDC_CALLOUT_TEXT_FONT_NAME 6603
#define IDC_CALLOUT_TEXT_EDIT 6604

class CCalloutText : public CBaseSkinDlg {
 public:
  explicit CCalloutText(CWnd* pParent = nullptr);
  ~CCalloutText() override = default;

  CxSkinButton_Montaro m_btnCancel;
  CxSkinButton_Montaro m_btnOK;
  CxSkinButton_Montaro m_btnSelect;
  CString m_strFontName;
  CString m_strText;
  LOGFONT m_font{};

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnOK() override { CDialog::OnOK(); }
  void OnCancel() override { CDialog::OnCancel(); }
  afx_msg void OnSelectFont();
  DECLARE_MESSAGE_MAP()
};
