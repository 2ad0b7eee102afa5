// The production wizard: a usage preset page, then the output format, extras and output name
// pages. With a built-in preset chosen the wizard goes straight from the first page to the last
// and back; with a user preset or "Customize" it goes page by page, and on the last page the
// settings can be kept as a user preset ("Save"). "Complete" saves the pages' settings into
// "prodconfig.dat" and ends the wizard with IDOK; Cancel saves nothing.
#pragma once

#include "Montaro/Output/Production_SettingsPages.h"
#include "platform/mfc/CListCtrl.h"

#define IDD_PRODUCTION_USAGE 217
#define IDC_PROD_USAGE_LIST 1035
#define IDC_PROD_USAGE_SIZE 1134
#define IDC_PROD_USAGE_FORMAT 1135
#define IDC_PROD_USAGE_DESCRIPTION 1147
#define IDC_PROD_USAGE_DELETE 1157

// The usage presets: the shipped ones of "produse.dat", then the user's of "produse01.dat", and
// a last row "Customize". An entry is "name\tW x H\twgN\tdescription[\tsettings]"; N is a line of
// "avfor.dat", whose second field names the format.
class CProduction_UsageDlg : public CDialog {
 public:
  explicit CProduction_UsageDlg(CWnd* pParent = nullptr) : CDialog(IDD_PRODUCTION_USAGE, pParent) {}

  CListCtrl m_listUsage;
  CString m_strSize;
  CString m_strFormat;
  CString m_strDescription;
  CStringArray m_arrPresets;
  CStringArray m_arrUserPresets;
  int m_nBuiltinCount = 0;
  int m_nUserCount = 0;
  int m_nSelected = 0;
  CStringArray m_arrFormatNames;

  bool IsBuiltinSelected() const { return m_nSelected < m_nBuiltinCount; }
  void UpdateSelection();
  // Rewrites "produse01.dat" from the user's entries; false when it could not be written.
  bool SaveUserPresets();
  // Stores an entry under its name: a user preset of that name is replaced in place, any other
  // name becomes a new user preset just before "Customize". Then the user presets are saved.
  void StorePreset(const CString& name, const CString& entry);

  afx_msg void OnClickList(NMHDR* pNMHDR, LRESULT* pResult);
  afx_msg void OnDelete();

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  DECLARE_MESSAGE_MAP()
};

#define IDD_PRODUCTION_WIZARD 216
#define IDC_PROD_NEXT 1151
#define IDC_PROD_PREV 1152
#define IDC_PROD_COMPLETE 1154
#define IDC_PROD_HELP 1155
#define IDC_PROD_SAVE 1156

class CProductionWizardDlg : public CDialog {
 public:
  explicit CProductionWizardDlg(CWnd* pParent = nullptr);

  CProduction_UsageDlg m_pageUsage;
  CProduction_SaveasDlg m_pageSaveas;
  CProduction_OthersDlg m_pageOthers;
  CProduction_EditConfigDlg m_pageEditConfig;
  CDialog* m_apPages[4] = {};
  int m_nPageCount = 4;
  int m_nCurPage = 0;

  void ShowPage();
  void SaveAllPages();
  void SavePresetFromSettings();

  afx_msg void OnNext();
  afx_msg void OnPrev();
  afx_msg void OnComplete();
  afx_msg void OnSavePreset();

 protected:
  BOOL OnInitDialog() override;
  DECLARE_MESSAGE_MAP()
};
