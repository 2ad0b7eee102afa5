// CFlashOptionsDlg: the Flash export settings in seven tab pages (video, audio, controller,
// dimension, caption, survey, table of contents). Each page loads its keys from the production
// settings file as it opens; OK saves every page, Cancel saves nothing. CShowInWebConfigDlg holds
// the settings of playing the export in a web page (global settings file); its caller loads and
// saves it around DoModal.
//
// The two encoding-mode buttons of the video page are read from one key and written under the
// same key with "ad" in front, as the settings file has always had it.
#pragma once

#include "platform/base/base.h"
#include "platform/mfc/CDialog.h"
#include "platform/mfc/Controls.h"

#define IDD_FLASH_OPTIONS 222
#define IDC_FLASH_TABS 1150
#define IDD_FLASH_VIDEO 224
#define IDD_FLASH_AUDIO 225
#define IDD_FLASH_CONTROLLER 223
#define IDD_FLASH_DIMENSION 228
#define IDD_FLASH_CAPTION 227
#define IDD_FLASH_SURVEY 229
#define IDD_FLASH_TOC 226
#define IDD_SHOW_IN_WEB 234

// What every page has: its template, its settings section and the two operations.
class CFlashOptionsPage : public CDialog {
 public:
  CFlashOptionsPage(UINT nIDTemplate, const char* section, CWnd* pParent)
      : CDialog(nIDTemplate, pParent), m_pszSection(section), m_nTemplate(nIDTemplate) {}
  virtual void LoadSettings() { UpdateData(FALSE); }
  virtual void SaveSettings() { UpdateData(TRUE); }
  BOOL OnInitDialog() override;
  void OnOK() override {}
  void OnCancel() override {}
  UINT TemplateId() const { return m_nTemplate; }

 protected:
  CString ReadText(const char* key) const;
  int ReadInt(const char* key) const;
  void WriteText(const char* key, const CString& text) const;
  void WriteInt(const char* key, int value) const;
  const char* m_pszSection;
  UINT m_nTemplate;
};

class CFlashOptions_VideoDlg : public CFlashOptionsPage {
 public:
  explicit CFlashOptions_VideoDlg(CWnd* pParent = nullptr)
      : CFlashOptionsPage(IDD_FLASH_VIDEO, "FlashOptions_Video", pParent) {}
  CString m_strFrameRate = "15";
  int m_nKeyFrameInterval = 5;
  CButton m_btnQualityFirst, m_btnBitrateFirst;
  CString m_strQuality, m_strBitrate;
  CComboBox m_cmbH264Config, m_cmbH264Level;
  void LoadSettings() override;
  void SaveSettings() override;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
};

class CFlashOptions_AudioDlg : public CFlashOptionsPage {
 public:
  explicit CFlashOptions_AudioDlg(CWnd* pParent = nullptr)
      : CFlashOptionsPage(IDD_FLASH_AUDIO, "FlashOptions_Audio", pParent) {}
  int m_bIncludeAudio = 0;
  CString m_strBitrate = "56";
  void LoadSettings() override;
  void SaveSettings() override;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
};

class CFlashOptions_ControllerDlg : public CFlashOptionsPage {
 public:
  explicit CFlashOptions_ControllerDlg(CWnd* pParent = nullptr)
      : CFlashOptionsPage(IDD_FLASH_CONTROLLER, "FlashOptions_Controller", pParent) {}
  int m_bUseControls = 0;
  int m_nInterface = 0;
  int m_bPauseAtStart = 0;
  int m_bAutoHide = 0;
  int m_bThumbnail = 0;
  CString m_strThumbnailFile;
  CButton m_btnSelectThumbnail;
  int m_nEndAction = 0;
  CString m_strLink = "http://";
  void LoadSettings() override;
  void SaveSettings() override;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
};

class CFlashOptions_DimensionDlg : public CFlashOptionsPage {
 public:
  explicit CFlashOptions_DimensionDlg(CWnd* pParent = nullptr)
      : CFlashOptionsPage(IDD_FLASH_DIMENSION, "FlashOptions_Dimension", pParent) {}
  CString m_strFrameWidth, m_strFrameHeight, m_strVideoWidth, m_strVideoHeight;
  void LoadSettings() override;
  void SaveSettings() override;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
};

class CFlashOptions_CaptionDlg : public CFlashOptionsPage {
 public:
  explicit CFlashOptions_CaptionDlg(CWnd* pParent = nullptr)
      : CFlashOptionsPage(IDD_FLASH_CAPTION, "FlashOptions_Caption", pParent) {}
  int m_bShowCaption = 0;
  int m_nCaptionType = 0;
  void LoadSettings() override;
  void SaveSettings() override;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
};

class CFlashOptions_SurveyDlg : public CFlashOptionsPage {
 public:
  explicit CFlashOptions_SurveyDlg(CWnd* pParent = nullptr)
      : CFlashOptionsPage(IDD_FLASH_SURVEY, "FlashOptions_Survey", pParent) {}
  CString m_strTransparency;
  void LoadSettings() override;
  void SaveSettings() override;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
};

class CFlashOptions_TocDlg : public CFlashOptionsPage {
 public:
  explicit CFlashOptions_TocDlg(CWnd* pParent = nullptr) : CFlashOptionsPage(IDD_FLASH_TOC, "", pParent) {}
};

class CFlashOptionsDlg : public CDialog {
 public:
  explicit CFlashOptionsDlg(CWnd* pParent = nullptr);

  CWnd m_tabs;
  CFlashOptions_VideoDlg m_dlgVideo;
  CFlashOptions_AudioDlg m_dlgAudio;
  CFlashOptions_ControllerDlg m_dlgController;
  CFlashOptions_DimensionDlg m_dlgDimension;
  CFlashOptions_CaptionDlg m_dlgCaption;
  CFlashOptions_SurveyDlg m_dlgSurvey;
  CFlashOptions_TocDlg m_dlgToc;
  CStringArray m_arrTabNames;
  CFlashOptionsPage* m_pages[7] = {};  // in tab order
  CRect m_rcPage;

  BOOL OnInitDialog() override;
  void OnOK() override;
  afx_msg void OnSelChange(NMHDR* pNMHDR, LRESULT* pResult);
  // Shows the page of the current tab in the page rectangle and hides the others.
  void ShowCurrentPage();

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  DECLARE_MESSAGE_MAP()
};

class CShowInWebConfigDlg : public CDialog {
 public:
  explicit CShowInWebConfigDlg(CWnd* pParent = nullptr) : CDialog(IDD_SHOW_IN_WEB, pParent) {}
  int m_bShowControls = 0;
  int m_bPlayAfterShowing = 0;
  CComboBox m_cmbAlign;
  CString m_strTitle;
  // Section "ShowInWebConfig" of the global settings file.
  void LoadSettings();
  void SaveSettings();

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
};
