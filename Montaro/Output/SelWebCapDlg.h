// CSelWebCapDlg: the camera picker of the camera recording dialog. It lists the cameras, previews
// the one clicked, offers its frame sizes and a quality, and hands back the chosen device number,
// size ("W * H") and quality index. The caller may preset m_nDevice, m_strResolution and
// m_nQuality and reads them after IDOK.
#pragma once

#include "Montaro/Output/WebCamCapture.h"
#include "Montaro/Skin/BaseSkinDlg.h"
#include "Montaro/Skin/SkinListCtrlEx_Montaro.h"
#include "platform/mfc/Controls.h"

#define IDD_SEL_WEBCAP 168
#define IDC_WEBCAP_NUMBER 1006
#define IDC_WEBCAP_RESOLUTION 1026
#define IDC_WEBCAP_QUALITY 1035
#define IDC_WEBCAP_LIST 1059
#define IDC_WEBCAP_REFRESH 1061
#define IDC_WEBCAP_VIDEO 1063
#define IDC_WEBCAP_PREVIEW 1064
#define IDC_WEBCAP_OPEN 1198
#define IDS_SELECT_WEB_CAPTURE 154

class CSelWebCapDlg : public CBaseSkinDlg {
 public:
  explicit CSelWebCapDlg(CWnd* pParent = nullptr);
  ~CSelWebCapDlg() override = default;

  CxSkinButton_Montaro m_btnOk;
  CxSkinButton_Montaro m_btnCancel;
  CxSkinButton_Montaro m_btnPreview;
  CComboBox m_cbResolution;
  CSkinListCtrlEx_Montaro m_lstCameras;
  BOOL m_bOpen = 0;
  CString m_strResolution;    // caller and result: "%d * %d"
  int m_nQuality = -1;        // caller and result: 0 high, 1 normal, 2 low
  CString m_strNumber;        // the camera's row number, shown in "No.:"
  int m_nSelectedItem = -1;   // the row selected when Ok was pressed
  int m_nDevice = -1;         // caller and result: device number of the camera last clicked
  CStringArray m_arrDevices;  // one text per camera (see CWebCamCapture::EnumDevices)
  CWebCamCapture m_webcam;
  HWND m_hPreviewWnd = nullptr;  // the window that shows the video

  BOOL OnInitDialog() override;
  afx_msg void OnRefresh() {}
  afx_msg void OnClickCameraList(NMHDR* pNMHDR, LRESULT* pResult);
  afx_msg void OnPreview();

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  void OnOK() override;
  void OnCancel() override { CDialog::OnCancel(); }
  DECLARE_MESSAGE_MAP()

 private:
  void FillCameraRows();
};

// Installs the camera picker into the camera recording dialog.
void InstallWebCapPicker();
