// The three settings pages of the production wizard (output format, extras, output name and
// folder) and the empty preset configuration dialog. Each page keeps its values in its own section
// of "prodconfig.dat": SaveSettings takes the control values and writes every key of the section;
// LoadSettings reads them back and shows them (the wizard itself only saves).
#pragma once

#include "Montaro/Output/FlashOptionsDlg.h"
#include "Montaro/Output/ProjectInfoDlg.h"
#include "Montaro/Output/ScormConfigDlg.h"
#include "Montaro/PanelDialogs/WaterMarkConfigDlg.h"
#include "ReUse/Control/ColorSelectButton/CJColorPicker.h"
#include "platform/mfc/CDialog.h"
#include "platform/mfc/Controls.h"

#define IDD_PRODUCTION_EDITCONFIG 219
#define IDC_PROD_NAME 1142
#define IDC_PROD_DESCRIPTION 1143
#define IDC_PROD_FORMAT 1144
#define IDC_PROD_FORMAT_INFO 1145
#define IDC_PROD_PARAMETERS 1158
#define IDC_PROD_CREATE_MP3 7102
#define IDC_PROD_MP3_QUALITY 7103
#define IDC_PROD_DEVICE 7104

// Preset name, description and output format (a line of "avfor.dat"); "Parameters" opens the
// option dialog of the chosen format.
class CProduction_EditConfigDlg : public CDialog {
 public:
  explicit CProduction_EditConfigDlg(CWnd* pParent = nullptr) : CDialog(IDD_PRODUCTION_EDITCONFIG, pParent) {}

  CString m_strName;
  CString m_strDescription;
  CComboBox m_cbFormat;
  BOOL m_bCreateMp3 = FALSE;
  CComboBox m_cbMp3Quality;
  CComboBox m_cbDevice;
  int m_nFormat = 0;
  CString m_strFormatInfo;
  CString m_strDevice;
  CString m_strMp3Quality;
  CStringArray m_arrFormatLines;

  void SaveSettings();
  void LoadSettings();

  afx_msg void OnSelectFormat();
  afx_msg void OnParameters();
  // The option dialog that "Parameters" opens for a format index (its template id), 0 for none.
  static int OptionDialogFor(int formatIndex);

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  DECLARE_MESSAGE_MAP()
};

#define IDD_PRODUCTION_OTHERS 231
#define IDC_PROD_WIDTH 7095
#define IDC_PROD_HEIGHT 7096
#define IDC_PROD_SIZE 7097
#define IDC_PROD_BACKCOLOR 7098

// Thumbnail size and background colour, and four extras each with its settings dialog.
class CProduction_OthersDlg : public CDialog {
 public:
  explicit CProduction_OthersDlg(CWnd* pParent = nullptr) : CDialog(IDD_PRODUCTION_OTHERS, pParent) {}

  BOOL m_bIncludeInfo = FALSE;    // 7087 "Include video and copyrights"
  CButton m_btnInfo;              // 7088
  BOOL m_bCreateCourses = FALSE;  // 7089 "Create courses"
  CButton m_btnCourses;           // 7090
  BOOL m_bShowWaterMark = FALSE;  // 7091 "Show water mark"
  CButton m_btnWaterMark;         // 7092
  BOOL m_bShowInWeb = FALSE;      // 7093 "Create the web pages for playing videos."
  CButton m_btnShowInWeb;         // 7094
  CString m_strWidth = "80";
  CString m_strHeight = "60";
  CComboBox m_cbSize;
  CCJColorPicker m_btnBackColor;
  CString m_strSize = "80 x 60";
  CProjectInfoDlg m_dlgProjectInfo;
  CScormConfigDlg m_dlgScorm;
  CWaterMarkConfigDlg m_dlgWaterMark;
  CShowInWebConfigDlg m_dlgShowInWeb;

  void SaveSettings();
  void LoadSettings();

  afx_msg void OnSelectSize();
  afx_msg void OnProjectInfo();
  afx_msg void OnScorm();
  afx_msg void OnWaterMark();
  afx_msg void OnShowInWeb();

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  DECLARE_MESSAGE_MAP()
};

#define IDD_PRODUCTION_SAVEAS 218
#define IDC_PROD_OUTPUT_NAME 7099
#define IDC_PROD_OUTPUT_FOLDER 7100
#define IDC_PROD_BROWSE 7101

// The name and folder of the result; a fresh page shows "Untitled" and the system drive's root.
class CProduction_SaveasDlg : public CDialog {
 public:
  explicit CProduction_SaveasDlg(CWnd* pParent = nullptr);

  CString m_strName;
  CString m_strFolder;
  CButton m_btnBrowse;

  void SaveSettings();
  void LoadSettings();

  afx_msg void OnBrowse();

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  DECLARE_MESSAGE_MAP()
};

#define IDD_PRODUCTION_PRESETCONFIG 248

// "Customizing video configuration": Ok and Cancel, nothing else.
class CProduction_PresetConfigDlg : public CDialog {
 public:
  explicit CProduction_PresetConfigDlg(CWnd* pParent = nullptr) : CDialog(IDD_PRODUCTION_PRESETCONFIG, pParent) {}
};
