// CProjectInfoDlg: fourteen fields that describe a project and its authors. The dialog keeps
// nothing: it opens empty and whatever is typed goes with it when it closes. Its Ok, Cancel and
// Help buttons have no handlers; Enter and Escape end it.
#pragma once

#include "platform/mfc/CDialog.h"
#include "platform/mfc/Controls.h"

#define IDD_PROJECT_INFO 164
#define IDC_PROJECT_INFO_FIRST 6707  // edits 6707 to 6720, in the order of the members
#define IDC_PROJECT_INFO_OK 6721
#define IDC_PROJECT_INFO_CANCEL 6722
#define IDC_PROJECT_INFO_HELP 6723

class CProjectInfoDlg : public CDialog {
 public:
  explicit CProjectInfoDlg(CWnd* pParent = nullptr) : CDialog(IDD_PROJECT_INFO, pParent) {}

  CString m_strName, m_strTitle, m_strType, m_strCreatingTime, m_strKeyWords, m_strDescription;
  CString m_strCreator, m_strPartner, m_strPublisher, m_strPhone, m_strEMail, m_strWebSite, m_strCopyrights,
      m_strOthers;
  CButton m_btnOk, m_btnCancel, m_btnHelp;

  // The fourteen texts in the order of their edits.
  CString* Field(int index);

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
};

// CVideoDemensionSettingDlg: asks for the width and height of the published video, each 1 to 3000
// (a value outside is refused and the dialog stays open). The size list and "Keep aspect" change
// nothing.
#define IDD_VIDEO_DIMENSION 188
#define IDC_DIMENSION_SIZE 1165
#define IDC_DIMENSION_WIDTH 1162
#define IDC_DIMENSION_HEIGHT 1163
#define IDC_DIMENSION_KEEP_ASPECT 1164

class CVideoDemensionSettingDlg : public CDialog {
 public:
  explicit CVideoDemensionSettingDlg(CWnd* pParent = nullptr) : CDialog(IDD_VIDEO_DIMENSION, pParent) {}

  BOOL m_bKeepAspect = FALSE;
  UINT m_nHeight = 100;
  UINT m_nWidth = 100;
  CComboBox m_cmbSize;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
};
